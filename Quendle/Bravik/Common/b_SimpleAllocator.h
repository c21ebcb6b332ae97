// Best-fit allocator of a range of numbers (addresses or offsets): hands out
// blocks of the range and merges freed neighbours. It owns only its record
// array; one allocator belongs to one thread at a time.
#pragma once

#include "q_types.h"

// Status of a block record.
enum
{
    SA_STATUS_FREE = 0,      // record not in use
    SA_STATUS_AVAILABLE = 1, // block of the range that can be handed out
    SA_STATUS_ALLOCATED = 2, // block handed out; on no list
};

// Records are added this many at a time.
#define SA_GROW_RECORDS 1024
// Blocks of this length or longer are never handed out.
#define SA_MAX_BLOCK_LENGTH 0x40000000

class SimpleAllocator
{
public:
    struct block
    {
        block* pNext;  // the list the record is on
        block* pPrev;
        s32 AddrNext;  // record index of the block that follows in the range, -1 none
        s32 Status;    // SA_STATUS_...
        s32 Start;
        s32 Length;
    };

    struct block_list
    {
        block* pHead;
        block* pTail;
    };

    SimpleAllocator();
    ~SimpleAllocator();
    SimpleAllocator(const SimpleAllocator&) = delete;
    SimpleAllocator& operator=(const SimpleAllocator&) = delete;

    void Init(s32 Start, s32 Length);
    void Kill();

    // Start of a best-fit block of Size (rounded up to 4); 0 when none fits,
    // -1 for a size of 0.
    s32 Alloc(s32 Size);
    // Length freed; 0 for 0, -1, or a start that begins no allocated block.
    s32 Free(s32 Start);
    bool IsAllocated(s32 Start) const;

    // One debug line per block, in range order.
    void Dump() const;
    // True when both lists end (no cycle).
    bool Validate() const;

    s32 GetFreeBytes() const { return m_FreeBytes; }
    s32 GetUsedBytes() const { return m_UsedBytes; }
    s32 GetAllocatedCount() const { return m_AllocatedCount; }
    s32 GetSpareInUse() const { return m_SpareInUse; }
    s32 GetCapacity() const { return m_Capacity; }
    s32 GetAvailableCount() const { return CountList(m_Available); }
    s32 GetSpareCount() const { return CountList(m_Spare); }

private:
    bool GrowRecords();
    block* NextInRange(const block* pBlock) const;
    void MakeSpare(block* pBlock);
    static void ListAppend(block_list& List, block* pBlock);
    static void ListRemove(block_list& List, block* pBlock);
    static s32 CountList(const block_list& List);
    static bool ListEnds(const block_list& List);

    s32 m_RangeLength;
    s32 m_RangeStart;
    s32 m_FreeBytes;
    s32 m_UsedBytes;
    s32 m_AllocatedCount;
    s32 m_SpareInUse;
    block m_First;
    block* m_pRecords;
    block_list m_Available;
    block_list m_Spare;
    s32 m_RecordCount;
    s32 m_Capacity;
    s32 m_Initialised;
};
