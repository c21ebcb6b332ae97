// The object message record that objects send one another through
// obj_mgr::SendMessage and object::OnMessage, and that the level's globals
// object hands on to the AI manager. Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"

constexpr s32 MESSAGE_NAME_SIZE = 64; // 63 characters and the terminator

// Message numbers that the world objects send or handle.
enum : s32
{
    MESSAGE_CHEST_OPENED = 6,
    MESSAGE_WEB_CUT = 13,
    MESSAGE_ACTIVATE = 14,
    MESSAGE_CINEMA_ACTION = 19,
    MESSAGE_SWITCH_HIT = 20,
    MESSAGE_QUEST_COMPLETED = 21, // the player finished a quest: Name is the quest id
    MESSAGE_EFFECT_STARTED = 22, // a placed effect started playing: Guid is the effect
    MESSAGE_ANIM_STARTED = 23,
    MESSAGE_ANIM_FINISHED = 24,
    MESSAGE_RIGID_ANIM_START = MESSAGE_ANIM_STARTED, // a rigid instance's animation: Value is its index
    MESSAGE_RIGID_ANIM_END = MESSAGE_ANIM_FINISHED,
};

// Built by the sender for one send; receivers never keep a pointer to it.
struct message
{
    s32 Type = 0;
    guid Guid = 0;             // the sender, or the object the message is about
    guid Guid2 = 0;            // a second object, when the message has one
    char Name[MESSAGE_NAME_SIZE] = {}; // or a name; always terminated
    s32 Value = 0;             // one value, e.g. the animation index of messages 23 and 24
    s32 Param = 0;             // with Guid2: a parameter and an amount
    f32 Amount = 0.0f;
    s32 StateFrom = 0;         // a change of state
    s32 StateTo = 0;
    s32 Index = 0;
};
