// One logic step of the placed audio: 200 audio emitters stepping (half of
// them within reach of the listener, playing continuous 3D loops whose volume
// follows the distance) and the crossing tests of 50 music triggers for the
// player's step, on an audio manager that answers at once. The reference in
// the same run is a plain loop making the same box, distance and volume
// tests for the emitters and the same plane test for the triggers. Prints
// microseconds of CPU time per step (target under 100) and the ratio (target
// at most 2).
#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_matrix.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr s32 PB_EMITTERS = 200;
constexpr s32 PB_TRIGGERS = 50;
constexpr f32 PB_STEP = 0.0333667f;

// An audio manager that answers at once: every voice plays and keeps the
// volume last set on it.
class pb_audio : public placed_audio
{
public:
    voice_id Next = 1;
    f32 LastVolume = 0.0f;
    s32 Plays = 0;
    std::vector<f32> Volumes = std::vector<f32>(1, 0.0f); // by voice id
    voice_id Play(const char*, s32) override
    {
        Plays++;
        Volumes.push_back(1.0f);
        return Next++;
    }
    voice_id Play3D(const char* pName, const vector3&, s32 bAutoStart) override { return Play(pName, bAutoStart); }
    bool Set3DDistances(voice_id, f32, f32) override { return true; }
    bool SetPosition(voice_id, const vector3&) override { return true; }
    bool SetVolume(voice_id Id, f32 Volume) override
    {
        LastVolume = Volume;
        if (Id < Volumes.size())
            Volumes[Id] = Volume;
        return true;
    }
    bool IsPlaying(voice_id Id) override { return Id != 0; }
    bool IsStarting(voice_id) override { return false; }
    bool IsReleasing(voice_id) override { return false; }
    bool IsValidVoiceId(voice_id Id) override { return Id != 0; }
    bool Release(voice_id, f32) override { return true; }
    vector3 GetListenerPosition() override { return vector3(0.0f, 150.0f, 0.0f); }
};

struct pb_scene
{
    pb_audio Audio;
    std::vector<audio_emitter*> Emitters;
    std::vector<music_trigger*> Triggers;
    // The player's step: beside every plane, crossing none.
    vector3 From = vector3(0.0f, 0.0f, -30.0f), To = vector3(0.0f, 0.0f, -20.0f);

    pb_scene()
    {
        q_DebugMsgMute(1);
        q_FileInit();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        placedaudio_SetAudio(&Audio);
        for (s32 i = 0; i < PB_EMITTERS; i++)
        {
            // On a spiral round the listener, from 100 to 3,100 cm away: about half within their 1,500 cm reach.
            const f32 a = static_cast<f32>(i) * 0.61803f * 6.2831853f;
            const f32 r = 100.0f + 15.0f * static_cast<f32>(i);
            const guid G = g_ObjMgr.CreateObject(AUDIO_EMITTER_TYPE_ID, 0x0000550000000000ull + static_cast<u64>(i) + 1);
            audio_emitter* p = static_cast<audio_emitter*>(g_ObjMgr.LockObject(G));
            if (!p)
                continue;
            p->Setup(vector3(r * q_sin(a), 100.0f, r * q_cos(a)), 1500.0f, 200.0f, 1200.0f, 0.0f, 0.0f, 0.0f, 0x4);
            p->SetPlaybackMode(AUDIO_EMITTER_LOOP_3D);
            p->SoundList[0] = "Loop";
            Emitters.push_back(p);
        }
        for (s32 i = 0; i < PB_TRIGGERS; i++)
        {
            const guid G = g_ObjMgr.CreateObject(MUSIC_TRIGGER_TYPE_ID, 0x0000550100000000ull + static_cast<u64>(i) + 1);
            music_trigger* p = static_cast<music_trigger*>(g_ObjMgr.LockObject(G));
            if (!p)
                continue;
            // Planes turned every way round the step, all on one side of it.
            const f32 Yaw = static_cast<f32>(i) * 0.3f;
            p->SetPlacement(vector3(200.0f * q_sin(Yaw), 0.0f, 200.0f * q_cos(Yaw)), vector3(100, 100, 20),
                            radian3(0.1f * static_cast<f32>(i % 5), Yaw, 0.0f));
            Triggers.push_back(p);
        }
        for (s32 i = 0; i < 3; i++)
            Step();
    }

    void Step()
    {
        for (audio_emitter* p : Emitters)
            p->OnAdvanceLogic(PB_STEP);
        for (music_trigger* p : Triggers)
            p->CheckPlayerCrossing(From, To);
    }

    // The plain loop: the emitters' box, distance and volume tests and the
    // triggers' plane test, on the same objects. Counts the emitters in
    // range and the planes the step crosses; the volumes' sum.
    struct plain_answer
    {
        s32 InRange = 0;
        s32 Crossed = 0;
        f32 Volume = 0.0f;
    };
    plain_answer Plain() const
    {
        plain_answer Out;
        const vector3 Listener(0.0f, 150.0f, 0.0f);
        for (audio_emitter* p : Emitters)
        {
            const vector3 D = Listener - p->GetPosition();
            if (!p->GetBBox().Contains(Listener) || D.Length() > p->TriggerRadius)
                continue;
            Out.InRange++;
            const f32 d = (Listener - p->LastPlayPosition).Length();
            Out.Volume += d < p->NearRadius ? 1.0f
                                            : (d > p->FarRadius ? 0.0f
                                                                : 1.0f - (d - p->NearRadius) / (p->FarRadius - p->NearRadius));
        }
        for (music_trigger* p : Triggers)
        {
            matrix4 M;
            M.Setup(p->GetRotation());
            M.SetTranslation(p->GetPosition());
            M.InvertAffine();
            const f32 z0 = M.Transform(From).z, z1 = M.Transform(To).z;
            Out.Crossed += ((z0 > 0.0f && z1 < 0.0f) || (z0 < 0.0f && z1 > 0.0f)) ? 1 : 0;
        }
        return Out;
    }
};
pb_scene& pb_Scene()
{
    static pb_scene s_Scene;
    return s_Scene;
}

void BM_PlacedAudioStep(benchmark::State& State)
{
    pb_scene& S = pb_Scene();
    for (auto _ : State)
    {
        S.Step();
        benchmark::DoNotOptimize(S.Audio.LastVolume);
    }
}
BENCHMARK(BM_PlacedAudioStep)->Unit(benchmark::kMicrosecond);

void BM_PlacedAudioPlainLoop(benchmark::State& State)
{
    pb_scene& S = pb_Scene();
    for (auto _ : State)
    {
        const pb_scene::plain_answer A = S.Plain();
        benchmark::DoNotOptimize(A.Volume);
    }
}
BENCHMARK(BM_PlacedAudioPlainLoop)->Unit(benchmark::kMicrosecond);

// Before timing: the emitters playing are those the plain loop finds in
// range (each plays one voice and keeps it), about half of them, at the
// volumes the plain loop works out; the step crosses no plane; and a step through the planes' side is seen alike: each
// trigger the plain loop says it crosses runs a block, no other.
BENCH_CHECK(answers)
{
    pb_scene& S = pb_Scene();
    if (static_cast<s32>(S.Emitters.size()) != PB_EMITTERS || static_cast<s32>(S.Triggers.size()) != PB_TRIGGERS)
        return bench_Verdict(false, "%d emitters and %d triggers made", static_cast<int>(S.Emitters.size()),
                             static_cast<int>(S.Triggers.size()));
    S.Step();
    s32 Playing = 0;
    f32 Volume = 0.0f; // the volumes the step left on the emitters' voices
    for (audio_emitter* p : S.Emitters)
        if (p->Voice)
        {
            Playing++;
            Volume += p->Voice < S.Audio.Volumes.size() ? S.Audio.Volumes[p->Voice] : -1000.0f;
        }
    const pb_scene::plain_answer A = S.Plain();
    // Through the planes: from the middle of the ring outwards to the north.
    const vector3 KeepFrom = S.From, KeepTo = S.To;
    S.From = vector3(0.0f, 0.0f, 0.0f);
    S.To = vector3(0.0f, 0.0f, 400.0f);
    const pb_scene::plain_answer Through = S.Plain();
    s32 Fired = 0;
    for (music_trigger* p : S.Triggers)
    {
        p->Fired = FALSE;
        p->CheckPlayerCrossing(S.From, S.To);
        Fired += p->Fired ? 1 : 0;
        p->Fired = FALSE;
    }
    S.From = KeepFrom;
    S.To = KeepTo;
    const bool bSame = Playing == A.InRange && std::fabs(Volume - A.Volume) < 1e-3f && A.Crossed == 0 &&
                       Fired == Through.Crossed;
    return bench_Verdict(bSame && A.InRange > PB_EMITTERS / 4 && A.InRange < PB_EMITTERS && A.Volume > 1.0f &&
                             Through.Crossed > 0,
                         "step: %d emitters playing (volume sum %.4f), plain loop: %d in range (volume sum %.4f), "
                         "%d planes crossed; through the planes: %d blocks run, plain loop %d crossed",
                         Playing, static_cast<double>(Volume), A.InRange, static_cast<double>(A.Volume), A.Crossed,
                         Fired, Through.Crossed);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    pb_scene& S = pb_Scene();
    const bool bAgree = bench_RunChecks();
    if (bAgree && !bench_CheckOnly())
    {
        // CPU time: the machine is shared, and wall time there measures the others.
        bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        double Ratio = 0.0;
        std::printf("\nPlaced audio step with %d emitters and %d triggers: %.2f microseconds per step (target under "
                    "100)\n",
                    PB_EMITTERS, PB_TRIGGERS, Reporter.Time("BM_PlacedAudioStep"));
        if (Reporter.Ratio("BM_PlacedAudioStep", "BM_PlacedAudioPlainLoop", Ratio))
            std::printf("The step costs %.2f plain loops making the same tests (target at most 2)\n", Ratio);
        benchmark::Shutdown();
    }
    for (audio_emitter* p : S.Emitters)
        g_ObjMgr.DestroyObject(p->GetGuid());
    for (music_trigger* p : S.Triggers)
        g_ObjMgr.DestroyObject(p->GetGuid());
    placedaudio_SetAudio(nullptr);
    return bAgree ? 0 : 1;
}
