// Stand-in for the HUD, subtitles, UI effects and the UI manager's start-up
// until the UI code lands: the HUD keeps its fade values (the level cycle
// starts and waits for fades) and draws nothing.
#include "Support/UI/Hud.h"
#include "Support/UI/UIManager.h"

subtitle_mgr g_SubtitleMgr;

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

void hud::StartFade(qbool bToward, const qcolor& Color, f32 Rate)
{
    m_FadeColor = Color;
    m_FadeRate = bToward ? Rate : -Rate;
}

void UIFXMgr::PostHudRender() {}

void subtitle_mgr::OnAdvanceLogic(f32) {}
void subtitle_mgr::Render() {}

void ui_manager::SetFontFace(const char*, s32) {}

u32 ui_manager::Init()
{
    return 0;
}

qbool ui_manager::ProcessInput(f32)
{
    return FALSE;
}
