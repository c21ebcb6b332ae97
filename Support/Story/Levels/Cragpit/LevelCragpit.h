// LevelCragpit: the troll cave. Besides its packages it waits for the player
// to use the troll door's lock: without the troll key the hero says his
// line; with it the door unlocks, the victory cue plays and the chapter
// ends. Made by the level table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"

constexpr s32 CRAGPIT_TROLL_KEY = 59; // the inventory item of the troll key

class LevelCragpit : public level
{
public:
    explicit LevelCragpit(const level_row* pRow) : level(pRow), m_Lock(0), m_LastCount(0) {}
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;

private:
    guid m_Lock;
    s32 m_LastCount;
};
