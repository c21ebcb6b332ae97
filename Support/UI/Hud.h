// The HUD, UI effects and the loading screen, as far as the logic step and
// the level loader call them. Main thread only.
#pragma once

#include "q_types.h"

class hud
{
public:
    void OnAdvanceLogic(f32 Seconds);
};
extern hud g_Hud;

class UIFXMgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Kill();
};
extern UIFXMgr g_UIFXMgr;

// The level loading screen; LoadLevel keeps one on its stack and the layer
// loader draws it between layers, tables and resources.
class LoadScreen
{
public:
    void Init();
    void Render();
    void Kill();
};
