// The second sample level's creatures ("Wilds"): their rows of the creature
// table, their animation and state lists, their animation groups (a
// four-legged one, the bats', the birds', the spiders', the eels' and the
// wisp's, each with the clips their behaviour states ask for by name), their
// bodies, and the level's objects:
// a grid of nav points, two bats, two spiders, a rock badger, two water
// leapers, three eels in a colony of five holes, two elf guards listing each
// other, chickens on way-point volumes and a sleeping chicken, an archer at
// an archery target and a patrolling soldier, a wisp, and the training
// scarecrow with two crows. The elves, soldiers and the scarecrow wear the
// goblin guard's humanoid animations, each in a body of its own.
#pragma once

#include <string>
#include <vector>

#include "anim_kit_beasts.h"
#include "geom_writer.h"
#include "level_fixture.h"
#include "level_npc.h"

// The rows the Wilds adds to the creature table.
std::vector<npcdata_creature> level_WildsCreatures();
// The spiders' animation list (of the spiders' group "WildSpider").
std::vector<npcdata_anim> level_WildsSpiderAnims();
// The rows of the four turns on the spot every walking creature of the Wilds
// has (type TURN): a quarter and a half turn to either side.
std::vector<npcdata_anim> level_WildsTurnAnims();

struct level_wilds_sample
{
    struct file
    {
        std::string Name; // '/'-separated, below the data root
        std::vector<u8> Bytes;
    };
    std::vector<file> Files;                   // the lists and the creatures' animation group ("common")
    struct body
    {
        std::string Geometry, Texture;
        u32 Rgb = 0;
        animkit_look Look = ANIMKIT_LOOK_GOBLIN;
    };
    std::vector<body> Bodies;                  // in the level folder
    std::vector<level_fixture_object> Objects; // the level's nav points, volumes, colony, holes and creatures
    std::vector<std::string> Resources;        // of the level's layer
    u64 ScarecrowGuid = 0;
};
bool level_WildsSample(level_wilds_sample& Out, std::string& Error);

