// The player's combat and hands animations for the character kit: swings
// with their pain events, the throw with its release event, targeted moves,
// blocks and knock-backs, carrying, pushing and using.
#pragma once

#include "anim_writer.h"

// Adds them to the player's group (after animkit_PlayerSet's own set).
void animkit_PlayerCombatSet(animw_group& G);
