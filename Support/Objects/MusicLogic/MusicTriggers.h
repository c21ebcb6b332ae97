// The music trigger (object type 64 "MusicTrigger") and the ambient audio
// trigger (type 66 "AmbientAudioTrigger"): volumes that change the music or
// the ambient sound as the player crosses into them, and whose RedToGreen
// action AI actions run directly. Main thread only.
#pragma once

#include "Support/Objects/Volume/Volume.h"

constexpr s32 MUSIC_TRIGGER_TYPE_ID = 64;
constexpr s32 AMBIENT_AUDIO_TRIGGER_TYPE_ID = 66;

class music_trigger : public volume
{
public:
    // The RedToGreen music action, as when the player crosses into the
    // trigger; a single-shot trigger that has fired ignores it.
    void DoRedToGreen();
};

class ambient_audio_trigger : public volume
{
public:
    // The RedToGreen ambient action (switch track or suite, or set the volume).
    void DoRedToGreen();
};

// Until the music code lands the actions do nothing but tell this observer
// (tests); NULL: nobody.
typedef void (*music_red_to_green_fn)(object* pTrigger);
void music_SetRedToGreenObserver(music_red_to_green_fn Fn);
