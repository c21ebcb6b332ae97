# Runs the dumkin-data qsc commands end to end: assemble the sample scripts,
# run methods with each result type, disassemble and reassemble, and the exit
# status of failing loads, links and calls.
# Arguments: TOOL (the program), SCRIPTS (tools/scripts), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_tool expect_rc out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "dumkin-data ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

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
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/math.qsc ${WORK}/again.qsc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "disassembly of math.qsc does not reassemble to the same file")
endif()

# Failures: a missing or broken file, an unresolved native, a missing method,
# a faulting call, bad arguments.
file(WRITE ${WORK}/broken.qsc "qscm")
run_tool(1 out qsc run ${WORK}/missing.qsc math fib ii 1)
run_tool(1 out qsc run ${WORK}/broken.qsc math fib ii 1)
run_tool(1 out qsc disasm ${WORK}/broken.qsc)
run_tool(1 out qsc run ${WORK}/hello.qsc hello greet SSi World 50)
run_tool(1 out qsc run ${WORK}/math.qsc math nothing ii 1)
run_tool(1 out qsc run --steps 1000 ${WORK}/math.qsc math fib ii 30)
run_tool(1 out qsc run ${WORK}/math.qsc math fib ii ten)
file(WRITE ${WORK}/bad.qsa ".method a.b \"v\"\n bogus\n")
run_tool(1 out qsc asm ${WORK}/bad.qsa ${WORK}/bad.qsc)
