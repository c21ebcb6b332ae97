// The FFmpeg movie back end on generated movies: track choice, pictures and
// their pace, pause, volume, clipping and refused files. Sound is taken from
// the mixer by hand (no output device).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Quendle/Bravik/Linux/Movie/lx_movie.h"
#include "Quendle/Bravik/Linux/Movie/movie_test_support.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"

class lx_movie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mov_SetSoundSystem(mov_OpenMixerSound, this); // any non-NULL device: the mixer
        mov_SetSoundTrack(0, nullptr);
    }
    void TearDown() override { mov_SetSoundSystem(nullptr, nullptr); }

    // One movie per spec and process, made on first use.
    static std::string Movie(const char* pName, const movtest_spec& Spec)
    {
        const std::string Path = movtest_Dir() + "/" + pName + ".bik";
        if (access(Path.c_str(), R_OK) != 0)
        {
            EXPECT_TRUE(movtest_Make(Path, Spec)) << "ffmpeg could not write " << Path;
        }
        return Path;
    }
    static std::string TwoTracks() { return Movie("two_tracks", movtest_spec{64, 48, 10, 1.0f, {440, 1000}}); }

    // Mono view of Frames mixed stereo frames.
    static std::vector<s16> Mix(s32 Frames)
    {
        std::vector<s16> Stereo((size_t)Frames * 2);
        mix_Render(Stereo.data(), Frames);
        std::vector<s16> Left((size_t)Frames);
        for (s32 i = 0; i < Frames; i++)
            Left[(size_t)i] = Stereo[(size_t)i * 2];
        return Left;
    }
};

TEST_F(lx_movie, ChoosesTheSoundTrack)
{
    const std::string Path = TwoTracks();
    struct row
    {
        const char* Name;
        bool bSound;
        u32 Flags;
        s32 Track; // -1: no mov_SetSoundTrack
        s32 Playing;
        f64 Hz;
    };
    const row Rows[] = {
        {"track 1 asked", true, MOV_OPEN_SOUND_TRACK, 1, 1, 1000.0},
        {"track 0 asked", true, MOV_OPEN_SOUND_TRACK, 0, 0, 440.0},
        {"missing track falls back to the first", true, MOV_OPEN_SOUND_TRACK, 5, 0, 440.0},
        {"tracks ignored without the flag", true, 0, 1, 0, 440.0},
        {"no sound output", false, MOV_OPEN_SOUND_TRACK, 1, -1, 0.0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        mov_SetSoundSystem(mov_OpenMixerSound, r.bSound ? this : nullptr);
        const u32 Track = (u32)r.Track;
        mov_SetSoundTrack(r.Track >= 0 ? 1 : 0, r.Track >= 0 ? &Track : nullptr);
        HMOVIE h = mov_Open(Path.c_str(), r.Flags);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->NumTracks, 2u);
        EXPECT_EQ(h->PlayingTrack, r.Playing);
        ASSERT_EQ(mov_DoFrame(h), 1); // the first frame starts the sound
        const movtest_tone T = movtest_Measure(Mix(4410), MIX_OUTPUT_RATE);
        if (r.Playing < 0)
            EXPECT_EQ(T.Rms, 0.0);
        else
        {
            EXPECT_NEAR(T.Hz, r.Hz, r.Hz * 0.02);
            EXPECT_NEAR(T.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.1);
        }
        mov_Close(h);
        Mix(MIX_RAMP_FRAMES); // a closed movie's sound fades out over 5 ms
    }
}

// A stereo track plays in stereo: its left channel on the left side, its
// right on the right, each at its own level; a mono track stays centred.
TEST_F(lx_movie, StereoTrackPlaysOnBothSides)
{
    struct row
    {
        const char* Name;
        const char* pFile;
        movtest_spec Spec;
        f64 LeftHz, RightHz;
    };
    movtest_spec Stereo{64, 48, 10, 1.0f, {440, 1000}};
    Stereo.bStereo = true;
    movtest_spec StereoOgg = Stereo;
    StereoOgg.bOgg = true;
    const row Rows[] = {
        {"stereo pcm", "stereo", Stereo, 440.0, 1000.0},
        {"stereo vorbis", "stereo_ogg", StereoOgg, 440.0, 1000.0},
        {"mono", "two_tracks", movtest_spec{64, 48, 10, 1.0f, {440, 1000}}, 440.0, 440.0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        HMOVIE h = mov_Open(Movie(r.pFile, r.Spec).c_str(), 0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(mov_DoFrame(h), 1);
        std::vector<s16> Both((size_t)4410 * 2);
        mix_Render(Both.data(), 4410);
        std::vector<s16> Side[2];
        for (size_t i = 0; i < 4410; i++)
        {
            Side[0].push_back(Both[i * 2]);
            Side[1].push_back(Both[i * 2 + 1]);
        }
        const movtest_tone L = movtest_Measure(Side[0], MIX_OUTPUT_RATE);
        const movtest_tone R = movtest_Measure(Side[1], MIX_OUTPUT_RATE);
        EXPECT_NEAR(L.Hz, r.LeftHz, r.LeftHz * 0.02);
        EXPECT_NEAR(R.Hz, r.RightHz, r.RightHz * 0.02);
        EXPECT_NEAR(L.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.1);
        EXPECT_NEAR(R.Rms, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.1);
        mov_Close(h);
    }
}

TEST_F(lx_movie, FramesComeAtTheMoviesRateIntoTheBuffer)
{
    HMOVIE h = mov_Open(TwoTracks().c_str(), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Width, 64u);
    EXPECT_EQ(h->Height, 48u);
    EXPECT_EQ(h->Frames, 10u);
    EXPECT_EQ((f64)h->FrameRate / h->FrameRateDiv, 10.0);
    EXPECT_EQ(mov_Wait(h), 0); // the first frame is always due

    std::vector<u32> Px(64 * 48, 0);
    std::vector<std::vector<u32>> Shown;
    const auto Start = std::chrono::steady_clock::now();
    f64 LastDue = 0.0;
    while (h->FrameNum < h->Frames)
    {
        while (mov_Wait(h))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (h->FrameNum > 0)
            LastDue = std::chrono::duration<f64>(std::chrono::steady_clock::now() - Start).count();
        ASSERT_EQ(mov_DoFrame(h), 1);
        mov_NextFrame(h);
        ASSERT_EQ(mov_CopyToBuffer(h, Px.data(), 64 * 4, 48, 0, 0, MOV_COPY_32 | MOV_COPY_ALL), 0);
        EXPECT_EQ(mov_CopyToBuffer(h, Px.data(), 64 * 4, 48, 0, 0, MOV_COPY_32), 1); // nothing new
        Shown.push_back(Px);
        ASSERT_LT(Shown.size(), 20u);
    }
    // Frame n is due n / 10 s after the first: the tenth at 0.9 s.
    EXPECT_GE(LastDue, 0.9);
    EXPECT_LT(LastDue, 1.5);
    ASSERT_EQ(Shown.size(), 10u);
    EXPECT_EQ(movtest_Hue(Shown[0][10 * 64 + 10]), 'R');
    EXPECT_EQ(movtest_Hue(Shown[0][40 * 64 + 56]), 'B');
    EXPECT_EQ(Shown[0][10 * 64 + 10] >> 24, 0xFFu);
    EXPECT_EQ(movtest_Hue(Shown[9][10 * 64 + 10]), 'G');
    EXPECT_EQ(movtest_Hue(Shown[9][40 * 64 + 56]), 'G');
    // Past the end: no frame, and the count stays what was shown.
    EXPECT_EQ(mov_DoFrame(h), 0);
    mov_NextFrame(h);
    EXPECT_EQ(h->FrameNum, 10u);
    EXPECT_EQ(h->Frames, 10u);
    mov_Close(h);
}

// A clock set with mov_SetClock (a recorded run's sound output) paces the
// pictures alone: frame n comes due exactly when that clock has gone n / 10
// s past the first frame, however long the wall clock takes.
namespace
{
f64 s_MovieTestNow = 0.0;
f64 movtest_Clock() { return s_MovieTestNow; }
} // namespace
TEST_F(lx_movie, ASetClockPacesThePictures)
{
    mov_SetClock(movtest_Clock);
    s_MovieTestNow = 50.0;
    HMOVIE h = mov_Open(TwoTracks().c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mov_DoFrame(h), 1); // the first frame starts the clock
    mov_NextFrame(h);
    for (u32 n = 1; n < 10; n++)
    {
        s_MovieTestNow = 50.0 + 0.1 * n - 0.001;
        std::this_thread::sleep_for(std::chrono::milliseconds(n == 1 ? 150 : 0)); // the wall clock runs on
        EXPECT_EQ(mov_Wait(h), 1) << "frame " << n;
        s_MovieTestNow = 50.0 + 0.1 * n + 0.001;
        EXPECT_EQ(mov_Wait(h), 0) << "frame " << n;
        ASSERT_EQ(mov_DoFrame(h), 1);
        mov_NextFrame(h);
    }
    EXPECT_EQ(h->FrameNum, 10u);
    mov_Close(h);
    mov_SetClock(nullptr);
}

// Ogg keeps no frame count, and this encoder writes a picture only when it
// changes (red at 0 s, green at 0.5 s): pictures are shown at their time
// stamps, and only the real end of the stream ends the movie, with the
// estimated count made exact.
TEST_F(lx_movie, TheoraInOggKeepsItsTimeStampsAndEndsAtItsLastFrame)
{
    movtest_spec Spec{64, 48, 10, 1.0f, {440}};
    Spec.bOgg = true;
    HMOVIE h = mov_Open(Movie("theora", Spec).c_str(), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->PlayingTrack, 0);
    std::vector<u32> Px(64 * 48, 0);
    std::vector<char> Hues;
    std::vector<f64> Times;
    const auto Start = std::chrono::steady_clock::now();
    for (s32 i = 0; i < 40; i++)
    {
        while (mov_Wait(h))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!mov_DoFrame(h))
            break;
        Times.push_back(std::chrono::duration<f64>(std::chrono::steady_clock::now() - Start).count());
        mov_NextFrame(h);
        EXPECT_GE(h->Frames, h->FrameNum + 1); // never ends before the stream does
        ASSERT_EQ(mov_CopyToBuffer(h, Px.data(), 64 * 4, 48, 0, 0, MOV_COPY_32), 0);
        Hues.push_back(movtest_Hue(Px[10 * 64 + 10]));
    }
    ASSERT_GE(Hues.size(), 2u);
    EXPECT_EQ(Hues.front(), 'R');
    EXPECT_EQ(Hues.back(), 'G');
    for (size_t i = 0; i < Hues.size(); i++)
    {
        SCOPED_TRACE(i);
        if (Hues[i] == 'G')
            EXPECT_GE(Times[i], 0.5);
        else
            EXPECT_LT(Times[i], 0.5);
    }
    EXPECT_EQ(h->FrameNum, (u32)Hues.size());
    EXPECT_EQ(h->Frames, h->FrameNum);
    mov_Close(h);
}

TEST_F(lx_movie, CopyIsCutToTheDestination)
{
    HMOVIE h = mov_Open(TwoTracks().c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mov_DoFrame(h), 1);
    // 40 x 30 destination with the picture placed at (8, 6): 32 x 24 of it
    // fits, the rest is cut (sanitizers catch any write past the block).
    std::vector<u32> Small(40 * 30, 0x12345678u);
    EXPECT_EQ(mov_CopyToBuffer(h, Small.data(), 40 * 4, 30, 8, 6, MOV_COPY_32), 0);
    EXPECT_EQ(Small[0], 0x12345678u);
    EXPECT_EQ(movtest_Hue(Small[6 * 40 + 8]), 'R');
    EXPECT_EQ(movtest_Hue(Small[29 * 40 + 39]), 'R'); // picture pixel (31, 23): still the red part
    EXPECT_EQ(mov_DoFrame(h), 1);
    EXPECT_EQ(mov_CopyToBuffer(h, Small.data(), 40 * 4, 30, 40, 0, MOV_COPY_32), 1); // starts past the edge
    EXPECT_EQ(mov_CopyToBuffer(h, Small.data(), 40 * 4, 30, 0, 0, 5), 1);           // not a 32-bit copy
    mov_Close(h);
}

// A picture two pixels wide: the scaler's vector stores run past such a short
// row, so its work block must be padded (a fuzzed movie of 2 x 20 corrupted
// the heap; valgrind shows the stray store, the sanitizers cannot see into
// the scaler).
TEST_F(lx_movie, ANarrowPictureCopies)
{
    HMOVIE h = mov_Open(Movie("narrow", movtest_spec{2, 20, 10, 1.0f, {}}).c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->Width, 2u);
    std::vector<u32> Px(2 * 20, 0);
    for (s32 i = 0; i < 3; i++)
    {
        ASSERT_EQ(mov_DoFrame(h), 1);
        mov_NextFrame(h);
        EXPECT_EQ(mov_CopyToBuffer(h, Px.data(), 2 * 4, 20, 0, 0, MOV_COPY_32), 0);
    }
    EXPECT_EQ(movtest_Hue(Px[0]), 'R');
    mov_Close(h);
}

TEST_F(lx_movie, PauseHoldsClockAndSoundAndVolumeScalesTheTrack)
{
    HMOVIE h = mov_Open(TwoTracks().c_str(), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mov_DoFrame(h), 1);
    mov_NextFrame(h);
    EXPECT_EQ(mov_Pause(h, 1), 1);
    Mix(MIX_RAMP_FRAMES); // stops and volume changes ramp over 5 ms
    EXPECT_EQ(movtest_Measure(Mix(2205), MIX_OUTPUT_RATE).Rms, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(mov_Wait(h), 1);
    EXPECT_EQ(mov_Pause(h, 0), 0);
    // The paused time does not count: frame 1 is not due yet.
    EXPECT_EQ(mov_Wait(h), 1);
    const f64 Full = movtest_Measure(Mix(2205), MIX_OUTPUT_RATE).Rms;
    EXPECT_NEAR(Full, MOVTEST_SINE_RMS, MOVTEST_SINE_RMS * 0.1);
    mov_SetVolume(h, 0, MOV_VOLUME_FULL / 2); // -6 dB
    Mix(MIX_RAMP_FRAMES);
    EXPECT_NEAR(movtest_Measure(Mix(2205), MIX_OUTPUT_RATE).Rms / Full, 0.5, 0.03);
    mov_SetVolume(h, 7, 0); // another track: no change
    EXPECT_NEAR(movtest_Measure(Mix(2205), MIX_OUTPUT_RATE).Rms / Full, 0.5, 0.03);
    mov_SetVolume(h, 0, 0);
    Mix(MIX_RAMP_FRAMES);
    EXPECT_EQ(movtest_Measure(Mix(2205), MIX_OUTPUT_RATE).Rms, 0.0);
    mov_Close(h);
}

TEST_F(lx_movie, RefusesMissingAndBrokenFiles)
{
    const std::string Dir = movtest_Dir();
    std::vector<u8> Garbage(4096);
    for (size_t i = 0; i < Garbage.size(); i++)
        Garbage[i] = (u8)(i * 7 + 3);
    movtest_WriteBytes(Dir + "/garbage.bik", Garbage);
    movtest_WriteBytes(Dir + "/empty.bik", {});
    // An AVI cut short in its header.
    std::vector<u8> Cut;
    if (FILE* f = std::fopen(TwoTracks().c_str(), "rb"))
    {
        Cut.resize(300);
        Cut.resize(std::fread(Cut.data(), 1, Cut.size(), f));
        std::fclose(f);
    }
    movtest_WriteBytes(Dir + "/cut.bik", Cut);
    for (const char* pName : {"missing.bik", "garbage.bik", "empty.bik", "cut.bik"})
    {
        SCOPED_TRACE(pName);
        EXPECT_EQ(mov_Open((Dir + "/" + pName).c_str(), 0), nullptr);
    }
    EXPECT_EQ(mov_Open(nullptr, 0), nullptr);
    EXPECT_EQ(mov_Open("", 0), nullptr);
}

// A file naming other files (a concat list, a playlist) never makes the back
// end open them: movie data cannot choose what else is read.
TEST_F(lx_movie, NeverOpensFilesNamedByTheData)
{
    const std::string Dir = movtest_Dir();
    TwoTracks(); // the file the lists name, beside them
    const std::string Concat = "ffconcat version 1.0\nfile two_tracks.bik\n";
    movtest_WriteBytes(Dir + "/list.bik", std::vector<u8>(Concat.begin(), Concat.end()));
    const std::string Playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntwo_tracks.bik\n#EXT-X-ENDLIST\n";
    movtest_WriteBytes(Dir + "/playlist.bik", std::vector<u8>(Playlist.begin(), Playlist.end()));
    for (const char* pName : {"list.bik", "playlist.bik"})
    {
        SCOPED_TRACE(pName);
        HMOVIE h = mov_Open((Dir + "/" + pName).c_str(), 0);
        EXPECT_EQ(h, nullptr);
        mov_Close(h);
    }
}


// A sound track claiming a rate or channel count no sound card plays (a
// header word of 1,073,749,760 Hz) is refused at once: the movie opens and
// plays its pictures silent, with one line naming the file and the check.
TEST_F(lx_movie, AbsurdSoundFormatsPlaySilentAtOnce)
{
    const std::string Dir = movtest_Dir();
    std::vector<u8> Good;
    if (FILE* f = std::fopen(Movie("one_track", movtest_spec{64, 48, 10, 1.0f, {440}}).c_str(), "rb"))
    {
        Good.resize(1 << 20);
        Good.resize(std::fread(Good.data(), 1, Good.size(), f));
        std::fclose(f);
    }
    // The audio stream's format record: "strf" after the "auds" stream header.
    const std::string Bytes(Good.begin(), Good.end());
    const size_t Auds = Bytes.find("auds");
    ASSERT_NE(Auds, std::string::npos);
    const size_t Format = Bytes.find("strf", Auds);
    ASSERT_NE(Format, std::string::npos);
    const size_t Wave = Format + 8; // tag, channels (u16), rate (u32), ...
    auto Put = [](std::vector<u8>& b, size_t At, u32 v, int n) {
        for (int i = 0; i < n; i++)
            b[At + (size_t)i] = (u8)(v >> (8 * i));
    };
    struct row
    {
        const char* pName;
        size_t At;
        u32 Value;
        int Bytes;
        const char* pLine;
    };
    const row Rows[] = {
        {"rate", Wave + 4, 1073749760u, 4, "sample rate 1073749760 Hz outside 8000..192000"},
        {"rate too low", Wave + 4, 4000u, 4, "sample rate 4000 Hz outside 8000..192000"},
        {"channels", Wave + 2, 12u, 2, "12 channels outside 1..8"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::vector<u8> Bad = Good;
        Put(Bad, R.At, R.Value, R.Bytes);
        const std::string Path = Dir + "/" + R.pName + ".bik";
        movtest_WriteBytes(Path, Bad);
        debug_capture Log;
        const auto Start = std::chrono::steady_clock::now();
        HMOVIE h = mov_Open(Path.c_str(), 0);
        const f64 Seconds = std::chrono::duration<f64>(std::chrono::steady_clock::now() - Start).count();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->NumTracks, 1u);
        EXPECT_EQ(h->PlayingTrack, -1);
        EXPECT_LT(Seconds, 5.0); // no resampler built for the claim
        EXPECT_NE(Log.Get().find(std::string(": audio track 0 refused: ") + R.pLine + "; playing silent"),
                  std::string::npos)
            << Log.Get();
        mov_Close(h);
    }
}
