// Animation events: the unpacked record of the group file (anim_event_data)
// and the packed form every loaded group keeps (anim_event), which holds only
// the present fields in a value stream and de-duplicated texts in a string
// stream. Main thread only.
#pragma once

#include "q_bytestream.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 ANIM_EVENT_TEXT_SIZE = 33; // at most 32 characters and a NUL
constexpr s32 ANIM_EVENT_INTS = 5;
constexpr s32 ANIM_EVENT_FLOATS = 8;
constexpr s32 ANIM_EVENT_VECTORS = 2;
constexpr s32 ANIM_EVENT_BOOLS = 8;
constexpr s32 ANIM_EVENT_STRINGS = 5;
// Presence mask: the first bit of each field group.
constexpr u32 ANIM_EVENT_INT_SHIFT = 0;
constexpr u32 ANIM_EVENT_FLOAT_SHIFT = 5;
constexpr u32 ANIM_EVENT_VECTOR_SHIFT = 13;
constexpr u32 ANIM_EVENT_BOOL_SHIFT = 15;
constexpr u32 ANIM_EVENT_STRING_SHIFT = 23;

struct anim_event_data
{
    u32 Mask = 0;
    char Type[ANIM_EVENT_TEXT_SIZE] = {};
    char Name[ANIM_EVENT_TEXT_SIZE] = {};
    s32 Ints[ANIM_EVENT_INTS] = {};
    f32 Floats[ANIM_EVENT_FLOATS] = {};
    vector3 Vectors[ANIM_EVENT_VECTORS] = {vector3(0, 0, 0), vector3(0, 0, 0)};
    s32 Bools[ANIM_EVENT_BOOLS] = {};
    char Strings[ANIM_EVENT_STRINGS][ANIM_EVENT_TEXT_SIZE] = {};

    // Type and name keep at most 32 characters; a null text sets nothing.
    void SetType(const char* pType);
    void SetName(const char* pName);
    // Each stores the value and sets the field's mask bit; an index outside
    // the group does nothing.
    void SetInt(s32 i, s32 Value);
    void SetFloat(s32 i, f32 Value);
    void SetVector(s32 i, const vector3& Value);
    void SetBool(s32 i, s32 Value);
    void SetString(s32 i, const char* pText);
};

class anim_event
{
public:
    // Packs a record (present fields are taken as the first ones of each group).
    void SetData(const anim_event_data& Data);
    // Unpacks into a fresh record.
    void GetData(anim_event_data& Data) const;

    const char* GetType() const;
    const char* GetName() const;
    // Field i of its group; 0, a zero vector or "" beyond the event's fields.
    s32 GetInt(s32 i) const;
    f32 GetFloat(s32 i) const;
    vector3 GetVector(s32 i) const;
    s32 GetBool(s32 i) const;
    const char* GetString(s32 i) const;

    s32 GetIntCount() const { return Count(ANIM_EVENT_INT_SHIFT, ANIM_EVENT_INTS); }
    s32 GetFloatCount() const { return Count(ANIM_EVENT_FLOAT_SHIFT, ANIM_EVENT_FLOATS); }
    s32 GetVectorCount() const { return Count(ANIM_EVENT_VECTOR_SHIFT, ANIM_EVENT_VECTORS); }
    s32 GetBoolCount() const { return Count(ANIM_EVENT_BOOL_SHIFT, ANIM_EVENT_BOOLS); }
    s32 GetStringCount() const { return Count(ANIM_EVENT_STRING_SHIFT, ANIM_EVENT_STRINGS); }

    // Offset of Text in the string stream, appending it (NUL and 0x40 fill
    // to the next multiple of 4) when it is not there yet; 0 for null.
    s32 SaveTypeNameString(const char* pText);

    s32 m_ValueOffset = 0;
    s32 m_TypeOffset = 0;
    s32 m_NameOffset = 0;
    u32 m_Mask = 0;
    qbytestream m_Values;
    qbytestream m_Strings;

private:
    s32 Count(u32 Shift, s32 Max) const;
    u32 Word(s32 Index) const; // value word Index after the value offset, 0 outside
    const char* Text(s32 Offset) const;
};
