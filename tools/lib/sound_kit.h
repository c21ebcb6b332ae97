// The sound kit: sound effects made from tones, noise and envelopes (no
// recordings) for the sample data, and the audio packages that hold them.
// Each sound is mono 16-bit PCM at SOUNDKIT_RATE, stored as IMA ADPCM. Tools only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audiopkg_writer.h"

constexpr int SOUNDKIT_RATE = 22050;

enum soundkit_kind
{
    SOUNDKIT_EFFORT,       // a short shout of effort ("hah!")
    SOUNDKIT_OUCH,         // a pained yelp, falling
    SOUNDKIT_GROAN,        // a long falling groan (a death)
    SOUNDKIT_GROWL,        // a rough, low snarl (creatures)
    SOUNDKIT_SWOOSH,       // air cut by a swung weapon
    SOUNDKIT_HIT_FLESH,    // a dull thump with a slap
    SOUNDKIT_HIT_METAL,    // a ringing clang
    SOUNDKIT_HIT_WOOD,     // a hollow knock
    SOUNDKIT_HIT_STONE,    // a dry crack
    SOUNDKIT_CHIME,        // a bright rising two-note chime (pickups)
    SOUNDKIT_CHIME_LOW,    // a warmer, slower chime (items, quests)
    SOUNDKIT_COINS,        // a shower of small clinks
    SOUNDKIT_BLIP,         // a short electronic beep (lock-on, menus)
    SOUNDKIT_POOF,         // a falling puff (a creature fading away)
    SOUNDKIT_SPLASH,       // water thrown up
    SOUNDKIT_THUD,         // a heavy body hitting the ground
    SOUNDKIT_SNAP,         // a sharp snap (a cut strand)
    SOUNDKIT_CREAK,        // a creaking lever or lid
    SOUNDKIT_RAIN_LOOP,    // steady rain with drops, loops seamlessly
    SOUNDKIT_SCRAPE_LOOP,  // a block dragged over stone, loops
    SOUNDKIT_SHIMMER_LOOP, // a hovering shimmer of tones, loops
    SOUNDKIT_SHIMMER_OFF,  // the shimmer falling away
    // The placed audio's sounds. Each ambient track and cover carries a
    // whistle or a ring of its own pitch, so a recording tells them apart.
    SOUNDKIT_WIND_BIRDS,  // 10 s of gusting wind with a 1046.5 Hz whistle and bird calls (one pass)
    SOUNDKIT_WIND_COVER,  // 3 s of the wind dying away, the whistle with it
    SOUNDKIT_DRIP,        // 12 s of cave drips ringing at 1568 Hz over a low rumble (one pass)
    SOUNDKIT_DRIP_COVER,  // 3 s of the drips thinning out
    SOUNDKIT_CRACKLE_LOOP, // a hearth's crackle: pops ringing near 2200 Hz, loops
    SOUNDKIT_BIRD,        // one bird call, two quick rising chirps
    SOUNDKIT_LAP_LOOP,    // water lapping at a bank, slow swells, loops
    SOUNDKIT_BREEZE_LOOP, // 8 s of a breeze in the leaves in slow gusts, a far bird calling twice, loops
    // Creatures.
    SOUNDKIT_YELP,        // a creature's pained cry: a rough squeal that jumps up and falls (a flinch)
    SOUNDKIT_ROAR,        // a big beast's voice: a long rough growl that swells and dies (troll, dragon)
    SOUNDKIT_SNORT,       // a beast's breath blown out through its nose, twice
    SOUNDKIT_STEP,        // a foot coming down on dirt: a soft thump with a gritty scuff
    SOUNDKIT_FIRE_LOOP,   // a great fire's roar: a surging blast with crackle, its throat ringing at 137 Hz, loops
    SOUNDKIT_INHALE,      // 4 s of a huge breath drawn in: a rasp rising and swelling, wheezing at 466 Hz
};

// Renders a sound. Pitch scales its tones and filters; Seed varies its noise.
std::vector<int16_t> soundkit_Render(soundkit_kind Kind, float Pitch = 1.0f, uint32_t Seed = 1);
// Whether a kind is a loop (stored with a loop value: the game plays it round).
bool soundkit_IsLoop(soundkit_kind Kind);

// One named sound of a package.
struct soundkit_sound
{
    const char* pId;
    soundkit_kind Kind;
    float Pitch = 1.0f;
    float Volume = 1.0f; // the descriptor's volume, 0 to 1
    // A recording (mono, SOUNDKIT_RATE) that stands in for the rendered Kind.
    const std::vector<int16_t>* pRecording = nullptr;
};
// A spoken line without a speech synthesiser: a voice in syllables, one
// per vowel group of Text, each with that vowel's formants after a short
// consonant, pausing between words and longer at punctuation, so the line
// lasts about as long as it takes to say. The voice holds its pitch (150 Hz
// times Pitch) and falls a little at each phrase's end; Seed varies the
// breath. Mono, SOUNDKIT_RATE, peaking at half scale.
std::vector<int16_t> soundkit_Babble(const std::string& Text, float Pitch = 1.0f, uint32_t Seed = 1);

// The packages' 3-D pan distances (the header's pan-near and pan-far
// bases, times the listener's near and far distances): a placed sound
// nearer than the first is heard from no side, one past the second only
// from its side, and turns between the two.
constexpr float SOUNDKIT_PAN_NEAR_BASE = 0.4f;
constexpr float SOUNDKIT_PAN_FAR_BASE = 0.15f;

// A package with one identifier and one single-sound descriptor per entry;
// false with Error when the format cannot hold it.
bool soundkit_Package(const std::vector<soundkit_sound>& Sounds, audiopkg_package& Out, std::string& Error);
