/*
 * Decodes integers and floats from a byte block, building each value with shifts so the host's
 * byte order does not matter. Every numeric read ends in ReadBytes, which checks the bounds and
 * advances the cursor. A failure parks the cursor at the end, and because Has() tests the flag,
 * later reads fail too, so a whole record can be decoded before one check. StringAt uses neither
 * cursor nor flag.
 */
#include "q_reader.h"

#include <cmath>
#include <cstring>

#include "q_debug.h"

bool qreader::Seek(size_t Offset)
{
    if (Offset > m_Size)
    {
        m_Offset = m_Size;
        m_bFailed = true;
        return false;
    }
    // An earlier failure is not cleared: the cursor moves, but reads still fail.
    m_Offset = Offset;
    return true;
}

bool qreader::Skip(size_t n)
{
    if (!Has(n))
    {
        m_Offset = m_Size;
        m_bFailed = true;
        return false;
    }
    m_Offset += n;
    return true;
}

bool qreader::ReadBytes(void* pDst, size_t n)
{
    if (!Has(n))
    {
        if (n)
            std::memset(pDst, 0, n);
        m_Offset = m_Size;
        m_bFailed = true;
        return false;
    }
    if (n)
        std::memcpy(pDst, m_pData + m_Offset, n);
    m_Offset += n;
    return true;
}

u8 qreader::ReadU8()
{
    u8 b[1];
    return ReadBytes(b, 1) ? b[0] : 0;
}

u16 qreader::ReadU16()
{
    u8 b[2];
    if (!ReadBytes(b, 2))
        return 0;
    return static_cast<u16>(b[0] | (b[1] << 8));
}

u32 qreader::ReadU32()
{
    u8 b[4];
    if (!ReadBytes(b, 4))
        return 0;
    // Widened before shifting: a byte of 0x80 or more shifted by 24 would overflow int.
    return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
           (static_cast<u32>(b[3]) << 24);
}

u64 qreader::ReadU64()
{
    // Separate statements fix the order, low half first.
    u64 lo = ReadU32();
    u64 hi = ReadU32();
    return lo | (hi << 32);
}

f32 qreader::ReadF32(const char* pField, f32 Default)
{
    const size_t At = m_Offset;
    u32 w = ReadU32();
    f32 f;
    std::memcpy(&f, &w, 4);
    // A short read arrives here as 0, which is finite, so it returns 0 and not Default.
    if (std::isfinite(f))
        return f;
    if (m_NonFinite++ == 0)
    {
        m_pNonFiniteField = pField ? pField : "value";
        m_NonFiniteOffset = At;
    }
    // A few lines per reader: a stream of bad values must not flood the log.
    if (!m_bRefuseNonFinite && m_NonFinite <= QREADER_NONFINITE_LINES)
        q_DebugMsg("qreader: %s: %s at byte %zu is not a finite number (0x%08X); %g is used instead%s\n",
                   q_printable(GetName()).Get(), pField ? pField : "value", At, w, static_cast<double>(Default),
                   m_NonFinite == QREADER_NONFINITE_LINES ? " (further ones are not logged)" : "");
    return Default;
}

u16 qreader::ReadU16BE()
{
    u8 b[2];
    if (!ReadBytes(b, 2))
        return 0;
    return static_cast<u16>((b[0] << 8) | b[1]);
}

u32 qreader::ReadU32BE()
{
    u8 b[4];
    if (!ReadBytes(b, 4))
        return 0;
    return (static_cast<u32>(b[0]) << 24) | (static_cast<u32>(b[1]) << 16) | (static_cast<u32>(b[2]) << 8) |
           static_cast<u32>(b[3]);
}

qreader qreader::Sub(size_t n)
{
    if (!Has(n))
    {
        m_Offset = m_Size;
        m_bFailed = true;
        qreader r;
        r.m_bFailed = true;
        return r;
    }
    // The child views the same bytes; its later failures and non-finite count do not reach this
    // reader.
    qreader r(m_pData + m_Offset, n);
    r.m_pName = m_pName;
    r.m_bRefuseNonFinite = m_bRefuseNonFinite;
    m_Offset += n;
    return r;
}

const char* qreader::StringAt(size_t Offset, size_t MaxLen) const
{
    if (!m_pData || Offset >= m_Size)
        return nullptr;
    size_t Avail = m_Size - Offset;
    // One extra byte for the terminator: MaxLen 4 with 10 available scans 5. Comparing first keeps
    // MaxLen + 1 from wrapping.
    size_t Limit = MaxLen < Avail ? MaxLen + 1 : Avail;
    const void* pEnd = std::memchr(m_pData + Offset, 0, Limit);
    return pEnd ? reinterpret_cast<const char*>(m_pData + Offset) : nullptr;
}
