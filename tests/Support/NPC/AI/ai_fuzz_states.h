// Set-up shared by the fuzz targets that hand level records to NPC behaviour
// states: the input, within its size limit, goes through the level-data
// fuzz input (muted, with the spatial database), and the first call starts
// the resource manager and registers every behaviour state the game does,
// so that records naming the generic, creature, boss and dragon states
// reach those states' settings.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/Bosses/VarnoxRegister.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstddef>
#include <cstdint>

// Opens the input in In; false (nothing to run) when it is larger than
// MaxSize or cannot be opened.
inline bool aifuzz_OpenStateInput(bin_in& In, const std::uint8_t* pData, size_t Size, size_t MaxSize)
{
    if (Size > MaxSize || !levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return false;
    static const bool s_bReady = [] {
        g_RscMgr.Init();
        aistate_RegisterGeneric();
        aistate_RegisterCreatures();
        aistate_RegisterBosses();
        aistate_RegisterDragon();
        return true;
    }();
    return s_bReady;
}
