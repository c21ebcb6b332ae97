// Level select: reading "LevelList.txt" (missing, bad, empty and unsafe
// lists), the press that opened the screen, the clamped cursor, the drawn
// rows and the chosen name; the build string.
#include "Apps/Tolvane/LevelSelect.h"
#include "q_plus.h"

#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/UI/UIManager.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "debugscreen_test_support.h"
#include "q_bitmap.h"
#include "test_support.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// One RenderText call, with the text copied so that it outlives the caller's buffer.
struct levelselecttest_text
{
    s32 X;
    s32 Y;
    u32 Flags;
    std::string Text;
};

// Records the UI texts of the frame being drawn.
class levelselecttest_ui : public ui_manager
{
public:
    void RenderText(s32, const irect& Rect, u32 Flags, const qcolor&, const char* pText) override
    {
        // Nothing is drawn. Entries pile up from frame to frame until a test clears the list, and
        // of the rectangle just the left and top edges are kept.
        Texts.push_back({Rect.l, Rect.t, Flags, pText});
    }
    std::vector<levelselecttest_text> Texts;
};

// Points the four resource roots at a temporary folder and the global UI manager at the recorder,
// so a test controls the list file and sees the drawn texts.
class level_select_test : public debugscreen_test
{
protected:
    void SetUp() override
    {
        debugscreen_test::SetUp();
        for (s32 i = 0; i < 4; i++)
        {
            // Copied into a string before the root is replaced, because TearDown has to put the
            // old path back.
            m_SavedRoots[i] = g_RscMgr.GetRootPath(i);
            g_RscMgr.SetRootPath(m_Dir.Path().c_str(), i);
        }
        m_pSavedUi = g_UiMgr;
        g_UiMgr = &m_Ui;
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture, so the global pointer must leave it before the
        // fixture is destroyed.
        g_UiMgr = m_pSavedUi;
        for (s32 i = 0; i < 4; i++)
            g_RscMgr.SetRootPath(m_SavedRoots[i].c_str(), i);
        debugscreen_test::TearDown();
    }
    // A list whose header announces Count records, followed by the given names.
    void WriteList(s32 Count, const std::vector<std::string>& Names)
    {
        // Count goes into the header as given and is not compared with the number of names, so
        // callers keep the two in step. Names are written between quotes without escaping.
        std::string s = "[ Levels : " + std::to_string(Count) + " ]\n { Name:s }\n";
        for (const std::string& Name : Names)
            s += "   \"" + Name + "\"\n";
        // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("LevelList.txt"), s.data(), s.size()));
    }
    // A frame hook step that takes the UI texts of the frame just drawn.
    std::function<void()> Snapshot()
    {
        // Copies and then clears, so the next frame is recorded into an empty list.
        return [this] {
            m_LastTexts = m_Ui.Texts;
            m_Ui.Texts.clear();
        };
    }
    std::string Run(s32* pResult)
    {
        // The buffer starts with a known word, so a caller that gets "unchanged" back knows that
        // no name was written.
        char Name[LEVELSELECT_NAME_SIZE] = "unchanged";
        *pResult = LevelSelect_ReadList(Name, sizeof(Name));
        return Name;
    }

    dumkin_test::temp_dir m_Dir;
    std::string m_SavedRoots[4];
    ui_manager* m_pSavedUi = nullptr;
    levelselecttest_ui m_Ui;
    // Kept apart from m_Ui.Texts because frames drawn after the snapshot go on filling that list.
    std::vector<levelselecttest_text> m_LastTexts;
};

TEST_F(level_select_test, ListsThatCannotBeUsedGiveZero)
{
    struct row
    {
        const char* pName;
        const char* pFile; // NULL: no file
        // When false, the log is not checked for that row.
        bool bDebugLine;   // a refusal line is logged
    } Rows[] = {
        {"missing list", nullptr, false},
        {"no header", "just words\n", false},
        {"header announces no records", "[ Levels : 0 ]\n { }\n", true},
        {"fewer records than announced", "[ Levels : 3 ]\n { Name:s }\n   \"Ch01\"\n", false},
        {"only unsafe names", "[ Levels : 4 ]\n { Name:s }\n   \"../up\"\n   \"a/b\"\n   \"c\\\\d\"\n   \"\"\n", true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Removed for each row, so no row reads the list of the one before it.
        std::filesystem::remove(m_Dir.File("LevelList.txt"));
        if (r.pFile)
        {
            ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("LevelList.txt"), r.pFile, std::strlen(r.pFile)));
        }
        // A new script starts the frame count again, so the 1 expected below belongs to this row
        // alone.
        m_Script = {};
        debug_capture Capture;
        // Starts at a value that is not a result, so the 0 expected below must have been written
        // by the call.
        s32 Result = -1;
        EXPECT_EQ(Run(&Result), "unchanged");
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(m_Script.FramesSeen, 1) << "no loop ran";
        if (r.bDebugLine)
        {
            EXPECT_TRUE(Capture.Contains("LevelSelect_ReadList")) << Capture.Get();
        }
    }
}

TEST_F(level_select_test, HeldReturnDoesNotSelectButItsNextReleaseDoes)
{
    WriteList(3, {"Ch01_A", "Ch02_B", "Ch03_C"});
    // One step runs per frame. The cursor stays at 0 on up and moves to 1 on down, so the second
    // release of Return, in the ninth frame, picks "Ch02_B".
    m_Script.Steps = {
        debugscreen_Key(DIK_RETURN, true), // held when the screen opens
        nullptr,
        debugscreen_Key(DIK_RETURN, false), // released while the list is being opened: nothing chosen
        debugscreen_Key(DIK_UP, true),      // up on the first entry stays there
        debugscreen_Key(DIK_UP, false),
        debugscreen_Key(DIK_DOWN, true),
        debugscreen_Key(DIK_DOWN, false),
        debugscreen_Key(DIK_RETURN, true),
        debugscreen_Key(DIK_RETURN, false), // the release selects
    };
    s32 Result = 0;
    EXPECT_EQ(Run(&Result), "Ch02_B");
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(m_Script.FramesSeen, 9);
}

TEST_F(level_select_test, DownOnTheLastEntryStaysAndUnsafeNamesAreSkipped)
{
    // Three of the five names are refused, for a parent folder, a slash and a colon, which leaves
    // "Ch01" and "Ch05". The first of the four downs reaches "Ch05" and the other three stay
    // there.
    WriteList(5, {"Ch01", "../Ch02", "Ch03/x", "C:Ch04", "Ch05"});
    for (s32 i = 0; i < 4; i++)
    {
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, true));
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, false));
    }
    m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, true));
    m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, false));
    debug_capture Capture;
    s32 Result = 0;
    EXPECT_EQ(Run(&Result), "Ch05");
    EXPECT_EQ(Result, 1);
    EXPECT_TRUE(Capture.Contains("\"../Ch02\""));
}

TEST_F(level_select_test, EscapeAborts)
{
    WriteList(2, {"Ch01", "Ch02"});
    // Escape acts on the press, without waiting for a release, so the second frame is the last.
    m_Script.Steps = {nullptr, debugscreen_Key(DIK_ESCAPE, true)};
    s32 Result = -1;
    EXPECT_EQ(Run(&Result), "unchanged");
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(m_Script.FramesSeen, 2);
}

// The quit message stays set for the rest of the process: it runs in a child.
TEST_F(level_select_test, QuitAbortsInTheFrameItArrives)
{
    WriteList(2, {"Ch01", "Ch02"});
    m_Script.Steps = {nullptr, std::function<void()>(dinputtest_PushQuit), nullptr, nullptr};
    // Padded with empty steps, so a quit that went unnoticed would show as more than two frames.
    m_Script.Steps.resize(100);
    // The child can report only through its exit code, so both conditions are folded into it: 0
    // when the result is 0 and exactly two frames ran.
    EXPECT_EXIT(
        {
            s32 Result = -1;
            Run(&Result);
            std::exit(Result == 0 && m_Script.FramesSeen == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// With the cursor on entry 10, seven rows lie above it and seven below, so entries 3 to 17 show.
// Rows are 18 apart: the first is at 122, the cursor's at 122 + 7 * 18 = 248 and the last at 122 +
// 14 * 18 = 374.
TEST_F(level_select_test, TwentyEntriesDrawFifteenRowsAroundTheCursor)
{
    std::vector<std::string> Names;
    for (s32 i = 0; i < 20; i++)
        Names.push_back("Level" + std::to_string(i));
    WriteList(20, Names);
    // A thumbnail for entry 10 (names below a root are lower case on disk).
    std::filesystem::create_directories(m_Dir.File("levels"));
    {
        u32 Pixels[16] = {};
        qbitmap Bm;
        Bm.Setup(QBM_FMT_32_ARGB_8888, 4, 4, FALSE, Pixels, FALSE, nullptr);
        ASSERT_TRUE(Bm.Save(m_Dir.File("levels/level10.qbmp").c_str()));
    }

    m_Script.Steps.push_back(nullptr); // opening poll
    m_Script.Steps.push_back([this] { m_Ui.Texts.clear(); });
    for (s32 i = 0; i < 10; i++)
    {
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, true));
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, false));
    }
    // The clear and the press of Return share a step, so the snapshot in the next step holds one
    // frame's texts. The press does not select yet, which leaves time to take it before the
    // release ends the screen.
    m_Script.Steps.push_back([this] {
        m_Ui.Texts.clear();
        dinputtest_PushKey(DIK_RETURN, true);
    });
    m_Script.Steps.push_back(Snapshot()); // the texts of the frame drawn with the cursor on entry 10
    m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, false));
    s32 Result = 0;
    EXPECT_EQ(Run(&Result), "Level10");

    std::vector<std::string> Rows;
    bool bArrow = false;
    bool bTitle = false;
    bool bBuild = false;
    // Texts are told apart by content. The arrow, title and build line must sit at their exact
    // places, and whatever is left must be a level row at X 56.
    for (const levelselecttest_text& T : m_LastTexts)
    {
        if (T.Text == "->")
            bArrow = T.X == 32 && T.Y == 248;
        else if (T.Text == "-- Select Level --")
            bTitle = T.X == 32 && T.Y == 68;
        else if (T.Text == GetBuildVersionString())
            bBuild = T.X == 608 && T.Y == 32 && T.Flags == 4;
        else
        {
            EXPECT_EQ(T.X, 56) << T.Text;
            // Joins name and height, so one comparison checks both which entry a row shows and
            // where it is drawn.
            Rows.push_back(T.Text + "@" + std::to_string(T.Y));
        }
    }
    EXPECT_TRUE(bArrow);
    EXPECT_TRUE(bTitle);
    EXPECT_TRUE(bBuild);
    ASSERT_EQ(Rows.size(), 15u);
    EXPECT_EQ(Rows.front(), "Level3@122");
    EXPECT_EQ(Rows[7], "Level10@248");
    EXPECT_EQ(Rows.back(), "Level17@374");
}

TEST(build_string, IsTheDemoVersionLine)
{
    EXPECT_STREQ(GetBuildVersionString(), "Dumkin PC Demo v11.60 Sep 10 2003 - 15:01:35");
    EXPECT_TRUE(q_IsSafeName("Ch01_Quillstead"));
    EXPECT_FALSE(q_IsSafeName(".."));
    EXPECT_FALSE(q_IsSafeName("/abs"));
    // Null is answered with false, so a caller need not test for it first.
    EXPECT_FALSE(q_IsSafeName(nullptr));
}
