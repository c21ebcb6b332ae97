// Re-timing of a cinema for the dialogue of another language: the dialogue
// actions take the lengths of their recorded lines, and the sync points, the
// actions they start, the shot start times and the camera durations follow.
#include "Support/ObjectCore/Cinema/Cinema.h"

#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "q_debug.h"
#include "q_plus.h"

#include <vector>

namespace
{
// Runs once per cinema and leaves English or an unknown language as authored. For each dialogue
// action whose length changed, UpdateDialogTimings recomputes the sync points, copies the camera
// actions' new offsets into the shots, and derives camera durations from those.
// cinrt_RetimeSyncPoint and cinrt_RetimeSyncPointsOfAction call each other to carry a moved time
// from sync point to action to the next sync point. They share the file-level budget, so two
// re-timings must not overlap.
constexpr f32 CINEMA_MIN_LAST_CAMERA = 1.0f;

// The time a shot begins: its own Time, an absolute start (a shot past the
// list: the last shot's).
f32 cinrt_ShotBegin(const cinema& C, s32 Shot)
{
    const s32 n = C.GetShotCount();
    if (n == 0)
        return 0.0f;
    // Clamps both ways: with three shots, -1 gives shot 0 and 5 gives shot 2.
    const s32 i = Shot < 0 ? 0 : (Shot < n ? Shot : n - 1);
    return C.m_Shots[static_cast<size_t>(i)].Time;
}

// Re-timings left in this pass: chains that branch and meet again would
// otherwise be walked once per path.
s32 s_RetimeBudget = 0;
// Set anew for each changed dialogue line. Once it is used up, further sync points return at once
// and keep the times they have.
constexpr s32 CINEMA_RETIME_BUDGET = 100000;

// Declared ahead because the two functions are mutually recursive.
void cinrt_RetimeSyncPoint(cinema& C, s32 j, s32 Depth);

// Re-times the sync points hung on one action. Only type 1 is matched, since in type 0 the Action
// field holds a shot index and could equal the slot number by chance.
void cinrt_RetimeSyncPointsOfAction(cinema& C, s32 Slot, s32 Depth)
{
    for (s32 j = 0; j < static_cast<s32>(C.m_SyncPoints.size()); j++)
        if (C.m_SyncPoints[static_cast<size_t>(j)].Type == 1 && C.m_SyncPoints[static_cast<size_t>(j)].Action == Slot)
            cinrt_RetimeSyncPoint(C, j, Depth + 1);
}

void cinrt_RetimeSyncPoint(cinema& C, s32 j, s32 Depth)
{
    // A chain longer than the lists cannot be: a loop through the dependants.
    if (Depth > static_cast<s32>(C.m_SyncPoints.size() + C.m_Actions.size()) + 1 || s_RetimeBudget <= 0)
        return;
    s_RetimeBudget--;
    // The reference stays valid through the recursion because nothing here adds or removes sync
    // points.
    cinema_sync_point& S = C.m_SyncPoints[static_cast<size_t>(j)];
    const bool bAtAbsolute = S.Type == 0;
    if (bAtAbsolute)
    {
        S.Shot = static_cast<s16>(S.Action);
        // An index past the list gets the last shot's start without the offset, as the offset was
        // meant for a shot that is not there.
        S.AbsoluteTimeStart = cinrt_ShotBegin(C, S.Shot) + (S.Shot < C.GetShotCount() ? S.Offset : 0.0f);
    }
    else
    {
        // Walk back to the root: sync point -> its action -> that action's sync point ...
        std::vector<s32> Chain; // sync points from j back to the root
        std::vector<bool> Passed(C.m_SyncPoints.size(), false);
        bool bBroken = false;
        s32 At = j;
        for (;;)
        {
            // The range test must come first, since Passed is indexed with the same value. A
            // second visit means the chain loops and has no root.
            if (At < 0 || At >= static_cast<s32>(C.m_SyncPoints.size()) || Passed[static_cast<size_t>(At)])
            {
                bBroken = true;
                break;
            }
            Passed[static_cast<size_t>(At)] = true;
            Chain.push_back(At);
            const cinema_sync_point& P = C.m_SyncPoints[static_cast<size_t>(At)];
            if (P.Type == 0)
                break;
            const cinema_action* pAction = C.GetAction(P.Action);
            if (!pAction || pAction->m_SyncPoint == j)
            {
                bBroken = true;
                break;
            }
            At = pAction->m_SyncPoint;
        }
        if (bBroken)
        {
            // Without a root the point becomes absolute at its own shot's start. Action must take
            // the shot index too, because the absolute branch reads the shot from there on the
            // next visit.
            S.Type = 0;
            S.Offset = 0.0f;
            S.Action = S.Shot;
            S.AbsoluteTimeStart = cinrt_ShotBegin(C, S.Shot);
        }
        else
        {
            // Adds up from the root's stored time. A root at 10, a link 2 after its action's start
            // and a link 0.5 before the end of an action lasting 3 give 10 + 2 + 2.5 = 14.5. If
            // the root is re-timed later, its dependants are walked again and pick up the new
            // time.
            f32 t = C.m_SyncPoints[static_cast<size_t>(Chain.back())].AbsoluteTimeStart;
            for (size_t i = Chain.size() - 1; i-- > 0;)
            {
                const cinema_sync_point& L = C.m_SyncPoints[static_cast<size_t>(Chain[i])];
                const cinema_action* pAction = C.GetAction(L.Action);
                const f32 Duration = pAction ? pAction->m_Duration : 0.0f;
                // Only the last link, the point itself, is held at or after its action's start:
                // duration 2 with offset -3 adds 0 there, but -1 on a link further up.
                if (!(L.Bits & CINEMA_SYNC_FROM_END))
                    t += L.Offset;
                else if (i == 0)
                    t += (Duration + L.Offset) > 0.0f ? Duration + L.Offset : 0.0f;
                else
                    t += Duration + L.Offset;
            }
            S.AbsoluteTimeStart = t;
            // A point that did not sit on a cut is given its shot by time; one that did keeps its
            // shot, because it should move with the cut. With shots at 0, 5 and 9, time 6 falls in
            // shot 1 and time 12 in the last.
            if (j < static_cast<s32>(C.m_AtShotStart.size()) && C.m_AtShotStart[static_cast<size_t>(j)] == 0)
            {
                const s32 n = C.GetShotCount();
                s32 Shot = n > 0 ? n - 1 : -1;
                for (s32 i = 0; i + 1 < n; i++)
                    if (C.m_Shots[static_cast<size_t>(i)].Time < t && C.m_Shots[static_cast<size_t>(i + 1)].Time > t)
                    {
                        Shot = i;
                        break;
                    }
                S.Shot = static_cast<s16>(Shot);
            }
        }
    }
    // Dependants: the actions this sync point starts, and the chains behind them.
    for (s32 k = 0; k < C.GetActionCount(); k++)
    {
        cinema_action* p = C.GetAction(k);
        if (!p || p->m_SyncPoint != j)
            continue;
        // The action takes the start and shot before its own sync points are re-timed.
        p->m_Offset = C.m_SyncPoints[static_cast<size_t>(j)].AbsoluteTimeStart;
        p->m_Shot = C.m_SyncPoints[static_cast<size_t>(j)].Shot;
        cinrt_RetimeSyncPointsOfAction(C, k, Depth);
    }
}

// Offsets are absolute, so the shot's begin is taken off: a shot at 20 with a finishing action at
// 22 lasting 5 is held for 7. The result is 0 when no action holds the shot.
f32 cinrt_LongestHeldTime(const cinema& C, s32 Shot)
{
    f32 Longest = 0.0f;
    const f32 Begin = Shot >= 0 && Shot < C.GetShotCount() ? C.m_Shots[static_cast<size_t>(Shot)].Time : 0.0f;
    for (s32 k = 0; k < C.GetActionCount(); k++)
    {
        const cinema_action* p = C.GetAction(k);
        if (p && p->FinishesShot() && p->m_Shot == Shot)
        {
            const f32 t = p->m_Offset - Begin + p->m_Duration;
            Longest = t > Longest ? t : Longest;
        }
    }
    return Longest;
}
} // namespace

void cinema::UpdateDialogTimings()
{
    if (m_Flags & CINEMA_DIALOG_TIMINGS_DONE)
        return;
    // Set before the language test, so a cinema skipped for its language counts as done too.
    m_Flags |= CINEMA_DIALOG_TIMINGS_DONE;
    const char* pLanguage = cinema_Env().GetLanguage();
    if (!pLanguage || q_strcmp(pLanguage, "ENG") == 0)
        return;
    // Must be taken before any line changes length, while the authored times still match. The
    // comparison is exact, so only a point stored at precisely a shot's time is marked.
    m_AtShotStart.assign(m_SyncPoints.size(), 0);
    for (size_t j = 0; j < m_SyncPoints.size(); j++)
        for (const cinema_shot& S : m_Shots)
            if (m_SyncPoints[j].AbsoluteTimeStart == S.Time)
                m_AtShotStart[j] = 1;
    q_DebugMsg(6, "Updating Audio Dialog Lengths...\n");
    for (s32 k = 0; k < GetActionCount(); k++)
    {
        if (m_Actions[static_cast<size_t>(k)]->Type != CINEMA_ACTION_DIALOG || !GetAction(k))
            continue;
        if (!static_cast<cinema_dialog*>(GetAction(k))->AdjustLength())
            continue;
        s_RetimeBudget = CINEMA_RETIME_BUDGET;
        for (s32 j = 0; j < static_cast<s32>(m_SyncPoints.size()); j++)
            cinrt_RetimeSyncPoint(*this, j, 0);
        // Shots follow their camera actions. This needs the offsets just re-timed, and must finish
        // before the next loop, which reads the following shot's Time.
        for (s32 c = 0; c < GetActionCount(); c++)
        {
            cinema_action* p = GetAction(c);
            if (p && m_Actions[static_cast<size_t>(c)]->Type == CINEMA_ACTION_CAMERA && p->m_Shot >= 0 &&
                p->m_Shot < GetShotCount())
                m_Shots[static_cast<size_t>(p->m_Shot)].Time = p->m_Offset;
        }
        for (s32 c = 0; c < GetActionCount(); c++)
        {
            cinema_action* p = GetAction(c);
            if (!p || m_Actions[static_cast<size_t>(c)]->Type != CINEMA_ACTION_CAMERA)
                continue;
            const s32 Shot = p->m_Shot;
            // A camera lasts until the next shot: offset 5 with the next shot at 12 gives 7. The
            // last shot has no successor and takes its longest held time, at least 1.
            if (Shot >= 0 && Shot + 1 < GetShotCount())
                p->m_Duration = m_Shots[static_cast<size_t>(Shot + 1)].Time - p->m_Offset;
            else
            {
                const f32 Held = cinrt_LongestHeldTime(*this, Shot);
                p->m_Duration = Held > CINEMA_MIN_LAST_CAMERA ? Held : CINEMA_MIN_LAST_CAMERA;
            }
            // The new duration moves the points counted from this camera's end. These calls draw
            // on what is left of the budget.
            cinrt_RetimeSyncPointsOfAction(*this, c, 0);
        }
    }
    m_AtShotStart.clear();
    m_AtShotStart.shrink_to_fit();
}
