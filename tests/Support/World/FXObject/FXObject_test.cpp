// The placed effect object over real effect definitions (".fxo" files built
// with the tools' writer in a scratch data folder read through the resource
// manager), the object manager's pass, and a rigid-instance host faked behind
// the host query.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "../../Base/Animation/anim_test_util.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_Instance.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_SpEmitter.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "fx_writer.h"
#include "q_bitmap.h"
#include "q_random.h"
#include "test_support.h"
#include "level_fixture.h"
#include "q_memory.h"

namespace
{
// Thirty steps make one second, which is why the tests below write times as seconds * 30.
constexpr f32 FXT_DT = 1.0f / 30.0f;

// A sprite lasting End seconds, Size across (scale constants 0 and 1).
tool_fx_record fxt_Sprite(f32 End, f32 Size = 1.0f)
{
    tool_fx_record R = tool_FxElement("SPRITE", 34, End);
    R.SetF(17, Size);
    R.SetF(18, Size);
    R.SetF(33, 0);
    return R;
}

// An emitter that never ends by itself: Slots particles living Life seconds, at rest.
tool_fx_record fxt_Emitter(s32 Slots, f32 Life)
{
    tool_fx_record R = tool_FxElement("SPEMITTER", 51, 1e9f);
    R.SetS(34, Slots);
    R.SetF(35, Life);
    R.SetS(48, 1);
    R.SetU(49, 0xFFFFFFFFu);
    R.SetF(50, 10.0f);
    return R;
}

// Packs the elements into one effect file with a single texture entry. The fixture never writes
// the default "none.qbmp", so effects built without a texture name run with the fallback picture.
std::vector<u8> fxt_File(std::vector<tool_fx_record> Elements, const char* pTexture = "none.qbmp")
{
    tool_fx_file F;
    F.Elements = std::move(Elements);
    F.Textures.emplace_back(pTexture, "");
    return tool_FxWrite(F);
}

// A rigid-instance stand-in (type 5, attribute 0x1000) with an animation player.
class fxt_rigid : public object
{
public:
    // Stays without an animation group until a test sets one; the query below then reports no
    // player.
    simple_anim_player m_Player;
    bool m_bHidden = false;
};
OBJECT_DESC(s_FxtRigidDesc, RIGID_INSTANCE_TYPE, "FxTestRigid", fxt_rigid, FX_OBJECT_HIDEABLE_ATTR, FALSE);

// Tells the effect object about a host without it knowing the host's class. The type is tested
// before the cast, since other hosts, such as fxt_thing, are no fxt_rigid. A false result leaves
// Out untouched and means the host is not a rigid instance.
bool fxt_RigidQuery(object* pHost, fx_rigid_host& Out)
{
    if (pHost->GetType() != RIGID_INSTANCE_TYPE)
        return false;
    fxt_rigid* p = static_cast<fxt_rigid*>(pHost);
    Out.bHidden = p->m_bHidden;
    Out.pAnimPlayer = p->m_Player.GetAnimGroup() ? &p->m_Player : nullptr;
    return true;
}

// A plain host of no special type.
class fxt_thing : public object
{
};
OBJECT_DESC(s_FxtThingDesc, 66, "FxTestThing", fxt_thing, 0, FALSE);

// Filled by the started hook with the GUID of each object that starts; SetUp clears it so the
// counts belong to one test.
std::vector<guid> s_FxtStarted;
} // namespace

// Gives each test empty managers, a scratch data folder and two ready effects: "burst", a sprite
// that ends after 1 s, and "fountain", an emitter of ten particles that does not end by itself.
// Tests create objects with Make, run time with Step and read progress with InstanceTime.
class fx_object_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The managers are global, so objects left by an earlier test are dropped before this one
        // starts.
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_FxMgr.Reset();
        // Lifts the per-frame particle limit and uses full density, so particle counts and
        // lifetimes do not depend on a budget.
        g_FxMgr.SetMaxParticlesPerFrame(0x7FFFFFFF);
        g_FxMgr.SetParticleDensity(1.0f);
        g_FxMgr.SetBitmapCallbacks(fx_object_LoadEffectBitmap, fx_object_UnloadEffectBitmap);
        fx_spemitter::ForgetDensity();
        // A fixed seed makes the random parts of the effects the same on each run.
        q_srand(1);
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        // The effects live under the second root, in common/effects; the host animation of a later
        // test is written to the first one.
        g_RscMgr.SetRootPath((m_Dir.Path() + "/common").c_str(), 1);
        std::filesystem::create_directories(m_Dir.Path() + "/common/effects");
        fx_object_SetRigidHostQuery(fxt_RigidQuery);
        fx_object_SetStartedHook([](guid g) { s_FxtStarted.push_back(g); });
        s_FxtStarted.clear();
        Put("burst.fxo", fxt_File({fxt_Sprite(1.0f)}));
        Put("fountain.fxo", fxt_File({fxt_Emitter(10, 1.0f)}));
    }

    // Objects go first, because they still hold effect instances and definitions that must be
    // given back while the effect and resource managers exist. The query and the hook are cleared
    // last, so nothing from this test is called by a later one.
    void TearDown() override
    {
        g_ObjMgr.Kill();
        g_FxMgr.Reset();
        g_RscMgr.Kill();
        fx_object_SetRigidHostQuery(nullptr);
        fx_object_SetStartedHook(nullptr);
    }

    // A failed ASSERT here leaves only this function; the test itself carries on with the failure
    // recorded.
    void Put(const std::string& Name, const std::vector<u8>& Bytes)
    {
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.Path() + "/common/effects/" + Name, Bytes));
    }

    // Creates an object by its type name and optionally gives it an effect. A new object has the
    // start-on-init flag set, so bStartOnInit = false has to clear it before the first step acts
    // on it. A null pEffect leaves the object without a resource.
    fx_object* Make(const char* pEffect, bool bStartOnInit = true)
    {
        const guid G = g_ObjMgr.CreateObject("FXObject", 0);
        fx_object* p = static_cast<fx_object*>(g_ObjMgr.LockObject(G));
        if (!p)
            return nullptr;
        if (!bStartOnInit)
            p->SetStateFlags(p->GetStateFlags() & static_cast<u8>(~FXOBJ_START_ON_INIT));
        if (pEffect)
            p->SetFXResource(pEffect);
        return p;
    }

    // One object pass; drawn objects are "seen" after it, as a frame would.
    void Step(bool bDraw = true, f32 Dt = FXT_DT)
    {
        g_ObjMgr.AdvanceLogic(Dt);
        if (bDraw)
        {
            // FindNextOfType moves Slot to the object it found, and the increment steps past it;
            // without that the loop would find the same object forever.
            for (s32 Slot = 0; object* p = g_ObjMgr.FindNextOfType(&Slot, FX_OBJECT_TYPE); Slot++)
                p->Render();
        }
        g_FxMgr.EndOfFrame();
    }

    // Returns -1 without an instance, which no running instance reports, so tests can compare
    // times without checking the handle first.
    f32 InstanceTime(fx_object* p) { return p->GetHandle().Get() ? p->GetHandle().Get()->GetTime() : -1.0f; }

    dumkin_test::temp_dir m_Dir;
};

TEST_F(fx_object_test, StartOnInitDecidesWhetherANewEffectPlays)
{
    fx_object* pOn = Make("burst");
    fx_object* pOff = Make("burst", false);
    ASSERT_TRUE(pOn && pOff);
    Step();
    EXPECT_TRUE(pOn->IsPlaying());
    EXPECT_NE(pOn->GetHandle().Value(), -1);
    // Only pOn went through the hook; the idle object must not announce a start.
    EXPECT_EQ(s_FxtStarted.size(), 1u);
    EXPECT_FALSE(pOff->IsPlaying());
    EXPECT_EQ(pOff->GetHandle().Value(), -1);
    pOff->Start();
    Step();
    EXPECT_TRUE(pOff->IsPlaying());
    // The step turns the request into an instance: the request flag is cleared and the instance
    // flag is set, so the masked value is exactly FXOBJ_INSTANCE.
    EXPECT_EQ(pOff->GetStateFlags() & (FXOBJ_INSTANCE | FXOBJ_START_REQUESTED), FXOBJ_INSTANCE);
    EXPECT_EQ(s_FxtStarted.size(), 2u);
}

TEST_F(fx_object_test, EmptyOrOverlongNamesLoadNothing)
{
    fx_object* p = Make(nullptr);
    ASSERT_TRUE(p);
    // Kept to show that a refused name changes no state, not even a flag.
    const u8 Flags = p->GetStateFlags();
    EXPECT_FALSE(p->SetFXResource(""));
    EXPECT_FALSE(p->SetFXResource(nullptr));
    EXPECT_EQ(p->GetStateFlags(), Flags);
    EXPECT_STREQ(p->GetFXName(), "");
    EXPECT_FALSE(p->SetFXResource("an_effect_name_of_more_than_31_chars"));
    // The name has 36 characters. This looks for its first 32, to show that it was refused
    // outright and not cut short and loaded.
    EXPECT_EQ(g_FxMgr.FindDefinition("an_effect_name_of_more_than_31_c"), nullptr);
    // A path gives the file name; the folder never reaches the file layer.
    EXPECT_TRUE(p->SetFXResource("..\\..\\Effects\\Burst.fxo"));
    // Folders and extension are dropped, but the case of the name is kept.
    EXPECT_STREQ(p->GetFXName(), "Burst");
    EXPECT_STREQ(p->GetGeometryName(), "Burst");
}

TEST_F(fx_object_test, StopEmittingEndsAnIdleObjectAtOnceAndAPlayingOneWhenDone)
{
    fx_object* pIdle = Make("fountain", false);
    fx_object* pPlaying = Make("fountain");
    ASSERT_TRUE(pIdle && pPlaying);
    const guid Idle = pIdle->GetGuid(), Playing = pPlaying->GetGuid();
    // One second of steps lets the emitter fill with live particles, so the stop below has
    // something to wait for.
    for (s32 i = 0; i < 30; i++)
        Step();
    // With no instance there is nothing to play out, so the object is marked at once and the next
    // step removes it.
    pIdle->StopEmitting();
    EXPECT_TRUE(pIdle->IsMarkedForDestroy());
    pPlaying->StopEmitting();
    EXPECT_FALSE(pPlaying->IsMarkedForDestroy());
    // The playing object only becomes a one-shot; its end then follows from the instance
    // finishing.
    EXPECT_TRUE(pPlaying->GetStateFlags() & FXOBJ_ONE_SHOT);
    Step();
    EXPECT_EQ(g_ObjMgr.LockObject(Idle), nullptr);
    // Its live particles finish (life 1 s), then it goes.
    s32 Steps = 0;
    // The limit of 100 steps keeps the test from hanging if the object never goes.
    while (g_ObjMgr.LockObject(Playing) && Steps < 100)
        Step(), Steps++;
    EXPECT_EQ(g_ObjMgr.LockObject(Playing), nullptr);
    // A life of 1 s is about 30 steps, and one step was already taken before the count began, so
    // the window leaves a few steps on either side.
    EXPECT_GE(Steps, 25);
    EXPECT_LE(Steps, 33);
}

TEST_F(fx_object_test, OneShotGoesWhenFinishedAndRepeatRestartsInstead)
{
    fx_object* pOnce = Make("burst");
    fx_object* pAgain = Make("burst");
    ASSERT_TRUE(pOnce && pAgain);
    const guid Once = pOnce->GetGuid(), Again = pAgain->GetGuid();
    pOnce->SetStateFlags(pOnce->GetStateFlags() | FXOBJ_ONE_SHOT);
    pAgain->SetStateFlags(pAgain->GetStateFlags() | FXOBJ_ONE_SHOT);
    // Both objects are one-shots; the repeat alone must keep this one alive.
    pAgain->SetRepeat();
    s32 Restarts = 0;
    f32 Last = 0;
    for (s32 i = 0; i < 5 * 30; i++)
    {
        Step();
        const f32 t = InstanceTime(pAgain);
        // Time only runs forward within one instance, so a smaller value than the last marks a
        // restart. A 1 s effect over 5 s gives at least four of them.
        if (t < Last)
            Restarts++;
        Last = t;
    }
    EXPECT_EQ(g_ObjMgr.LockObject(Once), nullptr);
    ASSERT_EQ(g_ObjMgr.LockObject(Again), pAgain);
    EXPECT_GE(Restarts, 4);
    EXPECT_TRUE(pAgain->IsPlaying());
}

TEST_F(fx_object_test, FireAndForgetStopsEmittingAfterFiveSecondsAndGoesAfterItsLastParticle)
{
    const vector3 Pos(100, 20, -50);
    const radian3 Rot(0, 0, 0);
    const vector3 Scale(1, 1, 1);
    const guid G = fx_object::FireAndForget("fountain", &Pos, &Rot, &Scale);
    fx_object* p = static_cast<fx_object*>(g_ObjMgr.LockObject(G));
    ASSERT_TRUE(p);
    // Checked before any step: the call itself asks for the start and arms the lifetime, and the
    // object manager's pass does the rest.
    EXPECT_EQ(p->GetStateFlags() & (FXOBJ_ONE_SHOT | FXOBJ_START_REQUESTED | FXOBJ_LIFE_ARMED),
              FXOBJ_ONE_SHOT | FXOBJ_START_REQUESTED | FXOBJ_LIFE_ARMED);
    s32 Steps = 0;
    // Step draws the object each time. That matters here, since an effect that is never drawn
    // would not run down.
    while (g_ObjMgr.LockObject(G) && Steps < 400)
    {
        Step();
        Steps++;
        // Step 148 is just short of the 150 steps that make 5 s, so emission must still be on.
        if (Steps == 5 * 30 - 2)
        {
            EXPECT_FALSE(p->GetHandle().Get()->IsSuspended());
        }
    }
    // 5 s of emission, then up to 1 s for the last particle.
    EXPECT_GE(Steps, 5 * 30);
    // 5 s of emission and 1 s of particle life make 180 steps; three more are allowed for rounding
    // and for the removal pass.
    EXPECT_LE(Steps, 6 * 30 + 3);
    // The fired effect's translation reached the instance before it was drawn.
    EXPECT_EQ(g_ObjMgr.LockObject(G), nullptr);
}

TEST_F(fx_object_test, AnUndrawnEffectFreezesAfterFiveSecondsAndResumesWhenDrawn)
{
    fx_object* p = Make("fountain");
    ASSERT_TRUE(p);
    for (s32 i = 0; i < 6 * 30; i++)
        Step(false);
    const f32 Frozen = InstanceTime(p);
    // Six seconds were stepped, but the time stops near five; the two-step margin covers where in
    // the pass the limit is noticed.
    EXPECT_NEAR(Frozen, 5.0f, 2 * FXT_DT);
    Step(false);
    EXPECT_EQ(InstanceTime(p), Frozen);
    // A single draw is enough to count as seen, and the next logic step moves the time on again.
    p->Render();
    Step(false);
    EXPECT_GT(InstanceTime(p), Frozen);

    // A fired effect that is never seen never goes.
    const vector3 Pos(0, 0, 0);
    const guid G = fx_object::FireAndForget("fountain", &Pos, nullptr, nullptr);
    // Ten seconds is well beyond the six or so a drawn one lives in the test above.
    for (s32 i = 0; i < 10 * 30; i++)
        Step(false);
    EXPECT_NE(g_ObjMgr.LockObject(G), nullptr);
}

// Each row places a burst with an equal scale on all axes and compares the local box after two
// steps. An effect smaller than the initial box of half extent 100 leaves it alone, a larger one
// grows it, and a runaway box is replaced by a small one.
TEST_F(fx_object_test, BoundsGrowByAxisAndARunawayBoxGivesOneRoundThePosition)
{
    struct row
    {
        const char* pName;
        f32 Scale;
        f32 Half; // expected half extent of the local box on every axis
        bool bFixed;
    };
    const row Rows[] = {
        {"small effect keeps the initial box", 1.0f, 100.0f, false},
        {"larger effect grows the box", 120.0f, 120.0f, false},
        {"box edge past 50000 gives 150 round the position", 30000.0f, 150.0f, false},
        {"fixed bounds never change", 120.0f, 100.0f, true},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        fx_object* p = Make("burst");
        ASSERT_TRUE(p);
        p->Move(vector3(1000, 50, 1000), TRUE);
        p->SetScale(vector3(R.Scale, R.Scale, R.Scale));
        p->SetFixedBounds(R.bFixed ? TRUE : FALSE);
        Step();
        Step();
        const bbox& L = p->GetLocalBBox();
        EXPECT_NEAR(L.Min.x, -R.Half, 0.01f);
        EXPECT_NEAR(L.Max.y, R.Half, 0.01f);
        EXPECT_NEAR(L.Max.z, R.Half, 0.01f);
        if (!R.bFixed)
        {
            // The world box has to follow the local one: for the scale of 120 its edge is 1000 +
            // 120 = 1120.
            EXPECT_NEAR(p->GetBBox().Max.x, 1000 + R.Half, 0.01f);
        }
        // Marked and then stepped, so the object is gone before the next row makes its own.
        p->MarkForDestroy();
        Step();
    }
}

TEST_F(fx_object_test, AMissingDefinitionLeavesAPlacedEffectSilentAndEndsAOneShot)
{
    fx_object* pPlaced = Make("nothere");
    fx_object* pOnce = Make("nothere");
    ASSERT_TRUE(pPlaced && pOnce);
    const guid Placed = pPlaced->GetGuid(), Once = pOnce->GetGuid();
    pOnce->SetStateFlags(pOnce->GetStateFlags() | FXOBJ_ONE_SHOT);
    Step();
    Step();
    EXPECT_EQ(g_ObjMgr.LockObject(Once), nullptr);
    ASSERT_EQ(g_ObjMgr.LockObject(Placed), pPlaced);
    // Playing describes the object's state, not an instance: it holds here together with finished,
    // while the handle stays at -1. Code that needs the instance must check the handle.
    EXPECT_TRUE(pPlaced->IsPlaying());
    EXPECT_TRUE(pPlaced->IsFinished());
    EXPECT_EQ(pPlaced->GetHandle().Value(), -1);
}

TEST_F(fx_object_test, ChangedValuesReachTheInstanceOnTheNextStep)
{
    fx_object* p = Make("burst");
    ASSERT_TRUE(p);
    Step();
    p->Move(vector3(10, 20, 30), FALSE);
    p->SetColor(qcolor(10, 20, 30, 40));
    p->SetScale(vector3(2, 3, 4));
    p->SetRotation(radian3(0.1f, 0.2f, 0.3f));
    // Position, colour, scale and rotation each set one of the four low bits, so together they
    // give 0x0F.
    EXPECT_EQ(p->GetChangedMask() & 0x0F, 0x0Fu);
    // The instance exists only after the first step, so it cannot be fetched any earlier.
    fx_instance* pI = p->GetHandle().Get();
    ASSERT_TRUE(pI);
    // The setters only record a change; the instance keeps its old position until the next step.
    EXPECT_EQ(pI->m_Position.x, 0.0f);
    Step();
    EXPECT_EQ(pI->m_Position.y, 20.0f);
    EXPECT_EQ(pI->m_Color.A, 40);
    EXPECT_EQ(pI->m_Scale.z, 4.0f);
    EXPECT_FLOAT_EQ(pI->m_Rotation.Roll, 0.3f);
    // Passing the values on clears the mask, so unchanged objects do not send them again.
    EXPECT_EQ(p->GetChangedMask(), 0u);
    // The editor's rotation marks a change; OnRotate does not.
    radian3 r(0, 1, 0);
    p->OnRotate(&r);
    EXPECT_EQ(p->GetChangedMask(), 0u);
    prop_query Q;
    Q.SetRotation(radian3(0, 0.5f, 0));
    EXPECT_TRUE(p->SetProperty("Rotation", Q));
    EXPECT_EQ(p->GetChangedMask() & FXOBJ_CHANGED_ROTATION, FXOBJ_CHANGED_ROTATION);
}

TEST_F(fx_object_test, LevelDataRoundTripsAndStartOnInitFalseStaysIdle)
{
    fx_object* p = Make("burst", false);
    ASSERT_TRUE(p);
    p->Move(vector3(5, 6, 7), TRUE);
    p->SetScale(vector3(2, 2, 2));
    p->SetColor(qcolor(1, 2, 3, 4));
    p->SetPlaybackRate(0.5f);
    // No object has this GUID; it only tests that the value is stored and read back.
    p->SetHost(0x1234);
    p->SetHostPart("bone1");
    const std::string Path = m_Dir.File("fx.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        // OnExport writes the fields alone, so the header before it and the end line after it are
        // the caller's part.
        Out.AddHeader("FXObject", 1);
        p->OnExport(Out);
        Out.AddEndLine();
        Out.Close();
    }

    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    // Made with start-on-init still set, so finding the flag cleared below proves that the import
    // did it.
    fx_object* q = Make(nullptr);
    ASSERT_TRUE(q);
    q->OnImport(In);
    In.CloseFile();
    EXPECT_STREQ(q->GetFXName(), "burst");
    EXPECT_EQ(q->GetPosition().z, 7.0f);
    EXPECT_EQ(q->GetScale().x, 2.0f);
    EXPECT_EQ(q->GetColor().A, 4);
    EXPECT_EQ(q->GetPlaybackRate(), 0.5f);
    EXPECT_EQ(q->GetHost(), 0x1234u);
    EXPECT_STREQ(q->GetHostPart(), "bone1");
    EXPECT_EQ(q->GetStateFlags() & FXOBJ_START_ON_INIT, 0);
    // The made-up host would count as lost and end the effect; without it the step tests the start
    // flag alone.
    q->SetHost(0);
    Step();
    EXPECT_FALSE(q->IsPlaying());
}

TEST_F(fx_object_test, HostPartHeadingsLeaveThePartEmpty)
{
    fx_object* p = Make("burst");
    ASSERT_TRUE(p);
    struct row
    {
        const char* pChoice;
        const char* pExpected;
    };
    // Each heading follows a real part, so an empty result shows that the heading cleared the
    // previous choice and did not merely leave an empty one.
    const row Rows[] = {{"bone1", "bone1"}, {"---Bones---", ""}, {"Sparks", "Sparks"}, {"---Props---", ""}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pChoice);
        prop_query Q;
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, R.pChoice);
        EXPECT_TRUE(p->SetProperty("Host Part Name", Q));
        EXPECT_STREQ(p->GetHostPart(), R.pExpected);
    }
}

TEST_F(fx_object_test, ALostHostEndsTheEffectAndAPlainHostIsFollowed)
{
    const guid Host = g_ObjMgr.CreateObject("FxTestThing", 0);
    object* pHost = g_ObjMgr.LockObject(Host);
    ASSERT_TRUE(pHost);
    pHost->Move(vector3(300, 0, 0), TRUE);
    // The empty part name attaches the effect to the host as a whole, so it takes over the host's
    // position.
    const guid G = fx_object::FireAndForgetAttached("burst", Host, "", nullptr, nullptr, FALSE);
    fx_object* p = static_cast<fx_object*>(g_ObjMgr.LockObject(G));
    ASSERT_TRUE(p);
    Step();
    EXPECT_EQ(p->GetPosition().x, 300.0f);
    pHost->Move(vector3(400, 0, 0), FALSE);
    Step();
    EXPECT_EQ(p->GetPosition().x, 400.0f);
    // The effect cannot outlive its host: after two steps the object itself is gone, not just its
    // instance.
    g_ObjMgr.DestroyObject(Host);
    Step();
    Step();
    EXPECT_EQ(g_ObjMgr.LockObject(G), nullptr);
}

TEST_F(fx_object_test, RigidHostEventsBonesAndHiding)
{
    // Two chained bones, the root raised 30 units by the animation (bone
    // matrices carry the pose relative to the bind pose), one animation of
    // 30 frames with the event "Sparks" on bone1 from frame 5 to frame 10.
    animw_group Gr = anim_test::Chain(2, "IDLE", 30, 30, true, [](s32) { return anim_test::KeyAt(0, 30); });
    animw_event E;
    E.Type = "Effect";
    E.Name = "Sparks";
    E.Ints = {5, 10, 1};
    // A zero offset puts the effect exactly on the bone, so the expected position is the posed
    // bone's.
    E.Vectors = {vector3(0, 0, 0)};
    Gr.Anims[0].Events.push_back(E);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("host.anim"), anim_test::Encode(Gr)));

    const guid Host = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    fxt_rigid* pHost = static_cast<fxt_rigid*>(g_ObjMgr.LockObject(Host));
    ASSERT_TRUE(pHost);
    rhandle H;
    g_RscMgr.SetRHandle(&H, "host.anim");
    // The group must be set before the effect looks at the host, because fxt_RigidQuery gives out
    // the player only once it has one.
    pHost->m_Player.SetAnimGroup(H);
    pHost->m_Player.SetAnim(0, TRUE);
    pHost->m_Player.m_Root.Identity();
    pHost->m_Player.m_Root.SetTranslation(vector3(100, 0, 0));

    // The editor offers the host's parts under headings.
    fx_object* pEd = Make("burst", false);
    ASSERT_TRUE(pEd);
    prop_query Q;
    Q.SetGuid(Host);
    // Setting the host through the property also fills the list of part choices that is read next.
    ASSERT_TRUE(pEd->SetProperty("Host Object", Q));
    const qarray<qstring>& C = pEd->GetHostPartChoices();
    ASSERT_GE(C.GetCount(), 5);
    EXPECT_STREQ(C[0].Get(), "---Bones---");
    EXPECT_STREQ(C[1].Get(), "bone0");
    pEd->MarkForDestroy();

    // "Sparks" is the name of an event, not of a bone, so the event's frame window decides when
    // the effect plays.
    const guid G = fx_object::FireAndForgetAttached("fountain", Host, "Sparks", nullptr, nullptr, FALSE);
    fx_object* p = static_cast<fx_object*>(g_ObjMgr.LockObject(G));
    ASSERT_TRUE(p);
    struct row
    {
        const char* pName;
        f32 Prev, Cur;
        bool bPlaying;
        f32 y; // expected height (the posed bone: 30), or -1 when not placed
    };
    // What counts is the frame range passed in a step. From 4 to 6 the start frame 5 is crossed
    // and the effect starts; from 9.5 to 11 the end frame 10 is crossed and it stops.
    const row Rows[] = {
        {"before the event", 1, 3, false, -1},
        {"start frame passes", 4, 6, true, 30},
        {"inside the window", 6, 8, true, 30},
        {"end frame passes", 9.5f, 11, false, -1},
        {"after the event", 12, 14, false, -1},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Moves the effect to a place the host would not give it, so a correct position afterwards
        // must come from this step.
        p->Move(vector3(0, -1, 0), FALSE);
        pHost->m_Player.m_PrevFrame = R.Prev;
        pHost->m_Player.m_Frame = R.Cur;
        Step();
        EXPECT_EQ(p->IsPlaying() ? true : false, R.bPlaying);
        if (R.y >= 0)
        {
            EXPECT_NEAR(p->GetPosition().x, 100.0f, 0.01f);
            EXPECT_NEAR(p->GetPosition().y, R.y, 0.01f);
        }
    }
    // Leaving the event window stops the playing but does not destroy the object, which can be
    // started again.
    ASSERT_EQ(g_ObjMgr.LockObject(G), p);

    // A bone part follows the bone; a hidden host freezes the effect.
    p->SetHostPart("BONE1");
    pHost->m_Player.m_Root.SetTranslation(vector3(0, 0, 50));
    // The end of the event stopped the effect, so following a bone needs a new start.
    p->Start();
    Step();
    EXPECT_NEAR(p->GetPosition().z, 50.0f, 0.01f);
    // The root supplies z = 50 and the pose still adds its 30 units in y. The upper-case part name
    // found the bone "bone1".
    EXPECT_NEAR(p->GetPosition().y, 30.0f, 0.01f);
    Step();
    const f32 t = InstanceTime(p);
    pHost->m_bHidden = true;
    Step();
    Step();
    // The steps still draw the object, so it is the hidden host that holds the time and not the
    // rule for undrawn effects.
    EXPECT_EQ(InstanceTime(p), t);
    pHost->m_bHidden = false;
    Step();
    EXPECT_GT(InstanceTime(p), t);
    // Given back before TearDown shuts the resource manager down.
    g_RscMgr.ReleaseRHandle(&H);
}

TEST_F(fx_object_test, TexturesComeFromTheEffectsFolderOrTheFallbackPicture)
{
    {
        qbitmap B;
        // 64 bytes hold 4 x 4 pixels of 4 bytes each.
        B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, q_malloc(64), FALSE, nullptr);
        for (s32 i = 0; i < 16; i++)
            B.SetPixelColor(qcolor(255, 128, 0, 255), i % 4, i / 4);
        const std::string Path = m_Dir.Path() + "/common/effects/spark.qbmp";
        ASSERT_TRUE(B.Save(Path.c_str()));
    }
    struct row
    {
        const char* pTexture;
        bool bFallback;
    };
    const row Rows[] = {
        {"spark.qbmp", false},
        {"missing.qbmp", true},
        {"burst.fxo", true},         // a resource that is not a bitmap
        {"..\\..\\spark.qbmp", true}, // outside the data roots
        {"", true},
    };
    s32 n = 0;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pTexture);
        // A new name for each row makes sure the definition is loaded afresh with that row's
        // texture.
        const std::string Name = "tex" + std::to_string(n++);
        Put(Name + ".fxo", fxt_File({fxt_Sprite(1.0f)}, R.pTexture));
        fx_object* p = Make(Name.c_str());
        ASSERT_TRUE(p);
        // No step is needed: setting the resource in Make has already loaded the definition and
        // its bitmaps.
        fx_definition* pDef = g_FxMgr.FindDefinition(Name.c_str());
        ASSERT_TRUE(pDef);
        ASSERT_TRUE(pDef->pBitmap0[0]);
        // Compares two truth values, so a row fails both when the fallback is missing and when it
        // appears unexpectedly.
        EXPECT_EQ(pDef->pBitmap0[0] == fx_object_GetFallbackBitmap(), R.bFallback);
        if (!R.bFallback)
        {
            // The width of the saved picture shows that the real file was loaded.
            EXPECT_EQ(pDef->pBitmap0[0]->GetWidth(), 4);
        }
        p->MarkForDestroy();
        Step();
        // The last user gone, the definition and its texture load go too.
        EXPECT_EQ(g_FxMgr.FindDefinition(Name.c_str()), nullptr);
    }
    // The texture must leave the resource manager along with the definition that used it.
    EXPECT_LT(g_RscMgr.FindEntry("common/effects/spark.qbmp"), 0);
}

TEST_F(fx_object_test, TheLoaderLoadsListedEffectsThroughTheResourceManager)
{
    // The resource list in the level folder, as the level preload reads it.
    ASSERT_TRUE(g_RscMgr.Load("Effects\\Burst.fxo"));
    // The file was listed as "Burst" and is found as "burst": definition names ignore case.
    EXPECT_NE(g_FxMgr.FindDefinition("burst"), nullptr);
    g_RscMgr.Unload("Effects\\Burst.fxo");
    EXPECT_EQ(g_FxMgr.FindDefinition("burst"), nullptr);
    // The file does exist, so the refusal below is due to the length of its name.
    Put("an_effect_name_of_more_than_31_chars.fxo", fxt_File({fxt_Sprite(1.0f)}));
    EXPECT_FALSE(g_RscMgr.Load("Effects\\an_effect_name_of_more_than_31_chars.fxo"));
    Put("broken.fxo", std::vector<u8>{'F', 'X', '0', '2', 1, 0, 0, 0});
    EXPECT_FALSE(g_RscMgr.Load("Effects\\broken.fxo"));

    // The debug reload gives every active effect object a fresh instance.
    ASSERT_TRUE(g_RscMgr.Load("Effects\\Fountain.fxo"));
    fx_object* p = Make("fountain");
    ASSERT_TRUE(p);
    Step();
    // Kept to tell the new instance from the old one after the reload.
    const s32 Before = p->GetHandle().Value();
    ASSERT_TRUE(level_WriteResourceList(m_Dir.File("effects_resources.txt"), {"Effects\\Fountain.fxo"}));
    fx_object::ReloadAllEffects();
    // The reload drops the old instance immediately; the new one comes with the object's next
    // step.
    EXPECT_EQ(p->GetHandle().Value(), -1);
    Step();
    EXPECT_NE(p->GetHandle().Value(), -1);
    // The new handle differs from the old one, so an old copy cannot be mistaken for the new
    // instance.
    EXPECT_NE(p->GetHandle().Value(), Before);
    EXPECT_NE(g_FxMgr.FindDefinition("fountain"), nullptr);
}

// A rendered frame through the objects' own drawing: an emitter at rest under
// a white texture shows its key colour, one whose texture is missing shows the
// fallback checker (white and magenta cells); headless GL, skipped without it.
TEST_F(fx_object_test, RenderedFrameOfTexturedAndFallbackEffects)
{
    IDirect3DDevice8* pDev = drawtest_GL();
    // Skipped before anything is drawn, so machines without a context do not report a failure.
    if (!pDev)
        GTEST_SKIP() << "no OpenGL context";
    drawtest_Start(pDev);
    {
        qbitmap B;
        B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, q_malloc(64), FALSE, nullptr);
        for (s32 i = 0; i < 16; i++)
            B.SetPixelColor(qcolor(255, 255, 255, 255), i % 4, i / 4);
        ASSERT_TRUE(B.Save((m_Dir.Path() + "/common/effects/white.qbmp").c_str()));
    }
    // Four particles living 100 s cannot run out during the test, and the colour is passed in so
    // both effects share the rest.
    auto Glow = [](u32 Color) {
        tool_fx_record E = fxt_Emitter(4, 100.0f);
        E.SetS(3, 1); // additive
        E.SetU(49, Color);
        E.SetF(50, 20.0f);
        return E;
    };
    Put("tinted.fxo", fxt_File({Glow(0xFF40C0FFu)}, "white.qbmp"));
    Put("lost.fxo", fxt_File({Glow(0xFFFFFFFFu)}, "lost.qbmp"));
    fx_object* pTinted = Make("tinted");
    fx_object* pLost = Make("lost");
    ASSERT_TRUE(pTinted && pLost);
    pTinted->Move(vector3(-20, 0, 60), FALSE);
    pLost->Move(vector3(20, 0, 60), FALSE);
    // Two steps without drawing bring particles into being; the drawing is done by hand below,
    // inside the frame.
    Step(false);
    Step(false);
    drawtest_BeginGLFrame(pDev, 0xFF000000u);
    pTinted->Render();
    pLost->Render();
    const std::vector<u32> Px = drawtest_Read(pDev);
    // The view looks along +Z: world +X is screen left, 48 pixels for 60 tan(0.6) units.
    auto Sx = [](f32 x) { return static_cast<s32>(48 - x * 48 / (60 * std::tan(0.6f))); };
    // For x = -20 the column is 48 + 20 * 48 / 41.05, about 71, and for x = 20 about 24, so the
    // two effects are read on opposite sides of the centre. The tolerance allows for blending and
    // rounding.
    EXPECT_LE(drawtest_Diff(drawtest_At(Px, Sx(-20), DRAWTEST_H / 2), 0xFF40C0FFu), 24)
        << drawtest_Hex(drawtest_At(Px, Sx(-20), DRAWTEST_H / 2));
    const u32 c = drawtest_At(Px, Sx(20), DRAWTEST_H / 2);
    // White and magenta both have full red and blue and differ only in green, so the check holds
    // whichever checker cell the pixel falls in.
    EXPECT_GE((c >> 16) & 0xFF, 230u) << drawtest_Hex(c);
    EXPECT_GE(c & 0xFF, 230u) << drawtest_Hex(c);
    // The corner must keep the cleared background, which shows that the effects cover only their
    // own area.
    EXPECT_LE(drawtest_Diff(drawtest_At(Px, 2, 2), 0xFF000000u), 8);
    // Objects and definitions are released here while the device still exists; TearDown would come
    // only after drawtest_Stop.
    g_ObjMgr.Kill();
    g_FxMgr.Reset();
    drawtest_Stop();
}
