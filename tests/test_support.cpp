/*
 * Gives tests a scratch folder that lives as long as its owner, the source root, whole-file
 * reading and writing, and a searchable profiler recording. Failing to make a scratch folder ends
 * the program, while the file functions report failure by an empty vector or false. A recording
 * keeps timing on in the shared context state for its own lifetime, so Saw has to be asked before
 * it goes.
 */
#include "test_support.h"

#include "q_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dumkin_test
{
temp_dir::temp_dir()
{
    std::error_code ec;
    std::string Base = std::filesystem::temp_directory_path(ec).string();
    if (ec || Base.empty())
        Base = "/tmp";
    std::string Pattern = Base + "/dumkin-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it gets a writable, terminated copy.
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back('\0');
    // Without its own folder a test would write into the shared temporary
    // folder and leave its files there: stop the program instead.
    if (!mkdtemp(Buf.data()))
    {
        std::fprintf(stderr, "cannot make a scratch folder %s: %s\n", Pattern.c_str(), std::strerror(errno));
        std::exit(1);
    }
    m_Path = Buf.data();
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::string SourceDir()
{
    const char* p = std::getenv("DUMKIN_SOURCE_DIR");
    if (p && *p)
        return p;
#ifdef DUMKIN_SOURCE_ROOT
    return DUMKIN_SOURCE_ROOT;
#else
    return ".";
#endif
}

std::vector<unsigned char> ReadFileBytes(const std::string& Path)
{
    std::vector<unsigned char> Bytes;
    FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f)
        return Bytes;
    unsigned char Buf[65536];
    size_t n;
    while ((n = std::fread(Buf, 1, sizeof(Buf), f)) > 0)
        Bytes.insert(Bytes.end(), Buf, Buf + n);
    std::fclose(f);
    return Bytes;
}

bool WriteFileBytes(const std::string& Path, const void* pData, size_t Size)
{
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    bool Ok = Size == 0 || std::fwrite(pData, 1, Size, f) == Size;
    // fclose comes first so the file is closed even after a short write, and a failed flush also
    // gives false.
    return std::fclose(f) == 0 && Ok;
}
profiler_recording::profiler_recording()
{
    q_ContextInit();
    q_ContextTimingOn();
    q_ContextReset();
}

profiler_recording::~profiler_recording()
{
    q_ContextTimingOff();
    q_ContextInit(); // frees the recorded tree
}

bool profiler_recording::Saw(const char* pName) const
{
    // The stack holds nodes whose children are still to be checked; the root's own name is not
    // compared.
    std::vector<const qcontext_node*> Open = {q_ContextGetRoot()};
    while (!Open.empty())
    {
        const qcontext_node* p = Open.back();
        Open.pop_back();
        for (const qcontext_node* c = p ? p->pChild : nullptr; c; c = c->pNext)
        {
            if (c->pName && std::strcmp(c->pName, pName) == 0)
                return true;
            Open.push_back(c);
        }
    }
    return false;
}
} // namespace dumkin_test
