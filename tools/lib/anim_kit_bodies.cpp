// The creature kinds' bodies and their palette textures (see anim_kit_beasts.h).
#include "anim_kit_beasts.h"

#include "anim_kit_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// The palette's cells (4 x 4, row-major from the top left).
enum body_cell
{
    BODY_OWN,     // the creature's own colour
    BODY_LIGHT,   // half-way from it to white
    BODY_DARK,    // a little over half of it
    BODY_PALE,    // cream: pale skin, white fur, an apron
    BODY_BLACK,   // eyes, a badger's face
    BODY_YELLOW,  // beaks, a chicken's legs
    BODY_RED,     // a comb, a mouth, a crest
    BODY_IVORY,   // tusks, teeth, horns, fangs, bones
    BODY_METAL,   // helmets, breastplates, a crown
    BODY_LEATHER, // a quiver, a belt, a hat, a pole
    BODY_STRAW,   // straw, blond hair
    BODY_GLOW,    // glowing eyes and the wisp's light
    BODY_GREEN,
    BODY_BLUE,
    BODY_STONE,   // rock plates
    BODY_BLOOD,   // dark red
};
const u32 s_BodyAccents[16] = {0,         0,         0,         0xE8E2D0u, 0x141014u, 0xE8B020u, 0xC02018u, 0xE6DAB4u,
                               0x9AA2AAu, 0x6A4424u, 0xD8C060u, 0xFFF2A0u, 0x3C6E2Cu, 0x2C4C8Cu, 0x747068u, 0x6A1410u};

u32 body_Mix(u32 a, u32 b, f32 t)
{
    u32 Out = 0;
    for (s32 Shift = 0; Shift <= 16; Shift += 8)
    {
        const f32 ca = static_cast<f32>((a >> Shift) & 0xFF), cb = static_cast<f32>((b >> Shift) & 0xFF);
        Out |= static_cast<u32>(ca + (cb - ca) * t + 0.5f) << Shift;
    }
    return Out;
}

// Both sides of a body: Fn(s) with s = 1 for the left (+x) side and -1 for the right.
template <class FN> void body_Sides(FN Fn)
{
    Fn(1.0f);
    Fn(-1.0f);
}
const char* body_Side(f32 s, const char* pLeft, const char* pRight) { return s > 0.0f ? pLeft : pRight; }

vector3 body_X(const vector3& v, f32 s) { return vector3(v.x * s, v.y, v.z); }

// A trunk of the creature's own colour round the bone "body" (Lo to Hi from
// it) with a paler belly under it.
void body_Belly(animkit_body& B, const vector3& Lo, const vector3& Hi, const vector3& BellyLo, const vector3& BellyHi)
{
    const vector3 Body = B.At("body");
    B.Paint(BODY_OWN);
    B.Box(Body + Lo, Body + Hi, "body");
    B.Paint(BODY_LIGHT);
    B.Box(Body + BellyLo, Body + BellyHi, "body");
}

// A humanoid's trunk in the current colour: a box round the pelvis bone
// (Lo to Hi from it) and a chest box whose heights run from the pelvis
// bone's (ChestLo.y over it) to the chest bone's (ChestHi.y over it).
void body_Trunk(animkit_body& B, const vector3& Lo, const vector3& Hi, const vector3& ChestLo, const vector3& ChestHi)
{
    const vector3 Pelvis = B.At("pelvis"), Chest = B.At("chest");
    B.Box(Pelvis + Lo, Pelvis + Hi, "pelvis");
    B.Box(vector3(ChestLo.x, Pelvis.y + ChestLo.y, ChestLo.z), vector3(ChestHi.x, Chest.y + ChestHi.y, ChestHi.z), "chest");
}

// A pair of eyes on the head bone At: Apart to each side of the middle,
// 2 x Half wide, from Bottom to Top over the bone, one deep from Front.
void body_Eyes(animkit_body& B, const vector3& At, f32 Apart, f32 Half, f32 Bottom, f32 Top, f32 Front)
{
    body_Sides([&](f32 s) {
        B.Box(At + vector3(s * Apart - Half, Bottom, Front), At + vector3(s * Apart + Half, Top, Front + 1.0f), "head");
    });
}

//------------------------------------------------------------------ four legs

// Legs from the ground up to their bones, Pad thick, with paws.
void body_FourLegs(animkit_body& B, f32 Pad, f32 Top, s32 PawCell)
{
    for (const char* p : {"fl_leg", "fr_leg", "bl_leg", "br_leg"})
    {
        const vector3 L = B.At(p);
        B.Paint(BODY_DARK);
        B.Box(vector3(L.x - Pad, 3, L.z - Pad), vector3(L.x + Pad, std::min(L.y, Top), L.z + Pad), p);
        B.Paint(PawCell);
        B.Box(vector3(L.x - Pad - 1, 0, L.z - Pad - 1), vector3(L.x + Pad + 1, 4, L.z + Pad + 3), p);
    }
}

void body_Badger(animkit_body& B, bool bGuardian)
{
    const vector3 Body = B.At("body"), Head = B.At("head"), Jaw = B.At("BoneJaw");
    // A low, wide barrel of a body with a paler belly.
    body_Belly(B, vector3(-17, -14, -26), vector3(17, 9, 24), vector3(-13, -16, -20), vector3(13, -12, 18));
    // A wedge of a head, black, a white stripe from the nose over the crown.
    B.Paint(BODY_BLACK);
    B.Box(Head + vector3(-9, -8, -8), Head + vector3(9, 5, 8), "head");
    B.Limb(Head + vector3(0, -3, 6), Head + vector3(0, -5, 17), 5.5f, 2.5f, "head");
    B.Paint(BODY_PALE);
    B.Box(Head + vector3(-2.5f, 5, -8), Head + vector3(2.5f, 6.5f, 12), "head");
    body_Sides([&](f32 s) {
        B.Box(Head + vector3(s > 0 ? 5 : -8, -1, -6), Head + vector3(s > 0 ? 8 : -5, 3, 4), "head");
        B.Paint(BODY_DARK);
        B.Box(Head + vector3(s * 6 - 2, 5, -7), Head + vector3(s * 6 + 2, 9, -3), "head");
        B.Paint(BODY_GLOW);
        B.Box(Head + vector3(s * 4 - 1.2f, 1, 7.5f), Head + vector3(s * 4 + 1.2f, 3, 8.5f), "head");
        B.Paint(BODY_PALE);
    });
    B.Paint(BODY_BLACK);
    B.Box(Jaw + vector3(-6, -4, -2), Jaw + vector3(6, 0, 10), "BoneJaw");
    B.Paint(BODY_DARK);
    B.Limb(B.At("BoneTail1"), B.At("BoneTail2"), 4, 2, "BoneTail1");
    body_FourLegs(B, 5.0f, 30.0f, BODY_BLACK);
    if (!bGuardian)
        return;
    // The guardian: rock plates along its back and flanks, tusks from the jaw.
    B.Paint(BODY_STONE);
    for (s32 i = 0; i < 4; i++)
    {
        const f32 z = -20.0f + 13.0f * i;
        B.Limb(Body + vector3(0, 8, z), Body + vector3(0, 20 - 2.0f * (i % 2), z - 4), 7, 2, "body");
        body_Sides([&](f32 s) { B.Limb(Body + vector3(s * 14, 2, z + 4), Body + vector3(s * 21, 10, z), 5, 1, "body"); });
    }
    B.Paint(BODY_IVORY);
    body_Sides([&](f32 s) { B.Limb(Jaw + vector3(s * 4, -1, 6), Jaw + vector3(s * 7, 9, 14), 1.8f, 0, "BoneJaw"); });
}

void body_Leaper(animkit_body& B)
{
    const vector3 Head = B.At("head"), Jaw = B.At("BoneJaw");
    // A squat, wide body sitting up at the front, a paler throat and belly.
    body_Belly(B, vector3(-16, -18, -22), vector3(16, 4, 14), vector3(-12, -20, -16), vector3(12, -16, 12));
    // A wide flat head with a wide mouth and two bulging eyes on top.
    B.Paint(BODY_OWN);
    B.Box(Head + vector3(-17, -6, -10), Head + vector3(17, 3, 12), "head");
    B.Paint(BODY_RED);
    B.Box(Head + vector3(-16, -6.5f, 8), Head + vector3(16, -5, 12.5f), "head");
    B.Paint(BODY_LIGHT);
    B.Box(Jaw + vector3(-16, -6, -8), Jaw + vector3(16, -2, 8), "BoneJaw");
    body_Sides([&](f32 s) {
        B.Paint(BODY_PALE);
        B.Box(Head + vector3(s * 10 - 4, 2, -4), Head + vector3(s * 10 + 4, 9, 3), "head");
        B.Paint(BODY_BLACK);
        B.Box(Head + vector3(s * 10 - 2, 4, 2.5f), Head + vector3(s * 10 + 2, 8, 3.5f), "head");
        // Long hind legs folded at its sides: a fat thigh, a long webbed foot.
        const vector3 Hind = B.At(body_Side(s, "bl_leg", "br_leg"));
        B.Paint(BODY_OWN);
        B.Box(vector3(Hind.x + s * 2 - 7, 8, Hind.z - 16), vector3(Hind.x + s * 2 + 7, 32, Hind.z + 8),
              body_Side(s, "bl_leg", "br_leg"));
        B.Paint(BODY_DARK);
        B.Box(vector3(Hind.x + s * 4 - 6, 0, Hind.z - 20), vector3(Hind.x + s * 4 + 6, 4, Hind.z + 10),
              body_Side(s, "bl_leg", "br_leg"));
        // Thin front legs.
        const vector3 Fore = B.At(body_Side(s, "fl_leg", "fr_leg"));
        B.Box(vector3(Fore.x - 2.5f, 3, Fore.z - 2.5f), vector3(Fore.x + 2.5f, 26, Fore.z + 2.5f),
              body_Side(s, "fl_leg", "fr_leg"));
        B.Box(vector3(Fore.x - 4, 0, Fore.z - 3), vector3(Fore.x + 4, 3, Fore.z + 6), body_Side(s, "fl_leg", "fr_leg"));
    });
}

//------------------------------------------------------------------ wings

void body_Bat(animkit_body& B)
{
    const vector3 Body = B.At("body"), Head = B.At("head"), Jaw = B.At("BoneJaw");
    B.Paint(BODY_OWN);
    B.Box(Body + vector3(-5, -5, -9), Body + vector3(5, 5, 8), "body");
    B.Box(Head + vector3(-4, -3, -3), Head + vector3(4, 4, 5), "head");
    B.Paint(BODY_DARK);
    B.Box(Jaw + vector3(-2.5f, -2, -1), Jaw + vector3(2.5f, 0.5f, 4), "BoneJaw");
    body_Sides([&](f32 s) {
        // Tall ears, red eyes, a fang.
        B.Paint(BODY_DARK);
        B.Limb(Head + vector3(s * 2.5f, 3, 0), Head + vector3(s * 5, 12, -2), 2.2f, 0, "head");
        B.Paint(BODY_RED);
        B.Box(Head + vector3(s * 2 - 0.8f, 1, 4.5f), Head + vector3(s * 2 + 0.8f, 2.5f, 5.5f), "head");
        B.Paint(BODY_IVORY);
        B.Limb(Jaw + vector3(s * 1.2f, 0.5f, 3), Jaw + vector3(s * 1.2f, -2.5f, 3.5f), 0.5f, 0, "head");
        // The wing: an arm to the elbow, a finger to the tip, and the
        // membrane from the flank to the trailing edge between them.
        const char* pArm = body_Side(s, "l_wing1", "r_wing1");
        const char* pHand = body_Side(s, "l_wing2", "r_wing2");
        const vector3 Shoulder = B.At(pArm), Elbow = B.At(pHand);
        const vector3 Tip = Elbow + body_X(vector3(23, 4, -3), s), Trail = Elbow + body_X(vector3(15, -1, -16), s);
        const vector3 Inner = Elbow + body_X(vector3(-2, -1, -14), s), Flank = Body + body_X(vector3(4, 0, -9), s);
        B.Paint(BODY_DARK);
        B.Limb(Shoulder, Elbow, 1.3f, 0.9f, pArm);
        B.Limb(Elbow, Tip, 0.9f, 0.3f, pHand);
        B.Paint(BODY_OWN);
        B.Quad(Shoulder, pArm, Elbow, pHand, Inner, pHand, Flank, "body");
        B.Tri(Elbow, pHand, Tip, pHand, Trail, pHand);
        B.Tri(Elbow, pHand, Trail, pHand, Inner, pHand);
        B.Paint(BODY_DARK);
        B.Box(B.At(body_Side(s, "l_foot", "r_foot")) + vector3(-1, -3, -1),
              B.At(body_Side(s, "l_foot", "r_foot")) + vector3(1, 0, 1.5f), body_Side(s, "l_foot", "r_foot"));
    });
}

void body_Bird(animkit_body& B, bool bCrow)
{
    const vector3 Body = B.At("body"), Neck = B.At("neck"), Head = B.At("head"), Beak = B.At("BoneJaw");
    const vector3 Tail = B.At("tail");
    B.Paint(BODY_OWN);
    if (bCrow)
        B.Box(Body + vector3(-5, -5, -11), Body + vector3(5, 6, 8), "body");
    else
    {
        B.Box(Body + vector3(-7, -7, -10), Body + vector3(7, 7, 10), "body");
        B.Box(Body + vector3(-6, -8, 3), Body + vector3(6, 4, 12), "body");
    }
    B.Limb(Neck + vector3(0, -3, -1), Head, bCrow ? 3.0f : 3.8f, bCrow ? 2.6f : 3.2f, "neck");
    B.Box(Head + vector3(-3.5f, -3, -3), Head + vector3(3.5f, 4, 4), "head");
    // The beak (its lower half on the jaw), the eyes; the chicken's comb and wattle.
    B.Paint(bCrow ? BODY_METAL : BODY_YELLOW);
    B.Limb(Beak + vector3(0, 0.5f, -2), Beak + vector3(0, 0, bCrow ? 7 : 4), 1.6f, 0.2f, "head");
    B.Limb(Beak + vector3(0, -1, -2), Beak + vector3(0, -1.2f, bCrow ? 5 : 3), 1.2f, 0.2f, "BoneJaw");
    body_Sides([&](f32 s) {
        B.Paint(BODY_BLACK);
        B.Box(Head + vector3(s * 3.5f - 0.6f, 0.5f, 0.5f), Head + vector3(s * 3.5f + 0.6f, 2, 2), "head");
    });
    if (!bCrow)
    {
        B.Paint(BODY_RED);
        for (s32 i = 0; i < 3; i++)
            B.Box(Head + vector3(-1, 4, -2.0f + 2.0f * i), Head + vector3(1, 7.5f + (i == 1 ? 1.5f : 0.0f), 0.0f + 2.0f * i),
                  "head");
        B.Box(Beak + vector3(-1, -6, -2), Beak + vector3(1, -2, 0.5f), "BoneJaw");
    }
    // The folded wings along its sides, a tail of feathers.
    body_Sides([&](f32 s) {
        const char* pWing = body_Side(s, "l_wing", "r_wing");
        const vector3 W = B.At(pWing);
        B.Paint(bCrow ? BODY_DARK : BODY_LIGHT);
        B.Box(vector3(W.x + s * 0.5f - 1.1f, W.y - 8, W.z - (bCrow ? 21 : 13)),
              vector3(W.x + s * 0.5f + 1.1f, W.y + 3, W.z + 2), pWing);
    });
    B.Paint(bCrow ? BODY_DARK : BODY_OWN);
    if (bCrow)
        B.Box(Tail + vector3(-4, -1.5f, -16), Tail + vector3(4, 1.5f, 1), "tail");
    else
        body_Sides([&](f32 s) { B.Limb(Tail, Tail + vector3(s * 2.5f, 11, -6), 3.5f, 1.0f, "tail"); });
    // Thin legs and three toes forward, one back.
    body_Sides([&](f32 s) {
        const char* pShank = body_Side(s, "l_shank", "r_shank");
        const char* pClaw = body_Side(s, "l_claw", "r_claw");
        const vector3 Hip = B.At(pShank), Foot = B.At(pClaw);
        B.Paint(bCrow ? BODY_BLACK : BODY_YELLOW);
        B.Limb(Hip + vector3(0, -1, 0), Foot, 1.1f, 0.8f, pShank);
        const vector3 Sole = Foot + vector3(0, -5.5f, 0);
        for (f32 Spread : {-2.5f, 0.0f, 2.5f})
            B.Limb(Foot, Sole + vector3(Spread, 0, 5), 0.6f, 0.4f, pClaw);
        B.Limb(Foot, Sole + vector3(0, 0, -3), 0.6f, 0.4f, pClaw);
    });
}

//------------------------------------------------------------------ eight legs, a long body, a glow

void body_Spider(animkit_body& B)
{
    const vector3 Body = B.At("body"), Belly = B.At("abdomen"), Head = B.At("head"), Jaw = B.At("BoneJaw");
    B.Paint(BODY_OWN);
    B.Box(Body + vector3(-6, -5, -5), Body + vector3(6, 4, 7), "body");
    B.Box(Belly + vector3(-9, -6, -18), Belly + vector3(9, 10, 2), "abdomen");
    B.Paint(BODY_DARK);
    B.Box(Belly + vector3(-4, 10, -14), Belly + vector3(4, 11, -2), "abdomen");
    B.Paint(BODY_RED);
    B.Box(Belly + vector3(-2, 10.5f, -11), Belly + vector3(2, 11.5f, -5), "abdomen");
    B.Paint(BODY_OWN);
    B.Box(Head + vector3(-4, -4, -1), Head + vector3(4, 2.5f, 4), "head");
    // Eight small eyes in two rows, fangs on the jaw.
    B.Paint(BODY_GLOW);
    for (s32 i = 0; i < 4; i++)
        for (s32 Row = 0; Row < 2; Row++)
        {
            const f32 x = -2.4f + 1.6f * i;
            B.Box(Head + vector3(x - 0.5f, 0.2f - 1.6f * Row, 4), Head + vector3(x + 0.5f, 1.2f - 1.6f * Row, 4.6f), "head");
        }
    B.Paint(BODY_IVORY);
    body_Sides([&](f32 s) { B.Limb(Jaw + vector3(s * 1.5f, 0, 0), Jaw + vector3(s * 1.0f, -5, 2.5f), 1.1f, 0, "BoneJaw"); });
    // The legs: hip to knee rising, knee to a foot on the ground.
    char Hip[8], Knee[8];
    for (s32 i = 0; i < 4; i++)
        body_Sides([&](f32 s) {
            std::snprintf(Hip, sizeof(Hip), "%c_hip%d", s > 0 ? 'l' : 'r', i);
            std::snprintf(Knee, sizeof(Knee), "%c_knee%d", s > 0 ? 'l' : 'r', i);
            const vector3 H = B.At(Hip), K = B.At(Knee);
            const vector3 Foot = K + vector3(11.0f * s, -K.y + 0.5f, (K.z - H.z) * 1.2f);
            B.Paint(BODY_DARK);
            B.Limb(H, K, 1.7f, 1.3f, Hip);
            B.Limb(K, Foot, 1.3f, 0.5f, Knee);
            B.Paint(BODY_OWN);
            B.Box(K - vector3(1.6f, 1.6f, 1.6f), K + vector3(1.6f, 1.6f, 1.6f), Knee);
        });
}

void body_Eel(animkit_body& B)
{
    static const char* const s_Segs[7] = {"seg1", "seg2", "seg3", "seg4", "seg5", "seg6", "head"};
    static const f32 s_Radius[7] = {8.5f, 8.0f, 7.5f, 7.0f, 6.5f, 6.0f, 5.5f};
    for (s32 k = 0; k < 6; k++)
    {
        const vector3 A = k == 0 ? B.At("seg1") + vector3(0, -25, 0) : B.At(s_Segs[k]);
        const vector3 C = B.At(s_Segs[k + 1]);
        B.Paint(BODY_OWN);
        B.Limb(A, C, s_Radius[k], s_Radius[k + 1], s_Segs[k]);
        // A pale belly down its front, a dark fin down its back.
        B.Paint(BODY_LIGHT);
        B.Limb(A + vector3(0, 0, s_Radius[k] - 2.5f), C + vector3(0, 0, s_Radius[k + 1] - 2.5f), 3.5f, 3.2f, s_Segs[k]);
        B.Paint(BODY_DARK);
        B.Quad(A + vector3(0, 0, -s_Radius[k] + 1), s_Segs[k], C + vector3(0, 0, -s_Radius[k + 1] + 1), s_Segs[k + 1],
               C + vector3(0, 1, -s_Radius[k + 1] - 6), s_Segs[k + 1], A + vector3(0, 1, -s_Radius[k] - 6), s_Segs[k]);
    }
    const vector3 Head = B.At("head"), Jaw = B.At("BoneJaw");
    B.Paint(BODY_OWN);
    B.Box(Head + vector3(-6, -3, -5), Head + vector3(6, 5, 12), "head");
    B.Paint(BODY_DARK);
    B.Box(Head + vector3(-4, 5, -4), Head + vector3(4, 6.5f, 9), "head");
    B.Paint(BODY_LIGHT);
    B.Box(Jaw + vector3(-5, -3, -3), Jaw + vector3(5, 0, 9), "BoneJaw");
    B.Paint(BODY_IVORY);
    for (s32 i = 0; i < 4; i++)
    {
        const f32 x = -3.6f + 2.4f * i;
        B.Limb(Head + vector3(x, -3, 10), Head + vector3(x, -5.5f, 10.5f), 0.7f, 0, "head");
    }
    body_Sides([&](f32 s) {
        B.Paint(BODY_GLOW);
        B.Box(Head + vector3(s * 6 - 0.8f, 1, 4), Head + vector3(s * 6 + 0.8f, 3.5f, 7), "head");
    });
}

void body_Wisp(animkit_body& B)
{
    const vector3 Core = B.At("body");
    B.Paint(BODY_LIGHT);
    B.Box(Core + vector3(-13, -13, -13), Core + vector3(13, 13, 13), "body");
    B.Paint(BODY_GLOW);
    B.Box(Core + vector3(-18, -9, -9), Core + vector3(18, 9, 9), "body");
    B.Box(Core + vector3(-9, -18, -9), Core + vector3(9, 18, 9), "body");
    B.Box(Core + vector3(-9, -9, -18), Core + vector3(9, 9, 18), "body");
    B.Paint(BODY_LIGHT);
    B.Limb(Core + vector3(0, 0, -10), B.At("tail1"), 10.0f, 8.0f, "body");
    B.Limb(B.At("tail1"), B.At("tail2"), 8.0f, 5.5f, "tail1");
    B.Limb(B.At("tail2"), B.At("tail3"), 5.5f, 3.0f, "tail2");
    B.Paint(BODY_OWN);
    B.Limb(B.At("tail3"), B.At("tail3") + vector3(0, -2, -14), 3.0f, 0, "tail3");
}

//------------------------------------------------------------------ the dragon

void body_Dragon(animkit_body& B)
{
    const vector3 Body = B.At("body"), Head = B.At("head");
    body_Belly(B, vector3(-14, -10, -24), vector3(14, 12, 22), vector3(-10, -12, -18), vector3(10, -8, 18));
    B.Paint(BODY_OWN);
    B.Box(Head + vector3(-9, -6, -4), Head + vector3(9, 9, 16), "head");
    B.Box(B.At("BoneJaw") + vector3(-7, -4, 0), B.At("BoneJaw") + vector3(7, 0, 12), "BoneJaw");
    for (const char* p : {"EyelidULNub", "EyelidURNub"})
        B.Box(B.At(p) + vector3(-2, -1, -1), B.At(p) + vector3(2, 2, 2), "head");
    B.Segment("neck", "head", 7);
    char From[16], To[16];
    for (s32 i = 1; i < 12; i++)
    {
        std::snprintf(From, sizeof(From), "BoneTail%d", i);
        std::snprintf(To, sizeof(To), "BoneTail%d", i + 1);
        B.Segment(From, To, i < 4 ? 5.0f : (i < 8 ? 3.5f : 2.0f));
    }
    for (const char* p : {"fl_leg", "fr_leg", "bl_leg", "br_leg"})
        B.Box(vector3(B.At(p).x - 4, 0, B.At(p).z - 4), vector3(B.At(p).x + 4, B.At(p).y, B.At(p).z + 4), p);
    // Horns swept back, spines along the back, the jaw's teeth.
    B.Paint(BODY_IVORY);
    body_Sides([&](f32 s) { B.Limb(Head + vector3(s * 5, 8, 0), Head + vector3(s * 9, 15, -12), 2.0f, 0, "head"); });
    for (s32 i = 0; i < 4; i++)
        B.Limb(Body + vector3(0, 11, 14.0f - 11.0f * i), Body + vector3(0, 18, 10.0f - 11.0f * i), 2.5f, 0, "body");
    for (s32 i = 0; i < 3; i++)
        B.Limb(Head + vector3(-4.0f + 4.0f * i, -5, 15), Head + vector3(-4.0f + 4.0f * i, -8, 15.5f), 0.9f, 0, "head");
    // The wings, folded over its back: the arm up to the elbow, the finger
    // back to the tip, the membrane down to the flank.
    body_Sides([&](f32 s) {
        const char* pArm = body_Side(s, "l_wing1", "r_wing1");
        const char* pHand = body_Side(s, "l_wing2", "r_wing2");
        const vector3 Shoulder = B.At(pArm), Elbow = B.At(pHand);
        const vector3 Tip = Elbow + body_X(vector3(-3, -6, -34), s), Mid = Elbow + body_X(vector3(2, -4, -18), s);
        const vector3 Flank = Body + body_X(vector3(13, 6, -26), s), Fore = Body + body_X(vector3(13, 7, 4), s);
        B.Paint(BODY_DARK);
        B.Limb(Shoulder, Elbow, 2.2f, 1.5f, pArm);
        B.Limb(Elbow, Tip, 1.5f, 0.4f, pHand);
        B.Paint(BODY_BLOOD);
        B.Quad(Shoulder, pArm, Elbow, pHand, Mid, pHand, Fore, "body");
        B.Quad(Fore, "body", Mid, pHand, Tip, pHand, Flank, "body");
    });
}

//------------------------------------------------------------------ humanoids

// The guard's own hunched shape (the hamlet's goblin guard).
void body_Goblin(animkit_body& B)
{
    const vector3 Head = B.At("head");
    // A broad, hunched trunk leaning forward over the pelvis.
    body_Trunk(B, vector3(-18, -12, -12), vector3(18, 12, 12), vector3(-24, 8, -10), vector3(24, 18, 18));
    // A wide head thrust forward, with two long ears sticking out sideways.
    B.Box(Head + vector3(-14, -6, -6), Head + vector3(14, 16, 20), "head");
    B.Box(Head + vector3(-30, 6, 0), Head + vector3(-14, 11, 6), "head");
    B.Box(Head + vector3(14, 6, 0), Head + vector3(30, 11, 6), "head");
    // Thick limbs: a box on each segment from a bone to its child.
    const struct
    {
        const char *pFrom, *pTo;
        f32 Pad;
    } Segments[] = {
        {"l_upperarm", "l_forearm", 8}, {"l_forearm", "l_hand", 7}, {"r_upperarm", "r_forearm", 8},
        {"r_forearm", "r_hand", 7},     {"l_thigh", "l_calf", 10},  {"l_calf", "l_foot", 8},
        {"r_thigh", "r_calf", 10},      {"r_calf", "r_foot", 8},
    };
    for (const auto& S : Segments)
        B.Segment(S.pFrom, S.pTo, S.Pad);
    // Big fists and flat feet.
    for (const char* p : {"l_hand", "r_hand"})
        B.Box(B.At(p) + vector3(-8, -8, -8), B.At(p) + vector3(8, 8, 8), p);
    for (const char* p : {"l_foot", "r_foot"})
        B.Box(vector3(B.At(p).x - 8, 0, -8), vector3(B.At(p).x + 8, 8, 18), p);
}

// The proportions of a humanoid built from limbs along its bones.
struct body_build
{
    f32 Arm, Forearm, Hand, Thigh, Calf; // limb radii
    s32 SkinCell, ClothCell, LegCell;
    f32 FootLen;
};

void body_Limbs(animkit_body& B, const body_build& K)
{
    body_Sides([&](f32 s) {
        const char* pUpper = body_Side(s, "l_upperarm", "r_upperarm");
        const char* pFore = body_Side(s, "l_forearm", "r_forearm");
        const char* pHand = body_Side(s, "l_hand", "r_hand");
        const char* pThigh = body_Side(s, "l_thigh", "r_thigh");
        const char* pCalf = body_Side(s, "l_calf", "r_calf");
        const char* pFoot = body_Side(s, "l_foot", "r_foot");
        B.Paint(K.ClothCell);
        B.Limb(B.At(pUpper), B.At(pFore), K.Arm, K.Arm * 0.9f, pUpper);
        B.Paint(K.SkinCell);
        B.Limb(B.At(pFore), B.At(pHand), K.Forearm, K.Forearm * 0.85f, pFore);
        B.Box(B.At(pHand) - vector3(K.Hand, K.Hand, K.Hand), B.At(pHand) + vector3(K.Hand, K.Hand, K.Hand), pHand);
        B.Paint(K.LegCell);
        B.Limb(B.At(pThigh), B.At(pCalf), K.Thigh, K.Thigh * 0.85f, pThigh);
        B.Limb(B.At(pCalf), B.At(pFoot) + vector3(0, 6, 0), K.Calf, K.Calf * 0.8f, pCalf);
        B.Paint(BODY_LEATHER);
        const vector3 F = B.At(pFoot);
        B.Box(vector3(F.x - K.Calf, 0, -K.Calf), vector3(F.x + K.Calf, 7, K.FootLen), pFoot);
    });
}

void body_Humanoid(animkit_body& B, animkit_look Look)
{
    const vector3 Pelvis = B.At("pelvis"), Chest = B.At("chest"), Head = B.At("head"), Neck = B.At("neck");
    switch (Look)
    {
    case ANIMKIT_LOOK_ARCHER:
    case ANIMKIT_LOOK_SHAMAN:
    case ANIMKIT_LOOK_CHIEFTAIN:
    {
        // A goblin: hunched and broad, a wide head with long ears.
        const bool bChief = Look == ANIMKIT_LOOK_CHIEFTAIN;
        const f32 w = bChief ? 28.0f : 22.0f;
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-17, -12, -12), vector3(17, 12, 12), vector3(-w, 8, -10), vector3(w, 18, 18));
        B.Box(Head + vector3(-13, -6, -6), Head + vector3(13, 15, 19), "head");
        body_Sides([&](f32 s) {
            B.Limb(Head + vector3(s * 12, 8, 2), Head + vector3(s * 28, 12, -2), 3.0f, 0.5f, "head");
            B.Paint(BODY_GLOW);
            B.Box(Head + vector3(s * 6 - 2, 7, 18.5f), Head + vector3(s * 6 + 2, 10, 19.5f), "head");
            B.Paint(BODY_OWN);
        });
        body_Limbs(B, {8, 7, 7, 9, 7.5f, BODY_OWN, BODY_DARK, BODY_DARK, 18});
        if (Look == ANIMKIT_LOOK_ARCHER)
        {
            // A hood over the head, a quiver across the back.
            B.Paint(BODY_DARK);
            B.Box(Head + vector3(-15, 4, -8), Head + vector3(15, 18, 12), "head");
            B.Limb(Head + vector3(0, 16, -4), Head + vector3(0, 24, -14), 8, 0, "head");
            B.Paint(BODY_LEATHER);
            B.Limb(Chest + vector3(10, -8, -12), Chest + vector3(-8, 26, -16), 5, 5, "chest");
            B.Paint(BODY_PALE);
            B.Limb(Chest + vector3(-8, 26, -16), Chest + vector3(-10, 33, -17), 4, 1, "chest");
        }
        else if (Look == ANIMKIT_LOOK_SHAMAN)
        {
            // A long robe to the ankles, a tall pointed hat, beads.
            B.Paint(BODY_DARK);
            B.Limb(Pelvis + vector3(0, 10, 2), vector3(0, 14, 2), 17, 26, "pelvis");
            B.Limb(Head + vector3(0, 13, 4), Head + vector3(0, 50, -6), 13, 0, "head");
            B.Paint(BODY_RED);
            for (s32 i = 0; i < 5; i++)
                B.Box(Chest + vector3(-10.0f + 5.0f * i - 1.5f, 12 - std::abs(i - 2) * 2.0f, 18),
                      Chest + vector3(-10.0f + 5.0f * i + 1.5f, 15 - std::abs(i - 2) * 2.0f, 20), "chest");
        }
        else
        {
            // A horned iron helmet and a fur mantle over broad shoulders.
            B.Paint(BODY_METAL);
            B.Box(Head + vector3(-14, 8, -7), Head + vector3(14, 19, 17), "head");
            B.Paint(BODY_IVORY);
            body_Sides([&](f32 s) {
                B.Limb(Head + vector3(s * 13, 14, 5), Head + vector3(s * 24, 22, 5), 3.5f, 2.5f, "head");
                B.Limb(Head + vector3(s * 24, 22, 5), Head + vector3(s * 27, 36, 0), 2.5f, 0, "head");
            });
            B.Paint(BODY_LEATHER);
            B.Box(vector3(-32, Chest.y + 10, -14), vector3(32, Chest.y + 24, 20), "chest");
        }
        return;
    }
    case ANIMKIT_LOOK_VILLAGER:
    {
        // Small and round: a round belly under an apron, a round head, a hat.
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-16, -10, -12), vector3(16, 12, 14), vector3(-19, 6, -12), vector3(19, 14, 16));
        B.Paint(BODY_PALE);
        B.Box(vector3(-14, Pelvis.y - 16, 14), vector3(14, Chest.y + 4, 17), "chest");
        B.Box(Head + vector3(-10, -4, -9), Head + vector3(10, 16, 10), "head");
        B.Paint(BODY_BLACK);
        body_Eyes(B, Head, 4, 1.2f, 6, 8.5f, 9.5f);
        B.Paint(BODY_LEATHER);
        B.Box(Head + vector3(-17, 14, -16), Head + vector3(17, 16, 17), "head");
        B.Box(Head + vector3(-10, 15, -9), Head + vector3(10, 26, 10), "head");
        body_Limbs(B, {6.5f, 5.5f, 5, 8, 6.5f, BODY_PALE, BODY_OWN, BODY_DARK, 14});
        return;
    }
    case ANIMKIT_LOOK_ELF:
    {
        // Tall and slender: a narrow tunic, a long face, upswept ears, fair hair.
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-12, -14, -8), vector3(12, 10, 8), vector3(-14, 8, -8), vector3(14, 20, 9));
        B.Paint(BODY_LEATHER);
        B.Box(vector3(-13, Pelvis.y + 6, -8.5f), vector3(13, Pelvis.y + 10, 9.5f), "pelvis");
        B.Paint(BODY_PALE);
        B.Box(Head + vector3(-7, -4, -7), Head + vector3(7, 17, 8), "head");
        body_Sides([&](f32 s) {
            B.Limb(Head + vector3(s * 6, 8, 0), Head + vector3(s * 15, 22, -6), 2.5f, 0, "head");
            B.Paint(BODY_GREEN);
            B.Box(Head + vector3(s * 3 - 1.2f, 9, 7.5f), Head + vector3(s * 3 + 1.2f, 11, 8.5f), "head");
            B.Paint(BODY_PALE);
        });
        B.Paint(BODY_STRAW);
        B.Box(Head + vector3(-8, 12, -9), Head + vector3(8, 19, 6), "head");
        B.Box(Head + vector3(-8, -2, -10), Head + vector3(8, 14, -6), "head");
        body_Limbs(B, {5, 4.5f, 4.5f, 6.5f, 5, BODY_PALE, BODY_OWN, BODY_DARK, 16});
        return;
    }
    case ANIMKIT_LOOK_SOLDIER:
    {
        // A helmet with a red crest, a breastplate, shoulder guards, a belt.
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-15, -14, -10), vector3(15, 10, 10), vector3(-18, 8, -10), vector3(18, 18, 11));
        B.Paint(BODY_METAL);
        B.Box(vector3(-16, Pelvis.y + 14, 10), vector3(16, Chest.y + 16, 14), "chest");
        B.Paint(BODY_LEATHER);
        B.Box(vector3(-16, Pelvis.y + 6, -11), vector3(16, Pelvis.y + 11, 12), "pelvis");
        B.Paint(BODY_PALE);
        B.Box(Head + vector3(-8, -4, -8), Head + vector3(8, 15, 9), "head");
        B.Paint(BODY_METAL);
        B.Box(Head + vector3(-10, 9, -10), Head + vector3(10, 19, 10), "head");
        B.Box(Head + vector3(-10, 2, -10), Head + vector3(-8, 10, 4), "head");
        B.Box(Head + vector3(8, 2, -10), Head + vector3(10, 10, 4), "head");
        B.Paint(BODY_RED);
        B.Box(Head + vector3(-1.5f, 19, -12), Head + vector3(1.5f, 27, 9), "head");
        B.Paint(BODY_METAL);
        body_Sides([&](f32 s) {
            const char* pUpper = body_Side(s, "l_upperarm", "r_upperarm");
            B.Box(B.At(pUpper) + vector3(-8, -4, -9), B.At(pUpper) + vector3(8, 7, 9), pUpper);
        });
        body_Limbs(B, {6.5f, 5.5f, 5, 8, 6.5f, BODY_PALE, BODY_OWN, BODY_DARK, 16});
        return;
    }
    case ANIMKIT_LOOK_SCARECROW:
    {
        // A pole from the ground to the head, a sack body and head, a wide
        // hat, straw at the sleeves, sticks for legs.
        B.Paint(BODY_LEATHER);
        B.Limb(vector3(0, 0, -4), Pelvis + vector3(0, 0, -4), 3.5f, 3.5f, "pelvis");
        B.Limb(Pelvis + vector3(0, 0, -4), Head + vector3(0, 10, -4), 3.5f, 3.5f, "chest");
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-14, -10, -9), vector3(14, 14, 9), vector3(-17, 10, -9), vector3(17, 16, 10));
        B.Paint(BODY_STRAW);
        B.Box(Head + vector3(-10, -4, -9), Head + vector3(10, 16, 10), "head");
        B.Paint(BODY_BLACK);
        body_Eyes(B, Head, 4, 2, 6, 9, 9.5f);
        B.Box(Head + vector3(-5, 1, 9.5f), Head + vector3(5, 2.5f, 10.5f), "head");
        B.Paint(BODY_DARK);
        B.Box(Head + vector3(-26, 14, -25), Head + vector3(26, 16.5f, 25), "head");
        B.Limb(Head + vector3(0, 15, 0), Head + vector3(0, 34, -3), 11, 4, "head");
        body_Sides([&](f32 s) {
            const char* pHand = body_Side(s, "l_hand", "r_hand");
            B.Paint(BODY_STRAW);
            for (s32 i = 0; i < 3; i++)
                B.Limb(B.At(pHand), B.At(pHand) + vector3(s * 9, -6.0f + 6.0f * i, -3.0f + 3.0f * i), 1.5f, 0.3f, pHand);
        });
        body_Limbs(B, {5, 4, 3, 2.5f, 2.5f, BODY_STRAW, BODY_OWN, BODY_LEATHER, 4});
        return;
    }
    case ANIMKIT_LOOK_TROLL:
    {
        // Heavy: a huge hunched trunk and belly thrust forward, a small head
        // sunk between the shoulders, tusks, great arms ending in huge fists,
        // thick short legs and wide feet, a loincloth.
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-26, -16, -16), vector3(26, 14, 18), vector3(-36, 4, -16), vector3(36, 26, 28));
        B.Box(vector3(-28, Pelvis.y - 4, 8), vector3(28, Chest.y - 4, 34), "chest");
        B.Paint(BODY_DARK);
        B.Box(vector3(-30, Chest.y + 16, -20), vector3(30, Chest.y + 30, 12), "chest");
        B.Paint(BODY_OWN);
        B.Box(Neck + vector3(-11, -2, 8), Neck + vector3(11, 18, 30), "head");
        B.Paint(BODY_DARK);
        B.Box(Neck + vector3(-12, 12, 24), Neck + vector3(12, 16, 32), "head");
        B.Paint(BODY_GLOW);
        body_Eyes(B, Neck, 5, 1.8f, 9, 12, 29.5f);
        B.Paint(BODY_IVORY);
        body_Sides([&](f32 s) { B.Limb(Neck + vector3(s * 7, 2, 28), Neck + vector3(s * 9, 13, 34), 2.2f, 0, "head"); });
        B.Paint(BODY_LEATHER);
        B.Box(Pelvis + vector3(-24, -24, -17), Pelvis + vector3(24, -8, 19), "pelvis");
        body_Sides([&](f32 s) {
            const char* pUpper = body_Side(s, "l_upperarm", "r_upperarm");
            const char* pFore = body_Side(s, "l_forearm", "r_forearm");
            const char* pHand = body_Side(s, "l_hand", "r_hand");
            B.Paint(BODY_OWN);
            B.Limb(B.At(pUpper) + vector3(s * -6, 4, 0), B.At(pFore), 14, 12, pUpper);
            B.Limb(B.At(pFore), B.At(pHand), 13, 11, pFore);
            B.Paint(BODY_DARK);
            B.Box(B.At(pHand) - vector3(14, 14, 14), B.At(pHand) + vector3(14, 14, 14), pHand);
            const char* pThigh = body_Side(s, "l_thigh", "r_thigh");
            const char* pCalf = body_Side(s, "l_calf", "r_calf");
            const char* pFoot = body_Side(s, "l_foot", "r_foot");
            B.Paint(BODY_OWN);
            B.Limb(B.At(pThigh) + vector3(s * 4, 0, 0), B.At(pCalf), 15, 13, pThigh);
            B.Limb(B.At(pCalf), B.At(pFoot) + vector3(0, 8, 0), 13, 12, pCalf);
            B.Paint(BODY_DARK);
            const vector3 F = B.At(pFoot);
            B.Box(vector3(F.x - 14, 0, -14), vector3(F.x + 14, 10, 26), pFoot);
        });
        return;
    }
    case ANIMKIT_LOOK_SHAPECHANGER:
    {
        // Bear-like: a big furred body, a pale chest, a snout, round ears, claws.
        B.Paint(BODY_OWN);
        body_Trunk(B, vector3(-22, -14, -14), vector3(22, 12, 16), vector3(-28, 6, -14), vector3(28, 22, 20));
        B.Paint(BODY_LIGHT);
        B.Box(vector3(-16, Pelvis.y + 14, 19), vector3(16, Chest.y + 14, 22), "chest");
        B.Paint(BODY_OWN);
        B.Box(Head + vector3(-13, -6, -8), Head + vector3(13, 16, 14), "head");
        B.Paint(BODY_LIGHT);
        B.Limb(Head + vector3(0, 2, 12), Head + vector3(0, 0, 24), 7, 5, "head");
        B.Paint(BODY_BLACK);
        B.Box(Head + vector3(-2.5f, 2, 23.5f), Head + vector3(2.5f, 5, 25.5f), "head");
        body_Sides([&](f32 s) {
            B.Box(Head + vector3(s * 6 - 1.5f, 8, 13.5f), Head + vector3(s * 6 + 1.5f, 11, 14.5f), "head");
            B.Paint(BODY_OWN);
            B.Box(Head + vector3(s * 11 - 4, 14, -4), Head + vector3(s * 11 + 4, 22, 2), "head");
            B.Paint(BODY_IVORY);
            const char* pHand = body_Side(s, "l_hand", "r_hand");
            for (s32 i = 0; i < 3; i++)
                B.Limb(B.At(pHand) + vector3(s * 8, -3, -4.0f + 4.0f * i), B.At(pHand) + vector3(s * 15, -8, -4.0f + 4.0f * i),
                       1.5f, 0, pHand);
            B.Paint(BODY_BLACK);
        });
        body_Limbs(B, {11, 10, 9, 12, 10, BODY_OWN, BODY_OWN, BODY_OWN, 20});
        return;
    }
    case ANIMKIT_LOOK_WIGHT:
    {
        // Tall and gaunt: a tattered robe to the floor, a skull with glowing
        // eyes under a spiked crown, thin arms.
        B.Paint(BODY_OWN);
        B.Limb(Chest + vector3(0, 18, 0), vector3(0, 8, 0), 14, 24, "chest");
        B.Paint(BODY_DARK);
        for (s32 i = 0; i < 6; i++)
        {
            const f32 a = 1.0472f * i;
            B.Limb(vector3(20 * std::cos(a), 14, 20 * std::sin(a)), vector3(23 * std::cos(a), 0, 23 * std::sin(a)), 4, 0,
                   "pelvis");
        }
        B.Paint(BODY_IVORY);
        B.Box(Head + vector3(-8, -5, -8), Head + vector3(8, 14, 9), "head");
        B.Paint(BODY_GLOW);
        body_Eyes(B, Head, 3.5f, 1.8f, 5, 8, 8.5f);
        B.Paint(BODY_METAL);
        B.Box(Head + vector3(-9, 12, -9), Head + vector3(9, 15, 10), "head");
        for (s32 i = 0; i < 5; i++)
        {
            const f32 x = -7.0f + 3.5f * i;
            B.Limb(Head + vector3(x, 14, 9), Head + vector3(x * 1.2f, 24.0f + (i == 2 ? 6.0f : 0.0f), 9), 1.6f, 0, "head");
        }
        body_Limbs(B, {4.5f, 3.5f, 4, 4.5f, 4, BODY_IVORY, BODY_OWN, BODY_OWN, 14});
        return;
    }
    case ANIMKIT_LOOK_WIGHT_WARRIOR:
    {
        // Bones: a spine and ribs, a skull under a spiked helmet, a round
        // shield on the left arm, a rag about the hips.
        B.Paint(BODY_IVORY);
        B.Limb(Pelvis, Neck, 3, 3, "chest");
        for (s32 i = 0; i < 4; i++)
            B.Box(vector3(-13, Chest.y - 8 + 7.0f * i, -6), vector3(13, Chest.y - 6 + 7.0f * i, 8), "chest");
        B.Box(Pelvis + vector3(-13, -6, -7), Pelvis + vector3(13, 4, 7), "pelvis");
        B.Box(Head + vector3(-8, -4, -8), Head + vector3(8, 13, 9), "head");
        B.Paint(BODY_BLACK);
        body_Eyes(B, Head, 3.5f, 2, 4, 8, 8.5f);
        B.Paint(BODY_OWN);
        B.Box(Pelvis + vector3(-15, -14, -9), Pelvis + vector3(15, 0, 9), "pelvis");
        B.Box(Head + vector3(-10, 9, -10), Head + vector3(10, 17, 10), "head");
        B.Limb(Head + vector3(0, 16, 0), Head + vector3(0, 30, -4), 3, 0, "head");
        B.Paint(BODY_LEATHER);
        const vector3 Arm = B.At("l_forearm") * 0.5f + B.At("l_hand") * 0.5f;
        B.Box(Arm + vector3(3, -16, -16), Arm + vector3(7, 16, 16), "l_forearm");
        B.Paint(BODY_METAL);
        B.Box(Arm + vector3(6.5f, -4, -4), Arm + vector3(9, 4, 4), "l_forearm");
        body_Limbs(B, {3.5f, 3, 4, 4, 3.5f, BODY_IVORY, BODY_IVORY, BODY_IVORY, 12});
        return;
    }
    default: body_Goblin(B); return;
    }
}
} // namespace

animkit_shape animkit_LookShape(animkit_look Look)
{
    switch (Look)
    {
    case ANIMKIT_LOOK_BADGER:
    case ANIMKIT_LOOK_LEAPER:
    case ANIMKIT_LOOK_GUARDIAN: return ANIMKIT_SHAPE_FOURLEGS;
    case ANIMKIT_LOOK_BAT: return ANIMKIT_SHAPE_BAT;
    case ANIMKIT_LOOK_CROW:
    case ANIMKIT_LOOK_CHICKEN: return ANIMKIT_SHAPE_BIRD;
    case ANIMKIT_LOOK_SPIDER: return ANIMKIT_SHAPE_SPIDER;
    case ANIMKIT_LOOK_EEL: return ANIMKIT_SHAPE_EEL;
    case ANIMKIT_LOOK_WISP: return ANIMKIT_SHAPE_WISP;
    case ANIMKIT_LOOK_DRAGON: return ANIMKIT_SHAPE_DRAGON;
    default: return ANIMKIT_SHAPE_HUMANOID;
    }
}

tool_geom animkit_LookBody(animkit_look Look, const char* pTexture)
{
    animw_group G;
    animkit_ShapeSkeleton(G, animkit_LookShape(Look), "body");
    animkit_body B(G);
    switch (Look)
    {
    case ANIMKIT_LOOK_BADGER: body_Badger(B, false); break;
    case ANIMKIT_LOOK_GUARDIAN: body_Badger(B, true); break;
    case ANIMKIT_LOOK_LEAPER: body_Leaper(B); break;
    case ANIMKIT_LOOK_BAT: body_Bat(B); break;
    case ANIMKIT_LOOK_CROW: body_Bird(B, true); break;
    case ANIMKIT_LOOK_CHICKEN: body_Bird(B, false); break;
    case ANIMKIT_LOOK_SPIDER: body_Spider(B); break;
    case ANIMKIT_LOOK_EEL: body_Eel(B); break;
    case ANIMKIT_LOOK_WISP: body_Wisp(B); break;
    case ANIMKIT_LOOK_DRAGON: body_Dragon(B); break;
    case ANIMKIT_LOOK_GOBLIN: body_Goblin(B); break;
    default: body_Humanoid(B, Look); break;
    }
    tool_geom Geom = B.Geometry(pTexture);
    // The wisp is light itself: its material is not lit.
    if (Look == ANIMKIT_LOOK_WISP)
        for (tool_material& M : Geom.Materials)
            M.LightingMode = 1;
    return Geom;
}

std::vector<uint32_t> animkit_LookTexture(animkit_look Look, u32 Rgb, int& Side)
{
    Rgb &= 0xFFFFFFu;
    if (Look == ANIMKIT_LOOK_GOBLIN)
    {
        Side = 8;
        return std::vector<uint32_t>(64, 0xFF000000u | Rgb);
    }
    u32 Cells[16];
    for (s32 c = 0; c < 16; c++)
        Cells[c] = s_BodyAccents[c];
    Cells[BODY_OWN] = Rgb;
    Cells[BODY_LIGHT] = body_Mix(Rgb, 0xFFFFFFu, 0.5f);
    Cells[BODY_DARK] = body_Mix(Rgb, 0x000000u, 0.45f);
    Side = 16;
    std::vector<uint32_t> Px(256);
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < 16; x++)
            Px[static_cast<size_t>(y * 16 + x)] = 0xFF000000u | Cells[(y / 4) * 4 + x / 4];
    return Px;
}

bool animkit_WriteLook(const std::string& Dir, const std::string& Geometry, const std::string& Texture,
                       animkit_look Look, u32 Rgb, std::string& Error)
{
    const std::string GeomPath = Dir + "/" + Geometry, TexturePath = Dir + "/" + Texture;
    const std::vector<uint8_t> Bytes = tool_GeomWrite(animkit_LookBody(Look, Texture.c_str()));
    std::ofstream Out(GeomPath, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    Out.close();
    if (!Out)
    {
        Error = "cannot write " + GeomPath;
        return false;
    }
    int Side = 0;
    const std::vector<uint32_t> Pixels = animkit_LookTexture(Look, Rgb, Side);
    if (!tool_TextureWrite(TexturePath.c_str(), Side, Side, Pixels))
    {
        Error = "cannot write " + TexturePath;
        return false;
    }
    return true;
}
