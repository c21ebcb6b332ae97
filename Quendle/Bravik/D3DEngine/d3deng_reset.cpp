// Device loss and reset: the release/restore handler table, the resources the
// engine core itself drops and rebuilds, and the resets asked for by a mode
// change, the F9 toggle or a new window size. Main thread only; the handlers
// run inside eng_Begin, OnUserReset or eng_Kill.
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"

#include <unistd.h>

// Keeps a table of release and restore callbacks and carries the engine through a device reset.
// eng_ReleaseDevice runs the release side and sets bDeviceLost; once Reset has succeeded,
// eng_DeviceRestored runs the restore side and clears the flag. Mode changes and the windowed
// toggle only record their wishes in g_EngState, and OnUserReset applies them when eng_Begin finds
// bResetPending set. A handler is known by its table index, which its owner keeps for
// unregistering.
s32 eng_RegisterResetHandler(void* pUser, eng_reset_fn Release, eng_reset_fn Restore, u8 bOneShot)
{
    eng_state& E = g_EngState;
    s32 Index;
    if (E.FreeResetCount > 0)
    {
        // The slot freed last is used first.
        Index = E.FreeResetHandlers[--E.FreeResetCount];
    }
    else
    {
        if (!E.ResetHandlers.Append())
        {
            q_DebugMsg("eng_RegisterResetHandler: no memory for another handler\n");
            return -1;
        }
        Index = E.ResetHandlers.GetCount() - 1;
    }
    eng_reset_handler& H = E.ResetHandlers[Index];
    H.pUser = pUser;
    H.Release = Release;
    H.Restore = Restore;
    H.bOneShot = bOneShot ? 1 : 0;
    H.bActive = 1;
    return Index;
}

// The owner must forget the index after this call. The slot can be handed out again, and the old
// index would then remove the new owner's handler.
void eng_UnregisterResetHandler(s32 Index)
{
    eng_state& E = g_EngState;
    if (Index < 0 || Index >= E.ResetHandlers.GetCount() || !E.ResetHandlers[Index].bActive)
        return;
    // The record stays in place so that other handlers keep their indices. Freeing 3 and then 5
    // leaves two stacked entries; the next registration takes 5, and a later free overwrites that
    // entry.
    E.ResetHandlers[Index].bActive = 0;
    // The free list is a stack in the first FreeResetCount entries.
    if (E.FreeResetCount < E.FreeResetHandlers.GetCount())
        E.FreeResetHandlers[E.FreeResetCount++] = Index;
    else if (E.FreeResetHandlers.Append(Index))
        E.FreeResetCount++;
    else
        q_DebugMsg("eng_UnregisterResetHandler: no memory; slot %d is not reused\n", Index);
}

void eng_DeviceLost()
{
    eng_state& E = g_EngState;
    if (E.bDeviceLost)
    {
        E.LostCount++;
        usleep(100 * 1000);
        // True for powers of two only, which thins the log: 4 & 3 is 0 and prints, 6 & 5 is 4 and
        // does not.
        if ((E.LostCount & (E.LostCount - 1)) == 0)
            q_DebugMsg("Lost D3D Device (duplicate %d)\n", E.LostCount);
        return;
    }
    q_DebugMsg("Lost D3D Device\n");
    eng_ReleaseDevice();
}

void eng_ReleaseDevice()
{
    eng_state& E = g_EngState;
    // The release callbacks run once per loss, even when OnUserReset follows a loss already
    // handled.
    if (E.bDeviceLost)
        return;
    E.LostCount = 0;
    eng_RestoreGammaRamp();
    draw_Kill();
    eng_ReleaseDeviceCopies();
    // Index order; a release callback does not change the table's size.
    for (s32 i = 0; i < E.ResetHandlers.GetCount(); i++)
    {
        eng_reset_handler H = E.ResetHandlers[i];
        if (H.bActive && H.Release)
            H.Release(H.pUser);
    }
    if (E.pd3dDevice)
        E.pd3dDevice->ResourceManagerDiscardBytes(0);
    E.bDeviceLost = 1;
}

void eng_DeviceRestored()
{
    eng_state& E = g_EngState;
    q_DebugMsg("Reset D3D Device\n");
    draw_Init();
    // eng_ReleaseDevice put the startup ramp back, so the chosen gamma has to be applied again.
    eng_SetGamma(E.Gamma);
    // Up to the current end of the table: a record a restore callback adds is
    // visited too (vertex cache lines re-register themselves that way).
    for (s32 i = 0; i < E.ResetHandlers.GetCount(); i++)
    {
        if (!E.ResetHandlers[i].bActive)
            continue;
        // A copy, because Restore may register handlers and so grow the table or refill this slot.
        eng_reset_handler H = E.ResetHandlers[i];
        // Freed before Restore runs: a callback that registers itself again gets the slot just
        // freed, say 4, while the loop moves on to 5, so it is not called twice in this pass.
        if (H.bOneShot)
            eng_UnregisterResetHandler(i);
        if (H.Restore)
            H.Restore(H.pUser);
    }
    E.bDeviceLost = 0;
}

void eng_RequestModeChange(s32 Width, s32 Height, s32 Format, s32 bWindowed)
{
    eng_state& E = g_EngState;
    E.bModeRequest = 1;
    E.ModeWidth = Width;
    E.ModeHeight = Height;
    E.ModeFormat = Format;
    E.ModeWindowed = bWindowed;
    E.bResetPending = 1;
}

void ToggleWindowed()
{
    eng_state& E = g_EngState;
    D3DPRESENT_PARAMETERS P = E.Params;
    P.Windowed = P.Windowed ? 0 : 1;
    if (!eng_ChooseBufferFormats(&P, E.DesktopMode.Format, (s32)E.Params.BackBufferWidth,
                                 (s32)E.Params.BackBufferHeight))
    {
        E.PendingParams = P;
        E.bResetPending = 1;
    }
    q_DebugMsg("ToggleWindowed\n");
}

void eng_RequestClear()
{
    g_EngState.bClearRequested = 1;
}

// False means there is nothing to apply, and eng_Begin gives up the frame. A failed Reset still
// returns true: bDeviceLost stays set, and eng_Begin's TestCooperativeLevel decides what happens
// next.
bool OnUserReset()
{
    eng_state& E = g_EngState;
    if (!E.bModeRequest && E.PendingParams.BackBufferWidth == 0)
    {
        q_DebugMsg("Cutting out of OnUserReset\n");
        return false;
    }
    if (E.bInUserReset)
    {
        q_DebugMsg("OnUserReset recursed\n");
        return true;
    }
    q_DebugMsg("OnUserReset\n");
    E.bInUserReset = 1;
    // Must come before Reset, which Direct3D 8 refuses while default-pool resources are still
    // held.
    eng_ReleaseDevice();

    // The window's place and client size as they are now.
    RECT Client = {};
    s32 W = 0, H = 0;
    if (E.Window)
    {
        gldisplay_GetWindowRect(E.Window, &Client);
        gldisplay_GetClientSize(E.Window, &W, &H);
    }
    // E.Params still describes the old mode here, so a window's position is saved before full
    // screen replaces it.
    if (E.Params.Windowed && E.Window)
    {
        E.WindowedLeft = Client.left;
        E.WindowedTop = Client.top;
    }
    if (W <= 0 || H <= 0)
    {
        W = (s32)E.PendingParams.BackBufferWidth;
        H = (s32)E.PendingParams.BackBufferHeight;
    }

    if (E.bModeRequest)
    {
        // A mode request starts from the current parameters and overrides any other pending set.
        E.PendingParams = E.Params;
        E.PendingParams.BackBufferWidth = (u32)E.ModeWidth;
        E.PendingParams.BackBufferHeight = (u32)E.ModeHeight;
        E.PendingParams.Windowed = E.ModeWindowed;
        E.PendingParams.BackBufferFormat = (D3DFORMAT)E.ModeFormat;
        W = E.ModeWidth;
        H = E.ModeHeight;
        q_DebugMsg("Setting back buffer format to %08x\n", (u32)E.ModeFormat);
        E.bModeRequest = 0;
        E.ModeWidth = E.ModeHeight = 0;
        E.ModeWindowed = 0;
        E.ModeFormat = D3DFMT_A8R8G8B8;
    }
    E.Params = E.PendingParams;

    if (E.Window)
    {
        if (E.Params.Windowed)
        {
            gldisplay_SetFullscreen(E.Window, false, (u32)W, (u32)H);
            gldisplay_SetWindowRect(E.Window, E.WindowedLeft, E.WindowedTop, W, H);
        }
        else
        {
            eng_FindClosestDisplayMode(&W, &H);
            gldisplay_SetWindowRect(E.Window, E.FullscreenLeft, E.FullscreenTop, W, H);
            gldisplay_SetFullscreen(E.Window, true, (u32)W, (u32)H);
        }
        gldisplay_GetWindowRect(E.Window, &E.ClientRect);
        // The size the window really has is the back buffer's (a full
        // screen or a window the system sized otherwise than asked).
        s32 DrawW = 0, DrawH = 0;
        // If 1280x720 was asked for and the window gives 1280x700, the device takes 1280x700;
        // otherwise the next eng_Begin could see a mismatch and ask for another reset.
        gldisplay_GetClientSize(E.Window, &DrawW, &DrawH);
        if (DrawW > 0 && DrawH > 0)
        {
            W = DrawW;
            H = DrawH;
        }
    }

    // Cleared before the restore callbacks and eng_SetViewport run, because eng_GetRes answers
    // from PendingParams while a reset is pending. A zero width there marks that nothing is
    // waiting.
    E.bResetPending = 0;
    E.PendingParams.BackBufferWidth = 0;
    E.PendingParams.BackBufferHeight = 0;
    E.Params.BackBufferWidth = (u32)W;
    E.Params.BackBufferHeight = (u32)H;
    // A missing device counts as a failure, so the success branch can use the pointer unchecked.
    HRESULT hr = E.pd3dDevice ? E.pd3dDevice->Reset(&E.Params) : D3DERR_INVALIDCALL;
    if (FAILED(hr))
    {
        q_DebugMsg("Failed to reset device\n");
        usleep(1000 * 1000);
    }
    else
    {
        q_DebugMsg("OnUserReset: device reset (%d,%d)\n", W, H);
        D3DVIEWPORT8 Vp = {0, 0, (u32)W, (u32)H, 0.0f, 1.0f};
        E.pd3dDevice->SetViewport(&Vp);
        E.bClearRequested = 0;
        // BackColor is stored blue first: 0x112233 is kept as 33, 22, 11, 0, hence the reversed
        // indices.
        D3DCOLOR Back = D3DCOLOR_ARGB(E.BackColor[3], E.BackColor[2], E.BackColor[1], E.BackColor[0]);
        E.pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Back, 1.0f, 0);
        E.bDeviceReady = 1;
        if (E.Window)
            gldisplay_ShowWindow(E.Window, true);
        eng_DeviceRestored();
        text_SetGrid(W, H, 0, 0, 7, 12, 8);
        if (E.Window)
            gldisplay_GetWindowRect(E.Window, &E.ClientRect);
        if (E.ActiveCount > 0)
            eng_SetViewport(*E.pActiveViews[0]);
    }
    E.bInUserReset = 0;
    return true;
}
