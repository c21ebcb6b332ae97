// Paths: evaluation at the ends and between keys, placement by orientation,
// both key forms of the level data, and the key-count rules.
#include "Support/World/Path/Path.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_math.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace
{
// Resets the shared object scene and the key form flag on entry and tears the scene down on exit,
// so a test keeps one of these alive for as long as it uses its paths. The paths belong to the
// object manager, and the tests never delete them.
struct path_scene
{
    path_scene()
    {
        cmscene_Reset();
        path_ResetKeyFormFlag();
    }
    ~path_scene() { cmscene_Kill(); }
    path* Make(const std::vector<vector3>& Keys, const vector3& At = vector3(0, 0, 0))
    {
        path* p = static_cast<path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(PATH_TYPE, 0)));
        p->Move(At, TRUE);
        p->AllocKeys(static_cast<s32>(Keys.size()));
        for (size_t k = 0; k < Keys.size(); k++)
        {
            // Keys hold 16-bit whole numbers relative to the path's position, so a test must pass
            // whole values within that range: the cast drops fractions and does no clamping.
            for (s32 a = 0; a < 3; a++)
                p->m_pKeys[k].Pos[a] = static_cast<s16>(Keys[k][a]);
            // 32767 stands for 1.0 in the last quaternion component, W. With the other three at
            // zero the key has no rotation.
            p->m_pKeys[k].Ori[3] = 32767;
        }
        // The keys were written straight into the array, so the box has to be brought up to date
        // by hand. Rotation turns about its centre.
        p->RecomputeBBox();
        return p;
    }
};

void ExpectNear(const vector3& A, const vector3& B, f32 Tol)
{
    EXPECT_NEAR(A.x, B.x, Tol);
    EXPECT_NEAR(A.y, B.y, Tol);
    EXPECT_NEAR(A.z, B.z, Tol);
}
} // namespace

TEST(path, EvaluatesKeysAtTheEndsAndBlendsBetween)
{
    path_scene S;
    // Three keys make two segments that share t equally. At t = 0.25 the path is halfway along the
    // first, x = 1000 + 50, and at 0.75 halfway along the second, z = 100.
    path* p = S.Make({vector3(0, 0, 0), vector3(100, 0, 0), vector3(100, 0, 200)}, vector3(1000, 50, 0));
    struct row
    {
        f32 t;
        vector3 At;
    } Rows[] = {{0.0f, vector3(1000, 50, 0)}, {0.25f, vector3(1050, 50, 0)}, {0.5f, vector3(1100, 50, 0)},
                {0.75f, vector3(1100, 50, 100)}, {1.0f, vector3(1100, 50, 200)}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.t);
        matrix4 M;
        p->Evaluate(R.t, M);
        ExpectNear(R.At, M.GetTranslation(), 1e-3f);
    }
    EXPECT_FLOAT_EQ(3.0f * 0.5f, p->GetKeyPosition(0.5f));

    // One key: its placement whatever t; no keys: the path's own placement.
    path* One = S.Make({vector3(10, 20, 30)});
    for (f32 t : {0.0f, 0.4f, 1.0f})
    {
        matrix4 M;
        One->Evaluate(t, M);
        ExpectNear(vector3(10, 20, 30), M.GetTranslation(), 1e-4f);
    }
    path* None = S.Make({}, vector3(7, 8, 9));
    matrix4 M;
    None->Evaluate(0.5f, M);
    EXPECT_EQ(vector3(7, 8, 9), M.GetTranslation());
}

TEST(path, RotationTurnsKeysAboutTheBoxCentreAndTheBoxFollows)
{
    path_scene S;
    path* p = S.Make({vector3(0, 0, 0), vector3(200, 0, 0)}, vector3(500, 0, 500));
    const vector3 Before = p->GetPosition();
    prop_query Q;
    Q.SetRotation(radian3(0, Q_PI / 2.0f, 0)); // yaw a quarter turn about the centre (100, 0, 0)
    EXPECT_TRUE(p->SetProperty("Rotation", Q));
    // The turn is about the box centre, but the stored position stays where it was.
    EXPECT_EQ(Before, p->GetPosition());
    // The centre lies at (600, 0, 500) in the world. Key 0 sits 100 before it on x, and the
    // quarter turn carries that offset to +100 on z, giving (600, 0, 600). Key 1 goes the opposite
    // way, to z = 400.
    ExpectNear(vector3(600, 0, 600), p->KeyToWorld(p->GetKey(0)), 1e-3f);
    ExpectNear(vector3(600, 0, 400), p->KeyToWorld(p->GetKey(1)), 1e-3f);
    // The box is refitted to the turned keys: z spans 400 to 600, and x shrinks to the single
    // value 600.
    EXPECT_NEAR(400.0f, p->GetBBox().Min.z, 1e-3f);
    EXPECT_NEAR(600.0f, p->GetBBox().Max.z, 1e-3f);
    EXPECT_NEAR(600.0f, p->GetBBox().Min.x, 1e-3f);
}

TEST(path, NumberOfKeysTakesIntegersOnlyAndStopsAt65535)
{
    path_scene S;
    path* p = S.Make({vector3(1, 2, 3)});
    prop_query Q;
    Q.SetFloat(4.0f);
    // A float is refused even when it is a whole number, and the single key stays.
    EXPECT_FALSE(p->SetProperty("Number of Keys", Q));
    EXPECT_EQ(1, p->m_KeyCount);
    struct row
    {
        // Out-of-range counts are accepted and clamped: 70000 becomes 65535 and -3 becomes 0.
        s32 Set, Count;
    } Rows[] = {{5, 5}, {70000, 65535}, {-3, 0}};
    for (const row& R : Rows)
    {
        Q.SetInt(R.Set);
        EXPECT_TRUE(p->SetProperty("Number of Keys", Q));
        EXPECT_EQ(R.Count, p->m_KeyCount);
        // With no keys left, Count - 1 would index before the array.
        if (R.Count)
        {
            EXPECT_EQ(0, p->m_pKeys[R.Count - 1].Pos[0]); // zeroed
        }
    }
}

TEST(path, LevelDataInBothKeyFormsAndTheRoundTrip)
{
    path_scene S;
    dumkin_test::temp_dir Dir;
    const std::string File = Dir.File("paths.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(File.c_str()));
        // First path: the older integer form.
        Out.AddHeader("Path", 1);
        Out.AddVector3("Pos", vector3(10, 0, 0));
        Out.AddRadian3("Orient", radian3(0, 0, 0));
        Out.AddVector3("Scale", vector3(1, 1, 1));
        Out.AddBBox("BBox", bbox(vector3(10, 0, 0), vector3(110, 0, 0)));
        Out.AddEndLine();
        // The key table follows its path's record directly, and its header count must match the
        // lines written below it.
        Out.AddHeader("Keyframes", 2);
        for (s32 k = 0; k < 2; k++)
        {
            const s32 V[7] = {k * 100, 0, 0, 0, 0, 0, 32767};
            const char* N[7] = {"PosX", "PosY", "PosZ", "OriX", "OriY", "OriZ", "OriW"};
            for (s32 i = 0; i < 7; i++)
                Out.AddS32(N[i], V[i]);
            Out.AddEndLine();
        }
        // Second path: "Position"/"Orientation", then an old-form line, then a position past 16 bits.
        Out.AddHeader("Path", 1);
        Out.AddVector3("Pos", vector3(0, 0, 0));
        Out.AddRadian3("Orient", radian3(0, 0, 0));
        Out.AddVector3("Scale", vector3(2, 2, 2));
        Out.AddBBox("BBox", bbox(vector3(0, 0, 0), vector3(1, 1, 1)));
        Out.AddEndLine();
        Out.AddHeader("Keyframes", 3);
        // The fractions show which way the conversion goes: towards zero, so 5.9 becomes 5 and
        // -7.9 becomes -7, not -8.
        Out.AddVector3("Position", vector3(5.9f, -7.9f, 1));
        Out.AddField("Orientation:ffff", 0.0, 0.0, 0.70710678, 0.70710678);
        Out.AddEndLine();
        const s32 V[7] = {40, 50, 60, 0, 0, 0, 32767};
        const char* N[7] = {"PosX", "PosY", "PosZ", "OriX", "OriY", "OriZ", "OriW"};
        for (s32 i = 0; i < 7; i++)
            Out.AddS32(N[i], V[i]);
        Out.AddEndLine();
        Out.AddVector3("Position", vector3(40000, 0, 0));
        Out.AddField("Orientation:ffff", 0.0, 0.0, 0.0, 1.0);
        Out.AddEndLine();
        Out.Close();
    }
    path* Loaded[2] = {};
    {
        bin_in In;
        ASSERT_TRUE(In.OpenFile(File.c_str()));
        // Both paths come from one open file. OnImport also consumes the key table, which leaves
        // the reader at the next "Path" header for the second round.
        for (path*& p : Loaded)
        {
            ASSERT_TRUE(In.ReadHeader());
            ASSERT_TRUE(In.ReadFields());
            p = static_cast<path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(PATH_TYPE, 0)));
            p->OnImport(In);
        }
    }
    ASSERT_EQ(2, Loaded[0]->m_KeyCount);
    EXPECT_EQ(100, Loaded[0]->m_pKeys[1].Pos[0]);
    EXPECT_EQ(vector3(10, 0, 0), Loaded[0]->GetPosition());
    ASSERT_EQ(3, Loaded[1]->m_KeyCount);
    const track_key& K0 = Loaded[1]->m_pKeys[0];
    EXPECT_EQ(5, K0.Pos[0]);
    EXPECT_EQ(-7, K0.Pos[1]);
    // The product is about 23169.77, so rounding to nearest would give 23170 instead.
    EXPECT_EQ(23169, K0.Ori[2]); // 0.70710678 x 32767 truncated
    EXPECT_EQ(40, Loaded[1]->m_pKeys[1].Pos[0]); // the older form still read after the newer
    EXPECT_EQ(32767, Loaded[1]->m_pKeys[2].Pos[0]); // clamped
    EXPECT_EQ(vector3(2, 2, 2), Loaded[1]->m_Scale);

    // Export then import gives the same file.
    const std::string A = Dir.File("a.export"), B = Dir.File("b.export");
    // OnExport writes into a file whose "Path" header the caller has already added. Closing it
    // here lets the file be opened again for reading.
    auto Save = [](path* p, const std::string& Name) {
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(Name.c_str()));
        Out.AddHeader("Path", 1);
        p->OnExport(Out);
        Out.Close();
    };
    // The comparison starts from an exported file because the hand-written one holds fractions, an
    // old-form line and an out-of-range position, which the first import has already changed.
    Save(Loaded[1], A);
    path* Again = nullptr;
    {
        bin_in In;
        ASSERT_TRUE(In.OpenFile(A.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        Again = static_cast<path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(PATH_TYPE, 0)));
        Again->OnImport(In);
    }
    Save(Again, B);
    EXPECT_EQ(dumkin_test::ReadFileBytes(A), dumkin_test::ReadFileBytes(B));

}
