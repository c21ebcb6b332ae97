// Stand-in for the front end's level-cycle calls until the game screens land:
// the logo movies play through the movie player (a text card stands in for a
// missing one), and "start" is pressed at once on the level given to
// SetLevelToLoad or, when none was, the first level of "LevelList.txt". Its
// name sets the chapter, as a level picked from that list does: a story
// level's row of the chapter table, any other level (the sample's, a test's)
// the first story chapter. A level that could not be opened is not started
// again: the front end then shows a card saying so until the window is closed.
#include "Support/Dialogs/FrontEnd.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/MoviePlayer/MoviePlayer_Bink.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_threads.h"
#include "q_time.h"

static void frontend_Copy(char* pDst, const char* pSrc, s32 Size)
{
    if (Size <= 0)
        return;
    q_strncpy(pDst, pSrc ? pSrc : "", Size - 1);
    pDst[Size - 1] = 0;
}

// The story levels by chapter. Chapter 0 is the dream tutorial, where the
// player loses no health and the HUD shows no health or counters, so a level
// that is none of these runs as chapter 1, the first ordinary chapter.
static const char* const s_FrontEndChapterLevels[] = {
    "Ch00_SlumberField", "Ch01_Quillstead", "Ch02_SpitSupper",  "Ch02a_Cragpit",
    "Ch4_Upcliff",       "Ch05_Glintfall",  "Gloamwald",        "Ch07_CasksAdrift",
    "Ch08_Fennport",     "Ch09_Varnox",     "Ch10_Cinder_Crag", "Ch11_StormBreak",
};

static s32 frontend_ChapterOfLevel(const char* pName)
{
    const s32 Count = static_cast<s32>(sizeof(s_FrontEndChapterLevels) / sizeof(s_FrontEndChapterLevels[0]));
    for (s32 i = 0; i < Count; i++)
        if (pName && q_stricmp(pName, s_FrontEndChapterLevels[i]) == 0)
            return i;
    return 1;
}

// The chosen level: the name given, or the first of the list; its chapter
// from its name.
static void frontend_ResolveLevel(const char* pWanted, char* pOut, s32 OutSize, s32* pChapter)
{
    frontend_Copy(pOut, pWanted, OutSize);
    *pChapter = frontend_ChapterOfLevel(pOut);
    if (pWanted && pWanted[0])
        return;
    text_in List;
    if (!List.OpenFile(qfs("%s/LevelList.txt", g_RscMgr.GetRootPath(2))))
        return;
    if (List.ReadHeader())
    {
        const s32 Count = List.GetHeaderCount();
        for (s32 i = 0; i < Count && List.ReadFields(); i++)
        {
            char Name[256] = {};
            if (!List.GetString("Name", Name, sizeof(Name)))
                continue;
            frontend_Copy(pOut, Name, OutSize);
            *pChapter = frontend_ChapterOfLevel(pOut);
            break;
        }
    }
    List.CloseFile();
}

u32 FrontEnd_Mgr::Init()
{
    return 0;
}

void FrontEnd_Mgr::Kill() {}

void FrontEnd_Mgr::SetLanguageForMovies()
{
    g_MoviePlayer.SetLanguage(m_Language);
}

qbool FrontEnd_Mgr::PlayMovie(const char* pName, s32 Height)
{
    g_MoviePlayer.Init();
    g_MoviePlayer.SetLanguage(m_Language);
    if (!g_MoviePlayer.Open(pName, 0, Height))
    {
        g_MoviePlayer.Kill();
        return FALSE;
    }
    while (!g_MoviePlayer.IsEnded() && !eng_IsWindowClosed())
    {
        vector2 Size;
        vector3 Position;
        g_MoviePlayer.GetScreenRect(Size, Position);
        eng_SetBackColor(0xFF000000u);
        g_MoviePlayer.Render(Position, Size);
        eng_PageFlip();
        if (input_UpdateState() &&
            (input_WasPressed(INPUT_KBD_RETURN) || input_WasPressed(INPUT_KBD_SPACE) || input_WasPressed(INPUT_KBD_ESCAPE)))
            break;
    }
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
    return TRUE;
}

void FrontEnd_Mgr::ShowTextScreen(const char* pText, f32 Seconds)
{
    qtimer Timer;
    Timer.Start();
    s32 Len = q_strlen(pText);
    while (Timer.ReadSec() < Seconds && !eng_IsWindowClosed())
    {
        eng_SetBackColor(0xFF000000u);
        if (eng_Begin("TextScreen"))
        {
            // The system font's cells are 7 by 12 pixels.
            s32 Left = (eng_GetWidth() - Len * 7) / 2;
            draw_SystemText(pText, Len, Left > 0 ? Left : 0, eng_GetHeight() / 2 - 6, 0xFFFFFFFFu);
            eng_End();
        }
        eng_PageFlip();
        input_UpdateState();
        q_DelayThread(30);
    }
}

void FrontEnd_Mgr::LoadTextBoxTexture() {}
void FrontEnd_Mgr::UnloadTextBoxTexture() {}

qbool FrontEnd_Mgr::IsStartPressed() const
{
    return m_bLevelFailed ? FALSE : TRUE;
}

void FrontEnd_Mgr::Update(f32)
{
    if (!m_bLevelFailed)
        return;
    char Text[320];
    if (m_FailedLevel[0])
        q_sprintf(Text, sizeof(Text), "The level \"%s\" could not be loaded.", m_FailedLevel);
    else
        q_sprintf(Text, sizeof(Text), "No level to load: \"LevelList.txt\" names none.");
    const char* pText = Text;
    eng_SetBackColor(0xFF000000u);
    if (eng_Begin("FrontEnd"))
    {
        // The system font's cells are 7 by 12 pixels.
        s32 Len = q_strlen(pText);
        s32 Left = (eng_GetWidth() - Len * 7) / 2;
        draw_SystemText(pText, Len, Left > 0 ? Left : 0, eng_GetHeight() / 2 - 6, 0xFFFFFFFFu);
        eng_End();
    }
    // The front-end loop flips the page; this keeps it from spinning.
    q_DelayThread(30);
}

void FrontEnd_Mgr::SetLevelToLoad(const char* pName)
{
    frontend_Copy(m_LevelToLoad, pName, sizeof(m_LevelToLoad));
    m_bLevelFailed = FALSE;
    m_FailedLevel[0] = 0;
}

void FrontEnd_Mgr::OnLevelLoadFailed(const char* pName)
{
    m_bLevelFailed = TRUE;
    frontend_Copy(m_FailedLevel, pName, sizeof(m_FailedLevel));
}

void FrontEnd_Mgr::GetLevelToLoad(char* pBuf, s32 BufSize) const
{
    s32 Chapter = 0;
    frontend_ResolveLevel(m_LevelToLoad, pBuf, BufSize, &Chapter);
    // Starting a level makes its chapter the current one (a save being loaded
    // has set its own).
    if (!m_bLoadingSave)
        const_cast<FrontEnd_Mgr*>(this)->m_CurrentChapter = Chapter;
}

void FrontEnd_Mgr::GetChapterLevelName(char* pBuf, s32 BufSize) const
{
    s32 Chapter = 0;
    frontend_ResolveLevel(m_LevelToLoad, pBuf, BufSize, &Chapter);
}

void FrontEnd_Mgr::OnLevelExit() {}
void FrontEnd_Mgr::OnAppDeactivate() {}
