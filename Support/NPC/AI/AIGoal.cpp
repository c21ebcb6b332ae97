// AI goals of the four kinds, their level keys and editor properties, the
// goal pools and the goal cache.
#include "Support/NPC/AI/AIGoal.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Filled side by side with s_GoalObjectTypeIds in InitStatics: entry i of one belongs to entry i
// of the other. GoalFace relies on this to turn a name into an id and back, so neither may be
// sorted or filtered alone.
qarray<qstring> s_GoalObjectTypeNames;
qarray<s32> s_GoalObjectTypeIds;
// The position in this list is the message type itself: entry 0 is GOAL_MESSAGE_NONE and entry 1
// is GOAL_MESSAGE_TARGET_SPOTTED.
qarray<qstring> s_GoalMessageTypeNames;
qarray<qstring> s_GoalAnimTypeNames;
qarray<qstring> s_GoalActionNames;

constexpr u32 AIGOAL_PROP_FLAGS = 0x2;

// Text of a string or choice value, NULL for other kinds.
const char* aigoal_Text(const prop_query& Q)
{
    // Data.Text is read for these four kinds and no other. The setters take NULL as a value of the
    // wrong kind and refuse it.
    if (Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_ENUM ||
        Q.Kind == PROP_TYPE_RESOURCE)
        return Q.Data.Text;
    return nullptr;
}

// Both kinds of reference carry their target in Data.Guid, which is what the setters read after
// this test.
qbool aigoal_IsObjectRef(const prop_query& Q)
{
    return (Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES) ? TRUE : FALSE;
}

// Index of a name in a choice list, -1 when absent.
s32 aigoal_FindChoice(const qarray<qstring>& List, const char* pText)
{
    // The comparison is exact, case included, and the first of two equal names wins. pText must
    // not be NULL, so callers check the result of aigoal_Text first.
    for (s32 i = 0; i < List.GetCount(); i++)
        if (std::strcmp(List[i].Get(), pText) == 0)
            return i;
    return -1;
}

// Goals keep a guid and look the object up at each call instead of holding a pointer, so a target
// that goes away shows up as NULL here. A guid of 0 means no target and skips the lookup.
object* aigoal_LockActive(guid Guid)
{
    return Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
}
} // namespace

//------------------------------------------------------------------ statics

void AIGoal::InitStatics()
{
    // Must run before a "Target Type" is set by name: with the lists still empty aigoal_FindChoice
    // finds nothing and GoalFace refuses the value. Each list is cleared before it is filled, so a
    // second call rebuilds it without duplicates.
    qcontext Scope("AIGoal::InitStatics");
    s_GoalObjectTypeNames.Clear();
    s_GoalObjectTypeIds.Clear();
    g_ObjMgr.GetTypeChoiceList(s_GoalObjectTypeNames, s_GoalObjectTypeIds);
    s_GoalMessageTypeNames.Clear();
    // The order of these two calls matters, since GoalSendMessage::SetProperty stores the index it
    // finds as the message type.
    s_GoalMessageTypeNames.Append(qstring("NONE"));
    s_GoalMessageTypeNames.Append(qstring("Target Spotted"));
    s_GoalAnimTypeNames.Clear();
    // Names go in by rising type number, so an index in this list is an animation type.
    for (s32 i = 0; i < NPCANIM_TYPE_COUNT; i++)
        s_GoalAnimTypeNames.Append(qstring(npcanim_GetTypeName(i)));
}

const qarray<qstring>& AIGoal::GetObjectTypeNames() { return s_GoalObjectTypeNames; }
const qarray<qstring>& AIGoal::MessageTypeNames() { return s_GoalMessageTypeNames; }
const qarray<qstring>& AIGoal::AnimTypeNames() { return s_GoalAnimTypeNames; }
const qarray<qstring>& AIGoal::ActionNames() { return s_GoalActionNames; }

//------------------------------------------------------------------ base

AIGoal::AIGoal(s32 Kind) : m_Flags(AIGOAL_FLAG_COLLISION), m_Kind(Kind) {}

// List 0, goal 2 and leaf "Target" give "AI Tweaks\Goal List 0\Goal 2\Target". A path longer than
// Size is cut, but still terminated.
void AIGoal::GoalPropertyName(char* pOut, s32 Size, s32 L, s32 G, const char* pLeaf)
{
    std::snprintf(pOut, static_cast<size_t>(Size), "AI Tweaks\\Goal List %d\\Goal %d\\%s", L, G, pLeaf);
}

// Builds the whole path and compares it in full, so "Target" does not match "Target Type" and the
// order of the tests in the setters is free. A NULL name matches nothing.
qbool AIGoal::IsGoalProperty(const char* pName, s32 L, s32 G, const char* pLeaf)
{
    if (!pName)
        return FALSE;
    char Full[PROP_NAME_SIZE * 2];
    GoalPropertyName(Full, sizeof(Full), L, G, pLeaf);
    return std::strcmp(pName, Full) == 0 ? TRUE : FALSE;
}

// Goals list nothing in a saved-only pass. This return ends only the base part, so each derived
// class repeats the test after calling here.
void AIGoal::EnumerateProperties(prop_enum& List, s32 L, s32 G)
{
    if (prop_IsSavedOnly())
        return;
    char Name[PROP_NAME_SIZE];
    // The spelling of the leaf is part of the property path. SetProperty and GetProperty compare
    // against the same text, so all three must change together.
    GoalPropertyName(Name, sizeof(Name), L, G, "Must Suceed");
    List.AddBool(Name, AIGOAL_PROP_FLAGS);
}

// End of the chain: each derived setter passes on the names it does not know, and FALSE from here
// means that no class took the property. A known name with a value of the wrong kind gives FALSE
// as well.
qbool AIGoal::SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G)
{
    if (IsGoalProperty(pName, L, G, "Must Suceed"))
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        SetMustSucceed(Value.Data.Bool);
        return TRUE;
    }
    return FALSE;
}

qbool AIGoal::GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G)
{
    if (pOut && IsGoalProperty(pName, L, G, "Must Suceed"))
    {
        pOut->SetBool(MustSucceed());
        return TRUE;
    }
    return FALSE;
}

// A plain goal is never valid; each kind overrides this with its own condition.
qbool AIGoal::IsValid(NPCObject*) { return FALSE; }

void AIGoal::ReadSettings(bin_in& In, s32 L, s32 G, StateController*)
{
    // Starts from the present flag, and the flag is written only when GetBool reports success, so
    // a failed read leaves the goal as it was.
    qbool b = MustSucceed();
    if (In.GetBool(qfs("List%dGoal%dMustSuceed", L, G), b))
        SetMustSucceed(b);
}

// Answers for kinds without a target. GoalSendMessage keeps both of these base versions; the other
// three kinds override them.
qbool AIGoal::TargetExists() { return FALSE; }
qbool AIGoal::GetTargetPosition(vector3*) { return FALSE; }

// The goal comes with its constructor values, which are not always those of Reset: a new
// GoalSendMessage holds "Target Spotted", a reset one holds none. The pools below build their
// stock through this function.
AIGoal* aigoal_Create(s32 Kind)
{
    switch (Kind)
    {
    case AIGOAL_FACE: return new GoalFace;
    case AIGOAL_GOTO_TARGET: return new GoalGotoTarget;
    case AIGOAL_ACTION: return new GoalAction;
    case AIGOAL_SEND_MESSAGE: return new GoalSendMessage;
    default: return nullptr;
    }
}

//------------------------------------------------------------------ face

GoalFace::GoalFace() : AIGoal(AIGOAL_FACE), m_TargetGuid(0), m_TargetType(0) {}

// Only the target goes. m_TargetType and the base flags keep their values.
void GoalFace::Reset() { m_TargetGuid = 0; }

void GoalFace::EnumerateProperties(prop_enum& List, s32 L, s32 G)
{
    AIGoal::EnumerateProperties(List, L, G);
    if (prop_IsSavedOnly())
        return;
    char Name[PROP_NAME_SIZE];
    GoalPropertyName(Name, sizeof(Name), L, G, "Target Type");
    List.AddEnumByName(Name, s_GoalObjectTypeNames, AIGOAL_PROP_FLAGS);
    GoalPropertyName(Name, sizeof(Name), L, G, "Target");
    // The reference is listed with the current m_TargetType, so a change of "Target Type" shows in
    // the next enumeration.
    List.AddObjectRef(Name, m_TargetType, 1, AIGOAL_PROP_FLAGS, 0);
}

qbool GoalFace::SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G)
{
    if (IsGoalProperty(pName, L, G, "Target Type"))
    {
        // A number is taken directly as the type id, without a look at the list.
        if (Value.Kind == PROP_TYPE_INT)
        {
            m_TargetType = Value.Data.Int;
            return TRUE;
        }
        const char* pText = aigoal_Text(Value);
        if (!pText)
            return FALSE;
        // A name is turned into its index and then into the id at that index: a match at entry 3
        // stores s_GoalObjectTypeIds[3], not 3. An unknown name is refused and the old type stays.
        const s32 i = aigoal_FindChoice(s_GoalObjectTypeNames, pText);
        if (i < 0)
            return FALSE;
        m_TargetType = s_GoalObjectTypeIds[i];
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Target"))
    {
        if (!aigoal_IsObjectRef(Value))
            return FALSE;
        m_TargetGuid = Value.Data.Guid;
        return TRUE;
    }
    return AIGoal::SetProperty(pName, Value, L, G);
}

qbool GoalFace::GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G)
{
    if (!pOut)
        return FALSE;
    if (IsGoalProperty(pName, L, G, "Target Type"))
    {
        // This text remains when the id is in no entry. The loop runs to the end, so the last of
        // several equal ids would give the name.
        const char* pText = "Invalid Type";
        for (s32 i = 0; i < s_GoalObjectTypeIds.GetCount(); i++)
            if (s_GoalObjectTypeIds[i] == m_TargetType)
                pText = s_GoalObjectTypeNames[i].Get();
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, pText);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Target"))
    {
        pOut->SetGuid(m_TargetGuid);
        return TRUE;
    }
    return AIGoal::GetProperty(pOut, pName, L, G);
}

// Asks only whether a target was set. Whether that object can be found now is for TargetExists to
// answer.
qbool GoalFace::IsValid(NPCObject*) { return m_TargetGuid != 0 ? TRUE : FALSE; }

void GoalFace::ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC)
{
    // The base reads its must-succeed key first. Of this class's own fields only the target comes
    // from the record; m_TargetType is set through the property.
    AIGoal::ReadSettings(In, L, G, pSC);
    u64 Target = m_TargetGuid;
    if (In.GetGuid(qfs("List%dGoal%dTarget", L, G), Target))
        m_TargetGuid = Target;
}

qbool GoalFace::TargetExists() { return aigoal_LockActive(m_TargetGuid) ? TRUE : FALSE; }

// FALSE leaves *pOut untouched. With a NULL pOut the call is a plain test for the target, and the
// position is the one at this moment, so a moving target needs a new call.
qbool GoalFace::GetTargetPosition(vector3* pOut)
{
    object* p = aigoal_LockActive(m_TargetGuid);
    if (!p)
        return FALSE;
    if (pOut)
        *pOut = p->GetPosition();
    return TRUE;
}

//------------------------------------------------------------------ go to target

GoalGotoTarget::GoalGotoTarget()
    : AIGoal(AIGOAL_GOTO_TARGET), m_TargetGuid(0), m_Offset(0.0f, 0.0f, 0.0f), m_Value0(0), m_ArriveDistance(0.0f),
      m_AnimType(NPCANIM_WALK), m_GotoFlags(GOTO_FLAG_LOOKAHEAD)
{
}

// Brings each field of this class back to its constructor value except the strafe bit. The
// must-succeed and collision flags live in the base and are not touched.
void GoalGotoTarget::Reset()
{
    m_TargetGuid = 0;
    m_Offset = vector3(0.0f, 0.0f, 0.0f);
    m_Value0 = 0;
    m_ArriveDistance = 0.0f;
    m_AnimType = NPCANIM_WALK;
    m_AnimName.Clear();
    // Lock off, look-ahead on; the strafe bit stays as the goal last had it.
    m_GotoFlags = (m_GotoFlags & GOTO_FLAG_STRAFE) | GOTO_FLAG_LOOKAHEAD;
}

void GoalGotoTarget::EnumerateProperties(prop_enum& List, s32 L, s32 G)
{
    AIGoal::EnumerateProperties(List, L, G);
    if (prop_IsSavedOnly())
        return;
    char Name[PROP_NAME_SIZE];
    GoalPropertyName(Name, sizeof(Name), L, G, "Target");
    // Unlike the face goal, this one has no target type of its own and lists its reference with
    // type 0.
    List.AddObjectRef(Name, 0, 1, AIGOAL_PROP_FLAGS, 0);
    GoalPropertyName(Name, sizeof(Name), L, G, "AnimType");
    List.AddEnumByName(Name, s_GoalAnimTypeNames, AIGOAL_PROP_FLAGS);
    GoalPropertyName(Name, sizeof(Name), L, G, "Lock to Position");
    List.AddBool(Name, AIGOAL_PROP_FLAGS);
    GoalPropertyName(Name, sizeof(Name), L, G, "Lookahead");
    List.AddBool(Name, AIGOAL_PROP_FLAGS);
    GoalPropertyName(Name, sizeof(Name), L, G, "Action Name");
    List.AddEnumByName(Name, s_GoalActionNames, AIGOAL_PROP_FLAGS);
}

qbool GoalGotoTarget::SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G)
{
    if (IsGoalProperty(pName, L, G, "Target"))
    {
        if (!aigoal_IsObjectRef(Value))
            return FALSE;
        m_TargetGuid = Value.Data.Guid;
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "AnimType"))
    {
        if (Value.Kind == PROP_TYPE_INT)
        {
            m_AnimType = Value.Data.Int;
            return TRUE;
        }
        const char* pText = aigoal_Text(Value);
        if (!pText)
            return FALSE;
        m_AnimType = npcanim_GetTypeIndex(pText);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Lock to Position") || IsGoalProperty(pName, L, G, "Lookahead"))
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // Only the named bit changes. From flags 0x2, setting "Lock to Position" to true gives
        // 0x3, and then "Lookahead" to false gives 0x1; the strafe bit comes through both.
        const u32 Bit = IsGoalProperty(pName, L, G, "Lock to Position") ? GOTO_FLAG_LOCK : GOTO_FLAG_LOOKAHEAD;
        m_GotoFlags = Value.Data.Bool ? (m_GotoFlags | Bit) : (m_GotoFlags & ~Bit);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Action Name"))
    {
        const char* pText = aigoal_Text(Value);
        if (!pText)
            return FALSE;
        m_AnimName = pText;
        return TRUE;
    }
    // A second way to choose the animation type: it is accepted here, but is neither listed by
    // EnumerateProperties nor answered by GetProperty, and reads back as "AnimType".
    if (IsGoalProperty(pName, L, G, "Speed"))
    {
        if (Value.Kind != PROP_TYPE_INT && Value.Kind != PROP_TYPE_ENUM && Value.Kind != PROP_TYPE_ENUM_BY_NAME)
            return FALSE;
        static const s32 s_SpeedTypes[4] = {NPCANIM_WALK, NPCANIM_JOG, NPCANIM_RUN, NPCANIM_ALERT_WALK};
        // Values count from 1, so 3 picks s_SpeedTypes[2], the run. A number outside 1 to 4 keeps
        // the present type and still counts as handled.
        if (Value.Data.Int >= 1 && Value.Data.Int <= 4)
            m_AnimType = s_SpeedTypes[Value.Data.Int - 1];
        return TRUE;
    }
    return AIGoal::SetProperty(pName, Value, L, G);
}

qbool GoalGotoTarget::GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G)
{
    if (!pOut)
        return FALSE;
    if (IsGoalProperty(pName, L, G, "Target"))
    {
        pOut->SetGuid(m_TargetGuid);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "AnimType"))
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, npcanim_GetTypeName(m_AnimType));
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Lock to Position"))
    {
        pOut->SetBool((m_GotoFlags & GOTO_FLAG_LOCK) ? TRUE : FALSE);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Lookahead"))
    {
        pOut->SetBool((m_GotoFlags & GOTO_FLAG_LOOKAHEAD) ? TRUE : FALSE);
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Action Name"))
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_AnimName.Get());
        return TRUE;
    }
    return AIGoal::GetProperty(pOut, pName, L, G);
}

qbool GoalGotoTarget::IsValid(NPCObject* pNPC)
{
    if (m_TargetGuid == 0)
        return FALSE;
    // A set animation type is enough by itself. The name counts only when the type is 0, and then
    // the NPC's physics controller must know it; without an NPC or a controller the goal is
    // invalid.
    if (m_AnimType != 0)
        return TRUE;
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    return (pPhys && pPhys->GetAnimInfoFromName(m_AnimName.Get())) ? TRUE : FALSE;
}

void GoalGotoTarget::ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC)
{
    AIGoal::ReadSettings(In, L, G, pSC);
    // Read into a copy so that m_TargetGuid changes only when the read succeeds.
    u64 Target = m_TargetGuid;
    if (In.GetGuid(qfs("List%dGoal%dTarget", L, G), Target))
        m_TargetGuid = Target;
    In.GetS32(qfs("List%dGoal%dAnimType", L, G), m_AnimType);
    char Name[BININ_STRING_SIZE];
    if (In.GetString(qfs("List%dGoal%dAnimName", L, G), Name, sizeof(Name)))
        m_AnimName = Name;
    qbool b = (m_GotoFlags & GOTO_FLAG_LOCK) ? TRUE : FALSE;
    if (In.GetBool(qfs("List%dGoal%dLock", L, G), b))
        m_GotoFlags = b ? (m_GotoFlags | GOTO_FLAG_LOCK) : (m_GotoFlags & ~GOTO_FLAG_LOCK);
    // b is loaded again from the look-ahead bit because it still holds the lock value from the
    // read above.
    b = (m_GotoFlags & GOTO_FLAG_LOOKAHEAD) ? TRUE : FALSE;
    if (In.GetBool(qfs("List%dGoal%dLookAhead", L, G), b))
        m_GotoFlags = b ? (m_GotoFlags | GOTO_FLAG_LOOKAHEAD) : (m_GotoFlags & ~GOTO_FLAG_LOOKAHEAD);
    // The action name, when present, replaces the animation name.
    if (In.GetString(qfs("List%dGoal%dActionName", L, G), Name, sizeof(Name)))
        m_AnimName = Name;
}

qbool GoalGotoTarget::TargetExists() { return aigoal_LockActive(m_TargetGuid) ? TRUE : FALSE; }

qbool GoalGotoTarget::GetTargetPosition(vector3* pOut)
{
    object* p = aigoal_LockActive(m_TargetGuid);
    if (!p)
        return FALSE;
    // The offset is added along the world axes and does not turn with the target: a target at
    // (100, 0, 50) with offset (0, 0, -20) gives (100, 0, 30).
    if (pOut)
        *pOut = p->GetPosition() + m_Offset;
    return TRUE;
}

//------------------------------------------------------------------ action

GoalAction::GoalAction()
    : AIGoal(AIGOAL_ACTION), m_AnimType(0), m_TargetGuid(0), m_Offset(0.0f, 0.0f, 0.0f), m_PlayTime(0.0f)
{
}

void GoalAction::Reset()
{
    // The animation type stays: its requester overwrites it.
    m_ActionName.Clear();
    // With the guid cleared, a reused goal reports no target until its borrower sets one, instead
    // of aiming at the previous one.
    m_TargetGuid = 0;
    m_Offset = vector3(0.0f, 0.0f, 0.0f);
    m_PlayTime = 0.0f;
}

// m_AnimType has neither a property nor a level key. It starts at 0, so a goal set up from level
// data is judged and named by its action name.
void GoalAction::EnumerateProperties(prop_enum& List, s32 L, s32 G)
{
    AIGoal::EnumerateProperties(List, L, G);
    if (prop_IsSavedOnly())
        return;
    char Name[PROP_NAME_SIZE];
    GoalPropertyName(Name, sizeof(Name), L, G, "Action Name");
    List.AddEnumByName(Name, s_GoalActionNames, AIGOAL_PROP_FLAGS);
    GoalPropertyName(Name, sizeof(Name), L, G, "Play Time");
    // The limits go to the property list only; SetProperty stores any float it is given.
    List.AddFloat(Name, AIGOAL_PROP_FLAGS, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
}

qbool GoalAction::SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G)
{
    if (IsGoalProperty(pName, L, G, "Action Name"))
    {
        const char* pText = aigoal_Text(Value);
        if (!pText)
            return FALSE;
        m_ActionName = pText;
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Play Time"))
    {
        if (Value.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_PlayTime = Value.Data.Float;
        return TRUE;
    }
    return AIGoal::SetProperty(pName, Value, L, G);
}

qbool GoalAction::GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G)
{
    if (!pOut)
        return FALSE;
    if (IsGoalProperty(pName, L, G, "Action Name"))
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_ActionName.Get());
        return TRUE;
    }
    if (IsGoalProperty(pName, L, G, "Play Time"))
    {
        pOut->SetFloat(m_PlayTime);
        return TRUE;
    }
    return AIGoal::GetProperty(pOut, pName, L, G);
}

// An action needs no target. It is valid with an animation type, or with an action name that the
// NPC's physics controller can find.
qbool GoalAction::IsValid(NPCObject* pNPC)
{
    if (m_AnimType != 0)
        return TRUE;
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    return (pPhys && pPhys->GetAnimInfoFromName(m_ActionName.Get())) ? TRUE : FALSE;
}

void GoalAction::ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC)
{
    AIGoal::ReadSettings(In, L, G, pSC);
    char Name[BININ_STRING_SIZE];
    if (In.GetString(qfs("List%dGoal%dActionName", L, G), Name, sizeof(Name)))
        m_ActionName = Name;
    // The one read in these goals that passes the controller on.
    aistate_ReadFloat(In, qfs("List%dGoal%dPlayTime", L, G), m_PlayTime, pSC);
}

qbool GoalAction::TargetExists() { return aigoal_LockActive(m_TargetGuid) ? TRUE : FALSE; }

qbool GoalAction::GetTargetPosition(vector3* pOut)
{
    object* p = aigoal_LockActive(m_TargetGuid);
    if (!p)
        return FALSE;
    if (pOut)
        *pOut = p->GetPosition() + m_Offset;
    return TRUE;
}

//------------------------------------------------------------------ send message

GoalSendMessage::GoalSendMessage() : AIGoal(AIGOAL_SEND_MESSAGE), m_MessageType(GOAL_MESSAGE_TARGET_SPOTTED) {}

// Differs from the constructor: a scratch message goal is invalid until its borrower sets
// m_MessageType, while a newly made one already carries "Target Spotted".
void GoalSendMessage::Reset() { m_MessageType = GOAL_MESSAGE_NONE; }

void GoalSendMessage::EnumerateProperties(prop_enum& List, s32 L, s32 G)
{
    AIGoal::EnumerateProperties(List, L, G);
    if (prop_IsSavedOnly())
        return;
    char Name[PROP_NAME_SIZE];
    GoalPropertyName(Name, sizeof(Name), L, G, "MessageType");
    List.AddEnumByName(Name, s_GoalMessageTypeNames, AIGOAL_PROP_FLAGS);
}

qbool GoalSendMessage::SetProperty(const char* pName, const prop_query& Value, s32 L, s32 G)
{
    if (IsGoalProperty(pName, L, G, "MessageType"))
    {
        if (Value.Kind == PROP_TYPE_INT)
        {
            m_MessageType = Value.Data.Int;
            return TRUE;
        }
        const char* pText = aigoal_Text(Value);
        if (!pText)
            return FALSE;
        const s32 i = aigoal_FindChoice(s_GoalMessageTypeNames, pText);
        // An unknown name is accepted and stored as none, unlike a target type in GoalFace, which
        // is refused. The index needs no translation because the list order is the type number.
        m_MessageType = i < 0 ? GOAL_MESSAGE_NONE : i;
        return TRUE;
    }
    return AIGoal::SetProperty(pName, Value, L, G);
}

qbool GoalSendMessage::GetProperty(prop_query* pOut, const char* pName, s32 L, s32 G)
{
    if (!pOut)
        return FALSE;
    if (IsGoalProperty(pName, L, G, "MessageType"))
    {
        // Any value but 1 reads back as "NONE", including other numbers stored through the integer
        // path.
        const char* pText = (m_MessageType == GOAL_MESSAGE_TARGET_SPOTTED) ? "Target Spotted" : "NONE";
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, pText);
        return TRUE;
    }
    return AIGoal::GetProperty(pOut, pName, L, G);
}

qbool GoalSendMessage::IsValid(NPCObject*) { return m_MessageType != 0 ? TRUE : FALSE; }

void GoalSendMessage::ReadSettings(bin_in& In, s32 L, s32 G, StateController* pSC)
{
    AIGoal::ReadSettings(In, L, G, pSC);
    In.GetS32(qfs("List%dGoal%dMessageType", L, G), m_MessageType);
}

//------------------------------------------------------------------ pools and the cache

namespace
{
// One typed pool per kind: blocks of 32 constructed goals, handed out from a
// free list; addresses stay put while the pool lives.
constexpr s32 AIGOAL_POOL_BLOCK = 32;

// Blocks owns each goal made since the last Release, lent or not; Free points to those that can be
// lent now. A goal taken from Free therefore still belongs to the pool and must not be deleted by
// its user.
struct aigoal_pool
{
    std::vector<AIGoal*> Blocks; // each block: AIGOAL_POOL_BLOCK goals made one by one
    std::vector<AIGoal*> Free;

    AIGoal* Take(s32 Kind)
    {
        // Kind matters only when the pool grows, so a pool must be asked for the same kind each
        // time. A cache takes two goals per kind: sixteen caches use up the first 32, and the
        // seventeenth adds another 32.
        if (Free.empty())
            for (s32 i = 0; i < AIGOAL_POOL_BLOCK; i++)
            {
                AIGoal* p = aigoal_Create(Kind);
                Blocks.push_back(p);
                Free.push_back(p);
            }
        // The goal returned last is lent first and still holds its last user's values;
        // AIGoalCache::GetGoal resets it before handing it out.
        AIGoal* p = Free.back();
        Free.pop_back();
        return p;
    }
    // NULL is ignored. A goal must come back only once, or Free would hold it twice and lend it to
    // two caches.
    void Give(AIGoal* p)
    {
        if (p)
            Free.push_back(p);
    }
    void Release()
    {
        // Deletes through Blocks, so goals still on loan go too. That is why the cache destructor
        // calls this only after the last cache has returned its own. The emptied pool can be used
        // again and starts with a new block.
        for (AIGoal* p : Blocks)
            delete p;
        Blocks.clear();
        Free.clear();
    }
};

// The pools outlive every static: a controller destroyed at exit (by the
// object manager's own destruction) still returns its goals to them.
aigoal_pool* aigoal_Pools()
{
    static aigoal_pool* s_pPools = new aigoal_pool[AIGOAL_KIND_COUNT];
    return s_pPools;
}
s32 s_LiveGoalCaches = 0;
} // namespace

AIGoalCache::AIGoalCache()
{
    s_LiveGoalCaches++;
    for (s32 k = 0; k < AIGOAL_KIND_COUNT; k++)
    {
        // The goals of kind k sit at 2k and 2k + 1, so the action goals (kind 2) are entries 4 and
        // 5. The eight entries of m_pGoals match four kinds of two.
        m_pGoals[k * 2] = aigoal_Pools()[k].Take(k);
        m_pGoals[k * 2 + 1] = aigoal_Pools()[k].Take(k);
        // -1 makes the first GetGoal of this kind step to slot 0.
        m_Last[k] = -1;
    }
}

AIGoalCache::~AIGoalCache()
{
    for (s32 k = 0; k < AIGOAL_KIND_COUNT; k++)
    {
        // Both goals go back before the count is tested, so that the last cache finds every goal
        // home when it releases the pools.
        aigoal_Pools()[k].Give(m_pGoals[k * 2]);
        aigoal_Pools()[k].Give(m_pGoals[k * 2 + 1]);
    }
    if (--s_LiveGoalCaches <= 0)
    {
        s_LiveGoalCaches = 0;
        for (s32 k = 0; k < AIGOAL_KIND_COUNT; k++)
            aigoal_Pools()[k].Release();
    }
}

AIGoal* AIGoalCache::GetGoal(s32 Kind)
{
    if (Kind < 0 || Kind >= AIGOAL_KIND_COUNT)
        return nullptr;
    // Steps -1, 0, 1, 0 and so on. The third request for a kind returns the first goal again and
    // resets it, so a borrower can have two goals of one kind in use at a time, not three.
    m_Last[Kind] = (m_Last[Kind] + 1) & 1;
    AIGoal* p = m_pGoals[Kind * 2 + m_Last[Kind]];
    // Reset does not touch the base flags, so must-succeed and collision stay as the last borrower
    // left them; set them again where they matter.
    p->Reset();
    return p;
}

// Counts caches, not goals.
s32 AIGoalCache::GetLiveCount() { return s_LiveGoalCaches; }
