// dumkin-data conversations: the conversation block after a globals record
// ("ConversationMgr": the level's conversations with their lines, camera
// cues, pops and animation cues, and the conversation and dialog lists).
// "dump" runs the game's own import and lists what it made of the block
// ("check": its verdict, with the game's checks at level load of what it
// names against the layer exports of the file's folder);
// "build" writes a globals record with a block from the dump's JSON form
// (dump then build gives the same bytes).
#include <cstdio>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/World/AIManager/AIManager.h"
#include "level_conversation.h"
#include "level_world2.h"
#include "q_plus.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_level_refs.h"
#include "tool_log.h"

namespace
{
// The game's import of the block after the file's first globals record, as
// the level data's description; false (with the reason) when it has none.
bool convcmd_Read(const char* pPath, level_conversation_desc& D, std::vector<std::string>& Problems,
                  std::string& Refusal)
{
    // The manager is one global object, so it is emptied before the import; otherwise
    // conversations left from an earlier read could be listed as this file's.
    g_ConversationMgr.Clear();
    // Capturing starts before the file is opened, so what the import logs can be handed back as
    // problems.
    tool_log_capture Log;
    bin_in In;
    if (!In.OpenFile(pPath))
        return Refusal = "it is no binary field file", false;
    bool bGlobals = false;
    // Walks the records until one is named "Globals" in either letter case, has a value above 0
    // and yields its fields. The order of the tests matters: ReadFields runs only on a header that
    // passed the others. Running out of headers leaves bGlobals false.
    while (!bGlobals && In.ReadHeader())
        bGlobals = In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Globals") == 0 && In.GetHeaderValue() > 0 &&
                   In.ReadFields();
    u64 Opening = 0;
    char LevelName[BININ_STRING_SIZE] = {};
    if (bGlobals)
    {
        // Taken while the globals record is still the current one, since the ReadHeader below
        // moves on. Both values are kept for the reference check near the end.
        In.GetGuid("OpeningCinema", Opening);
        In.GetString("LevelName", LevelName, sizeof(LevelName));
    }
    // The second test also advances to the header behind the globals record, so OnImport starts
    // with that header already read. The comma expression stores the reason and returns false; D
    // has not been touched by then.
    if (!bGlobals || !In.ReadHeader())
        return Refusal = "it holds no Globals record with its blocks", false;
    // The conversations come after the AI block.
    g_ConversationMgr.OnImport(In);
    In.CloseFile();
    // The log is copied before the reference check runs, so messages logged during that later step
    // do not end up among the import's problems.
    const std::string Text = Log.Text();
    // One problem per non-empty line, and a last line without a newline counts too. "a\n\nb" gives
    // "a" and "b": the empty middle line has End equal to At and is skipped.
    for (size_t At = 0, End; At < Text.size(); At = End + 1)
    {
        End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        if (End > At)
            Problems.push_back(Text.substr(At, End - At));
    }
    // Starts from an empty description, as the loops below only append; a D that already held
    // conversations would otherwise keep them.
    D = level_conversation_desc();
    for (const conversation& C : g_ConversationMgr.m_Conversations)
    {
        level_conversation O;
        O.Name = C.Name.Get();
        O.Type = C.Type;
        for (const conversation_line& L : C.Lines)
            O.Lines.push_back({L.DialogName.Get(), L.Speaker, L.Delay});
        // The looping flag is stored as the number 1 or 0.
        for (const conversation_camera& K : C.Cameras)
            O.Cameras.push_back({K.Path, K.StartTime, K.TimeRefId, K.bLooping ? 1 : 0});
        for (const conversation_pop& P : C.Pops)
            O.Pops.push_back({P.Character, P.Volume, P.Facing});
        for (const conversation_anim& A : C.Anims)
            O.Anims.push_back({A.Character, A.AnimationName.Get(), A.Length, A.StartTime, A.TimeRefId});
        D.Conversations.push_back(O);
    }
    for (const conversation_list& L : g_ConversationMgr.m_ConversationLists)
    {
        // Both kinds of list share this type. A conversation list has no speaker, so that member
        // is set to 0; the dialog lists below fill it in.
        level_conversation_list O{L.Name.Get(), 0, {}};
        for (const qstring& s : L.Names)
            O.Entries.push_back(s.Get());
        D.ConversationLists.push_back(O);
    }
    for (const dialog_list& L : g_ConversationMgr.m_DialogLists)
    {
        level_conversation_list O{L.Name.Get(), L.Speaker, {}};
        for (const qstring& s : L.Names)
            O.Entries.push_back(s.Get());
        D.DialogLists.push_back(O);
    }
    // The game's checks at level load of what the conversations name,
    // against the level the file lies in (the AI links' are "ai check"'s).
    g_AIManager.Clear();
    std::vector<std::string> References;
    // Has to run before the final Clear, while the manager still holds the imported conversations.
    toolrefs_CheckGlobals(pPath, Opening, LevelName, References);
    // The check covers more of the globals than this command is about, so only messages that begin
    // with "ConversationMgr::" are kept. rfind with position 0 can match at the very start only,
    // which makes it a prefix test.
    for (const std::string& R : References)
        if (R.rfind("ConversationMgr::", 0) == 0)
            Problems.push_back(R);
    // Leaves the global manager empty for whoever uses it next. D stays valid because its names
    // and entries are strings of its own.
    g_ConversationMgr.Clear();
    return true;
}

// Works from the description alone, not from the game's manager, which convcmd_Read has already
// emptied. The numbers printed are positions in the vectors, starting at 0.
void convcmd_PrintText(const level_conversation_desc& D)
{
    std::printf("%zu conversations, %zu conversation lists, %zu dialog lists\n", D.Conversations.size(),
                D.ConversationLists.size(), D.DialogLists.size());
    for (size_t m = 0; m < D.Conversations.size(); m++)
    {
        const level_conversation& C = D.Conversations[m];
        std::printf("conversation %zu: \"%s\", type %d\n", m, C.Name.c_str(), C.Type);
        for (size_t l = 0; l < C.Lines.size(); l++)
            std::printf("    line %zu: \"%s\" by %s, then %.3g s\n", l, C.Lines[l].Dialog.c_str(),
                        level_GuidText(C.Lines[l].Speaker).c_str(), C.Lines[l].Delay);
        // The time is given relative to a line: the number after "of line" is the stored reference
        // as it stands, and it is not checked against the number of lines here.
        for (size_t k = 0; k < C.Cameras.size(); k++)
            std::printf("    camera %zu: path %s at %.3g s of line %d%s\n", k, level_GuidText(C.Cameras[k].Path).c_str(),
                        C.Cameras[k].StartTime, C.Cameras[k].TimeRef, C.Cameras[k].Looping ? ", looping" : "");
        for (size_t j = 0; j < C.Pops.size(); j++)
            std::printf("    pop %zu: %s to %s facing %s\n", j, level_GuidText(C.Pops[j].Character).c_str(),
                        level_GuidText(C.Pops[j].Volume).c_str(), level_GuidText(C.Pops[j].Facing).c_str());
        for (size_t i = 0; i < C.Anims.size(); i++)
            std::printf("    animation %zu: %s plays \"%s\" for %.3g s at %.3g s of line %d\n", i,
                        level_GuidText(C.Anims[i].Character).c_str(), C.Anims[i].Animation.c_str(), C.Anims[i].Length,
                        C.Anims[i].StartTime, C.Anims[i].TimeRef);
    }
    // One loop prints both kinds of list: pass 0 the conversation lists, pass 1 the dialog lists.
    // Only the second names a speaker, since convcmd_Read sets 0 for the first.
    for (int Kind = 0; Kind < 2; Kind++)
    {
        const std::vector<level_conversation_list>& Lists = Kind == 0 ? D.ConversationLists : D.DialogLists;
        for (size_t m = 0; m < Lists.size(); m++)
        {
            std::printf("%s %zu: \"%s\"", Kind == 0 ? "conversation list" : "dialog list", m, Lists[m].Name.c_str());
            if (Kind == 1)
                std::printf(" of %s", level_GuidText(Lists[m].Speaker).c_str());
            std::printf(":");
            for (const std::string& s : Lists[m].Entries)
                std::printf(" \"%s\"", s.c_str());
            std::printf("\n");
        }
    }
}

int convcmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("conversations", "dump");
    // tool_FlagThenFile has accepted the arguments by now, so the last one is the file whether or
    // not --json stands before it.
    const char* pPath = argv[argc - 1];
    if (!tool_CheckInput("conversations", pPath))
        return 1;
    level_conversation_desc D;
    std::vector<std::string> Problems;
    std::string Refusal;
    if (!convcmd_Read(pPath, D, Problems, Refusal))
    {
        std::fprintf(stderr, "dumkin-data conversations: %s: the game's reader refuses it: %s\n", pPath, Refusal.c_str());
        return 1;
    }
    // Problems go to stderr, so stdout carries nothing but the listing or the JSON and can be
    // redirected to a file for "build". They do not change the exit code; only a refusal gives 1.
    for (const std::string& P : Problems)
        std::fprintf(stderr, "dumkin-data conversations: %s: the game's import says: %s\n", pPath, P.c_str());
    // The names come from the file and need not be valid UTF-8. By default the JSON library throws
    // on such bytes; the replace handler writes the replacement character instead, so the dump
    // still completes.
    if (bJson)
        std::printf("%s\n", level_ConversationsToJson(D)
                                .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                                .c_str());
    else
        convcmd_PrintText(D);
    return 0;
}

// Here verdict and warnings both go to stdout, because they are the result asked for. A file with
// warnings still counts as accepted and exits with 0.
int convcmd_Check(int argc, char** argv)
{
    // A leading '-' is taken for an option, and this command has none, so it leads to the usage
    // text instead of a file lookup.
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("conversations", "check");
    const char* pPath = argv[0];
    if (!tool_CheckInput("conversations", pPath))
        return 1;
    level_conversation_desc D;
    std::vector<std::string> Lines;
    std::string Refusal;
    if (!convcmd_Read(pPath, D, Lines, Refusal))
    {
        std::printf("%s: the game's reader refuses it: %s\n", pPath, Refusal.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it: %zu conversations\n", pPath, D.Conversations.size());
    for (const std::string& L : Lines)
        std::printf("%s: the game's reader warns: %s\n", pPath, L.c_str());
    return 0;
}

int convcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("conversations", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("conversations", argv[0], J))
        return 1;
    level_globals_desc G;
    std::string Error;
    // Only the conversation part of the globals is filled from the JSON; the other members of G
    // keep their initial values. On failure nothing has been written yet.
    if (!level_ConversationsFromJson(J, G.Conversations, Error))
    {
        std::fprintf(stderr, "dumkin-data conversations: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // The output is a layer with a single object, the globals record that carries the conversation
    // block.
    level_fixture_layer Layer;
    Layer.Name = "Globals";
    Layer.Objects = {level_Globals(0x900, G)};
    if (!level_WriteExport(argv[1], Layer))
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

tool_command s_ConversationsDump("conversations", "dump", "[--json] FILE",
                                 "lists the conversation block after a file's globals record as the game imports it",
                                 convcmd_Dump);
// The words "conversations" and "check" also appear in the tool_Usage call of the handler, so a
// rename has to change both places.
tool_command s_ConversationsCheck("conversations", "check", "FILE",
                                  "prints the game's verdict on the conversation block after a file's globals record, "
                                  "and what it names that the level in the file's folder lacks",
                                  convcmd_Check);
tool_command s_ConversationsBuild("conversations", "build", "IN.json OUT",
                                  "writes a globals record with a conversation block from its JSON form",
                                  convcmd_Build);
} // namespace
