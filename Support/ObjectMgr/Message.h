// Message numbers the non-player characters send and handle; the record
// itself is the object message of ObjectMessage.h.
#pragma once

#include "Support/ObjectMgr/ObjectMessage.h"

enum message_type : s32
{
    // "Target Spotted": a character names an enemy it found or was hurt by
    // (NPC pain, the Target Spotted goal, an alarm); the second GUID is the enemy.
    MSG_TARGET_SPOTTED = 1,
    MSG_ATTACK_WARNING = 2,
    MSG_NOISE = 3,
    MSG_ENEMY_NOTICE = 7,
    MSG_NPC_CHANGES_STATE = 9,
    MSG_NPC_FINISHES_GOALLIST = 15,
    MSG_NPC_BEGINS_GOALLIST = 16,
};
