// Sorting and binary search over arrays of fixed-size elements with a
// comparison callback. Any thread (no shared state).
#pragma once

#include "q_types.h"

// Negative, 0 or positive as the first element sorts before, with or after
// the second, as in the C library.
typedef s32 (*q_compare_fn)(const void* pA, const void* pB);

// Sorts Count elements of Size bytes in place into ascending order. Not stable.
void q_qsort(void* pBase, s32 Count, s32 Size, q_compare_fn pCompare);

// Binary search of an ascending array; Compare gets the key first. Returns the
// first (lowest-addressed) element equal to the key, or NULL. When nothing is
// equal and ppInsert is given, *ppInsert is where the key would go to keep the
// order (one past the last element when it belongs at the end).
void* q_bsearch(const void* pKey, const void* pBase, s32 Count, s32 Size, q_compare_fn pCompare,
                void** ppInsert = NULL);
