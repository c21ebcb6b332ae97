// The Glintfall level: the track gates swing when a cart comes within 150 cm
// of their base, once in 5 s whatever cart comes; the ride's cart is parked
// after a load, even when no ride has run; no prompt without a rider.
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "levelscripts_test_support.h"

class glintfall : public levelscripts_world
{
protected:
    void SetUp() override
    {
        levelscripts_world::SetUp();
        m_pLevel = new LevelGlintfall(level_FindRow("Ch05_Glintfall"));
    }
    void TearDown() override
    {
        delete m_pLevel;
        g_MineCartRide.ResetForTests();
        levelscripts_world::TearDown();
    }
    // The gate's base point: its box centre at the box's floor.
    vector3 Base(guid Gate)
    {
        const bbox& B = Get(Gate)->GetBBox();
        return vector3((B.Min.x + B.Max.x) * 0.5f, B.Min.y, (B.Min.z + B.Max.z) * 0.5f);
    }
    LevelGlintfall* m_pLevel = nullptr;
};

TEST_F(glintfall, ACartWithinOneHundredFiftyCentimetresSwingsTheGate)
{
    struct row
    {
        const char* Name;
        f32 Distance;
        s32 Swings;
    };
    const row Rows[] = {{"149 cm", 149.0f, 1}, {"150 cm", 150.0f, 0}, {"far", 900.0f, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        TearDown();
        SetUp();
        const guid Gate = Place("Track_Gate-003", vector3(500, 0, 500));
        Place("MineCartA", Base(Gate) + vector3(R.Distance, 0, 0));
        m_pLevel->Advance(5.5f);
        EXPECT_EQ(m_pLevel->GetSwings(), R.Swings);
        EXPECT_FLOAT_EQ(m_pLevel->GetGateTimer(2), R.Swings ? 0.0f : 5.5f);
    }
}

TEST_F(glintfall, TwoCartsWithinFiveSecondsSwingAGateOnce)
{
    const guid Gate = Place("Track_Gate-001", vector3(0, 0, 0));
    Place("MineCartA", Base(Gate) + vector3(100, 0, 0));
    Place("MineCartA002", Base(Gate) + vector3(-100, 0, 0));
    m_pLevel->Advance(5.5f);
    EXPECT_EQ(m_pLevel->GetSwings(), 1);
    m_pLevel->Advance(4.9f);
    EXPECT_EQ(m_pLevel->GetSwings(), 1) << "4.9 s after its swing";
    m_pLevel->Advance(0.2f);
    EXPECT_EQ(m_pLevel->GetSwings(), 2);
    // A missing gate is skipped, and the ride's cart (at the origin before any ride) tests them too.
    EXPECT_NEAR(m_pLevel->GetGateTimer(6), 10.6f, 1e-4f);
}

TEST_F(glintfall, LoadParksTheRideCartAndNoPromptWithoutARider)
{
    const guid Cart = Place("WembleMinecart-001", vector3(10, 20, 30));
    u8 Bytes[16] = {};
    bitstream BS;
    BS.Init(Bytes, sizeof(Bytes));
    m_pLevel->Load(BS);
    const vector3 P = Get(Cart)->GetPosition();
    EXPECT_NEAR(P.x, -2937.09f, 0.01f);
    EXPECT_NEAR(P.y, -50.21f, 0.01f);
    EXPECT_NEAR(P.z, 3300.83f, 0.01f);
    EXPECT_NEAR(Get(Cart)->GetRotation().Yaw, 0.03918f, 1e-4f);
    EXPECT_EQ(LevelGlintfall::PromptKey(), nullptr);
}
