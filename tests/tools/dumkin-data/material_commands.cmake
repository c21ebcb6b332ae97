# Runs the material and occluder commands end to end: build from JSON, dump
# (text and JSON), build again from the dump (same bytes), and refusal of a
# record cut short.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/m.json [=[
{"name": "Stone", "type": 2, "sort_order": 10, "keys": [0, 10, 20],
 "opacity": {"values": [128, 0, 0, 0], "key_count": 3, "components": 1, "rate": 4},
 "textures": ["Textures\\stone.qbmp"], "maps": [{"coord_set": 0, "texture_index": 0, "texture_source": 1}]}
]=])
run_tool(0 out material build ${WORK}/m.json ${WORK}/m.bin)
file(SIZE ${WORK}/m.bin size)
# lead word, record, word, three keys, one name
if(NOT size EQUAL 2840)
  message(FATAL_ERROR "material build wrote ${size} bytes, expected 2840")
endif()
run_tool(0 out material dump ${WORK}/m.bin)
expect_in("${out}" "material \"Stone\": type 2, sort order 10")
expect_in("${out}" "texture \"Textures\\stone.qbmp\"")
run_tool(0 out material dump --json ${WORK}/m.bin)
file(WRITE ${WORK}/m2.json "${out}")
run_tool(0 out material build ${WORK}/m2.json ${WORK}/m2.bin)
same_files(${WORK}/m.bin ${WORK}/m2.bin "material dump --json then build changed the bytes")
# A record cut short (here: nothing at all) is refused.
file(WRITE ${WORK}/cut.bin "")
set(RUN_TOOL_WITH_ERRORS 1)
run_tool(1 out material dump ${WORK}/cut.bin)
expect_in("${out}" "cut short")

file(WRITE ${WORK}/o.json [=[
{"lead": 7, "occluders": [[[0, 0, 100], [100, 0, 100], [100, 100, 100], [0, 100, 100]],
                          [[0, 0, 0], [1, 0, 0], [1, 1, 0]]]}
]=])
run_tool(0 out occluders build ${WORK}/o.json ${WORK}/o.occdat)
run_tool(0 out occluders dump ${WORK}/o.occdat)
expect_in("${out}" "occluder 0: 4 vertices")
run_tool(0 out occluders dump --json ${WORK}/o.occdat)
file(WRITE ${WORK}/o2.json "${out}")
run_tool(0 out occluders build ${WORK}/o2.json ${WORK}/o2.occdat)
same_files(${WORK}/o.occdat ${WORK}/o2.occdat "occluders dump --json then build changed the bytes")
