/*
 * Builds small animation files as text, loads them through raw_anim::Load and checks the parsed
 * records, the sampled matrices and the skeleton edits. The helpers turn rows of bones and keys
 * into sections, and a test concatenates sections in the order the loader needs: Hierarchy before
 * Animation, Props before PropFrames. Keys lie frame after frame, so the key of a bone is at Frame
 * * NBones + Bone. Tests of edits that must preserve motion record matrices first, edit, then
 * sample again and compare within a tolerance.
 */
#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace
{
// One bone of the bind pose. Pos and Rot are relative to the model, not to the parent, and Rot is
// a quaternion in x, y, z, w order. A root has iParent -1; any other parent must come earlier in
// the list, or the loader refuses the file.
struct anim_bone_row
{
    const char* pName;
    int iParent;
    int nChildren;
    float Pos[3];
    float Rot[4];
};

// Text of a Hierarchy section in the file layout.
std::string AnimHierarchy(const std::vector<anim_bone_row>& Bones)
{
    std::string s = "[ Hierarchy : " + std::to_string(Bones.size()) + " ]\n";
    s += "{ Index:d Name:s nChildren:d iParent:d Scale:fff Rotate:ffff Pos:fff bScaleKeys:d bRotKeys:d bPosKeys:d }\n";
    char Line[512];
    for (size_t i = 0; i < Bones.size(); i++)
    {
        const anim_bone_row& b = Bones[i];
        // The arguments follow the column order of the header line above, which puts nChildren
        // before iParent and Rotate before Pos, unlike the fields of anim_bone_row. Changing the
        // header means changing this format too.
        std::snprintf(Line, sizeof(Line), "%d \"%s\" %d %d 1 1 1 %f %f %f %f %f %f %f 1 1 1\n", (int)i, b.pName,
                      b.nChildren, b.iParent, b.Rot[0], b.Rot[1], b.Rot[2], b.Rot[3], b.Pos[0], b.Pos[1], b.Pos[2]);
        s += Line;
    }
    return s;
}

// One key of one bone in one frame, relative to the parent bone, where anim_bone_row is relative
// to the model. There is no scale field because AnimSection writes 1 1 1.
struct anim_key_row
{
    float Pos[3];
    float Rot[4];
};

// The number in the section header counts records, not frames: 12 keys for 3 bones make 4 frames.
// Each record carries the same frame, name and bone index, so the tests depend on keys being
// placed by their order alone, with the bones of frame 0 first, then those of frame 1.
std::string AnimSection(const std::vector<anim_key_row>& Keys)
{
    std::string s = "[ Animation : " + std::to_string(Keys.size()) + " ]\n";
    s += "{ Frame:d BoneName:s BoneIndex:d Scale:fff Rotate:ffff Pos:fff }\n";
    char Line[512];
    for (const anim_key_row& k : Keys)
    {
        std::snprintf(Line, sizeof(Line), "0 \"b\" 0 1 1 1 %f %f %f %f %f %f %f\n", k.Rot[0], k.Rot[1], k.Rot[2],
                      k.Rot[3], k.Pos[0], k.Pos[1], k.Pos[2]);
        s += Line;
    }
    return s;
}

// Goes through a real file so that Load itself is exercised. Dir has to outlive the Load call,
// since the path lies inside it. A failed write is reported but does not stop the test; the return
// value is that of Load.
bool LoadText(raw_anim& A, const std::string& Text)
{
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("anim.txt");
    EXPECT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
    return A.Load(Path.c_str());
}

const float kIdent[4] = {0, 0, 0, 1};

// Root at the origin, a middle bone 10 up, two children of the middle bone.
std::vector<anim_bone_row> FourBones()
{
    // Positions are relative to the model: ArmL at y = 12 sits 2 above Spine at y = 10, which is
    // why its local key in FourBoneFrames starts at (5, 2, 0).
    return {{"Root", -1, 1, {0, 0, 0}, {0, 0, 0, 1}},
            {"Spine", 0, 2, {0, 10, 0}, {0, 0, 0, 1}},
            {"ArmL", 1, 0, {5, 12, 0}, {0, 0, 0, 1}},
            {"ArmR", 1, 0, {-5, 12, 0}, {0, 0, 0, 1}}};
}

// Local keys that put the four bones in their bind pose, then move and turn
// them a little each frame.
std::vector<anim_key_row> FourBoneFrames(int Frames)
{
    // Gives 4 keys per frame in the bone order of FourBones. Spine turns 30 degrees about Z in odd
    // frames only. ArmR is turned 30 degrees about X in each frame, frame 0 included, so a test
    // that needs the exact bind pose has to supply its own first frame.
    std::vector<anim_key_row> Keys;
    const float s = 0.2588190f, c = 0.9659258f; // 30 degrees about Z, halved
    for (int f = 0; f < Frames; f++)
    {
        float t = (float)f;
        Keys.push_back({{t, 0, 0}, {0, 0, 0, 1}});
        Keys.push_back({{0, 10, 0}, {0, 0, f % 2 ? s : 0.0f, f % 2 ? c : 1.0f}});
        Keys.push_back({{5, 2 + t, 0}, {0, 0, 0, 1}});
        Keys.push_back({{-5, 2, t}, {s, 0, 0, c}});
    }
    return Keys;
}

// Tol is an absolute limit per element, so it applies equally to rotation terms near 1 and to
// translations of 10 or more. A mismatch names its element and the loop goes on.
void ExpectMatrixNear(const matrix4& A, const matrix4& B, float Tol)
{
    for (int e = 0; e < 16; e++)
        EXPECT_NEAR(A.m[e], B.m[e], Tol) << "element " << e;
}

// World matrix of one bone at a whole frame (skinning matrix times bind).
matrix4 WorldAt(const raw_anim& A, int Bone, int Frame)
{
    // A skinning matrix takes the bind pose out before it applies the animated one. Multiplying by
    // BindMatrix on the right cancels that step and leaves the place of the bone itself.
    matrix4 M;
    A.ComputeBoneMatrixAtFrame(Bone, M, Frame);
    return M * A.Bones[Bone].BindMatrix;
}
} // namespace

TEST(RawAnim, HierarchyWithoutAnimationGetsTwoIdentityFrames)
{
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy({{"A", -1, 1, {0, 0, 0}, {0, 0, 0, 1}},
                                           {"B", 0, 1, {1, 2, 3}, {0, 0, 0, 1}},
                                           {"C", 1, 0, {4, 5, 6}, {0, 0, 0, 1}}})));
    EXPECT_EQ(A.NBones, 3);
    // ASSERT rather than EXPECT, because the loop below reads 3 bones * 2 frames = 6 keys and must
    // not run past a shorter array.
    ASSERT_EQ(A.NFrames, 2);
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(A.Keys[i].Scale, vector3(1, 1, 1));
        EXPECT_EQ(A.Keys[i].Pos, vector3(0, 0, 0));
        EXPECT_EQ(A.Keys[i].Rotate.w, 1.0f);
    }
    EXPECT_EQ(A.Bones[1].BindMatrix.GetTranslation(), vector3(1, 2, 3));
    EXPECT_EQ(A.Bones[1].bIsMasked, 0);
    // Bone names are looked up without regard to case, so "c" finds "C"; an unknown name gives -1.
    EXPECT_EQ(A.GetBoneIndex("c"), 2);
    EXPECT_EQ(A.GetBoneIndex("D"), -1);
}

TEST(RawAnim, AnimationSectionsAppendFrames)
{
    std::vector<anim_key_row> First, Second;
    for (int i = 0; i < 12; i++)
        First.push_back({{(float)i, 0, 0}, {0, 0, 0, 1}});
    for (int i = 0; i < 18; i++)
        Second.push_back({{100.0f + i, 0, 0}, {0, 0, 0, 1}});
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy({{"A", -1, 1, {0, 0, 0}, {0, 0, 0, 1}},
                                           {"B", 0, 1, {0, 0, 0}, {0, 0, 0, 1}},
                                           {"C", 1, 0, {0, 0, 0}, {0, 0, 0, 1}}}) +
                                AnimSection(First) + AnimSection(Second)));
    // With 3 bones the 12 records give 4 frames and the 18 records give 6, so the sections add up
    // to 10 frames and 30 keys. The last key, index 9 * 3 + 2 = 29, is the last record of the
    // second section, 100 + 17.
    ASSERT_EQ(A.NFrames, 10);
    EXPECT_EQ(A.Keys[11].Pos.x, 11.0f);
    EXPECT_EQ(A.Keys[12].Pos.x, 100.0f); // frame 4, bone 0: the second section's first record
    EXPECT_EQ(A.Keys[29].Pos.x, 117.0f);
}

TEST(RawAnim, EventsSuperEventsAndProps)
{
    std::string Text = AnimHierarchy({{"Root", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}});
    Text += "[ Events : 1 ]\n{ Name:s Type:d Radius:f Start:d End:d ParentName:s Pos:fff }\n"
            "\"Step\" 3 2.5 4 6 \"Root\" 1 2 3\n";
    // The digit in a column name counts from 1 while the arrays count from 0: String1 fills
    // String[0], Int2 fills Int[1], Float8 fills Float[7], Bool3 fills Bool[2] and Color4 fills
    // Color[3].
    Text += "[ SuperEvents : 1 ]\n{ Name:s Type:d ParentName:s String1:s Int2:d Float8:f Bool3:d Color4:dddd "
            "Radius:f }\n"
            "\"Spark   \" 7 \"Root\" \"0123456789012345678901234567890123456789\" 42 0.5 1 10 20 30 40 9\n";
    Text += "[ Props : 2 ]\n{ Name:s Type:s Parent:s }\n\"Sword\" \"Blade\" \"Root\"\n\"Shield\" \"Gear\" \"Root\"\n";
    // A section whose name merely begins with a known one, and which has no count, must be skipped
    // without failing the load or adding to the two props.
    Text += "[ Props2 ]\n{ Name:s }\n\"skipped\"\n";
    raw_anim A;
    ASSERT_TRUE(LoadText(A, Text));
    ASSERT_EQ(A.NEvents, 1);
    EXPECT_STREQ(A.Events[0].Name, "Step");
    EXPECT_EQ(A.Events[0].End, 6);
    EXPECT_EQ(A.Events[0].Pos, vector3(1, 2, 3));
    ASSERT_EQ(A.NSuperEvents, 1);
    const raw_anim::super_event& E = A.SuperEvents[0];
    EXPECT_STREQ(E.Name, "Spark"); // trailing blanks go
    EXPECT_STREQ(E.String[0], "01234567890123456789012345678901"); // cut to 32
    EXPECT_EQ(E.Int[1], 42);
    EXPECT_EQ(E.Float[7], 0.5f);
    EXPECT_EQ(E.Bool[2], 1);
    EXPECT_EQ(E.Color[3].R, 10);
    EXPECT_EQ(E.Color[3].A, 40);
    EXPECT_EQ(E.Radius, 9.0f);
    EXPECT_EQ(E.Rotation.w, 1.0f); // absent: identity
    ASSERT_EQ(A.NProps, 2);
    EXPECT_STREQ(A.Props[1].Type, "Gear");

    // Type is optional and defaults to "Weapon". A second load into the same
    // record starts from nothing.
    const std::string PropText = AnimHierarchy({{"Root", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}}) +
                                 "[ Props : 1 ]\n{ Name:s Parent:s }\n\"Gun\" \"Root\"\n"
                                 "[ PropFrames : 2 ]\n{ Frame:d Index:d AnimPropName:s Scale:fff Rotate:ffff Pos:fff "
                                 "Vis:d }\n0 0 \"Gun\" 1 1 1 0 0 0 1 1 2 3 1\n1 0 \"Gun\" 1 1 1 0 0 0 1 4 5 6 0\n";
    raw_anim B;
    ASSERT_TRUE(LoadText(B, PropText));
    ASSERT_TRUE(LoadText(B, PropText));
    // Still 1 prop and 2 prop frames after two loads, where appending to the old contents would
    // have given 2 and more.
    EXPECT_EQ(B.NProps, 1);
    EXPECT_STREQ(B.Props[0].Type, "Weapon");
    EXPECT_EQ(B.NPropFrames, 2);
    EXPECT_EQ(B.PropFrames[1].Pos, vector3(4, 5, 6));
    EXPECT_EQ(B.PropFrames[1].Vis, 0);
}

TEST(RawAnim, RefusesFilesItCannotHold)
{
    // Two bones, so Anim2 is exactly one frame, while the 3 records of Anim3 and, with two props,
    // of Frames3 leave a remainder of 1.
    const std::string Hier = AnimHierarchy({{"A", -1, 1, {0, 0, 0}, {0, 0, 0, 1}}, {"B", 0, 0, {0, 0, 0}, {0, 0, 0, 1}}});
    const std::string Anim2 = AnimSection({{{0, 0, 0}, {0, 0, 0, 1}}, {{0, 0, 0}, {0, 0, 0, 1}}});
    const std::string Anim3 = AnimSection({{{0, 0, 0}, {0, 0, 0, 1}}, {{0, 0, 0}, {0, 0, 0, 1}}, {{0, 0, 0}, {0, 0, 0, 1}}});
    const std::string Props = "[ Props : 2 ]\n{ Name:s Parent:s }\n\"P\" \"A\"\n\"Q\" \"A\"\n";
    const std::string Frames3 = "[ PropFrames : 3 ]\n{ Vis:d }\n1\n1\n1\n";
    // Each row breaks one rule. The count of 2000000000 still fits a signed 32-bit integer, so it
    // has to be refused for its size against the file. The damaged record loses its last 20
    // characters, which cuts inside the second Pos value and puts a quoted string where the third
    // number belongs.
    struct row
    {
        const char* pName;
        std::string Text;
    } Rows[] = {
        // Frames are count / NBones: nothing to divide by yet.
        {"animation before hierarchy", Anim2 + Hier},
        {"prop frames before props", Hier + Frames3 + Props},
        {"animation count not a multiple of the bones", Hier + Anim3},
        {"prop frame count not a multiple of the props", Hier + Props + Frames3},
        {"parent after its child", AnimHierarchy({{"A", 1, 0, {0, 0, 0}, {0, 0, 0, 1}}, {"B", -1, 1, {0, 0, 0}, {0, 0, 0, 1}}})},
        {"parent below -1", AnimHierarchy({{"A", -2, 0, {0, 0, 0}, {0, 0, 0, 1}}})},
        {"count larger than the file", "[ Hierarchy : 2000000000 ]\n{ }\n"},
        {"hierarchy after animation", Hier + Anim2 + Hier},
        {"damaged record", Hier.substr(0, Hier.size() - 20) + "\"oops\" ]\n"},
        {"damaged header", Hier + "[ Events : ]\n{ }\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        raw_anim A;
        EXPECT_FALSE(LoadText(A, r.Text));
    }
    raw_anim A;
    EXPECT_FALSE(A.Load("/nonexistent/dir/anim.txt"));
}

TEST(RawAnim, SamplingWrapsAtTheLastFrameAndBlends)
{
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy({{"A", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}}) +
                                AnimSection({{{0, 0, 0}, {0, 0, 0, 1}},
                                             {{10, 20, 0}, {0, 0, 0.7071068f, 0.7071068f}},
                                             {{50, 0, 0}, {0, 0, 0, 1}}})));
    // Time wraps at NFrames - 1 = 2, so frame 2 serves as the end of the last blend, not as a
    // starting point of its own.
    ASSERT_EQ(A.NFrames, 3);
    quaternion R;
    vector3 S, P;
    A.GetInterpolatedKeys(&R, &S, &P, 2.0f); // NFrames - 1 wraps to frame 0
    EXPECT_EQ(P, vector3(0, 0, 0));
    A.GetInterpolatedKeys(&R, &S, &P, 0.5f);
    EXPECT_NEAR(P.x, 5.0f, 1e-5f);
    EXPECT_NEAR(P.y, 10.0f, 1e-5f);
    // Halfway between no turn and 90 degrees about Z: 45 degrees.
    EXPECT_NEAR(R.z / R.w, 0.41421356f, 0.01f);
    // -0.5 wraps to 1.5, halfway between frame 1 at x = 10 and frame 2 at x = 50, hence 30.
    A.GetInterpolatedKeys(&R, &S, &P, -0.5f); // negative times wrap too
    EXPECT_NEAR(P.x, 30.0f, 1e-4f);
}

TEST(RawAnim, BoneMatricesAreIdentityInTheBindPoseAndAgree)
{
    // Each local key is the bone's model position minus that of its parent, for ArmL (5, 12, 0) -
    // (0, 10, 0) = (5, 2, 0). Skinning matrices must then come out as identity at time 0.
    std::vector<anim_key_row> Bind = {{{0, 0, 0}, {0, 0, 0, 1}},
                                      {{0, 10, 0}, {0, 0, 0, 1}},
                                      {{5, 2, 0}, {0, 0, 0, 1}},
                                      {{-5, 2, 0}, {0, 0, 0, 1}}};
    std::vector<anim_key_row> Keys = Bind;
    std::vector<anim_key_row> Moved = FourBoneFrames(2);
    // Skips the 4 keys of the generated frame 0, in which ArmR is already turned, and appends
    // frame 1. That leaves 8 keys, or 2 frames.
    Keys.insert(Keys.end(), Moved.begin() + 4, Moved.end());
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy(FourBones()) + AnimSection(Keys)));
    matrix4 M[4], Id;
    Id.Identity();
    A.ComputeBoneMatrices(M, 0.0f);
    for (int b = 0; b < 4; b++)
        ExpectMatrixNear(M[b], Id, 1e-5f);
    // A time between frames makes both paths blend: the call for the whole skeleton and the one
    // for a single bone have to give the same matrix.
    A.ComputeBoneMatrices(M, 0.25f);
    for (int b = 0; b < 4; b++)
    {
        matrix4 One;
        A.ComputeBoneMatrix(b, One, 0.25f);
        ExpectMatrixNear(One, M[b], 1e-4f);
    }
}

TEST(RawAnim, DumpWritesFramesOrBones)
{
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy({{"Hip", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}}) +
                                AnimSection({{{1, 2, 3}, {0, 0, 0, 1}}, {{4, 5, 6}, {0, 0, 0, 1}}})));
    dumkin_test::temp_dir Dir;
    A.Dump(Dir.File("f.txt").c_str(), false);
    A.Dump(Dir.File("b.txt").c_str(), true);
    std::vector<unsigned char> F = dumkin_test::ReadFileBytes(Dir.File("f.txt"));
    std::vector<unsigned char> B = dumkin_test::ReadFileBytes(Dir.File("b.txt"));
    // The text is compared character by character, so the spacing matters. The leading 0 is the
    // bone index, as it stays 0 in both frames; then come name, rotation, position and scale.
    // Grouping by bone leaves out the FRAME lines.
    const std::string Line0 = "  0                              Hip    |    0.00000  0.00000  0.00000  1.00000   |       "
                              "1.00     2.00     3.00   |   1.00 1.00 1.00\n";
    const std::string Line1 = "  0                              Hip    |    0.00000  0.00000  0.00000  1.00000   |       "
                              "4.00     5.00     6.00   |   1.00 1.00 1.00\n";
    EXPECT_EQ(std::string(F.begin(), F.end()), "FRAME: 0\n" + Line0 + "FRAME: 1\n" + Line1);
    EXPECT_EQ(std::string(B.begin(), B.end()), Line0 + Line1);
}

TEST(RawAnim, ResetBindPoseKeepsTheSkinnedMotion)
{
    raw_anim A;
    std::vector<anim_bone_row> Bones = FourBones();
    Bones[2].Rot[2] = 0.3826834f; // a turned bind pose: 45 degrees about Z
    Bones[2].Rot[3] = 0.9238795f;
    ASSERT_TRUE(LoadText(A, AnimHierarchy(Bones) + AnimSection(FourBoneFrames(3))));
    // Four matrices per frame, so bone b of frame f is at 4 * f + b. They must be taken before the
    // reset, which rewrites the bind pose they were computed from.
    std::vector<matrix4> Before(4 * 3);
    for (int f = 0; f < 3; f++)
        A.ComputeBoneMatrices(&Before[4 * f], (float)f);
    EXPECT_EQ(A.ResetBindPose(true, true, true), 4);
    EXPECT_EQ(A.Bones[2].Pos, vector3(0, 0, 0));
    EXPECT_EQ(A.Bones[2].Rotate.w, 1.0f);
    // The bind pose is now identity, yet the skinning matrices have to match the old ones, so the
    // keys must have taken over what the bind pose held, the 45 degree turn of ArmL included.
    for (int f = 0; f < 3; f++)
    {
        matrix4 After[4];
        A.ComputeBoneMatrices(After, (float)f);
        for (int b = 0; b < 4; b++)
            ExpectMatrixNear(After[b], Before[4 * f + b], 1e-3f);
    }
}

TEST(RawAnim, DeleteBoneKeepsChildrenMovingAndDropsItsSuperEvents)
{
    std::string Text = AnimHierarchy(FourBones()) + AnimSection(FourBoneFrames(3));
    Text += "[ SuperEvents : 3 ]\n{ Name:s ParentName:s }\n\"a\" \"SPINE\"\n\"b\" \"Root\"\n\"c\" \"spine\"\n";
    raw_anim A;
    ASSERT_TRUE(LoadText(A, Text));
    // Bone 1 is left out because it is about to be deleted. Old bones 0, 2 and 3 become 0, 1 and
    // 2, so World keeps the order in which the loop after the deletion walks them with i.
    std::vector<matrix4> World;
    for (int f = 0; f < 3; f++)
        for (int b : {0, 2, 3})
            World.push_back(WorldAt(A, b, f));

    EXPECT_EQ(A.DeleteBone("Spine"), 1);
    ASSERT_EQ(A.NBones, 3);
    // Parent names match in any case, so "a" on "SPINE" and "c" on "spine" go with the bone and
    // "b" moves to the front.
    EXPECT_STREQ(A.SuperEvents[0].Name, "b");
    // ArmL and ArmR pass to Root, the parent of the deleted bone. Their keys have to absorb the
    // motion of Spine for the world matrices to stay put.
    EXPECT_EQ(A.Bones[1].iParent, 0);
    EXPECT_EQ(A.Bones[2].iParent, 0);
    EXPECT_STREQ(A.Bones[2].Name, "ArmR");
    for (int f = 0, i = 0; f < 3; f++)
        for (int b = 0; b < 3; b++, i++)
        {
            SCOPED_TRACE(testing::Message() << "frame " << f << " bone " << b);
            ExpectMatrixNear(WorldAt(A, b, f), World[i], 1e-3f);
        }
    // An unknown name and an index beyond the 3 remaining bones both give -1.
    EXPECT_EQ(A.DeleteBone("Missing"), -1);
    EXPECT_EQ(A.DeleteBone(7), -1);
}

TEST(RawAnim, DeleteDummyBones)
{
    // The rows pin down the rule: a bone counts as a dummy if its name contains "dummy" in any
    // case. Below a root it goes; as a root it goes only with exactly one child, since that child
    // can take its place.
    struct row
    {
        const char* pName;
        std::vector<anim_bone_row> Bones;
        std::vector<const char*> Left;
    } Rows[] = {
        {"child named dummy in any case goes",
         {{"Root", -1, 1, {0, 0, 0}, {0, 0, 0, 1}}, {"Bip01 DuMmY", 0, 1, {0, 1, 0}, {0, 0, 0, 1}},
          {"Hand", 1, 0, {0, 2, 0}, {0, 0, 0, 1}}},
         {"Root", "Hand"}},
        {"root dummy with two children stays",
         {{"dummy", -1, 2, {0, 0, 0}, {0, 0, 0, 1}}, {"A", 0, 0, {0, 1, 0}, {0, 0, 0, 1}},
          {"B", 0, 0, {0, 2, 0}, {0, 0, 0, 1}}},
         {"dummy", "A", "B"}},
        {"root dummy without children stays", {{"Dummy", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}}, {"Dummy"}},
        {"root dummy with one child goes",
         {{"DUMMY01", -1, 1, {0, 0, 0}, {0, 0, 0, 1}}, {"Pelvis", 0, 0, {0, 1, 0}, {0, 0, 0, 1}}},
         {"Pelvis"}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        raw_anim A;
        ASSERT_TRUE(LoadText(A, AnimHierarchy(r.Bones)));
        A.DeleteDummyBones();
        ASSERT_EQ(A.NBones, (s32)r.Left.size());
        for (size_t i = 0; i < r.Left.size(); i++)
            EXPECT_STREQ(A.Bones[i].Name, r.Left[i]);
    }
    raw_anim A;
    ASSERT_TRUE(LoadText(A, AnimHierarchy(Rows[3].Bones)));
    A.DeleteDummyBones();
    EXPECT_EQ(A.Bones[0].iParent, -1); // the child became a root
}

TEST(RawAnim, RemapBonesFillsMissingBonesFromTheOtherFrameZero)
{
    raw_anim Mine, Other;
    ASSERT_TRUE(LoadText(Mine, AnimHierarchy({{"Root", -1, 1, {0, 0, 0}, {0, 0, 0, 1}},
                                              {"Extra", 0, 1, {0, 1, 0}, {0, 0, 0, 1}},
                                              {"Head", 1, 0, {0, 2, 0}, {0, 0, 0, 1}}}) +
                                   AnimSection({{{1, 0, 0}, {0, 0, 0, 1}}, {{0, 1, 0}, {0, 0, 0, 1}}, {{0, 1, 0}, {0, 0, 0, 1}},
                                                {{2, 0, 0}, {0, 0, 0, 1}}, {{0, 1, 0}, {0, 0, 0, 1}}, {{0, 1, 0}, {0, 0, 0, 1}}})));
    ASSERT_TRUE(LoadText(Other, AnimHierarchy({{"root", -1, 2, {0, 0, 0}, {0, 0, 0, 1}},
                                               {"Head", 0, 0, {0, 3, 0}, {0, 0, 0, 1}},
                                               {"Tail", 0, 0, {0, -1, 0}, {0, 0, 0, 1}}}) +
                                    AnimSection({{{0, 0, 0}, {0, 0, 0, 1}}, {{0, 3, 0}, {0, 0, 0, 1}}, {{7, 8, 9}, {0, 0, 0, 1}},
                                                 {{0, 0, 0}, {0, 0, 0, 1}}, {{0, 3, 0}, {0, 0, 0, 1}}, {{1, 1, 1}, {0, 0, 0, 1}}})));
    // False does not mean that nothing was done: Tail has no counterpart in Mine, but the bones
    // were still replaced by those of Other, in its order, and Extra was dropped.
    EXPECT_FALSE(Mine.RemapBones(Other));
    ASSERT_EQ(Mine.NBones, 3);
    ASSERT_EQ(Mine.NFrames, 2);
    EXPECT_STREQ(Mine.Bones[2].Name, "Tail");
    EXPECT_EQ(Mine.Keys[0].Pos.x, 1.0f);          // Root, frame 0, own key
    EXPECT_EQ(Mine.Keys[3].Pos.x, 2.0f);          // Root, frame 1
    EXPECT_EQ(Mine.Keys[2].Pos, vector3(7, 8, 9)); // Tail, frame 0: the other's frame 0
    // Index 1 * 3 + 2 is Tail in frame 1. It repeats frame 0 of Other; the (1, 1, 1) that Other
    // holds for its own frame 1 is not used.
    EXPECT_EQ(Mine.Keys[5].Pos, vector3(7, 8, 9)); // and again in frame 1
    EXPECT_TRUE(Mine.IsSameSkeleton(Other));
}

TEST(RawAnim, IsSameSkeletonTolerance)
{
    // dx shifts the x position of the second bone in one of the two skeletons, so the accepted
    // difference lies between 0.001 and 0.1.
    struct row
    {
        const char* pName;
        float dx;
        const char* pOtherName;
        bool bSame;
    } Rows[] = {
        {"0.001 apart", 0.001f, "B", true},
        {"0.1 apart", 0.1f, "B", false},
        {"name differs in case only", 0.0f, "b", true},
        {"name differs", 0.0f, "C", false},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        raw_anim A, B;
        ASSERT_TRUE(LoadText(A, AnimHierarchy({{"A", -1, 1, {0, 0, 0}, {0, 0, 0, 1}}, {"B", 0, 0, {1, 2, 3}, {0, 0, 0, 1}}})));
        ASSERT_TRUE(LoadText(B, AnimHierarchy({{"A", -1, 1, {0, 0, 0}, {0, 0, 0, 1}},
                                               {r.pOtherName, 0, 0, {1 + r.dx, 2, 3}, {0, 0, 0, 1}}})));
        EXPECT_EQ(A.IsSameSkeleton(B), r.bSame);
    }
    // B is never loaded here, so a skeleton with one bone is compared with an untouched record.
    raw_anim A, B;
    ASSERT_TRUE(LoadText(A, AnimHierarchy({{"A", -1, 0, {0, 0, 0}, {0, 0, 0, 1}}})));
    EXPECT_FALSE(A.IsSameSkeleton(B));
    EXPECT_FALSE(A.HasMaskedBones());
}
