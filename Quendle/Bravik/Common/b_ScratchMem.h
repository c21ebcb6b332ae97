// Per-frame scratch memory: two buffers used in turn, blocks taken from the
// bottom live until the second following swap, blocks taken from the top live
// between a push and its pop. Main thread only; nothing is locked.
#pragma once

#include "q_types.h"

// Every block size is rounded up to this, so blocks keep the buffers' alignment.
#define SMEM_ALIGN 16
// Depth of the mark stack of smem_Push / smem_Pop.
#define SMEM_MAX_MARKS 16

// The one scratch record. Exposed only so the allocation fast path can be
// expanded inline; nothing outside b_ScratchMem writes it.
struct smem_state
{
    s32 Current;                  // buffer in use, 0 or 1
    s32 HighWater;                // most bytes taken from the bottom in one frame
    s32 Sizes[2];                 // bytes of each buffer
    u8* pBuffers[2];              // the two buffers
    u8* pTop;                     // lower end of the blocks taken from the top
    s32 Requested;                // size the buffers are to have, a multiple of 16
    s32 MarkCount;                // open pushes; above SMEM_MAX_MARKS only refused ones
    u8* pBottom;                  // next free byte from the bottom
    u8* pMarks[SMEM_MAX_MARKS];   // saved values of pTop
};

extern smem_state g_SMem;

void smem_Init(s32 Size);
void smem_Reset();
void smem_Toggle();
void smem_Kill();
void smem_SetSize(s32 Size);
s32 smem_GetHighWater();
s32 smem_GetUsed();

// Slow paths of the three inline calls below.
void* smem_AllocFailed(s32 Size);
void* smem_PushFailed(s32 Size);
bool smem_PopSlow();

// Bytes a request takes once rounded up, or -1 for a negative size.
inline s64 smem_RoundedSize(s32 Size)
{
    if (Size < 0)
        return -1;
    return ((s64)Size + (SMEM_ALIGN - 1)) & ~(s64)(SMEM_ALIGN - 1);
}

// A block valid until the second swap from now; NULL (logged) when the frame's
// blocks would run into those taken from the top.
inline void* smem_Alloc(s32 Size)
{
    s64 n = smem_RoundedSize(Size);
    if (n < 0 || !g_SMem.pBottom || n > g_SMem.pTop - g_SMem.pBottom)
        return smem_AllocFailed(Size);
    u8* p = g_SMem.pBottom;
    g_SMem.pBottom += n;
    return p;
}

// A block valid until the matching smem_Pop. A push that does not fit, or
// finds all marks in use, returns NULL (logged) but still counts as open, so
// the caller's matching smem_Pop never undoes an outer push.
inline void* smem_Push(s32 Size)
{
    s64 n = smem_RoundedSize(Size);
    if (n < 0 || !g_SMem.pBottom || g_SMem.MarkCount >= SMEM_MAX_MARKS || n > g_SMem.pTop - g_SMem.pBottom)
        return smem_PushFailed(Size);
    g_SMem.pMarks[g_SMem.MarkCount++] = g_SMem.pTop;
    g_SMem.pTop -= n;
    return g_SMem.pTop;
}

// Undoes the matching smem_Push; false (logged) when no push is open.
inline bool smem_Pop()
{
    if (g_SMem.MarkCount <= 0 || g_SMem.MarkCount > SMEM_MAX_MARKS)
        return smem_PopSlow();
    g_SMem.pTop = g_SMem.pMarks[--g_SMem.MarkCount];
    return true;
}
