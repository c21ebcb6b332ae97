// The boss fights' data for the sample: the bosses' and their followers'
// rows of the creature table, their animation and state lists, the named
// clips their behaviour states ask for (the humanoid ones on the goblin
// guard's group, the cave guardian's on the four-legged creatures' group),
// the bodies they wear, and each
// fight arena's objects: the bridge troll's, the goblin chieftain's camp
// with the trapped shape-changer, the cave guardian's and the wight's crypt.
#pragma once

#include <string>
#include <vector>

#include "anim_kit_beasts.h"
#include "anim_writer.h"
#include "level_fixture.h"
#include "level_ai.h"
#include "level_npc.h"

// Adds the humanoid bosses' named clips (the troll's, the chieftain's, his
// shamans', the shape-changer's, the ranged guardian's turns, the wight's
// minions' rising) to the goblin guard's group, their strikes with attack volumes.
void level_NpcBossClips(animw_group& G);
// The four-legged cave guardian's named clips (its turns are the creatures'
// own), as rows of the creature group's table: name, one-shot, frames,
// whether it strikes.
struct level_npc_beast_clip
{
    const char* pName;
    s32 nFrames;
    bool bStrikes;
};
const std::vector<level_npc_beast_clip>& level_NpcGuardianClips();

// The bosses' rows of the creature table and their lists ("AI/<List>Anims.Info",
// "AI/<List>States.Info"), appended to the guard sample's; the wight's
// minions fight with the goblin guard's list (GuardAnims) and rise by name.
void level_NpcBossFiles(std::vector<npcdata_creature>& Rows, level_npc_guard_sample& Out,
                        const std::vector<npcdata_anim>& GuardAnims);

// A fighter of an arena: its creature type, name, place (x, z) and yaw
// (degrees, 180 faces the player's start), hit points, courage, body, the
// range it sees and hears in, and its team (2 the goblins', 0 none).
level_npc level_NpcArenaFighter(u64 Guid, const char* pType, const std::string& Name, f64 x, f64 z, f64 Yaw,
                                f64 HitPoints, s32 Courage, const char* pBody, f64 Senses, s32 Team = 2);
// The generic melee keys of a fighter that closes to Radius and strikes every
// Delay seconds, keeping within IdleRadius between strikes; no jump attack.
void level_NpcMeleeKeys(level_npc& N, f64 Delay, f64 Radius, f64 IdleRadius);

// One fight arena's objects and the bodies they wear (in the level folder).
struct level_npc_arena
{
    struct body
    {
        std::string Geometry, Texture;
        u32 Rgb = 0;
        animkit_look Look = ANIMKIT_LOOK_GOBLIN;
    };
    std::vector<body> Bodies;
    std::vector<level_fixture_object> Objects;
    std::vector<std::string> Resources; // of the level's layer
    level_ai_desc AI;                   // the level's links; none keeps the room's
};
// The bridge troll ("Bridge"): the troll before the player, the arena centre,
// three pillars and the volume the stalactites fall in.
level_npc_arena level_NpcBridgeObjects();
// The camp ("Camp"): the chieftain shooting at the trapped shape-changer
// from the ramp's top while four shamans hold the trap, two goblin guards
// before them, the volume that shows the captive's meter, and the camp's
// links: the captive freed when the shamans fall, the level won when the
// chieftain falls too, lost with the captive.
level_npc_arena level_NpcCampObjects();
// The cave ("Cave"): the guardian with two minions, their spawn and facing
// volumes, and a ranged guardian.
level_npc_arena level_NpcCaveObjects();
// The crypt ("Crypt"): the wight and two minions at their spawn volumes.
level_npc_arena level_NpcCryptObjects();
