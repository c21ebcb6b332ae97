// Web lines: the growing strand and the splat at its end.
#include "Support/World/WebLine/WebLine.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_bitmap.h"

#include <cmath>

namespace
{
// Gives a zero vector when the input is too short to normalise or not finite, so a strand whose
// origin and target coincide collapses onto its origin instead of spreading bad numbers into the
// vertices.
vector3 webline_Unit(const vector3& v)
{
    vector3 u = v;
    if (!u.SafeNormalize() || !std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z))
        return vector3(0, 0, 0);
    return u;
}
} // namespace

web_line::web_line()
    : m_State(0), m_ConeLength(0.0f), m_Target(0, 0, 0), m_TotalTime(0.0f), m_Elapsed(0.0f), m_bSplat(FALSE),
      m_Origin(0, 0, 0)
{
    for (vector3& v : m_Rim)
        v = vector3(0, 0, 0);
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.SetRHandleName(&m_hStrandTex, g_RscMgr.MakePath("WebLine.qbmp", "FX").Get());
        g_RscMgr.SetRHandleName(&m_hSplatTex, g_RscMgr.MakePath("WebSplat.qbmp", "FX").Get());
    }
}

web_line::~web_line()
{
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.SetRHandleName(&m_hStrandTex, nullptr);
        g_RscMgr.SetRHandleName(&m_hSplatTex, nullptr);
    }
}

vector3 web_line::GetTip() const
{
    f32 p = m_TotalTime > 0.0f ? m_Elapsed / m_TotalTime : 1.0f;
    // Written as a negated test so that a NaN ratio also ends up as 1. With 0.5 of 2 seconds
    // elapsed and a target 400 away, p is 0.25 and the tip lies 100 from the origin.
    if (!(p < 1.0f))
        p = 1.0f;
    const vector3 u = webline_Unit(m_Target - m_Origin);
    return m_Origin + u * (p * (m_Target - m_Origin).Length());
}

void web_line::Render()
{
    // States 1 and 2 show the splat only when m_bSplat is set, state 3 shows it regardless, and
    // other values, such as the initial 0, draw nothing.
    if (m_State == 1 || m_State == 2)
    {
        DrawLine();
        if (m_bSplat)
            DrawSplat(200);
    }
    else if (m_State == 3)
    {
        DrawLine();
        DrawSplat(200);
    }
}

void web_line::DrawLine()
{
    if (!g_RscMgr.IsInitialised())
        return;
    qbitmap* pTex = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hStrandTex));
    g_RscMgr.UnlockRHandle(&m_hStrandTex);
    if (!pTex)
        return;
    view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    const vector3 F = pView ? pView->GetViewZ() : vector3(0, 0, 1);
    const vector3 u = webline_Unit(m_Target - m_Origin);
    const vector3 Tip = GetTip();
    const f32 Len = (Tip - m_Origin).Length();
    // Perpendicular to both strand and view axis, so the ribbon turns its width to the viewer; a
    // strand seen end on gets a zero side and no width.
    const vector3 Side = webline_Unit(u.Cross(F));
    draw_Begin(DRAW_QUADS, 0x200006A6u);
    draw_SetTexture(*pTex, 0);
    draw_ClearL2W();
    const qcolor Origin(255, 255, 255, 255), AtTip(255, 255, 255, 200);
    // Two quads share the centre line, one per side, with U running from 0 at the edge to 1 in the
    // middle.
    for (f32 s : {-1.0f, 1.0f})
    {
        draw_Color(Origin);
        draw_UV(0, 0);
        draw_Vertex(m_Origin + Side * s);
        draw_Color(AtTip);
        // V grows with length, one repeat per 10 units, so a growing strand adds repeats instead
        // of stretching the texture.
        draw_UV(0, Len * 0.1f);
        draw_Vertex(Tip + Side * s);
        draw_UV(1, Len * 0.1f);
        draw_Vertex(Tip);
        draw_Color(Origin);
        draw_UV(1, 0);
        draw_Vertex(m_Origin);
    }
    draw_End();
}

void web_line::DrawSplat(u8 Alpha)
{
    if (!g_RscMgr.IsInitialised())
        return;
    qbitmap* pTex = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hSplatTex));
    g_RscMgr.UnlockRHandle(&m_hSplatTex);
    if (!pTex)
        return;
    draw_Begin(DRAW_TRIANGLES, 0x200006A6u);
    draw_SetTexture(*pTex, 0);
    draw_Color(qcolor(255, 255, 255, Alpha));
    draw_ClearL2W();
    // The apex sits m_ConeLength back from the target toward the origin; these triangles form
    // eight fins between rim, target and apex.
    const vector3 Apex = m_Target + webline_Unit(m_Origin - m_Target) * m_ConeLength;
    for (s32 i = 0; i < 8; i++)
    {
        draw_UV(1, 1);
        draw_Vertex(m_Rim[i]);
        draw_UV(0, 1);
        draw_Vertex(m_Target);
        draw_UV(0, 0);
        draw_Vertex(Apex);
    }
    for (s32 i = 0; i < 8; i++)
    {
        draw_UV(1, 0);
        draw_Vertex(m_Target);
        draw_UV(0.05f, 0);
        draw_Vertex(m_Rim[i]);
        draw_UV(1, 0.95f);
        // The modulo closes the disc: the last triangle joins rim points 7 and 0.
        draw_Vertex(m_Rim[(i + 1) % 8]);
    }
    draw_End();
}
