// breakaway (type 33 "Breakaway"): level geometry that gives way under the
// player: once stood on it waits its collapse delay, plays its collapse
// animation and disappears one second before the animation ends. Main thread
// only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 BREAKAWAY_ATTR = 0x801202;

class breakaway : public rigid_instance
{
public:
    breakaway();
    ~breakaway() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    // The player stands on it: the countdown starts (once).
    void StartCollapse() { m_bCollapsing = 1; }
    // "HIDDEN", "ANIMATING" or "BREAKAWAY".
    const char* GetStateName() const;

    f32 GetCollapseDelay() const { return m_CollapseDelay; }
    qbool IsCollapsing() const { return m_bCollapsing ? TRUE : FALSE; }
    f32 GetElapsed() const { return m_Elapsed; }

private:
    f32 m_CollapseDelay;
    s32 m_bCollapsing;
    f32 m_Elapsed;
};
