// Packing and reading of animation events. The value stream holds, as
// little-endian 32-bit words from the value offset on: the present integers,
// floats, vectors (three words each), booleans, then one string-stream offset
// per present string. The string stream holds NUL-terminated texts, each
// padded with 0x40 bytes so that every entry starts on a multiple of 4.
#include "AnimEvent.h"

#include "q_context.h"
#include "q_memory.h"
#include "q_string.h"

#include <cstring>

namespace
{
// A null source leaves the destination as it was. Longer texts are cut to 32 characters so that
// the NUL still fits the 33-byte field: a 40-character text loses its last 8.
void animevent_CopyText(char* pDst, const char* pSrc)
{
    if (!pSrc)
        return;
    size_t n = std::strlen(pSrc);
    if (n > ANIM_EVENT_TEXT_SIZE - 1)
        n = ANIM_EVENT_TEXT_SIZE - 1;
    std::memcpy(pDst, pSrc, n);
    pDst[n] = 0;
}

// Adds up the Max mask bits that start at Shift. With the float group at shift 5, a mask of 0x60
// has bits 5 and 6 set and gives 2.
s32 animevent_CountBits(u32 Mask, u32 Shift, s32 Max)
{
    s32 n = 0;
    for (s32 i = 0; i < Max; ++i)
        n += (Mask >> (Shift + i)) & 1;
    return n;
}

// Splitting by shifts keeps the stream little-endian whatever the byte order of the host; Word()
// joins the bytes in the same order.
void animevent_AppendWord(qbytestream& S, u32 v)
{
    u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
    S.Append(b, 4);
}

// Copies the bit pattern instead of converting the number, so GetFloat and GetVector return
// exactly what was packed: 1.0f travels as 0x3F800000.
u32 animevent_FloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

void anim_event_data::SetType(const char* pType) { animevent_CopyText(Type, pType); }
void anim_event_data::SetName(const char* pName) { animevent_CopyText(Name, pName); }

void anim_event_data::SetInt(s32 i, s32 Value)
{
    if (i < 0 || i >= ANIM_EVENT_INTS)
        return;
    Ints[i] = Value;
    Mask |= 1u << (ANIM_EVENT_INT_SHIFT + i);
}

void anim_event_data::SetFloat(s32 i, f32 Value)
{
    if (i < 0 || i >= ANIM_EVENT_FLOATS)
        return;
    Floats[i] = Value;
    Mask |= 1u << (ANIM_EVENT_FLOAT_SHIFT + i);
}

void anim_event_data::SetVector(s32 i, const vector3& Value)
{
    if (i < 0 || i >= ANIM_EVENT_VECTORS)
        return;
    Vectors[i] = Value;
    // Vector 1 sets bit 14, the last one before the booleans begin at bit 15.
    Mask |= 1u << (ANIM_EVENT_VECTOR_SHIFT + i);
}

void anim_event_data::SetBool(s32 i, s32 Value)
{
    if (i < 0 || i >= ANIM_EVENT_BOOLS)
        return;
    // The whole 32-bit value is kept; it is not reduced to 0 or 1.
    Bools[i] = Value;
    Mask |= 1u << (ANIM_EVENT_BOOL_SHIFT + i);
}

// A null text leaves the mask bit clear and the field absent, while an empty text counts as a
// present field.
void anim_event_data::SetString(s32 i, const char* pText)
{
    if (i < 0 || i >= ANIM_EVENT_STRINGS || !pText)
        return;
    animevent_CopyText(Strings[i], pText);
    Mask |= 1u << (ANIM_EVENT_STRING_SHIFT + i);
}

// Types, names and string fields share this one stream, so equal texts share an entry and its
// offset. The comparison is case-sensitive: "Step" and "step" get two entries.
s32 anim_event::SaveTypeNameString(const char* pText)
{
    qcontext Scope("anim_event::SaveTypeNameString");
    if (!pText)
        return 0;
    const s32 Length = m_Strings.GetLength();
    const char* pBase = reinterpret_cast<const char*>(m_Strings.GetBuffer());
    // Walk the entries: a text, its NUL and 4 - (length + 1) % 4 fill bytes.
    s32 Pos = 0;
    while (Pos < Length)
    {
        const char* pEntry = pBase + Pos;
        const void* pEnd = std::memchr(pEntry, 0, static_cast<size_t>(Length - Pos));
        if (!pEnd)
            break;
        const s32 n = static_cast<s32>(static_cast<const char*>(pEnd) - pEntry);
        if (!std::strcmp(pEntry, pText))
            return Pos;
        // This step must agree with the fill written below, or the walk would land inside an
        // entry. "idle" takes 5 bytes and 3 fill, "run" takes 4 bytes and 4 fill; both advance by
        // 8.
        Pos += n + 1 + (4 - ((n + 1) % 4));
    }
    const s32 Start = Length;
    const s32 n = static_cast<s32>(std::strlen(pText));
    m_Strings.Append(pText, n);
    m_Strings.Append(static_cast<u8>(0));
    const s32 Fill = 4 - ((n + 1) % 4);
    for (s32 i = 0; i < Fill; ++i)
        m_Strings.Append(static_cast<u8>(0x40));
    return Start;
}

// Packing again appends a new run of words and moves m_ValueOffset to it; the earlier words stay
// in the stream but are no longer read.
void anim_event::SetData(const anim_event_data& Data)
{
    qcontext Scope("anim_event::SetData");
    m_Mask = 0;
    m_TypeOffset = SaveTypeNameString(Data.Type);
    m_NameOffset = SaveTypeNameString(Data.Name);
    const s32 nInts = animevent_CountBits(Data.Mask, ANIM_EVENT_INT_SHIFT, ANIM_EVENT_INTS);
    const s32 nFloats = animevent_CountBits(Data.Mask, ANIM_EVENT_FLOAT_SHIFT, ANIM_EVENT_FLOATS);
    const s32 nVectors = animevent_CountBits(Data.Mask, ANIM_EVENT_VECTOR_SHIFT, ANIM_EVENT_VECTORS);
    const s32 nBools = animevent_CountBits(Data.Mask, ANIM_EVENT_BOOL_SHIFT, ANIM_EVENT_BOOLS);
    const s32 nStrings = animevent_CountBits(Data.Mask, ANIM_EVENT_STRING_SHIFT, ANIM_EVENT_STRINGS);
    // The mask is rebuilt from the counts as a solid run of low bits, 3 integers giving binary
    // 111. The getters rely on this when they take every index below the count as present.
    m_Mask |= ((1u << nInts) - 1) << ANIM_EVENT_INT_SHIFT;
    m_Mask |= ((1u << nFloats) - 1) << ANIM_EVENT_FLOAT_SHIFT;
    m_Mask |= ((1u << nVectors) - 1) << ANIM_EVENT_VECTOR_SHIFT;
    m_Mask |= ((1u << nBools) - 1) << ANIM_EVENT_BOOL_SHIFT;
    m_Mask |= ((1u << nStrings) - 1) << ANIM_EVENT_STRING_SHIFT;
    // Must be taken before the first word is appended, since all word indexes count from here. The
    // order of the loops below is the order the getters compute their positions from.
    m_ValueOffset = m_Values.GetLength();
    for (s32 i = 0; i < nInts; ++i)
        animevent_AppendWord(m_Values, static_cast<u32>(Data.Ints[i]));
    for (s32 i = 0; i < nFloats; ++i)
        animevent_AppendWord(m_Values, animevent_FloatBits(Data.Floats[i]));
    for (s32 i = 0; i < nVectors; ++i)
        for (s32 c = 0; c < 3; ++c)
            animevent_AppendWord(m_Values, animevent_FloatBits(Data.Vectors[i][c]));
    for (s32 i = 0; i < nBools; ++i)
        animevent_AppendWord(m_Values, static_cast<u32>(Data.Bools[i]));
    for (s32 i = 0; i < nStrings; ++i)
    {
        char Text[ANIM_EVENT_TEXT_SIZE];
        // The copy gets a forced NUL, because a record filled directly may use all 33 bytes and
        // the search for the text's end would run on.
        std::memcpy(Text, Data.Strings[i], sizeof(Text));
        Text[ANIM_EVENT_TEXT_SIZE - 1] = 0;
        animevent_AppendWord(m_Values, static_cast<u32>(SaveTypeNameString(Text)));
    }
}

// Starting from a fresh record leaves absent fields at zero, and going through the setters
// rebuilds the presence mask along with the values.
void anim_event::GetData(anim_event_data& Data) const
{
    Data = anim_event_data();
    Data.SetType(GetType());
    Data.SetName(GetName());
    for (s32 i = 0; i < GetIntCount(); ++i)
        Data.SetInt(i, GetInt(i));
    for (s32 i = 0; i < GetFloatCount(); ++i)
        Data.SetFloat(i, GetFloat(i));
    for (s32 i = 0; i < GetVectorCount(); ++i)
        Data.SetVector(i, GetVector(i));
    for (s32 i = 0; i < GetBoolCount(); ++i)
        Data.SetBool(i, GetBool(i));
    for (s32 i = 0; i < GetStringCount(); ++i)
        Data.SetString(i, GetString(i));
}

s32 anim_event::Count(u32 Shift, s32 Max) const { return animevent_CountBits(m_Mask, Shift, Max); }

u32 anim_event::Word(s32 Index) const
{
    // Worked out in 64 bits so that a large index cannot wrap around and pass the range check. All
    // four bytes of the word must lie inside the stream.
    const s64 Pos = static_cast<s64>(m_ValueOffset) + 4 * static_cast<s64>(Index);
    if (Index < 0 || Pos < 0 || Pos + 4 > m_Values.GetLength())
        return 0;
    const u8* p = m_Values.GetBuffer() + Pos;
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// The returned pointer goes straight into the string stream's buffer, so it is good only while
// that buffer stays unchanged.
const char* anim_event::Text(s32 Offset) const
{
    const s32 Length = m_Strings.GetLength();
    if (Offset < 0 || Offset >= Length)
        return "";
    const char* p = reinterpret_cast<const char*>(m_Strings.GetBuffer()) + Offset;
    // Every entry ends with its NUL inside the stream; an offset into fill
    // bytes only reaches the next entry's end.
    return std::memchr(p, 0, static_cast<size_t>(Length - Offset)) ? p : "";
}

const char* anim_event::GetType() const { return Text(m_TypeOffset); }
const char* anim_event::GetName() const { return Text(m_NameOffset); }

s32 anim_event::GetInt(s32 i) const
{
    if (i < 0 || i >= GetIntCount())
        return 0;
    return static_cast<s32>(Word(i));
}

f32 anim_event::GetFloat(s32 i) const
{
    if (i < 0 || i >= GetFloatCount())
        return 0.0f;
    u32 u = Word(GetIntCount() + i);
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

vector3 anim_event::GetVector(s32 i) const
{
    vector3 v(0.0f, 0.0f, 0.0f);
    if (i < 0 || i >= GetVectorCount())
        return v;
    // Vectors follow the integers and floats, three words each: with 2 integers and 3 floats,
    // vector 1 begins at word 2 + 3 + 3 = 8.
    const s32 Base = GetIntCount() + GetFloatCount() + 3 * i;
    for (s32 c = 0; c < 3; ++c)
    {
        u32 u = Word(Base + c);
        std::memcpy(&v[c], &u, 4);
    }
    return v;
}

s32 anim_event::GetBool(s32 i) const
{
    if (i < 0 || i >= GetBoolCount())
        return 0;
    return static_cast<s32>(Word(GetIntCount() + GetFloatCount() + 3 * GetVectorCount() + i));
}

const char* anim_event::GetString(s32 i) const
{
    if (i < 0 || i >= GetStringCount())
        return "";
    const s32 Base = GetIntCount() + GetFloatCount() + 3 * GetVectorCount() + GetBoolCount();
    // The word holds an offset into the string stream, not text; Text() checks its range and gives
    // "" when it falls outside.
    return Text(static_cast<s32>(Word(Base + i)));
}
