# Runs dumkin-data dfs end to end: pack a folder into three parts, list it,
# extract it through the engine and compare, then refuse an archive that lost
# a part. Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)
file(MAKE_DIRECTORY ${WORK}/src/Textures ${WORK}/src/sounds)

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

# An empty file sorted last is packed inside a part and extracts as empty.
file(MAKE_DIRECTORY ${WORK}/empty)
file(WRITE ${WORK}/empty/data.bin "${mid}")
file(WRITE ${WORK}/empty/ZZZ_EMPTY.DAT "")
run_tool(0 out dfs pack ${WORK}/Empty ${WORK}/empty)
run_tool(0 out dfs extract ${WORK}/Empty ${WORK}/out3)
same_files(${WORK}/out3/ZZZ_EMPTY.DAT ${WORK}/empty/ZZZ_EMPTY.DAT)
same_files(${WORK}/out3/DATA.BIN ${WORK}/empty/data.bin)
