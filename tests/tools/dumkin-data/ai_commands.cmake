# Runs the dumkin-data ai commands end to end: build a globals record with an
# AI section from JSON, dump it as text and JSON, rebuild from the dump (same
# bytes), check it, and refuse bad input with the game's import lines.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/ai.json [=[
{"guid": "00000000_00000900",
 "triggers": [{"type": 3, "name": "NearGate", "keys": [{"key": "Volume0", "g": "00000001_00000002"},
                                                       {"key": "StaysTrue0", "d": 0}, {"key": "TriggeredOnTrue0", "d": 1}]},
              {"type": 23, "name": "LeverHit", "keys": [{"key": "Switch1", "g": "00000001_00000003"},
                                                        {"key": "Colour1", "d": 4}, {"key": "Switch1x", "g": "00000000_00000001"}]},
              {"type": 16, "name": "Guards", "keys": [{"key": "Count2", "d": 3}, {"key": "Trigger2NPC0", "g": "00000001_00000004"},
                                                      {"key": "Trigger2NPC1", "g": "00000001_00000005"},
                                                      {"key": "Trigger2State1", "g": "00000001_00000005"}]}],
 "actions": [{"type": 1, "name": "FlipLever", "keys": [{"key": "Action0ExecuteDelay", "f": 1.5},
                                                        {"key": "Action0SwitchGuid", "g": "00000001_00000003"},
                                                        {"key": "Action0Toggle", "d": 1}]},
             {"type": 12, "name": "Relink", "keys": [{"key": "Action1Link", "s": "NONE"}]},
             {"type": 30, "name": "Fade", "keys": [{"key": "Action2Fadeout", "d": 1},
                                                   {"key": "Action2Color", "dddd": [10, 20, 30, 200]},
                                                   {"key": "Action2Colour", "dddd": [1, 2, 3, 4]}]},
             {"type": 35, "name": "Ropes", "keys": [{"key": "Action3RopeCount", "d": 1},
                                                    {"key": "Action3RopeGuid0", "g": "00000001_00000006"},
                                                    {"key": "Action3RopeLength0", "d": 200},
                                                    {"key": "Action3RopeGuid1", "g": "00000001_00000007"},
                                                    {"key": "Action3RopeGuid01", "g": "00000001_00000008"}]}],
 "links": [{"repeats": false, "state": 0, "logic": 0, "triggers": [0], "actions": [0]},
           {"repeats": true, "state": 2, "logic": 1, "triggers": [1], "actions": [0, 1]}]}
]=])
run_tool(0 out ai build ${WORK}/ai.json ${WORK}/ai.export)
run_tool(0 out ai dump ${WORK}/ai.export)
expect_in("${out}" "globals 00000000_00000900: 3 triggers, 4 actions, 2 links")
expect_in("${out}" "trigger 0: \"NearGate\", type 3 \"Character_Enters_Volume\"")
expect_in("${out}" "    Action0ExecuteDelay = 1.5")
expect_in("${out}" "    Action2Color = [10,20,30,200]")
expect_in("${out}" "link 1: \"TRIGGERS: LeverHit/  ACTIONS: FlipLever/ Relink/ \"\n    Or, Permanently Enabled, repeats; triggers 1; actions 0 1")
dump_builds_back(ai ${WORK}/ai.export json)
expect_in("${json}" "\"typeName\": \"Trigger_Switch\"")
run_tool(0 out ai check ${WORK}/ai.export)
expect_in("${out}" "the game's import accepts it: 3 triggers, 4 actions, 2 links")
# Keys the trigger's type does not read are named and kept.
expect_in("${out}" "warns: key \"Colour1\" of trigger 1 (\"Switch Hit\"): not read by the type; kept unread")
expect_in("${out}" "warns: key \"Switch1x\" of trigger 1 (\"Switch Hit\"): not read by the type; kept unread")
expect_in("${out}" "warns: key \"Trigger2State1\" of trigger 2 (\"NPCInState\"): read as 'd'; kept unread")
expect_in("${out}" "warns: AITrigger::ReadSettings: trigger 2: \"Count2\" is 3 but the record holds 2 entries")
# So are an action's: its list elements only below the list's count.
expect_in("${out}" "warns: key \"Action2Colour\" of action 2 (\"Camera_Fade\"): not read by the type; kept unread")
expect_in("${out}" "warns: key \"Action3RopeLength0\" of action 3 (\"Set Rope Length\"): read as 'f'; kept unread")
expect_in("${out}" "warns: key \"Action3RopeGuid1\" of action 3 (\"Set Rope Length\"): past the list's count 1; kept unread")
expect_in("${out}" "warns: key \"Action3RopeGuid01\" of action 3 (\"Set Rope Length\"): not read by the type; kept unread")
foreach(read Trigger2NPC1 "\"Action2Color\"" "\"Action3RopeGuid0\"" Action2Fadeout Action3RopeCount)
  string(FIND "${out}" "${read}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a key the type reads was named (${read}):\n${out}")
  endif()
endforeach()

# Numbers out of range and types outside the tables: one line each, exit 1.
file(WRITE ${WORK}/bad.json [=[
{"triggers": [{"type": 77, "name": "Odd"}],
 "actions": [{"type": 6, "name": "Gone"}],
 "links": [{"state": 9, "logic": 0, "triggers": [0, 4], "actions": [-2]}]}
]=])
run_tool(0 out ai build ${WORK}/bad.json ${WORK}/bad.export)
run_tool(1 out ai check ${WORK}/bad.export)
expect_in("${out}" "refuses: trigger 0 ('Odd') has type 77")
expect_in("${out}" "refuses: action 0 ('Gone') has type 6")
expect_in("${out}" "refuses: link 0 has state 9")
expect_in("${out}" "refuses: link 0's Trigger 1 is 4, outside 0 to 0")
expect_in("${out}" "refuses: link 0's Action 0 is -2")
set(RUN_TOOL_WITH_ERRORS ON)
run_tool(0 out ai dump ${WORK}/bad.export)
expect_in("${out}" "the game's import warns: link 0 has state 9")
set(RUN_TOOL_WITH_ERRORS OFF)

file(WRITE ${WORK}/nojson.json "{\"links\": [{\"triggers\": [1.5]}]}")
run_tool(1 out ai build ${WORK}/nojson.json ${WORK}/x.export)
file(WRITE ${WORK}/short.export "xy")
run_tool(1 out ai check ${WORK}/short.export)
run_tool(1 out ai dump ${WORK}/missing.export)
run_tool(2 out ai dump)
run_tool(2 out ai build ${WORK}/ai.json)
