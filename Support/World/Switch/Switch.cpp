// Switch: levers and switches.
//
// Level data: one record of the "Switch" table with these keys, then the rigid
// instance's keys (and tables):
//   "On" "TargetLoops" "ReverseAnimForOff" d (0/1), "ToggleDelay" f (a missing
//   key keeps 1.0), "RockCanTrigger" d, "bHasTargetGuids" d.
// When "bHasTargetGuids" is set, a table follows the rigid instance's tables:
// its header's record count is the number of targets (at most
// SWITCH_MAX_TARGETS; a negative or larger count is refused) and each record
// holds one "Guid" g. A table that ends early keeps the targets read so far.
// The exporter writes "bHasTargetGuids" and the table too, so an exported
// switch keeps its targets.
#include "Support/World/Switch/Switch.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/Pickup/InteractServices.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

// Keeps the on/off state of a lever and passes each flip on to a list of target objects held by
// guid. Toggle does the full flip with its message, script call, sound and targets; OnAdvanceLogic
// then moves the lever's animation towards the end that matches the state. OnImport and SetTargets
// fill the target list, and SyncTargets brings rigid targets in line without toggling them. Loops
// over m_pTargets run to m_TargetCount, so the count must not exceed the entries filled in.
OBJECT_DESC(s_SwitchDesc, SWITCH_TYPE, "Switch", Switch, SWITCH_ATTR, TRUE);

namespace
{
struct switch_bit_key
{
    const char* pKey;  // level data
    const char* pProp; // editor property
    u32 Bit;
};

// One row per flag, shared by export, import and the property methods. The level key and the
// property name differ in the last row, so each needs its own column.
const switch_bit_key s_SwitchBits[] = {
    {"On", "On", SWITCH_ON},
    {"TargetLoops", "TargetLoops", SWITCH_TARGET_LOOPS},
    {"ReverseAnimForOff", "ReverseAnimForOff", SWITCH_REVERSE_ANIM_FOR_OFF},
    {"RockCanTrigger", "Rock Can Trigger", SWITCH_ROCK_CAN_TRIGGER},
};
} // namespace

Switch::Switch()
    : m_Flags(SWITCH_TARGET_LOOPS), m_ToggleDelay(1.0f), m_TimeSinceToggle(0.0f), m_ToggleCount(0), m_TargetCount(-1),
      m_pTargets(nullptr)
{
}

Switch::~Switch() { FreeTargets(); }

// Leaves m_TargetCount as it was, so a caller other than the destructor must set a new count
// afterwards.
void Switch::FreeTargets()
{
    delete[] m_pTargets;
    m_pTargets = nullptr;
}

void Switch::SetTargets(const guid* pTargets, s32 Count)
{
    FreeTargets();
    m_TargetCount = Count > 0 ? Count : 0;
    if (m_TargetCount == 0)
        return;
    m_pTargets = new guid[m_TargetCount];
    for (s32 i = 0; i < m_TargetCount; i++)
        m_pTargets[i] = pTargets[i];
}

void Switch::OnInit()
{
    qcontext Scope("Switch::OnInit");
    special_surfaces::OnInit();
    // Clears the low six bits, SWITCH_SYNCED among them, so the next activation syncs the targets
    // again.
    m_Flags &= ~0x3Fu;
    m_Flags |= SWITCH_TARGET_LOOPS;
    m_ToggleDelay = 1.0f;
    m_TimeSinceToggle = 0.0f;
    m_ToggleCount = 0;
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(), qcolor(0, 0, 0, 255), FALSE, FALSE, FALSE,
          FALSE, FALSE, TRUE, FALSE);
    FreeTargets();
    m_TargetCount = -1;
    SetSaveFlag();
    CallScriptFunction("OnInit", "v", 0);
}

// With a delay of 1.0 the switch answers again once that much logic time has built up. With a
// delay of -1 an unused switch passes (0 >= -1), but Toggle then stores -1 as the time and the
// second test refuses it.
qbool Switch::CanToggle() const
{
    return (m_TimeSinceToggle >= m_ToggleDelay && m_TimeSinceToggle != -1.0f) ? TRUE : FALSE;
}

// Acts on a real change only, so asking for the present state raises no events. Neither this nor
// Toggle asks CanToggle; a caller that must respect the delay asks it first.
void Switch::SetOn(qbool bOn)
{
    if ((bOn ? true : false) != (IsOn() ? true : false))
        Toggle();
}

void Switch::Toggle()
{
    qcontext Scope("Switch::Toggle");
    // The state changes before anyone is told, so the script call and the targets below get the
    // new value.
    m_Flags ^= SWITCH_ON;
    m_ToggleCount++;
    m_TimeSinceToggle = m_ToggleDelay == -1.0f ? -1.0f : 0.0f;

    if (const guid Globals = interact_GlobalsGuid())
    {
        obj_message M;
        M.type = MSG_SWITCH_HIT;
        M.guid = m_Guid;
        g_ObjMgr.SendMessage(Globals, &M);
    }
    u32 Args[1] = {IsOn() ? 1u : 0u};
    CallScriptFunctionArgs("OnSwitched", "vb", Args);
    interact_PlaySound("MineTrackLever");

    const qbool bLoops = (m_Flags & SWITCH_TARGET_LOOPS) ? TRUE : FALSE;
    for (s32 i = 0; i < m_TargetCount; i++)
    {
        object* p = g_ObjMgr.LockObject(m_pTargets[i]);
        if (!p || p == this)
            continue;
        if (p->GetType() == RIGID_INSTANCE_TYPE)
        {
            // Looping and direction are set before OnToggle, so they are in place when the target
            // reacts. The speed is touched only with the reverse option: 1.0 for on, -1.0 for off.
            rigid_instance* pRigid = static_cast<rigid_instance*>(p);
            pRigid->SetLooping(bLoops);
            if (m_Flags & SWITCH_REVERSE_ANIM_FOR_OFF)
                pRigid->SetAnimSpeed(IsOn() ? 1.0f : -1.0f);
        }
        p->OnToggle();
    }
}

void Switch::SyncTargets()
{
    const qbool bLoops = (m_Flags & SWITCH_TARGET_LOOPS) ? TRUE : FALSE;
    for (s32 i = 0; i < m_TargetCount; i++)
    {
        // Unlike Toggle, this reaches deactivated targets as well.
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_pTargets[i]);
        if (!p || p->GetType() != RIGID_INSTANCE_TYPE)
            continue;
        rigid_instance* pRigid = static_cast<rigid_instance*>(p);
        pRigid->SetLooping(bLoops);
        if (m_Flags & SWITCH_REVERSE_ANIM_FOR_OFF)
        {
            pRigid->SetAnimSpeed(IsOn() ? 1.0f : -1.0f);
            pRigid->RewindAnim(IsOn());
        }
    }
}

void Switch::OnObjectActivate()
{
    rigid_instance::OnObjectActivate();
    // The flag makes this a one-time step until the next OnInit, so later activations leave the
    // targets' animations alone.
    if (!(m_Flags & SWITCH_SYNCED))
    {
        m_Flags |= SWITCH_SYNCED;
        SyncTargets();
    }
}

void Switch::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("Switch::OnAdvanceLogic");
    // Time stops building up once the delay is reached. With both at -1 the test fails, which
    // keeps the used-up mark in place.
    if (m_TimeSinceToggle < m_ToggleDelay)
        m_TimeSinceToggle += DeltaTime;
    if (!AnimDataAvailable())
        return;
    simple_anim_player* pPlayer = GetAnimPlayer();
    if (!pPlayer)
        return;
    pPlayer->m_bLooping = 0;
    pPlayer->m_bClamp = 1;
    // The lever runs forward until the frame count minus 2 and backward until 0: with 30 frames,
    // on advances while the frame is below 28. A flip halfway turns it round from the current
    // frame.
    if (IsOn() && pPlayer->m_Frame < static_cast<f32>(pPlayer->m_nFrames - 2))
        pPlayer->Advance(DeltaTime);
    else if (!IsOn() && pPlayer->m_Frame > 0.0f)
        pPlayer->Advance(-DeltaTime);
}

//------------------------------------------------------------------------------
// Drawing.

void Switch::RenderDebug() { rigid_instance::RenderDebug(); }

void Switch::Render()
{
    if (!IsGeometryLoaded())
        return;
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    if (RigidRI* pRI = BuildRenderInstance(M, FALSE, TRUE))
        pRI->Render(this);
}

//------------------------------------------------------------------------------
// Level data.

void Switch::OnExport(bin_out& Out)
{
    for (const switch_bit_key& K : s_SwitchBits)
        if (K.Bit != SWITCH_ROCK_CAN_TRIGGER)
            Out.AddBool(K.pKey, (m_Flags & K.Bit) ? TRUE : FALSE);
    Out.AddF32("ToggleDelay", m_ToggleDelay);
    Out.AddBool("RockCanTrigger", (m_Flags & SWITCH_ROCK_CAN_TRIGGER) ? TRUE : FALSE);
    const bool bTargets = m_TargetCount > 0 && m_pTargets;
    Out.AddBool("bHasTargetGuids", bTargets ? TRUE : FALSE);
    // The base call stands between the switch's own keys and the target table, the same order in
    // which OnImport reads them.
    rigid_instance::OnExport(Out);
    if (!bTargets)
        return;
    Out.AddHeader("Guid", m_TargetCount);
    for (s32 i = 0; i < m_TargetCount; i++)
    {
        Out.AddGuid("Guid", m_pTargets[i]);
        Out.AddEndLine();
    }
}

void Switch::OnImport(bin_in& In)
{
    qcontext Scope("Switch::OnImport");
    for (const switch_bit_key& K : s_SwitchBits)
    {
        qbool b = FALSE;
        In.GetBool(K.pKey, b);
        m_Flags = b ? (m_Flags | K.Bit) : (m_Flags & ~K.Bit);
    }
    In.GetF32("ToggleDelay", m_ToggleDelay);
    qbool bTargets = FALSE;
    In.GetBool("bHasTargetGuids", bTargets);
    rigid_instance::OnImport(In);

    FreeTargets();
    // Set before the early returns, so each of them leaves an empty list and not an old count over
    // a freed array.
    m_TargetCount = 0;
    if (!bTargets)
        return;
    if (!In.ReadHeader())
    {
        q_DebugMsg(3, "Switch::OnImport: '%s' has no target table\n", GetName());
        return;
    }
    const s32 Count = In.GetHeaderValue();
    if (Count < 0 || Count > SWITCH_MAX_TARGETS)
    {
        q_DebugMsg(3, "Switch::OnImport: '%s' target count %d outside 0..%d\n", GetName(), Count, SWITCH_MAX_TARGETS);
        return;
    }
    if (Count == 0)
        return;
    m_pTargets = new guid[Count];
    for (s32 i = 0; i < Count; i++)
    {
        if (!In.ReadFields())
        {
            q_DebugMsg(3, "Switch::OnImport: '%s' target table ends at record %d of %d\n", GetName(), i, Count);
            break;
        }
        u64 g = 0;
        In.GetGuid("Guid", g);
        // The count grows with each record read. If 5 are announced and the table ends at record
        // 3, the array has room for 5 but m_TargetCount stays at 3, and the loops stop before the
        // unread entries.
        m_pTargets[m_TargetCount++] = g;
    }
}

//------------------------------------------------------------------------------
// Editor properties.

void Switch::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    List.AddBool("Rock Can Trigger", 0x02);
    List.AddBool("On", 0x22);
    List.AddBool("TargetLoops", 0x02);
    List.AddBool("ReverseAnimForOff", 0x02);
    List.AddFloat("ToggleDelay", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("TimeSinceToggle", 0x38, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Activated", 0x38);
}

qbool Switch::SetProperty(const char* pName, const prop_query& Query)
{
    for (const switch_bit_key& K : s_SwitchBits)
        if (q_stricmp(pName, K.pProp) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            m_Flags = Query.Data.Bool ? (m_Flags | K.Bit) : (m_Flags & ~K.Bit);
            return TRUE;
        }
    // One branch serves both floats, told apart by their second letter: 'o' in "ToggleDelay", 'i'
    // in "TimeSinceToggle".
    if (q_stricmp(pName, "ToggleDelay") == 0 || q_stricmp(pName, "TimeSinceToggle") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        (pName[1] == 'o' || pName[1] == 'O' ? m_ToggleDelay : m_TimeSinceToggle) = Query.Data.Float;
        return TRUE;
    }
    // Setting this works as a command: the targets are synced whatever the value, and the name
    // still goes on to the base class. GetProperty reports TRUE for it, as no state stands behind
    // it.
    if (q_stricmp(pName, "Activated") == 0)
        SyncTargets();
    return rigid_instance::SetProperty(pName, Query);
}

qbool Switch::GetProperty(prop_query* pOut, const char* pName)
{
    for (const switch_bit_key& K : s_SwitchBits)
        if (q_stricmp(pName, K.pProp) == 0)
        {
            pOut->SetBool((m_Flags & K.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    if (q_stricmp(pName, "ToggleDelay") == 0)
    {
        pOut->SetFloat(m_ToggleDelay);
        return TRUE;
    }
    if (q_stricmp(pName, "TimeSinceToggle") == 0)
    {
        pOut->SetFloat(m_TimeSinceToggle);
        return TRUE;
    }
    if (q_stricmp(pName, "Activated") == 0)
    {
        pOut->SetBool(TRUE);
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}
