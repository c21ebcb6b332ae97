// The player's lights are light objects that the lighting manager gathers:
// the player's light hooks (wemble_light_hooks) answered by the light types.
// Installed once at start-up by the program's wiring. Main thread only.
#pragma once

void light_InstallPlayerLights();
