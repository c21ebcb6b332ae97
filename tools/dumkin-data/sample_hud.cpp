// The sample data's HUD: our own HUD art, meters, halos and loading pictures
// in "common/hud", the marker geometries in "common/props", the loading
// screen's and the skip prompt's texts added to the "ui" string tables, and
// subtitle tables for the sample level in "ENG" and "FRE".
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hud_art.h"
#include "sample_part.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;

std::u16string samplehud_U16(const char* pText)
{
    std::u16string Out;
    tool_Utf8ToUtf16(pText, Out);
    return Out;
}

bool samplehud_Build(sample_context& C)
{
    std::string Error;
    const fs::path HudDir = C.Root / "common" / "hud";
    std::vector<std::string> Names;
    if (!hudart_WriteAll(HudDir.string(), Error, &Names))
        return sample_PartFail(Error);
    for (const std::string& N : Names)
        C.CommonFiles.push_back({"common\\hud\\" + N, HudDir / N});
    const fs::path PropsDir = C.Root / "common" / "props";
    Names.clear();
    if (!hudart_WriteMarkers(PropsDir.string(), Error, &Names))
        return sample_PartFail(Error);
    for (const std::string& N : Names)
        C.CommonFiles.push_back({"common\\props\\" + N, PropsDir / N});

    struct lang
    {
        const char* pCode;
        const char* pLines[4];
        const char* pSkip;
        const char* pLevel;
        const char* pSubA;
        const char* pSubB;
        const char* pGuardLine; // the shrine guard's line (the world_ai part plays it)
        const char* pCoinsLine; // the player's line once he holds three coins or more (world_ai)
        const char* pOpeningReply; // the player's answer as the opening cinema ends (world_ai)
        const char* pOpeningLine; // the guard's line in the opening cinema (the world_cinema part)
        const char* pTaunt;       // the guard's taunt (an event of its taunt animation)
    };
    static const lang s_Langs[] = {
        {"ENG",
         {"Berries mend your health.", "Stones can be thrown.", "The ring hides you for a while.",
          "Coins buy potions."},
         "Press Esc to skip",
         "The Hamlet",
         "Welcome to the hamlet.<2.5>\nMind the well.<5>",
         "Nothing to see here.<3>",
         "Back off! The mayor wants a word with you.<3>",
         "Coins! That buys a potion.<3>",
         "We will see about that.<2>",
         "Halt, stranger! Nobody passes the hamlet gate unseen.<5>",
         "Grrr... hah!<2>"},
        {"FRE",
         {"Les baies soignent.", "On peut lancer des pierres.", "L'anneau vous cache un moment.",
          "Les pieces achetent des potions."},
         "Echap pour passer",
         "Le Hameau",
         "Bienvenue au hameau.<2.5>\nAttention au puits.<5>",
         "Rien a voir ici.<3>",
         "Recule ! Le maire veut te parler.<3>",
         "Des pieces ! De quoi payer une potion.<3>",
         "C'est ce qu'on verra.<2>",
         "Halte, etranger ! Personne ne passe la porte du hameau.<5>",
         "Grrr... ha !<2>"},
    };
    static const char* const s_LevelKeys[] = {
        "IDS_LEVELNAME_SLUMBERFIELD", "IDS_LEVELNAME_QUILLSTEAD", "IDS_LEVELNAME_SPITSUPPER", "IDS_LEVELNAME_CRAGPIT",
        "IDS_LEVELNAME_UPCLIFF",      "IDS_LEVELNAME_GLINTFALL",  "IDS_LEVELNAME_GLOAMWALD",  "IDS_LEVELNAME_CASKS",
        "IDS_LEVELNAME_FENNPORT",     "IDS_LEVELNAME_VARNOX",     "IDS_LEVELNAME_CINDERCRG",  "IDS_LEVELNAME_STORMBREAK",
    };
    // The lines said aloud are the level's dialogue (its words as said, without the time marks).
    const auto Spoken = [](const char* pText) { return std::string(pText, std::strcspn(pText, "<")); };
    const lang& English = s_Langs[0];
    C.DialogueLines.push_back({"GUARD_SHRINE_LINE", Spoken(English.pGuardLine)});
    C.DialogueLines.push_back({"WEMBLE_COINS_LINE", Spoken(English.pCoinsLine)});
    C.DialogueLines.push_back({"WEMBLE_OPENING_REPLY", Spoken(English.pOpeningReply)});
    for (const lang& L : s_Langs)
    {
        std::vector<tool_string_entry> Ui;
        for (int i = 0; i < 4; i++)
            Ui.push_back({"IDS_LOAD_LINE_" + std::to_string(i + 1), samplehud_U16(L.pLines[i]), {}});
        Ui.push_back({"IDS_SKIP_CINEMA_PC", samplehud_U16(L.pSkip), {}});
        for (const char* pKey : s_LevelKeys)
            Ui.push_back({pKey, samplehud_U16(L.pLevel), {}});
        if (!sample_PartAddStrings(C.Root / "common" / "strings" / L.pCode / "ui_strings.bin", Ui))
            return false;
        const fs::path SubDir = C.Root / "common" / "SubTitles" / L.pCode;
        std::error_code Ec;
        fs::create_directories(SubDir, Ec);
        const std::vector<tool_string_entry> Subs = {
            {"SUB_HAMLET_WELCOME", samplehud_U16(L.pSubA), samplehud_U16(L.pLevel)},
            {"SUB_HAMLET_IDLE", samplehud_U16(L.pSubB), {}},
            {"GUARD_SHRINE_LINE", samplehud_U16(L.pGuardLine), {}},
            {"WEMBLE_COINS_LINE", samplehud_U16(L.pCoinsLine), {}},
            {"WEMBLE_OPENING_REPLY", samplehud_U16(L.pOpeningReply), {}},
            {"HAMLET_OPENING_LINE", samplehud_U16(L.pOpeningLine), {}},
            {"GoblinGuardTaunt01", samplehud_U16(L.pTaunt), {}},
        };
        if (!tool_StringsWrite((SubDir / "Hamlet_SubTitles.bin").string().c_str(), Subs, Error))
            return sample_PartFail(Error);
        C.CommonFiles.push_back({std::string("common\\SubTitles\\") + L.pCode + "\\Hamlet_SubTitles.bin",
                                 SubDir / "Hamlet_SubTitles.bin"});
    }
    return true;
}

sample_part s_HudPart("hud", samplehud_Build);
} // namespace
