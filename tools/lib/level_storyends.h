// The set pieces of three chapters' stand-ins that end or turn their story:
// the forest's opening cinema and the walk that completes its fifth quest
// ("Gloamwald"), the dragon chapter's slide with its gold cinema
// ("Ch09_Varnox") and the troll camp's wet rocks ("Ch02_SpitSupper"). Shared
// by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// The forest's quest that ends the chapter: the fifth (index 5) of the
// chapter's quest list, and the volume whose entry completes it.
constexpr const char* GLOAMWALD_END_QUEST_ID = "Q_06_DRINK_A_POTION";

// "Gloamwald": a two-second cinema that plays as the level opens (set as the
// globals object's opening cinema) and, a few steps ahead, a volume whose AI
// link completes the fifth quest. The globals object must be in Out already.
bool level_GloamwaldObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);

// "Ch09_Varnox": a low slab of slide ground beyond the phase-3 spot and the
// cinema "Base_Wemble_Steps_on_Gold" that the slide starts. Writes the
// slab's model and texture into LevelDir and names them in Resources.
bool level_VarnoxSlide(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                       std::vector<std::string>& Resources, std::string& Error);

// "Ch02_SpitSupper": three boulders in view of the start, each drawn with one
// of the camp's wet materials (UV-animated scrolling textures, the water
// running over them at the layer 0 value, 1.0 while wet).
bool level_SpitSupperRocks(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                           std::vector<std::string>& Resources, std::string& Error);
