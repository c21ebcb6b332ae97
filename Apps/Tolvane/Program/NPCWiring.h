// The program's connections of the non-player characters. Main thread only.
#pragma once

// Installs the NPCs' HUD meter, courage pickups and the player's answers (part of program_Wire).
void program_WireNPCs();
