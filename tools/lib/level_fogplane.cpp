// Fixture builders of fog planes (see level_fogplane.h).
#include "level_fogplane.h"

#include <cmath>
#include <vector>

#include "q_bitmap.h"
#include "q_math.h"
#include "q_matrix.h"

namespace
{
// Computes the pixels of fog textures and the level record of a fog plane. The two texture makers
// fill a local 64 x 64 vector and hand it to one shared helper that moves it into the bitmap. The
// record builder doesn't call them: it takes texture names from the description and derives the
// quad's corners from the same position, size and rotation it writes out.
constexpr s32 FOGPLANE_SIZE = 64;

void fogplane_Fill(qbitmap& Out, const std::vector<u32>& Px)
{
    Out.Setup(QBM_FMT_32_ARGB_8888, FOGPLANE_SIZE, FOGPLANE_SIZE, FALSE, const_cast<u32*>(Px.data()), FALSE, nullptr);
    qbitmap Copy(Out); // storage of its own
    // Px is a local of the calling maker and dies when that returns, so Out must end up on the
    // copy's pixels.
    Out = Copy;
}

// Clamps before the cast, since converting a negative f64 to u32 is undefined; fractions are cut
// off, not rounded.
u32 fogplane_Byte(f64 v) { return u32(v < 0 ? 0 : (v > 255 ? 255 : v)); }
} // namespace

void fogplane_MakeMist(qbitmap& Out, s32 Seed)
{
    std::vector<u32> Px(size_t(FOGPLANE_SIZE) * FOGPLANE_SIZE);
    const f64 k = 2.0 * 3.14159265358979 / FOGPLANE_SIZE; // whole periods across the tile
    for (s32 y = 0; y < FOGPLANE_SIZE; y++)
        for (s32 x = 0; x < FOGPLANE_SIZE; x++)
        {
            // Integer factors on x and y make a 64-texel step change each phase by a multiple of 2
            // pi, so a fractional factor would leave a seam. The weights add up to 1, which keeps
            // s within -1 to 1 and alpha within 20 to 160.
            const f64 s = std::sin(k * (x + 2 * y) + Seed) * 0.5 + std::sin(k * (3 * x - y) + 2 * Seed) * 0.3 +
                          std::sin(k * (5 * y) + 3 * Seed) * 0.2;
            const u32 a = fogplane_Byte(90.0 + 70.0 * s);
            Px[size_t(y) * FOGPLANE_SIZE + size_t(x)] = (a << 24) | 0x00E8ECF0u;
        }
    fogplane_Fill(Out, Px);
}

void fogplane_MakeMask(qbitmap& Out)
{
    std::vector<u32> Px(size_t(FOGPLANE_SIZE) * FOGPLANE_SIZE);
    for (s32 y = 0; y < FOGPLANE_SIZE; y++)
        for (s32 x = 0; x < FOGPLANE_SIZE; x++)
        {
            // Texel centres map to -1..1. At x = y = 32, d is about 0.022 and alpha 249; at a
            // corner d is about 1.39, so the negative result clamps to 0.
            const f64 dx = (x + 0.5) / (FOGPLANE_SIZE / 2.0) - 1.0, dy = (y + 0.5) / (FOGPLANE_SIZE / 2.0) - 1.0;
            const f64 d = std::sqrt(dx * dx + dy * dy);
            Px[size_t(y) * FOGPLANE_SIZE + size_t(x)] = (fogplane_Byte(255.0 * (1.0 - d)) << 24) | 0x00FFFFFFu;
        }
    fogplane_Fill(Out, Px);
}

level_fixture_object level_FogPlane(u64 Guid, const fogplane_desc& D)
{
    level_fixture_object O;
    O.Type = "FogPlane";
    O.Guid = Guid;
    O.Fields = {level_FieldString("ObjName", D.Name),
                level_FieldFloats("InitialPos", {D.Pos[0], D.Pos[1], D.Pos[2]}),
                level_FieldFloats("Orientation", {0, 0, 0}),
                level_FieldFloats("LocalBoundingBox", {-D.Size[0], -D.Size[1], -D.Size[2], D.Size[0], D.Size[1], D.Size[2]}),
                level_FieldInt("ObjSaveFlag", 1),
                level_FieldString("MaskTexture", D.MaskTexture),
                level_FieldString("FogTextureA", D.TextureA),
                level_FieldString("FogTextureB", D.TextureB)};
    // The -Z face of the wall's box: corners (-x -y), (+x -y), (+x +y), (-x +y).
    matrix4 M;
    // Size holds half extents, so it scales a box of corners at -1 and 1. With the default size,
    // no rotation and Pos at zero, Vert0 is (-100, -100, -1).
    M.Setup(vector3(f32(D.Size[0]), f32(D.Size[1]), f32(D.Size[2])),
            radian3(f32(D.RotDegrees[0] * Q_PI / 180.0), f32(D.RotDegrees[1] * Q_PI / 180.0),
                    f32(D.RotDegrees[2] * Q_PI / 180.0)),
            vector3(f32(D.Pos[0]), f32(D.Pos[1]), f32(D.Pos[2])));
    static const f32 s_Face[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (s32 i = 0; i < 4; i++)
    {
        const vector3 C = M.Transform(vector3(s_Face[i][0], s_Face[i][1], -1.0f));
        O.Fields.push_back(level_FieldFloats("Vert" + std::to_string(i), {C.x, C.y, C.z}));
    }
    // The first index picks the layer and the second u or v, giving keys such as "Layer0_UTile".
    for (s32 l = 0; l < 2; l++)
    {
        const std::string P = "Layer" + std::to_string(l) + "_";
        O.Fields.push_back(level_FieldFloat(P + "UTile", D.Tile[l][0]));
        O.Fields.push_back(level_FieldFloat(P + "VTile", D.Tile[l][1]));
        O.Fields.push_back(level_FieldFloat(P + "UScroll", D.Scroll[l][0]));
        O.Fields.push_back(level_FieldFloat(P + "VScroll", D.Scroll[l][1]));
        O.Fields.push_back(level_FieldFloat(P + "UAmp", D.Amp[l][0]));
        O.Fields.push_back(level_FieldFloat(P + "VAmp", D.Amp[l][1]));
        O.Fields.push_back(level_FieldFloat(P + "UFreq", D.Freq[l][0]));
        O.Fields.push_back(level_FieldFloat(P + "VFreq", D.Freq[l][1]));
        O.Fields.push_back(level_FieldInt(P + "AnimMode", D.AnimMode[l]));
    }
    O.Fields.push_back(level_FieldInt("DoubleSided", D.bDoubleSided ? 1 : 0));
    // Name and position repeat ObjName and InitialPos under other keys; change both together.
    O.Fields.push_back(level_FieldString("Name", D.Name));
    O.Fields.push_back(level_FieldFloats("Size", {D.Size[0], D.Size[1], D.Size[2]}));
    O.Fields.push_back(level_FieldFloats("Pos", {D.Pos[0], D.Pos[1], D.Pos[2]}));
    O.Fields.push_back(level_FieldFloats("Rot", {D.RotDegrees[0], D.RotDegrees[1], D.RotDegrees[2]}));
    return O;
}
