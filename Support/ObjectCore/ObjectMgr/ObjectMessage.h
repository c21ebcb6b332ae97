// The object message record that objects send one another through
// obj_mgr::SendMessage and object::OnMessage, and that the level's globals
// object hands on to the AI manager, with the type codes the whole program
// shares. The sender builds the record in its own frame for one send; the
// receiver reads it and never keeps a pointer to it. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"

constexpr s32 MESSAGE_NAME_SIZE = 64; // 63 characters and the terminator

// Message type codes. Beside each: who sends it and what the record carries
// (guid the subject; Pair: guid2, param, amount; States: stateFrom, stateTo;
// Text: name; Index: index).
enum obj_message_type : s32
{
    // An NPC hurt (param 1: only receivers that sense it react), a goal "Target
    // Spotted" (param 1) or a state alerting its allies (param 0): guid the
    // sender, guid2 the one to attack. NPCs take guid2 as their target.
    MSG_TARGET_SPOTTED = 1,
    // An attack begins: guid the attacker, guid2 its target, param the attack kind.
    MSG_ATTACK_WARNING = 2,
    // A noise heard by the NPCs (obj_mgr::ApplyNoise): guid the maker, amount
    // its loudness. Never an AI event.
    MSG_NOISE = 3,
    MSG_CONVERSATION_BEGINS = 4,    // guid 0; Text: the conversation
    MSG_CONVERSATION_COMPLETED = 5, // guid 0; Text: the conversation
    MSG_CHEST_OPENED = 6,           // guid the chest; guid2 the chest again
    MSG_HIT_TARGET = 7,             // to the attacker: guid the character that was hit
    // To the globals: guid the character that took pain, guid2 the attacker,
    // param the pain type, amount the pain.
    MSG_DAMAGED = 8,
    MSG_NPC_CHANGES_STATE = 9,      // guid the NPC; States: the state types left (0 none) and entered
    MSG_NPC_BEGINS_ACTION = 10,     // guid the NPC; Text: the animation's name
    MSG_NPC_DIED = 12,              // guid the NPC
    MSG_WEB_CUT = 13,               // guid the web wall
    MSG_ACTIVATE = 14,              // guid the sending trigger, or 0 from a cinematic action
    MSG_NPC_FINISHES_GOALLIST = 15, // guid the NPC; Text: the goal list
    MSG_NPC_BEGINS_GOALLIST = 16,   // guid the NPC; Text: the goal list
    MSG_CINEMA_BEGINS = 18,         // guid the cinema
    MSG_CINEMA_ACTION = 19,         // guid 0; Text: the AI trigger's name
    MSG_SWITCH_HIT = 20,            // guid the switch
    MSG_QUEST_COMPLETED = 21,       // guid 0; Text: the quest's name
    MSG_FXOBJECT_STARTS = 22,       // guid the effect object
    MSG_RIGID_ANIM_STARTS = 23,     // guid the rigid instance; Index: the animation (0 for its destruction)
    MSG_RIGID_ANIM_FINISHES = 24,   // guid the rigid instance; Index: the animation (0 when destroyed)
    MSG_WEMBLE_PICKS_UP_ITEM = 25,  // guid the pickup
    MSG_WEMBLE_JUMPS_ON_VINE = 26,  // guid the vine
    MSG_CINEMA_FINISHED = 27,       // guid the cinema
};

// One member per payload field, zeroed; a type fills the members its row names.
struct obj_message
{
    s32 type = 0;
    ::guid guid = 0; // the type's name is qualified: this member hides it in here
    char name[MESSAGE_NAME_SIZE] = {}; // always terminated
    ::guid guid2 = 0;
    s32 param = 0;
    f32 amount = 0.0f;
    s32 stateFrom = 0;
    s32 stateTo = 0;
    s32 index = 0;

    // Copies a name into name, cut to 63 characters and terminated (null: empty).
    void SetName(const char* pName)
    {
        s32 n = 0;
        for (; pName && pName[n] && n < MESSAGE_NAME_SIZE - 1; n++)
            name[n] = pName[n];
        name[n] = 0;
    }
};
