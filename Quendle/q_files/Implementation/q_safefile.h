// Whole-file writes that never lose the previous file: the bytes go to a
// hidden temporary beside the target (".<name>.tmp"), are flushed and synced,
// then renamed over the name. Plain functions; any thread.
#pragma once

#include "q_types.h"

// The hidden temporary name used for pPath: ".<name>.tmp" in its folder.
bool q_SafeTempName(const char* pPath, char* pBuf, s32 BufSize);

// Syncs pTemp, renames it over pPath and syncs the folder. False (logged)
// when it cannot; pTemp is then left for the caller to remove.
bool q_SafeCommit(const char* pTemp, const char* pPath);

// Writes Size bytes as pPath through the temporary. False (logged, no
// temporary left, the old file unchanged) on any failure.
bool q_SafeWriteFile(const char* pPath, const void* pData, s32 Size);

// Removes what a run killed while writing pPath left behind: its hidden
// temporary and the older visible "<name>.tmp".
void q_SafeRemoveStale(const char* pPath);

// True for a temporary name of q_SafeTempName (".<name>.tmp") or the older
// "<name>.tmp" whose <name> ends in pExtension (".qbmp"; case ignored).
bool q_IsSafeTempOf(const char* pFileName, const char* pExtension);

// The <name> of a file name of such a temporary (".<name>.tmp" or
// "<name>.tmp", ".tmp" in any letter case): the file it replaces. False for
// any other name, or when <name> does not fit BufSize.
bool q_SafeTempTarget(const char* pFileName, char* pBuf, s32 BufSize);
