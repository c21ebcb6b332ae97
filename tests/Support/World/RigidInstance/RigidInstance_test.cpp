// Rigid instances: the logic switch, rendering, animation with its messages
// and collision bone, destruction by pain with its chain, contents and piece,
// level data round trips and the saved properties; props and the sky box.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/Plant/Plant.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/RigidInstance/world1_test_support.h"
#include "Support/World/Skybox/Skybox.h"
#include "Support/World/Water/Water.h"

// Both fake types are created by type number through g_ObjMgr.CreateObject, so these two records
// must be linked in before a test can make a globals object or a player. The effects test in this
// directory also relies on the globals record, so moving or dropping it affects more than the
// tests below.
OBJECT_DESC(s_W1TestGlobalsDesc, W1TEST_GLOBALS_TYPE, "Globals", w1test_globals, 0, FALSE);
OBJECT_DESC(s_W1TestPlayerDesc, W1TEST_PLAYER_TYPE, "Wemble", w1test_player, 0, FALSE);

// Fixture for the tests below. It adds to w1_world a ready-made sliding clip, a globals object
// that receives the animation messages, and two small readers: one counts objects by type, the
// other reduces the message log to its type numbers so that a whole sequence can be compared at
// once.
class rigid_test : public w1_world
{
protected:
    // Two bones ("root", "_coll" 10 cm above it); the root moves 10 cm along x per frame.
    void PutSlide(const std::string& Name, s32 nFrames, bool bLoop)
    {
        // The clip is built at 30 frames a second and its key at frame f is 10 * f, so an 11-frame
        // clip runs from 0 to 100 cm. Expected positions in the tests follow from the step count:
        // three steps of RTEST_STEP reach frame 3, which is 30 cm.
        animw_group G = anim_test::Chain(2, "slide", nFrames, 30, bLoop, [](s32 f) {
            return anim_test::KeyAt(10.0f * static_cast<f32>(f));
        });
        // The name "_coll" is what marks the collision bone. The looping test expects
        // GetCollBoneIndex to find it at index 1, so neither the name nor the bone order can
        // change without that test.
        G.Bones[0].Name = "root";
        G.Bones[1].Name = "_coll";
        PutAnim(Name, G);
    }
    // Creates the fake globals object whose received messages w1test_Messages returns. The tests
    // that check the log make it before the steps that should send something.
    guid Globals() { return g_ObjMgr.CreateObject(W1TEST_GLOBALS_TYPE, 0); }
    // Counts the objects of a type that still hold a slot. An instance broken by pain stays in the
    // count, because it is hidden and flagged but not removed; a piece that destroyed itself drops
    // out. The counts of 3 and then 2 in the pain test depend on this difference.
    s32 CountOfType(s32 Type)
    {
        s32 n = 0;
        // The slot goes in by address, so the search can move it on to the object it found; the
        // increment then steps past that object, and the next search does not return it again. The
        // loop ends on the first null result.
        for (s32 Slot = 0;; Slot++)
        {
            if (!g_ObjMgr.FindNextOfType(&Slot, Type))
                break;
            n++;
        }
        return n;
    }
    // Keeps the order in which the messages arrived and drops sender and value. A test that cares
    // who sent a message has to read w1test_Messages itself.
    std::vector<s32> MessageTypes()
    {
        std::vector<s32> Out;
        for (const w1test_message& M : w1test_Messages())
            Out.push_back(M.Type);
        return Out;
    }
};

namespace
{
// One frame of the 30 frames a second clips, so at a speed of 1 the number of logic steps equals
// the number of frames played.
constexpr f32 RTEST_STEP = 1.0f / 30.0f;
} // namespace

TEST_F(rigid_test, StillInstancesSwitchTheirLogicOffAnimatedOnesOn)
{
    PutBox("box.rgeom");
    PutSlide("slide.anim", 11, true);
    level_world1_object Still = level_RigidInstance(0x10, "Still", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    level_world1_object Moving = level_RigidInstance(0x11, "Moving", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    // Naming an animation is enough to keep the logic on: this test adds no IsAnimating value, and
    // the instance is still expected to have its logic running.
    Moving.Values.push_back(level_W1Text("AnimationResource", "slide.anim"));
    level_world1_object Floating = level_RigidInstance(0x12, "Float", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    Floating.Values.push_back(level_W1("DoesFloat", {1}));
    const std::vector<guid> G = Import({Still, Moving, Floating});
    ASSERT_EQ(G.size(), 3u);
    EXPECT_TRUE(Get<rigid_instance>(G[0])->IsLogicOff());
    EXPECT_FALSE(Get<rigid_instance>(G[1])->IsLogicOff());
    EXPECT_FALSE(Get<rigid_instance>(G[2])->IsLogicOff());
    // The still one never steps: no animation state moves, no message is sent.
    Globals();
    // The steps go through the object manager and not straight to OnAdvanceLogic, so that the
    // logic switch itself takes part in the test.
    for (s32 i = 0; i < 5; i++)
        g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_TRUE(Get<rigid_instance>(G[0])->IsLogicOff());
    for (const w1test_message& M : w1test_Messages())
        EXPECT_NE(M.Guid, G[0]);
    // A floating instance without water stays where it is.
    EXPECT_EQ(Get<rigid_instance>(G[2])->GetPosition().y, 0.0f);
    EXPECT_EQ(Get<rigid_instance>(G[2])->GetWaterSlot(), -1);
}

// Follows one looping clip from its start message through several wraps, then changes the speed.
// The world box has to move with the collision bone, since that box is what the rest of the world
// sees of the moving door.
TEST_F(rigid_test, LoopingAnimationCarriesTheWorldBoxWithTheCollisionBone)
{
    PutBox("box.rgeom");
    PutSlide("slide.anim", 11, true);
    level_world1_object O = level_RigidInstance(0x20, "Door", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1Text("AnimationResource", "slide.anim"));
    O.Values.push_back(level_W1("IsAnimating", {1}));
    O.Values.push_back(level_W1("Looping", {1}));
    const std::vector<guid> G = Import({O});
    ASSERT_EQ(G.size(), 1u);
    rigid_instance* p = Get<rigid_instance>(G[0]);
    ASSERT_TRUE(p->AnimDataAvailable());
    EXPECT_EQ(p->GetCollBoneIndex(), 1);
    Globals();
    // Three frames: the root (and "_coll" with it) is 30 cm along x.
    for (s32 i = 0; i < 3; i++)
        p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_NEAR(p->GetAnimPlayer()->m_Frame, 3.0f, 1e-3f);
    // The box has a half size of 50, so 30 cm along x gives -50 + 30 = -20 and 50 + 30 = 80. The y
    // side stays at -50: the bone's rest height of 10 cm does not lift the box, only its movement
    // counts. The tolerance of 1.5 leaves room for a box grown by 1 on each side.
    EXPECT_NEAR(p->GetBBox().Min.x, -20.0f, 1.5f);
    EXPECT_NEAR(p->GetBBox().Max.x, 80.0f, 1.5f);
    EXPECT_NEAR(p->GetBBox().Min.y, -50.0f, 1.5f);
    // Looping: one start message and no finish however long it runs.
    for (s32 i = 0; i < 40; i++)
        p->OnAdvanceLogic(RTEST_STEP);
    // By now 43 steps have run over a clip of 11 frames, so it has wrapped several times. The
    // exact comparison fails both on a second start message and on a finish message sent at a
    // wrap.
    EXPECT_EQ(MessageTypes(), std::vector<s32>({MSG_RIGID_ANIM_STARTS}));
    EXPECT_TRUE(p->GetInstanceFlags() & RIGID_FLAG_ANIMATING);

    // A rate whose step is below 1e-7 leaves the frame and box alone; -1 runs backwards.
    const f32 Frame = p->GetAnimPlayer()->m_Frame;
    const bbox Box = p->GetBBox();
    // The step is time times speed, here 1/30 * 1e-7, or about 3.3e-9, which lies under the
    // threshold. Frame and box are compared exactly because nothing may be written at all.
    p->SetAnimSpeed(1e-7f);
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(p->GetAnimPlayer()->m_Frame, Frame);
    EXPECT_EQ(p->GetBBox().Min.x, Box.Min.x);
    p->SetAnimSpeed(-1.0f);
    // Starting from frame 6, in the middle of the clip, keeps the loop's wrap out of the result:
    // one step backwards must give 5.
    p->SetFrame(6.0f);
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_NEAR(p->GetAnimPlayer()->m_Frame, 5.0f, 1e-3f);
}

// Checks that a clip played once reports its end a single time and then rests. Twenty steps run
// far past the five frames, so a finish message repeated on the last frame would show up in the
// log.
TEST_F(rigid_test, NonLoopingAnimationSendsStartOnceThenFinishOnceThenStops)
{
    PutBox("box.rgeom");
    PutSlide("once.anim", 5, false);
    level_world1_object O = level_RigidInstance(0x30, "Gate", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1Text("AnimationResource", "once.anim"));
    O.Values.push_back(level_W1("IsAnimating", {1}));
    O.Values.push_back(level_W1("Looping", {0}));
    const std::vector<guid> G = Import({O});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    Globals();
    for (s32 i = 0; i < 20; i++)
        p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(MessageTypes(), std::vector<s32>({MSG_RIGID_ANIM_STARTS, MSG_RIGID_ANIM_FINISHES}));
    EXPECT_EQ(w1test_Messages()[0].Guid, G[0]);
    EXPECT_EQ(w1test_Messages()[1].Value, 0); // the animation index
    EXPECT_FALSE(p->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    EXPECT_TRUE(p->IsAnimDone());
    // Started again by the activate message: one more pair.
    obj_message M;
    M.type = MSG_ACTIVATE;
    // The return value of 1 says the message was taken. The instance stands at its last frame at
    // this point, so the second pair of messages also shows that activating it plays the clip
    // again and does not finish silently.
    EXPECT_EQ(p->OnMessage(&M), 1);
    for (s32 i = 0; i < 20; i++)
        p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(w1test_Messages().size(), 4u);
}

// Walks through the cases in which Render takes a render instance from the pool and those in which
// it doesn't. BeginFrame sets the pool's used count back to zero, so it has to come before each
// new case or the earlier draw would still be counted.
TEST_F(rigid_test, AnimatedGeometryWithoutAnimationDrawsOnlyItsLabel)
{
    PutBox("bones.rgeom", 50.0f, true);
    PutBox("box.rgeom");
    const std::vector<guid> G =
        Import({level_RigidInstance(0x40, "Unset", "bones.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}),
                level_RigidInstance(0x41, "Plain", "box.rgeom", {100, 0, 0}, {0, 0, 0}, {2, 2, 2})});
    g_RigidRIPoolMgr.BeginFrame();
    Get<rigid_instance>(G[0])->Render();
    EXPECT_EQ(g_RigidRIPoolMgr.GetUsedCount(), 0);
    EXPECT_EQ(Get<rigid_instance>(G[0])->GetRenderInstance(), nullptr);

    // A plain instance fills one render instance with its placement matrix.
    rigid_instance* p = Get<rigid_instance>(G[1]);
    p->Render();
    ASSERT_EQ(g_RigidRIPoolMgr.GetUsedCount(), 1);
    RigidRI* pRI = p->GetRenderInstance();
    ASSERT_NE(pRI, nullptr);
    EXPECT_EQ(pRI->m_pOwner, p);
    EXPECT_NE(pRI->m_pGeom, nullptr);
    ASSERT_EQ(pRI->m_nMatrices, 1);
    // The matrix holds the whole placement: the x position of 100 appears as its translation and
    // the scale of 2 as its first element, as there is no rotation.
    EXPECT_EQ(pRI->m_pMatrices[0].GetTranslation().x, 100.0f);
    EXPECT_NEAR(pRI->m_pMatrices[0].m[0], 2.0f, 1e-6f);
    EXPECT_TRUE(pRI->m_Flags & RI_FLAG_OWN_TRANSFORM);
    EXPECT_NE(pRI->m_pSubMeshMask, nullptr);
    EXPECT_EQ(pRI->GetLastTaskCount(), 6); // one task per face part of the box
    EXPECT_EQ(pRI->m_Colour.R, p->GetLightColor().R);
    // Its only sub-mesh hidden: nothing queued.
    g_RigidRIPoolMgr.BeginFrame();
    // The flag means hide, despite the method's name: TRUE hides the sub-mesh and FALSE shows it
    // again. A hidden sub-mesh still costs a render instance, which merely queues no tasks, while
    // a hidden object takes none from the pool.
    p->ShowSubMesh(0, TRUE);
    p->Render();
    EXPECT_EQ(p->GetRenderInstance()->GetLastTaskCount(), 0);
    p->ShowSubMesh(0, FALSE);
    // Hidden: nothing drawn.
    g_RigidRIPoolMgr.BeginFrame();
    p->SetHidden(TRUE);
    p->Render();
    EXPECT_EQ(g_RigidRIPoolMgr.GetUsedCount(), 0);
    // The pool is global and its render instances point back at their owner through m_pOwner, so
    // it is emptied before the fixture takes the objects down.
    g_RigidRIPoolMgr.Kill();
}

// Follows a barrel from the hit to the reset. Pain merely arms a countdown; the break happens in a
// later logic step, which hides the barrel, spawns its contents and piece, and passes pain on to
// its neighbour, which arms a longer countdown of its own.
TEST_F(rigid_test, PlayerPainDestroysChainsSpawnsContentsAndAFadingPiece)
{
    PutBox("box.rgeom");
    PutBox("piece.rgeom", 20.0f);
    PutSlide("piece.anim", 5, false);
    // Level data names the contents by text. Taking the name from the inventory for item 1 lets
    // the test expect ItemType 1 later without repeating the spelling.
    const std::string Item = wembleInventory::GetItemName(1);
    level_world1_object A = level_RigidInstance(0x50, "Barrel", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    A.Values.push_back(level_W1("Destructible", {1}));
    A.Values.push_back(level_W1("DestructibleByNPC", {0}));
    A.Values.push_back(level_W1("PainOnDestroy", {1}));
    A.Values.push_back(level_W1Text("ContentType", Item));
    A.Values.push_back(level_W1Text("DestructGeom", "piece.rgeom"));
    A.Values.push_back(level_W1Text("DestructAnim", "piece.anim"));
    level_world1_object B = level_RigidInstance(0x51, "Barrel2", "box.rgeom", {150, 0, 0}, {0, 0, 0}, {1, 1, 1});
    B.Values.push_back(level_W1("Destructible", {1}));
    const std::vector<guid> G = Import({A, B});
    ASSERT_EQ(G.size(), 2u);
    rigid_instance* pA = Get<rigid_instance>(G[0]);
    rigid_instance* pB = Get<rigid_instance>(G[1]);
    Globals();
    const guid Player = g_ObjMgr.CreateObject(W1TEST_PLAYER_TYPE, 0);
    const guid Npc = 0;
    (void)Npc;

    // Builds the cell around the barrel beforehand, so that HasCell can show after the break that
    // the cell was dropped along with the barrel's collision.
    BuildCell(vector3(0, 0, 0));
    const vector3 Hit(0, 0, 0);
    EXPECT_TRUE(pA->OnPain(0, &Hit, 10, 1, 1, 1, 0, 0)); // no source: answered, nothing starts
    // A countdown of -1 means idle. OnPain returns true whether or not it arms anything, so the
    // countdown is the value to check, not the return value.
    EXPECT_EQ(pA->GetDestructRecord()->Countdown, -1.0f);
    EXPECT_TRUE(pA->OnPain(Player, &Hit, 10, 1, 1, 1, 0, 0));
    EXPECT_EQ(pA->GetDestructRecord()->Countdown, RIGID_DESTRUCT_DELAY);
    // The countdown runs down in the logic step, so a hit barrel must have its logic on or it
    // would never break.
    EXPECT_FALSE(pA->IsLogicOff());

    // One step of 1/30 s is enough to use up RIGID_DESTRUCT_DELAY and carry out the whole break,
    // including the pair of start and finish messages, although neither barrel was given an
    // AnimationResource.
    g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_TRUE(pA->IsDestroyed());
    EXPECT_TRUE(pA->IsHidden());
    EXPECT_TRUE(pA->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    EXPECT_FALSE(HasCell(vector3(0, 0, 0)));
    EXPECT_EQ(MessageTypes(), std::vector<s32>({MSG_RIGID_ANIM_STARTS, MSG_RIGID_ANIM_FINISHES}));
    ASSERT_EQ(pickup_GetRecordedCount(), 1);
    EXPECT_EQ(pickup_GetLastRecorded().Source, G[0]);
    EXPECT_EQ(pickup_GetLastRecorded().ItemType, 1);
    EXPECT_EQ(pickup_GetLastRecorded().Amount, 1.0f);
    EXPECT_EQ(pickup_GetLastRecorded().Start.y, 20.0f);
    // The piece: a new, non-colliding instance that fades and destroys itself.
    EXPECT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 3);
    // The neighbour was hit by a destructible instance: it breaks 0.25 s later.
    EXPECT_FALSE(pB->IsDestroyed());
    ASSERT_NE(pB->GetDestructRecord(), nullptr);
    // The bound of 0.2 holds whether or not the neighbour has already been stepped in this same
    // pass: 0.25 less one step of 0.033 is still about 0.217.
    EXPECT_GT(pB->GetDestructRecord()->Countdown, 0.2f);
    rigid_instance* pPiece = nullptr;
    for (s32 Slot = 0;; Slot++)
    {
        object* o = g_ObjMgr.FindNextOfType(&Slot, RIGID_INSTANCE_TYPE);
        if (!o)
            break;
        // Nothing hands out the piece's guid, so it is found as the one rigid instance that is
        // neither of the two imported barrels.
        if (o->GetGuid() != G[0] && o->GetGuid() != G[1])
            pPiece = static_cast<rigid_instance*>(o);
    }
    ASSERT_NE(pPiece, nullptr);
    EXPECT_TRUE(pPiece->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    EXPECT_TRUE(pPiece->GetInstanceFlags() & RIGID_FLAG_DESTROY_AT_END);
    g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_LT(pPiece->GetAlpha(), 255);
    for (s32 i = 0; i < 4; i++)
        g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_FALSE(pB->IsDestroyed()); // 0.167 s after the first broke
    // These five steps bring the time since the first break to ten steps, about 0.333 s, which is
    // past the neighbour's 0.25 s. The piece's clip of five frames has ended by then as well.
    for (s32 i = 0; i < 5; i++)
        g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_TRUE(pB->IsDestroyed());
    // The piece is gone; the second barrel's empty destruct resources gave no piece of its own.
    EXPECT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 2);
    EXPECT_EQ(pickup_GetRecordedCount(), 1); // content type 0 spawns nothing

    // Reset restores an intact, visible, colliding instance.
    pA->OnReset();
    EXPECT_FALSE(pA->IsDestroyed());
    EXPECT_FALSE(pA->IsHidden());
    EXPECT_FALSE(pA->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
}

// The counterpart to the test above: the barrel is destructible and has its destruct record, but
// the player is barred as a source. OnPain still answers true, the countdown stays idle at -1, and
// ten steps, a third of a second, pass without a break.
TEST_F(rigid_test, PainFromASourceItIsNotDestructibleByStartsNothing)
{
    PutBox("box.rgeom");
    level_world1_object A = level_RigidInstance(0x60, "Pot", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    A.Values.push_back(level_W1("Destructible", {1}));
    A.Values.push_back(level_W1("DestructibleByWemble", {0}));
    const std::vector<guid> G = Import({A});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    const guid Player = g_ObjMgr.CreateObject(W1TEST_PLAYER_TYPE, 0);
    const vector3 Hit(0, 0, 0);
    EXPECT_TRUE(p->OnPain(Player, &Hit, 10, 1, 1, 1, 0, 0));
    EXPECT_EQ(p->GetDestructRecord()->Countdown, -1.0f);
    for (s32 i = 0; i < 10; i++)
        g_ObjMgr.AdvanceLogic(RTEST_STEP);
    EXPECT_FALSE(p->IsDestroyed());
}

TEST_F(rigid_test, ExportThenImportReproducesEveryKeyAndTable)
{
    PutBox("box.rgeom");
    PutSlide("slide.anim", 11, true);
    const std::string Item = wembleInventory::GetItemName(2);
    level_world1_object O = level_RigidInstance(0x70, "Everything", "box.rgeom", {10, 20, 30}, {5, 40, -15},
                                                {1.5, 2, 0.5});
    // Nearly every key a rigid instance reads is set here, so that one lost by OnExport or
    // OnImport shows up as a difference between the two objects. A new level key should be added
    // to this list as well.
    const std::vector<level_world1_value> More = {
        level_W1Text("AnimationResource", "slide.anim"), level_W1("Ambient", {10, 20, 30, 40}),
        level_W1("HasLOD", {1}), level_W1("IsLadder", {1}), level_W1("IsHoistable", {1}), level_W1("IsLeafPile", {1}),
        level_W1("IsAnimating", {1}), level_W1("IsMovingPlatform", {1}), level_W1("IsAutoEdgeGrabbable", {1}),
        level_W1("Destructible", {1}), level_W1("DestructibleByNPC", {0}), level_W1Text("ContentType", Item),
        level_W1Text("DestructGeom", "box.rgeom"), level_W1Text("DestructAnim", "slide.anim"), level_W1("IsPlant", {1}),
        level_W1Text("PlantGeom", "box.rgeom"), level_W1Text("PlantAnim", "slide.anim"), level_W1("PainOnDestroy", {1}),
        level_W1("DoesNotCollide", {1}), level_W1("DoesFloat", {1}), level_W1("FloatYTweak", {-12.7}),
        level_W1("LightingType", {2}), level_W1("AnimSpeed_", {0.5}), level_W1("AnimOffset_", {0.25}),
        level_W1("LoopDelay", {3}), level_W1("Looping", {1}), level_W1("Interpolate", {0}), level_W1("IsGoldPile", {1}),
        level_W1("IsSqueakyChickenBoard", {1}), level_W1Text("Surface Type", "Wood"), level_W1("Decals", {1})};
    O.Values.insert(O.Values.end(), More.begin(), More.end());
    // Blue falls with the index, so an entry that is shifted or swapped can be told apart: entry 7
    // must read back as 200 - 7 = 193.
    for (s32 i = 0; i < 24; i++)
        O.Colors.push_back({i, 100, 200 - i, 255});
    // Twelve entries, one for each triangle of the box, mostly zero with a few distinct values.
    // Reading 2 at index 3 and 9 at index 10 shows that the positions survive and not just the
    // values.
    O.Flags = {0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 9, 0};
    const std::vector<guid> G = Import({O});
    ASSERT_EQ(G.size(), 1u);
    rigid_instance* pA = Get<rigid_instance>(G[0]);

    // Export, then import the record into a fresh object.
    const std::string Path = m_Dir.File("Again.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("RigidInstance", 1);
        // The caller writes the header and the guid, and OnExport adds the object's own fields and
        // tables. The guid is a new one because the first object is still alive under 0x70 and
        // both are compared side by side.
        Out.AddField("GUID:s", level_GuidText(0x71).c_str());
        pA->OnExport(Out);
        Out.Close();
    }
    const std::vector<guid> G2 = ImportFile(Path);
    ASSERT_EQ(G2.size(), 1u);
    rigid_instance* pB = Get<rigid_instance>(G2[0]);

    prop_enum List;
    pA->EnumerateProperties(List);
    s32 Compared = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        const char* pName = List[i].Name;
        if (q_strcmp(pName, "Name") == 0 || q_strcmp(pName, "Is Destroyed") == 0)
            continue;
        SCOPED_TRACE(pName);
        prop_query QA, QB;
        const qbool bA = pA->GetProperty(&QA, pName);
        const qbool bB = pB->GetProperty(&QB, pName);
        EXPECT_EQ(bA, bB);
        EXPECT_EQ(QA.Kind, QB.Kind);
        // Data is read by its kind, so each case touches the member that this kind filled in.
        // Numbers that pass through conversion get a tolerance, while flags, counts and texts must
        // match exactly.
        switch (QA.Kind)
        {
        case PROP_TYPE_BOOL: EXPECT_EQ(QA.Data.Bool, QB.Data.Bool); break;
        case PROP_TYPE_INT: EXPECT_EQ(QA.Data.Int, QB.Data.Int); break;
        case PROP_TYPE_FLOAT: EXPECT_NEAR(QA.Data.Float, QB.Data.Float, 1e-4f); break;
        case PROP_TYPE_VECTOR3:
            EXPECT_NEAR(QA.Data.Vector.x, QB.Data.Vector.x, 1e-3f);
            EXPECT_NEAR(QA.Data.Vector.y, QB.Data.Vector.y, 1e-3f);
            EXPECT_NEAR(QA.Data.Vector.z, QB.Data.Vector.z, 1e-3f);
            break;
        case PROP_TYPE_ROTATION:
            EXPECT_NEAR(QA.Data.Rotation.Pitch, QB.Data.Rotation.Pitch, 1e-4f);
            EXPECT_NEAR(QA.Data.Rotation.Yaw, QB.Data.Rotation.Yaw, 1e-4f);
            EXPECT_NEAR(QA.Data.Rotation.Roll, QB.Data.Rotation.Roll, 1e-4f);
            break;
        case PROP_TYPE_COLOR:
            EXPECT_EQ(QA.Data.Color.R, QB.Data.Color.R);
            EXPECT_EQ(QA.Data.Color.A, QB.Data.Color.A);
            break;
        default: EXPECT_STREQ(QA.Data.Text, QB.Data.Text); break;
        }
        Compared++;
    }
    // Guards against a pass by default: with an empty or badly shortened property list the loop
    // above would compare next to nothing and report no failure.
    EXPECT_GT(Compared, 40);
    // The tweak of -12.7 is stored as a whole number and cut toward zero, giving -12; rounding or
    // flooring would give -13.
    EXPECT_EQ(pB->GetFloatOffset(), -12);
    EXPECT_EQ(pB->GetLightingType(), 2);
    EXPECT_EQ(pB->GetMinLightColor().G, 20);
    // The tables travel too.
    ASSERT_EQ(pB->GetVertexColorCount(), 24u);
    ASSERT_NE(pB->GetVertexColors(), nullptr);
    EXPECT_EQ(pB->GetVertexColors()[7].B, 193);
    ASSERT_EQ(pB->GetFaceFlagCount(), 12u);
    EXPECT_EQ(pB->GetSurfaceFlags(10), 9u);
    EXPECT_EQ(pB->GetSurfaceFlags(3), 2u);
}

// Pins down the exact set of properties a rigid instance saves beyond those of the base object.
// The sets are compared whole, so a property that is added to the saved state fails here just as
// one that is lost.
TEST_F(rigid_test, SavedPropertiesAreThePartsList)
{
    PutBox("box.rgeom");
    PutSlide("slide.anim", 11, true);
    level_world1_object O = level_RigidInstance(0x80, "Saved", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1Text("AnimationResource", "slide.anim"));
    O.Values.push_back(level_W1("Destructible", {1}));
    const std::vector<guid> G = Import({O});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    p->ShowSubMesh(0, TRUE);
    // A plant holds no data beyond the base object's, so its saved names can be subtracted from
    // the rigid instance's to leave what that type adds itself.
    const guid gPlant = g_ObjMgr.CreateObject(PLANT_TYPE, 0);

    // The saved-only switch is global and stays set until it is cleared, so it wraps just the
    // enumeration. The flag is tested again on each entry, because the result must hold saved
    // properties alone.
    auto Saved = [](object* pObj) {
        std::set<std::string> Names;
        prop_enum List;
        prop_SetSavedOnly(TRUE);
        pObj->EnumerateProperties(List);
        prop_SetSavedOnly(FALSE);
        for (s32 i = 0; i < List.GetCount(); i++)
            if (List[i].Flags & PROP_FLAG_SAVED)
                Names.insert(List[i].Name);
        return Names;
    };
    const std::set<std::string> Base = Saved(Get<object>(gPlant));
    std::set<std::string> Own;
    for (const std::string& N : Saved(p))
        if (!Base.count(N))
            Own.insert(N);
    std::set<std::string> Expected = {"AnimSpeed", "AnimOffset", "IsLooping", "CurrAnimIndex", "CurrentFrame",
                                      "Is Animating", "Is Destroyed", "Is At Last Frame", "Is Hidden"};
    // A name is expected for each of 64 sub-meshes although the box has just one, so the saved set
    // does not depend on the geometry. With the nine names above that makes 73.
    for (s32 i = 0; i < 64; i++)
        Expected.insert("Submesh" + std::to_string(i) + "Hidden");
    EXPECT_EQ(Own, Expected);
}

TEST_F(rigid_test, PropertiesClampAndRefuseWrongKinds)
{
    PutBox("box.rgeom");
    const std::vector<guid> G = Import({level_RigidInstance(0x90, "P", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1})});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    prop_query Q;
    Q.SetFloat(0.0f);
    // Writing one axis sets the scale of all three: z was 1 and follows x. Zero is raised to
    // 0.001, so the scale can't collapse to nothing.
    EXPECT_TRUE(p->SetProperty("Scale\\X", Q));
    EXPECT_EQ(p->GetScale().x, 0.001f);
    EXPECT_EQ(p->GetScale().z, 0.001f);
    Q.SetVector3(vector3(5e6f, -5e6f, 3));
    EXPECT_TRUE(p->SetProperty("Position", Q));
    EXPECT_EQ(p->GetPosition().x, 100000.0f);
    EXPECT_EQ(p->GetPosition().y, -100000.0f);
    prop_query Bad;
    Bad.SetFloat(1.0f);
    EXPECT_FALSE(p->SetProperty("Is Vine", Bad));
    EXPECT_FALSE(p->SetProperty("DestructGeometry", Bad)); // no destruct record
    Q.SetBool(TRUE);
    EXPECT_TRUE(p->SetProperty("Is Vine", Q));
    EXPECT_TRUE(p->GetAttrBits() & RIGID_ATTR_VINE);
    // Setting the property switches collision off as a side effect. Import behaves differently:
    // there a vine keeps colliding unless DoesNotCollide says otherwise, as the collision flags
    // test further down shows.
    EXPECT_TRUE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
}

// Builds a placement from known angles and scale, hands it to PropSetL2W and expects the same
// parts back. The scaled row matters most: angles taken from the axes before the scale is divided
// out would be wrong.
TEST_F(rigid_test, PropFollowsAScaledBoneMatrixWithTheSameAngles)
{
    const guid g = g_ObjMgr.CreateObject(PROP_TYPE, 0);
    prop* p = Get<prop>(g);
    struct row
    {
        const char* pName;
        radian3 Angles;
        f32 Scale;
        radian3 Expected;
    };
    // In the last row the pitch is a quarter turn, where yaw and roll turn about the same axis and
    // can't be told apart. The yaw is expected as 0, and the roll of -1 marks a value that is not
    // checked, so no other row may expect a roll of exactly -1.
    const row Rows[] = {
        {"unscaled", radian3(0.3f, 1.1f, -0.4f), 1.0f, radian3(0.3f, 1.1f, -0.4f)},
        {"scaled 1.5", radian3(0.3f, 1.1f, -0.4f), 1.5f, radian3(0.3f, 1.1f, -0.4f)},
        {"third axis straight up", radian3(-Q_PI * 0.5f, 0.0f, 0.2f), 1.0f, radian3(-Q_PI * 0.5f, 0.0f, -1.0f)},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        matrix4 M;
        rigid_instance::BuildPlacement(&M, R.Angles, vector3(R.Scale, R.Scale, R.Scale), vector3(7, 8, 9));
        p->PropSetL2W(M);
        EXPECT_NEAR(p->GetScale().x, R.Scale, 1e-4f);
        EXPECT_NEAR(p->GetScale().y, R.Scale, 1e-4f);
        EXPECT_NEAR(p->GetScale().z, R.Scale, 1e-4f);
        EXPECT_NEAR(p->GetRotation().Pitch, R.Expected.Pitch, 1e-3f);
        EXPECT_NEAR(p->GetRotation().Yaw, R.Expected.Yaw, 1e-3f);
        if (R.Expected.Roll != -1.0f)
        {
            EXPECT_NEAR(p->GetRotation().Roll, R.Expected.Roll, 1e-3f);
        }
        EXPECT_EQ(p->GetPosition().y, 8.0f);
        EXPECT_EQ(p->GetSpatialLinkHead(), -1); // out of the spatial database
    }
    // Swoosh enabled without a started trail adds nothing (and draws without one).
    p->EnableSwoosh(TRUE);
    EXPECT_EQ(p->GetSwoosh(), -1);
}

TEST_F(rigid_test, SkyFollowsTheEyeByItsOffsetScale)
{
    const guid g = g_ObjMgr.CreateObject(SKYBOX_TYPE, 0);
    skybox* p = Get<skybox>(g);
    EXPECT_EQ(p->GetShade(), 0); // drawn first
    EXPECT_TRUE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    struct row
    {
        const char* pName;
        vector3 Offset;
        vector3 Center;
        vector3 Expected;
    };
    const vector3 Eye(100, 200, 300);
    // The rows fit Eye + (Center - Eye) * Offset, worked out for each axis on its own. In the last
    // row x is 100 + (0 - 100) * 0.5 = 50; in the third, the offset of 1 on y alone pins the
    // height to the centre while x and z follow the eye.
    const row Rows[] = {
        {"centred on the eye", vector3(0, 0, 0), vector3(5, 5, 5), Eye},
        {"fixed at the centre", vector3(1, 1, 1), vector3(5, 6, 7), vector3(5, 6, 7)},
        {"follows horizontally at height 0", vector3(0, 1, 0), vector3(0, 0, 0), vector3(100, 0, 300)},
        {"half parallax", vector3(0.5f, 0.5f, 0.5f), vector3(0, 0, 0), vector3(50, 100, 150)},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        p->m_OffsetScale = R.Offset;
        p->m_Center = R.Center;
        const vector3 P = p->PositionForEye(Eye);
        EXPECT_FLOAT_EQ(P.x, R.Expected.x);
        EXPECT_FLOAT_EQ(P.y, R.Expected.y);
        EXPECT_FLOAT_EQ(P.z, R.Expected.z);
    }
}

// Takes the JSON form all the way to live objects: parsed into a layer, written as a level file,
// then imported. The second half checks that each kind of bad input is refused with a reason.
TEST_F(rigid_test, JsonFormPlacesObjectsAndRefusesUnknownKeys)
{
    PutBox("crate.rgeom");
    // The guid may be given as text in two halves or as a plain number, and a key with a single
    // value needs no array. Orient is in degrees, so the yaw of 90 comes back as half of pi.
    const char* pText = R"({"objects": [
      {"type": "PlaySurface", "guid": "00001002_00000001",
       "keys": {"Resource": "crate.rgeom", "BBox": [-50, -50, -50, 50, 50, 50], "Surface Type": "Stone"},
       "Flags": [0, 0, 3, 3]},
      {"type": "RigidInstance", "guid": 4097,
       "keys": {"GeometryResource": "crate.rgeom", "Pos": [0, 30, 0], "Orient": [0, 90, 0],
                "Scale": [1, 1, 1], "Ambient": [60, 61, 62, 255], "Destructible": 1}}]})";
    level_fixture_layer Layer;
    std::string Error;
    ASSERT_TRUE(level_World1FromJson(nlohmann::ordered_json::parse(pText), Layer, Error)) << Error;
    ASSERT_EQ(Layer.Objects.size(), 2u);
    level_fixture L;
    Layer.Name = "Json";
    L.Layers = {Layer};
    ASSERT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
    // The file takes its name from the layer, so "Json" is written as Json.export.
    const std::vector<guid> G = ImportFile(m_Dir.File("Json.export"));
    ASSERT_EQ(G.size(), 2u);
    EXPECT_EQ(Get<special_surfaces>(G[0])->GetSurfaceFlags(2), 3u);
    EXPECT_EQ(Get<special_surfaces>(G[0])->GetSurfaceType(), 1);
    rigid_instance* p = Get<rigid_instance>(G[1]);
    EXPECT_EQ(G[1], 4097u);
    EXPECT_TRUE(p->IsDestructible());
    EXPECT_EQ(p->GetMinLightColor().B, 62);
    EXPECT_NEAR(p->GetRotation().Yaw, Q_PI * 0.5f, 1e-5f);
    EXPECT_EQ(p->GetPosition().y, 30.0f);

    struct row
    {
        const char* pName;
        const char* pJson;
    };
    const row Bad[] = {
        {"unknown key", R"({"objects": [{"type": "RigidInstance", "keys": {"Bogus": 1}}]})"},
        {"wrong count", R"({"objects": [{"type": "RigidInstance", "keys": {"Pos": [1, 2]}}]})"},
        {"unknown type", R"({"objects": [{"type": "Teapot"}]})"},
        {"table on a plant", R"({"objects": [{"type": "Plant", "Flags": [1]}]})"},
        {"short colour", R"({"objects": [{"type": "RigidInstance", "Color": [[1, 2, 3]]}]})"},
    };
    for (const row& R : Bad)
    {
        SCOPED_TRACE(R.pName);
        level_fixture_layer Out;
        std::string Why;
        EXPECT_FALSE(level_World1FromJson(nlohmann::ordered_json::parse(R.pJson), Out, Why));
        EXPECT_FALSE(Why.empty());
    }
}

// Wiggling hides the plant and puts a temporary animated instance in its place. The test holds to
// the rule that at every step exactly one of the two is there, so the bush neither vanishes nor
// appears twice.
TEST_F(rigid_test, WigglePieceReplacesThePlantUntilItsAnimationEnds)
{
    PutBox("bush.rgeom", 20.0f);
    PutSlide("sway.anim", 5, false);
    level_world1_object O = level_RigidInstance(0xA0, "Bush", "bush.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1("IsPlant", {1}));
    O.Values.push_back(level_W1Text("PlantGeom", "bush.rgeom"));
    O.Values.push_back(level_W1Text("PlantAnim", "sway.anim"));
    level_world1_object Bare = level_RigidInstance(0xA1, "Bare", "bush.rgeom", {200, 0, 0}, {0, 0, 0}, {1, 1, 1});
    Bare.Values.push_back(level_W1("IsPlant", {1}));
    const std::vector<guid> G = Import({O, Bare});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    ASSERT_TRUE(p->IsPlant());
    EXPECT_TRUE(p->GetAttrBits() & SURFACE_ATTR_PLANT);

    // A plant without a wiggle animation does nothing.
    Get<rigid_instance>(G[1])->Wiggle();
    EXPECT_FALSE(Get<rigid_instance>(G[1])->IsHidden());
    EXPECT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 2);

    p->Wiggle();
    EXPECT_TRUE(p->IsHidden());
    ASSERT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 3);
    s32 Steps = 0;
    // The limit of 30 steps lets the test fail rather than hang if the piece never ends. A clip of
    // five frames should be done in well under ten steps, which the last check requires.
    while (p->IsHidden() && Steps < 30)
    {
        g_ObjMgr.AdvanceLogic(RTEST_STEP);
        Steps++;
        if (p->IsHidden())
        {
            EXPECT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 3);
        }
    }
    EXPECT_FALSE(p->IsHidden());
    // Shown again in the step the piece finished, which destroyed the piece.
    EXPECT_EQ(CountOfType(RIGID_INSTANCE_TYPE), 2);
    EXPECT_LT(Steps, 10);
}

TEST_F(rigid_test, ImportedCollisionFlagsFollowTheLevelData)
{
    PutBox("box.rgeom");
    struct row
    {
        const char* pName;
        s32 bVine;
        s32 NoCollide; // -1: key absent
        bool bExpectNoCollide;
    };
    // The second row shows that a missing key counts as colliding, even for a vine. The vine
    // attribute is checked apart from the collision flag, since import must not derive one from
    // the other.
    const row Rows[] = {
        {"vine, colliding", 1, 0, false},
        {"vine, key absent", 1, -1, false},
        {"not colliding", 0, 1, true},
        {"colliding", 0, 0, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        level_world1_object O =
            level_RigidInstance(0xB0 + (&R - Rows), "Vine", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        O.Values.push_back(level_W1("IsVine", {static_cast<f64>(R.bVine)}));
        if (R.NoCollide >= 0)
            O.Values.push_back(level_W1("DoesNotCollide", {static_cast<f64>(R.NoCollide)}));
        const std::vector<guid> G = Import({O});
        rigid_instance* p = Get<rigid_instance>(G[0]);
        EXPECT_EQ((p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE) != 0, R.bExpectNoCollide);
        EXPECT_EQ((p->GetAttrBits() & RIGID_ATTR_VINE) != 0, R.bVine != 0);
        g_ObjMgr.DestroyObject(G[0]);
    }
}

TEST_F(rigid_test, PlantPlaceholderKeepsOnlyTheBaseObjectsData)
{
    level_world1_object O;
    O.Type = "Plant";
    O.Guid = 0xC0;
    O.Values = {level_W1Text("ObjName", "Fern"), level_W1("ObjectFlags", {1}), level_W1("InitialPos", {5, 6, 7}),
                level_W1("LocalBoundingBox", {-10, 0, -10, 10, 40, 10})};
    const std::vector<guid> G = Import({O});
    ASSERT_EQ(G.size(), 1u);
    object* p = Get<object>(G[0]);
    EXPECT_EQ(p->GetType(), PLANT_TYPE);
    EXPECT_STREQ(p->GetName(), "Fern");
    EXPECT_EQ(p->GetPosition().z, 7.0f);
    // The box in the level data is local and gets moved by the position: 40 + 6 = 46.
    EXPECT_EQ(p->GetBBox().Max.y, 46.0f);
    EXPECT_EQ(p->GetAttrBits(), PLANT_ATTR);
    // Its export is exactly the base object's.
    const std::string Path = m_Dir.File("Plant.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("Plant", 1);
        p->OnExport(Out);
        Out.AddEndLine();
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    // No guid field is added by hand here, so the ten fields are what OnExport wrote by itself.
    EXPECT_EQ(In.GetFieldCount(), 10);
    // The keys the level writer knows for a plant are the base object's ten.
    EXPECT_EQ(level_World1Keys("Plant").size(), 10u);
}

TEST_F(rigid_test, FloatingInstanceRidesTheWaterSurfaceBeneathIt)
{
    PutBox("box.rgeom", 20.0f);
    level_world1_object O = level_RigidInstance(0xD0, "Log", "box.rgeom", {0, 300, 0}, {0, 0, 0}, {1, 1, 1});
    O.Values.push_back(level_W1("DoesFloat", {1}));
    O.Values.push_back(level_W1("FloatYTweak", {5}));
    const std::vector<guid> G = Import({O});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    ASSERT_FALSE(p->IsLogicOff());

    // No water: the instance stays and keeps searching.
    p->OnAdvanceLogic(RTEST_STEP);
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(p->GetPosition().y, 300.0f);
    EXPECT_EQ(p->GetWaterSlot(), -1);

    // A still body from y -500 to 0 below it: the instance floats at 0 + 5.
    const guid gWater = g_ObjMgr.CreateObject(WATER_TYPE_ID, 0);
    water* pWater = Get<water>(gWater);
    pWater->SetPlacement(vector3(0, -250, 0), vector3(400, 250, 400), radian3(0, 0, 0));
    // Heights are measured up from the bottom of the body: -500 + 500 puts the surface at 0. They
    // are written straight into the array, so Rebuild has to follow before the surface is used.
    for (f32& h : pWater->m_Heights)
        h = 500.0f;
    pWater->Rebuild();
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(p->GetWaterSlot(), pWater->GetSlot());
    EXPECT_NEAR(p->GetPosition().y, 5.0f, 1e-3f);
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_NEAR(p->GetPosition().y, 5.0f, 1e-3f); // no drift
    // The world box moves along with the instance: 5 less the half size of 20 is -15.
    EXPECT_NEAR(p->GetBBox().Min.y, -15.0f, 1.0f);

    // The water deactivated: the instance stays where it is.
    pWater->OnObjectDeactivate();
    // Moving the instance away by hand gives the next step something to undo: were it still tied
    // to the water, it would go back to 5.
    p->MoveAndUpdate(vector3(0, 50, 0), p->GetRotation());
    p->OnAdvanceLogic(RTEST_STEP);
    EXPECT_EQ(p->GetPosition().y, 50.0f);
}

namespace
{
struct w1test_swoosh_log
{
    s32 Added = 0;
    std::vector<std::pair<vector3, vector3>> Points;
};
// The swoosh services are plain functions without a context argument, so their log has to be
// reachable from outside a test object. It therefore outlives a test and must be reset before use.
w1test_swoosh_log& w1test_Swoosh()
{
    static w1test_swoosh_log s_Log;
    return s_Log;
}
// Handles count up from 1, so the first trail after a reset is number 1 and can't be mistaken for
// the -1 that stands for no trail.
s32 w1test_AddSwoosh(s32, f32, u32, const char*, f32, f32, s32) { return ++w1test_Swoosh().Added; }
void w1test_AddPoint(s32, const vector3& A, const vector3& B) { w1test_Swoosh().Points.push_back({A, B}); }
void w1test_RemoveSwoosh(s32) {}
} // namespace

TEST_F(rigid_test, PropTrailRunsFromTheOriginToTheFarFaceOfTheLongestAxis)
{
    // The sides measure 10, 90 and 4, so y is the longest axis, and its far face is at 80 rather
    // than -10. With the prop at x = 100 the trail point must run from (100, 0, 0) to (100, 80,
    // 0).
    const float Min[3] = {-5, -10, -2}, Max[3] = {5, 80, 2}; // a blade along +y
    PutBytes("sword.rgeom", tool_GeomWrite(tool_GeomBox(Min, Max, "blade.qbmp")));
    const prop_swoosh_services Services = {w1test_AddSwoosh, w1test_AddPoint, w1test_RemoveSwoosh};
    prop_SetSwooshServices(&Services);
    w1test_Swoosh() = w1test_swoosh_log();
    const guid g = g_ObjMgr.CreateObject(PROP_TYPE, 0);
    prop* p = Get<prop>(g);
    p->SetGeometryName("sword.rgeom");
    matrix4 M;
    rigid_instance::BuildPlacement(&M, radian3(0, 0, 0), vector3(1, 1, 1), vector3(100, 0, 0));
    p->PropSetL2W(M);
    g_RigidRIPoolMgr.BeginFrame();
    p->EnableSwoosh(TRUE);
    // A point needs both conditions, a trail that was started and the swoosh being enabled. The
    // three renders cover enabled without a trail, both together, and a started trail that has
    // been disabled.
    p->Render(); // enabled, none started: no point
    EXPECT_TRUE(w1test_Swoosh().Points.empty());
    p->StartSwoosh(16, 0.5f, 0xFFFFFFFFu, "trail.qbmp");
    EXPECT_EQ(p->GetSwoosh(), 1);
    p->Render();
    ASSERT_EQ(w1test_Swoosh().Points.size(), 1u);
    EXPECT_NEAR(w1test_Swoosh().Points[0].first.x, 100.0f, 1e-3f);
    EXPECT_NEAR(w1test_Swoosh().Points[0].second.y, 80.0f, 1.0f);
    EXPECT_NEAR(w1test_Swoosh().Points[0].second.x, 100.0f, 1e-3f);
    p->EnableSwoosh(FALSE);
    p->Render();
    EXPECT_EQ(w1test_Swoosh().Points.size(), 1u);
    // The order matters: the prop goes while the services are still set, and they are cleared
    // before the test returns, because the table passed in is a local variable.
    g_ObjMgr.DestroyObject(g);
    prop_SetSwooshServices(nullptr);
    g_RigidRIPoolMgr.Kill();
}
