// Selection-set pools and the level's named sets.
//
// "SelectionSets.hss" is tokenised text; per named set, one after the other:
//   "<set guid>" <member count> "<name>" "<member guid>" ...
// GUIDs are in the "%08X_%08X" text form. The count comes from the file and is
// only used as a loop bound over tokens actually present, so a large count
// costs nothing beyond the data.
#include "Support/ObjectCore/SelSet/selset.h"

#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"

#include <new>

namespace
{
// Stores many small GUID sets as doubly linked lists inside two growable arrays, one of set
// headers and one of members. Links are array indices with -1 as the end, because growing may move
// an array and would break pointers. Unused entries are chained through free lists: selset_Alloc
// takes a header, selset_Add takes a member and puts it at the front of its set, and selset_Remove
// and selset_Free give them back. selset_mgr::ReadAll fills named sets from a file through these
// same calls.
struct selset_pool_state
{
    selset_header* pHeaders = nullptr;
    s32 HeaderCapacity = 0;
    s32 HeadersInUse = 0;
    s32 HeaderFree = -1;
    selset_member* pMembers = nullptr;
    s32 MemberCapacity = 0;
    s32 MembersInUse = 0;
    s32 MemberFree = -1;
    bool bInitialised = false;
};

selset_pool_state s_SelSetPool;

// NewCapacity must be above the present capacity, since only the entries from the old end upward
// are set up and chained. Growing from 0 to 256 leaves 255 at the head, so the first set made is
// number 255.
bool selset_GrowHeaders(s32 NewCapacity)
{
    selset_pool_state& P = s_SelSetPool;
    // The result goes into a local first, so a failed growth leaves the old array and its sets
    // usable.
    void* pNew = q_realloc(P.pHeaders, NewCapacity * static_cast<s32>(sizeof(selset_header)));
    if (!pNew)
    {
        q_DebugMsg("selset_Alloc: cannot grow the set headers to %d\n", NewCapacity);
        return false;
    }
    P.pHeaders = static_cast<selset_header*>(pNew);
    for (s32 i = P.HeaderCapacity; i < NewCapacity; i++)
    {
        selset_header& H = P.pHeaders[i];
        H = selset_header{};
        // Pushed in increasing order: the highest new index is handed out first.
        H.NextFree = P.HeaderFree;
        H.PrevFree = -1;
        if (P.HeaderFree != -1)
            P.pHeaders[P.HeaderFree].PrevFree = i;
        P.HeaderFree = i;
    }
    P.HeaderCapacity = NewCapacity;
    return true;
}

bool selset_GrowMembers(s32 NewCapacity)
{
    selset_pool_state& P = s_SelSetPool;
    void* pNew = q_realloc(P.pMembers, NewCapacity * static_cast<s32>(sizeof(selset_member)));
    if (!pNew)
    {
        q_DebugMsg("selset_Add: cannot grow the set members to %d\n", NewCapacity);
        return false;
    }
    P.pMembers = static_cast<selset_member*>(pNew);
    for (s32 i = P.MemberCapacity; i < NewCapacity; i++)
    {
        selset_member& M = P.pMembers[i];
        M.GuidHi = 0;
        M.GuidLo = 0;
        M.Set = -1;
        M.Unused[0] = M.Unused[1] = M.Unused[2] = -1;
        M.Next = P.MemberFree;
        M.Prev = -1;
        if (P.MemberFree != -1)
            P.pMembers[P.MemberFree].Prev = i;
        P.MemberFree = i;
    }
    P.MemberCapacity = NewCapacity;
    return true;
}

// A set index callers may use: in range and allocated.
bool selset_IsValid(s32 Set)
{
    // An empty pool has capacity 0, so the range test also keeps the null array from being read. A
    // freed index that has been handed out again passes here and then names the new set.
    return Set >= 0 && Set < s_SelSetPool.HeaderCapacity && s_SelSetPool.pHeaders[Set].Allocated;
}

// Puts the entry on the free list but does not unlink it from its set. It overwrites Next and
// Prev, so callers must be done with both beforehand.
void selset_FreeMember(s32 m)
{
    selset_pool_state& P = s_SelSetPool;
    selset_member& M = P.pMembers[m];
    M.GuidHi = M.GuidLo = 0;
    M.Set = -1;
    M.Prev = -1;
    M.Next = P.MemberFree;
    if (P.MemberFree != -1)
        P.pMembers[P.MemberFree].Prev = m;
    P.MemberFree = m;
    P.MembersInUse--;
}
} // namespace

void selset_Init()
{
    selset_pool_state& P = s_SelSetPool;
    // Sets may have been made before the first start (the pool grows on
    // demand): their storage is freed, not dropped.
    selset_Kill();
    // Set after selset_Kill, which resets the whole state. If a growth below fails, the pool stays
    // empty and selset_Alloc or selset_Add tries again when needed.
    P.bInitialised = true;
    selset_GrowMembers(SELSET_INITIAL_MEMBERS);
    selset_GrowHeaders(SELSET_INITIAL_HEADERS);
}

void selset_Kill()
{
    selset_pool_state& P = s_SelSetPool;
    q_free(P.pHeaders);
    q_free(P.pMembers);
    // The fresh state has empty free lists, so a later selset_Alloc grows from nothing. Every set
    // index given out earlier is void from here on.
    P = selset_pool_state{};
}

s32 selset_Alloc(s32* pOut)
{
    selset_pool_state& P = s_SelSetPool;
    if (P.HeaderFree == -1 && !selset_GrowHeaders(P.HeaderCapacity + SELSET_HEADER_GROWTH))
    {
        if (pOut)
            *pOut = -1;
        return -1;
    }
    const s32 Set = P.HeaderFree;
    selset_header& H = P.pHeaders[Set];
    // The new head of the free list has no predecessor any more, so its back link is cleared too.
    P.HeaderFree = H.NextFree;
    if (P.HeaderFree != -1)
        P.pHeaders[P.HeaderFree].PrevFree = -1;
    H.Allocated = 1;
    H.FirstMember = -1;
    H.Count = 0;
    H.Cursor = -1;
    H.NextFree = -1;
    H.PrevFree = -1;
    P.HeadersInUse++;
    if (pOut)
        *pOut = Set;
    return Set;
}

void selset_Free(s32 Set)
{
    if (!selset_IsValid(Set))
        return;
    selset_pool_state& P = s_SelSetPool;
    selset_header& H = P.pHeaders[Set];
    for (s32 m = H.FirstMember; m != -1;)
    {
        // Fetched first because selset_FreeMember redirects Next into the free list.
        const s32 Next = P.pMembers[m].Next;
        selset_FreeMember(m);
        m = Next;
    }
    // With this cleared, freeing the same index twice does nothing the second time.
    H.Allocated = 0;
    H.Count = 0;
    H.FirstMember = -1;
    H.Cursor = -1;
    H.PrevFree = -1;
    H.NextFree = P.HeaderFree;
    if (P.HeaderFree != -1)
        P.pHeaders[P.HeaderFree].PrevFree = Set;
    P.HeaderFree = Set;
    P.HeadersInUse--;
}

s32 selset_GetCount(s32 Set)
{
    return selset_IsValid(Set) ? s_SelSetPool.pHeaders[Set].Count : 0;
}

// Walks the set from its front and returns the member's index in the shared pool, not its position
// in the set; -1 means absent or an invalid set.
s32 selset_Find(s32 Set, guid Guid)
{
    if (!selset_IsValid(Set))
        return -1;
    const selset_pool_state& P = s_SelSetPool;
    const u32 Lo = guid_Lo(Guid);
    const u32 Hi = guid_Hi(Guid);
    for (s32 m = P.pHeaders[Set].FirstMember; m != -1; m = P.pMembers[m].Next)
    {
        if (P.pMembers[m].GuidLo == Lo && P.pMembers[m].GuidHi == Hi)
            return m;
    }
    return -1;
}

qbool selset_Contains(s32 Set, guid Guid)
{
    return selset_Find(Set, Guid) != -1 ? TRUE : FALSE;
}

void selset_Add(s32 Set, guid Guid)
{
    // Duplicates are dropped without a sign to the caller, and so is the GUID when the pool cannot
    // grow.
    if (!selset_IsValid(Set) || selset_Find(Set, Guid) != -1)
        return;
    selset_pool_state& P = s_SelSetPool;
    if (P.MemberFree == -1 && !selset_GrowMembers(P.MemberCapacity + SELSET_MEMBER_GROWTH))
        return;
    const s32 m = P.MemberFree;
    // Taken only after the possible growth above, which may have moved the array.
    selset_member& M = P.pMembers[m];
    P.MemberFree = M.Next;
    if (P.MemberFree != -1)
        P.pMembers[P.MemberFree].Prev = -1;
    selset_header& H = P.pHeaders[Set];
    M.GuidHi = guid_Hi(Guid);
    M.GuidLo = guid_Lo(Guid);
    M.Set = Set;
    M.Prev = -1;
    // New members go in front, so adding A, B, C reads back as C, B, A. A walk already under way
    // does not meet them.
    M.Next = H.FirstMember;
    if (H.FirstMember != -1)
        P.pMembers[H.FirstMember].Prev = m;
    H.FirstMember = m;
    H.Count++;
    P.MembersInUse++;
}

void selset_Remove(s32 Set, guid Guid)
{
    // selset_GetNext has already stepped past the GUID it returned, so removing that one leaves
    // the cursor alone. The adjustment is for the one due next: in C, B, A with C returned,
    // removing B moves the cursor to A.
    const s32 m = selset_Find(Set, Guid);
    if (m == -1)
        return;
    selset_pool_state& P = s_SelSetPool;
    selset_header& H = P.pHeaders[Set];
    selset_member& M = P.pMembers[m];
    // A walk that removes its current member goes on with the next one.
    if (H.Cursor == m)
        H.Cursor = M.Next;
    if (M.Prev != -1)
        P.pMembers[M.Prev].Next = M.Next;
    else
        H.FirstMember = M.Next;
    if (M.Next != -1)
        P.pMembers[M.Next].Prev = M.Prev;
    H.Count--;
    // Comes last, because the unlinking above still needs the links it overwrites.
    selset_FreeMember(m);
}

void selset_BeginIterate(s32 Set)
{
    if (!selset_IsValid(Set))
        return;
    selset_header& H = s_SelSetPool.pHeaders[Set];
    // Each set has a single cursor, so two nested walks over the same set would disturb each
    // other.
    H.Cursor = H.FirstMember;
}

qbool selset_GetNext(s32 Set, guid* pOut)
{
    if (!selset_IsValid(Set) || s_SelSetPool.pHeaders[Set].Cursor == -1)
    {
        if (pOut)
            *pOut = 0;
        return FALSE;
    }
    selset_header& H = s_SelSetPool.pHeaders[Set];
    const selset_member& M = s_SelSetPool.pMembers[H.Cursor];
    if (pOut)
        *pOut = guid_Make(M.GuidLo, M.GuidHi);
    // Moved on before returning, so the caller may remove the GUID it was just given.
    H.Cursor = M.Next;
    return TRUE;
}

s32 selset_GetHeaderCapacity() { return s_SelSetPool.HeaderCapacity; }
s32 selset_GetMemberCapacity() { return s_SelSetPool.MemberCapacity; }
s32 selset_GetHeadersInUse() { return s_SelSetPool.HeadersInUse; }
s32 selset_GetMembersInUse() { return s_SelSetPool.MembersInUse; }

selset_mgr g_SelSetMgr;

selset_mgr::~selset_mgr()
{
    Clear();
}

void selset_mgr::Clear()
{
    for (s32 i = 0; i < m_Sets.GetCount(); i++)
        delete m_Sets[i];
    m_Sets.Clear();
}

// Appends to the sets already held; it does not clear them. Sets read before a FALSE return stay
// in the list.
qbool selset_mgr::ReadAll(const char* pPath)
{
    qcontext Scope("selset_mgr::ReadAll");
    tokenizer Tok;
    if (!pPath || !Tok.OpenFile(pPath))
        return FALSE;

    while (!Tok.IsEOF())
    {
        // The engine reports false when the data ends right after a token,
        // which is also how a file ending in a line break reads: the sets read
        // so far stay.
        if (Tok.Read() == TOKEN_EOF || Tok.IsEOF())
        {
            Tok.CloseFile();
            return FALSE;
        }
        // Converted at once, since the reads that follow replace the current token.
        const guid SetGuid = guid_FromString(Tok.GetTokenText());

        selset_named* pNamed = new (std::nothrow) selset_named;
        if (!pNamed || !m_Sets.Append(pNamed))
        {
            // The list did not take the record, so it is still owned here; deleting null is
            // harmless.
            delete pNamed;
            q_DebugMsg("selset_mgr::ReadAll: out of memory in %s\n", pPath);
            Tok.CloseFile();
            return FALSE;
        }
        // This GUID is replaced two lines on, but making it advances the generator by one for each
        // set. Dropping the call would change every later GUID in a counted run.
        pNamed->Guid = guid_New();
        const s32 Count = Tok.ReadInt();
        pNamed->Guid = SetGuid;
        // On failure this is -1, and selset_Add then ignores every member. The loop still consumes
        // their tokens, so the next set starts at the right place.
        pNamed->Set = selset_Alloc();
        Tok.Read();
        pNamed->Name = Tok.GetTokenText();
        // A count of zero or less reads no members. Repeated GUIDs are dropped, so the set may end
        // up smaller than Count.
        for (s32 i = 0; i < Count; i++)
        {
            if (Tok.Read() == TOKEN_EOF)
                break;
            selset_Add(pNamed->Set, guid_FromString(Tok.GetTokenText()));
        }
    }
    Tok.CloseFile();
    return TRUE;
}
