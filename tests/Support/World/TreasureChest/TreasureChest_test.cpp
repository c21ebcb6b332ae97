// Treasure chests: opening and what it ejects, counts and tells, the spread
// of the items, traps and the lock-pick hand-over, the trap times, the
// content list properties, the closed glow and the held-open state, and the
// level data; the chest type's model and lid below a common folder at a long path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Support/World/Pickup/interact1_test_support.h"
#include "Support/World/TreasureChest/TreasureChest.h"

constexpr f32 CTEST_STEP = 1.0f / 30.0f;

// Runs chests in the interaction test world, where pickups, messages, sounds and lock-pick
// requests can be looked up afterwards. Chests are made either directly by NewChest or from level
// data by ImportI1.
class chest_test : public i1_world
{
protected:
    void SetUp() override
    {
        i1_world::SetUp();
        // The range leaves room for the counter of opened chests to rise with each opening.
        g_WembleInventory.SetItemRange(TREASURE_CHEST_OPENED_ITEM, 0.0f, 1000.0f);
    }
    // The chest gets no model and no content list, so a test starts from the default contents. The
    // object manager owns it; the pointer is only borrowed.
    treasure_chest* NewChest(const vector3& At = vector3(0, 0, 0))
    {
        treasure_chest* c = Get<treasure_chest>(g_ObjMgr.CreateObject(TREASURE_CHEST_TYPE, 0));
        c->Setup(At, radian3(0, 0, 0), vector3(3, 3, 3), bbox(), 50);
        return c;
    }
    // Collects every pickup in the world, not just those of one chest, so the number adds up over
    // repeated openings.
    std::vector<pickup*> Ejected()
    {
        std::vector<pickup*> Out;
        for (object* p : AllOfType(PICKUP_TYPE))
            Out.push_back(static_cast<pickup*>(p));
        return Out;
    }
    // Also checks that the property accepted the value, so a misspelt name fails here and not in
    // some later expectation.
    static void SetInt(object* p, const char* pName, s32 v)
    {
        prop_query Q;
        Q.SetInt(v);
        EXPECT_TRUE(p->SetProperty(pName, Q)) << pName;
    }
    // Types are set by their name as an enum value, which is a different query kind from plain
    // text.
    static void SetType(object* p, const char* pName, const char* pType)
    {
        prop_query Q;
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, pType);
        EXPECT_TRUE(p->SetProperty(pName, Q)) << pName;
    }
};

TEST_F(chest_test, ChestWithoutAListEjectsFiftyCoinsCountsItselfAndTellsTheGlobals)
{
    Globals();
    treasure_chest* c = NewChest(vector3(100, 0, 0));
    c->Open();
    EXPECT_TRUE(c->IsOpen());
    const std::vector<pickup*> P = Ejected();
    // An assertion, since the lines below index the first element.
    ASSERT_EQ(P.size(), 1u);
    EXPECT_EQ(P[0]->GetItemType(), 1);
    EXPECT_EQ(P[0]->GetAmount(), 50.0f);
    EXPECT_TRUE(P[0]->IsLaunched());
    EXPECT_TRUE(Heard("ChestOpen"));
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(TREASURE_CHEST_OPENED_ITEM), 1.0f);
    // Exactly one message is expected, and its Guid must be that of the chest.
    ASSERT_EQ(MessageTypes(), std::vector<s32>({MSG_CHEST_OPENED}));
    EXPECT_EQ(w1test_Messages()[0].Guid, c->GetGuid());

    // Reset and open again: counted and ejected again.
    c->OnReset();
    EXPECT_FALSE(c->IsOpen());
    c->Open();
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(TREASURE_CHEST_OPENED_ITEM), 2.0f);
    EXPECT_EQ(Ejected().size(), 2u);
}

TEST_F(chest_test, ItemsLandAtTheSpreadTableOffsets)
{
    // Here i is the item's index from 0 and n the number of items. The place depends on both:
    // index 1 lies at x = -25 when there are two items, but at x = 0 when there are three.
    struct row
    {
        s32 i, n;
        vector3 Offset;
    } Rows[] = {
        {0, 1, vector3(0, 50, 0)},   {0, 2, vector3(25, 50, 0)},   {1, 2, vector3(-25, 50, 0)},
        {1, 3, vector3(0, 75, 0)},   {2, 5, vector3(0, 100, 0)},   {3, 6, vector3(-15, 100, 0)},
        {6, 7, vector3(50, 150, 0)}, {8, 12, vector3(15, 200, 0)},
    };
    for (const row& r : Rows)
    {
        const vector3 v = treasure_chest::SpreadOffset(r.i, r.n);
        EXPECT_FLOAT_EQ(v.x, r.Offset.x) << r.i << " of " << r.n;
        EXPECT_FLOAT_EQ(v.y, r.Offset.y) << r.i << " of " << r.n;
    }
    treasure_chest* c = NewChest(vector3(0, 100, 0));
    // The count comes first, because it creates the two entries that the type properties then
    // address.
    SetInt(c, "Contents\\Count", 2);
    SetType(c, "Contents\\Item 000\\Type", "Health");
    SetType(c, "Contents\\Item 001\\Type", "Stones");
    c->Open();
    const std::vector<pickup*> P = Ejected();
    ASSERT_EQ(P.size(), 2u);
    for (pickup* p : P)
    {
        // Items are told apart by type, so the test doesn't rely on the order in which the pickups
        // are listed. Only types were set; the amounts 15 and 5 come from them.
        const bool bHealth = p->GetItemType() == 4;
        EXPECT_EQ(p->GetAmount(), bHealth ? 15.0f : 5.0f);
        const vector3 End = p->GetTravel()->LaunchEnd;
        // The chest stands at x = 0, so the end point is the bare table offset: 25 for the first
        // of two items and -25 for the second.
        EXPECT_FLOAT_EQ(End.x, bHealth ? 25.0f : -25.0f);
        EXPECT_FLOAT_EQ(End.y, 100.0f - 50.0f + 50.0f + 50.0f); // base point + offset + 50
        // The launch starts 50 below the chest's position: 100 - 50 = 50. The end point adds the
        // offset and another 50 to that, which gives 150.
        EXPECT_FLOAT_EQ(p->GetTravel()->LaunchStart.y, 50.0f);
    }
}

TEST_F(chest_test, TrappedChestGoesToTheLockPickPageAndAnUntrappedOneOpens)
{
    treasure_chest* Plain = NewChest();
    treasure_chest* Trapped = NewChest(vector3(300, 0, 0));
    SetInt(Trapped, "Contents\\Trap", 1);
    EXPECT_TRUE(Trapped->IsTrapped());
    // Using a trapped chest only passes its guid to the lock-pick page; the chest itself stays
    // closed.
    Trapped->Use();
    EXPECT_FALSE(Trapped->IsOpen());
    ASSERT_EQ(i1test_Log().PickLocks.size(), 1u);
    EXPECT_EQ(i1test_Log().PickLocks[0], Trapped->GetGuid());
    // Whatever its difficulty, time and damage, a chest without gadgets opens at once.
    SetInt(Plain, "Contents\\Trap\\Difficulty", 2);
    SetInt(Plain, "Contents\\Trap\\DamageType", 5);
    Plain->Use();
    EXPECT_TRUE(Plain->IsOpen());
    // Still the one entry from the trapped chest, so the plain one never went through the page.
    EXPECT_EQ(i1test_Log().PickLocks.size(), 1u);
}

TEST_F(chest_test, TrapTimeIsPerGadgetByDifficulty)
{
    treasure_chest* c = NewChest();
    // Turning the trap on gives it one gadget without setting the number.
    SetInt(c, "Contents\\Trap", 1);
    EXPECT_EQ(c->GetTrapGadgets(), 1);
    // The time is the number of gadgets times 4, 3 or 2 for difficulty 0, 1 or 2. Three gadgets at
    // difficulty 0 therefore give 3 * 4 = 12.
    EXPECT_FLOAT_EQ(c->GetTrapTime(), 4.0f);
    SetInt(c, "Contents\\Trap\\Difficulty", 2);
    EXPECT_FLOAT_EQ(c->GetTrapTime(), 2.0f);
    SetInt(c, "Contents\\Trap\\Difficulty", 1);
    EXPECT_FLOAT_EQ(c->GetTrapTime(), 3.0f);
    SetInt(c, "Contents\\Trap\\Difficulty", 0);
    SetInt(c, "Contents\\Trap\\Num Gadgets", 3);
    EXPECT_FLOAT_EQ(c->GetTrapTime(), 12.0f);
    prop_query Q;
    // An integer property refuses a float query and keeps its old value.
    Q.SetFloat(1.0f);
    EXPECT_FALSE(c->SetProperty("Contents\\Trap\\Num Gadgets", Q)); // wrong kind
    EXPECT_EQ(c->GetTrapGadgets(), 3);
}

TEST_F(chest_test, CountZeroMakesTheSingleContentsOrEmptiesTheList)
{
    treasure_chest* c = NewChest();
    // What 0 does depends on the list: an empty one gets the single default entry, while one that
    // has entries is emptied. New entries made by a larger count start with the value 1. A
    // negative count leaves an empty list empty and doesn't make the default entry.
    SetInt(c, "Contents\\Count", 0);
    ASSERT_EQ(c->GetContents().size(), 1u);
    EXPECT_STREQ(c->GetContents()[0].Type.Get(), "Coin");
    EXPECT_EQ(c->GetContents()[0].Value, 50);
    SetInt(c, "Contents\\Count", 4);
    EXPECT_EQ(c->GetContents().size(), 4u);
    EXPECT_EQ(c->GetContents()[3].Value, 1);
    SetInt(c, "Contents\\Count", 0);
    EXPECT_TRUE(c->GetContents().empty());
    SetInt(c, "Contents\\Count", -3);
    EXPECT_TRUE(c->GetContents().empty());
}

TEST_F(chest_test, ClosedGlowWaitsAboveTheLidUntilOpeningAndTheChestStaysOpenAtItsLastFrame)
{
    PutBox("chest.rgeom");
    PutSlide("chest.anim", 11, false);
    level_interact1_object O = level_Interact1Object("TreasureChest", 0x36, "Chest", "chest.rgeom", {0, 0, 0});
    O.Values.push_back(level_W1Text("AnimationResource", "chest.anim"));
    const std::vector<guid> G = ImportI1({O});
    treasure_chest* c = Get<treasure_chest>(G[0]);
    ASSERT_NE(c, nullptr);
    // The glow is looked up only after a first logic step, and the chest must still be closed at
    // that point.
    c->OnAdvanceLogic(CTEST_STEP);
    object* pGlow = g_ObjMgr.LockObject(c->GetClosedGlow());
    ASSERT_NE(pGlow, nullptr);
    EXPECT_STREQ(static_cast<fx_object*>(pGlow)->GetFXName(), "TreasureChestClosed");
    EXPECT_NEAR(pGlow->GetPosition().y, 14.0f, 0.01f);
    EXPECT_TRUE(c->DoesCameraCollision());
    c->Open();
    // A guid of 0 means the chest holds no glow any more; the loop below checks that the effect
    // object itself is gone too.
    EXPECT_EQ(c->GetClosedGlow(), 0u);
    for (object* o : AllOfType(FX_OBJECT_TYPE)) // only the ejected coin's flight glow is left
        EXPECT_STRNE(static_cast<fx_object*>(o)->GetFXName(), "TreasureChestClosed");
    // 20 steps are about 0.67 s, enough for this short animation to reach its end and be held
    // there.
    Steps(c, 20, CTEST_STEP);
    EXPECT_TRUE(c->IsHeldOpen());
    EXPECT_NEAR(c->GetAnimPlayer()->m_Frame, 9.0f, 0.01f);
    // An open chest no longer blocks the camera but fades in front of it, and its logic is
    // switched off.
    EXPECT_FALSE(c->DoesCameraCollision());
    EXPECT_TRUE(c->DoesCameraFade());
    EXPECT_TRUE(c->IsLogicOff());
}

TEST_F(chest_test, LevelDataItemsInheritAMissingTypeAndRoundTrip)
{
    level_interact1_object O = level_Interact1Object("TreasureChest", 0x36, "Chest", "chest.rgeom", {0, 0, 0});
    // Level data writes "Item000" without a space, whereas the live property used by the tests
    // above is "Item 000".
    O.Values.push_back(level_W1("Contents\\Count", {3}));
    O.Values.push_back(level_W1Text("Contents\\Item000\\Type", "Health"));
    O.Values.push_back(level_W1("Contents\\Item000\\Value", {20}));
    // Item 1 has no type: it takes the one before; item 2 has no value: 1.
    O.Values.push_back(level_W1("Contents\\Item001\\Value", {7}));
    O.Values.push_back(level_W1Text("Contents\\Item002\\Type", "Coin"));
    O.Values.push_back(level_W1("ContentsScale", {4}));
    O.Values.push_back(level_W1("TrapNumGadgets", {2}));
    O.Values.push_back(level_W1("TrapDifficulty", {1}));
    // Agrees with the rule for trap times: two gadgets at difficulty 1 make 2 * 3 = 6.
    O.Values.push_back(level_W1("TrapTime", {6}));
    const std::vector<guid> G = ImportI1({O});
    treasure_chest* c = Get<treasure_chest>(G[0]);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetContents().size(), 3u);
    // DUMKIN_WRITE_SEEDS=<folder>: keep the level layer as a fuzz seed.
    if (const char* pSeeds = std::getenv("DUMKIN_WRITE_SEEDS"))
        std::filesystem::copy_file(m_Dir.File("Test.export"), std::string(pSeeds) + "/chest.export",
                                   std::filesystem::copy_options::overwrite_existing);

    EXPECT_STREQ(c->GetContents()[1].Type.Get(), "Health");
    EXPECT_EQ(c->GetContents()[1].Value, 7);
    EXPECT_EQ(c->GetContents()[2].Value, 1);
    prop_query Out;
    // The scale reads back as 1 although the level data above holds 4.
    ASSERT_TRUE(c->GetProperty(&Out, "Contents\\Scale"));
    EXPECT_FLOAT_EQ(Out.Data.Float, 1.0f);

    treasure_chest* d = RoundTrip(c, "TreasureChest");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetContents().size(), 3u);
    // Comparing with the imported chest also covers item 1, whose type was inherited and has to
    // survive being written out.
    for (s32 i = 0; i < 3; i++)
    {
        EXPECT_STREQ(d->GetContents()[i].Type.Get(), c->GetContents()[i].Type.Get());
        EXPECT_EQ(d->GetContents()[i].Value, c->GetContents()[i].Value);
    }
    EXPECT_EQ(d->GetTrapGadgets(), 2);
    EXPECT_EQ(d->GetTrapDifficulty(), 1);
    EXPECT_FLOAT_EQ(d->GetTrapTime(), 6.0f);
}

TEST_F(chest_test, OversizedItemCountIsRefused)
{
    level_interact1_object O = level_Interact1Object("TreasureChest", 0x36, "Chest", "chest.rgeom", {0, 0, 0});
    O.Values.push_back(level_W1("Contents\\Count", {1000000}));
    const std::vector<guid> G = ImportI1({O});
    treasure_chest* c = Get<treasure_chest>(G[0]);
    ASSERT_NE(c, nullptr);
    // The count is refused as a whole and not cut to some limit, yet the chest itself is still
    // created.
    EXPECT_TRUE(c->GetContents().empty());
    c->Open(); // the single contents
    EXPECT_EQ(Ejected().size(), 1u);
}

// The saved record names the models in "props"; the chest in play keeps its
// own names, its loaded models and the frame of its lid.
TEST_F(chest_test, ExportNamesTheModelsInPropsAndLeavesTheLiveChestAlone)
{
    PutBox("chest.rgeom");
    PutSlide("chest.anim", 21, false);
    level_interact1_object O = level_Interact1Object("TreasureChest", 0x36, "Chest", "chest.rgeom", {0, 0, 0});
    O.Values.push_back(level_W1Text("AnimationResource", "chest.anim"));
    level_interact1_object Bare = level_Interact1Object("TreasureChest", 0x37, "Bare", "chest.rgeom", {200, 0, 0});
    const std::vector<guid> G = ImportI1({O, Bare});
    treasure_chest* c = Get<treasure_chest>(G[0]);
    treasure_chest* b = Get<treasure_chest>(G[1]);
    ASSERT_TRUE(c && b);
    c->Open();
    // Six steps leave the lid part of the way open, so a restart caused by the export would show
    // in the frame number.
    Steps(c, 6, CTEST_STEP);
    ASSERT_TRUE(c->IsGeometryLoaded());
    const f32 Frame = c->GetAnimPlayer()->m_Frame;
    ASSERT_GT(Frame, 0.0f);
    // Kept as a copy of the text, so that a change to the chest's own name can't alter it as well.
    const std::string GeometryBefore = c->GetGeometryName();

    struct row
    {
        treasure_chest* pChest;
        const char* pGeometry;
        const char* pAnimation;
    } Rows[] = {{c, "props\\chest.rgeom", "props\\chest.anim"}, {b, "props\\chest.rgeom", ""}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pChest->GetName());
        const std::string Path = m_Dir.File("chest_names.export");
        {
            // The writer has its own scope and is closed before the same file is opened for
            // reading. The header is written here because the reader asks for it before the
            // fields.
            bin_out Out;
            ASSERT_TRUE(Out.OpenFile(Path.c_str()));
            Out.AddHeader("TreasureChest", 1);
            R.pChest->OnExport(Out);
            Out.Close();
        }
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        char Text[256] = {};
        ASSERT_TRUE(In.GetString("GeometryResource", Text, sizeof(Text)));
        EXPECT_STREQ(Text, R.pGeometry);
        ASSERT_TRUE(In.GetString("AnimationResource", Text, sizeof(Text)));
        EXPECT_STREQ(Text, R.pAnimation) << "an empty name stays empty";
        In.CloseFile();
    }
    EXPECT_EQ(GeometryBefore, c->GetGeometryName());
    EXPECT_TRUE(c->IsGeometryLoaded());
    ASSERT_NE(c->GetAnimPlayer(), nullptr);
    EXPECT_FLOAT_EQ(c->GetAnimPlayer()->m_Frame, Frame) << "the lid was not restarted";
    // The lid must still be able to finish after the export, and the chest without an animation
    // must not have gained a player.
    Steps(c, 30, CTEST_STEP);
    EXPECT_TRUE(c->IsHeldOpen());
    EXPECT_EQ(b->GetAnimPlayer(), nullptr);
}

// The chest type names its model and lid animation in the common folder's
// "props", whole however long that folder's path: a path longer than a
// property's text once reached the chest cut, and no model loaded.
TEST_F(chest_test, ChestTypeLoadsItsModelFromACommonFolderAtALongPath)
{
    std::string Common = m_Dir.Path();
    // Each turn adds 201 characters. The length is spread over several folders because file
    // systems commonly limit a single name to about 255.
    while (Common.size() < 1200)
        Common += "/" + std::string(200, 'c');
    std::filesystem::create_directories(Common + "/props");
    ASSERT_TRUE(g_RscMgr.SetRootPath(Common.c_str(), 1));
    // PutBox and PutSlide take paths below the test folder, so that part and its separator are cut
    // off the front.
    const std::string Below = Common.substr(m_Dir.Path().size() + 1) + "/props/";
    PutBox(Below + "chest_black.rgeom");
    PutSlide(Below + "chest_black.anim", 21, false);
    treasure_chest* c = NewChest();
    SetInt(c, "Chest Type", 1);
    // The names stay relative to the common folder, so their length doesn't depend on where it
    // lies.
    EXPECT_STREQ(c->GetGeometryName(), "props/chest_black.rgeom");
    EXPECT_TRUE(c->IsGeometryLoaded());
    prop_query Q;
    ASSERT_TRUE(c->GetProperty(&Q, "Animation Resource"));
    EXPECT_STREQ(Q.Data.Text, "props/chest_black.anim");
    // The resource manager is global, so the long path must not stay set for later tests.
    g_RscMgr.SetRootPath("", 1);
}
