// The engine core's start-up and shutdown: command line, single-instance lock,
// render window, device and format choice, fatal errors, the window procedure
// and the view slots. Main thread only.
#include "Quendle/Bravik/D3DEngine/d3deng.h"

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_userfolder.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Starts the engine, runs its windows and takes them down again, with g_EngState as the state its
// functions share. Control goes from eng_Init, which turns the command line into state, to
// eng_OpenDisplay, which takes the instance lock, loads the display settings and has
// eng_InitDevice create the window, the Direct3D 8 device and the subsystems in that order. From
// then on eng_PumpMessages passes queued display events to eng_WndProc, which records focus, mouse
// and size changes in the state. View slots are stored by value, with a list of pointers for the
// active ones. eng_Kill undoes the start-up and ends the process, while fatal errors leave at once
// through eng_FatalExit.
eng_state g_EngState;

// ---- command line ------------------------------------------------------------------

s32 eng_SplitCommandLine(char* pLine, char** ppTokens, s32 MaxTokens)
{
    // Splits in place: zeros are written into pLine and the tokens point into it, so the buffer
    // must be writable and outlive them. The line /size 800 "a b" gives three tokens, the last
    // being a b without its quotes.
    s32 Count = 0;
    bool bWarned = false;
    char* p = pLine;
    while (p && *p)
    {
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == 0)
            break;
        char* pStart = p;
        if (*p == '"')
        {
            // The token starts behind the opening quote, so "" gives an empty token, and an
            // unclosed quote runs to the end of the line. Quotes count only at the start of a
            // token: ab"c d" still splits at the blank.
            pStart = ++p;
            while (*p && *p != '"')
                p++;
        }
        else
        {
            while (*p && *p != ' ' && *p != '\t')
                p++;
        }
        // Overwrites the blank or closing quote that ended the token. At the terminating zero p
        // has to stay where it is, or the outer loop would read past the buffer.
        if (*p)
            *p++ = 0;
        // The token table has a fixed size: further tokens are dropped, not
        // written past its end.
        if (Count < MaxTokens)
            ppTokens[Count++] = pStart;
        else if (!bWarned)
        {
            q_DebugMsg("eng_SplitCommandLine: more than %d tokens, the rest is ignored\n", MaxTokens);
            bWarned = true;
        }
    }
    return Count;
}

// A whole decimal integer within [Min, Max]; false for anything else.
static bool engcmd_ReadInt(const char* pText, long Min, long Max, s32* pValue)
{
    if (!pText || !*pText)
        return false;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would make a good number look bad.
    errno = 0;
    char* pEnd = nullptr;
    long v = strtol(pText, &pEnd, 10);
    // Refuses text without digits and text with a tail, such as 800x. Leading blanks pass, because
    // strtol skips them.
    if (errno != 0 || pEnd == pText || *pEnd != 0)
        return false;
    if (v < Min || v > Max)
        return false;
    *pValue = (s32)v;
    return true;
}

f32 eng_ClampGamma(f32 Gamma)
{
    // The negated test is also true for NaN, which therefore becomes ENG_GAMMA_MIN; a plain "less
    // than" test would let it through.
    return !(Gamma >= ENG_GAMMA_MIN) ? ENG_GAMMA_MIN : (Gamma > ENG_GAMMA_MAX ? ENG_GAMMA_MAX : Gamma);
}

void eng_ParseCommandLine(s32* pArgc, char*** pppArgv)
{
    eng_state& E = g_EngState;
    // A null at any of the three levels counts as an empty command line, so the state further down
    // is still set up.
    s32 In = (pArgc && pppArgv && *pppArgv) ? *pArgc : 0;
    if (In > ENG_MAX_ARGS)
    {
        q_DebugMsg("eng_ParseCommandLine: %d tokens, only the first %d are read\n", In, ENG_MAX_ARGS);
        In = ENG_MAX_ARGS;
    }
    // Only the pointers are copied, without null entries; the strings stay the caller's and must
    // live as long as Argv is used.
    E.Argc = 0;
    for (s32 i = 0; i < In; i++)
        if ((*pppArgv)[i])
            E.Argv[E.Argc++] = (*pppArgv)[i];
    E.bShowInfo = 0;
    E.DeviceVP = 0;
    E.SizeAsked[0] = E.SizeAsked[1] = 0;

    // Options take effect from left to right, so /32 /windowed ends up windowed and the reverse
    // order full screen. Unknown tokens are passed over without a message and remain in the list,
    // where the game can still find its own.
    for (s32 i = 0; i < E.Argc; i++)
    {
        const char* pTok = E.Argv[i];
        if (q_stricmp(pTok, "/adapter") == 0)
        {
            if (i + 1 < E.Argc)
            {
                E.Adapter = q_atoi(E.Argv[i + 1]);
                // Steps over the value so that it is not examined as an option. An /adapter that
                // is the last token has no value and changes nothing.
                i++;
            }
        }
        else if (q_stricmp(pTok, "/fullscreen") == 0)
            E.Params.Windowed = 0;
        else if (q_stricmp(pTok, "/windowed") == 0)
            E.Params.Windowed = 1;
        else if (q_stricmp(pTok, "/validate") == 0)
            E.bValidate = 1;
        else if (q_stricmp(pTok, "/32") == 0)
        {
            E.Params.Windowed = 0;
            E.ColorDepth = 32;
        }
        else if (q_stricmp(pTok, "/16") == 0)
        {
            E.Params.Windowed = 0;
            E.ColorDepth = 16;
        }
        else if (q_stricmp(pTok, "/safe") == 0)
            E.bSafeMode = 1;
        else if (q_stricmp(pTok, "/size") == 0)
        {
            if (i + 2 < E.Argc)
            {
                // A size that is no positive number is refused; a usable one is
                // kept within the smallest window and the largest surface.
                s32 W = 0, H = 0;
                if (engcmd_ReadInt(E.Argv[i + 1], 1, INT_MAX, &W) && engcmd_ReadInt(E.Argv[i + 2], 1, INT_MAX, &H))
                {
                    // /size 100 20000 gives a back buffer of 640 x 16384, while SizeAsked keeps
                    // 100 and 20000 as typed.
                    E.Params.BackBufferWidth = (u32)engx_Clamp(W, ENG_MIN_WIDTH, ENG_MAX_SIZE);
                    E.Params.BackBufferHeight = (u32)engx_Clamp(H, ENG_MIN_HEIGHT, ENG_MAX_SIZE);
                    // The display-settings step bounds it by the display and says so.
                    E.SizeAsked[0] = W;
                    E.SizeAsked[1] = H;
                }
                else
                    q_DebugMsg("eng_ParseCommandLine: /size \"%s\" \"%s\" is not a size, ignored\n", E.Argv[i + 1],
                               E.Argv[i + 2]);
                // Both values are skipped even when they were refused. With fewer than two tokens
                // left, nothing is skipped and the option has no effect.
                i += 2;
            }
        }
        else if (q_stricmp(pTok, "/gamma") == 0)
        {
            if (i + 1 < E.Argc)
            {
                E.Gamma = eng_ClampGamma(q_atof(E.Argv[i + 1]));
                i++;
            }
        }
        else if (q_stricmp(pTok, "/info") == 0)
            E.bShowInfo = 1;
    }

    E.bWindowedAllowed = 1;
    E.ColorDepth = 32;
    for (s32 i = 0; i < 8; i++)
        E.FrameTimes[i] = 0;
    E.FrameIndex = 0;
    E.LastFlip = q_GetTime();

    // From here on the caller's argument list is the engine's own table. Passing it in again still
    // works, because the copy loop above never writes ahead of the entry it reads.
    if (pArgc && pppArgv)
    {
        *pArgc = E.Argc;
        *pppArgv = E.Argv;
    }
}

// Comes before eng_OpenDisplay and opens no window. The base library is started only if the
// program has not done so already.
void eng_Init(s32* pArgc, char*** pppArgv)
{
    if (q_IsInitialized() == 0)
        q_Init();
    // Message boxes (fatal errors included) show through the display layer,
    // which writes them to stderr in non-interactive runs.
    q_SetMessageBoxHook(gldisplay_MessageBox);
    eng_ParseCommandLine(pArgc, pppArgv);
}

// ---- single instance ---------------------------------------------------------------

static s32 s_EngInstanceFd = -1;
static std::string s_EngInstanceLockFile; // eng_SetInstanceLockFile; empty: none named

// Has an effect only before eng_AcquireInstanceLock succeeds in taking a lock; a lock already held
// stays on its old file. The path is copied, and null goes back to the default folders.
void eng_SetInstanceLockFile(const char* pPath)
{
    s_EngInstanceLockFile = pPath ? pPath : "";
}

// The lock file at pPath, made when missing: a regular file, never taken
// through a link (one planted in a shared folder would have the lock made, or
// taken, where it points) nor a FIFO or device (non-blocking, so opening a
// FIFO cannot wait for a writer). -1 with the reason in words in *ppWhy.
static s32 eng_OpenLockFile(const char* pPath, const char** ppWhy)
{
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a child program that
    // inherited the descriptor would go on holding it after this process ended. O_NOCTTY keeps a
    // terminal at this path from becoming the controlling one.
    const s32 Fd = open(pPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat Stat;
    if (Fd < 0)
    {
        // Saved first because lstat may change errno. ELOOP can also come from a loop of links in
        // the folder part, so lstat checks that the last name itself is a link before the text
        // says so.
        const s32 Err = errno;
        *ppWhy = Err == ELOOP && lstat(pPath, &Stat) == 0 && S_ISLNK(Stat.st_mode) ? "Is a symbolic link"
                                                                                   : strerror(Err);
        return -1;
    }
    // Tests the opened descriptor rather than the path, so the file examined is the one that gets
    // locked even if the name is replaced in between. On failure the reason is fetched before
    // close, which could overwrite errno.
    const bool bStat = fstat(Fd, &Stat) == 0;
    if (!bStat || !S_ISREG(Stat.st_mode))
    {
        *ppWhy = bStat ? "Is not a regular file" : strerror(errno);
        close(Fd);
        return -1;
    }
    return Fd;
}

// One lock per settings folder: copies that share the settings (and the saves
// beside them) share the lock, whatever runtime folder each was started with.
// The game names the file beside its settings (eng_SetInstanceLockFile); when
// it names none, the lock lives in the user's runtime folder, or else in the
// settings folder. The lock goes away with the process, however it ends.
bool eng_AcquireInstanceLock()
{
    // A repeated call must stop here: a second open of the same file would conflict with this
    // process's own flock and look like another running copy.
    if (s_EngInstanceFd >= 0)
        return true;
    std::string Path;
    s32 Fd = -1;
    const char* pWhy = ""; // why the last file tried could not be opened
    const auto Open = [&](std::string Tried) {
        Path = std::move(Tried);
        Fd = eng_OpenLockFile(Path.c_str(), &pWhy);
    };
    // A named file is the only candidate. If it cannot be opened the default folders are not
    // tried; copies using the named file would not notice a lock taken there.
    if (!s_EngInstanceLockFile.empty())
        Open(s_EngInstanceLockFile);
    else
    {
        const char* pRuntime = getenv("XDG_RUNTIME_DIR");
        // The XDG rules ask for an absolute path, so a relative value is treated as if the
        // variable were not set.
        if (pRuntime && pRuntime[0] == '/')
            Open(std::string(pRuntime) + "/" + ENG_INSTANCE_LOCK_NAME);
        char Settings[Q_USER_PATH_SIZE];
        // Reached with Fd below zero both when there is no runtime folder and when its file would
        // not open. Path and pWhy then describe this last attempt, which is the one the log names.
        if (Fd < 0 && eng_GetSettingsPath(ENG_INSTANCE_LOCK_NAME, Settings, sizeof(Settings)))
            Open(Settings);
    }
    // True means that the program may go on, not that a lock is held; only s_EngInstanceFd tells
    // that. A missing lock file is logged and does not stop the start.
    if (Fd < 0)
    {
        if (Path.empty())
            q_DebugMsg("eng_AcquireInstanceLock: no folder for the lock file; not checking for another copy\n");
        else
            q_DebugMsg("eng_AcquireInstanceLock: no lock file can be made at \"%s\": %s; not checking for another "
                       "copy\n",
                       Path.c_str(), pWhy);
        return true;
    }
    // LOCK_NB returns at once instead of waiting for the other copy to end. EWOULDBLOCK is the
    // single error that means another holder, and so the single path on which this function
    // returns false.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0)
    {
        const s32 Err = errno;
        close(Fd);
        if (Err == EWOULDBLOCK)
            return false;
        q_DebugMsg("eng_AcquireInstanceLock: cannot lock \"%s\": %s; not checking for another copy\n", Path.c_str(),
                   strerror(Err));
        return true;
    }
    // The descriptor stays open for as long as the lock is wanted, since closing it gives the lock
    // up.
    s_EngInstanceFd = Fd;
    return true;
}

// Closing the descriptor drops the lock but leaves the file on disk. Deleting it here could let
// one copy lock the removed file and another a new file of the same name, both believing they are
// alone.
void eng_ReleaseInstanceLock()
{
    if (s_EngInstanceFd >= 0)
    {
        close(s_EngInstanceFd);
        s_EngInstanceFd = -1;
    }
}

// ---- fatal errors and system information ----------------------------------------------

static const struct
{
    HRESULT Code;
    const char* pName;
} s_EngErrorNames[] = {
    {D3DERR_OUTOFVIDEOMEMORY, "Out of Video Memory"},
    {D3DERR_WRONGTEXTUREFORMAT, "Wrong Texture Format"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported Color Operation"},
    {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported Color Argument"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported Alpha Operation"},
    {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported Alpha Argument"},
    {D3DERR_TOOMANYOPERATIONS, "Too Many Operations"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "Conflicting Texture Filter"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "Unsupported Factor Value"},
    {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting Render State"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "Unsupported Texture Filter"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "Conflicting Texture Palette"},
    {D3DERR_DRIVERINTERNALERROR, "Driver Internal Error"},
    {D3DERR_NOTFOUND, "Not Found"},
    {D3DERR_MOREDATA, "More Data"},
    {D3DERR_DEVICELOST, "Device Lost"},
    {D3DERR_DEVICENOTRESET, "Device Not Reset"},
    {D3DERR_NOTAVAILABLE, "Not Available"},
    {D3DERR_INVALIDDEVICE, "Invalid Device"},
    {D3DERR_INVALIDCALL, "Invalid Call"},
    {D3DERR_DRIVERINVALIDCALL, "Driver Invalid Call"},
};

// Codes outside the table, E_FAIL among them, give null, and the callers then print the number
// instead.
const char* eng_GetD3DErrorName(HRESULT Code)
{
    for (const auto& Row : s_EngErrorNames)
        if (Row.Code == Code)
            return Row.pName;
    return nullptr;
}

// Processor probes: answered once from the processor's feature bits (an
// instruction the processor lacks would fault, which is what the answer avoids).
static s32 engcpu_Probe(s32 Which)
{
#if defined(__x86_64__) || defined(__i386__)
    u32 a = 0, b = 0, c = 0, d = 0;
    // CPUID leaf 1 reports MMX in EDX bit 23 and SSE in EDX bit 25. __get_cpuid returns 0 when the
    // processor does not have the leaf, which counts as "no".
    if (Which == 0 || Which == 1)
    {
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return 0;
        return Which == 0 ? ((d >> 23) & 1) : ((d >> 25) & 1);
    }
    // In the extended leaf, ECX bit 8 stands for the prefetch instructions alone and EDX bit 31
    // for 3DNow! as a whole, which includes them, so either bit is enough.
    if (!__get_cpuid(0x80000001u, &a, &b, &c, &d))
        return 0;
    return ((c >> 8) & 1) | ((d >> 31) & 1);
#else
    (void)Which;
    return 0;
#endif
}

// -1 means not probed yet; afterwards the entry holds 0 or 1. The index is the Which of
// engcpu_Probe, 0 to 2, and is not range-checked.
static s32 s_EngCpuAnswers[3] = {-1, -1, -1};

static bool engcpu_Answer(s32 Which)
{
    if (s_EngCpuAnswers[Which] < 0)
        s_EngCpuAnswers[Which] = engcpu_Probe(Which) ? 1 : 0;
    return s_EngCpuAnswers[Which] != 0;
}

bool eng_HasMMX()
{
    return engcpu_Answer(0);
}
bool eng_HasSSE()
{
    return engcpu_Answer(1);
}
bool eng_Has3DNowPrefetch()
{
    return engcpu_Answer(2);
}

// Describes as much as start-up has reached and stops at the first thing missing, the Direct3D
// object or the device. That lets eng_FatalError call it at any stage, before a window or device
// exists.
qstring eng_GetSystemInfo()
{
    eng_state& E = g_EngState;
    qstring Text;
    if (!eng_HasMMX())
        Text.AddFormat("MMX Is not present. The Dumkin will not run or will run very poorly.\n");
    Text.AddFormat("%s", eng_HasSSE() ? "SSE Instructions detected.\n" : "SSE IS NOT PRESENT. THE DUMKIN MAY PERFORM POORLY.\n");
    if (!E.pD3D)
    {
        Text.AddFormat("Direct3D 8 is not installed or is corrupted.\n");
        return Text;
    }
    if (E.AdapterId.Description[0])
    {
        Text.AddFormat("%s\n", E.AdapterId.Description);
        Text.AddFormat("Driver Filename\t%s\n", E.AdapterId.Driver);
        Text.AddFormat("Vendor\t0x%04X\n", E.AdapterId.VendorId);
        Text.AddFormat("Device\t0x%08X\n", E.AdapterId.DeviceId);
        Text.AddFormat("Driver\t0x%08X %08X\n\n", E.AdapterId.DriverVersionHighPart, E.AdapterId.DriverVersionLowPart);
    }
    if (E.ActiveFlags.GetCount() > 0)
    {
        Text.AddFormat("Performance Flags detected:\n");
        for (s32 i = 0; i < E.ActiveFlags.GetCount(); i++)
            Text.AddFormat("%s\n", E.ActiveFlags[i].Name);
        Text.AddFormat("\n");
    }
    if (!E.pd3dDevice)
    {
        Text.AddFormat("Direct3D Device not initialized.\n");
        return Text;
    }
    // DeviceVP is chosen in eng_CreateDevice: 1 is hardware, 2 mixed, 3 software. The 0 set while
    // parsing the command line prints nothing.
    if (E.DeviceVP == 3)
        Text.AddFormat("SOFTWARE VERTEX PROCESSING\n\nTHIS CARD IS BELOW MINIMUM SPEC.\n");
    else if (E.DeviceVP == 1)
        Text.AddFormat("Hardware Vertex Processing\n");
    else if (E.DeviceVP == 2)
        Text.AddFormat("Mixed Vertex Processing\n");
    if (E.CreationFlags & ENG_CREATE_REFERENCE)
        Text.AddFormat("USING REFERENCE RASTERIZER\n");
    Text.AddFormat("%s", E.bHwTnL ? "Supports Hardware T&L\n" : "REQUIRES SOFTWARE T&L\n");
    Text.AddFormat("%s", E.bHwLights ? "Supports Hardware Lighting\n" : "REQUIRES SOFTWARE LIGHTING\n");
    Text.AddFormat("%s", E.bHwMaterialSource ? "Supports Hardware Dynamic+Static Lighting\n"
                                             : "REQUIRES SOFTWARE DYNAMIC+STATIC LIGHTING\n");
    return Text;
}

// Does not return, and callers rely on that by using their pointers straight after the check. Code
// 0 stands for a failure without a device result. E_FAIL has no name in the table, so it shows as
// Error code 80004005.
void eng_FatalError(HWND, const char* pMessage, HRESULT Code)
{
    qstring Info = eng_GetSystemInfo();
    qstring Text;
    if (Code != 0)
    {
        // There is no system text for a device result here: its name serves.
        const char* pName = eng_GetD3DErrorName(Code);
        if (pName)
            Text.Format("%s\n\n%s\nThe application will now exit.\n\n%s", pMessage, pName, Info.Get());
        else
            Text.Format("%s\n\nError code %08X\nThe application will now exit.\n\n%s", pMessage, (u32)Code, Info.Get());
    }
    else
        Text.Format("%s\nThe application will now exit.\n\n%s", pMessage, Info.Get());
    eng_FatalExit(Text.Get());
}

void eng_FatalExit(const char* pText)
{
    // The message comes first, while the display layer is still running. _exit skips exit handlers
    // and static destructors, so the open streams are flushed by hand just before it; the window
    // and device are not taken down.
    q_MessageBox("Dumkin Error", pText, Q_MB_OK | Q_MB_ICONERROR);
    eng_RestoreGammaRamp();
    fflush(nullptr);
    _exit(1);
}

// ---- windows -------------------------------------------------------------------------

static void engwnd_ReadWorkArea()
{
    eng_state& E = g_EngState;
    RECT Work = {}, Bounds = {};
    if (!gldisplay_GetWorkArea(E.Adapter, &Work) || !gldisplay_GetBounds(E.Adapter, &Bounds))
        eng_FatalError(nullptr, qfs("GetMonitorInfo failed for adapter %d.", E.Adapter), E_FAIL);
    // The work area later caps the size of a windowed back buffer in eng_ChooseBufferFormats. The
    // corner of the full bounds places the full-screen window, so a display to the right of one
    // 1920 wide would typically start at 1920.
    E.WorkWidth = Work.right - Work.left;
    E.WorkHeight = Work.bottom - Work.top;
    E.FullscreenLeft = Bounds.left;
    E.FullscreenTop = Bounds.top;
    E.MinWidth = ENG_MIN_WIDTH;
    E.MinHeight = ENG_MIN_HEIGHT;
}

static void engwnd_RefreshClientRect()
{
    eng_state& E = g_EngState;
    if (E.Window)
        gldisplay_GetWindowRect(E.Window, &E.ClientRect);
}

// Returns a valid window or ends the program. The display layer has to be started before the work
// area can be read, and bOwnWindow is what makes eng_WndProc enforce the minimum size. The handle
// goes into E.Window here; eng_InitDevice adds it to the window table later.
HWND eng_CreateMainWindow(s32 Width, s32 Height)
{
    eng_state& E = g_EngState;
    E.bOwnWindow = 1;
    if (!gldisplay_Init())
        eng_FatalError(nullptr, qfs("GetMonitorInfo failed for adapter %d.", E.Adapter), E_FAIL);
    E.WindowedStyle = GLDISPLAY_RESIZABLE;
    E.WindowedExStyle = 0;
    E.FullscreenStyle = GLDISPLAY_FULLSCREEN | GLDISPLAY_BORDERLESS;
    E.FullscreenExStyle = 0;
    // Sets FullscreenLeft and FullscreenTop, which the position below needs, so it cannot move
    // down.
    engwnd_ReadWorkArea();

    RECT Work = {};
    gldisplay_GetWorkArea(E.Adapter, &Work);
    s32 X = E.Params.Windowed ? Work.left : E.FullscreenLeft;
    s32 Y = E.Params.Windowed ? Work.top : E.FullscreenTop;
    E.WindowedLeft = Work.left;
    E.WindowedTop = Work.top;
    u32 Flags = E.Params.Windowed ? E.WindowedStyle : E.FullscreenStyle;
    HWND hWnd = gldisplay_CreateWindow("The Dumkin", X, Y, Width, Height, Flags);
    if (!hWnd)
        eng_FatalError(nullptr, "CreateWindow failed.", E_FAIL);
    E.Window = hWnd;
    // The activation the window starts with (the first activation message).
    E.Activation = gldisplay_GetActivation(hWnd);
    engwnd_RefreshClientRect();
    return hWnd;
}

// With no window yet, this brings up the whole engine through eng_InitDevice and returns 0;
// hParent and bStartBase matter only then. Later calls add plain windows that share the one
// device, and return their index, or -1 when the table is full or the window cannot be made.
s32 eng_CreateWindow(HWND hParent, s32 Width, s32 Height, s32 bStartBase)
{
    eng_state& E = g_EngState;
    if (E.WindowCount == 0)
    {
        eng_InitDevice(hParent, Width, Height, bStartBase);
        return 0;
    }
    if (E.WindowCount >= ENG_MAX_WINDOWS)
        return -1;
    // A negative size means "as large as the back buffer". Zero is passed on as it is, unlike in
    // eng_InitDevice, where zero also selects the default size.
    if (Width < 0 || Height < 0)
    {
        Width = (s32)E.Params.BackBufferWidth;
        Height = (s32)E.Params.BackBufferHeight;
    }
    HWND hWnd = gldisplay_CreateWindow("", -1, -1, Width, Height, GLDISPLAY_RESIZABLE);
    if (!hWnd)
        return -1;
    // The count goes up only once the window exists, so a failed creation leaves no empty slot in
    // the table.
    s32 Index = (s32)E.WindowCount++;
    E.Windows[Index] = hWnd;
    eng_SetupWindow(hWnd);
    return Index;
}

void eng_SetupWindow(HWND hWnd)
{
    eng_state& E = g_EngState;
    // Gives the viewport the window's client area and the full depth range. In full screen, or
    // before there is a device, the viewport is left alone.
    if (E.Params.Windowed && E.pd3dDevice)
    {
        s32 W = 0, H = 0;
        gldisplay_GetClientSize(hWnd, &W, &H);
        D3DVIEWPORT8 Vp = {0, 0, (u32)W, (u32)H, 0.0f, 1.0f};
        E.pd3dDevice->SetViewport(&Vp);
    }
    engwnd_RefreshClientRect();
    gldisplay_ShowWindow(hWnd, true);
}

// An index outside the table keeps the current selection. ClientRect is a cached copy for
// E.Window, so it has to be refreshed whenever that changes.
void eng_SelectWindow(s32 Index)
{
    eng_state& E = g_EngState;
    if (Index < 0 || Index >= (s32)E.WindowCount)
        return;
    E.Window = E.Windows[Index];
    E.CurrentWindow = Index;
    engwnd_RefreshClientRect();
}

s32 eng_GetCurrentWindowIndex()
{
    return g_EngState.CurrentWindow;
}

HWND eng_GetWindowByIndex(s32 Index)
{
    eng_state& E = g_EngState;
    // -1 asks for the current window. CurrentWindow also starts at -1, so the value of
    // eng_GetCurrentWindowIndex can be passed here even before any eng_SelectWindow.
    if (Index == -1)
        return E.Window;
    if (Index < 0 || Index >= (s32)E.WindowCount)
        return nullptr;
    return E.Windows[Index];
}

HWND eng_GetWindow()
{
    return g_EngState.Window;
}
// Activation has three levels, set by eng_WndProc: 0 minimized, 1 visible without the focus, 2
// with the focus. A window can therefore be visible and not active.
bool eng_IsWindowActive()
{
    return g_EngState.Activation == 2;
}
bool eng_IsWindowVisible()
{
    return g_EngState.Activation != 0;
}
// bDeviceReady serves as the open flag: eng_InitDevice sets it, a close or quit event clears it,
// and so does the shutdown.
bool eng_IsWindowClosed()
{
    return g_EngState.bDeviceReady == 0;
}
void eng_SetDropFileCallback(eng_drop_fn Callback)
{
    g_EngState.DropCallback = Callback;
}
// Call this after the device is up, because eng_InitDevice switches the toggle off again.
void eng_SetWindowToggle(s32 bEnabled)
{
    g_EngState.bToggleEnabled = bEnabled;
}

void eng_KeyUp(s32 Key)
{
    if (Key == ENG_KEY_F9 && g_EngState.bToggleEnabled)
        ToggleWindowed();
}

void eng_WndProc(const gldisplay_event* pEvent)
{
    eng_state& E = g_EngState;
    if (!pEvent)
        return;
    // An event that arrives while no window is recorded makes its own window the current one.
    if (!E.Window && pEvent->hWnd)
        E.Window = pEvent->hWnd;

    switch (pEvent->Type)
    {
    case GLDISPLAY_EVENT_QUIT:
    case GLDISPLAY_EVENT_CLOSE:
        // The window stays until eng_Kill has released the device on it; the
        // game's loops end on eng_IsWindowClosed.
        if (pEvent->hWnd)
            gldisplay_ShowWindow(pEvent->hWnd, false);
        E.bDeviceReady = 0;
        break;
    case GLDISPLAY_EVENT_RESIZED:
    {
        s32 W = pEvent->Width, H = pEvent->Height;
        // A window pulled to 500 x 700 is set back to 640 x 700 with its top left corner kept.
        // Sizes of zero are left out, so a window without a client area is not blown up to the
        // minimum.
        if (E.bOwnWindow && E.Params.Windowed && (W < E.MinWidth || H < E.MinHeight) && W > 0 && H > 0)
        {
            // The window is never tracked below the minimum client size.
            W = engx_Max(W, E.MinWidth);
            H = engx_Max(H, E.MinHeight);
            RECT Rc = {};
            gldisplay_GetWindowRect(pEvent->hWnd, &Rc);
            gldisplay_SetWindowRect(pEvent->hWnd, Rc.left, Rc.top, W, H);
        }
        if (E.pd3dDevice && W != 0 && H != 0 && E.Activation != 0 && (u32)W != E.Params.BackBufferWidth &&
            (u32)H != E.Params.BackBufferHeight)
        {
            q_DebugMsg("Resizing window\n");
            // The device is not reset inside the event handler. The new size waits in
            // PendingParams, and Params goes on describing the device as it is now.
            E.PendingParams = E.Params;
            E.PendingParams.BackBufferWidth = (u32)W;
            E.PendingParams.BackBufferHeight = (u32)H;
            E.bResetPending = 1;
        }
        break;
    }
    case GLDISPLAY_EVENT_MINIMIZED:
        // Input state is dropped at every change of focus: the release of a key held during the
        // change may go to another window, and the key would then seem to stay down.
        input_ClearState();
        q_DebugMsg("WM_ACTIVATE: hWnd:%08X lParam:%08X, wParam:%08X\n", (u32)(uintptr_t)pEvent->hWnd, 0u, 0u);
        E.Activation = 0;
        gldisplay_SetCursorClip(pEvent->hWnd, false);
        q_DebugMsg("Minimized\n");
        break;
    case GLDISPLAY_EVENT_RESTORED:
    case GLDISPLAY_EVENT_FOCUS_GAINED:
        input_ClearState();
        q_DebugMsg("WM_ACTIVATE: hWnd:%08X lParam:%08X, wParam:%08X\n", (u32)(uintptr_t)pEvent->hWnd, 0u, 1u);
        // The cursor clip is not renewed here; the next mouse move does it through
        // eng_UpdateCursorClip.
        E.Activation = 2;
        q_DebugMsg("Active\n");
        break;
    case GLDISPLAY_EVENT_FOCUS_LOST:
        input_ClearState();
        q_DebugMsg("WM_ACTIVATE: hWnd:%08X lParam:%08X, wParam:%08X\n", (u32)(uintptr_t)pEvent->hWnd, 0u, 0u);
        E.Activation = 1;
        gldisplay_SetCursorClip(pEvent->hWnd, false);
        q_DebugMsg("Inactive\n");
        break;
    case GLDISPLAY_EVENT_MOUSE_MOVE:
        E.MouseClientX = pEvent->X;
        E.MouseClientY = pEvent->Y;
        eng_UpdateCursorClip();
        E.LastMouseMove = q_GetTime();
        break;
    case GLDISPLAY_EVENT_MOUSE_BUTTON:
        if (pEvent->Button == 0)
            E.bLeftDown = pEvent->bDown ? 1 : 0;
        else if (pEvent->Button == 1)
            E.bRightDown = pEvent->bDown ? 1 : 0;
        else if (pEvent->Button == 2)
            E.bMiddleDown = pEvent->bDown ? 1 : 0;
        break;
    case GLDISPLAY_EVENT_MOUSE_WHEEL:
        // Added up rather than stored, since one pump can deliver several wheel events and each
        // has to count.
        E.WheelStep += pEvent->Wheel;
        break;
    case GLDISPLAY_EVENT_DROP_FILE:
        // The callback gets the window's index in the table, 0 for the main window. Drops on a
        // window that is not in the table are ignored.
        if (E.DropCallback)
            for (u32 i = 0; i < E.WindowCount; i++)
                if (E.Windows[i] == pEvent->hWnd)
                    E.DropCallback(pEvent->Text, (s32)i);
        break;
    default:
        break;
    }
}

void eng_PumpMessages()
{
    // Empties the queue in one call. When several resizes are waiting, each accepted one
    // overwrites PendingParams, so only the last is left pending.
    gldisplay_event Event;
    while (gldisplay_PollEvent(&Event))
        eng_WndProc(&Event);
}

// ---- formats and device ------------------------------------------------------------

bool eng_TryBackBufferFormat(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, D3DFORMAT BackFormat)
{
    eng_state& E = g_EngState;
    if (FAILED(E.pD3D->CheckDeviceType((u32)E.Adapter, D3DDEVTYPE_HAL, AdapterFormat, BackFormat, pParams->Windowed)))
        return false;
    // Written only on success, so a refused format leaves pParams as it was. eng_TryDepthFormat
    // reads this field for its match test, which is why the back buffer has to be settled first.
    pParams->BackBufferFormat = BackFormat;
    q_DebugMsg("Setting back buffer format to %08x\n", (u32)BackFormat);
    return true;
}

bool eng_TryDepthFormat(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, D3DFORMAT DepthFormat)
{
    eng_state& E = g_EngState;
    if (FAILED(E.pD3D->CheckDeviceFormat((u32)E.Adapter, D3DDEVTYPE_HAL, AdapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, DepthFormat)))
        return false;
    // A depth format the card supports may still not work with the chosen back buffer, so the pair
    // is tested as well.
    if (FAILED(E.pD3D->CheckDepthStencilMatch((u32)E.Adapter, D3DDEVTYPE_HAL, AdapterFormat, pParams->BackBufferFormat,
                                              DepthFormat)))
        return false;
    pParams->AutoDepthStencilFormat = DepthFormat;
    // Only the formats with eight or four stencil bits count. D15S1 has a single bit and is
    // reported as having no stencil.
    E.bHasStencil = (DepthFormat == D3DFMT_D24S8 || DepthFormat == D3DFMT_D24X4S4) ? 1 : 0;
    return true;
}

// Error texts of the format choice stay valid until the next choice.
static char s_EngFormatError[160];

// Returns null on success, else the error text. Both lists are in order of preference and the
// first accepted entry wins. When only the depth search fails, pParams already holds the new back
// buffer format. E.Caps must be filled before the call.
const char* eng_ChooseBufferFormats(D3DPRESENT_PARAMETERS* pParams, D3DFORMAT AdapterFormat, s32 Width, s32 Height)
{
    eng_state& E = g_EngState;
    static const D3DFORMAT s_Many[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,
                                       D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    static const D3DFORMAT s_Few[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    const D3DFORMAT* pList = s_Many;
    s32 nList = 6;
    // Cards with fewer than four simultaneous textures get the short list, in which every format
    // has an alpha channel. The long list also allows formats without one.
    if (E.Caps.MaxSimultaneousTextures < 4)
    {
        pList = s_Few;
        nList = 3;
    }
    bool bFound = false;
    for (s32 i = 0; i < nList && !bFound; i++)
        bFound = eng_TryBackBufferFormat(pParams, AdapterFormat, pList[i]);
    if (!bFound)
    {
        q_sprintf(s_EngFormatError, sizeof(s_EngFormatError),
                  "Couldn't find a back buffer format with destination alpha (front buffer format %d).",
                  (s32)AdapterFormat);
        return s_EngFormatError;
    }

    // The two formats that count as stencil formats must stay in front: with ENG_CREATE_NO_STENCIL
    // the loop skips entries 0 and 1 by position, not by format.
    static const D3DFORMAT s_Depths[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                         D3DFMT_D24X8, D3DFMT_D16,     D3DFMT_D15S1};
    bFound = false;
    E.bHasStencil = 0;
    for (s32 i = 0; i < 6 && !bFound; i++)
    {
        if (i < 2 && (E.CreationFlags & ENG_CREATE_NO_STENCIL))
            continue;
        bFound = eng_TryDepthFormat(pParams, AdapterFormat, s_Depths[i]);
    }
    if (!bFound)
    {
        q_sprintf(s_EngFormatError, sizeof(s_EngFormatError),
                  "Couldn't find a depth format with stencil (front buffer format %d).", (s32)AdapterFormat);
        return s_EngFormatError;
    }

    pParams->EnableAutoDepthStencil = 1;
    pParams->SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (pParams->Windowed)
    {
        pParams->BackBufferCount = 1;
        // A request for 1920 x 1080 on a work area of 1920 x 1040 becomes 1920 x 1040. A work area
        // of zero sets no limit.
        pParams->BackBufferWidth = (u32)(E.WorkWidth > 0 ? engx_Min(Width, E.WorkWidth) : Width);
        pParams->BackBufferHeight = (u32)(E.WorkHeight > 0 ? engx_Min(Height, E.WorkHeight) : Height);
    }
    else
    {
        pParams->BackBufferWidth = (u32)Width;
        pParams->BackBufferHeight = (u32)Height;
        pParams->Windowed = 0;
    }
    if (E.CreationFlags & ENG_CREATE_LOCKABLE)
        pParams->Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Records the display format that was accepted, which differs from the real desktop format
    // when eng_ChooseFormats had to fall back to X8R8G8B8.
    E.DesktopMode.Format = AdapterFormat;
    return nullptr;
}

// Tries up to three set-ups: windowed in the desktop format, then full screen in the desktop
// format if no colour depth is set, then full screen in X8R8G8B8. If the windowed try fails,
// Windowed is cleared, so the caller can end up in full screen without having asked for it. Null
// means success.
const char* eng_ChooseFormats(s32 DesktopDepth, s32 Width, s32 Height)
{
    eng_state& E = g_EngState;
    D3DFORMAT Desktop = E.DesktopMode.Format;
    if (E.Params.Windowed)
    {
        if (!eng_ChooseBufferFormats(&E.Params, Desktop, Width, Height))
        {
            E.ColorDepth = DesktopDepth;
            return nullptr;
        }
        E.Params.Windowed = 0;
    }
    if (E.ColorDepth == 0 && !eng_ChooseBufferFormats(&E.Params, Desktop, Width, Height))
    {
        E.ColorDepth = DesktopDepth;
        return nullptr;
    }
    return eng_ChooseBufferFormats(&E.Params, D3DFMT_X8R8G8B8, Width, Height);
}

// Bits per pixel of a desktop format; a 24-bit desktop with a padding byte counts as 32.
static s32 engdev_DesktopDepth(D3DFORMAT Format)
{
    switch (Format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        return 32;
    default:
        return 16;
    }
}

// On return E.pd3dDevice is valid, because each failure that would prevent it ends in
// eng_FatalError. The steps build on each other: adapter identity, desktop mode, capabilities,
// formats, vertex processing, device. What only a live device can tell is read again afterwards.
void eng_CreateDevice(HWND hWnd, s32 Width, s32 Height)
{
    eng_state& E = g_EngState;
    HRESULT hr = E.pD3D->GetAdapterIdentifier((u32)E.Adapter, 0, &E.AdapterId);
    if (FAILED(hr))
        eng_FatalError(hWnd,
                       qfs("GetAdapterIdentifier failed for adapter %d. Perhaps you specified an invalid adapter?",
                           E.Adapter),
                       hr);

    eng_LoadScalabilityDatabase();

    hr = E.pD3D->GetAdapterDisplayMode((u32)E.Adapter, &E.DesktopMode);
    if (FAILED(hr))
        eng_FatalError(hWnd, qfs("GetAdapterDisplayMode failed for adapter %d.", E.Adapter), hr);
    engwnd_ReadWorkArea();

    s32 Depth = engdev_DesktopDepth(E.DesktopMode.Format);
    // A window has to share the desktop's format, so a 16-bit desktop forces full screen, where a
    // 32-bit mode can be set.
    if (Depth < 32)
    {
        E.Params.Windowed = 0;
        Depth = 32;
    }

    // The result of the call is not checked, but the zeroed record covers a failure: its texture
    // counts of 0 lead to the multitexturing message below.
    D3DCAPS8 Hw = {};
    E.pD3D->GetDeviceCaps((u32)E.Adapter, D3DDEVTYPE_HAL, &Hw);
    // Must precede eng_ChooseFormats, which picks its format list by
    // E.Caps.MaxSimultaneousTextures.
    E.Caps = Hw;
    if (Hw.MaxSimultaneousTextures < 2 || Hw.MaxTextureBlendStages < 3)
        eng_FatalError(hWnd, "You need a video card which supports multitexturing to run The Dumkin.", 0);

    const char* pError = eng_ChooseFormats(Depth, Width, Height);
    if (pError)
        eng_FatalError(hWnd, pError, 0);

    E.bHwTnL = (Hw.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;
    E.bHwLights = Hw.MaxActiveLights > 0 ? 1 : 0;
    E.bHwMaterialSource = (Hw.VertexProcessingCaps & D3DVTXPCAPS_MATERIALSOURCE7) ? 1 : 0;
    // Software processing is the fallback. Hardware needs both transform support and at least one
    // light; the material source capability then decides between pure hardware and mixed. A card
    // with transform and 8 lights but without that capability gets DeviceVP 2.
    u32 Behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    E.DeviceVP = 3;
    if (E.bHwTnL && E.bHwLights)
    {
        E.DeviceVP = E.bHwMaterialSource ? 1 : 2;
        Behavior = E.bHwMaterialSource ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_MIXED_VERTEXPROCESSING;
    }

    E.Params.hDeviceWindow = hWnd;
    D3DDEVTYPE Type = (E.CreationFlags & ENG_CREATE_REFERENCE) ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    hr = E.pD3D->CreateDevice((u32)E.Adapter, Type, hWnd, Behavior, &E.Params, &E.pd3dDevice);
    if (FAILED(hr) || !E.pd3dDevice)
    {
        E.pd3dDevice = nullptr;
        // The next start then uses settings every card takes.
        eng_SetDefaultDisplaySettings();
        // Has to happen before the error report, which does not return.
        eng_SaveDisplaySettings();
        eng_FatalError(hWnd, "CreateDevice failed.", FAILED(hr) ? hr : E_FAIL);
    }

    // The renderer's own names and ids are known once its context exists: when
    // they tell more than before, the database is matched against them again.
    D3DADAPTER_IDENTIFIER8 Id = {};
    // Compares the raw bytes of the two records. A difference that means nothing costs no more
    // than loading the database a second time.
    if (SUCCEEDED(E.pD3D->GetAdapterIdentifier((u32)E.Adapter, 0, &Id)) && memcmp(&Id, &E.AdapterId, sizeof(Id)) != 0)
    {
        E.AdapterId = Id;
        eng_LoadScalabilityDatabase();
    }

    // From here E.Caps describes the created device. Until now it held the capabilities of the
    // hardware type, which can differ when the reference rasterizer is in use.
    E.pd3dDevice->GetDeviceCaps(&E.Caps);
    E.pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 0);
    // VPMode is the mode in use now, as opposed to what the device can do. It starts as hardware
    // and changes to 3 below for a software-only device.
    E.VPMode = 1;

    if (E.bShowInfo)
        q_MessageBox("Dumkin Display Information", eng_GetSystemInfo().Get(), Q_MB_OK | Q_MB_ICONINFORMATION);
    if (E.DeviceVP == 3)
    {
        q_MessageBox("Dumkin Message",
                     "Your video card doesn't support a feature required to accelerate transform or lighting.\n'The "
                     "Dumkin' may run slowly.",
                     Q_MB_OK | Q_MB_ICONWARNING);
        E.VPMode = 3;
    }

    engwnd_RefreshClientRect();
    if (E.Params.BackBufferWidth != 0 && E.Activation != 0)
    {
        D3DVIEWPORT8 Vp = {0, 0, E.Params.BackBufferWidth, E.Params.BackBufferHeight, 0.0f, 1.0f};
        E.pd3dDevice->SetViewport(&Vp);
    }
    gldisplay_ShowWindow(hWnd, true);

    // Read before eng_SetGamma changes anything, so StartupRamp holds the ramp that was found at
    // start-up.
    E.pd3dDevice->GetGammaRamp(&E.StartupRamp);
    // Ramp entries are 16 bits wide. If all 768 values lie below 256 they are taken as 8-bit
    // values and multiplied by 257, which maps 0 to 0, 128 to 32896 and 255 to exactly 65535. One
    // larger value leaves the whole ramp unscaled.
    bool bEightBit = true;
    for (s32 i = 0; i < 256 && bEightBit; i++)
        bEightBit = E.StartupRamp.red[i] < 256 && E.StartupRamp.green[i] < 256 && E.StartupRamp.blue[i] < 256;
    if (bEightBit)
        for (s32 i = 0; i < 256; i++)
        {
            E.StartupRamp.red[i] = (u16)(E.StartupRamp.red[i] * 257);
            E.StartupRamp.green[i] = (u16)(E.StartupRamp.green[i] * 257);
            E.StartupRamp.blue[i] = (u16)(E.StartupRamp.blue[i] * 257);
        }
    // A gamma of zero or less counts as not set and becomes 1.0.
    eng_SetGamma(E.Gamma > 0.0f ? E.Gamma : 1.0f);
    // Single-precision x87 mode has no meaning here: floats go through SSE.
}

static void engdev_SetInitialStates()
{
    // Needs a live device, as the pointer is not checked. Only texture stage 0 gets filters and
    // wrapping here; the other stages keep what they have.
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    pDev->SetRenderState(D3DRS_DITHERENABLE, 1);
    pDev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    pDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    pDev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Ordinary transparency: the source is weighted by its alpha and the target by one minus it,
    // so an alpha of 0.25 shows a quarter of the new colour over three quarters of the old.
    pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    pDev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    pDev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    pDev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    pDev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    eng_SetAmbient(0xFF000000u);
    pDev->SetRenderState(D3DRS_LIGHTING, 0);
}

void eng_InitDevice(HWND hParent, s32 Width, s32 Height, s32 bStartBase)
{
    eng_state& E = g_EngState;
    if (bStartBase && q_IsInitialized() == 0)
        q_Init();
    // Slot 0 is counted now and filled only after the device is created. CurrentWindow -1 says
    // that no window has been selected by index yet.
    E.WindowCount = 1;
    E.CurrentWindow = -1;
    E.MouseWindow = 0;
    smem_Init(2 * 1024 * 1024);

    E.pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!E.pD3D)
        eng_FatalError(nullptr, "Failed to create Direct3D Object. Make sure you have DirectX 8.1 or later installed.", 0);

    if (hParent)
    {
        // Windows of other programs cannot be entered here: the render window
        // becomes a window of its own, always windowed.
        q_DebugMsg("eng_InitDevice: a parent window is not supported; using a window of its own\n");
        E.Params.Windowed = 1;
    }
    // One side that is not positive discards both, so 800 x 0 gives 640 x 480 rather than 800 x
    // 480.
    if (Width <= 0 || Height <= 0)
    {
        Width = ENG_MIN_WIDTH;
        Height = ENG_MIN_HEIGHT;
    }
    HWND hWnd = eng_CreateMainWindow(Width, Height);
    eng_CreateDevice(hWnd, Width, Height);
    E.Windows[0] = hWnd;
    gldisplay_ShowWindow(hWnd, true);

    s32 W = 0, H = 0;
    // The size is asked for again instead of using Width and Height, since the format choice may
    // have cut the back buffer to the work area.
    eng_GetRes(&W, &H);
    text_Init();
    text_SetGrid(W, H, 0, 0, 7, 12, 8);
    text_SetRenderHooks(text_BeginRender, eng_DrawText);

    input_Init(hWnd);
    vram_Init();
    draw_Init();

    // Set only after the device, text, input, video memory and drawing are up, because
    // eng_IsWindowClosed reads this flag.
    E.bDeviceReady = 1;
    engdev_SetInitialStates();

    eng_UpdateMouse();
    E.LastMouseMove = q_GetTime();
    E.bCursorHidden = 0;

    eng_InitVertexCaches();
    // F9 does nothing until the game calls eng_SetWindowToggle.
    E.bToggleEnabled = 0;
    text_BeginFrame();
}

void eng_OpenDisplay()
{
    eng_state& E = g_EngState;
    // Nothing of the display is tried yet: the refusal says only what it is.
    if (!eng_AcquireInstanceLock())
        eng_FatalExit("The Dumkin is already running.\nThe application will now exit.");
    // The crash filter, sticky keys and the screen-saver switch have nothing
    // to restore here: the display layer gives the mouse back when the process ends.
    eng_LoadDisplaySettings();
    // The settings leave the size in Params. If either side is 0, no usable size is known and the
    // smallest window size is used.
    s32 W = (s32)E.Params.BackBufferWidth;
    s32 H = (s32)E.Params.BackBufferHeight;
    if (W == 0 || H == 0)
    {
        W = ENG_MIN_WIDTH;
        H = ENG_MIN_HEIGHT;
    }
    eng_InitDevice(nullptr, W, H, 1);
}

static void engdev_Shutdown(bool bStopDisplay)
{
    // Takes things down from the users to what they use: caches and subsystems, then the device,
    // the Direct3D object, the windows and the display layer. The lock goes last, so another copy
    // cannot start while this one still holds the display. Device, object and window pointers are
    // tested before use and cleared afterwards.
    eng_state& E = g_EngState;
    eng_KillVertexCaches();
    if (E.pd3dDevice)
        eng_ReleaseDevice();
    input_Kill();
    if (E.Window)
        gldisplay_SetCursorClip(E.Window, false);
    eng_ClearScalability();
    draw_Kill();
    vram_Kill();
    smem_Kill();
    text_Kill();
    if (E.pd3dDevice)
    {
        E.pd3dDevice->Release();
        E.pd3dDevice = nullptr;
    }
    if (E.pD3D)
    {
        E.pD3D->Release();
        E.pD3D = nullptr;
    }
    for (u32 i = 0; i < E.WindowCount; i++)
        if (E.Windows[i])
            gldisplay_DestroyWindow(E.Windows[i]);
    E.WindowCount = 0;
    E.Window = nullptr;
    E.bDeviceReady = 0;
    if (bStopDisplay)
        gldisplay_Kill();
    eng_ReleaseInstanceLock();
}

// Does not return. Unlike the _exit in eng_FatalExit, exit runs exit handlers and static
// destructors, and by then the device and windows are already gone.
void eng_Kill(s32 ExitStatus)
{
    engdev_Shutdown(true);
    fflush(nullptr);
    exit(ExitStatus);
}

// Stops only the base library; the window and device are the business of eng_Kill.
s32 eng_Exit()
{
    q_Kill();
    return 0;
}

void eng_ShutdownForTests()
{
    // The display layer stays started: stopping it unloads the GL driver,
    // whose own allocations would then show as leaks.
    engdev_Shutdown(false);
}

// ---- display modes and capabilities -------------------------------------------------

D3DDISPLAYMODE* eng_GetDisplayModes(s32* pCount)
{
    // The caller owns the returned q_malloc block. Null means no Direct3D object, no modes or no
    // memory, but a valid pointer can also come with a count of 0 when no mode passes the filter.
    eng_state& E = g_EngState;
    *pCount = 0;
    if (!E.pD3D)
        return nullptr;
    u32 n = E.pD3D->GetAdapterModeCount((u32)E.Adapter);
    if (n == 0)
        return nullptr;
    // Sized for all modes of the adapter, so the filtered list fits whatever is left out.
    D3DDISPLAYMODE* pModes = (D3DDISPLAYMODE*)q_malloc((s32)(n * sizeof(D3DDISPLAYMODE)));
    if (!pModes)
        return nullptr;
    for (u32 i = 0; i < n; i++)
    {
        D3DDISPLAYMODE M = {};
        if (FAILED(E.pD3D->EnumAdapterModes((u32)E.Adapter, i, &M)))
            continue;
        // Keeps 32-bit modes that are at least the smallest window size. MinWidth and MinHeight
        // are set by engwnd_ReadWorkArea, so the limit holds only after the window has been
        // created.
        if (M.Format == D3DFMT_X8R8G8B8 && (s32)M.Width >= E.MinWidth && (s32)M.Height >= E.MinHeight)
            pModes[(*pCount)++] = M;
    }
    return pModes;
}

// Display formats a back-buffer format is shown in: the alpha byte of a
// back buffer is no part of the display mode.
static D3DFORMAT engdev_DisplayFormat(D3DFORMAT Format)
{
    return Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : Format;
}

// Picks the mode whose pixel count is nearest by ratio, in the display format of the current back
// buffer. For 1000 x 700 (700000 pixels), 1024 x 768 scores 0.89 and 800 x 600 scores 0.69, so the
// first wins. The shape of the picture plays no part. Without a matching mode the size is left
// unchanged.
void eng_FindClosestDisplayMode(s32* pWidth, s32* pHeight)
{
    eng_state& E = g_EngState;
    if (!E.pD3D)
        return;
    D3DFORMAT Want = engdev_DisplayFormat(E.Params.BackBufferFormat);
    f64 Area = (f64)*pWidth * (f64)*pHeight;
    // Starts below zero so that even a ratio of 0, as for a requested area of 0, selects a mode.
    // Because the test below is strict, the first of several equal modes is kept.
    f64 Best = -1.0;
    s32 BestW = 0, BestH = 0;
    u32 n = E.pD3D->GetAdapterModeCount((u32)E.Adapter);
    for (u32 i = 0; i < n; i++)
    {
        D3DDISPLAYMODE M = {};
        if (FAILED(E.pD3D->EnumAdapterModes((u32)E.Adapter, i, &M)) || engdev_DisplayFormat(M.Format) != Want)
            continue;
        f64 ModeArea = (f64)M.Width * (f64)M.Height;
        f64 Lo = ModeArea < Area ? ModeArea : Area;
        f64 Hi = ModeArea < Area ? Area : ModeArea;
        f64 Ratio = Hi > 0.0 ? Lo / Hi : 0.0;
        if (Ratio > Best)
        {
            Best = Ratio;
            BestW = (s32)M.Width;
            BestH = (s32)M.Height;
        }
    }
    if (Best >= 0.0)
    {
        *pWidth = BestW;
        *pHeight = BestH;
    }
}

s32 eng_GetWidth()
{
    return (s32)g_EngState.Params.BackBufferWidth;
}
s32 eng_GetHeight()
{
    return (s32)g_EngState.Params.BackBufferHeight;
}
D3DFORMAT eng_GetBackBufferFormat()
{
    return g_EngState.Params.BackBufferFormat;
}
bool eng_IsWindowed()
{
    return g_EngState.Params.Windowed != 0;
}
// Tells what the device was created with (1 hardware, 2 mixed, 3 software);
// eng_GetVertexProcessingMode tells what is in use at the moment.
s32 eng_GetDeviceVertexProcessing()
{
    return g_EngState.DeviceVP;
}
s32 eng_GetVertexProcessingMode()
{
    return g_EngState.VPMode;
}

// Returns the previous mode so that the caller can put it back. Only a mixed device can switch; on
// others the call changes nothing. Mode 3 selects software, any other value hardware.
s32 eng_SetVertexProcessingMode(s32 Mode)
{
    eng_state& E = g_EngState;
    s32 Old = E.VPMode;
    if (E.DeviceVP == 2 && Mode != E.VPMode && E.pd3dDevice)
    {
        E.pd3dDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, Mode == 3 ? 1 : 0);
        E.VPMode = Mode;
    }
    return Old;
}

s32 eng_HasStencil()
{
    return g_EngState.bHasStencil;
}
// The flags are read while formats and device are chosen, so they have to be set before the first
// eng_CreateWindow or eng_OpenDisplay.
void eng_SetCreationFlags(u32 Flags)
{
    g_EngState.CreationFlags = Flags;
}

void eng_SetAmbient(u32 Color)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // Direct3D multiplies the ambient light by the material's ambient colour, so white lets Color
    // through unchanged. The whole current material is replaced, with its other colours at zero.
    D3DMATERIAL8 M = {};
    M.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    pDev->SetMaterial(&M);
    pDev->SetRenderState(D3DRS_AMBIENT, Color);
}

void eng_SetDirectionalLight(s32 Index, const vector3& Direction, u32 Color)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev || Index < 0)
        return;
    D3DLIGHT8 L = {};
    L.Type = D3DLIGHT_DIRECTIONAL;
    // Splits an ARGB colour into fractions: 0xFFFF8000 gives red 1.0, green 0.502, blue 0 and
    // alpha 1.0.
    f32 R = ((Color >> 16) & 0xFF) / 255.0f, G = ((Color >> 8) & 0xFF) / 255.0f, B = (Color & 0xFF) / 255.0f;
    f32 A = ((Color >> 24) & 0xFF) / 255.0f;
    L.Diffuse = {R, G, B, A};
    L.Specular = {R, G, B, A};
    // Callers pass the direction towards the light, while Direct3D wants the way the light
    // travels: (0, 1, 0) becomes (0, -1, 0).
    L.Direction = {-Direction.x, -Direction.y, -Direction.z};
    pDev->SetLight((u32)Index, &L);
    pDev->LightEnable((u32)Index, 1);
}

// Returns 0, which reads as success, unless /validate was given and a device exists.
HRESULT eng_ValidateDevice()
{
    eng_state& E = g_EngState;
    if (!E.bValidate || !E.pd3dDevice)
        return 0;
    u32 Passes = 0;
    HRESULT hr = E.pd3dDevice->ValidateDevice(&Passes);
    if (FAILED(hr))
    {
        const char* pName = eng_GetD3DErrorName(hr);
        if (pName)
            q_DebugMsg("%s\n", pName);
        else
            q_DebugMsg("Unknown D3D Error %08X\n", (u32)hr);
        // Validation turns itself off after the first failure, so a state that keeps failing is
        // logged once instead of at every call.
        E.bValidate = 0;
    }
    return hr;
}

// ---- view slots ---------------------------------------------------------------------

void eng_SetView(const view& View, s32 Slot)
{
    if (Slot < 0 || Slot >= ENG_MAX_VIEWS)
        return;
    // The view is rebuilt at the same address, so pointers to this slot in pActiveViews stay
    // usable and show the new view without another activation.
    view* p = &g_EngState.Views[Slot];
    p->~view();
    new (p) view(View); // the whole record, cached matrices and planes included
}

// Appends to the list, so views are kept in order of activation: slot 2 and then slot 0 gives the
// list 2, 0 and the mask 5. The mask test admits a slot only once, which keeps ActiveCount within
// ENG_MAX_VIEWS.
void eng_ActivateView(s32 Slot)
{
    eng_state& E = g_EngState;
    if (Slot < 0 || Slot >= ENG_MAX_VIEWS || (E.ActiveMask & (1u << Slot)))
        return;
    E.pActiveViews[E.ActiveCount++] = &E.Views[Slot];
    E.ActiveMask |= 1u << Slot;
}

void eng_DeactivateView(s32 Slot)
{
    eng_state& E = g_EngState;
    if (Slot < 0 || Slot >= ENG_MAX_VIEWS || !(E.ActiveMask & (1u << Slot)))
        return;
    // Closes the gap in place and keeps the order of the rest: removing slot 0 from 2, 0, 3 leaves
    // 2, 3 and takes the mask from 13 to 12. The mask has to change along with the list, or the
    // slot could not be activated again.
    s32 j = 0;
    for (s32 i = 0; i < E.ActiveCount; i++)
        if (E.pActiveViews[i] != &E.Views[Slot])
            E.pActiveViews[j++] = E.pActiveViews[i];
    E.ActiveCount = j;
    E.ActiveMask &= ~(1u << Slot);
}

// Returns the slot's own storage whether or not it is active; changes made through the pointer
// affect the stored view.
view* eng_GetView(s32 Slot)
{
    if (Slot < 0 || Slot >= ENG_MAX_VIEWS)
        return nullptr;
    return &g_EngState.Views[Slot];
}

s32 eng_GetActiveViewCount()
{
    return g_EngState.ActiveCount;
}

// Index is a position in the order of activation, not a slot number. Positions shift when an
// earlier view is deactivated.
view* eng_GetActiveView(s32 Index)
{
    eng_state& E = g_EngState;
    if (Index < 0 || Index >= E.ActiveCount)
        return nullptr;
    return E.pActiveViews[Index];
}

u32 eng_GetActiveViewMask()
{
    return g_EngState.ActiveMask;
}
