// Sample part "lines": what the levels outside the story say besides the
// hamlet (whose parts write its own). Each level's dialogue package
// "DX_<level>.audiopkg" and subtitle tables "<level>_SubTitles.bin" (ENG and
// FRE), which the level loads after its name: the hero's words as he
// arrives, and the camp chieftain's shout of orders. The lines are spoken
// by espeak-ng when the builder finds it, else babbled by the sound kit.
// The levels' builders place the arrival (sample_ArrivalLine).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "level_world2.h"
#include "sample_part.h"
#include "sound_kit.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;

struct lines_line
{
    const char* pId;
    const char* pEnglish;
    const char* pFrench;
    const char* pMark; // the subtitle's end, about as long as the line is said
};

struct lines_level
{
    const char* pLevel;
    std::vector<lines_line> Lines; // the first is said as the hero arrives
};

const std::vector<lines_level>& lines_Levels()
{
    static const std::vector<lines_level> s_Levels = {
        {"Wilds",
         {{"WEMBLE_WILDS_ARRIVES", "The wilds. Better keep my staff close.",
           "Les terres sauvages. Gardons le baton a portee de main.", "<3>"}}},
        {"Nest",
         {{"WEMBLE_NEST_ARRIVES", "Webs everywhere. Something big lives up there.",
           "Des toiles partout. Quelque chose de gros vit la-haut.", "<3.5>"}}},
        {"Bridge",
         {{"WEMBLE_BRIDGE_ARRIVES", "A troll's bridge. Nobody crosses for free.",
           "Le pont du troll. Personne ne passe gratuitement.", "<3>"}}},
        {"Camp",
         {{"WEMBLE_CAMP_ARRIVES", "Goblins! And they have trapped someone.",
           "Des gobelins ! Et ils ont pris quelqu'un au piege.", "<3>"},
          // The chieftain's shout between his bursts (his attack state plays it).
          {"RUZGUL_11_05", "Keep shooting! Do not let it slip the trap!",
           "Tirez encore ! Qu'il ne s'echappe pas du piege !", "<3>"}}},
        {"Cave",
         {{"WEMBLE_CAVE_ARRIVES", "Something guards this cave. I can hear it breathing.",
           "Quelque chose garde cette grotte. Je l'entends respirer.", "<3.5>"}}},
        {"Crypt",
         {{"WEMBLE_CRYPT_ARRIVES", "A crypt. Let us hope the dead stay down.",
           "Une crypte. Esperons que les morts restent couches.", "<3>"}}},
        {"Lair",
         {{"WEMBLE_LAIR_ARRIVES", "Quiet now. Do not wake the dragon.", "Doucement. Ne reveillons pas le dragon.",
           "<3>"}}},
    };
    return s_Levels;
}

const lines_level* lines_Find(const std::string& Level)
{
    for (const lines_level& L : lines_Levels())
        if (Level == L.pLevel)
            return &L;
    return nullptr;
}

bool lines_Build(sample_context& C)
{
    const fs::path Audio = C.Root / "common" / "Audio";
    std::error_code Ec;
    fs::create_directories(Audio, Ec);
    for (const lines_level& L : lines_Levels())
    {
        std::vector<std::vector<int16_t>> Recordings(L.Lines.size());
        std::vector<soundkit_sound> Sounds;
        std::vector<tool_string_entry> English, French;
        for (size_t i = 0; i < L.Lines.size(); i++)
        {
            const lines_line& Line = L.Lines[i];
            if (!sample_SpeakLine(Line.pEnglish, Audio, Recordings[i]))
                Recordings[i] = sample_MurmurLine(Line.pEnglish, sample_LinePitch(Line.pId));
            Sounds.push_back({Line.pId, SOUNDKIT_GROWL});
            Sounds.back().pRecording = &Recordings[i];
            std::u16string Text;
            tool_Utf8ToUtf16(std::string(Line.pEnglish) + Line.pMark, Text);
            English.push_back({Line.pId, Text, {}});
            tool_Utf8ToUtf16(std::string(Line.pFrench) + Line.pMark, Text);
            French.push_back({Line.pId, Text, {}});
        }
        const std::string Package = std::string("DX_") + L.pLevel + ".audiopkg";
        audiopkg_package P;
        std::string Error;
        if (!soundkit_Package(Sounds, P, Error) || !audiopkg_Write((Audio / Package).string().c_str(), P, Error))
            return sample_PartFail("lines: " + Package + ": " + Error);
        C.AudioFiles.push_back({"Audio\\" + Package, Audio / Package});
        const std::string Table = std::string(L.pLevel) + "_SubTitles.bin";
        for (const char* pLang : {"ENG", "FRE"})
        {
            const fs::path Dir = C.Root / "common" / "SubTitles" / pLang;
            fs::create_directories(Dir, Ec);
            const std::vector<tool_string_entry>& Entries = pLang[0] == 'E' ? English : French;
            if (!tool_StringsWrite((Dir / Table).string().c_str(), Entries, Error))
                return sample_PartFail("lines: " + Table + ": " + Error);
            C.CommonFiles.push_back({std::string("common\\SubTitles\\") + pLang + "\\" + Table, Dir / Table});
        }
    }
    return true;
}
} // namespace

static sample_part s_SamplePartLines("lines", lines_Build);

std::string sample_ArrivalLine(const std::string& Level)
{
    const lines_level* pLevel = lines_Find(Level);
    return pLevel ? pLevel->Lines[0].pId : std::string();
}

bool sample_AddArrival(const std::string& Level, const std::array<f64, 3>& Start, u64 VolumeGuid,
                       level_fixture_layer& Layer, level_ai_desc& AI)
{
    const std::string Line = sample_ArrivalLine(Level);
    if (Line.empty())
        return sample_PartFail("lines: the level " + Level + " says nothing as the hero arrives");
    // He stands inside it from his first step; the line follows a second on.
    Layer.Objects.push_back(level_Volume(VolumeGuid, Level + "Arrival", {Start[0], Start[1] + 50.0, Start[2]},
                                         {60, 60, 60}, {0, 0, 0}, ""));
    const s32 Trigger = static_cast<s32>(AI.Triggers.size()), Action = static_cast<s32>(AI.Actions.size());
    AI.Triggers.push_back(level_AIEntersVolume(Trigger, "HeroArrives", VolumeGuid));
    // No speaker: a plain sound that leaves him his controls; his line, so its subtitle shows.
    AI.Actions.push_back(level_AIActionWith(Action, 7, "ArrivalLine",
                                            {level_AIKeyText(Action, "Action%dDialogName", Line),
                                             level_AIKeyInt(Action, "Action%dWembleDialog", 1)},
                                            1.0));
    level_ai_link Link;
    Link.Triggers = {Trigger};
    Link.Actions = {Action};
    AI.Links.push_back(Link);
    return true;
}
