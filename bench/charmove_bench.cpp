// Character collide-and-slide moves through a level of about 50,000
// collision-mesh triangles (the collision benchmark's level): 100 characters
// (the engine's NPCs, starting on the level's ground) each walking 100
// frame-sized steps with a little gravity, through
// CharacterObject::HandleMove (up to five sweeps, slides, step-over), against
// the reference of one plain cylinder sweep per step in the same run. Prints
// microseconds per move and how many sweeps' worth of time a move costs.
#include "bench_check.h"
#include "bench_level.h"
#include "bench_npc.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Character/Character.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "collmesh_writer.h"
#include "q_debug.h"
#include "q_random.h"
#include "q_reader.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr s32 CHB_TRIANGLES = 50000;
constexpr s32 CHB_CHARACTERS = 100;
constexpr s32 CHB_STEPS = 100;
constexpr s32 CHB_MOVES = CHB_CHARACTERS * CHB_STEPS;

struct chb_level
{
    bench_npc_data Data{"dumkin-charmove-bench"};
    bench_collision_level Level;
    std::vector<CharacterObject*> Characters;
    std::vector<vector3> Starts;
    std::vector<vector3> Steps; // CHB_STEPS per character
    s32 Triangles = 0;

    chb_level()
    {
        // Level geometry: answers the move and ground masks (bit 0) and is cached (0x1000).
        Level.Build(CHB_TRIANGLES, 7, 0x1001);
        Triangles = Level.Triangles;
        const f32 Extent = Level.Extent;
        qrandom R(11);
        q_DebugMsgMute(TRUE);
        for (s32 c = 0; c < CHB_CHARACTERS; c++)
        {
            vector3 At(R.frand(200, Extent - 200), 60.0f, R.frand(200, Extent - 200));
            CharacterObject* p = Data.Make(0x0000310000000000ull + static_cast<u64>(c) + 1, At);
            if (!p)
                continue;
            p->SetCollisionSize(25.0f, 100.0f);
            // Standing on the level (not in a block, nor off the level's edge).
            At.y = 400.0f;
            for (s32 Try = 0; Try < 50 && !bench_npc_data::Drop(p, At); Try++)
                At = vector3(R.frand(200, Extent - 200), 400.0f, R.frand(200, Extent - 200));
            p->Move(At, TRUE);
            Characters.push_back(p);
            Starts.push_back(At);
            f32 Heading = R.frand(0, 6.2831853f);
            for (s32 s = 0; s < CHB_STEPS; s++)
            {
                Heading += R.frand(-0.3f, 0.3f);
                const f32 Step = R.frand(10, 30);
                Steps.push_back(vector3(std::sin(Heading) * Step, -10.0f, std::cos(Heading) * Step));
            }
        }
    }
    // Character c's collide-and-slide move of step s (up to five sweeps, slides, step-over).
    void HandleMove(size_t c, s32 s)
    {
        CharacterObject* p = Characters[c];
        vector3 Pos = p->GetPosition();
        p->CharacterObject::HandleMove(Pos, Steps[c * CHB_STEPS + size_t(s)], 0.0f, 0.7071068f, 0, FALSE, TRUE);
        p->Move(Pos, FALSE);
    }
    // Where one plain sweep of character c's cylinder along step s stops; T the time of its hit (1: none).
    vector3 OneSweep(size_t c, s32 s, f32& T) const
    {
        CharacterObject* p = Characters[c];
        const vector3 Pos = p->GetPosition(), D = Steps[c * CHB_STEPS + size_t(s)];
        vector3 End = Pos + D;
        T = 1.0f;
        g_CollisionMgr.CylinderSetup(p->GetGuid(), &Pos, &End, 100.0f, 25.0f, character_MoveMask(0));
        g_CollisionMgr.IgnoreObject(p->GetGuid());
        g_CollisionMgr.SetMaxCollisions(CHARACTER_MAX_HITS);
        if (g_CollisionMgr.CheckCollisions())
        {
            T = g_CollisionMgr.GetRecord(0).Time;
            End = Pos + D * T;
        }
        return End;
    }
    void Reset()
    {
        for (size_t c = 0; c < Characters.size(); c++)
            Characters[c]->Move(Starts[c], FALSE);
    }
};

chb_level& chb_Level()
{
    static chb_level s_Level;
    return s_Level;
}

void BM_CharacterHandleMove(benchmark::State& State)
{
    chb_level& L = chb_Level();
    for (auto _ : State)
    {
        State.PauseTiming();
        L.Reset();
        State.ResumeTiming();
        for (s32 s = 0; s < CHB_STEPS; s++)
            for (size_t c = 0; c < L.Characters.size(); c++)
                L.HandleMove(c, s);
    }
}
BENCHMARK(BM_CharacterHandleMove)->Unit(benchmark::kMillisecond);

// One cylinder sweep per step along the same paths (no slide, no step-over).
void BM_CharacterOneSweep(benchmark::State& State)
{
    chb_level& L = chb_Level();
    for (auto _ : State)
    {
        State.PauseTiming();
        L.Reset();
        State.ResumeTiming();
        for (s32 s = 0; s < CHB_STEPS; s++)
            for (size_t c = 0; c < L.Characters.size(); c++)
            {
                CharacterObject* p = L.Characters[c];
                f32 t;
                p->Move(L.OneSweep(c, s, t), FALSE);
            }
    }
}
BENCHMARK(BM_CharacterOneSweep)->Unit(benchmark::kMillisecond);

// Before timing: the characters are the engine's own NPCs on the level's
// own geometry type, and the two moves agree where they must. The
// collide-and-slide move starts with the plain sweep: where that sweep meets
// nothing, the move ends where the sweep does (within CHB_TOLERANCE). Where
// the sweep meets a wall the two part by design (the move slides on or steps
// over); the move then stays within its step's reach (the step's length, and
// a step-over's lift of 25). Each move starts where the collide-and-slide
// walk stands.
constexpr f32 CHB_TOLERANCE = 0.01f;

BENCH_CHECK(moves)
{
    chb_level& L = chb_Level();
    if (!L.Level.bOwnType)
        return bench_Verdict(false, "the level's geometry type id is another type's");
    if (L.Characters.size() != size_t(CHB_CHARACTERS))
        return bench_Verdict(false, "%zu creatures made of %d", L.Characters.size(), CHB_CHARACTERS);
    L.Reset();
    s32 Free = 0, Blocked = 0;
    f32 Worst = 0.0f;
    for (s32 s = 0; s < CHB_STEPS; s++)
        for (size_t c = 0; c < L.Characters.size(); c++)
        {
            CharacterObject* p = L.Characters[c];
            const vector3 Start = p->GetPosition(), D = L.Steps[c * CHB_STEPS + size_t(s)];
            f32 T;
            const vector3 Swept = L.OneSweep(c, s, T);
            L.HandleMove(c, s);
            const vector3 Moved = p->GetPosition();
            if (T >= 1.0f)
            {
                Free++;
                Worst = std::max(Worst, (Moved - Swept).Length());
                if (!((Moved - Swept).Length() <= CHB_TOLERANCE))
                    return bench_Verdict(false, "creature %zu step %d: a free move ends %.3f from the sweep's end", c, s,
                                         double((Moved - Swept).Length()));
                continue;
            }
            Blocked++;
            if (!((Moved - Start).Length() <= D.Length() + 25.0f + CHB_TOLERANCE))
                return bench_Verdict(false, "creature %zu step %d: a blocked move of %.3f went %.3f", c, s,
                                     double(D.Length()), double((Moved - Start).Length()));
        }
    L.Reset();
    return bench_Verdict(true, "%d free moves end where the sweep does (largest gap %.3g), %d blocked ones within reach",
                         Free, double(Worst), Blocked);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    chb_level& L = chb_Level();
    std::printf("%zu meshes, %d triangles, %d characters x %d moves\n", L.Level.Meshes.size(), L.Triangles, CHB_CHARACTERS,
                CHB_STEPS);
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        L.Data.Release();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Moves = Reporter.Time("BM_CharacterHandleMove"), Ratio = 0.0;
    if (Moves > 0.0)
        std::printf("\nCollide-and-slide: %.2f microseconds per move (target under 50)\n", Moves * 1000.0 / CHB_MOVES);
    if (Reporter.Ratio("BM_CharacterHandleMove", "BM_CharacterOneSweep", Ratio))
        std::printf("A move costs %.2f single sweeps\n", Ratio);
    L.Data.Release();
    benchmark::Shutdown();
    return 0;
}
