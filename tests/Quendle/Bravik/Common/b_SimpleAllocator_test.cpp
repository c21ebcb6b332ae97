/*
 * Runs SimpleAllocator over made-up address ranges and checks where blocks land, how they are
 * split and merged, and what the counters and the debug log report. The addresses are plain s32
 * numbers that the tests never dereference, so no memory has to exist at 0x1000. The fixture does
 * not start the allocator, so each test calls Init first and then compares returned starts, byte
 * counts or the text of Dump. Messages arrive through one global string, which the debug sink
 * fills and TakeLog empties.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quendle/Bravik/Common/b_SimpleAllocator.h"
#include "q_debug.h"

namespace
{
std::string g_SALog;

// The sink gets no context argument, so it reaches the log through a global. It appends, so output
// printed in several calls is kept whole.
void SATestSink(const char* pText)
{
    g_SALog += pText;
}

} // namespace

class SimpleAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_SALog.clear();
        // Kept for TearDown to put back; otherwise later tests in the process would go on writing
        // to g_SALog.
        m_pOldSink = q_GetDebugSink();
        q_SetDebugSink(SATestSink);
    }
    void TearDown() override { q_SetDebugSink(m_pOldSink); }
    std::string TakeLog()
    {
        std::string s = g_SALog;
        g_SALog.clear();
        return s;
    }
    // Clears the log first, so the result is Dump's output alone and can be compared as a whole. A
    // message logged earlier and not yet taken is lost.
    std::string DumpText()
    {
        g_SALog.clear();
        m_Alloc.Dump();
        return TakeLog();
    }

    SimpleAllocator m_Alloc;
    q_debug_sink_fn m_pOldSink = nullptr;
};

TEST_F(SimpleAllocatorTest, FreshRangeIsOneAvailableBlock)
{
    m_Alloc.Init(0x1000, 0x100);
    EXPECT_EQ(DumpText(), "START: 0x00001000  END: 0x00001100  LENGTH:      256  STATUS: AVAILABLE\n");
    EXPECT_FALSE(m_Alloc.IsAllocated(0x1000));
    EXPECT_EQ(m_Alloc.GetFreeBytes(), 0x100);
    EXPECT_EQ(m_Alloc.GetSpareInUse(), 1);
    EXPECT_EQ(m_Alloc.GetCapacity(), 0);
}

TEST_F(SimpleAllocatorTest, FirstAllocSplitsTheRange)
{
    m_Alloc.Init(0x1000, 0x100);
    // 5 is rounded up to 8, so the rest starts at 0x1008 and is 256 - 8 = 248 bytes long.
    EXPECT_EQ(m_Alloc.Alloc(5), 0x1000);
    EXPECT_TRUE(m_Alloc.IsAllocated(0x1000));
    EXPECT_EQ(m_Alloc.GetCapacity(), 1024);
    EXPECT_EQ(m_Alloc.GetSpareCount(), 1023);
    EXPECT_EQ(m_Alloc.GetSpareInUse(), 2);
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 1);
    EXPECT_EQ(m_Alloc.GetUsedBytes(), 8);
    EXPECT_EQ(m_Alloc.GetFreeBytes(), 0x100 - 8);
    EXPECT_EQ(DumpText(), "START: 0x00001000  END: 0x00001008  LENGTH:        8  STATUS: ALLOCATED\n"
                          "START: 0x00001008  END: 0x00001100  LENGTH:      248  STATUS: AVAILABLE\n");
    // Freeing the 5-byte request gives back the 8 bytes it took.
    EXPECT_EQ(m_Alloc.Free(0x1000), 8);
    EXPECT_EQ(m_Alloc.GetFreeBytes(), 0x100);
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 1);
    EXPECT_EQ(m_Alloc.GetSpareInUse(), 1);
}

TEST_F(SimpleAllocatorTest, SpecialArguments)
{
    m_Alloc.Init(0x1000, 0x100);
    // Zero bytes give -1, while a request that cannot be met gives 0. Free accepts both values and
    // returns 0, so a caller may pass back whatever Alloc returned.
    EXPECT_EQ(m_Alloc.Alloc(0), -1);
    EXPECT_EQ(m_Alloc.Free(0), 0);
    EXPECT_EQ(m_Alloc.Free(-1), 0);
    EXPECT_EQ(m_Alloc.Alloc(0x104), 0); // longer than the range
    EXPECT_EQ(m_Alloc.Alloc(-8), 0);
    EXPECT_EQ(m_Alloc.Alloc(0x100), 0x1000); // exactly the range: no split
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 0);
    EXPECT_EQ(m_Alloc.Alloc(4), 0);
    EXPECT_EQ(m_Alloc.Free(0x1000), 0x100);
}

TEST_F(SimpleAllocatorTest, FreeMergesWithAvailableNeighbours)
{
    m_Alloc.Init(0x1000, 48);
    s32 a = m_Alloc.Alloc(8);
    s32 b = m_Alloc.Alloc(8);
    s32 c = m_Alloc.Alloc(8);
    ASSERT_EQ(a, 0x1000);
    ASSERT_EQ(b, 0x1008);
    ASSERT_EQ(c, 0x1010);
    EXPECT_EQ(m_Alloc.Free(a), 8);
    // The block at 0x1010 and the 24 bytes from 0x1018 become one block of 32, so only two are
    // available: this one and the first.
    EXPECT_EQ(m_Alloc.Free(c), 8); // joins the rest of the range
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 2);
    // The middle block joins both neighbours into one block again.
    EXPECT_EQ(m_Alloc.Free(b), 8);
    EXPECT_EQ(DumpText(), "START: 0x00001000  END: 0x00001030  LENGTH:       48  STATUS: AVAILABLE\n");
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 1);
    EXPECT_EQ(m_Alloc.GetSpareInUse(), 1);
    EXPECT_EQ(m_Alloc.GetAllocatedCount(), 0);
    EXPECT_EQ(m_Alloc.GetFreeBytes(), 48);
    EXPECT_EQ(m_Alloc.GetUsedBytes(), 0);
    EXPECT_TRUE(m_Alloc.Validate());
}

TEST_F(SimpleAllocatorTest, AllocTakesTheBestFit)
{
    // Holes of 16, 32 and 16 bytes between 4-byte blocks, then the rest.
    m_Alloc.Init(0x1000, 0x400);
    s32 Starts[6];
    // The blocks start at 0x1000, 0x1010, 0x1014, 0x1034, 0x1038 and 0x1048, and the rest begins
    // at 0x104C. The 4-byte blocks stay allocated, which keeps the holes from merging.
    const s32 Sizes[6] = {16, 4, 32, 4, 16, 4};
    for (s32 i = 0; i < 6; i++)
        Starts[i] = m_Alloc.Alloc(Sizes[i]);
    EXPECT_EQ(m_Alloc.Free(Starts[0]), 16);
    EXPECT_EQ(m_Alloc.Free(Starts[2]), 32);
    EXPECT_EQ(m_Alloc.Free(Starts[4]), 16);

    struct row
    {
        const char* Name;
        s32 Size;
        s32 Expected;
    };
    // The rows depend on their order, as each works on what the last one left. Taking 12 of the
    // first 16 bytes leaves 4 at 0x100C, which the request for 3 then fills exactly.
    const row Rows[] = {
        {"tie goes to the first made available", 12, Starts[0]},
        {"exact fit beats a longer block", 16, Starts[4]},
        {"the 32-byte hole", 20, Starts[2]},
        {"the 4 bytes left of the first hole", 3, Starts[0] + 12},
        {"only the rest of the range fits", 64, Starts[5] + 4},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(m_Alloc.Alloc(r.Size), r.Expected);
    }
    EXPECT_TRUE(m_Alloc.Validate());
}

TEST_F(SimpleAllocatorTest, FreeOfAnUnknownBlockIsRefused)
{
    m_Alloc.Init(0x1000, 0x100);
    s32 a = m_Alloc.Alloc(16);
    s32 b = m_Alloc.Alloc(16);
    ASSERT_EQ(b, 0x1010);
    struct row
    {
        const char* Name;
        s32 Start;
    };
    const row Rows[] = {
        {"inside a block", a + 4},
        {"the available rest", 0x1020},
        {"outside the range", 0x5000},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(m_Alloc.Free(r.Start), 0);
        // TakeLog empties the log, so each row has to produce its own message.
        EXPECT_NE(TakeLog().find("SimpleAllocator::Free"), std::string::npos);
    }
    // The refusals changed nothing: the block can still be freed for its full 16 bytes.
    EXPECT_EQ(m_Alloc.Free(a), 16);
    EXPECT_EQ(m_Alloc.Free(a), 0); // a second free of the same block
    EXPECT_NE(TakeLog().find("SimpleAllocator::Free"), std::string::npos);
    EXPECT_EQ(m_Alloc.GetAllocatedCount(), 1);
    EXPECT_EQ(m_Alloc.GetUsedBytes(), 16);
    EXPECT_EQ(m_Alloc.GetFreeBytes(), 0x100 - 16);
    EXPECT_TRUE(m_Alloc.IsAllocated(b));
}

TEST_F(SimpleAllocatorTest, RecordArrayGrowsAndKeepsTheRange)
{
    // More blocks than one batch of records: the array moves while blocks
    // link to each other through it.
    const s32 Count = 2500;
    m_Alloc.Init(0x10000, Count * 4 + 64);
    std::vector<s32> Starts;
    for (s32 i = 0; i < Count; i++)
    {
        s32 s = m_Alloc.Alloc(4);
        ASSERT_EQ(s, 0x10000 + i * 4) << i;
        Starts.push_back(s);
    }
    // The growth rule counts allocated blocks both as blocks and as records
    // in use, so 2,500 blocks grow the array five times.
    EXPECT_EQ(m_Alloc.GetCapacity(), 5120);
    EXPECT_EQ(m_Alloc.GetAllocatedCount(), Count);
    EXPECT_TRUE(m_Alloc.Validate());

    // Free the even blocks, then the odd ones: every free merges.
    for (s32 i = 0; i < Count; i += 2)
        ASSERT_EQ(m_Alloc.Free(Starts[i]), 4) << i;
    // The even blocks left 1,250 separate holes. Each odd block now joins the holes on both sides,
    // and the last one joins the 64-byte rest.
    for (s32 i = 1; i < Count; i += 2)
        ASSERT_EQ(m_Alloc.Free(Starts[i]), 4) << i;
    EXPECT_EQ(m_Alloc.GetAllocatedCount(), 0);
    EXPECT_EQ(m_Alloc.GetAvailableCount(), 1);
    EXPECT_EQ(m_Alloc.GetSpareInUse(), 1);
    EXPECT_EQ(m_Alloc.GetFreeBytes(), Count * 4 + 64);
    // Only a single block over the whole range can meet this request.
    EXPECT_EQ(m_Alloc.Alloc(Count * 4 + 64), 0x10000);
}

TEST_F(SimpleAllocatorTest, KillAndInitAgain)
{
    m_Alloc.Init(0x1000, 0x100);
    ASSERT_EQ(m_Alloc.Alloc(16), 0x1000);
    m_Alloc.Kill();
    EXPECT_FALSE(m_Alloc.IsAllocated(0x1000));
    EXPECT_EQ(m_Alloc.Alloc(16), 0);
    m_Alloc.Init(0x2000, 0x40);
    EXPECT_EQ(m_Alloc.Alloc(16), 0x2000);
    // Init over a live allocator starts afresh without losing its records.
    m_Alloc.Init(0x3000, 0x40);
    EXPECT_EQ(m_Alloc.Alloc(16), 0x3000);
}
