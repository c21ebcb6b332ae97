// The one bounded reader for every binary file format: bytes, an offset and a
// sticky failure flag. Reads past the end return 0 and set the flag; callers
// check Failed() at record boundaries and log once. Every float is read as a
// named field and checked there: a value that is not a finite number never
// reaches the caller. Owned by its caller; not shared between threads.
#pragma once

#include "q_types.h"

constexpr s32 QREADER_NONFINITE_LINES = 4; // log lines of one reader about values that are not finite

class qreader
{
public:
    qreader() = default;
    qreader(const void* pData, size_t Size) : m_pData(static_cast<const u8*>(pData)), m_Size(Size) {}

    size_t Size() const { return m_Size; }
    size_t Offset() const { return m_Offset; }
    size_t Remaining() const { return m_Offset <= m_Size ? m_Size - m_Offset : 0; }
    bool Failed() const { return m_bFailed; }
    void Fail() { m_bFailed = true; }
    const u8* Data() const { return m_pData; }
    // Pointer at the cursor; valid for Remaining() bytes.
    const u8* Here() const { return m_pData ? m_pData + m_Offset : nullptr; }

    // True when n more bytes can be read.
    bool Has(size_t n) const { return !m_bFailed && n <= Remaining(); }

    // Moves the cursor; a position past the end fails and leaves it at the end.
    bool Seek(size_t Offset);
    bool Skip(size_t n);

    u8 ReadU8();
    u16 ReadU16();
    u32 ReadU32();
    u64 ReadU64();
    s8 ReadS8() { return static_cast<s8>(ReadU8()); }
    s16 ReadS16() { return static_cast<s16>(ReadU16()); }
    s32 ReadS32() { return static_cast<s32>(ReadU32()); }
    s64 ReadS64() { return static_cast<s64>(ReadU64()); }
    // A float field. A value that is not a finite number (NaN, infinity) is
    // replaced by Default and counted; the first few of the reader are logged,
    // one line each naming the data, the field and its offset, unless the
    // caller refuses such data itself (RefuseNonFinite).
    f32 ReadF32(const char* pField, f32 Default = 0.0f);
    // The caller refuses the data when NonFiniteCount() is not 0 and logs
    // that itself (with NonFiniteField and NonFiniteOffset), so the reader
    // stays quiet. Inherited by Sub readers.
    void RefuseNonFinite(bool bRefuse = true) { m_bRefuseNonFinite = bRefuse; }
    bool RefusesNonFinite() const { return m_bRefuseNonFinite; }
    s32 NonFiniteCount() const { return m_NonFinite; }
    // The first field that held a value that is not a finite number, and its
    // offset ("" and 0 when none did).
    const char* NonFiniteField() const { return m_pNonFiniteField ? m_pNonFiniteField : ""; }
    size_t NonFiniteOffset() const { return m_NonFiniteOffset; }
    // What the log lines call the data (a file name; the caller keeps the
    // text alive). Inherited by Sub readers.
    void SetName(const char* pName) { m_pName = pName; }
    const char* GetName() const { return m_pName ? m_pName : "data"; }
    // Big-endian variants for the byte-swapped copies some formats allow.
    u16 ReadU16BE();
    u32 ReadU32BE();

    // Copies n bytes; on failure fills the destination with zeros.
    bool ReadBytes(void* pDst, size_t n);

    // A bounded reader over the next n bytes; the cursor moves past them. A
    // short source fails both readers.
    qreader Sub(size_t n);

    // A zero-terminated string starting at Offset, at most MaxLen bytes long
    // (not counting the terminator); returns nullptr when no terminator lies
    // inside the data and the limit. The cursor does not move.
    const char* StringAt(size_t Offset, size_t MaxLen = 0xFFFFFFFF) const;

private:
    const u8* m_pData = nullptr;
    size_t m_Size = 0;
    size_t m_Offset = 0;
    bool m_bFailed = false;
    bool m_bRefuseNonFinite = false;
    s32 m_NonFinite = 0;
    const char* m_pNonFiniteField = nullptr;
    size_t m_NonFiniteOffset = 0;
    const char* m_pName = nullptr;
};
