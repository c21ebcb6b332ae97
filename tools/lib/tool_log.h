// The engine's debug lines as the data tools use them: a capture that
// collects what the engine's readers log while it lives (their refusal
// reasons) and then hands the text on to the sink installed before it, and
// the plain reason of a logged line for messages to people. Main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class tool_log_capture
{
public:
    tool_log_capture();
    ~tool_log_capture(); // hands the text on to the earlier sink
    tool_log_capture(const tool_log_capture&) = delete;
    tool_log_capture& operator=(const tool_log_capture&) = delete;

    const std::string& Text() const { return m_Text; }
    // The reason of the last line: its text after the last ": " (the scope
    // and file name before it are left out); "" when nothing was logged.
    std::string Reason() const;

private:
    std::string m_Text;
    void (*m_pPrevious)(const char*);
    tool_log_capture* m_pOuter;
    static void Sink(const char* pText);
};

// The reason in a logged text, as tool_log_capture::Reason.
std::string tool_LogReason(const std::string& Text);

// Whether a line the game's field reader (bin_in) logged is about one value
// it did not take as stored: a float that is not a finite number (the caller
// keeps its default) or a string cut to its buffer. The record is read all
// the same, so a check reports it as a warning, not a refusal.
bool tool_IsFieldValueLine(const std::string& Line);

// The game's verdict on a file: whether its reader took it, the reason it
// logged when it refused it, and each line it logged while taking it (a
// record it skipped, a value it clamped), each as its reason.
struct tool_verdict
{
    bool bAccepted = false;
    std::string Reason;
    std::vector<std::string> Warnings;
};

// Runs a game reader (Load returns whether it took the file) with its debug
// lines captured, and turns them into the verdict. A refusal that logged
// nothing gets NoReason as its reason.
tool_verdict tool_GameVerdict(const std::function<bool()>& Load, const char* NoReason = "it does not load");

// True when pPath cannot be read as a file; Why then says so in plain words
// ("is missing", "is a folder, not a file", "is a named pipe, not a file",
// "cannot be read: ...").
bool tool_InputFileProblem(const char* pPath, std::string& Why);

// Opens an input file for reading through the engine's file layer, which
// opens regular files only and never waits on a named pipe. NULL with Why as
// tool_InputFileProblem's when it cannot be read.
std::FILE* tool_OpenInput(const char* pPath, std::string& Why);

// Reads a whole input file through the engine's file layer, which opens
// regular files only and never waits on a named pipe. False with Why as
// tool_InputFileProblem's when it cannot be read.
bool tool_ReadFileBytes(const char* pPath, std::vector<uint8_t>& Bytes, std::string& Why);
