/*
 * Turns plain description structs into the level-object records of a level's music and ambient
 * sound: the music logic, the two kinds of trigger volume, the ambient manager and the sound
 * emitter. Each builder fills a fresh object with named, typed fields in a fixed order and returns
 * it by value, so the builders share no state and can be called in any order. The two trigger
 * builders go through one helper that starts from a plain volume record. Values are copied from
 * the description as they stand, with no range or consistency check here.
 */
#include "level_music.h"

#include "level_world2.h"

#include <cstdio>

level_fixture_object level_MusicLogic(u64 Guid, const level_music_logic_desc& D)
{
    level_fixture_object O;
    O.Type = "MusicLogic";
    O.Guid = Guid;
    std::vector<level_fixture_field>& F = O.Fields;
    F.push_back(level_FieldFloat("MinSilenceTime", D.MinSilenceTime));
    F.push_back(level_FieldFloat("MaxSilenceTime", D.MaxSilenceTime));
    F.push_back(level_FieldFloat("VolumeFadeTime", D.VolumeFadeTime));
    F.push_back(level_FieldString("MusicLevelFile", D.MusicLevelFile));
    F.push_back(level_FieldString("MusicLevelName", D.MusicLevelName));
    F.push_back(level_FieldString("DefaultSuite", D.DefaultSuite));
    F.push_back(level_FieldString("DefaultTrack", D.DefaultTrack));
    F.push_back(level_FieldString("DefaultStateName", D.DefaultStateName));
    F.push_back(level_FieldInt("DefaultState", D.DefaultState));
    // The count comes from the same vector as the loop below, so the two agree; an empty list
    // writes 0 and no package keys.
    F.push_back(level_FieldInt("AudioPackageCount", static_cast<s32>(D.Packages.size())));
    for (size_t i = 0; i < D.Packages.size(); i++)
    {
        char Key[32];
        // The index is padded to two digits: package 3 becomes "AudioPackage03", package 12
        // "AudioPackage12". Even the longest int fits the 32 bytes.
        std::snprintf(Key, sizeof(Key), "AudioPackage%02d", static_cast<int>(i));
        F.push_back(level_FieldString(Key, D.Packages[i]));
    }
    F.push_back(level_FieldFloat("m_MinCombatThreshold", D.MinCombatThreshold));
    F.push_back(level_FieldFloat("m_MaxCombatThreshold", D.MaxCombatThreshold));
    F.push_back(level_FieldFloat("m_MinCombatTimeForStinger", D.MinCombatTimeForStinger));
    // Threats take two passes: first the count and the type names under unpadded indices, then the
    // values.
    F.push_back(level_FieldInt("NPCThreatTypeCount", static_cast<s32>(D.Threats.size())));
    for (size_t i = 0; i < D.Threats.size(); i++)
        F.push_back(level_FieldString("NPCThreatType" + std::to_string(i), D.Threats[i].first));
    // The value's key is built from the type's name, not its index: a first entry {"Wolf", 2.0}
    // gives "NPCThreatType0" = "Wolf" and "NPCThreatWolf" = 2.0. Names must therefore differ, or
    // the same key is written twice.
    for (const auto& T : D.Threats)
        F.push_back(level_FieldFloat("NPCThreat" + T.first, T.second));
    F.push_back(level_FieldString("ObjName", D.Name));
    F.push_back(level_FieldInt("ObjSaveFlag", 1));
    return O;
}

namespace
{
level_fixture_field levelmusic_Vector(const std::string& Name, const std::array<f64, 3>& V)
{
    return level_FieldFloats(Name, {V[0], V[1], V[2]});
}

// The trigger's keys in the order its export writes them; the ambient
// trigger's target volume follows the default state in RedToGreen and comes
// before it in GreenToRed.
level_fixture_object levelmusic_Trigger(u64 Guid, const level_audio_trigger_desc& D, bool bAmbient)
{
    // The volume builder supplies guid, name, place and box; only the type is replaced, and the
    // volume's own fields stay.
    level_fixture_object O = level_Volume(Guid, D.Name, D.Pos, D.Half, D.OrientDeg, "");
    O.Type = bAmbient ? "AmbientAudioTrigger" : "MusicTrigger";
    std::vector<level_fixture_field> F;
    F.push_back(level_FieldInt("SingleShot", D.bSingleShot ? 1 : 0));
    // This order must match the choice of Dir in the loop, or one direction's settings land under
    // the other's keys.
    const level_audio_block_desc* Blocks[2] = {&D.RedToGreen, &D.GreenToRed};
    for (s32 b = 0; b < 2; b++)
    {
        const level_audio_block_desc& B = *Blocks[b];
        const std::string Dir = b == 0 ? "RedToGreen" : "GreenToRed";
        F.push_back(level_FieldInt("TriggerActionType" + Dir, B.ActionType));
        F.push_back(level_FieldInt("SwitchType" + Dir, B.SwitchType));
        F.push_back(level_FieldString("Suite" + Dir, B.Suite));
        F.push_back(level_FieldString("Track" + Dir, B.Track));
        F.push_back(level_FieldInt("UseAsDefault" + Dir, B.UseAsDefault));
        F.push_back(level_FieldInt("DesiredIntensity" + Dir, B.Intensity));
        F.push_back(level_FieldFloat("FadeOutTime" + Dir, B.FadeOutTime));
        F.push_back(level_FieldFloat("FadeInTime" + Dir, B.FadeInTime));
        F.push_back(level_FieldInt("MaxLoopCount" + Dir, B.LoopCount));
        // Here the direction leads the key ("RedToGreenDefaultState"), while the keys above end
        // with it ("SuiteRedToGreen"). A music trigger drops the target volume, so setting it
        // there has no effect.
        const level_fixture_field State = level_FieldString(Dir + "DefaultState", B.DefaultState);
        const level_fixture_field Volume = level_FieldFloat(Dir + "TargetVolume", B.TargetVolume);
        if (!bAmbient)
            F.push_back(State);
        else if (b == 0)
            F.insert(F.end(), {State, Volume});
        else
            F.insert(F.end(), {Volume, State});
    }
    // The trigger's keys go before those of the volume, which is why they are gathered in a
    // separate list: 21 for a music trigger (1 + 2 x 10), 23 for an ambient one (1 + 2 x 11).
    O.Fields.insert(O.Fields.begin(), F.begin(), F.end());
    return O;
}
} // namespace

level_fixture_object level_MusicTrigger(u64 Guid, const level_audio_trigger_desc& D)
{
    return levelmusic_Trigger(Guid, D, false);
}

level_fixture_object level_AmbientAudioTrigger(u64 Guid, const level_audio_trigger_desc& D)
{
    return levelmusic_Trigger(Guid, D, true);
}

// Names a single package under an unnumbered key, unlike the counted list of the music logic.
level_fixture_object level_AmbientAudioMgr(u64 Guid, const level_ambient_audio_mgr_desc& D)
{
    level_fixture_object O;
    O.Type = "AmbientAudioMgr";
    O.Guid = Guid;
    O.Fields = {level_FieldFloat("MinSilenceTime", D.MinSilenceTime),
                level_FieldFloat("MaxSilenceTime", D.MaxSilenceTime),
                level_FieldFloat("VolumeFadeTime", D.VolumeFadeTime),
                level_FieldString("AudioPackageName", D.PackageName),
                level_FieldInt("ObjSaveFlag", 1),
                level_FieldString("ObjName", D.Name)};
    return O;
}

level_fixture_object level_AudioEmitter(u64 Guid, const level_audio_emitter_desc& D)
{
    level_fixture_object O;
    O.Type = "AudioEmitter";
    O.Guid = Guid;
    // The one position fills both "InitialPos" and "Pos", so the two start out equal.
    O.Fields = {levelmusic_Vector("InitialPos", D.Pos),
                level_FieldString("ObjName", D.Name),
                levelmusic_Vector("Pos", D.Pos),
                level_FieldFloat("TriggerRadius", D.TriggerRadius),
                level_FieldFloat("FarRadius", D.FarRadius),
                level_FieldFloat("NearRadius", D.NearRadius),
                level_FieldFloat("OffsetRadius", D.OffsetRadius),
                level_FieldFloat("MinDelay", D.MinDelay),
                level_FieldFloat("MaxDelay", D.MaxDelay),
                level_FieldInt("AudioFlags", D.AudioFlags),
                level_FieldInt("Playback", D.Playback),
                level_FieldFloat("FadeTime", D.FadeTime),
                level_FieldFloat("FadeVolume", D.FadeVolume),
                level_FieldGuid("AttachedGuid", D.AttachedGuid),
                levelmusic_Vector("AttachedOffset", D.AttachedOffset)};
    // Sounds go into a table, one record each in the given order, not into numbered fields; the
    // table is added even when there are none.
    level_fixture_table Sounds;
    Sounds.Name = "SoundList";
    for (const std::string& S : D.Sounds)
        Sounds.Records.push_back({level_FieldString("DescriptorName", S)});
    O.Tables.push_back(Sounds);
    return O;
}
