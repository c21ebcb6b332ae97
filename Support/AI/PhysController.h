// PhysController: an NPC's movement and animation controller. It owns the
// NPC's animation player, picks animations by NPC animation type from the
// creature's shared animation set (with substitutes and modes) and carries
// out the goals of the state controller. Owned by its NPC; main thread only.
#pragma once

#include "Support/AI/NPCAnimInfo.h"
#include "Support/Animation/CharAnimPlayer.h"
#include "Support/ObjectMgr/guid.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class bin_in;
class prop_enum;
struct prop_query;
class NPCObject;

enum : u32
{
    PHYS_FLAG_HEAD_TRACKING = 0x4,
    PHYS_FLAG_HAS_ANIM_LIST = 0x1000,
};

class PhysController
{
public:
    explicit PhysController(guid Owner);
    virtual ~PhysController();
    PhysController(const PhysController&) = delete;
    PhysController& operator=(const PhysController&) = delete;

    void SetOwner(NPCObject* pOwner) { m_pOwner = pOwner; }
    NPCObject* GetOwner();

    //---------------------------------------------------------------- animation list and lookups
    // Loads the creature's animation list once per creature type and the group for this NPC.
    void SetupAnimations(qstring ListName);
    // A record of the type in the mode (-1 any, -2 current), with the type's
    // substitutes when bFallback; NULL when none.
    NPCAnimInfo* GetAnimInfoFromType(s32 Type, s32 bFallback, s32 Mode);
    // NULL for NULL, "NONE" and "*"; else the creature's first record of that name.
    NPCAnimInfo* GetAnimInfoFromName(const char* pName);
    static s32 GetAnimTypeIndex(const char* pName);
    // Makes the named animation the creature type's only one of the type.
    void SetAnimForType(const char* pName, s32 Type);
    static void InitStatics();
    static const qarray<qstring>& GetAnimTypeNames();

    //---------------------------------------------------------------- movement and playback
    void SetAnimGroup(const char* pGroupName);
    void Reset();
    void SyncAnimPlayer();
    void InitTweakables();
    qbool IsFlinching();
    const qarray<qstring>& GetAnimNames();
    void PlayOverrideAnim(NPCAnimInfo* pInfo);
    void ProcessGoal();
    void OnImport(bin_in& In);
    void EnumerateProperties(prop_enum& List);
    qbool SetProperty(const char* pName, const prop_query& Value);
    qbool GetProperty(prop_query* pOut, const char* pName);
    NPCAnimInfo* GetCurrentAnim() const { return m_pCurrentAnim; }
    void SetIdleAnim(const char* pName) { m_IdleAnimName = pName ? pName : ""; }
    const qstring& GetIdleAnimName() const { return m_IdleAnimName; }
    char_anim_player* GetAnimPlayer() { return &m_AnimPlayer; }

    guid m_Owner;
    NPCObject* m_pOwner;
    u32 m_Flags;
    s32 m_AnimMode;
    s32 m_MoveType; // 0 walks, 1 flies, 2 climbs
    qstring m_IdleAnimName;
    NPCAnimInfo* m_pCurrentAnim;
    rhandle m_hAnimGroup;
    char_anim_player m_AnimPlayer;
};
