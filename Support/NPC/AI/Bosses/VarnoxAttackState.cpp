// The dragon's fight: the immobile cycle of quick pick, stomp and fire, the
// animation layers, the editor properties and level settings, and the
// stalactites. The breath itself is in VarnoxBreath.cpp.
#include "Support/NPC/AI/Bosses/VarnoxStates.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_plus.h"
#include "q_random.h"

#include <cmath>
#include <cstdio>

namespace
{
// Projectile type that DropStalactites hands to Projectile::Launch.
constexpr s32 VARNOX_STALACTITE = VARNOX_STALACTITE_PROJECTILE;
// Radians in one degree. The two deviance tweaks are held in radians and shown in degrees, so
// SetProperty multiplies by this and GetProperty divides by it.
constexpr f32 VARNOX_DEG = 0.017453292f;

// One row for each VT_ index, so the rows must stay in the order of that enumeration: the same
// index picks the row here, the default below and the slot in m_Tweaks.
struct varnox_tweak_row
{
    // Last part of the property path, after the state's name and "Fire Tweaks".
    const char* pDisplay;
    // Key that ReadSettings looks up in the settings file.
    const char* pKey;
};
// The editor names and the settings keys; the segment keys cross over.
const varnox_tweak_row s_Tweaks[VT_COUNT] = {
    {"Min Start Velocity", "MinStartVel"},   {"Max Start Velocity", "MaxStartVel"},
    {"Min End Velocity", "MinEndVel"},       {"Max End Velocity", "MaxEndVel"},
    {"Min Lifetime", "MinLife"},             {"Max Lifetime", "MaxLife"},
    {"Min Breath In Time", "MinBreathIn"},   {"Max Breath In Time", "MaxBreathIn"},
    {"Min Breath Out Time", "MinBreathOut"}, {"Max Breath Out Time", "MaxBreathOut"},
    {"Min Segment Start", "MinSegEnd"},      {"Max Segment Start", "MaxSegEnd"},
    {"Min Segment End", "MinSegStart"},      {"Max Segment End", "MaxSegStart"},
    {"Min Angle Deviance", "MinDeviance"},   {"Max Angle Deviance", "MaxDeviance"},
};
// Same order as s_Tweaks. The last pair is in radians: 0.0060923 is shown in the editor as about
// 0.349 degrees.
const f32 s_TweakDefaults[VT_COUNT] = {1000.0f, 1500.0f, 100.0f, 250.0f, 1.0f, 3.0f, 3.0f, 5.0f,
                                       3.0f,    4.0f,    0.1f,   0.4f,   0.1f, 0.4f, -0.0060923f, 0.0060923f};

// Joins the state's name and a formatted tail with a backslash, so "Safety Zone %d\Glow" with
// index 2 ends in "Safety Zone 2\Glow". Index is passed even when the format has no %d, where
// printf ignores it. A tail longer than 95 characters is cut.
std::string varnox_Path(const char* pState, const char* pFormat, s32 Index = -1)
{
    char Tail[96];
    std::snprintf(Tail, sizeof(Tail), pFormat, Index);
    return std::string(pState ? pState : "") + "\\" + Tail;
}

// A zone entry's path ("Safety Zone %d\<entry>"), or the zone index and entry of a path.
bool varnox_ZonePath(const char* pPath, const char* pState, s32* pIndex, const char** ppEntry)
{
    // The space at the end belongs to the prefix. "Safety Zone Count" matches it too, and is
    // turned away below because no digit follows.
    const std::string Prefix = std::string(pState ? pState : "") + "\\Safety Zone ";
    if (!pPath || q_strncmp(pPath, Prefix.c_str(), static_cast<s32>(Prefix.size())) != 0)
        return false;
    const char* p = pPath + Prefix.size();
    s32 n = 0, Digits = 0;
    // At most four digits are taken, which keeps n at 9999 or less. A fifth digit is then found
    // where the backslash has to be, and the path is refused.
    while (*p >= '0' && *p <= '9' && Digits < 4)
    {
        n = n * 10 + (*p - '0');
        p++;
        Digits++;
    }
    // The outputs are written only after this test, so a refused path leaves the caller's values
    // alone. The entry points into pPath and lasts no longer than that string.
    if (Digits == 0 || *p != '\\')
        return false;
    *pIndex = n;
    *ppEntry = p + 1;
    return true;
}

// Object references come in two property kinds, and both carry a guid that the setters accept.
qbool varnox_IsRef(const prop_query& Q)
{
    return (Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES) ? TRUE : FALSE;
}
} // namespace

// The dragon whose mouth and breath flags the torch emitters read for their wind. The constructor
// sets it and the destructor clears it, so readers must test it for null.
VarnoxAttackState* VarnoxAttackState::s_pCurrent = nullptr;
// Stops PlaceTorches from walking the level again. RemoveTorches clears it, which makes the next
// step light the wood anew.
bool VarnoxAttackState::s_bTorchesPlaced = false;

VarnoxAttackState* VarnoxAttackState::GetCurrent() { return s_pCurrent; }
bool VarnoxAttackState::TorchesPlaced() { return s_bTorchesPlaced; }

// Only values are set up here. The layers get their clips and tracks in SetupLayers on the first
// step, and the glow materials stay at -1 until StepGlows has looked them up.
VarnoxAttackState::VarnoxAttackState(const char* pName, StateController* pController)
    : AttackState(pName, pController), m_HeadVolume(0), m_CeilingVolume(0), m_AimTarget(0), m_BreathTimer(0.0f),
      m_BreathInTime(0.0f), m_BreathFlags(0), m_Source(0, 0, 0), m_Aim(0, 0, 0), m_Glows{-1, -1, -1, -1, -1, -1}, m_CurrentZone(-1)
{
    // These stand until SetProperty or ReadSettings writes over them.
    for (s32 i = 0; i < VT_COUNT; i++)
        m_Tweaks[i] = s_TweakDefaults[i];
    m_BreathBlend.SetWeight(0.0f);
    m_LookBlend.SetWeight(0.0f);
    m_HeadTrack.SetWeight(0.0f);
    s_pCurrent = this;
}

VarnoxAttackState::~VarnoxAttackState()
{
    // The layers go with the animation player: states die with their NPC, after its movement controller.
    for (varnox_breath_slot& S : m_Slots)
    {
        if (S.Voice)
            g_AudioMgr.Release(S.Voice);
        S.Voice = 0;
        for (varnox_effect& E : S.Effects)
        {
            // The record may still hold the guid of an effect that is gone, so it is locked before
            // it is destroyed. The lock that also finds deactivated objects is used so that a
            // sleeping effect is not left behind.
            if (E.Object && g_ObjMgr.LockObjectEvenIfDeactivated(E.Object))
                g_ObjMgr.DestroyObject(E.Object);
            E.Object = 0;
        }
    }
    // StepFlame gives the modifier manager the address of Alpha. The modifiers have to go before
    // the zones are freed, or they would write into released memory.
    for (const std::unique_ptr<varnox_zone>& Z : m_Zones)
        g_ModifierMgr.RemoveModifiersOf(&Z->Alpha);
    RemoveTorches();
    s_bTorchesPlaced = false;
    s_pCurrent = nullptr;
}

const char* VarnoxAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case VARNOX_BREATHING_IN: return "Varnox Breathing In";
    case VARNOX_QUICK_PICK: return "Quick Pick";
    case VARNOX_STOMP: return "Varnox Stomp";
    case VARNOX_FIRE: return "Varnox Fire at Wemble";
    // The shared phases keep their names; the look and any other phase a
    // name of its own, never a null to a log line.
    default: return AIState::GetPhaseName(Phase);
    }
}

// Returns the world origin when the NPC, its player, its animation group or the bone is missing. A
// caller that must tell this from a real position passes pFound.
vector3 VarnoxAttackState::BonePos(const char* pBone, bool* pFound)
{
    if (pFound)
        *pFound = false;
    NPCObject* pNPC = GetOwnerNPC();
    char_anim_player* pPlayer = pNPC ? pNPC->GetAnimPlayer() : nullptr;
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    const s32 i = pGroup ? pGroup->GetBoneIndex(pBone) : -1;
    if (i < 0)
        return vector3(0, 0, 0);
    if (pFound)
        *pFound = true;
    return pPlayer->GetBonePos(i);
}

// Hooks three blend members of this state into tracks 4, 5 and 6 of the animation player. They
// start at weight 0, so they are in place without showing until a phase raises them. Without an
// animation player nothing is set up.
void VarnoxAttackState::SetupLayers()
{
    NPCObject* pNPC = GetOwnerNPC();
    char_anim_player* pPlayer = pNPC ? pNPC->GetAnimPlayer() : nullptr;
    if (!pPlayer)
        return;
    pPlayer->SetTrack(4, &m_BreathBlend);
    m_BreathBlend.SetLookAnims("attack_breath", 3, 1, 0);
    m_BreathBlend.SetWeight(0.0f);
    pPlayer->SetTrack(5, &m_LookBlend);
    m_LookBlend.SetLookAnims("attack_look", 3, 1, 0);
    m_LookBlend.SetWeight(0.0f);
    pPlayer->SetTrack(6, &m_HeadTrack);
    anim_group* pGroup = pPlayer->GetAnimGroup();
    m_HeadTrack.m_iAnim = pGroup ? pGroup->FindAnimIndex("attack_head_track") : -1;
    m_HeadTrack.m_nColumns = 3;
    m_HeadTrack.m_nRows = 3;
    m_HeadTrack.SetWeight(0.0f);
}

// Refreshes the aim and the source, steps the fire, the zones and the glows, and then picks the
// next phase. The fire steps still see the old phase, because the choice in p is passed on to the
// base at the very end. The incoming proposal stands unless a case below replaces it.
s32 VarnoxAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // Tried on each step, since the wood may not have been found yet. Once the torches are placed
    // the call returns at once.
    PlaceTorches();
    object* pPlayer = NPCObject::GetPlayerObject();
    // During the stomp the dragon looks at the ceiling volume. If that volume cannot be locked,
    // the aim and its target keep their last values.
    if (m_Phase == VARNOX_STOMP)
    {
        if (object* pCeiling = m_CeilingVolume ? g_ObjMgr.LockObject(m_CeilingVolume) : nullptr)
        {
            m_Aim = pCeiling->GetPosition();
            m_AimTarget = m_CeilingVolume;
        }
    }
    else
    {
        // Aims 50 units above the player's position.
        m_Aim = pPlayer ? pPlayer->GetPosition() + vector3(0.0f, 50.0f, 0.0f) : vector3(0, 0, 0);
        m_AimTarget = pPlayer ? pPlayer->GetGuid() : 0;
    }
    // A head volume takes precedence over the jaw bone as the mouth. If it is set but cannot be
    // locked, the source is the origin, with no fallback to the bone.
    if (m_HeadVolume)
    {
        object* pHead = g_ObjMgr.LockObject(m_HeadVolume);
        m_Source = pHead ? pHead->GetPosition() : vector3(0, 0, 0);
    }
    else
        m_Source = BonePos("BoneJaw");

    // The steps come after the aim and the source are known: StepFlame pins the flame's tail to
    // m_Source, Emit aims at m_Aim, and StepSlots puts the breath at the mouth.
    StepFlame(Dt);
    StepSlots(Dt);
    ResetZoneObjects();
    StepGlows(Dt);

    s32 p = Proposed;
    // First step of the state. The switch below has no case for this phase, so the quick pick
    // chosen here stands.
    if (m_Phase == AIPHASE_NONE)
    {
        SetupLayers();
        p = VARNOX_QUICK_PICK;
    }
    // EnterPhase queues the phase's animation on the controller, and an empty queue means it has
    // played out. Without a controller a phase counts as finished at once.
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    switch (m_Phase)
    {
    case VARNOX_BREATHING_IN:
        if (bDone)
        {
            // Called while m_Phase is still the breathing in. The step that StartBreath makes of
            // the slots therefore runs with the fire flag off and cannot kill the player.
            StartBreath(Dt);
            p = VARNOX_FIRE;
        }
        break;
    // Waits for no animation, so it decides in a single step, with roughly three chances in ten
    // for the stomp. From there the switch goes round through breathing in, fire, look, stomp and
    // breathing in again.
    case VARNOX_QUICK_PICK: p = q_irand(0, 100) < 30 ? VARNOX_STOMP : VARNOX_BREATHING_IN; break;
    case VARNOX_STOMP:
        if (bDone)
        {
            // The rocks fall when the stomp animation has ended, not when it starts.
            DropStalactites();
            p = VARNOX_BREATHING_IN;
        }
        break;
    case VARNOX_FIRE:
        if (bDone)
            p = VARNOX_LOOK;
        else
        {
            // The breath columns follow the player along the world X axis.
            m_BreathBlend.SetWeight(1.0f);
            // The blend value is the X part of the flat unit vector from bone 1 to the player. An
            // offset of 300 in X and 400 in Z has length 500 and gives 0.6. A player straight
            // above or below the bone gives 0 instead of a division by zero.
            vector3 d = pPlayer ? pPlayer->GetPosition() - BonePos_Index1() : vector3(0, 0, 0);
            d.y = 0.0f;
            const f32 Len = d.Length();
            const f32 h = Len > 0.0f ? d.x / Len : 0.0f;
            // The quotient can pass 1 by a rounding error, so it is held to the range from -1 to
            // 1.
            m_BreathBlend.m_H = h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h);
            m_BreathBlend.m_V = 0.0f;
        }
        break;
    case VARNOX_LOOK:
        if (bDone)
            p = VARNOX_STOMP;
        break;
    default: break;
    }
    return AIState::UpdatePhase(Dt, p);
}

// Position of the second bone, or of the NPC itself when the skeleton has fewer than two bones or
// is missing.
vector3 VarnoxAttackState::BonePos_Index1()
{
    NPCObject* pNPC = GetOwnerNPC();
    char_anim_player* pPlayer = pNPC ? pNPC->GetAnimPlayer() : nullptr;
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    if (!pGroup || pGroup->m_nBones < 2)
        return pNPC ? pNPC->GetPosition() : vector3(0, 0, 0);
    return pPlayer->GetBonePos(1);
}

// Switches the flag that StepFlame, StepSlots and the torch wind read. Turning it on rewinds the
// breath layer but leaves its weight to UpdatePhase; turning it off hides the breath and head
// layers. The look layer is rewound either way.
void VarnoxAttackState::SetBreathing(bool bOn)
{
    if (bOn)
    {
        m_BreathFlags |= VARNOX_FLAG_BREATHING_FIRE;
        m_BreathBlend.m_Frame = 0.0f;
    }
    else
    {
        m_BreathFlags &= ~VARNOX_FLAG_BREATHING_FIRE;
        m_BreathBlend.SetWeight(0.0f);
        m_HeadTrack.SetWeight(0.0f);
    }
    m_LookBlend.m_Frame = 0.0f;
}

// Sets the flags and layers for the new phase and queues its animation, whose end UpdatePhase
// waits for. The breathing in flag and the fire flag are kept from being set together: each phase
// that sets one clears the other.
void VarnoxAttackState::EnterPhase(s32 Phase)
{
    const char* pAnim = nullptr;
    switch (Phase)
    {
    case VARNOX_BREATHING_IN:
        m_BreathInTime = q_frand(m_Tweaks[VT_MIN_BREATH_IN], m_Tweaks[VT_MAX_BREATH_IN]);
        SetBreathing(false);
        m_BreathFlags |= VARNOX_FLAG_BREATHING_IN;
        pAnim = "attack_breathin";
        break;
    case VARNOX_STOMP:
        m_LookBlend.SetWeight(0.0f);
        SetBreathing(false);
        m_BreathFlags &= ~VARNOX_FLAG_BREATHING_IN;
        pAnim = "attack_stomp";
        break;
    case VARNOX_FIRE:
        m_BreathFlags &= ~VARNOX_FLAG_BREATHING_IN;
        SetBreathing(true);
        // StepSlots counts this down, and a breath seen while it is above zero marks its slot, so
        // that the end of the effect also ends the breathing.
        m_BreathTimer = 3.0f;
        pAnim = "attack_base";
        break;
    case VARNOX_LOOK:
        m_BreathBlend.SetWeight(0.0f);
        m_BreathFlags &= ~VARNOX_FLAG_BREATHING_IN;
        SetBreathing(false);
        pAnim = "attack_look0100";
        break;
    default: break;
    }
    // The quick pick and the shared phases have no animation here and leave the queue as it is.
    if (pAnim)
        boss_QueueNamed(m_pController, pAnim, m_AimTarget);
    AIState::EnterPhase(Phase);
}

// Launches four rocks: the first near the player, the other three at random points inside the
// ceiling volume's box. Without a ceiling volume none falls.
void VarnoxAttackState::DropStalactites()
{
    const guid Me = m_pController ? m_pController->GetOwnerGuid() : 0;
    for (s32 i = 0; i < 4; i++)
    {
        object* pCeiling = m_CeilingVolume ? g_ObjMgr.LockObject(m_CeilingVolume) : nullptr;
        if (!pCeiling)
            continue;
        // The height comes from the volume's position, not from the lower face of its box.
        const f32 C = pCeiling->GetPosition().y;
        f32 X, Z;
        if (i == 0)
        {
            object* pPlayer = NPCObject::GetPlayerObject();
            const vector3 At = pPlayer ? pPlayer->GetPosition() : vector3(0, 0, 0);
            X = At.x - 50.0f;
            Z = At.z - 50.0f;
        }
        else
        {
            const bbox& B = pCeiling->GetBBox();
            X = q_frand(B.Min.x, B.Max.x);
            Z = q_frand(B.Min.z, B.Max.z);
        }
        // The rock breaks off r under the ceiling volume and falls: a
        // stalactite flies straight on until it strikes, so it is aimed down
        // (aimed up at the volume it would strike the ceiling it hangs from
        // and never come down).
        const f32 r = q_frand(10.0f, 50.0f);
        // With the volume at height 1000 and r at 20, the rock starts at 980 and is aimed at 960
        // on the same vertical line, which gives a direction straight down.
        Projectile::Launch(VARNOX_STALACTITE, Me, vector3(X, C - r, Z), vector3(X, C - 2.0f * r, Z));
    }
}

void VarnoxAttackState::OnOwnerDeactivated()
{
    // A looping voice would play on while the owner sleeps. Setting it to 0 also matters for
    // later, because StartBreath plays the loop only in a slot without a voice.
    for (varnox_breath_slot& S : m_Slots)
    {
        if (S.Voice)
            g_AudioMgr.Release(S.Voice);
        S.Voice = 0;
    }
    // This also clears the placed flag, so the torches are lit again by the first step after the
    // owner wakes.
    RemoveTorches();
}

void VarnoxAttackState::RenderDebug()
{
    for (const std::unique_ptr<varnox_zone>& Z : m_Zones)
        if (object* pBlocker = Z->Blocker ? g_ObjMgr.LockObject(Z->Blocker) : nullptr)
            pBlocker->RenderDebug();
}

//------------------------------------------------------------------ zones, properties and settings

void VarnoxAttackState::SetZoneCount(s32 Count)
{
    const s32 n = aistate_ClampCount(Count);
    if (n != Count)
        std::printf("VarnoxAttackState %s: safety zone count %d held to %d\n", m_Name.Get(), Count, n);
    // Zones are dropped from the back, so the remaining ones keep their index and values. The
    // modifiers go first, as pop_back frees the Alpha they point to.
    while (static_cast<s32>(m_Zones.size()) > n)
    {
        g_ModifierMgr.RemoveModifiersOf(&m_Zones.back()->Alpha);
        m_Zones.pop_back();
    }
    // Each zone is a separate allocation. Growing the vector moves the pointers but not the zones,
    // so the address of Alpha held by a modifier stays valid.
    while (static_cast<s32>(m_Zones.size()) < n)
        m_Zones.push_back(std::make_unique<varnox_zone>());
}

void VarnoxAttackState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    const char* pName = m_Name.Get();
    List.AddObjectRef(varnox_Path(pName, "Head Volume").c_str(), VOLUME_TYPE_ID, 1, PROP_FLAG_EDITOR_2, 0);
    List.AddObjectRef(varnox_Path(pName, "Ceiling Volume").c_str(), VOLUME_TYPE_ID, 1, PROP_FLAG_EDITOR_2, 0);
    List.AddHeader(varnox_Path(pName, "Fire Tweaks").c_str(), PROP_FLAG_HEADER, 0);
    for (s32 i = 0; i < VT_COUNT; i++)
    {
        const std::string Full = std::string(pName) + "\\Fire Tweaks\\" + s_Tweaks[i].pDisplay;
        // The rows from VT_MIN_DEVIANCE on are the angles, so the two deviances must stay last in
        // the table. Their range here is in degrees.
        if (i >= VT_MIN_DEVIANCE)
            List.AddAngle(Full.c_str(), PROP_FLAG_EDITOR_2, -180.0f, 180.0f);
        else
            List.AddFloat(Full.c_str(), PROP_FLAG_EDITOR_2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    }
    // Listed ahead of the zones, because SetProperty takes a zone path only if that zone already
    // exists.
    List.AddInt(varnox_Path(pName, "Safety Zone Count").c_str(), PROP_FLAG_EDITOR_2, 0, AISTATE_MAX_COUNT);
    for (s32 i = 0; i < static_cast<s32>(m_Zones.size()); i++)
    {
        List.AddHeader(varnox_Path(pName, "Safety Zone %d", i).c_str(), PROP_FLAG_HEADER, 0);
        List.AddObjectRef(varnox_Path(pName, "Safety Zone %d\\Blocker", i).c_str(), RIGID_INSTANCE_TYPE, 1, PROP_FLAG_EDITOR_2, 0);
        List.AddObjectRef(varnox_Path(pName, "Safety Zone %d\\Glow", i).c_str(), RIGID_INSTANCE_TYPE, 1, PROP_FLAG_EDITOR_2, 0);
        List.AddObjectRef(varnox_Path(pName, "Safety Zone %d\\Volume", i).c_str(), VOLUME_TYPE_ID, 1, PROP_FLAG_EDITOR_2, 0);
        List.AddInt(varnox_Path(pName, "Safety Zone %d\\Flags", i).c_str(), VARNOX_SAVED, 0, -1);
        List.AddInt(varnox_Path(pName, "Safety Zone %d\\Hit Count", i).c_str(), PROP_FLAG_SAVED, 0, -1);
        List.AddFloat(varnox_Path(pName, "Safety Zone %d\\Alpha", i).c_str(), VARNOX_SAVED, 0.0f, 1.0f);
    }
}

// A path that belongs to this state but comes with the wrong kind of value returns FALSE and
// changes nothing. Unknown paths, zone indices beyond the count and unknown zone entries go on to
// the base.
qbool VarnoxAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!pPath)
        return FALSE;
    const char* pName = m_Name.Get();
    if (varnox_Path(pName, "Head Volume") == pPath || varnox_Path(pName, "Ceiling Volume") == pPath)
    {
        if (!varnox_IsRef(Query))
            return FALSE;
        (varnox_Path(pName, "Head Volume") == pPath ? m_HeadVolume : m_CeilingVolume) = Query.Data.Guid;
        return TRUE;
    }
    for (s32 i = 0; i < VT_COUNT; i++)
        if (std::string(pName) + "\\Fire Tweaks\\" + s_Tweaks[i].pDisplay == pPath)
        {
            if (i >= VT_MIN_DEVIANCE)
            {
                // The editor shows degrees.
                if (Query.Kind != PROP_TYPE_FLOAT && Query.Kind != PROP_TYPE_ANGLE)
                    return FALSE;
                // Stored in radians for Emit: 90 in the editor becomes about 1.5708.
                m_Tweaks[i] = Query.Data.Float * VARNOX_DEG;
                return TRUE;
            }
            if (Query.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            m_Tweaks[i] = Query.Data.Float;
            return TRUE;
        }
    if (varnox_Path(pName, "Safety Zone Count") == pPath)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        SetZoneCount(Query.Data.Int);
        return TRUE;
    }
    s32 i = 0;
    const char* pEntry = nullptr;
    if (varnox_ZonePath(pPath, pName, &i, &pEntry) && i < static_cast<s32>(m_Zones.size()))
    {
        varnox_zone& Z = *m_Zones[static_cast<size_t>(i)];
        if (!q_strcmp(pEntry, "Blocker") || !q_strcmp(pEntry, "Glow") || !q_strcmp(pEntry, "Volume"))
        {
            if (!varnox_IsRef(Query))
                return FALSE;
            (!q_strcmp(pEntry, "Blocker") ? Z.Blocker : !q_strcmp(pEntry, "Glow") ? Z.Glow : Z.Volume) = Query.Data.Guid;
            return TRUE;
        }
        if (!q_strcmp(pEntry, "Flags") || !q_strcmp(pEntry, "Hit Count"))
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            // A hit count sets the total and the hits left together, and 0 is stored as 1, so a
            // zone set this way has at least one strike to take unless the value is negative.
            if (!q_strcmp(pEntry, "Flags"))
                Z.State = static_cast<u32>(Query.Data.Int);
            else
                Z.HitsLeft = Z.HitCount = Query.Data.Int == 0 ? 1 : Query.Data.Int;
            return TRUE;
        }
        if (!q_strcmp(pEntry, "Alpha"))
        {
            if (Query.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            const f32 a = Query.Data.Float;
            // Held to the range from 0 to 1. A NaN fails the first comparison and becomes 0.
            Z.Alpha = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
            return TRUE;
        }
    }
    return AIState::SetProperty(pPath, Query);
}

// Mirror of SetProperty with the same paths. The comma expressions fill pOut and then return TRUE,
// whatever the setter itself returns.
qbool VarnoxAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    const char* pName = m_Name.Get();
    if (varnox_Path(pName, "Head Volume") == pPath)
        return pOut->SetGuid(m_HeadVolume), TRUE;
    if (varnox_Path(pName, "Ceiling Volume") == pPath)
        return pOut->SetGuid(m_CeilingVolume), TRUE;
    for (s32 i = 0; i < VT_COUNT; i++)
        if (std::string(pName) + "\\Fire Tweaks\\" + s_Tweaks[i].pDisplay == pPath)
        {
            // Back from radians to the degrees of the editor.
            if (i >= VT_MIN_DEVIANCE)
                pOut->SetAngle(m_Tweaks[i] / VARNOX_DEG);
            else
                pOut->SetFloat(m_Tweaks[i]);
            return TRUE;
        }
    if (varnox_Path(pName, "Safety Zone Count") == pPath)
        return pOut->SetInt(static_cast<s32>(m_Zones.size())), TRUE;
    s32 i = 0;
    const char* pEntry = nullptr;
    if (varnox_ZonePath(pPath, pName, &i, &pEntry) && i < static_cast<s32>(m_Zones.size()))
    {
        const varnox_zone& Z = *m_Zones[static_cast<size_t>(i)];
        if (!q_strcmp(pEntry, "Blocker"))
            return pOut->SetGuid(Z.Blocker), TRUE;
        if (!q_strcmp(pEntry, "Glow"))
            return pOut->SetGuid(Z.Glow), TRUE;
        if (!q_strcmp(pEntry, "Volume"))
            return pOut->SetGuid(Z.Volume), TRUE;
        if (!q_strcmp(pEntry, "Flags"))
            return pOut->SetInt(static_cast<s32>(Z.State)), TRUE;
        // Reports the hits left, which StepFlame counts down, and not the total.
        if (!q_strcmp(pEntry, "Hit Count"))
            return pOut->SetInt(Z.HitsLeft), TRUE;
        if (!q_strcmp(pEntry, "Alpha"))
            return pOut->SetFloat(Z.Alpha), TRUE;
    }
    return AttackState::GetProperty(pOut, pPath);
}

// Takes over the volumes only if their keys are found, then rebuilds the zones from nothing, so no
// zone keeps a flag or hit count from before.
void VarnoxAttackState::ReadSettings(bin_in& In)
{
    u64 g = m_HeadVolume;
    if (In.GetGuid("HeadVolume", g))
        m_HeadVolume = g;
    g = m_CeilingVolume;
    if (In.GetGuid("CeilingVolume", g))
        m_CeilingVolume = g;
    for (s32 i = 0; i < VT_COUNT; i++)
        aistate_ReadFloat(In, s_Tweaks[i].pKey, m_Tweaks[i], m_pController);
    // Has to come before the clear, which frees every Alpha that a modifier may still point to.
    for (const std::unique_ptr<varnox_zone>& Z : m_Zones)
        g_ModifierMgr.RemoveModifiersOf(&Z->Alpha);
    m_Zones.clear();
    SetZoneCount(aistate_ReadCount(In, "SafetyZoneCount", m_pController));
    char Key[64];
    for (size_t i = 0; i < m_Zones.size(); i++)
    {
        varnox_zone& Z = *m_Zones[i];
        const s32 n = static_cast<s32>(i);
        // The zone's index is part of the key, counted from 0: the first zone reads
        // "SafetyZone0Blocker".
        std::snprintf(Key, sizeof(Key), "SafetyZone%dBlocker", n);
        g = 0;
        Z.Blocker = In.GetGuid(Key, g) ? g : 0;
        std::snprintf(Key, sizeof(Key), "SafetyZone%dGlow", n);
        g = 0;
        Z.Glow = In.GetGuid(Key, g) ? g : 0;
        std::snprintf(Key, sizeof(Key), "SafetyZone%dVolume", n);
        g = 0;
        Z.Volume = In.GetGuid(Key, g) ? g : 0;
        s32 v = 0;
        std::snprintf(Key, sizeof(Key), "SafetyZone%dFlags", n);
        Z.State = In.GetS32(Key, v) ? static_cast<u32>(v) : 0u;
        v = 1;
        std::snprintf(Key, sizeof(Key), "SafetyZone%dHitCount", n);
        In.GetS32(Key, v);
        // As in SetProperty, 0 is raised to 1. StepFlame subtracts first and then tests for zero,
        // so a zone with 1 falls at its first strike.
        Z.HitsLeft = Z.HitCount = v == 0 ? 1 : v;
        f32 a = 0.0f;
        std::snprintf(Key, sizeof(Key), "SafetyZone%dAlpha", n);
        In.GetF32(Key, a);
        Z.Alpha = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
    }
}
