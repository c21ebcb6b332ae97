// bitstream: a growable buffer of bits with a bit cursor, for compact binary
// data (save states, compressed animation keys). Bytes fill from their most
// significant bit down. Every float is read as a named field and checked
// there: a value that is not a finite number never reaches the caller. Owned
// by its caller; one thread at a time.
#pragma once

#include <cstring>

#include "q_types.h"

struct vector3;
struct radian3;
struct quaternion;
struct matrix4;
struct qcolor;

constexpr s32 BITSTREAM_MAX_STRING = 254;  // characters; the length byte holds length + 1
constexpr u32 BITSTREAM_MARKER = 0xDEADBEEF;
constexpr s32 BITSTREAM_NONFINITE_LINES = 4; // log lines of one stream about values that are not finite

class bitstream
{
public:
    bitstream();
    ~bitstream();
    bitstream(const bitstream&) = delete;
    bitstream& operator=(const bitstream&) = delete;

    void Kill();
    // Owns a buffer of at least NBytes (a larger one stays); cursor 0.
    void Init(s32 NBytes);
    // Reads (and writes in place) outside memory it never grows or frees.
    void Init(void* pData, s32 NBytes);
    void Clear();
    void SetMaxGrowSize(s32 NBytes);

    s32 GetNBytes() const { return m_NBytes; }
    s32 GetNBits() const { return m_NBits; }
    s32 GetNBytesUsed() const { return (m_HighestBitWritten + 8) / 8; }
    s32 GetNBytesFree() const { return m_NBytes - GetNBytesUsed(); }
    s32 GetNBitsUsed() const { return m_HighestBitWritten + 1; }
    s32 GetNBitsFree() const { return m_NBits - GetNBitsUsed(); }
    u8* GetDataPtr() const { return m_pData; }
    s32 GetCursor() const { return m_Cursor; }
    void SetCursor(s32 BitPos) { m_Cursor = BitPos < 0 ? 0 : BitPos; }
    s32 GetNBitsLeft() const { return m_NBits - m_Cursor; }
    bool IsAtEnd() const { return m_Cursor >= m_NBits; }
    // Rounds the cursor up to a multiple of 2^Power bits.
    void AlignCursor(s32 Power);

    // Set by a read past the end of the stream (which returns 0) and by a
    // write that does not fit an attached stream (which writes nothing).
    bool HasError() const { return m_bError; }
    void ClearError() { m_bError = false; }

    // Float fields that held a value that is not a finite number (NaN,
    // infinity): each is replaced by the reader's default and counted; the
    // first few of the stream are logged, one line each naming the data, the
    // field and its bit position, unless the caller refuses such data itself
    // (RefuseNonFinite) and logs that with NonFiniteField and NonFiniteBit.
    void RefuseNonFinite(bool bRefuse = true) { m_bRefuseNonFinite = bRefuse; }
    bool RefusesNonFinite() const { return m_bRefuseNonFinite; }
    s32 NonFiniteCount() const { return m_NonFinite; }
    // The first such field and the bit where its value began ("" and 0 when none).
    const char* NonFiniteField() const { return m_pNonFiniteField ? m_pNonFiniteField : ""; }
    s32 NonFiniteBit() const { return m_NonFiniteBit; }
    void ClearNonFinite();
    // What the log lines call the data (a file name; the caller keeps the
    // text alive).
    void SetName(const char* pName) { m_pName = pName; }
    const char* GetName() const { return m_pName ? m_pName : "bit stream"; }

    qbool WriteFlag(qbool Value);
    qbool ReadFlag();

    void WriteU32(u32 Value, s32 NBits = 32);
    // WriteU32(Value, 32), inline: long runs of fields packed into words
    // (bitstream_packer) hand them over with it.
    void WriteWord32(u32 Value)
    {
        const s32 First = m_Cursor >> 3;
        if (static_cast<s64>(m_Cursor) + 32 < m_NBits && First + 8 <= m_NBytes) [[likely]]
        {
            // The eight bytes at the cursor, big-endian; the bits around the
            // field written back as they were.
            u64 Word;
            std::memcpy(&Word, m_pData + First, 8);
            Word = __builtin_bswap64(Word);
            const s32 At = 32 - (m_Cursor & 7);
            const u64 FieldMask = static_cast<u64>(0xFFFFFFFFu) << At;
            Word = (Word & ~FieldMask) | (static_cast<u64>(Value) << At);
            Word = __builtin_bswap64(Word);
            std::memcpy(m_pData + First, &Word, 8);
            m_Cursor += 32;
            if (m_Cursor - 1 > m_HighestBitWritten)
                m_HighestBitWritten = m_Cursor - 1;
            return;
        }
        PutBitsSlow(Value, 32);
    }
    u32 ReadU32(s32 NBits = 32);
    void WriteS32(s32 Value, s32 NBits = 32);
    s32 ReadS32(s32 NBits = 32);
    void WriteU16(u16 Value, s32 NBits = 16);
    u16 ReadU16(s32 NBits = 16);
    void WriteS16(s16 Value, s32 NBits = 16);
    s16 ReadS16(s32 NBits = 16);
    void WriteU64(u32 Lo, u32 Hi, s32 NBits);
    void WriteU64(u64 Value, s32 NBits = 64);
    u64 ReadU64(s32 NBits = 64);

    void WriteMarker();
    u32 ReadMarker();

    void WriteRangedU32(u32 Value, u32 Min, u32 Max);
    u32 ReadRangedU32(u32 Min, u32 Max);
    void WriteRangedS32(s32 Value, s32 Min, s32 Max);
    s32 ReadRangedS32(s32 Min, s32 Max);

    void WriteVariableLenU32(u32 Value);
    u32 ReadVariableLenU32();
    void WriteVariableLenS32(s32 Value);
    s32 ReadVariableLenS32();

    // The float reads take the field's name and the value used in place of
    // one that is not finite (see RefuseNonFinite); a whole vector,
    // rotation, quaternion or matrix with such a component becomes the default.
    void WriteF32(f32 Value);
    f32 ReadF32(const char* pField, f32 Default = 0.0f);
    void WriteRangedF32(f32 Value, s32 NBits, f32 Min, f32 Max);
    // With fewer than 32 bits the value lies in [Min, Max]; with 32 it is a
    // raw float field (Min in place of one that is not finite).
    f32 ReadRangedF32(s32 NBits, f32 Min, f32 Max, const char* pField = "ranged float");
    void WriteVariableLenF32(f32 Value);
    f32 ReadVariableLenF32(const char* pField, f32 Default = 0.0f);
    // The value a ranged write and read would give back (when NBits is not
    // 32 and the value lies in [Min, Max]).
    static void TruncateRangedF32(f32& Value, s32 NBits, f32 Min, f32 Max);
    static void TruncateRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max);

    void WriteColor(const qcolor& C);
    qcolor ReadColor();
    void WriteQuaternion(const quaternion& Q);
    void ReadQuaternion(quaternion& Q, const char* pField, const quaternion& Default);
    void WriteMatrix4(const matrix4& M);
    void ReadMatrix4(matrix4& M, const char* pField, const matrix4& Default);
    void WriteVector(const vector3& V);
    void ReadVector(vector3& V, const char* pField, const vector3& Default);
    void WriteRangedVector(const vector3& V, s32 NBits, f32 Min, f32 Max);
    void ReadRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max, const char* pField = "ranged vector");
    void WriteRadian3(const radian3& R);
    void ReadRadian3(radian3& R, const char* pField, const radian3& Default);
    void WriteRangedRadian3(const radian3& R, s32 NBits);
    void ReadRangedRadian3(radian3& R, s32 NBits);
    void WriteUnitVector(const vector3& V, s32 NBits);
    void ReadUnitVector(vector3& V, s32 NBits);

    // Texts of more than 254 characters are cut to 254 (false returned).
    bool WriteString(const char* pStr);
    // Stores at most MaxLen - 1 characters and a terminator.
    void ReadString(char* pStr, s32 MaxLen);
    bool WriteWString(const qwchar* pStr);
    void ReadWString(qwchar* pStr, s32 MaxLen);

    void WriteBits(const void* pData, s32 NBits);
    void ReadBits(void* pData, s32 NBits);

private:
    bool MakeRoom(s32 NBits);
    void Grow(s32 NewBytes);
    void PutBits(u32 Value, s32 NBits);
    void PutBitsSlow(u32 Value, s32 NBits); // every case PutBits writes
    u32 GetBits(s32 NBits);
    // The float reads without their check.
    f32 ReadRawF32();
    f32 ReadRawVariableLenF32();
    // Counts a field whose value is not finite and logs it as the class
    // comment says; pInstead is the text of what the caller gets instead.
    void NoteNonFinite(const char* pField, s32 Bit, const char* pInstead);

    u8* m_pData = nullptr;
    s32 m_NBytes = 0;
    s32 m_NBits = 0;
    s32 m_HighestBitWritten = -1;
    bool m_bOwnsData = true;
    s32 m_MaxGrowSize = 1024;
    s32 m_Cursor = 0;
    bool m_bError = false;
    bool m_bRefuseNonFinite = false;
    s32 m_NonFinite = 0;
    const char* m_pNonFiniteField = nullptr;
    s32 m_NonFiniteBit = 0;
    const char* m_pName = nullptr;
};
