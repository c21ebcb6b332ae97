// The program's connections of the event manager: the animation events of the
// characters and the rigid instances, the projectiles' pain and the volumes'
// pain table. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

class char_anim_player;

// Installs the characters', rigid instances' and volumes' hooks (part of program_Wire).
void program_WireEvents();
// The members other tables of the wiring take.
void eventwire_CharacterEvents(char_anim_player* pPlayer, guid Owner, const vector3& Position, const vector3& Target);
void eventwire_GeneratePain(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 SelectionMask,
                            s32 Extra);
