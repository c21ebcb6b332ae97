// NPCObject: the level record (four consecutive field records), the editor,
// script and save-state properties, and the object messages an NPC answers.
#include "Support/NPC/NPCObject/NPCObject.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Reads an NPC from its level data, offers the same settings as named properties, and answers two
// types of object message before leaving the rest to the state controller. OnImport takes the
// NPC's own fields from the current record, then steps the same reader through three more for the
// controllers and the object base. SetProperty tries SetOwnProperty first, then the state, sense
// and movement controllers, then the base; GetProperty searches in the same order. Import and
// properties write the same members and flag words, so a setting made by one is what the other
// reports. The controllers may each be absent, so their uses are guarded.
constexpr f32 NPC_DEG_TO_RAD = 0.017453292f;

// Filled on the first call and kept from then on; an empty list is the sign that it has not been
// built. Entry i is the name of creature type i, so the order must stay that of the type numbers.
qarray<qstring>& npc_CreatureNames()
{
    static qarray<qstring> s_Names;
    if (s_Names.GetCount() == 0)
        for (s32 i = 0; i < CREATURE_TYPE_COUNT; i++)
            s_Names.Append(qstring(GetCreatureTypeName(i)));
    return s_Names;
}

// The conversation names come from the conversation manager; until it offers
// them the choice has no entries.
const qarray<qstring>& npc_ConversationNames()
{
    // Static because the function returns a reference: a plain local would be gone before the
    // caller could look at it.
    static qarray<qstring> s_None;
    return s_None;
}

// Used on each axis by itself, so a position far out along x keeps its y and z. Values at the
// limit itself are returned unchanged.
f32 npc_ClampPosition(f32 v)
{
    if (v < -NPC_POSITION_LIMIT)
        return -NPC_POSITION_LIMIT;
    if (v > NPC_POSITION_LIMIT)
        return NPC_POSITION_LIMIT;
    return v;
}

// The query kinds accepted where a name is wanted: it may come as a plain string or as the choice
// from an enum list, and Data.Text is read in either case.
bool npc_IsText(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_ENUM;
}

// Both reference kinds are read through Data.Guid, so one test covers a reference picked by type
// and one picked by attributes.
bool npc_IsRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
}

// The whole name must match, letter case included. Neither pointer may be null; SetProperty and
// GetProperty turn a null name away before they come here.
bool npc_Is(const char* pName, const char* pKey) { return std::strcmp(pName, pKey) == 0; }
} // namespace

//------------------------------------------------------------------ level record
//
// The NPC's level data is four consecutive field records: the NPC's own
// (this function reads it, fields below), then, each behind its own header,
// the movement controller's, the state controller's and the senses' record;
// the object base reads its fields from the last one. A field missing from
// the NPC's record keeps the NPC's current setting. Strings go through
// 128-byte buffers.

void NPCObject::OnImport(bin_in& In)
{
    qcontext Scope("NPCObject::OnImport");
    // One buffer serves every text field, so its content counts only inside the branch of the
    // GetString that has just succeeded.
    char Text[NPC_NAME_SIZE];
    // The type is applied before the other fields, so a value the record gives itself is written
    // after whatever SetCreatureType changes and wins over it.
    if (In.GetString("CreatureType", Text, NPC_NAME_SIZE))
    {
        // A name outside the table reads as the first creature, as before,
        // but no longer silently.
        const s32 Type = GetCreatureTypeIndex(Text);
        // Index 0 is the answer both for the first creature's own name and for an unknown one;
        // comparing the text with that first name tells the two apart.
        if (Type == 0 && std::strcmp(Text, GetCreatureTypeName(0)) != 0)
            q_DebugMsg("NPCObject::OnImport: CreatureType \"%s\" names no creature; \"%s\" is used\n",
                       q_printable(Text).Get(), GetCreatureTypeName(0));
        SetCreatureType(Type);
    }
    vector3 Pos;
    if (In.GetVector3("Position", Pos))
    {
        // The NPC is placed one unit above the recorded height, so a y of 10 becomes 11. The lift
        // comes before the clamp so that the final height is limited too: a recorded y of exactly
        // NPC_POSITION_LIMIT ends at the limit, not one above it.
        Pos.y += 1.0f;
        Pos = vector3(npc_ClampPosition(Pos.x), npc_ClampPosition(Pos.y), npc_ClampPosition(Pos.z));
        Move(Pos, TRUE);
        // The animation player is given its position separately. It is read back from the NPC
        // after Move rather than taken from Pos, so the two agree on where the NPC really ended
        // up.
        if (m_pPhysController)
            m_pPhysController->GetAnimPlayer()->SetPosition(GetPosition());
    }
    // Must be read before GeometryResource, because that branch copies this flag into
    // m_bSmoothGeometry. In the other order the geometry would be marked with the shading the NPC
    // had before the record.
    qbool b = (m_ControlFlags & NPC_CF_IS_SMOOTH) ? TRUE : FALSE;
    if (In.GetBool("IsSmooth", b))
        SetControl(NPC_CF_IS_SMOOTH, b);
    if (In.GetString("GeometryResource", Text, NPC_NAME_SIZE))
    {
        SetGeometryName(Text);
        m_bSmoothGeometry = (m_ControlFlags & NPC_CF_IS_SMOOTH) ? TRUE : FALSE;
    }
    // Emptying m_LoadName makes GetLoadName build its text again from the new name. This has to
    // happen before Where is set up below, since Where keeps the pointer GetLoadName returns.
    if (In.GetString("Name", Text, NPC_NAME_SIZE))
    {
        SetName(Text);
        m_RecordName = Text;
        m_LoadName = "";
    }
    vector3 Rot;
    if (In.GetVector3("Rotation", Rot))
    {
        // The record holds degrees while OnRotate takes radians: 90 becomes about 1.5708.
        const radian3 R(Rot.x * NPC_DEG_TO_RAD, Rot.y * NPC_DEG_TO_RAD, Rot.z * NPC_DEG_TO_RAD);
        OnRotate(&R);
    }
    In.GetBool("LogStates", m_bLogStates);
    In.GetBool("LogAnimation", m_bLogAnimation);
    // The thrown prop has no field here; it comes from the creature's row in ApplyCreatureRow.
    static const struct { const char* pField; s32 Kind; } s_Props[] = {
        {"WeaponProp", NPC_PROP_WEAPON}, {"RangedProp", NPC_PROP_RANGED}, {"ShieldProp", NPC_PROP_SHIELD},
        {"HeldAmmo", NPC_PROP_AMMO}};
    for (const auto& P : s_Props)
        if (In.GetString(P.pField, Text, NPC_NAME_SIZE))
            SetProp(P.Kind, Text);
    In.GetF32("PersonalSpaceRadius", m_PersonalSpace);
    // Built only after the name has been read, so messages about the values below show the
    // record's name if it has one. The pointer to the name stays good for the rest of the
    // function's use of it, as nothing further down empties m_LoadName.
    const parse_value_source Where = {"NPCObject::OnImport", In.GetFileName(), GetLoadName()};
    // The maximum is brought into range before it is copied, so the current hit points start full
    // and within the same range. Without the field neither value is touched.
    if (In.GetF32("MaxHitPoints", m_MaxHitPoints))
    {
        parse_HoldF32(Where, "MaxHitPoints", m_MaxHitPoints, NPC_MIN_HIT_POINTS, NPC_MAX_HIT_POINTS);
        m_HitPoints = m_MaxHitPoints;
    }
    if (In.GetS32("CouragePts", m_CouragePoints))
        parse_HoldS32(Where, "CouragePts", m_CouragePoints, 0, NPC_MAX_COURAGE_POINTS);
    u64 G = m_DeathCinemaGuid;
    if (In.GetGuid("DeathCinema", G))
        m_DeathCinemaGuid = G;
    In.GetF32("ActivitySphereRadius", m_ActivitySphereRadius);
    b = (m_StatusFlags & NPC_SF_DIE_IMMEDIATELY) ? TRUE : FALSE;
    if (In.GetBool("DieImmediately", b))
        SetStatus(NPC_SF_DIE_IMMEDIATELY, b);
    static const struct { const char* pField; u32 Bit; } s_Switches1[] = {
        {"Sleeps", NPC_CF_SLEEPS}, {"Pushable", NPC_CF_PUSHABLE}};
    for (const auto& S : s_Switches1)
    {
        b = (m_ControlFlags & S.Bit) ? TRUE : FALSE;
        if (In.GetBool(S.pField, b))
            SetControl(S.Bit, b);
    }
    // Read into a local so that the number is held in range before SetTeam or m_InitialTeam sees
    // it. Both get the same value, so the initial team is the one the record gave.
    s32 Team = m_Team;
    if (In.GetS32("Team", Team))
    {
        parse_HoldS32(Where, "Team", Team, 0, NPC_MAX_TEAM);
        SetTeam(Team);
        m_InitialTeam = Team;
    }
    b = (m_ControlFlags & NPC_CF_ROOT_TO_POSITION) ? TRUE : FALSE;
    if (In.GetBool("RootToPosition", b))
        SetControl(NPC_CF_ROOT_TO_POSITION, b);
    In.GetBool("Invulnerable", m_bInvulnerable);
    // The DoStateControl bit is also the one GetProperty reports as "Tweaks\\Run AI".
    static const struct { const char* pField; u32 Bit; } s_Switches2[] = {
        {"DoRender", NPC_CF_DO_RENDER},         {"DoShadow", NPC_CF_DO_SHADOW},
        {"DoCollision", NPC_CF_DO_COLLISION},   {"DoStateControl", NPC_CF_DO_STATE_CONTROL},
        {"DoPhysControl", NPC_CF_DO_PHYS_CONTROL}, {"DoSenses", NPC_CF_DO_SENSES}};
    for (const auto& S : s_Switches2)
    {
        b = (m_ControlFlags & S.Bit) ? TRUE : FALSE;
        if (In.GetBool(S.pField, b))
            SetControl(S.Bit, b);
    }

    // The controllers' records follow, each behind its own header.
    for (s32 r = 2; r <= 4; r++)
    {
        // The reader is moved on once per round even when the controller for that record is
        // absent. Its record is then passed over unread, which keeps the later ones in step:
        // without a movement controller, round 3 still finds the state controller's record.
        if (!In.ReadHeader() || !In.ReadFields())
        {
            // Stopping here also leaves out object::OnImport, which runs only in round 4. Whatever
            // was applied from the earlier records stays applied.
            q_DebugMsg("NPCObject::OnImport: %s: %s lacks its record %d of 4; the rest is not read\n", In.GetFileName(),
                       GetLoadName(), r);
            return;
        }
        if (r == 2 && m_pPhysController)
            m_pPhysController->OnImport(In);
        else if (r == 3 && m_pStateController)
            m_pStateController->ReadSettings(In);
        else if (r == 4)
        {
            // The senses and the object base share the fourth record, so the base reads its fields
            // whether or not there is a sense controller.
            if (m_pSenseController)
                m_pSenseController->ReadSettings(In);
            object::OnImport(In);
        }
    }
}

const char* NPCObject::GetLoadName()
{
    // Made once (and again when the record names the NPC): a caller may keep the text while it reads.
    if (!m_LoadName.IsEmpty())
        return m_LoadName.Get();
    // A record name of Guard gives NPC "Guard"; without one the guid's text stands in. A call made
    // before the Name field is read therefore caches the guid form, until OnImport empties it. The
    // returned pointer belongs to m_LoadName, so it must not be kept across a further import.
    if (m_RecordName.IsEmpty())
    {
        qstring Guid;
        guid_ToString(&Guid, GetGuid());
        m_LoadName.Format("NPC %s", Guid.Get());
    }
    else
        m_LoadName.Format("NPC \"%s\"", q_printable(m_RecordName.Get(), NPC_NAME_SIZE).Get());
    return m_LoadName.Get();
}

//------------------------------------------------------------------ properties

void NPCObject::EnumerateProperties(prop_enum& List)
{
    // Decides which of the two geometry entries is listed: only the one matching the current
    // shading appears. SetOwnProperty relies on the same distinction when it receives the entry of
    // the other shading.
    const qbool bSmooth = (m_ControlFlags & NPC_CF_IS_SMOOTH) ? TRUE : FALSE;
    // The names in this list are matched as whole strings by SetOwnProperty and GetProperty. A
    // spelling changed in one place only is no longer recognised there and travels on to the
    // controllers and the base, so change all three together.
    List.AddEnumByName("Creature Type Name", npc_CreatureNames(), 0x82);
    List.AddBool("Geometry Is Smooth", 0x2);
    List.AddResource(bSmooth ? "Smooth Geometry Resource" : "Geometry Resource", bSmooth ? 5 : 2, 0, 0x2);
    List.AddInt("Team 1=Wemble's", 0x22, 0, -1);
    List.AddBool("Use Default HPs", 0x2);
    List.AddFloat("Max Hit Points", 0x2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Use Default CP", 0x2);
    List.AddInt("Courage Pts", 0x2, 0, -1);
    List.AddFloat("Current Hit Points", 0x38, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("LevelReset", 0x38);
    List.AddObjectRef("ShieldGuid", 30, 1, 0x38, 0);
    List.AddObjectRef("Death Cinema", 17, 1, 0x2, 0);
    List.AddHeader("Tweaks", 0x17, 0);
    List.AddBool("Tweaks\\Use Default Personal Space", 0x2);
    List.AddFloat("Tweaks\\Personal Space Radius", 0x2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Tweaks\\Activity Sphere Radius", 0x2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Tweaks\\Die Immediately", 0x2);
    List.AddBool("Tweaks\\Sleeps When OffCamera", 0x2);
    List.AddBool("Tweaks\\Pushable By Wemble", 0x2);
    List.AddBool("Tweaks\\Root to Position", 0x2);
    List.AddBool("Tweaks\\Invulnerable", 0x22);
    List.AddBool("Tweaks\\Run AI", 0x22);
    List.AddFloat("Tweaks\\Sleep Timer", 0x38, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Tweaks\\Do Render", 0x22);
    List.AddBool("Tweaks\\Do Shadow", 0x22);
    List.AddBool("Tweaks\\Do Collision", 0x22);
    List.AddBool("Tweaks\\Do StateControl", 0x22);
    List.AddBool("Tweaks\\Do PhysControl", 0x22);
    List.AddBool("Tweaks\\Do Senses", 0x22);
    List.AddHeader("Debug", 0x17, 0);
    List.AddBool("Debug\\Log State Changes", 0x2);
    List.AddBool("Debug\\Log Animation Changes", 0x2);
    // Stands in for the animation names when there is no movement controller; being static, it
    // outlives this call.
    static qarray<qstring> s_NoNames;
    List.AddEnumByName("Debug\\Current Anim Name", m_pPhysController ? m_pPhysController->GetAnimNames() : s_NoNames,
                       0x12);
    List.AddEnumByName("Debug\\Current State", StateController::GetStateNameList(), 0x12);
    List.AddObjectRefByAttributes("Debug\\Current Target", OBJECT_ATTR_CHARACTERS, 1, 0x12);
    List.AddHeader("Conversations", 0x17, 0);
    List.AddEnumByName("Conversations\\Triggered ConversationName", npc_ConversationNames(), 0x22);
    List.AddHeader("Cinemas", 0x17, 0);
    List.AddObjectRef("Cinemas\\Triggered Cinema", 17, 1, 0x22, 0);
    List.AddHeader("Combat Tweaks", 0x17, 0);
    // The combat entries are listed even without a state controller, but their values live in it.
    // With none, setting or reading them finds no match among the NPC's own names and goes on to
    // the remaining lookups.
    List.AddInt("Combat Tweaks\\Block Percent", 0x2, 0, -1);
    List.AddInt("Combat Tweaks\\Evade Percent", 0x2, 0, -1);
    List.AddInt("Combat Tweaks\\Shove Percent", 0x2, 0, -1);
    List.AddInt("Combat Tweaks\\Strafe Percent", 0x2, 0, -1);
    List.AddBool("Combat Tweaks\\Can Block Stones", 0x2);
    List.AddFloat("Combat Tweaks\\Blocking Damage Modifier", 0x2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Combat Tweaks\\Shield Blocking Damage Modifier", 0x2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    // The controllers add their entries in a different order from the one SetProperty asks them
    // in. This order affects the listing only; when two of them know the same name, the order in
    // SetProperty decides.
    if (m_pPhysController)
        m_pPhysController->EnumerateProperties(List);
    if (m_pSenseController)
        m_pSenseController->EnumerateProperties(List);
    if (m_pStateController)
        m_pStateController->EnumerateProperties(List);
    List.AddBool("Use Default LocalBBox", 0x2);
    object::EnumerateProperties(List);
}

// The NPC's own names. Returns the answer when *pHandled is set; otherwise the
// name goes on to the controllers and the object base.
qbool NPCObject::SetOwnProperty(const char* pName, const prop_query& Q, qbool* pHandled)
{
    *pHandled = TRUE;
    // The name counts as handled from the start, so a plain "return FALSE" for a wrong kind is a
    // final refusal: SetProperty does not offer the query to anyone else. A branch that wants the
    // name to travel on must clear *pHandled before it returns.
    const bool bBool = Q.Kind == PROP_TYPE_BOOL;
    const bool bFloat = Q.Kind == PROP_TYPE_FLOAT;
    const bool bInt = Q.Kind == PROP_TYPE_INT;
    // Sent straight to the object base, so the controllers are never asked about a position, and
    // the answer is TRUE whatever the base returns. A position query of another kind does not
    // match here and goes on down the tests.
    if ((npc_Is(pName, "Position") && Q.Kind == PROP_TYPE_VECTOR3) ||
        ((npc_Is(pName, "Position\\X") || npc_Is(pName, "Position\\Y") || npc_Is(pName, "Position\\Z")) && bFloat))
    {
        object::SetProperty(pName, Q);
        return TRUE;
    }
    // Works as a trigger: neither the kind nor the value of the query is looked at, and
    // GetProperty always answers FALSE for it.
    if (npc_Is(pName, "LevelReset"))
    {
        SetControl(NPC_CF_ENGAGED_WITH_PLAYER, FALSE);
        return TRUE;
    }
    if (npc_Is(pName, "ShieldGuid"))
    {
        // The guid is stored only if the NPC has held props; otherwise GetProperty goes on
        // answering 0. Either way the name stays unhandled, so the controllers and the base get to
        // see it as well.
        if (npc_IsRef(Q) && m_pHeldProps)
            m_pHeldProps->ShieldGuid = Q.Data.Guid;
        *pHandled = FALSE;
        return FALSE;
    }
    StateController* pSC = m_pStateController;
    // Pointers to members let one loop serve both switches; a new log switch needs a row here, one
    // in GetProperty's table and an entry in the list.
    static const struct { const char* pName; qbool NPCObject::*pMember; } s_LogRows[] = {
        {"Debug\\Log State Changes", &NPCObject::m_bLogStates},
        {"Debug\\Log Animation Changes", &NPCObject::m_bLogAnimation}};
    for (const auto& R : s_LogRows)
        if (npc_Is(pName, R.pName))
        {
            if (!bBool)
                return FALSE;
            this->*R.pMember = Q.Data.Bool;
            return TRUE;
        }
    if (npc_Is(pName, "Debug\\Current Anim Name"))
    {
        if (!npc_IsText(Q))
            return FALSE;
        // The name is looked up among the movement controller's own animations. Without that
        // controller the query is still answered TRUE, though nothing plays.
        if (m_pPhysController)
            m_pPhysController->PlayOverrideAnim(m_pPhysController->GetAnimInfoFromName(Q.Data.Text));
        return TRUE;
    }
    if (npc_Is(pName, "Debug\\Current State"))
    {
        // Only the plain string kind sets a state; the enum kinds that npc_IsText lets through for
        // the animation name are refused here.
        if (Q.Kind != PROP_TYPE_STRING)
            return FALSE;
        if (pSC)
            pSC->SetStateByName(Q.Data.Text);
        return TRUE;
    }
    if (npc_Is(pName, "Debug\\Current Target"))
    {
        if (Q.Kind != PROP_TYPE_OBJECT_REF)
            return FALSE;
        if (pSC)
            pSC->SetTargetGuid(Q.Data.Guid);
        return TRUE;
    }
    if (npc_Is(pName, "Conversations\\Triggered ConversationName"))
    {
        // The state controller notes the conversation, then the name is passed on unhandled so
        // that the later lookups receive it too. The triggered cinema below works the same way.
        if (pSC)
            pSC->SetTriggeredConversation(Q.Data.Text);
        *pHandled = FALSE;
        return FALSE;
    }
    if (npc_Is(pName, "Cinemas\\Triggered Cinema"))
    {
        if (pSC)
            pSC->SetTriggeredCinemaGuid(Q.Data.Guid);
        *pHandled = FALSE;
        return FALSE;
    }
    if (pSC)
    {
        // A reference, not a copy: the writes below must land in the state controller's own
        // settings.
        combat_settings& C = pSC->GetCombatSettings();
        static const struct { const char* pName; s32 combat_settings::*pMember; } s_IntRows[] = {
            {"Combat Tweaks\\Block Percent", &combat_settings::BlockPercent},
            {"Combat Tweaks\\Evade Percent", &combat_settings::EvadePercent},
            {"Combat Tweaks\\Shove Percent", &combat_settings::ShovePercent},
            {"Combat Tweaks\\Strafe Percent", &combat_settings::StrafePercent}};
        for (const auto& R : s_IntRows)
            if (npc_Is(pName, R.pName))
            {
                if (!bInt)
                    return FALSE;
                C.*R.pMember = Q.Data.Int;
                return TRUE;
            }
        if (npc_Is(pName, "Combat Tweaks\\Can Block Stones"))
        {
            if (!bBool)
                return FALSE;
            C.bCanBlockStones = Q.Data.Bool;
            return TRUE;
        }
        // The two modifiers share one kind test; the conditional expression then picks which
        // member is assigned.
        if (npc_Is(pName, "Combat Tweaks\\Blocking Damage Modifier") ||
            npc_Is(pName, "Combat Tweaks\\Shield Blocking Damage Modifier"))
        {
            if (!bFloat)
                return FALSE;
            (npc_Is(pName, "Combat Tweaks\\Blocking Damage Modifier") ? C.BlockDamageModifier
                                                                       : C.ShieldBlockDamageModifier) = Q.Data.Float;
            return TRUE;
        }
    }
    // These rows go into the status flags; the switches further down in s_ControlRows go into the
    // control flags. The bits belong to different words, so a row must not be moved from one table
    // to the other.
    static const struct { const char* pName; u32 Bit; } s_StatusRows[] = {
        {"Use Default HPs", NPC_SF_USE_DEFAULT_HPS},
        {"Use Default LocalBBox", NPC_SF_USE_DEFAULT_LOCAL_BBOX},
        {"Use Default CP", NPC_SF_USE_DEFAULT_CP},
        {"Tweaks\\Use Default Personal Space", NPC_SF_USE_DEFAULT_PERSONAL_SPACE},
        {"Tweaks\\Die Immediately", NPC_SF_DIE_IMMEDIATELY}};
    for (const auto& R : s_StatusRows)
        if (npc_Is(pName, R.pName))
        {
            if (!bBool)
                return FALSE;
            SetStatus(R.Bit, Q.Data.Bool);
            return TRUE;
        }
    // With the default flag set the offered value is ignored, but the query succeeds and the
    // current hit points are refilled. For a maximum of 100 and 40 left, setting 150 gives 150 and
    // 150 without the flag, and 100 and 100 with it.
    if (npc_Is(pName, "Max Hit Points"))
    {
        if (!(m_StatusFlags & NPC_SF_USE_DEFAULT_HPS))
        {
            if (!bFloat)
                return FALSE;
            m_MaxHitPoints = Q.Data.Float;
        }
        m_HitPoints = m_MaxHitPoints;
        return TRUE;
    }
    if (npc_Is(pName, "Current Hit Points"))
    {
        SetControl(NPC_CF_DEATH_FX_ENABLED, TRUE);
        if (!bFloat)
            return FALSE;
        m_HitPoints = Q.Data.Float;
        // IsAlive judges the value just stored, so the assignment has to come first. An NPC that
        // is no longer alive is marked removed at once with its death effects switched off.
        // NPC_CF_REMOVED is also what npc_DebugRespawnRemoved looks for when it brings NPCs back.
        if (!IsAlive(FALSE))
        {
            SetControl(NPC_CF_DEATH_FX_ENABLED, FALSE);
            SetControl(NPC_CF_REMOVED, TRUE);
        }
        return TRUE;
    }
    if (npc_Is(pName, "Death Cinema"))
    {
        if (!npc_IsRef(Q))
            return FALSE;
        m_DeathCinemaGuid = Q.Data.Guid;
        return TRUE;
    }
    if (npc_Is(pName, "Courage Pts"))
    {
        // While the default is in use the query is accepted and dropped, whatever its kind, so the
        // creature's own value stays. The personal space radius below follows the same rule.
        if (m_StatusFlags & NPC_SF_USE_DEFAULT_CP)
            return TRUE;
        if (!bInt)
            return FALSE;
        m_CouragePoints = Q.Data.Int;
        return TRUE;
    }
    const bool bSmooth = (m_ControlFlags & NPC_CF_IS_SMOOTH) != 0;
    if (npc_Is(pName, "Geometry Is Smooth"))
    {
        if (!bBool)
            return FALSE;
        // Only the flag changes here. m_bSmoothGeometry catches up when a name is set through the
        // matching geometry entry, or when GetProperty gets as far as the object base.
        SetControl(NPC_CF_IS_SMOOTH, Q.Data.Bool);
        return TRUE;
    }
    const bool bSmoothName = npc_Is(pName, "Smooth Geometry Resource");
    if (bSmoothName || npc_Is(pName, "Geometry Resource"))
    {
        // The offered text is not looked at in this case and the answer is still TRUE. Whoever
        // sets both properties must therefore set "Geometry Is Smooth" first: a smooth name sent
        // while the flag is off ends as "N/A".
        if (bSmoothName != bSmooth)
        {
            // The entry of the other shading: the geometry is cleared.
            SetGeometryName("N/A");
            return TRUE;
        }
        if (Q.Kind != PROP_TYPE_RESOURCE && Q.Kind != PROP_TYPE_STRING)
            return FALSE;
        SetGeometryName(Q.Data.Text);
        m_bSmoothGeometry = bSmooth ? TRUE : FALSE;
        return TRUE;
    }
    if (npc_Is(pName, "Creature Type Name"))
    {
        if (!npc_IsText(Q))
            return FALSE;
        // The movement controller's tweakables are set up again only once the new type has been
        // accepted; after a refusal they stay as they were.
        if (!SetCreatureType(GetCreatureTypeIndex(Q.Data.Text)))
            return FALSE;
        if (m_pPhysController)
            m_pPhysController->InitTweakables();
        return TRUE;
    }
    if (npc_Is(pName, "Team 1=Wemble's"))
    {
        if (!bInt)
            return FALSE;
        // The initial team is changed along with the current one, as in OnImport, so the two do
        // not drift apart through an edit.
        SetTeam(Q.Data.Int);
        m_InitialTeam = Q.Data.Int;
        return TRUE;
    }
    if (npc_Is(pName, "Tweaks\\Personal Space Radius"))
    {
        if (m_StatusFlags & NPC_SF_USE_DEFAULT_PERSONAL_SPACE)
            return TRUE;
        if (!bFloat)
            return FALSE;
        m_PersonalSpace = Q.Data.Float;
        return TRUE;
    }
    if (npc_Is(pName, "Tweaks\\Activity Sphere Radius"))
    {
        if (!bFloat)
            return FALSE;
        m_ActivitySphereRadius = Q.Data.Float;
        return TRUE;
    }
    static const struct { const char* pName; u32 Bit; } s_ControlRows[] = {
        {"Tweaks\\Sleeps When OffCamera", NPC_CF_SLEEPS}, {"Tweaks\\Pushable By Wemble", NPC_CF_PUSHABLE},
        {"Tweaks\\Do Render", NPC_CF_DO_RENDER},         {"Tweaks\\Do Shadow", NPC_CF_DO_SHADOW},
        {"Tweaks\\Do Collision", NPC_CF_DO_COLLISION},   {"Tweaks\\Do StateControl", NPC_CF_DO_STATE_CONTROL},
        {"Tweaks\\Do PhysControl", NPC_CF_DO_PHYS_CONTROL}, {"Tweaks\\Do Senses", NPC_CF_DO_SENSES}};
    for (const auto& R : s_ControlRows)
        if (npc_Is(pName, R.pName))
        {
            if (!bBool)
                return FALSE;
            SetControl(R.Bit, Q.Data.Bool);
            return TRUE;
        }
    if (npc_Is(pName, "Tweaks\\Invulnerable"))
    {
        if (!bBool)
            return FALSE;
        m_bInvulnerable = Q.Data.Bool ? TRUE : FALSE;
        return TRUE;
    }
    if (npc_Is(pName, "Tweaks\\Run AI"))
    {
        if (!bBool)
            return FALSE;
        // Goes through SetRunAI, whereas "Tweaks\\Do StateControl" above writes the flag directly.
        // GetProperty answers both names from NPC_CF_DO_STATE_CONTROL.
        SetRunAI(Q.Data.Bool);
        return TRUE;
    }
    *pHandled = FALSE;
    // From here on the name is unhandled by default: the sleep timer and the root switch are noted
    // here and then still offered to the controllers and the base.
    if (npc_Is(pName, "Tweaks\\Sleep Timer"))
    {
        // A tenth is added to what is stored, so 2.0 is kept as 2.1, and GetProperty returns the
        // 2.1.
        if (bFloat)
            m_SleepTimer = Q.Data.Float + 0.1f;
        return FALSE;
    }
    if (npc_Is(pName, "Tweaks\\Root to Position"))
    {
        if (bBool)
            SetControl(NPC_CF_ROOT_TO_POSITION, Q.Data.Bool);
        return FALSE;
    }
    // While the default box is in use, the write is swallowed: answering it as handled keeps it
    // from reaching the object base, which would otherwise be offered the new box.
    if (npc_Is(pName, "LocalBBox") && (m_StatusFlags & NPC_SF_USE_DEFAULT_LOCAL_BBOX))
    {
        *pHandled = TRUE;
        return TRUE;
    }
    return FALSE;
}

// The first taker ends the search, so a name known to both the state and the sense controller
// reaches only the first. A refusal by SetOwnProperty with the name handled ends it too.
qbool NPCObject::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    qbool bHandled = FALSE;
    const qbool bAnswer = SetOwnProperty(pName, Query, &bHandled);
    if (bHandled)
        return bAnswer;
    if (m_pStateController && m_pStateController->SetProperty(pName, Query))
        return TRUE;
    if (m_pSenseController && m_pSenseController->SetProperty(pName, Query))
        return TRUE;
    if (m_pPhysController && m_pPhysController->SetProperty(pName, Query))
        return TRUE;
    return object::SetProperty(pName, Query);
}

qbool NPCObject::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut)
        return FALSE;
    // Cleared before the name is checked, so a call with a null name leaves PROP_TYPE_NONE rather
    // than the kind of an earlier query.
    pOut->Kind = PROP_TYPE_NONE;
    if (!pName)
        return FALSE;
    const guid Shield = m_pHeldProps ? m_pHeldProps->ShieldGuid : 0;
    StateController* pSC = m_pStateController;
    const u32 CF = m_ControlFlags;
    struct bool_row { const char* pName; qbool Value; };
    // Built anew on each call, since the rows hold this NPC's present values and not bits or
    // members as the tables in SetOwnProperty do. Every row is evaluated before any name is
    // compared, so an expression added here must be cheap and free of side effects.
    const bool_row Bools[] = {
        {"Geometry Is Smooth", (CF & NPC_CF_IS_SMOOTH) ? TRUE : FALSE},
        {"Tweaks\\Use Default Personal Space", (m_StatusFlags & NPC_SF_USE_DEFAULT_PERSONAL_SPACE) ? TRUE : FALSE},
        {"Use Default HPs", (m_StatusFlags & NPC_SF_USE_DEFAULT_HPS) ? TRUE : FALSE},
        {"Use Default CP", (m_StatusFlags & NPC_SF_USE_DEFAULT_CP) ? TRUE : FALSE},
        {"Use Default LocalBBox", (m_StatusFlags & NPC_SF_USE_DEFAULT_LOCAL_BBOX) ? TRUE : FALSE},
        {"Tweaks\\Die Immediately", (m_StatusFlags & NPC_SF_DIE_IMMEDIATELY) ? TRUE : FALSE},
        {"Tweaks\\Sleeps When OffCamera", (CF & NPC_CF_SLEEPS) ? TRUE : FALSE},
        {"Tweaks\\Pushable By Wemble", (CF & NPC_CF_PUSHABLE) ? TRUE : FALSE},
        {"Tweaks\\Invulnerable", m_bInvulnerable},
        {"Tweaks\\Root to Position", (CF & NPC_CF_ROOT_TO_POSITION) ? TRUE : FALSE},
        {"Tweaks\\Run AI", (CF & NPC_CF_DO_STATE_CONTROL) ? TRUE : FALSE},
        {"Tweaks\\Do StateControl", (CF & NPC_CF_DO_STATE_CONTROL) ? TRUE : FALSE},
        {"Tweaks\\Do Render", (CF & NPC_CF_DO_RENDER) ? TRUE : FALSE},
        {"Tweaks\\Do Shadow", (CF & NPC_CF_DO_SHADOW) ? TRUE : FALSE},
        {"Tweaks\\Do Collision", (CF & NPC_CF_DO_COLLISION) ? TRUE : FALSE},
        {"Tweaks\\Do PhysControl", (CF & NPC_CF_DO_PHYS_CONTROL) ? TRUE : FALSE},
        {"Tweaks\\Do Senses", (CF & NPC_CF_DO_SENSES) ? TRUE : FALSE},
        {"LevelReset", FALSE},
        {"Debug\\Log State Changes", m_bLogStates},
        {"Debug\\Log Animation Changes", m_bLogAnimation},
    };
    for (const bool_row& R : Bools)
        if (npc_Is(pName, R.pName))
        {
            pOut->SetBool(R.Value);
            return TRUE;
        }
    struct float_row { const char* pName; f32 Value; };
    // These are the stored members as they stand, also while a default flag makes SetOwnProperty
    // ignore writes to them.
    const float_row Floats[] = {{"Max Hit Points", m_MaxHitPoints},
                                {"Current Hit Points", m_HitPoints},
                                {"Tweaks\\Personal Space Radius", m_PersonalSpace},
                                {"Tweaks\\Activity Sphere Radius", m_ActivitySphereRadius},
                                {"Tweaks\\Sleep Timer", m_SleepTimer}};
    for (const float_row& R : Floats)
        if (npc_Is(pName, R.pName))
        {
            pOut->SetFloat(R.Value);
            return TRUE;
        }
    if (npc_Is(pName, "ShieldGuid"))
    {
        pOut->SetGuid(Shield);
        return TRUE;
    }
    if (npc_Is(pName, "Creature Type Name"))
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, GetCreatureTypeName(m_CreatureType));
        return TRUE;
    }
    // Both names give the same text whatever the shading; only setting tells them apart.
    if (npc_Is(pName, "Geometry Resource") || npc_Is(pName, "Smooth Geometry Resource"))
    {
        pOut->SetText(PROP_TYPE_RESOURCE, m_GeometryName.Get());
        return TRUE;
    }
    if (npc_Is(pName, "Team 1=Wemble's"))
    {
        pOut->SetInt(m_Team);
        return TRUE;
    }
    if (npc_Is(pName, "Courage Pts"))
    {
        pOut->SetInt(m_CouragePoints);
        return TRUE;
    }
    if (npc_Is(pName, "Death Cinema"))
    {
        pOut->SetGuid(m_DeathCinemaGuid);
        return TRUE;
    }
    if (npc_Is(pName, "Debug\\Current Anim Name"))
    {
        // No current animation reads as an empty text, while a missing state or conversation
        // source below reads as "NONE".
        NPCAnimInfo* p = m_pPhysController ? m_pPhysController->GetCurrentAnim() : nullptr;
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, p ? p->m_Name : "");
        return TRUE;
    }
    if (npc_Is(pName, "Debug\\Current State"))
    {
        AIState* p = pSC ? pSC->GetCurrentState() : nullptr;
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, p ? p->GetName().Get() : "NONE");
        return TRUE;
    }
    if (npc_Is(pName, "Debug\\Current Target"))
    {
        pOut->SetGuid(pSC ? pSC->GetTargetGuid() : 0);
        return TRUE;
    }
    if (npc_Is(pName, "Conversations\\Triggered ConversationName"))
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, pSC ? pSC->GetTriggeredConversation().Get() : "NONE");
        return TRUE;
    }
    if (npc_Is(pName, "Cinemas\\Triggered Cinema"))
    {
        pOut->SetGuid(pSC ? pSC->GetTriggeredCinemaGuid() : 0);
        return TRUE;
    }
    if (pSC)
    {
        // The settings can only be read through a state controller; without one these names fall
        // through to the lookups below.
        const combat_settings& C = pSC->GetCombatSettings();
        struct int_row { const char* pName; s32 Value; };
        const int_row Ints[] = {{"Combat Tweaks\\Block Percent", C.BlockPercent},
                                {"Combat Tweaks\\Evade Percent", C.EvadePercent},
                                {"Combat Tweaks\\Shove Percent", C.ShovePercent},
                                {"Combat Tweaks\\Strafe Percent", C.StrafePercent}};
        for (const int_row& R : Ints)
            if (npc_Is(pName, R.pName))
            {
                pOut->SetInt(R.Value);
                return TRUE;
            }
        if (npc_Is(pName, "Combat Tweaks\\Can Block Stones"))
        {
            pOut->SetBool(C.bCanBlockStones);
            return TRUE;
        }
        if (npc_Is(pName, "Combat Tweaks\\Blocking Damage Modifier"))
        {
            pOut->SetFloat(C.BlockDamageModifier);
            return TRUE;
        }
        if (npc_Is(pName, "Combat Tweaks\\Shield Blocking Damage Modifier"))
        {
            pOut->SetFloat(C.ShieldBlockDamageModifier);
            return TRUE;
        }
    }
    if (pSC && pSC->GetProperty(pOut, pName))
        return TRUE;
    if (m_pSenseController && m_pSenseController->GetProperty(pOut, pName))
        return TRUE;
    if (m_pPhysController && m_pPhysController->GetProperty(pOut, pName))
        return TRUE;
    // Reached only when neither the NPC nor a controller knew the name. The geometry's shading
    // mark is brought in line with the flag before the base is asked, so this is not a pure read:
    // it can change the NPC.
    m_bSmoothGeometry = (m_ControlFlags & NPC_CF_IS_SMOOTH) ? TRUE : FALSE;
    return object::GetProperty(pOut, pName);
}

//------------------------------------------------------------------ messages

s32 NPCObject::OnMessage(obj_message* pMessage)
{
    if (!pMessage)
        return 0;
    // In this message guid is the object that was hurt and guid2 the one held responsible. The
    // answer is 1 even when the NPC does nothing about it, and the state controller is not handed
    // the message.
    if (pMessage->type == MSG_TARGET_SPOTTED)
    {
        object* pHurt = g_ObjMgr.LockObject(pMessage->guid);
        if (!pHurt)
            return 1;
        const vector3 HurtPos = pHurt->GetPosition();
        const qbool bHears = m_pSenseController ? m_pSenseController->IsWithinHearing(HurtPos) : FALSE;
        // A nonzero param limits the message to NPCs within hearing of the hurt object; with 0 the
        // distance does not matter. An NPC without a sense controller counts as not hearing. Team
        // 0 and NPCs lacking the ability stay out in either case.
        if ((!bHears && pMessage->param) || m_Team == 0 || !HasAbility(34))
            return 1;
        object* pSource = g_ObjMgr.LockObject(pMessage->guid2);
        // The order matters: the attribute and IsCharacter tests must pass before the cast, since
        // IsEnemy works on a CharacterObject and the source may be any kind of object.
        if (!pSource || !(pSource->GetAttrBits() & OBJECT_ATTR_CHARACTERS) || !pSource->IsCharacter() ||
            !IsEnemy(static_cast<CharacterObject*>(pSource)))
            return 1;
        const vector3 SourcePos = pSource->GetPosition();
        // The guess is where the source stands, not the hurt object, and it is updated whatever
        // state the NPC is in.
        if (m_pSenseController)
            m_pSenseController->SetBestGuessPosition(SourcePos, 1);
        AIState* pState = m_pStateController ? m_pStateController->GetCurrentState() : nullptr;
        // Only an idle NPC is alarmed; one that is already busy just gets the new position. A
        // current state can only have come from the state controller, which is why that pointer is
        // used below without another test.
        if (pState && pState->GetStateType() == STATE_IDLE)
        {
            m_pStateController->SetAlarm(1);
            if (m_pSenseController)
                m_pSenseController->SetBestGuessPosition(SourcePos, 1);
        }
        return 1;
    }
    if (pMessage->type == MSG_NOISE)
    {
        if (m_pSenseController)
        {
            object* pMaker = g_ObjMgr.LockObject(pMessage->guid);
            // If the maker can no longer be found, the noise is placed at the NPC's own position,
            // so it is still reported with its guid and amount.
            m_pSenseController->OnNoise(pMessage->guid, pMaker ? pMaker->GetPosition() : GetPosition(),
                                        pMessage->amount);
        }
        return 1;
    }
    // Every other message type belongs to the state controller, and its answer is returned as it
    // is; without one the answer is 0, as for a null message.
    return m_pStateController ? m_pStateController->OnMessage(pMessage) : 0;
}
