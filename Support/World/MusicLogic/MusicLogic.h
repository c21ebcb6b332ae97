// MusicLogic (object type 65 "MusicLogic", one per level): the music state
// machine. From the threat of the creatures near the player, the player's
// health and death and the music triggers' requests it chooses ambient,
// combat, boss, victory and loss music and asks the music manager for it.
// The object pass does not step it: the logic step calls OnAdvanceLogic of
// GetInstance() just before music_mgr::OnUpdate. Also: the threat table
// ("AI\NPCThreatTable.info", overridden per level), its level data and its
// editor properties (some kept in save states). Main thread only.
//
// This header also gives the music manager and the ambient audio manager,
// the music the game framework reaches through it.
#pragma once

#include "Support/Base/Music/MusicMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class CharacterObject;
constexpr s32 MUSIC_LOGIC_BOSS_CLASS = 18;       // the creature class of the bosses
constexpr s32 MUSIC_LOGIC_DEBUG_ROW = 20;        // the debug text's first row (rows 20 to 25)
constexpr s32 MUSIC_LOGIC_ENEMY_TEAM = 2;        // the team whose creatures count
constexpr s32 MUSIC_LOGIC_THREAT_RECORDS = 4096; // records read from the threat table at most

// What the music logic asks of the non-player characters and the player,
// installed by the program's wiring (tests script their own). The NPC
// answers default to "not engaged" and "no target"; the player's default to
// the player object and the inventory's health.
struct music_logic_hooks
{
    qbool (*IsEngagedWithPlayer)(object* pNpc);
    guid (*GetTargetGuid)(object* pNpc);
    qbool (*IsPlayerAlive)();
    // The player's health and maximum health.
    void (*GetPlayerHealth)(f32* pHealth, f32* pMaxHealth);
    // FALSE when there is no player.
    qbool (*GetPlayerPosition)(vector3* pPosition);
};
void musiclogic_SetHooks(const music_logic_hooks* pHooks); // NULL: the defaults
const music_logic_hooks& musiclogic_GetHooks();
const music_logic_hooks& musiclogic_GetDefaultHooks();

// One threat scan: what the counted creatures are and their total threat.
struct music_logic_scan
{
    s32 Alive = 0;
    s32 Dead = 0;
    s32 TargetingPlayer = 0;
    s32 Bosses = 0;
    f32 TotalThreat = 0.0f;
    qbool bEngaged = FALSE;     // some creature is engaged with the player (at any distance)
    qbool bBossEngaged = FALSE; // an engaged one is a boss
};

class MusicLogic : public object
{
public:
    enum state
    {
        STATE_NONE = 0,
        STATE_AMBIENT = 1,
        STATE_PRECOMBAT = 2,
        STATE_COMBAT = 3,
        STATE_POSTCOMBAT = 4,
        STATE_BOSSCOMBAT = 5,
        STATE_COMBAT_VICTORY = 6,
        STATE_BOSSCOMBAT_VICTORY = 7,
        STATE_BOSSCOMBAT_LOSS = 8,
        STATE_COMBAT_LOSS = 9,
        STATE_ONE_OFFTRACK = 10,
        STATE_SILENCE = 11,
        STATE_COUNT = 12,
    };

    MusicLogic();
    ~MusicLogic() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override {}
    void Render() override {}
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    static MusicLogic* GetInstance(); // the most recently made one, or null
    static void SetShowDebug(qbool bShow);
    static const qarray<qstring>& GetStateNames();
    static s32 GetStateIndex(const char* pName); // 0 when unknown
    static const char* GetStateName(s32 State);  // "UNKNOWN_MUSIC_LOGIC_STATE" past the list

    // The threat table: one value per creature type, shared and never cleared.
    static void LoadThreatTable();
    // The same text from memory (pName names it in the lines).
    static void LoadThreatTableFromMemory(const void* pData, s32 Size, const char* pName = "NPCThreatTable.info");
    static f32 GetThreatValue(s32 CreatureType);
    static void SetThreatValue(s32 CreatureType, f32 Value);
    static const qarray<qstring>& GetThreatTypes();

    qbool IsCombatState() const;
    void SetDefaultState(s32 State);
    void SetMaxLoopCount(s32 Count) { m_MaxLoopCount = Count; }
    void SetVolumeFadeTime(f32 Seconds);
    void SetVolumeFade(f32 Target, f32 Seconds, s32 Mode);
    s32 SwitchToTrack(const char* pName, qbool bUseAsDefault, s32 SwitchType, f32 FadeIn);
    s32 SwitchToSuite(const char* pName, qbool bUseAsDefault, s32 Ignored);
    s32 SetIntensity(s32 Intensity, s32 SwitchType);
    s32 IncreaseIntensity(s32 Ignored);
    s32 DecreaseIntensity(s32 Ignored);
    const qarray<qstring>& GetSuiteNames();
    s32 GetStateIntensity() const;

    // The combat intensity of a total threat at the player's health (the
    // parts are kept for the debug text).
    s32 ComputeCombatIntensity(f32 TotalThreat);
    // The scan of the creatures within Range of the player (and any engaged
    // one). Without bAllTargets only the counted creatures that are not alive
    // are asked for their target: TargetingPlayer is then exact whenever no
    // alive one is counted, the only case the calm rules read it in (asking
    // an NPC its target is the dearest question of the scan).
    music_logic_scan Scan(f32 Range, qbool bAllTargets = FALSE);

    // State, for the automated run, the debug text and tests.
    s32 GetCurrentState() const { return m_CurrentState; }
    s32 GetPreviousState() const { return m_PreviousState; }
    f32 GetTimeInState() const { return timeInState; }
    s32 GetCombatIntensity() const { return combatIntensity; }
    s32 GetPeakIntensity() const { return peakIntensity; }
    s32 GetAmbientIntensity() const { return m_AmbientIntensity; }
    s32 GetCurrentIntensity() const { return m_CurrentIntensity; }
    f32 GetTotalThreat() const { return totalThreat; }
    const qstring& GetDefaultTrack() const { return m_DefaultTrack; }
    const qarray<qstring>& GetPackages() const { return packages; }
    s32 GetMaxLoopCount() const { return m_MaxLoopCount; }

    // Fields of the level data and the editor (names as stored).
    s32 m_CurrentState;
    s32 m_PreviousState;
    s32 DefaultState;
    qstring DefaultStateName;
    f32 timeInState;
    s32 m_AmbientIntensity;
    s32 m_CurrentIntensity;
    s32 combatIntensity;
    s32 peakIntensity;
    f32 intensityTimer;
    f32 totalThreat;
    qbool bossEngaged;
    f32 PreCombatRange;
    f32 ExitCombatRange;
    f32 CombatRange;
    f32 PreCombatVerticalRange;
    f32 MinSilenceTime, MaxSilenceTime;
    f32 VolumeFadeTime;
    f32 m_DefaultVolumeFadeTime;
    f32 CombatExitDelayTime;
    f32 m_MinCombatThreshold, m_MaxCombatThreshold;
    f32 m_MinCombatTimeForStinger;
    s32 m_MaxLoopCount;
    qstring DefaultSuite;
    qstring m_DefaultTrack;
    qstring m_DefaultAmbientTrack, m_DefaultCombatTrack;
    qstring oneOffTrack;
    qstring requestedTrackName;
    qbool requestedTrackPlaying;
    qbool musicStarted;
    qbool defaultQueued;
    qbool victorySilenceQueued;
    qstring MusicLevelFile, MusicLevelName;
    qarray<qstring> packages;

private:
    void SetDefaults();
    void ChangeState(s32 State);
    void StateStep(f32 dt);
    void RunRule(s32 State, f32 dt);
    void EvaluateCombatIntensity();
    s32 SuiteIntensityRequest(const char* pTitle, s32 Intensity, s32 SwitchType);
    void SuiteTitleRequest(const char* pTitle, qbool bUseAsDefault, s32 SwitchType);
    void SilenceRequest(s32 SwitchType);
    void PrintDebug();
    void LoadPackageNamed(const char* pName);
};
