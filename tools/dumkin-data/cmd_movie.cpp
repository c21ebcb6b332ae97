// dumkin-data movie: the game's movies (".bik") through the game's own movie
// back end, as the movie player opens them.
//   check FILE.bik  the back end's verdict: it opens the file and decodes its
//                   first picture; prints the size, frames, rate and tracks
#include <cstdio>
#include <string>
#include <vector>

#include "Quendle/Bravik/Linux/Movie/lx_movie.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_log.h"

namespace
{
int movie_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("movie", "check");
    std::string Why;
    std::FILE* f = tool_OpenInput(argv[0], Why);
    if (!f)
    {
        std::fprintf(stderr, "dumkin-data movie: '%s' %s\n", argv[0], Why.c_str());
        return 1;
    }
    std::fclose(f);
    mov_movie Seen = {};
    const tool_verdict V = tool_GameVerdict(
        [&] {
            HMOVIE h = mov_Open(argv[0], 0);
            if (!h)
                return false;
            const bool bPicture = mov_DoFrame(h) != 0;
            Seen = *h;
            mov_Close(h);
            return bPicture;
        },
        "it holds no picture the movie back end can decode");
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", argv[0], V.Reason.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it: %u x %u, %u frames at %u/%u a second, %u audio tracks\n", argv[0],
                Seen.Width, Seen.Height, Seen.Frames, Seen.FrameRate, Seen.FrameRateDiv, Seen.NumTracks);
    for (const std::string& W : V.Warnings)
        std::printf("%s: the game's reader warns: %s\n", argv[0], W.c_str());
    return 0;
}
} // namespace

tool_command s_MovieCheck("movie", "check", "FILE.bik",
                          "prints the game's verdict on a movie: it opens and its first picture decodes", movie_Check);
