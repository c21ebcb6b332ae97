// Fuzz target: a binding table (rows of primary and secondary inputs with
// their rebindable flags) and a run of captures into its boxes. After each
// capture: a refused or unchanged capture leaves the table as it was, fixed
// bindings never change, no other binding is lost, and a table whose inputs
// were each in one box at most has each in one row at most (a box set to its
// row's other input doubles it within the row).
//
// Input: byte 0 the row count (1 to 30); per row 3 bytes: primary, secondary
// (indices into a palette of 12 inputs, 0 meaning none) and flags (bit 0 the
// primary fixed, bit 1 the secondary fixed); then 2 bytes per capture: the
// row and column (bits 0-4 the row, bit 7 the secondary) and the input's
// palette index.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "Support/Screens/Dialogs/dlg_Controls.h"

namespace
{
const s32 s_Palette[12] = {0, 158, 159, 203, 214, 139, 141, 148, 91, 93, 128, 126};

struct ctlfuzz_snapshot
{
    s32 Input[CONTROLS_MAX_ROWS][2];
    qbool bRebindable[CONTROLS_MAX_ROWS][2];
};

ctlfuzz_snapshot ctlfuzz_Take(const controls_row* pRows)
{
    ctlfuzz_snapshot S;
    for (s32 i = 0; i < CONTROLS_MAX_ROWS; i++)
    {
        S.Input[i][0] = pRows[i].Primary;
        S.Input[i][1] = pRows[i].Secondary;
        S.bRebindable[i][0] = pRows[i].bPrimaryRebindable;
        S.bRebindable[i][1] = pRows[i].bSecondaryRebindable;
    }
    return S;
}

// The rows holding each input (unbound left out).
std::map<s32, std::set<s32>> ctlfuzz_Holders(const ctlfuzz_snapshot& S, s32 Count)
{
    std::map<s32, std::set<s32>> Out;
    for (s32 i = 0; i < Count; i++)
        for (s32 c = 0; c < 2; c++)
            if (S.Input[i][c])
                Out[S.Input[i][c]].insert(i);
    return Out;
}

// A broken rule names its line and stops the run.
#define ctlfuzz_Check(b)                                                                     \
    do                                                                                       \
    {                                                                                        \
        if (!(b))                                                                            \
        {                                                                                    \
            std::fprintf(stderr, "Controls_fuzz: rule at line %d broken\n", __LINE__);      \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size < 1 || Size > 4096)
        return 0;
    const s32 Count = 1 + pData[0] % CONTROLS_MAX_ROWS;
    size_t At = 1;
    controls_row Rows[CONTROLS_MAX_ROWS];
    for (s32 i = 0; i < Count && At + 3 <= Size; i++, At += 3)
    {
        Rows[i].Primary = s_Palette[pData[At] % 12];
        Rows[i].Secondary = s_Palette[pData[At + 1] % 12];
        Rows[i].bPrimaryRebindable = (pData[At + 2] & 1) ? FALSE : TRUE;
        Rows[i].bSecondaryRebindable = (pData[At + 2] & 2) ? FALSE : TRUE;
    }
    for (; At + 2 <= Size; At += 2)
    {
        const s32 Row = (pData[At] & 31) % Count;
        const bool bSecondary = (pData[At] & 0x80) != 0;
        const s32 Input = s_Palette[pData[At + 1] % 12];
        const ctlfuzz_snapshot Before = ctlfuzz_Take(Rows);
        const s32 Old = Before.Input[Row][bSecondary ? 1 : 0];
        const s32 Result = controls_Capture(Rows, Count, Row, bSecondary ? TRUE : FALSE, Input, qwstring());
        const ctlfuzz_snapshot After = ctlfuzz_Take(Rows);
        const auto HeldBefore = ctlfuzz_Holders(Before, Count);
        const auto HeldAfter = ctlfuzz_Holders(After, Count);
        // Unique: no input in two boxes, not even of one row.
        bool bUnique = true;
        std::set<s32> Cells;
        for (s32 i = 0; i < Count; i++)
            for (s32 c = 0; c < 2; c++)
                bUnique = bUnique && (!Before.Input[i][c] || Cells.insert(Before.Input[i][c]).second);
        for (s32 i = 0; i < CONTROLS_MAX_ROWS; i++)
            for (s32 c = 0; c < 2; c++)
            {
                ctlfuzz_Check(After.bRebindable[i][c] == Before.bRebindable[i][c]);
                if (!Before.bRebindable[i][c] || Result != CONTROLS_CAPTURE_BOUND || i >= Count)
                    ctlfuzz_Check(After.Input[i][c] == Before.Input[i][c]);
            }
        if (Result != CONTROLS_CAPTURE_BOUND)
            continue;
        ctlfuzz_Check(After.Input[Row][bSecondary ? 1 : 0] == Input);
        // Nothing lost: every input held before is still held, but for the
        // box's old one when no other row gave it the new input.
        // (a box set to its own row's other input searches no swap).
        const auto NewHolders = HeldBefore.find(Input);
        const bool bSwapped = Before.Input[Row][bSecondary ? 0 : 1] != Input && NewHolders != HeldBefore.end() &&
                              (NewHolders->second.size() > 1 || !NewHolders->second.count(Row));
        for (const auto& H : HeldBefore)
            if (H.first != Old || bSwapped)
                ctlfuzz_Check(HeldAfter.count(H.first) != 0);
        if (bUnique)
            for (const auto& H : HeldAfter)
                ctlfuzz_Check(H.second.size() <= 1);
    }
    return 0;
}
