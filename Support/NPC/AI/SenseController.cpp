// SenseController: the sight, smell and hearing tests, the 0.5 s
// re-evaluation of what the NPC senses, the best-guess marker and noises,
// the level-record settings and the editor properties.
#include "Support/NPC/AI/SenseController.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Works out what an NPC notices and where it believes a noise came from. OnAdvanceLogic ages two
// timers, then sight and smell refresh m_SensedGuid while hearing moves the best-guess marker, so
// the two results can name different places. The player is tested first; other NPCs are scanned
// only on a re-evaluation, because walking them all is the costly part. OnNoise moves the same
// marker from outside that update. The sensing methods reach the owner through GetOwner and report
// nothing until it can be found. Ranges are compared as squares, so the distance constants here
// are squared too.
constexpr f32 SENSE_NEAR_PLAYER_SQ = 250000.0f;
// Starting value for the nearest-enemy search, about 3162 units squared; an NPC at or beyond it
// can raise the enemy flag but cannot become the sensed one.
constexpr f32 SENSE_FAR_SQ = 10000000.0f;
// 1000 units squared. UpdateBestGuess accepts only noises nearer than this, even when the hearing
// range is larger.
constexpr f32 SENSE_GUESS_FAR_SQ = 1000000.0f;
constexpr s32 SENSE_ABILITY_SIGHT = 34;
constexpr s32 SENSE_ABILITY_SEE_UNSEEN = 32;

// Accepts null, so lookup and Filter results can be passed straight in; a null answer then covers
// both "no object" and "not a character".
CharacterObject* sense_Character(object* p) { return (p && p->IsCharacter()) ? static_cast<CharacterObject*>(p) : nullptr; }

// Until the player installs its own answer, a player makes noise while its noise level is up.
qbool sense_DefaultPlayerNoise(object* pPlayer)
{
    CharacterObject* p = sense_Character(pPlayer);
    return (p && p->GetNoiseLevel() >= SENSE_NOISY) ? TRUE : FALSE;
}
// Never null: it starts at the default and the setter swaps null for the default, which is why
// sense_PlayerMakesNoise calls it without a check.
sense_player_noise_fn s_SensePlayerNoise = sense_DefaultPlayerNoise;

// Whether the player makes noise (running, fighting, a noise source).
qbool sense_PlayerMakesNoise(object* pPlayer)
{
    // The null test matters because IsWithinHearing passes on the player object without looking at
    // it. Any other type is silent here, whatever its noise level.
    if (!pPlayer || pPlayer->GetType() != WEMBLE_TYPE)
        return FALSE;
    return s_SensePlayerNoise(pPlayer);
}

// Adds the middle of the local box to the position without turning it. A box from (-50, 0, -50) to
// (50, 200, 50) gives a point 100 above the position, so sight rays run between body centres
// rather than between the objects' origins.
vector3 sense_BoxCentre(object* p)
{
    const bbox& B = p->GetLocalBBox();
    return p->GetPosition() + (B.Min + B.Max) * 0.5f;
}
} // namespace

void sense_SetPlayerNoiseQuery(sense_player_noise_fn Fn) { s_SensePlayerNoise = Fn ? Fn : sense_DefaultPlayerNoise; }
Q_HOOK_TABLE(sense_player_noise);
sense_player_noise_fn sense_GetPlayerNoiseQuery() { return s_SensePlayerNoise; }
sense_player_noise_fn sense_GetDefaultPlayerNoiseQuery() { return sense_DefaultPlayerNoise; }

// The owner is stored as a guid and looked up later by GetOwner. The sensed time starts at 10 s,
// so a new controller does not look as if it had just noticed something, and the zero
// re-evaluation timer puts the first NPC scan half a second away.
SenseController::SenseController(guid Owner)
    : m_BestGuessGuid(0), m_TimeSinceSensed(10.0f), m_ReevaluationTimer(0.0f), m_Flags(SENSE_FLAG_LOS),
      m_SightRange(2000.0f), m_FieldOfView(120.0f), m_HearingRange(3000.0f), m_LoudHearingRange(5000.0f),
      m_SmellRange(100.0f), m_SensedGuid(0), m_Owner(Owner), m_pOwner(nullptr), m_BestGuessPosition(0, 0, 0)
{
}

SenseController::~SenseController() {}

NPCObject* SenseController::GetOwner()
{
    // The lookup repeats until the guid resolves to an NPC, then the pointer is kept and not
    // checked again. This relies on the controller being owned by that same NPC.
    if (!m_pOwner)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Owner);
        if (p && p->GetType() == NPC_TYPE_ID)
            m_pOwner = static_cast<NPCObject*>(p);
    }
    return m_pOwner;
}

// The field of view is not read here and has no property either, so it stays at the constructor's
// 120 degrees.
void SenseController::ReadSettings(bin_in& In)
{
    qbool bLos = TRUE;
    In.GetBool("DoLOS", bLos);
    m_Flags = bLos ? (m_Flags | SENSE_FLAG_LOS) : (m_Flags & ~SENSE_FLAG_LOS);
    NPCObject* pWho = GetOwner();
    aistate_ReadFloat(In, "SightRange", m_SightRange, pWho);
    aistate_ReadFloat(In, "HearingRange", m_HearingRange, pWho);
    aistate_ReadFloat(In, "LoudHearingRange", m_LoudHearingRange, pWho);
    aistate_ReadFloat(In, "SmellRange", m_SmellRange, pWho);
}

// Enemy filtering applies to characters only; an object that is not a character passes even with
// bEnemiesOnly set. Dead characters and NPCs whose state controller is off are dropped in either
// case.
object* SenseController::Filter(guid Target, qbool bEnemiesOnly)
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsSensesEnabled())
        return nullptr;
    object* pX = g_ObjMgr.LockObject(Target);
    // The best-guess marker is itself a volume, so this also keeps an NPC from sensing its own
    // marker or another's.
    if (!pX || pX->GetType() == VOLUME_TYPE_ID)
        return nullptr;
    CharacterObject* pC = sense_Character(pX);
    if (bEnemiesOnly && pC && !pOwner->IsEnemy(pC))
        return nullptr;
    if (pC && !pC->IsAlive(TRUE))
        return nullptr;
    if (pX->GetType() == NPC_TYPE_ID && !static_cast<NPCObject*>(pX)->IsStateControllerEnabled())
        return nullptr;
    return pX;
}

// The tests run from cheap to costly: ability and blindness, filter, range, view angle, and the
// collision ray last.
qbool SenseController::CanSee(guid Target, qbool bEnemiesOnly, qbool bLineOfSight)
{
    qcontext Scope("SenseController::CanSee");
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->HasAbility(SENSE_ABILITY_SIGHT) || (m_Flags & SENSE_FLAG_BLIND))
        return FALSE;
    object* pX = Filter(Target, bEnemiesOnly);
    if (!pX)
        return FALSE;
    const vector3 D = pX->GetPosition() - pOwner->GetPosition();
    if (D.LengthSquared() > m_SightRange * m_SightRange)
        return FALSE;
    // An NPC target within range counts as seen without the angle or ray tests. The scan in
    // UpdateSensedArray applies the same rule.
    if (pX->GetType() == NPC_TYPE_ID)
        return TRUE;
    f32 Angle = 0.0f;
    // Owners that meet either exception keep an angle of zero and so see all round.
    if (!pOwner->HasAbility(7) && pOwner->GetCreatureCategory() != 11)
    {
        const vector3 F = pOwner->GetFacingDirection();
        const f32 L = F.Length() * D.Length();
        // Rounding can push the quotient just past 1, where acos returns NaN, hence the clamp.
        // With a zero length, such as a target at the owner's exact position, the angle is zero
        // and the target counts as straight ahead.
        const f32 c = L > 0.0f ? std::min(std::max(F.Dot(D) / L, -1.0f), 1.0f) : 1.0f;
        Angle = L > 0.0f ? std::acos(c) : 0.0f;
    }
    // The field is a full angle, so half of it lies to each side: 120 degrees allows up to 60
    // degrees, about 1.047 radians, off the facing direction.
    if (Angle > m_FieldOfView * Q_PI / 180.0f * 0.5f)
        return FALSE;
    if (bLineOfSight && (m_Flags & SENSE_FLAG_LOS))
    {
        const vector3 From = sense_BoxCentre(pOwner);
        const vector3 To = sense_BoxCentre(pX);
        g_CollisionMgr.LOSSetup(pOwner->GetGuid(), &From, &To, 0x9800);
        // The ray starts at the centre of the owner's own box, so the owner has to be ignored or
        // it could block its own view.
        g_CollisionMgr.IgnoreObject(pOwner->GetGuid());
        // A single hit already blocks the view, so there is no need to collect more.
        g_CollisionMgr.SetMaxCollisions(1);
        g_CollisionMgr.CheckCollisions();
        if (g_CollisionMgr.GetNumCollisions() > 0)
            return FALSE;
    }
    // Being unseen matters only for the player, and only after range, angle and ray have passed;
    // the owner then needs the special ability.
    if (pX->GetType() == WEMBLE_TYPE && static_cast<CharacterObject*>(pX)->IsUnseen())
        return pOwner->HasAbility(SENSE_ABILITY_SEE_UNSEEN);
    return TRUE;
}

qbool SenseController::CanSmell(guid Target, qbool bEnemiesOnly)
{
    NPCObject* pOwner = GetOwner();
    object* pX = Filter(Target, bEnemiesOnly);
    if (!pOwner || !pX)
        return FALSE;
    const vector3 D = pX->GetPosition() - pOwner->GetPosition();
    const f32 Top = pOwner->GetLocalBBox().Max.y;
    // Smell works in a height band measured from the owner's box. With a top of 200, a target may
    // be from 50 below to 200 above the owner; inside the band only horizontal distance counts.
    if (D.y < -0.25f * Top || D.y > Top)
        return FALSE;
    return (D.x * D.x + D.z * D.z <= m_SmellRange * m_SmellRange) ? TRUE : FALSE;
}

qbool SenseController::CanHear(guid Target, qbool bEnemiesOnly)
{
    NPCObject* pOwner = GetOwner();
    object* pX = Filter(Target, bEnemiesOnly);
    CharacterObject* pC = sense_Character(pX);
    // sense_Character turns a null Filter result into null, so this one test covers both a
    // rejected target and one that is not a character.
    if (!pOwner || !pC)
        return FALSE;
    if ((pC->GetPosition() - pOwner->GetPosition()).LengthSquared() > m_HearingRange * m_HearingRange)
        return FALSE;
    return pC->GetNoiseLevel() >= SENSE_NOISY ? TRUE : FALSE;
}

qbool SenseController::CanHearLoud(guid Target, qbool bEnemiesOnly)
{
    NPCObject* pOwner = GetOwner();
    object* pX = g_ObjMgr.LockObject(Target);
    // Loud hearing is for the player alone. The type is checked before Filter so that other
    // targets are turned away early.
    if (!pOwner || !pX || pX->GetType() != WEMBLE_TYPE || !Filter(Target, bEnemiesOnly))
        return FALSE;
    if ((pX->GetPosition() - pOwner->GetPosition()).LengthSquared() > m_LoudHearingRange * m_LoudHearingRange)
        return FALSE;
    return sense_PlayerMakesNoise(pX);
}

// The first sense that succeeds ends the test, so with a mask of 3 (smell and sight) the sight ray
// is cast only when smell has failed. Enemy filtering is off: friends and neutrals can be sensed
// too.
qbool SenseController::CanSense(guid Target, u32 Mask)
{
    if ((Mask & SENSE_SMELL) && CanSmell(Target, FALSE))
        return TRUE;
    if ((Mask & SENSE_SIGHT) && CanSee(Target, FALSE, TRUE))
        return TRUE;
    if ((Mask & SENSE_HEARING) && CanHear(Target, FALSE))
        return TRUE;
    return ((Mask & SENSE_LOUD_HEARING) && CanHearLoud(Target, FALSE)) ? TRUE : FALSE;
}

qbool SenseController::IsWithinHearing(const vector3& Position)
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsSensesEnabled())
        return FALSE;
    const f32 d2 = (Position - pOwner->GetPosition()).LengthSquared();
    if (d2 <= m_HearingRange * m_HearingRange)
        return TRUE;
    // Between the two ranges the answer depends on the player being noisy at that moment. With the
    // default ranges, a position 4000 away counts only then, while one 2500 away always counts.
    return (d2 <= m_LoudHearingRange * m_LoudHearingRange && sense_PlayerMakesNoise(NPCObject::GetPlayerObject()))
               ? TRUE
               : FALSE;
}

void SenseController::OnNoise(guid Maker, const vector3& Position, f32)
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    // Noises from the owner's own team are ignored, as are those where either side is team 0. A
    // maker that is missing or is not a character has no team to compare, so its noise is still
    // considered.
    if (CharacterObject* pC = sense_Character(g_ObjMgr.LockObject(Maker)))
        if (pC->GetTeam() == pOwner->GetTeam() || pC->GetTeam() == 0 || pOwner->GetTeam() == 0)
            return;
    if (IsWithinHearing(Position))
        SetBestGuessPosition(Position, 1);
}

// Returns the current marker if it still exists and otherwise creates a new one, so merely asking
// can create an object. The result is 0 when the volume type is not registered or creation fails.
guid SenseController::GetBestGuessObject()
{
    if (m_BestGuessGuid && g_ObjMgr.LockObjectEvenIfDeactivated(m_BestGuessGuid))
        return m_BestGuessGuid;
    m_BestGuessGuid = 0;
    if (g_ObjMgr.GetTypeName(VOLUME_TYPE_ID))
        m_BestGuessGuid = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    return m_BestGuessGuid;
}

void SenseController::SetBestGuessPosition(const vector3& Position, s32 bResetTime)
{
    const guid g = GetBestGuessObject();
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    // Without a marker nothing changes, so the stored position and the sensed time keep describing
    // the last successful placement.
    if (!p)
        return;
    p->Move(Position, FALSE);
    m_BestGuessPosition = Position;
    if (bResetTime)
        m_TimeSinceSensed = 0.0f;
}

void SenseController::ClearBestGuess()
{
    if (m_BestGuessGuid && g_ObjMgr.LockObjectEvenIfDeactivated(m_BestGuessGuid))
        g_ObjMgr.DestroyObject(m_BestGuessGuid);
    m_BestGuessGuid = 0;
}

void SenseController::ClearSensed()
{
    // Lifts blindness but leaves the line-of-sight setting alone. The enemy NPC flag also stays
    // until the next re-evaluation rebuilds it.
    m_Flags &= ~SENSE_FLAG_BLIND;
    m_TimeSinceSensed = 0.0f;
    m_BestGuessGuid = 0;
    m_SensedGuid = 0;
}

void SenseController::OnAdvanceLogic(f32 Dt)
{
    qcontext Scope("SenseController::OnAdvanceLogic");
    // Both timers run even while the senses are disabled, so after a pause of half a second or
    // more the first active update does a full re-evaluation.
    m_TimeSinceSensed += Dt;
    m_ReevaluationTimer += Dt;
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsSensesEnabled())
        return;
    // An owner on team 0 senses nobody, and a character sensed earlier is dropped at once.
    if (pOwner->GetTeam() == 0)
    {
        m_SensedGuid = 0;
        return;
    }
    qbool bReevaluate = FALSE;
    if (m_ReevaluationTimer >= SENSE_REEVALUATION_TIME)
    {
        // Reset to zero rather than reduced by the interval, so the overshoot is dropped. With
        // steps of 0.03 s the scan comes on the 17th step, at 0.51 s.
        m_ReevaluationTimer = 0.0f;
        bReevaluate = TRUE;
    }
    UpdateSensedArray(bReevaluate);
    UpdateBestGuess(bReevaluate);
}

void SenseController::UpdateSensedArray(qbool bReevaluate)
{
    qcontext Scope("SenseController::UpdateSensedArray");
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsSensesEnabled())
        return;
    object* pPlayer = NPCObject::GetPlayerObject();
    if (!bReevaluate)
    {
        // Between re-evaluations only the player can be picked up, and the test is skipped when
        // the last scan found an enemy NPC or the owner already targets the player. The previous
        // result then stands.
        if ((m_Flags & SENSE_FLAG_ENEMY_NPC) || (pPlayer && pOwner->GetTargetGuid() == pPlayer->GetGuid()))
            return;
    }
    else
    {
        m_SensedGuid = 0;
        m_Flags &= ~SENSE_FLAG_ENEMY_NPC;
    }
    f32 Best = SENSE_FAR_SQ;
    CharacterObject* pP = sense_Character(pPlayer);
    if (pP && pOwner->IsEnemy(pP) &&
        (CanSee(pPlayer->GetGuid(), TRUE, TRUE) || CanSmell(pPlayer->GetGuid(), TRUE)))
    {
        m_SensedGuid = pPlayer->GetGuid();
        Best = (pPlayer->GetPosition() - pOwner->GetPosition()).LengthSquared();
    }
    // A sensed player within 500 units wins outright and the NPC scan is skipped. Further away, an
    // NPC has to be nearer than the player to replace it.
    if (!bReevaluate || Best <= SENSE_NEAR_PLAYER_SQ)
        return;
    const qbool bCanSee = (!(m_Flags & SENSE_FLAG_BLIND) && pOwner->HasAbility(SENSE_ABILITY_SIGHT)) ? TRUE : FALSE;
    // The value from StartTypeLoop goes back to EndTypeLoop after the loop, so the body must not
    // return early.
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot; (Slot = g_ObjMgr.GetNextInTypeLoop()) != -1;)
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p || p == pOwner)
            continue;
        NPCObject* pN = static_cast<NPCObject*>(p);
        if (!pOwner->IsEnemy(pN) || !pN->IsAlive(FALSE) || !pN->IsStateControllerEnabled())
            continue;
        const vector3 D = pN->GetPosition() - pOwner->GetPosition();
        const f32 d2 = D.LengthSquared();
        const f32 h2 = D.x * D.x + D.z * D.z;
        const f32 Top = pN->GetLocalBBox().Max.y;
        // Here the height band comes from the other NPC's box, and its limits are exclusive,
        // unlike in CanSmell.
        const qbool bBand = (D.y > -0.25f * Top && D.y < Top) ? TRUE : FALSE;
        const qbool bSeen = (bCanSee && d2 < m_SightRange * m_SightRange) ? TRUE : FALSE;
        const qbool bSmelt = (bBand && h2 < m_SmellRange * m_SmellRange) ? TRUE : FALSE;
        if (!bSeen && !bSmelt)
            continue;
        // Set for any enemy sensed, even one that is not the nearest, so the flag can be up while
        // m_SensedGuid still names the player.
        m_Flags |= SENSE_FLAG_ENEMY_NPC;
        // Inside the band height is ignored. An enemy offset by (300, 100, 400) with a top of 200
        // scores 250000 instead of 260000, and so beats a player 505 units away (255025).
        const f32 Dist = bBand ? h2 : d2;
        if (Dist < Best)
        {
            Best = Dist;
            m_SensedGuid = pN->GetGuid();
        }
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

void SenseController::UpdateBestGuess(qbool bReevaluate)
{
    qcontext Scope("SenseController::UpdateBestGuess");
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsSensesEnabled() || !(m_HearingRange > 0.0f || m_LoudHearingRange > 0.0f))
        return;
    qbool bCandidate = FALSE;
    vector3 Where(0, 0, 0);
    f32 Best = SENSE_GUESS_FAR_SQ;
    // Starts far beyond the default hearing range, so that with no player the NPC scan below can
    // still run.
    f32 d = SENSE_FAR_SQ * 100.0f;
    object* pPlayer = NPCObject::GetPlayerObject();
    if (CharacterObject* pP = sense_Character(pPlayer))
    {
        d = (pP->GetPosition() - pOwner->GetPosition()).LengthSquared();
        qbool bHeard = (pOwner->IsEnemy(pP) && d < m_HearingRange * m_HearingRange && pP->GetNoiseLevel() >= SENSE_NOISY)
                           ? TRUE
                           : FALSE;
        if (!bHeard && d < m_LoudHearingRange * m_LoudHearingRange && sense_PlayerMakesNoise(pP))
            bHeard = TRUE;
        if (bHeard && d < Best)
        {
            bCandidate = TRUE;
            Where = pP->GetPosition();
            Best = d;
        }
    }
    // Other NPCs are listened for only while the player is outside the normal hearing range; a
    // player inside it suppresses the scan even when silent.
    if (bReevaluate && d > m_HearingRange * m_HearingRange)
    {
        const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
        for (s32 Slot; (Slot = g_ObjMgr.GetNextInTypeLoop()) != -1;)
        {
            object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            if (!p || p == pOwner)
                continue;
            NPCObject* pN = static_cast<NPCObject*>(p);
            if (!pN->IsAlive(FALSE) || !pN->IsStateControllerEnabled() || pN->GetNoiseLevel() < SENSE_NOISY ||
                !pOwner->IsEnemy(pN))
                continue;
            const f32 d2 = (pN->GetPosition() - pOwner->GetPosition()).LengthSquared();
            if (d2 < m_HearingRange * m_HearingRange && d2 < Best)
            {
                bCandidate = TRUE;
                Where = pN->GetPosition();
                Best = d2;
            }
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
    // With no candidate the marker stays where it was and m_TimeSinceSensed goes on growing.
    if (bCandidate)
        SetBestGuessPosition(Where, 1);
}

void SenseController::EnumerateProperties(prop_enum& List)
{
    // The tuning values are left out of a saved-only listing; ClearSenses is listed either way.
    if (!prop_IsSavedOnly())
    {
        List.AddHeader("Senses Tweaks", 0, 0);
        List.AddBool("Senses Tweaks\\Do Line of Sight", 0);
        List.AddFloat("Senses Tweaks\\Sight Range(Purple)", 0, 0.0f, PROP_FLOAT_MAX);
        List.AddFloat("Senses Tweaks\\Hearing Range(Yellow)", 0, 0.0f, PROP_FLOAT_MAX);
        List.AddFloat("Senses Tweaks\\Loud Hearing Range(White)", 0, 0.0f, PROP_FLOAT_MAX);
        List.AddFloat("Senses Tweaks\\Smell Range(Aqua)", 0, 0.0f, PROP_FLOAT_MAX);
    }
    List.AddBool("Senses Tweaks\\ClearSenses", 0);
}


qbool SenseController::SetProperty(const char* pName, const prop_query& Value)
{
    if (!pName)
        return FALSE;
    // Fields and Names pair up by index and must keep the same order. The strings must also match
    // those in EnumerateProperties and GetProperty, because properties are found by exact name.
    f32* Fields[4] = {&m_SightRange, &m_HearingRange, &m_LoudHearingRange, &m_SmellRange};
    const char* Names[4] = {"Senses Tweaks\\Sight Range(Purple)", "Senses Tweaks\\Hearing Range(Yellow)",
                            "Senses Tweaks\\Loud Hearing Range(White)", "Senses Tweaks\\Smell Range(Aqua)"};
    for (s32 i = 0; i < 4; i++)
        if (std::strcmp(pName, Names[i]) == 0)
        {
            // A value of the wrong kind is refused and leaves the range as it was.
            if (Value.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            *Fields[i] = Value.Data.Float;
            return TRUE;
        }
    if (std::strcmp(pName, "Senses Tweaks\\Do Line of Sight") == 0)
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_Flags = Value.Data.Bool ? (m_Flags | SENSE_FLAG_LOS) : (m_Flags & ~SENSE_FLAG_LOS);
        return TRUE;
    }
    if (std::strcmp(pName, "Senses Tweaks\\ClearSenses") == 0)
    {
        m_TimeSinceSensed = 100.0f;
        m_SensedGuid = 0;
        m_BestGuessGuid = 0;
    }
    return FALSE;
}

qbool SenseController::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    const f32 Fields[4] = {m_SightRange, m_HearingRange, m_LoudHearingRange, m_SmellRange};
    const char* Names[4] = {"Senses Tweaks\\Sight Range(Purple)", "Senses Tweaks\\Hearing Range(Yellow)",
                            "Senses Tweaks\\Loud Hearing Range(White)", "Senses Tweaks\\Smell Range(Aqua)"};
    for (s32 i = 0; i < 4; i++)
        if (std::strcmp(pName, Names[i]) == 0)
        {
            pOut->SetFloat(Fields[i]);
            return TRUE;
        }
    if (std::strcmp(pName, "Senses Tweaks\\Do Line of Sight") == 0)
    {
        pOut->SetBool((m_Flags & SENSE_FLAG_LOS) ? TRUE : FALSE);
        return TRUE;
    }
    if (std::strcmp(pName, "Senses Tweaks\\ClearSenses") == 0)
    {
        // ClearSenses is an action with no stored state, so it reads as FALSE.
        pOut->SetBool(FALSE);
        return TRUE;
    }
    return FALSE;
}
