// Stand-in for the HUD, subtitles, UI effects and the loading screen until
// they land: the HUD keeps its visibility and fade values (the level cycle
// starts and waits for fades) and nothing advances or draws.
#include "Support/UI/Hud.h"

hud g_Hud;
UIFXMgr g_UIFXMgr;
subtitle_mgr g_SubtitleMgr;

void hud::OnAdvanceLogic(f32) {}
void UIFXMgr::OnAdvanceLogic(f32) {}
void UIFXMgr::Kill() {}
void LoadScreen::Init() {}
void LoadScreen::Render() {}
void LoadScreen::Kill() {}

u32 hud::LoadTextures()
{
    return 0;
}

void hud::Kill() {}
void hud::LoadLevelMeters() {}
void hud::UnloadLevelMeters() {}
void hud::InitHudRIPool() {}
void hud::KillHudRIPool() {}
void hud::BlackOutScreen() {}
void hud::UpdateMarkers() {}
void hud::Render() {}

void hud::SetVisible(qbool bVisible)
{
    m_bVisible = bVisible;
}

void hud::StartFade(qbool bToward, const qcolor& Color, f32 Rate)
{
    m_FadeColor = Color;
    m_FadeRate = bToward ? Rate : -Rate;
}

void UIFXMgr::PostHudRender() {}

void subtitle_mgr::OnAdvanceLogic(f32) {}
void subtitle_mgr::Render() {}
