// The character kit's animation events for the event manager: footsteps,
// voices, an effect and a line of dialogue, shots and casts, and the gate's
// rumble. Tools only.
#pragma once

#include "anim_writer.h"

// The player's foot bones as the event manager finds them, children of the
// kit's feet (added before the animations are made, so every clip keys them).
void animkit_AddPlayerFootBones(animw_group& G);
// The player's events: a contact ("Contact Audio", string 0 "WembleStep") at
// each foot's fall of every walking clip, his voice ("Audio_OneShot"
// "WembleJumpVox") as a jump begins, the whoosh of a swing
// ("StickSwingSwoosh") as each swing starts and of a throw
// ("StoneThrowSwoosh") as the stone leaves his hand.
void animkit_AddPlayerEvents(animw_group& G);
// A creature set's events (clips named Prefix + their word): contacts
// ("Step") of its walks, its voice as it bites ("Attack"), the bite's attack
// volume as its own event type (kind 1 in integer 3), an effect on its head and
// a line of dialogue as it taunts, the arrow of its shot ("Projectile"
// "Arrow") and the lightning signal (40) of its cast.
void animkit_AddCreatureEvents(animw_group& G, const std::string& Prefix);
// A voice ("Audio_OneShot" at the head, the owner's creature type before
// Sound) on Frame of the clip; nothing when the group has no such clip.
void animkit_AddVoice(animw_group& G, const std::string& Clip, s32 Frame, const char* pSound);
