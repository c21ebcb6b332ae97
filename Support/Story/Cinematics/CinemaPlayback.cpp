// Cinema playback: the start request and its queue rules, the per-step state
// machine (intro, shots, sync points, actions, skip inputs, outro), the whole
// skip, the finish and the end with everything the cinema gives back.
#include "Support/ObjectCore/Cinema/Cinema.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "q_debug.h"
#include "q_plus.h"

#include <algorithm>

namespace
{
constexpr f32 CINEMA_LETTERBOX_AMOUNT = 1.5f;
constexpr f32 CINEMA_END_FADE_RATE = 0.66f;
// Bounds the loop in Skip, so that a shot whose actions never all get done cannot hang the game.
constexpr s32 CINEMA_SKIP_ROUNDS = 999;
constexpr s32 CINEMA_SPECIAL_CREATURE_TYPES = 16; // the player's doubles and the other special characters
constexpr s32 CINEMA_PLAYER_TEAM = 1;

// Cinemas that hand over to another scene without the HUD's fade and iris.
const char* const s_NoFadeCinemas[] = {
    "Q05a ThiefA-ThiefB Conversation 001",
    "Q03 Tamrel-Wemble End Conversation 001",
    "Q02 End Cinema",
};

cinema_env& cinpb_Env() { return cinema_Env(); }

// Carries the cinema's GUID so that the receiver can tell which cinema began or finished.
void cinpb_SendToGlobals(s32 Type, guid Cinema)
{
    obj_message M;
    M.type = Type;
    M.guid = Cinema;
    cinpb_Env().SendToGlobals(M);
}

} // namespace

// Refuses, queues or plays. The front of the queue is the cinema that plays; the others wait until
// End removes it and calls Start on the next. Refusals come before the queue is touched, except
// for a dead player, which clears it.
void cinema::Start()
{
    if (m_Flags & CINEMA_ACTIVE)
    {
        q_DebugMsg(6, "Attempted to start a cinema that's already active!\n");
        return;
    }
    if ((m_Flags & CINEMA_FINISHED) && !(m_Flags & CINEMA_REPEATABLE))
    {
        q_DebugMsg(6, "Attempted to restart a finished, non-repeatable cinema.\n");
        return;
    }
    if (!cinpb_Env().IsPlayerAlive())
    {
        q_DebugMsg(6, "Attempted to start a cinema when Wemble is dead!!!\n");
        q_DebugMsg(6, "Deleting Cinema Queue!!!\n");
        ClearQueue();
        q_DebugMsg(6, "Clearing Cinema Queue due to dead Wemble\n");
        return;
    }
    UpdateDialogTimings();
    // A button already down at the start is not a new press.
    m_Flags = (m_Flags | CINEMA_SHOT_SKIP_HELD | CINEMA_SKIP_HELD) & ~(CINEMA_SHOT_SKIP_PRESSED | CINEMA_SKIP_PRESSED);
    // Leaves before the cinema is added to the queue, so this request is dropped and not kept for
    // later.
    if (IsActiveBypassQueue())
        return;
    // The waiting cinemas must go before the front one is skipped, because its End starts the next
    // in the queue. If the front one still has an outro to run, it stays active, and this cinema
    // waits behind it until End starts it.
    if ((m_Flags & CINEMA_BYPASS_QUEUE) && !g_CinemaQueue.empty())
    {
        if (g_CinemaQueue.size() > 1)
        {
            // Only the running cinema stays (erase: the queue never grows here).
            g_CinemaQueue.erase(g_CinemaQueue.begin() + 1, g_CinemaQueue.end());
            q_DebugMsg(6, "BYPASS QUEUE CINEMA- Deleting all cinemas in queue... \n");
        }
        q_DebugMsg(6, "BYPASS QUEUE CINEMA- Skipping current cinema. \n");
        if (cinema* p = Lock(g_CinemaQueue[0]))
            p->Skip();
    }
    // A low-priority cinema never waits for its turn: when another one is running, the request is
    // dropped here.
    if ((m_Flags & CINEMA_LOW_PRIORITY) && IsCinemaRunning())
        return;
    if (IsActiveLowPriority())
    {
        q_DebugMsg(6, "LOW PRIORITY CINEMA- Skipping.. \n");
        if (cinema* p = Lock(g_ActiveCinema))
            p->Skip();
    }
    const guid Me = GetGuid();
    // A waiting cinema that End starts is already in the queue, so it is looked for first and does
    // not appear twice.
    if (std::find(g_CinemaQueue.begin(), g_CinemaQueue.end(), Me) == g_CinemaQueue.end())
        g_CinemaQueue.push_back(Me);
    // Not at the front, so it stays in the queue. Nothing of the player, camera or audio has been
    // changed up to here.
    if (g_CinemaQueue.front() != Me)
        return;

    // Begins to play. The letterbox is set only now, so a refused start
    // leaves the playing cinema's own.
    SetLogicOff(FALSE);
    q_DebugMsg(6, "**************************************************\nStarting Cinema..\n");
    cinpb_Env().SetLetterbox((m_Flags & CINEMA_LETTERBOX) ? CINEMA_LETTERBOX_AMOUNT : 0.0f);
    m_Flags |= CINEMA_ACTIVE;
    m_bQuietEnd = FALSE;
    m_CurrentShot = m_InitialShot;
    // Differs from a valid shot, so that AdvanceShot treats the first shot as newly entered and
    // clears its timer.
    m_PreviousShot = -1;
    m_ListedShot = -1; // the shots' actions and sync points may have changed since the last play
    g_ActiveCinema = Me;
    m_Time = 0.0f;
    // Must be noted before SetConversationMode below hides or shows the player. End reads this
    // flag to put the player's visibility back.
    if (m_Flags & CINEMA_CINEMATIC)
        m_Flags = cinpb_Env().IsPlayerInvisible() ? (m_Flags | CINEMA_PLAYER_WAS_INVISIBLE)
                                            : (m_Flags & ~CINEMA_PLAYER_WAS_INVISIBLE);
    cinpb_Env().ApplyPlayerInvisibility();
    // The first flag that is set decides: a cinema with both the invisible and the stick flag
    // holsters the weapon. With none of the four, the weapon stays as it is.
    if (m_Flags & CINEMA_WEMBLE_INVISIBLE)
        cinpb_Env().SetPlayerWeapon(CINEMA_WEAPON_HOLSTER);
    else if (m_Flags & CINEMA_FORCE_USE_STICK)
        cinpb_Env().SetPlayerWeapon(CINEMA_WEAPON_STAFF);
    else if (m_Flags & CINEMA_FORCE_USE_GLINDER)
        cinpb_Env().SetPlayerWeapon(CINEMA_WEAPON_GLINDER);
    else if (m_Flags & CINEMA_FORCE_NO_WEAPON)
        cinpb_Env().SetPlayerWeapon(CINEMA_WEAPON_HOLSTER);
    // Paired with EndDuck in End.
    cinpb_Env().BeginDuck();
    SetConversationMode(TRUE);
    ResetActions();
    // Clears the fired marks of the whole cinema, not just of the first shot, since Skip also
    // looks at unfired points of other shots when it decides which comes first.
    for (s32 i = 0; i < GetShotCount(); i++)
        ResetShotSyncPoints(i);
    // Sent when the state is complete, so that a receiver finds the cinema active and its
    // participants already under its control.
    cinpb_SendToGlobals(MSG_CINEMA_BEGINS, Me);
    cinema_Report(this, "begin", m_CurrentShot);
}

void cinema::OnAdvanceLogic(f32 dt)
{
    // The opening cinema's start request: taken once, at the next step.
    if (m_Flags & CINEMA_START_REQUEST)
    {
        // Cleared before the call, so a start that is refused is not tried again at the following
        // steps.
        m_Flags &= ~CINEMA_START_REQUEST;
        Start();
    }
    if (m_Shots.empty())
    {
        // Nothing to play: a started cinema without shots ends at its first
        // step as one ends after its last shot, so that its end is heard (the
        // links waiting for "Cinema Finished", the player handed back).
        // An outro Finish left running gets this one step, as after a last shot.
        if ((m_Flags & CINEMA_ACTIVE) && (m_Flags & CINEMA_HAS_OUTRO_TRANS) && m_pOutroTransition->IsStarted())
            End(TRUE);
        else if (m_Flags & CINEMA_ACTIVE)
        {
            q_DebugMsg(6, "CINEMA- the cinema has no shot: it ends.\n");
            Finish();
        }
        return;
    }
    if (m_Flags & CINEMA_ACTIVE)
    {
        // While the intro runs, no shot advances, the cinema's time stands still and the skip
        // inputs are not read. The step that completes it ends here too; the first shot begins at
        // the next one.
        if ((m_Flags & CINEMA_HAS_INTRO_TRANS) && !m_pIntroTransition->IsDone())
        {
            if (!m_pIntroTransition->IsStarted())
            {
                q_DebugMsg(6, "Executing pre-cinematic transition fx.\n");
                m_pIntroTransition->Start();
            }
            m_pIntroTransition->Advance(dt);
        }
        else if (m_CurrentShot >= GetShotCount() || m_CurrentShot < 0)
            End(TRUE); // the outro left running by Finish has had its step (or the shot was out of range)
        else
        {
            const qbool bShotHeld = cinpb_Env().IsShotSkipHeld();
            const qbool bSkipDown = cinpb_Env().WasSkipPressed();
            // Turns buttons that are down into presses that last one step. At the first step with
            // the button down, pressed and held are both set; at the second, held remains and
            // pressed is gone. Releasing clears held, which allows a new press. Start sets both
            // held bits, so a button must first be let go.
            u32 F = m_Flags & ~(CINEMA_SHOT_SKIP_PRESSED | CINEMA_SKIP_PRESSED);
            if (bShotHeld && !(m_Flags & CINEMA_SHOT_SKIP_HELD))
                F |= CINEMA_SHOT_SKIP_PRESSED;
            F = bShotHeld ? (F | CINEMA_SHOT_SKIP_HELD) : (F & ~CINEMA_SHOT_SKIP_HELD);
            if (bSkipDown && !(m_Flags & CINEMA_SKIP_HELD))
                F |= CINEMA_SKIP_PRESSED;
            F = bSkipDown ? (F | CINEMA_SKIP_HELD) : (F & ~CINEMA_SKIP_HELD);
            m_Flags = F;
            if (CanSkip() && (m_Flags & CINEMA_SKIP_PRESSED))
            {
                cinema_Report(this, "skip", m_CurrentShot);
                Skip();
            }
            else
            {
                m_Time += dt;
                // The outro begins early enough to end together with the cinema. With a duration
                // of 20 and an outro of 1.5, it starts once the time reaches 18.5. It starts in
                // one step and first advances in the next.
                if ((m_Flags & CINEMA_HAS_OUTRO_TRANS) && m_Duration - m_Time <= m_pOutroTransition->m_Duration)
                {
                    if (!m_pOutroTransition->IsStarted())
                    {
                        q_DebugMsg(6, "Executing post-cinematic transition fx.(advance)\n");
                        m_pOutroTransition->Start();
                    }
                    else if (!m_pOutroTransition->IsDone())
                        m_pOutroTransition->Advance(dt);
                }
                // Comes before the actions are stepped, so an action started by a sync point in
                // this step also gets its first advance in it.
                AdvanceShot(dt);
                if (CanSkip() && (m_Flags & CINEMA_SHOT_SKIP_PRESSED))
                    StepSkippingShot(dt);
                else
                    for (cinema_action* p : m_AllActions)
                        if (p->IsStarted())
                            p->Step(dt);
            }
        }
    }
    // An idle cinema costs no steps. Start and the start request switch the logic back on, so a
    // new way of starting has to do the same.
    if (!(m_Flags & (CINEMA_ACTIVE | CINEMA_START_REQUEST)))
        SetLogicOff(TRUE);
}

// The step with the shot skip pressed: every started action advances and the
// shot's actions skip; the shot timer gains the longest time they had left.
void cinema::StepSkippingShot(f32 dt)
{
    // The first skipped action sets the value whatever it is, and later ones replace it when they
    // have more time left. bSkipped tells the first from the rest.
    f32 Longest = 0.0f;
    qbool bSkipped = FALSE;
    for (size_t k = 0; k < m_Actions.size(); k++)
    {
        cinema_action* p = m_Actions[k]->pAction;
        if (!p)
            continue;
        if (p->IsStarted())
            p->Step(dt);
        if (p->m_Shot == m_CurrentShot)
        {
            g_CinemaPlayerStopRequest = TRUE;
            const f32 Left = p->Skip();
            Longest = !bSkipped || Left > Longest ? Left : Longest;
            bSkipped = TRUE;
        }
    }
    // Moves the shot's clock past the skipped time. With the timer at 2 and 3 left, it becomes 5,
    // and a type 0 point with offset 4 is due at the next step if the shot is still held.
    m_ShotTimer += Longest;
}

// Called when a shot ends, both in normal play and in the whole skip, so that the rigid instances
// marked for it disappear either way. The instance is looked up again because it may have gone
// during the shot.
void cinema::HideShotInstances(s32 Shot)
{
    for (cinema_action_slot* pSlot : m_Actions)
    {
        if (pSlot->Type != CINEMA_ACTION_ANIM_INST || !pSlot->pAction || pSlot->pAction->m_Shot != Shot)
            continue;
        const cinema_anim_inst* p = static_cast<const cinema_anim_inst*>(pSlot->pAction);
        if (p->HidesWhenDone() && p->m_RigidInstance && cinpb_Env().Exists(p->m_RigidInstance))
            cinpb_Env().SetHidden(p->m_RigidInstance, TRUE);
    }
}

// Starts (or, skipping, skips) every action of the sync point, in slot order.
void cinema::StartSyncPointActions(s32 SyncPoint, qbool bSkip, f32* pLongest)
{
    for (size_t k = 0; k < m_Actions.size(); k++)
    {
        cinema_action* p = m_Actions[k]->pAction;
        // The actions are chosen by their sync point alone; the shot is not compared. The callers
        // mark the point as fired afterwards, this method does not.
        if (!p || p->m_SyncPoint != SyncPoint)
            continue;
        const char* pName = GetActionTypeName(m_Actions[k]->Type);
        if (bSkip)
        {
            q_DebugMsg(6, "CINEMA- <SKIP>starting action %s\n", pName);
            const f32 Left = p->Skip();
            // The caller's value is raised and never lowered, so one variable can collect the
            // longest time over many sync points. Normal play passes null.
            if (pLongest && Left > *pLongest)
                *pLongest = Left;
        }
        else
        {
            q_DebugMsg(6, "CINEMA- starting action %s\n", pName);
            p->Start();
        }
    }
}

// Builds the lists the steps walk, so that they need not search all slots and points. Actions and
// points of the shot are kept as indices, which AdvanceShot checks against the real lists. Empty
// slots are left out of m_AllActions, so its users need no null check.
void cinema::ListShot()
{
    m_ShotActions.clear();
    m_ShotSyncPoints.clear();
    m_AllActions.clear();
    for (size_t k = 0; k < m_Actions.size(); k++)
        if (cinema_action* p = m_Actions[k]->pAction)
        {
            m_AllActions.push_back(p);
            if (p->m_Shot == m_CurrentShot)
                m_ShotActions.push_back(static_cast<s32>(k));
        }
    for (size_t j = 0; j < m_SyncPoints.size(); j++)
        if (m_SyncPoints[j].Shot == m_CurrentShot)
            m_ShotSyncPoints.push_back(static_cast<s32>(j));
    m_ListedShot = m_CurrentShot;
}

void cinema::AdvanceShot(f32 dt)
{
    if (m_ListedShot != m_CurrentShot)
        ListShot();
    // A shot lasts while an action that finishes it is not done, and one that has not started yet
    // counts as not done. Without such an action the shot ends at this check. The check is made
    // once, so no more than one shot ends in a step.
    qbool bHeld = FALSE;
    for (const s32 k : m_ShotActions)
    {
        const cinema_action* p =
            static_cast<size_t>(k) < m_Actions.size() ? m_Actions[static_cast<size_t>(k)]->pAction : nullptr;
        if (p && p->m_Shot == m_CurrentShot && p->FinishesShot() && !p->IsDone())
            bHeld = TRUE;
    }
    if (!bHeld)
    {
        q_DebugMsg(6, "==>Ending Shot %d\n", m_CurrentShot);
        HideShotInstances(m_CurrentShot);
        const s32 Next = m_Shots[static_cast<size_t>(m_CurrentShot)].NextShot;
        // A next shot out of range ends the cinema as the end of the list does.
        m_CurrentShot = static_cast<s16>(Next >= 0 && Next < GetShotCount() ? Next : GetShotCount());
        if (m_CurrentShot == GetShotCount())
        {
            if (m_Flags & CINEMA_ACTIVE)
                Finish();
            // No sync points are looked at after this, as the current shot is now one past the
            // last.
            return;
        }
    }
    // Entered once for each new shot. The fired marks are cleared here so that the shot's points
    // can come due.
    if (m_PreviousShot != m_CurrentShot)
    {
        ResetShotSyncPoints(m_CurrentShot);
        m_PreviousShot = m_CurrentShot;
        m_ShotTimer = 0.0f;
        q_DebugMsg(6, "==>Starting Shot %d\n", m_CurrentShot);
        cinema_Report(this, "shot", m_CurrentShot);
    }
    // Added after the timer was cleared, so a new shot already stands at dt in its first step and
    // a point with offset 0 fires in it.
    m_ShotTimer += dt;
    if (m_ListedShot != m_CurrentShot)
        ListShot();
    // By index: the list stays valid should an action's start list the shot again.
    for (size_t i = 0; i < m_ShotSyncPoints.size(); i++)
    {
        const size_t j = static_cast<size_t>(m_ShotSyncPoints[i]);
        if (j >= m_SyncPoints.size())
            continue;
        cinema_sync_point& S = m_SyncPoints[j];
        if (S.Shot != m_CurrentShot || (S.Bits & CINEMA_SYNC_FIRED))
            continue;
        qbool bDue = FALSE;
        // Type 0 compares the shot's timer. The other types follow an action that must have
        // started: from its start, or from its end. With a duration of 6 and an offset of -2, the
        // point is due at 4. An offset of 0 or more also waits until the action is done.
        if (S.Type == 0)
            bDue = m_ShotTimer >= S.Offset ? TRUE : FALSE;
        else if (const cinema_action* p = GetAction(S.Action); p && p->IsStarted())
        {
            if (!(S.Bits & CINEMA_SYNC_FROM_END))
                bDue = p->m_Elapsed >= S.Offset ? TRUE : FALSE;
            else
                bDue = p->m_Elapsed >= p->m_Duration + S.Offset && (S.Offset < 0.0f || p->IsDone()) ? TRUE : FALSE;
        }
        if (!bDue)
            continue;
        StartSyncPointActions(static_cast<s32>(j), FALSE, nullptr);
        // Set even when no action belongs to the point, so it is dealt with once in the shot.
        S.Bits |= CINEMA_SYNC_FIRED;
    }
}

// Plays the rest of the cinema without time passing: it skips what is running, then goes through
// the shots in order and skips the actions of their sync points, so that the world ends up as
// after a full play. It does nothing when the current shot is out of range, as while Finish waits
// for an outro.
void cinema::Skip()
{
    if (m_CurrentShot < 0 || m_CurrentShot >= GetShotCount())
        return;
    f32 Total = 0.0f;
    for (cinema_action_slot* pSlot : m_Actions)
        if (pSlot->pAction && pSlot->pAction->IsStarted() && !pSlot->pAction->IsDone())
        {
            const f32 Left = pSlot->pAction->Skip();
            Total = Left > Total ? Left : Total;
        }
    // A round leaves at most one shot and then fires the points whose turn has come. A point that
    // waits for an earlier one later in the list needs another round: times listed as 7, 3, 0 take
    // three rounds, while 0, 3, 7 take one.
    for (s32 Round = 0; Round < CINEMA_SKIP_ROUNDS; Round++)
    {
        qbool bHeld = FALSE;
        // Stricter than AdvanceShot: here any unfinished action keeps the shot, not just those
        // that finish it, so that the shot is not left before its actions have been skipped.
        for (cinema_action_slot* pSlot : m_Actions)
            if (pSlot->pAction && pSlot->pAction->m_Shot == m_CurrentShot && !pSlot->pAction->IsDone())
                bHeld = TRUE;
        if (!bHeld)
        {
            q_DebugMsg(6, "==><SKIP>Ending Shot %d\n", m_CurrentShot);
            HideShotInstances(m_CurrentShot);
            const s32 Next = m_Shots[static_cast<size_t>(m_CurrentShot)].NextShot;
            m_CurrentShot = static_cast<s16>(Next >= 0 && Next < GetShotCount() ? Next : GetShotCount());
            if (m_CurrentShot == GetShotCount())
            {
                m_ShotTimer += Total;
                if (m_Flags & CINEMA_ACTIVE)
                    Finish();
                return;
            }
        }
        if (m_PreviousShot != m_CurrentShot)
        {
            ResetShotSyncPoints(m_CurrentShot);
            m_PreviousShot = m_CurrentShot;
            m_ShotTimer = 0.0f;
            q_DebugMsg(6, "==><SKIP>Starting Shot %d\n", m_CurrentShot);
        }
        for (size_t j = 0; j < m_SyncPoints.size(); j++)
        {
            cinema_sync_point& S = m_SyncPoints[j];
            // Takes points of the current shot and also unfired ones of shots with a lower number,
            // which normal play may have left behind. Within that, the order is by absolute start
            // time.
            if (S.Shot > m_CurrentShot || (S.Bits & CINEMA_SYNC_FIRED) || !IsEarliestPendingSyncPoint(static_cast<s32>(j)))
                continue;
            StartSyncPointActions(static_cast<s32>(j), TRUE, &Total);
            S.Bits |= CINEMA_SYNC_FIRED;
        }
    }
}

void cinema::SkipQuietly()
{
    // Makes Finish, reached through Skip, ignore the outro and end without starting the next
    // cinema.
    m_bQuietEnd = TRUE;
    Skip();
    // Needed when Skip returned at once or ran out of rounds, which leaves the cinema active.
    if (m_Flags & CINEMA_ACTIVE)
        End(FALSE);
    m_bQuietEnd = FALSE;
}

// Called after the last shot. It either ends the cinema or, with an outro still to run, leaves it
// active with the current shot one past the last; OnAdvanceLogic then gives that outro its step
// and calls End.
void cinema::Finish()
{
    if (m_Flags & CINEMA_CINEMATIC)
        cinpb_Env().ResetCamera((m_Flags & CINEMA_POP_AT_END) ? TRUE : FALSE);
    // A quiet end (the level unloads) waits for no outro.
    if ((m_Flags & CINEMA_HAS_OUTRO_TRANS) && !m_bQuietEnd)
    {
        if (!m_pOutroTransition->IsStarted())
        {
            m_pOutroTransition->Start();
            q_DebugMsg(6, "Executing post-cinematic transition fx.(end)\n");
            // A death cinema does not wait for the outro it has just started.
            if (m_Flags & CINEMA_IS_DEATH_CINEMA)
                End(TRUE);
        }
        // The active flag is tested again because the death cinema's End may have run just above,
        // and ending twice would send the finish message twice.
        if (m_pOutroTransition->IsDone() && (m_Flags & CINEMA_ACTIVE))
        {
            End(TRUE);
            q_DebugMsg(6, "Finished post-cinematic transition fx. (end)\n");
        }
    }
    else
        End(m_bQuietEnd ? FALSE : TRUE);
    // Done after End where that has run, so the player is reset when control has been handed back.
    if (m_Flags & CINEMA_IS_DEATH_CINEMA)
    {
        cinpb_Env().ResetPlayerToIdle();
        q_DebugMsg(6, "--==(DEATH CINEMA) Resetting Wemble.==--\n");
    }
    cinpb_Env().ClearPlayerInput();
}

// Gives back what Start took: conversation mode, ducking, letterbox and the player's visibility.
// These come before the queue is served, because the next cinema's Start sets its own values and
// would have them undone. bStartNext decides whether a waiting cinema starts and whether the
// closing fade may run.
void cinema::End(qbool bStartNext)
{
    m_Flags &= ~CINEMA_ACTIVE;
    // Cleared when it still names this cinema, so that another one that has become active is not
    // forgotten.
    if (g_ActiveCinema == GetGuid())
        g_ActiveCinema = 0;
    SetConversationMode(FALSE);
    cinpb_Env().EndCinemaEvents();
    cinpb_Env().EndDuck();
    q_DebugMsg(6, "Ending Cinema..\n**************************************************\n");
    // Set before the message goes out, so a receiver that activates this cinema again is refused
    // unless it is repeatable.
    m_Flags |= CINEMA_FINISHED;
    m_Time = 0.0f;
    cinpb_SendToGlobals(MSG_CINEMA_FINISHED, GetGuid());
    cinema_Report(this, "end", m_CurrentShot);
    cinpb_Env().SetLetterbox(0.0f);
    // A death cinema always leaves the player visible; the others restore what Start noted. This
    // must precede the next Start, which notes the visibility anew.
    if (m_Flags & CINEMA_CINEMATIC)
        cinpb_Env().SetPlayerInvisible((m_Flags & CINEMA_IS_DEATH_CINEMA) ? FALSE
                                 : (m_Flags & CINEMA_PLAYER_WAS_INVISIBLE) ? TRUE
                                                                            : FALSE);
    if (!g_CinemaQueue.empty())
    {
        auto It = std::find(g_CinemaQueue.begin(), g_CinemaQueue.end(), GetGuid());
        if (It != g_CinemaQueue.end())
            g_CinemaQueue.erase(It);
        // A copy of the queue is walked: a start inside it may change the queue.
        const std::vector<guid> Waiting = g_CinemaQueue;
        // One cinema is started at most. If A no longer exists and B and C do, A is removed, B is
        // started and C keeps waiting. With bStartNext FALSE the waiting ones stay in the queue
        // untouched.
        for (size_t i = 0; bStartNext && i < Waiting.size(); i++)
        {
            if (cinema* p = Lock(Waiting[i]))
            {
                p->Start();
                break;
            }
            auto Gone = std::find(g_CinemaQueue.begin(), g_CinemaQueue.end(), Waiting[i]);
            if (Gone != g_CinemaQueue.end())
                g_CinemaQueue.erase(Gone);
        }
    }
    cinpb_Env().ResetSubtitles();
    if (!bStartNext || m_bQuietEnd)
        return;
    // Looks for the listed text anywhere in the cinema's name, without regard to case, so a name
    // with something added before or after still matches.
    for (const char* pName : s_NoFadeCinemas)
        if (q_stristr(GetName(), pName))
            return;
    const qcolor Black(0, 0, 0, 255);
    cinpb_Env().StartFade(FALSE, Black, CINEMA_END_FADE_RATE);
    cinpb_Env().StartIrisWipe(0.0f, CINEMA_END_FADE_RATE, Black);
}

// Takes the participants under the cinema's control or releases them. The beginning and the end
// test the same flags, so those must not change while the cinema plays, or the player would be
// left on the wrong team.
void cinema::SetConversationMode(qbool bBegin)
{
    const qbool bCinematic = (m_Flags & CINEMA_CINEMATIC) ? TRUE : FALSE;
    const qbool bInvisible = (m_Flags & CINEMA_WEMBLE_INVISIBLE) ? TRUE : FALSE;
    for (guid G : m_Participants)
    {
        // Participants are named by GUID and may have gone since the level data was read or since
        // the cinema began; those are passed over.
        if (!cinpb_Env().Exists(G))
            continue;
        if (bBegin)
        {
            cinpb_Env().CinemaControlBegin(G, bCinematic ? 1 : 0);
            q_DebugMsg(6, "Starting %s conversation mode.\n", cinpb_Env().GetName(G));
            if (bCinematic)
            {
                // Also called when the invisible flag is not set, and then shows the player again
                // if something had hidden it. Other characters become see-through only when their
                // creature type is below 16; from 16 on they are left alone.
                if (cinpb_Env().IsPlayer(G))
                    cinpb_Env().SetPlayerInvisible(bInvisible);
                else if (cinpb_Env().GetCreatureType(G) < CINEMA_SPECIAL_CREATURE_TYPES)
                    cinpb_Env().SetSeeThrough(G, bInvisible);
            }
            else if ((m_Flags & CINEMA_DISABLE_CONTROL) && cinpb_Env().IsPlayer(G))
            {
                cinpb_Env().SetPlayerInputEnabled(FALSE);
                q_DebugMsg(6, "CINEMA: Wemble Input set FALSE (non-cinematic override set through editor)\n");
            }
        }
        else
        {
            cinpb_Env().StopLipSync(G);
            cinpb_Env().CinemaControlEnd(G);
            q_DebugMsg(6, "Ending %s conversation mode.\n", cinpb_Env().GetName(G));
        }
    }
    // A cinema that is neither cinematic nor disables control leaves the player's team as it was,
    // both here and at its end.
    const qbool bTakesControl = bCinematic || (m_Flags & CINEMA_DISABLE_CONTROL);
    if (bBegin)
    {
        if (bTakesControl)
        {
            cinpb_Env().SetPlayerTeam(0);
            q_DebugMsg(6, "CINEMA- Setting wemble to team 0.\n");
        }
    }
    else
    {
        // Done for the player whether or not it is among the participants. A player who is in the
        // list gets the call twice.
        cinpb_Env().CinemaControlEnd(cinpb_Env().GetPlayerGuid());
        if (bTakesControl)
        {
            q_DebugMsg(6, "Ending wemble conversation mode, setting to team 1.\n");
            cinpb_Env().SetPlayerTeam(CINEMA_PLAYER_TEAM);
        }
    }
}
