// NEUTRAL SEAM, replaced by the engine core: the window procedure, cursor tracking
// and key handling of the engine that the input module calls. No window: nothing
// to pump, the cursor stays at 0, 0 and released keys are ignored.
#include "q_types.h"

void eng_PumpMessages() {}
void eng_UpdateMouse() {}
f32 eng_GetMouseX()
{
    return 0.0f;
}
f32 eng_GetMouseY()
{
    return 0.0f;
}
void eng_KeyUp(s32) {}
