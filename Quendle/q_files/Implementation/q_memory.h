// Base library start-up and memory. Placeholder until the base library lands.
#pragma once

#include "q_types.h"

void q_Init();
void q_Kill();
s32 q_IsInitialized();
