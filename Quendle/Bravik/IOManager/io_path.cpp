#include "io_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "q_debug.h"
#include "q_plus.h"

// Data names come from Windows: '\' or '/' separators and letters in any
// case, while the folders here are case-sensitive. A path is first tried as
// written; only when that fails is each component matched against its
// folder's listing, exact letters first, then without regard to case. The
// listings are cached per folder and read again once when a name is not in
// them (files appear while the game runs).

namespace
{
struct iopath_state
{
    std::mutex Mutex;
    std::unordered_map<std::string, std::vector<std::string>> Listings;
    std::vector<std::string> AllowedRoots; // with '/' separators, no trailing '/'
};

iopath_state& iopath_State()
{
    static iopath_state s_State;
    return s_State;
}

bool iopath_IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool iopath_Exists(const std::string& Path)
{
    struct stat St;
    return stat(Path.empty() ? "." : Path.c_str(), &St) == 0;
}

void iopath_ReadListing(const std::string& Folder, std::vector<std::string>& Out)
{
    Out.clear();
    DIR* d = opendir(Folder.empty() ? "." : Folder.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
        Out.emplace_back(e->d_name);
    closedir(d);
}

// The entry of Folder whose name equals Name without regard to ASCII case
// ("" when none).
std::string iopath_MatchInFolder(const std::string& Folder, const std::string& Name)
{
    iopath_state& s = iopath_State();
    std::lock_guard<std::mutex> Guard(s.Mutex);
    for (s32 Pass = 0; Pass < 2; Pass++)
    {
        auto It = s.Listings.find(Folder);
        if (It == s.Listings.end() || Pass == 1)
        {
            std::vector<std::string> Entries;
            iopath_ReadListing(Folder, Entries);
            It = s.Listings.insert_or_assign(Folder, std::move(Entries)).first;
        }
        for (const std::string& e : It->second)
            if (e == Name)
                return e;
        for (const std::string& e : It->second)
            if (!q_stricmp(e.c_str(), Name.c_str()))
                return e;
    }
    return std::string();
}

std::string iopath_Join(const std::string& Folder, const std::string& Name)
{
    if (Folder.empty())
        return Name;
    std::string Path = Folder;
    if (Path.back() != '/')
        Path += '/';
    Path += Name;
    return Path;
}

// Splits a name into components (empty ones and "." dropped); false when a
// component is "..".
bool iopath_Split(const char* pName, std::vector<std::string>& Out)
{
    std::string Part;
    for (const char* p = pName;; ++p)
    {
        if (!*p || iopath_IsSeparator(*p))
        {
            if (Part == "..")
                return false;
            if (!Part.empty() && Part != ".")
                Out.push_back(Part);
            Part.clear();
            if (!*p)
                return true;
        }
        else
            Part += *p;
    }
}

bool iopath_IsAbsolute(const char* pName)
{
    if (iopath_IsSeparator(pName[0]))
        return true;
    // "C:" drive names mean nothing here and would land in the current folder.
    return q_isalpha(pName[0]) && pName[1] == ':';
}

bool iopath_UnderAllowedRoot(const std::vector<std::string>& Parts)
{
    std::string Path;
    for (const std::string& p : Parts)
    {
        Path += '/';
        Path += p;
    }
    iopath_state& s = iopath_State();
    std::lock_guard<std::mutex> Guard(s.Mutex);
    for (const std::string& Root : s.AllowedRoots)
        if (Path.size() > Root.size() && !Path.compare(0, Root.size(), Root) && Path[Root.size()] == '/')
            return true;
    return false;
}
} // namespace

bool io_ResolvePath(const char* pRoot, const char* pName, bool bCreate, char* pOut, s32 OutSize, const char* pScope)
{
    if (!pName || !pOut || OutSize <= 0)
        return false;
    pOut[0] = 0;
    if (!pRoot)
        pRoot = "";
    std::vector<std::string> NameParts;
    if (!iopath_Split(pName, NameParts))
    {
        q_DebugMsg("%s - refused '%s': '..' leaves the data root\n", pScope, pName);
        return false;
    }
    if (NameParts.empty())
        return false;

    std::string Base;
    const bool bNameAbsolute = iopath_IsAbsolute(pName);
    if (bNameAbsolute && !pRoot[0])
    {
        // Only below a folder the application allowed (the user's folders).
        if (!q_isalpha(pName[0]) && iopath_UnderAllowedRoot(NameParts))
            Base.assign(1, '/');
        else
        {
            q_DebugMsg("%s - refused '%s': absolute path outside the data root\n", pScope, pName);
            return false;
        }
    }
    else
    {
        if (bNameAbsolute && q_isalpha(pName[0]))
        {
            q_DebugMsg("%s - refused '%s': absolute path outside the data root\n", pScope, pName);
            return false;
        }
        // The root is the application's own; only its separators change.
        for (const char* p = pRoot; *p; ++p)
            Base += iopath_IsSeparator(*p) ? '/' : *p;
    }

    // As written first: the common case costs one stat.
    std::string Path = Base;
    for (const std::string& p : NameParts)
        Path = iopath_Join(Path, p);
    if (!iopath_Exists(Path))
    {
        // Component by component: the root as given, then each name part
        // matched against its folder.
        std::string At = Base;
        for (size_t i = 0; i < NameParts.size(); i++)
        {
            std::string Next = iopath_Join(At, NameParts[i]);
            if (!iopath_Exists(Next))
            {
                std::string Match = iopath_MatchInFolder(At, NameParts[i]);
                if (!Match.empty())
                    Next = iopath_Join(At, Match);
                else if (!(bCreate && i + 1 == NameParts.size()))
                    return false; // not there in any case
            }
            At = Next;
        }
        Path = At;
    }
    if (Path.size() + 1 > static_cast<size_t>(OutSize))
    {
        q_DebugMsg("%s - refused '%s': path too long\n", pScope, pName);
        return false;
    }
    q_strcpy(pOut, Path.c_str());
    return true;
}

bool io_MatchHostPath(const char* pPath, char* pOut, s32 OutSize)
{
    if (!pPath || !pPath[0] || !pOut || OutSize <= 0)
        return false;
    pOut[0] = 0;
    std::string Path = pPath[0] == '/' ? "/" : "";
    bool bMissing = false;
    std::string Part;
    for (const char* p = pPath;; ++p)
    {
        if (*p && *p != '/')
        {
            Part += *p;
            continue;
        }
        if (!Part.empty() && Part != ".")
        {
            std::string Next = iopath_Join(Path, Part);
            if (!bMissing && !iopath_Exists(Next))
            {
                std::string Match = Part == ".." ? std::string() : iopath_MatchInFolder(Path, Part);
                if (!Match.empty())
                    Next = iopath_Join(Path, Match);
                else
                    bMissing = true;
            }
            Path = Next;
        }
        Part.clear();
        if (!*p)
            break;
    }
    if (Path.empty() || Path.size() + 1 > static_cast<size_t>(OutSize))
        return false;
    q_strcpy(pOut, Path.c_str());
    return true;
}

void io_AllowRoot(const char* pFolder)
{
    if (!pFolder || pFolder[0] != '/')
        return;
    std::vector<std::string> Parts;
    if (!iopath_Split(pFolder, Parts))
        return;
    std::string Root;
    for (const std::string& p : Parts)
    {
        Root += '/';
        Root += p;
    }
    iopath_state& s = iopath_State();
    std::lock_guard<std::mutex> Guard(s.Mutex);
    s.AllowedRoots.push_back(Root);
}

void io_ClearAllowedRoots()
{
    iopath_state& s = iopath_State();
    std::lock_guard<std::mutex> Guard(s.Mutex);
    s.AllowedRoots.clear();
}

void io_ForgetListings()
{
    iopath_state& s = iopath_State();
    std::lock_guard<std::mutex> Guard(s.Mutex);
    s.Listings.clear();
}
