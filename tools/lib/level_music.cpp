#include "level_music.h"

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
    F.push_back(level_FieldInt("AudioPackageCount", static_cast<s32>(D.Packages.size())));
    for (size_t i = 0; i < D.Packages.size(); i++)
    {
        char Key[32];
        std::snprintf(Key, sizeof(Key), "AudioPackage%02d", static_cast<int>(i));
        F.push_back(level_FieldString(Key, D.Packages[i]));
    }
    F.push_back(level_FieldFloat("m_MinCombatThreshold", D.MinCombatThreshold));
    F.push_back(level_FieldFloat("m_MaxCombatThreshold", D.MaxCombatThreshold));
    F.push_back(level_FieldFloat("m_MinCombatTimeForStinger", D.MinCombatTimeForStinger));
    F.push_back(level_FieldInt("NPCThreatTypeCount", static_cast<s32>(D.Threats.size())));
    for (size_t i = 0; i < D.Threats.size(); i++)
        F.push_back(level_FieldString("NPCThreatType" + std::to_string(i), D.Threats[i].first));
    for (const auto& T : D.Threats)
        F.push_back(level_FieldFloat("NPCThreat" + T.first, T.second));
    F.push_back(level_FieldString("ObjName", D.Name));
    F.push_back(level_FieldInt("ObjSaveFlag", 1));
    return O;
}
