// The forest's, the dragon chapter's and the troll camp's stand-in set pieces
// (see level_storyends.h).
#include "level_storyends.h"

#include <array>

#include "geom_writer.h"
#include "level_ai.h"
#include "level_cinema.h"
#include "level_story.h"
#include "level_world1.h"
#include "level_world2.h"

namespace
{
constexpr u32 STORYENDS_SLIDE_FLAG = 0x04; // the surface flag of slide ground
constexpr u32 STORYENDS_UV_ANIM = 0x10;    // the material flag of UV-animated materials

// A cinema of one shot that takes the camera and the player's control for
// its length: a still camera looks down on Target from above and behind, and
// finishing it ends the shot and with it the cinema.
level_fixture_object storyends_Cinema(u64 Guid, const std::string& Name, const std::string& Shot, f64 Seconds,
                                      u64 Target)
{
    level_cinema_action Camera = level_CinemaAction(4, "Looking On", 0, 0, Seconds);
    Camera.Keys = {{"CameraType", level_CinemaInt(1)},
                   {"Target", level_CinemaGuid(Target)},
                   {"Relative", level_CinemaInt(1)},
                   {"StartOffset", level_CinemaVec(0, 300, -400)},
                   {"EndOffset", level_CinemaVec(0, 260, -300)},
                   {"TargetOffset", level_CinemaVec(0, 0, 0)}};
    level_cinema_desc D = level_CinemaOneShot(Name, Shot, Seconds, Camera);
    D.Flags = {{"Cinematic", 1}, {"Letterbox", 1}, {"DisableControl", 1}};
    D.Intro = D.Outro = level_CinemaTransition();
    return level_Cinema(Guid, D);
}

// A slab model on a texture of its own, written with both into Dir. Material
// (when given) names the slab's material and makes it a UV-animated
// scrolling texture whose layer 0 value, 1.0 while wet, is how fast the water
// runs over it (0 stands still: dry).
bool storyends_Slab(const std::string& Dir, const std::string& Model, const std::string& Texture,
                    const std::vector<uint32_t>& Pixels, const std::array<float, 3>& Half, f32 Height,
                    const char* pMaterial, tool_geom& G, std::string& Error)
{
    if (!tool_TextureWrite((Dir + "/" + Texture).c_str(), 16, 16, Pixels))
        return Error = "cannot write " + Dir + "/" + Texture, false;
    const float Lo[3] = {-Half[0], 0, -Half[2]}, Hi[3] = {Half[0], Height, Half[2]};
    tool_geom_style Style;
    Style.Texture = Texture;
    Style.TileSize = 40;
    Style.SubMesh = Model.substr(0, Model.find('.'));
    G = tool_GeomSlab(Lo, Hi, Style);
    for (tool_material& M : G.Materials)
    {
        if (!pMaterial)
            break;
        M.Name = pMaterial;
        M.Flags |= STORYENDS_UV_ANIM;
        M.Type = 11; // the scrolling texture
        M.Layers[0].Values[0] = 1.0f;
    }
    return level_WriteFileBytes(Dir + "/" + Model, tool_GeomWrite(G), Error);
}

bool storyends_Add(std::vector<level_fixture_object>& Out, const level_world1_object& O, std::string& Error)
{
    level_fixture_object Built;
    if (!level_World1Build(O, Built, Error))
        return false;
    Out.push_back(Built);
    return true;
}
} // namespace

bool level_GloamwaldObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    level_fixture_object* pGlobals = nullptr;
    for (level_fixture_object& O : Out)
        if (O.Type == "Globals")
            pGlobals = &O;
    if (!pGlobals)
        return Error = "Gloamwald: no globals object to open with the cinema", false;
    const u64 Cinema = ++Next;
    const u64 Clearing = ++Next;
    for (level_fixture_field& F : pGlobals->Fields)
        if (F.Text.rfind("OpeningCinema:", 0) == 0)
            F = level_FieldGuid("OpeningCinema", Cinema);
    // The walk to the clearing completes the fifth quest.
    level_ai_desc AI;
    AI.Triggers = {level_AIEntersVolume(0, "IntoTheClearing", Clearing)};
    AI.Actions = {
        level_AIActionWith(0, 34, "ForestQuestDone", {level_AIKeyText(0, "Action%dQuestID", GLOAMWALD_END_QUEST_ID)})};
    // pGlobals is not used past here: the objects below may move the storage.
    if (!level_StorySetLink(Out, AI, Error))
        return false;
    Out.push_back(storyends_Cinema(Cinema, "Forest Opening", "UnderTheTrees", 2.0, Clearing));
    Out.push_back(level_Volume(Clearing, "Forest Clearing", {0, 100, -420}, {200, 100, 40}, {0, 0, 0}, ""));
    return true;
}

bool level_VarnoxSlide(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                       std::vector<std::string>& Resources, std::string& Error)
{
    // Gold-coloured slide ground, 4 cm high, across the way beyond the phase-3
    // spot.
    tool_geom G;
    if (!storyends_Slab(LevelDir, "varnox_slide.rgeom", "varnox_gold.qbmp",
                        tool_TextureNoise(16, 16, 0xFFD4A83Au, 20, 9u), {200, 0, 40}, 4, nullptr, G, Error))
        return false;
    level_world1_object Slide =
        level_RigidInstance(++Next, "Gold Slide", "varnox_slide.rgeom", {0, 0, -400}, {0, 0, 0}, {1, 1, 1});
    Slide.Values.push_back(level_W1Text("Surface Type", "Stone"));
    s32 Triangles = 0;
    for (const tool_geom_mesh& M : G.Meshes)
        Triangles += M.TriCount;
    Slide.Flags.assign(static_cast<size_t>(Triangles), static_cast<s32>(STORYENDS_SLIDE_FLAG));
    const u64 SlideGuid = Next;
    if (!storyends_Add(Out, Slide, Error))
        return false;
    Out.push_back(storyends_Cinema(++Next, "Base_Wemble_Steps_on_Gold", "OnTheGold", 2.0, SlideGuid));
    Resources.insert(Resources.end(), {"varnox_slide.rgeom", "varnox_gold.qbmp"});
    return true;
}

bool level_SpitSupperRocks(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                           std::vector<std::string>& Resources, std::string& Error)
{
    // Two small boulders either side of the way and a large one beyond the
    // wallet, dark and blue-grey as wet stone; each one's material is the
    // wet material the strike dries.
    const struct
    {
        const char* pMaterial;
        const char* pModel;
        const char* pTexture;
        std::array<float, 3> Half;
        f32 Height;
        std::array<f64, 3> Pos;
    } Rocks[] = {
        {"Lvl_spit_s_smallbolders01_wet",
         "spit_bolders01.rgeom",
         "spit_bolders01.qbmp",
         {60, 0, 60},
         90,
         {-230, 0, -380}},
        {"Lvl_spit_s_smallbolders02_wet",
         "spit_bolders02.rgeom",
         "spit_bolders02.qbmp",
         {50, 0, 70},
         70,
         {240, 0, -420}},
        {"Lvl_spit_s_largebolders_wet",
         "spit_largebolders.rgeom",
         "spit_largebolders.qbmp",
         {160, 0, 60},
         180,
         {0, 0, -60}},
    };
    u32 Seed = 41;
    for (const auto& R : Rocks)
    {
        tool_geom G;
        if (!storyends_Slab(LevelDir, R.pModel, R.pTexture, tool_TextureNoise(16, 16, 0xFF5A6472u, 26, ++Seed), R.Half,
                            R.Height, R.pMaterial, G, Error))
            return false;
        level_world1_object Rock = level_RigidInstance(++Next, R.pMaterial, R.pModel, R.Pos, {0, 0, 0}, {1, 1, 1});
        Rock.Values.push_back(level_W1Text("Surface Type", "Stone"));
        if (!storyends_Add(Out, Rock, Error))
            return false;
        Resources.insert(Resources.end(), {R.pModel, R.pTexture});
    }
    return true;
}
