#include "Apps/Tolvane/AutoRun/AutoRunWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_plus.h"

namespace
{
constexpr s32 ARW_LINES = 48; // a long run stays readable

struct arw_seen
{
    guid Guid = 0;
    s32 Type = 0;
    bool bDone = false;      // opened, cut, broken, gone or collected
    bool bStarted = false;   // a breakaway falling, a push box moving
    vector3 Start;           // where a push box stood at first
};

// The nearest an NPC came to the player (horizontally, both alive).
struct arw_near
{
    guid Guid = 0;
    f32 Nearest = 1.0e9f;
};

struct arw_state
{
    // In the order first seen (the end report's order), each indexed by
    // GUID: a scaled level watches thousands of objects every frame.
    std::vector<arw_seen> Seen;
    std::vector<arw_near> Near;
    std::unordered_map<guid, size_t> SeenAt, NearAt;
    f32 Health = -1.0f;
    s32 State = -1;
    s32 Lines = 0;
    // The first-person look: the throws seen and the crosshair shown.
    s32 Throws = 0;
    s32 Crosshair = 0;
    // The mine cart ride: the section the cart was last seen in, the switches.
    s32 CartSection = -1;
    s32 CartSwitches = -1;
};
arw_state s_Arw;

bool arw_Line()
{
    if (s_Arw.Lines > ARW_LINES)
        return false;
    if (s_Arw.Lines++ == ARW_LINES)
    {
        printf("dumkin: (further object lines left out)\n");
        return false;
    }
    return true;
}

// The object's name for a report line: printable ASCII, at most 48 characters.
std::string arw_Printable(const char* pName)
{
    std::string Out;
    for (s32 n = 0; pName && pName[n] && n < 48; n++)
        Out += (pName[n] >= 0x20 && pName[n] < 0x7F && pName[n] != '"') ? pName[n] : '?';
    return Out;
}

// The HUD's marker objects have no names of their own: a line names the
// slot and what it marks ("HUD marker 3, exclamation over Mayor").
std::string arw_MarkerName(guid Pool)
{
    for (s32 i = 0; Pool && i < HUD_MARKER_SLOTS; i++)
    {
        const hud_marker& M = g_Hud.GetMarker(i);
        if (M.PoolObject != Pool)
            continue;
        std::string Out = "HUD marker " + std::to_string(i);
        object* pMarked = M.Marked ? g_ObjMgr.LockObjectEvenIfDeactivated(M.Marked) : nullptr;
        if (pMarked)
            Out += std::string(M.State == HUDMARK_CONE ? ", target cone over " : ", exclamation over ") +
                   arw_Printable(pMarked->GetName());
        return Out;
    }
    return std::string();
}

std::string arw_Name(object* p)
{
    if (!p)
        return std::string();
    const std::string Marker = arw_MarkerName(p->GetGuid());
    return Marker.empty() ? arw_Printable(p->GetName()) : Marker;
}

bool arw_Bool(object* p, const char* pProperty)
{
    prop_query Q;
    return p->GetProperty(&Q, pProperty) && Q.Kind == PROP_TYPE_BOOL && Q.Data.Bool;
}

s32 arw_Int(object* p, const char* pProperty, s32 Default)
{
    prop_query Q;
    return p->GetProperty(&Q, pProperty) && Q.Kind == PROP_TYPE_INT ? Q.Data.Int : Default;
}

// "Coin 20, Health 15": a chest's content list.
std::string arw_Contents(object* pChest)
{
    std::string Out;
    const s32 n = arw_Int(pChest, "Contents\\Count", 0);
    for (s32 i = 0; i < n && i < 16; i++)
    {
        char Key[64];
        prop_query Q;
        std::snprintf(Key, sizeof(Key), "Contents\\Item %03d\\Type", i);
        const std::string Type = pChest->GetProperty(&Q, Key) ? Q.Data.Text : "?";
        std::snprintf(Key, sizeof(Key), "Contents\\Item %03d\\Value", i);
        char Item[96];
        std::snprintf(Item, sizeof(Item), "%s%s %d", i ? ", " : "", Type.c_str(), arw_Int(pChest, Key, 0));
        Out += Item;
    }
    return Out.empty() ? "nothing" : Out;
}

arw_seen& arw_Find(object* p, bool* pNew)
{
    const auto Found = s_Arw.SeenAt.try_emplace(p->GetGuid(), s_Arw.Seen.size());
    *pNew = Found.second;
    if (!Found.second)
        return s_Arw.Seen[Found.first->second];
    arw_seen S;
    S.Guid = p->GetGuid();
    S.Type = p->GetType();
    S.Start = p->GetPosition();
    s_Arw.Seen.push_back(S);
    return s_Arw.Seen.back();
}

bool arw_IsDeath(s32 State)
{
    return State == STATE_DEATH || State == STATE_DEATH_FALL || State == STATE_DEATH_WATER;
}

// The first-person look: its start and end, the crosshair's range class as
// it changes, and every stone thrown from it (each throw is a line).
void arw_WatchLook(s32 Frame)
{
    const wemble& W = *g_pWemble;
    const bool bLook = W.m_CurrentState == STATE_FIRST_PERSON_LOOK;
    const bool bWasLook = s_Arw.State == STATE_FIRST_PERSON_LOOK;
    if (bLook != bWasLook)
        printf("dumkin: frame %d: player %s the first-person look\n", Frame, bLook ? "enters" : "leaves");
    if (g_Hud.m_Crosshair != s_Arw.Crosshair)
        printf("dumkin: frame %d: crosshair %d -> %d\n", Frame, s_Arw.Crosshair, g_Hud.m_Crosshair);
    s_Arw.Crosshair = g_Hud.m_Crosshair;
    if (W.m_FirstPersonThrows > s_Arw.Throws)
    {
        const vector3& O = W.m_vThrowOrigin;
        const vector3& A = W.m_vAimPoint;
        printf("dumkin: frame %d: player throws a stone in the first-person look from %.1f %.1f %.1f at %.1f %.1f "
               "%.1f (range class %d, %.0f stones left)\n",
               Frame, O.x, O.y, O.z, A.x, A.y, A.z, W.m_AimRange, g_WembleInventory.GetItemCount("Stones"));
    }
    s_Arw.Throws = W.m_FirstPersonThrows;
}

void arw_WatchPlayer(s32 Frame)
{
    wemble& W = *g_pWemble;
    const f32 Health = W.GetHealth();
    if (s_Arw.Health >= 0.0f && Health != s_Arw.Health && arw_Line())
        printf("dumkin: frame %d: player health %.0f -> %.0f\n", Frame, s_Arw.Health, Health);
    s_Arw.Health = Health;
    arw_WatchLook(Frame);
    const s32 State = W.m_CurrentState;
    if (State == s_Arw.State)
        return;
    const s32 Was = s_Arw.State;
    s_Arw.State = State;
    const vector3& P = W.GetPosition();
    // A death and the return from it are never left out, however long the run.
    if (arw_IsDeath(State) && !arw_IsDeath(Was))
        printf("dumkin: frame %d: player dies (%s) at %.1f %.1f %.1f\n", Frame, wemble::GetStateName(State), P.x, P.y,
               P.z);
    else if (arw_IsDeath(Was) && !arw_IsDeath(State))
        printf("dumkin: frame %d: player back at %.1f %.1f %.1f in %s, health %.0f\n", Frame, P.x, P.y, P.z,
               wemble::GetStateName(State), Health);
    else if (State == STATE_IDLE && Was == STATE_RUN && arw_Line())
        printf("dumkin: frame %d: player stands at %.1f %.1f %.1f\n", Frame, P.x, P.y, P.z);
    else if (State == STATE_EDGE_GRAB && arw_Line())
        printf("dumkin: frame %d: player grabs a ledge at %.1f %.1f %.1f\n", Frame, P.x, P.y, P.z);
    else if ((State == STATE_MINE_CART_RIDE || State == STATE_MINE_CART_SWING) && arw_Line())
        printf("dumkin: frame %d: player %s\n", Frame,
               State == STATE_MINE_CART_SWING ? "swings his sword from the mine cart" : "rides the mine cart");
    else if (State == STATE_EDGE_PULLUP && arw_Line())
        printf("dumkin: frame %d: player pulls up onto the ledge\n", Frame);
    else if (State == STATE_PUSH_BLOCK && arw_Line())
    {
        object* pBox = W.m_HeldPushBoxGuid ? g_ObjMgr.LockObject(W.m_HeldPushBoxGuid) : nullptr;
        printf("dumkin: frame %d: player takes hold of push box \"%s\"\n", Frame, arw_Name(pBox).c_str());
    }
}

// The mine cart ride while the player rides it: the sections it enters,
// whether it stands or rolls, and each switch a swing flips.
void arw_WatchMineCart(s32 Frame)
{
    if (!g_MineCartRide.IsInitialised() || (!g_MineCartRide.IsWaiting() && !g_MineCartRide.IsMoving()))
    {
        s_Arw.CartSection = -1;
        return;
    }
    s32 Switches = 0;
    for (s32 i = 0; i < MINECART_SWITCHES; i++)
        Switches |= g_MineCartRide.GetSwitch(i) << i;
    for (s32 i = 0; s_Arw.CartSwitches >= 0 && i < MINECART_SWITCHES; i++)
        if (((Switches ^ s_Arw.CartSwitches) >> i & 1) && arw_Line())
            printf("dumkin: frame %d: mine cart switch %d flipped to %d\n", Frame, i, Switches >> i & 1);
    s_Arw.CartSwitches = Switches;
    const s32 Section = g_MineCartRide.GetSection();
    if (Section != s_Arw.CartSection && arw_Line())
    {
        const vector3& P = g_MineCartRide.GetCartPosition();
        printf("dumkin: frame %d: mine cart in %s (%s) at %.1f %.1f %.1f\n", Frame, minecart_ShortName(Section),
               g_MineCartRide.HasWaitingFlag() ? "waiting" : "rolling", P.x, P.y, P.z);
    }
    s_Arw.CartSection = Section;
}

// One object of a watched type: prints the change it went through.
void arw_WatchObject(object* p, s32 Frame)
{
    bool bNew = false;
    arw_seen& S = arw_Find(p, &bNew);
    if (S.bDone)
        return;
    // Named only for a line that is printed.
    struct arw_lazy_name
    {
        object* p;
        std::string Text;
        const char* c_str()
        {
            if (Text.empty())
                Text = arw_Name(p);
            return Text.c_str();
        }
    } Name{p, {}};
    switch (S.Type)
    {
    case TREASURE_CHEST_TYPE:
        S.bDone = arw_Bool(p, "Open");
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: chest \"%s\" opened: %s\n", Frame, Name.c_str(), arw_Contents(p).c_str());
        break;
    case WEB_WALL_TYPE_ID:
        S.bDone = arw_Bool(p, "Broken");
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: web \"%s\" cut\n", Frame, Name.c_str());
        break;
    case BREAKAWAY_TYPE:
        if (!S.bStarted && arw_Bool(p, "Is Animating"))
        {
            S.bStarted = true;
            if (arw_Line())
                printf("dumkin: frame %d: breakaway \"%s\" gives way at %.1f %.1f %.1f\n", Frame, Name.c_str(),
                       p->GetPosition().x, p->GetPosition().y, p->GetPosition().z);
        }
        S.bDone = arw_Bool(p, "Is Hidden");
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: breakaway \"%s\" gone\n", Frame, Name.c_str());
        break;
    case RIGID_INSTANCE_TYPE:
    {
        // The instance's own state (what its "Is Destroyed" and "Is Hidden"
        // properties give): thousands of them on a scaled level.
        const rigid_instance* pRigid = static_cast<const rigid_instance*>(p);
        S.bDone = pRigid->IsDestroyed();
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: \"%s\" breaks\n", Frame, Name.c_str());
        // A piece hidden during the run (a blocker that crumbled away, a
        // thrown barrel that landed) or shown again (a barrel thrown), where it is.
        const bool bWasHidden = S.bStarted;
        S.bStarted = pRigid->IsHidden();
        if (S.bStarted != bWasHidden && !bNew && arw_Line())
            printf("dumkin: frame %d: \"%s\" %s at %.1f %.1f %.1f\n", Frame, Name.c_str(),
                   S.bStarted ? "hidden" : "shown", p->GetPosition().x, p->GetPosition().y, p->GetPosition().z);
        break;
    }
    case PUSH_BOX_TYPE_ID:
        if (!S.bStarted && (p->GetPosition() - S.Start).Length() > 5.0f)
        {
            S.bStarted = true;
            if (arw_Line())
                printf("dumkin: frame %d: push box \"%s\" moves\n", Frame, Name.c_str());
        }
        break;
    case PICKUP_TYPE:
    {
        const wemble_objects& O = wembleobjects_Get();
        if (!O.Pickup_IsCollected || !O.Pickup_GetItemType)
            break;
        S.bDone = O.Pickup_IsCollected(p);
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: collected %s %.0f\n", Frame,
                   wembleInventory::GetItemName(O.Pickup_GetItemType(p)),
                   O.Pickup_GetAmount ? O.Pickup_GetAmount(p) : 0.0f);
        break;
    }
    case TRIGGER_TYPE_ID:
    {
        // An item trigger's first slot filled (from the quest-item pop-up).
        const char* pHeld = static_cast<trigger*>(p)->GetItemName(0);
        S.bDone = pHeld && pHeld[0];
        if (S.bDone && !bNew && arw_Line())
            printf("dumkin: frame %d: trigger \"%s\" takes %s\n", Frame, Name.c_str(), pHeld);
        break;
    }
    default: break;
    }
}

void arw_WatchNpc(object* p)
{
    if (!p->IsCharacter() || !static_cast<CharacterObject*>(p)->IsAlive(FALSE) || !g_pWemble->IsAlive(FALSE))
        return;
    vector3 d = p->GetPosition() - g_pWemble->GetPosition();
    d.y = 0.0f;
    const auto Found = s_Arw.NearAt.try_emplace(p->GetGuid(), s_Arw.Near.size());
    if (!Found.second)
    {
        arw_near& N = s_Arw.Near[Found.first->second];
        N.Nearest = std::min(N.Nearest, d.Length());
        return;
    }
    s_Arw.Near.push_back({p->GetGuid(), d.Length()});
}
} // namespace

void autorunworld_Watch(s32 Frame)
{
    if (!g_pWemble)
        return;
    arw_WatchPlayer(Frame);
    arw_WatchMineCart(Frame);
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE); p && p->GetType() == NPC_TYPE_ID)
            arw_WatchNpc(p);
    g_ObjMgr.EndTypeLoop(Depth);
    // The object types watched.
    for (s32 Type : {TREASURE_CHEST_TYPE, WEB_WALL_TYPE_ID, BREAKAWAY_TYPE, RIGID_INSTANCE_TYPE, PUSH_BOX_TYPE_ID,
                     PICKUP_TYPE, TRIGGER_TYPE_ID})
    {
        const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
            if (p && p->GetType() == Type)
                arw_WatchObject(p, Frame);
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
}

void autorunworld_PrintEnd()
{
    for (const arw_seen& S : s_Arw.Seen)
    {
        if (S.Type != PUSH_BOX_TYPE_ID)
            continue;
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(S.Guid);
        if (!p)
            continue;
        const vector3& P = p->GetPosition();
        printf("dumkin: push box \"%s\" at %.1f %.1f %.1f, moved %.1f\n", arw_Name(p).c_str(), P.x, P.y, P.z,
               (P - S.Start).Length());
    }
    for (const arw_near& N : s_Arw.Near)
        printf("dumkin: npc \"%s\" came no nearer than %.1f to the player\n",
               arw_Name(g_ObjMgr.LockObjectEvenIfDeactivated(N.Guid)).c_str(), N.Nearest);
    printf("dumkin: player coins %.0f, chests opened %.0f\n", g_WembleInventory.GetItemCount(WEMBLE_ITEM_COIN),
           g_WembleInventory.GetItemCount(25));
}
