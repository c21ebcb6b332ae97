// Animation run time: decompressing key blocks against copying the same
// decoded blocks from memory (keys per second), and evaluating 50 characters
// of 20 bones with two layers per frame (advance, mix, bone matrices) against
// building their bone matrices from ready keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "anim_writer.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "q_file.h"
#include "q_memory.h"

namespace
{
// Builds a synthetic humanoid animation group, writes it to a scratch directory, loads it back
// through the resource manager and times two pairs of benchmarks on it. The loaded group sits in
// one global handle that the benchmarks and checks share, so setup has to succeed before any of
// them runs. Main then runs the checks, and timing starts only if they pass. The key cache budget
// is also shared state: whichever benchmark or check set it last decides it for the code that
// follows.
constexpr s32 ANIMBENCH_CHARACTERS = 50;

std::string s_Dir;
rhandle s_Group;

// Returns false if the group cannot be encoded, the file cannot be opened, or the resource manager
// yields no pointer for it. s_Dir must already be set, since it serves both as the place to write
// the file and as the resource root under which "bench.charanim" is looked up.
bool animbench_Setup()
{
    animw_group G;
    animkit_Humanoid(G, "bench");
    G.Bones.pop_back(); // "_coll" and "r_foot": leaves, so 20 bones remain
    G.Bones.pop_back();
    animkit_AddAnim(G, "IDLE", ANIMKIT_IDLE, 61, 30);
    animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 65, 30, 100.0f);
    animkit_AddAnim(G, "RUN", ANIMKIT_WALK, 41, 30, 150.0f);
    animkit_AddAnim(G, "DEATH", ANIMKIT_ONESHOT, 97, 30);
    animkit_AddAnim(G, "WAVE", ANIMKIT_MASKED, 61, 30);
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error))
        return false;
    const std::string Path = s_Dir + "/bench.charanim";
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath(s_Dir.c_str(), 0);
    g_RscMgr.SetRHandle(&s_Group, "bench.charanim");
    return s_Group.GetPointer() != nullptr;
}

anim_group* animbench_Group() { return static_cast<anim_group*>(s_Group.GetPointer()); }

// Sums channels times frames over the key blocks, so a block of 60 channels and 16 frames counts
// as 960 keys. Both key benchmarks and the printed rates use this count, which keeps their figures
// comparable.
s64 animbench_Keys(anim_group* pG)
{
    s64 n = 0;
    for (s32 b = 0; b < pG->m_nKeyBlocks; ++b)
        n += static_cast<s64>(pG->m_pKeyBlocks[b].nChannels) * pG->m_pKeyBlocks[b].nFrames;
    return n;
}

void BM_AnimDecompress(benchmark::State& State)
{
    anim_group* pG = animbench_Group();
    anim_key_block::SetCacheBudget(16 << 20);
    s64 Keys = 0;
    for (auto _ : State)
    {
        // Dropping the decoded blocks makes the acquire calls below decode again; without it,
        // later passes could be served from the cache. The release is part of the timed work.
        pG->ReleaseKeyBlocks();
        for (s32 b = 0; b < pG->m_nKeyBlocks; ++b)
            benchmark::DoNotOptimize(pG->m_pKeyBlocks[b].AcquireStreams(pG));
        Keys += animbench_Keys(pG);
    }
    State.SetItemsProcessed(Keys);
}

// The same decoded blocks copied from memory into fresh heap blocks.
void BM_AnimCopyDecoded(benchmark::State& State)
{
    anim_group* pG = animbench_Group();
    anim_key_block::SetCacheBudget(16 << 20);
    std::vector<std::vector<u8>> Decoded;
    for (s32 b = 0; b < pG->m_nKeyBlocks; ++b)
    {
        // The decoded bytes are copied into vectors of the benchmark's own, so the timed loop
        // reads plain memory and never calls the decoder.
        const u8* p = pG->m_pKeyBlocks[b].AcquireStreams(pG);
        Decoded.emplace_back(p, p + pG->m_pKeyBlocks[b].DecompressedSize);
    }
    const s64 KeysPerPass = animbench_Keys(pG);
    std::vector<u8*> Out(Decoded.size(), nullptr);
    s64 Keys = 0;
    for (auto _ : State)
    {
        for (size_t b = 0; b < Decoded.size(); ++b)
        {
            // Frees the block from the previous pass, or null on the first one, so a pass costs a
            // free, an allocation and a copy per key block. The blocks of the last pass are freed
            // after the loop.
            q_free(Out[b]);
            Out[b] = static_cast<u8*>(q_malloc(static_cast<s32>(Decoded[b].size())));
            std::memcpy(Out[b], Decoded[b].data(), Decoded[b].size());
            benchmark::DoNotOptimize(Out[b]);
        }
        Keys += KeysPerPass;
    }
    for (u8* p : Out)
        q_free(p);
    State.SetItemsProcessed(Keys);
}

// The player is given a pointer to the layer beside it, so a character must stay at its address
// once the track is set. The vector is therefore created at full size and never grows.
struct animbench_character
{
    char_anim_player Player;
    anim_track_controller Layer;
};

void BM_AnimEvaluate(benchmark::State& State)
{
    anim_key_block::SetCacheBudget(307200);
    std::vector<animbench_character> Chars(ANIMBENCH_CHARACTERS);
    anim_group* pG = animbench_Group();
    const s32 Walk = pG->GetAnimIndex("WALK"), Run = pG->GetAnimIndex("RUN"), Idle = pG->GetAnimIndex("IDLE");
    for (s32 i = 0; i < ANIMBENCH_CHARACTERS; ++i)
    {
        animbench_character& C = Chars[i];
        C.Player.SetAnimGroup(s_Group);
        C.Player.SetTrack(1, &C.Layer);
        // The mix varies by index: character 0 plays IDLE under WAVE, 1 plays WALK under RUN, and
        // 3 plays WALK under WAVE. The layer's weight of 0.5 keeps both animations contributing.
        C.Player.SetAnim(i % 2 ? Walk : Idle, 1, 1, 0.0f);
        C.Layer.SetAnim(i % 3 ? Run : pG->GetAnimIndex("WAVE"), 0.0f);
        C.Layer.SetWeight(0.5f);
        C.Player.SetPosition(vector3(10.0f * i, 0.0f, 0.0f));
        // Spread the clocks over the animations.
        vector3 d;
        f32 Yaw;
        // Character 1 starts 0.37 seconds in and character 49 at 18.13 seconds, so they do not all
        // sample the same frame.
        C.Player.Advance(0.37f * i, d, Yaw);
    }
    for (auto _ : State)
        for (animbench_character& C : Chars)
        {
            vector3 d;
            f32 Yaw;
            C.Player.Advance(1.0f / 30.0f, d, Yaw);
            C.Player.UpdateCachedL2W();
            benchmark::DoNotOptimize(C.Player.m_pL2W);
        }
    State.SetItemsProcessed(State.iterations() * ANIMBENCH_CHARACTERS);
    // Members are destroyed in reverse order, the layer before the player, so the track is
    // detached first to leave the player no pointer to a dead layer.
    for (animbench_character& C : Chars)
        C.Player.SetTrack(1, nullptr);
}

// The reference: bone matrices of 50 characters from keys already in memory.
void BM_AnimMatricesOnly(benchmark::State& State)
{
    anim_group* pG = animbench_Group();
    const s32 n = anim_GetKeyCount(pG);
    std::vector<anim_key> Keys(static_cast<size_t>(n) * ANIMBENCH_CHARACTERS);
    // Runs before the timed loop, so key lookup and interpolation stay out of the measurement.
    // Frame 3.5 lies halfway between two stored frames, and character i's keys start at index i *
    // n of the flat array.
    for (s32 i = 0; i < ANIMBENCH_CHARACTERS; ++i)
        anim_keys::GetInterpKeys(pG, pG->GetAnim(i % pG->m_nAnims), 3.5f, &Keys[static_cast<size_t>(i) * n]);
    std::vector<matrix4> M(static_cast<size_t>(pG->m_nBones));
    matrix4 Root;
    Root.Identity();
    for (auto _ : State)
        for (s32 i = 0; i < ANIMBENCH_CHARACTERS; ++i)
        {
            pG->ComputeBonesL2W(Root, &Keys[static_cast<size_t>(i) * n], M.data());
            benchmark::DoNotOptimize(M.data());
        }
    State.SetItemsProcessed(State.iterations() * ANIMBENCH_CHARACTERS);
}
} // namespace

// Before timing: decompressing a key block gives the very bytes the copy
// copies (a block decoded afresh, after the cache let it go, matches the one
// decoded first); and a character's keys, which the evaluation builds its
// matrices from, are the keys the reference interpolates straight from the
// group at the character's frame (a single-layer character, blended in).
BENCH_CHECK(decompress)
{
    anim_group* pG = animbench_Group();
    anim_key_block::SetCacheBudget(16 << 20);
    std::vector<std::vector<u8>> First;
    for (s32 b = 0; b < pG->m_nKeyBlocks; ++b)
    {
        const u8* p = pG->m_pKeyBlocks[b].AcquireStreams(pG);
        // A null pointer leaves an empty entry here, which the second loop reports as a failure
        // before it compares bytes.
        First.emplace_back(p, p + (p ? pG->m_pKeyBlocks[b].DecompressedSize : 0));
    }
    pG->ReleaseKeyBlocks();
    for (s32 b = 0; b < pG->m_nKeyBlocks; ++b)
    {
        const u8* p = pG->m_pKeyBlocks[b].AcquireStreams(pG);
        if (!p || First[size_t(b)].empty() ||
            std::memcmp(p, First[size_t(b)].data(), First[size_t(b)].size()) != 0)
            return bench_Verdict(false, "key block %d decodes differently the second time", b);
    }
    return bench_Verdict(true, "%d key blocks decode to the same bytes again", pG->m_nKeyBlocks);
}

BENCH_CHECK(evaluate)
{
    anim_group* pG = animbench_Group();
    const s32 n = anim_GetKeyCount(pG);
    std::vector<anim_key> Player(static_cast<size_t>(n)), Direct(static_cast<size_t>(n));
    f32 Worst = 0.0f;
    for (const char* pAnim : {"IDLE", "WALK", "RUN", "WAVE"})
    {
        char_anim_player C;
        C.SetAnimGroup(s_Group);
        C.SetAnim(pG->GetAnimIndex(pAnim), 1, 1, 0.0f);
        vector3 d;
        f32 Yaw;
        for (s32 i = 0; i < 40; ++i)
            C.Advance(1.0f / 30.0f, d, Yaw);
        C.m_BaseLayer.GetInterpKeys(Player.data());
        // The frame is taken from the player itself, so this compares the interpolated keys and
        // not how the clock advanced.
        anim_keys::GetInterpKeys(pG, C.m_BaseLayer.GetAnimInfo(), C.m_BaseLayer.GetKeyFrame(), Direct.data());
        for (s32 k = 0; k < n; ++k)
        {
            const anim_key &a = Player[size_t(k)], &b = Direct[size_t(k)];
            // Compares component by component, so a quaternion with all signs flipped would count
            // as different even though it is the same rotation.
            const f32 Diffs[] = {a.Scale.x - b.Scale.x,         a.Scale.y - b.Scale.y,
                                 a.Scale.z - b.Scale.z,         a.Rotation.x - b.Rotation.x,
                                 a.Rotation.y - b.Rotation.y,   a.Rotation.z - b.Rotation.z,
                                 a.Rotation.w - b.Rotation.w,   a.Translation.x - b.Translation.x,
                                 a.Translation.y - b.Translation.y, a.Translation.z - b.Translation.z};
            for (f32 v : Diffs)
                Worst = std::max(Worst, std::fabs(v));
        }
        C.FreeBoneCache();
    }
    return bench_Verdict(Worst <= 1e-5f, "4 animations: the character's keys and the group's at its frame differ by "
                                         "at most %.3g (tolerance 1e-5)",
                         double(Worst));
}

// No unit is set, so times are in nanoseconds, which the conversions in main rely on. The function
// names are also the keys main uses to look up results.
BENCHMARK(BM_AnimDecompress);
BENCHMARK(BM_AnimCopyDecoded);
BENCHMARK(BM_AnimEvaluate);
BENCHMARK(BM_AnimMatricesOnly);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    bench_scratch Scratch("dumkin-anim-bench");
    s_Dir = Scratch.Path();
    int Result = 0;
    if (!animbench_Setup())
    {
        std::fprintf(stderr, "anim_bench: could not build the animation group\n");
        Result = 1;
    }
    else if (!bench_RunChecks())
        Result = 1;
    else if (!bench_CheckOnly())
    {
        bench_ratio_reporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        double Ratio;
        anim_group* pG = animbench_Group();
        const double Keys = static_cast<double>(animbench_Keys(pG));
        const double Dec = Reporter.Time("BM_AnimDecompress"), Copy = Reporter.Time("BM_AnimCopyDecoded");
        // Keys per nanosecond times 1e3 gives millions per second: 50,000 keys in 1,000,000 ns is
        // 50 M keys/s. The test also keeps a zero time out of the division.
        if (Dec > 0.0 && Copy > 0.0)
            std::printf("\nkey decompression: %.1f M keys/s, copying decoded keys: %.1f M keys/s (%.0f keys a pass)\n",
                        Keys / Dec * 1e3, Keys / Copy * 1e3, Keys);
        if (Reporter.Ratio("BM_AnimDecompress", "BM_AnimCopyDecoded", Ratio))
            std::printf("decompress / copy time ratio: %.2f\n", Ratio);
        const double Eval = Reporter.Time("BM_AnimEvaluate");
        if (Eval > 0.0)
            std::printf("evaluation: %.2f us per character (%d characters, 20 bones, two layers)\n",
                        Eval / 1e3 / ANIMBENCH_CHARACTERS, ANIMBENCH_CHARACTERS);
        if (Reporter.Ratio("BM_AnimEvaluate", "BM_AnimMatricesOnly", Ratio))
            std::printf("evaluation / matrices-from-ready-keys time ratio: %.2f\n", Ratio);
    }
    // Reached on failure as well as success. The group is released while the resource manager
    // still exists, and the key cache is flushed before q_Kill shuts memory down.
    g_RscMgr.ReleaseRHandle(&s_Group);
    s_Group.m_Handle = RHANDLE_NONE;
    g_RscMgr.Kill();
    anim_FlushKeyCache();
    Scratch.Remove();
    q_Kill();
    benchmark::Shutdown();
    return Result;
}
