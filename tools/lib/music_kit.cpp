#include "music_kit.h"

#include <algorithm>
#include <cmath>

#include "tool_wav.h"

namespace
{
constexpr double MUSICKIT_PI = 3.14159265358979323846;
// Every tone's level is scaled by this: the music peaks a little under 1,000,
// well below the sound effects.
constexpr double MUSICKIT_LEVEL = 0.72;
// A stinger marks a moment (a gate thrown open, a fight won or lost) over
// whatever else sounds then, a cinema's voices among them: its tones are
// this many times the pads' level, near a spoken line's loudness. At the
// pads' level the opening's sting, ducked with the cinema's other sounds,
// lay some 14 dB under the guard's line and was barely heard.
constexpr double MUSICKIT_STINGER_GAIN = 8.0;

// A frequency moved to the nearest one that runs whole periods over Samples.
double musickit_Snap(double Hz, int Samples)
{
    const double Grid = static_cast<double>(MUSICKIT_RATE) / Samples;
    return std::max(1.0, std::round(Hz / Grid)) * Grid;
}

// The level of a track at sample i: loops pulse Pulses times (a smooth dip
// of Depth each beat, whole periods: the end meets the start); stingers rise
// over their first twentieth and die away to nothing at the end.
double musickit_Envelope(const musickit_track& T, int i)
{
    const double x = static_cast<double>(i) / T.Samples;
    const double Beat = 0.5 * (1.0 - std::cos(2.0 * MUSICKIT_PI * T.Pulses * x)); // 0 on the beat, 1 between
    double Level = 1.0 - T.Depth * (1.0 - Beat);
    if (!T.bLoop)
    {
        const double Rise = std::min(1.0, x * 20.0);
        const double Fall = 0.5 * (1.0 + std::cos(MUSICKIT_PI * x)); // 1 at the start, 0 at the end
        Level *= Rise * Fall;
    }
    return Level;
}

musickit_track musickit_Loop(const std::string& Id, int Intensity, int Pulses, double Depth,
                             std::vector<musickit_tone> Tones)
{
    musickit_track T;
    T.Id = Id;
    T.Intensity = Intensity;
    T.Pulses = Pulses;
    T.Depth = Depth;
    T.Tones = std::move(Tones);
    return T;
}

musickit_track musickit_Stinger(const std::string& Id, int Intensity, std::vector<musickit_tone> Tones)
{
    musickit_track T;
    T.Id = Id;
    T.Intensity = Intensity;
    T.Samples = 64 * 1100; // about 3.2 s
    T.bLoop = false;
    T.Pulses = 6;
    T.Depth = 0.2;
    T.Tones = std::move(Tones);
    for (musickit_tone& Tone : T.Tones)
    {
        Tone.Left *= MUSICKIT_STINGER_GAIN;
        Tone.Right *= MUSICKIT_STINGER_GAIN;
    }
    return T;
}

// An ambient suite of three pads, intensities 1 to 3 ("<Prefix>1" ...): each
// pulses PulsesPer times its intensity, dips Depth + 0.05 a step of intensity,
// and plays the tones Tones(intensity).
template <class TONES>
musickit_suite musickit_AmbientSuite(const std::string& File, const std::string& Prefix, double RootHz, int PulsesPer,
                                     double Depth, TONES Tones)
{
    musickit_suite S{File, "AMBIENTOUTDOOR", RootHz, {}};
    for (int i = 1; i <= 3; i++)
        S.Tracks.push_back(musickit_Loop(Prefix + std::to_string(i), i, PulsesPer * i, Depth + 0.05 * i, Tones(i)));
    return S;
}
} // namespace

std::vector<int16_t> musickit_Render(const musickit_track& T)
{
    std::vector<double> Hz;
    for (const musickit_tone& Tone : T.Tones)
        Hz.push_back(musickit_Snap(Tone.Hz, T.Samples));
    std::vector<int16_t> Out(static_cast<size_t>(T.Samples) * 2);
    for (int i = 0; i < T.Samples; i++)
    {
        const double Level = musickit_Envelope(T, i);
        double L = 0.0, R = 0.0;
        for (size_t k = 0; k < T.Tones.size(); k++)
        {
            const double s = MUSICKIT_LEVEL * std::sin(2.0 * MUSICKIT_PI * Hz[k] * i / MUSICKIT_RATE);
            L += s * T.Tones[k].Left;
            R += s * T.Tones[k].Right;
        }
        Out[static_cast<size_t>(i) * 2] = static_cast<int16_t>(std::lround(std::clamp(L * Level, -32767.0, 32767.0)));
        Out[static_cast<size_t>(i) * 2 + 1] =
            static_cast<int16_t>(std::lround(std::clamp(R * Level, -32767.0, 32767.0)));
    }
    return Out;
}

bool musickit_Package(const musickit_suite& Suite, audiopkg_package& Out, std::string& Error)
{
    Out = audiopkg_package();
    Out.bMusic = true;
    Out.MusicName = Suite.Title;
    std::vector<std::pair<std::string, int>> Ids;
    for (size_t i = 0; i < Suite.Tracks.size(); i++)
    {
        const musickit_track& T = Suite.Tracks[i];
        tool_wav Wav;
        Wav.Channels = 2;
        Wav.Rate = MUSICKIT_RATE;
        Wav.Samples = musickit_Render(T);
        audiopkg_sound Sound;
        if (!audiopkg_MakeSound(Wav, true, 3, Sound, Error))
            return false;
        Out.Hot.push_back(Sound);
        audiopkg_descriptor D;
        audiopkg_element E;
        E.Index = static_cast<int>(i);
        D.Entries.push_back(E);
        Out.Descriptors.push_back(D);
        std::string Upper = T.Id;
        for (char& c : Upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Ids.push_back({Upper, static_cast<int>(i)});
        Out.MusicTracks.push_back({static_cast<uint8_t>(T.Intensity), T.Id});
    }
    std::sort(Ids.begin(), Ids.end());
    Out.Identifiers = Ids;
    return true;
}

const std::vector<musickit_suite>& musickit_HamletSuites()
{
    // Levels (before MUSICKIT_LEVEL): the root about 900 on each side, the
    // other tones well below it, so the music sits under the sound effects
    // and its key is plain; the stingers rise over it (MUSICKIT_STINGER_GAIN).
    static const std::vector<musickit_suite> s_Suites = [] {
        std::vector<musickit_suite> S;
        // Ambient in A: a slow pad, calmer at lower intensities.
        const musickit_suite Ambient =
            musickit_AmbientSuite("MUSIC_Hamlet_Ambient.audiopkg", "Hamlet_Ambient_", 220.0, 4, 0.15, [](int i) {
                return std::vector<musickit_tone>{{220.0, 900, 820}, {261.25, 180 + 40.0 * i, 90}, {440.0, 60, 140 + 30.0 * i}};
            });
        // Combat in E: beats quicken and the upper tones grow with the intensity.
        musickit_suite Combat{"MUSIC_Hamlet_Combat.audiopkg", "COMBAT", 330.0, {}};
        for (int i = 4; i <= 10; i++)
            Combat.Tracks.push_back(musickit_Loop("Hamlet_Combat_" + std::to_string(i), i, 8 + 4 * i, 0.35,
                                                  {{330.0, 900, 880},
                                                   {165.0, 200, 260},
                                                   {247.5, 60.0 + 20 * i, 120},
                                                   {495.0, 80, 40.0 + 20 * i}}));
        // The stingers: victory in G (once, rising), loss in D (intensity 0:
        // a death outside a fight still finds it before the silence track).
        musickit_suite Victory{"MUSIC_Hamlet_Victory.audiopkg", "COMBATVICTORY", 392.0, {}};
        Victory.Tracks.push_back(musickit_Stinger("Hamlet_Victory", 1, {{392.0, 1000, 950}, {493.9, 250, 320}, {587.3, 160, 220}}));
        musickit_suite Loss{"MUSIC_Hamlet_Loss.audiopkg", "COMBATLOSS", 146.8, {}};
        Loss.Tracks.push_back(musickit_Stinger("Hamlet_Loss", 0, {{146.8, 1000, 950}, {174.6, 260, 200}, {293.7, 120, 180}}));
        // The caves in F sharp: a hollow, slow pad the cave mouth's music trigger switches to.
        musickit_suite Caves{"MUSIC_Hamlet_Caves.audiopkg", "AMBIENTCAVES", 185.0, {}};
        Caves.Tracks.push_back(musickit_Loop("Hamlet_Caves_1", 1, 4, 0.25, {{185.0, 900, 860}, {277.5, 150, 110}, {92.5, 120, 160}}));
        S = {Ambient, Combat, Victory, Loss, Caves};
        return S;
    }();
    return s_Suites;
}

const musickit_suite& musickit_WildsAmbient()
{
    // In B flat, a key of no hamlet suite: an open fifth over a low octave,
    // slower pulses than the hamlet's pad, calmer at lower intensities.
    static const musickit_suite s_Suite =
        musickit_AmbientSuite("MUSIC_Wilds_Ambient.audiopkg", "Wilds_Ambient_", 233.08, 2, 0.1, [](int i) {
            return std::vector<musickit_tone>{{233.08, 880, 900}, {349.23, 120 + 30.0 * i, 160}, {116.54, 150, 110 + 20.0 * i}};
        });
    return s_Suite;
}
