// Fixture builders of fog planes: a tileable mist texture and a soft mask, and
// the level object (type "FogPlane") with its fog keys and its wall's keys.
// Shared by tests and the sample-data builder. Any thread.
#pragma once

#include <string>

#include "level_fixture.h"
#include "q_types.h"

class qbitmap;

// 64 x 64 ARGB: soft bands of white mist whose alpha wraps at the edges (tiles cleanly).
void fogplane_MakeMist(qbitmap& Out, s32 Seed);
// 64 x 64 ARGB: opaque in the middle, clear toward the edges.
void fogplane_MakeMask(qbitmap& Out);

struct fogplane_desc
{
    std::string Name;
    std::string MaskTexture, TextureA, TextureB;
    f64 Pos[3] = {0, 0, 0};
    f64 Size[3] = {100, 100, 1};    // the wall's half extents
    f64 RotDegrees[3] = {0, 0, 0};  // pitch, yaw, roll
    f64 Tile[2][2] = {{1, 1}, {1, 1}};      // per layer: u, v
    f64 Scroll[2][2] = {{0, 0}, {0, 0}};    // per layer: u, v per second
    f64 Amp[2][2] = {{1, 1}, {1, 1}};       // per layer: u, v
    f64 Freq[2][2] = {{1, 1}, {1, 1}};      // per layer: u, v (radians per second)
    s32 AnimMode[2] = {1, 1};               // 0 linear, 1 wave
    bool bDoubleSided = false;
};

// The fog plane's record: the quad is the wall box's -Z face, so the corners
// are computed here from the position, size and rotation as the game would.
// "Color" is not written (the fixture's fields carry no integer lists): white.
level_fixture_object level_FogPlane(u64 Guid, const fogplane_desc& D);
