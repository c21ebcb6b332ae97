// Sample part "eels": an eel colony in the sample level's east corner with
// three holes. Each hole is a low box whose 21-frame animation lifts its lid:
// an occupied hole opens to the middle frame and holds there, an emptied one
// runs on to the end and rests closed.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_interact2.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

constexpr u64 EELS_GUID_BASE = 0x0000103200000000ull;

bool eels_Texture(const fs::path& Path)
{
    const int Size = 16;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
        {
            const int dx = 2 * x - Size + 1, dy = 2 * y - Size + 1;
            Pixels[static_cast<size_t>(y) * Size + x] = dx * dx + dy * dy < Size * Size / 2 ? 0xFF202830u : 0xFF506048u;
        }
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Size, Size, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

// The lid: 21 frames at 30 per second, rising 12 cm and tipping back.
bool eels_Anim(const fs::path& Path)
{
    const animw_group G = animw_OneBoneGroup("eel_hole", "open", 21, false, [](s32 f) {
        // Up to the middle frame and back down again.
        const f32 t = 1.0f - std::fabs(static_cast<f32>(f) / 10.0f - 1.0f);
        animw_key K;
        K.Translation = vector3(0.0f, 12.0f * t, 0.0f);
        const f32 a = -0.3f * t;
        K.Rotation = quaternion(std::sin(a), 0, 0, std::cos(a));
        return K;
    });
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error))
        return sample_PartFail("eels: " + Error);
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

// A named hole of the colony with the lid animation: the hole's record is the
// colony link followed by a rigid instance's record.
bool eels_Hole(u64 Guid, u64 Colony, const char* pName, const std::array<f64, 3>& Pos, level_fixture_object& Out)
{
    level_world1_object R = level_RigidInstance(Guid, pName, "eel_hole.rgeom", Pos, {0, 0, 0}, {0.5, 0.5, 0.5});
    R.Values.push_back(level_W1Text("AnimationResource", "eel_hole.anim"));
    R.Values.push_back(level_W1Text("Surface Type", "Stone"));
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(R, Built, Error))
        return sample_PartFail("eels: " + Error);
    Out = level_fixture_object{};
    Out.Type = "EelHole";
    Out.Guid = Guid;
    Out.Fields = {level_FieldGuid("ParentColony", Colony)};
    Out.Fields.insert(Out.Fields.end(), Built.Fields.begin(), Built.Fields.end());
    Out.Tables = Built.Tables;
    return true;
}

bool eels_Build(sample_context& C)
{
    const fs::path& Dir = C.LevelDir;
    const float Min[3] = {-40, 0, -40}, Max[3] = {40, 6, 40};
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, "eel_hole.qbmp"));
    if (!eels_Texture(Dir / "eel_hole.qbmp") ||
        !sample_PartWriteText(Dir / "eel_hole.rgeom", std::string(Bytes.begin(), Bytes.end())) ||
        !eels_Anim(Dir / "eel_hole.anim"))
        return false;
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("eels: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];

    const u64 Colony = EELS_GUID_BASE + 1;
    struct hole
    {
        const char* pName;
        std::array<f64, 3> Pos;
    };
    const hole Holes[] = {{"EelHoleA", {560, 0, -120}}, {"EelHoleB", {650, 0, -40}}, {"EelHoleC", {690, 0, -170}}};
    level_eel_colony_desc D;
    D.Pos = {640, 0, -110};
    D.HalfSize = 200;
    D.nEels = 3;
    D.MaxActive = 2;
    u64 n = 2;
    for (const hole& H : Holes)
    {
        level_fixture_object O;
        if (!eels_Hole(EELS_GUID_BASE + n, Colony, H.pName, H.Pos, O))
            return false;
        D.Holes.push_back(EELS_GUID_BASE + n++);
        Layer.Objects.push_back(O);
    }
    Layer.Objects.push_back(level_EelColony(Colony, D));
    for (const char* p : {"eel_hole.rgeom", "eel_hole.anim", "eel_hole.qbmp"})
        Layer.Resources.push_back(p);
    return true;
}
} // namespace

static sample_part s_SamplePartEels("eels", eels_Build);
