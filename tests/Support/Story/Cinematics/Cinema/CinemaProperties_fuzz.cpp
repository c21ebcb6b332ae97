// Fuzz target: sequences of editor property writes and reads on a fixture
// cinema (two shots, two sync points, three action slots of the AI, effect
// and music kinds, a participant). Each record of 8 bytes is one operation:
//   byte 0: what to do (even: set, odd: get; every 16th: both lists, every
//           32nd: the saved-only listing), byte 1: the path (from the table
//           below, "%d" filled with byte 2 as a signed index), byte 3: the
//           query's kind (0 to 17), bytes 4-7: the value (integer, float bits,
//           boolean, GUID, or a short text of those bytes).
// After each set, the path is read back; the lists are walked for their
// names at the end, so a slot freed by a resize is never reached again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/Cinema/cinema_fakes.h"
#include <cstdio>

namespace
{
const char* const s_CinPropFuzzPaths[] = {
    "IsCinematic", "Disable Control", "Subtitle In Box", "BypassQueue", "LowPriority", "Has Transition Into Cinema",
    "Has Transition After Cinema", "Letterbox", "Camera Pop At End", "Done", "Repeatable Conversation",
    "Is Death Cinema", "Wemble Invisible", "Skippable", "Force No Weapon", "Force Use Stick", "Force Use Glinder",
    "Initial Shot", "Total Duration", "Num Participants", "Participant %d", "Reset Default Audio Durations",
    "Shots\\Number of Shots", "Number of Shots", "Shots\\Shot %d\\Name", "Shot %d\\Name", "Shots\\Shot %d\\Next Shot",
    "Shot %d\\Skip Shot", "Shots\\Shot %d\\Max Time", "Shot %d\\Time", "Shot %d\\Test Me",
    "Sync Points\\Number of Sync Points", "Number of Sync Points", "Sync Points\\Sync Point %d\\Name",
    "Sync Points\\Sync Point %d\\Type", "Sync Points\\Sync Point %d\\Action", "Sync Points\\Sync Point %d\\Shot",
    "Sync Points\\Sync Point %d\\Offset", "Sync Points\\Sync Point %d\\Offset From End",
    "Sync Points\\Sync Point %d\\Shot Index", "Actions\\Number of Actions", "Number of Actions",
    "Actions\\Action %d\\Name", "Actions\\Action %d\\Type", "Actions\\Action %d\\Sync Point",
    "Actions\\Action %d\\FinishShot", "Actions\\Action %d\\Finish Shot", "Actions\\Action %d\\Ends In Shot",
    "Actions\\Action %d\\Shot", "Actions\\Action %d\\Offset", "Actions\\Action %d\\Duration",
    "Actions\\Action %d\\Done", "Actions\\Action %d\\Sample", "Number of Skip Actions", "SkipActions\\Action %d\\Name",
    "SkipActions\\Action %d\\Type", "SkipActions\\Action %d\\Delete Me", "SkipActions\\Action %d\\Offset",
    "Pre-Cinema Transition\\Fadeout", "Post-Cinema Transition\\Wipeout", "Position\\X", "WorldBBox\\Min",
    "Add Camera Shot", "Shot %d\\Add Action at Shot Start", "Actions\\Action %d\\Add Action In Middle",
    "Actions\\Action %d\\Delete Me", "ObjName"};
constexpr size_t CINPROPFUZZ_PATHS = sizeof(s_CinPropFuzzPaths) / sizeof(s_CinPropFuzzPaths[0]);

prop_query cinpropfuzz_Query(const std::uint8_t* p)
{
    prop_query Q;
    const s32 Kind = p[3] % 18;
    s32 Int;
    std::memcpy(&Int, p + 4, sizeof(Int));
    switch (Kind)
    {
    case 2:
    {
        f32 F;
        std::memcpy(&F, p + 4, sizeof(F));
        Q.SetFloat(F);
        break;
    }
    case 3: Q.SetBool(p[4] & 1 ? TRUE : FALSE); break;
    case 4:
    case 6:
    case 7:
    case 13:
    {
        char Text[5] = {};
        std::memcpy(Text, p + 4, 4);
        Q.SetText(Kind, Text);
        break;
    }
    default: Q.SetInt(Int); break;
    }
    Q.Kind = Kind;
    Q.Data.Guid = static_cast<guid>(static_cast<u32>(Int));
    return Q;
}

void cinpropfuzz_List(cinema* p, qbool bSavedOnly)
{
    prop_SetSavedOnly(bSavedOnly);
    prop_enum List;
    p->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    // Every listed name reads back (what a save or an editor does next).
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        prop_query Q;
        p->GetProperty(&Q, List[i].Name);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > 4096)
        return 0;
    cinema_scene Scene;
    cinema* p = Scene.Make(CINEMA_DEFAULT_FLAGS);
    if (!p)
        return 0;
    cinema_scene::AddShots(p, 2);
    cinema_scene::AddSync(p, 0, 0.0f);
    cinema_scene::AddSync(p, 1, 0.5f, 1, 0, true);
    cinema_scene::AddAction<cinema_ai>(p, CINEMA_ACTION_AI, 0, 0, 1.0f, false);
    cinema_scene::AddAction<cinema_fx>(p, CINEMA_ACTION_FX, 1, 1, 1.0f, false);
    cinema_scene::AddAction<cinema_music>(p, CINEMA_ACTION_MUSIC, 1, 1, 1.0f, false);
    p->m_Participants = {CINFAKE_NPC};
    for (size_t At = 0; At + 8 <= Size; At += 8)
    {
        const std::uint8_t* r = pData + At;
        const char* pTemplate = s_CinPropFuzzPaths[r[1] % CINPROPFUZZ_PATHS];
        char Path[128];
        std::snprintf(Path, sizeof(Path), pTemplate, static_cast<int>(static_cast<std::int8_t>(r[2])));
        if (r[0] % 32 == 31)
            cinpropfuzz_List(p, TRUE);
        else if (r[0] % 16 == 15)
            cinpropfuzz_List(p, FALSE);
        else if (r[0] & 1)
        {
            prop_query Q;
            p->GetProperty(&Q, Path);
        }
        else
        {
            p->SetProperty(Path, cinpropfuzz_Query(r));
            prop_query Q;
            p->GetProperty(&Q, Path);
        }
    }
    cinpropfuzz_List(p, FALSE);
    cinpropfuzz_List(p, TRUE);
    return 0;
}
