/*
 * Implements a growable byte buffer held in a single heap block, with the bookkeeping stored just
 * in front of the bytes. The object points at the data, so code that resizes or frees the block
 * must first step back over the header. Insertion secures room before it moves anything and
 * updates the length last, so refused growth leaves the content as it was. Growth can move the
 * block, so data pointers taken earlier must not be kept across it. File loading and saving
 * transfer the data bytes without the header.
 */
#include "q_bytestream.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "q_file.h"
#include "q_memory.h"

// Block layout: capacity (s32, whole block in bytes), length (s32, data bytes
// in use), then the data. A block for n data bytes is (n + 8) rounded up to a
// multiple of 16. m_pData is NULL only when even the first block could not be
// had; the stream then reads as empty.

namespace
{
constexpr s32 QBYTES_HEADER = 8;

inline s32 qbytes_Clamp(s32 v, s32 Lo, s32 Hi)
{
    return v < Lo ? Lo : (v > Hi ? Hi : v);
}

// Returns the address of the data, not of the allocation, with length 0. Size is the whole block
// and must cover at least the header.
u8* qbytes_NewBlock(s32 Size)
{
    u8* pBlock = static_cast<u8*>(q_malloc(Size));
    if (!pBlock)
        return nullptr;
    const s32 Words[2] = {Size, 0};
    std::memcpy(pBlock, Words, sizeof(Words));
    return pBlock + QBYTES_HEADER;
}
} // namespace

// Needs a non-NULL m_pData; callers test that first.
s32* qbytestream::Header() const
{
    return reinterpret_cast<s32*>(m_pData - QBYTES_HEADER);
}

// Covers the spare bytes after the length too, since they move with the block. Comparing as
// integers avoids ordering pointers into unrelated objects.
bool qbytestream::Owns(const void* p) const
{
    if (!m_pData)
        return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(m_pData);
    return a >= b && a < b + static_cast<uintptr_t>(GetCapacity() - QBYTES_HEADER);
}

qbytestream::qbytestream() : m_pData(qbytes_NewBlock(16)) {}

qbytestream::qbytestream(const void* pBytes, s32 n) : m_pData(qbytes_NewBlock(16))
{
    Append(pBytes, n);
}

qbytestream::qbytestream(const qbytestream& Other) : m_pData(qbytes_NewBlock(16))
{
    Append(Other);
}

qbytestream::qbytestream(qbytestream&& Other) noexcept : m_pData(Other.m_pData)
{
    // The source gets a fresh block of its own, so the two never share one and the source stays
    // usable as an empty stream.
    Other.m_pData = qbytes_NewBlock(16);
}

qbytestream::~qbytestream()
{
    if (m_pData)
        q_free(m_pData - QBYTES_HEADER);
}

s32 qbytestream::GetLength() const { return m_pData ? Header()[1] : 0; }
s32 qbytestream::GetCapacity() const { return m_pData ? Header()[0] : 0; }

void qbytestream::Clear()
{
    if (m_pData)
        Header()[1] = 0;
}

bool qbytestream::EnsureCapacity(s32 n)
{
    // The margin keeps the rounding below from overflowing s32.
    if (n < 0 || n > INT_MAX - 32)
        return false;
    // 8 data bytes fit in a 16-byte block: (8 + 23) & ~15 = 16; 9 bytes need 32.
    const s32 Size = (n + QBYTES_HEADER + 15) & ~15;
    if (!m_pData)
    {
        m_pData = qbytes_NewBlock(Size);
        return m_pData != nullptr;
    }
    // The block follows the content, shrinking as well as growing, unless the
    // length already fills the last 16-byte step. It never cuts the data.
    if (Size > GetCapacity() || Size - QBYTES_HEADER > GetLength())
    {
        // An empty stream that reserved 1000 bytes drops back to a 16-byte block when one byte is
        // inserted, so a reservation doesn't outlast the next Insert.
        u8* pBlock = static_cast<u8*>(q_realloc(m_pData - QBYTES_HEADER, Size));
        if (!pBlock)
            return false;
        m_pData = pBlock + QBYTES_HEADER;
        // The length word moved with the block; only the capacity has to be rewritten.
        Header()[0] = Size;
    }
    return true;
}

// Makes room for one byte past the length but neither writes nor counts it. Testing the room first
// avoids a needless reallocation.
bool qbytestream::ReserveTerminator()
{
    const s32 Len = GetLength();
    if (m_pData && GetCapacity() - QBYTES_HEADER >= Len + 1)
        return true;
    return EnsureCapacity(Len + 1);
}

void qbytestream::Insert(s32 Pos, u8 Byte)
{
    Insert(Pos, &Byte, 1);
}

void qbytestream::Insert(s32 Pos, const void* pBytes, s32 n)
{
    if (n <= 0 || !pBytes)
        return;
    if (Owns(pBytes))
    {
        // Our own bytes: the block may move while it grows.
        qbytestream Copy(pBytes, n);
        // The copy lives in another block, so this nested call doesn't take the same branch again.
        Insert(Pos, Copy.m_pData, n);
        return;
    }
    const s32 Len = GetLength();
    // Subtracting from the limit tests the sum without overflowing. On failure nothing is inserted
    // and nothing is reported.
    if (n > INT_MAX - 32 - Len || !EnsureCapacity(Len + n))
        return;
    // A negative position inserts at the front, one past the end appends.
    Pos = qbytes_Clamp(Pos, 0, Len);
    // The tail must move before the new bytes land on it, and the areas may overlap. With Len 5,
    // Pos 2 and n 3, bytes 2..4 move to 5..7.
    std::memmove(m_pData + Pos + n, m_pData + Pos, static_cast<size_t>(Len - Pos));
    std::memcpy(m_pData + Pos, pBytes, static_cast<size_t>(n));
    Header()[1] = Len + n;
}

void qbytestream::Insert(s32 Pos, const qbytestream& Other)
{
    Insert(Pos, Other.m_pData, Other.GetLength());
}

// Out-of-range requests are trimmed: with 10 bytes, Pos 8 and n 5 remove 2. Returns the new
// length; the capacity stays.
s32 qbytestream::Delete(s32 Pos, s32 n)
{
    const s32 Len = GetLength();
    Pos = qbytes_Clamp(Pos, 0, Len);
    n = qbytes_Clamp(n, 0, Len - Pos);
    if (n)
    {
        std::memmove(m_pData + Pos, m_pData + Pos + n, static_cast<size_t>(Len - Pos - n));
        Header()[1] = Len - n;
    }
    return GetLength();
}

qbytestream& qbytestream::operator+=(const qbytestream& Other)
{
    Append(Other);
    return *this;
}

qbytestream& qbytestream::operator+=(char c)
{
    Append(static_cast<u8>(c));
    return *this;
}

qbytestream& qbytestream::operator+=(const char* pText)
{
    // The terminating zero isn't appended, and NULL adds nothing.
    if (pText)
        Append(pText, static_cast<s32>(std::strlen(pText)));
    return *this;
}

// Native byte order, which is little-endian on every machine we build for.
qbytestream& qbytestream::operator+=(s8 v) { Append(&v, 1); return *this; }
qbytestream& qbytestream::operator+=(u8 v) { Append(&v, 1); return *this; }
qbytestream& qbytestream::operator+=(s16 v) { Append(&v, 2); return *this; }
qbytestream& qbytestream::operator+=(u16 v) { Append(&v, 2); return *this; }
// The argument's type decides the size: an s32 of 1 appends the four bytes 01 00 00 00, a u8 of 1
// a single byte.
qbytestream& qbytestream::operator+=(s32 v) { Append(&v, 4); return *this; }
qbytestream& qbytestream::operator+=(u32 v) { Append(&v, 4); return *this; }
qbytestream& qbytestream::operator+=(f32 v) { Append(&v, 4); return *this; }

qbytestream& qbytestream::operator=(u8 Byte)
{
    Clear();
    Append(Byte);
    return *this;
}

qbytestream& qbytestream::operator=(const qbytestream& Other)
{
    // Without this test, Clear would empty the source before it is read.
    if (this == &Other)
        return *this;
    Clear();
    Append(Other);
    return *this;
}

qbytestream& qbytestream::operator=(qbytestream&& Other) noexcept
{
    if (this != &Other)
    {
        // Swapping needs no allocation; Other keeps our old block, emptied, and frees it in its
        // own destructor.
        u8* p = m_pData;
        m_pData = Other.m_pData;
        Other.m_pData = p;
        Other.Clear();
    }
    return *this;
}

s32 qbytestream::Find(u8 Byte, s32 Start) const
{
    const s32 Len = GetLength();
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i < Len; ++i)
        if (m_pData[i] == Byte)
            return i;
    return -1;
}

s32 qbytestream::Find(const qbytestream& Other, s32 Start) const
{
    const s32 Len = GetLength();
    const s32 OtherLen = Other.GetLength();
    if (OtherLen > Len)
        return -1;
    // An empty pattern matches at once and gives back Start unclamped.
    if (OtherLen == 0)
        return Start;
    if (Start < 0)
        Start = 0;
    // The last possible start is Len - OtherLen, 7 for 3 bytes in 10; the length test above keeps
    // this from going negative.
    for (s32 i = Start; i <= Len - OtherLen; ++i)
        if (std::memcmp(m_pData + i, Other.m_pData, static_cast<size_t>(OtherLen)) == 0)
            return i;
    return -1;
}

bool qbytestream::LoadFile(const char* pFileName)
{
    Q_FILE* pFile = q_fopen(pFileName, "rb");
    if (!pFile)
        return false;
    const s32 Length = q_flength(pFile);
    bool bOk = false;
    // Until this succeeds the old content is kept; afterwards the file replaces it.
    if (Length >= 0 && EnsureCapacity(Length))
    {
        const s32 Read = Length ? q_fread(m_pData, 1, Length, pFile) : 0;
        // A short read keeps the bytes that arrived, though the result is then false.
        Header()[1] = Read;
        bOk = (Read == Length);
    }
    q_fclose(pFile);
    return bOk;
}

bool qbytestream::SaveFile(const char* pFileName) const
{
    Q_FILE* pFile = q_fopen(pFileName, "wb");
    if (!pFile)
        return false;
    const s32 Len = GetLength();
    // An empty stream succeeds without a write and leaves an empty file.
    const bool bOk = Len == 0 || q_fwrite(m_pData, 1, Len, pFile) == Len;
    q_fclose(pFile);
    return bOk;
}
