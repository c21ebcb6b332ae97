// The floating-block puzzle on real switches, camera influences and rigid
// instances: entering and leaving through the camera hand-over, the two
// cursors, edge-detected and repeated input, the swap's sinking and rising,
// and the block table's re-sort.
#include "Support/Story/Levels/Fennport/PlatformPuzzle.h"
#include "fennport_test_support.h"

namespace
{
const vector3 s_Origin(-1740.0f, -3400.0f, 1520.0f);

class platform_puzzle_test : public fennport_world
{
protected:
    void SetUp() override
    {
        fennport_world::SetUp();
        SwitchObj = MakeSwitch("PlatformPuzzleSwitch");
        Camera = Influence("WH2 Puzzle Cam");
        Cursors[0] = Rigid("Cursor 001");
        Cursors[1] = Rigid("Cursor 002");
        for (s32 Cell = 0; Cell < PLATFORM_PUZZLE_BLOCKS; Cell++)
            Blocks[Cell] = Rigid(g_PlatformPuzzleBlocks[Cell], Centre(Cell % 3, Cell / 3));
        for (const char* pName : g_PlatformPuzzleHidden)
            Hidden.push_back(Rigid(pName));
        Puzzle.Init(s_Origin);
    }
    static vector3 Centre(s32 Column, s32 Row)
    {
        return s_Origin + vector3(0, 0, -610.0f) * f32(Column) + vector3(-620.0f, 0, 0) * f32(Row);
    }
    // One update of dt seconds with these controls held.
    void Step(std::set<s32> Inputs = {}, f32 dt = 1.0f / 30.0f, std::set<s32> Actions = {})
    {
        fptest_Input().Inputs = Inputs;
        fptest_Input().Actions = Actions;
        Wait(dt);
        Puzzle.Advance(dt);
        fptest_Input().Inputs.clear();
        fptest_Input().Actions.clear();
    }
    // Presses a control for one update and lets go on the next.
    void Press(s32 Input)
    {
        Step({Input});
        Step();
    }
    void Enter()
    {
        SwitchObj->SetOn(TRUE);
        Step();
        Step({}, 0.3f);
        ASSERT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CONTROL);
    }
    guid Table(s32 Cell) { return Puzzle.GetBlock(Cell); }

    platform_puzzle Puzzle;
    Switch* SwitchObj = nullptr;
    camera_influence* Camera = nullptr;
    rigid_instance* Cursors[2] = {};
    rigid_instance* Blocks[PLATFORM_PUZZLE_BLOCKS] = {};
    std::vector<rigid_instance*> Hidden;
};

constexpr s32 UP = 123, RIGHT = 124, DOWN = 125, LEFT = 126, ACCEPT = 93, BACK = 94;

TEST_F(platform_puzzle_test, EnteringReachesStateTwoInOneUpdateAndTheCursorAfterAQuarterSecond)
{
    EXPECT_TRUE(Puzzle.IsValid());
    EXPECT_TRUE(Cursors[0]->IsHidden());
    EXPECT_TRUE(Cursors[1]->IsHidden());
    Step();
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_IDLE);

    SwitchObj->SetOn(TRUE);
    Step();
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CAMERA_IN);
    EXPECT_FALSE(fptest_Input().bPlayerInput);
    EXPECT_TRUE(Camera->m_bForcedActive);
    for (rigid_instance* p : Hidden)
        EXPECT_TRUE(p->IsHidden());
    EXPECT_TRUE(Cursors[0]->IsHidden());

    // The camera must report the puzzle view and 0.25 s must have passed.
    Step({}, 0.2f);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CAMERA_IN);
    fptest_Input().CameraMode = 1;
    Step({}, 0.1f);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CAMERA_IN);
    fptest_Input().CameraMode = 4;
    Step({}, 0.1f);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CONTROL);
    EXPECT_FALSE(Cursors[0]->IsHidden());
    EXPECT_EQ(Puzzle.GetCursorColumn(0), 1);
    EXPECT_EQ(Puzzle.GetCursorRow(0), 0);
    EXPECT_EQ(Cursors[0]->GetPosition(), Centre(1, 0));
}

TEST_F(platform_puzzle_test, AMissingObjectLeavesThePuzzleIdle)
{
    g_ObjMgr.DestroyObject(Hidden[4]->GetGuid());
    platform_puzzle Other;
    Other.Init(s_Origin);
    EXPECT_FALSE(Other.IsValid());
    SwitchObj->SetOn(TRUE);
    Other.Advance(1.0f);
    EXPECT_EQ(Other.GetState(), PLATFORM_PUZZLE_IDLE);
    EXPECT_TRUE(fptest_Input().bPlayerInput);
}

TEST_F(platform_puzzle_test, CursorMovesOncePerPressAndStaysOnTheGrid)
{
    Enter();
    // Held over two updates: one move.
    Step({RIGHT});
    Step({RIGHT});
    Step();
    EXPECT_EQ(Puzzle.GetCursorColumn(0), 2);
    EXPECT_EQ(fptest_Count("PuzzleCursor"), 1);
    // Against the edge: no move, but the sound plays.
    Press(RIGHT);
    EXPECT_EQ(Puzzle.GetCursorColumn(0), 2);
    EXPECT_EQ(fptest_Count("PuzzleCursor"), 2);
    // Up raises the row, Down lowers it; the control map's slots act as well.
    Press(UP);
    EXPECT_EQ(Puzzle.GetCursorRow(0), 1);
    Step({}, 1.0f / 30.0f, {48});
    EXPECT_EQ(Puzzle.GetCursorRow(0), 0);
    Step();
    Step({}, 1.0f / 30.0f, {49});
    EXPECT_EQ(Puzzle.GetCursorColumn(0), 1);
    EXPECT_EQ(Cursors[0]->GetPosition(), Centre(1, 0));
}

TEST_F(platform_puzzle_test, HeldStickMovesEveryThirdOfASecond)
{
    Enter();
    fptest_Input().StickX = 1.0f;
    s32 Moves = 0;
    Press(LEFT); // to column 0, so the stick has two cells to go
    s32 Column = Puzzle.GetCursorColumn(0);
    ASSERT_EQ(Column, 0);
    for (s32 i = 0; i < 12; i++) // 0.4 s
    {
        Step({}, 1.0f / 30.0f);
        if (Puzzle.GetCursorColumn(0) != Column)
            Moves++, Column = Puzzle.GetCursorColumn(0);
    }
    EXPECT_EQ(Moves, 1);
    for (s32 i = 0; i < 8; i++) // to 0.67 s
    {
        Step({}, 1.0f / 30.0f);
        if (Puzzle.GetCursorColumn(0) != Column)
            Moves++, Column = Puzzle.GetCursorColumn(0);
    }
    EXPECT_EQ(Moves, 2);
}

TEST_F(platform_puzzle_test, SecondCursorRefusesTheFirstCellButPlaysTheSound)
{
    Enter();
    Press(ACCEPT); // first cursor at (1, 0): the second starts at (1, 1)
    EXPECT_EQ(Puzzle.GetSelection(), 1);
    EXPECT_FALSE(Cursors[1]->IsHidden());
    EXPECT_EQ(Puzzle.GetCursorColumn(1), 1);
    EXPECT_EQ(Puzzle.GetCursorRow(1), 1);
    const s32 Sounds = fptest_Count("PuzzleCursor");
    Press(DOWN); // onto (1, 0): refused
    EXPECT_EQ(Puzzle.GetCursorRow(1), 1);
    EXPECT_EQ(fptest_Count("PuzzleCursor"), Sounds + 1);
    EXPECT_EQ(Puzzle.GetCursorRow(0), 0);
}

TEST_F(platform_puzzle_test, BackDeselectsThenLeavesAndTheWayOutGivesControlBack)
{
    Enter();
    Press(ACCEPT);
    Press(BACK);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CONTROL);
    EXPECT_EQ(Puzzle.GetSelection(), 0);
    EXPECT_TRUE(Cursors[1]->IsHidden());
    Press(BACK);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CAMERA_OUT);
    EXPECT_TRUE(Cursors[0]->IsHidden());
    EXPECT_FALSE(Camera->m_bForcedActive);
    EXPECT_EQ(fptest_Input().CameraResets, 1);
    EXPECT_FALSE(fptest_Input().bPlayerInput);

    // The camera settles behind the player: states 4, 5 and 0 in one update.
    fptest_Input().CameraMode = 1;
    Step({}, 0.3f);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_IDLE);
    EXPECT_TRUE(fptest_Input().bPlayerInput);
    EXPECT_FALSE(SwitchObj->IsOn());
    for (rigid_instance* p : Hidden)
        EXPECT_FALSE(p->IsHidden());
    // The switch can be thrown again.
    fptest_Input().CameraMode = 4;
    Enter();
}

TEST_F(platform_puzzle_test, SwapSinksExchangesAndRisesIgnoringInput)
{
    Enter();
    // First cursor on cell 0 (0, 0); the second onto cell 4 (1, 1).
    Press(LEFT);
    Press(ACCEPT);
    ASSERT_EQ(Puzzle.GetCursorColumn(1), 1);
    ASSERT_EQ(Puzzle.GetCursorRow(1), 0);
    Press(UP);
    const guid A = Table(0), B = Table(4);
    Press(ACCEPT);
    EXPECT_TRUE(Puzzle.IsSwapping());
    EXPECT_EQ(Table(0), B);
    EXPECT_EQ(Table(4), A);
    EXPECT_EQ(fptest_Count("WembleSplashWater"), 1);
    const f32 y0 = Centre(0, 0).y;

    // 3 s down (in 1/30 s steps, Back held now and then: ignored).
    for (s32 i = 0; i < 88; i++)
        Step(i % 10 == 0 ? std::set<s32>{BACK} : std::set<s32>{});
    object* pA = g_ObjMgr.LockObjectEvenIfDeactivated(A);
    object* pB = g_ObjMgr.LockObjectEvenIfDeactivated(B);
    EXPECT_NEAR(pA->GetPosition().y, y0 - 800.0f * 89.0f / 90.0f, 1.0f);
    EXPECT_LE(pA->GetAlpha(), 3);
    EXPECT_EQ(pA->GetShade(), 120);
    EXPECT_EQ(pA->GetPosition().x, Centre(0, 0).x); // not yet exchanged
    for (s32 i = 0; i < 2; i++)
        Step();
    // At the bottom they trade places.
    EXPECT_EQ(pA->GetPosition().x, Centre(1, 1).x);
    EXPECT_EQ(pB->GetPosition().z, Centre(0, 0).z);
    EXPECT_NEAR(pA->GetPosition().y, y0 - 800.0f, 30.0f);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CONTROL);

    for (s32 i = 0; i < 88; i++)
        Step(i % 10 == 0 ? std::set<s32>{BACK} : std::set<s32>{});
    EXPECT_TRUE(Puzzle.IsSwapping());
    EXPECT_EQ(Puzzle.GetSelection(), 1);
    for (s32 i = 0; i < 4 && Puzzle.IsSwapping(); i++)
        Step();
    EXPECT_FALSE(Puzzle.IsSwapping());
    EXPECT_EQ(pA->GetPosition(), Centre(1, 1));
    EXPECT_EQ(pB->GetPosition(), Centre(0, 0));
    EXPECT_EQ(pA->GetAlpha(), 255);
    EXPECT_EQ(Puzzle.GetSelection(), 0);
    EXPECT_TRUE(Cursors[1]->IsHidden());
    EXPECT_EQ(fptest_Count("WembleSplashWater"), 2);
    EXPECT_EQ(Puzzle.GetState(), PLATFORM_PUZZLE_CONTROL); // the held Backs never counted
}

TEST_F(platform_puzzle_test, ABlockOffItsCellSortsTheTableAgain)
{
    // Blocks of cells 1 and 2 traded by hand: the table no longer matches.
    Blocks[1]->Move(Centre(2, 0), FALSE);
    Blocks[2]->Move(Centre(1, 0), FALSE);
    Enter();
    Press(ACCEPT); // first (1, 0), second (1, 1)
    Press(ACCEPT); // swap cells 1 and 4
    EXPECT_EQ(Table(2), Blocks[1]->GetGuid());
    EXPECT_EQ(Table(1), Blocks[4]->GetGuid());
    EXPECT_EQ(Table(4), Blocks[2]->GetGuid());

    // Two blocks in one cell: the table stays whole.
    platform_puzzle Other;
    Other.Init(s_Origin);
    Blocks[7]->Move(Centre(0, 0), FALSE);
    Other.ReSort();
    for (s32 Cell = 0; Cell < PLATFORM_PUZZLE_BLOCKS; Cell++)
        EXPECT_EQ(Other.GetBlock(Cell), Blocks[Cell]->GetGuid());
}
} // namespace
