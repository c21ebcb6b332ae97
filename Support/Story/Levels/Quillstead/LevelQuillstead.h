// LevelQuillstead: the home village chapter. Besides its packages it lets
// three apples fall from their tree when their triggers fire and runs the
// seven lily pads of the pond, each with a five-state machine: a pad the
// player lands on or leaves opens, the pond closes them, and all seven open
// at once give courage points once. Made by the level table; main thread
// only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "q_vector.h"

constexpr s32 QUILLSTEAD_PADS = 7;
constexpr s32 QUILLSTEAD_APPLES = 3;
constexpr s32 QUILLSTEAD_PAD_PASSES = 32; // state changes of one pad in one frame, at most
constexpr s32 QUILLSTEAD_REWARD = 100;

enum : s32
{
    PAD_CLOSED_IDLE = 0,
    PAD_CLOSED_IMPACT = 1,
    PAD_OPEN_IDLE = 2,
    PAD_OPEN_IMPACT = 3,
    PAD_CLOSING = 4,
};
enum : s32
{
    APPLE_WAITING = 0,
    APPLE_FALLING = 1,
    APPLE_LANDED = 2,
};

// Whether the player is in the water; the program installs the player's
// own flag (none: never). Tests install their own.
typedef qbool (*quillstead_in_water_fn)();
void quillstead_SetInWaterHook(quillstead_in_water_fn pInWater);
quillstead_in_water_fn quillstead_GetInWaterHook();
quillstead_in_water_fn quillstead_GetDefaultInWaterHook();

class LevelQuillstead : public level
{
public:
    explicit LevelQuillstead(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    void SetPadState(s32 Pad, s32 State);
    void ImpactPad(s32 Pad);
    void UpdatePads(f32 Seconds);
    static const char* StateName(s32 State);

    s32 GetPadState(s32 Pad) const { return (Pad >= 0 && Pad < QUILLSTEAD_PADS) ? m_Current[Pad] : -1; }
    s32 GetOpenMask() const { return m_OpenMask; }
    qbool IsRewardGiven() const { return m_bReward; }
    guid GetOccupiedPad() const { return m_Occupied; }
    s32 GetAppleState(s32 a) const { return (a >= 0 && a < QUILLSTEAD_APPLES) ? m_Apples[a].State : -1; }

private:
    struct apple
    {
        guid Tree = 0, Fallen = 0, Trigger = 0;
        vector3 Start = vector3(0, 0, 0), Landing = vector3(0, 0, 0);
        f32 FallTime = 0.0f;
        s32 State = APPLE_WAITING;
    };
    void UpdateApple(apple& A, f32 Seconds);
    void EnterState(s32 Pad);

    guid m_Pads[QUILLSTEAD_PADS];
    guid m_Pond;
    guid m_Occupied;
    f32 m_StateTimer;
    s32 m_OpenMask;
    qbool m_bReward;
    s32 m_Previous[QUILLSTEAD_PADS], m_Current[QUILLSTEAD_PADS], m_Next[QUILLSTEAD_PADS];
    apple m_Apples[QUILLSTEAD_APPLES];
};
