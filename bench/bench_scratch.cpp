// The benchmark programs' scratch folders (see bench_scratch.h).
#include "bench_scratch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

std::string bench_TempBase()
{
    const char* p = std::getenv("TMPDIR");
    return p && *p ? p : "/tmp";
}

bool bench_MakeScratch(const std::string& Base, const char* pName, std::string& Path, std::string& Error)
{
    const std::string Pattern = Base + "/" + pName + "-XXXXXX";
    // mkdtemp overwrites the six Xs in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back('\0');
    if (!mkdtemp(Buf.data()))
    {
        // Saved first, since building the message can allocate and change errno.
        const int Err = errno;
        Error = "cannot make a scratch folder " + Pattern + ": " + std::strerror(Err);
        return false;
    }
    Path = Buf.data();
    return true;
}

bench_scratch::bench_scratch(const char* pName)
{
    std::string Error;
    if (!bench_MakeScratch(bench_TempBase(), pName, m_Path, Error))
    {
        std::fprintf(stderr, "%s\n", Error.c_str());
        std::exit(1);
    }
}

void bench_scratch::Remove()
{
    if (m_Path.empty())
        return;
    // With an error code the removal reports failure instead of throwing, which matters because
    // the destructor calls this.
    std::error_code Ec;
    std::filesystem::remove_all(m_Path, Ec);
    if (Ec)
        std::fprintf(stderr, "the scratch folder %s was not removed: %s\n", m_Path.c_str(), Ec.message().c_str());
    // Cleared even after a failed removal, so the destructor following an explicit Remove()
    // neither retries nor warns twice.
    m_Path.clear();
}
