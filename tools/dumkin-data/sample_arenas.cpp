// The boss arenas of the sample: levels of their own after the hamlet (the
// spider's nest and the dragon's lair), each
// the hamlet's room, sky, lights, nav points, music and player start with its
// fight's objects (tools/lib/level_npc, level_npc_bosses), the bodies it
// needs and its archive: the boss spider's nest, the bridge troll's arena,
// the goblin chieftain's camp with the trapped shape-changer, the cave
// guardian's cave and the wight's crypt. The hero says a line of the
// arena's own as he arrives (sample_AddArrival).
#include "sample_part.h"

#include "anim_kit_beasts.h"
#include "geom_writer.h"
#include "level_ai.h"
#include "level_cinema.h"
#include "level_conversation.h"
#include "level_lair.h"
#include "level_npc.h"
#include "level_npc_bosses.h"
#include "level_wilds.h"
#include "level_world2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// The arenas ("/level Nest" ...), in "LevelList.txt" order.
const char* const s_NestLevel = "Nest";
const char* const s_BridgeLevel = "Bridge";
const char* const s_CampLevel = "Camp";
const char* const s_CaveLevel = "Cave";
const char* const s_CryptLevel = "Crypt";
// The dragon's lair ("/level Lair").
const char* const s_LairLevel = "Lair";
// The arenas' nav grid, apart from the fights' own GUIDs.
constexpr u64 ARENA_NAV_GUID_BASE = 0x0000106000000000ull;

// A fighter's body: its own shape in its colour.
bool arena_WriteBody(const fs::path& Dir, const level_npc_arena::body& B)
{
    std::string Error;
    return animkit_WriteLook(Dir.string(), B.Geometry, B.Texture, B.Look, B.Rgb, Error) ||
           sample_PartFail("arenas: " + Error);
}

// A copy of the hamlet's folder without its layers' lists, and one layer of
// the hamlet's room objects (renamed to the arena's level) to add the fight to.
bool arena_Start(const fs::path& Root, const char* pLevel, const level_fixture& Hamlet, const fs::path& HamletDir,
                 fs::path& Dir, level_fixture_layer& Layer)
{
    std::error_code Ec;
    Dir = Root / "Levels" / pLevel;
    fs::create_directories(Dir, Ec);
    fs::copy(HamletDir, Dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Ec);
    if (Ec)
        return sample_PartFail("cannot copy the hamlet's files to " + Dir.string() + ": " + Ec.message());
    for (const level_fixture_layer& L : Hamlet.Layers)
        for (const char* pExt : {".export", ".exportres"})
            fs::remove(Dir / (L.Name + pExt), Ec);
    fs::remove(Dir / "SelectionSets.hss", Ec);
    static const char* const s_Kept[] = {"PlaySurface", "Globals",    "Light",
                                         "Internal",    "CameraPath", "MusicLogic"};
    Layer = level_fixture_layer();
    Layer.Name = pLevel;
    Layer.Resources = Hamlet.Layers[0].Resources;
    for (const level_fixture_object& O : Hamlet.Layers[0].Objects)
        if (std::find_if(std::begin(s_Kept), std::end(s_Kept), [&O](const char* p) { return O.Type == p; }) !=
            std::end(s_Kept))
            Layer.Objects.push_back(O);
    // The globals keep the hamlet's start, fog and light, not what names the
    // hamlet's own objects: its AI links, its conversations, its opening cinema.
    for (level_fixture_object& O : Layer.Objects)
    {
        if (O.Type != "Globals")
            continue;
        for (level_fixture_field& F : O.Fields)
            if (F.Text == "LevelName:s")
                F.String = pLevel;
            else if (F.Text == "OpeningCinema:g")
                F = level_FieldGuid("OpeningCinema", 0);
        for (level_fixture_table& T : O.Tables)
            if (T.Name == "AIManager")
                T = level_AISection(level_ai_desc());
            else if (T.Name == "ConversationMgr")
                T = level_ConversationSection(level_conversation_desc());
    }
    // The fights' floor is all navigation network (the hamlet's ring of nav
    // points leaves its middle out: a fighter there backs off to the ring,
    // and a player standing there is out of reach).
    u64 Next = ARENA_NAV_GUID_BASE;
    level_NavGrid(Layer.Objects, Next);
    return true;
}

// The level's links in place of the room's (the globals object's AI section).
void arena_SetAI(level_fixture_layer& Layer, const level_ai_desc& AI)
{
    for (level_fixture_object& O : Layer.Objects)
        if (O.Type == "Globals")
            for (level_fixture_table& T : O.Tables)
                if (T.Name == "AIManager")
                    T = level_AISection(AI);
}

// The arena's AI links: its own (AI), then the hero's arrival, in place of
// the hamlet's links that its globals object was copied with (they name
// objects the arena does not hold). The arrival's volume is placed at the
// globals object's start for the player.
bool arena_Links(const char* pLevel, level_fixture_layer& Layer, level_ai_desc AI)
{
    // A GUID of its own per arena for the arrival's volume.
    u64 VolumeGuid = 0x0000A77100000000ull;
    for (const char* p = pLevel; *p; p++)
        VolumeGuid = VolumeGuid * 31u + static_cast<u8>(*p);
    VolumeGuid = 0x0000A77100000000ull | (VolumeGuid & 0xFFFFFFFFull);
    for (level_fixture_object& O : Layer.Objects)
    {
        if (O.Type != "Globals")
            continue;
        std::array<f64, 3> Start = {0, 0, 0};
        for (const level_fixture_field& F : O.Fields)
            if (F.Text == "WembleStartPos:fff" && F.Floats.size() == 3)
                Start = {F.Floats[0], F.Floats[1], F.Floats[2]};
        if (!sample_AddArrival(pLevel, Start, VolumeGuid, Layer, AI))
            return false;
        // The volume went into the layer: the globals object is found again.
        arena_SetAI(Layer, AI);
        return true;
    }
    return sample_PartFail(std::string("arenas: ") + pLevel + " has no globals object");
}

// Writes the arena's one-layer lists and its archive.
bool arena_Finish(const fs::path& Root, const char* pLevel, const level_fixture& Hamlet, const fs::path& Dir,
                  const level_fixture_layer& Layer)
{
    level_fixture Level;
    Level.Layers.push_back(Layer);
    Level.InitialObjectLayers = {Layer.Name};
    Level.InitialResourceLayers = {Layer.Name};
    Level.ManualResources = Hamlet.ManualResources;
    sample_AddCameraModifier(Level);
    std::string Error;
    if (!level_FixtureWrite(Level, Dir.string(), Error))
        return sample_PartFail(Error);
    return sample_LevelArchive(Root, pLevel);
}

// The fight won: once the boss and the minions it brings back have all
// fallen (Fallen: their NPC names), the victory sting sounds (a cinema that
// takes neither the camera nor the player) and, the sting played, the level
// ends, as the camp's does when it is taken. The cinema outlasts the level's
// fade out: its end would bring the picture back from black (as every
// cinema's end does) in the middle of the fade.
bool arena_Victory(const char* pLevel, level_npc_arena& Fight, const std::vector<std::string>& Fallen)
{
    std::vector<u64> Npcs;
    for (const std::string& Name : Fallen)
    {
        u64 Guid = 0;
        for (const level_fixture_object& O : Fight.Objects)
            for (const level_fixture_field& F : O.Fields)
                if (O.Type == "NPC" && F.Text == "Name:s" && F.String == Name)
                    Guid = O.Guid;
        if (!Guid)
            return sample_PartFail(std::string("arenas: ") + pLevel + " has no NPC " + Name);
        Npcs.push_back(Guid);
    }
    u64 Cinema = 0x0000A77200000000ull;
    for (const char* p = pLevel; *p; p++)
        Cinema = Cinema * 31u + static_cast<u8>(*p);
    Cinema = 0x0000A77200000000ull | (Cinema & 0xFFFFFFFFull);
    level_cinema_action Sting = level_CinemaAction(11, "Victory Sting", 0, 0, 6.0);
    Sting.Keys = {{"Music", level_CinemaText("Hamlet_Victory")}};
    level_cinema_desc D = level_CinemaOneShot(std::string(pLevel) + " Won", "The Fallen", 6.0, Sting);
    D.Flags = {{"Cinematic", 0},     {"Letterbox", 0},     {"Skippable", 0},  {"PopAtEnd", 0},
               {"HasIntroTrans", 0}, {"HasOutroTrans", 0}, {"Repeatable", 0}, {"SubtitleInBox", 0}};
    Fight.Objects.push_back(level_Cinema(Cinema, D));

    level_ai_desc& AI = Fight.AI;
    const s32 Trigger = static_cast<s32>(AI.Triggers.size()), Action = static_cast<s32>(AI.Actions.size());
    std::vector<level_fixture_field> Keys = {level_AIKeyInt(Trigger, "NPCCount%d", static_cast<s32>(Npcs.size()))};
    for (size_t k = 0; k < Npcs.size(); k++)
        Keys.push_back(level_AIKeyGuid(Trigger, "Trigger%dNPC%d", Npcs[k], static_cast<s32>(k)));
    AI.Triggers.push_back(level_AITriggerWith(Trigger, 11, "BossFallen", Keys));
    // In order (1): one cinema, no draw of the shared random generator.
    AI.Actions.push_back(level_AIActionWith(Action, 20, "VictorySting",
                                            {level_AIKeyInt(Action, "Action%dcinemaSelect", 1),
                                             level_AIKeyInt(Action, "Action%dcinemaCount", 1),
                                             level_AIKeyGuid(Action, "Action%dcinema%dGuid", Cinema, 0)}));
    AI.Actions.push_back(level_AIAction(Action + 1, 19, "ArenaWon", 2.5));
    level_ai_link Link;
    Link.Triggers = {Trigger};
    Link.Actions = {Action, Action + 1};
    AI.Links.push_back(Link);
    return true;
}

// An arena: the hamlet's room with the fight's objects and bodies and its
// links (its own, when it has any, and the arrival's); Extra writes what else the fight needs into the
// level's folder.
bool arena_Build(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir, const char* pLevel,
                 const level_npc_arena& Fight, const std::function<bool(const fs::path& Dir)>& Extra = {})
{
    fs::path Dir;
    level_fixture_layer Layer;
    if (!arena_Start(Root, pLevel, Hamlet, HamletDir, Dir, Layer))
        return false;
    for (const level_npc_arena::body& B : Fight.Bodies)
        if (!arena_WriteBody(Dir, B))
            return false;
    if (Extra && !Extra(Dir))
        return false;
    if (!arena_Links(pLevel, Layer, Fight.AI))
        return false;
    Layer.Objects.insert(Layer.Objects.end(), Fight.Objects.begin(), Fight.Objects.end());
    Layer.Resources.insert(Layer.Resources.end(), Fight.Resources.begin(), Fight.Resources.end());
    return arena_Finish(Root, pLevel, Hamlet, Dir, Layer);
}

// The nest: the boss spider hanging from its web strand with its three
// minions, the spider's and the minions' eight-legged bodies.
bool arena_Nest(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir)
{
    const level_npc_nest Nest = level_NpcNestObjects();
    level_npc_arena Fight;
    Fight.Bodies = {{NPCDATA_SPIDER_BODY, NPCDATA_SPIDER_BODY_TEXTURE, NPCDATA_SPIDER_BODY_RGB, ANIMKIT_LOOK_SPIDER},
                    {NPCDATA_NEST_MINION_BODY, NPCDATA_NEST_MINION_TEXTURE, NPCDATA_NEST_MINION_RGB,
                     ANIMKIT_LOOK_SPIDER}};
    Fight.Objects = Nest.Objects;
    Fight.Resources = Nest.Resources;
    // Its minions fall before it drops.
    if (!arena_Victory(s_NestLevel, Fight, {"NestBossSpider"}))
        return false;
    // The web strand wears the player's web strand's picture. A rope reads
    // a texture given by its bare name from the "Props" folder.
    return arena_Build(Root, Hamlet, HamletDir, s_NestLevel, Fight, [&HamletDir](const fs::path& Dir) {
        std::error_code Ec;
        fs::create_directories(Dir / "props", Ec);
        if (!Ec)
            fs::copy_file(HamletDir / "wemble" / "wemblewebstrand2.qbmp", Dir / "props" / NPCDATA_SPIDER_WEB_TEXTURE,
                          fs::copy_options::overwrite_existing, Ec);
        return !Ec || sample_PartFail("arenas: cannot copy the web strand's picture: " + Ec.message());
    });
}

// The beams' picture: bright streaks along V on a soft band across U, so a
// ribbon is brightest down its middle and its scrolling shows.
bool arena_BeamPicture(const fs::path& Path)
{
    const s32 W = 16, H = 64;
    std::vector<uint32_t> Pixels(static_cast<size_t>(W * H));
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++)
        {
            const f32 u = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(W) * 2.0f - 1.0f;
            const f32 Band = 1.0f - u * u;
            const f32 Streak = 0.6f + 0.4f * std::sin(static_cast<f32>(y) * 0.3926991f + static_cast<f32>(x));
            const u32 a = static_cast<u32>(255.0f * Band * Streak);
            Pixels[static_cast<size_t>(y * W + x)] = (a << 24) | 0xFFFFFFu;
        }
    return tool_TextureWrite(Path.string().c_str(), W, H, Pixels) ||
           sample_PartFail("arenas: cannot write " + Path.string());
}

// The bridge: the stalactites the troll's jump smash brings down (the
// falling stalactite's "rock.rgeom", a long stone of pale cream limestone
// that stands out against the arena's grey stones and green walls as it
// falls) and the dust of their landing ("dustimpact01", the footstep's puff
// of dust). A projectile's model is looked up in "Props" and its picture
// beside it, so the level's own "props" folder holds both, ahead of the
// common grey stone of the dragon's lair.
bool arena_BridgeFiles(const fs::path& Root, const fs::path& Dir)
{
    const float Min[3] = {-18.0f, -70.0f, -18.0f}, Max[3] = {18.0f, 70.0f, 18.0f};
    const std::vector<uint8_t> Rock = tool_GeomWrite(tool_GeomBox(Min, Max, "rock.qbmp"));
    std::error_code Ec;
    fs::create_directories(Dir / "props", Ec);
    if (!sample_PartWriteText(Dir / "props" / "rock.rgeom", std::string(Rock.begin(), Rock.end())) ||
        !(tool_TextureWrite((Dir / "props" / "rock.qbmp").string().c_str(), 8, 8,
                            tool_TextureNoise(8, 8, 0xFFD8C890u, 16, 7)) ||
          sample_PartFail("arenas: cannot write the stalactite's picture")))
        return false;
    fs::create_directories(Dir / "effects", Ec);
    fs::copy_file(Root / "common" / "effects" / "Footfall.fxo", Dir / "effects" / "dustimpact01.fxo",
                  fs::copy_options::overwrite_existing, Ec);
    return !Ec || sample_PartFail("arenas: cannot copy the dust effect: " + Ec.message());
}

// The camp: the beams' picture ("FX/UrskBeam.qbmp") in the level's "fx",
// named in lower case as the game looks data up. The trap's effects are
// looked up in the common "effects" folder (the effects part writes them).
bool arena_CampFiles(const fs::path& Dir)
{
    std::error_code Ec;
    fs::create_directories(Dir / "fx", Ec);
    return arena_BeamPicture(Dir / "fx" / "urskbeam.qbmp");
}

// The lair: the dragon asleep with its volumes, safety zones, burnt wood,
// treasures and death cinema; the globals' AI section is the hall's link.
bool arena_Lair(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir)
{
    fs::path Dir;
    level_fixture_layer Layer;
    if (!arena_Start(Root, s_LairLevel, Hamlet, HamletDir, Dir, Layer))
        return false;
    level_lair_sample Lair;
    std::string Error;
    if (!level_LairSample(Dir, Lair, Error))
        return sample_PartFail("lair: " + Error);
    for (level_fixture_object& O : Layer.Objects)
    {
        if (O.Type != "Globals")
            continue;
        for (level_fixture_field& F : O.Fields)
        {
            if (F.Text == "WembleStartPos:fff")
                F.Floats = {Lair.Start[0], Lair.Start[1], Lair.Start[2]};
            else if (F.Text == "WembleStartYaw:f")
                F.Float = 0.0;
        }
    }
    if (!arena_Links(s_LairLevel, Layer, Lair.AI))
        return false;
    Layer.Objects.insert(Layer.Objects.end(), Lair.Objects.begin(), Lair.Objects.end());
    Layer.Resources.insert(Layer.Resources.end(), Lair.Resources.begin(), Lair.Resources.end());
    return arena_Finish(Root, s_LairLevel, Hamlet, Dir, Layer);
}
} // namespace

const std::vector<const char*>& sample_ArenaLevels()
{
    static const std::vector<const char*> s_Levels = {s_NestLevel, s_BridgeLevel, s_CampLevel, s_CaveLevel,
                                                      s_CryptLevel, s_LairLevel};
    return s_Levels;
}

bool sample_BuildArenas(const fs::path& Root, const level_fixture& Hamlet, const fs::path& HamletDir)
{
    // The fights that end with their boss (the camp ends with its own links,
    // the lair at its mouth): the troll; the cave guardian and the wight
    // with the minions they call back.
    level_npc_arena Bridge = level_NpcBridgeObjects(), Cave = level_NpcCaveObjects(),
                    Crypt = level_NpcCryptObjects();
    return arena_Victory(s_BridgeLevel, Bridge, {"BridgeTroll"}) &&
           arena_Victory(s_CaveLevel, Cave, {"CaveGuardian", "CaveMinion0", "CaveMinion1"}) &&
           arena_Victory(s_CryptLevel, Crypt, {"CryptWight", "CryptMinion0", "CryptMinion1"}) &&
           arena_Nest(Root, Hamlet, HamletDir) &&
           arena_Build(Root, Hamlet, HamletDir, s_BridgeLevel, Bridge,
                       [&Root](const fs::path& Dir) { return arena_BridgeFiles(Root, Dir); }) &&
           arena_Build(Root, Hamlet, HamletDir, s_CampLevel, level_NpcCampObjects(), arena_CampFiles) &&
           arena_Build(Root, Hamlet, HamletDir, s_CaveLevel, Cave) &&
           arena_Build(Root, Hamlet, HamletDir, s_CryptLevel, Crypt) && arena_Lair(Root, Hamlet, HamletDir);
}
