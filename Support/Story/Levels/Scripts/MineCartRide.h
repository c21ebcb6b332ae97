// mine_cart_ride: the Glintfall chapter's rideable mine cart, one global
// object g_MineCartRide for the whole run. Eighteen animated track sections
// carry the cart; five switches (flipped by the rider's sword) choose the
// forks; the ride plays its sounds, sparks and music triggers, stops at the
// three dead ends, and carries a tuning aid (keys, speed table, debug view).
// The player's riding states drive it every logic step; main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_matrix.h"
#include "q_types.h"
#include "q_vector.h"

class anim_group;
class simple_anim_player;
struct wemble_cart_hooks;

constexpr s32 MINECART_SECTIONS = 18;
constexpr s32 MINECART_SWITCHES = 5;
constexpr s32 MINECART_KEYS = 8;
constexpr s32 MINECART_SPARK_SLOTS = 16;

// The sections in the animation group's order ("f" one way, "b" back).
enum : s32
{
    MINECART_1B,
    MINECART_1F,
    MINECART_2B,
    MINECART_2F,
    MINECART_31B,
    MINECART_31F,
    MINECART_32B,
    MINECART_32F,
    MINECART_4B,
    MINECART_4F,
    MINECART_5B,
    MINECART_5F,
    MINECART_6B,
    MINECART_6F,
    MINECART_7B,
    MINECART_7F,
    MINECART_8B,
    MINECART_8F,
};

// The tuning keys' input ids (157 + the key's code).
enum : s32
{
    MINECART_KEY_NEXT_ANIM = 184,  // ]
    MINECART_KEY_PREV_ANIM = 183,  // [
    MINECART_KEY_NEXT_TRACK = 209, // .
    MINECART_KEY_PREV_TRACK = 208, // ,
    MINECART_KEY_REPEAT = 200,     // backslash
    MINECART_KEY_FASTER = 170,     // =
    MINECART_KEY_SLOWER = 169,     // -
    MINECART_KEY_ROUTE = 210,      // /
};

// The ride's short names of the sections ("1B" .. "8F"); "?" outside 0..17.
const char* minecart_ShortName(s32 Section);
// Squared distance from a point to a box (0 inside it).
f32 minecart_BoxDistanceSq(const vector3& Point, const bbox& Box);

class mine_cart_ride
{
public:
    mine_cart_ride();
    ~mine_cart_ride();
    mine_cart_ride(const mine_cart_ride&) = delete;
    mine_cart_ride& operator=(const mine_cart_ride&) = delete;

    void Init();
    void Kill();
    void Start(s32 Entry);
    void StartMoving();
    void StartSwing();
    void OnAdvanceLogic(f32 Dt);
    void Reset();
    qbool IsWaiting() const;
    qbool IsMoving() const;
    const matrix4& GetCartL2W() const { return m_CartL2W; }
    qbool IsSectionReversed() const;
    const vector3& GetCartPosition() const { return m_CartPos; }
    void RestoreCartAfterLoad();
    // The debug view: lever boxes, the flipper sphere and the tuning text.
    void RenderDebug();

    // The keyboard as the tuning keys read it; tests give their own.
    typedef qbool (*key_fn)(s32 InputId);
    void SetKeyQuery(key_fn Fn) { m_KeyQuery = Fn; }

    // State, for the level, the tools and tests.
    qbool IsInitialised() const { return m_bInitialised ? TRUE : FALSE; }
    qbool HasWaitingFlag() const { return m_bWaiting ? TRUE : FALSE; }
    s32 GetSection() const;
    f32 GetFrame() const;
    s32 GetSwitch(s32 i) const { return (i >= 0 && i < MINECART_SWITCHES) ? m_Switch[i] : 0; }
    void SetSwitch(s32 i, s32 bOn)
    {
        if (i >= 0 && i < MINECART_SWITCHES)
            m_Switch[i] = bOn ? 1 : 0;
    }
    const vector3& GetFlipperPoint() const { return m_Flipper; }
    const bbox& GetLeverBox(s32 i) const { return m_Lever[i < 0 || i >= MINECART_SWITCHES ? 0 : i]; }
    f32 GetAnimSpeed(s32 i) const { return (i >= 0 && i < MINECART_SECTIONS) ? m_AnimSpeeds[i] : 0.0f; }
    f32 GetSpeedScale() const { return m_SpeedScale; }
    f32 GetSwingTime() const { return m_SwingTime; }
    qbool IsSwingOpen() const { return m_bSwingRunning ? TRUE : FALSE; }
    qbool IsRepeating() const { return m_bRepeat ? TRUE : FALSE; }
    qbool IsRouting() const { return m_bRouteThrough ? TRUE : FALSE; }
    s32 GetRouteTarget() const { return m_RouteTarget; }
    qbool IsUpToDate() const { return m_bUpToDate ? TRUE : FALSE; }
    f32 GetTimeSinceStop() const { return m_TimeSinceStop; }
    f32 GetRattleVolume() const { return m_RattleVolume; }
    qbool IsArrowShown(s32 i);
    s32 GetSparkCount() const;
    // Every value of the whole run back to the program's start (tests).
    void ResetForTests();

private:
    struct spark
    {
        guid Effect;
        f32 TimeLeft;
    };

    anim_group* Group();
    void SelectSection(s32 Section);
    void ReadRootKey(vector3& Position, radian3* pRotation);
    void UpdateCartObject();
    void BeginBlend();
    f32 RootSpeed(qbool bEnd);
    f32 Remaining();
    void ChangeSection();
    void StopLoops();
    void Stop();
    void FireMusic(s32 Index);
    void ShowArrow(s32 i, qbool bShow);
    void HideArrows();
    void ShowArrows(u32 Mask);
    void LeverTest();
    void HandleEvents(f32 Dt);
    void AgeSparks(f32 Dt);
    void ServeKeys(f32 Dt);
    void PreviousSection();
    void RouteThrough(s32 Target);
    void ChangeSpeed(f32 Delta);
    void DumpSpeeds();
    void MoveMarkers(qbool bAway);

    guid m_Cart;
    simple_anim_player* m_pPlayer;
    rhandle m_hGroup;
    f32 m_StepTime;
    vector3 m_CartPos;
    radian3 m_CartRot;
    matrix4 m_CartL2W;
    vector3 m_StepStart;
    vector3 m_PrevStepStart;
    s32 m_bInitialised;
    s32 m_bWaiting;
    f32 m_TimeSinceStop;
    f32 m_Speed;
    f32 m_SpeedScale;
    f32 m_BlendStart;
    f32 m_BlendSlope;
    f32 m_AnimSpeeds[MINECART_SECTIONS];
    s32 m_bSpeedsSet;
    // The swing window and the key repeat run on the ride's logic time, so a
    // recorded run swings at the same frame on every machine.
    f32 m_SwingTime;
    s32 m_bSwingRunning;
    s32 m_Switch[MINECART_SWITCHES];
    bbox m_Lever[MINECART_SWITCHES];
    guid m_Arrow[MINECART_SWITCHES];
    vector3 m_Flipper;
    vector3 m_MarkerPos[2];
    s32 m_bMarkerAway[2];
    // Tuning.
    s32 m_bRepeat;
    s32 m_bRouteThrough;
    s32 m_RouteTarget;
    s32 m_bUpToDate;
    s32 m_PrevSection;
    s32 m_Latch[MINECART_KEYS];
    f32 m_KeyTime;
    key_fn m_KeyQuery;
    // Sounds and events.
    u32 m_LoopAir;
    u32 m_LoopRattle;
    f32 m_RattleVolume;
    f32 m_Clack;
    f32 m_SparkTimer[4];
    s32 m_bWasAirborne;
    s32 m_bWasSqueal;
    spark m_Sparks[MINECART_SPARK_SLOTS];
};

extern mine_cart_ride g_MineCartRide;

// The player's cart hooks served by g_MineCartRide (the program installs them).
const wemble_cart_hooks& minecart_PlayerHooks();
