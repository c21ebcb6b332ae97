// "front performance pc" and "options performance pc".
#include "Support/Screens/Dialogs/dlg_Performance.h"

#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_PcLooks.h"
#include "q_math.h"

namespace
{
// A setting's value on a control: values come from the settings files and the
// database, so the conversion is bounded whatever they hold.
s32 perf_ToInt(f32 Value) { return q_TruncClamp(Value, -1000000, 1000000); }

enum : s32
{
    // Only the ids the code looks up by name are listed. The settings' controls have the even ids
    // 4 to 16, held in s_PerfRows.
    PERF_FRAME = 0,
    PERF_PRESET_LIST = 2,
    PERF_RESTORE = 17,
    PERF_DONE = 18,
};
// Each label has the id just below its control's, such as 3 for the slider 4. Create finds the
// labels by that rule, so the pairs must stay together when rows are added.
const ui_control_template s_PerformanceControls[] = {
    {PERF_FRAME, "IDS_NULL", "frame2", -16, -16, 640, 480, 0, 0, 0, 0, 0x2},
    {1, "IDS_SETTING", "text", 150, 55, 120, 25, 0, 0, 0, 0, 0x1},
    {PERF_PRESET_LIST, "IDS_NULL", "listbox", 340, 55, 200, 75, 0, 0, 1, 1, 0x1},
    {3, "IDS_LOD", "text", 150, 155, 120, 25, 0, 0, 0, 0, 0x1},
    {4, "IDS_NULL", "slider", 340, 155, 200, 25, 0, 1, 1, 1, 0x1},
    {5, "IDS_DECIMATION", "text", 150, 185, 120, 25, 0, 0, 0, 0, 0x1},
    {6, "IDS_NULL", "slider", 340, 185, 200, 25, 0, 2, 1, 1, 0x1},
    {7, "IDS_EFFECTS", "text", 150, 215, 120, 25, 0, 0, 0, 0, 0x1},
    {8, "IDS_NULL", "slider", 340, 215, 200, 25, 0, 3, 1, 1, 0x1},
    {9, "IDS_CLIP_PLANE", "text", 150, 245, 120, 25, 0, 0, 0, 0, 0x1},
    {10, "IDS_NULL", "slider", 340, 245, 200, 25, 0, 4, 1, 1, 0x1},
    {11, "IDS_TEXTURE_QUALITY", "text", 150, 275, 120, 25, 0, 0, 0, 0, 0x1},
    {12, "IDS_NULL", "slider", 340, 275, 200, 25, 0, 5, 1, 1, 0x1},
    {13, "IDS_LIGHTING_QUALITY", "text", 150, 305, 120, 25, 0, 0, 0, 0, 0x1},
    {14, "IDS_NULL", "slider", 340, 305, 200, 25, 0, 6, 1, 1, 0x1},
    {15, "IDS_SHADOWS", "text", 150, 335, 120, 25, 0, 0, 0, 0, 0x1},
    {16, "IDS_NULL", "check", 340, 335, 30, 30, 0, 7, 1, 1, 0x1},
    {PERF_RESTORE, "IDS_RESTORE_DEFAULT", "button", 0, 395, 620, 25, 0, 8, 1, 1, 0x1},
    {PERF_DONE, "IDS_DONE", "button", 0, 425, 620, 25, 0, 9, 1, 1, 0x1},
};
const ui_dialog_template s_PerformanceTemplate = {"IDS_PERFORMANCE_PC_SCREEN", 1, 10, 19, s_PerformanceControls};

// The detail level at which the player's own values apply. It is also the index of "IDS_CUSTOM" in
// s_PerfPresetKeys, and the two must agree.
constexpr s32 PERF_PRESET_CUSTOM = 3;
constexpr u32 PERF_LABEL_FLAGS = 340;
// PERF_STEP is one divided by this count, so both have to change together.
constexpr s32 PERF_SLIDER_STEPS = 12;
// One slider step as a fraction of the setting's list.
constexpr f32 PERF_STEP = 0.083333336f;

// How a control maps to its render settings.
enum perf_kind : s32
{
    PERF_KIND_FRACTION, // 0 to 12: the fraction within the list
    PERF_KIND_INVERTED, // 0 to first - last: first minus the value
    PERF_KIND_VALUE,    // first to last: the value itself
    PERF_KIND_CHECK,    // on when the value is not 0
};
struct perf_row
{
    s32 Id;
    perf_kind Kind;
    const char* pShown;          // the setting the control shows
    const char* pWritten[4];     // the settings Done writes (null-ended)
};
// A row's position here is also its index in m_pControl and m_Shown, and one less than its index
// in m_pLabel.
const perf_row s_PerfRows[PERF_CONTROL_COUNT] = {
    {4, PERF_KIND_FRACTION, "LODScale", {"LODScale", nullptr}},
    {6, PERF_KIND_FRACTION, "DecimationRate", {"DecimationRate", nullptr}},
    // Effects drives water, web and fog density with the particles.
    {8, PERF_KIND_FRACTION, "ParticleDensity", {"ParticleDensity", "WaterDensity", "WebDensity", "FogDensity"}},
    {10, PERF_KIND_FRACTION, "FarClip", {"FarClip", nullptr}},
    {12, PERF_KIND_INVERTED, "TextureQuality", {"TextureQuality", nullptr}},
    {14, PERF_KIND_VALUE, "DynamicLights", {"DynamicLights", nullptr}},
    {16, PERF_KIND_CHECK, "ShadowsEnabled", {"ShadowsEnabled", nullptr}},
};
// The order is that of the engine's detail levels, because the selected list index goes straight
// to eng_SetDetailLevel.
const char* const s_PerfPresetKeys[4] = {"IDS_OPTIONS_PERFORMANCE_BEST", "IDS_OPTIONS_PERFORMANCE_BALANCED",
                                         "IDS_OPTIONS_PERFORMANCE_FASTEST", "IDS_CUSTOM"};

void perf_Range(const char* pName, f32* pFirst, f32* pLast)
{
    // A setting without a range counts as 0 to 0, which leaves an inverted or value slider with a
    // single position.
    if (!eng_GetScalabilityRange(pName, pFirst, pLast))
        *pFirst = *pLast = 0.0f;
}
} // namespace

const ui_dialog_template* dlg_performance_base::GetTemplate()
{
    return &s_PerformanceTemplate;
}

s32 dlg_performance_base::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                 const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pFrame = FindChild(PERF_FRAME);
    // The cast gives null when the control is missing or of another type, and later uses of the
    // list check for that.
    m_pPresetList = dynamic_cast<ui_listbox*>(FindChild(PERF_PRESET_LIST));
    m_pRestore = FindChild(PERF_RESTORE);
    m_pDone = FindChild(PERF_DONE);
    m_pLabel[0] = FindChild(1);
    for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
    {
        m_pControl[i] = FindChild(s_PerfRows[i].Id);
        // Label 0 belongs to the preset list, so setting i has its label at i + 1. For i = 0 the
        // control is id 4 and its label id 3.
        m_pLabel[i + 1] = FindChild(s_PerfRows[i].Id - 1);
        // The shadows control is a check box, so this cast fails for it and no step is set.
        if (ui_slider* pSlider = dynamic_cast<ui_slider*>(m_pControl[i]))
            pSlider->SetStep(1);
    }
    for (ui_win* pLabel : m_pLabel)
        if (pLabel)
            pLabel->SetLabelFlags(PERF_LABEL_FLAGS);
    if (m_pPresetList)
    {
        m_pPresetList->SetBackgroundColor(qcolor(0, 0, 0, 0));
        for (s32 i = 0; i < 4; i++)
            m_pPresetList->AddItem(g_StringMgr.GetString("ui", s_PerfPresetKeys[i]), i);
    }
    // Puts the current level through the same path as a choice by the player, which also selects
    // its list row and locks or unlocks the controls.
    SetPreset(eng_GetDetailLevel());
    for (s32& v : m_Shown)
        v = 0;
    LoadControls(eng_GetDetailLevel() == PERF_PRESET_CUSTOM);
    // The default title. The pause version replaces it after this Create returns.
    m_TitleKey = "IDS_OPTIONS_SCREEN";
    return Result;
}

s32 dlg_performance_base::GetControlValue(s32 i) const
{
    if (i < 0 || i >= PERF_CONTROL_COUNT)
        return 0;
    // The control's real type decides how it is read. A missing control gives 0, the same as an
    // out-of-range index.
    if (const ui_slider* pSlider = dynamic_cast<const ui_slider*>(m_pControl[i]))
        return pSlider->GetValue();
    if (const ui_check* pCheck = dynamic_cast<const ui_check*>(m_pControl[i]))
        return pCheck->IsChecked();
    return 0;
}

void dlg_performance_base::SetControlValue(s32 i, s32 Value)
{
    if (i < 0 || i >= PERF_CONTROL_COUNT)
        return;
    if (ui_slider* pSlider = dynamic_cast<ui_slider*>(m_pControl[i]))
        pSlider->SetValue(Value);
    else if (ui_check* pCheck = dynamic_cast<ui_check*>(m_pControl[i]))
        pCheck->SetChecked(Value != 0);
}

void dlg_performance_base::LoadControls(qbool bUserValues)
{
    // Mode 1 asks the engine for the player's own values and mode 0 for the preset's.
    const s32 Mode = bUserValues ? 1 : 0;
    for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
    {
        const perf_row& R = s_PerfRows[i];
        ui_slider* pSlider = dynamic_cast<ui_slider*>(m_pControl[i]);
        f32 First = 0.0f, Last = 0.0f;
        perf_Range(R.pShown, &First, &Last);
        s32 Shown = 0;
        switch (R.Kind)
        {
        case PERF_KIND_FRACTION:
            if (pSlider)
                pSlider->SetRange(0, PERF_SLIDER_STEPS);
            // Turns the position in the list into slider steps: 0.5 * 12 gives 6, and Save turns 6
            // back into 0.5.
            Shown = perf_ToInt(eng_GetScalabilityPosition(R.pShown, Mode) * f32(PERF_SLIDER_STEPS));
            break;
        case PERF_KIND_INVERTED:
        {
            // The list runs from the most reduced textures to none.
            const s32 Span = perf_ToInt(First - Last);
            if (pSlider)
                pSlider->SetRange(0, Span > 0 ? Span : 0);
            Shown = perf_ToInt(First - eng_GetScalabilityValue(R.pShown, Last, Mode));
            break;
        }
        case PERF_KIND_VALUE:
            // The list may run upwards or downwards, so its ends are sorted to give the slider its
            // lower bound first.
            if (pSlider)
                pSlider->SetRange(perf_ToInt(First < Last ? First : Last), perf_ToInt(First < Last ? Last : First));
            Shown = perf_ToInt(eng_GetScalabilityValue(R.pShown, First, Mode));
            break;
        case PERF_KIND_CHECK:
            Shown = eng_GetScalabilityValue(R.pShown, 1.0f, Mode) != 0.0f ? 1 : 0;
            break;
        }
        SetControlValue(i, Shown);
        // Keeps what was loaded so that Save can tell which controls the player has moved.
        m_Shown[i] = Shown;
    }
}

void dlg_performance_base::SetPreset(s32 Preset)
{
    if (m_pPresetList)
        m_pPresetList->SetSelection(Preset);
    // The level is set before LoadControls, so that the values read are those of the new level.
    eng_SetDetailLevel(Preset);
    const qbool bCustom = Preset == PERF_PRESET_CUSTOM;
    // This overwrites the controls, so slider changes not yet saved with Done are lost when a
    // preset is chosen.
    LoadControls(bCustom);
    // The settings and their labels can be selected only under Custom. The preset list, Restore
    // and Done are left alone, so the player can always change the preset or leave.
    for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
    {
        dlgpc_SetSelectable(m_pControl[i], bCustom);
        dlgpc_SetSelectable(m_pLabel[i + 1], bCustom);
    }
    // The new detail shows at once.
    render_LoadSettings();
}

void dlg_performance_base::Save()
{
    for (s32 i = 0; i < PERF_CONTROL_COUNT; i++)
    {
        const s32 Value = GetControlValue(i);
        // An untouched control is not written back. The slider holds whole steps only, so a stored
        // position of 0.55 would otherwise be replaced by the nearest step shown, without the
        // player having moved anything.
        if (Value == m_Shown[i])
            continue;
        const perf_row& R = s_PerfRows[i];
        f32 First = 0.0f, Last = 0.0f;
        perf_Range(R.pShown, &First, &Last);
        // The Effects row fills all four places and has no null at its end; there the array's size
        // ends the loop. Its slider at 6 sets each of the four settings to half of its own list.
        for (const char* pName : R.pWritten)
        {
            if (!pName)
                break;
            switch (R.Kind)
            {
            case PERF_KIND_FRACTION:
                eng_SetScalabilityPosition(pName, f32(Value) * PERF_STEP);
                break;
            case PERF_KIND_INVERTED:
                // Adding 0.5 before the floor rounds to the nearest whole number, so a small float
                // error cannot drop the value by one.
                eng_SetScalabilityValue(pName, std::floor(First - f32(Value) + 0.5f));
                break;
            case PERF_KIND_VALUE:
                eng_SetScalabilityValue(pName, std::floor(f32(Value) + 0.5f));
                break;
            case PERF_KIND_CHECK:
                eng_SetScalabilityValue(pName, Value ? 1.0f : 0.0f);
                break;
            }
        }
    }
    // This runs even when no control was moved, because the preset itself may have changed.
    eng_SavePerformanceSettings();
}

void dlg_performance_base::OnAccept(ui_win* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget == m_pPresetList)
    {
        dlg_PlaySound("OptionSelect");
        const s32 Selection = m_pPresetList->GetSelection();
        // A negative selection means that no row is selected, and the current preset stays.
        if (Selection >= 0)
            SetPreset(Selection);
    }
    else if (pTarget == m_pRestore)
    {
        dlg_PlaySound("OptionSelect");
        // Restores the balanced preset, entry 1 of s_PerfPresetKeys. It takes effect at once, but
        // the settings are saved only by Done.
        SetPreset(1);
    }
    else if (pTarget == m_pDone)
    {
        dlg_PlaySound("OptionSelect");
        // The base class only saves. Each variant closes the screen afterwards in its own way.
        Save();
    }
}

void dlg_performance_base::Render(s32 x, s32 y)
{
    // No background is drawn here: the variants draw theirs before calling this, so that it lies
    // behind the controls.
    ui_dialog::Render(x, y);
    dlgpc_RenderTitle(m_TitleKey);
}

// ---- the variants ------------------------------------------------------------------------------

s32 dlg_front_performance_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                     const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_performance_base::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // The front-end version turns on the template's frame; the pause version draws the pause
    // manager's frame instead.
    if (m_pFrame)
        m_pFrame->SetFlag(WF_VISIBLE, TRUE);
    return Result;
}

void dlg_front_performance_pc::Render(s32 x, s32 y)
{
    dlgpc_RenderFrontShade();
    dlg_performance_base::Render(x, y);
}

void dlg_front_performance_pc::OnAccept(ui_win* pTarget)
{
    // The base handler must run first, as it reads the controls to save them and the close below
    // may end their life.
    dlg_performance_base::OnAccept(pTarget);
    // The null test matters when Done was not found: without it a null target would equal the null
    // m_pDone and close the screen.
    if (pTarget && pTarget == m_pDone)
        dlg_CloseSelf(this);
}

s32 dlg_options_performance_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                       const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_performance_base::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // This must follow the base Create, which sets the other title.
    m_TitleKey = "IDS_PERFORMANCE_SCREEN";
    return Result;
}

void dlg_options_performance_pc::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    dlg_performance_base::Render(x, y);
}

void dlg_options_performance_pc::OnAccept(ui_win* pTarget)
{
    dlg_performance_base::OnAccept(pTarget);
    // The pause options closed when they opened this screen, so they are opened again, where the
    // front-end version only has to close itself.
    if (pTarget && pTarget == m_pDone)
        dlgpc_CloseToPauseOptions(this);
}
