// Two small pause pages outside the page ring: "quick tips pc" (nine tips,
// Next wraps to the first, Done resumes) and "text box" (a title and a text
// handed over by the pause manager, Continue or Back resumes). Main thread
// only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_wstring.h"

constexpr s32 QUICK_TIP_COUNT = 9;

// The text key of a tip (0..8), null outside.
const char* quicktips_GetKey(s32 Index);

class dlg_quick_tips_pc : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
    virtual s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                       ui_win* pParent, u32 Flags, s32 Value);

    s32 GetTipIndex() const { return m_TipIndex; }
    ui_win* GetNext() const { return m_pNext; }
    ui_win* GetDone() const { return m_pDone; }

private:
    s32 m_TipIndex = 0;
    ui_win* m_pDone = nullptr;
    ui_win* m_pNext = nullptr;
};

class dlg_TextBox : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    // Copies both strings (null reads as empty).
    void SetText(const qwchar* pTitle, const qwchar* pText);

    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnButton2(ui_win* pTarget) override { OnAccept(pTarget); }
    void OnUpdate(ui_win*, f32) override {}
    void OnPage(ui_win*, s32) override {}

    const qwstring& GetTitle() const { return m_Title; }
    const qwstring& GetText() const { return m_Text; }
    ui_win* GetContinue() const { return m_pContinue; }

private:
    qwstring m_Text;
    qwstring m_Title;
    ui_win* m_pContinue = nullptr;
    ui_win* m_pFrame = nullptr;
};
