// The giant spider boss waiting on its web: it hangs 500 cm up playing
// "HangingIdle" while its minions fight, and asks for its attack state once
// every minion is dead (at once when it has none). Factory key
// "BossSpiderIdle". Main thread only.
#pragma once

#include "Support/NPC/AI/AIState.h"

#include <vector>

enum : s32
{
    BOSSSPIDERIDLE_IDLE = 5,
    BOSSSPIDERIDLE_ANIMATING = 6,
};

// How far above its position the spider hangs.
constexpr f32 BOSSSPIDERIDLE_HANG_HEIGHT = 500.0f;

class BossSpiderIdleState : public AIState
{
public:
    BossSpiderIdleState(const char* pName, StateController* pController);

    void Reset() override;
    // Puts the hanging height back on the animation player when an animation start cleared it.
    void Hang();
    s32 UpdatePhase(f32 Dt, s32 Proposed) override;
    void EnterPhase(s32 Phase) override;
    s32 FilterStateChange(s32 Proposed) override;
    const char* GetPhaseName(s32 Phase) override;
    qbool IsCombatState() override { return FALSE; }
    qbool IsAware() override { return FALSE; }
    void RenderDebug() override;
    void OnAnimEvent(const anim_event* pEvent, const vector3& Position) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    const std::vector<guid>& GetMinions() const { return m_Minions; }
    // The list's new length: zero GUIDs appended or the last ones dropped (a negative count is 0, at most 64).
    void SetMinionCount(s32 Count);

    f32 m_IdleAnimDelay;
    guid m_FollowThisGuid;

private:
    vector3 m_DebugEventPosition;
    f32 m_IdleTimer;
    std::vector<guid> m_Minions;
};
