// Host paths for engine file names: Windows-style names (either separator,
// any letter case) are matched case-insensitively against cached folder
// listings, and a name never leaves its root ('..' components and absolute
// names are refused unless the name lies below a folder allowed by the
// application). Any thread.
#pragma once

#include "q_types.h"

// The size of a host path buffer: the system's own limit (PATH_MAX), so the
// file layer takes every path the system does (a user's folder with a long
// name included).
constexpr s32 IO_HOST_PATH_SIZE = 4096;

// Builds the host path of pName below pRoot (pRoot is trusted and used as
// given; it may be empty for the current folder). With bCreate the last
// component may be missing (it keeps its letters). Refusals log one line
// naming pScope. False when refused or when the result does not fit.
bool io_ResolvePath(const char* pRoot, const char* pName, bool bCreate, char* pOut, s32 OutSize,
                    const char* pScope);

// The host path pPath (absolute, or relative to the current folder) with
// each leading component that exists spelled as it is on disk: as written
// when that exists, else the entry of its folder that equals it without
// regard to case. From the first component found in no case on, the rest is
// kept as given. A folder made from the result thus never stands beside an
// existing one that differs only in letter case. False when the result does
// not fit.
bool io_MatchHostPath(const char* pPath, char* pOut, s32 OutSize);

// Absolute folders that names may point into (the user's settings and save
// folders). Main thread, at start-up.
void io_AllowRoot(const char* pFolder);
void io_ClearAllowedRoots();
// Drops every cached folder listing.
void io_ForgetListings();
