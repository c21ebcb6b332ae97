// The actions on non-player characters' switches, a list of NPCs' drawing,
// the root position and two characters swapping places.
#include "Support/NPC/AI/Actions/AINPCActions.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
// Bounds only what ReadSettings takes from level data; references added through SetProperty are
// held to AIACTION_MAX_LEVEL_LIST instead.
constexpr s32 AINPC_RENDER_MAX = 128; // "Set_NPC_Render" reads at most this many references
// Half a turn in radians, added to a yaw.
constexpr f32 AINPC_FLIP = 3.1415927f;

// The NPC reference of a switch, and its boolean with the kind's flags.
constexpr ai_setting ainpc_Ref(const char* pKey, const char* pName)
{
    // The accessor is built for ActionNPCSwitch and works on an untyped pointer, so these rows fit
    // only that class and the kinds derived from it, which inherit m_NPC and m_bOn.
    return ai_ObjectSetting(pKey, pName, NPC_TYPE_ID, AI_FIELD(ActionNPCSwitch, m_NPC));
}
constexpr ai_setting ainpc_On(const char* pKey, const char* pName, u32 Flags)
{
    return ai_BoolSetting(pKey, pName, Flags, AI_FIELD(ActionNPCSwitch, m_bOn));
}

// Rows in listing order: every switch lists its NPC first (the keys are
// looked up by name, so the order they are read in changes nothing).
const ai_setting s_SensesRows[] = {ainpc_Ref("Action%dNPC", "NPC"), ainpc_On("Action%dDoSenses", "Do Senses", 0x02)};
const ai_setting s_StateRows[] = {ainpc_Ref("Action%dNPC", "NPC"),
                                  ainpc_On("Action%dDoStateController", "Do StateController", 0x02)};
const ai_setting s_PhysRows[] = {ainpc_Ref("Action%dNPC", "NPC"),
                                 ainpc_On("Action%dDoAnimController", "Do AnimController", 0x02)};
const ai_setting s_NPCCollisionRows[] = {ainpc_Ref("Action%dNPC", "NPC"),
                                         ainpc_On("Action%dDoCollision", "Do Collision", 0x02)};
const ai_setting s_RunAIRows[] = {ainpc_Ref("Action%dNPC", "NPC"), ainpc_On("Action%dDoRunAI", "Do RunAI", 0x02)};
const ai_setting s_RenderPropRows[] = {ainpc_Ref("Action%dNPC", "NPC"),
                                       ainpc_On("Action%dDoRenderProp", "Do RenderProp", 0x02)};
// The reference key differs by kind: "InvulnGuid" here, "UrskGuid" and "NPCGuid" in the next two
// tables, "NPC" in those above. Level data is read by these keys, so a changed key no longer finds
// its value.
const ai_setting s_InvulnRows[] = {ainpc_Ref("Action%dInvulnGuid", "Invuln"), ainpc_On("Action%dInvulnOn", "Invuln On", 0)};
const ai_setting s_UrskRows[] = {ainpc_Ref("Action%dUrskGuid", "Ursk"), ainpc_On("Action%dCrossNow", "Ursk Cross", 0)};
const ai_setting s_HealthMeterRows[] = {ainpc_Ref("Action%dNPCGuid", "NPC"), ainpc_On("Action%dActivate", "Activate", 0)};

// Only the boolean has a row. A row leads to a single field, so the list of NPCs is handled by the
// class's own overrides.
const ai_setting s_RenderRows[] = {
    ai_BoolSetting("Action%dDoRender", "Do Render", 0x02, AI_FIELD(ActionSetNPCRender, m_bDoRender)),
};
const ai_setting s_RootRows[] = {
    ai_ObjectSetting("Action%dNPC", "NPC", NPC_TYPE_ID, AI_FIELD(ActionSetNPCRootToPosition, m_NPC)),
    ai_BoolSetting("Action%dDoRootToPosition", "Do RootToPosition", 0x02,
                   AI_FIELD(ActionSetNPCRootToPosition, m_bDoRootToPosition)),
    ai_BoolSetting("Action%dResetRootPosition", "Set Root to Current Position", 0x02,
                   AI_FIELD(ActionSetNPCRootToPosition, m_bResetRootPosition)),
};
// A character reference by the characters' attribute bits, answered as kind 16.
constexpr ai_setting ainpc_Character(const char* pKey, const char* pName, void* (*Field)(void*))
{
    // Accepts both reference kinds, 15 and 16. The restriction is the attribute bits and the type
    // id stays 0, so the choice is not tied to NPC_TYPE_ID as in the other tables.
    return {pKey,  pName, AISET_GUID, 16, 16, AISET_REQUIRED | AISET_USES_OBJECT, aiset_Kinds(15, 16), 0,
            OBJECT_ATTR_CHARACTERS, 0, nullptr, Field, 1};
}
const ai_setting s_SwapRows[] = {
    ainpc_Character("Action%dNPC1", "NPC1", AI_FIELD(ActionSwapCharacters, m_NPC1)),
    ainpc_Character("Action%dNPC2", "NPC2", AI_FIELD(ActionSwapCharacters, m_NPC2)),
    ai_BoolSetting("Action%dDo180Flip", "Do 180 Flip", 0x02, AI_FIELD(ActionSwapCharacters, m_bDo180Flip)),
};

} // namespace

//------------------------------------------------------------------------------
// The switch family

ActionNPCSwitch::ActionNPCSwitch(s32 Index, const ai_settings& Rows, apply_fn Apply)
    : AIAction(Index), m_NPC(0), m_bOn(TRUE), m_Apply(Apply)
{
    // The class overrides nothing but Execute, so listing, reading and checking the two fields all
    // go through this table in the base class.
    SetSettings(Rows, this);
}
ActionNPCSwitch::~ActionNPCSwitch() = default;

// One body serves all nine kinds, since the difference between them sits in m_Apply. The GUID is
// resolved anew at each run, so an NPC that cannot be found now is skipped without a report and
// may still be found next time.
void ActionNPCSwitch::Execute()
{
    qcontext Scope("ActionNPCSwitch::Execute()");
    if (NPCObject* p = aiaction_LockNPC(m_NPC))
    {
        m_Apply(*p, m_bOn);
        aiaction_ReportObject(*this, p);
    }
}

// A lambda without captures converts to the plain function pointer apply_fn. One that captured
// anything would not compile here, so whatever the operation needs must arrive as the NPC or the
// boolean.
ActionSetNPCSenses::ActionSetNPCSenses(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_SensesRows), [](NPCObject& N, qbool b) { N.EnableSenses(b); })
{
}
ActionSetNPCStateControl::ActionSetNPCStateControl(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_StateRows), [](NPCObject& N, qbool b) { N.EnableStateController(b); })
{
}
ActionSetNPCPhysControl::ActionSetNPCPhysControl(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_PhysRows), [](NPCObject& N, qbool b) { N.EnableAnimController(b); })
{
}
ActionSetNPCCollision::ActionSetNPCCollision(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_NPCCollisionRows), [](NPCObject& N, qbool b) { N.EnableCollision(b); })
{
}
ActionSetRunAI::ActionSetRunAI(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_RunAIRows), [](NPCObject& N, qbool b) { N.SetRunAI(b); })
{
}
ActionSetRenderProps::ActionSetRenderProps(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_RenderPropRows), [](NPCObject& N, qbool b) { N.EnableRenderProp(b); })
{
}
ActionSetInvulnerable::ActionSetInvulnerable(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_InvulnRows), [](NPCObject& N, qbool b) { N.SetInvulnerable(b); })
{
}
ActionMakeUrskCrossBridge::ActionMakeUrskCrossBridge(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_UrskRows), [](NPCObject& N, qbool b) { N.SetCrossBridge(b); })
{
}
ActionToggleNPCDrawHealthMeter::ActionToggleNPCDrawHealthMeter(s32 Index)
    : ActionNPCSwitch(Index, ai_Settings(s_HealthMeterRows), [](NPCObject& N, qbool b) { N.EnableHealthMeter(b); })
{
}

//------------------------------------------------------------------------------
// Set_NPC_Render

ActionSetNPCRender::ActionSetNPCRender(s32 Index) : AIAction(Index), m_bDoRender(TRUE)
{
    SetSettings(ai_Settings(s_RenderRows), this);
}
ActionSetNPCRender::~ActionSetNPCRender() = default;

void ActionSetNPCRender::Execute()
{
    qcontext Scope("ActionSetNPCRender::Execute()");
    // A reference that finds no NPC is passed over and the rest of the list is still handled; each
    // NPC found gets its own report.
    for (s32 i = 0; i < m_NPCs.GetCount(); i++)
        if (NPCObject* p = aiaction_LockNPC(m_NPCs[i]))
        {
            p->EnableRender(m_bDoRender);
            aiaction_ReportObject(*this, p);
        }
}

void ActionSetNPCRender::EnumerateProperties(prop_enum& List)
{
    // Only the base properties are listed here, so that the count and the references come before
    // the table's "Do Render", which is added last.
    EnumerateBaseProperties(List);
    aiaction_EnumerateGuids(List, m_Index, m_NPCs, "NPC Count", 0x02, "NPC %d", PROP_TYPE_OBJECT_REF, NPC_TYPE_ID, 3, 0x02);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionSetNPCRender::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // The bare name "NPC" appends, while "NPC " with a number addresses an existing element
    // through aiaction_SetGuids below.
    if (pLeaf && q_strcmp(pLeaf, "NPC") == 0)
    {
        if (!aiaction_IsRef(Query))
            return FALSE;
        // At the bound the list stays as it is and the property still counts as handled.
        if (m_NPCs.GetCount() < AIACTION_MAX_LEVEL_LIST)
            m_NPCs.Append(Query.Data.Guid);
        return TRUE;
    }
    // Three outcomes: negative means the path is not one of the list's and goes on to the base
    // class, 0 means it is but the value was refused, and positive means it was set.
    const s32 r = aiaction_SetGuids(m_NPCs, m_Index, pLeaf, Query, "NPC Count", "NPC ", AIACTION_MAX_LEVEL_LIST);
    if (r >= 0)
        return r > 0 ? TRUE : FALSE;
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionSetNPCRender::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetGuids(m_NPCs, pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "NPC Count", "NPC ",
                          PROP_TYPE_OBJECT_REF))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionSetNPCRender::ValidData() { return aiaction_AllSet(m_NPCs); }
// Needed because the list has no table row, and so no AISET_USES_OBJECT mark by which the base
// class could find these references.
qbool ActionSetNPCRender::UsesObject(guid Guid) { return aiaction_HasGuid(m_NPCs, Guid); }

void ActionSetNPCRender::ReadSettings(bin_in& In)
{
    // Starts from an empty list, so reading twice does not append the second set to the first.
    m_NPCs = qarray<guid>();
    AIAction::ReadSettings(In);
    char Key[96];
    s32 Count = 0;
    std::snprintf(Key, sizeof(Key), "Action%dNPCCount", m_Index);
    In.GetS32(Key, Count);
    Count = aiaction_BoundCount(Count, AINPC_RENDER_MAX, m_Index, "NPCs to draw");
    // Only the references present and set are kept, renumbered from 0.
    for (s32 i = 0; i < Count; i++)
    {
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), "Action%dNPCGuid%d", m_Index, i);
        // Dropping unset references closes the gaps: with a count of 3 and element 1 equal to 0,
        // the list holds two entries and the data's element 2 becomes entry 1.
        if (In.GetGuid(Key, G) && G)
            m_NPCs.Append(G);
    }
}

//------------------------------------------------------------------------------
// Set_NPC_RootToPosition

ActionSetNPCRootToPosition::ActionSetNPCRootToPosition(s32 Index)
    : AIAction(Index), m_bDoRootToPosition(TRUE), m_bResetRootPosition(FALSE), m_NPC(0)
{
    // By default the action turns the flag on without taking the current position as the root,
    // since m_bResetRootPosition starts FALSE.
    SetSettings(ai_Settings(s_RootRows), this);
}
ActionSetNPCRootToPosition::~ActionSetNPCRootToPosition() = default;

void ActionSetNPCRootToPosition::Execute()
{
    qcontext Scope("ActionSetNPCRootToPosition::Execute()");
    if (NPCObject* p = aiaction_LockNPC(m_NPC))
    {
        p->SetRootToPosition(m_bDoRootToPosition, m_bResetRootPosition);
        aiaction_ReportObject(*this, p);
    }
}

//------------------------------------------------------------------------------
// Swap_Characters

ActionSwapCharacters::ActionSwapCharacters(s32 Index) : AIAction(Index), m_bDo180Flip(FALSE), m_NPC1(0), m_NPC2(0)
{
    SetSettings(ai_Settings(s_SwapRows), this);
}
ActionSwapCharacters::~ActionSwapCharacters() = default;

void ActionSwapCharacters::Execute()
{
    qcontext Scope("ActionSwapCharacters::Execute()");
    CharacterObject* p1 = aiaction_LockCharacter(m_NPC1);
    CharacterObject* p2 = aiaction_LockCharacter(m_NPC2);
    // Both characters must be found before anything changes; with one missing, neither is moved.
    if (!p1 || !p2)
        return;
    // Both placements are taken before either character moves.
    const vector3 P1 = p1->GetPosition(), P2 = p2->GetPosition();
    radian3 R1 = p1->GetRotation(), R2 = p2->GetRotation();
    // With the first at x = 10 and the second at x = 50, the first goes to 50 and the second to
    // the saved 10. A position read after this call would already be the new one.
    p1->Move(P2, FALSE);
    p2->Move(P1, FALSE);
    if (m_bDo180Flip)
    {
        // The turn is added to the saved copies, not to the characters. Yaws of 0.5 and 2.0 become
        // about 3.64 and 5.14, so the first character ends at 5.14 and the second at 3.64. The sum
        // is not wrapped here.
        R1.Yaw += AINPC_FLIP;
        R2.Yaw += AINPC_FLIP;
    }
    // The rotations cross over like the positions: each character takes the other's.
    p1->SetRotation(R2);
    p2->SetRotation(R1);
    aiaction_ReportObject(*this, p1);
    // Both references may name the same character. It then keeps its place, turns by half a turn
    // if the flip is set, and is reported once.
    if (p2 != p1)
        aiaction_ReportObject(*this, p2);
}
