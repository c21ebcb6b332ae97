// A frame of the harbour level with its gas trap at full work: 50 vents
// bursting around the player (each burst's two growing spheres tested
// against the player's box and body, the hit cooldown, the effects and the
// 3D sounds started) and the six pressure plates weighed (their triggers'
// contents, the order list, the lit plates). "frame/engine" is one
// LevelFennport::Advance on real objects in the object manager; the
// reference is a plain loop over arrays computing the same bursts, hits and
// plates. Before timing, 300 frames of each from the same start must give the
// same burst starts, the same hits and the same pressed plates frame by
// frame. Reports microseconds per frame (target under 100) and the ratio.
#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Switch/Switch.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr s32 FPB_VENTS = 50;
constexpr f32 FPB_DT = 1.0f / 30.0f;
// At FPB_DT this is ten seconds, enough for every vent to burst several times, as the longest
// period is 1.5 s.
constexpr s32 FPB_CHECK_FRAMES = 300;
// Used by both sides: the level gets them through GetPlayerShape and the reference uses them in
// Touches, so the two test the same body.
constexpr f32 FPB_HEIGHT = 100.0f, FPB_RADIUS = 30.0f;

// One vent's inputs, shared by both sides. The level receives them through the objects' placement
// and RunGasScript, the reference reads them straight from here.
struct fpb_vent
{
    vector3 Pos;
    radian3 Rot;
    f32 BurstTime, FirstDelay, Period;
};

// What the level did through its environment.
struct fpb_record
{
    // Starts counts StartFX calls and Hits counts ModifyPlayerHealth calls, whatever the amount,
    // so a hit must reach the environment exactly once to match the reference.
    s32 Starts = 0, Hits = 0;
    std::set<guid> Playing;
    std::vector<std::set<guid>> Inside; // per plate trigger
};

// The objects are made once and outlive each level; Start puts a fresh level on them and Step
// drives it. The constructor must not reach the hooks of fpb_Env, since they call fpb_World()
// while its static is still being built.
struct fpb_world
{
    std::vector<fpb_vent> Vents;
    guid Player = 0, Triggers[6] = {}, Barrels[3] = {};
    fpb_record Rec;
    std::unique_ptr<LevelFennport> Level;
    s32 Frame = 0;

    fpb_world()
    {
        q_DebugMsgMute(1);
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        // A grid of ten by five vents, 60 apart, around the player at the origin. The different
        // moduli keep the leans and clocks from running in step. Vent 37 stands at (120, 0, 30)
        // with a burst time of 0.6, a first delay of 0.05 and a period of 1.08. Each period is
        // shorter than the burst time plus one second, so in the reference a vent that has started
        // is never idle again.
        for (s32 i = 0; i < FPB_VENTS; i++)
        {
            fpb_vent V;
            V.Pos = vector3(-300.0f + 60.0f * f32(i % 10), 0.0f, -150.0f + 60.0f * f32(i / 10));
            V.Rot = radian3(0.1f * f32(i % 3), 0.3f * f32(i % 5), 0.05f * f32(i % 4));
            V.BurstTime = 0.5f + 0.1f * f32(i % 6);
            V.FirstDelay = 0.05f * f32(i % 9);
            V.Period = 0.8f + 0.07f * f32(i % 11);
            Vents.push_back(V);
        }
        Player = Make("Player", vector3(0, 0, 0));
        // The place of the barrels doesn't matter to the plates: IsInside answers from the sets
        // that Contents fills, not from positions.
        for (s32 i = 0; i < 3; i++)
            Barrels[i] = Make(i == 0 ? "Inst_FP_BarrelLite_001" : i == 1 ? "Inst_FP_BarrelMed_001"
                                                                          : "Inst_FP_BarrelHvy_001",
                              vector3(2000.0f, 0, 0));
        // The order is a rule: index j is the plate's bit in the pressed mask, and fpb_ref::Run
        // takes 0 and 1 as light, 2 and 3 as medium, 4 and 5 as heavy.
        const char* const Plates[6] = {"Inst_FP_PPlateLite_001", "Inst_FP_PPlateLite_002", "Inst_FP_PPlateMed_001",
                                       "Inst_FP_PPlateMed_002",  "Inst_FP_PPlateHvy_001",  "Inst_FP_PPlateHvy_002"};
        Rec.Inside.resize(6);
        for (s32 j = 0; j < 6; j++)
        {
            Make(Plates[j], vector3(1000.0f + 200.0f * f32(j), 0, 1000));
            char Name[16];
            std::snprintf(Name, sizeof(Name), "TrigPP%d", j);
            Triggers[j] = Make(Name, vector3(1000.0f + 200.0f * f32(j), 50, 1000));
        }
        for (s32 i = 0; i < FPB_VENTS; i++)
        {
            char Name[32];
            // RunGasScript formats the same two names again, so a change to either pattern has to
            // be made in both places.
            std::snprintf(Name, sizeof(Name), "Vent %02d", i);
            const guid g = Make(Name, Vents[i].Pos);
            if (object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g))
                p->SetRotation(Vents[i].Rot);
            std::snprintf(Name, sizeof(Name), "Vent FX %02d", i);
            Make(Name, Vents[i].Pos);
        }
        Make("FennportGasPuzzle", vector3(5000, 0, 5000));
        // Start finds this switch by name. It isn't activated here as Make does with its objects,
        // hence the look-up that also accepts deactivated ones.
        const guid In = g_ObjMgr.CreateObject(SWITCH_TYPE, 0);
        if (object* p = g_ObjMgr.LockObjectEvenIfDeactivated(In))
        {
            p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
            p->SetName("WH3 In Door");
        }
    }
    ~fpb_world()
    {
        // The level goes first, while the object manager it worked on is still up. This runs after
        // main has returned, as the world is a function's static.
        Level.reset();
        fennport_SetEnv(nullptr);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
    }
    // Creates a named object at a position and makes sure it is active. Returns 0 if the new
    // object can't be locked.
    static guid Make(const char* pName, const vector3& At)
    {
        const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
        if (!p)
            return 0;
        p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
        p->SetName(pName);
        p->Move(At, TRUE);
        if (!p->IsActive())
            g_ObjMgr.ActivateSlot(p->GetSlot());
        return g;
    }
    // What the plates hold on a frame: the player walks over them in turn,
    // the heavy barrel stands on plate 4, the light one comes and goes on 1.
    void Contents(s32 f, std::vector<std::set<guid>>& Inside) const
    {
        for (auto& S : Inside)
            S.clear();
        // The player changes plate every 7 frames and the light barrel is on plate 1 in every
        // second block of 11. On frame 40 the player is on plate 5 (40 / 7), the heavy barrel on 4
        // and the light one on 1 (40 / 11 is odd), so the mask is 0x32. The frame must not be
        // negative, as it becomes an index.
        Inside[(f / 7) % 6].insert(Player);
        Inside[4].insert(Barrels[2]);
        if ((f / 11) % 2)
            Inside[1].insert(Barrels[0]);
    }
    void Start();
    void Step()
    {
        // The contents must be set before Advance, which asks for them through IsInside. The first
        // step uses frame 0, like the reference's.
        Contents(Frame++, Rec.Inside);
        Level->Advance(FPB_DT);
    }
};

fpb_world& fpb_World()
{
    static fpb_world s_World;
    return s_World;
}

// The level's view of the game, built once and kept as a static because fennport_SetEnv takes its
// address. It starts from the current environment, so a hook not replaced here keeps its default.
// The lambdas capture nothing and reach their state through fpb_World().
const fennport_env& fpb_Env()
{
    static const fennport_env s_Env = [] {
        fennport_env E = fennport_GetEnv();
        E.GetPlayer = []() { return g_ObjMgr.LockObjectEvenIfDeactivated(fpb_World().Player); };
        // Finds the plate by its trigger's guid; a trigger that is not one of the six holds
        // nothing.
        E.IsInside = [](object* pTrigger, guid g) -> qbool {
            fpb_world& W = fpb_World();
            for (s32 j = 0; j < 6; j++)
                if (W.Triggers[j] == pTrigger->GetGuid())
                    return W.Rec.Inside[j].count(g) ? TRUE : FALSE;
            return FALSE;
        };
        E.IsCarried = [](guid) -> qbool { return FALSE; };
        E.GetPlayerGround = []() -> guid { return 0; };
        E.ModifyPlayerHealth = [](f32) { fpb_World().Rec.Hits++; };
        E.PoisonPlayer = [](f32, f32) {};
        E.IsPlayerAlive = []() -> qbool { return TRUE; };
        E.GetPlayerShape = [](f32& Height, f32& Radius) -> qbool {
            Height = FPB_HEIGHT;
            Radius = FPB_RADIUS;
            return TRUE;
        };
        E.SetMeter = [](s32, s32) {};
        E.StartFX = [](guid g) {
            fpb_World().Rec.Starts++;
            fpb_World().Rec.Playing.insert(g);
        };
        E.SuspendFX = [](guid g) { fpb_World().Rec.Playing.erase(g); };
        E.StopFX = [](guid g) { fpb_World().Rec.Playing.erase(g); };
        E.IsFXPlaying = [](guid g) -> qbool { return fpb_World().Rec.Playing.count(g) ? TRUE : FALSE; };
        E.Play3D = [](const char*, const vector3&) -> u32 { return 1; };
        E.StopSound = [](u32) {};
        E.Subtitle = [](const char*, f32) {};
        E.RunGasScript = [](object*) {
            const fpb_world& W = fpb_World();
            for (s32 i = 0; i < FPB_VENTS; i++)
            {
                char Vent[32], Fx[32];
                std::snprintf(Vent, sizeof(Vent), "Vent %02d", i);
                std::snprintf(Fx, sizeof(Fx), "Vent FX %02d", i);
                fennport_SetGasBurstParameters(Vent, Fx, W.Vents[i].BurstTime, W.Vents[i].FirstDelay,
                                               W.Vents[i].Period);
            }
        };
        return E;
    }();
    return s_Env;
}

// A fresh level with its emitter table built and the gas puzzle on.
void fpb_world::Start()
{
    fennport_SetEnv(&fpb_Env());
    Rec.Starts = Rec.Hits = 0;
    Rec.Playing.clear();
    Frame = 0;
    const level_row* pRow = level_FindRow("CH08_Fennport");
    // The new level is created before reset destroys the old one, so Init has to wait until the
    // old one is gone.
    Level.reset(static_cast<LevelFennport*>(pRow->Create(pRow)));
    Level->Init();
    for (auto& S : Rec.Inside)
        S.clear();
    object* pIn = g_ObjMgr.LockObjectByNameEvenIfDeactivated("WH3 In Door");
    // The switch keeps its state from one Start to the next, so it is flipped instead of set on:
    // each new level then sees a change.
    if (pIn && pIn->GetType() == SWITCH_TYPE)
        static_cast<Switch*>(pIn)->SetOn(!static_cast<Switch*>(pIn)->IsOn());
    Level->Advance(0.0f); // the puzzle turns on: no time passes
}

//------------------------------------------------------------------------------ the plain reference
struct fpb_ref
{
    struct emitter
    {
        vector3 Pos, Up;
        // Timer counts down to the next burst, BurstLeft to the end of the current one; zero or
        // less means idle.
        f32 Timer, Period, BurstTime, BurstLeft;
    };
    std::vector<emitter> E;
    vector3 PlayerPos;
    bbox PlayerBox;
    // Exactly -1 means ready to be hit; otherwise it is the time since the last hit. The exact
    // comparison works because -1 is only ever assigned, and counting starts at 0.
    f32 Cooldown = -1.0f;
    s32 Starts = 0, Hits = 0;
    u32 Pressed = 0;
    std::vector<std::set<guid>> Inside = std::vector<std::set<guid>>(6);

    void Start(const fpb_world& W)
    {
        E.clear();
        for (const fpb_vent& V : W.Vents)
        {
            // (0, 1, 0) by roll about Z, then pitch about X, then yaw about Y.
            const f32 sr = std::sin(V.Rot.Roll), cr = std::cos(V.Rot.Roll);
            const f32 sp = std::sin(V.Rot.Pitch), cp = std::cos(V.Rot.Pitch);
            const f32 sy = std::sin(V.Rot.Yaw), cy = std::cos(V.Rot.Yaw);
            // Roll turns (0, 1, 0) into (-sr, cr, 0), and pitch then splits cr between y and z.
            // With a pitch of 0.1 alone the result is about (0, 0.995, 0.0998). The next statement
            // applies the yaw.
            const vector3 a(-sr, cr * cp, cr * sp);
            E.push_back({V.Pos, vector3(a.x * cy + a.z * sy, a.y, -a.x * sy + a.z * cy), V.FirstDelay, V.Period,
                         V.BurstTime, 0.0f});
        }
        // Position and box are read once, so the reference relies on the player standing still for
        // the whole run.
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(W.Player);
        PlayerPos = p->GetPosition();
        PlayerBox = p->GetBBox();
        Cooldown = -1.0f;
        Starts = Hits = 0;
        Pressed = 0;
        // The level's step that turns the puzzle on: nothing on the plates, no time.
        for (auto& S : Inside)
            S.clear();
        // Even with no time passing, the six vents whose first delay is 0 start here, and those
        // starts count. The level's side likewise clears its counters before its own zero step.
        Run(W, 0.0f);
    }
    bool Touches(const vector3& C, f32 r) const
    {
        // The box test is part of the result, not just a short cut: a sphere that reaches the body
        // but misses the box is no hit.
        if (C.x + r < PlayerBox.Min.x || C.x - r > PlayerBox.Max.x || C.y + r < PlayerBox.Min.y ||
            C.y - r > PlayerBox.Max.y || C.z + r < PlayerBox.Min.z || C.z - r > PlayerBox.Max.z)
            return false;
        // The body is two spheres, 75 and 25 above the player's position. With r = 50 the reach is
        // 80, squared 6400: a centre 79 away hits, one exactly 80 away does not.
        const f32 Reach = (r + FPB_RADIUS) * (r + FPB_RADIUS);
        for (f32 Part : {0.75f, 0.25f})
        {
            const vector3 d = C - vector3(PlayerPos.x, PlayerPos.y + FPB_HEIGHT * Part, PlayerPos.z);
            if (d.x * d.x + d.y * d.y + d.z * d.z < Reach)
                return true;
        }
        return false;
    }
    void Step(const fpb_world& W, s32 Frame, f32 dt)
    {
        W.Contents(Frame, Inside);
        Run(W, dt);
    }
    void Run(const fpb_world& W, f32 dt)
    {
        u32 Now = 0;
        for (s32 j = 0; j < 6; j++)
        {
            const bool bLight = Inside[j].count(W.Barrels[0]) != 0, bMedium = Inside[j].count(W.Barrels[1]) != 0;
            // The player or the heavy barrel presses any plate, and so do the light and medium
            // barrels together. Alone, those two press only plates of their own weight.
            bool bOn = Inside[j].count(W.Player) || Inside[j].count(W.Barrels[2]) || (bLight && bMedium);
            bOn = bOn || (j < 2 && bLight) || (j >= 2 && j < 4 && bMedium);
            Now |= bOn ? 1u << j : 0u;
        }
        Pressed = Now;
        if (Cooldown != -1.0f)
        {
            // The cooldown ages before the vents are tested. At 1/30 s a step, 7 steps give 0.233
            // and still block; the eighth gives 0.267, and the player can be hit again in that
            // same step.
            Cooldown += dt;
            if (Cooldown > 0.25f)
                Cooldown = -1.0f;
        }
        for (emitter& e : E)
        {
            e.Timer -= dt;
            if (e.Timer <= 0.0f)
            {
                // Adding the period keeps the overshoot, so the rhythm doesn't drift. Vent 37 goes
                // from 0.05 to about -0.017 in two steps and restarts at about 1.063, not 1.08. A
                // burst still running simply begins again.
                e.Timer += e.Period;
                e.BurstLeft = e.BurstTime + 1.0f;
                Starts++;
            }
            if (!(e.BurstLeft > 0.0f))
                continue;
            // t is the burst's age and g its growth, which reaches 1 after a second and stays
            // there for BurstTime. At t = 0.5 the far sphere is 95 along the vent's up axis with
            // radius 25, the near one at 40 with radius 20.
            const f32 t = e.BurstTime + 1.0f - e.BurstLeft;
            const f32 g = t < 1.0f ? t : 1.0f;
            if (Cooldown == -1.0f && Touches(e.Pos + e.Up * (190.0f * g), 50.0f * g))
                Cooldown = 0.0f, Hits++;
            // A hit by the far sphere has just set the cooldown to 0, which skips this test and
            // all later vents: at most one hit a step.
            if (Cooldown == -1.0f && Touches(e.Pos + e.Up * (80.0f * g), 40.0f * g))
                Cooldown = 0.0f, Hits++;
            e.BurstLeft -= dt;
        }
    }
};

fpb_ref& fpb_Ref()
{
    static fpb_ref s_Ref;
    return s_Ref;
}

BENCH_CHECK(frame_matches_plain_loop)
{
    fpb_world& W = fpb_World();
    fpb_ref& R = fpb_Ref();
    W.Start();
    R.Start(W);
    if (!W.Level->AreEmittersBuilt() || W.Level->GetEmitters().GetCount() != FPB_VENTS || !W.Level->IsGasPuzzleOn())
        return bench_Verdict(false, "the level's gas trap is not set up (%d emitters)",
                             W.Level->GetEmitters().GetCount());
    s32 MaskDiffer = 0;
    for (s32 f = 0; f < FPB_CHECK_FRAMES; f++)
    {
        W.Step();
        R.Step(W, f, FPB_DT);
        // The plates are compared on every frame, the starts and hits only as totals after the
        // last one.
        MaskDiffer += W.Level->GetPressedMask() != R.Pressed;
    }
    // Some hits are required, because two sides that never hit the player would agree without
    // testing anything.
    return bench_Verdict(W.Rec.Starts == R.Starts && W.Rec.Hits == R.Hits && MaskDiffer == 0 && R.Hits > 0,
                         "%d frames: burst starts %d / %d, hits %d / %d, frames with other plates %d",
                         FPB_CHECK_FRAMES, W.Rec.Starts, R.Starts, W.Rec.Hits, R.Hits, MaskDiffer);
}

void BM_Frame_engine(benchmark::State& State)
{
    fpb_world& W = fpb_World();
    // The library may call this function several times with other iteration counts, so each call
    // starts afresh, outside the timed loop.
    W.Start();
    for (auto _ : State)
        W.Step();
    State.counters["bursts"] = double(W.Rec.Starts);
}
BENCHMARK(BM_Frame_engine)->Name("frame/engine")->Unit(benchmark::kMicrosecond);

void BM_Frame_reference(benchmark::State& State)
{
    fpb_world& W = fpb_World();
    fpb_ref& R = fpb_Ref();
    R.Start(W);
    s32 f = 0;
    // Contents runs inside the timed loop on both sides, so its cost is in both times and in the
    // ratio.
    for (auto _ : State)
        R.Step(W, f++, FPB_DT);
    State.counters["bursts"] = double(R.Starts);
}
// main finds both results by these names and prints the engine's time as microseconds, so name and
// unit must stay in line with it.
BENCHMARK(BM_Frame_reference)->Name("frame/reference")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    // Builds the world now, after q_Init and before the checks, so that no timed run includes it.
    fpb_World();
    // A negative result means carry on with the timing; anything else is the program's exit code.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double r = 0.0;
    std::printf("\nCPU time, and the engine's over the reference's\n");
    if (Reporter.Ratio("frame/engine", "frame/reference", r))
        std::printf("  Fenn Port frame, 50 vents bursting, six plates  %8.2f us  (target under 100)  ratio %.2f\n",
                    Reporter.Time("frame/engine"), r);
    benchmark::Shutdown();
    return 0;
}
