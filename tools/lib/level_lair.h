// The dragon's lair, a sample level of its own ("Lair"): the dragon Varnox
// (a big creature on the kit's long-tailed skeleton with its named clips and
// look grids) asleep between two treasures of gold, its lair's volumes
// (head, ceiling, activation, deactivation), three safety zones whose stone
// blockers take 1, 2 and 3 strikes of its fire and glow as they are struck,
// a pile of burnt wood that its fight sets burning with torches, the death
// cinema its watch starts (the player dies at its end), the hall beyond the
// dragon whose AI link wakes it to fight, and the lair's mouth behind the
// player's start, whose link ends the level once it fights. The creature's row, lists and animations go to the
// shared files; the level's own files (bodies, blocks, wood, their pictures
// and the blockers' crumbling) to its folder.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "level_ai.h"
#include "level_fixture.h"
#include "level_npc.h"

// The dragon's row of the creature table.
npcdata_creature level_LairCreature();

// The dragon's shared files (named as under the data root): its animation
// list, state list and animation group. False with Error when the group cannot be written.
struct level_lair_file
{
    std::string Name; // '/'-separated
    std::vector<u8> Bytes;
};
bool level_LairCommonFiles(std::vector<level_lair_file>& Out, std::string& Error);

// Where things stand in the lair (the dragon faces the player's start and
// the lair's mouth, -z; the hall lies beyond its left flank).
struct level_lair_sample
{
    std::vector<level_fixture_object> Objects; // volumes, blocks, wood, treasures, cinema, the dragon
    std::vector<std::string> Resources;        // of the level's layer
    level_ai_desc AI;                          // the hall's link
    u64 DragonGuid = 0, HallGuid = 0, CinemaGuid = 0, MouthGuid = 0;
    u64 ZoneVolumes[3] = {}, Blockers[3] = {};
    // The player starts south of the first treasure, facing it (+z).
    std::array<f64, 3> Start = {420, 1, -400};
};
// Writes the level's own files (bodies, blocks, wood, pictures, the
// crumbling) into Dir and describes its objects; false with Error.
bool level_LairSample(const std::filesystem::path& Dir, level_lair_sample& Out, std::string& Error);

#define LAIR_DRAGON_NAME "LairVarnox"
#define LAIR_GLOW_0 "SculptureHead_Glow"
#define LAIR_GLOW_1 "Column_GlowB"
#define LAIR_GLOW_2 "BlockDestroyB"
