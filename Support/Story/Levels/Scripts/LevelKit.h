// The story levels' shared kit: typed lookups that skip an object of the
// wrong type, the rigid instances' animation flag and frame, views (cinemas),
// 2D sounds through the level services and a puzzle's control text. The
// levels' controllers and their run reports use it; its library
// (support_levelkit) sits below every level library. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_types.h"

class special_surfaces;
class trigger;
class Switch;

// The object as a rigid instance (switches are rigid instances too), or null.
rigid_instance* levelkit_AsRigid(object* pObject);
// The object as a surface that can be hidden (rigid instances, covers), or null.
special_surfaces* levelkit_AsSurface(object* pObject);
// The object as a world trigger, or null.
trigger* levelkit_AsTrigger(object* pObject);

// The "IsAnimating" flag of the instance, set or read (null: off).
void levelkit_SetAnimating(rigid_instance* pInstance, qbool bOn);
qbool levelkit_IsAnimating(rigid_instance* pInstance);
// The current frame and frame count of the instance's animation; false when it has none.
qbool levelkit_GetAnimFrame(rigid_instance* pInstance, f32& Frame, s32& nFrames);

// Starts a cinema object; anything else (or null) is skipped. True when it was a cinema.
qbool levelkit_StartView(object* pCinema);
// A cinema by name, active or not (or active only), started when found.
qbool levelkit_StartViewByName(const char* pName, qbool bEvenIfDeactivated = TRUE);

// A 2D sound by name; the voice, 0 when the sound does not exist.
u32 levelkit_Play(const char* pCue);

// A puzzle's control text from the "ui" strings, shadowed, in the top left
// box of the screen, within its own render task; nothing while a cinema runs.
void levelkit_RenderControlText(const char* pTask, const char* pKey);

// The object as a switch, or null.
Switch* levelkit_AsSwitch(object* pObject);
// A camera influence (by GUID, active or not) forced on or let go; anything else is skipped.
void levelkit_ForceInfluence(guid Influence, qbool bOn);
// Hides or shows a surface by GUID (active or not); anything else is skipped.
void levelkit_SetHidden(guid Surface, qbool bHidden);
