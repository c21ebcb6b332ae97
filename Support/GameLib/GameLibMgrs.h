// Rendering-side managers stepped by the logic: water splashes, decals,
// swooshes and clutter. Main thread only.
#pragma once

#include "q_types.h"

class water_splash_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
};
extern water_splash_mgr g_WaterSplashMgr;

class decal_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
};
extern decal_mgr g_DecalMgr;

class swoosh_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
};
extern swoosh_mgr g_SwooshMgr;

class clutter_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void HideAllClutter(); // removes every clutter object shown
    void RequestPop();     // create clutter again at the next advance
    void HandlePop();      // create or remove clutter at once
};
extern clutter_mgr g_ClutterMgr;
