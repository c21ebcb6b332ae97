// The actions on characters' AI, Spawn_NPC and Move_Object.
#include "Support/NPC/AI/Actions/AICharacterActions.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"

#include <cmath>
#include <cstdio>

namespace
{
// The size counts the terminating zero. It is both the limit in the text rows below and the buffer
// size in ActionSpawnNPC::ReadSettings().
constexpr u32 AICHAR_NAME_SIZE = 64; // names of the level data: 63 characters
// A position in the shared list of type names, not a type id. The constructor of ActionMoveObject
// and its property listing both use it.
constexpr s32 AICHAR_MOVE_TYPE_START = 18;

// The action whose properties are being listed: the choice lists that
// depend on its NPC read it (the editor calls on the main thread only).
AIAction* s_pEnumerating = nullptr;

// "NONE" alone: what Set_State and Set_NPCs_Idle_Anim offer without an NPC.
qarray<qstring>& aichar_Fallback()
{
    // Function-local static, so the reference handed to a choice list stays valid after the call.
    static qarray<qstring> s_List;
    return s_List;
}
// Clears and refills the one shared list on each call, so whatever a caller did to it earlier does
// not show up in the next listing.
const qarray<qstring>& aichar_RefillFallback()
{
    qarray<qstring>& L = aichar_Fallback();
    L.Clear();
    L.Append(qstring("NONE"));
    return L;
}
// For choice lists that have nothing to offer, not even "NONE".
const qarray<qstring>& aichar_Empty()
{
    static const qarray<qstring> s_None;
    return s_None;
}

// The environment is looked up at each call, so a set installed later through aiactions_SetEnv()
// is the one that answers.
const qarray<qstring>& aichar_Conversations() { return aiactions_Env().GetConversationNames(); }
// A choice function takes no argument, so the action arrives through s_pEnumerating. Outside a
// listing, or when another action type is being listed, the cast gives null, g stays 0, the lookup
// finds no NPC and the list is "NONE" alone.
const qarray<qstring>& aichar_StateNames()
{
    guid g = 0;
    if (auto* p = dynamic_cast<ActionSetState*>(s_pEnumerating))
        g = p->m_NPC;
    return aiaction_LockNPC(g) ? StateController::GetStateNameList() : aichar_RefillFallback();
}
// Works as aichar_StateNames() does, but offers an empty list instead of "NONE" when the character
// is not an NPC that can be found.
const qarray<qstring>& aichar_GoalStateNames()
{
    guid g = 0;
    if (auto* p = dynamic_cast<ActionSetGoalList*>(s_pEnumerating))
        g = p->m_Character;
    return aiaction_LockNPC(g) ? StateController::GetStateNameList() : aichar_Empty();
}
// The names belong to the chosen NPC's own physics controller, so they differ from NPC to NPC.
// Both the NPC and its controller must exist, otherwise only "NONE" is offered.
const qarray<qstring>& aichar_IdleAnims()
{
    guid g = 0;
    if (auto* p = dynamic_cast<ActionSetIdleAnim*>(s_pEnumerating))
        g = p->m_NPC;
    NPCObject* pNPC = aiaction_LockNPC(g);
    if (pNPC && pNPC->GetPhysController())
        return pNPC->GetPhysController()->GetAnimNames();
    return aichar_RefillFallback();
}

constexpr ai_setting aichar_Text(const char* pKey, const char* pName, const qarray<qstring>& (*Choices)(),
                                 void* (*Field)(void*))
{
    return ai_ChoiceTextSetting(pKey, pName, 0, AICHAR_NAME_SIZE, Choices, Field);
}
// An NPC reference by the non-player characters' attribute bit (kind 16, answered as 16).
constexpr ai_setting aichar_NPCByBit(const char* pKey, const char* pName, void* (*Field)(void*))
{
    return {pKey, pName, AISET_GUID, 16, 16, AISET_USES_OBJECT, aiset_Kinds(15, 16), 0, OBJECT_ATTR_NPC, 0, nullptr,
            Field, 1};
}

const ai_setting s_SetTeamRows[] = {
    ai_ObjectSetting("Action%dCharacterGuid", "TargetCharacter", NPC_TYPE_ID, AI_FIELD(ActionSetTeam, m_Character)),
    ai_IntSetting("Action%dTeam", "Team", 0, AI_FIELD(ActionSetTeam, m_Team)),
};
const ai_setting s_SetConversationRows[] = {
    ai_ObjectSetting("Action%dCharacterGuid", "TargetCharacter", NPC_TYPE_ID,
                     AI_FIELD(ActionSetConversation, m_Character)),
    aichar_Text("Action%dConversationName", "Conversation Name", aichar_Conversations,
                AI_FIELD(ActionSetConversation, m_Conversation)),
};
// The state names depend on the chosen character, while the goal list name is given an empty
// choice list whatever the character is.
const ai_setting s_SetGoalListRows[] = {
    ai_ObjectSetting("Action%dCharacterGuid", "TargetCharacter", NPC_TYPE_ID, AI_FIELD(ActionSetGoalList, m_Character)),
    aichar_Text("Action%dAIStateName", "AIState Name", aichar_GoalStateNames, AI_FIELD(ActionSetGoalList, m_StateName)),
    aichar_Text("Action%dGoalListName", "GoalList Name", aichar_Empty, AI_FIELD(ActionSetGoalList, m_GoalListName)),
    ai_BoolSetting("Action%dOverrideCinematicAnimation", "Override Cinematic Animation", 0,
                   AI_FIELD(ActionSetGoalList, m_bOverrideCinematicAnim)),
};
const ai_setting s_SetStateRows[] = {
    aichar_NPCByBit("Action%dNPC", "NPC", AI_FIELD(ActionSetState, m_NPC)),
    aichar_Text("Action%dState", "State", aichar_StateNames, AI_FIELD(ActionSetState, m_StateName)),
};
const ai_setting s_SetIdleAnimRows[] = {
    ai_ObjectSetting("Action%dNPC", "NPC", NPC_TYPE_ID, AI_FIELD(ActionSetIdleAnim, m_NPC), AISET_USES_OBJECT),
    aichar_Text("Action%dIdleAnim", "IdleAnim", aichar_IdleAnims, AI_FIELD(ActionSetIdleAnim, m_IdleAnim)),
};
const ai_setting s_MoveObjectRows[] = {
    // Listed by the type itself: its restriction is the shared type choice.
    {"Action%dObject", "WorldObject", AISET_GUID, 0, 15, AISET_REQUIRED | AISET_USES_OBJECT, aiset_Kinds(15, 16), 0, 0,
     0, nullptr, AI_FIELD(ActionMoveObject, m_Object), 1},
    ai_ObjectSetting("Action%dVolume", "Volume", VOLUME_TYPE_ID, AI_FIELD(ActionMoveObject, m_Volume)),
    ai_ObjectSetting("Action%dFacing", "Facing", VOLUME_TYPE_ID, AI_FIELD(ActionMoveObject, m_Facing),
                     AISET_USES_OBJECT),
};

qbool aichar_IsNone(const qstring& s) { return q_strcmp(s.Get(), "NONE") == 0 ? TRUE : FALSE; }

// Lists the action's entries with the dependent choice lists reading it.
void aichar_Enumerate(AIAction* pAction, prop_enum& List)
{
    // The choice functions in the tables run inside the call below and read this pointer, so it
    // has to be set first.
    s_pEnumerating = pAction;
    // The qualified name bypasses virtual dispatch. The overrides in ActionSetState and
    // ActionSetIdleAnim call this helper, so a plain pAction->EnumerateProperties(List) would
    // recurse without end.
    pAction->AIAction::EnumerateProperties(List);
    // Cleared at once, so a choice function called later falls back to its default instead of
    // following a pointer to an action that may have been deleted.
    s_pEnumerating = nullptr;
}
} // namespace

// Ties each action type number to the class that implements it. The numbers must stay as they are,
// since they decide which class is made for a given type.
void aiactions_InstallCharacters()
{
    aimanager_SetActionCreator(2, ai_CreateAction<ActionSetTeam>);
    aimanager_SetActionCreator(3, ai_CreateAction<ActionSetConversation>);
    aimanager_SetActionCreator(4, ai_CreateAction<ActionSetGoalList>);
    aimanager_SetActionCreator(11, ai_CreateAction<ActionSpawnNPC>);
    aimanager_SetActionCreator(13, ai_CreateAction<ActionSetState>);
    aimanager_SetActionCreator(15, ai_CreateAction<ActionMoveObject>);
    aimanager_SetActionCreator(23, ai_CreateAction<ActionSetIdleAnim>);
}

//------------------------------------------------------------------------------
ActionSetTeam::ActionSetTeam(s32 Index) : AIAction(Index), m_Character(0), m_Team(0)
{
    // The table is static and shared by the class. Passing this lets its field accessors reach the
    // members of this particular action.
    SetSettings(ai_Settings(s_SetTeamRows), this);
}
ActionSetTeam::~ActionSetTeam() = default;

// The action stores a GUID, not a pointer, and looks the character up at each execution. One that
// no longer exists, or an object that is not a character, makes this a no-op.
void ActionSetTeam::Execute()
{
    qcontext Scope("ActionSetTeam::Execute()");
    if (CharacterObject* p = aiaction_LockCharacter(m_Character))
        p->SetTeam(m_Team);
}

ActionSetConversation::ActionSetConversation(s32 Index) : AIAction(Index), m_Character(0), m_Conversation("NONE")
{
    SetSettings(ai_Settings(s_SetConversationRows), this);
}
ActionSetConversation::~ActionSetConversation() = default;

// Only NPCs have the state controller this needs, hence the stricter lookup than in ActionSetTeam.
// The name is handed on as stored, "NONE" included.
void ActionSetConversation::Execute()
{
    qcontext Scope("ActionSetConversation ::Execute()");
    NPCObject* p = aiaction_LockNPC(m_Character);
    if (p && p->GetStateController())
        p->GetStateController()->SetTriggeredConversation(m_Conversation.Get());
}

ActionSetGoalList::ActionSetGoalList(s32 Index)
    : AIAction(Index), m_Character(0), m_StateName("NONE"), m_GoalListName("NONE"), m_bOverrideCinematicAnim(FALSE)
{
    SetSettings(ai_Settings(s_SetGoalListRows), this);
}
ActionSetGoalList::~ActionSetGoalList() = default;

void ActionSetGoalList::Execute()
{
    qcontext Scope("ActionSetGoalList ::Execute()");
    NPCObject* p = aiaction_LockNPC(m_Character);
    // The state controller is required and the physics controller is not: without the latter the
    // goal list is still set and only the override below is skipped.
    if (!p || !p->GetStateController())
        return;
    p->GetStateController()->SetStateGoalList(m_StateName.Get(), m_GoalListName.Get());
    // Done after the goal list is in place, and only when the option is set. Otherwise the NPC
    // keeps its current physics state.
    if (m_bOverrideCinematicAnim && p->GetPhysController())
        p->GetPhysController()->SetPhysState(PHYS_NONE);
}

qbool ActionSetGoalList::SetProperty(const char* pPath, const prop_query& Query)
{
    // The state type by number: only 1 (the idle states) names a state.
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "AIState") == 0 &&
        (Query.Kind == PROP_TYPE_INT || Query.Kind == PROP_TYPE_ENUM))
    {
        // Other numbers are accepted but leave m_StateName as it was, so TRUE here means the leaf
        // was recognised, not that the state changed.
        if (Query.Data.Int == 1)
            m_StateName = "Idle";
        return TRUE;
    }
    return AIAction::SetProperty(pPath, Query);
}

// The goal list name may stay "NONE": only the character and the state are required.
qbool ActionSetGoalList::ValidData() { return m_Character != 0 && !aichar_IsNone(m_StateName) ? TRUE : FALSE; }

ActionSetState::ActionSetState(s32 Index) : AIAction(Index), m_StateName("NONE"), m_NPC(0)
{
    SetSettings(ai_Settings(s_SetStateRows), this);
}
ActionSetState::~ActionSetState() = default;

// Does nothing when the NPC or its state controller is absent. Whether the name is a real state is
// checked in MissingReferences(), not here.
void ActionSetState::Execute()
{
    qcontext Scope("ActionSetState::Execute()");
    NPCObject* p = aiaction_LockNPC(m_NPC);
    if (p && p->GetStateController())
        p->GetStateController()->SetStateByName(m_StateName.Get());
}

void ActionSetState::MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations,
                                       qarray<qstring>& Out) const
{
    AIAction::MissingReferences(ObjectType, pConversations, Out);
    // "NONE" means that no state was chosen, which ValidData() already rejects, so only a name
    // that was filled in and matches no state is reported.
    if (!aichar_IsNone(m_StateName) && !StateController::IsStateName(m_StateName.Get()))
        Out.Append(qstring(qfs("Action%dState names state \"%s\", which no behaviour state has: the action does nothing",
                               m_Index, q_printable(m_StateName.Get()).Get())
                               .Get()));
}

// Overridden only to go through aichar_Enumerate(), without which aichar_StateNames() could not
// see this action's NPC.
void ActionSetState::EnumerateProperties(prop_enum& List) { aichar_Enumerate(this, List); }
qbool ActionSetState::ValidData() { return m_NPC != 0 && !aichar_IsNone(m_StateName) ? TRUE : FALSE; }

ActionSetIdleAnim::ActionSetIdleAnim(s32 Index) : AIAction(Index), m_IdleAnim("NONE"), m_NPC(0)
{
    SetSettings(ai_Settings(s_SetIdleAnimRows), this);
}
ActionSetIdleAnim::~ActionSetIdleAnim() = default;

// Needs just the NPC itself: no controller is checked here, unlike in the state actions above.
void ActionSetIdleAnim::Execute()
{
    if (NPCObject* p = aiaction_LockNPC(m_NPC))
        p->SetIdleAnim(m_IdleAnim.Get());
}

void ActionSetIdleAnim::EnumerateProperties(prop_enum& List) { aichar_Enumerate(this, List); }
qbool ActionSetIdleAnim::ValidData() { return m_NPC != 0 && !aichar_IsNone(m_IdleAnim) ? TRUE : FALSE; }

//------------------------------------------------------------------------------
// Spawn_NPC

namespace
{
constexpr s32 AISPAWN_MAX = AIACTION_MAX_LIST;

// The spawn field a leaf names ("NPC", "Location", "Facing", "Animation"): 0 to 3, else -1.
s32 aispawn_Field(const char* pLeaf)
{
    // The order is a contract. aispawn_Store() treats 0 to 2 as references and 3 as text, and the
    // switch in ActionSpawnNPC::GetProperty() uses the same numbers, so a new field means changing
    // all three places.
    static const char* const s_Names[] = {"NPC", "Location", "Facing", "Animation"};
    // The test of pLeaf in the loop condition makes a null leaf return -1 before any comparison.
    for (s32 i = 0; pLeaf && i < 4; i++)
        if (q_strcmp(pLeaf, s_Names[i]) == 0)
            return i;
    return -1;
}

// Stores a query in field F of a spawn when the kind fits; FALSE otherwise.
qbool aispawn_Store(ai_spawn& S, s32 F, const prop_query& Q)
{
    // Fields 0 to 2 hold GUIDs, and both reference kinds are accepted for them. The caller must
    // pass an F from 0 to 3, because anything from 3 up is stored as the animation.
    if (F < 3)
    {
        if (Q.Kind != PROP_TYPE_OBJECT_REF && Q.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        guid& G = F == 0 ? S.NPC : (F == 1 ? S.Location : S.Facing);
        G = Q.Data.Guid;
        return TRUE;
    }
    if (Q.Kind != PROP_TYPE_ENUM_BY_NAME && Q.Kind != PROP_TYPE_STRING && Q.Kind != PROP_TYPE_FILENAME)
        return FALSE;
    S.Animation = Q.Data.Text;
    // Keeps the name within what ReadSettings() can read back into its buffer: a text of 70
    // characters is cut to its first 63.
    if (S.Animation.GetLength() > static_cast<s32>(AICHAR_NAME_SIZE) - 1)
        S.Animation = S.Animation.Left(static_cast<s32>(AICHAR_NAME_SIZE) - 1);
    return TRUE;
}
} // namespace

ActionSpawnNPC::ActionSpawnNPC(s32 Index) : AIAction(Index) {}

// The action owns its spawns through raw pointers. A count of 0 deletes each of them, which the
// list of pointers would not do by itself.
ActionSpawnNPC::~ActionSpawnNPC() { SetSpawnCount(0); }

// The one place where spawns are created and deleted. Each is a separate heap object, so changing
// the count does not move those that stay, and their AnimChoices lists keep their address.
void ActionSpawnNPC::SetSpawnCount(s32 n)
{
    // Bounded before anything is allocated: -3 becomes 0 and 300 becomes 256.
    n = aiaction_BoundCount(n, AISPAWN_MAX, m_Index, "spawns");
    if (n < m_Spawns.GetCount())
    {
        // Going from 5 spawns to 3 copies pointers 0 to 2 into Kept and deletes spawns 3 and 4.
        // Replacing m_Spawns afterwards leaves no deleted pointer in the list.
        qarray<ai_spawn*> Kept;
        for (s32 i = 0; i < m_Spawns.GetCount(); i++)
        {
            if (i < n)
                Kept.Append(m_Spawns[i]);
            else
                delete m_Spawns[i];
        }
        m_Spawns = Kept;
    }
    while (m_Spawns.GetCount() < n)
        m_Spawns.Append(new ai_spawn);
}

// Handles the spawns in list order and independently of each other: an entry whose NPC cannot be
// found is skipped and the rest still run.
void ActionSpawnNPC::Execute()
{
    qcontext Scope("ActionSpawnNPC::Execute()");
    for (s32 i = 0; i < m_Spawns.GetCount(); i++)
    {
        const ai_spawn& S = *m_Spawns[i];
        NPCObject* pNPC = aiaction_LockNPC(S.NPC);
        if (!pNPC)
            continue;
        PhysController* pPhys = pNPC->GetPhysController();
        // The location is optional here. Without it the NPC's move target and initial position
        // stay untouched and the facing object is ignored, but the respawn and the animation still
        // happen.
        if (object* pLocation = aiaction_Lock(S.Location))
        {
            // One copy serves as move target, initial position and the point the yaw is measured
            // from, so the facing is worked out from the spawn location and not from where the NPC
            // stands now.
            const vector3 P = pLocation->GetPosition();
            pNPC->SetMoveTarget(P);
            pNPC->SetInitialPosition(P);
            object* pFacing = aiaction_Lock(S.Facing);
            if (pFacing && pPhys)
                pPhys->SetYawToward(pFacing->GetPosition(), P);
        }
        // Comes after the placement, so that the NPC already has its new initial position when it
        // respawns, and before the animation, which is started on the respawned NPC.
        pNPC->Respawn();
        if (pPhys)
            pPhys->PlayAnim(pPhys->GetAnimInfoFromName(S.Animation.Get()));
    }
}

void ActionSpawnNPC::EnumerateProperties(prop_enum& List)
{
    AIAction::EnumerateProperties(List);
    char Path[PROP_NAME_SIZE];
    std::snprintf(Path, sizeof(Path), "%s%d\\SpawnCount", AIACTION_PATH_BASE, m_Index);
    // The entry gives no upper limit of its own. SetSpawnCount() applies the limit when a value is
    // set.
    List.AddInt(Path, 0x02, 0, -1);
    for (s32 i = 0; i < m_Spawns.GetCount(); i++)
    {
        ai_spawn& S = *m_Spawns[i];
        std::snprintf(Path, sizeof(Path), "%s%d\\Spawn %d", AIACTION_PATH_BASE, m_Index, i);
        List.AddHeader(Path, 0x17, 0);
        std::snprintf(Path, sizeof(Path), "%s%d\\Spawn %d\\NPC", AIACTION_PATH_BASE, m_Index, i);
        List.AddObjectRef(Path, NPC_TYPE_ID, 1, 0, 0);
        std::snprintf(Path, sizeof(Path), "%s%d\\Spawn %d\\Location", AIACTION_PATH_BASE, m_Index, i);
        List.AddObjectRef(Path, VOLUME_TYPE_ID, 1, 0, 0);
        std::snprintf(Path, sizeof(Path), "%s%d\\Spawn %d\\Facing", AIACTION_PATH_BASE, m_Index, i);
        List.AddObjectRef(Path, VOLUME_TYPE_ID, 1, 0, 0);
        // Rebuilt at each listing because the spawn's NPC may have changed since the last one. The
        // list is a member of the spawn, so it still exists after this function returns, which a
        // local one would not.
        S.AnimChoices.Clear();
        NPCObject* pNPC = aiaction_LockNPC(S.NPC);
        if (pNPC && pNPC->GetPhysController())
            S.AnimChoices = pNPC->GetPhysController()->GetAnimNames();
        else
            S.AnimChoices.Append(qstring("NONE"));
        std::snprintf(Path, sizeof(Path), "%s%d\\Spawn %d\\Animation", AIACTION_PATH_BASE, m_Index, i);
        List.AddEnumByName(Path, S.AnimChoices, 0);
    }
}

qbool ActionSpawnNPC::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (!pLeaf)
        return FALSE;
    // The names without a spawn number fill spawn 0, made when there is none.
    const s32 F = aispawn_Field(pLeaf);
    if (F >= 0)
    {
        // The fields below need a spawn to write into, so an empty list gets its first entry here.
        if (m_Spawns.GetCount() == 0)
            SetSpawnCount(1);
        if (aispawn_Store(*m_Spawns[0], F, Query))
            return TRUE;
        return AIAction::SetProperty(pPath, Query);
    }
    if (q_strcmp(pLeaf, "SpawnCount") == 0 && Query.Kind == PROP_TYPE_INT)
    {
        SetSpawnCount(Query.Data.Int);
        return TRUE;
    }
    const char* pSub = nullptr;
    // Splits a leaf such as "Spawn 12\NPC" into the digits "12" and the field name "NPC", which
    // pSub then points at. Returns 12 if there are more than 12 spawns and -1 if not, or if the
    // leaf has another form.
    const s32 i = [&]() -> s32 {
        if (q_strncmp(pLeaf, "Spawn ", 6) != 0)
            return -1;
        // Takes up to 15 characters and the terminating zero. With a longer number the loop stops
        // before the backslash, and the test after it rejects the leaf.
        char Digits[16];
        s32 n = 0;
        const char* p = pLeaf + 6;
        while (*p && *p != '\\' && n < 15)
            Digits[n++] = *p++;
        Digits[n] = 0;
        if (*p != '\\')
            return -1;
        pSub = p + 1;
        return aiaction_LeafIndex(Digits, "", m_Spawns.GetCount());
    }();
    if (i >= 0)
    {
        // pSub cannot be null here: the only return that can give an index of 0 or more comes
        // after it is set.
        const s32 G = aispawn_Field(pSub);
        if (G >= 0)
            return aispawn_Store(*m_Spawns[i], G, Query);
    }
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionSpawnNPC::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (pOut && pLeaf)
    {
        if (q_strcmp(pLeaf, "SpawnCount") == 0)
        {
            pOut->SetInt(m_Spawns.GetCount());
            return TRUE;
        }
        // Tries the prefix of each spawn in turn instead of parsing the number as SetProperty()
        // does.
        for (s32 i = 0; i < m_Spawns.GetCount(); i++)
        {
            char Prefix[32];
            // The trailing backslash belongs to the comparison: without it "Spawn 1" would also
            // match "Spawn 12\NPC".
            std::snprintf(Prefix, sizeof(Prefix), "Spawn %d\\", i);
            const s32 n = q_strlen(Prefix);
            if (q_strncmp(pLeaf, Prefix, n) != 0)
                continue;
            const ai_spawn& S = *m_Spawns[i];
            // The cases are the indices aispawn_Field() returns. An unknown field leaves the
            // switch, matches no later prefix and ends up at the base class.
            switch (aispawn_Field(pLeaf + n))
            {
            case 0: pOut->SetGuid(S.NPC); return TRUE;
            case 1: pOut->SetGuid(S.Location); return TRUE;
            case 2: pOut->SetGuid(S.Facing); return TRUE;
            case 3: pOut->SetText(PROP_TYPE_ENUM_BY_NAME, S.Animation.Get()); return TRUE;
            default: break;
            }
        }
    }
    return AIAction::GetProperty(pOut, pPath);
}

// At least one spawn is required, and each needs an NPC and a location. Facing and animation are
// optional, and a single incomplete spawn makes the whole action invalid.
qbool ActionSpawnNPC::ValidData()
{
    qcontext Scope("ActionSpawnNPC::ValidData()");
    if (m_Spawns.GetCount() == 0)
        return FALSE;
    for (s32 i = 0; i < m_Spawns.GetCount(); i++)
        if (!m_Spawns[i]->NPC || !m_Spawns[i]->Location)
            return FALSE;
    return TRUE;
}

// The facing object counts as used too, although ValidData() does not require one.
qbool ActionSpawnNPC::UsesObject(guid Guid)
{
    qcontext Scope("ActionSpawnNPC::UsesObject()");
    for (s32 i = 0; i < m_Spawns.GetCount(); i++)
    {
        const ai_spawn& S = *m_Spawns[i];
        if (S.NPC == Guid || S.Location == Guid || S.Facing == Guid)
            return TRUE;
    }
    return FALSE;
}

void ActionSpawnNPC::ReadSettings(bin_in& In)
{
    AIAction::ReadSettings(In);
    char Key[96];
    s32 Count = 0;
    std::snprintf(Key, sizeof(Key), "Action%dSpawnCount", m_Index);
    In.GetS32(Key, Count);
    // Dropping the old spawns first means the new ones start from their defaults. Otherwise a key
    // absent from the data would leave the value of an earlier read in place.
    SetSpawnCount(0);
    SetSpawnCount(Count);
    // Runs to the real number of spawns, not to Count: data that asks for 1000 gets 256, and the
    // entries beyond are not read.
    for (s32 i = 0; i < m_Spawns.GetCount(); i++)
    {
        ai_spawn& S = *m_Spawns[i];
        u64 G = 0;
        // Both numbers go into the key: spawn 0 of action 4 reads "Action4NPCGuid0".
        std::snprintf(Key, sizeof(Key), "Action%dNPCGuid%d", m_Index, i);
        if (In.GetGuid(Key, G))
            S.NPC = G;
        std::snprintf(Key, sizeof(Key), "Action%dLocationGuid%d", m_Index, i);
        if (In.GetGuid(Key, G))
            S.Location = G;
        std::snprintf(Key, sizeof(Key), "Action%dFacingGuid%d", m_Index, i);
        if (In.GetGuid(Key, G))
            S.Facing = G;
        char Text[AICHAR_NAME_SIZE];
        std::snprintf(Key, sizeof(Key), "Action%dAnimation%d", m_Index, i);
        if (In.GetString(Key, Text, sizeof(Text)))
            S.Animation = Text;
    }
}

//------------------------------------------------------------------------------
// Move_Object

aiaction_type_choice& ActionMoveObject::TypeChoice()
{
    // One object for the whole class, so choosing a type on one Move_Object action changes the
    // choice shown on the others.
    static aiaction_type_choice s_Choice;
    return s_Choice;
}

ActionMoveObject::ActionMoveObject(s32 Index) : AIAction(Index), m_Object(0), m_Volume(0), m_Facing(0)
{
    SetSettings(ai_Settings(s_MoveObjectRows), this);
    // This resets the shared selection, so constructing any action of this class puts the type
    // choice back to its start for all of them.
    TypeChoice().Selection = AICHAR_MOVE_TYPE_START;
}
ActionMoveObject::~ActionMoveObject() = default;

void ActionMoveObject::Execute()
{
    object* pObject = aiaction_Lock(m_Object);
    // aiaction_Lock() also returns inactive objects, so they have to be ruled out separately.
    // Nothing is moved or turned in that case.
    if (!pObject || !pObject->IsActive())
        return;
    if (object* pVolume = aiaction_Lock(m_Volume))
    {
        pObject->Move(pVolume->GetPosition(), FALSE);
        // pObject is not null here, so its being equal to g_pWemble also proves that g_pWemble can
        // be used on the next line. The NPC cast after it relies on the type test in the same way.
        if (m_Object == GetPlayerGuid() && pObject == g_pWemble)
            g_pWemble->ForceIdle();
        else if (pObject->GetType() == NPC_TYPE_ID)
            static_cast<NPCObject*>(pObject)->SettleAfterMove();
        // One snap at the camera's next hand-over, as a reset with pop.
        if (m_Object == g_CameraMgr.m_TargetGuid)
            g_CameraMgr.m_Flags |= CAMERA_FLAG_POP;
    }
    // Independent of the volume: an action with only a facing object turns the object where it
    // stands.
    if (object* pFacing = aiaction_Lock(m_Facing))
    {
        // Read after the move, so the direction starts from the object's new position.
        const vector3 D = pFacing->GetPosition() - pObject->GetPosition();
        // The first angle is the pitch, negative for a target higher up, and the second the yaw
        // around y, 0 along +z. For D = (3, 4, 0) the horizontal length is 3, which gives a pitch
        // of -atan2(4, 3), about -0.93, and a yaw of atan2(3, 0), about 1.57. The roll is always
        // 0.
        const radian3 R(-q_atan2(D.y, std::sqrt(D.x * D.x + D.z * D.z)), q_atan2(D.x, D.z), 0.0f);
        pObject->OnRotate(&R);
    }
}

// Calls EnumerateBaseProperties() and lists the table itself, instead of using
// AIAction::EnumerateProperties(), so that the type choice can stand between the two.
void ActionMoveObject::EnumerateProperties(prop_enum& List)
{
    // The base's entries, the type choice, the object restricted to the
    // chosen type (to no type while the choice is outside the list), the table.
    EnumerateBaseProperties(List);
    aiaction_EnumerateTypeChoice(List, m_Index, TypeChoice(), AICHAR_MOVE_TYPE_START, "WorldObject Type", "WorldObject");
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionMoveObject::SetProperty(const char* pPath, const prop_query& Query)
{
    // The result has three values: -1 means the leaf is not the type entry and the base class gets
    // its turn, while 0 (refused) and 1 (stored) are final. A refused value therefore does not
    // reach the base class.
    const s32 r = aiaction_SetTypeChoice(TypeChoice(), ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index),
                                         "WorldObject Type", Query);
    if (r >= 0)
        return r > 0 ? TRUE : FALSE;
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionMoveObject::GetProperty(prop_query* pOut, const char* pPath)
{
    // The type entry belongs to the class-wide choice and has no row in the settings table, so it
    // is answered here before the base class is asked.
    if (aiaction_GetTypeChoice(TypeChoice(), pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "WorldObject Type"))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}
