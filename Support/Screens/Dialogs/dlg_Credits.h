// The two screens that end a play-through: "credits" (pages of 13 lines of
// "credits.bin" fading in and out between a fade from and a fade to black;
// accept skips back to the title) and "outro screen" (three pictures with
// fades through black, links that open web pages in the user's browser, the
// last page ends the program). Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_bitmap.h"

constexpr s32 CREDITS_PAGE_LINES = 13;
constexpr s32 CREDITS_HOLD_UPDATES = 450;
constexpr s32 OUTRO_PAGES = 3;
constexpr s32 OUTRO_LINKS = 8;       // link buttons; the last moves on
constexpr s32 OUTRO_ADDRESSES = 7;   // web pages of links 0 to 6
constexpr s32 OUTRO_ADDRESS_MAX = 512;
constexpr f32 OUTRO_PAGE_SECONDS = 15.0f;
constexpr s32 OUTRO_FADE_STEP = 16;

// Where the credits set the sound groups' volumes (sound effects, music,
// dialogue); the audio manager, or a test's observer.
typedef void (*credits_volume_fn)(f32 Sfx, f32 Music, f32 Dialog);
void credits_SetVolumeHook(credits_volume_fn Hook); // NULL: the audio manager

// How long credits of LineCount lines run: the dialog's updates from the
// start of its fade from black to the end of its last fade to black (pages of
// CREDITS_PAGE_LINES lines, at least one page), and the seconds those take
// over the front end's movie, which updates the dialogs twice a frame at
// 29.97 frames a second. The movie they run over ("black") ends them when it
// ends: made that long (and a little more), it neither cuts the last page
// short nor leaves the screen black and deaf after the last fade.
s32 credits_TotalUpdates(s32 LineCount);
f32 credits_Seconds(s32 LineCount);

class string_table;

// Whether a credits table's keys are the line numbers "0" to count - 1 (in
// decimal, each once): a gap shows its number as the line. Each problem is
// passed to Report (a line without a newline); true when there is none.
typedef void (*credits_report_fn)(void* pContext, const char* pLine);
bool credits_CheckTable(const string_table& Table, credits_report_fn Report, void* pContext);

enum : s32
{
    CREDITS_FADE_IN = 0,
    CREDITS_PAGES = 1,
    CREDITS_FADE_OUT = 2,
};

class dlg_credits : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_credits() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnButton2(ui_win*) override {}
    void RenderLine(s32 Line, s32 Slot);

    s32 GetPhase() const { return m_Phase; }
    s32 GetFirstLine() const { return m_FirstLine; }
    s32 GetLineCount() const { return m_LineCount; }
    s32 GetTextState() const { return m_TextState; }
    f32 GetTextAlpha() const { return m_TextAlpha; }
    f32 GetScreenAlpha() const { return m_ScreenAlpha; }
    ui_win* GetButton() const { return m_pButton; }

private:
    void UnloadTable();

    ui_win* m_pButton = nullptr;
    f32 m_ScreenAlpha = 255.0f;
    s32 m_Phase = CREDITS_FADE_IN;
    f32 m_ScreenStep = -1.0f;
    f32 m_TextAlpha = 0.0f;
    s32 m_TextState = 0;
    f32 m_TextStep = 2.0f;
    s32 m_FirstLine = 0;
    s32 m_LineCount = 0;
    s32 m_HoldCounter = 0;
    qbool m_bSkip = FALSE;
    bool m_bTableLoaded = false;
};

// The closing screen's web pages: seven addresses read from a typed text file
// (section "Links", field "Url:s", one record per link in order). An address
// that is not plain http or https, or holds a blank or a control character,
// is logged and left empty (its link opens nothing). False when the file
// cannot be read; the addresses read so far stay.
bool outro_ReadLinks(const char* pPath, char (*pAddresses)[OUTRO_ADDRESS_MAX]);
bool outro_IsSafeAddress(const char* pAddress);
// Where the links go: the platform's browser opener, or a test's fake.
typedef bool (*outro_opener_fn)(const char* pAddress);
void outro_SetOpener(outro_opener_fn Opener); // NULL: the browser opener

class dlg_outro_screen : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_outro_screen() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void NextPage();

    s32 GetPage() const { return m_Page; }
    qbool IsFinished() const { return m_bFinished; }
    qbool IsFadingOut() const { return m_bFadingOut; }
    qbool IsFadingIn() const { return m_bFadingIn; }
    s32 GetFadeAlpha() const { return m_FadeAlpha; }
    ui_win* GetLink(s32 i) const { return i >= 0 && i < OUTRO_LINKS ? m_pLinks[i] : nullptr; }
    const char* GetAddress(s32 i) const { return i >= 0 && i < OUTRO_ADDRESSES ? m_Addresses[i] : ""; }

private:
    void ShowLink(s32 i);
    void ReleasePictures();

    s32 m_Page = 0;
    qbool m_bFinished = FALSE;
    ui_win* m_pLinks[OUTRO_LINKS] = {};
    qbitmap m_Pictures[OUTRO_PAGES];
    bool m_bPictureLoaded[OUTRO_PAGES] = {};
    qbool m_bFadingOut = FALSE;
    qbool m_bFadingIn = FALSE;
    s32 m_FadeAlpha = 0;
    f64 m_PageStart = 0.0; // screens_Now() when the page's time began
    char m_Addresses[OUTRO_ADDRESSES][OUTRO_ADDRESS_MAX] = {};
};
