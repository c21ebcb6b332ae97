// The two message boxes of the game screens. Both write the player's answer
// into an integer the opener owns (0 pending, 1 first button, 2 second button
// or Back where allowed, 3 third button, 4 timed out), which the opener polls.
//   "mcmessage" (dlg_mcmessage): a modal box of up to three buttons with an
//       optional time-out, centred on the screen (300 x 200).
//   "message" (dlg_message): the band at the bottom of the screen that the
//       information overlay shows its texts in, opening and closing with a
//       growing and shrinking animation.
// Main thread only.
#pragma once

#include "Support/Render/UI/mcmessage.h"
#include "q_wstring.h"

// Answer codes.
enum : s32
{
    DLG_ANSWER_PENDING = 0,
    DLG_ANSWER_FIRST = 1,
    DLG_ANSWER_SECOND = 2,
    DLG_ANSWER_THIRD = 3,
    DLG_ANSWER_TIMED_OUT = 4,
};

constexpr f32 DLG_BOX_DEFAULT_TIMEOUT = 8.0f;

class dlg_mcmessage : public mcmessage
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);

    // A null or empty label hides its button. Writes 0 through the answer pointer.
    void Setup(const qwchar* pTitle, const qwchar* pFirst, const qwchar* pSecond, const qwchar* pThird,
               const qwchar* pText, const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond, qbool bBackAnswers);
    void OpenYesNo(const qwchar* pTitle, const qwchar* pYes, const qwchar* pNo, const qwchar* pText,
                   const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond, qbool bBackAnswers);
    void SetTimeOut(f32 Seconds) { m_TimeOut = Seconds; }
    // The save store's yes/no question: no title, focus on the second button
    // (no), Back does not answer; or its notice (an empty first label).
    void Configure(const qwchar* pText, const qwchar* pYes, const qwchar* pNo, qcolor TextColor,
                   s32* pAnswer) override;

    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnButton2(ui_win* pTarget) override;

    ui_win* GetButton(s32 i) const { return i >= 0 && i < 3 ? m_pButton[i] : nullptr; }
    f32 GetTimeOut() const { return m_TimeOut; }
    s32 GetCursor() const { return m_Cursor; }
    const qwstring& GetText() const { return m_Text; }

private:
    void Answer(s32 Value);

    ui_win* m_pButton[3] = {nullptr, nullptr, nullptr}; // first, second, third
    qwstring m_Text;
    qcolor m_TextColor = qcolor(255, 255, 255, 255);
    s32* m_pAnswer = nullptr;
    f32 m_TimeOut = DLG_BOX_DEFAULT_TIMEOUT;
    qbool m_bBackAnswers = FALSE;
    s32 m_Cursor = -1;
    qbool m_bAnswered = FALSE;
};

class dlg_message : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_message() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);

    void Setup(const qwchar* pTitle, const qwchar* pFirst, const qwchar* pSecond, const qwchar* pText,
               const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond, qbool bBackCloses);
    void SetTimeOut(f32 Seconds) { m_TimeOut = Seconds; }
    void SetText(const qwchar* pText);
    static void CloseTop();

    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;

    f32 GetTimeOut() const { return m_TimeOut; }
    s32 GetInsetX() const { return m_InsetX; }
    s32 GetInsetY() const { return m_InsetY; }
    const qwstring& GetText() const { return m_Text; }
    ui_win* GetButton(s32 i) const { return i >= 0 && i < 2 ? m_pButton[i] : nullptr; }
    ui_win* GetFrame() const { return m_pFrame; }

    // The engine clock the box times itself by (seconds); tests set their own.
    typedef f64 (*clock_fn)();
    static void SetClock(clock_fn Clock); // NULL: the engine's

private:
    ui_win* m_pButton[2] = {nullptr, nullptr}; // first, second
    ui_win* m_pFrame = nullptr;
    qwstring m_Text;
    qcolor m_TextColor = qcolor(255, 255, 255, 255);
    s32* m_pAnswer = nullptr;
    f32 m_TimeOut = DLG_BOX_DEFAULT_TIMEOUT;
    qbool m_bBackCloses = FALSE;
    f64 m_OpenTime = 0.0;
    s32 m_InsetX = 0;
    s32 m_InsetY = 0;
    qbool m_bClosing = FALSE;
};

// Closes the dialog if it is still on its user's stack (wherever it sits) and
// does nothing otherwise: a handler that closes its own dialog twice never
// closes the dialog that opened under or over it.
void dlg_CloseSelf(ui_dialog* pDialog);

// Opens "mcmessage" over the centred box (flags 0x25) as a menu's question.
// The menu's earlier box, still waiting for its answer and on top, is closed
// first, so asking again never stacks a second box. Null when no class is
// registered.
dlg_mcmessage* dlg_OpenQuestionBox(ui_user* pUser, dlg_mcmessage* pOld, s32 Answer);
