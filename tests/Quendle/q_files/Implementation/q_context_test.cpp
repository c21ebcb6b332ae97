/*
 * Drives the scope profiler with a clock that moves only when a test moves it, so call counts,
 * times and whole report lines can be compared exactly. Scopes build a tree of nodes below a root,
 * one node for each path of names, and the tests read that tree directly or through captured
 * reports, file dumps and stack dumps. The fixture installs the fake clock and the line capture,
 * and puts the defaults back afterwards. Recording needs timing switched on and then a frame
 * reset, in that order. The profiler and the capture buffers are global, so each test depends on
 * that setup and cleanup.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "test_support.h"

namespace
{
// The hooks below are plain functions with no context argument, so what they return or capture has
// to live at namespace scope. One unit of this clock reads as one millisecond in reports: 10 units
// print as 00010.000.
qtick s_ContextTestNow = 0;
qtick context_test_Clock() { return s_ContextTestNow; }
std::vector<std::string> s_ContextTestLines;
void context_test_Output(const char* pLine) { s_ContextTestLines.push_back(pLine); }
std::string s_ContextTestDebug;
void context_test_DebugSink(const char* pText) { s_ContextTestDebug += pText; }
std::vector<std::string> s_ContextTestScreen;
// Stores each call as "column,row:text", for example "26,1:Level0", so position and text are
// checked together.
void context_test_PrintXY(const char* pText, s32 Column, s32 Row)
{
    s_ContextTestScreen.push_back(std::to_string(Column) + "," + std::to_string(Row) + ":" + pText);
}

// Opens a scope at the current fake time and closes it after Ms.
void context_test_Scope(const char* pName, qtick Ms)
{
    // c closes when the function returns, after the clock has moved, so the scope is charged
    // exactly Ms.
    qcontext c(pName);
    s_ContextTestNow += Ms;
}

// Searches direct children only and compares names exactly, including case, unlike the profiler's
// own matching of shared names. Returns NULL if there is no such child; pParent must not be null.
const qcontext_node* context_test_Child(const qcontext_node* pParent, const char* pName)
{
    for (const qcontext_node* p = pParent->pChild; p; p = p->pNext)
    {
        if (std::string(p->pName) == pName)
            return p;
    }
    return NULL;
}

std::string context_test_Repeat(char c, int n) { return std::string(n, c); }
} // namespace

// A fresh profiler on a hand-moved clock, with the report lines captured.
class qcontext_profiler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ContextTestNow = 1000;
        s_ContextTestLines.clear();
        q_TimeSetSourceForTests(context_test_Clock);
        q_ContextSetOutputForTests(context_test_Output);
        // Each test starts from a tree holding only the root. Some tests change settings and leave
        // them so, for example bPrintFlat = 0, while later ones expect the defaults; they rely on
        // this call to restore them.
        q_ContextInit();
    }
    void TearDown() override
    {
        q_ContextTimingOff();
        q_ContextInit(); // frees this test's nodes
        q_ContextSetOutputForTests(NULL);
        q_TimeSetSourceForTests(NULL);
    }
    // Timing on from the next frame.
    void StartTiming()
    {
        q_ContextTimingOn();
        // Switching timing on is not enough: it takes effect at a frame reset, and without this
        // call no scope would be recorded.
        q_ContextReset();
    }
    // A report now: requested, with no frames between reports.
    void ForceReport()
    {
        q_ContextSettings().bReportRequested = 1;
        q_ContextSettings().FramesBetweenReports = 0;
        s_ContextTestLines.clear();
        // Stops at the first update that prints, so exactly one report is captured. The limit of
        // 25 outlasts a countdown already running, which takes at most 21 updates. Updates do not
        // clear the timings, so a test can call this repeatedly on the same tree.
        for (int i = 0; i < 25 && s_ContextTestLines.empty(); i++)
            q_ContextUpdate();
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_FALSE(s_ContextTestLines.empty());
    }
};

TEST_F(qcontext_profiler, TimingOffRecordsNothing)
{
    q_ContextReset();
    {
        qcontext a("A");
        qcontext b("B");
        s_ContextTestNow += 5;
    }
    // The count includes the root, so 1 means that no scope was added.
    EXPECT_EQ(q_ContextGetNodeCount(), 1);
    EXPECT_EQ(q_ContextGetRoot()->pChild, nullptr);
    EXPECT_EQ(q_ContextGetCurrent(), q_ContextGetRoot());
    // Timing switched on takes effect at the next frame reset only.
    q_ContextTimingOn();
    context_test_Scope("A", 1);
    EXPECT_EQ(q_ContextGetNodeCount(), 1);
}

TEST_F(qcontext_profiler, NestedScopesTwiceGiveOnePathWithTwoCalls)
{
    StartTiming();
    for (int i = 0; i < 2; i++)
    {
        qcontext a("A");
        // Each round gives A 1 ms of its own and 3 ms in B. Two rounds make 8 for A, whose total
        // includes its children, and 6 for B.
        s_ContextTestNow += 1;
        context_test_Scope("B", 3);
    }
    const qcontext_node* pA = context_test_Child(q_ContextGetRoot(), "A");
    ASSERT_NE(pA, nullptr);
    const qcontext_node* pB = context_test_Child(pA, "B");
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pA->nCalls, 2);
    EXPECT_EQ(pB->nCalls, 2);
    EXPECT_EQ(pA->Total, 8);
    EXPECT_EQ(pB->Total, 6);
    EXPECT_EQ(pA->pNext, nullptr);
    EXPECT_EQ(q_ContextGetNodeCount(), 3);
    EXPECT_EQ(q_ContextGetCurrent(), q_ContextGetRoot());

    // The frame reset clears the timings and keeps the nodes.
    q_ContextReset();
    // pA and pB can still be read here because a reset keeps the nodes.
    EXPECT_EQ(pA->nCalls, 0);
    EXPECT_EQ(pB->Total, 0);
    EXPECT_EQ(q_ContextGetNodeCount(), 3);
}

TEST_F(qcontext_profiler, ReportLinesHaveTheirExactFormats)
{
    StartTiming();
    {
        qcontext Outer("Outer");
        // Outer runs 2 + 3 + 5 = 10 ms, of which 3 are in Inner, so the report shows 7 in the
        // function and 3 in the child.
        s_ContextTestNow += 2;
        context_test_Scope("Inner", 3);
        s_ContextTestNow += 5;
    }
    // 250 is the lowest count that gets a node without time into the report; the selection test
    // below shows that 249 is not enough.
    for (int i = 0; i < 250; i++)
        context_test_Scope("Busy", 0); // no time, but enough calls to be shown
    context_test_Scope("Tiny", 0);      // no time, few calls: not shown

    ForceReport();
    // The fill shrinks by one for each level, 18 minus the depth: 17 characters for Outer at depth
    // 1 and 16 for Inner at depth 2. Nodes with children use dashes and show the split times,
    // while leaves use dots. Tiny is left out of both tables but still counted: root, Outer,
    // Inner, Busy and Tiny make 5 nodes, and 400 bytes is 80 for each.
    const std::vector<std::string> Expected = {
        "\n",
        "*-----------nCalls-(TotalMs)-(InFunct)-(InChild)---------------*\n",
        "|*-" + context_test_Repeat('-', 17) + "[000001]-(00010.000)-(007.000)-(0003.000) [00] Outer\n",
        "||.." + context_test_Repeat('.', 16) + "[000001].(00003.000)..................... [00] Inner\n",
        "|.." + context_test_Repeat('.', 17) + "[000250].(00000.000)..................... [00] Busy\n",
        "\n",
        "*-------(TotalMs)-(InFunct)-(InChild)--------------------------*\n",
        "[000001]..(00010.000).(007.000).(0003.000)..Outer\n",
        "[000001]..(00003.000).(003.000).(0000.000)..Inner\n",
        "[000250]..(00000.000).(000.000).(0000.000)..Busy\n",
        "*--------------------------------------------------------------*\n",
        "nNodes   : 5\n",
        "MemUsed  : 400\n",
        "*--------------------------------------------------------------*\n",
    };
    EXPECT_EQ(s_ContextTestLines, Expected);
}

TEST_F(qcontext_profiler, DeepTreesStopFillingAtDepthEighteen)
{
    StartTiming();
    std::vector<std::string> Names;
    for (int i = 0; i < 20; i++)
        Names.push_back(dumkin_test::Numbered("D", i + 1));
    {
        std::vector<std::unique_ptr<qcontext>> Open;
        // Names is complete before the first scope opens, so no later growth can move a string
        // whose pointer a scope was given.
        for (const std::string& Name : Names)
            Open.push_back(std::make_unique<qcontext>(Name.c_str()));
        s_ContextTestNow += 1;
        // Scopes must close innermost first, and a vector does not promise that order when it
        // destroys its elements, so they are popped from the back.
        while (!Open.empty())
            Open.pop_back();
    }
    q_ContextSettings().bPrintFlat = 0;
    ForceReport();
    // An empty line, the heading and 20 nodes. With bPrintFlat off, the flat table and the closing
    // node and memory lines are gone too.
    ASSERT_EQ(s_ContextTestLines.size(), 22u);
    // Depth 18: no fill left; depth 19 and 20: none either.
    EXPECT_EQ(s_ContextTestLines[2 + 17], context_test_Repeat('|', 18) + "*-[000001]-(00001.000)-(000.000)-(0001.000) [00] D18\n");
    EXPECT_EQ(s_ContextTestLines[2 + 19], context_test_Repeat('|', 20) + "..[000001].(00001.000)..................... [00] D20\n");
}

TEST_F(qcontext_profiler, SameNameOnTwoPathsSharesOneFlatLine)
{
    StartTiming();
    static const char s_NameUpper[] = "Shared::Work";
    static const char s_NameLower[] = "shared::work"; // another pointer, other case
    {
        qcontext a("A");
        context_test_Scope(s_NameUpper, 2);
    }
    {
        qcontext b("B");
        context_test_Scope(s_NameLower, 3);
    }
    const qcontext_node* pFirst = context_test_Child(context_test_Child(q_ContextGetRoot(), "A"), s_NameUpper);
    const qcontext_node* pSecond = context_test_Child(context_test_Child(q_ContextGetRoot(), "B"), s_NameLower);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->pPrimary, nullptr);
    // The second node with the same name, ignoring case, points to the first one, which has no
    // primary itself. The flat table uses this link to add both into one line.
    EXPECT_EQ(pSecond->pPrimary, pFirst);

    ForceReport();
    std::vector<std::string> Flat;
    bool bInFlat = false;
    // Tree lines start with '|', so after the flat heading a leading '[' picks out just the flat
    // rows.
    for (const std::string& Line : s_ContextTestLines)
    {
        if (Line.rfind("*-------(TotalMs)", 0) == 0)
            bInFlat = true;
        else if (bInFlat && Line[0] == '[')
            Flat.push_back(Line);
    }
    // The shared line adds both paths, 2 + 3 = 5 ms in 2 calls. It stands where the name first
    // appeared and keeps that spelling.
    const std::vector<std::string> Expected = {
        "[000001]..(00002.000).(000.000).(0002.000)..A\n",
        "[000002]..(00005.000).(005.000).(0000.000)..Shared::Work\n",
        "[000001]..(00003.000).(000.000).(0003.000)..B\n",
    };
    EXPECT_EQ(Flat, Expected);
}

TEST_F(qcontext_profiler, SelectionByThresholdsAndNameFilter)
{
    StartTiming();
    {
        qcontext Outer("Outer");
        context_test_Scope("Inner", 1);
    }
    for (int i = 0; i < 249; i++)
        context_test_Scope("Many", 0);
    q_ContextSettings().bPrintFlat = 0;

    // Cuts each line down to its mark and name, such as "[10] Outer". It skips the empty line and
    // the heading and takes the rest as nodes, which holds only while bPrintFlat is 0.
    auto Shown = [&]() {
        std::vector<std::string> Names;
        for (size_t i = 2; i < s_ContextTestLines.size(); i++)
        {
            const std::string& Line = s_ContextTestLines[i];
            Names.push_back(Line.substr(Line.rfind(" [") + 1));
        }
        return Names;
    };

    ForceReport();
    // 249 calls without time stay under both thresholds.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[00] Outer\n", "[00] Inner\n"}));

    // The filter marks Outer and everything below it; matched nodes are hidden
    // by default, unless printing the matched ones is switched on.
    q_ContextSetNameFilter("Out");
    ForceReport();
    EXPECT_TRUE(Shown().empty());
    q_ContextSettings().bHideMatched = 0;
    q_ContextSettings().bPrintMatched = 1;
    ForceReport();
    // The first digit marks a node whose own name matches the filter, the second a node below such
    // a match. "Out" is enough to match Outer.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[10] Outer\n", "[01] Inner\n"}));
    q_ContextSettings().bBelowMatchCounts = 0;
    ForceReport();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[10] Outer\n"}));

    q_ContextUnmarkAll();
    q_ContextSettings().bPrintAll = 1;
    ForceReport();
    // bPrintAll overrides the thresholds, so Many appears with its 249 calls, and unmarking has
    // set both digits back to 0.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"[00] Outer\n", "[00] Inner\n", "[00] Many\n"}));
}

TEST_F(qcontext_profiler, ReportsEveryTwentyFramesWhenRequestedOrOnASlowFrame)
{
    StartTiming();
    context_test_Scope("A", 1);
    // Counts the updates that printed something, however many lines each wrote.
    auto Reports = [&](int nFrames) {
        int n = 0;
        for (int i = 0; i < nFrames; i++)
        {
            s_ContextTestLines.clear();
            q_ContextUpdate();
            n += !s_ContextTestLines.empty();
        }
        return n;
    };
    EXPECT_EQ(Reports(60), 0); // nothing requested
    q_ContextSettings().bReportRequested = 1;
    // The countdown ends every 21 updates (20 down to 0, then the report).
    EXPECT_EQ(Reports(21 * 3), 3);

    q_ContextSettings().bReportRequested = 0;
    q_ContextSettings().SlowFrameMs = 50.0f;
    q_ContextReset();
    // 51 ms since the reset is over the limit of 50. No reset follows, so the same frame still
    // counts as slow in the later updates.
    s_ContextTestNow += 51;
    // One report for the slow frame; the next update only ends the countdown
    // the slow frame set to 0, and the one after reports the slow frame again.
    EXPECT_EQ(Reports(1), 1);
    EXPECT_EQ(Reports(1), 0);
    EXPECT_EQ(Reports(1), 1);
}

TEST_F(qcontext_profiler, FileDumpOfFreshAndGrownTrees)
{
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("context.txt");
    // Timing is still off here, so the dump holds the root alone, with no scopes from writing the
    // file.
    ASSERT_TRUE(q_ContextDumpToFile(Path.c_str()));
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
              "CURRENT CONTEXT STACK:\nGLOBAL\nCONTEXT DUMP: 1 nodes\n      0 0.000 GLOBAL\n");

    StartTiming();
    context_test_Scope("First", 2);
    {
        qcontext s("Second");
        qcontext t("Third");
        s_ContextTestNow += 1;
        // The file layer's own scopes would join the tree while it writes:
        // stop the profiler first so the dump shows only this test's nodes.
        q_ContextKill();
        ASSERT_TRUE(q_ContextDumpToFile(Path.c_str()));
    }
    Bytes = dumkin_test::ReadFileBytes(Path);
    // The stack is listed innermost first, the tree from the root down with two more spaces for
    // each level. Second and Third are still open, so they show 0 calls and no time although the
    // clock has moved; only First has closed and been counted.
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
              "CURRENT CONTEXT STACK:\nThird\nSecond\nGLOBAL\nCONTEXT DUMP: 4 nodes\n"
              "      0 0.000 GLOBAL\n"
              "        1 2.000 First\n"
              "        0 0.000 Second\n"
              "          0 0.000 Third\n");

    // A file that cannot be created is reported by the return value.
    EXPECT_FALSE(q_ContextDumpToFile(Dir.File("missing/folder/context.txt").c_str()));
}

TEST_F(qcontext_profiler, StackDumpOnScreenAndToTheDebugger)
{
    // These hooks are global and not covered by the fixture, so the test saves them and puts them
    // back before its checks, where a failed ASSERT could leave early.
    q_debug_sink_fn pOldSink = q_GetDebugSink();
    q_printxy_fn pOldPrint = q_GetPrintXYHook();
    s_ContextTestDebug.clear();
    s_ContextTestScreen.clear();
    q_SetDebugSink(context_test_DebugSink);
    q_SetPrintXYHook(context_test_PrintXY);

    StartTiming();
    std::vector<std::string> Names;
    for (int i = 0; i < 22; i++)
        Names.push_back("Level" + std::to_string(i));
    // Replaces Level21, so the stack has Level0 to Level20, this name and the root: 23 entries.
    Names.back() = "AVeryLongScopeNameThatGoesOnAndOn::Method";
    {
        std::vector<std::unique_ptr<qcontext>> Open;
        for (const std::string& Name : Names)
            Open.push_back(std::make_unique<qcontext>(Name.c_str()));
        q_ContextStackDump(true, true);
        while (!Open.empty())
            Open.pop_back();
    }
    q_SetDebugSink(pOldSink);
    q_SetPrintXYHook(pOldPrint);

    // Names are cut to 24 characters, which leaves one free cell in the 25 wide columns on screen.
    // The headings go to the debugger only.
    std::string Expected = "CONTEXT STACK DUMP\n------------------\nAVeryLongScopeNameThatGo\n";
    for (int i = 20; i >= 0; i--)
        Expected += "Level" + std::to_string(i) + "\n";
    Expected += "GLOBAL\n-------------------------\nEND OF CONTEXT STACK DUMP\n";
    EXPECT_EQ(s_ContextTestDebug, Expected);

    // 23 names: 21 rows in the first column, then a column 25 further right.
    ASSERT_EQ(s_ContextTestScreen.size(), 23u);
    EXPECT_EQ(s_ContextTestScreen[0], "1,1:AVeryLongScopeNameThatGo");
    // Entry 0 is the long name and entry k is Level(21 - k), so row 21 holds Level1, and Level0
    // starts the second column at 1 + 25 = 26.
    EXPECT_EQ(s_ContextTestScreen[20], "1,21:Level1");
    EXPECT_EQ(s_ContextTestScreen[21], "26,1:Level0");
    EXPECT_EQ(s_ContextTestScreen[22], "26,2:GLOBAL");
}

TEST_F(qcontext_profiler, FreeUnusedKeepsCalledAndOpenNodes)
{
    StartTiming();
    static const char s_Shared[] = "Shared";
    {
        qcontext a("A");
        context_test_Scope(s_Shared, 1);
    }
    {
        qcontext b("B");
        context_test_Scope(s_Shared, 1);
    }
    // Sets the call counts to zero but keeps all 5 nodes. Only B and its Shared are called again,
    // so A and its Shared become the unused ones.
    q_ContextReset();
    {
        qcontext b("B");
        context_test_Scope(s_Shared, 1);
    }
    EXPECT_EQ(q_ContextGetNodeCount(), 5);
    {
        qcontext Open("Open"); // no calls yet, but open: must survive
        q_ContextFreeUnused();
        EXPECT_EQ(std::string(q_ContextGetCurrent()->pName), "Open");
        context_test_Scope("Later", 1);
    }
    EXPECT_EQ(q_ContextGetCurrent(), q_ContextGetRoot());
    EXPECT_EQ(context_test_Child(q_ContextGetRoot(), "A"), nullptr);
    const qcontext_node* pB = context_test_Child(q_ContextGetRoot(), "B");
    // That link must be cleared when its target is freed, or it would point to released memory.
    ASSERT_NE(pB, nullptr);
    // The primary of B's node was A's, which is gone.
    EXPECT_EQ(context_test_Child(pB, s_Shared)->pPrimary, nullptr);
    EXPECT_NE(context_test_Child(q_ContextGetRoot(), "Open"), nullptr);
    // Open made 6 nodes, freeing A and its Shared left 4, and Later made 5.
    EXPECT_EQ(q_ContextGetNodeCount(), 5); // root, B, Shared, Open, Later
}

TEST_F(qcontext_profiler, ScopesElsewhereOrAcrossSwitchesLeaveTheTreeIntact)
{
    StartTiming();
    // Another thread's scopes do not touch the tree.
    std::thread Other([] { context_test_Scope("Other", 0); });
    // The join comes before the count is read, so the other thread's scope has opened and closed
    // by then.
    Other.join();
    EXPECT_EQ(q_ContextGetNodeCount(), 1);

    // Switching timing off or killing the profiler inside a scope still
    // closes it where it opened.
    {
        qcontext a("A");
        q_ContextTimingOff();
    }
    EXPECT_EQ(q_ContextGetCurrent(), q_ContextGetRoot());
    // The scope still returns to the root, but its call is not counted because timing was off when
    // it closed.
    EXPECT_EQ(context_test_Child(q_ContextGetRoot(), "A")->nCalls, 0);
    q_ContextTimingOn();
    {
        qcontext b("B");
        q_ContextKill();
    }
    EXPECT_EQ(q_ContextGetCurrent(), q_ContextGetRoot());
    context_test_Scope("AfterKill", 1);
    EXPECT_EQ(context_test_Child(q_ContextGetRoot(), "AfterKill"), nullptr);
}
