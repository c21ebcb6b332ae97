# dumkin-data level place: world geometry objects from JSON into a one-layer
# level, shown by fields dump with their "Flags" and "Color" tables; unknown
# keys and wrong value counts are refused.
# Arguments: TOOL (the program), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

file(WRITE ${WORK}/room.json [=[
{"layer": "Room",
 "objects": [
  {"type": "PlaySurface", "guid": "00001002_00000001",
   "keys": {"Resource": "floor.rgeom", "BBox": [-500, 0, -500, 500, 0, 500], "Surface Type": "Stone"},
   "Flags": [0, 0, 3, 3]},
  {"type": "RigidInstance", "guid": "00001002_00000002",
   "keys": {"GeometryResource": "crate.rgeom", "Pos": [0, 30, 0], "Ambient": [60, 61, 62, 255]},
   "Color": [[255, 128, 0, 255]]},
  {"type": "Skybox", "keys": {"GeometryResource": "sky.rgeom", "OffsetScale": [0, 1, 0]}}]}
]=])
run_tool(0 out level place ${WORK}/room.json ${WORK}/level)
run_tool(0 out fields dump ${WORK}/level/Room.export)
foreach(part "header PlaySurface" "header Flags value 4" "header RigidInstance" "header Color value 1"
             "Ambient:dddd" "[60,61,62,255]" "HasSurfaceFlags:d" "header Skybox" "OffsetScale:fff")
  string(FIND "${out}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "fields dump of the placed layer lacks '${part}':\n${out}")
  endif()
endforeach()

file(WRITE ${WORK}/bad_key.json "{\"objects\": [{\"type\": \"RigidInstance\", \"keys\": {\"Bogus\": 1}}]}")
run_tool(1 out level place ${WORK}/bad_key.json ${WORK}/bad)
file(WRITE ${WORK}/bad_count.json "{\"objects\": [{\"type\": \"RigidInstance\", \"keys\": {\"Pos\": [1, 2]}}]}")
run_tool(1 out level place ${WORK}/bad_count.json ${WORK}/bad)
file(WRITE ${WORK}/not.json "{")
run_tool(1 out level place ${WORK}/not.json ${WORK}/bad)
run_tool(2 out level place ${WORK}/room.json)
