// Level-object builder of the music logic (type "MusicLogic"): its record
// with every key its import reads, in the order its export writes them, and
// the object's own keys. Shared by tests, the sample builder and
// `dumkin-data music`.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"

struct level_music_logic_desc
{
    std::string Name = "MusicLogic";
    f64 MinSilenceTime = 15.0, MaxSilenceTime = 30.0, VolumeFadeTime = 4.0;
    std::string MusicLevelFile = "NO_MUSIC_LEVEL_FILE", MusicLevelName;
    std::string DefaultSuite, DefaultTrack;
    std::string DefaultStateName = "STATE_AMBIENT";
    s32 DefaultState = 1;
    std::vector<std::string> Packages; // "AudioPackage%02d", loaded at once by the import
    f64 MinCombatThreshold = 10.0, MaxCombatThreshold = 50.0, MinCombatTimeForStinger = 10.0;
    std::vector<std::pair<std::string, f64>> Threats; // creature-type name and its threat value
};

level_fixture_object level_MusicLogic(u64 Guid, const level_music_logic_desc& D);
