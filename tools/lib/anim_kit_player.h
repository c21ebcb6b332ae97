// The player's character kit: the procedural humanoid with every animation
// the player's states look up by name, locomotion with root travel at speeds
// that the states scale to their bands, the rest as idles and one-shots.
#pragma once

#include "anim_writer.h"

// Fills G with the player's group ("WemblePCAnims").
void animkit_PlayerSet(animw_group& G);

#include "geom_writer.h"

// The player's skinned body for the kit's skeleton ("WEMBLE.NPCGEOM"): a box
// on each limb segment, the pelvis, the chest and the head, each vertex on
// one bone, laid out in the bind pose (two-sided, textured with
// ANIMKIT_PLAYER_BODY_TEXTURE).
tool_geom animkit_PlayerBody();
// The body's texture: a plain tunic green (ANIMKIT_PLAYER_BODY_RGB), written as a .qbmp.
#define ANIMKIT_PLAYER_BODY_TEXTURE "wemblebody.qbmp"
#define ANIMKIT_PLAYER_BODY_RGB 0x3C8C46u
bool animkit_WritePlayerBodyTexture(const char* pPath);
