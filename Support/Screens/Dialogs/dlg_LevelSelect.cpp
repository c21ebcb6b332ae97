// The developer level select. "LevelList.txt" (in the resource manager's
// root 2) is a typed text file with one header whose record count is the
// number of levels; each record's string field "Name" is a level's name as
// the level factory knows it. Names that are not plain names (they become
// parts of folder and archive paths) are skipped with a log line.
#include "Support/Screens/Dialogs/dlg_LevelSelect.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Dialogs/FrontEnd.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_string.h"

#include <new>

namespace
{
const ui_dialog_template s_LevelSelectTemplate = {nullptr, 1, 1, 0, nullptr};

const qcolor LEVELSELECT_WHITE(255, 255, 255, 255);

// A text at a point of the 640 x 480 virtual screen (both corners of its rectangle there).
void levelselect_Text(s32 X, s32 Y, u32 Flags, const char* pText)
{
    if (g_UiMgr == nullptr)
        return;
    const s32 x = ui_VirtualToScreenX(X), y = ui_VirtualToScreenY(Y);
    g_UiMgr->RenderText(0, irect{x, y, x, y}, Flags, LEVELSELECT_WHITE, pText);
}

qbool levelselect_SelectHeld()
{
    return ui_InputIsPressed(INPUT_PC_BTN_2) || ui_InputIsPressed(INPUT_KBD_RETURN) ? TRUE : FALSE;
}
} // namespace

const char* GetBuildVersionString()
{
    static char s_BuildString[64];
    char Work[256];
    q_sprintf(Work, sizeof(Work), "Dumkin PC Demo v%.2f %s - %s", 11.6, "Sep 10 2003", "15:01:35");
    q_strncpy(s_BuildString, Work, 63);
    s_BuildString[63] = 0;
    return s_BuildString;
}

const ui_dialog_template* dlg_level_select::GetTemplate()
{
    return &s_LevelSelectTemplate;
}

dlg_level_select::~dlg_level_select()
{
    FreeList();
}

s32 dlg_level_select::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                             const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    SetNavigationEnabled(FALSE);
    // The press that opened the screen must not choose.
    m_bWaitRelease = levelselect_SelectHeld();
    m_bSelectHeld = m_bWaitRelease;
    if (!ReadList())
    {
        // Nothing to choose from: the caller's menu comes back.
        FreeList();
        g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
        return Result;
    }
    m_Cursor = 0.0f;
    m_bRunning = TRUE;
    return Result;
}

qbool dlg_level_select::ReadList()
{
    text_in File;
    if (!File.OpenFile(qfs("%s/LevelList.txt", g_RscMgr.GetRootPath(2))))
        return FALSE;
    if (!File.ReadHeader())
    {
        q_printf("Error loading levellist header\n");
        File.CloseFile();
        return FALSE;
    }
    // The table is sized by what the file can hold, not by what its header claims.
    const s32 Records = File.GetHeaderCount() < File.GetRecordRoom() ? File.GetHeaderCount() : File.GetRecordRoom();
    if (Records <= 0)
    {
        // An empty list would leave the cursor on entry -1: treat it as a failed list.
        q_DebugMsg("dlg_level_select: LevelList.txt lists no levels\n");
        File.CloseFile();
        return FALSE;
    }
    m_pEntries = new (std::nothrow) entry[Records]();
    if (m_pEntries == nullptr)
    {
        File.CloseFile();
        return FALSE;
    }
    for (s32 i = 0; i < Records; i++)
    {
        if (!File.ReadFields())
        {
            q_printf("Error loading levellist fields on element [%ld]\n", static_cast<long>(i));
            File.CloseFile();
            return FALSE;
        }
        entry& Entry = m_pEntries[m_Count];
        Entry.Name[0] = 0;
        File.GetString("Name", Entry.Name, LEVELSELECT_NAME_SIZE);
        if (!q_IsSafeName(Entry.Name))
        {
            q_DebugMsg("dlg_level_select: level name \"%s\" on element [%ld] is not a plain name; skipped\n",
                       Entry.Name, static_cast<long>(i));
            continue;
        }
        Entry.bHasThumbnail = 0;
        const qstring Path = g_RscMgr.MakePath(qfs("Levels/%s.qbmp", Entry.Name), nullptr);
        if (Path.GetLength() > 0 && Entry.Thumbnail.Load(Path.Get()))
        {
            Entry.bHasThumbnail = 1;
            vram_Register(&Entry.Thumbnail);
        }
        m_Count++;
    }
    File.CloseFile();
    if (m_Count == 0)
    {
        q_DebugMsg("dlg_level_select: LevelList.txt lists no usable level\n");
        return FALSE;
    }
    return TRUE;
}

void dlg_level_select::FreeList()
{
    for (s32 i = 0; i < m_Count; i++)
        if (m_pEntries[i].bHasThumbnail)
            vram_Unregister(&m_pEntries[i].Thumbnail);
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_Count = 0;
    m_Cursor = -1.0f;
    m_bRunning = FALSE;
}

const char* dlg_level_select::GetName(s32 Index) const
{
    return Index >= 0 && Index < m_Count ? m_pEntries[Index].Name : "";
}

qbool dlg_level_select::HasThumbnail(s32 Index) const
{
    return Index >= 0 && Index < m_Count && m_pEntries[Index].bHasThumbnail ? TRUE : FALSE;
}

void dlg_level_select::OnUpdate(ui_win*, f32)
{
    if (!m_bRunning)
        return;
    const qbool bSelectHeld = levelselect_SelectHeld();
    const qbool bReleased = m_bSelectHeld && !bSelectHeld;
    m_bSelectHeld = bSelectHeld;
    if (m_bWaitRelease)
    {
        m_bWaitRelease = bSelectHeld;
        return;
    }
    if (ui_InputIsPressed(INPUT_MSG_EXIT) || ui_InputIsPressed(INPUT_KBD_ESCAPE))
    {
        m_bRunning = FALSE;
        q_printf("Level select is aborting game\n");
        g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU);
        return;
    }
    if (ui_InputWasPressed(INPUT_PC_POV_DOWN) || ui_InputWasPressed(INPUT_KBD_DOWN))
        m_Cursor += 1.0f;
    if (ui_InputWasPressed(INPUT_PC_POV_UP) || ui_InputWasPressed(INPUT_KBD_UP))
        m_Cursor -= 1.0f;
    // No wrap-around: the first and the last entries hold the cursor.
    if (m_Cursor > static_cast<f32>(m_Count - 1))
        m_Cursor = static_cast<f32>(m_Count - 1);
    if (m_Cursor < 0.0f)
        m_Cursor = 0.0f;
    if (bReleased)
    {
        m_bRunning = FALSE;
        g_FrontEndMgr.OnLevelSelected(GetName(GetCurrent()));
    }
}

void dlg_level_select::Render(s32, s32)
{
    if (g_UiMgr == nullptr)
        return;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    g_UiMgr->RenderRect(irect{0, 0, W, H}, qcolor(0, 0, 0, 255), FALSE);
    const s32 Current = GetCurrent();
    levelselect_Text(32, 68, 0, "-- Select Level --");
    for (s32 i = Current - LEVELSELECT_ROWS_AROUND; i <= Current + LEVELSELECT_ROWS_AROUND; i++)
        if (i >= 0 && i < m_Count)
            levelselect_Text(56, 32 + 18 * (i - Current + 12), 0, m_pEntries[i].Name);
    if (m_Count > 0)
        levelselect_Text(32, 248, 0, "->");
    if (HasThumbnail(Current))
    {
        // 180 wide and 0.7 of that high, at (390, 90) of the virtual screen.
        const s32 x0 = ui_VirtualToScreenX(390), y0 = ui_VirtualToScreenY(90);
        const s32 x1 = ui_VirtualToScreenX(390 + 180), y1 = ui_VirtualToScreenY(90 + 126);
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_NO_ZBUFFER);
        draw_SetTexture(m_pEntries[Current].Thumbnail);
        draw_Sprite(vector3(f32(x0), f32(y0), 0.0f), vector2(f32(x1 - x0), f32(y1 - y0)), LEVELSELECT_WHITE);
        draw_End();
    }
    levelselect_Text(608, 32, 4, GetBuildVersionString());
}
