// Large-block memory: the entry point for big allocations (whole files,
// archive indexes, string tables). Here it is the base library's heap, so any
// thread may call it.
#pragma once

#include "q_types.h"

void vmem_Init();
void vmem_Kill();
void* vmem_Alloc(s32 Size);
void vmem_Free(void* pBlock);
