// text_out: writer of typed text property files with aligned columns. Keeps
// one section in memory and writes it when its last line ends. One writer
// belongs to one thread at a time.
#pragma once

#include "q_types.h"

struct Q_FILE;
struct vector3;
struct radian3;
struct quaternion;
struct bbox;
struct qcolor;

constexpr s32 TEXTOUT_MAX_FIELDS = 256;  // fields of one section
constexpr s32 TEXTOUT_MAX_LETTERS = 64;  // type letters of one field
constexpr s32 TEXTOUT_MAX_STRING = 255;  // characters of a string value

// One value of AddFieldArray: `f` in F, `d` in W[1], `s` in pS, `g` in W[0]
// (low word) and W[1] (high word).
union text_slot
{
    f64 F;
    const char* pS;
    s32 W[2];
};

class text_out
{
public:
    text_out();
    ~text_out();
    text_out(const text_out&) = delete;
    text_out& operator=(const text_out&) = delete;

    // Creates the file ("wt"); false when it cannot.
    bool OpenFile(const char* pFileName);
    // Writes to an already open file; CloseFile closes it.
    void SetFile(Q_FILE* pFile);
    void CloseFile();

    // A section of Count lines; a negative count writes "[ name ]" and one
    // line; 0 writes the empty section at once.
    void AddHeader(const char* pName, s32 Count);
    // One field of the current line: "name:letters", then one value per
    // letter: `d` s32, `f` f64, `s` const char*, `g` two u32 (low, high).
    void AddField(const char* pFieldText, ...);
    void AddFieldArray(const char* pFieldText, s32 Count, const text_slot* pSlots);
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

    // Problems met while writing (over-long strings cut, fields beyond the
    // limits or the first line's declaration refused).
    s32 GetErrorCount() const { return m_ErrorCount; }

private:
    struct state;
    void AddSlots(const char* pFieldText, s32 Count, const text_slot* pSlots);
    void WriteSection();
    void Error(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);

    Q_FILE* m_pFile = nullptr;
    state* m_pState = nullptr;
    s32 m_ErrorCount = 0;
};
