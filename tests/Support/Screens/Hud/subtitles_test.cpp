// The subtitles against a fake of their neighbours: the cinema rules of a
// start, the timed segments by an injected wall clock, the active count, the
// bounded copies of keys and texts, and the package path.
#include "hud_test_support.h"

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "tool_strings.h"

// Drives a subtitle manager through a fake environment whose flags, wall clock and language the
// tests set and whose message box calls are recorded. The fixture installs the fake, then loads a
// small package written once into a scratch folder. A test starts a text with PlaySubTitle, or
// with StartSubTitle where the cinema flags matter, then moves the clock with At, which also steps
// the manager once. Results are read back from the manager's segment, active count and stored
// strings.
class subtest_env : public subtitle_env
{
public:
    qbool bCinematic = FALSE, bInBox = FALSE, bBlocks = FALSE, bOn = TRUE;
    f64 Now = 100.0;
    std::string Language = "ENG";
    s32 Opened = 0, Closed = 0, TextSets = 0;
    std::u16string LastText;
    f32 Duration = 0.0f;

    qbool IsActiveCinematic() override { return bCinematic; }
    qbool IsActiveSubtitleInBox() override { return bInBox; }
    qbool BlocksPlayerControl() override { return bBlocks; }
    f64 GetWallTime() override { return Now; }
    qbool SubtitlesOn() override { return bOn; }
    void OpenMessage(const qwchar*, const qwchar* pText, qbool) override
    {
        Opened++;
        LastText = pText;
    }
    void SetMessageDuration(f32 s) override { Duration = s; }
    void SetMessageText(const qwchar* pText) override
    {
        TextSets++;
        LastText = pText;
    }
    void CloseMessage() override { Closed++; }
    // The pointer holds only until Language is next assigned, as the package path test does
    // between loads.
    const char* GetLanguage() override { return Language.c_str(); }
};

namespace
{
std::u16string subtest_U16(const std::string& s)
{
    std::u16string Out;
    tool_Utf8ToUtf16(s, Out);
    return Out;
}

// The package of the tests under "subtitles/eng" of a scratch root.
const std::string& subtest_Root()
{
    static dumkin_test::temp_dir s_Dir;
    static bool s_bWritten = false;
    if (!s_bWritten)
    {
        // Set before the write, so a failed write is reported once and not tried again by each
        // later test.
        s_bWritten = true;
        std::filesystem::create_directories(s_Dir.File("subtitles/eng"));
        // Marks are seconds from the start of the text, not lengths: A runs to 1.5 and B from
        // there to 4. LONG has a text and an extra text long enough to test the limits of both
        // copies.
        const std::vector<tool_string_entry> Entries = {
            {"MARKED", subtest_U16("A<1.5>\nB<4>tail never shown"), {}},
            {"PLAIN", subtest_U16("Plain words"), subtest_U16("Speaker")},
            {"LONG", std::u16string(3000, u'x'), std::u16string(40, u'y')},
        };
        std::string Error;
        // An ASSERT would not compile here, since it returns without a value from a function that
        // returns a reference.
        EXPECT_TRUE(tool_StringsWrite(s_Dir.File("subtitles/eng/test_subtitles.bin").c_str(), Entries, Error))
            << Error;
    }
    static std::string s_Root = s_Dir.Path() + "/";
    return s_Root;
}

} // namespace

class subtitles : public testing::Test
{
protected:
    void SetUp() override
    {
        g_RscMgr.SetRootPath(subtest_Root().c_str(), 1);
        m_Mgr.SetEnv(&m_Env);
        // The file on disk is subtitles/eng/test_subtitles.bin, so the load must find it from the
        // language "ENG" and a name in mixed case. The language comes from the fake, which is why
        // SetEnv goes first.
        ASSERT_TRUE(m_Mgr.LoadSubTitles("Test_SubTitles.bin"));
    }
    void TearDown() override
    {
        m_Mgr.UnloadSubTitles();
        // The resource manager is global, so the scratch root must not outlast the test.
        g_RscMgr.SetRootPath("", 1);
    }
    // Advances the wall clock and the subtitles.
    void At(f64 Seconds)
    {
        // Seconds count from the fixture's base time of 100, not from the previous call. The step
        // itself gets 0 s, so all timing must come from the wall clock.
        m_Env.Now = 100.0 + Seconds;
        m_Mgr.OnAdvanceLogic(0.0f);
    }
    std::u16string Segment() const { return m_Mgr.GetSegment(); }

    subtest_env m_Env;
    subtitle_mgr m_Mgr;
};

TEST_F(subtitles, MarksCutTimedSegments)
{
    // The first segment is timed from the first step, at 0.01, and not from this call.
    m_Mgr.PlaySubTitle("MARKED", 0.0f, 0);
    At(0.01);
    EXPECT_EQ(Segment(), u"A");
    EXPECT_FLOAT_EQ(m_Mgr.m_SegmentDuration, 1.5f);
    At(1.5); // 1.49 s since the segment started: not yet
    EXPECT_EQ(Segment(), u"A");
    At(1.52);
    EXPECT_EQ(Segment(), u"B") << "the line feed after the mark is not shown";
    EXPECT_FLOAT_EQ(m_Mgr.m_SegmentDuration, 2.5f);
    // Counted from the step at 1.52 that brought B up, 2.48 s have passed here and 2.51 s at 4.03,
    // on either side of B's 4 - 1.5 = 2.5 s.
    At(4.0);
    EXPECT_EQ(Segment(), u"B");
    EXPECT_TRUE(m_Mgr.IsSubTitleShowing());
    At(4.03);
    EXPECT_EQ(m_Mgr.m_ActiveCount, 0) << "the text after the last mark ends it";
    EXPECT_FALSE(m_Mgr.IsSubTitleShowing());
}

TEST_F(subtitles, UnmarkedTextRepeatsForTheMinimumAndPopupStopsAfterOnePeriod)
{
    // A minimum below 3 s is raised to 3 s, and a longer one is kept.
    const struct
    {
        f32 Min;
        f32 Want;
    } Mins[] = {{1.0f, 3.0f}, {4.5f, 4.5f}};
    for (const auto& r : Mins)
    {
        m_Mgr.PlaySubTitle("PLAIN", r.Min, 0);
        EXPECT_FLOAT_EQ(m_Mgr.m_MinDuration, r.Want);
        // Without this the plays of both rows would still be counted when the active count is
        // checked below.
        m_Mgr.Reset();
    }
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 0);
    At(0.01);
    EXPECT_EQ(Segment(), u"Plain words");
    // These two steps each come just over 3 s after the one before, so the text runs out twice and
    // must still be active.
    At(3.02);
    At(6.04);
    EXPECT_EQ(m_Mgr.m_ActiveCount, 1) << "shown again and again until stopped";
    m_Mgr.StopSubTitle();

    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 1);
    // The first step after the start begins the popup's period, and the next comes 3.02 s later,
    // just past the 3 s minimum.
    At(10.0);
    At(13.02);
    EXPECT_EQ(m_Mgr.m_ActiveCount, 0) << "a popup subtitle stops after its first period";
}

TEST_F(subtitles, StartFollowsTheCinemaRules)
{
    const struct
    {
        const char* pName;
        qbool bCinematic, bInBox, bBlocks;
        s32 WantActive;
        s32 WantBox;
    } Rows[] = {
        {"no cinema: nothing", FALSE, FALSE, FALSE, 0, 0},
        {"control-blocking cinema", FALSE, FALSE, TRUE, 1, 0},
        {"subtitles in a box", FALSE, TRUE, FALSE, 1, 1},
        {"cinematic", TRUE, FALSE, FALSE, 1, 0},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        m_Env.bCinematic = r.bCinematic;
        m_Env.bInBox = r.bInBox;
        m_Env.bBlocks = r.bBlocks;
        // StartSubTitle asks the cinema flags, while PlaySubTitle shows a text with none of them
        // set, as the other tests do. One flag is enough for a start, and only the box flag sets
        // m_bCinemaBox.
        m_Mgr.StartSubTitle("PLAIN", 0.0f, 0);
        EXPECT_EQ(m_Mgr.m_ActiveCount, r.WantActive);
        EXPECT_EQ(m_Mgr.m_bCinemaBox, r.WantBox);
        m_Mgr.StopSubTitle();
        m_Mgr.Reset();
    }
    // Keep: a running subtitle is not replaced.
    m_Env.bCinematic = TRUE;
    m_Mgr.StartSubTitle("PLAIN", 0.0f, 0);
    // Neither another key nor the popup argument gets past the running subtitle: its key and the
    // count both stay.
    m_Mgr.StartSubTitle("MARKED", 0.0f, 1);
    EXPECT_STREQ(m_Mgr.GetKey(), "PLAIN");
    EXPECT_EQ(m_Mgr.m_ActiveCount, 1);
}

TEST_F(subtitles, ActiveCountAndStops)
{
    // Each play adds to the active count and each stop takes one off, so two plays need two stops.
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 0);
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 0);
    m_Mgr.StopSubTitle();
    EXPECT_TRUE(m_Mgr.IsSubTitleShowing());
    m_Mgr.StopSubTitle();
    EXPECT_FALSE(m_Mgr.IsSubTitleShowing());
    m_Mgr.StopSubTitle();
    EXPECT_EQ(m_Mgr.m_ActiveCount, 0) << "never below 0";
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 0);
    // Again two plays, but the second is a popup, so a single stop is enough.
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 1);
    m_Mgr.StopSubTitle();
    EXPECT_EQ(m_Mgr.m_ActiveCount, 0) << "one stop clears a popup";
    EXPECT_GE(m_Env.Closed, 1) << "a subtitle along the bottom closes the message box";
}

// A line started over a grunt's subtitle (a cinema's line over an animation
// event's): the grunt's stop, when its sound ends, leaves the line on its own
// time, every segment shown for its span, and the line's end stops it.
TEST_F(subtitles, AnEarlierSubtitlesStopLeavesTheShownTextItsTime)
{
    m_Mgr.PlaySubTitle("PLAIN", 0.0f, 0);
    m_Mgr.PlaySubTitle("MARKED", 0.0f, 0);
    At(0.01);
    EXPECT_EQ(Segment(), u"A");
    // Two plays made the count 2, so this stop leaves 1 and the text goes on. The later times
    // match those of the test of the marks, so a stop that restarted or cut a segment would show
    // at 1.52 or 4.03.
    m_Mgr.StopSubTitle();
    At(0.02);
    EXPECT_EQ(Segment(), u"A") << "the stop for the grunt neither skips nor ends the line";
    EXPECT_TRUE(m_Mgr.IsSubTitleShowing());
    At(1.52);
    EXPECT_EQ(Segment(), u"B");
    At(4.03);
    EXPECT_EQ(m_Mgr.m_ActiveCount, 0) << "past its last mark the line is over";
}

TEST_F(subtitles, KeysAndTextsAreCopiedBounded)
{
    const std::string LongKey(60, 'K');
    m_Mgr.PlaySubTitle(LongKey.c_str(), 0.0f, 0);
    EXPECT_EQ(std::strlen(m_Mgr.GetKey()), size_t(SUBTITLE_KEY_BYTES - 1));
    EXPECT_EQ(std::strlen(m_Mgr.GetLastKey()), size_t(SUBTITLE_LAST_KEY_BYTES - 1));
    // The 47 units are the shortened key, not the 60 characters passed in.
    EXPECT_EQ(std::u16string(m_Mgr.GetText()).size(), size_t(47)) << "a missing key shows the key itself";

    m_Mgr.PlaySubTitle("LONG", 0.0f, 0);
    EXPECT_EQ(std::u16string(m_Mgr.GetText()).size(), size_t(SUBTITLE_TEXT_UNITS - 1));
    EXPECT_EQ(std::u16string(m_Mgr.GetExtra()).size(), size_t(SUBTITLE_EXTRA_UNITS - 1));
    At(0.01);
    EXPECT_EQ(Segment().size(), size_t(SUBTITLE_TEXT_UNITS - 1));

    const std::string LongName(100, 'n');
    // No package of this name exists, so only the bounded copy of the name is checked, which is
    // kept even so.
    m_Mgr.LoadSubTitles(LongName.c_str());
    EXPECT_EQ(std::strlen(m_Mgr.GetPackage()), size_t(SUBTITLE_KEY_BYTES - 1));
}

TEST_F(subtitles, PackagePathStaysBelowItsRoot)
{
    // Language and file name both become parts of the path, so each is tried alone with a climb
    // out of the root. The last load shows that the refusals leave the manager usable.
    m_Env.Language = "../..";
    EXPECT_FALSE(m_Mgr.LoadSubTitles("Test_SubTitles.bin"));
    m_Env.Language = "ENG";
    EXPECT_FALSE(m_Mgr.LoadSubTitles("../../etc/passwd"));
    EXPECT_TRUE(m_Mgr.LoadSubTitles("Test_SubTitles.bin"));
    EXPECT_STREQ(m_Mgr.GetPackage(), "Test_SubTitles.bin");
}
