// The AI actions on placed world objects: start (31) and stop (32) an
// effect, switch an audio emitter on (46) or off (47), hide or show (49) and
// make hoistable (52) a rigid instance, start an animation on a list of rigid
// instances (33), set the lengths of a list of ropes (35), set an object's
// collision flags (36) and switch a material's texture animation (43).
// Objects are held by GUID and looked up active or not at each execution;
// one that names nothing of the right type is skipped. Main thread only.
#pragma once

#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/World/AIManager/AIAction.h"
#include "q_array.h"
#include "q_string.h"

class object;

// Installs the action types 24 to 52 (but 40 and 45) in the AI manager's
// action factory, through one registration table (the program's wiring calls it).
void aiactions_InstallControls();

// One object reference and one operation on the object found.
class ActionOnObject : public AIAction
{
public:
    ~ActionOnObject() override;
    void Execute() override;
    guid m_Object;

protected:
    using apply_fn = void (*)(object& Object);
    ActionOnObject(s32 Index, const ai_settings& Rows, s32 TypeId, apply_fn Apply);

private:
    s32 m_TypeId;
    apply_fn m_Apply;
};

class ActionStartFXObject : public ActionOnObject
{
public:
    explicit ActionStartFXObject(s32 Index);
};
class ActionStopFXObject : public ActionOnObject
{
public:
    explicit ActionStopFXObject(s32 Index);
};
class ActionEnableAudioEmitter : public ActionOnObject
{
public:
    explicit ActionEnableAudioEmitter(s32 Index);
};
class ActionDisableAudioEmitter : public ActionOnObject
{
public:
    explicit ActionDisableAudioEmitter(s32 Index);
};

// One rigid instance and one boolean.
class ActionRigidInstanceSwitch : public AIAction
{
public:
    ~ActionRigidInstanceSwitch() override;
    void Execute() override;
    guid m_Instance;
    qbool m_bOn; // Hidden or Hoistable

protected:
    ActionRigidInstanceSwitch(s32 Index, const ai_settings& Rows, qbool bHide);

private:
    qbool m_bHide; // hide/unhide; else hoistable
};

class ActionRigidInstanceHidden : public ActionRigidInstanceSwitch
{
public:
    explicit ActionRigidInstanceHidden(s32 Index);
};
class ActionRigidInstanceHoistable : public ActionRigidInstanceSwitch
{
public:
    explicit ActionRigidInstanceHoistable(s32 Index);
};

class ActionStartRigidInstanceAnim : public AIAction
{
public:
    explicit ActionStartRigidInstanceAnim(s32 Index);
    ~ActionStartRigidInstanceAnim() override;
    // Each instance found: the animation of that number from its start, looping or not, animating, saved.
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override; // at least one instance, none 0
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;

    qarray<guid> m_Instances;
    s32 m_AnimIndex;
    qbool m_bLoops;
};

// A rope and the length it is given; owned by the action.
struct ai_rope_length
{
    guid Rope = 0;
    f32 Length = 10.0f; // centimetres
};

class ActionSetRopeLength : public AIAction
{
public:
    explicit ActionSetRopeLength(s32 Index);
    ~ActionSetRopeLength() override;
    void Execute() override; // each rope found regrows to its length
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;

    void SetRopeCount(s32 n);
    s32 GetRopeCount() const { return m_Ropes.GetCount(); }
    ai_rope_length& GetRope(s32 i) { return *m_Ropes[i]; }

private:
    qarray<ai_rope_length*> m_Ropes;
};

class ActionSetObjectCollisionFlags : public AIAction
{
public:
    explicit ActionSetObjectCollisionFlags(s32 Index);
    ~ActionSetObjectCollisionFlags() override;
    void Execute() override; // collides, with the player, with NPCs
    // The type choice, the object limited to the chosen type, and the three
    // booleans while an object is chosen.
    void EnumerateProperties(prop_enum& List) override;
    // "WorldObject" also fills the booleans from an active object's flags.
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;

    guid m_Object;
    qbool m_bCollides;
    qbool m_bWembleCollides;
    qbool m_bNPCCollides;

    // The object type choice every action of the kind shares (editor state only).
    static aiaction_type_choice& TypeChoice();
};

class ActionToggleMaterialAnimation : public AIAction
{
public:
    explicit ActionToggleMaterialAnimation(s32 Index);
    ~ActionToggleMaterialAnimation() override;
    void Execute() override; // the material's texture-coordinate animation on or off
    qbool m_bEnable;
    qstring m_MaterialName;
};
