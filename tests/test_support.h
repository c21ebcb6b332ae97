// Helpers shared by the test programs: scratch folders and fixture paths.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace dumkin_test
{
// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class temp_dir
{
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& Name) const { return m_Path + "/" + Name; }

private:
    std::string m_Path;
};

// The checkout's root (DUMKIN_SOURCE_DIR, set by CTest).
std::string SourceDir();

// Text followed by a number ("f12"). Built by appending: for
// "text" + std::to_string(n) gcc 12 at -O3 warns wrongly of overlapping copies.
inline std::string Numbered(const char* pText, long long n)
{
    std::string s(pText);
    s += std::to_string(n);
    return s;
}

// An environment variable set for the object's life, then put back as it
// was (unset when it was not set).
class scoped_env
{
public:
    scoped_env(const char* pName, const std::string& Value) : m_Name(pName)
    {
        const char* pOld = std::getenv(pName);
        m_bHad = pOld != nullptr;
        m_Old = pOld ? pOld : "";
        setenv(pName, Value.c_str(), 1);
    }
    ~scoped_env()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string m_Name;
    std::string m_Old;
    bool m_bHad = false;
};

// The profiler on, with a fresh call tree, while this lives: Saw(name) tells
// whether a scope of that name was opened since (anywhere in the tree).
class profiler_recording
{
public:
    profiler_recording();
    ~profiler_recording();
    profiler_recording(const profiler_recording&) = delete;
    profiler_recording& operator=(const profiler_recording&) = delete;
    bool Saw(const char* pName) const;
};

std::vector<unsigned char> ReadFileBytes(const std::string& Path);
bool WriteFileBytes(const std::string& Path, const void* pData, size_t Size);
inline bool WriteFileBytes(const std::string& Path, const std::vector<unsigned char>& Bytes)
{
    return WriteFileBytes(Path, Bytes.data(), Bytes.size());
}
} // namespace dumkin_test
