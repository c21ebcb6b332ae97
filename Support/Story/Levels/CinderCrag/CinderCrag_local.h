// What the mountain level's controllers share beyond the story levels' kit
// (Support/Story/Levels/Scripts/LevelKit.h): the rigid instances' one-shot
// animation start. Main thread only.
#pragma once

#include "Support/Story/Levels/Scripts/LevelKit.h"

// Animation n from its start: looping off, "IsAnimating" on, at the rate
// given (a rate of 0 keeps the instance's own).
void cinder_StartAnim(rigid_instance* pInstance, s32 n, f32 Rate = 0.0f);
