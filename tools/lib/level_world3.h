// Level-object builders of the living world: "Water" records (with the
// command table that always follows one) and "TreeLeafCluster" records, plus
// the pictures and leaf files the sample pond and tree use. Shared by tests
// and the sample-data builder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_water_desc
{
    u64 Guid = 0;
    std::string Name;
    std::array<f64, 3> Pos = {0, 0, 0};
    std::array<f64, 3> Half = {100, 50, 100}; // the surface rests 100 above the bottom (the default levels)
    f64 QuadSize = 50.0;
    std::array<f64, 4> WaveAmp = {3, 2, 0, 0};
    bool bInteractive = true;
    bool bSplash = true; // rain and movers ring the surface
    std::array<s32, 4> Tint = {255, 255, 255, 255};
};
level_fixture_object level_Water(const level_water_desc& D);

struct level_tree_desc
{
    u64 Guid = 0;
    std::string Name;
    std::array<f64, 3> Pos = {0, 0, 0};
    std::string High, Med, Low;
    s32 NumPhases = 4;
    f64 MaxRoll = 5.0;
    f64 HighMedDist = 2000.0, MedLowDist = 3000.0;
};
level_fixture_object level_TreeLeafCluster(const level_tree_desc& D);

// A ".tree" file image: Count leaves of the given half size scattered (seeded) in a ball of Radius
// round Centre, drawn with Texture through a translucent textured material.
std::vector<u8> world3_MakeTree(s32 Count, f64 Radius, const std::array<f64, 3>& Centre, f64 LeafHalf,
                                const std::string& Texture, u32 Seed);
// 32 x 32 pictures (ARGB words, row by row): a leaf with a soft alpha edge; the water's base, reflection and gloss.
std::vector<u32> world3_LeafPixels();
std::vector<u32> world3_WaterPixels(s32 Which /* 0 base, 1 reflection, 2 gloss */);
