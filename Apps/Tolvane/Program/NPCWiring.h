// The program's connections of the non-player characters. Main thread only.
#pragma once

// Installs the NPCs' and characters' sounds and effects, the HUD meter, courage pickups and the player's answers.
void program_WireNPCs();
