// Selection sets: small unordered sets of object GUIDs named by an index, kept
// in two shared pools that grow on demand, and the level's named sets read
// from "SelectionSets.hss". Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

constexpr s32 SELSET_INITIAL_HEADERS = 256;
constexpr s32 SELSET_HEADER_GROWTH = 128;
constexpr s32 SELSET_INITIAL_MEMBERS = 1024;
constexpr s32 SELSET_MEMBER_GROWTH = 1024;

struct selset_header
{
    s32 Allocated;
    s32 FirstMember;
    s32 Count;
    s32 Cursor;
    s32 NextFree;
    s32 PrevFree;
};

struct selset_member
{
    u32 GuidHi;
    u32 GuidLo;
    s32 Next;
    s32 Prev;
    s32 Set;
    s32 Unused[3]; // stay -1
};

void selset_Init();
void selset_Kill();
s32 selset_Alloc(s32* pOut = nullptr);
void selset_Free(s32 Set);
s32 selset_GetCount(s32 Set);
qbool selset_Contains(s32 Set, guid Guid);
s32 selset_Find(s32 Set, guid Guid);
void selset_Add(s32 Set, guid Guid);
void selset_Remove(s32 Set, guid Guid);
void selset_BeginIterate(s32 Set);
qbool selset_GetNext(s32 Set, guid* pOut);

// Pool figures, for statistics and tests.
s32 selset_GetHeaderCapacity();
s32 selset_GetMemberCapacity();
s32 selset_GetHeadersInUse();
s32 selset_GetMembersInUse();

struct selset_named
{
    s32 Set = 0;
    qstring Name;
    guid Guid = 0;
};

// The level's named sets. The sets themselves live in the pools.
class selset_mgr
{
public:
    selset_mgr() = default;
    ~selset_mgr();
    selset_mgr(const selset_mgr&) = delete;
    selset_mgr& operator=(const selset_mgr&) = delete;

    qbool ReadAll(const char* pPath);
    void Clear();
    s32 GetCount() const { return m_Sets.GetCount(); }
    const selset_named* Get(s32 i) const { return m_Sets[i]; }

private:
    qarray<selset_named*> m_Sets;
};

extern selset_mgr g_SelSetMgr;
