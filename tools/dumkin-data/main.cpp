// dumkin-data: reads, dumps and writes the engine's data formats.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "q_debug.h"
#include "q_memory.h"
#include "tool_command.h"
#include "tool_log.h"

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

static bool tool_IsGroup(const char* Group)
{
    for (tool_command* p = tool_CommandList(); p; p = p->pNext)
        if (!std::strcmp(p->pGroup, Group))
            return true;
    return false;
}

// The groups in name order with their commands' names (in registration
// order), a line each; with pOnlyWith, only the groups that have that command.
static std::vector<std::string> tool_GroupLines(const char* pOnlyWith)
{
    std::vector<std::string> Groups, Lines;
    for (tool_command* p = tool_CommandList(); p; p = p->pNext)
    {
        size_t i = 0;
        while (i < Groups.size() && Groups[i] != p->pGroup)
            i++;
        if (i == Groups.size())
        {
            Groups.push_back(p->pGroup);
            Lines.push_back("");
        }
        Lines[i] += (Lines[i].empty() ? "" : ", ") + std::string(p->pName);
    }
    std::vector<std::string> Out;
    for (size_t i = 0; i < Groups.size(); i++)
        if (!pOnlyWith || (", " + Lines[i] + ",").find(std::string(", ") + pOnlyWith + ",") != std::string::npos)
            Out.push_back(Groups[i] + std::string(Groups[i].size() < 14 ? 14 - Groups[i].size() : 1, ' ') + Lines[i]);
    std::sort(Out.begin(), Out.end());
    return Out;
}

// The short usage: the forms of a command line and the groups.
static void PrintGroups(FILE* f)
{
    std::fprintf(f, "usage: dumkin-data [-v] GROUP COMMAND [ARGS]\n"
                    "       dumkin-data check FILE   (the group found from the file's name or first bytes)\n"
                    "  -v  also print the engine's own log lines\n\n"
                    "groups and their commands (`dumkin-data GROUP` explains a group's, `dumkin-data help` all):\n");
    for (const std::string& Line : tool_GroupLines(nullptr))
        std::fprintf(f, "  %s\n", Line.c_str());
}

namespace
{
// What a group-less "check FILE" runs: the group and the argument it takes.
struct tool_found
{
    const char* pGroup = nullptr;
    std::string Argument;
};

std::string tool_Lower(std::string Text)
{
    for (char& c : Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// The group of a file from its extension; where an extension serves several
// formats (".bin", ".txt") or none is known, from its first bytes. The file
// is only looked at here: the group's check runs the game's reader on it.
tool_found tool_FindGroup(const std::string& Path, const std::string& Head)
{
    const size_t Slash = Path.find_last_of('/');
    const std::string Name = tool_Lower(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
    const size_t Dot = Name.find_last_of('.');
    const std::string Ext = Dot == std::string::npos ? "" : Name.substr(Dot + 1);
    tool_found F;
    F.Argument = Path;
    // The cache folder's draw-state list, by its name.
    if (Name == "drawstates.bin")
    {
        F.pGroup = "drawstates";
        return F;
    }
    static const struct
    {
        const char* pExt;
        const char* pGroup;
    } s_ByExtension[] = {
        {"qbmp", "bitmap"}, {"bmp", "bitmap"},     {"tga", "bitmap"},     {"rgeom", "geom"},
        {"npcgeom", "geom"}, {"audiopkg", "audiopkg"}, {"anim", "anim"},   {"charanim", "anim"},
        {"qsc", "qsc"},     {"fxo", "fx"},         {"tree", "tree"},      {"occdat", "occluders"},
        {"dumkin", "save"}, {"export", "fields"},  {"exportres", "text"}, {"info", "text"},
        {"bik", "movie"},   {"hss", "selsets"},
    };
    for (const auto& E : s_ByExtension)
        if (Ext == E.pExt)
        {
            F.pGroup = E.pGroup;
            return F;
        }
    // An archive is named without its extension: its index and its parts.
    if (Ext == "dfs" || (Ext.size() == 3 && Ext.find_first_not_of("0123456789") == std::string::npos))
    {
        F.pGroup = "dfs";
        F.Argument = Path.substr(0, Path.size() - Ext.size() - 1);
        return F;
    }
    if (Ext == "bin" && Name.compare(0, 18, "wemblecontrolsetup") == 0)
        F.pGroup = "controls";
    else if (Name == "credits.bin")
        F.pGroup = "credits";
    else if (Head.size() >= 4 && (!Head.compare(0, 4, "\x9a\x02\0\0", 4) || !Head.compare(0, 4, "\0\0\x02\x9a", 4)))
        F.pGroup = "fields"; // the field files' 666, in either byte order
    else if (!Head.compare(0, 4, "v1.6"))
        F.pGroup = "audiopkg";
    else if (!Head.compare(0, 4, "qscm"))
        F.pGroup = "qsc";
    else if (!Head.compare(0, 3, "FX0"))
        F.pGroup = "fx";
    else if (!Head.compare(0, 2, "BM"))
        F.pGroup = "bitmap";
    else
    {
        // Typed text opens with a section ("[ Name : count ]") or a comment;
        // a raw mesh has vertices, a raw animation an animation section.
        const size_t First = Head.find_first_not_of(" \t\r\n");
        if (First != std::string::npos && (Head[First] == '[' || !Head.compare(First, 2, "//")))
        {
            std::string Flat;
            for (char c : Head)
                if (c != ' ' && c != '\t')
                    Flat += c;
            F.pGroup = Flat.find("[Vertices:") != std::string::npos    ? "mesh"
                       : Flat.find("[Animation:") != std::string::npos ? "anim"
                                                                        : "text";
        }
        else if (Ext == "bin")
            F.pGroup = "strings";
    }
    return F;
}

// "dumkin-data check FILE": the group's check, found from the file.
int tool_CheckAny(int argc, char** argv, bool bVerbose)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: dumkin-data check FILE\n");
        return 2;
    }
    const std::string Path = argv[2];
    // Through the engine's file layer: a named pipe or a device is refused
    // before anything waits on it.
    std::string Why;
    std::FILE* In = tool_OpenInput(Path.c_str(), Why);
    if (!In)
    {
        std::fprintf(stderr, "dumkin-data check: '%s' %s\n", Path.c_str(), Why.c_str());
        return 1;
    }
    // Enough of a typed text file to see its sections: up to 1 MB, read in
    // pieces so a small file costs only its own bytes (a zero-filled megabyte
    // was a quarter of a check's start: 256 fresh pages).
    constexpr size_t HeadLimit = size_t(1) << 20;
    std::string Head;
    char Piece[1 << 14];
    while (Head.size() < HeadLimit)
    {
        const size_t Got = std::fread(Piece, 1, std::min(sizeof(Piece), HeadLimit - Head.size()), In);
        if (Got == 0)
            break;
        Head.append(Piece, Got);
    }
    std::fclose(In);
    const tool_found F = tool_FindGroup(Path, Head);
    tool_command* pCheck = nullptr;
    for (tool_command* p = tool_CommandList(); p && F.pGroup; p = p->pNext)
        if (!std::strcmp(p->pGroup, F.pGroup) && !std::strcmp(p->pName, "check"))
            pCheck = p;
    if (!pCheck)
    {
        std::string Groups;
        for (const std::string& Line : tool_GroupLines("check"))
            Groups += (Groups.empty() ? "" : ", ") + Line.substr(0, Line.find(' '));
        std::fprintf(stderr,
                     "dumkin-data check: the format of '%s' is not known from its name or its first bytes; "
                     "name it: dumkin-data GROUP check FILE (GROUP one of %s)\n",
                     Path.c_str(), Groups.c_str());
        return 2;
    }
    std::fprintf(stderr, "dumkin-data check: '%s' is checked as %s (dumkin-data %s check)\n", Path.c_str(),
                 F.pGroup, F.pGroup);
    std::string Argument = F.Argument;
    char* Args[] = {&Argument[0], nullptr};
    q_Init();
    if (!bVerbose)
        q_SetDebugSink(tool_QuietSink);
    const int Result = pCheck->pFunc(1, Args);
    q_Kill();
    return Result;
}
} // namespace

int main(int argc, char** argv)
{
    const bool bVerbose = tool_TakeVerbose(argc, argv);
    if (argc < 2)
    {
        PrintGroups(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help"))
    {
        PrintHelp(stdout, nullptr);
        return 0;
    }
    if (!std::strcmp(argv[1], "check"))
        return tool_CheckAny(argc, argv, bVerbose);
    if (!tool_IsGroup(argv[1]))
    {
        std::fprintf(stderr, "dumkin-data: unknown group '%s'\n", argv[1]);
        PrintGroups(stderr);
        return 2;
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
