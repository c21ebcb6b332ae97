// Fog volume: the grid clamps, seeded particles under the base flows, the
// crowding rule, stirring (directly and by a mover through the object base),
// pain pulses and their cap, sleep distance, and the level-data round trip.
#include "Support/World/FogVolume/FogVolume.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_random.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Drives a fog volume through the global object manager and its public fields, with no drawing.
// The fixture first resets the collision scene, the view, the density factor and the random seed.
// Tests then write fields straight into a volume, call BuildCells so that the grid follows them,
// advance time through OnAdvanceLogic and read cells and particles back. Pain is observed from the
// other side, by a registered test character that records what OnPain hands it.
constexpr s32 FOGTEST_CHAR_TYPE = 66;

// A character stand-in that counts the pain it gets.
class fogtest_char : public object
{
public:
    // The object manager's order: the player's amount, the damage, the force
    // (the poison time for poison) and the type.
    qbool OnPain(guid, const vector3*, f32, f32 Amount, f32 Damage, s32 Force, s32 Type, s32) override
    {
        Hits++;
        LastAmount = Amount;
        LastDamage = Damage;
        LastPoison = static_cast<f32>(Force);
        LastType = Type;
        return TRUE;
    }
    const bbox& GetLocalBBox() override
    {
        // Static because the function returns a reference, so the box has to outlive the call.
        static const bbox s_Box(vector3(-20, 0, -20), vector3(20, 180, 20));
        return s_Box;
    }
    s32 Hits = 0;
    f32 LastAmount = 0.0f, LastDamage = 0.0f, LastPoison = 0.0f;
    s32 LastType = 0;
};
// Registers the type number, which lets the pain test make these characters through CreateObject
// like other objects.
OBJECT_DESC(s_FogTestCharDesc, FOGTEST_CHAR_TYPE, "FogTestChar", fogtest_char, 0x10, FALSE);
} // namespace

class fog_volume_test : public testing::Test
{
protected:
    void SetUp() override
    {
        cmscene_Reset();
        // Near enough for the volume to stay awake. The pain test later moves the eye to 5000 to
        // put it to sleep.
        Eye(vector3(0, 500, 0));
        // The density factor is global and some tests change it, so it is set back here and again
        // in TearDown.
        render_SetFogDensity(1.0f);
        // Particle positions come from this generator. A fixed seed makes each test start from the
        // same fog.
        q_srand(1234);
    }
    void TearDown() override
    {
        render_SetFogDensity(1.0f);
        cmscene_Kill();
    }
    static void Eye(const vector3& At)
    {
        view V;
        V.SetPosition(At);
        eng_SetView(V, 0);
    }
    // A 10 x 10 grid of 100 cm cells, 200 high, round the origin.
    fog_volume* Make(s32 Particles = 20, s32 Mode = FOG_MOVE_NONE)
    {
        fog_volume* p = static_cast<fog_volume*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOG_VOLUME_TYPE_ID, 0)));
        // The second vector holds half sizes: 10 cells of 100 cm give 1000 cm, so 500 to either
        // side of the centre.
        p->SetPlacement(vector3(0, 0, 0), vector3(500, 100, 500), radian3(0, 0, 0));
        p->m_nXCells = p->m_nZCells = 10;
        p->m_nParticles = Particles;
        p->m_MoveMode = Mode;
        // The fields above are written directly, without SetProperty, so the grid has to be
        // rebuilt by hand. Tests that change the mode or the cell counts later do the same.
        p->BuildCells();
        return p;
    }
    static void Steps(fog_volume* p, s32 n, f32 dt = 1.0f / 30.0f)
    {
        for (s32 i = 0; i < n; i++)
        {
            // Nothing draws in these tests, so the loop below puts each force back to its base
            // flow. After Steps a stirred force is therefore gone, and a test must read Force
            // before stepping.
            p->OnAdvanceLogic(dt);
            for (fog_cell& C : p->m_Cells) // as the draw does
                C.Force = C.BaseFlow;
        }
    }
};

TEST_F(fog_volume_test, GridIsClampedToWhatBytesAndIndicesHold)
{
    struct row
    {
        f32 CellSize;
        s32 nX, nZ;
        f32 WantCell;
        s32 WantX, WantZ;
    } Rows[] = {
        {100.0f, 10, 10, 100.0f, 10, 10},
        {NAN, 4, 4, 100.0f, 4, 4},
        {-5.0f, 4, 4, 100.0f, 4, 4},
        {0.0f, 4, 4, 100.0f, 4, 4},
        {INFINITY, 4, 4, 100.0f, 4, 4},
        {50.0f, 0, -7, 50.0f, 1, 1},
        {50.0f, 1000, 2, 50.0f, 255, 2},
        {10.0f, 255, 255, 10.0f, 255, 128}, // product kept within 32,767
    };
    // One volume takes all the rows in turn, so each rebuild also starts from the grid the
    // previous row left. In the last row 255 x 255 would be 65,025 cells; 255 x 128 is 32,640 and
    // fits, while 129 rows would give 32,895.
    fog_volume* p = Make();
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.nX * 1000 + R.nZ);
        p->m_CellSize = R.CellSize;
        p->m_nXCells = R.nX;
        p->m_nZCells = R.nZ;
        p->BuildCells();
        EXPECT_FLOAT_EQ(R.WantCell, p->m_CellSize);
        EXPECT_EQ(R.WantX, p->m_nXCells);
        EXPECT_EQ(R.WantZ, p->m_nZCells);
        EXPECT_LE(p->m_Cells.size(), static_cast<size_t>(FOG_MAX_CELLS));
        EXPECT_EQ(static_cast<size_t>(p->m_nXCells) * p->m_nZCells, p->m_Cells.size());
        EXPECT_FLOAT_EQ(p->m_nXCells * p->m_CellSize * 0.5f, p->GetHalfDimensions().x); // the box snaps
        // No result is checked here. The calls run the particle and stirring code over every
        // clamped grid, down to the 1 x 1 one, where an index outside m_Cells would show up.
        Steps(p, 3);
        p->Disturb(vector3(0, 0, 0), vector3(300, 0, 0));
    }
}

TEST_F(fog_volume_test, SeededParticlesFadeInAndStayWithoutFlow)
{
    fog_volume* p = Make(30);
    std::vector<vector3> Start;
    for (const fog_particle& P : p->m_Particles)
    {
        EXPECT_LE(std::fabs(P.Position.x), 500.0f);
        EXPECT_LE(std::fabs(P.Position.z), 500.0f);
        EXPECT_GE(P.SpeedFactor, 0.5f);
        EXPECT_LE(P.SpeedFactor, 1.2f);
        // Recorded before any step, both to show that the particles stay put and to compare with
        // the second volume below.
        Start.push_back(P.Position);
    }
    p->m_Threshold = 1000; // no crowding here
    Steps(p, 61);          // a little over 2 s
    for (size_t i = 0; i < Start.size(); i++)
    {
        EXPECT_FLOAT_EQ(Start[i].x, p->m_Particles[i].Position.x);
        EXPECT_FLOAT_EQ(Start[i].z, p->m_Particles[i].Position.z);
        EXPECT_FLOAT_EQ(1.0f, p->m_Particles[i].Fade);
        EXPECT_EQ(0.0f, p->m_Particles[i].FadeRate);
    }
    // The same seed gives the same fog.
    q_srand(1234);
    // The first volume already drew from the generator, so the positions can match only because of
    // the new seed and the same particle count.
    fog_volume* q = Make(30);
    for (size_t i = 0; i < Start.size(); i++)
        EXPECT_EQ(Start[i], q->m_Particles[i].Position);
}

TEST_F(fog_volume_test, BaseFlowsByMode)
{
    fog_volume* p = Make(2, FOG_MOVE_CLOCKWISE);
    p->m_Threshold = 1000;
    p->m_Particles[0].Position = vector3(420, 0, 0); // near the edge
    p->m_Particles[1].Position = vector3(80, 0, 0);  // near the centre
    // Seeded factors range from 0.5 to 1.2, a ratio of up to 2.4, which alone could upset the
    // comparison of the two distances below.
    p->m_Particles[0].SpeedFactor = p->m_Particles[1].SpeedFactor = 1.0f;
    Steps(p, 10);
    const vector3 a = p->m_Particles[0].Position - vector3(420, 0, 0);
    const vector3 b = p->m_Particles[1].Position - vector3(80, 0, 0);
    EXPECT_GT(a.Length(), 2.0f * b.Length());
    // The particle starts at z = 0 on the x axis, so movement round the centre shows up in z and
    // its sign tells the direction.
    const f32 Turn = a.z; // the sense of turning, mirrored by the other mode
    EXPECT_NE(0.0f, Turn);

    p->m_MoveMode = FOG_MOVE_COUNTER_CLOCKWISE;
    p->BuildCells();
    // Threshold, position and speed factor are set again after the rebuild, so the second run
    // starts from the same state as the first, whatever BuildCells does to them.
    p->m_Threshold = 1000;
    p->m_Particles[0].Position = vector3(420, 0, 0);
    p->m_Particles[0].SpeedFactor = 1.0f;
    Steps(p, 10);
    // Starting from z = 0, the position is itself the displacement. A negative product means the
    // two modes moved the particle in opposite directions.
    EXPECT_LT((p->m_Particles[0].Position.z) * Turn, 0.0f);

    // A mode outside 0..5: toward the centre, as long as the distance.
    p->m_MoveMode = 9;
    p->BuildCells();
    for (const fog_cell& C : p->m_Cells)
        EXPECT_EQ(C.Centre * -1.0f, C.BaseFlow);
    p->m_MoveMode = FOG_MOVE_VECTOR;
    p->m_MoveVec = vector3(1, 0, 2);
    p->m_MoveScale = 3.0f;
    p->BuildCells();
    // The vector times the scale: (1, 0, 2) x 3. Cell 17 is column 7 of row 1, away from the
    // centre, and gets the plain vector.
    EXPECT_EQ(vector3(3, 0, 6), p->m_Cells[17].BaseFlow);
}

TEST_F(fog_volume_test, AParticlePastTheEdgeFadesOutAndRespawnsInside)
{
    fog_volume* p = Make(1);
    fog_particle& P = p->m_Particles[0];
    P.Position = vector3(499, 0, 0);
    // At 300 cm/s one step of 1/30 s covers 10 cm, which takes the particle from 499 past the edge
    // at 500.
    P.Velocity = vector3(300, 0, 0);
    P.Fade = 1.0f;
    P.FadeRate = 0.0f;
    P.SpeedFactor = 0.8f;
    p->m_Viscosity = 0.0f;
    Steps(p, 1);
    // Half of the speed factor 0.8 set above, with a minus sign because the particle is fading
    // out.
    EXPECT_FLOAT_EQ(-0.4f, P.FadeRate);
    // Fading from 1 at 0.4 a second takes 2.5 s. The remaining half second falls within the new
    // fade-in, so the rate below is still positive.
    Steps(p, 90); // 3 s: faded out at 0.4 a second, respawned
    EXPECT_LE(std::fabs(P.Position.x), 500.0f);
    EXPECT_GT(P.FadeRate, 0.0f);
}

TEST_F(fog_volume_test, ACrowdedCellSendsItsFirstParticlesAway)
{
    fog_volume* p = Make(8);
    for (fog_particle& P : p->m_Particles)
    {
        // Cell (0, 0) covers -500 to -400 on both axes, so -440 is well inside it.
        P.Position = vector3(-440, 0, -440); // all in cell (0, 0)
        P.Fade = 1.0f;
        P.FadeRate = 0.0f;
    }
    Steps(p, 1); // counts 8 into the cell (0, 0)
    EXPECT_EQ(8, p->m_Cells[0].Count);
    // The decision uses the count of the step before, which is why the first step sends nobody
    // away. With 8 particles against a limit of 7 only one has to go, and it is taken from the
    // front of the array.
    Steps(p, 1); // previous count 8 > 7: the first leaves, the rest stay
    EXPECT_EQ(-1.0f, p->m_Particles[0].FadeRate);
    for (s32 i = 1; i < 8; i++)
        EXPECT_EQ(0.0f, p->m_Particles[i].FadeRate) << i;
}

TEST_F(fog_volume_test, DisturbPushesAheadPullsBehindAndCapsTheSpeed)
{
    fog_volume* p = Make(1);
    p->m_ForceScalar = 1.0f;
    p->m_PushScale = 1.0f;
    p->m_PullScale = 1.0f;
    // Cells are stored row by row, with columns along x and rows along z. The 10 is the column
    // count that Make sets. Column c has its centre at -450 + 100c, so column 5 lies at 50 and
    // column 3 at -150.
    auto Force = [&](s32 c, s32 r) { return p->m_Cells[static_cast<size_t>(r) * 10 + c].Force; };
    p->Disturb(vector3(0, 0, 0), vector3(400, 0, 0));
    EXPECT_GT(Force(5, 5).x, 0.0f); // centre (50, 50): ahead, pushed away
    EXPECT_GT(Force(3, 4).x, 0.0f); // centre (-150, -50): behind, drawn toward the mover
    EXPECT_EQ(vector3(0, 0, 0), Force(9, 9));

    struct row
    {
        vector3 At, Velocity;
        f32 Want; // |force| in cell (5, 5)
    } Rows[] = {
        {vector3(0, 0, 0), vector3(800, 0, 0), 0.0f},
        {vector3(0, 0, 0), vector3(1000, 0, 0), 0.0f}, // as at 800
        {vector3(0, 90, 0), vector3(0, 0, 0), 0.0f},   // standing
        {vector3(0, 200, 0), vector3(800, 0, 0), 0.0f}, // above the stirring height (outside the box too)
    };
    // Want is filled in here rather than given, since the rows are compared with each other; hence
    // the reference that is not const.
    for (row& R : Rows)
    {
        // Rebuilding clears the force left by the row before. Without it the last two rows could
        // not read zero.
        p->BuildCells();
        p->Disturb(R.At, R.Velocity);
        R.Want = Force(5, 5).Length();
    }
    // Must hold for the next check to mean anything: two zero forces would be equal as well.
    EXPECT_GT(Rows[0].Want, 0.0f);
    EXPECT_FLOAT_EQ(Rows[0].Want, Rows[1].Want);
    EXPECT_EQ(0.0f, Rows[2].Want);
    EXPECT_EQ(0.0f, Rows[3].Want);
}

TEST_F(fog_volume_test, AMoverStirsTheFogThroughTheObjectBase)
{
    fog_volume* p = Make(1);
    object* pChar = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID));
    ASSERT_NE(nullptr, pChar);
    pChar->Move(vector3(-100, -100, 0), FALSE);
    // A mover's speed is its distance over the manager's step length, so one step has to run
    // before the move that is measured.
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f); // sets the step length
    // The first placement may have stirred the fog too. Clearing the forces leaves only the next
    // move to be measured.
    for (fog_cell& C : p->m_Cells)
        C.Force = C.BaseFlow;
    pChar->Move(vector3(-90, -100, 0), FALSE); // 10 cm in a step: 300 cm/s
    f32 Sum = 0.0f;
    for (const fog_cell& C : p->m_Cells)
        Sum += C.Force.Length();
    EXPECT_GT(Sum, 0.0f);
    for (fog_cell& C : p->m_Cells)
        C.Force = C.BaseFlow;
    pChar->Move(vector3(-89.9f, -100, 0), FALSE); // 0.1 cm: nothing
    // With FOG_MOVE_NONE the base flow is zero, so an unstirred cell reads exactly zero.
    for (const fog_cell& C : p->m_Cells)
        EXPECT_EQ(vector3(0, 0, 0), C.Force);
}

TEST_F(fog_volume_test, PainPulsesKeepTheirPeriodAndACapPerStep)
{
    fog_volume* p = Make(1);
    p->m_PainType = 1;
    p->m_PainFreq = 2.0f;
    p->m_PainAmt = 3.0f;
    auto* pIn = static_cast<fogtest_char*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOGTEST_CHAR_TYPE, 0)));
    auto* pOut = static_cast<fogtest_char*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOGTEST_CHAR_TYPE, 0)));
    ASSERT_NE(nullptr, pIn);
    // The character's box reaches from its feet at -50 up to 130 and so overlaps the volume, which
    // spans -100 to 100 in height.
    pIn->Move(vector3(0, -50, 0), FALSE);
    pOut->Move(vector3(3000, 0, 0), FALSE);
    p->OnAdvanceLogic(1.5f);
    EXPECT_EQ(0, pIn->Hits);
    // 1.5 s and 0.5 s add up to the 2 s period, so the first pulse falls exactly here and the
    // timer returns to zero.
    p->OnAdvanceLogic(0.5f);
    EXPECT_EQ(1, pIn->Hits);
    EXPECT_EQ(16, pIn->LastType);
    EXPECT_FLOAT_EQ(3.0f, pIn->LastAmount);
    EXPECT_FLOAT_EQ(3.0f, pIn->LastDamage) << "a character's damage is the amount too";
    EXPECT_FLOAT_EQ(0.0f, pIn->LastPoison);
    // 5 s hold two periods of 2 s, and the remaining second stays on the timer.
    p->OnAdvanceLogic(5.0f); // a long frame: two pulses at once
    EXPECT_EQ(3, pIn->Hits);
    EXPECT_EQ(0, pOut->Hits);
    p->m_PainType = 2;
    p->OnAdvanceLogic(1e30f); // never an endless loop
    EXPECT_EQ(3 + FOG_MAX_PULSES_PER_STEP, pIn->Hits);
    EXPECT_EQ(17, pIn->LastType);
    EXPECT_FLOAT_EQ(4.0f, pIn->LastPoison);
    // Time beyond the capped pulses is dropped. If it stayed on the timer, the following steps
    // would keep firing at the cap.
    EXPECT_LT(p->m_PainTimer, p->m_PainFreq);

    // Beyond the sleep distance the pain clock stops too.
    const f32 Timer = p->m_PainTimer;
    Eye(vector3(0, 5000, 0));
    p->OnAdvanceLogic(10.0f);
    EXPECT_EQ(Timer, p->m_PainTimer);
}

TEST_F(fog_volume_test, PropertyRules)
{
    fog_volume* p = Make(10);
    prop_query Q, Out;
    Q.SetInt(0);
    ASSERT_TRUE(p->SetProperty("Particles\\# Particles", Q));
    EXPECT_EQ(1, p->m_nParticles);
    // The fraction is cut off, not rounded: 7.9 becomes 7. The particle array is resized by the
    // same call.
    Q.SetFloat(7.9f); // the density push may come as a float
    ASSERT_TRUE(p->SetProperty("Particles\\# Particles", Q));
    EXPECT_EQ(7, p->m_nParticles);
    EXPECT_EQ(7u, p->m_Particles.size());
    ASSERT_TRUE(p->GetProperty(&Out, "Particles\\Init # Particles"));
    EXPECT_EQ(PROP_TYPE_FLOAT, Out.Kind);
    Q.SetFloat(0.0f);
    p->SetProperty("General\\Pain Freq (sec)", Q);
    // The floor keeps the pulse period above zero.
    EXPECT_FLOAT_EQ(0.01f, p->m_PainFreq);
    Q.SetFloat(-2.0f);
    p->SetProperty("General\\Pain Amount", Q);
    EXPECT_FLOAT_EQ(0.0f, p->m_PainAmt);
    Q.SetInt(300);
    p->SetProperty("Particles\\Max Particle Alpha", Q);
    EXPECT_EQ(255, p->m_MaxAlpha);
    Q.SetInt(4);
    ASSERT_TRUE(p->SetProperty("Cells\\# Z Cells", Q));
    EXPECT_EQ(4, p->m_nZCells);
    // Changing the cell count resizes the box at once: 4 cells x 100 cm x 0.5.
    EXPECT_FLOAT_EQ(200.0f, p->GetHalfDimensions().z);
    Q.SetFloat(2.0f);
    // Q holds a float for all these names, whereas the Z cell count above was accepted as an
    // integer.
    for (const char* pName : {"Scale\\X", "Scale\\Z", "Rotation\\X", "Rotation\\Z", "Cells\\# X Cells"})
        EXPECT_FALSE(p->SetProperty(pName, Q)) << pName;
}

TEST_F(fog_volume_test, LevelDataRoundTripsAndImportIsSanitised)
{
    dumkin_test::temp_dir Dir;
    fog_volume* p = Make(10, FOG_MOVE_VECTOR);
    p->m_MoveVec = vector3(1, 2, 3);
    p->m_Tint = qcolor(10, 20, 30, 40);
    p->m_PainType = 2;
    // Make sets only m_nParticles, so the initial count is filled in by hand for the export.
    p->m_InitParticles = 10;
    auto Save = [](fog_volume* f, const std::string& File) {
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(File.c_str()));
        Out.AddHeader("FogVolume", 1);
        f->OnExport(Out);
        Out.Close();
    };
    auto Load = [](const std::string& File) {
        bin_in In;
        EXPECT_TRUE(In.OpenFile(File.c_str()));
        // The header and then its fields must be read before OnImport, which takes its values from
        // the current record.
        EXPECT_TRUE(In.ReadHeader());
        EXPECT_TRUE(In.ReadFields());
        fog_volume* f = static_cast<fog_volume*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOG_VOLUME_TYPE_ID, 0)));
        f->OnImport(In);
        return f;
    };
    const std::string A = Dir.File("a.export"), B = Dir.File("b.export");
    Save(p, A);
    fog_volume* q = Load(A);
    Save(q, B);
    EXPECT_EQ(dumkin_test::ReadFileBytes(A), dumkin_test::ReadFileBytes(B));
    EXPECT_EQ(vector3(1, 2, 3), q->m_MoveVec);
    EXPECT_EQ(10, q->m_nXCells);
    // Import builds the cells itself; Load makes no call to BuildCells.
    EXPECT_EQ(100u, q->m_Cells.size());
    EXPECT_EQ(10, q->m_nParticles);

    // The density factor applies at import.
    struct row
    {
        f32 Density;
        s32 Want;
    } Rows[] = {{0.35f, 3}, {0.0f, 1}, {1.0f, 10}};
    // The count is the saved 10 times the density, cut to a whole number and at least 1: 0.35
    // gives 3.5 and so 3, and 0 still leaves one particle.
    for (const row& R : Rows)
    {
        render_SetFogDensity(R.Density);
        EXPECT_EQ(R.Want, Load(A)->m_nParticles) << R.Density;
    }
    // Back to full density, so the particle limit checked below is not scaled down.
    render_SetFogDensity(1.0f);

    // Hostile values.
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(B.c_str()));
        Out.AddHeader("FogVolume", 1);
        // The record holds just these five fields, so import also has to cope with the rest being
        // absent.
        Out.AddF32("CellSize", NAN);
        Out.AddS32("nXCells", 100000);
        Out.AddS32("nZCells", -3);
        Out.AddS32("nParticles", 2000000000);
        Out.AddF32("PainFreq", 0.0f);
        Out.Close();
    }
    fog_volume* h = Load(B);
    EXPECT_FLOAT_EQ(100.0f, h->m_CellSize);
    EXPECT_EQ(255, h->m_nXCells);
    EXPECT_EQ(1, h->m_nZCells);
    EXPECT_EQ(FOG_MAX_PARTICLES, h->m_nParticles);
    EXPECT_FLOAT_EQ(0.01f, h->m_PainFreq);
    h->m_PainType = 1;
    // A period of 0.01 s would fit about 100 pulses into this second.
    h->OnAdvanceLogic(1.0f); // capped pulses, no hang
}

TEST_F(fog_volume_test, SpriteAlphaFollowsTheViewAngleAndTheDensity)
{
    fog_volume* p = Make(1);
    auto LookFrom = [](const vector3& At) {
        view V;
        V.LookAtPointFrom(At, vector3(0, 0, 0), VIEW_SPACE_WORLD);
        eng_SetView(V, 0);
    };
    struct row
    {
        vector3 Eye;
        f32 Density;
        s32 Want;
    } Rows[] = {
        {vector3(0.01f, 2000, 0), 1.0f, 64},  // from above: MaxAlpha
        {vector3(3000, 0, 0), 1.0f, 16},      // from its level: MinAlpha
        {vector3(0.01f, -2000, 0), 1.0f, 64}, // from below
        {vector3(0.01f, 2000, 0), 0.5f, 128}, // fewer particles, more opaque
        {vector3(0.01f, 2000, 0), 0.1f, 255},
        {vector3(0.01f, 2000, 0), 0.0f, 255},
    };
    // Lower density is made up for by dividing the alpha by it: 64 / 0.5 is 128, while 64 / 0.1 is
    // 640 and stops at 255. Density 0 has no quotient and must give 255 as well.
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Want);
        LookFrom(R.Eye);
        render_SetFogDensity(R.Density);
        EXPECT_NEAR(R.Want, p->ViewAlpha(), 1);
    }
}
