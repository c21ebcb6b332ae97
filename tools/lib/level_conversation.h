// The globals object's conversation block: the counts record, one record per
// conversation (its lines, and for a staged conversation of type 1 its camera
// cues, pops and animation cues), then the conversation lists and the dialog
// lists. Shared by tests, the sample-data builder and the data tool.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_fixture.h"

struct level_conversation_line
{
    std::string Dialog;
    u64 Speaker = 0;
    f64 Delay = 0.0;
};
struct level_conversation_camera
{
    u64 Path = 0;
    f64 StartTime = 0.0;
    s32 TimeRef = 0;
    s32 Looping = 0;
};
struct level_conversation_pop
{
    u64 Character = 0, Volume = 0, Facing = 0;
};
struct level_conversation_anim
{
    u64 Character = 0;
    std::string Animation;
    f64 Length = 0.0, StartTime = 0.0;
    s32 TimeRef = 0;
};
struct level_conversation
{
    std::string Name;
    s32 Type = 0; // 1: staged around the player (cameras, pops and cues are written)
    std::vector<level_conversation_line> Lines;
    std::vector<level_conversation_camera> Cameras;
    std::vector<level_conversation_pop> Pops;
    std::vector<level_conversation_anim> Anims;
};
struct level_conversation_list
{
    std::string Name;
    u64 Speaker = 0; // dialog lists only
    std::vector<std::string> Entries;
};
struct level_conversation_desc
{
    std::vector<level_conversation> Conversations;
    std::vector<level_conversation_list> ConversationLists;
    std::vector<level_conversation_list> DialogLists;
};

// The "ConversationMgr" table (an empty description: the counts record alone, all 0).
level_fixture_table level_ConversationSection(const level_conversation_desc& D);

// The JSON form of the block (GUIDs as "XXXXXXXX_XXXXXXXX"); FromJson is
// false, with the reason, for a form it cannot take.
nlohmann::ordered_json level_ConversationsToJson(const level_conversation_desc& D);
bool level_ConversationsFromJson(const nlohmann::ordered_json& J, level_conversation_desc& D, std::string& Error);
