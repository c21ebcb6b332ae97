// boulder_run (type 9 "BoulderRun"): animated level geometry (a rolling
// boulder) that plays a list of animations one after the other, each for a
// fixed time, once or in a loop, hurts what its box touches while it plays,
// and casts a disc shadow on the ground beneath it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 BOULDER_RUN_ATTR = 0x1101;
constexpr s32 BOULDER_RUN_MAX_ANIMS = 256; // a longer list is refused
constexpr s32 BOULDER_RUN_NAME_SIZE = 512; // 511 characters

class boulder_run : public rigid_instance
{
public:
    boulder_run();
    ~boulder_run() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    // Fields, for tests and tools.
    qbool IsRunning() const { return m_bRunning ? TRUE : FALSE; }
    qbool IsContinuous() const { return m_bContinuous ? TRUE : FALSE; }
    s32 GetCurrentIndex() const { return m_CurrentIndex; }
    f32 GetCountdown() const { return m_Countdown; }
    f32 GetTimerOffset() const { return m_TimerOffset; }
    f32 GetAnimationTime() const { return m_AnimationTime; }
    const std::vector<std::string>& GetNames() const { return m_Names; }
    s32 GetShadowDecal() const { return m_ShadowDecal; }

private:
    void SetNameCount(s32 n);
    void UpdateShadow();

    s32 m_bRunning;
    s32 m_bContinuous;
    std::vector<std::string> m_Names;
    f32 m_AnimationTime;
    f32 m_TimerOffset;
    f32 m_Countdown;
    s32 m_CurrentIndex;
    f32 m_PainRadius;
    f32 m_PainDamage;
    s32 m_ShadowDecal;
    rhandle m_hShadowTexture;
};
