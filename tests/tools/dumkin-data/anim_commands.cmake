# Runs the dumkin-data anim commands end to end: the kit's groups, inspect as
# text (codec use per block) and JSON, compile of the JSON dump (same bytes),
# compile of raw animation text with a chosen codec, and refusals.
# Arguments: TOOL (the program), WORK (a scratch folder), CORPUS (raw anim text).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

run_tool(0 out anim kit humanoid ${WORK}/hero.charanim)
run_tool(0 out anim kit creature ${WORK}/critter.charanim)
run_tool(0 out anim inspect ${WORK}/hero.charanim)
expect_in("${out}" "group hero: version 2001, 22 bones, 8 animations")
expect_in("${out}" "bone  6 face_brow_left_mid")
expect_in("${out}" "anim  1 WALK                      33 frames  30 fps loop")
expect_in("${out}" "rotation codecs 0x18 4x8")
expect_in("${out}" "event Sound \"Step\"")
run_tool(0 out anim inspect --keys WALK ${WORK}/hero.charanim)
expect_in("${out}" "frame  32 channel  0  scale 1 1 1  rotation 0 0 0 1  translation 0 0 100")

# The JSON dump compiles back to the same bytes.
foreach(name hero critter)
  run_tool(0 json anim inspect --json ${WORK}/${name}.charanim)
  set(json_${name} "${json}")
  file(WRITE ${WORK}/${name}.json "${json}")
  run_tool(0 out anim compile ${WORK}/${name}.json ${WORK}/${name}2.charanim)
  same_files(${WORK}/${name}.charanim ${WORK}/${name}2.charanim "anim inspect --json and compile do not round-trip")
endforeach()

# The event manager's view of the events: the kit's markers do nothing; made
# contacts and pains that lack their string are named with what they lack
# (exit 1), as the game skips them.
run_tool(0 out anim events ${WORK}/hero.charanim)
expect_in("${out}" "WALK event 0 Sound \"Step\": none (instant)")
string(REPLACE "\"type\": \"Sound\"" "\"type\": \"contact audio\"" ev_json "${json_hero}")
string(REPLACE "\"type\": \"Generic\"" "\"type\": \"Pain\"" ev_json "${ev_json}")
file(WRITE ${WORK}/events.json "${ev_json}")
run_tool(0 out anim compile ${WORK}/events.json ${WORK}/events.charanim)
run_tool(1 out anim events ${WORK}/events.charanim)
expect_in("${out}" "WALK event 0 contact audio \"Step\": HandleContactAudioEvent (instant); lacks string 0 (the sound's stem)")
expect_in("${out}" "JUMP event 0 Pain \"Hit\": HandlePainEvent (continuous); lacks string 0 (the attack)")
run_tool(1 out anim events --json ${WORK}/events.charanim)
expect_in("${out}" "\"handler\": \"HandlePainEvent\"")

# Raw animation text, every channel told its codecs; inspect shows them.
run_tool(0 out anim compile --codec 3,5,4 --fps 15 --loop ${CORPUS}/anim_full.txt ${WORK}/raw.anim)
run_tool(0 out anim inspect ${WORK}/raw.anim)
expect_in("${out}" "anim  0 anim_full")
expect_in("${out}" "scale codecs 3x5, rotation codecs 5x5, translation codecs 4x5")
run_tool(0 out anim compile ${CORPUS}/anim_full.txt ${WORK}/auto.anim)
run_tool(0 out anim inspect ${WORK}/auto.anim)
expect_in("${out}" "prop Sword on bone 3")

file(WRITE ${WORK}/bad.json "{\"bones\": [{\"name\": \"a\", \"parent\": 0}], \"anims\": []}")
run_tool(1 out anim compile ${WORK}/bad.json ${WORK}/bad.anim)
file(WRITE ${WORK}/short.anim "x")
run_tool(1 out anim inspect ${WORK}/short.anim)
run_tool(2 out anim inspect)
