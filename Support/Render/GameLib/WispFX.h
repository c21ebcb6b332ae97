// Wisps: a glowing core of five sprites drifting round a point, a faint tail
// of ten sprites round a follower lagging behind it, and drips falling from
// the tail to the ground; wisp_trail is the sprite set behind each part. The
// owner (the creature) initialises, moves, advances, draws and kills it.
// Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 WISP_CORE_SPRITES = 5;
constexpr s32 WISP_TAIL_SPRITES = 10;
constexpr s32 WISP_DRIPS = 32;
constexpr s32 WISP_PHASES = 47;
constexpr f32 WISP_LAG = 75.0f;
constexpr f32 WISP_DRIP_FALL = 400.0f;
constexpr f32 WISP_DRIP_FADE = 0.2f;
constexpr f32 WISP_DRIP_WIDTH = 15.0f;
constexpr u32 WISP_DRIP_RAY_ATTR = 1;

class wisp_trail
{
public:
    wisp_trail() = default;
    ~wisp_trail() { Kill(); }
    wisp_trail(const wisp_trail&) = delete;
    wisp_trail& operator=(const wisp_trail&) = delete;

    void Init(s32 Count, s32 Mode); // Count points (cleared), colours opaque white, width 16
    void SetWidth(f32 Width) { m_Width = Width; }
    void SetPoint(s32 Index, const vector3& Position); // ignored outside 0..count-1
    void SetColor(s32 Index, const qcolor& Colour);    // ignored outside 0..count-1
    void SetTexture(const rhandle& Texture);           // the same resource, lock and persistence
    void Render();
    void Kill();

    s32 GetCount() const { return m_Count; }
    f32 GetWidth() const { return m_Width; }
    const vector3& GetPoint(s32 i) const { return m_pPoints[i]; }
    const qcolor& GetColor(s32 i) const { return m_pColours[m_Toggle ^ 1][i]; } // the colour the next drawing shows
    const rhandle& GetTexture() const { return m_Texture; }

private:
    s32 m_Mode = 1;
    qcolor* m_pColours[2] = {nullptr, nullptr}; // written into [m_Toggle ^ 1], drawn from there after the toggle
    vector3* m_pPoints = nullptr;
    f32 m_Width = 16.0f;
    s32 m_Count = 0;
    s32 m_Toggle = 0;
    rhandle m_Texture;
};

struct wisp_drip
{
    vector3 Start;
    vector3 Velocity;
    f32 Life;      // 1 down to 0; free at 0 or less
    f32 FadeSpeed;
    f32 Stop;      // 1 - T of the ground hit, 0 without one
};

class wisp_fx
{
public:
    wisp_fx();
    ~wisp_fx() { Kill(); }
    wisp_fx(const wisp_fx&) = delete;
    wisp_fx& operator=(const wisp_fx&) = delete;

    // Returns Size. NULL textures take "Ambient\WispInner.qbmp" and "Ambient\WispOuter.qbmp".
    f32 Init(const vector3& Position, const qcolor& Colour, f32 Size, const rhandle* pFirst, const rhandle* pSecond);
    void SetPosition(const vector3& Position) { m_Position = Position; }
    void OnAdvanceLogic(f32 Seconds);
    void Render();
    void Kill();

    // Inspection for tests.
    const vector3& GetPosition() const { return m_Position; }
    const vector3& GetFollower() const { return m_Follower; }
    const wisp_trail& GetCore() const { return m_Core; }
    const wisp_trail& GetTail() const { return m_Tail; }
    const wisp_trail& GetDripTrail() const { return m_DripTrail; }
    const wisp_drip& GetDrip(s32 i) const { return m_Drips[i]; }
    void SetFollow(qbool bOn) { m_bFollow = bOn; }
    void SetDripsOn(qbool bOn) { m_bDripsOn = bOn; }

private:
    void SpawnDrip();

    rhandle m_First, m_Second;
    vector3 m_Position, m_Follower;
    qcolor m_Colour;
    f32 m_Phases[WISP_PHASES];
    wisp_drip m_Drips[WISP_DRIPS];
    wisp_trail m_Core, m_Tail, m_DripTrail;
    f32 m_CoreAmp, m_TailAmp, m_Clock, m_DripTimer, m_DripInterval;
    qbool m_bDripsOn, m_bFollow;
};
