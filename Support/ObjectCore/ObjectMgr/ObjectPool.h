// Object memory for one object type: chunks of equal blocks, so that the
// objects of a type lie together instead of scattered over the heap among
// every other allocation. A fresh chunk hands its blocks out from the top
// down: the active lists put the newest object first, so the object pass
// meets a chunk's objects in rising address order, which the memory system
// streams. Freed blocks are reused newest freed first. Main thread only.
#pragma once

#include <cstddef>

#include "q_types.h"

class obj_pool
{
public:
    // Blocks are aligned to this; larger alignments are not pooled.
    static constexpr size_t BLOCK_ALIGN = 16;
    // The first chunk's blocks; each further chunk doubles up to the last.
    static constexpr s32 FIRST_CHUNK_BLOCKS = 16;
    static constexpr s32 LAST_CHUNK_BLOCKS = 2048;
    static constexpr s32 MAX_CHUNKS = 32; // enough for every slot the manager can address

    obj_pool() = default;
    ~obj_pool();
    obj_pool(const obj_pool&) = delete;
    obj_pool& operator=(const obj_pool&) = delete;

    // A block for an object of Size bytes and alignment Align, or null when
    // the pool cannot serve it: a wrong alignment, a size other than the
    // pool's block size (fixed by the first request after the pool was last
    // empty and released), the chunk list full, or the heap refusing.
    void* Allocate(size_t Size, size_t Align);
    // Whether p is a block of this pool (handed out or not).
    bool Owns(const void* p) const;
    // Gives a block back; p must be a block of this pool that is in use.
    void Free(void* p);
    // Gives every chunk back to the heap when no block is in use; false (and
    // nothing freed) while blocks are still in use.
    bool Release();

    s32 GetBlocksInUse() const { return m_InUse; }
    size_t GetBlockSize() const { return m_BlockSize; }
    s32 GetChunkCount() const { return m_ChunkCount; }

private:
    struct chunk
    {
        unsigned char* pBase;
        s32 Blocks;
        s32 Fresh; // blocks [0, Fresh) were never handed out; the next is Fresh - 1
    };
    struct free_block
    {
        free_block* pNext;
    };

    chunk m_Chunks[MAX_CHUNKS] = {};
    s32 m_ChunkCount = 0;
    s32 m_InUse = 0;
    size_t m_BlockSize = 0;
    free_block* m_pFree = nullptr;
};
