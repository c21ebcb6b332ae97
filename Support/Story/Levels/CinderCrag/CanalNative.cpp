// The mountain level's script native "cindercrag.SetCanal": a level script
// (a trigger of the forge hall) sets one of the four canals that the valve
// boards otherwise fill, through the level's own setter, so what hangs on it
// (the forge's bellows and cooler, the gears, the treasury) follows. Outside
// the mountain level, or with a canal number outside 0..3, it logs and does
// nothing.
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"
#include "q_debug.h"

namespace
{
// SetCanal(canal, on): 0 bellows, 1 cooler, 2 gear room, 3 treasury.
void crag_NativeSetCanal(script_args& Args)
{
    const s32 Canal = Args.Int(0);
    const s32 bOn = Args.Bool(1) ? 1 : 0;
    LevelCinderCrag* pLevel = LevelCinderCrag::GetLive();
    if (!pLevel || Canal < 0 || Canal > 3)
    {
        q_DebugMsg("cindercrag.SetCanal: canal %d %s: ignored\n", Canal, pLevel ? "is no canal" : "outside the level");
        return;
    }
    pLevel->SetCanal(Canal, bOn);
}

script_native s_CragNativeSetCanal("cindercrag", "SetCanal", "vii", crag_NativeSetCanal);
} // namespace
