// Writer of DFS archives: an index "NAME.DFS" and data parts "NAME.000",
// "NAME.001", ... Used by the dumkin-data tool, tests and benchmarks to build
// archives. Not thread-safe; one writer per thread.
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

class dfs_writer
{
public:
    // SectorSize: alignment of each file inside its part. PartSize: most bytes
    // per part (0 = one part); a file is never split, so a larger file gets a
    // part of its own.
    explicit dfs_writer(s32 SectorSize = 2048, s64 PartSize = 0);

    // Names are stored normalised (upper case, single backslashes). False on
    // an empty or duplicate name.
    bool AddFile(const char* pName, const void* pData, s32 Length);
    // The bytes are read from Path when the archive is written.
    bool AddFileFromDisk(const char* pName, const std::string& Path);
    // Every file below Folder, named by its path relative to Folder.
    bool AddFolder(const std::string& Folder);

    // Writes BasePath + ".DFS" and the parts BasePath + ".%03d".
    bool Write(const std::string& BasePath);
    s32 GetPartCount() const { return m_PartCount; }
    const std::string& GetError() const { return m_Error; }

private:
    struct file
    {
        std::string Name; // normalised
        std::vector<u8> Data;
        std::string SourcePath; // when not empty, the bytes come from here
        s64 Length;
    };
    bool Add(const char* pName, file&& f);
    bool Fail(const std::string& Text);

    s32 m_SectorSize;
    s64 m_PartSize;
    std::vector<file> m_Files;
    s32 m_PartCount = 0;
    std::string m_Error;
};
