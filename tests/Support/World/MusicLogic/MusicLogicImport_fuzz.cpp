// Fuzz target: music logic level records (a binary field file whose first
// table holds MusicLogic records) through the object's import, on a scripted
// audio manager (packages named by the record load when they are the
// sample's names), then 100 logic steps of the music logic and the music
// manager (the player dies for a second now and then).
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Music/music_fake_audio.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "q_debug.h"

namespace
{
qbool fuzzmusic_Engaged(object*) { return FALSE; }
guid fuzzmusic_Target(object*) { return 0; }
s32 s_Step = 0;
qbool fuzzmusic_Alive() { return (s_Step / 30) % 3 != 2; } // dies for a second now and then
void fuzzmusic_Health(f32* pHealth, f32* pMax)
{
    *pHealth = static_cast<f32>(100 - s_Step);
    *pMax = 100.0f;
}
qbool fuzzmusic_Position(vector3* p)
{
    *p = vector3(0.0f, 0.0f, 0.0f);
    return TRUE;
}

music_test::fake_audio& fuzzmusic_Audio()
{
    static music_test::fake_audio* s_pAudio = [] {
        auto* p = new music_test::fake_audio;
        const std::pair<const char*, std::vector<std::pair<int, std::string>>> Suites[] = {
            {"AMBIENTOUTDOOR", {{1, "AMB1"}, {2, "AMB2"}}},
            {"COMBAT", {{4, "CMB4"}, {6, "CMB6"}, {9, "CMB9"}}},
            {"COMBATVICTORY", {{5, "WIN"}}},
            {"COMBATLOSS", {{5, "LOSS"}}},
        };
        for (const auto& S : Suites)
        {
            music_test::fake_package P;
            for (const auto& T : S.second)
                P.Identifiers.push_back(T.second);
            P.Music = music_test::fake_MusicBlock(S.first, S.second);
            p->Packages[std::string("MUSIC_") + S.first + ".audiopkg"] = P;
        }
        return p;
    }();
    return *s_pAudio;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return 0;
    static bool s_bReady = [] {
        g_RscMgr.Init();
        static const music_logic_hooks s_Hooks = {fuzzmusic_Engaged, fuzzmusic_Target, fuzzmusic_Alive,
                                                  fuzzmusic_Health, fuzzmusic_Position};
        musiclogic_SetHooks(&s_Hooks);
        return true;
    }();
    (void)s_bReady;
    music_test::fake_audio& Audio = fuzzmusic_Audio();
    Audio.Voices.clear();
    Audio.Loaded.clear();
    g_MusicMgr.Kill();
    g_MusicMgr.SetAudio(&Audio);
    g_MusicMgr.Init();
    if (In.ReadHeader() && In.ReadFields())
    {
        const guid g = g_ObjMgr.CreateObject(MUSIC_LOGIC_TYPE_ID, 0x100000001ull);
        MusicLogic* p = static_cast<MusicLogic*>(g_ObjMgr.LockObject(g));
        if (p)
        {
            p->OnImport(In);
            for (s_Step = 0; s_Step < 100; s_Step++)
            {
                p->OnAdvanceLogic(0.1f);
                g_MusicMgr.OnUpdate(0.1f);
                Audio.Advance(0.1f);
                Audio.Log.clear();
            }
            g_ObjMgr.DestroyObject(g);
        }
    }
    In.CloseFile();
    g_MusicMgr.Kill();
    g_MusicMgr.SetAudio(nullptr);
    return 0;
}
