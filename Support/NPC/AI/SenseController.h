// SenseController: an NPC's sight, hearing and smell. It keeps the sensed
// character (which becomes the state controller's target) and the best
// guess: a marker object placed where the NPC believes its quarry is, with
// the time since it was last moved. Owned by its NPC; main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class bin_in;
class prop_enum;
struct prop_query;
class NPCObject;
class object;

enum : u32
{
    SENSE_FLAG_BLIND = 0x1,
    SENSE_FLAG_ENEMY_NPC = 0x2,
    SENSE_FLAG_LOS = 0x4,
};

// Sense mask of CanSense.
enum : u32
{
    SENSE_SMELL = 1,
    SENSE_SIGHT = 2,
    SENSE_HEARING = 4,
    SENSE_LOUD_HEARING = 8,
};
constexpr f32 SENSE_NOISY = 0.5f;

// Whether the player makes noise (the player installs it; without it, a noise level of 0.5 or more).
typedef qbool (*sense_player_noise_fn)(object* pPlayer);
void sense_SetPlayerNoiseQuery(sense_player_noise_fn Fn); // null restores the default
sense_player_noise_fn sense_GetPlayerNoiseQuery();
sense_player_noise_fn sense_GetDefaultPlayerNoiseQuery();
constexpr f32 SENSE_REEVALUATION_TIME = 0.5f;

class SenseController
{
public:
    explicit SenseController(guid Owner);
    virtual ~SenseController();
    virtual void EnumerateProperties(prop_enum& List);
    virtual qbool SetProperty(const char* pName, const prop_query& Value);
    virtual qbool GetProperty(prop_query* pOut, const char* pName);
    SenseController(const SenseController&) = delete;
    SenseController& operator=(const SenseController&) = delete;

    void ReadSettings(bin_in& In);
    void OnAdvanceLogic(f32 Dt);
    qbool CanSee(guid Target, qbool bEnemiesOnly, qbool bLineOfSight);
    qbool CanSmell(guid Target, qbool bEnemiesOnly);
    qbool CanHear(guid Target, qbool bEnemiesOnly);
    qbool CanHearLoud(guid Target, qbool bEnemiesOnly);
    qbool CanSense(guid Target, u32 SenseMask);
    qbool IsWithinHearing(const vector3& Position);
    void OnNoise(guid Maker, const vector3& Position, f32 Value);
    void SetBestGuessPosition(const vector3& Position, s32 bResetTime);
    guid GetBestGuessObject();
    void ClearBestGuess();
    void ClearSensed();
    void Reset() { ClearSensed(); }
    void UpdateSensedArray(qbool bReevaluate);
    void UpdateBestGuess(qbool bReevaluate);
    // Blind senses see nothing (animations that hide the view).
    void SetBlind(qbool bBlind) { m_Flags = bBlind ? (m_Flags | SENSE_FLAG_BLIND) : (m_Flags & ~SENSE_FLAG_BLIND); }
    qbool IsBlind() const { return (m_Flags & SENSE_FLAG_BLIND) ? TRUE : FALSE; }

    guid GetSensedGuid() const { return m_SensedGuid; }
    // Replaces the sensed character (tests that step the state machine without the senses).
    void SetSensedGuid(guid Sensed) { m_SensedGuid = Sensed; }
    guid GetBestGuessGuid() const { return m_BestGuessGuid; }
    f32 GetTimeSinceSensed() const { return m_TimeSinceSensed; }
    const vector3& GetBestGuessPosition() const { return m_BestGuessPosition; }
    f32 GetHearingRange() const { return m_HearingRange; }
    void SetHearingRange(f32 v) { m_HearingRange = v; }
    f32 GetLoudHearingRange() const { return m_LoudHearingRange; }
    void SetLoudHearingRange(f32 v) { m_LoudHearingRange = v; }
    f32 GetSightRange() const { return m_SightRange; }
    void SetSightRange(f32 v) { m_SightRange = v; }
    f32 GetSmellRange() const { return m_SmellRange; }
    u32 GetFlags() const { return m_Flags; }

private:
    NPCObject* GetOwner();
    // The shared target filter of the four tests; the target or null.
    object* Filter(guid Target, qbool bEnemiesOnly);

    guid m_BestGuessGuid;
    f32 m_TimeSinceSensed;
    f32 m_ReevaluationTimer;
    u32 m_Flags;
    f32 m_SightRange;
    f32 m_FieldOfView; // degrees, full angle
    f32 m_HearingRange;
    f32 m_LoudHearingRange;
    f32 m_SmellRange;
    guid m_SensedGuid;
    guid m_Owner;
    NPCObject* m_pOwner;
    vector3 m_BestGuessPosition;
};
