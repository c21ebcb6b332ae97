#include <gtest/gtest.h>

#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/Pool/Pool.h"
#include "q_memory.h"

namespace
{
// Plain storage per block; counts what the pool asks for.
class counting_pool : public pool
{
public:
    ~counting_pool() override { KillAll(); }
    s32 m_nBlockAllocs = 0;
    s32 m_nBlockFrees = 0;
    s32 m_RefuseAfter = -1; // blocks handed out before refusing (-1: never)

protected:
    void* AllocBlock() override
    {
        if (m_RefuseAfter >= 0 && m_nBlockAllocs >= m_RefuseAfter)
            return nullptr;
        m_nBlockAllocs++;
        return q_malloc(GetItemsPerBlock() * GetItemSize());
    }
    void FreeBlock(void* p) override
    {
        m_nBlockFrees++;
        q_free(p);
    }
};

struct pool_alloc
{
    void* p;
    s32 Block;
    s32 Item;
};

pool_alloc pool_Take(pool& P)
{
    pool_alloc A{nullptr, -1, -1};
    A.p = P.Alloc(&A.Block, &A.Item);
    return A;
}
} // namespace

TEST(pool, ItemsPerBlockRoundedToPowerOfTwoInRange)
{
    struct row
    {
        s32 Requested;
        s32 ItemsPerBlock;
        s32 Shift;
    };
    const row Rows[] = {{100, 64, 6}, {1, 2, 1}, {20, 32, 5}, {64, 64, 6}, {2, 2, 1}, {3, 4, 2}, {0, 2, 1}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Requested);
        counting_pool P;
        P.Init(0, 10, 8, R.Requested);
        EXPECT_EQ(P.GetItemsPerBlock(), R.ItemsPerBlock);
        EXPECT_EQ(P.GetShift(), R.Shift);
        // 10 first items: whole blocks.
        EXPECT_EQ(P.GetCapacity(), ((10 + R.ItemsPerBlock - 1) / R.ItemsPerBlock) * R.ItemsPerBlock);
    }
}

TEST(pool, InitIsCountedAndOnlyTheLastKillFrees)
{
    counting_pool P;
    P.Init(0, 64, 16, 32);
    P.Init(0, 999, 4, 8); // counted only: the first set-up stays
    EXPECT_EQ(P.GetInitCount(), 2);
    EXPECT_EQ(P.GetItemsPerBlock(), 32);
    EXPECT_EQ(P.m_nBlockAllocs, 2);

    P.Kill();
    EXPECT_EQ(P.m_nBlockFrees, 0);
    EXPECT_NE(P.Alloc(), nullptr);
    P.Kill();
    EXPECT_EQ(P.m_nBlockFrees, 2);
    EXPECT_EQ(P.GetCapacity(), 0);
    EXPECT_EQ(P.GetInitCount(), 0);

    // Can start over.
    P.Init(0, 2, 4, 2);
    EXPECT_EQ(P.GetCapacity(), 2);
}

TEST(pool, MaximumStopsGrowth)
{
    counting_pool P;
    P.Init(64, 0, 4, 32);
    std::vector<void*> Items;
    for (s32 i = 0; i < 64; i++)
    {
        void* p = P.Alloc();
        ASSERT_NE(p, nullptr) << i;
        Items.push_back(p);
    }
    EXPECT_EQ(P.Alloc(), nullptr); // the 65th
    EXPECT_EQ(P.GetCapacity(), 64);
    EXPECT_EQ(P.GetInUse(), 64);

    // A freed item can be handed out again.
    P.Free(P.AddressToHandle(Items[5]));
    EXPECT_EQ(P.Alloc(), Items[5]);
}

TEST(pool, RefusedBlockGivesNull)
{
    counting_pool P;
    P.m_RefuseAfter = 1;
    P.Init(0, 2, 4, 2);
    EXPECT_NE(P.Alloc(), nullptr);
    EXPECT_NE(P.Alloc(), nullptr);
    EXPECT_EQ(P.Alloc(), nullptr);
    EXPECT_EQ(P.GetCapacity(), 2);
}

TEST(pool, ItemsComeFromOldestBlockLowestIndexFirst)
{
    counting_pool P;
    P.Init(0, 8, 4, 4); // two blocks of 4
    for (s32 i = 0; i < 4; i++)
    {
        pool_alloc A = pool_Take(P);
        EXPECT_EQ(A.Block, 0);
        EXPECT_EQ(A.Item, i);
    }
    pool_alloc A = pool_Take(P);
    EXPECT_EQ(A.Block, 1);
    EXPECT_EQ(A.Item, 0);

    // Block 0 was full; freeing its item 2 puts it at the far end of the
    // list, so block 1 still serves first.
    P.Free(P.MakeHandle(0, 2));
    for (s32 i = 1; i < 4; i++)
    {
        A = pool_Take(P);
        EXPECT_EQ(A.Block, 1);
        EXPECT_EQ(A.Item, i);
    }
    A = pool_Take(P);
    EXPECT_EQ(A.Block, 0);
    EXPECT_EQ(A.Item, 2);

    // Both full now: the next one grows by a block.
    A = pool_Take(P);
    EXPECT_EQ(A.Block, 2);
    EXPECT_EQ(A.Item, 0);
    EXPECT_EQ(P.GetCapacity(), 12);
}

TEST(pool, SixtyFourItemBlocksUseTheWholeMask)
{
    counting_pool P;
    P.Init(0, 64, 4, 64);
    for (s32 i = 0; i < 64; i++)
    {
        pool_alloc A = pool_Take(P);
        ASSERT_EQ(A.Block, 0);
        ASSERT_EQ(A.Item, i);
    }
    EXPECT_EQ(P.GetBlockCount(), 1);
    pool_alloc A = pool_Take(P);
    EXPECT_EQ(A.Block, 1);
    EXPECT_EQ(P.MakeHandle(A.Block, A.Item), 64);
}

TEST(pool, TrimGivesBackTrailingEmptyBlocks)
{
    counting_pool P;
    P.Init(0, 128, 4, 32); // four blocks
    std::vector<s32> Handles;
    for (s32 i = 0; i < 64; i++)
    {
        pool_alloc A = pool_Take(P);
        Handles.push_back(P.MakeHandle(A.Block, A.Item));
    }
    P.Trim(); // blocks 2 and 3 are unused
    EXPECT_EQ(P.GetBlockCount(), 2);
    EXPECT_EQ(P.GetCapacity(), 64);
    EXPECT_EQ(P.m_nBlockFrees, 2);

    // Items of kept blocks stay valid; a hole in block 0 is found again.
    for (s32 h : Handles)
        EXPECT_NE(P.GetItem(h), nullptr);
    P.Free(Handles[3]);
    pool_alloc A = pool_Take(P);
    EXPECT_EQ(A.Block, 0);
    EXPECT_EQ(A.Item, 3);

    // Emptied completely, the first block still stays.
    for (s32 h : Handles)
        P.Free(h);
    P.Trim();
    EXPECT_EQ(P.GetBlockCount(), 1);
    EXPECT_EQ(P.GetCapacity(), 32);
}

TEST(pool, AddressToHandleFindsTheAllocHandle)
{
    counting_pool P;
    P.Init(0, 0, 24, 4);
    std::vector<std::pair<void*, s32>> Items;
    for (s32 i = 0; i < 20; i++) // five blocks, storage in any address order
    {
        pool_alloc A = pool_Take(P);
        Items.push_back({A.p, P.MakeHandle(A.Block, A.Item)});
    }
    for (const auto& I : Items)
    {
        EXPECT_EQ(P.AddressToHandle(I.first), I.second);
        EXPECT_EQ(P.AddressToHandle(static_cast<u8*>(I.first) + 23), I.second); // inside the item
        EXPECT_EQ(P.GetItem(I.second), I.first);
    }
    // Not an item of the pool.
    s32 Local = 0;
    EXPECT_EQ(P.AddressToHandle(&Local), -1);

    counting_pool Empty;
    EXPECT_EQ(Empty.AddressToHandle(&Local), -1);
}

TEST(pool, AddressJustPastABlockIsNotAnItem)
{
    counting_pool P;
    P.Init(0, 4, 8, 4);
    u8* pFirst = static_cast<u8*>(P.Alloc());
    EXPECT_EQ(P.AddressToHandle(pFirst + 4 * 8), -1);
}

TEST(pool, BadFreesAreIgnored)
{
    counting_pool P;
    P.Init(0, 4, 8, 4);
    s32 Block = 0, Item = 0;
    P.Alloc(&Block, &Item);
    s32 h = P.MakeHandle(Block, Item);

    debug_capture Capture;
    P.Free(-1);     // counted only
    P.Free(h);
    P.Free(h);      // twice
    P.Free(1 << 20); // no such block
    EXPECT_EQ(P.GetInUse(), 0);
    EXPECT_EQ(P.GetFreeCalls(), 4);
    EXPECT_TRUE(Capture.Contains("already free"));
    EXPECT_TRUE(Capture.Contains("outside the pool"));

    // The pool still hands out each item once.
    std::vector<void*> Got;
    for (s32 i = 0; i < 4; i++)
        Got.push_back(P.Alloc());
    for (s32 i = 0; i < 4; i++)
        for (s32 j = i + 1; j < 4; j++)
            EXPECT_NE(Got[i], Got[j]);
}
