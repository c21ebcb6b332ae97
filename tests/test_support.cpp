#include "test_support.h"

#include <cstdio>
#include <cstdlib>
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
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back('\0');
    const char* p = mkdtemp(Buf.data());
    m_Path = p ? p : Base;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    if (m_Path.find("dumkin-test-") != std::string::npos)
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
    return std::fclose(f) == 0 && Ok;
}
} // namespace dumkin_test
