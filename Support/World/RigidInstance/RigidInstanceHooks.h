// Services of the rigid instance's neighbours that sit above it or are not
// built yet: the event manager's handling of animation events and positional
// sounds. Each is a replaceable hook; tests install recorders. Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

class object;
class simple_anim_player;
struct fx_rigid_host;

// Called after an animation step when the current animation has events
// (the events passed in the step are those between the player's previous and
// current frame); without a hook the events are not handled.
typedef void (*rigid_anim_event_fn)(object* pInstance, simple_anim_player* pPlayer, const vector3& Position);
void rigid_SetAnimEventHook(rigid_anim_event_fn Fn);
rigid_anim_event_fn rigid_GetAnimEventHook();

// A positional sound; without a hook the audio manager plays it.
typedef void (*rigid_sound_fn)(const char* pName, const vector3& Position);
void rigid_SetSoundHook(rigid_sound_fn Fn);
void rigid_PlaySound(const char* pName, const vector3& Position);

// The placed effects' question about a host (installed with the rigid instance
// type): the rigid instance, sky box and prop answer hidden and their animation
// player, a play surface hidden only; false for any other type.
bool rigid_FxHostQuery(object* pHost, fx_rigid_host& Out);
