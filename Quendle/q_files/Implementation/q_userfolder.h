// The user's own folders (settings, data, cache: the XDG base folders) as
// absolute paths without "." or ".." components, which the file layer would
// refuse in a name. The user's value is taken as given: a ".." in it means
// what it means to the system. Any thread.
#pragma once

#include "q_types.h"

// A user's folder is taken when its path is shorter than Q_USER_FOLDER_SIZE
// (the callers' folder buffers); the path of a file in the game's folder
// below it (a save, its picture, a settings file, the lock, a capture, and a
// temporary beside each) always fits in Q_USER_PATH_SIZE. So does the path of
// such a file in the data folder's own common folder, where a run without the
// user's folders keeps them: the data folder's path may take nearly the
// whole of the system's limit (the resource roots do).
constexpr s32 Q_USER_FOLDER_SIZE = 1024;
constexpr s32 Q_USER_PATH_SIZE = 4096;

// The folder an environment value names: pValue when absolute (NULL, empty
// and relative values count as unset), else pHome/pDefault (pHome absolute).
// "." components and doubled separators go; a ".." is resolved as the system
// resolves it: the part of the path that exists through its real path, the
// rest by its names. False when neither is absolute or the result does not
// fit in OutSize.
bool q_ResolveUserFolder(const char* pValue, const char* pHome, const char* pDefault, char* pOut, s32 OutSize);

// q_ResolveUserFolder of $Variable and $HOME, resolved once for the values
// the environment holds (the game's start) and the same answer after that.
bool q_GetUserFolder(const char* pVariable, const char* pDefault, char* pOut, s32 OutSize);

// Why q_GetUserFolder(pVariable, pDefault, ..., OutSize) finds no folder, as
// a log line's words: "neither XDG_DATA_HOME nor HOME is set", or "XDG_DATA_HOME
// is too long to use (4041 characters)" when the folder would not fit in
// OutSize. Empty when it finds one.
void q_UserFolderCause(const char* pVariable, const char* pDefault, s32 OutSize, char* pCause, s32 CauseSize);
