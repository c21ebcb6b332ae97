# Writes the sample level with dumkin-data and dumps one exported layer with
# the fields command: the objects of the layer are listed by type and GUID.
# Arguments: TOOL (the program), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})

function(run_tool expect_rc out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "dumkin-data ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run_tool(0 out level sample ${WORK})
foreach(f AllUsedLayers.txt InitialObjectLayers.txt InitialResourceLayers.txt Town.export Caves.export
          Town.exportres exportres.txt SelectionSets.hss)
  if(NOT EXISTS ${WORK}/${f})
    message(FATAL_ERROR "level sample did not write ${f}")
  endif()
endforeach()

run_tool(0 out fields dump ${WORK}/Town.export)
foreach(part "Marker" "GUID:s" "00001001_00000001" "00001001_00000002" "ObjName:s" "Gate")
  string(FIND "${out}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "fields dump of Town.export lacks '${part}':\n${out}")
  endif()
endforeach()
run_tool(0 json fields dump --json ${WORK}/Caves.export)
string(FIND "${json}" "00001001_00000003" at)
if(at EQUAL -1)
  message(FATAL_ERROR "fields dump --json of Caves.export lacks the rock's GUID:\n${json}")
endif()
run_tool(2 out level sample)
