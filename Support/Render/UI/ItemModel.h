// ui_item_model: one rigid item turning inside a rectangle of a 2-D screen,
// drawn at once with its own view in the middle of the owner screen's
// drawing (quest-item pop-up, inventory). Owned by its screen, never by the
// object manager. Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "q_types.h"
#include "q_vector.h"

class view;

constexpr f32 UI_ITEM_SPIN_SPEED = 5.0f; // degrees per drawn frame

class ui_item_model : public object
{
public:
    ui_item_model();
    ~ui_item_model() override;

    // Rectangle in pixels, geometry path (kept, owned by the caller), the caller's view.
    void Setup(f32 Left, f32 Top, f32 Right, f32 Bottom, const char* pGeometry, view* pView);
    // A new item and rectangle; the angle, speed and view stay.
    void SetItem(f32 Left, f32 Top, f32 Right, f32 Bottom, const char* pGeometry);
    // Draws the item turned one step further (once per frame while shown).
    void Render() override;

    f32 GetSpinAngle() const { return m_SpinAngle; }
    f32 GetSpinSpeed() const { return m_SpinSpeed; }
    void SetSpinSpeed(f32 DegreesPerFrame) { m_SpinSpeed = DegreesPerFrame; }
    // The eye's distance from the box centre used by the last Render.
    f32 GetLastDistance() const { return m_LastDistance; }

private:
    f32 m_SpinAngle;
    f32 m_SpinSpeed;
    f32 m_Left, m_Top, m_Right, m_Bottom;
    const char* m_pGeometryPath;
    rhandle m_hGeometry;
    view* m_pView;
    vector3 m_DefaultMin, m_DefaultMax;
    bbox m_DefaultBox;
    RigidRI m_RI;
    f32 m_LastDistance;
};
