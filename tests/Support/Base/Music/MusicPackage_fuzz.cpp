// Fuzz target: music packages whose music block is the input, through the
// music manager's LoadPackage (the suite's title and track records), then
// the requests that read the suite (by intensity, by title, by track name),
// a few updates, and the package unloaded again.
#include <cstddef>
#include <cstdint>

#include "Support/Base/Music/music_fake_audio.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 16))
        return 0;
    static music_test::fake_audio* s_pAudio = [] {
        q_DebugMsgMute(1);
        return new music_test::fake_audio;
    }();
    music_test::fake_audio& Audio = *s_pAudio;
    Audio = music_test::fake_audio();
    music_test::fake_package P;
    P.Identifiers = {"A", "B", "C"};
    P.Music.assign(pData, pData + Size);
    Audio.Packages["MUSIC_Fuzz.audiopkg"] = P;
    g_MusicMgr.Kill();
    g_MusicMgr.SetAudio(&Audio);
    g_MusicMgr.Init();
    g_MusicMgr.LoadPackage("MUSIC_Fuzz.audiopkg");
    for (s32 i = 0; i < g_MusicMgr.GetSuiteCount(); i++)
    {
        const music_suite* pSuite = g_MusicMgr.GetSuite(i);
        for (s32 t = 0; pSuite && t < pSuite->tracks.GetCount(); t++)
            g_MusicMgr.SwitchToTrack(pSuite->tracks[t]->name.Get(), t % 4, 0.0f);
    }
    const music_suite* pFirst = g_MusicMgr.GetSuiteCount() > 0 ? g_MusicMgr.GetSuite(0) : nullptr;
    const qstring Title = pFirst ? pFirst->title : qstring("COMBAT");
    const qstring Track = g_MusicMgr.GetTrackForIntensity(Title.Get(), 3);
    g_MusicMgr.SetIntensity(Title.Get(), 7, SWITCH_NORMAL);
    g_MusicMgr.SwitchToTrack(Track.Get(), SWITCH_WITH_VOLUME_FADE, 0.5f);
    g_MusicMgr.SwitchToSuiteByTitle(Title.Get(), SWITCH_AT_BREAK);
    for (s32 i = 0; i < 8; i++)
    {
        g_MusicMgr.OnUpdate(0.25f);
        Audio.Advance(0.25f);
    }
    g_MusicMgr.Stop();
    g_MusicMgr.UnLoadPackage("MUSIC_Fuzz.audiopkg");
    g_MusicMgr.OnUpdate(0.1f);
    g_MusicMgr.Kill();
    g_MusicMgr.SetAudio(nullptr);
    return 0;
}
