// Fuzz target: the 34 trigger classes over any binary field file. Each record
// of the file (after its first header) feeds one trigger in turn, of a few
// types from a type the input picks, with an index it picks; the trigger then
// answers polls (in a small world: NPCs, one of them deactivated, a volume, a
// switch, a chest, a cinema), takes messages built from the input, and has
// its properties, listed and unlisted, written with kinds and values from the
// input and read back.
#include "../../../ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "../ai_fuzz_values.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_random.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr guid AITRIGFUZZ_NPC = 0x51;
constexpr guid AITRIGFUZZ_ASLEEP = 0x52;
constexpr guid AITRIGFUZZ_VOLUME = 0x53;
constexpr s32 AITRIGFUZZ_WRITES = 24;
constexpr s32 AITRIGFUZZ_TYPES_PER_INPUT = 4;

const guid s_AITrigFuzzGuids[] = {0, AITRIGFUZZ_NPC, AITRIGFUZZ_ASLEEP, AITRIGFUZZ_VOLUME, 0x0000123400005678ull,
                                  0xABCABCABCABCABC0ull};
const char* const s_AITrigFuzzTexts[] = {"NONE", "Roar", "Patrol", "Stone", "Glinder", "Hammer", "Coin",
                                         "Select Quest ID", "STATE_ATTACK", "Mayor Asks", ""};
template <class T, size_t N> const T& aitrigfuzz_Pick(const T (&a)[N], u32 v) { return a[v % N]; }

void aitrigfuzz_Message(AITrigger& T, ai_fuzz_bytes& B)
{
    obj_message M;
    const u32 v = B.Next();
    M.type = static_cast<s32>(v % 30);
    M.guid = aitrigfuzz_Pick(s_AITrigFuzzGuids, v >> 5);
    M.guid2 = aitrigfuzz_Pick(s_AITrigFuzzGuids, v >> 9);
    const u32 w = B.Next();
    M.param = static_cast<s32>(w % 24) - 2;
    M.index = static_cast<s32>((w >> 5) % 6) - 1;
    M.stateFrom = static_cast<s32>((w >> 8) % 12) - 1;
    M.stateTo = static_cast<s32>((w >> 12) % 12) - 1;
    M.SetName(aitrigfuzz_Pick(s_AITrigFuzzTexts, w >> 16));
    T.OnEvent(M);
}

void aitrigfuzz_Write(AITrigger& T, const char* pPath, s32 ListedKind, ai_fuzz_bytes& B)
{
    const prop_query Q = ai_FuzzQuery(B, ListedKind, s_AITrigFuzzGuids, s_AITrigFuzzTexts);
    T.SetProperty(pPath, Q);
    prop_query Out;
    T.GetProperty(&Out, pPath);
}

void aitrigfuzz_Exercise(AITrigger& T, ai_fuzz_bytes& B)
{
    // Paths the listing may not offer: list members past the counts, aliases, another index.
    static const char* const s_Extra[] = {"NPC %u", "NPCState %u\\NPC", "NPCState %u\\State", "NPC", "State",
                                          "Switch Toggle", "Character", "Action Name", "Animation Name",
                                          "WorldObject Type", "NPCState %u"};
    // One listing kept for the process, made again before each write.
    static prop_enum s_List;
    prop_enum& List = s_List;
    for (s32 i = 0; i < AITRIGFUZZ_WRITES; i++)
    {
        List.Clear();
        T.EnumerateProperties(List);
        const u32 Pick = B.Next();
        char Path[PROP_NAME_SIZE];
        s32 Kind = 0;
        if (List.GetCount() > 0 && (Pick & 3) != 0)
        {
            const prop_enum_entry& E = List[static_cast<s32>((Pick >> 2) % static_cast<u32>(List.GetCount()))];
            std::snprintf(Path, sizeof(Path), "%s", E.Name);
            Kind = E.Kind;
        }
        else
        {
            char Leaf[64];
            std::snprintf(Leaf, sizeof(Leaf), aitrigfuzz_Pick(s_Extra, Pick >> 2), (Pick >> 8) % 70);
            std::snprintf(Path, sizeof(Path), "%s%d\\%s", AITRIGGER_PATH_BASE, T.GetIndex() + ((Pick >> 16) & 1), Leaf);
        }
        aitrigfuzz_Write(T, Path, Kind, B);
        const u32 Do = B.Next();
        if (Do & 1)
            T.IsTriggered(static_cast<f32>(Do >> 8 & 0xFF) / 30.0f);
        if (Do & 2)
            aitrigfuzz_Message(T, B);
        if (Do & 4)
            T.OnAdvanceLogic(1.0f / 30.0f);
        if ((Do & 0x38) == 0x38)
            T.Reset();
    }
    prop_enum Saved;
    prop_SetSavedOnly(TRUE);
    T.EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    T.ValidData();
    T.UsesObject(AITRIGFUZZ_NPC);
    T.UsesQuest(qstring("Mayor Asks"));
    T.UsesInfoOverlay(qstring("Exit"));
}

object* aitrigfuzz_Make(s32 Type, guid Guid)
{
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(Type, Guid));
    if (p)
        p->Move(vector3(0, 0, 0), TRUE);
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 14))
        return 0;
    static bool s_bInstalled = [] {
        aitriggers_Install();
        return true;
    }();
    (void)s_bInstalled;
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return 0;
    ai_fuzz_bytes B{pData, Size};
    q_srand(static_cast<s32>(B.Next() & 0x7FFFFFFF));
    aitrigfuzz_Make(NPC_TYPE_ID, AITRIGFUZZ_NPC);
    if (object* p = aitrigfuzz_Make(NPC_TYPE_ID, AITRIGFUZZ_ASLEEP))
        g_ObjMgr.DeactivateSlot(p->GetSlot());
    if (volume* p = static_cast<volume*>(aitrigfuzz_Make(VOLUME_TYPE_ID, AITRIGFUZZ_VOLUME)))
        p->SetDimensions(vector3(0, 0, 0), 100.0f, 100.0f, 100.0f);

    // A few types an input, from one the input picks: every type is reached
    // across the inputs, each input quickly.
    const ai_trigger_creators& Creators = aimanager_GetTriggerCreators();
    const s32 First = static_cast<s32>(B.Next() % AI_TRIGGER_TYPE_COUNT);
    bool bRecord = In.ReadHeader() && In.ReadFields();
    s32 Made = 0;
    for (s32 k = 0; k < AI_TRIGGER_TYPE_COUNT && Made < AITRIGFUZZ_TYPES_PER_INPUT; k++)
    {
        const s32 Type = (First + k) % AI_TRIGGER_TYPE_COUNT;
        if (!Creators.Create[Type])
            continue;
        Made++;
        AITrigger* pTrigger = Creators.Create[Type](static_cast<s32>(B.Next() % 4));
        if (!pTrigger)
            continue;
        // Each trigger reads the current record; the next one the record after it.
        if (bRecord)
        {
            pTrigger->ReadSettings(In);
            bRecord = In.ReadFields();
        }
        aitrigfuzz_Exercise(*pTrigger, B);
        delete pTrigger;
    }
    In.CloseFile();
    levelfuzz_DestroyObjects();
    GroupCombatManager::DeleteAll();
    NPCAnimRegistry::Clear();
    return 0;
}
