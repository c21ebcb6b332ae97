// The music kit: music made from tones and envelopes (no recordings) for the
// sample data, and the music packages that hold it: one package per suite,
// its music block naming the suite's title and each track's intensity. Every
// track is a stereo pair of IMA ADPCM records at MUSICKIT_RATE whose tones
// and pulses all run whole periods over the track, so a loop repeats without
// a seam and a stinger starts and ends at rest. Each suite has its own key
// (the strongest tone, its root), so a recording tells the suites apart.
// Tools only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audiopkg_writer.h"

constexpr int MUSICKIT_RATE = 22050;
constexpr int MUSICKIT_LOOP_SAMPLES = 141120; // 6.4 s: whole ADPCM blocks, a 0.15625 Hz frequency grid

// One tone of a track: its frequency (snapped to whole periods of the
// track) and its level on each side.
struct musickit_tone
{
    double Hz = 0.0;
    double Left = 0.0;
    double Right = 0.0;
};

struct musickit_track
{
    std::string Id;    // the identifier and the music record's name (at most 30 characters)
    int Intensity = 0; // the music record's first byte
    int Samples = MUSICKIT_LOOP_SAMPLES;
    bool bLoop = true;  // a loop (pulsing all through) or a stinger (rising, then dying away)
    int Pulses = 16;    // beats over the track
    double Depth = 0.3; // how far each beat dips the level (0 .. 1)
    std::vector<musickit_tone> Tones;
};

struct musickit_suite
{
    std::string File;  // "MUSIC_....audiopkg"
    std::string Title; // the music block's header: "AMBIENTOUTDOOR", "COMBAT" ...
    double RootHz = 0.0; // the suite's key: its strongest tone
    std::vector<musickit_track> Tracks;
};

// Interleaved stereo samples of a track at MUSICKIT_RATE.
std::vector<int16_t> musickit_Render(const musickit_track& Track);
// The suite's package: one single-sound descriptor per track, the music
// block; false with Error when the format cannot hold it.
bool musickit_Package(const musickit_suite& Suite, audiopkg_package& Out, std::string& Error);
// The sample level's five suites: ambient (intensities 1 to 3), combat (4 to
// 10), the victory stinger, the loss stinger and the caves, each in its own key.
const std::vector<musickit_suite>& musickit_HamletSuites();
// The Wilds' own ambient suite (intensities 1 to 3) in a key of its own; the
// Wilds shares the hamlet's combat music and stingers.
const musickit_suite& musickit_WildsAmbient();
