// LevelGloamwald: the forest chapter. Besides its packages, in a demo game it
// shows the help hint once no cinema runs any more and ends the chapter
// once the fifth quest is completed. Made by the level table; main thread
// only.
#pragma once

#include "Support/Characters/Level/Level.h"

constexpr s32 GLOAMWALD_END_QUEST = 5;

class LevelGloamwald : public level
{
public:
    explicit LevelGloamwald(const level_row* pRow) : level(pRow), m_bHint(FALSE), m_bEnded(FALSE) {}
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;

    qbool IsHintArmed() const { return m_bHint; }
    // Init arms the hint from the front end's new-game mark; tests arm it here.
    void ArmHint(qbool bOn) { m_bHint = bOn; }
    qbool IsEndRequested() const { return m_bEnded; }

private:
    qbool m_bHint;
    qbool m_bEnded;
};
