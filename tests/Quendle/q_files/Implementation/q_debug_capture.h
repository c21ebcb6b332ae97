// Test helper: captures q_DebugMsg output for the life of the object (from
// any thread) and restores the previous sink afterwards.
#pragma once

#include <mutex>
#include <string>

#include "q_debug.h"

// The sink is a plain function pointer with no context argument, so the text and its mutex are
// static and shared by every instance. A second capture therefore empties the first one's text,
// and nested captures must end in reverse order for the right sink to come back.
class debug_capture
{
public:
    debug_capture() : m_Previous(q_GetDebugSink())
    {
        Text().clear();
        q_SetDebugSink(&Sink);
    }
    ~debug_capture() { q_SetDebugSink(m_Previous); }
    debug_capture(const debug_capture&) = delete;
    debug_capture& operator=(const debug_capture&) = delete;

    std::string Get() const
    {
        // The copy is made under the lock, so a caller can search it while other threads still
        // append.
        std::lock_guard<std::mutex> Lock(Mutex());
        return Text();
    }
    bool Contains(const std::string& Part) const { return Get().find(Part) != std::string::npos; }
    void Clear()
    {
        std::lock_guard<std::mutex> Lock(Mutex());
        Text().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
    static void Sink(const char* pText)
    {
        std::lock_guard<std::mutex> Lock(Mutex());
        Text() += pText;
    }
    q_debug_sink_fn m_Previous;
};
