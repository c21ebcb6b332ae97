// Writer of cinema objects (type "Cinema") for level fixtures: the object's
// line (flags, times, counts), a header per shot, sync point and action
// slot, the participants and the two transitions, each action with its
// kind's keys by name; and the JSON form dumkin-data's cinema commands use.
// Shared by tests, the sample-data builder and dumkin-data. Any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level_fixture.h"

// One key of an action's own: its letters and value ("d" Int, "f" Float,
// "s" Text, "g" Guid, "fff" Vec, "dddd" Color).
struct level_cinema_value
{
    s32 Int = 0;
    f64 Float = 0.0;
    std::string Text;
    u64 Guid = 0;
    f64 Vec[3] = {0, 0, 0};
    s32 Color[4] = {0, 0, 0, 255};
};

// Values of each kind of key.
level_cinema_value level_CinemaInt(s32 v);
level_cinema_value level_CinemaFloat(f64 v);
level_cinema_value level_CinemaText(const std::string& s);
level_cinema_value level_CinemaGuid(u64 g);
level_cinema_value level_CinemaVec(f64 x, f64 y, f64 z);

// A key a kind writes after the common keys (the AI trigger's before them).
struct level_cinema_key
{
    const char* pName;
    const char* pLetters; // "d", "f", "s", "g", "fff" or "dddd"
    level_cinema_value Default;
};
// The keys of action type 1 to 12 in the order the game writes them; empty for others.
const std::vector<level_cinema_key>& level_CinemaKindKeys(s32 Type);

struct level_cinema_shot
{
    std::string Name;
    s32 NextShot = 0, SkipShot = 0;
    f64 MaxTime = 600.0, Time = 0.0;
};

struct level_cinema_sync
{
    std::string Name;
    s32 Type = 0, Action = 0, Shot = 0;
    f64 Offset = 0.0, AbsoluteTimeStart = 0.0;
    bool FromEnd = false;
};

struct level_cinema_action
{
    s32 Type = 0; // 0 or outside 1..12: a slot without an action (its name and type only)
    std::string Name = "Enter Action's Name";
    s32 Shot = 0, SyncPoint = 0;
    f64 Offset = 0.0, Duration = 0.0, DefaultLength = 0.0;
    bool FinishShot = false;
    std::map<std::string, level_cinema_value> Keys; // by the kind's key names; missing: the default
};

struct level_cinema_desc
{
    std::string Name;
    // The editor flags by key ("Repeatable", "Cinematic", "Letterbox" ...); missing ones are not written.
    std::map<std::string, s32> Flags;
    f64 Time = 0.0, Duration = 0.0;
    s32 InitialShot = 0;
    std::vector<level_cinema_shot> Shots;
    std::vector<level_cinema_sync> SyncPoints;
    std::vector<level_cinema_action> Actions;
    std::vector<u64> Participants;
    level_cinema_action Intro, Outro; // type 8 "FX", written with the indices -1 and -2
};

// An action of a kind (Type) in a shot from a sync point, its default length its duration.
level_cinema_action level_CinemaAction(s32 Type, const char* pName, s32 Shot, s32 SyncPoint, f64 Duration);
// A still camera on Target that finishes its shot: the eye at Eye, looking at
// Look, both in the target's frame.
level_cinema_action level_CinemaStillCamera(const char* pName, s32 Shot, s32 SyncPoint, f64 Duration, u64 Target,
                                            const level_cinema_value& Look, const level_cinema_value& Eye);

// The editor flags' keys in the order the object's line holds them.
const std::vector<std::string>& level_CinemaFlagKeys();
// A transition as a new cinema has it: a one-second flash to black.
level_cinema_action level_CinemaTransition();
// A cinema of one shot (named ShotName) lasting as long as its one action:
// the shot's start is the cinema's one sync point, the action (its kind and
// keys as given) starts there, lasts Seconds and holds the shot until it is
// done; the shot's end ends the cinema. Flags and transitions are left to the caller.
level_cinema_desc level_CinemaOneShot(const std::string& Name, const std::string& ShotName, f64 Seconds,
                                      const level_cinema_action& Action);
level_fixture_object level_Cinema(u64 Guid, const level_cinema_desc& D);

nlohmann::ordered_json level_CinemaToJson(u64 Guid, const level_cinema_desc& D);
// False with a message for a malformed form or a key its action's kind does not read.
bool level_CinemaFromJson(const nlohmann::ordered_json& J, u64& Guid, level_cinema_desc& D, std::string& Error);
