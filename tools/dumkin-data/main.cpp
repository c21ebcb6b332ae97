// dumkin-data: reads, dumps and writes the engine's data formats.
#include <cstdio>
#include <cstring>

#include "q_debug.h"
#include "q_memory.h"
#include "tool_command.h"

tool_command*& tool_CommandList()
{
    static tool_command* s_pHead = nullptr;
    return s_pHead;
}

tool_command::tool_command(const char* Group, const char* Name, const char* Usage, const char* Help,
                           tool_command_fn Func)
    : pGroup(Group), pName(Name), pUsage(Usage), pHelp(Help), pFunc(Func), pNext(nullptr)
{
    // Keep registration order stable within a group: append at the tail.
    tool_command** pp = &tool_CommandList();
    while (*pp)
    {
        if (!std::strcmp((*pp)->pGroup, Group) && !std::strcmp((*pp)->pName, Name))
        {
            std::fprintf(stderr, "dumkin-data: command '%s %s' registered twice; the later one is ignored\n", Group,
                         Name);
            return;
        }
        pp = &(*pp)->pNext;
    }
    *pp = this;
}

int tool_Usage(const char* Group, const char* Name)
{
    for (tool_command* p = tool_CommandList(); p; p = p->pNext)
        if (!std::strcmp(p->pGroup, Group) && !std::strcmp(p->pName, Name))
            std::fprintf(stderr, "usage: dumkin-data %s %s %s\n", p->pGroup, p->pName, p->pUsage);
    return 2;
}

// Engine log lines (threads starting and stopping, readers' messages under
// their internal names) are for developers: without -v they are dropped, and
// the commands say in their own words what went wrong.
static void tool_QuietSink(const char*) {}

// Takes "-v" and "--verbose" out of the arguments; true when one was there.
static bool tool_TakeVerbose(int& argc, char** argv)
{
    bool bVerbose = false;
    int Out = 1;
    for (int i = 1; i < argc; i++)
    {
        if (!std::strcmp(argv[i], "-v") || !std::strcmp(argv[i], "--verbose"))
            bVerbose = true;
        else
            argv[Out++] = argv[i];
    }
    argc = Out;
    argv[argc] = nullptr;
    return bVerbose;
}

static void PrintHelp(FILE* f, const char* Group)
{
    std::fprintf(f, "usage: dumkin-data [-v] GROUP COMMAND [ARGS]\n"
                    "  -v  also print the engine's own log lines\n\n");
    for (tool_command* p = tool_CommandList(); p; p = p->pNext)
        if (!Group || !std::strcmp(p->pGroup, Group))
            std::fprintf(f, "  %s %s %s\n      %s\n", p->pGroup, p->pName, p->pUsage, p->pHelp);
}

int main(int argc, char** argv)
{
    const bool bVerbose = tool_TakeVerbose(argc, argv);
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help"))
    {
        PrintHelp(argc < 2 ? stderr : stdout, nullptr);
        return argc < 2 ? 2 : 0;
    }
    if (argc < 3)
    {
        PrintHelp(stderr, argv[1]);
        return 2;
    }
    for (tool_command* p = tool_CommandList(); p; p = p->pNext)
    {
        if (std::strcmp(p->pGroup, argv[1]) || std::strcmp(p->pName, argv[2]))
            continue;
        // "--help" or "-h" among a command's arguments asks for its help: no
        // command takes either as a file or folder name.
        for (int i = 3; i < argc; i++)
            if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            {
                std::printf("usage: dumkin-data %s %s %s\n  %s\n", p->pGroup, p->pName, p->pUsage, p->pHelp);
                return 0;
            }
        q_Init();
        if (!bVerbose)
            q_SetDebugSink(tool_QuietSink);
        int Result = p->pFunc(argc - 3, argv + 3);
        q_Kill();
        return Result;
    }
    std::fprintf(stderr, "dumkin-data: unknown command '%s %s'\n", argv[1], argv[2]);
    PrintHelp(stderr, argv[1]);
    return 2;
}
