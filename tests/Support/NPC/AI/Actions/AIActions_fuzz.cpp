// Fuzz target: installed action types made in turn in a small world (two
// NPCs, one of them deactivated, two volumes, a placed object that is no
// character, a rigid instance, a rope, an effect and an audio emitter) with a quiet stand-in for the services above the actions; its
// properties, listed and unlisted, written with kinds and values taken from
// the input, read back, and the action executed, triggered and stepped
// between the writes. The process starts the managers once; each input makes
// its own world and leaves none of it behind.
#include "../ai_fuzz_values.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/NPC/AI/Actions/AICharacterActions.h"
#include "Support/NPC/AI/Actions/AIObjectActions.h"
#include "Support/NPC/AI/Actions/AIStoryActions.h"
#include "Support/NPC/AI/Actions/AIWorldActions.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Rope/Rope.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_random.h"
#include "q_wstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr guid AIACTFUZZ_NPC = 0x51;
constexpr guid AIACTFUZZ_VOLUME = 0x52;
constexpr guid AIACTFUZZ_FACING = 0x53;
constexpr guid AIACTFUZZ_ASLEEP = 0x54; // a deactivated NPC
constexpr guid AIACTFUZZ_PROP = 0x55;   // a volume standing in for an object that is no character
// The world objects the actions 31 to 52 act on: a rigid instance, a rope, a
// placed effect and an audio emitter.
constexpr guid AIACTFUZZ_INSTANCE = 0x56;
constexpr guid AIACTFUZZ_ROPE = 0x57;
constexpr guid AIACTFUZZ_EFFECT = 0x58;
constexpr guid AIACTFUZZ_EMITTER = 0x59;
constexpr s32 AIACTFUZZ_WRITES = 32;
constexpr s32 AIACTFUZZ_TYPES_PER_INPUT = 4;

// The services above the actions, doing nothing: no cinema runs, no sound plays.
class aiactfuzz_env : public ai_action_env
{
public:
    guid GetActiveCinema() override { return Cinema; }
    void StartCinema(object*) override {}
    s32 PlaySound(const char*) override { return 0; }
    f32 GetLength(s32) override { return 0.0f; }
    void StartSubTitle(const char*, f32, s32) override {}
    void PlaySubTitleKeepPopup(const char*, f32) override {}
    f32 GetHudFadeRate() override { return FadeRate; }
    qwstring GetInfoText(const char* p) override { return qwstring(p ? p : ""); }
    qwstring GetInfoTextAlt(const char* p) override { return qwstring(p ? p : ""); }
    void OpenMessage(const qwchar*, const qwchar*, qbool) override {}
    void SetMessageDuration(f32) override {}
    void OpenTextBox(const qwchar*, const qwchar*) override {}
    void EndLevel() override {}
    const qarray<qstring>& GetInfoStringIds() override { return Ids; }
    const qarray<qstring>& GetConversationNames() override { return Ids; }

    guid Cinema = 0;
    f32 FadeRate = 0.0f;
    qarray<qstring> Ids;
};

void aiactfuzz_Write(AIAction& A, const char* pPath, s32 ListedKind, ai_fuzz_bytes& B)
{
    static const guid s_Guids[] = {0,
                                   AIACTFUZZ_NPC,
                                   AIACTFUZZ_VOLUME,
                                   AIACTFUZZ_FACING,
                                   AIACTFUZZ_ASLEEP,
                                   AIACTFUZZ_PROP,
                                   AIACTFUZZ_INSTANCE,
                                   AIACTFUZZ_ROPE,
                                   AIACTFUZZ_EFFECT,
                                   AIACTFUZZ_EMITTER,
                                   0x0000123400005678ull};
    static const char* const s_Texts[] = {"NONE", "Idle", "Attack", "Coin", "courage", "Health Potion", "Angry",
                                          "NO ANIM", "In Order", "Randomly", "Exit", "Q_MAYOR", ""};
    const prop_query Q = ai_FuzzQuery(B, ListedKind, s_Guids, s_Texts);
    A.SetProperty(pPath, Q);
    prop_query Out;
    A.GetProperty(&Out, pPath);
}

// One action of the type: written, read, executed, triggered and stepped.
// The listing is made again before each write (a count written changes it),
// in one list kept for the process.
void aiactfuzz_Exercise(AIAction& A, aiactfuzz_env& Env, ai_fuzz_bytes& B)
{
    static prop_enum s_List;
    // Entries the listing may not offer: numbered list members past the counts.
    static const char* const s_Extra[] = {"Spawn %u\\NPC",  "Spawn %u\\Animation", "NPC %u",   "Dialog Name %u",
                                          "Cinema %u",      "cinema %u",           "TargetCharacter",
                                          "NPC",            "Type",                "AIState",  "ExecuteDelay"};
    prop_enum& List = s_List;
    for (s32 i = 0; i < AIACTFUZZ_WRITES; i++)
    {
        List.Clear();
        A.EnumerateProperties(List);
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
            std::snprintf(Leaf, sizeof(Leaf), s_Extra[(Pick >> 2) % (sizeof(s_Extra) / sizeof(s_Extra[0]))],
                          (Pick >> 8) % 6);
            std::snprintf(Path, sizeof(Path), "%s%d\\%s", AIACTION_PATH_BASE, A.GetIndex(), Leaf);
        }
        aiactfuzz_Write(A, Path, Kind, B);
        const u32 Do = B.Next();
        Env.Cinema = (Do & 0x10) ? AIACTFUZZ_PROP : 0;
        Env.FadeRate = (Do & 0x20) ? 0.5f : 0.0f;
        // Now and then: every execution of a reward spreads pickups that stay.
        if ((Do & 7) == 0)
            A.Execute();
        else if ((Do & 7) == 1)
        {
            A.Trigger();
            A.OnAdvanceLogic(static_cast<f32>(Do >> 8 & 0xFF) / 30.0f);
        }
    }
    List.Clear();
    A.EnumerateProperties(List);
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        prop_query Q;
        A.GetProperty(&Q, List[i].Name);
    }
    A.ValidData();
    A.UsesObject(AIACTFUZZ_NPC);
    A.UsesQuest(qstring("Q_MAYOR"));
    A.UsesInfoOverlay(qstring("Exit"));
    for (s32 i = 0; i < 2; i++)
        A.Execute();
}

object* aiactfuzz_Make(s32 Type, guid Guid, const vector3& At)
{
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(Type, Guid));
    if (p)
        p->Move(At, TRUE);
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size < 4 || Size > (1u << 12))
        return 0;
    static aiactfuzz_env s_Env;
    static bool s_bReady = [] {
        q_FileInit();
        q_DebugMsgMute(TRUE);
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        aiactions_InstallWorld();
        aiactions_InstallCharacters();
        aiactions_InstallStory();
        aiactions_InstallControls();
        aiactions_SetEnv(&s_Env);
        return true;
    }();
    (void)s_bReady;
    ai_fuzz_bytes B{pData, Size};
    q_srand(static_cast<s32>(B.Next() & 0x7FFFFFFF));
    aiactfuzz_Make(NPC_TYPE_ID, AIACTFUZZ_NPC, vector3(0, 0, 0));
    if (object* p = aiactfuzz_Make(NPC_TYPE_ID, AIACTFUZZ_ASLEEP, vector3(300, 0, 0)))
        p->OnObjectDeactivate();
    for (guid g : {AIACTFUZZ_VOLUME, AIACTFUZZ_FACING, AIACTFUZZ_PROP})
        if (volume* p = static_cast<volume*>(aiactfuzz_Make(VOLUME_TYPE_ID, g, vector3(0, 0, 0))))
        {
            const vector3 At(static_cast<f32>(B.Next() % 600), static_cast<f32>(B.Next() % 300),
                             static_cast<f32>(B.Next() % 600));
            p->SetDimensions(At, 100.0f, 100.0f, 100.0f);
            p->Move(At, TRUE);
        }

    aiactfuzz_Make(RIGID_INSTANCE_TYPE, AIACTFUZZ_INSTANCE, vector3(100, 0, 0));
    aiactfuzz_Make(ROPE_TYPE_ID, AIACTFUZZ_ROPE, vector3(0, 300, 100));
    aiactfuzz_Make(FX_OBJECT_TYPE, AIACTFUZZ_EFFECT, vector3(100, 0, 100));
    aiactfuzz_Make(AUDIO_EMITTER_TYPE_ID, AIACTFUZZ_EMITTER, vector3(200, 0, 100));

    // A few types an input, from one the input picks: every type is reached
    // across the inputs, and an input runs in a fraction of a second.
    const ai_action_creators& Creators = aimanager_GetActionCreators();
    const s32 First = static_cast<s32>(B.Next() % AI_ACTION_TYPE_COUNT);
    s32 Made = 0;
    for (s32 k = 0; k < AI_ACTION_TYPE_COUNT && Made < AIACTFUZZ_TYPES_PER_INPUT; k++)
    {
        const s32 Type = (First + k) % AI_ACTION_TYPE_COUNT;
        if (!Creators.Create[Type])
            continue;
        Made++;
        AIAction* pAction = Creators.Create[Type](static_cast<s32>(B.Next() % 4));
        if (!pAction)
            continue;
        aiactfuzz_Exercise(*pAction, s_Env, B);
        delete pAction;
    }

    // Every object goes (the pickups the rewards spread too), the manager
    // stays started; the player's inventory and quests start afresh.
    levelfuzz_DestroyObjects();
    GroupCombatManager::DeleteAll();
    NPCAnimRegistry::Clear();
    g_WembleInventory.Reset();
    g_WembleInventory.ClearQuestData();
    return 0;
}
