/*
 * Holds the type-independent part of qarray: the size of the next growth step, and the log line
 * for a request the array turns down.
 */
#include "q_array.h"

#include "q_debug.h"

// With increment 0 the capacity runs 0, 1, 2, 3, 4, 6, 9; with increment 8 it runs 0, 8, 16.
s32 qarray_NextCapacity(s32 Capacity, s32 GrowIncrement)
{
    s32 Next;
    if (GrowIncrement != 0)
        Next = Capacity + GrowIncrement;
    else if (Capacity / 2 != 0)
        Next = Capacity + Capacity / 2;
    else
        Next = Capacity + 1;
    // A negative increment would shrink the storage under the elements.
    return Next <= Capacity ? Capacity + 1 : Next;
}

void qarray_Refuse(const char* pWhat, s32 Requested, s32 Count, s32 Capacity)
{
    q_DebugMsg("%s: refused %d elements (count %d, capacity %d; below the count, or the owner's storage)\n", pWhat,
               Requested, Count, Capacity);
}
