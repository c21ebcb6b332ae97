// What the boss fights' behaviour states share: goals that play an animation
// by its name, the turn animation picked by bearing, bearings of world points,
// the counter-pain to refused melee hits and the minion records of the bosses
// that bring their minions back at spawn volumes. Main thread only.
#pragma once

#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

#include <vector>

class GoalAction;
class GoalGotoTarget;
class NPCObject;
class StateController;
class bin_in;
class prop_enum;
struct prop_query;

// Pain types the bosses test (the numbers of the pain table).
enum : s32
{
    BOSS_PAIN_GLINDER = 1,
    BOSS_PAIN_STICK = 2,
    BOSS_PAIN_STONE = 3,
    BOSS_PAIN_GLINDER_CHARGED = 4,
    BOSS_PAIN_STICK_CHARGED = 5,
    BOSS_PAIN_MELEE = 7,
    BOSS_PAIN_STUN = 12,
    BOSS_PAIN_ENVIRONMENTAL = 14,
    BOSS_PAIN_FREEZE = 18,
    BOSS_PAIN_FIRE = 19,
};

// A GoalAction that plays the creature's animation of that name toward Target.
GoalAction* boss_QueueNamed(StateController* pSC, const char* pName, guid Target);
// A walk to Target whose movement plays the animation of that name.
GoalGotoTarget* boss_QueueGotoNamed(StateController* pSC, guid Target, const char* pName);
// The ring strafe: a strafing walk (STRAFE_LEFT) to Target's ring point on the
// approach direction's horizontal part at Radius, at Height; the ring's
// heading (for the re-aim of the following steps) into *pHeading.
GoalGotoTarget* boss_QueueStrafe(StateController* pSC, guid Target, f32 Radius, f32 Height, f32* pHeading);
// The bearing of a world point from the NPC (aistate_Bearing of the offset); 0 without an NPC.
f32 boss_BearingOf(NPCObject* pNPC, const vector3& Point);
// One of four turn animations: beyond +Wide, up to +Wide, down to -Wide, beyond -Wide.
const char* boss_TurnAnim(f32 Bearing, f32 Wide, const char* const Names[4]);
// Answers a refused melee hit (stick, sword, their charged forms, a melee
// attack) with a stun back at the attacker; other pain types get nothing.
void boss_CounterPain(guid Self, guid Attacker, s32 PainType);

//------------------------------------------------------------------ minion records

// One minion a boss brings back, with where it appears and which way it faces.
struct boss_spawn_info
{
    guid Minion = 0;
    guid SpawnVolume = 0;
    guid FacingVolume = 0;
};

// The minion list: level settings "SpawnInfoCount", "SpawnMinion%d",
// "SpawnVolume%d", "SpawnFacing%d"; editor properties "<count name>",
// "Minion %d", "Spawn Volume %d", "Facing Volume %d".
class boss_spawn_list
{
public:
    s32 Count() const { return static_cast<s32>(m_Records.size()); }
    const boss_spawn_info& operator[](s32 i) const { return m_Records[static_cast<size_t>(i)]; }
    boss_spawn_info& operator[](s32 i) { return m_Records[static_cast<size_t>(i)]; }
    // Appends empty records or drops the last ones; a negative count is 0, at most AISTATE_MAX_COUNT (logged).
    void SetCount(s32 Count);
    // Replaces the list with the record's.
    void ReadSettings(bin_in& In, StateController* pSC);
    void EnumerateProperties(prop_enum& List, const char* pStateName, const char* pCountName) const;
    // 1 stored, 0 a path of the list with a query of another kind, -1 not a path of the list.
    s32 SetProperty(const char* pPath, const prop_query& Query, const char* pStateName, const char* pCountName);
    qbool GetProperty(prop_query* pOut, const char* pPath, const char* pStateName, const char* pCountName) const;

    // The minion of a record back in play: moved to its spawn volume, turned
    // toward its facing volume (when both exist) and respawned. False when
    // the minion does not exist.
    static qbool BringBack(const boss_spawn_info& Info);

private:
    std::vector<boss_spawn_info> m_Records;
};
