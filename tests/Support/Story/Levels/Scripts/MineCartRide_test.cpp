// The mine cart ride on the generated track: the section chain with the
// start switches, a flip by a swing timed from the track's own geometry and
// the way back to the start, the lever's reach, hidden arrows and one flip a
// swing, the wait after a stop, a left-over longer than the next section,
// the airborne stretch's sounds, and the tuning keys.
#include <algorithm>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "levelscripts_test_support.h"
#include "minecart_track.h"

namespace
{
std::vector<s32>& mctest_Keys()
{
    static std::vector<s32> s_Keys;
    return s_Keys;
}
qbool mctest_Key(s32 Id)
{
    for (s32 k : mctest_Keys())
        if (k == Id)
            return TRUE;
    return FALSE;
}
const char* const s_MctestArrows[5] = {"Minecart_arrow-001", "Minecart_arrow-002", "Minecart_arrow-004",
                                       "Minecart_arrow-003", "Minecart_arrow-005"};
constexpr f32 MCTEST_DT = 1.0f / 30.0f;
} // namespace

class mine_cart : public levelscripts_world
{
protected:
    void SetUp() override
    {
        levelscripts_world::SetUp();
        mctest_Keys().clear();
        g_WembleInventory.Reset();
        m_Ride.SetKeyQuery(mctest_Key);
    }
    void TearDown() override
    {
        m_Ride.Kill();
        m_Ride.ResetForTests();
        levelscripts_world::TearDown();
    }

    void PutTrack(const animw_group& G)
    {
        mkdir((m_Dir.Path() + "/minecartride").c_str(), 0755); // the resource names are lower case
        std::vector<u8> Bytes;
        std::string Error;
        ASSERT_TRUE(animw_Write(G, Bytes, Error)) << Error;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("minecartride/minecartrideanims.charanim"), Bytes));
    }
    // The cart and the five arrows beside their levers.
    void Build(const animw_group& G, bool bArrows = true)
    {
        PutTrack(G);
        m_Cart = Place("WembleMinecart-001", vector3(0, 0, 0));
        for (s32 i = 0; bArrows && i < 5; i++)
            m_Arrows[i] = Place(s_MctestArrows[i], m_Ride.GetLeverBox(i).GetCenter());
        m_Ride.Init();
        ASSERT_TRUE(m_Ride.IsInitialised());
    }
    // Starts a ride at an entry and sets it moving.
    void Ride(s32 Entry)
    {
        m_Ride.Start(Entry);
        m_Ride.OnAdvanceLogic(MCTEST_DT);
        m_Ride.StartMoving();
        ASSERT_FALSE(m_Ride.HasWaitingFlag());
    }
    // Steps until the section has changed n times (or the cart waits); the sections entered.
    std::vector<std::string> Run(s32 n, s32 MaxSteps = 6000, s32 SwingAt = -1)
    {
        std::vector<std::string> Seen;
        s32 Last = m_Ride.GetSection();
        for (s32 i = 0; i < MaxSteps && s32(Seen.size()) < n && !m_Ride.HasWaitingFlag(); i++)
        {
            if (i == SwingAt)
                m_Ride.StartSwing();
            m_Ride.OnAdvanceLogic(MCTEST_DT);
            if (m_Ride.GetSection() != Last)
                Seen.push_back(minecart_ShortName(Last = m_Ride.GetSection()));
        }
        return Seen;
    }
    // The first step of the current section at which the flipper reaches lever i.
    s32 StepsToReach(s32 Lever)
    {
        const s32 Section = m_Ride.GetSection();
        for (s32 i = 0; i < 6000 && m_Ride.GetSection() == Section; i++)
        {
            m_Ride.OnAdvanceLogic(MCTEST_DT);
            if (minecart_BoxDistanceSq(m_Ride.GetFlipperPoint(), m_Ride.GetLeverBox(Lever)) <= 100.0f * 100.0f)
                return i;
        }
        return -1;
    }

    mine_cart_ride m_Ride;
    guid m_Cart = 0;
    guid m_Arrows[5] = {};
};

TEST_F(mine_cart, TheStartSwitchesLoopThroughTheMine)
{
    Build(mctrack_Group());
    Ride(0);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1F);
    EXPECT_TRUE(m_Ride.IsArrowShown(0));
    EXPECT_FALSE(m_Ride.IsArrowShown(1));
    const std::vector<std::string> Want = {"2F", "5F", "4F", "31F", "32F", "5F", "4F", "31F"};
    EXPECT_EQ(Run(8), Want);
    // The cart object follows the track, and the ride's distance is counted in metres.
    object* pCart = g_ObjMgr.LockObjectEvenIfDeactivated(m_Cart);
    ASSERT_NE(pCart, nullptr);
    EXPECT_NEAR((pCart->GetPosition() - m_Ride.GetCartPosition()).Length(), 0.0f, 0.01f);
    EXPECT_GT(g_WembleInventory.GetItemCount(177), 0.0f);
}

TEST_F(mine_cart, ASwingAtLeverZeroSendsTheCartBackToTheStart)
{
    Build(mctrack_Group());
    Ride(0);
    const s32 Reach = StepsToReach(0);
    ASSERT_GT(Reach, 10) << "the flipper passes lever 0 before the fork";
    // The same ride again, swinging 0.2 s before the flipper reaches the lever.
    m_Ride.Kill();
    m_Ride.ResetForTests();
    m_Ride.SetKeyQuery(mctest_Key);
    m_Ride.Init();
    Ride(0);
    const std::vector<std::string> Want = {"6F", "5B", "2B", "1B", "1F"};
    EXPECT_EQ(Run(5, 6000, Reach - 6), Want);
    EXPECT_EQ(m_Ride.GetSwitch(0), 0);
    EXPECT_TRUE(m_Ride.HasWaitingFlag()) << "the end of 1B is a stop";
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1F);
    EXPECT_FLOAT_EQ(m_Ride.GetFrame(), 0.0f);
    s32 Levers = 0, Walls = 0;
    for (const std::string& c : lstest_Cues())
        Levers += c == "MineTrackLever", Walls += c == "MinecartImpactWall";
    EXPECT_EQ(Levers, 1);
    EXPECT_EQ(Walls, 1);
}

// A track of one straight run along -z beside lever 0 (every section the
// same), so the flipper passes the lever's box at a chosen distance.
animw_group mctest_StraightTrack(f32 Gap)
{
    const bbox B(vector3(-2608.7f, -853.262f, -5556.74f) - vector3(250, 0, 250),
                 vector3(-2608.7f, -853.262f, -5556.74f) + vector3(250, 100, 250));
    const f32 x = B.Max.x + Gap - 300.0f, y = B.Min.y - 50.0f;
    animw_group G;
    G.Name = "MineCartRideAnims";
    animw_bone Root;
    Root.Name = "root";
    G.Bones.push_back(Root);
    for (s32 a = 0; a < 18; a++)
    {
        animw_anim A;
        A.Name = "mine_cart_" + std::to_string(a);
        A.nFrames = 91;
        A.Static.assign(1, 0);
        for (s32 f = 0; f < A.nFrames; f++)
        {
            animw_key K;
            matrix4 M;
            M.Setup(radian3(0.0f, 3.1415927f, 0.0f));
            K.Rotation = M.GetQuaternion();
            K.Translation = vector3(x, y, B.Max.z + 1000.0f - 40.0f * f32(f));
            A.Keys.push_back(K);
        }
        G.Anims.push_back(A);
    }
    return G;
}

TEST_F(mine_cart, TheLeverReachesOneHundredFiftyCentimetres)
{
    struct row
    {
        const char* Name;
        f32 Gap;
        bool bArrow, bFlips;
    };
    const row Rows[] = {
        {"over the box", -100.0f, true, true},
        {"149 cm off", 149.0f, true, true},
        {"160 cm off", 160.0f, true, false},
        {"arrow hidden", 0.0f, false, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        TearDown();
        SetUp();
        Build(mctest_StraightTrack(R.Gap));
        Ride(0);
        if (!R.bArrow)
            g_ObjMgr.LockObjectEvenIfDeactivated(m_Arrows[0])->Move(vector3(0, 60000, 0), FALSE);
        m_Ride.StartSwing();
        // The window stays open from 0.1 to 0.8 s: the flipper is beside the box all the while.
        for (s32 i = 0; i < 30; i++)
            m_Ride.OnAdvanceLogic(MCTEST_DT);
        EXPECT_EQ(m_Ride.GetSwitch(0), R.bFlips ? 0 : 1) << "one flip a swing, never flipped back";
        EXPECT_EQ(m_Ride.IsSwingOpen(), R.bFlips ? FALSE : TRUE);
    }
}

// The program's one ride is built at start-up: its levers stand at the
// switches' points from the first frame (a ride built before its tables
// would hold every lever box at the origin, out of any flipper's reach).
TEST(mine_cart_global, TheProgramsRideHasItsLeversAtTheSwitches)
{
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
    {
        SCOPED_TRACE(i);
        const vector3 Lever = mctrack_LeverPoint(i);
        EXPECT_EQ(minecart_BoxDistanceSq(Lever, g_MineCartRide.GetLeverBox(i)), 0.0f);
        EXPECT_GT(Lever.Length(), 1000.0f);
    }
}

TEST_F(mine_cart, AStopWaitsAndTheEndOfSevenBStopsAtOnce)
{
    Build(mctrack_Group());
    Ride(2);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_7B);
    EXPECT_TRUE(Run(1).empty());
    ASSERT_TRUE(m_Ride.HasWaitingFlag()) << "the wall at the end of 7B";
    EXPECT_EQ(m_Ride.GetSection(), MINECART_7B);
    for (s32 i = 0; i < 17; i++)
        m_Ride.OnAdvanceLogic(MCTEST_DT);
    m_Ride.StartMoving();
    EXPECT_TRUE(m_Ride.HasWaitingFlag()) << "0.57 s after the stop";
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    m_Ride.StartMoving();
    ASSERT_FALSE(m_Ride.HasWaitingFlag());
    lstest_Cues().clear();
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    EXPECT_TRUE(m_Ride.HasWaitingFlag()) << "a restart at the end of 7B";
    EXPECT_EQ(std::count(lstest_Cues().begin(), lstest_Cues().end(), "MinecartImpactWall"), 1);
}

TEST_F(mine_cart, ALongLeftOverStandsAtTheNextSectionsStart)
{
    Build(mctrack_Group());
    Ride(0);
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    m_Ride.OnAdvanceLogic(600.0f);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_2F);
    EXPECT_FLOAT_EQ(m_Ride.GetFrame(), 0.0f);
    EXPECT_NEAR((m_Ride.GetCartPosition() - mctrack_SectionStart(MINECART_2F)).Length(), 0.0f, 1.0f);
    // A left-over shorter than the next section is carried into it.
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    EXPECT_GT(m_Ride.GetFrame(), 0.0f);
    // Bad step times never move the cart backwards or off the track.
    for (f32 dt : {-1.0f, std::nanf(""), 1.0e30f, 0.0f})
    {
        const f32 Frame = m_Ride.GetFrame();
        m_Ride.OnAdvanceLogic(dt);
        EXPECT_GE(m_Ride.GetFrame(), dt > 1.0f ? 0.0f : Frame);
        EXPECT_TRUE(std::isfinite(m_Ride.GetCartPosition().x));
    }
}

TEST_F(mine_cart, AirborneSilencesTheRattleAndLandsOnce)
{
    Build(mctrack_Group());
    Ride(0);
    ASSERT_EQ(Run(1), std::vector<std::string>{"2F"});
    bool bSilent = false;
    while (m_Ride.GetSection() == MINECART_2F && !bSilent)
    {
        m_Ride.OnAdvanceLogic(MCTEST_DT);
        bSilent = m_Ride.GetRattleVolume() == 0.0f;
    }
    ASSERT_TRUE(bSilent);
    lstest_Cues().clear();
    for (s32 i = 0; i < 30; i++)
        m_Ride.OnAdvanceLogic(MCTEST_DT);
    EXPECT_FLOAT_EQ(m_Ride.GetRattleVolume(), 1.0f);
    s32 Lands = 0;
    for (const std::string& c : lstest_Cues())
        Lands += c == "MineCartLand";
    EXPECT_EQ(Lands, 1);
}

TEST_F(mine_cart, TuningKeys)
{
    Build(mctrack_Group());
    Ride(0);
    for (s32 i = 0; i < 8; i++)
        m_Ride.OnAdvanceLogic(MCTEST_DT);
    // Each tap comes 0.23 s after the last (the keys repeat every 0.2 s).
    auto Tap = [&](s32 Key) {
        for (s32 i = 0; i < 7; i++)
            m_Ride.OnAdvanceLogic(MCTEST_DT);
        mctest_Keys() = {Key};
        m_Ride.OnAdvanceLogic(MCTEST_DT);
        mctest_Keys().clear();
    };
    // , in 1F: nothing but the arrows hidden.
    Tap(MINECART_KEY_PREV_TRACK);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1F);
    EXPECT_FALSE(m_Ride.IsArrowShown(0));
    // [ from 1F to 1B (0), then to 12 (6B); ] from 12 back to 0.
    Tap(MINECART_KEY_PREV_ANIM);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1B);
    Tap(MINECART_KEY_PREV_ANIM);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_6B);
    Tap(MINECART_KEY_NEXT_ANIM);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1B);
    for (s32 i = 0; i < 3; i++)
        Tap(MINECART_KEY_NEXT_ANIM);
    ASSERT_EQ(m_Ride.GetSection(), MINECART_2F);
    // / routes a ride from 1F through 2F; off again, the target stays.
    m_Ride.SetSwitch(0, 0);
    Tap(MINECART_KEY_ROUTE);
    EXPECT_TRUE(m_Ride.IsRouting());
    EXPECT_EQ(m_Ride.GetRouteTarget(), MINECART_2F);
    EXPECT_EQ(m_Ride.GetSection(), MINECART_1F);
    EXPECT_EQ(m_Ride.GetSwitch(0), 1);
    Tap(MINECART_KEY_ROUTE);
    EXPECT_FALSE(m_Ride.IsRouting());
    EXPECT_EQ(m_Ride.GetRouteTarget(), MINECART_2F);
    EXPECT_EQ(Run(2), (std::vector<std::string>{"2F", "1F"})) << "the end of the target goes back to 1F";
    // = held for a second: +0.05 every 0.2 s.
    for (s32 i = 0; i < 7; i++)
        m_Ride.OnAdvanceLogic(MCTEST_DT);
    mctest_Keys() = {MINECART_KEY_FASTER};
    for (s32 i = 0; i < 30; i++)
        m_Ride.OnAdvanceLogic(MCTEST_DT);
    mctest_Keys().clear();
    ASSERT_EQ(m_Ride.GetSection(), MINECART_1F);
    EXPECT_NEAR(m_Ride.GetAnimSpeed(MINECART_1F), 1.3f + 5 * 0.05f, 1e-4f);
    EXPECT_FALSE(m_Ride.IsUpToDate());
}

TEST_F(mine_cart, WithoutACartOrTrackTheRideStaysOff)
{
    PutTrack(mctrack_Group());
    m_Ride.Init();
    EXPECT_FALSE(m_Ride.IsInitialised());
    m_Ride.Start(0);
    m_Ride.OnAdvanceLogic(MCTEST_DT);
    Place("WembleMinecart-001", vector3(0, 0, 0));
    remove(m_Dir.File("minecartride/minecartrideanims.charanim").c_str());
    m_Ride.Init();
    EXPECT_FALSE(m_Ride.IsInitialised());
}
