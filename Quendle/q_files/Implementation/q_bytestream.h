// qbytestream: a growable byte buffer held as one pointer whose block carries
// its capacity and length, with native-order (little-endian) typed appends and
// whole-file load and save. No lock; one thread at a time per stream.
#pragma once

#include "q_types.h"

class qbytestream
{
public:
    qbytestream();
    qbytestream(const void* pBytes, s32 n);
    qbytestream(const qbytestream& Other);
    qbytestream(qbytestream&& Other) noexcept;
    ~qbytestream();

    s32 GetLength() const;
    // Size of the whole block in bytes, its two header words included.
    s32 GetCapacity() const;
    u8* GetBuffer() { return m_pData; }
    const u8* GetBuffer() const { return m_pData; }

    void Clear();
    // Sizes the block for n data bytes ((n + 8) rounded up to 16); false when
    // the heap refused (the stream is then unchanged).
    bool EnsureCapacity(s32 n);
    bool ReserveTerminator();

    void Insert(s32 Pos, u8 Byte);
    void Insert(s32 Pos, const void* pBytes, s32 n);
    void Insert(s32 Pos, const qbytestream& Other);
    // Returns the new length.
    s32 Delete(s32 Pos, s32 n);
    void Append(u8 Byte) { Insert(GetLength(), Byte); }
    void Append(const void* pBytes, s32 n) { Insert(GetLength(), pBytes, n); }
    void Append(const qbytestream& Other) { Insert(GetLength(), Other); }

    qbytestream& operator+=(const qbytestream& Other);
    qbytestream& operator+=(char c);
    // The characters without the terminating zero.
    qbytestream& operator+=(const char* pText);
    qbytestream& operator+=(s8 v);
    qbytestream& operator+=(u8 v);
    qbytestream& operator+=(s16 v);
    qbytestream& operator+=(u16 v);
    qbytestream& operator+=(s32 v);
    qbytestream& operator+=(u32 v);
    qbytestream& operator+=(f32 v);

    qbytestream& operator=(u8 Byte);
    qbytestream& operator=(const qbytestream& Other);
    qbytestream& operator=(qbytestream&& Other) noexcept;

    // Index of the first match at or after Start, else -1.
    s32 Find(u8 Byte, s32 Start = 0) const;
    s32 Find(const qbytestream& Other, s32 Start = 0) const;

    // True when every byte was read; a missing file leaves the stream as it was.
    bool LoadFile(const char* pFileName);
    bool SaveFile(const char* pFileName) const;

    u8& operator[](s32 Index) { return m_pData[Index]; }
    u8 operator[](s32 Index) const { return m_pData[Index]; }

private:
    s32* Header() const;
    bool Owns(const void* p) const;

    // First data byte; the capacity and length words lie just before it.
    u8* m_pData;
};
