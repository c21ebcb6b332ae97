// Sample part "skeleton": the level's globals (start, fog, channel ambients),
// two lights, a death-fall wall, a volume that hurts, a load trigger between
// the two layers, a ring of nav points round the room and a spike pit that
// kills (a volume under a bed of iron spikes).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
constexpr u64 SKELETON_GUID_BASE = 0x0000100200000000ull;
// The spike pit: in the room's south-west corner, away from the ways the
// opening cinema shows (south to the gate, north to the guard), its bed of
// spikes filling the volume that kills.
constexpr f64 SKELETON_PIT_X = -680.0, SKELETON_PIT_Z = -680.0, SKELETON_PIT_HALF = 60.0, SKELETON_PIT_HIGH = 25.0;
// A volume's pain reaches every body within the cube of half its box's
// diagonal round its middle: the bed of spikes covers that cube's floor, so
// the player dies as he steps onto the spikes, never short of them.
const f64 SKELETON_PIT_REACH =
    std::sqrt(2.0 * SKELETON_PIT_HALF * SKELETON_PIT_HALF + SKELETON_PIT_HIGH * SKELETON_PIT_HIGH);
constexpr s32 SKELETON_PIT_SPIKES = 5;         // spikes along each side
constexpr float SKELETON_SPIKE_HEIGHT = 45.0f; // a spike's tip above the floor
constexpr float SKELETON_SPIKE_BASE = 9.0f;    // half the side of a spike's foot

// The spikes' picture: bright steel at the tips (v 0) darkening to rust at the feet (v 1).
bool skeleton_SpikeTexture(const std::filesystem::path& Path)
{
    const int Size = 16;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
        {
            const float v = static_cast<float>(y) / (Size - 1);
            const auto Mix = [v](int Tip, int Foot) { return static_cast<uint32_t>(Tip + (Foot - Tip) * v); };
            Pixels[static_cast<size_t>(y) * Size + x] = 0xFF000000u | Mix(235, 150) << 16 | Mix(235, 40) << 8 | Mix(245, 25);
        }
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Size, Size, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

// A bed of four-sided spikes on a dark rusty plate, centred on the origin.
bool skeleton_SpikeGeometry(const std::filesystem::path& Path, const char* pTexture)
{
    std::vector<tool_geom_face> Faces;
    const float h = static_cast<float>(SKELETON_PIT_REACH);
    const float PlateMin[3] = {-h, 0.0f, -h}, PlateMax[3] = {h, 1.0f, h};
    const size_t First = Faces.size();
    tool_GeomBoxFaces(PlateMin, PlateMax, false, Faces);
    for (size_t i = First; i < Faces.size(); i++)
        for (auto& UV : Faces[i].UV)
            UV[1] = 1.0f;
    const float Step = 2.0f * h / SKELETON_PIT_SPIKES, b = SKELETON_SPIKE_BASE, Top = SKELETON_SPIKE_HEIGHT;
    for (s32 i = 0; i < SKELETON_PIT_SPIKES; i++)
        for (s32 k = 0; k < SKELETON_PIT_SPIKES; k++)
        {
            const float cx = -h + Step * (i + 0.5f), cz = -h + Step * (k + 0.5f);
            const float Foot[4][2] = {{cx - b, cz - b}, {cx + b, cz - b}, {cx + b, cz + b}, {cx - b, cz + b}};
            for (s32 e = 0; e < 4; e++)
            {
                tool_geom_face F;
                F.Count = 3;
                const float* A = Foot[e];
                const float* B = Foot[(e + 1) % 4];
                const float P[3][3] = {{A[0], 1.0f, A[1]}, {B[0], 1.0f, B[1]}, {cx, Top, cz}};
                const float UV[3][2] = {{0, 1}, {1, 1}, {0.5f, 0}};
                for (s32 c = 0; c < 3; c++)
                    for (s32 a = 0; a < 3; a++)
                        F.P[c][a] = P[c][a];
                for (s32 c = 0; c < 3; c++)
                    F.UV[c][0] = UV[c][0], F.UV[c][1] = UV[c][1];
                // Outward and up: the side's horizontal direction from the spike's axis, tilted by its slope.
                const float mx = (A[0] + B[0]) * 0.5f - cx, mz = (A[1] + B[1]) * 0.5f - cz;
                const float Len = std::sqrt(mx * mx + mz * mz), Rise = b / Top;
                const float n = std::sqrt(1.0f + Rise * Rise);
                F.N[0] = mx / Len / n;
                F.N[1] = Rise / n;
                F.N[2] = mz / Len / n;
                Faces.push_back(F);
            }
        }
    tool_geom_style Style;
    Style.Texture = pTexture;
    Style.SubMesh = "spikes";
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomFromFaces(Faces, Style));
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

bool skeleton_Build(sample_context& Context)
{
    if (!Context.pLevel || Context.pLevel->Layers.size() < 2)
        return sample_PartFail("skeleton: the sample level needs its two layers");
    level_fixture_layer& Town = Context.pLevel->Layers[0];
    const std::string Caves = Context.pLevel->Layers[1].Name;
    u64 Next = SKELETON_GUID_BASE;

    level_globals_desc G;
    G.StartPos = {0, 0, -300};
    G.StartYaw = 0.0;
    G.FogColor = {40, 48, 64, 255};
    G.FogStart = 1500.0;
    G.FogEnd = 6000.0;
    G.LevelName = "Hamlet";
    G.Ambients = {{0, 150, 150, 160, 255}, {1, 170, 150, 130, 255}};
    Town.Objects.push_back(level_Globals(++Next, G));

    level_light_desc Hearth;
    Hearth.Name = "Hearth_F"; // the name's token makes it flicker
    Hearth.Pos = {-300, 120, 300};
    Hearth.Color = {255, 180, 110, 255};
    Hearth.AttenEnd = 600.0;
    Hearth.Flicker = 1;
    Town.Objects.push_back(level_Light(++Next, Hearth));
    level_light_desc Window;
    Window.Name = "Window";
    Window.Pos = {300, 250, -200};
    Window.Color = {150, 170, 255, 255};
    Window.Intensity = 0.8;
    Window.AttenEnd = 800.0;
    Town.Objects.push_back(level_Light(++Next, Window));

    // The edge of the world: a death-fall wall blocks the player's moves in
    // every state, so it stands where nothing is left to reach, just behind
    // the room's far (+z) wall, and never on open floor.
    Town.Objects.push_back(level_Wall(++Next, "EdgeOfTheWorld", {500, 200, 5}, {0, 100, 772}, {0, 0, 0},
                                      LEVEL_WALL_DEATH_FALL));
    Town.Objects.push_back(level_Volume(++Next, "HotCoals", {-300, 25, 300}, {60, 25, 60}, {0, 0, 0}, "Environmental"));

    level_load_trigger_desc Door;
    Door.Name = "CaveMouth";
    Door.Pos = {0, 100, 450};
    Door.Half = {150, 100, 20};
    Door.LoadResources = {Caves};
    Door.LoadObjects = {Caves};
    Town.Objects.push_back(level_LoadTrigger(++Next, Door));

    // Eight nav points on a ring of 400 cm: neighbours overlap (306 cm apart, radius 170), the others do not.
    const f64 Ring[8][2] = {{400, 0},     {283, 283},  {0, 400},  {-283, 283},
                            {-400, 0},    {-283, -283}, {0, -400}, {283, -283}};
    for (const auto& P : Ring)
        Town.Objects.push_back(level_NavPoint(++Next, {P[0], 0, P[1]}, 170.0, 0));
    // The spike pit: its pain-table row kills at a touch, so the player sees
    // it before he steps in (the spikes do not collide: he walks into them).
    Town.Objects.push_back(level_Volume(++Next, "SpikePit", {SKELETON_PIT_X, SKELETON_PIT_HIGH, SKELETON_PIT_Z},
                                        {SKELETON_PIT_HALF, SKELETON_PIT_HIGH, SKELETON_PIT_HALF}, {0, 0, 0},
                                        "SpikePit"));
    if (!skeleton_SpikeTexture(Context.LevelDir / "spike_pit.qbmp") ||
        !skeleton_SpikeGeometry(Context.LevelDir / "spike_pit.rgeom", "spike_pit.qbmp"))
        return false;
    level_world1_object Spikes = level_RigidInstance(++Next, "SpikePitSpikes", "spike_pit.rgeom",
                                                     {SKELETON_PIT_X, 0, SKELETON_PIT_Z}, {0, 0, 0}, {1, 1, 1});
    Spikes.Values.push_back(level_W1("DoesNotCollide", {1}));
    Spikes.Values.push_back(level_W1("Ambient", {90, 90, 90, 255}));
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(Spikes, Built, Error))
        return sample_PartFail("skeleton: " + Error);
    Town.Objects.push_back(Built);
    Town.Resources.push_back("spike_pit.rgeom");
    return true;
}

sample_part s_Part("skeleton", skeleton_Build);
} // namespace
