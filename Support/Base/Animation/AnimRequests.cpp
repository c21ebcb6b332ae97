// The record of requested animations (see AnimRequests.h).
#include "AnimRequests.h"

#include <string>
#include <vector>

namespace
{
// Keeps a list of distinct animation requests in one shared state. Notes are dropped while
// recording is off, but switching it off leaves the entries readable until animreq_Clear.
struct animreq_entry
{
    animreq_kind Kind;
    std::string Who, What;
    bool bFound;
};

struct animreq_state
{
    bool bRecording = false;
    std::vector<animreq_entry> Entries;
};

animreq_state& animreq_State()
{
    static animreq_state s_State;
    return s_State;
}
} // namespace

void animreq_SetRecording(bool bOn) { animreq_State().bRecording = bOn; }
bool animreq_IsRecording() { return animreq_State().bRecording; }

void animreq_Note(animreq_kind Kind, const char* pWho, const char* pWhat, bool bFound)
{
    animreq_state& S = animreq_State();
    if (!S.bRecording || !pWhat || !pWhat[0])
        return;
    const char* pOwner = pWho ? pWho : "";
    // A repeated request matches on kind, owner and name, so the list grows only with distinct
    // ones. Found, then missing, then found again stays missing.
    for (animreq_entry& E : S.Entries)
        if (E.Kind == Kind && E.Who == pOwner && E.What == pWhat)
        {
            E.bFound = E.bFound && bFound;
            return;
        }
    S.Entries.push_back({Kind, pOwner, pWhat, bFound});
}

s32 animreq_GetCount() { return static_cast<s32>(animreq_State().Entries.size()); }

// Each output may be null. The strings point into the entry, so copy them before the next
// animreq_Note or animreq_Clear.
bool animreq_Get(s32 i, animreq_kind* pKind, const char** ppWho, const char** ppWhat, bool* pbFound)
{
    const animreq_state& S = animreq_State();
    if (i < 0 || i >= static_cast<s32>(S.Entries.size()))
        return false;
    const animreq_entry& E = S.Entries[static_cast<size_t>(i)];
    if (pKind)
        *pKind = E.Kind;
    if (ppWho)
        *ppWho = E.Who.c_str();
    if (ppWhat)
        *ppWhat = E.What.c_str();
    if (pbFound)
        *pbFound = E.bFound;
    return true;
}

void animreq_Clear() { animreq_State().Entries.clear(); }
