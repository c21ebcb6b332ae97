// The character kit's non-player alert and combat set.
#include "anim_kit_npc.h"

#include "anim_kit_pose.h"

namespace
{
struct animkit_npc_row
{
    const char* pWord;
    const char* pType;
    animkit_kind Kind;
    s32 nFrames;
    animkit_motion Motion;
    vector3 Travel; // the root's travel over the clip (left is the body's +x, ahead +z)
};

const animkit_npc_row s_AnimKitNpc[] = {
    {"AlertHalf", "ALERT_HALF", ANIMKIT_IDLE, 31, ANIMKIT_M_READY, vector3(0, 0, 0)},
    {"AlertIdle", "ALERT_IDLE", ANIMKIT_IDLE, 31, ANIMKIT_M_READY, vector3(0, 0, 0)},
    {"AlertLook", "ALERT_IDLEANIM", ANIMKIT_ONESHOT, 41, ANIMKIT_M_LOOK, vector3(0, 0, 0)},
    {"AlertWalk", "ALERT_WALK", ANIMKIT_WALK, 33, ANIMKIT_M_READY_WALK, vector3(0, 0, 70)},
    {"AlertListen", "ALERT_LISTEN", ANIMKIT_ONESHOT, 41, ANIMKIT_M_LOOK, vector3(0, 0, 0)},
    {"Scratch", "IDLEANIM", ANIMKIT_ONESHOT, 41, ANIMKIT_M_SCRATCH, vector3(0, 0, 0)},
    {"DrawMelee", "DRAW_MELEE_WEAPON", ANIMKIT_ONESHOT, 15, ANIMKIT_M_REST_TO_READY, vector3(0, 0, 0)},
    {"DrawRanged", "DRAW_RANGED_WEAPON", ANIMKIT_ONESHOT, 15, ANIMKIT_M_REST_TO_READY, vector3(0, 0, 0)},
    {"CombatIdle", "COMBAT_IDLE", ANIMKIT_IDLE, 31, ANIMKIT_M_READY, vector3(0, 0, 0)},
    {"CombatToss", "COMBAT_IDLEANIM", ANIMKIT_ONESHOT, 31, ANIMKIT_M_TOSS, vector3(0, 0, 0)},
    {"Jog", "JOG", ANIMKIT_WALK, 25, ANIMKIT_M_RUN, vector3(0, 0, 120)},
    {"StrafeLeft", "STRAFE_LEFT", ANIMKIT_WALK, 25, ANIMKIT_M_SIDESTEP, vector3(60, 0, 0)},
    {"StrafeRight", "STRAFE_RIGHT", ANIMKIT_WALK, 25, ANIMKIT_M_SIDESTEP, vector3(-60, 0, 0)},
    // A step back is played as an action (it must end); the side steps loop
    // for walks round a foe, and a one-shot side step serves as an action.
    {"StrafeBack", "STRAFE_BACK", ANIMKIT_ONESHOT, 21, ANIMKIT_M_READY_WALK, vector3(0, 0, -60)},
    {"SideStep", "STRAFE_LEFT", ANIMKIT_ONESHOT, 21, ANIMKIT_M_SIDESTEP, vector3(50, 0, 0)},
    {"JumpBack", "STRAFE_BACK_FAST", ANIMKIT_ONESHOT, 15, ANIMKIT_M_HOP, vector3(0, 0, -90)},
    {"EvadeLeft", "EVADE_LEFT", ANIMKIT_ONESHOT, 15, ANIMKIT_M_HOP, vector3(80, 0, 0)},
    {"EvadeRight", "EVADE_RIGHT", ANIMKIT_ONESHOT, 15, ANIMKIT_M_HOP, vector3(-80, 0, 0)},
    {"EvadeBack", "EVADE_BACK", ANIMKIT_ONESHOT, 15, ANIMKIT_M_HOP, vector3(0, 0, -80)},
    {"EvadeForward", "EVADE_FORWARD", ANIMKIT_ONESHOT, 15, ANIMKIT_M_HOP, vector3(0, 0, 80)},
    {"ShieldBlock", "SHIELD_BLOCK", ANIMKIT_ONESHOT, 21, ANIMKIT_M_BLOCK, vector3(0, 0, 0)},
    {"Shoot", "RANGED_ATTACK", ANIMKIT_ONESHOT, 25, ANIMKIT_M_THROW, vector3(0, 0, 0)},
    {"RangedIdle", "RANGED_IDLE", ANIMKIT_IDLE, 31, ANIMKIT_M_READY, vector3(0, 0, 0)},
    {"Cast", "CAST_ATTACK", ANIMKIT_ONESHOT, 31, ANIMKIT_M_YAWN, vector3(0, 0, 0)},
    {"JumpAttack", "JUMP_ATTACK", ANIMKIT_ONESHOT, 25, ANIMKIT_M_CHOP, vector3(0, 0, ANIMKIT_NPC_JUMP_TRAVEL)},
};
} // namespace

std::vector<animkit_npc_clip> animkit_NpcAlertCombatSet(animw_group& G, const std::string& Prefix, bool bHunched)
{
    std::vector<animkit_npc_clip> Out;
    for (const animkit_npc_row& R : s_AnimKitNpc)
    {
        const std::string Name = Prefix + R.pWord;
        // A walk's travel is along +z; other clips get theirs below.
        const f32 Along = R.Kind == ANIMKIT_WALK ? 1.0f : 0.0f;
        const s32 i = animkit_AddAnim(G, Name.c_str(), R.Kind, R.nFrames, 30, Along);
        animkit_PoseAnim(G, i, R.Motion, bHunched);
        // The root's travel, evenly over the clip (posing leaves the root as it is).
        animw_anim& A = G.Anims[static_cast<size_t>(i)];
        const size_t nChannels = static_cast<size_t>(G.Channels(A));
        for (s32 f = 0; f < A.nFrames; f++)
        {
            const f32 p = static_cast<f32>(f) / static_cast<f32>(A.nFrames - 1);
            A.Keys[static_cast<size_t>(f) * nChannels].Translation = R.Travel * p;
        }
        Out.push_back({Name, R.pType});
    }
    return Out;
}
