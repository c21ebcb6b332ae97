// The AI manager: links, triggers and actions, evaluated once per logic step.
// Main thread only.
#pragma once

#include "q_types.h"

class AIManager
{
public:
    void Clear();
    void OnAdvanceLogic(f32 Seconds);
};
extern AIManager g_AIManager;
