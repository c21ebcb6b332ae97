# Runs the dumkin-data collmesh commands end to end: build every version from
# JSON triangles, check and dump them, rebuild from the dump (same bytes), and
# refuse bad input.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/tris.json
  "{\"world_space\": 1, \"triangles\": [[0,0,0, 0,0,100, 100,0,0], [100,0,0, 0,0,100, 100,0,100],\n"
  "  [0,0,0, 0,100,0, 0,0,100]], \"surfaces\": [1, 2, 4]}\n")
foreach(v 1004 2000 2001 2002)
  run_tool(0 out collmesh build ${WORK}/tris.json ${WORK}/m${v}.bin --version ${v})
  run_tool(0 out collmesh check ${WORK}/m${v}.bin)
  expect_in("${out}" "accepted")
  expect_in("${out}" "3 triangles")
  run_tool(0 json collmesh dump --json ${WORK}/m${v}.bin)
  file(WRITE ${WORK}/d${v}.json "${json}")
  run_tool(0 out collmesh build ${WORK}/d${v}.json ${WORK}/r${v}.bin)
  same_files(${WORK}/m${v}.bin ${WORK}/r${v}.bin "collmesh ${v}: dump --json and build do not round-trip")
  run_tool(0 out collmesh dump ${WORK}/m${v}.bin)
  expect_in("${out}" "world space 1")
endforeach()
run_tool(0 out collmesh dump ${WORK}/m2001.bin)
expect_in("${out}" "surface   2")

# Refusals: a mesh naming a vertex it does not have, bad JSON.
file(WRITE ${WORK}/bad.json "{\"version\": 2002, \"triangles\": [[0, 1, 9]], \"vertices\": [[0,0,0],[1,1,1],[2,2,2]],"
  " \"bbox\": [0,0,0,1,1,1], \"origin\": [0,0,0], \"scale\": [1,1,1], \"cell_size\": [1,1,1], \"cells\": [1,1,1],"
  " \"cell_total\": 1, \"cell_counts\": [1], \"cell_first\": [0], \"cell_indices\": [0]}")
run_tool(0 out collmesh build ${WORK}/bad.json ${WORK}/bad.bin)
run_tool(1 out collmesh check ${WORK}/bad.bin)
run_tool(1 out collmesh dump ${WORK}/bad.bin)
file(WRITE ${WORK}/short.bin "xx")
run_tool(1 out collmesh check ${WORK}/short.bin)
file(WRITE ${WORK}/rows.json "{\"triangles\": [[0, 1, 2]]}")
run_tool(1 out collmesh build ${WORK}/rows.json ${WORK}/rows.bin)
run_tool(2 out collmesh build ${WORK}/tris.json ${WORK}/x.bin --version 1999)
run_tool(2 out collmesh dump)
