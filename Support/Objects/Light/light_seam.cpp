// Stand-in until the light objects land: the light fields with their defaults,
// the influence on a box and a linear fall-off of the colour.
#include "Support/Objects/Light/Light.h"

#include <cmath>

// Both queries share one fall-off: GetColourAt passes its point to GetInfluence as a zero-size
// box, and neither looks at m_bOn, m_Channels or m_TargetMask.
light_object::light_object(s32 TypeId)
    : m_Colour(255, 255, 255, 255), m_Intensity(1.0f), m_AttenStart(0.0f), m_AttenEnd(1000.0f), m_bOn(TRUE),
      m_bDynamic(FALSE), m_Channels(1), m_TargetMask(0x1C50), m_GatherStamp(-2)
{
    m_TypeId = u8(TypeId);
}

static f32 light_BoxDistance(vector3 P, const bbox& Box)
{
    f32 d2 = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        const f32 v = P[i], lo = Box.Min[i], hi = Box.Max[i];
        // Gap along this axis, 0 between the two faces, so a light inside the box is at distance
        // 0.
        const f32 o = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        d2 += o * o;
    }
    return std::sqrt(d2);
}

f32 light_object::GetInfluence(const bbox& Box) const
{
    const f32 d = light_BoxDistance(m_Position, Box);
    const f32 Span = m_AttenEnd - m_AttenStart;
    // With the default range 0 to 1000, distance 250 gives 0.75; an empty or reversed range
    // becomes a hard cut-off at m_AttenStart, avoiding a division by zero.
    f32 v = Span > 0.0f ? (1.0f - (d - m_AttenStart) / Span) : (d <= m_AttenStart ? 1.0f : 0.0f);
    v *= m_Intensity;
    // Clamping after the intensity lets a bright light stay full for longer: 0.75 at intensity 2
    // is 1.5, returned as 1.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void light_object::GetColourAt(const vector3& Point, f32* pRGBA) const
{
    bbox Box;
    Box.Min = Box.Max = Point;
    const f32 k = GetInfluence(Box);
    pRGBA[0] = m_Colour.R * k;
    pRGBA[1] = m_Colour.G * k;
    pRGBA[2] = m_Colour.B * k;
    pRGBA[3] = m_Colour.A * k;
}
