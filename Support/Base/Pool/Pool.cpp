// Fixed-size item pool. Blocks are records in one table that is reallocated
// as it grows; the list of blocks with free items links them by index, so a
// reallocation of the table leaves the list intact.
#include "Support/Base/Pool/Pool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "q_debug.h"
#include "q_memory.h"

// Hands out equal-sized items and finds them again by handle or by address. Init fixes the block
// layout and calls Grow, which gets storage from the derived class. Alloc takes the lowest free
// bit of the first block in the free list and grows by one block when that list is empty; Free
// sets the bit again and relinks a block that was full. A block is in that list exactly while its
// mask has a free bit. Address lookup sorts the blocks when first needed after a change. Init and
// Kill are counted and must pair up.
pool::pool()
    : m_InitCount(0), m_ItemSize(0), m_InUse(0), m_Capacity(0), m_Maximum(0), m_SlotMask(0), m_ItemsPerBlock(0),
      m_Shift(0), m_nBlocks(0), m_pBlocks(NULL), m_FirstFree(-1), m_LastFree(-1), m_nFrees(0), m_bUnsorted(TRUE)
{
}

pool::~pool()
{
    // FreeBlock cannot be reached from here (the derived part is gone): a
    // derived pool kills itself down to 0 in its own destructor. Storage
    // still held now is lost; only the table goes.
    if (m_InitCount > 0)
        q_DebugMsg("pool::~pool  pool destroyed with %d initialisations outstanding\n", m_InitCount);
    q_free(m_pBlocks);
    m_pBlocks = NULL;
}

u64 pool::AllFreeMask() const
{
    // Shifting a 64-bit value by 64 is undefined, so full-size blocks get their own case. With 8
    // items the mask is 0xFF.
    return m_ItemsPerBlock >= 64 ? ~0ull : ((1ull << m_ItemsPerBlock) - 1);
}

void pool::Init(s32 Maximum, s32 InitialItems, s32 ItemSize, s32 ItemsPerBlock)
{
    m_InitCount++;
    // A nested Init adds to the count and nothing else; its sizes are ignored.
    if (m_InitCount > 1)
        return;

    m_Maximum = Maximum;
    m_ItemSize = ItemSize > 0 ? ItemSize : 1;
    s32 Request = std::min(ItemsPerBlock, 64);
    // Rounds up to a power of two so handles can be split by shift and mask: a request for 20
    // gives 32 items, shift 5 and mask 31. Anything up to 2 gives 2.
    s32 n = 2;
    s16 Shift = 1;
    while (n < Request)
    {
        n <<= 1;
        Shift++;
    }
    m_ItemsPerBlock = static_cast<s16>(n);
    m_Shift = Shift;
    m_SlotMask = n - 1;
    m_InUse = 0;
    m_Capacity = 0;
    m_nBlocks = 0;
    m_nFrees = 0;
    q_free(m_pBlocks);
    m_pBlocks = NULL;
    m_FirstFree = m_LastFree = -1;
    m_bUnsorted = TRUE;
    Grow(InitialItems);
}

void pool::Kill()
{
    if (m_InitCount > 1)
    {
        m_InitCount--;
        return;
    }
    if (m_InitCount == 0)
        return;
    // Storage goes back whether or not items are still in use, so item pointers end here.
    for (s32 i = 0; i < m_nBlocks; i++)
        FreeBlock(m_pBlocks[i].pStorage);
    q_free(m_pBlocks);
    m_pBlocks = NULL;
    m_nBlocks = 0;
    m_InUse = 0;
    m_Capacity = 0;
    m_nFrees = 0;
    m_FirstFree = m_LastFree = -1;
    m_InitCount = 0;
    m_bUnsorted = TRUE;
}

void pool::LinkFreeBlock(s32 Block)
{
    block& B = m_pBlocks[Block];
    B.Next = -1;
    // Joins at the tail while Alloc takes from the head, so a block that regains an item waits
    // behind those already listed.
    B.Prev = m_LastFree;
    if (m_LastFree >= 0)
        m_pBlocks[m_LastFree].Next = Block;
    else
        m_FirstFree = Block;
    m_LastFree = Block;
}

void pool::UnlinkFreeBlock(s32 Block)
{
    block& B = m_pBlocks[Block];
    if (B.Prev >= 0)
        m_pBlocks[B.Prev].Next = B.Next;
    else
        m_FirstFree = B.Next;
    if (B.Next >= 0)
        m_pBlocks[B.Next].Prev = B.Prev;
    else
        m_LastFree = B.Prev;
    B.Prev = B.Next = -1;
}

// nItems is the total wanted, not the number to add. Growth is in whole blocks: 100 items at 64 a
// block need (100 + 63) / 64 = 2 blocks.
void pool::Grow(s32 nItems)
{
    if (m_Maximum > 0 && nItems >= m_Maximum)
        nItems = m_Maximum;
    if (nItems <= 0)
        return;
    s64 Needed = (static_cast<s64>(nItems) + m_ItemsPerBlock - 1) / m_ItemsPerBlock;
    // Handles are block << shift | item in 31 bits.
    if (Needed > (0x7FFFFFFFll >> m_Shift))
        Needed = 0x7FFFFFFFll >> m_Shift;
    // Also the way out once the maximum is reached: nothing is added, the free list stays empty
    // and Alloc returns NULL.
    if (Needed <= m_nBlocks)
        return;

    block* pTable = static_cast<block*>(
        q_realloc(m_pBlocks, static_cast<s32>(Needed * static_cast<s64>(sizeof(block)))));
    if (pTable == NULL)
    {
        q_DebugMsg("pool::Grow  block table of %lld blocks refused\n", static_cast<long long>(Needed));
        return;
    }
    m_pBlocks = pTable;
    s32 n = m_nBlocks;
    for (; n < Needed; n++)
    {
        void* pStorage = AllocBlock();
        if (pStorage == NULL)
        {
            q_DebugMsg("pool::Grow  block storage of %d items refused\n", static_cast<s32>(m_ItemsPerBlock));
            break;
        }
        block& B = m_pBlocks[n];
        B.FreeMask = AllFreeMask();
        B.pStorage = static_cast<u8*>(pStorage);
        B.SortPos = n;
        LinkFreeBlock(n);
    }
    m_bUnsorted = TRUE;
    // Taken from n, not Needed: when storage is refused part way, the blocks already obtained
    // still count.
    m_nBlocks = n;
    m_Capacity = m_nBlocks * m_ItemsPerBlock;
}

void* pool::Alloc(s32* pBlockIndex, s32* pItemIndex)
{
    if (m_InitCount == 0)
    {
        q_DebugMsg("pool::Alloc  pool not initialised\n");
        return NULL;
    }
    if (m_FirstFree < 0)
    {
        Grow(m_Capacity + m_ItemsPerBlock);
        if (m_FirstFree < 0)
            return NULL;
    }
    s32 Block = m_FirstFree;
    // Taken after Grow, which may move the table and leave an earlier reference dangling.
    block& B = m_pBlocks[Block];
    // Counting trailing zeros is undefined for 0; the free list holds no block with an empty mask,
    // so a bit is there.
    s32 Item = __builtin_ctzll(B.FreeMask);
    // Clears the lowest set bit, the one just chosen: binary 1100 gives item 2 and leaves 1000.
    B.FreeMask &= B.FreeMask - 1;
    if (B.FreeMask == 0)
        UnlinkFreeBlock(Block);
    if (pBlockIndex)
        *pBlockIndex = Block;
    if (pItemIndex)
        *pItemIndex = Item;
    m_InUse++;
    return B.pStorage + static_cast<size_t>(m_ItemSize) * Item;
}

void pool::Free(s32 Handle)
{
    m_nFrees++;
    if (Handle == -1)
        return;
    // With 64 items a block, handle 70 is block 1, item 6.
    s32 Block = Handle >> m_Shift;
    s32 Item = Handle & m_SlotMask;
    // The handle is the caller's; a stale or foreign one must not flip bits
    // of another block or count an item twice.
    if (Handle < 0 || m_InitCount == 0 || Block >= m_nBlocks)
    {
        q_DebugMsg("pool::Free  handle %d outside the pool (%d blocks)\n", Handle, m_nBlocks);
        return;
    }
    block& B = m_pBlocks[Block];
    u64 Bit = 1ull << Item;
    if (B.FreeMask & Bit)
    {
        q_DebugMsg("pool::Free  handle %d is already free\n", Handle);
        return;
    }
    // Must be tested before the bit is set: an empty mask means the block was full and off the
    // list.
    if (B.FreeMask == 0)
        LinkFreeBlock(Block);
    B.FreeMask |= Bit;
    m_InUse--;
}

void* pool::GetItem(s32 Handle) const
{
    if (Handle < 0 || m_InitCount == 0)
        return NULL;
    s32 Block = Handle >> m_Shift;
    s32 Item = Handle & m_SlotMask;
    if (Block >= m_nBlocks || (m_pBlocks[Block].FreeMask & (1ull << Item)))
        return NULL;
    return m_pBlocks[Block].pStorage + static_cast<size_t>(m_ItemSize) * Item;
}

s32 pool::NextAllocated(s32 Handle) const
{
    if (Handle < 0 || m_InitCount == 0)
        return -1;
    s32 Block = Handle >> m_Shift;
    s32 Item = Handle & m_SlotMask;
    for (; Block < m_nBlocks; Block++, Item = 0)
    {
        // A block's mask has no bits set above its item count, so inverting it would show those as
        // used; the second mask removes them.
        u64 Used = ~m_pBlocks[Block].FreeMask & AllFreeMask();
        // Drops items before the start, which matters in the first block alone since Item is 0
        // afterwards. Callers continue with the last handle + 1, which carries into the next
        // block: 63 + 1 is block 1, item 0.
        Used &= ~0ull << Item;
        if (Used)
            return MakeHandle(Block, __builtin_ctzll(Used));
    }
    return -1;
}

void pool::SortBlocks()
{
    for (s32 i = 0; i < m_nBlocks; i++)
        m_pBlocks[i].SortPos = i;
    // SortPos of record i names the block at position i; sort those names.
    std::vector<s32> Order;
    Order.reserve(m_nBlocks);
    for (s32 i = 0; i < m_nBlocks; i++)
        Order.push_back(i);
    std::sort(Order.begin(), Order.end(), [this](s32 a, s32 b) {
        // Compared as integers, because the order of pointers into separate allocations is not
        // defined by the language.
        return reinterpret_cast<std::uintptr_t>(m_pBlocks[a].pStorage) <
               reinterpret_cast<std::uintptr_t>(m_pBlocks[b].pStorage);
    });
    for (s32 i = 0; i < m_nBlocks; i++)
        m_pBlocks[i].SortPos = Order[i];
    m_bUnsorted = FALSE;
}

s32 pool::AddressToHandle(const void* pAddress)
{
    if (m_nBlocks == 0 || m_InitCount == 0)
        return -1;
    if (m_bUnsorted)
        SortBlocks();
    std::uintptr_t A = reinterpret_cast<std::uintptr_t>(pAddress);
    std::uintptr_t BlockBytes = static_cast<std::uintptr_t>(m_ItemsPerBlock) * m_ItemSize;
    s32 Lo = 0;
    s32 Hi = m_nBlocks - 1;
    while (Lo <= Hi)
    {
        s32 Mid = (Lo + Hi) / 2;
        // Mid is a position in address order; SortPos turns it into a block index.
        s32 Block = m_pBlocks[Mid].SortPos;
        std::uintptr_t Start = reinterpret_cast<std::uintptr_t>(m_pBlocks[Block].pStorage);
        if (A < Start)
            Hi = Mid - 1;
        // The end of a block is excluded: the address one past the last item
        // belongs to no item of this block.
        else if (A >= Start + BlockBytes)
            Lo = Mid + 1;
        else
            return MakeHandle(Block, static_cast<s32>((A - Start) / m_ItemSize));
    }
    return -1;
}

void pool::Trim()
{
    if (m_InitCount == 0 || m_nBlocks <= 1)
        return;
    u64 AllFree = AllFreeMask();
    // Handles contain the block index, so blocks can go from the end alone; removing one in the
    // middle would renumber those after it.
    s32 Keep = 1;
    for (s32 i = m_nBlocks - 1; i > 0; i--)
    {
        if (m_pBlocks[i].FreeMask != AllFree)
        {
            Keep = i + 1;
            break;
        }
    }
    if (Keep >= m_nBlocks)
        return;

    // The smaller table is obtained before any storage is freed, so a refusal here leaves the pool
    // unchanged.
    block* pTable = static_cast<block*>(q_malloc(static_cast<s32>(Keep * sizeof(block))));
    if (pTable == NULL)
        return;
    for (s32 i = 0; i < Keep; i++)
        pTable[i] = m_pBlocks[i];
    for (s32 i = Keep; i < m_nBlocks; i++)
        FreeBlock(m_pBlocks[i].pStorage);
    q_free(m_pBlocks);
    m_pBlocks = pTable;
    m_nBlocks = Keep;
    // The old links may name dropped blocks, so the list is built anew, now in index order.
    m_FirstFree = m_LastFree = -1;
    for (s32 i = 0; i < Keep; i++)
    {
        m_pBlocks[i].SortPos = i;
        if (m_pBlocks[i].FreeMask != 0)
            LinkFreeBlock(i);
        else
            m_pBlocks[i].Prev = m_pBlocks[i].Next = -1;
    }
    m_Capacity = m_nBlocks * m_ItemsPerBlock;
    m_bUnsorted = TRUE;
}
