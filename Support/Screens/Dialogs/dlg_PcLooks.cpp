// Shared looks and exits of the PC option and save screens.
#include "Support/Screens/Dialogs/dlg_PcLooks.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_wstring.h"

namespace
{
const qcolor DLGPC_TITLE_COLOR(200, 200, 200, 255);
const irect DLGPC_TITLE_BOX = {0, 0, 640, 80};
} // namespace

void dlgpc_RenderFrontShade()
{
    if (!g_UiMgr)
        return;
    const qcolor Light(80, 48, 33, 255), Dark(50, 38, 30, 255);
    // Corners: top-left, bottom-left, bottom-right, top-right.
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(0, 0, 640, 480), Light, Dark, Light, Dark, 0);
}

void dlgpc_RenderTitle(const char* pKey)
{
    dlg_ShadowText(DLGPC_TITLE_BOX, 18, DLGPC_TITLE_COLOR, g_StringMgr.GetString("ui", pKey));
}

void dlgpc_RenderTitleText(const char* pText)
{
    const qwstring Text(pText);
    dlg_ShadowText(DLGPC_TITLE_BOX, 18, DLGPC_TITLE_COLOR, Text.Get());
}

void dlgpc_HighlightAround(const ui_win* pControl)
{
    if (!pControl || !pControl->GetManager())
        return;
    irect R = pControl->GetPosition();
    if (const ui_win* pParent = pControl->GetParent())
        pParent->RectToScreen(R);
    // Not pulsing: the highlight's fixed alpha; it reaches 10 beyond the
    // sides and 11 beyond the top and bottom.
    pControl->GetManager()->AddHighlight(pControl->GetUser(), R, FALSE);
}

void dlgpc_DrawPicture(const ui_dialog& Dialog, const qbitmap& Picture, s32 x, s32 y, s32 W, s32 H, f32 U1, f32 V1)
{
    if (Picture.GetVRAMID() == 0)
        return;
    Dialog.VirtualToLocal(x, y);
    Dialog.LocalToScreen(x, y);
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    draw_SetTexture(Picture);
    draw_SpriteUV(vector3(f32(x), f32(y), 0.5f), vector2(f32(W), f32(H)), vector2(0.0f, 0.0f), vector2(U1, V1),
                  qcolor(255, 255, 255, 255));
    draw_End();
}

void dlgpc_CloseAndResume(ui_dialog* pDialog)
{
    // Resuming closes the top dialog, which is normally this screen (and may
    // delete it at once outside the UI's event pass): the second close only
    // compares the pointer and finds nothing.
    ui_user* pUser = pDialog ? pDialog->GetUser() : nullptr;
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
    if (g_UiMgr && pUser)
        g_UiMgr->CloseDialog(pUser, pDialog, TRUE);
}

void dlgpc_CloseToPauseOptions(ui_dialog* pDialog)
{
    dlg_CloseSelf(pDialog);
    dlg_OpenScreen("pause options", 0x15);
}

void dlgpc_SetSelectable(ui_win* pControl, qbool bOn)
{
    if (pControl)
        pControl->SetFlag(WF_STATIC, !bOn);
}
