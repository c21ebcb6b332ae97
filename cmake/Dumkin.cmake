# Common build rules: warnings, strict floating point, sanitizers, unity builds.
# Every library, program and test goes through these functions so the flags
# stay the same everywhere.

set(DUMKIN_ROOT ${CMAKE_SOURCE_DIR})

# The math library must give the same results on every machine: no FMA
# contraction, never fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# Each function and datum in its own section, so the linker drops what no
# program reaches, and debug sections stored compressed: the test, benchmark
# and fuzz programs each link most of the game, and uncompressed they filled
# a CI machine's disk.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections -Wl,--compress-debug-sections=zlib)

if(DUMKIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Position-dependent programs: the sanitized tree's programs are large, and
  # without PIE their relocation tables shrink to a fraction.
  add_link_options(-no-pie)
endif()

# A faster linker where one is installed (the CI tree links with lld).
set(DUMKIN_LINKER "" CACHE STRING "Linker for -fuse-ld= (lld, mold, gold); empty: the compiler's default")
if(DUMKIN_LINKER)
  add_link_options(-fuse-ld=${DUMKIN_LINKER})
endif()

# ThreadSanitizer tree for the thread stress tests. It cannot share a build
# with AddressSanitizer, so it is a separate tree (build/tsan).
option(DUMKIN_TSAN "Build with ThreadSanitizer" OFF)
if(DUMKIN_TSAN)
  if(DUMKIN_SANITIZE OR DUMKIN_FUZZ OR DUMKIN_WITH_FUZZERS)
    message(FATAL_ERROR "DUMKIN_TSAN cannot be combined with DUMKIN_SANITIZE, DUMKIN_FUZZ or DUMKIN_WITH_FUZZERS")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(DUMKIN_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets get the
  # libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

# One tree for the tests, the benchmarks and the fuzz targets (the CI build):
# the sanitizer flags above, and every library instrumented for the fuzzers'
# coverage; the test programs keep their GoogleTest main, the fuzz targets get
# the libFuzzer main. Compiling the tree once instead of twice halves the
# build. The coverage is edge counters only, without libFuzzer's comparison
# tracing: that calls out on every comparison and slows the real-time tests
# (sound streaming) past their deadlines on two cores. Long fuzz runs use the
# DUMKIN_FUZZ tree, which has it.
if(DUMKIN_WITH_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DUMKIN_WITH_FUZZERS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT DUMKIN_SANITIZE OR DUMKIN_FUZZ)
    message(FATAL_ERROR "DUMKIN_WITH_FUZZERS goes with DUMKIN_SANITIZE=ON and DUMKIN_FUZZ=OFF")
  endif()
  # UndefinedBehaviorSanitizer may report and go on: UBSAN_OPTIONS decides
  # (halt_on_error=1 stops at the first finding, as the tests do).
  add_compile_options(-fsanitize-coverage=inline-8bit-counters,indirect-calls,pc-table -fsanitize-recover=undefined)
endif()

# dumkin_unity_build(TARGET): the target compiles its C++ sources in batches
# of its UNITY_BUILD_BATCH_SIZE (CMAKE_UNITY_BUILD_BATCH_SIZE unless set on
# the target), as CMake's unity build does, but each batch
# file includes its sources by their path below the source root rather than
# by absolute path: a checkout in another folder then makes the same compiler
# input, so the compiler cache (CCACHE_BASEDIR) serves a fresh clone too. The
# batches are made at the end of the calling folder's CMakeLists.txt, so
# sources added to the target later (target_sources) join them.
function(dumkin_unity_build target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL dumkin_unity_finish [[${target}]])")
endfunction()

function(dumkin_unity_finish target)
  get_target_property(srcs ${target} SOURCES)
  if(NOT srcs)
    return()
  endif()
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT size)
    set(size 8)
  endif()
  set(kept)
  set(batch "")
  set(count 0)
  set(index 0)
  foreach(src ${srcs})
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${DUMKIN_ROOT} ${abs})
    string(FIND "${abs}" "${CMAKE_BINARY_DIR}/" generated)
    if(NOT abs MATCHES "\\.cpp$" OR rel MATCHES "^\\.\\./" OR generated EQUAL 0)
      list(APPEND kept ${src})
      continue()
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      dumkin_unity_write(${target} ${index} "${batch}" file)
      list(APPEND kept ${file})
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    dumkin_unity_write(${target} ${index} "${batch}" file)
    list(APPEND kept ${file})
  endif()
  set_target_properties(${target} PROPERTIES SOURCES "${kept}" UNITY_BUILD OFF)
  target_include_directories(${target} PRIVATE ${DUMKIN_ROOT})
endfunction()

# Writes one batch file (only when its text changed, so nothing rebuilds
# after a configure that changed nothing); its path in OUT.
function(dumkin_unity_write target index text out)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "/* generated: a batch of ${target}'s sources */\n${text}" @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# dumkin_path_define(TARGET NAME VALUE): NAME, in the target's code, is the C
# string VALUE (a path of this checkout or build tree; generator expressions
# allowed). The string itself sits in one small generated file and NAME only
# names it (declared in cmake/dumkin_paths.h, which lists every NAME), so the
# path stays out of every other file's compiler input and a checkout in
# another folder still finds them in the compiler cache.
function(dumkin_path_define target name value)
  set(var dumkin_path_${name})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/paths/${target}_${name}.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "extern const char ${var}[];\nconst char ${var}[] = \"${value}\";\n")
  target_sources(${target} PRIVATE ${file})
  target_compile_definitions(${target} PRIVATE ${name}=${var})
  target_compile_options(${target} PRIVATE "SHELL:-include ${DUMKIN_ROOT}/cmake/dumkin_paths.h")
endfunction()

# dumkin_add_library(NAME DIRS dir... [LINK lib...] [PRIVATE_LINK lib...] [OBJECT])
# Builds every .cpp of the listed folders (relative to the source root) into
# one library. OBJECT libraries keep static registration records that nothing
# references by name.
function(dumkin_add_library name)
  cmake_parse_arguments(A "OBJECT" "" "DIRS;LINK;PRIVATE_LINK;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${DUMKIN_ROOT}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(e ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${e}")
  endforeach()
  if(A_OBJECT)
    add_library(${name} OBJECT ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  dumkin_unity_build(${name})
  target_include_directories(${name} PUBLIC ${DUMKIN_ROOT})
  foreach(d ${A_DIRS})
    target_include_directories(${name} PUBLIC ${DUMKIN_ROOT}/${d})
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE ${A_PRIVATE_LINK})
  set_property(GLOBAL APPEND PROPERTY DUMKIN_ALL_LIBS ${name})
endfunction()

# dumkin_add_program(NAME DIRS dir... [LINK lib...])
function(dumkin_add_program name)
  cmake_parse_arguments(A "" "" "DIRS;LINK" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${DUMKIN_ROOT}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  add_executable(${name} ${srcs})
  dumkin_unity_build(${name})
  target_link_libraries(${name} PRIVATE ${A_LINK})
endfunction()

# dumkin_add_tests(NAME [SERIAL] DIRS dir... LINK lib...)
# One GoogleTest program per library from every *_test.cpp of the folders
# (relative to tests/). CTest runs it in shards of about
# DUMKIN_TESTS_PER_SHARD test cases (GoogleTest's own sharding), named
# NAME_<index>: a process per case would spend most of the run starting
# sanitized programs, one process per program would leave cores idle.
set(DUMKIN_TESTS_PER_SHARD 12 CACHE STRING "Test cases CTest runs in one process of a test program")
# The test programs' own sources may compile with another optimisation level
# than the code they test (-O0 roughly halves their sanitized compile, and
# their run time is spent in the libraries).
set(DUMKIN_TEST_OPT "" CACHE STRING "Optimisation flag for the test programs' own sources (e.g. -O0); empty: the build type's")
# dumkin_test_options(TARGET): the compile options of the test programs' own
# sources.
function(dumkin_test_options target)
  if(DUMKIN_TEST_OPT)
    target_compile_options(${target} PRIVATE ${DUMKIN_TEST_OPT})
  endif()
  # A unity build includes each test source into one file, so gcc takes their
  # fixtures in unnamed namespaces for a header's and warns of every test
  # derived from one; there is no header, and nothing to mend.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # The fuzzers' coverage is of no use in the tests' own code.
  if(DUMKIN_WITH_FUZZERS)
    target_compile_options(${target} PRIVATE -fno-sanitize-coverage=inline-8bit-counters,indirect-calls,pc-table)
  endif()
endfunction()

# dumkin_test_pch(TARGET): the target reads the library headers every test
# source reads (GoogleTest, the JSON library of the fixture writers, the
# standard library) from one precompiled header shared by all test programs,
# instead of parsing them, and instantiating their templates, in every batch.
# A precompiled header serves only compiles with its own language options,
# which every test program has (dumkin_test_options), and so have the
# benchmark programs and fuzz targets of the test tree, whose own sources
# compile at DUMKIN_TEST_OPT too; extra definitions and the fuzzers' coverage
# are fine. Clang only: the compiler cache serves these compiles through the
# sloppiness the top CMakeLists.txt gives it, and the header is made without
# a timestamp.
option(DUMKIN_TEST_PCH "Share one precompiled header among the test programs (clang)" ON)
function(dumkin_test_pch target)
  if(NOT DUMKIN_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if(NOT TARGET dumkin_test_pch)
    if(NOT TARGET GTest::gtest)
      return()
    endif()
    set(src ${CMAKE_BINARY_DIR}/tests/dumkin_test_pch.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "/* generated: the test programs' precompiled header is made with this */\n")
    add_library(dumkin_test_pch OBJECT ${src})
    target_link_libraries(dumkin_test_pch PRIVATE GTest::gtest)
    dumkin_test_options(dumkin_test_pch)
    target_compile_options(dumkin_test_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    target_precompile_headers(dumkin_test_pch PRIVATE
      <gtest/gtest.h> <nlohmann/json.hpp>
      <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional> <limits>
      <map> <memory> <set> <string> <string_view> <utility> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM dumkin_test_pch)
endfunction()

function(dumkin_add_tests name)
  if(DUMKIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "SERIAL" "" "DIRS;LINK" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${DUMKIN_ROOT}/tests/${d}/*_test.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  dumkin_unity_build(${name})
  target_include_directories(${name} PRIVATE ${DUMKIN_ROOT}/tests)
  target_link_libraries(${name} PRIVATE ${A_LINK} dumkin_test_main GTest::gtest GTest::gmock)
  dumkin_test_options(${name})
  dumkin_test_pch(${name})
  # SERIAL: the program's tests measure real time (sound and movie pacing), so
  # they run alone rather than beside the rendering tests that load every core.
  set(serial FALSE)
  if(A_SERIAL)
    set(serial TRUE)
  endif()
  # The shard count follows the test cases written in the sources (the count
  # is only a size estimate: every case runs in exactly one shard).
  set(cases 0)
  foreach(f ${srcs})
    file(STRINGS ${f} found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH found n)
    math(EXPR cases "${cases} + ${n}")
  endforeach()
  math(EXPR shards "(${cases} + ${DUMKIN_TESTS_PER_SHARD} - 1) / ${DUMKIN_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_${i} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "DUMKIN_NONINTERACTIVE=1;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}"
      RUN_SERIAL ${serial})
  endforeach()
endfunction()

# dumkin_add_fuzzers(DIRS dir... LINK lib...)
# Every *_fuzz.cpp of the folders (relative to tests/) becomes a libFuzzer
# program NAME_fuzz, run by CTest for DUMKIN_FUZZ_SECONDS over the seed corpus
# tests/corpus/<file name without _fuzz.cpp>.
set(DUMKIN_FUZZ_SECONDS 4 CACHE STRING "Seconds each fuzz target runs under CTest")
function(dumkin_add_fuzzers)
  if(NOT DUMKIN_FUZZ AND NOT DUMKIN_WITH_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DIRS;LINK" ${ARGN})
  foreach(d ${A_DIRS})
    file(GLOB fuzzers CONFIGURE_DEPENDS ${DUMKIN_ROOT}/tests/${d}/*_fuzz.cpp)
    foreach(f ${fuzzers})
      get_filename_component(base ${f} NAME_WE)
      string(REGEX REPLACE "_fuzz$" "" stem ${base})
      add_executable(${base} ${f})
      # "dumkin_fuzzers" builds every fuzz target and only what they link,
      # not the game, the tools or the other programs of the tree.
      if(NOT TARGET dumkin_fuzzers)
        add_custom_target(dumkin_fuzzers)
      endif()
      add_dependencies(dumkin_fuzzers ${base})
      target_include_directories(${base} PRIVATE ${DUMKIN_ROOT}/tests)
      # The tests' helpers: a fuzz target's files go to a scratch folder of its own.
      target_link_libraries(${base} PRIVATE ${A_LINK} dumkin_test_support)
      target_link_options(${base} PRIVATE -fsanitize=fuzzer,address)
      # In the test tree a target's own source is a thin harness: it compiles
      # at the test programs' optimisation, the code it drives keeps its own.
      if(DUMKIN_WITH_FUZZERS AND DUMKIN_TEST_OPT)
        target_compile_options(${base} PRIVATE ${DUMKIN_TEST_OPT})
        dumkin_test_pch(${base})
      endif()
      set(work ${CMAKE_BINARY_DIR}/fuzz-work/${stem})
      set(corpus ${DUMKIN_ROOT}/tests/corpus/${stem})
      add_test(NAME fuzz_${stem}
        COMMAND ${CMAKE_COMMAND} -E env DUMKIN_NONINTERACTIVE=1
          ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${base}> -DWORK=${work} -DCORPUS=${corpus}
          -DSECONDS=${DUMKIN_FUZZ_SECONDS} -P ${DUMKIN_ROOT}/cmake/RunFuzzer.cmake)
      set_tests_properties(fuzz_${stem} PROPERTIES LABELS fuzz)
    endforeach()
  endforeach()
endfunction()
