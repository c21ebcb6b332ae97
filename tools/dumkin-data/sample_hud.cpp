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
    // Each level's loading card: its name ("IDS_LEVELNAME_<KEY>": the chapters'
    // keys, then the levels outside the chapters by their folder names in
    // capitals), English then French, and for a level outside the chapters its
    // own hint ("IDS_LOAD_TIP_<KEY>"; a chapter's card shows the shared lines).
    // A hint names a key by the font's tag for its control ("<b>" use, "<a>"
    // jump), so a rebound key reads right.
    struct level_card
    {
        const char* pKey;
        const char* pName[2];
        const char* pTip[2];
    };
    static const level_card s_Cards[] = {
        {"SLUMBERFIELD", {"Slumberfield", "Slumberfield"}, {}},
        {"QUILLSTEAD", {"Quillstead", "Quillstead"}, {}},
        {"SPITSUPPER", {"Spit Supper", "Spit Supper"}, {}},
        {"CRAGPIT", {"Crag Pit", "Crag Pit"}, {}},
        {"UPCLIFF", {"Upcliff", "Upcliff"}, {}},
        {"GLINTFALL", {"Glintfall", "Glintfall"}, {}},
        {"GLOAMWALD", {"Gloamwald", "Gloamwald"}, {}},
        {"CASKS", {"Casks Adrift", "Tonneaux à la dérive"}, {}},
        {"FENNPORT", {"Fenn Port", "Fenn Port"}, {}},
        {"VARNOX", {"Varnox", "Varnox"}, {}},
        {"CINDERCRG", {"Cinder Crag", "Cinder Crag"}, {}},
        {"STORMBREAK", {"Storm Break", "Storm Break"}, {}},
        {"HAMLET",
         {"The Hamlet", "Le Hameau"},
         {"The tower's ladder: forward climbs, <b> held slides down.",
          "L'échelle de la tour : avancer fait grimper, <b> maintenu fait glisser."}},
        {"WILDS",
         {"The Wilds", "Les Terres sauvages"},
         {"The scarecrow right of the start takes your blows without harm.",
          "L'épouvantail à droite du départ encaisse vos coups sans mal."}},
        {"NEST",
         {"The Spider's Nest", "Le Nid de l'araignée"},
         {"Once the spider drops from its web, only the sword hurts it.",
          "Une fois l'araignée tombée de sa toile, seule l'épée la blesse."}},
        {"BRIDGE",
         {"The Troll's Bridge", "Le Pont du troll"},
         {"Step aside when the troll charges.", "Écartez-vous quand le troll charge."}},
        {"CAMP",
         {"The Goblin Camp", "Le Camp des gobelins"},
         {"Cut down the shamans to free their captive.", "Abattez les chamans pour libérer leur captif."}},
        {"CAVE",
         {"The Guardian's Cave", "La Grotte du gardien"},
         {"The guardian calls its fallen badgers back to fight.",
          "Le gardien rappelle au combat ses blaireaux tombés."}},
        {"CRYPT",
         {"The Wight's Crypt", "La Crypte du revenant"},
         {"The wight raises its fallen skeletons where they lie.",
          "Le revenant relève ses squelettes là où ils sont tombés."}},
        {"LAIR",
         {"The Dragon's Lair", "L'Antre du dragon"},
         {"Gold rings underfoot and wakes the dragon; hide from its fire behind the stones.",
          "L'or tinte sous vos pas et réveille le dragon ; cachez-vous de son feu derrière les pierres."}},
        {"CH06A_SPIDERBOSS",
         {"The Spider's Lair", "L'Antre de l'araignée"},
         {"The spider's lair: the way on lies ahead.", "L'antre de l'araignée : la suite est devant."}},
    };
    // The lines said aloud are the level's dialogue (its words as said, without the time marks).
    const auto Spoken = [](const char* pText) { return std::string(pText, std::strcspn(pText, "<")); };
    const lang& English = s_Langs[0];
    C.DialogueLines.push_back({"GUARD_SHRINE_LINE", Spoken(English.pGuardLine)});
    C.DialogueLines.push_back({"WEMBLE_COINS_LINE", Spoken(English.pCoinsLine)});
    C.DialogueLines.push_back({"WEMBLE_OPENING_REPLY", Spoken(English.pOpeningReply)});
    for (const lang& L : s_Langs)
    {
        const int Lang = &L == &English ? 0 : 1;
        std::vector<tool_string_entry> Ui;
        for (int i = 0; i < 4; i++)
            Ui.push_back({"IDS_LOAD_LINE_" + std::to_string(i + 1), samplehud_U16(L.pLines[i]), {}});
        Ui.push_back({"IDS_SKIP_CINEMA_PC", samplehud_U16(L.pSkip), {}});
        for (const level_card& Card : s_Cards)
        {
            Ui.push_back({std::string("IDS_LEVELNAME_") + Card.pKey, samplehud_U16(Card.pName[Lang]), {}});
            if (Card.pTip[Lang])
                Ui.push_back({std::string("IDS_LOAD_TIP_") + Card.pKey, samplehud_U16(Card.pTip[Lang]), {}});
        }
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
