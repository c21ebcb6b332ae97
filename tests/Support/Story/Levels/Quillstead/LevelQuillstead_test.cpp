// The home village's lily pads and apples on real rigid instances and
// triggers in a fresh object manager, with the player's ground object, its
// water flag and the level's sounds scripted.
#include "../Fennport/fennport_test_support.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/World/Trigger/Trigger.h"

#include <memory>

namespace
{
// The player as the level sees it. The callbacks installed by SetUp read this through P() at each
// query, so a test sets Ground or bInWater and the next Step acts on it. A Ground of 0 means the
// player stands on nothing.
struct qstest_player
{
    object* pPlayer = nullptr;
    guid Ground = 0;
    qbool bInWater = FALSE;
};
qstest_player& P()
{
    static qstest_player s_P;
    return s_P;
}

class level_quillstead_test : public fennport_world
{
protected:
    void SetUp() override
    {
        fennport_world::SetUp();
        P() = qstest_player();
        // Starts from a copy of the current environment, so only the two player queries are
        // replaced. The copy is a member because fennport_SetEnv gets its address, and it has to
        // last until TearDown passes null.
        Env = fennport_GetEnv();
        Env.GetPlayer = []() { return P().pPlayer; };
        Env.GetPlayerGround = []() { return P().Ground; };
        fennport_SetEnv(&Env);
        quillstead_SetInWaterHook([]() { return P().bInWater; });
        for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        {
            char Name[16];
            // Names run from LilyPad001, one above the index, so pad i of the tests is the object
            // numbered i + 1.
            snprintf(Name, sizeof(Name), "LilyPad00%d", i + 1);
            Pads[i] = Rigid(Name, vector3(300.0f * f32(i), 0, 0));
        }
        Pond = Rigid("Pond", vector3(0, -200, 0));
        // A player stand-in far from the pads (the player object's type is not needed here).
        PlayerObj = Rigid("Player", vector3(0, 0, 5000));
        P().pPlayer = PlayerObj;
        // The level comes last, when the objects it works with are already in the scene.
        Level.reset(Create());
        Level->Init();
    }
    void TearDown() override
    {
        // The level goes first, while its environment and the scene's objects still exist.
        Level.reset();
        fennport_SetEnv(nullptr);
        quillstead_SetInWaterHook(nullptr);
        fennport_world::TearDown();
    }
    static LevelQuillstead* Create()
    {
        // Creates the level through its table row; the cast relies on that row making a
        // LevelQuillstead. The caller owns the result, which is null when the row is not found.
        const level_row* pRow = level_FindRow("Ch01_Quillstead");
        return pRow ? static_cast<LevelQuillstead*>(pRow->Create(pRow)) : nullptr;
    }
    void Step() { Level->Advance(1.0f / 30.0f); }
    // Lands on pad i (standing on it for a frame), then jumps off (a frame in the air).
    void Hop(s32 i)
    {
        PlayerObj->Move(Pads[i]->GetPosition() + vector3(0, 60, 0), FALSE);
        P().Ground = Pads[i]->GetGuid();
        Step();
        // The frame without ground is what makes the level see a departure; it also keeps two hops
        // in a row from looking like a direct step between pads.
        P().Ground = 0;
        PlayerObj->Move(vector3(0, 0, 5000), FALSE);
        Step();
    }

    fennport_env Env;
    std::unique_ptr<LevelQuillstead> Level;
    rigid_instance* Pads[QUILLSTEAD_PADS] = {};
    rigid_instance* Pond = nullptr;
    rigid_instance* PlayerObj = nullptr;
};

TEST_F(level_quillstead_test, PadsOpenOnLandingAndLeavingAndThePondClosesThem)
{
    PlayerObj->Move(Pads[0]->GetPosition() + vector3(0, 60, 0), FALSE);
    P().Ground = Pads[0]->GetGuid();
    Step();
    EXPECT_EQ(Level->GetOccupiedPad(), Pads[0]->GetGuid());
    EXPECT_EQ(Level->GetPadState(0), PAD_OPEN_IDLE); // no animation: the impact ends at once
    // Pad i is bit i: pad 0 alone gives 1, and pad 1 added by the hop below gives 1 | 2 = 3.
    EXPECT_EQ(Level->GetOpenMask(), 1);
    // Standing on: nothing more; in the air: an impact on the pad left.
    Step();
    P().Ground = 0;
    Step();
    EXPECT_EQ(Level->GetOccupiedPad(), 0u);
    EXPECT_EQ(Level->GetPadState(0), PAD_OPEN_IDLE);
    // Standing on a pad guards it from the water; in the water every open pad closes.
    Hop(1);
    EXPECT_EQ(Level->GetOpenMask(), 3);
    // The hop left Ground at 0, so no pad is guarded and a single step closes both open ones.
    P().bInWater = TRUE;
    Step();
    EXPECT_EQ(Level->GetOpenMask(), 0);
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        EXPECT_EQ(Level->GetPadState(i), PAD_CLOSED_IDLE) << i;
}

TEST_F(level_quillstead_test, AllSevenOpenGiveTheRewardOnceAlsoAfterALoad)
{
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        Hop(i);
    EXPECT_TRUE(Level->IsRewardGiven());
    EXPECT_EQ(fptest_Count("QuestItemSuccess"), 1);
    // Closes all the pads, so the second round of hops completes the set again and would repeat
    // the reward if it were not remembered.
    P().bInWater = TRUE;
    Step();
    P().bInWater = FALSE;
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        Hop(i);
    EXPECT_EQ(Level->GetOpenMask(), 0x7F);
    EXPECT_EQ(fptest_Count("QuestItemSuccess"), 1);

    bitstream Out;
    Out.Init(64);
    Level->Save(Out);
    // A new level object has no memory of the reward, so only the loaded state can hold it back.
    // The sound list is not cleared: the count stays 1, and a second reward would make it 2.
    Level.reset(Create());
    Level->Init();
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    Level->Load(In);
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        Hop(i);
    EXPECT_EQ(Level->GetOpenMask(), 0x7F);
    EXPECT_EQ(fptest_Count("QuestItemSuccess"), 1) << "the reward came back with the saved state";
}

TEST_F(level_quillstead_test, WithoutAnActivePondThePadsWait)
{
    // The pond goes after Init, so the level has to notice its absence while running.
    g_ObjMgr.DestroyObject(Pond->GetGuid());
    Hop(0);
    EXPECT_EQ(Level->GetOpenMask(), 0);
    EXPECT_EQ(Level->GetPadState(0), PAD_CLOSED_IDLE);
}

TEST_F(level_quillstead_test, ApplesFallFiveHundredTSquaredAndLand)
{
    rigid_instance* Tree = Rigid("Inst_Qsted_Apple", vector3(0, 1000, 0));
    rigid_instance* Fallen = Rigid("Apple", vector3(0, 0, 0));
    trigger* Trig = Named<trigger>(TRIGGER_TYPE_ID, "Apple_Trigger");
    // The second apple lands where it hangs; the third has no tree apple at all.
    rigid_instance* Tree2 = Rigid("Inst_Qsted_Apple010", vector3(500, 300, 0));
    Rigid("Apple002", vector3(500, 300, 0));
    trigger* Trig2 = Named<trigger>(TRIGGER_TYPE_ID, "Apple_Trigger2");
    Rigid("Apple001", vector3(900, 0, 0));
    trigger* Trig3 = Named<trigger>(TRIGGER_TYPE_ID, "Apple_Trigger1");
    // The fixture's level was initialised before these apples existed, so a new one is set up with
    // them in place.
    Level.reset(Create());
    Level->Init();
    EXPECT_TRUE(Fallen->IsHidden());
    EXPECT_FALSE(Tree->IsHidden());

    Step();
    EXPECT_EQ(Level->GetAppleState(0), APPLE_WAITING);
    Trig->SetTriggered(TRUE);
    Trig2->SetTriggered(TRUE);
    Trig3->SetTriggered(TRUE);
    Step();
    EXPECT_EQ(Level->GetAppleState(0), APPLE_FALLING);
    EXPECT_EQ(fptest_Count("AppleFall"), 2);
    EXPECT_EQ(Level->GetAppleState(2), APPLE_WAITING) << "no tree apple: skipped";
    // The step that started the fall adds no fall time: 500 * 0.5 * 0.5 = 125, so y is 1000 - 125
    // = 875. Counting that 1/30 s too would give about 858.
    Level->Advance(0.5f); // 125 cm down
    EXPECT_NEAR(Tree->GetPosition().y, 875.0f, 0.01f);
    EXPECT_EQ(Level->GetAppleState(1), APPLE_LANDED) << "equal start and landing: lands on its first falling frame";
    EXPECT_TRUE(Tree2->IsHidden());
    // A drop of 1000 cm takes about 1.41 s, so the apple lands within these steps and not before
    // them.
    for (s32 i = 0; i < 10; i++)
        Level->Advance(0.1f); // 1.5 s: 1125 cm
    EXPECT_EQ(Level->GetAppleState(0), APPLE_LANDED);
    EXPECT_TRUE(Tree->IsHidden());
    EXPECT_FALSE(Fallen->IsHidden());
    EXPECT_EQ(fptest_Count("AppleLand"), 2);
}

TEST_F(level_quillstead_test, LoadTakesTheStartValueForABadAppleState)
{
    bitstream Out;
    Out.Init(64);
    // Written by hand in the order Load reads: 64 bits, three apple states of two bits each, then
    // the reward flag. A change to the saved layout has to be repeated here.
    Out.WriteU64(0, 64);
    Out.WriteU32(2, 2);
    // Two bits can hold 3, which is no apple state, so apple 1 falls back to waiting. The values
    // after it must still load correctly, which shows that the bad one was consumed at its full
    // width.
    Out.WriteU32(3, 2);
    Out.WriteU32(1, 2);
    Out.WriteFlag(TRUE);
    std::unique_ptr<LevelQuillstead> p(Create());
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    p->Load(In);
    EXPECT_EQ(p->GetAppleState(0), APPLE_LANDED);
    EXPECT_EQ(p->GetAppleState(1), APPLE_WAITING);
    EXPECT_EQ(p->GetAppleState(2), APPLE_FALLING);
    EXPECT_TRUE(p->IsRewardGiven());
    EXPECT_STREQ(LevelQuillstead::StateName(3), "STATE_OPEN_IMPACT");
    EXPECT_STREQ(LevelQuillstead::StateName(5), "!!!UNKNOWN!!!");
}
} // namespace
