// The front end's own loops: the title screen with its movie and title
// image, full-screen movies with their release wait, text cards, the page-turn
// narrations, the credits and the developer's level list.
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/MoviePlayer/MoviePlayer_Bink.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd_local.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Base/Music/MusicMgr.h"
#include "q_context.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_threads.h"
#include "q_time.h"

namespace
{
// ---- the movie player behind the front end's movie calls ----
void femov_Init() { g_MoviePlayer.Init(); }
void femov_SetLanguage(const char* pCode) { g_MoviePlayer.SetLanguage(pCode); }
bool femov_Open(const char* pName, s32 Height) { return g_MoviePlayer.Open(pName, 0, Height) != 0; }
bool femov_IsEnded() { return g_MoviePlayer.IsEnded(); }
void femov_Draw()
{
    vector2 Size;
    vector3 Position;
    g_MoviePlayer.GetScreenRect(Size, Position);
    g_MoviePlayer.Render(Position, Size);
}
void femov_Close() { g_MoviePlayer.Close(); }
void femov_Kill() { g_MoviePlayer.Kill(); }
void femov_Pause() { g_MoviePlayer.Pause(); }

const frontend_movie_ops s_PlayerOps = {femov_Init, femov_SetLanguage, femov_Open,  femov_IsEnded,
                                        femov_Draw, femov_Close,       femov_Kill,  femov_Pause};
const frontend_movie_ops* s_pMovieOps = &s_PlayerOps;
bool s_bPaced = true;

constexpr const char* FE_TITLE_MOVIE = "New_intro_final";
constexpr const char* FE_CREDITS_MOVIE = "black";
constexpr s32 FE_TITLE_MOVIE_HEIGHT = 480;
constexpr s32 FE_PAGE_TURN_HEIGHT = 320;
constexpr s32 FE_CREDITS_HEIGHT = 448;
constexpr s32 FE_CARD_FRAME_MS = 30;
constexpr f32 FE_FRAME_MS = 1000.0f / 29.97f;

// The camera of the title screen and the movies.
void fe_MovieCamera(view& Camera)
{
    Camera.SetXFOV(1.0471976f);
    Camera.SetPosition(vector3(100.0f, 100.0f, 200.0f));
    Camera.LookAtPoint(vector3(0.0f, 0.0f, 0.0f), VIEW_SPACE_WORLD);
    Camera.SetZLimits(0.1f, 1000.0f);
}

void fe_InstallCamera(view& Camera)
{
    eng_MaximizeViewport(Camera);
    eng_SetView(Camera, 0);
    eng_ActivateView(0);
}

bool fe_AcceptHeld()
{
    return input_IsPressed(INPUT_PC_BTN_2) || input_IsPressed(INPUT_KBD_RETURN);
}
} // namespace

void frontend_SetMovieOps(const frontend_movie_ops* pOps)
{
    s_pMovieOps = pOps ? pOps : &s_PlayerOps;
}

const frontend_movie_ops& fe_Movie()
{
    return *s_pMovieOps;
}

void fe_RegisterTitle(qbitmap& Bitmap)
{
    if (Bitmap.GetVRAMID() == 0)
        vram_Register(&Bitmap);
}

void fe_UnregisterTitle(qbitmap& Bitmap)
{
    if (Bitmap.GetVRAMID() != 0)
        vram_Unregister(&Bitmap);
}

void frontend_PageFlip()
{
    // The front end counts its fades, pages and timers in fixed steps of a
    // frame each (1/29.97 s): its frames keep that pace, as the level's
    // frame cap keeps the level's, whatever the display's swap rate.
    static qtick s_LastFlip = 0;
    if (s_bPaced && s_LastFlip != 0)
    {
        const f32 Since = q_TicksToMs(q_GetTime() - s_LastFlip);
        if (Since >= 0.0f && Since < FE_FRAME_MS)
            q_DelayThread(s32(FE_FRAME_MS - Since));
    }
    s_LastFlip = q_GetTime();
    eng_PageFlip();
}

void frontend_SetPaced(bool bPaced)
{
    s_bPaced = bPaced;
}

void fe_FinishFrame(bool bInput)
{
    if (g_UiMgr)
    {
        if (bInput)
            g_UiMgr->ProcessInput(1.0f);
        g_UiMgr->Render();
    }
    frontend_PageFlip();
}

// ---- the title screen --------------------------------------------------------------------------

void FrontEnd_Mgr::DrawTitle() const
{
    if (!m_bTitleLoaded || !eng_Begin("FETitle"))
        return;
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    draw_SetTexture(m_TitleBitmap);
    draw_Sprite(vector3(f32(ui_VirtualToScreenX(0)), f32(ui_VirtualToScreenY(82)), 0.5f),
                vector2(f32(FE_TITLE_W), f32(FE_TITLE_H)), qcolor(255, 255, 255, 255));
    draw_End();
    eng_End();
}

void FrontEnd_Mgr::RunTitleScreen()
{
    qcontext Scope("FrontEnd_Mgr::RunTitleScreen");
    const frontend_movie_ops& Movie = fe_Movie();
    m_bStopMovie = FALSE;
    Movie.Init();
    LoadTitleTexture();
    view Camera;
    fe_MovieCamera(Camera);
    bool bNoMovie = false;
    m_bInTitleScreen = TRUE;
    while (!IsFinished() && !eng_IsWindowClosed())
    {
        // A title movie that cannot be opened leaves the title image alone.
        const bool bOpen = !bNoMovie && Movie.Open(FE_TITLE_MOVIE, FE_TITLE_MOVIE_HEIGHT);
        bNoMovie = !bOpen;
        while (!IsFinished() && !eng_IsWindowClosed() && !(bOpen && Movie.IsEnded()))
        {
            if (bOpen)
            {
                fe_InstallCamera(Camera);
                Movie.DrawFrame();
            }
            DrawTitle();
            Update(1.0f);
            fe_FinishFrame(input_UpdateState() != 0);
        }
        if (bOpen)
            Movie.Close();
    }
    m_bInTitleScreen = FALSE;
    Movie.Close();
    UnloadTitleTexture();
    Movie.Kill();
    eng_RequestClear();
    if (g_UiMgr)
        g_UiMgr->Update(1.0f);
    // The state the last dialog set (such as 9 or 10) is performed here.
    Update(1.0f);
    fe_FinishFrame(input_UpdateState() != 0);
    if (screens_GetShellHooks().GetBlackOut())
        g_Hud.BlackOutScreen();
}

// ---- movies and text cards ---------------------------------------------------------------------

qbool FrontEnd_Mgr::PlayMovie(const char* pName, qbool bSkippable, s32 Height)
{
    qcontext Scope("FrontEnd_Mgr::PlayMovie");
    const frontend_movie_ops& Movie = fe_Movie();
    const s32 Previous = m_State;
    SetState(FE_STATE_MOVIE);
    m_bStopMovie = FALSE;
    screens_GetShellHooks().SetBlackOut(FALSE);
    Movie.Init();
    Movie.SetLanguage(g_GameState.m_Language);

    // A key held from the previous screen does not skip the movie: wait for
    // its release (the frames go on, black).
    input_UpdateState();
    while (fe_AcceptHeld() && !eng_IsWindowClosed() && !input_IsPressed(INPUT_MSG_EXIT))
    {
        frontend_PageFlip();
        input_UpdateState();
    }

    if (!Movie.Open(pName, Height))
    {
        Movie.Kill();
        SetState(Previous);
        return FALSE;
    }
    view Camera;
    fe_MovieCamera(Camera);
    bool bLast = false;
    const qbool bWasInMovie = m_bInMovie;
    m_bInMovie = TRUE;
    while (!bLast)
    {
        fe_InstallCamera(Camera);
        if (eng_IsWindowClosed())
            bLast = true;
        eng_RequestClear();
        if (Movie.IsEnded())
            break;
        Movie.DrawFrame();
        g_SubtitleMgr.OnAdvanceLogic(1.0f);
        g_SubtitleMgr.Render();
        if (input_UpdateState())
        {
            if (g_UiMgr)
                g_UiMgr->ProcessInput(1.0f);
            if (bSkippable && (input_WasReleased(INPUT_PC_BTN_2) || input_WasReleased(INPUT_KBD_RETURN)))
                bLast = true;
        }
        Update(1.0f);
        if (g_UiMgr)
        {
            g_UiMgr->Update(1.0f);
            g_UiMgr->Render();
        }
        frontend_PageFlip();
        if (m_bStopMovie || m_State != FE_STATE_MOVIE)
            break;
    }
    m_bInMovie = bWasInMovie;
    Movie.Close();
    Movie.Kill();
    SetState(Previous);
    return TRUE;
}

void FrontEnd_Mgr::ShowTextScreen(const char* pText, qbool bSkippable, f32 Seconds)
{
    qcontext Scope("FrontEnd_Mgr::ShowTextScreen");
    view Camera = frontend_View();
    // The screens' clock: a recorded run shows the card for a fixed count of frames.
    const f64 Start = screens_Now();
    const s32 Len = q_strlen(pText);
    while (screens_Now() - Start < f64(Seconds) && !eng_IsWindowClosed())
    {
        fe_InstallCamera(Camera);
        eng_SetBackColor(0xFF000000u);
        if (eng_Begin("Legal"))
        {
            q_printfxy(30 - Len / 2 > 0 ? 30 - Len / 2 : 0, 12, "%s", pText);
            eng_End();
        }
        eng_PageFlip();
        input_UpdateState();
        if (bSkippable && (input_IsPressed(INPUT_MSG_EXIT) || input_WasPressed(INPUT_KBD_RETURN) ||
                           input_WasPressed(INPUT_KBD_SPACE) || input_IsPressed(INPUT_PC_BTN_2)))
            break;
        if (s_bPaced)
            q_DelayThread(FE_CARD_FRAME_MS);
    }
}

void FrontEnd_Mgr::OnAppDeactivate()
{
    if (!m_bInitialised)
        return;
    fe_Movie().Pause();
    m_bStopMovie = TRUE;
}

void FrontEnd_Mgr::OnAppActivate() {}

// ---- page turns and credits --------------------------------------------------------------------

void FrontEnd_Mgr::PlayPageTurn()
{
    qcontext Scope("FrontEnd_Mgr::PlayPageTurn");
    g_MusicMgr.Stop();
    g_SubtitleMgr.LoadSubTitles("PageTurns_SubTitles.bin");
    const char* pMovie = nullptr;
    const char* pKey = nullptr;
    if (frontend_GetPageTurn(g_GameState.m_CurrentChapter, &pMovie, &pKey))
    {
        g_SubtitleMgr.PlaySubTitle(pKey, 0.0f, 0);
        PlayMovie(pMovie, TRUE, FE_PAGE_TURN_HEIGHT);
        g_SubtitleMgr.StopSubTitle();
    }
    g_SubtitleMgr.UnloadSubTitles();
    g_MusicMgr.SetVolume(g_GameState.m_MusicVolume);
    // The level that follows is the chapter's own: the resource paths are set
    // from the level to load and the level is opened by the chapter's name,
    // so both name the same level (after the vendor nothing else sets it).
    if (g_GameState.m_CurrentChapter < GAME_CHAPTER_COUNT)
        GetChapterLevelName(m_LevelToLoad, sizeof(m_LevelToLoad));
    SetState(g_GameState.m_CurrentChapter < GAME_CHAPTER_COUNT ? FE_STATE_RUN_LEVEL : FE_STATE_SUMMARY);
}

void FrontEnd_Mgr::RunCredits()
{
    qcontext Scope("FrontEnd_Mgr::RunCredits");
    dlg_CloseTop();
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EnableUser(g_UiUser, TRUE);
    dlg_OpenScreen("credits", 5);
    if (g_UiMgr)
        g_UiMgr->MouseEnabled = FALSE;
    m_bFinished = FALSE;
    SetState(FE_STATE_CREDITS_WAIT);
    PlayMovie(FE_CREDITS_MOVIE, FALSE, FE_CREDITS_HEIGHT);
    if (screens_GetShellHooks().GetBlackOut())
        g_Hud.BlackOutScreen();
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EnableUser(g_UiUser, FALSE);
    dlg_CloseTop();
    if (g_UiMgr)
        g_UiMgr->MouseEnabled = TRUE;
    m_bFinished = FALSE;
    SetState(FE_STATE_TITLE);
}
