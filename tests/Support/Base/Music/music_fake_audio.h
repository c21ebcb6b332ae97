// A scripted audio manager for the music manager's tests: packages are
// lists of identifiers with a music block built here, voices have a length
// and a play time that a step moves on; a voice ends at its length (or its
// release time) and the voice queued behind it starts then, as the mixer
// does, carrying the time run past the end. Every call is logged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Support/Base/Music/MusicMgr.h"

namespace music_test
{
struct fake_package
{
    std::vector<std::string> Identifiers;
    std::vector<u8> Music; // the whole block (header and records), empty: none
};

struct fake_voice
{
    std::string Name;
    bool bRunning = false;
    f32 Length = 1.0f;
    f32 Time = 0.0f;
    f32 Volume = 1.0f;
    f32 ReleaseTime = 0.0f;
    voice_id Follower = 0;
    voice_id Leader = 0;
    bool bQueuedStart = false; // started by its leader's end, not by Start
};

// A music block: the title, then (intensity, name) records.
inline std::vector<u8> fake_MusicBlock(const std::string& Title, const std::vector<std::pair<int, std::string>>& Tracks)
{
    std::vector<u8> Block(32, 0);
    for(size_t i = 0; i < Title.size() && i < 31; i++)
        Block[i] = (u8)Title[i];
    for(const auto& T : Tracks)
    {
        std::vector<u8> Record(32, 0);
        Record[0] = (u8)T.first;
        for(size_t i = 0; i < T.second.size() && i < 31; i++)
            Record[1 + i] = (u8)T.second[i];
        Block.insert(Block.end(), Record.begin(), Record.end());
    }
    return Block;
}

// Over any door of the audio manager that extends music_audio (the placed
// audio's adds 3D voices and the listener).
template <class Base>
class fake_audio_of : public Base
{
public:
    std::map<std::string, fake_package> Packages; // by package name (the path is the name)
    std::map<std::string, f32> Lengths;           // identifier -> seconds (1.0 when absent)
    std::map<voice_id, fake_voice> Voices;
    std::vector<std::string> Log;
    std::vector<std::string> Loaded;
    voice_id NextId = 1;

    qstring MakePath(const char* pPackage) override { return qstring(pPackage); }
    s32 LoadPackage(const char* pPath) override
    {
        Log.push_back(std::string("load ") + pPath);
        if(!Packages.count(pPath))
            return 0;
        Loaded.push_back(pPath);
        return 1;
    }
    s32 UnloadPackage(const char* pPath) override
    {
        Log.push_back(std::string("unload ") + pPath);
        for(size_t i = 0; i < Loaded.size(); i++)
            if(Loaded[i] == pPath)
            {
                Loaded.erase(Loaded.begin() + (long)i);
                return 1;
            }
        return 0;
    }
    bool IsLoaded(const char* pPath) const
    {
        for(const std::string& s : Loaded)
            if(s == pPath)
                return true;
        return false;
    }
    s32 GetPackageIdentifiers(const char* pPath, qarray<qstring>& List) override
    {
        auto it = Packages.find(pPath);
        if(it == Packages.end())
            return 0;
        for(const std::string& s : it->second.Identifiers)
            List.Append(qstring(s.c_str()));
        return 1;
    }
    const u8* GetPackageMusicData(const char* pPath) override
    {
        auto it = Packages.find(pPath);
        // As the package reader: a block shorter than its header refuses the package.
        return (it == Packages.end() || !IsLoaded(pPath) || it->second.Music.size() < 32) ? nullptr
                                                                                          : it->second.Music.data();
    }
    s32 GetPackageMusicEntries(const char* pPath, const u8** ppFirst) override
    {
        *ppFirst = nullptr;
        const u8* p = GetPackageMusicData(pPath);
        // A block that is not the header and whole records hands out none.
        if(!p || Packages[pPath].Music.size() % 32 != 0)
            return 0;
        const s32 n = (s32)(Packages[pPath].Music.size() - 32) / 32;
        *ppFirst = n ? p + 32 : nullptr;
        return n;
    }
    voice_id Play(const char* pName, s32 bAutoStart) override
    {
        Log.push_back(std::string("play ") + pName);
        const voice_id Id = NextId++;
        fake_voice& v = Voices[Id];
        v.Name = pName;
        v.Length = Lengths.count(pName) ? Lengths[pName] : 1.0f;
        v.bRunning = bAutoStart != 0;
        return Id;
    }
    fake_voice* Find(voice_id Id)
    {
        auto it = Voices.find(Id);
        return it == Voices.end() ? nullptr : &it->second;
    }
    bool Start(voice_id Id) override
    {
        fake_voice* v = Find(Id);
        if(v && !v->bRunning)
        {
            Log.push_back("start " + v->Name);
            v->bRunning = true;
        }
        return v != nullptr;
    }
    // A voice that ends (or is released) lets the voice queued behind it in,
    // with the time it ran past its end.
    void End(voice_id Id, f32 Over)
    {
        fake_voice* v = Find(Id);
        if(!v)
            return;
        const voice_id F = v->Follower;
        Voices.erase(Id);
        if(fake_voice* f = Find(F))
        {
            if(!f->bRunning)
            {
                f->bRunning = true;
                f->bQueuedStart = true;
                f->Time = Over;
            }
            f->Leader = 0;
        }
    }
    bool Release(voice_id Id, f32) override
    {
        fake_voice* v = Find(Id);
        if(v)
        {
            Log.push_back("release " + v->Name);
            End(Id, 0.0f);
        }
        return v != nullptr;
    }
    bool QueueAfter(voice_id First, voice_id Second) override
    {
        fake_voice* a = Find(First);
        if(!a)
            return false;
        a->Follower = Second;
        if(fake_voice* b = Find(Second))
            b->Leader = First;
        return true;
    }
    bool SetVolume(voice_id Id, f32 Volume) override
    {
        fake_voice* v = Find(Id);
        if(v)
            v->Volume = Volume;
        return v != nullptr;
    }
    bool SetReleaseTime(voice_id Id, f32 Seconds) override
    {
        fake_voice* v = Find(Id);
        if(v)
            v->ReleaseTime = Seconds < 0.0f ? 0.0f : Seconds;
        return v != nullptr;
    }
    f32 GetLength(voice_id Id) override
    {
        fake_voice* v = Find(Id);
        return v ? v->Length : 0.0f;
    }
    f32 GetCurrentPlayTime(voice_id Id) override
    {
        fake_voice* v = Find(Id);
        return (v && v->bRunning) ? (v->Time < v->Length ? v->Time : v->Length) : 0.0f;
    }
    bool IsPlaying(voice_id Id) override
    {
        fake_voice* v = Find(Id);
        return v && v->bRunning;
    }
    bool IsStarting(voice_id) override { return false; }
    bool IsReleasing(voice_id) override { return false; }
    bool IsValidVoiceId(voice_id Id) override { return Find(Id) != nullptr; }
    void ShowVoiceDebug() override {}

    // Moves every running voice on by Seconds; voices past their end end.
    void Advance(f32 Seconds)
    {
        std::vector<std::pair<voice_id, f32>> Ended;
        for(auto& [Id, v] : Voices)
        {
            if(!v.bRunning)
                continue;
            v.Time += Seconds;
            const f32 End = v.ReleaseTime > 0.0f && v.ReleaseTime < v.Length ? v.ReleaseTime : v.Length;
            if(v.Time >= End)
                Ended.push_back({Id, v.Time - End});
        }
        for(const auto& [Id, Over] : Ended)
            End(Id, Over);
    }

    // The running voices' names.
    std::vector<std::string> Running() const
    {
        std::vector<std::string> Out;
        for(const auto& [Id, v] : Voices)
            if(v.bRunning)
                Out.push_back(v.Name);
        return Out;
    }
};
using fake_audio = fake_audio_of<music_audio>;
} // namespace music_test
