// Whole-body motions of the character kit's humanoid: what the player's and
// the guard's clips are made of. A motion gives, at each moment of a clip (0
// at its first frame, 1 at its last), joint angles of the arms, legs, trunk
// and head and a shift and turn of the pelvis. Posing a clip rewrites the
// keys of every bone but the root and "_coll", so the root's travel and turns
// stay as the clip's kind made them; masked clips drive only their own bones.
// Tools only.
#pragma once

#include "anim_writer.h"

enum animkit_motion
{
    ANIMKIT_M_NONE, // leave the clip as generated
    // Standing.
    ANIMKIT_M_REST,          // arms down, breathing
    ANIMKIT_M_READY,         // weapon raised before the body, knees bent
    ANIMKIT_M_READY_TO_REST, // lowers the weapon
    ANIMKIT_M_REST_TO_READY, // raises it
    ANIMKIT_M_LOOK,          // looks left and right
    ANIMKIT_M_SCRATCH,       // scratches his head
    ANIMKIT_M_YAWN,          // stretches both arms up, head back
    ANIMKIT_M_SCRATCH_LEG,   // bends to scratch a knee
    ANIMKIT_M_TOSS,          // tosses the weapon up and catches it
    ANIMKIT_M_DANCE,         // arms up in turn, hips swaying (loops)
    ANIMKIT_M_TAUNT,         // shakes both fists overhead
    ANIMKIT_M_TURN,          // steps round on the spot
    // Going.
    ANIMKIT_M_WALK,
    ANIMKIT_M_RUN,
    ANIMKIT_M_READY_WALK, // weapon raised, stepping
    ANIMKIT_M_SIDESTEP,   // steps sideways, weapon raised
    ANIMKIT_M_SNEAK,      // crouched steps, arms forward
    ANIMKIT_M_SNEAK_IDLE, // crouched, still
    ANIMKIT_M_WADE,       // steps with the arms raised out of the water
    ANIMKIT_M_TREAD,      // standing in water, arms sculling
    ANIMKIT_M_POLE_RUN,   // running with a pole held level
    ANIMKIT_M_POLE_VAULT, // swings up on the pole, legs first
    ANIMKIT_M_POLE_SLIDE, // slides down a pole, hands above
    // Low.
    ANIMKIT_M_CROUCH,      // goes down into a crouch and stays
    ANIMKIT_M_SLIDE,       // crouched, arms out for balance
    ANIMKIT_M_MINE_CART,   // squats holding the cart's rim
    // Air.
    ANIMKIT_M_JUMP_BEGIN, // crouches and springs, arms thrown up
    ANIMKIT_M_JUMP,       // in the air: arms up, knees tucked
    ANIMKIT_M_FALL,       // arms and legs flailing
    ANIMKIT_M_LAND,       // takes the landing in the knees
    ANIMKIT_M_LAND_HARD,  // a deep landing, a hand to the floor
    ANIMKIT_M_HOP,        // a short hop (dodges)
    // Weapon.
    ANIMKIT_M_SWING_R2L,   // forehand sweep of the weapon arm
    ANIMKIT_M_SWING_L2R,   // backhand sweep
    ANIMKIT_M_SPIN,        // the whole body spins, weapon arm out
    ANIMKIT_M_SPIN_HOLD,   // holds the weapon out, ready to spin
    ANIMKIT_M_SWING_END,   // from the end of a sweep back to ready
    ANIMKIT_M_CHOP,        // overhead strike down
    ANIMKIT_M_CHOP_LAND,   // the low end of a jump strike, rising
    ANIMKIT_M_THRUST,      // lunges, weapon arm straight out
    ANIMKIT_M_THROW,       // overarm throw
    ANIMKIT_M_BLOCK,       // weapon arm up across the face
    ANIMKIT_M_BLOCK_LOW,   // crouched block
    ANIMKIT_M_BITE,        // the guard's lunge: both arms out, jaw snapping
    // Hurt.
    ANIMKIT_M_HIT,          // flinches back from a blow and recovers
    ANIMKIT_M_KNOCK_BACK,   // thrown back, arms flung forward
    ANIMKIT_M_KNOCK_FORWARD,// pitched forward, arms back
    ANIMKIT_M_DEATH,        // falls on his back and lies still
    ANIMKIT_M_DEATH_FAST,   // the same fall in the first three quarters of the clip
    ANIMKIT_M_DROWN,        // slumps forward, arms flailing
    // Climbing.
    ANIMKIT_M_CLIMB_UP,     // reaches up hand over hand, knees stepping
    ANIMKIT_M_CLIMB_DOWN,
    ANIMKIT_M_CLIMB_SIDE,   // reaches sideways along a wall
    ANIMKIT_M_CLIMB_HOLD,   // both hands up, feet against the wall
    ANIMKIT_M_LADDER_SLIDE, // hands up, legs together
    ANIMKIT_M_HANG,         // hangs from both hands, legs dangling
    ANIMKIT_M_SHIMMY,       // hangs, moving hand after hand
    ANIMKIT_M_PULL_UP,      // pulls himself up over an edge
    ANIMKIT_M_REACH_SIDE,   // one arm out to a side (rope, ladder reach)
    // Hands.
    ANIMKIT_M_PICKUP,       // bends, takes something from the floor, lifts it overhead
    ANIMKIT_M_DROP,         // lowers it to the floor and rises
    ANIMKIT_M_CARRY,        // holds it overhead
    ANIMKIT_M_CARRY_WALK,
    ANIMKIT_M_PUSH,         // leans into a block, arms forward
    ANIMKIT_M_PUSH_WALK,
    ANIMKIT_M_PULL_WALK,    // leans back, stepping back
    ANIMKIT_M_FLIP,         // heaves a block over
    // Masked layers.
    ANIMKIT_M_MOUTH,  // the jaw only
    ANIMKIT_M_TALK,   // jaw and head
    ANIMKIT_M_BLINK,  // the brows only
    ANIMKIT_M_EQUIP,  // the weapon arm only: reaches over the shoulder and back
    ANIMKIT_M_SHUDDER // trunk and head only
};

// Poses clip iAnim of a kit humanoid (animkit_Humanoid) with the motion;
// bHunched leans the trunk forward and bends the knees throughout (the
// goblin guard).
void animkit_PoseAnim(animw_group& G, s32 iAnim, animkit_motion Motion, bool bHunched = false);

// The goblin guard's clips on the kit humanoid "GoblinGuard": idles, walk,
// run, turn, the bite (whose pain event the caller adds), block, the flinch of
// a taken hit, a quick fall for its death and a taunt.
void animkit_GuardSet(animw_group& G);
