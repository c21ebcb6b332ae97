/*
 * Runs the falling apples and the lily pads that open when the player lands on them, and pays a
 * reward once seven pads are open together. Advance steps the apples first, then compares the
 * player's ground with the pads and asks for state changes through ImpactPad and SetPadState. The
 * new states wait in m_Next until UpdatePads enters them later in the same step, where EnterState
 * keeps m_OpenMask. Init must run first to look up the objects by name.
 */
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/NPC/AI/AIStatics.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"

#include <cmath>

namespace
{
const char* const s_StateNames[5] = {"CLOSED_IDLE", "CLOSED_IMPACT", "OPEN_IDLE", "OPEN_IMPACT", "CLOSING"};
// The entry action of each state: the pad's animation and whether it loops.
const char* const s_StateAnims[5] = {"idle_closed", "impact", "idle_open", "Impact Open", "closing"};
const qbool s_StateLoops[5] = {TRUE, FALSE, TRUE, FALSE, FALSE};
const char* const s_Apples[QUILLSTEAD_APPLES][3] = {{"Inst_Qsted_Apple", "Apple", "Apple_Trigger"},
                                                    {"Inst_Qsted_Apple010", "Apple002", "Apple_Trigger2"},
                                                    {"Inst_Qsted_Apple011", "Apple001", "Apple_Trigger1"}};

qbool quill_NoWater() { return FALSE; }
qbool (*s_pInWater)() = quill_NoWater;

void quill_Hide(guid g, qbool bHidden)
{
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    if (!p)
        return;
    if (special_surfaces* s = levelkit_AsSurface(p))
        s->SetHidden(bHidden);
    p->MarkForSaving();
}
} // namespace

Q_HOOK_TABLE(quillstead_in_water);
// Null puts the default back, so s_pInWater is never null and Advance can call it untested.
void quillstead_SetInWaterHook(quillstead_in_water_fn pInWater) { s_pInWater = pInWater ? pInWater : quill_NoWater; }
quillstead_in_water_fn quillstead_GetInWaterHook() { return s_pInWater; }
quillstead_in_water_fn quillstead_GetDefaultInWaterHook() { return quill_NoWater; }

LevelQuillstead::LevelQuillstead(const level_row* pRow)
    : level(pRow), m_Pond(0), m_Occupied(0), m_StateTimer(0.0f), m_OpenMask(0), m_bReward(FALSE)
{
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
    {
        m_Pads[i] = 0;
        m_Previous[i] = m_Current[i] = m_Next[i] = PAD_CLOSED_IDLE;
    }
}

void LevelQuillstead::Init()
{
    InitFromRow(); // name, key cache budget (921600), packages
    g_NPCDrawDistance = 5000.0f;
    for (s32 a = 0; a < QUILLSTEAD_APPLES; a++)
    {
        apple& A = m_Apples[a];
        A = apple();
        A.Tree = g_ObjMgr.GetGuidByNameEvenIfDeactivated(s_Apples[a][0]);
        A.Fallen = g_ObjMgr.GetGuidByNameEvenIfDeactivated(s_Apples[a][1]);
        A.Trigger = g_ObjMgr.GetGuidByNameEvenIfDeactivated(s_Apples[a][2]);
        if (object* p = A.Fallen ? g_ObjMgr.LockObjectEvenIfDeactivated(A.Fallen) : nullptr)
        {
            A.Landing = p->GetPosition();
            quill_Hide(A.Fallen, TRUE);
        }
        if (object* p = A.Tree ? g_ObjMgr.LockObjectEvenIfDeactivated(A.Tree) : nullptr)
        {
            A.Start = p->GetPosition();
            quill_Hide(A.Tree, FALSE);
        }
    }
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
    {
        char Name[16];
        q_sprintf(Name, sizeof(Name), "LilyPad00%d", i + 1);
        m_Pads[i] = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Name);
        m_Previous[i] = m_Current[i] = m_Next[i] = PAD_CLOSED_IDLE;
    }
    m_Pond = g_ObjMgr.GetGuidByNameEvenIfDeactivated("Pond");
    m_Occupied = 0;
    m_StateTimer = 0.0f;
    m_OpenMask = 0;
    m_bReward = FALSE;
    PreloadFromRow();
}

void LevelQuillstead::Kill() { KillFromRow(); }

// Builds each name once in a static buffer, so the pointer stays good. The longest,
// STATE_CLOSED_IMPACT, takes 20 of the 24 bytes with its terminator.
const char* LevelQuillstead::StateName(s32 State)
{
    static char s_Name[5][24];
    if (State < 0 || State > 4)
        return "!!!UNKNOWN!!!";
    if (!s_Name[State][0])
        q_sprintf(s_Name[State], sizeof(s_Name[State]), "STATE_%s", s_StateNames[State]);
    return s_Name[State];
}

void LevelQuillstead::SetPadState(s32 Pad, s32 State)
{
    q_DebugMsg("Changing state to %s\n", StateName(State));
    m_Next[Pad] = State;
}

// m_Current is set back to the idle state so that it differs from m_Next even when the impact is
// already running, which makes UpdatePads start the animation anew. EnterState isn't run for that
// idle state. A pad in PAD_CLOSED_IMPACT matches neither case and goes on opening.
void LevelQuillstead::ImpactPad(s32 Pad)
{
    const s32 s = m_Current[Pad];
    if (s == PAD_CLOSED_IDLE || s == PAD_CLOSING)
    {
        m_Current[Pad] = PAD_CLOSED_IDLE;
        SetPadState(Pad, PAD_CLOSED_IMPACT);
    }
    else if (s == PAD_OPEN_IDLE || s == PAD_OPEN_IMPACT)
    {
        m_Current[Pad] = PAD_OPEN_IDLE;
        SetPadState(Pad, PAD_OPEN_IMPACT);
    }
}

void LevelQuillstead::EnterState(s32 Pad)
{
    const s32 s = m_Current[Pad];
    // The bit is set on reaching PAD_OPEN_IDLE and stays through PAD_OPEN_IMPACT; only closing
    // clears it.
    if (s == PAD_OPEN_IDLE)
        m_OpenMask |= 1 << Pad;
    else if (s == PAD_CLOSING)
        m_OpenMask &= ~(1 << Pad);
    // A pad that is missing has no animation to play; its state still runs.
    rigid_instance* p = levelkit_AsRigid(m_Pads[Pad] ? g_ObjMgr.LockObject(m_Pads[Pad]) : nullptr);
    if (!p)
        return;
    p->SetCurrAnimByName(s_StateAnims[s]);
    p->SetLooping(s_StateLoops[s]);
    levelkit_SetAnimating(p, TRUE);
}

// Repeats a pad's step while a change is pending, up to QUILLSTEAD_PAD_PASSES times. A missing pad
// in PAD_CLOSED_IMPACT counts as done at once: one pass asks for PAD_OPEN_IDLE and the following
// pass enters it. m_StateTimer is shared by the pads.
void LevelQuillstead::UpdatePads(f32 Seconds)
{
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        for (s32 Pass = 0; Pass < QUILLSTEAD_PAD_PASSES; Pass++)
        {
            if (m_Next[i] != m_Current[i])
            {
                m_Previous[i] = m_Current[i];
                m_Current[i] = m_Next[i];
                EnterState(i);
                m_StateTimer = 0.0f;
            }
            m_StateTimer += Seconds;
            const s32 s = m_Current[i];
            if (s == PAD_CLOSED_IMPACT || s == PAD_OPEN_IMPACT || s == PAD_CLOSING)
            {
                rigid_instance* p = levelkit_AsRigid(m_Pads[i] ? g_ObjMgr.LockObject(m_Pads[i]) : nullptr);
                if (!p || p->IsAnimDone())
                    SetPadState(i, s == PAD_CLOSING ? PAD_CLOSED_IDLE : PAD_OPEN_IDLE);
            }
            if (m_Next[i] == m_Current[i])
                break;
        }
}

void LevelQuillstead::UpdateApple(apple& A, f32 Seconds)
{
    if (A.Tree == 0)
        return; // a missing apple is skipped
    if (A.State == APPLE_WAITING)
    {
        trigger* p = levelkit_AsTrigger(A.Trigger ? g_ObjMgr.LockObject(A.Trigger) : nullptr);
        if (p && p->WasTriggered())
        {
            level_GetServices().Play("AppleFall");
            A.State = APPLE_FALLING;
            A.FallTime = 0.0f;
        }
        return;
    }
    if (A.State != APPLE_FALLING)
        return;
    A.FallTime += Seconds;
    // The distance grows with the square of the time: 500 units after 1 s, 2000 after 2 s. On a
    // way of 2000 units the apple is a quarter along after 1 s and lands at 2 s.
    const f32 Fallen = 500.0f * A.FallTime * A.FallTime;
    const vector3 Way = A.Landing - A.Start;
    const f32 Length = Way.Length();
    object* pTree = g_ObjMgr.LockObjectEvenIfDeactivated(A.Tree);
    // A way of length 0 fails this test at once, so the division below never has a zero divisor.
    if (Fallen < Length)
    {
        if (pTree)
            pTree->Move(A.Start + Way * (Fallen / Length), FALSE);
        return;
    }
    quill_Hide(A.Tree, TRUE);
    quill_Hide(A.Fallen, FALSE);
    level_GetServices().Play("AppleLand");
    A.State = APPLE_LANDED;
}

void LevelQuillstead::Advance(f32 Seconds)
{
    for (apple& A : m_Apples)
        UpdateApple(A, Seconds);
    if (!m_Pond || !g_ObjMgr.LockObject(m_Pond))
        return;

    const fennport_env& Env = fennport_GetEnv();
    object* pPlayer = Env.GetPlayer();
    const guid Ground = Env.GetPlayerGround();
    bool bMatched = false, bSkipWater = false;
    // A ground of 0 skips the loop, or a missing pad, whose guid is also 0, would match it.
    for (s32 i = 0; i < QUILLSTEAD_PADS && Ground; i++)
    {
        if (m_Pads[i] != Ground)
            continue;
        bMatched = true;
        object* pPad = g_ObjMgr.LockObject(m_Pads[i]);
        bool bOverlap = false;
        if (pPad && pPlayer)
        {
            bbox P = pPlayer->GetBBox();
            // The player's box loses 10 units on each side in x and z, so brushing a pad's edge
            // doesn't count: 0 to 80 becomes 10 to 70 and misses a pad starting at 75. It gains 3
            // units up and down, and a flat pad is given at least 10 units of height.
            P.Min.x += 10.0f, P.Max.x -= 10.0f, P.Min.z += 10.0f, P.Max.z -= 10.0f;
            P.Min.y -= 3.0f, P.Max.y += 3.0f;
            bbox Q = pPad->GetBBox();
            if (Q.Max.y < Q.Min.y + 10.0f)
                Q.Max.y = Q.Min.y + 10.0f;
            bOverlap = P.Min.x <= Q.Max.x && P.Max.x >= Q.Min.x && P.Min.y <= Q.Max.y && P.Max.y >= Q.Min.y &&
                       P.Min.z <= Q.Max.z && P.Max.z >= Q.Min.z;
        }
        if (!bOverlap)
        {
            if (m_Occupied)
            {
                m_Occupied = 0;
                ImpactPad(i);
            }
        }
        else if (m_Occupied == m_Pads[i])
            bSkipWater = true;
        else
        {
            m_Occupied = m_Pads[i];
            ImpactPad(i);
            bSkipWater = true;
        }
        break;
    }
    // The player has left for ground that isn't a pad, or for none: the pad last stood on gets one
    // more impact, and clearing m_Occupied keeps it to one.
    if (!bMatched && m_Occupied)
    {
        for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
            if (m_Pads[i] == m_Occupied)
                ImpactPad(i);
        m_Occupied = 0;
    }
    // Comes after the impacts, so closing replaces an impact asked for in this update, and before
    // UpdatePads, which starts it right away. Standing on a pad holds this off.
    if (!bSkipWater && s_pInWater())
        for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
            if (m_Current[i] != PAD_CLOSED_IDLE && m_Current[i] != PAD_CLOSING)
                SetPadState(i, PAD_CLOSING);
    UpdatePads(Seconds);

    // 0x7F has bits 0 to 6 set, so the first seven pads have to be open at the same time.
    // m_bReward is saved, so a loaded game doesn't pay again.
    if (!m_bReward && (m_OpenMask & 0x7F) == 0x7F)
    {
        if (pPlayer)
            pickup::SpawnCouragePickups(QUILLSTEAD_REWARD, pPlayer->GetPosition(), pPlayer->GetGuid(), TRUE);
        m_bReward = TRUE;
        level_GetServices().Play("QuestItemSuccess");
    }
}

// Load has to read the same parts in the same order. Pad states and m_OpenMask aren't written.
void LevelQuillstead::Save(bitstream& BS)
{
    level::Save(BS);
    for (const apple& A : m_Apples)
        BS.WriteU32(u32(A.State), 2);
    BS.WriteFlag(m_bReward);
}

void LevelQuillstead::Load(bitstream& BS)
{
    level::Load(BS);
    for (apple& A : m_Apples)
        A.State = ReadChecked(BS, 2, APPLE_WAITING, APPLE_LANDED, APPLE_WAITING, "apple state");
    m_bReward = BS.ReadFlag() ? TRUE : FALSE;
}
