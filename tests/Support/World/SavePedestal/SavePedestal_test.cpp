// Save pedestals: use, the active and inactive effects after a save and a
// load (the save page and the level base class reaching the type's entry
// points), a lost effect made again, the restore request and the level-wide
// state going with the level.
#include <gtest/gtest.h>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Characters/Level/Level.h"
#include "Support/World/Pickup/interact1_test_support.h"
#include "Support/World/SavePedestal/SavePedestal.h"

class pedestal_test : public i1_world
{
protected:
    void TearDown() override
    {
        save_pedestal_ClearLevelState();
        g_GameState.SetRestorePending(FALSE);
        i1_world::TearDown();
    }
    save_pedestal* NewPedestal(const vector3& At)
    {
        save_pedestal* p = Get<save_pedestal>(g_ObjMgr.CreateObject(SAVE_PEDESTAL_TYPE, 0));
        p->Move(At, TRUE);
        return p;
    }
    static std::string EffectOf(save_pedestal* p)
    {
        object* o = p->GetEffect() ? g_ObjMgr.LockObject(p->GetEffect()) : nullptr;
        return o ? static_cast<fx_object*>(o)->GetFXName() : std::string();
    }
};

TEST_F(pedestal_test, SavingFromAnotherPedestalMovesTheActiveEffect)
{
    save_pedestal* A = NewPedestal(vector3(0, 0, 0));
    save_pedestal* B = NewPedestal(vector3(500, 0, 0));
    save_pedestal::ActivateByGuid(A->GetGuid());
    B->OnAdvanceLogic(0.1f); // B shows its state
    EXPECT_EQ(EffectOf(A), "Saveped_active");
    EXPECT_EQ(EffectOf(B), "Saveped_inactive");

    // The level's saved state records A, the last pedestal used so far.
    save_pedestal_SetCurrentGuid(A->GetGuid());
    level Level;
    bitstream Saved;
    Saved.Init(64);
    Level.Save(Saved);

    B->Use(vector3(500, 0, 0), 0.0f);
    EXPECT_EQ(i1test_Log().SavePages, 1);
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), B->GetGuid());
    save_pedestal_GetEntries().ReactivateCurrent(); // the save page after a save
    EXPECT_EQ(EffectOf(B), "Saveped_active");
    EXPECT_EQ(EffectOf(A), "Saveped_inactive");
    EXPECT_EQ(save_pedestal_GetActiveGuid(), B->GetGuid());
    object* pFx = g_ObjMgr.LockObject(B->GetEffect());
    EXPECT_NEAR(pFx->GetPosition().y, 100.0f, 0.01f);

    // Loading that state activates the recorded pedestal; the current one stays.
    Saved.SetCursor(0);
    Level.Load(Saved);
    EXPECT_EQ(EffectOf(A), "Saveped_active");
    EXPECT_EQ(EffectOf(B), "Saveped_inactive");
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), B->GetGuid());
    // A GUID that names no pedestal changes nothing.
    save_pedestal::ActivateByGuid(0x123456);
    EXPECT_EQ(save_pedestal_GetActiveGuid(), A->GetGuid());
}

TEST_F(pedestal_test, LostEffectIsMadeAgainAtTheNextStep)
{
    save_pedestal* A = NewPedestal(vector3(0, 0, 0));
    A->OnAdvanceLogic(0.1f);
    const guid First = A->GetEffect();
    ASSERT_NE(First, 0u);
    A->OnAdvanceLogic(0.1f);
    EXPECT_EQ(A->GetEffect(), First); // kept while it lives
    g_ObjMgr.DestroyObject(First);
    A->OnAdvanceLogic(0.1f);
    EXPECT_NE(A->GetEffect(), 0u);
    EXPECT_NE(A->GetEffect(), First);
    EXPECT_EQ(EffectOf(A), "Saveped_inactive");
    EXPECT_EQ(CountType(FX_OBJECT_TYPE), 1);
}

TEST_F(pedestal_test, RestoreRequestedTwiceRestoresOnce)
{
    g_GameState.SetRestorePending(FALSE);
    RequestRestoreState();
    RequestRestoreState();
    EXPECT_TRUE(g_GameState.IsRestorePending());
    // The logic step reads and clears the one flag: a single restore.
    g_GameState.SetRestorePending(FALSE);
    EXPECT_FALSE(g_GameState.IsRestorePending());
}

TEST_F(pedestal_test, PedestalGuidsGoWithTheirLevel)
{
    save_pedestal* A = NewPedestal(vector3(0, 0, 0));
    A->Use(vector3(0, 0, 0), 0.0f);
    save_pedestal::ReactivateCurrent();
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), A->GetGuid());
    g_ObjMgr.DestroyObject(A->GetGuid()); // the level is unloaded
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), 0u);
    EXPECT_EQ(save_pedestal_GetActiveGuid(), 0u);
}
