// What an automated run reports of the mountain level's treasury wing as it
// changes: the hall doors' plates and view, the throne, the chain, the chain
// arms, the pillar and door stages, the key and the treasury canal. Main
// thread only.
#pragma once

#include "q_types.h"

class level;

// One level frame (nothing outside the mountain level).
void report_CragTreasury(s32 Frame, level* pLevel);
// Forgets what was seen (a new run).
void report_ResetCragTreasury();
