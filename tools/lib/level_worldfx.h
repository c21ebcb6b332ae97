// Fixture builders of the world effects: their textures (water ring, wisp
// glows, decal pictures), the typed-text "clutter.bin" written with the
// engine's text writer, and the level objects they use (storm volumes, a
// pool of water). Shared by tests and the sample-data builder. Any thread.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"
#include "q_types.h"

class qbitmap;

// 64 x 64 ARGB pictures.
void worldfx_MakeWaterRing(qbitmap& Out);  // a soft white ring, transparent inside and out
void worldfx_MakeWispGlow(qbitmap& Out, bool bOuter); // inner: small bright core; outer: wide faint halo
void worldfx_MakeScorch(qbitmap& Out);     // a dark blotch fading to white at its rim (multiply decal)
void worldfx_MakeBlobShadow(qbitmap& Out); // a round dark-to-clear shadow (darken decal)

struct worldfx_clutter_desc
{
    std::string GeomName, AnimName, PlantGeomName, PlantAnimName;
    f64 Radius = 1500.0;
    bool bIsPlant = false;
};

struct worldfx_clutter_instance
{
    s32 DescIndex = 0;
    f64 Pos[3] = {0, 0, 0};
    f64 RotDegrees[3] = {0, 0, 0};
    f64 Scale = 1.0;
    s32 Color[4] = {255, 255, 255, 255}; // R, G, B, A
};

// Writes "clutter.bin" (typed text: sections "Descriptions" and "Clutter");
// false with a message when it cannot be written.
bool worldfx_WriteClutter(const std::string& Path, const std::vector<worldfx_clutter_desc>& Descs,
                          const std::vector<worldfx_clutter_instance>& Instances, std::string& Error);

// A volume object (type "Volume") of the given name filling the box; a name
// "Storm_<n>" makes it a storm volume with chance n.
level_fixture_object level_WorldfxVolume(u64 Guid, const std::string& Name, const f64 Min[3], const f64 Max[3]);
// A water object (type "Water") filling the box; its surface is the box's top.
level_fixture_object level_WorldfxWater(u64 Guid, const std::string& Name, const f64 Min[3], const f64 Max[3]);
