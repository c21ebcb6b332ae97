// Fuzz target: creature tables (typed text) through the creature-table reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_debug.h"

namespace
{
// Passed to the reader as its row callback. A text of NPC_CREATURE_TEXT characters or more leaves
// no room for its terminator, so the trap turns it into a crash the fuzzer reports.
void npcfuzz_CheckRow(const creature_def& Row, void*)
{
    for (const char* p : {Row.CreatureName, Row.StateList, Row.AnimList, Row.DeathFx, Row.DeathAudio, Row.StatInfo,
                          Row.WeaponGeom, Row.RangedGeom, Row.ShieldGeom, Row.ThrownGeom, Row.HeldAmmoGeom})
        if (std::strlen(p) >= NPC_CREATURE_TEXT)
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    // The static's initialiser runs once per process, so later inputs don't mute again.
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    // Inputs above 256 KiB are skipped, which also keeps the s32 cast exact.
    if (Size > (1u << 18))
        return 0;
    text_in In;
    if (!In.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    creature_ReadTable(In, "Goblin Guard", npcfuzz_CheckRow, nullptr, "fuzz");
    return 0;
}
