#include "q_sort.h"

#include <cassert>

namespace
{
// The comparison through the caller's function pointer.
struct sort_compare_fn
{
    q_compare_fn pCompare;
    s32 operator()(const char* pA, const char* pB) const { return pCompare(pA, pB); }
};

template <typename ELEM>
void sort_Run(char* pFirst, s32 Count, s32 Size, q_compare_fn pCompare)
{
    const ELEM E = {Size};
    sort_compare_fn Compare = {pCompare};
    q_sort_detail::Sort(pFirst, Count, E, Compare);
}
} // namespace

void q_qsort(void* pBase, s32 Count, s32 Size, q_compare_fn pCompare)
{
    if (Count < 2 || Size <= 0)
        return;
    assert(pBase && pCompare);
    char* pFirst = static_cast<char*>(pBase);
    using namespace q_sort_detail;
    // Common sizes get fixed-size moves; the others move in the widest words
    // that divide the size.
    switch (Size)
    {
    case 4: sort_Run<elem<4, u32>>(pFirst, Count, Size, pCompare); return;
    case 8: sort_Run<elem<8, u64>>(pFirst, Count, Size, pCompare); return;
    case 12: sort_Run<elem<12, u32>>(pFirst, Count, Size, pCompare); return;
    case 16: sort_Run<elem<16, u64>>(pFirst, Count, Size, pCompare); return;
    default: break;
    }
    if (Size % 8 == 0)
        sort_Run<elem<0, u64>>(pFirst, Count, Size, pCompare);
    else if (Size % 4 == 0)
        sort_Run<elem<0, u32>>(pFirst, Count, Size, pCompare);
    else
        sort_Run<elem<0, u8>>(pFirst, Count, Size, pCompare);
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
