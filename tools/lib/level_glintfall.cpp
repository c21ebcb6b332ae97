// The mine chapter's stand-in set pieces (see level_glintfall.h).
#include "level_glintfall.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "anim_writer.h"
#include "level_music.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "minecart_track.h"
#include "q_matrix.h"

namespace
{
namespace fs = std::filesystem;

const char* const s_GlfModel = "room_crate.rgeom";
// The switches' arrows in switch order, as the ride looks them up.
const char* const s_GlfArrows[5] = {"Minecart_arrow-001", "Minecart_arrow-002", "Minecart_arrow-004",
                                    "Minecart_arrow-003", "Minecart_arrow-005"};
const char* const s_GlfMusic[5] = {"Set_TRKMineCartLp1=MineCartLvl1", "Set_TRKMineCartLp2=MineCartLvl2",
                                   "Set_TRKMineCartLp3=MineCartLvl3", "Set_TRKMineCartLp4=MineCartLvl4",
                                   "Set_TRKMineCartLp2=MineCartStop"};
const char* const s_GlfCarts[3] = {"MineCartA", "MineCartA002", "MineCartA1"};
// The gates stand in a row across the far end of the room.
constexpr s32 GLF_SWING_FRAMES = 31, GLF_ROLL_FRAMES = 120;
constexpr f64 GLF_GATE_X0 = -900.0, GLF_GATE_STEP = 300.0, GLF_GATE_Z = 600.0;

bool glf_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const std::string& Model,
               const std::array<f64, 3>& Pos, const std::array<f64, 3>& Scale,
               const std::vector<level_world1_value>& Extra, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, Name, Model, Pos, {0, 0, 0}, Scale);
    R.Values.push_back(level_W1("DoesNotCollide", {1}));
    R.Values.insert(R.Values.end(), Extra.begin(), Extra.end());
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

// The gate swings open a quarter turn and falls back: animation 0 one way,
// 1 the other (the side away from the cart that struck it).
f32 glf_SwingAngle(s32 f) { return 90.0f * std::sin(3.14159265f * f32(f) / f32(GLF_SWING_FRAMES - 1)); }

bool glf_WriteAnims(const fs::path& Dir, std::vector<std::string>& Resources, std::string& Error)
{
    std::vector<u8> Bytes;
    if (!mctrack_Write(Bytes, Error) ||
        !level_WriteFileBytes((Dir / "minecartride" / "minecartrideanims.charanim").string(), Bytes, Error))
        return false;
    animw_group Gate = animw_OneBoneGroup("glintfall_gate", "swing_a", GLF_SWING_FRAMES, false,
                                          [](s32 f) { return animw_TurnKey(0.0f, glf_SwingAngle(f)); });
    Gate.Anims.push_back(animw_OneBoneGroup("glintfall_gate", "swing_b", GLF_SWING_FRAMES, false, [](s32 f) {
                             return animw_TurnKey(0.0f, -glf_SwingAngle(f));
                         }).Anims[0]);
    // The driverless cart rolls 250 cm along the row of gates and back, over and over.
    animw_group Cart = animw_OneBoneGroup("glintfall_cart", "roll", GLF_ROLL_FRAMES, true, [](s32 f) {
        return animw_TurnKey(0.0f, 90.0f, vector3(250.0f * std::sin(2.0f * 3.14159265f * f32(f) / f32(GLF_ROLL_FRAMES)), 0.0f,
                                      0.0f));
    });
    for (const auto& [pFile, G] :
         {std::make_pair("glintfall_gate.anim", &Gate), std::make_pair("glintfall_cart.anim", &Cart)})
    {
        Bytes.clear();
        if (!animw_Write(*G, Bytes, Error) || !level_WriteFileBytes((Dir / pFile).string(), Bytes, Error))
            return false;
    }
    // The ride's cart model: the room's crate under the name the ride gives it.
    std::error_code Ec;
    fs::copy_file(Dir / s_GlfModel, Dir / "inst_glintfall_minecarta.rgeom", fs::copy_options::overwrite_existing, Ec);
    if (Ec)
    {
        Error = "cannot write " + (Dir / "inst_glintfall_minecarta.rgeom").string() + ": " + Ec.message();
        return false;
    }
    Resources.insert(Resources.end(), {"MineCartRide/MineCartRideAnims.charanim", "glintfall_gate.anim",
                                       "glintfall_cart.anim", "Inst_Glintfall_MineCartA.rgeom"});
    return true;
}

std::array<f64, 3> glf_Array(const vector3& v) { return {f64(v.x), f64(v.y), f64(v.z)}; }
} // namespace

bool level_GlintfallObjects(const std::string& SourceRoot, const std::string& LevelDir, u64& Next,
                            std::vector<level_fixture_object>& Out, std::vector<std::string>& Resources,
                            std::string& Error)
{
    const fs::path Dir = LevelDir;
    if (!glf_WriteAnims(Dir, Resources, Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, "glintfall_ride_trigger", Error))
        return false;
    Resources.push_back("glintfall_ride_trigger.qsc");

    // The ride's cart waits at the start of the first section; the start
    // markers stand by it.
    const vector3 Start = mctrack_SectionStart(1);
    if (!glf_Rigid(Out, ++Next, "WembleMinecart-001", s_GlfModel, glf_Array(Start), {0.8, 0.6, 1.2}, {}, Error))
        return false;
    for (s32 i = 0; i < 2; i++)
        if (!glf_Rigid(Out, ++Next, "MineCart_Start-00" + std::to_string(i), s_GlfModel,
                       glf_Array(Start + vector3(200.0f * f32(2 * i - 1), 0.0f, 0.0f)), {0.2, 1.0, 0.2}, {}, Error))
            return false;
    // The arrows hang over their switches' levers (the ride hides them until
    // a ride shows the ones ahead).
    const vector3 Levers[5] = {mctrack_LeverPoint(0), mctrack_LeverPoint(1), mctrack_LeverPoint(2),
                               mctrack_LeverPoint(3), mctrack_LeverPoint(4)};
    for (s32 i = 0; i < 5; i++)
        if (!glf_Rigid(Out, ++Next, s_GlfArrows[i], s_GlfModel, glf_Array(Levers[i] + vector3(0.0f, 150.0f, 0.0f)),
                       {0.2, 0.6, 0.2}, {}, Error))
            return false;
    // The music triggers the ride sets off by name, off the track below the start.
    for (s32 i = 0; i < 5; i++)
    {
        level_audio_trigger_desc M;
        M.Name = s_GlfMusic[i];
        M.Pos = glf_Array(Start + vector3(300.0f * f32(i), -2000.0f, 0.0f));
        Out.push_back(level_MusicTrigger(++Next, M));
    }
    // The ride trigger a few steps ahead of the player's start.
    level_trigger_desc Ride;
    Ride.Name = "MineCartRideTrigger";
    Ride.Script = "glintfall_ride_trigger.qsc";
    Ride.Pos = {0, 100, GLINTFALL_RIDE_TRIGGER_Z};
    Ride.Half = {150, 100, 30};
    Ride.PlayerOnly = true;
    Out.push_back(level_Trigger(++Next, Ride));

    // The seven gates in a row, each swinging either way; the three
    // driverless carts roll to and fro beside the first, fourth and seventh.
    for (s32 g = 0; g < 7; g++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "Track_Gate-%03d", g + 1);
        if (!glf_Rigid(Out, ++Next, Name, s_GlfModel, {GLF_GATE_X0 + GLF_GATE_STEP * g, 0, GLF_GATE_Z}, {0.1, 1.2, 1.0},
                       {level_W1Text("AnimationResource", "glintfall_gate.anim"), level_W1("IsAnimating", {0})},
                       Error))
            return false;
    }
    for (s32 c = 0; c < 3; c++)
        if (!glf_Rigid(Out, ++Next, s_GlfCarts[c], s_GlfModel,
                       {GLF_GATE_X0 + GLF_GATE_STEP * 3 * c, 0, GLF_GATE_Z - 100.0}, {0.6, 0.5, 0.9},
                       {level_W1Text("AnimationResource", "glintfall_cart.anim"), level_W1("IsAnimating", {1}),
                        level_W1("Looping", {1})},
                       Error))
            return false;
    return true;
}
