// The screen art: the pixels the screens' frame probes rely on, and the
// written files read back by the game's bitmap loader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "q_bitmap.h"
#include "screen_art.h"
#include "test_support.h"

namespace
{
// Reads one pixel as a 32-bit word with alpha in its top byte. Rows are stepped by GetPWidth(),
// not by the GetWidth() that the tests compare: with a step of 32, pixel (10, 20) starts at byte
// (20 * 32 + 10) * 4 = 2600. Nothing here checks the coordinates or the format, so callers compare
// the size first and the data must hold four bytes a pixel.
u32 scrarttest_Pixel(const qbitmap& B, s32 x, s32 y)
{
    u32 Pixel = 0;
    std::memcpy(&Pixel, B.GetData() + (size_t(y) * size_t(B.GetPWidth()) + size_t(x)) * 4u, sizeof(Pixel));
    return Pixel;
}

TEST(ScreenArt, ProbedPixels)
{
    struct row
    {
        const char* pName;
        const char* pFile;
        s32 W, H; // expected size
        s32 x, y;
        // Expected pixel, alpha in the top byte. Zero asks only for zero alpha, whatever the
        // colour bits hold.
        u32 Colour;
    };
    const row Rows[] = {
        {"frame rim", "Ui_mainFrame512.qbmp", 512, 512, 8, 256, SCRART_FRAME_RIM},
        {"frame field", "Ui_mainFrame512.qbmp", 512, 512, 256, 256, SCRART_FRAME_FIELD},
        {"ladybug shell", "LadyBug1.qbmp", 32, 32, 10, 20, SCRART_LADYBUG_SHELL},
        {"ladybug clear corner", "LadyBug2.qbmp", 32, 32, 0, 0, 0u},
        {"flying ladybug shell", "LadyBugFly.qbmp", 64, 64, 28, 30, SCRART_LADYBUG_SHELL},
        {"left arrow tip is clear above", "Ui_LeftArrowLit.qbmp", 16, 32, 1, 2, 0u},
        {"left arrow base", "Ui_LeftArrowLit.qbmp", 16, 32, 14, 16, SCRART_ARROW_LIT},
        {"up arrow base", "Ui_UpArrowLit.qbmp", 32, 16, 16, 14, SCRART_ARROW_LIT},
        {"unlit arrow", "Ui_RightArrowUnLit.qbmp", 16, 32, 1, 16, 0xFF808080u},
        {"highlight ring's hole", "HighLight.qbmp", 64, 64, 32, 32, 0u},
        {"lock-pick frame", "LockPickBack.qbmp", 640, 448, 30, 224, scrart_Colour("LockPickBack.qbmp")},
        {"lock-pick frame between slots", "LockPickBack.qbmp", 640, 448, 192, 200, scrart_Colour("LockPickBack.qbmp")},
        {"lock-pick frame's window over slot 2", "LockPickBack.qbmp", 640, 448, 380, 187, 0u},
        {"lock-pick frame's window over slot 7", "LockPickBack.qbmp", 640, 448, 505, 342, 0u},
        {"piston background", "WackaMole2_BG.qbmp", 256, 256, 128, 128, SCRART_LOCKPICK_PISTON_BG},
        {"timer plate", "GameTimerPlate.qbmp", 32, 32, 16, 16, SCRART_LOCKPICK_TIMER_PLATE},
        {"green section", "Pendulum_Section3Green.qbmp", 64, 64, 32, 32, 0xFF28C83Cu},
        {"icon disc", "Vigor_Icon.qbmp", 64, 64, 32, 32, scrart_Colour("Vigor_Icon.qbmp")},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        qbitmap B;
        scrart_MakePicture(B, R.pFile);
        // The size is settled before the probe because scrarttest_Pixel does not check its
        // coordinates. A failed ASSERT leaves the whole test, so the rows after it are not tried.
        ASSERT_EQ(B.GetWidth(), R.W);
        ASSERT_EQ(B.GetHeight(), R.H);
        // A clear pixel may keep any colour under its zero alpha, so only the top byte is
        // compared: 0x00FFFFFF passes here and 0xFF000000 does not.
        if (R.Colour == 0u)
        {
            EXPECT_EQ(scrarttest_Pixel(B, R.x, R.y) >> 24, 0u);
        }
        else
        {
            EXPECT_EQ(scrarttest_Pixel(B, R.x, R.y), R.Colour);
        }
    }
    // Names of one set get colours of their own where the screens tell them apart.
    EXPECT_NE(scrart_Colour("Vigor_Icon.qbmp"), scrart_Colour("HealthPotion_Icon.qbmp"));
    EXPECT_NE(scrart_Colour("Pendulum_Section1Green.qbmp"), scrart_Colour("Pendulum_Section1Red.qbmp"));
    // A capture of the lock-pick screen tells each gadget kind, the cover
    // plate, the timer plate and the frame apart.
    const char* const LockPick[] = {"WackaMole_BG.qbmp",  "Pendulum_BG.qbmp",          "Spinney_BG.qbmp",
                                    "WackaMole2_BG.qbmp", "CoverBackgroundPlate.qbmp", "GameTimerPlate.qbmp",
                                    "LockPickBack.qbmp"};
    // Seven names give 7 * 6 = 42 comparisons, so each pair is met twice. Comparing the pointers
    // is enough to skip a name against itself, because both loops walk the same array.
    for (const char* a : LockPick)
        for (const char* b : LockPick)
        {
            if (a != b)
            {
                EXPECT_NE(scrart_Colour(a), scrart_Colour(b)) << a << " " << b;
            }
        }
}

TEST(ScreenArt, TitleIsABannerOverClearGround)
{
    for (const scrart_title& T : scrart_Titles())
    {
        SCOPED_TRACE(T.pLanguage);
        qbitmap B;
        std::string Error;
        ASSERT_TRUE(scrart_MakeTitle(B, T, Error)) << Error;
        ASSERT_EQ(B.GetWidth(), SCRART_TITLE_W);
        ASSERT_EQ(B.GetHeight(), SCRART_TITLE_H);
        EXPECT_EQ(scrarttest_Pixel(B, 20, 68), SCRART_TITLE_BANNER); // left of the lettering
        EXPECT_EQ(scrarttest_Pixel(B, 320, 300) >> 24, 0u);          // the movie shows below
        // The lettering lightens the banner somewhere along its name's baseline.
        bool bLetter = false;
        // Searches row 100 from x = 100 to 539 and stops at the first pixel whose bits 16 to 23
        // exceed 0xC0. One hit is enough, since the lettering may differ from title to title and
        // no single column can be relied on.
        for (s32 x = 100; x < 540 && !bLetter; x++)
            bLetter = ((scrarttest_Pixel(B, x, 100) >> 16) & 0xFFu) > 0xC0u;
        EXPECT_TRUE(bLetter);
    }
}

TEST(ScreenArt, WrittenFilesLoad)
{
    const dumkin_test::temp_dir Scratch;
    const std::filesystem::path Dir = Scratch.Path();
    std::string Error;
    std::vector<std::string> Names;
    ASSERT_TRUE(scrart_WriteFrontEnd(Dir.string(), Error, &Names)) << Error;
    ASSERT_TRUE(scrart_WritePictures(Dir.string(), {"LadyBug1.qbmp", "WackAMole_RingHL.qbmp"}, Error)) << Error;
    Names.push_back("LadyBug1.qbmp");
    Names.push_back("WackAMole_RingHL.qbmp");
    // Two of the names were added by hand above, so scrart_WriteFrontEnd must report one file more
    // than there are titles: five titles would mean six reported names and eight in all.
    EXPECT_EQ(Names.size(), scrart_Titles().size() + 3);
    for (const std::string& N : Names)
    {
        SCOPED_TRACE(N);
        // A new bitmap for each file, so that a size left by the previous one cannot satisfy the
        // width check.
        qbitmap B;
        EXPECT_TRUE(B.Load((Dir / N).string().c_str()));
        EXPECT_GT(B.GetWidth(), 0);
    }
}
} // namespace
