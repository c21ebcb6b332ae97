// forge_quest and forge_fx: the mountain level's dwarf forge. The player
// lights the brazier, the level reports the bellows and cooler canals, a key
// mold goes into the cart, the switch starts a 13-second run (scaled by the
// cart's animation rate) whose pour window fills a lit, blown mold with metal
// and whose cool window turns hot metal into a key; the forge effects own the
// fire effects, a steam puff and a spiral of sparks. Owned by the level;
// main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_time.h"
#include "q_types.h"

class bitstream;

constexpr f32 FORGE_RUN_TIME = 13.0f;
constexpr f32 FORGE_SPARKS_TIME = 2.5f;

enum : s32
{
    FORGE_IDLE = 0,
    FORGE_RUNNING = 1,
    FORGE_POUR = 2,
    FORGE_COOL = 3,
    FORGE_FINISHED = 4,
};

enum : s32
{
    FORGE_MOLD_NONE = 0,
    FORGE_MOLD_THRONE_1 = 1,
    FORGE_MOLD_THRONE_2 = 2,
    FORGE_MOLD_TREASURY = 3,
};

enum : s32
{
    FORGE_STAGE_EMPTY = 0,
    FORGE_STAGE_MOLD = 1,
    FORGE_STAGE_HOT = 2,
    FORGE_STAGE_KEY = 3,
};

// Inventory items of the molds and keys.
enum : s32
{
    FORGE_ITEM_TREASURY_MOLD = 142,
    FORGE_ITEM_THRONE_MOLD_1 = 143,
    FORGE_ITEM_THRONE_MOLD_2 = 144,
    FORGE_ITEM_TREASURY_KEY = 145,
    FORGE_ITEM_THRONE_KEY_1 = 146,
    FORGE_ITEM_THRONE_KEY_2 = 147,
};

class forge_fx
{
public:
    forge_fx();
    void Init();
    void Kill();
    void Update(f32 dt);
    void StartSteam();
    void StartSparks();
    void FireOn();
    void FireOff();

    qbool IsFireOn() const { return m_bFireOn; }
    guid GetSteam() const { return m_Steam; }
    guid GetSparks() const { return m_Sparks; }
    f32 GetSparksTime() const { return m_SparksTime; }

private:
    guid MakeEffect(const char* pEffect);

    guid m_Steam;
    guid m_Sparks;
    guid m_Cart;
    f32 m_SparksTime;
    qbool m_bFireOn;
};

class forge_quest
{
public:
    forge_quest();
    // The clock of the forge timer, in seconds (null: the engine clock). A
    // recorded run gives its frame clock, so a run's windows fall on the same
    // frames every time.
    typedef f64 (*clock_fn)();
    static void SetClock(clock_fn Clock);

    void Init(forge_fx* pFX);
    void Update();
    void SetBellowsRunning(qbool bOn);
    void SetCoolerRunning(qbool bOn);
    void SetFireLit(qbool bOn);
    // The phase the forge timer gives now.
    s32 GetPhase() const;
    void Save(bitstream& BS) const;
    void Load(bitstream& BS);

    s32 GetStoredPhase() const { return m_Phase; }
    s32 GetMoldKind() const { return m_MoldKind; }
    s32 GetMoldStage() const { return m_MoldStage; }
    f32 GetTimeScale() const { return m_TimeScale; }
    qbool IsBellowsRunning() const { return m_bBellows; }
    qbool IsCoolerRunning() const { return m_bCooler; }
    qbool IsFireLit() const { return m_bFire; }

private:
    void StartForge();
    void FinishForge();
    void OnPourWindow();
    void OnCoolWindow();
    void Refresh();

    s32 m_Phase;
    s32 m_MoldKind;
    s32 m_MoldStage;
    qbool m_bBellows, m_bCooler, m_bFire;
    // The forge timer: started at m_TimerStart (clock seconds) while running.
    f64 m_TimerStart;
    qbool m_bTimerRunning;
    f32 m_TimeScale;
    forge_fx* m_pFX;
    guid m_Brazier, m_BrazierTrigger, m_CoalHot, m_CoalCold, m_Switch, m_SwitchTrigger, m_Cart, m_Bellows,
        m_PlacementTrigger, m_RetrieveTrigger;
    guid m_Dwarf;
    guid m_Conversations[6]; // Intro, Bellows, Fire, Hot, Mold, Done
    s32 m_SubMeshes[3][3];   // by kind 1..3 and stage 1..3
};
