// The scripted audio manager of the music tests behind the placed audio's
// door: 3D voices are voices with a position and near and far distances,
// and the listener stands where the test puts it. Every call is logged.
#pragma once

#include <map>

#include "Support/Base/Music/music_fake_audio.h"
#include "Support/World/MusicLogic/PlacedAudio.h"

namespace music_test
{
class placed_fake_audio : public fake_audio_of<placed_audio>
{
public:
    vector3 Listener = vector3(0, 0, 0);
    std::map<voice_id, vector3> Positions;
    std::map<voice_id, std::pair<f32, f32>> Distances;

    voice_id Play3D(const char* pName, const vector3& Position, s32 bAutoStart) override
    {
        const voice_id Id = Play(pName, bAutoStart);
        Positions[Id] = Position;
        return Id;
    }
    bool SetPosition(voice_id Id, const vector3& Position) override
    {
        if(!Find(Id))
            return false;
        Positions[Id] = Position;
        return true;
    }
    bool Set3DDistances(voice_id Id, f32 Near, f32 Far) override
    {
        if(!Find(Id))
            return false;
        Distances[Id] = {Near, Far};
        return true;
    }
    vector3 GetListenerPosition() override { return Listener; }

    // The volume of the voice playing Name, -1 when none plays it.
    f32 VolumeOf(const std::string& Name)
    {
        for(const auto& [Id, v] : Voices)
            if(v.Name == Name && v.bRunning)
                return v.Volume;
        return -1.0f;
    }
    // How many log lines are exactly Line.
    int Count(const std::string& Line) const
    {
        int n = 0;
        for(const std::string& s : Log)
            n += s == Line ? 1 : 0;
        return n;
    }
};
} // namespace music_test
