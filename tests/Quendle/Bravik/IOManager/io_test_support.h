// Shared by the I/O manager tests: debug-text capture and archive building.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "q_debug.h"
#include "test_support.h"

namespace io_test
{
// Collects q_DebugMsg text while alive.
class debug_capture
{
public:
    debug_capture()
    {
        Text().clear();
        q_SetDebugSink([](const char* p) { Text() += p; });
    }
    ~debug_capture() { q_SetDebugSink(nullptr); }
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
};

inline std::vector<unsigned char> Pattern(size_t n, unsigned Seed)
{
    std::vector<unsigned char> v(n);
    unsigned x = Seed * 2654435761u + 1;
    for (auto& b : v)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    return v;
}
} // namespace io_test
