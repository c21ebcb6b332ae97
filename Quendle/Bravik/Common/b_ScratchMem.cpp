/*
 * Hands out short-lived memory from two buffers used in turn, so the blocks of one frame outlast
 * the next swap. All state sits in g_SMem: the inline calls in the header move its bottom and top
 * pointers and come here only when a request is refused or a pop has no mark to restore. A size
 * change is only recorded, and each buffer takes it up when its turn comes.
 */
#include "Quendle/Bravik/Common/b_ScratchMem.h"

#include "q_debug.h"
#include "q_memory.h"

smem_state g_SMem = {};

static s32 smem_RoundRequest(s32 Size)
{
    s64 n = smem_RoundedSize(Size);
    // Rounding is done in 64 bits, so 0x7FFFFFF1 becomes 0x80000000 and is refused here instead of
    // wrapping negative. The 0 returned leaves the buffers empty.
    if (n < 0 || n > 0x7FFFFFF0)
    {
        q_DebugMsg("smem: buffer size %d refused\n", Size);
        return 0;
    }
    return (s32)n;
}

// Gives buffer i the requested size. A failed allocation leaves it empty, so
// every request of that frame is refused (and logged) instead of writing
// through NULL.
static void smem_AllocBuffer(s32 i)
{
    q_free(g_SMem.pBuffers[i], __FILE__, __LINE__);
    g_SMem.pBuffers[i] = NULL;
    g_SMem.Sizes[i] = 0;
    if (g_SMem.Requested <= 0)
        return;
    g_SMem.pBuffers[i] = (u8*)q_malloc(g_SMem.Requested, __FILE__, __LINE__);
    if (!g_SMem.pBuffers[i])
    {
        q_DebugMsg("smem: cannot allocate a scratch buffer of %d bytes\n", g_SMem.Requested);
        return;
    }
    g_SMem.Sizes[i] = g_SMem.Requested;
}

void smem_Init(s32 Size)
{
    g_SMem.Requested = smem_RoundRequest(Size);
    smem_AllocBuffer(0);
    smem_AllocBuffer(1);
    g_SMem.Current = 0;
    smem_Reset();
    g_SMem.HighWater = 0;
}

void smem_Reset()
{
    u8* pStart = g_SMem.pBuffers[g_SMem.Current];
    g_SMem.pBottom = pStart;
    g_SMem.pTop = pStart ? pStart + g_SMem.Sizes[g_SMem.Current] : NULL;
    g_SMem.MarkCount = 0;
}

void smem_Toggle()
{
    // Read before Current flips, since this measures the buffer in use.
    s32 Used = smem_GetUsed();
    if (Used > g_SMem.HighWater)
        g_SMem.HighWater = Used;
    g_SMem.Current ^= 1;
    // Only the buffer coming into use is replaced, because blocks in the other one must live until
    // the next swap. A failed allocation leaves the size at 0, so it is tried again on this
    // buffer's next turn.
    if (g_SMem.Sizes[g_SMem.Current] != g_SMem.Requested)
    {
        g_SMem.HighWater = 0;
        smem_AllocBuffer(g_SMem.Current);
    }
    smem_Reset();
}

void smem_Kill()
{
    for (s32 i = 0; i < 2; i++)
    {
        q_free(g_SMem.pBuffers[i], __FILE__, __LINE__);
        g_SMem.pBuffers[i] = NULL;
        g_SMem.Sizes[i] = 0;
    }
    smem_Reset();
}

void smem_SetSize(s32 Size)
{
    g_SMem.Requested = smem_RoundRequest(Size);
}

s32 smem_GetHighWater()
{
    return g_SMem.HighWater;
}

s32 smem_GetUsed()
{
    u8* pStart = g_SMem.pBuffers[g_SMem.Current];
    return pStart ? (s32)(g_SMem.pBottom - pStart) : 0;
}

static s32 smem_FreeBytes()
{
    return g_SMem.pBottom ? (s32)(g_SMem.pTop - g_SMem.pBottom) : 0;
}

void* smem_AllocFailed(s32 Size)
{
    q_DebugMsg("smem_Alloc: %d bytes refused, %d bytes free\n", Size, smem_FreeBytes());
    return NULL;
}

void* smem_PushFailed(s32 Size)
{
    if (g_SMem.MarkCount >= SMEM_MAX_MARKS)
        q_DebugMsg("smem_Push: %d bytes refused, all %d marks in use\n", Size, SMEM_MAX_MARKS);
    else
    {
        q_DebugMsg("smem_Push: %d bytes refused, %d bytes free\n", Size, smem_FreeBytes());
        // The mark keeps top as it is, so the matching pop restores nothing.
        g_SMem.pMarks[g_SMem.MarkCount] = g_SMem.pTop;
    }
    g_SMem.MarkCount++;
    return NULL;
}

bool smem_PopSlow()
{
    // With 16 marks, a refused seventeenth push raises the count to 17, and its pop only lowers it
    // to 16.
    if (g_SMem.MarkCount > SMEM_MAX_MARKS)
    {
        // The matching push was refused for want of a mark: nothing to restore.
        g_SMem.MarkCount--;
        return true;
    }
    q_DebugMsg("smem_Pop: no push to undo\n");
    return false;
}
