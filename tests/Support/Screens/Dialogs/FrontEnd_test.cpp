// The front-end manager: its tables, the level hand-over, what follows a
// level and the language code.
#include <gtest/gtest.h>

#include <vector>

#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"

// The front end starts a story level in its chapter; any other level (the
// sample's) is an ordinary chapter, never the dream tutorial where the player
// cannot be hurt. A save being loaded keeps the chapter it set.
TEST(FrontEndLevelStart, TheLevelsNameSetsTheChapter)
{
    struct row
    {
        const char* pLevel;
        s32 Chapter;
    };
    const row Rows[] = {
        {"Ch00_SlumberField", 0}, {"ch05_GLINTFALL", 5}, {"Gloamwald", 6},
        {"Ch11_StormBreak", 11},  {"Hamlet", 1},         {"Ch00_SlumberFieldX", 1},
    };
    char Name[256];
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pLevel);
        g_GameState.SetCurrentChapter(-1);
        g_FrontEndMgr.StartLevel(r.pLevel);
        g_FrontEndMgr.GetLevelToLoad(Name, sizeof(Name));
        EXPECT_STREQ(Name, r.pLevel);
        EXPECT_EQ(g_GameState.GetCurrentChapter(), r.Chapter);
    }
    g_GameState.SetCurrentChapter(7);
    g_FrontEndMgr.SetLoadingSave(TRUE);
    g_FrontEndMgr.StartLevel("Hamlet");
    EXPECT_EQ(g_GameState.GetCurrentChapter(), 7);
    g_FrontEndMgr.SetLoadingSave(FALSE);
    g_GameState.SetCurrentChapter(-1);
    g_FrontEndMgr.SetFinished(FALSE);
    g_FrontEndMgr.SetState(0);
}

// A save being loaded comes back in the level it names (its chapter's own
// when it names none), whatever level was given by name before it; a level
// outside the chapter table runs outside the story, in the save's chapter.
TEST(FrontEndLevelStart, ASaveBeingLoadedTakesItsOwnLevel)
{
    struct row
    {
        const char* pSaveLevel;
        s32 Chapter;
        const char* pLevel;
        bool bOutside;
    };
    const row Rows[] = {
        {"", 0, "Ch00_SlumberField", false},
        {"Ch05_Glintfall", 5, "Ch05_Glintfall", false},
        {"Wilds", 1, "Wilds", true},
        {"Hamlet", 1, "Hamlet", true},
    };
    char Name[256];
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pLevel);
        g_FrontEndMgr.StartLevel("Nest"); // a level given by name ran before
        g_FrontEndMgr.SetLoadingSave(TRUE);
        g_FrontEndMgr.SetSaveLevel(r.pSaveLevel);
        g_GameState.SetCurrentChapter(r.Chapter);
        g_FrontEndMgr.TakeSaveLevel();
        g_FrontEndMgr.GetLevelToLoad(Name, sizeof(Name));
        EXPECT_STREQ(Name, r.pLevel);
        g_FrontEndMgr.GetChapterLevelName(Name, sizeof(Name));
        EXPECT_STREQ(Name, r.pLevel);
        EXPECT_EQ(g_GameState.IsOutsideStory() != 0, r.bOutside);
        EXPECT_EQ(g_GameState.GetCurrentChapter(), r.Chapter);
    }
    g_FrontEndMgr.SetLoadingSave(FALSE);
    g_FrontEndMgr.SetSaveLevel("");
    g_GameState.SetCurrentChapter(0);
    g_FrontEndMgr.OnLevelExit(); // drops the level given by name
    g_GameState.SetCurrentChapter(-1);
    g_FrontEndMgr.SetFinished(FALSE);
    g_FrontEndMgr.SetState(0);
}

TEST(FrontEndTables, ChapterLevelsPageTurnsAndTitles)
{
    EXPECT_STREQ(frontend_GetChapterLevel(0), "Ch00_SlumberField");
    EXPECT_STREQ(frontend_GetChapterLevel(11), "Ch11_StormBreak");
    for (s32 Chapter : {-1, 12, 13})
        EXPECT_STREQ(frontend_GetChapterLevel(Chapter), "") << Chapter;

    const char* pMovie = nullptr;
    const char* pSubtitle = nullptr;
    ASSERT_TRUE(frontend_GetPageTurn(6, &pMovie, &pSubtitle));
    EXPECT_STREQ(pMovie, "pt7_c2_pt8_c3_pt9_6-17");
    EXPECT_STREQ(pSubtitle, "Narrator_PT07");
    ASSERT_TRUE(frontend_GetPageTurn(12, &pMovie, &pSubtitle));
    EXPECT_STREQ(pMovie, "PageTurn_19");
    EXPECT_FALSE(frontend_GetPageTurn(0, &pMovie, &pSubtitle));
    EXPECT_FALSE(frontend_GetPageTurn(13, &pMovie, &pSubtitle));

    EXPECT_STREQ(frontend_GetTitleFile("FRE"), "title_fre.qbmp");
    EXPECT_EQ(frontend_GetTitleFile("fre"), nullptr);
    EXPECT_EQ(frontend_GetTitleFile("JPN"), nullptr);
}

// The chapter level name follows the chapter; outside 0..11 it is empty.
TEST(FrontEndTables, ChapterLevelNameOfTheCurrentChapter)
{
    char Name[256];
    g_GameState.SetCurrentChapter(0);
    g_FrontEndMgr.OnLevelExit(); // drops a level given by name
    for (s32 Chapter : {-1, 12, 13})
    {
        g_GameState.SetCurrentChapter(Chapter);
        EXPECT_TRUE(g_FrontEndMgr.GetChapterLevelName(Name, sizeof(Name)));
        EXPECT_STREQ(Name, "") << Chapter;
    }
    g_GameState.SetCurrentChapter(4);
    g_FrontEndMgr.GetChapterLevelName(Name, sizeof(Name));
    EXPECT_STREQ(Name, "Ch4_Upcliff");
    g_GameState.SetCurrentChapter(-1);
    g_FrontEndMgr.SetState(0);
}

// What follows a level: the page turn from the dream chapter or none, the
// chapter summary from any other, the save's level when a save was read; a
// level that could not be loaded leads to the main menu, not to itself.
TEST(FrontEndLevelExit, EveryBranch)
{
    struct row
    {
        s32 Chapter;
        bool bLoadingSave;
        s32 State;
        s32 ChapterAfter;
        const char* pLevel;
    };
    const row Rows[] = {
        {-1, false, FE_STATE_PAGE_TURN, 0, "Ch00_SlumberField"},
        {0, false, FE_STATE_PAGE_TURN, 0, "Ch00_SlumberField"},
        {5, false, FE_STATE_SUMMARY, 0, "Ch00_SlumberField"},
        {3, true, FE_STATE_LEAVE, 3, "Ch02a_Cragpit"},
    };
    char Name[256];
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Chapter);
        // A level given by name ran; the chapter's own level follows it.
        if (!r.bLoadingSave)
            g_FrontEndMgr.StartLevel("Hamlet");
        g_GameState.SetCurrentChapter(r.Chapter);
        g_FrontEndMgr.SetLoadingSave(r.bLoadingSave ? TRUE : FALSE);
        g_FrontEndMgr.SetSkipLevelLoad(TRUE);
        g_FrontEndMgr.OnLevelExit();
        EXPECT_EQ(g_FrontEndMgr.GetState(), r.State);
        EXPECT_EQ(g_GameState.GetCurrentChapter(), r.ChapterAfter);
        g_FrontEndMgr.GetLevelToLoad(Name, sizeof(Name));
        EXPECT_STREQ(Name, r.pLevel);
        if (r.bLoadingSave)
        {
            EXPECT_FALSE(g_FrontEndMgr.GetSkipLevelLoad());
        }
    }
    g_FrontEndMgr.SetLoadingSave(FALSE);

    g_FrontEndMgr.SetState(FE_STATE_RUN_LEVEL);
    g_FrontEndMgr.OnLevelLoadFailed("Ch00_SlumberField");
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU);

    g_GameState.SetCurrentChapter(-1);
    g_FrontEndMgr.SetFinished(FALSE);
    g_FrontEndMgr.SetState(0);
}

// The code names folders: anything but a plain name reads "ENG".
TEST(FrontEndLanguage, OnlyAPlainNameIsKept)
{
    const struct
    {
        const char* pCode;
        const char* pKept;
    } Rows[] = {{"FRE", "FRE"}, {"../ENG", "ENG"}, {"", "ENG"}, {nullptr, "ENG"}, {"a/b", "ENG"}, {"GER", "GER"}};
    for (const auto& r : Rows)
    {
        g_FrontEndMgr.SetLanguage(r.pCode);
        EXPECT_STREQ(g_GameState.GetLanguage(), r.pKept) << (r.pCode ? r.pCode : "(null)");
    }
    g_FrontEndMgr.SetLanguage("ENG");
}

// ---- movies, with a fake movie and recorded input ----------------------------------------------

namespace
{
// A movie of a given number of frames; a frame may run a test's action.
struct femovietest_movie
{
    s32 Length = 0;
    s32 Drawn = 0;
    bool bOpen = false;
    bool bOpenFails = false;
    s32 ActionFrame = -1;
    void (*Action)() = nullptr;
};
femovietest_movie s_Movie;

const frontend_movie_ops s_FakeMovieOps = {
    [] {},
    [](const char*) {},
    [](const char*, s32) {
        s_Movie.bOpen = !s_Movie.bOpenFails;
        return s_Movie.bOpen;
    },
    [] { return s_Movie.Drawn >= s_Movie.Length; },
    [] {
        if (s_Movie.Drawn == s_Movie.ActionFrame && s_Movie.Action)
            s_Movie.Action();
        s_Movie.Drawn++;
    },
    [] { s_Movie.bOpen = false; },
    [] {},
    [] {},
};

// Recorded input by input update: Return is held in the updates From..To-1.
s32 s_InputUpdate = 0;
s32 s_ReturnFrom = -1, s_ReturnTo = -1;
void femovietest_Input(input_playback_frame* pFrame)
{
    if (s_InputUpdate >= s_ReturnFrom && s_InputUpdate < s_ReturnTo)
        pFrame->Keys[INPUT_KBD_RETURN - INPUT_KBD__BEGIN] = 1;
    s_InputUpdate++;
}

class frontend_movie : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Movie = femovietest_movie();
        s_InputUpdate = 0;
        s_ReturnFrom = s_ReturnTo = -1;
        frontend_SetMovieOps(&s_FakeMovieOps);
        input_SetPlayback(femovietest_Input);
        // A window that is there (no device: the flips do nothing).
        g_EngState.bDeviceReady = 1;
        g_FrontEndMgr.SetState(FE_STATE_MAIN_MENU_WAIT);
    }
    void TearDown() override
    {
        g_EngState.bDeviceReady = 0;
        input_SetPlayback(nullptr);
        frontend_SetMovieOps(nullptr);
        g_FrontEndMgr.SetState(0);
    }
};
} // namespace

// Return held when the movie is asked for (the press that chose it) is waited
// out and does not skip it: the whole movie plays. A press during the movie
// skips it on its release.
TEST_F(frontend_movie, ReturnHeldAtTheStartDoesNotSkipItsReleaseDoes)
{
    s_Movie.Length = 20;
    s_ReturnFrom = 0;
    s_ReturnTo = 4;
    EXPECT_TRUE(g_FrontEndMgr.PlayMovie("Test", TRUE, 480));
    EXPECT_EQ(s_Movie.Drawn, 20) << "played to its end";
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU_WAIT);

    s_Movie = femovietest_movie();
    s_Movie.Length = 20;
    s_InputUpdate = 0;
    s_ReturnFrom = 4; // the first update is the release wait's; frames 0.. follow
    s_ReturnTo = 7;
    EXPECT_TRUE(g_FrontEndMgr.PlayMovie("Test", TRUE, 480));
    EXPECT_EQ(s_Movie.Drawn, 7) << "ends with the frame of the release";
    EXPECT_FALSE(s_Movie.bOpen);

    // Not skippable: the release changes nothing.
    s_Movie = femovietest_movie();
    s_Movie.Length = 20;
    s_InputUpdate = 0;
    EXPECT_TRUE(g_FrontEndMgr.PlayMovie("Test", FALSE, 480));
    EXPECT_EQ(s_Movie.Drawn, 20);
}

// A dialog that changes the state while the movie plays ends the movie; the
// state from before the movie comes back, the new state's step not run. A movie that cannot be opened
// leaves the state as it was.
TEST_F(frontend_movie, AStateChangeEndsTheMovieAndTheOldStateReturns)
{
    s_Movie.Length = 50;
    s_Movie.ActionFrame = 5;
    s_Movie.Action = [] {
        EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MOVIE);
        g_FrontEndMgr.SetState(FE_STATE_CLOSING_WAIT);
    };
    EXPECT_TRUE(g_FrontEndMgr.PlayMovie("Test", FALSE, 320));
    EXPECT_EQ(s_Movie.Drawn, 6);
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU_WAIT);

    // The title state that the credits' skip asks for is not stepped inside
    // the movie (its title screen would run the whole front end there): the
    // movie ends, and the step waits for the front end's own loop.
    static std::vector<s32> s_Steps;
    s_Steps.clear();
    frontend_SetStateObserver([](s32 From, s32 To) { s_Steps.push_back(From * 100 + To); });
    s_Movie = femovietest_movie();
    s_Movie.Length = 50;
    s_Movie.ActionFrame = 5;
    s_Movie.Action = [] { g_FrontEndMgr.SetState(FE_STATE_TITLE); };
    EXPECT_TRUE(g_FrontEndMgr.PlayMovie("Test", FALSE, 320));
    frontend_SetStateObserver(nullptr);
    EXPECT_EQ(s_Movie.Drawn, 6);
    const std::vector<s32> Expected = {FE_STATE_MAIN_MENU_WAIT * 100 + FE_STATE_MOVIE,
                                       FE_STATE_MOVIE * 100 + FE_STATE_TITLE,
                                       FE_STATE_TITLE * 100 + FE_STATE_MAIN_MENU_WAIT};
    EXPECT_EQ(s_Steps, Expected);

    s_Movie = femovietest_movie();
    s_Movie.bOpenFails = true;
    EXPECT_FALSE(g_FrontEndMgr.PlayMovie("Missing", TRUE, 480));
    EXPECT_EQ(s_Movie.Drawn, 0);
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU_WAIT);
}
