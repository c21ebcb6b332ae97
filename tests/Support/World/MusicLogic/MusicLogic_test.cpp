// The music logic with scripted creatures (a small NPC type of this test,
// engagement and targets through the music logic's hooks) and the music
// manager on the scripted audio manager: the states and their music, the
// threat scan, the combat intensity, stingers, boss rules, the player's
// death, the level reset, the threat table and the level data.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../layer_import.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/Music/music_fake_audio.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "level_music.h"
#include "q_random.h"
#include "test_support.h"

namespace
{
// A creature the scan sees: team, place, health, creature type, and what the
// hooks answer for it.
class musictest_npc : public CharacterObject
{
public:
    f32 Health = 10.0f;
    qbool bEngaged = FALSE;
    guid Target = 0;
    qbool IsAlive(qbool) override { return Health > 0.0f ? TRUE : FALSE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return nullptr; }
};
OBJECT_DESC(s_MusicTestNpcDesc, NPC_TYPE_ID, "NPC", musictest_npc, 0x0, FALSE);

struct musictest_player
{
    qbool bAlive = TRUE;
    f32 Health = 100.0f;
    f32 MaxHealth = 100.0f;
};
musictest_player g_MusicTestPlayer;

qbool musictest_Engaged(object* p) { return static_cast<musictest_npc*>(p)->bEngaged; }
guid musictest_Target(object* p) { return static_cast<musictest_npc*>(p)->Target; }
qbool musictest_Alive() { return g_MusicTestPlayer.bAlive; }
void musictest_Health(f32* pHealth, f32* pMax)
{
    *pHealth = g_MusicTestPlayer.Health;
    *pMax = g_MusicTestPlayer.MaxHealth;
}
qbool musictest_Position(vector3* p)
{
    *p = vector3(0.0f, 0.0f, 0.0f);
    return TRUE;
}

// Creature types of the rows: a goblin guard, and a boss (class 18).
const s32 GUARD = 27;
const s32 BOSS = 54;

class music_logic_test : public ::testing::Test
{
protected:
    music_test::fake_audio Fake;
    MusicLogic* pLogic = nullptr;
    dumkin_test::temp_dir Dir;

    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_MusicTestPlayer = musictest_player();
        const music_logic_hooks H = {musictest_Engaged, musictest_Target, musictest_Alive, musictest_Health,
                                     musictest_Position};
        musiclogic_SetHooks(&H);
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(&Fake);
        g_MusicMgr.Init();
        using music_test::fake_MusicBlock;
        const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> Suites = {
            {"AMBIENTOUTDOOR", {{1, "AMB1"}, {2, "AMB2"}, {3, "AMB3"}}},
            {"COMBAT", {{4, "CMB4"}, {5, "CMB5"}, {6, "CMB6"}, {7, "CMB7"}, {8, "CMB8"}, {9, "CMB9"}, {10, "CMB10"}}},
            {"COMBATVICTORY", {{5, "WIN"}}},
            // Intensity 0: the peak of a death outside combat chooses it before the silence track.
            {"COMBATLOSS", {{0, "LOSS"}}},
            {"BOSSCOMBAT", {{5, "BOSS"}}},
            {"BOSSCOMBATVICTORY", {{5, "BOSSWIN"}}},
        };
        for (const auto& S : Suites)
        {
            music_test::fake_package P;
            for (const auto& T : S.second)
            {
                P.Identifiers.push_back(T.second);
                Fake.Lengths[T.second] = 60.0f;
            }
            Fake.Lengths["WIN"] = Fake.Lengths["LOSS"] = Fake.Lengths["BOSSWIN"] = 3.0f;
            P.Music = fake_MusicBlock(S.first, S.second);
            Fake.Packages["MUSIC_" + S.first + ".audiopkg"] = P;
        }
        MusicLogic::SetThreatValue(GUARD, 30.0f);
        MusicLogic::SetThreatValue(BOSS, 40.0f);
    }

    void TearDown() override
    {
        if (pLogic)
            g_ObjMgr.DestroyObject(pLogic->GetGuid());
        g_ObjMgr.Kill();
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(nullptr);
        musiclogic_SetHooks(nullptr);
    }

    // A music logic read from level data with every suite's package, the
    // ambient track as its default and a stinger time.
    void Make(f64 StingerTime = 10.0)
    {
        level_music_logic_desc D;
        D.DefaultSuite = "AMBIENTOUTDOOR";
        D.DefaultTrack = "AMB1";
        D.MinCombatTimeForStinger = StingerTime;
        for (const char* p : {"AMBIENTOUTDOOR", "COMBAT", "COMBATVICTORY", "COMBATLOSS", "BOSSCOMBAT",
                              "BOSSCOMBATVICTORY"})
            D.Packages.push_back(std::string("MUSIC_") + p + ".audiopkg");
        std::vector<object*> Made = layerimport_Load({level_MusicLogic(0x1234, D)}, Dir);
        ASSERT_EQ(Made.size(), 1u);
        pLogic = static_cast<MusicLogic*>(Made[0]);
        ASSERT_EQ(MusicLogic::GetInstance(), pLogic);
        ASSERT_EQ(g_MusicMgr.GetSuiteCount(), 6);
    }

    musictest_npc* Npc(s32 Type, const vector3& Pos, s32 Team = MUSIC_LOGIC_ENEMY_TEAM)
    {
        const guid G = g_ObjMgr.CreateObject(NPC_TYPE_ID, 0);
        musictest_npc* p = static_cast<musictest_npc*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
        p->SetCreatureType(Type);
        p->SetTeam(Team);
        p->Move(Pos, TRUE);
        return p;
    }

    // One logic step: the music logic, then the manager, then the audio.
    void Step(f32 dt = 0.1f)
    {
        pLogic->OnAdvanceLogic(dt);
        g_MusicMgr.OnUpdate(dt);
        Fake.Advance(dt);
    }
    void Run(f32 Seconds, f32 dt = 0.1f)
    {
        for (f32 t = 0.0f; t < Seconds - dt * 0.5f; t += dt)
            Step(dt);
    }
    // Steps until the state is State (at most Seconds); the seconds it took, or -1.
    f32 RunUntil(s32 State, f32 Seconds, f32 dt = 0.1f)
    {
        for (f32 t = 0.0f; t < Seconds; t += dt)
        {
            if (pLogic->GetCurrentState() == State)
                return t;
            Step(dt);
        }
        return pLogic->GetCurrentState() == State ? Seconds : -1.0f;
    }
    std::string Playing() { return g_MusicMgr.GetCurrentTrackName().Get(); }
};

// Level data: every key read by name, the packages loaded at once, the
// level's threat values in the threat table (an unknown creature type's
// under "NONE"), package names from data cut to their file-name part, and
// counts that say more than their keys.
TEST_F(music_logic_test, LevelDataLoadsPackagesAndThreats)
{
    level_music_logic_desc D;
    D.MinSilenceTime = 3.0;
    D.VolumeFadeTime = 2.5;
    D.DefaultSuite = "MUSIC_AMBIENTOUTDOOR.audiopkg";
    D.DefaultTrack = "AMB2";
    D.DefaultStateName = "STATE_SILENCE";
    D.DefaultState = MusicLogic::STATE_SILENCE;
    D.Packages = {"MUSIC_AMBIENTOUTDOOR.audiopkg", "Audio\\..\\MUSIC_COMBAT.audiopkg", "..",
                  "../../../../etc/passwd"};
    D.MinCombatTimeForStinger = 3.0;
    D.Threats = {{"Goblin Guard", 45.0}, {"NoSuchCreature", 7.0}};
    level_fixture_object O = level_MusicLogic(0x77, D);
    // Two more packages counted than the record holds.
    for (level_fixture_field& F : O.Fields)
        if (F.Text == "AudioPackageCount:d")
            F.Int = 6;
    debug_capture Log;
    std::vector<object*> Made = layerimport_Load({O}, Dir);
    ASSERT_EQ(Made.size(), 1u);
    pLogic = static_cast<MusicLogic*>(Made[0]);
    EXPECT_EQ(pLogic->MinSilenceTime, 3.0f);
    EXPECT_EQ(pLogic->MaxSilenceTime, 30.0f);
    EXPECT_EQ(pLogic->m_DefaultVolumeFadeTime, 2.5f);
    EXPECT_STREQ(pLogic->m_DefaultTrack.Get(), "AMB2");
    EXPECT_EQ(pLogic->DefaultState, (s32)MusicLogic::STATE_SILENCE);
    EXPECT_EQ(pLogic->m_MinCombatTimeForStinger, 3.0f);
    ASSERT_EQ(pLogic->GetPackages().GetCount(), 2);
    EXPECT_STREQ(pLogic->GetPackages()[1].Get(), "MUSIC_COMBAT.audiopkg");
    EXPECT_EQ(g_MusicMgr.GetSuiteCount(), 2);
    EXPECT_TRUE(Log.Contains("refused music package name \"..\"")) << Log.Get();
    // A name that climbs out of the data is refused with a line, not tried as "passwd".
    EXPECT_TRUE(Log.Contains("refused music package name \"../../../../etc/passwd\"")) << Log.Get();
    EXPECT_EQ(g_MusicMgr.GetRefusedPackages(), 2);
    EXPECT_EQ(MusicLogic::GetThreatValue(GUARD), 45.0f);
    EXPECT_EQ(MusicLogic::GetThreatValue(0), 7.0f);
    EXPECT_TRUE(pLogic->IsSaved());

    // Export writes the keys back; the threat types come from the level's creatures.
    Npc(GUARD, vector3(0, 0, 0));
    Npc(GUARD, vector3(10, 0, 0));
    Npc(BOSS, vector3(20, 0, 0));
    MusicLogic::SetThreatValue(BOSS, 80.0f);
    const std::string Path = Dir.File("again.bin");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("MusicLogic", 1);
        pLogic->OnExport(Out);
        Out.AddEndLine();
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    s32 Count = -1;
    char Text[BININ_STRING_SIZE] = "";
    f32 Threat = 0.0f;
    EXPECT_TRUE(In.GetS32("NPCThreatTypeCount", Count));
    EXPECT_EQ(Count, 2);
    std::set<std::string> Types;
    for (const char* pKey : {"NPCThreatType0", "NPCThreatType1"})
        if (In.GetString(pKey, Text, sizeof(Text)))
            Types.insert(Text);
    EXPECT_EQ(Types, (std::set<std::string>{GetCreatureTypeName(GUARD), GetCreatureTypeName(BOSS)}));
    EXPECT_TRUE(In.GetF32((std::string("NPCThreat") + GetCreatureTypeName(BOSS)).c_str(), Threat));
    EXPECT_EQ(Threat, 80.0f);
    EXPECT_TRUE(In.GetString("AudioPackage01", Text, sizeof(Text)));
    EXPECT_STREQ(Text, "MUSIC_COMBAT.audiopkg");
    EXPECT_TRUE(In.GetString("DefaultStateName", Text, sizeof(Text)));
    EXPECT_STREQ(Text, "STATE_SILENCE");
}

// The threat table file: only its "CreatureThreatValues" section counts; an
// unknown name sets "NONE", a record without a value sets 0, and types the
// file does not name keep their values.
TEST_F(music_logic_test, ThreatTableFileSetsTheNamedCreatureTypes)
{
    MusicLogic::SetThreatValue(GUARD + 1, 12.0f);
    const std::string Text = "[ OtherValues : 1 ]\n{ CreatureName:s ThreatValue:f }\n\"Goblin Guard\" 99.0\n"
                             "[ CreatureThreatValues : 2 ]\n{ CreatureName:s ThreatValue:f }\n"
                             "\"Goblin Guard\" 25.5\n\"Nobody\" 3.0\n"
                             "[ CreatureThreatValues : 1 ]\n{ CreatureName:s }\n\"BigRockBadger\"\n";
    MusicLogic::LoadThreatTableFromMemory(Text.data(), (s32)Text.size());
    EXPECT_EQ(MusicLogic::GetThreatValue(GUARD), 25.5f);
    EXPECT_EQ(MusicLogic::GetThreatValue(0), 3.0f);
    EXPECT_EQ(MusicLogic::GetThreatValue(BOSS), 0.0f);
    EXPECT_EQ(MusicLogic::GetThreatValue(GUARD + 1), 12.0f);
}

// The combat intensity: 5 + the threat part + the health part, 4 at or below
// the minimum threshold; with the default thresholds 30, 50 and 90 give 6, 7
// and 10 at full health; half the health adds 1; a maximum health of 0 adds
// nothing, equal thresholds give no threat part.
TEST_F(music_logic_test, CombatIntensityFromThreatAndHealth)
{
    Make();
    struct row
    {
        f32 Threat;
        f32 Health, Max;
        f32 MinT, MaxT;
        s32 Intensity;
    };
    const row Rows[] = {
        {30.0f, 100, 100, 10, 50, 6},  {50.0f, 100, 100, 10, 50, 7},  {50.5f, 100, 100, 10, 50, 8},
        {90.0f, 100, 100, 10, 50, 10}, {10.0f, 100, 100, 10, 50, 4},  {3.0f, 10, 100, 10, 50, 4},
        {30.0f, 50, 100, 10, 50, 7},   {30.0f, 0, 0, 10, 50, 6},      {30.0f, 100, 100, 20, 20, 5},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Threat);
        g_MusicTestPlayer.Health = r.Health;
        g_MusicTestPlayer.MaxHealth = r.Max;
        pLogic->m_MinCombatThreshold = r.MinT;
        pLogic->m_MaxCombatThreshold = r.MaxT;
        EXPECT_EQ(pLogic->ComputeCombatIntensity(r.Threat), r.Intensity);
    }
}

// The scan: team-2 creatures within 700 cm and 400 cm in height count, an
// engaged one anywhere; only living ones add threat. From ambient the music
// goes to pre-combat after 5 s in the state and only above a threat of 10.
TEST_F(music_logic_test, AmbientGoesToPreCombatAfterFiveSecondsAboveTheThreshold)
{
    struct row
    {
        const char* pName;
        vector3 Pos;
        s32 Team;
        f32 Threat;
        qbool bEngaged;
        bool bPreCombat;
    };
    const row Rows[] = {
        {"a guard near", vector3(400, 0, 400), 2, 30.0f, FALSE, true},
        {"threat of 10 only", vector3(400, 0, 400), 2, 10.0f, FALSE, false},
        {"beyond 700 cm", vector3(500, 0, 500), 2, 30.0f, FALSE, false},
        {"400 cm above", vector3(100, 400, 0), 2, 30.0f, FALSE, false},
        {"another team", vector3(100, 0, 0), 1, 30.0f, FALSE, false},
        {"engaged far away", vector3(5000, 0, 0), 2, 30.0f, TRUE, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        TearDown();
        SetUp();
        Make();
        MusicLogic::SetThreatValue(GUARD, r.Threat);
        musictest_npc* n = Npc(GUARD, r.Pos, r.Team);
        n->bEngaged = r.bEngaged;
        Step();
        EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_AMBIENT);
        EXPECT_EQ(Playing(), "AMB1");
        Run(4.8f);
        EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_AMBIENT);
        Run(0.5f);
        // (An engaged creature then goes on into combat at once.)
        const s32 State = pLogic->GetCurrentState();
        EXPECT_EQ(State == MusicLogic::STATE_PRECOMBAT ||
                      (State == MusicLogic::STATE_COMBAT && pLogic->GetPreviousState() == MusicLogic::STATE_PRECOMBAT),
                  r.bPreCombat);
        if (r.bPreCombat)
        {
            EXPECT_EQ(pLogic->GetTotalThreat(), r.Threat);
        }
    }
}

// The fight: pre-combat fades the ambient music out, an engaged guard starts
// the combat suite at once at its intensity; killing it after the stinger
// time plays the victory stinger, then silence, then post-combat. Killed
// sooner, the calm timer runs and post-combat follows without a stinger.
TEST_F(music_logic_test, CombatEndsWithAStingerOnlyAfterTheStingerTime)
{
    struct row
    {
        const char* pName;
        f64 StingerTime;
        f32 FightSeconds;
        s32 After; // the state the kill leads to
    };
    // (The dead guard stays counted: killed 2 s into a fight with a 10 s
    // stinger time, 5 calm seconds end the combat before the 10 s are up.)
    const row Rows[] = {
        {"a long fight", 3.0, 4.0f, MusicLogic::STATE_COMBAT_VICTORY},
        {"a short fight", 10.0, 2.0f, MusicLogic::STATE_POSTCOMBAT},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        TearDown();
        SetUp();
        Make(r.StingerTime);
        musictest_npc* n = Npc(GUARD, vector3(300, 0, 300));
        ASSERT_GE(RunUntil(MusicLogic::STATE_PRECOMBAT, 6.0f), 0.0f);
        Run(1.0f);
        EXPECT_EQ(Playing(), "AMB1"); // fading
        EXPECT_LT(g_MusicMgr.GetVolume(), 1.0f);
        n->bEngaged = TRUE;
        n->Target = PLAYER_GUID;
        ASSERT_GE(RunUntil(MusicLogic::STATE_COMBAT, 1.0f), 0.0f);
        Run(0.3f);
        EXPECT_EQ(Playing(), "CMB6"); // threat 30 at full health
        EXPECT_EQ(pLogic->GetCombatIntensity(), 6);
        EXPECT_EQ(pLogic->GetPeakIntensity(), 6);
        Run(r.FightSeconds - 0.3f);
        n->Health = 0.0f;
        n->bEngaged = FALSE;
        const f32 Took = RunUntil(r.After, 8.0f);
        EXPECT_GE(Took, 0.0f);
        if (r.After == MusicLogic::STATE_COMBAT_VICTORY)
        {
            EXPECT_LT(Took, 0.3f);
            Run(0.3f);
            EXPECT_EQ(Playing(), "WIN");
            Run(2.0f); // silence queued behind the stinger after 2 s
            EXPECT_EQ(RunUntil(MusicLogic::STATE_POSTCOMBAT, 11.0f) >= 9.0f, true);
            EXPECT_EQ(Playing(), "MUSIC_Silence");
        }
        else
        {
            EXPECT_NEAR(Took, 5.0f, 0.3f); // the calm seconds
            EXPECT_NE(Playing(), "WIN");
        }
    }
}

// A creature that comes near and goes again: pre-combat fades the ambient
// music out to the silence track (which stops the music), and the calm
// return to ambient brings the first suite's first track back.
TEST_F(music_logic_test, AmbientComesBackAfterACalmPreCombat)
{
    Make();
    musictest_npc* n = Npc(GUARD, vector3(300, 0, 300));
    ASSERT_GE(RunUntil(MusicLogic::STATE_PRECOMBAT, 6.0f), 0.0f);
    Run(6.0f);
    EXPECT_EQ(Playing(), "MUSIC_Silence");
    n->Move(vector3(3000, 0, 3000), TRUE);
    ASSERT_GE(RunUntil(MusicLogic::STATE_AMBIENT, 6.0f), 4.5f);
    Run(0.5f);
    EXPECT_EQ(Playing(), "AMB1");
    EXPECT_EQ(g_MusicMgr.GetVolume(), 1.0f);
}

// An engaged boss (class 18) sends pre-combat, combat and post-combat
// straight to boss combat; it dead, the boss victory stinger plays.
TEST_F(music_logic_test, AnEngagedBossGoesStraightToBossCombat)
{
    for (s32 From : {MusicLogic::STATE_PRECOMBAT, MusicLogic::STATE_COMBAT, MusicLogic::STATE_POSTCOMBAT})
    {
        SCOPED_TRACE(MusicLogic::GetStateName(From));
        TearDown();
        SetUp();
        Make();
        Step();
        pLogic->m_CurrentState = From;
        musictest_npc* b = Npc(BOSS, vector3(1000, 0, 0)); // within the exit range
        b->bEngaged = TRUE;
        b->Target = PLAYER_GUID;
        Step();
        EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_BOSSCOMBAT);
        Run(0.3f);
        EXPECT_EQ(Playing(), "BOSS");
        b->Health = 0.0f;
        b->bEngaged = FALSE;
        Step();
        EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_BOSSCOMBAT_VICTORY);
        Run(0.3f);
        EXPECT_EQ(Playing(), "BOSSWIN");
    }
}

// The calm rules read who targets the player: in pre-combat a fallen
// creature still targeting him keeps the calm timer at 0 (none targeting:
// the default state after the exit delay); in boss combat an alive boss that
// is not engaged keeps the boss music while it targets him, else pre-combat
// follows after 8 s.
TEST_F(music_logic_test, CalmRulesCountTheCreaturesTargetingThePlayer)
{
    struct row
    {
        s32 From;
        s32 Type;
        f32 Health;
        bool bTargets;
        s32 After; // the state 9 s later
    };
    const row Rows[] = {
        {MusicLogic::STATE_PRECOMBAT, GUARD, 0.0f, true, MusicLogic::STATE_PRECOMBAT},
        {MusicLogic::STATE_PRECOMBAT, GUARD, 0.0f, false, MusicLogic::STATE_AMBIENT},
        {MusicLogic::STATE_BOSSCOMBAT, BOSS, 10.0f, true, MusicLogic::STATE_BOSSCOMBAT},
        {MusicLogic::STATE_BOSSCOMBAT, BOSS, 10.0f, false, MusicLogic::STATE_PRECOMBAT},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(MusicLogic::GetStateName(r.From)) + (r.bTargets ? ", targeting" : ", not targeting"));
        TearDown();
        SetUp();
        Make();
        Step();
        musictest_npc* n = Npc(r.Type, vector3(300, 0, 0));
        n->Health = r.Health;
        n->Target = r.bTargets ? PLAYER_GUID : 0;
        pLogic->m_CurrentState = r.From;
        pLogic->timeInState = 0.0f;
        Run(9.0f);
        EXPECT_EQ(MusicLogic::GetStateName(pLogic->GetCurrentState()), std::string(MusicLogic::GetStateName(r.After)));
    }
}

// The player's death from any state: the loss stinger, silence queued after
// 0.5 s, and the default state again once the player lives. The music then
// comes back with the saved state's restore ("Default Track" and "LevelReset"),
// as it does in the game.
TEST_F(music_logic_test, PlayerDeathPlaysTheLossStingerThenTheDefault)
{
    Make();
    Run(1.0f);
    g_MusicTestPlayer.bAlive = FALSE;
    Step();
    EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_COMBAT_LOSS);
    Run(0.3f);
    EXPECT_EQ(Playing(), "LOSS");
    Run(0.5f);
    EXPECT_STREQ(pLogic->requestedTrackName.Get(), "MUSIC_Silence");
    Run(3.0f); // the stinger ends and the silence behind it stops the music
    EXPECT_EQ(Playing(), "MUSIC_Silence");
    g_MusicTestPlayer.bAlive = TRUE;
    Step();
    EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_AMBIENT);
    prop_query Q;
    Q.SetText(PROP_TYPE_ENUM_BY_NAME, "AMB1");
    EXPECT_TRUE(pLogic->SetProperty("Default Track", Q));
    Q.SetBool(FALSE);
    EXPECT_TRUE(pLogic->SetProperty("LevelReset", Q));
    Run(0.3f);
    EXPECT_EQ(Playing(), "AMB1");
}

// A restored save state applies "Default Track" and then "LevelReset": the
// default track again, at once, whatever played.
TEST_F(music_logic_test, LevelResetRestartsTheDefaultTrack)
{
    Make();
    Run(0.5f);
    pLogic->SwitchToTrack("CMB9", TRUE, SWITCH_IMMEDIATE, 0.0f);
    Run(0.5f);
    ASSERT_EQ(Playing(), "CMB9");
    pLogic->m_AmbientIntensity = 2;
    prop_query Q;
    Q.SetText(PROP_TYPE_ENUM_BY_NAME, "AMB2");
    EXPECT_TRUE(pLogic->SetProperty("Default Track", Q));
    Q.SetBool(FALSE);
    EXPECT_TRUE(pLogic->SetProperty("LevelReset", Q));
    EXPECT_EQ(pLogic->GetCurrentIntensity(), 2);
    EXPECT_STREQ(g_MusicMgr.GetCurrentTrackName().Get(), "MUSIC_Silence"); // stopped
    Step();
    EXPECT_EQ(Playing(), "AMB2");
    EXPECT_TRUE(pLogic->GetProperty(&Q, "LevelReset"));
    EXPECT_FALSE(Q.Data.Bool);
}

// Properties: the package count grows with "NONE" entries and shrinks by
// cutting; a package set by its property loads at once; a save state lists
// only the saved entries.
TEST_F(music_logic_test, PackagePropertiesAndSavedEntries)
{
    Make();
    prop_query Q;
    Q.SetInt(8);
    ASSERT_TRUE(pLogic->SetProperty("Audio Packages\\Count", Q));
    ASSERT_EQ(pLogic->GetPackages().GetCount(), 8);
    EXPECT_STREQ(pLogic->GetPackages()[7].Get(), "NONE");
    Q.SetText(PROP_TYPE_STRING, "MUSIC_COMBAT.audiopkg");
    EXPECT_FALSE(pLogic->SetProperty("Audio Packages\\AudioPackage07", Q)); // only a file-name query
    Q.SetText(PROP_TYPE_FILENAME, "C:\\work\\Audio\\MUSIC_COMBAT.audiopkg");
    EXPECT_TRUE(pLogic->SetProperty("Audio Packages\\AudioPackage07", Q));
    EXPECT_STREQ(pLogic->GetPackages()[7].Get(), "MUSIC_COMBAT.audiopkg");
    EXPECT_EQ(g_MusicMgr.GetSuiteCount(), 7);
    Q.SetInt(1);
    ASSERT_TRUE(pLogic->SetProperty("Audio Packages\\Count", Q));
    EXPECT_EQ(pLogic->GetPackages().GetCount(), 1);
    EXPECT_EQ(g_MusicMgr.GetSuiteCount(), 7); // cut without unloading
    Q.SetText(PROP_TYPE_ENUM_BY_NAME, "STATE_SILENCE");
    EXPECT_TRUE(pLogic->SetProperty("Default State", Q));
    EXPECT_EQ(pLogic->DefaultState, (s32)MusicLogic::STATE_SILENCE);

    prop_enum All;
    pLogic->EnumerateProperties(All);
    EXPECT_GE(All.Find("Audio Packages\\AudioPackage00"), 0);
    EXPECT_GE(All.Find("PreCombat Vertical Range"), 0);
    prop_SetSavedOnly(TRUE);
    prop_enum Saved;
    pLogic->EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    std::vector<std::string> Names;
    for (s32 i = 0; i < Saved.GetCount(); i++)
        if (Saved[i].Flags & PROP_FLAG_SAVED)
            Names.push_back(Saved[i].Name);
    const std::vector<std::string> Want = {"Default Suite",      "Default Track",      "Default State",
                                           "m_PreviousState",    "m_MaxLoopCount",     "m_CurrentState",
                                           "m_AmbientIntensity", "m_CurrentIntensity", "m_DefaultVolumeFadeTime",
                                           "m_DefaultAmbientTrack", "m_DefaultCombatTrack", "LevelReset"};
    ASSERT_GE(Names.size(), Want.size());
    EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + (long)Want.size()), Want);
    EXPECT_EQ(All.Find("NPCThreatValues") >= 0, true);
    EXPECT_EQ(Saved.Find("Audio Packages"), -1);
}

// A one-off track plays, then the state before it returns and the default
// track is queued behind it; the loop limit fades a requested track out.
TEST_F(music_logic_test, OneOffTrackReturnsToTheDefault)
{
    Make();
    Run(0.5f);
    Fake.Lengths["CMB5"] = 2.0f;
    pLogic->SwitchToTrack("CMB5", FALSE, SWITCH_IMMEDIATE, 0.0f);
    EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_ONE_OFFTRACK);
    EXPECT_EQ(pLogic->GetMaxLoopCount(), 1);
    Run(0.5f);
    EXPECT_EQ(Playing(), "CMB5");
    EXPECT_EQ(pLogic->GetCurrentState(), (s32)MusicLogic::STATE_AMBIENT);
    Run(2.0f);
    EXPECT_EQ(Playing(), "AMB1");
}
} // namespace
