# Runs the dumkin-data strings commands end to end: build from JSON, dump as
# text and JSON, rebuild from the dump (same bytes), and refuse bad input.
# Arguments: TOOL (the program), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_tool expect_rc out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "dumkin-data ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/ui.json
  "{\"entries\": [{\"key\": \"ids_quit\", \"text\": \"Quit\"},\n"
  "  {\"key\": \"IDS_DONE\", \"text\": \"Fertig \\u00e9\", \"alt\": \"Extra\"}]}\n")
run_tool(0 out strings build ${WORK}/ui.json ${WORK}/ui.bin)
# Sorted, upper case: IDS_DONE (0) before IDS_QUIT (1).
run_tool(0 out strings dump ${WORK}/ui.bin)
set(expected "2 entries\n    0  IDS_DONE = \"Fertig é\"  alt \"Extra\"\n    1  IDS_QUIT = \"Quit\"\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "strings dump printed\n${out}\nexpected\n${expected}")
endif()
run_tool(0 json strings dump --json ${WORK}/ui.bin)
file(WRITE ${WORK}/again.json "${json}")
run_tool(0 out strings build ${WORK}/again.json ${WORK}/again.bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/ui.bin ${WORK}/again.bin RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump --json and build do not round-trip")
endif()

file(WRITE ${WORK}/twice.json "{\"entries\": [{\"key\": \"a\", \"text\": \"x\"}, {\"key\": \"A\", \"text\": \"y\"}]}")
run_tool(1 out strings build ${WORK}/twice.json ${WORK}/twice.bin)
file(WRITE ${WORK}/short.bin "x")
run_tool(1 out strings dump ${WORK}/short.bin)
run_tool(2 out strings dump)
