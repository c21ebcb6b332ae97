// The screens' answers to the camera below them: the HUD's full-screen fade,
// iris wipe, crosshair, invisibility overlay and meters, and the subtitles,
// installed as the camera's screen hooks.
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/Subtitles.h"

namespace
{
const camera_screen_hooks s_HudCameraHooks = {
    []() { return g_Hud.GetFadeLevel(); },
    [](qbool bToColor, const qcolor& Color, f32 Rate) { g_Hud.StartFade(bToColor, Color, Rate); },
    [](const char* pKey, f32 MinSeconds) { g_SubtitleMgr.StartSubTitle(pKey, MinSeconds, 1); },
    [](s32 Mode) { g_Hud.SetCrosshair(Mode); },
    [](f32 Strength) { g_Hud.SetInvisibleEffect(Strength); },
    [](qbool bOpen, f32 Seconds, const qcolor& Color) { g_Hud.RunIrisWipe(bOpen, Seconds, Color); },
    []() { g_Hud.HideMeters(); },
};
} // namespace

void hud_InstallCameraHooks() { camera_SetScreenHooks(&s_HudCameraHooks); }
