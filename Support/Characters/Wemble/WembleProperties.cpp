// The player's properties, the ring of invisibility and its fades, the
// loudness NPCs hear, coin-pile noise, water contact with wading and
// drowning, and the hooks through which cinematics and conversations take
// and return control.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

//------------------------------------------------------------------ the ring

void wemble::SetInvisibleLook(qbool bOn)
{
    // A fade time of 0 marks a fade as not running, so this cancels both and UpdateFades leaves
    // the values set here alone.
    m_fAlphaFadeTime = m_fEffectFadeTime = 0.0f;
    m_BodyAlpha = bOn ? 128 : 255;
    m_fInvisibleEffect = bOn ? 1.0f : 0.0f;
    if (const wemble_world& W = wembleworld_Get(); W.SetInvisibleEffect)
        W.SetInvisibleEffect(m_fInvisibleEffect);
}

void wemble::SetInvisible(qbool bOn, qbool bImmediate)
{
    // Reduced to 0 or 1 so that the comparison with m_bInvisible holds for any nonzero input. A
    // request for the state already set ends here, even an immediate one, and leaves a running
    // fade to finish.
    bOn = bOn ? 1 : 0;
    if (bOn == m_bInvisible)
        return;
    m_bInvisible = bOn;
    if (bImmediate)
    {
        SetInvisibleLook(bOn);
        if (!bOn)
            m_Sounds.StopRingEffect(TRUE);
        return;
    }
    if (bOn)
    {
        m_fAlphaFrom = m_BodyAlpha;
        m_fAlphaTo = 128.0f;
        m_fAlphaFade = 0.0f;
        m_fAlphaFadeTime = m_pTuning->m_fInvisibleFadeTime;
        m_Sounds.StartRingEffect();
    }
    else
    {
        // Taking the ring off makes the body opaque at once; only the screen effect fades out.
        m_fAlphaFadeTime = 0.0f;
        m_BodyAlpha = 255;
        m_Sounds.StopRingEffect(FALSE);
    }
    // Starting from the current value avoids a jump when the ring is toggled in mid-fade: switched
    // off at 0.4, the effect runs from 0.4 to 0 over the full fade time.
    m_fEffectFrom = m_fInvisibleEffect;
    m_fEffectTo = bOn ? 1.0f : 0.0f;
    m_fEffectFade = 0.0f;
    m_fEffectFadeTime = m_pTuning->m_fInvisibleEffectFadeTime;
}

// The running fades of the body alpha and the ring's screen effect.
void wemble::UpdateFades()
{
    const f32 dt = m_fDeltaTime;
    if (m_fAlphaFadeTime > 0.0f)
    {
        // The clamp makes t reach exactly 1 on the last step, which lands on the target and ends
        // the fade. Adding 0.5 rounds before the cast truncates: halfway from 255 to 128 is 191.5,
        // stored as 192.
        m_fAlphaFade = std::min(m_fAlphaFade + dt, m_fAlphaFadeTime);
        const f32 t = m_fAlphaFade / m_fAlphaFadeTime;
        m_BodyAlpha = static_cast<u8>(m_fAlphaFrom + (m_fAlphaTo - m_fAlphaFrom) * t + 0.5f);
        if (t >= 1.0f)
            m_fAlphaFadeTime = 0.0f;
    }
    if (m_fEffectFadeTime > 0.0f)
    {
        m_fEffectFade = std::min(m_fEffectFade + dt, m_fEffectFadeTime);
        const f32 t = m_fEffectFade / m_fEffectFadeTime;
        m_fInvisibleEffect = m_fEffectFrom + (m_fEffectTo - m_fEffectFrom) * t;
        if (t >= 1.0f)
            m_fEffectFadeTime = 0.0f;
    }
}

// Forced visibility cancels the ring but not flying, which counts as unseen on its own.
qbool wemble::IsUnseen() { return ((m_bInvisible && !m_bForcedVisible) || m_CurrentState == STATE_FLY) ? TRUE : FALSE; }

//------------------------------------------------------------------ noise

void wemble::UpdateNoiseSource()
{
    object* pGround = m_GroundGuid ? g_ObjMgr.LockObject(m_GroundGuid) : nullptr;
    m_NoiseSourceGuid = 0;
    // The old flag is needed because a jump leaves the pile: noise begun on it lasts through the
    // jump, while a jump from quiet ground starts none. Landing on other ground clears it.
    const qbool bWasNoisy = m_bMakingNoise;
    const qbool bPile = pGround && (pGround->GetType() == RIGID_INSTANCE_TYPE || pGround->GetType() == PLAY_SURFACE_TYPE) &&
                        wembleworld_IsGoldPile(pGround);
    m_bMakingNoise = (bPile || (bWasNoisy && (m_CurrentState == STATE_JUMP || m_NextState == STATE_JUMP))) ? 1 : 0;
    // Restored on every call before the override, so the limit of 100 lasts only while noise is
    // being made. The value lives in the tuning m_pTuning points to, so other readers of that
    // tuning see it too.
    m_pTuning->m_fMaxSpeed = m_pTuning->m_fMaxSpeedDefault;
    if (m_bMakingNoise)
        m_pTuning->m_fMaxSpeed = 100.0f;
}

f32 wemble::GetNoiseLevel()
{
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    const s32 iAnim = GetCurrentAnim();
    // Two tables, one for noisy ground and one for the rest, because the same animation can have a
    // different level on each. A negative entry means not worked out yet; without a usable table
    // or index the level is computed on every call.
    f32* pCache = m_bMakingNoise ? m_pBoneNoiseB : m_pBoneNoiseA;
    const qbool bCache = pCache && pGroup && iAnim >= 0 && iAnim < m_nBoneNoise;
    if (bCache && pCache[iAnim] >= 0.0f)
        return pCache[iAnim];
    const char* pName = pGroup && iAnim >= 0 ? pGroup->GetAnim(iAnim)->Name : "";
    const qbool bNoisy = m_bMakingNoise;
    auto Is = [pName](std::initializer_list<const char*> Names) {
        for (const char* p : Names)
            if (q_stricmp(pName, p) == 0)
                return true;
        return false;
    };
    f32 Level = 0.0f;
    // The state decides first and the animation name second: the first group sets 0 without
    // looking at the animation, and the attack group gives 0.6 on any ground.
    switch (m_CurrentState)
    {
    case STATE_FLY:
    case STATE_JUMP:
    case STATE_FALL:
    case STATE_CLIMB_WALL:
    case STATE_EDGE_GRAB:
    case STATE_EDGE_PULLUP:
    case STATE_TARG_IDLE:
    case STATE_FIRST_PERSON_LOOK:
    case STATE_CLIMB_LADDER:
    case STATE_ROPE_CLIMB:
        Level = 0.0f;
        break;
    case STATE_LAND:
        if (Is({"STAFF_JUMP_STRIKE_LAND", "GLINDER_JUMP_STRIKE_LAND"}))
            Level = bNoisy ? 2.5f : 2.0f;
        else if (Is({"LAND_WEAPON", "LAND_NO_WEAPON"}))
            Level = bNoisy ? 1.0f : 0.65f;
        break;
    case STATE_CHAIN_ATTACK:
    case STATE_STONE_ATTACK:
    case STATE_TARG_STRAFEATTACK:
    case STATE_FORWARD_INAIR_ATTACK:
    case STATE_BLOCKED:
        Level = 0.6f;
        break;
    default:
        // Idling is silent unless the slide animation plays in that state; it then goes on to the
        // name tests and counts like walking.
        if (m_CurrentState == STATE_IDLE && !Is({"SLIDE_FLAT"}))
            break;
        // Walking and sneaking are silent on ordinary ground but give 0.8 on a pile; running goes
        // from 0.5 to 1.0. Pushing blocks and hard landings have one level for both.
        if (Is({"sneak_weapon", "sneak_no_weapon", "WALK_NO_WEAPON", "WALK_WEAPON", "SLIDE_FLAT", "CROUCH_SLIDE"}))
            Level = bNoisy ? 0.8f : 0.0f;
        else if (Is({"RUN_WEAPON", "RUN_NO_WEAPON", "TARG_JUMP", "GLINDER_TARG_BACK", "GLINDER_TARG_FORWARD",
                     "GLINDER_TARG_LEFT", "GLINDER_TARG_RIGHT", "STAFF_TARG_BACK", "STAFF_TARG_FORWARD",
                     "STAFF_TARG_LEFT", "STAFF_TARG_RIGHT", "GLINDER_TARG_JUMP_BACK", "GLINDER_TARG_JUMP_LEFT",
                     "GLINDER_TARG_JUMP_RIGHT", "STAFF_TARG_JUMP_BACK", "STAFF_TARG_JUMP_LEFT",
                     "STAFF_TARG_JUMP_RIGHT"}))
            Level = bNoisy ? 1.0f : 0.5f;
        else if (Is({"pole_slide"}))
            Level = bNoisy ? 1.2f : 1.0f;
        else if (Is({"PUSH_BLOCK_FORWARD", "PUSH_BLOCK_BACKWARD", "PUSH_BLOCK_LEFT", "PUSH_BLOCK_RIGHT",
                     "PUSH_BLOCK_FLIP"}))
            Level = 0.667f;
        else if (Is({"LAND_HARD", "LAND_HARD1"}))
            Level = 1.5f;
        break;
    }
    // The cache is per animation; states that force 0 are not cached (the same animation sounds elsewhere).
    if (bCache && m_CurrentState != STATE_IDLE && Level > 0.0f)
        pCache[iAnim] = Level;
    return Level;
}

//------------------------------------------------------------------ water

void wemble::Water_CheckForWater(const s32* pSelected, s32 Count)
{
    qcontext Scope("wemble::Water_CheckForWater");
    const qbool bWasIn = m_bInWater;
    const f32 OldEntry = m_fEntryDepth;
    m_bInWater = 0;
    m_fWaterDepth = 0.0f;
    const vector3 P = GetPosition();
    // Water sits above the character library: it is asked through the object base's water hooks.
    const obj_water_hooks* pHooks = obj_GetWaterHooks();
    for (s32 i = 0; i < Count && pHooks; i++)
    {
        object* pObj = g_ObjMgr.GetObjectBySlot(pSelected[i], TRUE);
        if (!pObj || pObj->GetType() != WATER_TYPE_ID)
            continue;
        if (!pHooks->IsPointInWater(pObj, P))
            continue;
        // No break follows: if the point lies in several waters, the last one in the selection
        // sets the depths.
        m_bInWater = 1;
        m_fWetFeetTime = m_pTuning->m_fFootprintTime;
        m_fWaterDepth = pHooks->GetDepth(pObj, P);
        // The bed below the surface: the entry depth.
        const vector3 Surface(P.x, P.y + m_fWaterDepth, P.z);
        // The ray covers 200 units down from the surface, and the hit time is used as a fraction
        // of it: a hit at 0.25 means a depth of 50. With no hit the depth stays at 200.
        const vector3 Bed = Surface - vector3(0.0f, 200.0f, 0.0f);
        g_CollisionMgr.RaySetup(GetGuid(), &Surface, &Bed, character_MoveMask(0));
        g_CollisionMgr.IgnoreObject(GetGuid());
        g_CollisionMgr.SetMaxCollisions(1);
        m_fEntryDepth = 200.0f;
        if (g_CollisionMgr.CheckCollisions())
            m_fEntryDepth = g_CollisionMgr.GetRecord(0).Time * 200.0f;
    }
    const wemble_tuning& T = *m_pTuning;
    // A splash belongs to the step of entry, and running or sneaking in makes none. With a shallow
    // depth of 40, an entry depth above 60 gives the large effect, above 40 the medium, and
    // anything else the small.
    if (m_bInWater && !bWasIn && m_CurrentState != STATE_RUN && m_CurrentState != STATE_SNEAK)
    {
        const char* pFx = m_fEntryDepth > 1.5f * T.m_fShallowWaterDepth ? "Wemble_Splash_Large"
                          : m_fEntryDepth > T.m_fShallowWaterDepth       ? "Wemble_Splash_Medium"
                                                                         : "Wemble_Splash_Small";
        wembleworld_FireEffect(pFx, P);
        m_Sounds.Play("WembleSplashWater");
    }
    // A jump out of deep enough water keeps the water state.
    if (!m_bInWater && bWasIn && m_CurrentState == STATE_JUMP && OldEntry >= T.m_fShallowWaterDepth)
    {
        m_bInWater = 1;
        m_fEntryDepth = OldEntry;
        // Returning here leaves the wade and drown timers as they were. Because m_bInWater is set
        // again, the next step sees bWasIn and the state holds for the rest of the jump.
        return;
    }
    if (m_fWaterDepth > T.m_fWadeDepth)
        m_fWadeTime += m_fDeltaTime;
    else
        m_fWadeTime = m_fDrownTime = 0.0f;
    if (m_fWaterDepth > T.m_fDeepWaterDepth && m_CurrentState != STATE_DEATH_WATER)
        WEMBLE_CHANGE_STATE(this, STATE_DEATH_WATER);
    // Drowning starts after one second beyond wading depth; a further second then brings the first
    // loss of 8 health, and more follow at that pace until he reaches shallower water, which
    // resets both timers.
    if (m_fWadeTime > 1.0f && m_CurrentState != STATE_DEATH_WATER && m_CurrentState != STATE_DEATH)
    {
        m_fDrownTime += m_fDeltaTime;
        if (m_fDrownTime > 1.0f)
        {
            m_Sounds.Play("WembleFlinchWater");
            // Subtracting instead of zeroing keeps the surplus: 1.02 becomes 0.02, so the pace
            // does not drift with the step length.
            m_fDrownTime -= 1.0f;
            WEMBLE_CHANGE_STATE(this, STATE_KNOCKBACK);
            ModifyHealthBy(-8);
            m_Sounds.Rumble(WEMBLE_RUMBLE_DROWNING, 1.0f);
            q_DebugMsg("DROWNING!!!\n");
        }
    }
}

//------------------------------------------------------------------ cinema hooks

void wemble::OnCinemaControlBegin(s32 Mode, s32)
{
    // A conversation or cinema taking him over while a line of his plays
    // holds him from now on: its end, not the line's, gives him back.
    m_bLineHoldsControl = 0;
    m_bUnderCinemaControl = 1;
    // Kept for OnCinemaControlEnd, StartSpeaking and StopSpeaking, which change states in mode 1
    // only. Other modes take control here without a state change and without switching input off.
    m_CinemaMode = Mode;
    if (Mode == 1)
    {
        if (m_CurrentState != STATE_HOISTING)
            WEMBLE_CHANGE_STATE(this, STATE_CONVERSATION_LISTEN);
        SetInputEnabled(FALSE);
        q_DebugMsg("CINEMA: Wemble Input set FALSE\n");
    }
}

void wemble::OnCinemaControlEnd(void* pArg)
{
    m_bLineHoldsControl = 0;
    m_bUnderCinemaControl = 0;
    // A hoist or a death must run on, so the return to idle is skipped for them.
    if (m_CinemaMode == 1 && m_CurrentState != STATE_HOISTING && m_CurrentState != STATE_DEATH)
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
    m_OldStates[0] = STATE_CONVERSATION_LISTEN;
    SetInputEnabled(TRUE);
    q_DebugMsg("CINEMA: Wemble Input set TRUE\n");
    m_GroundGuid = 0;
    CharacterObject::OnCinemaControlEnd(pArg);
}

// A line he says (an AI action's or a script's dialogue) takes control of him
// only when nothing else holds him. Said while a conversation or a cinema
// holds him, it leaves their mode alone and its end does not give him back:
// the conversation's end does, so he never stays in his listening pose.
void wemble::BeginLineControl()
{
    if (m_bUnderCinemaControl)
        return;
    OnCinemaControlBegin(0, 0);
    // Set after the call, because OnCinemaControlBegin clears this flag.
    m_bLineHoldsControl = 1;
}

void wemble::EndLineControl()
{
    // The flag is already clear if a cinema or conversation took over during the line or control
    // has ended, so a late or repeated call does nothing.
    if (m_bLineHoldsControl)
        OnCinemaControlEnd(nullptr);
}

void wemble::StartSpeaking(s32 Voice)
{
    // The talking pose is not put over a hoist or a pending cinematic state; the base class is
    // told of the voice in any case.
    if (m_CinemaMode == 1 && m_CurrentState != STATE_HOISTING && m_NextState != STATE_CINEMATIC)
        WEMBLE_CHANGE_STATE(this, STATE_CONVERSATION_TALK);
    CharacterObject::StartSpeaking(Voice);
}

void wemble::StopSpeaking()
{
    if (m_CinemaMode == 1 && m_CurrentState == STATE_CONVERSATION_TALK)
        WEMBLE_CHANGE_STATE(this, STATE_CONVERSATION_LISTEN);
    CharacterObject::StopSpeaking();
}

void wemble::HolsterWeapons()
{
    // Passes the slot that is already current, a call ReadyGlinder and ReadyStaff avoid.
    // m_LastWeapon takes -1 here, 0 for the glinder and 1 for the staff.
    g_WembleInventory.SelectWeaponSlot(g_WembleInventory.GetCurrentWeaponSlot());
    m_LastWeapon = -1;
    SetInvisible(FALSE, TRUE);
    m_bUsingGlinder = m_bGlinderInHand = m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
}

void wemble::ReadyGlinder()
{
    // Slot 0 goes with the glinder. The other weapons' flags are cleared as its own are set, so
    // one weapon at a time is in use, and the ring comes off without a fade.
    if (g_WembleInventory.GetCurrentWeaponSlot() != 0)
        g_WembleInventory.SelectWeaponSlot(0);
    m_LastWeapon = 0;
    SetInvisible(FALSE, TRUE);
    m_bUsingStaff = m_bStaffInHand = m_bUsingStone = m_bStoneInHand = 0;
    m_bUsingGlinder = m_bGlinderInHand = 1;
}

void wemble::ReadyStaff()
{
    if (g_WembleInventory.GetCurrentWeaponSlot() != 1)
        g_WembleInventory.SelectWeaponSlot(1);
    m_LastWeapon = 1;
    SetInvisible(FALSE, TRUE);
    m_bUsingGlinder = m_bGlinderInHand = m_bUsingStone = m_bStoneInHand = 0;
    m_bUsingStaff = m_bStaffInHand = 1;
}

//------------------------------------------------------------------ properties

void wemble::EnumerateProperties(prop_enum& List)
{
    CharacterObject::EnumerateProperties(List);
    g_WembleInventory.EnumerateProperties(List);
    for (const char* p : {"IsRingEquipped", "ForcedVisibility", "m_bUsingGlinder", "m_bUsingStaff", "m_bUsingStone",
                          "IsPoisoned", "m_bAttachedToPlatform", "LevelReset"})
        List.AddBool(p, 0);
    List.AddFloat("PoisonTime", 0, 1.17549435e-38f, 3.40282347e+38f);
    List.AddFloat("PoisonDelay", 0, 1.17549435e-38f, 3.40282347e+38f);
    List.AddRotation("Rotation", 0, radian3(-3.1415927f, -3.1415927f, -3.1415927f),
                     radian3(3.1415927f, 3.1415927f, 3.1415927f));
}

qbool wemble::SetProperty(const char* pName, const prop_query& Q)
{
    struct flag_prop
    {
        const char* pName;
        s32* pFlag;
    } Flags[] = {{"m_bUsingGlinder", &m_bUsingGlinder},
                 {"m_bUsingStaff", &m_bUsingStaff},
                 {"m_bUsingStone", &m_bUsingStone},
                 {"IsPoisoned", &m_bIsPoisoned}};
    // These flags are written directly: unlike ReadyGlinder and ReadyStaff, setting one neither
    // selects a slot nor clears the other weapons. A matching name with another kind of value is
    // refused at once and not passed on.
    for (const flag_prop& F : Flags)
        if (std::strcmp(pName, F.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_BOOL)
                return FALSE;
            *F.pFlag = Q.Data.Bool ? 1 : 0;
            return TRUE;
        }
    if (std::strcmp(pName, "IsRingEquipped") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        SetInvisible(Q.Data.Bool, TRUE);
        return TRUE;
    }
    if (strcasecmp(pName, "ForcedVisibility") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_bForcedVisible = 0;
        return TRUE;
    }
    // The two names first differ at index 6, T against D, and that letter picks the field.
    if (std::strcmp(pName, "PoisonTime") == 0 || std::strcmp(pName, "PoisonDelay") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        (pName[6] == 'T' ? m_fPoisonTime : m_fPoisonDelay) = Q.Data.Float;
        return TRUE;
    }
    // Refused before the base class or the inventory is asked: GetProperty reports both, but they
    // cannot be set from here.
    if (std::strcmp(pName, "m_bAttachedToPlatform") == 0 || std::strcmp(pName, "Rotation") == 0)
        return FALSE;
    if (std::strcmp(pName, "LevelReset") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // LevelReset is a command: only the kind of the value is checked, not the value. The
        // weapon in use is readied again so that slot and flags agree; the glinder is taken first
        // if both flags are set.
        if (m_bUsingGlinder)
        {
            ReadyGlinder();
            m_bGlinderGlow = 0;
            UpdateGlinderLights();
        }
        else if (m_bUsingStaff)
        {
            ReadyStaff();
            FadeGlinderLight();
        }
        // Without this the next trigger check would test the segment from the old position to the
        // new one and could cross planes in between.
        m_vLastPosition = GetPosition();
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
        return TRUE;
    }
    if (CharacterObject::SetProperty(pName, Q))
        return TRUE;
    m_bAttachedToPlatform = 0;
    return g_WembleInventory.SetProperty(pName, Q);
}

// Own names are tested first, then the base class, then the inventory, whose result is returned as
// it is. LevelReset has no stored value, so it reports just its kind.
qbool wemble::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut)
        return FALSE;
    if (std::strcmp(pName, "IsRingEquipped") == 0)
        pOut->SetBool(m_bInvisible);
    else if (strcasecmp(pName, "ForcedVisibility") == 0)
        pOut->SetBool(m_bForcedVisible);
    else if (std::strcmp(pName, "m_bUsingGlinder") == 0)
        pOut->SetBool(m_bUsingGlinder);
    else if (std::strcmp(pName, "m_bUsingStaff") == 0)
        pOut->SetBool(m_bUsingStaff);
    else if (std::strcmp(pName, "m_bUsingStone") == 0)
        pOut->SetBool(m_bUsingStone);
    else if (std::strcmp(pName, "IsPoisoned") == 0)
        pOut->SetBool(m_bIsPoisoned);
    else if (std::strcmp(pName, "PoisonTime") == 0)
        pOut->SetFloat(m_fPoisonTime);
    else if (std::strcmp(pName, "PoisonDelay") == 0)
        pOut->SetFloat(m_fPoisonDelay);
    else if (std::strcmp(pName, "m_bAttachedToPlatform") == 0)
        pOut->SetBool(m_bAttachedToPlatform);
    else if (std::strcmp(pName, "LevelReset") == 0)
        pOut->Kind = PROP_TYPE_BOOL;
    else if (prop_query::AnswerRotation(pName, *pOut, "Rotation", m_Rotation))
        return TRUE;
    else if (CharacterObject::GetProperty(pOut, pName))
        return TRUE;
    else
        return g_WembleInventory.GetProperty(pName, *pOut);
    return TRUE;
}
