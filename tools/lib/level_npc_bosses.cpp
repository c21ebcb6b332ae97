// The boss fights' creatures, clips and arenas for the sample.
#include "level_npc_bosses.h"

#include "anim_kit_events.h"

#include "anim_kit_pose.h"
#include "level_wilds.h"
#include "level_world2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
// One humanoid clip a boss's state asks for by name: its kind, frames, the
// root's travel of a walk, the motion it is posed with, and whether it
// strikes (a pain event of Reach round a point Reach ahead at chest height
// over the clip's middle, named by the clip: the pain table's row of the
// creature's blow is its damage).
struct bosses_clip
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
    f32 Travel;
    animkit_motion Motion;
    f32 Reach;
};
const bosses_clip s_HumanoidClips[] = {
    // The bridge troll: looks, turns, stomps and runs, four heavy blows, the
    // pound's end, the yell, the run to the arena's centre and the charge.
    {"LookAround", ANIMKIT_ONESHOT, 41, 0.0f, ANIMKIT_M_LOOK, 0.0f},
    {"CombatTurnLeft90", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"CombatTurnLeft", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"CombatTurnRight", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"CombatTurnRight90", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"CombatWalkForward", ANIMKIT_WALK, 33, 80.0f, ANIMKIT_M_READY_WALK, 0.0f},
    {"Run", ANIMKIT_WALK, 21, 170.0f, ANIMKIT_M_RUN, 0.0f},
    {"SlapLow", ANIMKIT_ONESHOT, 25, 0.0f, ANIMKIT_M_SWING_R2L, 70.0f},
    {"GroundSmash", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_CHOP, 90.0f},
    {"VerticalSmash", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_CHOP, 70.0f},
    {"JumpSmash", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_CHOP_LAND, 90.0f},
    {"PoundToIdle", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_READY_TO_REST, 0.0f},
    {"Yell", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_TAUNT, 0.0f},
    {"RunToCenter", ANIMKIT_WALK, 21, 170.0f, ANIMKIT_M_RUN, 0.0f},
    {"ChargePrep", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_CROUCH, 0.0f},
    {"ChargeTurnLeft", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"ChargeTurnRight", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"ChargeAttack", ANIMKIT_WALK, 21, 240.0f, ANIMKIT_M_POLE_RUN, 80.0f},
    {"ChargeRecover", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_HIT, 0.0f},
    // The chieftain: his stance, his orders and the crossbow's three steps.
    {"combat_idle", ANIMKIT_IDLE, 31, 0.0f, ANIMKIT_M_READY, 0.0f},
    {"give_orders", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_TAUNT, 0.0f},
    {"FirePrepare", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_REST_TO_READY, 0.0f},
    {"FireCrossbow", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_THROW, 0.0f},
    {"FireFinish", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_READY_TO_REST, 0.0f},
    // The shamans holding the trap (arms raised), and their flinch.
    {"idle", ANIMKIT_IDLE, 41, 0.0f, ANIMKIT_M_YAWN, 0.0f},
    {"flinch", ANIMKIT_ONESHOT, 11, 0.0f, ANIMKIT_M_HIT, 0.0f},
    // The shape-changer in the trap: struggles harder as shamans fall, thrashes, waits at the bridge.
    {"struggle1", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_SHUDDER, 0.0f},
    {"struggle2", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_FALL, 0.0f},
    {"struggle3", ANIMKIT_ONESHOT, 41, 0.0f, ANIMKIT_M_DROWN, 0.0f},
    {"thrash1", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_HIT, 0.0f},
    {"thrash2", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_KNOCK_BACK, 0.0f},
    {"thrash3", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_KNOCK_FORWARD, 0.0f},
    {"thrash4", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_FALL, 0.0f},
    {"BridgeIdle", ANIMKIT_IDLE, 31, 0.0f, ANIMKIT_M_REST, 0.0f},
    // The ranged guardian's turns by bearing.
    {"turn_left", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"turn_left_180", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"turn_right", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_TURN, 0.0f},
    {"turn_right_180", ANIMKIT_ONESHOT, 21, 0.0f, ANIMKIT_M_TURN, 0.0f},
    // The wight's minions rising where they are summoned.
    {"WightRise", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_PULL_UP, 0.0f},
};

// (Its turns are the four-legged creatures' own, level_WildsTurnAnims.)
const std::vector<level_npc_beast_clip> s_GuardianClips = {
    {"stand_up", 31, false},
    {"stand_attack", 31, true},
};

// The rows every humanoid boss's list begins with: the guard's idle, walks,
// turn, flinch and quick fall.
std::vector<npcdata_anim> bosses_Walker()
{
    return {{"GG_Idle", "IDLE"},  {"GG_Walk", "WALK"},         {"GG_Run", "RUN"},
            {"GG_Turn", "TURN"}, {"GG_FlinchBack", "FLINCH_BACK"}, {"GG_Death", "DEATH_BACK", 0, 0x200}};
}
const std::vector<npcdata_anim> s_HumanoidAlert = {{"GG_AlertHalf", "ALERT_HALF"},
                                                   {"GG_AlertIdle", "ALERT_IDLE"},
                                                   {"GG_AlertWalk", "ALERT_WALK"},
                                                   {"GG_AlertListen", "ALERT_LISTEN"}};

// Appends rows of named clips (asked for by name only: type NONE).
std::vector<npcdata_anim> bosses_With(std::vector<npcdata_anim> A, const std::vector<npcdata_anim>& More,
                                      const std::vector<const char*>& Named = {})
{
    A.insert(A.end(), More.begin(), More.end());
    for (const char* p : Named)
        A.push_back({p, "NONE"});
    return A;
}

npcdata_creature bosses_Row(const char* pName, const char* pList, f32 HitPoints, f32 Scale, s32 Courage)
{
    npcdata_creature C;
    C.Name = pName;
    C.StateList = C.AnimList = pList;
    C.MaxHitPoints = HitPoints;
    C.HitsTillAngry = 1;
    C.Scale = Scale;
    C.PersonalSpace = 40.0f * Scale;
    C.DefaultCP = Courage;
    return C;
}

// The arena's GUIDs: one block of 0x100 per arena.
constexpr u64 BOSSES_GUID_BRIDGE = 0x0000104B00000000ull;
constexpr u64 BOSSES_GUID_CAMP = 0x0000104C00000000ull;
constexpr u64 BOSSES_GUID_CAVE = 0x0000104D00000000ull;
constexpr u64 BOSSES_GUID_CRYPT = 0x0000104E00000000ull;

// The yaw (degrees) that faces from (x, z) toward (tx, tz).
f64 bosses_YawTo(f64 x, f64 z, f64 tx, f64 tz)
{
    return std::atan2(tx - x, tz - z) * 180.0 / 3.14159265358979323846;
}

// One range of a fighter's senses ("SightRange", "HearingRange",
// "LoudHearingRange") apart from the others.
void bosses_SenseRange(level_npc& N, const char* pKey, f64 Range)
{
    for (level_fixture_field& F : N.SenseFields)
        if (F.Text == std::string(pKey) + ":f")
            F.Float = Range;
}

// The spawn records of a boss's minions: each minion, the volume it comes
// back at (where it stands) and the volume it then faces (toward the player's start).
void bosses_SpawnKeys(level_npc& Boss, std::vector<level_fixture_object>& Objects, u64 GuidBase,
                      const std::vector<level_npc>& Minions)
{
    Boss.StateFields.push_back(level_FieldInt("SpawnInfoCount", static_cast<s32>(Minions.size())));
    for (size_t i = 0; i < Minions.size(); i++)
    {
        const level_npc& M = Minions[i];
        const u64 Spawn = GuidBase + 0x40 + 2 * i, Facing = Spawn + 1;
        const std::string n = std::to_string(i);
        Objects.push_back(level_Volume(Spawn, M.Name + "Spawn", {M.Position[0], 50, M.Position[2]}, {40, 50, 40},
                                       {0, 0, 0}, ""));
        Objects.push_back(level_Volume(Facing, M.Name + "Facing", {M.Position[0], 50, -300}, {40, 50, 40},
                                       {0, 0, 0}, ""));
        Boss.StateFields.push_back(level_FieldGuid("SpawnMinion" + n, M.Guid));
        Boss.StateFields.push_back(level_FieldGuid("SpawnVolume" + n, Spawn));
        Boss.StateFields.push_back(level_FieldGuid("SpawnFacing" + n, Facing));
    }
}

// Two minions of a type either side of the room's middle at z, coming at the player on sight.
// Two minions either side of the way in, at z (the second Farther on from
// the player's start), striking every Delays[i] s.
std::vector<level_npc> bosses_Minions(u64 GuidBase, const char* pType, const char* pName, f64 HitPoints,
                                      const char* pBody, f64 z, const f64 (&Delays)[2], f64 Farther = 0.0)
{
    std::vector<level_npc> Out;
    const f64 At[2][2] = {{-150, z}, {150, z + Farther}};
    for (s32 i = 0; i < 2; i++)
    {
        level_npc M = level_NpcArenaFighter(GuidBase + 0x10 + static_cast<u64>(i), pType,
                                            pName + std::to_string(i), At[i][0], At[i][1], 180.0, HitPoints, 1,
                                            pBody, 900.0);
        level_NpcMeleeKeys(M, Delays[i], 100.0, 250.0);
        Out.push_back(M);
    }
    return Out;
}

// Tuning keys of a state that reads floats.
void bosses_FloatKeys(level_npc& N, const std::vector<std::pair<const char*, f64>>& Keys)
{
    for (const auto& K : Keys)
        N.StateFields.push_back(level_FieldFloat(K.first, K.second));
}

// A boss with its minions: the minions, their spawn and facing volumes, and
// the boss holding their records with its tuning keys.
void bosses_AddMinionBoss(level_npc_arena& Out, u64 GuidBase, level_npc Boss, const std::vector<level_npc>& Minions,
                          const std::vector<std::pair<const char*, f64>>& Keys)
{
    for (const level_npc& M : Minions)
        Out.Objects.push_back(level_Npc(M));
    bosses_FloatKeys(Boss, Keys);
    bosses_SpawnKeys(Boss, Out.Objects, GuidBase, Minions);
    Out.Objects.push_back(level_Npc(Boss));
}
} // namespace

level_npc level_NpcArenaFighter(u64 Guid, const char* pType, const std::string& Name, f64 x, f64 z, f64 Yaw,
                                f64 HitPoints, s32 Courage, const char* pBody, f64 Senses, s32 Team)
{
    level_npc N;
    N.Guid = Guid;
    N.CreatureType = pType;
    N.Position[0] = x;
    N.Position[2] = z;
    N.Name = Name;
    N.Fields = {level_FieldFloats("Rotation", {0, Yaw, 0}), level_FieldInt("Team", Team),
                level_FieldInt("Sleeps", 0),         level_FieldFloat("MaxHitPoints", HitPoints),
                level_FieldInt("CouragePts", Courage), level_FieldString("GeometryResource", pBody)};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", Senses),
                     level_FieldFloat("HearingRange", Senses), level_FieldFloat("LoudHearingRange", Senses)};
    return N;
}

void level_NpcMeleeKeys(level_npc& N, f64 Delay, f64 Radius, f64 IdleRadius)
{
    level_npc_attack_keys A;
    A.AttackDelay = Delay;
    A.AttackRadius = Radius;
    A.AttackIdleRadius = IdleRadius;
    A.DoJumpAttack = 0;
    level_NpcAttackKeys(N, A);
}

void level_NpcBossClips(animw_group& G)
{
    for (const bosses_clip& C : s_HumanoidClips)
    {
        const bool bWalk = C.Kind == ANIMKIT_WALK;
        const s32 i = animkit_AddAnim(G, C.pName, C.Kind, C.nFrames, 30, bWalk ? C.Travel : 0.0f);
        animkit_PoseAnim(G, i, C.Motion, false);
        // The troll's stomp is one step forward that a goal action plays to
        // its end: looping, it never ends and the troll walks on the spot
        // against the player until something makes it flinch.
        if (std::strcmp(C.pName, "CombatWalkForward") == 0)
            G.Anims[static_cast<size_t>(i)].bLoop = false;
        // The chieftain's crossbow shot: a twang and a bolt from his hand
        // toward what he aims at (the bolt is seen and heard; his state deals
        // the shot's damage to the captive).
        if (std::strcmp(C.pName, "FireCrossbow") == 0)
        {
            s32 Hand = 0;
            for (size_t b = 0; b < G.Bones.size(); b++)
                if (G.Bones[b].Name == "r_hand")
                    Hand = static_cast<s32>(b);
            G.Anims[static_cast<size_t>(i)].Events.push_back(
                {"Audio_OneShot", "twang", {8, 8, Hand}, {}, {}, {}, {"FireCrossbow", "Center of Object"}});
            G.Anims[static_cast<size_t>(i)].Events.push_back(
                {"Projectile", "bolt", {8, 8, Hand}, {}, {vector3(0.0f, 0.0f, 10.0f)}, {}, {"Arrow"}});
        }
        if (C.Reach > 0.0f)
            G.Anims[static_cast<size_t>(i)].Events.push_back({"Pain",
                                                              "Strike",
                                                              {C.nFrames / 3, 2 * C.nFrames / 3, 0},
                                                              {C.Reach},
                                                              {vector3(0.0f, 90.0f, C.Reach)},
                                                              {},
                                                              {C.pName}});
    }
    // The troll's voice (its creature type before each sound): a roar as
    // it yells and gathers itself to charge, a grunt behind every blow.
    static const struct
    {
        const char* pClip;
        s32 Frame;
        const char* pSound;
    } s_Voices[] = {{"Yell", 4, "Roar"},       {"ChargePrep", 6, "Roar"},     {"SlapLow", 5, "Grunt"},
                    {"GroundSmash", 7, "Grunt"}, {"VerticalSmash", 7, "Grunt"}, {"JumpSmash", 4, "Grunt"}};
    for (const auto& V : s_Voices)
        animkit_AddVoice(G, V.pClip, V.Frame, V.pSound);
}

const std::vector<level_npc_beast_clip>& level_NpcGuardianClips()
{
    return s_GuardianClips;
}

void level_NpcBossFiles(std::vector<npcdata_creature>& Rows, level_npc_guard_sample& Out,
                        const std::vector<npcdata_anim>& GuardAnims)
{
    auto Text = [&Out](const std::string& Name, const std::string& Body) {
        Out.Files.push_back({Name, std::vector<u8>(Body.begin(), Body.end())});
    };
    const char* const pHumanBox = "-40 0 -40 40 175 40";
    struct boss
    {
        npcdata_creature Row;
        const char* pGroup;
        std::vector<npcdata_anim> Anims;
        std::vector<std::string> States;
        s32 Team;
        const char* pBox;
    };
    const std::vector<npcdata_anim> Walker = bosses_With(bosses_Walker(), s_HumanoidAlert);
    // The cave guardian: the four-legged spiders' list with its strikes and turns by name.
    std::vector<npcdata_anim> Guardian = level_WildsSpiderAnims();
    std::replace_if(
        Guardian.begin(), Guardian.end(), [](const npcdata_anim& A) { return A.Type == "ATTACK"; },
        npcdata_anim{"claw", "ATTACK", 0, 0x200});
    Guardian.push_back({"bite", "NONE"});
    for (const level_npc_beast_clip& C : s_GuardianClips)
        Guardian.push_back({C.pName, "NONE"});
    // The troll's fury is its anger meter: hits never make its controller
    // angry (an angry character shrugs off every hit unflinching, and the
    // troll's charge starts from a flinch). A hit makes it flinch while it
    // looks, walks or taunts; its turns, its blows and its run to the charge
    // (flag 0x10: no reaction to pain) go on through hits. A flinch turns it
    // back to its attacker: with flinching turns, cuts at a flinch's pace
    // held a full meter in its turn toward the arena's centre for good,
    // and it never charged.
    npcdata_creature Troll = bosses_Row("BridgeTroll", "BridgeTroll", 150.0f, 1.8f, 20);
    Troll.HitsTillAngry = 0;
    // Its personal space (30) and the player's (25) let it come within 60 of
    // the point it runs to (the arena's centre, the charge's end) with the
    // player standing on it: a wider space pushes it round that point for
    // good, never arriving nor blocked.
    Troll.PersonalSpace = 30.0f;
    constexpr s32 NO_REACTION = 0x10;
    std::vector<npcdata_anim> TrollAnims =
        bosses_With(Walker, {{"GG_CombatIdle", "COMBAT_IDLE"}, {"SlapLow", "ATTACK", 0, 0x200 | NO_REACTION}},
                    {"LookAround", "CombatWalkForward", "Run", "PoundToIdle", "Yell", "ChargeRecover"});
    for (const char* p : {"CombatTurnLeft90", "CombatTurnLeft", "CombatTurnRight", "CombatTurnRight90", "GroundSmash",
                          "VerticalSmash", "JumpSmash", "ChargePrep", "ChargeTurnLeft", "ChargeTurnRight"})
        TrollAnims.push_back({p, "NONE", 0, NO_REACTION});
    // Its runs turn fast (10 radians a second): at its charge's speed a
    // slower turn circles for good round a point it passes by a little.
    for (const char* p : {"RunToCenter", "ChargeAttack"})
        TrollAnims.push_back({p, "NONE", 0, NO_REACTION, 10.0f});
    const std::vector<boss> Bosses = {
        {Troll, "GoblinGuard", TrollAnims, {"Idle", "Alert", "BridgeTrollAttack"}, 2, pHumanBox},
        {bosses_Row("Goblin Ruzgul", "Ruzgul", 40.0f, 1.2f, 20), "GoblinGuard",
         bosses_With(bosses_Walker(), {}, {"combat_idle", "give_orders", "FirePrepare", "FireCrossbow", "FireFinish"}),
         {"RuzgulAttack"}, 2, pHumanBox},
        {bosses_Row("Ruzgul Shaman", "RuzgulShaman", 10.0f, 1.0f, 3), "GoblinGuard",
         bosses_With(bosses_Walker(), {}, {"idle", "flinch"}), {"RuzgulShamanIdle"}, 2, pHumanBox},
        {bosses_Row("Ursk", "Ursk", 200.0f, 1.4f, 0), "GoblinGuard",
         bosses_With(bosses_Walker(), {},
                     {"idle", "struggle1", "struggle2", "struggle3", "thrash1", "thrash2", "thrash3", "thrash4",
                      "BridgeIdle"}),
         {"UrskAlert", "UrskAttack"}, 0, pHumanBox},
        {bosses_Row("BigRockBadger", "CaveGuardian", 90.0f, 1.8f, 15), "WildCreature", Guardian,
         {"Idle", "Alert", "CaveGuardianMinionAttack"}, 2, "-30 0 -30 30 60 30"},
        {bosses_Row("Goblin Ruzgul Guard", "CaveGuardianRanged", 15.0f, 1.0f, 5), "GoblinGuard",
         bosses_With(Walker,
                     {{"GG_RangedIdle", "RANGED_IDLE"},
                      {"GG_Shoot", "RANGED_ATTACK"},
                      {"GG_DrawRanged", "DRAW_RANGED_WEAPON"}},
                     {"turn_left", "turn_left_180", "turn_right", "turn_right_180"}),
         {"Idle", "Alert", "CaveGuardianRangedAttack"}, 2, pHumanBox},
        {bosses_Row("WightBoss", "WightBoss", 80.0f, 1.3f, 20), "GoblinGuard",
         bosses_With(Walker, {{"GG_DrawMelee", "DRAW_MELEE_WEAPON"},
                              {"GG_CombatIdle", "COMBAT_IDLE"},
                              {"GG_Cast", "CAST_ATTACK"},
                              {"GG_Jog", "JOG"},
                              {"GG_Attack", "ATTACK", 0, 0x200},
                              {"GG_StrafeBack", "STRAFE_BACK"},
                              {"GG_StrafeLeft", "STRAFE_LEFT"},
                              {"GG_StrafeRight", "STRAFE_RIGHT"},
                              {"GG_Taunt", "TAUNT"}}),
         {"Idle", "Alert", "WightBossAttack"}, 2, pHumanBox},
        {bosses_Row("WightWarrior", "WightWarrior", 10.0f, 1.0f, 1), "GoblinGuard",
         bosses_With(GuardAnims, {{"WightRise", "SPAWN"}}), {"Idle", "Alert", "Attack"}, 2, pHumanBox},
    };
    for (const boss& B : Bosses)
    {
        Rows.push_back(B.Row);
        Text("AI/" + B.Row.AnimList + "Anims.Info", npcdata_TextFile(npcdata_AnimTables(B.pGroup, B.Anims)));
        Text("AI/" + B.Row.StateList + "States.Info",
             npcdata_TextFile(npcdata_StateTables(B.States, B.Team, B.Row.MaxHitPoints, B.pBox)));
    }
}

level_npc_arena level_NpcBridgeObjects()
{
    level_npc_arena Out;
    Out.Bodies = {{"bridgetroll.npcgeom", "bridgetrollbody.qbmp", 0x5E6B3Cu, ANIMKIT_LOOK_TROLL}};
    const u64 G = BOSSES_GUID_BRIDGE;
    const u64 Centre = G + 0x20, Pillars = G + 0x21, Stalactites = G + 0x24;
    // The arena's centre, three pillars round the far half and the volume
    // on the floor the stalactites fall onto (from 10 to 15 m above it,
    // through the ceiling, so that they are seen falling into the arena).
    Out.Objects.push_back(level_Volume(Centre, "BridgeArenaCentre", {0, 50, 100}, {60, 50, 60}, {0, 0, 0}, ""));
    const f64 PillarAt[3][2] = {{-350, 350}, {350, 350}, {0, 480}};
    for (s32 i = 0; i < 3; i++)
        Out.Objects.push_back(level_Volume(Pillars + static_cast<u64>(i), "BridgePillar" + std::to_string(i + 1),
                                           {PillarAt[i][0], 150, PillarAt[i][1]}, {40, 150, 40}, {0, 0, 0}, ""));
    Out.Objects.push_back(
        level_Volume(Stalactites, "BridgeStalactites", {0, 10, 100}, {350, 10, 350}, {0, 0, 0}, ""));
    // The troll stands beyond the centre facing the player's start; it
    // sees him only within 450, then closes and strikes within 160. It hears
    // him all over its arena (he lands at his start, runs, fights) and
    // stands on guard where it is until it sees him; a player who runs out
    // of its sight is sought where it last heard him (hearing no farther
    // than it saw, it fought the spot where it lost him for 30 s).
    level_npc T = level_NpcArenaFighter(G + 1, "BridgeTroll", "BridgeTroll", 0, 250, 180.0, 150.0, 20,
                                        "bridgetroll.npcgeom", 450.0);
    bosses_SenseRange(T, "HearingRange", 2200.0);
    bosses_SenseRange(T, "LoudHearingRange", 2200.0);
    level_npc_alert_keys Guard;
    Guard.bGotoSound = false;
    level_NpcAlertKeys(T, Guard);
    level_NpcMeleeKeys(T, 2.0, 160.0, 300.0);
    T.StateFields.push_back(level_FieldGuid("ArenaCenterVolume", Centre));
    for (s32 i = 0; i < 3; i++)
        T.StateFields.push_back(level_FieldGuid("Pillar" + std::to_string(i + 1), Pillars + static_cast<u64>(i)));
    T.StateFields.push_back(level_FieldInt("PillarLockonFudge", 10));
    T.StateFields.push_back(level_FieldGuid("StalactitieFallingVolume", Stalactites));
    Out.Objects.push_back(level_Npc(T));
    return Out;
}

level_npc_arena level_NpcCampObjects()
{
    level_npc_arena Out;
    Out.Bodies = {{"ruzgul.npcgeom", "ruzgulbody.qbmp", 0x8A3A1Au, ANIMKIT_LOOK_CHIEFTAIN},
                  {"ursk.npcgeom", "urskbody.qbmp", 0x3A5A9Au, ANIMKIT_LOOK_SHAPECHANGER}};
    const u64 G = BOSSES_GUID_CAMP;
    const u64 Ursk = G + 1, Chieftain = G + 2, Shamans = G + 0x10, Activate = G + 0x20;
    const f64 UrskAt[2] = {0, 260};
    // The volume a few steps ahead of the player's start: touching it shows
    // the captive's meter.
    Out.Objects.push_back(level_Volume(Activate, "CampUrskMeter", {0, 60, -160}, {150, 60, 40}, {0, 0, 0}, ""));
    // Four shamans round the captive, the first between him and the player
    // (the ramp's foot, x -166 and less, left clear: none stands under it).
    const f64 ShamanAt[4][2] = {{0, 60}, {-140, 300}, {140, 300}, {0, 450}};
    for (s32 i = 0; i < 4; i++)
    {
        level_npc S = level_NpcArenaFighter(
            Shamans + static_cast<u64>(i), "Ruzgul Shaman", "CampShaman" + std::to_string(i + 1), ShamanAt[i][0],
            ShamanAt[i][1], bosses_YawTo(ShamanAt[i][0], ShamanAt[i][1], UrskAt[0], UrskAt[1]), 10.0, 3,
            "goblinshaman.npcgeom", 600.0);
        Out.Objects.push_back(level_Npc(S));
    }
    // The captive: no team's foe, his trap held by the four.
    level_npc U = level_NpcArenaFighter(Ursk, "Ursk", "CampUrsk", UrskAt[0], UrskAt[1], 180.0, 200.0, 0,
                                        "ursk.npcgeom", 600.0, 0);
    U.StateFields.push_back(level_FieldGuid("ActivateVolume", Activate));
    for (s32 i = 0; i < 4; i++)
        U.StateFields.push_back(level_FieldGuid("Shaman" + std::to_string(i + 1), Shamans + static_cast<u64>(i)));
    Out.Objects.push_back(level_Npc(U));
    // The chieftain high on the ramp's top to the left, shooting at the
    // captive in bursts: the ramp's stone face, taller than a man, stands
    // between him and the camp's floor, and a player reaches him by the
    // ramp's low end.
    const f64 ChiefAt[3] = {-240, 200, 130};
    level_npc C = level_NpcArenaFighter(Chieftain, "Goblin Ruzgul", "CampRuzgul", ChiefAt[0], ChiefAt[2],
                                        bosses_YawTo(ChiefAt[0], ChiefAt[2], UrskAt[0], UrskAt[1]), 40.0, 20,
                                        "ruzgul.npcgeom", 1200.0);
    C.Position[1] = ChiefAt[1];
    C.StateFields.push_back(level_FieldGuid("Ursk", Ursk));
    C.StateFields.push_back(level_FieldInt("ShamanCount", 4));
    for (s32 i = 0; i < 4; i++)
    {
        C.StateFields.push_back(level_FieldGuid("Shaman" + std::to_string(i + 1), Shamans + static_cast<u64>(i)));
        C.StateFields.push_back(level_FieldFloat("Damage" + std::to_string(i + 1), 5.0));
    }
    Out.Objects.push_back(level_Npc(C));
    // His troops: two goblin guards either side of the way to the trap, the
    // right one a little farther from the player's start, that see the
    // player as he comes and bite, each at a pace of its own (every 1.3 and
    // 1.7 s: of one pace, come from as far, they would bite as one). They
    // never block, evade or shove, so a recorded fight does not hang on the
    // shared random draws.
    const u64 Guards = G + 0x30;
    for (s32 i = 0; i < 2; i++)
    {
        level_npc T = level_NpcArenaFighter(Guards + static_cast<u64>(i), "Goblin Guard",
                                            "CampGuard" + std::to_string(i + 1), i ? 170.0 : -160.0, i ? -30.0 : -60.0, 180.0,
                                            20.0, 5, NPCDATA_GUARD_BODY, 350.0);
        level_NpcMeleeKeys(T, i ? 1.7 : 1.3, 90.0, 130.0);
        for (const char* pKey : {"BlockPercent", "EvadePercent", "ShovePercent"})
            T.StateFields.push_back(level_FieldInt(pKey, 0));
        Out.Objects.push_back(level_Npc(T));
    }
    // The course of the fight: the fourth shaman's fall frees the captive
    // (he waits, his trap gone); the chieftain's fall with the shamans' wins
    // the camp (the level ends two seconds on); the captive's death loses it
    // (the player dies with him).
    auto Dies = [&](s32 n, const char* pName, const std::vector<u64>& Npcs) {
        std::vector<level_fixture_field> Keys = {level_AIKeyInt(n, "NPCCount%d", static_cast<s32>(Npcs.size()))};
        for (size_t k = 0; k < Npcs.size(); k++)
            Keys.push_back(level_AIKeyGuid(n, "Trigger%dNPC%d", Npcs[k], static_cast<s32>(k)));
        return level_AITriggerWith(n, 11, pName, Keys);
    };
    const std::vector<u64> Four = {Shamans, Shamans + 1, Shamans + 2, Shamans + 3};
    std::vector<u64> All = Four;
    All.push_back(Chieftain);
    Out.AI.Triggers = {Dies(0, "ShamansDown", Four), Dies(1, "CampTaken", All), Dies(2, "CaptiveLost", {Ursk})};
    Out.AI.Actions = {level_AIActionWith(0, 13, "UrskFreed",
                                         {level_AIKeyText(0, "Action%dState", "UrskAttack"),
                                          level_AIKeyGuid(0, "Action%dNPC", Ursk)}),
                      level_AIAction(1, 19, "CampWon", 2.0),
                      level_AIActionWith(2, 16, "CampLost",
                                         {level_AIKeyInt(2, "Action%dHealth", -1000), level_AIKeyInt(2, "Action%dNPCCount", 1),
                                          level_AIKeyGuid(2, "Action%dNPCGuid%d", LEVEL_AI_PLAYER_GUID, 0)})};
    for (s32 l = 0; l < 3; l++)
    {
        level_ai_link L;
        L.Triggers = {l};
        L.Actions = {l};
        Out.AI.Links.push_back(L);
    }
    return Out;
}

level_npc_arena level_NpcCaveObjects()
{
    level_npc_arena Out;
    Out.Bodies = {{"caveguardian.npcgeom", "caveguardianbody.qbmp", 0x5A4C3Cu, ANIMKIT_LOOK_GUARDIAN},
                  {"cave_minion.npcgeom", "cave_minion.qbmp", 0x7A6A50u, ANIMKIT_LOOK_BADGER}};
    const u64 G = BOSSES_GUID_CAVE;
    // Two rock badgers that the guardian calls back, standing at their spawn
    // volumes and facing the player's start; the guardian at the far end,
    // its back to the room, hears the player within 450 and is warned by its
    // badgers as they see him: it turns and joins the fight after its
    // badgers have come at him (facing him, it would reach him first and
    // hold them back). Turned, it sees the room's length (1200): seeing
    // only as far as it hears, it stood alert facing a fight a few steps
    // beyond its sight and went back to its idle.
    level_npc Guardian = level_NpcArenaFighter(G + 1, "BigRockBadger", "CaveGuardian", 0, 300, 0.0, 90.0, 15,
                                               "caveguardian.npcgeom", 450.0);
    bosses_SenseRange(Guardian, "SightRange", 1200.0);
    bosses_AddMinionBoss(Out, G, Guardian,
                         bosses_Minions(G, "LittleRockBadger", "CaveMinion", 12.0, "cave_minion.npcgeom", 120.0,
                                        {2.0, 2.0}),
                         {{"AttackDelay", 1.5},
                          {"AttackRadius", 130.0},
                          {"AttackIdleRadius", 260.0},
                          {"AttackTimeoutDuration", 10.0}});
    // The ranged guardian in the far right corner, shooting at its rate at
    // a player within 750.
    level_npc R = level_NpcArenaFighter(G + 2, "Goblin Ruzgul Guard", "CaveRangedGuardian", 380, 460,
                                        bosses_YawTo(380, 460, 0, -300), 15.0, 5, "goblinarcher.npcgeom", 750.0);
    bosses_FloatKeys(R, {{"MeleeRadius", 150.0},
                         {"CaveGuardianRangedAttackDelay", 3.0},
                         {"CaveGuardianRangedAttackRange", 2000.0},
                         {"CaveGuardianRangedAttackTimeoutDuration", 10.0}});
    Out.Objects.push_back(level_Npc(R));
    return Out;
}

level_npc_arena level_NpcCryptObjects()
{
    level_npc_arena Out;
    Out.Bodies = {{"wightboss.npcgeom", "wightbossbody.qbmp", 0x5A6058u, ANIMKIT_LOOK_WIGHT},
                  {"wightwarrior.npcgeom", "wightwarriorbody.qbmp", 0x6A7468u, ANIMKIT_LOOK_WIGHT_WARRIOR}};
    const u64 G = BOSSES_GUID_CRYPT;
    // Its two minions stand a few steps before the player; the wight waits
    // at the far end until the player comes within 450.
    bosses_AddMinionBoss(Out, G,
                         level_NpcArenaFighter(G + 1, "WightBoss", "CryptWight", 0, 200, 180.0, 80.0, 20,
                                               "wightboss.npcgeom", 450.0),
                         // Each skeleton strikes at a pace of its own, the second
                         // standing a little farther: a pair of one pace, come from
                         // as far, strikes as one.
                         bosses_Minions(G, "WightWarrior", "CryptMinion", 10.0, "wightwarrior.npcgeom", -120.0,
                                        {1.7, 2.3}, 80.0),
                         {{"WightBossAttackDelay", 2.0},
                          {"WightBossCastPercent", 40.0},
                          {"WightBossAttackRadius", 110.0},
                          {"WightBossAttackIdleRadius", 300.0},
                          {"WightBossAttackTimeoutDuration", 10.0}});
    return Out;
}
