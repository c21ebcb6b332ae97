// Sorting and binary search over arrays of fixed-size elements with a
// comparison callback. Any thread (no shared state).
#pragma once

#include <cstring>
#include <type_traits>

#include "q_types.h"

// Negative, 0 or positive as the first element sorts before, with or after
// the second, as in the C library.
typedef s32 (*q_compare_fn)(const void* pA, const void* pB);

// Sorts Count elements of Size bytes in place into ascending order. Not stable.
void q_qsort(void* pBase, s32 Count, s32 Size, q_compare_fn pCompare);

// The same sort (same algorithm, same resulting order) for callers whose
// comparison can be inlined: Compare(const T* pA, const T* pB) returns a
// negative, 0 or positive s32 as q_compare_fn does. T is copied as bytes.
template <typename T, typename COMPARE>
void q_qsort_t(T* pBase, s32 Count, COMPARE Compare);

// Binary search of an ascending array; Compare gets the key first. Returns the
// first (lowest-addressed) element equal to the key, or NULL. When nothing is
// equal and ppInsert is given, *ppInsert is where the key would go to keep the
// order (one past the last element when it belongs at the end).
void* q_bsearch(const void* pKey, const void* pBase, s32 Count, s32 Size, q_compare_fn pCompare,
                void** ppInsert = NULL);

//------------------------------------------------------------------------------
// The sort itself, shared by q_qsort and q_qsort_t.

namespace q_sort_detail
{
// Thresholds in elements: ranges shorter than INSERTION_MIN are left to the
// final insertion sort; ranges of MEDIAN_MIN or more take the median of three
// as pivot.
enum
{
    INSERTION_MIN = 4,
    MEDIAN_MIN = 6,
    ROTATE_BUFFER = 256, // elements up to this size rotate through a stack buffer
};

// Element moves for elements of SIZE bytes (0: Size bytes given at run time),
// in words where the size allows; elements need not be aligned.
template <s32 SIZE, typename WORD>
struct elem
{
    s32 Size;
    s32 Bytes() const { return SIZE ? SIZE : Size; }
    void Swap(char* pA, char* pB) const
    {
        const s32 n = Bytes();
        for (s32 i = 0; i < n; i += (s32)sizeof(WORD))
        {
            WORD a, b;
            std::memcpy(&a, pA + i, sizeof(WORD));
            std::memcpy(&b, pB + i, sizeof(WORD));
            std::memcpy(pA + i, &b, sizeof(WORD));
            std::memcpy(pB + i, &a, sizeof(WORD));
        }
    }
    void Copy(char* pDst, const char* pSrc) const
    {
        const s32 n = Bytes();
        for (s32 i = 0; i < n; i += (s32)sizeof(WORD))
        {
            WORD w;
            std::memcpy(&w, pSrc + i, sizeof(WORD));
            std::memcpy(pDst + i, &w, sizeof(WORD));
        }
    }
};

// Quicksort of [pFirst, pEnd) that stops at ranges below INSERTION_MIN. On
// return every element of the range sits in a run of fewer than
// INSERTION_MIN elements, and every run holds nothing greater than any
// element of a later run.
template <typename ELEM, typename CMP>
void PartialQuick(char* pFirst, char* pEnd, const ELEM E, CMP Compare)
{
    const s32 Size = E.Bytes();
    for (;;)
    {
        const s32 Count = (s32)((pEnd - pFirst) / Size);
        char* pLast = pEnd - Size;
        char* pPivot = pFirst + (size_t)(Count / 2) * (size_t)Size;

        if (Count >= MEDIAN_MIN)
        {
            // Median of first, middle and last moves to the middle.
            char* pChoice = Compare(pFirst, pPivot) > 0 ? pFirst : pPivot;
            if (Compare(pChoice, pLast) > 0)
            {
                pChoice = (pChoice == pFirst) ? pPivot : pFirst;
                if (Compare(pChoice, pLast) < 0)
                    pChoice = pLast;
            }
            if (pChoice != pPivot)
                E.Swap(pChoice, pPivot);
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
            while (pLo < pPivot && Compare(pLo, pPivot) < 0)
                pLo += Size;
            while (pHi > pPivot && Compare(pPivot, pHi) < 0)
                pHi -= Size;
            // Now pLo is the pivot or an element >= pivot, pHi the pivot or
            // an element <= pivot; everything outside [pLo, pHi] is placed.
            if (pLo == pPivot)
            {
                if (pHi == pPivot)
                    break;
                // The pivot moves up to pHi; the smaller element takes its place.
                E.Swap(pLo, pHi);
                pPivot = pHi;
                pLo += Size;
            }
            else if (pHi == pPivot)
            {
                // The pivot moves down to pLo; the greater element takes its place.
                E.Swap(pLo, pHi);
                pPivot = pLo;
                pHi -= Size;
            }
            else
            {
                E.Swap(pLo, pHi);
                pLo += Size;
                pHi -= Size;
            }
        }

        // Recurse into the smaller part, loop on the larger one.
        const s32 LeftCount = (s32)((pPivot - pFirst) / Size);
        const s32 RightCount = (s32)((pEnd - pPivot) / Size) - 1;
        if (LeftCount <= RightCount)
        {
            if (LeftCount >= INSERTION_MIN)
                PartialQuick(pFirst, pPivot, E, Compare);
            if (RightCount < INSERTION_MIN)
                return;
            pFirst = pPivot + Size;
        }
        else
        {
            if (RightCount >= INSERTION_MIN)
                PartialQuick(pPivot + Size, pEnd, E, Compare);
            if (LeftCount < INSERTION_MIN)
                return;
            pEnd = pPivot;
        }
    }
}

template <typename ELEM, typename CMP>
void Sort(char* pFirst, s32 Count, const ELEM E, CMP Compare)
{
    const s32 Size = E.Bytes();
    char* pEnd = pFirst + (size_t)Count * (size_t)Size;

    if (Count >= INSERTION_MIN)
        PartialQuick(pFirst, pEnd, E, Compare);

    // The smallest element lies in the first run, which is shorter than
    // INSERTION_MIN: put it in front as the insertion sort's sentinel, where
    // it stops every backward scan of a consistent comparison.
    const s32 nScan = Count < INSERTION_MIN ? Count : INSERTION_MIN;
    char* pMin = pFirst;
    for (char* p = pFirst + Size; p < pFirst + (size_t)nScan * Size; p += Size)
    {
        if (Compare(p, pMin) < 0)
            pMin = p;
    }
    if (pMin != pFirst)
        E.Swap(pMin, pFirst);

    for (char* pCur = pFirst + Size; pCur < pEnd; pCur += Size)
    {
        char* pInsert = pCur;
        // The sentinel stops a consistent comparison; the bound also stops
        // one that contradicts itself from walking off the array.
        while (pInsert > pFirst && Compare(pInsert - Size, pCur) > 0)
            pInsert -= Size;
        if (pInsert == pCur)
            continue;
        // Rotate [pInsert, pCur] right by one element.
        if (Size <= ROTATE_BUFFER)
        {
            char Saved[ROTATE_BUFFER];
            E.Copy(Saved, pCur);
            for (char* p = pCur; p > pInsert; p -= Size)
                E.Copy(p, p - Size);
            E.Copy(pInsert, Saved);
        }
        else
        {
            // One byte column at a time.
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
}

// Element moves for a T of any size, in the widest words that divide it.
template <s32 SIZE>
struct elem_for_size
{
    typedef typename std::conditional<
        SIZE % 8 == 0, elem<SIZE, u64>,
        typename std::conditional<SIZE % 4 == 0, elem<SIZE, u32>,
                                  typename std::conditional<SIZE % 2 == 0, elem<SIZE, u16>, elem<SIZE, u8>>::type>::type>::
        type type;
};
} // namespace q_sort_detail

template <typename T, typename COMPARE>
void q_qsort_t(T* pBase, s32 Count, COMPARE Compare)
{
    if (Count < 2 || !pBase)
        return;
    typedef typename q_sort_detail::elem_for_size<(s32)sizeof(T)>::type elem_t;
    const elem_t E = {(s32)sizeof(T)};
    auto Cmp = [&Compare](const char* pA, const char* pB) -> s32 {
        return Compare(reinterpret_cast<const T*>(pA), reinterpret_cast<const T*>(pB));
    };
    q_sort_detail::Sort(reinterpret_cast<char*>(pBase), Count, E, Cmp);
}
