// The firefly swarm of the firefly creature: 16 sprites that wander round the
// NPC's position in four quadrants, glowing and fading by turns. Owned by its
// NPC; main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 NPC_FIREFLY_COUNT = 16;

struct npc_firefly
{
    vector3 Position = vector3(0.0f, 0.0f, 0.0f);
    vector3 Target = vector3(0.0f, 0.0f, 0.0f);
    vector3 Velocity = vector3(0.0f, 0.0f, 0.0f); // added to the position once per step
    qcolor Colour = qcolor(255, 255, 0, 255);
    f32 Fade = 1.0f;  // the fade factor; the glow time left while glowing
    f32 DarkTime = 0.0f;
    qbool bGlowing = FALSE;
    f32 RetargetTimer = 0.0f;
};

struct npc_fireflies
{
    npc_firefly Flies[NPC_FIREFLY_COUNT];
    rhandle Texture;
    // One step of the swarm round Centre.
    void OnAdvanceLogic(const vector3& Centre, f32 Dt);
};
