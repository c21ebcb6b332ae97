// bin_out: writer of binary field files. Keeps every header, record and field
// in memory and writes the little-endian file and, on request, a byte-swapped
// copy when closed. One writer belongs to one thread at a time.
#pragma once

#include "q_types.h"

struct Q_FILE;
struct vector3;
struct radian3;
struct quaternion;
struct bbox;
struct qcolor;

class bin_out
{
public:
    bin_out();
    ~bin_out();
    bin_out(const bin_out&) = delete;
    bin_out& operator=(const bin_out&) = delete;

    // Creates each file that is named ("wb"); false (and nothing open) when
    // one cannot be created.
    bool OpenFile(const char* pNativeName, const char* pSwappedName = nullptr);
    // Writes the open files, closes them and frees everything.
    void Close();

    void AddHeader(const char* pName, s32 Value);
    // "name:letters", then one value per letter: `d` s32, `f` f64, `s`
    // const char*, `g` two u32 (low, high).
    void AddField(const char* pFieldText, ...);
    void AddEndLine();

    void AddVector3(const char* pName, const vector3& V);
    void AddColor(const char* pName, const qcolor& C);
    void AddF32(const char* pName, f32 F);
    void AddS32(const char* pName, s32 I);
    void AddString(const char* pName, const char* pStr);
    void AddBBox(const char* pName, const bbox& B);
    void AddRadian3(const char* pName, const radian3& R);
    void AddQuaternion(const char* pName, const quaternion& Q);
    void AddBool(const char* pName, qbool B);
    // High word in the upper 32 bits.
    void AddGuid(const char* pName, u64 G);

    // Lays out and writes the whole file (native or byte-swapped); nothing
    // when there is no header. False on a short write.
    bool WriteFile(bool bSwapped, Q_FILE* pFile);

    // The file image itself (for tools and tests).
    void BuildImage(bool bSwapped, void (*pAppend)(void* pUser, const void* pData, s32 Size), void* pUser) const;

private:
    struct state;
    s32 InternString(const char* pText);

    Q_FILE* m_pNative = nullptr;
    Q_FILE* m_pSwapped = nullptr;
    state* m_pState = nullptr;
};
