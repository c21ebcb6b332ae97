// The render manager g_RenderMgr and the material manager g_MaterialMgr: the
// parts the object model calls (frame counter, material blend override).
// Main thread only.
#pragma once

#include "q_types.h"

class render_mgr
{
public:
    s32 GetFrameNumber() const;

    // Debug switches the debug menu flips.
    qbool m_bShowVisibilityStats = FALSE;
    qbool m_bFreezeVisibleObjects = FALSE;
    qbool m_bRenderPolyCache = FALSE;
    qbool m_bVisibilityCalc = FALSE;
    qbool m_bShowStats = FALSE;

    // The level cycle's calls.
    void Init();
    void Kill();
    void SetupRender();              // inside the drawing task "RenderSetup"
    void Render();
    void LoadGlowTextures();
    qbool m_bDebug = FALSE;          // flipped by F5
};
extern render_mgr g_RenderMgr;

class material_mgr
{
public:
    u8 m_BlendOverride = 255; // 255: no override; read by the frame-blend setup
    void ClearBlendOverride() { m_BlendOverride = 255; }
    void Init();
    void Kill();
    void ClearStats();
    void DumpStats();
    void CycleDebugView();           // F6
};
extern material_mgr g_MaterialMgr;

class lighting_mgr
{
public:
    void Init();
    void Kill();
    void ClearStats();
    void DumpStats();
};
extern lighting_mgr g_LightingMgr;

class render_task_mgr
{
public:
    void Init();
    void Kill();
    void DumpStats();
};
extern render_task_mgr g_RenderTaskMgr;

// Reads the render detail settings and applies them (start-up and every level frame).
void render_LoadSettings();
