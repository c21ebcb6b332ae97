// Fuzz target: the placed audio's level records (a layer's binary field file
// with MusicTrigger, AmbientAudioTrigger, AmbientAudioMgr and AudioEmitter
// tables, an emitter's "SoundList" block after its record) through the
// objects' imports, on a scripted audio manager whose ambient package the
// sample's name loads; then 60 logic steps with the listener circling the
// origin and the player's step crossing every trigger's plane back and forth.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/placed_fake_audio.h"
#include "q_math.h"
#include "q_plus.h"

namespace
{
constexpr s32 FUZZPLACED_MAX_OBJECTS = 32;

music_test::placed_fake_audio& fuzzplaced_Audio()
{
    static music_test::placed_fake_audio* s_pAudio = [] {
        auto* p = new music_test::placed_fake_audio;
        music_test::fake_package P;
        P.Identifiers = {"SFX_Hamlet_Wind", "SFX_Hamlet_Wind_Cover", "SFX_Hamlet_Drip", "SFX_Hamlet_Drip_Cover"};
        p->Packages["SFX_Hamlet_Ambient.audiopkg"] = P;
        p->Lengths["SFX_Hamlet_Wind"] = 2.0f;
        p->Lengths["SFX_Hamlet_Drip"] = 1.0f;
        return p;
    }();
    return *s_pAudio;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return 0;
    music_test::placed_fake_audio& Audio = fuzzplaced_Audio();
    Audio.Voices.clear();
    Audio.Loaded.clear();
    Audio.Log.clear();
    placedaudio_SetAudio(&Audio);
    std::vector<guid> Made;
    u64 NextGuid = 0x100000001ull;
    while (In.ReadHeader() && Made.size() < FUZZPLACED_MAX_OBJECTS)
    {
        const char* pHeader = In.GetHeaderName();
        s32 Type = -1;
        const std::pair<const char*, s32> Types[] = {{"MusicTrigger", MUSIC_TRIGGER_TYPE_ID},
                                                     {"AmbientAudioTrigger", AMBIENT_AUDIO_TRIGGER_TYPE_ID},
                                                     {"AmbientAudioMgr", AMBIENT_AUDIO_MGR_TYPE_ID},
                                                     {"AudioEmitter", AUDIO_EMITTER_TYPE_ID}};
        for (const auto& T : Types)
            if (pHeader && q_stricmp(pHeader, T.first) == 0)
                Type = T.second;
        if (Type < 0)
            continue;
        const s32 Records = In.GetHeaderValue();
        for (s32 r = 0; r < Records && Made.size() < FUZZPLACED_MAX_OBJECTS && In.ReadFields(); r++)
        {
            const guid G = g_ObjMgr.CreateObject(Type, NextGuid++);
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(G);
            if (!p)
                continue;
            p->OnImport(In);
            Made.push_back(G);
            // An emitter's import read its sound block: the next table is the file's.
            if (Type == AUDIO_EMITTER_TYPE_ID)
                break;
        }
    }
    In.CloseFile();
    for (s32 Step = 0; Step < 60; Step++)
    {
        const f32 a = static_cast<f32>(Step) * 0.2f;
        Audio.Listener = vector3(600.0f * q_sin(a), 0.0f, 600.0f * q_cos(a));
        for (guid G : Made)
        {
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(G);
            if (!p)
                continue;
            if (p->GetType() == MUSIC_TRIGGER_TYPE_ID || p->GetType() == AMBIENT_AUDIO_TRIGGER_TYPE_ID)
            {
                // A step across the trigger's position, one way or the other.
                const vector3 At = p->GetPosition();
                const vector3 Step3(0.0f, 0.0f, (Step & 1) ? 50.0f : -50.0f);
                static_cast<audio_plane_trigger*>(p)->CheckPlayerCrossing(At - Step3, At + Step3);
            }
            else
                p->OnAdvanceLogic(0.1f);
        }
        Audio.Advance(0.1f);
        Audio.Log.clear();
    }
    for (guid G : Made)
        g_ObjMgr.DestroyObject(G);
    placedaudio_SetAudio(nullptr);
    return 0;
}
