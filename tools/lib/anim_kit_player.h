// The player's character kit: the procedural humanoid with every animation
// the player's states look up by name, locomotion with root travel at speeds
// that the states scale to their bands, the rest as idles and one-shots.
#pragma once

#include "anim_writer.h"

// Fills G with the player's group ("WemblePCAnims").
void animkit_PlayerSet(animw_group& G);
