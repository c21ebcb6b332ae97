// Debug output, the log file, runtime-failure reports, the error reporter and
// the message-box hook. q_DebugMsg and q_LogMsg may be called from any
// thread; the error reporter and the handler setters belong to the main thread.
#pragma once

#include "q_types.h"

// Debug output: formatted text goes to the debug sink (stderr unless a sink
// is installed), unless muted. Adds no line feed.
void q_DebugMsg(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
// Channelled form: formats (honouring the mute flag) and outputs nothing.
void q_DebugMsg(s32 Channel, const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
void q_DebugMsgMute(s32 bMute);
// The calling thread's q_DebugMsg lines: how many were sent while not muted
// and the last one without its line feed (at most 255 characters), so a
// caller can name in its own verdict why a reader it called refused.
u32 q_DebugMsgCount();
const char* q_LastDebugMsg();
// Whether text sent to a channel goes anywhere (no channel has an output
// here), so a hot path may skip formatting it.
bool q_IsDebugChannelOn(s32 Channel);

// Where q_DebugMsg text goes; NULL restores the default (stderr). Tests
// install their own sink to capture the text.
typedef void (*q_debug_sink_fn)(const char* pText);
void q_SetDebugSink(q_debug_sink_fn pSink);
q_debug_sink_fn q_GetDebugSink();

// A name or text from data, made fit for one log line: at most MaxLen bytes
// and never past its terminator, with every byte outside printable ASCII (and
// the backslash and double quote) written as \xNN, cut with "..." past about
// 120 characters. The text lives as long as the object: pass Get() to the
// format, e.g. q_DebugMsg("... '%s'\n", q_printable(pName, sizeof(Name)).Get()).
class q_printable
{
public:
    explicit q_printable(const void* pText, size_t MaxLen = static_cast<size_t>(-1));
    const char* Get() const { return m_Text; }

private:
    char m_Text[128 + 8];
};

// Breaks into an attached debugger; nothing happens when none is attached.
void q_DebugBreak();

// Log file: q_LogMsg formats and hands the text to the log handler; the
// default handler appends it to "debuglog.txt".
typedef void (*q_log_handler_fn)(const char* pText);
void q_LogMsg(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
void q_SetLogHandler(q_log_handler_fn pHandler); // NULL restores the default
q_log_handler_fn q_GetLogHandler();

// Failed checks: (file, line, expression, message) -> handler's answer.
typedef s32 (*q_runtime_failure_fn)(const char* pFile, s32 Line, const char* pExpr, const char* pMsg);
s32 q_RuntimeFailure(const char* pFile, s32 Line, const char* pExpr, const char* pMsg);
void q_SetRuntimeFailureHandler(q_runtime_failure_fn pHandler); // NULL restores the default
q_runtime_failure_fn q_GetRuntimeFailureHandler();               // never NULL
s32 q_DefaultRuntimeFailureHandler(const char* pFile, s32 Line, const char* pExpr, const char* pMsg);

// Error reporter: builds the error text and shows it in a message box.
#define Q_ERROR_NO_CODE 0xBADBEEB
s32 q_ReportError(const char* pFile, s32 Line, const char* pMessage, s32 bAppend);
s32 q_ReportErrorCode(const char* pFile, s32 Line, const char* pMessage, s32 bAppend, s32 ErrorCode);
const char* q_GetErrorText(); // the text the last message box showed

void q_SetBuildString(const char* pText);
const char* q_GetBuildString();

// Message boxes. Flags combine one button set and one icon; the answer is
// one of Q_MB_ANSWER_*. The default hook writes "title: text" to stderr and
// answers OK (or YES); an interactive hook (the platform layer's) must use
// the default when q_IsNonInteractive() is true.
enum
{
    Q_MB_OK = 0x0000,
    Q_MB_OKCANCEL = 0x0001,
    Q_MB_YESNO = 0x0004,
    Q_MB_ICONERROR = 0x0010,
    Q_MB_ICONQUESTION = 0x0020,
    Q_MB_ICONWARNING = 0x0030,
    Q_MB_ICONINFORMATION = 0x0040,
};
enum
{
    Q_MB_ANSWER_OK = 1,
    Q_MB_ANSWER_CANCEL = 2,
    Q_MB_ANSWER_YES = 6,
    Q_MB_ANSWER_NO = 7,
};
typedef s32 (*q_message_box_fn)(const char* pTitle, const char* pText, u32 Flags);
s32 q_MessageBox(const char* pTitle, const char* pText, u32 Flags);
void q_SetMessageBoxHook(q_message_box_fn pHook); // NULL restores the default
q_message_box_fn q_GetMessageBoxHook();
s32 q_DefaultMessageBox(const char* pTitle, const char* pText, u32 Flags);
// True when DUMKIN_NONINTERACTIVE=1: no window may wait for the user.
bool q_IsNonInteractive();
