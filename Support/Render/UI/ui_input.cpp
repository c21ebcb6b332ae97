// The UI's input pass: the pointer, hover focus with capture, the twenty
// input records with the sticks' thresholds and repeats, the events sent to
// the focus in their fixed order, and the hit test over the dialog stacks.
#include "Support/Render/UI/UIManager.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Render/UI/ui_dialog.h"
#include "q_time.h"

#include <algorithm>

namespace
{
// Borrowed, not copied: the source must stay alive until ui_SetInputSource replaces it or sets it
// to null. ProcessUserInput takes its readings through the wrappers below.
const ui_input_source* s_pSource = nullptr;

bool uiin_IsPressed(s32 Id)
{
    // The callbacks are tested one by one, so a source may fill in some of them and leave the
    // others to the engine's own input.
    if (s_pSource && s_pSource->IsPressed)
        return s_pSource->IsPressed(Id);
    return input_IsPressed(input_id(Id), 0);
}

bool uiin_WasPressed(s32 Id)
{
    if (s_pSource && s_pSource->WasPressed)
        return s_pSource->WasPressed(Id);
    return input_WasPressed(input_id(Id), 0);
}

f32 uiin_GetValue(s32 Id)
{
    if (s_pSource && s_pSource->GetValue)
        return s_pSource->GetValue(Id);
    return input_GetValue(input_id(Id), 0);
}

s64 uiin_MsSinceMouseMove()
{
    if (s_pSource && s_pSource->MsSinceMouseMove)
        return s_pSource->MsSinceMouseMove();
    return s64(q_TicksToMs(eng_GetTimeSinceMouseMove()));
}
} // namespace

void ui_SetInputSource(const ui_input_source* pSource)
{
    s_pSource = pSource;
}

bool ui_InputWasPressed(s32 InputId)
{
    return uiin_WasPressed(InputId);
}

bool ui_InputIsPressed(s32 InputId)
{
    return uiin_IsPressed(InputId);
}

f32 ui_InputValue(s32 InputId)
{
    return uiin_GetValue(InputId);
}

// ---- records --------------------------------------------------------------------------

void ui_manager::UpdateButton(ui_input_record& R, qbool bValue, f32 DeltaTime)
{
    // The three event fields hold for one call; clearing them first keeps a press from being sent
    // again in the next pass.
    R.bPressed = FALSE;
    R.nRepeats = 0;
    R.bReleased = FALSE;
    if (!m_bInputEnabled)
    {
        // No bReleased is set here, so a button held when input is disabled ends without an up
        // event. If it is still held once input is enabled again, it counts as a new press.
        R.bDown = FALSE;
        return;
    }
    const qbool bNew = bValue ? TRUE : FALSE;
    if (!R.bDown)
    {
        R.bDown = bNew;
        if (bNew)
        {
            // The press loads the first delay and returns before the countdown, so a press and a
            // repeat never fall in the same call.
            R.bPressed = TRUE;
            R.Countdown = R.FirstDelay;
        }
        return;
    }
    if (bNew && R.Interval > 0.0f)
    {
        R.Countdown -= DeltaTime;
        // A long frame yields several repeats. With Interval 0.125, Countdown 0.25 and DeltaTime
        // 0.5 the countdown goes to -0.25, -0.125 and 0, which makes two repeats. The test for
        // Interval above zero keeps this loop finite.
        while (R.Countdown < 0.0f)
        {
            R.Countdown += R.Interval;
            R.nRepeats++;
        }
    }
    R.bDown = bNew;
    R.bReleased = !bNew ? TRUE : FALSE;
}

void ui_manager::UpdateAxis(ui_input_record& R, f32 Value, f32 DeltaTime)
{
    R.bPressed = FALSE;
    R.nRepeats = 0;
    R.bReleased = FALSE;
    if (!m_bInputEnabled)
    {
        R.bDown = FALSE;
        return;
    }
    // One stick reading feeds two opposite records, so Scale has to turn the record's own
    // direction into positive values.
    const f32 c = Value * R.Scale;
    // Between the two thresholds the old state stands, which stops a stick resting near one of
    // them from flickering. With On 0.5 and Off 0.3, a value of 0.4 stays down if it was down and
    // up if it was up.
    qbool bNew = R.bDown;
    if (c > R.OnThreshold)
        bNew = TRUE;
    if (c < R.OffThreshold)
        bNew = FALSE;
    if (!R.bDown)
    {
        R.bDown = bNew;
        if (bNew)
        {
            R.bPressed = TRUE;
            R.Countdown = R.FirstDelay;
        }
        return;
    }
    if (bNew && R.Interval > 0.0f)
    {
        // Repeats speed up with the deflection, from 1 at OffThreshold to 4 at full deflection.
        // With OffThreshold 0.25 and c 0.625 the factor is 0.375 / 0.75 * 3 + 1 = 2.5.
        // OffThreshold must stay below 1, or the division breaks down.
        const f32 Factor = ((c - R.OffThreshold) / (1.0f - R.OffThreshold)) * 3.0f + 1.0f;
        R.Countdown -= DeltaTime * Factor;
        while (R.Countdown < 0.0f)
        {
            R.Countdown += R.Interval;
            R.nRepeats++;
        }
    }
    R.bDown = bNew;
    R.bReleased = !bNew ? TRUE : FALSE;
}

// ---- the pass -------------------------------------------------------------------------

qbool ui_manager::ProcessInput(f32 DeltaTime)
{
    qbool bResult = TRUE;
    // The call stands to the left of &&, so a user after one that returned FALSE is still
    // processed. FALSE comes out when at least one enabled user saw the exit message.
    for (size_t i = 0; i < m_Users.size(); ++i)
        if (m_Users[i]->Enabled)
            bResult = ProcessUserInput(DeltaTime, m_Users[i]) && bResult;
    return bResult;
}

qbool ui_manager::IsUserInputEnabled(ui_user* pUser) const
{
    return pUser && pUser->bPointerEnabled && MouseEnabled;
}

qbool ui_manager::ProcessUserInput(f32 DeltaTime, ui_user* pUser)
{
    if (pUser == nullptr)
        return TRUE;
    qbool bExit = FALSE;
    m_LastPasses = 0;
    // EndEvents closes this after the last pass. The loop leaves by break alone, and a return
    // added inside it would skip that call.
    BeginEvents();
    // A handler that opens or closes a dialog is answered by one more pass
    // (with no time passing); the passes are capped so a handler that keeps
    // opening dialogs cannot hold the frame.
    for (s32 Pass = 0; Pass < UI_MAX_INPUT_PASSES; ++Pass)
    {
        m_LastPasses = Pass + 1;
        // With zero time no countdown runs. A key that still reads as pressed finds its record
        // already down, so the second pass sends it no second time.
        const f32 dt = Pass == 0 ? DeltaTime : 0.0f;
        // The pointer follows the mouse while it moves, but a key's move of
        // the pointer stands until the mouse is somewhere else: taken again
        // from a mouse that has not moved since (this frame's repeated pass,
        // or the next frames within the mouse's 100 ms), it would undo the
        // key's move. A click acts where the mouse is, even when a key moved
        // the pointer onto another control since.
        const bool bLeftPress = uiin_WasPressed(INPUT_MOUSE_BTN_L) && IsUserInputEnabled(pUser);
        if (uiin_MsSinceMouseMove() < 100 || bLeftPress)
        {
            const s32 x = s32(uiin_GetValue(INPUT_MOUSE_X_ABS)), y = s32(uiin_GetValue(INPUT_MOUSE_Y_ABS));
            // bDeviceRead is false until the first reading, which is therefore taken even if it
            // equals the initial DeviceX and DeviceY.
            if (bLeftPress || !pUser->bDeviceRead || x != pUser->DeviceX || y != pUser->DeviceY)
            {
                pUser->MouseX = x;
                pUser->MouseY = y;
            }
            pUser->bDeviceRead = true;
            // The mouse's own place is noted even when the pointer was left alone, since the next
            // comparison is against the mouse and not against MouseX and MouseY.
            pUser->DeviceX = x;
            pUser->DeviceY = y;
        }
        ui_win* pHover = FocusAt(pUser, pUser->MouseX, pUser->MouseY);
        if (pHover != pUser->pFocus)
        {
            // A capturing window keeps the focus while the pointer is elsewhere, so a drag goes on
            // getting its moves and its button release.
            if (!(pUser->pFocus && pUser->pFocus->IsCapturing()))
            {
                if (pUser->pFocus)
                    pUser->pFocus->OnFocusLost(pHover);
                // The focus changes between the two calls, so OnFocusGained already finds the new
                // window in pFocus. It may become null, which is why the sends below test it.
                pUser->pFocus = pHover;
                if (pHover)
                    pHover->OnFocusGained(pHover);
            }
        }

        // The mouse buttons read the held state, because their release is sent as an event too.
        // The keys read presses, and their bReleased is not used in this pass.
        UpdateButton(pUser->ButtonLB, uiin_IsPressed(INPUT_MOUSE_BTN_L), dt);
        UpdateButton(pUser->ButtonMB, uiin_IsPressed(INPUT_MOUSE_BTN_C), dt);
        UpdateButton(pUser->ButtonRB, uiin_IsPressed(INPUT_MOUSE_BTN_R), dt);
        UpdateButton(pUser->DPadUp, uiin_WasPressed(INPUT_PC_POV_UP) || uiin_WasPressed(INPUT_KBD_UP), dt);
        UpdateButton(pUser->DPadDown, uiin_WasPressed(INPUT_PC_POV_DOWN) || uiin_WasPressed(INPUT_KBD_DOWN), dt);
        UpdateButton(pUser->DPadLeft, uiin_WasPressed(INPUT_PC_POV_LEFT) || uiin_WasPressed(INPUT_KBD_LEFT), dt);
        UpdateButton(pUser->DPadRight, uiin_WasPressed(INPUT_PC_POV_RIGHT) || uiin_WasPressed(INPUT_KBD_RIGHT), dt);
        // A click accepts only what it is on: the focus a key left on a
        // control elsewhere is not pressed by a click beside it.
        const bool bClick = bLeftPress && FindWinAt(pUser, pUser->MouseX, pUser->MouseY) == pUser->pFocus;
        // Pad button, Return and click share one record, so two of them arriving together still
        // give one OnAccept.
        UpdateButton(pUser->PadSelect, uiin_WasPressed(INPUT_PC_BTN_2) || uiin_WasPressed(INPUT_KBD_RETURN) || bClick,
                     dt);
        UpdateButton(pUser->PadBack, uiin_WasPressed(INPUT_PC_BTN_3) || uiin_WasPressed(INPUT_KBD_ESCAPE), dt);
        UpdateButton(pUser->PadDelete, uiin_WasPressed(INPUT_PC_BTN_0) || uiin_WasPressed(INPUT_KBD_DELETE), dt);
        UpdateButton(pUser->PadSpace, uiin_WasPressed(INPUT_PC_BTN_9) || uiin_WasPressed(INPUT_KBD_SPACE), dt);
        UpdateButton(pUser->PadPageUp, uiin_WasPressed(INPUT_PC_BTN_6) || uiin_WasPressed(INPUT_KBD_PRIOR), dt);
        UpdateButton(pUser->PadPageDown, uiin_WasPressed(INPUT_PC_BTN_7) || uiin_WasPressed(INPUT_KBD_NEXT), dt);
        UpdateButton(pUser->PadHome, uiin_WasPressed(INPUT_PC_BTN_4) || uiin_WasPressed(INPUT_KBD_HOME), dt);
        UpdateButton(pUser->PadEnd, uiin_WasPressed(INPUT_PC_BTN_5) || uiin_WasPressed(INPUT_KBD_END), dt);
        const f32 StickY = uiin_GetValue(INPUT_PC_STICK_Y);
        const f32 StickX = uiin_GetValue(INPUT_PC_STICK_X);
        UpdateAxis(pUser->LStickUp, StickY, dt);
        UpdateAxis(pUser->LStickDown, StickY, dt);
        UpdateAxis(pUser->LStickLeft, StickX, dt);
        UpdateAxis(pUser->LStickRight, StickX, dt);

        // Set by key, stick and accept events, which ask for another pass. Cursor moves and mouse
        // button events leave it false.
        bool bSent = false;
        // The move goes out before the buttons because the button events carry no position;
        // ui_listbox, for one, remembers the place from here and uses it in OnLButtonDown.
        if (pUser->pFocus && (pUser->MouseX != pUser->LastMouseX || pUser->MouseY != pUser->LastMouseY))
            pUser->pFocus->OnCursorMove(pUser->pFocus, pUser->MouseX, pUser->MouseY);
        struct button_events
        {
            ui_input_record* pRecord;
            void (ui_win::*Down)(ui_win*);
            void (ui_win::*Up)(ui_win*);
        };
        const button_events Buttons[] = {
            {&pUser->ButtonLB, &ui_win::OnLButtonDown, &ui_win::OnLButtonUp},
            {&pUser->ButtonMB, &ui_win::OnMButtonDown, &ui_win::OnMButtonUp},
            {&pUser->ButtonRB, &ui_win::OnRButtonDown, &ui_win::OnRButtonUp},
        };
        // pFocus is read afresh before each call, since the handler just run may have moved the
        // focus or closed its dialog.
        for (const button_events& B : Buttons)
        {
            if (pUser->pFocus && B.pRecord->bPressed)
                (pUser->pFocus->*B.Down)(pUser->pFocus);
            if (pUser->pFocus && B.pRecord->bReleased)
                (pUser->pFocus->*B.Up)(pUser->pFocus);
        }
        // The order fixes the direction numbers passed to OnNavigate: 0 up, 1 down, 2 left, 3
        // right. Both arrays must keep it.
        const ui_input_record* Keys[4] = {&pUser->DPadUp, &pUser->DPadDown, &pUser->DPadLeft, &pUser->DPadRight};
        const ui_input_record* Sticks[4] = {&pUser->LStickUp, &pUser->LStickDown, &pUser->LStickLeft,
                                            &pUser->LStickRight};
        for (s32 d = 0; d < 4; ++d)
        {
            // Key and stick are merged into one call: pressing both upwards in the same pass sends
            // a single OnNavigate with Presses 2.
            const s32 Presses = (Keys[d]->bPressed ? 1 : 0) + (Sticks[d]->bPressed ? 1 : 0);
            const s32 Repeats = Keys[d]->nRepeats + Sticks[d]->nRepeats;
            if (pUser->pFocus && (Presses > 0 || Repeats > 0))
            {
                pUser->pFocus->OnNavigate(pUser->pFocus, d, Presses, Repeats);
                bSent = true;
            }
        }
        struct simple_event
        {
            const ui_input_record* pRecord;
            void (ui_win::*Event)(ui_win*);
        };
        // These events go out on the press alone, so holding the key does not repeat them. A left
        // click reaches the focus first as OnLButtonDown and then, through PadSelect, as OnAccept.
        const simple_event Simple[] = {
            {&pUser->PadSelect, &ui_win::OnAccept},
            {&pUser->PadBack, &ui_win::OnBack},
            {&pUser->PadDelete, &ui_win::OnButton},
            {&pUser->PadSpace, &ui_win::OnButton2},
        };
        for (const simple_event& E : Simple)
            if (pUser->pFocus && E.pRecord->bPressed)
            {
                // The entry a click chooses is where the keys go on from,
                // also when a screen it opens closes again.
                if (bClick && E.pRecord == &pUser->PadSelect)
                    if (ui_dialog* pDialog = dynamic_cast<ui_dialog*>(pUser->pFocus->GetParent()))
                        pDialog->TakeKeysPlace(pUser->pFocus);
                (pUser->pFocus->*E.Event)(pUser->pFocus);
                bSent = true;
            }
        struct delta_event
        {
            const ui_input_record* pRecord;
            void (ui_win::*Event)(ui_win*, s32);
            s32 Delta;
        };
        const delta_event Deltas[] = {
            {&pUser->PadPageUp, &ui_win::OnPage, -1},
            {&pUser->PadPageDown, &ui_win::OnPage, 1},
            {&pUser->PadHome, &ui_win::OnScroll, -1},
            {&pUser->PadEnd, &ui_win::OnScroll, 1},
        };
        // Several repeats in one pass still send one event with a delta of 1 or -1.
        for (const delta_event& E : Deltas)
            if (pUser->pFocus && (E.pRecord->bPressed || E.pRecord->nRepeats > 0))
            {
                (pUser->pFocus->*E.Event)(pUser->pFocus, E.Delta);
                bSent = true;
            }
        // Taken after the events, so a handler that moved the pointer through SetCursorPos causes
        // no OnCursorMove for that move in the next pass.
        pUser->LastMouseX = pUser->MouseX;
        pUser->LastMouseY = pUser->MouseY;
        // Looked at in the first pass only; the rest of the pass still runs, and the caller learns
        // of it through the FALSE result.
        if (Pass == 0 && uiin_WasPressed(INPUT_MSG_EXIT))
            bExit = TRUE;
        if (!bSent)
            break;
    }
    EndEvents();
    return bExit ? FALSE : TRUE;
}

void ui_manager::SetCursorPos(ui_user* pUser, s32 x, s32 y)
{
    if (pUser == nullptr)
        return;
    // DeviceX and DeviceY stay as they are, so a mouse at rest does not pull the pointer back in
    // the next pass. Unlike ProcessUserInput, this moves the focus even from a capturing window.
    pUser->MouseX = x;
    pUser->MouseY = y;
    ui_win* pWin = FocusAt(pUser, x, y);
    if (pWin == pUser->pFocus)
        return;
    if (pUser->pFocus)
        pUser->pFocus->OnFocusLost(pUser->pFocus);
    pUser->pFocus = pWin;
    if (pWin)
        pWin->OnFocusGained(pWin);
}

ui_win* ui_manager::FindWinAt(ui_user* pUser, s32 x, s32 y) const
{
    if (pUser == nullptr)
        return nullptr;
    // The top dialog is the last in the stack, so the search runs from the back.
    for (s32 i = s32(pUser->DialogStack.size()) - 1; i >= 0; --i)
    {
        ui_dialog* pDialog = pUser->DialogStack[size_t(i)];
        // ScreenToLocal changes its arguments in place, so each dialog starts from a fresh copy of
        // the screen position.
        s32 lx = x, ly = y;
        pDialog->ScreenToLocal(lx, ly);
        ui_win* pWin = pDialog->HitTest(lx, ly);
        // A static control cannot take the focus; a hit on one counts as a hit on its dialog.
        if (pWin && (pWin->GetFlags() & WF_STATIC))
            pWin = pDialog;
        // An input-modal dialog ends the search even on a miss and answers for itself, which keeps
        // the dialogs beneath it out of reach.
        if (pDialog->GetFlags() & WF_INPUTMODAL)
            return pWin ? pWin : pDialog;
        if (pWin)
            return pWin;
    }
    return nullptr;
}

ui_win* ui_manager::FocusAt(ui_user* pUser, s32 x, s32 y) const
{
    ui_win* pWin = FindWinAt(pUser, x, y);
    ui_dialog* pTop = GetTopDialog(pUser);
    const bool bOnDialog =
        pWin && std::find(pUser->DialogStack.begin(), pUser->DialogStack.end(), pWin) != pUser->DialogStack.end();
    // A control under the pointer wins outright. A hit on a dialog itself, or on nothing, goes on
    // to see whether the present focus can stay.
    if (pTop == nullptr || (pWin && !bOnDialog))
        return pWin;
    ui_win* pFocus = pUser->pFocus;
    // The focus stays while it belongs to the top dialog and is visible, enabled and not static.
    // So a button reached by keys keeps it when the pointer rests on the dialog's background.
    if (pFocus && pFocus->IsChildOf(pTop) && (pFocus->GetFlags() & WF_VISIBLE) &&
        !(pFocus->GetFlags() & (WF_DISABLED | WF_STATIC)))
        return pFocus;
    return pWin ? pWin : pTop;
}

void ui_manager::EnableInput()
{
    m_bInputEnabled = TRUE;
}

void ui_manager::ResetUserInput()
{
    for (ui_user* p : m_Users)
    {
        ui_input_record* Records[] = {&p->ButtonLB,  &p->ButtonMB,    &p->ButtonRB,    &p->DPadUp,     &p->DPadDown,
                                      &p->DPadLeft,  &p->DPadRight,   &p->PadSelect,   &p->PadBack,    &p->PadDelete,
                                      &p->PadSpace,  &p->PadPageUp,   &p->PadPageDown, &p->PadHome,    &p->PadEnd,
                                      &p->LStickUp,  &p->LStickDown,  &p->LStickLeft,  &p->LStickRight};
        // The records go up without a release event. Countdown can stay as it is, because the next
        // press reloads it.
        for (ui_input_record* r : Records)
        {
            r->bDown = FALSE;
            r->bPressed = FALSE;
            r->nRepeats = 0;
            r->bReleased = FALSE;
        }
    }
    m_bInputResetMark = FALSE;
}

void ui_manager::DisableInput()
{
    m_bInputEnabled = FALSE;
    for (ui_user* p : m_Users)
    {
        // These are cleared at once, so a handler that disables input also drops their presses
        // still waiting in the same pass. The records not listed are cleared by UpdateButton in
        // the next pass.
        ui_input_record* Records[] = {&p->DPadUp,    &p->DPadDown,    &p->DPadLeft,   &p->DPadRight,
                                      &p->PadSelect, &p->PadBack,     &p->PadPageUp,  &p->PadPageDown,
                                      &p->LStickUp,  &p->LStickDown,  &p->LStickLeft, &p->LStickRight};
        for (ui_input_record* r : Records)
        {
            r->bDown = FALSE;
            r->bPressed = FALSE;
            r->nRepeats = 0;
            r->bReleased = FALSE;
        }
    }
}
