// Non-player character data for tests, fixtures and the sample: typed text
// for the creature table ("AI/CreatureList.Info"), a creature's animation
// list ("AI/%sAnims.Info") and state list ("AI/%sStates.Info"), and the NPC's
// level object of four consecutive records with its goal lists.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "anim_kit_beasts.h"
#include "geom_writer.h"
#include "level_fixture.h"
#include "q_types.h"

// One typed-text table: field declarations ("Name:s", "Pos:fff") and rows of
// values in field order; values of `s` fields are written quoted, others as given.
struct npcdata_table
{
    std::string Name;
    std::vector<std::string> Fields;
    std::vector<std::vector<std::string>> Rows;
};

// The text of a typed text property file of these tables.
std::string npcdata_TextFile(const std::vector<npcdata_table>& Tables);

// A creature-table row with the columns' usual values.
struct npcdata_creature
{
    std::string Name;
    std::string StateList;
    std::string AnimList;
    f32 MaxHitPoints = 10.0f;
    s32 HitsTillAngry = 3;
    std::string ThrownGeom = "NONE";
    f32 Scale = 1.0f;
    f32 ArmorFactor = 1.0f;
    f32 SkidFactor = 1.0f;
    f32 PersonalSpace = 40.0f;
    s32 DefaultCP = 3;
};
// "CreatureList" with all nineteen columns.
npcdata_table npcdata_CreatureTable(const std::vector<npcdata_creature>& Rows);

// An animation-list row.
struct npcdata_anim
{
    std::string Name;
    std::string Type;
    s32 Mode = 0;
    s32 Flags = 0;
    f32 YawRate = 3.0f;
};
// "AnimFileName" (when FileName is not empty), "AnimList", and
// "AnimTransitionTable" rows (current, transition 1, transition 2, next, flags).
std::vector<npcdata_table> npcdata_AnimTables(const std::string& FileName, const std::vector<npcdata_anim>& Anims,
                                              const std::vector<std::vector<std::string>>& Transitions = {});
// "StateList" of the state names, then "Defaults" (Team and MaxHitPoints when >= 0 / > 0; the local
// box as six numbers: min x y z, max x y z about the creature's feet).
std::vector<npcdata_table> npcdata_StateTables(const std::vector<std::string>& States, s32 Team = -1,
                                               f32 MaxHitPoints = -1.0f,
                                               const std::string& LocalBBox = "-40 -90 -40 40 90 40");

// An NPC's level object: its own record (creature type, position, name and
// the extra fields) and the three controller records after it.
struct level_npc
{
    u64 Guid = 0;
    std::string CreatureType;
    f64 Position[3] = {0, 0, 0};
    std::string Name;
    std::vector<level_fixture_field> Fields;        // the NPC's own record
    std::vector<level_fixture_field> PhysFields;    // record 2
    std::vector<level_fixture_field> StateFields;   // record 3 (AI settings, goal lists)
    std::vector<level_fixture_field> SenseFields;   // record 4 (also the object base's fields)
};
level_fixture_object level_Npc(const level_npc& N);
// An NPC of a creature type placed at At facing Yaw (degrees), of a team,
// with its hit points, 2 courage points and its body; awake, it sees 1200
// and hears 900 ahead.
level_npc level_NpcPlaced(u64 Guid, const char* pType, const char* pName, const std::array<f64, 3>& At, f64 Yaw,
                          s32 Team, f32 HitPoints, const std::string& Body);

// Appends a goal list to an NPC's state record: name, looping, and goals of
// (type, extra fields without the "List%dGoal%d" prefix).
struct level_npc_goal
{
    s32 Type = 2;
    std::vector<level_fixture_field> Fields; // e.g. level_FieldString("ActionName", "...")
};
void level_NpcAddGoalList(level_npc& N, const std::string& Name, bool bLooping,
                          const std::vector<level_npc_goal>& Goals);

// The level settings of the generic behaviour states: each writes its
// state's keys into the NPC's state record (defaults as the states have them).
struct level_npc_patrol_point
{
    u64 Target = 0;
    f64 Pause = 1.0;
};
struct level_npc_idle_keys
{
    f64 IdleLeashRadius = 1000.0, IdleAnimDelay = 3.0, WanderDelay = 5.0;
    std::vector<level_npc_patrol_point> Patrol; // "PatrolCount", "PatrolPoint%d", "PatrolPause%d"
};
struct level_npc_alert_keys
{
    f64 AlertDuration1 = 5.0, AlertDuration2 = 5.0;
    bool bGotoSound = true;
};
struct level_npc_attack_keys
{
    f64 AttackDelay = 3.0, AttackRadius = 200.0, AttackIdleRadius = 500.0, AttackHeight = 300.0;
    s32 DoJumpAttack = 30;
    f64 JumpAttackRadius = 350.0, MinJumpAttackRadius = 200.0;
};
struct level_npc_ranged_keys
{
    u64 RangedAttackNavPoint = 0;
    f64 MeleeRadius = 500.0, RangedAttackDelay = 4.0, RangedAttackRange = 2000.0, RangedAttackTimeoutDuration = 5.0;
};
struct level_npc_way_point
{
    u64 Volume = 0;
    std::string GoalListSet = "NONE";
    s32 Next = 0;                 // the fixed successor, -1 to draw one of Successors
    std::vector<s32> Successors;
};
struct level_npc_cast_keys
{
    f64 CastDelay = 5.0, CastRange = 2000.0, MeleeAttackRadius = 500.0, CastAttackTimeoutDuration = 6.0;
};
void level_NpcIdleKeys(level_npc& N, const level_npc_idle_keys& K);
void level_NpcAlertKeys(level_npc& N, const level_npc_alert_keys& K);
void level_NpcAttackKeys(level_npc& N, const level_npc_attack_keys& K);
void level_NpcRangedKeys(level_npc& N, const level_npc_ranged_keys& K);
// "PatrolCount" (or the count key given: "WarCount"), "WayPointVolume%d", "GoalListSet%d", "NextWayPointID%d",
// "NextWayPointCount%d", "NextWayPoint%d-%d".
void level_NpcPatrolIdleKeys(level_npc& N, const std::vector<level_npc_way_point>& WayPoints,
                             const char* pCountKey = "PatrolCount");
void level_NpcCastKeys(level_npc& N, const level_npc_cast_keys& K);
void level_NpcTakeCoverKeys(level_npc& N, u64 CoverNavPoint, f64 MinCoverTime = 30.0);
void level_NpcFleeKeys(level_npc& N, u64 FleeNavPoint);
// A goal-list set of the NPC's state record: its name and (goal-list name, weight) entries.
void level_NpcAddGoalListSet(level_npc& N, const std::string& Name,
                             const std::vector<std::pair<std::string, s32>>& Entries);

// The goblin guard's body for the character kit's humanoid skeleton: a
// squat, broad shape (hunched trunk, thick limbs, a wide head with ears),
// each vertex on one bone, in the bind pose, two-sided, textured with
// NPCDATA_GUARD_BODY_TEXTURE (a plain NPCDATA_GUARD_BODY_RGB, written with
// npcdata_GuardBodyTexture).
#define NPCDATA_GUARD_BODY "goblinguard.npcgeom"
#define NPCDATA_GUARD_BODY_TEXTURE "goblinguardbody.qbmp"
#define NPCDATA_GUARD_BODY_RGB 0x9A2E5Au
tool_geom npcdata_GuardBody();
std::vector<uint32_t> npcdata_GuardBodyTexture(int Side);
// The same body textured with another texture (the sample's other goblins and the villager).
tool_geom npcdata_GuardBody(const char* pTexture);

// The sample's goblin guard (and the other folk, see CaveObjects): its creature files (named as under the data
// root, "AI/CreatureList.Info", "Characters/GoblinGuardAnims.charanim"), its
// body (NPCDATA_GUARD_BODY, kept in the level's folder) and its level objects:
// four nav-point posts on a small square beyond the room's centre, nav points
// over the ground round them as far as it sees, and the guard walking a
// looping goal list from post to post. It sees 250 ahead; its
// bite (the ATTACK animation's pain event) reaches about 110 in front of it.
struct level_npc_guard_sample
{
    struct file
    {
        std::string Name; // '/'-separated, below the data root
        std::vector<u8> Bytes;
    };
    std::vector<file> Files;
    std::vector<level_fixture_object> Objects; // the posts, the ground round them, then the guard
    u64 GuardGuid = 0;
    u64 PostGuids[4] = {};
    f64 Posts[4][3] = {};
    // The hamlet's other folk, in the caves layer (it comes in when the player
    // crosses the cave mouth), in the room's south-east corner: an archer
    // walking three way-point volumes (a goal list at one of them) who shoots
    // at a foe in range, a shaman who casts, and a villager of no team. Their
    // way points, cover and flee points come first, then the three.
    std::vector<level_fixture_object> CaveObjects;
    u64 ArcherGuid = 0, ShamanGuid = 0, VillagerGuid = 0;
    // The other bodies: each one's own shape (look) in its colour (texture).
    struct body
    {
        std::string Geometry, Texture;
        u32 Rgb = 0;
        animkit_look Look = ANIMKIT_LOOK_GOBLIN;
    };
    std::vector<body> Bodies;
    // The nest (a level of its own, see level_NpcNestObjects): the boss
    // spider's creature row, lists and body are written with the others.
};

// The nest's objects: the boss spider (a big dark spider of the Wilds'
// spiders' group) hanging from its web strand above the room's middle while its
// three minions (the Wilds' wolf spiders) live, then coming down to fight the player.
struct level_npc_nest
{
    std::vector<level_fixture_object> Objects; // the minions, the spider, then its web strand
    std::vector<std::string> Resources;        // of the level's layer: the strand's picture
    u64 SpiderGuid = 0;
    u64 MinionGuids[3] = {};
};
level_npc_nest level_NpcNestObjects();
#define NPCDATA_SPIDER_BODY "bossspider.npcgeom"
#define NPCDATA_SPIDER_BODY_TEXTURE "bossspiderbody.qbmp"
#define NPCDATA_SPIDER_BODY_RGB 0x2A2230u
#define NPCDATA_SPIDER_SCALE 1.6f
// The hanging spider's height and its web strand's picture (the player's web strand's).
#define NPCDATA_SPIDER_HANG_HEIGHT 500.0
// Where it hangs: on the room's middle line, 5 m ahead of the player's start (0, -300).
#define NPCDATA_SPIDER_Z 200.0
#define NPCDATA_SPIDER_WEB_TEXTURE "nest_webstrand.qbmp"
#define NPCDATA_NEST_MINION_BODY "nest_minion.npcgeom"
#define NPCDATA_NEST_MINION_TEXTURE "nest_minion.qbmp"
#define NPCDATA_NEST_MINION_RGB 0x5A4030u
bool level_NpcGuardSample(level_npc_guard_sample& Out, std::string& Error);
