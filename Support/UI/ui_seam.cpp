// Stand-in until the HUD and UI land: nothing to advance or draw.
#include "Support/UI/Hud.h"

hud g_Hud;
UIFXMgr g_UIFXMgr;

void hud::OnAdvanceLogic(f32) {}
void UIFXMgr::OnAdvanceLogic(f32) {}
void UIFXMgr::Kill() {}
void LoadScreen::Init() {}
void LoadScreen::Render() {}
void LoadScreen::Kill() {}
