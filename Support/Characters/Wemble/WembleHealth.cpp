// The player's health and pain: the one health change every damage goes
// through (vigor first, chapter 0 spared, death at exactly 0), the pain entry
// point with its stun, web, poison, mine-cart and block rules, and the poison
// ticks with their layer animation.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace
{
enum : s32
{
    WHLT_PAIN_UNKNOWN = 0,
    WHLT_PAIN_SPIDER = 10,
    WHLT_PAIN_STUN = 12,
    WHLT_PAIN_POISON = 15,
    WHLT_PAIN_ENV_POISON = 17,
};

// The level's globals hear of every hit the player took: who, by whom, of
// which type and how much.
void whlt_TellGlobals(guid Player, guid Source, s32 PainType, f32 Damage)
{
    const wemble_objects& O = wembleobjects_Get();
    if (!O.SendToGlobals)
        return;
    obj_message M;
    M.type = MSG_DAMAGED;
    M.guid = Player;
    M.guid2 = Source;
    M.param = PainType;
    M.amount = Damage;
    O.SendToGlobals(&M);
}

qbool whlt_EquipPlays(wemble* p, const char* pName)
{
    // The equip track is shared by the weapon and poison animations, so the name tells which one
    // runs.
    anim_track_controller& T = p->m_EquipTrack;
    if (T.m_iAnim < 0 || T.m_bStopped)
        return FALSE;
    const anim_info* pInfo = T.GetAnimInfo();
    return pInfo && q_stricmp(pInfo->Name, pName) == 0 ? TRUE : FALSE;
}
} // namespace

f32 wemble::GetHealth() const { return g_WembleInventory.GetItemCount("Health"); }
f32 wemble::GetVigorHealth() const { return g_WembleInventory.GetItemCount("Vigor Health"); }

s32 wemble::ModifyHealthBy(s32 Delta)
{
    // Returns 1 when invulnerability refuses damage, 27 during a death fall and 0 once the change
    // is applied. Healing passes the invulnerability test.
    if (wembleworld_IsInvulnerable() && Delta < 0)
        return 1;
    if (m_CurrentState == STATE_DEATH_FALL || m_NextState == STATE_DEATH_FALL)
        return 27;
    const s32 iHealth = g_WembleInventory.FindItem("Health");
    const s32 iVigor = g_WembleInventory.FindItem("Vigor Health");
    const f32 OldH = g_WembleInventory.GetItemCount(iHealth);
    const f32 OldV = g_WembleInventory.GetItemCount(iVigor);
    f32 h = OldH, v = OldV;
    // While vigor is above 0 it takes the whole change, healing included, and only damage it can't
    // cover goes on to health: vigor 5 with Delta -8 leaves -3, so health loses 3.
    if (v > 0.0f)
    {
        v += static_cast<f32>(Delta);
        Delta = v < 0.0f ? static_cast<s32>(v) : 0;
    }
    if (wembleworld_Chapter() != 0 && Delta != 0)
    {
        // The clamp makes the exact comparison with 0 below reliable. A player already in
        // STATE_DEATH_WATER keeps that death instead of getting STATE_DEATH.
        h = std::clamp(h + static_cast<f32>(Delta), 0.0f, g_WembleInventory.GetMaxHealth());
        if (h == 0.0f && m_CurrentState != STATE_DEATH_WATER)
            WEMBLE_CHANGE_STATE(this, STATE_DEATH);
    }
    g_WembleInventory.SetItemCount(iHealth, h);
    g_WembleInventory.SetItemCount(iVigor, v);
    g_WembleInventory.AddItemCount("DTS_TYPE9", OldH - h);
    g_WembleInventory.AddItemCount("DTS_TYPE10", OldV - v);
    return 0;
}

// The object manager's pain call, in the order every pain source uses:
// radius (kept whole as the last pain value), the player's damage, the damage
// per poison tick, the force (for poison the poison time in seconds), the pain
// type and a flag the player does not use.
qbool wemble::OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                     s32)
{
    // Casting a float that is NaN or too big for an s32 is undefined in C++, so such a radius is
    // stored as 0.
    const s32 Value = q_IsValid(Radius) && std::fabs(Radius) < 2.0e9f ? static_cast<s32>(Radius) : 0;
    return TakePain(Source, pPosition, Value, Pain5, Pain6, static_cast<f32>(Pain7), Pain9);
}

qbool wemble::TakePain(guid Source, const vector3* pPosition, s32 Value, f32 Damage, f32 PoisonTick, f32 Force,
                       s32 PainType)
{
    // 1. Dropped during death, conversations and cinema control.
    if (m_CurrentState == STATE_DEATH || m_CurrentState == STATE_CONVERSATION_LISTEN ||
        m_CurrentState == STATE_CONVERSATION_TALK || m_bUnderCinemaControl)
        return TRUE;
    const vector3 Me = GetPosition();
    // Without a position the hit is placed at the player himself, so the directions computed from
    // it below have zero length.
    const vector3 PainPos = pPosition ? *pPosition : Me;
    object* pSource = Source ? g_ObjMgr.LockObject(Source) : nullptr;
    // 2. Stun.
    if (PainType == WHLT_PAIN_STUN)
    {
        WEMBLE_CHANGE_STATE(this, STATE_BLOCKED);
        return TRUE;
    }
    // 3. Spider webs make the player visible for a while.
    if (PainType == WHLT_PAIN_SPIDER)
    {
        // There is no return here: a web also goes on as a general hit. Like poison, it acts
        // before the hit delay test, so it works even when that test drops the hit.
        m_fForcedVisibleTime = m_pTuning->m_fWebVisibleTime;
        AddWebHit(PainPos);
    }
    // 4. Poison takes hold only without vigor.
    if ((PainType == WHLT_PAIN_POISON || PainType == WHLT_PAIN_ENV_POISON) && GetVigorHealth() == 0.0f)
    {
        // New poison replaces the old time and damage instead of adding to them, and its first
        // tick comes one full interval later.
        m_fPoisonTime = Force;
        m_bIsPoisoned = 1;
        m_fPoisonDelay = m_pTuning->m_fPoisonInterval;
        m_fPoisonDamage = PoisonTick;
        m_Sounds.PlayFlinchVox();
    }
    // 5. A mine cart knocks the player aside.
    if (PainType == WHLT_PAIN_UNKNOWN && pSource && pSource->GetName() && strncasecmp(pSource->GetName(), "MineCart", 8) == 0)
    {
        // The push is the ground direction from the pain to the player, turned a quarter circle to
        // a random side: (0, 0, 1) with the positive turn gives (1, 0, 0). This branch returns
        // before the hit delay is tested or raised.
        vector3 Dir(Me.x - PainPos.x, 0.0f, Me.z - PainPos.z);
        const f32 Turn = q_irand(0, 100) > 49 ? 1.5707964f : -1.5707964f;
        f32 s, c;
        q_sincos(Turn, &s, &c);
        vector3 Side(Dir.x * c + Dir.z * s, 0.0f, Dir.z * c - Dir.x * s);
        if (!Side.SafeNormalize())
            Side = vector3(0.0f, 0.0f, 1.0f);
        m_vVelocity = Side * 2000.0f;
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
        wembleworld_FireEffect("HitStick", Me);
        m_Sounds.PlayHitSound(0);
        m_Sounds.Rumble(WEMBLE_RUMBLE_HIT, 1.0f);
        whlt_TellGlobals(GetGuid(), Source, PainType, Damage);
        ModifyHealthBy(-static_cast<s32>(Damage));
        return TRUE;
    }
    // 6. A general hit: friendly NPCs never hurt, and one hit counts per half second.
    if (pSource && pSource->GetType() == NPC_TYPE_ID && pSource->IsCharacter() &&
        !IsEnemy(static_cast<CharacterObject*>(pSource)))
        return TRUE;
    if (m_fHitDelay > 0.0f)
        return TRUE;
    vector3 Toward(PainPos.x - Me.x, 0.0f, PainPos.z - Me.z);
    if (Toward.SafeNormalize())
        Toward *= Force;
    // The effect sits Force units from the player towards the pain, at the pain's height: player
    // at the origin, pain at (300, 120, 0) and Force 50 give (50, 120, 0).
    const vector3 FxPos(Me.x + Toward.x, PainPos.y, Me.z + Toward.z);
    if (!m_bUsingStone && (IsAnimPlaying("GLINDER_TARG_BACK") || IsAnimPlaying("STAFF_TARG_BACK") ||
                           IsAnimPlaying("STAFF_BLOCK") || IsAnimPlaying("GLINDER_BLOCK")))
    {
        // A blocked hit goes on with damage 0: it still raises the hit delay, sets the pending
        // pain and reaches the globals, but it takes no health and the source gets no
        // MSG_HIT_TARGET.
        Damage = 0.0f;
        m_Sounds.PlayGlinderHitsBlade();
        wembleworld_FireEffect("Sparks", FxPos);
        m_Sounds.Rumble(WEMBLE_RUMBLE_BLOCKED, 1.0f);
    }
    else
    {
        wembleworld_FireEffect("HitStick", FxPos);
        m_Sounds.PlayHitSound(PainType);
        m_Sounds.Rumble(WEMBLE_RUMBLE_HIT, 1.0f);
    }
    m_fHitDelay += 0.5f;
    m_vLastPainPos = PainPos;
    m_LastPainValue = Value;
    m_fLastPainDamage = Damage;
    m_fLastPainForce = Force;
    m_bPainPending = 1;
    whlt_TellGlobals(GetGuid(), Source, PainType, Damage);
    // The cast drops the fraction, so 7.9 takes 7 and damage below 1 takes nothing.
    ModifyHealthBy(-static_cast<s32>(Damage));
    m_fBlinkDelay = 0.0f;
    // The source learns that its hit did damage (a deleted source hears nothing).
    if (Damage > 0.01f && Source && g_ObjMgr.LockObject(Source))
    {
        obj_message M;
        M.type = MSG_HIT_TARGET;
        M.guid = GetGuid();
        g_ObjMgr.LockObject(Source)->OnMessage(&M);
    }
    return TRUE;
}

void wemble::UpdatePoison()
{
    const f32 dt = m_fDeltaTime;
    const qbool bDue = m_fPoisonTime > 0.0f && m_fPoisonDelay <= 0.0f;
    qbool bTick = FALSE;
    // In these states, and while equip_weapon plays, a due tick does its damage without touching
    // the track; starting damage_poison would cut the weapon animation off.
    const s32 S = m_CurrentState;
    if (S == STATE_EDGE_GRAB || S == STATE_EDGE_PULLUP || S == STATE_EDGE_DROP_OFF || S == STATE_CHAIN_ATTACK ||
        S == STATE_TARG_STRAFEATTACK || S == STATE_ROPE_CLIMB || S == STATE_HOISTING ||
        whlt_EquipPlays(this, "equip_weapon"))
        bTick = bDue;
    else
    {
        anim_track_controller& T = m_EquipTrack;
        // Otherwise a due tick waits until damage_poison has ended. If the group has no such
        // animation, the damage still comes.
        if (!whlt_EquipPlays(this, "damage_poison"))
        {
            if (bDue)
            {
                anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
                const s32 i = pGroup ? pGroup->FindAnimIndex("damage_poison") : -1;
                if (i >= 0)
                {
                    T.SetAnim(i, 1.0f);
                    T.m_Frame = 0.0f;
                    T.m_nLoops = 0;
                    T.m_bStopped = 0;
                    T.SetWeight(0.0f);
                }
                bTick = TRUE;
            }
        }
        // Asked again rather than as an else, so an animation started just above gets its first
        // weight in the same step.
        if (whlt_EquipPlays(this, "damage_poison"))
        {
            // The weight rises by 3 per second through frame 4, is held at 1 until frame 24, then
            // falls at the same rate.
            f32 w = T.GetWeight();
            if (T.m_Frame <= 4.0f)
                w += 3.0f * dt;
            else if (T.m_Frame < 24.0f)
                w = 1.0f;
            else
                w -= 3.0f * dt;
            T.SetWeight(std::clamp(w, 0.0f, 1.0f));
            // The animation ends on its first loop or two frames early, at frame 28 of 30. Index
            // -1 makes whlt_EquipPlays false, which lets the next due tick start it again.
            if (T.m_nLoops > 0 || T.m_Frame >= static_cast<f32>(T.m_nFrames - 2))
            {
                T.m_iAnim = -1;
                T.m_Frame = 0.0f;
                T.m_nLoops = 0;
                T.SetWeight(0.0f);
            }
        }
    }
    if (bTick)
    {
        m_fPoisonDelay = m_pTuning->m_fPoisonInterval;
        const s32 Amount = static_cast<s32>(m_fPoisonDamage);
        // Poison does not go through TakePain, so neither a block nor the hit delay stops a tick,
        // while vigor gained since the poisoning still takes it first.
        ModifyHealthBy(-Amount);
        g_WembleInventory.AddItemCount("DTS_TYPE4", static_cast<f32>(Amount));
        m_Sounds.Rumble(WEMBLE_RUMBLE_POISON, 1.0f);
    }
    // Runs after the refill, so the step that ticks already counts towards the next interval.
    if (m_fPoisonTime > 0.0f && m_fPoisonDelay > 0.0f)
        m_fPoisonDelay -= dt;
    if (m_fPoisonTime <= 0.0f)
    {
        m_EquipTrack.m_iAnim = -1;
        m_EquipTrack.SetWeight(0.0f);
        ResetPoison();
    }
}

void wemble::ResetPoison()
{
    m_bIsPoisoned = 0;
    // An interval of 2 is used while no tuning is set. The poison time of 0 is what keeps
    // UpdatePoison from finding a tick due.
    m_fPoisonDelay = m_pTuning ? m_pTuning->m_fPoisonInterval : 2.0f;
    m_fPoisonTime = 0.0f;
    m_fPoisonDamage = 0.0f;
}
