// What the player asks of the rope objects (ropes, chains and vines: strands
// of point masses the rope type simulates). The rope type installs the real
// answers; tests install fakes. Every member may be null: the player then
// takes the neutral answer given beside it. Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class object;

// Objects with this attribute bit are ropes (type 13).
constexpr u32 WEMBLE_ROPE_ATTR = 0x80000;
// The player's copy of a strand holds at most this many segments.
constexpr s32 WEMBLE_ROPE_MAX_SEGMENTS = 128;

struct wemble_rope_hooks
{
    s32 (*GetNumPoints)(object* pRope);                          // neutral 0
    vector3 (*GetPoint)(object* pRope, s32 Index);               // neutral the rope's position
    // The point's velocity grows by Impulse divided by the strand's point mass.
    void (*AddPointImpulse)(object* pRope, const vector3& Impulse, s32 Index);
    void (*SetHeldPoint)(object* pRope, s32 Index);              // -1 releases
    qbool (*IsHoldable)(object* pRope);                          // neutral TRUE; FALSE while it falls away or regrows
    qbool (*IsVertical)(object* pRope);                          // neutral TRUE: it hangs
    s32 (*GetKind)(object* pRope);                               // 0 vine, 1 rope, 2 chain; neutral 1
};

void wemblerope_SetHooks(const wemble_rope_hooks* pHooks); // null restores the neutral answers
const wemble_rope_hooks& wemblerope_GetHooks();

// Neutral-aware calls.
s32 wemblerope_NumPoints(object* pRope);
vector3 wemblerope_Point(object* pRope, s32 Index);
void wemblerope_AddImpulse(object* pRope, const vector3& Impulse, s32 Index);
void wemblerope_SetHeldPoint(object* pRope, s32 Index);
qbool wemblerope_IsHoldable(object* pRope);
qbool wemblerope_IsVertical(object* pRope);
s32 wemblerope_Kind(object* pRope);
