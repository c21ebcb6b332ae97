#include "Quendle/Bravik/Common/b_Virtual.h"

#include "q_memory.h"

// Nothing to reserve or release: the heap serves large blocks directly.
void vmem_Init() {}
void vmem_Kill() {}

void* vmem_Alloc(s32 Size)
{
    return q_malloc(Size, __FILE__, __LINE__);
}

void vmem_Free(void* pBlock)
{
    q_free(pBlock, __FILE__, __LINE__);
}
