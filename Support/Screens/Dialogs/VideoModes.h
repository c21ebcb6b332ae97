// The video screen's list of resolutions, built from the display modes the
// adapter reports (or a test's list): 32-bit modes (format 22) of at least
// 640 x 480, one entry per size, in the reported order. Plain data, any thread.
#pragma once

#include <vector>

#include "q_types.h"
#include "q_wstring.h"

constexpr s32 VIDEOMODE_FORMAT_A8R8G8B8 = 21;
constexpr s32 VIDEOMODE_FORMAT_X8R8G8B8 = 22;
constexpr s32 VIDEOMODE_MIN_WIDTH = 640;
constexpr s32 VIDEOMODE_MIN_HEIGHT = 480;

// A display mode as the display reports it.
struct video_display_mode
{
    s32 Width;
    s32 Height;
    s32 RefreshRate;
    s32 Format;
};

// One entry of the list: the mode and its text ("1024 x 768").
struct video_mode_entry
{
    s32 Width;
    s32 Height;
    s32 RefreshRate;
    s32 Format;
    qwstring Text;
};

// Fills Out from the reported modes; returns the index of the entry that
// matches the current mode (a format-22 entry matches a current format 21),
// or -1 when none does.
s32 videomode_Build(const video_display_mode* pModes, s32 Count, s32 CurWidth, s32 CurHeight, s32 CurFormat,
                    std::vector<video_mode_entry>& Out);
// The first entry of that size and of the 32-bit format, or -1.
s32 videomode_Find(const std::vector<video_mode_entry>& List, s32 Width, s32 Height);
