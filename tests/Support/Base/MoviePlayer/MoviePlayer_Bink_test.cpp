// The movie player headless: a GL device on SDL's offscreen driver and the
// mixer recording to a file (SDL's disk audio driver). Movies are written by
// the ffmpeg program at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <thread>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/Movie/lx_movie.h"
#include "Quendle/Bravik/Linux/Movie/movie_test_support.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/MoviePlayer/MoviePlayer_Bink.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_bitmap.h"

constexpr s32 MOVIETEST_W = 128; // the screen: a 64 x 48 movie fills it at scale 2
constexpr s32 MOVIETEST_H = 96;

// The device, window and recording are shared by the whole suite, and the player is a global. Each
// test therefore brackets its movies with Init, Close and Kill, so that the next one starts from a
// closed player.
class movie_player_test : public ::testing::Test
{
protected:
    static IDirect3DDevice8* s_pDev;
    static HWND s_hWnd;
    static std::string s_Recording;

    static void SetUpTestSuite()
    {
        s_Recording = movtest_Dir() + "/mixed.raw";
        // SDL reads these variables when a driver is opened, so they are set before the audio and
        // the device start. A video driver chosen by the caller is kept, but the disk audio driver
        // is forced because the tests measure its file.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", s_Recording.c_str(), 1);
        g_AudioHardware.Init();
        s_pDev = d3dtest_CreateGLDevice(MOVIETEST_W, MOVIETEST_H, &s_hWnd);
        // No device is not a failure: SetUp sees the null pointer and skips each test.
        if (s_pDev == nullptr)
            return;
        // The engine state is filled by hand. GetScreenRect works from the back buffer size stored
        // here, as ScreenRectSnapsToWholeMultiples shows by changing it.
        eng_state& E = g_EngState;
        E.pd3dDevice = s_pDev;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.Params.BackBufferWidth = MOVIETEST_W;
        E.Params.BackBufferHeight = MOVIETEST_H;
        E.bDeviceReady = 1;
        vram_Init();
        draw_Init();
        // The same directory Make writes to, so Open finds the movies by their bare names.
        g_RscMgr.SetRootPath(movtest_Dir().c_str(), 0);
    }

    static void TearDownTestSuite()
    {
        if (s_pDev)
        {
            // What was built on the device is torn down before the device is released, and the
            // engine's pointer is cleared so that it doesn't outlive it. The window goes last,
            // after the device that draws into it.
            draw_Kill();
            eng_KillVertexCaches();
            eng_ReleaseDeviceCopies();
            vram_Kill();
            g_EngState.pd3dDevice = nullptr;
            g_EngState.bDeviceReady = 0;
            s_pDev->Release();
            d3dtest_DestroyWindow(s_hWnd);
            s_pDev = nullptr;
        }
        // Outside the condition because audio is started before the device is tried, so it needs
        // ending even when there is none.
        g_AudioHardware.Kill();
    }

    void SetUp() override
    {
        if (s_pDev == nullptr)
            GTEST_SKIP() << "no OpenGL through SDL's offscreen driver here";
        ASSERT_TRUE(g_AudioHardware.HasDevice()) << "SDL's disk audio driver did not open";
    }

    static void Make(const char* pFile, const movtest_spec& Spec)
    {
        const std::string Path = movtest_Dir() + "/" + pFile;
        // A file that already exists is reused whatever its spec, so tests that share a name must
        // pass the same spec. The fatal assertion leaves only this helper; the calling test
        // carries on to its own check of Open.
        if (access(Path.c_str(), R_OK) != 0)
        {
            ASSERT_TRUE(movtest_Make(Path, Spec)) << "ffmpeg could not write " << Path;
        }
    }

    // One frame of the front end's loop: screen rectangle, Render, flip.
    static void Frame(std::vector<u32>* pScreen = nullptr)
    {
        vector2 Size;
        vector3 Position;
        g_MoviePlayer.GetScreenRect(Size, Position);
        g_MoviePlayer.Render(Position, Size);
        // Ends a scene that drawing left open before the back buffer is read, and clears the flag
        // so that the engine state agrees with the device.
        if (g_EngState.bInScene)
        {
            s_pDev->EndScene();
            g_EngState.bInScene = 0;
        }
        if (pScreen)
        {
            pScreen->assign((size_t)MOVIETEST_W * MOVIETEST_H, 0);
            EXPECT_TRUE(d3dtest_ReadBackBuffer(s_pDev, pScreen->data(), MOVIETEST_W, MOVIETEST_H));
        }
    }

    // The frame texture's level 0 as 0xAARRGGBB rows.
    static std::vector<u32> Texture(u32* pWidth, u32* pHeight)
    {
        std::vector<u32> Px;
        const qbitmap* pBitmap = g_MoviePlayer.GetFrameBitmap();
        IDirect3DTexture8* pTex = pBitmap ? vram_GetBitmapTexture(pBitmap) : nullptr;
        D3DSURFACE_DESC Desc;
        D3DLOCKED_RECT Locked;
        // On failure the result is empty and the width and height are not written. Callers start
        // both at 0 and assert the size before they index the pixels.
        if (pTex == nullptr || FAILED(pTex->GetLevelDesc(0, &Desc)) ||
            FAILED(pTex->LockRect(0, &Locked, nullptr, D3DLOCK_READONLY)))
            return Px;
        Px.resize((size_t)Desc.Width * Desc.Height);
        // Copied row by row because the pitch can be larger than the width times 4 bytes.
        for (u32 y = 0; y < Desc.Height; y++)
            std::memcpy(&Px[(size_t)y * Desc.Width], static_cast<u8*>(Locked.pBits) + (size_t)y * Locked.Pitch,
                        (size_t)Desc.Width * 4);
        pTex->UnlockRect(0);
        *pWidth = Desc.Width;
        *pHeight = Desc.Height;
        return Px;
    }

    // Tests take this length before they play anything and later read from there on, which keeps
    // sound from earlier tests out of the measurement. A file that can't be opened counts as
    // empty.
    static long RecordingBytes()
    {
        FILE* f = std::fopen(s_Recording.c_str(), "rb");
        if (f == nullptr)
            return 0;
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fclose(f);
        return n;
    }

    // One side (0 left, 1 right) recorded from byte From on (stereo 16-bit frames).
    static std::vector<s16> Recorded(long From, s32 Side = 0)
    {
        std::vector<s16> Left;
        FILE* f = std::fopen(s_Recording.c_str(), "rb");
        if (f == nullptr)
            return Left;
        // Rounds down to a whole stereo frame of two 16-bit samples, for example byte 1003 to
        // 1000. Starting inside a frame would swap the sides or split samples.
        std::fseek(f, From - From % 4, SEEK_SET);
        s16 Pair[2];
        while (std::fread(Pair, sizeof(Pair), 1, f) == 1)
            Left.push_back(Pair[Side]);
        std::fclose(f);
        return Left;
    }

    // The tone of the sound stretch in the recording: its middle half.
    static movtest_tone RecordedTone(long From, s32 Side = 0)
    {
        const std::vector<s16> Left = Recorded(From, Side);
        // First starts past the end and Last at 0, so a recording with no sample beyond 200 either
        // way falls into the zero tone below.
        size_t First = Left.size(), Last = 0;
        for (size_t i = 0; i < Left.size(); i++)
            if (Left[i] > 200 || Left[i] < -200)
            {
                First = std::min(First, i);
                Last = i;
            }
        if (First >= Last)
            return movtest_tone{0.0, 0.0};
        // A quarter is cut from each end to keep the edges of the sound out of the measurement: a
        // stretch from 1000 to 9000 is measured from 3000 to 7000.
        const size_t Quarter = (Last - First) / 4;
        return movtest_Measure(std::vector<s16>(Left.begin() + (std::ptrdiff_t)(First + Quarter),
                                                Left.begin() + (std::ptrdiff_t)(Last - Quarter)),
                               MIX_OUTPUT_RATE);
    }

    struct shown
    {
        u32 Frame;   // frame number shown
        f64 At;      // seconds after Origin
        f64 MaxPoll; // the longest time between two looks at the player so far
    };

    // Plays the open movie to its end: when each new frame was shown.
    static std::vector<shown> PlayToEnd(std::chrono::steady_clock::time_point Origin = std::chrono::steady_clock::now())
    {
        std::vector<shown> Shown;
        // Only changes from the frame number on entry are recorded. A test that has already
        // rendered once gets 9 entries for a 10-frame movie, while one that comes straight from
        // Open gets all 3 of a 3-frame movie.
        u32 Last = g_MoviePlayer.GetMovie() ? g_MoviePlayer.GetMovie()->FrameNum : 0;
        f64 Before = std::chrono::duration<f64>(std::chrono::steady_clock::now() - Origin).count(), MaxPoll = 0.0;
        while (!g_MoviePlayer.IsEnded())
        {
            Frame();
            const f64 t = std::chrono::duration<f64>(std::chrono::steady_clock::now() - Origin).count();
            // The gap includes the sleep and the rendering, so it grows on a slow machine and
            // widens the time limit of the test that uses it.
            MaxPoll = std::max(MaxPoll, t - Before);
            Before = t;
            if (g_MoviePlayer.GetMovie() && g_MoviePlayer.GetMovie()->FrameNum != Last)
            {
                Last = g_MoviePlayer.GetMovie()->FrameNum;
                Shown.push_back(shown{Last, t, MaxPoll});
            }
            // Turns a movie that never ends into a failure instead of a hang. The time runs from
            // Origin, which may lie before this call.
            if (t > 10.0)
            {
                ADD_FAILURE() << "the movie never ended";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Shown;
    }
};

IDirect3DDevice8* movie_player_test::s_pDev = nullptr;
HWND movie_player_test::s_hWnd = nullptr;
std::string movie_player_test::s_Recording;

TEST_F(movie_player_test, PlaysAMovieIntoTheTextureAndItsSoundIntoTheDevice)
{
    // The spec gives width, height, frames a second, seconds and one tone in Hz for each sound
    // track.
    Make("clip.bik", movtest_spec{64, 48, 10, 1.0f, {440}});
    const long From = RecordingBytes();
    g_MoviePlayer.Init();
    g_MoviePlayer.SetLanguage("ENG");
    ASSERT_EQ(g_MoviePlayer.Open("clip", 0, 42), 1);
    EXPECT_FALSE(g_MoviePlayer.IsEnded());
    EXPECT_EQ(g_MoviePlayer.GetValue(), 42);
    EXPECT_TRUE(g_MoviePlayer.IsServiceRunning());

    // The first frame: in the texture and on the screen at scale 2.
    std::vector<u32> Screen;
    // Taken before the first frame is drawn, so measured times can only be longer than the time
    // since that frame appeared. That makes the lower bound below strict: frame 5 may not show
    // before 0.4 s.
    const auto Origin = std::chrono::steady_clock::now();
    Frame(&Screen);
    u32 TexW = 0, TexH = 0;
    std::vector<u32> Tex = Texture(&TexW, &TexH);
    // The movie fills only the top left 64 x 48 of this texture, so texels are found by movie
    // position but with the texture's width as the row length.
    ASSERT_EQ(TexW, 1024u);
    ASSERT_EQ(TexH, 512u);
    EXPECT_EQ(movtest_Hue(Tex[10 * TexW + 10]), 'R');
    EXPECT_EQ(movtest_Hue(Tex[40 * TexW + 56]), 'B');
    // Screen points are the movie points doubled: (20, 20) is (10, 10) and (112, 80) is (56, 40).
    // The lower left must be red too, which a picture mirrored left to right would fail.
    EXPECT_EQ(movtest_Hue(Screen[20 * MOVIETEST_W + 20]), 'R');
    EXPECT_EQ(movtest_Hue(Screen[80 * MOVIETEST_W + 112]), 'B');
    EXPECT_EQ(movtest_Hue(Screen[80 * MOVIETEST_W + 20]), 'R');

    // Frame n is due (n - 1) / 10 s after the first: never shown earlier, and
    // the tenth about 0.9 s after the first (render loop slack allowed). A
    // frame can be seen no sooner than the loop looks again, so a loaded
    // machine's longest wait between two looks is slack as well.
    const std::vector<shown> Shown = PlayToEnd(Origin);
    ASSERT_EQ(Shown.size(), 9u);
    for (const shown& f : Shown)
    {
        SCOPED_TRACE(f.Frame);
        EXPECT_GE(f.At, (f.Frame - 1) * 0.1);
    }
    EXPECT_EQ(Shown.back().Frame, 10u);
    // 0.9 s until the tenth frame is due, 0.3 s of slack, and the longest gap between two looks.
    EXPECT_LT(Shown.back().At, 1.2 + Shown.back().MaxPoll);
    Tex = Texture(&TexW, &TexH);
    EXPECT_EQ(movtest_Hue(Tex[10 * TexW + 10]), 'G');
    EXPECT_EQ(movtest_Hue(Tex[40 * TexW + 56]), 'G');

    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the device writes what was mixed
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
    const movtest_tone Tone = RecordedTone(From);
    EXPECT_NEAR(Tone.Hz, 440.0, 440.0 * 0.02);
    EXPECT_NEAR(Tone.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.15);
}

TEST_F(movie_player_test, LanguageChoosesTheSoundTrack)
{
    struct row
    {
        const char* pCode;
        s32 Track;
    };
    // Only the exact three capital letters select a track; lower case, a longer code, an empty one
    // and null all give track 0.
    const row Rows[] = {{"ENG", 0}, {"FRE", 1}, {"GER", 2}, {"ITA", 3}, {"SPA", 4}, {"KOR", 5},
                        {"JAP", 6}, {"TCH", 7}, {"SCH", 8}, {"THA", 9}, {"eng", 0}, {"fre", 0},
                        {"FREN", 0}, {"", 0},   {nullptr, 0}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pCode ? r.pCode : "(null)");
        // Starts each row from track 9, so a code that was merely ignored would leave 9 behind and
        // not pass as the fallback to 0.
        g_MoviePlayer.SetLanguage("THA");
        g_MoviePlayer.SetLanguage(r.pCode);
        EXPECT_EQ(g_MoviePlayer.GetSoundTrack(), r.Track);
    }

    // French plays the second track of a movie with two.
    Make("two_tracks.bik", movtest_spec{64, 48, 10, 1.0f, {440, 1000}});
    const long From = RecordingBytes();
    g_MoviePlayer.Init();
    // The language is set before Open, and the playing track is checked straight after it, before
    // a frame is drawn.
    g_MoviePlayer.SetLanguage("FRE");
    ASSERT_EQ(g_MoviePlayer.Open("two_tracks", 0, 0), 1);
    EXPECT_EQ(g_MoviePlayer.GetMovie()->PlayingTrack, 1);
    PlayToEnd();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
    EXPECT_NEAR(RecordedTone(From).Hz, 1000.0, 1000.0 * 0.02);
}

// A stereo sound track reaches the device in stereo: its left tone on the
// left side, its right tone on the right.
TEST_F(movie_player_test, StereoSoundTrackPlaysOnBothSides)
{
    // With bStereo set, the two tones are the sides of one track, not two tracks as in the
    // language test.
    movtest_spec Spec{64, 48, 10, 1.0f, {440, 1000}};
    Spec.bStereo = true;
    Make("stereo.bik", Spec);
    const long From = RecordingBytes();
    g_MoviePlayer.Init();
    g_MoviePlayer.SetLanguage("ENG");
    ASSERT_EQ(g_MoviePlayer.Open("stereo", 0, 0), 1);
    PlayToEnd();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
    // The same stretch is read once per side. Swapped sides would exchange the two frequencies.
    const movtest_tone Left = RecordedTone(From, 0);
    const movtest_tone Right = RecordedTone(From, 1);
    EXPECT_NEAR(Left.Hz, 440.0, 440.0 * 0.02);
    EXPECT_NEAR(Right.Hz, 1000.0, 1000.0 * 0.02);
    EXPECT_NEAR(Left.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.15);
    EXPECT_NEAR(Right.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.15);
}

TEST_F(movie_player_test, FallsBackToTheDemoNameThenFailsCleanly)
{
    // The demo files are 32 wide and the full one 64, so the width tells which file was opened:
    // "both" must prefer its own name, and "intro" exists only as a demo.
    Make("intro_demo.bik", movtest_spec{32, 24, 10, 0.3f, {}});
    Make("both.bik", movtest_spec{64, 48, 10, 0.3f, {}});
    Make("both_demo.bik", movtest_spec{32, 24, 10, 0.3f, {}});
    struct row
    {
        const char* pName;
        s32 Opened;
        u32 Width;
    };
    const row Rows[] = {{"intro", 1, 32}, {"both", 1, 64}, {"nothing", 0, 0}, {"../clip", 0, 0}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_MoviePlayer.Init();
        EXPECT_EQ(g_MoviePlayer.Open(r.pName, 0, 0), r.Opened);
        EXPECT_EQ(g_MoviePlayer.HasOpenFailed(), r.Opened == 0);
        if (r.Opened)
        {
            ASSERT_NE(g_MoviePlayer.GetMovie(), nullptr);
            EXPECT_EQ(g_MoviePlayer.GetMovie()->Width, r.Width);
            EXPECT_EQ(PlayToEnd().size(), 3u); // 0.3 s at 10 frames a second
        }
        else
        {
            // A failed open counts as ended, so a loop that waits for the end, like PlayToEnd,
            // stops at once. Drawing, pausing and closing must all still work without a movie.
            EXPECT_TRUE(g_MoviePlayer.IsEnded());
            EXPECT_EQ(g_MoviePlayer.GetMovie(), nullptr);
            EXPECT_FALSE(g_MoviePlayer.IsServiceRunning());
            Frame(); // draws nothing, touches nothing
            g_MoviePlayer.Pause();
        }
        g_MoviePlayer.Close();
        g_MoviePlayer.Kill();
    }
}

TEST_F(movie_player_test, ScreenRectSnapsToWholeMultiples)
{
    Make("vga.bik", movtest_spec{640, 480, 10, 0.1f, {}});
    g_MoviePlayer.Init();
    ASSERT_EQ(g_MoviePlayer.Open("vga", 0, 0), 1);
    struct row
    {
        s32 ScreenW, ScreenH;
        f32 W, H, X, Y;
    };
    // The smaller of the two ratios sets the scale and the rest is split evenly. For 1280 x 1024
    // that is min(2, 2.13) = 2, leaving (1024 - 960) / 2 = 32 above; for 1920 x 1080 it is min(3,
    // 2.25), leaving (1920 - 1440) / 2 = 240 at each side.
    const row Rows[] = {
        {1280, 1024, 1280, 960, 0, 32},    // scale 2, 32 pixels above and below
        {800, 600, 800, 600, 0, 0},        // 1.25: no whole number within 5%
        {1300, 980, 1280, 960, 10, 10},    // 2.03 snaps to 2
        {1920, 1080, 1440, 1080, 240, 0},  // height decides: 2.25
        {640, 480, 640, 480, 0, 0},        // own size
        {660, 500, 640, 480, 10, 10},      // 1.03 snaps to 1
    };
    eng_state& E = g_EngState;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(testing::Message() << r.ScreenW << " x " << r.ScreenH);
        // Only the stored size changes, not the real back buffer, so nothing is rendered inside
        // this loop.
        E.Params.BackBufferWidth = (u32)r.ScreenW;
        E.Params.BackBufferHeight = (u32)r.ScreenH;
        vector2 Size;
        vector3 Position;
        g_MoviePlayer.GetScreenRect(Size, Position);
        EXPECT_FLOAT_EQ(Size.x, r.W);
        EXPECT_FLOAT_EQ(Size.y, r.H);
        EXPECT_FLOAT_EQ(Position.x, r.X);
        EXPECT_FLOAT_EQ(Position.y, r.Y);
    }
    // The state is shared by the suite, so the real size goes back before another test draws or
    // reads the screen.
    E.Params.BackBufferWidth = MOVIETEST_W;
    E.Params.BackBufferHeight = MOVIETEST_H;
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
}

// A movie larger than the standard 1024 x 512 frame texture gets a texture
// that holds all of it, not a copy past the texture's end.
TEST_F(movie_player_test, LargeMovieGetsATextureThatFitsIt)
{
    Make("wide.bik", movtest_spec{1100, 600, 10, 0.2f, {}});
    g_MoviePlayer.Init();
    ASSERT_EQ(g_MoviePlayer.Open("wide", 0, 0), 1);
    Frame();
    u32 TexW = 0, TexH = 0;
    const std::vector<u32> Tex = Texture(&TexW, &TexH);
    // These have to be fatal: the samples below index up to column 1090 and row 590, which a
    // smaller or empty result would not hold.
    ASSERT_GE(TexW, 1100u);
    ASSERT_GE(TexH, 600u);
    EXPECT_EQ(movtest_Hue(Tex[10 * TexW + 10]), 'R');
    // This point lies beyond both 1024 and 512, so it is blue only if the part outside the
    // standard size was copied too.
    EXPECT_EQ(movtest_Hue(Tex[590 * TexW + 1090]), 'B');
    EXPECT_EQ(movtest_Hue(Tex[10 * TexW + 1090]), 'R');
    g_MoviePlayer.Close();
    g_MoviePlayer.Kill();
}

TEST_F(movie_player_test, PauseHoldsThePictureAndCloseEndsTheServiceThread)
{
    Make("clip.bik", movtest_spec{64, 48, 10, 1.0f, {440}});
    g_MoviePlayer.Init();
    ASSERT_EQ(g_MoviePlayer.Open("clip", 0, 0), 1);
    Frame();
    const u32 AtPause = g_MoviePlayer.GetMovie()->FrameNum;
    g_MoviePlayer.Pause();
    // At least 0.3 s passes, three frame periods at 10 frames a second, so a movie that kept
    // running would have moved on.
    for (s32 i = 0; i < 30; i++)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(g_MoviePlayer.GetMovie()->FrameNum, AtPause);
    EXPECT_FALSE(g_MoviePlayer.IsEnded());

    // The service thread sleeps between services; after Close it ends at
    // its next wake-up without touching the closed movie.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_MoviePlayer.Close();
    EXPECT_EQ(g_MoviePlayer.GetMovie(), nullptr);
    // The clock starts after Close has returned. The wait gives up after 2 s so that a stuck
    // thread can't hang the test, but passing takes less than 0.5 s.
    const auto Start = std::chrono::steady_clock::now();
    while (g_MoviePlayer.IsServiceRunning() && std::chrono::steady_clock::now() - Start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(g_MoviePlayer.IsServiceRunning());
    EXPECT_LT(std::chrono::duration<f64>(std::chrono::steady_clock::now() - Start).count(), 0.5);
    // Kill comes after the checks, which shows that Close alone was enough to end the thread.
    g_MoviePlayer.Kill();
}
