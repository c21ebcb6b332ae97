// The final battle's stand-in set pieces (see level_stormbreak.h).
#include "level_stormbreak.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cinema.h"
#include "level_npc.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_matrix.h"

namespace
{
namespace fs = std::filesystem;

const char* const s_Crate = "room_crate.rgeom";

animw_key sb_Pitch(f32 Degrees, const vector3& At = vector3(0.0f, 0.0f, 0.0f))
{
    matrix4 M;
    M.Setup(radian3(Degrees * 3.14159265f / 180.0f, 0.0f, 0.0f));
    animw_key K;
    K.Rotation = M.GetQuaternion();
    K.Translation = At;
    return K;
}

bool sb_WriteGroup(const fs::path& Path, const animw_group& G, std::string& Error)
{
    std::vector<u8> Bytes;
    return animw_Write(G, Bytes, Error) && level_WriteFileBytes(Path.string(), Bytes, Error);
}

// The models and animations: the catapult (a frame with the loaded barrel
// on its arm as "barrel_launch"), its throw (two seconds; the arm's barrel
// leaves at frame 20, 300 cm up: the kind-1 event), the barrel's tumble, the
// control panel's "launch" and the wall's fall.
bool sb_WriteFiles(const fs::path& Dir, std::vector<std::string>& Resources, std::string& Error)
{
    const float FLo[3] = {-120, 0, -150}, FHi[3] = {120, 160, 150};
    const float BLo[3] = {-40, 260, -40}, BHi[3] = {40, 340, 40};
    tool_geom Catapult = tool_GeomBox(FLo, FHi, "room_crate.qbmp");
    tool_GeomAddSubMesh(Catapult, tool_GeomBox(BLo, BHi, "room_crate.qbmp"), "barrel_launch");
    const float RLo[3] = {-40, -40, -40}, RHi[3] = {40, 40, 40};
    if (!level_WriteFileBytes((Dir / "sb_catapult.rgeom").string(), tool_GeomWrite(Catapult), Error) ||
        !level_WriteFileBytes((Dir / "sb_barrel.rgeom").string(),
                              tool_GeomWrite(tool_GeomBox(RLo, RHi, "room_crate.qbmp")), Error))
        return false;

    const animw_group Throw = level_StormBreakThrow();
    animw_group Tumble = animw_OneBoneGroup("sb_barrel", "tumble", 30, true,
                                            [](s32 f) { return sb_Pitch(12.0f * f32(f)); });
    animw_group Panel = animw_OneBoneGroup("sb_panel", "idle", 2, false, [](s32) { return animw_key(); });
    Panel.Anims.push_back(animw_OneBoneGroup("sb_panel", "launch", 30, false, [](s32 f) {
                              return sb_Pitch(-60.0f * std::sin(3.14159265f * f32(f) / 29.0f));
                          }).Anims[0]);
    animw_group Wall = animw_OneBoneGroup("sb_wall", "fall", 45, false,
                                          [](s32 f) { return sb_Pitch(90.0f * f32(f) / 44.0f); });
    if (!sb_WriteGroup(Dir / "sb_catapult.anim", Throw, Error) ||
        !sb_WriteGroup(Dir / "sb_barrel.anim", Tumble, Error) || !sb_WriteGroup(Dir / "sb_panel.anim", Panel, Error) ||
        !sb_WriteGroup(Dir / "sb_wall.anim", Wall, Error))
        return false;

    // The barrels' shadow: a dark disc fading to clear at its rim.
    std::vector<uint32_t> Disc(32 * 32);
    for (s32 y = 0; y < 32; y++)
        for (s32 x = 0; x < 32; x++)
        {
            const f32 r = std::sqrt(f32((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f))) / 16.0f;
            const u32 a = r >= 1.0f ? 0u : u32(255.0f * (1.0f - r * r));
            Disc[size_t(y * 32 + x)] = (a << 24) | 0x101010u;
        }
    std::error_code Ec;
    fs::create_directories(Dir / "fx", Ec);
    if (!tool_TextureWrite((Dir / "fx" / "shadowdisc.qbmp").string().c_str(), 32, 32, Disc))
    {
        Error = "cannot write " + (Dir / "fx" / "shadowdisc.qbmp").string();
        return false;
    }
    // The goblins' body.
    if (!level_WriteFileBytes((Dir / NPCDATA_GUARD_BODY).string(), tool_GeomWrite(npcdata_GuardBody()), Error))
        return false;
    if (!tool_TextureWrite((Dir / NPCDATA_GUARD_BODY_TEXTURE).string().c_str(), 8, 8, npcdata_GuardBodyTexture(8)))
    {
        Error = "cannot write " NPCDATA_GUARD_BODY_TEXTURE;
        return false;
    }
    Resources.insert(Resources.end(), {"sb_catapult.rgeom", "sb_barrel.rgeom", "sb_catapult.anim", "sb_barrel.anim",
                                       "sb_panel.anim", "sb_wall.anim", "FX/ShadowDisc.qbmp"});
    return true;
}

// What the level preloads besides models and textures (those the story
// builder copies from the room's crate): a still one-bone group for each
// animation, the lockbox's script.
bool sb_WritePreloads(const std::string& SourceRoot, const fs::path& Dir, std::string& Error)
{
    s32 Count = 0;
    const char* const* ppNames = level_GetPreloads("Ch11_StormBreak", Count);
    for (s32 i = 0; i < Count; i++)
    {
        std::string Name = ppNames[i];
        std::transform(Name.begin(), Name.end(), Name.begin(),
                       [](unsigned char c) { return c == '\\' ? '/' : char(std::tolower(c)); });
        const fs::path Path = Dir / Name;
        const std::string Ext = Path.extension().string();
        if (Ext == ".anim" || Ext == ".charanim")
        {
            if (!sb_WriteGroup(Path, animw_OneBoneGroup(Path.stem().string(), "idle", 2, true,
                                                        [](s32) { return animw_key(); }),
                               Error))
                return false;
        }
        else if (Ext == ".qsc" && !level_AssembleSampleScript(SourceRoot, Dir.string(), Path.stem().string(), Error))
            return false;
    }
    return true;
}

bool sb_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const std::string& Model,
              const std::array<f64, 3>& Pos, f64 Yaw, const std::array<f64, 3>& Scale, const std::string& Anim,
              std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, Name, Model, Pos, {0, Yaw, 0}, Scale);
    if (!Anim.empty())
    {
        R.Values.push_back(level_W1Text("AnimationResource", Anim));
        R.Values.push_back(level_W1("IsAnimating", {0}));
    }
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

// A goblin of the battle: it notices the player within Sense cm.
level_fixture_object sb_Goblin(u64 Guid, const char* pType, const std::string& Name, const std::array<f64, 3>& At,
                               f64 Sense = 100.0)
{
    level_npc N = level_NpcPlaced(Guid, pType, Name.c_str(), At, 180.0, 2, 20.0f, NPCDATA_GUARD_BODY);
    N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", Sense),
                     level_FieldFloat("HearingRange", Sense), level_FieldFloat("LoudHearingRange", Sense)};
    return level_Npc(N);
}
} // namespace

animw_group level_StormBreakThrow()
{
    animw_group Throw = animw_OneBoneGroup("sb_catapult", "throw", 60, false, [](s32 f) {
        return sb_Pitch(f < 20 ? -40.0f * f32(f) / 20.0f : -40.0f + 40.0f * f32(f - 20) / 40.0f);
    });
    animw_event Launch;
    Launch.Type = "Launch";
    Launch.Name = "Launch";
    Launch.Ints = {20, 21, 0, 1};
    Launch.Vectors = {vector3(0.0f, 300.0f, 0.0f)};
    Throw.Anims[0].Events.push_back(Launch);
    return Throw;
}

bool level_StormBreakObjects(const std::string& SourceRoot, const std::string& LevelDir, u64& Next,
                             std::vector<level_fixture_object>& Out, std::vector<std::string>& Resources,
                             std::string& Error)
{
    if (!sb_WriteFiles(LevelDir, Resources, Error) || !sb_WritePreloads(SourceRoot, LevelDir, Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, "catapult_lever_trigger", Error))
        return false;
    Resources.push_back("catapult_lever_trigger.qsc");
    // The two catapults at the far end of the room facing the start, on
    // either side of the way on to the chapter's end (the exit by the north
    // wall between them). Each has its slave on the inner side, where a
    // player walking on meets him (he sees 5 m), and behind him, two metres
    // on (out of reach of a fight with him), the lever: the control panel
    // and the trigger that takes a use there.
    const f64 CatX[2] = {-400.0, 400.0};
    for (s32 c = 0; c < 2; c++)
    {
        char Name[48];
        const f64 x = CatX[c], Inner = x < 0.0 ? 1.0 : -1.0;
        std::snprintf(Name, sizeof(Name), "Catapult 00%d", c + 1);
        if (!sb_Rigid(Out, ++Next, Name, "sb_catapult.rgeom", {x, 0, 450}, 180, {1, 1, 1}, "sb_catapult.anim", Error))
            return false;
        std::snprintf(Name, sizeof(Name), "Catapult 00%d Projectile", c + 1);
        if (!sb_Rigid(Out, ++Next, Name, "sb_barrel.rgeom", {x, 300, 450}, 0, {1, 1, 1}, "sb_barrel.anim", Error))
            return false;
        std::snprintf(Name, sizeof(Name), "Gob_Slave_Cat 00%d", c + 1);
        Out.push_back(sb_Goblin(++Next, "Goblin Guard", Name, {x + Inner * 200.0, 0, 360}, 500.0));
        std::snprintf(Name, sizeof(Name), "Cat_ControlPanel 00%d", c + 1);
        if (!sb_Rigid(Out, ++Next, Name, s_Crate, {x + Inner * 200.0, 0, 560}, 0, {0.3, 0.6, 0.3}, "sb_panel.anim",
                      Error))
            return false;
        level_trigger_desc T;
        T.Name = "Cat 00" + std::to_string(c + 1) + " Trigger";
        T.Pos = {x + Inner * 200.0, 100, 530};
        T.Half = {80, 100, 40};
        T.PlayerOnly = true;
        T.UsesBButton = true; // use at the lever
        T.Script = "catapult_lever_trigger.qsc";
        Out.push_back(level_Trigger(++Next, T));
        // Target 1 holds the player's start; target 2 lies by the wall.
        std::snprintf(Name, sizeof(Name), "Catapult 00%d Target 1", c + 1);
        Out.push_back(level_Volume(++Next, Name, {0, 150, -550}, {350, 150, 250}, {0, 0, 0}, ""));
        std::snprintf(Name, sizeof(Name), "Catapult 00%d Target 2", c + 1);
        Out.push_back(level_Volume(++Next, Name, {-550, 150, -100}, {200, 150, 300}, {0, 0, 0}, ""));
    }
    // The wall the first catapult breaks once its slave is dead, and the war
    // goblins gathered by it.
    if (!sb_Rigid(Out, ++Next, "SB_ExplodingWall_Cat", s_Crate, {-550, 0, -100}, 0, {0.3, 2.0, 2.0}, "sb_wall.anim",
                  Error))
        return false;
    for (s32 i = 32; i <= 34; i++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "Gob_War %03d", i);
        Out.push_back(sb_Goblin(++Next, "War Goblin", Name, {-650.0, 0, -300.0 + 60.0 * (i - 32)}));
    }
    // The cinema of the wall's end: three seconds.
    level_cinema_desc Cinema;
    Cinema.Name = "CatCinema";
    Cinema.Flags = {{"Cinematic", 1}, {"Letterbox", 1}, {"DisableControl", 1}};
    Cinema.Duration = 3.0;
    level_cinema_shot Shot;
    Shot.Name = "TheWall";
    Shot.MaxTime = Shot.Time = 3.0;
    Shot.NextShot = Shot.SkipShot = 1; // the shot count: the cinema ends with its one shot
    Cinema.Shots = {Shot};
    Cinema.Intro = Cinema.Outro = level_CinemaTransition();
    Out.push_back(level_Cinema(++Next, Cinema));
    return true;
}
