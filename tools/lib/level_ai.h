// Writer of the AI section that follows the globals object's record (a table
// "AIManager": the counts record, then one record per trigger, action and
// link), builders of the entries of the trigger and action types the game
// has, and the section's JSON form. Shared by tests, the globals writer, the
// sample-data builder and dumkin-data's ai commands.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_fixture.h"

constexpr u64 LEVEL_AI_PLAYER_GUID = 0xABCABCABCABCABC0ull; // the player's fixed GUID

// One trigger or action: its type number, its name and the type's own keys
// (each key's name already carries the entry's index: "Volume0", "Action2SwitchGuid").
struct level_ai_entry
{
    s32 Type = 0;
    std::string Name;
    std::vector<level_fixture_field> Keys; // "d", "f", "s" or "g" fields
};

struct level_ai_link
{
    bool Repeats = false;
    s32 State = 0; // 0 Enabled, 1 Disabled, 2 Permanently Enabled, 3 Permanently Disabled
    s32 Logic = 0; // 0 And, 1 Or
    std::vector<s32> Triggers;
    std::vector<s32> Actions;
};

struct level_ai_desc
{
    std::vector<level_ai_entry> Triggers;
    std::vector<level_ai_entry> Actions;
    std::vector<level_ai_link> Links;
};

// The table: "TriggerCount", "ActionCount", "LinkCount"; per trigger i
// "TriggerType%d", "TriggerName%d" and its keys; per action i "ActionType%d",
// "ActionName%d" and its keys; per link i "LinkRepeats%d", "LinkState%d",
// "LogicType%d", "LinkTriggerCount%d", "LinkTriggerIndex%d-%d"...,
// "LinkActionCount%d", "LinkActionIndex%d-%d"....
level_fixture_table level_AISection(const level_ai_desc& D);

// Triggers (Index is the entry's position). Every trigger carries the base
// keys "StaysTrue%d" and "TriggeredOnTrue%d".
level_ai_entry level_AITrigger(s32 Index, s32 Type, const std::string& Name, bool StaysTrue = false,
                               bool TriggeredOnTrue = true);
// Type 3 "Character_Enters_Volume": "Volume%d", "Character%d".
level_ai_entry level_AIEntersVolume(s32 Index, const std::string& Name, u64 Volume,
                                    u64 Character = LEVEL_AI_PLAYER_GUID);
// Type 23 "Switch Hit": "Switch%d".
level_ai_entry level_AISwitchHit(s32 Index, const std::string& Name, u64 Switch);

// Any trigger type with its own keys before the base keys.
level_ai_entry level_AITriggerWith(s32 Index, s32 Type, const std::string& Name,
                                   const std::vector<level_fixture_field>& Keys, bool StaysTrue = false,
                                   bool TriggeredOnTrue = true);

// The keys a trigger type reads, by name: the first %d is the trigger's
// index, a second one a list entry's ("Trigger%dNPC%d"); Letter is the
// field's type ('d', 'f', 's' or 'g'). Every type ends with the two base keys.
struct level_ai_key
{
    const char* pFormat;
    char Letter; // 'c' for a colour, stored as four integers ("dddd")
    // A list element's key: the key of the list's count and the most
    // elements the type reads, whatever the count says.
    const char* pCountFormat = nullptr;
    s32 CountMax = 0;
};
const std::vector<level_ai_key>& level_AITriggerKeys(s32 Type); // empty outside 1 to 34
// Whether a trigger of the type at Index reads a key of that name and letter;
// when not, Why says what is wrong ("not read by the type", "read as 'g'").
bool level_AITriggerReadsKey(s32 Type, s32 Index, const std::string& Key, char Letter, std::string& Why);

// The keys an action type reads, as for the triggers; known for the types 24
// to 52 (empty for the others). Every type starts with the two base keys.
const std::vector<level_ai_key>& level_AIActionKeys(s32 Type);
// Whether an action of the type at Index reads a key of that name and letters
// ("d", "dddd"...); a list element only below its list's count as Record (the
// action's record) holds it and the type bounds it. When not, Why says what
// is wrong ("not read by the type", "read as 'g'", "past the list's count 2").
bool level_AIActionReadsKey(s32 Type, s32 Index, const std::string& Key, const std::string& Letters,
                            const std::vector<level_fixture_field>& Record, std::string& Why);

// Actions: every action carries "Action%dExecuteDelay" and "Action%dExecuteImmediately".
level_ai_entry level_AIAction(s32 Index, s32 Type, const std::string& Name, f64 Delay = 0.0,
                              bool Immediately = false);
// Type 1 "Trigger_Switch": "Action%dSwitchGuid", "Action%dSwitchOn", "Action%dToggle".
level_ai_entry level_AITriggerSwitch(s32 Index, const std::string& Name, u64 Switch, bool On, bool Toggle,
                                     f64 Delay = 0.0);
// Type 10 "Trigger_Load_Layer" ("Action%dLoadLayerGuid"), 14 "Activate_Trigger"
// ("Action%dTrigger"), 40 "Activate Music Trigger" ("Action%dMusicTrigger"),
// 45 "Activate Ambient Audio Trigger" ("Action%dAmbientAudioTrigger").
level_ai_entry level_AIObjectAction(s32 Index, s32 Type, const std::string& Name, u64 Object, f64 Delay = 0.0);
// Type 12 "Toggle_Link": "Action%dLink", "Action%dLinkState".
level_ai_entry level_AIToggleLink(s32 Index, const std::string& Name, const std::string& Link, s32 State,
                                  f64 Delay = 0.0);

// One key of an action's own ("Action%dTeam", "Action%dNPCGuid%d"): the
// first %d is the action's index, a second one the list entry's.
level_fixture_field level_AIKeyInt(s32 Index, const char* pFormat, s32 Value, s32 Entry = -1);
level_fixture_field level_AIKeyFloat(s32 Index, const char* pFormat, f64 Value, s32 Entry = -1);
level_fixture_field level_AIKeyText(s32 Index, const char* pFormat, const std::string& Value, s32 Entry = -1);
level_fixture_field level_AIKeyGuid(s32 Index, const char* pFormat, u64 Value, s32 Entry = -1);
// An action of any type with its own keys after the base keys.
level_ai_entry level_AIActionWith(s32 Index, s32 Type, const std::string& Name,
                                  const std::vector<level_fixture_field>& Keys, f64 Delay = 0.0);

// The JSON form: {"triggers": [{"type", "name", "keys": [{"key", "d"|"f"|"s"|"g": value}]}],
// "actions": [...], "links": [{"repeats", "state", "logic", "triggers", "actions"}]};
// extra members (the dump's "typeName", "displayName") are ignored when read.
nlohmann::ordered_json level_AIToJson(const level_ai_desc& D);
bool level_AIFromJson(const nlohmann::ordered_json& J, level_ai_desc& D, std::string& Error);
// One key as JSON and back ("g" values as "%08X_%08X", high word first).
nlohmann::ordered_json level_AIKeyToJson(const level_fixture_field& F);
bool level_AIKeyFromJson(const nlohmann::ordered_json& J, level_fixture_field& F, std::string& Error);
