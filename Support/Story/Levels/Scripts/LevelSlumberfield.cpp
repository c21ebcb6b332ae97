// The dream level that opens the game (and the spider boss's lair, which only
// loads its row). The Slumberfield gives every combat skill, preloads the
// goblin and soldier props its fights show, tints every frame blue, and when
// it ends lowers the lights each character gathers to 2 for the whole run.
#include "Support/Story/Levels/Scripts/LevelTable.h"

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Screens/Hud/Hud.h"


void LevelSlumberfield::Init()
{
    InitFromRow();
    level_GrantCombatSkills();
    PreloadFromRow();
}

void LevelSlumberfield::Kill()
{
    KillFromRow();
    // Nothing raises it again: every later level lights characters with at most 2 lights.
    npc_ri::s_GatherLimit = 2;
}

void LevelSlumberfield::PreHudRender() { g_Hud.RenderScreenColorizer(qcolor(200, 200, 255, 255)); }

// The spider boss's lair has no logic of its own. Its Kill unloads what its
// Init loaded, as every other level does, so its packages do not outlive it.
void LevelSpiderBoss::Init() { InitFromRow(); }
void LevelSpiderBoss::Kill() { KillFromRow(); }
