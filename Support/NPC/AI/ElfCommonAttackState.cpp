// ElfCommonAttackState: the alarm to the post's guards and the level keys.
#include "Support/NPC/AI/ElfCommonAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_plus.h"

void ElfCommonAttackState::Reset()
{
    StateController* pSC = GetController();
    if (pSC)
    {
        // One message for every listed guard, a guard listed twice hears it twice. Param 0: an
        // ally's alarm, taken without a hearing test. A missing or inactive guard is skipped.
        obj_message M;
        M.type = MSG_TARGET_SPOTTED;
        M.guid = pSC->GetOwnerGuid();
        M.guid2 = pSC->GetTargetGuid();
        M.param = 0;
        for (const guid Guard : m_GuardElves)
        {
            obj_message Copy = M;
            g_ObjMgr.SendMessage(Guard, &Copy);
        }
    }
    AttackState::Reset();
}

void ElfCommonAttackState::ReadSettings(bin_in& In)
{
    const s32 Count = aistate_ReadCount(In, "GuardElfCount", GetController());
    for (s32 i = 0; i < Count && static_cast<s32>(m_GuardElves.size()) < AISTATE_MAX_COUNT; i++)
    {
        u64 G = 0;
        if (In.GetGuid(qfs("GuardElf%d", i), G))
            m_GuardElves.push_back(G);
        else
            m_GuardElves.push_back(0);
    }
    aistate_ReadFields(In, Fields(), GetController());
    In.GetF32("AttackTimeoutDuration", m_LoseTargetTime);
    AIState::ReadSettings(In);
}
