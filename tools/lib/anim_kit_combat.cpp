// The player's combat and hands animations (see anim_kit_combat.h).
#include "anim_kit_combat.h"

#include "anim_kit_pose.h"

#include <algorithm>

namespace
{
// Builds the player's weapon, targeting, blocking and carrying clips from one table and hangs
// timed events on them. For each row the set adds a clip, poses it by index and, when the row
// names an attack, appends a pain event. Strike markers already in the group are stripped before
// that, and afterwards a few clips are looked up by name for their own events. The group passed in
// is the only shared state, and it must already hold the player's own clips, because the first
// swings and the stone throw are found there rather than made here.
struct animkit_combat_anim
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
    // The sign gives the direction: 80 steps forward and -60 steps back. Idle and one-shot rows
    // leave it 0.
    f32 Amount;          // root travel of walking kinds
    animkit_motion Motion;
    const char* pAttack; // the pain event's attack name, or null
    // Read only when pAttack is set; rows without an attack leave both 0. The window must lie
    // inside the clip, whose last frame is nFrames - 1.
    s32 PainFrom, PainTo;
};

// Rows are added in this order. L2R_swing, for instance, has 26 frames, so its frames run from 0
// to 25 and it hurts from 6 to 12. The left and right staff steps are idles, so they carry no
// travel of their own, unlike the forward and back ones.
const animkit_combat_anim s_AnimKitCombat[] = {
    // Chain swings: the strike lands between the two frames.
    {"L2R_swing", ANIMKIT_ONESHOT, 26, 0, ANIMKIT_M_SWING_L2R, "GLINDER_SWING", 6, 12},
    {"R2L_swing", ANIMKIT_ONESHOT, 26, 0, ANIMKIT_M_SWING_R2L, "GLINDER_SWING", 6, 12},
    {"L2R_spin", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_SPIN, "GLINDER_SWING", 8, 16},
    {"L2R_spin_idle", ANIMKIT_IDLE, 20, 0, ANIMKIT_M_SPIN_HOLD, nullptr, 0, 0},
    {"L2R_spin_charge", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_SPIN, "GLINDER_SWING", 6, 16},
    {"R2L_swing_start_2_Idle", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_SWING_END, nullptr, 0, 0},
    {"L2R_swing_start_2_Idle", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_SWING_END, nullptr, 0, 0},
    {"R_2_Idle", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_SWING_END, nullptr, 0, 0},
    {"L_2_Idle", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_SWING_END, nullptr, 0, 0},
    {"GLINDER_JUMP_STRIKE", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_CHOP, "GLINDER_JUMP", 4, 16},
    {"STAFF_JUMP_STRIKE", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_CHOP, "STAFF_JUMP", 4, 16},
    {"GLINDER_TARG_RIGHT_ATTACK", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_SWING_R2L, "GLINDER_SWING", 6, 12},
    {"GLINDER_TARG_LEFT_ATTACK", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_SWING_L2R, "GLINDER_SWING", 6, 12},
    {"STAFF_TARG_RIGHT_ATTACK", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_THRUST, "STAFF_SWING", 6, 12},
    {"STAFF_TARG_LEFT_ATTACK", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_THRUST, "STAFF_SWING", 6, 12},
    // Targeted moves.
    {"TARG_JUMP", ANIMKIT_ONESHOT, 25, 0, ANIMKIT_M_JUMP_BEGIN, nullptr, 0, 0},
    {"GLINDER_TARG_FORWARD", ANIMKIT_WALK, 25, 80.0f, ANIMKIT_M_READY_WALK, nullptr, 0, 0},
    {"STAFF_TARG_FORWARD", ANIMKIT_WALK, 25, 80.0f, ANIMKIT_M_READY_WALK, nullptr, 0, 0},
    {"STAFF_TARG_BACK", ANIMKIT_WALK, 25, -60.0f, ANIMKIT_M_READY_WALK, nullptr, 0, 0},
    {"STAFF_TARG_LEFT", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_SIDESTEP, nullptr, 0, 0},
    {"STAFF_TARG_RIGHT", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_SIDESTEP, nullptr, 0, 0},
    {"GLINDER_TARG_JUMP_BACK", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    {"GLINDER_TARG_JUMP_LEFT", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    {"GLINDER_TARG_JUMP_RIGHT", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    {"STAFF_TARG_JUMP_BACK", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    {"STAFF_TARG_JUMP_LEFT", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    {"STAFF_TARG_JUMP_RIGHT", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_HOP, nullptr, 0, 0},
    // Blocks and knock-backs.
    {"GLINDER_BLOCK", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_BLOCK, nullptr, 0, 0},
    {"STAFF_BLOCK", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_BLOCK, nullptr, 0, 0},
    {"BLOCK_GROUND", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_BLOCK_LOW, nullptr, 0, 0},
    {"GLINDER_KNOCK_FORWARD", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_KNOCK_FORWARD, nullptr, 0, 0},
    {"GLINDER_KNOCK_BACK", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_KNOCK_BACK, nullptr, 0, 0},
    {"STAFF_KNOCK_FORWARD", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_KNOCK_FORWARD, nullptr, 0, 0},
    {"STAFF_KNOCK_BACK", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_KNOCK_BACK, nullptr, 0, 0},
    {"DAMAGE_DROWN", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_DROWN, nullptr, 0, 0},
    // Lifting, carrying, pushing, using.
    {"PICKUP", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_PICKUP, nullptr, 0, 0},
    {"DROP", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_DROP, nullptr, 0, 0},
    {"CARRY_IDLE", ANIMKIT_IDLE, 30, 0, ANIMKIT_M_CARRY, nullptr, 0, 0},
    {"CARRY_WALK", ANIMKIT_WALK, 33, 100.0f, ANIMKIT_M_CARRY_WALK, nullptr, 0, 0},
    {"PUSH_BLOCK_INTO_IDLE", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_PUSH, nullptr, 0, 0},
    {"PUSH_BLOCK_IDLE", ANIMKIT_IDLE, 30, 0, ANIMKIT_M_PUSH, nullptr, 0, 0},
    {"PUSH_BLOCK_FORWARD", ANIMKIT_WALK, 30, 60.0f, ANIMKIT_M_PUSH_WALK, nullptr, 0, 0},
    {"PUSH_BLOCK_BACKWARD", ANIMKIT_WALK, 30, -60.0f, ANIMKIT_M_PULL_WALK, nullptr, 0, 0},
    {"PUSH_BLOCK_LEFT", ANIMKIT_IDLE, 30, 0, ANIMKIT_M_PUSH, nullptr, 0, 0},
    {"PUSH_BLOCK_RIGHT", ANIMKIT_IDLE, 30, 0, ANIMKIT_M_PUSH, nullptr, 0, 0},
    {"PUSH_BLOCK_FLIP", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_FLIP, nullptr, 0, 0},
};

// A pain event on frames From..To at the striking hand's reach.
animw_event animkit_PainEvent(const char* pAttack, s32 From, s32 To)
{
    // pAttack must be a real name: the table loop tests it for null before calling, and the other
    // caller passes a literal. The third integer is the place where the events of
    // anim_kit_events.cpp put a bone index, and 0 is the root there.
    animw_event E;
    E.Type = "Pain";
    E.Name = "strike";
    E.Ints = {From, To, 0};
    E.Floats = {90.0f};
    E.Vectors = {vector3(0.0f, 70.0f, 70.0f)};
    E.Strings = {pAttack};
    return E;
}

// The match is exact, case included, and the first clip of that name wins. The pointer leads into
// G.Anims, so use it at once and look the clip up again after adding another, which may move the
// clips.
animw_anim* animkit_FindAnim(animw_group& G, const char* pName)
{
    for (animw_anim& A : G.Anims)
        if (A.Name == pName)
            return &A;
    return nullptr;
}
} // namespace

// Meant to run once per group: a second run would push the pain, attach and release events again.
// A clip looked up by name and not found is passed over in silence, so renaming one in a table
// drops its event without an error.
void animkit_PlayerCombatSet(animw_group& G)
{
    // The kit's generic strike markers belong to creatures: the player's
    // one-shots (landings, deaths, ...) carry none.
    for (animw_anim& A : G.Anims)
        A.Events.erase(std::remove_if(A.Events.begin(), A.Events.end(),
                                      [](const animw_event& E) { return E.Type == "Generic" && E.Name == "Hit"; }),
                       A.Events.end());
    for (const animkit_combat_anim& A : s_AnimKitCombat)
    {
        // The clip is held by its index and not by a reference, since the index stays good while
        // the group grows.
        const s32 i = animkit_AddAnim(G, A.pName, A.Kind, A.nFrames, 30, A.Amount);
        animkit_PoseAnim(G, i, A.Motion);
        if (A.pAttack)
            G.Anims[static_cast<size_t>(i)].Events.push_back(animkit_PainEvent(A.pAttack, A.PainFrom, A.PainTo));
    }
    // The head's look grid: 3 columns by 3 rows.
    if (!animkit_FindAnim(G, "HEAD_TRACK"))
        animkit_AddAnim(G, "HEAD_TRACK", ANIMKIT_HEADGRID, 9, 30, 0.0f, 3, 3);
    // The first swings (already in the set) carry their strike too.
    for (const char* pName : {"R2L_swing_start", "L2R_swing_start"})
        if (animw_anim* pAnim = animkit_FindAnim(G, pName))
            pAnim->Events.push_back(animkit_PainEvent("GLINDER_SWING", 5, 11));
    // The hands take the lifted object from frame 12 of the lift.
    if (animw_anim* pAnim = animkit_FindAnim(G, "PICKUP"))
    {
        // PICKUP comes from the table above, so this lookup has to follow the loop. Its 30 frames
        // end at 29, which makes the window 12 to 29 last until the clip is over.
        animw_event E;
        E.Type = "42";
        E.Name = "attach";
        E.Ints = {12, 29, 0};
        pAnim->Events.push_back(E);
    }
    // The throw lets go of the stone at frame 8 (kind 1).
    if (animw_anim* pAnim = animkit_FindAnim(G, "STONE_ATTACK"))
    {
        // STONE_ATTACK is made by the player's own table with 20 frames, so frame 8 falls inside
        // it. animkit_AddPlayerEvents puts the throw's whoosh on the same frame; move both
        // together.
        animw_event E;
        E.Type = "Generic";
        E.Name = "release";
        E.Ints = {8, 8, 0, 1};
        E.Vectors = {vector3(0.0f, 90.0f, 30.0f)};
        pAnim->Events.push_back(E);
    }
}
