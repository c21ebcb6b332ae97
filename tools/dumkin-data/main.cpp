// dumkin-data: reads, dumps and writes the engine's data formats.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Apps/Tolvane/Settings/Settings.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_safefile.h"
#include "tool_command.h"
#include "tool_log.h"

tool_command*& tool_CommandList()
{
    static tool_command* s_pHead = nullptr;
    return s_pHead;
}

tool_command::tool_command(const char* Group, const char* Name, const char* Usage, const char* Help,
                           tool_command_fn Func, tool_judges_data_fn JudgesData)
    : pGroup(Group), pName(Name), pUsage(Usage), pHelp(Help), pFunc(Func), pJudgesData(JudgesData), pNext(nullptr)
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

tool_game_file*& tool_GameFileList()
{
    static tool_game_file* s_pHead = nullptr;
    return s_pHead;
}

tool_game_file::tool_game_file(const char* Group, const char* const* Names) : pGroup(Group), ppNames(Names), pNext(nullptr)
{
    tool_game_file** pp = &tool_GameFileList();
    while (*pp)
        pp = &(*pp)->pNext;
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

// The exit statuses, as every usage text gives them.
static const char s_ToolExitStatus[] =
    "exit status: 0 done (a check: the game's reader accepts the file), 1 the work failed (a check: the game's\n"
    "reader refuses the file), 2 bad usage, 3 a check that cannot judge the file here (what the game judges it\n"
    "against, such as its data folder, is not at hand)\n";

static void PrintHelp(FILE* f, const char* Group)
{
    std::fprintf(f, "usage: dumkin-data [-v] GROUP COMMAND [ARGS]\n"
                    "  -v  also print the engine's own log lines\n%s\n",
                 s_ToolExitStatus);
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
    std::fprintf(f,
                 "usage: dumkin-data [-v] GROUP COMMAND [ARGS]\n"
                 "       dumkin-data check [--data DIR] FILE   (the group found from the file's name or first bytes)\n"
                 "  -v  also print the engine's own log lines\n%s\n"
                 "groups and their commands (`dumkin-data GROUP` explains a group's, `dumkin-data help` all):\n",
                 s_ToolExitStatus);
    for (const std::string& Line : tool_GroupLines(nullptr))
        std::fprintf(f, "  %s\n", Line.c_str());
}

namespace
{
// What a group-less "check FILE" runs: the group and the argument it takes,
// with a line saying why when the argument is another file than FILE; or,
// for a file no reader of the game reads, the verdict itself.
struct tool_found
{
    const char* pGroup = nullptr;
    std::string Argument;
    std::string Why;     // on stderr: why Argument is checked for FILE
    std::string Verdict; // without a group: the verdict on stdout
    int Status = 0;      // and its exit status
};

std::string tool_Lower(std::string Text)
{
    for (char& c : Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// The group whose check reads a file of that name (any letter case) that the
// game writes in the user's folders (settings, control map); null for none.
const char* tool_GameFileGroup(const std::string& Name)
{
    for (tool_game_file* p = tool_GameFileList(); p; p = p->pNext)
        for (const char* const* pp = p->ppNames; *pp; pp++)
            if (q_stricmp(*pp, Name.c_str()) == 0)
                return p->pGroup;
    return nullptr;
}

// The save whose level record ("<name>.level") Path is, as the game pairs
// them in its save folder; "" when no save there has it.
std::string tool_SaveOfRecord(const std::string& Path)
{
    namespace fs = std::filesystem;
    const fs::path Record(Path);
    const std::string Name = Record.filename().string();
    std::error_code Ec;
    const fs::path Folder = Record.has_parent_path() ? Record.parent_path() : fs::path(".");
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
    {
        const std::string Save = It->path().filename().string();
        char Side[1100];
        std::error_code TypeError;
        if (!Save.empty() && Save[0] != '.' && savefile_FindExtension(Save.c_str()) >= 0 &&
            savefile_SiblingName(Side, sizeof(Side), Save.c_str(), SAVE_SIDE_EXTENSION) && Name == Side &&
            It->is_regular_file(TypeError))
            return Record.has_parent_path() ? (Folder / Save).string() : Save;
    }
    return std::string();
}

// The files the game writes in its folders and never reads: the verdict line
// (after "FILE: "); "" for any other file.
std::string tool_NeverRead(const std::string& Path, const std::string& Name)
{
    if (Name == tool_Lower(ENG_INSTANCE_LOCK_NAME))
        return "the game's instance lock, which it only locks: the game reads none of it";
    // A temporary of a whole-file write (q_SafeTempName): the game renames it
    // over the file it replaces, or removes one that a stopped run left.
    const std::string FileName = Path.substr(Path.size() - Name.size());
    char Target[1100];
    if (q_SafeTempTarget(FileName.c_str(), Target, sizeof(Target)) &&
        (tool_GameFileGroup(Target) || savefile_IsTempName(FileName.c_str())))
        return "a temporary the game writes while it replaces \"" + std::string(Target) +
               "\": the game reads none of it, and removes one that a stopped run left";
    // The developer logs of the settings folder's log folder.
    const std::filesystem::path Folder = std::filesystem::path(Path).parent_path().filename();
    const size_t Suffix = std::strlen(NPC_LOG_FILE_SUFFIX);
    if (q_stricmp(Folder.string().c_str(), SETTINGS_LOG_FOLDER) == 0 &&
        (q_stricmp(FileName.c_str(), COLLMESH_STATS_FILE) == 0 ||
         (FileName.size() > Suffix && q_stricmp(FileName.c_str() + FileName.size() - Suffix, NPC_LOG_FILE_SUFFIX) == 0)))
        return "a log the game writes behind its developer switch: the game reads none of it";
    return std::string();
}

// The group of a file: a file the game writes in the user's folders by its
// name; else from its extension; where an extension serves several formats
// (".bin", ".txt") or none is known, from its first bytes. The file is only
// looked at here: the group's check runs the game's reader on it.
tool_found tool_FindGroup(const std::string& Path, const std::string& Head)
{
    const size_t Slash = Path.find_last_of('/');
    const std::string Name = tool_Lower(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
    const size_t Dot = Name.find_last_of('.');
    const std::string Ext = Dot == std::string::npos ? "" : Name.substr(Dot + 1);
    tool_found F;
    F.Argument = Path;
    if ((F.pGroup = tool_GameFileGroup(Name)))
        return F;
    F.Verdict = tool_NeverRead(Path, Name);
    if (!F.Verdict.empty())
        return F;
    // A save's level record is read only with its save, when the save is loaded.
    if ("." + Ext == SAVE_SIDE_EXTENSION)
    {
        F.Argument = tool_SaveOfRecord(Path);
        if (F.Argument.empty())
        {
            F.Verdict = "the game's reader refuses it: no save beside it has it as its level record (the game "
                        "removes such a record when it lists the saves)";
            F.Status = 1;
            return F;
        }
        F.pGroup = "save";
        F.Why = "the level record of '" + F.Argument + "', read with it";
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
        {SAVE_FILE_EXTENSION + 1, "save"}, {"export", "fields"},  {"exportres", "text"}, {"info", "text"},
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
    if (Name == "credits.bin")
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
    else if (!Head.compare(0, sizeof(GLDEV_DRAW_STATES_MAGIC),
                           std::string(GLDEV_DRAW_STATES_MAGIC, sizeof(GLDEV_DRAW_STATES_MAGIC))))
        F.pGroup = "drawstates"; // a draw-state list kept under another name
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
// "dumkin-data check [--data DIR] FILE": the group's check, found from the file.
const char TOOL_CHECK_USAGE[] =
    "usage: dumkin-data check [--data DIR] FILE\n"
    "  prints the game's verdict on FILE, as \"dumkin-data GROUP check FILE\" does, with the group found from\n"
    "  the file: a file the game writes in the user's folders by its name in any letter case (the settings\n"
    "  files, the control map, the draw-state list, a save, its thumbnail and its level record, which is\n"
    "  checked with its save), else by its extension, else by its first bytes; a file the game writes and\n"
    "  never reads (its lock, a temporary, a developer log) is named as such (exit 0). A file neither tells\n"
    "  is bad usage (exit 2).\n"
    "  --data DIR: the game's data folder, for the checks that judge a file against it (a save, as \"save\n"
    "  check --data DIR\"; the performance settings, bounded by its scalability database); without it they\n"
    "  take the game's (the current folder when it holds \"common\", else DUMKIN_DATA). A folder that holds\n"
    "  no game data judges nothing: the check says so, as the game does, and exits 3.\n";

int tool_CheckAny(int argc, char** argv, bool bVerbose)
{
    if (argc == 3 && (!std::strcmp(argv[2], "--help") || !std::strcmp(argv[2], "-h")))
    {
        std::printf("%s%s", TOOL_CHECK_USAGE, s_ToolExitStatus);
        return 0;
    }
    const char* pFile = nullptr;
    const char* pData = nullptr;
    std::string Wrong; // what is wrong with the command line, named before the usage
    for (int i = 2; i < argc && Wrong.empty(); i++)
    {
        if (!std::strcmp(argv[i], "--data"))
        {
            if (pData)
                Wrong = "--data is given twice";
            else if (i + 1 >= argc || !argv[i + 1][0])
                Wrong = "--data names no folder";
            else
                pData = argv[++i];
        }
        else if (argv[i][0] == '-')
            Wrong = std::string("unknown option '") + argv[i] + "'";
        else if (pFile)
            Wrong = std::string("one FILE only ('") + pFile + "', then '" + argv[i] + "')";
        else
            pFile = argv[i];
    }
    if (Wrong.empty() && !pFile)
        Wrong = "no FILE named";
    if (!Wrong.empty())
    {
        std::fprintf(stderr, "dumkin-data check: %s\n%s", Wrong.c_str(), TOOL_CHECK_USAGE);
        return 2;
    }
    const std::string Path = pFile;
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
    if (!F.Verdict.empty())
    {
        std::printf("%s: %s\n", Path.c_str(), F.Verdict.c_str());
        return F.Status;
    }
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
    if (!F.Why.empty())
        std::fprintf(stderr, "dumkin-data check: '%s' is %s\n", Path.c_str(), F.Why.c_str());
    // The data folder goes to the checks that judge this file against one
    // (their usage names it).
    const bool bData = pData && std::strstr(pCheck->pUsage, "--data") &&
                       (!pCheck->pJudgesData || pCheck->pJudgesData(F.Argument.c_str()));
    std::fprintf(stderr, "dumkin-data check: '%s' is checked as %s (dumkin-data %s check%s%s)%s\n",
                 (F.Why.empty() ? Path : F.Argument).c_str(), F.pGroup, F.pGroup, bData ? " --data " : "",
                 bData ? pData : "", pData && !bData ? "; that check judges nothing against a data folder" : "");
    std::string Argument = F.Argument, Data = pData ? pData : "", DataFlag = "--data";
    char* Args[] = {&DataFlag[0], &Data[0], &Argument[0], nullptr};
    q_Init();
    if (!bVerbose)
        q_SetDebugSink(tool_QuietSink);
    const int Result = bData ? pCheck->pFunc(3, Args) : pCheck->pFunc(1, Args + 2);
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
    if (!std::strcmp(argv[2], "--help") || !std::strcmp(argv[2], "-h") || !std::strcmp(argv[2], "help"))
    {
        PrintHelp(stdout, argv[1]);
        return 0;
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
