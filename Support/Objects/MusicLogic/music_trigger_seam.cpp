// Stand-in until the music code lands: the music and ambient audio triggers'
// RedToGreen actions change nothing; a test's observer is told of each.
#include "Support/Objects/MusicLogic/MusicTriggers.h"

static music_red_to_green_fn s_MusicRedToGreenObserver = nullptr;

void music_SetRedToGreenObserver(music_red_to_green_fn Fn) { s_MusicRedToGreenObserver = Fn; }

void music_trigger::DoRedToGreen()
{
    if (s_MusicRedToGreenObserver)
        s_MusicRedToGreenObserver(this);
}

void ambient_audio_trigger::DoRedToGreen()
{
    if (s_MusicRedToGreenObserver)
        s_MusicRedToGreenObserver(this);
}
