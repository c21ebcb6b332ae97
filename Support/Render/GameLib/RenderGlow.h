// The render manager's glow sprites and special draws: the sword glow, the
// star glows over special pickups and the targeting markers handed to the
// HUD's target cones. What they read of the player, the pickups, the targets
// and the cinema comes through render_glow_env (tests put their own); the
// HUD installs the target-marker call. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_matrix.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class object;

constexpr s32 RENDER_MAX_TARGETS = 64;
// A target marker nearer the eye than this (cm) is not drawn: a creature
// beside the player, by the camera, is plain to see, and its marker there
// fills a corner of the picture over the HUD.
constexpr f32 RENDER_TARGET_MARKER_NEAR = 300.0f;

struct render_target
{
    vector3 Position = vector3(0, 0, 0);
    f32 Health = 0.0f; // current over maximum hit points, 0..1
    guid Guid = 0;
};

class render_glow_env
{
public:
    virtual ~render_glow_env() = default;
    // The player's sword matrix and whether the sword is drawn; FALSE without a player.
    virtual qbool GetSword(matrix4& Out, qbool& bVisible);
    // The weapon type in the player's current weapon slot (3 sword, 5 staff, -1 none).
    virtual s32 GetCurrentWeapon();
    // The player's targets, nearest first (at most Max); Current gets the current one's index or -1.
    virtual s32 GetTargets(render_target* pOut, s32 Max, s32& Current);
    // The active cinema is a cinematic one.
    virtual qbool IsCinematicActive();
    // Type and creature kind of an object (-1, -1 when none); the top of its local box.
    virtual void GetObjectKind(guid Guid, s32& Type, s32& CreatureKind, f32& BoxTop);
    // Whether the object is drawn at all (an eel down its hole is not): no
    // marker hangs over what cannot be seen. TRUE by default.
    virtual qbool IsDrawn(guid Guid);
    // Pickup questions: the special-glow flag, collected, the bob offset.
    virtual qbool HasSpecialGlow(object* pPickup);
    virtual qbool IsCollected(object* pPickup);
    virtual f32 GetBobHeight(object* pPickup);
    virtual f32 GetGameTime();
};
void render_SetGlowEnv(render_glow_env* pEnv); // NULL restores the defaults
render_glow_env* render_GetGlowEnv();         // the installed env (the defaults when none)
render_glow_env* render_GetDefaultGlowEnv();  // the defaults

// What the glow drew in the last frame: sword-glow sprites, pickup star
// glows and target markers handed to the HUD (automated runs report them).
struct render_glow_stats
{
    s32 SwordSprites = 0;
    s32 PickupGlows = 0;
    s32 TargetMarkers = 0;
};
const render_glow_stats& render_GetGlowStats();

// The call that shows a target marker (the HUD's target cones).
typedef void (*render_target_marker_fn)(const vector3& Position, f32 Value, s32 bRed, guid Object);
void render_SetTargetMarkerFn(render_target_marker_fn Fn);

// Whether a target gets no marker: a non-player character of creature kind 54..63, 65 or 76.
qbool render_IsUnmarkedTarget(s32 Type, s32 CreatureKind);
// The size base of a pickup glow: the box extent along the axis the camera's
// unit direction favours; the glow is 5 times it, kept within 50..200.
f32 render_PickupGlowBase(const vector3& BoxExtent, const vector3& Direction);
f32 render_PickupGlowSize(f32 Base);
