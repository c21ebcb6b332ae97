// What the player asks of the level's mine-cart ride (the carts on their
// tracks). The ride installs the real answers; tests install fakes. With no
// ride installed, or one that is not set up on this level, the ride states
// put the player back on its feet.
// Main thread only.
#pragma once

#include "q_matrix.h"
#include "q_types.h"

struct wemble_cart_hooks
{
    void (*Start)(s32 Track);
    void (*OnAdvanceLogic)(f32 Seconds);  // moves the cart along its track
    void (*Reset)();                      // stops the sounds, carts back on their markers
    qbool (*IsHalted)();                  // the ride waits; the player may swing or jump off
    void (*Resume)();                     // restarts a halted ride
    qbool (*IsReversed)();                // the cart runs its section backwards
    void (*GetCartMatrix)(matrix4* pOut); // the cart's world matrix
    void (*StartSwingTimer)();
    void (*Init)();         // the player's level set-up on the ride's level
    void (*Kill)();         // the player goes: the ride forgets its cart
    qbool (*IsReady)();     // the ride has its cart and its track on this level
    void (*RenderDebug)();  // drawn with the player's debug display
};

void wemblecart_SetHooks(const wemble_cart_hooks* pHooks); // null: no ride
const wemble_cart_hooks* wemblecart_GetHooks();             // null when no ride is installed
