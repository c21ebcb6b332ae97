// Object memory: the per-type pools, and the manager making, destroying and
// reusing pooled objects, also from inside the object pass.
#include "Support/ObjectCore/ObjectMgr/ObjectPool.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "obj_test_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// Run by every logic call of the objects below (outside them: an object may
// destroy itself in it).
std::function<void(object*)>& pooltest_Hook()
{
    static std::function<void(object*)> s_Hook;
    return s_Hook;
}

// "FXObject" (45): pooled; each logic call runs the test's hook.
class pooltest_fx : public objtest_base
{
public:
    void OnAdvanceLogic(f32 DeltaTime) override
    {
        objtest_base::OnAdvanceLogic(DeltaTime);
        if (pooltest_Hook())
            pooltest_Hook()(this);
    }
    char m_Payload[40] = {};
};
OBJECT_DESC(s_PoolTestFxDesc, 45, "FXObject", pooltest_fx, 0x100, TRUE);

// "Pickup" (34): its creator makes the object on the heap itself.
class pooltest_heap : public objtest_base
{
};
object* pooltest_NewHeapObject() { return new pooltest_heap; }
object_desc s_PoolTestHeapDesc(34, "Pickup", pooltest_NewHeapObject, 0x100, sizeof(pooltest_heap), TRUE);

constexpr s32 FX = 45;
} // namespace

TEST(obj_pool, BlocksComeFromTheTopOfEachChunkAndFreedOnesAreReusedFirst)
{
    obj_pool Pool;
    EXPECT_EQ(nullptr, Pool.Allocate(0, 8));
    EXPECT_EQ(nullptr, Pool.Allocate(64, 64)); // over-aligned types are not pooled
    EXPECT_EQ(0, Pool.GetChunkCount());

    std::vector<unsigned char*> Blocks;
    for (s32 i = 0; i < obj_pool::FIRST_CHUNK_BLOCKS; i++)
        Blocks.push_back(static_cast<unsigned char*>(Pool.Allocate(100, 8)));
    EXPECT_EQ(112u, Pool.GetBlockSize()); // rounded up to the block alignment
    EXPECT_EQ(1, Pool.GetChunkCount());
    for (size_t i = 0; i < Blocks.size(); i++)
    {
        ASSERT_NE(nullptr, Blocks[i]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(Blocks[i]) % obj_pool::BLOCK_ALIGN);
        EXPECT_TRUE(Pool.Owns(Blocks[i]));
        // Each block sits right below the one handed out before it.
        if (i > 0)
        {
            EXPECT_EQ(Blocks[i - 1] - 112, Blocks[i]);
        }
    }
    EXPECT_EQ(nullptr, Pool.Allocate(200, 8)); // another size: the caller uses the heap
    EXPECT_FALSE(Pool.Owns(Blocks.front() + 112));
    EXPECT_FALSE(Pool.Owns(Blocks.back() - 1));

    // Freed blocks come back newest freed first, before any new chunk.
    Pool.Free(Blocks[3]);
    Pool.Free(Blocks[7]);
    EXPECT_EQ(obj_pool::FIRST_CHUNK_BLOCKS - 2, Pool.GetBlocksInUse());
    EXPECT_EQ(Blocks[7], Pool.Allocate(100, 8));
    EXPECT_EQ(Blocks[3], Pool.Allocate(100, 8));
    EXPECT_EQ(1, Pool.GetChunkCount());

    // The next chunk holds twice as many blocks.
    for (s32 i = 0; i < 2 * obj_pool::FIRST_CHUNK_BLOCKS; i++)
        Blocks.push_back(static_cast<unsigned char*>(Pool.Allocate(100, 8)));
    EXPECT_EQ(2, Pool.GetChunkCount());
    Blocks.push_back(static_cast<unsigned char*>(Pool.Allocate(100, 8)));
    EXPECT_EQ(3, Pool.GetChunkCount());
    std::vector<unsigned char*> Sorted = Blocks;
    std::sort(Sorted.begin(), Sorted.end());
    EXPECT_TRUE(std::adjacent_find(Sorted.begin(), Sorted.end()) == Sorted.end()) << "a block was handed out twice";

    // Nothing is released while a block is in use; afterwards the pool starts
    // over and may take another size.
    for (size_t i = 1; i < Blocks.size(); i++)
        Pool.Free(Blocks[i]);
    EXPECT_FALSE(Pool.Release());
    EXPECT_EQ(3, Pool.GetChunkCount());
    Pool.Free(Blocks[0]);
    EXPECT_TRUE(Pool.Release());
    EXPECT_EQ(0, Pool.GetChunkCount());
    void* p = Pool.Allocate(200, 8);
    EXPECT_NE(nullptr, p);
    EXPECT_EQ(208u, Pool.GetBlockSize());
    Pool.Free(p);
}

class obj_pool_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override { objtest_Reset(); }
    void TearDown() override
    {
        pooltest_Hook() = nullptr;
        g_ObjMgr.SetDeferDestruction(FALSE);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        guid_SetTimeSourceForTests(nullptr);
    }
    static pooltest_fx* Fx(guid g) { return static_cast<pooltest_fx*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)); }
};

TEST_F(obj_pool_mgr_test, ATypesObjectsShareItsPoolAndThePassMeetsThemInRisingAddressOrder)
{
    std::vector<guid> Made;
    for (s32 i = 0; i < obj_pool::FIRST_CHUNK_BLOCKS; i++)
        Made.push_back(g_ObjMgr.CreateObject(FX, 0));
    const obj_pool& Pool = g_ObjMgr.GetTypePool(FX);
    EXPECT_EQ(obj_pool::FIRST_CHUNK_BLOCKS, Pool.GetBlocksInUse());
    for (guid g : Made)
        EXPECT_TRUE(Pool.Owns(Fx(g)));

    // The pass steps the newest first: in one chunk that is rising addresses.
    std::vector<const object*> Stepped;
    pooltest_Hook() = [&Stepped](object* p) { Stepped.push_back(p); };
    g_ObjMgr.AdvanceLogic(0.033f);
    pooltest_Hook() = nullptr;
    ASSERT_EQ(Made.size(), Stepped.size());
    EXPECT_EQ(Fx(Made.back()), Stepped.front());
    EXPECT_TRUE(std::is_sorted(Stepped.begin(), Stepped.end()));

    // A destroyed object's block is the next one's; Kill gives every chunk back.
    const object* pOld = Fx(Made[5]);
    g_ObjMgr.DestroyObject(Made[5]);
    EXPECT_EQ(obj_pool::FIRST_CHUNK_BLOCKS - 1, Pool.GetBlocksInUse());
    const guid Next = g_ObjMgr.CreateObject(FX, 0);
    EXPECT_EQ(pOld, Fx(Next));
    EXPECT_EQ(FX, Fx(Next)->GetType());
    EXPECT_EQ(0, Fx(Next)->m_LogicCalls); // a fresh object, not the old one's state
    g_ObjMgr.Kill();
    EXPECT_EQ(0, Pool.GetBlocksInUse());
    EXPECT_EQ(0, Pool.GetChunkCount());
    EXPECT_EQ(obj_pool::FIRST_CHUNK_BLOCKS + 1,
              std::count_if(objtest_Events().begin(), objtest_Events().end(),
                            [](const std::string& e) { return e.rfind("kill", 0) == 0; }));
}

TEST_F(obj_pool_mgr_test, ObjectsACreatorMakesOnTheHeapAreDeletedNotPooled)
{
    const guid g = g_ObjMgr.CreateObject(34, 0);
    object* p = g_ObjMgr.LockObject(g);
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(g_ObjMgr.GetTypePool(34).Owns(p));
    EXPECT_EQ(0, g_ObjMgr.GetTypePool(34).GetBlocksInUse());
    // Outside a creation the default creator takes heap memory too.
    object* pLoose = obj_CreateInstance<pooltest_fx>();
    EXPECT_FALSE(g_ObjMgr.GetTypePool(FX).Owns(pLoose));
    delete pLoose;
    g_ObjMgr.DestroyObject(g); // deleted through the heap (the sanitizers check the pairing)
    EXPECT_EQ(nullptr, g_ObjMgr.LockObjectEvenIfDeactivated(g));
}

// Objects that destroy themselves or others and make new ones during the
// pass: the new object takes the freed slot and block, so it sits where the
// destroyed one sat, and still is not taken for it.
TEST_F(obj_pool_mgr_test, DestructionAndReuseDuringThePass)
{
    struct pass_case
    {
        const char* Name;
        s32 Actor;   // index of the object (0 oldest) whose first step acts
        s32 Victim;  // index of the object it destroys
        bool bMarkNewObject; // the new object is marked for destruction as it is made
        s32 StepsThisPass;   // logic calls of the old objects in the pass
    };
    const pass_case Cases[] = {
        {"itself, replaced", 2, 2, false, 5},
        {"itself, replaced by a marked object", 2, 2, true, 5},
        {"a later object, replaced", 3, 1, false, 4},
        {"an earlier object, replaced by a marked object", 1, 3, true, 5},
    };
    for (const pass_case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        objtest_Reset();
        std::vector<guid> Made;
        for (s32 i = 0; i < 5; i++)
            Made.push_back(g_ObjMgr.CreateObject(FX, 0));
        g_ObjMgr.AdvanceLogic(0.033f); // the pass has seen the list whole
        objtest_Events().clear();

        const object* pVictim = Fx(Made[C.Victim]);
        const object* pActor = Fx(Made[C.Actor]);
        guid New = 0;
        pooltest_Hook() = [&](object* pSelf) {
            if (pSelf != pActor || New)
                return; // acts once
            g_ObjMgr.DestroyObject(Made[C.Victim]);
            New = g_ObjMgr.CreateObject(FX, 0);
            if (C.bMarkNewObject)
            {
                g_ObjMgr.SetDeferDestruction(TRUE);
                g_ObjMgr.DestroyObject(New);
                g_ObjMgr.SetDeferDestruction(FALSE);
            }
        };
        g_ObjMgr.AdvanceLogic(0.033f);
        pooltest_Hook() = nullptr;
        ASSERT_NE(0u, New);
        // The new object took the freed block, was not stepped (it went to the
        // head of the list, behind the pass) and was not destroyed for the old one.
        ASSERT_NE(nullptr, Fx(New));
        EXPECT_EQ(pVictim, Fx(New));
        EXPECT_EQ(0, Fx(New)->m_LogicCalls);
        EXPECT_EQ(nullptr, g_ObjMgr.LockObjectEvenIfDeactivated(Made[C.Victim]));
        s32 Steps = 0, Kills = 0;
        for (const std::string& e : objtest_Events())
            (e.rfind("logic", 0) == 0 ? Steps : Kills)++;
        EXPECT_EQ(C.StepsThisPass, Steps);
        EXPECT_EQ(1, Kills);
        // The others were each stepped once; the next pass steps the new object
        // too, and a marked one is destroyed right after its own logic call.
        objtest_Events().clear();
        g_ObjMgr.AdvanceLogic(0.033f);
        EXPECT_EQ(5u + (C.bMarkNewObject ? 1u : 0u), objtest_Events().size());
        EXPECT_EQ(C.bMarkNewObject ? nullptr : Fx(New), g_ObjMgr.LockObjectEvenIfDeactivated(New));
        EXPECT_EQ(4 + (C.bMarkNewObject ? 0 : 1), g_ObjMgr.GetTypePool(FX).GetBlocksInUse());
    }
}
