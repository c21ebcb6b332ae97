// text_in: reader of typed text property files (sections of a header, a typed
// field declaration and records, one value token per type letter). Built on
// the tokenizer; one reader belongs to one thread at a time.
#pragma once

#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "q_types.h"

struct Q_FILE;
struct vector3;
struct radian3;
struct quaternion;
struct bbox;
struct qcolor;

constexpr s32 TEXTIN_MAX_NAME = 255;    // characters of section and field names
constexpr s32 TEXTIN_MAX_STRING = 255;  // characters of a string value
constexpr s32 TEXTIN_MAX_TYPES = 16;    // type letters of one field
constexpr s32 TEXTIN_MAX_STRINGS = 4;   // `s` letters of one field
constexpr s32 TEXTIN_MAX_GUIDS = 1;     // `g` letters of one field

// Type codes of a declared field's letters.
enum
{
    TEXTIN_TYPE_FLOAT = 1,
    TEXTIN_TYPE_INT = 2,
    TEXTIN_TYPE_STRING = 3,
    TEXTIN_TYPE_GUID = 4,
};

class text_in
{
public:
    text_in();
    virtual ~text_in();
    text_in(const text_in&) = delete;
    text_in& operator=(const text_in&) = delete;

    // A named file, read through the tokenizer's 1 MB window.
    bool OpenFile(const char* pFileName);
    // The rest of an open file, read into memory at once (the caller keeps
    // the file).
    bool OpenFile(Q_FILE* pFile);
    // A copy of a block of text.
    bool OpenMemory(const void* pData, s32 Size);
    void CloseFile();

    // Next section header and its declaration block; false at the end.
    bool ReadHeader();
    bool ReadAllFields();
    // Next record of the current section.
    bool ReadFields();
    bool SkipToNextHeader();
    bool Rewind();

    // Values of one field of the current record. pFieldText is "name:letters";
    // one destination per letter: f32*, s32*, char* of at least 256 bytes,
    // or u32[2] (low word, high word) for a GUID. Every record of a section
    // must make the same calls in the same order. A field with a float that
    // is not a finite number was logged when its record was read and is not
    // delivered (false; the typed getters below likewise).
    bool GetField(const char* pFieldText, ...);
    // The same with every value delivered as text into char buffers of at
    // least 256 bytes ("%f", "%d", strings as they are, GUIDs "%08X:%08X").
    bool GetFieldAsString(const char* pFieldText, ...);

    bool GetVector3(const char* pName, vector3& V);
    bool GetColor(const char* pName, qcolor& C);
    bool GetF32(const char* pName, f32& F);
    bool GetS32(const char* pName, s32& I);
    // Copies at most MaxLen - 1 characters and a terminator.
    bool GetString(const char* pName, char* pStr, s32 MaxLen = TEXTIN_MAX_STRING + 1);
    // True when the string the last GetString delivered was longer in the
    // file than 255 characters (the record kept only its start): a caller
    // for whom the start of a text means something else refuses it.
    bool WasLastStringCut() const { return m_bLastStringCut; }
    bool GetBBox(const char* pName, bbox& B);
    bool GetRadian3(const char* pName, radian3& R);
    bool GetQuaternion(const char* pName, quaternion& Q);
    bool GetBool(const char* pName, qbool& B);
    // High word in the upper 32 bits.
    bool GetGuid(const char* pName, u64& G);

    // Declared fields of the current section.
    s32 FindField(const char* pName) const;
    s32 GetFieldTypeCount(const char* pName) const;
    bool GetFieldTypeStr(s32 Index, char* pBuffer) const; // pBuffer: at least 17 bytes
    bool GetFieldTypeStr(const char* pName, char* pBuffer) const;
    s32 GetFieldCount() const { return m_nFields; }
    const char* GetFieldName(s32 Index) const;
    // Type code (TEXTIN_TYPE_*) of a declared field's letter, 0 outside.
    s32 GetFieldType(s32 Index, s32 Letter) const;

    // Raw values of the current record by declared field index and the n-th
    // value of that kind in the field (for tools that walk every field).
    f32 GetRecordF32(s32 Field, s32 n) const;
    s32 GetRecordS32(s32 Field, s32 n) const;
    const char* GetRecordString(s32 Field, s32 n) const;
    u64 GetRecordGuid(s32 Field) const;

    const char* GetHeaderName() const { return m_HeaderName; }
    s32 GetHeaderCount() const { return m_HeaderCount; }
    s32 GetRecordsRead() const { return m_RecordsRead; }
    // The most records the rest of the data can hold for the current section
    // (one for a section without fields): a bound for the declared count.
    s32 GetRecordRoom() const { return m_RecordRoom; }
    s32 GetLine() const { return m_Tokenizer.GetLine(); }

    // Every failure goes through here: the message is kept as the last error,
    // counted and sent to the debug output with the file and line. Returns
    // false. A tool may override it to print the messages itself.
    virtual bool ReportError(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    const char* GetLastError() const { return m_LastError; }
    s32 GetErrorCount() const { return m_ErrorCount; }

    // Compares a declared name with the first Length characters of a text,
    // without regard to case; 0 when equal.
    s32 Stricmp(const char* pName, const char* pText, s32 Length) const;

private:
    struct field_decl;
    struct field_values;
    struct resolved_call;
    struct string_slot;

    bool BoundRecordCount();
    // The declared field of a typed getter's call, or -1 (see TextIn.cpp).
    s32 TypedCall(const char* pName, const char* pLetters, s32 nLetters, const s32* pCodes, u64 Sig);
    s32 TypedCallChecked(const char* pName, const char* pLetters, s32 nLetters, const s32* pCodes);
    bool TypedFloats(s32 Index, f32* pOut, s32 n);
    void TypedInts(s32 Index, s32* pOut, s32 n);
    const char* DeclName(s32 Index) const;
    bool ResolveCall(const char* pFieldText, bool bByAddress, s32& FieldIndex);
    void FreeSection();
    void ResetTokenizer();

    tokenizer m_Tokenizer;
    char m_HeaderName[TEXTIN_MAX_NAME + 1] = {};
    s32 m_HeaderCount = -1;
    s32 m_RecordRoom = 0;
    s32 m_RecordsRead = 0;
    s32 m_CallIndex = 0;

    field_decl* m_pFields = nullptr;
    s32 m_nFields = 0;
    s32 m_nFieldsAlloc = 0;
    // Names of the declared fields, one after the other with their zeros.
    char* m_pNames = nullptr;
    s32 m_nNamesUsed = 0;
    s32 m_nNamesAlloc = 0;
    s32 m_nStringSlots = 0; // `s` letters declared in the section
    field_values* m_pValues = nullptr;
    s32 m_nValuesAlloc = 0;
    string_slot* m_pStrings = nullptr;
    s32 m_nStringsAlloc = 0;
    resolved_call* m_pCalls = nullptr;
    s32 m_nCalls = 0;
    s32 m_nCallsAlloc = 0;

    char m_LastError[512] = {};
    s32 m_ErrorCount = 0;
    bool m_bLastStringCut = false;
};
