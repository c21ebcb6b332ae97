// The actions on effects, audio emitters, rigid instances, ropes, objects'
// collision flags and materials, and the registration of the action types
// 24 to 52.
#include "Support/NPC/AI/Actions/AIObjectActions.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/Actions/AINPCActions.h"
#include "Support/NPC/AI/Actions/AIScreenActions.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Rope/Rope.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
constexpr s32 AIOBJ_COLLISION_TYPE_START = 47; // every constructor's type choice
constexpr s32 AIOBJ_COLLISION_TYPE_BUILT = 18; // the choice once the lists are built
constexpr u32 AIOBJ_NAME_SIZE = 64;            // level-data strings: 63 characters

// Each number is tied to the class that is created for it, so a pair must stay together. The
// numbers are not contiguous: 40 and 45 have no entry in this table. The classes come from three
// headers, since this table also registers the NPC and the screen actions.
const ai_action_registration s_Registrations[] = {
    {24, ai_CreateAction<ActionSetNPCSenses>},
    {25, ai_CreateAction<ActionSetNPCStateControl>},
    {26, ai_CreateAction<ActionSetNPCPhysControl>},
    {27, ai_CreateAction<ActionSetNPCCollision>},
    {28, ai_CreateAction<ActionSetNPCRender>},
    {29, ai_CreateAction<ActionFinishSubQuest>},
    {30, ai_CreateAction<ActionCameraFade>},
    {31, ai_CreateAction<ActionStartFXObject>},
    {32, ai_CreateAction<ActionStopFXObject>},
    {33, ai_CreateAction<ActionStartRigidInstanceAnim>},
    {34, ai_CreateAction<ActionFinishMainQuest>},
    {35, ai_CreateAction<ActionSetRopeLength>},
    {36, ai_CreateAction<ActionSetObjectCollisionFlags>},
    {37, ai_CreateAction<ActionSetInvulnerable>},
    {38, ai_CreateAction<ActionMakeUrskCrossBridge>},
    {39, ai_CreateAction<ActionToggleNPCDrawHealthMeter>},
    {41, ai_CreateAction<ActionSetNPCRootToPosition>},
    {42, ai_CreateAction<ActionSwapCharacters>},
    {43, ai_CreateAction<ActionToggleMaterialAnimation>},
    {44, ai_CreateAction<ActionKillWembleSilently>},
    {46, ai_CreateAction<ActionEnableAudioEmitter>},
    {47, ai_CreateAction<ActionDisableAudioEmitter>},
    {48, ai_CreateAction<ActionSetScreenDistortAmplitude>},
    {49, ai_CreateAction<ActionRigidInstanceHidden>},
    {50, ai_CreateAction<ActionSetRunAI>},
    {51, ai_CreateAction<ActionSetRenderProps>},
    {52, ai_CreateAction<ActionRigidInstanceHoistable>},
};

// The object of that GUID and type id, active or not; NULL otherwise.
object* aiobj_Lock(guid Guid, s32 TypeId)
{
    // The type check is what makes the static_casts in the Execute methods and their lambdas
    // valid. Without it, a GUID naming another kind of object would be used as the wrong class.
    // The null test has to come first, because GetType is called on the result.
    object* p = aiaction_Lock(Guid);
    return p && p->GetType() == TypeId ? p : nullptr;
}

// Shared by the start and the stop action, which differ only in the operation they hand to
// ActionOnObject.
const ai_setting s_FxRows[] = {
    ai_ObjectSetting("Action%dFXObject", "FXObject", FX_OBJECT_TYPE, AI_FIELD(ActionOnObject, m_Object)),
};
const ai_setting s_EmitterRows[] = {
    ai_ObjectSetting("Action%dAudioEmitter", "AudioEmitter", AUDIO_EMITTER_TYPE_ID, AI_FIELD(ActionOnObject, m_Object)),
};
constexpr ai_setting aiobj_Instance()
{
    // ai_ObjectSetting takes no flags, so ai_WithFlags adds 0x02 to the finished row. Both rigid
    // instance switches begin their table with it.
    return ai_WithFlags(ai_ObjectSetting("Action%dRigidInstance", "RigidInstance", RIGID_INSTANCE_TYPE,
                                         AI_FIELD(ActionRigidInstanceSwitch, m_Instance)),
                        0x02);
}
const ai_setting s_HiddenRows[] = {
    aiobj_Instance(),
    ai_BoolSetting("Action%dHidden", "Hidden(TRUE hides, FALSE unhides)", 0x02,
                   AI_FIELD(ActionRigidInstanceSwitch, m_bOn)),
};
const ai_setting s_HoistableRows[] = {
    aiobj_Instance(),
    ai_BoolSetting("Action%dHoistable", "Hoistable", 0x02, AI_FIELD(ActionRigidInstanceSwitch, m_bOn)),
};
// The instances have no row, as they form a list that the class lists, sets and reads itself.
const ai_setting s_AnimRows[] = {
    ai_IntSetting("Action%dAnimIndex", "Anim Index", 0x02, AI_FIELD(ActionStartRigidInstanceAnim, m_AnimIndex)),
    ai_BoolSetting("Action%dLoops", "Loop", 0x02, AI_FIELD(ActionStartRigidInstanceAnim, m_bLoops)),
};
const ai_setting s_ObjectCollisionRows[] = {
    // Listed by the type itself: its restriction is the shared type choice.
    {"Action%dObject", "WorldObject", AISET_GUID, 0, 15, AISET_REQUIRED | AISET_USES_OBJECT, aiset_Kinds(15, 16), 0, 0,
     0, nullptr, AI_FIELD(ActionSetObjectCollisionFlags, m_Object), 1},
    ai_BoolSetting("Action%dCollides", "Collides", 0x02, AI_FIELD(ActionSetObjectCollisionFlags, m_bCollides)),
    ai_BoolSetting("Action%dWembleCollides", "Wemble Collides", 0x02,
                   AI_FIELD(ActionSetObjectCollisionFlags, m_bWembleCollides)),
    ai_BoolSetting("Action%dNPCCollides", "NPC Collides", 0x02, AI_FIELD(ActionSetObjectCollisionFlags, m_bNPCCollides)),
};
// The text takes any kind whose value is a text (4, 6, 7, 13).
constexpr ai_setting aiobj_MaterialName()
{
    // Starts from an ordinary text row and then replaces two of its members, the accepted kinds
    // and the role.
    ai_setting R = ai_TextSetting("Action%dMaterialName", "Material Name", 0, AIOBJ_NAME_SIZE,
                                  AI_FIELD(ActionToggleMaterialAnimation, m_MaterialName));
    // aiset_Kinds takes two kinds at a time, so two results are joined to accept all four.
    R.Accepts = aiset_Kinds(PROP_TYPE_STRING, PROP_TYPE_LAYER_NAME) | aiset_Kinds(PROP_TYPE_RESOURCE, PROP_TYPE_ENUM_BY_NAME);
    R.Role = AISET_REQUIRED;
    return R;
}
const ai_setting s_MaterialRows[] = {
    aiobj_MaterialName(),
    ai_BoolSetting("Action%dEnable", "Enable", 0, AI_FIELD(ActionToggleMaterialAnimation, m_bEnable)),
};

// A list count read from level data: negative as 0, past the bound as the bound.
s32 aiobj_ReadCount(bin_in& In, s32 Index, const char* pWord, s32 Max, const char* pWhat)
{
    // The key is built from the action's index and the word: index 3 with "RopeCount" reads
    // "Action3RopeCount".
    char Key[96];
    std::snprintf(Key, sizeof(Key), "Action%d%s", Index, pWord);
    s32 Count = 0;
    In.GetS32(Key, Count);
    // The bound is applied before the callers loop, so a huge count in the data cannot make them
    // append without limit.
    return aiaction_BoundCount(Count, Max, Index, pWhat);
}

} // namespace

void aiactions_InstallControls() { aiactions_Register(s_Registrations); }

//------------------------------------------------------------------------------
// One object, one operation

ActionOnObject::ActionOnObject(s32 Index, const ai_settings& Rows, s32 TypeId, apply_fn Apply)
    : AIAction(Index), m_Object(0), m_TypeId(TypeId), m_Apply(Apply)
{
    // m_Object is the one field the rows lead to. The type id and the operation are fixed by the
    // derived constructor and are never read from data.
    SetSettings(Rows, this);
}
ActionOnObject::~ActionOnObject() = default;

void ActionOnObject::Execute()
{
    qcontext Scope("ActionOnObject::Execute()");
    // An object that is missing or of another type is skipped without a report; the GUID stays, so
    // a later run tries it again.
    if (object* p = aiobj_Lock(m_Object, m_TypeId))
    {
        m_Apply(*p);
        aiaction_ReportObject(*this, p);
    }
}

// The type id and the cast inside the lambda must name the same class: aiobj_Lock checks against
// the first, and the second relies on that check. Change one and the other has to follow.
ActionStartFXObject::ActionStartFXObject(s32 Index)
    : ActionOnObject(Index, ai_Settings(s_FxRows), FX_OBJECT_TYPE, [](object& O) { static_cast<fx_object&>(O).Start(); })
{
}
ActionStopFXObject::ActionStopFXObject(s32 Index)
    : ActionOnObject(Index, ai_Settings(s_FxRows), FX_OBJECT_TYPE, [](object& O) { static_cast<fx_object&>(O).Stop(); })
{
}
// Enabling and disabling are two action types, so the state is fixed in the lambda and the table
// needs no boolean row.
ActionEnableAudioEmitter::ActionEnableAudioEmitter(s32 Index)
    : ActionOnObject(Index, ai_Settings(s_EmitterRows), AUDIO_EMITTER_TYPE_ID,
                     [](object& O) { static_cast<audio_emitter&>(O).SetEnabled(TRUE); })
{
}
ActionDisableAudioEmitter::ActionDisableAudioEmitter(s32 Index)
    : ActionOnObject(Index, ai_Settings(s_EmitterRows), AUDIO_EMITTER_TYPE_ID,
                     [](object& O) { static_cast<audio_emitter&>(O).SetEnabled(FALSE); })
{
}

//------------------------------------------------------------------------------
// Hide/Unhide and Hoistable

ActionRigidInstanceSwitch::ActionRigidInstanceSwitch(s32 Index, const ai_settings& Rows, qbool bHide)
    : AIAction(Index), m_Instance(0), m_bOn(FALSE), m_bHide(bHide)
{
    // m_bOn starts FALSE, so a new action unhides its instance, or makes it not hoistable, until
    // the boolean is set.
    SetSettings(Rows, this);
}
ActionRigidInstanceSwitch::~ActionRigidInstanceSwitch() = default;

void ActionRigidInstanceSwitch::Execute()
{
    // One Execute serves both types, so the context name is chosen by m_bHide to tell them apart.
    qcontext Scope(m_bHide ? "ActionRigidInstanceHidden::Execute()" : "ActionRigidInstanceHoistable::Execute()");
    // Casting before the test is fine, since a null pointer stays null through static_cast.
    rigid_instance* p = static_cast<rigid_instance*>(aiobj_Lock(m_Instance, RIGID_INSTANCE_TYPE));
    if (!p)
        return;
    if (m_bHide)
    {
        // A hidden instance does not collide; a shown one does.
        p->SetHidden(m_bOn);
        // Collision follows visibility and overwrites any earlier setting. An instance whose
        // collision was switched off by ActionSetObjectCollisionFlags collides again once this
        // action shows it.
        p->SetCollides(m_bOn ? FALSE : TRUE);
    }
    else
        p->SetHoistable(m_bOn);
    aiaction_ReportObject(*this, p);
}

ActionRigidInstanceHidden::ActionRigidInstanceHidden(s32 Index)
    : ActionRigidInstanceSwitch(Index, ai_Settings(s_HiddenRows), TRUE)
{
}
ActionRigidInstanceHoistable::ActionRigidInstanceHoistable(s32 Index)
    : ActionRigidInstanceSwitch(Index, ai_Settings(s_HoistableRows), FALSE)
{
}

//------------------------------------------------------------------------------
// Start Rigid Instance Anim

ActionStartRigidInstanceAnim::ActionStartRigidInstanceAnim(s32 Index) : AIAction(Index), m_AnimIndex(0), m_bLoops(FALSE)
{
    SetSettings(ai_Settings(s_AnimRows), this);
    // A new action starts with one unset reference ready to be filled in. ValidData refuses the
    // action while it is still 0.
    m_Instances.Append(guid(0));
}
ActionStartRigidInstanceAnim::~ActionStartRigidInstanceAnim() = default;

void ActionStartRigidInstanceAnim::Execute()
{
    qcontext Scope("ActionStartRigidInstanceAnim::Execute()");
    for (s32 i = 0; i < m_Instances.GetCount(); i++)
    {
        rigid_instance* p = static_cast<rigid_instance*>(aiobj_Lock(m_Instances[i], RIGID_INSTANCE_TYPE));
        if (!p)
            continue;
        // The animation, the looping and the animating flag are set before the logic switch is
        // refreshed and the instance is marked for saving, so both of those calls come when the
        // new state is complete.
        p->SetCurrAnim(m_AnimIndex);
        p->SetLooping(m_bLoops);
        p->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
        p->RefreshLogicSwitch();
        p->MarkForSaving();
        aiaction_ReportObject(*this, p);
    }
}

void ActionStartRigidInstanceAnim::EnumerateProperties(prop_enum& List)
{
    // Lists the base part alone, so that the instances come before the table's "Anim Index" and
    // "Loop".
    EnumerateBaseProperties(List);
    aiaction_EnumerateGuids(List, m_Index, m_Instances, "Instance Count", 0x02, "Rigid Instance %d",
                            PROP_TYPE_OBJECT_REF, RIGID_INSTANCE_TYPE, 3, 0x02);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionStartRigidInstanceAnim::SetProperty(const char* pPath, const prop_query& Query)
{
    // Property names carry spaces ("Rigid Instance ") while the level-data keys do not
    // ("RigidInstance"), so the two sets of names cannot be swapped.
    const s32 r = aiaction_SetGuids(m_Instances, m_Index, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), Query,
                                    "Instance Count", "Rigid Instance ", AIACTION_MAX_LEVEL_LIST);
    // A negative result sends the path on to the base class, which handles the animation index and
    // the loop; 0 is a refused value.
    if (r >= 0)
        return r > 0 ? TRUE : FALSE;
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionStartRigidInstanceAnim::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetGuids(m_Instances, pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "Instance Count",
                          "Rigid Instance ", PROP_TYPE_OBJECT_REF))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionStartRigidInstanceAnim::ValidData() { return aiaction_AllSet(m_Instances); }
qbool ActionStartRigidInstanceAnim::UsesObject(guid Guid) { return aiaction_HasGuid(m_Instances, Guid); }

void ActionStartRigidInstanceAnim::ReadSettings(bin_in& In)
{
    // Also discards the unset reference the constructor added. If it stayed, every instance read
    // would move up by one place and ValidData would refuse the action because of the leading 0.
    m_Instances = qarray<guid>();
    AIAction::ReadSettings(In); // the base keys, "AnimIndex" and "Loops"
    const s32 Count = aiobj_ReadCount(In, m_Index, "InstanceCount", AIACTION_MAX_LEVEL_LIST, "instances");
    // Every element is kept, 0 or missing ones as 0.
    char Key[96];
    for (s32 i = 0; i < Count; i++)
    {
        // Cleared on each pass, so a missing key cannot repeat the previous GUID. A count of 3
        // without key 1 gives A, 0, C, and ValidData then refuses the action, unlike
        // ActionSetNPCRender, which drops such entries while reading.
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), "Action%dRigidInstance%d", m_Index, i);
        In.GetGuid(Key, G);
        m_Instances.Append(G);
    }
}

//------------------------------------------------------------------------------
// Set Rope Length

ActionSetRopeLength::ActionSetRopeLength(s32 Index) : AIAction(Index) { SetRopeCount(1); }

// The array holds raw pointers that its own destruction would not free, so the entries are deleted
// here first.
ActionSetRopeLength::~ActionSetRopeLength() { SetRopeCount(0); }

void ActionSetRopeLength::SetRopeCount(s32 n)
{
    // The action owns its entries: the first function makes one when the list grows, the second
    // deletes one when it shrinks. Changing the count anywhere but here or in ReadSettings would
    // bypass that ownership.
    aiaction_SetListCount(
        m_Ropes, n, []() { return new ai_rope_length; }, [](ai_rope_length*& p) {
            delete p;
            p = nullptr;
        });
}

void ActionSetRopeLength::Execute()
{
    qcontext Scope("ActionSetRopeLength::Execute()");
    for (s32 i = 0; i < m_Ropes.GetCount(); i++)
        if (rope* p = static_cast<rope*>(aiobj_Lock(m_Ropes[i]->Rope, ROPE_TYPE_ID)))
        {
            // Each rope gets the length stored beside its own reference; a reference that finds no
            // rope is skipped and the others go on.
            p->SetLength(m_Ropes[i]->Length);
            aiaction_ReportObject(*this, p);
        }
}

void ActionSetRopeLength::EnumerateProperties(prop_enum& List)
{
    // This class has no settings table, so the whole base listing comes first and its own
    // properties follow.
    AIAction::EnumerateProperties(List);
    char Path[PROP_NAME_SIZE];
    aiaction_Path(Path, m_Index, "Rope Count");
    List.AddInt(Path, 0x02, 0, -1);
    for (s32 i = 0; i < m_Ropes.GetCount(); i++)
    {
        // Elements are numbered from 0 without a space before the number: the first entry is
        // listed as "Rope0" and "Rope Length0".
        aiaction_PathN(Path, m_Index, "Rope%d", i);
        List.AddObjectRef(Path, ROPE_TYPE_ID, 1, 0x02, 0);
        aiaction_PathN(Path, m_Index, "Rope Length%d", i);
        List.AddFloat(Path, 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    }
}

qbool ActionSetRopeLength::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "Rope Count") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // The count is bounded before SetRopeCount, because growing the list allocates an entry
        // for each new place.
        SetRopeCount(aiaction_BoundCount(Query.Data.Int, AIACTION_MAX_LEVEL_LIST, m_Index, "ropes"));
        return TRUE;
    }
    // Both element names begin with "Rope", so the longer one is tried first: "Rope Length2"
    // reaches the length of entry 2 before the shorter name is considered. The list's count is
    // passed so that only an existing entry is accepted.
    const s32 Length = aiaction_LeafIndex(pLeaf, "Rope Length", m_Ropes.GetCount());
    if (Length >= 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Ropes[Length]->Length = Query.Data.Float;
        return TRUE;
    }
    const s32 Rope = aiaction_LeafIndex(pLeaf, "Rope", m_Ropes.GetCount());
    if (Rope >= 0)
    {
        if (!aiaction_IsRef(Query))
            return FALSE;
        m_Ropes[Rope]->Rope = Query.Data.Guid;
        return TRUE;
    }
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionSetRopeLength::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // The values are written straight into pOut, so it is tested here; without it, or with a path
    // that is not this action's, the base class decides.
    if (pOut && pLeaf)
    {
        if (q_strcmp(pLeaf, "Rope Count") == 0)
        {
            pOut->SetInt(m_Ropes.GetCount());
            return TRUE;
        }
        // Same order as in SetProperty: the longer name before the shorter.
        const s32 Length = aiaction_LeafIndex(pLeaf, "Rope Length", m_Ropes.GetCount());
        if (Length >= 0)
        {
            pOut->SetFloat(m_Ropes[Length]->Length);
            return TRUE;
        }
        const s32 Rope = aiaction_LeafIndex(pLeaf, "Rope", m_Ropes.GetCount());
        if (Rope >= 0)
        {
            pOut->SetGuid(m_Ropes[Rope]->Rope);
            return TRUE;
        }
    }
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionSetRopeLength::ValidData()
{
    // An empty list is not valid: the action needs at least one rope, and each entry needs a
    // reference. The lengths are not part of this check.
    if (m_Ropes.GetCount() == 0)
        return FALSE;
    for (s32 i = 0; i < m_Ropes.GetCount(); i++)
        if (!m_Ropes[i]->Rope)
            return FALSE;
    return TRUE;
}

qbool ActionSetRopeLength::UsesObject(guid Guid)
{
    for (s32 i = 0; i < m_Ropes.GetCount(); i++)
        if (m_Ropes[i]->Rope == Guid)
            return TRUE;
    return FALSE;
}

void ActionSetRopeLength::ReadSettings(bin_in& In)
{
    // The entries must be deleted before the array is replaced on the next line, as the new empty
    // array no longer knows their pointers and they would leak.
    SetRopeCount(0);
    m_Ropes = qarray<ai_rope_length*>();
    AIAction::ReadSettings(In);
    const s32 Count = aiobj_ReadCount(In, m_Index, "RopeCount", AIACTION_MAX_LEVEL_LIST, "ropes");
    char Key[96];
    for (s32 i = 0; i < Count; i++)
    {
        ai_rope_length* p = new ai_rope_length;
        // Appended before it is filled, so the list owns the entry from the start. An entry with
        // missing keys is kept as well, which leaves the positions equal to the numbers in the
        // level data.
        m_Ropes.Append(p);
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), "Action%dRopeGuid%d", m_Index, i);
        // Without the key the entry keeps the reference it was created with.
        if (In.GetGuid(Key, G))
            p->Rope = G;
        std::snprintf(Key, sizeof(Key), "Action%dRopeLength%d", m_Index, i);
        In.GetF32(Key, p->Length);
    }
}

//------------------------------------------------------------------------------
// Set Object Collsion Flags

aiaction_type_choice& ActionSetObjectCollisionFlags::TypeChoice()
{
    // One choice for all actions of this type, made at the first call. It is not part of any
    // single action's data.
    static aiaction_type_choice s_Choice;
    return s_Choice;
}

ActionSetObjectCollisionFlags::ActionSetObjectCollisionFlags(s32 Index)
    : AIAction(Index), m_Object(0), m_bCollides(FALSE), m_bWembleCollides(FALSE), m_bNPCCollides(FALSE)
{
    SetSettings(ai_Settings(s_ObjectCollisionRows), this);
    // Writes the shared choice, so creating one more action also resets the choice shown for those
    // that already exist.
    TypeChoice().Selection = AIOBJ_COLLISION_TYPE_START;
}
ActionSetObjectCollisionFlags::~ActionSetObjectCollisionFlags() = default;

void ActionSetObjectCollisionFlags::Execute()
{
    qcontext Scope("ActionSetObjectCollisionFlags::Execute()");
    // Looked up without a type check: the three calls below belong to the common object class, so
    // no cast is needed and an object of any type will do.
    object* p = aiaction_Lock(m_Object);
    if (!p)
        return;
    // All three settings are written at each execution; the action cannot change one and leave the
    // others as they were.
    p->SetCollides(m_bCollides);
    p->SetCollidesWithPlayer(m_bWembleCollides);
    p->SetCollidesWithNPCs(m_bNPCCollides);
    aiaction_ReportObject(*this, p);
}

void ActionSetObjectCollisionFlags::EnumerateProperties(prop_enum& List)
{
    EnumerateBaseProperties(List);
    // A choice outside the lists (the constructors' 47 with fewer types) limits no type.
    aiaction_EnumerateTypeChoice(List, m_Index, TypeChoice(), AIOBJ_COLLISION_TYPE_BUILT, "WorldObject Type",
                                 "WorldObject");
    // The booleans are listed only once an object is chosen, because choosing it also gives them
    // their starting values in SetProperty.
    if (m_Object)
        ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionSetObjectCollisionFlags::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // The type choice is tried first and changes only the shared selection, never this action's
    // fields.
    const s32 r = aiaction_SetTypeChoice(TypeChoice(), pLeaf, "WorldObject Type", Query);
    if (r >= 0)
        return r > 0 ? TRUE : FALSE;
    // Handled here and not by the table, since a new reference must also refresh the three
    // booleans. They therefore have to be set after the object: a value given earlier is replaced
    // when the object is found, and stays if it is not.
    if (pLeaf && q_strcmp(pLeaf, "WorldObject") == 0)
    {
        if (!aiaction_IsRef(Query))
            return FALSE;
        m_Object = Query.Data.Guid;
        // The booleans start from what the chosen object does now.
        if (object* p = m_Object ? g_ObjMgr.LockObject(m_Object) : nullptr)
        {
            // The object's flags say "does not collide", so each is inverted. An object with only
            // OBJECT_FLAG_B_NPC_NO_COLLIDE set gives TRUE, TRUE and FALSE.
            m_bCollides = (p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE) ? FALSE : TRUE;
            m_bWembleCollides = (p->GetFlagsB() & OBJECT_FLAG_B_PLAYER_NO_COLLIDE) ? FALSE : TRUE;
            m_bNPCCollides = (p->GetFlagsB() & OBJECT_FLAG_B_NPC_NO_COLLIDE) ? FALSE : TRUE;
        }
        return TRUE;
    }
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionSetObjectCollisionFlags::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetTypeChoice(TypeChoice(), pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "WorldObject Type"))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

//------------------------------------------------------------------------------
// Toggle_Material_Animation

ActionToggleMaterialAnimation::ActionToggleMaterialAnimation(s32 Index)
    : AIAction(Index), m_bEnable(TRUE), m_MaterialName("NONE")
{
    // Until a name is set the material is the text "NONE" and the action is set to enable.
    SetSettings(ai_Settings(s_MaterialRows), this);
}
ActionToggleMaterialAnimation::~ActionToggleMaterialAnimation() = default;

void ActionToggleMaterialAnimation::Execute()
{
    qcontext Scope("ActionToggleMaterialAnimation::Execute()");
    // No object is looked up: the material is addressed by name through the environment, and the
    // report below follows whatever the outcome.
    aiactions_Env().EnableUVAnimation(m_MaterialName.Get(), m_bEnable);
    // The printable text is made and used within this one statement, so its pointer is still good
    // during the call. Do not keep that pointer for later use.
    aiaction_Report(*this, "switched the animation of material %s %s", q_printable(m_MaterialName.Get()).Get(),
                    m_bEnable ? "on" : "off");
}
