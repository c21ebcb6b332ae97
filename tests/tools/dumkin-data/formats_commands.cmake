# Runs the dumkin-data text and fields commands end to end: rewrite of the
# Lights example, check of a broken file, and fields dump -> build round trips.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

# The Lights section as the writer lays it out.
string(REPEAT " " 4 b4)
string(REPEAT " " 26 b26)
string(REPEAT " " 6 b6)
string(REPEAT "-" 9 d9)
string(REPEAT "-" 32 d32)
string(REPEAT "-" 14 d14)
set(expected "[ Lights : 2 ]\n { Name:s${b4}Pos:fff${b26}Radius:f${b6} }\n// ${d9} ${d32} ${d14}\n")
string(APPEND expected "   \"Lamp\"    1.000000   2.000000  -3.000000   100.000000    \n")
string(APPEND expected "   \"Torch\"   10.000000  0.000000   5.500000   50.000000     \n   \n")
file(WRITE ${WORK}/expected.txt "${expected}")
file(WRITE ${WORK}/messy.txt "[Lights:2]{Name:s Pos:FFF Radius:f}\n\"Lamp\" 1 2 -3 100 \"Torch\" 10 0 5.5 50\n")

run_tool(0 out text rewrite ${WORK}/messy.txt ${WORK}/once.txt)
same_files(${WORK}/once.txt ${WORK}/expected.txt)
run_tool(0 out text rewrite ${WORK}/expected.txt ${WORK}/twice.txt)
same_files(${WORK}/twice.txt ${WORK}/expected.txt)
run_tool(0 out text check ${WORK}/expected.txt)
run_tool(0 out text dump --json ${WORK}/expected.txt)
if(NOT out MATCHES "\"Torch\"")
  message(FATAL_ERROR "text dump --json lacks the records:\n${out}")
endif()

# A clutter file: dump --json then build gives the same bytes.
file(WRITE ${WORK}/clutter_in.txt "[ Descriptions : 1 ]\n{ GeomName:s Radius:f IsPlant:d }\n\"Fern.rgeom\" 1500 1\n[ Clutter : 2 ]\n{ InfIndex:d Pos:fff Rot:fff Scale:f Color:dddd }\n0 1 2 3 0 90 0 1.5 255 200 100 255\n0 -4 0 8 0 0 0 1 255 255 255 255\n")
run_tool(0 out text rewrite ${WORK}/clutter_in.txt ${WORK}/clutter.bin)
run_tool(0 out text dump --json ${WORK}/clutter.bin)
file(WRITE ${WORK}/clutter.json "${out}")
run_tool(0 out text build ${WORK}/clutter.json ${WORK}/clutter_again.bin)
same_files(${WORK}/clutter_again.bin ${WORK}/clutter.bin)
file(WRITE ${WORK}/clutter_bad.json "{\"sections\": [{\"name\": \"Clutter\", \"count\": 1, \"fields\": [{\"name\": \"Pos\", \"types\": \"fff\"}], \"records\": [[[1, 2]]]}]}")
run_tool(1 out text build ${WORK}/clutter_bad.json ${WORK}/clutter_bad.bin)

file(WRITE ${WORK}/broken.txt "[ A : 2 ] { X:f } 1.5 word\n")
run_tool(1 out text check ${WORK}/broken.txt)
if(NOT out MATCHES "broken.txt\\(1\\): Expecting a FLOAT but found something else")
  message(FATAL_ERROR "text check did not print the reader's error:\n${out}")
endif()

file(WRITE ${WORK}/in.json [=[
{"strings": [], "headers": [
  {"name": "Objects", "value": 1, "records": [
    {"fields": [{"text": "Pos:fff", "value": [1.5, -2.0, 0.1]},
                {"text": "Name:s", "value": ["crate"]},
                {"text": "Id:g", "value": ["00000011:00000022"]}]},
    {"fields": []}]},
  {"name": "Layer", "value": 0, "records": [{"fields": []}]}]}
]=])
run_tool(0 out fields build ${WORK}/in.json ${WORK}/a.bin)
run_tool(0 dump fields dump --json ${WORK}/a.bin)
file(WRITE ${WORK}/a.json "${dump}")
run_tool(0 out fields build ${WORK}/a.json ${WORK}/b.bin)
same_files(${WORK}/a.bin ${WORK}/b.bin)
run_tool(0 out fields build ${WORK}/a.json ${WORK}/s.bin --swapped)
run_tool(0 dump fields dump --json ${WORK}/s.bin)
file(WRITE ${WORK}/s.json "${dump}")
run_tool(0 out fields build ${WORK}/s.json ${WORK}/s2.bin)
same_files(${WORK}/s.bin ${WORK}/s2.bin)
run_tool(0 out fields dump ${WORK}/a.bin)
if(NOT out MATCHES "Name:s  size 32  \\[\"crate\"\\]")
  message(FATAL_ERROR "fields dump listing:\n${out}")
endif()
run_tool(1 out fields dump ${WORK}/in.json)

# The game's verdict: a good file passes check; a truncated one is refused by
# check and dump (with the reader's reason), and --raw still lists it.
run_tool(0 out fields check ${WORK}/a.bin)
expect_in("${out}" "accepts it")
file(SIZE ${WORK}/a.bin full_size)
math(EXPR cut_size "${full_size} - 4")
execute_process(COMMAND head -c ${cut_size} ${WORK}/a.bin OUTPUT_FILE ${WORK}/cut.bin)
run_tool(1 out fields check ${WORK}/cut.bin)
expect_in("${out}" "refuses it: record at")
set(RUN_TOOL_WITH_ERRORS 1)
run_tool(1 out fields dump ${WORK}/cut.bin)
expect_in("${out}" "the game's reader refuses it")
unset(RUN_TOOL_WITH_ERRORS)
run_tool(0 out fields dump --raw ${WORK}/cut.bin)
run_tool(0 out fields dump --json --raw ${WORK}/cut.bin)

# A file cut inside its string table: the game refuses it, --raw shows every
# byte of it and its JSON builds the same bytes back.
execute_process(COMMAND head -c 21 ${WORK}/a.bin OUTPUT_FILE ${WORK}/cut_strings.bin)
run_tool(1 out fields check ${WORK}/cut_strings.bin)
run_tool(0 raw fields dump --raw --json ${WORK}/cut_strings.bin)
file(WRITE ${WORK}/cut_strings.json "${raw}")
run_tool(0 out fields build ${WORK}/cut_strings.json ${WORK}/cut_strings2.bin)
same_files(${WORK}/cut_strings.bin ${WORK}/cut_strings2.bin "fields dump --raw of a cut file does not build back")
run_tool(0 raw fields dump --raw --json ${WORK}/cut.bin)
file(WRITE ${WORK}/cut.json "${raw}")
run_tool(0 out fields build ${WORK}/cut.json ${WORK}/cut2.bin)
same_files(${WORK}/cut.bin ${WORK}/cut2.bin "fields dump --raw of a cut file does not build back")
