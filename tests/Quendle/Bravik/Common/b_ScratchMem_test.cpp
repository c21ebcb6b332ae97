#include <gtest/gtest.h>

#include <string>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "q_debug.h"

namespace
{
std::string g_SMemLog;

void SMemTestSink(const char* pText)
{
    g_SMemLog += pText;
}

} // namespace

// Starts the scratch memory at a given size and captures debug output, so a
// refused request can be seen to be logged.
class ScratchMemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_SMemLog.clear();
        m_pOldSink = q_GetDebugSink();
        q_SetDebugSink(SMemTestSink);
    }
    void TearDown() override
    {
        smem_Kill();
        q_SetDebugSink(m_pOldSink);
    }
    // Takes and clears the captured text.
    std::string TakeLog()
    {
        std::string s = g_SMemLog;
        g_SMemLog.clear();
        return s;
    }

    q_debug_sink_fn m_pOldSink = nullptr;
};

static u8* SMemBytes(void* p)
{
    return static_cast<u8*>(p);
}

TEST_F(ScratchMemTest, InitRoundsBufferSizeUpTo16)
{
    smem_Init(1000);
    // 1,000 bytes become 1,008: all of them can be taken, and not one more.
    void* pAll = smem_Alloc(1008);
    ASSERT_NE(pAll, nullptr);
    EXPECT_EQ(smem_GetUsed(), 1008);
    EXPECT_EQ(smem_Alloc(1), nullptr);
    EXPECT_NE(TakeLog().find("smem_Alloc"), std::string::npos);
    smem_Toggle();
    EXPECT_NE(smem_Alloc(1008), nullptr);
}

TEST_F(ScratchMemTest, AllocRoundsEachBlockTo16)
{
    smem_Init(256);
    struct row
    {
        s32 Size;
        s32 UsedAfter;
    };
    const row Rows[] = {{1, 16}, {17, 48}, {0, 48}, {16, 64}, {32, 96}};
    u8* pStart = nullptr;
    s32 PrevUsed = 0;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Size);
        u8* p = SMemBytes(smem_Alloc(r.Size));
        ASSERT_NE(p, nullptr);
        if (!pStart)
            pStart = p;
        // Each block starts where the previous rounded block ended.
        EXPECT_EQ(p - pStart, PrevUsed);
        EXPECT_EQ(smem_GetUsed(), r.UsedAfter);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        PrevUsed = r.UsedAfter;
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScratchMemTest, BlocksStayValidThroughTheNextFrame)
{
    smem_Init(64);
    u8* pFrame0 = SMemBytes(smem_Alloc(48));
    ASSERT_NE(pFrame0, nullptr);
    pFrame0[0] = 0x5A;
    smem_Toggle();
    // The next frame works in the other buffer and leaves frame 0's block alone.
    u8* pFrame1 = SMemBytes(smem_Alloc(64));
    ASSERT_NE(pFrame1, nullptr);
    EXPECT_TRUE(pFrame1 + 64 <= pFrame0 || pFrame0 + 64 <= pFrame1);
    pFrame1[0] = 0x11;
    EXPECT_EQ(pFrame0[0], 0x5A);
    smem_Toggle();
    // The second swap hands frame 0's buffer out again from its start.
    EXPECT_EQ(SMemBytes(smem_Alloc(16)), pFrame0);
    EXPECT_EQ(smem_GetHighWater(), 64);
}

TEST_F(ScratchMemTest, SetSizeResizesEachBufferAtItsNextSwap)
{
    smem_Init(64);
    ASSERT_NE(smem_Alloc(48), nullptr);
    smem_Toggle();
    EXPECT_EQ(smem_GetHighWater(), 48);

    smem_SetSize(100); // becomes 112
    ASSERT_NE(smem_Alloc(32), nullptr);
    smem_Toggle(); // back to buffer 0, which is resized: high water starts again
    EXPECT_EQ(smem_GetHighWater(), 0);
    EXPECT_NE(smem_Alloc(112), nullptr);

    smem_Toggle(); // buffer 1 is resized now
    EXPECT_EQ(smem_GetHighWater(), 0);
    EXPECT_NE(smem_Alloc(112), nullptr);

    smem_Toggle(); // no resize: the high water keeps the frame's use
    EXPECT_EQ(smem_GetHighWater(), 112);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScratchMemTest, PushTakesFromTheTopAndPopRestoresIt)
{
    smem_Init(128);
    u8* pA = SMemBytes(smem_Push(20)); // 32 bytes below the end
    u8* pB = SMemBytes(smem_Push(1));  // 16 more
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pA - pB, 16);
    EXPECT_TRUE(smem_Pop());
    EXPECT_EQ(SMemBytes(smem_Push(16)), pB);
    EXPECT_TRUE(smem_Pop());
    EXPECT_TRUE(smem_Pop());
    // With the top released, the bottom may take the whole buffer.
    EXPECT_NE(smem_Alloc(128), nullptr);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScratchMemTest, BottomAndTopMayNotOverlap)
{
    smem_Init(64);
    ASSERT_NE(smem_Alloc(32), nullptr);
    u8* pTop = SMemBytes(smem_Push(32));
    ASSERT_NE(pTop, nullptr);
    EXPECT_EQ(smem_Alloc(1), nullptr);
    EXPECT_NE(TakeLog().find("smem_Alloc"), std::string::npos);

    // A push that does not fit is refused but still pairs with its pop, so
    // that pop leaves the outer push in place.
    EXPECT_EQ(smem_Push(16), nullptr);
    EXPECT_NE(TakeLog().find("smem_Push"), std::string::npos);
    EXPECT_TRUE(smem_Pop());
    EXPECT_EQ(smem_Alloc(1), nullptr);
    TakeLog();
    EXPECT_TRUE(smem_Pop());
    EXPECT_NE(smem_Alloc(32), nullptr);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScratchMemTest, MarkStackHoldsSixteenPushes)
{
    smem_Init(1024);
    u8* pFirst = SMemBytes(smem_Push(16));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(smem_Pop());

    for (s32 i = 0; i < SMEM_MAX_MARKS; i++)
        ASSERT_NE(smem_Push(16), nullptr) << i;
    EXPECT_EQ(TakeLog(), "");
    // Pushes past the last mark are refused and logged, yet their pops keep
    // the stack in step.
    EXPECT_EQ(smem_Push(16), nullptr);
    EXPECT_EQ(smem_Push(16), nullptr);
    EXPECT_NE(TakeLog().find("marks"), std::string::npos);
    for (s32 i = 0; i < SMEM_MAX_MARKS + 2; i++)
        EXPECT_TRUE(smem_Pop()) << i;
    EXPECT_EQ(TakeLog(), "");

    // Every push is undone: the next one lands where the first did.
    EXPECT_EQ(SMemBytes(smem_Push(16)), pFirst);
    EXPECT_TRUE(smem_Pop());
    // One pop too many is refused and logged.
    EXPECT_FALSE(smem_Pop());
    EXPECT_NE(TakeLog().find("smem_Pop"), std::string::npos);
}

TEST_F(ScratchMemTest, SwapDropsOpenMarks)
{
    smem_Init(64);
    ASSERT_NE(smem_Push(64), nullptr);
    smem_Toggle();
    smem_Toggle();
    EXPECT_FALSE(smem_Pop());
    EXPECT_NE(smem_Alloc(64), nullptr);
}

TEST_F(ScratchMemTest, BadRequestsAreRefused)
{
    struct row
    {
        const char* Name;
        bool bInit;
        s32 Size;
    };
    const row Rows[] = {
        {"negative size", true, -1},
        {"most negative size", true, INT32_MIN},
        {"larger than the buffer", true, 0x7FFFFFFF},
        {"before init", false, 16},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        if (r.bInit)
            smem_Init(64);
        else
            smem_Kill();
        EXPECT_EQ(smem_Alloc(r.Size), nullptr);
        EXPECT_NE(TakeLog().find("smem_Alloc"), std::string::npos);
        EXPECT_EQ(smem_Push(r.Size), nullptr);
        EXPECT_NE(TakeLog().find("smem_Push"), std::string::npos);
        EXPECT_TRUE(smem_Pop());
        EXPECT_EQ(smem_GetUsed(), 0);
        smem_Kill();
    }
}
