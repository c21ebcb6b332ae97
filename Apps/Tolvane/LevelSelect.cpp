// The debug level select: reads "LevelList.txt" (a typed text file with one
// header whose record count is the number of levels; each record's string
// field "Name" is a level name) and its thumbnails "Levels/<name>.qbmp", then
// runs its own draw/input loop until a level is chosen or the user aborts.

#include "Apps/Tolvane/LevelSelect.h"

#include "Apps/Tolvane/DebugScreen.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/UI/UIManager.h"

#include "q_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
// Builds a table of level entries, then alternates drawing and input until the running flag drops,
// and copies out the name under the cursor. LevelSelect_ReadList owns the state on the heap: it
// waits for the select button to be let go, fills the table, sets up the view, loops, and frees
// the state on each way out. Input moves and clamps the cursor that the next draw reads. The
// debug-screen hook runs before each input update, in the wait as in the loop, and stays installed
// between runs.
struct levelselect_entry
{
    char Name[LEVELSELECT_NAME_SIZE];
    qbitmap Thumbnail;
    // Set only once the thumbnail has loaded and been registered, so it also tells
    // levelselect_Free what to unregister.
    s32 bHasThumbnail;
};

struct levelselect_state
{
    // Usable entries, packed from slot 0; fewer than the slots allocated when names were refused.
    s32 Count = 0;
    levelselect_entry* pEntries = nullptr;
    qbool bRunning = FALSE;
    f32 Cursor = 0.0f;
    qbool bAbort = FALSE;
    view View;
};

debugscreen_frame_fn s_pDebugScreenHook = nullptr;
void* s_pDebugScreenUser = nullptr;

void levelselect_Free(levelselect_state* pState)
{
    if (pState == nullptr)
        return;
    // Must come before the delete below: the registered bitmaps live inside the array. Stopping at
    // Count also suits a list that failed halfway.
    for (s32 i = 0; i < pState->Count; i++)
    {
        if (pState->pEntries[i].bHasThumbnail)
            vram_Unregister(&pState->pEntries[i].Thumbnail);
    }
    delete[] pState->pEntries;
    delete pState;
}

void levelselect_Text(s32 X, s32 Y, u32 Flags, const char* pText)
{
    if (g_UiMgr == nullptr)
        return;
    const irect Rect = {X, Y, X, Y};
    g_UiMgr->RenderText(0, Rect, Flags, qcolor(255, 255, 255, 255), pText);
}

s32 levelselect_Current(const levelselect_state& State)
{
    return static_cast<s32>(State.Cursor);
}

void levelselect_Draw(levelselect_state& State)
{
    eng_RequestClear();
    // Without a scene nothing is ended or flipped; the caller's loop still goes on to input, so
    // the user can leave.
    if (!eng_Begin("LevelSelect"))
        return;
    eng_MaximizeViewport(State.View);
    eng_SetView(State.View, 0);
    eng_ActivateView(0);
    eng_SetBackColor(0xFF000000u);

    const s32 Current = levelselect_Current(State);
    levelselect_Text(32, 68, 0, "-- Select Level --");
    // Fifteen rows with the current level in the middle; the list scrolls while the arrow stays
    // put.
    for (s32 i = Current - 7; i <= Current + 7; i++)
    {
        if (i < 0 || i >= State.Count)
            continue;
        // The current row lands on 32 + 18 * 12 = 248, the height of the "->" below; the window
        // runs from 122 (seven above) to 374 (seven below). Change these numbers together.
        levelselect_Text(56, 32 + 18 * (i - Current + 12), 0, State.pEntries[i].Name);
    }
    levelselect_Text(32, 248, 0, "->");

    if (Current >= 0 && Current < State.Count && State.pEntries[Current].bHasThumbnail)
    {
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_NO_ZBUFFER);
        draw_SetTexture(State.pEntries[Current].Thumbnail);
        draw_Sprite(vector3(390.0f, 90.0f, 0.0f), vector2(180.0f, 180.0f * 0.7f), qcolor(255, 255, 255, 255));
        draw_End();
    }

    levelselect_Text(608, 32, 4, GetBuildVersionString());

    eng_End();
    eng_PageFlip();
}

void levelselect_Input(levelselect_state& State)
{
    debugscreen_CallFrameHook();
    const s32 bChanged = input_UpdateState();
    // The quit message comes with an update that reports no change: test it on its own.
    if (input_IsPressed(INPUT_MSG_EXIT) || (bChanged && input_IsPressed(INPUT_KBD_ESCAPE)))
    {
        State.bRunning = FALSE;
        State.bAbort = TRUE;
        // Leaving here lets an abort win over a selection made in the same update.
        return;
    }
    if (bChanged)
    {
        const bool bUp = input_WasPressed(INPUT_PC_POV_UP) || input_WasPressed(INPUT_KBD_UP);
        const bool bDown = input_WasPressed(INPUT_PC_POV_DOWN) || input_WasPressed(INPUT_KBD_DOWN);
        // Selection acts on release, movement on press, so letting go of the press that opened the
        // screen would choose the first level if the wait loop did not outlast it.
        const bool bSelect = input_WasReleased(INPUT_PC_BTN_2) || input_WasReleased(INPUT_KBD_RETURN);
        if (bDown)
            State.Cursor += 1.0f;
        if (bUp)
            State.Cursor -= 1.0f;
        if (bSelect)
        {
            State.bRunning = FALSE;
            State.bAbort = FALSE;
        }
    }
    if (State.Cursor > static_cast<f32>(State.Count - 1))
        State.Cursor = static_cast<f32>(State.Count - 1);
    if (State.Cursor < 0.0f)
        State.Cursor = 0.0f;
}

// Reads the list into the state; false (state unchanged beyond entries
// already read, which the caller frees) when the file is missing or bad.
bool levelselect_ReadFile(levelselect_state& State)
{
    text_in File;
    // Root 2 is the data root itself, set by SetResourcePaths, which has to run first.
    if (!File.OpenFile(qfs("%s/LevelList.txt", g_RscMgr.GetRootPath(2))))
        return false;
    if (!File.ReadHeader())
    {
        q_printf("Error loading levellist header\n");
        File.CloseFile();
        return false;
    }
    // The table is sized by what the file can hold, not by what its header
    // claims.
    const s32 Records =
        File.GetHeaderCount() < File.GetRecordRoom() ? File.GetHeaderCount() : File.GetRecordRoom();
    if (Records <= 0)
    {
        // An empty list would leave the cursor on entry -1: treat it as a failed list.
        q_DebugMsg("LevelSelect_ReadList: LevelList.txt lists no levels\n");
        File.CloseFile();
        return false;
    }
    // The parentheses zero the entries. The array is never resized, so the thumbnail addresses
    // registered below stay valid until levelselect_Free.
    State.pEntries = new levelselect_entry[Records]();
    for (s32 i = 0; i < Records; i++)
    {
        if (!File.ReadFields())
        {
            q_printf("Error loading levellist fields on element [%ld]\n", static_cast<long>(i));
            File.CloseFile();
            // One unreadable record fails the whole list, even when earlier ones were good.
            return false;
        }
        // Indexed by Count, not i: if record 1 of 0..2 is refused, record 2 takes slot 1 and no
        // gap is left.
        levelselect_entry& Entry = State.pEntries[State.Count];
        // The slot may still hold the name of a refused record.
        Entry.Name[0] = 0;
        File.GetString("Name", Entry.Name, LEVELSELECT_NAME_SIZE);
        if (!q_IsSafeName(Entry.Name))
        {
            // The name becomes part of folder and archive paths.
            q_DebugMsg("LevelSelect_ReadList: level name \"%s\" on element [%ld] is not a plain name; skipped\n",
                       Entry.Name, static_cast<long>(i));
            continue;
        }
        Entry.bHasThumbnail = 0;
        const qstring Path = g_RscMgr.MakePath(qfs("Levels/%s.qbmp", Entry.Name), nullptr);
        // A missing or unreadable picture is no error: the level stays selectable, drawn without
        // one.
        if (Path.GetLength() > 0 && Entry.Thumbnail.Load(Path.Get()))
        {
            Entry.bHasThumbnail = 1;
            vram_Register(&Entry.Thumbnail);
        }
        State.Count++;
    }
    File.CloseFile();
    if (State.Count == 0)
    {
        q_DebugMsg("LevelSelect_ReadList: LevelList.txt lists no usable level\n");
        return false;
    }
    return true;
}
} // namespace

// Holds a single hook: a new call replaces the last, and null turns it off. pUser is passed back
// as given, so it must stay valid while the hook is set.
void debugscreen_SetFrameHook(debugscreen_frame_fn Hook, void* pUser)
{
    s_pDebugScreenHook = Hook;
    s_pDebugScreenUser = pUser;
}

void debugscreen_CallFrameHook()
{
    if (s_pDebugScreenHook != nullptr)
        s_pDebugScreenHook(s_pDebugScreenUser);
}

void debugscreen_SetupView(view& View)
{
    // The eye position below is about 2369 units from the origin it looks at, well within these
    // depth limits.
    View.SetZLimits(10.0f, 50000.0f);
    View.SetOrthoSize(100.0f, 0.0f);
    View.SetPosition(vector3(1356.0f, -1922.0f, -285.0f));
    View.LookAtPoint(vector3(0.0f, 0.0f, 0.0f), VIEW_SPACE_WORLD);
}


const char* GetBuildVersionString()
{
    static char s_BuildString[64];
    char Work[256];
    q_sprintf(Work, sizeof(Work), "Dumkin PC Demo v%.2f %s - %s", 11.6, "Sep 10 2003", "15:01:35");
    // The present text has 44 characters; a longer one would be cut at 63.
    q_strncpy(s_BuildString, Work, 63);
    s_BuildString[63] = 0;
    return s_BuildString;
}

s32 LevelSelect_ReadList(char* pName, s32 Size)
{
    levelselect_state* pState = new levelselect_state;

    // The press that opened the screen must not select.
    do
    {
        debugscreen_CallFrameHook();
        // Runs at least once, so the test sees fresh input; the exit message ends the wait even
        // with the button held.
        input_UpdateState();
    } while ((input_IsPressed(INPUT_PC_BTN_2) || input_IsPressed(INPUT_KBD_RETURN)) &&
             !input_IsPressed(INPUT_MSG_EXIT));

    if (!levelselect_ReadFile(*pState))
    {
        levelselect_Free(pState);
        return 0;
    }

    debugscreen_SetupView(pState->View);
    pState->bRunning = TRUE;
    pState->Cursor = 0.0f;
    while (pState->bRunning)
    {
        levelselect_Draw(*pState);
        levelselect_Input(*pState);
    }

    if (pState->bAbort)
    {
        levelselect_Free(pState);
        q_printf("Level select is aborting game\n");
        // The same result as an unreadable list, with pName untouched: the caller cannot tell the
        // two apart.
        return 0;
    }

    eng_SetBackColor(0xFF000000u);
    eng_PageFlip();
    eng_PageFlip();
    if (pName != nullptr && Size > 0)
    {
        // The index is valid because a successful read leaves at least one entry and input clamps
        // the cursor. Copy before the free below; a Size of 1 yields an empty string.
        q_strncpy(pName, pState->pEntries[levelselect_Current(*pState)].Name, Size - 1);
        pName[Size - 1] = 0;
    }
    levelselect_Free(pState);
    return 1;
}
