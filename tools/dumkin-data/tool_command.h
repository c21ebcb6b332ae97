// Command registry of the dumkin-data program: each command group registers
// its commands from its own file with a static tool_command record.
#pragma once

// Arguments after the group and command words; returns the exit status
// (0 success, 1 failure of the work, 2 bad usage, TOOL_EXIT_NOT_JUDGED).
typedef int (*tool_command_fn)(int argc, char** argv);

// A check that read what it could of a file but cannot give the game's
// verdict: what the game judges the file against (its data folder, the
// level a save comes back in, the scalability database) is not at hand.
constexpr int TOOL_EXIT_NOT_JUDGED = 3;

// Of a check whose usage takes "--data DIR": whether it judges the file
// against the data folder (a group whose files differ in that).
typedef bool (*tool_judges_data_fn)(const char* pPath);

struct tool_command
{
    const char* pGroup; // "text", "fields", "bitmap", ...
    const char* pName;  // "check", "dump", ...
    const char* pUsage; // argument synopsis, e.g. "[--json] FILE"
    const char* pHelp;  // one line
    tool_command_fn pFunc;
    tool_judges_data_fn pJudgesData; // null: every file its usage's "--data" serves
    tool_command* pNext;

    tool_command(const char* Group, const char* Name, const char* Usage, const char* Help, tool_command_fn Func,
                 tool_judges_data_fn JudgesData = nullptr);
};

// Head of the registered commands (a function-local static, so static
// initialisation order does not matter).
tool_command*& tool_CommandList();

// Prints "usage: dumkin-data GROUP NAME USAGE" for the command to stderr and
// returns 2.
int tool_Usage(const char* Group, const char* Name);

// The files the game writes in the user's folders that a group's check reads,
// by the game's own names for them (any letter case): "dumkin-data check
// FILE" sends such a file to that group. Each group registers its names from
// its own file with a static record.
struct tool_game_file
{
    const char* pGroup;
    const char* const* ppNames; // ends with a null
    tool_game_file* pNext;

    tool_game_file(const char* Group, const char* const* Names);
};

// Head of the registered names (a function-local static, as the commands').
tool_game_file*& tool_GameFileList();
