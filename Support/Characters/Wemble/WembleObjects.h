// What the player's combat and hands ask of the objects around it: the
// non-player characters it targets, the effects and projectiles its attacks
// start, and the interactive objects it uses, lifts, pushes and collects.
// Those objects live above the player's library; they install the real
// answers at start-up (wembleobjects_Set) and tests install fakes. Every
// member may be null: the player then takes the neutral answer given beside
// it. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

class object;
class quest_item_popup;
struct obj_message;

struct wemble_objects
{
    qbool (*IsHidden)(object* pObject);              // the object flag that hides it; neutral FALSE

    //---------------------------------------------------------------- non-player characters (type 28)
    qbool (*IsStateControllerEnabled)(object* pNpc); // neutral TRUE
    f32 (*GetHealthFraction)(object* pNpc);          // hit points / maximum; neutral 1 alive, 0 dead

    //---------------------------------------------------------------- effects and projectiles
    // A named effect attached to a host object (not fire-and-forget); its GUID or 0.
    guid (*StartAttachedEffect)(const char* pName, guid Host);
    void (*StopEffect)(guid Effect);                 // stop emitting, remove once its particles end
    // Launches a projectile of a type (0..28) from the shooter, from one point towards another.
    void (*LaunchProjectile)(s32 Type, guid Shooter, const vector3& From, const vector3& To);
    // Rigid instances (type 5) that a stone may aim at: destructible and not destroyed yet.
    qbool (*IsDestructibleIntact)(object* pRigid);   // neutral FALSE

    //---------------------------------------------------------------- interaction (the use button)
    qbool (*Switch_CanToggle)(object* pSwitch);      // time since the last toggle reached ToggleDelay; neutral TRUE
    void (*Switch_Toggle)(object* pSwitch);
    qbool (*Chest_IsOpen)(object* pChest);           // neutral FALSE
    s32 (*Chest_GetLockLevel)(object* pChest);       // 0 unlocked
    void (*Chest_Open)(object* pChest);
    void (*OpenPickLock)(guid Chest);                // the lock-pick page for a locked chest
    // The save pedestal records the player's position, yaw and the time and opens the save page.
    void (*SavePedestal_Activate)(object* pPedestal, const vector3& Position, f32 Yaw);
    qbool (*SaveKeyWentDown)();                      // a raw input of the use slots 3, 8 or 9 went down
    qbool (*Trigger_CanActivate)(object* pTrigger, const vector3& PlayerPosition); // neutral TRUE
    u32 (*Trigger_GetFlags)(object* pTrigger);      // bit 6 takes items, bit 7 answers the B button
    qbool (*Trigger_IsFull)(object* pTrigger);
    void (*Trigger_OnPressB)(object* pTrigger);      // raises the script event "OnPressB"
    void (*OpenQuestItemPopUp)(guid Trigger);
    // The player's death ends his open pop-up: the trigger gives its items back and the pause
    // manager hears that the pop-up is closed.
    void (*CloseQuestItemPopUp)(quest_item_popup* pPopUp);
    // The pop-up itself is the game screens': the player makes his own when he is made, frees it
    // when he goes, and asks whether it is up. Neutral: no pop-up, never up.
    quest_item_popup* (*NewQuestItemPopUp)();
    void (*FreeQuestItemPopUp)(quest_item_popup* pPopUp);
    qbool (*IsQuestItemPopUpActive)(const quest_item_popup* pPopUp);
    // The quest-item pop-up's answers: an inventory item into the trigger's first free slot that
    // accepts it (raises "OnUse"; -1 is ignored), and every held item back to the inventory ("OnEject").
    void (*Trigger_UseItem)(object* pTrigger, s32 Item);
    void (*Trigger_EjectItems)(object* pTrigger);
    qbool (*IsHoistable)(object* pRigid);            // its flag word has bit 25
    // A wall (type 46) flagged for hoisting whose swept sphere test from A to B touches it.
    qbool (*Wall_BlocksHoist)(object* pWall, const vector3& A, const vector3& B, f32 Radius);
    // Conversations with non-player characters.
    qbool (*Npc_HasTriggeredConversation)(object* pNpc);
    const char* (*Npc_GetTriggeredConversation)(object* pNpc);
    guid (*Npc_GetTriggeredCinema)(object* pNpc);    // 0 when none
    qbool (*Npc_IsUnderCinemaControl)(object* pNpc); // or plays an animation with flag 0x8000
    qbool (*IsConversationParticipant)(guid Object);
    void (*StartConversation)(const char* pName);
    void (*StartCinema)(guid Cinema);
    // The exclamation marker over a candidate, and whether a point is in the active view (neutral TRUE).
    void (*AddExclamationMarker)(const vector3& Position, guid Object);
    qbool (*IsInActiveView)(const vector3& Position);
    // Non-player characters fighting (fight state 2); neutral: an enemy of the player that is alive.
    qbool (*Npc_IsFighting)(object* pNpc);

    //---------------------------------------------------------------- push boxes (type 37)
    s32 (*PushBox_GetState)(object* pBox);              // 0 free, 1 held, 2 dropping
    void (*PushBox_SetRequestedState)(object* pBox, s32 State);
    f32 (*PushBox_GetRadius)(object* pBox);             // "Radius" (neutral 50)
    f32 (*PushBox_GetHalfWidth)(object* pBox);          // radius x scale (neutral 50)
    s32 (*PushBox_GetStackCount)(object* pBox);         // neutral 1
    u32 (*PushBox_GetFlags)(object* pBox);              // bit 1 excluded, bit 2 flipping
    qbool (*PushBox_HasSupport)(object* pBox, const vector3& At); // neutral TRUE
    vector3 (*PushBox_GetLastRestPosition)(object* pBox);
    qbool (*PushBox_FindDropPoint)(object* pBox, const vector3& Direction, vector3* pOut);
    void (*PushBox_MoveTo)(object* pBox, const vector3& To);
    void (*PushBox_StartFlip)(object* pBox);
    // The held box follows the player's push (it collides on its own).
    void (*PushBox_MoveBy)(object* pBox, const vector3& Delta);

    //---------------------------------------------------------------- floors that give way (type 33)
    // The player stands on a breakaway: its countdown to the collapse starts (once).
    void (*Breakaway_StartCollapse)(object* pBreakaway);

    //---------------------------------------------------------------- pickups (type 34)
    s32 (*Pickup_GetItemType)(object* pPickup);        // an inventory item index
    f32 (*Pickup_GetAmount)(object* pPickup);
    qbool (*Pickup_IsCollected)(object* pPickup);
    qbool (*Pickup_IsLaunching)(object* pPickup);
    qbool (*Pickup_IsTravelling)(object* pPickup);     // flying to the player
    qbool (*Pickup_DoesVacuum)(object* pPickup);       // neutral TRUE
    void (*Pickup_StartTravel)(object* pPickup);
    void (*Pickup_SetCollected)(object* pPickup, qbool bCollected);
    // The info overlay's message box with the "ui" text of a key.
    void (*OpenInfoMessage)(const char* pKey);
    void (*FlashPickupLight)();
    // An object message to the level's globals object (message 25: a pickup collected).
    void (*SendToGlobals)(obj_message* pMessage);

    //---------------------------------------------------------------- plane triggers (types 52, 64, 66)
    // The trigger's own crossing test of the player's step segment; it runs its actions by direction.
    void (*CheckPlayerCrossing)(object* pTrigger, const vector3& From, const vector3& To);
};

void wembleobjects_Set(const wemble_objects* pObjects); // null restores the neutral answers
const wemble_objects& wembleobjects_Get();
