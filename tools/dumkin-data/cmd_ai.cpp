// dumkin-data ai: the AI section after a globals record ("AIManager": the
// level's AI links with their triggers and actions). "dump" and "check" run
// the game's own import (with the trigger and action classes the game
// installs) and list what it made of the section; "build" writes a globals
// record with a section from the dump's JSON form (dump then build gives the
// same bytes). "check" also runs the game's checks, at level load, of what
// the links name (objects, conversations) and of the opening cinema against
// the layer exports in the file's folder (the level's).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "level_ai.h"
#include "q_plus.h"
#include "level_world2.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_field_key.h"
#include "tool_level_refs.h"
#include "tool_log.h"

namespace
{
// What the game's import made of a file, with each record's own keys as stored.
struct aicmd_section
{
    bool bFound = false;   // a Globals record followed by an AI section
    std::string Refusal;   // why the file could not be read at all
    // Folded together from the hex digits of the record's GUID text; stays 0 when the record has
    // no such key.
    u64 Guid = 0;
    level_ai_desc Desc;    // triggers, actions and links as the import took them
    // A problem makes "ai check" exit with 1; a warning is listed but leaves the verdict at
    // accepted.
    std::vector<std::string> Problems, Warnings;
    // Runs parallel to Desc.Links, one name per link in the same order. Both printers index it
    // with the link number, so the two lists must grow together.
    std::vector<std::string> DisplayNames;
};

// Leaves the reader with the fields of the Globals record loaded, so a caller can ask for its keys
// at once and the next header read is the one after it. The name is matched without regard to
// case, and a header whose value is 0 or less is passed over. False means the headers ran out, or
// the fields of the match could not be read.
bool aicmd_FindGlobals(bin_in& In)
{
    while (In.ReadHeader())
        if (In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Globals") == 0 && In.GetHeaderValue() > 0)
            return In.ReadFields();
    return false;
}

// Sorts the captured log into S, one line at a time. For example "AIManager::OnImport: warning: X"
// first loses its scope, then its "warning: ", and lands in Warnings as "X". A line that fits no
// known form counts as a problem, so a new kind of harmless message has to be given its own branch
// here or "ai check" will fail on it.
void aicmd_Lines(const std::string& Text, aicmd_section& S)
{
    size_t At = 0;
    while (At < Text.size())
    {
        // The last line may lack its newline. End is then the text's size, and At moves one past
        // it, which ends the loop.
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(At, End - At);
        At = End + 1;
        // The scope has to go first, because the tests below look for their prefixes at the very
        // start of the line.
        const std::string Scope = "AIManager::OnImport: ";
        if (Line.rfind(Scope, 0) == 0)
            Line = Line.substr(Scope.size());
        // Without this a blank line would fall through to the last branch and be counted as a
        // problem.
        if (Line.empty())
            continue;
        if (Line.rfind("warning: ", 0) == 0)
            S.Warnings.push_back(Line.substr(9));
        else if (Line.rfind("AITrigger::", 0) == 0 || Line.rfind("AIAction: ", 0) == 0)
            S.Warnings.push_back(Line); // a list count the trigger or action bounded: read, with fewer entries
        else if (tool_IsFieldValueLine(Line))
            S.Warnings.push_back(tool_LogReason(Line)); // a value the reader skipped: its key keeps its default
        else
            S.Problems.push_back(Line);
    }
}

// The game's import of the section, then a second walk over the same records
// for the keys each holds.
aicmd_section aicmd_Read(const char* pPath)
{
    aicmd_section S;
    // The manager is global, so links and creators left from an earlier import are cleared. The
    // trigger and action classes are installed before OnImport runs further down.
    aimanager_ClearCreators();
    aitriggers_InstallLinkClasses();
    g_AIManager.Clear();
    {
        // Captures what the game logs during the import. Its text is sorted right after OnImport,
        // so lines logged later in this block do not reach S through it.
        tool_log_capture Log;
        bin_in In;
        if (!In.OpenFile(pPath))
        {
            S.Refusal = "it is no binary field file";
            return S;
        }
        if (!aicmd_FindGlobals(In))
        {
            S.Refusal = "it holds no Globals record";
            return S;
        }
        char Text[BININ_STRING_SIZE];
        // These keys belong to the Globals record and are read while its fields are current,
        // before OnImport moves the reader on. They are used only after the file is closed.
        u64 Opening = 0;
        In.GetGuid("OpeningCinema", Opening);
        char LevelName[BININ_STRING_SIZE] = {};
        In.GetString("LevelName", LevelName, sizeof(LevelName));
        if (In.GetString("GUID", Text, sizeof(Text)))
        {
            for (const char* p = Text; *p; p++)
            {
                // Each hex digit shifts the value up by four bits and anything else is skipped, so
                // the underscore between the halves does no harm: "00000000_00000900" gives 0x900.
                const char c = *p;
                const s32 d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                               : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
                if (d >= 0)
                    S.Guid = (S.Guid << 4) | static_cast<u64>(d);
            }
        }
        g_AIManager.OnImport(In);
        // Set whatever the import logged. What it refused shows up in Problems, while Refusal is
        // for files that never got this far.
        S.bFound = true;
        aicmd_Lines(Log.Text(), S);
        // The conversations follow (their own lines are "conversations
        // check"'s); then the game's checks of what the links name against
        // the level the file lies in.
        {
            // A capture of its own, whose text is not read, keeps the conversation import's lines
            // out of both the output and the AI lists.
            tool_log_capture Quiet;
            g_ConversationMgr.Clear();
            g_ConversationMgr.OnImport(In);
        }
        In.CloseFile();
        std::vector<std::string> References;
        toolrefs_CheckGlobals(pPath, Opening, LevelName, References);
        // Just two kinds of line are taken over, each without its prefix: the AI import's warnings
        // and the "globals::" lines, which lose everything up to the first ": ". Other lines are
        // dropped here.
        const std::string Prefix = "AIManager::OnImport: warning: ";
        for (const std::string& R : References)
            if (R.rfind(Prefix, 0) == 0)
                S.Warnings.push_back(R.substr(Prefix.size()));
            else if (R.rfind("globals::", 0) == 0)
                S.Warnings.push_back(R.substr(R.find(": ") + 2));
    }
    // The second walk trusts these counts from the import to know how many records to read and
    // which of them are triggers.
    const s32 T = g_AIManager.GetTriggerCount(), A = g_AIManager.GetActionCount(), L = g_AIManager.GetLinkCount();
    bin_in In;
    // After the Globals record comes the section's own header and fields, then one set of fields
    // per trigger and action. If this reopening fails, S goes back with the import's messages but
    // an empty Desc.
    if (!In.OpenFile(pPath) || !aicmd_FindGlobals(In) || !In.ReadHeader() || !In.ReadFields())
        return S;
    for (s32 i = 0; i < T + A; i++)
    {
        if (!In.ReadFields())
            break;
        // The triggers come first and the actions follow, so with 3 triggers record 4 is action 1.
        const bool bTrigger = i < T;
        const s32 n = bTrigger ? i : i - T;
        level_ai_entry E;
        E.Type = bTrigger ? g_AIManager.GetTrigger(n)->Type : g_AIManager.GetAction(n)->Type;
        E.Name = bTrigger ? g_AIManager.GetTrigger(n)->Name.Get() : g_AIManager.GetAction(n)->Name.Get();
        // Type and name are already held in E, so their keys are left out of Keys. The colon is
        // part of the match: without it "TriggerType1" would also match "TriggerType10:".
        const std::string TypeKey = (bTrigger ? "TriggerType" : "ActionType") + std::to_string(n) + ":";
        const std::string NameKey = (bTrigger ? "TriggerName" : "ActionName") + std::to_string(n) + ":";
        for (s32 f = 0; f < In.GetFieldCount(); f++)
        {
            const std::string FieldText = In.GetFieldText(f);
            if (FieldText.rfind(TypeKey, 0) == 0 || FieldText.rfind(NameKey, 0) == 0)
                continue;
            level_fixture_field F;
            if (tool_FieldKey(In, f, F))
                E.Keys.push_back(F);
            else
                S.Warnings.push_back("key \"" + FieldText + "\" of " + (bTrigger ? "trigger " : "action ") +
                                     std::to_string(n) + " has a form the JSON cannot hold: left out");
        }
        // The keys against the ones the type reads: anything else is carried along unread.
        const bool bKnown = bTrigger ? E.Type >= 1 && E.Type < AI_TRIGGER_TYPE_COUNT : !level_AIActionKeys(E.Type).empty();
        // An entry of unknown type has nothing to compare with, so its keys are kept without a
        // warning. Trigger type 0 counts as unknown, and so does an action type with an empty key
        // list.
        for (const level_fixture_field& F : E.Keys)
        {
            const size_t Colon = F.Text.rfind(':');
            if (!bKnown || Colon == std::string::npos || Colon + 1 >= F.Text.size())
                continue;
            // The text has the form key, colon, type letters, and is split at its last colon. The
            // trigger test needs just the first letter; the action test takes all letters and the
            // entry's other keys as well.
            const std::string Key = F.Text.substr(0, Colon), Letters = F.Text.substr(Colon + 1);
            std::string Why;
            if (bTrigger ? level_AITriggerReadsKey(E.Type, n, Key, Letters[0], Why)
                         : level_AIActionReadsKey(E.Type, n, Key, Letters, E.Keys, Why))
                continue;
            const char* pType = bTrigger ? aimanager_TriggerTypeName(E.Type) : aimanager_ActionTypeName(E.Type);
            S.Warnings.push_back("key \"" + Key + "\" of " + (bTrigger ? "trigger " : "action ") + std::to_string(n) +
                                 " (\"" + (pType ? pType : "") + "\"): " + Why + "; kept unread");
        }
        (bTrigger ? S.Desc.Triggers : S.Desc.Actions).push_back(E);
    }
    for (s32 n = 0; n < L; n++)
    {
        // Links are copied from the manager rather than from the file, so they show what the
        // import kept.
        ai_link& Link = *g_AIManager.GetLink(n);
        level_ai_link Out;
        Out.Repeats = (Link.Flags & AI_LINK_REPEATS) != 0;
        Out.State = Link.State;
        Out.Logic = Link.LogicType;
        for (s32 k = 0; k < Link.Triggers.GetCount(); k++)
            Out.Triggers.push_back(Link.Triggers[k]);
        for (s32 k = 0; k < Link.Actions.GetCount(); k++)
            Out.Actions.push_back(Link.Actions[k]);
        S.Desc.Links.push_back(Out);
        // DisplayName is read just below, so the name has to be made first.
        g_AIManager.MakeLinkName(Link);
        S.DisplayNames.push_back(Link.DisplayName.Get());
    }
    return S;
}

const char* aicmd_StateName(s32 State)
{
    static const char* const s_Names[] = {"Enabled", "Disabled", "Permanently Enabled", "Permanently Disabled"};
    return State >= 0 && State < 4 ? s_Names[State] : "(no state)";
}
const char* aicmd_LogicName(s32 Logic) { return Logic == 0 ? "And" : Logic == 1 ? "Or" : "(no logic)"; }

// Joins with single spaces: 2 and 5 give "2 5", and an empty list gives "none".
std::string aicmd_Numbers(const std::vector<s32>& Numbers)
{
    std::string Out;
    for (s32 n : Numbers)
    {
        if (!Out.empty())
            Out += ' ';
        Out += std::to_string(n);
    }
    return Out.empty() ? "none" : Out;
}

void aicmd_PrintText(const aicmd_section& S)
{
    std::printf("globals %s: %zu triggers, %zu actions, %zu links\n", level_GuidText(S.Guid).c_str(),
                S.Desc.Triggers.size(), S.Desc.Actions.size(), S.Desc.Links.size());
    for (int List = 0; List < 2; List++)
    {
        const std::vector<level_ai_entry>& Entries = List == 0 ? S.Desc.Triggers : S.Desc.Actions;
        for (size_t i = 0; i < Entries.size(); i++)
        {
            const level_ai_entry& E = Entries[i];
            const char* pType = List == 0 ? aimanager_TriggerTypeName(E.Type) : aimanager_ActionTypeName(E.Type);
            std::printf("%s %zu: \"%s\", type %d \"%s\"\n", List == 0 ? "trigger" : "action", i, E.Name.c_str(),
                        E.Type, pType ? pType : "(no type)");
            for (const level_fixture_field& F : E.Keys)
            {
                // The key and its one value, whatever its letters.
                const nlohmann::ordered_json K = level_AIKeyToJson(F);
                // ordered_json keeps insertion order, so the last member is the value behind
                // "key". With a sorting JSON type back() could return the key itself.
                std::printf("    %s = %s\n", K["key"].get<std::string>().c_str(), K.back().dump().c_str());
            }
        }
    }
    for (size_t n = 0; n < S.Desc.Links.size(); n++)
    {
        const level_ai_link& L = S.Desc.Links[n];
        std::printf("link %zu: \"%s\"\n    %s, %s, %s; triggers %s; actions %s\n", n, S.DisplayNames[n].c_str(),
                    aicmd_LogicName(L.Logic), aicmd_StateName(L.State), L.Repeats ? "repeats" : "once",
                    aicmd_Numbers(L.Triggers).c_str(), aicmd_Numbers(L.Actions).c_str());
    }
}

// Takes the form level_AIToJson gives and adds readable extras to it: type names, display names,
// and the import's messages.
nlohmann::ordered_json aicmd_Json(const aicmd_section& S)
{
    nlohmann::ordered_json J;
    J["guid"] = level_GuidText(S.Guid);
    const nlohmann::ordered_json Section = level_AIToJson(S.Desc);
    for (const char* pList : {"triggers", "actions"})
    {
        nlohmann::ordered_json Entries = Section[pList];
        for (auto& E : Entries)
        {
            const s32 Type = E["type"].get<s32>();
            const char* pName = pList[0] == 't' ? aimanager_TriggerTypeName(Type) : aimanager_ActionTypeName(Type);
            E["typeName"] = pName ? pName : "(no type)";
        }
        J[pList] = Entries;
    }
    nlohmann::ordered_json Links = Section["links"];
    for (size_t n = 0; n < Links.size(); n++)
        Links[n]["displayName"] = S.DisplayNames[n];
    J["links"] = Links;
    J["problems"] = S.Problems;
    J["warnings"] = S.Warnings;
    return J;
}

// Problems do not fail a dump: they go to stderr, which keeps stdout valid JSON, and the exit code
// stays 0. Warnings are shown only in the JSON form.
int aicmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("ai", "dump");
    const char* pPath = argv[argc - 1];
    if (!tool_CheckInput("ai", pPath))
        return 1;
    const aicmd_section S = aicmd_Read(pPath);
    if (!S.bFound)
    {
        std::fprintf(stderr, "dumkin-data ai: %s: the game's reader refuses it: %s\n", pPath, S.Refusal.c_str());
        return 1;
    }
    for (const std::string& P : S.Problems)
        std::fprintf(stderr, "dumkin-data ai: %s: the game's import warns: %s\n", pPath, P.c_str());
    // By default dump() throws on text that is not valid UTF-8, which names from a game file may
    // contain; "replace" puts a substitute character there instead.
    if (bJson)
        std::printf("%s\n", aicmd_Json(S).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
        aicmd_PrintText(S);
    return 0;
}

// Exits with 1 for a file that cannot be read or has at least one problem, and with 0 when there
// are only warnings.
int aicmd_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("ai", "check");
    const char* pPath = argv[0];
    if (!tool_CheckInput("ai", pPath))
        return 1;
    const aicmd_section S = aicmd_Read(pPath);
    if (!S.bFound)
    {
        std::printf("%s: the game's reader refuses it: %s\n", pPath, S.Refusal.c_str());
        return 1;
    }
    for (const std::string& P : S.Problems)
        std::printf("%s: the game's import refuses: %s\n", pPath, P.c_str());
    for (const std::string& W : S.Warnings)
        std::printf("%s: the game's import warns: %s\n", pPath, W.c_str());
    if (!S.Problems.empty())
        return 1;
    std::printf("%s: the game's import accepts it: %zu triggers, %zu actions, %zu links\n", pPath,
                S.Desc.Triggers.size(), S.Desc.Actions.size(), S.Desc.Links.size());
    return 0;
}

int aicmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("ai", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("ai", argv[0], J))
        return 1;
    level_globals_desc G;
    std::string Error;
    // Used when the JSON has no "guid".
    u64 Guid = 0x900;
    if (!level_AIFromJson(J, G.AI, Error))
    {
        std::fprintf(stderr, "dumkin-data ai: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    if (J.contains("guid"))
    {
        level_fixture_field F;
        // The GUID is passed through the parser for AI keys, so it is read in the same text form
        // as a GUID-valued key. The result comes back as two halves, low half first: 0x900 and 0x1
        // make 0x100000900.
        nlohmann::ordered_json K;
        K["key"] = "GUID";
        K["g"] = J["guid"];
        // The string test comes first, so the parser is not called with a number or a list.
        if (!J["guid"].is_string() || !level_AIKeyFromJson(K, F, Error))
        {
            std::fprintf(stderr, "dumkin-data ai: %s: \"guid\" is written \"XXXXXXXX_XXXXXXXX\"\n", argv[0]);
            return 1;
        }
        Guid = static_cast<u64>(F.Floats[0]) | (static_cast<u64>(F.Floats[1]) << 32);
    }
    level_fixture_layer Layer;
    Layer.Name = "Globals";
    // The file written holds this one object, with the AI section carried in G.
    Layer.Objects = {level_Globals(Guid, G)};
    if (!level_WriteExport(argv[1], Layer))
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// The two words are the pair the handler also passes to tool_Usage, so a rename has to be made in
// both places. The same goes for the two commands below.
tool_command s_AIDump("ai", "dump", "[--json] FILE",
                      "lists the AI section after a file's globals record as the game imports it", aicmd_Dump);
tool_command s_AICheck("ai", "check", "FILE",
                       "prints the game's verdict on the AI section after a file's globals record", aicmd_Check);
tool_command s_AIBuild("ai", "build", "IN.json OUT", "writes a globals record with an AI section from its JSON form",
                       aicmd_Build);
} // namespace
