// Switch (type 51 "Switch"): a lever the player uses, a thrown stone can flip
// and scripts and AI actions read or set. It keeps an on/off state, runs its
// lever animation forward when on and back when off, and on every flip raises
// "OnSwitched", sends the AI event Switch Hit, plays "MineTrackLever" and
// toggles its targets. ToggleDelay guards the player's use; -1 makes the
// switch usable once. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 SWITCH_ATTR = 0x1202;
constexpr s32 SWITCH_MAX_TARGETS = 1024; // a larger target table is refused

enum : u32
{
    SWITCH_ON = 0x02,
    SWITCH_ROCK_CAN_TRIGGER = 0x04,
    SWITCH_REVERSE_ANIM_FOR_OFF = 0x08,
    SWITCH_TARGET_LOOPS = 0x10,
    SWITCH_SYNCED = 0x20,
};

class Switch : public rigid_instance
{
public:
    Switch();
    ~Switch() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;

    qbool IsOn() const { return (m_Flags & SWITCH_ON) ? TRUE : FALSE; }
    void SetOn(qbool bOn);
    void Toggle();
    qbool CanToggle() const;
    qbool RockCanTrigger() const { return (m_Flags & SWITCH_ROCK_CAN_TRIGGER) ? TRUE : FALSE; }
    void SyncTargets();

    // Fields, for tests and tools.
    u32 GetFlags() const { return m_Flags; }
    f32 GetToggleDelay() const { return m_ToggleDelay; }
    f32 GetTimeSinceToggle() const { return m_TimeSinceToggle; }
    s32 GetToggleCount() const { return m_ToggleCount; }
    s32 GetTargetCount() const { return m_TargetCount; }
    guid GetTarget(s32 i) const { return (i >= 0 && i < m_TargetCount) ? m_pTargets[i] : 0; }
    void SetTargets(const guid* pTargets, s32 Count);

private:
    void FreeTargets();

    u32 m_Flags;
    f32 m_ToggleDelay;
    f32 m_TimeSinceToggle;
    s32 m_ToggleCount;
    s32 m_TargetCount;
    guid* m_pTargets;
};
