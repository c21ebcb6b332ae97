// Details shared by the bitmap loaders. Not for use outside this folder.
#pragma once

#include <cstddef>

#include "q_types.h"

class qbitmap;

// Loader of one file format from bytes in memory (auxbitmap_LoadBMPMemory, ...).
typedef s32 (*auxbitmap_memory_loader)(qbitmap* pBitmap, const void* pData, size_t Size, const char* pName);

// Reads the whole file pName through the file layer and hands its bytes to
// pLoad; 0 when the file cannot be opened or read, else what pLoad returns.
s32 auxbitmap_LoadFile(qbitmap* pBitmap, const char* pName, auxbitmap_memory_loader pLoad);
