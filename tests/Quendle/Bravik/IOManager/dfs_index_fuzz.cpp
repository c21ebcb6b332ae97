// Feeds arbitrary bytes to the DFS index checks, then walks every entry of an
// index that was accepted: names, parts and hinted lookups.
#include <cstddef>
#include <cstdint>

#include "Quendle/Bravik/IOManager/dfs_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size > 0x7FFFFFFF)
        return 0;
    dfs_index Index;
    if (!Index.LoadCopy(pData, static_cast<s32>(Size), "fuzz.DFS"))
        return 0;
    char Name[512];
    for (s32 i = 0; i < Index.GetFileCount() && i < 4096; i++)
    {
        Index.GetEntryName(i, Name, sizeof(Name));
        s32 Part = 0, Position = 0;
        if (Index.Locate(i, &Part, &Position))
        {
            const dfs_entry e = Index.GetEntry(i);
            if (static_cast<uint64_t>(e.Offset) + static_cast<uint64_t>(e.Length) > Index.GetPartEnd(Part))
                __builtin_trap();
        }
        char Normal[512];
        if (dfs_NormalizeName(Normal, sizeof(Normal), Name) >= 0)
            Index.Find(Normal, i / 2);
    }
    return 0;
}
