// One player step in a sample course: the collision test room with a steep
// slope, a block, water and the character kit's animations, the player
// running a circuit (turning, running, jumping now and then) through its
// whole per-step update: input, interaction checks, the logic and
// navigation states with their ground, wall and ledge probes, animation and
// the safe points. The reference in the same run is one collide-and-slide
// move of the player's cylinder per step along the same path. Prints
// microseconds per step (target under 200) and the ratio.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_player.h"
#include "bench_ratio.h"

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Water/Water.h"
#include "anim_kit_player.h"
#include "collmesh_writer.h"
#include "q_file.h"
#include "q_reader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr s32 WBN_STEPS = 300; // ten seconds of play per iteration
constexpr f32 WBN_DT = 1.0f / 30.0f;
// How far a move along the player's path may end from where the player went.
constexpr f32 WBN_TOLERANCE = 0.5f;

// The course's meshes: the level geometry objects of the other benchmarks.
object_desc s_WbnGeomDesc(BENCH_LEVEL_GEOM_TYPE, "BenchCourseGeom", obj_CreateInstance<bench_level_geom>, 0x1001,
                          sizeof(bench_level_geom), FALSE);

// A quad of two triangles, nine floats each, facing N.
void wbn_Quad(std::vector<float>& T, const vector3& a, const vector3& b, const vector3& c, const vector3& d)
{
    for (const vector3* v : {&a, &b, &c, &a, &c, &d})
    {
        T.push_back(v->x);
        T.push_back(v->y);
        T.push_back(v->z);
    }
}

struct wbn_course
{
    std::vector<std::unique_ptr<collmesh>> Meshes;
    bench_player_data* pPlayerData = nullptr;
    water* pWater = nullptr;
    wemble* p = nullptr;
    std::vector<vector3> Path;

    void AddMesh(const std::vector<float>& Tris)
    {
        std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(Tris, 1));
        qreader In(Raw.data(), Raw.size());
        std::unique_ptr<collmesh> Mesh(new collmesh);
        if (!Mesh->Load(In, "bench"))
            return;
        guid g = g_ObjMgr.CreateObject(BENCH_LEVEL_GEOM_TYPE, 0);
        bench_level_geom* q = static_cast<bench_level_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
        q->m_pMesh = Mesh.get();
        q->Move(vector3(0, 0, 0), TRUE);
        Meshes.push_back(std::move(Mesh));
    }

    wbn_course()
    {
        q_FileInit();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        g_PolyCache.Init();
        guid_Init();
        // The player's animations in a scratch resource root.
        pPlayerData = new bench_player_data("dumkin_wemble_bench");
        if (obj_GetTypeTable()[BENCH_LEVEL_GEOM_TYPE] != &s_WbnGeomDesc)
            return; // another type under the course's id: no course (the check says so)

        // The room, a steep slope, a block.
        AddMesh(collmesh_TestRoom());
        std::vector<float> T;
        wbn_Quad(T, {700, 0, 700}, {900, 0, 700}, {900, 300, 900}, {700, 300, 900});
        AddMesh(T);
        T.clear();
        wbn_Quad(T, {450, 120, 450}, {550, 120, 450}, {550, 120, 550}, {450, 120, 550});
        wbn_Quad(T, {450, 0, 450}, {450, 120, 450}, {550, 120, 450}, {550, 0, 450});
        AddMesh(T);
        // A pool of the engine's own water.
        pWater = dynamic_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
        if (pWater)
        {
            bbox Pool;
            Pool.Min = vector3(150, -100, 700);
            Pool.Max = vector3(350, 40, 900);
            pWater->SetBounds(Pool.GetCenter(), Pool);
        }

        p = pPlayerData->Make();
        if (!p)
            return;
        Reset();
        for (s32 i = 0; i < 60; i++)
            p->OnAdvanceLogic(WBN_DT);
        Reset();
        // The reference path: where the player went in one iteration.
        for (s32 s = 0; s < WBN_STEPS; s++)
        {
            Drive(s);
            p->OnAdvanceLogic(WBN_DT);
            Path.push_back(p->GetPosition());
        }
    }
    // Frees the course and the player's data; called from main().
    void Release()
    {
        if (pPlayerData)
            pPlayerData->Release();
        delete pPlayerData;
        pPlayerData = nullptr;
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
        Meshes.clear();
    }
    void Reset()
    {
        p->SetPosition(vector3(200, 2, 200));
        p->SetYaw(0.0f);
        p->SetSafePoints();
        p->m_bInputEnabled = 0;
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());
        WEMBLE_CHANGE_STATE(p, STATE_IDLE);
    }
    // The scripted stick: a slow circle at full run, a jump every two seconds.
    void Drive(s32 Step)
    {
        wemble_input& In = p->m_Input;
        const f32 t = static_cast<f32>(Step) * WBN_DT;
        In.KeyboardMove = 0;
        In.MoveMagnitude = 1.0f;
        In.MoveAngle = 1.5707964f + t * 0.6f;
        In.MoveX = std::cos(In.MoveAngle);
        In.MoveY = std::sin(In.MoveAngle);
        In.JumpPressed = (Step % 60) == 30 ? 1 : 0;
        In.JumpHeld = In.JumpPressed;
    }
};

wbn_course& wbn_Course()
{
    static wbn_course s_Course;
    return s_Course;
}

void BM_WembleStep(benchmark::State& State)
{
    wbn_course& C = wbn_Course();
    for (auto _ : State)
    {
        State.PauseTiming();
        C.Reset();
        State.ResumeTiming();
        for (s32 s = 0; s < WBN_STEPS; s++)
        {
            C.Drive(s);
            C.p->OnAdvanceLogic(WBN_DT);
        }
    }
}
BENCHMARK(BM_WembleStep)->Unit(benchmark::kMillisecond);

// One collide-and-slide move of the player's cylinder per step along the
// same path: from each place the player stood to the next. With pEnds, where
// each move ended.
void wbn_OneMoves(wbn_course& C, std::vector<vector3>* pEnds)
{
    vector3 Pos = C.p->GetPosition();
    for (s32 s = 0; s < WBN_STEPS; s++)
    {
        vector3 At = Pos;
        C.p->HandleMove(At, C.Path[s] - Pos, 0.0f, 0.7071068f, 0, TRUE, TRUE);
        if (pEnds)
            pEnds->push_back(At);
        Pos = C.Path[s];
    }
}

void BM_WembleOneMove(benchmark::State& State)
{
    wbn_course& C = wbn_Course();
    for (auto _ : State)
    {
        State.PauseTiming();
        C.Reset();
        State.ResumeTiming();
        wbn_OneMoves(C, nullptr);
    }
}
BENCHMARK(BM_WembleOneMove)->Unit(benchmark::kMillisecond);

BENCH_CHECK(path)
{
    wbn_course& C = wbn_Course();
    if (!C.p || !C.pWater || C.Meshes.size() != 3)
        return bench_Verdict(false, "the course was not built: %s", !C.p ? "no player of the player's type"
                                                                   : !C.pWater ? "no water of the water type"
                                                                               : "its geometry type id is another's");
    // The player steps again from the start, along the path it took before.
    C.Reset();
    f32 Drift = 0.0f;
    for (s32 s = 0; s < WBN_STEPS; s++)
    {
        C.Drive(s);
        C.p->OnAdvanceLogic(WBN_DT);
        Drift = std::max(Drift, (C.p->GetPosition() - C.Path[size_t(s)]).Length());
    }
    C.Reset();
    std::vector<vector3> Ends;
    wbn_OneMoves(C, &Ends);
    C.Reset();
    f32 Worst = 0.0f;
    s32 Worse = 0;
    for (s32 s = 0; s < WBN_STEPS; s++)
    {
        const f32 d = (Ends[size_t(s)] - C.Path[size_t(s)]).Length();
        Worst = std::max(Worst, d);
        Worse += d > WBN_TOLERANCE;
    }
    return bench_Verdict(Drift == 0.0f && Worse == 0,
                         "the walk repeats (%.3g off its first) and the moves along it end at most %.3g from it "
                         "(%d steps beyond %.3g)",
                         double(Drift), double(Worst), Worse, double(WBN_TOLERANCE));
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    wbn_course& C = wbn_Course();
    if (C.p)
        std::printf("player course: %zu meshes, %d steps an iteration, ends in %s\n", C.Meshes.size(), WBN_STEPS,
                    wemble::GetStateName(C.p->m_CurrentState));
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        C.Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Steps = Reporter.Time("BM_WembleStep"), Ratio = 0.0;
    if (Steps > 0.0)
        std::printf("\nPlayer step: %.2f microseconds per step (target under 200)\n", Steps * 1000.0 / WBN_STEPS);
    if (Reporter.Ratio("BM_WembleStep", "BM_WembleOneMove", Ratio))
        std::printf("A step costs %.2f collide-and-slide moves\n", Ratio);
    C.Release();
    benchmark::Shutdown();
    return 0;
}
