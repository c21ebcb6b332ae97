// The character kit's non-player alert and combat set: the clips a fighting
// NPC's behaviour states ask for by type (guard and alert stances, flourishes,
// weapon draws, combat idles, jog, strafes, evades, blocks, shots, casts and
// a jump attack with 250 of root travel), on a kit humanoid. Stances and
// walks loop; what the states play as actions (flourishes, draws, steps back,
// evades, strikes) plays once, or the action would never end. STRAFE_LEFT
// comes twice: a looping side step for walks round a foe and a one-shot one
// ("SideStep") for the side step of a bumped walker; a creature's list takes one.
#pragma once

#include "anim_writer.h"

#include <string>
#include <vector>

// One clip of the set: its name (the prefix and a word) and its NPC animation type.
struct animkit_npc_clip
{
    std::string Name;
    std::string Type;
};

// Adds the set's clips to G (a kit humanoid, hunched like the goblin guard
// when bHunched), each named Prefix + its word; the list of the clips added.
std::vector<animkit_npc_clip> animkit_NpcAlertCombatSet(animw_group& G, const std::string& Prefix, bool bHunched);

// The root travel of the jump attack.
constexpr f32 ANIMKIT_NPC_JUMP_TRAVEL = 250.0f;
