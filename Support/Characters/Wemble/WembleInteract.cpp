// What the player may use this step: one candidate per kind (switch, chest,
// save pedestal, conversation partner, trigger, hoistable) found among the
// objects near it, the closest of all winning; the use button activates the
// winner. Also the exclamation markers and the USE state.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Gathers the guids of usable objects around the player each step, searches them kind by kind and
// lets a use press act on what is found. Interact_Update resets m_InteractGuid and
// m_fInteractDistSq, which the searches share, so an object must come closer than what earlier
// kinds have claimed. A kind is activated right after its search, and a success clears the button
// edges for the rest of the step. The guids that survive feed the markers, so ShowInteractMarkers
// relies on an earlier Interact_Update. The objects are reached through the hooks of
// wembleobjects_Get, which are tested for null before use.
constexpr f32 WINT_RANGE = 130.0f;
constexpr f32 WINT_HOIST_RANGE = 80.0f;

const wemble_objects& wint_O() { return wembleobjects_Get(); }

// The angle between the facing of Yaw and the horizontal direction d (0 when a length is 0).
f32 wint_FacingAngleTo(f32 Yaw, const vector3& d)
{
    const f32 L = std::sqrt(d.x * d.x + d.z * d.z);
    if (L <= 0.0f)
        return 0.0f;
    // Yaw 0 faces +Z and a quarter turn faces +X. With Yaw 0 and d = (3, 0, 4), L is 5, the cosine
    // 0.8 and the angle about 0.64 radians. The clamp keeps rounding from pushing the cosine past
    // 1, where the arc cosine has no value.
    const f32 c = std::clamp((q_sin(Yaw) * d.x + q_cos(Yaw) * d.z) / L, -1.0f, 1.0f);
    return q_acos(c);
}

// The extra condition of a kind, tested before any distance. A null hook lets switches and
// triggers through but rejects rigid instances, which count only when IsHoistable says so.
qbool wint_Extra(s32 Type, object* pObj, const vector3& PlayerPos)
{
    const wemble_objects& O = wint_O();
    switch (Type)
    {
    case SWITCH_TYPE: return O.Switch_CanToggle ? O.Switch_CanToggle(pObj) : TRUE;
    case TRIGGER_TYPE_ID: return O.Trigger_CanActivate ? O.Trigger_CanActivate(pObj, PlayerPos) : TRUE;
    case RIGID_INSTANCE_TYPE: return O.IsHoistable ? O.IsHoistable(pObj) : FALSE;
    default: return TRUE;
    }
}
} // namespace

//------------------------------------------------------------------ the checks

s32 wemble::Interact_Collect(guid* pOut, s32 Max)
{
    // A cube of 500 units a side. An object is collected when its box reaches into the cube, even
    // if its position lies outside; the tighter range tests come later.
    bbox Box;
    Box.Min = GetPosition() - vector3(250.0f, 250.0f, 250.0f);
    Box.Max = GetPosition() + vector3(250.0f, 250.0f, 250.0f);
    s32 n = 0;
    // Triggers, load, music and ambient-audio triggers, switches, chests, save pedestals, NPCs,
    // rigid instances (hoistables) and push boxes.
    for (s32 Type : {TRIGGER_TYPE_ID, LOAD_TRIGGER_TYPE_ID, MUSIC_TRIGGER_TYPE_ID, AMBIENT_AUDIO_TRIGGER_TYPE_ID, SWITCH_TYPE,
                      TREASURE_CHEST_TYPE, SAVE_PEDESTAL_TYPE, NPC_TYPE_ID, RIGID_INSTANCE_TYPE, PUSH_BOX_TYPE_ID})
    {
        const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
        // The test of n keeps pOut within Max. Once it is full the remaining types add nothing, so
        // types early in the list have first claim on the room. The loop is never left by a
        // return, so EndTypeLoop runs for each type.
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && n < Max; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            if (pObj && coll_BoxesOverlap(pObj->GetBBox(), Box))
                pOut[n++] = pObj->GetGuid();
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
    return n;
}

guid wemble::FindNearestInteractable(const guid* pSel, s32 Count, s32 Type, f32 Range, f32 AngleLimit)
{
    // The smaller of two squared limits: the kind's own range and the distance already claimed
    // this step. Range 130 gives 16900, but after a switch taken at 50 units the next kind starts
    // from 2500.
    f32 Best = std::min(Range * Range, m_fInteractDistSq);
    const vector3 P = GetPosition();
    const f32 Yaw = m_AnimPlayer.m_Yaw;
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSel[i]);
        if (!pObj || pObj->GetType() != Type || !wint_Extra(Type, pObj, P))
            continue;
        const vector3 d = pObj->GetPosition() - P;
        const f32 Flat = d.x * d.x + d.z * d.z;
        // Height only has to lie within a band of 100 units up or down; the distance itself is
        // measured on the ground plane. An equal distance loses to the earlier claim.
        if (std::fabs(d.y) >= 100.0f || Flat >= Best)
            continue;
        // Within 100 units (10000 squared) the facing does not matter. An object 120 units away
        // must also lie within AngleLimit of the player's facing.
        if (Flat < 10000.0f || wint_FacingAngleTo(Yaw, d) < AngleLimit)
        {
            m_InteractGuid = pSel[i];
            m_fInteractDistSq = Flat;
            return pSel[i];
        }
    }
    return 0;
}

// Goes through the whole list and keeps the closest NPC that has a triggered conversation or
// cinema, measured in three dimensions. It starts from m_fInteractDistSq, so it depends on the
// reset and the searches made before it in Interact_Update.
void wemble::Conversation_CheckForParticipants(const guid* pSel, s32 Count)
{
    qcontext Scope("wemble::Conversation_CheckForParticipants");
    const wemble_objects& O = wint_O();
    m_ConversationGuid = 0;
    f32 Best = m_fInteractDistSq;
    const f32 Range2 = m_pTuning->m_fConversationRange * m_pTuning->m_fConversationRange;
    for (s32 i = 0; i < Count; i++)
    {
        object* pNpc = g_ObjMgr.LockObject(pSel[i]);
        if (!pNpc || pNpc->GetType() != NPC_TYPE_ID)
            continue;
        const qbool bConversation = O.Npc_HasTriggeredConversation && O.Npc_HasTriggeredConversation(pNpc);
        const qbool bCinema = O.Npc_GetTriggeredCinema && O.Npc_GetTriggeredCinema(pNpc) != 0;
        if (!bConversation && !bCinema)
            continue;
        const vector3 d = pNpc->GetPosition() - GetPosition();
        const f32 s = d.LengthSquared();
        if (s >= Range2 || s >= Best)
            continue;
        const f32 NpcYaw = pNpc->GetRotation().Yaw;
        // The negated d points from the NPC to the player, so the sum is positive when he stands
        // in its front half. For an NPC at yaw 0 with the player 50 units along +Z, d.z is -50 and
        // the sum 50. Under cinema control the side does not matter.
        const qbool bInFront = q_sin(NpcYaw) * -d.x + q_cos(NpcYaw) * -d.z > 0.0f;
        if (bInFront || (O.Npc_IsUnderCinemaControl && O.Npc_IsUnderCinemaControl(pNpc)))
        {
            m_ConversationGuid = m_InteractGuid = pSel[i];
            Best = m_fInteractDistSq = s;
        }
    }
}

// Acts on the m_ConversationGuid left by Conversation_CheckForParticipants. A triggered
// conversation is preferred to a triggered cinema, and TRUE tells the caller that the press is
// used up.
qbool wemble::Conversation_CheckForStart()
{
    const wemble_objects& O = wint_O();
    if ((O.IsConversationParticipant && O.IsConversationParticipant(GetGuid())) ||
        m_CurrentState == STATE_CONVERSATION_LISTEN || m_CurrentState == STATE_CONVERSATION_TALK ||
        !m_ConversationGuid || !m_Input.UsePressed)
        return FALSE;
    object* pNpc = g_ObjMgr.LockObject(m_ConversationGuid);
    if (!pNpc)
        return FALSE;
    if (O.Npc_HasTriggeredConversation && O.Npc_HasTriggeredConversation(pNpc))
    {
        if (O.StartConversation && O.Npc_GetTriggeredConversation)
            O.StartConversation(O.Npc_GetTriggeredConversation(pNpc));
        return TRUE;
    }
    const guid Cinema = O.Npc_GetTriggeredCinema ? O.Npc_GetTriggeredCinema(pNpc) : 0;
    // A cinema whose object cannot be found leaves the press to the kinds that follow.
    if (Cinema && g_ObjMgr.LockObject(Cinema))
    {
        if (O.StartCinema)
            O.StartCinema(Cinema);
        return TRUE;
    }
    return FALSE;
}

// The shared activation of a kind's candidate.
qbool wemble::Interact_Activate(guid Candidate)
{
    const wemble_objects& O = wint_O();
    const s32 S = m_CurrentState;
    // A candidate of 0 ends here, so search results can be passed in unchecked. UsePressed is
    // already 0 after a success earlier in the step, which keeps one press from reaching a second
    // kind.
    if (S == STATE_FIRST_PERSON_LOOK || S == STATE_DEATH || S == STATE_DEATH_WATER || !Candidate ||
        !m_Input.UsePressed)
        return FALSE;
    object* pObj = g_ObjMgr.LockObject(Candidate);
    if (!pObj)
        return FALSE;
    switch (pObj->GetType())
    {
    case SWITCH_TYPE:
        if (O.Switch_Toggle)
            O.Switch_Toggle(pObj);
        return TRUE;
    case TREASURE_CHEST_TYPE:
        if (O.Chest_IsOpen && O.Chest_IsOpen(pObj))
            return FALSE;
        if (O.Chest_GetLockLevel && O.Chest_GetLockLevel(pObj) > 0)
        {
            // The page reports back later: keep the chest's GUID, never the object.
            m_LockPickChestGuid = Candidate;
            if (O.OpenPickLock)
                O.OpenPickLock(Candidate);
        }
        else if (O.Chest_Open)
            O.Chest_Open(pObj);
        return TRUE;
    case SAVE_PEDESTAL_TYPE:
        // The pedestal wants the save key as well as the use press; with a null hook it refuses.
        if (!O.SaveKeyWentDown || !O.SaveKeyWentDown())
            return FALSE;
        if (O.SavePedestal_Activate)
            O.SavePedestal_Activate(pObj, GetPosition(), m_AnimPlayer.m_Yaw);
        return TRUE;
    case TRIGGER_TYPE_ID:
    {
        if (O.Trigger_CanActivate && !O.Trigger_CanActivate(pObj, GetPosition()))
            return FALSE;
        const u32 Flags = O.Trigger_GetFlags ? O.Trigger_GetFlags(pObj) : 0;
        if (Flags & (1u << 6))
        {
            // The pop-up is up: its own keys (Return is also use) choose in it.
            if (m_bGivingItems || IsQuestItemPopupActive())
                return FALSE;
            m_ItemTriggerGuid = m_TriggerGuid;
            // Raised only around the pop-up call, so a call that gets back here in the meantime is
            // turned away by the test above. A full trigger opens nothing but still uses up the
            // press.
            m_bGivingItems = 1;
            if (!(O.Trigger_IsFull && O.Trigger_IsFull(pObj)) && O.OpenQuestItemPopUp)
                O.OpenQuestItemPopUp(m_ItemTriggerGuid);
            m_bGivingItems = 0;
            return TRUE;
        }
        if (Flags & (1u << 7))
        {
            if (O.Trigger_OnPressB)
                O.Trigger_OnPressB(pObj);
            return TRUE;
        }
        return FALSE;
    }
    case RIGID_INSTANCE_TYPE:
        if (!(O.IsHoistable && O.IsHoistable(pObj)))
            return FALSE;
        if (Hoist_IsBlocked(pObj->GetBBox().GetCenter(), GetBBox().GetCenter()))
            return FALSE;
        WEMBLE_CHANGE_STATE(this, STATE_HOISTING);
        // Kept in a member of its own, because m_HoistableGuid is only the step's candidate and is
        // cleared when another object wins.
        m_HoistGuid = m_HoistableGuid;
        return TRUE;
    default:
        return FALSE;
    }
}

// The lock-pick page's answer: the chest is found again by its GUID.
void wemble::LockPick_Finished(qbool bPicked)
{
    const guid g = m_LockPickChestGuid;
    // Cleared before the tests, so a second answer finds no chest to open.
    m_LockPickChestGuid = 0;
    object* pChest = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!pChest || pChest->GetType() != TREASURE_CHEST_TYPE || !bPicked)
        return;
    const wemble_objects& O = wint_O();
    if (O.Chest_Open && !(O.Chest_IsOpen && O.Chest_IsOpen(pChest)))
        O.Chest_Open(pChest);
}

qbool wemble::Interact_Update()
{
    guid Sel[128];
    const s32 n = Interact_Collect(Sel, 128);
    return Interact_Update(Sel, n);
}

qbool wemble::Interact_Update(const guid* Sel, s32 n)
{
    qcontext Scope("wemble::CheckForInteractions");
    m_InteractGuid = 0;
    // Leaves the first kind limited by its range alone; last step's distance would shut out
    // objects farther away than the old winner.
    m_fInteractDistSq = FLT_MAX;
    qbool bUsed = FALSE;
    // One press activates one thing: a successful activation releases the buttons at once.
    auto Used = [this, &bUsed](qbool bActivated) {
        if (!bActivated)
            return;
        bUsed = TRUE;
        m_Input.UsePressed = 0;
        m_Input.AttackPressed = 0;
        m_Input.JumpPressed = 0;
    };
    {
        qcontext S("wemble::Switches_CheckForSwitches");
        // The order of the kinds matters: a switch is activated before chests are even searched,
        // so it gets the press first. The limit is a quarter turn to either side, the front half.
        m_SwitchGuid = FindNearestInteractable(Sel, n, SWITCH_TYPE, WINT_RANGE, 1.5707964f);
        Used(Interact_Activate(m_SwitchGuid));
    }
    {
        qcontext S("wemble::Treasure_CheckForTreasureChests");
        m_ChestGuid = FindNearestInteractable(Sel, n, TREASURE_CHEST_TYPE, WINT_RANGE, 1.5707964f);
        Used(Interact_Activate(m_ChestGuid));
    }
    Used(PushBox_CheckAndActivate(Sel, n));
    {
        qcontext S("wemble::Save_CheckForSavePedestal");
        m_SavePedestalGuid = FindNearestInteractable(Sel, n, SAVE_PEDESTAL_TYPE, WINT_RANGE, 1.5707964f);
        Used(Interact_Activate(m_SavePedestalGuid));
    }
    Conversation_CheckForParticipants(Sel, n);
    Used(Conversation_CheckForStart());
    {
        qcontext S("wemble::Triggers_CheckForTriggers");
        m_TriggerGuid = FindNearestInteractable(Sel, n, TRIGGER_TYPE_ID, WINT_RANGE, 1.5707964f);
        Used(Interact_Activate(m_TriggerGuid));
    }
    if (m_CurrentState != STATE_HOISTING)
    {
        qcontext S("wemble::Hoistables_CheckForHoistables");
        m_HoistableGuid = FindNearestInteractable(Sel, n, RIGID_INSTANCE_TYPE, WINT_HOIST_RANGE, 1.0471976f);
        Used(Interact_Activate(m_HoistableGuid));
    }
    // Only the chosen candidate keeps its marker.
    if (m_InteractGuid)
        for (guid* pKind : {&m_SwitchGuid, &m_ChestGuid, &m_SavePedestalGuid, &m_ConversationGuid, &m_TriggerGuid,
                            &m_HoistableGuid, &m_PushBoxGuid})
            if (*pKind != m_InteractGuid)
                *pKind = 0;
    return bUsed;
}

//------------------------------------------------------------------ markers

void wemble::ShowInteractMarker(guid Candidate, const vector3& Offset)
{
    const wemble_objects& O = wint_O();
    object* pObj = Candidate ? g_ObjMgr.LockObject(Candidate) : nullptr;
    if (!pObj || !O.AddExclamationMarker)
        return;
    vector3 P = pObj->GetPosition();
    P.y = pObj->GetBBox().Max.y + 30.0f;
    // The view test comes before the chest's extra height. For a chest with its box top at y 100
    // and the offset of -60 from ShowInteractMarkers, the tested point is at 70 and the marker at
    // 110.
    if (O.IsInActiveView && !O.IsInActiveView(P + Offset))
        return;
    if (pObj->GetType() == TREASURE_CHEST_TYPE)
    {
        if (O.Chest_IsOpen && O.Chest_IsOpen(pObj))
            return;
        P.y += 40.0f;
    }
    if (pObj->GetType() == TRIGGER_TYPE_ID && O.Trigger_CanActivate && !O.Trigger_CanActivate(pObj, GetPosition()))
        return;
    O.AddExclamationMarker(P + Offset, Candidate);
}

void wemble::ShowConversationMarker()
{
    const wemble_objects& O = wint_O();
    if (O.IsConversationParticipant && O.IsConversationParticipant(GetGuid()))
        return;
    if (!m_ConversationGuid)
        return;
    object* pNpc = g_ObjMgr.LockObject(m_ConversationGuid);
    if (!pNpc)
    {
        m_ConversationGuid = 0;
        return;
    }
    vector3 P = pNpc->GetPosition();
    P.y = pNpc->GetBBox().Max.y + 20.0f;
    if (O.AddExclamationMarker && (!O.IsInActiveView || O.IsInActiveView(P)))
        O.AddExclamationMarker(P, m_ConversationGuid);
}

void wemble::ShowInteractMarkers()
{
    const vector3 Zero(0.0f, 0.0f, 0.0f);
    // Interact_Update has set the losing candidates to 0, which ShowInteractMarker ignores, so no
    // distances are compared here.
    ShowInteractMarker(m_SwitchGuid, Zero);
    ShowInteractMarker(m_ChestGuid, vector3(0.0f, -60.0f, 0.0f));
    ShowPushBoxMarker();
    ShowInteractMarker(m_SavePedestalGuid, Zero);
    ShowInteractMarker(m_TriggerGuid, Zero);
    if (m_CurrentState != STATE_HOISTING && m_HoistableGuid)
    {
        object* pObj = g_ObjMgr.LockObject(m_HoistableGuid);
        // The same test as in Interact_Activate, so no marker appears over an object whose
        // hoisting would be refused.
        if (pObj && !Hoist_IsBlocked(pObj->GetBBox().GetCenter(), GetBBox().GetCenter()))
            ShowInteractMarker(m_HoistableGuid, Zero);
    }
    ShowConversationMarker();
}

//------------------------------------------------------------------ USE

void wemble::Use_Enter()
{
    // Unarmed, no animation is started, and Use_Advance waits for the one already playing.
    if (IsMeleeArmed())
        PlayAnim("R2L_swing_start", 0.125f);
    SetNextState(NAV_GROUND);
}

void wemble::Use_Advance()
{
    if (IsAnimComplete())
        WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}
