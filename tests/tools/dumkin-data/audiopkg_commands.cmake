# Runs the dumkin-data audiopkg commands end to end: build a package from JSON
# (generated tones and a WAV written by the wav command), dump it as text and
# JSON, build the dump's JSON back to the same bytes, decode identifiers to
# WAV, and refuse bad input with the game's reason.
# Arguments: TOOL (the program), WORK (a scratch folder).
set(RUN_TOOL_WITH_ERRORS ON)
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/tones.json [=[
{"defaults": {"priority": 100, "duck_factor": 0.25},
 "sounds": [{"name": "beep", "tone": {"frequency": 440, "seconds": 0.1}, "amplitude": [0, 128, 255], "markers": [5, 9]},
            {"name": "wide", "tone": {"frequency": 300, "seconds": 0.05, "channels": 2}, "format": "pcm"},
            {"name": "song", "tone": {"frequency": 200, "seconds": 0.2}, "stream": true}],
 "descriptors": [{"kind": "single", "params": {"volume": 0.5, "priority": 7}, "entries": [{"sound": "beep"}]},
                 {"kind": "layered", "entries": [{"sound": "beep"}, {"sound": "wide", "delay": 0.5}]},
                 {"kind": "random", "entries": [{"sound": "beep"}, {"descriptor": 0}]},
                 {"kind": "weighted", "entries": [{"sound": "song", "threshold": 30000}, {"sound": "wide"}]},
                 {"entries": [{"sound": "wide"}]}],
 "identifiers": [{"name": "beep", "descriptor": 0}, {"name": "Layers", "descriptor": 1},
                 {"name": "R", "descriptor": 2}, {"name": "W", "descriptor": 3}, {"name": "Wide", "descriptor": 4}],
 "music": {"name": "Theme", "tracks": [{"value": 3, "name": "intro"}]}}
]=])
run_tool(0 out audiopkg build ${WORK}/tones.json ${WORK}/SFX_tones.audiopkg)
run_tool(0 out audiopkg dump ${WORK}/SFX_tones.audiopkg)
expect_in("${out}" "5 identifiers, 5 descriptors, 2 hot sounds (3 records")
expect_in("${out}" "identifier LAYERS -> descriptor 1")
expect_in("${out}" "descriptor 2: random tag 0")
expect_in("${out}" "adpcm, 2205 samples at 22050 Hz")
expect_in("${out}" "markers [5,9]")
expect_in("${out}" "music \"Theme\"")
run_tool(0 json audiopkg dump --json ${WORK}/SFX_tones.audiopkg)
expect_in("${json}" "\"priority\": 7")
expect_in("${json}" "\"kind\": \"weighted\"")
# The dump's JSON feeds the build: every sound, track, marker list, node and
# parameter comes back, byte for byte.
file(WRITE ${WORK}/tones_dump.json "${json}")
run_tool(0 out audiopkg build ${WORK}/tones_dump.json ${WORK}/SFX_again.audiopkg)
same_files(${WORK}/SFX_tones.audiopkg ${WORK}/SFX_again.audiopkg "audiopkg dump --json does not build back")
run_tool(0 out audiopkg check ${WORK}/SFX_tones.audiopkg)
expect_in("${out}" "the game's reader accepts it")

# The layered node's first entry: mono ADPCM, 44-byte header + 2205 samples x 2 bytes.
run_tool(0 out audiopkg wav ${WORK}/SFX_tones.audiopkg layers ${WORK}/layers.wav)
file(SIZE ${WORK}/layers.wav size)
if(NOT size EQUAL 4454)
  message(FATAL_ERROR "layers.wav holds ${size} bytes, expected 4454")
endif()
# A stereo pair: 1102 frames x 2 channels x 2 bytes.
run_tool(0 out audiopkg wav ${WORK}/SFX_tones.audiopkg wide ${WORK}/wide.wav)
file(SIZE ${WORK}/wide.wav size)
if(NOT size EQUAL 4452)
  message(FATAL_ERROR "wide.wav holds ${size} bytes, expected 4452")
endif()
# The weighted node's first entry is the streamed sound, read from the file.
run_tool(0 out audiopkg wav ${WORK}/SFX_tones.audiopkg W ${WORK}/song.wav)
file(SIZE ${WORK}/song.wav size)
if(NOT size EQUAL 8864)
  message(FATAL_ERROR "song.wav holds ${size} bytes, expected 8864")
endif()

# A WAV goes back in as PCM and comes out the same.
file(WRITE ${WORK}/wav.json
  "{\"sounds\": [{\"name\": \"s\", \"wav\": \"song.wav\", \"format\": \"pcm\"}],\n"
  " \"descriptors\": [{\"entries\": [{\"sound\": \"s\"}]}], \"identifiers\": [{\"name\": \"S\", \"descriptor\": 0}]}\n")
run_tool(0 out audiopkg build ${WORK}/wav.json ${WORK}/wav.audiopkg)
run_tool(0 out audiopkg wav ${WORK}/wav.audiopkg s ${WORK}/again.wav)
same_files(${WORK}/song.wav ${WORK}/again.wav "a PCM sound does not round-trip through wav and build")

# Bad input.
run_tool(1 out audiopkg wav ${WORK}/SFX_tones.audiopkg NOPE ${WORK}/x.wav)
expect_in("${out}" "has no identifier NOPE")
file(WRITE ${WORK}/bad.json "{\"descriptors\": [{\"entries\": [{\"sound\": \"missing\"}]}], \"identifiers\": []}")
run_tool(1 out audiopkg build ${WORK}/bad.json ${WORK}/bad.audiopkg)
expect_in("${out}" "unknown sound")
file(WRITE ${WORK}/short.audiopkg "v1.6")
run_tool(1 out audiopkg dump ${WORK}/short.audiopkg)
expect_in("${out}" "the game's reader refuses it")
run_tool(1 out audiopkg check ${WORK}/short.audiopkg)
expect_in("${out}" "the game's reader refuses it")
run_tool(2 out audiopkg dump)
