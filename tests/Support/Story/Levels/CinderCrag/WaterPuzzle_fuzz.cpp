// Fuzz target: a valve board from the input (any shape and orientation,
// unknown ones included), its flow solved: the result must be settled (every
// wet tile has wetted each cell it opens to, every tile that opens to a wet
// cell is wet) and nothing is read outside the grid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bStarted;
    s32 Shapes[WATER_PUZZLE_TILES];
    s32 Orient[WATER_PUZZLE_TILES];
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        const std::uint8_t b = size_t(k) < Size ? pData[k] : 0;
        Shapes[k] = s32(b & 7) - 1;       // -1 to 6
        Orient[k] = s32((b >> 3) & 7) - 2; // -2 to 5
    }
    static water_puzzle s_Board;
    s_Board.SetBoard(Shapes, Orient);
    s_Board.SolveFlow();
    const s32 Step[4] = {1, WATER_PUZZLE_SIDE, -1, -WATER_PUZZLE_SIDE};
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        const u32 Open = water_puzzle::GetOpenings(Shapes[k], Orient[k]);
        if (Open > 0xF)
            std::abort();
        const s32 Cell = water_puzzle::GetTileCell(k);
        bool bFacesWet = false;
        for (s32 d = 0; d < 4; d++)
            if (Open >> d & 1)
            {
                bFacesWet = bFacesWet || s_Board.IsCellWet(Cell + Step[d]);
                if (s_Board.GetTile(k).bWet && !s_Board.IsCellWet(Cell + Step[d]))
                    std::abort();
            }
        if (bFacesWet != (s_Board.GetTile(k).bWet != 0))
            std::abort();
    }
    return 0;
}
