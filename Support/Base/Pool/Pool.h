// Fixed-size item pool: items handed out from blocks of 2 to 64 items, each
// block tracked by a 64-bit free mask; items are named by 32-bit handles
// (block << shift | item). A derived class supplies the block storage.
// One owner thread at a time; nothing here locks.
#pragma once

#include "q_types.h"

class pool
{
public:
    pool();
    virtual ~pool();

    // Counts one initialisation; only the first allocates. Maximum <= 0: no
    // limit. ItemsPerBlock is rounded up to a power of two in 2..64.
    void Init(s32 Maximum, s32 InitialItems, s32 ItemSize, s32 ItemsPerBlock);
    // Undoes one Init; the last one gives every block back.
    void Kill();

    // NULL when the maximum is reached or no block could be obtained.
    void* Alloc(s32* pBlockIndex = NULL, s32* pItemIndex = NULL);
    // -1 is ignored; a handle outside the pool or already free is logged and ignored.
    void Free(s32 Handle);
    // The handle of an item's address (any address inside the item), or -1.
    s32 AddressToHandle(const void* pAddress);
    // Gives trailing blocks without items in use back; the first block stays.
    void Trim();

    // The item of a handle that is handed out, else NULL.
    void* GetItem(s32 Handle) const;
    bool IsAllocated(s32 Handle) const { return GetItem(Handle) != NULL; }
    // Handle of the first item in use at or after Handle (-1: none), for walking in pool order.
    s32 NextAllocated(s32 Handle) const;
    s32 MakeHandle(s32 Block, s32 Item) const { return (Block << m_Shift) | Item; }

    s32 GetInitCount() const { return m_InitCount; }
    s32 GetItemSize() const { return m_ItemSize; }
    s32 GetInUse() const { return m_InUse; }
    s32 GetCapacity() const { return m_Capacity; }
    s32 GetMaximum() const { return m_Maximum; }
    s32 GetItemsPerBlock() const { return m_ItemsPerBlock; }
    s32 GetShift() const { return m_Shift; }
    s32 GetBlockCount() const { return m_nBlocks; }
    s32 GetFreeCalls() const { return m_nFrees; }

protected:
    // For derived destructors: kills down to 0 while FreeBlock still works.
    void KillAll()
    {
        while (m_InitCount > 0)
            Kill();
    }

    // Storage for ItemsPerBlock items of ItemSize bytes; NULL when refused.
    virtual void* AllocBlock() = 0;
    virtual void FreeBlock(void* pStorage) = 0;

private:
    struct block
    {
        u64 FreeMask;  // bit i set: item i is free
        u8* pStorage;
        s32 Prev;      // neighbours in the list of blocks with free items (-1: none)
        s32 Next;
        s32 SortPos;   // the block index at this position in address order
    };

    void Grow(s32 nItems);
    u64 AllFreeMask() const;
    void LinkFreeBlock(s32 Block);
    void UnlinkFreeBlock(s32 Block);
    void SortBlocks();

    s32 m_InitCount;
    s32 m_ItemSize;
    s32 m_InUse;
    s32 m_Capacity;
    s32 m_Maximum;
    s32 m_SlotMask;
    s16 m_ItemsPerBlock;
    s16 m_Shift;
    s32 m_nBlocks;
    block* m_pBlocks;
    s32 m_FirstFree; // block index Alloc takes items from (the oldest with free items)
    s32 m_LastFree;  // where blocks that regain free items are added
    s32 m_nFrees;
    qbool m_bUnsorted;
};
