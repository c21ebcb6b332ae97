// LevelStormBreak: the final battle. Besides its packages it owns the two
// siege catapults, wires them to their objects and targets, runs them every
// frame and saves them after the level's own record. Main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"

class catapult_ctrl;

class LevelStormBreak : public level
{
public:
    explicit LevelStormBreak(const level_row* pRow);
    ~LevelStormBreak() override;
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    catapult_ctrl* GetCatapult(s32 i) { return (i == 0) ? m_pCatapult1 : (i == 1) ? m_pCatapult2 : nullptr; }

private:
    catapult_ctrl* m_pCatapult1;
    catapult_ctrl* m_pCatapult2;
};
