// dumkin-data sample build DIR: the sample data folder the game plays, written
// with the project's own writers: "common", "i18n.txt", the "ui" string tables
// (ENG and FRE; the texts part adds the screens' and chapters' words and the
// quest files), the five script modules assembled from tools/scripts and
// tools/sample-data/scripts, "LevelList.txt", the legal screen, the logo
// movies (encoded by the ffmpeg program when it is installed), the UI art, audio
// packages, the parts of each game area (sample_part.h), the "Boot", "Common" and "Audio" archives, the sample level with two
// layers and its archive, the creatures' level "Wilds" and the boss arenas
// (sample_arenas.cpp) with theirs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "Support/Base/GameState/GameLimits.h"
#include "audiopkg_writer.h"
#include "dfs_writer.h"
#include "level_fixture.h"
#include "level_scale.h"
#include "level_story.h"
#include "q_bitmap.h"
#include "qsc_asm.h"
#include "sample_part.h"
#include "sample_scale.h"
#include "tool_command.h"
#include "tool_strings.h"
#include "ui_art.h"

#ifndef DUMKIN_SOURCE_ROOT
#define DUMKIN_SOURCE_ROOT "."
#endif

namespace
{
namespace fs = std::filesystem;

const char* const s_SampleLevel = "Hamlet";
// The creatures' level, after the sample level in "LevelList.txt" ("/level Wilds").
const char* const s_WildsLevel = "Wilds";

// The answer is false every time, so a caller can report and give up in one expression, as in
// Out.good() || sample_Fail(...).
bool sample_Fail(const std::string& What)
{
    std::fprintf(stderr, "dumkin-data sample: %s\n", What.c_str());
    return false;
}

bool sample_WriteText(const fs::path& Path, const std::string& Text)
{
    std::ofstream Out(Path, std::ios::binary);
    Out << Text;
    return Out.good() || sample_Fail("cannot write " + Path.string());
}

bool sample_ReadText(const fs::path& Path, std::string& Text)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return sample_Fail("cannot read " + Path.string());
    std::stringstream S;
    S << In.rdbuf();
    Text = S.str();
    return true;
}

// The tables below hold accented letters as UTF-8, so a text such as "Terminé" must be converted,
// not widened byte by byte.
std::u16string sample_U16(const char* pText)
{
    std::u16string Out;
    tool_Utf8ToUtf16(pText, Out);
    return Out;
}

// Builds one complete entry list for each language, from the title texts and three tables, and
// writes it in one call. A row added to a table thus reaches both languages, and the first file
// that cannot be written ends the build.
bool sample_Strings(const fs::path& Root)
{
    struct lang
    {
        const char* pCode;
        const char* pTitle;
        const char* pStart;
        const char* pYes;
        const char* pNo;
    };
    static const lang s_Langs[] = {
        {"ENG", "The Dumkin", "Press Start", "Yes", "No"},
        {"FRE", "Le Dumkin", "Appuyez sur Start", "Oui", "Non"},
    };
    for (const lang& L : s_Langs)
    {
        fs::path Dir = Root / "common" / "strings" / L.pCode;
        std::error_code Ec;
        fs::create_directories(Dir, Ec);
        std::vector<tool_string_entry> Entries = {
            {"IDS_TITLE", sample_U16(L.pTitle), {}},
            {"IDS_PRESS_START", sample_U16(L.pStart), {}},
            {"IDS_YES", sample_U16(L.pYes), {}},
            {"IDS_NO", sample_U16(L.pNo), {}},
        };
        // The menus' texts (the page arrows' label is empty).
        const bool bFre = std::string(L.pCode) == "FRE";
        // Each row is identifier, English, French. Only the code "FRE" picks the third column, so
        // another language added to s_Langs would get the English words here until the rows gain a
        // column.
        static const char* const s_Menu[][3] = {
            {"IDS_NULL", "", ""},
            {"IDS_MAIN_MENU", "Main Menu", "Menu principal"},
            {"IDS_MAIN_MENU_CONTINUE", "Continue", "Continuer"},
            {"IDS_MAIN_MENU_NEW", "New Game", "Nouvelle partie"},
            {"IDS_MAIN_MENU_LOAD", "Load Game", "Charger"},
            {"IDS_MAIN_MENU_OPTIONS", "Options", "Options"},
            {"IDS_MAIN_MENU_SELECT_LEVEL", "Select Level", "Choisir le niveau"},
            {"IDS_MOVIE_SELECT", "Movie Select", "Films"},
            {"IDS_QUIT", "Quit", "Quitter"},
            {"IDS_QUIT_CONFIRMATION", "Quit the game?", "Quitter le jeu ?"},
            {"IDS_EXIT_CONFIRMATION", "Leave the level for the main menu?", "Quitter le niveau ?"},
            {"IDS_DONE", "Done", "Terminé"},
            {"IDS_MESSAGE", "Message", "Message"},
            {"IDS_PRESS_START_SCREEN", "Press Start", "Appuyez sur Start"},
            {"IDS_FRONT_END_OPTIONS_SCREEN", "Options", "Options"},
            {"IDS_OPTIONS_SCREEN", "Options", "Options"},
            {"IDS_OPTIONS_EXIT_PC", "Exit", "Quitter"},
            {"IDS_OPTIONS_AUDIO_PC", "Audio", "Audio"},
            {"IDS_OPTIONS_VIDEO", "Video", "Vidéo"},
            {"IDS_OPTIONS_CAMERA_PC", "Camera", "Caméra"},
            {"IDS_OPTIONS_CONTROLS", "Controls", "Commandes"},
            {"IDS_OPTIONS_PERFORMANCE", "Performance", "Performances"},
            {"IDS_SYSTEM_MENU", "System Menu", "Menu système"},
            {"IDS_CONTROLS_MENU", "Controls", "Commandes"},
            {"IDS_CONTROLS_MENU_KEYBOARD", "Keyboard", "Clavier"},
            {"IDS_CONTROLS_MENU_GAMEPAD", "Gamepad", "Manette"},
            {"IDS_BACK_WITH_DONE", "Choose Done to go back", "Choisissez Terminé pour revenir"},
            {"IDS_PICKLOCK_SCREEN", "Pick the Lock", "Crocheter la serrure"},
            {"IDS_PICKLOCK_HELP", "press on green, never on red", "appuyez sur le vert, jamais sur le rouge"},
            {"IDS_QUESTPOPUP_CHOOSE", "choose", "choisir"},
            {"IDS_QUESTPOPUP_GIVE", "give", "donner"},
            {"IDS_QUESTPOPUP_BACK", "take back", "reprendre"},
            // The chapter summaries and the statistics the game counts.
            {"IDS_SUMMARY_SCREEN", "Chapter Summary", "Bilan du chapitre"},
            {"IDS_SUMMARY_OK", "OK", "OK"},
            {"IDS_SILVER_PENNIES", "Silver Pennies", "Sous d'argent"},
            {"IDS_COURAGE_POINTS", "Courage Points", "Points de courage"},
            {"IDS_CHESTS", "Treasure Chests", "Coffres au trésor"},
            {"IDS_QUESTS", "Main Quests", "Quêtes principales"},
            {"DTS_TYPE1", "Combo attacks", "Attaques enchaînées"},
            {"DTS_TYPE3", "Distance walked", "Distance parcourue"},
            {"DTS_TYPE4", "Poison damage taken", "Dégâts de poison"},
            {"DTS_TYPE6", "Stones thrown", "Pierres lancées"},
            {"DTS_TYPE9", "Health lost", "Santé perdue"},
            {"DTS_TYPE10", "Vigor lost", "Vigueur perdue"},
            {"DTS_TYPE11", "Mine cart swings", "Balancements du wagonnet"},
            {"DTS_TYPE12", "Mine cart rides", "Trajets en wagonnet"},
            {"DTS_TYPE13", "Pennies spent at the vendor", "Sous dépensés chez le marchand"},
            {"DTS_TYPE14", "Health potions bought", "Potions de santé achetées"},
            {"DTS_TYPE17", "Creatures defeated", "Créatures vaincues"},
            {"DTS_TYPE22", "Silver pennies missed", "Sous d'argent manqués"},
            {"DTS_TYPE23", "Courage points missed", "Points de courage manqués"},
            {"DTS_TYPE24", "Treasure chests missed", "Coffres manqués"},
            {"DTS_TYPE25", "Main quests missed", "Quêtes manquées"},
            {"DTS_TYPE26", "Blows blocked", "Coups parés"},
            // The vendor.
            {"IDS_BUY_SALE_SCREEN", "The Vendor", "Le marchand"},
            {"IDS_PURCHASE_ITEM", "Buy this?", "Acheter ceci ?"},
            {"IDS_LEAVE_VENDER", "Leave the vendor?", "Quitter le marchand ?"},
            {"IDS_INV_FULL", "Full", "Plein"},
            {"IDS_INV_SOLD", "Sold", "Vendu"},
            {"IDS_BUY_DESC_ROCKS_1", "A bag of throwing stones", "Un sac de pierres"},
            {"IDS_BUY_DESC_ROCKS_2", "Fills your stone bag", "Remplit votre sac de pierres"},
            {"IDS_BUY_DESC_ROCKS_3", "One penny a stone", "Un sou la pierre"},
            {"IDS_BUY_DESC_SKEL_1", "A skeleton key", "Un passe-partout"},
            {"IDS_BUY_DESC_SKEL_2", "Opens any locked chest", "Ouvre tout coffre fermé"},
            {"IDS_BUY_DESC_SKEL_3", "without picking the lock", "sans crocheter la serrure"},
            {"IDS_BUY_DESC_LEVEL_1", "Oakwater", "Eau de chêne"},
            {"IDS_BUY_DESC_LEVEL_2", "Raises your level", "Vous fait monter de niveau"},
            {"IDS_BUY_DESC_LEVEL_3", "and heals you fully", "et vous soigne entièrement"},
            {"IDS_BUY_DESC_ANTI_1", "An antidote", "Un antidote"},
            {"IDS_BUY_DESC_ANTI_2", "Cures poison", "Guérit le poison"},
            {"IDS_BUY_DESC_ANTI_3", " ", " "},
            {"IDS_BUY_DESC_HEALTH_1", "A health potion", "Une potion de santé"},
            {"IDS_BUY_DESC_HEALTH_2", "Restores your health", "Rend votre santé"},
            {"IDS_BUY_DESC_HEALTH_3", " ", " "},
            {"IDS_BUY_DESC_VIG_1", "Water of vigor", "Eau de vigueur"},
            {"IDS_BUY_DESC_VIG_2", "Brings you back", "Vous relève"},
            {"IDS_BUY_DESC_VIG_3", "when you fall", "quand vous tombez"},
            {"IDS_BUY_DESC_BOX_1", "A bigger rock bag", "Un sac de pierres plus grand"},
            {"IDS_BUY_DESC_BOX_2", "Carries more stones", "Porte plus de pierres"},
            {"IDS_BUY_DESC_BOX_3", " ", " "},
            {"IDS_BUY_DESC_MED_1", "A bigger medicine bag", "Une trousse plus grande"},
            {"IDS_BUY_DESC_MED_2", "Carries more potions", "Porte plus de potions"},
            {"IDS_BUY_DESC_MED_3", " ", " "},
        };
        // IDS_DONE, for instance, gives "Done" in the ENG list and "Terminé" in the FRE list.
        for (const auto& M : s_Menu)
            Entries.push_back({M[0], sample_U16(bFre ? M[2] : M[1]), {}});
        // The pause pages' own texts.
        static const char* const s_PausePages[][3] = {
            {"IDS_INVENTORY_SCREEN", "Inventory", "Inventaire"},
            {"IDS_INVENTORY_HELP", "Keypad: choose. Return: drink a potion.", "Pave numerique : choisir. Entree : boire."},
            {"IDS_ANTIDOTE_INFO_PC", "Antidote: cures poison.", "Antidote : guerit le poison."},
            {"IDS_HEALTH_POTION_INFO_PC", "Health potion: heals 24 points.", "Potion de sante : rend 24 points."},
            {"IDS_WATERS_OF_VIG_INFO_PC", "Water of vigor: full health and 40 more.", "Eau de vigueur : sante pleine et 40 de plus."},
            {"IDS_QUESTLOG_SCREEN", "Quest Log", "Journal des quetes"},
            {"IDS_QUESTLOG_ITEMS_SW", "C: quest items", "C : objets de quete"},
            {"IDS_QUESTLOG_QUEST_SW", "C: quests", "C : quetes"},
            {"IDS_QUEST_FINISHED", "Finished!", "Terminee !"},
            {"IDS_NONE", "None", "Aucun"},
            {"IDS_QUICK_TIPS", "Quick Tips", "Astuces"},
            {"IDS_QUICK_TIP_NEXT", "Next", "Suivant"},
            {"IDS_CONTINUE", "Continue", "Continuer"},
        };
        for (const auto& M : s_PausePages)
            Entries.push_back({M[0], sample_U16(bFre ? M[2] : M[1]), {}});
        // The save, load, video and performance screens.
        static const char* const s_PcScreens[][3] = {
            {"IDS_LOAD_GAME_PC", "Load Game", "Charger une partie"},
            {"IDS_SAVE_GAME_PC", "Save Game", "Sauvegarder"},
            {"IDS_LOAD_PC", "Load", "Charger"},
            {"IDS_DELETE_PC", "Delete", "Supprimer"},
            {"IDS_CANCEL_PC", "Cancel", "Annuler"},
            {"IDS_QUICK_SAVE_PC", "Quick Save", "Sauvegarde rapide"},
            {"IDS_SAVE_PC", "Save", "Sauvegarder"},
            {"IDS_NEW_GAME", "New Save", "Nouvelle sauvegarde"},
            {"IDS_FILE_OVERWRITE", "Save over this game?", "Remplacer cette sauvegarde ?"},
            {"IDS_FILE_DELETE", "Delete this saved game?", "Supprimer cette sauvegarde ?"},
            {"IDS_LOAD_FAILED_PC", "This saved game cannot be loaded.", "Cette sauvegarde ne peut pas être chargée."},
            {"IDS_OPTIONS_VIDEO_PC_GAMMA", "Gamma", "Gamma"},
            {"IDS_OPTIONS_VIDEO_PC_RESOLUTION", "Resolution", "Résolution"},
            {"IDS_APPLY", "Apply", "Appliquer"},
            {"IDS_KEEP_RESOLUTION", "Keep this resolution?", "Garder cette résolution ?"},
            {"IDS_PERFORMANCE_SCREEN", "Performance", "Performances"},
            {"IDS_SETTING", "Setting", "Réglage"},
            {"IDS_LOD", "Detail", "Détail"},
            {"IDS_DECIMATION", "Decimation", "Simplification"},
            {"IDS_EFFECTS", "Effects", "Effets"},
            {"IDS_CLIP_PLANE", "View Distance", "Distance de vue"},
            {"IDS_TEXTURE_QUALITY", "Texture Quality", "Qualité des textures"},
            {"IDS_LIGHTING_QUALITY", "Lights", "Lumières"},
            {"IDS_SHADOWS", "Shadows", "Ombres"},
            {"IDS_OPTIONS_PERFORMANCE_BEST", "Best Quality", "Meilleure qualité"},
            {"IDS_OPTIONS_PERFORMANCE_BALANCED", "Balanced", "Équilibré"},
            {"IDS_OPTIONS_PERFORMANCE_FASTEST", "Fastest", "Le plus rapide"},
            {"IDS_CUSTOM", "Custom", "Personnalisé"},
        };
        for (const auto& M : s_PcScreens)
            Entries.push_back({M[0], sample_U16(bFre ? M[2] : M[1]), {}});
        std::string Error;
        if (!tool_StringsWrite((Dir / "ui_strings.bin").string().c_str(), Entries, Error))
            return sample_Fail(Error);
    }
    return true;
}

// Assembles each text module of the source tree into common/scripts, in memory, with the same
// qsc_Assemble call that "qsc asm" makes. Source is the root of the tree, so a wrong --source
// shows here as a script that cannot be read.
bool sample_Scripts(const fs::path& Root, const fs::path& Source)
{
    struct module
    {
        const char* pName;
        fs::path Path;
    };
    // The name becomes the compiled file's name, so "system" is written as system.qsc. The system
    // module comes from the tools' own scripts, the others from the sample data.
    const module Modules[] = {
        {"system", Source / "tools/scripts/system.qsa"},
        {"tolvane", Source / "tools/sample-data/scripts/tolvane.qsa"},
        {"object", Source / "tools/sample-data/scripts/object.qsa"},
        {"trigger", Source / "tools/sample-data/scripts/trigger.qsa"},
        {"base_switch", Source / "tools/sample-data/scripts/base_switch.qsa"},
    };
    fs::path Dir = Root / "common" / "scripts";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    for (const module& M : Modules)
    {
        std::string Text, Error;
        std::vector<unsigned char> Bytes;
        if (!sample_ReadText(M.Path, Text))
            return false;
        if (!qsc_Assemble(Text, Bytes, Error))
            return sample_Fail(M.Path.string() + ": " + Error);
        std::ofstream Out(Dir / (std::string(M.pName) + ".qsc"), std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        if (!Out.good())
            return sample_Fail("cannot write the module " + std::string(M.pName));
    }
    return true;
}

bool sample_LevelList(const fs::path& Root)
{
    text_out Out;
    if (!Out.OpenFile((Root / "LevelList.txt").string().c_str()))
        return sample_Fail("cannot write LevelList.txt");
    // The names are gathered before anything is written because the header needs the number of
    // rows. The order is the sample level, "Wilds", the arenas, then the story levels.
    std::vector<const char*> Names = {s_SampleLevel, s_WildsLevel};
    // Both iterators must belong to one container, so sample_ArenaLevels has to return a reference
    // to a lasting list, not a fresh copy for each call.
    Names.insert(Names.end(), sample_ArenaLevels().begin(), sample_ArenaLevels().end());
    // Names keeps bare pointers into the story levels' strings, so that list must stay alive and
    // unchanged until the rows are written.
    for (const level_story_info& L : level_StoryLevels())
        Names.push_back(L.Name.c_str());
    Out.AddHeader("Levels", static_cast<s32>(Names.size()));
    for (const char* pName : Names)
    {
        Out.AddField("Name:s", pName);
        Out.AddEndLine();
    }
    Out.CloseFile();
    return Out.GetErrorCount() == 0 || sample_Fail("LevelList.txt was not written whole");
}

// The legal screen: our text on a dark blue field (tools/lib/ui_art).
bool sample_LegalScreen(const fs::path& Root)
{
    // This runs before sample_UiArt and makes the folder that it writes to. sample_Build also
    // lists the resulting LegalScreen_pc.qbmp by name for the "Boot" archive, so the two spellings
    // must stay the same.
    fs::path Dir = Root / "common" / "UI";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    qbitmap Bitmap;
    std::string Error;
    if (!uiart_MakeLegalScreen(Bitmap, Error))
        return sample_Fail(Error);
    if (!Bitmap.Save((Dir / "LegalScreen_pc.qbmp").string().c_str()))
        return sample_Fail("cannot write the legal screen");
    return true;
}

// The UI toolkit's art in "common/UI": skins, the bitmap font, the button
// icons and the cursor; the files also go into the "Boot" archive.
bool sample_UiArt(const fs::path& Root, std::vector<std::pair<std::string, fs::path>>& Files)
{
    // uiart_WriteAll reports the names it wrote, so new art reaches the archive without a list
    // here. Files is added to, not replaced: the caller has already put the legal screen in it.
    const fs::path Dir = Root / "common" / "UI";
    std::vector<std::string> Names;
    std::string Error;
    if (!uiart_WriteAll(Dir.string(), Error, &Names))
        return sample_Fail(Error);
    for (const std::string& N : Names)
        Files.push_back({"UI\\" + N, Dir / N});
    return true;
}

// The logo movies: two seconds of colour with a tone each, in an AVI that the
// movie player opens under the ".bik" name. Skipped when ffmpeg is missing.
bool sample_Movies(const fs::path& Root, bool& bWritten)
{
    // Success and movies are separate answers: without ffmpeg the function returns true with
    // bWritten false, so the build goes on and its last message says "skipped".
    bWritten = false;
    if (!sample_HaveFfmpeg())
    {
        std::printf("dumkin-data sample: ffmpeg not found, no movies (the game shows text cards)\n");
        return true;
    }
    struct logo
    {
        const char* pName;
        const char* pColour;
        int Hz;
    };
    static const logo s_Logos[] = {
        {"Logo_Publisher", "0x203060", 440},
        {"Logo_Studio", "0x602030", 550},
        {"Logo_Engine", "0x306020", 660},
        {"Logo_Audio", "0x505050", 770},
    };
    const fs::path Dir = Root / "Levels" / "Movies";
    // For Logo_Studio the inputs are a plain 0x602030 picture of 320x240 at 15 frames a second and
    // a 550 Hz sine, both 1.5 seconds long; change the two durations together, or one stream
    // outlasts the other. The first failed encode ends the build, with bWritten still false.
    for (const logo& L : s_Logos)
        if (!sample_EncodeMovie(std::string("-f lavfi -i 'color=c=") + L.pColour +
                                    ":s=320x240:r=15:d=1.5' -f lavfi -i 'sine=frequency=" + std::to_string(L.Hz) +
                                    ":sample_rate=44100:duration=1.5'",
                                Dir / (std::string(L.pName) + ".bik")))
            return false;
    bWritten = true;
    return true;
}

// A short 16-bit PCM tone as one hot sound behind one identifier.
audiopkg_package sample_TonePackage(const char* pIdentifier, int Hz)
{
    audiopkg_package P;
    audiopkg_sample S;
    S.Format = 1;
    S.Rate = 22050;
    // 2205 samples at 22050 a second last a tenth of a second, and at two bytes a sample they fill
    // 4410 bytes.
    S.NSamples = 2205;
    S.Data.resize(S.NSamples * 2);
    // Period is the number of samples in one wave, rounded down: 22050 / 220 gives 100. Hz must
    // lie between 1 and 11025, as a period below 2 would turn the division by Period / 2 into a
    // division by zero.
    for (uint32_t i = 0; i < S.NSamples; i++)
    {
        // A triangle wave: no floating-point library needed for the fixture.
        int Period = static_cast<int>(S.Rate) / Hz;
        int Phase = static_cast<int>(i) % Period;
        // The wave climbs for half the period and falls for the rest, shifted to lie around zero.
        // With a period of 100, phase 0 gives -8000, phase 25 gives 0, phase 50 gives 8000 and
        // phase 75 gives 0 again. Multiplying before dividing keeps the integer steps fine.
        int V = (Phase < Period / 2 ? Phase : Period - Phase) * 16000 / (Period / 2) - 8000;
        // Low byte first: -8000 is 0xE0C0 in 16 bits and is stored as C0, E0.
        S.Data[i * 2] = static_cast<uint8_t>(V & 0xFF);
        S.Data[i * 2 + 1] = static_cast<uint8_t>((V >> 8) & 0xFF);
    }
    // The pieces are linked by position: the identifier's 0 stands for the first descriptor, whose
    // element has Index 0 for the first hot sound. Inserting or reordering means changing these
    // numbers.
    audiopkg_sound Sound;
    Sound.Records.push_back(S);
    P.Hot.push_back(Sound);
    audiopkg_descriptor D;
    D.Kind = 0;
    audiopkg_element E;
    E.Kind = 0;
    E.Index = 0;
    D.Entries.push_back(E);
    P.Descriptors.push_back(D);
    P.Identifiers.push_back({pIdentifier, 0});
    return P;
}

bool sample_Audio(const fs::path& Root, std::vector<std::pair<std::string, fs::path>>& Files)
{
    fs::path Dir = Root / "common" / "Audio";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    struct pkg
    {
        const char* pFile;
        const char* pId;
        int Hz;
    };
    static const pkg s_Pkgs[] = {
        {"SFX_Null.audiopkg", "NULL_SOUND", 220},
    };
    for (const pkg& K : s_Pkgs)
    {
        fs::path Path = Dir / K.pFile;
        std::string Error;
        if (!audiopkg_Write(Path.string().c_str(), sample_TonePackage(K.pId, K.Hz), Error))
            return sample_Fail(Error);
        Files.push_back({std::string("Audio\\") + K.pFile, Path});
    }
    return true;
}

// Each pair is the name inside the archive, then the file on disk. The archive is written only
// after the whole list has been added, so a file that cannot be added means that this call writes
// no archive.
bool sample_Archive(const fs::path& Root, const char* pName,
                    const std::vector<std::pair<std::string, fs::path>>& Files)
{
    dfs_writer Writer;
    for (const auto& F : Files)
        if (!Writer.AddFileFromDisk(F.first.c_str(), F.second.string()))
            return sample_Fail("cannot add " + F.first + " to " + pName);
    if (!Writer.Write((Root / pName).string()))
        return sample_Fail(std::string("cannot write the archive ") + pName);
    return true;
}

} // namespace

// The level's archive under its short name holds every file of its folder.
bool sample_LevelArchive(const fs::path& Root, const std::string& Level)
{
    // The function stands outside the unnamed namespace, so other source files of the tool can
    // link to it. The level folder must be complete by now: what is archived is what the walk
    // finds on disk.
    const char* pLevel = Level.c_str();
    const fs::path LevelDir = Root / "Levels" / pLevel;
    std::error_code Ec;
    std::vector<std::pair<std::string, fs::path>> LevelFiles;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(LevelDir, Ec))
        if (E.is_regular_file())
        {
            // Archive names use backslashes: a file a/b.bin in the "Hamlet" folder becomes
            // Levels\Hamlet\a\b.bin.
            std::string Rel = fs::relative(E.path(), LevelDir, Ec).generic_string();
            std::replace(Rel.begin(), Rel.end(), '/', '\\');
            LevelFiles.push_back({std::string("Levels\\") + pLevel + "\\" + Rel, E.path()});
        }
    // A directory walk has no fixed order; sorting by archive name gives the same order for the
    // same files on each run.
    std::sort(LevelFiles.begin(), LevelFiles.end());
    // substr leaves a shorter name whole. Two levels whose names share their first
    // GAME_LEVEL_ARCHIVE_CHARS characters would write to the same archive, so new level names must
    // differ within that length.
    return sample_Archive(Root, std::string(pLevel).substr(0, GAME_LEVEL_ARCHIVE_CHARS).c_str(), LevelFiles);
}

namespace
{

// Fills Root step by step and stops at the first failure, leaving what it has written for
// sample_BuildBeside to remove. The order carries the dependencies: files come before the archive
// that lists them, and an archive is written only after the last step that may add to its list.
bool sample_Build(const fs::path& Root, const fs::path& Source, int Scale, bool& bMovies)
{
    std::error_code Ec;
    fs::create_directories(Root / "common", Ec);
    if (Ec)
        return sample_Fail("cannot create " + (Root / "common").string() + ": " + Ec.message());
    if (!sample_WriteText(Root / "common" / "readme.txt", "Files shared by every level.\n"))
        return false;
    // "i18n.txt" in the data root, and where the resource path builder looks
    // before any level is chosen (the level folder's parent).
    fs::create_directories(Root / "Levels", Ec);
    for (const fs::path& P : {Root / "i18n.txt", Root / "Levels" / "i18n.txt"})
        if (!sample_WriteText(P, "[settings]\nlocale = ENG\nfont =\nsize = 0\n"))
            return false;
    if (!sample_Strings(Root) || !sample_Scripts(Root, Source) || !sample_LevelList(Root) || !sample_LegalScreen(Root))
        return false;
    bMovies = false;
    if (!sample_Movies(Root, bMovies))
        return false;

    std::vector<std::pair<std::string, fs::path>> AudioFiles;
    if (!sample_Audio(Root, AudioFiles))
        return false;
    // "Boot" is written before the sample parts run, so nothing a part adds can end up in it.
    std::vector<std::pair<std::string, fs::path>> BootFiles = {
        {"UI\\LegalScreen_pc.qbmp", Root / "common" / "UI" / "LegalScreen_pc.qbmp"}};
    if (!sample_UiArt(Root, BootFiles))
        return false;
    if (!sample_Archive(Root, "Boot", BootFiles))
        return false;

    // The level folder; each game area adds its files and objects through its sample part.
    fs::path LevelDir = Root / "Levels" / s_SampleLevel;
    fs::create_directories(LevelDir, Ec);
    std::string Error;
    // Level stays in memory while the parts and the scaling change it, and reaches the disk in
    // level_FixtureWrite. The fixture must have at least one layer, since Layers[0] is used
    // directly. The path's numbers are read in threes: four corners of a square 1200 wide, from
    // 600, 250, -600 round to -600, 250, -600.
    level_fixture Level = level_SampleFixture();
    // A camera path looping round the room: the camera rides it while the level has no player.
    Level.Layers[0].Objects.push_back(level_CameraPath(
        0x0000100100000020ull, {600, 250, -600, 600, 250, 600, -600, 250, 600, -600, 250, -600}, true));
    // The context is what the parts work on. pLevel points to the local Level, so their changes
    // are the ones scaled and written below, and the pointer must not be kept after this function
    // returns.
    sample_context Context;
    Context.Root = Root;
    Context.LevelDir = LevelDir;
    Context.pLevel = &Level;
    Context.Scale = Scale;
    Context.CommonFiles.push_back({"common\\readme.txt", Root / "common" / "readme.txt"});
    Context.AudioFiles = AudioFiles;
    if (!sample_RunParts(Context))
        return false;
    if (!sample_Archive(Root, "Audio", Context.AudioFiles))
        return false;
    // Scaling follows the parts, so the objects they added are already in Level, and it comes
    // before the level is written.
    if (!sample_ScaleLevel(Level, LevelDir, Scale, Error))
        return sample_Fail(Error);
    // The second level, its creatures' shared files into the common archive.
    if (!sample_BuildWilds(Root, Context.CommonFiles))
        return false;
    if (!level_FixtureWrite(Level, LevelDir.string(), Error))
        return sample_Fail(Error);
    if (!sample_BuildStoryLevels(Root, Source, Context.CommonFiles))
        return false;
    // Written this late because the parts, "Wilds" and the story levels are all handed the list of
    // common files first.
    if (!sample_Archive(Root, "Common", Context.CommonFiles))
        return false;
    // sample_LevelArchive reads the level folders from disk, so both levels must have been written
    // by now. The arenas come last and are given the finished sample level and its folder.
    return sample_LevelArchive(Root, s_SampleLevel) && sample_LevelArchive(Root, s_WildsLevel) &&
           sample_BuildArenas(Root, Level, LevelDir);
}

// True when Dir is no folder, an empty one or sample data (a folder the
// builder made): the only folders a build may replace.
bool sample_Replaceable(const fs::path& Dir)
{
    std::error_code Ec;
    if (!fs::exists(Dir, Ec))
        return true;
    if (!fs::is_directory(Dir, Ec))
        return false;
    // Sample data is recognised by "LevelList.txt" and a "common" folder together. Other contents
    // do not count against such a folder, and a successful build deletes the old one whole.
    // sample_Build must go on making both marks, or its own output could not be rebuilt in place.
    return fs::is_empty(Dir, Ec) || (fs::exists(Dir / "LevelList.txt", Ec) && fs::is_directory(Dir / "common", Ec));
}

// Builds into a folder beside Root and puts it in Root's place only when the
// whole build went well: a failed build leaves no partial folder, and Root
// keeps what it held.
bool sample_BuildBeside(const fs::path& Root, const fs::path& Source, int Scale)
{
    std::error_code Ec;
    if (!sample_Replaceable(Root))
        return sample_Fail(Root.string() + " exists and is no sample data folder; give a new folder");
    // Both names are Root's with an ending: for /data/sample and process 1234,
    // /data/sample.build-1234 and /data/sample.old-1234. As neighbours of Root they can be renamed
    // into place without a copy, and the process number keeps two running builds apart. Root must
    // not end in a slash, or they would land inside it; sample_BuildCommand sees to that.
    const std::string Pid = std::to_string(static_cast<long long>(getpid()));
    const fs::path Work = Root.string() + ".build-" + Pid;
    const fs::path Old = Root.string() + ".old-" + Pid;
    fs::remove_all(Work, Ec);
    bool bMovies = false;
    bool bOk = sample_Build(Work, Source, Scale, bMovies);
    if (bOk && fs::exists(Root, Ec))
    {
        // The old data is moved, not deleted, so it can be put back if the next rename fails. When
        // this rename fails, Root is still in place.
        fs::rename(Root, Old, Ec);
        bOk = !Ec || sample_Fail("cannot move the old " + Root.string() + " aside: " + Ec.message());
    }
    if (bOk)
    {
        fs::rename(Work, Root, Ec);
        if (Ec)
        {
            sample_Fail("cannot put " + Root.string() + " in place: " + Ec.message());
            std::error_code Back;
            // Back takes this rename's error and is not looked at: when there was no earlier Root
            // there is no Old to bring back, and the rename simply fails.
            fs::rename(Old, Root, Back);
            bOk = false;
        }
    }
    // Clears what the outcome leaves over: the replaced data after a success, the unfinished build
    // after a failure. remove_all does nothing for a path that does not exist, as with Old on a
    // first build.
    fs::remove_all(bOk ? Old : Work, Ec);
    if (bOk)
        std::printf("dumkin-data sample: wrote %s (level \"%s\", movies %s)\n", Root.string().c_str(), s_SampleLevel,
                    bMovies ? "encoded" : "skipped");
    return bOk;
}

int sample_BuildCommand(int argc, char** argv)
{
    // An option in the first place means DIR was left out, and would otherwise become a folder
    // name.
    if (argc < 1 || argv[0][0] == '-')
        return tool_Usage("sample", "build");
    fs::path Source = DUMKIN_SOURCE_ROOT;
    int Scale = 1;
    // Options come in pairs of name and value, hence the step of 2. A name without a value gets
    // the usage text, and a repeated option takes the last value.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string Option = argv[i];
        if (i + 1 >= argc || (Option != "--source" && Option != "--scale"))
            return tool_Usage("sample", "build");
        if (Option == "--source")
            Source = argv[i + 1];
        else
        {
            char* pEnd = nullptr;
            const long n = std::strtol(argv[i + 1], &pEnd, 10);
            // Refuses a text without digits, trailing text such as "3x" and values out of range.
            // An overflow is caught as well, because strtol returns the largest or smallest long,
            // which lies outside the range; so the cast to int loses nothing.
            if (pEnd == argv[i + 1] || *pEnd || n < 1 || n > LEVEL_SCALE_MAX)
            {
                std::fprintf(stderr, "dumkin-data sample: --scale takes a whole number from 1 to %d, not \"%s\"\n",
                             LEVEL_SCALE_MAX, argv[i + 1]);
                return 2;
            }
            Scale = static_cast<int>(n);
        }
    }
    std::error_code Ec;
    fs::path Root = fs::absolute(argv[0], Ec).lexically_normal();
    // "out/" normalises to a path with an empty last part, such as /work/out/. parent_path then
    // drops the slash, giving /work/out, so that the endings sample_BuildBeside adds name
    // neighbours of the folder.
    if (Root.has_filename() == false)
        Root = Root.parent_path();
    return sample_BuildBeside(Root, Source, Scale) ? 0 : 1;
}

tool_command s_SampleBuild("sample", "build", "DIR [--source REPO] [--scale N]",
                           "write the sample data folder the game plays (scripts from REPO/tools; --scale N: N times "
                           "the level's creatures, rigid instances and effects, for measurement)",
                           sample_BuildCommand);
} // namespace
