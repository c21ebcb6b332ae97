// Argument and input helpers shared by the dumkin-data command groups: the
// "[--flag] FILE" argument form and reading a JSON input file with the
// program's error lines. Called from the command functions (main thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_log.h"

// For commands taking "[Flag] FILE": sets bFlag when Flag comes first and
// returns whether the arguments have that form (else the caller prints usage).
bool tool_FlagThenFile(int argc, char** argv, const char* Flag, bool& bFlag);

// Reads and parses the JSON file pPath into Json. On failure prints the
// missing-input line of tool_CheckInput or "dumkin-data GROUP: PATH is not
// valid JSON" to stderr and returns false.
bool tool_ReadJsonFile(const char* pGroup, const char* pPath, nlohmann::ordered_json& Json);

// False, after "dumkin-data GROUP: 'PATH' is missing" (or why else it cannot
// be read) on stderr, when PATH is no readable file.
bool tool_CheckInput(const char* pGroup, const char* pPath);

// Writes the bytes as the whole file; false after "dumkin-data: cannot write PATH" on stderr.
bool tool_WriteBytes(const char* pPath, const std::vector<uint8_t>& Bytes);

// "[--json] [--raw] FILE" (flags in any order, each at most once; a flag not
// offered is bad usage): false when the arguments have another form.
bool tool_DumpArgs(int argc, char** argv, bool* pJson, bool* pRaw, const char*& pFile);

// Reads the whole input file of a command; false after the missing-input line
// of tool_CheckInput (or "cannot be read") on stderr.
bool tool_ReadInput(const char* pGroup, const char* pPath, std::vector<uint8_t>& Bytes);

// A format's game reader over a file's bytes (pPath names it in the reader's lines).
typedef tool_verdict (*tool_verdict_fn)(const char* pPath, const std::vector<uint8_t>& Bytes);

// Before a dump: each warning of the game's reader goes to stderr; a refusal
// prints "dumkin-data GROUP: PATH: the game's reader refuses it: REASON" (with
// the --raw hint when the dump offers it) and returns false.
bool tool_DumpVerdict(const char* pGroup, const char* pPath, const tool_verdict& V, bool bRawOffered);

// "GROUP check FILE": the game's verdict alone on stdout ("PATH: the game's
// reader accepts it", each warning, or "PATH: the game's reader refuses it:
// REASON"); exit status 0 or 1.
int tool_CheckCommand(const char* pGroup, int argc, char** argv, tool_verdict_fn Verdict);

// The game's data folder a check judges against: the one given (taken as the
// game takes its "/data" switch's), else the one the game would play
// (settings_ChooseDataRoot: the current folder when it holds "common", else
// DUMKIN_DATA); "" when there is none. A folder that holds no game data
// judges nothing: NoData is then the game's line of refusal ("no game data in
// DIR: it holds no "common" folder"), else "".
std::string tool_GameDataRoot(const char* pGiven, std::string& NoData);
