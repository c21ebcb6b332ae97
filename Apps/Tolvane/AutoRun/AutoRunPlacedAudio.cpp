// The automated run's placed-audio lines, gathered through the placed
// audio's reporter and printed with the level frame they happened in.
#include "Apps/Tolvane/AutoRun/AutoRunPlacedAudio.h"

#include "Support/World/MusicLogic/PlacedAudio.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr s32 AUTORUN_PLACED_AUDIO_LINES = 80;

struct autorun_placed_audio
{
    std::vector<std::string> Pending;
    s32 Lines = 0;
};
autorun_placed_audio s_PlacedAudio;

void autorunplaced_Gather(const char* pLine) { s_PlacedAudio.Pending.push_back(pLine); }
} // namespace

void autorun_ResetPlacedAudio()
{
    s_PlacedAudio = autorun_placed_audio();
    placedaudio_SetReporter(autorunplaced_Gather);
}

void autorun_WatchPlacedAudio(s32 Frame)
{
    for (const std::string& Line : s_PlacedAudio.Pending)
    {
        if (s_PlacedAudio.Lines > AUTORUN_PLACED_AUDIO_LINES)
            break;
        if (s_PlacedAudio.Lines++ == AUTORUN_PLACED_AUDIO_LINES)
            printf("dumkin: (further placed-audio lines left out)\n");
        else
            printf("dumkin: frame %d: %s\n", Frame, Line.c_str());
    }
    s_PlacedAudio.Pending.clear();
}
