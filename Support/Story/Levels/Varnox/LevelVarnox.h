// LevelVarnox: the dragon's mountain chapter. Besides its packages it plays
// the chapter's ambience, plays the narrated page turn once when the player
// reaches the phase-3 starting spot, and starts the gold cinema once when the
// player first slides. Made by the level table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"

// The page turn in the middle of the chapter: its movie and its narrator's
// line in the page turns' subtitle package.
constexpr const char* VARNOX_PAGE_TURN_MOVIE = "PageTurn_13";
constexpr const char* VARNOX_PAGE_TURN_LINE = "Narrator_PT13";

// What the chapter reaches outside the level scripts: the page turn's whole
// sequence (layers suspended, sounds and music paused, the narrated movie
// through the front end's movie loop, everything back) and whether the
// player slides. The program installs them; without them the page turn only
// counts as done and the player never slides.
struct varnox_hooks
{
    void (*PageTurn)();
    qbool (*IsPlayerSliding)();
};
void varnox_SetHooks(const varnox_hooks* pHooks); // null restores the defaults
const varnox_hooks& varnox_GetHooks();
const varnox_hooks& varnox_GetDefaultHooks();

class LevelVarnox : public level
{
public:
    explicit LevelVarnox(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    qbool IsPageTurnDone() const { return m_bPageTurn; }
    qbool IsGoldCinemaDone() const { return m_bGold; }
    u32 GetAmbience() const { return m_Ambience; }

private:
    u32 m_Ambience;
    guid m_Spot;
    qbool m_bPageTurn;
    qbool m_bGold;
};
