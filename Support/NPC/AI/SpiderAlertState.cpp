// SpiderAlertState: the alert state's walk to a sound turned into a shot at
// it while the player is unseen.
#include "Support/NPC/AI/SpiderAlertState.h"

#include "Support/Characters/Character/Character.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

// Replaces the alert state's walk towards a sound with a stationary combat idle aimed at the best
// guess while the player is unseen. UpdatePhase lets AlertState decide first and changes only a
// result of moving, so the other alert phases pass through. EnterPhase then queues the action, and
// the shooting phase ends when that action finishes or the alert time runs out.
SpiderAlertState::SpiderAlertState(const char* pName, StateController* pController)
    : aistate_tuned<AlertState>(pName, pController), m_RangedAttackDelay(4.0f), m_DefaultRangedAttackDelay(4.0f)
{
}

const char* SpiderAlertState::GetPhaseName(s32 Phase)
{
    return Phase == SPIDERALERT_SHOOTING ? "Shooting at sound" : AlertState::GetPhaseName(Phase);
}

s32 SpiderAlertState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    m_AlertTimer += Dt;
    s32 p = Proposed;
    if (m_Phase == SPIDERALERT_SHOOTING)
    {
        // Running out of time also drops the alert level to zero; finishing the action first
        // returns to idle with the level and timer kept.
        if (m_AlertTimer >= m_AlertDuration2)
        {
            m_AlertTimer = 0.0f;
            m_AlertLevel = 0;
            p = ALERTSTATE_IDLE;
        }
        else if (pSC && pSC->IsGoalQueueEmpty())
            p = ALERTSTATE_IDLE;
    }
    const s32 r = AlertState::UpdatePhase(Dt, p);
    if (r != ALERTSTATE_MOVING)
        return r;
    object* pPlayer = NPCObject::GetPlayerObject();
    const qbool bUnseen = (pPlayer && pPlayer->IsCharacter() && static_cast<CharacterObject*>(pPlayer)->IsUnseen())
                              ? TRUE
                              : FALSE;
    // Checked on each update that yields moving, so a player who becomes unseen during the walk
    // turns it into shooting.
    return bUnseen ? SPIDERALERT_SHOOTING : r;
}

void SpiderAlertState::EnterPhase(s32 Phase)
{
    if (Phase == SPIDERALERT_SHOOTING)
    {
        NPCObject* pNPC = GetOwnerNPC();
        SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
        // GetBestGuessObject creates the marker if there is none, so the action has a target where
        // possible; without senses the target is 0.
        aistate_QueueAction(GetController(), NPCANIM_COMBAT_IDLE, pSenses ? pSenses->GetBestGuessObject() : 0);
    }
    AlertState::EnterPhase(Phase);
}

aistate_fields SpiderAlertState::Fields()
{
    // The trailing 1 is the number of entries and must grow with the list.
    return {{{"Ranged Attack Delay", "RangedAttackDelay", AISTATE_FIELD_FLOAT, &m_RangedAttackDelay}}, 1};
}
