// The creature shapes' skeletons and their clips' motions (see anim_kit_beasts.h).
#include "anim_kit_beasts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
constexpr f32 BEAST_PI = 3.14159265f;
constexpr f32 BEAST_DEG = BEAST_PI / 180.0f;

struct beast_bonedef
{
    const char* pName;
    s32 Parent;
    f32 x, y, z;
};

// The bat: the body 40 up, wings from the shoulders out along x (left +x),
// the elbow 20 out, the wing tip a further 23.
const beast_bonedef s_Bat[] = {
    {"root", -1, 0, 0, 0},        {"body", 0, 0, 40, 0},         {"head", 1, 0, 3, 9},
    {"BoneJaw", 2, 0, -2, 4},     {"l_wing1", 1, 5, 2, 1},       {"l_wing2", 4, 20, 0, -2},
    {"r_wing1", 1, -5, 2, 1},     {"r_wing2", 6, -20, 0, -2},    {"l_foot", 1, 2.5f, -5, -7},
    {"r_foot", 1, -2.5f, -5, -7}, {"_coll", 0, 0, 35, 0},
};

// The bird: the body 22 up, the neck rising ahead of it, the wings folded
// back along its sides from the shoulders, legs under it to feet at 6 up.
const beast_bonedef s_Bird[] = {
    {"root", -1, 0, 0, 0},       {"body", 0, 0, 22, 0},        {"neck", 1, 0, 5, 7},
    {"head", 2, 0, 9, 2},        {"BoneJaw", 3, 0, 0, 5},      {"tail", 1, 0, 3, -10},
    {"l_wing", 1, 6, 4, 3},      {"r_wing", 1, -6, 4, 3},      {"l_shank", 1, 3.5f, -6, 0},
    {"l_claw", 8, 0, -10, 1},    {"r_shank", 1, -3.5f, -6, 0}, {"r_claw", 10, 0, -10, 1},
    {"_coll", 0, 0, 20, 0},
};

// The spider: the fore body 16 up, the hind body behind it, the head and
// fangs ahead; each leg a hip on the fore body and a knee 12 out and 9 up,
// the foot (no bone) a further 11 out and 25 down, the legs fanned from
// front to back.
const f32 s_SpiderHipZ[4] = {5, 2, -1, -4};
const f32 s_SpiderFan[4] = {5, 1.5f, -1.5f, -5};

// The eel: six segments rising 12 apart from its hole, the head bending forward.
const beast_bonedef s_Eel[] = {
    {"root", -1, 0, 0, 0},   {"seg1", 0, 0, 0, 0},    {"seg2", 1, 0, 12, 0},   {"seg3", 2, 0, 12, 0},
    {"seg4", 3, 0, 12, 1},   {"seg5", 4, 0, 12, 1.5f}, {"seg6", 5, 0, 11, 2},  {"head", 6, 0, 9, 4},
    {"BoneJaw", 7, 0, -2, 5}, {"_coll", 0, 0, 35, 0},
};

// The wisp: a core 20 up and a tail trailing back from it (it is made small:
// the core is as wide as a bat's wing is long).
const beast_bonedef s_Wisp[] = {
    {"root", -1, 0, 0, 0},     {"body", 0, 0, 20, 0},     {"tail1", 1, 0, -2, -18},
    {"tail2", 2, 0, -2, -15},  {"tail3", 3, 0, -2, -12},  {"_coll", 0, 0, 20, 0},
};

void beast_Build(animw_group& G, const char* pName, const beast_bonedef* pDefs, size_t n)
{
    G = animw_group();
    G.Name = pName;
    for (size_t i = 0; i < n; i++)
    {
        animw_bone B;
        B.Name = pDefs[i].pName;
        B.Parent = pDefs[i].Parent;
        B.Translation.Set(pDefs[i].x, pDefs[i].y, pDefs[i].z);
        B.Rotation.Identity();
        G.Bones.push_back(B);
    }
}

void beast_Spider(animw_group& G, const char* pName)
{
    static const beast_bonedef s_Trunk[] = {{"root", -1, 0, 0, 0},   {"body", 0, 0, 16, 0},
                                           {"abdomen", 1, 0, 2, -8}, {"head", 1, 0, 1, 7},
                                           {"BoneJaw", 3, 0, -2, 3}};
    beast_Build(G, pName, s_Trunk, sizeof(s_Trunk) / sizeof(s_Trunk[0]));
    char Name[16];
    for (s32 i = 0; i < 4; i++)
        for (s32 Side = 0; Side < 2; Side++)
        {
            const f32 s = Side == 0 ? 1.0f : -1.0f;
            animw_bone Hip;
            std::snprintf(Name, sizeof(Name), "%c_hip%d", Side == 0 ? 'l' : 'r', i);
            Hip.Name = Name;
            Hip.Parent = 1;
            Hip.Translation.Set(5.0f * s, 0.0f, s_SpiderHipZ[i]);
            Hip.Rotation.Identity();
            G.Bones.push_back(Hip);
            animw_bone Knee;
            std::snprintf(Name, sizeof(Name), "%c_knee%d", Side == 0 ? 'l' : 'r', i);
            Knee.Name = Name;
            Knee.Parent = static_cast<s32>(G.Bones.size()) - 1;
            Knee.Translation.Set(12.0f * s, 9.0f, s_SpiderFan[i]);
            Knee.Rotation.Identity();
            G.Bones.push_back(Knee);
        }
    animw_bone Coll;
    Coll.Name = "_coll";
    Coll.Parent = 0;
    Coll.Translation.Set(0, 15, 0);
    Coll.Rotation.Identity();
    G.Bones.push_back(Coll);
}

quaternion beast_Axis(f32 x, f32 y, f32 z, f32 Degrees)
{
    const f32 h = 0.5f * Degrees * BEAST_DEG;
    const f32 s = std::sin(h);
    return quaternion(x * s, y * s, z * s, std::cos(h));
}
f32 beast_Wave(f32 p, f32 Cycles, f32 Phase = 0.0f) { return std::sin(2.0f * BEAST_PI * (Cycles * p + Phase)); }
// 0 at the clip's ends, 1 in its middle.
f32 beast_Bump(f32 p) { return std::sin(BEAST_PI * p); }
// 0 before a, 1 after b, smooth between.
f32 beast_Ease(f32 p, f32 a, f32 b)
{
    const f32 t = p <= a ? 0.0f : p >= b ? 1.0f : (p - a) / (b - a);
    return t * t * (3.0f - 2.0f * t);
}
// A bump that rises over a..m and falls over m..b.
f32 beast_Pulse(f32 p, f32 a, f32 m, f32 b) { return beast_Ease(p, a, m) * (1.0f - beast_Ease(p, m, b)); }

// The pose of one frame: a turn for each bone after its bind rotation, and
// a shift of the root added to its travel.
struct beast_pose
{
    const animw_group& G;
    std::vector<quaternion> Turn;
    vector3 Shift = vector3(0, 0, 0);

    explicit beast_pose(const animw_group& Group) : G(Group), Turn(Group.Bones.size())
    {
        for (quaternion& q : Turn)
            q.Identity();
    }
    s32 Find(const char* pName) const
    {
        for (size_t i = 0; i < G.Bones.size(); i++)
            if (!strcasecmp(G.Bones[i].Name.c_str(), pName))
                return static_cast<s32>(i);
        return -1;
    }
    // Turns the bone about its own axis (x pitch, y yaw, z roll) after what it has.
    void Rot(const char* pName, f32 x, f32 y, f32 z, f32 Degrees)
    {
        const s32 b = Find(pName);
        if (b >= 0 && Degrees != 0.0f)
            Turn[static_cast<size_t>(b)] = Turn[static_cast<size_t>(b)] * beast_Axis(x, y, z, Degrees);
    }
    void Pitch(const char* p, f32 d) { Rot(p, 1, 0, 0, d); }
    void Yaw(const char* p, f32 d) { Rot(p, 0, 1, 0, d); }
    void Roll(const char* p, f32 d) { Rot(p, 0, 0, 1, d); }
};

//------------------------------------------------------------------ the bat

// Wings beat about the body's long axis: up is +z for the left wing, -z for the right.
void beast_Flap(beast_pose& P, f32 Amp, f32 Lift, f32 p, f32 Cycles)
{
    const f32 w = beast_Wave(p, Cycles), Lag = beast_Wave(p, Cycles, -0.12f);
    P.Roll("l_wing1", Lift + Amp * w);
    P.Roll("r_wing1", -(Lift + Amp * w));
    P.Roll("l_wing2", 0.45f * Amp * Lag);
    P.Roll("r_wing2", -0.45f * Amp * Lag);
    P.Shift.y -= 2.5f * w;
}

void beast_PoseBat(beast_pose& P, animkit_beast_motion M, f32 p)
{
    switch (M)
    {
    case ANIMKIT_B_IDLE:
    case ANIMKIT_B_ALERT:
    case ANIMKIT_B_LOOK:
        beast_Flap(P, 40.0f, 5.0f, p, 2.0f);
        break;
    case ANIMKIT_B_TURN: beast_Flap(P, 45.0f, 5.0f, p, 2.0f); break;
    case ANIMKIT_B_WALK:
    case ANIMKIT_B_RUN:
    case ANIMKIT_B_FLY:
        beast_Flap(P, 55.0f, 0.0f, p, 3.0f);
        P.Pitch("body", 8.0f);
        break;
    case ANIMKIT_B_RECOVER:
        beast_Flap(P, 60.0f, 10.0f, p, 3.0f);
        P.Pitch("body", -15.0f * beast_Bump(p));
        break;
    case ANIMKIT_B_STRIKE:
    case ANIMKIT_B_LUNGE:
    {
        // A swoop: the wings swept up and back, the head down, the jaw wide.
        const f32 s = beast_Pulse(p, 0.1f, 0.45f, 0.9f);
        P.Roll("l_wing1", 70.0f * s);
        P.Roll("r_wing1", -70.0f * s);
        P.Yaw("l_wing1", -35.0f * s);
        P.Yaw("r_wing1", 35.0f * s);
        P.Pitch("body", 30.0f * s);
        P.Pitch("BoneJaw", 35.0f * s);
        break;
    }
    case ANIMKIT_B_FLINCH:
        P.Roll("body", 25.0f * beast_Bump(p));
        beast_Flap(P, 30.0f, 30.0f * beast_Bump(p), p, 1.0f);
        break;
    case ANIMKIT_B_DIE:
    {
        // Falls: the wings fold in, it rolls over and drops.
        const f32 t = beast_Ease(p, 0.0f, 0.8f);
        P.Roll("body", 150.0f * t);
        P.Yaw("l_wing2", 110.0f * t);
        P.Yaw("r_wing2", -110.0f * t);
        P.Roll("l_wing1", -20.0f * t);
        P.Roll("r_wing1", 20.0f * t);
        P.Shift.y -= 30.0f * t;
        break;
    }
    default: beast_Flap(P, 40.0f, 5.0f, p, 2.0f); break;
    }
}

//------------------------------------------------------------------ the bird

// Spreads the folded wings out to the sides (Spread degrees) and beats them.
void beast_Wings(beast_pose& P, f32 Spread, f32 Amp, f32 p, f32 Cycles)
{
    const f32 w = beast_Wave(p, Cycles);
    P.Roll("l_wing", Amp * w);
    P.Roll("r_wing", -Amp * w);
    P.Yaw("l_wing", -Spread);
    P.Yaw("r_wing", Spread);
}

void beast_Step(beast_pose& P, f32 Amp, f32 p, f32 Cycles)
{
    const f32 w = beast_Wave(p, Cycles);
    P.Pitch("l_shank", Amp * w);
    P.Pitch("r_shank", -Amp * w);
    P.Pitch("l_claw", -0.5f * Amp * std::max(0.0f, w));
    P.Pitch("r_claw", 0.5f * Amp * std::max(0.0f, -w));
}

void beast_PoseBird(beast_pose& P, animkit_beast_motion M, f32 p)
{
    switch (M)
    {
    case ANIMKIT_B_IDLE:
        // Pecks at the ground now and then, the tail twitching.
        P.Pitch("neck", 35.0f * beast_Pulse(p, 0.55f, 0.7f, 0.85f));
        P.Pitch("head", 15.0f * beast_Pulse(p, 0.55f, 0.7f, 0.85f));
        P.Yaw("head", 20.0f * beast_Wave(p, 1.0f) * (1.0f - beast_Pulse(p, 0.5f, 0.7f, 0.9f)));
        P.Yaw("tail", 8.0f * beast_Wave(p, 2.0f));
        break;
    case ANIMKIT_B_ALERT:
        P.Pitch("neck", -20.0f);
        P.Yaw("head", 25.0f * beast_Wave(p, 1.0f));
        P.Pitch("tail", -15.0f);
        break;
    case ANIMKIT_B_LOOK: P.Yaw("head", 45.0f * beast_Wave(p, 1.0f)); break;
    case ANIMKIT_B_WALK:
    case ANIMKIT_B_TURN:
        beast_Step(P, 30.0f, p, M == ANIMKIT_B_TURN ? 2.0f : 1.0f);
        P.Pitch("neck", 12.0f * beast_Wave(p, 2.0f));
        P.Shift.y += 1.5f * std::fabs(beast_Wave(p, 2.0f));
        break;
    case ANIMKIT_B_RUN:
        beast_Step(P, 45.0f, p, 1.0f);
        beast_Wings(P, 40.0f, 25.0f, p, 2.0f);
        P.Pitch("body", 12.0f);
        P.Pitch("neck", 20.0f);
        P.Shift.y += 2.5f * std::fabs(beast_Wave(p, 2.0f));
        break;
    case ANIMKIT_B_CALL:
    case ANIMKIT_B_TAUNT:
    {
        // A squawk: wings out and beating, the neck stretched up, the beak wide.
        const f32 s = beast_Pulse(p, 0.05f, 0.3f, 0.95f);
        beast_Wings(P, 70.0f * s, 40.0f * s, p, 3.0f);
        P.Pitch("neck", -30.0f * s);
        P.Pitch("BoneJaw", 30.0f * s * (0.6f + 0.4f * beast_Wave(p, 4.0f)));
        break;
    }
    case ANIMKIT_B_HOP:
    {
        // Crouches, hops back with the wings half open, lands.
        const f32 Air = beast_Pulse(p, 0.25f, 0.5f, 0.75f);
        beast_Wings(P, 60.0f * Air, 40.0f * Air, p, 2.0f);
        P.Pitch("l_shank", -30.0f * beast_Pulse(p, 0.0f, 0.2f, 0.35f));
        P.Pitch("r_shank", -30.0f * beast_Pulse(p, 0.0f, 0.2f, 0.35f));
        P.Shift.y += 15.0f * Air;
        break;
    }
    case ANIMKIT_B_FLYOFF:
    {
        // Wings spread wide and beating, it climbs away.
        const f32 s = beast_Ease(p, 0.0f, 0.15f);
        beast_Wings(P, 85.0f * s, 60.0f * s, p, 4.0f);
        P.Pitch("body", -20.0f * s);
        P.Pitch("l_shank", 40.0f * s);
        P.Pitch("r_shank", 40.0f * s);
        P.Shift.y += 140.0f * p * p;
        break;
    }
    case ANIMKIT_B_FLINCH:
        beast_Wings(P, 50.0f * beast_Bump(p), 30.0f * beast_Bump(p), p, 1.0f);
        P.Pitch("body", -15.0f * beast_Bump(p));
        break;
    case ANIMKIT_B_DIE:
    {
        const f32 t = beast_Ease(p, 0.0f, 0.7f);
        P.Roll("body", 90.0f * t);
        P.Pitch("neck", 60.0f * t);
        P.Pitch("l_shank", -40.0f * t);
        P.Pitch("r_shank", -40.0f * t);
        P.Shift.y -= 12.0f * t;
        break;
    }
    default: break;
    }
}

//------------------------------------------------------------------ the spider

// Each leg: its hip swung forward and back (yaw) and lifted (roll outward), the knee bent.
void beast_Leg(beast_pose& P, s32 i, s32 Side, f32 Swing, f32 Lift, f32 Bend)
{
    char Hip[8], Knee[8];
    std::snprintf(Hip, sizeof(Hip), "%c_hip%d", Side == 0 ? 'l' : 'r', i);
    std::snprintf(Knee, sizeof(Knee), "%c_knee%d", Side == 0 ? 'l' : 'r', i);
    const f32 s = Side == 0 ? 1.0f : -1.0f;
    // A left leg reaches out along +x: a turn about y toward -x swings it forward.
    P.Yaw(Hip, -Swing * s);
    P.Roll(Hip, Lift * s);
    P.Roll(Knee, -Bend * s);
}

// Alternating sets of four: left 0 and 2 with right 1 and 3, then the others.
void beast_Walk8(beast_pose& P, f32 Amp, f32 p, f32 Cycles)
{
    for (s32 i = 0; i < 4; i++)
        for (s32 Side = 0; Side < 2; Side++)
        {
            const f32 Phase = ((i + Side) % 2) * 0.5f;
            const f32 Lift = std::max(0.0f, beast_Wave(p, Cycles, Phase + 0.25f));
            beast_Leg(P, i, Side, Amp * beast_Wave(p, Cycles, Phase), 14.0f * Lift, 8.0f * Lift);
        }
    P.Shift.y += 1.0f * std::fabs(beast_Wave(p, 2.0f * Cycles));
}

void beast_PoseSpider(beast_pose& P, animkit_beast_motion M, f32 p)
{
    switch (M)
    {
    case ANIMKIT_B_IDLE:
        for (s32 i = 0; i < 4; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 3.0f * beast_Wave(p, 1.0f, 0.13f * i + 0.3f * Side), 0.0f, 0.0f);
        P.Pitch("abdomen", 4.0f * beast_Wave(p, 1.0f));
        break;
    case ANIMKIT_B_ALERT:
        P.Shift.y += 3.0f;
        for (s32 Side = 0; Side < 2; Side++)
            beast_Leg(P, 0, Side, 10.0f, 20.0f + 10.0f * std::max(0.0f, beast_Wave(p, 2.0f, 0.5f * Side)), 15.0f);
        break;
    case ANIMKIT_B_LOOK:
        P.Yaw("body", 15.0f * beast_Wave(p, 1.0f));
        for (s32 Side = 0; Side < 2; Side++)
            beast_Leg(P, 0, Side, 5.0f, 12.0f, 10.0f);
        break;
    case ANIMKIT_B_WALK: beast_Walk8(P, 18.0f, p, 2.0f); break;
    case ANIMKIT_B_RUN: beast_Walk8(P, 25.0f, p, 2.0f); break;
    case ANIMKIT_B_TURN: beast_Walk8(P, 12.0f, p, 2.0f); break;
    case ANIMKIT_B_TAUNT:
    {
        // Rears up, the front legs raised and waving.
        const f32 s = beast_Pulse(p, 0.0f, 0.3f, 1.0f);
        P.Pitch("body", -25.0f * s);
        P.Pitch("abdomen", 20.0f * s);
        for (s32 i = 0; i < 2; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 20.0f * s, (55.0f - 15.0f * i) * s + 10.0f * s * beast_Wave(p, 3.0f, 0.5f * Side),
                          20.0f * s);
        P.Pitch("BoneJaw", 25.0f * s);
        break;
    }
    case ANIMKIT_B_STRIKE:
    case ANIMKIT_B_LUNGE:
    {
        // Rears, then slams the front legs and fangs down on what is ahead.
        const f32 Up = beast_Pulse(p, 0.0f, 0.35f, 0.55f), Down = beast_Pulse(p, 0.45f, 0.6f, 1.0f);
        P.Pitch("body", -22.0f * Up + 15.0f * Down);
        for (s32 Side = 0; Side < 2; Side++)
        {
            beast_Leg(P, 0, Side, 25.0f * Up + 35.0f * Down, 50.0f * Up - 10.0f * Down, 25.0f * Up);
            beast_Leg(P, 1, Side, 15.0f * Up + 20.0f * Down, 25.0f * Up, 10.0f * Up);
        }
        P.Pitch("BoneJaw", 35.0f * (Up + Down));
        break;
    }
    case ANIMKIT_B_FLINCH:
        P.Pitch("body", -12.0f * beast_Bump(p));
        for (s32 i = 0; i < 4; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 0.0f, 15.0f * beast_Bump(p), 20.0f * beast_Bump(p));
        break;
    case ANIMKIT_B_DIE:
    {
        // Rolls onto its back, its legs curled up over it.
        const f32 t = beast_Ease(p, 0.0f, 0.6f);
        P.Roll("body", 170.0f * t);
        P.Shift.y += 8.0f * t;
        for (s32 i = 0; i < 4; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 0.0f, -30.0f * t, 60.0f * t);
        break;
    }
    case ANIMKIT_B_HANG:
        // Hangs with its legs spread round it, feeling the air.
        for (s32 i = 0; i < 4; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 4.0f * beast_Wave(p, 1.0f, 0.1f * i), 8.0f + 6.0f * beast_Wave(p, 1.0f, 0.25f * i),
                          20.0f);
        break;
    case ANIMKIT_B_FLAIL:
        for (s32 i = 0; i < 4; i++)
            for (s32 Side = 0; Side < 2; Side++)
                beast_Leg(P, i, Side, 25.0f * beast_Wave(p, 3.0f, 0.17f * i + 0.5f * Side),
                          20.0f * beast_Wave(p, 4.0f, 0.23f * i), 20.0f);
        P.Roll("body", 15.0f * beast_Wave(p, 2.0f));
        break;
    default: break;
    }
}

//------------------------------------------------------------------ the eel

const char* const s_EelSegments[6] = {"seg1", "seg2", "seg3", "seg4", "seg5", "seg6"};

void beast_PoseEel(beast_pose& P, animkit_beast_motion M, f32 p)
{
    // A slow S of the body, swaying, under every motion.
    for (s32 k = 0; k < 6; k++)
    {
        P.Roll(s_EelSegments[k], 5.0f * beast_Wave(p, 1.0f, 0.12f * k));
        P.Pitch(s_EelSegments[k], 3.0f * beast_Wave(p, 1.0f, 0.12f * k + 0.25f));
    }
    switch (M)
    {
    case ANIMKIT_B_LOOK:
        for (s32 k = 3; k < 6; k++)
            P.Yaw(s_EelSegments[k], 12.0f * beast_Wave(p, 1.0f));
        P.Yaw("head", 20.0f * beast_Wave(p, 1.0f));
        break;
    case ANIMKIT_B_SINK:
        P.Shift.y -= 95.0f * beast_Ease(p, 0.1f, 1.0f);
        break;
    case ANIMKIT_B_RISE:
        P.Shift.y -= 95.0f * (1.0f - beast_Ease(p, 0.0f, 0.8f));
        P.Pitch("head", -25.0f * beast_Bump(p));
        P.Pitch("BoneJaw", 25.0f * beast_Bump(p));
        break;
    case ANIMKIT_B_STRIKE:
    {
        // A whip: the upper body drawn back, then lashed forward.
        const f32 Back = beast_Pulse(p, 0.0f, 0.3f, 0.45f), Lash = beast_Pulse(p, 0.35f, 0.55f, 1.0f);
        for (s32 k = 2; k < 6; k++)
            P.Pitch(s_EelSegments[k], -12.0f * Back + 20.0f * Lash);
        P.Pitch("BoneJaw", 35.0f * Lash);
        break;
    }
    case ANIMKIT_B_LUNGE:
    {
        // Strikes out at what is ahead, the jaw wide, and draws back.
        const f32 s = beast_Pulse(p, 0.1f, 0.5f, 1.0f);
        for (s32 k = 0; k < 6; k++)
            P.Pitch(s_EelSegments[k], 13.0f * s);
        P.Pitch("head", -25.0f * s);
        P.Pitch("BoneJaw", 40.0f * s);
        break;
    }
    case ANIMKIT_B_FLINCH:
        for (s32 k = 2; k < 6; k++)
            P.Pitch(s_EelSegments[k], -9.0f * beast_Bump(p));
        break;
    case ANIMKIT_B_DIE:
    {
        const f32 t = beast_Ease(p, 0.0f, 0.8f);
        for (s32 k = 0; k < 6; k++)
            P.Pitch(s_EelSegments[k], 16.0f * t);
        P.Shift.y -= 40.0f * t;
        break;
    }
    default: break;
    }
}

//------------------------------------------------------------------ the wisp

void beast_PoseWisp(beast_pose& P, animkit_beast_motion M, f32 p)
{
    const bool bFly = M == ANIMKIT_B_FLY || M == ANIMKIT_B_WALK || M == ANIMKIT_B_RUN;
    const f32 Cycles = bFly ? 2.0f : 1.0f;
    P.Shift.y += (bFly ? 2.0f : 5.0f) * beast_Wave(p, Cycles);
    P.Yaw("body", 360.0f * p);
    const char* const Tail[3] = {"tail1", "tail2", "tail3"};
    for (s32 k = 0; k < 3; k++)
    {
        P.Yaw(Tail[k], (bFly ? 18.0f : 12.0f) * beast_Wave(p, Cycles, 0.2f * k));
        P.Pitch(Tail[k], bFly ? -8.0f : 6.0f * beast_Wave(p, Cycles, 0.2f * k + 0.25f));
    }
    if (M == ANIMKIT_B_FLINCH)
    {
        P.Shift.y += 8.0f * beast_Bump(p);
        P.Pitch("tail1", 40.0f * beast_Bump(p));
    }
}

//------------------------------------------------------------------ posing a clip

void beast_Pose(animw_group& G, s32 iAnim, animkit_shape Shape, animkit_beast_motion Motion)
{
    animw_anim& A = G.Anims[static_cast<size_t>(iAnim)];
    const size_t nBones = G.Bones.size(), nChannels = static_cast<size_t>(G.Channels(A));
    for (s32 f = 0; f < A.nFrames; f++)
    {
        const f32 p = A.nFrames > 1 ? static_cast<f32>(f) / static_cast<f32>(A.nFrames - 1) : 0.0f;
        beast_pose P(G);
        switch (Shape)
        {
        case ANIMKIT_SHAPE_BAT: beast_PoseBat(P, Motion, p); break;
        case ANIMKIT_SHAPE_BIRD: beast_PoseBird(P, Motion, p); break;
        case ANIMKIT_SHAPE_SPIDER: beast_PoseSpider(P, Motion, p); break;
        case ANIMKIT_SHAPE_EEL: beast_PoseEel(P, Motion, p); break;
        case ANIMKIT_SHAPE_WISP: beast_PoseWisp(P, Motion, p); break;
        default: break;
        }
        animw_key* pKeys = &A.Keys[static_cast<size_t>(f) * nChannels];
        // Every bone but the root starts again from its bind pose: the kit's
        // generic swings (an arm, a jaw, legs by name) give way to the shape's own.
        for (size_t b = 1; b < nBones; b++)
        {
            pKeys[b].Rotation = G.Bones[b].Rotation * P.Turn[b];
            pKeys[b].Translation = G.Bones[b].Translation;
            pKeys[b].Scale = G.Bones[b].Scale;
        }
        pKeys[0].Translation += P.Shift;
    }
}
} // namespace

void animkit_ShapeSkeleton(animw_group& G, animkit_shape Shape, const char* pName)
{
    switch (Shape)
    {
    case ANIMKIT_SHAPE_FOURLEGS: animkit_Creature(G, pName); G.Anims.clear(); break;
    case ANIMKIT_SHAPE_DRAGON: animkit_Dragon(G, pName); G.Anims.clear(); break;
    case ANIMKIT_SHAPE_HUMANOID: animkit_Humanoid(G, pName); break;
    case ANIMKIT_SHAPE_BAT: beast_Build(G, pName, s_Bat, sizeof(s_Bat) / sizeof(s_Bat[0])); break;
    case ANIMKIT_SHAPE_BIRD: beast_Build(G, pName, s_Bird, sizeof(s_Bird) / sizeof(s_Bird[0])); break;
    case ANIMKIT_SHAPE_SPIDER: beast_Spider(G, pName); break;
    case ANIMKIT_SHAPE_EEL: beast_Build(G, pName, s_Eel, sizeof(s_Eel) / sizeof(s_Eel[0])); break;
    case ANIMKIT_SHAPE_WISP: beast_Build(G, pName, s_Wisp, sizeof(s_Wisp) / sizeof(s_Wisp[0])); break;
    }
}

s32 animkit_ShapeClip(animw_group& G, animkit_shape Shape, const char* pName, animkit_kind Kind, s32 nFrames,
                      f32 Amount, animkit_beast_motion Motion)
{
    const s32 i = animkit_AddAnim(G, pName, Kind, nFrames, 30, Amount);
    const bool bOwnShape = Shape != ANIMKIT_SHAPE_FOURLEGS && Shape != ANIMKIT_SHAPE_HUMANOID &&
                           Shape != ANIMKIT_SHAPE_DRAGON;
    if (bOwnShape && Motion != ANIMKIT_B_NONE)
        beast_Pose(G, i, Shape, Motion);
    return i;
}
