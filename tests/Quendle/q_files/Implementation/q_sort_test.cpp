/*
 * Checks the sort and the binary search of q_sort.h by running them on small, large, degenerate
 * and random arrays and comparing the results with independent answers. One helper builds
 * self-checking records from a list of keys, sorts them through a counting compare and verifies
 * order and completeness; the tests that arrange or shape keys feed it. Its compare function takes
 * no context argument, so the array bounds and the compare count travel in file-level variables
 * that are set before each sort and describe only the latest one. The searches are held against
 * hand-written positions and std::lower_bound. The last part carries a reference sort whose output
 * q_qsort and q_qsort_t must match byte for byte, ties included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "q_sort.h"

namespace
{
s32 sort_test_CompareInt(const void* pA, const void* pB)
{
    s32 a = *static_cast<const s32*>(pA);
    s32 b = *static_cast<const s32*>(pB);
    // Comparing instead of returning a - b avoids signed overflow for keys far apart.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Records compared by key only, so the payload shows that the sort moved
// whole elements. 13 bytes: odd size, unaligned.
#pragma pack(push, 1)
struct sort_test_record
{
    s32 Key;
    // Set to 0xAB in every record. It also pushes Id and Check to the odd offsets 5 and 9.
    u8 Pad;
    // Index of the record before sorting, which tells records with equal keys apart.
    s32 Id;
    // Key * 7 + Id, so a record put together from parts of two others is noticed: key 3 at index 2
    // gives 23.
    s32 Check;
};
#pragma pack(pop)
// Without the packing, three bytes of padding after Pad would make the size 16 and the records
// would be aligned.
static_assert(sizeof(sort_test_record) == 13);

// Bounds of the array being sorted, with the end exclusive. For an empty array both are equal, so
// any call of the compare function fails its range check.
const void* s_SortTestBegin = NULL;
const void* s_SortTestEnd = NULL;
long s_SortTestCompares = 0;

s32 sort_test_CompareRecord(const void* pA, const void* pB)
{
    // Every element handed over lies inside the array.
    EXPECT_TRUE(pA >= s_SortTestBegin && pA < s_SortTestEnd);
    EXPECT_TRUE(pB >= s_SortTestBegin && pB < s_SortTestEnd);
    // Counted per call, so the caller can hold the total against a limit after the sort.
    s_SortTestCompares++;
    // Copies are compared because the elements may lie at addresses not aligned for s32.
    sort_test_record a, b;
    memcpy(&a, pA, sizeof(a));
    memcpy(&b, pB, sizeof(b));
    return a.Key < b.Key ? -1 : (a.Key > b.Key ? 1 : 0);
}

// Sorts records with the keys given and checks order and that every record
// is still whole and present once.
void sort_test_Check(const std::vector<s32>& Keys)
{
    std::vector<sort_test_record> Records(Keys.size());
    for (size_t i = 0; i < Keys.size(); i++)
        Records[i] = {Keys[i], 0xAB, (s32)i, Keys[i] * 7 + (s32)i};
    s_SortTestBegin = Records.data();
    s_SortTestEnd = Records.data() + Records.size();
    s_SortTestCompares = 0;
    q_qsort(Records.data(), (s32)Records.size(), sizeof(sort_test_record), sort_test_CompareRecord);

    // With as many records as keys, each Id in range and none seen twice, the result must be a
    // permutation of the input.
    std::vector<bool> Seen(Keys.size(), false);
    s32 PrevKey = 0;
    for (size_t i = 0; i < Records.size(); i++)
    {
        // Packed fields: copy them out before comparing.
        const s32 Key = Records[i].Key, Id = Records[i].Id, Check = Records[i].Check;
        const u8 Pad = Records[i].Pad;
        // Must come before Seen and Keys are indexed with Id, since a damaged record could hold
        // any number.
        ASSERT_TRUE(Id >= 0 && (size_t)Id < Keys.size()) << "at " << i;
        ASSERT_FALSE(Seen[Id]) << "duplicate at " << i;
        Seen[Id] = true;
        ASSERT_EQ(Key, Keys[Id]);
        ASSERT_EQ(Pad, 0xAB);
        ASSERT_EQ(Check, Key * 7 + Id);
        if (i > 0)
        {
            ASSERT_LE(PrevKey, Key) << "order at " << i;
        }
        PrevKey = Key;
    }
}
} // namespace

TEST(q_qsort, EveryArrangementOfSmallArrays)
{
    // All orders of up to 8 elements, with and without repeated keys: covers
    // the sentinel-only path (below 4), partitions without a median (4, 5)
    // and with one (6 and up).
    const std::vector<std::vector<s32>> Sets = {
        {}, {1}, {1, 2}, {1, 2, 3}, {1, 1, 2}, {1, 2, 3, 4}, {2, 2, 2, 2}, {1, 2, 3, 4, 5},
        {1, 1, 2, 2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 2, 2, 3}, {1, 2, 3, 4, 5, 6, 7},
        {1, 2, 2, 3, 3, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 2, 2, 3, 3, 4, 4},
    };
    for (const std::vector<s32>& Set : Sets)
    {
        SCOPED_TRACE(Set.size());
        std::vector<s32> Keys = Set;
        // Each set is listed in ascending order, which is the first permutation, so the loop
        // visits every distinct arrangement before next_permutation returns false. {1, 1, 2} gives
        // 3 of them, eight different keys 40320; the empty set runs the body once.
        do
        {
            sort_test_Check(Keys);
            // A failed ASSERT in the helper returns only from the helper, so the test has to stop
            // itself.
            if (HasFatalFailure())
                return;
        } while (std::next_permutation(Keys.begin(), Keys.end()));
    }
}

TEST(q_qsort, LargeArraysOfEveryShapeSortInNLogN)
{
    struct row
    {
        const char* pName;
        // Makes the key for position i of n. The lambdas capture nothing, which lets them convert
        // to this plain pointer.
        s32 (*pKey)(s32 i, s32 n, std::mt19937& Rng);
    };
    const row Rows[] = {
        {"random", [](s32, s32, std::mt19937& Rng) { return (s32)(Rng() % 1000000); }},
        {"many equal keys", [](s32, s32, std::mt19937& Rng) { return (s32)(Rng() % 5); }},
        {"all equal", [](s32, s32, std::mt19937&) { return 7; }},
        {"ascending", [](s32 i, s32, std::mt19937&) { return i; }},
        {"descending", [](s32 i, s32 n, std::mt19937&) { return n - i; }},
        {"ascending with a few swaps", [](s32 i, s32, std::mt19937& Rng) { return Rng() % 50 ? i : (s32)(Rng() % 5000); }},
    };
    for (s32 n : {1000, 5000})
    {
        for (const row& Row : Rows)
        {
            SCOPED_TRACE(Row.pName);
            SCOPED_TRACE(n);
            // Seeded anew for each row and size, so the keys of one row don't depend on which rows
            // ran before it.
            std::mt19937 Rng(1234);
            std::vector<s32> Keys(n);
            for (s32 i = 0; i < n; i++)
                Keys[i] = Row.pKey(i, n, Rng);
            // The helper zeroes the compare count first, so the count tested below belongs to this
            // sort alone. For n = 1000 the limit is 4 * 1000 * log2(1000), about 39863.
            sort_test_Check(Keys);
            if (HasFatalFailure())
                return;
            // A quadratic sort would need thousands of times more.
            EXPECT_LT(s_SortTestCompares, 4.0 * n * std::log2((double)n));
        }
    }
}

TEST(q_qsort, SelfContradictingCompareStaysInsideTheArray)
{
    std::vector<s32> Values(300);
    for (size_t i = 0; i < Values.size(); i++)
        Values[i] = (s32)i;
    // Static so that the lambda can use it without a capture and still convert to a function
    // pointer. The answers are -1, 0 or 1 regardless of the elements.
    static std::mt19937 s_Rng(5);
    q_qsort(Values.data(), (s32)Values.size(), sizeof(s32),
            [](const void*, const void*) -> s32 { return (s32)(s_Rng() % 3) - 1; });
    // Whatever the order, every value is still there once.
    std::sort(Values.begin(), Values.end());
    // A value lost, doubled or brought in from outside the array would break the run 0 to 299.
    for (size_t i = 0; i < Values.size(); i++)
        ASSERT_EQ(Values[i], (s32)i);
}

TEST(q_bsearch, FindsFirstEqualOrReportsInsertionPlace)
{
    struct row
    {
        const char* pName;
        std::vector<s32> Array;
        s32 Key;
        s32 Found;  // index of the element returned, -1 for NULL
        s32 Insert; // index of the insertion place when not found
    };
    const row Rows[] = {
        {"first of two equal", {1, 1, 2, 3}, 1, 0, -1},
        {"below all reports the first element", {1, 3, 4}, 0, -1, 0},
        {"above all reports one past the end", {1, 3, 4}, 5, -1, 3},
        {"between two of two", {1, 3}, 2, -1, 1},
        {"after two of two", {1, 3}, 5, -1, 2},
        {"between in the middle", {1, 3, 5, 7}, 4, -1, 2},
        {"first of a run of equals", {2, 2, 2, 2, 2, 2, 2}, 2, 0, -1},
        {"single element equal", {4}, 4, 0, -1},
        {"empty array", {}, 4, -1, 0},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        // Starts as a non-null pointer outside the array, so a search that finds its key must
        // actively write null here.
        void* pInsert = (void*)&Row; // must be overwritten
        const s32* pBase = Row.Array.data();
        void* pFound = q_bsearch(&Row.Key, pBase, (s32)Row.Array.size(), sizeof(s32), sort_test_CompareInt, &pInsert);
        if (Row.Found >= 0)
        {
            EXPECT_EQ(pFound, pBase + Row.Found);
            EXPECT_EQ(pInsert, nullptr);
        }
        else
        {
            EXPECT_EQ(pFound, nullptr);
            EXPECT_EQ(pInsert, pBase + Row.Insert);
        }
    }
}

TEST(q_bsearch, AgreesWithLowerBoundOnEverySmallArray)
{
    std::mt19937 Rng(77);
    for (s32 n = 0; n <= 12; n++)
    {
        for (int Trial = 0; Trial < 40; Trial++)
        {
            std::vector<s32> Array(n);
            for (s32& v : Array)
                v = (s32)(Rng() % 6) * 2; // even values only, so odd keys miss
            std::sort(Array.begin(), Array.end());
            // The array holds even values from 0 to 10, so -1 lies below all of them, and 11 and
            // 12 above.
            for (s32 Key = -1; Key <= 12; Key++)
            {
                const s32* pLower = std::lower_bound(Array.data(), Array.data() + n, Key);
                // The end test comes first because lower_bound returns one past the last element
                // when all are smaller.
                bool bPresent = pLower != Array.data() + n && *pLower == Key;
                void* pInsert = NULL;
                void* pFound = q_bsearch(&Key, Array.data(), n, sizeof(s32), sort_test_CompareInt, &pInsert);
                ASSERT_EQ(pFound, bPresent ? pLower : nullptr) << "n " << n << " key " << Key;
                ASSERT_EQ(pInsert, bPresent ? nullptr : pLower) << "n " << n << " key " << Key;
                // The form without the insertion place answers the same.
                ASSERT_EQ(q_bsearch(&Key, Array.data(), n, sizeof(s32), sort_test_CompareInt), pFound);
            }
        }
    }
}

namespace
{
// The byte-by-byte sort q_qsort used before its moves went by words: the same
// algorithm, kept here so the resulting orders can be compared exactly.
void sort_test_OldSwap(char* pA, char* pB, s32 Size)
{
    for (s32 i = 0; i < Size; i++)
    {
        char c = pA[i];
        pA[i] = pB[i];
        pB[i] = c;
    }
}

// Partitions around a pivot that stays inside the array, and leaves runs of fewer than 4 elements
// unsorted for the insertion pass of sort_test_OldSort.
void sort_test_OldPartialQuick(char* pFirst, char* pEnd, s32 Size, q_compare_fn pCompare)
{
    for (;;)
    {
        s32 Count = (s32)((pEnd - pFirst) / Size);
        char* pLast = pEnd - Size;
        char* pPivot = pFirst + (size_t)(Count / 2) * (size_t)Size;
        if (Count >= 6)
        {
            // Finds the median of first, middle and last: take the larger of the first two, and if
            // it exceeds the last, take the smaller one or the last, whichever is larger. For 9,
            // 2, 5 the choice goes 9, then 2, then 5.
            char* pChoice = pCompare(pFirst, pPivot) > 0 ? pFirst : pPivot;
            if (pCompare(pChoice, pLast) > 0)
            {
                pChoice = (pChoice == pFirst) ? pPivot : pFirst;
                if (pCompare(pChoice, pLast) < 0)
                    pChoice = pLast;
            }
            if (pChoice != pPivot)
                sort_test_OldSwap(pChoice, pPivot, Size);
        }
        char* pLo = pFirst;
        char* pHi = pLast;
        for (;;)
        {
            // Both scans stop at the pivot, which keeps them inside the range whatever the compare
            // answers. They also stop at elements equal to the pivot, so these get swapped too.
            while (pLo < pPivot && pCompare(pLo, pPivot) < 0)
                pLo += Size;
            while (pHi > pPivot && pCompare(pPivot, pHi) < 0)
                pHi -= Size;
            if (pLo == pPivot)
            {
                if (pHi == pPivot)
                    break;
                sort_test_OldSwap(pLo, pHi, Size);
                // The pivot is tracked by address and not copied, so the pointer must follow it
                // when a swap moves it.
                pPivot = pHi;
                pLo += Size;
            }
            else if (pHi == pPivot)
            {
                sort_test_OldSwap(pLo, pHi, Size);
                pPivot = pLo;
                pHi -= Size;
            }
            else
            {
                sort_test_OldSwap(pLo, pHi, Size);
                pLo += Size;
                pHi -= Size;
            }
        }
        s32 LeftCount = (s32)((pPivot - pFirst) / Size);
        s32 RightCount = (s32)((pEnd - pPivot) / Size) - 1;
        // Recursing into the smaller side and looping on the larger one keeps the recursion depth
        // logarithmic even for lopsided splits.
        if (LeftCount <= RightCount)
        {
            if (LeftCount >= 4)
                sort_test_OldPartialQuick(pFirst, pPivot, Size, pCompare);
            if (RightCount < 4)
                return;
            pFirst = pPivot + Size;
        }
        else
        {
            if (RightCount >= 4)
                sort_test_OldPartialQuick(pPivot + Size, pEnd, Size, pCompare);
            if (LeftCount < 4)
                return;
            pEnd = pPivot;
        }
    }
}

void sort_test_OldSort(void* pBase, s32 Count, s32 Size, q_compare_fn pCompare)
{
    // The size test also protects the division by Size in the partitioning and the loops that step
    // by it.
    if (Count < 2 || Size <= 0)
        return;
    char* pFirst = static_cast<char*>(pBase);
    char* pEnd = pFirst + (size_t)Count * (size_t)Size;
    if (Count >= 4)
        sort_test_OldPartialQuick(pFirst, pEnd, Size, pCompare);
    // After partitioning, the leftmost run has at most 3 elements followed by its pivot, so a
    // smallest element is among the first 4.
    s32 nScan = Count < 4 ? Count : 4;
    char* pMin = pFirst;
    for (char* p = pFirst + Size; p < pFirst + (size_t)nScan * Size; p += Size)
        if (pCompare(p, pMin) < 0)
            pMin = p;
    if (pMin != pFirst)
        sort_test_OldSwap(pMin, pFirst, Size);
    for (char* pCur = pFirst + Size; pCur < pEnd; pCur += Size)
    {
        char* pInsert = pCur;
        // Stops at an equal element, so this pass keeps ties in the order it finds them.
        while (pInsert > pFirst && pCompare(pInsert - Size, pCur) > 0)
            pInsert -= Size;
        if (pInsert == pCur)
            continue;
        // Rotates the element into place one byte column at a time, which needs a single spare
        // byte instead of a buffer for a whole element.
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

// Elements of any size compared by their first byte only (few keys: many
// ties, so any change in how elements move shows in the order of the rest).
s32 sort_test_CompareFirstByte(const void* pA, const void* pB)
{
    const u8 a = *static_cast<const u8*>(pA), b = *static_cast<const u8*>(pB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

template <s32 SIZE>
struct sort_test_blob
{
    // Bytes only, so it has no alignment needs and can be laid over the plain byte buffer.
    u8 Bytes[SIZE];
};

template <s32 SIZE>
void sort_test_SameOrderAsTheOldSort(std::mt19937& Rng, s32 Count)
{
    std::vector<u8> Data((size_t)Count * SIZE);
    // The first byte of each element is a key from 0 to 6, the rest is random and shows which of
    // several tied elements landed where.
    for (size_t i = 0; i < Data.size(); i++)
        Data[i] = (u8)(i % SIZE == 0 ? Rng() % 7 : Rng());
    std::vector<u8> Old = Data, New = Data, Inline = Data;
    sort_test_OldSort(Old.data(), Count, SIZE, sort_test_CompareFirstByte);
    q_qsort(New.data(), Count, SIZE, sort_test_CompareFirstByte);
    q_qsort_t(reinterpret_cast<sort_test_blob<SIZE>*>(Inline.data()), Count,
              [](const sort_test_blob<SIZE>* a, const sort_test_blob<SIZE>* b) -> s32 {
                  return a->Bytes[0] < b->Bytes[0] ? -1 : (a->Bytes[0] > b->Bytes[0] ? 1 : 0);
              });
    EXPECT_TRUE(New == Old) << "q_qsort, size " << SIZE << ", count " << Count;
    EXPECT_TRUE(Inline == Old) << "q_qsort_t, size " << SIZE << ", count " << Count;
}
} // namespace

// Word-sized moves and the inlined template give exactly the order the
// byte-by-byte sort gave, for every size class of element.
TEST(q_qsort, SameOrderAsTheByteByByteSort)
{
    std::mt19937 Rng(7);
    // In the reference sort, 0 and 1 return at once, 2 and 3 use only the insertion pass, 4 and 5
    // partition without a median, and larger counts with one.
    for (s32 Count : {0, 1, 2, 3, 4, 5, 6, 7, 17, 100, 1000, 5000})
    {
        sort_test_SameOrderAsTheOldSort<1>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<3>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<4>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<6>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<8>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<12>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<13>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<16>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<24>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<36>(Rng, Count);
        sort_test_SameOrderAsTheOldSort<300>(Rng, Count);
    }
}
