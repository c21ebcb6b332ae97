// The one game-wide state object (GameState.h).
#include "Support/Base/GameState/GameState.h"

game_state g_GameState;
