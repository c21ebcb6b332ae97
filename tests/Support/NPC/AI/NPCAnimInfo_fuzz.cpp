// Fuzz target: creature animation lists (typed text) through the list reader,
// then every lookup over what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "q_debug.h"
#include "q_random.h"

// Feeds raw bytes to the animation list reader and traps when a record it built has an overlong
// name, an out-of-range type or no match by its own name. The other lookups need only return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    // 256 KiB at most, which also keeps the cast to s32 lossless.
    if (Size > (1u << 18))
        return 0;
    text_in In;
    if (!In.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    NPCAnimSet Set;
    npcanim_ReadList(In, Set, "fuzz");
    q_srand(1);
    for (s32 i = 0; i < Set.GetAnimCount(); i++)
    {
        const NPCAnimInfo* p = Set.GetAnimByIndex(i);
        if (std::strlen(p->m_Name) >= NPCANIM_NAME_SIZE || p->m_AnimType < 0 || p->m_AnimType >= NPCANIM_TYPE_COUNT)
            __builtin_trap();
        if (Set.FindAnimByName(p->m_Name) == nullptr)
            __builtin_trap();
        for (s32 Mode : {-1, 0, 1, 2})
        {
            Set.PickRandomAnim(p->m_AnimType, Mode);
            Set.FindAnimByType(p->m_AnimType, Mode);
            s32 Pos = 0;
            // FindNextAnim leaves the found index in Pos, or -1 at the end, so without the
            // increment it would return the same record again.
            while (Set.FindNextAnim(p->m_AnimType, Mode, &Pos) && Pos >= 0)
                Pos++;
        }
        Set.FindTransition(p, Set.GetAnimByIndex(0), nullptr, nullptr);
    }
    return 0;
}
