# Runs dumkin-data dfs end to end: pack a folder into three parts, list it,
# extract it through the engine and compare, then refuse an archive that lost
# a part. Arguments: TOOL (the program), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/Textures ${WORK}/src/sounds)

function(run_tool expect_rc out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "dumkin-data ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(same_files a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

string(REPEAT "0123456789abcdef" 3000 big)   # 48,000 bytes
string(REPEAT "wxyz" 5000 mid)               # 20,000 bytes
file(WRITE ${WORK}/src/Textures/Wall.tga "${big}")
file(WRITE ${WORK}/src/sounds/Boom.wav "${mid}")
file(WRITE ${WORK}/src/readme.txt "hello")

run_tool(0 out dfs pack ${WORK}/Level ${WORK}/src --part-size 20000)
foreach(part 000 001 002)
  if(NOT EXISTS ${WORK}/Level.${part})
    message(FATAL_ERROR "pack did not write part ${part}")
  endif()
endforeach()

run_tool(0 out dfs list ${WORK}/Level)
set(expected "README.TXT\t5\nSOUNDS\\BOOM.WAV\t20000\nTEXTURES\\WALL.TGA\t48000\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "dfs list printed:\n${out}\nexpected:\n${expected}")
endif()

run_tool(0 out dfs extract ${WORK}/Level ${WORK}/out)
same_files(${WORK}/out/TEXTURES/WALL.TGA ${WORK}/src/Textures/Wall.tga)
same_files(${WORK}/out/SOUNDS/BOOM.WAV ${WORK}/src/sounds/Boom.wav)
same_files(${WORK}/out/README.TXT ${WORK}/src/readme.txt)

file(REMOVE ${WORK}/Level.001)
run_tool(1 out dfs extract ${WORK}/Level ${WORK}/out2)
file(WRITE ${WORK}/Bad.DFS "not an index")
run_tool(1 out dfs list ${WORK}/Bad)
run_tool(2 out dfs pack ${WORK}/Level)
