// message: the record objects send each other through obj_mgr::SendMessage
// (a message number, the GUID it is about, then a second GUID or a name, and
// one value). Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_types.h"

constexpr s32 MESSAGE_NAME_SIZE = 32;

// Message numbers the world objects send or handle.
enum : s32
{
    MESSAGE_CHEST_OPENED = 6,
    MESSAGE_WEB_CUT = 13,
    MESSAGE_ACTIVATE = 14,
    MESSAGE_SWITCH_HIT = 20,
    MESSAGE_RIGID_ANIM_START = 23,
    MESSAGE_RIGID_ANIM_END = 24,
};

struct message
{
    s32 Type = 0;
    guid Guid = 0;  // the object the message is about (its sender for events)
    guid Guid2 = 0; // a second object, or 0
    s32 Value = 0;  // e.g. the animation index of messages 23 and 24
    char Name[MESSAGE_NAME_SIZE] = {}; // always terminated
};
