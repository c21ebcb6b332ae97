// LevelFennport: the harbour chapter. Besides its packages it runs the
// escort of Mossik with his torch, the six pressure plates with their barrels
// and doors, two countdown doors, the gas trap whose emitters the level's own
// script describes, and owns the floating-block puzzle. Made by the level
// table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "Support/Story/Levels/Fennport/PlatformPuzzle.h"
#include "q_array.h"
#include "q_string.h"

class object;

constexpr s32 FENNPORT_PLATES = 6;
constexpr s32 FENNPORT_DOORS = 6;
constexpr s32 FENNPORT_BARRELS = 3;
constexpr s32 FENNPORT_ORDER = 4;
constexpr s32 FENNPORT_LIST_SIZE = 50;   // the emitter lists' starting size
constexpr s32 FENNPORT_NAME = 32;        // an emitter name with its end
constexpr f32 FENNPORT_COUNTDOWN = 13.0f;
constexpr f32 FENNPORT_CLOCK = 10.0f;    // the clock ticks below this
constexpr f32 FENNPORT_GAS_RUNOUT = 2.5f;
constexpr f32 FENNPORT_GAS_COOLDOWN = 0.25f;
constexpr f32 FENNPORT_GAS_DAMAGE = -8.0f;
constexpr s32 FENNPORT_METER = 2;        // the HUD's character meter kind of the escort

enum : s32
{
    FENNPORT_DOOR_CLOSE = 0,
    FENNPORT_DOOR_HALF = 1,
    FENNPORT_DOOR_FULL = 2,
};
enum : s32
{
    FENNPORT_COUNT_IDLE = 0,
    FENNPORT_COUNT_RUNNING = 1,
    FENNPORT_COUNT_DONE = 2,
};

// What the level reads of and does to the player, the triggers, effects and
// 3D sounds; the defaults use the real objects and the audio manager (the
// program installs poisoning and carrying). Tests install their own.
struct fennport_env
{
    object* (*GetPlayer)();
    qbool (*IsInside)(object* pTrigger, guid Object); // the trigger's inside list holds it
    qbool (*IsCarried)(guid Object);                  // the player carries it
    guid (*GetPlayerGround)();                        // what the player stands on (0 none)
    void (*ModifyPlayerHealth)(f32 Amount);
    void (*PoisonPlayer)(f32 Seconds, f32 Strength);
    qbool (*IsPlayerAlive)();
    qbool (*GetPlayerShape)(f32& Height, f32& Radius); // from the player's character definition
    void (*SetMeter)(s32 Value, s32 Kind);            // the HUD's character meter (-1 hides it)
    guid (*GetHeldProp)(object* pCharacter);          // the character's held weapon prop
    qbool (*IsPropHidden)(guid Prop);
    void (*StartFX)(guid Effect);
    void (*SuspendFX)(guid Effect);                   // no new particles, live ones finish
    void (*StopFX)(guid Effect);                      // at once
    qbool (*IsFXPlaying)(guid Effect);
    guid (*MakeTorch)(guid Host);                     // a new torch effect on the host's right hand
    u32 (*Play3D)(const char* pCue, const vector3& At);
    void (*StopSound)(u32 Voice);
    f32 (*GetSoundLength)(u32 Voice);
    void (*Subtitle)(const char* pKey, f32 MinSeconds); // keeps an open info box
    void (*RunGasScript)(object* pScript);            // its "OnActivate": the emitters' description
};
void fennport_SetEnv(const fennport_env* pEnv); // null restores the defaults
const fennport_env& fennport_GetEnv();
const fennport_env& fennport_GetDefaultEnv();

// The gas emitters the level's script describes ("tolvane"
// SetFXGasBurstParameters): appends one entry to each list.
void fennport_SetGasBurstParameters(const char* pEmitter, const char* pEffect, f32 BurstTime, f32 FirstDelay,
                                    f32 Period);
// The lists' lengths (names, effects, burst times, first delays, periods).
void fennport_GetGasListCounts(s32 Counts[5]);
void fennport_ClearGasLists(); // empties them, room for 50 entries each

struct fennport_emitter
{
    char Name[FENNPORT_NAME] = {};
    f32 FirstDelay = 0.0f, Period = 0.0f, Timer = 0.0f, BurstLeft = 0.0f, BurstTime = 0.0f;
    vector3 Position = vector3(0, 0, 0);
    radian3 Rotation = radian3(0, 0, 0);
    guid Effect = 0;
    u32 Sound = 0;
};

// Whether the level is the harbour's and its floating-block puzzle has the
// player's controls: the puzzle then reads the pause key as its Back (the
// pause key's second binding is the puzzle's Back), so the pause waits.
qbool fennport_PuzzleTakesPauseKey(level* pLevel);

class LevelFennport : public level
{
public:
    explicit LevelFennport(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void PreHudRender() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    // The door table: the commands and sequence mask for an order list.
    // False for a "no change" row (the doors keep their commands).
    static qbool DoorTable(const s32* pOrder, s32 Count, s32 Commands[FENNPORT_DOORS], u32& SequenceMask);
    // The order list after the pressed plates changed from Before to After:
    // released plates leave it, newly pressed ones join at its end in
    // ascending order, at most four.
    static void UpdateOrder(s32* pOrder, s32& Count, u32 Before, u32 After);
    // A gas sphere (centre, radius) against the player's box and body.
    static qbool SphereTouchesPlayer(const vector3& Centre, f32 Radius, object* pPlayer);
    // The emitter's up axis turned by its rotation (roll about Z, pitch about X, yaw about Y).
    static vector3 UpAxis(const radian3& Rotation);

    platform_puzzle& GetPuzzle() { return m_Puzzle; }
    s32 GetOrderCount() const { return m_OrderCount; }
    s32 GetOrder(s32 i) const { return (i >= 0 && i < FENNPORT_ORDER) ? m_Order[i] : -1; }
    u32 GetPressedMask() const { return m_PressedMask; }
    u32 GetSequenceMask() const { return m_SequenceMask; }
    s32 GetDoorCommand(s32 d) const { return (d >= 0 && d < FENNPORT_DOORS) ? m_DoorCommand[d] : 0; }
    guid GetDoor(s32 d) const { return (d >= 0 && d < FENNPORT_DOORS) ? m_Doors[d] : 0; }
    guid GetDoorTorch(s32 d) const { return (d >= 0 && d < FENNPORT_DOORS) ? m_Torches[d] : 0; }
    qbool IsEscortOn() const { return m_bEscort; }
    qbool IsWarningPlayed(s32 i) const { return (i >= 0 && i < 3) ? m_Warning[i] : FALSE; }
    guid GetTorch() const { return m_Torch; }
    qbool IsGasPuzzleOn() const { return m_bGasPuzzle; }
    qbool IsGasRunning() const { return m_bGasRunning; }
    f32 GetShutOffTimer() const { return m_ShutOff; }
    f32 GetHitCooldown() const { return m_HitCooldown; }
    qbool AreEmittersBuilt() const { return m_bEmittersBuilt; }
    const qarray<fennport_emitter>& GetEmitters() const { return m_Emitters; }
    s32 GetCountdownState(s32 c) const { return m_CountState[c & 1]; }
    f32 GetCountdownTimer(s32 c) const { return m_CountTimer[c & 1]; }
    qbool HasClockSound(s32 c) const { return m_ClockSound[c & 1] != 0; }

private:
    void BuildEmitters();
    void UpdateEscort();
    void UpdatePlates();
    void CommandDoor(s32 Door, s32 Kind);
    void UpdateGasSwitches();
    void UpdateShutOff(f32 Seconds);
    void UpdateGas(f32 Seconds);
    void UpdateCountdown(s32 c, f32 Seconds);
    void PlayWarning(s32 i, const char* pCue);

    platform_puzzle m_Puzzle;

    // escort
    qbool m_bEscort;
    guid m_Mossik, m_Prop, m_Torch, m_StartVolume, m_EndVolume;
    qbool m_Warning[3];

    // plates
    s32 m_Order[FENNPORT_ORDER];
    s32 m_OrderCount;
    u32 m_PressedMask;
    u32 m_SequenceMask;
    guid m_Barrels[FENNPORT_BARRELS];
    guid m_Doors[FENNPORT_DOORS];
    guid m_Plates[FENNPORT_PLATES];
    guid m_LitPlates[FENNPORT_PLATES];
    guid m_PlateTriggers[FENNPORT_PLATES];
    guid m_Torches[FENNPORT_DOORS];
    s32 m_DoorCommand[FENNPORT_DOORS];

    // countdown doors: [0] is countdown 1, [1] countdown 2
    guid m_WallSwitches[4];
    guid m_CountDoors[4];
    guid m_DoorCinemas[2];
    f32 m_CountTimer[2];
    s32 m_CountState[2];
    u32 m_ClockSound[2];
    qbool m_Reserved[2];

    // gas trap
    guid m_GasIn, m_GasOut, m_GasSwitch;
    qbool m_bEmittersBuilt;
    qbool m_bGasPuzzle;
    qbool m_bInSeen, m_bOutSeen;
    qbool m_bGasRunning;
    f32 m_HitCooldown;
    f32 m_ShutOff;
    qarray<fennport_emitter> m_Emitters;
};
