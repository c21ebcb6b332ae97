// The lock-pick minigame: one step of an 8-gadget lock (the controller's
// update and its render: slot plates, the gadgets, the covers, the frame and
// the rolling timer, each picture a turned quad drawn through the immediate
// path) against a plain loop that advances the same eight gadgets from flat
// records and writes the same quads, turned the same way, as one batch. Both
// draw into a device that keeps states and buffers but hands nothing to a GL
// driver (the call recorder around no device, not recording). The checks:
// after 300 steps both hold the same gadget states and time, and one step
// draws the same number of triangles. Reports CPU microseconds per step
// (the figure asked for: under 30) and the ratio.
#include "bench_check.h"
#include "bench_device.h"
#include "bench_ratio.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Screens/Dialogs/LockPick.h"
#include "q_memory.h"
#include "q_random.h"

namespace
{
// Steps one lock twice, as the controller's own objects and as flat records, so that the two costs
// can be set side by side. A single static scene holds both copies. Reset() builds the lock from a
// fixed seed and copies its starting values into the records, and has to come before any
// comparison or timing. From then on EngineStep() moves only the controller and PlainStep() only
// the records, which turn their state into a list of corners and send it off as one batch. main()
// runs the checks first and the timed loops after them.
constexpr s32 LPBENCH_GADGETS = 8;
constexpr f32 LPBENCH_TIME = 1.0e6f; // the timer never runs out while timed
// Seeds the generator before each Init, so what Init draws from it is the same at every Reset.
constexpr s32 LPBENCH_SEED = 11;

// The pendulum sections and spinney pieces that have a picture, by pattern.
const s32 s_PendulumCells[8][6] = {{0, 1, 0, 0, 1, 0}, {2, 2, 1, 2, 2, 2}, {0, 0, 2, 1, 2, 0}, {0, 0, 1, 0, 0, 0},
                                   {0, 2, 2, 1, 2, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 2, 2, 1}, {2, 1, 2, 2, 0, 0}};
const s32 s_SpinneyCells[8][6] = {{1, 1, 0, 0, 1, 1}, {2, 2, 1, 1, 1, 1}, {2, 2, 2, 1, 1, 1}, {0, 1, 1, 1, 1, 0},
                                  {1, 1, 2, 2, 1, 1}, {0, 0, 1, 1, 1, 0}, {2, 2, 2, 1, 1, 1}, {2, 1, 1, 1, 1, 2}};
// Each row is a permutation of 0 to 5: the order in which a door or piston lights its six places.
// Sequence picks the row and Step the column, so Sequence 1 at Step 3 lights place 4.
const s32 s_Orders[6][6] = {{4, 1, 0, 2, 3, 5}, {0, 3, 1, 4, 2, 5}, {2, 1, 5, 3, 0, 4},
                            {3, 0, 4, 1, 5, 2}, {1, 0, 3, 2, 5, 4}, {5, 1, 4, 2, 0, 3}};
const s32 s_DoorXY[6][2] = {{38, 23}, {68, 40}, {68, 74}, {38, 91}, {10, 74}, {9, 40}};
const s32 s_SectionXYWH[6][4] = {{11, 37, 19, 25}, {22, 28, 20, 26}, {37, 25, 19, 22},
                                 {52, 25, 19, 23}, {66, 29, 19, 25}, {78, 38, 17, 23}};
const s32 s_PieceXY[6][2] = {{11, 44}, {17, 39}, {21, 34}, {29, 30}, {37, 28}, {44, 28}};

// One gadget as flat data.
struct lpbench_gadget
{
    s32 Kind = 0;
    s32 x = 0, y = 0;
    bool bActive = false;
    // -1 means no place. It matches no index in the render loops, so nothing is drawn for it.
    s32 Sequence = 0, Step = 0, Lit = -1, Green = -1, Red = -1, Solved = -1;
    f32 Period = 0.0f, StepTime = 0.0f, LockOut = 0.0f;
    s32 Position = 180, Speed = 0, Pattern = 0, Angle = 0;
    bool bRising = true;
};

struct lpbench_plain
{
    lpbench_gadget G[LPBENCH_GADGETS];
    f32 TimeLeft = LPBENCH_TIME, Total = LPBENCH_TIME;
    s32 Current = 0;
    // Cleared but not freed by Render(), so once it has grown to a frame's size later frames
    // append without allocating.
    std::vector<vector3> Corners; // 4 per quad, reused

    void Step()
    {
        // The check compares the remaining time exactly. Floats just below 1.0e6 lie 1/16 apart,
        // so each subtraction is rounded to that grid, and both sides must subtract the same
        // amount in the same way to stay equal.
        TimeLeft -= LOCKPICK_TICK;
        for (lpbench_gadget& g : G)
        {
            if (g.Kind == LOCKPICK_DOOR || g.Kind == LOCKPICK_PISTON)
            {
                // Counts down for inactive gadgets too, unlike the pendulum and spinney branches,
                // which are reached only when active. It keeps falling below zero; only its sign
                // matters here.
                g.LockOut -= LOCKPICK_TICK;
                // While locked out or inactive nothing is lit and StepTime stands still, so the
                // sequence resumes at the step where it stopped.
                if (!g.bActive || g.LockOut >= 0.0f)
                {
                    g.Lit = -1;
                    continue;
                }
                // Lit is read before Step may advance below, so on the tick that advances, the old
                // place stays lit and the new one shows a tick later.
                g.Lit = s_Orders[g.Sequence][g.Step];
                g.StepTime += LOCKPICK_TICK;
                if (g.StepTime > g.Period)
                {
                    // Starts again from zero and drops any overshoot, so a step lasts a whole
                    // number of ticks. After step 5 the sequence wraps to 0.
                    g.StepTime = 0.0f;
                    g.Step = g.Step == 5 ? 0 : g.Step + 1;
                }
            }
            else if (!g.bActive)
                continue;
            else if (g.Kind == LOCKPICK_PENDULUM)
            {
                g.LockOut -= LOCKPICK_TICK;
                // The direction is chosen before the move, so the position may pass a limit by
                // less than one Speed and turns on the next tick. With Speed 4, 216 goes to 220,
                // and the next tick brings it back to 216. The lock-out does not hold the swing.
                if (g.Position >= 218)
                    g.bRising = false;
                else if (g.Position <= 144)
                    g.bRising = true;
                g.Position += g.bRising ? g.Speed : -g.Speed;
            }
            else
            {
                g.LockOut -= LOCKPICK_TICK;
                // The angle advances inside the condition, and only once the lock-out is below
                // zero. Only values above 360 wrap: 358 + 5 gives 363 and becomes 3, while 355 + 5
                // stays at 360 until the next tick makes it 5.
                if (g.LockOut < 0.0f && (g.Angle += g.Speed) > 360)
                    g.Angle -= 360;
            }
        }
    }

    // A w x h quad at (x, y) turned about its centre by whole degrees, as the screens turn them.
    void Quad(f32 x, f32 y, s32 w, s32 h, s32 Degrees)
    {
        // Drops the fraction of the position first, so quads start on whole pixels; only turning
        // gives fractional corners.
        const f32 l = f32(s32(x)), t = f32(s32(y)), r = l + f32(w), b = t + f32(h);
        vector3 P[4] = {vector3(l, t, 1), vector3(l, b, 1), vector3(r, b, 1), vector3(r, t, 1)};
        if (Degrees != 0)
        {
            // The centre uses whole-number halves: an 8 x 120 quad turns about a point 4 across
            // and 60 down from its corner.
            const f32 cx = l + f32(w / 2), cy = t + f32(h / 2);
            // 0.0055555557 is 1/180, so this turns degrees into radians: 38 degrees become about
            // 0.663. A positive angle turns the x axis towards growing y.
            const f32 a = f32(Degrees) * 3.1415927f * 0.0055555557f, c = std::cos(a), s = std::sin(a);
            for (vector3& p : P)
            {
                const f32 dh = p.x - cx, dv = p.y - cy;
                p = vector3(cx + (dh * c - dv * s), cy + (dv * c + dh * s), 1);
            }
        }
        // Corners go in as left-top, left-bottom, right-bottom, right-top. The texture coordinates
        // in Render() are matched to them by position, so the two orders must change together.
        Corners.insert(Corners.end(), P, P + 4);
    }

    void Render()
    {
        Corners.clear();
        // Two rows of four slots, 125 apart across and 155 apart down. Slot 5 is the second of the
        // lower row: x = 80 + 125 = 205, y = 112 + 155 = 267.
        auto Slot = [](s32 i, f32& x, f32& y) {
            x = f32(80 + 125 * (i < 4 ? i : i - 4));
            y = f32(112 + 155 * (i < 4 ? 0 : 1));
        };
        for (s32 i = 0; i < 8; i++)
        {
            f32 x, y;
            Slot(i, x, y);
            Quad(x - 10, y, 120, 150, 0);
        }
        for (const lpbench_gadget& g : G)
        {
            const f32 x = f32(g.x), y = f32(g.y);
            switch (g.Kind)
            {
            case LOCKPICK_DOOR:
                Quad(x, y, 106, 146, 0);
                // A solved place gets one quad and the lit place two, one over the other. With Lit
                // 2 and Solved 4 that makes three quads on top of the panel.
                for (s32 d = 0; d < 6; d++)
                    if (d == g.Lit || d == g.Solved)
                    {
                        Quad(x + f32(s_DoorXY[d][0]), y + f32(s_DoorXY[d][1]), 30, 30, 0);
                        if (d == g.Lit)
                            Quad(x + f32(s_DoorXY[d][0]), y + f32(s_DoorXY[d][1]), 30, 30, 0);
                    }
                break;
            case LOCKPICK_PISTON:
                Quad(x, y, 105, 144, 0);
                for (s32 b = 0; b < 6; b++)
                {
                    Quad(x + 16, y + f32(16 + 19 * b), 64, 16, 0);
                    Quad(x + 76, y + f32(16 + 19 * b), 32, 16, 0);
                }
                break;
            case LOCKPICK_PENDULUM:
                Quad(x, y, 106, 146, 0);
                for (s32 s = 0; s < 6; s++)
                    if (s_PendulumCells[g.Pattern][s])
                        Quad(x + f32(s_SectionXYWH[s][0]), y + f32(s_SectionXYWH[s][1]), s_SectionXYWH[s][2],
                             s_SectionXYWH[s][3], 0);
                // Position 180 is upright. The turning points 144 and 218 give angles of -36 and
                // 38 degrees about the centre of the arm.
                Quad(x + 49, y + 40, 8, 120, g.Position - 180);
                break;
            default:
                Quad(x, y, 106, 138, 0);
                for (s32 p = 0; p < 6; p++)
                    if (s_SpinneyCells[g.Pattern][p])
                        Quad(x + f32(s_PieceXY[p][0]), y + f32(s_PieceXY[p][1]), 16, 16, 0);
                // The turned 72 x 72 quad and the still 58 x 58 one after it share the centre (x +
                // 53, y + 71), so the ring turns around the middle piece.
                Quad(x + 17, y + 35, 72, 72, g.Angle);
                Quad(x + 24, y + 42, 58, 58, 0);
                break;
            }
        }
        // Covers the slots after the current one. Current stays 0 here, so slots 1 to 7 are
        // covered.
        for (s32 i = Current + 1; i < 8; i++)
        {
            f32 x, y;
            Slot(i, x, y);
            Quad(x - 10, y, 120, 150, 0);
        }
        Quad(0, 0, 640, 448, 0);
        // Runs from 472 with all the time left down to 135 at none.
        const f32 tx = 135.0f + 337.0f * TimeLeft / Total;
        Quad(tx, 14, 32, 32, 0);
        // The angle follows the distance travelled divided by a radius of 11.255, as for a wheel
        // rolling without slipping. At tx = 472 that is 476 / 11.255, about 42.29 radians or 2423
        // whole degrees; full turns need no removing, since sine and cosine repeat.
        Quad(tx, 28, 32, 32, s32((tx + 4.0f) / 11.255f * (180.0f / 3.14159265f)));
        draw_Begin(DRAW_QUADS, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE);
        draw_ClearTexture();
        static const f32 s_UV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Four corners make a quad, so i & 3 walks through the four texture corners again for each
        // one.
        for (size_t i = 0; i < Corners.size(); i++)
        {
            draw_Color(qcolor(255, 255, 255, 255));
            draw_UV(s_UV[i & 3][0], s_UV[i & 3][1]);
            draw_Vertex(Corners[i]);
        }
        draw_End();
    }
};

struct lpbench_scene
{
    IDirect3DDevice8* pNull = nullptr;
    lock_pick_controller Lock;
    lpbench_plain Plain;

    lpbench_scene()
    {
        pNull = bench_StartDriverlessDevice(640, 480);
        Reset();
    }

    // Both sides from the same freshly built lock.
    void Reset()
    {
        q_srand(LPBENCH_SEED);
        Lock.Init(LPBENCH_GADGETS, LPBENCH_TIME);
        // Replaces the whole record set, which also drops the corner buffer, so the first render
        // after a Reset grows it again.
        Plain = lpbench_plain();
        for (s32 i = 0; i < LPBENCH_GADGETS; i++)
        {
            const lock_gadget* p = Lock.GetGadget(i);
            lpbench_gadget& g = Plain.G[i];
            g.Kind = p->GetKind();
            g.x = p->GetX();
            g.y = p->GetY();
            g.bActive = p->IsActive() != FALSE;
            // StepTime and bRising are not copied: the records start at 0 and rising, which has to
            // match a newly built lock. A gadget that fits none of the casts keeps the defaults
            // for its remaining fields.
            if (const auto* d = dynamic_cast<const lock_gadget_door*>(p))
            {
                g.Sequence = d->GetSequence();
                g.Step = d->GetStep();
                g.Period = d->GetStepPeriod();
                g.LockOut = d->GetLockOut();
                g.Lit = d->GetLit();
                g.Green = d->GetGreen();
                g.Red = d->GetRed();
                g.Solved = d->GetSolved();
            }
            else if (const auto* n = dynamic_cast<const lock_gadget_pendulum*>(p))
            {
                g.Position = n->GetPosition();
                g.Speed = n->GetSpeed();
                g.Pattern = n->GetPattern();
                g.LockOut = n->GetLockOut();
            }
            else if (const auto* s = dynamic_cast<const lock_gadget_spinney*>(p))
            {
                g.Angle = s->GetAngle();
                g.Speed = s->GetSpeed();
                g.Pattern = s->GetPattern();
                g.LockOut = s->GetLockOut();
            }
        }
    }

    void EngineStep()
    {
        Lock.Update();
        Lock.Render();
    }
    void PlainStep()
    {
        Plain.Step();
        Plain.Render();
    }
};

lpbench_scene& lpbench_Scene()
{
    // Built at the first call and not during static initialisation, so main() can run q_Init()
    // before the device and the lock are made.
    static lpbench_scene s_Scene;
    return s_Scene;
}

// The triangles one step draws.
long lpbench_StepTriangles(void (lpbench_scene::*pStep)())
{
    lpbench_scene& S = lpbench_Scene();
    d3dtest_StartRecording(S.pNull);
    (S.*pStep)();
    // The draws are counted before recording stops, and only this one step lies between start and
    // stop.
    const long n = bench_RecordedDraws(d3dtest_GetRecording(S.pNull)).Triangles;
    d3dtest_StopRecording(S.pNull);
    return n;
}
} // namespace

BENCH_CHECK(lock_state_after_300_steps)
{
    lpbench_scene& S = lpbench_Scene();
    S.Reset();
    for (s32 i = 0; i < 300; i++)
    {
        S.EngineStep();
        S.PlainStep();
    }
    // Counts gadgets, not fields: the comparisons for one gadget are joined into a single 0 or 1.
    s32 Differ = 0;
    for (s32 i = 0; i < LPBENCH_GADGETS; i++)
    {
        const lock_gadget* p = S.Lock.GetGadget(i);
        const lpbench_gadget& g = S.Plain.G[i];
        if (const auto* d = dynamic_cast<const lock_gadget_door*>(p))
            Differ += d->GetLit() != g.Lit || d->GetStep() != g.Step || d->GetLockOut() != g.LockOut;
        else if (const auto* n = dynamic_cast<const lock_gadget_pendulum*>(p))
            Differ += n->GetPosition() != g.Position || n->IsRising() != g.bRising;
        else if (const auto* s = dynamic_cast<const lock_gadget_spinney*>(p))
            Differ += s->GetAngle() != g.Angle;
    }
    // Exact float equality is meant, as both sides should have done the same subtractions.
    const bool bTime = S.Lock.GetTimeLeft() == S.Plain.TimeLeft;
    return bench_Verdict(Differ == 0 && bTime, "%d of %d gadgets differ, time left %.4f and %.4f", Differ,
                         LPBENCH_GADGETS, double(S.Lock.GetTimeLeft()), double(S.Plain.TimeLeft));
}

BENCH_CHECK(triangles_of_a_step)
{
    // One Reset serves both runs, because each side changes only its own state and so still takes
    // its first step. Requiring e > 0 keeps two empty frames from passing as equal.
    lpbench_Scene().Reset();
    const long e = lpbench_StepTriangles(&lpbench_scene::EngineStep);
    const long p = lpbench_StepTriangles(&lpbench_scene::PlainStep);
    return bench_Verdict(e == p && e > 0, "engine %ld, plain loop %ld triangles", e, p);
}

static void BM_LockStep(benchmark::State& State, bool bEngine)
{
    lpbench_scene& S = lpbench_Scene();
    // Outside the timed loop, so building the lock is not measured, and both variants start from
    // the same state although they share the scene.
    S.Reset();
    for (auto _ : State)
    {
        if (bEngine)
            S.EngineStep();
        else
            S.PlainStep();
    }
}
BENCHMARK_CAPTURE(BM_LockStep, engine, true)->Name("lock_step/engine");
BENCHMARK_CAPTURE(BM_LockStep, plain_loop, false)->Name("lock_step/plain_loop");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    // A negative result means carry on to the timing; anything else is the program's exit code.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double e = Reporter.Time("lock_step/engine"), p = Reporter.Time("lock_step/plain_loop");
    // Both times must be above zero, which also protects the division in the ratio. The times are
    // in nanoseconds, so 25000 prints as 25.00 microseconds.
    if (e > 0 && p > 0)
        std::printf("\nCPU us per step of an 8-gadget lock (update and render): engine %.2f (target under 30), "
                    "plain loop %.2f; ratio %.2f\n",
                    e / 1000.0, p / 1000.0, e / p);
    benchmark::Shutdown();
    return 0;
}
