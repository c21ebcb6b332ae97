// The mountain chapter's stand-in treasury wing for the sample's
// "Ch10_Cinder_Crag": the four hall door plates, the throne with its two
// plates and arms, the treasury (the chain's item trigger, the four chain
// arms with their step-up triggers, the pillar lowering in four stages, the
// key hole, the placed key, the two buckets and the vault doors), a sluice
// trigger that sets the treasury canal flowing, the views these play, the
// chain and key to pick up and a save pedestal.
// The pieces stand along the room's west wall (x -766 to -620), one walk
// north from the hall plates to the pedestal, the vault doors and buckets at
// the west end of the north wall. Shared by the story builder and the tests.
#pragma once

#include <string>
#include <vector>

#include "level_fixture.h"

// The lane the player walks along (x) and the places along it (z).
constexpr f64 CINDER_TREASURY_LANE_X = -690.0;
// The hall door plates 1 to 4 (stepped on in the order 3, 4, 1, 2 walking north).
constexpr f64 CINDER_HALL_PLATE_Z[4] = {-250.0, -150.0, -450.0, -350.0};
constexpr f64 CINDER_THRONE_PLATE_Z[2] = {-50.0, 50.0};
constexpr f64 CINDER_CHAIN_TRIGGER_Z = 250.0;
constexpr f64 CINDER_CHAIN_ARM_Z[4] = {320.0, 360.0, 400.0, 440.0};
constexpr f64 CINDER_SLUICE_Z = 490.0;
constexpr f64 CINDER_KEY_HOLE_Z = 560.0;

// Writes the wing's animations and trigger scripts (assembled from
// SourceRoot/tools/sample-data/scripts) into LevelDir and appends their
// names to Resources. False with the reason.
bool level_CinderCragTreasuryFiles(const std::string& SourceRoot, const std::string& LevelDir,
                                   std::vector<std::string>& Resources, std::string& Error);

// Appends the wing's objects (GUIDs from Next + 1, Next advanced). False with the reason.
bool level_CinderCragTreasury(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error);
