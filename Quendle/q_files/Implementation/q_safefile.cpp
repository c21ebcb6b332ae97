// Whole-file writes: temporary beside the target, flush, fsync, rename, then
// fsync of the folder so the rename itself survives a power cut.
#include "q_safefile.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Every path the system takes (PATH_MAX).
constexpr s32 SAFEFILE_PATH_SIZE = 4096;

// Syncs a file or folder to disk; false when it cannot be opened or synced.
bool safefile_SyncPath(const char* pPath, bool bFolder)
{
    const int Fd = ::open(pPath, bFolder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (Fd < 0)
        return false;
    const bool bOk = ::fsync(Fd) == 0;
    ::close(Fd);
    return bOk;
}

void safefile_FolderOf(const char* pPath, char* pBuf, s32 BufSize)
{
    const char* pSlash = std::strrchr(pPath, '/');
    if (!pSlash)
    {
        q_strncpy(pBuf, ".", BufSize);
        return;
    }
    s32 n = static_cast<s32>(pSlash - pPath);
    if (n == 0)
        n = 1; // "/name": the root
    if (n >= BufSize)
        n = BufSize - 1;
    std::memcpy(pBuf, pPath, n);
    pBuf[n] = 0;
}

bool safefile_EndsWith(const char* pText, s32 Len, const char* pEnd)
{
    const s32 EndLen = q_strlen(pEnd);
    if (Len < EndLen)
        return false;
    for (s32 i = 0; i < EndLen; i++)
    {
        char A = pText[Len - EndLen + i], B = pEnd[i];
        if (A >= 'A' && A <= 'Z')
            A = (char)(A - 'A' + 'a');
        if (B >= 'A' && B <= 'Z')
            B = (char)(B - 'A' + 'a');
        if (A != B)
            return false;
    }
    return true;
}

// Where the <name> of a temporary's file name starts and how long it is:
// false for no such name (no ".tmp" at the end, or nothing before it).
bool safefile_TempTarget(const char* pFileName, s32& Start, s32& Length)
{
    if (!pFileName)
        return false;
    const s32 Len = q_strlen(pFileName);
    if (!safefile_EndsWith(pFileName, Len, ".tmp"))
        return false;
    Start = pFileName[0] == '.' ? 1 : 0;
    Length = Len - 4 - Start;
    return Length > 0;
}
} // namespace

bool q_SafeTempName(const char* pPath, char* pBuf, s32 BufSize)
{
    if (!pPath || !pBuf || BufSize <= 0)
        return false;
    const char* pSlash = std::strrchr(pPath, '/');
    const s32 DirLen = pSlash ? static_cast<s32>(pSlash - pPath) + 1 : 0;
    // Hidden, so folder listings skip it, and without the file's extension at
    // its end, so nothing takes it for the file itself.
    const s32 n = q_sprintf(pBuf, static_cast<size_t>(BufSize), "%.*s.%s.tmp", DirLen, pPath, pPath + DirLen);
    return n > 0 && n < BufSize;
}

bool q_SafeCommit(const char* pTemp, const char* pPath)
{
    if (!pTemp || !pPath)
        return false;
    if (!safefile_SyncPath(pTemp, false))
    {
        q_DebugMsg("q_SafeCommit: cannot sync \"%s\": %s\n", pTemp, std::strerror(errno));
        return false;
    }
    if (std::rename(pTemp, pPath) != 0)
    {
        q_DebugMsg("q_SafeCommit: cannot rename \"%s\" to \"%s\": %s\n", pTemp, pPath, std::strerror(errno));
        return false;
    }
    char Folder[SAFEFILE_PATH_SIZE];
    safefile_FolderOf(pPath, Folder, sizeof(Folder));
    safefile_SyncPath(Folder, true); // best effort: the rename itself is done
    return true;
}

bool q_SafeWriteFile(const char* pPath, const void* pData, s32 Size)
{
    char Temp[SAFEFILE_PATH_SIZE];
    if (!pPath || Size < 0 || (Size > 0 && !pData) || !q_SafeTempName(pPath, Temp, sizeof(Temp)))
        return false;
    q_SafeRemoveStale(pPath);
    errno = 0;
    Q_FILE* pFile = q_fopen(Temp, "wb");
    if (!pFile)
    {
        // The system's reason where the open had one (a folder that is not
        // there, a read-only disk); a name the file layer refused has its own line.
        const int Error = errno;
        q_DebugMsg("q_SafeWriteFile: cannot create \"%s\"%s%s\n", Temp, Error ? ": " : "",
                   Error ? std::strerror(Error) : "");
        return false;
    }
    bool bOk = Size == 0 || q_fwrite(pData, 1, Size, pFile) == Size;
    bOk = q_fflush(pFile) == 0 && bOk;
    q_fclose(pFile);
    if (!bOk)
        q_DebugMsg("q_SafeWriteFile: writing \"%s\" failed; \"%s\" is unchanged\n", Temp, pPath);
    if (!bOk || !q_SafeCommit(Temp, pPath))
    {
        std::remove(Temp);
        return false;
    }
    return true;
}

void q_SafeRemoveStale(const char* pPath)
{
    char Temp[SAFEFILE_PATH_SIZE];
    if (!pPath)
        return;
    // unlink, not remove: a folder of that name is never taken away, and a
    // link goes without what it points to.
    if (q_SafeTempName(pPath, Temp, sizeof(Temp)) && ::unlink(Temp) == 0)
        q_DebugMsg("q_SafeRemoveStale: removed \"%s\", left by a run stopped while writing \"%s\"\n", Temp, pPath);
    const s32 n = q_sprintf(Temp, sizeof(Temp), "%s.tmp", pPath);
    if (n > 0 && n < (s32)sizeof(Temp) && ::unlink(Temp) == 0)
        q_DebugMsg("q_SafeRemoveStale: removed \"%s\", left by a run stopped while writing \"%s\"\n", Temp, pPath);
}

bool q_IsSafeTempOf(const char* pFileName, const char* pExtension)
{
    s32 Start = 0, Length = 0;
    if (!pExtension || !safefile_TempTarget(pFileName, Start, Length))
        return false;
    // A name must remain before the extension.
    return Length > q_strlen(pExtension) && safefile_EndsWith(pFileName, Start + Length, pExtension);
}

bool q_SafeTempTarget(const char* pFileName, char* pBuf, s32 BufSize)
{
    s32 Start = 0, Length = 0;
    if (!pBuf || BufSize <= 0 || !safefile_TempTarget(pFileName, Start, Length) || Length >= BufSize)
        return false;
    std::memcpy(pBuf, pFileName + Start, static_cast<size_t>(Length));
    pBuf[Length] = 0;
    return true;
}
