// Moving level geometry: level data, path following with the rider's step,
// the sink machine with its shake, message batches, saved state, properties
// and the mine cart's sparks.
#include "Support/World/Internal/Internal.h"

#include <string>
#include <vector>

#include "../RigidInstance/world1_test_support.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/Path/Path.h"
#include "level_internal.h"
#include "level_world3.h"
#include "level_worldfx.h"
#include "Support/World/Water/Water.h"
#include "q_random.h"

namespace
{
constexpr f32 INTTEST_DT = 1.0f / 30.0f;

// The player's box as the internals see it; empty when the player is away.
bool s_IntTestPlayerThere = false;
bbox s_IntTestPlayer;
std::vector<std::string> s_IntTestSounds;
s32 s_IntTestSparks = 0;
qbool s_IntTestRiding = FALSE;

qbool inttest_PlayerBox(bbox* pOut)
{
    *pOut = s_IntTestPlayer;
    return s_IntTestPlayerThere ? TRUE : FALSE;
}
void inttest_Sound(const char* pName, const vector3&) { s_IntTestSounds.push_back(pName); }
void inttest_Effect(const char* pName, const vector3&, const radian3&)
{
    if (std::string(pName) == "Sparks")
        s_IntTestSparks++;
}
qbool inttest_Riding() { return s_IntTestRiding; }
} // namespace

// Puts the player's feet at a point (a 60 x 180 x 60 box standing there).
static void inttest_StandAt(const vector3& Feet)
{
    s_IntTestPlayerThere = true;
    s_IntTestPlayer.Set(Feet - vector3(30, 0, 30), Feet + vector3(30, 180, 30));
}

class internal_test : public w1_world
{
protected:
    void SetUp() override
    {
        w1_world::SetUp();
        internal_ResetMessageBatch();
        path_ResetKeyFormFlag();
        internal_hooks H;
        H.GetPlayerBox = inttest_PlayerBox;
        H.PlaySound = inttest_Sound;
        H.FireEffect = inttest_Effect;
        H.PlayerRidesMineCart = inttest_Riding;
        internal_SetHooks(&H);
        s_IntTestPlayerThere = false;
        s_IntTestSounds.clear();
        s_IntTestSparks = 0;
        s_IntTestRiding = FALSE;
    }
    void TearDown() override
    {
        internal_SetHooks(nullptr);
        w1_world::TearDown();
    }

    std::vector<guid> Load(const std::vector<level_fixture_object>& Objects)
    {
        level_fixture L;
        level_fixture_layer Layer;
        Layer.Name = "Test";
        Layer.Objects = Objects;
        L.Layers = {Layer};
        std::string Error;
        EXPECT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
        return ImportFile(m_Dir.File("Test.export"));
    }
    internal* LoadOne(const level_internal_desc& D, const std::vector<level_fixture_object>& Extra = {})
    {
        std::vector<level_fixture_object> All = Extra;
        All.push_back(level_Internal(D));
        const std::vector<guid> G = Load(All);
        return G.empty() ? nullptr : Get<internal>(G.back());
    }
    static void Step(internal* p, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            p->OnAdvanceLogic(INTTEST_DT);
    }
    static void ExpectAt(const vector3& Want, const vector3& Got, f32 Tol = 1e-3f)
    {
        EXPECT_NEAR(Want.x, Got.x, Tol);
        EXPECT_NEAR(Want.y, Got.y, Tol);
        EXPECT_NEAR(Want.z, Got.z, Tol);
    }
};

namespace
{
level_internal_desc inttest_Sinker(u64 Guid, const std::array<f64, 3>& Top)
{
    level_internal_desc D;
    D.Guid = Guid;
    D.Name = "Mushroom";
    D.Pos = Top;
    D.bSinks = true;
    D.TransSpeed = 10.0;
    D.TransDelay = 0.5;
    D.bTopPos = true;
    D.TopPos = Top;
    D.SinkVector = {0, -95, 0};
    return D;
}
} // namespace

TEST_F(internal_test, LevelDataLoadsAndExportsTheSameRecord)
{
    level_internal_desc D;
    D.Guid = 0x00001400000000A1ull;
    D.Name = "Lift";
    D.Pos = {100, 200, -300};
    D.OrientDeg = {0, 90, 0};
    D.Scale = {2, 2, 2};
    D.Rate = 0.5;
    D.PathOffset = 0.25;
    D.Path = 0x1234567890ABCDEFull;
    D.bMoving = false;
    D.TransSpeed = 3;
    D.TransDelay = 1.5;
    D.SinkVector = {0, -40, 0};
    internal* p = LoadOne(D);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(INTERNAL_TYPE, p->GetType());
    EXPECT_EQ(D.Path, p->GetPathGuid());
    EXPECT_FLOAT_EQ(0.5f, p->GetRate());
    EXPECT_FLOAT_EQ(0.25f, p->GetPathOffset());
    EXPECT_FALSE(p->IsMoving());
    EXPECT_FALSE(p->Sinks());
    // No "TopPos": the top is the placement, and the object sits at the bottom (not StartsAtTop).
    ExpectAt(vector3(100, 200, -300), p->GetTopPos());
    ExpectAt(vector3(100, 160, -300), p->GetPosition());
    EXPECT_EQ(INTERNAL_SINK_DOWN, p->GetRequestedState());
    EXPECT_TRUE(p->IsSaved());
    EXPECT_TRUE(p->GetAttrBits() & INTERNAL_ATTR_PLATFORM);
    // Yaw 90 and scale 2: the 100 cm stand-in cube becomes 200 cm, and the matrix turns +z to +x.
    matrix4 M;
    p->GetL2W(&M);
    ExpectAt(vector3(2, 0, 0), M.RotateVector(vector3(0, 0, 1)), 1e-4f);
    ExpectAt(vector3(200, 200, 200), p->GetBBox().Max - p->GetBBox().Min, 1e-2f);

    // Export and import: the same object. The base's initial position is the
    // placement of the first load, so the bytes settle after one round.
    auto Export = [&](internal* q, const char* pFile) {
        const std::string File = m_Dir.File(pFile);
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(File.c_str()));
        Out.AddHeader("Internal", 1);
        q->OnExport(Out);
        Out.Close();
        return dumkin_test::ReadFileBytes(File);
    };
    Export(p, "one.bin");
    const std::vector<guid> Again = ImportFile(m_Dir.File("one.bin"));
    ASSERT_EQ(1u, Again.size());
    internal* q = Get<internal>(Again[0]);
    EXPECT_EQ(D.Path, q->GetPathGuid());
    ExpectAt(p->GetPosition(), q->GetPosition());
    ExpectAt(p->GetTopPos(), q->GetTopPos());
    ExpectAt(p->GetSinkVector(), q->GetSinkVector());
    EXPECT_FLOAT_EQ(p->GetTransDelay(), q->GetTransDelay());
    EXPECT_FALSE(q->IsMoving());
    const std::vector<u8> Second = Export(q, "two.bin");
    const std::vector<guid> Third = ImportFile(m_Dir.File("two.bin"));
    ASSERT_EQ(1u, Third.size());
    EXPECT_EQ(Second, Export(Get<internal>(Third[0]), "three.bin"));
}

TEST_F(internal_test, VertexColourTableOfARecordIsSkipped)
{
    level_internal_desc A;
    A.Guid = 0x00001400000000B1ull;
    A.Name = "First";
    level_fixture_object RecA = level_Internal(A);
    for (level_fixture_field& F : RecA.Fields)
        if (F.Text == "HasPrivData:d")
            F.Int = 1;
    level_fixture_table Colours;
    Colours.Name = "Color";
    for (s32 i = 0; i < 3; i++)
        Colours.Records.push_back({level_FieldInt("Red", 5)});
    RecA.Tables.push_back(Colours);
    level_internal_desc B;
    B.Guid = 0x00001400000000B2ull;
    B.Name = "Second";
    B.Rate = 2.0;
    B.Pos = {0, 500, 0};
    const std::vector<guid> G = Load({RecA, level_Internal(B)});
    ASSERT_EQ(2u, G.size());
    EXPECT_FLOAT_EQ(2.0f, Get<internal>(G[1])->GetRate());
    ExpectAt(vector3(0, 500, 0), Get<internal>(G[1])->GetPosition());
}

TEST_F(internal_test, FollowsItsPathAndReportsTheStepForRiders)
{
    const u64 PathGuid = 0x00001D00000000C1ull;
    level_internal_desc D;
    D.Guid = 0x00001400000000C2ull;
    D.Name = "Cart";
    D.Path = PathGuid;
    D.bStartsAtTop = true;
    const level_fixture_object Track = level_Path(PathGuid, "Track", {0, 0, 0}, {{0, 0, 0}, {300, 0, 0}, {300, 0, 300}});
    struct row
    {
        f64 Offset;
        f32 Seconds;
        vector3 At;
    } Rows[] = {
        {0.0, 0.0f, vector3(0, 0, 0)},     // the first step starts at the offset
        {0.0, 7.5f, vector3(150, 0, 0)},   // rate 1: a quarter loop in 7.5 s
        {0.0, 15.0f, vector3(300, 0, 0)},  // half way in 15 s
        {0.5, 0.0f, vector3(300, 0, 0)},   // an offset of half a loop starts there
        {0.5, 7.5f, vector3(300, 0, 150)},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Offset);
        SCOPED_TRACE(R.Seconds);
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        D.PathOffset = R.Offset;
        internal* p = LoadOne(D, {Track});
        ASSERT_NE(nullptr, p);
        const s32 Steps = static_cast<s32>(R.Seconds * 30.0f + 0.5f);
        p->OnAdvanceLogic(0.0f);
        Step(p, Steps);
        ExpectAt(R.At, p->GetPosition(), 0.05f);
    }
    // One more step along x: the rider's step is the path's displacement.
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    D.PathOffset = 0.0;
    internal* p = LoadOne(D, {Track});
    p->OnAdvanceLogic(0.0f);
    Step(p, 30);
    const vector3 Before = p->GetPosition();
    Step(p, 1);
    ExpectAt(p->GetPosition() - Before, p->GetMoveDelta(), 1e-3f);
    EXPECT_GT(p->GetMoveDelta().x, 0.5f);
    EXPECT_EQ(PathGuid, p->GetPathGuid());

    // Not moving: it runs once, then stays; a missing path keeps the place.
    p->SetMoving(FALSE);
    const vector3 Still = p->GetPosition();
    Step(p, 10);
    ExpectAt(Still, p->GetPosition());
    p->SetMoving(TRUE);
    p->SetPathGuid(0x00001D00000000FFull);
    Step(p, 10);
    ExpectAt(Still, p->GetPosition());
}

TEST_F(internal_test, SinkerUnderThePlayerShakesThenSinksToTheBottomAndRisesWhenLeft)
{
    // A path of one key holds the sinker still at its top; the sink offset rides on top of it.
    const u64 PathGuid = 0x00001D00000000D1ull;
    level_internal_desc D = inttest_Sinker(0x00001400000000D2ull, {0, 100, 0});
    D.Path = PathGuid;
    D.bStartsAtTop = true;
    internal* p = LoadOne(D, {level_Path(PathGuid, "Stay", {0, 100, 0}, {{0, 0, 0}})});
    ASSERT_NE(nullptr, p);
    Step(p, 1);
    EXPECT_EQ(INTERNAL_SINK_UP, p->GetSinkState());

    // The player rides it: his feet stay on its top.
    auto Ride = [&](s32 n) {
        for (s32 i = 0; i < n; i++)
        {
            inttest_StandAt(vector3(0, p->GetBBox().Max.y, 0));
            Step(p, 1);
        }
    };
    Ride(1);
    EXPECT_EQ(INTERNAL_SINK_SINK_WAIT, p->GetSinkState());
    // Waiting: drawn within 5 cm of its place on x and z, never on y.
    q_srand(7);
    matrix4 L2W;
    p->GetL2W(&L2W);
    f32 MaxShake = 0.0f;
    for (s32 i = 0; i < 50; i++)
    {
        matrix4 M;
        p->GetRenderMatrix(&M);
        const vector3 d = M.GetTranslation() - L2W.GetTranslation();
        EXPECT_LE(std::fabs(d.x), INTERNAL_SHAKE);
        EXPECT_LE(std::fabs(d.z), INTERNAL_SHAKE);
        EXPECT_EQ(0.0f, d.y);
        MaxShake = std::max(MaxShake, std::fabs(d.x));
    }
    EXPECT_GT(MaxShake, 1.0f);
    // transDelay 0.5 s: still waiting after 14 steps, sinking by the 16th.
    Ride(13);
    EXPECT_EQ(INTERNAL_SINK_SINK_WAIT, p->GetSinkState());
    EXPECT_EQ(INTERNAL_SINK_DOWN, p->GetCurrState()); // a save now keeps it down
    Ride(2);
    EXPECT_EQ(INTERNAL_SINK_SINKING, p->GetSinkState());
    EXPECT_NEAR(-10.0f, p->GetSinkOffset().y, 1e-4f);
    // 10 cm a step: the offset reaches the full 95 and stops there, the place one step later.
    Ride(9);
    EXPECT_EQ(INTERNAL_SINK_DOWN, p->GetSinkState());
    ExpectAt(vector3(0, -95, 0), p->GetSinkOffset());
    Ride(1);
    ExpectAt(vector3(0, 5, 0), p->GetPosition());
    EXPECT_EQ(INTERNAL_SINK_DOWN, p->GetSinkState()); // still stood on

    // Stepping off at the bottom: it rises at once, with its sound.
    s_IntTestPlayerThere = false;
    s_IntTestSounds.clear();
    Step(p, 1);
    EXPECT_EQ(INTERNAL_SINK_RISING, p->GetSinkState());
    EXPECT_EQ(INTERNAL_SINK_UP, p->GetCurrState());
    ASSERT_FALSE(s_IntTestSounds.empty());
    EXPECT_EQ("MushroomMoveUp", s_IntTestSounds[0]);
    Step(p, 12);
    EXPECT_EQ(INTERNAL_SINK_UP, p->GetSinkState());
    ExpectAt(vector3(0, 0, 0), p->GetSinkOffset());
}

TEST_F(internal_test, MessageBatchRaisesTheMessagedAndSinksTheOthers)
{
    const std::vector<guid> G = Load({level_Internal(inttest_Sinker(0x00001400000000E1ull, {0, 100, 0})),
                                      level_Internal(inttest_Sinker(0x00001400000000E2ull, {500, 100, 0}))});
    ASSERT_EQ(2u, G.size());
    internal* A = Get<internal>(G[0]);
    internal* B = Get<internal>(G[1]);
    Step(A, 1);
    Step(B, 1);
    // Without a path a sinker stays down until messaged.
    Step(A, 60);
    EXPECT_EQ(INTERNAL_SINK_DOWN, A->GetSinkState());
    ExpectAt(vector3(0, 5, 0), A->GetPosition());

    obj_message M;
    M.type = MSG_ACTIVATE;
    EXPECT_EQ(1, A->OnMessage(&M));
    EXPECT_EQ(1, B->OnMessage(&M)); // one batch: both raised
    const s32 Batch = internal_GetMessageBatch();
    Step(A, 11);
    Step(B, 11);
    EXPECT_EQ(INTERNAL_SINK_UP, A->GetSinkState());
    EXPECT_EQ(INTERNAL_SINK_UP, B->GetSinkState());
    ExpectAt(vector3(0, 100, 0), A->GetPosition());
    EXPECT_EQ(Batch, A->GetLastBatch());

    // A new batch that leaves B out: A has nothing to do (it is up), B sinks at once with a shake sound.
    obj_message Other;
    Other.type = 3;
    EXPECT_EQ(0, A->OnMessage(&Other));
    EXPECT_EQ(Batch, A->GetLastBatch()); // only message 14 records the batch
    EXPECT_EQ(1, A->OnMessage(&M));
    EXPECT_EQ(Batch + 1, internal_GetMessageBatch());
    s_IntTestSounds.clear();
    Step(A, 1);
    Step(B, 1);
    EXPECT_EQ(INTERNAL_SINK_UP, A->GetSinkState());
    EXPECT_EQ(INTERNAL_SINK_SINKING, B->GetSinkState());
    ASSERT_EQ(2u, s_IntTestSounds.size());
    EXPECT_EQ("MushroomShake", s_IntTestSounds[0]);
    EXPECT_EQ("MushroomMoveDown", s_IntTestSounds[1]);
    Step(B, 10);
    ExpectAt(vector3(500, 5, 0), B->GetPosition());

    // A non-sinker toggles its movement on message 14 and on a switch.
    level_internal_desc N;
    N.Guid = 0x00001400000000E3ull;
    internal* C = LoadOne(N);
    EXPECT_TRUE(C->IsMoving());
    EXPECT_EQ(1, C->OnMessage(&M));
    EXPECT_FALSE(C->IsMoving());
    C->OnToggle();
    EXPECT_TRUE(C->IsMoving());
}

TEST_F(internal_test, ZeroSinkVectorAndSavedStates)
{
    // Nowhere to sink: the sinking ends on its first step.
    level_internal_desc Z = inttest_Sinker(0x00001400000000F1ull, {0, 0, 0});
    Z.SinkVector = {0, 0, 0};
    Z.bStartsAtTop = true;
    internal* p = LoadOne(Z);
    Step(p, 1);
    p->RequestState(INTERNAL_SINK_SINKING);
    Step(p, 1);
    EXPECT_EQ(INTERNAL_SINK_DOWN, p->GetSinkState());
    ExpectAt(vector3(0, 0, 0), p->GetPosition());

    // A saved state keeps 4 or 1; restoring it puts the sinker at the top or the bottom.
    internal* s = LoadOne(inttest_Sinker(0x00001400000000F2ull, {0, 300, 0}));
    prop_enum List;
    s->EnumerateProperties(List);
    ASSERT_EQ(1, List.GetCount());
    EXPECT_STREQ("CurrState", List[0].Name);
    prop_query Up;
    Up.SetInt(4);
    ASSERT_TRUE(s->SetProperty("CurrState", Up));
    ExpectAt(vector3(0, 300, 0), s->GetPosition());
    prop_query Down;
    Down.SetInt(1);
    ASSERT_TRUE(s->SetProperty("CurrState", Down));
    ExpectAt(vector3(0, 205, 0), s->GetPosition());
    prop_query Wrong;
    Wrong.SetFloat(4.0f);
    EXPECT_FALSE(s->SetProperty("CurrState", Wrong));
}

TEST_F(internal_test, PropertyRules)
{
    level_internal_desc D;
    D.Guid = 0x0000140000000101ull;
    D.Pos = {10, 20, 30};
    D.bStartsAtTop = true;
    internal* p = LoadOne(D);
    ASSERT_NE(nullptr, p);
    // "Scale\Y" 2 makes it twice its size on every axis.
    const vector3 Size = p->GetBBox().Max - p->GetBBox().Min;
    prop_query Two;
    Two.SetFloat(2.0f);
    ASSERT_TRUE(p->SetProperty("Scale\\Y", Two));
    ExpectAt(Size * 2.0f, p->GetBBox().Max - p->GetBBox().Min, 1e-2f);
    ExpectAt(vector3(2, 2, 2), p->GetScale());
    // Tiny or NaN scales stop at 0.001.
    prop_query Tiny;
    Tiny.SetVector3(vector3(std::nanf(""), 1, 1));
    ASSERT_TRUE(p->SetProperty("Scale", Tiny));
    EXPECT_FLOAT_EQ(0.001f, p->GetScale().y);

    // Positions clamp at 100000 per axis.
    prop_query Far;
    Far.SetVector3(vector3(5e6f, -20, 7));
    ASSERT_TRUE(p->SetProperty("Position", Far));
    ExpectAt(vector3(100000, -20, 7), p->GetPosition());
    // "Set As Top" takes the current place and reads back false.
    prop_query Yes;
    Yes.SetBool(TRUE);
    ASSERT_TRUE(p->SetProperty("Set As Top", Yes));
    ExpectAt(vector3(100000, -20, 7), p->GetTopPos());
    prop_query Out;
    ASSERT_TRUE(p->GetProperty(&Out, "Set As Top"));
    EXPECT_FALSE(Out.Data.Bool);
    // A sink vector write resets the object to its start (at the top here).
    prop_query Sink;
    Sink.SetVector3(vector3(0, -50, 0));
    ASSERT_TRUE(p->SetProperty("Sink Vector", Sink));
    ExpectAt(vector3(0, -50, 0), p->GetSinkVector());
    ExpectAt(vector3(100000, -20, 7), p->GetPosition());
    // Rotation: yaw 90 degrees turns the placement matrix.
    prop_query One;
    One.SetFloat(1.0f);
    ASSERT_TRUE(p->SetProperty("Scale\\X", One));
    prop_query Rot;
    Rot.SetRotation(radian3(0, Q_HALF_PI, 0));
    ASSERT_TRUE(p->SetProperty("Rotation", Rot));
    matrix4 M;
    p->GetL2W(&M);
    ExpectAt(vector3(0, 0, -0.001f), M.RotateVector(vector3(0.001f, 0, 0)) , 1e-5f);
    // The path pick and the wrong kinds.
    prop_query PathRef;
    PathRef.SetGuid(0x77);
    ASSERT_TRUE(p->SetProperty("Path", PathRef));
    EXPECT_EQ(0x77u, p->GetPathGuid());
    EXPECT_FALSE(p->SetProperty("Path", Two));
    EXPECT_FALSE(p->SetProperty("Rate", Yes));
    EXPECT_FALSE(p->SetProperty("IsMoving", Two));
    prop_query Rate;
    Rate.SetFloat(2.5f);
    ASSERT_TRUE(p->SetProperty("Rate", Rate));
    EXPECT_FLOAT_EQ(2.5f, p->GetRate());
    // A saved-state listing of a non-sinker keeps only "IsMoving" of its own entries.
    prop_enum Full;
    p->EnumerateProperties(Full);
    const s32 At = Full.Find("Position\\Z");
    ASSERT_GE(At, 0);
    EXPECT_STREQ("Scale", Full[At + 1].Name);
    EXPECT_GE(Full.Find("Starts At Top"), 0);
}

TEST_F(internal_test, MineCartThrowsSparksInItsZonesAndStopsWhileRidden)
{
    PutBox("inst_glintfall_minecarta.rgeom");
    const u64 PathGuid = 0x00001D0000000111ull;
    // 1000 keys along x: the key position is the key index.
    std::vector<std::array<f64, 3>> Keys;
    for (s32 k = 0; k < 1000; k++)
        Keys.push_back({static_cast<f64>(k), 0, 0});
    level_internal_desc D;
    D.Guid = 0x0000140000000112ull;
    D.Geometry = "INST_Glintfall_MineCartA.rgeom";
    D.Path = PathGuid;
    D.bStartsAtTop = true;
    D.Rate = 0.0;
    internal* p = LoadOne(D, {level_Path(PathGuid, "Rails", {0, 0, 0}, Keys)});
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->IsMineCart());
    struct row
    {
        f64 Offset;
        bool bZone;
    } Rows[] = {{0.100, false}, {0.108, true}, {0.1135, true}, {0.1145, false}, {0.36, true}, {0.999, true}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Offset);
        prop_query Q;
        Q.SetFloat(static_cast<f32>(R.Offset));
        ASSERT_TRUE(p->SetProperty("Path Offset", Q));
        q_srand(11);
        s_IntTestSparks = 0;
        Step(p, 50);
        if (R.bZone)
        {
            // About one step in five throws four sparks.
            EXPECT_EQ(0, s_IntTestSparks % 4);
            EXPECT_GE(s_IntTestSparks, 4 * 3);
            EXPECT_LE(s_IntTestSparks, 4 * 25);
        }
        else
            EXPECT_EQ(0, s_IntTestSparks);
    }
    EXPECT_NE(s_IntTestSounds.end(), std::find(s_IntTestSounds.begin(), s_IntTestSounds.end(), "MineCartMovement_Loop"));

    // While the player rides the cart, the level's cart neither moves nor counts a step.
    prop_query Rate;
    Rate.SetFloat(1.0f);
    ASSERT_TRUE(p->SetProperty("Rate", Rate));
    s_IntTestRiding = TRUE;
    const f32 Phase = p->GetPhase();
    Step(p, 20);
    EXPECT_EQ(Phase, p->GetPhase());
    s_IntTestRiding = FALSE;
    Step(p, 1);
    EXPECT_GT(p->GetPhase(), Phase);
}

// A water's record is followed by its command table; the builders write it, so
// the tables after a water (here the moving geometry) still load, and the pool
// sits where its box says.
TEST_F(internal_test, TablesAfterWaterRecordsStillLoad)
{
    const f64 Lo[3] = {200, -40, -500}, Hi[3] = {500, 2, -200};
    level_water_desc Pond;
    Pond.Guid = 0x0000260000000201ull;
    Pond.Name = "Pond";
    level_internal_desc D;
    D.Guid = 0x0000140000000202ull;
    D.Name = "AfterTheWater";
    const std::vector<guid> G = Load({level_WorldfxWater(0x0000260000000200ull, "Pool", Lo, Hi), level_Water(Pond),
                                      level_Internal(D)});
    ASSERT_EQ(3u, G.size());
    EXPECT_EQ(INTERNAL_TYPE, Get<object>(G[2])->GetType());
    water* Pool = Get<water>(G[0]);
    EXPECT_NEAR(2.0f, Pool->GetSurfaceHeight(), 1e-3f);
    EXPECT_NEAR(350.0f, Pool->GetPosition().x, 1e-3f);
}
