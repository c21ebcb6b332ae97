// bitstream: a growable buffer of bits with a bit cursor, for compact binary
// data (save states, compressed animation keys). Bytes fill from their most
// significant bit down. Owned by its caller; one thread at a time.
#pragma once

#include "q_types.h"

struct vector3;
struct radian3;
struct quaternion;
struct matrix4;
struct qcolor;

constexpr s32 BITSTREAM_MAX_STRING = 254;  // characters; the length byte holds length + 1
constexpr u32 BITSTREAM_MARKER = 0xDEADBEEF;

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

    qbool WriteFlag(qbool Value);
    qbool ReadFlag();

    void WriteU32(u32 Value, s32 NBits = 32);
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

    void WriteF32(f32 Value);
    f32 ReadF32();
    void WriteRangedF32(f32 Value, s32 NBits, f32 Min, f32 Max);
    f32 ReadRangedF32(s32 NBits, f32 Min, f32 Max);
    void WriteVariableLenF32(f32 Value);
    f32 ReadVariableLenF32();
    // The value a ranged write and read would give back (when NBits is not
    // 32 and the value lies in [Min, Max]).
    static void TruncateRangedF32(f32& Value, s32 NBits, f32 Min, f32 Max);
    static void TruncateRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max);

    void WriteColor(const qcolor& C);
    qcolor ReadColor();
    void WriteQuaternion(const quaternion& Q);
    void ReadQuaternion(quaternion& Q);
    void WriteMatrix4(const matrix4& M);
    void ReadMatrix4(matrix4& M);
    void WriteVector(const vector3& V);
    void ReadVector(vector3& V);
    void WriteRangedVector(const vector3& V, s32 NBits, f32 Min, f32 Max);
    void ReadRangedVector(vector3& V, s32 NBits, f32 Min, f32 Max);
    void WriteRadian3(const radian3& R);
    void ReadRadian3(radian3& R);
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
    u32 GetBits(s32 NBits);

    u8* m_pData = nullptr;
    s32 m_NBytes = 0;
    s32 m_NBits = 0;
    s32 m_HighestBitWritten = -1;
    bool m_bOwnsData = true;
    s32 m_MaxGrowSize = 1024;
    s32 m_Cursor = 0;
    bool m_bError = false;
};
