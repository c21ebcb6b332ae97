// The mountain chapter's forge hall for the sample's "Ch10_Cinder_Crag", in
// the room's south-east corner, clear of the rune floor (x 300..700,
// z -700..-300) and of the way out: along the south wall (z -741, where a
// run along it keeps off the floor) the sluice trigger that lets water into
// the bellows and cooler canals, the Treasury Key Mold to pick up, the
// brazier's step trigger, then in the corner the placement and retrieval
// triggers of the forge cart and the forge switch's step trigger; east of
// the floor the cart (a model with the nine mold and key sub-meshes and its
// 13-second run), behind it the coal piles, the four fire effects, the two
// fire emitters and the bellows; the view of the working forge; the dwarf
// who keeps it with his six conversations; the main hall's secret door 1
// with its view (the rune floor's "HEMUR" opens it). Shared by the story
// builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"
#include "level_story.h"

// Where a run along the south wall meets the pieces (x on the line z FORGE_WALL_Z).
constexpr f64 FORGE_WALL_Z = -741.0;
constexpr f64 FORGE_WATER_X = 250.0, FORGE_MOLD_X = 320.0, FORGE_BRAZIER_X = 400.0, FORGE_CART_X = 700.0,
              FORGE_SWITCH_X = 750.0;

// Appends the hall's objects (GUIDs from Next + 1, Next advanced). False with the reason.
bool level_CinderCragForge(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);

// Writes the files the hall's objects use into LevelDir (the cart's model and
// animation, the switch's animation, the dwarf's body from the sample level's
// villager, the trigger scripts assembled from SourceRoot), names them in
// Out's resources and adds the mold's and key's models to its crate models.
// False with the reason.
bool level_CinderCragForgeFiles(const std::string& SourceRoot, const std::string& LevelDir, level_story& Out,
                                std::string& Error);
