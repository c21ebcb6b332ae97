// The audio manager as the music logic's import sees it in the tool: a
// package a record names opens, empty. The record is judged, not the package
// files ("audiopkg check" judges those).
#pragma once

#include "Support/World/MusicLogic/PlacedAudio.h"

class tool_no_audio : public placed_audio
{
public:
    qstring MakePath(const char* pPackage) override { return qstring(pPackage); }
    s32 LoadPackage(const char*) override { return 1; }
    s32 UnloadPackage(const char*) override { return 0; }
    s32 GetPackageIdentifiers(const char*, qarray<qstring>& List) override
    {
        List.Clear();
        return 1;
    }
    voice_id Play(const char*, s32) override { return 0; }
    void ShowVoiceDebug() override {}
};
