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
    // capitals) and its own hint ("IDS_LOAD_TIP_<KEY>"), English then French.
    // A hint names a key by the font's tag for its control ("<b>" use, "<a>"
    // jump), so a rebound key reads right.
    struct level_card
    {
        const char* pKey;
        const char* pName[2];
        const char* pTip[2];
    };
    static const level_card s_Cards[] = {
        {"SLUMBERFIELD",
         {"Slumberfield", "Slumberfield"},
         {"A trapped chest opens to a picked lock: press <b> while each gadget shows green.",
          "Un coffre piégé s'ouvre crocheté : appuyez sur <b> quand chaque mécanisme est au vert."}},
        {"QUILLSTEAD",
         {"Quillstead", "Quillstead"},
         {"Lily pads cross the pond; apples hang on the tree by it.",
          "Des nénuphars traversent l'étang ; des pommes pendent à l'arbre voisin."}},
        {"SPITSUPPER",
         {"Spit Supper", "Spit Supper"},
         {"Lightning strikes the trolls' wet rocks: keep clear of them.",
          "La foudre frappe les rochers mouillés des trolls : tenez-vous-en loin."}},
        {"CRAGPIT",
         {"Crag Pit", "Crag Pit"},
         {"The troll key opens the door of the trolls' cave.", "La clé des trolls ouvre la porte de leur grotte."}},
        {"UPCLIFF",
         {"Upcliff", "Upcliff"},
         {"Rocks fall down the pass: keep moving.", "Des rochers dévalent le col : ne vous arrêtez pas."}},
        {"GLINTFALL",
         {"Glintfall", "Glintfall"},
         {"In the mine cart <b> starts the ride and <a> jumps out.",
          "Dans le wagonnet, <b> lance la course et <a> vous en fait sauter."}},
        {"GLOAMWALD",
         {"Gloamwald", "Gloamwald"},
         {"The forest's clearing lies ahead.", "La clairière de la forêt est devant vous."}},
        {"CASKS",
         {"Casks Adrift", "Tonneaux à la dérive"},
         {"The river carries its casks downstream.", "La rivière emporte ses tonneaux au fil de l'eau."}},
        {"FENNPORT",
         {"Fenn Port", "Fenn Port"},
         {"Plates open the harbour's doors; press <b> at the block puzzle's switch.",
          "Les dalles ouvrent les portes du port ; appuyez sur <b> devant l'interrupteur des blocs."}},
        {"VARNOX",
         {"Varnox", "Varnox"},
         {"The dragon's gold slide lies beyond its page.", "La glissade dorée du dragon suit sa page."}},
        {"CINDERCRG",
         {"Cinder Crag", "Cinder Crag"},
         {"The valve boards lead the water to the forge; press <b> at the dwarf to talk.",
          "Les vannes mènent l'eau à la forge ; appuyez sur <b> devant le nain pour lui parler."}},
        {"STORMBREAK",
         {"Storm Break", "Storm Break"},
         {"Down a catapult's goblin, then press <b> at the lever behind him.",
          "Abattez le gobelin d'une catapulte, puis appuyez sur <b> devant le levier derrière lui."}},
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
