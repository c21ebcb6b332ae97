// The program's connections between libraries that do not know one another:
// the world objects answer the HUD's markers, the player's questions and
// hands, the trigger scripts, projectiles, senses and effects.
#pragma once

class wemble;

// The level's player as the player class, or null without one.
wemble* program_Player();

// Installs the world objects' services in their users (part of program_Wire).
void program_WireWorld();
