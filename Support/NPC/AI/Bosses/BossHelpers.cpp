// The boss states' shared goals, bearings, counter-pain and minion records.
#include "Support/NPC/AI/Bosses/BossHelpers.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"

#include <cstdio>

// Gives boss states ready-made goals and keeps the list of minions a boss can bring back. Each
// queue helper asks the shared aistate code for a goal and then adjusts the returned goal in
// place, handing back null when none was made. The minion list fills its records from level
// settings or through editor properties, and one table of path formats and record fields drives
// listing, writing and reading alike. BringBack takes a single record and resolves its guids only
// at that moment, so records may name objects that do not exist.
GoalAction* boss_QueueNamed(StateController* pSC, const char* pName, guid Target)
{
    // The numbered animation is NONE because the name set below is what picks the animation.
    GoalAction* g = aistate_QueueAction(pSC, NPCANIM_NONE, Target);
    if (g)
        g->m_ActionName = pName ? pName : "";
    return g;
}

GoalGotoTarget* boss_QueueGotoNamed(StateController* pSC, guid Target, const char* pName)
{
    // RUN stays as the goal's numbered animation; the name is set beside it and does not replace
    // it.
    GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_RUN);
    if (g)
        g->m_AnimName = pName ? pName : "";
    return g;
}

GoalGotoTarget* boss_QueueStrafe(StateController* pSC, guid Target, f32 Radius, f32 Height, f32* pHeading)
{
    // Without a controller the approach is zero. The heading is written before any goal is queued,
    // so pHeading must be valid even when the result is null. It is measured from +Z toward +X: an
    // approach of (1, 0, 0) gives a quarter turn.
    const vector3 Approach = pSC ? pSC->GetApproachDirection() : vector3(0.0f, 0.0f, 0.0f);
    *pHeading = q_atan2(Approach.x, Approach.z);
    // Height is left out of the length so that the ring keeps its full radius on a steep approach.
    // With (3, 7, 4), h is 5 and Dir is (0.6, 0, 0.8); at Radius 500 the offset becomes (300,
    // Height, 400).
    const f32 h = q_sqrt(Approach.x * Approach.x + Approach.z * Approach.z);
    vector3 Dir(0.0f, 0.0f, 0.0f);
    // A vertical or zero approach would divide by zero. Dir then stays zero and the offset is
    // straight up from the target by Height.
    if (h > 0.0f && q_IsValid(h))
        Dir = vector3(Approach.x / h, 0.0f, Approach.z / h);
    GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_STRAFE_LEFT);
    if (g)
    {
        g->m_GotoFlags |= GOTO_FLAG_STRAFE;
        g->m_Offset = vector3(Dir.x * Radius, Height, Dir.z * Radius);
    }
    return g;
}

f32 boss_BearingOf(NPCObject* pNPC, const vector3& Point)
{
    if (!pNPC)
        return 0.0f;
    return aistate_Bearing(Point - pNPC->GetPosition(), pNPC->GetHeading());
}

const char* boss_TurnAnim(f32 Bearing, f32 Wide, const char* const Names[4])
{
    // The tests run from the highest bearing down, so their order matters. With Wide at 90, a
    // bearing of 120 gives Names[0], 90 gives Names[1], 0 and -90 give Names[2], and -91 gives
    // Names[3].
    if (Bearing > Wide)
        return Names[0];
    if (Bearing > 0.0f)
        return Names[1];
    if (Bearing >= -Wide)
        return Names[2];
    return Names[3];
}

void boss_CounterPain(guid Self, guid Attacker, s32 PainType)
{
    // Stun is not among the answered types, so an attacker that also answers through this function
    // does not send the stun back and forth without end.
    switch (PainType)
    {
    case BOSS_PAIN_GLINDER:
    case BOSS_PAIN_STICK:
    case BOSS_PAIN_GLINDER_CHARGED:
    case BOSS_PAIN_STICK_CHARGED:
    case BOSS_PAIN_MELEE: break;
    default: return;
    }
    object* pAttacker = Attacker ? g_ObjMgr.LockObject(Attacker) : nullptr;
    if (!pAttacker)
        return;
    const vector3 Where = pAttacker->GetPosition();
    pAttacker->OnPain(Self, &Where, 1.0f, 0.0f, 0.0f, 1, BOSS_PAIN_STUN, 0);
}

//------------------------------------------------------------------ minion records

void boss_spawn_list::SetCount(s32 Count)
{
    // A count cut down to the limit is logged and one below zero is not. References taken through
    // operator[] do not survive this call, as the storage may move.
    const s32 Kept = aistate_ClampCount(Count);
    if (Kept != Count && Count > 0)
        q_DebugMsg("boss_spawn_list::SetCount: %d minion records held to %d\n", Count, Kept);
    m_Records.resize(static_cast<size_t>(Kept));
    m_Records.shrink_to_fit(); // dropped records are freed at once
}

void boss_spawn_list::ReadSettings(bin_in& In, StateController* pSC)
{
    // Clearing first makes every record start with zero guids; a plain resize would let old guids
    // show through wherever a key is missing.
    m_Records.clear();
    m_Records.resize(static_cast<size_t>(aistate_ReadCount(In, "SpawnInfoCount", pSC)));
    m_Records.shrink_to_fit();
    char Key[32];
    for (size_t i = 0; i < m_Records.size(); i++)
    {
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), "SpawnMinion%d", static_cast<s32>(i));
        if (In.GetGuid(Key, G))
            m_Records[i].Minion = G;
        std::snprintf(Key, sizeof(Key), "SpawnVolume%d", static_cast<s32>(i));
        // G is zeroed again before each read so that no guid carries over from the key before it.
        // The field is written only when the read succeeds.
        if (In.GetGuid(Key, G = 0))
            m_Records[i].SpawnVolume = G;
        std::snprintf(Key, sizeof(Key), "SpawnFacing%d", static_cast<s32>(i));
        if (In.GetGuid(Key, G = 0))
            m_Records[i].FacingVolume = G;
    }
}

namespace
{
// The per-record properties: the display name's format and the record's field.
struct bossspawn_prop
{
    // Takes the state name first and the record index second; every user of the table passes them
    // in that order.
    const char* pFormat;
    s32 TypeId;
    guid boss_spawn_info::*pField;
};
// A row added here is listed, found, set and read without further code, but ReadSettings has its
// own keys and needs its own line. For a state named "Boss", record 2 gives "Boss\Minion 2".
const bossspawn_prop s_BossSpawnProps[3] = {
    {"%s\\Minion %d", NPC_TYPE_ID, &boss_spawn_info::Minion},
    {"%s\\Spawn Volume %d", VOLUME_TYPE_ID, &boss_spawn_info::SpawnVolume},
    {"%s\\Facing Volume %d", VOLUME_TYPE_ID, &boss_spawn_info::FacingVolume},
};

// Which record and field a path names; false when none.
qbool bossspawn_Find(const char* pPath, const char* pStateName, s32 Count, s32* pIndex, const bossspawn_prop** ppProp)
{
    // Formats each candidate path and compares whole strings instead of parsing the index. An
    // index at or past Count, or one written "02", therefore finds nothing, and the outputs stay
    // untouched.
    qstring Name;
    for (const bossspawn_prop& P : s_BossSpawnProps)
        for (s32 i = 0; i < Count; i++)
        {
            Name.Format(P.pFormat, pStateName, i);
            if (q_strcmp(pPath, Name.Get()) == 0)
            {
                *pIndex = i;
                *ppProp = &P;
                return TRUE;
            }
        }
    return FALSE;
}
} // namespace

void boss_spawn_list::EnumerateProperties(prop_enum& List, const char* pStateName, const char* pCountName) const
{
    qstring Name;
    aistate_PropertyPath(Name, pStateName, pCountName);
    List.AddInt(Name.Get(), PROP_FLAG_EDITOR_2, 0, -1);
    for (s32 i = 0; i < Count(); i++)
        for (const bossspawn_prop& P : s_BossSpawnProps)
        {
            Name.Format(P.pFormat, pStateName, i);
            List.AddObjectRef(Name.Get(), P.TypeId, 1, PROP_FLAG_EDITOR_2, 0);
        }
}

s32 boss_spawn_list::SetProperty(const char* pPath, const prop_query& Query, const char* pStateName,
                                 const char* pCountName)
{
    if (!pPath)
        return -1;
    qstring Name;
    aistate_PropertyPath(Name, pStateName, pCountName);
    // The count path is tested before the record paths, and the path before the query's kind,
    // which is how the caller can tell a wrong kind (0) from a foreign path (-1).
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return 0;
        // A count outside the limits is clamped and still reported as stored.
        SetCount(Query.Data.Int);
        return 1;
    }
    s32 i = 0;
    const bossspawn_prop* pProp = nullptr;
    if (!bossspawn_Find(pPath, pStateName, Count(), &i, &pProp))
        return -1;
    if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
        return 0;
    // The index is in range because the search ran only up to Count(). The guid is stored without
    // looking up its object.
    m_Records[static_cast<size_t>(i)].*(pProp->pField) = Query.Data.Guid;
    return 1;
}

qbool boss_spawn_list::GetProperty(prop_query* pOut, const char* pPath, const char* pStateName,
                                   const char* pCountName) const
{
    if (!pOut || !pPath)
        return FALSE;
    qstring Name;
    aistate_PropertyPath(Name, pStateName, pCountName);
    if (q_strcmp(pPath, Name.Get()) == 0)
    {
        pOut->SetInt(Count());
        return TRUE;
    }
    s32 i = 0;
    const bossspawn_prop* pProp = nullptr;
    if (!bossspawn_Find(pPath, pStateName, Count(), &i, &pProp))
        return FALSE;
    pOut->SetGuid(m_Records[static_cast<size_t>(i)].*(pProp->pField));
    return TRUE;
}

qbool boss_spawn_list::BringBack(const boss_spawn_info& Info)
{
    // The lookup includes deactivated objects, since a minion to be brought back may be out of
    // play. The type test must stay ahead of the cast below.
    object* pObj = Info.Minion ? g_ObjMgr.LockObjectEvenIfDeactivated(Info.Minion) : nullptr;
    if (!pObj || pObj->GetType() != NPC_TYPE_ID)
        return FALSE;
    NPCObject* pMinion = static_cast<NPCObject*>(pObj);
    object* pSpawn = Info.SpawnVolume ? g_ObjMgr.LockObjectEvenIfDeactivated(Info.SpawnVolume) : nullptr;
    object* pFacing = Info.FacingVolume ? g_ObjMgr.LockObjectEvenIfDeactivated(Info.FacingVolume) : nullptr;
    // The facing volume counts only together with a spawn volume. Without one the minion is
    // respawned with no new move target or yaw, and the result is still TRUE.
    if (pSpawn)
    {
        const vector3 At = pSpawn->GetPosition();
        pMinion->SetMoveTarget(At); // lands on its next update
        // The yaw is worked out from the spawn point, not from the minion's present position,
        // because the move has not taken effect yet.
        if (pFacing && pMinion->GetPhysController())
            pMinion->GetPhysController()->SetYawToward(pFacing->GetPosition(), At);
    }
    pMinion->Respawn();
    return TRUE;
}
