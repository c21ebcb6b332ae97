// Whole-body motions of the character kit (see anim_kit_pose.h). Angles are
// degrees, lengths centimetres. The humanoid faces +z with +y up; its "l_"
// limbs are on the +x side, its "r_" limbs (the weapon hand) on the -x side.
#include "anim_kit_pose.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <strings.h>

namespace
{
constexpr f32 POSE_PI = 3.14159265f;
constexpr f32 POSE_DEG = POSE_PI / 180.0f;
// pose_Crouch works out how far the pelvis sinks from this length, so it has to agree with the
// skeleton's leg bones. Otherwise bent legs would lift the feet off the ground or push them into
// it.
constexpr f32 POSE_LEG = 45.0f; // thigh and calf length of the kit humanoid

// The joint angles of a pose. Per side: 0 the "l_" limb, 1 the "r_" limb.
enum pose_joint : s32
{
    // A paired joint takes two slots and is read as PJ_X + L or PJ_X + R, so the entry after it
    // must start 2 higher. Without the + 2, the "r_" value of one joint would share a slot with
    // the "l_" value of the next.
    PJ_DOWN,                   // arm below the horizontal: 0 held straight out, 90 hanging
    PJ_FWD = PJ_DOWN + 2,      // arm swung forward: 90 pointing ahead, 180 straight up
    PJ_ACROSS = PJ_FWD + 2,    // arm swept toward the body's middle, after the swing
    PJ_ELBOW = PJ_ACROSS + 2,  // forearm bent forward (up when the arm points ahead)
    PJ_THIGH = PJ_ELBOW + 2,   // leg swung forward
    PJ_OUT = PJ_THIGH + 2,     // leg spread sideways
    PJ_KNEE = PJ_OUT + 2,      // lower leg bent back
    PJ_WRIST = PJ_KNEE + 2,    // fist turned inward across the body (a held staff crosses it)
    // The eight pairs fill slots 0 to 15, so this is slot 16. From here on each joint has one
    // slot, and adding a side to it would hit its neighbour.
    PJ_LEAN = PJ_WRIST + 2,    // trunk bent forward
    PJ_TWIST,                  // trunk turned (positive: the weapon side forward)
    PJ_BEND,                   // trunk bent toward the "l_" side
    PJ_NOD,                    // head down
    PJ_TURN,                   // head turned
    PJ_JAW,                    // jaw open
    // This is a length and not an angle: pose_Keys moves the two brow bones down by it.
    PJ_BROW,                   // brows lowered
    // The pelvis shifts are lengths added to the bone's bind translation, so 0 leaves the pelvis
    // at its bind place.
    PJ_HIPS_Y,                 // pelvis raised (negative: lowered)
    PJ_HIPS_Z,                 // pelvis moved forward
    // Negative values tip the body backward; pose_Death uses -90 to lay it on its back.
    PJ_HIPS_PITCH,             // the whole body pitched forward about the pelvis
    PJ_HIPS_YAW,               // the whole body turned about the pelvis
    PJ_HIPS_ROLL,              // the whole body rolled about the pelvis
    PJ_COUNT
};
constexpr s32 L = 0, R = 1;

// All joints start at 0, which is a figure with straight legs and its arms held straight out to
// the sides. A pose that should have hanging arms therefore starts from pose_Rest or sets the arms
// itself.
struct pose
{
    f32 v[PJ_COUNT] = {};
    f32& operator[](s32 i) { return v[i]; }
    f32 operator[](s32 i) const { return v[i]; }
};

// Eases with zero speed at both ends: 0.25 gives 0.156, 0.5 gives 0.5. The clamp also lets callers
// pass moments outside 0 to 1, as the spin does, and get the nearest end value.
f32 pose_Smooth(f32 t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Blends the joint angles one by one rather than the finished rotations. An arm going from a swing
// of 50 to 175 therefore passes in front of the body through 112.5 halfway, and does not take some
// shorter path.
pose pose_Blend(const pose& A, const pose& B, f32 t)
{
    pose P;
    for (s32 i = 0; i < PJ_COUNT; i++)
        P[i] = A[i] + (B[i] - A[i]) * t;
    return P;
}

// Key poses at rising moments; between two, an eased blend.
struct pose_key
{
    // The moment as a share of the clip, 0 at its first frame and 1 at its last.
    f32 At;
    pose P;
};
// Needs at least one key, with the moments in rising order. Two neighbouring keys with the same
// pose make a hold. Speed drops to zero at each key, because each stretch is eased on its own.
pose pose_Seq(f32 p, std::initializer_list<pose_key> Keys)
{
    const pose_key* pPrev = Keys.begin();
    if (p <= pPrev->At)
        return pPrev->P;
    for (const pose_key* k = Keys.begin() + 1; k != Keys.end(); ++k)
    {
        // With keys at 0.15 and 0.35, p = 0.2 is a quarter of the way, which the easing turns into
        // a blend of 0.156. The lower bound on the divisor keeps keys that nearly coincide from
        // dividing by almost nothing.
        if (p <= k->At)
            return pose_Blend(pPrev->P, k->P, pose_Smooth((p - pPrev->At) / std::max(k->At - pPrev->At, 1e-6f)));
        pPrev = k;
    }
    // Past the last key its pose is held, so a list may end before 1.
    return pPrev->P;
}

// A whole number of cycles gives the same value at p = 0 and p = 1, which lets a looping clip
// close without a jump. A phase of 0.5 flips the sign, and the motions use it to put one side half
// a cycle behind the other.
f32 pose_Wave(f32 p, f32 Cycles, f32 Phase = 0.0f) { return std::sin(2.0f * POSE_PI * (Cycles * p + Phase)); }

// Bends the knees by Knee with the thighs forward by half of it, which keeps
// the feet under the hips, and lowers the pelvis by what the legs lose.
void pose_Crouch(pose& P, f32 Knee)
{
    // Adds to the angles already there, so a crouch can deepen one that the pose has. A pose that
    // assigns thigh or knee after this call loses the bend but keeps the lowered pelvis.
    for (s32 s : {L, R})
    {
        P[PJ_THIGH + s] += 0.5f * Knee;
        P[PJ_KNEE + s] += Knee;
    }
    // A thigh and a calf tilted by half the knee angle each lose 1 - cos of that half. For a knee
    // of 60 this is 90 * (1 - cos 30), about 12 cm.
    P[PJ_HIPS_Y] -= 2.0f * POSE_LEG * (1.0f - std::cos(0.5f * Knee * POSE_DEG));
}

// Overwrites the four arm joints of both sides, so it has to come before steps that add to them,
// such as pose_Gait, pose_Breathe or a wave on the swing. The wrists are left as they were.
void pose_Arms(pose& P, f32 Down, f32 Fwd, f32 Across, f32 Elbow)
{
    for (s32 s : {L, R})
    {
        P[PJ_DOWN + s] = Down;
        P[PJ_FWD + s] = Fwd;
        P[PJ_ACROSS + s] = Across;
        P[PJ_ELBOW + s] = Elbow;
    }
}

// The one-sided form of pose_Arms; s is L or R. The wrist is not touched, so the weapon strokes
// that start from pose_Ready keep its wrist of -55 unless they set another.
void pose_Arm(pose& P, s32 s, f32 Down, f32 Fwd, f32 Across, f32 Elbow)
{
    P[PJ_DOWN + s] = Down;
    P[PJ_FWD + s] = Fwd;
    P[PJ_ACROSS + s] = Across;
    P[PJ_ELBOW + s] = Elbow;
}

// The pose that most motions build on. The arms hang at 82 rather than 90, a little clear of the
// body, with the elbows slightly bent.
pose pose_Rest()
{
    pose P;
    pose_Arms(P, 82.0f, 0.0f, 0.0f, 12.0f);
    return P;
}

// Weapon up before the body, the other hand forward, knees bent.
pose pose_Ready()
{
    pose P = pose_Rest();
    pose_Arm(P, R, 80.0f, 50.0f, 15.0f, 60.0f);
    pose_Arm(P, L, 75.0f, 25.0f, 10.0f, 45.0f);
    P[PJ_WRIST + R] = -55.0f;
    pose_Crouch(P, 22.0f);
    P[PJ_LEAN] = 6.0f;
    return P;
}

// A step cycle: the legs swing in turn, each knee bends as its leg comes
// through, the arms swing against the legs and the pelvis bobs twice.
void pose_Gait(pose& P, f32 p, f32 Leg, f32 Knee, f32 Arm, f32 Bob)
{
    for (s32 s : {L, R})
    {
        // The "r_" leg runs half a cycle behind the "l_" leg, so one swings forward while the
        // other swings back.
        const f32 Phase = s == L ? 0.0f : 0.5f;
        P[PJ_THIGH + s] += Leg * pose_Wave(p, 1.0f, Phase);
        // The quarter cycle of lead puts the deepest bend where the thigh passes under the hips on
        // its way forward: for the "l_" leg at p = 0, with the thigh furthest forward at p = 0.25.
        // Cutting off the negative half keeps the knee from bending the wrong way while the leg
        // swings back.
        P[PJ_KNEE + s] += Knee * std::max(0.0f, pose_Wave(p, 1.0f, Phase + 0.25f));
        // The sign is opposite to the thigh's, so an arm goes back as the leg on its side goes
        // forward. Callers that hold something pass 0 for Arm, which stills the arms and the
        // trunk's twist as well.
        P[PJ_FWD + s] -= Arm * pose_Wave(p, 1.0f, Phase);
    }
    P[PJ_TWIST] += 0.15f * Arm * pose_Wave(p, 1.0f);
    // The term runs between 0 and 1, so the pelvis only sinks below the height it had. It is
    // lowest, by the full Bob, at p = 0, 0.5 and 1, where the legs pass each other, and back at
    // its height at 0.25 and 0.75.
    P[PJ_HIPS_Y] -= Bob * (0.5f + 0.5f * pose_Wave(p, 2.0f, 0.25f));
}

// Adds a single slow wave to whatever pose is there, so it goes last, after the arms and the trunk
// are set. Amount scales it, and the climbing and carrying holds use half.
void pose_Breathe(pose& P, f32 p, f32 Amount = 1.0f)
{
    const f32 w = pose_Wave(p, 1.0f);
    P[PJ_LEAN] += 1.5f * Amount * w;
    // Takes back the trunk's lean at the head, so the gaze stays level while the chest moves.
    P[PJ_NOD] -= 1.5f * Amount * w;
    P[PJ_DOWN + L] -= 2.0f * Amount * w;
    P[PJ_DOWN + R] -= 2.0f * Amount * w;
}

// Arms almost straight overhead, starting from the zero pose because the arms are set outright.
// Shared by the hanging loop, the shimmy and the start of the pull-up, so a change here shifts all
// three.
pose pose_Hang()
{
    pose P;
    pose_Arms(P, 85.0f, 178.0f, 0.0f, 5.0f);
    P[PJ_THIGH + L] = P[PJ_THIGH + R] = 8.0f;
    P[PJ_KNEE + L] = P[PJ_KNEE + R] = 15.0f;
    P[PJ_NOD] = -10.0f;
    return P;
}

// The legs are bent unevenly, as on two different holds. The climbing cycle overwrites swing,
// elbow, thigh and knee and keeps the rest, while the sideways climb keeps these legs and adds to
// them only the spread.
pose pose_ClimbHold()
{
    pose P;
    pose_Arms(P, 82.0f, 150.0f, 0.0f, 35.0f);
    P[PJ_THIGH + L] = 40.0f, P[PJ_KNEE + L] = 70.0f;
    P[PJ_THIGH + R] = 25.0f, P[PJ_KNEE + R] = 50.0f;
    P[PJ_LEAN] = 8.0f;
    P[PJ_NOD] = -15.0f;
    return P;
}

// Both arms overhead with bent elbows. ANIMKIT_M_PICKUP ends in this pose and ANIMKIT_M_DROP
// starts from it, so the clips join the carrying loops without a jump.
pose pose_Carry()
{
    pose P = pose_Rest();
    pose_Arms(P, 72.0f, 165.0f, 0.0f, 55.0f);
    P[PJ_NOD] = -8.0f;
    return P;
}

pose pose_Push()
{
    pose P = pose_Rest();
    pose_Arms(P, 84.0f, 85.0f, 8.0f, 40.0f);
    pose_Crouch(P, 25.0f);
    P[PJ_LEAN] = 25.0f;
    P[PJ_NOD] = -20.0f;
    // Sets one leg back as a brace while standing. The walking forms of push and pull add the 15
    // back, so that both legs swing about the same middle.
    P[PJ_THIGH + R] -= 15.0f;
    return P;
}

// The guard's stoop: trunk forward, knees bent, arms hanging forward.
void pose_Hunch(pose& P)
{
    // Adds to the motion's pose instead of setting it, so the motion still shows through. The nod
    // takes back 18 of the 20 degrees of lean and keeps the face nearly forward.
    P[PJ_LEAN] += 20.0f;
    P[PJ_NOD] -= 18.0f;
    for (s32 s : {L, R})
    {
        P[PJ_DOWN + s] -= 8.0f;
        P[PJ_ELBOW + s] += 15.0f;
    }
    pose_Crouch(P, 24.0f);
}

// The fall of a death: struck, knees buckling, then flat on the back.
pose pose_Death(f32 p)
{
    // Each stage is a whole pose. Buckle starts as a copy of Struck and bends the knees further,
    // while Down starts from the zero pose, so nothing of the crouch is left in it.
    pose Struck = pose_Rest();
    Struck[PJ_LEAN] = -15.0f;
    Struck[PJ_NOD] = -20.0f;
    pose_Arms(Struck, 45.0f, 40.0f, 0.0f, 30.0f);
    pose_Crouch(Struck, 25.0f);
    pose Buckle = Struck;
    pose_Crouch(Buckle, 50.0f);
    Buckle[PJ_HIPS_PITCH] = -35.0f;
    Buckle[PJ_HIPS_Z] = -10.0f;
    pose Down;
    pose_Arms(Down, 30.0f, 10.0f, 0.0f, 20.0f);
    Down[PJ_HIPS_PITCH] = -90.0f;
    // The pelvis has to drop as the body pitches back, since the pitch turns about the pelvis and
    // would otherwise leave the body lying in the air at hip height.
    Down[PJ_HIPS_Y] = -80.0f;
    Down[PJ_HIPS_Z] = -15.0f;
    Down[PJ_THIGH + L] = 10.0f, Down[PJ_KNEE + L] = 25.0f;
    Down[PJ_THIGH + R] = 25.0f, Down[PJ_KNEE + R] = 45.0f;
    Down[PJ_TURN] = 35.0f;
    // The body is down at 0.6 and the repeated key keeps it still to the end.
    return pose_Seq(p, {{0.0f, pose_Rest()}, {0.15f, Struck}, {0.35f, Buckle}, {0.6f, Down}, {1.0f, Down}});
}

// Gives the pose of motion M at the moment p, from 0 to 1. It keeps no state, so frames can be
// computed in any order. P starts as the rest pose, and a case that sets only some joints leaves
// the others at rest. Loops use whole cycles of pose_Wave; one-shots use key lists, which in most
// cases begin and end in the rest or ready pose.
pose pose_Motion(animkit_motion M, f32 p)
{
    pose P = pose_Rest();
    switch (M)
    {
    case ANIMKIT_M_NONE:
    case ANIMKIT_M_REST: pose_Breathe(P, p); break;
    case ANIMKIT_M_READY:
        P = pose_Ready();
        pose_Breathe(P, p);
        break;
    case ANIMKIT_M_READY_TO_REST: P = pose_Seq(p, {{0.0f, pose_Ready()}, {1.0f, pose_Rest()}}); break;
    case ANIMKIT_M_REST_TO_READY: P = pose_Seq(p, {{0.0f, pose_Rest()}, {1.0f, pose_Ready()}}); break;
    case ANIMKIT_M_LOOK:
        P[PJ_TURN] = 55.0f * pose_Wave(p, 1.0f);
        P[PJ_TWIST] = 10.0f * pose_Wave(p, 1.0f);
        P[PJ_NOD] = -5.0f * std::fabs(pose_Wave(p, 1.0f));
        break;
    case ANIMKIT_M_SCRATCH:
    {
        pose S = pose_Rest();
        pose_Arm(S, R, 80.0f, 150.0f, 35.0f, 125.0f);
        S[PJ_NOD] = 10.0f;
        S[PJ_BEND] = 8.0f;
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.25f, S}, {0.75f, S}, {1.0f, pose_Rest()}});
        // The shake runs only while the hand is held at the head. Six cycles put the wave at 1.5
        // turns at p = 0.25 and 4.5 at p = 0.75, both zero, so it starts and stops without a jump.
        // Changing the hold or the cycle count needs the same check.
        if (p > 0.25f && p < 0.75f)
            P[PJ_ELBOW + R] += 15.0f * pose_Wave(p, 6.0f);
        break;
    }
    case ANIMKIT_M_YAWN:
    {
        pose Y = pose_Rest();
        pose_Arms(Y, 65.0f, 170.0f, 0.0f, 20.0f);
        Y[PJ_NOD] = -28.0f;
        Y[PJ_LEAN] = -10.0f;
        Y[PJ_JAW] = 22.0f;
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.4f, Y}, {0.7f, Y}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_SCRATCH_LEG:
    {
        pose S = pose_Rest();
        S[PJ_LEAN] = 40.0f;
        // The crouch below adds to these, so the "l_" leg ends up with a thigh of 50 and a knee of
        // 80 while the other has 10 and 20.
        S[PJ_THIGH + L] = 40.0f, S[PJ_KNEE + L] = 60.0f;
        pose_Arm(S, R, 85.0f, 35.0f, 20.0f, 25.0f);
        pose_Crouch(S, 20.0f);
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.3f, S}, {0.7f, S}, {1.0f, pose_Rest()}});
        // As in the other scratch, five cycles are at zero at both 0.3 and 0.7, so the shake joins
        // the hold smoothly.
        if (p > 0.3f && p < 0.7f)
            P[PJ_ELBOW + R] += 12.0f * pose_Wave(p, 5.0f);
        break;
    }
    case ANIMKIT_M_TOSS:
    {
        pose Up = pose_Rest(), Look = pose_Rest(), Catch = pose_Rest();
        pose_Arm(Up, R, 80.0f, 150.0f, 10.0f, 30.0f);
        pose_Arm(Look, R, 80.0f, 110.0f, 10.0f, 70.0f);
        Look[PJ_NOD] = -30.0f;
        Up[PJ_NOD] = -15.0f;
        pose_Arm(Catch, R, 80.0f, 60.0f, 15.0f, 60.0f);
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.3f, Up}, {0.55f, Look}, {0.8f, Catch}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_DANCE:
    {
        // a and b add up to 1, so one arm rises as the other sinks: both swing 80 at p = 0, and at
        // p = 0.25 the "l_" arm is at 160 and the other at 0.
        const f32 a = 0.5f + 0.5f * pose_Wave(p, 1.0f), b = 1.0f - a;
        pose_Arm(P, L, 60.0f, 160.0f * a, 0.0f, 40.0f);
        pose_Arm(P, R, 60.0f, 160.0f * b, 0.0f, 40.0f);
        P[PJ_HIPS_ROLL] = 8.0f * pose_Wave(p, 2.0f);
        // The opposite sign to the hips' roll, about the same axis, makes the trunk sway against
        // the hips: a roll of 8 with a bend of -12 leaves the upper body 4 the other way.
        P[PJ_BEND] = -12.0f * pose_Wave(p, 2.0f);
        pose_Crouch(P, 10.0f + 10.0f * std::fabs(pose_Wave(p, 2.0f)));
        break;
    }
    case ANIMKIT_M_TAUNT:
    {
        pose T = pose_Rest();
        pose_Arms(T, 55.0f, 160.0f, 0.0f, 60.0f);
        T[PJ_NOD] = -15.0f;
        T[PJ_LEAN] = -8.0f;
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.2f, T}, {0.8f, T}, {1.0f, pose_Rest()}});
        if (p > 0.2f && p < 0.8f)
        {
            P[PJ_ELBOW + L] += 25.0f * pose_Wave(p, 4.0f);
            P[PJ_ELBOW + R] -= 25.0f * pose_Wave(p, 4.0f);
            P[PJ_JAW] = 20.0f * std::fabs(pose_Wave(p, 4.0f));
        }
        break;
    }
    case ANIMKIT_M_TURN:
        for (s32 s : {L, R})
        {
            // Each foot is lifted twice in the clip, the "l_" one in the first and third quarters
            // and the other in the second and fourth. A knee at twice the thigh keeps the lifted
            // foot under the hip.
            const f32 Lift = std::max(0.0f, pose_Wave(p, 2.0f, s == L ? 0.0f : 0.5f));
            P[PJ_THIGH + s] = 25.0f * Lift;
            P[PJ_KNEE + s] = 50.0f * Lift;
        }
        P[PJ_TWIST] = 12.0f * pose_Wave(p, 1.0f);
        P[PJ_TURN] = 20.0f * pose_Wave(p, 1.0f);
        break;
    case ANIMKIT_M_WALK:
        pose_Gait(P, p, 25.0f, 35.0f, 24.0f, 1.5f);
        P[PJ_LEAN] = 4.0f;
        break;
    case ANIMKIT_M_RUN:
        // The arms are set before the gait because pose_Gait adds its swing to them; the other way
        // round the swing would be lost.
        pose_Arms(P, 76.0f, 10.0f, 8.0f, 80.0f);
        pose_Gait(P, p, 40.0f, 75.0f, 45.0f, 3.0f);
        P[PJ_LEAN] = 14.0f;
        P[PJ_NOD] = -10.0f;
        break;
    case ANIMKIT_M_READY_WALK:
        P = pose_Ready();
        pose_Gait(P, p, 20.0f, 30.0f, 0.0f, 1.5f);
        break;
    case ANIMKIT_M_SIDESTEP:
        P = pose_Ready();
        for (s32 s : {L, R})
        {
            const f32 Lift = std::max(0.0f, pose_Wave(p, 1.0f, s == L ? 0.0f : 0.5f));
            P[PJ_OUT + s] = 18.0f * Lift;
            // Added and not assigned, since pose_Ready already bends the knees by 22.
            P[PJ_KNEE + s] += 30.0f * Lift;
        }
        break;
    case ANIMKIT_M_SNEAK:
    case ANIMKIT_M_SNEAK_IDLE:
        pose_Arms(P, 72.0f, 35.0f, 10.0f, 60.0f);
        pose_Crouch(P, 85.0f);
        P[PJ_LEAN] = 25.0f;
        P[PJ_NOD] = -20.0f;
        // Both motions share one deep crouch, so moving and standing still differ only in the gait
        // or breathing on top.
        if (M == ANIMKIT_M_SNEAK)
            pose_Gait(P, p, 18.0f, 30.0f, 10.0f, 1.0f);
        else
            pose_Breathe(P, p);
        break;
    case ANIMKIT_M_WADE:
        pose_Arms(P, 40.0f, 20.0f, 0.0f, 40.0f);
        pose_Gait(P, p, 20.0f, 25.0f, 8.0f, 1.0f);
        P[PJ_LEAN] = 8.0f;
        break;
    case ANIMKIT_M_TREAD:
        pose_Arms(P, 35.0f, 20.0f, 0.0f, 40.0f);
        P[PJ_FWD + L] += 15.0f * pose_Wave(p, 1.0f);
        P[PJ_FWD + R] -= 15.0f * pose_Wave(p, 1.0f);
        P[PJ_THIGH + L] = 10.0f * pose_Wave(p, 1.0f);
        P[PJ_THIGH + R] = -10.0f * pose_Wave(p, 1.0f);
        break;
    case ANIMKIT_M_POLE_RUN:
        pose_Arms(P, 80.0f, 50.0f, 20.0f, 70.0f);
        pose_Gait(P, p, 38.0f, 70.0f, 0.0f, 3.0f);
        P[PJ_LEAN] = 12.0f;
        break;
    case ANIMKIT_M_POLE_VAULT:
    {
        pose A = pose_Rest(), B = pose_Rest(), C = pose_Rest();
        pose_Arms(A, 80.0f, 150.0f, 0.0f, 30.0f);
        pose_Arms(B, 85.0f, 172.0f, 0.0f, 10.0f);
        B[PJ_THIGH + L] = B[PJ_THIGH + R] = 80.0f;
        B[PJ_KNEE + L] = B[PJ_KNEE + R] = 30.0f;
        B[PJ_LEAN] = -10.0f;
        pose_Arms(C, 70.0f, 120.0f, 0.0f, 30.0f);
        C[PJ_THIGH + L] = C[PJ_THIGH + R] = 20.0f;
        C[PJ_KNEE + L] = C[PJ_KNEE + R] = 40.0f;
        P = pose_Seq(p, {{0.0f, A}, {0.5f, B}, {1.0f, C}});
        break;
    }
    case ANIMKIT_M_POLE_SLIDE:
        pose_Arms(P, 85.0f, 170.0f, 0.0f, 30.0f);
        P[PJ_THIGH + L] = P[PJ_THIGH + R] = 10.0f;
        P[PJ_KNEE + L] = P[PJ_KNEE + R] = 20.0f;
        P[PJ_OUT + L] = P[PJ_OUT + R] = -4.0f;
        break;
    case ANIMKIT_M_CROUCH:
    {
        pose C = pose_Rest();
        pose_Arms(C, 80.0f, 30.0f, 10.0f, 30.0f);
        pose_Crouch(C, 80.0f);
        C[PJ_LEAN] = 20.0f;
        // Goes down by 0.4 and stays there, ending crouched instead of returning to rest.
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.4f, C}, {1.0f, C}});
        break;
    }
    case ANIMKIT_M_SLIDE:
        pose_Arms(P, 20.0f, 10.0f, 0.0f, 20.0f);
        pose_Crouch(P, 50.0f);
        P[PJ_LEAN] = 15.0f;
        P[PJ_TWIST] = 20.0f;
        P[PJ_BEND] = 5.0f * pose_Wave(p, 1.0f);
        break;
    case ANIMKIT_M_MINE_CART:
        pose_Arms(P, 75.0f, 40.0f, 15.0f, 40.0f);
        pose_Crouch(P, 70.0f);
        P[PJ_LEAN] = 15.0f;
        pose_Breathe(P, p);
        break;
    case ANIMKIT_M_JUMP_BEGIN:
    {
        pose Low = pose_Rest(), Up = pose_Rest();
        pose_Arms(Low, 80.0f, -30.0f, 0.0f, 20.0f);
        pose_Crouch(Low, 60.0f);
        Low[PJ_LEAN] = 20.0f;
        pose_Arms(Up, 60.0f, 160.0f, 0.0f, 20.0f);
        Up[PJ_NOD] = -10.0f;
        // Dips with the arms swung behind, then stretches. It ends with the arms up and not at
        // rest, as the jump is still to follow.
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.4f, Low}, {1.0f, Up}});
        break;
    }
    case ANIMKIT_M_JUMP:
        pose_Arms(P, 60.0f, 140.0f + 5.0f * pose_Wave(p, 1.0f), 0.0f, 30.0f);
        P[PJ_THIGH + L] = 60.0f, P[PJ_KNEE + L] = 100.0f;
        P[PJ_THIGH + R] = 45.0f, P[PJ_KNEE + R] = 90.0f;
        P[PJ_NOD] = -8.0f;
        break;
    case ANIMKIT_M_FALL:
        pose_Arms(P, 40.0f, 120.0f, 0.0f, 30.0f);
        P[PJ_FWD + L] += 40.0f * pose_Wave(p, 1.0f);
        P[PJ_FWD + R] -= 40.0f * pose_Wave(p, 1.0f);
        // The half cycle of phase makes the "l_" leg swing against the "r_" one and also against
        // the arm on its own side.
        P[PJ_THIGH + L] = 30.0f + 20.0f * pose_Wave(p, 1.0f, 0.5f), P[PJ_KNEE + L] = 40.0f;
        P[PJ_THIGH + R] = 30.0f + 20.0f * pose_Wave(p, 1.0f), P[PJ_KNEE + R] = 40.0f;
        P[PJ_NOD] = 10.0f;
        break;
    case ANIMKIT_M_LAND:
    {
        pose Low = pose_Rest();
        pose_Arms(Low, 70.0f, 40.0f, 0.0f, 30.0f);
        pose_Crouch(Low, 70.0f);
        Low[PJ_LEAN] = 20.0f;
        // Starts already bent, because the body arrives from the air; only the way back up to rest
        // is blended.
        P = pose_Seq(p, {{0.0f, Low}, {0.3f, Low}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_LAND_HARD:
    {
        pose Low = pose_Rest();
        pose_Arm(Low, L, 70.0f, 40.0f, 0.0f, 30.0f);
        pose_Arm(Low, R, 85.0f, 25.0f, 0.0f, 5.0f);
        pose_Crouch(Low, 100.0f);
        Low[PJ_LEAN] = 40.0f;
        P = pose_Seq(p, {{0.0f, Low}, {0.5f, Low}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_HOP:
    {
        pose Low = pose_Ready(), Air = pose_Ready();
        pose_Crouch(Low, 40.0f);
        Air[PJ_THIGH + L] += 30.0f, Air[PJ_KNEE + L] += 50.0f;
        Air[PJ_THIGH + R] += 30.0f, Air[PJ_KNEE + R] += 50.0f;
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.3f, Low}, {0.6f, Air}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_SWING_R2L:
    case ANIMKIT_M_SWING_L2R:
    {
        // The weapon arm held level and swept across the front, the trunk
        // turning with it; R2L starts out on the weapon side.
        const f32 Dir = M == ANIMKIT_M_SWING_R2L ? 1.0f : -1.0f;
        pose Wind = pose_Ready(), Through = pose_Ready();
        // Dir mirrors the stroke. For R2L the arm goes from 80 out on the weapon side to 80 across
        // the body, a sweep of 160 degrees, while the trunk turns from -30 to 35. For L2R the
        // signs of both are swapped.
        pose_Arm(Wind, R, 85.0f, 90.0f, -80.0f * Dir, 30.0f);
        Wind[PJ_TWIST] = -30.0f * Dir;
        pose_Arm(Through, R, 85.0f, 90.0f, 80.0f * Dir, 10.0f);
        Through[PJ_TWIST] = 35.0f * Dir;
        Through[PJ_LEAN] = 12.0f;
        // The sweep takes from 0.2 to 0.5, then is held before the return, which gives the stroke
        // its weight.
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.2f, Wind}, {0.5f, Through}, {0.75f, Through}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_SPIN:
    {
        pose Out = pose_Ready();
        pose_Arm(Out, R, 85.0f, 90.0f, -60.0f, 5.0f);
        Out[PJ_TWIST] = -20.0f;
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.15f, Out}, {0.75f, Out}, {1.0f, pose_Ready()}});
        // The turn covers the same stretch, 0.15 to 0.75, in which the arm is held out; at p =
        // 0.45 it is at 180. The clamp in pose_Smooth keeps it at 0 before and at 360 after, which
        // faces the same way as 0, so the clip ends where it began.
        P[PJ_HIPS_YAW] = 360.0f * pose_Smooth((p - 0.15f) / 0.6f);
        break;
    }
    case ANIMKIT_M_SPIN_HOLD:
        P = pose_Ready();
        pose_Arm(P, R, 85.0f, 90.0f, -40.0f, 10.0f);
        P[PJ_TWIST] = -20.0f;
        pose_Breathe(P, p);
        break;
    case ANIMKIT_M_SWING_END:
    {
        pose Through = pose_Ready();
        // The same arm and twist as the end of the "r_" to "l_" swing, so this can follow from
        // there back to the ready pose.
        pose_Arm(Through, R, 85.0f, 90.0f, 80.0f, 10.0f);
        Through[PJ_TWIST] = 35.0f;
        P = pose_Seq(p, {{0.0f, Through}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_CHOP:
    {
        pose Raise = pose_Ready(), Strike = pose_Ready();
        pose_Arm(Raise, R, 85.0f, 175.0f, 0.0f, 40.0f);
        pose_Arm(Raise, L, 80.0f, 150.0f, 10.0f, 40.0f);
        Raise[PJ_LEAN] = -10.0f;
        Raise[PJ_NOD] = -10.0f;
        Raise[PJ_THIGH + L] += 30.0f, Raise[PJ_KNEE + L] += 50.0f;
        pose_Arm(Strike, R, 85.0f, 40.0f, 10.0f, 5.0f);
        pose_Arm(Strike, L, 80.0f, 30.0f, 10.0f, 30.0f);
        Strike[PJ_LEAN] = 25.0f;
        pose_Crouch(Strike, 30.0f);
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.2f, Raise}, {0.55f, Strike}, {0.8f, Strike}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_CHOP_LAND:
    {
        pose Low = pose_Ready();
        pose_Arm(Low, R, 85.0f, 20.0f, 10.0f, 5.0f);
        pose_Crouch(Low, 60.0f);
        Low[PJ_LEAN] = 30.0f;
        P = pose_Seq(p, {{0.0f, Low}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_THRUST:
    {
        pose Back = pose_Ready(), Out = pose_Ready();
        pose_Arm(Back, R, 85.0f, 20.0f, -10.0f, 120.0f);
        Back[PJ_TWIST] = -30.0f;
        pose_Arm(Out, R, 85.0f, 95.0f, 15.0f, 0.0f);
        Out[PJ_TWIST] = 25.0f;
        Out[PJ_LEAN] = 15.0f;
        Out[PJ_THIGH + R] += 30.0f, Out[PJ_KNEE + R] += 40.0f;
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.2f, Back}, {0.45f, Out}, {0.7f, Out}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_THROW:
    {
        pose Wind = pose_Rest(), Release = pose_Rest(), Follow = pose_Rest();
        pose_Arm(Wind, R, 70.0f, 170.0f, -10.0f, 100.0f);
        pose_Arm(Wind, L, 70.0f, 60.0f, 0.0f, 20.0f);
        Wind[PJ_TWIST] = -30.0f;
        Wind[PJ_LEAN] = -8.0f;
        pose_Arm(Release, R, 80.0f, 85.0f, 10.0f, 10.0f);
        Release[PJ_TWIST] = 25.0f;
        Release[PJ_LEAN] = 15.0f;
        pose_Arm(Follow, R, 85.0f, 30.0f, 30.0f, 15.0f);
        Follow[PJ_TWIST] = 30.0f;
        Follow[PJ_LEAN] = 18.0f;
        // The arm comes forward in only 0.12 of the clip, after a wind-up of 0.3, which makes the
        // throw look quick. The follow-through then lets the arm drop across the body.
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.3f, Wind}, {0.42f, Release}, {0.6f, Follow}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_BLOCK:
    case ANIMKIT_M_BLOCK_LOW:
    {
        pose B = pose_Ready();
        pose_Arm(B, R, 80.0f, 110.0f, 60.0f, 70.0f);
        pose_Arm(B, L, 80.0f, 60.0f, 20.0f, 90.0f);
        B[PJ_LEAN] = -5.0f;
        // Adds to the 22 of pose_Ready, so the knees bend 82 for the low block and 32 for the
        // other.
        pose_Crouch(B, M == ANIMKIT_M_BLOCK_LOW ? 60.0f : 10.0f);
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.3f, B}, {0.8f, B}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_BITE:
    {
        pose Rear = pose_Rest(), Lunge = pose_Rest(), Snap;
        pose_Arms(Rear, 60.0f, 60.0f, 10.0f, 80.0f);
        Rear[PJ_LEAN] = -15.0f;
        Rear[PJ_NOD] = -20.0f;
        Rear[PJ_JAW] = 15.0f;
        pose_Arms(Lunge, 85.0f, 100.0f, 15.0f, 10.0f);
        Lunge[PJ_LEAN] = 35.0f;
        Lunge[PJ_NOD] = 10.0f;
        Lunge[PJ_JAW] = 35.0f;
        Lunge[PJ_THIGH + L] = 35.0f, Lunge[PJ_KNEE + L] = 40.0f;
        Lunge[PJ_THIGH + R] = -15.0f;
        Lunge[PJ_HIPS_Z] = 10.0f;
        // Copied once Lunge is complete, so the jaw is the only difference: between 0.48 and 0.6
        // it shuts from 35 to 0 while the body stays put.
        Snap = Lunge;
        Snap[PJ_JAW] = 0.0f;
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.3f, Rear}, {0.48f, Lunge}, {0.6f, Snap}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_HIT:
    {
        pose Recoil = pose_Rest();
        Recoil[PJ_LEAN] = -25.0f;
        Recoil[PJ_NOD] = -30.0f;
        Recoil[PJ_TWIST] = 10.0f;
        pose_Arms(Recoil, 45.0f, 50.0f, 0.0f, 60.0f);
        pose_Crouch(Recoil, 20.0f);
        Recoil[PJ_HIPS_Z] = -5.0f;
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.25f, Recoil}, {0.45f, Recoil}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_KNOCK_BACK:
    case ANIMKIT_M_KNOCK_FORWARD:
    {
        const bool bBack = M == ANIMKIT_M_KNOCK_BACK;
        pose K = pose_Ready();
        K[PJ_LEAN] = bBack ? -30.0f : 35.0f;
        K[PJ_NOD] = bBack ? -25.0f : 20.0f;
        pose_Arms(K, bBack ? 40.0f : 60.0f, bBack ? 80.0f : -40.0f, 0.0f, 20.0f);
        K[PJ_THIGH + L] = bBack ? 30.0f : -20.0f, K[PJ_KNEE + L] = 40.0f;
        K[PJ_THIGH + R] = bBack ? -20.0f : 35.0f, K[PJ_KNEE + R] = 30.0f;
        K[PJ_HIPS_Z] = bBack ? -6.0f : 6.0f;
        P = pose_Seq(p, {{0.0f, pose_Ready()}, {0.3f, K}, {1.0f, pose_Ready()}});
        break;
    }
    case ANIMKIT_M_DEATH: P = pose_Death(p); break;
    // Runs the same fall on a shortened clock: the body is flat at 0.6 * 0.75 = 0.45 of the clip,
    // and the rest holds that pose.
    case ANIMKIT_M_DEATH_FAST: P = pose_Death(std::min(1.0f, p / 0.75f)); break;
    case ANIMKIT_M_DROWN:
        pose_Arms(P, 40.0f, 100.0f, 0.0f, 30.0f);
        P[PJ_FWD + L] += 50.0f * pose_Wave(p, 2.0f);
        P[PJ_FWD + R] -= 50.0f * pose_Wave(p, 2.0f);
        P[PJ_LEAN] = 40.0f;
        P[PJ_NOD] = 20.0f;
        pose_Crouch(P, 30.0f);
        break;
    case ANIMKIT_M_CLIMB_UP:
    case ANIMKIT_M_CLIMB_DOWN:
    {
        // Climbing down is the upward cycle played backward.
        const f32 q = M == ANIMKIT_M_CLIMB_UP ? p : 1.0f - p;
        P = pose_ClimbHold();
        for (s32 s : {L, R})
        {
            const f32 Phase = s == L ? 0.0f : 0.5f;
            P[PJ_FWD + s] = 150.0f + 25.0f * pose_Wave(q, 1.0f, Phase);
            P[PJ_ELBOW + s] = 40.0f - 30.0f * pose_Wave(q, 1.0f, Phase);
            // The legs run half a cycle off the arm on their side, so a hand reaches up together
            // with the opposite foot. At a wave of 1 an arm is at 175 with its elbow at 10, nearly
            // straight; at -1 it is at 125 with the elbow at 70.
            P[PJ_THIGH + s] = 35.0f + 25.0f * pose_Wave(q, 1.0f, Phase + 0.5f);
            P[PJ_KNEE + s] = 60.0f + 30.0f * pose_Wave(q, 1.0f, Phase + 0.5f);
        }
        break;
    }
    case ANIMKIT_M_CLIMB_SIDE:
        P = pose_ClimbHold();
        // Negative values reach outward. The "l_" arm reaches in the first half and the other in
        // the second, so one hand keeps its hold. Each leg's spread peaks a quarter cycle before
        // its arm's: at p = 0 for the "l_" leg, with the arm following at 0.25.
        P[PJ_ACROSS + L] = -30.0f * std::max(0.0f, pose_Wave(p, 1.0f));
        P[PJ_ACROSS + R] = -30.0f * std::max(0.0f, pose_Wave(p, 1.0f, 0.5f));
        P[PJ_OUT + L] = 20.0f * std::max(0.0f, pose_Wave(p, 1.0f, 0.25f));
        P[PJ_OUT + R] = 20.0f * std::max(0.0f, pose_Wave(p, 1.0f, 0.75f));
        break;
    case ANIMKIT_M_CLIMB_HOLD:
        P = pose_ClimbHold();
        pose_Breathe(P, p, 0.5f);
        break;
    case ANIMKIT_M_LADDER_SLIDE:
        pose_Arms(P, 82.0f, 150.0f, 0.0f, 30.0f);
        P[PJ_THIGH + L] = P[PJ_THIGH + R] = 10.0f;
        P[PJ_KNEE + L] = P[PJ_KNEE + R] = 15.0f;
        break;
    case ANIMKIT_M_HANG:
        P = pose_Hang();
        P[PJ_THIGH + L] += 6.0f * pose_Wave(p, 1.0f);
        P[PJ_THIGH + R] += 6.0f * pose_Wave(p, 1.0f);
        break;
    case ANIMKIT_M_SHIMMY:
        P = pose_Hang();
        // The signs differ because positive means inward on either side; this way both arms turn
        // in the same direction.
        P[PJ_ACROSS + L] = -15.0f * pose_Wave(p, 1.0f);
        P[PJ_ACROSS + R] = 15.0f * pose_Wave(p, 1.0f);
        P[PJ_OUT + L] = 12.0f * std::max(0.0f, pose_Wave(p, 1.0f));
        P[PJ_OUT + R] = 12.0f * std::max(0.0f, -pose_Wave(p, 1.0f));
        break;
    case ANIMKIT_M_PULL_UP:
    {
        pose Pull = pose_Hang(), Push = pose_Rest();
        pose_Arms(Pull, 85.0f, 120.0f, 0.0f, 100.0f);
        Pull[PJ_THIGH + L] = Pull[PJ_THIGH + R] = 60.0f;
        Pull[PJ_KNEE + L] = Pull[PJ_KNEE + R] = 90.0f;
        pose_Arms(Push, 85.0f, 40.0f, 0.0f, 60.0f);
        pose_Crouch(Push, 80.0f);
        Push[PJ_LEAN] = 40.0f;
        P = pose_Seq(p, {{0.0f, pose_Hang()}, {0.35f, Pull}, {0.7f, Push}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_REACH_SIDE:
        pose_Arm(P, R, 82.0f, 160.0f, 0.0f, 30.0f);
        pose_Arm(P, L, 20.0f, 40.0f, -10.0f, 5.0f);
        P[PJ_BEND] = -10.0f;
        P[PJ_TURN] = 30.0f;
        P[PJ_THIGH + L] = 15.0f, P[PJ_KNEE + L] = 30.0f;
        P[PJ_OUT + L] = 10.0f * (0.5f + 0.5f * pose_Wave(p, 1.0f));
        break;
    case ANIMKIT_M_PICKUP:
    case ANIMKIT_M_DROP:
    {
        pose Bent = pose_Rest();
        Bent[PJ_LEAN] = 55.0f;
        Bent[PJ_NOD] = 20.0f;
        pose_Arms(Bent, 85.0f, 60.0f, 8.0f, 10.0f);
        pose_Crouch(Bent, 60.0f);
        // The two key lists mirror each other in time: bent from 0.35 to 0.45 when lifting, from
        // 0.55 to 0.65 when setting down.
        if (M == ANIMKIT_M_PICKUP)
            P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.35f, Bent}, {0.45f, Bent}, {1.0f, pose_Carry()}});
        else
            P = pose_Seq(p, {{0.0f, pose_Carry()}, {0.55f, Bent}, {0.65f, Bent}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_CARRY:
        P = pose_Carry();
        pose_Breathe(P, p, 0.5f);
        break;
    case ANIMKIT_M_CARRY_WALK:
        P = pose_Carry();
        pose_Gait(P, p, 25.0f, 35.0f, 0.0f, 1.5f);
        break;
    case ANIMKIT_M_PUSH:
        P = pose_Push();
        pose_Breathe(P, p);
        break;
    case ANIMKIT_M_PUSH_WALK:
        P = pose_Push();
        P[PJ_THIGH + R] += 15.0f;
        pose_Gait(P, p, 25.0f, 40.0f, 0.0f, 1.0f);
        break;
    case ANIMKIT_M_PULL_WALK:
        P = pose_Push();
        P[PJ_THIGH + R] += 15.0f;
        P[PJ_LEAN] = -10.0f;
        pose_Arms(P, 84.0f, 75.0f, 8.0f, 20.0f);
        // Running the cycle from 1 to 0 makes the feet step backward while the body still faces
        // what it pulls.
        pose_Gait(P, 1.0f - p, 25.0f, 40.0f, 0.0f, 1.0f);
        break;
    case ANIMKIT_M_FLIP:
    {
        pose Under = pose_Push(), Heave = pose_Rest();
        pose_Arms(Under, 85.0f, 40.0f, 8.0f, 30.0f);
        pose_Crouch(Under, 45.0f);
        pose_Arms(Heave, 80.0f, 160.0f, 0.0f, 10.0f);
        Heave[PJ_LEAN] = -5.0f;
        P = pose_Seq(p, {{0.0f, pose_Push()}, {0.4f, Under}, {0.7f, Heave}, {1.0f, pose_Rest()}});
        break;
    }
    // The absolute value keeps the jaw from closing past shut and opens it twice per cycle, here
    // at 0.25 and 0.75.
    case ANIMKIT_M_MOUTH: P[PJ_JAW] = 14.0f * std::fabs(pose_Wave(p, 1.0f)); break;
    case ANIMKIT_M_TALK:
        P[PJ_JAW] = 16.0f * std::fabs(pose_Wave(p, 3.0f));
        P[PJ_NOD] = 5.0f * pose_Wave(p, 2.0f);
        P[PJ_TURN] = 8.0f * pose_Wave(p, 1.0f);
        break;
    // Half a sine wave, so the brows go down and come back once, starting and ending at 0.
    case ANIMKIT_M_BLINK: P[PJ_BROW] = 1.5f * std::sin(POSE_PI * p); break;
    case ANIMKIT_M_EQUIP:
    {
        pose Over = pose_Rest();
        pose_Arm(Over, R, 80.0f, 170.0f, 40.0f, 130.0f);
        P = pose_Seq(p, {{0.0f, pose_Rest()}, {0.5f, Over}, {1.0f, pose_Rest()}});
        break;
    }
    case ANIMKIT_M_SHUDDER:
        P[PJ_LEAN] = 10.0f + 4.0f * pose_Wave(p, 6.0f);
        P[PJ_TWIST] = 6.0f * pose_Wave(p, 5.0f);
        P[PJ_NOD] = 15.0f + 5.0f * pose_Wave(p, 4.0f);
        break;
    }
    return P;
}

// The bones a masked motion drives (all others are left static); null: all.
const char* const* pose_MaskedBones(animkit_motion M)
{
    // Each list has to name the bones for the joints its case in pose_Motion changes: talking
    // moves jaw, nod and turn, hence jaw, neck and head. A joint added there without its bone here
    // would have its channel marked static.
    static const char* const s_Jaw[] = {"BoneJaw", nullptr};
    static const char* const s_Talk[] = {"BoneJaw", "neck", "head", nullptr};
    static const char* const s_Brows[] = {"face_brow_left_mid", "face_brow_right_mid", nullptr};
    static const char* const s_Arm[] = {"r_upperarm", "r_forearm", "r_hand", nullptr};
    static const char* const s_Trunk[] = {"spine", "chest", "neck", "head", nullptr};
    switch (M)
    {
    case ANIMKIT_M_MOUTH: return s_Jaw;
    case ANIMKIT_M_TALK: return s_Talk;
    case ANIMKIT_M_BLINK: return s_Brows;
    case ANIMKIT_M_EQUIP: return s_Arm;
    case ANIMKIT_M_SHUDDER: return s_Trunk;
    default: return nullptr;
    }
}

quaternion pose_Axis(f32 x, f32 y, f32 z, f32 Degrees)
{
    // A unit quaternion holds the half angle, hence the 0.5. The axis must have length 1.
    const f32 h = 0.5f * Degrees * POSE_DEG;
    const f32 s = std::sin(h);
    return quaternion(x * s, y * s, z * s, std::cos(h));
}

// Turns about x, then z, then y of the parent's frame.
quaternion pose_Turn(f32 X, f32 Y, f32 Z)
{
    // The rightmost factor acts first. For the trunk this means lean, then bend, then twist.
    return pose_Axis(0, 1, 0, Y) * pose_Axis(0, 0, 1, Z) * pose_Axis(1, 0, 0, X);
}

s32 pose_Bone(const animw_group& G, const char* pName)
{
    // The names are compared without regard to case. The result is -1 for a bone the skeleton
    // lacks, and callers skip it.
    for (size_t i = 0; i < G.Bones.size(); ++i)
        if (!strcasecmp(G.Bones[i].Name.c_str(), pName))
            return static_cast<s32>(i);
    return -1;
}

// The bone keys of a pose (the root and "_coll" are not touched).
void pose_Keys(const animw_group& G, const pose& P, animw_key* pKeys)
{
    auto Set = [&](const char* pName, const quaternion& q, const vector3* pShift = nullptr) {
        const s32 b = pose_Bone(G, pName);
        if (b < 0)
            return;
        const animw_bone& B = G.Bones[static_cast<size_t>(b)];
        // The pose's turn comes after the bind rotation, in the parent's frame, so a zero angle
        // gives back the bind pose. Keys are built from the bind values and not from the old key,
        // so posing a clip again replaces the pose instead of adding to it.
        pKeys[b].Rotation = q * B.Rotation;
        pKeys[b].Translation = B.Translation;
        if (pShift)
            pKeys[b].Translation += *pShift;
    };
    const vector3 Hips(0.0f, P[PJ_HIPS_Y], P[PJ_HIPS_Z]);
    // Roll acts first, then pitch, then yaw, so the yaw turns the body about the upright axis even
    // when it is pitched over.
    Set("pelvis", pose_Axis(0, 1, 0, P[PJ_HIPS_YAW]) * pose_Axis(1, 0, 0, P[PJ_HIPS_PITCH]) *
                      pose_Axis(0, 0, 1, P[PJ_HIPS_ROLL]),
        &Hips);
    // Spine and chest take half of each trunk angle, so the back curves instead of folding at one
    // joint: a lean of 20 is 10 at each. Neck and head share theirs as 0.4 and 0.6.
    Set("spine", pose_Turn(0.5f * P[PJ_LEAN], 0.5f * P[PJ_TWIST], 0.5f * P[PJ_BEND]));
    Set("chest", pose_Turn(0.5f * P[PJ_LEAN], 0.5f * P[PJ_TWIST], 0.5f * P[PJ_BEND]));
    Set("neck", pose_Turn(0.4f * P[PJ_NOD], 0.4f * P[PJ_TURN], 0.0f));
    Set("head", pose_Turn(0.6f * P[PJ_NOD], 0.6f * P[PJ_TURN], 0.0f));
    Set("BoneJaw", pose_Axis(1, 0, 0, P[PJ_JAW]));
    const vector3 Brow(0.0f, -P[PJ_BROW], 0.0f);
    Set("face_brow_left_mid", quaternion(0, 0, 0, 1), &Brow);
    Set("face_brow_right_mid", quaternion(0, 0, 0, 1), &Brow);
    static const char* const s_Limbs[2][6] = {{"l_upperarm", "l_forearm", "l_hand", "l_thigh", "l_calf", "l_foot"},
                                              {"r_upperarm", "r_forearm", "r_hand", "r_thigh", "r_calf", "r_foot"}};
    for (s32 s : {L, R})
    {
        // Side sign: +1 for the limbs on +x, -1 for those on -x.
        const f32 k = s == L ? 1.0f : -1.0f;
        const char* const* n = s_Limbs[s];
        // The upper arm's whole rotation (its bind roll included): lowered
        // about z, swung about x, swept about y.
        const s32 Upper = pose_Bone(G, n[0]);
        // This replaces the bind rotation instead of turning on from it as Set does, and the
        // translation keeps the value it had in the key.
        if (Upper >= 0)
            pKeys[Upper].Rotation = pose_Axis(0, 1, 0, -k * P[PJ_ACROSS + s]) * pose_Axis(1, 0, 0, -P[PJ_FWD + s]) *
                                    pose_Axis(0, 0, 1, -k * P[PJ_DOWN + s]);
        Set(n[1], pose_Axis(0, 1, 0, -k * P[PJ_ELBOW + s]));
        Set(n[2], pose_Axis(0, 0, 1, k * P[PJ_WRIST + s]));
        // The swing acts first and the spread after it, about the pelvis's forward axis.
        Set(n[3], pose_Axis(0, 0, 1, k * P[PJ_OUT + s]) * pose_Axis(1, 0, 0, -P[PJ_THIGH + s]));
        Set(n[4], pose_Axis(1, 0, 0, P[PJ_KNEE + s]));
        // The foot stays level with the pelvis.
        Set(n[5], pose_Axis(1, 0, 0, P[PJ_THIGH + s] - P[PJ_KNEE + s]));
    }
}
} // namespace

// Overwrites the bone keys of an existing clip with the motion, stretched over however many frames
// the clip has. ANIMKIT_M_NONE, an index out of range or a clip with unfitting key storage leaves
// the clip as it was, without a report.
void animkit_PoseAnim(animw_group& G, s32 iAnim, animkit_motion Motion, bool bHunched)
{
    if (Motion == ANIMKIT_M_NONE || iAnim < 0 || iAnim >= static_cast<s32>(G.Anims.size()))
        return;
    animw_anim& A = G.Anims[static_cast<size_t>(iAnim)];
    const size_t nBones = G.Bones.size();
    // The keys are stored frame by frame, the bones first and then the props, so a frame is
    // nChannels apart from the next. The size check below makes sure that the indexing stays
    // inside the array.
    const size_t nChannels = nBones + A.Props.size();
    if (A.nFrames <= 0 || A.Keys.size() != nChannels * static_cast<size_t>(A.nFrames))
        return;
    std::vector<animw_key> Posed(nBones);
    for (s32 f = 0; f < A.nFrames; f++)
    {
        // Dividing by one less than the frame count puts the last frame exactly on 1: in a clip of
        // 31 frames, frame 15 is at 0.5. A clip of one frame takes the motion's start.
        const f32 p = A.nFrames > 1 ? static_cast<f32>(f) / static_cast<f32>(A.nFrames - 1) : 0.0f;
        pose P = pose_Motion(Motion, p);
        if (bHunched)
            pose_Hunch(P);
        animw_key* pFrame = &A.Keys[static_cast<size_t>(f) * nChannels];
        // Starts from the keys already there, so bones that pose_Keys does not name come back
        // unchanged.
        for (size_t b = 0; b < nBones; b++)
            Posed[b] = pFrame[b];
        pose_Keys(G, P, Posed.data());
        // Starts at 1 to keep the root's keys, and with them any travel the clip has. The props'
        // channels are not written either.
        for (size_t b = 1; b < nBones; b++)
            if (G.Bones[b].Name != "_coll")
                pFrame[b] = Posed[b];
    }
    if (const char* const* pDriven = pose_MaskedBones(Motion))
    {
        A.bMasked = true;
        // Marks each channel static, props included, then clears the mark for the driven bones.
        // The other bones' keys are still written above; only this mark sets them apart.
        A.Static.assign(nChannels, 1);
        for (; *pDriven; ++pDriven)
        {
            const s32 b = pose_Bone(G, *pDriven);
            if (b >= 0)
                A.Static[static_cast<size_t>(b)] = 0;
        }
    }
}

void animkit_GuardSet(animw_group& G)
{
    // Has to come first: the clips are posed by looking up this skeleton's bones by name.
    animkit_Humanoid(G, "GoblinGuard");
    const struct
    {
        const char* pName;
        animkit_kind Kind;
        s32 nFrames;
        f32 Amount;
        animkit_motion Motion;
    } Clips[] = {
        {"GG_Idle", ANIMKIT_IDLE, 31, 0.0f, ANIMKIT_M_REST},
        {"GG_Idle_Look", ANIMKIT_IDLE, 41, 0.0f, ANIMKIT_M_LOOK},
        {"GG_Walk", ANIMKIT_WALK, 33, 90.0f, ANIMKIT_M_WALK},
        {"GG_Run", ANIMKIT_WALK, 21, 160.0f, ANIMKIT_M_RUN},
        {"GG_Turn", ANIMKIT_TURN, 21, 90.0f, ANIMKIT_M_TURN},
        {"GG_Attack", ANIMKIT_ONESHOT, 25, 0.0f, ANIMKIT_M_BITE},
        {"GG_Block", ANIMKIT_ONESHOT, 15, 0.0f, ANIMKIT_M_BLOCK},
        {"GG_FlinchBack", ANIMKIT_ONESHOT, 11, 0.0f, ANIMKIT_M_HIT},
        // A dead NPC leaves play 0.4 s after its death: the fall is over by then.
        {"GG_Death", ANIMKIT_ONESHOT, 16, 0.0f, ANIMKIT_M_DEATH_FAST},
        {"GG_Taunt", ANIMKIT_ONESHOT, 31, 0.0f, ANIMKIT_M_TAUNT},
    };
    for (const auto& C : Clips)
    {
        const s32 i = animkit_AddAnim(G, C.pName, C.Kind, C.nFrames, 30, C.Amount);
        // The index just returned picks the clip to pose. The stoop is added to each of the
        // guard's clips, so they share one stance and join up.
        animkit_PoseAnim(G, i, C.Motion, true);
    }
}
