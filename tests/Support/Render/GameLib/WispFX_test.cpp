// Wisps: the follower's lag, the sprite sizes and drift, and drips that fall
// to the ground found by a ray (or the full 400 without one).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/WispFX.h"
#include "q_random.h"

namespace
{
class wisptest_ground : public object
{
public:
    std::vector<std::array<vector3, 3>> Tris;
    void SetLocalBox(const bbox& Box) { m_LocalBBox = Box; }
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.ApplyTriangle(&T[0], &T[1], &T[2], Key++);
        g_CollisionMgr.EndApply();
    }
};
OBJECT_DESC(s_WispTestGroundDesc, 67, "WispTestGround", wisptest_ground, WISP_DRIP_RAY_ATTR, FALSE);

// A clock that moves only when a test changes it. SetUp adds one each time, so guid_Init sees a
// new time in every test.
s64 s_WispTestNow = 978328800 + 9000;
s64 wisptest_Clock() { return s_WispTestNow; }

// Sets up empty object and spatial managers, a fixed clock and a fixed random seed, so that the
// drift and drips of a wisp repeat from run to run.
class wisp_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        // The test clock has to be in place before guid_Init.
        guid_SetTimeSourceForTests(wisptest_Clock);
        s_WispTestNow++;
        guid_Init();
        g_CollisionMgr.ClearQuery();
        q_srand(2);
    }
    void TearDown() override
    {
        Wisp.Kill();
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        // Takes the test clock out again so that tests run later in the same program do not
        // inherit it.
        guid_SetTimeSourceForTests(nullptr);
    }
    // Makes a flat square of 1000 x 1000 at height y from two triangles sharing a diagonal. The
    // box is local and follows Move, but the triangles carry y themselves.
    void Ground(f32 y)
    {
        const guid g = g_ObjMgr.CreateObject(67, 0);
        wisptest_ground* p = static_cast<wisptest_ground*>(g_ObjMgr.LockObject(g));
        p->SetLocalBox(bbox(vector3(-500, -10, -500), vector3(500, 10, 500)));
        p->SetCameraCollision(FALSE);
        p->Move(vector3(0, y, 0), TRUE);
        p->Tris.push_back({vector3(-500, y, -500), vector3(-500, y, 500), vector3(500, y, 500)});
        p->Tris.push_back({vector3(-500, y, -500), vector3(500, y, 500), vector3(500, y, -500)});
    }
    // The first live drip and where its sprite stands.
    s32 LiveDrip() const
    {
        for (s32 i = 0; i < WISP_DRIPS; i++)
            if (Wisp.GetDrip(i).Life > 0.0f)
                return i;
        // No drip is alive; callers must check for this before using the result as a slot.
        return -1;
    }
    wisp_fx Wisp;
};

TEST_F(wisp_test, SizesAndDrift)
{
    // Init returns the size it was given, and the sprite widths scale from it: 200 for the core,
    // 0.6 of that (120) for the tail and 0.075 (15) for the drips.
    EXPECT_FLOAT_EQ(200.0f, Wisp.Init(vector3(0, 0, 0), qcolor(0, 0, 143, 143), 200.0f, nullptr, nullptr));
    EXPECT_EQ(WISP_CORE_SPRITES, Wisp.GetCore().GetCount());
    EXPECT_EQ(WISP_TAIL_SPRITES, Wisp.GetTail().GetCount());
    EXPECT_EQ(WISP_DRIPS, Wisp.GetDripTrail().GetCount());
    EXPECT_FLOAT_EQ(200.0f, Wisp.GetCore().GetWidth()) << "sprites of 100 on each side";
    EXPECT_FLOAT_EQ(120.0f, Wisp.GetTail().GetWidth());
    EXPECT_FLOAT_EQ(15.0f, Wisp.GetDripTrail().GetWidth());
    EXPECT_STREQ("ambient/wispouter.qbmp", g_RscMgr.GetRHandleName(&Wisp.GetCore().GetTexture()));
    EXPECT_STREQ("ambient/wispinner.qbmp", g_RscMgr.GetRHandleName(&Wisp.GetTail().GetTexture()));
    Wisp.SetDripsOn(FALSE);
    f32 MaxCore = 0, MaxTail = 0;
    // Ten seconds in steps of 0.1 s, long enough for the largest offset on an axis to come close
    // to its limit. The limits hold for each axis, not for the distance.
    for (s32 s = 0; s < 100; s++)
    {
        Wisp.OnAdvanceLogic(0.1f);
        for (s32 i = 0; i < WISP_CORE_SPRITES; i++)
        {
            const vector3 d = Wisp.GetCore().GetPoint(i) - Wisp.GetPosition();
            for (s32 a = 0; a < 3; a++)
                MaxCore = std::max(MaxCore, std::fabs(d[a]));
            // The sprites keep the red, green and blue given to Init but not its alpha: 143
            // becomes 128 here and 32 in the tail.
            EXPECT_EQ(qcolor(0, 0, 143, 128), Wisp.GetCore().GetColor(i));
        }
        for (s32 i = 0; i < WISP_TAIL_SPRITES; i++)
        {
            // Tail sprites drift round the follower, not round the wisp itself, so their offset is
            // taken from there.
            const vector3 d = Wisp.GetTail().GetPoint(i) - Wisp.GetFollower();
            for (s32 a = 0; a < 3; a++)
                MaxTail = std::max(MaxTail, std::fabs(d[a]));
            EXPECT_EQ(32, Wisp.GetTail().GetColor(i).A);
        }
    }
    EXPECT_LE(MaxCore, 20.0f + 1e-3f);
    EXPECT_GT(MaxCore, 18.0f) << "20 units round the wisp";
    EXPECT_LE(MaxTail, 10.0f + 1e-3f);
    EXPECT_GT(MaxTail, 9.0f);
}

TEST_F(wisp_test, FollowerLagsAtMost75AndClosesIn)
{
    Wisp.Init(vector3(0, 0, 0), qcolor(255, 255, 255, 255), 100.0f, nullptr, nullptr);
    Wisp.SetPosition(vector3(1000, 0, 0));
    Wisp.OnAdvanceLogic(0.033f);
    // The jump of 1000 is more than the follower may lag, so it is pulled to 1000 - 75 = 925
    // within one step.
    EXPECT_FLOAT_EQ(925.0f, Wisp.GetFollower().x);
    Wisp.SetPosition(vector3(1030, 0, 0));
    Wisp.OnAdvanceLogic(0.033f);
    // 105 away: dragged 75 behind again.
    EXPECT_FLOAT_EQ(955.0f, Wisp.GetFollower().x);
    f32 Last = 75.0f;
    for (s32 s = 0; s < 30; s++)
    {
        Wisp.OnAdvanceLogic(0.033f);
        const f32 Gap = 1030.0f - Wisp.GetFollower().x;
        // With the wisp at rest the gap may only shrink or stay, starting from the full 75.
        EXPECT_LE(Gap, Last);
        Last = Gap;
    }
    EXPECT_LT(Last, 1.0f) << "a still wisp's follower settles on it";
    Wisp.SetFollow(FALSE);
    Wisp.SetPosition(vector3(0, 0, 0));
    Wisp.OnAdvanceLogic(0.033f);
    // With following off the follower sits on the wisp after one step, with no lag even for a jump
    // of 1030.
    EXPECT_EQ(vector3(0, 0, 0), Wisp.GetFollower());
}

TEST_F(wisp_test, DripsStopOnTheGroundOrFallTheirFullLength)
{
    const struct
    {
        const char* pName;
        bool bGround;
        f32 Lowest;
    } Rows[] = {
        {"ground 100 below: stops there after a quarter of its life", true, 0.0f},
        {"no ground: falls the full 400", false, -300.0f},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Starting the object manager afresh removes the ground of the row before, which the ray
        // of the next row would otherwise hit.
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        if (R.bGround)
            Ground(0.0f);
        Wisp.Init(vector3(0, 100, 0), qcolor(255, 255, 255, 255), 100.0f, nullptr, nullptr);
        Wisp.OnAdvanceLogic(0.6f); // the drip timer runs out: one drip
        const s32 d = LiveDrip();
        ASSERT_GE(d, 0);
        // Stop is the share of life left when the fall ends: ground 100 down a ray of 400 gives 1
        // - 100 / 400 = 0.75, and no hit gives 0.
        EXPECT_NEAR(R.bGround ? 0.75f : 0.0f, Wisp.GetDrip(d).Stop, 1e-4f);
        f32 y = 100.0f;
        // Followed until its life runs out (its slot then takes later drips).
        for (s32 s = 0; s < 60 && Wisp.GetDrip(d).Life > 0.0f; s++)
        {
            Wisp.OnAdvanceLogic(0.1f);
            y = Wisp.GetDripTrail().GetPoint(d).y;
            // The 13th step ends 1.3 s after the drip is found, just past the quarter of its life
            // that a fall of 100 takes.
            if (s == 12)
            {
                if (R.bGround)
                    EXPECT_NEAR(0.0f, y, 1e-3f) << "down by 1.25 s";
                else
                    EXPECT_LT(y, 0.0f);
            }
        }
        // The wide margin allows for the length of a step, as a drip may be read a little before
        // the end of its fall; the next check allows no such slack below the lowest point.
        EXPECT_NEAR(R.Lowest, y, 10.0f);
        EXPECT_GE(y, R.Lowest - 1e-3f);
        Wisp.Kill();
    }
}
} // namespace
