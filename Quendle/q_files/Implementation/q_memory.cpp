#include "q_memory.h"

static s32 s_InitCount = 0;

void q_Init() { ++s_InitCount; }
void q_Kill()
{
    if (s_InitCount > 0)
        --s_InitCount;
}
s32 q_IsInitialized() { return s_InitCount; }
