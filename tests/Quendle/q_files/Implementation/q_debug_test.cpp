/*
 * Checks the debug layer by swapping in a test sink, handler or message box hook, calling the
 * report functions and comparing the exact text that comes out. The sink, the handlers, the mute
 * state, the build string and the current folder belong to the whole process, so a test that
 * changes one puts the saved or default value back before it ends. The error reporter also keeps
 * its text between calls, so its test starts with reports that do not append.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "q_debug.h"
#include "q_debug_capture.h"
#include "q_memory.h"
#include "test_support.h"

TEST(q_debug, MessagesGoToTheSinkUnlessMuted)
{
    debug_capture Capture;
    q_DebugMsg("value %d of %s", 7, "x");
    EXPECT_EQ(Capture.Get(), "value 7 of x");

    // The channelled form outputs nothing.
    q_DebugMsg(3, "channel %d\n", 3);
    EXPECT_EQ(Capture.Get(), "value 7 of x");

    // A nonzero argument mutes and 0 unmutes. Without the second call the long text below would be
    // lost as well.
    q_DebugMsgMute(1);
    q_DebugMsg("muted\n");
    q_DebugMsgMute(0);
    EXPECT_EQ(Capture.Get(), "value 7 of x");

    // Long text is not cut.
    std::string Long(3000, 'a');
    Capture.Clear();
    q_DebugMsg("%s!", Long.c_str());
    EXPECT_EQ(Capture.Get(), Long + "!");
}

TEST(q_debug, NullHandlersRestoreTheDefaults)
{
    // A lambda without captures converts to the plain function pointer the setter takes. Its 5
    // differs from the 1 of the default handler, so the result shows which of the two ran.
    auto Custom = [](const char*, s32, const char*, const char*) -> s32 { return 5; };
    q_SetRuntimeFailureHandler(Custom);
    EXPECT_EQ(q_RuntimeFailure("f.cpp", 1, "x", nullptr), 5);
    q_SetRuntimeFailureHandler(nullptr);
    EXPECT_EQ(q_GetRuntimeFailureHandler(), &q_DefaultRuntimeFailureHandler);

    q_SetDebugSink(nullptr);
    EXPECT_NE(q_GetDebugSink(), nullptr);
    q_SetMessageBoxHook(nullptr);
    EXPECT_EQ(q_GetMessageBoxHook(), &q_DefaultMessageBox);
    q_SetLogHandler(nullptr);
    EXPECT_NE(q_GetLogHandler(), nullptr);
}

TEST(q_debug, DefaultRuntimeFailureHandlerReportsEveryPart)
{
    debug_capture Capture;
    // The default handler writes the same report to the debug sink and to standard output, so both
    // are captured and compared with one expected text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(q_RuntimeFailure("a.cpp", 12, "p != NULL", "no block"), 1);
    // A null file is shown as <unknown>, while a null expression or message drops its whole line.
    EXPECT_EQ(q_RuntimeFailure(nullptr, 3, nullptr, nullptr), 1);
    std::string Console = testing::internal::GetCapturedStdout();
    const std::string Expected = "***\n*** RUNTIME FAILURE\n"
                                 "*** File: a.cpp on line 12\n"
                                 "*** Expr: p != NULL\n"
                                 "*** Msg : no block\n"
                                 "***\n"
                                 "***\n*** RUNTIME FAILURE\n"
                                 "*** File: <unknown> on line 3\n"
                                 "***\n";
    EXPECT_EQ(Capture.Get(), Expected);
    EXPECT_EQ(Console, Expected);
}

// Captures what the error reporter shows.
static std::string s_ShownTitle, s_ShownText;
static u32 s_ShownFlags = 0;
static s32 q_debug_test_Box(const char* pTitle, const char* pText, u32 Flags)
{
    s_ShownTitle = pTitle;
    s_ShownText = pText;
    s_ShownFlags = Flags;
    return Q_MB_ANSWER_OK;
}

TEST(q_debug, ErrorReporterBuildsAndAppendsReports)
{
    q_SetMessageBoxHook(&q_debug_test_Box);
    debug_capture Capture;

    struct row
    {
        const char* pName;
        const char* pFile;
        s32 Line;
        const char* pMessage;
        s32 Code;
        const char* pExpected;
    };
    // Each row leaves out a different part: without a file only "(42):" remains, without a code
    // there is no "error C12: " prefix, and without a message the report ends after its location
    // line.
    const row Rows[] = {
        {"no file", nullptr, 42, "bad thing", Q_ERROR_NO_CODE, "(42):\nbad thing\n"},
        {"file and code", "anim.cpp", 7, "missing", 12, "anim.cpp(7):\nerror C12: missing\n"},
        {"no message", "x.cpp", 1, nullptr, Q_ERROR_NO_CODE, "x.cpp(1):\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Capture.Clear();
        // The 0 before the code starts a fresh report, so no text of the previous row is left in
        // the box.
        EXPECT_EQ(q_ReportErrorCode(r.pFile, r.Line, r.pMessage, 0, r.Code), 1);
        EXPECT_EQ(s_ShownTitle, "ERROR");
        EXPECT_EQ(s_ShownFlags, static_cast<u32>(Q_MB_OK | Q_MB_ICONWARNING));
        EXPECT_EQ(s_ShownText, r.pExpected);
        // The debug output has a heading line and one more line break that the box text lacks.
        EXPECT_EQ(Capture.Get(), std::string("*** EXCEPTION ***\n") + r.pExpected + "\n");
    }

    // An appending report: the box shows both, the debug output the new one.
    q_ReportError("one.cpp", 1, "first", 0);
    // Emptied here so that "first" could reach the debug output only through the second report.
    Capture.Clear();
    q_ReportError("two.cpp", 2, "second", 1);
    const std::string Separator = std::string(61, '=') + "\n";
    EXPECT_EQ(s_ShownText, "one.cpp(1):\nfirst\n" + Separator + "two.cpp(2):\nsecond\n");
    EXPECT_EQ(Capture.Get().find("first"), std::string::npos);
    EXPECT_NE(Capture.Get().find("two.cpp(2):\nsecond\n"), std::string::npos);

    // Text that no longer fits is dropped piece by piece; it never overflows.
    std::string Big(600, 'm');
    // The text holds 99 characters here. The first pass adds a 62-character separator, 10 for
    // "f.cpp(0):" with its line break and 601 for the message, 772 in all, so no later message
    // fits below 1024.
    for (int i = 0; i < 5; ++i)
        q_ReportError("f.cpp", i, Big.c_str(), 1);
    EXPECT_LT(s_ShownText.size(), 1024u);
    EXPECT_EQ(std::string(q_GetErrorText()), s_ShownText);

    q_SetMessageBoxHook(nullptr);
}

TEST(q_debug, BuildStringIsCopiedUpTo128Characters)
{
    // Held as a std::string, since the text behind the returned pointer changes with the next
    // q_SetBuildString.
    std::string Saved = q_GetBuildString();
    EXPECT_FALSE(Saved.empty());
    q_SetBuildString("Build 42");
    EXPECT_STREQ(q_GetBuildString(), "Build 42");
    std::string Long(200, 'b');
    q_SetBuildString(Long.c_str());
    EXPECT_EQ(std::string(q_GetBuildString()), std::string(128, 'b'));
    q_SetBuildString(Saved.c_str());
}

TEST(q_debug, LogMessagesAppendToDebugLogInOrder)
{
    dumkin_test::temp_dir Dir;
    char Old[4096];
    // The log is created in the current folder, so the test moves into a temporary one and must
    // move back before reading on.
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
    q_LogMsg("first %d\n", 1);
    q_LogMsg("second\n");
    ASSERT_EQ(chdir(Old), 0);
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Dir.File("debuglog.txt"));
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "first 1\nsecond\n");

    // A log that cannot be opened says so on the debug output.
    debug_capture Capture;
    // No ordinary file can be created in /proc, not even by root, so opening the log fails here.
    ASSERT_EQ(chdir("/proc"), 0);
    q_LogMsg("lost");
    ASSERT_EQ(chdir(Old), 0);
    EXPECT_EQ(Capture.Get(), "Cannot open Log: lost\n");
}

TEST(q_debug, DefaultMessageBoxWritesToStderrAndAnswers)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(q_MessageBox("Dumkin Error", "text", Q_MB_OK | Q_MB_ICONERROR), Q_MB_ANSWER_OK);
    // A yes/no question is answered with yes, without waiting for input.
    EXPECT_EQ(q_MessageBox("Q", "sure?", Q_MB_YESNO), Q_MB_ANSWER_YES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Dumkin Error: text\nQ: sure?\n");
    // CTest runs every test with DUMKIN_NONINTERACTIVE=1.
    if (const char* p = getenv("DUMKIN_NONINTERACTIVE"))
    {
        // Checked only where the variable is set; exactly the value "1" must count as
        // non-interactive.
        EXPECT_EQ(q_IsNonInteractive(), std::string(p) == "1");
    }
}
