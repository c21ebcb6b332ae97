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

# A skinned character (weighted) round-trips the same way.
get_filename_component(SEEDS ${SEED} DIRECTORY)
configure_file(${SEEDS}/seed2 ${WORK}/char.npcgeom COPYONLY)
run_tool(0 out geom dump ${WORK}/char.npcgeom)
expect_in("${out}" "npc geometry, version 2001")
run_tool(0 json geom dump --json ${WORK}/char.npcgeom)
file(WRITE ${WORK}/char.json "${json}")
run_tool(0 out geom build ${WORK}/char.json ${WORK}/re.npcgeom)
same_files(${WORK}/char.npcgeom ${WORK}/re.npcgeom "geom: a character does not round-trip")

# A raw mesh becomes rigid geometry: two sub-meshes, a textured material.
run_tool(0 out geom from-mesh ${SEEDS}/../RawMesh/mesh_full.txt ${WORK}/raw.rgeom)
run_tool(0 out geom dump ${WORK}/raw.rgeom)
expect_in("${out}" "submesh 1 \"Head\"")
expect_in("${out}" "material 0 \"Flesh\" textures 1")
run_tool(1 out geom from-mesh ${WORK}/missing.txt ${WORK}/x.rgeom)

# Tree-leaf files: dump, rebuild from the JSON, refuse a cut file.
configure_file(${SEEDS}/seed4 ${WORK}/leaves.tree COPYONLY)
run_tool(0 out tree dump ${WORK}/leaves.tree)
expect_in("${out}" "tree leaves: 3")
run_tool(0 json tree dump --json ${WORK}/leaves.tree)
file(WRITE ${WORK}/leaves.json "${json}")
run_tool(0 out tree build ${WORK}/leaves.json ${WORK}/re.tree)
same_files(${WORK}/leaves.tree ${WORK}/re.tree "tree: dump --json and build do not round-trip")
file(WRITE ${WORK}/short.tree "abcd")
run_tool(1 out tree dump ${WORK}/short.tree)
