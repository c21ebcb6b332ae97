// The spatial database: level choice, cell coordinates, catch-all cells, the
// traversal order, refiling, freeing, store exhaustion and its invariants
// under random filing.
#include "Support/Base/SpatialDBase/SpatialDBase.h"

#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_debug.h"
#include "q_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Owners are opaque to the database: any distinct non-null pointer will do.
object* sdb_Owner(uintptr_t i) { return reinterpret_cast<object*>(0x1000 + i * 16); }

vector3 V3(f32 x, f32 y, f32 z) { return vector3(x, y, z); }
bbox sdb_Box(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1) { return bbox(vector3(x0, y0, z0), vector3(x1, y1, z1)); }

class spatial_dbase_test : public ::testing::Test
{
protected:
    // Cell sizes come in pairs, horizontal then vertical (Y), for levels 0, 1 and 2. The last
    // value is the limit on the squared half extents of the grown box: at 360000 or more an owner
    // goes to level 1, below it to level 2.
    void SetUp() override { m_DB.Init(2400, 3200, 2000, 2000, 600, 600, 360000); }

    // The cells of an owner's chain, in chain order.
    std::vector<u16> ChainCells(u16 Head)
    {
        // One entry per link, so the size of the result is also the owner's link count. A link
        // index that does not resolve ends the walk instead of being dereferenced.
        std::vector<u16> Cells;
        for (u16 l = Head; l != SPATIAL_NONE;)
        {
            sdbase_link* pLink = m_DB.GetLink(l);
            if (!pLink)
                break;
            Cells.push_back(pLink->Cell);
            l = pLink->OwnerNext;
        }
        return Cells;
    }
    std::set<s32> ChainLevels(u16 Head)
    {
        std::set<s32> Levels;
        for (u16 c : ChainCells(Head))
            Levels.insert(m_DB.GetCell(c)->Level);
        return Levels;
    }
    s32 LinksAtLevel(u16 Head, s32 Level)
    {
        s32 n = 0;
        for (u16 c : ChainCells(Head))
            n += m_DB.GetCell(c)->Level == Level ? 1 : 0;
        return n;
    }

    // Every invariant of the stores: link counts, list membership, owner chains, unique hashed coordinates.
    void CheckInvariants(const std::map<object*, u16>& Heads)
    {
        // The links are walked twice, first along the owner chains and then through the cells'
        // lists. This map, filled by the first walk, lets the second one prove that both reach the
        // same links.
        std::map<u16, object*> LinkOwner;
        s32 ChainLinks = 0;
        // An unfiled owner may stay in the map: its head is SPATIAL_NONE and it adds no links.
        for (const auto& [pOwner, Head] : Heads)
            for (u16 l = Head; l != SPATIAL_NONE;)
            {
                sdbase_link* pLink = m_DB.GetLink(l);
                ASSERT_NE(nullptr, pLink);
                ASSERT_EQ(pOwner, pLink->pObject);
                // This also ends the walk of a chain that loops back on itself, because a failed
                // ASSERT returns from this function.
                ASSERT_EQ(0u, LinkOwner.count(l)) << "link " << l << " in two chains";
                LinkOwner[l] = pOwner;
                ChainLinks++;
                l = pLink->OwnerNext;
            }
        EXPECT_EQ(m_DB.GetLinksInUse(), ChainLinks);

        s32 ListLinks = 0, Cells = 0;
        for (s32 Level = 0; Level < SPATIAL_LEVEL_COUNT; Level++)
        {
            std::vector<u16> LevelCells;
            std::set<std::tuple<s32, s32, s32>> Coords;
            for (s32 b = 0; b < SPATIAL_CHAIN_COUNT; b++)
            {
                u16 Prev = SPATIAL_NONE;
                for (u16 c = m_DB.GetChainHead(Level, b); c != SPATIAL_NONE;)
                {
                    sdbase_cell* pCell = m_DB.GetCell(c);
                    ASSERT_NE(nullptr, pCell);
                    EXPECT_EQ(Prev, pCell->Prev);
                    EXPECT_GT(pCell->LinkCount, 0) << "an empty hashed cell stayed";
                    EXPECT_TRUE(Coords.insert({pCell->X, pCell->Y, pCell->Z}).second) << "coordinates twice";
                    LevelCells.push_back(c);
                    Prev = c;
                    c = pCell->Next;
                }
            }
            // The catch-all cell is not met in the bucket walk and may be empty, so it is added
            // after the check for empty cells. The level's CellCount includes it.
            LevelCells.push_back(m_DB.GetSpecialCell(Level));
            EXPECT_EQ(m_DB.GetLevel(Level).CellCount, static_cast<s32>(LevelCells.size()));
            for (u16 c : LevelCells)
            {
                sdbase_cell* pCell = m_DB.GetCell(c);
                s32 n = 0;
                for (s32 List = 0; List < SPATIAL_CLASS_COUNT; List++)
                {
                    u16 Prev = SPATIAL_NONE;
                    for (u16 l = pCell->Heads[List]; l != SPATIAL_NONE;)
                    {
                        sdbase_link* pLink = m_DB.GetLink(l);
                        ASSERT_NE(nullptr, pLink);
                        EXPECT_EQ(c, pLink->Cell);
                        EXPECT_EQ(Prev, pLink->Prev);
                        EXPECT_EQ(1u, LinkOwner.count(l)) << "a listed link belongs to no chain";
                        n++;
                        Prev = l;
                        l = pLink->Next;
                    }
                }
                EXPECT_EQ(pCell->LinkCount, n);
                ListLinks += n;
                Cells++;
            }
        }
        // Each listed link was found in a chain above; equal totals add that no chained link is
        // missing from the cells' lists.
        EXPECT_EQ(ChainLinks, ListLinks);
        EXPECT_EQ(m_DB.GetCellsInUse(), Cells);
    }

    spatial_dbase m_DB;
};

TEST_F(spatial_dbase_test, LevelChoiceAtTheSizeLimit)
{
    // Half extents of the grown box (integers, so the squared sum is exact in floats).
    struct row
    {
        s32 hx, hy, hz;
        s32 Level;
    };
    const row Rows[] = {
        {576, 168, 1, 1},  // 331776 + 28224 + 1 = 360001
        {480, 359, 27, 1}, // 230400 + 128881 + 729 = 360010
        {480, 360, 1, 1},  // 360001
        {599, 34, 7, 1},   // 360006
        {599, 34, 6, 2},   // 359993
        {480, 359, 26, 2}, // 359957
    };
    // The exact limit: 360000 = 592^2 + 96^2 + 8^2 + ... is searched so the row cannot be wrong.
    std::vector<row> Table(std::begin(Rows), std::end(Rows));
    // The search ends at 592, 80, 56: 350464 + 6400 + 3136 = 360000, which is level 1. With 55 as
    // the last extent the sum is 359889, which is level 2.
    bool bFound = false;
    for (s32 hz = 1; hz < 100 && !bFound; hz++)
        for (s32 hy = hz; hy < 600 && !bFound; hy++)
        {
            s32 Rest = 360000 - hy * hy - hz * hz, hx = 0;
            // Integer square root by counting up, which avoids rounding; a negative Rest leaves hx
            // at 0 and fails the test below.
            while ((hx + 1) * (hx + 1) <= Rest)
                hx++;
            if (hx * hx == Rest && hx >= hy)
            {
                Table.push_back({hx, hy, hz, 1});     // exactly the limit
                Table.push_back({hx, hy, hz - 1, 2}); // just below it
                bFound = true;
            }
        }
    ASSERT_TRUE(bFound);
    for (const row& R : Table)
    {
        SCOPED_TRACE(testing::Message() << R.hx << "," << R.hy << "," << R.hz);
        const s64 Sq = s64(R.hx) * R.hx + s64(R.hy) * R.hy + s64(R.hz) * R.hz;
        // Checks the table itself in 64-bit integers, so a mistyped row fails here and not as a
        // wrong level from the database.
        ASSERT_EQ(R.Level == 1, Sq >= 360000);
        // The box is the grown box shrunk by 1 on every side.
        const vector3 C(10000.0f, 20000.0f, 30000.0f);
        // The database grows a box by 1 on every side before it measures it, so the extents in the
        // table come back exactly.
        const vector3 H(f32(R.hx - 1), f32(R.hy - 1), f32(R.hz - 1));
        const bbox Box(C - H, C + H);
        EXPECT_EQ(R.Level, m_DB.ChooseLevel(Box));
        u16 Head = SPATIAL_NONE;
        m_DB.AcquireLinks(Box, 0, sdb_Owner(1), &Head);
        // An owner is filed at level 0 as well as at the level chosen by its size.
        EXPECT_EQ((std::set<s32>{0, R.Level}), ChainLevels(Head));
        m_DB.ReleaseLinks(&Head);
    }
}

TEST_F(spatial_dbase_test, CellCoordinatesFloorNegativeValues)
{
    struct row
    {
        f32 Value;
        s32 Level;
        qbool bHorizontal;
        s32 Cell;
    };
    // Truncation instead of floor would put -1 in cell 0 together with +1; -600.5 / 600 is just
    // below -1 and so belongs to cell -2. The two huge values show that the result stays within
    // signed 16 bits instead of overflowing.
    const row Rows[] = {
        {-1.0f, 2, TRUE, -1},    {0.0f, 2, TRUE, 0},      {599.5f, 2, TRUE, 0},   {600.0f, 2, TRUE, 1},
        {-600.0f, 2, TRUE, -1},  {-600.5f, 2, TRUE, -2},  {-1.0f, 0, FALSE, -1},  {3199.0f, 0, FALSE, 0},
        {3200.0f, 0, FALSE, 1},  {-1.0f, 1, TRUE, -1},    {4000.0f, 1, FALSE, 2}, {1e30f, 2, TRUE, 31904},
        {-1e30f, 2, TRUE, -32096},
    };
    for (const row& R : Rows)
        EXPECT_EQ(R.Cell, m_DB.CellCoord(R.Value, R.Level, R.bHorizontal)) << R.Value << " at level " << R.Level;

    // A box at -1 .. -0.5 (grown -2 .. 0.5) lies in cells -1 and 0 on every axis at level 2.
    u16 Head = SPATIAL_NONE;
    m_DB.AcquireLinks(sdb_Box(-1, -1, -1, -0.5f, -0.5f, -0.5f), 0, sdb_Owner(1), &Head);
    // Two cells on each of three axes: 2 x 2 x 2 = 8.
    EXPECT_EQ(8, LinksAtLevel(Head, 2));
    EXPECT_NE(SPATIAL_NONE, m_DB.FindCell(-1, -1, -1, 2));
    EXPECT_NE(SPATIAL_NONE, m_DB.FindCell(0, 0, 0, 2));
}

TEST_F(spatial_dbase_test, BoxEndingOnACellBorderIsAlsoFiledUnderTheNextCell)
{
    u16 Head = SPATIAL_NONE;
    // X from 100 to 599: grown 99 .. 600, so cells 0 and 1 at level 2; Y and Z stay in cell 0.
    m_DB.AcquireLinks(sdb_Box(100, 100, 100, 599, 200, 200), 0, sdb_Owner(1), &Head);
    EXPECT_EQ(2, LinksAtLevel(Head, 2));
    EXPECT_NE(SPATIAL_NONE, m_DB.FindCell(1, 0, 0, 2));
    // One unit less in X: the grown box ends at 599, still in cell 0, so a single link is enough.
    u16 Head2 = SPATIAL_NONE;
    m_DB.AcquireLinks(sdb_Box(100, 100, 100, 598, 200, 200), 0, sdb_Owner(2), &Head2);
    EXPECT_EQ(1, LinksAtLevel(Head2, 2));
}

TEST_F(spatial_dbase_test, HundredCellsGoToTheCatchAllCellWhichIsVisitedFirst)
{
    struct row
    {
        f32 MaxZ;
        s32 Level1Links;
        s32 Level0Links;
        bool bCatchAll;
    };
    // Grown X 0 .. 19999 covers level-1 cells 0..9; Z decides the count (Y stays in one cell).
    const row Rows[] = {{19998.0f, 1, 81, true}, {17998.0f, 90, 72, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.MaxZ);
        u16 Head = SPATIAL_NONE;
        m_DB.AcquireLinks(sdb_Box(1, 1, 1, 19998, 1998, R.MaxZ), 3, sdb_Owner(7), &Head);
        EXPECT_EQ(R.Level1Links, LinksAtLevel(Head, 1));
        EXPECT_EQ(R.Level0Links, LinksAtLevel(Head, 0)); // level 0 cells of 2400
        sdbase_cell* pCatchAll = m_DB.GetCell(m_DB.GetSpecialCell(1));
        EXPECT_EQ(R.bCatchAll ? 1 : 0, pCatchAll->LinkCount);
        if (R.bCatchAll)
        {
            // The owner was filed with class 3, which selects the list it hangs in within the
            // cell.
            EXPECT_EQ(sdb_Owner(7), m_DB.GetLink(pCatchAll->Heads[3])->pObject);
        }
        m_DB.ReleaseLinks(&Head);
        EXPECT_EQ(0, pCatchAll->LinkCount);
    }

    // A small owner elsewhere: every traversal visits level 1's catch-all cell first, then level 2's.
    u16 Head = SPATIAL_NONE;
    m_DB.AcquireLinks(sdb_Box(10, 10, 10, 20, 20, 20), 0, sdb_Owner(1), &Head);
    std::vector<sdbase_cell*> Visited;
    // The visitor captures nothing and gets its state through pUser. A nonzero return goes on to
    // the next cell, 0 ends the traversal.
    m_DB.TraverseCells(sdb_Box(0, 0, 0, 30, 30, 30), [](sdbase_cell* pCell, void* pUser) -> s32 {
        static_cast<std::vector<sdbase_cell*>*>(pUser)->push_back(pCell);
        return 1;
    }, &Visited);
    // Two catch-all cells and the small owner's level-2 cell. Both catch-all cells are empty at
    // this point, so they are visited whatever they hold.
    ASSERT_GE(Visited.size(), 3u);
    EXPECT_EQ(m_DB.GetCell(m_DB.GetSpecialCell(1)), Visited[0]);
    EXPECT_EQ(m_DB.GetCell(m_DB.GetSpecialCell(2)), Visited[1]);
    EXPECT_EQ(2, Visited.back()->Level);
    for (sdbase_cell* pCell : Visited)
        EXPECT_NE(0, pCell->Level) << "level 0 is never traversed";

    // A visitor that stops on the first (level 1 catch-all) cell ends the traversal there.
    s32 Calls = 0;
    m_DB.TraverseCells(sdb_Box(0, 0, 0, 30, 30, 30), [](sdbase_cell*, void* pUser) -> s32 {
        ++*static_cast<s32*>(pUser);
        return 0;
    }, &Calls);
    EXPECT_EQ(1, Calls);
}

TEST_F(spatial_dbase_test, UpdateLinksRefilesOnlyWhenRangesOrLevelChange)
{
    struct row
    {
        const char* pName;
        bbox NewBox;
        bool bRefiled;
    };
    const bbox Start = sdb_Box(100, 100, 100, 200, 200, 200);
    // Grown, the start box spans 99 to 201, level-2 cell 0 on each axis. The first row stays
    // there; the second spans 549 to 651 in X and adds cell 1; the third has half extents of 8001
    // and covers 10 cells per axis at level 1, far over the catch-all bound.
    const row Rows[] = {
        {"same cells", sdb_Box(110, 110, 110, 210, 210, 210), false},
        {"next cell", sdb_Box(550, 100, 100, 650, 200, 200), true},
        {"grows past the limit", sdb_Box(-8000, -8000, -8000, 8000, 8000, 8000), true},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        u16 Head = SPATIAL_NONE;
        m_DB.AcquireLinks(Start, 0, sdb_Owner(1), &Head);
        std::vector<u16> Before = ChainCells(Head);
        const u16 OldHead = Head;
        m_DB.UpdateLinks(Start, R.NewBox, 0, sdb_Owner(1), &Head);
        if (!R.bRefiled)
        {
            // The same head and the same cells in the same order: the old links were left in
            // place.
            EXPECT_EQ(OldHead, Head);
            EXPECT_EQ(Before, ChainCells(Head));
        }
        else
        {
            EXPECT_NE(Before, ChainCells(Head));
        }
        CheckInvariants({{sdb_Owner(1), Head}});
        m_DB.ReleaseLinks(&Head);
    }

    // Shrinking below the limit within the same level-0 and level-2 ranges still refiles (level 1 to level 2).
    const bbox Big = sdb_Box(1, 1, 1, 1198, 1198, 1198);  // grown half extents 599.5: level 1
    // Both boxes lie in cell 0 at level 0 and at level 1, so comparing those coordinates alone
    // would leave the owner at level 1. The squared extents are 3 x 599.5^2 = 1078200.75 for the
    // big box and 3 x 199.5^2 = 119400.75 for this one.
    const bbox Small = sdb_Box(1, 1, 1, 398, 398, 398);   // level 2
    ASSERT_EQ(1, m_DB.ChooseLevel(Big));
    ASSERT_EQ(2, m_DB.ChooseLevel(Small));
    u16 Head = SPATIAL_NONE;
    m_DB.AcquireLinks(Big, 0, sdb_Owner(2), &Head);
    m_DB.UpdateLinks(Big, Small, 0, sdb_Owner(2), &Head);
    EXPECT_EQ((std::set<s32>{0, 2}), ChainLevels(Head));
}

TEST_F(spatial_dbase_test, LastOwnerLeavingFreesTheCellButNotTheCatchAll)
{
    EXPECT_EQ(3, m_DB.GetCellsInUse()); // the three catch-all cells
    u16 A = SPATIAL_NONE, B = SPATIAL_NONE;
    m_DB.AcquireLinks(sdb_Box(100, 100, 100, 200, 200, 200), 0, sdb_Owner(1), &A);
    m_DB.AcquireLinks(sdb_Box(150, 150, 150, 250, 250, 250), 2, sdb_Owner(2), &B);
    const u16 Cell = m_DB.FindCell(0, 0, 0, 2);
    ASSERT_NE(SPATIAL_NONE, Cell);
    // The count covers all class lists of the cell; the two owners are in lists 0 and 2.
    EXPECT_EQ(2, m_DB.GetCell(Cell)->LinkCount);
    m_DB.ReleaseLinks(&A);
    // The head is reset by the release, which is what makes the second release of B further down
    // harmless.
    EXPECT_EQ(SPATIAL_NONE, A);
    EXPECT_EQ(Cell, m_DB.FindCell(0, 0, 0, 2));
    m_DB.ReleaseLinks(&B);
    EXPECT_EQ(SPATIAL_NONE, m_DB.FindCell(0, 0, 0, 2));
    EXPECT_EQ(SPATIAL_NONE, m_DB.FindCell(0, 0, 0, 0));
    EXPECT_EQ(3, m_DB.GetCellsInUse());
    EXPECT_EQ(0, m_DB.GetLinksInUse());
    m_DB.ReleaseLinks(&B); // already unfiled: nothing
    EXPECT_EQ(0, m_DB.GetLinksInUse());

    // Filing an owner that is filed already unfiles its old chain first.
    m_DB.AcquireLinks(sdb_Box(100, 100, 100, 200, 200, 200), 0, sdb_Owner(1), &A);
    const s32 Links = m_DB.GetLinksInUse();
    m_DB.AcquireLinks(sdb_Box(5000, 100, 100, 5100, 200, 200), 0, sdb_Owner(1), &A);
    // Both boxes need one link at level 0 and one at level 2, so an unchanged total means the old
    // chain was returned; a leaked chain would double it.
    EXPECT_EQ(Links, m_DB.GetLinksInUse());
    EXPECT_EQ(SPATIAL_NONE, m_DB.FindCell(0, 0, 0, 2));
    CheckInvariants({{sdb_Owner(1), A}});
}

TEST_F(spatial_dbase_test, ExhaustedLinkSpaceLeavesTheOwnerUnfiledAndReportsIt)
{
    std::string Log;
    // The sink is a function pointer and its lambda cannot capture, so it reaches the local Log
    // through this static. The sink has to be removed before Log goes out of scope.
    static std::string* s_pLog;
    s_pLog = &Log;
    q_SetDebugSink([](const char* p) { *s_pLog += p; });
    // Each owner covers 9 x 1 x 11 = 99 level-1 cells of its own and 80 level-0 cells (or that level's
    // catch-all cell when its Y range straddles two level-0 rows).
    std::map<object*, u16> Heads;
    s32 Refused = -1;
    for (uintptr_t i = 0; i < 2000; i++)
    {
        // Multiples of 2000 up to 3998000 are exact in a float, so rounding cannot push a box into
        // the neighbouring row. The 99 cells stay one short of the catch-all bound, which makes
        // each owner use as many level-1 links as possible.
        const f32 y = 2000.0f * static_cast<f32>(i); // a level-1 cell row of its own
        u16 Head = SPATIAL_NONE;
        m_DB.AcquireLinks(sdb_Box(1, y + 1, 1, 17998, y + 1998, 21998), 1, sdb_Owner(i), &Head);
        // A refused owner comes back without a chain. It is not put into Heads, so CheckInvariants
        // below would report any links left over from the failed attempt.
        if (Head == SPATIAL_NONE)
        {
            Refused = static_cast<s32>(i);
            break;
        }
        Heads[sdb_Owner(i)] = Head;
    }
    q_SetDebugSink(nullptr);
    ASSERT_GT(Refused, 300);
    EXPECT_EQ(1, m_DB.GetRefusedCount());
    EXPECT_NE(std::string::npos, Log.find("spatial_dbase::AcquireLinks: the link store is full"));
    EXPECT_LE(m_DB.GetLinkBlockCount() * SPATIAL_LINKS_PER_BLOCK, static_cast<s32>(SPATIAL_LINK_LIMIT));
    CheckInvariants(Heads);
    // The refused owner can be filed once there is room again.
    m_DB.ReleaseLinks(&Heads.begin()->second);
    Heads.erase(Heads.begin());
    u16 Head = SPATIAL_NONE;
    // The head is SPATIAL_NONE, so the update has no chain to keep and must file the owner from
    // scratch, whatever the old box says.
    m_DB.UpdateLinks(sdb_Box(0, 0, 0, 1, 1, 1), sdb_Box(1, 1, 1, 17998, 1998, 21998), 1, sdb_Owner(999), &Head);
    EXPECT_NE(SPATIAL_NONE, Head);
    Heads[sdb_Owner(999)] = Head;
    CheckInvariants(Heads);
    // H is a reference, so each head in the map is reset together with its chain.
    for (auto& [pOwner, H] : Heads)
        m_DB.ReleaseLinks(&H);
    EXPECT_EQ(0, m_DB.GetLinksInUse());
    EXPECT_EQ(3, m_DB.GetCellsInUse());
}

TEST_F(spatial_dbase_test, DebugRenderPrintsEachLevelsStatistics)
{
    // Everything lies far behind the eye, so no cell is drawn; only the statistics lines are printed.
    u16 A = SPATIAL_NONE, B = SPATIAL_NONE, C = SPATIAL_NONE, D = SPATIAL_NONE;
    m_DB.AcquireLinks(sdb_Box(100, 100, -100100, 200, 200, -100000), 0, sdb_Owner(1), &A);
    m_DB.AcquireLinks(sdb_Box(150, 150, -100100, 250, 250, -100000), 0, sdb_Owner(2), &B);
    m_DB.AcquireLinks(sdb_Box(5000, 100, -100100, 5100, 200, -100000), 0, sdb_Owner(3), &C);
    m_DB.AcquireLinks(sdb_Box(1, 1, -121000, 19998, 1998, -101000), 0, sdb_Owner(4), &D); // level 1 catch-all
    view View;
    View.SetPosition(V3(0, 0, 0));
    // Static because the hook's lambda cannot capture; cleared so that a repeated run in the same
    // process starts empty.
    static std::vector<std::string> s_Lines;
    s_Lines.clear();
    q_printxy_fn Old = q_GetPrintXYHook();
    q_SetPrintXYHook([](const char* pText, s32 Column, s32 Row) {
        s_Lines.push_back(std::to_string(Column) + "," + std::to_string(Row) + " " + pText);
    });
    m_DB.Render(View, 2, qcolor(255, 0, 0, 255), 20);
    m_DB.Render(View, 1, qcolor(255, 0, 0, 255), 20);
    // The earlier hook is put back so that later tests do not print into s_Lines.
    q_SetPrintXYHook(Old);
    // At level 2, A and B share a cell and C has its own: 2 cells, at most 2 links in one, none in
    // the catch-all. At level 1, D covers 10 x 11 = 110 cells and so is the one catch-all link,
    // which the cell count leaves out. The first row printed is 20 for level 2 and 15 for level 1.
    const std::vector<std::string> Expected = {
        "60,20 nCellsInUse:     2", "60,21 MostLinkInACell: 2", "60,22 nLinksInBigCell: 0",
        "60,15 nCellsInUse:     0", "60,16 MostLinkInACell: 0", "60,17 nLinksInBigCell: 1",
    };
    EXPECT_EQ(Expected, s_Lines);
}

TEST_F(spatial_dbase_test, RandomFilingKeepsEveryInvariant)
{
    // A fixed seed makes a failing sequence repeatable.
    std::mt19937 Rng(1234);
    std::uniform_real_distribution<f32> Pos(-5000.0f, 5000.0f);
    std::uniform_real_distribution<f32> Size(0.0f, 1500.0f);
    std::map<object*, u16> Heads;
    std::map<object*, bbox> Boxes;
    auto RandomBox = [&]() {
        vector3 C(Pos(Rng), Pos(Rng) * 0.2f, Pos(Rng));
        // About one box in eight is up to 15000 high on each side of its centre instead of 450, so
        // that level 1 and many cells per owner are exercised too.
        vector3 H(Size(Rng), Size(Rng) * (Rng() % 8 == 0 ? 10.0f : 0.3f), Size(Rng));
        return bbox(C - H, C + H);
    };
    for (uintptr_t i = 0; i < 200; i++)
    {
        bbox B = RandomBox();
        u16 Head = SPATIAL_NONE;
        m_DB.AcquireLinks(B, static_cast<s8>(i % 4), sdb_Owner(i), &Head);
        Heads[sdb_Owner(i)] = Head;
        Boxes[sdb_Owner(i)] = B;
    }
    for (s32 Step = 0; Step < 2000; Step++)
    {
        object* pOwner = sdb_Owner(Rng() % 200);
        // One step in ten unfiles the owner. It may be unfiled already, which must change nothing.
        if (Rng() % 10 == 0)
            m_DB.ReleaseLinks(&Heads[pOwner]);
        else
        {
            // Two thirds of the updates start from the current box, and half of all are then
            // shifted by up to 100 in X and Z. This mixes unchanged boxes, small moves that often
            // stay in the same cells, and jumps to a new place.
            bbox B = Rng() % 3 ? Boxes[pOwner] : RandomBox();
            if (Rng() % 2)
            {
                vector3 d(Pos(Rng) * 0.02f, 0.0f, Pos(Rng) * 0.02f);
                B.Min += d;
                B.Max += d;
            }
            // The class is recovered from the pointer: sdb_Owner(i) / 16 is 256 + i, and 256 is a
            // multiple of 4, so the result is i % 4, the class used for the first filing. Owner 5
            // gives 261 % 4 = 1.
            m_DB.UpdateLinks(Boxes[pOwner], B, static_cast<s8>(reinterpret_cast<uintptr_t>(pOwner) / 16 % 4), pOwner,
                             &Heads[pOwner]);
            // The next update passes this as the old box, so it has to follow every update,
            // including those that did not refile.
            Boxes[pOwner] = B;
        }
    }
    CheckInvariants(Heads);

    // Every filed owner whose box overlaps a query box is met by a traversal over that box.
    struct met
    {
        spatial_dbase* pDB;
        std::set<object*> Owners;
    };
    for (s32 q = 0; q < 21; q++)
    {
        // The last query covers the whole level: far more cells than exist, so the buckets are walked.
        const bbox Query = q < 20 ? RandomBox() : bbox(V3(-1e9f, -1e9f, -1e9f), V3(1e9f, 1e9f, 1e9f));
        // The visitor needs the database to resolve link indices and the set to fill, so both
        // travel behind the one user pointer.
        met M{&m_DB, {}};
        m_DB.TraverseCells(Query, [](sdbase_cell* pCell, void* pUser) -> s32 {
            met& M = *static_cast<met*>(pUser);
            for (s32 List = 0; List < SPATIAL_CLASS_COUNT; List++)
                for (u16 l = pCell->Heads[List]; l != SPATIAL_NONE; l = M.pDB->GetLink(l)->Next)
                    M.Owners.insert(M.pDB->GetLink(l)->pObject);
            return 1;
        }, &M);
        for (const auto& [pOwner, Head] : Heads)
        {
            const bbox& B = Boxes[pOwner];
            // Boxes that only touch count as overlapping. The check goes one way: a traversal
            // works by cells, so it may also meet owners outside the query box.
            const bool bOverlap = B.Min.x <= Query.Max.x && B.Max.x >= Query.Min.x && B.Min.y <= Query.Max.y &&
                                  B.Max.y >= Query.Min.y && B.Min.z <= Query.Max.z && B.Max.z >= Query.Min.z;
            // Owners released in the random steps have no links and cannot be met.
            if (Head != SPATIAL_NONE && bOverlap)
            {
                EXPECT_EQ(1u, M.Owners.count(pOwner));
            }
        }
    }
}
} // namespace
