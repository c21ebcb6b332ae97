// The object message record handed to object::OnMessage: a type code, the
// object it concerns, and the payload members its type fills (a name; a
// second GUID with a parameter and an amount; two state numbers; an index).
// Built by the sender for one send; receivers never keep a pointer to it.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_string.h"
#include "q_types.h"

enum message_type : s32
{
    MSG_TARGET_SPOTTED = 1,
    MSG_ATTACK_WARNING = 2,
    MSG_CHARACTER_HURT = 1, // the NPC's own use of type 1: a character was hurt
    MSG_NOISE = 3,
    MSG_ENEMY_NOTICE = 7,
    MSG_NPC_CHANGES_STATE = 9,
    MSG_NPC_FINISHES_GOALLIST = 15,
    MSG_NPC_BEGINS_GOALLIST = 16,
};

struct message
{
    s32 Type = 0;
    guid Guid = 0;   // the subject: sender, or the object the event is about
    qstring Name;    // text payload
    guid Guid2 = 0;  // pair payload
    s32 Param = 0;
    f32 Amount = 0.0f;
    s32 StateFrom = 0; // state payload
    s32 StateTo = 0;
    s32 Index = 0;     // index payload
};
