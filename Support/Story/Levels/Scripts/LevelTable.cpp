// The level table: the story levels by the name their globals object holds,
// with what each loads while its chapter runs. Keys are compared ignoring
// case, in this order; the stored name is what the level answers IsNamed to
// (not always the key). The chapters' own logic lives with their classes.
#include "Support/Story/Levels/Scripts/LevelTable.h"

#include "q_plus.h"

#include <new>

namespace
{
// Gives each level class a plain function whose address fits in its row. The new level receives
// that row, from which InitFromRow later works. Null is returned when memory runs out, so a caller
// must check.
template <class T> level* leveltable_New(const level_row* pRow) { return new (std::nothrow) T(pRow); }

// The dream level and the final battle share their sets.
const char* const s_SetsWar[] = {"GUI",      "Player",    "Weapons",       "Goblins",   "Wolves", "DwarvesWar",
                                          "ElvesWar", "HumansWar", "AMB_Chapter11", "Chapter11", "Ring"};
// Bare set names: levelrow_Packages turns "Pony" into "SFX_Pony.audiopkg" in the "Audio" folder.
// The order here is the loading order, and unloading goes through the list in the same direction.
const char* const s_SetsQuillstead[] = {"Pony", "Wolves", "Chapter01", "Dumkins", "GUI", "Player", "Weapons", "AMB_Chapter01"};
// The count is taken from the array in the table below, so a set can be added or removed here
// without changing a number elsewhere.
const char* const s_SetsSpitSupper[] = {"Pony",     "Wolves", "AMB_Chapter02", "AMB_Weather", "Badgers", "Pods",
                                        "Chapter02", "GUI",   "Leapers",       "Player",      "Weapons"};
// The crag pit's set is "Spider" (singular); every other level has "Spiders".
const char* const s_SetsCragpit[] = {"Wolves",     "Goblins", "Eels", "Spider",  "Ring",   "AMB_Chapter02a", "Badgers",
                                     "Bats",       "Chapter02a", "GUI", "Leapers", "Player", "Weapons"};
// Each list is complete in itself and repeats common sets such as GUI, Player and Weapons.
// KillFromRow unloads the whole list of the level that ends, so a level cannot lean on what the
// one before it loaded.
const char* const s_SetsUpcliff[] = {"Eels",    "Pony",        "Wolves",  "Dwarves", "GUI",    "Player",
                                     "Weapons", "AMB_Weather", "Goblins", "BridgeTroll", "Leapers", "Chapter04"};
const char* const s_SetsGlintfall[] = {"Bats",    "Spiders", "Chapter05", "AMB_Chapter05", "Eels",
                                       "Goblins", "GUI",     "Player",    "Weapons",       "Ring"};
const char* const s_SetsGloamwald[] = {"Spiders", "Pods", "Wights", "GUI", "Player", "Weapons", "AMB_Chapter06",
                                       "Chapter06", "Ring"};
// Positions matter in this list: its row places the dialogue before index 6, which is "Ring". A
// set added or removed ahead of "Ring" means that number must change too.
const char* const s_SetsSpiderBoss[] = {"GUI", "Player", "Weapons", "Spiders", "AMB_Chapter06", "Chapter06", "Ring"};
const char* const s_SetsCasksAdrift[] = {"Goblins", "Elves",   "GUI",           "Player",    "Weapons",
                                         "Spiders", "Leapers", "AMB_Chapter07", "Chapter07", "Ring"};
const char* const s_SetsFennport[] = {"HumansWar", "ElvesWar", "GUI",     "Player",        "Weapons",  "Spiders",
                                      "Goblins",   "Leapers",  "AMB_Chapter08", "Chapter08", "Ring"};
const char* const s_SetsVarnox[] = {"Pony", "GUI", "Player", "Weapons", "AMB_Chapter09", "Chapter09", "Ring"};
const char* const s_SetsCinderCrag[] = {"Spiders", "GUI", "Player", "Weapons", "AMB_Chapter10", "Chapter10", "Ring"};
// Used by the default row only, so it has no chapter sets.
const char* const s_SetsDefault[] = {"GUI", "Player", "Weapons", "AMB_Weather", "Ring"};

// What the classes preload in Init, in order.
const char* const s_PreloadsSlumberfield[] = {
    "Props/gobpickax[D].qbmp",   "PROPS/gobsword[D].qbmp",     "PROPS/gobshield[D].qbmp",
    "PROPS/powderkeg[D].qbmp",   "PROPS/sword_goblin[D].qbmp", "PROPS/cata_tray[D].qbmp",
    "PROPS/bow_man[D].qbmp",     "PROPS/sword_man[D].qbmp",    "PROPS/GrumeksAxe_Txtr copy[D].qbmp",
    "PROPS/GOBBAG.RGEOM",        "PROPS/gobbag[D].qbmp",
};
// Unlike the sets, these names go to the resource manager exactly as written, with their extension
// and any folder. KillFromRow unloads packages, not preloads, so nothing in the row's own end
// releases them.
const char* const s_PreloadsCasksAdrift[] = {
    "TRIGGER_FERRIN.QSC",
    "Ambient/WispOuter.qbmp",
    "PROPS/GrumeksAxe_Txtr copy[D].qbmp",
    "props/treasurechestwood copy[D].qbmp",
    "props/chestblack[D].qbmp",
    "props/treasurechest2 copy[d].qbmp",
    "QRH_TREE_BARKB_01[D].QBMP",
    "OUBLIETTETABLE[D].QBMP",
    "ENVIROMENTMAPE[D].QBMP",
    "Props/antidote_potion.rgeom",
    "OPENINGCRYSTAL_CRYSTALPED_BLUE_PU.RGEOM",
    "QRH_VINETWIST_01[D].QBMP",
    "Common/FX/MissingTexture.qbmp",
};

// Scripts, geometry and textures may be mixed freely, since PreloadFromRow makes the same Load
// call for each entry.
const char* const s_PreloadsUpcliff[] = {
    "TROLLLOCK.QSC",         "TRIGGER_AREA07_TECHPUZZLE_002.QSC", "INST_PUZZLE_BIND.RGEOM",
    "TRIGGER_AREA07_TECHPUZZLE_001.QSC", "TRIGGER_AREA06_TECHPUZZLE_003.QSC", "Ambient/WispOuter.qbmp",
    "Props/antidote_potion.rgeom", "Props/boulder_01.rgeom",
};
const char* const s_PreloadsSpitSupper[] = {"Ambient/WispOuter.qbmp", "Props/CoinPickUp05.rgeom"};
const char* const s_PreloadsCragpit[] = {"Props/CoinPickUp05.rgeom", "Props/stonepile.rgeom", "Props/health.rgeom",
                                         "Ambient/WispOuter.qbmp"};
// Loaded only when the level class calls PreloadFromRow; InitFromRow does not touch the preload
// list.
const char* const s_PreloadsQuillstead[] = {"LILYPADSCRIPT.QSC", "APPLE_SCRIPT.QSC"};
const char* const s_PreloadsFennport[] = {
    "WINERACKPUZZLE.QSC",        "INST_FP_WP_WINERACK.RGEOM",  "Props/CoinPickUp05.rgeom",
    "Props/stonepile.rgeom",     "Props/chest_black.rgeom",    "Props/chest_wood.rgeom",
    "Props/chest_gold.rgeom",    "Props/gobbag.rgeom",         "Props/coinbag.rgeom",
    "Props/keyblack.rgeom",      "WINDOW_LONG_GRID01[D].QBMP", "WINDOW_LONG_GRID01[A].QBMP",
    "GRUNGE_SIDE_03[D].QBMP",    "GRUNGE_SIDE_03[A].QBMP",
};

const char* const s_PreloadsCinderCrag[] = {"Props/antidote_potion.rgeom", "Props/stonepile.rgeom",
                                             "Props/CoinPickUp05.rgeom"};

const char* const s_PreloadsGlintfall[] = {"MineCartRide/MineCartRideAnims.charanim", "Props/CoinPickUp05.rgeom",
                                           "Props/antidote_potion.rgeom", "Props/health.rgeom"};
// Some names stand here more than once. Each entry is passed to Load in turn, and the count in the
// row includes the repeats.
const char* const s_PreloadsStormBreak[] = {
    "LOCKBOX_BROKEN.QSC",         "Props/arrow_wraith.rgeom",          "PROPS/gobsword[D].qbmp",
    "PROPS/gobshield[D].qbmp",    "PROPS/bow_elf[D].qbmp",             "PROPS/sword_elf[D].qbmp",
    "PROPS/powderkeg[D].qbmp",    "PROPS/sword_goblin[D].qbmp",        "PROPS/cata_tray[D].qbmp",
    "PROPS/sword_elf[D].qbmp",    "PROPS/vorthane[D].qbmp",            "PROPS/vorthane_s[D].qbmp",
    "PROPS/vorthane_e[D].qbmp",   "PROPS/orv_staff[D].qbmp",           "PROPS/GrumeksAxe_Txtr copy[D].qbmp",
    "PROPS/powderkeg[D].qbmp",    "PROPS/sword_goblin[D].qbmp",        "PROPS/cata_tray[D].qbmp",
    "PROPS/bow_man[D].qbmp",      "PROPS/sword_man[D].qbmp",           "PROPS/gobbag[D].qbmp",
    "PROPS/cata_tray[D].qbmp",    "PROPS/GOBBAG.RGEOM",                "PROPS/gobbag[D].qbmp",
    "CHARACTERS/DWARFANIMS.CHARANIM", "CH11_CINE05_SAVEDOLREKFAILURE_SWORD.ANIM", "CHARACTERS/ORVASTANIMS.CHARANIM",
    "CHARACTERS/ELFMALEANIMS.CHARANIM", "CHARACTERS/ELFFEMALEANIMS.CHARANIM", "CHARACTERS/SKULK_WOLFANIMS.CHARANIM",
    "FX/UrskBeam.qbmp",
};

// Fills two neighbouring fields of a row, the array and its length, so the two cannot disagree:
// s_SetsVarnox gives 7. It needs a real array; given a pointer, sizeof would measure the pointer
// and the count would be wrong.
#define LEVEL_SETS(a) a, s32(sizeof(a) / sizeof(a[0]))

// The fields run: key, maker, stored name, sets with their count, dialogue files, dialogue
// position, subtitles, music region, key cache budget, preloads with their count. A position of -1
// loads the dialogue after all sets, from the language's folder; 0 or more loads it from "Audio"
// just before the set of that index. A null dialogue file is skipped. A region or budget of 0
// leaves the current setting alone: Ch11_StormBreak sets a budget of 512000 but no region. Rows
// without preloads leave out the last two fields.
const level_row s_LevelTable[] = {
    {"Ch00_SlumberField", leveltable_New<LevelSlumberfield>, "Ch00_SlumberField", LEVEL_SETS(s_SetsWar),
     {"DX_CHSF_PC.audiopkg", nullptr}, -1, "CH_00_SlumberField_SubTitles.bin", 0, 0,
     LEVEL_SETS(s_PreloadsSlumberfield)},
    {"Ch01_Quillstead", leveltable_New<LevelQuillstead>, "Ch01_Quillstead", LEVEL_SETS(s_SetsQuillstead),
     {"DX_CH01_PC.audiopkg", nullptr}, -1, "CH_01_Quillstead_SubTitles.bin", 0, 921600,
     LEVEL_SETS(s_PreloadsQuillstead)},
    {"Ch02_SpitSupper", leveltable_New<LevelSpitSupper>, "CH02_SpitSupper", LEVEL_SETS(s_SetsSpitSupper),
     {"DX_CH02_PC.audiopkg", nullptr}, -1, "CH_02_SpitSupper_SubTitles.bin", 2, 0,
     LEVEL_SETS(s_PreloadsSpitSupper)},
    {"Ch02a_Cragpit", leveltable_New<LevelCragpit>, "CH02a_Cragpit", LEVEL_SETS(s_SetsCragpit),
     {"DX_CH02a_PC.audiopkg", nullptr}, -1, "CH_02a_Cragpit_SubTitles.bin", 2, 0,
     LEVEL_SETS(s_PreloadsCragpit)},
    {"Ch4_Upcliff", leveltable_New<LevelUpcliff>, "Upcliff", LEVEL_SETS(s_SetsUpcliff), {"DX_CH04_PC.audiopkg", nullptr},
     -1, "CH_04_Upcliff_SubTitles.bin", 9, 307200, LEVEL_SETS(s_PreloadsUpcliff)},
    {"Ch05_Glintfall", leveltable_New<LevelGlintfall>, "Ch05_Glintfall", LEVEL_SETS(s_SetsGlintfall),
     {"DX_CH05_PC.audiopkg", nullptr}, -1, "CH_05_GlintFall_SubTitles.bin", 3, 0, LEVEL_SETS(s_PreloadsGlintfall)},
    {"CH06: Gloamwald", leveltable_New<LevelGloamwald>, "CH06: Gloamwald", LEVEL_SETS(s_SetsGloamwald),
     {"DX_CH06_PC.audiopkg", "DX_CH06a_PC.audiopkg"}, -1, "CH_06_Gloamwald_SubTitles.bin", 4, 0},
    // The spider boss's dialogue comes from "Audio" itself, between the sets Chapter06 and Ring.
    {"CH06a_SpiderBoss", leveltable_New<LevelSpiderBoss>, "CH06a_SpiderBoss", LEVEL_SETS(s_SetsSpiderBoss),
     {"DX_CH06a_PC.audiopkg", nullptr}, 6, "CH_06_Gloamwald_SubTitles.bin", 0, 0},
    {"Ch07_CasksAdrift", leveltable_New<LevelCasksAdrift>, "CH07_CasksAdrift", LEVEL_SETS(s_SetsCasksAdrift),
     {"DX_CH07_PC.audiopkg", nullptr}, -1, "CH_07_CasksAdrift_SubTitles.bin", 4, 409600,
     LEVEL_SETS(s_PreloadsCasksAdrift)},
    {"CH08_Fennport", leveltable_New<LevelFennport>, "CH08_Fennport", LEVEL_SETS(s_SetsFennport),
     {"DX_CH08_PC.audiopkg", nullptr}, -1, "CH_08_Fennport_SubTitles.bin", 0, 307200,
     LEVEL_SETS(s_PreloadsFennport)},
    {"Ch09_Varnox", leveltable_New<LevelVarnox>, "CH09_Varnox", LEVEL_SETS(s_SetsVarnox),
     {"DX_CH09_PC.audiopkg", "DX_CH09a_PC.audiopkg"}, -1, "CH_09_Varnox_SubTitles.bin", 5, 0},
    {"Ch10_Cinder_Crag", leveltable_New<LevelCinderCrag>, "CH10_CinderCrag", LEVEL_SETS(s_SetsCinderCrag),
     {"DX_CH10_PC.audiopkg", nullptr}, -1, "CH_10_Cinder_Crag_SubTitles.bin", 4, 0, LEVEL_SETS(s_PreloadsCinderCrag)},
    {"Ch11_StormBreak", leveltable_New<LevelStormBreak>, "Ch11_StormBreak", LEVEL_SETS(s_SetsWar),
     {"DX_CH11_PC.audiopkg", nullptr}, -1, "CH_11_StormBreak_SubTitles.bin", 0, 512000,
     LEVEL_SETS(s_PreloadsStormBreak)},
};

// It has neither key nor maker, so it cannot be found by name and no level can be created through
// it. Started from this row, a level takes the name "Default" and loads five sets, without
// dialogue or subtitles, and leaves the music region and cache budget as they are.
const level_row s_DefaultRow = {nullptr, nullptr, "Default", LEVEL_SETS(s_SetsDefault), {nullptr, nullptr}, -1,
                                nullptr, 0, 0};

#undef LEVEL_SETS

} // namespace

// Count receives the number of story rows; the default row stands outside the array and is not
// included. The rows are static constants, so the pointer stays valid and the caller must not free
// it.
const level_row* level_GetTable(s32& Count)
{
    Count = s32(sizeof(s_LevelTable) / sizeof(s_LevelTable[0]));
    return s_LevelTable;
}

// Searches by key, not by stored name: "ch4_upcliff" finds the pass's row because case is ignored,
// while "Upcliff" finds nothing. A null or unknown name gives null, and the caller decides whether
// to fall back on level_DefaultRow.
const level_row* level_FindRow(const char* pName)
{
    if (!pName)
        return nullptr;
    // Every row in this array has a key, which the comparison relies on; that is why the default
    // row with its null key is kept apart.
    for (const level_row& Row : s_LevelTable)
        if (q_stricmp(pName, Row.pKey) == 0)
            return &Row;
    return nullptr;
}

// A reference, so a caller that falls back on it needs no null check.
const level_row& level_DefaultRow() { return s_DefaultRow; }

// Takes the table key like level_FindRow. Example: "Ch01_Quillstead" sets Count to 2 and returns
// the list that starts with "LILYPADSCRIPT.QSC".
const char* const* level_GetPreloads(const char* pKey, s32& Count)
{
    const level_row* pRow = level_FindRow(pKey);
    // Count is written for an unknown key too, as 0 beside a null list, so a loop up to Count runs
    // zero times.
    Count = pRow ? pRow->nPreloads : 0;
    return pRow ? pRow->pPreloads : nullptr;
}
