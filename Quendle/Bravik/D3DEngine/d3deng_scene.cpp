// Scene begin/end and the page flip with its frame statistics, render size and
// viewports, display gamma, mouse state and cursor, and screen captures
// (screenshots and save-game thumbnails). Main thread only.
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/Linux/d3dx8_tex.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_safefile.h"
#include "q_userfolder.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

// ---- scene -------------------------------------------------------------------------

s32 eng_Begin(const char* pTaskName)
{
    eng_state& E = g_EngState;
    if (!E.bDeviceReady || !E.pd3dDevice)
        return 0;
    if (E.bTaskOpen)
        eng_DebugPrintf("Nested begin scene (current %s, last %s)", pTaskName ? pTaskName : "Unspecified",
                        E.pLastTask ? E.pLastTask : "Unspecified");
    E.pLastTask = pTaskName;

    if (!E.bInScene)
    {
        // The window's drawable is the back buffer: when its size and the
        // device's disagree (a size the window system would not give, a size
        // message left out), the device takes the drawable's size, so the
        // picture is neither cropped nor the pointer off its controls.
        if (!E.bResetPending && E.Window && E.bOwnWindow)
        {
            s32 W = 0, H = 0;
            gldisplay_GetClientSize(E.Window, &W, &H);
            if (W > 0 && H > 0 && ((u32)W != E.Params.BackBufferWidth || (u32)H != E.Params.BackBufferHeight))
            {
                q_DebugMsg("eng_Begin: the window's drawable is %d x %d, the device %u x %u: reset\n", W, H,
                           E.Params.BackBufferWidth, E.Params.BackBufferHeight);
                E.PendingParams = E.Params;
                E.PendingParams.BackBufferWidth = (u32)W;
                E.PendingParams.BackBufferHeight = (u32)H;
                E.bResetPending = 1;
            }
        }
        if (E.bResetPending && !OnUserReset())
            return 0;
        IDirect3DDevice8* pDev = E.pd3dDevice;
        HRESULT hr = pDev->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST)
        {
            eng_DeviceLost();
            return 0;
        }
        if (hr == D3DERR_DEVICENOTRESET)
        {
            if (FAILED(pDev->Reset(&E.Params)))
            {
                q_DebugMsg("Failed to reset device\n");
                sched_yield();
                return 0;
            }
            eng_DeviceRestored();
        }
        else if (FAILED(hr))
        {
            q_DebugMsg("Unexpected result from TestCooperativeLevel: %08x\n", (u32)hr);
            return 0;
        }
        if (E.Params.BackBufferWidth == 0 || E.Params.BackBufferHeight == 0)
            q_DebugMsg("Invalid viewport size\n");
        else
        {
            D3DVIEWPORT8 Vp = {0, 0, E.Params.BackBufferWidth, E.Params.BackBufferHeight, 0.0f, 1.0f};
            pDev->SetViewport(&Vp);
        }
        D3DCOLOR Back = D3DCOLOR_ARGB(E.BackColor[3], E.BackColor[2], E.BackColor[1], E.BackColor[0]);
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Back, 1.0f, 0);
        if (FAILED(pDev->BeginScene()))
        {
            q_DebugMsg("BeginScene failed\n");
            return 0;
        }
        eng_ResetPassDraws();
        E.bInScene = 1;
    }
    E.bTaskOpen = 1;
    draw_ClearL2W();
    return 1;
}

void eng_End()
{
    g_EngState.bTaskOpen = 0;
}

s32 eng_IsTaskOpen()
{
    return g_EngState.bTaskOpen;
}

void text_BeginRender()
{
    if (!g_EngState.bInScene && eng_Begin("text_BeginRender"))
        eng_End();
}

void eng_DrawText(const char* pText, s32 Length, s32 Left, s32 Top, u32 Color)
{
    if (g_EngState.bInScene)
        draw_SystemText(pText, Length, Left, Top, Color);
}

// The frame ring, the time of this flip and the two stopwatches.
static void engscene_EndFrame(qtimer& FlipTimer)
{
    eng_state& E = g_EngState;
    smem_Toggle();
    qtick Now = q_GetTime();
    E.FrameTimes[E.FrameIndex] = Now - E.LastFlip;
    E.LastFlip = Now;
    E.FrameIndex = (E.FrameIndex + 1) % 8;
    E.FlipMs = FlipTimer.ReadMs();
    E.CPUTimer.Reset();
    E.CPUTimer.Start();
}

// Frames ended by a page flip since start (one per frame, drawn or not).
static u64 s_EngFrameNumber = 0;
static eng_flip_observer s_pFlipObserver = nullptr;

void eng_SetFlipObserver(eng_flip_observer Observer)
{
    s_pFlipObserver = Observer;
}

void eng_SetDisplayLostHandler(eng_display_lost_fn Handler)
{
    gldisplay_SetLostHandler(Handler);
}

u64 eng_GetFrameNumber()
{
    return s_EngFrameNumber;
}

static void engscene_Flip(bool bMulti)
{
    s_EngFrameNumber++;
    eng_state& E = g_EngState;
    if (!E.bDeviceReady || !E.pd3dDevice)
    {
        sched_yield();
        return;
    }
    HWND hWnd = E.Window;
    if (bMulti)
    {
        s32 Index = E.CurrentWindow >= 0 ? E.CurrentWindow : 0;
        hWnd = E.Windows[Index];
        gldisplay_GetWindowRect(hWnd, &E.ClientRect);
    }
    E.CPUMs = E.CPUTimer.ReadMs();
    qtimer FlipTimer;
    FlipTimer.Start();

    if (!E.bInScene)
    {
        const char* pTask = bMulti ? "d3deng_PageFlip" : "eng_PageFlip";
        if (eng_Begin(pTask))
            eng_End();
        if (!E.bInScene)
            return;
    }
    text_Render();
    text_BeginFrame();
    if (bMulti)
        q_printfxy(0, 0, "FPS: %4.2f", (double)eng_GetFPS());
    else if (!E.InfoText.IsEmpty())
    {
        q_printfxy(40, 1, "%s", E.InfoText.Get());
        q_printfxy(40, 2, "FPS: %4.2f", (double)eng_GetFPS());
    }
    E.pd3dDevice->EndScene();
    E.bInScene = 0;
    if (s_pFlipObserver)
        s_pFlipObserver(s_EngFrameNumber - 1);

    if (bMulti || E.Activation != 0)
    {
        if (E.Params.Windowed)
        {
            RECT Src = {0, 0, (s32)E.Params.BackBufferWidth, (s32)E.Params.BackBufferHeight};
            E.pd3dDevice->Present(&Src, nullptr, bMulti ? hWnd : nullptr, nullptr);
        }
        else
            E.pd3dDevice->Present(nullptr, nullptr, bMulti ? E.Window : nullptr, nullptr);
    }
    engscene_EndFrame(FlipTimer);
}

void eng_PageFlip()
{
    if (g_EngState.WindowCount > 1)
    {
        d3deng_PageFlip();
        return;
    }
    engscene_Flip(false);
}

void d3deng_PageFlip()
{
    engscene_Flip(true);
}

void eng_DiscardScene()
{
    eng_state& E = g_EngState;
    if (!E.bInScene || !E.pd3dDevice)
        return;
    E.pd3dDevice->EndScene();
    E.bInScene = 0;
    E.bTaskOpen = 0;
}

f32 eng_GetFPS()
{
    qtick Sum = 0;
    for (qtick t : g_EngState.FrameTimes)
        Sum += t;
    if (Sum <= 0)
        return 0.0f;
    return 8000.0f / (f32)Sum;
}

qtick eng_GetLastFlipTime()
{
    return g_EngState.LastFlip;
}

void eng_PrintFrameStats()
{
    eng_state& E = g_EngState;
    f32 Total = E.CPUMs + E.FlipMs;
    q_DebugMsg("CPU:%1.1f  Pageflip:%1.1f  FPS:%1.1f\n", (double)E.CPUMs, (double)E.FlipMs,
               Total > 0.0f ? (double)(1000.0f / Total) : 0.0);
}

void eng_SetInfoText(const char* pText)
{
    if (pText)
        g_EngState.InfoText = pText;
}

void eng_SetBackColor(u32 Color)
{
    u8* p = g_EngState.BackColor;
    p[0] = (u8)Color;
    p[1] = (u8)(Color >> 8);
    p[2] = (u8)(Color >> 16);
    p[3] = 0;
}

void eng_GetRes(s32* pWidth, s32* pHeight)
{
    eng_state& E = g_EngState;
    if (E.bResetPending)
    {
        *pWidth = (s32)E.PendingParams.BackBufferWidth;
        *pHeight = (s32)E.PendingParams.BackBufferHeight;
    }
    else if (E.Params.BackBufferWidth != 0)
    {
        *pWidth = (s32)E.Params.BackBufferWidth;
        *pHeight = (s32)E.Params.BackBufferHeight;
    }
    else
    {
        *pWidth = *pHeight = 0;
        if (E.Window)
        {
            gldisplay_GetWindowRect(E.Window, &E.ClientRect);
            *pWidth = E.ClientRect.right - E.ClientRect.left;
            *pHeight = E.ClientRect.bottom - E.ClientRect.top;
        }
    }
}

void eng_MaximizeViewport(view& View)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    View.SetViewport(0, 0, W, H);
}

void eng_SetViewport(const view& View)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    s32 L = 0, T = 0, R = 0, B = 0;
    View.GetViewport(&L, &T, &R, &B);
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    s32 VW = engx_Min(R - L, W);
    s32 VH = engx_Min(B - T, H);
    if (VW <= 0 || VH <= 0)
        return;
    D3DVIEWPORT8 Vp = {(u32)L, (u32)T, (u32)VW, (u32)VH, 0.0f, 1.0f};
    pDev->SetViewport(&Vp);
}

void eng_DebugPrintf(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    qfs Text(pFormat, Args);
    va_end(Args);
    q_DebugMsg("%s", Text.Get());
}

void eng_BeginPause()
{
    g_EngState.PauseCount++;
}
void eng_EndPause()
{
    g_EngState.PauseCount--;
}
bool eng_IsPaused()
{
    return g_EngState.PauseCount > 0;
}

// ---- gamma ---------------------------------------------------------------------------

// The ramp goes onto the device only in full screen on a device that can show
// it, and only when the display takes it (some systems refuse gamma ramps);
// otherwise the table is all there is, for the caller to apply.
static bool enggamma_SetRamp(u32 Flags, const D3DGAMMARAMP* pRamp)
{
    eng_state& E = g_EngState;
    if (!E.pd3dDevice || E.Params.Windowed || !(E.Caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) || !E.Window)
        return false;
    if (!gldisplay_SetGammaRamp(E.Window, pRamp))
        return false;
    E.pd3dDevice->SetGammaRamp(Flags, pRamp);
    return true;
}

void eng_RestoreGammaRamp()
{
    eng_state& E = g_EngState;
    if (E.pd3dDevice)
        E.pd3dDevice->SetGammaRamp(D3DSGR_CALIBRATE, &E.StartupRamp);
}

void eng_SetGamma(f32 Gamma)
{
    eng_state& E = g_EngState;
    if (!(Gamma > 0.0f))
        return;
    if (Gamma == 1.0f)
    {
        eng_RestoreGammaRamp();
        E.GammaMode = 0;
        for (s32 i = 0; i < 256; i++)
            E.GammaTable[i] = (u8)i;
    }
    else
    {
        static D3DGAMMARAMP s_Ramp;
        for (s32 i = 0; i < 256; i++)
        {
            f64 c = pow((f64)i / 255.0, 1.0 / (f64)Gamma);
            u16 v = (u16)(c * 65535.0);
            s_Ramp.red[i] = s_Ramp.green[i] = s_Ramp.blue[i] = v;
            E.GammaTable[i] = (u8)(c * 255.0);
        }
        E.GammaMode = enggamma_SetRamp(D3DSGR_NO_CALIBRATION, &s_Ramp) ? 1 : 3;
    }
    E.Gamma = Gamma;
}

void eng_SetGammaTable(const u32* pColors)
{
    eng_state& E = g_EngState;
    if (!pColors)
        return;
    static D3DGAMMARAMP s_Ramp;
    for (s32 i = 0; i < 256; i++)
    {
        u32 c = pColors[i];
        s_Ramp.red[i] = (u16)(((c >> 16) & 0xFF) * 257);
        s_Ramp.green[i] = (u16)(((c >> 8) & 0xFF) * 257);
        s_Ramp.blue[i] = (u16)((c & 0xFF) * 257);
        E.GammaTable[i] = (u8)(c & 0xFF);
    }
    E.GammaMode = enggamma_SetRamp(D3DSGR_CALIBRATE, &s_Ramp) ? 1 : 3;
}

f32 eng_GetGamma()
{
    return g_EngState.Gamma;
}

const u8* eng_GetGammaTable()
{
    return g_EngState.GammaMode == 3 ? g_EngState.GammaTable : nullptr;
}

// ---- mouse and cursor ------------------------------------------------------------------

void eng_UpdateCursorClip()
{
    eng_state& E = g_EngState;
    if (!E.Window)
        return;
    gldisplay_SetCursorClip(E.Window, E.bOwnWindow && E.Activation == 2);
}

void eng_SetMouseMode(s32 Mode)
{
    g_EngState.MouseMode = Mode;
}

// The recorded pointer of input playback (see eng_SetPlaybackPointer).
static bool s_bPlaybackPointer = false;
static u64 s_PlaybackMoveFrame = 0;

qtick eng_GetTimeSinceMouseMove()
{
    // A recorded run is frame-exact: the time since the pointer's last move is
    // counted in page flips at 60 a second, not read off the clock, so a slow
    // or loaded machine sees the same moves as a fast one. While a run plays
    // without a pointer the window's cursor is not read, so it has not moved.
    if (s_bPlaybackPointer)
        return qtick(eng_GetFrameNumber() - s_PlaybackMoveFrame) * q_GetTicksPerSecond() / 60;
    if (input_IsPlayback())
        return q_GetTicksPerSecond() * 3600;
    return q_GetTime() - g_EngState.LastMouseMove;
}

void eng_ShowCursor(bool bShow)
{
    eng_state& E = g_EngState;
    if (!bShow && !E.bCursorHidden)
    {
        E.bCursorHidden = 1;
        gldisplay_ShowSystemCursor(false);
        if (E.pd3dDevice)
            E.pd3dDevice->ShowCursor(1);
    }
    else if (bShow && E.bCursorHidden)
    {
        E.bCursorHidden = 0;
        gldisplay_ShowSystemCursor(true);
        if (E.pd3dDevice)
            E.pd3dDevice->ShowCursor(1);
    }
}

// The recorded pointer of input playback: while it is on, the window's cursor
// is not read and a move (or the pointer's first placing) counts as the
// pointer's last move, at this frame. True when the pointer moved.
bool eng_SetPlaybackPointer(bool bOn, s32 X, s32 Y)
{
    eng_state& E = g_EngState;
    const bool bWasOn = s_bPlaybackPointer;
    s_bPlaybackPointer = bOn;
    if (!bOn)
        return false;
    const bool bMoved = !bWasOn || E.MouseClientX != X || E.MouseClientY != Y;
    if (bMoved)
    {
        E.LastMouseMove = q_GetTime();
        s_PlaybackMoveFrame = eng_GetFrameNumber();
    }
    E.MouseClientX = X;
    E.MouseClientY = Y;
    E.MouseScreenX = (f32)X;
    E.MouseScreenY = (f32)Y;
    return bMoved;
}

void eng_UpdateMouse()
{
    eng_state& E = g_EngState;
    if (!E.Window || s_bPlaybackPointer)
        return;
    s32 SX = 0, SY = 0, CX = 0, CY = 0;
    gldisplay_GetCursorPos(E.Window, &SX, &SY, &CX, &CY);
    E.MouseScreenX = (f32)SX;
    E.MouseScreenY = (f32)SY;
    E.MouseClientX = CX;
    E.MouseClientY = CY;
}

void eng_ActivateWindowUnderMouse()
{
    eng_state& E = g_EngState;
    if (E.WindowCount > 1)
    {
        bool bButton = E.bLeftDown || E.bRightDown || E.bMiddleDown;
        if ((E.MouseMode != 0 && E.MouseMode != 1) || (E.MouseMode == 0 && bButton))
        {
            for (u32 i = 0; i < E.WindowCount; i++)
            {
                RECT Rc = {};
                gldisplay_GetWindowRect(E.Windows[i], &Rc);
                s32 x = (s32)E.MouseScreenX, y = (s32)E.MouseScreenY;
                if (x >= Rc.left && x < Rc.right && y >= Rc.top && y < Rc.bottom)
                {
                    E.bMouseActivated = (s32)i != E.MouseWindow;
                    E.MouseWindow = (s32)i;
                    break;
                }
            }
        }
    }
    eng_UpdateMouse();
}

f32 eng_GetMouseX()
{
    eng_state& E = g_EngState;
    return E.MouseMode == 3 ? E.MouseScreenX : (f32)E.MouseClientX;
}

f32 eng_GetMouseY()
{
    eng_state& E = g_EngState;
    return E.MouseMode == 3 ? E.MouseScreenY : (f32)E.MouseClientY;
}

f32 eng_GetWheelStep()
{
    f32 Step = g_EngState.WheelStep;
    g_EngState.WheelStep = 0.0f;
    return Step;
}

s32 eng_IsLeftButtonDown()
{
    return g_EngState.bLeftDown;
}
s32 eng_IsRightButtonDown()
{
    return g_EngState.bRightDown;
}
s32 eng_IsMiddleButtonDown()
{
    return g_EngState.bMiddleDown;
}
s32 eng_GetMouseWindowIndex()
{
    return g_EngState.MouseWindow;
}

// ---- screen captures ----------------------------------------------------------------

// Writes a bitmap to a hidden temporary file beside the target, syncs it,
// then renames it, so a failed write (a full disk) never leaves a half file
// under the real name nor takes away the old one.
static bool engcap_SaveBitmap(const qbitmap& Bitmap, const char* pName, bool bTGA)
{
    char Temp[Q_USER_PATH_SIZE + 16];
    if (!q_SafeTempName(pName, Temp, sizeof(Temp)))
    {
        q_DebugMsg("eng_SaveScreenImage: the path of \"%s\" is too long\n", pName);
        return false;
    }
    q_SafeRemoveStale(pName);
    s32 bOk = bTGA ? Bitmap.SaveTGA(Temp) : Bitmap.Save(Temp);
    if (!bOk || !q_SafeCommit(Temp, pName))
    {
        q_DebugMsg("eng_SaveScreenImage: \"%s\" could not be written\n", pName);
        ::unlink(Temp);
        return false;
    }
    return true;
}

// Copies a locked 32-bit surface into a new W x H pixel block (rows through the pitch).
static u32* engcap_CopyRows(const D3DLOCKED_RECT& Locked, s32 W, s32 H)
{
    u32* pPixels = (u32*)q_malloc(W * H * 4);
    if (!pPixels)
        return nullptr;
    for (s32 y = 0; y < H; y++)
        q_memcpy(pPixels + y * W, (const u8*)Locked.pBits + (size_t)y * Locked.Pitch, W * 4);
    return pPixels;
}

bool eng_SaveScreenImage(const char* pName, s32 Width, s32 Height, s32 bTGA)
{
    eng_state& E = g_EngState;
    IDirect3DDevice8* pDev = E.pd3dDevice;
    if (!pDev || !pName || Width <= 0 || Height <= 0 || Width > ENG_MAX_SIZE || Height > ENG_MAX_SIZE)
        return false;
    s32 RW = 0, RH = 0;
    eng_GetRes(&RW, &RH);
    if (RW <= 0 || RH <= 0)
        return false;
    bool bWritten = false;

    IDirect3DSurface8* pTarget = nullptr;
    IDirect3DTexture8* pFull = nullptr;
    IDirect3DTexture8* pSmall = nullptr;
    IDirect3DSurface8* pFullSurf = nullptr;
    IDirect3DSurface8* pSmallSurf = nullptr;
    bool bSceneWasOpen = E.bInScene != 0;
    D3DFORMAT Format = E.Params.BackBufferFormat ? E.Params.BackBufferFormat : D3DFMT_A8R8G8B8;

    if (SUCCEEDED(pDev->GetRenderTarget(&pTarget)) &&
        SUCCEEDED(D3DXCreateTexture(pDev, (u32)RW, (u32)RH, 1, 0, Format, D3DPOOL_MANAGED, &pFull)) &&
        SUCCEEDED(D3DXCreateTexture(pDev, (u32)Width, (u32)Height, 1, 0, Format, D3DPOOL_MANAGED, &pSmall)) &&
        SUCCEEDED(pFull->GetSurfaceLevel(0, &pFullSurf)) && SUCCEEDED(pSmall->GetSurfaceLevel(0, &pSmallSurf)))
    {
        if (bSceneWasOpen)
            pDev->EndScene();
        // The textures may be larger than asked (powers of two): only the
        // screen's part of the one is shrunk into the picture's part of the other.
        RECT Src = {0, 0, RW, RH};
        RECT Dst = {0, 0, Width, Height};
        POINT At = {0, 0};
        D3DLOCKED_RECT Locked = {};
        if (SUCCEEDED(pDev->CopyRects(pTarget, &Src, 1, pFullSurf, &At)) &&
            SUCCEEDED(D3DXLoadSurfaceFromSurface(pSmallSurf, nullptr, &Dst, pFullSurf, nullptr, &Src, D3DX_DEFAULT,
                                                 0)) &&
            SUCCEEDED(pSmall->LockRect(0, &Locked, nullptr, 0)))
        {
            u32* pPixels = engcap_CopyRows(Locked, Width, Height);
            pSmall->UnlockRect(0);
            if (pPixels)
            {
                // The back buffer's alpha is what blending left there, not part
                // of the picture: the image is written opaque.
                for (s32 i = 0; i < Width * Height; i++)
                    pPixels[i] |= 0xFF000000u;
                qbitmap Bitmap;
                Bitmap.Setup(QBM_FMT_32_ARGB_8888, Width, Height, 1, pPixels, 0, nullptr);
                // A name too long for the buffer is refused, never cut (a cut
                // name is another file).
                char File[Q_USER_PATH_SIZE];
                const s32 n = q_sprintf(File, sizeof(File), "%s%s", pName, bTGA ? ".tga" : ".qbmp");
                if (n > 0 && n < static_cast<s32>(sizeof(File)))
                    bWritten = engcap_SaveBitmap(Bitmap, File, bTGA != 0);
                else
                    q_DebugMsg("eng_SaveScreenImage: the path of \"%s\" is too long\n", pName);
            }
        }
        if (bSceneWasOpen)
            pDev->BeginScene();
    }
    if (pSmallSurf)
        pSmallSurf->Release();
    if (pFullSurf)
        pFullSurf->Release();
    if (pSmall)
        pSmall->Release();
    if (pFull)
        pFull->Release();
    if (pTarget)
        pTarget->Release();
    return bWritten;
}

// The screen as a block of Width x Height pixels (0xAARRGGBB, top row first).
// The capture covers the back buffer; the rest of the work area stays black.
static u32* engcap_CaptureScreen(s32* pWidth, s32* pHeight)
{
    eng_state& E = g_EngState;
    IDirect3DDevice8* pDev = E.pd3dDevice;
    s32 W = E.WorkWidth, H = E.WorkHeight;
    s32 RW = 0, RH = 0;
    eng_GetRes(&RW, &RH);
    if (W <= 0 || H <= 0)
    {
        W = RW;
        H = RH;
    }
    if (!pDev || W <= 0 || H <= 0 || W > ENG_MAX_SIZE || H > ENG_MAX_SIZE)
        return nullptr;
    RW = engx_Min(RW, W);
    RH = engx_Min(RH, H);

    // A surface copy does not convert formats: the capture takes the back
    // buffer's own 32-bit format, and its alpha byte is no part of the picture.
    D3DFORMAT Format = E.Params.BackBufferFormat ? E.Params.BackBufferFormat : D3DFMT_X8R8G8B8;
    u32* pPixels = nullptr;
    IDirect3DSurface8* pTarget = nullptr;
    IDirect3DTexture8* pTex = nullptr;
    IDirect3DSurface8* pSurf = nullptr;
    if (SUCCEEDED(pDev->GetRenderTarget(&pTarget)) &&
        SUCCEEDED(D3DXCreateTexture(pDev, (u32)W, (u32)H, 1, 0, Format, D3DPOOL_MANAGED, &pTex)) &&
        SUCCEEDED(pTex->GetSurfaceLevel(0, &pSurf)))
    {
        RECT Src = {0, 0, RW, RH};
        POINT At = {0, 0};
        D3DLOCKED_RECT Locked = {};
        if (SUCCEEDED(pDev->CopyRects(pTarget, &Src, 1, pSurf, &At)) && SUCCEEDED(pTex->LockRect(0, &Locked, nullptr, 0)))
        {
            pPixels = engcap_CopyRows(Locked, W, H);
            pTex->UnlockRect(0);
            if (pPixels)
                for (s32 i = 0; i < W * H; i++)
                    pPixels[i] |= 0xFF000000u;
        }
    }
    if (pSurf)
        pSurf->Release();
    if (pTex)
        pTex->Release();
    if (pTarget)
        pTarget->Release();
    *pWidth = W;
    *pHeight = H;
    return pPixels;
}

void eng_Screenshot(const char* pName)
{
    eng_state& E = g_EngState;
    s32 W = 0, H = 0;
    u32* pPixels = engcap_CaptureScreen(&W, &H);
    if (!pPixels)
        return;
    char File[Q_PATH_SIZE];
    if (pName)
        q_sprintf(File, sizeof(File), "%s", pName);
    else
    {
        E.ScreenshotCount++;
        q_sprintf(File, sizeof(File), "PCScreenshot%03d.tga", E.ScreenshotCount);
    }
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, W, H, 1, pPixels, 0, nullptr);
    engcap_SaveBitmap(Bitmap, File, true);
}

void eng_SaveResizedScreenshot(qbitmap& Bitmap, s32 Width, s32 Height, const f32* pRect)
{
    if (!pRect || Width <= 0 || Height <= 0 || Width > ENG_MAX_SIZE || Height > ENG_MAX_SIZE)
        return;
    s32 W = 0, H = 0;
    u32* pCapture = engcap_CaptureScreen(&W, &H);
    if (!pCapture)
        return;
    u32* pOut = (u32*)q_malloc(Width * Height * 4);
    if (!pOut)
    {
        q_free(pCapture);
        return;
    }
    f32 StepY = (pRect[3] - pRect[1]) / (f32)Height;
    f32 StepX = (pRect[2] - pRect[0]) / (f32)Width;
    f32 fy = 0.0f;
    for (s32 i = 0; i < Height; i++, fy += StepY)
    {
        // Samples outside the capture are clamped to its edge rather than read past it.
        s32 Row = engx_Clamp((s32)floorf(fy), 0, H - 1);
        f32 fx = 0.0f;
        for (s32 j = 0; j < Width; j++, fx += StepX)
        {
            s32 Col = engx_Clamp((s32)floorf(fx), 0, W - 1);
            pOut[i * Width + j] = pCapture[Row * W + Col];
        }
    }
    q_free(pCapture);
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Width, Height, 1, pOut, 0, nullptr);
    engcap_SaveBitmap(Bitmap, "ResizedScreenie.tga", true);
}
