// ElfCommonAttackState: the common elf guard's melee attack. It fights as the
// melee attack state does and, each time it becomes the elf's state, tells
// the guards of its post (a list from the level) about its target, so a whole
// post turns on an intruder one guard spotted. Factory key
// "ElfCommonAttackState", state name "ElfCommonAttack". Main thread only.
#pragma once

#include "Support/NPC/AI/AttackState.h"

#include <vector>

class ElfCommonAttackState : public AttackState
{
public:
    using AttackState::AttackState;

    // The alarm, then the melee attack state's reset.
    void Reset() override;
    void ReadSettings(bin_in& In) override;

    const std::vector<guid>& GetGuardElves() const { return m_GuardElves; }

protected:
    std::vector<guid> m_GuardElves; // in the order read; appended to by each read
};
