/*
 * Exercises qarray through its public calls: how capacity grows, how elements move on insertion,
 * what copies hold, and what happens when a request is refused. The plain tests use strings, whose
 * heap storage makes a lost or doubly freed element show, and integers where only the numbers
 * matter. Tests of refusals run in the qarray_log fixture, which redirects the debug output into
 * one shared string for the length of a test. Refused calls must leave count, capacity and
 * elements as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q_array.h"
#include "q_debug.h"

namespace
{
// Global because the sink is a plain function pointer and carries no object with it. SetUp empties
// it, so a test sees only its own messages.
std::string s_ArrayTestLog;
void array_test_Sink(const char* pText) { s_ArrayTestLog += pText; }
} // namespace

// Captures debug output for one test.
class qarray_log : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ArrayTestLog.clear();
        m_pOldSink = q_GetDebugSink();
        q_SetDebugSink(array_test_Sink);
    }
    // GoogleTest runs this even when a fatal assertion ended the test body, so the earlier sink
    // comes back in that case too.
    void TearDown() override { q_SetDebugSink(m_pOldSink); }
    q_debug_sink_fn m_pOldSink = NULL;
};

namespace
{
// Returns each new capacity in the order it appeared, not one entry per append. The second loop
// then checks that every element survived all the moves.
std::vector<s32> array_test_Capacities(s32 Increment, s32 nAppends)
{
    qarray<s32> a;
    a.SetGrowIncrement(Increment);
    std::vector<s32> Seen;
    for (s32 i = 0; i < nAppends; i++)
    {
        a.Append(i);
        if (Seen.empty() || Seen.back() != a.GetCapacity())
            Seen.push_back(a.GetCapacity());
    }
    for (s32 i = 0; i < nAppends; i++)
        EXPECT_EQ(a[i], i);
    return Seen;
}
} // namespace

TEST(qarray, GrowthSteps)
{
    // With increment 0 the steps fit growth by half, rounded down, but by at least one: 4 + 2 = 6,
    // 9 + 4 = 13, 13 + 6 = 19. A positive increment is added as it is, so 24 appends by 8 need
    // three allocations.
    EXPECT_EQ(array_test_Capacities(0, 19), (std::vector<s32>{1, 2, 3, 4, 6, 9, 13, 19}));
    EXPECT_EQ(array_test_Capacities(8, 24), (std::vector<s32>{8, 16, 24}));
    // A negative increment still makes room for the next element.
    EXPECT_EQ(array_test_Capacities(-3, 3), (std::vector<s32>{1, 2, 3}));
}

TEST(qarray, InsertAtMovesLaterElementsWithAndWithoutGrowth)
{
    struct row
    {
        const char* pName;
        s32 Capacity; // set before inserting (0: as grown by appends)
        s32 Index;
        std::vector<std::string> Expected;
    };
    const row Rows[] = {
        {"front, room to spare", 8, 0, {"new", "a", "b", "c"}},
        {"front, must grow", 0, 0, {"new", "a", "b", "c"}},
        {"middle, room to spare", 8, 1, {"a", "new", "b", "c"}},
        {"middle, must grow", 0, 2, {"a", "b", "new", "c"}},
        {"end, must grow", 0, 3, {"a", "b", "c", "new"}},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        qarray<std::string> a;
        if (Row.Capacity)
            a.SetCapacity(Row.Capacity);
        a.Append("a");
        a.Append("b");
        a.Append("c");
        // Without a set capacity, three appends leave the array exactly full at 3, which is what
        // makes the "must grow" rows grow on insertion.
        ASSERT_EQ(a.GetCapacity(), Row.Capacity ? Row.Capacity : 3);
        std::string* pSlot = a.InsertAt(Row.Index);
        // The returned slot must point into the storage in use after any growth; a pointer into
        // the old block would fail here before it is written through.
        ASSERT_EQ(pSlot, &a[Row.Index]);
        *pSlot = "new";
        ASSERT_EQ(a.GetCount(), 4);
        for (s32 i = 0; i < 4; i++)
            EXPECT_EQ(a[i], Row.Expected[i]) << i;
    }
}

// The argument refers into the array's own storage, which growth replaces. The element therefore
// has to be copied before the old block is given up, or the new entry would come out empty or
// broken.
TEST(qarray, AppendingItsOwnElementAcrossGrowth)
{
    qarray<std::string> a;
    a.Append("first element, long enough to live on the heap");
    for (s32 i = 0; i < 6; i++)
        a.Append(a[0]); // grows at counts 1, 2, 3, 4 and 6
    ASSERT_EQ(a.GetCount(), 7);
    for (s32 i = 0; i < 7; i++)
        EXPECT_EQ(a[i], "first element, long enough to live on the heap");
}

TEST(qarray, CopyHoldsExactlyTheElementsAndIsIndependent)
{
    qarray<std::string> a;
    a.SetCapacity(10);
    a.Append("x");
    a.Append("y");
    qarray<std::string> b(a);
    EXPECT_EQ(b.GetCount(), 2);
    // The spare room is not copied: the source has capacity 10, the copy just the 2 it needs.
    EXPECT_EQ(b.GetCapacity(), 2);
    EXPECT_EQ(b.GetGrowIncrement(), 0);
    b[0] = "changed";
    EXPECT_EQ(a[0], "x");

    qarray<std::string> c;
    c.Append("old");
    c = a;
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c[1], "y");
    qarray<std::string>& Self = c;
    // Reaches self-assignment through a second name. Dropping the old elements before copying
    // would lose them here.
    c = Self;
    EXPECT_EQ(c[0], "x");

    qarray<std::string> Empty;
    qarray<std::string> d(Empty);
    // Copying an empty array allocates nothing, so the item pointer stays NULL.
    EXPECT_EQ(d.GetCapacity(), 0);
    EXPECT_EQ(d.GetItems(), nullptr);
}

TEST_F(qarray_log, SetCapacityKeepsElementsAndRefusesToDropThem)
{
    qarray<std::string> a;
    for (const char* p : {"one", "two", "three"})
        a.Append(p);
    EXPECT_TRUE(a.SetCapacity(3));
    EXPECT_TRUE(a.SetCapacity(20));
    EXPECT_EQ(a.GetCapacity(), 20);
    EXPECT_EQ(a[2], "three");
    // Requests that are granted write nothing to the log, so the text found after the refusal
    // below comes from that refusal.
    EXPECT_TRUE(s_ArrayTestLog.empty());

    // Below the count the array would claim elements it no longer holds.
    EXPECT_FALSE(a.SetCapacity(2));
    EXPECT_EQ(a.GetCapacity(), 20);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a[2], "three");
    EXPECT_NE(s_ArrayTestLog.find("qarray::SetCapacity"), std::string::npos);

    // A capacity equal to the count is the smallest one allowed, and the earlier refusal does not
    // stop it.
    EXPECT_TRUE(a.SetCapacity(3));
    EXPECT_EQ(a[0], "one");
}

TEST_F(qarray_log, OwnerStorageIsNeverFreedOrGrown)
{
    // Storage on the stack: any delete[] or write past it shows under ASan.
    s32 Storage[5] = {0, 0, 0, 0, -1};
    {
        // Lives in an inner scope so that its destructor runs before the last checks on Storage.
        qarray<s32> a;
        // Only 4 of the 5 entries are handed over. The fifth keeps -1 as a guard that a write past
        // the end would change.
        a.SetOwnerStorage(Storage, 4);
        EXPECT_EQ(a.GetStorageMode(), QARRAY_STORAGE_OWNER);
        for (s32 i = 0; i < 4; i++)
            EXPECT_TRUE(a.Append(10 + i));
        EXPECT_EQ(Storage[3], 13);

        // The array is full and may not replace the owner's storage, so each way of adding fails
        // in its own form: false from Append with a value, NULL from the two calls that return a
        // slot.
        EXPECT_FALSE(a.Append(99));
        EXPECT_EQ(a.Append(), nullptr);
        EXPECT_EQ(a.InsertAt(0), nullptr);
        EXPECT_FALSE(a.SetCapacity(8));
        EXPECT_EQ(a.GetCount(), 4);
        EXPECT_EQ(a.GetItems(), Storage);
        EXPECT_EQ(Storage[0], 10);
        EXPECT_EQ(Storage[4], -1);
        EXPECT_NE(s_ArrayTestLog.find("refused"), std::string::npos);

        // Copies fit into the owner's storage only up to its size.
        qarray<s32> Small;
        Small.Append(7);
        // Assignment copies the element into the owner's storage in place, where it replaces the
        // 10, instead of switching the array to other memory.
        a = Small;
        EXPECT_EQ(a.GetCount(), 1);
        EXPECT_EQ(Storage[0], 7);
        a.Append(8);
        // There are 2 elements in room for 4, so this insertion succeeds: 7 and 8 move up one
        // place and 6 takes the front.
        a.InsertAt(0)[0] = 6;
        EXPECT_EQ(Storage[0], 6);
        EXPECT_EQ(Storage[1], 7);
        EXPECT_EQ(Storage[2], 8);

        // A copy of an owner-storage array has storage of its own.
        qarray<s32> Copy(a);
        EXPECT_NE(Copy.GetItems(), Storage);
        EXPECT_EQ(Copy.GetStorageMode(), QARRAY_STORAGE_OWN);
    }
    // Destroying the array left the owner's storage as it was.
    EXPECT_EQ(Storage[0], 6);
    // Still the 8 moved there by the insertion, so the destructor neither freed nor cleared memory
    // it did not own.
    EXPECT_EQ(Storage[2], 8);
}
