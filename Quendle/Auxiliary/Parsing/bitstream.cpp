// Bit streams.
//
// Bit position p lies in byte p / 8 at the bit of value 1 << (7 - p % 8). An
// n-bit value is stored as its low n bits, most significant first, merged
// through a 40-bit window of at most five bytes. Runs of bits (WriteBits and
// the characters of strings) are cut into chunks: first the bits left in the
// current byte, then whole bytes, each taken from the run's lowest bits up
// and written as an unsigned value; with an aligned cursor the bytes appear
// unchanged. Owned streams grow by size / 2 + 16 bytes, at most by the
// maximum growth step, before a write that would reach their end.
#include "Quendle/Auxiliary/Parsing/bitstream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/bitpacker.h"
#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_matrix.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_quaternion.h"
#include "q_vector.h"

namespace
{
// Widths of the 4-bit variable-length codes.
const s32 bitstream_VarWidth[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 32};
// Span of the angles that WriteRangedRadian3 stores, from minus two pi to two pi. Writer and
// reader must scale by the same number.
const f32 BITSTREAM_FOUR_PI = 12.566371f;

// Copies the bit pattern instead of converting the number, so a NaN or an infinity also keeps its
// bits. memcpy avoids the aliasing rules that a pointer cast would break.
u32 bitstream_FloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

f32 bitstream_BitsFloat(u32 u)
{
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Highest code of a field, 255 for 8 bits. NBits must stay below 32, because shifting a 32-bit
// value by its full width is undefined; callers send wider fields another way or narrow them
// first.
f32 bitstream_Scale(s32 NBits)
{
    return static_cast<f32>((1u << NBits) - 1u);
}

// Maps Min..Max onto 0..Scale; the added half makes the truncation round to the nearest code. For
// 0.5 in 0..1 with 8 bits: 0.5 * 255 + 0.5 = 128. Min and Max must differ, since their difference
// is the divisor.
u32 bitstream_RangedCode(f32 Value, s32 NBits, f32 Min, f32 Max)
{
    f32 t = (Value - Min) / (Max - Min) * bitstream_Scale(NBits) + 0.5f;
    return static_cast<u32>(parse_TruncToS32(t));
}

// Inverse of bitstream_RangedCode: code 0 gives Min and the highest code gives Max, up to float
// rounding. Code 128 of 8 bits in 0..1 comes back as about 0.50196, so a stored 0.5 is not
// returned exactly.
f32 bitstream_RangedValue(u32 Code, s32 NBits, f32 Min, f32 Max)
{
    return Min + static_cast<f32>(Code) / bitstream_Scale(NBits) * (Max - Min);
}

u32 bitstream_Mask(s32 NBits)
{
    return NBits >= 32 ? 0xFFFFFFFFu : ((1u << NBits) - 1u);
}
} // namespace

bitstream::bitstream() = default;

bitstream::~bitstream()
{
    Kill();
}

// Frees the storage if the stream owns it; attached memory stays with its caller. Unlike Init, it
// also resets the growth step, the name and the refusal of non-finite values. Afterwards the
// stream has no room and is not an owner, so writes fail with the error flag until an Init.
void bitstream::Kill()
{
    if (m_pData && m_bOwnsData)
        q_free(m_pData);
    m_pData = nullptr;
    m_NBytes = 0;
    m_NBits = 0;
    m_HighestBitWritten = -1;
    m_bOwnsData = false;
    m_MaxGrowSize = 1024;
    m_Cursor = 0;
    m_bError = false;
    m_bRefuseNonFinite = false;
    m_pName = nullptr;
    ClearNonFinite();
}

void bitstream::ClearNonFinite()
{
    m_NonFinite = 0;
    m_pNonFiniteField = nullptr;
    m_NonFiniteBit = 0;
}

void bitstream::NoteNonFinite(const char* pField, s32 Bit, const char* pInstead)
{
    // The count goes on rising after the log lines stop, while the field and bit stay those of the
    // first bad value.
    if (m_NonFinite++ == 0)
    {
        m_pNonFiniteField = pField ? pField : "value";
        m_NonFiniteBit = Bit;
    }
    // A few lines per stream: a stream of bad values must not flood the log.
    if (!m_bRefuseNonFinite && m_NonFinite <= BITSTREAM_NONFINITE_LINES)
        q_DebugMsg("bitstream: %s: %s at bit %d is not a finite number; %s is used instead%s\n",
                   q_printable(GetName()).Get(), pField ? pField : "value", Bit, pInstead,
                   m_NonFinite == BITSTREAM_NONFINITE_LINES ? " (further ones are not logged)" : "");
}

void bitstream::Init(s32 NBytes)
{
    if (NBytes < 0)
        NBytes = 0;
    // An owned block that is large enough is kept with its full size and its present bytes, so the
    // capacity can exceed the request. Clear is the call that zeroes it.
    if (!m_bOwnsData || !m_pData || m_NBytes < NBytes)
    {
        if (m_pData && m_bOwnsData)
            q_free(m_pData);
        m_pData = nullptr;
        m_NBytes = 0;
        m_bOwnsData = true;
        if (NBytes > 0)
        {
            m_pData = static_cast<u8*>(q_malloc(NBytes));
            // Without memory the stream stays empty but owned, so a later write tries to grow it
            // from nothing.
            if (m_pData)
            {
                q_memset(m_pData, 0, static_cast<size_t>(NBytes));
                m_NBytes = NBytes;
            }
            else
                q_DebugMsg("bitstream::Init: out of memory for %d bytes\n", NBytes);
        }
    }
    m_NBits = m_NBytes * 8;
    m_Cursor = 0;
    m_HighestBitWritten = -1;
    m_bError = false;
    ClearNonFinite();
}

// Attaches memory that the caller keeps and must hold valid while the stream uses it. Such a
// stream does not grow. The size limit keeps the bit count within s32: 0x0FFFFFFF * 8 is
// 2147483640. A null pointer or a size out of range gives a stream with no room.
void bitstream::Init(void* pData, s32 NBytes)
{
    if (m_pData && m_bOwnsData)
        q_free(m_pData);
    m_pData = static_cast<u8*>(pData);
    m_NBytes = pData && NBytes > 0 && NBytes <= 0x0FFFFFFF ? NBytes : 0;
    m_NBits = m_NBytes * 8;
    m_bOwnsData = false;
    m_Cursor = 0;
    m_HighestBitWritten = -1;
    m_bError = false;
    ClearNonFinite();
}

// Zeroes the bytes and rewinds but keeps the storage, its owner and the record of non-finite
// values.
void bitstream::Clear()
{
    if (m_pData && m_NBytes > 0)
        q_memset(m_pData, 0, static_cast<size_t>(m_NBytes));
    m_Cursor = 0;
    m_HighestBitWritten = -1;
    m_bError = false;
}

void bitstream::SetMaxGrowSize(s32 NBytes)
{
    // A step of 0 would leave the size unchanged, which MakeRoom takes for a failed allocation.
    m_MaxGrowSize = NBytes < 1 ? 1 : NBytes;
}

void bitstream::AlignCursor(s32 Power)
{
    if (Power <= 0 || Power > 30)
        return;
    s32 Step = 1 << Power;
    // Rounds up to a multiple of the step: with Power 3, cursor 13 becomes (13 + 7) & ~7 = 16, and
    // 16 stays 16. The skipped bits keep their contents and no room is made here; the next write
    // checks for it.
    m_Cursor = (m_Cursor + Step - 1) & ~(Step - 1);
}

void bitstream::Grow(s32 NewBytes)
{
    // On failure the members stay as they were, and MakeRoom notices it by the unchanged size.
    u8* pNew = static_cast<u8*>(q_realloc(m_pData, NewBytes));
    if (!pNew || pNew == Q_EMPTY_BLOCK)
        return;
    // Zeroed because writes merge into the bytes already there, and bits skipped by AlignCursor
    // would otherwise hold leftovers of the heap.
    q_memset(pNew + m_NBytes, 0, static_cast<size_t>(NewBytes - m_NBytes));
    m_pData = pNew;
    m_NBytes = NewBytes;
    m_NBits = NewBytes * 8;
}

// Makes sure NBits can be written at the cursor. Owned streams grow first
// when the write would reach their end; attached streams refuse a write that
// does not fit.
bool bitstream::MakeRoom(s32 NBits)
{
    s64 End = static_cast<s64>(m_Cursor) + NBits;
    // A write that ends exactly at the storage's end does not pass here: an owned stream grows for
    // it, an attached one accepts it below.
    if (End < m_NBits)
        return true;
    if (!m_bOwnsData)
    {
        if (End <= m_NBits)
            return true;
        m_bError = true;
        return false;
    }
    // Bit positions are kept in s32, so the stream must end before they overflow.
    if (End >= 0x0FFFFFFF * 8LL)
    {
        m_bError = true;
        return false;
    }
    // The first round runs even when the write would fit exactly. A 16-byte stream at bit 96 that
    // takes 32 bits ends at 128 of 128, so it grows by 16 / 2 + 16 = 24 to 40 bytes. A small
    // growth limit can need several rounds.
    bool bFirst = true;
    while (bFirst || End > m_NBits)
    {
        bFirst = false;
        s32 Step = m_NBytes / 2 + 16;
        if (Step > m_MaxGrowSize)
            Step = m_MaxGrowSize;
        s32 Old = m_NBytes;
        Grow(m_NBytes + Step);
        if (m_NBytes == Old)
        {
            m_bError = true;
            return false;
        }
    }
    return true;
}

// Defined inline: only this file's writes call it, and the common write (a
// field of 1 to 32 bits with the storage's last eight bytes still ahead)
// then takes no call.
inline void bitstream::PutBits(u32 Value, s32 NBits)
{
    const s32 First = m_Cursor >> 3;
    // The strict comparison leaves a write that would just fill the storage to PutBitsSlow, where
    // an owned stream grows. The second test keeps the eight-byte access inside the storage.
    if (NBits > 0 && NBits <= 32 && static_cast<s64>(m_Cursor) + NBits < m_NBits && First + 8 <= m_NBytes) [[likely]]
    {
        u64 Word;
        std::memcpy(&Word, m_pData + First, 8);
        // After the swap the byte at First is the highest of the word, which matches the stream's
        // order of most significant bit first.
        Word = __builtin_bswap64(Word);
        // Distance of the field's last bit from the word's lowest. At cursor 13 with 5 bits, First
        // is 1 and At is 64 - 5 - 5 = 54: three bits land in byte 1 and two in byte 2. At most 7 +
        // 32 bits are used, so one word is enough.
        const s32 At = 64 - (m_Cursor & 7) - NBits;
        const u64 FieldMask = static_cast<u64>(bitstream_Mask(NBits)) << At;
        Word = (Word & ~FieldMask) | ((static_cast<u64>(Value) << At) & FieldMask);
        Word = __builtin_bswap64(Word);
        std::memcpy(m_pData + First, &Word, 8);
        m_Cursor += NBits;
        // The mark only rises, so writing again at an earlier cursor does not shorten the written
        // part.
        if (m_Cursor - 1 > m_HighestBitWritten)
            m_HighestBitWritten = m_Cursor - 1;
        return;
    }
    PutBitsSlow(Value, NBits);
}

void bitstream::PutBitsSlow(u32 Value, s32 NBits)
{
    if (NBits <= 0)
        return;
    if (NBits > 32)
        NBits = 32;
    // A refused write changes neither the bytes nor the cursor; MakeRoom has set the error flag.
    if (static_cast<s64>(m_Cursor) + NBits >= m_NBits && !MakeRoom(NBits))
        return;
    // Bits above the field must go before the merge below, which does not mask the shifted value
    // again.
    Value &= bitstream_Mask(NBits);
    s32 First = m_Cursor >> 3;
    if (First + 8 <= m_NBytes)
    {
        // Eight bytes at once, big-endian: the bits around the field are
        // written back as they were.
        u64 Word;
        std::memcpy(&Word, m_pData + First, 8);
        Word = __builtin_bswap64(Word);
        const s32 At = 64 - (m_Cursor & 7) - NBits;
        const u64 FieldMask = static_cast<u64>(bitstream_Mask(NBits)) << At;
        Word = (Word & ~FieldMask) | (static_cast<u64>(Value) << At);
        Word = __builtin_bswap64(Word);
        std::memcpy(m_pData + First, &Word, 8);
        m_Cursor += NBits;
        if (m_Cursor - 1 > m_HighestBitWritten)
            m_HighestBitWritten = m_Cursor - 1;
        return;
    }
    // Fewer than eight bytes remain here, so just the bytes the field touches are loaded and
    // stored.
    s32 Last = (m_Cursor + NBits - 1) >> 3;
    // The byte at First sits in bits 32 to 39 of the window. Cursor 13 with 5 bits gives 40 - 5 -
    // 5 = 30, so the field takes bits 30 to 34.
    s32 Shift = 40 - (m_Cursor & 7) - NBits;
    u64 Window = 0;
    for (s32 b = First; b <= Last; ++b)
        Window |= static_cast<u64>(m_pData[b]) << (32 - 8 * (b - First));
    u64 Mask = static_cast<u64>(bitstream_Mask(NBits)) << Shift;
    Window = (Window & ~Mask) | (static_cast<u64>(Value) << Shift);
    for (s32 b = First; b <= Last; ++b)
        m_pData[b] = static_cast<u8>(Window >> (32 - 8 * (b - First)));
    m_Cursor += NBits;
    if (m_Cursor - 1 > m_HighestBitWritten)
        m_HighestBitWritten = m_Cursor - 1;
}

// Reads past the end of the stream return 0, set the error flag and leave the
// cursor at the end, so read loops that test IsAtEnd stop.
u32 bitstream::GetBits(s32 NBits)
{
    if (NBits <= 0)
        return 0;
    if (NBits > 32)
        NBits = 32;
    // Unlike a write to an owned stream, a read may end exactly at the last bit.
    if (static_cast<s64>(m_Cursor) + NBits > m_NBits)
    {
        m_bError = true;
        // A cursor already past the end, as AlignCursor can leave it, is not pulled back.
        if (m_Cursor < m_NBits)
            m_Cursor = m_NBits;
        return 0;
    }
    s32 First = m_Cursor >> 3;
    s32 Last = (m_Cursor + NBits - 1) >> 3;
    s32 Shift = 40 - (m_Cursor & 7) - NBits;
    u64 Window = 0;
    for (s32 b = First; b <= Last; ++b)
        Window |= static_cast<u64>(m_pData[b]) << (32 - 8 * (b - First));
    m_Cursor += NBits;
    return static_cast<u32>(Window >> Shift) & bitstream_Mask(NBits);
}

// Hands the value back unchanged, so a caller can write the flag and branch on it in one
// expression.
qbool bitstream::WriteFlag(qbool Value)
{
    PutBits(Value ? 1u : 0u, 1);
    return Value;
}

qbool bitstream::ReadFlag()
{
    if (m_Cursor >= m_NBits)
    {
        m_bError = true;
        return 0;
    }
    return static_cast<qbool>(GetBits(1));
}

void bitstream::WriteU32(u32 Value, s32 NBits) { PutBits(Value, NBits); }
u32 bitstream::ReadU32(s32 NBits) { return GetBits(NBits); }
void bitstream::WriteS32(s32 Value, s32 NBits) { PutBits(static_cast<u32>(Value), NBits); }

s32 bitstream::ReadS32(s32 NBits)
{
    u32 v = GetBits(NBits);
    // Extends the sign from the field's top bit: 4 bits 1011 read as 11, bit 8 is set, and filling
    // the upper bits gives -5. At 32 bits the value already has its sign.
    if (NBits > 0 && NBits < 32 && (v & (1u << (NBits - 1))))
        v |= ~bitstream_Mask(NBits);
    return static_cast<s32>(v);
}

void bitstream::WriteU16(u16 Value, s32 NBits) { PutBits(Value, NBits); }
u16 bitstream::ReadU16(s32 NBits) { return static_cast<u16>(GetBits(NBits)); }
void bitstream::WriteS16(s16 Value, s32 NBits) { PutBits(static_cast<u16>(Value), NBits); }

s16 bitstream::ReadS16(s32 NBits)
{
    u32 v = GetBits(NBits);
    // Same sign extension as ReadS32, needed just below 16 bits because the cast keeps the low 16.
    if (NBits > 0 && NBits < 16 && (v & (1u << (NBits - 1))))
        v |= ~bitstream_Mask(NBits);
    return static_cast<s16>(v);
}

// The low word goes first, so a 40-bit value is its low 32 bits followed by bits 32 to 39, not one
// run from the top bit down. ReadU64 must be given the same NBits.
void bitstream::WriteU64(u32 Lo, u32 Hi, s32 NBits)
{
    PutBits(Lo, NBits < 32 ? NBits : 32);
    if (NBits > 32)
        PutBits(Hi, NBits - 32);
}

void bitstream::WriteU64(u64 Value, s32 NBits)
{
    WriteU64(static_cast<u32>(Value), static_cast<u32>(Value >> 32), NBits);
}

u64 bitstream::ReadU64(s32 NBits)
{
    u64 Lo = GetBits(NBits < 32 ? NBits : 32);
    u64 Hi = NBits > 32 ? GetBits(NBits - 32) : 0;
    return Lo | (Hi << 32);
}

void bitstream::WriteMarker() { PutBits(BITSTREAM_MARKER, 32); }
// Returns the word as read, without comparing it to the marker.
u32 bitstream::ReadMarker() { return GetBits(32); }

// Stores the distance from Min in as many bits as the span needs: 10..25 has a span of 15 and
// takes 4 bits, and equal limits take none. Value must lie within the limits, and the reader must
// pass the same ones, since the width is not in the stream.
void bitstream::WriteRangedU32(u32 Value, u32 Min, u32 Max)
{
    PutBits(Value - Min, bitstream_BitLength(Max - Min));
}

u32 bitstream::ReadRangedU32(u32 Min, u32 Max)
{
    return Min + GetBits(bitstream_BitLength(Max - Min));
}

void bitstream::WriteRangedS32(s32 Value, s32 Min, s32 Max)
{
    // Unsigned subtraction keeps wide ranges from overflowing: the full s32 range has a span of
    // 0xFFFFFFFF and takes 32 bits. For -5 in -10..10 it stores 5 in 5 bits.
    PutBits(static_cast<u32>(Value) - static_cast<u32>(Min),
            bitstream_BitLength(static_cast<u32>(Max) - static_cast<u32>(Min)));
}

s32 bitstream::ReadRangedS32(s32 Min, s32 Max)
{
    u32 Bits = GetBits(bitstream_BitLength(static_cast<u32>(Max) - static_cast<u32>(Min)));
    return static_cast<s32>(static_cast<u32>(Min) + Bits);
}

// 5 becomes index 3 and the bits 101, 7 bits together; 20000 needs 15 bits, so it takes index 15
// and the full 32, 36 bits together.
void bitstream::WriteVariableLenU32(u32 Value) { bitstream_PutVariableLenU32(*this, Value); }

u32 bitstream::ReadVariableLenU32()
{
    s32 Index = static_cast<s32>(GetBits(4));
    // Index 0 has width 0, for which GetBits returns 0 without moving the cursor.
    return GetBits(bitstream_VarWidth[Index & 15]);
}

void bitstream::WriteVariableLenS32(s32 Value) { bitstream_PutVariableLenS32(*this, Value); }

s32 bitstream::ReadVariableLenS32()
{
    bool bNegative = GetBits(1) != 0;
    u32 Magnitude = ReadVariableLenU32();
    // Negating as unsigned lets the magnitude 2147483648 become the lowest s32, which has no
    // positive counterpart.
    return static_cast<s32>(bNegative ? 0u - Magnitude : Magnitude);
}

void bitstream::WriteF32(f32 Value) { PutBits(bitstream_FloatBits(Value), 32); }
// Leaves the finite check to its callers, so those that read several components can test them
// together and note one problem.
f32 bitstream::ReadRawF32() { return bitstream_BitsFloat(GetBits(32)); }

// Default replaces NaN and infinity only. A read past the end yields 0 bits, which are a finite
// 0.0, so the result is then 0 and the error flag tells of the failure.
f32 bitstream::ReadF32(const char* pField, f32 Default)
{
    // Taken before the read, so that the note names the bit where the field starts.
    const s32 At = m_Cursor;
    const f32 f = ReadRawF32();
    if (std::isfinite(f))
        return f;
    char Instead[32];
    std::snprintf(Instead, sizeof(Instead), "%g", static_cast<double>(Default));
    NoteNonFinite(pField, At, Instead);
    return Default;
}

void bitstream::WriteRangedF32(f32 Value, s32 NBits, f32 Min, f32 Max)
{
    // 32 bits or more store the raw float, where Min and Max play no part; 0 or fewer store
    // nothing and read back as Min. Both sides must use the same width and limits.
    if (NBits >= 32)
        WriteF32(Value);
    else if (NBits > 0)
        PutBits(bitstream_RangedCode(Value, NBits, Min, Max), NBits);
}

f32 bitstream::ReadRangedF32(s32 NBits, f32 Min, f32 Max, const char* pField)
{
    // A raw float is checked for being finite but not against the limits.
    if (NBits >= 32)
        return ReadF32(pField, Min);
    if (NBits <= 0)
        return Min;
    return bitstream_RangedValue(GetBits(NBits), NBits, Min, Max);
}

// Gives Value what a ranged write and read would make of it, without touching a stream: 0.5 in
// 0..1 with 8 bits becomes about 0.50196. A caller can thus hold the same number as the reader.
void bitstream::TruncateRangedF32(f32& Value, s32 NBits, f32 Min, f32 Max)
{
    // Raw widths lose nothing. The negated test also leaves a NaN alone, along with values outside
    // the limits.
    if (NBits == 32 || NBits <= 0 || NBits > 32 || !(Value >= Min && Value <= Max))
        return;
    u32 Code = bitstream_RangedCode(Value, NBits, Min, Max) & bitstream_Mask(NBits);
    Value = bitstream_RangedValue(Code, NBits, Min, Max);
}

void bitstream::TruncateRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max)
{
    TruncateRangedF32(V.x, NBits, Min, Max);
    TruncateRangedF32(V.y, NBits, Min, Max);
    TruncateRangedF32(V.z, NBits, Min, Max);
}

void bitstream::WriteVariableLenF32(f32 Value) { bitstream_PutVariableLenF32(*this, Value); }

f32 bitstream::ReadRawVariableLenF32()
{
    // The first bit chooses between the raw form and the short ones. Past the end it reads as 0,
    // and the raw read that follows then gives 0 as well.
    if (!GetBits(1))
        return ReadRawF32();
    if (GetBits(1))
        return 0.0f;
    return static_cast<f32>(ReadVariableLenS32());
}

// Only the raw form (a 0 bit and 32 bits) can hold a value that is not finite.
f32 bitstream::ReadVariableLenF32(const char* pField, f32 Default)
{
    const s32 At = m_Cursor;
    const f32 f = ReadRawVariableLenF32();
    if (std::isfinite(f))
        return f;
    char Instead[32];
    std::snprintf(Instead, sizeof(Instead), "%g", static_cast<double>(Default));
    NoteNonFinite(pField, At, Instead);
    return Default;
}

void bitstream::WriteColor(const qcolor& C) { PutBits(C.Get(), 32); }

qcolor bitstream::ReadColor()
{
    return qcolor(GetBits(32));
}

void bitstream::WriteQuaternion(const quaternion& Q)
{
    WriteF32(Q.x);
    WriteF32(Q.y);
    WriteF32(Q.z);
    WriteF32(Q.w);
}

// One component that is not finite replaces the whole quaternion, since a mix with the default
// would be neither rotation. The four are read before the test, so the cursor ends behind the
// field either way. Default must not refer to Q, which is overwritten before Default is used.
void bitstream::ReadQuaternion(quaternion& Q, const char* pField, const quaternion& Default)
{
    const s32 At = m_Cursor;
    Q.x = ReadRawF32();
    Q.y = ReadRawF32();
    Q.z = ReadRawF32();
    Q.w = ReadRawF32();
    if (std::isfinite(Q.x) && std::isfinite(Q.y) && std::isfinite(Q.z) && std::isfinite(Q.w))
        return;
    // Four %g numbers of at most 12 characters with their punctuation need 56, so the text fits.
    char Instead[96];
    std::snprintf(Instead, sizeof(Instead), "(%g, %g, %g, %g)", static_cast<double>(Default.x),
                  static_cast<double>(Default.y), static_cast<double>(Default.z), static_cast<double>(Default.w));
    NoteNonFinite(pField, At, Instead);
    Q = Default;
}

void bitstream::WriteMatrix4(const matrix4& M)
{
    for (s32 i = 0; i < 16; ++i)
        WriteF32(M.m[i]);
}

void bitstream::ReadMatrix4(matrix4& M, const char* pField, const matrix4& Default)
{
    const s32 At = m_Cursor;
    bool bFinite = true;
    // Goes on after a bad element, so the next field is still read from its own place. As in
    // ReadQuaternion, Default must be a different object from M.
    for (s32 i = 0; i < 16; ++i)
    {
        M.m[i] = ReadRawF32();
        bFinite = bFinite && std::isfinite(M.m[i]);
    }
    if (bFinite)
        return;
    NoteNonFinite(pField, At, "the default matrix");
    M = Default;
}

// The size depends on the values: (0, 1, 0.5) takes 2 + 8 + 33 = 43 bits, for zero, a small whole
// number and a raw float.
void bitstream::WriteVector(const vector3& V)
{
    WriteVariableLenF32(V.x);
    WriteVariableLenF32(V.y);
    WriteVariableLenF32(V.z);
}

namespace
{
bool bitstream_Finite3(f32 a, f32 b, f32 c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// The reference to an array keeps its size known, so sizeof gives 96 and not the size of a
// pointer.
void bitstream_Text3(char (&Out)[96], f32 a, f32 b, f32 c)
{
    std::snprintf(Out, sizeof(Out), "(%g, %g, %g)", static_cast<double>(a), static_cast<double>(b),
                  static_cast<double>(c));
}
} // namespace

// Replaces the three components together when one is not finite, with a single note. Default must
// not refer to V, which is written first.
void bitstream::ReadVector(vector3& V, const char* pField, const vector3& Default)
{
    const s32 At = m_Cursor;
    V.x = ReadRawVariableLenF32();
    V.y = ReadRawVariableLenF32();
    V.z = ReadRawVariableLenF32();
    if (bitstream_Finite3(V.x, V.y, V.z))
        return;
    char Instead[96];
    bitstream_Text3(Instead, Default.x, Default.y, Default.z);
    NoteNonFinite(pField, At, Instead);
    V = Default;
}

void bitstream::WriteRangedVector(const vector3& V, s32 NBits, f32 Min, f32 Max)
{
    WriteRangedF32(V.x, NBits, Min, Max);
    WriteRangedF32(V.y, NBits, Min, Max);
    WriteRangedF32(V.z, NBits, Min, Max);
}

// The components are checked one by one here: a bad raw float becomes Min while the other two
// stay, and each bad one is noted under the same field name.
void bitstream::ReadRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max, const char* pField)
{
    V.x = ReadRangedF32(NBits, Min, Max, pField);
    V.y = ReadRangedF32(NBits, Min, Max, pField);
    V.z = ReadRangedF32(NBits, Min, Max, pField);
}

void bitstream::WriteRadian3(const radian3& R)
{
    WriteVariableLenF32(R.Pitch);
    WriteVariableLenF32(R.Yaw);
    WriteVariableLenF32(R.Roll);
}

// Works as ReadVector does, with the angles in the order Pitch, Yaw, Roll that WriteRadian3 uses.
void bitstream::ReadRadian3(radian3& R, const char* pField, const radian3& Default)
{
    const s32 At = m_Cursor;
    R.Pitch = ReadRawVariableLenF32();
    R.Yaw = ReadRawVariableLenF32();
    R.Roll = ReadRawVariableLenF32();
    if (bitstream_Finite3(R.Pitch, R.Yaw, R.Roll))
        return;
    char Instead[96];
    bitstream_Text3(Instead, Default.Pitch, Default.Yaw, Default.Roll);
    NoteNonFinite(pField, At, Instead);
    R = Default;
}

void bitstream::WriteRangedRadian3(const radian3& R, s32 NBits)
{
    // bitstream_Scale cannot take 32 bits, so wider requests become 31. ReadRangedRadian3 applies
    // the same rule, and the two must agree or the fields after them shift.
    if (NBits <= 0 || NBits >= 32)
        NBits = NBits <= 0 ? 0 : 31;
    const f32 Angles[3] = {R.Pitch, R.Yaw, R.Roll};
    for (f32 a : Angles)
    {
        // The remainder lies between minus two pi and two pi; dividing by four pi and adding a
        // half brings it into 0..1. With 8 bits, pi gives 0.75 * 255 = 191.25, stored as 191 and
        // read back as about 3.129.
        f32 t = q_fmod(a, Q_TWO_PI);
        f32 q = (t / BITSTREAM_FOUR_PI + 0.5f) * bitstream_Scale(NBits);
        PutBits(static_cast<u32>(parse_TruncToS32(q)), NBits);
    }
}

void bitstream::ReadRangedRadian3(radian3& R, s32 NBits)
{
    if (NBits <= 0 || NBits >= 32)
        NBits = NBits <= 0 ? 0 : 31;
    f32* Angles[3] = {&R.Pitch, &R.Yaw, &R.Roll};
    for (f32* pA : Angles)
    {
        // With no bits the scale is 0, so the angle is set to 0 instead of dividing by it.
        u32 Code = GetBits(NBits);
        *pA = NBits ? (static_cast<f32>(Code) / bitstream_Scale(NBits) - 0.5f) * BITSTREAM_FOUR_PI : 0.0f;
    }
}

// Stores a direction as two angles, so the length of V is lost and ReadUnitVector returns a vector
// of length 1. Each angle gets half the bits; an odd NBits leaves one unused, so 17 writes 16.
void bitstream::WriteUnitVector(const vector3& V, s32 NBits)
{
    s32 Half = NBits / 2;
    f32 Yaw = q_atan2(V.x, V.z);
    // atan2 gives minus pi to pi, while the yaw field below covers 0 to two pi.
    if (Yaw < 0.0f)
        Yaw += Q_TWO_PI;
    // Upward directions have negative pitch: (0, 1, 0) gives minus half pi. The reader negates the
    // sine to turn it back.
    f32 Pitch = -q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z));
    WriteRangedF32(Yaw, Half, 0.0f, Q_TWO_PI);
    WriteRangedF32(Pitch, Half, -Q_HALF_PI, Q_HALF_PI);
}

void bitstream::ReadUnitVector(vector3& V, s32 NBits)
{
    s32 Half = NBits / 2;
    f32 Yaw = ReadRangedF32(Half, 0.0f, Q_TWO_PI, "unit vector yaw");
    f32 Pitch = ReadRangedF32(Half, -Q_HALF_PI, Q_HALF_PI, "unit vector pitch");
    f32 CosPitch = q_cos(Pitch);
    V.x = q_sin(Yaw) * CosPitch;
    V.y = -q_sin(Pitch);
    V.z = q_cos(Yaw) * CosPitch;
}

void bitstream::WriteBits(const void* pData, s32 NBits)
{
    if (NBits <= 0 || !pData)
        return;
    // Room is asked for the whole run first, so a run that does not fit is refused before its
    // first bit.
    if (!MakeRoom(NBits))
        return;
    const u8* pSrc = static_cast<const u8*>(pData);
    s32 k = 0;
    while (k < NBits)
    {
        // The first chunk fills the current byte, so the later ones start on byte borders. At
        // cursor 3, 16 bits are cut into 5, 8 and 3.
        s32 Width = k == 0 ? 8 - (m_Cursor & 7) : 8;
        if (Width > NBits - k)
            Width = NBits - k;
        s32 Byte = k >> 3;
        s32 Shift = k & 7;
        u32 Bits = pSrc[Byte];
        // A chunk can straddle two source bytes: at k 5 with width 8 it takes three bits of one
        // and five of the next. The test also keeps the last chunk from reading past the source.
        if (Shift + Width > 8)
            Bits |= static_cast<u32>(pSrc[Byte + 1]) << 8;
        PutBits((Bits >> Shift) & bitstream_Mask(Width), Width);
        k += Width;
    }
}

void bitstream::ReadBits(void* pData, s32 NBits)
{
    if (NBits <= 0 || !pData)
        return;
    u8* pDst = static_cast<u8*>(pData);
    // The loop below ORs its chunks in, so the bytes must start at zero. It also means that a read
    // past the end gives zeros, which the string readers then see as an empty text.
    q_memset(pDst, 0, static_cast<size_t>((NBits + 7) / 8));
    if (static_cast<s64>(m_Cursor) + NBits > m_NBits)
    {
        m_bError = true;
        if (m_Cursor < m_NBits)
            m_Cursor = m_NBits;
        return;
    }
    s32 k = 0;
    while (k < NBits)
    {
        s32 Width = k == 0 ? 8 - (m_Cursor & 7) : 8;
        if (Width > NBits - k)
            Width = NBits - k;
        // Undoes the cutting in WriteBits: the chunk moves to its place at k, and what passes the
        // eighth bit goes into the next byte. Both sides must start at the same cursor position
        // within a byte, since that sets the chunk widths.
        u32 Bits = GetBits(Width) << (k & 7);
        pDst[k >> 3] |= static_cast<u8>(Bits);
        if ((k & 7) + Width > 8)
            pDst[(k >> 3) + 1] |= static_cast<u8>(Bits >> 8);
        k += Width;
    }
}

// The result tells only whether the text was cut; lack of room shows in the error flag. A null
// pointer is written as an empty text.
bool bitstream::WriteString(const char* pStr)
{
    u8 Buffer[BITSTREAM_MAX_STRING + 1];
    s32 Length = pStr ? q_strlen(pStr) : 0;
    bool bFits = Length <= BITSTREAM_MAX_STRING;
    if (!bFits)
    {
        q_DebugMsg("bitstream::WriteString: a text of %d characters cut to %d\n", Length, BITSTREAM_MAX_STRING);
        Length = BITSTREAM_MAX_STRING;
    }
    if (Length > 0)
        q_memcpy(Buffer, pStr, static_cast<size_t>(Length));
    Buffer[Length] = 0;
    // The count includes the terminator and has 8 bits, so BITSTREAM_MAX_STRING must not exceed
    // 254. "ab" takes 8 + 3 * 8 = 32 bits.
    PutBits(static_cast<u32>(Length + 1), 8);
    WriteBits(Buffer, (Length + 1) * 8);
    return bFits;
}

void bitstream::ReadString(char* pStr, s32 MaxLen)
{
    u8 Buffer[256 + 1];
    s32 Count = static_cast<s32>(GetBits(8));
    ReadBits(Buffer, Count * 8);
    Buffer[Count] = 0;
    // The writer counts the terminator, so its smallest count is 1; a 0 means damaged data or a
    // read past the end.
    if (Count == 0)
        m_bError = true;
    // Tested after the bits are consumed, so a caller can skip a text by passing null.
    if (!pStr || MaxLen <= 0)
        return;
    s32 n = 0;
    // A text longer than the caller's buffer is cut to MaxLen - 1 characters, while the cursor is
    // already behind the whole text.
    while (n < MaxLen - 1 && n < Count && Buffer[n])
    {
        pStr[n] = static_cast<char>(Buffer[n]);
        n++;
    }
    pStr[n] = 0;
}

bool bitstream::WriteWString(const qwchar* pStr)
{
    u8 Buffer[(BITSTREAM_MAX_STRING + 1) * 2];
    s32 Length = pStr ? q_wstrlen(pStr) : 0;
    bool bFits = Length <= BITSTREAM_MAX_STRING;
    if (!bFits)
    {
        q_DebugMsg("bitstream::WriteWString: a text of %d characters cut to %d\n", Length, BITSTREAM_MAX_STRING);
        Length = BITSTREAM_MAX_STRING;
    }
    for (s32 i = 0; i < Length; ++i)
    {
        // Low byte first, put together by hand, so the stream does not depend on the machine's
        // byte order. ReadWString joins them the same way.
        Buffer[2 * i] = static_cast<u8>(pStr[i]);
        Buffer[2 * i + 1] = static_cast<u8>(pStr[i] >> 8);
    }
    Buffer[2 * Length] = 0;
    Buffer[2 * Length + 1] = 0;
    PutBits(static_cast<u32>(Length + 1), 8);
    WriteBits(Buffer, (Length + 1) * 16);
    return bFits;
}

void bitstream::ReadWString(qwchar* pStr, s32 MaxLen)
{
    // The 8-bit count reaches 255 at most, which is 510 bytes.
    u8 Buffer[256 * 2];
    s32 Count = static_cast<s32>(GetBits(8));
    ReadBits(Buffer, Count * 16);
    if (Count == 0)
        m_bError = true;
    if (!pStr || MaxLen <= 0)
        return;
    s32 n = 0;
    // The test against Count comes before the buffer is read: with a count of 0 ReadBits leaves
    // the buffer unset, and the text ends up empty.
    while (n < MaxLen - 1 && n < Count)
    {
        qwchar c = static_cast<qwchar>(Buffer[2 * n] | (Buffer[2 * n + 1] << 8));
        if (!c)
            break;
        pStr[n++] = c;
    }
    pStr[n] = 0;
}
