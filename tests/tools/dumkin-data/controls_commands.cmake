# Runs the dumkin-data controls commands end to end: build from JSON, dump as
# text and JSON, rebuild from the dump (same bytes), and refuse bad input.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/c.json "{\"slots\": [93, 214, 0]}\n")
run_tool(0 out controls build ${WORK}/c.json ${WORK}/c.bin)
run_tool(0 out controls dump ${WORK}/c.bin)
set(expected "3 slots\n    0  93\n    1  214\n    2  0\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "controls dump printed\n${out}\nexpected\n${expected}")
endif()
dump_builds_back(controls ${WORK}/c.bin json)

file(WRITE ${WORK}/bad.json "{\"slots\": [93, 5]}")
run_tool(1 out controls build ${WORK}/bad.json ${WORK}/bad.bin)
file(WRITE ${WORK}/short.bin "xy")
run_tool(1 out controls dump ${WORK}/short.bin)
run_tool(2 out controls dump)
