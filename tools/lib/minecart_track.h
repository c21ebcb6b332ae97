// The generated mine-cart track: eighteen root-motion sections
// "mine_cart_1b" .. "mine_cart_8f" between eight junctions, each section
// ending where the sections that follow it start; the flipper point of a
// cart riding into a fork passes over the lever of the switch that sets it.
// Events of kinds 11 to 16 sit at fixed frames. Tools only.
#pragma once

#include "anim_writer.h"

#include <string>
#include <vector>

constexpr s32 MCTRACK_SECTIONS = 18;
constexpr f32 MCTRACK_SPEED = 1200.0f; // authored cm/s of every section

// An event of the track: its section, frame range and kind.
struct mctrack_event
{
    s32 Section;
    s32 First, Last;
    s32 Kind;
};
const std::vector<mctrack_event>& mctrack_Events();

// The group "MineCartRideAnims" (one bone, "root").
animw_group mctrack_Group();
bool mctrack_Write(std::vector<u8>& Out, std::string& Error);
// A section's first and last root positions (index order 1B, 1F, 2B ...).
vector3 mctrack_SectionStart(s32 Section);
vector3 mctrack_SectionEnd(s32 Section);
// The lever point of switch 0..4 (the origin outside).
vector3 mctrack_LeverPoint(s32 Switch);
