// The UI manager: start-up and shutdown, the class registries, skin elements
// cut from their marker grids, fonts, users, dialogs and the frame's drawing.
//
// Skin bitmaps: pixel (0, 0) holds the marker colour. Every pixel of the top
// row in that colour is a column line, every pixel of the left column in that
// colour a row line; the cells lie between the lines, the rows of state 0
// first, then those of state 1 and so on. A bitmap with fewer lines than its
// element needs is refused with a log line and draws nothing.
#include "Support/Render/UI/UIManager.h"

#include <cmath>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Render/UI/ui_dialog.h"
#include "Support/Render/UI/ui_font.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_file.h"
#include "q_plus.h"

// Keeps one set of shared UI resources, the class tables, skins, fonts and icons, and a stack of
// dialogs for each user. Init fills the tables and loads the bitmaps before it creates the first
// user; callers then open dialogs by class name and refer to skins and fonts by index. Render
// drives a frame: it runs Update, moves the dialogs if the resolution changed, draws the stacks
// and lays the queued highlights on top. A dialog closed while events, updates or drawing are
// running leaves its stack at once but is deleted only when the outermost EndEvents runs. Kill
// releases everything, and the destructor calls it.
ui_manager* g_UiMgr = nullptr;
ui_user* g_UiUser = nullptr;

namespace
{
// Ties an icon's bitmap to the letter that stands for it. The position in the table is the icon
// index, which is also the index into m_Icons.
struct uimgr_icon
{
    const char* pFile;
    char16_t Letter;
};
// Letters are case sensitive: 'l' is the left d-pad and 'L' the L button, 'x' the X button and 'X'
// the check mark. The search takes the first match, so a letter used twice would hide the later
// icon. An array with fewer entries than UI_ICON_COUNT still compiles and leaves null file names
// at its end.
const uimgr_icon s_Icons[UI_ICON_COUNT] = {
    {"Buttons_A.qbmp", u'a'},         {"Buttons_B.qbmp", u'b'},          {"Buttons_C.qbmp", u'c'},
    {"Buttons_dpadDown.qbmp", u'd'},  {"Buttons_dpadLeft.qbmp", u'l'},   {"Buttons_dpadRight.qbmp", u'r'},
    {"Buttons_dpadUp.qbmp", u'u'},    {"Buttons_dpadBlank.qbmp", u'D'},  {"Buttons_L.qbmp", u'L'},
    {"Buttons_R.qbmp", u'R'},         {"Buttons_startPause.qbmp", u'S'}, {"Buttons_Stick.qbmp", u's'},
    {"Buttons_X.qbmp", u'x'},         {"Buttons_Y.qbmp", u'y'},          {"Buttons_Z.qbmp", u'z'},
    {"Buttons_Check.qbmp", u'X'},     {"Buttons_Star.qbmp", u'Q'},       {"Buttons_Square.qbmp", u'P'},
    {"Buttons_SilverPenny.qbmp", u'p'},
};

// The grid a skin's bitmap has to supply. States times Rows gives the rows of cells, Columns the
// cells in each.
struct uimgr_skin
{
    const char* pName;
    const char* pFile;
    s32 States, Columns, Rows;
};
// "button" with 5 states, 3 columns and 1 row has 15 cells and so needs 4 column lines and 6 row
// lines. The name "highlight" is looked up by CreateUser and has to stay in step with it.
const uimgr_skin s_Skins[] = {
    {"frame", "ui_plainframe.qbmp", 1, 3, 3},      {"frame1", "ui_miniframe.qbmp", 1, 3, 3},
    {"frame2", "ui_plainframe.qbmp", 1, 3, 3},     {"button", "ui_button.qbmp", 5, 3, 1},
    {"highlight", "ui_highlight.qbmp", 1, 3, 3},   {"slider_bar", "ui_slider_bar.qbmp", 1, 3, 1},
    {"slider_thumb", "ui_slider_thumb.qbmp", 5, 1, 1}, {"button_check", "ui_check.qbmp", 5, 3, 1},
    {"sb_arrowdown", "ui_sb_arrowdown.qbmp", 5, 1, 1}, {"sb_arrowup", "ui_sb_arrowup.qbmp", 5, 1, 1},
    {"sb_container", "ui_sb_container.qbmp", 5, 3, 3}, {"sb_thumb", "ui_sb_thumb.qbmp", 5, 1, 3},
};

// While this is null, sounds go to the audio manager.
ui_sound_fn s_SoundHook = nullptr;

// Packs the colour as ARGB so that one integer compare tests all four channels; opaque magenta
// becomes 0xFFFF00FF. Alpha counts too, so a marker pixel with another alpha is no grid line.
u32 uimgr_Pixel(const qbitmap& B, s32 x, s32 y)
{
    qcolor C;
    B.GetPixelColor(&C, x, y);
    return (u32(C.A) << 24) | (u32(C.R) << 16) | (u32(C.G) << 8) | u32(C.B);
}
} // namespace

const char* ui_GetIconFile(s32 Index)
{
    return Index >= 0 && Index < UI_ICON_COUNT ? s_Icons[Index].pFile : nullptr;
}

// Gives the icon index for GetIcon or ui_GetIconFile, or -1 for a letter that has no icon; both of
// those answer -1 with null.
s32 ui_FindIconByLetter(qwchar Letter)
{
    for (s32 i = 0; i < UI_ICON_COUNT; ++i)
        if (s_Icons[i].Letter == Letter)
            return i;
    return -1;
}

void ui_SetSoundHook(ui_sound_fn Hook)
{
    s_SoundHook = Hook;
}

// An installed hook replaces the audio manager's playback, it does not add to it.
void ui_PlaySound(const char* pName)
{
    if (s_SoundHook)
        s_SoundHook(pName);
    else
        g_AudioMgr.Play(pName, 1);
}

// ---- life -----------------------------------------------------------------------------

ui_manager::ui_manager() = default;

// Kill empties the lists it frees, so a Kill made earlier by the owner does not lead to a second
// delete here.
ui_manager::~ui_manager()
{
    Kill();
}

// Only records the choice; AddFont reads it. Call it before Init, because Init adds "small" and
// "large", and a later AddFont under those names returns the existing fonts unchanged.
void ui_manager::SetTrueTypeFont(const char* pFace, s32 Size)
{
    m_bTrueType = TRUE;
    m_TrueTypeFace = pFace ? pFace : "";
    m_TrueTypeSize = Size;
}

// Returns how much free memory the start-up used. A missing icon throws ui_fatal_error, while a
// missing skin or cursor is only logged. The skins have to be added before the user is created,
// since CreateUser looks up the highlight skin.
u32 ui_manager::Init()
{
    const s64 Before = q_MemGetFree();
    RegisterWinClass("button", ui_button::Factory);
    RegisterWinClass("frame", ui_frame::Factory);
    RegisterWinClass("frame1", ui_frame::Factory);
    RegisterWinClass("frame2", ui_frame::Factory);
    RegisterWinClass("radio", ui_radio::Factory);
    RegisterWinClass("check", ui_check::Factory);
    RegisterWinClass("listbox", ui_listbox::Factory);
    RegisterWinClass("text", ui_text::Factory);
    RegisterWinClass("slider", ui_slider::Factory);
    RegisterWinClass("textbox", ui_textbox::Factory);
    RegisterDialogClass("ui_list", ui_dlg_list::GetTemplate(), ui_dlg_list::Creator);

    const qstring FontPath = g_RscMgr.MakePath("FontExtended.qbmp", "UI");
    // Fonts are told apart by name, not by path, so these are two separate font objects made from
    // the same file.
    AddFont("small", FontPath);
    AddFont("large", FontPath);
    for (const uimgr_skin& S : s_Skins)
        AddElement(S.pName, g_RscMgr.MakePath(S.pFile, "UI"), S.States, S.Columns, S.Rows);

    for (s32 i = 0; i < UI_ICON_COUNT; ++i)
    {
        const qstring Path = g_RscMgr.MakePath(s_Icons[i].pFile, "UI");
        // The throw leaves before m_bIconsLoaded is set, so GetIcon does not start to hand out a
        // partly loaded set. Kill checks each icon's VRAM id and so still unregisters the ones
        // that got this far.
        if (!m_Icons[i].Load(Path))
        {
            char Message[256];
            q_sprintf(Message, sizeof(Message), "Error loading Ui String Buttons[%s]", s_Icons[i].pFile);
            q_ReportError("Support/Render/UI/ui_manager", 357, Message, 0);
            throw ui_fatal_error(Message);
        }
        vram_RegisterUncompressed(&m_Icons[i]);
    }
    m_bIconsLoaded = true;

    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // This user covers the whole screen and starts disabled: Update and Render pass over its
    // dialogs until EnableUser turns it on.
    ui_user* pUser = CreateUser(-1, {0, 0, W, H}, 0);
    g_UiUser = pUser;
    EnableUser(pUser, FALSE);

    if (m_Cursor.Load(g_RscMgr.MakePath("ui_cursor.qbmp", "UI")))
    {
        vram_RegisterUncompressed(&m_Cursor);
        m_bCursorLoaded = true;
    }
    else
        q_DebugMsg("ui_manager::Init: no cursor bitmap ui_cursor.qbmp\n");
    eng_SetMouseMode(4);
    m_bInputEnabled = TRUE;
    m_ScreenW = W;
    m_ScreenH = H;
    const s64 After = q_MemGetFree();
    // If other code freed memory meanwhile, After can exceed Before; the result is then 0 and not
    // a huge unsigned number.
    return Before > After ? u32(Before - After) : 0;
}

// Dialogs and users go first, while the fonts, skins and class tables they may use still exist.
// Bitmaps are unregistered from VRAM before their memory is released.
void ui_manager::Kill()
{
    g_StringMgr.UnloadTable("ui");
    for (ui_user* pUser : m_Users)
    {
        // Close from the bottom of the stack.
        for (size_t i = 0; i < pUser->DialogStack.size(); ++i)
        {
            // The slot is emptied before Destroy runs, so a CloseDialog for this same dialog made
            // during its own teardown finds no match and cannot delete it twice.
            ui_dialog* pDialog = pUser->DialogStack[i];
            pUser->DialogStack[i] = nullptr;
            pDialog->Destroy();
            delete pDialog;
        }
        pUser->DialogStack.clear();
        // The global would otherwise point at a deleted user.
        if (g_UiUser == pUser)
            g_UiUser = nullptr;
        delete pUser;
    }
    m_Users.clear();
    for (font_entry& F : m_Fonts)
    {
        F.pFont->Release();
        delete F.pFont;
    }
    m_Fonts.clear();
    for (ui_element* pE : m_Elements)
    {
        // A skin that AddElement refused was not registered, so its id is 0 and there is nothing
        // to unregister.
        if (pE->Bitmap.GetVRAMID() != 0)
            vram_Unregister(&pE->Bitmap);
        delete pE;
    }
    m_Elements.clear();
    m_WinClasses.clear();
    m_DialogClasses.clear();
    for (qbitmap& B : m_Icons)
    {
        if (B.GetVRAMID() != 0)
            vram_Unregister(&B);
        B.Kill();
    }
    m_bIconsLoaded = false;
    if (m_Cursor.GetVRAMID() != 0)
        vram_Unregister(&m_Cursor);
    m_Cursor.Kill();
    m_bCursorLoaded = false;
    m_Highlights.clear();
    m_ClipStack.clear();
    // These were taken off their stacks during an event round that has not ended; no stack refers
    // to them any more, so the loop over the users missed them.
    for (ui_dialog* pDialog : m_Closed)
    {
        pDialog->Destroy();
        delete pDialog;
    }
    m_Closed.clear();
}

// Returns null until Init has loaded every icon, and for an index outside the table.
const qbitmap* ui_manager::GetIcon(s32 Index) const
{
    return m_bIconsLoaded && Index >= 0 && Index < UI_ICON_COUNT ? &m_Icons[Index] : nullptr;
}

// ---- registries -----------------------------------------------------------------------

s32 ui_manager::RegisterWinClass(const char* pName, ui_win_factory Factory)
{
    // The first registration of a name wins: a duplicate returns 0 and leaves the table as it was.
    // The same holds for dialog classes, where the template may be null but the creator may not.
    if (pName == nullptr || Factory == nullptr)
        return 0;
    for (const win_class& C : m_WinClasses)
        if (q_strcmp(C.Name, pName) == 0)
            return 0;
    m_WinClasses.push_back({qstring(pName), Factory});
    return 1;
}

// The factory is not told which name was asked for, so "frame", "frame1" and "frame2" go through
// the same ui_frame::Factory with the same arguments. An unknown class gives null.
ui_win* ui_manager::CreateWin(ui_user* pUser, const char* pClass, const irect& Rect, ui_win* pParent, u32 Flags)
{
    if (pClass == nullptr)
        return nullptr;
    for (const win_class& C : m_WinClasses)
        if (q_strcmp(C.Name, pClass) == 0)
            return C.Factory(pUser, this, Rect, pParent, Flags);
    return nullptr;
}

s32 ui_manager::RegisterDialogClass(const char* pName, const ui_dialog_template* pTemplate, ui_dialog_creator Creator)
{
    if (pName == nullptr || Creator == nullptr)
        return 0;
    for (const dialog_class& C : m_DialogClasses)
        if (q_strcmp(C.Name, pName) == 0)
            return 0;
    m_DialogClasses.push_back({qstring(pName), Creator, pTemplate});
    return 1;
}

// The index serves as the skin's handle. It stays valid until Kill, because elements are only
// appended.
s32 ui_manager::FindElement(const char* pName) const
{
    if (pName == nullptr)
        return -1;
    for (size_t i = 0; i < m_Elements.size(); ++i)
        if (q_strcmp(m_Elements[i]->Name, pName) == 0)
            return s32(i);
    return -1;
}

const ui_element* ui_manager::GetElement(s32 Index) const
{
    return Index >= 0 && Index < s32(m_Elements.size()) ? m_Elements[size_t(Index)] : nullptr;
}

// Adds a slot even when the skin is refused, so the caller gets a usable index and RenderElement
// skips it. A second call with that name returns the same slot and does not try the file again. A
// null name matches nothing and makes a new slot each time.
s32 ui_manager::AddElement(const char* pName, const char* pPath, s32 nStates, s32 nColumns, s32 nRows)
{
    const s32 Found = FindElement(pName);
    if (Found >= 0)
        return Found;
    // Allocated singly and held by pointer: the bitmap is registered with VRAM by its address,
    // which must not change when m_Elements grows.
    ui_element* pE = new ui_element;
    pE->Name = pName ? pName : "";
    pE->nStates = nStates;
    pE->nColumns = nColumns;
    pE->nRows = nRows;
    // Each test guards the next step: the pixels are read only after the load succeeded and the
    // pixel data was checked. A refused skin keeps an empty Cells list and no texture.
    if (pPath == nullptr || !pE->Bitmap.Load(pPath))
        q_DebugMsg("ui_manager::AddElement: cannot load the skin \"%s\" (%s); it draws nothing\n", pE->Name.Get(),
                   pPath ? pPath : "");
    else if (!ui_BitmapPixelsInside(pE->Bitmap))
        q_DebugMsg("ui_manager::AddElement: the pixels of skin %s do not lie inside its data; it draws nothing\n",
                   pPath);
    else if (nStates > 0 && nColumns > 0 && nRows > 0)
    {
        const qbitmap& B = pE->Bitmap;
        // Pixel (0, 0) matches itself, so the first column line and the first row line are both at
        // 0.
        const u32 Marker = uimgr_Pixel(B, 0, 0);
        std::vector<s32> X, Y;
        for (s32 x = 0; x < B.GetWidth(); ++x)
            if (uimgr_Pixel(B, x, 0) == Marker)
                X.push_back(x);
        for (s32 y = 0; y < B.GetHeight(); ++y)
            if (uimgr_Pixel(B, 0, y) == Marker)
                Y.push_back(y);
        // Computed in 64 bits so that a large states times rows product does not overflow. Lines
        // beyond the number needed are ignored.
        const s64 RowsNeeded = s64(nStates) * nRows;
        if (s64(X.size()) < s64(nColumns) + 1 || s64(Y.size()) < RowsNeeded + 1)
            q_DebugMsg("ui_manager::AddElement: skin \"%s\" has %d column and %d row lines, needs %d and %d; it "
                       "draws nothing\n",
                       pPath, int(X.size()), int(Y.size()), int(nColumns + 1), int(RowsNeeded + 1));
        else
        {
            // Cells are stored row by row with the right and bottom edges exclusive, leaving the
            // marker lines out. Column lines at 0, 5 and 9 give cells from 1 to 5 and from 6 to 9,
            // which are 4 and 3 pixels wide.
            for (s32 r = 0; r < RowsNeeded; ++r)
                for (s32 c = 0; c < nColumns; ++c)
                    pE->Cells.push_back({X[size_t(c)] + 1, Y[size_t(r)] + 1, X[size_t(c) + 1], Y[size_t(r) + 1]});
            pE->bTexture = vram_RegisterUncompressed(&pE->Bitmap) != 0;
        }
    }
    m_Elements.push_back(pE);
    return s32(m_Elements.size()) - 1;
}

// Returns the existing index for a known name, whatever the path. With TrueType chosen, pPath
// matters only when the face cannot be created.
s32 ui_manager::AddFont(const char* pName, const char* pPath)
{
    const s32 Found = FindFont(pName);
    if (Found >= 0)
        return Found;
    ui_font* pFont = nullptr;
    if (m_bTrueType)
    {
        ui_truetype_font* pTT = new ui_truetype_font;
        if (pTT->Create(m_TrueTypeFace, m_TrueTypeSize))
            pFont = pTT;
        else
        {
            // A font slot that draws nothing would leave every text blank.
            q_DebugMsg("ui_manager::AddFont: no TrueType face \"%s\" at size %d; font \"%s\" uses the bitmap font\n",
                       m_TrueTypeFace.Get(), int(m_TrueTypeSize), pName ? pName : "");
            delete pTT;
        }
    }
    // Reached both when TrueType is off and when its face failed, so the slot gets a font object
    // either way.
    if (pFont == nullptr)
    {
        ui_bitmap_font* pBitmapFont = new ui_bitmap_font;
        pBitmapFont->Load(pPath);
        pFont = pBitmapFont;
    }
    pFont->SetOwner(this);
    m_Fonts.push_back({qstring(pName ? pName : ""), pFont});
    return s32(m_Fonts.size()) - 1;
}

s32 ui_manager::FindFont(const char* pName) const
{
    if (pName == nullptr)
        return -1;
    for (size_t i = 0; i < m_Fonts.size(); ++i)
        if (q_strcmp(m_Fonts[i].Name, pName) == 0)
            return s32(i);
    return -1;
}

ui_font* ui_manager::GetFont(s32 Index) const
{
    return Index >= 0 && Index < s32(m_Fonts.size()) ? m_Fonts[size_t(Index)].pFont : nullptr;
}

// ---- drawing --------------------------------------------------------------------------

void ui_manager::RenderText(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const char* pText)
{
    // A font index outside the list draws nothing, so the -1 from FindFont can be passed straight
    // on.
    qcontext Scope("ui_manager::RenderText");
    if (ui_font* pFont = GetFont(Font))
        pFont->RenderText(Rect, Flags, Color, pText);
}

void ui_manager::RenderText(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    qcontext Scope("ui_manager::RenderText");
    if (ui_font* pFont = GetFont(Font))
        pFont->RenderText(Rect, Flags, Color, pText);
}

void ui_manager::RenderText_Wrap(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    qcontext Scope("ui_manager::RenderText_Wrap");
    if (ui_font* pFont = GetFont(Font))
        pFont->RenderText(Rect, Flags, Color, pFont->WrapText(pText, Rect));
}

// Out is emptied before the text is read, so pText must not point into Out. With a bad font index
// Out stays empty.
void ui_manager::WrapText(s32 Font, const irect& Rect, const qwchar* pText, qwstring& Out)
{
    qcontext Scope("ui_manager::WrapText");
    Out.Clear();
    Out.FreeExtra();
    if (ui_font* pFont = GetFont(Font))
        Out = pFont->WrapText(pText, Rect);
}

// The zero rectangle is what the caller gets for a bad font index.
void ui_manager::GetTextExtent(s32 Font, irect& Out, const qwchar* pText, s32 Count)
{
    qcontext Scope("ui_manager::GetTextExtent");
    Out = {0, 0, 0, 0};
    if (ui_font* pFont = GetFont(Font))
        pFont->GetTextExtent(Out, pText, Count);
}

s32 ui_manager::GetFontHeight(s32 Font)
{
    ui_font* pFont = GetFont(Font);
    return pFont ? pFont->GetHeight() : 0;
}

void ui_manager::RenderRect(const irect& Rect, const qcolor& Color, s32 bOutline)
{
    qcontext Scope("ui_manager::RenderRect");
    // Rectangles are alpha blended: a fully transparent one changes nothing.
    if (Color.A == 0)
        return;
    draw_Rect(Rect.l, Rect.t, Rect.r, Rect.b, Color, bOutline);
}

s32 ui_manager::RenderGouraudRect(const irect& Rect, const qcolor& c0, const qcolor& c1, const qcolor& c2,
                                  const qcolor& c3, s32 bOutline)
{
    qcontext Scope("ui_manager::RenderGouraudRect");
    draw_GouraudRect(Rect.l, Rect.t, Rect.r, Rect.b, c0, c1, c2, c3, bOutline);
    return 1;
}

// Draws one state's cells from left to right and top to bottom. With three columns or three rows
// the middle one stretches to fill Rect and the outer ones keep their own size; with other counts
// each cell keeps its size and Rect gives only the top left corner in that direction.
void ui_manager::RenderElement(s32 Element, const irect& Rect, s32 State, const qcolor& Color, qbool bAdditive)
{
    qcontext Scope("ui_manager::RenderElement");
    const ui_element* pE = GetElement(Element);
    // A skin without a texture or without cells is skipped: nothing may bind
    // a bitmap that is not there.
    if (pE == nullptr || !pE->bTexture || pE->Cells.empty() || State < 0 || State >= pE->nStates)
        return;
    const f32 BW = f32(pE->Bitmap.GetWidth()), BH = f32(pE->Bitmap.GetHeight());
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    draw_SetTexture(pE->Bitmap, 1, 1);
    // Adds the source, scaled by its alpha, to what is already on the screen, so the skin
    // brightens its background instead of covering it.
    if (bAdditive)
        if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        {
            pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
    const s32 Cols = pE->nColumns, Rows = pE->nRows;
    const std::vector<irect>& C = pE->Cells;
    // Skips the cells of the earlier states: state 2 of a skin with 3 columns and 1 row starts at
    // cell 6.
    size_t Cell = size_t(State) * size_t(Cols) * size_t(Rows);
    f32 y = f32(Rect.t);
    for (s32 r = 0; r < Rows; ++r)
    {
        // The middle height is worked out from the outer rows of state 0, while the outer rows are
        // drawn at the height of their own state. The states of a three-row skin therefore need
        // equal outer heights, or the bottom edge misses Rect.b.
        f32 RowH;
        if (Rows == 3 && r == 1)
            RowH = f32((Rect.b - Rect.t) - (C[0].b - C[0].t) - (C[size_t(2 * Cols)].b - C[size_t(2 * Cols)].t));
        else
            RowH = f32(C[Cell].b - C[Cell].t);
        f32 x = f32(Rect.l);
        for (s32 c = 0; c < Cols; ++c, ++Cell)
        {
            const irect& Src = C[Cell];
            // With outer columns 8 pixels wide and a Rect 100 wide, the middle column becomes 84.
            f32 W;
            if (Cols == 3 && c == 1)
                W = f32((Rect.r - Rect.l) - (C[0].r - C[0].l) - (C[2].r - C[2].l));
            else
                W = f32(Src.r - Src.l);
            // Sampling starts at the centre of the cell's first texel, not on the edge it shares
            // with the marker line. For a cell from 1 to 5 in a bitmap 32 wide, u runs from 1.5/32
            // to 5/32.
            draw_SpriteUV(vector3(x, y, 0.5f), vector2(W, RowH),
                          vector2((f32(Src.l) + 0.5f) / BW, (f32(Src.t) + 0.5f) / BH),
                          vector2(f32(Src.r) / BW, f32(Src.b) / BH), Color);
            x += W;
        }
        y += RowH;
    }
    draw_End();
}

// Tells how much of RectHeight RenderElement really fills. A three-row skin stretches and fills it
// all; otherwise the cell heights of the state's first column are summed. A 20 pixel button gives
// 20 in a 28 pixel rectangle and 16 in a 16 pixel one, as the result is capped at RectHeight.
s32 ui_manager::GetElementDrawnHeight(s32 Element, s32 State, s32 RectHeight) const
{
    const ui_element* pE = GetElement(Element);
    if (pE == nullptr || pE->Cells.empty() || State < 0 || State >= pE->nStates || pE->nRows == 3)
        return RectHeight;
    const size_t First = size_t(State) * size_t(pE->nColumns) * size_t(pE->nRows);
    s32 Height = 0;
    for (s32 r = 0; r < pE->nRows; ++r)
    {
        const size_t Cell = First + size_t(r) * size_t(pE->nColumns);
        if (Cell < pE->Cells.size())
            Height += pE->Cells[Cell].b - pE->Cells[Cell].t;
    }
    return Height > 0 && Height < RectHeight ? Height : RectHeight;
}

// Text queued so far belongs to the old viewport, so it is flushed before the change. The new
// rectangle replaces the current one and is not intersected with it, so a nested clip may reach
// outside the outer one. Each call needs its own PopClip.
void ui_manager::PushClip(const irect& Rect)
{
    ui_FlushText();
    view* pView = eng_GetView(0);
    if (pView == nullptr)
    {
        // An entry goes on even without a view, so that the matching PopClip does not take an
        // outer clip's rectangle.
        m_ClipStack.push_back({0, 0, 0, 0});
        return;
    }
    irect Saved;
    pView->GetViewport(&Saved.l, &Saved.t, &Saved.r, &Saved.b);
    m_ClipStack.push_back(Saved);
    pView->SetViewport(Rect.l, Rect.t, Rect.r, Rect.b);
    eng_SetViewport(*pView);
}

// Flushes first so that text queued inside the clip is still drawn with it. A call with nothing
// saved changes no viewport.
void ui_manager::PopClip()
{
    ui_FlushText();
    if (m_ClipStack.empty())
        return;
    const irect Saved = m_ClipStack.back();
    m_ClipStack.pop_back();
    view* pView = eng_GetView(0);
    if (pView == nullptr)
        return;
    pView->SetViewport(Saved.l, Saved.t, Saved.r, Saved.b);
    eng_SetViewport(*pView);
}

// ---- users ----------------------------------------------------------------------------

ui_user* ui_manager::GetUser(s32 Index) const
{
    return Index >= 0 && Index < s32(m_Users.size()) ? m_Users[size_t(Index)] : nullptr;
}

// The manager owns the new user until Kill; the last parameter is ignored. The pointer starts in
// the middle of Rect, at (320, 240) for a 640 by 480 screen.
ui_user* ui_manager::CreateUser(s32 Id, const irect& Rect, s32)
{
    ui_user* p = new ui_user;
    ui_input_record* Records[] = {&p->ButtonLB,  &p->ButtonMB,    &p->ButtonRB,  &p->DPadUp,     &p->DPadDown,
                                  &p->DPadLeft,  &p->DPadRight,   &p->PadSelect, &p->PadBack,    &p->PadDelete,
                                  &p->PadSpace,  &p->PadPageUp,   &p->PadPageDown, &p->PadHome,  &p->PadEnd,
                                  &p->LStickUp,  &p->LStickDown,  &p->LStickLeft, &p->LStickRight};
    // Zeroing comes before the stick settings below, which it would wipe out. A record added to
    // ui_user has to join this list to start at zero here.
    for (ui_input_record* r : Records)
        q_memset(r, 0, sizeof(*r));
    p->Enabled = TRUE;
    p->Id = Id;
    p->Rect = Rect;
    p->pFocus = nullptr;
    p->MouseX = Rect.l + (Rect.r - Rect.l) / 2;
    p->MouseY = Rect.t + (Rect.b - Rect.t) / 2;
    p->LastMouseX = 0;
    p->LastMouseY = 0;
    p->bPointerEnabled = TRUE;
    p->Background = -1;
    // Becomes -1 if no such skin has been added yet, and this user's highlights then draw nothing.
    p->Highlight = FindElement("highlight");
    // Up and right count positive, down and left negative; the thresholds and repeat times are the
    // same for all four.
    const f32 Scales[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    ui_input_record* Sticks[4] = {&p->LStickUp, &p->LStickDown, &p->LStickLeft, &p->LStickRight};
    for (s32 i = 0; i < 4; ++i)
    {
        Sticks[i]->Scale = Scales[i];
        Sticks[i]->OnThreshold = UI_STICK_ON_THRESHOLD;
        Sticks[i]->OffThreshold = UI_STICK_OFF_THRESHOLD;
        Sticks[i]->FirstDelay = UI_STICK_FIRST_DELAY;
        Sticks[i]->Interval = UI_STICK_INTERVAL;
    }
    p->DialogStack.reserve(20);
    m_Users.push_back(p);
    return p;
}

void ui_manager::EnableUser(ui_user* pUser, qbool bOn)
{
    if (pUser)
        pUser->Enabled = bOn;
}

void ui_manager::SetUserBackground(ui_user* pUser, s32 Index)
{
    if (pUser)
        pUser->Background = Index;
}

// Queues a frame for the next drawing only: Render clears the list, so a control has to ask again
// each frame. The frame reaches 10 pixels past the control at the sides and 11 above and below.
ui_highlight ui_manager::AddHighlight(ui_user* pUser, const irect& Rect, qbool bPulsing)
{
    ui_highlight H = {Rect.l - 10, Rect.t - 11, Rect.r + 10, Rect.b + 11, pUser ? pUser->Highlight : -1, bPulsing};
    // A control at the screen's edge keeps its whole frame in sight: the
    // frame moves in (it is wider than the control by more than it moves).
    s32 W = 0, Ht = 0;
    eng_GetRes(&W, &Ht);
    auto MoveIn = [](s32& a, s32& b, s32 Size) {
        // On a screen 640 wide, a control from 0 to 100 gets a frame from -10 to 110, which moves
        // by 10 to 0 and 120. A frame ending at 645 moves by -5. One larger than the screen is
        // left where it is.
        const s32 d = a < 0 ? -a : (b > Size ? Size - b : 0);
        if (Size > 0 && b - a <= Size)
        {
            a += d;
            b += d;
        }
    };
    MoveIn(H.x0, H.x1, W);
    MoveIn(H.y0, H.y1, Ht);
    m_Highlights.push_back(H);
    return H;
}

void ui_manager::RenderHighlight(const ui_highlight& H)
{
    // The pulse runs from 0 to 1, so alpha runs from 32 to 160; a steady highlight has the pulse's
    // brightest value.
    const s32 Alpha = H.bPulsing ? s32(m_Pulse * 128.0f + 32.0f) : 160;
    RenderElement(H.Element, {H.x0, H.y0, H.x1, H.y1}, 0, qcolor(255, 255, 255, u8(Alpha)), TRUE);
}

// ---- dialogs --------------------------------------------------------------------------

ui_dialog* ui_manager::OpenDialog(ui_user* pUser, const char* pName, s32 x0, s32 y0, s32 x1, s32 y1,
                                  ui_win* pParent, u32 Flags, s32 Value)
{
    // Returns null for an unknown class or when the creator gives none. Only a dialog with a user,
    // no parent and no WF_NOT_STACKED goes on the stack, where Update, Render and CloseDialog can
    // reach it.
    qcontext Scope("ui_manager::OpenDialog");
    if (pName == nullptr)
        return nullptr;
    const dialog_class* pClass = nullptr;
    for (const dialog_class& C : m_DialogClasses)
        if (q_strcmp(C.Name, pName) == 0)
            pClass = &C;
    if (pClass == nullptr)
        return nullptr;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    ui_dialog* pDialog = pClass->Creator(pUser, this, pClass->pTemplate, {x0, y0, x1, y1}, pParent, Flags, Value);
    if (pDialog == nullptr)
        return nullptr;
    pDialog->SetLayoutScreen(W, H);
    // The rectangle is kept relative to the screen's centre so that Render can place it again
    // after a resolution change. On a 640 wide screen x0 = 220 is stored as -100, and at 1024 wide
    // it becomes 412.
    pDialog->SetLayoutRect({x0 - W / 2, y0 - H / 2, x1 - W / 2, y1 - H / 2});
    if (pDialog->GetFlags() & WF_NOT_STACKED)
        return pDialog;
    if (pParent == nullptr && pUser)
    {
        pUser->DialogStack.push_back(pDialog);
        // Create put the pointer on the control it chose while the dialog was
        // not yet on the stack, where the hit test cannot find it: that
        // control takes the focus now, so the screen opens with it lit.
        SetCursorPos(pUser, pUser->MouseX, pUser->MouseY);
    }
    if (!(Flags & WF_KEEP_FOCUS) && pDialog->GetChildCount() > 0)
        pDialog->GotoControlIndex(0);
    return pDialog;
}

ui_dialog* ui_manager::OpenDialog(s32 User, const char* pName, const irect& Rect, ui_dialog* pParent, s32 Flags)
{
    return OpenDialog(GetUser(User), pName, Rect.l, Rect.t, Rect.r, Rect.b, pParent, u32(Flags), 0);
}

// Closes the top dialog. The 0 for a missing user or an empty stack is what ends the loop in
// EndAllDialogs.
s32 ui_manager::EndDialog(ui_user* pUser, qbool bRestorePointer)
{
    if (pUser == nullptr || pUser->DialogStack.empty())
        return 0;
    Unstack(pUser, pUser->DialogStack.size() - 1, bRestorePointer);
    return 1;
}

s32 ui_manager::CloseDialog(ui_user* pUser, ui_dialog* pDialog, qbool bRestorePointer)
{
    if (pUser == nullptr || pDialog == nullptr)
        return 0;
    // The test comes before the decrement, so the unsigned index covers entry 0 and stops without
    // wrapping round.
    for (size_t i = pUser->DialogStack.size(); i-- > 0;)
        if (pUser->DialogStack[i] == pDialog)
        {
            Unstack(pUser, i, bRestorePointer);
            return 1;
        }
    return 0;
}

// Index must be inside the stack; EndDialog and CloseDialog see to that. Everything needed from
// the dialog, its saved pointer and whether it holds the focus, is read before it can be deleted.
void ui_manager::Unstack(ui_user* pUser, size_t Index, qbool bRestorePointer)
{
    ui_dialog* pDialog = pUser->DialogStack[Index];
    if (bRestorePointer)
    {
        pUser->MouseX = pDialog->GetSavedMouseX();
        pUser->MouseY = pDialog->GetSavedMouseY();
    }
    const bool bHadFocus = pUser->pFocus && (pUser->pFocus == pDialog || pUser->pFocus->IsChildOf(pDialog));
    // The focused window is the dialog or one of its children, so the pointer must not outlive
    // them.
    if (bHadFocus)
        pUser->pFocus = nullptr;
    // After the erase, Index equals the new size only if the dialog was on top: of three dialogs,
    // removing index 2 leaves size 2, while removing index 1 also leaves 2 and the focus is not
    // handed on.
    pUser->DialogStack.erase(pUser->DialogStack.begin() + s64(Index));
    // The dialog under it takes the top again with its keys' place lit: the
    // pointer, put back or not, may rest beside its controls (the click that
    // closed the dialog above was read where the mouse is), and resting
    // there leaves the lit entry where the keys put it. A pointer on one of
    // its controls lights that one at the next hover test, as ever.
    if (bHadFocus && Index == pUser->DialogStack.size())
        if (ui_dialog* pTop = GetTopDialog(pUser))
            if (ui_win* pPlace = pTop->GetKeysPlace())
            {
                pUser->pFocus = pPlace;
                pPlace->OnFocusGained(pPlace);
            }
    // One of the dialog's own methods may still be running further up the call stack, so deleting
    // it now would pull the object from under it. EndEvents deletes it later.
    if (m_EventDepth > 0)
    {
        m_Closed.push_back(pDialog);
        return;
    }
    pDialog->Destroy();
    delete pDialog;
}

// Only the outermost call deletes. The depth is 0 by then, so a dialog closed from a destructor is
// deleted by Unstack directly unless a new event round is open.
void ui_manager::EndEvents()
{
    if (--m_EventDepth > 0)
        return;
    m_EventDepth = 0;
    // Deleting may close more (a dialog's destructor is the game screen's).
    while (!m_Closed.empty())
    {
        // Taken off the list before Destroy, so a nested EndEvents that empties the list cannot
        // meet the same dialog again.
        ui_dialog* pDialog = m_Closed.back();
        m_Closed.pop_back();
        pDialog->Destroy();
        delete pDialog;
    }
}

void ui_manager::EndDialog(s32 User, qbool bRestorePointer)
{
    EndDialog(GetUser(User), bRestorePointer);
}

void ui_manager::EndAllDialogs(ui_user* pUser)
{
    while (EndDialog(pUser, FALSE))
    {
    }
}

s32 ui_manager::GetDialogCount(ui_user* pUser) const
{
    return pUser ? s32(pUser->DialogStack.size()) : 0;
}

ui_dialog* ui_manager::GetTopDialog(ui_user* pUser) const
{
    return pUser && !pUser->DialogStack.empty() ? pUser->DialogStack.back() : nullptr;
}

// ---- frame ----------------------------------------------------------------------------

void ui_manager::Update(f32 DeltaTime)
{
    // Keeps a phase within one second for the highlight's pulse: 0.98 plus a step of 0.033 wraps
    // to about 0.013.
    m_Time = std::fmod(m_Time + DeltaTime, 1.0f);
    // From here to EndEvents a closed dialog stays allocated, so OnUpdate may close its own dialog
    // and still return into a live object. Users must not be created meanwhile, because m_Users is
    // being iterated.
    BeginEvents();
    for (ui_user* pUser : m_Users)
    {
        if (!pUser->Enabled)
            continue;
        // A dialog's update may close dialogs: walk by index.
        for (size_t i = 0; i < pUser->DialogStack.size(); ++i)
        {
            ui_dialog* pDialog = pUser->DialogStack[i];
            pDialog->OnUpdate(pDialog, DeltaTime);
        }
    }
    EndEvents();
}

void ui_manager::Render()
{
    qcontext Scope("ui_manager::Render");
    // A fixed step of about 1/30 second, whatever time really passed: the pulse takes about 30
    // calls of Render for a cycle. It runs even if eng_Begin then refuses the frame.
    Update(0.03334445f);
    if (!eng_Begin("UI"))
        return;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    m_ScreenW = W;
    m_ScreenH = H;
    // Disabled users are included, so their dialogs are in place when they are enabled. Storing
    // the new size keeps this from running again until the resolution next changes.
    for (ui_user* pUser : m_Users)
        for (ui_dialog* pDialog : pUser->DialogStack)
            if (pDialog->GetLayoutScreenW() != W || pDialog->GetLayoutScreenH() != H)
            {
                const irect& L = pDialog->GetLayoutRect();
                pDialog->SetPosition({L.l + W / 2, L.t + H / 2, L.r + W / 2, L.b + H / 2});
                pDialog->SetLayoutScreen(W, H);
                pDialog->RestoreFocus();
            }
    qbool bCursor = FALSE;
    // Switched off again before eng_End; a return added in between would leave it on.
    ui_KeepTextBatches(true);
    // A dialog may close itself while it draws (a fade that ends its page):
    // it is deleted after the drawing, like one closed by an event.
    BeginEvents();
    for (ui_user* pUser : m_Users)
    {
        if (!pUser->Enabled)
            continue;
        qcontext UserScope("pUser->Enabled");
        if (!pUser->DialogStack.empty() && MouseEnabled)
            bCursor = TRUE;
        // Looks down from the top for a WF_RENDERMODAL dialog, which hides those below it. In a
        // stack of four with the flag on index 2, only 2 and 3 are drawn; without a flag the
        // search ends at 0 and all are drawn. An empty stack gives -1, which the loop turns into 0
        // and draws nothing.
        s32 First = s32(pUser->DialogStack.size()) - 1;
        while (First > 0 && !(pUser->DialogStack[size_t(First)]->GetFlags() & WF_RENDERMODAL))
            --First;
        for (s32 j = First < 0 ? 0 : First; j < s32(pUser->DialogStack.size()); ++j)
        {
            qcontext DialogScope("pUser->DialogStack[j]->Render");
            pUser->DialogStack[size_t(j)]->Render(pUser->Rect.l, pUser->Rect.t);
        }
    }
    EndEvents();
    // Maps the sine from -1..1 to 0..1: a phase of 0.25 gives 1, 0.75 gives 0. Highlights hold
    // plain rectangles and skin indices, so they can still be drawn after EndEvents has deleted
    // dialogs.
    m_Pulse = (std::sin(m_Time * 6.2831855f) + 1.0f) * 0.5f;
    for (const ui_highlight& H : m_Highlights)
        RenderHighlight(H);
    m_Highlights.clear();
    m_Highlights.shrink_to_fit();
    ui_KeepTextBatches(false);
    eng_ShowCursor(bCursor != 0);
    eng_End();
}
