// SenseController: an NPC's sight, hearing and smell and its best guess of
// where its enemy is. Owned by its NPC; main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

class bin_in;
class prop_enum;
struct prop_query;

class SenseController
{
public:
    explicit SenseController(guid Owner);
    virtual ~SenseController();
    SenseController(const SenseController&) = delete;
    SenseController& operator=(const SenseController&) = delete;

    void ReadSettings(bin_in& In);
    void EnumerateProperties(prop_enum& List);
    qbool SetProperty(const char* pName, const prop_query& Value);
    qbool GetProperty(prop_query* pOut, const char* pName);
    void Reset();
    void OnAdvanceLogic(f32 Dt);
    f32 GetHearingRange() const { return m_HearingRange; }
    void SetHearingRange(f32 v) { m_HearingRange = v; }
    void ClearBestGuess();
    void SetBestGuessPosition(const vector3& Position, s32 bResetTime);
    qbool IsWithinHearing(const vector3& Position);
    void OnNoise(guid Maker, const vector3& Position, f32 Value);
    // Blind senses see nothing (animations that hide the view).
    void SetBlind(qbool bBlind) { m_bBlind = bBlind ? TRUE : FALSE; }
    qbool IsBlind() const { return m_bBlind; }
    guid GetSensedGuid() const { return m_SensedGuid; }
    guid GetBestGuessGuid() const { return m_BestGuessGuid; }
    f32 GetTimeSinceSensed() const { return m_TimeSinceSensed; }
    const vector3& GetBestGuessPosition() const { return m_BestGuessPosition; }

private:
    guid m_Owner;
    guid m_SensedGuid;
    guid m_BestGuessGuid;
    vector3 m_BestGuessPosition;
    f32 m_TimeSinceSensed;
    qbool m_bBlind = FALSE;
    f32 m_HearingRange = 3000.0f;
};
