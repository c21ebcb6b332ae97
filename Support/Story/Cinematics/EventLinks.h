// The event manager's answers to the libraries below that play animation
// events and pain through hook tables: the characters', rigid instances' and
// NPCs' animation events, the volumes' pain table and the projectiles' pain.
// Installed once at start-up by the program's wiring, after the NPCs' links
// (it adds its members to their tables). Main thread only.
#pragma once

void events_InstallLinks();
