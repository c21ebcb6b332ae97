// dumkin-data chapter check DIR: the story chapters' own files in a data
// folder, read by the game's readers: for each chapter of the front end's
// chapter table whose level folder DIR/Levels/<level> exists, the level's
// "summary.txt" (the pause manager's reader) and, in every language folder
// of DIR/common/strings, the chapter's information files (the string table
// "..._Info.bin" by the string manager and the id list "..._Info.info" by
// the information overlay, under the names the overlay reads for the
// chapter) and its quest log files (the "_QuestNames" and "_QuestDesc"
// string tables and id lists, by the string manager and the quest log's
// reader: every id listed, in the order the tables hold them, since the
// quest log reads a quest's texts by its place). One line per problem; exit 1
// when there is any.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_string.h"
#include "tool_command.h"
#include "tool_log.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;

struct chapter_problems
{
    std::vector<std::string> Lines;
    void Add(const fs::path& File, const std::string& What) { Lines.push_back(File.string() + ": " + What); }
    // Each line the game's reader logged while it read the file.
    void AddLogged(const fs::path& File, const tool_log_capture& Log)
    {
        size_t Start = 0;
        const std::string& Text = Log.Text();
        while (Start < Text.size())
        {
            size_t End = Text.find('\n', Start);
            if (End == std::string::npos)
                End = Text.size();
            const std::string Line = Text.substr(Start, End - Start);
            if (!Line.empty())
                Add(File, "the game's reader says: " + tool_LogReason(Line));
            Start = End + 1;
        }
    }
};

void chapter_Summary(const fs::path& LevelDir, chapter_problems& P)
{
    const fs::path File = LevelDir / "summary.txt";
    std::error_code Ec;
    if (!fs::is_regular_file(File, Ec))
    {
        P.Add(File, "missing (the pause pages show no totals)");
        return;
    }
    tool_log_capture Log;
    if (!g_PauseMgr.ReadSummaryFile(File.string().c_str()))
        P.Add(File, "the game's reader refuses it");
    P.AddLogged(File, Log);
}

void chapter_Info(const fs::path& LanguageDir, s32 Chapter, chapter_problems& P)
{
    const std::string Info = infooverlay_GetInfoFile(Chapter);
    const fs::path IdFile = LanguageDir / Info;
    const fs::path TableFile = LanguageDir / (Info.substr(0, Info.size() - 5) + ".bin");
    std::error_code Ec;
    if (!fs::is_regular_file(TableFile, Ec))
        P.Add(TableFile, "missing (the chapter's information boxes show their ids)");
    else
    {
        tool_log_capture Log;
        if (!g_StringMgr.LoadTable("info", TableFile.string().c_str()))
            P.Add(TableFile, "the game's reader refuses it: " + Log.Reason());
    }
    if (!fs::is_regular_file(IdFile, Ec))
    {
        P.Add(IdFile, "missing (the information actions offer no ids)");
        g_StringMgr.UnloadTable("info");
        return;
    }
    info_overlay Overlay;
    {
        tool_log_capture Log;
        if (!Overlay.ReadIdFile(IdFile.string().c_str()))
            P.Add(IdFile, "the game's reader refuses it");
        P.AddLogged(IdFile, Log);
    }
    const qarray<qstring>& Ids = Overlay.GetStringIdList();
    if (Ids.GetCount() == 0)
        P.Add(IdFile, "lists no string id (its section \"strings\" is missing or empty)");
    // An id the boxes would show: the table holds it (as the id, or the id with "_PC").
    for (s32 i = 0; i < Ids.GetCount() && g_StringMgr.FindTable("info"); i++)
    {
        const char* pId = Ids[i].Get();
        const std::string Pc = std::string(pId) + "_PC";
        if (g_StringMgr.FindIndex("info", pId) < 0 && g_StringMgr.FindIndex("info", Pc.c_str()) < 0)
            P.Add(TableFile, std::string("has no text for the id \"") + pId + "\" of " + Info);
    }
    g_StringMgr.UnloadTable("info");
}

// One of a chapter's quest lists (Kind "QuestNames" or "QuestDesc"): the id
// list and its table; Ids gets the list as the quest log reads it.
void chapter_QuestList(const fs::path& LanguageDir, const std::string& Stem, const char* pKind,
                       qarray<qstring>& Ids, chapter_problems& P)
{
    const fs::path IdFile = LanguageDir / (Stem + "_" + pKind + ".info");
    const fs::path TableFile = LanguageDir / (Stem + "_" + pKind + ".bin");
    std::ifstream In(IdFile, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::error_code Ec;
    if (!fs::is_regular_file(IdFile, Ec) || !In)
        P.Add(IdFile, "missing (the quest log cannot load the chapter's quests)");
    else
    {
        tool_log_capture Log;
        if (!wembleInventory::ReadQuestIds(Bytes.data(), s32(Bytes.size()), IdFile.string().c_str(), Ids))
            P.Add(IdFile, "the game's reader refuses it");
        P.AddLogged(IdFile, Log);
        if (Ids.GetCount() == 0)
            P.Add(IdFile, "lists no quest id (its section \"Strings\" is missing or empty)");
    }
    if (!fs::is_regular_file(TableFile, Ec))
    {
        P.Add(TableFile, "missing (the quest log cannot load the chapter's quests)");
        return;
    }
    {
        tool_log_capture Log;
        if (!g_StringMgr.LoadTable(pKind, TableFile.string().c_str()))
        {
            P.Add(TableFile, "the game's reader refuses it: " + Log.Reason());
            return;
        }
    }
    for (s32 i = 0; i < Ids.GetCount(); i++)
    {
        const s32 At = g_StringMgr.FindIndex(pKind, Ids[i].Get());
        const qwchar* pText = g_StringMgr.GetStringByIndex(pKind, i);
        if (At < 0)
            P.Add(TableFile, std::string("has no text for the quest id \"") + Ids[i].Get() + "\"");
        else if (At != i)
            P.Add(TableFile, std::string("holds \"") + Ids[i].Get() + "\" as entry " + std::to_string(At) +
                                 ", but the quest log shows entry " + std::to_string(i) + " for it");
        else if (!pText || !pText[0])
            P.Add(TableFile, std::string("has an empty text for \"") + Ids[i].Get() + "\"");
    }
    g_StringMgr.UnloadTable(pKind);
}

// A chapter's quest log files: both lists, of equal length.
void chapter_Quests(const fs::path& LanguageDir, s32 Chapter, chapter_problems& P)
{
    const char* pStem = wembleinv_QuestStem(Chapter);
    const std::string Stem = pStem ? pStem : wembleinv_QuestStem(2);
    qarray<qstring> Names, Descriptions;
    chapter_QuestList(LanguageDir, Stem, "QuestNames", Names, P);
    chapter_QuestList(LanguageDir, Stem, "QuestDesc", Descriptions, P);
    if (Names.GetCount() != Descriptions.GetCount())
        P.Add(LanguageDir / (Stem + "_QuestDesc.info"),
              "lists " + std::to_string(Descriptions.GetCount()) + " descriptions for " +
                  std::to_string(Names.GetCount()) + " quests");
}

int chapter_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("chapter", "check");
    const fs::path Root = argv[0];
    std::error_code Ec;
    if (!fs::is_directory(Root, Ec))
    {
        std::fprintf(stderr, "dumkin-data chapter: %s is no folder\n", Root.string().c_str());
        return 1;
    }
    std::vector<fs::path> Languages;
    for (const fs::directory_entry& E : fs::directory_iterator(Root / "common" / "strings", Ec))
        if (E.is_directory())
            Languages.push_back(E.path());
    chapter_problems P;
    s32 Found = 0;
    for (s32 Chapter = 0; Chapter < GAME_CHAPTER_COUNT; Chapter++)
    {
        const fs::path LevelDir = Root / "Levels" / frontend_GetChapterLevel(Chapter);
        if (!fs::is_directory(LevelDir, Ec))
            continue;
        Found++;
        chapter_Summary(LevelDir, P);
        if (Languages.empty())
            P.Add(Root / "common" / "strings", "no language folder (no chapter information files)");
        for (const fs::path& L : Languages)
        {
            chapter_Info(L, Chapter, P);
            chapter_Quests(L, Chapter, P);
        }
        std::printf("chapter %d: %s\n", static_cast<int>(Chapter), frontend_GetChapterLevel(Chapter));
    }
    if (Found == 0)
    {
        std::fprintf(stderr, "dumkin-data chapter: no story level in %s/Levels\n", Root.string().c_str());
        return 1;
    }
    for (const std::string& Line : P.Lines)
        std::printf("%s\n", Line.c_str());
    if (P.Lines.empty())
        std::printf("no problem found\n");
    return P.Lines.empty() ? 0 : 1;
}

tool_command s_ChapterCheck("chapter", "check", "DIR",
                            "check the story chapters' summary, information and quest log files in a data folder",
                            chapter_Check);
} // namespace
