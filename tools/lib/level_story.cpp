// The story levels' builder (see level_story.h).
#include "level_story.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "level_cindercrag.h"
#include "level_cindercrag_treasury.h"
#include "level_cindercrag_forge.h"
#include "level_fennport.h"
#include "level_glintfall.h"
#include "level_quillstead.h"
#include "level_stormbreak.h"
#include "level_storyends.h"
#include "level_trolls.h"
#include "level_upcliff.h"
#include "level_interact1.h"
#include "level_picklock.h"
#include "level_trigger.h"
#include "level_world2.h"
#include "prop_kit.h"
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
    // The mine's depths fade to the dark of its rock, not to a sky.
    if (Chapter == 5)
        return {28, 22, 20, 255};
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

// The dream's things for the pause pages: two quest items by the start (a
// pickup comes to the player from 2 m, so they are his at once), potions a
// few steps to the side, and an altar beside the start that takes the crystal
// from the quest-item pop-up.
bool story_DreamItems(const std::string& LevelDir, u64& Next, level_story& Out, std::string& Error)
{
    struct pickup
    {
        const char* pName;
        const char* pItem;
        const char* pGeometry; // the item's model, the level's own copy
        std::array<f64, 3> Pos;
        s32 Amount;
        bool bPotion;
    };
    static const pickup s_Pickups[] = {
        // The potions well off to the side past the altar, out of reach of the
        // start, of the walk ahead and of the way to the save pedestal: a
        // first potion's information box holds the player a while.
        {"DreamHealthPotion", "Health Potion", "health_potion.rgeom", {520, 0, -640}, 2, true},
        {"DreamAntidote", "Antidote", "antidote_potion.rgeom", {520, 0, -700}, 1, true},
        {"DreamCrystal", "Morghast Crystal", "Inst_Cragpit_CrystalA.rgeom", {-120, 0, -720}, 1, false},
        {"DreamLeaves", "Burberry Leaves", "burrberry_static.rgeom", {120, 0, -720}, 1, true},
    };
    // The models found by their plain names in the level's folder, with the
    // prop kit's palette beside them.
    s32 W = 0, H = 0;
    const std::vector<uint32_t> Palette = propkit_Palette(W, H);
    if (!tool_TextureWrite((LevelDir + "/" PROPKIT_PALETTE).c_str(), W, H, Palette))
    {
        Error = "cannot write " + LevelDir + "/" PROPKIT_PALETTE;
        return false;
    }
    // Every pickup starts as a stone pile until its level data names its model.
    struct model
    {
        const char* pName;
        tool_geom Geometry;
    };
    std::vector<model> Models = {{"stonepile.rgeom", propkit_StonePile()}};
    for (const pickup& P : s_Pickups)
        Models.push_back({P.pGeometry, P.bPotion ? propkit_Potion() : propkit_Courage(9.0f)});
    for (const model& M : Models)
    {
        const std::vector<uint8_t> Bytes = tool_GeomWrite(M.Geometry);
        const std::string Path = LevelDir + "/" + M.pName;
        FILE* f = std::fopen(Path.c_str(), "wb");
        const bool bWritten = f && std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
        if (f)
            std::fclose(f);
        if (!bWritten)
        {
            Error = "cannot write " + Path;
            return false;
        }
    }
    for (const pickup& P : s_Pickups)
    {
        level_interact1_object O = level_Interact1Object("Pickup", ++Next, P.pName, P.pGeometry, P.Pos);
        O.Values.push_back(level_W1Text("Type", P.pItem));
        O.Values.push_back(level_W1("Amount", {f64(P.Amount)}));
        O.Values.push_back(level_W1("Regenerates", {0}));
        O.Values.push_back(level_W1("DoesVacuum", {1}));
        level_fixture_object Built;
        if (!level_Interact1Build(O, Built, Error))
            return false;
        Out.Objects.push_back(Built);
        Out.Resources.push_back(P.pGeometry);
    }
    level_trigger_desc Altar;
    Altar.Name = "DreamAltar";
    // A step aside from the start, beyond the reach of a use there (that one
    // opens the trapped chest), and clear of the walk ahead.
    Altar.Pos = {200, 100, -650};
    Altar.Half = {35, 100, 35};
    Altar.UsesInven = true;
    Altar.OneTimeShot = false;
    Altar.MaxItems = 1;
    Altar.nActivators = 1;
    Altar.Activators = {60}; // the crystal
    Altar.ValidItems = {{60}};
    Out.Objects.push_back(level_Trigger(++Next, Altar));
    return true;
}
} // namespace

const std::vector<level_story_info>& level_StoryLevels()
{
    static const std::vector<level_story_info> s_Levels = {
        {"Ch00_SlumberField", 0, {0, 0, -650}, "Ch00_SlumberField", 0},
        {"Ch01_Quillstead", 1, {0, 0, -650}, "Ch01_Quillstead", 1},
        {"Ch02_SpitSupper", 2, {0, 0, -650}, "Ch02_SpitSupper", 2},
        {"Ch02a_Cragpit", 3, {0, 0, -650}, "Ch02a_Cragpit", 3},
        {"Ch4_Upcliff", 4, {0, 0, -650}, "Ch4_Upcliff", 4},
        {"Ch05_Glintfall", 5, {0, 0, -650}, "Ch05_Glintfall", 5},
        {"Gloamwald", 6, {0, 0, -650}, "CH06: Gloamwald", 6},
        {"CH06a_SpiderBoss", 6, {0, 0, -650}, "CH06a_SpiderBoss", 12},
        {"Ch07_CasksAdrift", 7, {0, 0, -650}, "Ch07_CasksAdrift", 7},
        {"Ch08_Fennport", 8, {0, 0, -650}, "CH08_Fennport", 8},
        {"Ch09_Varnox", 9, {0, 0, -650}, "Ch09_Varnox", 9},
        {"Ch10_Cinder_Crag", 10, {0, 0, -650}, "Ch10_Cinder_Crag", 10},
        {"Ch11_StormBreak", 11, {0, 0, -650}, "Ch11_StormBreak", 11},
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

std::vector<std::string> level_StoryCues(const level_story_info& Level)
{
    // Glint Fall: its gates' knocks and the mine cart ride's rolling loops,
    // lever, squeal, landing, track clacks and crashes.
    if (Level.LevelName == "Ch05_Glintfall")
        return {"GateHit",           "MineCartMoveAir_Loop", "MineCartMoveRattle_Loop", "MinecartImpactWall",
                "MineTrackLever",    "MineCartSqueal",       "MineCartLand",            "MineCartTrackClack"};
    // Cinder Crag: the quest items, the treasury's gold, the valve boards,
    // the rune floor, the doors and pillars and the forge.
    if (Level.LevelName == "Ch10_Cinder_Crag")
        return {"EnemyBladeImpactEnemyBlade", "GoldAppearFromChest", "KeyMoldWhoosh",   "MetalSteam",
                "PuzzleCursor",               "QuestItemFailure",    "QuestItemPickup", "QuestItemSuccess",
                "RuneActivate",               "RuneDeactivate",      "SpikeEject",      "StoneDoorOpen",
                "StonePillarMove_Loop",       "WaterValveSqueak"};
    // Quillstead: the apples and the lily pads' reward.
    if (Level.LevelName == "Ch01_Quillstead")
        return {"AppleFall", "AppleLand", "QuestItemSuccess"};
    // Spit Supper: the lightning's strike and the landslide, the cicadas after
    // it, the ending's music.
    if (Level.LevelName == "Ch02_SpitSupper")
        return {"CicadaChorus_Loop", "Landslide", "LightningStrikeRock", "MUSIC_COMBAT_Reg2_Level7_Win"};
    // Crag Pit: the hero's line at the locked door, the unlock and the ending's music.
    if (Level.LevelName == "Ch02a_Cragpit")
        return {"Voice_Wemble_00_36", "TrollDoorUnlock", "MUSIC_COMBAT_Reg2_Level7_Win"};
    // Fenn Port: the countdown doors' clock, the puzzle's cursor, the plates'
    // and doors' answers, the splash, the gas vents and the escort's warnings.
    if (Level.LevelName == "CH08_Fennport")
        return {"CountdownClock",    "PuzzleCursor", "QuestItemFailure", "QuestItemSuccess", "WembleSplashWater",
                "GasTrap",           "Wemble_08_33", "Wemble_08_34",     "Wemble_08_35"};
    // Varnox: the chapter's ambience.
    if (Level.LevelName == "Ch09_Varnox")
        return {"CH09_Ambience_Loop"};
    return {};
}

namespace
{
// Each stand-in's hint, shown a few steps ahead of the start: what the
// chapter's room holds and how to use it, then the way on (English, French).
// A key is named by the font's tag for its control ("<b>" use, "<a>" jump),
// which shows the key bound to it, as the quick tips do.
std::pair<std::string, std::string> story_Hint(const level_story_info& Level)
{
    static const std::map<std::string, std::pair<std::string, std::string>> s_Hints = {
        {"Ch01_Quillstead",
         {"Lily pads cross the pond to the east and apples hang on the tree to the west. The way on lies ahead.",
          "Des nenuphars traversent l'etang a l'est, des pommes pendent a l'arbre a l'ouest. La suite est devant."}},
        {"Ch02_SpitSupper",
         {"Lightning strikes the trolls' wet rocks; ahead lies their wallet: press <b> at it to end the camp. The way "
          "on lies ahead.",
          "La foudre frappe les rochers mouilles; devant, la bourse des trolls: <b> la prend. La suite est devant."}},
        {"Ch02a_Cragpit",
         {"The troll key lies on the way to the door's lock ahead: press <b> at the lock with it to end the cave. The "
          "way on lies ahead.",
          "La cle des trolls est sur le chemin de la serrure: <b> devant la serrure finit la grotte. La suite est "
          "devant."}},
        {"Ch4_Upcliff",
         {"A step ahead sets off a rock fall down the pass. The way on lies ahead.",
          "Un pas en avant declenche un eboulement. La suite est devant."}},
        {"Ch05_Glintfall",
         {"The mine cart waits ahead: <b> starts the ride, <a> gets out. The way on lies ahead.",
          "Le wagonnet attend devant: <b> le lance, <a> en descend. La suite est devant."}},
        {"CH06: Gloamwald",
         {"A few steps ahead the forest's clearing completes your last quest here. The way on lies ahead.",
          "A quelques pas, la clairiere acheve votre derniere quete ici. La suite est devant."}},
        {"CH06a_SpiderBoss",
         {"The spider's lair holds no set piece of its own in this sample. The way on lies ahead.",
          "L'antre de l'araignee n'a pas de decor propre ici. La suite est devant."}},
        {"Ch07_CasksAdrift",
         {"The river's room holds no set piece of its own in this sample. The way on lies ahead.",
          "La salle de la riviere n'a pas de decor propre ici. La suite est devant."}},
        {"CH08_Fennport",
         {"Plates open the harbour's doors; the block puzzle's switch stands a step to the left: press <b> at it, "
          "Escape steps back. The way on lies ahead.",
          "Les dalles ouvrent les portes; l'interrupteur du puzzle est a gauche: <b>, Echap pour sortir. La suite "
          "est devant."}},
        {"Ch09_Varnox",
         {"A step ahead the dragon's page turns; the gold slide lies beyond. The way on lies ahead.",
          "Un pas en avant tourne la page du dragon; la glissade doree suit. La suite est devant."}},
        {"Ch10_Cinder_Crag",
         {"The switch ahead shows the west valve board, the east one's is to its right; press <b> at the dwarf by "
          "the forge to talk. The way on lies ahead.",
          "L'interrupteur devant montre les vannes ouest, celui de droite l'est; <b> parle au nain. La suite est "
          "devant."}},
        {"Ch11_StormBreak",
         {"The catapults at the far end throw at you: down a goblin, then press <b> at the lever behind him. The way "
          "on passes between them.",
          "Les catapultes tirent sur vous: abattez un gobelin, puis <b> devant le levier derriere lui. La suite passe "
          "entre elles."}},
    };
    const auto It = s_Hints.find(Level.LevelName);
    if (It != s_Hints.end())
        return It->second;
    return {"Walk on ahead to the next chapter.", "Avancez tout droit vers le chapitre suivant."};
}
} // namespace

std::vector<level_story_text> level_StoryInfo(const level_story_info& Level)
{
    if (Level.Chapter == 0)
        return {
            {"IDS_INFO_DREAM_WAKE", "Walk on ahead to wake from the dream.",
             "Avancez tout droit pour sortir du reve."},
            {"IDS_INFO_DREAM_SAVE", "Stand by a pedestal and press <b> to save your game.",
             "Pres d'un piedestal, appuyez sur <b> pour sauvegarder."},
        };
    // The stand-ins' one hint, the way on, under an id of the level's own: two
    // levels may read one chapter's table.
    std::string Id = "IDS_INFO_" + Level.Name + "_WAY";
    std::transform(Id.begin(), Id.end(), Id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::pair<std::string, std::string> Hint = story_Hint(Level);
    return {{Id, Hint.first, Hint.second}};
}

bool level_StorySetLink(std::vector<level_fixture_object>& Objects, level_ai_desc AI, std::string& Error)
{
    if (AI.Links.empty())
    {
        level_ai_link Link;
        for (s32 i = 0; i < s32(AI.Triggers.size()); i++)
            Link.Triggers.push_back(i);
        for (s32 i = 0; i < s32(AI.Actions.size()); i++)
            Link.Actions.push_back(i);
        AI.Links = {Link};
    }
    for (level_fixture_object& O : Objects)
        if (O.Type == "Globals")
            for (level_fixture_table& T : O.Tables)
                if (T.Name == "AIManager")
                {
                    T = level_AISection(AI);
                    return true;
                }
    Error = "no globals object to hold the level's links";
    return false;
}

level_story_counts level_StoryCounts(const level_story_info& Level)
{
    level_story_counts C;
    // The dream has one main quest (waking, given at its start) and its two trapped chests.
    if (Level.Chapter == 0)
    {
        C.MainQuests = 1;
        C.TreasureChests = 2;
    }
    return C;
}

bool level_StoryBuild(const level_story_info& Level, const std::string& SourceRoot, const std::string& LevelDir,
                      u64 GuidBase, level_story& Out, std::string& Error)
{
    std::error_code Ec;
    std::filesystem::create_directories(LevelDir, Ec);
    // The dream's hint is its own; the stand-ins point the way on.
    const std::string InfoScript = Level.Chapter == 0 ? "story_info_trigger" : "story_way_trigger";
    const std::pair<std::string, std::string> Hint = story_Hint(Level);
    if (!level_AssembleSampleScript(SourceRoot, LevelDir, InfoScript, Error, {{"@HINT@", Hint.first}}) ||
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
    // The final battle's way on runs past its catapults to the north wall.
    if (Level.LevelName == "Ch11_StormBreak")
    {
        Exit.Pos = {0, 100, 690};
        Exit.Half = {150, 100, 60};
    }
    Exit.PlayerOnly = true;
    Out.Objects.push_back(level_Trigger(Out.ExitTriggerGuid, Exit));
    // The chapters' own set pieces after the common objects.
    Out.Resources = {InfoScript + ".qsc", "story_exit_trigger.qsc"};
    if (Level.LevelName == "Ch10_Cinder_Crag" && (!level_CinderCragObjects(Next, Out.Objects, Error) ||
                                                  !level_CinderCragFiles(SourceRoot, LevelDir, Out.Resources, Error)))
        return false;
    if (Level.LevelName == "Ch10_Cinder_Crag" &&
        (!level_CinderCragTreasuryFiles(SourceRoot, LevelDir, Out.Resources, Error) ||
         !level_CinderCragForgeFiles(SourceRoot, LevelDir, Out, Error)))
        return false;
    // The dream's trapped chests and skeleton keys.
    if (Level.Chapter == 0)
    {
        if (!level_PickLockObjects(Next, Out.Objects, Error))
            return false;
        Out.CrateModels.push_back("stonepile.rgeom");
    }

    if (Level.LevelName == "Ch4_Upcliff")
        level_UpcliffObjects(Next, Out.Objects);
    if (Level.LevelName == "Ch02a_Cragpit")
    {
        if (!level_CragpitObjects(Next, Out.Objects, Error))
            return false;
        // A stand-in with a pickup: the pile a collected pickup leaves is the crate.
        Out.CrateModels.push_back("stonepile.rgeom");
    }
    if (Level.LevelName == "Ch02_SpitSupper" && !level_SpitSupperObjects(Next, Out.Objects, Error))
        return false;
    if (Level.LevelName == "Ch09_Varnox")
        level_VarnoxObjects(Next, Out.Objects);
    if (Level.LevelName == "Ch09_Varnox" && !level_VarnoxSlide(LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    if (Level.LevelName == "Ch02_SpitSupper" && !level_SpitSupperRocks(LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    if (Level.LevelName == "CH06: Gloamwald" && !level_GloamwaldObjects(Next, Out.Objects, Error))
        return false;
    if (Level.LevelName == "Ch01_Quillstead" &&
        (!level_AssembleSampleScript(SourceRoot, LevelDir, QUILLSTEAD_APPLE_SCRIPT, Error) ||
         !level_QuillsteadObjects(LevelDir, Next, Out.Objects, Error)))
        return false;
    if (Level.LevelName == "CH08_Fennport" &&
        (!level_AssembleSampleScript(SourceRoot, LevelDir, FENNPORT_GAS_SCRIPT, Error) ||
         !level_FennportObjects(LevelDir, Next, Out.Objects, Out.Resources, Error)))
        return false;

    if (Level.Chapter == 0 && Level.Slot == 0)
    {
        if (!story_DreamItems(LevelDir, Next, Out, Error))
            return false;
        // The dream's main quest is the player's from the start, so the quest
        // log lists what the summary counts; walking into the way out, which
        // wakes him (the level ends), finishes it.
        const u64 StartVolume = ++Next, WakeVolume = ++Next;
        Out.Objects.push_back(level_Volume(StartVolume, "DreamStart", {Level.Start[0], 100, Level.Start[2]},
                                           {120, 100, 120}, {0, 0, 0}, ""));
        // The way out's trigger takes him as his body touches it and stops
        // him short of it: the volume of its link (which asks where he
        // stands) reaches a step further back.
        Out.Objects.push_back(level_Volume(WakeVolume, "DreamWake", {Exit.Pos[0], Exit.Pos[1], Exit.Pos[2] - 60.0},
                                           {Exit.Half[0], Exit.Half[1], Exit.Half[2] + 60.0}, {0, 0, 0}, ""));
        level_ai_desc AI;
        AI.Triggers = {level_AIEntersVolume(0, "DreamStart", StartVolume),
                       level_AIEntersVolume(1, "DreamWake", WakeVolume)};
        AI.Actions = {level_AIActionWith(0, 22, "WakeUpQuest",
                                         {level_AIKeyText(0, "Action%dQuestID", "Q_08_WAKE_UP"),
                                          level_AIKeyInt(0, "Action%dRequired", 1)}),
                      level_AIActionWith(1, 34, "AwakeQuestDone",
                                         {level_AIKeyText(1, "Action%dQuestID", "Q_08_WAKE_UP")})};
        level_ai_link Given, Awake;
        Given.Triggers = Given.Actions = {0};
        Awake.Triggers = Awake.Actions = {1};
        AI.Links = {Given, Awake};
        if (!level_StorySetLink(Out.Objects, AI, Error))
            return false;
    }
    if (Level.LevelName == "CH08_Fennport")
        Out.Resources.push_back(std::string(FENNPORT_GAS_SCRIPT) + ".qsc");
    if (Level.LevelName == "Ch01_Quillstead")
        Out.Resources.insert(Out.Resources.end(), {std::string(QUILLSTEAD_APPLE_SCRIPT) + ".qsc", "lilypad.rgeom",
                                                   "lilypad.anim"});
    if (Level.LevelName == "Ch05_Glintfall" &&
        !level_GlintfallObjects(SourceRoot, LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    if (Level.LevelName == "Ch11_StormBreak" &&
        !level_StormBreakObjects(SourceRoot, LevelDir, Next, Out.Objects, Out.Resources, Error))
        return false;
    return true;
}
