// The program's connections between libraries that do not know one another:
// the world objects answer the HUD's markers, the player's questions and
// hands, the trigger scripts, projectiles, senses and effects.
#pragma once

// Installs the world objects' services in their users; called once at start.
void program_WireWorld();
