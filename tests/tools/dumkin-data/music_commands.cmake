# Runs the dumkin-data music commands end to end: build a layer export of a
# music logic record from JSON, dump it as the game's import takes it (text
# and JSON), build the dump's JSON back to the same bytes, and refuse bad
# input: a package name with folders in it is cut to its file name, negative
# counts read 0, and a JSON without records is refused.
# Arguments: TOOL (the program), WORK (a scratch folder).
set(RUN_TOOL_WITH_ERRORS ON)
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/music.json [=[
{"records": [{"guid": "00000100_00000054", "keys": [
  {"key": "MinSilenceTime", "f": 15.0}, {"key": "MaxSilenceTime", "f": 30.0}, {"key": "VolumeFadeTime", "f": 2.5},
  {"key": "DefaultSuite", "s": "AMBIENTOUTDOOR"}, {"key": "DefaultTrack", "s": "Hamlet_Ambient_1"},
  {"key": "DefaultStateName", "s": "STATE_AMBIENT"}, {"key": "DefaultState", "d": 1},
  {"key": "AudioPackageCount", "d": 2}, {"key": "AudioPackage00", "s": "MUSIC_A.audiopkg"},
  {"key": "AudioPackage01", "s": "..\\..\\secret\\MUSIC_B.audiopkg"},
  {"key": "m_MinCombatThreshold", "f": 10.0}, {"key": "m_MaxCombatThreshold", "f": 50.0},
  {"key": "m_MinCombatTimeForStinger", "f": 3.0},
  {"key": "NPCThreatTypeCount", "d": 1}, {"key": "NPCThreatType0", "s": "Goblin Guard"},
  {"key": "NPCThreatGoblin Guard", "f": 30.0},
  {"key": "ObjName", "s": "LevelMusic"}, {"key": "ObjSaveFlag", "d": 1}]}]}
]=])
run_tool(0 out music build ${WORK}/music.json ${WORK}/music.export)
run_tool(0 out music dump ${WORK}/music.export)
expect_in("${out}" "music logic 00000100_00000054 \"NONAME\": default STATE_AMBIENT, track \"Hamlet_Ambient_1\", suite \"AMBIENTOUTDOOR\"")
expect_in("${out}" "fade 2.5 s, thresholds 10 to 50, stinger after 3 s")
expect_in("${out}" "package \"MUSIC_A.audiopkg\"")
# A package name that climbs out of the data is refused with a line, not
# tried by its file name.
string(FIND "${out}" "package \"MUSIC_B.audiopkg\"" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "an escaping package name was taken:\n${out}")
endif()
expect_in("${out}" "warning: refused music package name \"..")
expect_in("${out}" "secret")
expect_in("${out}" "threat 30 for \"Goblin Guard\"")
set(RUN_TOOL_WITH_ERRORS OFF)
run_tool(0 json music dump --json ${WORK}/music.export)
set(RUN_TOOL_WITH_ERRORS ON)
expect_in("${json}" "\"minCombatTimeForStinger\": 3.0")
file(WRITE ${WORK}/again.json "${json}")
run_tool(0 out music build ${WORK}/again.json ${WORK}/again.export)
same_files(${WORK}/music.export ${WORK}/again.export "music dump --json and build do not round-trip")

# Negative counts read as none.
file(WRITE ${WORK}/negative.json [=[
{"records": [{"guid": "00000100_00000055", "keys": [
  {"key": "AudioPackageCount", "d": -4}, {"key": "NPCThreatTypeCount", "d": -1}, {"key": "ObjName", "s": "Odd"}]}]}
]=])
run_tool(0 out music build ${WORK}/negative.json ${WORK}/negative.export)
run_tool(0 json music dump --json ${WORK}/negative.export)
expect_in("${json}" "\"packages\": []")
expect_in("${json}" "\"threats\": []")

# Bad input: a JSON without records, a key without a value, a file that is no export.
file(WRITE ${WORK}/norecords.json [=[{"items": []}]=])
run_tool(1 out music build ${WORK}/norecords.json ${WORK}/x.export)
expect_in("${out}" "needs a \"records\" list")
file(WRITE ${WORK}/novalue.json [=[{"records": [{"guid": "00000100_00000056", "keys": [{"key": "DefaultState"}]}]}]=])
run_tool(1 out music build ${WORK}/novalue.json ${WORK}/x.export)
expect_in("${out}" "key \"DefaultState\" needs")
file(WRITE ${WORK}/junk.export "not a field file")
run_tool(1 out music dump ${WORK}/junk.export)
expect_in("${out}" "the game's reader refuses it")

# The placed audio: a music trigger, an ambient trigger, the ambient manager
# (its package named with folders: the file-name part is taken) and an
# emitter with its sounds; dump and build give the same bytes back.
file(WRITE ${WORK}/placed.json [=[
{"records": [
 {"type": "MusicTrigger", "guid": "00000100_00000064", "keys": [
  {"key": "SingleShot", "d": 1}, {"key": "TriggerActionTypeRedToGreen", "d": 0}, {"key": "SwitchTypeRedToGreen", "d": 2},
  {"key": "SuiteRedToGreen", "s": "MUSIC_Hamlet_Caves.audiopkg"}, {"key": "TrackRedToGreen", "s": "Hamlet_Caves_1"},
  {"key": "MaxLoopCountRedToGreen", "d": 3}, {"key": "TriggerActionTypeGreenToRed", "d": 9},
  {"key": "ObjName", "s": "CaveMusic"}, {"key": "Name", "s": "CaveMusic"}]},
 {"type": "AmbientAudioTrigger", "guid": "00000100_00000066", "keys": [
  {"key": "TriggerActionTypeRedToGreen", "d": 6}, {"key": "RedToGreenTargetVolume", "f": 0.5},
  {"key": "Name", "s": "Hush"}]},
 {"type": "AmbientAudioMgr", "guid": "00000100_00000067", "keys": [
  {"key": "AudioPackageName", "s": "Sound\\Audio\\SFX_Hamlet_Ambient.audiopkg"}, {"key": "ObjName", "s": "Ambience"}]},
 {"type": "AudioEmitter", "guid": "00000100_00000050", "keys": [
  {"key": "Pos", "fff": [1.0, 2.0, 3.0]}, {"key": "Playback", "d": 1}, {"key": "NearRadius", "f": 2000.0},
  {"key": "ObjName", "s": "Hearth"}], "sounds": ["SFX_Hamlet_Crackle", "SFX_Spare"]}]}
]=])
run_tool(0 out music build ${WORK}/placed.json ${WORK}/placed.export)
run_tool(0 json music dump --json ${WORK}/placed.export)
expect_in("${json}" "\"track\": \"Hamlet_Caves_1\"")
expect_in("${json}" "\"actionType\": 9")
expect_in("${json}" "\"targetVolume\": 0.5")
expect_in("${json}" "\"packageName\": \"SFX_Hamlet_Ambient.audiopkg\"")
# Missing keys keep a new emitter's values; a far radius below the near one is raised past it.
expect_in("${json}" "\"farRadius\": 2010.0999755859375")
expect_in("${json}" "\"sounds\": [\n        \"SFX_Hamlet_Crackle\",\n        \"SFX_Spare\"")
file(WRITE ${WORK}/placed-again.json "${json}")
run_tool(0 out music build ${WORK}/placed-again.json ${WORK}/placed-again.export)
same_files(${WORK}/placed.export ${WORK}/placed-again.export "placed-audio dump --json and build do not round-trip")
file(WRITE ${WORK}/badtype.json [=[{"records": [{"type": "Teapot", "guid": "00000100_00000001", "keys": []}]}]=])
run_tool(1 out music build ${WORK}/badtype.json ${WORK}/x.export)
expect_in("${out}" "has a \"type\" the command does not know")
