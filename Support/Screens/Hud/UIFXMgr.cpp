// The UI effects manager: 31 effect slots placed through the screen with the
// UI effects view, advanced per logic step and drawn under or over the HUD.
#include "Support/Screens/Hud/UIFXMgr.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "q_math.h"

UIFXMgr g_UIFXMgr;

namespace
{
// The UI effects view: eye at the origin looking along +Z, 60 degrees across,
// clip distances 0.1 and 1000; its viewport follows the render area.
view& uifx_View()
{
    static view s_View;
    return s_View;
}

qbool uifx_CinemaRunning() { return cinema::IsCinemaRunning(); }
} // namespace

UIFXMgr::UIFXMgr()
{
    for (slot& S : m_Slots)
        S.Flags = 0;
}

UIFXMgr::~UIFXMgr() { Kill(); }

void UIFXMgr::SetCinemaQuery(cinema_query_fn Fn) { m_CinemaQuery = Fn; }

qbool UIFXMgr::Valid(s32 Slot) const
{
    return Slot > 0 && Slot < UIFX_SLOTS && (m_InUse & (1u << Slot)) ? TRUE : FALSE;
}

qbool UIFXMgr::IsInUse(s32 Slot) const { return Valid(Slot); }

s32 UIFXMgr::GetInstance(s32 Slot) const { return Valid(Slot) ? m_Slots[Slot].Instance : -1; }

s32 UIFXMgr::CountInUse() const
{
    s32 n = 0;
    for (s32 i = 1; i < UIFX_SLOTS; i++)
        n += (m_InUse >> i) & 1u;
    return n;
}

s32 UIFXMgr::AddEffect(const char* pName, const vector2& ScreenPos, s32 Layer)
{
    s32 Slot = 1;
    while (Slot < UIFX_SLOTS && (m_InUse & (1u << Slot)))
        Slot++;
    if (Slot >= UIFX_SLOTS)
        return 0;
    m_InUse |= 1u << Slot;
    slot& S = m_Slots[Slot];
    fx_handle h;
    h.SetValue(-1);
    // A name with no loaded definition keeps the slot until the next step frees it.
    if (!pName || !h.InitInstance(pName))
    {
        S.Instance = -1;
        return 0;
    }
    h.Restart();
    S.Instance = h.Value();
    S.Layer = Layer;
    S.Scale = 1.0f;
    S.Flags &= u8(~1u);
    SetPosition(Slot, ScreenPos);
    return Slot;
}

s32 UIFXMgr::SetScale(s32 Slot, f32 Factor)
{
    if (Slot == 0)
        return 1;
    if (!Valid(Slot))
        return 0;
    fx_handle h;
    h.SetValue(m_Slots[Slot].Instance);
    h.SetScale(vector3(Factor, Factor, Factor));
    m_Slots[Slot].Scale = Factor;
    return 1;
}

s32 UIFXMgr::SetPosition(s32 Slot, const vector2& ScreenPos)
{
    if (Slot == 0)
        return 1;
    if (!Valid(Slot))
        return 0;
    m_Slots[Slot].Position = ScreenPos;
    view& V = uifx_View();
    eng_MaximizeViewport(V);
    vector3 Dir, Origin;
    V.GetRayThroughPixel(&Dir, &Origin, ScreenPos.x, ScreenPos.y, VIEW_SPACE_WORLD);
    f32 Pitch = 0.0f, Yaw = 0.0f;
    V.GetPitchYaw(&Pitch, &Yaw);
    fx_handle h;
    h.SetValue(m_Slots[Slot].Instance);
    h.SetTranslation(Origin + Dir * UIFX_DISTANCE);
    // Turned round so that the effect faces the eye.
    h.SetRotation(radian3(Pitch, Yaw + Q_PI, 0.0f));
    return 1;
}

s32 UIFXMgr::StopEffect(s32 Slot)
{
    if (Slot == 0)
        return 1;
    if (!Valid(Slot))
        return 0;
    fx_handle h;
    h.SetValue(m_Slots[Slot].Instance);
    h.SetSuspended(true);
    return 1;
}

s32 UIFXMgr::RemoveEffect(s32 Slot)
{
    if (Slot == 0)
        return 1;
    if (!Valid(Slot))
        return 0;
    fx_handle h;
    h.SetValue(m_Slots[Slot].Instance);
    h.KillInstance();
    m_Slots[Slot].Instance = -1;
    m_InUse &= ~(1u << Slot);
    return 1;
}

void UIFXMgr::OnAdvanceLogic(f32 Seconds)
{
    for (s32 i = 1; i < UIFX_SLOTS; i++)
    {
        if (!Valid(i) || (m_Slots[i].Flags & 1u))
            continue;
        fx_handle h;
        h.SetValue(m_Slots[i].Instance);
        if (h.IsFinished())
            RemoveEffect(i);
        else if (Seconds > 0.001f)
            h.AdvanceLogic(Seconds);
    }
}

void UIFXMgr::RenderLayer(s32 Layer, const char* pScene)
{
    if ((m_CinemaQuery ? m_CinemaQuery : uifx_CinemaRunning)())
        return;
    if (!eng_Begin(pScene))
        return;
    g_RenderMgr.EnableFog(RENDER_FOG_OFF);
    view& V = uifx_View();
    eng_MaximizeViewport(V);
    // Slot 0 keeps this view for the rest of the frame.
    eng_SetView(V, 0);
    eng_ActivateView(0);
    for (s32 i = 1; i < UIFX_SLOTS; i++)
    {
        if (!Valid(i) || (m_Slots[i].Flags & 1u) || m_Slots[i].Layer != Layer)
            continue;
        fx_handle h;
        h.SetValue(m_Slots[i].Instance);
        h.Render();
    }
    eng_End();
}

void UIFXMgr::PreHudRender() { RenderLayer(0, "UIFXMgr PreHudRender"); }
void UIFXMgr::PostHudRender() { RenderLayer(1, "UIFXMgr PostHudRender"); }

void UIFXMgr::Kill()
{
    for (s32 i = 1; i < UIFX_SLOTS; i++)
        if (Valid(i))
            RemoveEffect(i);
}
