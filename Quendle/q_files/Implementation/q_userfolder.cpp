/*
 * Turns environment values into absolute folder paths and explains in words why none was found. A
 * path is cut into components, has its ".." parts resolved only when it holds one, and is joined
 * again. Answers for the process's environment are kept in a list under a mutex, keyed by the
 * variable's name and the values of it and HOME, so a repeated lookup does not resolve the path
 * again. The explanation runs that same lookup into a scratch buffer and reads the environment
 * again only when it fails.
 */
#include "q_userfolder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The components of an absolute path, without empty ones and ".".
std::vector<std::string> userfolder_Split(const std::string& Path)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    // "<=" gives the text after the last slash its own round: "/a//b/" yields "", "a", "", "b", ""
    // and keeps a and b. At the end Start becomes size + 1, which stops the loop.
    while (Start <= Path.size())
    {
        size_t End = Path.find('/', Start);
        if (End == std::string::npos)
            End = Path.size();
        std::string Part = Path.substr(Start, End - Start);
        if (!Part.empty() && Part != ".")
            Parts.push_back(std::move(Part));
        Start = End + 1;
    }
    return Parts;
}

// Each component brings its own leading slash, so no components at all must be turned into "/"
// explicitly. Count may not exceed the number of parts.
std::string userfolder_Join(const std::vector<std::string>& Parts, size_t Count)
{
    std::string Path;
    for (size_t i = 0; i < Count; i++)
        Path += "/" + Parts[i];
    return Path.empty() ? "/" : Path;
}

// A ".." after a link leads to the parent of the link's target, and a
// folder that does not exist yet has no links: the longest prefix that
// exists is taken through its real path, the rest by its names.
std::vector<std::string> userfolder_ResolveDots(const std::vector<std::string>& Parts)
{
    std::vector<std::string> Out;
    size_t Exists = 0;
    // Longest prefix first, so the first success is the one wanted. With /home/u/link/../new,
    // where link points to /data/x and /data/new does not exist, k = 5 fails, k = 4 gives /data,
    // and the loop below adds "new".
    for (size_t k = Parts.size(); k > 0; k--)
    {
        char* pReal = realpath(userfolder_Join(Parts, k).c_str(), nullptr);
        if (pReal)
        {
            Out = userfolder_Split(pReal);
            // realpath allocated this buffer because it was given none; the split has already
            // copied the text out of it.
            std::free(pReal);
            Exists = k;
            break;
        }
    }
    // When no prefix resolved, Exists is 0 and the whole path is taken by its names. A ".." with
    // nothing left to remove stays at the root.
    for (size_t i = Exists; i < Parts.size(); i++)
    {
        if (Parts[i] != "..")
            Out.push_back(Parts[i]);
        else if (!Out.empty())
            Out.pop_back();
    }
    return Out;
}

// One remembered answer. A failure is stored too, with bFound false, so it is not tried again for
// the same values.
struct userfolder_known
{
    std::string Variable, Value, Home, Folder;
    bool bFound;
};
} // namespace

bool q_ResolveUserFolder(const char* pValue, const char* pHome, const char* pDefault, char* pOut, s32 OutSize)
{
    std::string Base;
    if (pValue && pValue[0] == '/')
        Base = pValue;
    else if (pHome && pHome[0] == '/')
        Base = std::string(pHome) + "/" + (pDefault ? pDefault : "");
    else
        return false;
    std::vector<std::string> Parts = userfolder_Split(Base);
    for (const std::string& p : Parts)
        if (p == "..")
        {
            // This replaces the vector the loop is walking, so the break must follow at once.
            Parts = userfolder_ResolveDots(Parts);
            break;
        }
    const std::string Folder = userfolder_Join(Parts, Parts.size());
    // ">=" leaves room for the terminator: 1023 characters fit in a buffer of 1024. On failure
    // pOut is left untouched.
    if (!pOut || OutSize <= 0 || Folder.size() >= static_cast<size_t>(OutSize))
        return false;
    std::memcpy(pOut, Folder.c_str(), Folder.size() + 1);
    return true;
}

bool q_GetUserFolder(const char* pVariable, const char* pDefault, char* pOut, s32 OutSize)
{
    static std::mutex s_Mutex;
    static std::vector<userfolder_known> s_Known;
    const char* pValue = std::getenv(pVariable);
    const char* pHome = std::getenv("HOME");
    const std::string Value = pValue ? pValue : "", Home = pHome ? pHome : "";
    std::lock_guard<std::mutex> Guard(s_Mutex);
    const userfolder_known* pKnown = nullptr;
    for (const userfolder_known& k : s_Known)
        if (k.Variable == pVariable && k.Value == Value && k.Home == Home)
            pKnown = &k;
    if (!pKnown)
    {
        // Resolved into a buffer of its own rather than the caller's, so the remembered answer
        // does not depend on the OutSize of whoever asked first.
        char Folder[PATH_MAX];
        const bool bFound = q_ResolveUserFolder(pValue, pHome, pDefault, Folder, static_cast<s32>(sizeof(Folder)));
        s_Known.push_back({pVariable, Value, Home, bFound ? Folder : "", bFound});
        // Taken only after the push, which may move the elements. The lock is held until the copy
        // below is done, because another thread's push could move them too.
        pKnown = &s_Known.back();
    }
    if (!pKnown->bFound || !pOut || OutSize <= 0 || pKnown->Folder.size() >= static_cast<size_t>(OutSize))
        return false;
    std::memcpy(pOut, pKnown->Folder.c_str(), pKnown->Folder.size() + 1);
    return true;
}

void q_UserFolderCause(const char* pVariable, const char* pDefault, s32 OutSize, char* pCause, s32 CauseSize)
{
    if (!pCause || CauseSize <= 0)
        return;
    // Cleared before the lookup, so that success leaves an empty text.
    pCause[0] = 0;
    char Folder[PATH_MAX];
    const s32 Size = OutSize < static_cast<s32>(sizeof(Folder)) ? OutSize : static_cast<s32>(sizeof(Folder));
    if (Size > 0 && q_GetUserFolder(pVariable, pDefault, Folder, Size))
        return;
    // The value q_ResolveUserFolder took: it only fails on a folder that
    // does not fit, or when neither value is absolute.
    const char* pValue = std::getenv(pVariable);
    const char* pHome = std::getenv("HOME");
    // Same order of choice as the resolver: the variable when absolute, then HOME. The pointer
    // also tells the message below whose value to measure.
    const char* pUsed = pValue && pValue[0] == '/' ? pVariable : (pHome && pHome[0] == '/' ? "HOME" : nullptr);
    if (pUsed)
        std::snprintf(pCause, static_cast<size_t>(CauseSize), "%s is too long to use (%d characters)", pUsed,
                      static_cast<s32>(std::strlen(pUsed == pVariable ? pValue : pHome)));
    else if ((pValue && pValue[0]) || (pHome && pHome[0]))
        std::snprintf(pCause, static_cast<size_t>(CauseSize), "neither %s nor HOME is an absolute path", pVariable);
    else
        std::snprintf(pCause, static_cast<size_t>(CauseSize), "neither %s nor HOME is set", pVariable);
}
