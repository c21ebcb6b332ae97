// The event manager's two hot paths. Pain: 1,000 prepared keys (in mixed
// letter case, as events and volumes hand them in) looked up in a 400-row
// pain table, against a std::map<std::string> of the same rows asked for the
// same keys already upper-cased; also the whole pain of a key (lookup and the
// object manager's pain call over an empty level). Events: 100 characters
// walking a clip of 12 events (two contacts, a one-shot, a looped sound, a
// pain, a projectile, a lightning marker and five others) each advanced one
// step and handed to HandleAllEvents, then the upkeep, against the same
// characters advanced alone. After the table the program prints the
// nanoseconds of a pain lookup with its ratio to the map, and the
// microseconds the events add per character.

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "anim_writer.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "level_events.h"
#include "q_memory.h"

namespace
{
constexpr s32 EVBENCH_ROWS = 400;
constexpr s32 EVBENCH_KEYS = 1000;
constexpr s32 EVBENCH_CHARACTERS = 100;
constexpr f32 EVBENCH_STEP = 1.0f / 30.0f;

std::string s_EvBenchDir;
rhandle s_EvBenchGroup;
std::vector<std::string> s_EvBenchKeys;        // as handed in
std::vector<std::string> s_EvBenchUpperKeys;   // the reference's prepared keys
std::map<std::string, s32> s_EvBenchMap;       // the reference table: key to damage

std::string evbench_Key(s32 Row)
{
    return "Creature " + std::to_string(Row / 8) + " attack_" + std::to_string(Row % 8);
}

std::string evbench_Upper(std::string s)
{
    for (char& c : s)
        c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The sounds go nowhere: the figures are the event manager's own.
u32 evbench_Play(const char*, const vector3*) { return 1; }
s32 evbench_Result() { return 0; }
bool evbench_Release(u32) { return true; }
bool evbench_No(u32) { return false; }
f32 evbench_Length(u32) { return 1.0f; }
const event_audio_hooks s_EvBenchAudio = {evbench_Play, evbench_Result, evbench_Release, evbench_No,
                                          evbench_No,   evbench_No,     evbench_Length};

void evbench_Put(const std::string& Name, const std::vector<u8>& Bytes)
{
    const std::filesystem::path Path = std::filesystem::path(s_EvBenchDir) / Name;
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                static_cast<std::streamsize>(Bytes.size()));
}

bool evbench_Setup()
{
    std::error_code Ec;
    std::filesystem::create_directories(s_EvBenchDir + "/ai", Ec);
    // The table: 400 rows, the keys the events ask for among them.
    std::vector<events_pain_row> Rows;
    for (s32 r = 0; r < EVBENCH_ROWS; r++)
    {
        events_pain_row R;
        R.CreatureEvent = r < EVBENCH_ROWS - 2 ? evbench_Key(r) : (r == EVBENCH_ROWS - 2 ? "Bite" : "Claw");
        R.DamageToWemble = R.DamageToNPC = r + 1;
        R.Glinder = r % 3 == 0;
        Rows.push_back(R);
        s_EvBenchMap[evbench_Upper(R.CreatureEvent)] = r + 1;
    }
    std::string Error;
    if (!events_WritePainTable(s_EvBenchDir + "/ai/paintable.info", Rows, Error))
        return false;
    for (s32 k = 0; k < EVBENCH_KEYS; k++)
    {
        std::string Key = evbench_Upper(evbench_Key((k * 37) % (EVBENCH_ROWS - 2)));
        for (size_t c = 0; c < Key.size(); c += 3)
            Key[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(Key[c])));
        s_EvBenchKeys.push_back(Key);
        s_EvBenchUpperKeys.push_back(evbench_Upper(Key));
    }

    // The walk and its twelve events, spread over its 64 frames.
    animw_group G;
    animkit_Humanoid(G, "bench");
    animkit_AddAnim(G, "IDLE", ANIMKIT_IDLE, 31, 30);
    const s32 Walk = animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 65, 30, 100.0f);
    std::vector<animw_event>& E = G.Anims[static_cast<size_t>(Walk)].Events;
    E.clear();
    E.push_back({"Contact Audio", "FootL", {0, 0, 0}, {}, {}, {}, {"Step"}});
    E.push_back({"Contact Audio", "FootR", {32, 32, 0}, {}, {}, {}, {"Step"}});
    E.push_back({"Audio_OneShot", "voice", {10, 10, 0}, {}, {}, {}, {"Huff", "Center of Event"}});
    E.push_back({"Audio_Looped", "breath", {0, 60, 0}, {}, {}, {}, {"Breath"}});
    E.push_back({"Pain", "hit", {20, 24, 0}, {40.0f}, {vector3(0, 90, 70)}, {}, {"Bite"}});
    E.push_back({"Projectile", "spit", {40, 40, 0}, {}, {}, {}, {"no such projectile"}});
    E.push_back({"Generic", "LIGHTNING_END", {50, 50, 0}, {}, {}, {}, {}});
    for (s32 i = 0; i < 5; i++)
        E.push_back({i % 2 ? "Sound" : "Marker", "other", {5 + 11 * i, 8 + 11 * i, 0, i == 4 ? 2 : 0}, {}, {}, {}, {}});
    std::vector<u8> Bytes;
    if (!animw_Write(G, Bytes, Error))
        return false;
    evbench_Put("bench.charanim", Bytes);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath((s_EvBenchDir + "/").c_str(), 0);
    g_RscMgr.SetRootPath((s_EvBenchDir + "/").c_str(), 1); // the pain table's folder is below it
    g_RscMgr.SetRHandle(&s_EvBenchGroup, "bench.charanim");
    if (!s_EvBenchGroup.GetPointer())
        return false;

    // An empty level for the pain calls.
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    event_SetAudioHooks(&s_EvBenchAudio);
    g_EventMgr.Init();
    return g_EventMgr.GetPainNameList().GetCount() == EVBENCH_ROWS + 1;
}

struct evbench_characters
{
    std::vector<char_anim_player> Players = std::vector<char_anim_player>(EVBENCH_CHARACTERS);
    evbench_characters()
    {
        anim_group* pG = static_cast<anim_group*>(s_EvBenchGroup.GetPointer());
        const s32 Walk = pG->GetAnimIndex("WALK");
        for (s32 i = 0; i < EVBENCH_CHARACTERS; i++)
        {
            char_anim_player& P = Players[static_cast<size_t>(i)];
            P.SetAnimGroup(s_EvBenchGroup);
            P.SetAnim(Walk, 1, 1, 0.0f);
            P.SetPosition(vector3(10.0f * static_cast<f32>(i), 0.0f, 0.0f));
            vector3 d;
            f32 Yaw;
            P.Advance(0.37f * static_cast<f32>(i), d, Yaw); // clocks spread over the walk
        }
    }
    void Step(bool bEvents)
    {
        for (s32 i = 0; i < EVBENCH_CHARACTERS; i++)
        {
            char_anim_player& P = Players[static_cast<size_t>(i)];
            vector3 d;
            f32 Yaw;
            P.Advance(EVBENCH_STEP, d, Yaw);
            if (bEvents)
                g_EventMgr.HandleAllEvents(&P, static_cast<guid>(0x5000 + i), vector3(0, 0, 0), vector3(0, 0, 100));
        }
        if (bEvents)
            g_EventMgr.OnAdvanceLogic(EVBENCH_STEP);
    }
};

void evbench_PainLookup(benchmark::State& State)
{
    s64 Sum = 0;
    for (auto _ : State)
        for (const std::string& Key : s_EvBenchKeys)
            Sum += static_cast<s64>(g_EventMgr.LookupPain(Key.c_str(), 0).DamageToNPC);
    benchmark::DoNotOptimize(Sum);
    State.SetItemsProcessed(State.iterations() * EVBENCH_KEYS);
}

void evbench_MapLookup(benchmark::State& State)
{
    s64 Sum = 0;
    for (auto _ : State)
        for (const std::string& Key : s_EvBenchUpperKeys)
        {
            const auto It = s_EvBenchMap.find(Key);
            Sum += It == s_EvBenchMap.end() ? 5000 : It->second;
        }
    benchmark::DoNotOptimize(Sum);
    State.SetItemsProcessed(State.iterations() * EVBENCH_KEYS);
}

void evbench_PainWhole(benchmark::State& State)
{
    for (auto _ : State)
        for (const std::string& Key : s_EvBenchKeys)
            g_EventMgr.ApplyPainByName(Key.c_str(), 0, vector3(0, 0, 0), 50.0f, -1, 0);
    State.SetItemsProcessed(State.iterations() * EVBENCH_KEYS);
}

void evbench_Events(benchmark::State& State)
{
    evbench_characters C;
    for (auto _ : State)
        C.Step(true);
    State.SetItemsProcessed(State.iterations() * EVBENCH_CHARACTERS);
}

void evbench_AdvanceOnly(benchmark::State& State)
{
    evbench_characters C;
    for (auto _ : State)
        C.Step(false);
    State.SetItemsProcessed(State.iterations() * EVBENCH_CHARACTERS);
}

BENCHMARK(evbench_PainLookup)->Name("pain_lookup/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(evbench_MapLookup)->Name("pain_lookup/std_map")->Unit(benchmark::kMicrosecond);
BENCHMARK(evbench_PainWhole)->Name("pain_whole/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(evbench_Events)->Name("events_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(evbench_AdvanceOnly)->Name("events_step/advance_only")->Unit(benchmark::kMicrosecond);

// Before timing: every key finds the row the map finds (the same damage), and
// a second of walking fires each character's contacts, one-shot and pain and
// keeps one looped sound per character.
BENCH_CHECK(pain_rows)
{
    s32 Differ = 0;
    for (size_t k = 0; k < s_EvBenchKeys.size(); k++)
    {
        const pain_values V = g_EventMgr.LookupPain(s_EvBenchKeys[k].c_str(), 0);
        const auto It = s_EvBenchMap.find(s_EvBenchUpperKeys[k]);
        if (!V.bFound || It == s_EvBenchMap.end() || static_cast<s32>(V.DamageToNPC) != It->second)
            Differ++;
    }
    return bench_Verdict(Differ == 0, "%d of %d keys answer differently", Differ, EVBENCH_KEYS);
}

BENCH_CHECK(walking_events)
{
    g_EventMgr.ResetStats();
    {
        evbench_characters C;
        for (s32 s = 0; s < 66; s++)
            C.Step(true);
        const event_stats& S = g_EventMgr.GetStats();
        const size_t Looped = g_EventMgr.GetLoopedSounds().size();
        const bool bOk = S.Sounds[EVENT_SOUND_CONTACT] >= 2 * EVBENCH_CHARACTERS &&
                         S.Sounds[EVENT_SOUND_ONESHOT] >= EVBENCH_CHARACTERS && S.PainHits >= EVBENCH_CHARACTERS &&
                         Looped <= static_cast<size_t>(EVBENCH_CHARACTERS);
        return bench_Verdict(bOk, "contacts %d, one-shots %d, pains %d, looped entries %zu for %d characters",
                             S.Sounds[EVENT_SOUND_CONTACT], S.Sounds[EVENT_SOUND_ONESHOT], S.PainHits, Looped,
                             EVBENCH_CHARACTERS);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    bench_scratch Scratch("dumkin-events-bench");
    s_EvBenchDir = Scratch.Path();
    if (!evbench_Setup())
    {
        std::fprintf(stderr, "events_bench: the set-up failed\n");
        return 1;
    }
    int Exit = bench_CheckFirst();
    if (Exit < 0)
    {
        bench_ratio_reporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        const double Lookup = Reporter.Time("pain_lookup/engine") * 1000.0 / EVBENCH_KEYS;
        const double Whole = Reporter.Time("pain_whole/engine") * 1000.0 / EVBENCH_KEYS;
        std::printf("\nPain lookup in a %d-row table: %.1f ns a key (the whole pain of a key: %.1f ns)\n", EVBENCH_ROWS,
                    Lookup, Whole);
        double r;
        if (Reporter.Ratio("pain_lookup/engine", "pain_lookup/std_map", r))
            std::printf("Pain lookup / std::map lookup wall-time ratio: %.2f (at most 1.5 asked)\n", r);
        const double Events =
            (Reporter.Time("events_step/engine") - Reporter.Time("events_step/advance_only")) / EVBENCH_CHARACTERS;
        std::printf("HandleAllEvents of a character with 12 events (and its share of the upkeep): %.2f us "
                    "(under 5 asked)\n",
                    Events);
        Exit = 0;
    }
    g_EventMgr.Kill();
    event_SetAudioHooks(nullptr);
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    s_EvBenchGroup = rhandle();
    g_RscMgr.Kill();
    anim_FlushKeyCache();
    Scratch.Remove();
    q_Kill();
    benchmark::Shutdown();
    return Exit;
}
