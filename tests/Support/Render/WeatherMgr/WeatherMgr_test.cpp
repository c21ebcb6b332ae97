// The weather: rain on and off with its sound, rain splashes on nearby water,
// storm volumes and strikes, flash patterns, the saved state, and the
// lightning bolts (life, fade, branches, limits, width behind the eye).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_random.h"

namespace
{
// The world round the weather: a view, named volumes, water bodies and a sound log.
class wtest_env : public weather_env
{
public:
    // Runs the weather manager in a made-up world and checks rain, storms, flashes, saved state
    // and lightning bolts. The manager asks wtest_env for the view, the volumes and the water, and
    // hands it sounds and splashes, which it records for the tests to read. Time moves by Step,
    // which advances the value modifiers and then the weather; bolts age by Render instead, drawn
    // on a device that records its calls so that triangles can be counted. The manager, the
    // modifiers and the random seed are global, so each test resets them.
    wtest_env()
    {
        View.SetViewport(0, 0, 640, 480);
        View.SetXFOV(1.2f);
        View.SetZLimits(10.0f, 20000.0f);
        View.SetPosition(vector3(0, 0, 0));
        View.SetRotation(radian3(0, 0, 0));
    }
    const view* GetMainView() override { return &View; }
    void ForEachVolume(void (*Fn)(const weather_volume_info& Info, void* pUser), void* pUser) override
    {
        for (size_t i = 0; i < Volumes.size(); i++)
        {
            weather_volume_info Info;
            // Numbers start at 1, so no volume gets GUID 0. The name points into Volumes and is
            // good as long as that list is not changed.
            Info.Guid = guid(i + 1);
            Info.pName = Volumes[i].first.c_str();
            Info.Box = Volumes[i].second;
            Fn(Info, pUser);
        }
    }
    // The objects handed out are really addresses of the boxes in Water. The other water methods
    // cast them back, so the manager may pass them on but must not use them as objects. At most
    // Max are written, in list order.
    s32 GetWaterNear(const bbox& Box, object** pOut, s32 Max) override
    {
        s32 n = 0;
        for (size_t i = 0; i < Water.size() && n < Max; i++)
            if (Water[i].Intersect(Box))
                pOut[n++] = reinterpret_cast<object*>(&Water[i]);
        return n;
    }
    vector3 GetRandomWaterPoint(object* p) override
    {
        // The centre is returned instead of a random point, which keeps results fixed: the first
        // water body of the splash test gives (0, -50, 600).
        const bbox& B = *reinterpret_cast<bbox*>(p);
        return (B.Min + B.Max) * 0.5f;
    }
    void MakeWaterSplash(object* p, const vector3&, const vector3&, u8 Alpha, f32 Start, f32 End,
                         f32 Life) override
    {
        // Pointer distance from the start of Water recovers the body's index. It holds as long as
        // Water has not grown since GetWaterNear handed out the address.
        Splashes.push_back({reinterpret_cast<bbox*>(p) - Water.data(), Alpha, Start, End, Life});
    }
    u32 PlaySound(const char* pName) override
    {
        Sounds.push_back(pName);
        // Voices count up from 7. A 0 would not do, as the manager reports voice 0 when no rain
        // sound is playing.
        return NextVoice++;
    }
    void ReleaseVoice(u32 Voice) override { Released.push_back(Voice); }
    void SetVoiceVolume(u32, f32 Volume) override { LastVolume = Volume; }

    struct splash
    {
        ptrdiff_t Water;
        u8 Alpha;
        f32 Start, End, Life;
    };
    view View;
    std::vector<std::pair<std::string, bbox>> Volumes;
    std::vector<bbox> Water;
    std::vector<splash> Splashes;
    std::vector<std::string> Sounds;
    std::vector<u32> Released;
    u32 NextVoice = 7;
    f32 LastVolume = -1.0f;
};

class weather_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        q_srand(2);
        g_WeatherMgr.SetEnv(&Env);
        g_WeatherMgr.Kill();
    }
    void TearDown() override
    {
        // The manager is shut down while Env is still attached and is then cut off from it, since
        // Env dies with this fixture and the manager does not.
        g_WeatherMgr.Kill();
        g_WeatherMgr.SetEnv(nullptr);
        g_ModifierMgr.Kill();
    }
    // One logic step as the logic manager runs it: value modifiers, then the weather.
    void Step(f32 dt = 0.1f)
    {
        // The modifiers go first so that the weather reads the values of this step; the other way
        // round it would lag one step behind.
        g_ModifierMgr.OnAdvanceLogic(dt);
        g_WeatherMgr.OnAdvanceLogic(dt);
    }
    wtest_env Env;
};

TEST_F(weather_test, RainSoundStartsOnceAndStopsWhenTheIntensityHasFallen)
{
    g_WeatherMgr.EnableRain(TRUE, 1.0f);
    g_WeatherMgr.EnableRain(TRUE, 1.0f);
    ASSERT_EQ(1u, Env.Sounds.size());
    EXPECT_EQ("RainOutdoorLoop", Env.Sounds[0]);
    EXPECT_EQ(WEATHER_FLAG_RAIN_ON | WEATHER_FLAG_RAIN_BUILT, g_WeatherMgr.GetFlags());
    // Twelve steps of 0.1 are 1.2 seconds, a little past the fade of 1 second, so rounding cannot
    // leave the intensity short.
    for (s32 i = 0; i < 12; i++)
        Step();
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetRainIntensity());
    EXPECT_FLOAT_EQ(1.0f, Env.LastVolume);

    g_WeatherMgr.EnableRain(FALSE, 2.0f);
    Step(1.0f);
    EXPECT_NEAR(0.5f, g_WeatherMgr.GetRainIntensity(), 1e-5f);
    EXPECT_NEAR(0.5f, Env.LastVolume, 1e-5f);
    EXPECT_TRUE(Env.Released.empty()) << "still sounding while the rain fades";
    // The fade takes 2 seconds. After 1 + 0.99 seconds, (2 - 1.99) / 2 = 0.005 is left and the
    // sound goes on; the next step passes the end and releases it.
    Step(0.99f);
    EXPECT_TRUE(Env.Released.empty()) << "0.005 is still above 0.001";
    Step(0.5f);
    ASSERT_EQ(1u, Env.Released.size());
    EXPECT_EQ(7u, Env.Released[0]);
    EXPECT_EQ(WEATHER_FLAG_RAIN_BUILT, g_WeatherMgr.GetFlags()) << "the drops stay built";
    EXPECT_EQ(0u, g_WeatherMgr.GetRainVoice());
}

TEST_F(weather_test, RainDropsRespawnAboveTheEyeAndDrawByIntensity)
{
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    Step(0.0f);
    const rain_system* pRain = g_WeatherMgr.GetRain();
    ASSERT_NE(nullptr, pRain);
    EXPECT_EQ(RAIN_DROPS, pRain->GetDrawnDrops());
    // The drop diamond: 80 tall, grey middle at the drop alpha, transparent tips.
    EXPECT_NEAR(80.0f, pRain->Verts[0].Position.y - pRain->Verts[4].Position.y, 1e-3f);
    EXPECT_EQ(qcolor(160, 160, 160, 96).Get(), pRain->Verts[1].Colour);
    EXPECT_EQ(qcolor(70, 70, 70, 0).Get(), pRain->Verts[0].Colour);
    // Raised far above the clusters, the eye leaves them below it, and one step brings them back
    // at 5000 + 1000 = 6000. The exact height shows that they do not also fall in that step.
    Env.View.SetPosition(vector3(100, 5000, -20));
    Step(0.1f);
    for (const rain_cluster& C : pRain->Clusters)
    {
        EXPECT_FLOAT_EQ(6000.0f, C.Position.y) << "every cluster was below the eye and came back 1000 above it";
        EXPECT_LE(C.Velocity.y, -500.0f);
        EXPECT_GE(C.Velocity.y, -1000.0f);
    }
    g_WeatherMgr.EnableRain(FALSE, 1.0f);
    Step(0.5f);
    EXPECT_NEAR(25, pRain->GetDrawnDrops(), 1) << "(int)(50 x 0.5)";
}

TEST_F(weather_test, RainSplashesOnWaterNearTheEyeOnly)
{
    Env.Water.push_back(bbox(vector3(-500, -100, 300), vector3(500, 0, 900)));
    // The second body starts at x and z 5000, far from the eye at the origin, and must get none of
    // the 20 splashes.
    Env.Water.push_back(bbox(vector3(5000, -100, 5000), vector3(5400, 0, 5400)));
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    Step();
    ASSERT_EQ(20u, Env.Splashes.size());
    for (const auto& S : Env.Splashes)
    {
        EXPECT_EQ(0, S.Water);
        EXPECT_EQ(64, S.Alpha);
        EXPECT_GE(S.Start, 3.0f);
        EXPECT_LE(S.Start, 5.0f);
        EXPECT_GE(S.End, 50.0f);
        EXPECT_LE(S.End, 150.0f);
        EXPECT_FLOAT_EQ(2.0f, S.Life);
    }
}

TEST_F(weather_test, StormVolumeNamesGiveTheirChance)
{
    // The prefix is matched with its case, and a listed name without a usable number has chance 0.
    // Reading stops at the first character that does not belong to the number, so 12xyz gives 12,
    // while -40 gives 0.
    const struct
    {
        const char* pName;
        bool bListed;
        f32 Chance;
    } Rows[] = {
        {"Storm_25", true, 25.0f},      {"Storm_0", true, 0.0f},     {"Storm_abc", true, 0.0f},
        {"Storm_-40", true, 0.0f},      {"Storm_", true, 0.0f},      {"storm_25", false, 0.0f},
        {"Rain_25", false, 0.0f},       {"Storm_12xyz", true, 12.0f},
        {"Storm_99999999999999999999999999999999999", true, 0.0f}, // 31 digits read, capped; must not overflow
    };
    for (const auto& R : Rows)
        Env.Volumes.push_back({R.pName, bbox(vector3(0, 0, 0), vector3(100, 100, 100))});
    g_WeatherMgr.CollectStormVolumes();
    const qarray<storm_volume>& V = g_WeatherMgr.GetStormVolumes();
    // k moves on for listed rows only, so it follows the collected list, and at the end it must
    // equal that list's length.
    s32 k = 0;
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        if (!R.bListed)
            continue;
        ASSERT_LT(k, V.GetCount());
        // The long number's row carries 0 just as a mark. Its name has more than 20 characters,
        // which sends it to the other check: the chance must merely be above 0.
        if (R.Chance > 0.0f || std::string(R.pName).size() < 20)
            EXPECT_FLOAT_EQ(R.Chance, V[k].Chance);
        else
            EXPECT_GT(V[k].Chance, 0.0f);
        k++;
    }
    EXPECT_EQ(k, V.GetCount());
}

TEST_F(weather_test, StormStrikesOnlyInVolumesWithAChance)
{
    // A volume in front of the eye: a strike flashes and draws a bolt inside it.
    Env.Volumes.push_back({"Storm_0", bbox(vector3(-100, 0, 900), vector3(100, 400, 1100))});
    g_WeatherMgr.CollectStormVolumes();
    g_WeatherMgr.EnableStorm(TRUE, 0.0f);
    // 200 steps of half a second make 100 seconds, long against the wait of 2 to 6 seconds checked
    // after a strike below.
    for (s32 i = 0; i < 200; i++)
        Step(0.5f);
    EXPECT_EQ(0, g_WeatherMgr.GetMainBoltCount()) << "chance 0 never strikes";
    EXPECT_TRUE(Env.Sounds.empty());

    Env.Volumes.push_back({"Storm_400", bbox(vector3(-100, 0, 900), vector3(100, 400, 1100))});
    g_WeatherMgr.CollectStormVolumes();
    for (s32 i = 0; i < 200 && g_WeatherMgr.GetMainBoltCount() == 0; i++)
        Step(0.5f);
    ASSERT_EQ(1, g_WeatherMgr.GetMainBoltCount());
    ASSERT_FALSE(Env.Sounds.empty());
    EXPECT_EQ("LightningCrack", Env.Sounds.back());
    EXPECT_EQ(WEATHER_FLASH_FRAMES, g_WeatherMgr.GetFlashFramesLeft());
    EXPECT_GE(g_WeatherMgr.GetStormTimer(), 2.0f);
    EXPECT_LE(g_WeatherMgr.GetStormTimer(), 6.0f);
    const lightning_bolt* pBolt = g_WeatherMgr.GetBolt(0);
    // Three vertices belong to each joint and the middle one has offset 1. With 30 segments the
    // last joint's middle is 30 x 3 + 1 = 91.
    const vector3 Start = pBolt->pVerts[1], End = pBolt->pVerts[BOLT_MAIN_SEGMENTS * 3 + 1];
    EXPECT_FLOAT_EQ(400.0f, Start.y) << "from the top of the box";
    EXPECT_FLOAT_EQ(0.0f, End.y) << "to its floor";
    for (const vector3& P : {Start, End})
    {
        EXPECT_GE(P.x, -100.0f);
        EXPECT_LE(P.x, 100.0f);
        EXPECT_GE(P.z, 900.0f);
        EXPECT_LE(P.z, 1100.0f);
    }
}

TEST_F(weather_test, FlashPatternsLightTheSceneFrameByFrame)
{
    const char* const Expected[WEATHER_FLASH_PATTERNS] = {
        "111000000000000000000000000000", "111000011100000000001100110000", "111110000111000000000000001110",
        "110011001100010000100000000000", "100011100100000000000000000000", "111111000011000011100000000000",
        "000000000000000000000000000000",
    };
    for (s32 p = 0; p < WEATHER_FLASH_PATTERNS; p++)
    {
        SCOPED_TRACE(p);
        g_WeatherMgr.TriggerLightningFlash(vector3(1, 2, 3), qcolor(255, 255, 255, 255));
        // Set after the trigger, so that pattern p is the one played for the flash just started.
        g_WeatherMgr.SetFlashPattern(p);
        std::string Seen;
        for (s32 f = 0; f < WEATHER_FLASH_FRAMES; f++)
        {
            g_WeatherMgr.PreSceneRender();
            Seen += g_LightingMgr.GetFlashAmount() ? '1' : '0';
        }
        EXPECT_EQ(Expected[p], Seen);
        g_WeatherMgr.PreSceneRender();
        EXPECT_EQ(0, g_LightingMgr.GetFlashAmount()) << "dark once the 30 frames are over";
    }
    // The brightness jumps to 2 and falls back to 1 over a second.
    EXPECT_FLOAT_EQ(2.0f, g_WeatherMgr.GetViewBrightness());
    Step(0.5f);
    EXPECT_NEAR(1.5f, g_WeatherMgr.GetViewBrightness(), 1e-5f);
    Step(0.6f);
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetViewBrightness());
}

TEST_F(weather_test, SavedStateRoundTripsAndRestoreLeavesTheSoundAlone)
{
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    g_WeatherMgr.EnableStorm(TRUE, 0.0f);
    g_WeatherMgr.SetStormIntensity(0.25f, 0.0f);
    Step();
    u8 Buffer[64] = {};
    bitstream Out;
    Out.Init(Buffer, sizeof(Buffer));
    g_WeatherMgr.SaveState(Out);
    const s32 Bits = Out.GetCursor();
    EXPECT_EQ(2 + 3 * 32, Bits);

    g_WeatherMgr.Kill();
    Env.Sounds.clear();
    bitstream In;
    In.Init(Buffer, sizeof(Buffer));
    g_WeatherMgr.RestoreState(In);
    // Reading must stop exactly where writing stopped, or whatever follows the weather in a save
    // would be read from the wrong bit.
    EXPECT_EQ(Bits, In.GetCursor());
    EXPECT_TRUE(g_WeatherMgr.IsStormActive());
    EXPECT_EQ(WEATHER_FLAG_RAIN_ON, g_WeatherMgr.GetFlags()) << "rain on, drops not built";
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetRainLevel());
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetRainIntensity());
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetStormIntensity()) << "1.0 is written for an enabled storm";
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetStormLevel());
    EXPECT_TRUE(Env.Sounds.empty());
    EXPECT_EQ(0u, g_WeatherMgr.GetRainVoice());
    // A rain already on is not started again by the level's set-up.
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    EXPECT_TRUE(Env.Sounds.empty());
}

TEST_F(weather_test, RestoredValuesFromABadSaveAreBounded)
{
    const f32 Bad[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), -5.0f, 1e30f};
    for (f32 v : Bad)
    {
        SCOPED_TRACE(v);
        u8 Buffer[64] = {};
        bitstream Out;
        Out.Init(Buffer, sizeof(Buffer));
        Out.WriteFlag(TRUE);
        Out.WriteFlag(TRUE);
        Out.WriteF32(v);
        Out.WriteF32(v);
        Out.WriteF32(v);
        bitstream In;
        In.Init(Buffer, sizeof(Buffer));
        g_WeatherMgr.RestoreState(In);
        // NaN fails both comparisons, so this pair of checks also proves that it was replaced by a
        // number.
        EXPECT_GE(g_WeatherMgr.GetRainIntensity(), 0.0f);
        EXPECT_LE(g_WeatherMgr.GetRainIntensity(), 1.0f);
        EXPECT_GE(g_WeatherMgr.GetStormIntensity(), 0.0f);
        EXPECT_LE(g_WeatherMgr.GetStormIntensity(), 1000.0f);
        Step(); // splashes and strikes run on the restored values
    }
}

//------------------------------------------------------------------------------
// Lightning bolts.

// Bolts age only in drawn frames: the call-recording device takes the drawing.
class bolt_test : public weather_test
{
protected:
    void SetUp() override
    {
        weather_test::SetUp();
        drawtest_Start(drawtest_Recorder());
        view V = drawtest_View();
        V.SetZLimits(1.0f, 5000.0f);
        // Drawing leaves out what the engine's view 0 does not show; Env.View, which the manager
        // gets through its environment, is a separate view.
        eng_SetView(V, 0);
        g_EngState.bDeviceReady = 1;
    }
    void TearDown() override
    {
        // A test that rendered may leave the scene open; it must be ended while the device is
        // still there, before drawtest_Stop.
        if (g_EngState.bInScene)
            g_EngState.pd3dDevice->EndScene();
        g_EngState.bDeviceReady = 0;
        g_EngState.bInScene = 0;
        drawtest_Stop();
        weather_test::TearDown();
    }
    // The bolt falls 300 units in 30 segments at depth 1000. Unless dense, the branch chance is
    // 0.5 - s / 30 at segment s: 0.5 at the top and 0 from segment 15 on. Dense keeps it at 1. The
    // 10 is the largest number of branches asked for.
    s32 Straight(f32 Jitter = 0.0f, qbool bDense = FALSE)
    {
        return g_WeatherMgr.CreateLightningBolt(vector3(0, 300, 1000), vector3(0, 0, 1000), 10.0f, -10.0f / 60.0f,
                                                bDense ? 1.0f : 0.5f, bDense ? 0.0f : -1.0f / 30.0f, 10, Jitter,
                                                qcolor(180, 230, 255, 255), FALSE);
    }
};

TEST_F(bolt_test, DrawnTenFramesWithTheCoreFadingFrom229ToZero)
{
    ASSERT_EQ(0, Straight());
    const lightning_bolt* p = g_WeatherMgr.GetBolt(0);
    std::vector<s32> Alphas;
    // Twelve drawings against a life of ten: the last two must not change FramesLeft, so they add
    // nothing to Alphas.
    for (s32 f = 0; f < 12; f++)
    {
        const s32 Before = p->FramesLeft;
        g_WeatherMgr.Render();
        if (p->FramesLeft < Before)
            Alphas.push_back(p->Core.A);
        EXPECT_EQ(0, p->Outer.A);
    }
    // The values fall by a tenth of 255 a frame with fractions dropped: 255 x 0.9 = 229.5 gives
    // 229, and 255 x 0.7 = 178.5 gives 178.
    const std::vector<s32> Want = {229, 204, 178, 153, 127, 102, 76, 51, 25, 0};
    EXPECT_EQ(Want, Alphas);
    // A faded record is taken again by the next bolt.
    EXPECT_EQ(0, Straight());
    EXPECT_EQ(1, g_WeatherMgr.GetMainBoltCount());
}

TEST_F(bolt_test, AThirtyThirdBoltIsRefusedWhileAllFade)
{
    // Fills the main records in order; the next request gets -1 rather than taking over a bolt
    // that still shows.
    for (s32 i = 0; i < BOLT_MAX_MAIN; i++)
        ASSERT_EQ(i, Straight());
    EXPECT_EQ(-1, Straight());
    g_WeatherMgr.Render();
    EXPECT_EQ(-1, Straight()) << "still fading";
}

TEST_F(bolt_test, NoBranchFromTheSecondHalfWhenNotDense)
{
    for (s32 Seed = 1; Seed < 40; Seed++)
    {
        q_srand(Seed);
        // Kill frees the records, so each seed's bolt gets index 0 again and the branch slots hold
        // this bolt's branches alone.
        g_WeatherMgr.Kill();
        ASSERT_EQ(0, Straight());
        const lightning_bolt* pMain = g_WeatherMgr.GetBolt(0);
        s32 nBranches = 0;
        for (s32 s = 0; s < BOLT_BRANCHES_PER_BOLT; s++)
        {
            const lightning_bolt* b = g_WeatherMgr.GetBranch(s);
            if (!b || b->FramesLeft == 0)
                continue;
            nBranches++;
            // The straight bolt falls 10 a segment from 300: the branch's start names its segment.
            const f32 Segment = (300.0f - b->pVerts[1].y) / 10.0f;
            // A branch at y = 160 gives (300 - 160) / 10 = 14, the last segment with a chance
            // above 0; at y = 150 the chance is 0.5 - 15 / 30 = 0.
            EXPECT_LE(Segment, 14.0f + 1e-3f) << "seed " << Seed;
            EXPECT_EQ(BOLT_BRANCH_SEGMENTS, b->nSegments);
        }
        EXPECT_LE(nBranches, 10);
        EXPECT_EQ(nBranches, g_WeatherMgr.GetBranchCount());
        (void)pMain;
    }
    // Dense: chance 1 all along, at most the 10 asked for.
    g_WeatherMgr.Kill();
    ASSERT_EQ(0, Straight(1.0f, TRUE));
    EXPECT_EQ(10, g_WeatherMgr.GetBranchCount());
}

TEST_F(bolt_test, PersistentBranchesLiveOnAfterTheirBoltFaded)
{
    ASSERT_EQ(0, g_WeatherMgr.CreateLightningBolt(vector3(0, 300, 1000), vector3(0, 0, 1000), 10.0f, 0.0f, 1.0f, 0.0f,
                                                  3, 0.5f, qcolor(255, 255, 255, 255), TRUE));
    ASSERT_EQ(3, g_WeatherMgr.GetBranchCount());
    for (s32 f = 0; f < 25; f++)
        g_WeatherMgr.Render();
    EXPECT_EQ(0, g_WeatherMgr.GetBolt(0)->FramesLeft);
    for (s32 s = 0; s < 3; s++)
        EXPECT_GT(g_WeatherMgr.GetBranch(s)->FramesLeft, 0) << "re-armed after every drawing";
}

TEST_F(bolt_test, WidthKeepsItsScreenSizeAndAStartBehindTheEyeStillGetsOne)
{
    const f32 Near = weather_mgr::BoltWidthFor(Env.View, vector3(0, 0, 1000));
    const f32 Far = weather_mgr::BoltWidthFor(Env.View, vector3(0, 0, 4000));
    EXPECT_NEAR(4.0f, Far / Near, 1e-3f) << "four times as far, four times as wide";
    // Behind the eye the depth is negative, and a width taken from it could turn out negative or
    // not finite. A point at the same distance of 1000 must give the same width as the one in
    // front.
    const f32 Behind = weather_mgr::BoltWidthFor(Env.View, vector3(0, 0, -1000));
    EXPECT_TRUE(std::isfinite(Behind));
    EXPECT_NEAR(Near, Behind, Near * 1e-3f) << "taken from the distance to the eye";
    EXPECT_EQ(0, g_WeatherMgr.TriggerLightningChain(vector3(0, 0, -1000), vector3(0, -500, -1200), 1.0f, FALSE,
                                                    FALSE));
    const lightning_bolt* p = g_WeatherMgr.GetBolt(0);
    for (s32 i = 0; i <= BOLT_MAIN_SEGMENTS * 3 + 2; i++)
        EXPECT_TRUE(std::isfinite(p->pVerts[i].x) && std::isfinite(p->pVerts[i].y) && std::isfinite(p->pVerts[i].z));
}
} // namespace

namespace
{
// The "tolvane" script natives reach the manager with their arguments.
const script_native* wtest_FindNative(const char* pName, const char* pSignature)
{
    // The signature is compared as well as the name, so a native whose arguments have changed is
    // not found and gives null.
    for (const script_native* p = script_NativeList(); p; p = p->pNext)
        if (std::string(p->pModule) == "tolvane" && std::string(p->pName) == pName &&
            std::string(p->pSignature) == pSignature)
            return p;
    return nullptr;
}

TEST_F(weather_test, ScriptNativesSwitchRainAndStorm)
{
    const script_native* pRain = wtest_FindNative("EnableRain", "vbf");
    const script_native* pStorm = wtest_FindNative("EnableStorm", "vbf");
    const script_native* pLevel = wtest_FindNative("SetStormIntensity", "vff");
    ASSERT_TRUE(pRain && pStorm && pLevel);
    EXPECT_NE(nullptr, wtest_FindNative("TriggerLightningFlash", "vS"));
    EXPECT_NE(nullptr, wtest_FindNative("TriggerLightningChain", "vSS"));
    auto Call = [](const script_native* p, u32 a, f32 b) {
        u32 Words[2] = {a, 0};
        // Arguments travel as 32-bit words, so the float's bits are copied unchanged; a plain
        // conversion would turn 0.5 into 0.
        std::memcpy(&Words[1], &b, 4);
        script_args Args;
        Args.pVM = nullptr;
        Args.pWords = Words;
        Args.nWords = 2;
        p->pFunc(Args);
    };
    Call(pRain, 1, 0.0f);
    Step();
    EXPECT_EQ(1u, Env.Sounds.size());
    EXPECT_FLOAT_EQ(1.0f, g_WeatherMgr.GetRainIntensity());
    Call(pStorm, 1, 0.0f);
    EXPECT_TRUE(g_WeatherMgr.IsStormActive());
    u32 Words[2];
    const f32 Level = 0.5f, Time = 0.0f;
    std::memcpy(&Words[0], &Level, 4);
    std::memcpy(&Words[1], &Time, 4);
    script_args Args;
    Args.pVM = nullptr;
    Args.pWords = Words;
    Args.nWords = 2;
    pLevel->pFunc(Args);
    Step();
    EXPECT_FLOAT_EQ(0.5f, g_WeatherMgr.GetStormIntensity());
    Call(pStorm, 0, 0.0f);
    Step();
    EXPECT_FALSE(g_WeatherMgr.IsStormEnabled());
    EXPECT_TRUE(g_WeatherMgr.IsStormActive()) << "only a reset clears it";
}
} // namespace

//------------------------------------------------------------------------------
// Rain drawing: drops outside every active view are left out, any drop the view
// may show is drawn.

namespace
{
// Triangle-list triangles handed to the device since recording started.
s32 wtest_DrawnTriangles()
{
    s32 n = 0;
    const char* p = d3dtest_GetRecording(g_EngState.pd3dDevice);
    // The bracket in the search text keeps out longer names such as DrawPrimitiveUP. In Direct3D
    // primitive type 4 is a triangle list, and other types are not counted.
    while ((p = std::strstr(p, "DrawPrimitive(")) != nullptr)
    {
        s32 Type = 0;
        u32 Start = 0, Count = 0;
        if (std::sscanf(p, "DrawPrimitive(%d, %u, %u)", &Type, &Start, &Count) == 3 && Type == 4)
            n += s32(Count);
        // Moves off the match just handled; otherwise strstr would find it again without end.
        p++;
    }
    return n;
}

TEST_F(bolt_test, TheLastFrameWithAClearCoreSendsNoVertices)
{
    ASSERT_EQ(0, Straight());
    const lightning_bolt* p = g_WeatherMgr.GetBolt(0);
    std::vector<s32> Triangles;
    for (s32 f = 0; f < 10; f++)
    {
        d3dtest_StartRecording(g_EngState.pd3dDevice);
        g_WeatherMgr.Render();
        Triangles.push_back(wtest_DrawnTriangles());
    }
    EXPECT_EQ(0, p->FramesLeft);
    // Four triangles a segment of the bolt and its branches, the same every frame.
    EXPECT_GE(Triangles[0], p->nSegments * 4);
    for (s32 f = 1; f < 9; f++)
        EXPECT_EQ(Triangles[0], Triangles[size_t(f)]) << "frame " << f;
    EXPECT_EQ(0, Triangles[9]) << "core alpha 0 on the bolt and its branches";
}

TEST_F(bolt_test, SegmentsNoViewShowsAreLeftOut)
{
    // No branches: only the main bolt's 30 segments, four triangles each.
    auto Bolt = [](const vector3& From, const vector3& To) {
        return g_WeatherMgr.CreateLightningBolt(From, To, 10.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, qcolor(180, 230, 255, 255),
                                                FALSE);
    };
    const view* pView = eng_GetView(0);
    ASSERT_NE(nullptr, pView);
    // A point on the plane satisfies Normal . P + D = 0. With x = 0 and z = 1000 that is solved
    // for y below, which divides by Normal.y and so needs it clear of 0.
    const plane& Top = pView->GetViewPlanes(VIEW_SPACE_WORLD)[VIEW_PLANE_TOP];
    ASSERT_GT(std::fabs(Top.Normal.y), 0.1f);
    // The height of the top edge at depth 1000.
    const f32 Edge = (-Top.D - Top.Normal.z * 1000.0f) / Top.Normal.y;
    // The first bolt sends 30 x 4 = 120 triangles. The third is 900 long, 30 a segment: ten
    // segments lie above the edge, leaving 20 x 4 = 80, and 84 allows one more segment kept by the
    // margin.
    struct row
    {
        const char* pName;
        vector3 From, To;
        s32 Low, High; // triangles sent
    } Rows[] = {
        {"in view", vector3(0, 100, 1000), vector3(0, -100, 1000), 120, 120},
        {"behind the eye", vector3(0, 100, -1000), vector3(0, -100, -1000), 0, 0},
        // A third of it above the top edge: those segments (less the margin) are left out.
        {"across the top edge", vector3(0, Edge + 300, 1000), vector3(0, Edge - 600, 1000), 80, 84},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        g_WeatherMgr.Kill();
        ASSERT_EQ(0, Bolt(R.From, R.To));
        d3dtest_StartRecording(g_EngState.pd3dDevice);
        g_WeatherMgr.Render();
        const s32 n = wtest_DrawnTriangles();
        EXPECT_GE(n, R.Low);
        EXPECT_LE(n, R.High);
    }
}

class rain_draw_test : public bolt_test
{
protected:
    static s32 DrawnTriangles() { return wtest_DrawnTriangles(); }
    // Every drop of every cluster a thin diamond 80 tall round its own local
    // centre, then the clusters at Where without a turn.
    static void Place(rain_system& R, const vector3& Where, const vector3* pCentres)
    {
        for (s32 d = 0; d < RAIN_DROPS; d++)
        {
            // Without given centres the drops form a grid 8 apart, ten to a row: drop 23 sits at x
            // = 3 x 8 - 40 = -16 and z = 2 x 8 = 16.
            const vector3 c = pCentres ? pCentres[d] : vector3(f32(d % 10) * 8.0f - 40.0f, 0, f32(d / 10) * 8.0f);
            const vector3 w(0.5f, 0, 0), h(0, 40, 0);
            // Two triangles, the upper and the lower half, share the edge from c - w to c + w;
            // with these w and h the drop is 1 wide and 80 tall.
            const vector3 P[6] = {c + h, c - w, c + w, c - w, c - h, c + w};
            for (s32 k = 0; k < 6; k++)
            {
                R.Verts[d * 6 + k].Position = P[k];
                R.Indices[d * 6 + k] = u16(d * 6 + k);
            }
        }
        // Overwrites where the clusters are drawn. A Step could move them again, so the tests call
        // Render after placing them, with no Step between.
        for (rain_cluster& C : R.Clusters)
            C.Current = Where, C.Yaw = 0.0f;
    }
    rain_system* StartRain()
    {
        view V = drawtest_View();
        V.SetZLimits(1.0f, 5000.0f);
        eng_SetView(V, 0);
        g_WeatherMgr.EnableRain(TRUE, 0.0f);
        Step();
        rain_system* p = g_WeatherMgr.GetRain();
        if (p)
            p->Intensity = 1.0f;
        return p;
    }
};

TEST_F(rain_draw_test, DropsBehindTheEyeAreLeftOutAndDropsInFrontAllDrawn)
{
    rain_system* pRain = StartRain();
    ASSERT_NE(nullptr, pRain);
    // In front, each drop of each cluster sends two triangles. The far plane is at 5000, so
    // clusters at 5200, whose drops reach further back still, lie wholly beyond it.
    struct row
    {
        const char* pName;
        vector3 Where;
        s32 Triangles;
    } Rows[] = {
        {"in front", vector3(0, 0, 1000), RAIN_CLUSTERS * RAIN_DROPS * 2},
        {"behind", vector3(0, 0, -1000), 0},
        {"past the far plane", vector3(0, 0, 5200), 0},
        {"far to the left", vector3(-5000, 0, 1000), 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Place(*pRain, R.Where, nullptr);
        d3dtest_StartRecording(g_EngState.pd3dDevice);
        g_WeatherMgr.Render();
        EXPECT_EQ(R.Triangles, DrawnTriangles());
    }
}

TEST_F(rain_draw_test, ADropStraddlingTheBottomEdgeIsKept)
{
    rain_system* pRain = StartRain();
    ASSERT_NE(nullptr, pRain);
    const view* pView = eng_GetView(0);
    ASSERT_NE(nullptr, pView);
    // Heights at depth 1000 whose distance to the bottom plane is -20 (the top
    // of the drop still shows) and -60 (the whole drop lies below).
    const plane& B = pView->GetViewPlanes(VIEW_SPACE_WORLD)[VIEW_PLANE_BOTTOM];
    ASSERT_GT(std::fabs(B.Normal.y), 0.1f);
    // Solves Normal.y * y + Normal.z * 1000 + D = Distance for y, with x at 0.
    auto HeightAt = [&](f32 Distance) { return (Distance - B.D - B.Normal.z * 1000.0f) / B.Normal.y; };
    vector3 Centres[RAIN_DROPS];
    for (s32 d = 0; d < RAIN_DROPS; d++)
        Centres[d] = vector3(0, HeightAt(-60.0f), 0);
    // A drop reaches 40 above its centre: from -60 that ends at -20 at best, still outside, while
    // from -20 it can come to about 20 and shows. Drop 7 is the one that straddles the edge.
    Centres[7] = vector3(0, HeightAt(-20.0f), 0);
    Place(*pRain, vector3(0, 0, 1000), Centres);
    d3dtest_StartRecording(g_EngState.pd3dDevice);
    g_WeatherMgr.Render();
    EXPECT_EQ(RAIN_CLUSTERS * 2, DrawnTriangles()) << "one drop of each cluster";
}
} // namespace
