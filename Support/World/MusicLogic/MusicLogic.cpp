// MusicLogic's run time: the twelve music states with their entry actions
// and per-step rules, the threat scan and engagement test, the combat
// intensity, the requests it makes of the music manager (and that music
// triggers make of it), the first start, one-off tracks, the default
// track's re-queue, the loop limit and the debug text.
#include "Support/World/MusicLogic/MusicLogic_local.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_random.h"

#include <cmath>

// Chooses the level's music by moving through a set of states as enemies appear, engage the player
// and die. Each step compares the track the music manager plays with the one last requested,
// handles the first start, the return to the default track and the loop limit, and then runs the
// rule of the current state. Most rules scan the NPCs and may call ChangeState, whose entry
// actions send the next request. Requests record the wanted track and clear requestedTrackPlaying,
// which turns TRUE once that track is heard. The instance pointer, the hooks and the scratch data
// are shared outside the object.
OBJECT_DESC(s_MusicLogicDesc, MUSIC_LOGIC_TYPE_ID, "MusicLogic", MusicLogic, 0x0, FALSE);

namespace
{
constexpr f32 MUSICLOGIC_PRECOMBAT_DELAY = 5.0f;   // seconds in a calm state before pre-combat
constexpr f32 MUSICLOGIC_INTENSITY_PERIOD = 7.5f;  // seconds between combat-intensity evaluations
constexpr f32 MUSICLOGIC_COMBAT_ENTRY_TIMER = 60.0f; // so the first evaluation comes at once
// How long boss combat must have lasted before a lull, rather than a dead enemy, may end it.
constexpr f32 MUSICLOGIC_BOSS_CALM = 8.0f;
// The victory music plays this long before silence is queued behind it.
constexpr f32 MUSICLOGIC_VICTORY_SILENCE = 2.0f;
// Counted from entry into the victory state, so it includes the 2 seconds above.
constexpr f32 MUSICLOGIC_VICTORY_LENGTH = 12.0f;
constexpr f32 MUSICLOGIC_LOSS_SILENCE = 0.5f;
constexpr f32 MUSICLOGIC_LOOP_FADE_IN = 4.0f;

// The object made last; an older one that dies later leaves it alone.
MusicLogic* s_pMusicLogicInstance = nullptr;

// The player's default answers: the player object and the inventory.
qbool musiclogic_PlayerAlive() { return wemble_IsAlive(); }
void musiclogic_PlayerHealth(f32* pHealth, f32* pMax)
{
    *pHealth = g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH);
    *pMax = g_WembleInventory.GetMaxHealth();
}
qbool musiclogic_PlayerPosition(vector3* pOut)
{
    object* p = GetPlayer();
    // Without a player the output stays untouched, and Scan counts only engaged creatures.
    if (!p)
        return FALSE;
    *pOut = p->GetPosition();
    return TRUE;
}
// Nobody counts as engaged until real hooks are set, and then pre-combat cannot lead on to combat
// or boss combat.
qbool musiclogic_NotEngaged(object*) { return FALSE; }
guid musiclogic_NoTarget(object*) { return 0; }

// Filled by position, so the order must follow the members of music_logic_hooks.
const music_logic_hooks s_MusicLogicDefaults = {musiclogic_NotEngaged, musiclogic_NoTarget, musiclogic_PlayerAlive,
                                                musiclogic_PlayerHealth, musiclogic_PlayerPosition};
music_logic_hooks s_MusicLogicHooks = s_MusicLogicDefaults;

// A truncation toward zero that stays defined for any float.
s32 musiclogic_Truncate(f32 v)
{
    // Only NaN differs from itself.
    if (!(v == v))
        return 0;
    // Converting a float outside the integer's range is undefined, so it is limited first: 2.9
    // gives 2, -0.5 gives 0 and infinity gives 1000.
    v = v > 1000.0f ? 1000.0f : (v < -1000.0f ? -1000.0f : v);
    return static_cast<s32>(v);
}
} // namespace

music_logic_shared& musiclogic_Shared()
{
    static music_logic_shared s_Shared;
    return s_Shared;
}

void musiclogic_SetHooks(const music_logic_hooks* pHooks)
{
    // The table is copied, so the caller need not keep its own; null brings the defaults back.
    s_MusicLogicHooks = pHooks ? *pHooks : s_MusicLogicDefaults;
    // A table filled in part keeps the defaults for the rest.
    const music_logic_hooks& D = s_MusicLogicDefaults;
    music_logic_hooks& H = s_MusicLogicHooks;
    H.IsEngagedWithPlayer = H.IsEngagedWithPlayer ? H.IsEngagedWithPlayer : D.IsEngagedWithPlayer;
    H.GetTargetGuid = H.GetTargetGuid ? H.GetTargetGuid : D.GetTargetGuid;
    H.IsPlayerAlive = H.IsPlayerAlive ? H.IsPlayerAlive : D.IsPlayerAlive;
    H.GetPlayerHealth = H.GetPlayerHealth ? H.GetPlayerHealth : D.GetPlayerHealth;
    H.GetPlayerPosition = H.GetPlayerPosition ? H.GetPlayerPosition : D.GetPlayerPosition;
}
Q_HOOK_TABLE(music_logic_hooks);
const music_logic_hooks& musiclogic_GetHooks() { return s_MusicLogicHooks; }
const music_logic_hooks& musiclogic_GetDefaultHooks() { return s_MusicLogicDefaults; }

//------------------------------------------------------------------------------
// Life

MusicLogic::MusicLogic()
{
    // The same defaults are set again in OnInit, so values assigned between construction and
    // OnInit are lost.
    SetDefaults();
    s_pMusicLogicInstance = this;
    MarkForSaving();
}

MusicLogic::~MusicLogic()
{
    g_MusicMgr.Stop();
    for (s32 i = 0; i < packages.GetCount(); i++)
    {
        // Playback is stopped before each unload, so that no track is running from a package as it
        // goes.
        g_MusicMgr.Stop();
        g_MusicMgr.UnLoadPackage(packages[i].Get());
    }
    // This data is static and outlives the object, so its lists are emptied by hand. The state
    // names stay, as they are the same for every object.
    music_logic_shared& S = musiclogic_Shared();
    S.ThreatTypes.Clear();
    S.SuiteNames.Clear();
    S.ScratchTitle.Clear();
    S.ScratchTrack.Clear();
    if (s_pMusicLogicInstance == this)
        s_pMusicLogicInstance = nullptr;
}

MusicLogic* MusicLogic::GetInstance() { return s_pMusicLogicInstance; }
void MusicLogic::SetShowDebug(qbool bShow) { musiclogic_Shared().bShowDebug = bShow; }

void MusicLogic::SetDefaults()
{
    m_CurrentState = STATE_AMBIENT;
    m_PreviousState = STATE_AMBIENT;
    DefaultState = STATE_AMBIENT;
    DefaultStateName = "STATE_AMBIENT";
    timeInState = 0.0f;
    m_AmbientIntensity = 1;
    m_CurrentIntensity = 1;
    combatIntensity = 5;
    peakIntensity = 0;
    intensityTimer = 0.0f;
    totalThreat = 0.0f;
    bossEngaged = FALSE;
    PreCombatRange = 700.0f;
    // Wider than the 700 that starts pre-combat, so a creature stepping back a little does not end
    // a fight.
    ExitCombatRange = 1500.0f;
    CombatRange = 500.0f;
    PreCombatVerticalRange = 400.0f;
    MinSilenceTime = 15.0f;
    MaxSilenceTime = 30.0f;
    VolumeFadeTime = 4.0f;
    m_DefaultVolumeFadeTime = 4.0f;
    CombatExitDelayTime = 5.0f;
    m_MinCombatThreshold = 10.0f;
    m_MaxCombatThreshold = 50.0f;
    m_MinCombatTimeForStinger = 10.0f;
    // 0 means no limit.
    m_MaxLoopCount = 0;
    DefaultSuite.Clear();
    m_DefaultTrack.Clear();
    m_DefaultAmbientTrack.Clear();
    m_DefaultCombatTrack.Clear();
    oneOffTrack.Clear();
    // A placeholder until the first request; it is compared with the playing track's name on each
    // step.
    requestedTrackName = "NONE";
    requestedTrackPlaying = FALSE;
    // FALSE makes the next OnAdvanceLogic do the first start.
    musicStarted = FALSE;
    // TRUE means there is nothing to put back; FALSE asks OnAdvanceLogic to queue the default
    // track again.
    defaultQueued = TRUE;
    victorySilenceQueued = FALSE;
    MusicLevelFile = "NO_MUSIC_LEVEL_FILE";
    MusicLevelName.Clear();
}

void MusicLogic::OnInit()
{
    object::OnInit();
    SetDefaults();
    MarkForSaving();
    // Called for its side effect of filling the shared list of names.
    GetStateNames();
    LoadThreatTable();
    musiclogic_Shared().ScratchTrack = g_MusicSilence;
}

//------------------------------------------------------------------------------
// Names and simple queries

const qarray<qstring>& MusicLogic::GetStateNames()
{
    // The index is the state's value, so this order must match the state enumeration.
    static const char* const s_Names[STATE_COUNT] = {
        "STATE_NONE",           "STATE_AMBIENT",           "STATE_PRECOMBAT",       "STATE_COMBAT",
        "STATE_POSTCOMBAT",     "STATE_BOSSCOMBAT",        "STATE_COMBAT_VICTORY",  "STATE_BOSSCOMBAT_VICTORY",
        "STATE_BOSSCOMBAT_LOSS", "STATE_COMBAT_LOSS",      "STATE_ONE_OFFTRACK",    "STATE_SILENCE",
    };
    qarray<qstring>& List = musiclogic_Shared().StateNames;
    // Filled on the first call and again if the count is ever wrong.
    if (List.GetCount() != STATE_COUNT)
    {
        List.Clear();
        for (const char* p : s_Names)
            List.Append(qstring(p));
    }
    return List;
}

s32 MusicLogic::GetStateIndex(const char* pName)
{
    const qarray<qstring>& Names = GetStateNames();
    for (s32 i = 0; pName && i < Names.GetCount(); i++)
        if (q_stricmp(Names[i].Get(), pName) == 0)
            return i;
    // A null or unknown name gives 0, the index of "STATE_NONE".
    return 0;
}

const char* MusicLogic::GetStateName(s32 State)
{
    const qarray<qstring>& Names = GetStateNames();
    return (State >= 0 && State < Names.GetCount()) ? Names[State].Get() : "UNKNOWN_MUSIC_LOGIC_STATE";
}

qbool MusicLogic::IsCombatState() const
{
    // The range test depends on the order of the states: it covers pre-combat up to boss victory.
    // The plain combat loss lies outside that range and is added by name.
    return ((m_CurrentState >= STATE_PRECOMBAT && m_CurrentState <= STATE_BOSSCOMBAT_VICTORY) ||
            m_CurrentState == STATE_COMBAT_LOSS)
               ? TRUE
               : FALSE;
}

void MusicLogic::SetDefaultState(s32 State)
{
    // A value outside the table is ignored and the old default stays.
    if (State >= 0 && State < STATE_COUNT)
        DefaultState = State;
}

s32 MusicLogic::GetStateIntensity() const { return IsCombatState() ? combatIntensity : m_AmbientIntensity; }

const qarray<qstring>& MusicLogic::GetSuiteNames()
{
    qarray<qstring>& List = musiclogic_Shared().SuiteNames;
    // Rebuilt on each call, so a reference kept by a caller changes with the next one.
    List.Clear();
    const qarray<qstring*>& Names = g_MusicMgr.GetPackageNames();
    for (s32 i = 0; i < Names.GetCount(); i++)
        List.Append(*Names[i]);
    return List;
}

//------------------------------------------------------------------------------
// Requests

void MusicLogic::SetVolumeFadeTime(f32 Seconds)
{
    VolumeFadeTime = Seconds;
    g_MusicMgr.SetFadeTime(Seconds);
}

void MusicLogic::SetVolumeFade(f32 Target, f32 Seconds, s32 Mode)
{
    SetVolumeFadeTime(Seconds);
    g_MusicMgr.SetVolumeFade(Target, Seconds, Mode);
}

s32 MusicLogic::SwitchToTrack(const char* pName, qbool bUseAsDefault, s32 SwitchType, f32 FadeIn)
{
    const qstring Name(pName ? pName : "");
    if (bUseAsDefault)
    {
        // The ambient default is remembered in every state, but it becomes the default in force
        // only while ambient music is the current state.
        m_DefaultAmbientTrack = Name;
        if (m_CurrentState == STATE_AMBIENT)
            m_DefaultTrack = Name;
    }
    defaultQueued = bUseAsDefault;
    const s32 Result = g_MusicMgr.SwitchToTrack(Name.Get(), SwitchType, FadeIn);
    if (!bUseAsDefault)
    {
        // A one-off: its state returns to the one before once it plays.
        oneOffTrack = Name;
        // Must come before the loop limit is set, because ChangeState clears m_MaxLoopCount. It
        // also stores the state to which the one-off's rule returns.
        ChangeState(STATE_ONE_OFFTRACK);
        // Holds the return to the default back until the one-off is really heard; the one-off rule
        // then clears the flag.
        defaultQueued = TRUE;
        if (m_MaxLoopCount == 0)
            m_MaxLoopCount = 1;
    }
    requestedTrackName = Name;
    musicStarted = TRUE;
    // The name was only asked for; OnAdvanceLogic sets the flag when the manager reports it as
    // playing.
    requestedTrackPlaying = FALSE;
    return Result;
}

s32 MusicLogic::SwitchToSuite(const char* pName, qbool bUseAsDefault, s32)
{
    if (bUseAsDefault)
        DefaultSuite = pName ? pName : "";
    s32 Result = 0;
    // In other states only the default suite can change: no switch is requested and the result is
    // 0.
    if (m_CurrentState == STATE_AMBIENT)
    {
        requestedTrackName =
            g_MusicMgr.GetTrackForIntensityInPackage(musiclogic_Shared().ScratchTitle.Get(), m_AmbientIntensity);
        requestedTrackPlaying = FALSE;
        Result = g_MusicMgr.SwitchToSuiteByName(pName);
    }
    musicStarted = TRUE;
    return Result;
}

s32 MusicLogic::SetIntensity(s32 Intensity, s32 SwitchType)
{
    m_AmbientIntensity = Intensity;
    // In other states the number is stored but nothing is requested, so combat music is not
    // disturbed.
    if (m_CurrentState == STATE_AMBIENT)
    {
        m_CurrentIntensity = Intensity;
        SuiteIntensityRequest("AMBIENTOUTDOOR", m_AmbientIntensity, SwitchType);
    }
    // Can differ from the argument: in the ambient state the request stores the intensity the
    // music manager answered with.
    return m_AmbientIntensity;
}

s32 MusicLogic::IncreaseIntensity(s32) { return SetIntensity(m_AmbientIntensity + 1, SWITCH_AT_BREAK); }
s32 MusicLogic::DecreaseIntensity(s32) { return SetIntensity(m_AmbientIntensity - 1, SWITCH_AT_BREAK); }

s32 MusicLogic::SuiteIntensityRequest(const char* pTitle, s32 Intensity, s32 SwitchType)
{
    music_logic_shared& S = musiclogic_Shared();
    S.ScratchTitle = pTitle;
    // The track name is looked up separately, because SetIntensity returns a number and
    // OnAdvanceLogic needs a name to recognise the track.
    S.ScratchTrack = g_MusicMgr.GetTrackForIntensity(pTitle, Intensity);
    m_CurrentIntensity = g_MusicMgr.SetIntensity(pTitle, Intensity, SwitchType);
    requestedTrackName = S.ScratchTrack;
    musicStarted = TRUE;
    requestedTrackPlaying = FALSE;
    // The track becomes the default of the state now in force. ChangeState sets m_CurrentState
    // before it calls here, so an entry request is filed under the new state, not the one being
    // left.
    if (m_CurrentState == STATE_AMBIENT)
    {
        m_DefaultAmbientTrack = S.ScratchTrack;
        m_DefaultTrack = S.ScratchTrack;
        m_AmbientIntensity = m_CurrentIntensity;
    }
    else if (m_CurrentState == STATE_COMBAT)
    {
        m_DefaultCombatTrack = S.ScratchTrack;
        m_DefaultTrack = S.ScratchTrack;
    }
    return m_CurrentIntensity;
}

void MusicLogic::SuiteTitleRequest(const char* pTitle, qbool bUseAsDefault, s32 SwitchType)
{
    // Puts the right default in force for the state; pre-combat, victory and the others leave it
    // as it was.
    if (m_CurrentState == STATE_AMBIENT)
        m_DefaultTrack = m_DefaultAmbientTrack;
    else if (m_CurrentState == STATE_COMBAT || m_CurrentState == STATE_BOSSCOMBAT)
        m_DefaultTrack = m_DefaultCombatTrack;
    if (bUseAsDefault)
        DefaultSuite = pTitle;
    musicStarted = TRUE;
    requestedTrackName = g_MusicMgr.GetTrackForIntensity(musiclogic_Shared().ScratchTitle.Get(), m_AmbientIntensity);
    requestedTrackPlaying = FALSE;
    g_MusicMgr.SwitchToSuiteByTitle(pTitle, SwitchType);
}

// Silence is passed as a default track, because a one-off would change the state. This makes
// silence the ambient default as well, which holds back the ambient restart until a new ambient
// request replaces it.
void MusicLogic::SilenceRequest(s32 SwitchType) { SwitchToTrack(g_MusicSilence, TRUE, SwitchType, 0.0f); }

//------------------------------------------------------------------------------
// The scan

// One walk over the active NPCs answers both questions the rules ask: the
// engagement test (any NPC engaged with the player, and whether an engaged
// one is a boss) and the threat scan at Range (team-2 creatures within Range
// and the height limit of the player, or engaged wherever they are: alive
// ones add their type's threat).
music_logic_scan MusicLogic::Scan(f32 Range, qbool bAllTargets)
{
    music_logic_scan Out;
    const music_logic_hooks& H = s_MusicLogicHooks;
    vector3 Player(0.0f, 0.0f, 0.0f);
    const qbool bPlayer = H.GetPlayerPosition(&Player);
    // Distances are compared squared, which saves a root per NPC: a range of 700 becomes 490000.
    const f32 Range2 = Range * Range;
    const music_logic_shared& S = musiclogic_Shared();
    // The returned depth must go back to EndTypeLoop, so leave the loop below with continue and
    // not with return.
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p)
            continue;
        // The loop walks NPC objects only: every one is a character.
        CharacterObject* c = static_cast<CharacterObject*>(p);
        const qbool bEngaged = H.IsEngagedWithPlayer(p);
        const bool bBoss = c->GetCreatureCategory() == MUSIC_LOGIC_BOSS_CLASS;
        // Noted before the team test, so an engaged NPC of any team sets bEngaged, though only the
        // enemy team is counted further down.
        if (bEngaged)
        {
            Out.bEngaged = TRUE;
            if (bBoss)
                Out.bBossEngaged = TRUE;
        }
        if (c->GetTeam() != MUSIC_LOGIC_ENEMY_TEAM)
            continue;
        bool bCounted = bEngaged != FALSE;
        if (!bCounted && bPlayer)
        {
            // The height limit is the same for every range. A creature 300 away and 450 above is
            // about 541 off, inside 700, but it is not counted because 450 is over the 400 limit.
            const vector3 D = p->GetPosition() - Player;
            bCounted = D.x * D.x + D.y * D.y + D.z * D.z < Range2 && std::fabs(D.y) < PreCombatVerticalRange;
        }
        if (!bCounted)
            continue;
        const qbool bAlive = c->IsAlive(FALSE);
        if (bAlive)
        {
            const s32 Type = c->GetCreatureType();
            // A type outside the table adds no threat but still counts as alive.
            Out.TotalThreat += (Type >= 0 && Type < CREATURE_TYPE_COUNT) ? S.Threat[Type] : 0.0f;
            Out.Alive++;
        }
        else
            Out.Dead++;
        // Dead creatures are always asked for their target, living ones only when the caller wants
        // all targets, as boss combat does.
        if ((bAllTargets || !bAlive) && H.GetTargetGuid(p) == PLAYER_GUID)
            Out.TargetingPlayer++;
        // Dead bosses are counted here too.
        if (bBoss)
            Out.Bosses++;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    // Kept for the intensity evaluation and the debug text; the rules themselves use the returned
    // result.
    totalThreat = Out.TotalThreat;
    bossEngaged = Out.bBossEngaged;
    return Out;
}

// health part: the integer part of (1 - health / maximum) x 3; threat part:
// the integer part of (threat - min) / ((max - min) x 0.33333334), the factor
// just above a third (so a total of exactly the maximum gives 2). A maximum
// health of 0 gives a health part of 0, equal thresholds a threat part of 0.
s32 MusicLogic::ComputeCombatIntensity(f32 TotalThreat)
{
    music_logic_shared& S = musiclogic_Shared();
    f32 Health = 0.0f, Max = 0.0f;
    s_MusicLogicHooks.GetPlayerHealth(&Health, &Max);
    S.HealthPart = Max > 0.0f ? musiclogic_Truncate((1.0f - Health / Max) * 3.0f) : 0;
    // At or below the minimum the answer is a flat 4: lost health adds nothing, and ThreatPart
    // keeps its former value.
    if (!(TotalThreat > m_MinCombatThreshold))
        return 4;
    const f32 Span = (m_MaxCombatThreshold - m_MinCombatThreshold) * 0.33333334f;
    S.ThreatPart = Span != 0.0f ? musiclogic_Truncate((TotalThreat - m_MinCombatThreshold) / Span) : 0;
    // With thresholds 10 and 50 a third is about 13.3. A threat of 30 gives 20 / 13.3 = 1.5, so 1;
    // health 40 of 100 gives 0.6 x 3 = 1.8, so 1; the result is 1 + 5 + 1 = 7. A threat over the
    // maximum is not held at 2: 80 gives a threat part of 5.
    return S.ThreatPart + 5 + S.HealthPart;
}

//------------------------------------------------------------------------------
// States

void MusicLogic::ChangeState(s32 State)
{
    // The state fields are set before the entry action, because the requests below look at
    // m_CurrentState to decide which default track they replace.
    m_PreviousState = m_CurrentState;
    m_CurrentState = State;
    timeInState = 0.0f;
    // A loop limit belongs to the state being left; SwitchToTrack sets a new one after this call.
    m_MaxLoopCount = 0;
    switch (State)
    {
    case STATE_AMBIENT:
        SuiteIntensityRequest("AMBIENTOUTDOOR", m_CurrentIntensity, SWITCH_AT_BREAK);
        break;
    case STATE_PRECOMBAT:
    case STATE_POSTCOMBAT:
        // Combat entry sets the fade time to 0, so the normal time is put back before the silence
        // that is to fade in.
        SetVolumeFadeTime(m_DefaultVolumeFadeTime);
        SilenceRequest(SWITCH_WITH_VOLUME_FADE);
        break;
    case STATE_COMBAT:
        // 60 is over the 7.5 second period, so the first step with an enemy evaluates at once.
        intensityTimer = MUSICLOGIC_COMBAT_ENTRY_TIMER;
        // The peak belongs to one fight and later picks the victory or loss music.
        peakIntensity = 0;
        // Combat music has to cut in without a fade.
        SetVolumeFadeTime(0.0f);
        SuiteIntensityRequest("COMBAT", combatIntensity, SWITCH_IMMEDIATE);
        break;
    case STATE_BOSSCOMBAT:
        intensityTimer = MUSICLOGIC_COMBAT_ENTRY_TIMER;
        peakIntensity = 0;
        SetVolumeFadeTime(0.0f);
        SuiteTitleRequest("BOSSCOMBAT", TRUE, SWITCH_IMMEDIATE);
        break;
    case STATE_COMBAT_VICTORY:
        victorySilenceQueued = FALSE;
        // Uses the strongest moment of the fight, not its last one, when the threat has usually
        // fallen.
        SuiteIntensityRequest("COMBATVICTORY", peakIntensity, SWITCH_IMMEDIATE);
        break;
    case STATE_BOSSCOMBAT_VICTORY:
        victorySilenceQueued = FALSE;
        SuiteIntensityRequest("BOSSCOMBATVICTORY", peakIntensity, SWITCH_IMMEDIATE);
        break;
    case STATE_COMBAT_LOSS:
        SuiteIntensityRequest("COMBATLOSS", peakIntensity, SWITCH_IMMEDIATE);
        break;
    case STATE_ONE_OFFTRACK:
        victorySilenceQueued = FALSE;
        break;
    // The remaining states only get the new state, a time of 0 and no loop limit; what is playing
    // goes on.
    default:
        break;
    }
}

// Called on each combat step with a living or engaged enemy, but acts only once the timer has
// passed 7.5 seconds. It compares the new intensity with the old one, so an unchanged fight does
// not ask for its track again.
void MusicLogic::EvaluateCombatIntensity()
{
    if (!(intensityTimer > MUSICLOGIC_INTENSITY_PERIOD))
        return;
    // The calm time is cleared only here and not on every step with an enemy, so short lulls
    // between two evaluations add up.
    musiclogic_Shared().CombatCalm = 0.0f;
    intensityTimer = 0.0f;
    const s32 Intensity = ComputeCombatIntensity(totalThreat);
    if (Intensity != combatIntensity)
    {
        combatIntensity = Intensity;
        SuiteIntensityRequest("COMBAT", combatIntensity, SWITCH_AT_BREAK);
    }
    // Outside the test above, because the peak starts at 0 and must also take an intensity that
    // did not change.
    if (combatIntensity > peakIntensity)
        peakIntensity = combatIntensity;
}

// Runs one step of a state's rule. Where several tests could apply, their order decides: boss
// combat comes before ordinary combat, and an engaged enemy before the calm timers. The states not
// listed do nothing.
void MusicLogic::RunRule(s32 State, f32 dt)
{
    music_logic_shared& S = musiclogic_Shared();
    const f32 Min = m_MinCombatThreshold;
    switch (State)
    {
    case STATE_AMBIENT:
    {
        const music_logic_scan Sc = Scan(PreCombatRange);
        // An enemy nearby is not enough to leave: the state must be more than 5 seconds old and
        // the threat above the minimum, so a few weak creatures do not stop the ambient music.
        if (Sc.Bosses || Sc.Alive || Sc.bEngaged)
        {
            if (timeInState > MUSICLOGIC_PRECOMBAT_DELAY && Sc.TotalThreat > Min)
                ChangeState(STATE_PRECOMBAT);
        }
        else if (m_CurrentIntensity != m_AmbientIntensity)
        {
            m_CurrentIntensity = m_AmbientIntensity;
            SuiteIntensityRequest("AMBIENTOUTDOOR", m_AmbientIntensity, SWITCH_AT_BREAK);
        }
        break;
    }
    case STATE_SILENCE:
    {
        const music_logic_scan Sc = Scan(PreCombatRange);
        // Unlike in the ambient state, no minimum threat is asked for.
        if ((Sc.Bosses || Sc.Alive || Sc.bEngaged) && timeInState > MUSICLOGIC_PRECOMBAT_DELAY)
            ChangeState(STATE_PRECOMBAT);
        break;
    }
    case STATE_ONE_OFFTRACK:
    {
        // Read before the rule can change the state and send a new request.
        const qstring Playing = g_MusicMgr.GetCurrentTrackName();
        const music_logic_scan Sc = Scan(PreCombatRange);
        if ((Sc.Bosses || Sc.Alive || Sc.bEngaged) && timeInState > MUSICLOGIC_PRECOMBAT_DELAY && Sc.TotalThreat > Min)
            ChangeState(STATE_PRECOMBAT);
        if (q_stricmp(Playing.Get(), oneOffTrack.Get()) == 0)
        {
            // The state returns as soon as the one-off is heard, not when it ends. The cleared
            // flag lets a later OnAdvanceLogic queue the default track behind it.
            defaultQueued = FALSE;
            ChangeState(m_PreviousState);
        }
        break;
    }
    case STATE_PRECOMBAT:
    {
        const music_logic_scan Sc = Scan(PreCombatRange);
        if (Sc.bBossEngaged)
            ChangeState(STATE_BOSSCOMBAT);
        else if (Sc.bEngaged && Sc.TotalThreat > Min)
            ChangeState(STATE_COMBAT);
        else if (!Sc.bEngaged && !Sc.Alive && Sc.Dead > 0 && Sc.TotalThreat > Min)
            ChangeState(STATE_COMBAT_VICTORY);
        else if (Sc.Alive || Sc.TargetingPlayer)
            S.PreCombatCalm = 0.0f;
        else
        {
            // Time with no living enemy and none targeting the player; past CombatExitDelayTime, 5
            // seconds by default, the default state returns.
            S.PreCombatCalm += dt;
            if (S.PreCombatCalm > CombatExitDelayTime)
                ChangeState(DefaultState);
        }
        break;
    }
    case STATE_COMBAT:
    {
        // Advanced before the evaluation, which compares it with the period in this same step.
        intensityTimer += dt;
        // Uses the wide exit range, so enemies that back off keep the fight going.
        const music_logic_scan Sc = Scan(ExitCombatRange);
        if (Sc.bBossEngaged)
        {
            ChangeState(STATE_BOSSCOMBAT);
            // One change per step: the tests below belong to the state just left.
            break;
        }
        if (Sc.Alive || Sc.bEngaged)
            EvaluateCombatIntensity();
        else if (Sc.Dead > 0 && timeInState > m_MinCombatTimeForStinger)
            ChangeState(STATE_COMBAT_VICTORY);
        else
        {
            // A fight of 10 seconds or less gets no victory music even with an enemy dead; it runs
            // through this delay into post-combat instead.
            S.CombatCalm += dt;
            if (S.CombatCalm > CombatExitDelayTime)
                ChangeState(STATE_POSTCOMBAT);
        }
        break;
    }
    case STATE_BOSSCOMBAT:
    {
        intensityTimer += dt;
        // TRUE also counts living creatures that target the player; the last exit needs them,
        // since it drops to pre-combat when nobody does.
        const music_logic_scan Sc = Scan(ExitCombatRange, TRUE);
        if (!Sc.Alive && Sc.Dead > 0 && !Sc.bEngaged)
            ChangeState(STATE_BOSSCOMBAT_VICTORY);
        else if (!Sc.Alive && timeInState > MUSICLOGIC_BOSS_CALM && !Sc.bEngaged)
            ChangeState(STATE_POSTCOMBAT);
        else if (!Sc.TargetingPlayer && timeInState > MUSICLOGIC_BOSS_CALM && !Sc.bEngaged)
            ChangeState(STATE_PRECOMBAT);
        else
        {
            // Computed on every step, which keeps the two parts in the debug text fresh, but used
            // for a request only every 7.5 seconds.
            const s32 Intensity = ComputeCombatIntensity(totalThreat);
            if (intensityTimer > MUSICLOGIC_INTENSITY_PERIOD)
            {
                combatIntensity = Intensity;
                intensityTimer = 0.0f;
                // Sent even when the intensity is unchanged, unlike in ordinary combat.
                SuiteIntensityRequest("BOSSCOMBAT", combatIntensity, SWITCH_AT_BREAK);
            }
        }
        if (combatIntensity > peakIntensity)
            peakIntensity = combatIntensity;
        break;
    }
    case STATE_POSTCOMBAT:
    {
        // The silence length is drawn anew on each step. With 15 and 30 seconds the state cannot
        // end before 15 and must end after 30; at 16 seconds an even draw ends it with a chance of
        // about 1 in 15 per step, so it tends to end early in that span.
        const music_logic_scan Sc = Scan(PreCombatRange);
        if (Sc.bBossEngaged)
            ChangeState(STATE_BOSSCOMBAT);
        else if (Sc.bEngaged)
            ChangeState(STATE_COMBAT);
        else if (q_frand(MinSilenceTime, MaxSilenceTime) < timeInState)
            ChangeState(DefaultState);
        break;
    }
    case STATE_COMBAT_VICTORY:
    case STATE_BOSSCOMBAT_VICTORY:
        // The flag makes this a single request; ChangeState clears it on entry. There is no scan
        // in these states, so a new enemy is noticed only once post-combat begins.
        if (timeInState > MUSICLOGIC_VICTORY_SILENCE && !victorySilenceQueued)
        {
            victorySilenceQueued = TRUE;
            SilenceRequest(SWITCH_NORMAL);
        }
        if (timeInState > MUSICLOGIC_VICTORY_LENGTH)
            ChangeState(STATE_POSTCOMBAT);
        break;
    case STATE_COMBAT_LOSS:
        if (timeInState > MUSICLOGIC_LOSS_SILENCE)
            SilenceRequest(SWITCH_NORMAL);
        // The way out is the player being alive again, whatever time has passed.
        if (s_MusicLogicHooks.IsPlayerAlive())
            ChangeState(DefaultState);
        break;
    default:
        break;
    }
}

void MusicLogic::StateStep(f32 dt)
{
    timeInState += dt;
    if (!s_MusicLogicHooks.IsPlayerAlive())
    {
        // The test matters: entering again on each step would set timeInState back to 0, and the
        // silence after 0.5 seconds would not come.
        if (m_CurrentState != STATE_COMBAT_LOSS)
            ChangeState(STATE_COMBAT_LOSS);
        RunRule(STATE_COMBAT_LOSS, dt);
    }
    // Printed before the rule, so the text shows the state whose rule is about to run and the
    // threat of the last scan.
    PrintDebug();
    RunRule(m_CurrentState, dt);
}

void MusicLogic::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("MusicLogic::OnAdvanceLogic");
    // Read once, before any request of this step, so all tests below judge the same moment.
    const qstring Playing = g_MusicMgr.GetCurrentTrackName();
    // Stays TRUE after the track has ended. That is how the next test tells a requested track that
    // played out into silence from one that has not begun yet.
    if (q_stricmp(Playing.Get(), requestedTrackName.Get()) == 0)
        requestedTrackPlaying = TRUE;

    // Ambient restart: the ambient track ended by itself (a one-off or silence played out).
    if (m_CurrentState == STATE_AMBIENT && q_stricmp(m_DefaultTrack.Get(), g_MusicSilence) != 0 &&
        q_stricmp(m_DefaultAmbientTrack.Get(), g_MusicSilence) != 0 && q_stricmp(Playing.Get(), g_MusicSilence) == 0 &&
        requestedTrackPlaying)
        SuiteIntensityRequest("AMBIENTOUTDOOR", m_AmbientIntensity, SWITCH_AT_BREAK);

    if (!musicStarted)
    {
        // Both defaults begin as the level's default track, and later requests replace them
        // separately.
        m_DefaultCombatTrack = m_DefaultTrack;
        m_DefaultAmbientTrack = m_DefaultTrack;
        musicStarted = g_MusicMgr.Start() ? TRUE : FALSE;
        g_MusicMgr.SwitchToTrack(m_DefaultTrack.Get(), SWITCH_IMMEDIATE, 0.0f);
        requestedTrackName = m_DefaultTrack;
        requestedTrackPlaying = FALSE;
        // Comes after the plain switch, so an entry request of the default state follows it and
        // has the last word. The ambient one also sets musicStarted itself.
        ChangeState(DefaultState);
    }

    if (!defaultQueued)
    {
        // After a one-off: back to the default once it plays and nothing waits.
        if (g_MusicMgr.GetCurrentSwitchType() == SWITCH_NORMAL && requestedTrackPlaying)
        {
            // Set before the switch so that the default is queued only once.
            defaultQueued = TRUE;
            // In other states the default track already in force is used.
            if (m_CurrentState == STATE_AMBIENT)
                m_DefaultTrack = m_DefaultAmbientTrack;
            else if (m_CurrentState == STATE_COMBAT)
                m_DefaultTrack = m_DefaultCombatTrack;
            g_MusicMgr.SwitchToTrack(m_DefaultTrack.Get(), SWITCH_NORMAL, 0.0f);
            requestedTrackName = m_DefaultTrack;
            requestedTrackPlaying = FALSE;
        }
    }
    else if (m_MaxLoopCount != 0 && requestedTrackPlaying &&
             g_MusicMgr.GetTrackLoopCount(requestedTrackName.Get()) > m_MaxLoopCount &&
             q_stricmp(Playing.Get(), requestedTrackName.Get()) == 0)
    {
        // The loop limit: the requested track has played its rounds.
        m_MaxLoopCount = 0;
        // Without this the ambient restart above would see silence playing and bring the music
        // back. The count must exceed the limit, so a limit of 1 acts when the manager reports 2.
        m_DefaultAmbientTrack = g_MusicSilence;
        defaultQueued = TRUE;
        // Hands the present fade time to the music manager before the switch that fades.
        SetVolumeFadeTime(VolumeFadeTime);
        g_MusicMgr.SwitchToTrack(g_MusicSilence, SWITCH_WITH_VOLUME_FADE, MUSICLOGIC_LOOP_FADE_IN);
        requestedTrackName = g_MusicSilence;
        requestedTrackPlaying = FALSE;
    }
    // Runs last, so the rules work with the requests made above, and their own requests are
    // checked from the next step on.
    StateStep(DeltaTime);
}

void MusicLogic::PrintDebug()
{
    music_logic_shared& S = musiclogic_Shared();
    if (!S.bShowDebug)
        return;
    const s32 Row = MUSIC_LOGIC_DEBUG_ROW;
    q_printfxy(0, Row, "MusicLogicState = %s", GetStateName(m_CurrentState));
    // Not a true sum: the last number is the stored intensity, which includes the base of 5, so a
    // threat part of 1 and a health part of 1 can read "1 + 1 = 07". Outside combat it is the
    // ambient intensity.
    q_printfxy(0, Row + 1, "Combat Intensity = %d + %d = %02d", S.ThreatPart, S.HealthPart, GetStateIntensity());
    q_printfxy(0, Row + 2, "Total Threat = %02.2f", static_cast<f64>(totalThreat));
    q_printfxy(0, Row + 3, "m_DefaultTrack = %s", q_printable(m_DefaultTrack.Get()).Get());
    q_printfxy(0, Row + 4, "m_DefaultAmbientTrack = %s", q_printable(m_DefaultAmbientTrack.Get()).Get());
    q_printfxy(0, Row + 5, "m_DefaultCombatTrack = %s", q_printable(m_DefaultCombatTrack.Get()).Get());
}
