// dumkin-data text: typed text property files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"

#include "tool_args.h"
#include "tool_command.h"
#include "tool_text.h"

namespace
{
// Checks, lists and rewrites typed text property files, and builds them from JSON. The commands
// share one in-memory form, a list of sections: check, dump and rewrite fill it from a text file,
// build from JSON, and rewrite and build pass it to the same writer. Check goes further:
// text_EndsWith matches the file name, ignoring case, to one of the game's specialised readers,
// and text_KindVerdict runs that reader. Its complaints join the parse errors in one list, and a
// single entry there is enough to fail the check.
bool text_EndsWith(const std::string& s, const char* pTail)
{
    const size_t n = std::strlen(pTail);
    // The length test has to come first, or a short name would put the start of the comparison
    // before the string. For "x_questnames.INFO", 17 characters, and the 16 of "_QuestNames.info",
    // the comparison starts at 1 and matches.
    return s.size() >= n && !strcasecmp(s.c_str() + s.size() - n, pTail);
}

// Files the game reads with a reader of their own kind get that reader's
// verdict too: the quest id files ("<chapter>_QuestNames.info",
// "<chapter>_QuestDesc.info") through the quest log's reader, the pain table
// ("PainTable.Info") through the event manager's, the creature table
// ("CreatureList.Info", every row judged), a creature's state list
// ("<list>States.Info") through the state controller's, the threat table
// ("NPCThreatTable.info") through the music logic's, a level's layer lists
// ("AllUsedLayers.txt", "InitialObjectLayers.txt",
// "InitialResourceLayers.txt") through the level loader's and a chapter's
// totals ("summary.txt") through the pause manager's.
bool text_KindVerdict(const char* pPath, std::vector<std::string>& Errors)
{
    const std::string Path(pPath);
    // These values index s_Readers below, so a new kind needs its reader's name at the same
    // position there.
    enum
    {
        TEXT_KIND_NONE,
        TEXT_KIND_QUESTS,
        TEXT_KIND_PAIN,
        TEXT_KIND_CREATURES,
        TEXT_KIND_STATES,
        TEXT_KIND_THREATS,
        TEXT_KIND_LAYERS,
        TEXT_KIND_SUMMARY,
    } Kind = TEXT_KIND_NONE;
    static const char* const s_Readers[] = {"",
                                            "the game's quest reader",
                                            "the game's pain table reader",
                                            "the game's creature table reader",
                                            "the game's state list reader",
                                            "the game's threat table reader",
                                            "the game's layer list reader",
                                            "the game's summary reader"};
    // Only the tail counts, so folders and prefixes do not matter: "npc/FrogStates.Info" is a
    // state list, and "MyPainTable.info" goes to the pain table reader.
    if (text_EndsWith(Path, "_QuestNames.info") || text_EndsWith(Path, "_QuestDesc.info"))
        Kind = TEXT_KIND_QUESTS;
    else if (text_EndsWith(Path, "PainTable.Info"))
        Kind = TEXT_KIND_PAIN;
    else if (text_EndsWith(Path, "CreatureList.Info"))
        Kind = TEXT_KIND_CREATURES;
    else if (text_EndsWith(Path, "States.Info"))
        Kind = TEXT_KIND_STATES;
    else if (text_EndsWith(Path, "NPCThreatTable.info"))
        Kind = TEXT_KIND_THREATS;
    else if (text_EndsWith(Path, LAYER_LEVEL_LIST) || text_EndsWith(Path, "InitialObjectLayers.txt") ||
             text_EndsWith(Path, "InitialResourceLayers.txt"))
        Kind = TEXT_KIND_LAYERS;
    else if (text_EndsWith(Path, "summary.txt"))
        Kind = TEXT_KIND_SUMMARY;
    // For a file of no special kind the typed text read in text_Check is the whole check.
    if (Kind == TEXT_KIND_NONE)
        return true;
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("text", pPath, Bytes))
        return false;
    const s32 Size = static_cast<s32>(Bytes.size());
    // The lambda names no return type, so every return in it must give the same type, bool.
    const tool_verdict V = tool_GameVerdict([&] {
        if (Kind == TEXT_KIND_QUESTS)
        {
            qarray<qstring> Ids;
            return wembleInventory::ReadQuestIds(Bytes.data(), Size, pPath, Ids);
        }
        if (Kind == TEXT_KIND_THREATS)
        {
            // The call's result is not used and true is returned regardless, so a complaint about
            // the table can reach the caller only through what tool_GameVerdict gathers in V.
            MusicLogic::LoadThreatTableFromMemory(Bytes.data(), Size, pPath);
            return true;
        }
        if (Kind == TEXT_KIND_LAYERS)
        {
            // Found as the level loader finds it: by its name in its level's folder.
            const std::filesystem::path File(pPath);
            // The reader gets folder and name apart, the folder with its closing slash:
            // "lev/a/InitialObjectLayers.txt" becomes "lev/a/" and "InitialObjectLayers.txt". A
            // bare file name gives an empty folder.
            const std::string Folder = File.has_parent_path() ? File.parent_path().string() + "/" : std::string();
            qarray<qstring> Names;
            qstring Found;
            return layer_ReadList(File.filename().string().c_str(), Folder.c_str(), Names, Found) == LAYER_LIST_READ;
        }
        if (Kind == TEXT_KIND_SUMMARY)
            return g_PauseMgr.ReadSummaryFile(pPath);
        // The kinds left, pain, creatures and states, share one text reader over the bytes already
        // loaded. Bytes is declared outside the lambda and so outlives it.
        text_in In;
        if (!In.OpenMemory(Bytes.data(), Size))
            return false;
        // Only the pain table reader changes this; for creatures and states it stays true, and
        // their verdict rests on what tool_GameVerdict gathers.
        bool bOk = true;
        if (Kind == TEXT_KIND_PAIN)
        {
            event_mgr Events;
            bOk = Events.ReadPainTable(In, pPath);
        }
        else if (Kind == TEXT_KIND_CREATURES)
            creature_ReadTable(In, nullptr, nullptr, nullptr, pPath);
        else
        {
            // No NPC owns it: the states are made and the defaults read, not applied.
            StateController Controller(0);
            Controller.ReadStateList(In, pPath);
        }
        In.CloseFile();
        return bOk;
    });
    const char* pReader = s_Readers[Kind];
    for (const std::string& W : V.Warnings)
        Errors.push_back(Path + ": " + pReader + ": " + W);
    if (!V.bAccepted)
        Errors.push_back(Path + ": " + pReader + " refuses it: " + V.Reason);
    // Stricter than the game's verdict: a file that is accepted with one warning still returns
    // false.
    return V.bAccepted && V.Warnings.empty();
}

int text_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("text", "check");
    std::vector<tool_text_section> Sections;
    std::vector<std::string> Errors;
    if (!tool_CheckInput("text", argv[0]))
        return 1;
    bool bOk = tool_TextRead(argv[0], Sections, Errors);
    // The call stands left of the && so that it runs even when the typed read has failed; swapped,
    // the specialised reader's errors would be missing from the list.
    bOk = text_KindVerdict(argv[0], Errors) && bOk;
    for (const std::string& e : Errors)
        std::printf("%s\n", e.c_str());
    if (!bOk || !Errors.empty())
        return 1;
    size_t Records = 0;
    for (const tool_text_section& S : Sections)
        Records += S.Records.size();
    std::printf("%s: %zu sections, %zu records, no errors\n", argv[0], Sections.size(), Records);
    return 0;
}

int text_Rewrite(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("text", "rewrite");
    std::vector<tool_text_section> Sections;
    std::vector<std::string> Errors;
    if (!tool_CheckInput("text", argv[0]))
        return 1;
    // The writer is reached only after a successful read, so a file that cannot be read leaves OUT
    // untouched.
    if (!tool_TextRead(argv[0], Sections, Errors))
    {
        for (const std::string& e : Errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    std::string Error;
    if (!tool_TextWrite(argv[1], Sections, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

int text_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("text", "dump");
    const char* pFile = argv[argc - 1];
    if (!tool_CheckInput("text", pFile))
        return 1;
    std::vector<tool_text_section> Sections;
    std::vector<std::string> Errors;
    // A failed read does not stop the dump: the sections gathered so far are still printed, and
    // the failure shows in the exit code. Errors go to stderr, which keeps the JSON on stdout
    // parseable.
    bool bOk = tool_TextRead(pFile, Sections, Errors);
    if (bJson)
        std::printf("%s\n",
                    tool_TextToJson(Sections).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
        std::fputs(tool_TextToListing(Sections).c_str(), stdout);
    for (const std::string& e : Errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    return bOk ? 0 : 1;
}

int text_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("text", "build");
    if (!tool_CheckInput("text", argv[0]))
        return 1;
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("text", argv[0], J))
        return 1;
    std::string Error;
    std::vector<tool_text_section> Sections;
    // The || stops at the first failure, so nothing is written from a bad conversion and Error
    // holds the message of the step that failed.
    if (!tool_TextFromJson(J, Sections, Error) || !tool_TextWrite(argv[1], Sections, Error))
    {
        std::fprintf(stderr, "dumkin-data: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

tool_command s_TextCheck("text", "check", "FILE",
                         "read every section and record (a quest id file also through the game's quest reader, a pain table "
                         "through the event manager's, a creature table, state list or threat table through the "
                         "NPCs' and the music logic's readers, a layer list through the level loader's, summary.txt "
                         "through the pause manager's); print the readers' errors and warnings (exit 1 on any)",
                         text_Check);
tool_command s_TextRewrite("text", "rewrite", "IN OUT", "read a typed text file and write it again with the engine's writer",
                           text_Rewrite);
tool_command s_TextBuild("text", "build", "IN.json OUT",
                         "write the typed text file that a \"text dump --json\" form describes", text_Build);
tool_command s_TextDump("text", "dump", "[--json] FILE", "list every section, field and record (JSON with --json)",
                        text_Dump);
} // namespace
