// What the NPCs' pain, death and event handling asks of the HUD, the pickups,
// the player and the event manager. The program installs the real answers;
// tests install fakes. Every member may be null: the neutral answer is given
// beside it. Sounds and effects go through the character voice hooks
// (Character.h). Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

class char_anim_player;

struct npc_world_hooks
{
    // The HUD's character meter: value (-1 hides it), meter kind, blink flag. Neutral: nothing shown.
    void (*SetCharacterMeter)(s32 Value, s32 Meter, s32 Flag);
    // Courage pickups worth Total appear at Position, told the NPC and whether the player dealt the last
    // damage. Neutral: none appear.
    void (*SpawnCouragePickups)(s32 Total, const vector3& Position, guid Npc, qbool bHitByPlayer);
    qbool (*IsPlayerAlive)();                  // neutral: the player object's own answer
    void (*FlashPlayerPickupLight)();          // neutral: nothing
    void (*RumblePlayer)(s32 Pulse, f32 Strength); // neutral: nothing
    s32 (*GetPlayerWeaponInHand)();            // 0 none, 1 sword, 2 staff; neutral 0
    // The event manager plays what the current animation's events call for, aimed at Aim. Neutral: nothing.
    void (*HandleAllEvents)(char_anim_player* pPlayer, guid Npc, const vector3& Position, const vector3& Aim);
};

void npc_SetWorldHooks(const npc_world_hooks* pHooks); // null restores the neutral answers
const npc_world_hooks& npc_GetWorldHooks();
