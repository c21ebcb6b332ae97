// The camera: settling of the camera object, the PC minimum distance against
// a wall, mode priorities, the shake envelope, path evaluation, influence
// delay, overlapping modifiers, blocker fades, tuning defaults and ranges,
// level data round trips and the mended faults.
#include "camera_harness.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_math.h"
#include "q_random.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

OBJECT_DESC(s_CamTestGeomDesc, CAMHARNESS_GEOM_TYPE, "RigidInstance", camharness_geom, CAMHARNESS_GEOM_ATTR, FALSE);
OBJECT_DESC(s_CamTestPlayerDesc, WEMBLE_TYPE, "Wemble", camharness_player, 0x1, FALSE);
OBJECT_DESC(s_CamTestMeshDesc, CMSCENE_TYPE, "CamTestMesh", cmscene_geom, CMSCENE_ATTR, FALSE);
OBJECT_DESC(s_CamTestVolumeDesc, VOLUME_TYPE_ID, "Volume", camharness_volume, 0x8, FALSE);

namespace
{
constexpr s32 CAMTEST_CHARACTER_TYPE = 63;

// A non-player character as the camera's queries take it: the line-of-sight
// query meets its world box, sphere and ray queries its body (one sphere
// here, as a character's bones give it), no camera sphere meets it.
class camtest_character : public object
{
public:
    vector3 BodyAt = vector3(0, 60, 0); // from its position
    f32 BodyRadius = 25.0f;
    camtest_character() { m_LocalBBox = bbox(vector3(-25, 0, -25), vector3(25, 120, 25)); }
    void SetBox(const bbox& Box) { m_LocalBBox = Box; }
    void CheckCollision() override
    {
        const s32 Kind = g_CollisionMgr.m_Kind;
        if (Kind != COLLISION_KIND_LOS && Kind != COLLISION_KIND_SPHERE && Kind != COLLISION_KIND_RAY)
            return;
        g_CollisionMgr.StartApply(GetGuid());
        const vector3 Body = GetPosition() + BodyAt;
        if (Kind == COLLISION_KIND_LOS)
            g_CollisionMgr.ApplyAABBox(&GetBBox(), 0);
        else
            g_CollisionMgr.ApplySphere(&Body, BodyRadius, 0);
        g_CollisionMgr.EndApply();
    }
};

// The test room's chase camera settled for Steps behind the player standing
// at (0, 0, 100), steered by the keys that steer by his facing or by the stick.
object* camtest_ChaseBehind(camera_harness& H, qbool bPCSteering, s32 Steps)
{
    H.Room();
    H.Env.Info.bPCSteering = bPCSteering;
    object* pPlayer = H.Player(vector3(0, 0, 100), 0.0f);
    g_CameraMgr.ResetCamera(TRUE);
    H.Step(Steps);
    return pPlayer;
}
} // namespace
OBJECT_DESC(s_CamTestCharacterDesc, CAMTEST_CHARACTER_TYPE, "CamTestCharacter", camtest_character,
            OBJECT_ATTR_NPC, FALSE);

namespace
{
void ExpectNear(const vector3& E, const vector3& A, f32 Tol = 0.01f)
{
    EXPECT_NEAR(E.x, A.x, Tol);
    EXPECT_NEAR(E.y, A.y, Tol);
    EXPECT_NEAR(E.z, A.z, Tol);
}

prop_query FloatQ(f32 v)
{
    prop_query Q;
    Q.SetFloat(v);
    return Q;
}
} // namespace

TEST(camera_object, SettlesWithinTheSettleDistanceAndApproachesExponentiallyBeyond)
{
    camera_harness H;
    camera* pCam = H.Camera();
    g_CameraMgr.m_Flags |= CAMERA_FLAG_FREE_MOVE;
    struct row
    {
        const char* Name;
        f32 Distance;
        f32 Expected;
    } Rows[] = {
        {"within settle", 14.0f, 14.0f},
        {"far", 1000.0f, 1000.0f * (1.0f - std::pow(0.00001f, CAMHARNESS_DT))},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        pCam->SetMoveParams(15.0f, 1500, 1250, 15.0f, 10000.0f, 1.0f);
        pCam->Snap(vector3(0, 100, 0), vector3(0, 100, 500), 0, 1.0f, 10, 1000);
        pCam->SetDesired(vector3(R.Distance, 100, 0), vector3(0, 100, 500), 0, 1.0f, 10, 1000);
        pCam->MoveTowardsDesired(CAMHARNESS_DT);
        EXPECT_NEAR(R.Expected, pCam->GetPosition().x, 0.01f);
    }
    // Never reached exactly while farther than the settle distance.
    for (s32 i = 0; i < 5; i++)
        pCam->MoveTowardsDesired(CAMHARNESS_DT);
    EXPECT_LT(pCam->GetPosition().x, 1000.0f);
    EXPECT_NEAR(8.660254f, pCam->GetLocalBBox().Max.x, 1e-5f);
}

TEST(camera_collision, PCMinimumDistanceHalvesAgainstAWallAndRecoversHalfwayPerFreeStep)
{
    camera_harness H;
    auto Room = cmscene_Mesh(collmesh_TestRoom());
    cmscene_Place(Room.get(), vector3(0, 0, 0)); // the wall x = 0 stands 60 behind the look-at point
    H.Player(vector3(60, 0, 300));
    g_CameraMgr.m_Player.bPCSteering = TRUE;
    g_CameraMgr.m_Flags &= ~CAMERA_FLAG_FREE_MOVE;
    g_CameraMgr.m_PCMinDistance = 100.0f;
    const vector3 LookAt(60, 100, 300);
    const f32 Expected[] = {50.0f, 25.0f, 12.5f};
    for (f32 E : Expected)
    {
        g_CameraMgr.m_LookAt = LookAt;
        g_CameraMgr.m_Desired = LookAt;
        EXPECT_FALSE(g_CameraMgr.MoveDesiredPosition(vector3(-200, 100, 300)));
        EXPECT_FLOAT_EQ(E, g_CameraMgr.m_PCMinDistance);
        EXPECT_GT(g_CameraMgr.m_Desired.x, 0.0f); // held in front of the wall
    }
    // Free moves (away from the wall) relax it halfway back toward 100 each time.
    f32 m = 12.5f;
    for (s32 i = 0; i < 3; i++)
    {
        EXPECT_TRUE(g_CameraMgr.MoveDesiredPosition(vector3(260, 100, 300)));
        m = m + (100.0f - m) * 0.5f;
        EXPECT_FLOAT_EQ(m, g_CameraMgr.m_PCMinDistance);
    }
}

// A steered camera that a wall cuts short nearer the player than the eye
// keeps (his box's diagonal, 115, but at most the tuning's shortest keyboard
// distance, 100 here) is moved until it is clear of him; one the wall leaves
// clear of him keeps its line. A wall a little way behind him leaves room to
// rise straight behind him, no steeper than the manual limit. Right at his
// back it rose on to straight over his head, the picture his helmet and the
// floor: it now turns round him along the wall first, to the side the eye is
// on, at the chase pitch, what he faces still in the picture. A lintel over
// him changes nothing there. Only where no turn is clear (a narrow passage,
// walls to both sides of him too) does it look down on him more steeply; and
// an eye already far round to one side of him, that side walled, looks down
// rather than pass through him to the other.
TEST(camera_collision, AWallCloseBehindThePlayerTurnsTheEyeAlongItBeforeLookingDown)
{
    enum
    {
        KEEPS_LINE,
        RISES, // straight behind him, steeper than the chase pitch, no steeper than the manual limit
        TURNS, // round him along the wall (to Side when given), no steeper than the manual limit
        LOOKS_DOWN, // steeper than the manual limit
    };
    enum
    {
        LINTEL = 1, // a 20-wide lintel 150 up, from the wall to 120 out, over him
        WALL_AT_PLUS_Z = 2, // a wall 40 to the one side of him, from the wall to 400 out
        WALL_AT_MINUS_Z = 4, // and to the other
    };
    struct row
    {
        const char* pName;
        f32 PlayerX; // the player's box spans 20 either side
        f32 EyeX, EyeZ; // the camera object: x, and z from his
        s32 Walls;
        s32 Expect;
        f32 Side; // the side of him (z) a turn goes to, 0 either
    } Rows[] = {
        {"200 from the wall: the cut eye is clear of him", 200.0f, 20.0f, 0.0f, 0, KEEPS_LINE, 0.0f},
        {"90 from the wall: it rises behind him", 90.0f, 20.0f, 0.0f, 0, RISES, 0.0f},
        {"30 from the wall: it turns along the wall", 30.0f, 20.0f, 0.0f, 0, TURNS, 0.0f},
        {"30 from the wall, the eye to one side: it turns to that side", 30.0f, 20.0f, 40.0f, 0, TURNS, 1.0f},
        {"30 from the wall, the eye to the other: it turns to that one", 30.0f, 20.0f, -40.0f, 0, TURNS, -1.0f},
        {"30 from the wall under a lintel: it turns along the wall", 30.0f, 20.0f, 0.0f, LINTEL, TURNS, 0.0f},
        {"30 from the wall, the eye a little to a walled side: it turns to the other", 30.0f, -100.0f, 40.0f,
         WALL_AT_PLUS_Z, TURNS, -1.0f},
        {"30 from the wall, the eye far round to a walled side: it looks down rather than pass him", 30.0f, 20.0f,
         40.0f, WALL_AT_PLUS_Z, LOOKS_DOWN, 0.0f},
        {"30 from the wall in a narrow passage: it looks down on him", 30.0f, 20.0f, 0.0f,
         WALL_AT_PLUS_Z | WALL_AT_MINUS_Z, LOOKS_DOWN, 0.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        camera_harness H;
        const f32 Pitch = g_CameraMgr.GetTuning().AutoBestPitch, Manual = g_CameraMgr.GetTuning().ManualMaxPitch;
        auto Room = cmscene_Mesh(collmesh_TestRoom());
        cmscene_Place(Room.get(), vector3(0, 0, 0)); // the wall x = 0
        g_CameraMgr.m_Player.bPCSteering = TRUE;
        g_CameraMgr.m_Flags &= ~CAMERA_FLAG_FREE_MOVE;
        if (R.Walls & LINTEL)
            H.Quad(vector3(0, 150, 290), vector3(120, 150, 290), vector3(120, 150, 310), vector3(0, 150, 310));
        for (const f32 z : {340.0f, 260.0f})
            if (R.Walls & (z > 300.0f ? WALL_AT_PLUS_Z : WALL_AT_MINUS_Z))
                H.Quad(vector3(0, 0, z), vector3(400, 0, z), vector3(400, 400, z), vector3(0, 400, z));
        H.Player(vector3(R.PlayerX, 0, 300), CAMERA_PI / 2);
        const vector3 LookAt(R.PlayerX, 90, 300);
        g_CameraMgr.m_LookAt = LookAt;
        g_CameraMgr.m_Desired = LookAt;
        g_CameraMgr.m_PCMinDistance = 100.0f;
        H.Camera()->Snap(vector3(R.EyeX, 150, 300 + R.EyeZ), LookAt, 0, 1.0f, 10, 1000);
        // Behind him (he faces +x) at the chase pitch, through the wall.
        const vector3 N = LookAt - camera_Dir(Pitch, CAMERA_PI / 2) * 200.0f;
        EXPECT_FALSE(g_CameraMgr.MoveDesiredPosition(N));
        const vector3 D = g_CameraMgr.m_Desired;
        EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(D)) << D.x << " " << D.y << " " << D.z;
        EXPECT_GT(D.x, 0.0f) << "in front of the wall";
        const vector3 V = D - LookAt;
        const f32 Up = q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z));
        const f32 Side = D.z - 300.0f;
        switch (R.Expect)
        {
        case KEEPS_LINE: EXPECT_NEAR(V.y, -V.x * std::tan(Pitch), 1.0f) << "on the chase pitch's line"; break;
        case RISES:
            EXPECT_NEAR(Side, 0.0f, 1.0f) << "straight behind him";
            EXPECT_GT(Up, Pitch + 0.05f) << "steeper than the chase pitch";
            EXPECT_LE(Up, Manual + 0.01f) << "no steeper than the manual limit";
            break;
        case TURNS:
            EXPECT_GT(std::fabs(Side), 60.0f) << "turned round him along the wall";
            if (R.Side != 0.0f)
            {
                EXPECT_GT(Side * R.Side, 0.0f) << "to that side";
            }
            EXPECT_LE(Up, Manual + 0.01f) << "no steeper than the manual limit";
            break;
        default:
            EXPECT_GT(Up, Manual + 0.05f) << "steeper than the manual limit";
            EXPECT_GT(D.y, 100.0f) << "over his head";
            break;
        }
    }
}

TEST(camera_collision, SphereMoveSlidesAlongAWallAndFreeMoveIgnoresIt)
{
    camera_harness H;
    H.Player(vector3(0, 0, 600)); // far from the camera's moves
    H.Quad(vector3(-300, -300, -60), vector3(300, -300, -60), vector3(300, 300, -60), vector3(-300, 300, -60));
    g_CameraMgr.m_Player.bPCSteering = FALSE;
    g_CameraMgr.m_Flags &= ~CAMERA_FLAG_FREE_MOVE;
    g_CameraMgr.m_Desired.Set(0, 100, 0);
    EXPECT_FALSE(g_CameraMgr.MoveDesiredPosition(vector3(100, 100, -200)));
    EXPECT_GT(g_CameraMgr.m_Desired.z, -60.0f + 15.0f);
    EXPECT_GT(g_CameraMgr.m_Desired.x, 20.0f); // slid sideways along the wall
    g_CameraMgr.m_Flags |= CAMERA_FLAG_FREE_MOVE;
    EXPECT_TRUE(g_CameraMgr.MoveDesiredPosition(vector3(0, 100, -200)));
    ExpectNear(vector3(0, 100, -200), g_CameraMgr.m_Desired);
}

// The stick-steered camera held by a wall while the player comes up to it
// is lifted over him; the camera object's step through his fade distance
// (a swing round him) goes round it instead, and waits where a wall stands
// in that way.
TEST(camera_collision, TheEyeKeepsOutOfThePlayersFadeDistance)
{
    camera_harness H;
    H.Quad(vector3(-300, -300, -60), vector3(300, -300, -60), vector3(300, 300, -60), vector3(-300, 300, -60));
    g_CameraMgr.m_Flags &= ~CAMERA_FLAG_FREE_MOVE;
    g_CameraMgr.m_Player.bPCSteering = FALSE;
    {
        SCOPED_TRACE("the held camera he runs up to");
        H.Player(vector3(0, 0, 10), CAMERA_PI);
        g_CameraMgr.m_LookAt.Set(0, 90, 10);
        g_CameraMgr.m_Desired.Set(0, 100, -40); // against the wall, right behind his head
        g_CameraMgr.MoveDesiredPosition(vector3(0, 100, -200));
        const vector3 D = g_CameraMgr.m_Desired;
        EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(D)) << D.x << " " << D.y << " " << D.z;
        EXPECT_GT(D.z, -60.0f) << "in front of the wall";
    }
    struct row
    {
        const char* pName;
        vector3 From, Goal;
        bool bRound; // goes round him to the goal's side, else waits on its own
    } Rows[] = {{"a swing through him in the open", vector3(-200, 90, 200), vector3(200, 90, 200), true},
                {"a swing whose way round the wall cuts", vector3(-200, 90, -30), vector3(200, 90, -30), false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const vector3 Feet(0, 0, R.From.z);
        H.Player(Feet);
        camera* pCam = H.Camera();
        ASSERT_TRUE(g_CameraMgr.IsClearOfPlayer(R.From) && g_CameraMgr.IsClearOfPlayer(R.Goal));
        pCam->Snap(R.From, vector3(0, 90, R.From.z), 0, 1.0f, 10, 1000);
        pCam->SetDesired(R.Goal, vector3(0, 90, R.From.z), 0, 1.0f, 10, 1000);
        for (s32 i = 0; i < 20; i++)
        {
            pCam->MoveTowardsDesired(CAMHARNESS_DT);
            const vector3 P = pCam->GetPosition();
            EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(P)) << "step " << i << ": " << P.x << " " << P.y << " " << P.z;
            EXPECT_GT(P.z, -60.0f) << "step " << i << ": in front of the wall";
        }
        if (R.bRound)
            EXPECT_GT(pCam->GetPosition().x, 100.0f) << "round him to the far side";
        else
        {
            EXPECT_LT(pCam->GetPosition().x, 0.0f) << "waiting on its own side";
            // Waiting there while he stands still, it has come as near as it can.
            g_CameraMgr.m_Desired = R.Goal;
            EXPECT_FALSE(g_CameraMgr.IsFarFromDesired()) << "stopped short counts as settled";
        }
    }
}

// The camera object on its way round him, stepped toward a goal that stays
// put (he stands at the origin, his fade distance 100 from his focus 90 up):
// a step on the chord of its way round that would end just inside his
// distance goes round him instead; the corner of a pillar beside him that
// cuts the way round at the eye's height is passed over his shoulder, where
// the eye used to wait for good (and, its goal moving on, jump a third of
// the gap at once when let go).
TEST(camera_collision, TheEyeOnItsWayRoundHimKeepsHisWholeDistanceAndPassesAPillarsCorner)
{
    struct row
    {
        const char* pName;
        bool bPillar; // 80 square, 400 high, its near corner at (90, -30)
        vector3 From, Goal;
    } Rows[] = {
        // 103 from his focus either side of straight behind; a third of the
        // chord ends 99.5 from it.
        {"a short turn behind him", false, vector3(-28.57f, 90, 98.96f), vector3(28.57f, 90, 98.96f)},
        {"round a pillar's corner beside him", true, vector3(105, 150, 0), vector3(60, 130, -105)},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        camera_harness H;
        g_CameraMgr.m_Flags &= ~CAMERA_FLAG_FREE_MOVE;
        H.Player(vector3(0, 0, 0));
        const vector3 Focus(0, 90, 0);
        g_CameraMgr.m_LookAt = g_CameraMgr.m_PrevLookAt = Focus;
        const f32 Keep = g_CameraMgr.GetTuning().AutoMinDist_PC; // nearer than his box's diagonal
        const f32 x0 = 90, x1 = 170, z0 = -110, z1 = -30, Top = 400;
        if (R.bPillar)
        {
            H.Quad(vector3(x0, 0, z1), vector3(x0, 0, z0), vector3(x0, Top, z0), vector3(x0, Top, z1));
            H.Quad(vector3(x0, 0, z1), vector3(x1, 0, z1), vector3(x1, Top, z1), vector3(x0, Top, z1));
            H.Quad(vector3(x1, 0, z1), vector3(x1, 0, z0), vector3(x1, Top, z0), vector3(x1, Top, z1));
            H.Quad(vector3(x0, 0, z0), vector3(x1, 0, z0), vector3(x1, Top, z0), vector3(x0, Top, z0));
        }
        camera* pCam = H.Camera();
        ASSERT_GT((R.From - Focus).Length(), Keep + 2.0f);
        ASSERT_GT((R.Goal - Focus).Length(), Keep + 2.0f);
        pCam->Snap(R.From, Focus, 0, 1.0f, 10, 1000);
        pCam->SetDesired(R.Goal, Focus, 0, 1.0f, 10, 1000);
        for (s32 i = 0; i < 30; i++)
        {
            pCam->MoveTowardsDesired(CAMHARNESS_DT);
            const vector3 P = pCam->GetPosition();
            EXPECT_GE((P - Focus).Length(), Keep) << "step " << i << ": " << P.x << " " << P.y << " " << P.z;
            // The eye's sphere (15) stays out of the pillar.
            const f32 dx = P.x < x0 ? x0 - P.x : (P.x > x1 ? P.x - x1 : 0.0f);
            const f32 dz = P.z < z0 ? z0 - P.z : (P.z > z1 ? P.z - z1 : 0.0f);
            if (R.bPillar)
            {
                EXPECT_GE(q_sqrt(dx * dx + dz * dz), 14.0f) << "step " << i << ": " << P.x << " " << P.z;
            }
        }
        EXPECT_LT((pCam->GetPosition() - R.Goal).Length(), 16.0f) << "come to its goal";
    }
}

TEST(camera_mgr, ModePrioritiesAndTheirFlags)
{
    camera_harness H;
    struct row
    {
        const char* Name;
        s32 From, To;
        bool bAccepted;
    } Rows[] = {
        {"death blocks influence", 6, 4, false},
        {"cinema over death", 6, 7, true},
        {"path shot over explicit shot", 8, 7, true},
        {"explicit shot over path shot", 7, 8, true},
        {"chase below target", 2, 1, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        g_CameraMgr.SetMode(R.From, TRUE);
        EXPECT_EQ(R.bAccepted, g_CameraMgr.SetMode(R.To) != FALSE);
        EXPECT_EQ(R.bAccepted ? R.To : R.From, g_CameraMgr.GetMode());
    }
    g_CameraMgr.m_Flags = CAMERA_FLAG_POP | CAMERA_FLAG_MANUAL_OVERRIDE;
    g_CameraMgr.SetMode(3, TRUE);
    EXPECT_EQ(CAMERA_FLAG_POP | CAMERA_FLAG_MODE_CHANGED | CAMERA_FLAG_FREE_MOVE, g_CameraMgr.m_Flags);
    g_CameraMgr.SetMode(1, TRUE);
    EXPECT_EQ(CAMERA_FLAG_POP | CAMERA_FLAG_MODE_CHANGED | CAMERA_FLAG_FADE_BLOCKERS | CAMERA_FLAG_CORRECTION |
                  CAMERA_FLAG_MANUAL_ALLOWED,
              g_CameraMgr.m_Flags);
}

TEST(camera_mgr, DeadPlayerTakesTheDeathCameraAndResetLogs)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0));
    camharness_log Log;
    g_CameraMgr.ResetCamera(TRUE);
    EXPECT_NE(std::string::npos, Log.Text().find("CAMERAMGR: Camera reset, pop=true\n"));
    H.Env.Info.bAlive = FALSE;
    H.Step();
    EXPECT_EQ(CAMERA_MODE_DEATH, g_CameraMgr.GetMode());
    H.Step(6 * 30 + 2);
    EXPECT_EQ(1, H.Env.Fades); // one fade to black once six seconds have passed
    H.Env.Info.bAlive = TRUE;
    H.Step();
    EXPECT_EQ(CAMERA_MODE_CHASE, g_CameraMgr.GetMode());
}

TEST(camera_mgr, ShakeHoldsFullAmplitudeForHalfItsDurationThenFades)
{
    camera_harness H;
    q_srand(7);
    camera_shot Shot;
    Shot.Kind = 1;
    Shot.Duration = 100.0f;
    Shot.StartPos = Shot.EndPos = vector3(0, 100, -300);
    Shot.StartRot = Shot.EndRot = radian3(0, 0, 0);
    Shot.StartFOV = Shot.EndFOV = 1.2f;
    EXPECT_EQ(0u, g_CameraMgr.SetCinemaCamera(Shot)); // no blend: every goal snaps
    g_CameraMgr.StartShake(2.0f, 0.1f, vector3(0, 0, 0), FALSE);
    f32 MaxFirst = 0.0f;
    for (s32 Step = 1; Step <= 75; Step++)
    {
        H.Step();
        const f32 t = Step * CAMHARNESS_DT;
        const vector3 d = g_CameraMgr.m_LookAt - H.Camera()->GetPosition();
        const vector3 u(0, 0, 1);
        const f32 Angle = std::acos(std::min(1.0f, d.Dot(u) / d.Length()));
        const f32 Limit = t <= 1.0f ? 0.1f : (t < 2.0f ? 0.1f * (2.0f - t) : 0.0f);
        // Two turns of at most A each swing the view by at most about A * sqrt(2).
        EXPECT_LE(Angle, Limit * 1.4143f + 1e-3f) << "t=" << t;
        if (t <= 1.0f)
            MaxFirst = std::max(MaxFirst, Angle);
    }
    EXPECT_GT(MaxFirst, 0.08f);
    EXPECT_LT(g_CameraMgr.m_ShakeTime, 0.0f); // the timer stopped
}

// A path with three keys along +x (0, 100, 200) in a box from the origin.
static camera_path* MakePath(camera_harness&, s32 Keys = 3)
{
    camera_path* p = static_cast<camera_path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_PATH_TYPE, 0)));
    p->Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(vector3(0, 0, 0), vector3(1000, 1000, 1000)));
    p->m_Min.Set(0, 0, 0);
    p->m_Range.Set(1000, 1000, 1000);
    p->AllocKeys(Keys);
    for (s32 k = 0; k < Keys; k++)
    {
        p->m_pKeys[k].Pos[0] = static_cast<s16>(3276.7f * k); // 100 units per key
        p->m_pKeys[k].Pos[1] = 3277;
        p->m_pKeys[k].Ori[3] = 32767;
    }
    p->RebuildTransform();
    return p;
}

TEST(camera_path, EvaluatesBetweenKeysAndClampsTime)
{
    camera_harness H;
    camera_path* p = MakePath(H);
    // The box centre is the rotation pivot of KeyToWorld; orientation 0 leaves keys in place.
    struct row
    {
        f32 t;
        f32 x;
    } Rows[] = {{0.0f, 0.0f}, {0.75f, 150.0f}, {1.0f, 200.0f}, {1.5f, 200.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.t);
        const vector3 P = p->EvaluatePosition(R.t);
        EXPECT_NEAR(R.x, P.x, 0.05f);
        EXPECT_NEAR(100.0f, P.y, 0.02f);
    }
    p->m_bInterpolate = FALSE;
    EXPECT_NEAR(100.0f, p->EvaluatePosition(0.75f).x, 0.05f); // jumps from key to key
    // Quantisation: +-32767 is Min +- Range.
    p->m_pKeys[0].Pos[0] = 32767;
    EXPECT_NEAR(1000.0f, p->GetKeyPosition(0, TRUE).x, 1e-3f);
    p->m_pKeys[0].Pos[0] = -32767;
    EXPECT_NEAR(-1000.0f, p->GetKeyPosition(0, TRUE).x, 1e-3f);
    p->SetRotOffset(radian3(0, 1.5f * Q_PI, 0));
    EXPECT_NEAR(-0.5f * Q_PI, p->m_RotOffset.Yaw, 1e-5f);
}

TEST(camera_path, NumberOfFramesRefusesNegativesAndStopsAt65535)
{
    camera_harness H;
    camera_path* p = MakePath(H);
    prop_query Q;
    struct row
    {
        s32 Set;
        s32 Count;
    } Rows[] = {{-5, 3}, {10, 10}, {70000, 65535}, {0, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Set);
        Q.SetInt(R.Set);
        EXPECT_TRUE(p->SetProperty("Number of Frames", Q));
        EXPECT_EQ(R.Count, p->m_KeyCount);
    }
    EXPECT_EQ(vector3(0, 0, 0), p->EvaluatePosition(0.5f)); // no keys: the identity
}

TEST(camera_path, OverrideLookatTypeIsAChoiceOfTypeNamesAndClearsTheGuid)
{
    camera_harness H;
    camera_path* p = MakePath(H);
    prop_enum List;
    p->EnumerateProperties(List);
    const s32 i = List.Find("Override Lookat\\Type");
    ASSERT_GE(i, 0);
    EXPECT_EQ(PROP_TYPE_ENUM, List[i].Kind);
    ASSERT_NE(nullptr, List[i].pChoices);
    EXPECT_TRUE((*List[i].pChoices)[CAMERA_PATH_TYPE] == "CameraPath"); // a choice's index is its type id
    EXPECT_EQ(i + 1, List.Find("Override Lookat\\Guid"));

    prop_query Q;
    Q.Data.Int = VOLUME_TYPE_ID;
    Q.Kind = PROP_TYPE_ENUM;
    p->m_Lookat = 0x1234;
    EXPECT_TRUE(p->SetProperty("Override Lookat\\Type", Q));
    EXPECT_EQ(VOLUME_TYPE_ID, p->m_LookatType);
    EXPECT_EQ(0u, p->m_Lookat);
    Q.Data.Int = 100000; // outside the list: refused
    EXPECT_TRUE(p->SetProperty("Override Lookat\\Type", Q));
    EXPECT_EQ(VOLUME_TYPE_ID, p->m_LookatType);
    prop_query Out;
    EXPECT_TRUE(p->GetProperty(&Out, "Override Lookat\\Type"));
    EXPECT_EQ(PROP_TYPE_ENUM, Out.Kind);
    EXPECT_EQ(VOLUME_TYPE_ID, Out.Data.Int);
}

TEST(camera_debug, DrawingWithoutADeviceOrPathDataIsHarmless)
{
    camera_harness H;
    camera_path* p = MakePath(H);
    p->RenderCustom();
    p->AllocKeys(0);
    p->RenderCustom(); // the "I need path data!" label
    H.Step();
    if (camera* pCam = g_CameraMgr.GetCamera())
        pCam->RenderCustom();
}

TEST(camera_mgr, PathShotRidesThePathAndAZeroDurationCompletesAtOnce)
{
    camera_harness H;
    camera_path* p = MakePath(H);
    camera_shot Shot;
    Shot.Object = p->GetGuid();
    Shot.Duration = 0.0f;
    Shot.StartFOV = 1.0f;
    Shot.EndFOV = 2.0f;
    g_CameraMgr.SetCinemaCamera(Shot);
    EXPECT_EQ(CAMERA_MODE_PATH_SHOT, g_CameraMgr.GetMode());
    H.Step();
    EXPECT_FLOAT_EQ(1.0f, g_CameraMgr.m_ShotProgress);
    ExpectNear(vector3(200, 100, 0), H.Camera()->GetPosition(), 0.05f);
    EXPECT_FLOAT_EQ(2.0f, H.Camera()->m_FOV);
    // A looping shot takes 30 s per loop at playback speed 1.
    Shot.bLoop = TRUE;
    g_CameraMgr.SetCinemaCamera(Shot);
    EXPECT_FLOAT_EQ(30.0f, g_CameraMgr.m_ShotDuration);
}

TEST(camera_influence, DelayOfOneSecondTakesOverAfterThirtySteps)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0));
    camharness_volume* pVol = H.Volume(bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
    camera_influence* pInf = static_cast<camera_influence*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_INFLUENCE_TYPE_ID, 0)));
    pInf->m_Volume = pVol->GetGuid();
    pInf->Move(vector3(300, 200, 0), TRUE);
    H.Step(30);
    EXPECT_NE(CAMERA_MODE_INFLUENCE, g_CameraMgr.GetMode());
    H.Step();
    EXPECT_EQ(CAMERA_MODE_INFLUENCE, g_CameraMgr.GetMode());
    ExpectNear(vector3(300, 200, 0), g_CameraMgr.m_Desired);
    // Leaving the volume hands the camera back to the chase.
    H.Player(vector3(400, 0, 0));
    H.Step();
    EXPECT_EQ(CAMERA_MODE_CHASE, g_CameraMgr.GetMode());
}

TEST(camera_influence, OneShotTakesOneStepAndMinimumDistancePushesBack)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0));
    camharness_volume* pVol = H.Volume(bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
    camera_influence* pInf = static_cast<camera_influence*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_INFLUENCE_TYPE_ID, 0)));
    pInf->m_Volume = pVol->GetGuid();
    pInf->m_Delay = 0.0f;
    pInf->m_bOneShot = TRUE;
    EXPECT_TRUE(pInf->Test(PLAYER_GUID, CAMHARNESS_DT));
    EXPECT_FALSE(pInf->Test(PLAYER_GUID, CAMHARNESS_DT));
    // A path passing 50 from the player with a minimum of 200: pushed back to 200.
    camera_path* p = MakePath(H);
    pInf->m_Path = p->GetGuid();
    pInf->m_MinDistance = 200.0f;
    H.Player(vector3(100, 50, 0));
    const vector3 C = pInf->GetCameraPosition(PLAYER_GUID);
    EXPECT_NEAR(200.0f, (C - vector3(100, 50, 0)).Length(), 0.05f);
}

// A camera influence whose position lies beyond the room's wall: the eye is
// stopped at the wall and never reaches the goal, yet it settles there (the
// level scripts that wait for the camera to settle go on), while it still
// counts as on its way during its flight. A goal inside the room settles by
// reaching it.
TEST(camera_influence, AGoalBeyondAWallSettlesWhereTheEyeIsStopped)
{
    struct row
    {
        const char* pName;
        vector3 Goal;
        bool bBeyond;
    } Rows[] = {{"beyond the wall behind the player", vector3(0, 200, 800), true},
                {"beyond the wall, off to the side", vector3(300, 250, 900), true},
                {"inside the room", vector3(0, 200, 150), false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        camera_harness H;
        H.Room(); // walls at +-500
        H.Player(vector3(0, 0, 400), CAMERA_PI); // 100 from the wall z = 500, facing away from it
        H.Step(30);
        ASSERT_EQ(CAMERA_MODE_CHASE, g_CameraMgr.GetMode());
        camharness_volume* pVol = H.Volume(bbox(vector3(-100, -100, 300), vector3(100, 200, 480)));
        camera_influence* pInf = static_cast<camera_influence*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_INFLUENCE_TYPE_ID, 0)));
        pInf->m_Volume = pVol->GetGuid();
        pInf->m_Delay = 0.0f;
        pInf->Move(R.Goal, TRUE);
        H.Step();
        ASSERT_EQ(CAMERA_MODE_INFLUENCE, g_CameraMgr.GetMode());
        EXPECT_TRUE(g_CameraMgr.IsFarFromDesired()) << "on its way";
        s32 Settled = -1;
        for (s32 i = 0; i < 90 && Settled < 0; i++)
        {
            H.Step();
            if (!g_CameraMgr.IsFarFromDesired())
                Settled = i;
        }
        EXPECT_GE(Settled, 0) << "never settled";
        const vector3 Eye = H.Camera()->GetPosition();
        EXPECT_LT(Eye.z, 500.0f) << "inside the room";
        if (R.bBeyond)
        {
            EXPECT_GT((Eye - g_CameraMgr.m_Desired).Length(), g_CameraMgr.GetTuning().SettleDistance)
                << "the goal itself stays out of reach";
        }
        // Settled it stays settled while nothing moves.
        H.Step(10);
        EXPECT_FALSE(g_CameraMgr.IsFarFromDesired());
    }
}

// A view that looks at a point far behind him hands the camera back to the
// keys' chase as he leaves its volume (as in the dragon's hall, where he is
// 50 wide and the chase keeps at least 200 from him). The chase's look-at
// point eases from the view's toward him and its goal lies behind that
// point, so the eye's first steps would pass through him; its way round him
// runs into the wall beside it. Looking down on him more steeply from there,
// the eye flew up over him while it still faced the view's far point, and
// his head left the picture's foot for three frames. It now waits until the
// look-at point has come near enough him for that way to show him: his head
// stays in the picture in every frame.
TEST(camera_influence, HandedBackToTheChaseTheEyeKeepsHisHeadInThePicture)
{
    camera_tuning Tuning = g_CameraMgr.GetDefaultTuning(); // outlives the harness, which gives back the default
    Tuning.AutoMinDist_PC = 200.0f;
    camera_harness H;
    g_CameraMgr.SetTuning(&Tuning);
    const f32 WallZ = 273.0f;
    H.Quad(vector3(-1500, 0, -1500), vector3(1500, 0, -1500), vector3(1500, 0, 1500), vector3(-1500, 0, 1500));
    H.Quad(vector3(-1500, 0, WallZ), vector3(1500, 0, WallZ), vector3(1500, 500, WallZ), vector3(-1500, 500, WallZ));
    H.Env.Info.bPCSteering = TRUE;
    const vector3 Feet(0, 0, 0);
    camharness_player* pPlayer = static_cast<camharness_player*>(H.Player(Feet, CAMERA_PI / 2.0f)); // facing +x
    pPlayer->SetBox(bbox(vector3(-25, 0, -25), vector3(25, 100, 25)));
    pPlayer->Move(Feet, TRUE); // his world box taken
    g_CameraMgr.ResetCamera(TRUE);
    H.Step(5);
    // The view's eye in front of him, by the wall; it looks at a point far behind him.
    camharness_volume* pVol = H.Volume(bbox(vector3(-100, -100, -100), vector3(100, 200, 100)));
    camharness_volume* pFar = H.Volume(bbox(vector3(-495, 215, -514), vector3(-455, 255, -474)));
    camera_influence* pInf = static_cast<camera_influence*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_INFLUENCE_TYPE_ID, 0)));
    pInf->m_Volume = pVol->GetGuid();
    pInf->m_Delay = 0.0f;
    pInf->m_LookAt = pFar->GetGuid();
    pInf->Move(vector3(157, 150, 200), TRUE);
    H.Step(60);
    ASSERT_EQ(CAMERA_MODE_INFLUENCE, g_CameraMgr.GetMode());
    pVol->Move(vector3(1000, 0, 1000), TRUE); // he has left it
    view View;
    View.SetViewport(0, 0, 639, 479);
    for (s32 i = 0; i < 15; i++)
    {
        H.Step();
        ASSERT_EQ(CAMERA_MODE_CHASE, g_CameraMgr.GetMode());
        camera* pCam = H.Camera();
        pCam->GetView(View);
        const vector3 Eye = pCam->GetPosition();
        f32 Near = 0.0f, Far = 0.0f;
        View.GetZLimits(&Near, &Far);
        for (const f32 Up : {90.0f, 100.0f}) // his focus and the top of his head
        {
            vector3 S;
            View.PointToScreen(&S, Feet + vector3(0, Up, 0), VIEW_SPACE_WORLD);
            EXPECT_TRUE(S.z > Near && S.x >= 0.0f && S.x <= 639.0f && S.y >= 0.0f && S.y <= 479.0f)
                << "step " << i << ", " << Up << " up: at " << S.x << " " << S.y << " " << S.z << ", the eye at "
                << Eye.x << " " << Eye.y << " " << Eye.z;
        }
        EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(Eye)) << "step " << i;
    }
    EXPECT_LT((H.Camera()->GetPosition() - g_CameraMgr.m_Desired).Length(), 50.0f) << "come round behind him";
}

TEST(camera_modifier, OverlappingModifiersSwitchOnlyWhenTheTrackedOneIsLeft)
{
    camera_harness H;
    H.Player(vector3(-150, 0, 0));
    auto MakeMod = [](const bbox& Box, f32 Size) {
        camera_modifier* p = static_cast<camera_modifier*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_MODIFIER_TYPE_ID, 0)));
        prop_query Q;
        Q.SetBBox(Box);
        EXPECT_TRUE(p->SetProperty("LocalBBox", Q));
        p->Move(vector3(0, 0, 0), TRUE);
        p->m_Tuning.CameraSize = Size;
        return p;
    };
    camera_modifier* A = MakeMod(bbox(vector3(-200, -50, -50), vector3(50, 200, 50)), 21.0f);
    camera_modifier* B = MakeMod(bbox(vector3(0, -50, -50), vector3(300, 200, 50)), 22.0f);
    EXPECT_EQ(&B->m_Tuning, &g_CameraMgr.GetTuning()); // the last created took over
    H.Step();
    EXPECT_EQ(&A->m_Tuning, &g_CameraMgr.GetTuning());
    H.Player(vector3(25, 0, 0)); // the overlap: A is kept
    H.Step();
    EXPECT_EQ(&A->m_Tuning, &g_CameraMgr.GetTuning());
    H.Player(vector3(200, 0, 0)); // out of A, still in B: B in the same step
    H.Step();
    EXPECT_EQ(&B->m_Tuning, &g_CameraMgr.GetTuning());
    // Editing the chase offset writes into the block in use.
    prop_query Q = FloatQ(50.0f);
    EXPECT_EQ(1, g_CameraMgr.SetProperty("CameraMgr\\ChaseOffset\\Y", Q));
    EXPECT_EQ(50.0f, B->m_Tuning.ChaseOffset.y);
    EXPECT_EQ(0.0f, g_CameraMgr.GetDefaultTuning().ChaseOffset.y);
    // Destroying the modifier in use hands the camera back to the default block at once.
    g_ObjMgr.DestroyObject(B->GetGuid());
    EXPECT_EQ(&g_CameraMgr.GetDefaultTuning(), &g_CameraMgr.GetTuning());
    H.Step();
    EXPECT_EQ(&g_CameraMgr.GetDefaultTuning(), &g_CameraMgr.GetTuning());
}

// A saved state's restore (his respawn) put the default block in use but
// left the room's modifier tracked: while he stood in it the modifier's
// block never came back (its chase distance among it, the keys' camera
// coming to 100 instead of 200, where he is drawn see-through).
TEST(camera_modifier, ARestoredStateGivesBackTheModifierHeStandsIn)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0));
    camera_modifier* p =
        static_cast<camera_modifier*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_MODIFIER_TYPE_ID, 0)));
    prop_query Q;
    Q.SetBBox(bbox(vector3(-500, -50, -500), vector3(500, 500, 500)));
    ASSERT_TRUE(p->SetProperty("LocalBBox", Q));
    p->Move(vector3(0, 0, 0), TRUE);
    p->m_Tuning.AutoMinDist_PC = 200.0f;
    H.Step();
    ASSERT_EQ(&p->m_Tuning, &g_CameraMgr.GetTuning());
    g_CameraMgr.OnLevelReset();
    EXPECT_EQ(&g_CameraMgr.GetDefaultTuning(), &g_CameraMgr.GetTuning()) << "the restore's default block";
    H.Step();
    EXPECT_EQ(&p->m_Tuning, &g_CameraMgr.GetTuning()) << "the modifier he stands in, at the next step";
    EXPECT_EQ(200.0f, g_CameraMgr.GetTuning().AutoMinDist_PC);
}

TEST(camera_object, FadesABlockingCameraFadeObjectTo128AndBackAt255ASecond)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0));
    camera* pCam = H.Camera();
    g_CameraMgr.m_Flags = CAMERA_FLAG_FADE_BLOCKERS | CAMERA_FLAG_FREE_MOVE;
    pCam->SetMoveParams(15, 1500, 1250, 15, 10000, 1);
    pCam->Snap(vector3(0, 50, -400), vector3(0, 50, 0), 0, 1.2f, 10, 1000);
    camharness_geom* pTree =
        H.Quad(vector3(-50, 0, -200), vector3(50, 0, -200), vector3(50, 200, -200), vector3(-50, 200, -200), true);
    for (s32 i = 0; i < 20; i++)
        pCam->OnAdvanceLogic(CAMHARNESS_DT);
    EXPECT_EQ(128, pTree->GetAlpha());
    EXPECT_FALSE(pCam->m_bObstructed);
    // It stops blocking: back to 255 within about a second (8 per step at 30 Hz).
    pTree->Move(vector3(1000, 0, 0), FALSE);
    s32 Steps = 0;
    while (pTree->GetAlpha() < 255 && Steps < 60)
    {
        pCam->OnAdvanceLogic(CAMHARNESS_DT);
        Steps++;
    }
    EXPECT_EQ(255, pTree->GetAlpha());
    EXPECT_NEAR(17, Steps, 1); // 127 levels at 8 a step
    EXPECT_TRUE(pCam->m_Blocking.empty());
    // A wall without the fade flag obstructs.
    H.Quad(vector3(-50, 0, -100), vector3(50, 0, -100), vector3(50, 200, -100), vector3(-50, 200, -100), false);
    pCam->OnAdvanceLogic(CAMHARNESS_DT);
    EXPECT_TRUE(pCam->m_bObstructed);
}

TEST(camera_tuning, DefaultsAndEveryKeyedFieldClampedToItsRange)
{
    camera_tuning T;
    camera_mgr::SetDefaultTuning(T);
    EXPECT_EQ(360.0f, T.AutoMinDist);
    EXPECT_EQ(15.0f, T.CameraSize);
    EXPECT_EQ(1.2566371f, T.ViewXFOV);
    EXPECT_EQ(100.0f, T.AutoMinDist_PC);
    EXPECT_EQ(2000.0f, T.PopDistance);
    EXPECT_EQ(vector3(20, -7, -35), T.FirstPersonOffset);
    EXPECT_EQ(vector3(-60, 220, 0), T.DeathOffset);
    s32 n = 0;
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    EXPECT_EQ(36, n);
    for (s32 i = 0; i < n; i++)
    {
        const camera_tuning_key& K = pKeys[i];
        SCOPED_TRACE(K.pKey);
        prop_query Out;
        if (K.Kind == CAMTUNE_BOOL)
        {
            prop_query Q;
            Q.SetBool(TRUE);
            EXPECT_TRUE(camera_SetTuningProperty(T, K.pKey, Q));
            EXPECT_TRUE(camera_GetTuningProperty(T, &Out, K.pKey));
            EXPECT_TRUE(Out.Data.Bool);
            continue;
        }
        if (K.Kind == CAMTUNE_VECTOR)
        {
            const std::string Y = std::string(K.pKey) + "\\Y";
            EXPECT_TRUE(camera_SetTuningProperty(T, Y.c_str(), FloatQ(-3.0f)));
            EXPECT_TRUE(camera_GetTuningProperty(T, &Out, Y.c_str()));
            EXPECT_EQ(-3.0f, Out.Data.Float);
            continue;
        }
        for (f32 v : {-1e30f, 1e30f})
        {
            EXPECT_TRUE(camera_SetTuningProperty(T, K.pKey, FloatQ(v)));
            EXPECT_TRUE(camera_GetTuningProperty(T, &Out, K.pKey));
            EXPECT_EQ(v < 0 ? K.Min : std::min(K.Max, 1e30f), Out.Data.Float);
        }
    }
    EXPECT_FALSE(camera_SetTuningProperty(T, "TrailDistance", FloatQ(1.0f))); // no key
}

TEST(camera_levels, ModifierInfluenceAndPathRoundTripThroughTheirLevelData)
{
    camera_harness H;
    dumkin_test::temp_dir Dir;
    camera_modifier* pMod = static_cast<camera_modifier*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_MODIFIER_TYPE_ID, 0)));
    pMod->m_Tuning.AutoMinDist = 222.0f;
    pMod->m_Tuning.ManualInvertPitch = TRUE;
    pMod->m_Tuning.LookSpring.Set(1, 2, 3);
    pMod->Move(vector3(5, 6, 7), TRUE);
    camera_influence* pInf = static_cast<camera_influence*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_INFLUENCE_TYPE_ID, 0)));
    pInf->SetName("Inf");
    pInf->m_Volume = 0x1234;
    pInf->m_Delay = 0.5f;
    pInf->m_bOneShot = TRUE;
    pInf->Move(vector3(1, 2, 3), TRUE);
    camera_path* pPath = MakePath(H, 4);
    pPath->m_PlaySpeed = 2.0f;
    pPath->m_pKeys[3].Ori[1] = -1234;

    auto Save = [](object* A, object* B, object* C, const std::string& Path) {
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("CameraModifier", 1);
        A->OnExport(Out);
        Out.AddEndLine();
        Out.AddHeader("CameraInfluence", 1);
        B->OnExport(Out);
        Out.AddEndLine();
        Out.AddHeader("CameraPath", 1);
        C->OnExport(Out);
        Out.Close();
    };
    auto Load = [](const std::string& Path, object** pOut) {
        bin_in In;
        EXPECT_TRUE(In.OpenFile(Path.c_str()));
        const s32 Types[] = {CAMERA_MODIFIER_TYPE_ID, CAMERA_INFLUENCE_TYPE_ID, CAMERA_PATH_TYPE};
        for (s32 i = 0; i < 3; i++)
        {
            EXPECT_TRUE(In.ReadHeader());
            EXPECT_TRUE(In.ReadFields());
            pOut[i] = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(Types[i], 0));
            pOut[i]->OnImport(In);
        }
    };
    const std::string First = Dir.File("first.export"), Second = Dir.File("second.export");
    Save(pMod, pInf, pPath, First);
    object* Loaded[3] = {};
    Load(First, Loaded);
    Save(Loaded[0], Loaded[1], Loaded[2], Second);
    EXPECT_EQ(dumkin_test::ReadFileBytes(First), dumkin_test::ReadFileBytes(Second));
    camera_modifier* M2 = static_cast<camera_modifier*>(Loaded[0]);
    EXPECT_EQ(222.0f, M2->m_Tuning.AutoMinDist);
    EXPECT_TRUE(M2->m_Tuning.ManualInvertPitch);
    EXPECT_EQ(vector3(1, 2, 3), M2->m_Tuning.LookSpring);
    camera_influence* I2 = static_cast<camera_influence*>(Loaded[1]);
    EXPECT_EQ(0x1234u, I2->m_Volume);
    EXPECT_EQ(0.5f, I2->m_Delay);
    camera_path* P2 = static_cast<camera_path*>(Loaded[2]);
    EXPECT_EQ(4, P2->m_KeyCount);
    EXPECT_EQ(-1234, P2->m_pKeys[3].Ori[1]);
    EXPECT_EQ(2.0f, P2->m_PlaySpeed);
    ExpectNear(pPath->EvaluatePosition(0.5f), P2->EvaluatePosition(0.5f), 1e-3f);
}

// The level's globals hand the chase offset to the block in use: the default
// block is filled with the defaults first, but a camera modifier made before
// the globals keeps the tuning of its own level data.
TEST(camera_levels, TheGlobalsChaseOffsetLeavesAModifiersOwnTuning)
{
    camera_harness H;
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("globals.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("CameraMgr", 1);
        Out.AddVector3("ChaseOffset", vector3(1, 2, 3));
        Out.AddEndLine();
        Out.Close();
    }
    auto Import = [&Path] {
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        g_CameraMgr.OnImport(In);
    };
    camera_modifier* pMod = static_cast<camera_modifier*>(
        g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_MODIFIER_TYPE_ID, 0)));
    pMod->m_Tuning.AutoMinDist_PC = 200.0f;
    pMod->m_Tuning.FirstPersonOffset.Set(-2, 0, 4);
    pMod->OnInit(); // its block is the one in use
    Import();
    EXPECT_EQ(200.0f, pMod->m_Tuning.AutoMinDist_PC);
    EXPECT_EQ(vector3(-2, 0, 4), pMod->m_Tuning.FirstPersonOffset);
    EXPECT_EQ(vector3(1, 2, 3), pMod->m_Tuning.ChaseOffset);

    g_CameraMgr.RestoreDefaultTuning();
    g_CameraMgr.GetTuning().AutoMinDist_PC = 50.0f;
    Import();
    EXPECT_EQ(100.0f, g_CameraMgr.GetTuning().AutoMinDist_PC) << "the default block starts from the defaults";
    EXPECT_EQ(vector3(1, 2, 3), g_CameraMgr.GetTuning().ChaseOffset);
}

TEST(camera_levels, KeyTableWithAnImpossibleCountIsRefused)
{
    camera_harness H;
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("bad.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("CameraPath", 1);
        Out.AddVector3("Pos", vector3(0, 0, 0));
        Out.AddEndLine();
        Out.AddHeader("Keyframes", -4);
        Out.Close();
    }
    camharness_log Log;
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    camera_path* p = static_cast<camera_path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMERA_PATH_TYPE, 0)));
    p->OnImport(In);
    EXPECT_EQ(0, p->m_KeyCount);
    EXPECT_NE(std::string::npos, Log.Text().find("camera_path::OnImport"));
}

TEST(camera_mgr, ChaseFollowsThePlayerInTheTestRoomAndMissingTargetsLeaveTheGoal)
{
    camera_harness H;
    H.Room();
    H.Player(vector3(0, 0, 0), 0.0f);
    g_CameraMgr.ResetCamera(TRUE);
    H.Step(60);
    // Behind the player (yaw 0 looks along +z), inside the room, looking at the focus point.
    const vector3 P = H.Camera()->GetPosition();
    EXPECT_LT(P.z, -100.0f);
    EXPECT_GT(P.z, -500.0f);
    EXPECT_NEAR(70.0f, g_CameraMgr.m_LookAt.y, 1.0f);
    // The player walks toward the back wall: the camera stays inside the room.
    for (s32 i = 0; i < 60; i++)
    {
        H.Player(vector3(0, 0, -5.0f * i), 0.0f);
        H.Step();
    }
    EXPECT_GT(H.Camera()->GetPosition().z, -500.0f);
    // Target mode with a missing enemy: the goal stays as it was.
    H.Env.Info.bLockedOn = TRUE;
    H.Env.Info.TargetIndex = 3; // entry is zero
    const vector3 D = g_CameraMgr.m_Desired;
    H.Step();
    EXPECT_EQ(CAMERA_MODE_TARGET, g_CameraMgr.GetMode());
    EXPECT_EQ(D, g_CameraMgr.m_Desired);
}


// Locked on, the eye stands back behind him on the line from the enemy. With
// a wall at his back that line runs into the wall: held short there the eye
// was lifted over his head, looking straight down on him, the enemy out of
// the picture; it now swings round him along the wall to where it stands
// back. In the open it keeps straight behind him.
TEST(camera_mgr, LockedOnWithAWallAtHisBackTheEyeSwingsAlongIt)
{
    const struct
    {
        const char* pName;
        f32 PlayerZ;
        bool bSwings;
    } Rows[] = {{"in the open", 0.0f, false}, {"a wall 30 behind him", -470.0f, true}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        camera_harness H;
        H.Room(); // walls at +-500
        H.Player(vector3(0, 0, R.PlayerZ), 0.0f);
        camharness_volume* pEnemy = H.Volume(bbox(vector3(-20, 0, -20), vector3(20, 60, 20)));
        pEnemy->Move(vector3(-150, 0, R.PlayerZ + 350), TRUE);
        g_CameraMgr.ResetCamera(TRUE);
        H.Step(10);
        H.Env.Info.bLockedOn = TRUE;
        H.Env.Info.TargetIndex = 0;
        H.Env.Info.Targets[0] = pEnemy->GetGuid();
        H.Step(90);
        ASSERT_EQ(CAMERA_MODE_TARGET, g_CameraMgr.GetMode());
        const vector3 Eye = H.Camera()->GetPosition(), Feet(0, 0, R.PlayerZ);
        const f32 Back = q_sqrt((Eye.x - Feet.x) * (Eye.x - Feet.x) + (Eye.z - Feet.z) * (Eye.z - Feet.z));
        EXPECT_GE(Back, 150.0f) << "stands back from him, not over his head";
        EXPECT_GT(Eye.z, -500.0f) << "inside the room";
        // Straight behind him the eye lies on the line from the enemy through him.
        const vector3 ToEnemy = pEnemy->GetPosition() - Feet, ToEye = Eye - Feet;
        const f32 Off = q_atan2(ToEnemy.x * ToEye.z - ToEnemy.z * ToEye.x, -(ToEnemy.x * ToEye.x + ToEnemy.z * ToEye.z));
        if (R.bSwings)
            EXPECT_GT(std::fabs(Off), 0.3f) << "swung round him along the wall";
        else
            EXPECT_LT(std::fabs(Off), 0.05f) << "straight behind him";
    }
}

// The chase camera with a wall close at his back: straight behind him the
// wall held the eye short, and it rose until it looked straight down on his
// head, what he faced out of the picture. Stepped through the manager it
// now stands back from him along the wall, no steeper than the manual
// limit; the keys' chase comes back straight behind him once he steps away
// from the wall.
TEST(camera_mgr, WithAWallAtHisBackTheChaseEyeStandsBackAlongIt)
{
    for (const qbool bPCSteering : {FALSE, TRUE})
    {
        SCOPED_TRACE(bPCSteering ? "keys" : "stick");
        camera_harness H;
        H.Room(); // walls at +-500
        H.Env.Info.bPCSteering = bPCSteering;
        object* pPlayer = H.Player(vector3(0, 0, -470), 0.0f); // the wall 30 behind him
        g_CameraMgr.ResetCamera(TRUE);
        H.Step(60);
        const vector3 Feet = pPlayer->GetPosition(), Eye = H.Camera()->GetPosition();
        const vector3 V = Eye - g_CameraMgr.m_LookAt;
        const f32 Back = q_sqrt((Eye.x - Feet.x) * (Eye.x - Feet.x) + (Eye.z - Feet.z) * (Eye.z - Feet.z));
        EXPECT_GE(Back, 80.0f) << "stands back from him, not over his head";
        EXPECT_LE(q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z)), g_CameraMgr.GetTuning().ManualMaxPitch + 0.01f)
            << "no steeper than the manual limit";
        EXPECT_GT(Eye.z, -500.0f) << "inside the room";
        EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(Eye));
        if (!bPCSteering)
            continue;
        EXPECT_GT(std::fabs(Eye.x), 60.0f) << "turned along the wall";
        for (s32 i = 1; i <= 40; i++)
        {
            H.Player(vector3(0, 0, -470.0f + 10.0f * i), 0.0f);
            H.Step();
        }
        H.Step(30);
        EXPECT_LT(std::fabs(H.Camera()->GetPosition().x), 5.0f) << "straight behind him again";
    }
}

// A character standing across the line from the chase eye to him, he
// standing still: the eye stays where it is, straight behind him (it swung
// round him, jolting in a frame where it ended its turn, while he stood).
TEST(camera_mgr, ACharacterStandingBetweenLeavesTheChaseEyeWhereItIs)
{
    for (const qbool bPCSteering : {FALSE, TRUE})
    {
        SCOPED_TRACE(bPCSteering ? "keys" : "stick");
        camera_harness H;
        object* pPlayer = camtest_ChaseBehind(H, bPCSteering, 60);
        const vector3 Eye0 = H.Camera()->GetPosition(), Middle = pPlayer->GetBBox().GetCenter();
        const vector3 At = Eye0 + (Middle - Eye0) * 0.6f;
        object* pCharacter = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMTEST_CHARACTER_TYPE, 0));
        pCharacter->Move(vector3(At.x, 0, At.z), TRUE);
        g_CollisionMgr.LOSSetup(0, &Eye0, &Middle, OBJECT_ATTR_NPC);
        ASSERT_TRUE(g_CollisionMgr.CheckCollisions()) << "the character stands across the line";
        for (s32 i = 0; i < 45; i++)
        {
            SCOPED_TRACE(i);
            H.Step();
            ExpectNear(Eye0, H.Camera()->GetPosition(), 0.5f);
        }
    }
}

// The camera's sweeps pass through characters. A big one behind him (a
// dragon he runs from, its body where the chase eye stands) filled the
// picture with its inside: the eye now stops at its body as at a wall. A
// character whose box holds him and the eye (before the dragon's jaws, its
// box its whole length) leaves an eye out of its body where it is.
TEST(camera_mgr, TheEyeKeepsOutOfACharactersBody)
{
    const struct
    {
        const char* pName;
        bool bAtTheEye; // the body round the eye (its box just round it), else a box holding him, the body ahead of him
    } Rows[] = {{"a body where the eye stands", true}, {"a box that holds him, the body beyond him", false}};
    for (const auto& R : Rows)
        for (const qbool bPCSteering : {FALSE, TRUE})
        {
            SCOPED_TRACE(R.pName);
            SCOPED_TRACE(bPCSteering ? "keys" : "stick");
            camera_harness H;
            object* pPlayer = camtest_ChaseBehind(H, bPCSteering, 60);
            const vector3 Eye0 = H.Camera()->GetPosition();
            camtest_character* pCharacter = static_cast<camtest_character*>(
                g_ObjMgr.LockObject(g_ObjMgr.CreateObject(CAMTEST_CHARACTER_TYPE, 0)));
            const f32 Radius = 80.0f;
            if (R.bAtTheEye)
            {
                pCharacter->BodyAt.Set(0, 0, 0);
                pCharacter->SetBox(bbox(vector3(-Radius, -Radius, -Radius), vector3(Radius, Radius, Radius)));
                pCharacter->Move(Eye0, TRUE);
            }
            else
            {
                pCharacter->BodyAt.Set(0, 60, 300);
                pCharacter->SetBox(bbox(vector3(-450, 0, -100), vector3(450, 300, 500)));
                pCharacter->Move(vector3(0, 0, pPlayer->GetPosition().z), TRUE);
            }
            pCharacter->BodyRadius = Radius;
            const vector3 Body = pCharacter->GetPosition() + pCharacter->BodyAt;
            if (R.bAtTheEye)
            {
                EXPECT_TRUE(g_CameraMgr.IsInCharacter(Eye0)) << "the eye stands in its body";
            }
            H.Step(30);
            const vector3 Eye = H.Camera()->GetPosition();
            EXPECT_GE((Eye - Body).Length(), Radius) << "out of its body: " << Eye.x << " " << Eye.y << " " << Eye.z;
            EXPECT_TRUE(g_CameraMgr.IsClearOfPlayer(Eye)) << "and clear of him";
            if (!R.bAtTheEye)
            {
                EXPECT_NEAR(Eye0.x, Eye.x, 5.0f) << "in its box, out of its body: left where it was";
            }
        }
}

// Camera-down held until the ground stops the eye at his feet left it there
// for good, looking up at him from the floor (the keys' chase keeps the pitch
// the keys gave it; the stick's keeps its eye while he stands): let go, the
// eye rises back level with his focus.
TEST(camera_mgr, AnEyeLoweredIntoTheFloorRisesBackLevelOnceLetGo)
{
    for (const qbool bPCSteering : {FALSE, TRUE})
    {
        SCOPED_TRACE(bPCSteering ? "keys" : "stick");
        camera_harness H;
        object* pPlayer = camtest_ChaseBehind(H, bPCSteering, 30);
        H.Env.Info.bSteeringKey = TRUE;
        for (s32 i = 0; i < 18; i++)
        {
            g_CameraMgr.AddManualRotation(vector2(0.0f, -1.0f), CAMHARNESS_DT);
            H.Step();
        }
        const f32 Focus = g_CameraMgr.m_LookAt.y;
        EXPECT_LT(g_CameraMgr.m_Desired.y, 40.0f) << "the ground holds the lowered eye at his feet";
        H.Env.Info.bSteeringKey = FALSE;
        H.Step(60);
        const f32 Eye = H.Camera()->GetPosition().y;
        // The keys' chase keeps the level pitch; the stick's goes on from
        // level up to the pitch it keeps as he goes.
        if (bPCSteering)
            EXPECT_NEAR(Focus, Eye, 5.0f) << "risen back level with his focus, no higher";
        else
            EXPECT_GE(Eye, Focus - 5.0f) << "risen back at least level with his focus";
        EXPECT_GT((H.Camera()->GetPosition() - pPlayer->GetPosition()).Length(), 80.0f) << "standing back from him";
    }
}

// A slide shorter than the trail distance: the trail camera keeps the
// distance it had when the slide began and follows him from the first steps
// instead of waiting until he is TrailDistance away.
TEST(camera_mgr, TheTrailCameraFollowsAShortSlideAtOnce)
{
    camera_harness H;
    H.Player(vector3(0, 0, 0), 0.0f);
    g_CameraMgr.ResetCamera(TRUE);
    H.Step(30);
    const vector3 Start = H.Camera()->GetPosition();
    const f32 Distance = (Start - g_CameraMgr.m_LookAt).Length();
    ASSERT_LT(Distance, g_CameraMgr.GetTuning().TrailDistance);
    H.Env.Info.State = CAMERA_PLAYER_SLIDING;
    for (s32 i = 1; i <= 15; i++)
    {
        H.Player(vector3(0, -8.0f * i, 12.0f * i), 0.0f); // down a slope, half a metre a second
        H.Step();
    }
    EXPECT_EQ(CAMERA_MODE_TRAIL, g_CameraMgr.GetMode());
    const vector3 Now = H.Camera()->GetPosition();
    EXPECT_GT((Now - Start).Length(), 80.0f) << "the camera moved with him";
    EXPECT_NEAR((Now - (vector3(0, -120, 180) + g_CameraMgr.GetFocusOffset(H.Player(vector3(0, -120, 180)), FALSE)))
                    .Length(),
                Distance, 60.0f)
        << "about the distance it had";
    H.Env.Info.State = 0;
}

TEST(camera_mgr, WithoutAPlayerTheCameraRidesTheFirstPathUntilAPlayerExists)
{
    camera_harness H;
    H.Env.bPlayer = false;
    camera_path* p = MakePath(H);
    H.Step();
    EXPECT_EQ(CAMERA_MODE_PATH_SHOT, g_CameraMgr.GetMode());
    EXPECT_FLOAT_EQ(30.0f, g_CameraMgr.m_ShotDuration);
    H.Step(15 * 30 - 1); // half a loop: the middle key
    ExpectNear(p->EvaluatePosition(0.5f), H.Camera()->GetPosition(), 0.5f);
    H.Env.bPlayer = true;
    H.Player(vector3(0, 0, 0));
    H.Step();
    EXPECT_EQ(CAMERA_MODE_CHASE, g_CameraMgr.GetMode());
}
