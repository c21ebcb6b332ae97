// Importing a level layer of 100 cinemas of 40 actions (4 shots, 4 sync
// points, the twelve action kinds in turn with their kinds' keys) and a
// globals record whose conversation block holds 200 conversations of 20
// lines (every other one staged, with a pop and an animation cue), written
// by the level tools: the cinemas' imports into 100 cinema objects and the
// conversation manager's import, against reading the same records with
// bin_in alone (every field of every record, by its name and letters). Both
// sides must find the same 4,000 actions, 4,000 lines and the same sums of
// action durations and line delays before timing. After the table the
// program prints the processor milliseconds of one import and the ratio.
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/Story/Cinematics/Cinema/cinema_fakes.h"
#include "level_cinema.h"
#include "level_conversation.h"
#include "level_fixture.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr s32 CINIMPBENCH_CINEMAS = 100;
constexpr s32 CINIMPBENCH_ACTIONS = 40;
constexpr s32 CINIMPBENCH_SHOTS = 4;
constexpr s32 CINIMPBENCH_CONVERSATIONS = 200;
constexpr s32 CINIMPBENCH_LINES = 20;
constexpr u64 CINIMPBENCH_GUIDS = 0x0000C1B000000000ull;

// What an import found: counts and sums over every cinema and conversation.
struct cinimpbench_tally
{
    s32 Cinemas = 0, Actions = 0, Conversations = 0, Lines = 0;
    double Durations = 0.0, Delays = 0.0;
};

level_cinema_desc cinimpbench_Cinema(s32 c)
{
    level_cinema_desc D;
    D.Name = "Bench Cinema " + std::to_string(c);
    D.Flags = {{"Cinematic", 1}, {"Letterbox", 1}, {"Skippable", 1}};
    D.Duration = 8.0;
    for (s32 i = 0; i < CINIMPBENCH_SHOTS; i++)
    {
        level_cinema_shot S;
        S.Name = "Shot " + std::to_string(i);
        S.NextShot = i + 1;
        S.Time = 2.0 * i;
        D.Shots.push_back(S);
        level_cinema_sync Y;
        Y.Name = "Sync " + std::to_string(i);
        Y.Shot = i;
        Y.AbsoluteTimeStart = 2.0 * i;
        D.SyncPoints.push_back(Y);
    }
    for (s32 k = 0; k < CINIMPBENCH_ACTIONS; k++)
    {
        level_cinema_action A;
        A.Type = 1 + k % 12;
        A.Name = "Action " + std::to_string(k);
        A.Shot = A.SyncPoint = k % CINIMPBENCH_SHOTS;
        A.Duration = A.DefaultLength = 0.25 * (1 + k % 8);
        D.Actions.push_back(A);
    }
    D.Participants = {CINFAKE_NPC};
    return D;
}

level_conversation_desc cinimpbench_Conversations()
{
    level_conversation_desc D;
    for (s32 m = 0; m < CINIMPBENCH_CONVERSATIONS; m++)
    {
        level_conversation C;
        C.Name = "Bench Talk " + std::to_string(m);
        C.Type = m % 2;
        for (s32 l = 0; l < CINIMPBENCH_LINES; l++)
            C.Lines.push_back({"LINE_" + std::to_string(m) + "_" + std::to_string(l), l % 2 ? CINFAKE_PLAYER : CINFAKE_NPC,
                               0.125 * (l % 4)});
        if (C.Type == 1)
        {
            C.Pops = {{CINFAKE_PLAYER, CINFAKE_LOCATION, CINFAKE_NPC}};
            C.Anims = {{CINFAKE_NPC, "WAVE", 1.5, 0.25, 1}};
        }
        D.Conversations.push_back(C);
    }
    return D;
}

struct cinimpbench_world
{
    bench_scratch Scratch{"dumkin-cinemaimport-bench"};
    std::string Folder = Scratch.Path();
    std::string Path = Folder + "/Bench.export";
    cinema_scene* pScene = nullptr;
    std::vector<cinema*> Cinemas;
    bool bWritten = false;

    cinimpbench_world()
    {
        q_DebugMsgMute(1);
        level_fixture_layer L;
        L.Name = "Bench";
        for (s32 c = 0; c < CINIMPBENCH_CINEMAS; c++)
            L.Objects.push_back(level_Cinema(CINIMPBENCH_GUIDS + static_cast<u64>(c) + 1, cinimpbench_Cinema(c)));
        level_fixture_object G;
        G.Type = "Globals";
        G.Guid = CINIMPBENCH_GUIDS;
        G.Tables = {level_ConversationSection(cinimpbench_Conversations())};
        L.Objects.push_back(G);
        level_fixture Level;
        Level.Layers = {L};
        std::string Error;
        bWritten = level_FixtureWrite(Level, Folder, Error);
        if (!bWritten)
            std::fprintf(stderr, "cinemaimport_bench: %s\n", Error.c_str());
        pScene = new cinema_scene;
        for (s32 c = 0; c < CINIMPBENCH_CINEMAS; c++)
            Cinemas.push_back(pScene->Make());
    }
    ~cinimpbench_world()
    {
        g_ConversationMgr.Clear();
        delete pScene;
    }
};
// Made at the first use, ended by main before q_Kill.
cinimpbench_world*& cinimpbench_WorldPointer()
{
    static cinimpbench_world* s_pWorld = nullptr;
    return s_pWorld;
}
cinimpbench_world& cinimpbench_World()
{
    cinimpbench_world*& p = cinimpbench_WorldPointer();
    if (!p)
        p = new cinimpbench_world;
    return *p;
}

// The engine: each cinema record into its cinema object, the globals'
// conversation block into the conversation manager.
bool cinimpbench_Engine()
{
    cinimpbench_world& W = cinimpbench_World();
    bin_in In;
    if (!In.OpenFile(W.Path.c_str()))
        return false;
    size_t c = 0;
    while (In.ReadHeader())
    {
        const char* pHeader = In.GetHeaderName();
        const s32 Records = In.GetHeaderValue();
        if (std::strcmp(pHeader, "Cinema") == 0)
            for (s32 r = 0; r < Records && c < W.Cinemas.size() && In.ReadFields(); r++)
                W.Cinemas[c++]->OnImport(In);
        else if (std::strcmp(pHeader, "Globals") == 0 && In.ReadFields())
        {
            g_ConversationMgr.Clear();
            g_ConversationMgr.OnImport(In);
        }
    }
    In.CloseFile();
    return c == W.Cinemas.size();
}

cinimpbench_tally cinimpbench_EngineTally()
{
    cinimpbench_tally T;
    for (cinema* p : cinimpbench_World().Cinemas)
    {
        T.Cinemas++;
        for (s32 k = 0; k < p->GetActionCount(); k++)
            if (const cinema_action* a = p->GetAction(k))
            {
                T.Actions++;
                T.Durations += a->m_Duration;
            }
    }
    for (const conversation& C : g_ConversationMgr.m_Conversations)
    {
        T.Conversations++;
        for (const conversation_line& L : C.Lines)
        {
            T.Lines++;
            T.Delays += L.Delay;
        }
    }
    return T;
}

// Whether the field's text (name:letters) ends with the tail, before its letters.
bool cinimpbench_NameEnds(const char* pText, const char* pTail)
{
    const char* pColon = std::strchr(pText, ':');
    const size_t n = pColon ? static_cast<size_t>(pColon - pText) : std::strlen(pText), t = std::strlen(pTail);
    return n >= t && std::strncmp(pText + n - t, pTail, t) == 0;
}

// The counts of a cinema record the reference needs to find its tables.
struct cinimpbench_counts
{
    s32 Shots = 0, SyncPoints = 0, Actions = 0, Participants = 0;
};

// Every field of the current record read by its name and letters.
void cinimpbench_ReadRecord(bin_in& In, cinimpbench_tally* pTally, cinimpbench_counts& Counts)
{
    char Text[BININ_STRING_SIZE];
    for (s32 i = 0; i < In.GetFieldCount(); i++)
    {
        const char* pField = In.GetFieldText(i);
        const char* pLetters = std::strchr(pField, ':');
        if (!pLetters || std::strlen(pLetters + 1) != 1)
        {
            // Several values (vectors, colours): read as their letters ask.
            f32 F[4] = {};
            In.GetField(pField, &F[0], &F[1], &F[2], &F[3]);
            continue;
        }
        f32 F = 0.0f;
        s32 I = 0;
        u32 G[2] = {};
        switch (pLetters[1])
        {
        case 'f': In.GetField(pField, &F); break;
        case 'd': In.GetField(pField, &I); break;
        case 'g': In.GetField(pField, G); break;
        default: In.GetField(pField, Text); break;
        }
        if (std::strcmp(pField, "nShots:d") == 0)
            Counts.Shots = I;
        else if (std::strcmp(pField, "nSyncPoints:d") == 0)
            Counts.SyncPoints = I;
        else if (std::strcmp(pField, "nActions:d") == 0)
            Counts.Actions = I;
        else if (std::strcmp(pField, "nParticipants:d") == 0)
            Counts.Participants = I;
        if (!pTally)
            continue;
        // The two transitions ("Action-1", "Action-2") are no actions of the list.
        if (std::strncmp(pField, "Action", 6) == 0 && pField[6] != '-' && cinimpbench_NameEnds(pField, "\\Duration"))
        {
            pTally->Actions++;
            pTally->Durations += F;
        }
        else if (std::strncmp(pField, "Conversation", 12) == 0 && cinimpbench_NameEnds(pField, "\\Delay"))
        {
            pTally->Lines++;
            pTally->Delays += F;
        }
        else if (cinimpbench_NameEnds(pField, "\\DialogCount"))
            pTally->Conversations++;
    }
}

// The reference: every field of every record read by its name and letters,
// the tables of an object's record read after it (a cinema's shots, sync
// points, actions, participants and two transitions; the globals' block).
bool cinimpbench_Plain(cinimpbench_tally* pTally)
{
    bin_in In;
    if (!In.OpenFile(cinimpbench_World().Path.c_str()))
        return false;
    while (In.ReadHeader())
    {
        const s32 Records = In.GetHeaderValue();
        const bool bCinema = std::strcmp(In.GetHeaderName(), "Cinema") == 0;
        const bool bGlobals = std::strcmp(In.GetHeaderName(), "Globals") == 0;
        for (s32 r = 0; r < Records && In.ReadFields(); r++)
        {
            cinimpbench_counts Counts;
            cinimpbench_ReadRecord(In, pTally, Counts);
            if (pTally && bCinema)
                pTally->Cinemas++;
            const s32 Tables = bCinema ? Counts.Shots + Counts.SyncPoints + Counts.Actions + (Counts.Participants > 0) + 2
                                       : bGlobals ? 1 : 0;
            for (s32 t = 0; t < Tables && In.ReadHeader(); t++)
                for (s32 q = 0, n = In.GetHeaderValue(); q < n && In.ReadFields(); q++)
                {
                    cinimpbench_counts Unused;
                    cinimpbench_ReadRecord(In, pTally, Unused);
                }
        }
    }
    In.CloseFile();
    return true;
}

void cinimpbench_EngineRun(benchmark::State& State)
{
    bool bOk = true;
    for (auto _ : State)
        bOk = cinimpbench_Engine() && bOk;
    if (!bOk)
        State.SkipWithError("the import failed");
}

void cinimpbench_PlainRun(benchmark::State& State)
{
    bool bOk = true;
    for (auto _ : State)
        bOk = cinimpbench_Plain(nullptr) && bOk;
    if (!bOk)
        State.SkipWithError("the file did not read");
}

BENCHMARK(cinimpbench_EngineRun)->Name("import/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(cinimpbench_PlainRun)->Name("import/bin_in_alone")->Unit(benchmark::kMillisecond);

// Before timing: both sides find every cinema, action, conversation and
// line, with the same durations and delays.
BENCH_CHECK(same_records)
{
    if (!cinimpbench_World().bWritten)
        return bench_Verdict(false, "the layer file was not written");
    cinimpbench_tally Plain;
    const bool bRead = cinimpbench_Engine() && cinimpbench_Plain(&Plain);
    const cinimpbench_tally Engine = cinimpbench_EngineTally();
    const bool bSame = bRead && Engine.Cinemas == CINIMPBENCH_CINEMAS && Plain.Cinemas == Engine.Cinemas &&
                       Engine.Actions == CINIMPBENCH_CINEMAS * CINIMPBENCH_ACTIONS && Plain.Actions == Engine.Actions &&
                       Engine.Conversations == CINIMPBENCH_CONVERSATIONS &&
                       Plain.Conversations == Engine.Conversations &&
                       Engine.Lines == CINIMPBENCH_CONVERSATIONS * CINIMPBENCH_LINES && Plain.Lines == Engine.Lines &&
                       Plain.Durations == Engine.Durations && Plain.Delays == Engine.Delays;
    return bench_Verdict(bSame,
                         "cinemas %d/%d, actions %d/%d, conversations %d/%d, lines %d/%d, durations %.2f/%.2f, "
                         "delays %.2f/%.2f (engine/bin_in alone)",
                         Engine.Cinemas, Plain.Cinemas, Engine.Actions, Plain.Actions, Engine.Conversations,
                         Plain.Conversations, Engine.Lines, Plain.Lines, Engine.Durations, Plain.Durations,
                         Engine.Delays, Plain.Delays);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    cinimpbench_World();
    const bool bAgree = bench_RunChecks();
    if (bAgree && !bench_CheckOnly())
    {
        // Processor time: the import is one thread's work, and the machine is shared.
        bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        std::printf("\n%d cinemas of %d actions and %d conversations of %d lines imported: %.3f ms\n",
                    CINIMPBENCH_CINEMAS, CINIMPBENCH_ACTIONS, CINIMPBENCH_CONVERSATIONS, CINIMPBENCH_LINES,
                    Reporter.Time("import/engine"));
        double r;
        if (Reporter.Ratio("import/engine", "import/bin_in_alone", r))
            std::printf("import / bin_in alone processor-time ratio: %.2f\n", r);
    }
    delete cinimpbench_WorldPointer();
    cinimpbench_WorldPointer() = nullptr;
    q_Kill();
    benchmark::Shutdown();
    return bAgree ? 0 : 1;
}
