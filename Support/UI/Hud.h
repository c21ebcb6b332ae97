// The HUD, UI effects and the loading screen, as far as the logic step and
// the level loader call them. Main thread only.
#pragma once

#include "q_types.h"
#include "q_color.h"

class hud
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void SetVisible(qbool bVisible); // shows or hides the whole HUD

    qbool m_bVisible = TRUE;
    f32 m_Letterbox = 0.0f; // letterbox amount; the debug menu sets 0 or 1.5

    // The level cycle's calls.
    u32 LoadTextures();             // start-up: HUD textures and layout; the bytes used
    void Kill();                    // shutdown: releases the HUD textures
    void LoadLevelMeters();         // the loading level's meter textures
    void UnloadLevelMeters();
    void InitHudRIPool();           // the pool of 3-D icon objects, per level
    void KillHudRIPool();
    // A full-screen fade toward (bToward) or away from a colour at Rate a second.
    void StartFade(qbool bToward, const qcolor& Color, f32 Rate);
    void BlackOutScreen();          // both buffers black, presented
    void UpdateMarkers();           // per-frame timers of the exclamation markers
    void Render();
    f32 m_FadeLevel = 0.0f;         // 1.0 fully covered
    f32 m_FadeRate = 0.0f;          // per second; negative while fading away
    qcolor m_FadeColor = qcolor(0, 0, 0, 255);
};
extern hud g_Hud;

class UIFXMgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Kill();

    qbool m_bTestEffect = FALSE; // shows the test effect; flipped by the debug menu
    void PostHudRender();           // the UI effects drawn over the HUD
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

// The subtitles: advanced by the frame's logic time, drawn after the HUD.
class subtitle_mgr
{
public:
    void OnAdvanceLogic(f32 Seconds);
    void Render();
};
extern subtitle_mgr g_SubtitleMgr;
