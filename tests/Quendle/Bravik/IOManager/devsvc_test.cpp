/*
 * Tests the devsvc calls by installing a driver that writes down its calls as text, then comparing
 * that record with the expected order. The fixture installs the recorder before a test and takes
 * it out afterwards. The update test also changes the driver's input bits between calls to
 * devsvc_Update and checks which input numbers reach the callback. The last test runs outside the
 * fixture, without the recorder, and expects zeros and no callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quendle/Bravik/IOManager/devsvc.h"

namespace
{
// A driver that records its calls and reports the inputs set in s_Inputs.
std::vector<std::string> s_DevCalls;
// Bit i is the state of input i. The recorder says it has 5 inputs, so bits 0 to 4 count.
u32 s_DevInputs = 0;

const devsvc_driver_ops s_DevRecorder = {
    [] { s_DevCalls.push_back("Init"); },
    [] { s_DevCalls.push_back("Kill"); },
    [](u32 a, u32 b, u32 c, u32 d) {
        s_DevCalls.push_back("SetParams(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
                             "," + std::to_string(d) + ")");
    },
    [] { s_DevCalls.push_back("Stop"); },
    [](s32 Code) { s_DevCalls.push_back("Command(" + std::to_string(Code) + ")"); },
    [](u32 v) { s_DevCalls.push_back("Store(" + std::to_string(v) + ")"); },
    [] { s_DevCalls.push_back("Flush"); },
    [](s32) { return 0; },
    [] { return 5; },
    [](s32 i) { return static_cast<s32>((s_DevInputs >> i) & 1); },
};
} // namespace

struct devsvc_fixture : ::testing::Test
{
    void SetUp() override
    {
        devsvc_SetDriver(&s_DevRecorder);
        // Cleared after the driver is set, so records left by an earlier test or made during the
        // switch do not reach this one.
        s_DevCalls.clear();
        s_DevInputs = 0;
    }
    void TearDown() override
    {
        // Stop and Kill run while the recorder is still installed, so the driver that was started
        // is also the one shut down. The switch to null comes last.
        devsvc_Stop();
        devsvc_Kill();
        devsvc_SetDriver(nullptr);
    }
};

// Static, so the callback lambda can append to it without a capture.
static std::vector<s32> s_DevChanged;

TEST_F(devsvc_fixture, InitAndKillRunTheDriverOncePerState)
{
    devsvc_Kill();
    devsvc_Init();
    devsvc_Init();
    devsvc_Kill();
    devsvc_Kill();
    // The Kill before any Init, the second Init and the second Kill must not reach the driver:
    // five calls leave two records.
    EXPECT_EQ(s_DevCalls, (std::vector<std::string>{"Init", "Kill"}));
}

TEST_F(devsvc_fixture, UpdateReportsEachChangedInputInOrder)
{
    devsvc_Init();
    s_DevChanged.clear();
    devsvc_Start([](s32 Input) { s_DevChanged.push_back(Input); });
    devsvc_Update();
    EXPECT_TRUE(s_DevChanged.empty());
    s_DevInputs = (1u << 0) | (1u << 3);
    EXPECT_EQ(devsvc_ReadMask(), 0x9u);
    devsvc_Update();
    EXPECT_EQ(s_DevChanged, (std::vector<s32>{0, 3}));
    devsvc_Update();
    EXPECT_EQ(s_DevChanged.size(), 2u);
    s_DevInputs = 1u << 3 | 1u << 6; // input 6 lies beyond the driver's 5
    devsvc_Update();
    // Input 0 fell from 1 to 0 and is reported again, since a change in either direction counts.
    // Input 3 stayed set and is silent.
    EXPECT_EQ(s_DevChanged, (std::vector<s32>{0, 3, 0}));
    devsvc_Stop();
    s_DevInputs = 0;
    devsvc_Update();
    EXPECT_EQ(s_DevChanged.size(), 3u);
}

TEST_F(devsvc_fixture, CommandsHandTheirArgumentsToTheDriverThenFlush)
{
    // Each row lists the whole record in order. Command3 passes its third argument as the fourth
    // parameter and 0 as the third, and Command10 sets parameters after its command, not before.
    struct row
    {
        const char* pName;
        void (*Run)();
        std::vector<std::string> Calls;
    } Rows[] = {
        {"1", [] { devsvc_Command1(7); }, {"Command(1)", "Store(7)", "Flush"}},
        {"2", [] { devsvc_Command2(); }, {"Command(2)", "Flush"}},
        {"3", [] { devsvc_Command3(1, 2, 3); }, {"SetParams(1,2,0,3)", "Command(3)", "Flush"}},
        {"4", [] { devsvc_Command4(1, 2, 3); }, {"SetParams(1,2,0,3)", "Command(4)", "Flush"}},
        {"5", [] { devsvc_Command5(9); }, {"SetParams(9,0,0,0)", "Command(5)", "Flush"}},
        {"6", [] { devsvc_Command6(); }, {"Command(6)", "Flush"}},
        {"8", [] { devsvc_Command8(5); }, {"Command(8)", "Flush"}},
        {"9", [] { devsvc_Command9(); }, {"Command(9)", "Flush"}},
        {"10", [] { devsvc_Command10(4); }, {"Command(10)", "SetParams(4,0,0,0)", "Flush"}},
        {"11", [] { devsvc_Command11(1, 2, 3, 4); }, {"SetParams(1,2,3,4)", "Command(11)", "Flush"}},
        {"12", [] { devsvc_Command12(1, 2, 3, 4); }, {"SetParams(1,2,3,4)", "Command(12)", "Flush"}},
        {"13", [] { devsvc_Command13(1, 2); }, {"SetParams(1,0,0,2)", "Command(13)", "Flush"}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        s_DevCalls.clear();
        r.Run();
        EXPECT_EQ(s_DevCalls, r.Calls);
    }
}

TEST(devsvc_pc, ThePcDriverHasNoInputsAndAnswersZero)
{
    devsvc_Init();
    static s32 s_Calls = 0;
    devsvc_Start([](s32) { s_Calls++; });
    devsvc_Update();
    devsvc_Command3(1, 2, 3);
    EXPECT_EQ(devsvc_ReadMask(), 0u);
    EXPECT_EQ(devsvc_Query0(5), 0);
    EXPECT_EQ(devsvc_GetStatus0(), 0u);
    EXPECT_EQ(s_Calls, 0);
    devsvc_Stop();
    devsvc_Kill();
}
