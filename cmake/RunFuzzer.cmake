# Runs one libFuzzer program for SECONDS over a fresh work folder and the
# checked-in seed corpus (which it never writes to).
#
# Before that, the reach check: the seeds alone must cover at least
# MIN_NEW_EDGES code edges more than an empty input alone. A target whose
# seeds stop where an empty input stops (its file never opens, every header
# is refused) fuzzes nothing, and fails here with both counts. Each count
# comes from one pass over fixed inputs (-runs=0), so it is the same on every
# run, and costs a start of the program and one execution per seed.
if(NOT DEFINED MIN_NEW_EDGES)
  set(MIN_NEW_EDGES 5)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NOT EXISTS ${CORPUS})
  message(FATAL_ERROR "fuzzer ${FUZZER} has no seed corpus: ${CORPUS} is missing")
endif()

# Coverage (libFuzzer's "INITED cov: N") after one pass over the folder.
function(fuzz_coverage dir out)
  execute_process(
    COMMAND ${FUZZER} -runs=0 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=${WORK}/ ${dir}
    OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE rc)
  string(REGEX MATCH "INITED cov: ([0-9]+)" found "${text}")
  if(NOT rc EQUAL 0 OR NOT found)
    message(FATAL_ERROR "fuzzer ${FUZZER} failed (${rc}) on one pass over ${dir}:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

set(empty ${WORK}/empty-input)
file(MAKE_DIRECTORY ${empty})
fuzz_coverage(${empty} empty_cov)
fuzz_coverage(${CORPUS} seed_cov)
file(REMOVE_RECURSE ${empty})
math(EXPR new_edges "${seed_cov} - ${empty_cov}")
message(STATUS "reach: the seeds cover ${seed_cov} edges, an empty input ${empty_cov} (${new_edges} more)")
if(new_edges LESS MIN_NEW_EDGES)
  message(FATAL_ERROR "fuzzer ${FUZZER}: its seeds in ${CORPUS} reach no further than an empty input "
    "(${seed_cov} edges against ${empty_cov}; at least ${MIN_NEW_EDGES} more are needed): they stop at the "
    "reader's open or first check, so the target fuzzes nothing")
endif()

execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK} ${CORPUS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed (${rc}); crash inputs are in ${WORK}")
endif()
