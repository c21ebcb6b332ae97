// Sample part "interact1": the things the player collects, opens, breaks and
// pulls in the sample level: three coins, a health potion and a courage point
// (placed pickups), a chest with contents and a trapped one, a lever that
// slides a gate open, a breakable crate holding coins that bursts into planks,
// a plank at the top of the ramp that gives way and falls, and a save pedestal.
// Box geometry with generated textures and small animations for the lever, the
// chest lid, the plank and the crate's planks.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_interact1.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

constexpr u64 INTERACT1_GUID_BASE = 0x0000103100000000ull;

bool i1s_Texture(const fs::path& Path, uint32_t Colour)
{
    const int Size = 16;
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
            Pixels[static_cast<size_t>(y) * Size + x] = ((x ^ y) & 4) ? Colour : (Colour & 0xFFE0E0E0u);
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Size, Size, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

bool i1s_Box(const fs::path& Path, const std::array<float, 3>& Half, const char* pTexture, float Lift = 0.0f)
{
    const float Min[3] = {-Half[0], -Half[1] + Lift, -Half[2]}, Max[3] = {Half[0], Half[1] + Lift, Half[2]};
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, pTexture));
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

// One animation of a single bone: position and turn about x, each reached at
// Fall of the frames (easing in like a drop) and held after that.
bool i1s_Anim(const fs::path& Path, const char* pName, s32 nFrames, bool bLoop, vector3 Move, f32 TurnX,
              s32 Fall = 0)
{
    const animw_group G = animw_OneBoneGroup(pName, pName, nFrames, bLoop, [=](s32 f) {
        f32 t = nFrames > 1 ? static_cast<f32>(f) / static_cast<f32>(nFrames - 1) : 0.0f;
        if (Fall > 0)
        {
            const f32 u = std::min(static_cast<f32>(f) / static_cast<f32>(Fall), 1.0f);
            t = u * u;
        }
        animw_key K;
        K.Translation = Move * t;
        const f32 a = TurnX * t * 0.5f;
        K.Rotation = quaternion(std::sin(a), 0, 0, std::cos(a));
        return K;
    });
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error))
        return sample_PartFail("interact1: " + Error);
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

bool i1s_Place(level_fixture_layer& Layer, const level_interact1_object& O)
{
    level_fixture_object Built;
    std::string Error;
    if (!level_Interact1Build(O, Built, Error))
        return sample_PartFail("interact1: " + Error);
    Layer.Objects.push_back(Built);
    return true;
}

bool i1s_Build(sample_context& C)
{
    const fs::path& Dir = C.LevelDir;
    if (!i1s_Texture(Dir / "i1_gold.qbmp", 0xFFE0B030u) || !i1s_Texture(Dir / "i1_wood.qbmp", 0xFF805030u) ||
        !i1s_Texture(Dir / "i1_stone.qbmp", 0xFF8080A0u) || !i1s_Texture(Dir / "i1_red.qbmp", 0xFFC03030u))
        return false;
    struct box
    {
        const char* pFile;
        std::array<float, 3> Half;
        const char* pTexture;
        float Lift;
    };
    const box Boxes[] = {{"i1_coin.rgeom", {6, 6, 1.5f}, "i1_gold.qbmp", 0},
                         {"i1_potion.rgeom", {5, 8, 5}, "i1_red.qbmp", 0},
                         {"i1_chest.rgeom", {40, 30, 30}, "i1_wood.qbmp", 30},
                         {"i1_lever.rgeom", {5, 40, 5}, "i1_stone.qbmp", 40},
                         {"i1_gate.rgeom", {100, 100, 10}, "i1_stone.qbmp", 100},
                         {"i1_crate.rgeom", {30, 30, 30}, "i1_wood.qbmp", 30},
                         {"i1_plank.rgeom", {60, 5, 100}, "i1_wood.qbmp", 0},
                         {"i1_pedestal.rgeom", {30, 50, 30}, "i1_stone.qbmp", 50}};
    for (const box& B : Boxes)
        if (!i1s_Box(Dir / B.pFile, B.Half, B.pTexture, B.Lift))
            return false;
    // The broken crate: its planks in a heap at the crate's middle height; the
    // burst animation drops them to the floor.
    std::vector<tool_geom_face> Planks;
    const float PlankBoxes[5][6] = {{-32, 30, -28, 30, 36, -16}, {-26, 30, 14, 34, 36, 26}, {-30, 36, -10, -18, 42, 30},
                                    {14, 36, -30, 26, 42, 24},   {-12, 30, -8, 12, 48, 4}};
    for (const auto& B : PlankBoxes)
        tool_GeomBoxFaces(B, B + 3, false, Planks);
    tool_geom_style Wood;
    Wood.Texture = "i1_wood.qbmp";
    Wood.SubMesh = "planks";
    const std::vector<uint8_t> Broken = tool_GeomWrite(tool_GeomFromFaces(Planks, Wood));
    if (!sample_PartWriteText(Dir / "i1_crate_broken.rgeom", std::string(Broken.begin(), Broken.end())))
        return false;
    if (!i1s_Anim(Dir / "i1_lever.anim", "pull", 16, false, vector3(0, 0, 0), 1.2f) ||
        !i1s_Anim(Dir / "i1_chest.anim", "open", 21, false, vector3(0, 10, 0), -1.4f) ||
        // The plank drops 205 from the ramp's top in half a second and lies on
        // the floor; it is hidden one second before the end, so it is seen lying there.
        !i1s_Anim(Dir / "i1_plank.anim", "fall", 76, false, vector3(0, -205, 0), 0.05f, 15) ||
        // The planks of a broken crate drop from its middle and fade out.
        !i1s_Anim(Dir / "i1_crate_broken.anim", "burst", 45, false, vector3(0, -30, 0), 0.0f, 8))
        return false;

    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("interact1: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    u64 n = 1;
    auto Next = [&n]() { return INTERACT1_GUID_BASE + n++; };

    // Placed pickups.
    struct pickup_row
    {
        const char* pName;
        const char* pType;
        const char* pGeometry;
        std::array<f64, 3> Pos;
        s32 Amount;
    };
    const pickup_row Pickups[] = {{"CoinA", "Coin", "i1_coin.rgeom", {-450, 40, 450}, 1},
                                  {"CoinB", "Coin", "i1_coin.rgeom", {-410, 40, 450}, 1},
                                  {"CoinC", "Coin", "i1_coin.rgeom", {-370, 40, 450}, 1},
                                  {"Potion", "Health", "i1_potion.rgeom", {-330, 40, 450}, 15},
                                  {"Courage", "Courage5", "i1_coin.rgeom", {-290, 40, 450}, 5}};
    for (const pickup_row& P : Pickups)
    {
        level_interact1_object O = level_Interact1Object("Pickup", Next(), P.pName, P.pGeometry, P.Pos, {0, 0, 0},
                                                         {3, 3, 3});
        O.Values.push_back(level_W1Text("Type", P.pType));
        O.Values.push_back(level_W1("Amount", {static_cast<f64>(P.Amount)}));
        O.Values.push_back(level_W1("RotatesSlowly", {1}));
        O.Values.push_back(level_W1("BobsSlowly", {1}));
        O.Values.push_back(level_W1("Regenerates", {0}));
        O.Values.push_back(level_W1("DoesVacuum", {1}));
        if (!i1s_Place(Layer, O))
            return false;
    }

    // Two chests: one with contents, one trapped.
    level_interact1_object Chest = level_Interact1Object("TreasureChest", Next(), "ChestA", "i1_chest.rgeom",
                                                         {-450, 0, -200}, {0, 90, 0}, {1, 1, 1});
    Chest.Values.push_back(level_W1Text("AnimationResource", "i1_chest.anim"));
    Chest.Values.push_back(level_W1("Contents\\Count", {2}));
    Chest.Values.push_back(level_W1Text("Contents\\Item000\\Type", "Coin"));
    Chest.Values.push_back(level_W1("Contents\\Item000\\Value", {20}));
    Chest.Values.push_back(level_W1Text("Contents\\Item001\\Type", "Health"));
    Chest.Values.push_back(level_W1("Contents\\Item001\\Value", {15}));
    level_interact1_object Trapped = level_Interact1Object("TreasureChest", Next(), "ChestTrapped", "i1_chest.rgeom",
                                                           {-450, 0, -70}, {0, 90, 0}, {1, 1, 1});
    Trapped.Values.push_back(level_W1Text("AnimationResource", "i1_chest.anim"));
    Trapped.Values.push_back(level_W1Text("Contents", "Courage10"));
    Trapped.Values.push_back(level_W1("Value", {10}));
    Trapped.Values.push_back(level_W1("TrapNumGadgets", {2}));
    Trapped.Values.push_back(level_W1("TrapDifficulty", {1}));
    Trapped.Values.push_back(level_W1("TrapTime", {6}));
    Trapped.Values.push_back(level_W1("TrapDamageType", {1}));
    if (!i1s_Place(Layer, Chest) || !i1s_Place(Layer, Trapped))
        return false;

    // A lever that slides a gate up out of the way (the trigger sample has its own "Gate").
    const u64 GateGuid = Next();
    level_interact1_object Gate =
        level_Interact1Object("Slider", GateGuid, "LeverGate", "i1_gate.rgeom", {-550, 0, -400});
    Gate.Values.push_back(level_W1("Position0", {-550, 0, -400}));
    Gate.Values.push_back(level_W1("Position1", {-550, 190, -400}));
    Gate.Values.push_back(level_W1("Rate", {0.5}));
    level_interact1_object Lever = level_Interact1Object("Switch", Next(), "GateLever", "i1_lever.rgeom",
                                                         {-400, 0, -400});
    Lever.Values.push_back(level_W1Text("AnimationResource", "i1_lever.anim"));
    Lever.Values.push_back(level_W1("RockCanTrigger", {1}));
    Lever.Targets = {GateGuid};
    if (!i1s_Place(Layer, Gate) || !i1s_Place(Layer, Lever))
        return false;

    // A crate that breaks and spills coins, a plank that gives way, a save pedestal.
    // The plank lies level with the top of the ramp (225 high at its high end,
    // x -166.5), so walking up the ramp leads onto it.
    level_interact1_object Plank = level_Interact1Object("Breakaway", Next(), "Plank", "i1_plank.rgeom",
                                                         {-106, 220, 130});
    Plank.Values.push_back(level_W1Text("AnimationResource", "i1_plank.anim"));
    Plank.Values.push_back(level_W1("CollapseDelay", {0.5}));
    if (!i1s_Place(Layer, Plank))
        return false;
    level_world1_object Breakable = level_RigidInstance(Next(), "BreakableCrate", "i1_crate.rgeom", {-550, 0, 450},
                                                        {0, 15, 0}, {1, 1, 1});
    Breakable.Values.push_back(level_W1("Destructible", {1}));
    Breakable.Values.push_back(level_W1("DestructibleByWemble", {1}));
    Breakable.Values.push_back(level_W1Text("ContentType", "Coin"));
    Breakable.Values.push_back(level_W1Text("DestructGeom", "i1_crate_broken.rgeom"));
    Breakable.Values.push_back(level_W1Text("DestructAnim", "i1_crate_broken.anim"));
    level_fixture_object BuiltCrate;
    std::string Error;
    if (!level_World1Build(Breakable, BuiltCrate, Error))
        return sample_PartFail("interact1: " + Error);
    Layer.Objects.push_back(BuiltCrate);
    level_interact1_object Pedestal = level_Interact1Object("SavePedestal", Next(), "SavePedestal",
                                                            "i1_pedestal.rgeom", {-300, 0, -250});
    if (!i1s_Place(Layer, Pedestal))
        return false;
    for (const box& B : Boxes)
        Layer.Resources.push_back(B.pFile);
    Layer.Resources.push_back("i1_crate_broken.rgeom");
    for (const char* p : {"i1_lever.anim", "i1_chest.anim", "i1_plank.anim", "i1_crate_broken.anim"})
        Layer.Resources.push_back(p);
    return true;
}

sample_part s_Interact1Part("interact1", i1s_Build);
} // namespace
