// The UI manager, as far as the game framework opens dialogs: the message
// dialog "mcmessage" of the save store. Main thread only. Tests may install
// their own ui_manager (the calls are virtual).
#pragma once

#include "q_color.h"
#include "q_types.h"

struct irect
{
    s32 l, t, r, b;
};

class ui_dialog
{
public:
    virtual ~ui_dialog() = default;
};

// The message dialog: the first button stores 1 in the answer word, the
// second 2.
class mcmessage : public ui_dialog
{
public:
    virtual void Configure(const qwchar* pText, const qwchar* pYes, const qwchar* pNo, qcolor TextColor,
                           s32* pAnswer);
};

class ui_manager
{
public:
    virtual ~ui_manager() = default;
    // Opens a dialog of a registered class on the rectangle; NULL when the
    // class is unknown.
    virtual ui_dialog* OpenDialog(s32 User, const char* pClass, const irect& Rect, ui_dialog* pParent = nullptr,
                                  s32 Flags = 0);
    // Closes and deletes the top dialog of the user's stack.
    virtual void EndDialog(s32 User, qbool bRestore);
    // Draws the open dialogs and the cursor.
    virtual void Render();
    // Text in the 640 by 480 virtual screen; flag 4 right-aligns it.
    virtual void RenderText(s32 Font, const irect& Rect, u32 Flags, const qcolor& Color, const char* pText);
    // Start-up: a TrueType face and size for the UI's text (before Init, only
    // when "i18n.txt" names one); Init loads strings, fonts and skins and
    // returns the bytes it used. ProcessInput runs the dialogs' input.
    virtual void SetFontFace(const char* pFace, s32 Size);
    virtual u32 Init();
    virtual qbool ProcessInput(f32 Time);
    // True when the user is active and its UI input is enabled.
    virtual qbool IsUserInputEnabled(s32 User);
    // The top dialog of the user's stack, or NULL.
    virtual ui_dialog* GetTopDialog(s32 User);
};

extern ui_manager* g_UiMgr;
extern s32 g_UiUser; // the game's UI user; 0 before the UI exists

// A coordinate of the 640 by 480 virtual screen on the centred real screen.
s32 ui_VirtualToScreenX(s32 X);
s32 ui_VirtualToScreenY(s32 Y);
