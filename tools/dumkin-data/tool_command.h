// Command registry of the dumkin-data program: each command group registers
// its commands from its own file with a static tool_command record.
#pragma once

// Arguments after the group and command words; returns the exit status
// (0 success, 1 failure of the work, 2 bad usage).
typedef int (*tool_command_fn)(int argc, char** argv);

struct tool_command
{
    const char* pGroup; // "text", "fields", "bitmap", ...
    const char* pName;  // "check", "dump", ...
    const char* pUsage; // argument synopsis, e.g. "[--json] FILE"
    const char* pHelp;  // one line
    tool_command_fn pFunc;
    tool_command* pNext;

    tool_command(const char* Group, const char* Name, const char* Usage, const char* Help, tool_command_fn Func);
};

// Head of the registered commands (a function-local static, so static
// initialisation order does not matter).
tool_command*& tool_CommandList();

// Prints "usage: dumkin-data GROUP NAME USAGE" for the command to stderr and
// returns 2.
int tool_Usage(const char* Group, const char* Name);
