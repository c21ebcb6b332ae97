// The forest's help hint and end of chapter, and the mountain pass's rock
// fall, on real triggers and volumes in a fresh object manager with the
// front end's marks, the player, the launcher and the chance scripted.
#include "../Fennport/fennport_test_support.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Screens/Hud/Hud.h"
#include "q_random.h"

#include <memory>

namespace
{
// Adds nothing to object: the tests need from a cinema just an object of the right type with a
// guid and a name.
class chaptest_cinema : public object
{
};

// What the hooks below read and record. Their lambdas capture nothing, so they reach this state
// through C().
struct chaptest_world
{
    // Null until SetUp places the player, which has to come after the whole struct is reset.
    object* pPlayer = nullptr;
    std::vector<std::string> Subtitles;
    s32 Ends = 0;
    // TRUE by default, so a test runs as a demo game unless it clears the mark itself.
    qbool bMark = TRUE;
    qbool bInCinema = FALSE;
    // Start and target point of each dropped rock, in that order.
    std::vector<std::pair<vector3, vector3>> Rocks;
};
// One instance lives through the whole run, so SetUp assigns a fresh chaptest_world to keep one
// test's records out of the next.
chaptest_world& C()
{
    static chaptest_world s_C;
    return s_C;
}
} // namespace

// Ties CINEMA_TYPE to chaptest_cinema; the Named<chaptest_cinema>(CINEMA_TYPE, ...) calls rely on
// type and class agreeing.
OBJECT_DESC(s_ChapTestCinemaDesc, CINEMA_TYPE, "Cinema", chaptest_cinema, 0x0, FALSE);

namespace
{
class chapter_levels_test : public fennport_world
{
protected:
    void SetUp() override
    {
        // The base goes first: the environment is copied after it, and placing the player needs a
        // running object manager.
        fennport_world::SetUp();
        C() = chaptest_world();
        // A copy of the current environment, so the entries not replaced here keep working. Its
        // address is handed over, which is why it is a fixture member and TearDown takes it out
        // again.
        Env = fennport_GetEnv();
        Env.GetPlayer = []() { return C().pPlayer; };
        Env.Subtitle = [](const char* pKey, f32) { C().Subtitles.push_back(pKey); };
        fennport_SetEnv(&Env);
        Shell = screens_GetDefaultShellHooks();
        Shell.GetDemoMark = []() { return C().bMark; };
        screens_SetShellHooks(&Shell);
        level_GetServices().EndLevel = []() { C().Ends++; };
        // Filled by position: first the rock drop, then the question whether a cinematic holds the
        // player. It is static because its address is handed over and has to outlive this
        // function.
        static const upcliff_hooks s_Hooks = {
            [](const vector3& From, const vector3& To) { C().Rocks.push_back({From, To}); },
            []() { return C().bInCinema; }};
        upcliff_SetHooks(&s_Hooks);
        C().pPlayer = Rigid("Player", vector3(0, 0, 0));
        g_WembleInventory.Reset();
        // A fixed seed repeats the same random sequence on each run, so the rock counts checked
        // within bounds below do not vary.
        q_srand(1234);
    }
    void TearDown() override
    {
        // The active cinema is a global, and a test that stops early at an ASSERT would otherwise
        // leave its guid for the next one.
        g_ActiveCinema = 0;
        upcliff_SetHooks(nullptr);
        screens_SetShellHooks(nullptr);
        fennport_SetEnv(nullptr);
        fennport_world::TearDown();
    }
    // Makes a level the way its table row does and runs Init. An unknown key gives null; otherwise
    // the caller owns the result. T has to be the class the row creates, since the cast is
    // unchecked. Place triggers, volumes and switches before the call, so that Init can find them.
    template <class T> static T* Create(const char* pKey)
    {
        const level_row* pRow = level_FindRow(pKey);
        T* p = pRow ? static_cast<T*>(pRow->Create(pRow)) : nullptr;
        if (p)
            p->Init();
        return p;
    }
    trigger* Trigger(const char* pName) { return Named<trigger>(TRIGGER_TYPE_ID, pName); }
    // Size is the full edge length: 300 around the origin reaches 150 to either side, which the
    // rock test relies on.
    volume* Volume(const char* pName, const vector3& At, f32 Size)
    {
        volume* v = Named<volume>(VOLUME_TYPE_ID, pName);
        v->SetDimensions(At, Size, Size, Size);
        return v;
    }

    fennport_env Env;
    screens_shell_hooks Shell;
};

//------------------------------------------------------------------------------ Gloamwald
TEST_F(chapter_levels_test, GloamwaldHintWaitsForTheCinemaAndQuestFiveEndsTheChapter)
{
    std::unique_ptr<LevelGloamwald> p(Create<LevelGloamwald>("CH06: Gloamwald"));
    EXPECT_FALSE(p->IsHintArmed()) << "no new game was started";
    p->ArmHint(TRUE);
    object* pCinema = Named<chaptest_cinema>(CINEMA_TYPE, "Opening");
    // A non-zero active cinema holds the hint back: ten frames pass without a subtitle, and it
    // comes once the guid is 0 again.
    g_ActiveCinema = pCinema->GetGuid();
    for (s32 i = 0; i < 10; i++)
        p->Advance(1.0f / 30.0f);
    EXPECT_TRUE(C().Subtitles.empty());
    g_ActiveCinema = 0;
    p->Advance(1.0f / 30.0f);
    // The second frame proves that the hint is not repeated; the list must still hold a single
    // entry.
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(C().Subtitles, std::vector<std::string>{"INFO_HELP"});

    prop_query Done;
    Done.SetBool(TRUE);
    // Quest 4 is the counterexample: completing it must not end the chapter.
    ASSERT_TRUE(g_WembleInventory.SetProperty("Quests Completed 4", Done));
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(C().Ends, 0);
    ASSERT_TRUE(g_WembleInventory.SetProperty("Quests Completed 5", Done));
    p->Advance(1.0f / 30.0f);
    // One more frame after the end was requested: Ends has to stay at exactly 1.
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(C().Ends, 1);
    EXPECT_TRUE(p->IsEndRequested());
}

TEST_F(chapter_levels_test, GloamwaldOutsideADemoGameDoesNothing)
{
    std::unique_ptr<LevelGloamwald> p(Create<LevelGloamwald>("CH06: Gloamwald"));
    p->ArmHint(TRUE);
    // Cleared after Init and after arming the hint, so the level has to ask for the mark while it
    // advances, not just when it is created.
    C().bMark = FALSE;
    prop_query Done;
    Done.SetBool(TRUE);
    g_WembleInventory.SetProperty("Quests Completed 5", Done);
    p->Advance(1.0f / 30.0f);
    EXPECT_TRUE(C().Subtitles.empty());
    EXPECT_EQ(C().Ends, 0);
}

//------------------------------------------------------------------------------ Upcliff
TEST_F(chapter_levels_test, UpcliffTriggersSetTheModeMediumFirst)
{
    // Five triggers are placed but three are counted: an unknown ending and a lower-case name
    // belong to no group.
    trigger* Stop = Trigger("RockFall_Stop 001");
    trigger* Light = Trigger("RockFall_Light_02");
    trigger* Medium = Trigger("RockFall_Medium");
    Trigger("RockFall_Other");
    Trigger("rockfall_stop"); // the prefix is compared as written
    std::unique_ptr<LevelUpcliff> p(Create<LevelUpcliff>("Ch4_Upcliff"));
    EXPECT_EQ(p->GetTriggerCount(0), 1);
    EXPECT_EQ(p->GetTriggerCount(1), 1);
    EXPECT_EQ(p->GetTriggerCount(2), 1);
    EXPECT_EQ(Medium->GetAttrMask(), UPCLIFF_TRIGGER_ATTR);
    EXPECT_EQ(p->GetMode(), UPCLIFF_MODE_OFF);

    // Two triggers are entered at once, and medium wins over stop. Stop's flag is not cleared by
    // this test again, so it is what turns the mode off once neither Medium nor Light is entered.
    Stop->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    Medium->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(p->GetMode(), UPCLIFF_MODE_MEDIUM);
    Medium->SetFlag(TRIGGER_FLAG_ENTERED, FALSE);
    Light->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(p->GetMode(), UPCLIFF_MODE_LIGHT);
    Light->SetFlag(TRIGGER_FLAG_ENTERED, FALSE);
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(p->GetMode(), UPCLIFF_MODE_OFF);

    // The mode is saved; a bad saved mode takes 0.
    Medium->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    p->Advance(1.0f / 30.0f);
    bitstream Out;
    Out.Init(32);
    p->Save(Out);
    // A second level over the same triggers. Its mode is checked right after Load with no Advance
    // between, so it can come from the stream alone.
    std::unique_ptr<LevelUpcliff> q(Create<LevelUpcliff>("Ch4_Upcliff"));
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    q->Load(In);
    EXPECT_EQ(q->GetMode(), UPCLIFF_MODE_MEDIUM);
    bitstream Bad;
    Bad.Init(32);
    // Hand-made save in the order Load reads it: 64 bits, then the mode as a number from 0 to 3.
    // The stream can hold 3, but it is no valid mode.
    Bad.WriteU64(0, 64);
    Bad.WriteRangedS32(3, 0, 3);
    bitstream BadIn;
    BadIn.Init(Bad.GetDataPtr(), Bad.GetNBytesUsed());
    q->Load(BadIn);
    EXPECT_EQ(q->GetMode(), UPCLIFF_MODE_OFF);
}

TEST_F(chapter_levels_test, UpcliffMediumDropsRocksAtRandomIntoItsTargets)
{
    trigger* Medium = Trigger("RockFall_Medium 1");
    // One target near the player only for near rocks, one for the others, far off.
    Volume("RockFall_Target NR 1", vector3(0, 0, 0), 300.0f);
    volume* Far = Volume("RockFall_Target 2", vector3(3000, 0, 0), 400.0f);
    std::unique_ptr<LevelUpcliff> p(Create<LevelUpcliff>("Ch4_Upcliff"));
    ASSERT_EQ(p->GetTargetCount(), 2);
    Medium->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    // A step of zero time still reads the triggers, while the chance of a rock, time over
    // interval, is 0.
    p->Advance(0.0f);
    // With no trigger entered the mode stays as it was; it takes an entered stop trigger to turn
    // it off.
    Medium->SetFlag(TRIGGER_FLAG_ENTERED, FALSE);
    ASSERT_EQ(p->GetMode(), UPCLIFF_MODE_MEDIUM);
    C().Rocks.clear();
    const s32 Frames = 30 * 120; // two minutes
    for (s32 i = 0; i < Frames; i++)
        p->Advance(1.0f / 30.0f);
    // The chance per frame is the frame's time over the interval (1 s in
    // mode 2): about one rock a second, half of them near ones.
    const s32 n = s32(C().Rocks.size());
    // 3600 frames at a chance of 1/30 give 120 rocks on average with a spread of about 11, so the
    // bounds lie nearly three spreads away on either side.
    EXPECT_GT(n, 90);
    EXPECT_LT(n, 150);
    s32 Near = 0;
    for (const auto& R : C().Rocks)
    {
        // The second point is where the rock is aimed, the first its start above it.
        EXPECT_FLOAT_EQ(R.first.y - R.second.y, UPCLIFF_DROP_HEIGHT);
        // Half of the near volume's 300 edge is 150. The far one spans 2800 to 3200 in x, so the
        // two cannot overlap and a rock counts for one of them.
        const bool bInNear = std::fabs(R.second.x) <= 150.0f && std::fabs(R.second.z) <= 150.0f;
        const bool bInFar = Far->IsPointInside(R.second) != FALSE;
        EXPECT_TRUE(bInNear || bInFar) << R.second.x << " " << R.second.z;
        Near += bInNear;
    }
    // Loose bounds around one half: for 120 rocks, between 30 and 90 near ones.
    EXPECT_GT(Near, n / 4);
    EXPECT_LT(Near, 3 * n / 4);
    // Nothing while a cinematic holds the player.
    C().Rocks.clear();
    C().bInCinema = TRUE;
    // 300 frames are 10 s, in which about ten rocks would otherwise fall, so an empty list is
    // hardly luck.
    for (s32 i = 0; i < 300; i++)
        p->Advance(1.0f / 30.0f);
    EXPECT_TRUE(C().Rocks.empty());
}

TEST_F(chapter_levels_test, UpcliffFitsARockIntoAVolumeOrItsCentre)
{
    // A volume turned so that little of its box lies inside it still gives a point in the end.
    volume* v = Volume("RockFall_Target A", vector3(500, 0, 500), 200.0f);
    std::unique_ptr<LevelUpcliff> p(Create<LevelUpcliff>("Ch4_Upcliff"));
    const vector3 In = LevelUpcliff::PointInside(v);
    EXPECT_TRUE(v->IsPointInside(In));
    // The aim lies thousands of units outside the one target, so the result must have been moved
    // into it.
    const vector3 Fit = p->FitAim(vector3(-4000, 50, -4000), FALSE);
    EXPECT_TRUE(v->IsPointInside(Fit));
    // Without targets the aim point stays.
    g_ObjMgr.DestroyObject(v->GetGuid());
    // Targets are gathered when a level is created, so it takes a new level, made after the volume
    // is gone, to have none.
    std::unique_ptr<LevelUpcliff> q(Create<LevelUpcliff>("Ch4_Upcliff"));
    EXPECT_EQ(q->FitAim(vector3(1, 2, 3), TRUE), vector3(1, 2, 3));
}
} // namespace

//------------------------------------------------------------------------------ Varnox
namespace
{
// File-level state for the hooks, whose lambdas capture nothing; SetUp resets it for each test.
s32 s_PageTurns = 0;
qbool s_bSliding = FALSE;
std::vector<std::string> s_Cinemas;

class varnox_test : public chapter_levels_test
{
protected:
    void SetUp() override
    {
        chapter_levels_test::SetUp();
        s_PageTurns = 0;
        s_bSliding = FALSE;
        s_Cinemas.clear();
        // Filled by position: the page turn first, then the query whether the player slides.
        static const varnox_hooks s_Hooks = {[]() { s_PageTurns++; }, []() { return s_bSliding; }};
        varnox_SetHooks(&s_Hooks);
        cinema_SetStartObserver([](object* p) { s_Cinemas.push_back(p->GetName()); });
        // 2000 units from the player at the origin, so the page turn waits until a test moves him
        // close.
        Spot = Rigid("Wemble Starting Spot Ph03", vector3(2000, 0, 0));
        g_Hud.SetAwarenessMeter(-1);
    }
    void TearDown() override
    {
        cinema_SetStartObserver(nullptr);
        varnox_SetHooks(nullptr);
        // The HUD is global and the page turn changes its fade, so meter and fade are put back
        // before the next test.
        g_Hud.SetAwarenessMeter(-1);
        g_Hud.SetFadeLevel(0.0f);
        g_Hud.StartFade(FALSE, qcolor(0, 0, 0, 255), 0.0f);
        chapter_levels_test::TearDown();
    }
    rigid_instance* Spot = nullptr;
};

TEST_F(varnox_test, ThePageTurnPlaysOnceAndNotAfterLoadingASaveMadeAfterIt)
{
    std::unique_ptr<LevelVarnox> p(Create<LevelVarnox>("Ch09_Varnox"));
    // The ambience already starts in Init; no frame has run yet.
    EXPECT_EQ(fptest_Count("CH09_Ambience_Loop"), 1);
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(s_PageTurns, 0);
    // 30 units from the starting spot, near enough for the page turn. The second Advance then
    // checks that staying there does not repeat it.
    C().pPlayer->Move(vector3(2030, 0, 0), FALSE);
    p->Advance(1.0f / 30.0f);
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(s_PageTurns, 1);
    EXPECT_TRUE(p->IsPageTurnDone());
    EXPECT_EQ(g_Hud.GetFadeLevel(), 1.0f);
    EXPECT_FLOAT_EQ(g_Hud.GetFadeRate(), -0.66f);

    g_Hud.SetAwarenessMeter(40);
    bitstream Out;
    Out.Init(64);
    p->Save(Out);
    // Hidden again before loading, so that a 40 afterwards can only come from the save.
    g_Hud.SetAwarenessMeter(-1);
    std::unique_ptr<LevelVarnox> q(Create<LevelVarnox>("Ch09_Varnox"));
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    q->Load(In);
    EXPECT_EQ(g_Hud.GetAwarenessMeter(), 40);
    EXPECT_TRUE(q->IsPageTurnDone());
    // The player still stands at the spot, so the loaded flag alone keeps the page from turning
    // again.
    q->Advance(1.0f / 30.0f);
    EXPECT_EQ(s_PageTurns, 1);

    // A meter out of its range loads hidden.
    bitstream Bad;
    Bad.Init(64);
    Bad.WriteU64(0, 64);
    // 5000 is the bad meter value; the two cleared flags follow it. q had the page turn marked as
    // done, so Load must also clear a flag that was set.
    Bad.WriteS32(5000);
    Bad.WriteFlag(FALSE);
    Bad.WriteFlag(FALSE);
    bitstream BadIn;
    BadIn.Init(Bad.GetDataPtr(), Bad.GetNBytesUsed());
    q->Load(BadIn);
    EXPECT_EQ(g_Hud.GetAwarenessMeter(), -1);
    EXPECT_FALSE(q->IsPageTurnDone());
}

TEST_F(varnox_test, TheGoldCinemaStartsOnceOnTheFirstSlide)
{
    Named<chaptest_cinema>(CINEMA_TYPE, "Base_Wemble_Steps_on_Gold");
    std::unique_ptr<LevelVarnox> p(Create<LevelVarnox>("Ch09_Varnox"));
    p->Advance(1.0f / 30.0f);
    EXPECT_TRUE(s_Cinemas.empty());
    s_bSliding = TRUE;
    p->Advance(1.0f / 30.0f);
    // Still sliding in this frame: the cinema must not start a second time.
    p->Advance(1.0f / 30.0f);
    EXPECT_EQ(s_Cinemas, std::vector<std::string>{"Base_Wemble_Steps_on_Gold"});
    EXPECT_TRUE(p->IsGoldCinemaDone());
}
} // namespace

//------------------------------------------------------------------------------ Crag Pit
namespace
{
// Voices that count as playing. A sound goes on until a test removes its voice, so the tests
// decide when a cue ends.
std::set<u32> s_Playing;

class cragpit_test : public chapter_levels_test
{
protected:
    void SetUp() override
    {
        chapter_levels_test::SetUp();
        s_Playing.clear();
        // Replaces the base's Play, so it has to follow the base SetUp. The voice is the length of
        // the sound list after the cue is added: the first gets 1, and 0 is never given out.
        // Clearing the list mid-test starts the numbers again.
        level_GetServices().Play = [](const char* pCue) -> u32 {
            fptest_Sounds().push_back(pCue);
            const u32 Voice = u32(fptest_Sounds().size());
            s_Playing.insert(Voice);
            return Voice;
        };
        level_GetServices().IsPlaying = [](u32 Voice) -> qbool { return s_Playing.count(Voice) ? TRUE : FALSE; };
        Lock = MakeSwitch("Troll_Lock Switch");
    }
    // Needs p, which is null until the test creates its level; the Spit Supper tests use Frame and
    // s instead.
    void Step(s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
            p->Advance(1.0f / 30.0f);
    }
    // Every sound playing now ends.
    static void Silence() { s_Playing.clear(); }
    Switch* Lock = nullptr;
    std::unique_ptr<LevelCragpit> p;
};

TEST_F(cragpit_test, WithoutTheKeyTheLineTwiceTheSecondAfterTheFirst)
{
    p.reset(Create<LevelCragpit>("Ch02a_Cragpit"));
    Step();
    EXPECT_TRUE(fptest_Sounds().empty());
    Lock->Toggle();
    Step();
    EXPECT_EQ(fptest_Count("Voice_Wemble_00_36"), 1);
    Lock->Toggle(); // while the line is said: waits
    // The line's voice is still in s_Playing, so five more frames must not say it again; Silence
    // then lets the waiting one through.
    Step(5);
    EXPECT_EQ(fptest_Count("Voice_Wemble_00_36"), 1);
    Silence();
    Step();
    Step();
    EXPECT_EQ(fptest_Count("Voice_Wemble_00_36"), 2);
    EXPECT_EQ(C().Ends, 0);
}

TEST_F(cragpit_test, WithTheKeyBothCuesPlayThenTheLevelEnds)
{
    g_WembleInventory.SetItemCount(CRAGPIT_TROLL_KEY, 1.0f);
    p.reset(Create<LevelCragpit>("Ch02a_Cragpit"));
    Lock->Toggle();
    // Three frames but one cue: the music waits until the unlock sound has ended.
    Step(3);
    EXPECT_EQ(fptest_Sounds(), std::vector<std::string>{"TrollDoorUnlock"});
    Silence();
    Step(3);
    EXPECT_EQ(fptest_Sounds(), (std::vector<std::string>{"TrollDoorUnlock", "MUSIC_COMBAT_Reg2_Level7_Win"}));
    EXPECT_EQ(C().Ends, 0);
    Silence();
    Step();
    Step();
    // At least one, as the level may ask for its end again in a later frame.
    EXPECT_GE(C().Ends, 1);
    EXPECT_EQ(fptest_Count("Voice_Wemble_00_36"), 0);
}
} // namespace

//------------------------------------------------------------------------------ Spit Supper
namespace
{
// The clock the fog fade follows. It moves only when a test moves it, so a test can jump ahead by
// seconds without running the frames between.
f32 s_GameTime = 0.0f;

class spitsupper_test : public cragpit_test
{
protected:
    void SetUp() override
    {
        cragpit_test::SetUp();
        s_GameTime = 0.0f;
        render_SetGameClock([]() { return s_GameTime; });
        Globals = Scene.Make<globals>(GLOBALS_TYPE);
        // The rainy look the fade starts from; the half-way values checked below follow from these
        // numbers.
        Globals->m_FogColor = qcolor(100, 100, 100, 255);
        Globals->m_FogStart = 500.0f;
        Globals->m_FogEnd = 3000.0f;
        Wet = Trigger("WetTrigger");
        Wallet = MakeSwitch("RigidWallet");
        // Created last, so that the globals, the trigger and the switch are there when Init runs.
        s = LevelPtr(Create<LevelSpitSupper>("Ch02_SpitSupper"));
    }
    void TearDown() override
    {
        // The level goes first, while the managers and the globals object it works on still exist.
        s.reset();
        render_SetGameClock(nullptr);
        cragpit_test::TearDown();
    }
    typedef std::unique_ptr<LevelSpitSupper> LevelPtr;
    // Moves clock and level by the same step; a test that sets the clock itself calls Advance
    // directly.
    void Frame(f32 dt = 1.0f / 30.0f)
    {
        s_GameTime += dt;
        s->Advance(dt);
    }
    void Strike()
    {
        Wet->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
        Frame();
        Wet->SetFlag(TRIGGER_FLAG_ENTERED, FALSE);
    }
    // Compares exactly, so it holds once the fade has landed on its target values, not merely come
    // close.
    bool DryLook() const
    {
        const qcolor& T = LevelSpitSupper::TargetFog();
        return Globals->m_FogColor.R == T.R && Globals->m_FogColor.G == T.G && Globals->m_FogColor.B == T.B &&
               Globals->m_FogStart == SPITSUPPER_FOG_START && Globals->m_FogEnd == SPITSUPPER_FOG_END;
    }

    globals* Globals = nullptr;
    trigger* Wet = nullptr;
    Switch* Wallet = nullptr;
    LevelPtr s;
};

TEST_F(spitsupper_test, TwoEntriesStrikeOnceAndTheFogIsHalfWayAtTenSeconds)
{
    Frame();
    EXPECT_FALSE(s->IsStruck());
    Wet->SetFlag(TRIGGER_FLAG_ENTERED, TRUE);
    Frame();
    Frame(); // still reporting an entrant: no second strike
    Wet->SetFlag(TRIGGER_FLAG_ENTERED, FALSE);
    EXPECT_TRUE(s->IsStruck());
    EXPECT_EQ(fptest_Count("LightningStrikeRock"), 1);
    EXPECT_EQ(fptest_Count("Landslide"), 1);
    EXPECT_EQ(fptest_Count("CicadaChorus_Loop"), 1);

    // The strike was one frame before: 10 s after it the fog is half-way.
    s_GameTime = 1.0f / 30.0f * 2.0f + 10.0f;
    s->Advance(1.0f / 30.0f);
    // Half of a 20 s fade: the start has gone 750 up from 500, towards 2000, and the end 5000 up
    // from 3000, towards 13000.
    EXPECT_EQ(Globals->m_FogColor.R, 62);
    EXPECT_NEAR(Globals->m_FogStart, 1250.0f, 1.0f);
    EXPECT_NEAR(Globals->m_FogEnd, 8000.0f, 2.0f);
    EXPECT_TRUE(s->IsFading());
    // 20.5 s after the strike, just past the end of the fade.
    s_GameTime += 10.5f;
    s->Advance(1.0f / 30.0f);
    EXPECT_FALSE(s->IsFading());
    EXPECT_TRUE(DryLook());

    // Random lightning stops for good at the strike: its timer only runs down.
    const f32 Timer = s->GetLightningTimer();
    for (s32 i = 0; i < 900; i++)
        Frame();
    // 900 frames of 1/30 s make 30 s. A timer set anew on the way would break this difference; the
    // tolerance covers rounding.
    EXPECT_NEAR(s->GetLightningTimer(), Timer - 30.0f, 0.01f);
}

TEST_F(spitsupper_test, ASaveAfterTheStrikeLoadsDryWithCicadasOneBeforeKeepsTheRain)
{
    bitstream Before;
    Before.Init(32);
    s->Save(Before);
    Strike();
    bitstream After;
    After.Init(32);
    s->Save(After);

    // The levels share one globals object, so the rainy fog is put back to show that the dry look
    // comes from loading.
    Globals->m_FogColor = qcolor(100, 100, 100, 255);
    Globals->m_FogStart = 500.0f;
    LevelPtr Fresh(Create<LevelSpitSupper>("Ch02_SpitSupper"));
    // Cleared after Fresh is created, which drops the sounds of its Init. It is not cleared again,
    // so the single cicada loop below counts for both levels.
    fptest_Sounds().clear();
    bitstream In;
    In.Init(Before.GetDataPtr(), Before.GetNBytesUsed());
    Fresh->Load(In);
    EXPECT_FALSE(Fresh->IsStruck());
    EXPECT_FALSE(DryLook());
    EXPECT_TRUE(fptest_Sounds().empty());

    LevelPtr Dry(Create<LevelSpitSupper>("Ch02_SpitSupper"));
    bitstream In2;
    In2.Init(After.GetDataPtr(), After.GetNBytesUsed());
    Dry->Load(In2);
    EXPECT_TRUE(Dry->IsStruck());
    // Loading a struck level sets the final fog at once instead of running the fade again.
    EXPECT_FALSE(Dry->IsFading());
    EXPECT_TRUE(DryLook());
    EXPECT_EQ(fptest_Count("CicadaChorus_Loop"), 1);
    EXPECT_NE(Dry->GetCicadas(), 0u);
}

TEST_F(spitsupper_test, TheWalletEndsTheLevelAfterItsCueWhileTheCicadasPlay)
{
    // Starts the cicada loop, so that the ending has to wait for its own cue and not for silence.
    Strike();
    Frame();
    Wallet->Toggle();
    Frame(); // the ending starts
    Frame(); // its cue plays
    EXPECT_EQ(fptest_Count("MUSIC_COMBAT_Reg2_Level7_Win"), 1);
    Frame();
    EXPECT_EQ(C().Ends, 0) << "the cue still plays";
    // The cue was the last sound played, so its voice equals the length of the list. Silence()
    // would end the cicadas as well.
    s_Playing.erase(u32(fptest_Sounds().size())); // the cue ends; the cicadas go on
    Frame();
    Frame();
    EXPECT_GE(C().Ends, 1);
}
} // namespace
