// Cinema records for level fixtures and their JSON form.
#include "level_cinema.h"

#include <cstdio>

#include "level_world2.h"

// Builds cinema descriptions, turns them into the level fixture's fields and tables, and moves
// them to and from JSON. A description's actions keep only the keys they set; a per-type key table
// supplies the order, the value letters and the defaults for the rest. That table drives both the
// fixture writer and the JSON code, so a key added to it reaches both. The value makers fill one
// member each and leave no tag, so the letters of the key decide which member is read later. The
// fixture writer checks nothing, while the JSON reader refuses unknown flags and keys and reports
// malformed input through its error text.
level_cinema_value level_CinemaInt(s32 v)
{
    level_cinema_value V;
    V.Int = v;
    return V;
}
// For keys of letter f. The value does not record its kind: a level_CinemaInt(1) stored under
// StartFOV would write the untouched Float member, not 1.0.
level_cinema_value level_CinemaFloat(f64 v)
{
    level_cinema_value V;
    V.Float = v;
    return V;
}
level_cinema_value level_CinemaText(const std::string& s)
{
    level_cinema_value V;
    V.Text = s;
    return V;
}
// Holds the whole 64-bit GUID; it is split into two halves only when lcin_Field writes it.
level_cinema_value level_CinemaGuid(u64 g)
{
    level_cinema_value V;
    V.Guid = g;
    return V;
}
// For the fff keys, such as the camera offsets; ct_View passes its look height as the y here.
level_cinema_value level_CinemaVec(f64 x, f64 y, f64 z)
{
    level_cinema_value V;
    V.Vec[0] = x, V.Vec[1] = y, V.Vec[2] = z;
    return V;
}

namespace
{
// The default for keys with no set value of their own: an action that leaves such a key out still
// writes it, with whatever a fresh level_cinema_value holds.
level_cinema_value lcin_None() { return level_cinema_value(); }

// A named empty table, because level_CinemaKindKeys returns a reference and needs something
// lasting to refer to for types without keys of their own.
const std::vector<level_cinema_key> s_NoKeys;
// In this and the tables below, each entry is a key name, its value letters and the default used
// when an action does not set it. The order of the entries is the order the fields are written in,
// so moving an entry changes the record's layout.
const std::vector<level_cinema_key> s_Anim = {
    {"Character", "g", lcin_None()},   {"AnimName", "s", lcin_None()},        {"Length", "f", lcin_None()},
    {"AnimGroup", "s", lcin_None()},   {"AnimatedInPlace", "d", level_CinemaInt(1)}, {"Loops", "d", level_CinemaInt(1)},
    {"AnimsToPlay", "d", level_CinemaInt(0)},
};
const std::vector<level_cinema_key> s_Audio = {{"Sound", "s", lcin_None()}};
// level_CinemaStillCamera sets six of these keys; the others, such as StartFOV and EndFOV at 1.0,
// come from the defaults here when the action is written.
const std::vector<level_cinema_key> s_Camera = {
    {"CameraType", "d", level_CinemaInt(0)},   {"Target", "g", lcin_None()},       {"Relative", "d", level_CinemaInt(0)},
    {"StartOrient", "fff", lcin_None()}, {"EndOrient", "fff", lcin_None()},  {"StartOffset", "fff", lcin_None()},
    {"EndOffset", "fff", lcin_None()},  {"TargetOffset", "fff", lcin_None()}, {"StartFOV", "f", level_CinemaFloat(1.0)},
    {"EndFOV", "f", level_CinemaFloat(1.0)},   {"TransitionPop", "d", level_CinemaInt(0)}, {"Loop", "d", level_CinemaInt(0)},
    {"EndSyncPoint", "d", level_CinemaInt(0)},
};
const std::vector<level_cinema_key> s_Dialog = {
    {"Speaker", "g", lcin_None()}, {"Sample", "s", lcin_None()}, {"ForceEnd", "d", level_CinemaInt(1)},
    {"Positional", "d", level_CinemaInt(0)},
};
const std::vector<level_cinema_key> s_PopTo = {
    {"Object", "g", lcin_None()},     {"Location", "g", lcin_None()}, {"Facing", "g", lcin_None()},
    {"SetFacing", "d", level_CinemaInt(1)}, {"Anim", "s", lcin_None()},
};
const std::vector<level_cinema_key> s_Script = {{"Trigger", "g", lcin_None()}};
// Color is the one key with four integers, the case lcin_Field handles in its last branch. Target
// is a float here but a GUID in the camera table, so a key's letters must be looked up by action
// type and not by name alone.
const std::vector<level_cinema_key> s_Fx = {
    {"FXType", "d", level_CinemaInt(1)},   {"Magnitude", "f", level_CinemaFloat(0.15)}, {"Frequency", "f", level_CinemaFloat(20.0)},
    {"Rolling", "d", level_CinemaInt(0)}, {"Fadeout", "d", level_CinemaInt(0)},        {"Color", "dddd", lcin_None()},
    {"Target", "f", level_CinemaFloat(0.0)},
};
const std::vector<level_cinema_key> s_AnimInst = {
    {"Object", "g", lcin_None()},         {"AnimName", "s", lcin_None()},    {"StartAnimating", "d", level_CinemaInt(1)},
    {"Looping", "d", level_CinemaInt(0)},        {"HideWhenDone", "d", level_CinemaInt(1)}, {"SetToEndOnSkip", "d", level_CinemaInt(1)},
};
// This trigger is named by text, unlike the Script action's Trigger, which is a GUID.
const std::vector<level_cinema_key> s_AITrigger = {{"TriggerName", "s", lcin_None()}};
const std::vector<level_cinema_key> s_Music = {{"Music", "s", lcin_None()}};
const std::vector<level_cinema_key> s_FxObject = {{"FxObject", "g", lcin_None()}, {"Expire", "f", level_CinemaFloat(0.0)}};

// Builds the field text of an action slot: index 3, name Offset and letter f give
// "Action3\Offset:f". The index may be negative: the intro and outro use -1 and -2, giving
// "Action-1\FXType:d".
std::string lcin_Key(s32 Index, const std::string& Name, const char* pLetters)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "Action%d\\", static_cast<int>(Index));
    return std::string(Text) + Name + ":" + pLetters;
}

// Copies the one member that the letters name into the matching slot of the field. A GUID becomes
// two numbers, the low 32 bits first: 00000001_00000002 is stored as 2, then 1, the reverse of its
// text form. Each half fits a double exactly. Letters not listed fall to the last branch and are
// taken as four color integers, so a new kind of value needs a branch of its own before it.
level_fixture_field lcin_Field(const std::string& Text, const std::string& Letters, const level_cinema_value& V)
{
    level_fixture_field F;
    F.Text = Text;
    if (Letters == "d")
        F.Int = V.Int;
    else if (Letters == "f")
        F.Float = V.Float;
    else if (Letters == "s")
        F.String = V.Text;
    else if (Letters == "g")
        F.Floats = {static_cast<f64>(static_cast<u32>(V.Guid)), static_cast<f64>(static_cast<u32>(V.Guid >> 32))};
    else if (Letters == "fff")
        F.Floats = {V.Vec[0], V.Vec[1], V.Vec[2]};
    else
        F.Ints = {V.Color[0], V.Color[1], V.Color[2], V.Color[3]};
    return F;
}

// Writes the six fields shared by action types 1 to 12. The initialisers are positional: field
// text, then integer, float and string value, so a value must sit in the place that matches the
// letter in its key.
void lcin_Common(std::vector<level_fixture_field>& Out, s32 Index, const level_cinema_action& A)
{
    Out.push_back(level_fixture_field{lcin_Key(Index, "Shot", "d"), A.Shot, 0.0, {}, {}, {}});
    Out.push_back(level_fixture_field{lcin_Key(Index, "Offset", "f"), 0, A.Offset, {}, {}, {}});
    Out.push_back(level_fixture_field{lcin_Key(Index, "Duration", "f"), 0, A.Duration, {}, {}, {}});
    Out.push_back(level_fixture_field{lcin_Key(Index, "SyncPoint", "d"), A.SyncPoint, 0.0, {}, {}, {}});
    Out.push_back(level_fixture_field{lcin_Key(Index, "FinishShot", "d"), A.FinishShot ? 1 : 0, 0.0, {}, {}, {}});
    Out.push_back(level_fixture_field{lcin_Key(Index, "DefaultLength", "f"), 0, A.DefaultLength, {}, {}, {}});
}

// The action's own fields after the slot's name and type.
void lcin_ActionFields(std::vector<level_fixture_field>& Out, s32 Index, const level_cinema_action& A)
{
    // A type outside 1 to 12 gets the empty table and then returns before writing anything, so its
    // record holds only the name and type that level_Cinema adds.
    const std::vector<level_cinema_key>& Keys = level_CinemaKindKeys(A.Type);
    if (A.Type < 1 || A.Type > 12)
        return;
    // Walks the key table, not the action's map, so the fields come out in table order and each
    // key of the type is present. A key in the map that the table lacks is passed over without an
    // error.
    auto Own = [&]() {
        for (const level_cinema_key& K : Keys)
        {
            auto It = A.Keys.find(K.pName);
            Out.push_back(lcin_Field(lcin_Key(Index, K.pName, K.pLetters), K.pLetters,
                                     It != A.Keys.end() ? It->second : K.Default));
        }
    };
    // Type 10 is the exception in the layout: its TriggerName goes before the common fields, while
    // the other types put their own keys after them.
    if (A.Type == 10)
        Own();
    lcin_Common(Out, Index, A);
    if (A.Type != 10)
        Own();
}

std::string lcin_GuidText(u64 G) { return level_GuidText(G); }
// Reads the text form, high half first. The extra character at the end must fail to match: a
// result of 2 means both halves were read and nothing follows, while "00000001_00000002x" gives 3
// and is refused. Shorter halves pass, so "1_2" reads as 00000001_00000002. G is left untouched on
// failure.
bool lcin_ParseGuid(const std::string& Text, u64& G)
{
    unsigned Hi = 0, Lo = 0;
    char Tail = 0;
    if (std::sscanf(Text.c_str(), "%8X_%8X%c", &Hi, &Lo, &Tail) != 2)
        return false;
    G = (static_cast<u64>(Hi) << 32) | Lo;
    return true;
}

// The counterpart of lcin_ValueFromJson: both must agree on the JSON shape of each letter, with a
// GUID as text, fff as three numbers and anything else left over as four integers.
nlohmann::ordered_json lcin_ValueToJson(const std::string& Letters, const level_cinema_value& V)
{
    if (Letters == "d")
        return V.Int;
    if (Letters == "f")
        return V.Float;
    if (Letters == "s")
        return V.Text;
    if (Letters == "g")
        return lcin_GuidText(V.Guid);
    if (Letters == "fff")
        return nlohmann::ordered_json::array({V.Vec[0], V.Vec[1], V.Vec[2]});
    return nlohmann::ordered_json::array({V.Color[0], V.Color[1], V.Color[2], V.Color[3]});
}

// Accepts a value only if its JSON type fits the letters. A d key needs a true integer, so 1.0 is
// refused, while an f key takes 1 as well as 1.0. Arrays must have the exact length, 3 or 4. A bad
// element can leave V partly filled, which does no harm in lcin_ActionFromJson because it drops V
// on failure.
bool lcin_ValueFromJson(const nlohmann::ordered_json& J, const std::string& Letters, level_cinema_value& V)
{
    if (Letters == "d" && J.is_number_integer())
        V.Int = J.get<s32>();
    else if (Letters == "f" && J.is_number())
        V.Float = J.get<f64>();
    else if (Letters == "s" && J.is_string())
        V.Text = J.get<std::string>();
    else if (Letters == "g" && J.is_string())
        return lcin_ParseGuid(J.get<std::string>(), V.Guid);
    else if (Letters == "fff" && J.is_array() && J.size() == 3)
        for (int i = 0; i < 3; i++)
        {
            if (!J[static_cast<size_t>(i)].is_number())
                return false;
            V.Vec[i] = J[static_cast<size_t>(i)].get<f64>();
        }
    else if (Letters == "dddd" && J.is_array() && J.size() == 4)
        for (int i = 0; i < 4; i++)
        {
            if (!J[static_cast<size_t>(i)].is_number_integer())
                return false;
            V.Color[i] = J[static_cast<size_t>(i)].get<s32>();
        }
    else
        return false;
    return true;
}

nlohmann::ordered_json lcin_ActionToJson(const level_cinema_action& A)
{
    nlohmann::ordered_json J;
    J["type"] = A.Type;
    J["name"] = A.Name;
    J["shot"] = A.Shot;
    J["offset"] = A.Offset;
    J["duration"] = A.Duration;
    J["syncPoint"] = A.SyncPoint;
    J["finishShot"] = A.FinishShot;
    J["defaultLength"] = A.DefaultLength;
    nlohmann::ordered_json Keys = nlohmann::ordered_json::object();
    // Keys the action leaves out are written with their defaults, so the JSON shows the full set
    // for the type, and reading it back yields an action with these keys set explicitly.
    for (const level_cinema_key& K : level_CinemaKindKeys(A.Type))
    {
        auto It = A.Keys.find(K.pName);
        Keys[K.pName] = lcin_ValueToJson(K.pLetters, It != A.Keys.end() ? It->second : K.Default);
    }
    J["keys"] = Keys;
    return J;
}

// Only "type" is required, since it selects the table the keys are checked against; other missing
// entries take the values given here. The returns use the comma operator to set Error first and
// then yield false. An entry of the wrong JSON type, such as a text "shot", makes the library
// throw, which level_CinemaFromJson catches.
bool lcin_ActionFromJson(const nlohmann::ordered_json& J, level_cinema_action& A, std::string& Error)
{
    if (!J.is_object() || !J.contains("type") || !J["type"].is_number_integer())
        return Error = "an action needs a \"type\"", false;
    // Clears what the caller passed in. For an intro or outro this drops the keys of the
    // ready-made transition, so an entry without "keys" does not keep its FXType of 3 and is
    // written with the table's default of 1.
    A = level_cinema_action();
    A.Type = J["type"].get<s32>();
    A.Name = J.value("name", A.Name);
    A.Shot = J.value("shot", 0);
    A.Offset = J.value("offset", 0.0);
    A.Duration = J.value("duration", 0.0);
    A.SyncPoint = J.value("syncPoint", 0);
    A.FinishShot = J.value("finishShot", false);
    A.DefaultLength = J.value("defaultLength", 0.0);
    if (!J.contains("keys"))
        return true;
    const std::vector<level_cinema_key>& Kind = level_CinemaKindKeys(A.Type);
    for (auto It = J["keys"].begin(); It != J["keys"].end(); ++It)
    {
        // Stays null when the type's table has no such key. Type 1 has an empty table, so any key
        // given to it is refused.
        const level_cinema_key* pKey = nullptr;
        for (const level_cinema_key& K : Kind)
            if (It.key() == K.pName)
                pKey = &K;
        if (!pKey)
            return Error = "action \"" + A.Name + "\" of type " + std::to_string(A.Type) + " reads no key \"" +
                           It.key() + "\"",
                   false;
        level_cinema_value V;
        if (!lcin_ValueFromJson(It.value(), pKey->pLetters, V))
            return Error = "key \"" + It.key() + "\" of action \"" + A.Name + "\" is not a \"" + pKey->pLetters +
                           "\" value",
                   false;
        A.Keys[It.key()] = V;
    }
    return true;
}
} // namespace

// The single link from a type number to its keys, used for writing fixtures and for both JSON
// directions. A new type needs a case here and a wider range check in lcin_ActionFields, or its
// fields are not written.
const std::vector<level_cinema_key>& level_CinemaKindKeys(s32 Type)
{
    switch (Type)
    {
    case 2: return s_Anim;
    case 3: return s_Audio;
    case 4: return s_Camera;
    case 5: return s_Dialog;
    case 6: return s_PopTo;
    case 7: return s_Script;
    case 8: return s_Fx;
    case 9: return s_AnimInst;
    case 10: return s_AITrigger;
    case 11: return s_Music;
    case 12: return s_FxObject;
    default: return s_NoKeys; // 1 (AI) has the common keys only
    }
}

// The allowed flag names, in writing order. Position matters: level_Cinema writes the first three
// by name ahead of the times and the rest from index 3 on, so a new flag belongs after Letterbox
// or later, not among the first three.
const std::vector<std::string>& level_CinemaFlagKeys()
{
    static const std::vector<std::string> s_Keys = {
        "Repeatable",     "PopAtEnd",      "Cinematic",     "WembleInvisible", "HasIntroTrans",   "HasOutroTrans",
        "Skippable",      "IsDeathCinema", "ForceNoWeapon", "ForceUseStick",   "ForceUseGlinder", "Letterbox",
        "DisableControl", "BypassQueue",   "LowPriority",   "SubtitleInBox",
    };
    return s_Keys;
}

// The stock intro and outro: a type 8 action lasting 1.0 with FXType 3. Its other keys are left to
// the defaults of the type's table.
level_cinema_action level_CinemaTransition()
{
    level_cinema_action A;
    A.Type = 8;
    A.Duration = 1.0;
    A.Keys["FXType"] = level_CinemaInt(3);
    return A;
}

// Sets the common part of an action and leaves its keys empty. DefaultLength starts equal to
// Duration, so a caller that changes one later must set the other too if they are to stay equal.
level_cinema_action level_CinemaAction(s32 Type, const char* pName, s32 Shot, s32 SyncPoint, f64 Duration)
{
    level_cinema_action A;
    A.Type = Type;
    A.Name = pName;
    A.Shot = Shot;
    A.SyncPoint = SyncPoint;
    A.Duration = Duration;
    A.DefaultLength = Duration;
    return A;
}

// The camera stays still because the same Eye is given as both start and end offset. Assigning
// Keys replaces the whole map, so further keys have to be added after this call.
level_cinema_action level_CinemaStillCamera(const char* pName, s32 Shot, s32 SyncPoint, f64 Duration, u64 Target,
                                            const level_cinema_value& Look, const level_cinema_value& Eye)
{
    level_cinema_action A = level_CinemaAction(4, pName, Shot, SyncPoint, Duration);
    A.FinishShot = true;
    A.Keys = {{"CameraType", level_CinemaInt(1)}, {"Target", level_CinemaGuid(Target)}, {"Relative", level_CinemaInt(1)},
              {"StartOffset", Eye},             {"EndOffset", Eye},                 {"TargetOffset", Look}};
    return A;
}

// Writes the object's fields first and then its tables: shots, sync points, actions, participants,
// intro and outro. The counts are taken from the vectors, so they match the tables that follow.
// Indices such as NextShot or an action's SyncPoint are written as given, without a range check.
level_fixture_object level_Cinema(u64 Guid, const level_cinema_desc& D)
{
    level_fixture_object O;
    O.Type = "Cinema";
    O.Guid = Guid;
    O.Fields.push_back(level_FieldString("ObjName", D.Name));
    // Only flags present in the map are written; one set to 0 still gets its field, while an
    // absent one gets none.
    auto Flag = [&](const char* pKey) {
        auto It = D.Flags.find(pKey);
        if (It != D.Flags.end())
            O.Fields.push_back(level_FieldInt(pKey, It->second));
    };
    Flag("Repeatable");
    Flag("PopAtEnd");
    Flag("Cinematic");
    O.Fields.push_back(level_FieldFloat("Time", D.Time));
    O.Fields.push_back(level_FieldFloat("Duration", D.Duration));
    O.Fields.push_back(level_FieldInt("nShots", static_cast<s32>(D.Shots.size())));
    O.Fields.push_back(level_FieldInt("nSyncPoints", static_cast<s32>(D.SyncPoints.size())));
    O.Fields.push_back(level_FieldInt("nActions", static_cast<s32>(D.Actions.size())));
    O.Fields.push_back(level_FieldInt("nParticipants", static_cast<s32>(D.Participants.size())));
    O.Fields.push_back(level_FieldInt("InitialShot", D.InitialShot));
    // Starts at 3 because Repeatable, PopAtEnd and Cinematic, the first three of the list, are
    // already written above; starting at 0 would write them twice.
    for (size_t i = 3; i < level_CinemaFlagKeys().size(); i++)
        Flag(level_CinemaFlagKeys()[i].c_str());
    // One buffer shared by the loops below; the Key helpers overwrite it too but return a string
    // copy, so earlier keys stay intact.
    char Text[64];
    for (size_t i = 0; i < D.Shots.size(); i++)
    {
        const level_cinema_shot& S = D.Shots[i];
        const int n = static_cast<int>(i);
        auto Key = [&](const char* pKey) {
            std::snprintf(Text, sizeof(Text), "Shot%d\\%s", n, pKey);
            return std::string(Text);
        };
        // The table name has to be taken from Text before the Key calls reuse the buffer. The
        // braced list is evaluated left to right, which ensures this: for shot 0 the name Shot0 is
        // read first, and then keys such as Shot0\Name are built.
        std::snprintf(Text, sizeof(Text), "Shot%d", n);
        O.Tables.push_back({Text,
                            {{level_FieldString(Key("Name"), S.Name), level_FieldInt(Key("NextShot"), S.NextShot),
                              level_FieldInt(Key("SkipShot"), S.SkipShot), level_FieldFloat(Key("MaxTime"), S.MaxTime),
                              level_FieldFloat(Key("Time"), S.Time)}}});
    }
    for (size_t j = 0; j < D.SyncPoints.size(); j++)
    {
        const level_cinema_sync& S = D.SyncPoints[j];
        const int n = static_cast<int>(j);
        auto Key = [&](const char* pKey) {
            std::snprintf(Text, sizeof(Text), "SyncPoint%d\\%s", n, pKey);
            return std::string(Text);
        };
        std::snprintf(Text, sizeof(Text), "SyncPoint%d", n);
        O.Tables.push_back({Text,
                            {{level_FieldString(Key("Name"), S.Name), level_FieldInt(Key("Type"), S.Type),
                              level_FieldInt(Key("Action"), S.Action), level_FieldFloat(Key("Offset"), S.Offset),
                              level_FieldInt(Key("Shot"), S.Shot), level_FieldInt(Key("FromEnd"), S.FromEnd ? 1 : 0),
                              level_FieldFloat(Key("AbsoluteTimeStart"), S.AbsoluteTimeStart)}}});
    }
    for (size_t k = 0; k < D.Actions.size(); k++)
    {
        const level_cinema_action& A = D.Actions[k];
        const s32 n = static_cast<s32>(k);
        // An action is a table with a single record, whose name and type come ahead of the fields
        // that depend on the type.
        std::vector<level_fixture_field> Line;
        Line.push_back(level_fixture_field{lcin_Key(n, "Name", "s"), 0, 0.0, A.Name, {}, {}});
        Line.push_back(level_fixture_field{lcin_Key(n, "Type", "d"), A.Type, 0.0, {}, {}, {}});
        lcin_ActionFields(Line, n, A);
        std::snprintf(Text, sizeof(Text), "Action%d", static_cast<int>(n));
        O.Tables.push_back({Text, {Line}});
    }
    // No table is written for an empty list; nParticipants is then 0.
    if (!D.Participants.empty())
    {
        level_fixture_table T;
        T.Name = "Participants";
        for (u64 G : D.Participants)
            T.Records.push_back({level_FieldGuid("PGuid", G)});
        O.Tables.push_back(T);
    }
    for (s32 t = 0; t < 2; t++)
    {
        // Gives -1 for the intro and -2 for the outro, the same numbers as in the table names
        // below, so field keys and table name agree.
        const s32 Index = -1 - t;
        // Works on a copy, so forcing the type to 8 leaves the description unchanged. These two
        // records carry no name or type field, unlike the numbered actions.
        level_cinema_action A = t == 0 ? D.Intro : D.Outro;
        A.Type = 8;
        std::vector<level_fixture_field> Line;
        lcin_ActionFields(Line, Index, A);
        O.Tables.push_back({t == 0 ? "Action-1" : "Action-2", {Line}});
    }
    return O;
}

// Uses ordered JSON, so entries keep the order they are added in here. Only flags that are set
// appear, whereas the keys of each action are written in full.
nlohmann::ordered_json level_CinemaToJson(u64 Guid, const level_cinema_desc& D)
{
    nlohmann::ordered_json J;
    J["guid"] = lcin_GuidText(Guid);
    J["name"] = D.Name;
    nlohmann::ordered_json Flags = nlohmann::ordered_json::object();
    for (const std::string& K : level_CinemaFlagKeys())
        if (D.Flags.count(K))
            Flags[K] = D.Flags.at(K);
    J["flags"] = Flags;
    J["time"] = D.Time;
    J["duration"] = D.Duration;
    J["initialShot"] = D.InitialShot;
    J["shots"] = nlohmann::ordered_json::array();
    for (const level_cinema_shot& S : D.Shots)
        J["shots"].push_back({{"name", S.Name}, {"nextShot", S.NextShot}, {"skipShot", S.SkipShot},
                              {"maxTime", S.MaxTime}, {"time", S.Time}});
    J["syncPoints"] = nlohmann::ordered_json::array();
    for (const level_cinema_sync& S : D.SyncPoints)
        J["syncPoints"].push_back({{"name", S.Name}, {"type", S.Type}, {"action", S.Action}, {"offset", S.Offset},
                                   {"shot", S.Shot}, {"fromEnd", S.FromEnd},
                                   {"absoluteTimeStart", S.AbsoluteTimeStart}});
    J["actions"] = nlohmann::ordered_json::array();
    for (const level_cinema_action& A : D.Actions)
        J["actions"].push_back(lcin_ActionToJson(A));
    J["participants"] = nlohmann::ordered_json::array();
    for (u64 G : D.Participants)
        J["participants"].push_back(lcin_GuidText(G));
    J["intro"] = lcin_ActionToJson(D.Intro);
    J["outro"] = lcin_ActionToJson(D.Outro);
    return J;
}

// Returns false with Error set on the first bad entry. Guid and D are filled along the way, so
// after a failure they may hold part of the input and should not be used.
bool level_CinemaFromJson(const nlohmann::ordered_json& J, u64& Guid, level_cinema_desc& D, std::string& Error)
{
    // The value and get calls throw when an entry has the wrong JSON type, for example a text
    // "time"; the handler at the end turns that into Error and false.
    try
    {
        if (!J.is_object() || !J.contains("guid") || !J["guid"].is_string() ||
            !lcin_ParseGuid(J["guid"].get<std::string>(), Guid))
            return Error = "a cinema needs a \"guid\" of the form 00000000_00000000", false;
        D = level_cinema_desc();
        D.Name = J.value("name", std::string());
        if (J.contains("flags"))
            for (auto It = J["flags"].begin(); It != J["flags"].end(); ++It)
            {
                // The name must match the list exactly, case included, and the value must be an
                // integer, so true is refused and 1 is accepted.
                bool bKnown = false;
                for (const std::string& K : level_CinemaFlagKeys())
                    bKnown = bKnown || K == It.key();
                if (!bKnown || !It.value().is_number_integer())
                    return Error = "no cinema flag \"" + It.key() + "\" of an integer value", false;
                D.Flags[It.key()] = It.value().get<s32>();
            }
        D.Time = J.value("time", 0.0);
        D.Duration = J.value("duration", 0.0);
        D.InitialShot = J.value("initialShot", 0);
        // Missing entries take defaults: a shot given as an empty object gets the next shot 0 and
        // a maxTime of 600.0.
        for (const auto& S : J.value("shots", nlohmann::ordered_json::array()))
            D.Shots.push_back({S.value("name", std::string()), S.value("nextShot", 0), S.value("skipShot", 0),
                               S.value("maxTime", 600.0), S.value("time", 0.0)});
        for (const auto& S : J.value("syncPoints", nlohmann::ordered_json::array()))
        {
            level_cinema_sync Y;
            Y.Name = S.value("name", std::string());
            Y.Type = S.value("type", 0);
            Y.Action = S.value("action", 0);
            Y.Offset = S.value("offset", 0.0);
            Y.Shot = S.value("shot", 0);
            Y.FromEnd = S.value("fromEnd", false);
            Y.AbsoluteTimeStart = S.value("absoluteTimeStart", 0.0);
            D.SyncPoints.push_back(Y);
        }
        for (const auto& A : J.value("actions", nlohmann::ordered_json::array()))
        {
            level_cinema_action Made;
            if (!lcin_ActionFromJson(A, Made, Error))
                return false;
            D.Actions.push_back(Made);
        }
        for (const auto& P : J.value("participants", nlohmann::ordered_json::array()))
        {
            u64 G = 0;
            if (!P.is_string() || !lcin_ParseGuid(P.get<std::string>(), G))
                return Error = "a participant is a GUID of the form 00000000_00000000", false;
            D.Participants.push_back(G);
        }
        // Set first so that a cinema without "intro" or "outro" still gets the stock transition
        // for each.
        D.Intro = level_CinemaTransition();
        D.Outro = level_CinemaTransition();
        if (J.contains("intro") && !lcin_ActionFromJson(J["intro"], D.Intro, Error))
            return false;
        if (J.contains("outro") && !lcin_ActionFromJson(J["outro"], D.Outro, Error))
            return false;
        // Whatever type the JSON gave, both end up as 8, the type level_Cinema also forces when it
        // writes them.
        D.Intro.Type = D.Outro.Type = 8;
        return true;
    }
    catch (const nlohmann::json::exception& E)
    {
        Error = std::string("malformed cinema: ") + E.what();
        return false;
    }
}

// Ties one action to the whole length of a one-shot cinema. With Seconds at 2.0, the cinema's
// Duration and the action's Duration and DefaultLength all become 2.0, whatever lengths the action
// came with. The intro and outro are left as a fresh description has them; ct_View replaces them
// afterwards.
level_cinema_desc level_CinemaOneShot(const std::string& Name, const std::string& ShotName, f64 Seconds,
                                      const level_cinema_action& Action)
{
    level_cinema_desc D;
    D.Name = Name;
    D.Duration = Seconds;
    level_cinema_shot Shot;
    Shot.Name = ShotName;
    Shot.NextShot = Shot.SkipShot = 1; // the shot count: the cinema ends with its one shot
    D.Shots = {Shot};
    // The only sync point, index 0, which the action below refers to; apart from its name it keeps
    // the default values.
    level_cinema_sync Start;
    Start.Name = "Shot 0 Start";
    D.SyncPoints = {Start};
    // A copy, since the shot, sync point, lengths and FinishShot are overridden to fit the single
    // shot at index 0.
    level_cinema_action A = Action;
    A.Shot = A.SyncPoint = 0;
    A.Duration = A.DefaultLength = Seconds;
    A.FinishShot = true;
    D.Actions = {A};
    return D;
}
