// The editor property protocol: prop_enum lists an object's named, typed
// properties (with their ranges and flag bits), prop_query carries one
// property's kind and value for GetProperty / SetProperty, and the matchers
// answer and apply compound properties by path ("Position\X"). Main thread.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class qstring;

enum prop_kind
{
    PROP_TYPE_NONE = 0,
    PROP_TYPE_INT = 1,
    PROP_TYPE_FLOAT = 2,
    PROP_TYPE_BOOL = 3,
    PROP_TYPE_STRING = 4,
    PROP_TYPE_HEADER = 5,
    PROP_TYPE_LAYER_NAME = 6,
    PROP_TYPE_RESOURCE = 7,
    PROP_TYPE_VECTOR3 = 8,
    PROP_TYPE_BBOX = 9,
    PROP_TYPE_ANGLE = 10,
    PROP_TYPE_ROTATION = 11,
    PROP_TYPE_ENUM = 12,
    PROP_TYPE_ENUM_BY_NAME = 13,
    PROP_TYPE_FILENAME = 14,
    PROP_TYPE_OBJECT_REF = 15,
    PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES = 16,
    PROP_TYPE_COLOR = 17,
};

enum prop_flag : u32
{
    PROP_FLAG_COMPOUND = 0x01,  // sub-entries follow
    PROP_FLAG_EDITOR_2 = 0x02,  // editor presentation bits; the game never reads them
    PROP_FLAG_EDITOR_4 = 0x04,
    PROP_FLAG_SUB_ENTRY = 0x10, // component of a compound
    PROP_FLAG_SAVED = 0x20,     // part of save states (never on sub-entries)
    PROP_FLAG_EDITOR_40 = 0x40,
    PROP_FLAG_HEADER = 0x15,    // always added to headers
};

constexpr s32 PROP_NAME_SIZE = 128;  // 127 characters of path
constexpr s32 PROP_TEXT_SIZE = 512;  // 511 characters of text value
constexpr f32 PROP_FLOAT_MAX = 3.40282347e38f;
constexpr f32 PROP_FLOAT_MIN_NORMAL = 1.17549435e-38f;

// Resource types of kind 7 entries.
enum
{
    PROP_RESOURCE_SCRIPT = 0,
    PROP_RESOURCE_GEOMETRY = 1,
    PROP_RESOURCE_ANIMATION = 3,
    PROP_RESOURCE_TEXTURE = 4,
};

// The saved-only switch: set by the save-state capture around its
// enumeration. While set, builders add only entries whose flags hold 0x20.
void prop_SetSavedOnly(qbool bSavedOnly);
qbool prop_IsSavedOnly();

struct prop_enum_entry
{
    prop_enum_entry(); // range boxes empty
    prop_enum_entry(const prop_enum_entry&) = default;
    prop_enum_entry& operator=(const prop_enum_entry&) = default;

    char Name[PROP_NAME_SIZE];
    s32 Kind;
    u32 Flags;
    bbox BBoxMin;      // kind 9: lower limits of the corners
    bbox BBoxMax;      // kind 9: upper limits
    qcolor ColorMin;
    qcolor ColorMax;
    vector3 VectorMin; // kind 8
    vector3 VectorMax;
    radian3 RotationMin; // kind 11
    radian3 RotationMax;
    s32 IntMin;        // kinds 1, 12, 13 (0 for choices)
    s32 IntMax;        // kinds 1, 12, 13 (choice count)
    f32 FloatMin;      // kinds 2, 10
    f32 FloatMax;
    u32 Value;         // header value, layer list, resource type, type id or attribute filter
    u32 Option;        // resource option, object-reference option bits
    const qarray<qstring>* pChoices; // kinds 12, 13: the choice list (run-time pointer beside the word)
    const char* pText; // kind 5: a header's text value (the owner's string, valid while the owner lives)
    // The builder's own name text when it lies in the program's read-only
    // data and is the whole of Name (a literal: it lives as long as the
    // program and never changes); NULL otherwise. Asking GetProperty with
    // this pointer lets name tests that meet the same literal stop at the
    // pointer (q_strcmp).
    const char* pStaticName;
};

// Whether p points into the program's read-only data (where its literal
// texts lie).
bool prop_IsReadOnlyText(const char* p);

// A growable list of entries. Append grows by the grow increment, or by half
// the capacity (at least 1) when the increment is 0.
class prop_enum
{
public:
    prop_enum();
    ~prop_enum();
    prop_enum(const prop_enum&) = delete;
    prop_enum& operator=(const prop_enum&) = delete;

    prop_enum_entry* Append(); // a new empty entry at the end; NULL when memory is refused
    void Clear();
    s32 GetCount() const { return m_Count; }
    s32 GetCapacity() const { return m_Capacity; }
    void SetGrowIncrement(s32 n) { m_GrowIncrement = n; }
    // For a list read only for its entries' names, kinds, flags and (static)
    // name texts, as the save-state capture reads its list: the builders
    // then leave the other fields of a reused entry as they were, beyond
    // what each builder writes itself (Append still gives an empty entry).
    void SetNamesOnly(bool bNamesOnly) { m_bNamesOnly = bNamesOnly; }
    prop_enum_entry& operator[](s32 i) { return m_pEntries[i]; }
    const prop_enum_entry& operator[](s32 i) const { return m_pEntries[i]; }
    // Index of the entry of that name (exact), -1 when none.
    s32 Find(const char* pName) const;

    // Builders: each applies the saved-only rule first, then appends.
    void AddInt(const char* pName, u32 Flags, s32 Min, s32 Max);
    void AddFloat(const char* pName, u32 Flags, f32 Min, f32 Max);
    void AddBool(const char* pName, u32 Flags);
    void AddString(const char* pName, u32 Flags);
    void AddHeader(const char* pName, u32 Flags, u32 Value);
    void AddHeaderText(const char* pName, u32 Flags, const char* pText); // a header whose value is a text
    void AddLayerName(const char* pName, u32 Flags, u32 Value);
    void AddResource(const char* pName, u32 ResourceType, u32 Option, u32 Flags);
    void AddVector3(const char* pName, u32 Flags, const vector3& Min, const vector3& Max);
    void AddBBox(const char* pName, u32 Flags, const bbox& Min, const bbox& Max);
    void AddAngle(const char* pName, u32 Flags, f32 Min, f32 Max);
    void AddRotation(const char* pName, u32 Flags, const radian3& Min, const radian3& Max);
    void AddEnum(const char* pName, const qarray<qstring>& Choices, u32 Flags);
    void AddEnumByName(const char* pName, const qarray<qstring>& Choices, u32 Flags);
    void AddFileName(const char* pName, u32 Flags);
    void AddObjectRef(const char* pName, s32 TypeId, u32 OptionBit0, u32 Flags, u32 OptionBit1);
    void AddObjectRefByAttributes(const char* pName, u32 AttributeMask, u32 Option, u32 Flags);
    void AddColor(const char* pName, u32 Flags);

private:
    // The saved-only test, then a new entry named pName (NewEntry).
    prop_enum_entry* AddEntry(const char* pName, s32 Kind, u32 Flags);
    // A new entry named pName; sets m_LastNameLen.
    prop_enum_entry* NewEntry(const char* pName, s32 Kind, u32 Flags);
    // A sub-entry (no saved-only test) named as entry Base (a name of BaseLen
    // characters) with pComponent after it; sets m_LastNameLen.
    prop_enum_entry* AddSubEntry(s32 Base, s32 BaseLen, const char* pComponent, s32 Kind, u32 Flags);
    void AddVectorComponents(s32 Base, s32 BaseLen, u32 SubFlags, const vector3& Min, const vector3& Max);
    prop_enum_entry* AppendBlank(bool bReset); // a new entry (as constructed when bReset), its name not yet written
    bool Grow();

    prop_enum_entry* m_pEntries;
    s32 m_Count;
    s32 m_Capacity;
    s32 m_GrowIncrement;
    // The length of the last entry's name (-1: not counted, LastNameLen counts it).
    s32 LastNameLen() const;
    s32 m_LastNameLen = 0;
    bool m_bNamesOnly = false;
};

// The value block of a query; its constructor leaves the box empty and every
// other value 0.
struct prop_data
{
    prop_data();

    char Text[PROP_TEXT_SIZE];
    bbox BBox;
    qcolor Color;
    vector3 Vector;
    radian3 Rotation;
    guid Guid;
    s32 Int;
    f32 Float;
    qbool Bool;
};

struct prop_query
{
    s32 Kind = PROP_TYPE_NONE; // 0: not answered
    prop_data Data;

    // Fill the query (kind and value).
    void SetInt(s32 v) { Kind = PROP_TYPE_INT; Data.Int = v; }
    void SetFloat(f32 v) { Kind = PROP_TYPE_FLOAT; Data.Float = v; }
    void SetBool(qbool v) { Kind = PROP_TYPE_BOOL; Data.Bool = v ? TRUE : FALSE; }
    // A boolean answered as the editor's true (-1) or false (0), as the AI's
    // flag bits are answered.
    void SetFlag(qbool v) { Kind = PROP_TYPE_BOOL; Data.Bool = v ? -1 : FALSE; }
    void SetAngle(f32 v) { Kind = PROP_TYPE_ANGLE; Data.Float = v; }
    void SetVector3(const vector3& v) { Kind = PROP_TYPE_VECTOR3; Data.Vector = v; }
    void SetBBox(const bbox& b) { Kind = PROP_TYPE_BBOX; Data.BBox = b; }
    void SetRotation(const radian3& r) { Kind = PROP_TYPE_ROTATION; Data.Rotation = r; }
    void SetColor(const qcolor& c) { Kind = PROP_TYPE_COLOR; Data.Color = c; }
    void SetGuid(guid g) { Kind = PROP_TYPE_OBJECT_REF; Data.Guid = g; }
    // The kind and every value of Src (the text up to its terminator).
    void CopyFrom(const prop_query& Src);
    // Kinds 4, 6, 7, 13, 14: text cut to 511 characters.
    void SetText(s32 TextKind, const char* pText);
    void SetString(const char* pText) { SetText(PROP_TYPE_STRING, pText); }

    // Matchers (case-sensitive; a prefix is compared over its own length).
    static qbool AnswerVector3(const char* pName, prop_query& Out, const char* pBase, const vector3& V);
    static qbool ApplyVector3(const char* pName, const prop_query& Q, const char* pBase, vector3* pV);
    static qbool AnswerAngle(const char* pName, prop_query& Out, const char* pBase, f32 Angle);
    static qbool ApplyAngle(const char* pName, const prop_query& Q, const char* pBase, f32* pAngle);
    static qbool AnswerRotation(const char* pName, prop_query& Out, const char* pBase, const radian3& R);
    static qbool ApplyRotation(const char* pName, const prop_query& Q, const char* pBase, radian3* pR);
    // Box: the whole box (kind 9), or "\Min" / "\Max" through the vector matchers.
    static qbool AnswerBBox(const char* pName, prop_query& Out, const char* pBase, const bbox& B);
    static qbool ApplyBBox(const char* pName, const prop_query& Q, const char* pBase, bbox* pB);
    // Colour: the whole colour (kind 17), or "\R" "\G" "\B" "\A" as kind 1,
    // components clamped to 0..255 when applied.
    static qbool AnswerColor(const char* pName, prop_query& Out, const char* pBase, const qcolor& C);
    static qbool ApplyColor(const char* pName, const prop_query& Q, const char* pBase, qcolor* pC);
};
