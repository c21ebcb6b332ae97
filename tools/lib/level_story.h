// The story levels' builder: the objects and files of every chapter level
// (the opening dream "Ch00_SlumberField", then a stand-in for each later
// chapter and the spider boss's lair, which the chapters' own set pieces
// grow into): its globals (level name, start), light, save pedestal,
// information trigger, the exit trigger that ends the level, its trigger
// scripts, its "summary.txt" and its chapter's information texts. The room
// and the player come from the sample builder. Shared by the sample builder,
// `dumkin-data level story` and the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_ai.h"
#include "level_fixture.h"

struct level_story_info
{
    std::string Name;    // the level's folder, as the front end's chapter table names it ("Gloamwald")
    s32 Chapter = 0;     // its row of the front end's chapter table
    std::array<f64, 3> Start = {0, 0, 0};
    std::string LevelName; // the globals' LevelName: the level table's key ("CH06: Gloamwald")
    s32 Slot = 0;          // its place in the list: the GUIDs' high word
};
// The story levels the builder knows, in chapter order.
const std::vector<level_story_info>& level_StoryLevels();
// A story level by name (any letter case), or null.
const level_story_info* level_FindStoryLevel(const std::string& Name);

// One information text of a chapter: its string id and its texts.
struct level_story_text
{
    std::string Id;
    std::string Eng, Fre;
};

// The level's information texts, in id-list order, under ids of its own:
// levels that read the same information files (the dream reads the first
// chapter's, the spider's lair the forest's) each keep their texts in them.
std::vector<level_story_text> level_StoryInfo(const level_story_info& Level);

struct level_story
{
    std::vector<level_fixture_object> Objects;
    std::vector<std::string> Resources;
    // Models the level's objects load that the room's crate stands in for
    // (a pickup loads the stone pile's model before its own).
    std::vector<std::string> CrateModels;
    u64 PedestalGuid = 0, InfoTriggerGuid = 0, ExitTriggerGuid = 0;
};
// The counts of a story level's "summary.txt".
struct level_story_counts
{
    s32 TreasureChests = 0, CouragePoints = 0, MainQuests = 0, SilverPennies = 0;
};
level_story_counts level_StoryCounts(const level_story_info& Level);

// Gives the level's globals object (among Objects) AI's links or, when it
// has none, one link that fires once, when all of AI's triggers hold, and
// runs all of its actions. False with the reason when there is no globals
// object.
bool level_StorySetLink(std::vector<level_fixture_object>& Objects, level_ai_desc AI, std::string& Error);

// The sound cues the level's class plays by name (one-shots and "_Loop"
// loops): the stand-in's sound packages hold a short tone for each.
std::vector<std::string> level_StoryCues(const level_story_info& Level);

// Writes the level's own files into LevelDir (its trigger scripts, assembled
// from SourceRoot/tools/sample-data/scripts, and "summary.txt") and gives its
// objects (GUIDs from GuidBase + 1). The pedestal stands on the room's
// "room_crate.rgeom". False with the reason.
bool level_StoryBuild(const level_story_info& Level, const std::string& SourceRoot, const std::string& LevelDir,
                      u64 GuidBase, level_story& Out, std::string& Error);
