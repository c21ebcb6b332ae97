// The sample's story levels (tools/lib/level_story): each in its own folder
// with the sample room and player, its own objects and files, and its
// chapter's information files ("_Info.bin" string table and "_Info.info" id
// list, under the name the information overlay reads for the chapter) in
// "common/strings/ENG" and "FRE"; then its archive. `dumkin-data level story`
// writes one of them into a sample data folder.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "geom_writer.h"
#include "level_story.h"
#include "sample_part.h"
#include "qsc_asm.h"
#include "sound_kit.h"
#include "tool_command.h"
#include "tool_strings.h"
#include "tool_text.h"

#ifndef DUMKIN_SOURCE_ROOT
#define DUMKIN_SOURCE_ROOT "."
#endif

namespace
{
namespace fs = std::filesystem;

constexpr u64 STORY_LEVEL_GUID = 0x0000105000000000ull;

// The information files of the level's chapter hold the texts of every story
// level that reads them (the dream's and the first chapter's in one), so that
// writing one level's never drops another's.
bool story_InfoFiles(const fs::path& Root, const level_story_info& Level,
                     std::vector<std::pair<std::string, fs::path>>& CommonFiles)
{
    const std::string Info = infooverlay_GetInfoFile(Level.Chapter); // "..._Info.info"
    const std::string Table = Info.substr(0, Info.size() - 5) + ".bin";
    std::vector<level_story_text> Texts;
    for (const level_story_info& Reader : level_StoryLevels())
        if (Info == infooverlay_GetInfoFile(Reader.Chapter))
            for (const level_story_text& T : level_StoryInfo(Reader))
                Texts.push_back(T);
    tool_text_section Ids;
    Ids.Name = "strings";
    Ids.Count = static_cast<int>(Texts.size());
    Ids.FieldNames = {"StringID"};
    Ids.FieldTypes = {"s"};
    for (const level_story_text& T : Texts)
        Ids.Records.push_back({nlohmann::ordered_json::array({T.Id})});
    for (const char* pLanguage : {"ENG", "FRE"})
    {
        const fs::path Dir = Root / "common" / "strings" / pLanguage;
        std::error_code Ec;
        fs::create_directories(Dir, Ec);
        std::vector<tool_string_entry> Entries;
        for (const level_story_text& T : Texts)
        {
            std::u16string Text;
            tool_Utf8ToUtf16(std::string(pLanguage) == "FRE" ? T.Fre.c_str() : T.Eng.c_str(), Text);
            Entries.push_back({T.Id, Text, {}});
        }
        std::string Error;
        if (!tool_StringsWrite((Dir / Table).string().c_str(), Entries, Error) ||
            !tool_TextWrite((Dir / Info).string().c_str(), {Ids}, Error))
            return sample_PartFail(Level.Name + ": " + Error);
        for (const std::string& F : {Table, Info})
            CommonFiles.push_back({std::string("common\\strings\\") + pLanguage + "\\" + F, Dir / F});
    }
    return true;
}
// A picture of the common folder that a level preloads: the magenta and
// black checks of a texture that is not there, written once and put in the
// "Common" archive.
bool story_CommonPicture(const fs::path& Root, std::string Name,
                         std::vector<std::pair<std::string, fs::path>>& CommonFiles)
{
    // The name as the data folder spells it: "common" and the rest as given.
    std::replace(Name.begin(), Name.end(), '\\', '/');
    Name = "common" + Name.substr(6);
    const fs::path To = Root / Name;
    std::error_code Ec;
    if (fs::exists(To, Ec))
        return true;
    fs::create_directories(To.parent_path(), Ec);
    std::vector<uint32_t> Checks(16 * 16);
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < 16; x++)
            Checks[size_t(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? 0xFFFF00FFu : 0xFF000000u;
    if (!tool_TextureWrite(To.string().c_str(), 16, 16, Checks))
        return sample_PartFail("cannot write " + To.string());
    std::string Archived = Name;
    std::replace(Archived.begin(), Archived.end(), '/', '\\');
    CommonFiles.push_back({Archived, To});
    return true;
}

// What the level's class preloads: the room's crate stands in for each
// texture and model (in lower case, so one folder holds every spelling); a
// picture of the common folder is the missing-texture checks. Other kinds and
// files of the common folder are left out.
bool story_Preloads(const fs::path& Root, const fs::path& Dir, const level_story_info& L,
                    std::vector<std::pair<std::string, fs::path>>& CommonFiles)
{
    s32 Count = 0;
    const char* const* ppNames = level_GetPreloads(L.LevelName.c_str(), Count);
    for (s32 i = 0; i < Count; i++)
    {
        std::string Name = ppNames[i];
        std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char c) {
            return c == '\\' ? '/' : static_cast<char>(std::tolower(c));
        });
        const std::string Ext = fs::path(Name).extension().string();
        if (Name.rfind("common/", 0) == 0)
        {
            if (Ext == ".qbmp" && !story_CommonPicture(Root, ppNames[i], CommonFiles))
                return false;
            continue;
        }
        if (Ext != ".qbmp" && Ext != ".rgeom" && Ext != ".qsc")
            continue;
        const fs::path To = Dir / Name;
        std::error_code Ec;
        fs::create_directories(To.parent_path(), Ec);
        // A script the stand-in does not use: a class of its name with nothing in it.
        if (Ext == ".qsc")
        {
            std::vector<unsigned char> Image;
            std::string Error;
            if (!qsc_Assemble(".class " + fs::path(Name).stem().string() + " size 0\n", Image, Error) ||
                !sample_PartWriteText(To, std::string(Image.begin(), Image.end())))
                return sample_PartFail(L.Name + ": cannot write " + To.string() + ": " + Error);
            continue;
        }
        fs::copy_file(Dir / (Ext == ".qbmp" ? "room_crate.qbmp" : "room_crate.rgeom"), To,
                      fs::copy_options::overwrite_existing, Ec);
        // A model finds its texture beside it.
        if (!Ec && Ext == ".rgeom" && !fs::exists(To.parent_path() / "room_crate.qbmp", Ec))
            fs::copy_file(Dir / "room_crate.qbmp", To.parent_path() / "room_crate.qbmp",
                          fs::copy_options::overwrite_existing, Ec);
        if (Ec)
            return sample_PartFail(L.Name + ": cannot write " + To.string() + ": " + Ec.message());
    }
    return true;
}

// One story level into Root (its folder, information files and archive).
bool story_Build(const fs::path& Root, const fs::path& Source, const level_story_info& L, u64 GuidBase,
                 std::vector<std::pair<std::string, fs::path>>& CommonFiles, bool bInfoFiles = true)
{
    level_fixture Level;
    if (!sample_StartLevel(Root, L.Name, Level))
        return false;
    const fs::path Dir = Root / "Levels" / L.Name;
    level_story Story;
    std::string Error;
    if (!level_StoryBuild(L, Source.string(), Dir.string(), GuidBase, Story, Error))
        return sample_PartFail(L.Name + ": " + Error);
    level_fixture_layer& Layer = Level.Layers[0];
    Layer.Objects.insert(Layer.Objects.end(), Story.Objects.begin(), Story.Objects.end());
    Layer.Resources.insert(Layer.Resources.end(), Story.Resources.begin(), Story.Resources.end());
    sample_AddCameraModifier(Level);
    if (bInfoFiles && !story_InfoFiles(Root, L, CommonFiles))
        return false;
    if (!level_FixtureWrite(Level, Dir.string(), Error))
        return sample_PartFail(L.Name + ": " + Error);
    for (const std::string& Model : Story.CrateModels)
    {
        std::error_code Ec;
        fs::copy_file(Dir / "room_crate.rgeom", Dir / Model, fs::copy_options::overwrite_existing, Ec);
        if (Ec)
            return sample_PartFail(L.Name + ": cannot write " + (Dir / Model).string() + ": " + Ec.message());
    }
    return story_Preloads(Root, Dir, L, CommonFiles) && sample_LevelArchive(Root, L.Name);
}

u64 story_GuidBase(const level_story_info& L)
{
    return STORY_LEVEL_GUID + (static_cast<u64>(L.Slot) << 32);
}

// dumkin-data level story NAME DIR [--source REPO]: one story level into a
// sample data folder (its information files stay loose files there).
int story_Command(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--source"))
        return tool_Usage("level", "story");
    const level_story_info* pLevel = level_FindStoryLevel(argv[0]);
    if (!pLevel)
    {
        std::string Known;
        for (const level_story_info& L : level_StoryLevels())
            Known += (Known.empty() ? "" : ", ") + L.Name;
        std::fprintf(stderr, "dumkin-data level story: no story level \"%s\" (known: %s)\n", argv[0], Known.c_str());
        return 2;
    }
    const fs::path Root = argv[1];
    std::error_code Ec;
    if (!fs::is_directory(Root / "Levels" / "Hamlet", Ec))
    {
        std::fprintf(stderr, "dumkin-data level story: %s is no sample data folder (build one with sample build)\n",
                     Root.string().c_str());
        return 1;
    }
    const fs::path Source = argc == 4 ? fs::path(argv[3]) : fs::path(DUMKIN_SOURCE_ROOT);
    std::vector<std::pair<std::string, fs::path>> CommonFiles;
    if (!story_Build(Root, Source, *pLevel, story_GuidBase(*pLevel), CommonFiles))
        return 1;
    std::printf("dumkin-data level story: wrote %s\n", (Root / "Levels" / pLevel->Name).string().c_str());
    return 0;
}

// The stand-ins' own sound packages: every sound-effect set and dialogue
// package a story level's row loads that no other part wrote, each once
// (sets are shared between chapters). The cues the level's class plays go
// into its chapter's own set (its first dialogue package when it has none),
// a short tone each; a creature set holds its creatures' voices and steps;
// any other package without a cue holds one tone under its own name, as a
// package must hold one sound at least.
bool story_SoundsBuild(sample_context& Context)
{
    std::map<std::string, std::vector<std::string>> Packages; // file -> cues, in the order first met
    auto Written = [&](const std::string& File) {
        for (const auto& F : Context.AudioFiles)
            if (F.first == "Audio\\" + File)
                return true;
        return false;
    };
    for (const level_story_info& L : level_StoryLevels())
    {
        const level_row* pRow = level_FindRow(L.LevelName.c_str());
        if (!pRow)
            return sample_PartFail("story sounds: no level row for " + L.LevelName);
        std::vector<std::string> Files;
        std::string CueFile;
        for (s32 i = 0; i < pRow->nSets; i++)
        {
            Files.push_back(std::string("SFX_") + pRow->pSets[i] + ".audiopkg");
            if (CueFile.empty() && std::string(pRow->pSets[i]).rfind("Chapter", 0) == 0)
                CueFile = Files.back();
        }
        for (const char* pFile : pRow->pDialogue)
            if (pFile)
            {
                Files.push_back(pFile);
                if (CueFile.empty())
                    CueFile = pFile;
            }
        for (const std::string& F : Files)
            if (!Written(F))
                Packages[F];
        const std::vector<std::string> Cues = level_StoryCues(L);
        if (Cues.empty())
            continue;
        if (CueFile.empty() || Written(CueFile))
            return sample_PartFail("story sounds: " + L.Name + " has no package of its own for its cues");
        std::vector<std::string>& Into = Packages[CueFile];
        for (const std::string& Cue : Cues)
            if (std::find(Into.begin(), Into.end(), Cue) == Into.end())
                Into.push_back(Cue);
    }
    const fs::path Dir = Context.Root / "common" / "Audio";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    for (auto& Entry : Packages)
    {
        const std::string& File = Entry.first;
        std::vector<std::string>& Cues = Entry.second;
        // A creature set holds its creatures' sounds.
        std::vector<soundkit_sound> Sounds = sample_CreatureSetSounds(File);
        if (Cues.empty() && Sounds.empty())
            Cues.push_back(File.substr(0, File.size() - std::string(".audiopkg").size()));
        for (size_t i = 0; i < Cues.size(); i++)
        {
            const bool bLoop = Cues[i].size() > 5 && Cues[i].compare(Cues[i].size() - 5, 5, "_Loop") == 0;
            // Each cue a pitch of its own, so a recording tells them apart.
            Sounds.push_back({Cues[i].c_str(), bLoop ? SOUNDKIT_SHIMMER_LOOP : SOUNDKIT_BLIP,
                              1.0f + 0.0625f * static_cast<float>(i % 8), 0.5f});
        }
        audiopkg_package Package;
        std::string Error;
        const fs::path Path = Dir / File;
        if (!soundkit_Package(Sounds, Package, Error) || !audiopkg_Write(Path.string().c_str(), Package, Error))
            return sample_PartFail("story sounds: " + File + ": " + Error);
        Context.AudioFiles.push_back({"Audio\\" + File, Path});
    }
    return true;
}

sample_part s_StorySounds("story_sounds", story_SoundsBuild);

tool_command s_LevelStory("level", "story", "NAME DIR [--source REPO]",
                          "write the story level NAME (such as Ch00_SlumberField) into the sample data folder DIR",
                          story_Command);
} // namespace

bool sample_BuildStoryLevels(const fs::path& Root, const fs::path& Source,
                             std::vector<std::pair<std::string, fs::path>>& CommonFiles)
{
    // Information files are written once, by the first level that reads them,
    // with the texts of every level that does (the dream shares the first
    // chapter's, the spider boss's lair chapter 6's).
    std::vector<std::string> Written;
    for (const level_story_info& L : level_StoryLevels())
    {
        const std::string Info = infooverlay_GetInfoFile(L.Chapter);
        const bool bNew = std::find(Written.begin(), Written.end(), Info) == Written.end();
        Written.push_back(Info);
        if (!story_Build(Root, Source, L, story_GuidBase(L), CommonFiles, bNew))
            return false;
    }
    return true;
}
