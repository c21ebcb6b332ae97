// Fuzz target: the input as a list of display modes (16 bytes each: width,
// height, refresh rate, format, little-endian 32-bit) and a current mode,
// through the video screen's list builder. Every entry must be a 32-bit
// mode of at least 640 x 480, no size twice, the current index inside the
// list and naming an entry of the current size, and every size found again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/Screens/Dialogs/VideoModes.h"

namespace
{
s32 videofuzz_S32(const std::uint8_t* p)
{
    u32 v = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
    s32 Out;
    std::memcpy(&Out, &v, 4);
    return Out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size < 12 || Size > (1u << 16))
        return 0;
    const s32 CurW = videofuzz_S32(pData), CurH = videofuzz_S32(pData + 4), CurFormat = videofuzz_S32(pData + 8);
    std::vector<video_display_mode> Modes;
    for (size_t At = 12; At + 16 <= Size; At += 16)
    {
        const std::uint8_t* p = pData + At;
        // Small fields keep sizes colliding often.
        Modes.push_back({videofuzz_S32(p) % 4096, videofuzz_S32(p + 4) % 4096, videofuzz_S32(p + 8),
                         videofuzz_S32(p + 12) % 32});
    }
    std::vector<video_mode_entry> List;
    const s32 Current = videomode_Build(Modes.data(), s32(Modes.size()), CurW, CurH, CurFormat, List);
    if (Current < -1 || Current >= s32(List.size()))
        std::abort();
    if (Current >= 0 && (List[size_t(Current)].Width != CurW || List[size_t(Current)].Height != CurH))
        std::abort();
    for (size_t i = 0; i < List.size(); i++)
    {
        const video_mode_entry& E = List[i];
        if (E.Format != VIDEOMODE_FORMAT_X8R8G8B8 || E.Width < VIDEOMODE_MIN_WIDTH ||
            E.Height < VIDEOMODE_MIN_HEIGHT || E.Text.GetLength() <= 0)
            std::abort();
        for (size_t k = 0; k < i; k++)
            if (List[k].Width == E.Width && List[k].Height == E.Height)
                std::abort();
        if (videomode_Find(List, E.Width, E.Height) != s32(i))
            std::abort();
    }
    return 0;
}
