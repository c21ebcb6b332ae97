// The dragon's watch: awake (VarnoxAlertState) and asleep (VarnoxIdleState),
// their awareness, the tail volume, the activation volumes, the fidgets and
// treasures, and the factory rows of the dragon's three states.
#include "Support/NPC/AI/Bosses/VarnoxStates.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Screens/Hud/Hud.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_math.h"

#include <cstdio>
#include <functional>
#include <string>

void varnox_RegisterEmitters();

namespace
{
constexpr s32 VARNOX_PAIN_STONE = 3;
constexpr s32 VARNOX_PAIN_STONE_CHARGED = 6;
constexpr f32 VARNOX_QUIET = 0.6f;
const vector3 s_TailHalf(200.0f, 100.0f, 100.0f);

std::string varnox_Path(const AIState* pState, const char* pTail)
{
    return std::string(pState->GetName().Get()) + "\\" + pTail;
}

object* varnox_Lock(guid g) { return g ? g_ObjMgr.LockObject(g) : nullptr; }

// The player's world box touches the object's (touching counts).
bool varnox_Touches(guid g)
{
    object* pPlayer = NPCObject::GetPlayerObject();
    object* p = varnox_Lock(g);
    return pPlayer && p && p->GetBBox().Intersect(pPlayer->GetBBox());
}

f32 varnox_Noise()
{
    object* p = NPCObject::GetPlayerObject();
    const f32 n = (p && p->IsCharacter()) ? static_cast<CharacterObject*>(p)->GetNoiseLevel() : 0.0f;
    return n < VARNOX_QUIET ? 0.0f : n;
}

bool varnox_HurtsDragon(guid Attacker, const PainInfo& Pain)
{
    return Attacker == GetPlayerGuid() && Pain.m_Type != VARNOX_PAIN_STONE && Pain.m_Type != VARNOX_PAIN_STONE_CHARGED;
}

// The world position of a named bone of the NPC; false when there is none.
bool varnox_Bone(NPCObject* pNPC, const char* pBone, vector3* pOut)
{
    char_anim_player* pPlayer = pNPC ? pNPC->GetAnimPlayer() : nullptr;
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    const s32 i = pGroup ? pGroup->GetBoneIndex(pBone) : -1;
    if (i < 0)
        return false;
    *pOut = pPlayer->GetBonePos(i);
    return true;
}

// The unit horizontal bearing of the player from bone 1, along the world X axis, in [-1, 1].
f32 varnox_NeckAim(NPCObject* pNPC)
{
    object* pPlayer = NPCObject::GetPlayerObject();
    char_anim_player* pAnim = pNPC ? pNPC->GetAnimPlayer() : nullptr;
    anim_group* pGroup = pAnim ? pAnim->GetAnimGroup() : nullptr;
    if (!pPlayer || !pNPC)
        return 0.0f;
    const vector3 From = (pGroup && pGroup->m_nBones > 1) ? pAnim->GetBonePos(1) : pNPC->GetPosition();
    vector3 d = pPlayer->GetPosition() - From;
    d.y = 0.0f;
    const f32 Len = d.Length();
    const f32 h = Len > 0.0f ? d.x / Len : 0.0f;
    return h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h);
}

// One editor property of the watch states: its path below the state, kind and flags, settings key, field.
enum varnox_prop_kind
{
    VP_VOLUME,
    VP_RIGID,
    VP_CINEMA,
    VP_FLOAT,
    VP_BOOL,
    VP_INT,
    VP_HEADER,
};
struct varnox_prop
{
    const char* pPath;
    s32 Kind;
    u32 Flags;
    const char* pKey;
    void* pValue;
};

void varnox_Enumerate(prop_enum& List, const AIState* pState, const varnox_prop* pProps, s32 n)
{
    for (s32 i = 0; i < n; i++)
    {
        const varnox_prop& P = pProps[i];
        const std::string Path = varnox_Path(pState, P.pPath);
        switch (P.Kind)
        {
        case VP_VOLUME: List.AddObjectRef(Path.c_str(), VOLUME_TYPE_ID, 1, P.Flags, 0); break;
        case VP_RIGID: List.AddObjectRef(Path.c_str(), RIGID_INSTANCE_TYPE, 1, P.Flags, 0); break;
        case VP_CINEMA: List.AddObjectRef(Path.c_str(), CINEMA_TYPE, 1, P.Flags, 0); break;
        case VP_FLOAT: List.AddFloat(Path.c_str(), P.Flags, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX); break;
        case VP_BOOL: List.AddBool(Path.c_str(), P.Flags); break;
        case VP_INT: List.AddInt(Path.c_str(), P.Flags, 0, -1); break;
        default: List.AddHeader(Path.c_str(), PROP_FLAG_HEADER, 0); break;
        }
    }
}

// 1 stored, 0 a wrong kind, -1 not one of these paths.
s32 varnox_Set(const AIState* pState, const varnox_prop* pProps, s32 n, const char* pPath, const prop_query& Q)
{
    for (s32 i = 0; i < n; i++)
    {
        const varnox_prop& P = pProps[i];
        if (P.Kind == VP_HEADER || varnox_Path(pState, P.pPath) != pPath)
            continue;
        switch (P.Kind)
        {
        case VP_VOLUME:
        case VP_RIGID:
        case VP_CINEMA:
            if (Q.Kind != PROP_TYPE_OBJECT_REF && Q.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
                return 0;
            *static_cast<guid*>(P.pValue) = Q.Data.Guid;
            return 1;
        case VP_FLOAT:
            if (Q.Kind != PROP_TYPE_FLOAT)
                return 0;
            *static_cast<f32*>(P.pValue) = Q.Data.Float;
            return 1;
        case VP_BOOL:
            if (Q.Kind != PROP_TYPE_BOOL)
                return 0;
            *static_cast<qbool*>(P.pValue) = Q.Data.Bool ? TRUE : FALSE;
            return 1;
        default:
            if (Q.Kind != PROP_TYPE_INT)
                return 0;
            *static_cast<s32*>(P.pValue) = Q.Data.Int;
            return 1;
        }
    }
    return -1;
}

bool varnox_Get(const AIState* pState, const varnox_prop* pProps, s32 n, const char* pPath, prop_query* pOut)
{
    for (s32 i = 0; i < n; i++)
    {
        const varnox_prop& P = pProps[i];
        if (P.Kind == VP_HEADER || varnox_Path(pState, P.pPath) != pPath)
            continue;
        switch (P.Kind)
        {
        case VP_VOLUME:
        case VP_RIGID:
        case VP_CINEMA: pOut->SetGuid(*static_cast<guid*>(P.pValue)); break;
        case VP_FLOAT: pOut->SetFloat(*static_cast<f32*>(P.pValue)); break;
        case VP_BOOL: pOut->SetBool(*static_cast<qbool*>(P.pValue)); break;
        default: pOut->SetInt(*static_cast<s32*>(P.pValue)); break;
        }
        return true;
    }
    return false;
}

void varnox_Read(bin_in& In, const varnox_prop* pProps, s32 n, StateController* pSC)
{
    for (s32 i = 0; i < n; i++)
    {
        const varnox_prop& P = pProps[i];
        if (!P.pKey)
            continue;
        switch (P.Kind)
        {
        case VP_VOLUME:
        case VP_RIGID:
        case VP_CINEMA:
        {
            u64 g = *static_cast<guid*>(P.pValue);
            if (In.GetGuid(P.pKey, g))
                *static_cast<guid*>(P.pValue) = g;
            break;
        }
        case VP_FLOAT: aistate_ReadFloat(In, P.pKey, *static_cast<f32*>(P.pValue), pSC); break;
        case VP_BOOL: In.GetBool(P.pKey, *static_cast<qbool*>(P.pValue)); break;
        case VP_INT: In.GetS32(P.pKey, *static_cast<s32*>(P.pValue)); break;
        default: break;
        }
    }
}

// The rows both watch states begin with (after their first): the activation
// volumes and the tail volume; written from Out[n], the next free index returned.
s32 varnox_ActivationRows(varnox_watch& W, varnox_prop* Out, s32 n)
{
    Out[n++] = {"Activation", VP_HEADER, PROP_FLAG_HEADER, nullptr, nullptr};
    Out[n++] = {"Activation\\Activate Volume", VP_VOLUME, PROP_FLAG_EDITOR_2, "ActivationVolume", &W.Activation};
    Out[n++] = {"Activation\\Deactivate Volume", VP_VOLUME, PROP_FLAG_EDITOR_2, "DeactivationVolume", &W.Deactivation};
    Out[n++] = {"Activation\\Is Active", VP_BOOL, VARNOX_SAVED, "IsActive", &W.bActive};
    Out[n++] = {"Tail Twitch Tweaks", VP_HEADER, PROP_FLAG_HEADER, nullptr, nullptr};
    Out[n++] = {"Tail Twitch Tweaks\\Tail Volume", VP_VOLUME, PROP_FLAG_EDITOR_2, "TailVolume", &W.TailVolume};
    return n;
}

// The rows that follow the states' own tail tweaks: the tail's saved flag and the death cinema.
s32 varnox_CinemaRows(varnox_watch& W, varnox_prop* Out, s32 n)
{
    Out[n++] = {"Tail Active", VP_BOOL, VARNOX_SAVED, nullptr, &W.bTailActive};
    Out[n++] = {"Cinematics", VP_HEADER, PROP_FLAG_HEADER, nullptr, nullptr};
    Out[n++] = {"Cinematics\\Death Cinema", VP_CINEMA, PROP_FLAG_EDITOR_2, "DeathCinema", &W.DeathCinema};
    return n;
}
} // namespace

//------------------------------------------------------------------ the watch

void varnox_watch::FollowTail(NPCObject* pNPC, const radian3& Orientation)
{
    if (!bActive)
        return;
    if (!TailVolume)
    {
        TailVolume = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        bOwnTail = TailVolume != 0;
        object* p = varnox_Lock(TailVolume);
        if (p && p->GetType() == VOLUME_TYPE_ID)
            static_cast<volume*>(p)->SetPlacement(vector3(0, 0, 0), s_TailHalf, Orientation);
    }
    bTailActive = TRUE;
    vector3 At(0, 0, 0);
    varnox_Bone(pNPC, "BoneTail12", &At);
    if (object* p = varnox_Lock(TailVolume))
        p->Move(At, FALSE);
}

void varnox_watch::UpdateActivation(const std::function<void()>& WhileActive)
{
    if (bActive)
    {
        if (varnox_Touches(TailVolume))
            Awareness = 200.0f;
        WhileActive();
        if (varnox_Touches(Deactivation))
            bActive = FALSE;
        if (bActive)
            return;
    }
    if (varnox_Touches(Activation))
        bActive = TRUE;
}

void varnox_watch::Release()
{
    g_Hud.SetAwarenessMeter(-1);
    DestroyTail();
}

void varnox_watch::Forget(AIState& State)
{
    Awareness = 0.0f;
    State.AIState::Reset();
}

void varnox_watch::TakeTailFrom(const AIState* pState, const char* pPath, const prop_query& Query)
{
    // A tail volume made here gives way to the one the level names.
    if (varnox_Path(pState, "Tail Twitch Tweaks\\Tail Volume") == pPath && Query.Kind == PROP_TYPE_OBJECT_REF)
        DestroyTail();
}

void varnox_watch::StartDeathCinema()
{
    if (object* p = varnox_Lock(DeathCinema))
        cinema::Start(p);
}

void varnox_watch::DestroyTail()
{
    if (bOwnTail && TailVolume && g_ObjMgr.LockObjectEvenIfDeactivated(TailVolume))
        g_ObjMgr.DestroyObject(TailVolume);
    if (bOwnTail)
        TailVolume = 0;
    bOwnTail = false;
}

//------------------------------------------------------------------ awake

VarnoxAlertState::VarnoxAlertState(const char* pName, StateController* pController)
    : AlertState(pName, pController), m_HeadVolume(0), m_TailSpeed(1.0f), m_EyePoint(0, 0, 0)
{
}

VarnoxAlertState::~VarnoxAlertState() { m_Watch.Release(); }

void VarnoxAlertState::OnExit() { g_Hud.SetAwarenessMeter(-1); }

const char* VarnoxAlertState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case VARNOX_ALERT_SEARCH: return "Gonna find you";
    case VARNOX_ALERT_SNORT: return "Foolish Little One!";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 VarnoxAlertState::OnPain(guid Attacker, PainInfo& Pain)
{
    if (varnox_HurtsDragon(Attacker, Pain))
        m_Watch.StartDeathCinema();
    return 0;
}

void VarnoxAlertState::OnControllerReset() { m_Watch.Forget(*this); }

void VarnoxAlertState::UpdateActivation()
{
    m_Watch.UpdateActivation([] {});
}

void VarnoxAlertState::UpdateSight(f32 Dt)
{
    NPCObject* pNPC = GetOwnerNPC();
    vector3 L, R;
    if (!varnox_Bone(pNPC, "EyelidULNub", &L) || !varnox_Bone(pNPC, "EyelidURNub", &R))
        return; // no eyes: no look this step
    m_EyePoint = (L + R) * 0.5f;
    object* pPlayer = NPCObject::GetPlayerObject();
    if (!pPlayer)
        return;
    const vector3 Centre = pPlayer->GetBBox().GetCenter();
    g_CollisionMgr.LOSSetup(m_pController ? m_pController->GetOwnerGuid() : 0, &m_EyePoint, &Centre, 0x1800);
    if (m_pController)
        g_CollisionMgr.IgnoreObject(m_pController->GetOwnerGuid());
    g_CollisionMgr.SetMaxCollisions(4);
    if (g_CollisionMgr.CheckCollisions())
        return;
    const bool bUnseen = pPlayer->IsCharacter() && static_cast<CharacterObject*>(pPlayer)->IsUnseen();
    if (!bUnseen)
        m_Watch.Awareness += 100.0f * Dt;
}

void VarnoxAlertState::UpdateNoise(f32 Dt)
{
    const f32 g = 50.0f * varnox_Noise() * Dt;
    if (g > 0.0f)
        m_Watch.Awareness += g;
    else
        m_Watch.Awareness = m_Watch.Awareness - 5.0f * Dt > 0.0f ? m_Watch.Awareness - 5.0f * Dt : 0.0f;
    g_Hud.SetAwarenessMeter(q_TruncClamp(m_Watch.Awareness, 0, 100000));
    if (m_Watch.Awareness >= 100.0f)
        m_Watch.StartDeathCinema();
}

s32 VarnoxAlertState::UpdatePhase(f32 Dt, s32 Proposed)
{
    NPCObject* pNPC = GetOwnerNPC();
    UpdateActivation();
    m_Watch.FollowTail(pNPC, radian3(-1.26f, 71.48f, 6.63f));
    if (m_Watch.bActive)
    {
        UpdateSight(Dt);
        UpdateNoise(Dt);
    }
    else
        g_Hud.SetAwarenessMeter(-1);
    s32 p = Proposed;
    if (m_Phase == AIPHASE_NONE)
    {
        if (char_anim_player* pAnim = pNPC ? pNPC->GetAnimPlayer() : nullptr)
        {
            pAnim->SetTrack(4, &m_NeckBlend);
            m_NeckBlend.SetLookAnims("alert_neck", 3, 1, 0);
            // The tail layer is prepared but not installed: it shows nothing.
            m_TailLayer.SetAnimGroup(pAnim->m_hGroup);
            anim_group* pGroup = pAnim->GetAnimGroup();
            const s32 iTail = pGroup ? pGroup->FindAnimIndex("alert_tail") : -1;
            if (iTail >= 0)
                m_TailLayer.SetAnim(iTail, 0.75f);
            m_TailLayer.SetWeight(1.0f);
        }
        m_TailSpeed = m_TailSpeed < 0.0f ? 0.0f : (m_TailSpeed > 1.0f ? 1.0f : m_TailSpeed);
        m_TailLayer.m_Rate = m_TailSpeed;
        p = VARNOX_ALERT_SEARCH;
    }
    UpdateActivation();
    m_NeckBlend.SetWeight(1.0f);
    m_NeckBlend.m_H = varnox_NeckAim(pNPC);
    m_NeckBlend.m_V = 0.0f;
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    switch (m_Phase)
    {
    case AIPHASE_NONE: break;
    case VARNOX_ALERT_SEARCH:
        if (bDone)
            p = q_irand(0, 100) == 0 ? VARNOX_ALERT_SNORT : VARNOX_ALERT_SEARCH;
        break;
    case VARNOX_ALERT_SNORT:
        m_Watch.bTailActive = FALSE;
        if (bDone)
            p = VARNOX_ALERT_SEARCH;
        break;
    default: p = VARNOX_ALERT_SEARCH; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void VarnoxAlertState::EnterPhase(s32 Phase)
{
    if (Phase == VARNOX_ALERT_SEARCH)
        boss_QueueNamed(m_pController, "alert_base", GetTargetGuid());
    else if (Phase == VARNOX_ALERT_SNORT)
    {
        m_Watch.bTailActive = FALSE;
        boss_QueueNamed(m_pController, "alert_snort", GetTargetGuid());
    }
    AIState::EnterPhase(Phase);
}

namespace
{
constexpr s32 VARNOX_ALERT_PROPS = 11;
void varnox_AlertProps(VarnoxAlertState* s, varnox_prop* Out)
{
    s32 n = 0;
    Out[n++] = {"Head Volume", VP_VOLUME, PROP_FLAG_EDITOR_2, "HeadVolume", &s->m_HeadVolume};
    n = varnox_ActivationRows(s->m_Watch, Out, n);
    Out[n++] = {"Tail Twitch Tweaks\\Tail Speed (0 to 1)", VP_FLOAT, PROP_FLAG_EDITOR_2, "TailSpeed", &s->m_TailSpeed};
    varnox_CinemaRows(s->m_Watch, Out, n);
}
} // namespace

void VarnoxAlertState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    varnox_prop P[VARNOX_ALERT_PROPS];
    varnox_AlertProps(this, P);
    varnox_Enumerate(List, this, P, VARNOX_ALERT_PROPS);
}

qbool VarnoxAlertState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!pPath)
        return FALSE;
    varnox_prop P[VARNOX_ALERT_PROPS];
    varnox_AlertProps(this, P);
    m_Watch.TakeTailFrom(this, pPath, Query);
    const s32 r = varnox_Set(this, P, VARNOX_ALERT_PROPS, pPath, Query);
    if (r < 0)
        return AIState::SetProperty(pPath, Query);
    if (r > 0 && varnox_Path(this, "Tail Twitch Tweaks\\Tail Speed (0 to 1)") == pPath)
    {
        m_TailSpeed = m_TailSpeed < 0.0f ? 0.0f : (m_TailSpeed > 1.0f ? 1.0f : m_TailSpeed);
        m_TailLayer.m_Rate = m_TailSpeed;
    }
    return r ? TRUE : FALSE;
}

qbool VarnoxAlertState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    varnox_prop P[VARNOX_ALERT_PROPS];
    varnox_AlertProps(this, P);
    return varnox_Get(this, P, VARNOX_ALERT_PROPS, pPath, pOut) ? TRUE : AlertState::GetProperty(pOut, pPath);
}

void VarnoxAlertState::ReadSettings(bin_in& In)
{
    varnox_prop P[VARNOX_ALERT_PROPS];
    varnox_AlertProps(this, P);
    varnox_Read(In, P, VARNOX_ALERT_PROPS, m_pController);
    AIState::ReadSettings(In);
}

//------------------------------------------------------------------ asleep

VarnoxIdleState::VarnoxIdleState(const char* pName, StateController* pController)
    : IdleState(pName, pController), m_TailHeight(0.0f), m_TailUpTime(0.0f), m_TailDownTime(0.0f), m_Reaction(0),
      m_Wake50Cooldown(0.0f), m_Wake75Cooldown(0.0f), m_bFidgetPending(FALSE), m_CurrentFidget(0)
{
    m_TailLayer.SetWeight(0.0f);
}

VarnoxIdleState::~VarnoxIdleState() { m_Watch.Release(); }

void VarnoxIdleState::OnExit() { g_Hud.SetAwarenessMeter(-1); }

const char* VarnoxIdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case VARNOX_SNOOZING: return "Snoozing";
    case VARNOX_RESTLESS: return "Restless";
    case VARNOX_ALMOST_WAKING: return "Almost Wakid";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 VarnoxIdleState::OnPain(guid Attacker, PainInfo& Pain)
{
    if (varnox_HurtsDragon(Attacker, Pain))
        m_Watch.Awareness = 200.0f;
    return 0;
}

void VarnoxIdleState::OnControllerReset() { m_Watch.Forget(*this); }

void VarnoxIdleState::SetFidgetCount(s32 Count)
{
    const s32 n = aistate_ClampCount(Count);
    if (n != Count)
        std::printf("VarnoxIdleState %s: fidget count %d held to %d\n", m_Name.Get(), Count, n);
    m_Fidgets.resize(static_cast<size_t>(n));
}

void VarnoxIdleState::HoldTreasures()
{
    for (const Fidget& F : m_Fidgets)
    {
        if (!(F.Flags & 1))
            continue;
        object* p = varnox_Lock(F.Treasure);
        if (!p || p->GetType() != RIGID_INSTANCE_TYPE)
            continue;
        rigid_instance* r = static_cast<rigid_instance*>(p);
        r->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
        r->RewindAnim(TRUE);
        r->SetLooping(FALSE);
    }
}

void VarnoxIdleState::UpdateActivation()
{
    // While awake to the lair an armed fidget volume touched makes it restless.
    m_Watch.UpdateActivation([this] {
        for (size_t i = 0; i < m_Fidgets.size(); i++)
        {
            Fidget& F = m_Fidgets[i];
            if ((F.Flags & 2) && varnox_Touches(F.Volume))
            {
                F.Flags &= ~2;
                m_CurrentFidget = static_cast<s32>(i);
                m_bFidgetPending = TRUE;
                break;
            }
        }
    });
}

void VarnoxIdleState::UpdateAwareness(f32 Dt)
{
    if (!m_Watch.bActive)
    {
        g_Hud.SetAwarenessMeter(-1);
        return;
    }
    m_Wake50Cooldown -= Dt;
    m_Wake75Cooldown -= Dt;
    const f32 g = 50.0f * varnox_Noise() * Dt;
    const f32 a = m_Watch.Awareness;
    f32& w = m_Watch.Awareness;
    w += g;
    if (a < 50.0f && w >= 50.0f && m_Wake50Cooldown <= 0.0f)
        m_Reaction = 3;
    else if (a < 75.0f && w >= 75.0f && m_Wake75Cooldown <= 0.0f)
        m_Reaction = 4;
    else if (g <= 5.0f)
        w = w - 5.0f * Dt > 0.0f ? w - 5.0f * Dt : 0.0f;
    else if (g <= 25.0f)
        m_Reaction = 1;
    else
        m_Reaction = 2;
    g_Hud.SetAwarenessMeter(q_TruncClamp(w, 0, 100000));
}

s32 VarnoxIdleState::UpdatePhase(f32 Dt, s32)
{
    NPCObject* pNPC = GetOwnerNPC();
    s32 p = 0;
    m_Watch.FollowTail(pNPC, radian3(-1.26f, 10.73f, 6.63f));
    HoldTreasures();
    if (m_Phase == AIPHASE_NONE || m_TailLayer.GetWeight() < 1.0f)
    {
        if (char_anim_player* pAnim = pNPC ? pNPC->GetAnimPlayer() : nullptr)
        {
            pAnim->SetTrack(4, &m_TailLayer);
            anim_group* pGroup = pAnim->GetAnimGroup();
            const s32 iTail = pGroup ? pGroup->FindAnimIndex("sleep_tail") : -1;
            if (iTail >= 0)
                m_TailLayer.SetAnim(iTail, 0.75f);
        }
        m_TailLayer.SetWeight(1.0f);
        p = VARNOX_SNOOZING;
    }
    UpdateActivation();
    UpdateAwareness(Dt);
    if (m_Watch.Awareness >= 100.0f)
    {
        m_Watch.StartDeathCinema();
        return p;
    }
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    switch (m_Phase)
    {
    case VARNOX_SNOOZING:
        if (m_bFidgetPending)
        {
            m_bFidgetPending = FALSE;
            p = VARNOX_RESTLESS;
        }
        else if (m_Reaction)
            p = VARNOX_ALMOST_WAKING;
        break;
    case VARNOX_RESTLESS:
        if (bDone)
        {
            if (m_CurrentFidget >= 0 && m_CurrentFidget < static_cast<s32>(m_Fidgets.size()))
            {
                object* t = varnox_Lock(m_Fidgets[static_cast<size_t>(m_CurrentFidget)].Treasure);
                if (t && t->GetType() == RIGID_INSTANCE_TYPE)
                {
                    static_cast<rigid_instance*>(t)->RewindAnim(TRUE);
                    static_cast<rigid_instance*>(t)->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
                }
            }
            p = VARNOX_SNOOZING;
        }
        break;
    case VARNOX_ALMOST_WAKING:
        if (bDone)
            p = VARNOX_SNOOZING;
        break;
    default: break;
    }
    return p;
}

void VarnoxIdleState::EnterPhase(s32 Phase)
{
    const char* pAnim = nullptr;
    switch (Phase)
    {
    case VARNOX_SNOOZING: pAnim = "sleep_idle"; break;
    case VARNOX_RESTLESS:
    {
        const s32 r = q_irand(0, 100);
        pAnim = r < 33 ? "sleep_snort" : (r < 66 ? "sleep_fidget1" : "sleep_snuzzle");
        break;
    }
    case VARNOX_ALMOST_WAKING:
        switch (m_Reaction)
        {
        case 1: pAnim = "sleep_fidget1"; break;
        case 2: pAnim = "sleep_snort"; break;
        case 3:
            pAnim = "sleep_wake50";
            m_Wake50Cooldown = 10.0f;
            break;
        default:
            pAnim = "sleep_wake75";
            m_Wake75Cooldown = 10.0f;
            break;
        }
        m_Reaction = 0;
        break;
    default: break;
    }
    if (pAnim)
        boss_QueueNamed(m_pController, pAnim, GetTargetGuid());
    AIState::EnterPhase(Phase);
}

namespace
{
constexpr s32 VARNOX_IDLE_PROPS = 14;
void varnox_IdleProps(VarnoxIdleState* s, varnox_prop* Out)
{
    s32 n = 0;
    Out[n++] = {"Awareness", VP_FLOAT, VARNOX_SAVED, nullptr, &s->m_Watch.Awareness};
    n = varnox_ActivationRows(s->m_Watch, Out, n);
    Out[n++] = {"Tail Twitch Tweaks\\Tail Height", VP_FLOAT, PROP_FLAG_EDITOR_2, "TailHeight", &s->m_TailHeight};
    Out[n++] = {"Tail Twitch Tweaks\\Tail Up Time", VP_FLOAT, PROP_FLAG_EDITOR_2, "TailRaiseTime", &s->m_TailUpTime};
    Out[n++] = {"Tail Twitch Tweaks\\Tail Down Time", VP_FLOAT, PROP_FLAG_EDITOR_2, "TailLowerTime", &s->m_TailDownTime};
    n = varnox_CinemaRows(s->m_Watch, Out, n);
    Out[n] = {"Fidget Count", VP_HEADER, 0, nullptr, nullptr}; // handled apart (any case, resizes)
}

// The fidget index and entry of a "Fidget %d\<entry>" path.
bool varnox_FidgetPath(const AIState* pState, const char* pPath, s32* pIndex, const char** ppEntry)
{
    const std::string Prefix = varnox_Path(pState, "Fidget ");
    if (q_strncmp(pPath, Prefix.c_str(), static_cast<s32>(Prefix.size())) != 0)
        return false;
    const char* p = pPath + Prefix.size();
    s32 n = 0, Digits = 0;
    while (*p >= '0' && *p <= '9' && Digits < 4)
    {
        n = n * 10 + (*p++ - '0');
        Digits++;
    }
    if (!Digits || *p != '\\')
        return false;
    *pIndex = n;
    *ppEntry = p + 1;
    return true;
}
} // namespace

void VarnoxIdleState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    varnox_prop P[VARNOX_IDLE_PROPS];
    varnox_IdleProps(this, P);
    varnox_Enumerate(List, this, P, VARNOX_IDLE_PROPS - 1);
    List.AddInt(varnox_Path(this, "Fidget Count").c_str(), PROP_FLAG_EDITOR_2, 0, -1);
    char Tail[64];
    for (size_t i = 0; i < m_Fidgets.size(); i++)
    {
        const s32 n = static_cast<s32>(i);
        std::snprintf(Tail, sizeof(Tail), "Fidget %d", n);
        List.AddHeader(varnox_Path(this, Tail).c_str(), PROP_FLAG_HEADER, 0);
        std::snprintf(Tail, sizeof(Tail), "Fidget %d\\Volume", n);
        List.AddObjectRef(varnox_Path(this, Tail).c_str(), VOLUME_TYPE_ID, 1, PROP_FLAG_EDITOR_2, 0);
        std::snprintf(Tail, sizeof(Tail), "Fidget %d\\Treasure", n);
        List.AddObjectRef(varnox_Path(this, Tail).c_str(), RIGID_INSTANCE_TYPE, 1, PROP_FLAG_EDITOR_2, 0);
        std::snprintf(Tail, sizeof(Tail), "Fidget %d\\Sound Level", n);
        List.AddInt(varnox_Path(this, Tail).c_str(), PROP_FLAG_EDITOR_2, 0, -1);
        std::snprintf(Tail, sizeof(Tail), "Fidget %d\\Flags", n);
        List.AddInt(varnox_Path(this, Tail).c_str(), VARNOX_SAVED, 0, -1);
    }
}

qbool VarnoxIdleState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!pPath)
        return FALSE;
    if (q_stricmp(pPath, varnox_Path(this, "Fidget Count").c_str()) == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        SetFidgetCount(Query.Data.Int);
        return TRUE;
    }
    s32 i = 0;
    const char* pEntry = nullptr;
    if (varnox_FidgetPath(this, pPath, &i, &pEntry) && i < static_cast<s32>(m_Fidgets.size()))
    {
        Fidget& F = m_Fidgets[static_cast<size_t>(i)];
        const bool bRef = !q_strcmp(pEntry, "Volume") || !q_strcmp(pEntry, "Treasure");
        if (bRef)
        {
            if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
                return FALSE;
            (!q_strcmp(pEntry, "Volume") ? F.Volume : F.Treasure) = Query.Data.Guid;
            return TRUE;
        }
        if (!q_strcmp(pEntry, "Sound Level") || !q_strcmp(pEntry, "Flags"))
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            (!q_strcmp(pEntry, "Flags") ? F.Flags : F.SoundLevel) = Query.Data.Int;
            return TRUE;
        }
    }
    varnox_prop P[VARNOX_IDLE_PROPS];
    varnox_IdleProps(this, P);
    m_Watch.TakeTailFrom(this, pPath, Query);
    const s32 r = varnox_Set(this, P, VARNOX_IDLE_PROPS - 1, pPath, Query);
    return r < 0 ? AIState::SetProperty(pPath, Query) : (r ? TRUE : FALSE);
}

qbool VarnoxIdleState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    if (varnox_Path(this, "Fidget Count") == pPath)
        return pOut->SetInt(static_cast<s32>(m_Fidgets.size())), TRUE;
    s32 i = 0;
    const char* pEntry = nullptr;
    if (varnox_FidgetPath(this, pPath, &i, &pEntry) && i < static_cast<s32>(m_Fidgets.size()))
    {
        const Fidget& F = m_Fidgets[static_cast<size_t>(i)];
        if (!q_strcmp(pEntry, "Volume"))
            return pOut->SetGuid(F.Volume), TRUE;
        if (!q_strcmp(pEntry, "Treasure"))
            return pOut->SetGuid(F.Treasure), TRUE;
        if (!q_strcmp(pEntry, "Sound Level"))
            return pOut->SetInt(F.SoundLevel), TRUE;
        if (!q_strcmp(pEntry, "Flags"))
            return pOut->SetInt(F.Flags), TRUE;
    }
    varnox_prop P[VARNOX_IDLE_PROPS];
    varnox_IdleProps(this, P);
    return varnox_Get(this, P, VARNOX_IDLE_PROPS - 1, pPath, pOut) ? TRUE : IdleState::GetProperty(pOut, pPath);
}

void VarnoxIdleState::ReadSettings(bin_in& In)
{
    varnox_prop P[VARNOX_IDLE_PROPS];
    varnox_IdleProps(this, P);
    varnox_Read(In, P, VARNOX_IDLE_PROPS - 1, m_pController);
    m_Fidgets.clear();
    SetFidgetCount(aistate_ReadCount(In, "FidgetCount", m_pController));
    char Key[64];
    for (size_t i = 0; i < m_Fidgets.size(); i++)
    {
        Fidget& F = m_Fidgets[i];
        const s32 n = static_cast<s32>(i);
        u64 g = 0;
        std::snprintf(Key, sizeof(Key), "Fidget%dVolume", n);
        F.Volume = In.GetGuid(Key, g) ? g : 0;
        g = 0;
        std::snprintf(Key, sizeof(Key), "Fidget%dTreasure", n);
        F.Treasure = In.GetGuid(Key, g) ? g : 0;
        std::snprintf(Key, sizeof(Key), "Fidget%dSoundLevel", n);
        In.GetS32(Key, F.SoundLevel);
    }
    AIState::ReadSettings(In);
}

//------------------------------------------------------------------ factory rows

namespace
{
template <class T>
AIState* varnox_Make(const char* pName, StateController* pController)
{
    return new T(pName, pController);
}
const struct
{
    const char* pKey;
    ai_state_creator_fn Creator;
} s_DragonStates[] = {
    {"VarnoxAttack", varnox_Make<VarnoxAttackState>},
    {"VarnoxAlert", varnox_Make<VarnoxAlertState>},
    {"VarnoxIdle", varnox_Make<VarnoxIdleState>},
};
} // namespace

void aistate_RegisterDragon()
{
    for (const auto& R : s_DragonStates)
        StateController::RegisterStateCreator(R.pKey, R.Creator);
    varnox_RegisterEmitters();
}

void aistate_UnregisterDragon()
{
    for (const auto& R : s_DragonStates)
        StateController::UnregisterStateCreator(R.pKey);
}
