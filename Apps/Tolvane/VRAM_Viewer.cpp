// The debug texture viewer: one preview of the current bitmap with its
// figures, a strip of nine thumbnails around it, and arrow keys to move.
// Its list is rebuilt from the texture table on every run.

#include "Apps/Tolvane/VRAM_Viewer.h"

#include "Apps/Tolvane/DebugScreen.h"

#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"

#include "q_bitmap.h"
#include "q_debug.h"
#include "q_file.h"

namespace
{
// State shared by the run loop, the drawing, the input step and the query functions. Count and
// ppEntries hold a list only while VramViewer_Run is in its loop; Cursor keeps its last value
// afterwards.
struct vramviewer_state
{
    qbool bRunning = FALSE;
    f32 Cursor = 0.0f;
    s32 Count = 0;
    // The array belongs to VramViewer_Run, the bitmaps it points at do not. It is allocated for
    // the table's full texture count, so only the first Count entries are valid.
    qbitmap** ppEntries = nullptr;
};

vramviewer_state s_VramViewer;
vramviewer_begin_fn s_pVramViewerBegin = nullptr;
vramviewer_next_fn s_pVramViewerNext = nullptr;

void vramviewer_Print(s32 Column, s32 Row, const char* pText)
{
    text_PrintAt(pText, Column, Row);
}

void vramviewer_Draw()
{
    vramviewer_state& V = s_VramViewer;
    const s32 Current = static_cast<s32>(V.Cursor);
    if (V.Cursor < 0.0f || Current >= V.Count)
        return;
    qbitmap& Bm = *V.ppEntries[Current];
    const bool bMips = Bm.GetNMips() > 0;
    const s32 W = bMips ? Bm.GetMipWidth(0) : Bm.GetWidth();
    const s32 H = bMips ? Bm.GetMipHeight(0) : Bm.GetHeight();
    f32 PreviewW = 256.0f;
    f32 PreviewH = 256.0f;
    // The longer side stays at 256 and the other shrinks in proportion: 512 x 128 gives a preview
    // of 256 x 64. A zero size skips the division and keeps the square.
    if (W > 0 && H > 0)
    {
        if (W >= H)
            PreviewH = 256.0f * static_cast<f32>(H) / static_cast<f32>(W);
        else
            PreviewW = 256.0f * static_cast<f32>(W) / static_cast<f32>(H);
    }

    // When no frame can be begun, eng_End and the page flip are skipped too. The run loop still
    // goes on to the input step, so the viewer can be closed.
    if (!eng_Begin("VramViewer"))
        return;

    const qcolor White(255, 255, 255, 255);
    draw_ClearL2W();
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA);
    draw_SetTexture(Bm);
    draw_Sprite(vector3(50.0f, 50.0f, 0.0f), vector2(PreviewW, PreviewH), White);
    draw_End();

    char Line[128];
    q_sprintf(Line, sizeof(Line), "Width    : %d", W);
    vramviewer_Print(30, 1, Line);
    q_sprintf(Line, sizeof(Line), "Height   : %d", H);
    vramviewer_Print(30, 2, Line);
    q_sprintf(Line, sizeof(Line), "# Mips   : %d", Bm.GetNMips());
    vramviewer_Print(30, 3, Line);
    q_sprintf(Line, sizeof(Line), "Data Size: %d", Bm.GetDataSize());
    vramviewer_Print(30, 4, Line);
    q_sprintf(Line, sizeof(Line), "Has Alpha: %s", Bm.HasAlpha() ? "YES" : "NO");
    vramviewer_Print(30, 5, Line);
    q_sprintf(Line, sizeof(Line), "VRAM ID  : %d", Bm.GetVRAMID());
    vramviewer_Print(30, 6, Line);

    // The current bitmap stays in the middle slot and the strip does not wrap. Slots run from X =
    // 8 to X = 568; at entry 0 the four left slots stay empty.
    for (s32 k = -4; k <= 4; k++)
    {
        const s32 j = Current + k;
        if (j < 0 || j >= V.Count)
            continue;
        const s32 X = 288 + 70 * k;
        const s32 Y = 350;
        if (k == 0)
        {
            const qcolor Red100(100, 0, 0, 255);
            const qcolor Red200(200, 0, 0, 255);
            // Drawn before the thumbnail and two pixels larger on each side, so it shows as a red
            // frame around the current entry.
            draw_GouraudRect(X - 2, Y - 2, X + 66, Y + 66, Red100, Red200, Red100, Red200, TRUE);
        }
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA);
        draw_SetTexture(*V.ppEntries[j]);
        draw_Sprite(vector3(static_cast<f32>(X), static_cast<f32>(Y), 0.0f), vector2(64.0f, 64.0f), White);
        draw_End();
    }

    // Both numbers count from zero: the first of ten bitmaps reads "Viewing 0 of 9".
    q_sprintf(Line, sizeof(Line), "Viewing %d of %d", Current, V.Count - 1);
    vramviewer_Print(1, 1, Line);

    eng_End();
    eng_PageFlip();
}

void vramviewer_Input()
{
    vramviewer_state& V = s_VramViewer;
    // Called on each pass before the input update, even when the frame was not drawn.
    debugscreen_CallFrameHook();
    const s32 bChanged = input_UpdateState();
    // The quit message comes with an update that reports no change: test it on its own.
    if (input_IsPressed(INPUT_MSG_EXIT) || (bChanged && input_IsPressed(INPUT_KBD_ESCAPE)))
    {
        V.bRunning = FALSE;
        return;
    }
    if (bChanged)
    {
        if (input_WasPressed(INPUT_KBD_DOWN))
            V.Cursor += 1.0f;
        if (input_WasPressed(INPUT_KBD_RIGHT))
            V.Cursor += 1.0f;
        if (input_WasPressed(INPUT_KBD_UP))
            V.Cursor -= 1.0f;
        if (input_WasPressed(INPUT_KBD_LEFT))
            V.Cursor -= 1.0f;
        if (input_WasPressed(INPUT_KBD_GRAVE))
        {
            V.bRunning = FALSE;
            return;
        }
    }
    // The cursor stops at both ends: with five entries, a step from 4 to 5 goes back to 4. The
    // lower limit comes last, so the result is never negative.
    if (V.Cursor > static_cast<f32>(V.Count - 1))
        V.Cursor = static_cast<f32>(V.Count - 1);
    if (V.Cursor < 0.0f)
        V.Cursor = 0.0f;
}
} // namespace

void VramViewer_SetWalk(vramviewer_begin_fn Begin, vramviewer_next_fn Next)
{
    // Read only while a run builds its list, so a change made during a run takes effect on the
    // next one. Both functions must be set, otherwise the table's own walk is used.
    s_pVramViewerBegin = Begin;
    s_pVramViewerNext = Next;
}

void VramViewer_Run()
{
    vramviewer_state& V = s_VramViewer;
    V.bRunning = TRUE;
    const s32 Textures = vram_GetTextureCount();
    if (Textures <= 0)
        return;

    // The walk may yield null entries (the texture table keeps no bitmap for
    // a texture made from a file or handed in directly): they are left out,
    // and with no bitmap at all there is nothing to show.
    V.ppEntries = new qbitmap*[Textures];
    V.Count = 0;
    const bool bOwnWalk = s_pVramViewerBegin != nullptr && s_pVramViewerNext != nullptr;
    if (bOwnWalk)
        s_pVramViewerBegin();
    else
        vram_BeginBitmapWalk();
    // An installed walk is also asked exactly Textures times, so the table's count limits how many
    // bitmaps it can supply.
    for (s32 i = 0; i < Textures; i++)
    {
        qbitmap* pBitmap = bOwnWalk ? s_pVramViewerNext() : vram_NextBitmap();
        if (pBitmap != nullptr)
            V.ppEntries[V.Count++] = pBitmap;
    }
    V.Cursor = 0.0f;
    if (V.Count == 0)
        q_DebugMsg("VramViewer_Run: the texture table lists no bitmaps; nothing to show\n");
    while (V.bRunning && V.Count > 0)
    {
        vramviewer_Draw();
        vramviewer_Input();
    }
    // Frees only the list. Count goes back to zero with it, which makes VramViewer_GetEntry return
    // null for every index after the run.
    delete[] V.ppEntries;
    V.ppEntries = nullptr;
    V.Count = 0;
    V.bRunning = FALSE;
}

s32 VramViewer_GetCount()
{
    return s_VramViewer.Count;
}

f32 VramViewer_GetCursor()
{
    return s_VramViewer.Cursor;
}

const qbitmap* VramViewer_GetEntry(s32 Index)
{
    return Index >= 0 && Index < s_VramViewer.Count ? s_VramViewer.ppEntries[Index] : nullptr;
}
