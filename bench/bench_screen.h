// Set-up shared by the benchmark programs that draw game screens: the
// offscreen device of bench_device.h, and the lower-case copies of written
// art that the resource paths ask for (no archive device here). Benchmark programs only; main thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench_device.h"

// Copies each named file of Dir under its lower-case name beside it.
inline void benchscreen_LowerCaseCopies(const std::string& Dir, const std::vector<std::string>& Names)
{
    for (const std::string& N : Names)
    {
        std::string Lower = N;
        for (char& c : Lower)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::error_code Ec;
        if (Lower != N)
            std::filesystem::copy_file(Dir + "/" + N, Dir + "/" + Lower, Ec);
    }
}
