// Shared by the raw animation and raw mesh readers and writers: a thin layer
// over text_in that bounds record counts by the file's size and delivers
// fields by literal field texts (their addresses stay the same for every
// record, which the reader's per-record call matching relies on).
#pragma once

#include <new>

#include "q_plus.h"
#include "q_types.h"
#include "q_vector.h"
#include "q_quaternion.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"

class rawtext_reader
{
public:
    // Opens the file; false (with one logged line naming pScope) when it
    // cannot be opened.
    bool Open(const char* pScope, const char* pFileName);
    // The same over a block of text (fuzzing and in-memory tools).
    bool OpenMemory(const char* pScope, const void* pData, s32 Size);
    void Close();

    // Next section header; false when no header is left.
    bool NextHeader();
    const char* HeaderName() const;
    // Records of the current section: 1 for a header without a count. A
    // count the file cannot hold (negative below -1, or more records than
    // half its bytes) gives -1, which callers refuse.
    s32 HeaderCount() const;
    bool IsHeader(const char* pName) const;
    // Reads the next record of the section.
    bool ReadRecord();
    // After NextHeader returned false: true when the data ended there, false
    // when a damaged header stopped the reading.
    bool AtEnd();

    // Each returns false and leaves the destination as it was when the field
    // is absent.
    bool GetS32(const char* pField, s32& Value);
    bool GetF32(const char* pField, f32& Value);
    bool GetV3(const char* pField, vector3& Value);
    bool GetQuat(const char* pField, quaternion& Value);
    bool GetF32x3(const char* pField, f32* pValues);
    bool GetS32x4(const char* pField, s32* pValues);
    bool GetF32x4(const char* pField, f32* pValues);
    bool GetF32x2(const char* pField, f32* pValues);
    bool GetSSS(const char* pField, char* pA, char* pB, char* pC); // 256 bytes each
    // Copies at most Size - 1 characters and always terminates.
    bool GetString(const char* pField, char* pDst, s32 Size);

    const char* FileName() const { return m_pFileName; }
    const char* Scope() const { return m_pScope; }

private:
    bool Declared(const char* pField) const;

    text_in m_In;
    s64 m_FileSize = 0;
    const char* m_pScope = "";
    const char* m_pFileName = "";
    bool m_bDamaged = false;
};

// Copies at most Size - 1 characters of pSrc and terminates.
void rawtext_CopyName(char* pDst, const char* pSrc, s32 Size);

// A value-initialised array of Count elements (freed with delete[]); NULL for
// a count of 0 or below, or when memory runs out.
template <class T> T* rawtext_NewArray(s64 Count)
{
    if (Count <= 0)
        return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(Count)]();
}

// Index of the bone named pName (any case) among pBones[0..NBones), or -1.
template <class BONE> s32 rawtext_FindBone(const BONE* pBones, s32 NBones, const char* pName)
{
    if (!pName)
        return -1;
    for (s32 i = 0; i < NBones; i++)
        if (!q_stricmp(pBones[i].Name, pName))
            return i;
    return -1;
}
