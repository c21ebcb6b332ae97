# Runs the dumkin-data collmesh commands end to end: build every version from
# JSON triangles, check and dump them, rebuild from the dump (same bytes, also
# for a raw mesh whose skipped bytes are not zero), and refuse bad input with
# the game's reason.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/tris.json
  "{\"world_space\": 1, \"triangles\": [[0,0,0, 0,0,100, 100,0,0], [100,0,0, 0,0,100, 100,0,100],\n"
  "  [0,0,0, 0,100,0, 0,0,100]], \"surfaces\": [1, 2, 4]}\n")
foreach(v 1004 2000 2001 2002)
  run_tool(0 out collmesh build ${WORK}/tris.json ${WORK}/m${v}.bin --version ${v})
  run_tool(0 out collmesh check ${WORK}/m${v}.bin)
  expect_in("${out}" "the game's reader accepts it")
  run_tool(0 json collmesh dump --json ${WORK}/m${v}.bin)
  file(WRITE ${WORK}/d${v}.json "${json}")
  run_tool(0 out collmesh build ${WORK}/d${v}.json ${WORK}/r${v}.bin)
  same_files(${WORK}/m${v}.bin ${WORK}/r${v}.bin "collmesh ${v}: dump --json and build do not round-trip")
  run_tool(0 out collmesh dump ${WORK}/m${v}.bin)
  expect_in("${out}" "world space 1")
  expect_in("${out}" "triangles 3")
endforeach()

# A raw mesh keeps what the game skips: the block before the triangle count,
# the last 28 bytes of each triangle record and bytes after the mesh.
string(REPEAT "ab" 44 block)
string(REPEAT "cd" 28 extra)
file(WRITE ${WORK}/skipped.json "{\"version\": 1004, \"triangles\": [[0,0,0, 0,0,100, 100,0,0]],
  \"raw_block\": \"${block}\", \"raw_triangle_extra\": \"${extra}\", \"tail\": \"0102\"}")
run_tool(0 out collmesh build ${WORK}/skipped.json ${WORK}/skipped.bin)
run_tool(0 json collmesh dump --json ${WORK}/skipped.bin)
file(WRITE ${WORK}/skipped2.json "${json}")
run_tool(0 out collmesh build ${WORK}/skipped2.json ${WORK}/skipped2.bin)
same_files(${WORK}/skipped.bin ${WORK}/skipped2.bin "collmesh 1004: the skipped bytes do not build back")
file(SIZE ${WORK}/skipped.bin raw_size)
if(NOT raw_size EQUAL 130)
  message(FATAL_ERROR "raw mesh of one triangle and two bytes after it: ${raw_size} bytes, expected 130")
endif()
run_tool(0 out collmesh dump ${WORK}/m2001.bin)
expect_in("${out}" "surface   2")

# Refusals: a mesh naming a vertex it does not have, bad JSON.
file(WRITE ${WORK}/bad.json "{\"version\": 2002, \"triangles\": [[0, 1, 9]], \"vertices\": [[0,0,0],[1,1,1],[2,2,2]],"
  " \"bbox\": [0,0,0,1,1,1], \"origin\": [0,0,0], \"scale\": [1,1,1], \"cell_size\": [1,1,1], \"cells\": [1,1,1],"
  " \"cell_total\": 1, \"cell_counts\": [1], \"cell_first\": [0], \"cell_indices\": [0]}")
run_tool(0 out collmesh build ${WORK}/bad.json ${WORK}/bad.bin)
run_tool(1 out collmesh check ${WORK}/bad.bin)
expect_in("${out}" "the game's reader refuses it: triangle 0 names vertex 9 of 3")
set(RUN_TOOL_WITH_ERRORS 1)
run_tool(1 out collmesh dump ${WORK}/bad.bin)
expect_in("${out}" "the game's reader refuses it: triangle 0 names vertex 9 of 3")
unset(RUN_TOOL_WITH_ERRORS)
file(WRITE ${WORK}/short.bin "xx")
run_tool(1 out collmesh check ${WORK}/short.bin)
file(WRITE ${WORK}/rows.json "{\"triangles\": [[0, 1, 2]]}")
run_tool(1 out collmesh build ${WORK}/rows.json ${WORK}/rows.bin)
run_tool(2 out collmesh build ${WORK}/tris.json ${WORK}/x.bin --version 1999)
run_tool(2 out collmesh dump)
