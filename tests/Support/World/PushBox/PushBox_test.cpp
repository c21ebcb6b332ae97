// Push boxes against walls, kerbs, slopes and ledges: the push step's
// allowed displacement, flips onto ground and over ledges, falls that land
// on the floor or stack on another box, the drop-point search and its log
// lines, message 14, and level data.
#include "../interact2_scene.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/PushBox/PushBox.h"
#include "level_interact2.h"
#include "q_debug.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace
{
// A box without geometry that still collides as its cube, so boxes meet each other.
class pbtest_box : public push_box
{
public:
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        g_CollisionMgr.ApplyAABBox(&m_WorldBBox, 0);
        g_CollisionMgr.EndApply();
    }
    void UpdateBBoxAndMove() override
    {
        const bbox Old = m_WorldBBox;
        const f32 r = m_Radius;
        m_LocalBBox.Set(vector3(-r, 0, -r), vector3(r, 2 * r, r));
        m_WorldBBox.Set(m_Position + m_LocalBBox.Min, m_Position + m_LocalBBox.Max);
        g_SpatialDBase.UpdateLinks(Old, m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);
    }
};
class pbtest_volume : public i2scene_thing
{
};
} // namespace

OBJECT_DESC(s_PbTestGeomDesc, I2SCENE_GEOM_TYPE, "PlaySurface", i2scene_geom, I2SCENE_GEOM_ATTR, FALSE);
OBJECT_DESC(s_PbTestBoxDesc, PUSH_BOX_TYPE_ID, "PushBox", pbtest_box, PUSH_BOX_ATTR_BITS, TRUE);
OBJECT_DESC(s_PbTestVolumeDesc, 47, "Volume", pbtest_volume, 0x0, FALSE);

namespace
{
constexpr f32 PB_DT = 1.0f / 30.0f;
std::string s_PbLog;
void pbtest_Sink(const char* p) { s_PbLog += p; }

class push_box_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scene.StandIn(s_PbTestGeomDesc);
        Scene.StandIn(s_PbTestBoxDesc);
        Scene.StandIn(s_PbTestVolumeDesc);
        s_PbLog.clear();
        q_SetDebugSink(pbtest_Sink);
    }
    void TearDown() override { q_SetDebugSink(nullptr); }
    pbtest_box* Box(const vector3& At)
    {
        pbtest_box* b = Scene.Make<pbtest_box>(PUSH_BOX_TYPE_ID);
        if (b)
        {
            // Placed first: a move settles on the ground under the box's old place.
            b->Move(At, TRUE);
            b->MoveTo(At);
        }
        return b;
    }
    // Steps one box (not the whole pass, so fired effects stay countable).
    static void Step(push_box* b, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            b->OnAdvanceLogic(PB_DT);
    }
    i2scene_geom* Solid(const vector3& Mn, const vector3& Mx)
    {
        i2scene_geom* g = Scene.Geom();
        g->AddBox(Mn, Mx);
        g->Commit();
        return g;
    }
    // A face rising along +x from x0 at the slope angle (degrees), across all z.
    i2scene_geom* Ramp(f32 x0, f32 Degrees, f32 Height)
    {
        i2scene_geom* g = Scene.Geom();
        const f32 Run = Height / std::tan(Degrees * 3.14159265f / 180.0f);
        const vector3 a(x0, 0, -500), b(x0 + Run, Height, -500), c(x0 + Run, Height, 500), d(x0, 0, 500);
        g->AddQuad(a, d, c, b);
        g->Commit();
        return g;
    }
    i2scene Scene;
};

TEST_F(push_box_test, PushStepAgainstWallsKerbsAndSlopes)
{
    struct row
    {
        const char* pName;
        int Obstacle; // 0 wall face at x = 51, 1 kerb at x = 51 of Height, 2 ramp from x = 51 at Height degrees
        f32 Height;
        vector3 Wanted;
        vector3 Expected;
        f32 Tolerance;
    } Rows[] = {
        {"tiny move passes even into a wall", 0, 0, vector3(0.005f, 0, 0), vector3(0.005f, 0, 0), 1e-6f},
        {"straight into a wall", 0, 0, vector3(20, 0, 0), vector3(0, 0, 0), 0.5f},
        {"angled into a wall slides along it", 0, 0, vector3(20, 0, 20), vector3(0, 0, 20), 1.0f},
        // The leading corners meet the kerb's side 3 cm on; the box goes 1 cm past the contact.
        {"a 24 cm kerb is climbed", 1, 24, vector3(10, 0, 0), vector3(4, 24, 0), 0.5f},
        {"a 25 cm kerb is not", 1, 25, vector3(10, 0, 0), vector3(1, 0, 0), 0.5f},
        {"a kerb with a sloping top is not", 3, 20, vector3(10, 0, 0), vector3(1, 0, 0), 0.5f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        i2scene Local;
        Local.StandIn(s_PbTestGeomDesc);
        Local.StandIn(s_PbTestBoxDesc);
        Local.Floor(0);
        i2scene_geom* g = Local.Geom();
        if (R.Obstacle == 0)
            g->AddBox(vector3(50, 0, -500), vector3(80, 300, 500));
        else if (R.Obstacle == 1)
            g->AddBox(vector3(51, 0, -500), vector3(400, R.Height, 500));
        else
        {
            // An upright side of Height, then a top rising at 30 degrees (normal y 0.87).
            g->AddQuad(vector3(51, 0, -500), vector3(51, 0, 500), vector3(51, R.Height, 500),
                       vector3(51, R.Height, -500));
            g->AddQuad(vector3(51, R.Height, -500), vector3(51, R.Height, 500), vector3(251, R.Height + 115.5f, 500),
                       vector3(251, R.Height + 115.5f, -500));
        }
        g->Commit();
        pbtest_box* b = Local.Make<pbtest_box>(PUSH_BOX_TYPE_ID);
        ASSERT_NE(nullptr, b);
        b->Move(vector3(0, 0, 0), TRUE);
        b->MoveTo(vector3(0, 0, 0));
        const vector3 Got = b->HandleMoveStepOver(R.Wanted);
        EXPECT_NEAR(R.Expected.x, Got.x, R.Tolerance);
        EXPECT_NEAR(R.Expected.y, Got.y, R.Tolerance);
        EXPECT_NEAR(R.Expected.z, Got.z, R.Tolerance);
    }
}

TEST_F(push_box_test, SteepFaceSlidesSidewaysOnlyAndAGentleOneIsClimbed)
{
    struct row
    {
        f32 Degrees;
        bool bClimbs;
    } Rows[] = {{46.0f, false}, {60.0f, false}, {40.0f, true}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Degrees);
        i2scene Local;
        Local.StandIn(s_PbTestGeomDesc);
        Local.StandIn(s_PbTestBoxDesc);
        Local.Floor(0);
        // The face placed so the box's sweep meets it 1.5 cm on.
        const f32 Rad = R.Degrees * 3.14159265f / 180.0f;
        const f32 x0 = (48.0f + 1.5f * std::sin(Rad) - 50.0f * std::cos(Rad)) / std::sin(Rad);
        i2scene_geom* r = Local.Geom();
        const f32 Run = 200.0f / std::tan(Rad);
        r->AddQuad(vector3(x0, 0, -500), vector3(x0, 0, 500), vector3(x0 + Run, 200, 500), vector3(x0 + Run, 200, -500));
        r->Commit();
        pbtest_box* b = Local.Make<pbtest_box>(PUSH_BOX_TYPE_ID);
        b->MoveTo(vector3(0, 0, 0));
        const vector3 Got = b->HandleMoveStepOver(vector3(20, 0, 20));
        if (R.bClimbs)
            EXPECT_GT(Got.y, 1.0f);
        else
        {
            // After meeting the face the rest of the push runs along it, level.
            EXPECT_NEAR(0.0f, Got.y, 0.01f);
            EXPECT_GT(Got.z - Got.x, 5.0f);
        }
    }
}

TEST_F(push_box_test, FlipOntoGroundPlaysItsLandingOnceWithFourDustPuffs)
{
    Scene.Floor(0);
    pbtest_box* b = Box(vector3(0, 0, 0));
    ASSERT_NE(nullptr, b);
    b->SetBeingPushed(TRUE);
    Step(b, 1);
    b->Flip();
    ASSERT_TRUE(b->IsFlipping());
    const vector3 Target = b->GetFlipTarget();
    EXPECT_NEAR(100.0f, (Target - vector3(0, 0, 0)).Length(), 0.01f);
    s32 FxBefore = fx_object::GetLiveCount();
    s32 LandingStep = -1, Puffs = 0;
    for (s32 i = 1; i <= 40 && b->IsFlipping(); i++)
    {
        const s32 Live = fx_object::GetLiveCount();
        const bool bHad = (b->GetFlags() & PUSH_BOX_LAND_FX) != 0;
        Step(b, 1);
        if (!bHad && (b->GetFlags() & PUSH_BOX_LAND_FX))
        {
            LandingStep = i;
            Puffs = fx_object::GetLiveCount() - Live;
        }
    }
    (void)FxBefore;
    EXPECT_FALSE(b->IsFlipping());
    ASSERT_GT(LandingStep, 0);
    EXPECT_GE(LandingStep * PB_DT, 0.85f - 1e-4f);
    EXPECT_LT((LandingStep - 1) * PB_DT, 0.85f);
    // Four puffs of the landing (a dust effect of the slide may come too, but not here: it is flipping).
    EXPECT_EQ(4, Puffs);
    EXPECT_NEAR(0.0f, (b->GetPosition() - Target).Length(), 0.5f);
    EXPECT_TRUE(b->IsInState(PUSH_BOX_PUSHED));
}

TEST_F(push_box_test, FlipOverALedgeFallsAtFlipTime085)
{
    // A 60 cm ledge: the box stands on a block whose edge is at z = 60; the floor below is at -60.
    Scene.Floor(-60);
    Solid(vector3(-500, -60, -500), vector3(500, 0, 50));
    pbtest_box* b = Box(vector3(0, 0, 0));
    b->SetBeingPushed(TRUE);
    Step(b, 1);
    b->Flip();
    ASSERT_TRUE(b->IsFlipping());
    EXPECT_NE(std::string::npos, s_PbLog.find("Start flip- Will Fall at (0.00,0.00,100.00)"));
    EXPECT_TRUE(b->GetFlags() & PUSH_BOX_FLIP_FALLS);
    s32 FallStep = -1;
    for (s32 i = 1; i <= 40; i++)
    {
        Step(b, 1);
        if (b->IsInState(PUSH_BOX_FALLING) || (FallStep < 0 && !b->IsFlipping()))
        {
            FallStep = i;
            break;
        }
    }
    ASSERT_GT(FallStep, 0);
    EXPECT_GE(FallStep * PB_DT, 0.85f - 1e-4f);
    EXPECT_LT((FallStep - 1) * PB_DT, 0.85f);
    EXPECT_FALSE(b->GetFlags() & PUSH_BOX_LAND_FX); // no flip landing sound over a ledge
    Step(b, 60);
    EXPECT_TRUE(b->IsInState(PUSH_BOX_RESTING));
    EXPECT_NEAR(-60.0f, b->GetPosition().y, 1.0f);
    EXPECT_NEAR(100.0f, b->GetPosition().z, 1.0f);
}

TEST_F(push_box_test, ADropOntoASecondBoxStacksIt)
{
    Scene.Floor(0);
    pbtest_box* Lower = Box(vector3(0, 0, 0));
    pbtest_box* Upper = Box(vector3(10, 300, 0));
    ASSERT_TRUE(Lower && Upper);
    Upper->SetState(PUSH_BOX_FALLING);
    Step(Upper, 60);
    EXPECT_TRUE(Upper->IsInState(PUSH_BOX_RESTING));
    EXPECT_EQ(Lower->GetGuid(), Upper->GetLowerBox());
    EXPECT_EQ(Upper->GetGuid(), Lower->GetUpperBox());
    EXPECT_NEAR(100.0f, Upper->GetPosition().y, 0.5f);
    EXPECT_NEAR(0.0f, Upper->GetPosition().x, 0.5f);
    EXPECT_EQ(2, Lower->CountStack(FALSE));
    // The stack moves as one, and the lower box cannot flip or find a drop point.
    Lower->MoveTo(vector3(30, 0, 0));
    EXPECT_NEAR(30.0f, Upper->GetPosition().x, 0.5f);
    Lower->SetBeingPushed(TRUE);
    Step(Lower, 1);
    Lower->Flip();
    EXPECT_FALSE(Lower->IsFlipping());
    vector3 Drop;
    s_PbLog.clear();
    EXPECT_FALSE(Lower->FindDropPoint(&Drop, Lower->GetPosition(), vector3(50, 0, 0), TRUE));
    EXPECT_NE(std::string::npos, s_PbLog.find("PushBlock FindDropPoint FAILED due to STACKED PUSHBLOCK.\n"));
}

TEST_F(push_box_test, StacksNeverCloseIntoARingAndStackWalksStop)
{
    Scene.Floor(0);
    pbtest_box* a = Box(vector3(0, 0, 0));
    pbtest_box* b = Box(vector3(500, 0, 0));
    // Bad links: each names the other as the box above it.
    a->SetUpperBox(b->GetGuid());
    b->SetUpperBox(a->GetGuid());
    EXPECT_LE(a->CountStack(FALSE), PUSH_BOX_MAX_STACK);
    a->MoveTo(vector3(10, 0, 0)); // must return
    a->SetUpperBox(a->GetGuid()); // a box naming itself counts as nothing above
    EXPECT_EQ(1, a->CountStack(FALSE));
}

TEST_F(push_box_test, FindDropPointFailuresLogTheirLines)
{
    struct row
    {
        const char* pName;
        f32 LedgeDrop;   // how far the floor beyond the ledge lies below
        f32 SlopeDegrees; // 0: level ground beyond
        qbool bWall;
        const char* pLog;
        qbool bFound;
    } Rows[] = {
        {"no ledge at all", 0, 0, TRUE, "PushBlock FindDropPoint FAILED AT START.\n", FALSE},
        {"a ledge lower than 50 cm", 40, 0, TRUE, "PushBlock FindDropPoint FAILED AT FIND GROUND.\n", FALSE},
        {"steep ground below", 200, 65, TRUE, "Pushblock FindDropPoint Failed due to non-level ground.\n", FALSE},
        {"a proper drop", 200, 0, TRUE, "Push_Box::FindDropPoint succeeded\n", TRUE},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        i2scene Local;
        Local.StandIn(s_PbTestGeomDesc);
        Local.StandIn(s_PbTestBoxDesc);
        s_PbLog.clear();
        if (R.LedgeDrop == 0)
            Local.Floor(0);
        else
        {
            i2scene_geom* Top = Local.Geom();
            // The box hangs 10 cm over the ledge.
            Top->AddBox(vector3(-500, -R.LedgeDrop, -500), vector3(40, 0, 500));
            Top->Commit();
            i2scene_geom* Below = Local.Geom();
            if (R.SlopeDegrees == 0)
                Below->AddQuad(vector3(50, -R.LedgeDrop, -500), vector3(50, -R.LedgeDrop, 500),
                               vector3(800, -R.LedgeDrop, 500), vector3(800, -R.LedgeDrop, -500));
            else
            {
                const f32 Rise = 600.0f * std::tan(R.SlopeDegrees * 3.14159265f / 180.0f);
                Below->AddQuad(vector3(50, -R.LedgeDrop - 300, -500), vector3(50, -R.LedgeDrop - 300, 500),
                               vector3(650, -R.LedgeDrop - 300 + Rise, 500), vector3(650, -R.LedgeDrop - 300 + Rise, -500));
            }
            Below->Commit();
        }
        pbtest_box* b = Local.Make<pbtest_box>(PUSH_BOX_TYPE_ID);
        b->MoveTo(vector3(0, 0, 0));
        vector3 Drop(0, 0, 0);
        EXPECT_EQ(R.bFound, b->FindDropPoint(&Drop, b->GetPosition(), vector3(50, 0, 0), R.bWall));
        EXPECT_NE(std::string::npos, s_PbLog.find(R.pLog)) << s_PbLog;
        if (R.bFound)
        {
            EXPECT_NEAR(40.0f + 53.0f, Drop.x, 0.5f); // past the face by Radius + 3
        }
    }
}

TEST_F(push_box_test, DropOntoTheEdgeOfAnotherBoxIsRefused)
{
    i2scene_geom* Top = Scene.Geom();
    Top->AddBox(vector3(-500, -200, -500), vector3(40, 0, 500));
    Top->Commit();
    Scene.Floor(-200, 40, 800);
    pbtest_box* Below = Box(vector3(170, -200, 0));
    ASSERT_NE(nullptr, Below);
    pbtest_box* b = Box(vector3(0, 0, 0));
    vector3 Drop;
    // The column at x = 93 lies 77 from the lower box's centre: farther than its Radius.
    EXPECT_FALSE(b->FindDropPoint(&Drop, b->GetPosition(), vector3(50, 0, 0), TRUE));
    EXPECT_NE(std::string::npos, s_PbLog.find("PushBlock FindDropPoint FAILED DUE TO GROUND PUSHBLOCK.\n"));
    // Centred below the column: the land point is logged and the ground under it accepted.
    s_PbLog.clear();
    Below->Move(vector3(110, -200, 0), FALSE);
    EXPECT_TRUE(b->FindDropPoint(&Drop, b->GetPosition(), vector3(50, 0, 0), TRUE));
    EXPECT_NE(std::string::npos, s_PbLog.find("Land Point: ("));
}

TEST_F(push_box_test, MessageFourteenDisablesAndSnapsToTheSyncVolume)
{
    Scene.Floor(0);
    pbtest_box* b = Box(vector3(0, 0, 0));
    pbtest_volume* v = Scene.Make<pbtest_volume>(47);
    v->Move(vector3(300, 50, -120), TRUE);
    prop_query Q;
    Q.SetGuid(v->GetGuid());
    ASSERT_TRUE(b->SetProperty("Sync Volume", Q));
    obj_message M;
    M.type = 14;
    EXPECT_EQ(1, b->OnMessage(&M));
    EXPECT_TRUE(b->IsDisabled());
    EXPECT_NEAR(300.0f, b->GetPosition().x, 1e-3f);
    EXPECT_NEAR(-120.0f, b->GetPosition().z, 1e-3f);
    EXPECT_NEAR(0.0f, b->GetPosition().y, 1e-3f);
    M.type = 13;
    EXPECT_EQ(0, b->OnMessage(&M));
    // Wrong kinds are refused.
    prop_query F;
    F.SetFloat(1.0f);
    EXPECT_FALSE(b->SetProperty("Disabled", F));
    EXPECT_FALSE(b->SetProperty("Sync Volume", F));
}
} // namespace

namespace
{
TEST_F(push_box_test, LevelDataSetsTheBoxAndMissingKeysKeepDefaults)
{
    level_push_box_desc D;
    D.Pos = {100, 0, -50};
    D.YawDeg = 90;
    D.Radius = 40;
    D.PushBoxType = 2;
    D.bCanFlip = false;
    D.SyncVolume = 0x1234;
    level_fixture_object A;
    std::string Error;
    ASSERT_TRUE(level_PushBox(0x501, D, A, Error)) << Error;
    // A second record without its own keys: they keep the constructor's values.
    level_fixture_object B = A;
    B.Guid = 0x502;
    B.Fields.erase(B.Fields.begin(), B.Fields.begin() + 4);
    std::vector<object*> Made = Scene.Load({A, B});
    ASSERT_EQ(2u, Made.size());
    push_box* a = static_cast<push_box*>(Made[0]);
    push_box* b = static_cast<push_box*>(Made[1]);
    EXPECT_FLOAT_EQ(40.0f, a->GetRadius());
    EXPECT_EQ(2, a->GetPushBoxType());
    EXPECT_EQ(0x1234u, a->GetSyncVolume());
    EXPECT_FALSE(a->GetFlags() & PUSH_BOX_CAN_FLIP);
    EXPECT_EQ(vector3(100, 0, -50), a->GetStartPosition());
    // The footprint turned by the yaw: corner 0 is local (-e, -e).
    EXPECT_NEAR(100.0f - 40.0f, a->GetCorner(0)[0], 1e-3f);
    EXPECT_NEAR(-50.0f + 40.0f, a->GetCorner(0)[1], 1e-3f);
    EXPECT_FLOAT_EQ(50.0f, b->GetRadius());
    EXPECT_TRUE(b->GetFlags() & PUSH_BOX_CAN_FLIP);
    EXPECT_EQ(0, b->GetPushBoxType());
}
} // namespace
