// Capturing the engine's debug lines for the data tools.
#include "tool_log.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "q_debug.h"
#include "q_file.h"

namespace
{
// The innermost live capture; engine threads may log while it is installed.
std::mutex s_ToolLogLock;
// Head of a chain linked through m_pOuter. s_ToolLogLock guards it, since Sink may run on another
// thread.
tool_log_capture* s_pToolLogCapture = nullptr;
} // namespace

// Remembers both the sink and the capture that were in force, so captures can nest. They must end
// in reverse order of creation, as scoped locals do, or the chain is restored wrongly.
tool_log_capture::tool_log_capture()
{
    std::lock_guard<std::mutex> Guard(s_ToolLogLock);
    m_pPrevious = q_GetDebugSink();
    m_pOuter = s_pToolLogCapture;
    s_pToolLogCapture = this;
    q_SetDebugSink(&tool_log_capture::Sink);
}

tool_log_capture::~tool_log_capture()
{
    q_debug_sink_fn pPrevious;
    {
        std::lock_guard<std::mutex> Guard(s_ToolLogLock);
        s_pToolLogCapture = m_pOuter;
        pPrevious = m_pPrevious;
        q_SetDebugSink(pPrevious);
    }
    // Runs after the lock is released: with nested captures pPrevious is Sink itself, which takes
    // the same non-recursive mutex. The inner text then lands in the outer capture, whose turn it
    // is again. Without an earlier sink the text is dropped.
    if (!m_Text.empty() && pPrevious)
        pPrevious(m_Text.c_str());
}

void tool_log_capture::Sink(const char* pText)
{
    std::lock_guard<std::mutex> Guard(s_ToolLogLock);
    // The limit is tested before appending, so the text that crosses 65536 is still kept whole and
    // later ones are dropped.
    if (s_pToolLogCapture && pText && s_pToolLogCapture->m_Text.size() < 65536)
        s_pToolLogCapture->m_Text += pText;
}

std::string tool_log_capture::Reason() const
{
    return tool_LogReason(m_Text);
}

// "bin_in: a.bin: bad size\n" gives "bad size". Trailing line breaks are skipped first, so the
// last line with text counts.
std::string tool_LogReason(const std::string& Text)
{
    // The last non-empty line.
    size_t End = Text.find_last_not_of("\r\n");
    if (End == std::string::npos)
        return "";
    const size_t Start = Text.find_last_of('\n', End);
    std::string Line = Text.substr(Start == std::string::npos ? 0 : Start + 1, End + 1 - (Start == std::string::npos ? 0 : Start + 1));
    const size_t Colon = Line.rfind(": ");
    // A line that ends in ": " has nothing after it and is kept whole rather than becoming empty.
    if (Colon != std::string::npos && Colon + 2 < Line.size())
        Line = Line.substr(Colon + 2);
    return Line;
}

// Needs the line as logged: tool_LogReason cuts off the "bin_in: " prefix that is tested here.
bool tool_IsFieldValueLine(const std::string& Line)
{
    if (Line.rfind("bin_in: ", 0) != 0)
        return false;
    return Line.find(" is not a finite number (0x") != std::string::npos ||
           (Line.find("string of ") != std::string::npos && Line.find(" cut from ") != std::string::npos);
}

tool_verdict tool_GameVerdict(const std::function<bool()>& Load, const char* NoReason)
{
    tool_verdict V;
    std::string Text;
    {
        // The inner scope ends the capture before the text is split, so the earlier sink is back
        // and has its copy by then. The text must be copied out while Log still lives.
        tool_log_capture Log;
        V.bAccepted = Load();
        Text = Log.Text();
    }
    // One reason per logged line; a reader that logs a detail and then its
    // own summary ("bad material record") keeps both, in order.
    std::vector<std::string> Reasons;
    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Reason = tool_LogReason(Text.substr(Start, End - Start));
        if (!Reason.empty())
            Reasons.push_back(Reason);
        // For a last line without a line break, End is the text's size, so this steps past it and
        // ends the loop.
        Start = End + 1;
    }
    // The same reasons serve either way: warnings when the file was taken, otherwise one text such
    // as "bad size; bad material record".
    if (V.bAccepted)
    {
        V.Warnings = Reasons;
        return V;
    }
    for (const std::string& R : Reasons)
        V.Reason += (V.Reason.empty() ? "" : "; ") + R;
    if (V.Reason.empty())
        V.Reason = NoReason;
    return V;
}

namespace
{
// Why a name that is there cannot be read as a file, as the file layer
// names it ("a named pipe"), in the tool's words.
std::string toollog_NotAFile(const char* pKind)
{
    return std::string("is ") + pKind + ", not a file";
}
} // namespace

// Asks stat only and opens nothing, so a named pipe cannot make it wait. stat follows symbolic
// links, so the kind is that of the target.
bool tool_InputFileProblem(const char* pPath, std::string& Why)
{
    struct stat St;
    if (!pPath || ::stat(pPath, &St) != 0)
    {
        Why = (errno == ENOENT || errno == ENOTDIR) ? "is missing" : std::string("cannot be read: ") + std::strerror(errno);
        return true;
    }
    if (S_ISDIR(St.st_mode))
        Why = toollog_NotAFile("a folder");
    else if (S_ISFIFO(St.st_mode))
        Why = toollog_NotAFile("a named pipe");
    else if (S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode))
        Why = toollog_NotAFile("a device");
    else if (S_ISSOCK(St.st_mode))
        Why = toollog_NotAFile("a socket");
    else
        return false;
    return true;
}

// The caller owns the returned file and must close it. A kind reported through pKind takes
// precedence over errno when Why is chosen.
std::FILE* tool_OpenInput(const char* pPath, std::string& Why)
{
    const char* pKind = nullptr;
    std::FILE* f = pPath ? q_OpenRegularFile(pPath, "rb", &pKind) : nullptr;
    if (f)
        return f;
    if (pKind)
        Why = toollog_NotAFile(pKind);
    else
        Why = (!pPath || errno == ENOENT || errno == ENOTDIR) ? "is missing"
                                                              : std::string("cannot be read: ") + std::strerror(errno);
    return nullptr;
}

bool tool_ReadFileBytes(const char* pPath, std::vector<uint8_t>& Bytes, std::string& Why)
{
    Bytes.clear();
    std::FILE* f = tool_OpenInput(pPath, Why);
    if (!f)
        return false;
    uint8_t Buf[65536];
    size_t n;
    while ((n = std::fread(Buf, 1, sizeof(Buf), f)) > 0)
        Bytes.insert(Bytes.end(), Buf, Buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose. After an error Bytes keeps what was read so far.
    const bool bOk = !std::ferror(f);
    std::fclose(f);
    if (!bOk)
        Why = "cannot be read";
    return bOk;
}
