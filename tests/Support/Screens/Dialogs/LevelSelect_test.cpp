// The developer level select: reading "LevelList.txt" (missing, bad, empty and
// unsafe lists send the front end back to the main menu), the press that
// opened the screen, the clamped cursor, Escape, the drawn rows and the chosen
// name handed to the front end; the build string; its slot among the front
// end's classes.
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/dlg_LevelSelect.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "q_bitmap.h"
#include "q_plus.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// One recorded draw: the top-left corner of the rectangle it was given, its flags and its own copy
// of the text, so a record does not depend on the caller's buffer.
struct levelselecttest_text
{
    s32 X;
    s32 Y;
    u32 Flags;
    std::string Text;
};

// Records the UI texts drawn.
class levelselecttest_ui : public ui_manager
{
public:
    // The base class is not called, so the text is only recorded. Records pile up from call to
    // call, and a test clears Texts before the drawing it wants to look at.
    void RenderText(s32, const irect& Rect, u32 Flags, const qcolor&, const char* pText) override
    {
        Texts.push_back({Rect.l, Rect.t, Flags, pText});
    }
    std::vector<levelselecttest_text> Texts;
};

// The data roots that hold the list and the thumbnails (the UI art keeps root 1).
constexpr s32 s_LevelSelectRoots[] = {0, 2, 3};

class level_select_test : public uitest_fixture
{
protected:
    // The unchecked cast in Ui() relies on the manager being of this type.
    ui_manager* NewManager() override { return new levelselecttest_ui; }
    void SetUp() override
    {
        uitest_fixture::SetUp();
        for (s32 Root : s_LevelSelectRoots)
        {
            // Each old path is kept under its root's own number before the root is pointed at the
            // scratch folder, so TearDown can put it back for the tests that follow.
            m_SavedRoots[Root] = g_RscMgr.GetRootPath(Root);
            g_RscMgr.SetRootPath(m_Dir.Path().c_str(), Root);
        }
        // The slots come from the front end's own table, so opening "level select" by name also
        // shows that the screen is listed there.
        const dlg_class_slot* pSlots = nullptr;
        const s32 n = frontend_GetClassSlots(&pSlots);
        dlg_RegisterClasses(m_pMgr, pSlots, n, "test");
        g_FrontEndMgr.SetState(FE_STATE_LEVEL_SELECT_WAIT);
        g_FrontEndMgr.SetFinished(FALSE);
    }
    void TearDown() override
    {
        g_FrontEndMgr.SetState(0);
        g_FrontEndMgr.SetFinished(FALSE);
        for (s32 Root : s_LevelSelectRoots)
            g_RscMgr.SetRootPath(m_SavedRoots[Root].c_str(), Root);
        uitest_fixture::TearDown();
    }
    // A list whose header announces Count records, followed by the given names.
    void WriteList(s32 Count, const std::vector<std::string>& Names)
    {
        // Count goes into the header as given and is not compared with Names. WriteList(2,
        // {"Ch01", "Ch02"}) writes a header announcing 2, the field line and two quoted rows.
        std::string s = "[ Levels : " + std::to_string(Count) + " ]\n { Name:s }\n";
        for (const std::string& Name : Names)
            s += "   \"" + Name + "\"\n";
        // A failed ASSERT leaves only this helper; the calling test runs on and meets the missing
        // list when it opens the screen.
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("LevelList.txt"), s.data(), s.size()));
    }
    dlg_level_select* Open()
    {
        // The cast gives null when the opened dialog is of another class, so callers assert the
        // pointer before using it.
        return dynamic_cast<dlg_level_select*>(dlg_Open("level select", {0, 0, m_ScreenW, m_ScreenH}, 5));
    }
    levelselecttest_ui& Ui() { return *static_cast<levelselecttest_ui*>(m_pMgr); }
    // One frame with Id held (0: nothing held): the screen's input step.
    void Frame(s32 Id = 0)
    {
        uitest_input& In = uitest_input::Get();
        // The press edge is added only if Id was not held in the frame before, so this test must
        // come before Held is cleared. Two frames in a row with Return make one press followed by
        // a hold.
        if (Id != 0 && !In.Held.count(Id))
            In.Edges.insert(Id);
        In.Held.clear();
        if (Id != 0)
            In.Held.insert(Id);
        Update();
    }
    // A key pressed for a frame and let go in the next.
    void Tap(s32 Id)
    {
        Frame(Id);
        Frame();
    }
    std::string Chosen()
    {
        // The name counts only once the front end is leaving; in any other state the answer is
        // "(none)", whatever name it may still hold.
        char Name[GAME_LEVEL_NAME_SIZE] = {};
        g_FrontEndMgr.GetLevelToLoad(Name, sizeof(Name));
        return g_FrontEndMgr.GetState() == FE_STATE_LEAVE ? Name : "(none)";
    }

    dumkin_test::temp_dir m_Dir;
    // Indexed by root number, so entry 1 stays empty.
    std::string m_SavedRoots[4];
};
} // namespace

TEST_F(level_select_test, ListsThatCannotBeUsedGoBackToTheMainMenu)
{
    struct row
    {
        const char* pName;
        const char* pFile; // NULL: no file
        const char* pLine; // the debug log's line, or NULL
    } Rows[] = {
        {"missing list", nullptr, nullptr},
        {"no header", "just words\n", nullptr},
        {"header announces no records", "[ Levels : 0 ]\n { }\n", "lists no levels"},
        {"fewer records than announced", "[ Levels : 3 ]\n { Name:s }\n   \"Ch01\"\n", nullptr},
        {"only unsafe names", "[ Levels : 4 ]\n { Name:s }\n   \"../up\"\n   \"a/b\"\n   \"c\\\\d\"\n   \"\"\n",
         "lists no usable level"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Each row starts without a list, so one with no file of its own cannot read the file of
        // an earlier row.
        std::filesystem::remove(m_Dir.File("LevelList.txt"));
        if (r.pFile)
        {
            ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("LevelList.txt"), r.pFile, std::strlen(r.pFile)));
        }
        // The row before left the main menu state behind; without this reset the check after
        // opening would pass even if the screen did nothing.
        g_FrontEndMgr.SetState(FE_STATE_LEVEL_SELECT_WAIT);
        // Made before the screen opens, because the list is read during opening and its log lines
        // would otherwise be missed. A new one per row keeps an earlier row's line from matching.
        debug_capture Capture;
        dlg_level_select* p = Open();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetCount(), 0);
        EXPECT_FALSE(p->IsRunning());
        EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU) << "the main menu comes back";
        if (r.pLine)
        {
            EXPECT_TRUE(Capture.Contains(r.pLine)) << Capture.Get();
        }
        Ui().Texts.clear();
        // A full press and release, the same input that chooses an entry when the list has any.
        Tap(INPUT_KBD_RETURN);
        EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU) << "nothing to choose";
        p->Render(0, 0);
        for (const levelselecttest_text& T : Ui().Texts)
            EXPECT_NE(T.Text, "->") << "no cursor without entries";
        dlg_CloseTop();
    }
}

TEST_F(level_select_test, HeldReturnDoesNotChooseButItsNextReleaseDoes)
{
    WriteList(3, {"Ch01_A", "Ch02_B", "Ch03_C"});
    Frame(INPUT_KBD_RETURN); // the press that chose the screen, still held as it opens
    dlg_level_select* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetCount(), 3);
    // Return is still in Held from the frame before opening, so this frame adds no new press: the
    // screen sees a hold and then a release, but never the press itself.
    Frame(INPUT_KBD_RETURN);
    Frame(); // its release chooses nothing
    EXPECT_EQ(Chosen(), "(none)");
    EXPECT_TRUE(p->IsRunning());
    Tap(INPUT_KBD_UP); // up on the first entry stays there
    EXPECT_EQ(p->GetCurrent(), 0);
    Tap(INPUT_PC_POV_DOWN);
    EXPECT_EQ(p->GetCurrent(), 1);
    // The two halves of a Tap, written apart so that the state can be checked between press and
    // release.
    Frame(INPUT_KBD_RETURN);
    EXPECT_EQ(Chosen(), "(none)") << "a press alone does not choose";
    Frame(); // the release chooses
    EXPECT_EQ(Chosen(), "Ch02_B");
    EXPECT_TRUE(g_FrontEndMgr.IsFinished());
    EXPECT_TRUE(g_GameState.IsOutsideStory()) << "a level outside the chapter table";
    // The "Ch02" in the name does not make it chapter 2: a level the chapter table does not know
    // runs as chapter 1.
    EXPECT_EQ(g_GameState.GetCurrentChapter(), 1);
}

TEST_F(level_select_test, AStoryLevelRunsInItsChapterAndTheLastEntryHoldsTheCursor)
{
    WriteList(5, {"Ch01", "../Ch02", "Ch03/x", "C:Ch04", "Ch05_Glintfall"});
    debug_capture Capture;
    dlg_level_select* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCount(), 2) << "unsafe names are skipped";
    EXPECT_TRUE(Capture.Contains("\"../Ch02\"")) << Capture.Get();
    // Two entries remain, so the cursor goes from 0 to 1 and then stays. A cursor that wrapped
    // would be back on 0 after four steps, which is why the count is even.
    for (s32 i = 0; i < 4; i++)
        Tap(INPUT_KBD_DOWN);
    EXPECT_EQ(p->GetCurrent(), 1);
    Tap(INPUT_PC_BTN_2);
    EXPECT_EQ(Chosen(), "Ch05_Glintfall");
    EXPECT_FALSE(g_GameState.IsOutsideStory());
    // The chosen entry is at index 1, so the chapter does not come from its place in the list.
    EXPECT_EQ(g_GameState.GetCurrentChapter(), 5);
}

TEST_F(level_select_test, EscapeGoesBackToTheMainMenu)
{
    WriteList(2, {"Ch01", "Ch02"});
    dlg_level_select* p = Open();
    ASSERT_NE(p, nullptr);
    Tap(INPUT_KBD_DOWN);
    // One frame is enough: Escape acts on the press, while Return waits for its release.
    Frame(INPUT_KBD_ESCAPE);
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU);
    EXPECT_FALSE(p->IsRunning());
    Tap(INPUT_KBD_RETURN);
    EXPECT_EQ(Chosen(), "(none)") << "nothing chosen once aborted";
}

TEST_F(level_select_test, TwentyEntriesDrawFifteenRowsAroundTheCursor)
{
    std::vector<std::string> Names;
    for (s32 i = 0; i < 20; i++)
        Names.push_back("Level" + std::to_string(i));
    WriteList(20, Names);
    // A thumbnail for entry 10 (names below a root are lower case on disk).
    std::filesystem::create_directories(m_Dir.File("levels"));
    {
        // 4 by 4 pixels of 32 bits each, hence 16 values.
        u32 Pixels[16] = {};
        qbitmap Bm;
        Bm.Setup(QBM_FMT_32_ARGB_8888, 4, 4, FALSE, Pixels, FALSE, nullptr);
        ASSERT_TRUE(Bm.Save(m_Dir.File("levels/level10.qbmp").c_str()));
    }
    dlg_level_select* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->HasThumbnail(10));
    EXPECT_FALSE(p->HasThumbnail(9));
    for (s32 i = 0; i < 10; i++)
        Tap(INPUT_KBD_DOWN);
    ASSERT_EQ(p->GetCurrent(), 10);
    // Drops whatever was recorded while the cursor moved, so the row count below covers a single
    // Render.
    Ui().Texts.clear();
    p->Render(0, 0);

    std::vector<std::string> Rows;
    bool bArrow = false;
    bool bTitle = false;
    bool bBuild = false;
    for (const levelselecttest_text& T : Ui().Texts)
    {
        if (T.Text == "->")
            bArrow = T.X == 32 && T.Y == 248;
        else if (T.Text == "-- Select Level --")
            bTitle = T.X == 32 && T.Y == 68;
        else if (T.Text == GetBuildVersionString())
            bBuild = T.X == 608 && T.Y == 32 && T.Flags == 4;
        else
        {
            // Any text that is not the arrow, the title or the build string is taken for an entry,
            // so a stray text fails here or in the row count.
            EXPECT_EQ(T.X, 56) << T.Text;
            // Name and height are joined so that one comparison checks both.
            Rows.push_back(T.Text + "@" + std::to_string(T.Y));
        }
    }
    EXPECT_TRUE(bArrow);
    EXPECT_TRUE(bTitle);
    EXPECT_TRUE(bBuild);
    // The cursor's entry sits in the middle with seven rows on either side: 10 - 7 = 3 is the
    // first and 10 + 7 = 17 the last. Rows are 18 pixels apart from 122, so the cursor's row is at
    // 122 + 7 * 18 = 248, level with the arrow, and the last at 122 + 14 * 18 = 374.
    ASSERT_EQ(Rows.size(), 15u);
    EXPECT_EQ(Rows.front(), "Level3@122");
    EXPECT_EQ(Rows[7], "Level10@248");
    EXPECT_EQ(Rows.back(), "Level17@374");
}

TEST(build_string, IsTheDemoVersionLine)
{
    EXPECT_STREQ(GetBuildVersionString(), "Dumkin PC Demo v11.60 Sep 10 2003 - 15:01:35");
    // A plain level name passes; the parent folder, an absolute path and a null pointer are each
    // refused.
    EXPECT_TRUE(q_IsSafeName("Ch01_Quillstead"));
    EXPECT_FALSE(q_IsSafeName(".."));
    EXPECT_FALSE(q_IsSafeName("/abs"));
    EXPECT_FALSE(q_IsSafeName(nullptr));
}
