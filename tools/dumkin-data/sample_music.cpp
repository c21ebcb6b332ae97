// Sample part "music": the sample levels' music. The music packages made by
// the music kit (the hamlet's ambient, combat, the victory and loss stingers
// and the caves, and the Wilds' own ambient, each suite in its own key), the
// threat table "AI\NPCThreatTable.info" (the goblin guard at 30, so its
// approach starts the fight music) and the hamlet's music logic: ambient
// first, its five packages, a victory stinger after half a second of combat
// music (the sample fight's music is short: it starts once
// the level has run 5 s, and the guard falls to the first blows and is
// removed a third of a second later).
#include "sample_part.h"

#include "level_music.h"
#include "music_kit.h"
#include "tool_text.h"

#include <system_error>

namespace
{
constexpr u64 SAMPLEMUSIC_GUID = 0x0000100100000054ull;

bool samplemusic_Build(sample_context& Context)
{
    const std::filesystem::path Audio = Context.Root / "common" / "Audio";
    const std::filesystem::path Ai = Context.Root / "common" / "AI";
    std::error_code Ec;
    std::filesystem::create_directories(Audio, Ec);
    std::filesystem::create_directories(Ai, Ec);
    std::vector<musickit_suite> Suites = musickit_HamletSuites();
    Suites.push_back(musickit_WildsAmbient());
    for (const musickit_suite& S : Suites)
    {
        audiopkg_package Package;
        std::string Error;
        const std::filesystem::path Path = Audio / S.File;
        if (!musickit_Package(S, Package, Error) || !audiopkg_Write(Path.string().c_str(), Package, Error))
            return sample_PartFail("music: " + S.File + ": " + Error);
        Context.AudioFiles.push_back({"Audio\\" + S.File, Path});
    }
    const level_music_logic_desc D = sample_HamletMusicLogic("HamletMusic");

    tool_text_section Threats;
    Threats.Name = "CreatureThreatValues";
    Threats.Count = 1;
    Threats.FieldNames = {"CreatureName", "ThreatValue"};
    Threats.FieldTypes = {"s", "f"};
    Threats.Records = {{nlohmann::ordered_json::array({"Goblin Guard"}), nlohmann::ordered_json::array({30.0})}};
    std::string Error;
    const std::filesystem::path Table = Ai / "NPCThreatTable.info";
    if (!tool_TextWrite(Table.string().c_str(), {Threats}, Error))
        return sample_PartFail("music: NPCThreatTable.info: " + Error);
    Context.CommonFiles.push_back({"common\\AI\\NPCThreatTable.info", Table});

    if (!Context.pLevel || Context.pLevel->Layers.empty())
        return sample_PartFail("music: the sample level has no layer");
    Context.pLevel->Layers[0].Objects.push_back(level_MusicLogic(SAMPLEMUSIC_GUID, D));
    return true;
}
} // namespace

static sample_part s_SamplePartMusic("music", samplemusic_Build);

namespace
{
// A music logic that starts in Ambient's first track; the other packages
// (combat, the stingers) load with it.
level_music_logic_desc samplemusic_Logic(const std::string& Name, const musickit_suite& Ambient,
                                         const std::vector<musickit_suite>& Others)
{
    level_music_logic_desc D;
    D.Name = Name;
    D.Packages.push_back(Ambient.File);
    for (const musickit_suite& S : Others)
        D.Packages.push_back(S.File);
    D.DefaultSuite = Ambient.Title;
    D.DefaultTrack = Ambient.Tracks[0].Id;
    D.DefaultStateName = "STATE_AMBIENT";
    D.DefaultState = 1;
    D.MinCombatTimeForStinger = 0.5;
    return D;
}
} // namespace

level_music_logic_desc sample_HamletMusicLogic(const std::string& Name)
{
    const std::vector<musickit_suite>& S = musickit_HamletSuites();
    return samplemusic_Logic(Name, S[0], std::vector<musickit_suite>(S.begin() + 1, S.end()));
}

level_music_logic_desc sample_WildsMusicLogic(const std::string& Name)
{
    // The hamlet's combat music and stingers (not its caves: no trigger of the Wilds asks for them).
    const std::vector<musickit_suite>& S = musickit_HamletSuites();
    return samplemusic_Logic(Name, musickit_WildsAmbient(), std::vector<musickit_suite>(S.begin() + 1, S.begin() + 4));
}
