// Sample part "placedaudio": the hamlet's placed sound. An ambient trigger
// at the start that brings in the wind with the first step north; a music trigger
// across the room before the cave mouth (walking north switches to the caves
// suite as the new default, walking south back to the ambient track); the
// ambient audio manager on "SFX_Hamlet_Ambient.audiopkg" (a 10 s pass of
// wind and birds and its "_Cover", a dripping cave loop and its cover); an
// ambient trigger at the same place switching to the drips, and a second
// one a step further in that turns them down to half; audio emitters: the
// hearth's crackle (a continuous 3D loop), birds round the tree (random
// one-shots) and the pond's lapping (a 2D loop that fades out).
#include "sample_part.h"

#include "level_music.h"
#include "music_kit.h"
#include "sound_kit.h"

#include <system_error>

namespace
{
constexpr u64 PLACEDAUDIO_GUID_BASE = 0x0000105500000000ull;
const char* const PLACEDAUDIO_AMBIENT = "SFX_Hamlet_Ambient.audiopkg";

bool placedaudio_Build(sample_context& Context)
{
    if (!Context.pLevel || Context.pLevel->Layers.empty())
        return sample_PartFail("placedaudio: the sample level has no layer");
    level_fixture_layer& Town = Context.pLevel->Layers[0];
    u64 Next = PLACEDAUDIO_GUID_BASE;

    // The ambient package: each pass and its cover.
    const std::filesystem::path Audio = Context.Root / "common" / "Audio";
    std::error_code Ec;
    std::filesystem::create_directories(Audio, Ec);
    audiopkg_package Package;
    std::string Error;
    const std::filesystem::path Path = Audio / PLACEDAUDIO_AMBIENT;
    if (!soundkit_Package({{"SFX_Hamlet_Wind", SOUNDKIT_WIND_BIRDS},
                           {"SFX_Hamlet_Wind_Cover", SOUNDKIT_WIND_COVER},
                           {"SFX_Hamlet_Drip", SOUNDKIT_DRIP},
                           {"SFX_Hamlet_Drip_Cover", SOUNDKIT_DRIP_COVER}},
                          Package, Error) ||
        !audiopkg_Write(Path.string().c_str(), Package, Error))
        return sample_PartFail(std::string("placedaudio: ") + PLACEDAUDIO_AMBIENT + ": " + Error);
    Context.AudioFiles.push_back({std::string("Audio\\") + PLACEDAUDIO_AMBIENT, Path});
    // The emitters' sounds go with the level's other effects.
    Context.ExtraSounds.push_back({"SFX_AMB_Weather.audiopkg",
                                   {{"SFX_Hamlet_Crackle", SOUNDKIT_CRACKLE_LOOP},
                                    {"SFX_Hamlet_Bird", SOUNDKIT_BIRD, 1.0f, 0.15f},
                                    {"SFX_Hamlet_Lap", SOUNDKIT_LAP_LOOP, 1.0f, 0.5f},
                                    // The hum the AI links switch on by the shock ring.
                                    {"SFX_Gate_Hum", SOUNDKIT_SHIMMER_LOOP, 1.0f, 0.5f},
                                    // The Wilds' breeze (its level places the emitter).
                                    {"SFX_Wilds_Breeze", SOUNDKIT_BREEZE_LOOP, 1.0f, 0.8f}}});

    level_ambient_audio_mgr_desc Mgr;
    Mgr.Name = "HamletAmbience";
    Mgr.PackageName = PLACEDAUDIO_AMBIENT;
    Town.Objects.push_back(level_AmbientAudioMgr(++Next, Mgr));

    // The plane before the cave mouth, across the room, its +Z to the north.
    level_audio_trigger_desc Music;
    Music.Name = "CaveMouthMusic";
    Music.Pos = {0, 100, 155};
    Music.Half = {500, 150, 20};
    const std::string Caves = musickit_HamletSuites()[4].Tracks[0].Id;
    const std::string Outdoor = musickit_HamletSuites()[0].Tracks[0].Id;
    for (level_audio_block_desc* B : {&Music.RedToGreen, &Music.GreenToRed})
    {
        B->ActionType = 0; // SWITCH_TO_TRACK
        B->SwitchType = 2; // when the fade-out has taken the volume down
        B->UseAsDefault = 1;
        B->FadeOutTime = 0.5;
        B->FadeInTime = 0.5;
    }
    Music.RedToGreen.Suite = musickit_HamletSuites()[4].File;
    Music.RedToGreen.Track = Caves;
    Music.GreenToRed.Suite = musickit_HamletSuites()[0].File;
    Music.GreenToRed.Track = Outdoor;
    Town.Objects.push_back(level_MusicTrigger(++Next, Music));

    // The hamlet's wind starts with the player's first step north (the
    // manager is silent until something asks for a track); crossing back
    // asks for nothing.
    level_audio_trigger_desc WindIn = Music;
    WindIn.Name = "HamletWindIn";
    WindIn.Pos = {0, 100, -285};
    WindIn.RedToGreen = WindIn.GreenToRed = level_audio_block_desc();
    WindIn.RedToGreen.Track = "SFX_Hamlet_Wind";
    WindIn.GreenToRed.ActionType = 1; // SWITCH_TO_SUITE: the ambient trigger's no-op
    Town.Objects.push_back(level_AmbientAudioTrigger(++Next, WindIn));

    level_audio_trigger_desc Ambient = Music;
    Ambient.Name = "CaveMouthAmbience";
    Ambient.RedToGreen = Ambient.GreenToRed = level_audio_block_desc();
    Ambient.RedToGreen.Track = "SFX_Hamlet_Drip";
    Ambient.GreenToRed.Track = "SFX_Hamlet_Wind";
    Ambient.RedToGreen.FadeOutTime = Ambient.GreenToRed.FadeOutTime = 0.5;
    Town.Objects.push_back(level_AmbientAudioTrigger(++Next, Ambient));
    // A step further in the drips grow quieter; back out, full again.
    level_audio_trigger_desc Hush = Ambient;
    Hush.Name = "CaveMouthHush";
    Hush.Pos = {0, 100, 265};
    Hush.RedToGreen.ActionType = Hush.GreenToRed.ActionType = 6; // SET_VOLUME
    Hush.RedToGreen.TargetVolume = 0.5;
    Hush.GreenToRed.TargetVolume = 1.0;
    Hush.RedToGreen.FadeOutTime = Hush.GreenToRed.FadeInTime = 1.0;
    Town.Objects.push_back(level_AmbientAudioTrigger(++Next, Hush));

    // The hearth: its crackle full within 3 m, gone beyond 10 m.
    level_audio_emitter_desc Hearth;
    Hearth.Name = "HearthCrackle";
    Hearth.Pos = {-300, 60, 300};
    Hearth.Playback = 1;
    Hearth.TriggerRadius = 1300;
    Hearth.NearRadius = 300;
    Hearth.FarRadius = 1000;
    Hearth.OffsetRadius = Hearth.MinDelay = Hearth.MaxDelay = 0;
    Hearth.AudioFlags = 0x4 | 0x8;
    Hearth.Sounds = {"SFX_Hamlet_Crackle"};
    Town.Objects.push_back(level_AudioEmitter(++Next, Hearth));
    // Birds round the tree's crown, one call every 1 to 4 s.
    level_audio_emitter_desc Birds;
    Birds.Name = "TreeBirds";
    Birds.Pos = {-520, 350, 250};
    Birds.TriggerRadius = 1400;
    Birds.NearRadius = 300;
    Birds.FarRadius = 1000; // not heard from the start, which the other sounds' tests keep quiet
    Birds.OffsetRadius = 120;
    Birds.MinDelay = 1;
    Birds.MaxDelay = 4;
    Birds.AudioFlags = 0;
    Birds.Sounds = {"SFX_Hamlet_Bird"};
    Town.Objects.push_back(level_AudioEmitter(++Next, Birds));
    // The pond: lapping heard while the camera is within 4.5 m, fading to a fifth over 2 s as it leaves.
    level_audio_emitter_desc Pond;
    Pond.Name = "PondLapping";
    Pond.Pos = {-420, -40, -470};
    Pond.Playback = 2;
    Pond.TriggerRadius = 450;
    Pond.NearRadius = 150;
    Pond.FarRadius = 450;
    Pond.OffsetRadius = Pond.MinDelay = Pond.MaxDelay = 0;
    Pond.FadeTime = 2.0;
    Pond.FadeVolume = 0.2;
    Pond.Sounds = {"SFX_Hamlet_Lap"};
    Town.Objects.push_back(level_AudioEmitter(++Next, Pond));
    return true;
}
} // namespace

static sample_part s_SamplePartPlacedAudio("placedaudio", placedaudio_Build);
