// The non-player characters' answers to the libraries below that ask about
// them through hook tables, installed once at start-up by the program's
// wiring after the world's (they add their members to tables the world
// filled). Main thread only.
#pragma once

// The player's questions about NPCs, projectiles' targets, the senses'
// noise, the AI states' hooks, props and eel holes, the NPCs' HUD meter,
// courage pickups and player answers, and the music logic's questions.
void npclinks_Install();
// The render manager's glow: the player's sword and targets, the characters'
// kinds and the pickups the star glows sit on.
void npclinks_InstallGlow();
