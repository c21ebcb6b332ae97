// Sample part "screens": what the game screens show and play. The title
// images and "textbox.qbmp" with the pause manager's pictures in
// "common/UI", the lock-pick pictures in "common/LockPick" (all from the
// screen art writer, under the names the pause manager loads), the menus'
// sounds "SFX_GUI" (one sound per cue the screens play), the front end's
// music "MUSIC_Frontend", the title movie "New_intro_final" and the twelve
// page-turn movies in "Levels" (when ffmpeg is installed), and the page
// turns' narration "PageTurns_SubTitles.bin" in "ENG" and "FRE".
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "music_kit.h"
#include "q_bitmap.h"
#include "sample_part.h"
#include "screen_art.h"
#include "sound_kit.h"
#include "tool_credits.h"
#include "tool_strings.h"

#ifndef DUMKIN_SOURCE_ROOT
#define DUMKIN_SOURCE_ROOT "."
#endif

namespace
{
namespace fs = std::filesystem;

bool samplescreens_Art(sample_context& C)
{
    std::string Error;
    const fs::path Ui = C.Root / "common" / "UI";
    std::vector<std::string> Names;
    if (!scrart_WriteFrontEnd(Ui.string(), Error, &Names))
        return sample_PartFail("screens: " + Error);
    std::vector<std::string> Pause;
    for (s32 i = 0; i < PAUSE_BITMAP_COUNT; i++)
        Pause.push_back(pause_GetBitmapName(i));
    if (!scrart_WritePictures(Ui.string(), Pause, Error))
        return sample_PartFail("screens: " + Error);
    Names.insert(Names.end(), Pause.begin(), Pause.end());
    for (const std::string& N : Names)
        C.CommonFiles.push_back({"common\\UI\\" + N, Ui / N});

    const fs::path LockPick = C.Root / "common" / "LockPick";
    std::vector<std::string> Picks;
    for (s32 i = 0; i < LOCKPICK_BITMAP_COUNT; i++)
        Picks.push_back(pause_GetLockPickBitmapName(i));
    if (!scrart_WritePictures(LockPick.string(), Picks, Error))
        return sample_PartFail("screens: " + Error);
    for (const std::string& N : Picks)
        C.CommonFiles.push_back({"common\\LockPick\\" + N, LockPick / N});
    return true;
}

bool samplescreens_Audio(sample_context& C)
{
    const fs::path Dir = C.Root / "common" / "Audio";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    // Every cue the menus, the pause pages and the screens play, each its own pitch.
    static const std::vector<soundkit_sound> s_Gui = {
        {"CursorMove", SOUNDKIT_BLIP, 1.0f, 0.6f},
        {"OptionSelect", SOUNDKIT_CHIME, 1.0f, 0.8f},
        {"OptionCancel", SOUNDKIT_CHIME_LOW, 0.8f, 0.8f},
        {"PageLeft", SOUNDKIT_SWOOSH, 1.2f, 0.6f},
        {"PageRight", SOUNDKIT_SWOOSH, 1.4f, 0.6f},
        {"VolumeFader_SFX", SOUNDKIT_BLIP, 1.5f, 0.7f},
        {"PuzzleCursor", SOUNDKIT_BLIP, 0.8f, 0.6f},
        {"Inventory_ZButton", SOUNDKIT_CREAK, 1.2f, 0.6f},
        {"QuestItemPickup", SOUNDKIT_CHIME_LOW, 1.2f, 0.8f},
        {"QuestItemSuccess", SOUNDKIT_CHIME, 1.3f, 0.8f},
        {"QuestItemFailure", SOUNDKIT_THUD, 1.0f, 0.8f},
        {"Vendor_ConfirmPurchase", SOUNDKIT_COINS, 1.0f, 0.8f},
        {"Vendor_CancelPurchase", SOUNDKIT_CHIME_LOW, 0.7f, 0.7f},
        {"VendorScreen_PopUpOff", SOUNDKIT_POOF, 1.0f, 0.6f},
        {"CountdownClock", SOUNDKIT_HIT_WOOD, 1.6f, 0.6f},
        // The lock-pick page: its lights, the gadgets' clicks and piston,
        // the clock's tick and tock, a mistake, the lock's giving way or its trap.
        {"Chest_GreenLight", SOUNDKIT_CHIME, 1.6f, 0.6f},
        {"Chest_RedLight", SOUNDKIT_BLIP, 0.5f, 0.8f},
        {"LockGadgetClickLeft", SOUNDKIT_HIT_WOOD, 2.0f, 0.5f},
        {"LockGadgetClickRight", SOUNDKIT_HIT_WOOD, 2.2f, 0.5f},
        {"LockGadgetDoor", SOUNDKIT_HIT_METAL, 1.8f, 0.35f},
        {"LockGadgetPiston", SOUNDKIT_HIT_METAL, 1.4f, 0.4f},
        {"LockTimer_Tick", SOUNDKIT_HIT_WOOD, 2.6f, 0.35f},
        {"LockTimer_Tock", SOUNDKIT_HIT_WOOD, 1.9f, 0.35f},
        {"LockMistake", SOUNDKIT_SNAP, 0.7f, 0.6f},
        {"LockSuccess", SOUNDKIT_CHIME_LOW, 1.5f, 0.8f},
        {"LockFailure", SOUNDKIT_THUD, 0.8f, 0.9f},
    };
    audiopkg_package Gui;
    std::string Error;
    const fs::path GuiPath = Dir / "SFX_GUI.audiopkg";
    if (!soundkit_Package(s_Gui, Gui, Error) || !audiopkg_Write(GuiPath.string().c_str(), Gui, Error))
        return sample_PartFail("screens: SFX_GUI.audiopkg: " + Error);
    C.AudioFiles.push_back({"Audio\\SFX_GUI.audiopkg", GuiPath});

    // The front end's theme: a slow, soft loop in its own key.
    musickit_suite Suite;
    Suite.File = "MUSIC_Frontend.audiopkg";
    Suite.Title = "FRONTEND";
    Suite.RootHz = 196.0;
    musickit_track Theme;
    Theme.Id = "FRONTEND_THEME";
    Theme.Pulses = 8;
    Theme.Depth = 0.2;
    Theme.Tones = {{196.0, 0.30, 0.24}, {246.9, 0.14, 0.18}, {293.7, 0.10, 0.12}};
    Suite.Tracks.push_back(Theme);
    audiopkg_package Music;
    const fs::path MusicPath = Dir / Suite.File;
    if (!musickit_Package(Suite, Music, Error) || !audiopkg_Write(MusicPath.string().c_str(), Music, Error))
        return sample_PartFail("screens: " + Suite.File + ": " + Error);
    C.AudioFiles.push_back({"Audio\\" + Suite.File, MusicPath});
    return true;
}

// The title movie loops behind the title image: slowly turning colour, dark
// enough that the main menu's grey entries over it read clearly (better than
// 4.5:1), with a soft chord. Each page turn: a parchment page crossed by a turning edge,
// with a tone of its own.
bool samplescreens_Movies(sample_context& C)
{
    if (!sample_HaveFfmpeg())
        return true;
    const fs::path Dir = C.Root / "Levels";
    if (!sample_EncodeMovie("-f lavfi -i 'gradients=s=320x240:r=15:d=4:c0=0x101d36:c1=0x361d10:speed=0.03:seed=1' "
                            "-f lavfi -i 'aevalsrc=0.2*sin(2*PI*220*t)+0.12*sin(2*PI*330*t):s=22050:d=4'",
                            Dir / "New_intro_final.bik"))
        return false;
    for (s32 Chapter = 1; Chapter <= 12; Chapter++)
    {
        const char* pMovie = nullptr;
        const char* pKey = nullptr;
        if (!frontend_GetPageTurn(Chapter, &pMovie, &pKey))
            return sample_PartFail("screens: no page turn for chapter " + std::to_string(Chapter));
        if (!sample_EncodeMovie("-f lavfi -i 'color=c=0xC8B48C:s=320x160:r=15:d=2[bg];"
                                "color=c=0x5A3C1E:s=12x160:r=15:d=2[edge];[bg][edge]overlay=x=t*160:y=0' "
                                "-f lavfi -i 'sine=frequency=" +
                                    std::to_string(262 + 22 * Chapter) + ":sample_rate=22050:duration=2'",
                                Dir / (std::string(pMovie) + ".bik")))
            return false;
    }
    // The dragon chapter's page turn in the middle of its level, in the
    // level's folder (the resource root while a level runs): the page
    // crossed by a dark red edge, a lower tone.
    std::error_code Ec;
    fs::create_directories(Dir / "Ch09_Varnox", Ec);
    if (!sample_EncodeMovie("-f lavfi -i 'color=c=0xC8B48C:s=320x160:r=15:d=2[bg];"
                            "color=c=0x7A1E1E:s=12x160:r=15:d=2[edge];[bg][edge]overlay=x=t*160:y=0' "
                            "-f lavfi -i 'sine=frequency=196:sample_rate=22050:duration=2'",
                            Dir / "Ch09_Varnox" / (std::string(VARNOX_PAGE_TURN_MOVIE) + ".bik")))
        return false;
    return true;
}

// The credits run over the front end's movie "black", black and silent, which
// ends them when it ends: it lasts as long as the credits' fades and pages at
// the front end's pace, and a second more, so the title follows their last
// fade to black at once (a longer movie would hold a black screen that takes
// no key).
static bool samplescreens_CreditsMovie(sample_context& C, s32 CreditLines)
{
    if (!sample_HaveFfmpeg())
        return true;
    char Seconds[32];
    std::snprintf(Seconds, sizeof(Seconds), "%.1f", std::ceil((credits_Seconds(CreditLines) + 1.0f) * 5.0f) / 5.0f);
    return sample_EncodeMovie(std::string("-f lavfi -i 'color=c=black:s=64x44:r=5:d=") + Seconds +
                                  "' -f lavfi -i 'anullsrc=r=8000:cl=mono' -t " + Seconds,
                              C.Root / "Levels" / "black.bik");
}

bool samplescreens_Subtitles(sample_context& C)
{
    struct lang
    {
        const char* pCode;
        const char* pLine; // %d: the chapter
        const char* pSpeaker;
        const char* pDragon; // the dragon chapter's page turn in its level
    };
    static const lang s_Langs[] = {
        {"ENG", "And so the page turns to chapter %d...<2>", "Narrator", "And the page turns on the dragon's mountain...<2>"},
        {"FRE", "Et la page se tourne sur le chapitre %d...<2>", "Narrateur",
         "Et la page se tourne sur la montagne du dragon...<2>"},
    };
    for (const lang& L : s_Langs)
    {
        std::vector<tool_string_entry> Lines;
        for (s32 Chapter = 1; Chapter <= 12; Chapter++)
        {
            const char* pMovie = nullptr;
            const char* pKey = nullptr;
            frontend_GetPageTurn(Chapter, &pMovie, &pKey);
            char Text[128];
            std::snprintf(Text, sizeof(Text), L.pLine, Chapter);
            std::u16string Line, Speaker;
            tool_Utf8ToUtf16(Text, Line);
            tool_Utf8ToUtf16(L.pSpeaker, Speaker);
            Lines.push_back({pKey, Line, Speaker});
        }
        std::u16string Dragon, Speaker;
        tool_Utf8ToUtf16(L.pDragon, Dragon);
        tool_Utf8ToUtf16(L.pSpeaker, Speaker);
        Lines.push_back({VARNOX_PAGE_TURN_LINE, Dragon, Speaker});
        const fs::path Dir = C.Root / "common" / "SubTitles" / L.pCode;
        std::error_code Ec;
        fs::create_directories(Dir, Ec);
        std::string Error;
        const fs::path Path = Dir / "PageTurns_SubTitles.bin";
        if (!tool_StringsWrite(Path.string().c_str(), Lines, Error))
            return sample_PartFail("screens: " + Error);
        C.CommonFiles.push_back({std::string("common\\SubTitles\\") + L.pCode + "\\PageTurns_SubTitles.bin", Path});
    }
    return true;
}

// What ends a play-through: the credits table (from the text kept with the
// sample's sources), the closing screen's three pictures and its links file.
bool samplescreens_Closing(sample_context& C)
{
    std::string Error;
    std::vector<tool_string_entry> Credits;
    const fs::path Source = fs::path(DUMKIN_SOURCE_ROOT) / "tools" / "sample-data" / "credits.txt";
    const fs::path Strings = C.Root / "common" / "strings" / "ENG";
    std::error_code Ec;
    fs::create_directories(Strings, Ec);
    if (!tool_CreditsFromText(Source.string(), Credits, Error) ||
        !tool_StringsWrite((Strings / "credits.bin").string().c_str(), Credits, Error))
        return sample_PartFail("screens: credits: " + Error);
    if (!samplescreens_CreditsMovie(C, s32(Credits.size())))
        return false;

    const fs::path Dir = C.Root / "common" / "FrontEnd";
    fs::create_directories(Dir, Ec);
    for (s32 Page = 0; Page < SCRART_OUTRO_PAGES; Page++)
    {
        qbitmap B;
        const fs::path Path = Dir / scrart_OutroFile(Page);
        if (!scrart_MakeOutro(B, Page, Error))
            return sample_PartFail("screens: " + Error);
        if (!B.Save(Path.string().c_str()))
            return sample_PartFail("screens: cannot write " + Path.string());
        C.CommonFiles.push_back({std::string("common\\FrontEnd\\") + scrart_OutroFile(Page), Path});
    }
    // The links' web pages, in link order: terms of use, five tales, home page.
    static const char* const s_Links[] = {
        "https://example.org/dumkin/terms",  "https://example.org/dumkin/tale1", "https://example.org/dumkin/tale2",
        "https://example.org/dumkin/tale3",  "https://example.org/dumkin/tale4", "https://example.org/dumkin/tale5",
        "https://example.org/dumkin/",
    };
    const fs::path Links = Dir / "OutroLinks.txt";
    text_out Out;
    if (!Out.OpenFile(Links.string().c_str()))
        return sample_PartFail("screens: cannot write " + Links.string());
    Out.AddHeader("Links", static_cast<s32>(sizeof(s_Links) / sizeof(s_Links[0])));
    for (const char* pUrl : s_Links)
    {
        Out.AddField("Url:s", pUrl);
        Out.AddEndLine();
    }
    Out.CloseFile();
    if (Out.GetErrorCount() != 0)
        return sample_PartFail("screens: " + Links.string() + " was not written whole");
    C.CommonFiles.push_back({"common\\FrontEnd\\OutroLinks.txt", Links});
    return true;
}

bool samplescreens_Build(sample_context& C)
{
    return samplescreens_Art(C) && samplescreens_Audio(C) && samplescreens_Movies(C) && samplescreens_Subtitles(C) &&
           samplescreens_Closing(C);
}

sample_part s_ScreensPart("screens", samplescreens_Build);
} // namespace
