// The story levels' builder (see level_story.h).
#include "level_story.h"

#include <cctype>
#include <filesystem>
#include <system_error>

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
        {"Ch00_SlumberField", "Ch00_Slu", 0, {0, 0, -650}},
    };
    return s_Levels;
}

const level_story_info* level_FindStoryLevel(const std::string& Name)
{
    for (const level_story_info& L : level_StoryLevels())
        if (story_SameName(L.Name, Name))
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
    if (!level_AssembleSampleScript(SourceRoot, LevelDir, "story_info_trigger", Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, "story_exit_trigger", Error) ||
        !story_WriteSummary(level_StoryCounts(Level), LevelDir + "/summary.txt", Error))
        return false;
    u64 Next = GuidBase;

    // The dream: a violet haze, a cool light over the middle of the room.
    level_globals_desc G;
    G.StartPos = Level.Start;
    G.LevelName = Level.Name;
    G.FogColor = {70, 50, 110, 255};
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
    Info.Script = "story_info_trigger.qsc";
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

    Out.Resources = {"story_info_trigger.qsc", "story_exit_trigger.qsc"};
    Out.Info = {
        {"IDS_INFO_DREAM_WAKE", "Walk on ahead to wake from the dream.",
         "Avancez tout droit pour sortir du reve."},
        {"IDS_INFO_DREAM_SAVE", "Stand by a pedestal and press Use to save your game.",
         "Pres d'un piedestal, appuyez sur Utiliser pour sauvegarder."},
    };
    return true;
}
