// PhysController: the creature's animation list and the animation lookups by
// type (random variants, modes, substitutes) and by name.
#include "Support/NPC/AI/PhysController.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/AnimRequests.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cstring>

namespace
{
// Gives each NPC its animation records from a set that the registry keeps per creature type.
// SetupAnimations reads the list when the type has no set yet; later controllers of the type reuse
// that set and take only the group and the idle name from it. Lookups by type then try the stored
// idle name, a random record of the type and last the substitutes. Because the records are shared,
// a change made by SetAnimForType reaches every NPC of the type, while the idle name belongs to
// one controller. InitStatics has to run before GetAnimTypeNames returns any names.
qarray<qstring> s_PhysAnimTypeNames;

// List names come from the creature table: a name that would leave the data
// folder or make a path of its own is refused.
qbool phys_IsPlainName(const char* pName)
{
    // An empty name is refused as well. The callers log a refusal only when the name has a length,
    // so an absent name stays silent.
    if (!pName || !pName[0])
        return FALSE;
    if (std::strstr(pName, "..") || pName[0] == '/' || pName[0] == '\\' || std::strchr(pName, ':'))
        return FALSE;
    return TRUE;
}
} // namespace

NPCObject* PhysController::GetOwner()
{
    if (!m_pOwner)
    {
        // A failed lookup, or an object of another type, leaves the pointer null and is tried
        // again at the next call, so callers must test the result. Once found, the pointer is kept
        // and the guid is not looked up again.
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Owner);
        if (p && p->GetType() == NPC_TYPE_ID)
            m_pOwner = static_cast<NPCObject*>(p);
    }
    return m_pOwner;
}

void PhysController::InitStatics()
{
    qcontext Scope("PhysController::InitStatics");
    // Clearing first lets a second call rebuild the same list. Names go in from type 0 upward, so
    // the index in the list is the type number.
    s_PhysAnimTypeNames.Clear();
    for (s32 i = 0; i < NPCANIM_TYPE_COUNT; i++)
        s_PhysAnimTypeNames.Append(qstring(npcanim_GetTypeName(i)));
}

const qarray<qstring>& PhysController::GetAnimTypeNames() { return s_PhysAnimTypeNames; }

s32 PhysController::GetAnimTypeIndex(const char* pName) { return npcanim_GetTypeIndex(pName); }

void PhysController::SetupAnimations(qstring ListName)
{
    qcontext Scope("PhysController::SetupAnimations");
    // "NONE" returns before anything is changed: flag, current animation and group stay as they
    // were.
    if (std::strcmp(ListName.Get(), "NONE") == 0)
        return;
    m_Flags |= PHYS_FLAG_HAS_ANIM_LIST;
    NPCObject* pOwner = GetOwner();
    const s32 CreatureType = pOwner ? pOwner->GetCreatureType() : 0;

    NPCAnimSet* pSet = NPCAnimRegistry::FindSet(CreatureType);
    if (!pSet)
    {
        pSet = new NPCAnimSet;
        pSet->SetCreatureType(CreatureType);
        if (phys_IsPlainName(ListName.Get()))
        {
            qstring File;
            File.Format("AI/%sAnims.Info", ListName.Get());
            rhandle h;
            g_RscMgr.SetRHandleName(&h, File.Get());
            text_in* pIn = static_cast<text_in*>(g_RscMgr.LockRHandle(&h));
            if (pIn)
            {
                // Rewound before the parse so that it starts at the top wherever the read position
                // stood, and again afterwards so that the next reader finds it there.
                pIn->Rewind();
                npcanim_ReadList(*pIn, *pSet, File.Get());
                pIn->Rewind();
                g_RscMgr.UnlockRHandle(&h);
            }
            else
                q_DebugMsg("PhysController::SetupAnimations: no animation list \"%s\"\n", File.Get());
            g_RscMgr.ReleaseRHandle(&h);
        }
        else if (ListName.GetLength() > 0)
            q_DebugMsg("PhysController::SetupAnimations: animation list name \"%s\" refused\n",
                       q_printable(ListName.Get()).Get());
        // Registered even when empty, so the file is not read again for the type.
        NPCAnimRegistry::AddSet(pSet);
    }

    m_pCurrentAnim = nullptr;
    const qstring FileName = pSet->GetFileName();
    if (phys_IsPlainName(FileName.Get()))
    {
        qstring Group;
        Group.Format("Characters/%sAnims.charanim", FileName.Get());
        SetAnimGroup(Group.Get());
    }
    else if (FileName.GetLength() > 0)
        q_DebugMsg("PhysController::SetupAnimations: animation group name \"%s\" (AnimFileName of \"%s\") refused\n",
                   q_printable(FileName.Get()).Get(), q_printable(ListName.Get()).Get());
    if (HasHeadTrackingAnim())
        SetupHeadTracking();
    // GetAnimInfoFromType tries this name first, so idle requests keep to one record instead of a
    // random pick.
    if (NPCAnimInfo* pIdle = pSet->FindAnimByType(NPCANIM_IDLE, NPCANIM_MODE_ANY))
        m_IdleAnimName = pIdle->m_Name;
}

NPCAnimInfo* PhysController::GetAnimInfoFromType(s32 Type, s32 bFallback, s32 Mode)
{
    qcontext Scope("PhysController::GetAnimInfoFromType");
    NPCObject* pOwner = GetOwner();
    const s32 CreatureType = pOwner ? pOwner->GetCreatureType() : 0;
    // A lookup with substitutes is a request to play: noted for the
    // automated runs' report, answered when the group holds the animation.
    auto Answer = [this, pOwner, Type, bFallback](NPCAnimInfo* p) {
        if (bFallback && animreq_IsRecording())
        {
            anim_group* pGroup = GetAnimPlayer() ? GetAnimPlayer()->GetAnimGroup() : nullptr;
            animreq_Note(ANIMREQ_BY_TYPE, pOwner ? pOwner->GetAnimListName().Get() : "", npcanim_GetTypeName(Type),
                         p && pGroup && pGroup->FindAnimIndex(p->m_Name) >= 0);
        }
        return p;
    };
    if (Mode == NPCANIM_MODE_CURRENT)
        Mode = m_AnimMode;
    // The stored idle name wins over the mode; only when no record has that name does the pick by
    // mode follow.
    if (Type == NPCANIM_IDLE && m_IdleAnimName.GetLength() > 0)
        if (NPCAnimInfo* p = NPCAnimRegistry::FindAnimByName(CreatureType, m_IdleAnimName.Get()))
            return Answer(p);
    if (NPCAnimInfo* p = NPCAnimRegistry::PickRandomAnim(CreatureType, Type, Mode))
        return Answer(p);
    if (!bFallback)
        return nullptr;
    s32 Count = 0;
    const s32* pList = npcanim_GetSubstitutes(Type, &Count);
    // Substitutes are asked for without substitutes of their own, so the search goes one level
    // deep and cannot loop. It also means that the request is noted once, under the type first
    // asked for.
    for (s32 i = 0; i < Count; i++)
        if (NPCAnimInfo* p = GetAnimInfoFromType(pList[i], 0, Mode))
            return Answer(p);
    return Answer(nullptr);
}

NPCAnimInfo* PhysController::GetAnimInfoFromName(const char* pName)
{
    qcontext Scope("PhysController::GetAnimInfoFromName");
    if (!pName || std::strcmp(pName, "NONE") == 0 || std::strcmp(pName, "*") == 0)
        return nullptr;
    NPCObject* pOwner = GetOwner();
    return NPCAnimRegistry::FindAnimByName(pOwner ? pOwner->GetCreatureType() : 0, pName);
}

void PhysController::SetAnimForType(const char* pName, s32 Type)
{
    NPCObject* pOwner = GetOwner();
    NPCAnimSet* pSet = NPCAnimRegistry::FindSet(pOwner ? pOwner->GetCreatureType() : 0);
    NPCAnimInfo* pNamed = pSet ? pSet->FindAnimByName(pName) : nullptr;
    if (!pNamed)
        return;
    // The records are shared: the change holds for every NPC of the creature type.
    for (s32 i = 0; i < pSet->GetAnimCount(); i++)
        if (pSet->GetAnimByIndex(i)->m_AnimType == Type)
            pSet->GetAnimByIndex(i)->m_AnimType = NPCANIM_SPECIAL;
    // Set after the loop, because the named record may already have this type and would have been
    // turned into a special one with the others.
    pNamed->m_AnimType = Type;
    if (Type == NPCANIM_IDLE)
        m_IdleAnimName = pNamed->m_Name;
}
