// Water: levels, the depth and in-water tables, waves and the height field,
// splashes, the strip layout, the current on the player, level data and the
// property rules. A 1000 x 200 x 1000 box round the origin unless said.
#include "Support/World/Water/Water.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>

// Puts water objects into a small collision scene, drives them with fixed steps of a thirtieth of
// a second, and checks their public fields and query results against numbers worked out by hand.
// The fixture supplies the scene, a view and a settable game clock, and its helpers build a placed
// water and advance its logic. Wave shape follows the game clock while level changes, current and
// pain follow the logic steps, so a test moves only the time it needs. Grid sizes, strips and the
// height field come from the placed box, which is why the box is set before the rebuild.
static constexpr f32 WATER_TEST_DT = 1.0f / 30.0f;

class water_test : public testing::Test
{
protected:
    // The scene is reset before anything is created in it. s_Time is static and outlives a test,
    // so it goes back to 0 here; otherwise a wave test would leave its last sample time to the
    // next one.
    void SetUp() override
    {
        cmscene_Reset();
        view V;
        V.SetPosition(vector3(0, 500, 0));
        eng_SetView(V, 0);
        render_SetGameClock(&water_test::Clock);
        s_Time = 0.0f;
    }
    void TearDown() override
    {
        render_SetGameClock(nullptr);
        cmscene_Kill();
    }
    // Static because it is handed over as a plain function pointer, which is also why the time it
    // returns has to be a static member.
    static f32 Clock() { return s_Time; }
    static inline f32 s_Time = 0.0f;

    // The surface height is measured from the bottom of the box: with the preset of 100 and a half
    // height of 100, the flat surface lies at At.y.
    water* Make(const vector3& At = vector3(0, 0, 0), const vector3& Half = vector3(500, 100, 500))
    {
        water* p = static_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
        p->SetPlacement(At, Half, radian3(0, 0, 0));
        p->Rebuild();
        return p;
    }
    // Advances only this water. Other objects get no logic of their own, so what happens to a
    // player during these steps comes from the water.
    void Steps(water* p, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            p->OnAdvanceLogic(WATER_TEST_DT);
    }
};

TEST_F(water_test, LevelsMoveAtTheirSpeedAndOddIndicesTakeTheLast)
{
    water* p = Make();
    for (s32 i = 0; i < WATER_LEVELS; i++)
        p->m_Heights[i] = 100.0f + 10.0f * static_cast<f32>(i);
    p->m_Heights[3] = 140.0f;
    p->SetLevel(3, 20.0f); // 40 higher at 20 a second: 2 s
    // 59 steps raise the level by 59 x 20 / 30 = 39.3, just short of the 40 needed. The two steps
    // after that pass the 2 s mark with one to spare for rounding, and the height must stop
    // exactly on the preset.
    Steps(p, 59);
    EXPECT_LT(p->m_CurHeight, 140.0f);
    Steps(p, 2);
    EXPECT_FLOAT_EQ(140.0f, p->m_CurHeight);
    p->SetLevel(12, 20.0f);
    EXPECT_EQ(9, p->GetLevel());
    EXPECT_FLOAT_EQ(p->m_Heights[9], p->m_DesiredHeight);
    p->SetLevel(2, -30.0f); // a script's negative speed: its magnitude
    EXPECT_FLOAT_EQ(30.0f, p->m_TransSpeed);
    // NAN has no usable magnitude, so the speed of 30 from the call before has to survive.
    p->SetLevel(2, NAN);
    EXPECT_FLOAT_EQ(30.0f, p->m_TransSpeed);
}

TEST_F(water_test, InWaterAndDepthAgreeOnTheFlatSurface)
{
    water* p = Make(vector3(0, 100, 0)); // box y 0..200, surface at 100
    struct row
    {
        vector3 P;
        bool bIn;
        // Surface height minus the point's height, negative between the surface and the top of the
        // box. Outside the box it is 0, so a depth of 0 alone does not tell whether a point is at
        // the surface or out of the water.
        f32 Depth;
    } Rows[] = {{vector3(0, 50, 0), true, 50.0f},
                {vector3(400, 0, -400), true, 100.0f},
                {vector3(0, 150, 0), false, -50.0f},   // in the box above the surface
                {vector3(0, 250, 0), false, 0.0f},     // above the box
                {vector3(600, 50, 0), false, 0.0f}};   // beside it
    for (const row& R : Rows)
    {
        // The sums 50, 400, 150, 250 and 650 all differ, so a failure message identifies its row.
        SCOPED_TRACE(R.P.x + R.P.y);
        EXPECT_EQ(R.bIn, p->IsPointInWater(R.P) != 0);
        EXPECT_FLOAT_EQ(R.Depth, p->GetDepth(R.P));
    }
    EXPECT_FLOAT_EQ(100.0f, p->GetSurfaceHeight());
}

TEST_F(water_test, WavesAverageAndTheHeightFieldKeepsItsBorderFlat)
{
    water* p = Make();
    const f32 Rest = p->m_CurHeight - 100.0f; // local y of the flat surface
    // Largest distance of any vertex from the flat surface, up or down, over 64 clock values from
    // 0 to 6.3 s. Positions are rebuilt for each value because the waves depend on the clock.
    auto Swing = [&]() {
        f32 Lo = 1e9f, Hi = -1e9f;
        for (s32 t = 0; t < 64; t++)
        {
            s_Time = static_cast<f32>(t) * 0.1f;
            p->BuildPositions();
            for (const vector3& v : p->m_Positions)
            {
                Lo = std::min(Lo, v.y - Rest);
                Hi = std::max(Hi, v.y - Rest);
            }
        }
        return std::max(-Lo, Hi);
    };
    EXPECT_FLOAT_EQ(0.0f, Swing());
    p->m_WaveAmp[0] = 8.0f;
    p->SetupWaves();
    // The samples may fall slightly beside a crest, hence the wide tolerance.
    EXPECT_NEAR(8.0f, Swing(), 0.05f);
    p->m_WaveAmp[1] = 8.0f; // two waves of 8: their mean swings by at most 8
    EXPECT_LE(Swing(), 8.0f + 1e-4f);

    // A splash of speed 0 on an interactive water: 15 x 0.1 = 1.5 at a vertex.
    prop_query Q;
    Q.SetBool(TRUE);
    ASSERT_TRUE(p->SetProperty("Interactive", Q));
    // Vertices are stored row by row along X, so column 5 of row 5 is entry 5 * m_nX + 5. With
    // 1000 / 100 + 1 = 11 vertices a side that is entry 60, at the centre of the box.
    const vector3 OnVertex(-500 + 5 * p->m_CellX, 0, -500 + 5 * p->m_CellZ);
    p->MakeSplash(OnVertex, vector3(0, 0, 0), 64, 3, 50, 2);
    EXPECT_NEAR(1.5f, p->m_H[5 * p->m_nX + 5], 1e-4f);
    // Next to the border: applied to the nearest interior vertex; the border stays 0.
    p->MakeSplash(vector3(-500, 0, -500), vector3(0, 0, 0), 64, 3, 50, 2);
    for (s32 i = 0; i < 10; i++)
        p->ProcessHeightfield(WATER_TEST_DT);
    for (s32 c = 0; c < p->m_nX; c++)
        EXPECT_EQ(0.0f, p->m_H[c]);
    // Row 1, column 1: the interior vertex closest to the corner that was splashed.
    EXPECT_NE(0.0f, p->m_H[p->m_nX + 1]);
    // Splash off: nothing at all.
    Q.SetBool(FALSE);
    p->SetProperty("Splash", Q);
    // A full copy, since a splash writes into m_H in place.
    const std::vector<f32> Before = p->m_H;
    p->MakeSplash(OnVertex, vector3(100, 0, 0), 64, 3, 50, 2);
    EXPECT_EQ(Before, p->m_H);
}

TEST_F(water_test, GridsStayWithinTheirLimitsAndStripsRunAlongTheLongerSide)
{
    water* p = Make(vector3(0, 0, 0), vector3(300, 50, 100));
    EXPECT_EQ(7, p->m_nX); // 600 / 100 + 1
    EXPECT_EQ(3, p->m_nZ);
    EXPECT_EQ(2, p->m_StripCount);
    EXPECT_EQ(14, p->m_IndicesPerStrip);
    // A strip zigzags between two neighbouring rows: 0 starts row 0 and 7 starts row 1. Two rows
    // of 7 give the 14 indices.
    EXPECT_EQ(0, p->m_Indices[0]);
    EXPECT_EQ(7, p->m_Indices[1]);
    // One quad: one strip of four indices.
    p->m_nX = p->m_nZ = 2;
    p->m_CellX = 600.0f;
    p->m_CellZ = 200.0f;
    // The grid is rebuilt directly from the sizes set by hand. Rebuild would derive them from the
    // box again and, as the table below shows, never go under 3 a side.
    p->FreeGrid(FALSE);
    p->BuildGrid();
    EXPECT_EQ(1, p->m_StripCount);
    ASSERT_EQ(4u, p->m_Indices.size());
    // With equal sides the strip steps along Z: the pair 1, 0 is row 0 and the pair 3, 2 is row 1.
    EXPECT_EQ((std::vector<u16>{1, 0, 3, 2}), p->m_Indices);

    // Quad sizes that cannot be used as they are: zero, NAN, negative, one that would need about
    // 100001 vertices a side, and one far larger than its box.
    struct row
    {
        f32 Quad;
        vector3 Half;
    } Rows[] = {{0.0f, vector3(500, 50, 500)}, {NAN, vector3(500, 50, 500)}, {-5.0f, vector3(500, 50, 500)},
                {1.0f, vector3(50000, 50, 50000)}, {1000.0f, vector3(10, 10, 10)}};
    for (const row& R : Rows)
    {
        water* q = Make(vector3(0, 0, 0), R.Half);
        q->m_QuadSize = R.Quad;
        q->Rebuild();
        EXPECT_GE(q->m_nX, 3);
        EXPECT_GE(q->m_nZ, 3);
        EXPECT_LE(q->m_nX * q->m_nZ, WATER_MAX_VERTICES);
        EXPECT_TRUE(std::isfinite(q->m_CellX));
    }
    // A deactivated water keeps no grid and answers queries without it.
    p->OnObjectDeactivate();
    EXPECT_EQ(0, p->m_WaterFlags & WATER_FLAG_GRID_BUILT);
    // The results are not compared; the calls only have to return while no grid exists.
    vector3 S, N;
    p->GetSurfacePoint(vector3(0, 0, 0), S, N);
    p->MakeSplash(vector3(0, 0, 0), vector3(0, 0, 0), 64, 3, 50, 2);
}

TEST_F(water_test, TheCurrentPushesThePlayerAlongIt)
{
    water* p = Make(vector3(0, 0, 0));
    object* pPlayer = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID));
    ASSERT_NE(nullptr, pPlayer);
    ASSERT_TRUE(PlayerExists());
    // The box spans y -100 to 100 with the surface at 0, so the player is 50 under water.
    pPlayer->Move(vector3(0, -50, 0), FALSE);
    p->m_ForceDir = vector3(0.005f, 0, 0); // too weak to push
    Steps(p, 30);
    EXPECT_EQ(0.0f, pPlayer->GetPosition().x);
    p->m_ForceDir = vector3(100, 0, 0);
    // 30 steps make one second, so a force of 100 moves the player 100 units.
    Steps(p, 30);
    EXPECT_NEAR(100.0f, pPlayer->GetPosition().x, 0.01f);
}

// Through the player's own pain entry: the amount hurts, a poison pool
// poisons for its poison time (whole seconds) with the amount per tick.
TEST_F(water_test, PainfulWaterHurtsAndPoisonsThePlayer)
{
    water* p = Make(vector3(0, 0, 0));
    g_WembleInventory.Reset();
    ASSERT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
    object* pObj = g_ObjMgr.LockObject(PLAYER_GUID);
    ASSERT_TRUE(pObj && pObj->GetType() == WEMBLE_TYPE);
    wemble* w = static_cast<wemble*>(pObj);
    // Well above the box, so the single step below runs with the player still dry and the next one
    // is the first in the water.
    w->Move(vector3(0, 500, 0), FALSE);
    p->m_PainType = 1;
    p->m_PainFreq = 1.0f;
    p->m_PainAmt = 3.0f;
    p->m_PoisonDur = 2.6f;
    // With this item at 0, GetHealth reports just the 50 set on the next line, as the assertion
    // then confirms.
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Vigor Health"), 0.0f);
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), 50.0f);
    const f32 Health = w->GetHealth();
    ASSERT_EQ(Health, 50.0f);
    Steps(p, 1);
    w->Move(vector3(0, -50, 0), FALSE);
    Steps(p, 1); // the first step in the water hurts at once
    EXPECT_TRUE(w->m_bPainPending);
    EXPECT_FLOAT_EQ(3.0f, w->m_fLastPainDamage);
    EXPECT_FLOAT_EQ(0.0f, w->m_fLastPainForce);
    EXPECT_FLOAT_EQ(Health - 3.0f, w->GetHealth());
    EXPECT_FALSE(w->m_bIsPoisoned) << "plain painful water does not poison";

    p->m_PainType = 2;
    // Clears the delay of the first hit so that it cannot affect the second.
    w->m_fHitDelay = 0.0f;
    // One second at a pain period of 1 s brings exactly one more hit: 50 - 3 - 3 = 44.
    Steps(p, 30);
    EXPECT_TRUE(w->m_bIsPoisoned);
    EXPECT_FLOAT_EQ(3.0f, w->m_fPoisonTime) << "2.6 s to the nearest second";
    EXPECT_FLOAT_EQ(3.0f, w->m_fPoisonDamage);
    EXPECT_FLOAT_EQ(Health - 6.0f, w->GetHealth());
}

TEST_F(water_test, PropertyRules)
{
    water* p = Make();
    prop_query Q, Out;
    Q.SetInt(300);
    ASSERT_TRUE(p->SetProperty("Alpha Minimum", Q));
    EXPECT_EQ(p->m_MaxAlpha, p->m_MinAlpha); // 255, then at most MaxAlpha
    Q.SetInt(10);
    ASSERT_TRUE(p->SetProperty("Alpha Maximum", Q));
    EXPECT_EQ(p->m_MinAlpha, p->m_MaxAlpha); // at least MinAlpha
    Q.SetFloat(0.5f);
    ASSERT_TRUE(p->SetProperty("Scale\\Y", Q)); // preset 100 -> 50
    EXPECT_FLOAT_EQ(50.0f, p->m_Heights[0]);
    EXPECT_FLOAT_EQ(50.0f, p->m_CurHeight);
    Q.SetFloat(0.001f);
    p->SetProperty("Scale\\Y", Q);
    EXPECT_FLOAT_EQ(1.0f, p->m_Heights[0]); // never below 1
    // The scaling left 1 in preset 0, so the 100 read here shows that an index past the end is not
    // answered from that preset.
    ASSERT_TRUE(p->GetProperty(&Out, "Water Heights\\Height 12"));
    EXPECT_FLOAT_EQ(100.0f, Out.Data.Float);
    Q.SetFloat(1.0f);
    EXPECT_FALSE(p->SetProperty("Rotation\\X", Q));
    Q.SetFloat(0.0f);
    p->SetProperty("Pain Freq (sec)", Q);
    // A period of 0 is raised to a small positive one.
    EXPECT_FLOAT_EQ(0.01f, p->m_PainFreq);
    Q.SetFloat(-3.0f);
    p->SetProperty("Pain Amount", Q);
    EXPECT_FLOAT_EQ(0.0f, p->m_PainAmt);
    Q.SetInt(40);
    ASSERT_TRUE(p->SetProperty("Water Level", Q));
    EXPECT_EQ(9, p->GetLevel());
    Q.SetInt(1);
    // The query carries its type along with the value, and an int is refused here rather than
    // converted.
    EXPECT_FALSE(p->SetProperty("Quad Size (cm)", Q)); // float only
}

TEST_F(water_test, LevelDataRoundTrips)
{
    dumkin_test::temp_dir Dir;
    water* p = Make(vector3(10, 20, 30), vector3(300, 80, 200));
    p->m_Heights[4] = 77.0f;
    p->m_WaveAmp[2] = 3.5f;
    p->m_ForceDir = vector3(1, 2, 3);
    p->m_PainType = 2;
    p->m_Commands = {1, 2, 3, 4};
    p->m_WaterFlags |= WATER_FLAG_INTERACTIVE;
    // The file is closed before returning, so that it is complete when it is read back.
    auto Save = [](water* w, const std::string& File) {
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(File.c_str()));
        Out.AddHeader("Water", 1);
        w->OnExport(Out);
        Out.Close();
    };
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The new water
    // is not placed or rebuilt by hand; its state has to come from the import.
    auto Load = [](const std::string& File) {
        bin_in In;
        EXPECT_TRUE(In.OpenFile(File.c_str()));
        EXPECT_TRUE(In.ReadHeader());
        EXPECT_TRUE(In.ReadFields());
        water* w = static_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
        w->OnImport(In);
        return w;
    };
    const std::string A = Dir.File("a.export"), B = Dir.File("b.export");
    Save(p, A);
    water* q = Load(A);
    Save(q, B);
    // Equal bytes show that nothing written is lost or altered on the way in. A field that was
    // never written would pass this too, so the values are also checked one by one below.
    EXPECT_EQ(dumkin_test::ReadFileBytes(A), dumkin_test::ReadFileBytes(B));
    EXPECT_FLOAT_EQ(77.0f, q->m_Heights[4]);
    EXPECT_FLOAT_EQ(3.5f, q->m_WaveAmp[2]);
    EXPECT_EQ(vector3(1, 2, 3), q->m_ForceDir);
    EXPECT_EQ((std::vector<u8>{1, 2, 3, 4}), q->m_Commands);
    EXPECT_TRUE(q->m_WaterFlags & WATER_FLAG_INTERACTIVE);
    // After loading, the surface stands at preset 0.
    EXPECT_FLOAT_EQ(q->m_Heights[0], q->m_CurHeight);
}
