// The resolution list of the video screen.
#include "Support/Screens/Dialogs/VideoModes.h"

#include <cstdio>

// Filters the reported modes into a list with one entry per size, and finds sizes in such a list.
// The build walks the modes once, so of several refresh rates the first one reported stays. Both
// functions return indices into that list, which hold until it is rebuilt.
s32 videomode_Build(const video_display_mode* pModes, s32 Count, s32 CurWidth, s32 CurHeight, s32 CurFormat,
                    std::vector<video_mode_entry>& Out)
{
    Out.clear();
    s32 Current = -1;
    // Out was cleared above, so a null or empty mode array leaves no old entries behind.
    if (!pModes || Count <= 0)
        return Current;
    // A current A8R8G8B8 back buffer is shown in an X8R8G8B8 mode.
    const s32 MatchFormat = CurFormat == VIDEOMODE_FORMAT_A8R8G8B8 ? VIDEOMODE_FORMAT_X8R8G8B8 : CurFormat;
    for (s32 i = 0; i < Count; i++)
    {
        const video_display_mode& M = pModes[i];
        if (M.Format != VIDEOMODE_FORMAT_X8R8G8B8 || M.Width < VIDEOMODE_MIN_WIDTH || M.Height < VIDEOMODE_MIN_HEIGHT)
            continue;
        // Other refresh rates of a size already listed add nothing.
        bool bListed = false;
        for (const video_mode_entry& E : Out)
            if (E.Format == M.Format && E.Width == M.Width && E.Height == M.Height)
            {
                bListed = true;
                break;
            }
        if (bListed)
            continue;
        char Text[32];
        std::snprintf(Text, sizeof(Text), "%d x %d", M.Width, M.Height);
        video_mode_entry E = {M.Width, M.Height, M.RefreshRate, M.Format, qwstring(Text)};
        // Out.size() before the push is the index this entry is about to get: with two entries
        // listed, a match gives 2.
        if (Current < 0 && M.Width == CurWidth && M.Height == CurHeight && M.Format == MatchFormat)
            Current = s32(Out.size());
        Out.push_back(E);
    }
    return Current;
}

s32 videomode_Find(const std::vector<video_mode_entry>& List, s32 Width, s32 Height)
{
    for (size_t i = 0; i < List.size(); i++)
        if (List[i].Width == Width && List[i].Height == Height && List[i].Format == VIDEOMODE_FORMAT_X8R8G8B8)
            return s32(i);
    return -1;
}
