// Argument and input helpers shared by the dumkin-data command groups: the
// "[--flag] FILE" argument form and reading a JSON input file with the
// program's error lines. Called from the command functions (main thread).
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

// For commands taking "[Flag] FILE": sets bFlag when Flag comes first and
// returns whether the arguments have that form (else the caller prints usage).
bool tool_FlagThenFile(int argc, char** argv, const char* Flag, bool& bFlag);

// Reads and parses the JSON file pPath into Json. On failure prints
// "dumkin-data: cannot open PATH" or "dumkin-data: PATH is not valid JSON"
// to stderr and returns false.
bool tool_ReadJsonFile(const char* pPath, nlohmann::ordered_json& Json);

// False, after "dumkin-data GROUP: 'PATH' is missing" (or why else it cannot
// be read) on stderr, when PATH is no readable file.
bool tool_CheckInput(const char* pGroup, const char* pPath);

// Reads the whole file; false after "dumkin-data: cannot open PATH" on stderr.
bool tool_ReadBytes(const char* pPath, std::vector<uint8_t>& Bytes);

// Writes the bytes as the whole file; false after "dumkin-data: cannot write PATH" on stderr.
bool tool_WriteBytes(const char* pPath, const std::vector<uint8_t>& Bytes);
