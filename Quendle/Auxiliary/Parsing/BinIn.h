// bin_in: reader of binary field files (a string table, then headers with
// records of named, typed fields). Every count, size, index and offset is
// checked against the file. One reader belongs to one thread at a time.
#pragma once

#include "q_types.h"

struct Q_FILE;
struct vector3;
struct radian3;
struct quaternion;
struct bbox;
struct qcolor;

constexpr u32 BINFIELD_MAGIC = 666;
constexpr u32 BINFIELD_MAGIC_SWAPPED = 0x9A020000;
constexpr s32 BININ_CACHE_SIZE = 65536;
constexpr s32 BININ_STRING_SIZE = 256; // bytes GetField delivers for an `s` letter

class bin_in
{
public:
    bin_in();
    ~bin_in();
    bin_in(const bin_in&) = delete;
    bin_in& operator=(const bin_in&) = delete;

    // False for a missing, empty or malformed file, or one that does not
    // start with 666 and 0 (the byte-swapped copy among them).
    bool OpenFile(const char* pFileName);
    void CloseFile();

    // Next header (by the previous header's next offset); false after the
    // last. A header whose count or name cannot be right is logged and read
    // as an empty table (no records), so the tables after it still load.
    bool ReadHeader();
    // Headers refused that way since the file was opened.
    s32 GetSkippedTables() const { return m_SkippedTables; }
    // A header or record of the file lay past its end (a cut file, or a
    // chain of headers that leaves it): what follows could not be read.
    bool IsCutShort() const { return m_bCutShort; }
    // The last refusal's text (without the file name), "" when none; kept
    // after CloseFile, as are the two counts above, until the next open.
    const char* GetLastError() const { return m_LastError; }
    // The record at the read position; false when it does not fit the file
    // or its fields do not tile it.
    bool ReadFields();
    bool SkipToNextHeader() { return true; }

    // Makes the field of that name ("name" or "name:letters", any case) the
    // current one, searching onwards from the current field.
    bool FindField(const char* pFieldText);
    // "name:letters", then one destination per letter: f32*, s32*, char*
    // of BININ_STRING_SIZE bytes (longer strings are cut), u32[2] for `g`
    // (low word, high word). False, with nothing delivered, when the field
    // is absent or its data is shorter than the letters ask, or (logged) a
    // float of it is not a finite number; so are the typed getters below.
    bool GetField(const char* pFieldText, ...);

    bool GetVector3(const char* pName, vector3& V);
    bool GetColor(const char* pName, qcolor& C);
    bool GetF32(const char* pName, f32& F);
    bool GetS32(const char* pName, s32& I);
    bool GetBool(const char* pName, qbool& B);
    // Copies at most MaxLen - 1 characters and a terminator.
    bool GetString(const char* pName, char* pStr, s32 MaxLen);
    bool GetBBox(const char* pName, bbox& B);
    bool GetRadian3(const char* pName, radian3& R);
    bool GetQuaternion(const char* pName, quaternion& Q);
    // High word in the upper 32 bits.
    bool GetGuid(const char* pName, u64& G);

    // Positioned reads through the cache, bounded by the file length.
    bool FileSeek(s32 Offset);
    bool FileRead(void* pDst, s32 Count);

    const char* GetHeaderName() const;
    s32 GetHeaderValue() const { return m_HeaderValue; }
    s32 GetFileLength() const { return m_Length; }
    s32 GetStringCount() const { return m_nStrings; }
    const char* GetTableString(s32 Index) const;

    // Fields of the current record, for tools that walk them all.
    s32 GetFieldCount() const { return m_nFields; }
    const char* GetFieldText(s32 Index) const;
    s32 GetFieldSize(s32 Index) const;
    const u8* GetFieldData(s32 Index) const;

private:
    struct field_ref
    {
        s32 Text;     // string index
        s32 Size;     // data size
        s32 Offset;   // of the data in the record
        s32 NameId;   // the text's name (see string_name)
    };
    // What lookups need of a string, in one place: where it starts, the
    // length of its name (the text up to ':'), the name's id (shared by the
    // strings of one name in any case) and its upper-case copy.
    struct string_name
    {
        s32 Offset; // in m_pStrings
        s32 Length;
        s32 Id;
        s32 Upper; // in m_pUpperNames
    };
    struct item;

    bool Fail(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    bool SkipTable(u32 Next);
    bool FiniteFloats(const char* pFieldText, const u8* p, s32 n);
    bool Fetch(const char* pFieldText, const char* pLetters, item* pItems, s32 nItems);
    const u8* FieldWords(const char* pFieldText, s32 Bytes);
    bool ReadU32(u32& Value);
    bool BuildNames();
    bool NameIs(s32 Text, const char* pFieldText) const;
    bool NameIsFolded(s32 Text, const char* pFieldText) const;
    s32 FindNameId(const char* pFieldText) const;
    bool Seek(const char* pFieldText);
    bool SeekOther(const char* pFieldText);
    bool SeekFresh(const char* pFieldText);
    bool SeekNameId(s32 Cur, s32 Id);
    void KeepRecord();

    Q_FILE* m_pFile = nullptr;
    char m_FileName[64] = {};
    s32 m_Length = 0;
    s32 m_Pos = 0;
    u8* m_pCache = nullptr;
    s32 m_CacheOffset = 0;
    s32 m_CacheValid = 0;
    s32 m_FilePos = -1; // where the file stands after the last refill, -1 unknown

    char* m_pStrings = nullptr; // the string block, zero-terminated
    s32* m_pStringOffsets = nullptr;
    s32 m_nStrings = 0;
    s32 m_FirstHeader = 0;
    s32 m_NextHeader = 0;

    s32 m_HeaderName = -1;
    s32 m_HeaderValue = 0;
    s32 m_SkippedTables = 0;
    s32 m_RecordAt = 0; // offset of the current record, for messages
    bool m_bCutShort = false;
    char m_LastError[300] = {};

    u8* m_pRecord = nullptr;
    s32 m_RecordAlloc = 0;
    // The current record's bytes: in the read cache while they lie there
    // whole, else in m_pRecord (KeepRecord moves them before a refill).
    const u8* m_pRecordData = nullptr;
    s32 m_RecordSize = 0;
    bool m_bRecordInCache = false;

    // Field names, read once per file: per string its name (the text up to
    // ':') in upper case, and a name id shared by the strings of one name;
    // a hash table of the names finds the id of a requested name.
    char* m_pUpperNames = nullptr;
    string_name* m_pNames = nullptr; // per string
    s32* m_pNameTable = nullptr; // open addressing: a string of each name, or -1
    s32 m_NameTableMask = 0;
    bool m_bFreshRecord = false; // no lookup since ReadFields
    // The answer to a request for the first field's name right after
    // ReadFields: the next field of that name after the first, else the first.
    s32 m_FreshMatch = 0;
    field_ref* m_pFields = nullptr;
    // The size of the record whose fields m_pFields holds, -1 when none: a
    // record of that size whose field headers match it keeps the table.
    s32 m_LayoutSize = -1;
    s32 m_nLayoutFields = 0;
    s32 m_nFields = 0;
    s32 m_nFieldsAlloc = 0;
    s32 m_CurField = -1;
};
