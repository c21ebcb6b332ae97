// bitstream_packer: writes the fields of a long run (a save state's objects)
// to a bit stream through a 64-bit word, handing the stream 32 bits at a
// time instead of one write per field. The stream ends up exactly as the
// same writes made on it directly leave it: bytes, cursor, size, growth and
// error flag. Also the variable-length encodings, shared by the stream's own
// writers. One thread at a time.
#pragma once

#include <cstring>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

// Bits needed for v (0 for 0).
inline s32 bitstream_BitLength(u32 v)
{
    return v ? 32 - __builtin_clz(v) : 0;
}

// The encodings, written through any sink with WriteU32(Value, NBits):
// unsigned, a 4-bit width index (widths 0 to 14, or 32) then the value
// in that width; signed, a sign bit then the magnitude as unsigned.
template <class Sink> inline void bitstream_PutVariableLenU32(Sink& S, u32 Value)
{
    const s32 Length = bitstream_BitLength(Value);
    if (Length <= 14)
    {
        S.WriteU32((static_cast<u32>(Length) << Length) | Value, Length + 4);
        return;
    }
    S.WriteU32(15u, 4);
    S.WriteU32(Value, 32);
}

template <class Sink> inline void bitstream_PutVariableLenS32(Sink& S, s32 Value)
{
    const u32 Sign = Value < 0 ? 1u : 0u;
    const u32 Magnitude = Value < 0 ? 0u - static_cast<u32>(Value) : static_cast<u32>(Value);
    const s32 Length = bitstream_BitLength(Magnitude);
    if (Length <= 14)
    {
        S.WriteU32((((Sign << 4) | static_cast<u32>(Length)) << Length) | Magnitude, Length + 5);
        return;
    }
    S.WriteU32((Sign << 4) | 15u, 5);
    S.WriteU32(Magnitude, 32);
}

// Floats: "1 1" for zero (either sign), "1 0" and a variable-length signed
// integer for whole numbers that a 32-bit integer holds, "0" and the raw
// 32 bits otherwise.
template <class Sink> inline void bitstream_PutVariableLenF32(Sink& S, f32 Value)
{
    if (Value == 0.0f)
    {
        S.WriteU32(3u, 2);
        return;
    }
    if (Value >= -2147483648.0f && Value < 2147483648.0f)
    {
        const s32 Int = static_cast<s32>(Value);
        if (static_cast<f32>(Int) == Value)
        {
            // "1 0", the sign, the width index and up to 14 bits in one write.
            const u32 Sign = Int < 0 ? 1u : 0u;
            const u32 Magnitude = Int < 0 ? 0u - static_cast<u32>(Int) : static_cast<u32>(Int);
            const s32 Length = bitstream_BitLength(Magnitude);
            if (Length <= 14)
            {
                S.WriteU32((((4u | Sign) << 4 | static_cast<u32>(Length)) << Length) | Magnitude, Length + 7);
                return;
            }
            S.WriteU32(2u, 2);
            bitstream_PutVariableLenS32(S, Int);
            return;
        }
    }
    u32 Bits;
    std::memcpy(&Bits, &Value, 4);
    S.WriteU32(0u, 1);
    S.WriteU32(Bits, 32);
}

class bitstream_packer
{
public:
    explicit bitstream_packer(bitstream& BS) : m_BS(BS), m_End(BS.GetCursor()), m_Capacity(BS.GetNBits()) {}
    ~bitstream_packer() { Flush(); }
    bitstream_packer(const bitstream_packer&) = delete;
    bitstream_packer& operator=(const bitstream_packer&) = delete;

    // The low NBits of Value (more than 32 count as 32, none as none), as
    // bitstream::WriteU32 writes them.
    void WriteU32(u32 Value, s32 NBits = 32)
    {
        if (NBits <= 0)
            return;
        if (NBits > 32)
            NBits = 32;
        // Near the end of the stream's storage, where it grows or refuses a
        // write that does not fit, fields go to it one by one as without the
        // packer; elsewhere every write of the packer fits.
        if (m_End + NBits + 32 >= m_Capacity)
        {
            Flush();
            m_BS.WriteU32(Value, NBits);
            m_End = m_BS.GetCursor();
            m_Capacity = m_BS.GetNBits();
            return;
        }
        m_End += NBits;
        // At most 31 bits wait, so the word holds the new ones too.
        m_Word = (m_Word << NBits) | (static_cast<u64>(Value) & ((static_cast<u64>(1) << NBits) - 1u));
        m_Waiting += NBits;
        if (m_Waiting >= 32)
        {
            m_Waiting -= 32;
            m_BS.WriteWord32(static_cast<u32>(m_Word >> m_Waiting));
        }
    }
    qbool WriteFlag(qbool Value)
    {
        WriteU32(Value ? 1u : 0u, 1);
        return Value;
    }
    // Low word first, as bitstream::WriteU64.
    void WriteU64(u64 Value, s32 NBits = 64)
    {
        WriteU32(static_cast<u32>(Value), NBits < 32 ? NBits : 32);
        if (NBits > 32)
            WriteU32(static_cast<u32>(Value >> 32), NBits - 32);
    }
    void WriteVariableLenU32(u32 Value) { bitstream_PutVariableLenU32(*this, Value); }
    void WriteVariableLenS32(s32 Value) { bitstream_PutVariableLenS32(*this, Value); }
    void WriteVariableLenF32(f32 Value) { bitstream_PutVariableLenF32(*this, Value); }
    void WriteVector(const vector3& V)
    {
        WriteVariableLenF32(V.x);
        WriteVariableLenF32(V.y);
        WriteVariableLenF32(V.z);
    }
    void WriteRadian3(const radian3& R)
    {
        WriteVariableLenF32(R.Pitch);
        WriteVariableLenF32(R.Yaw);
        WriteVariableLenF32(R.Roll);
    }
    void WriteColor(const qcolor& C) { WriteU32(C.Get(), 32); }
    // Texts go to the stream's own writer (after the waiting bits).
    bool WriteString(const char* pStr)
    {
        Flush();
        const bool bFits = m_BS.WriteString(pStr);
        m_End = m_BS.GetCursor();
        m_Capacity = m_BS.GetNBits();
        return bFits;
    }

    // Where the stream's cursor will be once the waiting bits are written.
    s32 GetCursor() const { return static_cast<s32>(m_End); }
    // Writes the waiting bits; the stream is then as if every field had
    // been written to it directly.
    void Flush()
    {
        if (m_Waiting > 0)
            m_BS.WriteU32(static_cast<u32>(m_Word) & ((1u << m_Waiting) - 1u), m_Waiting);
        m_Waiting = 0;
    }

private:
    bitstream& m_BS;
    u64 m_Word = 0;
    s32 m_Waiting = 0; // bits of m_Word not yet written, its lowest
    // The stream's cursor once the waiting bits are written, and the size
    // of its storage in bits: only the packer writes to the stream while
    // it works, and the storage changes only in the writes near its end.
    s64 m_End;
    s64 m_Capacity;
};
