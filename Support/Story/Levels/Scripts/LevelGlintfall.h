// LevelGlintfall: the sword-finding chapter. Besides its packages it draws
// the mine cart rider's prompt, lets three driverless carts hurt the player
// and swing the seven track gates open, ends the ride at unload and parks the
// ride's cart after a saved state is loaded. Main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "q_vector.h"

constexpr s32 GLINTFALL_CARTS = 3;
constexpr s32 GLINTFALL_GATES = 7;

class LevelGlintfall : public level
{
public:
    explicit LevelGlintfall(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void PostHudRender() override;
    void Advance(f32 Seconds) override;
    void Load(bitstream& BS) override;

    // The prompt's string key for the ride's state now (NULL: none).
    static const char* PromptKey();
    // Swings gate i when P is near it and its 5 s have run; true when it swung.
    qbool GateTest(s32 Gate, const vector3& P);
    f32 GetGateTimer(s32 i) const { return (i >= 0 && i < GLINTFALL_GATES) ? m_GateTimer[i] : 0.0f; }
    f32 GetPainTimer(s32 i) const { return (i >= 0 && i < GLINTFALL_CARTS) ? m_PainTimer[i] : 0.0f; }
    s32 GetSwings() const { return m_Swings; }

private:
    guid m_Cart[GLINTFALL_CARTS];
    f32 m_PainTimer[GLINTFALL_CARTS];
    guid m_Gate[GLINTFALL_GATES];
    f32 m_GateTimer[GLINTFALL_GATES];
    s32 m_Swings; // gates swung since Init (the automated runs report it)
};
