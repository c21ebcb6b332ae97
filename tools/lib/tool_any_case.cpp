// Data file names in any letter case (see the header).
#include "tool_any_case.h"

#include "Quendle/Bravik/IOManager/io_path.h"

namespace
{
q_fopen_fn s_ToolAnyCaseOpen = nullptr; // the open hook of the live tool_any_case_files' predecessor

Q_FILE* toolanycase_Open(const char* pName, const char* pMode)
{
    char Path[IO_HOST_PATH_SIZE]; // every path the system opens
    if (pName && (!pMode || pMode[0] == 'r') && io_ResolvePath("", pName, false, Path, sizeof(Path), "any case"))
        return s_ToolAnyCaseOpen(Path, pMode);
    return s_ToolAnyCaseOpen(pName, pMode);
}
} // namespace

tool_any_case_files::tool_any_case_files()
{
    q_GetFileHooks(&m_Open, &m_Close, &m_Read, &m_Write, &m_Seek, &m_Tell, &m_Flush, &m_Eof, &m_Length);
    if (!m_Open)
    {
        q_FileInit();
        q_GetFileHooks(&m_Open, &m_Close, &m_Read, &m_Write, &m_Seek, &m_Tell, &m_Flush, &m_Eof, &m_Length);
    }
    s_ToolAnyCaseOpen = m_Open;
    q_SetFileHooks(toolanycase_Open, m_Close, m_Read, m_Write, m_Seek, m_Tell, m_Flush, m_Eof, m_Length);
}

tool_any_case_files::~tool_any_case_files()
{
    q_SetFileHooks(m_Open, m_Close, m_Read, m_Write, m_Seek, m_Tell, m_Flush, m_Eof, m_Length);
}
