// The front-end manager: its tables, the level hand-over, what follows a
// level and the language code.
#include <gtest/gtest.h>

#include "Support/Dialogs/FrontEnd.h"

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
        g_FrontEndMgr.SetCurrentChapter(-1);
        g_FrontEndMgr.StartLevel(r.pLevel);
        g_FrontEndMgr.GetLevelToLoad(Name, sizeof(Name));
        EXPECT_STREQ(Name, r.pLevel);
        EXPECT_EQ(g_FrontEndMgr.GetCurrentChapter(), r.Chapter);
    }
    g_FrontEndMgr.SetCurrentChapter(7);
    g_FrontEndMgr.SetLoadingSave(TRUE);
    g_FrontEndMgr.StartLevel("Hamlet");
    EXPECT_EQ(g_FrontEndMgr.GetCurrentChapter(), 7);
    g_FrontEndMgr.SetLoadingSave(FALSE);
    g_FrontEndMgr.SetCurrentChapter(-1);
    g_FrontEndMgr.SetFinished(FALSE);
    g_FrontEndMgr.SetState(0);
}
