// The goblin chieftain, his shamans and the trapped shape-changer on the
// state harness: the bursts by living shamans (one shot of 5 every 7 s, two
// after a death, four harmless ones back to back with all dead), the taunt's
// odds, an invulnerable Ursk who only turns; Ursk's meter once the player
// touched the activation volume, his struggles as the shamans fall, the
// beams' ribbons, a second switch-on that starts nothing new, no flinch of
// his own, the flinch a shaman is asked for, and the wait at the bridge.
#include "boss_harness.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/NPC/AI/Bosses/RuzgulAttackState.h"
#include "Support/NPC/AI/Bosses/UrskAlertState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/FXObject/FXObject.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::vector<std::string> s_RuzgulBody = {"IDLE", "WALK", "combat_idle:SPECIAL", "give_orders:SPECIAL",
                                               "FirePrepare:SPECIAL", "FireCrossbow:SPECIAL", "FireFinish:SPECIAL"};
const std::vector<std::string> s_ShamanBody = {"IDLE", "WALK", "idle:SPECIAL", "flinch:SPECIAL"};
const std::vector<std::string> s_UrskBody = {"IDLE", "WALK", "idle:SPECIAL", "struggle1:SPECIAL", "struggle2:SPECIAL",
                                             "struggle3:SPECIAL", "BridgeIdle:SPECIAL"};

// The sounds asked for while a catcher lives, 3D ones marked "3D ".
struct cue_catcher
{
    static std::vector<std::string>& Cues()
    {
        static std::vector<std::string> s_Cues;
        return s_Cues;
    }
    cue_catcher()
    {
        Cues().clear();
        audio_SetPlayObserver([](const char* pName, s32 b3D) { Cues().push_back((b3D ? "3D " : "") + std::string(pName)); });
    }
    ~cue_catcher() { audio_SetPlayObserver(nullptr); }
};

// The camp: four shamans, Ursk in his trap, the chieftain shooting at him.
struct camp_fixture
{
    boss_harness H;
    NPCObject* Shamans[4] = {};
    NPCObject* Ursk = nullptr;
    NPCObject* Ruzgul = nullptr;
    RuzgulAttackState* R = nullptr;
    UrskAlertState* U = nullptr;
    guid Activation = 0;

    explicit camp_fixture(const std::vector<harness_setting>& RuzgulSettings = {})
    {
        H.Creature("Ruzgul Shaman", s_ShamanBody, {"RuzgulShamanIdle"});
        H.Creature("Ursk", s_UrskBody, {"UrskAlert", "UrskAttack"});
        H.Creature("Goblin Ruzgul", s_RuzgulBody, {"RuzgulAttack"});
        Activation = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        static_cast<volume*>(g_ObjMgr.LockObject(Activation))
            ->SetPlacement(vector3(0, 0, -1000), vector3(100, 100, 100), radian3(0, 0, 0));
        for (s32 i = 0; i < 4; i++)
            Shamans[i] = H.Npc("Ruzgul Shaman", vector3(-300.0f + 200.0f * i, 0, 500));
        std::vector<harness_setting> Trap = {harness_G("ActivateVolume", Activation)};
        std::vector<harness_setting> Chief = RuzgulSettings;
        for (s32 i = 0; i < 4; i++)
        {
            const std::string Key = "Shaman" + std::to_string(i + 1);
            Trap.push_back(harness_G(Key.c_str(), Shamans[i]->GetGuid()));
            Chief.push_back(harness_G(Key.c_str(), Shamans[i]->GetGuid()));
        }
        Ursk = H.Npc("Ursk", vector3(0, 0, 0), Trap);
        Chief.push_back(harness_G("Ursk", Ursk->GetGuid()));
        Ruzgul = H.Npc("Goblin Ruzgul", vector3(0, 0, 800), Chief);
        R = boss_harness::StateOf<RuzgulAttackState>(Ruzgul, "RuzgulAttack");
        U = boss_harness::StateOf<UrskAlertState>(Ursk, "UrskAlert");
        Ursk->SetMaxHealth(100.0f);
        Ursk->SetHealth(100.0f);
    }
    void Kill(s32 i) { Shamans[i]->SetHealth(0.0f); }
    s32 Shots() const
    {
        const std::vector<std::string> G = const_cast<boss_harness&>(H).Goals(Ruzgul);
        return static_cast<s32>(std::count(G.begin(), G.end(), "action FireCrossbow"));
    }
};
} // namespace

// Four living shamans: one shot of 5 a burst, every 7 s (and the animation
// times); with one dead two shots of "Damage Per Double" every 6 s; with all
// dead, bursts of four harmless shots back to back (after the wait the
// first entry set while all four lived).
TEST(Ruzgul, BurstsFollowTheLivingShamans)
{
    const struct
    {
        const char* pName;
        s32 Dead;
        f32 Seconds;
        s32 MinShots, MaxShots;
        f32 Damage;
    } Rows[] = {{"four live", 0, 9.0f, 1, 2, 5.0f}, {"three live", 1, 8.0f, 2, 4, 3.0f}, {"none live", 4, 11.0f, 12, 1000, 0.0f}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        q_srand(3);
        camp_fixture F({harness_F("Damage2", 3.0)});
        for (s32 i = 0; i < Row.Dead; i++)
            F.Kill(i);
        F.H.AutoFinish(2);
        F.H.Run(Row.Seconds);
        ASSERT_EQ(state_harness::StateName(F.Ruzgul), "RuzgulAttack");
        EXPECT_EQ(F.R->GetLivingShamans(), 4 - Row.Dead);
        const s32 Shots = F.Shots();
        EXPECT_GE(Shots, Row.MinShots);
        EXPECT_LE(Shots, Row.MaxShots);
        EXPECT_FLOAT_EQ(F.Ursk->GetHealth(), 100.0f - Row.Damage * static_cast<f32>(Shots));
        // Each hit turns Ursk to the chieftain (his senses take over at his next step).
        EXPECT_EQ(F.Ursk->GetStateController()->GetLastTargetGuid() == F.Ruzgul->GetGuid(), Row.Damage > 0.0f);
        EXPECT_EQ(F.Ruzgul->GetStateController()->GetOwnTargetGuid(), F.Ursk->GetGuid());
    }
}

// An invulnerable Ursk takes nothing from the shots but still turns to the chieftain.
TEST(Ruzgul, InvulnerableUrskOnlyTurns)
{
    camp_fixture F;
    F.Ursk->SetInvulnerable(TRUE);
    F.H.AutoFinish(2);
    F.H.Run(9.0f);
    EXPECT_GE(F.Shots(), 1);
    EXPECT_FLOAT_EQ(F.Ursk->GetHealth(), 100.0f);
    EXPECT_EQ(F.Ursk->GetStateController()->GetLastTargetGuid(), F.Ruzgul->GetGuid());
}

// The taunt is drawn on entering the wait with odds of 20 in 101; a taunted
// wait keeps the burst timer.
TEST(Ruzgul, TauntOddsAndTheTimerItKeeps)
{
    camp_fixture F;
    F.H.Step();
    q_srand(11);
    s32 Taunts = 0;
    const s32 n = 20000;
    for (s32 i = 0; i < n; i++)
    {
        F.R->EnterPhase(RUZGUL_WAIT);
        if (F.R->GetTauntFlag())
        {
            Taunts++;
            const f32 Timer = F.R->GetBurstTimer();
            F.R->EnterPhase(RUZGUL_WAIT); // the wait after the taunt
            EXPECT_FALSE(F.R->GetTauntFlag());
            EXPECT_EQ(F.R->GetBurstTimer(), Timer);
        }
    }
    EXPECT_NEAR(Taunts / static_cast<f64>(n), 20.0 / 101.0, 0.01);
    // The taunt shouts the orders where the chieftain stands, once.
    cue_catcher Cues;
    F.R->EnterPhase(RUZGUL_TAUNT);
    EXPECT_EQ(Cues.Cues(), std::vector<std::string>{"3D RUZGUL_11_05"});
}

// A shaman asked to flinch plays "flinch", then idles again.
TEST(Ruzgul, ShamanFlinchesWhenAsked)
{
    camp_fixture F;
    F.H.AutoFinish(5);
    F.H.Run(0.3f);
    F.H.ClearLog();
    F.Shamans[0]->SetControlFlags(F.Shamans[0]->GetControlFlags() | NPC_CF_STATE_MARK);
    F.H.Run(0.5f);
    const std::vector<std::string> Goals = F.H.Goals(F.Shamans[0]);
    ASSERT_GE(Goals.size(), 2u);
    EXPECT_EQ(Goals[0], "action flinch");
    EXPECT_EQ(Goals[1], "action idle");
    EXPECT_FALSE(F.Shamans[0]->IsFlinchRequested());
}

// The meter stays hidden until the player's box touches the activation
// volume on a face; from then on it shows Ursk's health in percent.
TEST(Ursk, MeterShowsOnceThePlayerTouchedTheVolume)
{
    camp_fixture F;
    mind_player* Pl = boss_harness::FixedPlayer(vector3(0, 0, -2000));
    F.H.Run(0.2f);
    EXPECT_EQ(g_Hud.GetCharacterMeter(), -1);
    EXPECT_FALSE(F.U->IsActivated());
    // The player's box reaches exactly to the volume's face.
    const bbox& Box = Pl->GetBBox();
    Pl->Move(vector3(0, 0, -1100.0f - Box.Max.z + Pl->GetPosition().z), TRUE);
    F.Ursk->SetHealth(37.5f);
    F.H.Step();
    EXPECT_TRUE(F.U->IsActivated());
    EXPECT_EQ(g_Hud.GetCharacterMeter(), 37);
    EXPECT_EQ(g_Hud.GetCharacterMeterKind(), 3);
    Pl->Move(vector3(0, 0, -5000), TRUE);
    F.H.Step();
    EXPECT_EQ(g_Hud.GetCharacterMeter(), 37) << "the meter stays once shown";
}

// Shamans falling one by one: "struggle1", "struggle2", "struggle3", then
// "idle" for the last; two in one tick give one struggle; the beam of a dead
// shaman goes out; nothing makes him flinch on his own.
TEST(Ursk, StrugglesAsTheShamansFall)
{
    camp_fixture F;
    F.U->TrapOn();
    F.H.AutoFinish(3);
    F.H.Run(0.5f);
    F.H.ClearLog();
    for (s32 i : {0, 1, 2})
    {
        F.Kill(i);
        F.H.Run(0.5f);
        EXPECT_FALSE(F.U->GetBeam(i).bActive);
    }
    F.Kill(3);
    F.H.Run(0.5f);
    std::vector<std::string> Goals = F.H.Goals(F.Ursk);
    Goals.erase(std::remove(Goals.begin(), Goals.end(), "action idle"), Goals.end());
    EXPECT_EQ(Goals, (std::vector<std::string>{"action struggle1", "action struggle2", "action struggle3"}));
    EXPECT_EQ(F.H.FirstFrameIn(F.Ursk, URSK_FLINCH), -1);

    camp_fixture G;
    G.H.AutoFinish(3);
    G.H.Run(0.5f);
    G.H.ClearLog();
    G.Kill(0);
    G.Kill(1);
    G.H.Run(1.0f);
    std::vector<std::string> Two = G.H.Goals(G.Ursk);
    EXPECT_EQ(std::count(Two.begin(), Two.end(), "action struggle2"), 1);
    EXPECT_EQ(std::count(Two.begin(), Two.end(), "action struggle1"), 0);
}

// Each beam: two ribbons of 8 points with their colours, alpha ramps and
// texture scales; "LevelReset" (the trap on again) rewrites the ends but
// makes no new ribbon or connector, and holds one trap effect.
TEST(Ursk, BeamsAndASecondSwitchOn)
{
    camp_fixture F;
    const s32 Effects0 = fx_object::GetLiveCount();
    cue_catcher Cues;
    F.U->TrapOn();
    // The spell hums round him.
    EXPECT_EQ(Cues.Cues(), std::vector<std::string>{"3D UrskSpell_Loop"});
    F.H.Run(0.2f);
    const ursk_beam& B = F.U->GetBeam(2);
    ASSERT_TRUE(B.bActive);
    EXPECT_EQ(B.Source, F.Shamans[2]->GetGuid());
    EXPECT_EQ(B.Target, F.Ursk->GetGuid());
    const swoosh* r1 = g_SwooshMgr.GetSwoosh(B.Ribbons[0]);
    const swoosh* r2 = g_SwooshMgr.GetSwoosh(B.Ribbons[1]);
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r1->MaxPairs, 8);
    EXPECT_EQ(r1->nPairs, 8);
    EXPECT_EQ(r1->Colour, qcolor(153, 102, 255, 255));
    EXPECT_EQ(r2->Colour, qcolor(0, 102, 204, 255));
    EXPECT_FLOAT_EQ(r1->HeadAlpha, 0.75f);
    EXPECT_FLOAT_EQ(r1->TailAlpha, 0.75f);
    EXPECT_FLOAT_EQ(r2->HeadAlpha, 0.66f);
    EXPECT_FLOAT_EQ(r1->UVScale, 4.0f);
    EXPECT_FLOAT_EQ(r2->UVScale, 3.0f);
    // The ribbon runs from the shaman's middle to Ursk's.
    const vector3 Start = (r1->pTop[0] + r1->pBottom[0]) * 0.5f;
    const vector3 End = (r1->pTop[7] + r1->pBottom[7]) * 0.5f;
    EXPECT_NEAR((Start - F.Shamans[2]->GetBBox().GetCenter()).Length(), 0.0f, 0.01f);
    EXPECT_NEAR((End - F.Ursk->GetBBox().GetCenter()).Length(), 0.0f, 0.01f);

    const s32 Ribbons = g_SwooshMgr.GetCreatedCount();
    const s32 Effects = fx_object::GetLiveCount();
    const guid Trap = F.U->GetTrapEffect();
    prop_query Q;
    Q.SetBool(TRUE);
    EXPECT_TRUE(F.U->SetProperty("UrskAlert\\LevelReset", Q));
    EXPECT_EQ(Cues.Cues(), (std::vector<std::string>{"3D UrskSpell_Loop", "3D UrskSpell_Loop"}))
        << "the held voice gives way to one new";
    EXPECT_EQ(g_SwooshMgr.GetCreatedCount(), Ribbons);
    EXPECT_EQ(fx_object::GetLiveCount(), Effects) << "one trap effect, the old one gone";
    if (Trap)
    {
        EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Trap), nullptr);
    }
    EXPECT_GE(Effects - Effects0, 0);
}

// At the bridge: with the cross-bridge flag clear "BridgeIdle" plays once and
// he stands; with it set it is queued anew each time it ends.
TEST(Ursk, WaitsAtTheBridge)
{
    for (bool bCross : {false, true})
    {
        SCOPED_TRACE(bCross);
        camp_fixture F;
        F.Ursk->SetCrossBridge(bCross ? TRUE : FALSE);
        F.Ursk->GetStateController()->SetStateByName("UrskAttack");
        F.H.AutoFinish(3);
        F.H.Run(1.0f);
        ASSERT_EQ(state_harness::StateName(F.Ursk), "UrskAttack");
        const std::vector<std::string> Goals = F.H.Goals(F.Ursk);
        const auto n = std::count(Goals.begin(), Goals.end(), "action BridgeIdle");
        if (bCross)
            EXPECT_GT(n, 3);
        else
        {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(state_harness::Head(F.Ursk), "none");
            EXPECT_EQ(state_harness::Phase(F.Ursk), URSK_BRIDGE_WAIT);
        }
    }
}
