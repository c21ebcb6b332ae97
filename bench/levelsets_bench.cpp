// The chapters' set pieces. "flow": one solution of a canal valve board's
// water (water_puzzle::ComputeFlow: its 25 passes over the 5 x 5 tiles, then
// the cells' and exits' waters) on 64 boards of random shapes and turns and
// the fully open board of crosses; the reference is a plain flood from the
// source over the same tiles (a queue of wet cells, each tile that opens onto
// one wetting every cell it opens to). Before timing, both must wet the same
// cells on every board. "glintfall": one frame of the mine chapter (the
// ride's step on the generated track riding the start switches' loop, the
// level's step: three driverless carts rolling past the seven gates, each
// gate tested against every cart and the ride's cart, swinging at most once
// in 5 s); the reference is the same frame's work written plainly over the
// same places (the ride's cart where the engine's recorded run had it, the
// carts where the frame puts them): the distance of each cart to each gate's
// base, the gates' timers, the side a gate swings to. Before timing, both
// must swing the same gates on the same frames over 60 s. "stormbreak": one
// frame of the final battle's two catapults with both barrels in the air
// (each controller's step: the arc, the ray check once a barrel has flown a
// second, the shadow), open ground below (no hit: each barrel explodes after
// 5 s); the reference is the arc itself, computed plainly from the launch
// point towards the aim point. Before timing, both barrels must stand where
// the plain arc puts them on every frame of a flight and end on the same
// frame. "cindercrag": one frame of the mountain chapter's two valve boards,
// both taking the player's input (a press every fourth frame, moves and turns
// from a fixed seed; the half-second turn under way), the flow recomputed and
// the boards' cell and exit waters stepped, on the stand-in's tiles, waters
// and cursor; the reference is the same presses on plain tile numbers, the
// plain flood of both boards and each water's level from its cell. Before
// timing, both must wet the same cells and set the same water levels on every
// frame over 30 s. Reports microseconds per board or frame (CPU time; targets
// under 10, 30, 30 and 50) and the engine's time over the reference's.
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/Story/Levels/Scripts/Catapult.h"
#include "Support/Story/Levels/Scripts/LevelGlintfall.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Water/Water.h"
#include "level_cindercrag.h"
#include "level_stormbreak.h"
#include "minecart_track.h"
#include "q_debug.h"
#include "q_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr s32 LSB_BOARDS = 65;
const s32 s_LsbStep[4] = {1, WATER_PUZZLE_SIDE, -1, -WATER_PUZZLE_SIDE};

struct lsb_board
{
    s32 Shapes[WATER_PUZZLE_TILES];
    s32 Orient[WATER_PUZZLE_TILES];
};

// 64 boards of random shapes (straight, T, L, cross, now and then none) and
// turns from a fixed seed, then the board of crosses, open everywhere.
const std::vector<lsb_board>& lsb_Boards()
{
    static const std::vector<lsb_board> s_Boards = [] {
        std::vector<lsb_board> B(LSB_BOARDS);
        u32 Seed = 0x5EED2026u;
        auto Next = [&Seed] {
            Seed = Seed * 1664525u + 1013904223u;
            return Seed >> 16;
        };
        for (s32 b = 0; b < LSB_BOARDS; b++)
            for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            {
                const bool bCrosses = b == LSB_BOARDS - 1;
                B[size_t(b)].Shapes[k] = bCrosses ? 3 : (Next() % 9 == 0 ? -1 : s32(Next() % 4));
                B[size_t(b)].Orient[k] = bCrosses ? 0 : s32(Next() % 4);
            }
        return B;
    }();
    return s_Boards;
}

// The reference: a flood from the source. A tile is wet when it opens onto a
// wet cell; a wet tile wets every cell it opens to.
void lsb_Flood(const lsb_board& B, u8* pWet)
{
    for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
        pWet[c] = 0;
    u32 Open[WATER_PUZZLE_TILES];
    bool bTileWet[WATER_PUZZLE_TILES] = {};
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Open[k] = water_puzzle::GetOpenings(B.Shapes[k], B.Orient[k]);
    s32 Queue[WATER_PUZZLE_CELLS];
    s32 Head = 0, Tail = 0;
    pWet[WATER_PUZZLE_SOURCE_CELL] = 1;
    Queue[Tail++] = WATER_PUZZLE_SOURCE_CELL;
    while (Head < Tail)
    {
        const s32 Cell = Queue[Head++];
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        {
            if (bTileWet[k])
                continue;
            const s32 T = water_puzzle::GetTileCell(k);
            bool bOnto = false;
            for (s32 d = 0; d < 4 && !bOnto; d++)
                bOnto = (Open[k] >> d & 1) && T + s_LsbStep[d] == Cell;
            if (!bOnto)
                continue;
            bTileWet[k] = true;
            for (s32 d = 0; d < 4; d++)
                if ((Open[k] >> d & 1) && !pWet[T + s_LsbStep[d]])
                {
                    pWet[T + s_LsbStep[d]] = 1;
                    Queue[Tail++] = T + s_LsbStep[d];
                }
        }
    }
}

// The engine's boards, set up once.
std::vector<std::unique_ptr<water_puzzle>>& lsb_Puzzles()
{
    static std::vector<std::unique_ptr<water_puzzle>> s_Puzzles = [] {
        std::vector<std::unique_ptr<water_puzzle>> P;
        for (const lsb_board& B : lsb_Boards())
        {
            P.push_back(std::make_unique<water_puzzle>());
            P.back()->SetBoard(B.Shapes, B.Orient);
        }
        return P;
    }();
    return s_Puzzles;
}
} // namespace

BENCH_CHECK(flow_cells)
{
    s32 Differ = 0, Wet = 0, Exits = 0;
    for (size_t b = 0; b < lsb_Boards().size(); b++)
    {
        water_puzzle& P = *lsb_Puzzles()[b];
        P.ComputeFlow();
        u8 Plain[WATER_PUZZLE_CELLS];
        lsb_Flood(lsb_Boards()[b], Plain);
        for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
        {
            Differ += (P.IsCellWet(c) != 0) != (Plain[c] != 0);
            Wet += Plain[c];
        }
        for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
            Exits += P.IsExitWet(e) ? 1 : 0;
    }
    return bench_Verdict(Differ == 0 && Wet > LSB_BOARDS, "%zu boards: %d wet cells, %d wet exits, %d cells differ",
                         lsb_Boards().size(), Wet, Exits, Differ);
}

void BM_Flow_engine(benchmark::State& State)
{
    size_t b = 0;
    for (auto _ : State)
    {
        lsb_Puzzles()[b]->ComputeFlow();
        benchmark::DoNotOptimize(lsb_Puzzles()[b]->IsCellWet(WATER_PUZZLE_SOURCE_CELL));
        b = (b + 1) % lsb_Puzzles().size();
    }
}
BENCHMARK(BM_Flow_engine)->Name("flow/engine")->Unit(benchmark::kMicrosecond);

void BM_Flow_reference(benchmark::State& State)
{
    size_t b = 0;
    u8 Wet[WATER_PUZZLE_CELLS];
    for (auto _ : State)
    {
        lsb_Flood(lsb_Boards()[b], Wet);
        benchmark::DoNotOptimize(Wet[WATER_PUZZLE_SOURCE_CELL]);
        b = (b + 1) % lsb_Boards().size();
    }
}
BENCHMARK(BM_Flow_reference)->Name("flow/reference")->Unit(benchmark::kMicrosecond);

namespace
{
constexpr f32 LSB_DT = 1.0f / 30.0f;
constexpr s32 LSB_CHECK_FRAMES = 1800;
constexpr f32 LSB_REACH = 150.0f, LSB_REARM = 5.0f;
const char* const s_LsbCarts[GLINTFALL_CARTS] = {"MineCartA", "MineCartA002", "MineCartA1"};

// Where driverless cart c rolls in frame f: to and fro along the row of
// gates (x 0 to 1800, 100 cm beside them), 300 cm a second, each on its own phase.
vector3 lsb_CartAt(s32 c, s32 f)
{
    const f32 t = f32(f) * LSB_DT * 300.0f + 800.0f * f32(c);
    const f32 Span = 2400.0f, u = std::fmod(t, 2.0f * Span);
    return vector3(-300.0f + (u < Span ? u : 2.0f * Span - u), 0.0f, 100.0f * f32(1 - 2 * (c % 2)));
}

struct lsb_swing
{
    s32 Frame, Gate;
    bool operator==(const lsb_swing& o) const { return Frame == o.Frame && Gate == o.Gate; }
};

// The mine chapter's frame: the ride on the generated track (from a scratch
// folder, loaded and kept), the level, the carts and gates.
struct lsb_glintfall
{
    std::unique_ptr<LevelGlintfall> Level;
    guid Carts[GLINTFALL_CARTS] = {};
    guid Gates[GLINTFALL_GATES] = {};
    vector3 Base[GLINTFALL_GATES], Normal[GLINTFALL_GATES];
    s32 Frame = 0;
    bool bReady = false;

    ~lsb_glintfall()
    {
        Level.reset();
        g_MineCartRide.Kill();
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_RscMgr.Kill();
    }
    bool Build()
    {
        namespace fs = std::filesystem;
        bench_scratch Scratch("dumkin-levelsets-bench");
        const fs::path Root = Scratch.Path();
        std::error_code Ec;
        fs::create_directories(Root / "minecartride", Ec);
        std::vector<u8> Bytes;
        std::string Error;
        if (!mctrack_Write(Bytes, Error))
            return false;
        std::ofstream(Root / "minecartride" / "minecartrideanims.charanim", std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Root.string().c_str(), 0);
        const bool bLoaded = g_RscMgr.Load("MineCartRide/MineCartRideAnims.charanim");
        Scratch.Remove();
        if (!bLoaded)
            return false;
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_Init();
        auto Place = [](const char* pName, const vector3& At) {
            const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
            p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
            p->SetName(pName);
            p->Move(At, FALSE);
            p->OnObjectActivate();
            return g;
        };
        Place("WembleMinecart-001", vector3(0, 0, 0));
        for (s32 g = 0; g < GLINTFALL_GATES; g++)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "Track_Gate-%03d", g + 1);
            Gates[g] = Place(Name, vector3(300.0f * f32(g), 0.0f, 0.0f));
            object* p = g_ObjMgr.LockObject(Gates[g]);
            const bbox& B = p->GetBBox();
            Base[g] = vector3((B.Min.x + B.Max.x) * 0.5f, B.Min.y, (B.Min.z + B.Max.z) * 0.5f);
            radian3 r = p->GetRotation();
            r.Yaw += 1.5707964f;
            Normal[g].SetFromRotation(r);
        }
        for (s32 c = 0; c < GLINTFALL_CARTS; c++)
            Carts[c] = Place(s_LsbCarts[c], lsb_CartAt(c, 0));
        Restart();
        return g_MineCartRide.IsInitialised();
    }
    // The ride and level from their start: the cart set off from entry 0.
    void Restart()
    {
        g_MineCartRide.Kill();
        g_MineCartRide.ResetForTests();
        g_MineCartRide.SetKeyQuery([](s32) -> qbool { return FALSE; });
        g_MineCartRide.Init();
        g_MineCartRide.Start(0);
        g_MineCartRide.OnAdvanceLogic(LSB_DT);
        g_MineCartRide.StartMoving();
        Level = std::make_unique<LevelGlintfall>(level_FindRow("Ch05_Glintfall"));
        Frame = 0;
    }
    // One frame; the gates that swung in it are appended to pSwings.
    void Step(std::vector<lsb_swing>* pSwings)
    {
        Frame++;
        g_MineCartRide.OnAdvanceLogic(LSB_DT);
        for (s32 c = 0; c < GLINTFALL_CARTS; c++)
            if (object* p = g_ObjMgr.LockObject(Carts[c]))
                p->Move(lsb_CartAt(c, Frame), FALSE);
        const s32 Before = Level->GetSwings();
        Level->Advance(LSB_DT);
        if (pSwings && Level->GetSwings() != Before)
            for (s32 g = 0; g < GLINTFALL_GATES; g++)
                if (Level->GetGateTimer(g) == 0.0f)
                    pSwings->push_back({Frame, g});
    }
};

lsb_glintfall& lsb_Glintfall()
{
    static lsb_glintfall s_World;
    if (!s_World.bReady)
        s_World.bReady = s_World.Build();
    return s_World;
}

// The reference: the ride's cart where the engine's run had it; each frame
// every gate's timer runs on, each cart (driverless ones first, then the
// ride's) is measured to each gate's base, a near one swings a gate whose 5 s
// have run, to the side away from it.
struct lsb_plain
{
    std::vector<vector3> Ride; // the ride's cart in frames 1, 2 ...
    f32 Timer[GLINTFALL_GATES];
    s32 Frame = 0;
    s32 Sides[2] = {0, 0}; // swings to each side

    void Restart()
    {
        for (f32& t : Timer)
            t = 0.0f;
        Frame = 0;
    }
    void Step(const lsb_glintfall& W, std::vector<lsb_swing>* pSwings)
    {
        Frame++;
        for (f32& t : Timer)
            t += LSB_DT;
        vector3 P[GLINTFALL_CARTS + 1];
        for (s32 c = 0; c < GLINTFALL_CARTS; c++)
            P[c] = lsb_CartAt(c, Frame);
        P[GLINTFALL_CARTS] = Ride[size_t(Frame - 1) % Ride.size()];
        for (const vector3& At : P)
            for (s32 g = 0; g < GLINTFALL_GATES; g++)
            {
                const vector3 d = At - W.Base[g];
                if (Timer[g] <= LSB_REARM || d.x * d.x + d.y * d.y + d.z * d.z >= LSB_REACH * LSB_REACH)
                    continue;
                Timer[g] = 0.0f;
                const f32 Side = W.Normal[g].x * d.x + W.Normal[g].y * d.y + W.Normal[g].z * d.z;
                Sides[Side < 0.0f ? 1 : 0]++;
                if (pSwings)
                    pSwings->push_back({Frame, g});
            }
    }
};

lsb_plain& lsb_Plain()
{
    static lsb_plain s_Plain;
    if (s_Plain.Ride.empty())
    {
        lsb_glintfall& W = lsb_Glintfall();
        W.Restart();
        for (s32 f = 0; f < LSB_CHECK_FRAMES; f++)
        {
            W.Step(nullptr);
            s_Plain.Ride.push_back(g_MineCartRide.GetCartPosition());
        }
    }
    return s_Plain;
}
} // namespace

BENCH_CHECK(glintfall_gates)
{
    lsb_glintfall& W = lsb_Glintfall();
    if (!W.bReady)
        return bench_Verdict(false, "the ride could not be set up on the generated track");
    lsb_plain& R = lsb_Plain();
    std::vector<lsb_swing> Engine, Plain;
    W.Restart();
    R.Restart();
    std::vector<std::string> Sections;
    s32 Last = -1;
    for (s32 f = 0; f < LSB_CHECK_FRAMES; f++)
    {
        W.Step(&Engine);
        R.Step(W, &Plain);
        if (g_MineCartRide.GetSection() != Last)
            Sections.push_back(minecart_ShortName(Last = g_MineCartRide.GetSection()));
    }
    std::string Route;
    for (const std::string& s : Sections)
        Route += s + " ";
    return bench_Verdict(Engine == Plain && Engine.size() >= 20 && Sections.size() >= 6,
                         "%d frames: %zu and %zu swings; the ride %s", LSB_CHECK_FRAMES, Engine.size(), Plain.size(),
                         Route.c_str());
}

void BM_Glintfall_engine(benchmark::State& State)
{
    lsb_glintfall& W = lsb_Glintfall();
    W.Restart();
    for (auto _ : State)
        W.Step(nullptr);
    State.counters["swings"] = W.Level->GetSwings();
}
BENCHMARK(BM_Glintfall_engine)->Name("glintfall/engine")->Unit(benchmark::kMicrosecond);

void BM_Glintfall_reference(benchmark::State& State)
{
    lsb_glintfall& W = lsb_Glintfall();
    lsb_plain& R = lsb_Plain();
    R.Restart();
    for (auto _ : State)
        R.Step(W, nullptr);
    benchmark::DoNotOptimize(R.Sides[0]);
}
BENCHMARK(BM_Glintfall_reference)->Name("glintfall/reference")->Unit(benchmark::kMicrosecond);

namespace
{
// The final battle's catapults, built into the same managers after the mine
// chapter's objects (its throw from a scratch folder, loaded and kept).
struct lsb_catapults
{
    catapult_ctrl Ctrl[2];
    guid Catapult[2] = {}, Barrel[2] = {}, Trigger[2] = {};
    bool bReady = false;

    bool Build()
    {
        namespace fs = std::filesystem;
        if (!lsb_Glintfall().bReady)
            return false;
        bench_scratch Scratch("dumkin-levelsets-bench-sb");
        const fs::path Root = Scratch.Path();
        // The stand-in's throw: the barrel leaves 300 cm up on frames 20 and 21.
        const animw_group G = level_StormBreakThrow();
        std::vector<u8> Bytes;
        std::string Error;
        if (!animw_Write(G, Bytes, Error))
            return false;
        std::ofstream(Root / "sb_catapult.anim", std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        g_RscMgr.SetRootPath(Root.string().c_str(), 0);
        const bool bLoaded = g_RscMgr.Load("sb_catapult.anim");
        Scratch.Remove();
        if (!bLoaded)
            return false;
        auto Place = [](s32 Type, const std::string& Name, const vector3& At) {
            const guid g = g_ObjMgr.CreateObject(Type, 0);
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
            p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
            p->SetName(Name.c_str());
            p->Move(At, FALSE);
            p->OnObjectActivate();
            return g;
        };
        for (s32 c = 0; c < 2; c++)
        {
            const std::string n = "Catapult 00" + std::to_string(c + 1);
            Catapult[c] = Place(RIGID_INSTANCE_TYPE, n, vector3(c ? 400.0f : -400.0f, 0.0f, 5000.0f));
            static_cast<rigid_instance*>(g_ObjMgr.LockObject(Catapult[c]))->SetAnimationResource("sb_catapult.anim");
            Barrel[c] = Place(RIGID_INSTANCE_TYPE, n + " Projectile", vector3(0.0f, 0.0f, 5000.0f));
            Trigger[c] = Place(TRIGGER_TYPE_ID, "Cat 00" + std::to_string(c + 1) + " Trigger",
                               vector3(0.0f, 0.0f, 5300.0f));
            const guid Volume = Place(VOLUME_TYPE_ID, n + " Target 2", vector3(c ? 300.0f : -300.0f, 0.0f, 3000.0f));
            Ctrl[c].SetUp(Catapult[c], Barrel[c], 0, 0, Trigger[c], 0);
            Ctrl[c].SetTarget(1, Volume);
        }
        return true;
    }
    ~lsb_catapults()
    {
        for (catapult_ctrl& C : Ctrl)
            C.Kill();
    }
    // One frame: the catapults' animations and both controllers; their
    // triggers stay set, so each throws again once its barrel is down.
    void Step()
    {
        for (s32 c = 0; c < 2; c++)
        {
            if (object* p = g_ObjMgr.LockObject(Trigger[c]))
                static_cast<trigger*>(p)->SetTriggered(TRUE);
            if (object* p = g_ObjMgr.LockObject(Catapult[c]))
                p->OnAdvanceLogic(LSB_DT);
            Ctrl[c].Update(LSB_DT);
        }
    }
    bool BothFlying() { return Ctrl[0].IsProjectileFlying() && Ctrl[1].IsProjectileFlying(); }
    // Steps until both barrels have just left (at most 600 frames).
    bool ToLaunch()
    {
        for (s32 i = 0; i < 600; i++)
        {
            Step();
            if (BothFlying() && Ctrl[0].GetFlightTime() <= LSB_DT * 1.5f)
                return true;
        }
        return false;
    }
};

lsb_catapults& lsb_Catapults()
{
    // Built after (and so gone before) the mine chapter's world, whose managers it shares.
    lsb_Glintfall();
    static lsb_catapults s_World;
    if (!s_World.bReady)
        s_World.bReady = s_World.Build();
    return s_World;
}

// The reference: a barrel's place t seconds after it left P0 for the aim point T.
vector3 lsb_Arc(const vector3& P0, const vector3& T, f32 t)
{
    const vector3 v = (T - P0 + vector3(0.0f, 2450.0f * 1.25f, 0.0f)) * 0.4f;
    return P0 + v * t + vector3(0.0f, -490.0f * t * t, 0.0f);
}
} // namespace

BENCH_CHECK(stormbreak_arcs)
{
    lsb_catapults& W = lsb_Catapults();
    if (!W.bReady || !W.ToLaunch())
        return bench_Verdict(false, "the catapults could not be set up or did not throw");
    // The launch marker lasts two frames of the throw: the barrel leaves again
    // from the second. A few steps on, the arc is the one it ends on.
    for (s32 i = 0; i < 3; i++)
        W.Step();
    vector3 P0[2], T[2];
    f32 Worst = 0.0f;
    s32 Frames[2] = {0, 0};
    // The launch point from the barrel's place now:
    // P = P0 (1 - 0.4 t) + 0.4 (T + k) t + g t^2.
    for (s32 c = 0; c < 2; c++)
    {
        T[c] = W.Ctrl[c].GetAimPoint();
        const f32 t = W.Ctrl[c].GetFlightTime();
        const vector3 Now = g_ObjMgr.LockObject(W.Barrel[c])->GetPosition();
        const vector3 Rest = (T[c] + vector3(0.0f, 2450.0f * 1.25f, 0.0f)) * 0.4f * t + vector3(0.0f, -490.0f * t * t, 0.0f);
        P0[c] = (Now - Rest) * (1.0f / (1.0f - 0.4f * t));
    }
    for (s32 f = 0; f < 200 && (W.Ctrl[0].IsProjectileFlying() || W.Ctrl[1].IsProjectileFlying()); f++)
    {
        W.Step();
        for (s32 c = 0; c < 2; c++)
            if (W.Ctrl[c].IsProjectileFlying())
            {
                Frames[c]++;
                const vector3 d = g_ObjMgr.LockObject(W.Barrel[c])->GetPosition() -
                                  lsb_Arc(P0[c], T[c], W.Ctrl[c].GetFlightTime());
                Worst = std::max(Worst, d.Length());
            }
    }
    return bench_Verdict(Worst < 0.5f && Frames[0] == Frames[1] && Frames[0] >= 135 && Frames[0] <= 152,
                         "both barrels from just after the launch to their end: %d and %d frames in the air, "
                         "the engine's places at most %.3f cm from the plain arc (tolerance 0.5)",
                         Frames[0], Frames[1], Worst);
}

void BM_StormBreak_engine(benchmark::State& State)
{
    lsb_catapults& W = lsb_Catapults();
    s32 Frames = 0;
    for (auto _ : State)
    {
        if (!W.BothFlying())
        {
            State.PauseTiming();
            W.ToLaunch();
            State.ResumeTiming();
        }
        W.Step();
        Frames++;
    }
    State.counters["frames"] = Frames;
}
BENCHMARK(BM_StormBreak_engine)->Name("stormbreak/engine")->Unit(benchmark::kMicrosecond);

void BM_StormBreak_reference(benchmark::State& State)
{
    const vector3 P0[2] = {vector3(-400, 300, 5000), vector3(400, 300, 5000)};
    const vector3 T[2] = {vector3(-300, 0, 3000), vector3(300, 0, 3000)};
    f32 t = 0.0f;
    vector3 P[2];
    for (auto _ : State)
    {
        t = t > 5.0f ? 0.0f : t + LSB_DT;
        for (s32 c = 0; c < 2; c++)
            P[c] = lsb_Arc(P0[c], T[c], t);
        benchmark::DoNotOptimize(P);
    }
}
BENCHMARK(BM_StormBreak_reference)->Name("stormbreak/reference")->Unit(benchmark::kMicrosecond);

namespace
{
constexpr s32 LSB_CRAG_CHECK_FRAMES = 900;
// The controls' inputs as the boards read them (none for leaving the board).
const s32 s_LsbCragInputs[WATER_PUZZLE_CONTROLS] = {INPUT_PC_POV_UP,   INPUT_PC_POV_DOWN, INPUT_PC_POV_LEFT,
                                                    INPUT_PC_POV_RIGHT, 0,                 INPUT_PC_BTN_7,
                                                    INPUT_PC_BTN_6};
const s32 s_LsbCragPath[] = {5, 27, 39, 41, 43}; // the stand-in's cell waters
const char* const s_LsbCragExits[2][WATER_PUZZLE_EXITS] = {
    {"WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West", "Canal Gear Room 001", "Canal Treasury 001", "", ""},
    {"", "", "Canal Cooler 001", "Canal Bellows 001", "WaterPuzzleExitCanal4_East", "WaterPuzzleExitCanal5_East"}};
const char* const s_LsbCragSides[2] = {"West", "East"};

// The player's hand on board b in frame f: a press every fourth frame (so
// each is a fresh press), one of the six board controls from a fixed seed
// (moves and turns alike); -1 for none.
s32 lsb_CragPress(s32 b, s32 f)
{
    if (f % 4 != 0)
        return -1;
    u32 x = u32(f / 4) * 2654435761u + u32(b) * 40503u + 0x9E3779B9u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    const s32 c = s32(x % 6);
    return c >= WATER_PUZZLE_EXIT ? c + 1 : c;
}

s32 s_LsbCragPressNow = -1; // the press the board being stepped sees
bool lsb_CragInput(s32 Id) { return s_LsbCragPressNow >= 0 && Id == s_LsbCragInputs[s_LsbCragPressNow]; }
bool lsb_CragAction(s32) { return false; }
f32 lsb_CragStick(s32) { return 0.0f; }
s32 lsb_CragCamera() { return 0; }
qbool lsb_CragFar() { return FALSE; }
void lsb_CragReset(qbool) {}
void lsb_CragPlayer(qbool) {}
const water_puzzle_env s_LsbCragEnv = {lsb_CragInput,  lsb_CragAction, lsb_CragStick, lsb_CragCamera,
                                       lsb_CragFar,    lsb_CragReset,  lsb_CragPlayer};

// The mountain chapter's two valve boards on the stand-in's objects (tiles
// turned by their yaw, the cell waters of the laid path, the exit canals,
// the shared cursor), both taking the player's input.
struct lsb_crag
{
    water_puzzle Board[2];
    std::vector<guid> Waters[2]; // each board's waters: the path cells, then its exits
    std::vector<s32> Cells[2];   // the cell each of those waters shows
    s32 Frame = 0;
    bool bReady = false;

    bool Build()
    {
        auto Place = [](s32 Type, const std::string& Name, const vector3& At, f32 Yaw) {
            const guid g = g_ObjMgr.CreateObject(Type, 0);
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
            p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
            p->SetName(Name.c_str());
            p->Move(At, FALSE);
            radian3 R(0.0f, Yaw, 0.0f);
            p->OnRotate(&R);
            p->OnObjectActivate();
            return g;
        };
        s32 Shapes[WATER_PUZZLE_TILES], Orient[WATER_PUZZLE_TILES];
        level_CinderCragBoard(Shapes, Orient);
        const char* const Suffix[4] = {"-I", "-T", "-L", "-X"};
        const vector3 Origin[2] = {vector3(2125.0f, 778.3f, -4175.0f), vector3(2125.0f, 778.3f, -6825.0f)};
        Place(RIGID_INSTANCE_TYPE, "WaterPuzzleCursor", Origin[0] + vector3(0.0f, 40.0f, 0.0f), 0.0f);
        for (s32 b = 0; b < 2; b++)
        {
            const std::string Side = s_LsbCragSides[b];
            for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            {
                const s32 Column = k % 5, Row = k / 5;
                const std::string Name = "WP " + Side + " " + std::to_string(2 * Column + 1) + "-" +
                                         std::to_string(2 * Row + 1) + Suffix[Shapes[k]];
                Place(RIGID_INSTANCE_TYPE, Name, Origin[b] + vector3(250.0f * f32(Row), -40.0f, 250.0f * f32(Column)),
                      f32(Orient[k]) * 1.5707964f);
            }
            for (s32 Cell : s_LsbCragPath)
            {
                const s32 Column = Cell % 11, Row = Cell / 11;
                Cells[b].push_back(Cell);
                Waters[b].push_back(Place(WATER_TYPE_ID,
                                          "WP " + Side + " " + std::to_string(Column) + "-" + std::to_string(Row),
                                          Origin[b] + vector3(125.0f * f32(Row - 1), -120.0f, 125.0f * f32(Column - 1)),
                                          0.0f));
            }
            for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
                if (s_LsbCragExits[b][e][0])
                {
                    Cells[b].push_back(g_WaterPuzzleExitCells[e]);
                    Waters[b].push_back(Place(WATER_TYPE_ID, s_LsbCragExits[b][e],
                                              Origin[0] + vector3(150.0f * f32(e + 6 * b), -200.0f, 1450.0f), 0.0f));
                }
        }
        Restart();
        return true;
    }
    // Both boards from the laid start, taking input.
    void Restart()
    {
        water_puzzle_SetEnv(&s_LsbCragEnv);
        for (s32 b = 0; b < 2; b++)
        {
            Board[b].Init(s_LsbCragSides[b], s_LsbCragExits[b], vector3(2125.0f, 778.3f, -4175.0f));
            Board[b].StartInput();
        }
        water_puzzle_SetEnv(nullptr);
        Frame = 0;
    }
    // One frame: each board's input (the turn under way, the press), its
    // flow recomputed, its waters moving towards their levels.
    void Step()
    {
        Frame++;
        water_puzzle_SetEnv(&s_LsbCragEnv);
        for (s32 b = 0; b < 2; b++)
        {
            s_LsbCragPressNow = lsb_CragPress(b, Frame);
            Board[b].HandleInput(LSB_DT);
            Board[b].ComputeFlow();
            for (guid g : Waters[b])
                if (object* p = g_ObjMgr.LockObject(g))
                    p->OnAdvanceLogic(LSB_DT);
        }
        s_LsbCragPressNow = -1;
        water_puzzle_SetEnv(nullptr);
    }
};

lsb_crag& lsb_Crag()
{
    // Built after (and so gone before) the other chapters' worlds, whose managers it shares.
    lsb_Catapults();
    static lsb_crag s_World;
    if (!s_World.bReady)
        s_World.bReady = s_World.Build();
    return s_World;
}

// The reference: each board's tiles, cursor and turn time as plain numbers;
// a press counts once a turn has run its half second; the flood from the
// source; every water's level is its cell's wetness.
struct lsb_crag_plain
{
    lsb_board Board[2];
    s32 Column[2] = {0, 0}, Row[2] = {0, 0};
    f32 Turn[2] = {WATER_PUZZLE_TURN_TIME, WATER_PUZZLE_TURN_TIME};
    u8 Wet[2][WATER_PUZZLE_CELLS];
    std::vector<s32> Cells[2]; // each board's waters' cells: the path cells, then its exits
    std::vector<s32> Level[2];
    s32 Frame = 0;
    s32 Turns = 0;

    void Restart()
    {
        Turns = 0;
        for (s32 b = 0; b < 2; b++)
        {
            Cells[b].assign(std::begin(s_LsbCragPath), std::end(s_LsbCragPath));
            for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
                if (s_LsbCragExits[b][e][0])
                    Cells[b].push_back(g_WaterPuzzleExitCells[e]);
            Level[b].assign(Cells[b].size(), 0);
            level_CinderCragBoard(Board[b].Shapes, Board[b].Orient);
            Column[b] = Row[b] = 0;
            Turn[b] = WATER_PUZZLE_TURN_TIME;
        }
        Frame = 0;
    }
    void Step()
    {
        Frame++;
        for (s32 b = 0; b < 2; b++)
        {
            bool bFree = Turn[b] >= WATER_PUZZLE_TURN_TIME;
            if (!bFree)
            {
                Turn[b] = std::min(Turn[b] + LSB_DT, WATER_PUZZLE_TURN_TIME);
                bFree = Turn[b] >= WATER_PUZZLE_TURN_TIME;
            }
            const s32 c = bFree ? lsb_CragPress(b, Frame) : -1;
            if (c == WATER_PUZZLE_TURN_BACK || c == WATER_PUZZLE_TURN_ON)
            {
                s32& o = Board[b].Orient[Column[b] + 5 * Row[b]];
                o = ((o >= 0 && o <= 3 ? o : 0) + (c == WATER_PUZZLE_TURN_ON ? 1 : 3)) & 3;
                Turn[b] = 0.0f;
                Turns++;
            }
            else if (c >= 0)
            {
                Column[b] = std::clamp(Column[b] + (c == WATER_PUZZLE_COLUMN_RIGHT) - (c == WATER_PUZZLE_COLUMN_LEFT), 0, 4);
                Row[b] = std::clamp(Row[b] + (c == WATER_PUZZLE_ROW_UP) - (c == WATER_PUZZLE_ROW_DOWN), 0, 4);
            }
            lsb_Flood(Board[b], Wet[b]);
            for (size_t i = 0; i < Cells[b].size(); i++)
                Level[b][i] = Wet[b][Cells[b][i]];
        }
    }
};
} // namespace

BENCH_CHECK(cindercrag_boards)
{
    lsb_crag& W = lsb_Crag();
    if (!W.bReady)
        return bench_Verdict(false, "the valve boards could not be set up");
    W.Restart();
    lsb_crag_plain P;
    P.Restart();
    s32 CellsDiffer = 0, LevelsDiffer = 0, WetExitFrames = 0;
    for (s32 f = 0; f < LSB_CRAG_CHECK_FRAMES; f++)
    {
        W.Step();
        P.Step();
        for (s32 b = 0; b < 2; b++)
        {
            for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
                CellsDiffer += (W.Board[b].IsCellWet(c) != 0) != (P.Wet[b][c] != 0);
            for (size_t i = 0; i < W.Waters[b].size(); i++)
            {
                object* p = g_ObjMgr.LockObject(W.Waters[b][i]);
                const s32 Level = p ? static_cast<water*>(p)->GetLevel() : -1;
                LevelsDiffer += i >= P.Cells[b].size() || W.Cells[b][i] != P.Cells[b][i] || Level != P.Level[b][i];
            }
            for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
                WetExitFrames += P.Wet[b][g_WaterPuzzleExitCells[e]];
        }
    }
    return bench_Verdict(CellsDiffer == 0 && LevelsDiffer == 0 && WetExitFrames > 0 && P.Turns > 0,
                         "both boards over %d frames of presses (%d turns): %d cells and %d water levels differ, "
                         "exits wet in %d board-frames",
                         LSB_CRAG_CHECK_FRAMES, P.Turns, CellsDiffer, LevelsDiffer, WetExitFrames);
}

void BM_CinderCrag_engine(benchmark::State& State)
{
    lsb_crag& W = lsb_Crag();
    for (auto _ : State)
        W.Step();
}
BENCHMARK(BM_CinderCrag_engine)->Name("cindercrag/engine")->Unit(benchmark::kMicrosecond);

void BM_CinderCrag_reference(benchmark::State& State)
{
    lsb_crag_plain P;
    P.Restart();
    for (auto _ : State)
    {
        P.Step();
        benchmark::DoNotOptimize(P.Wet);
        benchmark::DoNotOptimize(P.Level[0].data());
    }
}
BENCHMARK(BM_CinderCrag_reference)->Name("cindercrag/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    q_DebugMsgMute(1);
    level_ResetServices();
    level_GetServices().Play = [](const char*) -> u32 { return 0; };
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double r = 0.0;
    std::printf("\nCPU time, and the engine's over the reference's (above 1: slower)\n");
    if (Reporter.Ratio("flow/engine", "flow/reference", r))
        std::printf("  valve board flow (ComputeFlow)  %7.2f us  (target under 10)  ratio %.2f\n",
                    Reporter.Time("flow/engine"), r);
    if (Reporter.Ratio("stormbreak/engine", "stormbreak/reference", r))
        std::printf("  Storm Break frame, both flying  %7.2f us  (target under 30)  ratio %.2f\n",
                    Reporter.Time("stormbreak/engine"), r);
    if (Reporter.Ratio("glintfall/engine", "glintfall/reference", r))
        std::printf("  Glintfall frame                 %7.2f us  (target under 30)  ratio %.2f\n",
                    Reporter.Time("glintfall/engine"), r);
    if (Reporter.Ratio("cindercrag/engine", "cindercrag/reference", r))
        std::printf("  Cinder Crag frame, both boards  %7.2f us  (target under 50)  ratio %.2f\n",
                    Reporter.Time("cindercrag/engine"), r);
    benchmark::Shutdown();
    return 0;
}
