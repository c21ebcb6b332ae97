// Level-object builder of the music logic (type "MusicLogic"): its record
// with every key its import reads, in the order its export writes them, and
// the object's own keys. Shared by tests, the sample builder and
// `dumkin-data music`.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"

struct level_music_logic_desc
{
    std::string Name = "MusicLogic";
    f64 MinSilenceTime = 15.0, MaxSilenceTime = 30.0, VolumeFadeTime = 4.0;
    std::string MusicLevelFile = "NO_MUSIC_LEVEL_FILE", MusicLevelName;
    std::string DefaultSuite, DefaultTrack;
    std::string DefaultStateName = "STATE_AMBIENT";
    s32 DefaultState = 1;
    std::vector<std::string> Packages; // "AudioPackage%02d", loaded at once by the import
    f64 MinCombatThreshold = 10.0, MaxCombatThreshold = 50.0, MinCombatTimeForStinger = 10.0;
    std::vector<std::pair<std::string, f64>> Threats; // creature-type name and its threat value
};

level_fixture_object level_MusicLogic(u64 Guid, const level_music_logic_desc& D);

// One action block of a music or ambient audio trigger (the defaults of a new trigger).
struct level_audio_block_desc
{
    s32 ActionType = 0, SwitchType = 0;
    std::string Suite = "Choose a Suite", Track = "Choose a Track", DefaultState = "NONE SELECTED";
    s32 UseAsDefault = 0, Intensity = 1, LoopCount = 0;
    f64 FadeOutTime = 0.0, FadeInTime = 0.0;
    f64 TargetVolume = 1.0; // the ambient trigger's only
};

// A music trigger ("MusicTrigger") or ambient audio trigger
// ("AmbientAudioTrigger"): the plane through Pos with its normal along the
// local +Z (OrientDeg in degrees), a box of half size Half.
struct level_audio_trigger_desc
{
    std::string Name = "MusicTrigger";
    std::array<f64, 3> Pos = {0, 0, 0}, Half = {50, 50, 50}, OrientDeg = {0, 0, 0};
    bool bSingleShot = false;
    level_audio_block_desc RedToGreen, GreenToRed;
};
level_fixture_object level_MusicTrigger(u64 Guid, const level_audio_trigger_desc& D);
level_fixture_object level_AmbientAudioTrigger(u64 Guid, const level_audio_trigger_desc& D);

// The level's ambient audio manager ("AmbientAudioMgr") on one ambient package.
struct level_ambient_audio_mgr_desc
{
    std::string Name = "AmbientAudioMgr";
    f64 MinSilenceTime = 15.0, MaxSilenceTime = 30.0, VolumeFadeTime = 4.0;
    std::string PackageName; // "AudioPackageName": a file in the "Audio" folder
};
level_fixture_object level_AmbientAudioMgr(u64 Guid, const level_ambient_audio_mgr_desc& D);

// An audio emitter ("AudioEmitter") with its "SoundList" block.
struct level_audio_emitter_desc
{
    std::string Name = "AudioEmitter";
    std::array<f64, 3> Pos = {0, 0, 0};
    f64 TriggerRadius = 1550.0, FarRadius = 1500.0, NearRadius = 300.0, OffsetRadius = 50.0;
    f64 MinDelay = 1.0, MaxDelay = 3.0;
    s32 AudioFlags = 0x4, Playback = 0;
    f64 FadeTime = 0.0, FadeVolume = 0.0;
    u64 AttachedGuid = 0;
    std::array<f64, 3> AttachedOffset = {0, 0, 0};
    std::vector<std::string> Sounds; // "DescriptorName" of each record
};
level_fixture_object level_AudioEmitter(u64 Guid, const level_audio_emitter_desc& D);
