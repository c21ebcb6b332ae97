// Writer and JSON form of the AI section.
#include "level_ai.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "level_world2.h"

namespace
{
// Fills the one %d of pFormat with Index, so "TriggerType%d" with 4 gives "TriggerType4". The
// format must hold a single %d, since only one number is passed. snprintf cuts a result longer
// than 95 characters instead of overrunning Key.
std::string levelai_Key(const char* pFormat, s32 Index)
{
    char Key[96];
    std::snprintf(Key, sizeof(Key), pFormat, Index);
    return Key;
}

// The form for keys with two numbers, the entry's first and the list element's second:
// "LinkTriggerIndex%d-%d" with 2 and 0 gives "LinkTriggerIndex2-0".
std::string levelai_Key2(const char* pFormat, s32 Index, s32 k)
{
    char Key[96];
    std::snprintf(Key, sizeof(Key), pFormat, Index, k);
    return Key;
}

// Reads eight hex digits, an underscore and eight more, high word first: "0000000A_00000001"
// becomes 0xA00000001. Out is written only once the whole text has passed, so a refused text
// leaves it as it was.
bool levelai_ParseGuid(const std::string& Text, u64& Out)
{
    if (Text.size() != 17 || Text[8] != '_')
        return false;
    u64 v = 0;
    for (size_t i = 0; i < Text.size(); i++)
    {
        // The underscore was checked above and carries no digit.
        if (i == 8)
            continue;
        const char c = Text[i];
        // Accepts both letter cases; -1 marks a character that is not a hex digit.
        const s32 d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        // Sixteen digits of four bits each fill the 64 bits exactly, so no digit is shifted out.
        v = (v << 4) | static_cast<u64>(d);
    }
    Out = v;
    return true;
}

// Reads an optional whole number. An absent member counts as success and leaves Out alone, so the
// caller's starting value acts as the default; a member of the wrong kind or range sets Error and
// returns false.
bool levelai_Int(const nlohmann::ordered_json& J, const char* pName, s32& Out, std::string& Error)
{
    if (!J.contains(pName))
        return true;
    if (!J[pName].is_number_integer())
    {
        Error = std::string("\"") + pName + "\" must be a whole number";
        return false;
    }
    // Taken at 64 bits so the range can be tested before narrowing; 2147483648 is refused here
    // rather than wrapping to a negative number.
    const s64 v = J[pName].get<s64>();
    if (v < -2147483648LL || v > 2147483647LL)
    {
        Error = std::string("\"") + pName + "\" does not fit 32 bits";
        return false;
    }
    Out = static_cast<s32>(v);
    return true;
}

// Reads an optional list of 32-bit numbers. Values are appended, not assigned, so Out should start
// empty; after a failure it still holds the elements before the bad one.
bool levelai_Numbers(const nlohmann::ordered_json& J, const char* pName, std::vector<s32>& Out, std::string& Error)
{
    if (!J.contains(pName))
        return true;
    if (!J[pName].is_array())
    {
        Error = std::string("\"") + pName + "\" must be a list of numbers";
        return false;
    }
    for (const auto& v : J[pName])
    {
        // The kind is tested first, because get on a text or an object would throw instead of
        // giving an error message.
        if (!v.is_number_integer() || v.get<s64>() < -2147483648LL || v.get<s64>() > 2147483647LL)
        {
            Error = std::string("\"") + pName + "\" holds something other than 32-bit whole numbers";
            return false;
        }
        Out.push_back(static_cast<s32>(v.get<s64>()));
    }
    return true;
}

// Reads the "triggers" or the "actions" list, which share one shape. An absent list is an empty
// one. Each entry is appended only when complete, and the first bad one ends the read, with the
// entries before it left in Out.
bool levelai_Entries(const nlohmann::ordered_json& J, const char* pList, std::vector<level_ai_entry>& Out,
                     std::string& Error)
{
    if (!J.contains(pList))
        return true;
    if (!J[pList].is_array())
    {
        Error = std::string("\"") + pList + "\" must be a list";
        return false;
    }
    for (const auto& E : J[pList])
    {
        if (!E.is_object())
        {
            Error = std::string("an entry of \"") + pList + "\" is not an object";
            return false;
        }
        // A new entry for each element, so a missing "type", "name" or "keys" keeps the struct's
        // own starting value and takes nothing over from the entry before.
        level_ai_entry Entry;
        if (!levelai_Int(E, "type", Entry.Type, Error))
            return false;
        if (E.contains("name"))
        {
            if (!E["name"].is_string())
            {
                Error = "\"name\" must be a text";
                return false;
            }
            Entry.Name = E["name"].get<std::string>();
        }
        if (E.contains("keys"))
        {
            if (!E["keys"].is_array())
            {
                Error = "\"keys\" must be a list";
                return false;
            }
            for (const auto& K : E["keys"])
            {
                level_fixture_field F;
                // Keys are kept in the order of the JSON list, and level_AISection writes them in
                // that same order.
                if (!level_AIKeyFromJson(K, F, Error))
                    return false;
                Entry.Keys.push_back(F);
            }
        }
        Out.push_back(Entry);
    }
    return true;
}
} // namespace

// Lays the section out as a flat run of records: the three counts, then one record per trigger,
// one per action and one per link. A record's place in its own list is the number in its keys, and
// links refer to triggers and actions by that number, so reordering a list means renumbering the
// links too.
level_fixture_table level_AISection(const level_ai_desc& D)
{
    level_fixture_table T;
    T.Name = "AIManager";
    // The counts come from the lists themselves, so they agree with the number of records that
    // follow.
    T.Records.push_back({level_FieldInt("TriggerCount", static_cast<s32>(D.Triggers.size())),
                         level_FieldInt("ActionCount", static_cast<s32>(D.Actions.size())),
                         level_FieldInt("LinkCount", static_cast<s32>(D.Links.size()))});
    // Pass 0 writes the triggers and pass 1 the actions; the numbering starts again at 0 for the
    // second list.
    for (int List = 0; List < 2; List++)
    {
        const std::vector<level_ai_entry>& Entries = List == 0 ? D.Triggers : D.Actions;
        for (size_t i = 0; i < Entries.size(); i++)
        {
            // Only the type and name keys are numbered here. The entry's other keys had their
            // number put in when they were built, so the Index given to the builders must equal
            // the entry's position in the list.
            const s32 n = static_cast<s32>(i);
            std::vector<level_fixture_field> R = {
                level_FieldInt(levelai_Key(List == 0 ? "TriggerType%d" : "ActionType%d", n), Entries[i].Type),
                level_FieldString(levelai_Key(List == 0 ? "TriggerName%d" : "ActionName%d", n), Entries[i].Name)};
            // The entry's own keys follow type and name unchanged; nothing is sorted, checked or
            // renumbered.
            R.insert(R.end(), Entries[i].Keys.begin(), Entries[i].Keys.end());
            T.Records.push_back(R);
        }
    }
    for (size_t i = 0; i < D.Links.size(); i++)
    {
        const s32 n = static_cast<s32>(i);
        const level_ai_link& L = D.Links[i];
        // Link 0 with triggers {3, 5} and action {1} gives, after its repeat, state and logic
        // fields, LinkTriggerCount0 = 2, LinkTriggerIndex0-0 = 3, LinkTriggerIndex0-1 = 5,
        // LinkActionCount0 = 1 and LinkActionIndex0-0 = 1. The indices are copied without a check
        // against the lists.
        std::vector<level_fixture_field> R = {level_FieldInt(levelai_Key("LinkRepeats%d", n), L.Repeats ? 1 : 0),
                                              level_FieldInt(levelai_Key("LinkState%d", n), L.State),
                                              level_FieldInt(levelai_Key("LogicType%d", n), L.Logic),
                                              level_FieldInt(levelai_Key("LinkTriggerCount%d", n),
                                                             static_cast<s32>(L.Triggers.size()))};
        for (size_t k = 0; k < L.Triggers.size(); k++)
            R.push_back(level_FieldInt(levelai_Key2("LinkTriggerIndex%d-%d", n, static_cast<s32>(k)), L.Triggers[k]));
        // The action count comes after the last trigger index, so each count stands directly
        // before the indices it counts.
        R.push_back(level_FieldInt(levelai_Key("LinkActionCount%d", n), static_cast<s32>(L.Actions.size())));
        for (size_t k = 0; k < L.Actions.size(); k++)
            R.push_back(level_FieldInt(levelai_Key2("LinkActionIndex%d-%d", n, static_cast<s32>(k)), L.Actions[k]));
        T.Records.push_back(R);
    }
    return T;
}

// Builds the part shared by the trigger builders: type, name and the two closing keys. The other
// builders start from this entry and insert their own keys in front, which gives the order
// level_AITriggerKeys lists, with this pair last.
level_ai_entry level_AITrigger(s32 Index, s32 Type, const std::string& Name, bool StaysTrue, bool TriggeredOnTrue)
{
    level_ai_entry E;
    E.Type = Type;
    E.Name = Name;
    E.Keys = {level_FieldInt(levelai_Key("StaysTrue%d", Index), StaysTrue ? 1 : 0),
              level_FieldInt(levelai_Key("TriggeredOnTrue%d", Index), TriggeredOnTrue ? 1 : 0)};
    return E;
}

// Type 3 with its volume and character. The type's two optional-looking settings, TriggersOnce and
// AllNPCs, are not written here; level_AITriggerWith can carry them.
level_ai_entry level_AIEntersVolume(s32 Index, const std::string& Name, u64 Volume, u64 Character)
{
    level_ai_entry E = level_AITrigger(Index, 3, Name);
    // Inserted at the front so the pair from level_AITrigger stays at the end of the record.
    E.Keys.insert(E.Keys.begin(), {level_FieldGuid(levelai_Key("Volume%d", Index), Volume),
                                   level_FieldGuid(levelai_Key("Character%d", Index), Character)});
    return E;
}

// Type 23, whose single key of its own is the switch's GUID, placed before the closing pair.
level_ai_entry level_AISwitchHit(s32 Index, const std::string& Name, u64 Switch)
{
    level_ai_entry E = level_AITrigger(Index, 23, Name);
    E.Keys.insert(E.Keys.begin(), level_FieldGuid(levelai_Key("Switch%d", Index), Switch));
    return E;
}

// The general builder for a type without one of its own. Keys must already carry the same Index,
// for instance from level_AIKeyInt and its siblings, and go in front of the closing pair in the
// order given; they are not compared with the type's key table.
level_ai_entry level_AITriggerWith(s32 Index, s32 Type, const std::string& Name,
                                   const std::vector<level_fixture_field>& Keys, bool StaysTrue, bool TriggeredOnTrue)
{
    level_ai_entry E = level_AITrigger(Index, Type, Name, StaysTrue, TriggeredOnTrue);
    E.Keys.insert(E.Keys.begin(), Keys.begin(), Keys.end());
    return E;
}

// Gives the key formats and value letters of a trigger type. The table is built on the first call
// and kept for the life of the program, so the returned reference stays valid. Types 22 and 33
// have just the two closing keys, and a type outside 1 to 34 gets an empty list.
const std::vector<level_ai_key>& level_AITriggerKeys(s32 Type)
{
    // The keys of each type as the game's trigger classes read them.
    static const std::vector<std::vector<level_ai_key>> s_Keys = [] {
        // A format with two %d describes a list: the first number is the trigger's, the second the
        // element's. levelai_FindKey recognises these by their "Trigger%d" start and "%d" end.
        const std::vector<level_ai_key> NPCList = {{"NPCCount%d", 'd'}, {"Trigger%dNPC%d", 'g'}};
        const std::vector<level_ai_key> Rigid = {{"RigidInstance%d", 'g'}, {"Animation%d", 'd'}};
        // One slot for each number from 0 to 34, so a type indexes the table directly; slot 0
        // stays empty. A new highest type needs this size, the loop's limit and the range test in
        // the return raised together.
        std::vector<std::vector<level_ai_key>> K(35);
        K[1] = {{"GoldAmount%d", 'd'}};
        K[2] = {{"ConversationName%d", 's'}};
        K[3] = {{"Volume%d", 'g'}, {"Character%d", 'g'}, {"TriggersOnce%d", 'd'}, {"AllNPCs%d", 'd'}};
        K[4] = {{"Chest%d", 'g'}};
        K[5] = {{"CheckTime%d", 'f'}, {"RandomPercent%d", 'd'}};
        K[6] = {{"NPC%d", 'g'}, {"AttackType%d", 'd'}};
        K[7] = NPCList;
        K[7].insert(K[7].end(), {{"ExitState%d", 'd'}, {"EnterState%d", 'd'}});
        K[8] = {{"NPC%d", 'g'}, {"ActionName%d", 's'}};
        K[9] = {{"Item%d", 's'}, {"Amount%d", 'd'}};
        // Copies such as this one must come after their source is filled and before the closing
        // loop, or the copy would be empty or would get the closing pair twice.
        K[10] = K[2];
        K[11] = NPCList;
        K[12] = {{"Web%d", 'g'}};
        K[13] = {{"NPC%d", 'g'}, {"GoalList%d", 's'}};
        K[14] = {{"Switch%d", 'g'}, {"SwitchValue%d", 'd'}};
        K[15] = {{"Character%d", 'g'}, {"AnimationName%d", 's'}};
        K[16] = {{"And%d", 'd'}, {"Count%d", 'd'}, {"Trigger%dNPC%d", 'g'}, {"Trigger%dState%d", 'd'}};
        K[17] = {{"NPC%d", 'g'}, {"GoalListName%d", 's'}};
        K[18] = {{"Trigger%d", 'g'}, {"TriggerToggle%d", 'd'}};
        K[19] = {{"Cinema%d", 'g'}, {"TriggerOnce%d", 'd'}};
        K[20] = {{"Damager%d", 'g'}, {"Damaged%d", 'g'}, {"PainType%d", 'd'}};
        K[21] = {{"Cinema%d", 'g'}};
        K[23] = {{"Switch%d", 'g'}};
        K[24] = {{"QuestName%d", 's'}};
        K[25] = {{"Volume%d", 'g'}, {"Object%d", 'g'}};
        K[26] = {{"NPCSensing%d", 'g'}, {"CharacterSensed%d", 'g'}, {"Senses%d", 'd'}};
        K[27] = {{"FXObject%d", 'g'}};
        K[28] = K[27];
        K[29] = Rigid;
        K[30] = Rigid;
        K[31] = {{"Item%d", 'g'}};
        K[32] = {{"Vine%d", 'g'}};
        K[34] = Rigid;
        // Adds the pair each type shares after the type's own keys, matching the order the trigger
        // builders produce.
        for (s32 t = 1; t < 35; t++)
            K[static_cast<size_t>(t)].insert(K[static_cast<size_t>(t)].end(),
                                             {{"StaysTrue%d", 'd'}, {"TriggeredOnTrue%d", 'd'}});
        return K;
    }();
    static const std::vector<level_ai_key> s_None;
    // The range is tested before indexing, so a negative or too large type read from a file cannot
    // reach outside the table.
    return Type >= 1 && Type <= 34 ? s_Keys[static_cast<size_t>(Type)] : s_None;
}

namespace
{
// The key of Keys that Key is, with the entry's number for a list element's
// (-1 for a plain key); null when none. Head is the entry's own prefix
// ("Trigger", "Action"): a list element's key is Head, the index, the word
// and the element's digits as %d writes them.
const level_ai_key* levelai_FindKey(const std::vector<level_ai_key>& Keys, const char* pHead, s32 Index,
                                    const std::string& Key, s32& Element)
{
    // For trigger 4, Prefix is "Trigger4", as it stands in a real key, and Lead is "Trigger%d", as
    // it stands in a format.
    const std::string Prefix = pHead + std::to_string(Index);
    const std::string Lead = std::string(pHead) + "%d";
    for (const level_ai_key& K : Keys)
    {
        const std::string Format = K.pFormat;
        // Reset for each format, so a match on a plain key reports -1.
        Element = -1;
        // A list format starts with Lead, ends in a second %d and has at least one character
        // between them. The length test keeps the bare "Trigger%d" of type 18 out of this branch;
        // it is compared as a plain key below.
        if (Format.rfind(Lead, 0) == 0 && Format.size() > Lead.size() + 2 &&
            Format.compare(Format.size() - 2, 2, "%d") == 0)
        {
            // The fixed part of a list key: "Trigger%dNPC%d" for trigger 4 gives "Trigger4NPC", so
            // the key "Trigger4NPC12" matches with element 12.
            const std::string Head = Prefix + Format.substr(Lead.size(), Format.size() - Lead.size() - 2);
            // At most nine digits are allowed, which keeps std::stoi within range. A leading zero
            // is refused unless the element is 0 itself, because %d would write "7" and never
            // "07". The length test comes first, so Key[Head.size()] exists when it is read.
            if (Key.size() > Head.size() && Key.size() <= Head.size() + 9 && Key.compare(0, Head.size(), Head) == 0 &&
                Key.find_first_not_of("0123456789", Head.size()) == std::string::npos &&
                (Key[Head.size()] != '0' || Key.size() == Head.size() + 1))
            {
                Element = std::stoi(Key.substr(Head.size()));
                return &K;
            }
        }
        else if (Key == levelai_Key(K.pFormat, Index))
            return &K;
    }
    return nullptr;
}

// Turns a table letter into the letters a field carries after its colon. They are the same but for
// 'c', a colour, which is stored as four integers; a letter not listed counts as "d".
const char* levelai_Letters(char Letter)
{
    switch (Letter)
    {
    case 'c': return "dddd";
    case 'f': return "f";
    case 's': return "s";
    case 'g': return "g";
    default: return "d";
    }
}

// Compares a field's letters with those the table expects. Why is set only on a mismatch and names
// the expected letters.
bool levelai_LettersMatch(const level_ai_key& K, const std::string& Letters, std::string& Why)
{
    if (Letters == levelai_Letters(K.Letter))
        return true;
    Why = std::string("read as '") + levelai_Letters(K.Letter) + "'";
    return false;
}
} // namespace

// Tells whether a trigger of this type reads Key with this value letter; Why explains a false.
// Letter is a single character, which is enough because the trigger table uses only d, f, s and g.
bool level_AITriggerReadsKey(s32 Type, s32 Index, const std::string& Key, char Letter, std::string& Why)
{
    // The element number is needed for the call but not tested: trigger lists name no count key in
    // the table, so any element number passes.
    s32 Element = -1;
    const level_ai_key* pKey = levelai_FindKey(level_AITriggerKeys(Type), "Trigger", Index, Key, Element);
    if (!pKey)
    {
        Why = "not read by the type";
        return false;
    }
    return levelai_LettersMatch(*pKey, std::string(1, Letter), Why);
}

// The action counterpart of level_AITriggerKeys, filled for types 24 to 52. Type 44 has only the
// base pair, while 40, 45 and types outside the range give an empty list, for which
// level_AIActionReadsKey answers false whatever the key.
const std::vector<level_ai_key>& level_AIActionKeys(s32 Type)
{
    // The keys of each type as the game's action classes read them, after the base keys.
    static const std::vector<std::vector<level_ai_key>> s_Keys = [] {
        // Many types consist of one flag and one GUID, but not in the same order; bOnFirst says
        // which is listed first. Type 24 puts the flag first, type 37 the GUID.
        auto Switch = [](const char* pOn, const char* pRef, bool bOnFirst) {
            return bOnFirst ? std::vector<level_ai_key>{{pOn, 'd'}, {pRef, 'g'}}
                            : std::vector<level_ai_key>{{pRef, 'g'}, {pOn, 'd'}};
        };
        std::vector<std::vector<level_ai_key>> K(53);
        K[24] = Switch("Action%dDoSenses", "Action%dNPC", true);
        K[25] = Switch("Action%dDoStateController", "Action%dNPC", true);
        K[26] = Switch("Action%dDoAnimController", "Action%dNPC", true);
        K[27] = Switch("Action%dDoCollision", "Action%dNPC", true);
        // A list element also names the key that holds its count and the most elements allowed,
        // here 128. level_AIActionReadsKey uses both to refuse elements past the end.
        K[28] = {{"Action%dDoRender", 'd'}, {"Action%dNPCCount", 'd'}, {"Action%dNPCGuid%d", 'g', "Action%dNPCCount", 128}};
        K[29] = {{"Action%dQuestID", 's'}};
        K[30] = {{"Action%dFadeout", 'd'}, {"Action%dColor", 'c'}, {"Action%dDuration", 'f'}};
        K[31] = {{"Action%dFXObject", 'g'}};
        K[32] = K[31];
        K[33] = {{"Action%dInstanceCount", 'd'},
                 {"Action%dRigidInstance%d", 'g', "Action%dInstanceCount", 1024},
                 {"Action%dAnimIndex", 'd'},
                 {"Action%dLoops", 'd'}};
        K[34] = K[29];
        K[35] = {{"Action%dRopeCount", 'd'},
                 {"Action%dRopeGuid%d", 'g', "Action%dRopeCount", 1024},
                 {"Action%dRopeLength%d", 'f', "Action%dRopeCount", 1024}};
        K[36] = {{"Action%dObject", 'g'},
                 {"Action%dCollides", 'd'},
                 {"Action%dWembleCollides", 'd'},
                 {"Action%dNPCCollides", 'd'}};
        K[37] = Switch("Action%dInvulnOn", "Action%dInvulnGuid", false);
        K[38] = Switch("Action%dCrossNow", "Action%dUrskGuid", false);
        K[39] = Switch("Action%dActivate", "Action%dNPCGuid", false);
        K[41] = {{"Action%dDoRootToPosition", 'd'}, {"Action%dResetRootPosition", 'd'}, {"Action%dNPC", 'g'}};
        K[42] = {{"Action%dDo180Flip", 'd'}, {"Action%dNPC1", 'g'}, {"Action%dNPC2", 'g'}};
        K[43] = {{"Action%dEnable", 'd'}, {"Action%dMaterialName", 's'}};
        K[46] = {{"Action%dAudioEmitter", 'g'}};
        K[47] = K[46];
        K[48] = {{"Action%dAmp", 'f'}, {"Action%dTime", 'f'}};
        K[49] = {{"Action%dRigidInstance", 'g'}, {"Action%dHidden", 'd'}};
        K[50] = Switch("Action%dDoRunAI", "Action%dNPC", true);
        K[51] = Switch("Action%dDoRenderProp", "Action%dNPC", true);
        K[52] = {{"Action%dRigidInstance", 'g'}, {"Action%dHoistable", 'd'}};
        // Unlike the triggers, the shared pair goes in front, matching level_AIAction. It runs
        // last, so types copied from one another get it once; 40 and 45 are skipped and stay
        // empty.
        for (s32 t = 24; t <= 52; t++)
            if (t != 40 && t != 45)
                K[static_cast<size_t>(t)].insert(K[static_cast<size_t>(t)].begin(),
                                                 {{"Action%dExecuteDelay", 'f'}, {"Action%dExecuteImmediately", 'd'}});
        return K;
    }();
    static const std::vector<level_ai_key> s_None;
    return Type >= 24 && Type <= 52 ? s_Keys[static_cast<size_t>(Type)] : s_None;
}

// Applies three tests in turn: the type must know the key, the letters must match, and a list
// element must lie below the count. Record is the action's full set of fields, needed because that
// count is itself one of them.
bool level_AIActionReadsKey(s32 Type, s32 Index, const std::string& Key, const std::string& Letters,
                            const std::vector<level_fixture_field>& Record, std::string& Why)
{
    s32 Element = -1;
    const level_ai_key* pKey = levelai_FindKey(level_AIActionKeys(Type), "Action", Index, Key, Element);
    if (!pKey)
    {
        Why = "not read by the type";
        return false;
    }
    if (!levelai_LettersMatch(*pKey, Letters, Why))
        return false;
    // A plain key, or a list without a count key, has nothing more to test.
    if (Element < 0 || !pKey->pCountFormat)
        return true;
    // The count as the type reads it: missing or negative is 0, bounded by the type's most.
    const std::string CountKey = levelai_Key(pKey->pCountFormat, Index) + ":d";
    s32 Count = 0;
    // Fields hold their name and letters together in Text, hence the ":d" in CountKey: a count
    // stored with another letter is not found. If the key occurs twice, the last one counts.
    for (const level_fixture_field& F : Record)
        if (F.Text == CountKey)
            Count = F.Int;
    // A count of 200 for a list limited to 128 becomes 128, so element 127 passes and element 128
    // is refused; a count of -1 becomes 0 and refuses them all.
    Count = std::clamp(Count, 0, pKey->CountMax);
    if (Element < Count)
        return true;
    Why = "past the list's count " + std::to_string(Count);
    return false;
}

// Builds the part shared by the action builders: type, name and the two base keys, which come
// first. The other builders append theirs after this pair, the reverse of what the trigger
// builders do.
level_ai_entry level_AIAction(s32 Index, s32 Type, const std::string& Name, f64 Delay, bool Immediately)
{
    level_ai_entry E;
    E.Type = Type;
    E.Name = Name;
    E.Keys = {level_FieldFloat(levelai_Key("Action%dExecuteDelay", Index), Delay),
              level_FieldInt(levelai_Key("Action%dExecuteImmediately", Index), Immediately ? 1 : 0)};
    return E;
}

// Type 1: the switch's GUID, the value to set and the toggle flag, in that order after the base
// pair.
level_ai_entry level_AITriggerSwitch(s32 Index, const std::string& Name, u64 Switch, bool On, bool Toggle, f64 Delay)
{
    level_ai_entry E = level_AIAction(Index, 1, Name, Delay);
    E.Keys.push_back(level_FieldGuid(levelai_Key("Action%dSwitchGuid", Index), Switch));
    E.Keys.push_back(level_FieldInt(levelai_Key("Action%dSwitchOn", Index), On ? 1 : 0));
    E.Keys.push_back(level_FieldInt(levelai_Key("Action%dToggle", Index), Toggle ? 1 : 0));
    return E;
}

// Builds an action whose one key of its own is a GUID, with the key's name chosen by type. Types
// 10, 14 and 40 have their own names and any other type gets the ambient audio one, so a further
// type needs a case here first.
level_ai_entry level_AIObjectAction(s32 Index, s32 Type, const std::string& Name, u64 Object, f64 Delay)
{
    level_ai_entry E = level_AIAction(Index, Type, Name, Delay);
    const char* pKey = Type == 10   ? "Action%dLoadLayerGuid"
                       : Type == 14 ? "Action%dTrigger"
                       : Type == 40 ? "Action%dMusicTrigger"
                                    : "Action%dAmbientAudioTrigger";
    E.Keys.push_back(level_FieldGuid(levelai_Key(pKey, Index), Object));
    return E;
}

// Type 12. The target link is given by a text, not by its index as triggers and actions are inside
// a link.
level_ai_entry level_AIToggleLink(s32 Index, const std::string& Name, const std::string& Link, s32 State, f64 Delay)
{
    level_ai_entry E = level_AIAction(Index, 12, Name, Delay);
    E.Keys.push_back(level_FieldString(levelai_Key("Action%dLink", Index), Link));
    E.Keys.push_back(level_FieldInt(levelai_Key("Action%dLinkState", Index), State));
    return E;
}

// Splits the field's "name:letters" text and writes the name under "key" and the value under a
// member named after its letters, the form level_AIKeyFromJson reads. Letters not handled here, or
// a float list of the wrong length, fall through to "d" with the field's Int.
nlohmann::ordered_json level_AIKeyToJson(const level_fixture_field& F)
{
    nlohmann::ordered_json K;
    // The last colon is taken, so a name may itself contain one. With no colon the whole text is
    // the name and the letters count as "d".
    const size_t Colon = F.Text.rfind(':');
    const std::string Name = F.Text.substr(0, Colon);
    const std::string Letters = Colon == std::string::npos ? "d" : F.Text.substr(Colon + 1);
    K["key"] = Name;
    // A GUID is held as two 32-bit halves, low word first, which an f64 represents exactly: {1,
    // 10} joins to 0xA00000001.
    if (Letters == "g" && F.Floats.size() == 2)
        K["g"] = level_GuidText(static_cast<u64>(F.Floats[0]) | (static_cast<u64>(F.Floats[1]) << 32));
    else if (Letters == "s")
        K["s"] = F.String;
    else if (Letters == "f")
        K["f"] = F.Float;
    else if ((Letters == "fff" || Letters == "ffffff") && F.Floats.size() == Letters.size())
        K[Letters] = F.Floats;
    else if (Letters == "dddd" && F.Floats.size() == 4)
    {
        // A colour: four integers.
        std::vector<s32> Values;
        for (f64 v : F.Floats)
            Values.push_back(static_cast<s32>(v));
        K["dddd"] = Values;
    }
    else
        K["d"] = F.Int;
    return K;
}

// Makes a field from a name and the first usable value, tried in the order d, f, s, fff, ffffff,
// dddd, g. F is assigned only on success.
bool level_AIKeyFromJson(const nlohmann::ordered_json& J, level_fixture_field& F, std::string& Error)
{
    if (!J.is_object() || !J.contains("key") || !J["key"].is_string() || J["key"].get<std::string>().empty())
    {
        Error = "a key needs \"key\" (its name) and one value: \"d\", \"f\", \"s\" or \"g\"";
        return false;
    }
    const std::string Name = J["key"].get<std::string>();
    // A "d" that is fractional or too large is not an error at once: it falls through to the other
    // members and ends in the last message if none of them fits.
    if (J.contains("d") && J["d"].is_number_integer() && J["d"].get<s64>() >= -2147483648LL &&
        J["d"].get<s64>() <= 2147483647LL)
        F = level_FieldInt(Name, static_cast<s32>(J["d"].get<s64>()));
    else if (J.contains("f") && J["f"].is_number())
        F = level_FieldFloat(Name, J["f"].get<f64>());
    else if (J.contains("s") && J["s"].is_string())
        F = level_FieldString(Name, J["s"].get<std::string>());
    else if (const char* pLetters = J.contains("fff") ? "fff" : (J.contains("ffffff") ? "ffffff" : nullptr))
    {
        // A vector or a box: that many numbers.
        const nlohmann::ordered_json& A = J[pLetters];
        // The member's name gives the length required, 3 for "fff" and 6 for "ffffff". bNumbers
        // also stops the loop, so a value that is not an array is never indexed.
        bool bNumbers = A.is_array() && A.size() == std::strlen(pLetters);
        for (size_t k = 0; bNumbers && k < A.size(); k++)
            bNumbers = A[k].is_number();
        if (!bNumbers)
        {
            Error = "key \"" + Name + "\": \"" + pLetters + "\" needs " + std::to_string(std::strlen(pLetters)) + " numbers";
            return false;
        }
        std::vector<f64> Values;
        for (const auto& v : A)
            Values.push_back(v.get<f64>());
        F = level_FieldFloats(Name, Values);
    }
    else if (J.contains("dddd"))
    {
        // A colour: four 32-bit whole numbers.
        const nlohmann::ordered_json& A = J["dddd"];
        // As above, the kind and size are settled before any element is read, and each element's
        // range before the narrowing below.
        bool bInts = A.is_array() && A.size() == 4;
        for (size_t k = 0; bInts && k < A.size(); k++)
            bInts = A[k].is_number_integer() && A[k].get<s64>() >= -2147483648LL && A[k].get<s64>() <= 2147483647LL;
        if (!bInts)
        {
            Error = "key \"" + Name + "\": \"dddd\" needs 4 32-bit whole numbers";
            return false;
        }
        F = level_FieldInts4(Name, {static_cast<s32>(A[0].get<s64>()), static_cast<s32>(A[1].get<s64>()),
                                    static_cast<s32>(A[2].get<s64>()), static_cast<s32>(A[3].get<s64>())});
    }
    else if (J.contains("g") && J["g"].is_string())
    {
        u64 G = 0;
        if (!levelai_ParseGuid(J["g"].get<std::string>(), G))
        {
            Error = "key \"" + Name + "\": a GUID is written \"XXXXXXXX_XXXXXXXX\" (hexadecimal, high word first)";
            return false;
        }
        F = level_FieldGuid(Name, G);
    }
    else
    {
        Error = "key \"" + Name + "\" needs one value: \"d\" (32-bit whole number), \"f\", \"s\", \"g\", \"fff\", \"ffffff\" or \"dddd\"";
        return false;
    }
    return true;
}

// Writes the description in the form level_AIFromJson reads back. List order is preserved, which
// matters because the links hold positions in the trigger and action lists.
nlohmann::ordered_json level_AIToJson(const level_ai_desc& D)
{
    nlohmann::ordered_json J;
    for (int List = 0; List < 2; List++)
    {
        // Made an array explicitly: a default JSON value is null, and an empty list written as
        // null would be refused on reading with "must be a list". The same holds for Keys and
        // Links below.
        nlohmann::ordered_json Entries = nlohmann::ordered_json::array();
        for (const level_ai_entry& E : List == 0 ? D.Triggers : D.Actions)
        {
            nlohmann::ordered_json O;
            O["type"] = E.Type;
            O["name"] = E.Name;
            nlohmann::ordered_json Keys = nlohmann::ordered_json::array();
            for (const level_fixture_field& F : E.Keys)
                Keys.push_back(level_AIKeyToJson(F));
            O["keys"] = Keys;
            Entries.push_back(O);
        }
        J[List == 0 ? "triggers" : "actions"] = Entries;
    }
    nlohmann::ordered_json Links = nlohmann::ordered_json::array();
    for (const level_ai_link& L : D.Links)
    {
        nlohmann::ordered_json O;
        O["repeats"] = L.Repeats;
        O["state"] = L.State;
        O["logic"] = L.Logic;
        O["triggers"] = L.Triggers;
        O["actions"] = L.Actions;
        Links.push_back(O);
    }
    J["links"] = Links;
    return J;
}

// Replaces D with the contents of J. Each of the three lists may be absent and is then empty.
// After a false D may be partly filled, so it is to be used only after a true. Link indices are
// not checked against the lists.
bool level_AIFromJson(const nlohmann::ordered_json& J, level_ai_desc& D, std::string& Error)
{
    D = level_ai_desc();
    if (!J.is_object())
    {
        Error = "the AI section must be a JSON object";
        return false;
    }
    // The || stops at the first failure, so Error describes the first problem found.
    if (!levelai_Entries(J, "triggers", D.Triggers, Error) || !levelai_Entries(J, "actions", D.Actions, Error))
        return false;
    if (!J.contains("links"))
        return true;
    if (!J["links"].is_array())
    {
        Error = "\"links\" must be a list";
        return false;
    }
    for (const auto& O : J["links"])
    {
        if (!O.is_object())
        {
            Error = "a link is not an object";
            return false;
        }
        // A new link each time: absent members keep its starting values, and levelai_Numbers
        // appends, so a reused link would gather the indices of those before it.
        level_ai_link L;
        if (O.contains("repeats"))
        {
            if (!O["repeats"].is_boolean())
            {
                Error = "\"repeats\" must be true or false";
                return false;
            }
            L.Repeats = O["repeats"].get<bool>();
        }
        if (!levelai_Int(O, "state", L.State, Error) || !levelai_Int(O, "logic", L.Logic, Error) ||
            !levelai_Numbers(O, "triggers", L.Triggers, Error) || !levelai_Numbers(O, "actions", L.Actions, Error))
            return false;
        D.Links.push_back(L);
    }
    return true;
}

namespace
{
// A negative Entry means a plain key, zero or more a list element. The format must match, with one
// %d for a plain key and two for an element; two with a negative Entry would make snprintf read an
// argument that was not passed.
std::string levelai_EntryKey(s32 Index, const char* pFormat, s32 Entry)
{
    return Entry < 0 ? levelai_Key(pFormat, Index) : levelai_Key2(pFormat, Index, Entry);
}
} // namespace

// This and the three functions after it build single keys for level_AITriggerWith and
// level_AIActionWith. Index must be the position the entry will have in its list.
level_fixture_field level_AIKeyInt(s32 Index, const char* pFormat, s32 Value, s32 Entry)
{
    return level_FieldInt(levelai_EntryKey(Index, pFormat, Entry), Value);
}
level_fixture_field level_AIKeyFloat(s32 Index, const char* pFormat, f64 Value, s32 Entry)
{
    return level_FieldFloat(levelai_EntryKey(Index, pFormat, Entry), Value);
}
level_fixture_field level_AIKeyText(s32 Index, const char* pFormat, const std::string& Value, s32 Entry)
{
    return level_FieldString(levelai_EntryKey(Index, pFormat, Entry), Value);
}
// For example, Index 2, "Action%dNPCGuid%d" and Entry 5 name the key "Action2NPCGuid5"; the list's
// count key has to be added separately.
level_fixture_field level_AIKeyGuid(s32 Index, const char* pFormat, u64 Value, s32 Entry)
{
    return level_FieldGuid(levelai_EntryKey(Index, pFormat, Entry), Value);
}

// The general action builder: Keys follow the base pair in the order given. A list's count must be
// among them, as nothing here derives it from the number of elements.
level_ai_entry level_AIActionWith(s32 Index, s32 Type, const std::string& Name,
                                  const std::vector<level_fixture_field>& Keys, f64 Delay)
{
    level_ai_entry E = level_AIAction(Index, Type, Name, Delay);
    E.Keys.insert(E.Keys.end(), Keys.begin(), Keys.end());
    return E;
}
