// Stand-in for the movement controller's steps until they land: the group is
// bound to the animation player, goals are not carried out, nothing is read
// from the level record and no properties are offered.
#include "Support/AI/PhysController.h"

namespace
{
qarray<qstring> s_PhysAnimNames;
}

void PhysController::SetAnimGroup(const char* pGroupName)
{
    if (m_hAnimGroup.IsLocked())
        g_RscMgr.UnlockRHandle(&m_hAnimGroup);
    g_RscMgr.SetRHandleName(&m_hAnimGroup, pGroupName);
    m_AnimPlayer.SetAnimGroup(m_hAnimGroup);
    m_AnimPlayer.SetDirty();
}

void PhysController::Reset() { m_pCurrentAnim = nullptr; }
void PhysController::SyncAnimPlayer() {}
void PhysController::InitTweakables() {}
qbool PhysController::IsFlinching() { return FALSE; }

const qarray<qstring>& PhysController::GetAnimNames()
{
    s_PhysAnimNames.Clear();
    return s_PhysAnimNames;
}

void PhysController::PlayOverrideAnim(NPCAnimInfo* pInfo)
{
    if (pInfo)
        m_pCurrentAnim = pInfo;
}

void PhysController::ProcessGoal() {}
void PhysController::OnImport(bin_in&) {}
void PhysController::EnumerateProperties(prop_enum&) {}
qbool PhysController::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool PhysController::GetProperty(prop_query*, const char*) { return FALSE; }
