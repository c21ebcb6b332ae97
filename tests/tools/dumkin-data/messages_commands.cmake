# Runs dumkin-data where it must speak to people: missing files say so, the
# engine's own log lines (threads starting and stopping, readers' internal
# names) only show with -v, a refused BMP says what it is and how to save it,
# a refused WAV names its format, and a WAV written to a pipe is read whole;
# an input that is no regular file (a named pipe, a folder, a device) is
# refused at once; movies and selection sets are checked by name.
# A bare usage lists the groups; "check FILE" without a group finds the
# format from the file's name or first bytes and gives that group's verdict.
# Arguments: TOOL (the program), WORK (a scratch folder).
set(RUN_TOOL_WITH_ERRORS ON)
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

# write_bytes(path hex...): writes the bytes given as pairs of hex digits.
function(write_bytes path)
  string(JOIN "" hex ${ARGN})
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "\\\\x\\1" escaped "${hex}")
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${path} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write ${path}")
  endif()
endfunction()

# A missing input, command by command: every group says it the same way.
set(missing ${WORK}/missing.file)
set(out_file ${WORK}/never.out)
foreach(cmd "text;check" "text;rewrite;@;#" "text;dump" "text;build;@;#" "fields;dump" "fields;check"
            "fields;build;@;#" "bitmap;info" "bitmap;convert;@;#.qbmp" "bitmap;check" "mesh;check" "mesh;clean;@;#"
            "anim;dump" "anim;compile;@;#" "anim;inspect" "anim;check" "audiopkg;dump" "audiopkg;build;@;#"
            "audiopkg;wav;@;X;#" "audiopkg;check" "strings;dump" "strings;build;@;#" "strings;check"
            "controls;dump" "controls;build;@;#" "controls;check" "qsc;asm;@;#" "qsc;disasm" "qsc;check"
            "qsc;run;@;C;M;v" "save;dump" "save;check" "collmesh;dump" "collmesh;build;@;#" "collmesh;check"
            "geom;dump" "geom;build;@;#" "geom;check" "geom;from-mesh;@;#" "tree;dump" "tree;build;@;#"
            "tree;check" "material;dump" "material;build;@;#" "material;check" "occluders;dump"
            "occluders;build;@;#" "occluders;check" "fx;dump" "fx;build;@;#" "fx;check" "level;place;@;#"
            "dfs;pack;#;@")
  list(GET cmd 0 group)
  list(LENGTH cmd n)
  if(n EQUAL 2)
    list(APPEND cmd "@")
  endif()
  list(TRANSFORM cmd REPLACE "^@$" "${missing}")
  list(TRANSFORM cmd REPLACE "^#" "${out_file}")
  run_tool(1 out ${cmd})
  expect_in("${out}" "dumkin-data ${group}: '${missing}' is missing")
endforeach()
foreach(cmd "list" "check")
  run_tool(1 out dfs ${cmd} ${missing})
  expect_in("${out}" "dumkin-data dfs: '${missing}.DFS' is missing")
endforeach()
if(EXISTS ${out_file} OR EXISTS ${out_file}.qbmp)
  message(FATAL_ERROR "a command with a missing input wrote its output")
endif()

# Inputs that are no regular file, one fixture each: a named pipe (an open of
# it would wait for a writer for good), a folder, a link to /dev/zero. Each
# command refuses it at once with a line naming it; none may wait.
file(MAKE_DIRECTORY ${WORK}/odd ${WORK}/odd/DisplaySettings.bin)
foreach(name AudioSettings.bin slot.dumkin table.txt Town.export any.txt)
  execute_process(COMMAND mkfifo ${WORK}/odd/${name} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the named pipe ${WORK}/odd/${name}")
  endif()
endforeach()
file(CREATE_LINK /dev/zero ${WORK}/odd/CameraSettings.bin SYMBOLIC)
set(RUN_TOOL_TIMEOUT 60)
foreach(row "settings;check;AudioSettings.bin;a named pipe" "save;check;slot.dumkin;a named pipe"
            "text;check;table.txt;a named pipe" "fields;check;Town.export;a named pipe"
            "check;-;any.txt;a named pipe" "settings;check;DisplaySettings.bin;a folder"
            "settings;check;CameraSettings.bin;a device" "check;-;CameraSettings.bin;a device")
  list(GET row 0 group)
  list(GET row 1 command)
  list(GET row 2 name)
  list(GET row 3 kind)
  if(command STREQUAL "-")
    set(command) # the group-less "check FILE"
  endif()
  run_tool(1 out ${group} ${command} ${WORK}/odd/${name})
  expect_in("${out}" "dumkin-data ${group}: '${WORK}/odd/${name}' is ${kind}, not a file")
endforeach()
unset(RUN_TOOL_TIMEOUT)

# "check FILE" knows the movies (.bik) and the selection sets (.hss) by name
# and runs the game's readers on them.
execute_process(COMMAND ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 0.5 -c:v mpeg4
                        -f avi ${WORK}/Intro.bik RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not write a test movie")
endif()
run_tool(0 out check ${WORK}/Intro.bik)
expect_in("${out}" "is checked as movie (dumkin-data movie check)")
expect_in("${out}" "${WORK}/Intro.bik: the game's reader accepts it: 64 x 48, 5 frames")
file(WRITE ${WORK}/NotAMovie.bik "not a movie at all")
run_tool(1 out check ${WORK}/NotAMovie.bik)
expect_in("${out}" "${WORK}/NotAMovie.bik: the game's reader refuses it: ")
file(WRITE ${WORK}/SelectionSets.hss "\"00000001_00000002\" 2 \"Guards\" \"00000001_00000003\" \"00000001_00000004\"\n")
run_tool(0 out check ${WORK}/SelectionSets.hss)
expect_in("${out}" "is checked as selsets (dumkin-data selsets check)")
expect_in("${out}" "the game's reader accepts it: 1 selection sets")
expect_in("${out}" "\"Guards\": 2 members")
file(WRITE ${WORK}/Empty.hss "")
run_tool(1 out check ${WORK}/Empty.hss)
expect_in("${out}" "${WORK}/Empty.hss: the game's reader refuses it: ")

# Help of one command; a sample build that fails leaves no folder behind.
run_tool(0 out sample build --help)
expect_in("${out}" "usage: dumkin-data sample build DIR")
if(EXISTS ${WORK}/--help OR EXISTS --help)
  message(FATAL_ERROR "sample build --help wrote a data folder")
endif()
run_tool(0 out geom dump -h)
expect_in("${out}" "usage: dumkin-data geom dump")
run_tool(1 out sample build ${WORK}/broken-sample --source ${WORK}/no-such-checkout)
file(GLOB left ${WORK}/broken-sample*)
if(left)
  message(FATAL_ERROR "a failed sample build left ${left}")
endif()
file(MAKE_DIRECTORY ${WORK}/mine)
file(WRITE ${WORK}/mine/notes.txt "keep")
run_tool(1 out sample build ${WORK}/mine)
expect_in("${out}" "is no sample data folder")
if(NOT EXISTS ${WORK}/mine/notes.txt)
  message(FATAL_ERROR "sample build replaced a folder that was not sample data")
endif()

# Engine log lines only with -v (the archive reader starts an I/O thread).
file(MAKE_DIRECTORY ${WORK}/packme)
file(WRITE ${WORK}/packme/a.txt "hello")
run_tool(0 out dfs pack ${WORK}/Pack ${WORK}/packme)
run_tool(0 out dfs extract ${WORK}/Pack ${WORK}/out1)
if(out MATCHES "qthread|initialized|killing")
  message(FATAL_ERROR "engine log lines without -v:\n${out}")
endif()
run_tool(0 out -v dfs extract ${WORK}/Pack ${WORK}/out2)
expect_in("${out}" "qthread")

# A 4 x 2, 24-bit BMP behind a 124-byte (version 5) information header, rows top-down.
set(bmp_head 424d a2000000 00000000 8a000000 7c000000 04000000 feffffff 0100 1800 00000000 18000000)
string(REPEAT "00" 100 rest) # resolution, colours and the version 5 fields
string(REPEAT "80" 24 pixels)
write_bytes(${WORK}/v5.bmp ${bmp_head} ${rest} ${pixels})
run_tool(1 out bitmap info ${WORK}/v5.bmp)
expect_in("${out}" "it has a BMP version 5 header (124 bytes)")
expect_in("${out}" "its rows are stored top-down")
expect_in("${out}" "save it as a BMP version 3")
if(out MATCHES "auxbitmap_LoadBMP")
  message(FATAL_ERROR "internal names without -v:\n${out}")
endif()

# WAV files: 24-bit stereo is refused by name; a 16-bit one written to a pipe
# (data size 0xFFFFFFFF) is read to its end: 6 frames become 6 samples a channel.
set(fmt24 52494646 ffffffff 57415645 666d7420 10000000 0100 0200 22560000 08020200 0600 1800)
write_bytes(${WORK}/deep.wav ${fmt24} 64617461 0c000000 000000000000000000000000)
set(fmt16 52494646 ffffffff 57415645 666d7420 10000000 0100 0100 22560000 44ac0000 0200 1000)
string(REPEAT "0010" 6 frames)
write_bytes(${WORK}/piped.wav ${fmt16} 64617461 ffffffff ${frames})
foreach(name deep piped)
  file(WRITE ${WORK}/${name}.json
    "{\"sounds\": [{\"name\": \"s\", \"wav\": \"${WORK}/${name}.wav\", \"format\": \"pcm\"}],
      \"descriptors\": [{\"entries\": [{\"sound\": \"s\"}]}], \"identifiers\": [{\"name\": \"S\", \"descriptor\": 0}]}")
endforeach()
run_tool(1 out audiopkg build ${WORK}/deep.json ${WORK}/deep.audiopkg)
expect_in("${out}" "the WAV is 24-bit PCM, 2 channels, 22050 Hz")
run_tool(0 out audiopkg build ${WORK}/piped.json ${WORK}/piped.audiopkg)
run_tool(0 out audiopkg dump ${WORK}/piped.audiopkg)
expect_in("${out}" "6 samples at 22050 Hz")

# A bare command line lists the groups and their commands; an unknown group
# says so and lists them too.
run_tool(2 out)
expect_in("${out}" "dumkin-data check [--data DIR] FILE")
expect_in("${out}" "groups and their commands")
string(REGEX MATCH "\n  bitmap +[a-z, -]*check" line "${out}")
if(NOT line)
  message(FATAL_ERROR "the bare usage does not list the bitmap group's commands:\n${out}")
endif()
# "GROUP --help" (or -h, help) prints the group's commands with their help
# and the exit statuses on stdout, for every group; so does "check --help".
string(REGEX MATCHALL "\n  [a-z0-9]+ +[a-z]" group_lines "${out}")
set(groups)
foreach(line ${group_lines})
  string(REGEX MATCH "[a-z0-9]+" group "${line}")
  list(APPEND groups ${group})
endforeach()
list(LENGTH groups group_count)
if(group_count LESS 20)
  message(FATAL_ERROR "the bare usage lists ${group_count} groups:\n${out}")
endif()
foreach(group ${groups})
  foreach(word --help -h)
    run_tool(0 help ${group} ${word})
    expect_in("${help}" "  ${group} ")
    expect_in("${help}" "3 a check that cannot judge the file here")
  endforeach()
endforeach()
run_tool(0 help check --help)
expect_in("${help}" "usage: dumkin-data check [--data DIR] FILE")
expect_in("${help}" "--data DIR: the game's data folder")
expect_in("${help}" "3 a check that cannot judge the file here")
run_tool(2 help check)
# "--data" takes a folder; the usage names it when it is given wrong.
run_tool(2 help check --data)
expect_in("${help}" "usage: dumkin-data check [--data DIR] FILE")
run_tool(2 out nosuch check ${WORK}/x)
expect_in("${out}" "dumkin-data: unknown group 'nosuch'")
expect_in("${out}" "groups and their commands")

# "check FILE": the group found from the name, else from the first bytes,
# gives the same verdict (output and status) as "GROUP check FILE".
set(corpus ${CMAKE_CURRENT_LIST_DIR}/../../corpus)
file(MAKE_DIRECTORY ${WORK}/any)
file(WRITE ${WORK}/any/clutter.bin "[ Descriptions : 1 ]\n{ GeomName:s Radius:f IsPlant:d }\n\"Fern.rgeom\" 1500 1\n")
# file | copied from (under tests/corpus; "-" made above) | group
set(rows
  "pic.bmp|Load_BMP/24bit|bitmap"
  "pic.tga|Load_TGA/t2_24top|bitmap"
  "picture|Load_BMP/24bit|bitmap"
  "thing.rgeom|Geom/seed0|geom"
  "layer.export|BinIn/objects|fields"
  "fields.bin|BinIn/objects|fields"
  "swapped.bin|BinIn/swapped|fields"
  "clutter.bin|-|text"
  "lights.txt|TextIn/lights|text"
  "ui_strings.bin|StringMgr/ui.bin|strings"
  "WembleControlSetup3.bin|ControlMap/two.bin|controls"
  "credits.bin|Credits/sample_credits.bin|credits"
  "game.dumkin|SaveFile/good.dumkin|save"
  "room.occdat|OccluderMgr/triangle.occdat|occluders"
  "mesh.txt|RawMesh/mesh_full.txt|mesh"
  "walk.txt|RawAnim/anim_full.txt|anim"
  "critter.charanim|AnimGroup/critter.charanim|anim"
  "sounds.audiopkg|audio_package/minimal.audiopkg|audiopkg"
  "sounds.pak|audio_package/minimal.audiopkg|audiopkg"
  "hello.qsc|vm_module/hello.qsc|qsc"
  "shared.fxo|fx_Load/shared.fxo|fx")
# A raw mesh whose sections start past 100 KB of comment lines: still found as a mesh.
file(READ ${corpus}/RawMesh/mesh_full.txt mesh_text)
string(REPEAT "// a long comment block before the mesh, long enough to push its sections far in\n" 1300 padding)
file(WRITE ${WORK}/any/longmesh.txt "${padding}${mesh_text}")
list(APPEND rows "longmesh.txt|-|mesh")
foreach(row ${rows})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 from)
  list(GET row 2 group)
  if(NOT from STREQUAL "-")
    configure_file(${corpus}/${from} ${WORK}/any/${name} COPYONLY)
  endif()
  execute_process(COMMAND ${TOOL} check ${WORK}/any/${name} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  execute_process(COMMAND ${TOOL} ${group} check ${WORK}/any/${name} RESULT_VARIABLE want_rc OUTPUT_VARIABLE want_out
                  ERROR_VARIABLE want_err)
  if(NOT rc EQUAL want_rc OR NOT out STREQUAL want_out)
    message(FATAL_ERROR "check ${name}: exit ${rc}, expected ${want_rc} as from '${group} check':\n${out}${err}\n"
                        "--- ${group} check:\n${want_out}${want_err}")
  endif()
  expect_in("${err}" "is checked as ${group} (dumkin-data ${group} check)")
endforeach()
# An archive is checked by its name, from its index or any of its parts.
foreach(part Pack.DFS Pack.000)
  run_tool(0 out check ${WORK}/${part})
  expect_in("${out}" "is checked as dfs")
endforeach()
# Neither the name nor the bytes tell: status 2 and the groups to name.
file(WRITE ${WORK}/any/notes.xyz "just some words\n")
run_tool(2 out check ${WORK}/any/notes.xyz)
expect_in("${out}" "the format of '${WORK}/any/notes.xyz' is not known from its name or its first bytes")
expect_in("${out}" "dumkin-data GROUP check FILE (GROUP one of ai, ")
run_tool(1 out check ${WORK}/any/missing.bmp)
expect_in("${out}" "dumkin-data check: '${WORK}/any/missing.bmp' is missing")

# The tool starts without the platform's libraries (window, sound, GL, movies,
# fonts): its help and a check load none of them, so a script that calls it
# once a file does not pay for them each time. The loader's own trace tells
# what the process mapped; libstdc++ in it shows the trace was read.
foreach(cmd "--help" "check;${WORK}/any/game.dumkin" "check;${WORK}/any/pic.bmp" "check;${WORK}/any/hello.qsc"
            "check;${WORK}/any/sounds.audiopkg" "check;${WORK}/any/thing.rgeom" "fields;dump;${WORK}/any/fields.bin")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${TOOL} ${cmd} RESULT_VARIABLE rc OUTPUT_QUIET
                  ERROR_VARIABLE trace)
  string(REGEX MATCHALL "file=lib(SDL2|OpenGL|GL|GLX|EGL|avcodec|avformat|avutil|swscale|swresample|freetype)[^ ]*"
         loaded "${trace}")
  if(loaded)
    list(REMOVE_DUPLICATES loaded)
    message(FATAL_ERROR "dumkin-data ${cmd} loaded the platform's libraries: ${loaded}")
  endif()
  expect_in("${trace}" "file=libstdc++")
endforeach()
