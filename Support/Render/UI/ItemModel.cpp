// The turning 3-D item of the item screens: framed so that a sphere of 1.25
// times the half diagonal of its box fills a 60-degree view, turned 5 degrees
// per drawn frame about the vertical axis through the box centre.
#include "Support/Render/UI/ItemModel.h"

#include <cmath>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "q_matrix.h"

namespace
{
// Draws one geometry, slowly turning, inside a rectangle of the screen. Setup stores the view and
// restarts the spin, SetItem changes the rectangle and geometry, and Render does the rest once per
// drawn frame. Render works on the caller's view and on view slot 0, so both are changed after it.
// The constant is the tangent of 30 degrees, half the field of view.
const f32 s_ItemTan30 = std::tan(0.5235988f);
} // namespace

ui_item_model::ui_item_model()
    : m_SpinAngle(0), m_SpinSpeed(0), m_Left(0), m_Top(0), m_Right(0), m_Bottom(0), m_pGeometryPath(nullptr),
      m_pView(nullptr), m_DefaultMin(3.402823e38f, 3.402823e38f, 3.402823e38f),
      m_DefaultMax(-3.402823e38f, -3.402823e38f, -3.402823e38f), m_LastDistance(0)
{
    // The minimum is above the maximum here, so the box is empty until Setup gives it real limits.
    m_DefaultBox.Set(m_DefaultMin, m_DefaultMax);
}

ui_item_model::~ui_item_model()
{
    // The resource manager may already have shut down when this object is destroyed.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.UnlockRHandle(&m_hGeometry);
        g_RscMgr.ReleaseRHandle(&m_hGeometry);
    }
}

void ui_item_model::Setup(f32 Left, f32 Top, f32 Right, f32 Bottom, const char* pGeometry, view* pView)
{
    m_pView = pView;
    m_SpinAngle = 0;
    m_SpinSpeed = UI_ITEM_SPIN_SPEED;
    m_DefaultMin = vector3(-25, -100, -25);
    m_DefaultMax = vector3(25, 150, 25);
    m_DefaultBox.Set(m_DefaultMin, m_DefaultMax);
    // SetItem leaves the spin alone, so calling it directly swaps the item without restarting the
    // turn.
    SetItem(Left, Top, Right, Bottom, pGeometry);
}

void ui_item_model::SetItem(f32 Left, f32 Top, f32 Right, f32 Bottom, const char* pGeometry)
{
    m_Left = Left, m_Top = Top, m_Right = Right, m_Bottom = Bottom;
    m_pGeometryPath = pGeometry;
    g_RscMgr.SetRHandleName(&m_hGeometry, pGeometry);
}

void ui_item_model::Render()
{
    // The world matrix lives in the frame's scratch memory: no allocation.
    matrix4* pWorld = nullptr;
    // The 64 spare bytes leave room to round up to a multiple of 64: 0x1010 becomes 0x1040.
    if (void* p = smem_Alloc(static_cast<s32>(sizeof(matrix4)) + 64))
        pWorld = reinterpret_cast<matrix4*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
    matrix4 Local;
    // Without scratch memory the matrix sits on the stack, which is enough because the tasks are
    // flushed before this method returns.
    if (!pWorld)
        pWorld = &Local;
    pWorld->Identity();

    m_RI.Reset();
    m_RI.m_Flags |= RI_FLAG_OWN_TRANSFORM;
    m_RI.SetBBox(&m_DefaultBox);
    m_RI.m_pGeom = static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&m_hGeometry));
    m_RI.m_pMatrices = pWorld;
    m_RI.m_nMatrices = 1;
    m_RI.SetColor(qcolor(200, 200, 200, 255));
    if (!m_RI.m_pGeom || !m_pView)
    {
        g_RscMgr.UnlockRHandle(&m_hGeometry);
        return;
    }
    const bbox& Box = m_RI.m_pGeom->GetBBox();
    const vector3 Centre = (Box.Min + Box.Max) * 0.5f;
    const f32 Radius = (Box.Max - Box.Min).Length() * 0.5f * 1.25f;
    // A half diagonal of 100 gives a radius of 125 and a distance of about 216.5.
    const f32 Distance = Radius / s_ItemTan30;
    m_LastDistance = Distance;

    view& V = *m_pView;
    V.SetViewport(static_cast<s32>(m_Left), static_cast<s32>(m_Top), static_cast<s32>(m_Right),
                  static_cast<s32>(m_Bottom));
    V.SetZLimits(0.1f, 1000.0f);
    V.SetXFOV(1.0471976f);
    V.SetPosition(vector3(Distance, 0, 0));
    V.LookAtPoint(Centre, VIEW_SPACE_WORLD);
    m_SpinAngle += m_SpinSpeed;
    V.OrbitPoint(Centre, Distance, 0.0f, m_SpinAngle * 3.1415927f * 0.0055555557f);
    // The angle wraps after it is used, so 360 is drawn and the next frame starts again from 0
    // plus one step.
    if (m_SpinAngle >= 360.0f)
        m_SpinAngle = 0.0f;

    eng_SetViewport(V);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    // Clears depth alone, so the picture already behind the item stays and its old depths cannot
    // hide the item.
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        pDev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    g_MaterialMgr.BeginFrame();
    g_RenderTaskMgr.BeginFrame();
    m_RI.Render(this);
    // Must come before the unlock below, while the geometry and the matrix are still held.
    g_RenderTaskMgr.FlushAll();
    g_MaterialMgr.ClearActiveMaterial();
    g_RscMgr.UnlockRHandle(&m_hGeometry);

    // Back to the whole screen; slot 0 keeps the item's camera until the frame loop sets its own.
    view Full = *eng_GetView(0);
    eng_MaximizeViewport(Full);
    eng_SetViewport(Full);
}
