// The render manager g_RenderMgr and the material manager g_MaterialMgr: the
// parts the object model calls (frame counter, material blend override).
// Main thread only.
#pragma once

#include "q_types.h"

class render_mgr
{
public:
    s32 GetFrameNumber() const;
};
extern render_mgr g_RenderMgr;

class material_mgr
{
public:
    u8 m_BlendOverride = 255; // 255: no override; read by the frame-blend setup
    void ClearBlendOverride() { m_BlendOverride = 255; }
};
extern material_mgr g_MaterialMgr;
