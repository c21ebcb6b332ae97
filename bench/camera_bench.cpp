// Camera step cost: one 30 Hz camera step (the camera object's move and the
// manager's chase rule with its collision-tested moves, look-ahead and
// line-of-sight correction) while the player (the engine's own player object,
// carried along a wandering path) walks through a level of 50,000 collision
// triangles, against the same step with camera collision off (the
// free-move flag) as the reference. Prints microseconds per step.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_player.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "collmesh_writer.h"
#include "q_debug.h"
#include "q_matrix.h"
#include "q_random.h"
#include "q_reader.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr s32 CAMB_TRIANGLES = 50000;
constexpr f32 CAMB_DT = 1.0f / 30.0f;

class camb_env : public camera_env
{
public:
    object* GetPlayer() override { return g_ObjMgr.LockObject(PLAYER_GUID); }
    qbool GetPlayerInfo(camera_player_info& Out) override
    {
        Out = camera_player_info();
        return GetPlayer() ? TRUE : FALSE;
    }
    f32 GetFarClip() override { return 20000.0f; }
};

struct camb_level
{
    bench_player_data Player{"dumkin_camera_bench"};
    bench_collision_level Level;
    wemble* pPlayer = nullptr;
    std::vector<vector3> Path;
    camb_env Env;
    s32 Triangles = 0;
    size_t Next = 0;

    camb_level()
    {
        q_DebugMsgMute(TRUE);
        Level.Build(CAMB_TRIANGLES, 7, 0x1000);
        for (bench_level_geom* p : Level.Objects)
            p->SetCameraCollision(TRUE);
        Triangles = Level.Triangles;
        // The player wanders over the level at running speed, 15 units a step.
        const f32 Extent = Level.Extent;
        qrandom R(3);
        vector3 At(Extent * 0.5f, 40.0f, Extent * 0.5f);
        f32 Heading = 0.0f;
        for (s32 s = 0; s < 4000; s++)
        {
            Heading += R.frand(-0.15f, 0.15f);
            At += vector3(std::sin(Heading) * 15.0f, 0, std::cos(Heading) * 15.0f);
            if (At.x < 300 || At.x > Extent - 300 || At.z < 300 || At.z > Extent - 300)
                Heading += 3.14159f;
            Path.push_back(At);
        }
        // The engine's player, carried along the path: its own logic is off
        // (the camera follows it; it does not walk by itself).
        pPlayer = Player.Make();
        if (!pPlayer)
            return;
        pPlayer->SetLogicOff(TRUE);
        g_CameraMgr.SetEnv(&Env);
        g_CameraMgr.Init();
        Start();
    }
    // The player at the start of the path and the camera behind him: placed
    // by one step without collision (a camera made at the origin would sweep
    // across the whole level to him), then collision on again.
    void Start()
    {
        Next = 0;
        g_CameraMgr.ResetCamera(TRUE);
        Step(false);
        g_CameraMgr.ResetCamera(TRUE);
        Next = 0;
    }
    void MovePlayer()
    {
        object* p = pPlayer;
        const vector3& A = Path[Next % Path.size()];
        const vector3& B = Path[(Next + 1) % Path.size()];
        const f32 Yaw = std::atan2(B.x - A.x, B.z - A.z);
        p->Move(A, FALSE);
        p->SetRotation(radian3(0, Yaw, 0));
        pPlayer->SetYaw(Yaw); // the facing the camera reads
        Next++;
    }
    void Step(bool bCollide)
    {
        MovePlayer();
        g_ObjMgr.AdvanceLogic(CAMB_DT);
        if (!bCollide)
            g_CameraMgr.m_Flags |= CAMERA_FLAG_FREE_MOVE;
        g_CameraMgr.OnAdvanceLogic(CAMB_DT);
    }
};

camb_level& camb_Level()
{
    static camb_level s_Level;
    return s_Level;
}

void BM_CameraChaseStep(benchmark::State& State)
{
    camb_level& L = camb_Level();
    for (auto _ : State)
        L.Step(true);
}
BENCHMARK(BM_CameraChaseStep)->Unit(benchmark::kMicrosecond);

void BM_CameraChaseStepNoCollision(benchmark::State& State)
{
    camb_level& L = camb_Level();
    for (auto _ : State)
        L.Step(false);
    g_CameraMgr.ResetCamera(TRUE); // the next run starts with collision on again
}
BENCHMARK(BM_CameraChaseStepNoCollision)->Unit(benchmark::kMicrosecond);

// The camera's places over Steps steps from the start of the path, with or
// without collision; the player's places beside them.
void camb_Run(bool bCollide, s32 Steps, std::vector<vector3>& Camera, std::vector<vector3>& Player)
{
    camb_level& L = camb_Level();
    L.Start();
    for (s32 s = 0; s < Steps; s++)
    {
        L.Step(bCollide);
        Camera.push_back(g_CameraMgr.GetPosition());
        Player.push_back(L.pPlayer->GetPosition());
    }
    L.Start();
}

// Before timing: the player is the engine's own, on the level's own
// geometry type, and the two steps agree as they must. Collision only ever
// keeps the camera from where it would go: until the first step where the
// collided camera is held, both stand in the same place (within
// CAMB_TOLERANCE), and at every step the collided camera is no farther from
// the player than the free one.
constexpr f32 CAMB_TOLERANCE = 0.01f;
constexpr s32 CAMB_CHECK_STEPS = 4000;

BENCH_CHECK(chase)
{
    camb_level& L = camb_Level();
    if (!L.Level.bOwnType || !L.pPlayer)
        return bench_Verdict(false, "%s", !L.pPlayer ? "no player of the player's type"
                                                     : "the level's geometry type id is another type's");
    std::vector<vector3> Held, Free, Player, PlayerFree;
    camb_Run(true, CAMB_CHECK_STEPS, Held, Player);
    camb_Run(false, CAMB_CHECK_STEPS, Free, PlayerFree);
    s32 Same = 0;
    while (Same < CAMB_CHECK_STEPS && (Held[size_t(Same)] - Free[size_t(Same)]).Length() <= CAMB_TOLERANCE)
        Same++;
    for (s32 i = 0; i < CAMB_CHECK_STEPS; i++)
    {
        const f32 dHeld = (Held[size_t(i)] - Player[size_t(i)]).Length(), dFree = (Free[size_t(i)] - Player[size_t(i)]).Length();
        if (!(dHeld <= dFree + CAMB_TOLERANCE))
            return bench_Verdict(false, "step %d: the collided camera stands %.3f from the player, the free one %.3f", i,
                                 double(dHeld), double(dFree));
    }
    return bench_Verdict(Same > 0, "the same place for the first %d of %d steps, never farther from the player after",
                         Same, CAMB_CHECK_STEPS);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    camb_level& L = camb_Level();
    std::printf("%zu meshes, %d triangles\n", L.Level.Meshes.size(), L.Triangles);
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        L.Player.Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double With = Reporter.Time("BM_CameraChaseStep"), Without = Reporter.Time("BM_CameraChaseStepNoCollision");
    if (With > 0 && Without > 0)
        std::printf("\nCamera chase step: %.1f us with collision, %.1f us without (%.2f x)\n", With, Without,
                    With / Without);
    L.Player.Release();
    benchmark::Shutdown();
    return 0;
}
