// The home village's stand-in set pieces for the sample's "Ch01_Quillstead":
// the pond (a water) with its seven lily pads (a flat pad model with the five
// animations "idle_closed", "impact", "idle_open", "Impact Open" and
// "closing"), pads 1 and 2 on the way ahead of the start, and the three apples over the
// path with their fallen twins and the triggers that drop them (a player-only
// trigger whose script marks it triggered). Shared by the story builder and
// the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// The apples' trigger script, assembled from tools/sample-data/scripts.
constexpr const char* QUILLSTEAD_APPLE_SCRIPT = "apple_trigger";

// Writes the pad's model and animations into Dir and appends the objects
// (GUIDs from Next + 1, Next advanced). False with the reason.
bool level_QuillsteadObjects(const std::string& Dir, u64& Next, std::vector<level_fixture_object>& Out,
                             std::string& Error);
