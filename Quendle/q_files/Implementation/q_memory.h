// Base library start-up and the engine heap. q_Init/q_Kill belong to the
// main thread; the memory calls may be made from any thread, also before
// q_Init (each heap call runs inside the global lock).
#pragma once

#include "q_types.h"

// Start-up count: q_Init raises it and starts the library at 1; q_Kill stops
// the library when it is 1 and then lowers it (never below 0).
void q_Init();
void q_Kill();
s32 q_IsInitialized();

// Marker returned by q_realloc for a size of 0; it owns no memory. q_free
// ignores it and q_realloc treats it as NULL.
#define Q_EMPTY_BLOCK (reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)))

// Every memory call carries the caller's source file and line. The defaults
// take them from the call site, so q_malloc(n) records the caller.
void* q_malloc(s32 Size, const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());
void q_free(void* pBlock, const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());
void* q_realloc(void* pBlock, s32 Size, const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());

// The inner layer behind the three calls above (no diagnostic hook).
void* q_HeapAlloc(s32 Size, const char* pFile, s32 Line);
void q_HeapFree(void* pBlock, const char* pFile, s32 Line);
void* q_HeapRealloc(void* pBlock, s32 Size, const char* pFile, s32 Line);

// Test hook: after n more successful allocations (q_HeapAlloc, or a growing
// q_HeapRealloc) the next one returns NULL, then the heap works again.
// -1 turns it off.
void q_MemFailAfter(s32 n);

// Diagnostics: callable everywhere, they record nothing.
s32 q_MemMark(const char* pName);
s32 q_MemGetUsed();                                  // always 0
void q_MemGetInfo(s32* pFree, s32* pLargest, s32* pUsed); // all -1 (unknown)
s32 q_MemGetFree();                                  // always -1
void q_MemDump(const char* pFileName);
void q_MemDump();
void q_MemSanityCheck(const char* pFile = __builtin_FILE(), s32 Line = __builtin_LINE());
void q_MemFill(void* pBlock, s32 Size);              // 0xDEADBEEF into every whole word
s32 q_MemGetRecentAllocs(char* pBuffer, s32 Length); // zero-fills, returns 0
const char* q_MemShortName(const char* pName);       // last 24 characters of a longer name

// Allocation-failure reporters for callers; the allocator calls none of them.
void q_MemReportFailure(s32 Size);
void q_MemLogFailure(s32 Size);
void q_MemPrintRecentAllocs();

// Attribution scope placed at the top of constructors and loaders.
class qmem_scope
{
public:
    explicit qmem_scope(const char*) {}
    ~qmem_scope() {}
    qmem_scope(const qmem_scope&) = delete;
    qmem_scope& operator=(const qmem_scope&) = delete;
};
