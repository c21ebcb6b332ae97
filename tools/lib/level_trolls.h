// The troll chapter's stand-in for the sample's "Ch02a_Cragpit": the troll
// door's lock (a switch) ahead of the start and a troll key (a pickup) on the
// way to it. Shared by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// Appends the objects (GUIDs from Next + 1, Next advanced). False with the reason.
bool level_CragpitObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
