# Runs the dumkin-data cinema commands end to end: build a cinema of every
# action kind with both transitions and participants from JSON, dump it as
# text and JSON, rebuild from the dump (same bytes), and refuse keys a kind
# does not read, values of the wrong kind, types outside the table and files
# the game cannot read, each with one line and exit 1.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/cinema.json [=[
{"cinemas": [{"guid": "00000000_00000C01", "name": "Every Kind",
  "flags": {"Cinematic": 1, "Letterbox": 1, "HasIntroTrans": 1, "HasOutroTrans": 1, "BypassQueue": 1},
  "duration": 6.0,
  "shots": [{"name": "Wide", "nextShot": 1, "time": 0.0}, {"name": "Close", "nextShot": 2, "time": 3.0}],
  "syncPoints": [{"name": "Start", "shot": 0},
                 {"name": "Near The End", "type": 1, "action": 4, "offset": -1.0, "shot": 1, "fromEnd": true}],
  "actions": [
    {"type": 0, "name": "Empty"},
    {"type": 1, "name": "Hold", "keys": {}},
    {"type": 2, "name": "Wave", "keys": {"Character": "00000001_00000002", "AnimName": "Wave", "Length": 2.0}},
    {"type": 3, "name": "Bang", "keys": {"Sound": "Door_Slam"}},
    {"type": 4, "name": "Look", "duration": 3.0,
     "keys": {"CameraType": 1, "Target": "00000001_00000002", "StartOffset": [0.0, 165.0, 250.0]}},
    {"type": 5, "name": "Line", "shot": 1, "syncPoint": 1, "duration": 2.0,
     "keys": {"Speaker": "00000001_00000002", "Sample": "HAMLET_OPENING_LINE"}},
    {"type": 6, "name": "Back", "keys": {"Object": "ABCABCAB_CABCABC0", "Location": "00000001_00000003"}},
    {"type": 7, "name": "Poke", "keys": {"Trigger": "00000001_00000004"}},
    {"type": 8, "name": "Fade", "keys": {"FXType": 1, "Color": [0, 0, 0, 255]}},
    {"type": 9, "name": "Gate", "keys": {"Object": "00000001_00000005", "AnimName": "open"}},
    {"type": 10, "name": "Done", "keys": {"TriggerName": "EveryKindDone"}},
    {"type": 11, "name": "Sting", "keys": {"Music": "Hamlet_Victory"}},
    {"type": 12, "name": "Sparks", "keys": {"FxObject": "00000001_00000006", "Expire": 2.0}}],
  "participants": ["00000001_00000002", "ABCABCAB_CABCABC0"],
  "intro": {"type": 8, "duration": 0.5, "keys": {"FXType": 1}},
  "outro": {"type": 8, "duration": 1.0, "keys": {"FXType": 2, "Target": 1.0}}}]}
]=])
run_tool(0 out cinema build ${WORK}/cinema.json ${WORK}/cinema.export)
run_tool(0 out cinema dump ${WORK}/cinema.export)
expect_in("${out}" "cinema 00000000_00000C01 \"Every Kind\": 2 shots, 2 sync points, 13 actions, 2 participants, duration 6")
expect_in("${out}" "  flag BypassQueue = 1")
expect_in("${out}" "  sync point 1 \"Near The End\": type 1, offset -1 from action 4's end, in shot 1")
expect_in("${out}" "  action \"Empty\": type 0 \"         \", shot 0")
expect_in("${out}" "  action \"Hold\": type 1 \"          AI\"")
# Keys left out read their defaults.
expect_in("${out}" "  action \"Look\": type 4 \"   Camera\", shot 0, sync point 0, offset 0, duration 3")
expect_in("${out}" "  action \"Line\": type 5 \"     Dialog\", shot 1, sync point 1, offset 0, duration 2")
expect_in("${out}" "    ForceEnd = 1")
expect_in("${out}" "  action \"Gate\": type 9 \" AnimInst\"")
expect_in("${out}" "    HideWhenDone = 1")
expect_in("${out}" "    TriggerName = \"EveryKindDone\"")
expect_in("${out}" "  action \"Sparks\": type 12 \"   FxObject\"")
expect_in("${out}" "  participant ABCABCAB_CABCABC0")
expect_in("${out}" "  intro \"Enter Action's Name\": type 8 \"         FX\", shot 0, sync point 0, offset 0, duration 0.5")
dump_builds_back(cinema ${WORK}/cinema.export json)
expect_in("${json}" "\"Sound\": \"Door_Slam\"")

# Refusals: one line naming what is wrong, exit 1, nothing written.
set(RUN_TOOL_WITH_ERRORS ON)
function(refused name json line)
  file(WRITE ${WORK}/${name}.json "${json}")
  run_tool(1 out cinema build ${WORK}/${name}.json ${WORK}/${name}.export)
  expect_in("${out}" "${line}")
  if(EXISTS ${WORK}/${name}.export)
    message(FATAL_ERROR "a refused build wrote ${name}.export")
  endif()
endfunction()
set(head "{\"cinemas\": [{\"guid\": \"00000000_00000C02\", \"name\": \"Bad\", \"actions\": [")
refused(unread "${head}{\"type\": 11, \"name\": \"Sting\", \"keys\": {\"Music\": \"X\", \"Volume\": 3}}]}]}"
        "action \"Sting\" of type 11 reads no key \"Volume\"")
refused(kind "${head}{\"type\": 5, \"name\": \"L\", \"keys\": {\"Sample\": 3}}]}]}"
        "key \"Sample\" of action \"L\" is not a \"s\" value")
refused(type "${head}{\"type\": 13, \"name\": \"L\", \"keys\": {\"X\": 1}}]}]}"
        "action \"L\" of type 13 reads no key \"X\"")
refused(noguid "{\"cinemas\": [{\"name\": \"Bad\"}]}" "a cinema needs a \"guid\" of the form 00000000_00000000")
refused(nolist "{\"nothing\": 1}" "needs a \"cinemas\" list")
refused(notjson "not json" "is not valid JSON")

# A file cut short is no field file the game reads.
file(READ ${WORK}/cinema.export bytes HEX LIMIT 100)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${bytes}")
execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${WORK}/cut.export)
run_tool(1 out cinema dump ${WORK}/cut.export)
expect_in("${out}" "the game's reader refuses it")
run_tool(1 out cinema dump ${WORK}/missing.export)
expect_in("${out}" "is missing")
run_tool(2 out cinema dump)
expect_in("${out}" "usage: dumkin-data cinema dump [--json] FILE.export")
