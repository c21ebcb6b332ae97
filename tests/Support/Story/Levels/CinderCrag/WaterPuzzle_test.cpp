// The valve board's flow, turning, cursor and input, on boards set up
// without world objects and a scripted input.
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "level_cindercrag.h"
#include "q_debug.h"
#include "q_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
struct wptest_input
{
    std::set<s32> Inputs;  // went down this frame
    std::set<s32> Actions; // control-map slots that went down
    f32 StickX = 0.0f, StickY = 0.0f;
};
wptest_input& wptest_Input()
{
    static wptest_input s_Input;
    return s_Input;
}
std::vector<std::string>& wptest_Sounds()
{
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}
qtick& wptest_Now()
{
    static qtick s_Now = 1000;
    return s_Now;
}
qtick wptest_Clock() { return wptest_Now(); }

bool wptest_WasPressed(s32 Id) { return wptest_Input().Inputs.count(Id) != 0; }
bool wptest_Action(s32 Slot) { return wptest_Input().Actions.count(Slot) != 0; }
f32 wptest_Value(s32 Id) { return Id == 128 ? wptest_Input().StickX : (Id == 129 ? wptest_Input().StickY : 0.0f); }
s32 wptest_Mode() { return 4; }
qbool wptest_Far() { return FALSE; }
void wptest_Reset(qbool) {}
void wptest_PlayerInput(qbool) {}
u32 wptest_Play(const char* pCue)
{
    wptest_Sounds().push_back(pCue);
    return 1;
}

// The settled flow by plain repetition until nothing changes: cells reached
// from the source through tiles whose openings face a wet cell.
std::vector<u8> wptest_SettledCells(const s32* pShapes, const s32* pOrient)
{
    std::vector<u8> Wet(WATER_PUZZLE_CELLS, 0);
    Wet[WATER_PUZZLE_SOURCE_CELL] = 1;
    const s32 Step[4] = {1, 11, -1, -11};
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        {
            const u32 Open = water_puzzle::GetOpenings(pShapes[k], pOrient[k]);
            const s32 Cell = water_puzzle::GetTileCell(k);
            bool bWet = false;
            for (s32 d = 0; d < 4; d++)
                bWet = bWet || ((Open >> d & 1) && Wet[Cell + Step[d]]);
            for (s32 d = 0; d < 4 && bWet; d++)
                if ((Open >> d & 1) && !Wet[Cell + Step[d]])
                    Wet[Cell + Step[d]] = 1, bChanged = true;
        }
    }
    return Wet;
}

class water_puzzle_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const water_puzzle_env s_Env = {wptest_WasPressed, wptest_Action, wptest_Value, wptest_Mode,
                                               wptest_Far,        wptest_Reset,  wptest_PlayerInput};
        water_puzzle_SetEnv(&s_Env);
        wptest_Input() = wptest_input();
        wptest_Sounds().clear();
        level_GetServices().Play = wptest_Play;
        wptest_Now() = 1000;
        q_TimeSetSourceForTests(wptest_Clock);
        q_DebugMsgMute(1);
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            Shapes[k] = WATER_PUZZLE_STRAIGHT, Orient[k] = 1; // all across: nothing flows down
    }
    void TearDown() override
    {
        water_puzzle_SetEnv(nullptr);
        level_ResetServices();
        q_TimeSetSourceForTests(nullptr);
        q_DebugMsgMute(0);
    }
    static s32 Tile(s32 Column, s32 Row) { return Column + 5 * Row; }
    void Set(s32 Column, s32 Row, s32 Shape, s32 Orientation)
    {
        Shapes[Tile(Column, Row)] = Shape;
        Orient[Tile(Column, Row)] = Orientation;
    }
    // A frame of input with these inputs down.
    void Frame(std::set<s32> Inputs, std::set<s32> Actions = {}, f32 dt = 1.0f / 30.0f)
    {
        wptest_Input().Inputs = Inputs;
        wptest_Input().Actions = Actions;
        Board.HandleInput(dt);
        wptest_Input().Inputs.clear();
        wptest_Input().Actions.clear();
    }

    water_puzzle Board;
    s32 Shapes[WATER_PUZZLE_TILES];
    s32 Orient[WATER_PUZZLE_TILES];
};

TEST_F(water_puzzle_test, OpeningsByShapeAndOrientationAndClosedTiles)
{
    struct row
    {
        s32 Shape, Orientation;
        u32 Open;
    };
    const row Rows[] = {
        {WATER_PUZZLE_STRAIGHT, 0, 0xA}, {WATER_PUZZLE_STRAIGHT, 1, 0x5}, {WATER_PUZZLE_T, 0, 0xD},
        {WATER_PUZZLE_T, 1, 0xB},        {WATER_PUZZLE_T, 2, 0x7},        {WATER_PUZZLE_T, 3, 0xE},
        {WATER_PUZZLE_ELBOW, 0, 0xC},    {WATER_PUZZLE_ELBOW, 1, 0x9},    {WATER_PUZZLE_ELBOW, 2, 0x3},
        {WATER_PUZZLE_ELBOW, 3, 0x6},    {WATER_PUZZLE_CROSS, 2, 0xF},
        // No quarter turn or no shape: closed, never a table index.
        {WATER_PUZZLE_T, -1, 0},         {-1, 0, 0},                      {WATER_PUZZLE_CROSS, 4, 0},
        {4, 1, 0},
    };
    for (const row& R : Rows)
        EXPECT_EQ(water_puzzle::GetOpenings(R.Shape, R.Orientation), R.Open) << R.Shape << " " << R.Orientation;
}

TEST_F(water_puzzle_test, WaterFollowsOpenPipesToAnExitAndTeesSplitIt)
{
    // Down from the source, right along row 1 of tiles to exit 0 (cell 43).
    Set(2, 0, WATER_PUZZLE_STRAIGHT, 0);
    Set(2, 1, WATER_PUZZLE_ELBOW, 1); // up and right
    Set(3, 1, WATER_PUZZLE_STRAIGHT, 1);
    Set(4, 1, WATER_PUZZLE_STRAIGHT, 1);
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    EXPECT_TRUE(Board.GetTile(Tile(4, 1)).bWet);
    EXPECT_TRUE(Board.IsExitWet(0));
    for (s32 e = 1; e < WATER_PUZZLE_EXITS; e++)
        EXPECT_FALSE(Board.IsExitWet(e)) << e;
    EXPECT_FALSE(Board.GetTile(Tile(1, 1)).bWet); // its openings face away

    // A tee under the source takes the water from above and sends it left and down.
    Set(2, 0, WATER_PUZZLE_T, 3); // 1, 2, 3
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    EXPECT_TRUE(Board.IsCellWet(27)); // below
    EXPECT_TRUE(Board.IsCellWet(15)); // left
    EXPECT_FALSE(Board.IsCellWet(17)); // right is shut
    EXPECT_TRUE(Board.IsExitWet(0));

    // Water reaches a tile through an opening that is not its "first" one:
    // the elbow entered from its right side carries it upwards.
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Shapes[k] = WATER_PUZZLE_STRAIGHT, Orient[k] = 1;
    Set(2, 0, WATER_PUZZLE_ELBOW, 1); // up and right
    Set(3, 0, WATER_PUZZLE_ELBOW, 3); // down and left
    Set(3, 1, WATER_PUZZLE_STRAIGHT, 0);
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    EXPECT_TRUE(Board.GetTile(Tile(3, 0)).bWet);
    EXPECT_TRUE(Board.GetTile(Tile(3, 1)).bWet);
}

TEST_F(water_puzzle_test, TheFlowIsSettledAfterItsPassesOnOpenAndRandomBoards)
{
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Shapes[k] = WATER_PUZZLE_CROSS, Orient[k] = 0;
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        EXPECT_TRUE(Board.GetTile(k).bWet) << k;
    for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
        EXPECT_TRUE(Board.IsExitWet(e)) << e;

    std::mt19937 Gen(1234);
    for (s32 n = 0; n < 300; n++)
    {
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            Shapes[k] = s32(Gen() % 5) - (n % 7 == 0 ? 1 : 0), Orient[k] = s32(Gen() % 5) - 1;
        Board.SetBoard(Shapes, Orient);
        Board.SolveFlow();
        const std::vector<u8> Settled = wptest_SettledCells(Shapes, Orient);
        for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
            ASSERT_EQ(Board.IsCellWet(c) ? 1 : 0, Settled[c]) << "board " << n << " cell " << c;
    }
}

TEST_F(water_puzzle_test, TurnsComeRoundAndCancelAndRecomputeTheFlow)
{
    Set(2, 0, WATER_PUZZLE_STRAIGHT, 1); // across: the source is shut
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    Board.MoveCursor(2, 0);
    EXPECT_FALSE(Board.IsCellWet(27));
    Board.TurnTile(1);
    EXPECT_EQ(Board.GetTile(Tile(2, 0)).Orientation, 2);
    EXPECT_TRUE(Board.IsCellWet(27)) << "the flow follows the turn at once";
    EXPECT_EQ(wptest_Sounds().back(), "WaterValveSqueak");
    Board.TurnTile(1);
    Board.TurnTile(1);
    Board.TurnTile(1);
    EXPECT_EQ(Board.GetTile(Tile(2, 0)).Orientation, 1);
    Board.TurnTile(3);
    Board.TurnTile(1);
    EXPECT_EQ(Board.GetTile(Tile(2, 0)).Orientation, 1);
    Board.TurnTile(3);
    EXPECT_EQ(Board.GetTile(Tile(2, 0)).Orientation, 0);
}

TEST_F(water_puzzle_test, CursorStaysOnTheBoardAndEdgesStillSound)
{
    Board.SetBoard(Shapes, Orient);
    Board.MoveCursor(2, 2);
    const f32 Turned = 1.0f; // long enough for any turn to end
    for (s32 i = 0; i < 4; i++)
    {
        Frame({126}); // pad left
        Frame({});
    }
    EXPECT_EQ(Board.GetCursorColumn(), 0);
    EXPECT_EQ(wptest_Sounds().size(), 4u);
    EXPECT_EQ(wptest_Sounds().back(), "PuzzleCursor");
    for (s32 i = 0; i < 6; i++)
    {
        Frame({}, {47}); // up arrow: row + 1
        Frame({});
    }
    EXPECT_EQ(Board.GetCursorRow(), 4);
    Frame({}, {48});
    EXPECT_EQ(Board.GetCursorRow(), 3);
    Frame({}, {50}, Turned);
    EXPECT_EQ(Board.GetCursorColumn(), 1);
    Board.MoveCursor(-3, 9);
    EXPECT_EQ(Board.GetCursorColumn(), 0);
    EXPECT_EQ(Board.GetCursorRow(), 4);
}

TEST_F(water_puzzle_test, APressCountsOnceAndInputWaitsForTheTurn)
{
    Board.SetBoard(Shapes, Orient);
    Board.MoveCursor(2, 2);
    Frame({124});
    EXPECT_EQ(Board.GetCursorColumn(), 3);
    Frame({124}); // counted on the frame before: not again
    EXPECT_EQ(Board.GetCursorColumn(), 3);
    Frame({124});
    EXPECT_EQ(Board.GetCursorColumn(), 4);

    Frame({360}); // the keyboard's left arrow turns on
    EXPECT_EQ(Board.GetTile(Tile(4, 2)).Orientation, 2);
    EXPECT_TRUE(Board.IsTurning());
    const size_t nSounds = wptest_Sounds().size();
    for (s32 i = 0; i < 14; i++) // 14 frames of 1/30 s: still inside the half second
        Frame(i % 2 ? std::set<s32>{126} : std::set<s32>{97});
    EXPECT_EQ(Board.GetCursorColumn(), 4);
    EXPECT_EQ(Board.GetTile(Tile(4, 2)).Orientation, 2);
    EXPECT_EQ(wptest_Sounds().size(), nSounds);
    Frame({}, {}, 0.2f); // the turn ends on this frame
    EXPECT_FALSE(Board.IsTurning());
    Frame({362}); // right arrow turns back
    EXPECT_EQ(Board.GetTile(Tile(4, 2)).Orientation, 1);
}

TEST_F(water_puzzle_test, TheStickRepeatsEveryThirdOfASecond)
{
    Board.SetBoard(Shapes, Orient);
    Board.MoveCursor(0, 0);
    Board.StartInput();
    wptest_Input().StickX = 0.9f;
    wptest_Now() += 340;
    Board.HandleInput(0.01f);
    EXPECT_EQ(Board.GetCursorColumn(), 1);
    wptest_Now() += 300;
    Board.HandleInput(0.01f);
    EXPECT_EQ(Board.GetCursorColumn(), 1);
    wptest_Now() += 40;
    Board.HandleInput(0.01f);
    EXPECT_EQ(Board.GetCursorColumn(), 2);
    wptest_Input().StickX = 0.2f; // inside the dead zone
    wptest_Input().StickY = -0.5f;
    wptest_Now() += 400;
    Board.HandleInput(0.01f);
    EXPECT_EQ(Board.GetCursorColumn(), 2);
    EXPECT_EQ(Board.GetCursorRow(), 0); // row down at row 0 stays
}

TEST_F(water_puzzle_test, SaveAndLoadKeepWetFlagsAndOrientationsAndRefuseBadOnes)
{
    Set(2, 0, WATER_PUZZLE_STRAIGHT, 0);
    Set(4, 4, WATER_PUZZLE_ELBOW, 3);
    Board.SetBoard(Shapes, Orient);
    Board.SolveFlow();
    bitstream Out;
    Out.Init(256);
    Board.Save(Out);

    water_puzzle Loaded;
    Loaded.SetBoard(Shapes, Orient);
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Loaded.GetTile(k).Orientation = 0;
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    Loaded.Load(In);
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        EXPECT_EQ(Loaded.GetTile(k).Orientation, Board.GetTile(k).Orientation) << k;
        EXPECT_EQ(Loaded.GetTile(k).bWet, Board.GetTile(k).bWet) << k;
    }

    // An edited state: tile 0's orientation 7 takes the start value.
    bitstream Bad;
    Bad.Init(256);
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        Bad.WriteFlag(TRUE);
        Bad.WriteVariableLenS32(k == 0 ? 7 : 2);
    }
    Loaded.GetTile(0).InitialOrientation = 3;
    bitstream BadIn;
    BadIn.Init(Bad.GetDataPtr(), Bad.GetNBytesUsed());
    Loaded.Load(BadIn);
    EXPECT_EQ(Loaded.GetTile(0).Orientation, 3);
    EXPECT_EQ(Loaded.GetTile(1).Orientation, 2);
}
} // namespace

// Each stand-in board driven by its listed recorded keys (the control map's
// cursor slots, the keyboard's turn keys): each run of presses fills the
// next exit, until all six have been filled in turn; each board ends with
// its exits 2 and 3 running together (gear room and treasury west, cooler
// and bellows east).
TEST_F(water_puzzle_test, RecordedKeysFillEachExitOfTheStandInBoardsInTurn)
{
    // u d l r: the cursor a row on or back, a column left or right; + and -:
    // a turn on or back (then the half second's turn runs out).
    struct stage
    {
        const char* pKeys;
        s32 Exit;
    };
    struct board
    {
        bool bEast;
        std::vector<stage> Stages;
        const char* pEnd; // the wet exits after the last run
    };
    const board Boards[] = {
        {false, {{"llllddddrr+", 0}, {"u-", 5}, {"-u+", 1}, {"u-", 4}, {"r-u+", 2}, {"lld++u+", 3}}, "001111"},
        {true, {{"llllddddrr+", 0}, {"u-", 5}, {"-u+", 4}, {"u+", 1}, {"r-u+", 2}, {"lld++u+", 3}}, "001111"},
    };
    for (const board& B : Boards)
    {
        SCOPED_TRACE(B.bEast ? "east" : "west");
        level_CinderCragBoard(Shapes, Orient, B.bEast);
        Board.SetBoard(Shapes, Orient);
        Board.MoveCursor(2, 2);
        Board.StartInput();
        Board.ComputeFlow();
        for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
            EXPECT_FALSE(Board.IsExitWet(e)) << "no water before a turn";
        std::vector<s32> Filled;
        for (const stage& S : B.Stages)
        {
            SCOPED_TRACE(S.pKeys);
            EXPECT_FALSE(Board.IsExitWet(S.Exit)) << "exit " << S.Exit << " dry before its keys";
            for (const char* p = S.pKeys; *p; p++)
            {
                if (*p == '+' || *p == '-')
                {
                    Frame({*p == '+' ? 360 : 362});
                    Frame({}, {}, 0.6f);
                    continue;
                }
                const s32 Slot = *p == 'u' ? 47 : *p == 'd' ? 48 : *p == 'l' ? 49 : 50;
                Frame({}, {Slot});
                Frame({});
            }
            ASSERT_TRUE(Board.IsExitWet(S.Exit)) << "exit " << S.Exit;
            Filled.push_back(S.Exit);
        }
        std::string End;
        for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
            End += Board.IsExitWet(e) ? '1' : '0';
        EXPECT_EQ(End, B.pEnd);
        std::sort(Filled.begin(), Filled.end());
        EXPECT_EQ(Filled, (std::vector<s32>{0, 1, 2, 3, 4, 5}));
    }
}
