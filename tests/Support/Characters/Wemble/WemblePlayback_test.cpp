// Input playback: the sequence reader's checks, and the control map driven
// by the steps frame by frame (held, went down, went up, the stick).
#include <gtest/gtest.h>

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WemblePlayback.h"

// The first test feeds texts to the sequence reader and compares its verdict and message,
// numbering steps from 0. The second starts a parsed sequence and reads the control map's devices
// once per frame, advancing after each reading. Playback is global, so a started sequence has to
// be stopped before the test ends.
TEST(wemble_playback, ReaderChecksEveryNumber)
{
    const struct
    {
        const char* pText;
        const char* pError; // null: read
    } Rows[] = {
        {"0:0,1", nullptr},
        {"0:0,0/20:0.5,-1,0,3/35:0,0", nullptr},
        {"", "no steps"},
        {"5", "step 0: ':' after the frame"},
        {"-1:0,0", "step 0: a frame 0..1000000 is needed"},
        {"1.5:0,0", "step 0: a frame 0..1000000 is needed"},
        {"0:0,0/0:0,0", "step 1: frames must rise"},
        {"0:2,0", "step 0: the stick X,Y in -1..1"},
        {"0:0,nan", "step 0: the stick X,Y in -1..1"},
        {"0:0,0,83", "step 0: a slot 0..82"},
        {"0:0,0,1e300", "step 0: a slot 0..82"},
        {"0:0,0;1:0,0", "step 0: '/' between steps"},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pText);
        std::vector<wemble_playback_step> Steps;
        std::string Error;
        EXPECT_EQ(wembleplayback_Parse(R.pText, Steps, Error), R.pError == nullptr);
        if (R.pError)
        {
            EXPECT_EQ(Error, R.pError);
        }
    }
    std::string Long;
    // One step over the limit, with frames 0, 1, 2 and so on, so that the count is the only thing
    // wrong with the text.
    for (s32 i = 0; i < WEMBLE_PLAYBACK_MAX_STEPS + 1; i++)
    {
        Long += i ? "/" : "";
        Long += std::to_string(i);
        Long += ":0,0";
    }
    std::vector<wemble_playback_step> Steps;
    std::string Error;
    EXPECT_FALSE(wembleplayback_Parse(Long.c_str(), Steps, Error));
    EXPECT_EQ(Error, "more than 256 steps");
}

TEST(wemble_playback, StepsDriveTheControlMapFrameByFrame)
{
    g_ControlMap.SetDefaults();
    std::vector<wemble_playback_step> Steps;
    std::string Error;
    ASSERT_TRUE(wembleplayback_Parse("0:0,0/2:0,1,0/4:0,0", Steps, Error)) << Error;
    wembleplayback_Start(Steps);
    const control_map_devices& D = controlmap_GetDevices();
    const s32 Jump = g_ControlMap.GetInput(0);
    ASSERT_NE(Jump, 0);
    const struct
    {
        bool bHeld, bDown, bUp;
        // One row per frame. The step at frame 2 holds jump and pushes the stick up until the step
        // at frame 4 lets go. Held is therefore true on frames 2 and 3, while the down edge shows
        // on 2 alone and the up edge on 4 alone.
        f32 StickY;
    } Frames[] = {
        {false, false, false, 0}, {false, false, false, 0}, {true, true, false, 1},
        {true, false, false, 1},  {false, false, true, 0},  {false, false, false, 0},
    };
    for (size_t f = 0; f < std::size(Frames); f++)
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(D.IsPressed(Jump), Frames[f].bHeld);
        EXPECT_EQ(D.WasPressed(Jump), Frames[f].bDown);
        EXPECT_EQ(D.WasReleased(Jump), Frames[f].bUp);
        EXPECT_FLOAT_EQ(D.GetValue(INPUT_PC_STICK_Y), Frames[f].StickY);
        // After the checks, so the first pass reads frame 0 exactly as starting left it.
        wembleplayback_Advance();
    }
    wembleplayback_Stop();
    EXPECT_FALSE(wembleplayback_IsActive());
}
