// LevelUpcliff: the mountain pass chapter. Besides its packages it runs the
// storm and the falling rocks: triggers named "RockFall_Stop", "_Light" and
// "_Medium..." set the rock-fall mode, and in a light or medium mode rocks
// fall at random near the player, fitted into the target volumes
// ("RockFall_Target...", those named with "NR" only for near rocks). Made by
// the level table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "q_array.h"
#include "q_vector.h"

constexpr s32 UPCLIFF_FIT_TRIES = 64; // random points tried inside a volume before its centre is taken
constexpr u32 UPCLIFF_TRIGGER_ATTR = 64;
constexpr f32 UPCLIFF_DROP_HEIGHT = 2000.0f;

enum : s32
{
    UPCLIFF_MODE_OFF = 0,
    UPCLIFF_MODE_LIGHT = 1,
    UPCLIFF_MODE_MEDIUM = 2,
};

// What the rock fall reaches outside the level scripts: the projectile
// launcher and whether a cinematic holds the player. The program installs
// them; without them no rock is launched and no cinematic holds the player.
struct upcliff_hooks
{
    void (*LaunchRock)(const vector3& From, const vector3& To); // "Falling Rock", no owner
    qbool (*IsPlayerInCinema)();
};
void upcliff_SetHooks(const upcliff_hooks* pHooks); // null restores the defaults
const upcliff_hooks& upcliff_GetHooks();
const upcliff_hooks& upcliff_GetDefaultHooks();

class volume;

class LevelUpcliff : public level
{
public:
    explicit LevelUpcliff(const level_row* pRow);
    void Init() override;
    void Kill() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    s32 GetMode() const { return m_Mode; }
    s32 GetTriggerCount(s32 List) const { return (List >= 0 && List < 3) ? m_Triggers[List].GetCount() : 0; }
    s32 GetTargetCount() const { return m_Targets.GetCount(); }
    // The aim point fitted into the target volumes (bNear: a rock of the 50 cm spread).
    vector3 FitAim(const vector3& Aim, qbool bNear);
    // A point inside the volume: random points of its box, at most 64, then its box's centre.
    static vector3 PointInside(volume* pVolume);

private:
    void DropRock();

    s32 m_Mode;
    qarray<guid> m_Triggers[3]; // stop, light, medium
    qarray<guid> m_Targets;
};
