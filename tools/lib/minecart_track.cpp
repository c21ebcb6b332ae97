/*
 * Builds the mine-cart root-motion group from five lever points. Junction positions are worked
 * back from the levers, each leg between two junctions becomes a dense polyline, and each polyline
 * is resampled at constant speed into keys, once reversed and once forward. Events are attached
 * last, because they address sections by their index in the finished group. The start and end
 * queries read the generated keys, so they agree with what is written.
 */
#include "minecart_track.h"

#include "q_math.h"
#include "q_matrix.h"

#include <algorithm>
#include <cmath>

namespace
{
// The switches' lever points (centimetres), in switch order.
const vector3 s_McTrackLevers[5] = {
    vector3(-2608.7f, -853.262f, -5556.74f), vector3(-4946.68f, -1054.33f, -5015.49f),
    vector3(-2009.73f, -1453.5f, -4097.52f), vector3(-3003.32f, -1712.49f, -1524.41f),
    vector3(-649.0f, -1712.0f, -975.0f)};

// A fork's junction: the cart rides in along Approach; its flipper point
// (400 ahead, 300 to the side, 100 up) crosses the lever 600 cm before it.
vector3 mctrack_Fork(s32 Switch, const vector3& Approach)
{
    // Approach turned a quarter in the ground plane; riding along -Z gives a side of +X. Approach
    // must be a level unit vector for the offsets to be centimetres.
    const vector3 Side(-Approach.z, 0.0f, Approach.x);
    const vector3& L = s_McTrackLevers[Switch];
    // At 600 before the junction the flipper's offsets cancel: 200 - 600 + 400 ahead and -300 +
    // 300 sideways. In height it passes 50 above the lever point (-50 + 100).
    return vector3(L.x, L.y - 50.0f, L.z) + Approach * 200.0f - Side * 300.0f;
}

struct mctrack_leg
{
    s32 From, To;       // junctions
    vector3 Out, In;    // heading when leaving and when arriving
};

enum
{
    MCJ_S,
    MCJ_J1,
    MCJ_A,
    MCJ_B,
    MCJ_C,
    MCJ_D,
    MCJ_E,
    MCJ_F,
    MCJ_COUNT
};

const vector3 X(1.0f, 0.0f, 0.0f), NX(-1.0f, 0.0f, 0.0f), NZ(0.0f, 0.0f, -1.0f);

// J must hold MCJ_COUNT entries. The forks come first because S, E and F are dead ends placed
// 2,500 cm from J1, D and C.
void mctrack_Junctions(vector3* J)
{
    J[MCJ_J1] = mctrack_Fork(0, NZ);
    J[MCJ_B] = mctrack_Fork(1, NX);
    J[MCJ_A] = mctrack_Fork(2, X);
    J[MCJ_C] = mctrack_Fork(3, NX);
    J[MCJ_D] = mctrack_Fork(4, X);
    J[MCJ_S] = J[MCJ_J1] + vector3(0.0f, 300.0f, 2500.0f);
    J[MCJ_E] = J[MCJ_D] + vector3(2500.0f, 0.0f, 0.0f);
    J[MCJ_F] = J[MCJ_C] - vector3(2500.0f, 0.0f, 0.0f);
}

// The "f" run of each pair (1, 2, 31, 32, 4, 5, 6, 7, 8); "b" runs it back.
const mctrack_leg s_McTrackLegs[9] = {
    {MCJ_S, MCJ_J1, NZ, NZ}, {MCJ_J1, MCJ_A, NZ, NX}, {MCJ_C, MCJ_D, X, X},  {MCJ_D, MCJ_A, X, NX}, {MCJ_B, MCJ_C, NX, X},
    {MCJ_A, MCJ_B, NX, NX},  {MCJ_J1, MCJ_B, NZ, X},  {MCJ_F, MCJ_C, X, X},   {MCJ_D, MCJ_E, X, X},
};
// Parallel to the leg table: entry i names sections 2i (back) and 2i + 1 (forward).
const char* const s_McTrackNames[9] = {"1", "2", "31", "32", "4", "5", "6", "7", "8"};

// Cubic Hermite curve: u = 0 gives P0 with tangent T0, u = 1 gives P1 with tangent T1, so it joins
// the straight runs without a kink.
vector3 mctrack_Hermite(const vector3& P0, const vector3& T0, const vector3& P1, const vector3& T1, f32 u)
{
    const f32 u2 = u * u, u3 = u2 * u;
    return P0 * (2 * u3 - 3 * u2 + 1) + T0 * (u3 - 2 * u2 + u) + P1 * (-2 * u3 + 3 * u2) + T1 * (u3 - u2);
}

// The leg as a dense polyline: straight out, a curve, a straight run of
// 1,400 cm into the junction (where the lever is passed).
std::vector<vector3> mctrack_Polyline(const mctrack_leg& L, const vector3* J)
{
    const vector3 A = J[L.From], B = J[L.To];
    const vector3 A1 = A + L.Out * 400.0f, B1 = B - L.In * 1400.0f;
    // Tangents grow with the gap but never drop below 1,200: a gap of 3,000 gives 3,600, a gap of
    // 500 gives 1,200.
    const f32 k = std::max((B1 - A1).Length(), 1000.0f) * 1.2f;
    std::vector<vector3> P;
    // This loop and the next stop short of their end point, which the following loop adds, so no
    // point is doubled. The last one includes B itself.
    for (s32 i = 0; i < 8; i++)
        P.push_back(A + (A1 - A) * (f32(i) / 8.0f));
    for (s32 i = 0; i < 400; i++)
        P.push_back(mctrack_Hermite(A1, L.Out * k, B1, L.In * k, f32(i) / 400.0f));
    for (s32 i = 0; i <= 28; i++)
        P.push_back(B1 + (B - B1) * (f32(i) / 28.0f));
    return P;
}

animw_key mctrack_Key(const vector3& At, const vector3& Heading)
{
    // Yaw alone, zero along +Z; the heading's height is ignored, so the cart stays level on
    // slopes.
    matrix4 M;
    M.Setup(radian3(0.0f, q_atan2(Heading.x, Heading.z), 0.0f));
    animw_key K;
    K.Rotation = M.GetQuaternion();
    K.Translation = At;
    return K;
}

// P needs at least two points. S holds the distance travelled up to each point, which lets frames
// be spaced evenly by length rather than by point.
animw_anim mctrack_Anim(const std::string& Name, std::vector<vector3> P)
{
    std::vector<f32> S(P.size(), 0.0f);
    for (size_t i = 1; i < P.size(); i++)
        S[i] = S[i - 1] + (P[i] - P[i - 1]).Length();
    const f32 Len = S.back();
    animw_anim A;
    A.Name = Name;
    A.Fps = 30;
    // A run of 2,400 cm takes 2 s, so 60 steps and 61 keys. The minimum of two keeps the division
    // by nFrames - 1 valid.
    A.nFrames = std::max(2, s32(std::lround(Len / MCTRACK_SPEED * 30.0f)) + 1);
    A.Static.assign(1, 0);
    size_t j = 1;
    for (s32 f = 0; f < A.nFrames; f++)
    {
        const f32 s = Len * f32(f) / f32(A.nFrames - 1);
        // The distance never decreases from frame to frame, so j carries on from the last segment;
        // the size test holds it on the final one.
        while (j + 1 < P.size() && S[j] < s)
            j++;
        const f32 Seg = S[j] - S[j - 1];
        const f32 t = Seg > 0.0f ? std::clamp((s - S[j - 1]) / Seg, 0.0f, 1.0f) : 0.0f;
        A.Keys.push_back(mctrack_Key(P[j - 1] + (P[j] - P[j - 1]) * t, P[j] - P[j - 1]));
    }
    return A;
}
} // namespace

const std::vector<mctrack_event>& mctrack_Events()
{
    // Sparks (11 to 14) at the start of 1F, 5F, 31F and 4F; 2F leaves the rails
    // for a moment (15); 1F and 6F squeal (16) before their forks.
    static const std::vector<mctrack_event> s_Events = {
        {1, 6, 30, 11},  {11, 4, 24, 12}, {5, 4, 24, 13}, {9, 4, 24, 14},
        {3, 20, 32, 15}, {1, 44, 54, 16}, {13, 10, 20, 16},
    };
    return s_Events;
}

animw_group mctrack_Group()
{
    vector3 J[MCJ_COUNT];
    mctrack_Junctions(J);
    animw_group G;
    G.Name = "MineCartRideAnims";
    animw_bone Root;
    Root.Name = "root";
    G.Bones.push_back(Root);
    // Index order: 1B, 1F, 2B, 2F, 31B, 31F, ... 8B, 8F.
    for (s32 i = 0; i < 9; i++)
    {
        std::vector<vector3> P = mctrack_Polyline(s_McTrackLegs[i], J);
        // Reversing the points also turns the keys' headings, so the cart faces its travel on the
        // way back.
        std::vector<vector3> Back(P.rbegin(), P.rend());
        G.Anims.push_back(mctrack_Anim(std::string("mine_cart_") + s_McTrackNames[i] + "b", Back));
        G.Anims.push_back(mctrack_Anim(std::string("mine_cart_") + s_McTrackNames[i] + "f", P));
    }
    for (const mctrack_event& E : mctrack_Events())
    {
        animw_anim& A = G.Anims[size_t(E.Section)];
        animw_event Ev;
        Ev.Type = "MineCart";
        Ev.Name = E.Kind == 15 ? "Airborne" : E.Kind == 16 ? "Squeal" : "Sparks";
        // The last frame is cut to the section's end, since section lengths follow from the lever
        // positions.
        Ev.Ints = {E.First, std::min(E.Last, A.nFrames - 1), 0, E.Kind};
        Ev.Vectors = {vector3(0.0f, 10.0f, 0.0f)};
        A.Events.push_back(Ev);
    }
    return G;
}

bool mctrack_Write(std::vector<u8>& Out, std::string& Error) { return animw_Write(mctrack_Group(), Out, Error); }

vector3 mctrack_SectionStart(s32 Section)
{
    // Built on the first call and kept, so later queries cost a lookup.
    static const animw_group s_G = mctrack_Group();
    return (Section >= 0 && Section < MCTRACK_SECTIONS) ? s_G.Anims[size_t(Section)].Keys.front().Translation
                                                        : vector3(0.0f, 0.0f, 0.0f);
}

vector3 mctrack_SectionEnd(s32 Section)
{
    static const animw_group s_G = mctrack_Group();
    return (Section >= 0 && Section < MCTRACK_SECTIONS) ? s_G.Anims[size_t(Section)].Keys.back().Translation
                                                        : vector3(0.0f, 0.0f, 0.0f);
}

vector3 mctrack_LeverPoint(s32 Switch)
{
    return (Switch >= 0 && Switch < 5) ? s_McTrackLevers[Switch] : vector3(0.0f, 0.0f, 0.0f);
}
