// Light objects (type 3 "Light" and type 44 "OneShotLight") as the lighting
// manager reads them: position (the object's), colour, intensity, fall-off
// range, switches, the channel and target selectors and the gather stamp.
// Main thread only.
#pragma once

#include "Support/ObjectMgr/Object.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"

constexpr s32 LIGHT_TYPE_ID = 3;
constexpr s32 ONESHOT_LIGHT_TYPE_ID = 44;

class light_object : public object
{
public:
    explicit light_object(s32 TypeId = LIGHT_TYPE_ID);

    // Influence on a box: 1 inside the attenuation start, falling to 0 at its end, times the intensity, in 0..1.
    f32 GetInfluence(const bbox& Box) const;
    // Colour the light adds at a point (its own distance fall-off), each channel 0..255 as floats.
    void GetColourAt(const vector3& Point, f32* pRGBA) const;
    void SetPosition(const vector3& Position) { m_Position = Position; }

    qcolor m_Colour;
    f32 m_Intensity;
    f32 m_AttenStart;     // centimetres
    f32 m_AttenEnd;       // centimetres
    qbool m_bOn;
    qbool m_bDynamic;
    u8 m_Channels;        // light channels 0..7, one bit each
    u32 m_TargetMask;     // object attribute bits it lights
    s32 m_GatherStamp;
};
