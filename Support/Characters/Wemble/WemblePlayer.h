// The level's player as the player class: the libraries that answer the
// player's questions and read its state reach it here.
#pragma once

class wemble;

// The player object when there is one and it is the player class, else null.
wemble* wemble_Player();
