// Camera step cost: one 30 Hz camera step (the camera object's move and the
// manager's chase rule with its collision-tested moves, look-ahead and
// line-of-sight correction) while a player walks through a level of 50,000
// collision triangles, against the same step with camera collision off (the
// free-move flag) as the reference. Prints microseconds per step.
#include "bench_level.h"
#include "bench_ratio.h"

#include "Support/CameraMgr/CameraMgr.h"
#include "Support/CameraMgr/CameraObjects.h"
#include "Support/CollisionMgr/CollMesh.h"
#include "Support/CollisionMgr/CollisionMgr.h"
#include "Support/CollisionMgr/PolyCache.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Wemble/Wemble.h"
#include "Support/SpatialDBase/SpatialDBase.h"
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
constexpr s32 CAMB_TYPE = 67;
constexpr f32 CAMB_DT = 1.0f / 30.0f;

class camb_player : public object
{
public:
    camb_player() { m_LocalBBox = bbox(vector3(-20, 0, -20), vector3(20, 100, 20)); }
};
object_desc s_CambPlayerDesc(OBJECT_TYPE_PLAYER, "Wemble", obj_CreateInstance<camb_player>, 0x1, sizeof(camb_player),
                             FALSE);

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
    bench_collision_level Level;
    std::vector<vector3> Path;
    camb_env Env;
    s32 Triangles = 0;
    size_t Next = 0;

    camb_level()
    {
        q_DebugMsgMute(TRUE);
        Level.Build(CAMB_TRIANGLES, 7, CAMB_TYPE, 0x1000);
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
        g_ObjMgr.CreateObject(OBJECT_TYPE_PLAYER, PLAYER_GUID);
        g_CameraMgr.SetEnv(&Env);
        g_CameraMgr.Init();
        MovePlayer();
        g_CameraMgr.ResetCamera(TRUE);
    }
    void MovePlayer()
    {
        object* p = g_ObjMgr.LockObject(PLAYER_GUID);
        const vector3& A = Path[Next % Path.size()];
        const vector3& B = Path[(Next + 1) % Path.size()];
        p->Move(A, FALSE);
        p->SetRotation(radian3(0, std::atan2(B.x - A.x, B.z - A.z), 0));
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
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    camb_level& L = camb_Level();
    std::printf("%zu meshes, %d triangles\n", L.Level.Meshes.size(), L.Triangles);
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double With = Reporter.Time("BM_CameraChaseStep"), Without = Reporter.Time("BM_CameraChaseStepNoCollision");
    if (With > 0 && Without > 0)
        std::printf("\nCamera chase step: %.1f us with collision, %.1f us without (%.2f x)\n", With, Without,
                    With / Without);
    benchmark::Shutdown();
    return 0;
}
