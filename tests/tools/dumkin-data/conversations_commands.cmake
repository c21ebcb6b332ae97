# Runs the dumkin-data conversations commands end to end: build a globals
# record with a conversation block from JSON, dump it as text and JSON,
# rebuild from the dump (same bytes), and refuse bad input.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/talk.json [=[
{"conversations": [
  {"name": "Mayor Asks", "type": 1,
   "lines": [{"dialog": "ASK", "speaker": "00000000_00000100", "delay": 0.5},
             {"dialog": "ANSWER", "speaker": "ABCABCAB_CABCABC0", "delay": 0}],
   "cameras": [{"path": "00000000_00000300", "startTime": 1.5, "timeRef": 1, "looping": 1}],
   "pops": [{"character": "ABCABCAB_CABCABC0", "volume": "00000000_00000200", "facing": "00000000_00000100"}],
   "anims": [{"character": "00000000_00000100", "animation": "WAVE", "length": 2, "startTime": 0.25, "timeRef": 1}]},
  {"name": "Smalltalk", "type": 0, "lines": [{"dialog": "HELLO", "speaker": "00000000_00000101", "delay": 0}]}],
 "conversationLists": [{"name": "Hamlet", "entries": ["Mayor Asks", "Smalltalk"]}],
 "dialogLists": [{"name": "Mayor's", "speaker": "00000000_00000100", "entries": ["ASK", "THANKS"]}]}
]=])
run_tool(0 out conversations build ${WORK}/talk.json ${WORK}/talk.export)
run_tool(0 out conversations dump ${WORK}/talk.export)
expect_in("${out}" "2 conversations, 1 conversation lists, 1 dialog lists")
expect_in("${out}" "conversation 0: \"Mayor Asks\", type 1")
expect_in("${out}" "    line 1: \"ANSWER\" by ABCABCAB_CABCABC0, then 0 s")
expect_in("${out}" "    camera 0: path 00000000_00000300 at 1.5 s of line 1, looping")
expect_in("${out}" "    pop 0: ABCABCAB_CABCABC0 to 00000000_00000200 facing 00000000_00000100")
expect_in("${out}" "    animation 0: 00000000_00000100 plays \"WAVE\" for 2 s at 0.25 s of line 1")
expect_in("${out}" "dialog list 0: \"Mayor's\" of 00000000_00000100: \"ASK\" \"THANKS\"")
run_tool(0 json conversations dump --json ${WORK}/talk.export)
file(WRITE ${WORK}/again.json "${json}")
run_tool(0 out conversations build ${WORK}/again.json ${WORK}/again.export)
same_files(${WORK}/talk.export ${WORK}/again.export "conversations dump --json and build do not round-trip")

file(WRITE ${WORK}/bad.json "{\"conversations\": [{\"name\": \"X\", \"lines\": [{\"speaker\": \"nope\"}]}]}")
run_tool(1 out conversations build ${WORK}/bad.json ${WORK}/x.export)
file(WRITE ${WORK}/short.export "xy")
run_tool(1 out conversations dump ${WORK}/short.export)
run_tool(1 out conversations dump ${WORK}/missing.export)
run_tool(2 out conversations dump)
run_tool(2 out conversations build ${WORK}/talk.json)
