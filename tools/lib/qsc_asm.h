// Compiled-script (".qsc") assembler and disassembler for the data tools,
// the tests and the fixture builders. Text syntax: see tools/README.md
// ("Compiled scripts"). Not thread-safe per call; any thread.
#pragma once

#include <string>
#include <vector>

class script_module;

// Assembles source text into a module image. False with a message
// ("line N: ...") in Error when the text is wrong.
bool qsc_Assemble(const std::string& Source, std::vector<unsigned char>& Out, std::string& Error);

// The module's tables and code in the assembler's syntax (a loaded module:
// its tables have been checked by the loader).
std::string qsc_Disassemble(const script_module& Module);
