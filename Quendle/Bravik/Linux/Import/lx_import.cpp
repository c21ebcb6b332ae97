// Opens the platform's libraries at their first use (see lx_import_local.h).
#include "Quendle/Bravik/Linux/Import/lx_import_local.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>

#include "q_debug.h"

#define LXIMPORT_TEXT(x) LXIMPORT_TEXT2(x)
#define LXIMPORT_TEXT2(x) #x

namespace
{
// The file names each library may have at run time (its ABI's name first).
// FFmpeg's parts are one library here: a function is looked up in each in
// turn, and their names carry the major versions of the headers built
// against, as linking did.
enum
{
    LXIMPORT_MAX_FILES = 5
};

struct lximport_names
{
    const char* pWhat;
    const char* apFiles[LXIMPORT_MAX_FILES];
};

const lximport_names s_Names[LXIMPORT_LIB_COUNT] = {
    {"SDL2", {"libSDL2-2.0.so.0"}},
    {"OpenGL", {"libOpenGL.so.0", "libGL.so.1"}},
    {"FreeType", {"libfreetype.so.6"}},
    {"FFmpeg",
     {"libavformat.so." LXIMPORT_TEXT(LIBAVFORMAT_VERSION_MAJOR), "libavcodec.so." LXIMPORT_TEXT(LIBAVCODEC_VERSION_MAJOR),
      "libavutil.so." LXIMPORT_TEXT(LIBAVUTIL_VERSION_MAJOR), "libswscale.so." LXIMPORT_TEXT(LIBSWSCALE_VERSION_MAJOR),
      "libswresample.so." LXIMPORT_TEXT(LIBSWRESAMPLE_VERSION_MAJOR)}},
    // Only ever asked for while SDL drives an X11 window, when SDL has it loaded.
    {"X11", {"libX11.so.6"}},
};

struct lximport_state
{
    std::once_flag Once;
    void* apHandles[LXIMPORT_MAX_FILES] = {};
};

lximport_state s_State[LXIMPORT_LIB_COUNT];

[[noreturn]] void lximport_Fail(const char* pText)
{
    // Not the message-box hook: the platform's own box may be the library
    // that failed.
    q_DebugMsg("%s\n", pText);
    q_DefaultMessageBox("The Dumkin", pText, Q_MB_OK | Q_MB_ICONERROR);
    std::_Exit(1);
}

void lximport_Open(lximport_lib Lib)
{
    lximport_state& S = s_State[Lib];
    const lximport_names& N = s_Names[Lib];
    const bool bAll = Lib == LXIMPORT_FFMPEG; // every part, or only the first name found
    for (int i = 0; i < LXIMPORT_MAX_FILES && N.apFiles[i]; i++)
    {
        // Global, as the libraries were when the program was linked to them.
        S.apHandles[i] = dlopen(N.apFiles[i], RTLD_NOW | RTLD_GLOBAL);
        const bool bLast = i + 1 == LXIMPORT_MAX_FILES || !N.apFiles[i + 1];
        if (!S.apHandles[i] && (bAll || bLast))
        {
            char Text[512];
            std::snprintf(Text, sizeof(Text), "The %s library cannot be opened: %s", N.pWhat, dlerror());
            lximport_Fail(Text);
        }
        if (S.apHandles[i] && !bAll)
            break;
    }
}
} // namespace

void* lximport_Symbol(lximport_lib Lib, const char* pName)
{
    lximport_state& S = s_State[Lib];
    std::call_once(S.Once, lximport_Open, Lib);
    for (void* pHandle : S.apHandles)
        if (pHandle)
            if (void* p = dlsym(pHandle, pName))
                return p;
    char Text[512];
    std::snprintf(Text, sizeof(Text), "The %s library has no function %s", s_Names[Lib].pWhat, pName);
    lximport_Fail(Text);
}
