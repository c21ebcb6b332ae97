// The troll chapter's stand-ins. For the sample's "Ch02a_Cragpit": the troll
// door's lock (a switch) ahead of the start and a troll key (a pickup) on the
// way to it. Shared by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// Appends the objects (GUIDs from Next + 1, Next advanced). False with the reason.
bool level_CragpitObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);

// The troll camp's stand-in for "Ch02_SpitSupper": the wet trigger a step
// ahead of the start (the strike) and the trolls' wallet (a switch) beyond it.
bool level_SpitSupperObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
