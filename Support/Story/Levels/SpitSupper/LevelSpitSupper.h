// LevelSpitSupper: the troll camp. Besides its packages it runs a rainy
// night with random lightning until the player enters the wet trigger: a
// bolt strikes, a landslide follows, the rain stops and over 20 s the fog
// and the wet rocks turn to their dry night look while cicadas fade in. The
// trolls' wallet (a switch) ends the chapter after the victory cue. Made by
// the level table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "q_color.h"

constexpr s32 SPITSUPPER_WET_MATERIALS = 3;
constexpr f32 SPITSUPPER_FADE_TIME = 20.0f;
constexpr f32 SPITSUPPER_CICADAS = 0.1f;
constexpr f32 SPITSUPPER_FOG_START = 2000.0f;
constexpr f32 SPITSUPPER_FOG_END = 13000.0f;

class LevelSpitSupper : public level
{
public:
    explicit LevelSpitSupper(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    qbool IsStruck() const { return m_bStruck; }
    qbool IsFading() const { return m_bFading; }
    f32 GetLightningTimer() const { return m_LightningTimer; }
    u32 GetCicadas() const { return m_Cicadas; }
    static const qcolor& TargetFog();
    static const char* WetMaterial(s32 i); // 0 to SPITSUPPER_WET_MATERIALS - 1, else null

private:
    void ApplyStruckLook();
    void SetWet(f32 c); // the wet materials' parameter: saved at 0, target 0.0 at 1

    guid m_WetTrigger;
    qbool m_bStruck, m_bFading;
    f32 m_StrikeTime;
    f32 m_FogStart, m_FogEnd;
    qcolor m_FogColor;
    s32 m_Wet[SPITSUPPER_WET_MATERIALS];
    f32 m_WetParam[SPITSUPPER_WET_MATERIALS];
    f32 m_LightningTimer;
    u32 m_Cicadas;
    guid m_Wallet;
    s32 m_WalletCount;
};
