// The final battle's stand-in set pieces for the sample's "Ch11_StormBreak":
// both catapults (a model with its "barrel_launch" sub-mesh and the throw
// whose kind-1 event launches the barrel), their barrels, the goblin slaves
// that work them (each on the inner side of his catapult, by the way on to
// the chapter's end), their control panels with "launch", their lever
// triggers (use there marks one fired), the cinema "CatCinema", the four
// target volumes, the wall "SB_ExplodingWall_Cat" and a few war goblins
// behind it; "FX/ShadowDisc.qbmp" for the barrels' shadows. Target 1 of both
// catapults holds the player's start. Shared by the story builder and the
// tests.
#pragma once

#include <string>
#include <vector>

#include "anim_writer.h"
#include "level_fixture.h"

// The catapult's throw ("throw", two seconds): the arm swings back and up,
// the barrel leaving it 300 cm up on frames 20 and 21 (an event of kind 1).
animw_group level_StormBreakThrow();

// Writes the set pieces' files into LevelDir (their names appended to
// Resources; scripts assembled from SourceRoot/tools/sample-data/scripts)
// and appends their objects (GUIDs from Next + 1, Next advanced). False with
// the reason.
bool level_StormBreakObjects(const std::string& SourceRoot, const std::string& LevelDir, u64& Next,
                             std::vector<level_fixture_object>& Out, std::vector<std::string>& Resources,
                             std::string& Error);
