// The mine chapter's stand-in set pieces (see level_glintfall.h).
#include "level_glintfall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_ai.h"
#include "level_music.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world2.h"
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
    Resources.insert(Resources.end(),
                     {"MineCartRide/MineCartRideAnims.charanim", "glintfall_gate.anim", "glintfall_cart.anim"});
    return true;
}

std::array<f64, 3> glf_Array(const vector3& v) { return {f64(v.x), f64(v.y), f64(v.z)}; }

bool glf_WriteGeom(const fs::path& Path, const tool_geom& G, std::string& Error)
{
    return level_WriteFileBytes(Path.string(), tool_GeomWrite(G), Error);
}

bool glf_WriteTexture(const fs::path& Path, const std::vector<uint32_t>& Pixels, s32 Side, std::string& Error)
{
    if (tool_TextureWrite(Path.string().c_str(), Side, Side, Pixels))
        return true;
    Error = "cannot write " + Path.string();
    return false;
}

// The track's look across its width (u) and along it (v): grey ballast,
// a dark sleeper every quarter, two steel rails.
std::vector<uint32_t> glf_TrackPixels()
{
    std::vector<uint32_t> Px = tool_TextureNoise(64, 64, 0xFF4A4540u, 14, 5u);
    for (s32 y = 0; y < 64; y++)
        for (s32 x = 0; x < 64; x++)
        {
            uint32_t& P = Px[size_t(y * 64 + x)];
            if ((y % 16) < 6 && x >= 4 && x < 60)
                P = 0xFF6B4423u; // a sleeper
            if ((x >= 13 && x < 17) || (x >= 47 && x < 51))
                P = 0xFFB8BCC4u; // a rail
        }
    return Px;
}

// The mine the ride runs through (it lies below the room, outside it): a
// rock cavern round the whole track, the sleepers and rails under each
// stretch, a striped post beside each switch's lever, and a cart the rider
// stands in. Without them the ride is a small box in the haze.
bool glf_WriteMine(const fs::path& Dir, std::vector<std::string>& Resources, std::string& Error)
{
    if (!glf_WriteTexture(Dir / "glintfall_rock.qbmp", tool_TextureNoise(64, 64, 0xFF6A5A48u, 30, 11u), 64, Error) ||
        !glf_WriteTexture(Dir / "glintfall_track.qbmp", glf_TrackPixels(), 64, Error) ||
        !glf_WriteTexture(Dir / "glintfall_lever.qbmp", tool_TextureChecker(16, 16, 4, 0xFFFFD21Eu, 0xFF202020u), 16,
                          Error) ||
        !glf_WriteTexture(Dir / "glintfall_cart.qbmp", tool_TextureNoise(32, 32, 0xFF7A4E2Cu, 18, 3u), 32, Error))
        return false;

    // The track: one strip 140 wide, 35 below the cart's path, along every
    // "f" section (its "b" twin runs the same rails back), in steps of 200 cm.
    const animw_group Track = mctrack_Group();
    std::vector<tool_geom_face> Rails;
    vector3 Lo = mctrack_SectionStart(1), Hi = Lo;
    for (size_t a = 1; a < Track.Anims.size(); a += 2)
    {
        const std::vector<animw_key>& K = Track.Anims[a].Keys;
        f32 Along = 0.0f;
        for (size_t i = 0; i + 1 < K.size(); i += 5)
        {
            const vector3 P0 = K[i].Translation, P1 = K[std::min(i + 5, K.size() - 1)].Translation;
            vector3 Side(P1.z - P0.z, 0.0f, P0.x - P1.x);
            if (Side.Length() < 1.0f)
                continue;
            Side = Side * (70.0f / Side.Length());
            const f32 Next = Along + (P1 - P0).Length() / 140.0f;
            tool_geom_face F;
            const vector3 C[4] = {P0 - Side, P0 + Side, P1 + Side, P1 - Side};
            const f32 UV[4][2] = {{0, Along}, {1, Along}, {1, Next}, {0, Next}};
            for (s32 c = 0; c < 4; c++)
            {
                F.P[c][0] = C[c].x, F.P[c][1] = C[c].y - 35.0f, F.P[c][2] = C[c].z;
                F.UV[c][0] = UV[c][0], F.UV[c][1] = UV[c][1];
            }
            Rails.push_back(F);
            Along = Next;
            for (const vector3& P : {P0, P1})
            {
                Lo.x = std::min(Lo.x, P.x), Lo.y = std::min(Lo.y, P.y), Lo.z = std::min(Lo.z, P.z);
                Hi.x = std::max(Hi.x, P.x), Hi.y = std::max(Hi.y, P.y), Hi.z = std::max(Hi.z, P.z);
            }
        }
    }
    tool_geom_style Style;
    Style.Texture = "glintfall_track.qbmp";
    Style.bTwoSided = true;
    Style.SubMesh = "track";
    if (!glf_WriteGeom(Dir / "glintfall_track.rgeom", tool_GeomFromFaces(Rails, Style), Error))
        return false;

    // The cavern: 6 m of rock round the track on every side, its roof kept
    // below the room's floor.
    const float CLo[3] = {Lo.x - 600.0f, Lo.y - 400.0f, Lo.z - 600.0f};
    const float CHi[3] = {Hi.x + 600.0f, std::min(Hi.y + 500.0f, -60.0f), Hi.z + 600.0f};
    std::vector<tool_geom_face> Cave;
    tool_GeomBoxFaces(CLo, CHi, true, Cave);
    tool_geom_style Rock;
    Rock.Texture = "glintfall_rock.qbmp";
    Rock.TileSize = 400.0f;
    Rock.bInward = true;
    Rock.SubMesh = "cavern";
    if (!glf_WriteGeom(Dir / "glintfall_cavern.rgeom", tool_GeomFromFaces(Cave, Rock), Error))
        return false;

    // A lever post: 20 wide and 180 tall from 40 below the track.
    const float PLo[3] = {-10.0f, -40.0f, -10.0f}, PHi[3] = {10.0f, 140.0f, 10.0f};
    if (!glf_WriteGeom(Dir / "glintfall_lever.rgeom", tool_GeomBox(PLo, PHi, "glintfall_lever.qbmp"), Error))
        return false;

    // The ride's cart: an open box 110 wide, 170 long (along +z, its heading)
    // and 70 deep round the rider's legs.
    std::vector<tool_geom_face> Cart;
    const float BLo[3] = {-55.0f, -25.0f, -85.0f}, BHi[3] = {55.0f, 45.0f, 85.0f};
    tool_GeomBoxFaces(BLo, BHi, false, Cart);
    Cart.erase(std::remove_if(Cart.begin(), Cart.end(),
                              [](const tool_geom_face& F) { return F.N[1] > 0.5f; }), // no lid
               Cart.end());
    tool_geom_style Iron;
    Iron.Texture = "glintfall_cart.qbmp";
    Iron.bTwoSided = true;
    Iron.SubMesh = "cart";
    if (!glf_WriteGeom(Dir / "inst_glintfall_minecarta.rgeom", tool_GeomFromFaces(Cart, Iron), Error))
        return false;
    Resources.insert(Resources.end(), {"glintfall_track.rgeom", "glintfall_cavern.rgeom", "glintfall_lever.rgeom",
                                       "Inst_Glintfall_MineCartA.rgeom"});
    return true;
}

// The point 120 cm to the side of the track at switch Switch's lever (the
// first "f" stretch that passes it gives the track's way there).
vector3 glf_BesideLever(s32 Switch)
{
    const vector3 Lever = mctrack_LeverPoint(Switch);
    const animw_group Track = mctrack_Group();
    f32 Best = 1e30f;
    vector3 Side(120.0f, 0.0f, 0.0f);
    for (size_t a = 1; a < Track.Anims.size(); a += 2)
    {
        const std::vector<animw_key>& K = Track.Anims[a].Keys;
        for (size_t i = 0; i + 1 < K.size(); i++)
        {
            const f32 d = (K[i].Translation - Lever).Length();
            const vector3 Way = K[i + 1].Translation - K[i].Translation;
            if (d < Best && Way.Length() > 1.0f)
            {
                Best = d;
                Side = vector3(Way.z, 0.0f, -Way.x) * (120.0f / Way.Length());
            }
        }
    }
    return Lever + Side;
}
// The mine's rock and rails stop nothing, so a rider who jumps off the
// halted cart falls through the cavern: a volume under the whole track
// catches him and the level's link puts him back at the room's start, the
// screen going to black and back as it does for a fall into a pit, instead
// of his falling through the dark until he is found lost.
bool glf_OffTheCart(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    const animw_group Track = mctrack_Group();
    vector3 Lo = mctrack_SectionStart(1), Hi = Lo;
    for (const animw_anim& A : Track.Anims)
        for (const animw_key& K : A.Keys)
        {
            Lo.x = std::min(Lo.x, K.Translation.x), Lo.y = std::min(Lo.y, K.Translation.y);
            Lo.z = std::min(Lo.z, K.Translation.z);
            Hi.x = std::max(Hi.x, K.Translation.x), Hi.z = std::max(Hi.z, K.Translation.z);
        }
    // From 1.5 m under the lowest rail 100 m down, 20 m round the track.
    const f64 Top = f64(Lo.y) - GLINTFALL_OFF_CART_DROP, Bottom = Top - 10000.0;
    const u64 Below = ++Next, Start = ++Next, Facing = ++Next;
    Out.push_back(level_Volume(Below, "OffTheCart",
                               {0.5 * (f64(Lo.x) + f64(Hi.x)), 0.5 * (Top + Bottom), 0.5 * (f64(Lo.z) + f64(Hi.z))},
                               {0.5 * (f64(Hi.x) - f64(Lo.x)) + 2000.0, 0.5 * (Top - Bottom),
                                0.5 * (f64(Hi.z) - f64(Lo.z)) + 2000.0},
                               {0, 0, 0}, ""));
    Out.push_back(level_Volume(Start, "RoomStart", {0, 0, -650}, {30, 50, 30}, {0, 0, 0}, ""));
    Out.push_back(level_Volume(Facing, "RoomStartFacing", {0, 0, 0}, {30, 50, 30}, {0, 0, 0}, ""));
    level_ai_desc AI;
    level_ai_entry Fell = level_AIEntersVolume(0, "OffTheCart", Below);
    Fell.Keys.insert(Fell.Keys.begin() + 2, level_AIKeyInt(0, "TriggersOnce%d", 1));
    AI.Triggers = {Fell};
    AI.Actions = {level_AIActionWith(0, 30, "OffTheCartToBlack",
                                     {level_AIKeyInt(0, "Action%dFadeout", 1), level_AIKeyFloat(0, "Action%dDuration", 0.5)}),
                  level_AIActionWith(1, 15, "OffTheCartToTheStart",
                                     {level_AIKeyGuid(1, "Action%dObject", LEVEL_AI_PLAYER_GUID),
                                      level_AIKeyGuid(1, "Action%dVolume", Start),
                                      level_AIKeyGuid(1, "Action%dFacing", Facing)},
                                     0.5),
                  level_AIActionWith(2, 30, "OffTheCartFadeBack",
                                     {level_AIKeyInt(2, "Action%dFadeout", 0), level_AIKeyFloat(2, "Action%dDuration", 0.66)},
                                     0.5)};
    level_ai_link Link;
    Link.Repeats = true;
    Link.Triggers = {0};
    Link.Actions = {0, 1, 2};
    AI.Links = {Link};
    for (level_fixture_object& O : Out)
        if (O.Type == "Globals")
            for (level_fixture_table& T : O.Tables)
                if (T.Name == "AIManager")
                {
                    T = level_AISection(AI);
                    return true;
                }
    Error = "glintfall: no globals object to hold the link that catches a rider off the cart";
    return false;
}
} // namespace

bool level_GlintfallObjects(const std::string& SourceRoot, const std::string& LevelDir, u64& Next,
                            std::vector<level_fixture_object>& Out, std::vector<std::string>& Resources,
                            std::string& Error)
{
    const fs::path Dir = LevelDir;
    if (!glf_WriteAnims(Dir, Resources, Error) || !glf_WriteMine(Dir, Resources, Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, "glintfall_ride_trigger", Error))
        return false;
    Resources.push_back("glintfall_ride_trigger.qsc");

    // The mine: its cavern and track stand still and stop nothing; the
    // cavern's rock is lit as by lamps along the way.
    const std::pair<const char*, std::array<s32, 4>> Mine[2] = {{"glintfall_cavern.rgeom", {120, 110, 100, 255}},
                                                                {"glintfall_track.rgeom", {150, 150, 150, 255}}};
    for (const auto& [pModel, Ambient] : Mine)
        if (!glf_Rigid(Out, ++Next, fs::path(pModel).stem().string(), pModel, {0, 0, 0}, {1, 1, 1},
                       {level_W1("Ambient", {f64(Ambient[0]), f64(Ambient[1]), f64(Ambient[2]), f64(Ambient[3])})},
                       Error))
            return false;

    // The ride's cart waits at the start of the first section; the start
    // markers stand by it.
    const vector3 Start = mctrack_SectionStart(1);
    if (!glf_Rigid(Out, ++Next, "WembleMinecart-001", "Inst_Glintfall_MineCartA.rgeom", glf_Array(Start), {1, 1, 1},
                   {}, Error))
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
                       {0.2, 0.6, 0.2}, {}, Error) ||
            !glf_Rigid(Out, ++Next, "Minecart_lever-00" + std::to_string(i + 1), "glintfall_lever.rgeom",
                       glf_Array(glf_BesideLever(i)), {1, 1, 1}, {}, Error))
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
    return glf_OffTheCart(Next, Out, Error);
}
