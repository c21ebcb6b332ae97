// Debug output, log file, runtime-failure reports, the error reporter and
// message boxes. Output goes through replaceable hooks so the platform layer
// and tests can take it over.
#include "q_debug.h"

#include "q_memory.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::atomic<s32> s_bDebugMute{0};

static void q_DefaultDebugSink(const char* pText)
{
    std::fputs(pText, stderr);
}

static std::atomic<q_debug_sink_fn> s_DebugSink{&q_DefaultDebugSink};

void q_SetDebugSink(q_debug_sink_fn pSink) { s_DebugSink.store(pSink ? pSink : &q_DefaultDebugSink); }
q_debug_sink_fn q_GetDebugSink() { return s_DebugSink.load(); }

// Formats into a stack buffer, or a heap block for long texts, and hands the
// text to Out.
template <class OUT>
static void q_DebugFormat(const char* pFormat, va_list Args, OUT Out)
{
    char Local[512];
    va_list Copy;
    va_copy(Copy, Args);
    int Len = std::vsnprintf(Local, sizeof(Local), pFormat ? pFormat : "(NULL)", Copy);
    va_end(Copy);
    if (Len < 0)
        return;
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
    std::vsnprintf(pBig, static_cast<size_t>(Len) + 1, pFormat, Args);
    Out(pBig);
    std::free(pBig);
}

void q_DebugMsg(const char* pFormat, ...)
{
    if (s_bDebugMute.load(std::memory_order_relaxed))
        return;
    va_list Args;
    va_start(Args, pFormat);
    q_DebugFormat(pFormat, Args, [](const char* pText) { s_DebugSink.load()(pText); });
    va_end(Args);
}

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
