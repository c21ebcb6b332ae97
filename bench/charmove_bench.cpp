// Character collide-and-slide moves through a level of about 50,000
// collision-mesh triangles (the collision benchmark's level): 100 characters
// each walking 100 frame-sized steps with a little gravity, through
// CharacterObject::HandleMove (up to five sweeps, slides, step-over), against
// the reference of one plain cylinder sweep per step in the same run. Prints
// microseconds per move and how many sweeps' worth of time a move costs.
#include "bench_level.h"
#include "bench_ratio.h"

#include "Support/CollisionMgr/CollMesh.h"
#include "Support/CollisionMgr/CollisionMgr.h"
#include "Support/CollisionMgr/PolyCache.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/Character.h"
#include "Support/SpatialDBase/SpatialDBase.h"
#include "collmesh_writer.h"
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
constexpr s32 CHB_GEOM_TYPE = 67;

class chb_character : public CharacterObject
{
public:
    qbool IsAlive(qbool) override { return TRUE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return &m_Player; }
    const bbox& GetLocalBBox() override
    {
        m_Box.Min = vector3(-25, 0, -25);
        m_Box.Max = vector3(25, 100, 25);
        return m_Box;
    }
    char_anim_player m_Player;
    bbox m_Box;
};
object_desc s_ChbCharDesc(CHARACTER_NPC_TYPE, "BenchCharacter", obj_CreateInstance<chb_character>, 0x1,
                          sizeof(chb_character), FALSE);

struct chb_level
{
    bench_collision_level Level;
    std::vector<chb_character*> Characters;
    std::vector<vector3> Starts;
    std::vector<vector3> Steps; // CHB_STEPS per character
    s32 Triangles = 0;

    chb_level()
    {
        // Level geometry: answers the move and ground masks (bit 0) and is cached (0x1000).
        Level.Build(CHB_TRIANGLES, 7, CHB_GEOM_TYPE, 0x1001);
        Triangles = Level.Triangles;
        const f32 Extent = Level.Extent;
        qrandom R(11);
        for (s32 c = 0; c < CHB_CHARACTERS; c++)
        {
            vector3 At(R.frand(200, Extent - 200), 60.0f, R.frand(200, Extent - 200));
            guid g = g_ObjMgr.CreateObject(CHARACTER_NPC_TYPE, 0);
            chb_character* p = static_cast<chb_character*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
            p->SetCollisionSize(25.0f, 100.0f);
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
    void Reset()
    {
        for (s32 c = 0; c < CHB_CHARACTERS; c++)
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
            for (s32 c = 0; c < CHB_CHARACTERS; c++)
            {
                chb_character* p = L.Characters[c];
                vector3 Pos = p->GetPosition();
                p->HandleMove(Pos, L.Steps[c * CHB_STEPS + s], 0.0f, 0.7071068f, 0, FALSE, TRUE);
                p->Move(Pos, FALSE);
            }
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
            for (s32 c = 0; c < CHB_CHARACTERS; c++)
            {
                chb_character* p = L.Characters[c];
                vector3 Pos = p->GetPosition();
                vector3 End = Pos + L.Steps[c * CHB_STEPS + s];
                g_CollisionMgr.CylinderSetup(p->GetGuid(), &Pos, &End, 100.0f, 25.0f, character_MoveMask(0));
                g_CollisionMgr.IgnoreObject(p->GetGuid());
                g_CollisionMgr.SetMaxCollisions(CHARACTER_MAX_HITS);
                if (g_CollisionMgr.CheckCollisions())
                {
                    f32 t = g_CollisionMgr.GetRecord(0).Time;
                    End = Pos + L.Steps[c * CHB_STEPS + s] * t;
                }
                p->Move(End, FALSE);
            }
    }
}
BENCHMARK(BM_CharacterOneSweep)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    chb_level& L = chb_Level();
    std::printf("%zu meshes, %d triangles, %d characters x %d moves\n", L.Level.Meshes.size(), L.Triangles, CHB_CHARACTERS,
                CHB_STEPS);
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Moves = Reporter.Time("BM_CharacterHandleMove"), Ratio = 0.0;
    if (Moves > 0.0)
        std::printf("\nCollide-and-slide: %.2f microseconds per move (target under 50)\n", Moves * 1000.0 / CHB_MOVES);
    if (Reporter.Ratio("BM_CharacterHandleMove", "BM_CharacterOneSweep", Ratio))
        std::printf("A move costs %.2f single sweeps\n", Ratio);
    benchmark::Shutdown();
    return 0;
}
