// The mine chapter's stand-in set pieces for the sample's "Ch05_Glintfall":
// the generated track ("MineCartRide/MineCartRideAnims.charanim") with its
// rails and a rock cavern round it, the ride's cart "WembleMinecart-001" and
// its model (an open cart), the five switch arrows over their levers and a
// striped post beside each, both start markers, the five music triggers, a
// ride trigger in front of the player's start that calls StartMineCartRide,
// and three driverless carts rolling on looping animations by the seven
// swinging gates "Track_Gate-001" .. "007", and a volume under the track
// whose link puts a rider who jumps off the cart back at the room's start.
// Shared by the story builder and the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

// The ride trigger's centre along the stand-in room (a few steps ahead of
// the player's start at z -650).
constexpr f64 GLINTFALL_RIDE_TRIGGER_Z = -560.0;
// How far under the track's lowest point a rider who jumped off the cart
// is caught ("OffTheCart") and put back at the room's start.
constexpr f64 GLINTFALL_OFF_CART_DROP = 150.0;

// Writes the set pieces' files into LevelDir (their names appended to
// Resources) and appends their objects (GUIDs from Next + 1, Next advanced).
// The gates and the driverless carts are the room's crate. False with the
// reason.
bool level_GlintfallObjects(const std::string& SourceRoot, const std::string& LevelDir, u64& Next,
                            std::vector<level_fixture_object>& Out, std::vector<std::string>& Resources,
                            std::string& Error);
