// The legal screen: "UI/LegalScreen_pc.qbmp" shown for five seconds before the
// logo movies, scaled to fill the window at its 4:3 shape. Input is ignored for the first two seconds so a key held from
// start-up cannot skip it; the quit message ends it and the program. A test
// run counts those seconds in drawn frames, as its recorded clocks do.

#include "Apps/Tolvane/DebugScreen.h"
#include "Apps/Tolvane/Main.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"

#include "q_debug.h"
#include "q_bitmap.h"
#include "q_string.h"
#include "q_threads.h"
#include "q_time.h"

#include <algorithm>
#include <cmath>

void legal_GetPlacement(f32* pX, f32* pY, f32* pW, f32* pH)
{
    // The picture is made for the UI's 640 x 480 virtual screen: drawn at
    // that size it would be a small box in a larger window, so it is scaled
    // to the largest 4:3 rectangle the window holds, centred (bars left and
    // right, or above and below, stay black).
    s32 ScreenW = 0, ScreenH = 0;
    eng_GetRes(&ScreenW, &ScreenH);
    if (ScreenW <= 0 || ScreenH <= 0)
    {
        *pX = static_cast<f32>(ui_VirtualToScreenX(0));
        *pY = static_cast<f32>(ui_VirtualToScreenY(0));
        *pW = 640.0f;
        *pH = 480.0f;
        return;
    }
    const f32 Scale = std::min(static_cast<f32>(ScreenW) / 640.0f, static_cast<f32>(ScreenH) / 480.0f);
    *pW = 640.0f * Scale;
    *pH = 480.0f * Scale;
    *pX = std::floor((static_cast<f32>(ScreenW) - *pW) * 0.5f);
    *pY = std::floor((static_cast<f32>(ScreenH) - *pH) * 0.5f);
}

namespace
{
constexpr f32 LEGAL_SECONDS = 5.0f;       // how long the screen shows
constexpr f32 LEGAL_DEAF_SECONDS = 2.0f;  // input is ignored before this
constexpr f32 LEGAL_COUNTED_FPS = 30.0f;  // a counted screen's frames a second
constexpr f32 LEGAL_DRAW_SLICE_MS = 20.0f; // the draw-state list's part of a frame once input is read
} // namespace

bool ShowLegalScreen(bool bCounted)
{
    view View;
    debugscreen_SetupView(View);

    qbitmap Bitmap;
    bool bLoaded = false;
    const qstring Path = g_RscMgr.MakePath("LegalScreen_pc.qbmp", "UI");
    if (Path.GetLength() > 0 && Bitmap.Load(Path.Get()))
    {
        bLoaded = true;
        vram_Register(&Bitmap);
    }
    else
        q_DebugMsg("ShowLegalScreen: \"%s\" is missing or refused; the screen is shown black\n",
                   Path.GetLength() > 0 ? Path.Get() : "UI/LegalScreen_pc.qbmp");

    bool bQuit = false;
    bool bDone = false;
    qtimer Timer;
    Timer.Reset();
    Timer.Start();
    // The screen's clock: the real one, or the frames drawn so far.
    s32 FramesDrawn = 0;
    bool bKnownStates = !bCounted; // the draw-state list has records to draw
    const auto Seconds = [&] { return bCounted ? f32(FramesDrawn) / LEGAL_COUNTED_FPS : Timer.ReadSec(); };
    if (bCounted)
        gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_NO_RASTER);
    f32 LastFrameMs = -static_cast<f32>(MAIN_FRAME_MS);
    while (Seconds() < LEGAL_SECONDS && !bDone)
    {
        // The picture does not change: frames are capped as the level's
        // are, where a flip that does not wait for the display (a headless
        // or unsynchronised window) would redraw it on a whole core.
        const s32 SleepMs = bCounted ? 0 : main_FrameCapSleepMs(Timer.ReadMs() - LastFrameMs);
        if (SleepMs > 0)
            q_DelayThread(SleepMs);
        LastFrameMs = Timer.ReadMs();

        eng_MaximizeViewport(View);
        eng_SetView(View, 0);
        eng_ActivateView(0);
        eng_SetBackColor(0xFF000000u);
        eng_RequestClear();

        if (eng_Begin("Legal"))
        {
            draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
            if (bLoaded)
                draw_SetTexture(Bitmap);
            f32 X = 0.0f, Y = 0.0f, W = 0.0f, H = 0.0f;
            legal_GetPlacement(&X, &Y, &W, &H);
            draw_Sprite(vector3(X, Y, 0.0f), vector2(W, H), qcolor(255, 255, 255, 255));
            draw_End();
            eng_End();
            if (g_UiMgr != nullptr)
                g_UiMgr->Render();
            eng_PageFlip();
        }
        // With the picture up, the driver builds what the levels' opening
        // views drew in earlier runs (a test run's levels draw none): at
        // first until the screen reads input, then a slice of each frame, so
        // the screen answers a key as it does without a list; what its time
        // does not reach is passed over for this start.
        // A drawing that runs past the first two seconds (it fills them on
        // a loaded machine) keeps the frame's read among them: what was
        // pressed while it drew was pressed in those seconds.
        const bool bDeafBeforeDrawing = Seconds() <= LEGAL_DEAF_SECONDS;
        const bool bDrew = bKnownStates;
        if (bKnownStates)
            bKnownStates = main_DrawKnownStates(FramesDrawn == 0 ? LEGAL_DEAF_SECONDS * 1000.0f - Timer.ReadMs()
                                                                 : LEGAL_DRAW_SLICE_MS);
        FramesDrawn++;

        debugscreen_CallFrameHook();
        // The devices are read in every frame, the first two seconds' too,
        // where what they say is dropped: a press made then is taken by its
        // read, never counted later.
        const s32 bChanged = input_UpdateState();
        if (Seconds() > LEGAL_DEAF_SECONDS && !(bDrew && bDeafBeforeDrawing))
        {
            // The update reports no change in the frame the quit message
            // arrives (and after it), so the quit message is tested on its own.
            if (input_IsPressed(INPUT_MSG_EXIT))
            {
                bDone = true;
                bQuit = true;
            }
            else if (bChanged && (input_WasPressed(INPUT_KBD_RETURN) || input_WasPressed(INPUT_KBD_SPACE) ||
                                  input_IsPressed(INPUT_PC_BTN_6)))
            {
                bDone = true;
            }
        }
    }

    if (bCounted)
        gldev_SetDrawMode(g_EngState.pd3dDevice, GLDEV_DRAW_FULL);
    else
        main_EndKnownStates();
    if (bLoaded)
        vram_Unregister(&Bitmap);
    Bitmap.Kill();
    return bQuit;
}
