// The automated run's music lines: "dumkin: frame F: music STATE_A -> STATE_B"
// when the music logic changes state, "dumkin: frame F: music track T" when
// what plays changes (T is "MUSIC_Silence" while nothing does). A level
// without a music logic reports the tracks only.
#include "Apps/Tolvane/AutoRun/AutoRunMusic.h"

#include "Support/World/MusicLogic/MusicLogic.h"
#include "q_debug.h"

#include <cstdio>
#include <string>

namespace
{
constexpr s32 AUTORUN_MUSIC_LINES = 60;

struct autorun_music
{
    bool bStarted = false;
    s32 State = -1;
    std::string Track;
    s32 Lines = 0;
};
autorun_music s_Music;

bool autorunmusic_Line()
{
    if (s_Music.Lines > AUTORUN_MUSIC_LINES)
        return false;
    if (s_Music.Lines++ == AUTORUN_MUSIC_LINES)
    {
        printf("dumkin: (further music lines left out)\n");
        return false;
    }
    return true;
}
} // namespace

void autorun_ResetMusic() { s_Music = autorun_music(); }

void autorun_WatchMusic(s32 Frame)
{
    const MusicLogic* pLogic = MusicLogic::GetInstance();
    const s32 State = pLogic ? pLogic->GetCurrentState() : -1;
    const std::string Track = g_MusicMgr.GetCurrentTrackName().Get();
    if (!s_Music.bStarted)
    {
        s_Music.bStarted = true;
        if (pLogic && autorunmusic_Line())
            printf("dumkin: frame %d: music logic in %s\n", Frame, MusicLogic::GetStateName(State));
    }
    else if (State != s_Music.State && pLogic && autorunmusic_Line())
        printf("dumkin: frame %d: music %s -> %s\n", Frame, MusicLogic::GetStateName(s_Music.State),
               MusicLogic::GetStateName(State));
    if (Track != s_Music.Track && autorunmusic_Line())
        printf("dumkin: frame %d: music track %s\n", Frame, q_printable(Track.c_str()).Get());
    s_Music.State = State;
    s_Music.Track = Track;
}
