// Fuzz target: one input as the saved state of a level, read back by Load of
// every level class of the level table and of the Default level (a saved
// state can be edited by its user), then through the checked reads the
// classes use: a value read is always inside its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 16))
        return 0;
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bStarted;
    // One byte more than the input, so an empty input still has storage.
    std::vector<std::uint8_t> Bytes(pData, pData + Size);
    Bytes.push_back(0);
    s32 Count = 0;
    const level_row* pRows = level_GetTable(Count);
    for (s32 i = 0; i <= Count; i++)
    {
        const level_row& Row = i < Count ? pRows[i] : level_DefaultRow();
        std::unique_ptr<level> pLevel(Row.Create ? Row.Create(&Row) : nullptr);
        if (!pLevel)
            continue;
        bitstream BS;
        BS.Init(Bytes.data(), s32(Size));
        pLevel->Load(BS);
    }
    bitstream BS;
    BS.Init(Bytes.data(), s32(Size));
    for (s32 n = 0; n < 16 && !BS.HasError(); n++)
    {
        const s32 v = level::ReadChecked(BS, 1 + n % 32, -5, 1000, 7, "fuzz");
        const f32 f = level::ReadCheckedF32(BS, -1.0f, 1.0f, 0.5f, "fuzz");
        if (v < -5 || v > 1000 || !(f >= -1.0f && f <= 1.0f))
            std::abort();
    }
    return 0;
}
