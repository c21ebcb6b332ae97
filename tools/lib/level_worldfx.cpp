// Fixture builders of the world effects (see level_worldfx.h).
#include "level_worldfx.h"

#include <cmath>
#include <cstring>

#include "q_bitmap.h"
#include "tool_text.h"

namespace
{
constexpr s32 WORLDFX_SIZE = 64;

// Fills a 64 x 64 ARGB bitmap from a function of the distance to the centre (0 centre, 1 edge).
template <class Fn> void worldfx_Radial(qbitmap& Out, Fn Colour)
{
    std::vector<u32> Px(size_t(WORLDFX_SIZE) * WORLDFX_SIZE);
    for (s32 y = 0; y < WORLDFX_SIZE; y++)
        for (s32 x = 0; x < WORLDFX_SIZE; x++)
        {
            const f64 dx = (x + 0.5) / (WORLDFX_SIZE / 2.0) - 1.0, dy = (y + 0.5) / (WORLDFX_SIZE / 2.0) - 1.0;
            Px[size_t(y) * WORLDFX_SIZE + size_t(x)] = Colour(std::sqrt(dx * dx + dy * dy));
        }
    Out.Setup(QBM_FMT_32_ARGB_8888, WORLDFX_SIZE, WORLDFX_SIZE, FALSE, Px.data(), FALSE, nullptr);
    qbitmap Copy(Out); // storage of its own
    Out = Copy;
}

u32 worldfx_ARGB(f64 a, f64 r, f64 g, f64 b)
{
    auto C = [](f64 v) { return u32(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (C(a) << 24) | (C(r) << 16) | (C(g) << 8) | C(b);
}

level_fixture_object worldfx_BoxObject(const char* pType, u64 Guid, const std::string& Name, const f64 Min[3],
                                       const f64 Max[3])
{
    level_fixture_object O;
    O.Type = pType;
    O.Guid = Guid;
    const f64 C[3] = {(Min[0] + Max[0]) / 2, (Min[1] + Max[1]) / 2, (Min[2] + Max[2]) / 2};
    O.Fields = {level_FieldString("ObjName", Name),
                level_FieldFloats("InitialPos", {C[0], C[1], C[2]}),
                level_FieldFloats("Orientation", {0, 0, 0}),
                level_FieldFloats("LocalBoundingBox",
                                  {Min[0] - C[0], Min[1] - C[1], Min[2] - C[2], Max[0] - C[0], Max[1] - C[1], Max[2] - C[2]}),
                level_FieldInt("ObjSaveFlag", 1)};
    return O;
}
} // namespace

void worldfx_MakeWaterRing(qbitmap& Out)
{
    worldfx_Radial(Out, [](f64 d) {
        const f64 a = std::exp(-std::pow((d - 0.75) / 0.12, 2.0)) * 255.0;
        return worldfx_ARGB(a, 220, 235, 255);
    });
}

void worldfx_MakeWispGlow(qbitmap& Out, bool bOuter)
{
    worldfx_Radial(Out, [bOuter](f64 d) {
        const f64 k = bOuter ? (1.0 - d) : std::pow(std::max(0.0, 1.0 - d * 1.6), 2.0);
        return worldfx_ARGB((bOuter ? 160.0 : 255.0) * std::max(0.0, k), 255, 255, 255);
    });
}

void worldfx_MakeScorch(qbitmap& Out)
{
    // Multiply decal: black in the middle, white (no change) at the rim.
    worldfx_Radial(Out, [](f64 d) {
        const f64 v = d >= 1.0 ? 255.0 : 40.0 + 215.0 * std::pow(d, 3.0) + 10.0 * std::sin(d * 40.0);
        return worldfx_ARGB(255, v, v * 0.95, v * 0.9);
    });
}

void worldfx_MakeBlobShadow(qbitmap& Out)
{
    // Darken decal (zero, inverse source colour): the colour is the darkness.
    worldfx_Radial(Out, [](f64 d) {
        const f64 v = d >= 1.0 ? 0.0 : 200.0 * (1.0 - d * d);
        return worldfx_ARGB(255, v, v, v);
    });
}

bool worldfx_WriteClutter(const std::string& Path, const std::vector<worldfx_clutter_desc>& Descs,
                          const std::vector<worldfx_clutter_instance>& Instances, std::string& Error)
{
    using json = nlohmann::ordered_json;
    std::vector<tool_text_section> Sections(2);
    tool_text_section& D = Sections[0];
    D.Name = "Descriptions";
    D.Count = int(Descs.size());
    D.FieldNames = {"GeomName", "AnimName", "Radius", "PlantGeomName", "PlantAnimName", "IsPlant"};
    D.FieldTypes = {"s", "s", "f", "s", "s", "d"};
    for (const worldfx_clutter_desc& d : Descs)
        D.Records.push_back({json::array({d.GeomName}), json::array({d.AnimName}), json::array({d.Radius}),
                             json::array({d.PlantGeomName}), json::array({d.PlantAnimName}),
                             json::array({d.bIsPlant ? 1 : 0})});
    tool_text_section& C = Sections[1];
    C.Name = "Clutter";
    C.Count = int(Instances.size());
    C.FieldNames = {"InfIndex", "Pos", "Rot", "Scale", "Color"};
    C.FieldTypes = {"d", "fff", "fff", "f", "dddd"};
    for (const worldfx_clutter_instance& i : Instances)
        C.Records.push_back({json::array({i.DescIndex}), json::array({i.Pos[0], i.Pos[1], i.Pos[2]}),
                             json::array({i.RotDegrees[0], i.RotDegrees[1], i.RotDegrees[2]}), json::array({i.Scale}),
                             json::array({i.Color[0], i.Color[1], i.Color[2], i.Color[3]})});
    return tool_TextWrite(Path.c_str(), Sections, Error);
}

level_fixture_object level_WorldfxVolume(u64 Guid, const std::string& Name, const f64 Min[3], const f64 Max[3])
{
    return worldfx_BoxObject("Volume", Guid, Name, Min, Max);
}

level_fixture_object level_WorldfxWater(u64 Guid, const std::string& Name, const f64 Min[3], const f64 Max[3])
{
    level_fixture_object O = worldfx_BoxObject("Water", Guid, Name, Min, Max);
    // The water reads its own placement keys; the default levels rest 100 above
    // the box's bottom, so the box is 100 high with its top (the surface) at Max.
    const f64 Half[3] = {(Max[0] - Min[0]) / 2, 50, (Max[2] - Min[2]) / 2};
    O.Fields.push_back(level_FieldString("Name", Name));
    O.Fields.push_back(level_FieldFloats("Pos", {Min[0] + Half[0], Max[1] - 50, Min[2] + Half[2]}));
    O.Fields.push_back(level_FieldFloats("HalfDimensions", {Half[0], Half[1], Half[2]}));
    // A water's record is always followed by its command table (empty here):
    // without it the reader would take the next table for its commands.
    level_fixture_table Commands;
    Commands.Name = "WaterCommandBuffer";
    O.Tables.push_back(Commands);
    return O;
}
