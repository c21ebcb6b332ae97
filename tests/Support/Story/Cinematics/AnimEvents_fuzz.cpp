// Fuzz target: animation events made from the input (types among the known
// ones in any case and others, names, counts of integers, floats and strings,
// frames, texts longer than a name buffer) written as an animation group,
// played on three characters' players and a rigid instance's player whose
// owners are missing, through both forms of HandleAllEvents and the upkeep,
// over steps of the input's lengths (forward, wrapping and back); then
// EndCinemaEvents and Kill, and the effects made are destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "anim_writer.h"
#include "event_fuzz_start.h"

namespace
{
u32 evfuzz_Voice = 0;
u32 evfuzz_Play(const char*, const vector3*) { return ++evfuzz_Voice % 4; } // some sounds fail
s32 evfuzz_Result() { return static_cast<s32>(evfuzz_Voice % 5); }         // including codes past the words
bool evfuzz_Release(u32) { return true; }
bool evfuzz_Odd(u32 Voice) { return (Voice & 1) != 0; }
f32 evfuzz_Length(u32 Voice) { return static_cast<f32>(Voice); }
const event_audio_hooks s_EvFuzzAudio = {evfuzz_Play, evfuzz_Result, evfuzz_Release, evfuzz_Odd,
                                         evfuzz_Odd,  evfuzz_Odd,    evfuzz_Length};

struct evfuzz_input
{
    const std::uint8_t* p;
    size_t n;
    u8 Byte() { return n ? (n--, *p++) : 0; }
    std::string Text()
    {
        static const char* const s_Texts[] = {"",        "Step",           "Center of Event", "CENTER OF OBJECT",
                                              "Arrow",   "Forever - Infinite", "GLINDER_SWING", "Line01 with words"};
        const u8 b = Byte();
        if (b < 0xC0)
            return s_Texts[b % 8];
        std::string s(static_cast<size_t>(Byte() % 100), 'a');
        for (char& c : s)
            c = static_cast<char>(Byte() | 1);
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > 4096)
        return 0;
    const std::string& Root = eventfuzz_Start();
    static bool s_bStarted = [] {
        event_SetAudioHooks(&s_EvFuzzAudio);
        g_EventMgr.Init();
        return true;
    }();
    (void)s_bStarted;
    evfuzz_input In{pData, Size};
    static const char* const s_Types[] = {"Pain",         "attached effect", "Unattached Effect", "AUDIO_LOOPED",
                                          "Contact Audio", "Audio_OneShot",  "Projectile",        "Audio_Cinematic",
                                          "Generic",       "Sound",          "Pain "};
    static const char* const s_Names[] = {"", "LIGHTNING_START", "lightening_end", "LIGHTENING_START", "x"};
    animw_group G;
    animkit_Humanoid(G, "fuzz");
    const s32 Frames = 2 + In.Byte() % 40;
    const s32 Anim = animkit_AddAnim(G, "CLIP", ANIMKIT_WALK, Frames, 30, 50.0f);
    std::vector<animw_event>& Events = G.Anims[static_cast<size_t>(Anim)].Events;
    Events.clear();
    const s32 Count = In.Byte() % 24;
    for (s32 e = 0; e < Count; e++)
    {
        animw_event E;
        const u8 t = In.Byte();
        E.Type = t < 0xF0 ? s_Types[t % 11] : In.Text();
        E.Name = s_Names[In.Byte() % 5];
        for (s32 i = In.Byte() % 5; i > 0; i--)
            E.Ints.push_back(static_cast<s32>(static_cast<s8>(In.Byte())) % 60);
        for (s32 i = In.Byte() % 7; i > 0; i--)
            E.Floats.push_back(static_cast<f32>(static_cast<s8>(In.Byte())) / 8.0f);
        for (s32 i = In.Byte() % 3; i > 0; i--)
            E.Vectors.push_back(vector3(static_cast<f32>(In.Byte()), 0.0f, 0.0f));
        for (s32 i = In.Byte() % 4; i > 0; i--)
            E.Strings.push_back(In.Text());
        Events.push_back(E);
    }
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error, nullptr))
        return 0;
    FILE* f = std::fopen((Root + "/fuzz.charanim").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
    rhandle Group;
    g_RscMgr.SetRHandle(&Group, "fuzz.charanim");
    if (Group.GetPointer())
    {
        {
            char_anim_player Players[3];
            simple_anim_player Rigid;
            for (s32 i = 0; i < 3; i++)
            {
                Players[i].SetAnimGroup(Group);
                Players[i].SetAnim(0, 1, 1, 0.0f);
            }
            Rigid.SetAnimGroup(Group);
            Rigid.SetAnim(0, In.Byte() & 1);
            for (s32 Step = 0; Step < 48; Step++)
            {
                const f32 Dt = static_cast<f32>(static_cast<s8>(In.Byte())) / 64.0f;
                for (s32 i = 0; i < 3; i++)
                {
                    vector3 d;
                    f32 Yaw;
                    Players[i].Advance(Dt * static_cast<f32>(i + 1), d, Yaw);
                    g_EventMgr.HandleAllEvents(&Players[i], static_cast<guid>(0x7000 + i), vector3(0, 0, 0),
                                               vector3(0, 0, 100));
                }
                Rigid.Advance(Dt);
                g_EventMgr.HandleAllEvents(&Rigid, static_cast<guid>(0x7100), vector3(0, 0, 0));
                g_EventMgr.OnAdvanceLogic(1.0f / 30.0f);
            }
        }
        g_RscMgr.ReleaseRHandle(&Group);
    }
    g_RscMgr.Unload("fuzz.charanim");
    g_EventMgr.EndCinemaEvents();
    g_EventMgr.Kill();
    g_EventMgr.Init();
    // The effects the events made are objects: the next input starts without them.
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    return 0;
}
