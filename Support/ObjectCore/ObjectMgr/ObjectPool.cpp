/*
 * Hands out equal blocks for one object type from chunks taken from the heap, and keeps freed
 * blocks on a linked list whose links lie inside the blocks themselves. An allocation tries that
 * list first, then the untouched blocks of the newest chunk, and only then asks the heap for
 * another chunk. The count of blocks in use decides when memory may go back: chunks are released
 * only at zero, after which the next allocation may fix a new block size.
 */
#include "Support/ObjectCore/ObjectMgr/ObjectPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OBJ_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJ_POOL_POISON 1
#endif
#endif

#if defined(OBJ_POOL_POISON)
#include <sanitizer/asan_interface.h>
// Blocks that are not handed out are poisoned, so a use of a destroyed object
// is caught as it is for heap memory.
#define OBJ_POOL_HIDE(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define OBJ_POOL_SHOW(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define OBJ_POOL_HIDE(p, n) ((void)(p), (void)(n))
#define OBJ_POOL_SHOW(p, n) ((void)(p), (void)(n))
#endif

namespace
{
// Chunks start on a cache line.
constexpr std::align_val_t OBJ_POOL_CHUNK_ALIGN{64};
} // namespace

obj_pool::~obj_pool()
{
    // Objects still alive at exit keep their memory until the process ends.
    Release();
}

void* obj_pool::Allocate(size_t Size, size_t Align)
{
    if (Size == 0 || Align > BLOCK_ALIGN)
        return nullptr;
    // Rounds up to a multiple of 16: 40 gives 55 & ~15 = 48. Even a 1-byte request gets 16 bytes,
    // which leaves room for the free_block link.
    const size_t Block = (Size + BLOCK_ALIGN - 1) & ~(BLOCK_ALIGN - 1);
    if (m_BlockSize == 0)
        m_BlockSize = Block;
    else if (Block != m_BlockSize)
        return nullptr;

    if (m_pFree)
    {
        free_block* p = m_pFree;
        // The link lies inside a hidden block, so it must be opened before pNext is read.
        OBJ_POOL_SHOW(p, sizeof(free_block));
        m_pFree = p->pNext;
        OBJ_POOL_SHOW(p, m_BlockSize);
        m_InUse++;
        return p;
    }
    // Only the newest chunk can still hold blocks never handed out.
    if (m_ChunkCount == 0 || m_Chunks[m_ChunkCount - 1].Fresh == 0)
    {
        if (m_ChunkCount == MAX_CHUNKS)
            return nullptr;
        s32 Blocks = FIRST_CHUNK_BLOCKS;
        // Block counts run 16, 32, 64 and so on up to 2048, then stay there.
        if (m_ChunkCount > 0)
            Blocks = m_Chunks[m_ChunkCount - 1].Blocks < LAST_CHUNK_BLOCKS ? m_Chunks[m_ChunkCount - 1].Blocks * 2
                                                                           : LAST_CHUNK_BLOCKS;
        const size_t Bytes = m_BlockSize * static_cast<size_t>(Blocks);
        void* pBase = ::operator new(Bytes, OBJ_POOL_CHUNK_ALIGN, std::nothrow);
        if (!pBase)
            return nullptr;
        OBJ_POOL_HIDE(pBase, Bytes);
        m_Chunks[m_ChunkCount++] = chunk{static_cast<unsigned char*>(pBase), Blocks, Blocks};
    }
    chunk& C = m_Chunks[m_ChunkCount - 1];
    C.Fresh--;
    // Fresh is lowered before use, so a 16-block chunk hands out block 15 first and block 0 last.
    void* p = C.pBase + static_cast<size_t>(C.Fresh) * m_BlockSize;
    OBJ_POOL_SHOW(p, m_BlockSize);
    m_InUse++;
    return p;
}

bool obj_pool::Owns(const void* p) const
{
    const unsigned char* q = static_cast<const unsigned char*>(p);
    for (s32 i = 0; i < m_ChunkCount; i++)
    {
        const chunk& C = m_Chunks[i];
        if (q >= C.pBase && q < C.pBase + static_cast<size_t>(C.Blocks) * m_BlockSize)
            return true;
    }
    return false;
}

void obj_pool::Free(void* p)
{
    if (!p)
        return;
    // Hides the whole block, then opens just the link for the write below.
    OBJ_POOL_HIDE(p, m_BlockSize);
    OBJ_POOL_SHOW(p, sizeof(free_block));
    free_block* pBlock = static_cast<free_block*>(p);
    pBlock->pNext = m_pFree;
    OBJ_POOL_HIDE(p, sizeof(free_block));
    m_pFree = pBlock;
    m_InUse--;
}

bool obj_pool::Release()
{
    if (m_InUse != 0)
        return false;
    for (s32 i = 0; i < m_ChunkCount; i++)
    {
        const chunk& C = m_Chunks[i];
        OBJ_POOL_SHOW(C.pBase, static_cast<size_t>(C.Blocks) * m_BlockSize);
        ::operator delete(C.pBase, OBJ_POOL_CHUNK_ALIGN);
    }
    m_ChunkCount = 0;
    m_pFree = nullptr;
    m_BlockSize = 0;
    return true;
}
