# Shared start of the dumkin-data command scripts: an empty scratch folder and
# the helpers that run the program and compare what it wrote.
# Included by tests/tools/dumkin-data/*_commands.cmake, which get TOOL (the
# program) and WORK (a scratch folder) on the cmake -P command line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# run_tool(expect_rc out_var args...): runs the program with args, fails unless
# it exits with expect_rc, and sets out_var to its standard output (followed by
# its standard error when the script set RUN_TOOL_WITH_ERRORS).
# A script that sets RUN_TOOL_TIMEOUT (seconds) fails a run that takes longer.
function(run_tool expect_rc out_var)
  set(limit)
  if(RUN_TOOL_TIMEOUT)
    set(limit TIMEOUT ${RUN_TOOL_TIMEOUT})
  endif()
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err ${limit})
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "dumkin-data ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  if(RUN_TOOL_WITH_ERRORS)
    set(${out_var} "${out}${err}" PARENT_SCOPE)
  else()
    set(${out_var} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# same_files(a b [message]): fails with message (or "a and b differ") unless
# the two files hold the same bytes.
function(same_files a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    if(ARGC GREATER 2)
      message(FATAL_ERROR "${ARGV2}")
    endif()
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

# expect_in(text part): fails unless part stands somewhere in text.
function(expect_in text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${part}\" in\n${text}")
  endif()
endfunction()

# dump_builds_back(group file json_var): dumps file through "group dump --json",
# sets json_var to that JSON, builds it back through "group build" and fails
# unless the build gives the same bytes.
function(dump_builds_back group file json_var)
  run_tool(0 json ${group} dump --json ${file})
  get_filename_component(ext ${file} EXT)
  file(WRITE ${file}.again.json "${json}")
  run_tool(0 out ${group} build ${file}.again.json ${file}.again${ext})
  same_files(${file} ${file}.again${ext} "${group} dump --json and build do not round-trip")
  set(${json_var} "${json}" PARENT_SCOPE)
endfunction()
