// NPCObject: pain, health and death. Whether a pain counts (cool-down, teams,
// block volumes, the hit spheres of the bones, armour, the behaviour state),
// what a taken hit does (effects, sounds, messages, damage, knock-back), the
// death, the death timer, removal from play and respawn, the HUD meter and
// the NPC's own attacks from its animations' attack and grab volumes.
#include "Support/NPC/NPCObject/NPCObject.h"

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_random.h"
#include "q_math.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cmath>

namespace
{
// The table in force until npc_SetWorldHooks installs another. Entries may be null, so the code
// below tests a hook's pointer before it calls the hook.
const npc_world_hooks s_NpcHooksNeutral = {};
const npc_world_hooks* s_pNpcHooks = &s_NpcHooksNeutral;
// Event kinds, compared with integer 3 of an animation event. The same event holds its first and
// last frame in integers 0 and 1 and its radius in float 0.
constexpr s32 NPCPAIN_EVENT_ATTACK = 1;
constexpr s32 NPCPAIN_EVENT_BLOCK = 17;
constexpr s32 NPCPAIN_EVENT_GRAB = 18;
constexpr s32 NPCPAIN_ANIM_BLOCKING = 0x8; // animation flag: the NPC blocks while it plays
constexpr s32 NPCPAIN_TYPE_STUN = 12;
constexpr u32 NPCPAIN_LEVEL_GEOMETRY = 0x1800; // play surfaces and rigid instances
constexpr s32 NPCPAIN_TYPE_FREEZE = 18;
constexpr s32 NPCPAIN_TYPE_FIRE = 19;
constexpr s32 NPCPAIN_BOSS_METER = 5;
constexpr f32 NPCPAIN_COOLDOWN = 0.2f;
constexpr f32 NPCPAIN_SCARECROW_COOLDOWN = 0.5f;
constexpr f32 NPCPAIN_HIT_FX_OFFSET = 40.0f;
constexpr f32 NPCPAIN_HIT_FX_SCALE = 3.0f;
constexpr f32 NPCPAIN_FREEZE_TIME = 10.0f;
constexpr f32 NPCPAIN_FREEZE_RAMP = 2.0f;
constexpr f32 NPCPAIN_SKID_LIFT = 2.0f;
constexpr f32 NPCPAIN_SKID_TIME = 0.75f;
constexpr f32 NPCPAIN_DEATH_FX_TIME = 0.1f;
constexpr f32 NPCPAIN_REMOVE_TIME = 0.4f;
// A removed corpse sinks by this distance, but only while the result stays above NPCPAIN_FLOOR.
// Respawn lifts an NPC found at or below NPCPAIN_RESPAWN_BELOW to NPCPAIN_RESPAWN_HEIGHT.
constexpr f32 NPCPAIN_REMOVE_DROP = 5000.0f;
constexpr f32 NPCPAIN_FLOOR = -90000.0f;
constexpr f32 NPCPAIN_RESPAWN_BELOW = -80000.0f;
constexpr f32 NPCPAIN_RESPAWN_HEIGHT = -70000.0f;
constexpr f32 NPCPAIN_BONE_RADIUS = 20.0f;
constexpr f32 NPCPAIN_ATTACK_FORCE = 80.0f;

bool npcpain_In(s32 v, std::initializer_list<s32> List)
{
    for (s32 x : List)
        if (x == v)
            return true;
    return false;
}

// The flinch voice of a creature's sound family, or null.
const char* npcpain_FlinchVoice(s32 Type)
{
    // A type that matches none of these tests gets null, which npcpain_Play takes as silence.
    if (npcpain_In(Type, {26, 27, 31, 35}))
        return "GoblinFlinchVox";
    if (npcpain_In(Type, {38, 54}))
        return "BadgerFlinchVox";
    if (Type == 17)
        return "BatFlinchVox";
    if (npcpain_In(Type, {44, 45}))
        return "LeaperFlinchVox";
    if (Type == 39)
        return "SpiderWolfFlinchVox";
    if (Type == 40)
        return "SpiderMediumFlinchVox";
    if (Type == 41)
        return "SpiderSmallFlinchVox";
    if (npcpain_In(Type, {46, 48}))
        return "WightSoldierFlinchVox";
    return nullptr;
}

// The impact sound of a pain type and block result, or null.
const char* npcpain_ImpactSound(s32 PainType, s32 Result, qbool bAttackerArmed)
{
    // Result indexes the four-entry tables below, so anything outside 0 to 3 must leave here. The
    // order is flesh, wood, enemy blade, stone; ApplyHit passes the pain's m_BlockResult.
    if (Result < 0 || Result > 3)
        return nullptr;
    static const char* const s_Sword[4] = {"GlinderImpactFlesh", "GlinderImpactWood", "GlinderImpactEenemyBlade",
                                           "GlinderImpactStone"};
    static const char* const s_Stick[4] = {"StickImpactFlesh", "StickImpactWood", "StickImpactEnemyBlade",
                                           "StickImpactStone"};
    static const char* const s_Blade[4] = {"EnemyBladeImpactFlesh", "EnemyBladeImapctWood",
                                           "EnemyBladeImpactEnemyBlade", "EnemyBladeImpactStone"};
    if (PainType == 1 || PainType == 4)
        return s_Sword[Result];
    if (PainType == 2 || PainType == 5)
        return s_Stick[Result];
    if (PainType == 0 || PainType == 7)
    {
        // Types 0 and 7 sound like a blade when the attacker holds a weapon. Without one only
        // result 0 has a sound, claw or bite at random; a blocked unarmed blow falls through to
        // null.
        if (bAttackerArmed)
            return s_Blade[Result];
        if (Result == 0)
            return q_irand(0, 1) == 0 ? "ClawImpactFlesh" : "BiteImpactFlesh";
    }
    return nullptr;
}

void npcpain_Play(const char* pName, const vector3* pPosition)
{
    // A null or empty name and an unset hook are both ignored, so callers may pass the result of a
    // lookup or an unset data string straight on.
    const character_voice_hooks& H = character_GetVoiceHooks();
    if (pName && pName[0] && H.Play)
        H.Play(pName, pPosition);
}

void npcpain_Effect(const char* pName, const vector3& Position, f32 Scale)
{
    const character_voice_hooks& H = character_GetVoiceHooks();
    if (pName && pName[0] && H.FireEffect)
        H.FireEffect(pName, Position, Scale);
}

void npcpain_ToGlobals(obj_message& M)
{
    qarray<s32> Types;
    Types.Append(GLOBALS_TYPE);
    g_ObjMgr.SendMessageToTypes(Types, &M);
}

void npcpain_HideBossMeter()
{
    // A value of -1 takes the meter down; AdvanceHealthMeter sends real percentages through the
    // same hook.
    if (s_pNpcHooks->SetCharacterMeter)
        s_pNpcHooks->SetCharacterMeter(-1, NPCPAIN_BOSS_METER, 0);
}

qbool npcpain_IsPlayer(guid Source, object* pSource)
{
    // The GUID is compared first, so a pain still counts as the player's when the source object
    // can no longer be found.
    if (Source == PLAYER_GUID)
        return TRUE;
    return (pSource && pSource == NPCObject::GetPlayerObject()) ? TRUE : FALSE;
}

// The current animation's events and frame, or false without them.
struct npcpain_events
{
    // pInfo and Frame are meant for use only after npcpain_Events returned true; after false pInfo
    // may be null.
    anim_group* pGroup = nullptr;
    const anim_info* pInfo = nullptr;
    f32 Frame = 0.0f;
};

bool npcpain_Events(char_anim_player* p, npcpain_events& Out)
{
    if (!p)
        return false;
    // Only the base layer is read, so attack, grab and block volumes of other layers play no part
    // here. The result is false without a player, a group or a current animation.
    Out.pGroup = p->GetAnimGroup();
    Out.pInfo = Out.pGroup ? Out.pGroup->GetAnim(p->m_BaseLayer.m_iAnim) : nullptr;
    Out.Frame = p->m_BaseLayer.m_Frame;
    return Out.pInfo != nullptr;
}

// A character's melee blow (a staff's or a sword's, charged or not, or a
// creature's melee attack) and whether stone stands between the striker
// and the struck: the blow's sphere is tested against boxes alone, so a
// swing at a wall would reach whoever stands behind it. The line runs from
// box centre to box centre and meets the level's geometry (play surfaces
// and rigid instances), not other characters.
bool npcpain_IsMelee(s32 Type) { return Type == 1 || Type == 2 || Type == 4 || Type == 5 || Type == 7; }

bool npcpain_WallBetween(object* pStriker, object* pStruck)
{
    // The query runs on the shared g_CollisionMgr and replaces whatever was set up there, so don't
    // call this between another query's set-up and the reading of its results.
    const vector3 From = pStriker->GetBBox().GetCenter();
    const vector3 To = pStruck->GetBBox().GetCenter();
    g_CollisionMgr.LOSSetup(pStriker->GetGuid(), &From, &To, NPCPAIN_LEVEL_GEOMETRY);
    // Both characters are left out because the line starts and ends inside their boxes.
    g_CollisionMgr.IgnoreObject(pStriker->GetGuid());
    g_CollisionMgr.IgnoreObject(pStruck->GetGuid());
    // One contact already answers the question, so the query need not gather more.
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.CheckCollisions();
    return g_CollisionMgr.GetNumCollisions() > 0;
}

bool npcpain_InWindow(const anim_event& E, f32 Frame)
{
    // Both ends belong to the window and the frame may be fractional: for a window of 10 to 14,
    // frame 14.0 is inside and 14.5 is outside.
    return static_cast<f32>(E.GetInt(0)) <= Frame && Frame <= static_cast<f32>(E.GetInt(1));
}

// Whether an open block volume of the current animation reaches the sphere.
bool npcpain_BlockVolumeHit(char_anim_player* p, const vector3& Position, f32 Radius)
{
    npcpain_events Ev;
    if (!npcpain_Events(p, Ev))
        return false;
    for (s32 i = 0; i < Ev.pInfo->nEvents; i++)
    {
        // The group's event list is shared by its animations, so iEvent is added here, whereas
        // GetEventPosition below takes the index within the current animation.
        const anim_event* pEvent = Ev.pGroup->GetEvent(Ev.pInfo->iEvent + i);
        if (!pEvent || pEvent->GetInt(3) != NPCPAIN_EVENT_BLOCK || !npcpain_InWindow(*pEvent, Ev.Frame))
            continue;
        // The volume grows with the character and the pain's radius is added: a volume of 30 at
        // scale 1.5 against a pain of radius 10 reaches 30 * 1.5 + 10 = 55.
        const f32 Reach = pEvent->GetFloat(0) * p->m_Scale + Radius;
        if ((Position - p->GetEventPosition(i)).Length() <= Reach)
            return true;
    }
    return false;
}
} // namespace

object* NPCObject::GetPlayerObject()
{
    // GetPlayer comes first; the lookup by PLAYER_GUID is the fallback and can itself yield null,
    // so callers compare the result or test it.
    object* p = GetPlayer();
    return p ? p : g_ObjMgr.LockObject(PLAYER_GUID);
}

// Null puts the neutral table back, so s_pNpcHooks itself is never null. Only the pointer is kept:
// the caller's table must outlive its use.
void npc_SetWorldHooks(const npc_world_hooks* pHooks) { s_pNpcHooks = pHooks ? pHooks : &s_NpcHooksNeutral; }
Q_HOOK_TABLE(npc_world_hooks);
const npc_world_hooks& npc_GetWorldHooks() { return *s_pNpcHooks; }

//------------------------------------------------------------------ judging a pain

qbool NPCObject::OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7,
                        s32 Pain9, s32 Pain11)
{
    qcontext Scope("NPCObject::OnPain");
    (void)Pain5; // the player's share of an area pain
    // Judges the pain in steps, with the refusals that change nothing first. Up to the block test
    // a FALSE leaves the NPC as it was; later ones can leave a changed block flag and count, or a
    // restarted cool-down. Only a pain that passes every step reaches ApplyHit.
    const f32 Damage = Pain6;
    const f32 Force = static_cast<f32>(Pain7);
    const s32 Type = Pain9;
    const qbool bSkipTeam = Pain11 ? TRUE : FALSE;
    // 1. The source may be gone.
    object* pSource = Source ? g_ObjMgr.LockObject(Source) : nullptr;
    const qbool bFromPlayer = npcpain_IsPlayer(Source, pSource);
    // 2. Cool-down.
    if (m_CreatureType == 76)
    {
        // This type waits 0.5 s whoever strikes. The others wait 0.2 s, but a player's hit passes
        // if the last counted pain was not the player's: 0.1 s after another creature's blow the
        // player still lands one, while a second blow by the player is refused.
        if (m_TimeSincePain < NPCPAIN_SCARECROW_COOLDOWN)
            return FALSE;
    }
    else if (m_TimeSincePain < NPCPAIN_COOLDOWN && ((pSource && !bFromPlayer) || m_bLastPainFromPlayer))
        return FALSE;
    // 3. Neutral, self-inflicted or dead.
    if (m_Team == 0 || Source == GetGuid() || !(m_HitPoints > 0.0f))
        return FALSE;
    // 4. Teams.
    if (!bSkipTeam && pSource && pSource->IsCharacter())
    {
        // Team 1 spares its own members whatever their category. Any other team spares only
        // members of the same category, so two characters of team 2 with different categories can
        // hurt each other. Pain11 switches both rules off.
        const CharacterObject* pChar = static_cast<const CharacterObject*>(pSource);
        if (m_Team == 1 && pChar->GetTeam() == 1)
            return FALSE;
        if (pChar->GetTeam() == m_Team && pChar->GetCreatureCategory() == m_CreatureCategory)
            return FALSE;
    }
    // A melee blow does not pass through stone.
    if (npcpain_IsMelee(Type) && pSource && pSource->IsCharacter() && npcpain_WallBetween(pSource, this))
        return FALSE;
    // 5.-6. The record.
    const vector3 At = pPosition ? *pPosition : GetPosition();
    // An invulnerable NPC still goes through blocking and the state's judgement, only with zero
    // damage in the record. Without a position the pain is placed at the NPC itself.
    PainInfo Pain(Source, At.x, At.y, At.z, Radius, m_bInvulnerable ? 0.0f : Damage, Force, Type);
    // The flag describes this pain alone, so the previous block must be cleared before the tests
    // that may set it again.
    SetControl(NPC_CF_BLOCKED, FALSE);
    char_anim_player* pPlayer = GetAnimPlayer();
    // 7. Block volumes of the current animation.
    if (pPlayer && pPlayer->GetAnimGroup() && npcpain_BlockVolumeHit(pPlayer, At, Radius))
    {
        // A hit on a block volume counts as contact by itself: it skips the body test and the
        // armour below and goes straight to the behaviour state.
        SetControl(NPC_CF_BLOCKED, TRUE);
        m_BlockCount++;
    }
    // 8. The body, a blocking animation, armour.
    if (!(m_ControlFlags & NPC_CF_BLOCKED))
    {
        // The pain was delivered by a coarser test, so a sphere that touches no bone is dropped
        // here as a miss.
        if (!HitTest(At, Radius))
            return FALSE;
        NPCAnimInfo* pAnim = m_pPhysController ? m_pPhysController->GetCurrentAnim() : nullptr;
        if (pAnim && (pAnim->m_Flags & NPCPAIN_ANIM_BLOCKING))
        {
            SetControl(NPC_CF_BLOCKED, TRUE);
            m_BlockCount++;
        }
        else if (m_ArmorFactor < 1.0f)
        {
            // Armour applies only to a blow that was not blocked, and only for factors below 1.
            // m_Damage is left alone; the factor travels in the record. Result 3 later picks the
            // stone sound in npcpain_ImpactSound.
            Pain.m_DamageFactor = m_ArmorFactor;
            Pain.m_BlockResult = 3;
            if (pSource && (Type == 1 || Type == 2))
            {
                const vector3 There = pSource->GetPosition();
                // The striker gets a pain of type 12 without damage, placed at its own position.
                // Only types 1 and 2 cause this answer, so an armoured striker does not send
                // another one back.
                pSource->OnPain(GetGuid(), &There, 1.0f, 0.0f, 0.0f, 1, NPCPAIN_TYPE_STUN, 0);
            }
        }
    }
    // 9. The behaviour state's judgement.
    if (!m_pStateController || !m_pStateController->OnPain(Source, Pain))
        return FALSE;
    // 10. The AI links hear of the hit.
    {
        // Sent once the state has accepted the pain, even if step 12 then refuses it. The amount
        // is the damage as received, before armour and without regard to invulnerability.
        obj_message M;
        M.type = MSG_DAMAGED;
        M.guid = GetGuid();
        M.guid2 = Source;
        M.param = Type;
        M.amount = Damage;
        npcpain_ToGlobals(M);
    }
    // 11.
    m_bLastPainFromPlayer = bFromPlayer;
    // The cool-down starts for every pain the state accepts, including one that step 12 drops for
    // lack of damage. A freeze passes step 12 even with zero damage.
    m_TimeSincePain = 0.0f;
    // 12. It hurts, or it freezes.
    if (!(Pain.m_Damage > 0.0f) && Pain.m_Type != NPCPAIN_TYPE_FREEZE)
        return FALSE;
    if (Pain.m_Type == NPCPAIN_TYPE_FREEZE)
    {
        // A new freeze sets the timer back to the full 10 s; it does not add to what is left.
        m_FreezeTimer = NPCPAIN_FREEZE_TIME;
        m_FreezeRamp = NPCPAIN_FREEZE_RAMP;
        InvalidateLighting(TRUE);
    }
    {
        // Tells NPCs and the player's type who struck whom: guid is this NPC, guid2 the attacker.
        obj_message M;
        M.type = MSG_TARGET_SPOTTED;
        M.guid = GetGuid();
        M.guid2 = Source;
        M.param = 1;
        qarray<s32> Characters;
        Characters.Append(NPC_TYPE_ID);
        Characters.Append(WEMBLE_TYPE);
        g_ObjMgr.SendMessageToTypes(Characters, &M);
    }
    // The source is looked up again instead of trusting pSource, because the state's judgement and
    // the messages above ran other code that may have removed it.
    if (Source && g_ObjMgr.LockObject(Source))
    {
        obj_message M;
        M.type = MSG_HIT_TARGET;
        M.guid = GetGuid();
        g_ObjMgr.SendMessage(Source, &M);
    }
    ApplyHit(Source, Pain);
    return TRUE;
}

qbool NPCObject::HitTest(const vector3& Position, f32 Radius)
{
    // The body is a set of spheres, one around each bone's position. Without an animation group
    // there are no bones and nothing can be hit.
    char_anim_player* p = GetAnimPlayer();
    anim_group* pGroup = p ? p->GetAnimGroup() : nullptr;
    if (!pGroup)
        return FALSE;
    for (s32 i = 0; i < pGroup->m_nBones; i++)
    {
        const vector3 Bone = p->GetBonePos(i);
        const s32 Parent = pGroup->m_pBones[i].iParent;
        f32 r = NPCPAIN_BONE_RADIUS * p->m_Scale;
        // The radius is half the distance to the parent bone, so it follows the pose and scale:
        // bones 30 apart give 15, and a pain of radius 10 touches within 25. A bone without a
        // valid parent uses 20 times the scale.
        if (Parent >= 0 && Parent < pGroup->m_nBones)
            r = 0.5f * (Bone - p->GetBonePos(Parent)).Length();
        if ((Position - Bone).Length() <= r + Radius)
            return TRUE;
    }
    // With radius 0 the centre of the sphere itself must lie inside a block volume; OnPain has
    // already tried these volumes with the full radius.
    return npcpain_BlockVolumeHit(p, Position, 0.0f) ? TRUE : FALSE;
}

void NPCObject::OnNoise(guid Source, const vector3* pPosition, f32, s32, f32 Noise5)
{
    // Only the last argument and the position reach the senses; the radius and the other noise
    // value are not used. A noise without a position is heard at the NPC's own place.
    if (m_pSenseController)
        m_pSenseController->OnNoise(Source, pPosition ? *pPosition : GetPosition(), Noise5);
}

//------------------------------------------------------------------ a taken hit

void NPCObject::ApplyHit(guid Source, PainInfo& Pain)
{
    qcontext Scope("NPCObject::ApplyHit");
    // Carries out a hit without judging it: OnPain comes here after its tests, TakeHit directly.
    // The flinch voice comes before the damage, so the killing blow is voiced too, while an NPC
    // already at zero stays silent.
    object* pSource = Source ? g_ObjMgr.LockObject(Source) : nullptr;
    const qbool bFromPlayer = npcpain_IsPlayer(Source, pSource);
    // 1. The flinch voice.
    if (m_HitPoints > 0.0f)
        npcpain_Play(npcpain_FlinchVoice(m_CreatureType), &Pain.m_Position);
    // 2. The hit effect, 40 cm from the box centre towards the pain.
    vector3 FxAt = GetBBox().GetCenter();
    // The offset is horizontal only, so the effect stays at the height of the box centre. A pain
    // 100 units away along x moves it 40 that way; one directly above or below leaves it at the
    // centre, where the length test avoids a division by zero.
    vector3 Toward(Pain.m_Position.x - FxAt.x, 0.0f, Pain.m_Position.z - FxAt.z);
    const f32 Len = Toward.Length();
    if (Len > 0.0f)
        FxAt += Toward * (NPCPAIN_HIT_FX_OFFSET / Len);
    // The default also covers armour (result 3), so a type 1 blow shows HitGlinder only when its
    // result is 0.
    const char* pFx = "HitStick";
    if (Pain.m_Type == 1 && Pain.m_BlockResult == 0)
        pFx = "HitGlinder";
    else if (Pain.m_BlockResult == 2)
        pFx = "Sparks";
    npcpain_Effect(pFx, FxAt, NPCPAIN_HIT_FX_SCALE);
    // 3. The player feels its hit.
    if (pSource && pSource == GetPlayerObject() && s_pNpcHooks->FlashPlayerPickupLight)
        s_pNpcHooks->FlashPlayerPickupLight();
    if (Source == PLAYER_GUID && s_pNpcHooks->RumblePlayer)
        s_pNpcHooks->RumblePlayer(Pain.m_BlockResult == 0 ? 5 : 6, 1.0f);
    // 4. Frost and fire on the bones.
    if (Pain.m_Type == NPCPAIN_TYPE_FREEZE)
        EmitBoneEffects("Freeze");
    else if (Pain.m_Type == NPCPAIN_TYPE_FIRE)
        EmitBoneEffects("Burn");
    // 5. The impact sound.
    qbool bArmed = FALSE;
    if (pSource && pSource->IsCharacter())
        bArmed = static_cast<CharacterObject*>(pSource)->HasWeapon();
    const char* pImpact = npcpain_ImpactSound(Pain.m_Type, Pain.m_BlockResult, bArmed);
    // Against these four types an armed blow swaps its sound for the blade one three times in
    // four, whatever the block result was.
    if ((Pain.m_Type == 0 || Pain.m_Type == 7) && bArmed && npcpain_In(m_CreatureType, {29, 89, 90, 91}) &&
        q_frand(0.0f, 1.0f) < 0.75f)
        pImpact = "EnemyBladeImpactEnemyBlade";
    const vector3 Me = GetPosition();
    npcpain_Play(pImpact, &Me);
    // 6. The damage.
    m_HitPoints -= Pain.GetFinalDamage();
    // Rewritten by every hit, so at removal it tells whether the last hit was the player's, not
    // whether the player ever struck. RemoveFromPlay hands it to the courage pickups.
    SetControl(NPC_CF_HIT_BY_PLAYER, Source == PLAYER_GUID);
    // 7. Death, and the player counts its kill.
    if (!(m_HitPoints > 0.0f))
    {
        OnDeath();
        if (bFromPlayer)
        {
            // Each kill adds item 178 and one more by the weapon in hand: 179 for weapon 1, 180
            // for weapon 2, 181 for anything else or without the hook.
            g_WembleInventory.AddItem(178);
            const s32 Weapon = s_pNpcHooks->GetPlayerWeaponInHand ? s_pNpcHooks->GetPlayerWeaponInHand() : 0;
            g_WembleInventory.AddItem(Weapon == 1 ? 179 : Weapon == 2 ? 180 : 181);
        }
    }
    // 8. Knock-back.
    if (m_SkidFactor * Pain.m_Force > 0.0f && HasAbility(10) && m_pPhysController)
    {
        // The skid factor only decides whether there is a skid; its size does not scale the push
        // here. With force 80 and a pain 100 away on the minus x side, Dir is (1, 2, 0) and the
        // skid (80, 160, 0) for 0.75 s. A fatal hit can start one too.
        const vector3 D = Me - Pain.m_Position;
        const f32 d = D.Length();
        const f32 Inv = d > 0.0f ? 1.0f / d : 0.0f;
        vector3 Dir(D.x * Inv, NPCPAIN_SKID_LIFT, D.z * Inv);
        // A distance tiny enough to make 1/d overflow would give an endless push, so the NPC is
        // thrown straight up instead. A distance of exactly zero ends the same way through Inv =
        // 0.
        if (!std::isfinite(Inv))
            Dir = vector3(0.0f, NPCPAIN_SKID_LIFT, 0.0f);
        m_pPhysController->StartSkid(Dir * Pain.m_Force, NPCPAIN_SKID_TIME);
    }
}

//------------------------------------------------------------------ death and return

void NPCObject::OnDeath()
{
    qcontext Scope("NPCObject::OnDeath");
    // Ends behaviour and asks for the dead physics state, but removes nothing: the corpse stays in
    // play until AdvanceDeathTimer calls RemoveFromPlay. The current state is gone afterwards,
    // which Respawn must make good.
    if (m_pStateController)
        m_pStateController->ExitCurrentState();
    if (m_pPhysController)
        m_pPhysController->SetDesiredPhysState(PHYS_DEAD);
    if (IsBoss())
    {
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
        npcpain_HideBossMeter();
    }
    obj_message M;
    M.type = MSG_NPC_DIED;
    M.guid = GetGuid();
    npcpain_ToGlobals(M);
}

void NPCObject::AdvanceDeathTimer(f32 DeltaTime)
{
    qcontext Scope("NPCObject::AdvanceDeathTimer");
    if (m_HitPoints > 0.0f)
        return;
    // 1. A death cinema holds the corpse until it has played.
    object* pCinema = m_DeathCinemaGuid ? g_ObjMgr.LockObject(m_DeathCinemaGuid) : nullptr;
    if (pCinema)
    {
        // The first step starts the cinema and leaves the timer alone; later steps count only once
        // another cinema, or none, is active. The effect and the removal thus come 0.1 s and 0.4 s
        // after it ends. If the cinema object can't be found, the timer runs at once.
        if (!(m_StatusFlags & NPC_SF_DEATH_CINEMA_STARTED))
        {
            cinema::Start(pCinema);
            SetStatus(NPC_SF_DEATH_CINEMA_STARTED, TRUE);
        }
        else if (cinema::GetActiveCinema() != m_DeathCinemaGuid)
            m_DeathTimer += DeltaTime;
    }
    else
        m_DeathTimer += DeltaTime;
    // 2. The death effect and sound.
    if (m_DeathTimer >= NPCPAIN_DEATH_FX_TIME && (m_ControlFlags & NPC_CF_DEATH_FX_PENDING) &&
        (m_ControlFlags & NPC_CF_DEATH_FX_ENABLED))
    {
        // Clearing the pending flag makes the effect fire once per life; Respawn sets it again.
        SetControl(NPC_CF_DEATH_FX_PENDING, FALSE);
        const bbox& Box = GetBBox();
        const f32 h = Box.Max.y - Box.Min.y;
        // The effect sits half the box height above the position and scales with that height: a
        // box 180 tall gives an offset of 90 and a scale of 1.8.
        npcpain_Effect(m_DeathFx.Get(), GetPosition() + vector3(0.0f, h * 0.5f, 0.0f), h * 0.01f);
        npcpain_Play(m_DeathAudio.Get(), nullptr);
    }
    // 3. Out of play.
    if (m_DeathTimer >= NPCPAIN_REMOVE_TIME || (m_StatusFlags & NPC_SF_DIE_IMMEDIATELY))
        RemoveFromPlay();
}

void NPCObject::RemoveFromPlay()
{
    qcontext Scope("NPCObject::RemoveFromPlay");
    // Pickups appear only while the player lives. They are spawned before the corpse is moved, so
    // that they lie where the NPC died.
    const qbool bPlayerAlive = s_pNpcHooks->IsPlayerAlive ? s_pNpcHooks->IsPlayerAlive() : wemble_IsAlive();
    if (bPlayerAlive && s_pNpcHooks->SpawnCouragePickups)
        s_pNpcHooks->SpawnCouragePickups(m_CouragePoints, GetPosition(), GetGuid(),
                                         (m_ControlFlags & NPC_CF_HIT_BY_PLAYER) ? TRUE : FALSE);
    if (IsBoss())
    {
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
        npcpain_HideBossMeter();
    }
    const vector3 P = GetPosition();
    // Sinks the corpse out of sight unless that would reach the floor limit: from 100 it goes to
    // -4900, while at -85000 the target of -90000 is not above the limit and it stays.
    if (P.y - NPCPAIN_REMOVE_DROP > NPCPAIN_FLOOR)
        Move(vector3(P.x, P.y - NPCPAIN_REMOVE_DROP, P.z), FALSE);
    SetControl(NPC_CF_REMOVED, TRUE);
    if (m_pStateController)
        m_pStateController->Stop();
    if (char_anim_player* p = GetAnimPlayer())
        p->FreeBoneCache();
}

void NPCObject::Respawn()
{
    qcontext Scope("NPCObject::Respawn");
    if (m_pStateController)
    {
        // Clears all flags and then marks the queue empty, so nothing queued before the death is
        // carried into the new life.
        m_pStateController->ClearFlags(0xFFFFFFFFu);
        m_pStateController->SetFlags(SC_FLAG_QUEUE_EMPTY);
        // Death left the behaviour state; without a new one the NPC would
        // come back and never act again: it starts over from its first state.
        if (!m_pStateController->GetCurrentState())
            m_pStateController->Reset();
    }
    if (m_pPhysController)
        m_pPhysController->Reset();
    m_DeathTimer = 0.0f;
    const vector3 P = GetPosition();
    // Only the height is changed, and only for an NPC at or below -80000; x and z are kept.
    if (P.y <= NPCPAIN_RESPAWN_BELOW)
        Move(vector3(P.x, NPCPAIN_RESPAWN_HEIGHT, P.z), FALSE);
    // Health goes back to the maximum, and the two flags that death uses up are rearmed, so the
    // death cinema and the death effect can play again next time.
    m_HitPoints = m_MaxHitPoints;
    SetStatus(NPC_SF_DEATH_CINEMA_STARTED, FALSE);
    SetControl(NPC_CF_REMOVED, FALSE);
    SetControl(NPC_CF_DEATH_FX_PENDING, TRUE);
    SetRunAI(TRUE);
}

//------------------------------------------------------------------ the HUD meter

void NPCObject::AdvanceHealthMeter()
{
    AIState* pState = m_pStateController ? m_pStateController->GetCurrentState() : nullptr;
    const qbool bStateControl = (m_ControlFlags & NPC_CF_DO_STATE_CONTROL) ? TRUE : FALSE;
    // 1. A boss shows its meter while it is aware and awake.
    if (IsBoss() && bStateControl && pState && pState->IsAware() && !(m_ControlFlags & NPC_CF_ASLEEP))
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, TRUE);
    else
    {
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
        npcpain_HideBossMeter();
    }
    // 2.
    if (!(m_ControlFlags & NPC_CF_DRAW_HEALTH_METER) && !(m_StatusFlags & NPC_SF_HEALTH_METER_SHOWN))
        return;
    // 3. Value, meter and blink flag.
    s32 Value = q_TruncClamp(GetHealthFraction() * 100.0f, -100000, 100000);
    // Meter 1 is the ordinary one. Types 97 and 95 are tested before the boss case, so they keep
    // meters 0 and 3 even while the boss flag is shown, and they never blink.
    s32 Meter = 1;
    s32 Flag = 0;
    if (m_CreatureType == 97)
        Meter = 0;
    else if (m_CreatureType == 95)
        Meter = 3;
    else if (m_StatusFlags & NPC_SF_HEALTH_METER_SHOWN)
    {
        Meter = NPCPAIN_BOSS_METER;
        Flag = pState ? (pState->IsHealthMeterBlinking() ? 1 : 0) : 0;
        if (!bStateControl || (pState && !pState->IsAware()))
        {
            Value = -1;
            Flag = 0;
            SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
        }
    }
    // 4.
    if (s_pNpcHooks->SetCharacterMeter)
        s_pNpcHooks->SetCharacterMeter(Value, Meter, Flag);
}

//------------------------------------------------------------------ the NPC's attacks

void NPCObject::EmitPain()
{
    qcontext Scope("NPCObject::EmitPain");
    char_anim_player* p = GetAnimPlayer();
    npcpain_events Ev;
    if (!npcpain_Events(p, Ev))
        return;
    // An event acts in every step in which the current frame lies in its window, so one swing can
    // emit its pain several times. An NPC that is struck limits this with the cool-down in OnPain.
    for (s32 i = 0; i < Ev.pInfo->nEvents; i++)
    {
        const anim_event* pEvent = Ev.pGroup->GetEvent(Ev.pInfo->iEvent + i);
        if (!pEvent || !npcpain_InWindow(*pEvent, Ev.Frame))
            continue;
        const s32 Kind = pEvent->GetInt(3);
        if (Kind != NPCPAIN_EVENT_ATTACK && Kind != NPCPAIN_EVENT_GRAB)
            continue;
        const vector3 At = p->GetEventPosition(i);
        f32 Radius = pEvent->GetFloat(0);
        const s32 Force = static_cast<s32>(NPCPAIN_ATTACK_FORCE);
        if (Kind == NPCPAIN_EVENT_GRAB)
        {
            // A grab does no damage, uses the radius unscaled and is not counted in m_HitsLanded.
            g_ObjMgr.ApplyPain(GetGuid(), &At, Radius, 0.0f, 0.0f, Force, 0x9, 0, 0, 0);
            continue;
        }
        // Scale only enlarges an attack: at 2 a radius of 30 becomes 60, at 0.5 it stays 30.
        if (p->m_Scale > 1.0f)
            Radius *= p->m_Scale;
        // The first value is the player's share, the second what others take. Category 5 is tested
        // first and wins over the type, giving 2 and 0; type 41 gives 8 and 0, type 42 gives 2 and
        // 0, type 65 gives 2 and 25.
        f32 PlayerDamage = 2.0f, Damage = 1.0f;
        if (m_CreatureCategory == 5)
            Damage = 0.0f;
        else if (m_CreatureType == 41)
        {
            PlayerDamage = 8.0f;
            Damage = 0.0f;
        }
        else if (m_CreatureType == 42)
            Damage = 0.0f;
        else if (m_CreatureType == 65)
            Damage = 25.0f;
        if (g_ObjMgr.ApplyPain(GetGuid(), &At, Radius, PlayerDamage, Damage, Force, 0x7, 0, 0, 0))
            m_HitsLanded++;
        // Types 41 and 42 may add a second pain of type 0xF at the same place. The chance is
        // rolled anew in each step of the window, whether or not the first pain hit, and the extra
        // pain does not count as a landed hit.
        if (m_CreatureCategory != 5 && m_CreatureType == 41 && q_irand(0, 100) < 75)
            g_ObjMgr.ApplyPain(GetGuid(), &At, Radius, 6.0f, 6.0f, Force, 0xF, 0, 0, 0);
        else if (m_CreatureCategory != 5 && m_CreatureType == 42 && q_irand(0, 100) < 50)
            g_ObjMgr.ApplyPain(GetGuid(), &At, Radius, 2.0f, 5.0f, Force, 0xF, 0, 0, 0);
    }
}
