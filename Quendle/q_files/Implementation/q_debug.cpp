// Debug output, log file, runtime-failure reports, the error reporter and
// message boxes. Output goes through replaceable hooks so the platform layer
// and tests can take it over.
#include "q_debug.h"

#include "q_file.h"
#include "q_memory.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>

static std::atomic<s32> s_bDebugMute{0};

static void q_DefaultDebugSink(const char* pText)
{
    std::fputs(pText, stderr);
}

static std::atomic<q_debug_sink_fn> s_DebugSink{&q_DefaultDebugSink};

// NULL selects the default, so the stored pointer is never NULL and can be called unchecked. The
// log, failure and message box hooks below keep the same rule.
void q_SetDebugSink(q_debug_sink_fn pSink) { s_DebugSink.store(pSink ? pSink : &q_DefaultDebugSink); }
q_debug_sink_fn q_GetDebugSink() { return s_DebugSink.load(); }

// Formats into a stack buffer, or a heap block for long texts, and hands the
// text to Out.
template <class OUT>
static void q_DebugFormat(const char* pFormat, va_list Args, OUT Out)
{
    char Local[512];
    va_list Copy;
    // A vsnprintf call uses up the list it reads, and the second pass needs it from the start, so
    // the measuring pass gets the copy.
    va_copy(Copy, Args);
    int Len = std::vsnprintf(Local, sizeof(Local), pFormat ? pFormat : "(NULL)", Copy);
    va_end(Copy);
    if (Len < 0)
        return;
    // Len leaves out the terminating zero: 511 characters still fit in Local, 512 go to the heap.
    if (static_cast<size_t>(Len) < sizeof(Local))
    {
        Out(Local);
        return;
    }
    char* pBig = static_cast<char*>(std::malloc(static_cast<size_t>(Len) + 1));
    if (!pBig)
    {
        Out(Local); // truncated rather than lost
        return;
    }
    // The replacement text for a NULL format is short and has already left through Local, so
    // pFormat is not NULL here.
    std::vsnprintf(pBig, static_cast<size_t>(Len) + 1, pFormat, Args);
    // The text lives only for this call; a sink that wants to keep it must copy it.
    Out(pBig);
    std::free(pBig);
}

// The calling thread's last line and count (q_LastDebugMsg).
static thread_local char s_LastDebugMsg[256];
static thread_local u32 s_DebugMsgCount;

// Drops line ends at the tail and cuts the rest to 255 characters: "abc\r\n" is kept as "abc",
// while line breaks inside the text stay. The count also rises for a repeated text, so a caller
// can tell that a new message came.
static void q_KeepLastDebugMsg(const char* pText)
{
    size_t n = std::strlen(pText);
    while (n > 0 && (pText[n - 1] == '\n' || pText[n - 1] == '\r'))
        n--;
    if (n >= sizeof(s_LastDebugMsg))
        n = sizeof(s_LastDebugMsg) - 1;
    std::memcpy(s_LastDebugMsg, pText, n);
    s_LastDebugMsg[n] = 0;
    s_DebugMsgCount++;
}

void q_DebugMsg(const char* pFormat, ...)
{
    // A muted message is not formatted, counted or kept as the last one.
    if (s_bDebugMute.load(std::memory_order_relaxed))
        return;
    va_list Args;
    va_start(Args, pFormat);
    q_DebugFormat(pFormat, Args, [](const char* pText) {
        q_KeepLastDebugMsg(pText);
        s_DebugSink.load()(pText);
    });
    va_end(Args);
}

u32 q_DebugMsgCount() { return s_DebugMsgCount; }
const char* q_LastDebugMsg() { return s_LastDebugMsg; }

// A channelled message is formatted and then dropped: it reaches neither the sink nor the
// last-message record, in line with q_IsDebugChannelOn, which is false for every channel.
void q_DebugMsg(s32 /*Channel*/, const char* pFormat, ...)
{
    if (s_bDebugMute.load(std::memory_order_relaxed))
        return;
    va_list Args;
    va_start(Args, pFormat);
    q_DebugFormat(pFormat, Args, [](const char*) {});
    va_end(Args);
}

void q_DebugMsgMute(s32 bMute) { s_bDebugMute.store(bMute); }

bool q_IsDebugChannelOn(s32 /*Channel*/)
{
    return false;
}

//------------------------------------------------------------------------------
// Debugger break

// A trap with no debugger attached would end the process, so it is raised
// only when a tracer is attached.
static bool q_IsDebuggerAttached()
{
    // Linux gives the tracer's process id in this file, 0 for none; if it cannot be opened, the
    // answer is no. It is read anew on each call, so a debugger attached later is noticed.
    std::FILE* pStatus = std::fopen("/proc/self/status", "r");
    if (!pStatus)
        return false;
    char Line[256];
    bool bAttached = false;
    while (std::fgets(Line, sizeof(Line), pStatus))
    {
        if (std::strncmp(Line, "TracerPid:", 10) == 0)
        {
            bAttached = std::atol(Line + 10) != 0;
            break;
        }
    }
    std::fclose(pStatus);
    return bAttached;
}

q_printable::q_printable(const void* pText, size_t MaxLen)
{
    static const char s_Hex[] = "0123456789ABCDEF";
    const u8* p = static_cast<const u8*>(pText);
    size_t Out = 0;
    if (!p)
    {
        std::snprintf(m_Text, sizeof(m_Text), "(NULL)");
        return;
    }
    size_t i = 0;
    for (; i < MaxLen && p[i]; ++i)
    {
        // m_Text must hold 128 bytes. Out is at most 120 when a byte is added and an escape takes
        // 4, so it reaches 124 at most; the dots make that 127 and the terminating zero takes the
        // last byte.
        if (Out > 120)
        {
            std::memcpy(m_Text + Out, "...", 3);
            Out += 3;
            break;
        }
        const u8 c = p[i];
        // Backslash and quote are escaped too, so an escape in the output cannot be confused with
        // the original text: a line feed becomes \x0A, a backslash \x5C.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
        {
            m_Text[Out++] = static_cast<char>(c);
            continue;
        }
        m_Text[Out++] = '\\';
        m_Text[Out++] = 'x';
        m_Text[Out++] = s_Hex[c >> 4];
        m_Text[Out++] = s_Hex[c & 15];
    }
    m_Text[Out] = 0;
}

void q_DebugBreak()
{
    if (q_IsDebuggerAttached())
        std::raise(SIGTRAP);
}

//------------------------------------------------------------------------------
// Log file

static void q_DefaultLogHandler(const char* pText)
{
    // One open, append and close per message, so the log survives a crash.
    Q_FILE* pFile = q_IsInitialized() ? q_fopen("debuglog.txt", "at") : nullptr;
    if (!pFile)
    {
        q_DebugMsg("Cannot open Log: %s\n", pText);
        return;
    }
    s32 Len = static_cast<s32>(std::strlen(pText));
    if (Len > 0)
        q_fwrite(pText, Len, 1, pFile);
    q_fclose(pFile);
}

static std::atomic<q_log_handler_fn> s_LogHandler{&q_DefaultLogHandler};

void q_SetLogHandler(q_log_handler_fn pHandler) { s_LogHandler.store(pHandler ? pHandler : &q_DefaultLogHandler); }
q_log_handler_fn q_GetLogHandler() { return s_LogHandler.load(); }

void q_LogMsg(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    // The mute flag is not looked at here: log messages go to the handler even while debug output
    // is muted.
    q_DebugFormat(pFormat, Args, [](const char* pText) { s_LogHandler.load()(pText); });
    va_end(Args);
}

//------------------------------------------------------------------------------
// Runtime failures

static s32 s_bInFailureHandler = 0;
static s32 s_bInFailureHook = 0;

// Empty hook for a debugger or crash reporter to break on.
static void q_RuntimeFailureHook(const char* /*pText*/, const char* /*pFile*/, s32 /*Line*/) {}

// Text of a failure report goes to the debugger output (the sink, even when
// muted) and to the console.
static void q_FailureOut(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
// Calls the sink directly instead of q_DebugMsg, so a failure report leaves the thread's last
// message and count alone. The flush gets the text out before a debugger trap or a crash can hold
// it back.
static void q_FailureOut(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    q_DebugFormat(pFormat, Args, [](const char* pText) {
        s_DebugSink.load()(pText);
        std::fputs(pText, stdout);
        std::fflush(stdout);
    });
    va_end(Args);
}

s32 q_DefaultRuntimeFailureHandler(const char* pFile, s32 Line, const char* pExpr, const char* pMsg)
{
    if (!q_IsInitialized())
    {
        q_FailureOut("***\n*** ERROR: q_files not initialized.\n***\n");
        q_DebugBreak();
    }
    // A failure raised while a report is being written stops an attached debugger here; without
    // one, the nested report is written as well.
    if (s_bInFailureHandler)
        q_DebugBreak();
    s_bInFailureHandler = 1;
    q_FailureOut("***\n*** RUNTIME FAILURE\n");
    if (pFile)
        q_FailureOut("*** File: %s on line %d\n", pFile, Line);
    else
        q_FailureOut("*** File: <unknown> on line %d\n", Line);
    if (pExpr)
        q_FailureOut("*** Expr: %s\n", pExpr);
    if (pMsg)
        q_FailureOut("*** Msg : %s\n", pMsg);
    q_FailureOut("***\n");
    s_bInFailureHandler = 0;
    return 1;
}

static std::atomic<q_runtime_failure_fn> s_FailureHandler{&q_DefaultRuntimeFailureHandler};

void q_SetRuntimeFailureHandler(q_runtime_failure_fn pHandler)
{
    s_FailureHandler.store(pHandler ? pHandler : &q_DefaultRuntimeFailureHandler);
}

q_runtime_failure_fn q_GetRuntimeFailureHandler() { return s_FailureHandler.load(); }

s32 q_RuntimeFailure(const char* pFile, s32 Line, const char* pExpr, const char* pMsg)
{
    if (!s_bInFailureHook)
    {
        s_bInFailureHook = 1;
        q_RuntimeFailureHook(pMsg ? pMsg : pExpr, pFile, Line);
        s_bInFailureHook = 0;
    }
    return s_FailureHandler.load()(pFile, Line, pExpr, pMsg);
}

//------------------------------------------------------------------------------
// Error reporter

enum
{
    Q_ERROR_TEXT_SIZE = 1024,
};
static char s_ErrorText[Q_ERROR_TEXT_SIZE];
// s_ErrorPos is the offset of the terminating zero, at most 1023; s_ErrorStart is where the latest
// entry begins.
static s32 s_ErrorPos = 0;
static s32 s_ErrorStart = 0;

// Appends formatted text; the callers have checked the room.
static void q_ErrorAppend(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
static void q_ErrorAppend(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    int n = std::vsnprintf(s_ErrorText + s_ErrorPos, static_cast<size_t>(Q_ERROR_TEXT_SIZE - s_ErrorPos), pFormat, Args);
    va_end(Args);
    // vsnprintf returns the length the whole text would have had. From 1000, a text of 100 would
    // give 1100, so the position is held at 1023, where the terminating zero is.
    if (n > 0)
    {
        s_ErrorPos += n;
        if (s_ErrorPos > Q_ERROR_TEXT_SIZE - 1)
            s_ErrorPos = Q_ERROR_TEXT_SIZE - 1;
    }
}

static s32 q_TextLen(const char* p) { return static_cast<s32>(std::strlen(p)); }

s32 q_ReportErrorCode(const char* pFile, s32 Line, const char* pMessage, s32 bAppend, s32 ErrorCode)
{
    static const char s_Separator[] =
        "=============================================================\n";
    if (!bAppend)
    {
        s_ErrorText[0] = 0;
        s_ErrorPos = 0;
        s_ErrorStart = 0;
    }
    else
    {
        // Marks the start of this entry, separator included: the debug output gets only the new
        // entry, while the message box shows all that has been gathered.
        s_ErrorStart = s_ErrorPos;
        if (s_ErrorPos + q_TextLen(s_Separator) + 8 < Q_ERROR_TEXT_SIZE)
            q_ErrorAppend("%s", s_Separator);
    }
    if (pFile && s_ErrorPos + q_TextLen(pFile) + 8 < Q_ERROR_TEXT_SIZE)
        q_ErrorAppend("%s", pFile);
    if (s_ErrorPos + 32 < Q_ERROR_TEXT_SIZE)
        q_ErrorAppend("(%d)", Line);
    // 32 bytes cover the longest case: the fixed text and an 11-character number come to 22. With
    // less room the code is left out and only the colon and line break go in.
    if (s_ErrorPos + 32 < Q_ERROR_TEXT_SIZE && ErrorCode != Q_ERROR_NO_CODE)
        q_ErrorAppend(":\nerror C%d: ", ErrorCode);
    else if (s_ErrorPos + 2 < Q_ERROR_TEXT_SIZE)
        q_ErrorAppend(":\n");
    // A part without room is left out whole, not cut: at position 900, a message of 120 characters
    // gives 900 + 120 + 8 = 1028 and is skipped.
    if (pMessage && s_ErrorPos + q_TextLen(pMessage) + 8 < Q_ERROR_TEXT_SIZE)
        q_ErrorAppend("%s\n", pMessage);
    q_DebugMsg("*** EXCEPTION ***\n%s\n", s_ErrorText + s_ErrorStart);
    q_MessageBox("ERROR", s_ErrorText, Q_MB_OK | Q_MB_ICONWARNING);
    return 1;
}

s32 q_ReportError(const char* pFile, s32 Line, const char* pMessage, s32 bAppend)
{
    return q_ReportErrorCode(pFile, Line, pMessage, bAppend, Q_ERROR_NO_CODE);
}

const char* q_GetErrorText() { return s_ErrorText; }

//------------------------------------------------------------------------------
// Build text

// One byte beyond the 128 copied keeps a 128-character text terminated.
static char s_BuildString[129] = __DATE__ __TIME__;

void q_SetBuildString(const char* pText)
{
    size_t i = 0;
    if (pText)
        for (; i < 128 && pText[i]; ++i)
            s_BuildString[i] = pText[i];
    // Zeroing to the end removes the tail of a longer earlier text. With a NULL text i is still 0,
    // so the whole string is cleared.
    for (; i < sizeof(s_BuildString); ++i)
        s_BuildString[i] = 0;
}

const char* q_GetBuildString() { return s_BuildString; }

//------------------------------------------------------------------------------
// Message boxes

bool q_IsNonInteractive()
{
    const char* pValue = std::getenv("DUMKIN_NONINTERACTIVE");
    return pValue && std::strcmp(pValue, "1") == 0;
}

s32 q_DefaultMessageBox(const char* pTitle, const char* pText, u32 Flags)
{
    // Writes the text and answers at once, without waiting for anyone: yes to a yes/no box, OK to
    // the rest. Only the low four bits of Flags decide which.
    std::fprintf(stderr, "%s: %s\n", pTitle ? pTitle : "", pText ? pText : "");
    std::fflush(stderr);
    return (Flags & 0xF) == Q_MB_YESNO ? Q_MB_ANSWER_YES : Q_MB_ANSWER_OK;
}

static std::atomic<q_message_box_fn> s_MessageBoxHook{&q_DefaultMessageBox};

void q_SetMessageBoxHook(q_message_box_fn pHook) { s_MessageBoxHook.store(pHook ? pHook : &q_DefaultMessageBox); }
q_message_box_fn q_GetMessageBoxHook() { return s_MessageBoxHook.load(); }

s32 q_MessageBox(const char* pTitle, const char* pText, u32 Flags)
{
    return s_MessageBoxHook.load()(pTitle, pText, Flags);
}
