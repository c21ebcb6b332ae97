# Runs the dumkin-data geom commands end to end: dump a rigid geometry, rebuild
# it from the JSON dump (same bytes), and refuse a cut file and bad JSON.
# Arguments: TOOL (the program), WORK (a scratch folder), SEED (a .rgeom file).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(MAKE_DIRECTORY ${WORK})
configure_file(${SEED} ${WORK}/box.rgeom COPYONLY)
run_tool(0 out geom dump ${WORK}/box.rgeom)
expect_in("${out}" "rigid geometry, version 2001")
expect_in("${out}" "submesh 0 \"box\"")
run_tool(0 json geom dump --json ${WORK}/box.rgeom)
file(WRITE ${WORK}/box.json "${json}")
run_tool(0 out geom build ${WORK}/box.json ${WORK}/re.rgeom)
same_files(${WORK}/box.rgeom ${WORK}/re.rgeom "geom: dump --json and build do not round-trip")

run_tool(1 out geom build ${WORK}/nothing.json ${WORK}/x.rgeom)
file(WRITE ${WORK}/short.rgeom "2001")
run_tool(1 out geom dump ${WORK}/short.rgeom)
