// The program's connections of the player's light and glow: the render
// manager's glow reads the player's sword and targets, and the player's
// lights are real light objects that the lighting manager gathers.
#pragma once

// Installs the glow's view of the player and the player's light hooks; called once at start.
void program_WirePlayerGlow();
