// Details shared by the bitmap loaders. Not for use outside this folder.
#pragma once

#include "q_types.h"

// Reads a whole file through the file layer into a q_malloc block (freed by
// the caller with q_free); NULL when it cannot be opened or read.
u8* auxbitmap_ReadFile(const char* pName, s32* pSize);
