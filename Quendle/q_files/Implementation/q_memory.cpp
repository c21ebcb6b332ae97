// Start-up of the base library and the engine heap: a thin layer over the
// run-time heap, each call inside the global lock.
#include "q_memory.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_threads.h"
#include "q_time.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// Main thread only (q_Init and q_Kill are never called elsewhere).
static s32 s_InitCount = 0;

void q_Init()
{
    ++s_InitCount;
    if (s_InitCount != 1)
        return;
    q_FileInit();
    // Memory needs no start; the global lock makes itself on first use.
    q_TimeInit();
    q_ThreadInit();
}

void q_Kill()
{
    if (s_InitCount == 1)
    {
        q_ThreadKill();
        q_TimeKill();
        q_FileKill();
    }
    // An unpaired q_Kill must not push the count below 0: the next q_Init
    // would then start nothing.
    if (s_InitCount > 0)
        --s_InitCount;
}

s32 q_IsInitialized() { return s_InitCount; }

//------------------------------------------------------------------------------

static std::atomic<s32> s_MemFailAfter{-1};

void q_MemFailAfter(s32 n) { s_MemFailAfter.store(n < 0 ? -1 : n); }

// True when the test hook refuses this allocation.
static bool q_MemShouldFail()
{
    s32 n = s_MemFailAfter.load(std::memory_order_relaxed);
    while (n >= 0)
    {
        // n == 0: this call fails and the hook turns itself off.
        s32 Next = n == 0 ? -1 : n - 1;
        if (s_MemFailAfter.compare_exchange_weak(n, Next))
            return n == 0;
    }
    return false;
}

void* q_HeapAlloc(s32 Size, const char* /*pFile*/, s32 /*Line*/)
{
    if (Size < 0 || q_MemShouldFail())
        return nullptr;
    q_BeginAtomic();
    void* pBlock = std::malloc(static_cast<size_t>(Size));
    q_EndAtomic();
    return pBlock;
}

void q_HeapFree(void* pBlock, const char* /*pFile*/, s32 /*Line*/)
{
    if (!pBlock || pBlock == Q_EMPTY_BLOCK)
        return;
    q_BeginAtomic();
    std::free(pBlock);
    q_EndAtomic();
}

void* q_HeapRealloc(void* pBlock, s32 Size, const char* pFile, s32 Line)
{
    // The emptied-block marker owns nothing: growing it again is an
    // allocation, as for NULL (handing it to the heap would corrupt it).
    if (!pBlock || (pBlock == Q_EMPTY_BLOCK && Size != 0))
        return q_HeapAlloc(Size, pFile, Line);
    if (Size == 0)
    {
        q_HeapFree(pBlock, pFile, Line);
        return Q_EMPTY_BLOCK;
    }
    if (Size < 0 || q_MemShouldFail())
        return nullptr;
    q_BeginAtomic();
    void* pNew = std::realloc(pBlock, static_cast<size_t>(Size));
    q_EndAtomic();
    return pNew;
}

// Diagnostic hook of q_free; records nothing.
static void q_MemFreeHook(void* /*pBlock*/, const char* /*pFile*/, s32 /*Line*/) {}

// Hook of the failure reporters; records nothing.
static void q_MemFailureHook(s32 /*RoundedSize*/) {}

void* q_malloc(s32 Size, const char* pFile, s32 Line) { return q_HeapAlloc(Size, pFile, Line); }

void q_free(void* pBlock, const char* pFile, s32 Line)
{
    if (!pBlock)
        return;
    q_HeapFree(pBlock, pFile, Line);
    q_MemFreeHook(pBlock, pFile, Line);
}

void* q_realloc(void* pBlock, s32 Size, const char* pFile, s32 Line)
{
    return q_HeapRealloc(pBlock, Size, pFile, Line);
}

//------------------------------------------------------------------------------

s32 q_MemMark(const char* /*pName*/) { return 0; }

s32 q_MemGetUsed()
{
    static s32 s_BytesInUse = 0; // nothing updates it
    return s_BytesInUse;
}

void q_MemGetInfo(s32* pFree, s32* pLargest, s32* pUsed)
{
    if (pFree)
        *pFree = -1;
    if (pLargest)
        *pLargest = -1;
    if (pUsed)
        *pUsed = -1;
}

s32 q_MemGetFree()
{
    s32 Free, Largest, Used;
    q_MemGetInfo(&Free, &Largest, &Used);
    return Free;
}

void q_MemDump(const char* /*pFileName*/) {}
void q_MemDump() { q_MemDump("MemDump.txt"); }
void q_MemSanityCheck(const char* /*pFile*/, s32 /*Line*/) {}

void q_MemFill(void* pBlock, s32 Size)
{
    if (!pBlock || Size < 4)
        return;
    const u32 Pattern = 0xDEADBEEF;
    u8* p = static_cast<u8*>(pBlock);
    for (s32 i = 0; i + 4 <= Size; i += 4)
        std::memcpy(p + i, &Pattern, 4);
}

s32 q_MemGetRecentAllocs(char* pBuffer, s32 Length)
{
    if (pBuffer && Length > 0)
        std::memset(pBuffer, 0, static_cast<size_t>(Length));
    return 0;
}

const char* q_MemShortName(const char* pName)
{
    if (!pName)
        return nullptr;
    size_t Len = std::strlen(pName);
    return Len > 24 ? pName + (Len - 24) : pName;
}

void q_MemReportFailure(s32 Size)
{
    Q_FILE* pFile = q_fopen("MemoryFragments.txt", "wt");
    if (!pFile)
        return;
    q_fprintf(pFile, "Failed to Allocate %d bytes\n", Size);
    q_MemFailureHook(Size & ~31);
    q_fflush(pFile);
    q_fclose(pFile);
}

void q_MemLogFailure(s32 Size)
{
    q_DebugMsg(1, "Failed to Allocate %d bytes\n", Size);
    q_MemFailureHook(Size & ~31);
}

void q_MemPrintRecentAllocs()
{
    q_DebugMsg(1, "\n*** Last 72 Allocs, in order (last entry in list is most recent request): ***\n");
}
