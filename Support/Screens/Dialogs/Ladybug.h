// The ladybugs that fly over every pause page and the vendor and summary
// screens: each flies in to a point near the middle, wanders with a random
// turn, flies out past a limit and comes back. One global list. Positions
// are pixels of the 640 x 480 screen layout; they are drawn where that layout
// lies on the screen, in its middle, with the pause frame. Main thread only.
#pragma once

#include <vector>

#include "q_types.h"
#include "q_vector.h"

// The sprite-effect base (five operations in this order).
class sprite_fx
{
public:
    virtual ~sprite_fx() = default;
    virtual void Init() = 0;
    virtual void OnSpare() {}
    virtual void Render() = 0;
    virtual void Advance() = 0;
};

enum : u8
{
    LADYBUG_FLY_IN = 0,
    LADYBUG_WANDER = 1,
    LADYBUG_FLY_OUT = 2,
};

class ladybug_sprite_fx : public sprite_fx
{
public:
    void Init() override;
    void Render() override;
    void Advance() override;

    vector3 m_Position = vector3(0.0f, 0.0f, 0.0f);
    f32 m_Heading = 0.0f;  // radians
    f32 m_TurnRate = 0.0f; // radians a step
    s32 m_Frame = 22;      // pause bitmap 20, 21 or 22
    u8 m_Phase = LADYBUG_FLY_IN;
    vector3 m_Target = vector3(0.0f, 0.0f, 0.0f);
    f32 m_Width = 50.0f, m_Height = 50.0f;
    f32 m_Speed = 0.0f;
};

// D(h): the unit direction of pitch cos h and yaw sin h (the wander and
// fly-out step).
vector3 ladybug_Direction(f32 Heading);

class ladybug_sprite_list
{
public:
    static void Spawn();
    static void AdvanceAll();
    static void RenderAll();
    static void Clear();
    static s32 GetCount();
    static ladybug_sprite_fx* Get(s32 Index);
};
