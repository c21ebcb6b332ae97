#include "Apps/Tolvane/Framework/LogicMgr.h"

#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_context.h"
#include "q_memory.h"

logic_mgr g_LogicMgr;

void logic_mgr::ResetState()
{
    m_TimeScale = 1.0f;
    m_bPaused = FALSE;
    m_GameTime = 0.0f;
    m_Clock.Reset();
}

void logic_mgr::Init(f32 MinStepMs, f32 MaxStepMs, f32 MaxFrameMs)
{
    m_MinStep = MinStepMs;
    m_MaxStep = MaxStepMs;
    m_MaxFrame = MaxFrameMs;
    m_bInitialised = TRUE;
    ResetState();
    m_Clock.Start();
    m_FrameLogicTime = 0.0f;
}

void logic_mgr::Kill()
{
    m_bInitialised = FALSE;
    ResetState();
}

void logic_mgr::Pause()
{
    if (!m_bInitialised || m_bPaused)
        return;
    m_bPaused = TRUE;
    m_Clock.Stop();
}

void logic_mgr::Resume()
{
    if (!m_bInitialised || !m_bPaused)
        return;
    m_bPaused = FALSE;
    m_Clock.Start();
}

void logic_mgr::TogglePause()
{
    if (m_bPaused)
        Resume();
    else
        Pause();
}

void logic_mgr::SetTimeScale(f32 Scale)
{
    if (!(Scale > 0.0f))
        Scale = 0.0f;
    if (Scale > LOGIC_MAX_TIME_SCALE)
        Scale = LOGIC_MAX_TIME_SCALE;
    m_TimeScale = Scale;
}

void logic_mgr::Execute()
{
    qcontext Scope("logic_mgr::Execute");
    if (m_bPaused)
        return;
    m_FrameLogicTime = 0.0f;

    // Reading restarts the count, so a remainder too short for a step is
    // dropped, not carried into the next frame.
    f32 Remaining = static_cast<f32>(m_Clock.Trip()) * m_TimeScale;
    if (!(Remaining < m_MaxFrame))
        Remaining = m_MaxFrame;

    while (Remaining > m_MinStep)
    {
        const f32 Step = Remaining < m_MaxStep ? Remaining : m_MaxStep;
        const f32 Seconds = Step * 0.001f;
        m_FrameLogicTime += Seconds;
        m_GameTime += Seconds;
        Remaining -= Step;
        SingleStep(Seconds);
        // A step that asked for a restore runs again at once, starting with it.
        while (g_GameState.IsRestorePending())
            SingleStep(Seconds);
    }
}

void logic_mgr::ExecuteFixed(f32 Seconds)
{
    qcontext Scope("logic_mgr::ExecuteFixed");
    if (m_bPaused)
        return;
    m_Clock.Trip();
    m_FrameLogicTime = Seconds;
    m_GameTime += Seconds;
    SingleStep(Seconds);
    while (g_GameState.IsRestorePending())
        SingleStep(Seconds);
}

void logic_mgr::SingleStep(f32 Seconds)
{
    qcontext Scope("logic_mgr::SingleStep");
    qmem_scope Memory("logic_mgr::SingleStep");

    if (g_GameState.IsRestorePending())
    {
        g_GameState.SetRestorePending(FALSE);
        cinema::ClearQueue();
        // A playing cinema is skipped before the saved state comes back: its
        // skip places characters where its actions leave them (the player at
        // a cinema's end mark), and the saved state must have the last word.
        // Each cinema's reset in the restore then ends it (nothing is queued).
        if (cinema* pPlaying = cinema::Lock(g_ActiveCinema))
            pPlaying->Skip();
        // A capture that does not hold together is refused before anything
        // changes; the save store's hook tells the player.
        if (!g_SaveMgr.RestoreState())
            q_DebugMsg("logic_mgr::SingleStep: the saved state was not restored\n");
    }
    MusicLogic* pMusicLogic = MusicLogic::GetInstance();
    g_ObjMgr.AdvanceLogic(Seconds);
    g_WaterSplashMgr.OnAdvanceLogic(Seconds);
    g_ModifierMgr.OnAdvanceLogic(Seconds);
    g_AIManager.OnAdvanceLogic(Seconds);
    g_ConversationMgr.OnAdvanceLogic(Seconds);
    g_WeatherMgr.OnAdvanceLogic(Seconds);
    g_DecalMgr.OnAdvanceLogic(Seconds);
    g_SwooshMgr.OnAdvanceLogic(Seconds);
    g_EventMgr.OnAdvanceLogic(Seconds);
    g_CameraMgr.OnAdvanceLogic(Seconds);
    g_UIFXMgr.OnAdvanceLogic(Seconds);
    g_ClutterMgr.OnAdvanceLogic(Seconds);
    // The music manager steps every step (its triggers, stops, resumes and
    // fades work without a music logic); the music logic when the level has one.
    if (pMusicLogic)
        pMusicLogic->OnAdvanceLogic(Seconds);
    g_MusicMgr.OnUpdate(Seconds);
    g_Hud.OnAdvanceLogic(Seconds);
    g_AudioMgr.Update(Seconds);
    g_LayerMgr.Flush();
}
