// The player's nearness to an eye: where the camera looks on him and how near
// the eye is, measured on his box. The player fades to see-through below 1,
// and the camera (Support/Render/CameraMgr) keeps its eye out there: both read
// the one measure, so it sits with the player, below the camera.
#pragma once

#include "q_bbox.h"
#include "q_vector.h"

// The point the keyboard-steered camera looks at on the player standing at
// Feet in Box: 0.9 of his height above his feet.
inline vector3 camera_PlayerFocus(const vector3& Feet, const bbox& Box)
{
    return vector3(Feet.x, Feet.y + 0.9f * (Box.Max.y - Box.Min.y), Feet.z);
}

// How near the eye is to the player: the squared ratio of its distance from
// his focus point to his box's diagonal. Below 1 he fades to see-through (his
// near-camera fade) and fills the picture, so the camera keeps the eye out
// there wherever a wall leaves room (camera_mgr::GetPlayerKeep), and the
// camera report counts the frames below 1.
inline f32 camera_PlayerNearness(const vector3& Eye, const vector3& Feet, const bbox& Box)
{
    const f32 DiagonalSq = (Box.Max - Box.Min).LengthSquared();
    return DiagonalSq > 0.0f ? (Eye - camera_PlayerFocus(Feet, Box)).LengthSquared() / DiagonalSq : 1.0f;
}
