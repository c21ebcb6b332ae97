// Clutter: "clutter.bin" read with its bad records skipped, the border
// hysteresis, fading in and out, the full pass after a camera jump or pop,
// the 128 fade slots, and the objects kept out of save states.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/ClutterMgr.h"
#include "level_worldfx.h"
#include "test_support.h"

namespace
{
// Objects the clutter made, by GUID: their alpha and whether they still exist.
class cluttertest_object : public object
{
public:
    void SetSlotForTest(s16 Slot) { m_Slot = Slot; }
};

class cluttertest_env : public clutter_env
{
public:
    ~cluttertest_env() override
    {
        for (auto& O : Objects)
            delete O.second;
    }
    vector3 GetCameraPosition() override { return Camera; }
    u32 GetCameraFlags() override { return Flags; }
    guid CreateClutterObject(const clutter_desc&, const clutter_instance& Inst) override
    {
        if (bRefuse)
            return 0;
        const guid g = NextGuid++;
        cluttertest_object* p = new cluttertest_object;
        p->SetSlotForTest(s16(g & 0x7FFF));
        p->SetName("CLUTTER");
        p->SetAlpha(0);
        Objects[g] = p;
        Made.push_back(Inst.Position);
        return g;
    }
    object* GetObject(guid g) override
    {
        auto it = Objects.find(g);
        return it == Objects.end() ? nullptr : it->second;
    }
    void DestroyObject(guid g) override
    {
        auto it = Objects.find(g);
        if (it == Objects.end())
            return;
        delete it->second;
        Objects.erase(it);
        Destroyed++;
    }
    vector3 Camera = vector3(0, 0, 0);
    u32 Flags = 0;
    bool bRefuse = false;
    guid NextGuid = 100;
    std::map<guid, cluttertest_object*> Objects;
    std::vector<vector3> Made;
    s32 Destroyed = 0;
};

std::string cluttertest_File(const std::vector<f32>& Xs, f32 Radius = 1000.0f)
{
    std::string T = "[ Descriptions : 1 ]\n{ GeomName:s AnimName:s Radius:f PlantGeomName:s PlantAnimName:s IsPlant:d }\n";
    T += "\"Tuft.rgeom\" \"\" " + std::to_string(Radius) + " \"\" \"\" 0\n";
    T += "[ Clutter : " + std::to_string(Xs.size()) + " ]\n{ InfIndex:d Pos:fff Rot:fff Scale:f Color:dddd }\n";
    for (f32 x : Xs)
        T += "0 " + std::to_string(x) + " 0 0 0 90 0 1 255 255 255 255\n";
    return T;
}

class clutter_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Mgr.SetEnv(&Env);
        Mgr.Init();
    }
    void TearDown() override
    {
        Mgr.HideAllClutter();
        Mgr.Kill();
    }
    void Load(const std::string& Text) { ASSERT_TRUE(Mgr.LoadFromMemory(Text.data(), s32(Text.size()), "clutter.bin")); }
    void Step(s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
            Mgr.OnAdvanceLogic(1.0f / 30.0f);
    }
    u8 AlphaOf(s32 i)
    {
        const clutter_instance* p = Mgr.GetInstance(i);
        object* o = p && p->ObjectGuid ? Env.GetObject(p->ObjectGuid) : nullptr;
        return o ? o->GetAlpha() : 0;
    }
    clutter_mgr Mgr;
    cluttertest_env Env;
};

TEST_F(clutter_test, ReadsDescriptionsAndInstances)
{
    Load(cluttertest_File({100, 200}, 1500.0f));
    ASSERT_EQ(1, Mgr.GetDescCount());
    EXPECT_STREQ("Tuft.rgeom", Mgr.GetDesc(0)->GeomName.Get());
    EXPECT_FLOAT_EQ(1500.0f, Mgr.GetDesc(0)->Radius);
    ASSERT_EQ(2, Mgr.GetInstanceCount());
    EXPECT_FLOAT_EQ(200.0f, Mgr.GetInstance(1)->Position.x);
    EXPECT_NEAR(1.5707964f, Mgr.GetInstance(1)->Rotation.Yaw, 1e-5f) << "degrees become radians";
    EXPECT_EQ(0, Mgr.GetInstance(0)->Object);
}

TEST_F(clutter_test, BadRecordsAreSkippedWithoutShiftingDescriptions)
{
    const std::string Text =
        "[ descriptions : 3 ]\n{ GeomName:s Radius:f }\n\"A\" 100\n\"B\" -5\n\"C\" 300\n"
        "[ Other : 1 ]\n{ X:d }\n4\n"
        "[ CLUTTER : 7 ]\n{ InfIndex:d Pos:fff Scale:f Color:dddd }\n"
        "0 1 2 3 1 1 2 3 4\n"          // kept
        "2 1 2 3 1 255 255 255 255\n"  // kept: names C (the bad B keeps its place)
        "1 1 2 3 1 255 255 255 255\n"  // kept, but names the refused B: never shown
        "0 1 2 3 0 255 255 255 255\n"  // scale 0
        "0 1 2 3 1 256 0 0 0\n"        // colour channel too large
        "0 1e9 2 3 1 0 0 0 0\n"        // position too far
        "9 1 2 3 1 0 0 0 0\n";         // description out of range: kept, never shown
    Load(Text);
    ASSERT_EQ(3, Mgr.GetDescCount());
    EXPECT_FALSE(Mgr.GetDesc(1)->bValid);
    ASSERT_EQ(4, Mgr.GetInstanceCount());
    EXPECT_EQ(qcolor(1, 2, 3, 4), Mgr.GetInstance(0)->Colour);
    EXPECT_EQ(2, Mgr.GetInstance(1)->DescIndex);
    Env.Camera = vector3(0, 0, 0);
    Step();
    EXPECT_NE(0, Mgr.GetInstance(0)->Object);
    EXPECT_NE(0, Mgr.GetInstance(1)->Object);
    EXPECT_EQ(0, Mgr.GetInstance(2)->Object);
    EXPECT_EQ(0, Mgr.GetInstance(3)->Object);
}

TEST_F(clutter_test, FullPassShowsNearClutterAtFullAlphaAtOnce)
{
    Load(cluttertest_File({100, 850, 950, 1200}));
    Step(); // Init asked for a pop
    EXPECT_FALSE(Mgr.IsPopRequested());
    EXPECT_EQ(255, AlphaOf(0));
    EXPECT_EQ(255, AlphaOf(1));
    EXPECT_EQ(0, Mgr.GetInstance(2)->Object) << "between 0.9 and 1.1 R a pass leaves it as it is";
    EXPECT_EQ(0, Mgr.GetInstance(3)->Object);
    for (s32 s = 0; s < CLUTTER_FADE_SLOTS; s++)
        EXPECT_EQ(-1, Mgr.GetFadeSlotInstance(s));
}

TEST_F(clutter_test, BorderHysteresisFadeInAndFadeOut)
{
    Load(cluttertest_File({0}));
    Env.Camera = vector3(950, 0, 0); // 0.95 R: no object yet
    Step();
    ASSERT_EQ(0, Mgr.GetInstance(0)->Object);
    Env.Camera = vector3(800, 0, 0); // 0.8 R: appears and fades in by 8 a step
    Step();
    ASSERT_NE(0, Mgr.GetInstance(0)->Object);
    EXPECT_EQ(0, AlphaOf(0));
    Step(2);
    EXPECT_EQ(16, AlphaOf(0));
    Env.Camera = vector3(1050, 0, 0); // 1.05 R while fading in: keeps fading in
    Step();
    EXPECT_EQ(24, AlphaOf(0));
    Env.Camera = vector3(600, 0, 0); // inside 0.65 R: full at once
    Step();
    EXPECT_EQ(255, AlphaOf(0));
    EXPECT_EQ(-1, Mgr.GetFadeSlotInstance(0));
    Env.Camera = vector3(1050, 0, 0); // fully shown at 1.05 R: stays
    Step(3);
    EXPECT_EQ(255, AlphaOf(0));
    Env.Camera = vector3(1200, 0, 0); // 1.2 R: fades out over 16 steps, then goes
    Step();                            // the check takes a fade slot
    EXPECT_EQ(255, AlphaOf(0));
    s32 Steps = 0;
    while (Mgr.GetInstance(0)->Object && Steps < 40)
    {
        Step();
        Steps++;
    }
    EXPECT_EQ(16, Steps);
    EXPECT_EQ(1, Env.Destroyed);
}

TEST_F(clutter_test, FarOrJumpingCameraAndThePopFlag)
{
    Load(cluttertest_File({0, 5000}));
    Step();
    ASSERT_NE(0, Mgr.GetInstance(0)->Object);
    Env.Camera = vector3(999, 0, 0) * 1.0f;
    Step();
    EXPECT_FALSE(Mgr.IsPopRequested());
    Env.Camera = vector3(5000, 0, 1); // a jump of over 1000: a full pass at once
    Step();
    EXPECT_EQ(0, Mgr.GetInstance(0)->Object);
    EXPECT_EQ(255, AlphaOf(1));
    Env.Camera = vector3(5400, 0, 0);
    Env.Flags = CLUTTER_CAMERA_POP;
    Step();
    EXPECT_EQ(255, AlphaOf(1));
    Env.Flags = 0;
    // Beyond 1.4 R while fading: removed at once.
    Env.Camera = vector3(5000, 0, 0);
    Step();
    Env.Camera = vector3(6200, 0, 0);
    Step(); // takes a fade slot
    Step(); // 1.2 R: fading
    Env.Camera = vector3(6500, 0, 0);
    Step();
    EXPECT_EQ(0, Mgr.GetInstance(1)->Object);
}

TEST_F(clutter_test, AtMost128ShowInOnePassAndTheRestFollowRoundRobin)
{
    std::vector<f32> Xs(300, 10.0f);
    Load(cluttertest_File(Xs));
    Step();
    EXPECT_EQ(CLUTTER_FADE_SLOTS, Mgr.GetShownCount());
    Step(); // 250 checks from the start: 128 to 249 appear fading in, one slot each
    EXPECT_EQ(250, Mgr.GetShownCount());
    EXPECT_EQ(250, Mgr.GetCursor());
    Step(40);
    EXPECT_EQ(300, Mgr.GetShownCount());
}

TEST_F(clutter_test, SavingRemovesEveryObjectAndTheNextStepBringsThemBack)
{
    Load(cluttertest_File({0, 100, 200}));
    Step();
    ASSERT_EQ(3u, Env.Objects.size());
    // What the save manager does around a capture.
    Mgr.HideAllClutter();
    Mgr.RequestPop();
    EXPECT_TRUE(Env.Objects.empty()) << "nothing of the clutter is left to be saved";
    Step();
    EXPECT_EQ(3u, Env.Objects.size());
    // An object destroyed behind the clutter's back is forgotten and made again.
    const guid g = Mgr.GetInstance(0)->ObjectGuid;
    Env.DestroyObject(g);
    Mgr.HandlePop();
    EXPECT_NE(g, Mgr.GetInstance(0)->ObjectGuid);
    EXPECT_EQ(3u, Env.Objects.size());
}

TEST_F(clutter_test, WithoutAnObjectTypeNothingShowsAndNoSlotIsHeld)
{
    Env.bRefuse = true;
    Load(cluttertest_File({0, 10}));
    Step(3);
    EXPECT_EQ(0, Mgr.GetShownCount());
    EXPECT_EQ(0, Mgr.GetFadeSlot());
}

TEST_F(clutter_test, CorruptTextLoadsWhatItCanAndNeverLoops)
{
    const char* const Rows[] = {
        "",
        "[ Clutter : 1000000000 ]\n{ InfIndex:d }\n0\n",
        "[ Clutter ]\n{ }\n",
        "[ Descriptions : 2 ]\n{ Radius:f }\nnope\n",
        "[ Clutter : 2 ]\n{ Pos:fff }\n1 2\n",
        "[ descriptions : -4 ]\n",
        "\x01\x02\x03[[[[{{{{",
    };
    for (const char* p : Rows)
    {
        SCOPED_TRACE(p);
        clutter_mgr M;
        M.SetEnv(&Env);
        M.Init();
        M.LoadFromMemory(p, s32(std::string(p).size()), "clutter.bin");
        EXPECT_LE(M.GetInstanceCount(), 1);
        M.OnAdvanceLogic(0.1f);
        M.HideAllClutter();
        M.Kill();
    }
}
} // namespace

namespace
{
// The level's file, written by the data tools' writer, found with no folder below the level root.
TEST_F(clutter_test, LoadReadsTheLevelsFileWrittenByTheTools)
{
    dumkin_test::temp_dir Dir;
    std::vector<worldfx_clutter_desc> Descs(2);
    Descs[0].GeomName = "Fern.rgeom";
    Descs[1].GeomName = "Reed.rgeom";
    Descs[1].PlantGeomName = "ReedWiggle.rgeom";
    Descs[1].PlantAnimName = "ReedWiggle.anim";
    Descs[1].bIsPlant = true;
    Descs[1].Radius = 800;
    std::vector<worldfx_clutter_instance> Insts(3);
    Insts[1].DescIndex = 1;
    Insts[1].Pos[0] = 12.5;
    Insts[1].RotDegrees[1] = 180;
    Insts[2].Scale = 2.0;
    Insts[2].Color[0] = 10;
    std::string Error;
    ASSERT_TRUE(worldfx_WriteClutter(Dir.File("clutter.bin"), Descs, Insts, Error)) << Error;
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
    Mgr.Load();
    g_RscMgr.SetRootPath("", 0);
    ASSERT_EQ(2, Mgr.GetDescCount());
    EXPECT_TRUE(Mgr.GetDesc(1)->bIsPlant);
    EXPECT_STREQ("ReedWiggle.anim", Mgr.GetDesc(1)->PlantAnimName.Get());
    EXPECT_FLOAT_EQ(800.0f, Mgr.GetDesc(1)->Radius);
    ASSERT_EQ(3, Mgr.GetInstanceCount());
    EXPECT_FLOAT_EQ(12.5f, Mgr.GetInstance(1)->Position.x);
    EXPECT_NEAR(3.1415927f, Mgr.GetInstance(1)->Rotation.Yaw, 1e-5f);
    EXPECT_FLOAT_EQ(2.0f, Mgr.GetInstance(2)->Scale);
    EXPECT_EQ(qcolor(10, 255, 255, 255), Mgr.GetInstance(2)->Colour);
}
} // namespace

namespace
{
// The default neighbours make real objects of type 5: kept out of save
// states, colliding with nothing, with the description's geometry.
class cluttertest_rigid : public object
{
public:
    std::string Geometry;
    void SetGeometryName(const char* pName) override { Geometry = pName ? pName : ""; }
};
OBJECT_DESC(s_ClutterTestRigidDesc, RIGID_INSTANCE_TYPE, "RigidInstance", cluttertest_rigid, 0, FALSE);

s64 s_ClutterTestNow = 978328800 + 13000;
s64 cluttertest_Clock() { return s_ClutterTestNow; }

TEST(clutter_objects, DefaultObjectsAreUnsavedAndGoneAfterHiding)
{
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    guid_SetTimeSourceForTests(cluttertest_Clock);
    s_ClutterTestNow++;
    guid_Init();
    class camera_at_origin : public clutter_env
    {
    public:
        vector3 GetCameraPosition() override { return vector3(0, 0, 0); }
    } Camera;
    clutter_mgr Mgr;
    Mgr.SetEnv(&Camera);
    Mgr.Init();
    const std::string Text = cluttertest_File({10, 20});
    ASSERT_TRUE(Mgr.LoadFromMemory(Text.data(), s32(Text.size()), "clutter.bin"));
    Mgr.OnAdvanceLogic(0.033f);
    ASSERT_EQ(2, Mgr.GetShownCount());
    for (s32 i = 0; i < 2; i++)
    {
        object* p = g_ObjMgr.LockObject(Mgr.GetInstance(i)->ObjectGuid);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(RIGID_INSTANCE_TYPE, p->GetType());
        EXPECT_FALSE(p->IsSaved()) << "a save state never holds clutter";
        EXPECT_TRUE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
        EXPECT_TRUE(p->GetFlagsB() & OBJECT_FLAG_B_PLAYER_NO_COLLIDE);
        EXPECT_TRUE(p->GetFlagsB() & OBJECT_FLAG_B_NPC_NO_COLLIDE);
        EXPECT_FALSE(p->DoesCameraCollision());
        EXPECT_EQ(255, p->GetAlpha()) << "a full pass shows it at once";
        EXPECT_FLOAT_EQ(f32(10 * (i + 1)), p->GetPosition().x);
        // Where the rigid instance type of the game has the id, its own object is made instead.
        if (cluttertest_rigid* r = dynamic_cast<cluttertest_rigid*>(p))
        {
            EXPECT_EQ("Tuft.rgeom", r->Geometry);
        }
    }
    const s32 Before = g_ObjMgr.GetNumObjects();
    Mgr.HideAllClutter();
    EXPECT_EQ(Before - 2, g_ObjMgr.GetNumObjects());
    EXPECT_EQ(0, Mgr.GetShownCount());
    Mgr.Kill();
    g_ObjMgr.Kill();
    guid_SetTimeSourceForTests(nullptr);
}
} // namespace
