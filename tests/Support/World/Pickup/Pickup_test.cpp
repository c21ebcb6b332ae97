// Pickups: the tick counters, regeneration, bobbing, the courage split and
// spawner, the launch arc, the flight to the player, the timed life, the glow
// by distance, the level data and the properties.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>

#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/World/Pickup/interact1_test_support.h"

// Follows a pickup from creation through its launch arc, landing, flight to the player and taking,
// or its timed removal, then covers its glow, properties and level data. The fixture creates
// pickups through g_ObjMgr and steps them by hand, while sounds, taking, the player, the clock and
// the frame number pass through hooks that use i1test_Log(). That log is shared state which set-up
// clears, so a test must set GameTime, Frame or pPlayer before the call that reads it. Timers
// count whole ticks, so the expected step counts follow from 4 ticks a step.
OBJECT_DESC(s_I1TestGlobalsDesc, W1TEST_GLOBALS_TYPE, "Globals", w1test_globals, 0, FALSE);
OBJECT_DESC(s_I1TestPlayerDesc, W1TEST_PLAYER_TYPE, "Wemble", w1test_player, 0, FALSE);

// One step is worth 4 ticks, the fraction being dropped. The step counts in the timer tests depend
// on this, so another step length would need them worked out again.
constexpr f32 PTEST_STEP = 1.0f / 30.0f;

class pickup_test : public i1_world
{
protected:
    pickup* NewPickup()
    {
        return Get<pickup>(g_ObjMgr.CreateObject(PICKUP_TYPE, 0));
    }
    // Storing the object in the log is what makes it the player: the GetPlayer hook returns that
    // pointer. Until this runs, pickups find no player at all.
    object* NewPlayer(const vector3& At)
    {
        object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(W1TEST_PLAYER_TYPE, 0));
        p->Move(At, TRUE);
        i1test_Log().pPlayer = p;
        return p;
    }
    // The casts hold because AllOfType filters on PICKUP_TYPE. The list is a snapshot of raw
    // pointers, so it must not be used for a pickup once the manager has destroyed it.
    std::vector<pickup*> Pickups()
    {
        std::vector<pickup*> Out;
        for (object* p : AllOfType(PICKUP_TYPE))
            Out.push_back(static_cast<pickup*>(p));
        return Out;
    }
};

TEST_F(pickup_test, TicksDropTheFractionOfEachStep)
{
    // The rate is about 125 ticks a second with the fraction cut: 0.02 s is 2.5 ticks and gives 2,
    // 0.004 s is half a tick and gives 0. A whole second gives 124 rather than 125, so a change
    // from cutting to rounding shows up here.
    struct row
    {
        f32 Dt;
        s32 Ticks;
    } Rows[] = {{1.0f / 30.0f, 4}, {0.004f, 0}, {0.02f, 2}, {1.0f, 124}, {0.0f, 0}};
    for (const row& r : Rows)
        EXPECT_EQ(pickup::TicksOf(r.Dt), r.Ticks) << r.Dt;
}

TEST_F(pickup_test, TakenPlacedPickupWaitsAtHomeAndComesBackAfter3750Ticks)
{
    pickup* p = NewPickup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFlags() & 0x213, 0x213); // rotates, bobs, regenerates, vacuum
    EXPECT_EQ(p->GetRegenTime(), 3750);
    p->Move(vector3(100, 0, 0), TRUE);
    // Marks it taken directly, without the CollectPickup hook, so the regeneration timer is tested
    // without a player or a flight.
    p->SetCollected(TRUE);
    EXPECT_TRUE(p->IsCollected());
    // 3750 ticks at 4 ticks a step: below 0 after the 938th step.
    Steps(p, 937, PTEST_STEP);
    // 937 steps are 3748 ticks, 2 short of the full time, so it must still count as taken; the
    // next 4 ticks bring it back.
    EXPECT_TRUE(p->IsCollected());
    EXPECT_FLOAT_EQ(p->GetPosition().x, 100.0f);
    Steps(p, 1, PTEST_STEP);
    EXPECT_FALSE(p->IsCollected());
}

TEST_F(pickup_test, BobStaysWithin0To15CmAndRepeatsEvery4Seconds)
{
    pickup* p = NewPickup();
    f32 Lo = 100.0f, Hi = -100.0f;
    // 400 samples 0.01 s apart cover one whole 4 s period, so both the lowest and the highest
    // point are met whatever phase this pickup starts in.
    for (s32 i = 0; i < 400; i++)
    {
        i1test_Log().GameTime = static_cast<f32>(i) * 0.01f;
        const f32 b = p->GetBobOffset();
        Lo = b < Lo ? b : Lo;
        Hi = b > Hi ? b : Hi;
    }
    EXPECT_GE(Lo, 0.0f);
    EXPECT_LE(Hi, 15.0f);
    EXPECT_NEAR(Hi - Lo, 15.0f, 0.05f);
    i1test_Log().GameTime = 1.0f;
    const f32 a = p->GetBobOffset();
    // One period after the first reading the offset must be the same again. The bob reads the
    // injected clock, so no logic step is needed between the two.
    i1test_Log().GameTime = 5.0f;
    EXPECT_NEAR(p->GetBobOffset(), a, 0.001f);
}

TEST_F(pickup_test, CourageSplitFollowsTheWorkedTable)
{
    struct row
    {
        s32 Total;
        // Each row adds up to its total: 150 is one 5, two 10s and five 25s. Small pieces are
        // preferred where they are few enough, so 5 becomes five 1s and not a single 5.
        s32 Counts[5]; // 1s, 5s, 10s, 25s, 50s
    } Rows[] = {
        {1, {1, 0, 0, 0, 0}},    {5, {5, 0, 0, 0, 0}},   {7, {7, 0, 0, 0, 0}},   {9, {4, 1, 0, 0, 0}},
        {10, {5, 1, 0, 0, 0}},   {20, {0, 4, 0, 0, 0}},  {25, {0, 5, 0, 0, 0}},  {30, {0, 4, 1, 0, 0}},
        {50, {0, 2, 4, 0, 0}},   {100, {0, 2, 4, 2, 0}}, {150, {0, 1, 2, 5, 0}}, {200, {0, 0, 0, 6, 1}},
        {500, {0, 0, 0, 0, 10}}, {1000, {0, 0, 0, 0, 20}},
    };
    for (const row& r : Rows)
    {
        // The limit grows with the total but is no hard cap on the pieces: 7 with limit 4 still
        // gives seven 1s, and 1000 with limit 10 gives twenty 50s.
        const s32 Limit = r.Total < 10 ? 4 : (r.Total < 50 ? 6 : (r.Total < 100 ? 8 : 10));
        pickup_courage_split S;
        pickup::SplitCourage(S, r.Total, Limit);
        for (s32 d = 0; d < 5; d++)
            EXPECT_EQ(S.Count[d], r.Counts[d]) << "total " << r.Total << " denomination " << d;
    }
}

TEST_F(pickup_test, LargeCourageTotalsKeepEveryPoint)
{
    // More than 255 pieces of one denomination: nothing wraps.
    for (s32 Total : {12799, 12800, 20050})
    {
        // 12800 is 256 pieces of 50, the first count that would wrap to 0 in eight bits. The
        // weighted sum is compared, not the single counts, so the test holds for whichever mix the
        // split picks.
        pickup_courage_split S;
        pickup::SplitCourage(S, Total, 10);
        const s32 Sum = S.Count[0] + 5 * S.Count[1] + 10 * S.Count[2] + 25 * S.Count[3] + 50 * S.Count[4];
        EXPECT_EQ(Sum, Total);
    }
    pickup_courage_split S;
    // A limit of 0 yields no pieces at all, even though the total is 30.
    pickup::SplitCourage(S, 30, 0);
    EXPECT_EQ(S.Count[0] + S.Count[1] + S.Count[2] + S.Count[3] + S.Count[4], 0);
}

TEST_F(pickup_test, SpawnCouragePickupsLaunchesOneObjectPerPieceAndNothingForNoTotal)
{
    // Zero and negative totals must create nothing; the count is taken before the real spawn so
    // that stray objects can't hide among its pieces.
    pickup::SpawnCouragePickups(0, vector3(0, 0, 0), 0, FALSE);
    pickup::SpawnCouragePickups(-5, vector3(0, 0, 0), 0, FALSE);
    EXPECT_EQ(CountType(PICKUP_TYPE), 0);
    pickup::SpawnCouragePickups(30, vector3(10, 20, 30), 0, FALSE);
    const std::vector<pickup*> All = Pickups();
    // 30 splits into four 5s and one 10, hence five objects, with item types 11 and 12 and amounts
    // that add up to 30 again.
    ASSERT_EQ(All.size(), 5u);
    s32 Sum = 0;
    for (pickup* p : All)
    {
        EXPECT_TRUE(p->IsLaunched());
        EXPECT_TRUE(p->GetItemType() == 11 || p->GetItemType() == 12);
        Sum += static_cast<s32>(p->GetAmount());
        EXPECT_FALSE(p->GetFlags() & PICKUP_COLLECT_ON_LANDING);
    }
    EXPECT_EQ(Sum, 30);
}

TEST_F(pickup_test, SpawnedPickupArcsLandsThenFliesToThePlayerAndIsTaken)
{
    object* pPlayer = NewPlayer(vector3(500, 0, 0));
    // The amount of 7 is passed in explicitly and must survive the launch. Duration and arc height
    // vary within a range, so the test reads them back from the travel data instead of assuming
    // values.
    const guid g = pickup::SpawnPickup(vector3(0, 0, 0), vector3(100, 0, 0), 1, 0, 7.0f);
    pickup* p = Get<pickup>(g);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsSaved()); // transient: never in a save state
    EXPECT_EQ(p->GetAmount(), 7.0f);
    const pickup_travel* pT = p->GetTravel();
    ASSERT_NE(pT, nullptr);
    EXPECT_GE(pT->LaunchDuration, 0.5f);
    EXPECT_LE(pT->LaunchDuration, 1.0f);
    EXPECT_GE(pT->LaunchArc, 100.0f);
    EXPECT_LE(pT->LaunchArc, 200.0f);
    // Half way the pickup is above the line by the arc height.
    const f32 Arc = pT->LaunchArc, Half = pT->LaunchDuration * 0.5f;
    p->OnAdvanceLogic(Half);
    EXPECT_NEAR(p->GetPosition().y, Arc, 0.5f);
    EXPECT_NEAR(p->GetPosition().x, 50.0f, 0.5f);
    // 60 steps are 2 s, more than the longest launch of 1 s, so the loop bound only ends the test
    // if landing fails. Stopping at the landing step lets the sound, the effect and the new state
    // be checked before the flight to the player goes on.
    for (s32 i = 0; i < 60 && p->IsLaunched(); i++)
        p->OnAdvanceLogic(PTEST_STEP);
    ASSERT_FALSE(p->IsLaunched()); // landed
    EXPECT_TRUE(Heard("CPPickup01"));
    bool bLetter = false;
    for (object* o : AllOfType(FX_OBJECT_TYPE))
        bLetter = bLetter || std::string(static_cast<fx_object*>(o)->GetFXName()) == "Letter";
    EXPECT_TRUE(bLetter);
    EXPECT_TRUE(p->GetFlags() & PICKUP_TRAVELLING);
    Steps(p, 40, PTEST_STEP);
    ASSERT_EQ(i1test_Log().Collected.size(), 1u);
    EXPECT_EQ(i1test_Log().Collected[0], g);
    // Taken 50 cm above the player.
    EXPECT_NEAR(i1test_Log().CollectedAt.x, pPlayer->GetPosition().x, 0.5f);
    EXPECT_NEAR(i1test_Log().CollectedAt.y, pPlayer->GetPosition().y + 50.0f, 0.5f);
}

TEST_F(pickup_test, UntakenCouragePickupBlinksFrom48sGoesAt50sAndCountsItsValue)
{
    // The range is set before anything expires, with room for the value that the removal adds to
    // this item.
    g_WembleInventory.SetItemRange(PICKUP_COURAGE_LOST_ITEM, 0.0f, 100000.0f);
    pickup::SpawnCouragePickups(25, vector3(0, 0, 0), 0, FALSE);
    std::vector<pickup*> All = Pickups();
    ASSERT_EQ(All.size(), 5u); // five 5s
    pickup* p = All[0];
    // The guid is kept because p can't be used after the destruction is carried out; the last
    // check looks the object up by guid instead.
    const guid g = p->GetGuid();
    for (s32 i = 0; i < 60 && p->IsLaunched(); i++)
        p->OnAdvanceLogic(PTEST_STEP); // the landing step counts its 4 ticks
    ASSERT_FALSE(p->IsLaunched());
    EXPECT_TRUE(p->GetFlags() & PICKUP_TIMED_LIFE);
    EXPECT_FALSE(p->GetFlags() & PICKUP_TRAVELLING); // waits: not transient, not collect-on-landing
    ASSERT_EQ(p->GetLifeCounter(), 4);
    // Only this one pickup is stepped. With the 4 ticks from landing, 1499 steps give 4 + 5996 =
    // 6000, and blinking needs more than that: 6004 hides it and 6008 shows it again.
    Steps(p, 1499, PTEST_STEP); // 6000 ticks: no blinking yet
    EXPECT_FALSE(p->IsHidden());
    Steps(p, 1, PTEST_STEP);
    EXPECT_TRUE(p->IsHidden());
    Steps(p, 1, PTEST_STEP);
    EXPECT_FALSE(p->IsHidden());
    Steps(p, 60, PTEST_STEP); // 6248 ticks
    EXPECT_FALSE(p->IsMarkedForDestroy());
    Steps(p, 1, PTEST_STEP); // 6252
    EXPECT_TRUE(p->IsMarkedForDestroy());
    // One piece of the five has expired, so the count is its own value of 5 and not the 25 that
    // was spawned.
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(PICKUP_COURAGE_LOST_ITEM), 5.0f);
    g_ObjMgr.AdvanceLogic(PTEST_STEP); // carries the destruction out
    // The lookup also covers deactivated objects, so a null result shows that the pickup is gone
    // and not just switched off.
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(g), nullptr);
}

TEST_F(pickup_test, WithoutAPlayerATravellingPickupIsTakenWhereItIs)
{
    pickup* p = NewPickup();
    p->Move(vector3(40, 5, 0), TRUE);
    // No player was set, so the GetPlayer hook returns null. The flight must still end in one
    // taking, and the position stays put without the 50 cm lift used above a player.
    p->StartTravel();
    Steps(p, 40, PTEST_STEP);
    ASSERT_EQ(i1test_Log().Collected.size(), 1u);
    EXPECT_NEAR(p->GetPosition().x, 40.0f, 0.01f);
    EXPECT_NEAR(p->GetPosition().y, 5.0f, 0.01f);
}

TEST_F(pickup_test, DeactivatingATravellingPickupHandsItOver)
{
    pickup* p = NewPickup();
    p->StartTravel();
    // No logic step runs here: deactivation alone has to complete the taking, otherwise a pickup
    // caught in flight would be lost to the player.
    p->OnObjectDeactivate();
    EXPECT_EQ(i1test_Log().Collected.size(), 1u);
}

TEST_F(pickup_test, GlowFollowsTheCameraDistance)
{
    pickup* p = NewPickup();
    p->Move(vector3(0, 0, 0), TRUE);
    const bbox Box(vector3(-10, -10, -10), vector3(10, 10, 10));
    struct row
    {
        f32 Distance;
        bool bGlow;
        // Alpha is full up to 1000 and falls evenly to 0 at 2000: at 1500 it is 255 * 500 / 1000,
        // cut to 127. At 1999 the glow object still exists with alpha 0, and at 2000 it is gone.
        s32 Alpha;
    } Rows[] = {{500, true, 255}, {1000, true, 255}, {1500, true, 127}, {1999, true, 0}, {2000, false, 0}, {5000, false, 0}};
    for (const row& r : Rows)
    {
        // A new frame for each row, because a missing glow is made at most once per frame and a
        // repeated frame number could block it.
        i1test_Log().Frame++;
        p->UpdateGlow(vector3(0, 0, -r.Distance), Box, 0.0f, radian3(0, 0, 0));
        object* pGlow = p->GetGlow() ? g_ObjMgr.LockObject(p->GetGlow()) : nullptr;
        EXPECT_EQ(pGlow != nullptr, r.bGlow) << r.Distance;
        if (pGlow)
        {
            EXPECT_NEAR(static_cast<fx_object*>(pGlow)->GetColor().A, r.Alpha, 1) << r.Distance;
        }
    }
}

TEST_F(pickup_test, LostGlowIsMadeAgainAtMostOncePerFrame)
{
    pickup* p = NewPickup();
    const bbox Box(vector3(-10, -10, -10), vector3(10, 10, 10));
    i1test_Log().Frame = 1;
    p->UpdateGlow(vector3(0, 0, -100), Box, 0.0f, radian3(0, 0, 0));
    const guid First = p->GetGlow();
    ASSERT_NE(First, 0u);
    g_ObjMgr.DestroyObject(First);
    // This call finds that the glow object no longer exists and clears the stored guid, but the
    // frame has already made one, so the replacement waits for frame 2.
    p->UpdateGlow(vector3(0, 0, -100), Box, 0.0f, radian3(0, 0, 0)); // same frame: none
    EXPECT_EQ(p->GetGlow(), 0u);
    EXPECT_EQ(CountType(FX_OBJECT_TYPE), 0);
    i1test_Log().Frame = 2;
    p->UpdateGlow(vector3(0, 0, -100), Box, 0.0f, radian3(0, 0, 0));
    EXPECT_NE(p->GetGlow(), 0u);
    EXPECT_EQ(CountType(FX_OBJECT_TYPE), 1);
}

TEST_F(pickup_test, TypePropertySetsModelAmountAndClearsRegenerates)
{
    struct row
    {
        // The number in a model name is not the amount: Courage25 uses the model ending in 20. A
        // new pickup regenerates, so each row but Health also shows that setting the type clears
        // that bit.
        const char* pType;
        const char* pGeometry;
        s32 Amount;
        bool bRegenerates;
        bool bCourageFx;
    } Rows[] = {
        {"Courage25", "inst_couragepoint_20.rgeom", 25, false, true},
        {"Courage50", "inst_couragepoint_50.rgeom", 50, false, true},
        {"Coin", "inst_silverpenny.rgeom", 5, false, false},
        {"Coin Bag", "coinbag.rgeom", 5, false, false},
        {"Health", "health.rgeom", 5, true, false},
    };
    for (const row& r : Rows)
    {
        pickup* p = NewPickup();
        prop_query Q;
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, r.pType);
        EXPECT_TRUE(p->SetProperty("Type", Q));
        EXPECT_STREQ(p->GetTypeName().Get(), r.pType);
        EXPECT_NE(std::string(p->GetGeometryName()).find(r.pGeometry), std::string::npos) << r.pType;
        EXPECT_EQ(p->GetAmount(), static_cast<f32>(r.Amount)) << r.pType;
        EXPECT_EQ((p->GetFlags() & PICKUP_REGENERATES) != 0, r.bRegenerates) << r.pType;
        EXPECT_EQ((p->GetFlags() & PICKUP_COURAGE_FX) != 0, r.bCourageFx) << r.pType;
    }
}

// A restored "Type" (a saved state) names the type's model: the one in
// "Props" where the data has it there, the plain name otherwise.
TEST_F(pickup_test, TypeModelComesFromPropsWhenItIsThere)
{
    std::error_code Ec;
    std::filesystem::create_directories(m_Dir.File("props"), Ec); // names are looked up in lower case
    // Only the health model is put under props, so the Coin row exercises the fall back to the
    // plain name.
    PutBox("props/health.rgeom", 10.0f);
    g_RscMgr.SetOnDemandLoad(TRUE); // as the game runs
    const struct
    {
        const char* pType;
        const char* pGeometry;
    } Rows[] = {{"Health", "props/health.rgeom"}, {"Coin", "inst_silverpenny.rgeom"}};
    for (const auto& r : Rows)
    {
        pickup* p = NewPickup();
        prop_query Q;
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, r.pType);
        ASSERT_TRUE(p->SetProperty("Type", Q));
        EXPECT_STREQ(p->GetGeometryName(), r.pGeometry) << r.pType;
    }
    g_RscMgr.SetOnDemandLoad(FALSE);
}

TEST_F(pickup_test, PropertiesRefuseWrongKindsAndKeepTheSaveFlag)
{
    pickup* p = NewPickup();
    prop_query Q;
    // An integer is refused by the type and by the boolean property, yet Amount accepts it and
    // reads back as the float 3.
    Q.SetInt(3);
    EXPECT_FALSE(p->SetProperty("Type", Q));
    EXPECT_FALSE(p->SetProperty("Rotates Slowly", Q));
    EXPECT_TRUE(p->SetProperty("Amount", Q));
    EXPECT_EQ(p->GetAmount(), 3.0f);
    Q.SetBool(FALSE);
    // Setting the flag to FALSE is accepted as a known property but has no effect: the pickup
    // stays saved.
    EXPECT_TRUE(p->SetProperty("SAVE", Q));
    EXPECT_TRUE(p->IsSaved());
    Q.SetFloat(2.0f);
    EXPECT_TRUE(p->SetProperty("regeneration time", Q));
    // The property is in seconds and the member in ticks: 2 s at 125 a second are 250, and reading
    // it back gives 2 again. The name matches whatever its case.
    EXPECT_EQ(p->GetRegenTime(), 250);
    prop_query Out;
    ASSERT_TRUE(p->GetProperty(&Out, "Regeneration Time"));
    EXPECT_FLOAT_EQ(Out.Data.Float, 2.0f);
    // Only the type, the taken bit and the regenerates bit are saved.
    prop_SetSavedOnly(TRUE);
    prop_enum List;
    p->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    EXPECT_GE(List.Find("Type"), 0);
    EXPECT_GE(List.Find("Picked Up"), 0);
    EXPECT_GE(List.Find("Regenerates"), 0);
    EXPECT_LT(List.Find("Amount"), 0);
}

TEST_F(pickup_test, LevelDataRoundTripsAndMissingKeysTakeTheirDefaults)
{
    level_interact1_object A = level_Interact1Object("Pickup", 0x10, "coin", "stonepile.rgeom", {10, 0, 0});
    A.Values.push_back(level_W1Text("Type", "Courage10"));
    A.Values.push_back(level_W1("Amount", {10}));
    A.Values.push_back(level_W1("BobsSlowly", {0}));
    A.Values.push_back(level_W1("GlowOffDist", {3000}));
    // Without "RotatesSlowly" (reads 0) and "DoesVacuum" (reads 1).
    const std::vector<guid> Made = ImportI1({A});
    ASSERT_EQ(Made.size(), 1u);
    pickup* p = Get<pickup>(Made[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetItemType(), 12);
    EXPECT_EQ(p->GetAmount(), 10.0f);
    // A new pickup rotates by default, so a clear bit here shows that the import overwrites the
    // flag even when its key is absent.
    EXPECT_FALSE(p->GetFlags() & PICKUP_ROTATES);
    EXPECT_FALSE(p->GetFlags() & PICKUP_BOBS);
    EXPECT_TRUE(p->GetFlags() & PICKUP_VACUUM);
    EXPECT_EQ(p->GetGlowOffDist(), 3000);
    EXPECT_EQ(p->GetGlowOnDist(), 1000);
    EXPECT_TRUE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    EXPECT_FALSE(p->DoesCameraCollision());

    pickup* q = RoundTrip(p, "Pickup");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetItemType(), p->GetItemType());
    EXPECT_EQ(q->GetAmount(), p->GetAmount());
    // The mask keeps the rotate, bob, regenerate and vacuum bits, the ones a new pickup starts
    // with.
    EXPECT_EQ(q->GetFlags() & 0x0213, p->GetFlags() & 0x0213);
    EXPECT_EQ(q->GetGlowOffDist(), 3000);
    EXPECT_NEAR(q->GetPosition().x, 10.0f, 0.001f);
}

TEST_F(pickup_test, SpawnHookOfTheRigidInstancesMakesLaunchedPickups)
{
    pickup_spawn_request R;
    R.ItemType = 4;
    R.Amount = 15.0f;
    R.Start = vector3(0, 0, 0);
    R.Target = vector3(0, 0, 100);
    const guid g = pickup_SpawnPickup(R);
    pickup* p = Get<pickup>(g);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsLaunched());
    EXPECT_EQ(p->GetItemType(), 4);
    EXPECT_EQ(p->GetAmount(), 15.0f);
    // The count stays 0 because the request produced a real pickup, whose type and amount arrive
    // unchanged.
    EXPECT_EQ(pickup_GetRecordedCount(), 0);
}
