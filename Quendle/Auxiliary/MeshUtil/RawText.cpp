// The text_in layer shared by the raw animation and raw mesh readers.
#include "RawText_local.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

void rawtext_CopyName(char* pDst, const char* pSrc, s32 Size)
{
    if (Size <= 0)
        return;
    s32 n = 0;
    if (pSrc)
        while (n < Size - 1 && pSrc[n])
        {
            pDst[n] = pSrc[n];
            n++;
        }
    pDst[n] = 0;
}

bool rawtext_reader::Open(const char* pScope, const char* pFileName)
{
    m_pScope = pScope;
    m_pFileName = pFileName ? pFileName : "(NULL)";
    // The size bounds every record count: a record of any section takes at
    // least a couple of bytes, so a count above half the file is a lie.
    Q_FILE* f = pFileName ? q_fopen(pFileName, "rb") : nullptr;
    if (!f)
    {
        q_DebugMsg("%s: %s: Unable to open file\n", m_pScope, m_pFileName);
        return false;
    }
    m_FileSize = q_flength(f);
    q_fclose(f);
    if (!m_In.OpenFile(pFileName))
    {
        q_DebugMsg("%s: %s: Unable to open file\n", m_pScope, m_pFileName);
        return false;
    }
    return true;
}

bool rawtext_reader::OpenMemory(const char* pScope, const void* pData, s32 Size)
{
    m_pScope = pScope;
    m_pFileName = "<memory>";
    m_FileSize = Size;
    if (!m_In.OpenMemory(pData, Size))
    {
        q_DebugMsg("%s: %s: Unable to open file\n", m_pScope, m_pFileName);
        return false;
    }
    return true;
}

void rawtext_reader::Close()
{
    m_In.CloseFile();
}

bool rawtext_reader::NextHeader()
{
    // The reader stops at the end of the data without a message, and on a
    // damaged header with one.
    s32 Errors = m_In.GetErrorCount();
    if (m_In.ReadHeader())
        return true;
    m_bDamaged = m_In.GetErrorCount() != Errors;
    // A header whose declaration block never comes (a file cut after it)
    // ends the reading without a message from the text reader: it is no end
    // of the data but a damaged section.
    if (!m_bDamaged && m_In.GetHeaderName()[0])
    {
        q_DebugMsg("%s: %s: section %s ends before its field list\n", m_pScope, m_pFileName, m_In.GetHeaderName());
        m_bDamaged = true;
    }
    return false;
}

const char* rawtext_reader::HeaderName() const
{
    return m_In.GetHeaderName();
}

s32 rawtext_reader::HeaderCount() const
{
    s32 Count = m_In.GetHeaderCount();
    if (Count < 0)
        return 1;
    if (static_cast<s64>(Count) * 2 > m_FileSize)
        return -1;
    return Count;
}

bool rawtext_reader::IsHeader(const char* pName) const
{
    return !q_stricmp(m_In.GetHeaderName(), pName);
}

bool rawtext_reader::ReadRecord()
{
    if (m_In.ReadFields())
        return true;
    q_DebugMsg("%s: %s: record %d of section %s could not be read\n", m_pScope, m_pFileName, m_In.GetRecordsRead(),
               m_In.GetHeaderName());
    return false;
}

bool rawtext_reader::AtEnd()
{
    return !m_bDamaged;
}

bool rawtext_reader::Declared(const char* pField) const
{
    // Optional fields are often absent: asking only for declared ones keeps
    // the reader from reporting each of them.
    char Name[TEXTIN_MAX_NAME + 1];
    s32 n = 0;
    while (pField[n] && pField[n] != ':' && n < TEXTIN_MAX_NAME)
    {
        Name[n] = pField[n];
        n++;
    }
    Name[n] = 0;
    return m_In.FindField(Name) >= 0;
}

bool rawtext_reader::GetS32(const char* pField, s32& Value)
{
    if (!Declared(pField))
        return false;
    s32 v;
    if (!m_In.GetField(pField, &v))
        return false;
    Value = v;
    return true;
}

bool rawtext_reader::GetF32(const char* pField, f32& Value)
{
    if (!Declared(pField))
        return false;
    f32 v;
    if (!m_In.GetField(pField, &v))
        return false;
    Value = v;
    return true;
}

bool rawtext_reader::GetV3(const char* pField, vector3& Value)
{
    if (!Declared(pField))
        return false;
    f32 v[3];
    if (!m_In.GetField(pField, &v[0], &v[1], &v[2]))
        return false;
    Value.Set(v[0], v[1], v[2]);
    return true;
}

bool rawtext_reader::GetQuat(const char* pField, quaternion& Value)
{
    if (!Declared(pField))
        return false;
    f32 v[4];
    if (!m_In.GetField(pField, &v[0], &v[1], &v[2], &v[3]))
        return false;
    Value.Set(v[0], v[1], v[2], v[3]);
    return true;
}

bool rawtext_reader::GetF32x2(const char* pField, f32* pValues)
{
    if (!Declared(pField))
        return false;
    f32 v[2];
    if (!m_In.GetField(pField, &v[0], &v[1]))
        return false;
    pValues[0] = v[0];
    pValues[1] = v[1];
    return true;
}

bool rawtext_reader::GetF32x3(const char* pField, f32* pValues)
{
    if (!Declared(pField))
        return false;
    f32 v[3];
    if (!m_In.GetField(pField, &v[0], &v[1], &v[2]))
        return false;
    for (s32 i = 0; i < 3; i++)
        pValues[i] = v[i];
    return true;
}

bool rawtext_reader::GetF32x4(const char* pField, f32* pValues)
{
    if (!Declared(pField))
        return false;
    f32 v[4];
    if (!m_In.GetField(pField, &v[0], &v[1], &v[2], &v[3]))
        return false;
    for (s32 i = 0; i < 4; i++)
        pValues[i] = v[i];
    return true;
}

bool rawtext_reader::GetS32x4(const char* pField, s32* pValues)
{
    if (!Declared(pField))
        return false;
    s32 v[4];
    if (!m_In.GetField(pField, &v[0], &v[1], &v[2], &v[3]))
        return false;
    for (s32 i = 0; i < 4; i++)
        pValues[i] = v[i];
    return true;
}

bool rawtext_reader::GetSSS(const char* pField, char* pA, char* pB, char* pC)
{
    if (!Declared(pField))
        return false;
    return m_In.GetField(pField, pA, pB, pC);
}

bool rawtext_reader::GetString(const char* pField, char* pDst, s32 Size)
{
    if (!Declared(pField))
        return false;
    char Buffer[TEXTIN_MAX_STRING + 1];
    if (!m_In.GetField(pField, Buffer))
        return false;
    Buffer[TEXTIN_MAX_STRING] = 0;
    rawtext_CopyName(pDst, Buffer, Size);
    return true;
}
