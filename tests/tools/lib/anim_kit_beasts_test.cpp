// The creature shapes and bodies: each body stands on its own skeleton and
// has the proportions of its kind (a bat's wings wider than it is long, a
// spider's legs spread round it, an eel's body standing tall, a troll
// heavier than a goblin), each shape's clips move the bones that make it
// that shape, and the palette texture holds the creature's colour where the
// bodies' faces look for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "anim_kit_beasts.h"

namespace
{
// The box of a skinned body's vertices and the highest bone index they use
// (the bodies are written unweighted: position, normal, a bone byte, UV).
struct beasttest_box
{
    f32 Lo[3] = {1e9f, 1e9f, 1e9f}, Hi[3] = {-1e9f, -1e9f, -1e9f};
    s32 MaxBone = -1;
    s32 Vertices = 0;
    f32 Span(s32 Axis) const { return Hi[Axis] - Lo[Axis]; }
};
beasttest_box beasttest_Measure(const tool_geom& G, f32 Below = 1e9f)
{
    beasttest_box B;
    for (const tool_geom_stream& S : G.Streams)
    {
        if (S.Stride != 33)
            continue;
        for (size_t v = 0; v + 33 <= S.Data.size(); v += 33)
        {
            f32 y = 0.0f;
            std::memcpy(&y, &S.Data[v + 4], 4);
            if (y > Below)
                continue;
            for (s32 a = 0; a < 3; a++)
            {
                f32 c = 0.0f;
                std::memcpy(&c, &S.Data[v + 4 * static_cast<size_t>(a)], 4);
                B.Lo[a] = std::min(B.Lo[a], c);
                B.Hi[a] = std::max(B.Hi[a], c);
            }
            B.MaxBone = std::max(B.MaxBone, static_cast<s32>(S.Data[v + 24]));
            B.Vertices++;
        }
    }
    return B;
}
s32 beasttest_Bones(animkit_shape Shape)
{
    animw_group G;
    animkit_ShapeSkeleton(G, Shape, "test");
    return static_cast<s32>(G.Bones.size());
}
} // namespace

TEST(AnimKitBeasts, EveryBodyStandsOnItsOwnSkeleton)
{
    for (s32 l = ANIMKIT_LOOK_BADGER; l <= ANIMKIT_LOOK_WIGHT_WARRIOR; l++)
    {
        const animkit_look Look = static_cast<animkit_look>(l);
        SCOPED_TRACE(l);
        const beasttest_box B = beasttest_Measure(animkit_LookBody(Look, "t.qbmp"));
        EXPECT_GT(B.Vertices, 24) << "more than a box";
        EXPECT_LT(B.MaxBone, beasttest_Bones(animkit_LookShape(Look)));
        EXPECT_GE(B.Lo[1], -30.0f) << "nothing far below its feet";
    }
}

TEST(AnimKitBeasts, EachKindHasItsOwnProportions)
{
    const beasttest_box Bat = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_BAT, "t"));
    const beasttest_box Spider = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_SPIDER, "t"));
    const beasttest_box Eel = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_EEL, "t"));
    const beasttest_box Badger = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_BADGER, "t"));
    const beasttest_box Chicken = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_CHICKEN, "t"));
    // The humanoids below their outstretched arms (the bind pose's): trunk and legs.
    const beasttest_box Goblin = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_GOBLIN, "t"), 120.0f);
    const beasttest_box Troll = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_TROLL, "t"), 120.0f);
    const beasttest_box Dragon = beasttest_Measure(animkit_LookBody(ANIMKIT_LOOK_DRAGON, "t"));
    // x across, y up, z along.
    EXPECT_GE(Bat.Span(0), 2.5f * Bat.Span(2)) << "wings far wider than the bat is long";
    EXPECT_GE(Spider.Span(0), 1.5f * Spider.Span(1)) << "legs spread wider than the spider stands";
    EXPECT_GE(Eel.Span(1), 3.0f * Eel.Span(0)) << "a long body standing up";
    EXPECT_NEAR(Chicken.Lo[1], 0.0f, 1.0f) << "a bird standing on its feet";
    EXPECT_LT(Chicken.Span(1), Badger.Span(1)) << "smaller than a badger";
    EXPECT_GE(Troll.Span(0), 1.3f * Goblin.Span(0)) << "the troll is broader";
    EXPECT_GE(Troll.Span(2), 1.3f * Goblin.Span(2)) << "and deeper, its belly thrust out";
    EXPECT_GT(Dragon.MaxBone, 23) << "the dragon's wings are on their own bones";
}

TEST(AnimKitBeasts, EachShapeMovesItsOwnBones)
{
    // A clip of the shape, a bone that must move in it, and a frame at which
    // it stands turned away from where it started.
    const struct
    {
        animkit_shape Shape;
        animkit_kind Kind;
        animkit_beast_motion Motion;
        const char* pBone;
        f32 MinDegrees;
    } Rows[] = {
        {ANIMKIT_SHAPE_BAT, ANIMKIT_WALK, ANIMKIT_B_FLY, "l_wing1", 40.0f},
        {ANIMKIT_SHAPE_BAT, ANIMKIT_WALK, ANIMKIT_B_FLY, "r_wing2", 15.0f},
        {ANIMKIT_SHAPE_BIRD, ANIMKIT_ONESHOT, ANIMKIT_B_FLYOFF, "l_wing", 60.0f},
        {ANIMKIT_SHAPE_BIRD, ANIMKIT_WALK, ANIMKIT_B_WALK, "r_shank", 20.0f},
        {ANIMKIT_SHAPE_SPIDER, ANIMKIT_WALK, ANIMKIT_B_WALK, "l_hip0", 10.0f},
        {ANIMKIT_SHAPE_SPIDER, ANIMKIT_WALK, ANIMKIT_B_WALK, "r_hip3", 10.0f},
        {ANIMKIT_SHAPE_EEL, ANIMKIT_ONESHOT, ANIMKIT_B_STRIKE, "seg5", 10.0f},
        {ANIMKIT_SHAPE_WISP, ANIMKIT_IDLE, ANIMKIT_B_IDLE, "tail2", 5.0f},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pBone);
        animw_group G;
        animkit_ShapeSkeleton(G, R.Shape, "test");
        const s32 i = animkit_ShapeClip(G, R.Shape, "clip", R.Kind, 31, R.Kind == ANIMKIT_WALK ? 60.0f : 0.0f, R.Motion);
        const animw_anim& A = G.Anims[static_cast<size_t>(i)];
        const size_t n = static_cast<size_t>(G.Channels(A));
        s32 b = -1;
        for (size_t k = 0; k < G.Bones.size(); k++)
            if (G.Bones[k].Name == R.pBone)
                b = static_cast<s32>(k);
        ASSERT_GE(b, 0);
        f32 Most = 0.0f;
        const quaternion& First = A.Keys[static_cast<size_t>(b)].Rotation;
        for (s32 f = 1; f < A.nFrames; f++)
        {
            const quaternion& q = A.Keys[static_cast<size_t>(f) * n + static_cast<size_t>(b)].Rotation;
            const f32 c = std::min(1.0f, std::fabs(q.Dot(First)));
            Most = std::max(Most, 2.0f * std::acos(c) * 57.29578f);
        }
        EXPECT_GE(Most, R.MinDegrees);
    }
}

TEST(AnimKitBeasts, PaletteTexture)
{
    int Side = 0;
    const std::vector<uint32_t> Plain = animkit_LookTexture(ANIMKIT_LOOK_GOBLIN, 0x123456u, Side);
    EXPECT_EQ(Side, 8);
    EXPECT_EQ(Plain.front(), 0xFF123456u) << "the guard's own plain texture";
    const std::vector<uint32_t> Px = animkit_LookTexture(ANIMKIT_LOOK_BAT, 0x804020u, Side);
    ASSERT_EQ(Side, 16);
    ASSERT_EQ(Px.size(), 256u);
    // Cells of 4 x 4 texels, row-major from the top left: the colour itself,
    // half-way to white, a little over half of it; then the fixed accents.
    EXPECT_EQ(Px[1 * 16 + 1], 0xFF804020u);
    EXPECT_EQ(Px[1 * 16 + 5], 0xFFC0A090u);
    EXPECT_EQ(Px[2 * 16 + 10], 0xFF462312u);
    EXPECT_EQ(Px[5 * 16 + 9], 0xFFC02018u) << "cell 6: red";
}
