// The platform's libraries (SDL2, OpenGL, FreeType, FFmpeg, and X11 under an
// X11 window) are opened at the
// first call into them rather than when the program starts: the data tool
// links the whole game for its readers, and most of its commands never open a
// window, play a sound or decode a movie. Private to the platform folder's
// .cpp files; any thread may call through it.
//
// A .cpp file includes the library's import header (lx_sdl_local.h,
// lx_gl_local.h, lx_freetype_local.h, lx_ffmpeg_local.h, lx_x11_local.h) in place of the
// library's own headers. The import header includes them and then turns each
// function the platform calls into a call through a pointer looked up once, so
// call sites read as plain library calls. A function missing from its list is
// a link error (the libraries are not linked): add it to the list.
#pragma once

enum lximport_lib
{
    LXIMPORT_SDL2,
    LXIMPORT_OPENGL,
    LXIMPORT_FREETYPE,
    LXIMPORT_FFMPEG,
    LXIMPORT_X11,
    LXIMPORT_LIB_COUNT
};

// The function pName of library Lib, the library opened on first use. A
// library or function that is not there ends the program with a message
// naming it (as a missing library at start did): no caller can go on without.
void* lximport_Symbol(lximport_lib Lib, const char* pName);

// The pointer to function Fn of library Lib, looked up at this call site's
// first run.
#define LXIMPORT(Lib, Fn)                                                                                 \
    ([]() noexcept {                                                                                      \
        static const auto s_pFn = reinterpret_cast<decltype(&Fn)>(lximport_Symbol(Lib, #Fn));             \
        return s_pFn;                                                                                     \
    }())
