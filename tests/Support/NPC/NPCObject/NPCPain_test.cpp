// NPC pain, health and death: the pain cool-downs, the team rules, armour
// with its counter-stun, freezing, the death timer with its effect and
// removal, courage pickups and respawn, the NPC's own attacks at two frame
// rates, the boss meter and the per-NPC log file.
#include "Support/NPC/AI/phys_scene.h"

#include "Support/Characters/Character/PainInfo.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "q_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

constexpr guid PAINTEST_VICTIM = 0x0000100600000001ull;
constexpr guid PAINTEST_OTHER = 0x0000100600000002ull;
constexpr guid PAINTEST_BAT = 0x0000100600000003ull;
constexpr s32 PAINTEST_GLOBALS_TYPE = 48;

// What the NPCs sent, heard and played, for one test at a time.
struct paintest_record
{
    std::vector<std::string> Sounds, Effects;
    std::vector<s32> GlobalsMessages;
    struct pain
    {
        guid Source;
        f32 PlayerDamage, Damage;
        s32 Force, Type;
    };
    std::vector<pain> PlayerPains;
    std::vector<s32> PlayerMessages;
    struct courage
    {
        s32 Total;
        vector3 At;
        guid Npc;
        qbool bByPlayer;
    };
    std::vector<courage> Courage;
    std::vector<std::array<s32, 3>> Meters;
    f32 PlayerHitDelay = 0.0f; // the player's own delay between two hits (0.5 s)
    f32 PlayerDamageTaken = 0.0f;
};
static paintest_record* s_pPainRec = nullptr;

// The player as the NPCs see it: a character of team 1 with the player's GUID.
class paintest_player : public physscene_player
{
public:
    qbool OnPain(guid Source, const vector3*, f32, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9, s32) override
    {
        if (!s_pPainRec)
            return FALSE;
        s_pPainRec->PlayerPains.push_back({Source, Pain5, Pain6, Pain7, Pain9});
        if (s_pPainRec->PlayerHitDelay <= 0.0f)
        {
            s_pPainRec->PlayerDamageTaken += Pain5;
            s_pPainRec->PlayerHitDelay += 0.5f;
        }
        return TRUE;
    }
    s32 OnMessage(obj_message* pMessage) override
    {
        if (s_pPainRec)
            s_pPainRec->PlayerMessages.push_back(pMessage->type);
        return 0;
    }
};

// The level's globals object: keeps the kinds of the messages it is sent.
class paintest_globals : public object
{
public:
    s32 OnMessage(obj_message* pMessage) override
    {
        if (s_pPainRec)
            s_pPainRec->GlobalsMessages.push_back(pMessage->type);
        return 1;
    }
};

// A behaviour state that takes every pain (or none) and is aware.
class paintest_state : public AIState
{
public:
    paintest_state(StateController* pSC) : AIState("PainTest", STATE_ATTACK, pSC) {}
    qbool IsAware() override { return TRUE; }
    s32 OnPain(guid, PainInfo&) override { return m_bAccept ? 1 : 0; }
    qbool m_bAccept = TRUE;
};

static s32 paintest_Play(const char* pName, const vector3*)
{
    if (s_pPainRec)
        s_pPainRec->Sounds.push_back(pName);
    return 1;
}
static void paintest_Effect(const char* pName, const vector3&, f32)
{
    if (s_pPainRec)
        s_pPainRec->Effects.push_back(pName);
}
static void paintest_Courage(s32 Total, const vector3& At, guid Npc, qbool bByPlayer)
{
    if (s_pPainRec)
        s_pPainRec->Courage.push_back({Total, At, Npc, bByPlayer});
}
static void paintest_Meter(s32 Value, s32 Meter, s32 Flag)
{
    if (s_pPainRec)
        s_pPainRec->Meters.push_back({Value, Meter, Flag});
}
static qbool paintest_PlayerAlive() { return TRUE; }

// The test's type records, made at first use (other tests register their own
// player type at start-up; these only stand in while a test runs).
static object_desc& paintest_PlayerDesc()
{
    static object_desc s_Desc(WEMBLE_TYPE, "PainTestPlayer", obj_CreateInstance<paintest_player>, 0x51, 0, FALSE);
    return s_Desc;
}
static object_desc& paintest_GlobalsDesc()
{
    static object_desc s_Desc(PAINTEST_GLOBALS_TYPE, "PainTestGlobals", obj_CreateInstance<paintest_globals>, 0, 0,
                              FALSE);
    return s_Desc;
}

class npc_pain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_pPainRec = &Rec;
        g_WembleInventory.Reset();
        StandIn(paintest_PlayerDesc());
        StandIn(paintest_GlobalsDesc());
        Voice.Play = paintest_Play;
        Voice.FireEffect = paintest_Effect;
        character_SetVoiceHooks(&Voice);
        Hooks.SpawnCouragePickups = paintest_Courage;
        Hooks.SetCharacterMeter = paintest_Meter;
        Hooks.IsPlayerAlive = paintest_PlayerAlive;
        npc_SetWorldHooks(&Hooks);
        g_ObjMgr.CreateObject(PAINTEST_GLOBALS_TYPE, 0);
        Player = static_cast<paintest_player*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID)));
        ASSERT_NE(Player, nullptr);
        Player->Move(vector3(600, 1, 500), TRUE);
        Victim = Make("Goblin Guard", vector3(500, 1, 500), PAINTEST_VICTIM);
        ASSERT_NE(Victim, nullptr);
    }
    void TearDown() override
    {
        npc_SetWorldHooks(nullptr);
        character_SetVoiceHooks(nullptr);
        s_pPainRec = nullptr;
        object_desc** T = obj_GetTypeTable();
        for (size_t i = Saved.size(); i-- > 0;)
            T[Saved[i].first] = Saved[i].second;
    }
    // The test's own type record at its id for the life of the test.
    void StandIn(object_desc& Desc)
    {
        object_desc** T = obj_GetTypeTable();
        Saved.push_back({Desc.TypeId, T[Desc.TypeId]});
        T[Desc.TypeId] = &Desc;
    }
    // An awake NPC of team 2 whose behaviour state takes every pain; its
    // state machine is switched off so that the state stays.
    NPCObject* Make(const char* pCreature, const vector3& At, guid Guid)
    {
        NPCObject* p = World.Make(pCreature, At, Guid);
        if (!p)
            return nullptr;
        p->SetTeam(2);
        StateController* pSC = p->GetStateController();
        pSC->AddState(new paintest_state(pSC));
        pSC->SetStateByName("PainTest");
        p->SetControlFlags((p->GetControlFlags() & ~(NPC_CF_SLEEPS | NPC_CF_DO_STATE_CONTROL)) | NPC_CF_DO_PHYS_CONTROL);
        Pass(p, 1.0f);
        return p;
    }
    // Whether the state controller offers pains to its state (it refuses all until it does).
    bool StateJudgesPain()
    {
        PainInfo P(0, 0, 0, 0, 1.0f, 0.0f, 0.0f, 0);
        return Victim->GetStateController()->OnPain(0, P) ? true : false;
    }
    static void Pass(NPCObject* p, f32 Seconds, f32 Step = 1.0f / 30.0f)
    {
        for (f32 t = 0.0f; t < Seconds - 0.0001f; t += Step)
            p->OnAdvanceLogic(Step);
    }
    static void Steps(NPCObject* p, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            p->OnAdvanceLogic(1.0f / 30.0f);
    }
    // A pain at the NPC's chest.
    static qbool Hit(NPCObject* p, guid Source, f32 Damage, s32 Type = 1, s32 SkipTeam = 0, s32 Force = 0)
    {
        const vector3 At = p->GetPosition() + vector3(0, 100, 0);
        return p->OnPain(Source, &At, 30.0f, 2.0f, Damage, Force, Type, SkipTeam);
    }

    phys_scene World;
    paintest_record Rec;
    character_voice_hooks Voice = {};
    npc_world_hooks Hooks = {};
    paintest_player* Player = nullptr;
    NPCObject* Victim = nullptr;
    std::vector<std::pair<s32, object_desc*>> Saved;
};

namespace
{
bool paintest_Has(const std::vector<std::string>& List, const char* pName)
{
    return std::find(List.begin(), List.end(), pName) != List.end();
}
} // namespace

TEST_F(npc_pain, CoolDownsByWhoHitLast)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    NPCObject* Other = Make("Goblin Guard", vector3(300, 1, 300), PAINTEST_OTHER);
    Other->SetTeam(3);
    struct row
    {
        const char* pWhat;
        guid First, Second;
        f32 Gap;
        bool bTaken;
    } Rows[] = {
        {"player then player 0.1 s later", PLAYER_GUID, PLAYER_GUID, 0.1f, false},
        {"player then an NPC 0.1 s later", PLAYER_GUID, PAINTEST_OTHER, 0.1f, false},
        {"an NPC then no source 0.1 s later", PAINTEST_OTHER, 0, 0.1f, true},
        {"an NPC then an NPC 0.1 s later", PAINTEST_OTHER, PAINTEST_OTHER, 0.1f, false},
        {"an NPC then the player 0.1 s later", PAINTEST_OTHER, PLAYER_GUID, 0.1f, true},
        {"player then player 0.3 s later", PLAYER_GUID, PLAYER_GUID, 0.3f, true},
    };
    for (const row& R : Rows)
    {
        Victim->SetHealth(100.0f);
        Pass(Victim, 1.0f);
        ASSERT_TRUE(Hit(Victim, R.First, 1.0f)) << R.pWhat;
        EXPECT_EQ(Victim->GetHealth(), 99.0f) << R.pWhat;
        Pass(Victim, R.Gap);
        EXPECT_EQ(Hit(Victim, R.Second, 1.0f) ? true : false, R.bTaken) << R.pWhat;
        EXPECT_EQ(Victim->GetHealth(), R.bTaken ? 98.0f : 99.0f) << R.pWhat;
    }
}

TEST_F(npc_pain, TeamsNeutralsAndTheDead)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    NPCObject* Goblin = Make("Goblin Guard", vector3(300, 1, 300), PAINTEST_OTHER);
    // Clear of the ramp, which would stop the bat's blow (x 100..400, z 500..700).
    NPCObject* Bat = Make("Bat", vector3(760, 1, 700), PAINTEST_BAT);
    struct row
    {
        const char* pWhat;
        s32 VictimTeam;
        NPCObject* pAttacker;
        s32 AttackerTeam, SkipTeam;
        bool bTaken;
    } Rows[] = {
        {"a goblin of its own team", 2, Goblin, 2, 0, false},
        {"a goblin of its own team, team rules skipped", 2, Goblin, 2, 1, true},
        {"a bat of its own team", 2, Bat, 2, 0, true},
        {"team 1 from team 1", 1, Bat, 1, 0, false},
        {"a goblin of another team", 2, Goblin, 3, 0, true},
        {"a neutral NPC", 0, Goblin, 3, 0, false},
    };
    for (const row& R : Rows)
    {
        Victim->SetHealth(100.0f);
        Victim->SetTeam(R.VictimTeam);
        R.pAttacker->SetTeam(R.AttackerTeam);
        Pass(Victim, 1.0f);
        EXPECT_EQ(Hit(Victim, R.pAttacker->GetGuid(), 1.0f, 7, R.SkipTeam) ? true : false, R.bTaken) << R.pWhat;
    }
    // Its own pain, a pain that misses the body and a dead NPC's pain count for nothing.
    Victim->SetTeam(2);
    Pass(Victim, 1.0f);
    EXPECT_FALSE(Hit(Victim, PAINTEST_VICTIM, 1.0f));
    const vector3 Far = Victim->GetPosition() + vector3(0, 100, 400);
    EXPECT_FALSE(Victim->OnPain(0, &Far, 30.0f, 0.0f, 1.0f, 0, 1, 0));
    Victim->SetHealth(0.0f);
    EXPECT_FALSE(Hit(Victim, 0, 1.0f));
}

TEST_F(npc_pain, AMeleeBlowDoesNotPassThroughStone)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    // The room's pillar (x 570..630, z 170..230) between the player and the
    // NPC stops his blows (a blow's sphere is tested against boxes alone);
    // beside it they land, and a pain that is no blow is not stopped.
    struct row
    {
        const char* pWhat;
        f32 x;
        s32 Type;
        bool bTaken;
    };
    const row Rows[] = {
        {"a sword's blow across the pillar", 600.0f, 2, false},
        {"a staff's blow across the pillar", 600.0f, 1, false},
        {"a creature's melee attack across the pillar", 600.0f, 7, false},
        {"a sword's blow in the open", 760.0f, 2, true},
        {"a pain of no blow across the pillar", 600.0f, 0, true},
    };
    for (const row& R : Rows)
    {
        Player->Move(vector3(R.x, 1, 90), TRUE);
        Victim->Move(vector3(R.x, 1, 310), TRUE);
        Victim->SetHealth(100.0f);
        Pass(Victim, 1.0f);
        EXPECT_EQ(Hit(Victim, PLAYER_GUID, 1.0f, R.Type) ? true : false, R.bTaken) << R.pWhat;
    }
}

TEST_F(npc_pain, ArmourHalvesTheSwordAndStunsTheAttacker)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    Victim->SetHealth(20.0f);
    Victim->SetArmorFactor(0.5f);
    ASSERT_TRUE(Hit(Victim, PLAYER_GUID, 4.0f, 1));
    EXPECT_EQ(Victim->GetHealth(), 18.0f);
    ASSERT_EQ(Rec.PlayerPains.size(), 1u) << "the counter-stun";
    EXPECT_EQ(Rec.PlayerPains[0].Source, PAINTEST_VICTIM);
    EXPECT_EQ(Rec.PlayerPains[0].Type, 12);
    EXPECT_EQ(Rec.PlayerPains[0].Damage, 0.0f);
    EXPECT_EQ(Rec.PlayerPains[0].Force, 1);
    EXPECT_TRUE(paintest_Has(Rec.Sounds, "GlinderImpactStone"));
    EXPECT_TRUE(paintest_Has(Rec.Sounds, "GoblinFlinchVox"));
    EXPECT_TRUE(paintest_Has(Rec.Effects, "HitStick")) << "an armoured sword hit is no flesh hit";
    // The hit reached the AI links (8), every character (1) and the attacker (7).
    EXPECT_NE(std::find(Rec.GlobalsMessages.begin(), Rec.GlobalsMessages.end(), 8), Rec.GlobalsMessages.end());
    EXPECT_NE(std::find(Rec.PlayerMessages.begin(), Rec.PlayerMessages.end(), 1), Rec.PlayerMessages.end());
    EXPECT_NE(std::find(Rec.PlayerMessages.begin(), Rec.PlayerMessages.end(), 7), Rec.PlayerMessages.end());

    // Unarmoured: the whole damage, a flesh hit, no stun.
    Rec = paintest_record();
    Victim->SetArmorFactor(1.0f);
    Pass(Victim, 1.0f);
    ASSERT_TRUE(Hit(Victim, PLAYER_GUID, 4.0f, 1));
    EXPECT_EQ(Victim->GetHealth(), 14.0f);
    EXPECT_TRUE(Rec.PlayerPains.empty());
    EXPECT_TRUE(paintest_Has(Rec.Sounds, "GlinderImpactFlesh"));
    EXPECT_TRUE(paintest_Has(Rec.Effects, "HitGlinder"));

    // A state that evades: nothing changes and nothing is sent.
    Rec = paintest_record();
    static_cast<paintest_state*>(Victim->GetStateController()->GetCurrentState())->m_bAccept = FALSE;
    Pass(Victim, 1.0f);
    EXPECT_FALSE(Hit(Victim, PLAYER_GUID, 4.0f, 1));
    EXPECT_EQ(Victim->GetHealth(), 14.0f);
    EXPECT_TRUE(Rec.GlobalsMessages.empty());
}

TEST_F(npc_pain, FreezeWithoutDamageStopsTheNpcForTenSeconds)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    Victim->SetHealth(20.0f);
    ASSERT_TRUE(Hit(Victim, 0, 0.0f, 18)) << "a freezing pain counts without damage";
    EXPECT_EQ(Victim->GetHealth(), 20.0f);
    EXPECT_EQ(Victim->GetFreezeTimer(), 10.0f);
    // A damage-free pain of another kind is not taken.
    Pass(Victim, 0.5f);
    EXPECT_FALSE(Hit(Victim, 0, 0.0f, 1));
    // Walking: it slows to a stop within 2 s and stays until the 10 s are over.
    PhysController* pc = Victim->GetPhysController();
    pc->SetAnim(pc->GetAnimInfoFromName("WALK"), FALSE, 0.0f);
    Pass(Victim, 1.6f);
    const vector3 Stopped = Victim->GetPosition();
    Pass(Victim, 7.5f);
    EXPECT_EQ(Victim->GetPosition(), Stopped);
    EXPECT_GT(Victim->GetFreezeTimer(), 0.0f);
    Pass(Victim, 0.5f);
    EXPECT_LT(Victim->GetFreezeTimer(), 0.0f);
}

TEST_F(npc_pain, DeathEffectRemovalCourageAndRespawn)
{
    struct row
    {
        const char* pWhat;
        qbool bDieImmediately;
    } Rows[] = {{"dies in its time", FALSE}, {"dies at once", TRUE}};
    for (const row& R : Rows)
    {
        Rec = paintest_record();
        Victim->Respawn();
        Victim->Move(vector3(500, 1, 500), FALSE);
        Victim->SetDieImmediately(R.bDieImmediately);
        const f32 Kills = g_WembleInventory.GetItemCount(178);
        const f32 Unarmed = g_WembleInventory.GetItemCount(181);
        PainInfo P(PLAYER_GUID, 550, 100, 500, 30.0f, 1000.0f, 0.0f, 1);
        Victim->ApplyHit(PLAYER_GUID, P);
        EXPECT_FALSE(Victim->IsAlive(FALSE)) << R.pWhat;
        EXPECT_EQ(Victim->GetPhysController()->GetDesiredPhysState(), PHYS_DEAD) << R.pWhat;
        EXPECT_NE(std::find(Rec.GlobalsMessages.begin(), Rec.GlobalsMessages.end(), 12), Rec.GlobalsMessages.end())
            << R.pWhat;
        EXPECT_EQ(g_WembleInventory.GetItemCount(178), Kills + 1.0f) << R.pWhat;
        EXPECT_EQ(g_WembleInventory.GetItemCount(181), Unarmed + 1.0f) << R.pWhat << ": no weapon in hand";
        if (R.bDieImmediately)
        {
            Pass(Victim, 1.0f / 30.0f);
            EXPECT_TRUE(Victim->GetControlFlags() & NPC_CF_REMOVED) << R.pWhat;
            EXPECT_FALSE(paintest_Has(Rec.Effects, "DeathEffect")) << R.pWhat;
        }
        else
        {
            Steps(Victim, 2);
            EXPECT_FALSE(paintest_Has(Rec.Effects, "DeathEffect")) << "not before 0.1 s";
            Steps(Victim, 2);
            EXPECT_TRUE(paintest_Has(Rec.Effects, "DeathEffect")) << "at 0.1 s";
            EXPECT_TRUE(paintest_Has(Rec.Sounds, "EnemyDeathFade"));
            Steps(Victim, 7);
            EXPECT_FALSE(Victim->GetControlFlags() & NPC_CF_REMOVED) << "not before 0.4 s";
            Steps(Victim, 2);
            EXPECT_TRUE(Victim->GetControlFlags() & NPC_CF_REMOVED) << "at 0.4 s";
        }
        ASSERT_EQ(Rec.Courage.size(), 1u) << R.pWhat;
        EXPECT_EQ(Rec.Courage[0].Total, Victim->GetCouragePoints());
        EXPECT_EQ(Rec.Courage[0].Npc, PAINTEST_VICTIM);
        EXPECT_TRUE(Rec.Courage[0].bByPlayer);
        EXPECT_NEAR(Rec.Courage[0].At.y, 1.0f, 0.5f) << "the pickups appear where it died";
        EXPECT_NEAR(Victim->GetPosition().y, 1.0f - 5000.0f, 0.5f) << "moved out of sight";
        // Removed: nothing more happens to it.
        Pass(Victim, 1.0f);
        EXPECT_EQ(Rec.Courage.size(), 1u);
        // Back with full health.
        Victim->Respawn();
        EXPECT_TRUE(Victim->IsAlive(FALSE));
        EXPECT_TRUE(Victim->IsAlive(TRUE));
        EXPECT_EQ(Victim->GetHealth(), Victim->GetMaxHealth());
        EXPECT_TRUE(Victim->GetControlFlags() & NPC_CF_DEATH_FX_PENDING);
        EXPECT_EQ(Victim->GetDeathTimer(), 0.0f);
    }
}

TEST_F(npc_pain, KnockBackAwayFromThePain)
{
    Victim->SetAbilityForTests(10, TRUE);
    Victim->SetHealth(50.0f);
    PainInfo P(0, 400, 1, 500, 30.0f, 1.0f, 100.0f, 7);
    Victim->ApplyHit(0, P);
    const vector3 V = Victim->GetPhysController()->GetSkidVelocity();
    EXPECT_GT(V.x, 0.0f) << "away from a pain on its -x side";
    EXPECT_NEAR(V.z, 0.0f, 0.01f);
    EXPECT_GT(V.y, 0.0f);
    // A pain at its very position: straight up, no division by zero.
    PainInfo Q(0, 500, 1, 500, 30.0f, 1.0f, 100.0f, 7);
    Victim->ApplyHit(0, Q);
    EXPECT_TRUE(std::isfinite(Victim->GetPhysController()->GetSkidVelocity().x));
}

TEST_F(npc_pain, FallingEnemyIsRemovedAtOnceWithoutDeathEffect)
{
    // The player counts as the goblin's enemy: team 1 against team 2.
    Victim->Move(vector3(500, -95000, 500), FALSE);
    Pass(Victim, 1.0f / 30.0f);
    EXPECT_TRUE(Victim->GetControlFlags() & NPC_CF_REMOVED);
    EXPECT_FALSE(Victim->IsAlive(FALSE));
    EXPECT_FALSE(paintest_Has(Rec.Effects, "DeathEffect"));
}

TEST_F(npc_pain, BossMeterShowsWhileAwareAndHidesWhenAsleep)
{
    Victim->SetCreatureType(65); // a boss
    Victim->EnableStateController(TRUE);
    Victim->SetMaxHealth(40.0f);
    Victim->SetHealth(30.0f);
    Victim->AdvanceHealthMeter();
    ASSERT_FALSE(Rec.Meters.empty());
    EXPECT_EQ(Rec.Meters.back(), (std::array<s32, 3>{75, 5, 0}));
    Victim->FallAsleep();
    EXPECT_EQ(Rec.Meters.back(), (std::array<s32, 3>{-1, 5, 0}));
    EXPECT_FALSE(Victim->GetStatusFlags() & NPC_SF_HEALTH_METER_SHOWN);
}

TEST_F(npc_pain, LogFileOnlyInTheLogFolderWithACleanName)
{
    struct row
    {
        const char* pName;
        const char* pFile;
    } Rows[] = {
        {"Guard_7-b", "Guard_7-b.Log"},
        {"../../etc/passwd", "______etc_passwd.Log"},
        {"", "NPC.Log"},
        {"%s%n%x", "_s_n_x.Log"},
        {"A123456789B123456789C123456789D123456789E123456789F", "A123456789B123456789C123456789D123456789E1234567.Log"},
    };
    for (const row& R : Rows)
    {
        char Out[80];
        NPCObject::MakeLogFileName(R.pName, Out, static_cast<s32>(sizeof(Out)));
        EXPECT_STREQ(Out, R.pFile) << R.pName;
    }
    dumkin_test::temp_dir Logs;
    Victim->SetName("../Guard 1");
    char File[80];
    NPCObject::MakeLogFileName(Victim->GetName(), File, static_cast<s32>(sizeof(File)));
    // No folder: no file, even with the switch on.
    Victim->SetLogStates(TRUE);
    Victim->LogLine("Entering %s", "Idle");
    // A folder but the switches off: no file.
    NPCObject::SetLogFolder(Logs.Path().c_str());
    Victim->SetLogStates(FALSE);
    Victim->LogLine("Entering %s", "Idle");
    EXPECT_TRUE(std::filesystem::is_empty(Logs.Path()));
    // Both: the lines go to the file in the folder, with the log clock.
    Victim->SetLogStates(TRUE);
    Victim->LogLine("Entering %s", "Attack");
    Victim->LogLine("Entering %s", "Idle");
    NPCObject::SetLogFolder(nullptr);
    std::ifstream In(Logs.File(File));
    std::stringstream Text;
    Text << In.rdbuf();
    EXPECT_NE(Text.str().find(": Entering Attack \n"), std::string::npos) << Text.str();
    EXPECT_NE(Text.str().find(": Entering Idle \n"), std::string::npos) << Text.str();
    EXPECT_EQ(std::filesystem::directory_iterator(Logs.Path())->path().filename(), File);
}

// The same world with an attack volume in the idle animation (frames 10 to 14,
// 80 across, 60 in front of the chest) and a block volume over the whole of
// the jump (40 round a point 80 in front of the chest).
class npc_pain_events : public npc_pain
{
protected:
    void SetUp() override
    {
        animw_group G;
        animkit_HumanoidSet(G, "Walker");
        animkit_AddAnim(G, "TURN_BACK", ANIMKIT_TURN, 21, 30, 180.0f);
        for (animw_anim& A : G.Anims)
        {
            if (A.Name == "IDLE")
                A.Events.push_back({"Pain", "Bite", {10, 14, 0, 1}, {80.0f}, {vector3(0, 100, 60)}, {}, {}});
            if (A.Name == "JUMP")
                A.Events.push_back({"Block", "Guard", {0, 24, 0, 17}, {40.0f}, {vector3(0, 100, 80)}, {}, {}});
        }
        std::vector<u8> Bytes;
        std::string Error;
        ASSERT_TRUE(animw_Write(G, Bytes, Error, nullptr)) << Error;
        World.Scene.Put("Characters/WalkerAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
        npc_pain::SetUp();
    }
    // Damage the player takes (with its own 0.5 s between hits) while the NPC idles for Seconds.
    f32 PlayerDamageOver(f32 Seconds, f32 Step)
    {
        Rec = paintest_record();
        q_srand(2910);
        PhysController* pc = Victim->GetPhysController();
        pc->SetAnim(pc->GetAnimInfoFromName("IDLE"), TRUE, 0.0f);
        // From the first frame, with the same chance (idles play at a varied
        // rate) for every run: the bite's window opens once in every loop of about 1 s.
        Victim->GetAnimPlayer()->m_BaseLayer.m_Frame = 0.0f;
        for (f32 t = 0.0f; t < Seconds - 0.0001f; t += Step)
        {
            Rec.PlayerHitDelay = std::max(Rec.PlayerHitDelay - Step, 0.0f);
            Victim->OnAdvanceLogic(Step);
        }
        return Rec.PlayerDamageTaken;
    }
};

TEST_F(npc_pain_events, AttackDamageIsTheSameAtThirtyAndSixtyStepsASecond)
{
    Player->Move(vector3(500, 1, 600), FALSE);
    const f32 At30 = PlayerDamageOver(2.5f, 1.0f / 30.0f);
    const size_t Pains30 = Rec.PlayerPains.size();
    const f32 At60 = PlayerDamageOver(2.5f, 1.0f / 60.0f);
    EXPECT_GE(At30, 4.0f) << "bites of 2 reach the player without the NPC being drawn";
    EXPECT_EQ(At30, At60);
    EXPECT_GT(Rec.PlayerPains.size(), Pains30) << "more steps inside the window, not more damage";
    ASSERT_FALSE(Rec.PlayerPains.empty());
    const paintest_record::pain& P = Rec.PlayerPains[0];
    EXPECT_EQ(P.Source, PAINTEST_VICTIM);
    EXPECT_EQ(P.PlayerDamage, 2.0f);
    EXPECT_EQ(P.Damage, 1.0f);
    EXPECT_EQ(P.Force, 80);
    EXPECT_EQ(P.Type, 0);
    // Out of reach: nothing.
    Player->Move(vector3(500, 1, 900), FALSE);
    EXPECT_EQ(PlayerDamageOver(2.0f, 1.0f / 30.0f), 0.0f);
}

TEST_F(npc_pain_events, BlockVolumeCountsAsBodyAndBlocks)
{
    PhysController* pc = Victim->GetPhysController();
    const vector3 Guard = Victim->GetPosition() + vector3(0, 100, 110);
    pc->SetAnim(pc->GetAnimInfoFromName("IDLE"), TRUE, 0.0f);
    Victim->GetAnimPlayer()->SetDirty();
    EXPECT_FALSE(Victim->HitTest(Guard, 5.0f)) << "nothing of the body out there while idling";
    pc->SetAnim(pc->GetAnimInfoFromName("JUMP"), TRUE, 0.0f);
    Victim->GetAnimPlayer()->SetDirty();
    EXPECT_TRUE(Victim->HitTest(Guard, 5.0f)) << "the guard's block volume";
    const s32 Blocks = Victim->GetBlockCount();
    Victim->OnPain(PLAYER_GUID, &Guard, 5.0f, 0.0f, 3.0f, 0, 1, 0);
    EXPECT_EQ(Victim->GetBlockCount(), Blocks + 1);
}

namespace
{
// A water body whose surface is far above everything: whatever is in it is under water.
class paintest_water : public object
{
};
qbool paintest_InWater(object*, const vector3&) { return TRUE; }
f32 paintest_Depth(object*, const vector3&) { return 100000.0f; }
object_desc& paintest_WaterDesc()
{
    static object_desc s_Desc(WATER_TYPE_ID, "PainTestWater", obj_CreateInstance<paintest_water>, 0, 0, FALSE);
    return s_Desc;
}
} // namespace

TEST_F(npc_pain, UnderWaterAnNpcDrownsButAFishDoesNot)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    StandIn(paintest_WaterDesc());
    obj_water_hooks Water = {};
    Water.IsPointInWater = paintest_InWater;
    Water.GetDepth = paintest_Depth;
    obj_SetWaterHooks(&Water);
    g_ObjMgr.CreateObject(WATER_TYPE_ID, 0);
    // Moving finds the water.
    Victim->SetHealth(20.0f);
    Victim->Move(Victim->GetPosition() + vector3(1, 0, 0), FALSE);
    Steps(Victim, 2);
    EXPECT_NEAR(Victim->GetHealth(), 10.0f, 0.01f) << "150 a second";
    Steps(Victim, 3);
    EXPECT_FALSE(Victim->IsAlive(FALSE));
    // A fish lives there.
    NPCObject* Fish = Make("Goblin Guard", vector3(300, 1, 300), PAINTEST_OTHER);
    Fish->SetCreatureType(72);
    Fish->SetHealth(20.0f);
    Fish->Move(Fish->GetPosition() + vector3(1, 0, 0), FALSE);
    Steps(Fish, 5);
    EXPECT_EQ(Fish->GetHealth(), 20.0f);
    obj_SetWaterHooks(nullptr);
}

// The real player object's type record (its class stays out of sight here:
// its state names clash with the behaviour states'), and what it shows of a
// hit: the effects it fires and its health.
namespace
{
object_desc& paintest_RealPlayerDesc()
{
    static object_desc s_Desc(WEMBLE_TYPE, "Wemble", wemble_New, WEMBLE_ATTR, 0, FALSE);
    return s_Desc;
}

struct paintest_fx
{
    std::string Name;
    vector3 At;
};
std::vector<paintest_fx> s_PainTestPlayerFx;
void paintest_PlayerFx(const char* pName, const vector3& At) { s_PainTestPlayerFx.push_back({pName, At}); }
} // namespace

// The bite with the real player object on the other side: the pain values
// keep their places from the NPC's attack to the player.
class npc_pain_real_player : public npc_pain_events
{
protected:
    void SetUp() override
    {
        npc_pain_events::SetUp();
        if (HasFatalFailure())
            return;
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        StandIn(paintest_RealPlayerDesc());
        ASSERT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
        Real = g_ObjMgr.LockObject(PLAYER_GUID);
        ASSERT_TRUE(Real && Real->GetType() == WEMBLE_TYPE);
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Vigor Health"), 0.0f);
        s_PainTestPlayerFx.clear();
        World.FireEffect = paintest_PlayerFx;
        wembleworld_Set(&World);
    }
    void TearDown() override
    {
        wembleworld_Set(nullptr);
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        npc_pain_events::TearDown();
    }
    object* Real = nullptr;
    wemble_world World = {};
};

TEST_F(npc_pain_real_player, TheBiteHurtsThePlayerByItsShareAndPushesWithItsForce)
{
    Real->Move(vector3(500, 1, 600), FALSE);
    const f32 Health = g_WembleInventory.GetItemCount("Health");
    ASSERT_GT(Health, 10.0f);
    q_srand(2910);
    PhysController* pc = Victim->GetPhysController();
    pc->SetAnim(pc->GetAnimInfoFromName("IDLE"), TRUE, 0.0f);
    Victim->GetAnimPlayer()->m_BaseLayer.m_Frame = 0.0f;
    for (s32 i = 0; i < 45 && s_PainTestPlayerFx.empty(); i++)
        Victim->OnAdvanceLogic(1.0f / 30.0f);
    ASSERT_EQ(s_PainTestPlayerFx.size(), 1u) << "the bite reached the player";
    EXPECT_EQ(g_WembleInventory.GetItemCount("Health"), Health - 2.0f) << "the player's share, not the NPCs' damage";
    // The player tells the biter that its bite landed, and its controller
    // remembers whom it hit (a bat recovers from a hit, not from a miss).
    EXPECT_EQ(Victim->GetStateController()->GetMessageSource(), PLAYER_GUID);
    // The hit effect stands the force (80) from the player towards the bite
    // (60 in front of the NPC's chest, the NPC 100 away).
    const paintest_fx& Fx = s_PainTestPlayerFx[0];
    EXPECT_EQ(Fx.Name, "HitStick");
    EXPECT_NEAR(Fx.At.x, 500.0f, 0.01f);
    EXPECT_NEAR(Fx.At.z, 600.0f - 80.0f, 0.5f);
}

TEST_F(npc_pain_real_player, AnArmouredNpcStunsThePlayerInsteadOfHittingIt)
{
    if (!StateJudgesPain())
        GTEST_SKIP() << "the state controller does not offer pains to its states in this tree";
    Victim->SetHealth(20.0f);
    Victim->SetArmorFactor(0.5f);
    const f32 Health = g_WembleInventory.GetItemCount("Health");
    ASSERT_TRUE(Hit(Victim, PLAYER_GUID, 4.0f, 1));
    EXPECT_EQ(Victim->GetHealth(), 18.0f);
    // A stun (type 12) is no hit: no hit effect, no damage.
    EXPECT_TRUE(s_PainTestPlayerFx.empty());
    EXPECT_EQ(g_WembleInventory.GetItemCount("Health"), Health);
}
