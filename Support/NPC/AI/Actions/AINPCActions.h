// The AI actions that switch parts of a non-player character: senses (24),
// behaviour states (25), movement and animation (26), collision (27), drawing
// of a list of NPCs (28), invulnerability (37), Ursk's bridge crossing (38),
// the health meter (39), root to position (41), two characters swapping
// places (42), the whole AI at once (50) and held props (51). References are
// looked up active or not at each execution; one that names no NPC (or no
// character, for the swap) is skipped. Main thread only.
#pragma once

#include "Support/World/AIManager/AIAction.h"
#include "q_array.h"

class NPCObject;

// The nine switches: one NPC and one boolean handed to one NPC operation.
// The kind's table gives the keys, the names and their order.
class ActionNPCSwitch : public AIAction
{
public:
    ~ActionNPCSwitch() override;
    void Execute() override;

    guid m_NPC;
    qbool m_bOn; // the boolean of the kind ("Do Senses", "Invuln On", ...)

protected:
    using apply_fn = void (*)(NPCObject& NPC, qbool bOn);
    ActionNPCSwitch(s32 Index, const ai_settings& Rows, apply_fn Apply);

private:
    apply_fn m_Apply;
};

class ActionSetNPCSenses : public ActionNPCSwitch
{
public:
    explicit ActionSetNPCSenses(s32 Index);
};
class ActionSetNPCStateControl : public ActionNPCSwitch
{
public:
    explicit ActionSetNPCStateControl(s32 Index);
};
class ActionSetNPCPhysControl : public ActionNPCSwitch
{
public:
    explicit ActionSetNPCPhysControl(s32 Index);
};
class ActionSetNPCCollision : public ActionNPCSwitch
{
public:
    explicit ActionSetNPCCollision(s32 Index);
};
class ActionSetRunAI : public ActionNPCSwitch
{
public:
    explicit ActionSetRunAI(s32 Index);
};
class ActionSetRenderProps : public ActionNPCSwitch
{
public:
    explicit ActionSetRenderProps(s32 Index);
};
class ActionSetInvulnerable : public ActionNPCSwitch
{
public:
    explicit ActionSetInvulnerable(s32 Index);
};
class ActionMakeUrskCrossBridge : public ActionNPCSwitch
{
public:
    explicit ActionMakeUrskCrossBridge(s32 Index);
};
class ActionToggleNPCDrawHealthMeter : public ActionNPCSwitch
{
public:
    explicit ActionToggleNPCDrawHealthMeter(s32 Index);
};

// Drawing on or off for every NPC of a list (at most 128 from level data).
class ActionSetNPCRender : public AIAction
{
public:
    explicit ActionSetNPCRender(s32 Index);
    ~ActionSetNPCRender() override;
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    // "NPC Count", "NPC %d", "Do Render", and "NPC" which appends a reference.
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;    // at least one NPC, none 0
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;

    qbool m_bDoRender;
    qarray<guid> m_NPCs;
};

// The NPC's root-to-position flag; with both booleans set it also takes its
// current position as its root.
class ActionSetNPCRootToPosition : public AIAction
{
public:
    explicit ActionSetNPCRootToPosition(s32 Index);
    ~ActionSetNPCRootToPosition() override;
    void Execute() override;
    qbool m_bDoRootToPosition;
    qbool m_bResetRootPosition;
    guid m_NPC;
};

// Two characters change places and headings (each turned by pi more with the flip).
class ActionSwapCharacters : public AIAction
{
public:
    explicit ActionSwapCharacters(s32 Index);
    ~ActionSwapCharacters() override;
    void Execute() override;
    qbool m_bDo180Flip;
    guid m_NPC1;
    guid m_NPC2;
};
