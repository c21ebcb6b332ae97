// "credits" and "outro screen".
#include "Support/Screens/Dialogs/dlg_Credits.h"

#include <vector>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/lx_shell.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/FrontEnd_local.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_file.h"
#include "q_string.h"

namespace
{
// Runs two full-screen dialogs, the credits pages and a closing screen of three pictures, with the
// helpers that time, check and load what they show. The credits count updates: OnUpdate moves the
// phase, page and alpha values, and Render only reads them. The closing screen splits the work the
// other way: OnUpdate and OnAccept raise the fade-out flag, while Render steps the fade and calls
// NextPage once the screen is black. Create loads each dialog's data, and flags let the release
// functions be called twice. Volumes and web addresses leave through two replaceable function
// pointers.
const ui_control_template s_CreditsControls[] = {
    {0, "IDS_NULL", "button", 0, 224, 640, 30, 0, 0, 1, 1, 0x1},
};
const ui_dialog_template s_CreditsTemplate = {"IDS_PRESS_START_SCREEN", 1, 9, 1, s_CreditsControls};

// Control ids equal the link indexes 0 to 7, because Create fetches them with FindChild(i) and
// OnAccept uses the same index to pick an address. They start static; ShowLink clears that flag.
const ui_control_template s_OutroControls[] = {
    {0, "IDS_NULL", "button", 255, 463, 148, 14, 0, 0, 1, 1, WF_STATIC},
    {1, "IDS_NULL", "button", 221, 295, 73, 23, 0, 0, 1, 1, WF_STATIC},
    {2, "IDS_NULL", "button", 298, 295, 73, 23, 0, 0, 1, 1, WF_STATIC},
    {3, "IDS_NULL", "button", 375, 295, 74, 23, 0, 0, 1, 1, WF_STATIC},
    {4, "IDS_NULL", "button", 452, 295, 73, 23, 0, 0, 1, 1, WF_STATIC},
    {5, "IDS_NULL", "button", 529, 295, 73, 23, 0, 0, 1, 1, WF_STATIC},
    {6, "IDS_NULL", "button", 221, 348, 164, 22, 0, 0, 1, 1, WF_STATIC},
    {7, "IDS_NULL", "button", 482, 348, 121, 22, 0, 0, 1, 1, WF_STATIC},
};
const ui_dialog_template s_OutroTemplate = {"IDS_OUTRO_SCREEN", 5, 9, OUTRO_LINKS, s_OutroControls};

// The index is the page number, so the order here is the order in which the pictures appear.
const char* const s_OutroPictures[OUTRO_PAGES] = {
    "02_Exit_Screen_demo.qbmp",
    "03_Exit_Screen_demo.qbmp",
    "04_Exit_Screen_demo.qbmp",
};
// This link has no row in m_Addresses, which holds links 0 to 6, so OnAccept has to test for it
// before it looks up an address.
constexpr s32 OUTRO_CONTINUE = 7;

void credits_AudioVolumes(f32 Sfx, f32 Music, f32 Dialog)
{
    g_AudioMgr.SetSfxVolume(Sfx);
    g_AudioMgr.SetMusicVolume(Music);
    g_AudioMgr.SetDialogVolume(Dialog);
}
// Called without a null check, so it must point at a function at all times; the setter puts the
// default back when it is given null.
credits_volume_fn s_pVolumes = credits_AudioVolumes;
outro_opener_fn s_pOpener = lx_OpenAddress;

void credits_Volumes(f32 Sfx, f32 Music, f32 Dialog)
{
    s_pVolumes(Sfx, Music, Dialog);
}

void outro_BlackRect(s32 W, s32 H, s32 Alpha)
{
    if (!g_UiMgr)
        return;
    // The clamp comes before the cast to u8, which would wrap: 256 would become 0 and show nothing
    // instead of full black.
    const qcolor Black(0, 0, 0, u8(Alpha < 0 ? 0 : Alpha > 255 ? 255 : Alpha));
    g_UiMgr->RenderGouraudRect({0, 0, W, H}, Black, Black, Black, Black, 0);
}
} // namespace

void credits_SetVolumeHook(credits_volume_fn Hook)
{
    s_pVolumes = Hook ? Hook : credits_AudioVolumes;
}

// Repeats the arithmetic of dlg_credits::OnUpdate, so a change to a step, a clamp or the hold
// there has to be made here too. With 40 lines, 4 pages of 707 updates and two fades of 255 make
// 3338.
s32 credits_TotalUpdates(s32 LineCount)
{
    // The fade from black (255 to 0 by 1), each page (0 to 255 by 2, held
    // CREDITS_HOLD_UPDATES + 1, back to 0 by 2) and the fade to black.
    const s32 Fade = 255;
    // Rounded up, since 255 is not a multiple of 2: 127 steps reach 254 and the 128th passes 255
    // and is clamped. The way down takes 128 as well, from 255 to -1.
    const s32 TextFade = (255 + 2) / 2;
    // The extra 1 is there because the hold ends only when its counter passes
    // CREDITS_HOLD_UPDATES, at 451. A page comes to 128 + 451 + 128 = 707.
    const s32 Page = TextFade + CREDITS_HOLD_UPDATES + 1 + TextFade;
    // 13 lines give 1 page, 14 give (14 + 12) / 13 = 2. Zero lines still count as 1, as OnUpdate
    // fades one empty page in and out before it looks for more.
    const s32 Pages = LineCount > CREDITS_PAGE_LINES ? (LineCount + CREDITS_PAGE_LINES - 1) / CREDITS_PAGE_LINES : 1;
    return Fade + Pages * Page + Fade;
}

f32 credits_Seconds(s32 LineCount)
{
    // A single page takes 1217 updates; at two per frame and 29.97 frames a second that is about
    // 20.3 seconds.
    return f32(credits_TotalUpdates(LineCount)) / 2.0f / 29.97f;
}

// Works in two passes. The first marks in Seen the line each key names and reports bad or repeated
// keys; the second walks the line numbers and reports gaps and keys that a lookup cannot find. It
// carries on after a problem, so one call reports them all. An empty table passes, and Report may
// be null.
bool credits_CheckTable(const string_table& Table, credits_report_fn Report, void* pContext)
{
    const s32 Count = Table.GetCount();
    std::vector<u8> Seen(size_t(Count > 0 ? Count : 0), 0);
    bool bWhole = true;
    auto Problem = [&](const char* pLine) {
        bWhole = false;
        if (Report)
            Report(pContext, pLine);
    };
    for (s32 i = 0; i < Count; i++)
    {
        const qwchar* pKey = Table.GetKeyByIndex(i);
        // A line number: decimal digits, no leading zero, below the count.
        s64 Line = -1;
        if (pKey && pKey[0] && (pKey[0] != '0' || pKey[1] == 0))
        {
            Line = 0;
            // Testing Line < Count before each multiplication ends long digit strings early, so
            // the s64 cannot overflow. With 12 entries, "120" goes 1, 12, -1, while "12" ends at
            // 12 and is turned away by the range test below.
            for (const qwchar* p = pKey; *p && Line >= 0; p++)
                Line = (*p >= '0' && *p <= '9' && Line < Count) ? Line * 10 + (*p - '0') : -1;
        }
        if (Line < 0 || Line >= Count)
        {
            // The zeroed buffer is one longer than the loop can fill, which keeps the text
            // terminated when a key is cut.
            char Text[STRING_KEY_MAX + 1] = {};
            for (s32 c = 0; pKey && pKey[c] && c < STRING_KEY_MAX; c++)
                Text[c] = pKey[c] < 0x80 ? char(pKey[c]) : '?';
            Problem(qfs("entry %d: the key \"%s\" is no line number 0 to %d", int(i), Text, int(Count - 1)));
            continue;
        }
        // The post-increment yields the count before this key, so the first use of a line is
        // silent and a repeat is reported.
        if (Seen[size_t(Line)]++)
            Problem(qfs("line %d is given twice", int(Line)));
    }
    // Lookup is tried only for lines the first pass saw, so a missing line is not reported a
    // second time as out of order.
    for (s32 Line = 0; Line < Count; Line++)
        if (!Seen[size_t(Line)])
            Problem(qfs("line %d is missing (the credits would show its number)", int(Line)));
        else if (Table.FindText(qfs("%d", int(Line))) == nullptr)
            // Keyed lookups search the keys in their sorted order; a table
            // written out of order holds the line but cannot answer for it.
            Problem(qfs("line %d cannot be looked up: the keys are not in sorted order", int(Line)));
    return bWhole;
}

// ---- "credits" -----------------------------------------------------------------------------------

const ui_dialog_template* dlg_credits::GetTemplate()
{
    return &s_CreditsTemplate;
}

dlg_credits::~dlg_credits()
{
    UnloadTable();
}

// Reached from both Destroy and the destructor. The flag makes the second call do nothing, so it
// cannot unload a "credits" table that something else has loaded in between.
void dlg_credits::UnloadTable()
{
    if (m_bTableLoaded)
        g_StringMgr.UnloadTable("credits");
    m_bTableLoaded = false;
}

s32 dlg_credits::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                        ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pButton = FindChild(0);
    GotoControl(m_pButton);
    // The credits are written once, in English, whatever the language.
    while (g_StringMgr.FindTable("credits"))
        g_StringMgr.UnloadTable("credits");
    // The loop above has removed the tables of this name first, so the lookups in RenderLine
    // cannot be answered by an older one.
    m_bTableLoaded = g_StringMgr.LoadTable("credits", g_RscMgr.MakePath("credits.bin", "strings\\ENG"));
    if (!m_bTableLoaded)
        q_DebugMsg("dlg_credits: \"strings\\ENG\\credits.bin\" could not be read; the credits show no lines\n");
    // Without a table the count is 0: the dialog still runs one page's time, but RenderLine turns
    // each line away.
    m_LineCount = m_bTableLoaded ? g_StringMgr.GetCount("credits") : 0;
    m_ScreenAlpha = 255.0f;
    m_ScreenStep = -1.0f;
    m_Phase = CREDITS_FADE_IN;
    m_TextAlpha = 0.0f;
    m_TextStep = 2.0f;
    m_TextState = 0;
    m_FirstLine = 0;
    m_HoldCounter = 0;
    m_bSkip = FALSE;
    return Result;
}

void dlg_credits::Destroy()
{
    ui_dialog::Destroy();
    UnloadTable();
}

// Advances one step per call and ignores the elapsed time, so the running time depends on how
// often it is called. Within the pages m_TextState goes from 0 (appearing) to 1 (holding) to 2
// (vanishing) and back to 0 for the next page. A fade that another one follows flips the sign of
// its step as it ends, leaving it ready for the next.
void dlg_credits::OnUpdate(ui_win*, f32)
{
    qcontext Scope("dlg_credits::OnUpdate");
    if (m_Phase == CREDITS_FADE_IN)
    {
        m_ScreenAlpha += m_ScreenStep;
        // The credits play at full volume whatever the player's settings, which are put back at
        // the end of the last fade.
        credits_Volumes(1.0f, 1.0f, 1.0f);
        if (m_ScreenAlpha <= 0.0f)
        {
            m_ScreenAlpha = 0.0f;
            m_ScreenStep = -m_ScreenStep;
            m_Phase = CREDITS_PAGES;
        }
        return;
    }
    if (m_Phase == CREDITS_PAGES)
    {
        switch (m_TextState)
        {
        case 0:
            // A skip turns an appearing page round where it stands: at alpha 100 the step becomes
            // -2 and the text is gone 50 updates later.
            if (m_bSkip)
            {
                m_TextStep = -m_TextStep;
                m_TextState = 2;
                break;
            }
            m_TextAlpha += m_TextStep;
            if (m_TextAlpha >= 255.0f)
            {
                m_TextAlpha = 255.0f;
                m_TextStep = -m_TextStep;
                m_HoldCounter = 0;
                m_TextState = 1;
            }
            break;
        case 1:
            // A skip is not looked at during the hold; it takes effect once the page has faded,
            // where m_bSkip ends the pages.
            if (++m_HoldCounter > CREDITS_HOLD_UPDATES)
                m_TextState = 2;
            break;
        default:
            m_TextAlpha += m_TextStep;
            if (m_TextAlpha > 0.0f)
                break;
            // The step has to be positive again before state 0 runs, or the next page would never
            // brighten.
            m_TextStep = -m_TextStep;
            m_TextAlpha = 0.0f;
            m_TextState = 0;
            if (m_FirstLine + CREDITS_PAGE_LINES >= m_LineCount || m_bSkip)
                m_Phase = CREDITS_FADE_OUT;
            else
                m_FirstLine += CREDITS_PAGE_LINES;
            break;
        }
        return;
    }
    // The last fade to black; once black, the front end may close the
    // screen at any update, so every update repeats the hand-over. The
    // alpha stops at black (a larger value would wrap round as a colour).
    m_ScreenAlpha += m_ScreenStep;
    if (m_ScreenAlpha < 255.0f)
        return;
    m_ScreenAlpha = 255.0f;
    g_FrontEndMgr.SetFinished(TRUE);
    // The factor brings the stored settings to the scale where 1.0 is full volume: 80 becomes 0.8.
    credits_Volumes(g_GameState.m_SfxVolume * 0.01f, g_GameState.m_MusicVolume * 0.01f,
                    g_GameState.m_VoiceVolume * 0.01f);
    screens_GetShellHooks().SetBlackOut(TRUE);
}

void dlg_credits::OnAccept(ui_win* pTarget)
{
    // Accept counts only while pages are showing, and only once: m_bSkip stays set until the next
    // Create, so a second press neither plays the sound nor sets the state again.
    if (pTarget == nullptr || pTarget != m_pButton || m_Phase != CREDITS_PAGES || m_bSkip)
        return;
    dlg_PlaySound("OptionSelect");
    m_bSkip = TRUE;
    g_FrontEndMgr.SetState(FE_STATE_TITLE);
}

// Line counts through the whole credits, Slot is the row on the page. Lines past the end are
// turned away here, so Render can ask for all 13 slots even on a partly filled last page.
void dlg_credits::RenderLine(s32 Line, s32 Slot)
{
    if (Line > m_LineCount - 1 || Line < 0 || !g_UiMgr)
        return;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // Slots are 22 virtual units high: slot 0 spans 92 to 114, slot 12 spans 356 to 378.
    const irect Band = {0, ui_VirtualToScreenY(92 + 22 * Slot), W, ui_VirtualToScreenY(114 + 22 * Slot)};
    char Key[16];
    q_sprintf(Key, sizeof(Key), "%d", Line);
    const qwstring Text(g_StringMgr.GetString("credits", Key));
    const s32 Font = g_UiMgr->FindFont("large");
    // OnUpdate leaves m_TextAlpha between 0 and 255, which keeps this cast from wrapping.
    const u8 Alpha = u8(s32(m_TextAlpha));
    // The black copy goes first, one pixel right of and below the white one, so that it shows as a
    // shadow.
    g_UiMgr->RenderText(Font, {Band.l + 1, Band.t - 1, Band.r + 1, Band.b - 1}, 18, qcolor(0, 0, 0, Alpha), Text);
    g_UiMgr->RenderText(Font, {Band.l, Band.t - 2, Band.r, Band.b - 2}, 18, qcolor(255, 255, 255, Alpha), Text);
}

// Draws from back to front: the controls, the text lines, then a black rectangle whose alpha is
// the screen fade. The rectangle has to come last, or the controls would stay visible on the black
// screen.
void dlg_credits::Render(s32 x, s32 y)
{
    ui_dialog::Render(x, y);
    if (m_Phase == CREDITS_PAGES)
        for (s32 i = 0; i < CREDITS_PAGE_LINES; i++)
            RenderLine(m_FirstLine + i, i);
    if (g_UiMgr)
    {
        const qcolor Black(0, 0, 0, u8(s32(m_ScreenAlpha)));
        g_UiMgr->RenderGouraudRect({0, 0, ui_VirtualToScreenX(640), ui_VirtualToScreenY(480)}, Black, Black, Black,
                                   Black, 0);
    }
}

// ---- the closing screen's links ---------------------------------------------------------------------

void outro_SetOpener(outro_opener_fn Opener)
{
    s_pOpener = Opener ? Opener : lx_OpenAddress;
}

// The address begins with the scheme (any letter case); what follows it, or null.
static const char* outro_AfterScheme(const char* pAddress, const char* pScheme)
{
    // The scheme must be given in lower case, since only the address is folded. An address shorter
    // than the scheme also ends the loop, because its terminating zero matches no scheme
    // character, so nothing past its end is read.
    for (; *pScheme; pScheme++, pAddress++)
    {
        const char a = *pAddress >= 'A' && *pAddress <= 'Z' ? char(*pAddress - 'A' + 'a') : *pAddress;
        if (a != *pScheme)
            return nullptr;
    }
    return pAddress;
}

bool outro_IsSafeAddress(const char* pAddress)
{
    if (pAddress == nullptr)
        return false;
    const char* pRest = outro_AfterScheme(pAddress, "https://");
    if (pRest == nullptr)
        pRest = outro_AfterScheme(pAddress, "http://");
    if (pRest == nullptr || pRest[0] == 0 || pRest[0] == '/')
        return false;
    for (const char* p = pAddress; *p; p++)
    {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test;
        // u8 prevents that.
        const u8 c = u8(*p);
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// "OutroLinks.txt", typed text:
//   [ Links : 7 ]
//   { Url:s }
//   "https://..."      one record per link, in link order (0 to 6)
// Records past the seventh are ignored; a link without a record, or whose
// address is not a plain http(s) one or was cut (over 255 characters), opens
// nothing, with a line.
bool outro_ReadLinks(const char* pPath, char (*pAddresses)[OUTRO_ADDRESS_MAX])
{
    // Clearing first means that each early exit below leaves empty addresses, which OnAccept takes
    // as nothing to open. The caller's array must have OUTRO_ADDRESSES rows.
    for (s32 i = 0; i < OUTRO_ADDRESSES; i++)
        pAddresses[i][0] = 0;
    if (!pPath || !dlg_FileExists(pPath))
    {
        q_DebugMsg("dlg_outro_screen: %s is missing; the links open nothing\n", pPath ? pPath : "(null)");
        return false;
    }
    text_in In;
    if (!In.OpenFile(pPath))
        return false;
    bool bFound = false;
    while (!bFound && In.ReadHeader())
    {
        if (q_stricmp(In.GetHeaderName(), "Links") != 0)
            continue;
        bFound = true;
        const s32 Count = In.GetHeaderCount();
        // ReadFields stands last, so no record is read once the rows are used up. A rejected
        // record still uses its index: if record 2 is bad, link 2 stays empty and record 3 still
        // belongs to link 3.
        for (s32 i = 0; i < Count && i < OUTRO_ADDRESSES && In.ReadFields(); i++)
        {
            char Url[TEXTIN_MAX_STRING + 1] = {};
            if (!In.GetString("Url", Url, sizeof(Url)))
                continue;
            // The start of a longer address names another page: opening it
            // would take the player somewhere the file never named.
            if (In.WasLastStringCut())
            {
                q_DebugMsg("dlg_outro_screen: %s: link %d is longer than %d characters and was cut; it opens nothing\n",
                           pPath, int(i), TEXTIN_MAX_STRING);
                continue;
            }
            if (!outro_IsSafeAddress(Url) || q_strlen(Url) >= OUTRO_ADDRESS_MAX)
            {
                q_DebugMsg("dlg_outro_screen: %s: link %d is no plain http or https address; it opens nothing\n",
                           pPath, int(i));
                continue;
            }
            q_strncpy(pAddresses[i], Url, OUTRO_ADDRESS_MAX - 1);
            pAddresses[i][OUTRO_ADDRESS_MAX - 1] = 0;
        }
    }
    In.CloseFile();
    if (!bFound)
        q_DebugMsg("dlg_outro_screen: %s has no section \"Links\"; the links open nothing\n", pPath);
    return bFound;
}

// ---- "outro screen" ----------------------------------------------------------------------------------

const ui_dialog_template* dlg_outro_screen::GetTemplate()
{
    return &s_OutroTemplate;
}

dlg_outro_screen::~dlg_outro_screen()
{
    ReleasePictures();
}

// Takes a picture out of video memory before its data is killed. Clearing the flags lets the
// destructor call this again after NextPage has done so.
void dlg_outro_screen::ReleasePictures()
{
    for (s32 i = 0; i < OUTRO_PAGES; i++)
    {
        if (m_bPictureLoaded[i])
        {
            if (m_Pictures[i].GetVRAMID() != 0)
                vram_Unregister(&m_Pictures[i]);
            m_Pictures[i].Kill();
        }
        m_bPictureLoaded[i] = false;
    }
}

// Create calls this for link 0 alone; the others stay static until NextPage brings up the last
// picture.
void dlg_outro_screen::ShowLink(s32 i)
{
    if (m_pLinks[i] == nullptr)
        return;
    m_pLinks[i]->SetFlag(WF_VISIBLE, TRUE);
    m_pLinks[i]->SetFlag(WF_STATIC, FALSE);
}

s32 dlg_outro_screen::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                             const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    for (s32 i = 0; i < OUTRO_LINKS; i++)
        m_pLinks[i] = FindChild(i);
    m_bFinished = FALSE;
    m_Page = 0;
    ShowLink(0);
    for (s32 i = 0; i < OUTRO_PAGES; i++)
    {
        m_bPictureLoaded[i] = m_Pictures[i].Load(g_RscMgr.MakePath(s_OutroPictures[i], "FrontEnd"));
        // A picture that fails to load costs only a log line: Render leaves that page black and
        // still draws the links.
        if (m_bPictureLoaded[i])
            vram_Register(&m_Pictures[i]);
        else
            q_DebugMsg("dlg_outro_screen: the picture \"%s\" could not be loaded\n", s_OutroPictures[i]);
    }
    outro_ReadLinks(g_RscMgr.MakePath("OutroLinks.txt", "FrontEnd"), m_Addresses);
    m_bFadingOut = m_bFadingIn = FALSE;
    m_FadeAlpha = 0;
    // Taken last, so that the time spent loading the pictures does not count against the first
    // page.
    m_PageStart = screens_Now();
    return Result;
}

// Only asks for a fade; Render carries it out. On the last page neither keys nor time turn
// anything here, and leaving goes through link 7 in OnAccept.
void dlg_outro_screen::OnUpdate(ui_win* pTarget, f32 DeltaTime)
{
    if (m_Page < 2)
    {
        // The pad's accept button moves on as Return does.
        if (ui_InputWasPressed(INPUT_KBD_SPACE) || ui_InputWasPressed(INPUT_KBD_RETURN) ||
            ui_InputWasPressed(INPUT_PC_BTN_2) || ui_InputWasPressed(INPUT_MOUSE_BTN_L) ||
            screens_Now() - m_PageStart >= OUTRO_PAGE_SECONDS)
        {
            // Restarting the clock keeps the time limit from firing again on the next update. The
            // next page's 15 seconds therefore include this fade.
            m_PageStart = screens_Now();
            m_bFadingOut = TRUE;
        }
    }
    ui_win::OnUpdate(pTarget, DeltaTime);
}

void dlg_outro_screen::OnAccept(ui_win* pTarget)
{
    // On the first two pages Return and the pad's accept move on to the next
    // picture; only a click on the terms link opens its page there, so
    // skipping the pictures never opens a browser.
    if (m_Page < 2 && !ui_InputWasPressed(INPUT_MOUSE_BTN_L))
        return;
    for (s32 i = 0; i < OUTRO_LINKS; i++)
    {
        if (pTarget == nullptr || pTarget != m_pLinks[i])
            continue;
        dlg_PlaySound("OptionSelect");
        if (i == OUTRO_CONTINUE)
        {
            if (!m_bFinished)
                m_bFadingOut = TRUE;
        }
        else if (m_Addresses[i][0])
            s_pOpener(m_Addresses[i]); // what the browser makes of it is not ours to check
        return;
    }
}

// Render calls this when the fade-out is complete, so the change of picture and the new links are
// hidden by the black. On the last page it ends the screen; m_bFinished then makes Render return
// before it touches the released pictures.
void dlg_outro_screen::NextPage()
{
    if (m_Page == 0)
        m_Page = 1;
    else if (m_Page == 1)
    {
        for (s32 i = 1; i < OUTRO_LINKS; i++)
            ShowLink(i);
        m_Page = 2;
    }
    else
    {
        m_bFadingIn = FALSE;
        m_bFinished = TRUE;
        ReleasePictures();
        screens_GetShellHooks().RequestAppQuit();
        g_FrontEndMgr.SetFinished(TRUE);
    }
}

// Does more than draw: it also steps the fades, so their length goes by frames drawn. Going up
// from 0 by 16, the 16th call reaches 256 and is held at 255; coming down from 255 also takes 16
// calls, ending at -1, which becomes 0.
void dlg_outro_screen::Render(s32 x, s32 y)
{
    if (m_bFinished)
        return;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    view& V = frontend_View();
    V.SetZLimits(10.0f, 50000.0f);
    V.SetPosition(vector3(1356.0f, -1922.0f, -285.0f));
    V.LookAtPoint(vector3(0.0f, 0.0f, 0.0f), VIEW_SPACE_WORLD);
    eng_MaximizeViewport(V);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    eng_SetBackColor(0xFF000000u);

    // The page is the centred 640 x 480 screen every menu uses, its links the
    // template's controls placed on it.
    if (m_bPictureLoaded[m_Page] && m_Pictures[m_Page].GetVRAMID() != 0)
    {
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
        draw_SetTexture(m_Pictures[m_Page]);
        // Centred but not scaled: at 1024 x 768 the corner lies at (192, 144).
        draw_Sprite(vector3(f32(W / 2 - 320), f32(H / 2 - 240), 0.5f), vector2(640.0f, 480.0f),
                    qcolor(255, 255, 255, 255));
        draw_End();
    }
    if (m_pManager && m_pManager->GetInputResetMark())
        for (ui_win* pLink : m_pLinks)
            if (pLink && pLink->GetFlag(WF_HIGHLIGHT))
            {
                irect R = pLink->GetPosition();
                RectToScreen(R);
                m_pManager->AddHighlight(m_pUser, R, FALSE);
            }
    ui_dialog::Render(x, y);

    // Fading out is tested first, so a key pressed during a fade-in turns it round from the
    // current alpha.
    if (m_bFadingOut)
    {
        if (m_pManager)
            m_pManager->ResetUserInput();
        outro_BlackRect(W, H, m_FadeAlpha);
        m_FadeAlpha += OUTRO_FADE_STEP;
        if (m_FadeAlpha >= 255)
        {
            m_FadeAlpha = 255;
            m_bFadingOut = FALSE;
            // Set before the call, because on the last page NextPage clears it again.
            m_bFadingIn = TRUE;
            NextPage();
        }
    }
    else if (m_bFadingIn)
    {
        outro_BlackRect(W, H, m_FadeAlpha);
        m_FadeAlpha -= OUTRO_FADE_STEP;
        if (m_FadeAlpha <= 0)
        {
            m_FadeAlpha = 0;
            m_bFadingIn = FALSE;
            if (m_pManager)
                m_pManager->SetInputResetMark();
        }
    }
}
