// web_line (object type 56 "WebLine"): one spider-web strand drawn as a glowing
// ribbon that grows from an origin toward a target over a given time and ends
// in a splat at the target. A rigid instance that draws only the strand; a
// placed web line is inert until something fills its strand. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 WEB_LINE_ATTR_BITS = 0x200;

class web_line : public rigid_instance
{
public:
    web_line();
    ~web_line() override;

    void Render() override;
    void DrawLine();
    void DrawSplat(u8 Alpha);

    // The strand's tip: origin + unit direction x (elapsed / total, at most 1) x length.
    vector3 GetTip() const;

    s32 m_State;
    vector3 m_Rim[8];
    f32 m_ConeLength;
    vector3 m_Target;
    f32 m_TotalTime;
    f32 m_Elapsed;
    qbool m_bSplat;
    vector3 m_Origin;

protected:
    rhandle m_hStrandTex;
    rhandle m_hSplatTex;
};
