// The shape-changer's trap (beams, trap effect, spell sound, struggles, the
// HUD meter) and his wait at the bridge.
#include "Support/NPC/AI/Bosses/UrskAlertState.h"

#include <algorithm>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/FXObject/FXObject.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

#include <cmath>

namespace
{
// Tangent length for ursk_Hermite. A longer one makes the curve hold the beam's own direction
// further from each end.
constexpr f32 URSK_TANGENT = 300.0f;     // along the beam at each end
constexpr f32 URSK_SWAY = 50.0f;         // sideways, turning with the second phase
constexpr f32 URSK_STEP = 0.14285715f;   // 1/7: eight points from shaman to Ursk
constexpr u32 URSK_SAVED_FLAGS = 0x38;   // kept in save states
const char* const s_BeamTexture = "FX/UrskBeam.qbmp";
const char* const s_UrskSpell = "UrskSpell_Loop"; // the shamans' spell round the trap

// The guid is zeroed whether or not the object was still there, so calling this again on the same
// variable does nothing.
void ursk_DestroyObject(guid& g)
{
    if (g && g_ObjMgr.LockObjectEvenIfDeactivated(g))
        g_ObjMgr.DestroyObject(g);
    g = 0;
}

// A started effect object of that effect, or 0 when none could be made.
guid ursk_StartEffect(const char* pEffect, guid Host)
{
    const guid g = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    if (!p || p->GetType() != FX_OBJECT_TYPE)
    {
        // An object that was made but cannot be used is destroyed here, since the caller gets only
        // 0 and could not find it later.
        if (g)
            g_ObjMgr.DestroyObject(g);
        return 0;
    }
    fx_object* pFx = static_cast<fx_object*>(p);
    pFx->SetFXResource(pEffect);
    // The trap effect is given Ursk as its host. The beam connectors pass 0 and are moved by
    // AdvanceBeam instead.
    if (Host)
    {
        pFx->SetHost(Host);
        pFx->SetHostPart("");
    }
    pFx->Start();
    return g;
}

// Cubic Hermite curve: it passes through P0 at t = 0 and P1 at t = 1, leaving and arriving along
// T0 and T1. At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so equal tangents cancel in
// the middle and opposite ones add up.
vector3 ursk_Hermite(const vector3& P0, const vector3& T0, const vector3& P1, const vector3& T1, f32 t)
{
    const f32 t2 = t * t, t3 = t2 * t;
    return P0 * (2.0f * t3 - 3.0f * t2 + 1.0f) + T0 * (t3 - 2.0f * t2 + t) + P1 * (-2.0f * t3 + 3.0f * t2) +
           T1 * (t3 - t2);
}

// The fallback avoids a division by zero when the two ends coincide or a cross product vanishes.
vector3 ursk_Unit(const vector3& v, const vector3& Fallback)
{
    const f32 Len = v.Length();
    return Len > 0.0f ? v * (1.0f / Len) : Fallback;
}
} // namespace

// Both counts start at four, so he does not struggle at the start while all four live. He does if
// the first census finds fewer.
UrskAlertState::UrskAlertState(const char* pName, StateController* pController)
    : AlertState(pName, pController), m_ActivationVolume(0), m_DeathCinema(0), m_Shamans{0, 0, 0, 0},
      m_bActivated(FALSE), m_LivingShamans(URSK_SHAMANS), m_PreviousLiving(URSK_SHAMANS), m_Watch(0.0f),
      m_PreviousWatch(0.0f), m_TrapEffect(0), m_SpellVoice(0)
{
}

// TrapOff only suspends the trap effect and keeps its guid, so the object is destroyed here, or
// earlier by the next TrapOn.
UrskAlertState::~UrskAlertState()
{
    for (ursk_beam& B : m_Beams)
        BeamOff(B);
    if (m_SpellVoice)
        g_AudioMgr.Release(m_SpellVoice);
    ursk_DestroyObject(m_TrapEffect);
}

const char* UrskAlertState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case URSK_ALERT_IDLE: return "ALERT IDLE";
    case URSK_STRUGGLE: return "Struggling";
    case URSK_FLINCH: return "Flinching";
    default: return AIState::GetPhaseName(Phase);
    }
}

//------------------------------------------------------------------ the trap

void UrskAlertState::BeamOff(ursk_beam& B)
{
    // Census calls this on every pass for a dead shaman, so a beam already out must cost nothing.
    // Ribbons and connectors are held only while bActive is set.
    if (!B.bActive)
        return;
    for (s32& r : B.Ribbons)
    {
        g_SwooshMgr.RemoveSwoosh(r);
        r = -1;
    }
    for (guid& c : B.Connectors)
        ursk_DestroyObject(c);
    B.bActive = FALSE;
}

// Lights all four beams without asking who lives; the next Census puts out those of dead or
// missing shamans. It is reached when the owner is activated and when "LevelReset" is written.
void UrskAlertState::TrapOn()
{
    NPCObject* pUrsk = GetOwnerNPC();
    const guid Me = m_pController ? m_pController->GetOwnerGuid() : 0;
    for (s32 i = 0; i < URSK_SHAMANS; i++)
    {
        ursk_beam& B = m_Beams[i];
        // The ends are set even for a beam already on, so a changed shaman guid takes effect
        // without making the ribbons again.
        B.Source = m_Shamans[i];
        B.Target = Me;
        if (B.bActive)
            continue; // a beam already on keeps its ribbons and effects
        for (guid& c : B.Connectors)
            c = ursk_StartEffect("Ursk_Trap_Connector", 0);
        B.Ribbons[0] = g_SwooshMgr.AddSwoosh(URSK_BEAM_POINTS, qcolor(153, 102, 255, 255), s_BeamTexture, 0.66f, 0.0f, TRUE);
        g_SwooshMgr.SetAlphaRamp(B.Ribbons[0], 0.75f, 0.75f, TRUE);
        g_SwooshMgr.SetTaper(B.Ribbons[0], FALSE);
        g_SwooshMgr.SetTexture(B.Ribbons[0], s_BeamTexture, 4.0f);
        B.Ribbons[1] = g_SwooshMgr.AddSwoosh(URSK_BEAM_POINTS, qcolor(0, 102, 204, 255), s_BeamTexture, 0.66f, 0.0f, TRUE);
        g_SwooshMgr.SetAlphaRamp(B.Ribbons[1], 0.66f, 0.66f, TRUE);
        g_SwooshMgr.SetTaper(B.Ribbons[1], FALSE);
        g_SwooshMgr.SetTexture(B.Ribbons[1], s_BeamTexture, 3.0f);
        B.bActive = TRUE;
    }
    // What an earlier switch-on holds goes first: one spell sound, one trap effect.
    if (m_SpellVoice)
        g_AudioMgr.Release(m_SpellVoice);
    ursk_DestroyObject(m_TrapEffect);
    // A result of 0 is not final: UpdatePhase tries again while a beam is on.
    m_SpellVoice = pUrsk ? g_AudioMgr.Play3D(s_UrskSpell, pUrsk->GetPosition(), 1) : 0;
    m_TrapEffect = ursk_StartEffect("Ursk_Trap", Me);
}

// m_bActivated is left alone, so if updates go on, the next one brings the meter back for a player
// who has already been near.
void UrskAlertState::TrapOff()
{
    for (ursk_beam& B : m_Beams)
        BeamOff(B);
    g_Hud.SetCharacterMeter(-1, URSK_METER, 0);
    if (m_SpellVoice)
        g_AudioMgr.Release(m_SpellVoice);
    m_SpellVoice = 0;
    // The guid is kept after the effect is suspended, because TrapOn and the destructor need it to
    // destroy the object.
    object* p = m_TrapEffect ? g_ObjMgr.LockObjectEvenIfDeactivated(m_TrapEffect) : nullptr;
    if (p && p->GetType() == FX_OBJECT_TYPE)
        static_cast<fx_object*>(p)->Suspend();
}

void UrskAlertState::AdvanceBeam(ursk_beam& B, f32 Dt)
{
    // The phase grows by 3 a second and wraps at 2. Both width sines below then jump by whole
    // turns, and the two texture offsets by 2 and 1, so the wrap brings no step in the widths and
    // only whole numbers in the offsets. The loop copes with a long tick that passes 2 more than
    // once.
    B.PhaseA += 3.0f * Dt;
    while (B.PhaseA > 2.0f)
        B.PhaseA -= 2.0f;
    // The rate is drawn anew each tick, between 1 and 1.5 turns a second, so the beams drift out
    // of step with each other.
    B.PhaseB += (Q_TWO_PI + q_frand(0.0f, Q_PI)) * Dt;
    while (B.PhaseB > Q_TWO_PI)
        B.PhaseB -= Q_TWO_PI;
    object* pFrom = B.Source ? g_ObjMgr.LockObject(B.Source) : nullptr;
    object* pTo = B.Target ? g_ObjMgr.LockObject(B.Target) : nullptr;
    if (!pFrom || !pTo)
        return; // left as it was for this tick
    // The beam runs between the middles of the two bounding boxes, not between the objects'
    // positions.
    const vector3 P0 = pFrom->GetBBox().GetCenter();
    const vector3 P1 = pTo->GetBBox().GetCenter();
    const vector3 Up(0.0f, 1.0f, 0.0f);
    const vector3 Along = ursk_Unit(P1 - P0, vector3(0.0f, 0.0f, 1.0f));
    // Across the beam, level; and the sway turning round the beam with the second phase.
    const vector3 Across = ursk_Unit(Along.Cross(Up), vector3(1.0f, 0.0f, 0.0f));
    const vector3 Normal = Across.Cross(Along);
    const vector3 Sway = (Across * std::cos(B.PhaseB) + Normal * std::sin(B.PhaseB)) * URSK_SWAY;
    // The sway is added at one end and taken away at the other, so the curve bows to the side in
    // the middle. There the lengthwise parts cancel and a quarter of the sway is left: 50 gives
    // 12.5 units, circling the beam as PhaseB turns.
    const vector3 T0 = Along * URSK_TANGENT + Sway;
    const vector3 T1 = Along * URSK_TANGENT - Sway;
    g_SwooshMgr.SetUVOffset(B.Ribbons[0], B.PhaseA);
    g_SwooshMgr.SetUVOffset(B.Ribbons[1], B.PhaseA * 0.5f);
    for (s32 i = 0; i < URSK_BEAM_POINTS; i++)
    {
        const f32 t = static_cast<f32>(i) * URSK_STEP;
        const vector3 P = ursk_Hermite(P0, T0, P1, T1, t);
        // Runs from 0.1 at the ends to about 0.53 at the two middle points, i = 3 and 4, and never
        // reaches zero. With w1's base of 75, that is 7.5 at the ends and about 40 in the middle,
        // measured from the centre line to one edge.
        const f32 Taper = 0.6f - std::fabs(t - 0.5f);
        // The term with i shifts the sine from point to point, so the swelling travels along the
        // beam. The second ribbon is twice as wide and pulses twice as fast.
        const f32 w1 = Taper * (75.0f + 25.0f * std::sin(Q_TWO_PI * B.PhaseA + static_cast<f32>(i) * Q_PI / 6.0f));
        const f32 w2 = Taper * (150.0f + 50.0f * std::sin(2.0f * Q_TWO_PI * B.PhaseA + static_cast<f32>(i) * 0.69813174f));
        // The first ribbon spreads up and down and the second sideways, so the two cross along the
        // same curve.
        g_SwooshMgr.SetPoint(B.Ribbons[0], i, P + Up * w1, P - Up * w1);
        g_SwooshMgr.SetPoint(B.Ribbons[1], i, P + Across * w2, P - Across * w2);
    }
    // Connector 0 sits at the shaman and connector 1 at Ursk. One that could not be made, or is
    // gone, is passed over.
    for (s32 c = 0; c < 2; c++)
        if (object* p = B.Connectors[c] ? g_ObjMgr.LockObjectEvenIfDeactivated(B.Connectors[c]) : nullptr)
            p->Move(c == 0 ? P0 : P1, FALSE);
}

// Slot i of m_Shamans belongs to beam i. This only puts beams out: a shaman who lives again is
// counted, but his beam stays dark until TrapOn.
void UrskAlertState::Census()
{
    const guid Me = m_pController ? m_pController->GetOwnerGuid() : 0;
    m_LivingShamans = 0;
    for (s32 i = 0; i < URSK_SHAMANS; i++)
    {
        object* p = m_Shamans[i] ? g_ObjMgr.LockObject(m_Shamans[i]) : nullptr;
        if (p && p->GetType() == NPC_TYPE_ID && static_cast<NPCObject*>(p)->GetHealth() > 0.0f)
        {
            static_cast<NPCObject*>(p)->SetTargetGuid(Me);
            m_LivingShamans++;
        }
        else
            BeamOff(m_Beams[i]);
    }
}

//------------------------------------------------------------------ phases

s32 UrskAlertState::FilterStateChange(s32)
{
    // The count is refreshed here, and UpdatePhase only compares it with the one before. Without
    // this call no fallen shaman would be noticed.
    Census();
    return 0; // he never leaves on his own
}

// Apart from the phase choice, each update looks for the player, starts a spell sound that is
// still owed, refreshes the meter and moves the beams.
s32 UrskAlertState::UpdatePhase(f32 Dt, s32 Proposed)
{
    NPCObject* pUrsk = GetOwnerNPC();
    // Once set, the flag stays when the player walks away; in this class only writing "IsActive"
    // can clear it. The volume is then no longer tested.
    if (!m_bActivated)
    {
        object* pPlayer = NPCObject::GetPlayerObject();
        object* pVolume = m_ActivationVolume ? g_ObjMgr.LockObject(m_ActivationVolume) : nullptr;
        if (pPlayer && pVolume)
        {
            // Touching boxes count.
            const bbox& a = pPlayer->GetBBox();
            const bbox& b = pVolume->GetBBox();
            if (a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y &&
                a.Min.z <= b.Max.z && b.Min.z <= a.Max.z)
                m_bActivated = TRUE;
        }
    }
    // A trap switched on as the level's objects were made comes before the
    // level has loaded its sound sets: its spell could not start then, and
    // starts with the first tick that finds it loaded.
    const auto On = [](const ursk_beam& B) { return B.bActive != FALSE; };
    if (!m_SpellVoice && pUrsk && std::any_of(std::begin(m_Beams), std::end(m_Beams), On) &&
        g_AudioMgr.FindIdentifier(s_UrskSpell, nullptr, nullptr, nullptr))
        m_SpellVoice = g_AudioMgr.Play3D(s_UrskSpell, pUrsk->GetPosition(), 1);
    // The meter takes whole percent, so a health fraction of 0.5 shows 50, while -1 hides it.
    if (m_bActivated && pUrsk)
        g_Hud.SetCharacterMeter(q_TruncClamp(pUrsk->GetHealthFraction() * 100.0f, -100000, 100000), URSK_METER, 0);
    else
        g_Hud.SetCharacterMeter(-1, URSK_METER, 0);
    const qbool bDone = m_pController ? m_pController->IsGoalQueueEmpty() : TRUE;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case URSK_ALERT_IDLE:
        if (m_Watch != m_PreviousWatch)
            p = URSK_FLINCH;
        else if (m_LivingShamans != m_PreviousLiving)
        {
            // The old count is brought up to date only while he idles, so a shaman who falls
            // during a struggle is not missed. If the count goes from 4 to 3 and then to 1 before
            // the first struggle ends, one more follows, for the count of 1.
            m_PreviousLiving = m_LivingShamans;
            p = URSK_STRUGGLE;
        }
        break;
    case URSK_STRUGGLE:
    case URSK_FLINCH:
        if (bDone)
            p = URSK_ALERT_IDLE;
        break;
    default: p = URSK_ALERT_IDLE; break;
    }
    m_PreviousWatch = m_Watch;
    for (ursk_beam& B : m_Beams)
        if (B.bActive)
            AdvanceBeam(B, Dt);
    return AIState::UpdatePhase(Dt, p);
}

void UrskAlertState::EnterPhase(s32 Phase)
{
    // Indexed by the shamans still living, after the fall. The first death leaves 3 and plays
    // "struggle1", the third leaves 1 and plays "struggle3", and with none left he only idles.
    static const char* const s_Struggles[URSK_SHAMANS + 1] = {"idle", "struggle3", "struggle2", "struggle1", "idle"};
    static const char* const s_Thrashes[URSK_SHAMANS + 1] = {"idle", "thrash4", "thrash3", "thrash2", "thrash1"};
    // A count outside the tables falls back to entry 0, which is "idle" in both.
    const s32 n = (m_LivingShamans >= 0 && m_LivingShamans <= URSK_SHAMANS) ? m_LivingShamans : 0;
    const guid Target = GetTargetGuid();
    switch (Phase)
    {
    case URSK_ALERT_IDLE: boss_QueueNamed(m_pController, "idle", Target); break;
    case URSK_STRUGGLE: boss_QueueNamed(m_pController, s_Struggles[n], Target); break;
    case URSK_FLINCH: boss_QueueNamed(m_pController, s_Thrashes[n], Target); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

//------------------------------------------------------------------ properties and settings

aistate_fields UrskAlertState::Fields()
{
    return {{{"Activation Volume", "ActivateVolume", AISTATE_FIELD_VOLUME, &m_ActivationVolume},
             {"Death Cinema", "DeathCinema", AISTATE_FIELD_CINEMA, &m_DeathCinema},
             {"Shaman1", "Shaman1", AISTATE_FIELD_NPC, &m_Shamans[0]},
             {"Shaman2", "Shaman2", AISTATE_FIELD_NPC, &m_Shamans[1]},
             {"Shaman3", "Shaman3", AISTATE_FIELD_NPC, &m_Shamans[2]},
             {"Shaman4", "Shaman4", AISTATE_FIELD_NPC, &m_Shamans[3]}},
            6};
}

void UrskAlertState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), "LevelReset");
    List.AddBool(Path.Get(), URSK_SAVED_FLAGS);
    aistate_PropertyPath(Path, m_Name.Get(), "IsActive");
    List.AddBool(Path.Get(), URSK_SAVED_FLAGS);
}

// Handles two paths of its own before the field table. "LevelReset" works as a command and stores
// nothing, while "IsActive" is the flag that the player came near and does not say whether the
// beams are on.
qbool UrskAlertState::SetProperty(const char* pPath, const prop_query& Query)
{
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), "LevelReset");
    if (pPath && q_strcmp(pPath, Path.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // Beams still lit are kept, those that went out are lit again, and the sound and trap
        // effect start afresh.
        OnOwnerActivated(); // whatever the value: the trap comes back on
        return TRUE;
    }
    aistate_PropertyPath(Path, m_Name.Get(), "IsActive");
    if (pPath && q_strcmp(pPath, Path.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_bActivated = Query.Data.Bool ? TRUE : FALSE;
        return TRUE;
    }
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool UrskAlertState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut || !pPath)
        return FALSE;
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), "LevelReset");
    if (q_strcmp(pPath, Path.Get()) == 0)
    {
        // There is no stored value to report, so it reads FALSE even just after TRUE was written.
        pOut->SetBool(FALSE);
        return TRUE;
    }
    aistate_PropertyPath(Path, m_Name.Get(), "IsActive");
    if (q_strcmp(pPath, Path.Get()) == 0)
    {
        pOut->SetBool(m_bActivated);
        return TRUE;
    }
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

// No living count is read, unlike for the chieftain. It stays at four until the first Census.
void UrskAlertState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}

//------------------------------------------------------------------ at the bridge

const char* UrskAttackState::GetPhaseName(s32 Phase)
{
    return Phase == URSK_BRIDGE_WAIT ? "Waiting at Bridge" : AIState::GetPhaseName(Phase);
}

// Any other phase leads into the bridge wait, and this method never leaves it.
s32 UrskAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    s32 p = Proposed;
    NPCObject* pNPC = GetOwnerNPC();
    if (m_Phase != URSK_BRIDGE_WAIT)
        p = URSK_BRIDGE_WAIT;
    else if (pNPC && pNPC->IsCrossBridgeSet())
        p = URSK_BRIDGE_WAIT; // entered anew: a fresh "BridgeIdle"
    return AIState::UpdatePhase(Dt, p);
}

// The idle is queued on entry alone, since UpdatePhase does not watch the goal queue.
void UrskAttackState::EnterPhase(s32 Phase)
{
    if (Phase == URSK_BRIDGE_WAIT)
        boss_QueueNamed(m_pController, "BridgeIdle", GetTargetGuid());
    AIState::EnterPhase(Phase);
}
