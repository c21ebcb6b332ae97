// The story levels' builder (see level_story.h).
#include "level_story.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "level_cindercrag.h"
#include "level_glintfall.h"
#include "level_stormbreak.h"
#include "level_interact1.h"
#include "level_trigger.h"
#include "level_world2.h"
#include "tool_text.h"

namespace
{
bool story_SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Each chapter's haze, so a glance tells the stand-ins apart.
std::array<s32, 4> story_Haze(s32 Chapter)
{
    if (Chapter == 0)
        return {70, 50, 110, 255};
    const s32 r = 40 + (Chapter * 53) % 120, g = 40 + (Chapter * 31) % 110, b = 40 + (Chapter * 71) % 120;
    return {r, g, b, 255};
}

// "summary.txt": one "ItemCounts" record, the totals the pause pages show.
bool story_WriteSummary(const level_story_counts& C, const std::string& Path, std::string& Error)
{
    tool_text_section S;
    S.Name = "ItemCounts";
    S.Count = 1;
    S.FieldNames = {"TreasureChestsCount", "CouragePtsCount", "MainQuestCount", "TotalSPThisLevel"};
    S.FieldTypes = {"d", "d", "d", "d"};
    S.Records = {{nlohmann::ordered_json::array({C.TreasureChests}), nlohmann::ordered_json::array({C.CouragePoints}),
                  nlohmann::ordered_json::array({C.MainQuests}), nlohmann::ordered_json::array({C.SilverPennies})}};
    return tool_TextWrite(Path.c_str(), {S}, Error);
}
} // namespace

const std::vector<level_story_info>& level_StoryLevels()
{
    static const std::vector<level_story_info> s_Levels = {
        {"Ch00_SlumberField", "Ch00_Slu", 0, {0, 0, -650}, "Ch00_SlumberField", 0},
        {"Ch01_Quillstead", "Ch01_Qui", 1, {0, 0, -650}, "Ch01_Quillstead", 1},
        {"Ch02_SpitSupper", "Ch02_Spi", 2, {0, 0, -650}, "Ch02_SpitSupper", 2},
        {"Ch02a_Cragpit", "Ch02a_Cr", 3, {0, 0, -650}, "Ch02a_Cragpit", 3},
        {"Ch4_Upcliff", "Ch4_Upcl", 4, {0, 0, -650}, "Ch4_Upcliff", 4},
        {"Ch05_Glintfall", "Ch05_Gli", 5, {0, 0, -650}, "Ch05_Glintfall", 5},
        {"Gloamwald", "Gloamwal", 6, {0, 0, -650}, "CH06: Gloamwald", 6},
        {"CH06a_SpiderBoss", "CH06a_Sp", 6, {0, 0, -650}, "CH06a_SpiderBoss", 12},
        {"Ch07_CasksAdrift", "Ch07_Cas", 7, {0, 0, -650}, "Ch07_CasksAdrift", 7},
        {"Ch08_Fennport", "Ch08_Fen", 8, {0, 0, -650}, "CH08_Fennport", 8},
        {"Ch09_Varnox", "Ch09_Var", 9, {0, 0, -650}, "Ch09_Varnox", 9},
        {"Ch10_Cinder_Crag", "Ch10_Cin", 10, {0, 0, -650}, "Ch10_Cinder_Crag", 10},
        {"Ch11_StormBreak", "Ch11_Sto", 11, {0, 0, -650}, "Ch11_StormBreak", 11},
    };
    return s_Levels;
}

const level_story_info* level_FindStoryLevel(const std::string& Name)
{
    for (const level_story_info& L : level_StoryLevels())
        if (story_SameName(L.Name, Name) || story_SameName(L.LevelName, Name))
            return &L;
    return nullptr;
}

level_story_counts level_StoryCounts(const level_story_info& Level)
{
    level_story_counts C;
    // The dream has one main quest (waking) and nothing to collect.
    if (Level.Chapter == 0)
        C.MainQuests = 1;
    return C;
}

bool level_StoryBuild(const level_story_info& Level, const std::string& SourceRoot, const std::string& LevelDir,
                      u64 GuidBase, level_story& Out, std::string& Error)
{
    std::error_code Ec;
    std::filesystem::create_directories(LevelDir, Ec);
    // The dream's hint is its own; the stand-ins point the way on.
    const std::string InfoScript = Level.Chapter == 0 ? "story_info_trigger" : "story_way_trigger";
    if (!level_AssembleSampleScript(SourceRoot, LevelDir, InfoScript, Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, "story_exit_trigger", Error) ||
        !story_WriteSummary(level_StoryCounts(Level), LevelDir + "/summary.txt", Error))
        return false;
    u64 Next = GuidBase;

    // The dream: a violet haze, a cool light over the middle of the room; the
    // later chapters' stand-ins each in a haze of their own.
    level_globals_desc G;
    G.StartPos = Level.Start;
    G.LevelName = Level.LevelName;
    G.FogColor = story_Haze(Level.Chapter);
    G.FogStart = 1200.0;
    G.FogEnd = 5000.0;
    G.Ambients = {{0, 140, 120, 170, 255}, {1, 150, 130, 170, 255}};
    G.NumQuests = 1;
    Out.Objects.push_back(level_Globals(++Next, G));
    level_light_desc Light;
    Light.Name = "DreamLight";
    Light.Pos = {0, 500, 0};
    Light.Color = {210, 200, 255, 255};
    Light.AttenEnd = 1600.0;
    Out.Objects.push_back(level_Light(++Next, Light));

    // The save pedestal left of the start: a tall, narrow crate.
    Out.PedestalGuid = ++Next;
    level_interact1_object Pedestal = level_Interact1Object("SavePedestal", Out.PedestalGuid, "SavePedestal",
                                                            "room_crate.rgeom", {-300, 0, -550}, {0, 0, 0},
                                                            {0.5, 1.4, 0.5});
    level_fixture_object Built;
    if (!level_Interact1Build(Pedestal, Built, Error))
        return false;
    Out.Objects.push_back(Built);

    // A few steps ahead of the start the first hint; beyond it the way out.
    Out.InfoTriggerGuid = ++Next;
    level_trigger_desc Info;
    Info.Name = "InfoTrigger";
    Info.Script = InfoScript + ".qsc";
    Info.Pos = {Level.Start[0], 100, Level.Start[2] + 150};
    Info.Half = {250, 100, 40};
    Info.PlayerOnly = true;
    Out.Objects.push_back(level_Trigger(Out.InfoTriggerGuid, Info));
    Out.ExitTriggerGuid = ++Next;
    level_trigger_desc Exit;
    Exit.Name = "ExitTrigger";
    Exit.Script = "story_exit_trigger.qsc";
    Exit.Pos = {Level.Start[0], 100, Level.Start[2] + 450};
    Exit.Half = {250, 100, 60};
    Exit.PlayerOnly = true;
    Out.Objects.push_back(level_Trigger(Out.ExitTriggerGuid, Exit));
    // The chapters' own set pieces after the common objects.
    Out.Resources = {InfoScript + ".qsc", "story_exit_trigger.qsc"};
    if (Level.LevelName == "Ch10_Cinder_Crag" && !level_CinderCragObjects(Next, Out.Objects, Error))
        return false;
    if (Level.LevelName == "Ch05_Glintfall" &&
        !level_GlintfallObjects(SourceRoot, LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    if (Level.LevelName == "Ch11_StormBreak" &&
        !level_StormBreakObjects(SourceRoot, LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    Out.Info = {
        {"IDS_INFO_DREAM_WAKE", "Walk on ahead to wake from the dream.",
         "Avancez tout droit pour sortir du reve."},
        {"IDS_INFO_DREAM_SAVE", "Stand by a pedestal and press Use to save your game.",
         "Pres d'un piedestal, appuyez sur Utiliser pour sauvegarder."},
    };
    if (Level.Chapter > 0) // the stand-ins' one hint: the way on
        Out.Info = {{"IDS_INFO_CH" + std::to_string(Level.Chapter) + "_WAY", "Walk on ahead to the next chapter.",
                     "Avancez tout droit vers le chapitre suivant."}};
    return true;
}
