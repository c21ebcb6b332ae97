// The AI manager over any binary field file: the first "Globals" record's AI
// section is imported with the classes the game installs, then stepped,
// offered events, listed (the saved-only pass too), read back by every listed
// path, and written to by paths and values drawn from the input itself; then
// stepped and cleared, and every object the actions made goes.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_plus.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
// Bytes of the input, taken in turn (wrapping), for the writes.
struct aifuzz_bytes
{
    const uint8_t* p;
    size_t n;
    size_t At = 0;
    u32 Next()
    {
        if (!n)
            return 0;
        u32 v = 0;
        for (s32 i = 0; i < 4; i++)
            v = (v << 8) | p[At++ % n];
        return v;
    }
};

void aifuzz_Write(const char* pPath, aifuzz_bytes& B)
{
    static const s32 s_Kinds[] = {PROP_TYPE_INT, PROP_TYPE_FLOAT, PROP_TYPE_BOOL, PROP_TYPE_STRING, PROP_TYPE_ENUM,
                                  PROP_TYPE_ENUM_BY_NAME, PROP_TYPE_FILENAME, PROP_TYPE_OBJECT_REF,
                                  PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, PROP_TYPE_NONE};
    prop_query Q;
    const u32 v = B.Next();
    Q.Kind = s_Kinds[v % (sizeof(s_Kinds) / sizeof(s_Kinds[0]))];
    // Small numbers mostly, so counts and indices land inside the lists too.
    const u32 w = B.Next();
    Q.Data.Int = (w & 0x100) ? static_cast<s32>(w) : static_cast<s32>(w % 8) - 1;
    Q.Data.Float = static_cast<f32>(static_cast<s32>(w % 1000)) / 100.0f;
    Q.Data.Bool = (w & 1) ? TRUE : FALSE;
    Q.Data.Guid = w & 0xFF;
    std::snprintf(Q.Data.Text, sizeof(Q.Data.Text), "%s", (w & 2) ? "NONE" : "TRIGGERS:  ACTIONS: ");
    g_AIManager.SetProperty(pPath, Q);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInstalled = false;
    if (!s_bInstalled)
    {
        s_bInstalled = true;
        aitriggers_InstallLinkClasses();
    }
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return 0;
    bool bFound = false;
    for (s32 Headers = 0; !bFound && Headers < 64 && In.ReadHeader(); Headers++)
        bFound = In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Globals") == 0 && In.GetHeaderValue() > 0 &&
                 In.ReadFields();
    if (!bFound)
        return 0;
    g_AIManager.Clear();
    g_AIManager.OnImport(In);
    In.CloseFile();

    for (s32 i = 0; i < 3; i++)
        g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    for (s32 Type : {s32(MSG_SWITCH_HIT), s32(MSG_CINEMA_ACTION), s32(MSG_QUEST_COMPLETED), s32(8)})
    {
        obj_message M;
        M.type = Type;
        M.guid = 0x51;
        q_strncpy(M.name, "Roar", MESSAGE_NAME_SIZE - 1);
        g_AIManager.SendEvent(&M);
    }

    prop_enum Saved;
    prop_SetSavedOnly(TRUE);
    g_AIManager.EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    prop_enum List;
    g_AIManager.EnumerateProperties(List);
    aifuzz_bytes B{pData, Size};
    for (s32 i = 0; i < List.GetCount() && i < 512; i++)
    {
        prop_query Q;
        g_AIManager.GetProperty(&Q, List[i].Name);
        g_AIManager.SetProperty(List[i].Name, Q);
    }
    for (s32 i = 0; i < List.GetCount() && i < 64; i++)
        aifuzz_Write(List[(B.Next() % static_cast<u32>(List.GetCount()))].Name, B);
    // Paths the listing does not offer: other entries, other letter case, long numbers.
    static const char* const s_Paths[] = {
        "AIManager\\Triggers\\Trigger %u\\Type",    "AIManager\\Actions\\Action %u\\Type",
        "AIManager\\Links\\Link %u\\Trigger Name%u", "AIManager\\Links\\Link %u\\Action Index%u",
        "AIMANAGER\\LINKS\\LINK %u\\TRIGGERCOUNT",  "AIManager\\Links\\LinkCount%u",
        "AIManager\\Actions\\Action %u\\Times Triggered", "AIManager\\Filter Type%u",
    };
    for (s32 i = 0; i < 16; i++)
    {
        char Path[PROP_NAME_SIZE];
        const u32 Pick = B.Next();
        std::snprintf(Path, sizeof(Path), s_Paths[Pick % 8], (Pick >> 8) % 5, (Pick >> 16) % 3);
        aifuzz_Write(Path, B);
        prop_query Q;
        g_AIManager.GetProperty(&Q, Path);
    }
    prop_enum After;
    g_AIManager.EnumerateProperties(After);
    for (s32 i = 0; i < 3; i++)
        g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    g_AIManager.Reset();
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    g_AIManager.Clear();
    // What the actions made (pickups and their glows) goes with the input.
    levelfuzz_DestroyObjects();
    return 0;
}
