// NPC animation records and the 66 NPC animation types: what a creature's
// "%sAnims.Info" list gives each animation of its group (type, mode, playback
// numbers and flags), and the reader of that list into an NPCAnimSet.
// Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

class NPCAnimSet;
class text_in;

// NPC animation types (value = index into the type-name table).
enum npc_anim_type : s32
{
    NPCANIM_NONE = 0, NPCANIM_IDLE, NPCANIM_IDLEANIM, NPCANIM_COMBAT_IDLE, NPCANIM_COMBAT_IDLEANIM, NPCANIM_TAUNT,
    NPCANIM_WALK, NPCANIM_JOG, NPCANIM_RUN, NPCANIM_STRAFE_BACK, NPCANIM_STRAFE_BACK_FAST, NPCANIM_STRAFE_LEFT,
    NPCANIM_STRAFE_RIGHT, NPCANIM_JUMP, NPCANIM_SWING, NPCANIM_FALL, NPCANIM_LAND, NPCANIM_EVADE_BACK,
    NPCANIM_EVADE_FORWARD, NPCANIM_EVADE_LEFT, NPCANIM_EVADE_RIGHT, NPCANIM_BLOCK, NPCANIM_BLOCK_HIT,
    NPCANIM_SHIELD_BLOCK, NPCANIM_SHIELD_BLOCK_HIT, NPCANIM_SHOVE, NPCANIM_ATTACK, NPCANIM_JUMP_ATTACK,
    NPCANIM_RANGED_ATTACK, NPCANIM_FLINCH_BACK, NPCANIM_FLINCH_FORWARD, NPCANIM_STRONG_FLINCH, NPCANIM_DEATH_BACK,
    NPCANIM_DEATH_FORWARD, NPCANIM_CAST_HEAL, NPCANIM_CAST_ATTACK, NPCANIM_DRAW_MELEE_WEAPON,
    NPCANIM_DRAW_RANGED_WEAPON, NPCANIM_ALERT_LISTEN, NPCANIM_TALK, NPCANIM_STAND_UP, NPCANIM_SIT_DOWN,
    NPCANIM_RUN_TRANS, NPCANIM_SLEEP, NPCANIM_ALERT_IDLE, NPCANIM_ALERT_IDLEANIM, NPCANIM_ATTACH_TO_TARGET,
    NPCANIM_ATTACK_HIT_RECOVER, NPCANIM_ATTACK_MISS_RECOVER, NPCANIM_FLY, NPCANIM_ATTACH_TO_CEILING,
    NPCANIM_CEILING_IDLE, NPCANIM_SPECIAL, NPCANIM_ALERT_HALF, NPCANIM_ALERT_WALK, NPCANIM_FLINCH_FLINCH,
    NPCANIM_RANGED_IDLE, NPCANIM_ARMORED_FLINCH, NPCANIM_ARMORED_STRONG_FLINCH, NPCANIM_TURN, NPCANIM_TRANSITION,
    NPCANIM_BLOCK_JUMP, NPCANIM_GET_ANGRY, NPCANIM_LIP_SYNC, NPCANIM_HEAD_TRACKING, NPCANIM_SPAWN,
    NPCANIM_TYPE_COUNT
};
static_assert(NPCANIM_TYPE_COUNT == 66, "66 NPC animation types");

// Flags of an animation record.
enum : s32
{
    NPCANIM_FLAG_NO_SIGHT = 0x1,
    NPCANIM_FLAG_ANY_MODE = 0x2,
    NPCANIM_FLAG_HEAD_FADE = 0x4,
    NPCANIM_FLAG_RESTORE_POSITION = 0x20,
    NPCANIM_FLAG_FULL_ROOT = 0x80,
    NPCANIM_FLAG_NO_COLLIDE = 0x100,
    NPCANIM_FLAG_UNINTERRUPTIBLE = 0x200,
    NPCANIM_FLAG_STATIONARY = 0x400,
    NPCANIM_FLAG_CORRECT_VERTICAL = 0x800,
    NPCANIM_FLAG_CORRECT_HORIZONTAL = 0x1000,
    NPCANIM_FLAG_NO_HORIZONTAL = 0x2000,
    NPCANIM_FLAG_CANCEL_VERTICAL = 0x4000,
    NPCANIM_FLAG_CINEMATIC = 0x8000,
};

constexpr s32 NPCANIM_NAME_SIZE = 64; // 63 characters and the terminator
constexpr s32 NPCANIM_MODE_ANY = -1;
constexpr s32 NPCANIM_MODE_CURRENT = -2;

// One animation of a creature's list; owned by its NPCAnimSet and shared by
// every NPC of the creature type.
class NPCAnimInfo
{
public:
    NPCAnimInfo();
    virtual ~NPCAnimInfo() {}

    s32 m_AnimType;
    char m_Name[NPCANIM_NAME_SIZE];
    f32 m_NoiseLevel;
    f32 m_YawRate;
    f32 m_BlendFactor;
    f32 m_AnimRotation;
    f32 m_SpeedScalar;
    f32 m_DistanceScalar;
    vector3 m_JumpOffset;
    s32 m_AnimMode;
    s32 m_Flags;

    // Copies at most 63 characters of the name.
    void SetName(const char* pName);
    qbool IsUsableInAnyMode() const { return (m_AnimMode <= 0 || (m_Flags & NPCANIM_FLAG_ANY_MODE)) ? TRUE : FALSE; }
};

// The name of an animation type, "" outside 0..65.
const char* npcanim_GetTypeName(s32 Type);
// The index of the last type name equal to pName (case-sensitive), 0 when none.
s32 npcanim_GetTypeIndex(const char* pName);
// Substitute types of a type, in the order they are tried; *pCount gets their number.
const s32* npcanim_GetSubstitutes(s32 Type, s32* pCount);

// Reads a creature's animation list ("AnimList", "AnimFileName" and
// "AnimTransitionTable" tables) from a rewound reader into Set. Returns the
// number of animation records added.
s32 npcanim_ReadList(text_in& In, NPCAnimSet& Set, const char* pWhere);
// Records of the reader's current table: the declared count (one for a header
// without a count), bounded by what the rest of the data can hold.
s32 npcanim_RecordCount(text_in& In);
