// The front-end manager's state machine: start-up (the fifteen front-end
// dialog classes), the per-frame step of each state, the chapter and
// page-turn tables, the level hand-over and what follows a level.
#include "Support/Screens/Dialogs/FrontEnd.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd_local.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_BuySale.h"
#include "Support/Screens/Dialogs/dlg_Controls.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "Support/Screens/Dialogs/dlg_LevelSelect.h"
#include "Support/Screens/Dialogs/dlg_LoadSave.h"
#include "Support/Screens/Dialogs/dlg_Performance.h"
#include "Support/Screens/Dialogs/dlg_Video.h"
#include "Support/Screens/Dialogs/dlg_MainMenu.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Dialogs/dlg_Summary.h"
#include "Support/Base/Music/MusicMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
const char* const s_ChapterLevels[GAME_CHAPTER_COUNT] = {
    "Ch00_SlumberField", "Ch01_Quillstead", "Ch02_SpitSupper",  "Ch02a_Cragpit",
    "Ch4_Upcliff",       "Ch05_Glintfall",  "Gloamwald",        "Ch07_CasksAdrift",
    "Ch08_Fennport",     "Ch09_Varnox",     "Ch10_Cinder_Crag", "Ch11_StormBreak",
};

struct fe_page_turn
{
    const char* pSubtitle;
    const char* pMovie;
};
const fe_page_turn s_PageTurns[12] = {
    {"Narrator_PT02", "PageTurn_02"},
    {"Narrator_PT03", "PageTurn_03"},
    {"Narrator_PT04", "PageTurn_04"},
    {"Narrator_PT05", "PageTurn_05"},
    {"Narrator_PT06", "PageTurn_06"},
    {"Narrator_PT07", "pt7_c2_pt8_c3_pt9_6-17"},
    {"Narrator_PT10", "PageTurn_10"},
    {"Narrator_PT11", "PageTurn_11"},
    {"Narrator_PT12", "PageTurn_12"},
    {"Narrator_PT14", "pt14_c4a_pt15_c4b_pt16_6-17"},
    {"Narrator_PT17", "pt17_c5_pt18__6-17"},
    {"Narrator_PT19", "PageTurn_19"},
};

struct fe_title_file
{
    const char* pLanguage;
    const char* pFile;
};
const fe_title_file s_TitleFiles[] = {
    {"ENG", "title_eng.qbmp"}, {"FRE", "title_fre.qbmp"}, {"GER", "title_ger.qbmp"},
    {"SPA", "title_spa.qbmp"}, {"ITA", "title_ita.qbmp"},
};

// The front-end dialog classes in registration order; a screen not built yet
// keeps its slot with no creator (it is logged and does not open).
const dlg_class_slot s_FrontEndClasses[] = {
    {"main menu", dlg_main_menu::GetTemplate(), dlg_Creator<dlg_main_menu>},
    {"level select", dlg_level_select::GetTemplate(), dlg_Creator<dlg_level_select>},
    {"frontend options", dlg_frontend_options::GetTemplate(), dlg_Creator<dlg_frontend_options>},
    {"press start", dlg_press_start::GetTemplate(), dlg_Creator<dlg_press_start>},
    {"end chapter summary", dlg_end_chapter_summary::GetTemplate(), dlg_Creator<dlg_end_chapter_summary>},
    {"buy sale", dlg_buy_sale::GetTemplate(), dlg_Creator<dlg_buy_sale>},
    {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
    {"credits", dlg_credits::GetTemplate(), dlg_Creator<dlg_credits>},
    {"front options video pc", dlg_video_base::GetTemplate(), dlg_Creator<dlg_front_options_video_pc>},
    {"front controls menu", dlg_front_controls_menu::GetTemplate(), dlg_Creator<dlg_front_controls_menu>},
    {"frontend keyboard controls", dlg_frontend_keyboard_controls::GetTemplate(),
     dlg_Creator<dlg_frontend_keyboard_controls>},
    {"frontend gamepad controls", dlg_frontend_gamepad_controls::GetTemplate(),
     dlg_Creator<dlg_frontend_gamepad_controls>},
    {"front performance pc", dlg_performance_base::GetTemplate(), dlg_Creator<dlg_front_performance_pc>},
    {"front load game pc", dlg_front_load_game_pc::GetTemplate(), dlg_Creator<dlg_front_load_game_pc>},
    {"outro screen", dlg_outro_screen::GetTemplate(), dlg_Creator<dlg_outro_screen>},
};

frontend_state_observer s_pStateObserver = nullptr;

void fe_Copy(char* pDst, const char* pSrc, s32 Size)
{
    if (Size <= 0)
        return;
    q_strncpy(pDst, pSrc ? pSrc : "", Size - 1);
    pDst[Size - 1] = 0;
}

// The first level "LevelList.txt" names ("" when it names none).
void fe_FirstListedLevel(char* pOut, s32 Size)
{
    pOut[0] = 0;
    text_in List;
    if (!List.OpenFile(qfs("%s/LevelList.txt", g_RscMgr.GetRootPath(2))))
        return;
    if (List.ReadHeader())
    {
        const s32 Count = List.GetHeaderCount();
        for (s32 i = 0; i < Count && List.ReadFields(); i++)
        {
            char Name[TEXTIN_MAX_STRING + 1] = {};
            if (List.GetString("Name", Name, sizeof(Name)) && Name[0])
            {
                fe_Copy(pOut, Name, Size);
                break;
            }
        }
    }
    List.CloseFile();
}
} // namespace

// ---- tables ------------------------------------------------------------------------------------

s32 frontend_GetClassSlots(const dlg_class_slot** ppOut)
{
    *ppOut = s_FrontEndClasses;
    return s32(sizeof(s_FrontEndClasses) / sizeof(s_FrontEndClasses[0]));
}

const char* frontend_GetChapterLevel(s32 Chapter)
{
    return Chapter >= 0 && Chapter < GAME_CHAPTER_COUNT ? s_ChapterLevels[Chapter] : "";
}

s32 frontend_FindChapterOfLevel(const char* pName)
{
    for (s32 i = 0; pName && i < GAME_CHAPTER_COUNT; i++)
        if (q_stricmp(pName, s_ChapterLevels[i]) == 0)
            return i;
    return -1;
}

bool frontend_GetPageTurn(s32 Chapter, const char** ppMovie, const char** ppSubtitle)
{
    if (Chapter < 1 || Chapter > 12)
        return false;
    *ppMovie = s_PageTurns[Chapter - 1].pMovie;
    *ppSubtitle = s_PageTurns[Chapter - 1].pSubtitle;
    return true;
}

const char* frontend_GetTitleFile(const char* pLanguage)
{
    for (const fe_title_file& T : s_TitleFiles)
        if (pLanguage && q_strcmp(pLanguage, T.pLanguage) == 0)
            return T.pFile;
    return nullptr;
}

void frontend_SetStateObserver(frontend_state_observer Observer)
{
    s_pStateObserver = Observer;
}

view& frontend_View()
{
    static view s_View;
    return s_View;
}

// ---- life ----------------------------------------------------------------------------------------

FrontEnd_Mgr g_FrontEndMgr;

u32 FrontEnd_Mgr::Init()
{
    qcontext Scope("FrontEnd_Mgr::Init");
    const s64 Before = q_MemGetFree();
    m_bInitialised = TRUE;
    m_bFinished = FALSE;
    dlg_RegisterClasses(g_UiMgr, s_FrontEndClasses, s32(sizeof(s_FrontEndClasses) / sizeof(s_FrontEndClasses[0])),
                        "FrontEnd_Mgr::Init");
    g_GameState.m_CurrentChapter = -1;
    view& V = frontend_View();
    V.SetZLimits(10.0f, 50000.0f);
    V.SetPosition(vector3(1356.0f, -1922.0f, -285.0f));
    V.LookAtPoint(vector3(0.0f, 0.0f, 0.0f), VIEW_SPACE_WORLD);
    SetState(FE_STATE_TITLE);
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EnableUser(g_UiUser, TRUE);
    SetLoadingSave(FALSE);
    SetSkipLevelLoad(FALSE);
    g_GameState.m_bQuitToTitle = FALSE;
    SetSaveChapter(-1);
    SetSaveLevel("");
    SetLanguage("ENG");
    ResetSettings();
    input_EnableFeedback(0, true);
    const s64 After = q_MemGetFree();
    return Before > After ? u32(Before - After) : 0;
}

void FrontEnd_Mgr::Kill()
{
    UnloadTextBoxTexture();
    if (m_bTitleLoaded)
        m_TitleBitmap.Kill();
    m_bTitleLoaded = FALSE;
    m_bInitialised = FALSE;
}

void FrontEnd_Mgr::ResetSettings()
{
    g_GameState.m_MusicVolume = 100.0f;
    g_GameState.m_SfxVolume = 100.0f;
    g_GameState.m_VoiceVolume = 100.0f;
    g_GameState.m_bSubtitles = 1;
    g_GameState.m_bForceFeedback = 1;
    g_GameState.m_bInvertCameraTurn = 0;
    g_GameState.m_bInvert3rd = 0;
    g_GameState.m_bInvert1st = 0;
}

void FrontEnd_Mgr::SetLanguage(const char* pCode)
{
    // The code names folders of strings, subtitles and sound: a plain name only.
    if (!pCode || !pCode[0] || !q_IsSafeName(pCode))
    {
        q_DebugMsg("FrontEnd_Mgr: language code \"%s\" is no plain name; \"ENG\" is used\n", pCode ? pCode : "(NULL)");
        pCode = "ENG";
    }
    fe_Copy(g_GameState.m_Language, pCode, sizeof(g_GameState.m_Language));
}

void FrontEnd_Mgr::SetState(s32 State)
{
    const s32 Old = m_State;
    m_State = State;
    if (s_pStateObserver && Old != State)
        s_pStateObserver(Old, State);
}

qbool FrontEnd_Mgr::IsFinished() const
{
    return (m_bFinished || input_IsPressed(INPUT_MSG_EXIT)) ? TRUE : FALSE;
}

void FrontEnd_Mgr::LoadTextBoxTexture()
{
    if (m_bTextBoxLoaded)
        return;
    m_bFinished = FALSE;
    if (m_TextBoxBitmap.Load(g_RscMgr.MakePath("textbox.qbmp", "UI")))
        m_bTextBoxLoaded = TRUE;
    else
        q_DebugMsg("FrontEnd_Mgr: TITLE Texture Not Found (UI1003) textbox.qbmp\n");
}

void FrontEnd_Mgr::UnloadTextBoxTexture()
{
    if (m_bTextBoxLoaded)
        m_TextBoxBitmap.Kill();
    m_bTextBoxLoaded = FALSE;
}

void FrontEnd_Mgr::LoadTitleTexture()
{
    if (m_bTitleLoaded)
    {
        fe_UnregisterTitle(m_TitleBitmap);
        m_TitleBitmap.Kill();
    }
    m_bTitleLoaded = FALSE;
    const char* pFile = frontend_GetTitleFile(g_GameState.m_Language);
    if (!pFile)
        return;
    if (m_TitleBitmap.Load(g_RscMgr.MakePath(pFile, "UI")))
    {
        m_bTitleLoaded = TRUE;
        fe_RegisterTitle(m_TitleBitmap);
    }
    else
        q_DebugMsg("FrontEnd_Mgr: TITLE Texture Not Found (UI1003) %s\n", pFile);
}

void FrontEnd_Mgr::UnloadTitleTexture()
{
    if (m_bTitleLoaded)
    {
        fe_UnregisterTitle(m_TitleBitmap);
        m_TitleBitmap.Kill();
    }
    m_bTitleLoaded = FALSE;
}

// ---- the level hand-over -------------------------------------------------------------------------

void FrontEnd_Mgr::GetLevelToLoad(char* pBuf, s32 BufSize) const
{
    fe_Copy(pBuf, m_LevelToLoad, BufSize);
}

qbool FrontEnd_Mgr::GetChapterLevelName(char* pBuf, s32 BufSize)
{
    // A level given by name keeps its name whatever the chapter.
    if (m_DirectLevel[0])
        fe_Copy(m_ChapterLevelName, m_DirectLevel, sizeof(m_ChapterLevelName));
    else
        fe_Copy(m_ChapterLevelName, frontend_GetChapterLevel(g_GameState.m_CurrentChapter), sizeof(m_ChapterLevelName));
    fe_Copy(pBuf, m_ChapterLevelName, BufSize);
    return TRUE;
}

void FrontEnd_Mgr::TakeSaveLevel()
{
    // The level the save names (its chapter's when it names none) is the one
    // loaded, whatever level was given by name before.
    const char* pLevel = GetSaveLevel();
    const bool bChapters = !pLevel[0] || q_stricmp(pLevel, frontend_GetChapterLevel(g_GameState.m_CurrentChapter)) == 0;
    fe_Copy(m_DirectLevel, bChapters ? "" : pLevel, sizeof(m_DirectLevel));
    g_GameState.m_bOutsideStory = !bChapters && frontend_FindChapterOfLevel(pLevel) < 0 ? TRUE : FALSE;
    GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
}

void FrontEnd_Mgr::EndSaveHandOver()
{
    g_GameState.SetRestorePending(TRUE);
    SetLoadingSave(FALSE);
    SetSaveChapter(-1);
    SetSaveLevel("");
    SetSkipLevelLoad(FALSE);
}

void FrontEnd_Mgr::StartLevel(const char* pName)
{
    char Name[GAME_LEVEL_NAME_SIZE];
    fe_Copy(Name, pName, sizeof(Name));
    if (!Name[0])
        fe_FirstListedLevel(Name, sizeof(Name));
    fe_Copy(m_DirectLevel, Name, sizeof(m_DirectLevel));
    fe_Copy(m_LevelToLoad, Name, sizeof(m_LevelToLoad));
    g_GameState.m_bOutsideStory = frontend_FindChapterOfLevel(Name) < 0 ? TRUE : FALSE;
    // A story level runs in its chapter; any other level as the first
    // ordinary chapter (never the dream chapter, where the player cannot be
    // hurt). A save being loaded keeps the chapter it set.
    if (!IsLoadingSave())
    {
        const s32 Chapter = frontend_FindChapterOfLevel(Name);
        g_GameState.m_CurrentChapter = Chapter >= 0 ? Chapter : 1;
    }
    m_bFinished = TRUE;
    SetState(FE_STATE_RUN_LEVEL);
}

void FrontEnd_Mgr::OnLevelExit()
{
    qcontext Scope("FrontEnd_Mgr::OnLevelExit");
    if (g_GameState.m_CurrentChapter == 0)
        g_WembleInventory.Reset();
    if (g_GameState.m_bQuitToTitle)
    {
        SetState(FE_STATE_TITLE);
        return;
    }
    if (IsLoadingSave())
    {
        SetSkipLevelLoad(FALSE);
        GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
        SetState(FE_STATE_LEAVE);
        return;
    }
    SetState(g_GameState.m_CurrentChapter == -1 || g_GameState.m_CurrentChapter == 0 ? FE_STATE_PAGE_TURN : FE_STATE_SUMMARY);
    g_GameState.m_CurrentChapter = 0; // the demo's start chapter
    m_DirectLevel[0] = 0; // that chapter's own level, whatever level ran
    g_GameState.m_bOutsideStory = FALSE;
    screens_GetShellHooks().SetDemoMark(TRUE);
    GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
}

void FrontEnd_Mgr::OnLevelLoadFailed(const char* pName)
{
    // The same level would be asked for again at once: the main menu names it
    // instead, and the player chooses what follows.
    fe_Copy(m_FailedLevel, pName, sizeof(m_FailedLevel));
    m_bLoadFailed = TRUE;
    m_DirectLevel[0] = 0;
    g_GameState.m_bOutsideStory = FALSE;
    SetState(FE_STATE_MAIN_MENU);
}

void FrontEnd_Mgr::ShowLoadFailure()
{
    m_bLoadFailed = FALSE;
    dlg_mcmessage* pBox = dynamic_cast<dlg_mcmessage*>(dlg_Open("mcmessage", dlg_BoxRect(), 0x25));
    if (!pBox)
        return;
    qwstring Text;
    Text = qwstring(qfs("The level \"%.200s\" could not be loaded.", m_FailedLevel));
    pBox->Setup(nullptr, nullptr, g_StringMgr.GetString("ui", "IDS_DONE"), nullptr, Text.Get(),
                qcolor(200, 200, 200, 255), &m_FailureAnswer, TRUE, TRUE);
}

// ---- the step --------------------------------------------------------------------------------------

void FrontEnd_Mgr::OpenFrontEndDialog(const char* pName, u32 Flags, qbool bWholeScreen)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    const irect Rect = bWholeScreen ? irect{0, 0, W, H} : dlg_ScreenRect();
    if (dlg_Open(pName, Rect, Flags))
        return;
    // A screen not built yet leaves its waiting state with nothing to end it:
    // the player goes back to the main menu instead of an empty screen.
    if (q_strcmp(pName, "main menu") != 0)
    {
        if (g_PauseMgr.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        SetState(FE_STATE_MAIN_MENU);
    }
}

void FrontEnd_Mgr::Update(f32)
{
    qcontext Scope("FrontEnd_Mgr::Update");
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    view& V = frontend_View();
    eng_MaximizeViewport(V);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    eng_SetBackColor(0xFF000000u);

    g_AudioMgr.Update(FE_AUDIO_STEP);
    g_MusicMgr.OnUpdate(FE_AUDIO_STEP);

    if (eng_IsWindowClosed())
    {
        g_GameState.m_bQuitToTitle = TRUE;
        return;
    }

    // The main menu runs inside the title screen, over its movie and image,
    // and the title screen's last step performs what the menu chose (New's
    // state 9 hands the level over there). A main menu asked for outside it
    // (the pause menu's Exit, a level that could not be loaded) therefore
    // goes through the title state as the first one did.
    if (m_State == FE_STATE_MAIN_MENU && !m_bInTitleScreen)
        SetState(FE_STATE_TITLE);

    // A dialog over a movie (the credits' skip) that sets a state ends the
    // movie after this frame; the state's step comes after the movie, not
    // inside its loop (the title screen run there would return into the
    // movie, which then puts its own state back over the menu's choice).
    const screens_shell_hooks& Shell = screens_GetShellHooks();
    switch (m_bInMovie && m_State != FE_STATE_MOVIE ? 0 : m_State)
    {
    case FE_STATE_TITLE:
        Shell.SetBlackOut(FALSE);
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_SaveMgr.Clear();
        g_MusicMgr.SetVolume(g_GameState.m_MusicVolume);
        dlg_CloseTop();
        SetState(FE_STATE_TITLE_WAIT);
        if (g_UiMgr && g_UiUser)
            g_UiMgr->EnableUser(g_UiUser, TRUE);
        OpenFrontEndDialog("press start", 5);
        RunTitleScreen();
        break;
    case FE_STATE_OPTIONS:
        dlg_CloseTop();
        SetState(FE_STATE_OPTIONS_WAIT);
        OpenFrontEndDialog("frontend options", 0x15);
        break;
    case FE_STATE_MAIN_MENU:
        g_GameState.m_CurrentChapter = -1;
        g_SaveMgr.Reset();
        dlg_CloseTop();
        // Leaving a level through the pause ends with the game's UI user
        // switched off (the resume does that): the menu must take input.
        if (g_UiMgr && g_UiUser)
            g_UiMgr->EnableUser(g_UiUser, TRUE);
        SetState(FE_STATE_MAIN_MENU_WAIT);
        OpenFrontEndDialog("main menu", 5);
        g_GameState.m_bNewGame = FALSE;
        if (m_bLoadFailed)
            ShowLoadFailure();
        break;
    case FE_STATE_LEVEL_SELECT:
        dlg_CloseTop();
        SetState(FE_STATE_LEVEL_SELECT_WAIT);
        OpenFrontEndDialog("level select", 5, TRUE);
        break;
    case FE_STATE_NEW_GAME:
        dlg_CloseTop();
        g_GameState.m_bQuitToTitle = FALSE;
        g_MusicMgr.Stop();
        g_GameState.m_CurrentChapter = 0; // the demo's start chapter
        m_DirectLevel[0] = 0;
        g_GameState.m_bOutsideStory = FALSE;
        Shell.SetDemoMark(TRUE);
        GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
        g_GameState.m_bNewGame = TRUE;
        SetState(FE_STATE_LEAVE);
        break;
    case FE_STATE_LEAVE:
        dlg_CloseTop();
        g_GameState.m_bQuitToTitle = FALSE;
        SetState(FE_STATE_RUN_LEVEL);
        break;
    case FE_STATE_SUMMARY:
        g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        dlg_CloseTop();
        SetState(FE_STATE_SUMMARY_WAIT);
        OpenFrontEndDialog("end chapter summary", 5);
        break;
    case FE_STATE_VENDOR:
        dlg_CloseTop();
        SetState(FE_STATE_VENDOR_WAIT);
        OpenFrontEndDialog("buy sale", 5);
        break;
    case FE_STATE_LOAD_GAME:
        dlg_CloseTop();
        SetState(FE_STATE_LOAD_GAME_WAIT);
        OpenFrontEndDialog("front load game pc", 0x15);
        break;
    case FE_STATE_PAGE_TURN:
        dlg_CloseTop();
        PlayPageTurn();
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        break;
    case FE_STATE_MOVIE_SELECT:
        RunMovieSelect();
        break;
    case FE_STATE_CLOSING:
        dlg_CloseTop();
        if (g_UiMgr && g_UiUser)
            g_UiMgr->EnableUser(g_UiUser, TRUE);
        SetState(FE_STATE_CLOSING_WAIT);
        OpenFrontEndDialog("outro screen", 5, TRUE);
        break;
    case FE_STATE_CREDITS:
        RunCredits();
        break;
    default:
        break;
    }

    if (Shell.GetBlackOut())
        g_Hud.BlackOutScreen();
}

// ---- developer entries ---------------------------------------------------------------------------

void FrontEnd_Mgr::OnLevelSelected(const char* pName)
{
    // The picked level's name sets the chapter; a level outside the story's
    // table keeps its own name.
    const s32 Chapter = frontend_FindChapterOfLevel(pName);
    g_GameState.m_CurrentChapter = Chapter >= 0 ? Chapter : 1;
    fe_Copy(m_DirectLevel, Chapter >= 0 ? "" : pName, sizeof(m_DirectLevel));
    g_GameState.m_bOutsideStory = Chapter >= 0 ? FALSE : TRUE;
    GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
    m_bFinished = TRUE;
    SetState(FE_STATE_LEAVE);
}

void FrontEnd_Mgr::RunMovieSelect()
{
    // Every page-turn narration in chapter order, each skippable, then the menu.
    dlg_CloseTop();
    const s32 Chapter = g_GameState.m_CurrentChapter;
    for (s32 c = 1; c <= 12 && m_State == FE_STATE_MOVIE_SELECT && !eng_IsWindowClosed(); c++)
    {
        g_GameState.m_CurrentChapter = c;
        PlayPageTurn();
        SetState(FE_STATE_MOVIE_SELECT);
    }
    g_GameState.m_CurrentChapter = Chapter;
    SetState(FE_STATE_MAIN_MENU);
}
