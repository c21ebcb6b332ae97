// The command line as the program checks it before anything starts: the
// usage text, and the platform layer's display switches ("/size W H",
// "/gamma G", ...) with their values. The platform layer reads those itself
// afterwards; here a malformed one is refused so the run never starts on a
// value the reader would skip, and a gamma the reader clamps is named with a
// line. Main thread, before start-up.
#pragma once

#include "q_types.h"

// Prints the usage text ("dumkin --help") on stdout.
void switches_PrintUsage();

// True for "--help", "-h" and "/help", in any letter case.
bool switches_IsHelp(const char* pText);

// True when pText names one of the platform layer's switches.
bool switches_IsPlatform(const char* pText);

// The platform switch at ppArgv[i] with its values: the number of tokens it
// takes (1 and its values) when it is well formed, 0 when ppArgv[i] is no
// platform switch, -1 after printing one line on stderr saying what is wrong
// with its values (a gamma outside the display's range is taken, with a line
// saying what it is read as). IsSwitch tells a token that is a switch of any kind, so a
// value left out before the next switch is not taken for one.
s32 switches_CheckPlatform(s32 Argc, char* const* ppArgv, s32 i, bool (*IsSwitch)(const char*));

// The number of values a platform switch takes; -1 when pText is none.
s32 switches_PlatformValues(const char* pText);

// The switches a command line gave so far. Each of the program's switches may
// be given once, and a few contradict each other ("/frames" and "/seconds"):
// Take refuses a switch given before or one that contradicts an earlier one,
// after printing one line on stderr that names both. A platform switch given
// again, or after one it contradicts ("/windowed" then "/fullscreen"), is
// taken as the platform layer reads it, the later holding, with such a line.
// The texts must outlive the object (the command line's own tokens do).
class switches_given
{
public:
    // pName as typed, with its ValueCount values at ppValues (shown in the line).
    bool Take(const char* pName, char* const* ppValues, s32 ValueCount);

private:
    static constexpr s32 MAX_GIVEN = 64;
    struct given
    {
        const char* pName;
        char* const* ppValues;
        s32 ValueCount;
    };
    given m_Given[MAX_GIVEN] = {};
    s32 m_Count = 0;
};
