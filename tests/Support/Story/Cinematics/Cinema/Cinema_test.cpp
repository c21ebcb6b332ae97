// The cinema on the fake services: the queue and its refusals, the steps
// (intro, skip inputs, shot skip, sync points from an action's end, the
// death cinema's outro), the end and reset, the level data round trip (a
// skip shot outside the shots kept as written) and the re-timing for another
// language.
#include "cinema_fakes.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// A cinema of one shot held by a 2 s camera.
cinema* cintest_Simple(cinema_scene& S, u32 Flags = CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS)
{
    cinema* p = S.Make(Flags);
    cinema_scene::AddShots(p, 1);
    const s32 Sync = cinema_scene::AddSync(p, 0, 0.0f);
    cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, Sync, 0, 2.0f, true);
    return p;
}

TEST(cinema_queue_test, QueueRulesBypassLowPriorityAndDeadPlayer)
{
    cinema_scene S;
    cinema* A = cintest_Simple(S);
    cinema* B = cintest_Simple(S);
    EXPECT_FALSE(cinema::IsCinemaRunning());
    A->Start();
    B->Start();
    B->Start(); // queued once only
    EXPECT_EQ(g_CinemaQueue.size(), 2u);
    EXPECT_EQ(g_ActiveCinema, A->GetGuid());
    EXPECT_TRUE(cinema::IsCinemaRunning());
    EXPECT_TRUE(cinema::CanSkipActiveCinema());
    EXPECT_FALSE(cinema::CanStart(A->GetGuid()) && A->IsFinished());

    // BypassQueue with three queued: the running one kept and skipped.
    cinema* C = cintest_Simple(S);
    C->Start();
    ASSERT_EQ(g_CinemaQueue.size(), 3u);
    cinema* X = cintest_Simple(S, CINEMA_BYPASS_QUEUE | CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS);
    X->Start();
    EXPECT_TRUE(A->IsFinished());
    EXPECT_FALSE(B->IsFinished()) << "dropped, not played";
    EXPECT_EQ(g_ActiveCinema, X->GetGuid());
    ASSERT_EQ(g_CinemaQueue.size(), 1u);
    const size_t Calls = S.Env.Calls.size();
    B->Start(); // refused while a bypassing cinema plays, silently and unqueued
    EXPECT_EQ(g_CinemaQueue.size(), 1u);
    EXPECT_EQ(S.Env.Calls.size(), Calls);
    X->Skip();
    EXPECT_FALSE(cinema::IsCinemaRunning());

    // LowPriority: dropped while another runs; skipped by a normal start.
    cinema* L = cintest_Simple(S, CINEMA_LOW_PRIORITY | CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS);
    B->Start();
    L->Start();
    EXPECT_EQ(g_CinemaQueue.size(), 1u);
    B->Skip();
    L->Start();
    EXPECT_EQ(g_ActiveCinema, L->GetGuid());
    C->Start();
    EXPECT_TRUE(L->IsFinished());
    EXPECT_EQ(g_ActiveCinema, C->GetGuid());

    // A dead player empties the queue.
    cinema* D = cintest_Simple(S);
    D->Start();
    EXPECT_EQ(g_CinemaQueue.size(), 2u);
    S.Env.bAlive = false;
    cintest_Simple(S)->Start();
    EXPECT_TRUE(g_CinemaQueue.empty());
}

// The letterbox is the playing cinema's: a start that only queues, or is
// refused, leaves it alone; the next cinema sets its own when it plays.
TEST(cinema_queue_test, OnlyAPlayingCinemaSetsTheLetterbox)
{
    cinema_scene S;
    cinema* A = cintest_Simple(S);
    cinema* Plain = cintest_Simple(S, CINEMA_CINEMATIC | CINEMA_SKIPPABLE);
    A->Start();
    EXPECT_DOUBLE_EQ(S.Env.Letterbox, 1.5);
    Plain->Start(); // queued behind A
    EXPECT_DOUBLE_EQ(S.Env.Letterbox, 1.5);
    cinema* Low = cintest_Simple(S, CINEMA_LOW_PRIORITY | CINEMA_CINEMATIC);
    Low->Start(); // dropped while A plays
    EXPECT_DOUBLE_EQ(S.Env.Letterbox, 1.5);
    A->Skip();
    EXPECT_EQ(g_ActiveCinema, Plain->GetGuid());
    EXPECT_DOUBLE_EQ(S.Env.Letterbox, 0.0);
}

// The end starts the first queued cinema that still exists, dropping the
// entries of gone ones, even when that start rewrites the queue (a bypassing
// cinema keeps only itself).
TEST(cinema_queue_test, EndStartsTheNextExistingCinemaWhateverItsStartDoes)
{
    cinema_scene S;
    cinema* A = cintest_Simple(S);
    cinema* X = cintest_Simple(S, CINEMA_BYPASS_QUEUE | CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS);
    cinema* B = cintest_Simple(S);
    A->Start();
    g_CinemaQueue.push_back(0x0BADC0DEull); // a cinema that is gone
    g_CinemaQueue.push_back(X->GetGuid());
    g_CinemaQueue.push_back(B->GetGuid());
    A->Skip();
    EXPECT_TRUE(A->IsFinished());
    EXPECT_EQ(g_ActiveCinema, X->GetGuid());
    EXPECT_TRUE(X->m_Flags & CINEMA_ACTIVE);
    EXPECT_FALSE(B->m_Flags & CINEMA_ACTIVE);
    ASSERT_FALSE(g_CinemaQueue.empty());
    EXPECT_EQ(g_CinemaQueue.front(), X->GetGuid());
    EXPECT_EQ(std::count(g_CinemaQueue.begin(), g_CinemaQueue.end(), guid(0x0BADC0DEull)), 0);
}

TEST(cinema_queue_test, ActivationRefusalsAndQueries)
{
    cinema_scene S;
    cinema* A = cintest_Simple(S);
    obj_message M;
    M.type = MSG_ACTIVATE;
    EXPECT_TRUE(A->OnMessage(&M));
    EXPECT_TRUE(A->m_Flags & CINEMA_ACTIVE);
    EXPECT_TRUE(A->OnMessage(&M)) << "handled, nothing changes";
    M.type = MSG_SWITCH_HIT;
    EXPECT_FALSE(A->OnMessage(&M));
    EXPECT_TRUE(cinema::IsActiveCinematic());
    EXPECT_TRUE(cinema::BlocksPlayerControl());
    A->Skip();
    EXPECT_TRUE(A->IsFinished());
    EXPECT_FALSE(cinema::CanStart(A->GetGuid()));
    EXPECT_FALSE(cinema::CanStart(0x12345));
    A->m_Flags |= CINEMA_REPEATABLE;
    EXPECT_TRUE(cinema::CanStart(A->GetGuid()));
    // The opening cinema's request: Repeatable cleared, started at the next step.
    cinema* O = cintest_Simple(S);
    O->m_Flags |= CINEMA_REPEATABLE;
    cinema::RequestStart(O);
    EXPECT_FALSE(O->m_Flags & CINEMA_REPEATABLE);
    EXPECT_FALSE(O->m_Flags & CINEMA_ACTIVE);
    S.Step(O, 0.1f);
    EXPECT_TRUE(O->m_Flags & CINEMA_ACTIVE);
    EXPECT_FALSE(O->m_Flags & CINEMA_START_REQUEST);
    EXPECT_DOUBLE_EQ(S.Env.Letterbox, 1.5);
    ASSERT_GE(S.Env.ToGlobals.size(), 1u);
    EXPECT_EQ(S.Env.ToGlobals.back().type, MSG_CINEMA_BEGINS);
    EXPECT_EQ(S.Env.ToGlobals.back().guid, O->GetGuid());
}

TEST(cinema_step_test, IntroHoldsTimeAndSkipInputsNeedANewPress)
{
    cinema_scene S;
    cinema* p = cintest_Simple(S, CINEMA_HAS_INTRO_TRANS | CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS);
    p->m_pIntroTransition->m_Duration = 0.25f;
    S.Env.bSkipDown = true; // down from before the start
    p->Start();
    S.Step(p, 0.1f, 3);
    EXPECT_FLOAT_EQ(p->m_Time, 0.0f);
    EXPECT_EQ(p->m_PreviousShot, -1) << "no shot while the intro runs";
    S.Step(p, 0.1f);
    EXPECT_GT(p->m_Time, 0.0f);
    EXPECT_TRUE(p->m_Flags & CINEMA_ACTIVE) << "held down: not a new press";
    S.Env.bSkipDown = false;
    S.Step(p, 0.1f);
    S.Env.bSkipDown = true;
    S.Step(p, 0.1f);
    EXPECT_TRUE(p->IsFinished());
    EXPECT_TRUE(S.Env.Has("fade 0 0.66"));
    EXPECT_TRUE(S.Env.Has("wipe 0.00 0.66"));

    // Without Letterbox nothing skips.
    cinema* q = cintest_Simple(S, CINEMA_CINEMATIC | CINEMA_SKIPPABLE);
    S.Env.bSkipDown = false;
    q->Start();
    S.Step(q, 0.1f);
    S.Env.bSkipDown = true;
    S.Step(q, 0.1f);
    EXPECT_TRUE(q->m_Flags & CINEMA_ACTIVE);
}

TEST(cinema_step_test, ShotSkipButtonSkipsTheShotsActionsAndStopsThePlayer)
{
    cinema_scene S;
    cinema* p = S.Make();
    cinema_scene::AddShots(p, 2);
    const s32 Sync0 = cinema_scene::AddSync(p, 0, 0.0f);
    cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, Sync0, 0, 5.0f, true);
    const s32 Late = cinema_scene::AddSync(p, 0, 4.0f); // time-based: due once the skip moves the timer on
    cinema_ai* pLate = cinema_scene::AddAction<cinema_ai>(p, CINEMA_ACTION_AI, Late, 0, 0.0f, false);
    p->Start();
    S.Step(p, 0.1f, 2);
    EXPECT_FALSE(pLate->IsStarted());
    S.Env.bShotSkipHeld = true;
    S.Step(p, 0.1f);
    EXPECT_TRUE(g_CinemaPlayerStopRequest);
    EXPECT_GT(p->m_ShotTimer, 4.0f);
    S.Step(p, 0.1f);
    EXPECT_TRUE(pLate->IsStarted());
    EXPECT_TRUE(cinema::IsPlayerStopRequested());
    cinema::ClearPlayerStopRequest();
    EXPECT_FALSE(cinema::IsPlayerStopRequested());
}

TEST(cinema_step_test, SyncPointsFromAnActionsEnd)
{
    struct
    {
        const char* pName;
        f32 Offset;
        f32 FiresAt;
    } const Rows[] = {{"one second before the end", -1.0f, 2.0f}, {"at the end, once done", 0.0f, 3.0f}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        cinema_scene S;
        cinema* p = S.Make();
        cinema_scene::AddShots(p, 1);
        const s32 Sync0 = cinema_scene::AddSync(p, 0, 0.0f);
        cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, Sync0, 0, 10.0f, true);
        cinema_scene::AddAction<cinema_ai_trigger>(p, CINEMA_ACTION_AI_TRIGGER, Sync0, 0, 3.0f, false)->m_Duration = 3.0f;
        const s32 End = cinema_scene::AddSync(p, 0, R.Offset, 1, 1, true);
        cinema_ai* pAfter = cinema_scene::AddAction<cinema_ai>(p, CINEMA_ACTION_AI, End, 0, 0.0f, false);
        p->Start();
        f32 t = 0.0f;
        for (s32 i = 0; i < 100 && !pAfter->IsStarted(); i++)
        {
            S.Step(p, 0.05f);
            t += 0.05f;
        }
        // The trigger starts in the first step and runs one step behind the shot timer.
        EXPECT_NEAR(t, R.FiresAt + 0.05f, 0.051f);
    }
}

TEST(cinema_step_test, OutOfRangeShotsAndSyncPointsEndOrNeverComeDue)
{
    cinema_scene S;
    cinema* p = cintest_Simple(S);
    p->m_InitialShot = 7;
    p->Start();
    S.Step(p, 0.1f);
    EXPECT_TRUE(p->IsFinished());

    cinema* q = S.Make();
    cinema_scene::AddShots(q, 1);
    q->m_Shots[0].NextShot = 99;
    cinema_scene::AddSync(q, 0, 0.0f, 1, 42); // relative to a slot that does not exist
    cinema_ai* pNever = cinema_scene::AddAction<cinema_ai>(q, CINEMA_ACTION_AI, 0, 0, 0.0f, false);
    cinema_scene::AddAction<cinema_ai>(q, CINEMA_ACTION_AI, 17, 0, 0.0f, false); // sync point out of range
    q->Start();
    S.Step(q, 0.1f, 3);
    EXPECT_FALSE(pNever->IsStarted());
    EXPECT_TRUE(q->IsFinished());
}

// A cinema without shots plays nothing: it ends at its first step (with an
// outro, at the step after), its end heard by the globals, and the next
// queued cinema plays. Once it never ended and held the queue for good.
TEST(cinema_step_test, ACinemaWithoutShotsEndsAtOnce)
{
    struct
    {
        const char* pName;
        u32 Flags;
        s32 Steps; // to its end
    } const Rows[] = {{"plain", CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS, 1},
                      {"with transitions", CINEMA_HAS_INTRO_TRANS | CINEMA_HAS_OUTRO_TRANS | CINEMA_CINEMATIC |
                                               CINEMA_DEFAULT_FLAGS,
                       2},
                      {"not skippable", CINEMA_DISABLE_CONTROL, 1}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        cinema_scene S;
        cinema* p = S.Make(R.Flags);
        cinema* Next = cintest_Simple(S);
        p->Start();
        Next->Start();
        ASSERT_TRUE(p->m_Flags & CINEMA_ACTIVE);
        S.Step(p, 0.1f, R.Steps - 1);
        EXPECT_TRUE(p->m_Flags & CINEMA_ACTIVE);
        S.Step(p, 0.1f);
        EXPECT_FALSE(p->m_Flags & CINEMA_ACTIVE);
        EXPECT_TRUE(p->IsFinished());
        ASSERT_GE(S.Env.ToGlobals.size(), 2u);
        EXPECT_TRUE(std::any_of(S.Env.ToGlobals.begin(), S.Env.ToGlobals.end(), [&](const obj_message& M) {
            return M.type == MSG_CINEMA_FINISHED && M.guid == p->GetGuid();
        }));
        EXPECT_EQ(g_ActiveCinema, Next->GetGuid()) << "the queue moves on";
    }
}

TEST(cinema_step_test, DeathCinemaEndsAsItsOutroStartsAndResetsThePlayer)
{
    cinema_scene S;
    cinema* p = cintest_Simple(S, CINEMA_IS_DEATH_CINEMA | CINEMA_HAS_OUTRO_TRANS | CINEMA_CINEMATIC |
                                      CINEMA_DEFAULT_FLAGS);
    p->m_Duration = 100.0f; // the outro does not start during the shot
    p->Start();
    S.Step(p, 0.1f, 30);
    EXPECT_TRUE(p->IsFinished());
    EXPECT_TRUE(p->m_pOutroTransition->IsStarted());
    EXPECT_TRUE(S.Env.Has("player idle"));
    EXPECT_TRUE(S.Env.Has("invisible 0"));

    // A plain outro left running gets one more step.
    cinema* q = cintest_Simple(S, CINEMA_HAS_OUTRO_TRANS | CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS);
    q->m_Duration = 100.0f;
    q->Start();
    S.Step(q, 0.1f, 21);
    EXPECT_TRUE(q->m_Flags & CINEMA_ACTIVE);
    EXPECT_EQ(q->m_CurrentShot, 1);
    S.Step(q, 0.1f);
    EXPECT_TRUE(q->IsFinished());
}

// The end of a cinema gives the player back, unless he took up a
// conversation while it played: then the conversation's end does. Its other
// participants are given back all the same.
TEST(cinema_step_test, EndLeavesATalkingPlayerToHisConversation)
{
    const struct
    {
        const char* pName;
        u32 Flags;
        bool bParticipant, bTalking;
        s32 WantPlayerEnds;
    } Rows[] = {
        {"takes no control, player free", CINEMA_DEFAULT_FLAGS, false, false, 1},
        {"takes no control, player talking", CINEMA_DEFAULT_FLAGS, false, true, 0},
        {"cinematic, player a participant", CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS, true, false, 2},
        {"cinematic, participant talking", CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS, true, true, 0},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        cinema_scene S;
        cinema* p = cintest_Simple(S, r.Flags);
        p->m_Participants.push_back(CINFAKE_NPC);
        if (r.bParticipant)
            p->m_Participants.push_back(CINFAKE_PLAYER);
        p->Start();
        S.Step(p, 0.1f, 5);
        if (r.bTalking)
            S.Env.Talking.insert(CINFAKE_PLAYER);
        S.Step(p, 0.1f, 20);
        ASSERT_TRUE(p->IsFinished());
        EXPECT_EQ(S.Env.Count("control end " + std::to_string(CINFAKE_PLAYER)), r.WantPlayerEnds);
        EXPECT_EQ(S.Env.Count("control end " + std::to_string(CINFAKE_NPC)), 1);
        EXPECT_EQ(S.Env.Has("team 1"), (r.Flags & CINEMA_CINEMATIC) != 0) << "the team comes back whatever he does";
    }
}

TEST(cinema_step_test, ResetDuringPlayEndsItAndStartsNothingQueued)
{
    cinema_scene S;
    cinema* A = cintest_Simple(S);
    cinema* B = cintest_Simple(S);
    A->Start();
    B->Start();
    cinema::ClearQueue(); // the logic manager, before a restore
    A->OnReset(); // ends it through the skip
    EXPECT_FALSE(A->m_Flags & CINEMA_ACTIVE);
    EXPECT_TRUE(A->IsFinished());
    EXPECT_EQ(g_ActiveCinema, guid(0));
    EXPECT_FALSE(B->m_Flags & CINEMA_ACTIVE);
    EXPECT_FALSE(cinema::IsCinemaRunning());

    // The unload's skip ends at once without the HUD's fade.
    A->m_Flags |= CINEMA_REPEATABLE;
    A->Start();
    S.Env.Calls.clear();
    cinema::SkipActiveCinema(FALSE);
    EXPECT_TRUE(A->IsFinished());
    EXPECT_FALSE(S.Env.Has("fade"));
}

//---------------------------------------------------------------------------- level data

std::vector<char> cintest_Export(cinema* p, const std::string& Path)
{
    bin_out Out;
    EXPECT_TRUE(Out.OpenFile(Path.c_str()));
    Out.AddHeader("Cinema", 1);
    Out.AddField("GUID:s", "00000000_00000001");
    p->OnExport(Out);
    Out.AddEndLine();
    Out.Close();
    std::ifstream F(Path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(F), {});
}

cinema* cintest_Import(cinema_scene& S, const std::string& Path, u32 Flags = CINEMA_DEFAULT_FLAGS)
{
    bin_in In;
    EXPECT_TRUE(In.OpenFile(Path.c_str()));
    EXPECT_TRUE(In.ReadHeader());
    EXPECT_TRUE(In.ReadFields());
    cinema* p = S.Make(Flags);
    p->OnImport(In);
    return p;
}

// Sound and music actions read from level data open the profiling scopes of
// their own kinds, though the two share one reader.
TEST(cinema_data_test, SoundAndMusicImportsOpenTheirOwnScopes)
{
    cinema_scene S;
    cinema* p = S.Make(CINEMA_DEFAULT_FLAGS);
    cinema_scene::AddShots(p, 1);
    for (s32 Type : {s32(CINEMA_ACTION_AUDIO), s32(CINEMA_ACTION_MUSIC)})
    {
        cinema_action_slot* pSlot = new cinema_action_slot;
        pSlot->Type = Type;
        pSlot->Name = "slot";
        pSlot->pAction = cinema::CreateAction(Type);
        p->m_Actions.push_back(pSlot);
    }
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("cinema_sounds.export");
    cintest_Export(p, Path);
    dumkin_test::profiler_recording Profiler;
    cinema* q = cintest_Import(S, Path);
    ASSERT_EQ(q->GetActionCount(), 2);
    EXPECT_TRUE(Profiler.Saw("cinema_audio::OnImport"));
    EXPECT_TRUE(Profiler.Saw("cinema_music::OnImport"));
}

TEST(cinema_data_test, EveryKindAndBothTransitionsComeBackByteForByte)
{
    cinema_scene S;
    cinema* p = S.Make(CINEMA_CINEMATIC | CINEMA_LETTERBOX | CINEMA_HAS_INTRO_TRANS | CINEMA_SUBTITLE_IN_BOX);
    p->SetName("Every Kind");
    p->m_Duration = 12.5f;
    cinema_scene::AddShots(p, 3);
    cinema_scene::AddSync(p, 0, 0.5f);
    cinema_scene::AddSync(p, 1, 1.5f, 1, 0, true);
    for (s32 Type = 0; Type <= 12; Type++)
    {
        cinema_action_slot* pSlot = new cinema_action_slot;
        pSlot->Type = Type;
        pSlot->Name = "slot";
        pSlot->pAction = cinema::CreateAction(Type);
        if (pSlot->pAction)
        {
            pSlot->pAction->m_Duration = 0.25f * static_cast<f32>(Type);
            pSlot->pAction->m_Shot = static_cast<s16>(Type % 3);
        }
        p->m_Actions.push_back(pSlot);
    }
    static_cast<cinema_dialog*>(p->GetAction(5))->m_Sample = "DX_Hamlet";
    static_cast<cinema_camera*>(p->GetAction(4))->m_Target = 0x1122334455667788ull;
    static_cast<cinema_fx*>(p->GetAction(8))->m_Color = qcolor(1, 2, 3, 4);
    static_cast<cinema_ai_trigger*>(p->GetAction(10))->m_TriggerName = "OpeningDone";
    p->m_Participants = {CINFAKE_PLAYER, CINFAKE_NPC};
    p->m_pIntroTransition->m_FxType = CINEMA_FX_FADE;
    p->m_pOutroTransition->m_Duration = 2.0f;

    dumkin_test::temp_dir Dir;
    const std::vector<char> First = cintest_Export(p, Dir.File("cinema_a.export"));
    cinema* q = cintest_Import(S, Dir.File("cinema_a.export"));
    ASSERT_EQ(q->GetActionCount(), 13);
    EXPECT_EQ(q->GetAction(0), nullptr);
    EXPECT_TRUE(q->GetAction(4)->FinishesShot()) << "cameras from level data hold their shot";
    EXPECT_EQ(static_cast<cinema_camera*>(q->GetAction(4))->m_Target, 0x1122334455667788ull);
    EXPECT_EQ(q->m_Participants.size(), 2u);
    EXPECT_EQ(q->m_pIntroTransition->m_FxType, CINEMA_FX_FADE);
    EXPECT_FLOAT_EQ(q->m_pOutroTransition->m_Duration, 2.0f);
    EXPECT_EQ(q->m_Flags & ~CINEMA_FINISHED, p->m_Flags & ~CINEMA_FINISHED);
    static_cast<cinema_camera*>(p->GetAction(4))->SetFlag(CINEMA_ACTION_FINISH_SHOT, TRUE);
    const std::vector<char> Again = cintest_Export(p, Dir.File("cinema_b.export"));
    const std::vector<char> Second = cintest_Export(q, Dir.File("cinema_c.export"));
    EXPECT_EQ(Again, Second);
    EXPECT_FALSE(First.empty());
}

TEST(cinema_data_test, MissingFlagsAndTransitionsKeepTheirDefaults)
{
    cinema_scene S;
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("cinema_bare.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("Cinema", 1);
        Out.AddField("GUID:s", "00000000_00000001");
        Out.AddField("HasIntroTrans:d", 1);
        Out.AddField("nShots:d", -4);
        Out.AddField("nActions:d", 1000000);
        Out.AddEndLine();
        Out.Close();
    }
    cinema* p = cintest_Import(S, Path);
    EXPECT_EQ(p->m_Flags, CINEMA_DEFAULT_FLAGS | CINEMA_HAS_INTRO_TRANS);
    EXPECT_EQ(p->GetShotCount(), 0);
    EXPECT_LE(p->GetActionCount(), 1);
    EXPECT_EQ(p->m_pIntroTransition->m_FxType, CINEMA_FX_CYCLE);
    EXPECT_FLOAT_EQ(p->m_pIntroTransition->m_Duration, 1.0f);
}

// A shot's skip shot is stored as the data writes it, one outside the shots
// with a line: the export gives it back, the editor's property answers it,
// and the cinema plays and skips its shots to the end as it would without.
TEST(cinema_data_test, SkipShotsOutsideTheShotsAreKeptAsWritten)
{
    const struct
    {
        const char* pName;
        s32 SkipShot;
        bool bLine;
    } Rows[] = {{"-5", -5, true}, {"the end", 3, false}, {"the largest integer", 2147483647, true}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        cinema_scene S;
        cinema* p = S.Make();
        p->SetName("Skips");
        cinema_scene::AddShots(p, 3);
        const s32 Sync = cinema_scene::AddSync(p, 0, 0.0f);
        cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, Sync, 0, 0.5f, true);
        p->m_Shots[1].SkipShot = R.SkipShot;
        dumkin_test::temp_dir Dir;
        const std::vector<char> Written = cintest_Export(p, Dir.File("cinema_skip_a.export"));
        debug_capture Log;
        cinema* q = cintest_Import(S, Dir.File("cinema_skip_a.export"));
        EXPECT_EQ(q->m_Shots[1].SkipShot, R.SkipShot);
        EXPECT_EQ(Log.Contains("\"Skips\": Shot1\\SkipShot " + std::to_string(R.SkipShot) +
                               " is outside 0..3; kept as written"),
                  R.bLine)
            << Log.Get();
        EXPECT_EQ(cintest_Export(q, Dir.File("cinema_skip_b.export")), Written);
        prop_query Q;
        ASSERT_TRUE(q->GetProperty(&Q, "Shot 1\\Skip Shot"));
        EXPECT_EQ(Q.Kind, 12);
        EXPECT_EQ(Q.Data.Int, R.SkipShot);
        q->Start();
        S.Env.bShotSkipHeld = true;
        S.Step(q, 0.1f, 10);
        EXPECT_TRUE(q->IsFinished());
    }
}

//---------------------------------------------------------------------------- re-timing

TEST(cinema_retime_test, AnotherLanguageRetimesOnceAndKeepsTheLastCameraAtASecond)
{
    cinema_scene S;
    S.Env.Language = "FRE";
    S.Env.SoundLengths["DX_Line"] = 4.0f;
    cinema* p = S.Make();
    cinema_scene::AddShots(p, 2, 3.0f); // shots at 0 and 3
    const s32 Sync0 = cinema_scene::AddSync(p, 0, 0.0f);
    cinema_camera* C0 = cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, Sync0, 0, 3.0f, true);
    cinema_dialog* D = cinema_scene::AddAction<cinema_dialog>(p, CINEMA_ACTION_DIALOG, Sync0, 0, 2.0f, true);
    D->m_Sample = "DX_Line";
    D->m_DefaultLength = 2.0f;
    // Shot 1 starts when the line ends.
    const s32 After = cinema_scene::AddSync(p, 1, 0.0f, 1, 1, true);
    p->m_SyncPoints[static_cast<size_t>(After)].AbsoluteTimeStart = 3.0f;
    cinema_camera* C1 = cinema_scene::AddAction<cinema_camera>(p, CINEMA_ACTION_CAMERA, After, 1, 0.2f, true);
    p->m_SyncPoints[static_cast<size_t>(Sync0)].AbsoluteTimeStart = 0.0f;

    p->Start();
    EXPECT_FLOAT_EQ(D->m_Duration, 4.0f);
    EXPECT_FLOAT_EQ(p->m_SyncPoints[static_cast<size_t>(After)].AbsoluteTimeStart, 4.0f);
    EXPECT_FLOAT_EQ(C1->m_Offset, 4.0f);
    EXPECT_FLOAT_EQ(p->m_Shots[1].Time, 4.0f);
    EXPECT_FLOAT_EQ(C0->m_Duration, 4.0f);
    EXPECT_FLOAT_EQ(C1->m_Duration, 1.0f) << "the last camera lasts at least a second";
    EXPECT_TRUE(p->m_Flags & CINEMA_DIALOG_TIMINGS_DONE);
    EXPECT_TRUE(p->m_AtShotStart.empty());

    // Once per cinema; and never in English.
    S.Env.SoundLengths["DX_Line"] = 9.0f;
    p->Skip();
    p->m_Flags |= CINEMA_REPEATABLE;
    p->Start();
    EXPECT_FLOAT_EQ(D->m_Duration, 4.0f);
}
} // namespace
