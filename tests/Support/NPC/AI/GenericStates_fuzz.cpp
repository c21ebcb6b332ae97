// Fuzz target: one NPC state record (the first record of a binary field file)
// read by every generic, creature and boss behaviour state at once (the keys of one NPC
// share a namespace), then each state made current and stepped with an enemy
// in reach and hit by pain of every type, then every property of each state
// written with values taken from the input and read back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/AI/ai_fuzz_states.h"
#include "Support/NPC/AI/ai_fuzz_values.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_string.h"

namespace
{
constexpr guid GENERICFUZZ_NPC = 0x0000700000000001ull;
constexpr guid GENERICFUZZ_ENEMY = 0x0000700000000002ull;

void genericfuzz_Properties(AIState* s, ai_fuzz_bytes& B)
{
    prop_enum List;
    s->EnumerateProperties(List);
    // The idle state's patrol points are set by path without being listed.
    qstring Extra[4];
    Extra[0].Format("%s\\Patrol Point Count", s->GetName().Get());
    Extra[1].Format("%s\\Patrol Point %u\\Patrol Point", s->GetName().Get(), B.Next() % 8);
    Extra[2].Format("%s\\Patrol Point %u\\Patrol Pause", s->GetName().Get(), B.Next() % 8);
    Extra[3].Format("%s\\Patrol Point %u\\Animation", s->GetName().Get(), B.Next() % 8);
    const s32 Kinds[4] = {PROP_TYPE_INT, PROP_TYPE_OBJECT_REF, PROP_TYPE_FLOAT, PROP_TYPE_ENUM};
    for (s32 i = 0; i < List.GetCount() + 4; i++)
    {
        const bool bListed = i < List.GetCount();
        const char* pName = bListed ? List[i].Name : Extra[i - List.GetCount()].Get();
        prop_query Q;
        // Mostly the property's own kind, now and then another.
        const u32 v = B.Next();
        Q.Kind = (v & 7) == 0 ? static_cast<s32>(B.Next() % 18) : (bListed ? List[i].Kind : Kinds[i - List.GetCount()]);
        Q.Data.Int = (Q.Kind == PROP_TYPE_INT && (v & 0x100)) ? static_cast<s32>(B.Next() % 200) - 20
                                                             : static_cast<s32>(B.Next());
        const u32 f = B.Next();
        std::memcpy(&Q.Data.Float, &f, sizeof(f));
        Q.Data.Guid = (v & 0x200) ? GENERICFUZZ_ENEMY : (static_cast<guid>(B.Next()) << 32 | B.Next());
        Q.Data.Bool = (v & 0x400) ? TRUE : FALSE;
        std::snprintf(Q.Data.Text, sizeof(Q.Data.Text), "List%u", B.Next() % 3);
        s->SetProperty(pName, Q);
        prop_query Out;
        s->GetProperty(&Out, pName);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    bin_in In;
    if (!aifuzz_OpenStateInput(In, pData, Size, 1u << 16))
        return 0;
    if (!In.ReadHeader() || !In.ReadFields())
    {
        In.CloseFile();
        return 0;
    }
    NPCObject* p = dynamic_cast<NPCObject*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, GENERICFUZZ_NPC)));
    NPCObject* pEnemy =
        dynamic_cast<NPCObject*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, GENERICFUZZ_ENEMY)));
    if (!p || !pEnemy)
        return 0;
    ai_fuzz_bytes B{pData, Size};
    p->SetTeam(2);
    pEnemy->SetTeam(1);
    pEnemy->Move(vector3(static_cast<f32>(B.Next() % 900), 0.0f, static_cast<f32>(B.Next() % 900)), TRUE);
    StateController* pSC = p->GetStateController();
    for (s32 k = 0; k < StateController::GetFactoryKeyCount(); k++)
        if (AIState* s = pSC->CreateState(StateController::GetFactoryKey(k)))
            pSC->AddState(s);
    // One record for every state, as an NPC's import hands its third record on.
    pSC->ReadSettings(In);
    In.CloseFile();
    // Each state current for a while, the enemy sensed on and off.
    for (s32 i = 0; i < pSC->GetStateCount(); i++)
    {
        AIState* s = pSC->GetState(i);
        pSC->SetStateByName(s->GetName().Get());
        for (s32 Step = 0; Step < 40; Step++)
        {
            const u32 v = B.Next();
            p->GetSenseController()->SetSensedGuid((v & 3) ? GENERICFUZZ_ENEMY : 0);
            if ((v & 0x30) == 0x30)
                pSC->PopGoal((v & 0x40) ? TRUE : FALSE);
            if ((v & 0x700) == 0x700)
                s->RequestDefence(static_cast<s32>((v >> 12) % 9));
            if ((v & 0x3000) == 0x3000)
            {
                // Pain of any type, the boss states' filters among its judges.
                PainInfo Pain(GENERICFUZZ_ENEMY, 0.0f, 0.0f, 0.0f, 5.0f, static_cast<f32>((v >> 16) % 40),
                              1.0f, static_cast<s32>((v >> 20) % (PAIN_TYPE_COUNT + 2)));
                Pain.m_BlockResult = static_cast<s32>((v >> 24) % 4);
                pSC->OnPain(GENERICFUZZ_ENEMY, Pain);
            }
            p->GetSenseController()->OnAdvanceLogic(1.0f / 30.0f);
            pSC->OnAdvanceLogic(1.0f / 30.0f);
            if (!pSC->GetCurrentState())
                break;
        }
    }
    for (s32 i = 0; i < pSC->GetStateCount(); i++)
        genericfuzz_Properties(pSC->GetState(i), B);
    pSC->Reset();
    // Every object goes (the markers the senses and the idle state made too).
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    GroupCombatManager::DeleteAll();
    NPCAnimRegistry::Clear();
    return 0;
}
