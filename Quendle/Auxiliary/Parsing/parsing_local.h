// Helpers shared by the parsing module's own files (not a public header).
#pragma once

#include "q_types.h"

// For the few small functions of the readers' per-value paths that the
// compiler would otherwise call rather than expand in their callers.
#if defined(__GNUC__)
#define PARSE_INLINE inline __attribute__((always_inline))
#else
#define PARSE_INLINE inline
#endif

// A float truncated toward zero into 32 bits, as the x86 conversion the data
// formats were made with: values that do not fit (and NaN) give 0x80000000.
inline s32 parse_TruncToS32(f32 Value)
{
    if (!(Value > -2147483904.0f && Value < 2147483648.0f))
        return static_cast<s32>(0x80000000u);
    return static_cast<s32>(Value);
}

inline u32 parse_SwapU32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

#include "q_memory.h"

// Grows a q_malloc'ed array of plain records to hold at least Needed
// elements: by half its size plus one, and at least to Minimum. New elements
// are zeroed. False when memory runs out (the old array stays).
template <class T>
bool parse_GrowArray(T*& pArray, s32& Alloc, s32 Needed, s32 Minimum)
{
    if (Needed <= Alloc)
        return true;
    s32 NewAlloc = Alloc + Alloc / 2 + 1;
    if (NewAlloc < Needed)
        NewAlloc = Needed;
    if (NewAlloc < Minimum)
        NewAlloc = Minimum;
    if (static_cast<s64>(NewAlloc) * static_cast<s64>(sizeof(T)) > 0x7FFFFFFF)
        return false;
    T* pNew = static_cast<T*>(q_realloc(pArray, static_cast<s32>(NewAlloc * sizeof(T))));
    if (!pNew || pNew == Q_EMPTY_BLOCK)
        return false;
    for (s32 i = Alloc; i < NewAlloc; ++i)
        pNew[i] = T();
    pArray = pNew;
    Alloc = NewAlloc;
    return true;
}

template <class T>
void parse_FreeArray(T*& pArray, s32& Alloc)
{
    if (pArray)
        q_free(pArray);
    pArray = nullptr;
    Alloc = 0;
}
