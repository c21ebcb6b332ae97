// Fuzz target: dialog templates with arbitrary grids, control records,
// classes, rectangles and grid cells, then navigation, focus moves and
// drawing (without a device) over the dialog that was made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/Render/UI/ui_controls.h"
#include "q_debug.h"

namespace
{
// Turns the input bytes into a dialog template, creates the dialog, and spends the remaining bytes
// on up to sixteen actions before drawing and closing it. Nothing is compared: a run fails only by
// crashing or by tripping a checker. The reader returns 0 once the input is used up, so even an
// empty input gives a complete, if plain, dialog.
struct uidlgfuzz_reader
{
    const std::uint8_t* p;
    size_t n;
    s32 Byte() { return n ? (n--, s32(*p++)) : 0; }
    s32 Signed8() { return s32(s8(Byte())); }
    // The casts through 16 bits restore the sign: two bytes of 0xFF give -1.
    s32 Signed16() { return s32(s16(u16(Byte() | (Byte() << 8)))); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    // A static initialiser runs once, so the messages are muted on the first input only.
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    // Twelve entries, matching the % 12 below. "nosuch" is not registered and the last is null, so
    // class lookups that fail are covered too.
    static const char* const s_Classes[] = {"button", "frame",   "frame1", "frame2", "radio",  "check",
                                            "listbox", "text",   "slider", "textbox", "nosuch", nullptr};
    uidlgfuzz_reader r{pData, Size};
    ui_manager Mgr;
    ui_user* pUser = Mgr.CreateUser(-1, {0, 0, 640, 480}, 0);
    Mgr.RegisterWinClass("button", ui_button::Factory);
    Mgr.RegisterWinClass("frame", ui_frame::Factory);
    Mgr.RegisterWinClass("frame1", ui_frame::Factory);
    Mgr.RegisterWinClass("frame2", ui_frame::Factory);
    Mgr.RegisterWinClass("radio", ui_radio::Factory);
    Mgr.RegisterWinClass("check", ui_check::Factory);
    Mgr.RegisterWinClass("listbox", ui_listbox::Factory);
    Mgr.RegisterWinClass("text", ui_text::Factory);
    Mgr.RegisterWinClass("slider", ui_slider::Factory);
    Mgr.RegisterWinClass("textbox", ui_textbox::Factory);

    ui_dialog_template T;
    T.pTitleId = nullptr;
    T.GridWidth = r.Signed8();
    T.GridHeight = r.Signed8();
    T.ControlCount = r.Byte() % 24;
    std::vector<ui_control_template> Controls(size_t(T.ControlCount));
    for (ui_control_template& C : Controls)
    {
        C.ControlId = r.Signed8();
        C.pTextId = nullptr;
        C.pClass = s_Classes[r.Byte() % 12];
        C.x = r.Signed16();
        C.y = r.Signed16();
        C.Width = r.Signed16();
        C.Height = r.Signed16();
        C.GridX = r.Signed8();
        C.GridY = r.Signed8();
        C.GridW = r.Signed8();
        C.GridH = r.Signed8();
        C.Flags = u32(r.Byte()) | (u32(r.Byte()) << 8);
    }
    // Points into the vector, which must not be resized while the template is in use.
    T.pControls = Controls.empty() ? nullptr : Controls.data();

    ui_dialog* pDlg = new ui_dialog;
    pDlg->Create(pUser, &Mgr, &T, {0, 0, 640, 480}, nullptr, WF_VISIBLE, 0);
    // The dialog was created directly and not through OpenDialog, so it is put on the stack by
    // hand for EndAllDialogs to find.
    pUser->DialogStack.push_back(pDlg);
    // Up to 31, although there are at most 23 controls, so indices past the end occur.
    pDlg->GotoControlIndex(r.Byte() % 32);
    for (s32 i = 0; i < 16 && r.n; ++i)
    {
        const s32 Op = r.Byte();
        // The focus is read afresh for each action, since the one before may have moved it.
        if (Op < 128)
            pDlg->OnNavigate(pUser->pFocus ? pUser->pFocus : pDlg, Op & 3, 1, 0);
        else if (Op < 192)
            Mgr.SetCursorPos(pUser, r.Signed16(), r.Signed16());
        else if (pUser->pFocus)
            pUser->pFocus->OnAccept(pUser->pFocus);
    }
    pDlg->Render(0, 0);
    Mgr.EndAllDialogs(pUser);
    return 0;
}
