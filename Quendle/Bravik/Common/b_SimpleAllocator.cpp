/*
 * Divides a range of numbers into blocks and keeps one record for each, without touching memory at
 * the addresses themselves. The records form a chain through AddrNext in range order, beginning at
 * m_First, while pointer-linked lists hold the available blocks and the spare records. Alloc picks
 * from the available list and splits with a spare record; Free walks the chain to find the block,
 * joins it with available neighbours and gives emptied records back. Init must come before either,
 * and both lists stay empty until Alloc first grows the record array.
 */
#include "Quendle/Bravik/Common/b_SimpleAllocator.h"

#include "q_debug.h"
#include "q_memory.h"

static const char* const s_SAStatusNames[] = {"FREE", "AVAILABLE", "ALLOCATED"};

SimpleAllocator::SimpleAllocator()
    : m_RangeLength(0), m_RangeStart(0), m_FreeBytes(0), m_UsedBytes(0), m_AllocatedCount(0), m_SpareInUse(0),
      m_First{NULL, NULL, -1, SA_STATUS_FREE, 0, 0}, m_pRecords(NULL), m_Available{NULL, NULL},
      m_Spare{NULL, NULL}, m_RecordCount(0), m_Capacity(0), m_Initialised(0)
{
}

SimpleAllocator::~SimpleAllocator()
{
    q_free(m_pRecords, __FILE__, __LINE__);
}

void SimpleAllocator::Init(s32 Start, s32 Length)
{
    // A second Init without Kill would otherwise lose the record array.
    if (m_pRecords)
        Kill();
    m_RangeStart = Start;
    m_RangeLength = Length;
    // This record lives in the object, not in the array, and heads the range chain. It never
    // becomes spare, because merging always keeps the lower record and nothing precedes this one.
    m_First = block{NULL, NULL, -1, SA_STATUS_AVAILABLE, Start, Length};
    m_FreeBytes = Length;
    m_UsedBytes = 0;
    m_AllocatedCount = 0;
    // Counts the records in the range chain, m_First included.
    m_SpareInUse = 1;
    m_pRecords = NULL;
    m_RecordCount = 0;
    m_Capacity = 0;
    // The first block joins the available list when the record array first
    // grows, which the first Alloc does.
    m_Available = block_list{NULL, NULL};
    m_Spare = block_list{NULL, NULL};
    m_Initialised = 1;
}

void SimpleAllocator::Kill()
{
    q_free(m_pRecords, __FILE__, __LINE__);
    m_pRecords = NULL;
    m_RecordCount = 0;
    m_Capacity = 0;
    m_Initialised = 0;
    // Nothing may point into the freed array any more.
    m_Available = block_list{NULL, NULL};
    m_Spare = block_list{NULL, NULL};
    m_First.pNext = m_First.pPrev = NULL;
    m_First.AddrNext = -1;
}

s32 SimpleAllocator::Alloc(s32 Size)
{
    if (!m_Initialised)
    {
        q_DebugMsg("SimpleAllocator::Alloc: allocator not initialised\n");
        return 0;
    }
    if (Size == 0)
        return -1;
    // Allocated blocks count twice here, once on their own and once as chain records. With 511
    // blocks handed out and one remainder, 511 + 512 + 1 reaches 1024 and the array grows. Passing
    // this test leaves at least one spare record.
    if (m_AllocatedCount + m_SpareInUse + 1 >= m_Capacity && !GrowRecords())
        return 0;
    // Checked before rounding: the largest size let through, 0x3FFFFFFC, is already a multiple of
    // 4, so rounding cannot reach the limit. A size of 5 becomes 8.
    if (Size < 0 || Size > SA_MAX_BLOCK_LENGTH - 4)
        return 0;
    Size = (Size + 3) & ~3;

    block* pBest = NULL;
    for (block* p = m_Available.pHead; p; p = p->pNext)
    {
        // The strict comparison keeps the block nearer the list head when lengths are equal.
        if (p->Length >= Size && p->Length < SA_MAX_BLOCK_LENGTH && (!pBest || p->Length < pBest->Length))
            pBest = p;
    }
    if (!pBest)
        return 0;

    ListRemove(m_Available, pBest);
    pBest->Status = SA_STATUS_ALLOCATED;
    m_AllocatedCount++;

    if (pBest->Length > Size)
    {
        // The growth rule above keeps a spare record for this split.
        block* pRest = m_Spare.pHead;
        ListRemove(m_Spare, pRest);
        m_SpareInUse++;
        pRest->Status = SA_STATUS_AVAILABLE;
        pRest->Start = pBest->Start + Size;
        pRest->Length = pBest->Length - Size;
        // The remainder must take over the old successor before pBest is linked to it, or the rest
        // of the chain is lost. Splitting 100 at 4096 for a request of 30 gives 32 at 4096 and 68
        // at 4128.
        pRest->AddrNext = pBest->AddrNext;
        pBest->AddrNext = (s32)(pRest - m_pRecords);
        ListAppend(m_Available, pRest);
        pBest->Length = Size;
    }

    m_FreeBytes -= pBest->Length;
    m_UsedBytes += pBest->Length;
    return pBest->Start;
}

s32 SimpleAllocator::Free(s32 Start)
{
    if (Start == 0 || Start == -1 || !m_Initialised)
        return 0;

    // Records have no backward link in range order, so the walk remembers the predecessor for the
    // merge below.
    block* pPrev = NULL;
    block* pBlock = &m_First;
    while (pBlock && pBlock->Start != Start)
    {
        pPrev = pBlock;
        pBlock = NextInRange(pBlock);
    }
    // Freeing a start that is not an allocated block would corrupt the counts
    // and the lists: refuse it.
    if (!pBlock || pBlock->Status != SA_STATUS_ALLOCATED)
    {
        q_DebugMsg("SimpleAllocator::Free: no allocated block starts at 0x%08x\n", (u32)Start);
        return 0;
    }

    pBlock->Status = SA_STATUS_AVAILABLE;
    // Saved before merging, because neighbours add bytes already counted as free and MakeSpare
    // clears the field.
    s32 Length = pBlock->Length;
    block* pMerged = pBlock;

    // No two available blocks are ever adjacent, so one merge on each side is enough. With 32
    // available, 64 being freed and 16 available, the block first grows to 80, then its
    // predecessor to 112, and 64 is returned.
    block* pNext = NextInRange(pBlock);
    if (pNext && pNext->Status == SA_STATUS_AVAILABLE)
    {
        pBlock->Length += pNext->Length;
        pBlock->AddrNext = pNext->AddrNext;
        ListRemove(m_Available, pNext);
        MakeSpare(pNext);
    }
    if (pPrev && pPrev->Status == SA_STATUS_AVAILABLE)
    {
        pPrev->Length += pBlock->Length;
        // Must be copied before MakeSpare resets the link to -1.
        pPrev->AddrNext = pBlock->AddrNext;
        MakeSpare(pBlock);
        ListRemove(m_Available, pPrev);
        pMerged = pPrev;
    }

    ListAppend(m_Available, pMerged);
    m_AllocatedCount--;
    m_FreeBytes += Length;
    m_UsedBytes -= Length;
    return Length;
}

bool SimpleAllocator::IsAllocated(s32 Start) const
{
    if (!m_Initialised)
        return false;
    for (const block* p = &m_First; p; p = NextInRange(p))
    {
        if (p->Start == Start)
            return p->Status == SA_STATUS_ALLOCATED;
    }
    return false;
}

void SimpleAllocator::Dump() const
{
    if (!m_Initialised)
        return;
    for (const block* p = &m_First; p; p = NextInRange(p))
    {
        const char* pStatus = (p->Status >= 0 && p->Status <= 2) ? s_SAStatusNames[p->Status] : "?";
        // Added as unsigned, so an end above 0x7FFFFFFF does not overflow a signed value.
        u32 End = (u32)p->Start + (u32)p->Length;
        q_DebugMsg("START: 0x%08x  END: 0x%08x  LENGTH: %8d  STATUS: %s\n", (u32)p->Start, End, p->Length, pStatus);
    }
}

bool SimpleAllocator::Validate() const
{
    return ListEnds(m_Available) && ListEnds(m_Spare);
}

// Adds SA_GROW_RECORDS records and rebuilds both lists from the statuses.
// Address links are record indexes, so they survive the move of the array.
bool SimpleAllocator::GrowRecords()
{
    s64 NewCapacity = (s64)m_Capacity + SA_GROW_RECORDS;
    s64 Bytes = NewCapacity * (s64)sizeof(block);
    if (Bytes > 0x7FFFFFFF)
    {
        q_DebugMsg("SimpleAllocator: record array cannot grow past %d records\n", m_Capacity);
        return false;
    }
    block* pNew = (block*)q_realloc(m_pRecords, (s32)Bytes, __FILE__, __LINE__);
    if (!pNew)
    {
        q_DebugMsg("SimpleAllocator: cannot grow the record array to %d records\n", (s32)NewCapacity);
        return false;
    }
    m_pRecords = pNew;
    for (s32 i = m_Capacity; i < (s32)NewCapacity; i++)
        m_pRecords[i] = block{NULL, NULL, -1, SA_STATUS_FREE, 0, 0};
    m_Capacity = (s32)NewCapacity;
    m_RecordCount = m_Capacity;

    // List links are pointers into the array, which may have moved, so they are all rebuilt. The
    // available list then runs from m_First through the records by index, which can change which
    // of two equal blocks is picked.
    m_Available = block_list{NULL, NULL};
    m_Spare = block_list{NULL, NULL};
    auto Place = [this](block* p) {
        if (p->Status == SA_STATUS_FREE)
            ListAppend(m_Spare, p);
        else if (p->Status == SA_STATUS_AVAILABLE)
            ListAppend(m_Available, p);
        else
            p->pNext = p->pPrev = NULL;
    };
    Place(&m_First);
    for (s32 i = 0; i < m_RecordCount; i++)
        Place(&m_pRecords[i]);
    return true;
}

SimpleAllocator::block* SimpleAllocator::NextInRange(const block* pBlock) const
{
    // Tests the index against the record count, so -1 ends the chain.
    if (pBlock->AddrNext < 0 || pBlock->AddrNext >= m_RecordCount)
        return NULL;
    return &m_pRecords[pBlock->AddrNext];
}

// The record must already be off the available list, since appending it here overwrites its list
// links.
void SimpleAllocator::MakeSpare(block* pBlock)
{
    pBlock->Status = SA_STATUS_FREE;
    pBlock->AddrNext = -1;
    pBlock->Start = 0;
    pBlock->Length = 0;
    ListAppend(m_Spare, pBlock);
    m_SpareInUse--;
}

void SimpleAllocator::ListAppend(block_list& List, block* pBlock)
{
    pBlock->pNext = NULL;
    pBlock->pPrev = List.pTail;
    if (List.pTail)
        List.pTail->pNext = pBlock;
    else
        List.pHead = pBlock;
    List.pTail = pBlock;
}

// The block must be on this very list: removing one whose links are both NULL sets head and tail
// to NULL and drops whatever the list held.
void SimpleAllocator::ListRemove(block_list& List, block* pBlock)
{
    if (pBlock->pPrev)
        pBlock->pPrev->pNext = pBlock->pNext;
    else
        List.pHead = pBlock->pNext;
    if (pBlock->pNext)
        pBlock->pNext->pPrev = pBlock->pPrev;
    else
        List.pTail = pBlock->pPrev;
    pBlock->pNext = pBlock->pPrev = NULL;
}

s32 SimpleAllocator::CountList(const block_list& List)
{
    s32 n = 0;
    for (const block* p = List.pHead; p; p = p->pNext)
        n++;
    return n;
}

// Floyd's two cursors: a cycle makes the fast one catch the slow one.
bool SimpleAllocator::ListEnds(const block_list& List)
{
    // An empty list or a single block ends at once; a block linked to itself is caught on the
    // first step.
    const block* pSlow = List.pHead;
    const block* pFast = List.pHead;
    while (pFast && pFast->pNext)
    {
        pSlow = pSlow->pNext;
        pFast = pFast->pNext->pNext;
        if (pSlow == pFast)
            return false;
    }
    return true;
}
