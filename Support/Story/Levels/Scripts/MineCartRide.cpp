// The mine cart ride's set-up, its logic step along the track sections, the
// switches and levers, its sounds, sparks and music triggers.
#include "Support/Story/Levels/Scripts/MineCartRide.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleCart.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

#include <cmath>

namespace
{
// Half a turn in radians; LeverTest adds it to an arrow's yaw when a switch flips.
constexpr f32 MC_PI = 3.14159265f;
// Arrows are hidden by raising them this far, not by deactivating them. MC_HIDDEN_Y lies halfway,
// so a height above it means hidden: an arrow at y -1712 goes to 98288 and comes back by the same
// amount. This needs arrows whose normal height is well below 50000.
constexpr f32 MC_HIDE_LIFT = 100000.0f;
constexpr f32 MC_HIDDEN_Y = 50000.0f;
// Kept squared because minecart_BoxDistanceSq returns a squared distance, which saves the root.
constexpr f32 MC_REACH_SQ = 22500.0f; // 150 cm
constexpr s32 MC_STOP_TRIGGER = 4;

// Indexed by section number, which is also the animation index in the ride's group, so the
// per-section tables have to stay in the same order as the animations.
const char* const s_McShortNames[MINECART_SECTIONS] = {"1B", "1F", "2B",  "2F", "31B", "31F", "32B", "32F", "4B",
                                                       "4F", "5B", "5F", "6B", "6F", "7B",  "7F",  "8B",  "8F"};
// Playback rates: OnAdvanceLogic multiplies the step time by the section's entry, so 1.5 plays
// 0.15 s of track in a 0.1 s step.
const f32 s_McStartSpeeds[MINECART_SECTIONS] = {1.0f,  1.3f, 1.15f, 1.0f, 1.65f, 1.0f, 1.6f, 1.0f, 0.75f,
                                                1.5f,  2.15f, 1.2f, 1.6f, 1.15f, 1.0f, 1.0f, 1.0f, 1.0f};
const s32 s_McReversed[MINECART_SECTIONS] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// With these untouched, a ride from 1F goes 2F, 5F, 4F, 31F, 32F and back to 5F, circling until a
// lever is thrown. From 8B it goes 31B, 4B, 5B, 2B, 1B and stops there.
const s32 s_McStartSwitches[MINECART_SWITCHES] = {1, 0, 0, 1, 0};
const vector3 s_McSwitchPoints[MINECART_SWITCHES] = {
    vector3(-2608.7f, -853.262f, -5556.74f), vector3(-4946.68f, -1054.33f, -5015.49f),
    vector3(-2009.73f, -1453.5f, -4097.52f), vector3(-3003.32f, -1712.49f, -1524.41f),
    vector3(-649.0f, -1712.0f, -975.0f)};
// In switch order, not in the order of the numbers: switch 2 owns arrow 004 and switch 3 owns
// arrow 003, so the names cannot be built from the index.
const char* const s_McArrowNames[MINECART_SWITCHES] = {"Minecart_arrow-001", "Minecart_arrow-002", "Minecart_arrow-004",
                                                       "Minecart_arrow-003", "Minecart_arrow-005"};
// Entry 0 fires when the cart sets off, 1 to 3 on the branches 1F to 6F, 5B to 32B and 31B to 7B,
// and 4 (MC_STOP_TRIGGER) when it stops.
const char* const s_McMusic[5] = {"Set_TRKMineCartLp1=MineCartLvl1", "Set_TRKMineCartLp2=MineCartLvl2",
                                  "Set_TRKMineCartLp3=MineCartLvl3", "Set_TRKMineCartLp4=MineCartLvl4",
                                  "Set_TRKMineCartLp2=MineCartStop"};
const char* const s_McMarkers[2] = {"MineCart_Start-000", "MineCart_Start-001"};
const char* const s_McCartName = "WembleMinecart-001";

constexpr u32 MC_ARROW(s32 i) { return 1u << i; }

// The swing is a separate player state, so both states have to count as riding; otherwise the ride
// would seem to end during each swing.
qbool minecart_IsRider()
{
    const wemble* p = g_pWemble;
    return (p && (p->m_CurrentState == STATE_MINE_CART_RIDE || p->m_CurrentState == STATE_MINE_CART_SWING)) ? TRUE
                                                                                                        : FALSE;
}

qbool minecart_DefaultKey(s32 Id) { return input_IsPressed(Id) ? TRUE : FALSE; }

// One-shot sounds go through the level services (the audio manager; tests record them).
u32 minecart_Play(const char* pCue) { return level_GetServices().Play(pCue); }

// A finite time of at least 0 (a corrupt step or blend never runs backwards).
f32 minecart_Time(f32 t) { return (std::isfinite(t) && t > 0.0f) ? t : 0.0f; }
} // namespace

// Defined after the tables its constructor reads (the switch points are
// built at start-up, in the order of this file).
mine_cart_ride g_MineCartRide;

const char* minecart_ShortName(s32 Section)
{
    return (Section >= 0 && Section < MINECART_SECTIONS) ? s_McShortNames[Section] : "?";
}

// On each axis the distance is zero between the box's faces, so a point inside gives 0. A point 30
// outside in x and 40 outside in z gives 900 + 1600 = 2500, well within MC_REACH_SQ.
f32 minecart_BoxDistanceSq(const vector3& P, const bbox& B)
{
    f32 d = 0.0f;
    const f32 p[3] = {P.x, P.y, P.z}, lo[3] = {B.Min.x, B.Min.y, B.Min.z}, hi[3] = {B.Max.x, B.Max.y, B.Max.z};
    for (s32 i = 0; i < 3; i++)
    {
        const f32 e = p[i] < lo[i] ? lo[i] - p[i] : p[i] > hi[i] ? p[i] - hi[i] : 0.0f;
        d += e * e;
    }
    return d;
}

// The player pointer has to be null before ResetForTests runs, because that deletes whatever
// non-null player it finds.
mine_cart_ride::mine_cart_ride() : m_pPlayer(nullptr), m_KeyQuery(minecart_DefaultKey) { ResetForTests(); }

mine_cart_ride::~mine_cart_ride()
{
    if (m_pPlayer)
        m_pPlayer->m_hGroup = rhandle();
    delete m_pPlayer;
    m_pPlayer = nullptr;
}

// Puts the ride back to its start-up state. The group handle is blanked here without going through
// the resource manager; releasing it is Kill's work.
void mine_cart_ride::ResetForTests()
{
    if (m_pPlayer)
    {
        m_pPlayer->m_hGroup = rhandle();
        delete m_pPlayer;
        m_pPlayer = nullptr;
    }
    m_hGroup = rhandle();
    m_Cart = 0;
    m_StepTime = 0.0f;
    m_CartPos = m_StepStart = m_PrevStepStart = m_Flipper = vector3(0.0f, 0.0f, 0.0f);
    m_CartRot = radian3(0.0f, 0.0f, 0.0f);
    m_CartL2W.Identity();
    m_bInitialised = 0;
    m_bWaiting = 1;
    // Above the 0.6 s that StartMoving demands after a stop, so the first departure is not
    // refused.
    m_TimeSinceStop = 1.6f;
    m_Speed = 0.0f;
    m_SpeedScale = m_BlendStart = 1.0f;
    m_BlendSlope = 0.0f;
    for (s32 i = 0; i < MINECART_SECTIONS; i++)
        m_AnimSpeeds[i] = s_McStartSpeeds[i];
    m_bSpeedsSet = 0;
    m_SwingTime = 0.0f;
    m_bSwingRunning = 0;
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
    {
        m_Switch[i] = s_McStartSwitches[i];
        const vector3& P = s_McSwitchPoints[i];
        // The box reaches 250 to each side in x and z but only upwards in y: switch 4 at (-649,
        // -1712, -975) gets x -899 to -399 and y -1712 to -1612.
        m_Lever[i] = bbox(P - vector3(250.0f, 0.0f, 250.0f), P + vector3(250.0f, 100.0f, 250.0f));
        m_Arrow[i] = 0;
    }
    m_MarkerPos[0] = m_MarkerPos[1] = vector3(0.0f, 0.0f, 0.0f);
    m_bMarkerAway[0] = m_bMarkerAway[1] = 0;
    m_bRepeat = m_bRouteThrough = m_RouteTarget = 0;
    m_bUpToDate = 1;
    m_PrevSection = 0;
    for (s32& l : m_Latch)
        l = 0;
    m_KeyTime = 0.0f;
    m_LoopAir = m_LoopRattle = 0;
    m_RattleVolume = 1.0f;
    m_Clack = 0.0f;
    for (f32& t : m_SparkTimer)
        t = 0.0f;
    m_bWasAirborne = m_bWasSqueal = 0;
    for (spark& s : m_Sparks)
        s = {0, 0.0f};
}

anim_group* mine_cart_ride::Group() { return m_pPlayer ? m_pPlayer->GetAnimGroup() : nullptr; }

// Falls back to 0 without a player or with an animation outside the table, so the result can index
// the section tables unchecked. A caller cannot tell that fallback from the real section 0.
s32 mine_cart_ride::GetSection() const
{
    return (m_pPlayer && m_pPlayer->m_iAnim >= 0 && m_pPlayer->m_iAnim < MINECART_SECTIONS) ? m_pPlayer->m_iAnim : 0;
}

f32 mine_cart_ride::GetFrame() const { return m_pPlayer ? m_pPlayer->m_Frame : 0.0f; }

// Not the opposite of IsMoving: both are FALSE while the player is not riding.
qbool mine_cart_ride::IsWaiting() const { return (m_bWaiting && minecart_IsRider()) ? TRUE : FALSE; }
qbool mine_cart_ride::IsMoving() const { return (!m_bWaiting && minecart_IsRider()) ? TRUE : FALSE; }
qbool mine_cart_ride::IsSectionReversed() const { return s_McReversed[GetSection()] ? TRUE : FALSE; }

//------------------------------------------------------------------ set-up

void mine_cart_ride::Init()
{
    // A second call does nothing until Kill. The flag is set at the very end, so an Init that gave
    // up for want of the cart or the animations can be tried again.
    if (m_bInitialised)
        return;
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
    {
        object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_McArrowNames[i]);
        // The guid is kept instead of the pointer, and the object is looked up again at each use.
        // A missing arrow stays 0, which ShowArrow and IsArrowShown treat as nothing to do and not
        // shown.
        m_Arrow[i] = p ? p->GetGuid() : guid(0);
    }
    if (m_Arrow[0] != 0)
        for (s32 i = 0; i < MINECART_SWITCHES; i++)
            ShowArrow(i, FALSE);
    // The guid can already be known from RestoreCartAfterLoad; after Kill it is 0 and the search
    // goes by name.
    object* pCart = m_Cart != 0 ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Cart) : nullptr;
    if (!pCart)
        pCart = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_McCartName);
    if (!pCart)
    {
        q_DebugMsg("mine_cart_ride::Init: no cart \"%s\": the ride stays off\n", s_McCartName);
        return;
    }
    m_Cart = pCart->GetGuid();
    if (!m_pPlayer)
    {
        g_RscMgr.SetRHandleName(&m_hGroup, g_RscMgr.MakePath("MineCartRideAnims.charanim", "MineCartRide").Get());
        if (!g_RscMgr.LockRHandle(&m_hGroup))
        {
            q_DebugMsg("mine_cart_ride::Init: the track animations cannot be loaded: the ride stays off\n");
            // Lets the handle go on failure, so a later Init starts with a fresh request.
            g_RscMgr.ReleaseRHandle(&m_hGroup);
            return;
        }
        m_pPlayer = new simple_anim_player;
        m_pPlayer->SetAnimGroup(m_hGroup);
        m_pPlayer->SetAnim(0, 1);
        g_RscMgr.UnlockRHandle(&m_hGroup);
    }
    pCart->SetGeometryName("Inst_Glintfall_MineCartA.rgeom");
    m_KeyTime = 0.0f;
    m_SwingTime = 0.0f;
    m_bSwingRunning = 0;
    for (s32& l : m_Latch)
        l = 0;
    m_bInitialised = 1;
    m_TimeSinceStop = 1.6f;
}

// The player goes before the group is released, since it plays that group's animations. Clearing
// the cart's guid makes the next Init search by name again.
void mine_cart_ride::Kill()
{
    if (!m_bInitialised)
        return;
    m_bInitialised = 0;
    m_Cart = 0;
    if (m_pPlayer)
    {
        // The player holds a copy of the ride's handle: only the ride releases it.
        m_pPlayer->m_hGroup = rhandle();
        delete m_pPlayer;
        m_pPlayer = nullptr;
    }
    g_RscMgr.UnlockRHandle(&m_hGroup);
    g_RscMgr.ReleaseRHandle(&m_hGroup);
    for (spark& s : m_Sparks)
        s = {0, 0.0f};
}

void mine_cart_ride::SelectSection(s32 Section)
{
    if (m_pPlayer)
        m_pPlayer->SetAnim(Section, 0);
}

// The root is key 0 of the player's current pose. With no group or no keys the outputs keep their
// values, so callers can preset a fallback, as OnAdvanceLogic does with Root.
void mine_cart_ride::ReadRootKey(vector3& Position, radian3* pRotation)
{
    anim_group* pGroup = Group();
    const s32 n = pGroup ? anim_GetKeyCount(pGroup) : 0;
    if (n <= 0 || !m_pPlayer)
        return;
    // Poses of up to 64 keys stay on the stack, because this runs about twice in each logic step;
    // larger ones take a heap array that is freed at the end.
    anim_key Keys[64];
    anim_key* pKeys = n <= 64 ? Keys : new anim_key[static_cast<size_t>(n)];
    m_pPlayer->GetKeys(pKeys);
    Position = pKeys[0].Translation;
    if (pRotation)
    {
        matrix4 M;
        M.Setup(pKeys[0].Rotation);
        *pRotation = M.GetRotation();
    }
    if (pKeys != Keys)
        delete[] pKeys;
}

// Places the cart at an entry and leaves it waiting: StopLoops sets the waiting flag, and
// StartMoving is what clears it for departure.
void mine_cart_ride::Start(s32 Entry)
{
    if (!m_bInitialised || !m_pPlayer)
        return;
    m_pPlayer->m_Root.Identity();
    // Entry 0 begins on 1F, 1 on 8B and 2 on 7B. For a number outside the table the current
    // section and arrows stay as they are.
    static const struct
    {
        s32 Section;
        u32 Arrows;
    } s_Entries[3] = {{MINECART_1F, MC_ARROW(0)}, {MINECART_8B, MC_ARROW(4)}, {MINECART_7B, MC_ARROW(3)}};
    if (Entry >= 0 && Entry < 3)
    {
        SelectSection(s_Entries[Entry].Section);
        HideArrows();
        ShowArrows(s_Entries[Entry].Arrows);
    }
    StopLoops();
    // The rates are copied in at the first Start after a reset; later Starts keep whatever
    // m_AnimSpeeds holds by then.
    if (!m_bSpeedsSet)
    {
        for (s32 i = 0; i < MINECART_SECTIONS; i++)
            m_AnimSpeeds[i] = s_McStartSpeeds[i];
        m_bSpeedsSet = 1;
    }
    ReadRootKey(m_CartPos, nullptr);
    // All three positions start equal, so the first step measures no travel and adds nothing to
    // the distance item.
    m_StepStart = m_PrevStepStart = m_CartPos;
    m_bRepeat = m_bRouteThrough = 0;
    m_bUpToDate = 1;
    m_PrevSection = 0;
    m_SpeedScale = m_BlendStart = 1.0f;
    m_BlendSlope = 0.0f;
    m_Speed = RootSpeed(FALSE);
    m_Clack = 0.0f;
    MoveMarkers(TRUE);
}

void mine_cart_ride::MoveMarkers(qbool bAway)
{
    for (s32 i = 0; i < 2; i++)
    {
        object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_McMarkers[i]);
        if (!p)
            continue;
        if (bAway)
        {
            // The home position is saved only on the first move away. Otherwise a second call
            // would save the lowered place and sink the marker from y -10000 to -20000, and it
            // could not be brought back.
            if (!m_bMarkerAway[i])
                m_MarkerPos[i] = p->GetPosition();
            m_bMarkerAway[i] = 1;
            p->Move(m_MarkerPos[i] - vector3(0.0f, 10000.0f, 0.0f), FALSE);
        }
        else if (m_bMarkerAway[i])
        {
            p->Move(m_MarkerPos[i], FALSE);
            m_bMarkerAway[i] = 0;
        }
    }
}

// Refused until more than 0.6 s have passed since the last stop. That clock runs in
// OnAdvanceLogic, also while the cart waits. Without audio the ride still moves, with the loop
// handles left at 0.
void mine_cart_ride::StartMoving()
{
    if (!m_bInitialised || m_TimeSinceStop <= 0.6f)
        return;
    m_bWaiting = 0;
    if (g_AudioMgr.IsInitialised())
    {
        m_LoopAir = g_AudioMgr.Play("MineCartMoveAir_Loop", 1);
        m_LoopRattle = g_AudioMgr.Play("MineCartMoveRattle_Loop", 1);
    }
    FireMusic(0);
}

// Restarts the clock that OnAdvanceLogic checks: the levers are tested from 0.1 to 0.8 s after
// this call.
void mine_cart_ride::StartSwing()
{
    m_SwingTime = 0.0f;
    m_bSwingRunning = 1;
}

// More than a sound call: it also puts the ride into waiting, with or without audio. Start and
// Stop both rely on that to halt the cart.
void mine_cart_ride::StopLoops()
{
    m_bWaiting = 1;
    if (g_AudioMgr.IsInitialised())
    {
        if (m_LoopAir)
            g_AudioMgr.Release(m_LoopAir, 0.5f);
        if (m_LoopRattle)
            g_AudioMgr.Release(m_LoopRattle, 0.5f);
    }
    m_LoopAir = m_LoopRattle = 0;
}

// Clears the waiting flag, where StopLoops sets it, and brings the markers home. The next Start
// sets the flag again.
void mine_cart_ride::Reset()
{
    if (g_AudioMgr.IsInitialised())
    {
        if (m_LoopAir)
            g_AudioMgr.Release(m_LoopAir, 0.0f);
        if (m_LoopRattle)
            g_AudioMgr.Release(m_LoopRattle, 0.0f);
    }
    m_LoopAir = m_LoopRattle = 0;
    m_bWaiting = 0;
    MoveMarkers(FALSE);
}

// Puts the cart at a fixed pose and updates the ride's own copy with it, so the two agree. If the
// cart is not found, nothing changes.
void mine_cart_ride::RestoreCartAfterLoad()
{
    object* p = m_Cart != 0 ? g_ObjMgr.LockObject(m_Cart) : nullptr;
    if (!p)
        p = g_ObjMgr.LockObjectByName(s_McCartName);
    if (!p)
        return;
    m_Cart = p->GetGuid();
    m_CartPos = vector3(-2937.09f, -50.21f, 3300.83f);
    m_CartRot = radian3(-1.47498f, 0.03918f, -3.10336f);
    p->Move(m_CartPos, FALSE);
    p->OnRotate(&m_CartRot);
    p->OnObjectActivate();
}

//------------------------------------------------------------------ arrows and music

qbool mine_cart_ride::IsArrowShown(s32 i)
{
    // A bad index or a missing arrow counts as not shown, which also keeps LeverTest from throwing
    // that switch.
    object* p = (i >= 0 && i < MINECART_SWITCHES && m_Arrow[i] != 0) ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Arrow[i])
                                                                        : nullptr;
    return (p && p->GetPosition().y <= MC_HIDDEN_Y) ? TRUE : FALSE;
}

// Moves the arrow only when its state really changes, so repeated calls do not add up the lift.
// The index is not checked and must be 0 to 4.
void mine_cart_ride::ShowArrow(s32 i, qbool bShow)
{
    object* p = m_Arrow[i] != 0 ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Arrow[i]) : nullptr;
    if (!p)
        return;
    const qbool bHidden = p->GetPosition().y > MC_HIDDEN_Y;
    if (bShow && bHidden)
        p->Move(p->GetPosition() - vector3(0.0f, MC_HIDE_LIFT, 0.0f), FALSE);
    else if (!bShow && !bHidden)
        p->Move(p->GetPosition() + vector3(0.0f, MC_HIDE_LIFT, 0.0f), FALSE);
}

void mine_cart_ride::HideArrows()
{
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
        ShowArrow(i, FALSE);
}

// Only adds arrows: those outside the mask stay as they are, so Start and ChangeSection call
// HideArrows first.
void mine_cart_ride::ShowArrows(u32 Mask)
{
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
        if (Mask & MC_ARROW(i))
            ShowArrow(i, TRUE);
}

// The index must be 0 to 4. The object is found by name alone, so its type is checked before the
// cast; a missing trigger is passed over.
void mine_cart_ride::FireMusic(s32 Index)
{
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_McMusic[Index]);
    if (p && p->GetType() == MUSIC_TRIGGER_TYPE_ID)
        static_cast<music_trigger*>(p)->DoRedToGreen();
}

//------------------------------------------------------------------ the step

void mine_cart_ride::UpdateCartObject()
{
    // The matrix is built before the object is looked up, because the player's matrix hook reads
    // it even when the cart object cannot be found.
    m_CartL2W.Setup(m_CartRot);
    m_CartL2W.SetTranslation(m_CartPos);
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Cart);
    if (!p)
        return;
    p->InvalidateLighting(TRUE);
    p->Move(m_CartPos, FALSE);
    p->OnRotate(&m_CartRot);
}

// Seconds of animation left at the animation's own frame rate, before any section rate is applied:
// frame 15 of 31 frames at 30 FPS leaves (30 - 15) / 30 = 0.5 s. Group gives null without a
// player, so the pointer is good wherever it is used here.
f32 mine_cart_ride::Remaining()
{
    anim_group* pGroup = Group();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_pPlayer->m_iAnim) : nullptr;
    if (!pInfo || pInfo->FPS <= 0)
        return 0.0f;
    return minecart_Time((static_cast<f32>(m_pPlayer->m_nFrames - 1) - m_pPlayer->m_Frame) / static_cast<f32>(pInfo->FPS));
}

// The root speed over 0.5 s from the start (or up to the end) of the current
// section; the cart's place in the section is kept as it was.
f32 mine_cart_ride::RootSpeed(qbool bEnd)
{
    // There is no null test here: callers must already hold a player.
    const f32 Frame = m_pPlayer->m_Frame;
    const s32 Loops = m_pPlayer->m_nLoops, bAtEnd = m_pPlayer->m_bEnd;
    const f32 Speed = bEnd ? m_pPlayer->ComputeEndRootSpeed(0.5f) : m_pPlayer->ComputeRootSpeed(0.5f);
    m_pPlayer->m_Frame = Frame;
    m_pPlayer->m_nLoops = Loops;
    m_pPlayer->m_bEnd = bAtEnd;
    return Speed;
}

// Carries the cart's speed into the new section. The scale starts at the old speed over the
// section's own root speed and slides to 1 by its end. With 1200 against 800 and 100 frames it
// starts at 1.5 with a slope of -0.005, so frame 50 plays at 1.25. A root speed that is zero or
// not finite gives a flat 1.
void mine_cart_ride::BeginBlend()
{
    const f32 Root = RootSpeed(FALSE);
    f32 r = (Root > 0.0f && std::isfinite(Root)) ? m_Speed / Root : 1.0f;
    if (!std::isfinite(r) || r < 0.0f)
        r = 1.0f;
    m_BlendStart = r;
    m_BlendSlope = (1.0f - r) / static_cast<f32>(m_pPlayer->m_nFrames > 0 ? m_pPlayer->m_nFrames : 1);
}

// One step: measure the last move, then either hold the waiting cart in place or test the levers,
// advance along the track, place the cart and run its events. The measuring has to come before
// m_CartPos is overwritten.
void mine_cart_ride::OnAdvanceLogic(f32 Dt)
{
    if (!m_bInitialised)
        return;
    Dt = minecart_Time(Dt);
    m_TimeSinceStop += Dt;
    if (!m_pPlayer)
        return;
    m_StepTime = Dt;
    if (Dt > 0.0f)
    {
        // Distance from the previous step's start to where that step left the cart. A zero step is
        // skipped, as it would divide by zero.
        m_Speed = (m_CartPos - m_PrevStepStart).Length() / Dt;
        // Speed times time is the distance again, and the factor turns centimetres into metres:
        // 250 cm adds 2.5 to the item.
        g_WembleInventory.AddItemCount(177, m_Speed * Dt * 0.01f);
    }
    m_SpeedScale = m_BlendStart + m_BlendSlope * m_pPlayer->m_Frame;
    vector3 Root = m_StepStart;
    ReadRootKey(Root, nullptr);
    // Moves of 0.1 or less are ignored and the old start is kept; Root was preset to it, so an
    // unreadable pose changes nothing either.
    if ((Root - m_StepStart).LengthSquared() > 0.01f)
        m_StepStart = Root;
    m_PrevStepStart = m_StepStart;
    if (m_bSwingRunning)
        m_SwingTime += Dt;
    m_KeyTime += Dt;

    // A waiting cart still follows its section's pose, but the return skips levers, keys and
    // events, so the spark timers stand still too.
    if (m_bWaiting)
    {
        ReadRootKey(m_CartPos, &m_CartRot);
        UpdateCartObject();
        // Set at each waiting step, so the blend makes the cart leave at 1000 units per second
        // whatever its speed was when it stopped.
        m_Speed = 1000.0f;
        BeginBlend();
        return;
    }

    // Uses the flipper point worked out at the end of the previous step, since this step's is not
    // known until the cart has moved.
    if (m_bSwingRunning && m_SwingTime >= 0.1f && m_SwingTime <= 0.8f)
        LeverTest();
    f32 A = minecart_Time(m_AnimSpeeds[GetSection()] * m_SpeedScale * Dt);
    const f32 R = Remaining();
    // The step reaches past the section's end. With 0.05 s to play and 0.02 s left, the player
    // advances 0.01 s, the section changes and the remaining 0.03 s is spent on the next one.
    if (A > R)
    {
        m_pPlayer->Advance(minecart_Time(R - 0.01f));
        A -= R;
        if (m_bRepeat)
        {
            SelectSection(GetSection());
            BeginBlend();
        }
        else
            ChangeSection();
        // The leftover is dropped if the change stopped the cart or if the new section is too
        // short for it, so one step changes section at most once.
        if (!m_bWaiting && Remaining() > A)
            m_pPlayer->Advance(A);
    }
    else
        m_pPlayer->Advance(A);

    ReadRootKey(m_CartPos, &m_CartRot);
    // The level direction of travel, as a unit vector. Without movement it is zero, and the
    // flipper point then sits just 100 above the cart.
    vector3 F(m_CartPos.x - m_StepStart.x, 0.0f, m_CartPos.z - m_StepStart.z);
    const f32 Len = F.Length();
    F = Len > 0.0f ? F * (1.0f / Len) : vector3(0.0f, 0.0f, 0.0f);
    // 400 ahead, 300 to one side and 100 up: heading along +x, that is (400, 100, 300) from the
    // cart.
    m_Flipper = m_CartPos + F * 400.0f + vector3(-F.z, 0.0f, F.x) * 300.0f + vector3(0.0f, 100.0f, 0.0f);
    ServeKeys(Dt);
    UpdateCartObject();
    HandleEvents(Dt);
}

// Zeroing the clock is what makes StartMoving refuse for the next 0.6 s; StopLoops sets the ride
// waiting.
void mine_cart_ride::Stop()
{
    minecart_Play("MinecartImpactWall");
    m_TimeSinceStop = 0.0f;
    StopLoops();
    FireMusic(MC_STOP_TRIGGER);
}

// Picks the next section from the one just finished and the switches. Arrows shown for the new
// section decide which levers work there, because LeverTest passes over hidden ones.
void mine_cart_ride::ChangeSection()
{
    HideArrows();
    const s32 Old = GetSection();
    // Must be read before SelectSection: it is the end speed of the old section, which BeginBlend
    // carries over.
    m_Speed = RootSpeed(TRUE);
    // Reaching the target section sends the cart to 1F whatever the switches say; 0 means no
    // target.
    if (m_RouteTarget != 0 && m_RouteTarget == Old)
    {
        SelectSection(MINECART_1F);
        ShowArrows(MC_ARROW(0));
        m_SpeedScale = 1.0f;
        return;
    }
    struct change
    {
        s32 Next;   // -1: the section stays
        u32 Arrows;
        s32 Music;  // -1 none
        s32 bStop;
    };
    const s32* S = m_Switch;
    change C = {-1, 0, -1, 0};
    switch (Old)
    {
    // An end of the line: the cart stops, already placed on 1F for the next departure.
    case MINECART_1B: C = {MINECART_1F, MC_ARROW(0), -1, 1}; break;
    case MINECART_1F:
        // Switch 0 set leads to 2F with arrows 0 and 1; cleared, it leads to 6F with arrows 0 and
        // 2 and fires the second music trigger.
        C = S[0] ? change{MINECART_2F, MC_ARROW(0) | MC_ARROW(1), -1, 0}
                 : change{MINECART_6F, MC_ARROW(0) | MC_ARROW(2), 1, 0};
        break;
    case MINECART_2B: C = {MINECART_1B, 0, -1, 0}; break;
    case MINECART_2F: C = {MINECART_5F, MC_ARROW(1), -1, 0}; break;
    case MINECART_31B:
        // Cleared, this leads to 7B, where the ride halts; set, it goes through 4B back to 5B.
        C = S[3] ? change{MINECART_4B, MC_ARROW(3) | MC_ARROW(2), -1, 0} : change{MINECART_7B, MC_ARROW(3), 3, 0};
        break;
    case MINECART_31F:
        C = S[4] == 1 ? change{MINECART_8F, MC_ARROW(4), -1, 0} : change{MINECART_32F, MC_ARROW(4), -1, 0};
        break;
    case MINECART_32B: C = {MINECART_31B, MC_ARROW(3), -1, 0}; break;
    case MINECART_32F: C = {MINECART_5F, MC_ARROW(1), -1, 0}; break;
    case MINECART_4B: C = {MINECART_5B, MC_ARROW(2), -1, 0}; break;
    case MINECART_4F: C = {MINECART_31F, MC_ARROW(4), -1, 0}; break;
    case MINECART_5B:
        // With switches 2 and 3 both set the cart circles 5B, 32B, 31B, 4B until one of them is
        // thrown.
        C = S[2] ? change{MINECART_32B, MC_ARROW(2) | MC_ARROW(3), 2, 0} : change{MINECART_2B, MC_ARROW(2), -1, 0};
        break;
    case MINECART_5F:
        C = S[1] ? change{MINECART_6B, MC_ARROW(1), -1, 0} : change{MINECART_4F, MC_ARROW(1), -1, 0};
        break;
    case MINECART_6B: C = {MINECART_1B, 0, -1, 0}; break;
    case MINECART_6F: C = {MINECART_5B, MC_ARROW(2), -1, 0}; break;
    // No next section: the cart halts at the end of 7B, and all arrows stay hidden.
    case MINECART_7B: C = {-1, 0, -1, 1}; break;
    case MINECART_7F: C = {MINECART_31F, MC_ARROW(4), -1, 0}; break;
    case MINECART_8B: C = {MINECART_31B, MC_ARROW(3), -1, 0}; break;
    case MINECART_8F: C = {MINECART_8B, 0, -1, 1}; break;
    default: break;
    }
    if (C.Next >= 0)
    {
        SelectSection(C.Next);
        ShowArrows(C.Arrows);
    }
    if (C.Music >= 0)
        FireMusic(C.Music);
    if (C.bStop)
    {
        Stop();
        // 1F is selected by now, so this takes its own starting speed and the blend begins at 1
        // instead of carrying over the arrival speed.
        if (Old == MINECART_1B)
            m_Speed = RootSpeed(FALSE);
    }
    BeginBlend();
    q_DebugMsg("Increment from %s to %s\n", minecart_ShortName(Old), minecart_ShortName(GetSection()));
}

// Flips each switch whose lever box is within 150 of the flipper point and whose arrow is shown.
// The loop does not stop at the first hit, so two levers in reach would both flip.
void mine_cart_ride::LeverTest()
{
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
    {
        if (minecart_BoxDistanceSq(m_Flipper, m_Lever[i]) > MC_REACH_SQ || !IsArrowShown(i))
            continue;
        m_Switch[i] = m_Switch[i] ? 0 : 1;
        if (object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Arrow[i]))
        {
            radian3 r = p->GetRotation();
            r.Yaw += MC_PI;
            p->SetRotation(r);
        }
        minecart_Play("MineTrackLever");
        // Ends the swing, so a lever is thrown once. Otherwise each further step inside the
        // swing's window would flip it back again.
        m_SwingTime = 0.0f;
        m_bSwingRunning = 0;
    }
}

void mine_cart_ride::AgeSparks(f32 Dt)
{
    // The ride's spark effects stop after their life time; then they are let
    // go (an effect that has finished deletes itself), so they never pile up.
    for (spark& s : m_Sparks)
    {
        if (s.Effect == 0)
            continue;
        s.TimeLeft -= Dt;
        if (s.TimeLeft > 0.0f)
            continue;
        // The effect may be gone already, so both the lookup and the type are checked; the slot is
        // freed either way.
        if (object* p = g_ObjMgr.LockObject(s.Effect); p && p->GetType() == FX_OBJECT_TYPE)
            static_cast<fx_object*>(p)->StopEmitting();
        s = {0, 0.0f};
    }
}

s32 mine_cart_ride::GetSparkCount() const
{
    s32 n = 0;
    for (const spark& s : m_Sparks)
        n += s.Effect != 0 ? 1 : 0;
    return n;
}

// Runs the section's events at the current frame, and turns the airborne and squeal flags into
// sounds by comparing them with the last step's.
void mine_cart_ride::HandleEvents(f32 Dt)
{
    AgeSparks(Dt);
    for (f32& t : m_SparkTimer)
        t -= Dt;
    anim_group* pGroup = Group();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_pPlayer->m_iAnim) : nullptr;
    const f32 f = m_pPlayer->m_Frame;
    s32 bAirborne = 0, bSqueal = 0;
    for (s32 i = 0; pInfo && i < pInfo->nEvents; i++)
    {
        const anim_event& E = pGroup->m_pEvents[pInfo->iEvent + i];
        // The first two numbers are the event's first and last frame, both included: 10 to 20 is
        // active at 20.0 but not at 20.5.
        if (static_cast<f32>(E.GetInt(0)) > f || static_cast<f32>(E.GetInt(1)) < f)
            continue;
        const s32 Kind = E.GetInt(3);
        if (Kind >= 11 && Kind <= 14)
        {
            // Kinds 11 to 14 have a timer each. A timer reset to 0 is below zero after the first
            // real step, so sparks can start at once.
            f32& Timer = m_SparkTimer[Kind - 11];
            if (Timer >= 0.0f)
                continue;
            // The gap before this kind sparks again; the effect lives a third of it, so 1.2 s
            // gives 0.4 s of sparks. It is set before the effect is created, so a failed creation
            // also waits for the next turn.
            Timer = q_frand(0.5f, 1.5f);
            const guid g = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
            object* p = g != 0 ? g_ObjMgr.LockObject(g) : nullptr;
            if (!p || p->GetType() != FX_OBJECT_TYPE)
                continue;
            fx_object* pFx = static_cast<fx_object*>(p);
            pFx->SetFXResource("SparksContinuous");
            pFx->Start();
            pFx->Move(m_pPlayer->GetEventPosition(i), FALSE);
            pFx->SetLifeTime(Timer / 3.0f);
            for (spark& s : m_Sparks)
                if (s.Effect == 0)
                {
                    s = {g, Timer / 3.0f};
                    break;
                }
        }
        else if (Kind == 15)
            bAirborne = 1;
        else if (Kind == 16)
            bSqueal = 1;
    }
    // Plays as the squeal begins, not at each step it lasts.
    if (bSqueal && !m_bWasSqueal)
        minecart_Play("MineCartSqueal");
    // Landing is the step where the airborne flag drops. The clack distance starts again from
    // there.
    if (m_bWasAirborne && !bAirborne)
    {
        minecart_Play("MineCartLand");
        m_Clack = 0.0f;
    }
    m_bWasSqueal = bSqueal;
    m_bWasAirborne = bAirborne;
    m_RattleVolume = bAirborne ? 0.0f : 1.0f;
    if (m_LoopRattle && g_AudioMgr.IsInitialised())
        g_AudioMgr.SetVolume(m_LoopRattle, m_RattleVolume);
    // Returns after the flags are stored, so that the landing is noticed later; no track distance
    // is counted in the air.
    if (bAirborne)
        return;
    // Adds up the distance covered and plays past 200: steps of 90 give 90, 180, 270, so the third
    // one clacks. The surplus of 70 is dropped.
    m_Clack += (m_CartPos - m_StepStart).Length();
    if (m_Clack > 200.0f)
    {
        minecart_Play("MineCartTrackClack");
        m_Clack = 0.0f;
    }
}

//------------------------------------------------------------------ the player's hooks

namespace
{
// Plain functions that forward to the one global ride, since the hook table holds function
// pointers and cannot call members directly.
void minecart_HookStart(s32 Entry) { g_MineCartRide.Start(Entry); }
void minecart_HookAdvance(f32 Dt) { g_MineCartRide.OnAdvanceLogic(Dt); }
void minecart_HookReset() { g_MineCartRide.Reset(); }
qbool minecart_HookHalted() { return g_MineCartRide.IsWaiting(); }
void minecart_HookResume() { g_MineCartRide.StartMoving(); }
qbool minecart_HookReversed() { return g_MineCartRide.IsSectionReversed(); }
// The target must not be null; it is written without a test.
void minecart_HookMatrix(matrix4* pOut) { *pOut = g_MineCartRide.GetCartL2W(); }
void minecart_HookSwing() { g_MineCartRide.StartSwing(); }
void minecart_HookInit() { g_MineCartRide.Init(); }
void minecart_HookKill() { g_MineCartRide.Kill(); }
qbool minecart_HookReady() { return g_MineCartRide.IsInitialised(); }
void minecart_HookDebug() { g_MineCartRide.RenderDebug(); }
} // namespace

const wemble_cart_hooks& minecart_PlayerHooks()
{
    // The order must match the fields of wemble_cart_hooks. Several hooks share a signature, such
    // as reset, resume, swing, init and kill, so swapping two of them would still compile.
    static const wemble_cart_hooks s_Hooks = {minecart_HookStart,  minecart_HookAdvance, minecart_HookReset,
                                              minecart_HookHalted, minecart_HookResume,  minecart_HookReversed,
                                              minecart_HookMatrix, minecart_HookSwing,   minecart_HookInit,
                                              minecart_HookKill,   minecart_HookReady,   minecart_HookDebug};
    return s_Hooks;
}
