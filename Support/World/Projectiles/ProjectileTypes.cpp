// The fixed table of projectile types: geometry, flight, impact and
// detonation sounds and effects of each. Ids 23 and 24 take the player's
// jump-attack level in their detonation names.
#include "Support/World/Projectiles/Projectile.h"

// Holds constant data only: each row ties a type id to a display name and to the resource names
// for its model, flight, impact and detonation. The strings are literals, so they last for the
// whole run and nobody frees them. The header's extern declaration must come first, because a
// const array at namespace scope is otherwise private to its source file and other files could not
// link to it. PT_NONE stands for a null pointer, not an empty string, so a reader has to test a
// name before using it; it is undefined again after the table.
#define PT_NONE nullptr

// Values fill projectile_type by position, and all eight after the id are plain strings, so a
// swapped pair still compiles. Keep each row's id equal to its index and to the header's named
// ids, such as 14 for Falling Rock. A missing row would leave a zeroed one at the end, with id 0
// and null names; an extra one fails to compile. Ids 18 to 20 share a display name, so a
// first-match name lookup yields 18, and 19 and 20 need their id. Rows 23 and 24 hold printf
// patterns taking an integer: level 3 gives "StickJumpAttack_Lvl03" and "StickAreaDamage3".
const projectile_type g_ProjectileTypes[PROJECTILE_TYPE_COUNT] = {
    {0, "Goblin Bag", "gobbag.rgeom", "GoblinBagFuse_Loop", "SparksContinuous", PT_NONE, PT_NONE, "GoblinBagExplosion",
     "ExplosionSmall"},
    {1, "Troll Stone", "rock_troll.rgeom", PT_NONE, PT_NONE, PT_NONE, PT_NONE, "BoulderShatterPath", "dustimpact02"},
    {2, "Arrow", "arrow_wraith.rgeom", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE},
    {3, "Arrow Lit", "arrow_wraith.rgeom", PT_NONE, "ArrowFlames", PT_NONE, PT_NONE, "FlamingArrowImpact",
     "ExplosionSmall"},
    {4, "Magic Wight Pain", PT_NONE, "WightSpellProjectile_Loop", "Wight_Spell_Projectile", "WightSpellImpact",
     "Wight_Spell_Impact", PT_NONE, PT_NONE},
    {5, "Magic Wight Poison", PT_NONE, "WightSpellProjectile_Loop", "Wight_Spell_Projectile", "WightSpellImpact",
     "Wight_Spell_Impact", PT_NONE, PT_NONE},
    {6, "Magic Wight Shock", PT_NONE, "WightSpellProjectile_Loop", "Wight_Spell_Projectile", "WightSpellImpact",
     "Wight_Spell_Impact", PT_NONE, PT_NONE},
    {7, "Shaman Magic", PT_NONE, "ShamanSpellProjectile_Loop", "Shaman_Spell_Projectile", "ShamanSpellImpact",
     "Shaman_Spell_Impact", PT_NONE, PT_NONE},
    {8, "Plant Gas", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, "FireBatImpact"},
    {9, "Needle", "PodBomb.rgeom", PT_NONE, PT_NONE, "PodStickerStick", PT_NONE, "PodStickerBurst", "PodExplode"},
    {10, "Spider Web", "webgoo.rgeom", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE},
    {11, "Dirt Ball", "rock_troll.rgeom", PT_NONE, PT_NONE, PT_NONE, PT_NONE, "DirtBombImpact", "dustimpact01"},
    {12, "Belch", PT_NONE, PT_NONE, "AcidAttack", PT_NONE, PT_NONE, PT_NONE, "AcidAttackImpact"},
    {13, "Ground Pound", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, "BridgeTrollConcussion",
     "BridgeTroll_GroundPound"},
    {14, "Falling Rock", "boulder_01.rgeom", "BoulderFly_Loop", PT_NONE, PT_NONE, PT_NONE, "BoulderImpactPath",
     "BoulderExplode"},
    {15, "Vertical Wave", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, "BridgeTrollConcussion",
     "BridgeTroll_VerticalPound"},
    {16, "Falling Stalactite", "rock.rgeom", PT_NONE, PT_NONE, PT_NONE, PT_NONE, "PillarImpactStone", "dustimpact01"},
    {17, "Fire Bat Spit", PT_NONE, PT_NONE, "FireBatAttack", PT_NONE, PT_NONE, PT_NONE, "FireBatImpact"},
    {18, "Queen Spider Poison Spit", PT_NONE, PT_NONE, "PoisonSpit", PT_NONE, PT_NONE, PT_NONE, "PoisonSpitImpact"},
    {19, "Queen Spider Poison Spit", PT_NONE, PT_NONE, "PoisonSpit", PT_NONE, PT_NONE, PT_NONE, "PoisonSpitImpact"},
    {20, "Queen Spider Poison Spit", PT_NONE, PT_NONE, "PoisonSpit", PT_NONE, PT_NONE, PT_NONE, "PoisonSpitImpact"},
    {21, "Catapult Barrel", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE},
    {22, "Orvast Lightning", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE},
    {23, "Wemble Staff Jump AE", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, "StickJumpAttack_Lvl%02d",
     "StickAreaDamage%d"},
    {24, "Wemble Glinder Jump AE", PT_NONE, PT_NONE, PT_NONE, PT_NONE, PT_NONE, "GlinderJumpAttack_Lvl%02d",
     "GlinderJumpAttack%d"},
    {25, "Normal Rock", "throwingstone.rgeom", PT_NONE, PT_NONE, PT_NONE, "StoneImpact", PT_NONE, PT_NONE},
    {26, "Fire Rock", "throwingstone.rgeom", PT_NONE, "ArrowFlames", PT_NONE, "FireBatImpact", PT_NONE, PT_NONE},
    {27, "Explode Rock", "throwingstone.rgeom", PT_NONE, "ExplodingRockTrail", PT_NONE, "ExplosionSmall", PT_NONE,
     PT_NONE},
    {28, "Freeze Rock", "throwingstone.rgeom", PT_NONE, "ImbuedFreezeTrail", PT_NONE, "ImbuedFreezeImpact", PT_NONE,
     PT_NONE},
};

#undef PT_NONE
