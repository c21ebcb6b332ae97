#include "q_sort.h"

#include <cassert>

// Thresholds in elements: ranges shorter than SORT_INSERTION_MIN are left to
// the final insertion sort; ranges of SORT_MEDIAN_MIN or more take the median
// of three as pivot.
enum
{
    SORT_INSERTION_MIN = 4,
    SORT_MEDIAN_MIN = 6,
};

// Swaps two elements byte by byte: the element size is only known at run time
// and elements need not be aligned.
static void sort_Swap(char* pA, char* pB, s32 Size)
{
    for (s32 i = 0; i < Size; i++)
    {
        char c = pA[i];
        pA[i] = pB[i];
        pB[i] = c;
    }
}

// Quicksort of [pFirst, pEnd) that stops at ranges below SORT_INSERTION_MIN.
// On return every element of the range sits in a run of fewer than
// SORT_INSERTION_MIN elements, and every run holds nothing greater than any
// element of a later run.
static void sort_PartialQuick(char* pFirst, char* pEnd, s32 Size, q_compare_fn pCompare)
{
    for (;;)
    {
        s32 Count = (s32)((pEnd - pFirst) / Size);
        char* pLast = pEnd - Size;
        char* pPivot = pFirst + (size_t)(Count / 2) * (size_t)Size;

        if (Count >= SORT_MEDIAN_MIN)
        {
            // Median of first, middle and last moves to the middle.
            char* pChoice = pCompare(pFirst, pPivot) > 0 ? pFirst : pPivot;
            if (pCompare(pChoice, pLast) > 0)
            {
                pChoice = (pChoice == pFirst) ? pPivot : pFirst;
                if (pCompare(pChoice, pLast) < 0)
                    pChoice = pLast;
            }
            if (pChoice != pPivot)
                sort_Swap(pChoice, pPivot, Size);
        }

        // Partition around the pivot element, which moves as elements are
        // exchanged, until everything left of it is <= pivot and everything
        // right of it >= pivot. Both scans stop at elements equal to the
        // pivot and exchange them too: equal keys then spread over both
        // sides, where skipping them piled them all on one side and made
        // arrays with few distinct keys sort in quadratic time.
        char* pLo = pFirst;
        char* pHi = pLast;
        for (;;)
        {
            while (pLo < pPivot && pCompare(pLo, pPivot) < 0)
                pLo += Size;
            while (pHi > pPivot && pCompare(pPivot, pHi) < 0)
                pHi -= Size;
            // Now pLo is the pivot or an element >= pivot, pHi the pivot or
            // an element <= pivot; everything outside [pLo, pHi] is placed.
            if (pLo == pPivot)
            {
                if (pHi == pPivot)
                    break;
                // The pivot moves up to pHi; the smaller element takes its place.
                sort_Swap(pLo, pHi, Size);
                pPivot = pHi;
                pLo += Size;
            }
            else if (pHi == pPivot)
            {
                // The pivot moves down to pLo; the greater element takes its place.
                sort_Swap(pLo, pHi, Size);
                pPivot = pLo;
                pHi -= Size;
            }
            else
            {
                sort_Swap(pLo, pHi, Size);
                pLo += Size;
                pHi -= Size;
            }
        }

        // Recurse into the smaller part, loop on the larger one.
        s32 LeftCount = (s32)((pPivot - pFirst) / Size);
        s32 RightCount = (s32)((pEnd - pPivot) / Size) - 1;
        if (LeftCount <= RightCount)
        {
            if (LeftCount >= SORT_INSERTION_MIN)
                sort_PartialQuick(pFirst, pPivot, Size, pCompare);
            if (RightCount < SORT_INSERTION_MIN)
                return;
            pFirst = pPivot + Size;
        }
        else
        {
            if (RightCount >= SORT_INSERTION_MIN)
                sort_PartialQuick(pPivot + Size, pEnd, Size, pCompare);
            if (LeftCount < SORT_INSERTION_MIN)
                return;
            pEnd = pPivot;
        }
    }
}

void q_qsort(void* pBase, s32 Count, s32 Size, q_compare_fn pCompare)
{
    if (Count < 2 || Size <= 0)
        return;
    assert(pBase && pCompare);

    char* pFirst = static_cast<char*>(pBase);
    char* pEnd = pFirst + (size_t)Count * (size_t)Size;

    if (Count >= SORT_INSERTION_MIN)
        sort_PartialQuick(pFirst, pEnd, Size, pCompare);

    // The smallest element lies in the first run, which is shorter than
    // SORT_INSERTION_MIN: put it in front as the insertion sort's sentinel,
    // where it stops every backward scan of a consistent comparison.
    s32 nScan = Count < SORT_INSERTION_MIN ? Count : SORT_INSERTION_MIN;
    char* pMin = pFirst;
    for (char* p = pFirst + Size; p < pFirst + (size_t)nScan * Size; p += Size)
    {
        if (pCompare(p, pMin) < 0)
            pMin = p;
    }
    if (pMin != pFirst)
        sort_Swap(pMin, pFirst, Size);

    for (char* pCur = pFirst + Size; pCur < pEnd; pCur += Size)
    {
        char* pInsert = pCur;
        // The sentinel stops a consistent comparison; the bound also stops
        // one that contradicts itself from walking off the array.
        while (pInsert > pFirst && pCompare(pInsert - Size, pCur) > 0)
            pInsert -= Size;
        if (pInsert == pCur)
            continue;
        // Rotate [pInsert, pCur] right by one element, one byte column at a time.
        for (s32 b = 0; b < Size; b++)
        {
            char c = pCur[b];
            char* p = pCur + b;
            for (; p > pInsert + b; p -= Size)
                *p = *(p - Size);
            *p = c;
        }
    }
}

void* q_bsearch(const void* pKey, const void* pBase, s32 Count, s32 Size, q_compare_fn pCompare, void** ppInsert)
{
    if (ppInsert)
        *ppInsert = NULL;
    if (Count < 0 || Size <= 0)
        return NULL;
    if (Count == 0)
    {
        // An empty array: the key goes at its start.
        if (ppInsert)
            *ppInsert = const_cast<void*>(pBase);
        return NULL;
    }

    char* pArray = static_cast<char*>(const_cast<void*>(pBase));
    // Indexes rather than pointers: an empty window would otherwise point
    // before the array.
    s32 Lo = 0;
    s32 Hi = Count - 1;
    s32 n = Count;

    while (Lo <= Hi)
    {
        if (n < 2)
        {
            char* pLo = pArray + (size_t)Lo * Size;
            s32 Result = pCompare(pKey, pLo);
            if (Result == 0)
                return pLo;
            if (ppInsert)
                *ppInsert = Result > 0 ? pLo + Size : pLo;
            return NULL;
        }

        s32 Half = n / 2;
        s32 Mid = Lo + Half;
        char* pMid = pArray + (size_t)Mid * Size;
        s32 Result = pCompare(pKey, pMid);
        if (Result < 0)
        {
            Hi = Mid - 1;
            n = Half;
        }
        else if (Result > 0)
        {
            Lo = Mid + 1;
            n = n - Half - 1;
        }
        else
        {
            // Keep looking left for an earlier equal element.
            if (pCompare(pKey, pMid - Size) > 0)
                return pMid;
            Hi = Mid - 1;
            n = Half;
        }
    }

    // The window closed without a last single-element test (the key lies
    // between two compared elements, or after the last one): Lo is where it
    // belongs. Reporting NULL here would leave a caller that inserts at the
    // reported place without one.
    if (ppInsert)
        *ppInsert = pArray + (size_t)Lo * Size;
    return NULL;
}
