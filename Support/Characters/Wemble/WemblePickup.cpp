// The player's side of pickups: which nearby pickups start flying to the
// player each step, refusing those the inventory has no room for (counting
// the ones already in flight), crediting a pickup when it arrives, and the
// debug command that credits every pickup of the level.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"

#include <algorithm>

namespace
{

const wemble_objects& wpick_O() { return wembleobjects_Get(); }
// With no answer installed every pickup reads as item 0 with amount 0, so callers need no null
// test of their own.
s32 wpick_Item(object* p) { return wpick_O().Pickup_GetItemType ? wpick_O().Pickup_GetItemType(p) : 0; }
f32 wpick_Amount(object* p) { return wpick_O().Pickup_GetAmount ? wpick_O().Pickup_GetAmount(p) : 0.0f; }
// Takes the table's function pointer itself, so a null member reads as FALSE. Pickup_DoesVacuum
// can't go through here because its neutral answer is TRUE.
qbool wpick_Is(qbool (*Fn)(object*), object* p) { return Fn ? Fn(p) : FALSE; }
void wpick_SetCollected(object* p)
{
    if (wpick_O().Pickup_SetCollected)
        wpick_O().Pickup_SetCollected(p, TRUE);
}
void wpick_Info(const char* pKey)
{
    if (wpick_O().OpenInfoMessage)
        wpick_O().OpenInfoMessage(pKey);
}
} // namespace

// Only starts flights; the inventory is credited in CollectPickup. Distances are compared squared:
// 40000 means within 200 units, and 4000 about 63 units for pickups that don't vacuum. At 100
// units (10000) a vacuuming pickup may start while the other kind is skipped.
void wemble::UpdatePickups()
{
    qcontext Scope("wemble::UpdatePickups");
    const wemble_objects& O = wpick_O();
    // Leaves before the type loop is opened, so no loop stays open without its EndTypeLoop.
    if (cinema::BlocksPlayerControl())
        return;
    // CanTakePickup runs a second loop over the same type inside this one. Each loop must be
    // closed with the depth its own start returned, so leave the body with continue, not return.
    const s32 Depth = g_ObjMgr.StartTypeLoop(PICKUP_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p || wpick_Is(O.Pickup_IsCollected, p) || wpick_Is(O.Pickup_IsLaunching, p) ||
            wpick_Is(O.IsHidden, p))
            continue;
        const f32 d2 = (p->GetPosition() - GetPosition()).LengthSquared();
        const qbool bVacuum = O.Pickup_DoesVacuum ? O.Pickup_DoesVacuum(p) : TRUE;
        if (!bVacuum && d2 >= 4000.0f)
            continue;
        // The order of these tests matters: CanTakePickup can change the inventory and the pickup,
        // so it must run only for one that is in range and not yet flying.
        if (!wpick_Is(O.Pickup_IsTravelling, p) && d2 < 40000.0f && CanTakePickup(p) && O.Pickup_StartTravel)
            O.Pickup_StartTravel(p);
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

// More than a query: it can mark the pickup collected and add stones, so calling it an extra time
// has effects. The pickup's own amount is not part of the test: at 9 of 10 a pickup of 5 is still
// accepted.
qbool wemble::CanTakePickup(object* pPickup)
{
    const wemble_objects& O = wpick_O();
    wembleInventory& Inv = g_WembleInventory;
    const s32 T = wpick_Item(pPickup);
    f32 C, M;
    // Both health types fill counter 4, whose limit is the player's maximum health rather than an
    // item maximum.
    if (T == 4 || T == 5)
    {
        C = Inv.GetItemCount(4);
        M = Inv.GetMaxHealth();
    }
    else
    {
        C = Inv.GetItemCount(T);
        M = Inv.GetItemMax(T);
    }
    // What is already on its way counts against the room.
    f32 S = 0.0f;
    const s32 Depth = g_ObjMgr.StartTypeLoop(PICKUP_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        // The candidate doesn't count against itself, since UpdatePickups asks only about pickups
        // that aren't travelling.
        if (p && wpick_Item(p) == T && wpick_Is(O.Pickup_IsTravelling, p))
            S += wpick_Amount(p);
    }
    g_ObjMgr.EndTypeLoop(Depth);
    qbool bTake = TRUE;
    // With a maximum of 10, holding 7 with 3 in flight refuses (10 >= 10), while 7 with 2 in
    // flight accepts.
    if (C + S >= M)
    {
        bTake = FALSE;
        // A full item of these types is marked collected without being credited, so UpdatePickups
        // passes over it from then on.
        if (T >= 29 && T <= 46)
            wpick_SetCollected(pPickup);
    }
    // An imbued stone in range tops up the plain stones at every evaluation.
    if (T == 54 || T == 55 || T == 56)
        Inv.AddItemCount(2, 5.0f);
    return bTake;
}

// Sends the message, credits the item, then marks the pickup collected. It doesn't test whether
// that mark is already set, so every call credits again; call it once per arrival.
void wemble::CollectPickup(object* pPickup)
{
    if (!pPickup)
        return;
    wembleInventory& Inv = g_WembleInventory;
    const s32 T = wpick_Item(pPickup);
    const char* pName = wembleInventory::GetItemName(T);
    const f32 A = wpick_Amount(pPickup);
    FlashPickupLight();
    if (wpick_O().SendToGlobals)
    {
        // The message lives on this stack frame, so the receiver may use the pointer only during
        // the call.
        obj_message Msg;
        Msg.type = MSG_WEMBLE_PICKS_UP_ITEM;
        Msg.guid = pPickup->GetGuid();
        wpick_O().SendToGlobals(&Msg);
    }
    // At zero health nothing is credited, yet the message has gone out and the pickup is still
    // used up below.
    if (Inv.GetItemCount(4) > 0.0f)
    {
        auto Coins = [&](f32 n) {
            m_Sounds.Play("CoinsToInventory");
            Inv.AddItemCount(1, n);
            Inv.AddItemCount(24, n);
        };
        // Capped at maximum health: 18 of 20 healed by 4 gives 20, not 22.
        auto Heal = [&](f32 n) { Inv.SetItemCount(4, std::min(Inv.GetItemCount(4) + n, Inv.GetMaxHealth())); };
        auto ClearStones = [&](s32 a, s32 b) {
            for (s32 i : {a, b})
                if (Inv.GetItemCount(i) != 0.0f)
                    Inv.SetItemCount(i, 0.0f);
        };
        switch (T)
        {
        // Types 1 and 15 are worth the pickup's own amount; 16 to 20 have fixed values and ignore
        // it.
        case 1:
        case 15: Coins(A); break;
        case 16: Coins(5.0f); break;
        case 17: Coins(10.0f); break;
        case 18: Coins(25.0f); break;
        case 19: Coins(50.0f); break;
        case 20: Coins(100.0f); break;
        case 2:
            m_Sounds.Play("RocksPickup");
            Inv.AddItemCount(2, A);
            break;
        case 4:
            m_Sounds.Play("HealthPickup");
            Heal(4.0f);
            break;
        case 5:
            m_Sounds.Play("HealthPickup");
            Heal(20.0f);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        {
            static const f32 s_Courage[6] = {0.0f, 1.0f, 5.0f, 10.0f, 25.0f, 50.0f};
            // Type 9 uses its own amount with the fraction dropped (7.9 gives 7). The others index
            // the table by T - 9, so type 12 reads entry 3 and gives 10.
            const f32 n = T == 9 ? static_cast<f32>(static_cast<s32>(A)) : s_Courage[T - 9];
            m_Sounds.Play("CPPickup01");
            for (s32 i : {9, 7, 8})
                Inv.AddItemCount(i, n);
            break;
        }
        case 32:
        case 33:
        case 34:
            // Types 32, 33 and 34 also set items 35, 36 and 37. The count is set to 1 rather than
            // added to, so a repeat doesn't raise it.
            Inv.SetItemCount(T + 3, 1.0f);
            Inv.AddItemCount(pName, A);
            break;
        case 48:
            // With the potions full and health missing, the potion is used at once for 20 health
            // instead of being stored.
            if (Inv.GetItemCount(48) >= Inv.GetItemMax(48) && Inv.GetItemCount(4) < Inv.GetMaxHealth())
            {
                m_Sounds.Play("QuestItemPickup");
                Heal(20.0f);
            }
            else
            {
                wpick_Info("IDS_HEALTH_POTION_ACQUIRED");
                m_Sounds.Play("QuestItemPickup");
                Inv.AddItemCount(pName, A);
            }
            break;
        case 49:
            // When full, the antidote is used on the spot only if the player is poisoned;
            // otherwise it takes the storing path.
            if (Inv.GetItemCount(49) >= Inv.GetItemMax(49) && m_bIsPoisoned)
            {
                m_Sounds.Play("QuestItemPickup");
                ResetPoison();
            }
            else
            {
                wpick_Info("IDS_ANTIDOTE_POTION_ACQUIRED");
                m_Sounds.Play("QuestItemPickup");
                Inv.AddItemCount(pName, A);
            }
            break;
        case 50:
            if (Inv.GetItemCount(50) < Inv.GetItemMax(50))
            {
                wpick_Info("IDS_WATER_POTION_ACQUIRED");
                m_Sounds.Play("QuestItemPickup");
                Inv.AddItemCount(pName, A);
            }
            else
            {
                // No room left, so the effect applies at once whatever the player's state. Item 6
                // gains at most 40, or less if maximum health is lower: a maximum of 30 adds 30.
                Inv.SetItemCount(27, 0.0f);
                Inv.SetItemCount(28, 0.0f);
                Inv.AddItemCount(6, std::min(40.0f, Inv.GetMaxHealth()));
                Inv.SetItemCount(4, Inv.GetMaxHealth());
                ResetPoison();
                m_Sounds.Play("QuestItemPickup");
            }
            break;
        case 54:
            wpick_Info("IDS_EXPLOD_ROCKS_ACQUIRED");
            m_Sounds.Play("QuestItemPickup");
            // Types 54, 55 and 56 exclude each other: the other two are emptied before this one is
            // added, so the player holds one kind at a time.
            ClearStones(55, 56);
            Inv.AddItemCount(pName, A);
            break;
        case 55:
            wpick_Info("IDS_FIRE_ROCKS_ACQUIRED");
            m_Sounds.Play("QuestItemPickup");
            ClearStones(54, 56);
            Inv.AddItemCount(pName, A);
            break;
        case 56:
            wpick_Info("IDS_FREEZE_ROCKS_ACQUIRED");
            m_Sounds.Play("QuestItemPickup");
            ClearStones(55, 54);
            Inv.AddItemCount(pName, A);
            break;
        default:
            // Every type without its own case is credited by item name with the pickup's amount.
            m_Sounds.Play("QuestItemPickup");
            Inv.AddItemCount(pName, A);
            break;
        }
    }
    wpick_SetCollected(pPickup);
}

// Credits straight from the loop without CollectPickup: no room test, no message to the globals
// object, and no pickup marked collected, so running it again credits them again.
void wemble::CollectAllPickups()
{
    wembleInventory& Inv = g_WembleInventory;
    m_Sounds.Play("QuestItemPickup");
    s32 Count = 0;
    const s32 Depth = g_ObjMgr.StartTypeLoop(PICKUP_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (!p)
            continue;
        const s32 T = wpick_Item(p);
        const f32 A = wpick_Amount(p);
        // Simpler rules than CollectPickup: coins go to counter 1 but not 24, and types 9 to 14
        // add the pickup's own amount instead of the table value. Types without a branch here,
        // such as 5 or 16 to 20, are added by name.
        if (T == 1 || T == 15)
            Inv.AddItemCount(1, A);
        else if (T == 2)
            Inv.AddItemCount(2, A);
        else if (T == 4)
            Inv.SetItemCount(4, std::min(Inv.GetItemCount(4) + 4.0f, Inv.GetMaxHealth()));
        else if (T >= 9 && T <= 14)
            for (s32 i : {9, 7, 8})
                Inv.AddItemCount(i, A);
        else
            Inv.AddItem(wembleInventory::GetItemName(T));
        Count++;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    q_DebugMsg("%d pickups grabbed\n", Count);
}
