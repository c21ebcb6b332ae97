// What the mountain level's controllers share: typed lookups that skip an
// object of the wrong type, the rigid instances' animation steps, views
// (cinemas) and 2D sounds through the level services. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_types.h"

class special_surfaces;
class trigger;
class Switch;

// The object as a rigid instance (switches are rigid instances too), or null.
rigid_instance* cinder_AsRigid(object* pObject);
// The object as a surface that can be hidden (rigid instances, covers), or null.
special_surfaces* cinder_AsSurface(object* pObject);
// The object as a world trigger, or null.
trigger* cinder_AsTrigger(object* pObject);

// Animation n from its start: looping off, "IsAnimating" on, at the rate
// given (a rate of 0 keeps the instance's own).
void cinder_StartAnim(rigid_instance* pInstance, s32 n, f32 Rate = 0.0f);
void cinder_SetAnimating(rigid_instance* pInstance, qbool bOn);
qbool cinder_IsAnimating(rigid_instance* pInstance);
// The current frame and frame count of the instance's animation; false when it has none.
qbool cinder_GetAnimFrame(rigid_instance* pInstance, f32& Frame, s32& nFrames);

// Starts a cinema object; anything else (or null) is skipped. True when it was a cinema.
qbool cinder_StartView(object* pCinema);
// A cinema by name, active or not (or active only), started when found.
qbool cinder_StartViewByName(const char* pName, qbool bEvenIfDeactivated = TRUE);

// A 2D sound by name; the voice, 0 when the sound does not exist.
u32 cinder_Play(const char* pCue);

// A puzzle's control text from the "ui" strings, shadowed, in the top left
// box of the screen, within its own render task; nothing while a cinema runs.
void cinder_RenderControlText(const char* pTask, const char* pKey);

// The object as a switch, or null.
Switch* cinder_AsSwitch(object* pObject);
// A camera influence (by GUID, active or not) forced on or let go; anything else is skipped.
void cinder_ForceInfluence(guid Influence, qbool bOn);
// Hides or shows a surface by GUID (active or not); anything else is skipped.
void cinder_SetHidden(guid Surface, qbool bHidden);
