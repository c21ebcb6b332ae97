# Runs the dumkin-data qsc commands end to end: assemble the sample scripts,
# run methods with each result type, disassemble and reassemble, and the exit
# status of failing loads, links and calls.
# Arguments: TOOL (the program), SCRIPTS (tools/scripts), WORK (a scratch folder).
include(${CMAKE_CURRENT_LIST_DIR}/tool_test_common.cmake)

function(expect_output expected)
  run_tool(0 out ${ARGN})
  if(NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "dumkin-data ${ARGN}: printed '${out}', expected '${expected}'")
  endif()
endfunction()

foreach(name math hello system)
  run_tool(0 out qsc asm ${SCRIPTS}/${name}.qsa ${WORK}/${name}.qsc)
endforeach()

expect_output("55\n" qsc run ${WORK}/math.qsc math fib ii 10)
expect_output("4950\n" qsc run ${WORK}/math.qsc math sum ii 100)
expect_output("Hello World, 50% done\n" qsc run --module ${WORK}/system.qsc ${WORK}/hello.qsc hello greet SSi World 50)
expect_output("1\n" qsc run --module ${WORK}/system.qsc ${WORK}/hello.qsc hello sine ff 1.5707964)

# Disassembly reassembles to the same file.
run_tool(0 listing qsc disasm ${WORK}/math.qsc)
file(WRITE ${WORK}/again.qsa "${listing}")
run_tool(0 out qsc asm ${WORK}/again.qsa ${WORK}/again.qsc)
same_files(${WORK}/math.qsc ${WORK}/again.qsc "disassembly of math.qsc does not reassemble to the same file")

# Failures: a missing or broken file, an unresolved native, a missing method,
# a faulting call, bad arguments.
# Each says why on stderr without -v.
set(RUN_TOOL_WITH_ERRORS 1)
file(WRITE ${WORK}/broken.qsc "qscm")
run_tool(1 out qsc run ${WORK}/missing.qsc math fib ii 1)
expect_in("${out}" "is missing")
run_tool(1 out qsc run ${WORK}/broken.qsc math fib ii 1)
expect_in("${out}" "the game's reader refuses it: ")
run_tool(1 out qsc disasm ${WORK}/broken.qsc)
expect_in("${out}" "the game's reader refuses it: ")
run_tool(1 out qsc check ${WORK}/broken.qsc)
expect_in("${out}" "the game's reader refuses it: ")
run_tool(1 out qsc run ${WORK}/hello.qsc hello greet SSi World 50)
expect_in("${out}" "the modules do not link: Link error method 'system:qfs'")
run_tool(1 out qsc run ${WORK}/math.qsc math nothing ii 1)
expect_in("${out}" "no method math:nothing")
run_tool(1 out qsc run --steps 1000 ${WORK}/math.qsc math fib ii 30)
expect_in("${out}" "the call of math:fib failed: ")
unset(RUN_TOOL_WITH_ERRORS)
run_tool(1 out qsc run ${WORK}/math.qsc math fib ii ten)
file(WRITE ${WORK}/bad.qsa ".method a.b \"v\"\n bogus\n")
run_tool(1 out qsc asm ${WORK}/bad.qsa ${WORK}/bad.qsc)
