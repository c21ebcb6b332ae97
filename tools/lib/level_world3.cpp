// Level-object builders of the living world (see level_world3.h).
#include "level_world3.h"

#include <cmath>

#include "geom_writer.h"

// Turns plain descriptions into fixture objects and computes small test assets from formulas. The
// two record builders copy a description into a field list in a fixed order and attach tables
// where the type needs them. The tree maker fills a tool_tree with scattered leaf positions,
// bounds and one material, then hands it to tool_TreeWrite for the bytes. The picture makers
// return 32 x 32 words computed from pixel coordinates alone. No state is kept between calls, so
// equal arguments give equal leaf positions and pixels.
level_fixture_object level_Water(const level_water_desc& D)
{
    level_fixture_object O;
    O.Type = "Water";
    O.Guid = D.Guid;
    O.Fields = {level_FieldInt("bRender", 1),
                level_FieldInt("bSplash", D.bSplash ? 1 : 0),
                level_FieldInt("bDrown", 1),
                level_FieldFloat("QuadSize", D.QuadSize),
                level_FieldInt("MinAlpha", 60),
                level_FieldInt("MaxAlpha", 130)};
    level_fixture_field Tint;
    Tint.Text = "Tint:dddd";
    Tint.Ints = {D.Tint[0], D.Tint[1], D.Tint[2], D.Tint[3]};
    O.Fields.push_back(Tint);
    for (const char* p : {"CommonTexture", "CommonRef", "CommonGloss"})
        O.Fields.push_back(level_FieldInt(p, 1));
    for (int w = 0; w < 4; w++)
        O.Fields.push_back(level_FieldFloat("Wave" + std::to_string(w) + "Amp", D.WaveAmp[size_t(w)]));
    O.Fields.push_back(level_FieldInt("Interactive", D.bInteractive ? 1 : 0));
    O.Fields.push_back(level_FieldString("Name", D.Name));
    O.Fields.push_back(level_FieldFloats("Pos", {D.Pos[0], D.Pos[1], D.Pos[2]}));
    O.Fields.push_back(level_FieldFloats("Orient", {0, 0, 0}));
    O.Fields.push_back(level_FieldFloats("HalfDimensions", {D.Half[0], D.Half[1], D.Half[2]}));
    O.Fields.push_back(level_FieldFloats("InitialPos", {D.Pos[0], D.Pos[1], D.Pos[2]}));
    // The empty table has to be there: a reader expects a water's commands right after its record
    // and would otherwise take the next object's table for them.
    level_fixture_table Commands;
    Commands.Name = "WaterCommandBuffer";
    O.Tables.push_back(Commands);
    return O;
}

level_fixture_object level_TreeLeafCluster(const level_tree_desc& D)
{
    level_fixture_object O;
    O.Type = "TreeLeafCluster";
    O.Guid = D.Guid;
    O.Fields = {level_FieldString("Name", D.Name),
                level_FieldString("HighLOD", D.High),
                level_FieldString("MedLOD", D.Med),
                level_FieldString("LowLOD", D.Low),
                level_FieldInt("NumPhases", D.NumPhases),
                level_FieldFloat("MaxRoll", D.MaxRoll),
                level_FieldFloat("HighMedDist", D.HighMedDist),
                level_FieldFloat("MedLowDist", D.MedLowDist),
                level_FieldFloats("InitialPos", {D.Pos[0], D.Pos[1], D.Pos[2]})};
    return O;
}

std::vector<u8> world3_MakeTree(s32 Count, f64 Radius, const std::array<f64, 3>& Centre, f64 LeafHalf,
                                const std::string& Texture, u32 Seed)
{
    tool_tree T;
    const float h = static_cast<float>(LeafHalf);
    // Four corners of a square with side 2h in the xy plane, then its centre as the fifth point.
    const float C[5][3] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, 0}};
    for (int c = 0; c < 5; c++)
        for (int a = 0; a < 3; a++)
            T.Corners[c][a] = C[c][a];
    // Seed 0 is replaced by 1, so both give the same tree.
    u32 s = Seed ? Seed : 1;
    auto Next = [&s]() {
        // Linear congruential step that relies on u32 wrapping. The low 8 bits, the weakest of
        // such a generator, are dropped; the other 24 are scaled to -1 up to just under 1. Seed 1
        // first gives s = 1015568748, which comes out near -0.527.
        s = s * 1664525u + 1013904223u;
        return static_cast<f64>(s >> 8) / static_cast<f64>(1u << 24) * 2.0 - 1.0; // -1..1
    };
    float Lo[3] = {1e30f, 1e30f, 1e30f}, Hi[3] = {-1e30f, -1e30f, -1e30f};
    for (s32 i = 0; i < Count; i++)
    {
        f64 p[3];
        // Points outside the unit ball are drawn again, which spreads the leaves evenly instead of
        // crowding the cube's corners. Each retry uses up three numbers, so a change here moves
        // all later leaves.
        do
        {
            p[0] = Next();
            p[1] = Next();
            p[2] = Next();
        } while (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 1.0);
        for (int a = 0; a < 3; a++)
        {
            // Height is squeezed to 0.7: with Radius 100 the leaves reach 100 sideways but only 70
            // up or down.
            const float v = static_cast<float>(Centre[size_t(a)] + p[a] * Radius * (a == 1 ? 0.7 : 1.0));
            T.Positions.push_back(v);
            Lo[a] = std::fmin(Lo[a], v - h);
            Hi[a] = std::fmax(Hi[a], v + h);
        }
    }
    for (int a = 0; a < 3; a++)
    {
        T.BBox[a] = Lo[a];
        T.BBox[a + 3] = Hi[a];
    }
    T.Material.Name = "leaves";
    T.Material.Type = 2; // textured translucent: the texture's alpha reaches the alpha test
    T.Material.Colour.Values[0] = T.Material.Colour.Values[1] = T.Material.Colour.Values[2] = 255;
    T.Material.Opacity.Values[0] = 255;
    T.Material.Textures.push_back(Texture);
    T.Material.Maps[0].CoordSet = 0;
    T.Material.Maps[0].TextureIndex = 0;
    T.Material.Maps[0].TextureSource = 1;
    return tool_TreeWrite(T);
}

std::vector<u32> world3_LeafPixels()
{
    std::vector<u32> Px(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
        {
            // A rounded leaf: opaque in the middle, fading to clear at the rim.
            const f64 dx = (x - 15.5) / 15.5, dy = (y - 15.5) / 15.5;
            const f64 d = std::sqrt(dx * dx * 1.6 + dy * dy);
            // Alpha stays at 255 up to d = 2/3, then falls linearly to 0 at d = 1; d = 0.8 gives
            // 0.6 * 255 = 153.
            const int a = d >= 1.0 ? 0 : static_cast<int>(std::lround(255.0 * std::fmin(1.0, (1.0 - d) * 3.0)));
            const int g = 110 + ((x * 7 + y * 3) % 40), r = 40 + ((x + y) % 20);
            Px[size_t(y * 32 + x)] = (u32(a) << 24) | (u32(r) << 16) | (u32(g) << 8) | 30u;
        }
    return Px;
}

std::vector<u32> world3_WaterPixels(s32 Which)
{
    std::vector<u32> Px(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
        {
            // w runs from 0 to 1 and blends each channel between two limits: base red goes from 20
            // to 40. A Which other than 0 or 1 yields the gloss picture, white with alpha 60 to
            // 180.
            const f64 w = 0.5 + 0.5 * std::sin(x * 0.39 + std::sin(y * 0.29) * 2.0);
            u32 c;
            if (Which == 0)
                c = 0xFF000000u | (u32(20 + 20 * w) << 16) | (u32(70 + 40 * w) << 8) | u32(110 + 50 * w);
            else if (Which == 1)
                c = 0xFF000000u | (u32(150 + 60 * w) << 16) | (u32(180 + 50 * w) << 8) | u32(210 + 40 * w);
            else
                c = (u32(60 + 120 * w) << 24) | 0x00FFFFFFu;
            Px[size_t(y * 32 + x)] = c;
        }
    return Px;
}
