// The settings of the AI trigger and action types as tables: one row per
// setting names its level-data key, its editor property and the member behind
// both, so a type's level data and properties are its table plus whatever is
// special to it. The bases (AITrigger, AIAction) walk the tables; a type hands
// its table to its base in its constructor. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_types.h"

#include <initializer_list>

class bin_in;
class prop_enum;
class qstring;
struct prop_query;

// What the member behind a setting is.
enum ai_setting_value : u8
{
    AISET_GUID,   // guid; level data "g" (two words)
    AISET_BOOL,   // qbool; level data an integer read as a boolean
    AISET_INT,    // s32
    AISET_FLOAT,  // f32
    AISET_STRING, // qstring, cut to Size - 1 characters
    AISET_BIT,    // the bits Size of a u32 (a flag word)
    AISET_FLAG,   // the same, answered as the editor's true (-1) or false
};

// What a GUID or text setting means to ValidData and UsesObject.
enum : u8
{
    AISET_REQUIRED = 0x01,     // ValidData is false while it is 0 (a text: while it is "NONE")
    AISET_USES_OBJECT = 0x02,  // UsesObject answers true for it (GUIDs only)
    AISET_COUNT = 0x04,        // an integer that counts (coins, items): its range starts at 0 (ai_AsCount)
};

constexpr u32 aiset_Kinds(s32 a, s32 b = 0) { return (1u << a) | (b ? 1u << b : 0u); }

// Floats a trigger's or an action's level data gives (seconds, distances)
// are held to +-this where they are read (as the behaviour states' are).
constexpr f32 AISET_MAX_FLOAT = 1.0e7f;

struct ai_setting
{
    const char* pKey;    // level-data key: a "%d" stands for the owner's index ("Action%dSwitchGuid"); NULL: none
    const char* pName;   // property name below the owner's path; NULL: none
    u8 Value;            // AISET_*
    u8 ListKind;         // kind the entry is listed with; 0: handled by name but not listed
    u8 AnswerKind;       // kind GetProperty answers with; 0: not answered
    u8 Role;             // AISET_REQUIRED, AISET_USES_OBJECT
    u32 Accepts;         // query kinds SetProperty takes (aiset_Kinds)
    u32 Flags;           // entry flags (0x20: kept in save states)
    s32 Filter;          // kind 15: the object type id; kind 16: the attribute mask
    u32 Size;            // AISET_STRING: characters kept + 1; AISET_BIT, AISET_FLAG: the bits; a count: its most (0: none)
    const qarray<qstring>& (*Choices)(); // kinds 12 and 13: the choice list
    void* (*Field)(void* pOwner);        // the member in the owner
    u8 Options = 1;      // kinds 15 and 16: the object picker's option bits
};

// The member accessor of a row: AI_FIELD(ActionTriggerSwitch, m_Switch).
template <class C, auto M> void* ai_SettingField(void* pOwner) { return &(static_cast<C*>(pOwner)->*M); }
#define AI_FIELD(Class, Member) ai_SettingField<Class, &Class::Member>

struct ai_settings
{
    const ai_setting* pRows = nullptr;
    s32 Count = 0;
};
template <s32 N> constexpr ai_settings ai_Settings(const ai_setting (&Rows)[N]) { return {Rows, N}; }

// A table bound to the object whose members its rows name (the accessors
// expect the type's own pointer, not its base's).
struct ai_bound_settings
{
    ai_settings Table;
    void* pOwner = nullptr;
    template <class T> void Bind(const ai_settings& S, T* p)
    {
        Table = S;
        pOwner = p;
    }
};

// Row builders for the common shapes; a "%d" in the key is the owner's index.
// An object reference of one object type (kind 15; takes 15 and 16, answers 15).
constexpr ai_setting ai_ObjectSetting(const char* pKey, const char* pName, s32 TypeId, void* (*Field)(void*),
                                      u8 Role = AISET_REQUIRED | AISET_USES_OBJECT, u8 AnswerKind = 15)
{
    return {pKey, pName, AISET_GUID, 15, AnswerKind, Role, aiset_Kinds(15, 16), 0, TypeId, 0, nullptr, Field, 1};
}
// An object reference by attribute bits (kind 16; takes 15 and 16, answers 15).
constexpr ai_setting ai_ObjectByAttributeSetting(const char* pKey, const char* pName, s32 Mask, void* (*Field)(void*),
                                                 u8 Role = AISET_REQUIRED | AISET_USES_OBJECT)
{
    return {pKey, pName, AISET_GUID, 16, 15, Role, aiset_Kinds(15, 16), 0, Mask, 0, nullptr, Field, 1};
}
constexpr ai_setting ai_BoolSetting(const char* pKey, const char* pName, u32 Flags, void* (*Field)(void*))
{
    return {pKey, pName, AISET_BOOL, 3, 3, 0, aiset_Kinds(3), Flags, 0, 0, nullptr, Field, 1};
}
// One bit of a flag word as a boolean (kind 3).
constexpr ai_setting ai_BitSetting(const char* pKey, const char* pName, u8 ListKind, u32 Flags, u32 Bit,
                                   void* (*Field)(void*))
{
    return {pKey, pName, AISET_BIT, ListKind, 3, 0, aiset_Kinds(3), Flags, 0, Bit, nullptr, Field, 1};
}
// The same, answered as -1 for true (the action base's and the dialogue actions' bits).
constexpr ai_setting ai_FlagSetting(const char* pKey, const char* pName, u8 ListKind, u32 Flags, u32 Bit,
                                    void* (*Field)(void*))
{
    return {pKey, pName, AISET_FLAG, ListKind, 3, 0, aiset_Kinds(3), Flags, 0, Bit, nullptr, Field, 1};
}
// An integer (kind 1, range 0 to -1).
constexpr ai_setting ai_IntSetting(const char* pKey, const char* pName, u32 Flags, void* (*Field)(void*),
                                   u8 ListKind = 1)
{
    return {pKey, pName, AISET_INT, ListKind, 1, 0, aiset_Kinds(1), Flags, 0, 0, nullptr, Field, 1};
}
// A float (kind 2, range the smallest normal float to the largest).
constexpr ai_setting ai_FloatSetting(const char* pKey, const char* pName, u32 Flags, void* (*Field)(void*),
                                     u8 ListKind = 2)
{
    return {pKey, pName, AISET_FLOAT, ListKind, 2, 0, aiset_Kinds(2), Flags, 0, 0, nullptr, Field, 1};
}
// An integer chosen by index from a list (kind 12; takes 1 and 12, answers 12).
constexpr ai_setting ai_IndexSetting(const char* pKey, const char* pName, u32 Flags,
                                     const qarray<qstring>& (*Choices)(), void* (*Field)(void*))
{
    return {pKey, pName, AISET_INT, 12, 12, 0, aiset_Kinds(1, 12), Flags, 0, 0, Choices, Field, 1};
}
// A text chosen from a list (kind 13; takes 13 and 4, answers 13), cut to Size - 1 characters.
constexpr ai_setting ai_ChoiceTextSetting(const char* pKey, const char* pName, u32 Flags, u32 Size,
                                          const qarray<qstring>& (*Choices)(), void* (*Field)(void*))
{
    return {pKey, pName, AISET_STRING, 13, 13, 0, aiset_Kinds(13, 4), Flags, 0, Size, Choices, Field, 1};
}
// A plain text (kind 4), cut to Size - 1 characters.
constexpr ai_setting ai_TextSetting(const char* pKey, const char* pName, u32 Flags, u32 Size, void* (*Field)(void*))
{
    return {pKey, pName, AISET_STRING, 4, 4, 0, aiset_Kinds(4), Flags, 0, Size, nullptr, Field, 1};
}

// Modifiers of a built row.
// The object picker's option bits of a reference row.
constexpr ai_setting ai_WithOptions(ai_setting R, u8 Options)
{
    R.Options = Options;
    return R;
}
// An integer row that counts (AISET_COUNT): level data's negative one, and
// one past Most, the most its counter reaches (0: none), are kept as written,
// each with a line.
constexpr ai_setting ai_AsCount(ai_setting R, u32 Most = 0)
{
    R.Role = static_cast<u8>(R.Role | AISET_COUNT);
    R.Size = Most;
    return R;
}
// The entry flags of a row.
constexpr ai_setting ai_WithFlags(ai_setting R, u32 Flags)
{
    R.Flags = Flags;
    return R;
}
// A row handled by name but never listed (and still answered unless it is an alias).
constexpr ai_setting ai_Unlisted(ai_setting R)
{
    R.ListKind = 0;
    return R;
}
// Another name under which a row's member is written: neither listed, answered nor read from level data.
constexpr ai_setting ai_WriteAlias(ai_setting R, const char* pAlias)
{
    R.pKey = nullptr;
    R.pName = pAlias;
    R.ListKind = 0;
    R.AnswerKind = 0;
    R.Role = 0;
    return R;
}
// The role of a row for ValidData and UsesObject.
constexpr ai_setting ai_WithRole(ai_setting R, u8 Role)
{
    R.Role = Role;
    return R;
}

// Reads every row's key from the current record; an absent key leaves its
// member. A count (AISET_COUNT) below 0 or past its most is kept as written,
// and a float beyond +-AISET_MAX_FLOAT held to it, each with a line.
void ai_ReadSettings(bin_in& In, s32 Index, const ai_bound_settings& S);
// Appends the listed rows under "<pBase><Index>\<name>"; in the save states'
// saved-only pass only rows with flag 0x20 (the list's builders skip the rest).
void ai_EnumerateSettings(prop_enum& List, const char* pBase, s32 Index, const ai_settings& S);
// The first row of the tables, in order, that the path names: -1 none, 0
// named but the query's kind is refused (nothing changes), 1 stored.
s32 ai_SetSetting(const char* pPath, const prop_query& Q, const char* pBase, s32 Index,
                  std::initializer_list<ai_bound_settings> Tables);
// TRUE, with *pOut filled, when a row of the tables answers the path; else kind 0.
qbool ai_GetSetting(prop_query* pOut, const char* pPath, const char* pBase, s32 Index,
                    std::initializer_list<ai_bound_settings> Tables);
// FALSE while a required reference is 0.
qbool ai_SettingsValid(const ai_bound_settings& S);
// Whether one of the object references of the rows is G.
qbool ai_SettingsUseObject(const ai_bound_settings& S, guid G);
// The references of the rows to what the level lacks, one text each ("KEY
// names object XXXXXXXX_XXXXXXXX, which the level lacks"): object references
// to no object (ObjectType answers -1), and a choice whose list is
// pConversations naming no conversation of it.
void ai_MissingReferences(const ai_bound_settings& S, s32 Index, s32 (*ObjectType)(guid),
                          const qarray<qstring>* pConversations, qarray<qstring>& Out);

// The name after "<pBase><Index>\" in a property path (names compared exactly,
// the index as written by %d), or NULL when the path is not under that owner.
const char* ai_PathLeaf(const char* pPath, const char* pBase, s32 Index);
// The key with its "%d" replaced by the index, into pOut (at most Size - 1 characters).
void ai_FormatKey(char* pOut, s32 Size, const char* pKey, s32 Index);
