// treasure_chest: chests, their contents and their opening.
#include "Support/World/TreasureChest/TreasureChest.h"

#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Pickup/Pickup.h"
#include "q_context.h"
#include "q_plus.h"

// Takes a chest from closed to held open. Use starts the pick-lock for a trapped chest or calls
// Open, which spawns one pickup per content item, and OnAdvanceLogic then plays the animation
// until it is pinned near its end. While the chest is closed, OnAdvanceLogic also keeps a glow
// effect alive through the guid in m_ClosedGlow. m_bOpen and m_bHeldOpen carry the stages; logic
// is switched off at the last one, so the methods that close the chest again switch it back on.
OBJECT_DESC(s_TreasureChestDesc, TREASURE_CHEST_TYPE, "TreasureChest", treasure_chest, TREASURE_CHEST_ATTR, TRUE);

namespace
{
s32 s_ChestLive = 0;

// Row n - 1 holds the offsets for n items. Its unused entries are not read, as SpreadOffset keeps
// the column within the row's count.
const vector3 s_ChestSpread[6][6] = {
    {vector3(0, 50, 0)},
    {vector3(25, 50, 0), vector3(-25, 50, 0)},
    {vector3(50, 50, 0), vector3(0, 75, 0), vector3(-50, 50, 0)},
    {vector3(50, 50, 0), vector3(25, 75, 0), vector3(-25, 75, 0), vector3(-50, 50, 0)},
    {vector3(50, 50, 0), vector3(25, 75, 0), vector3(0, 100, 0), vector3(-25, 75, 0), vector3(-50, 50, 0)},
    {vector3(50, 50, 0), vector3(35, 75, 0), vector3(15, 100, 0), vector3(-15, 100, 0), vector3(-35, 75, 0),
     vector3(-50, 50, 0)},
};

// A vector rotated by roll about Z, then pitch about X, then yaw about Y.
vector3 chest_Rotate(vector3 v, const radian3& R)
{
    // Rotations do not commute, so the order is part of the result; OnAdvanceLogic uses the same
    // order for the glow.
    v.RotateZ(R.Roll);
    v.RotateX(R.Pitch);
    v.RotateY(R.Yaw);
    return v;
}
} // namespace

treasure_chest::treasure_chest()
    : m_bOpen(0), m_bHeldOpen(0), m_Trap(0), m_TrapGadgets(0), m_TrapDifficulty(0), m_TrapTime(0.0f),
      m_TrapDamageType(0), m_ClosedGlow(0), m_Value(0), m_InitialValue(0), m_ChestType(0), m_ItemCount(0),
      m_ContentsScale(1.0f), m_ContentsType("Coin"), m_CameraPos(50, 300, 300)
{
    s_ChestLive++;
}

treasure_chest::~treasure_chest()
{
    DestroyClosedGlow();
    if (--s_ChestLive == 0)
        DropChoiceLists();
}

vector3 treasure_chest::SpreadOffset(s32 i, s32 n)
{
    if (n <= 0 || i < 0)
        return vector3(0, 50, 0);
    // From six items on the last row is reused, and indices from 6 up are raised by 100. Index 7
    // of 8 takes column 1, (35, 75, 0), and gives (35, 175, 0).
    if (n >= 6)
    {
        vector3 v = s_ChestSpread[5][i % 6];
        if (i >= 6)
            v.y += 100.0f;
        return v;
    }
    return s_ChestSpread[n - 1][i < n ? i : n - 1];
}

s32 treasure_chest::DefaultValue(s32 ItemType)
{
    switch (ItemType)
    {
    case 1:
        return 50;
    case 2:
        return 5;
    case 4:
        return 15;
    default:
        return 1;
    }
}

// Axis-aligned and of fixed size, 90 wide and 200 high; neither rotation nor scale changes it.
// With the chest at height 100 it spans 55 to 255.
bbox treasure_chest::GetCollisionBox() const
{
    return bbox(m_Position + vector3(-45, -45, -45), m_Position + vector3(45, 155, 45));
}

void treasure_chest::OnInit()
{
    qcontext Scope("treasure_chest::OnInit");
    special_surfaces::OnInit();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(3, 3, 3),
          bbox(vector3(-100, -100, -100), vector3(100, 100, 100)), 50);
}

void treasure_chest::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale,
                           const bbox& Box, s32 Value)
{
    rigid_instance::Setup(Position, Orientation, Scale, Box, qcolor(40, 40, 40, 255), FALSE, FALSE, FALSE, FALSE,
                          FALSE, TRUE, FALSE);
    Move(Position, FALSE);
    SetGeometryName(g_RscMgr.MakePath("chest_wood.rgeom", "Props").Get());
    m_Value = m_InitialValue = Value;
    m_bOpen = 0;
    m_Trap = m_TrapGadgets = m_TrapDifficulty = m_TrapDamageType = 0;
    m_TrapTime = 0.0f;
    m_CameraPos = vector3(50, 300, 300);
    m_ContentsScale = 0.0f;
    m_BasePoint = Position - vector3(0, 50, 0);
    SetSaveFlag();
    SetLogicOff(FALSE);
}

void treasure_chest::OnReset()
{
    m_Value = m_InitialValue;
    // Needed after a chest was held open, as that switched its logic off and the closed-chest work
    // in OnAdvanceLogic depends on it.
    SetLogicOff(FALSE);
    m_bOpen = 0;
    m_bHeldOpen = 0;
    if (AnimDataAvailable())
    {
        simple_anim_player* pPlayer = GetAnimPlayer();
        pPlayer->m_Frame = 0.0f;
        pPlayer->m_nLoops = 0;
        pPlayer->m_bEnd = 0;
    }
}

void treasure_chest::SetChestType(s32 Type)
{
    static const char* const s_Geometry[3] = {"chest_wood.rgeom", "chest_black.rgeom", "chest_gold.rgeom"};
    static const char* const s_Anim[3] = {"chest_wood.anim", "chest_black.anim", "chest_gold.anim"};
    // A type outside 0..2 shows the wooden chest, yet m_ChestType stores the number as given: 7
    // looks like 0 and stays 7.
    const s32 Row = (Type >= 0 && Type < 3) ? Type : 0;
    // The paths are given whole, not through a property's text, which holds
    // 511 characters: a long data folder's path would be cut there.
    SetGeometryName(g_RscMgr.MakePath(s_Geometry[Row], "Props").Get());
    SetAnimationResource(g_RscMgr.MakePath(s_Anim[Row], "Props").Get());
    UpdateL2W();
    UpdateBBoxAndMove();
    m_ChestType = Type;
}

// Closes the chest, removes its trap and replaces the value with the new item's default, so a
// caller with a value of its own sets it afterwards.
void treasure_chest::SetContentsType(const char* pName)
{
    SetLogicOff(FALSE);
    m_bOpen = m_bHeldOpen = 0;
    m_ContentsType = pName;
    const s32 Item = g_WembleInventory.FindItem(pName);
    m_ContentsResource = g_RscMgr.MakePath(wembleInventory::GetItemGeometryName(Item), "Props");
    m_ContentsScale = 1.0f;
    m_Value = DefaultValue(Item);
    m_Trap = 0;
}

void treasure_chest::SetItemType(s32 i, const char* pName)
{
    // An index outside the list is ignored; this method does not grow the list.
    if (i < 0 || i >= static_cast<s32>(m_Contents.size()))
        return;
    SetLogicOff(FALSE);
    m_bOpen = m_bHeldOpen = 0;
    chest_item& Item = m_Contents[i];
    Item.Type = pName;
    const s32 Type = g_WembleInventory.FindItem(pName);
    const char* pModel = wembleInventory::GetItemGeometryName(Type);
    Item.Resource = Type <= 4 ? g_RscMgr.MakePath(pModel, "Props") : qstring(pModel);
    Item.Scale = 1.0f;
    Item.Value = DefaultValue(Type);
}

void treasure_chest::AddSingleContents()
{
    // A list that is already filled is used as it is, so opening again after a reset does not add
    // the single item twice.
    if (!m_Contents.empty())
        return;
    chest_item Item;
    Item.Resource = m_ContentsResource;
    Item.Type = m_ContentsType;
    Item.Value = m_Value;
    Item.Scale = 1.0f;
    m_Contents.push_back(Item);
    m_ItemCount = static_cast<s32>(m_Contents.size());
}

void treasure_chest::RecomputeTrapTime()
{
    // Five gadgets at difficulty 1 give 5 * 3.0 = 15.0. A difficulty outside 0..2 leaves the old
    // time in place.
    static const f32 s_PerGadget[3] = {4.0f, 3.0f, 2.0f};
    if (m_TrapDifficulty >= 0 && m_TrapDifficulty < 3)
        m_TrapTime = static_cast<f32>(m_TrapGadgets) * s_PerGadget[m_TrapDifficulty];
}

void treasure_chest::DestroyClosedGlow()
{
    // The guid may outlast its effect, so the object is looked up before it is destroyed. Zeroing
    // the guid makes a second call do nothing.
    if (m_ClosedGlow && g_ObjMgr.LockObjectEvenIfDeactivated(m_ClosedGlow))
        g_ObjMgr.DestroyObject(m_ClosedGlow);
    m_ClosedGlow = 0;
}

//------------------------------------------------------------------------------
// Opening.

void treasure_chest::Use()
{
    if (m_bOpen)
        return;
    if (IsTrapped())
        interact_OpenPickLock(this);
    else
        Open();
}

void treasure_chest::Open()
{
    qcontext Scope("treasure_chest::Open");
    // Has to run before the items are counted, or a chest with only the single contents type would
    // spawn nothing.
    AddSingleContents();
    m_bOpen = 1;
    if (rigid_anim* pAnim = GetAnimRecord())
        pAnim->Player.SetAnim(0, 0);
    const s32 n = static_cast<s32>(m_Contents.size());
    for (s32 i = 0; i < n; i++)
    {
        const s32 Type = g_WembleInventory.FindItem(m_Contents[i].Type.Get());
        // The offset turns with the chest, then 50 is added straight up. With the base point at
        // (0, 0, 0) and no rotation, a single item lands at (0, 100, 0) and two land at (25, 100,
        // 0) and (-25, 100, 0).
        const vector3 Landing = m_BasePoint + chest_Rotate(SpreadOffset(i, n), m_Orientation) + vector3(0, 50, 0);
        pickup::SpawnPickup(m_BasePoint, Landing, Type, m_Guid, static_cast<f32>(m_Contents[i].Value));
    }
    DestroyClosedGlow();
    interact_PlaySound("ChestOpen");
    g_WembleInventory.AddItemCount(TREASURE_CHEST_OPENED_ITEM, 1.0f);
    obj_message M;
    M.type = MSG_CHEST_OPENED;
    M.guid = m_Guid;
    M.guid2 = m_Guid;
    qarray<s32> Types;
    Types.Append(GLOBALS_TYPE);
    g_ObjMgr.SendMessageToTypes(Types, &M);
}

void treasure_chest::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("treasure_chest::OnAdvanceLogic");
    if (!m_bOpen)
    {
        // Looked up on each tick while closed, so a glow that has gone is replaced; if creation
        // leaves Made at 0, the next tick tries again.
        if (!m_ClosedGlow || !g_ObjMgr.LockObject(m_ClosedGlow))
        {
            guid Made = 0;
            fx_object* pGlow = static_cast<fx_object*>(interact_CreateEffect(&Made));
            m_ClosedGlow = Made;
            if (pGlow)
            {
                pGlow->SetFXResource("TreasureChestClosed");
                pGlow->SetRotation(m_Orientation);
                pGlow->Start();
                // The offset is rotated so the glow keeps its place on a tilted chest: after a
                // quarter turn of roll alone, the 14 lies along X.
                vector3 Offset(0, 14, 0);
                Offset.RotateZ(m_Orientation.Roll);
                Offset.RotateX(m_Orientation.Pitch);
                Offset.RotateY(m_Orientation.Yaw);
                pGlow->Move(m_Position + Offset, FALSE);
            }
        }
    }
    else if (!m_bHeldOpen && AnimDataAvailable())
    {
        simple_anim_player* pPlayer = GetAnimPlayer();
        // With 30 frames Last is 28. The first tick that finds the frame above 28 sets it back to
        // 28 and marks the chest held open, and the block below acts on that in the same tick.
        const f32 Last = static_cast<f32>(pPlayer->m_nFrames - 2);
        if (pPlayer->m_Frame > Last)
        {
            pPlayer->m_Frame = Last;
            pPlayer->m_nLoops = 0;
            pPlayer->m_bEnd = 0;
            m_bHeldOpen = 1;
        }
        else
            pPlayer->Advance(DeltaTime);
    }
    if (m_bHeldOpen)
    {
        SetCameraCollision(FALSE);
        SetCameraFade(TRUE);
        SetLogicOff(TRUE);
    }
    else
    {
        SetCameraCollision(TRUE);
        SetCameraFade(FALSE);
    }
}

void treasure_chest::OnObjectDeactivate()
{
    if (m_ClosedGlow)
        g_ObjMgr.DestroyObject(m_ClosedGlow);
    // With the guid at 0, a chest that is still closed makes a new glow on its next logic tick.
    m_ClosedGlow = 0;
    object::OnObjectDeactivate();
}

//------------------------------------------------------------------------------
// Drawing and collision.

void treasure_chest::RenderDebug() { rigid_instance::RenderDebug(); }

void treasure_chest::Render()
{
    if (IsHidden() || !IsGeometryLoaded())
        return;
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    RigidRI* pRI = BuildRenderInstance(M, TRUE, TRUE);
    if (!pRI)
        return;
    const u8 Grey = m_bOpen ? 60 : 120;
    pRI->SetColor(qcolor(Grey, Grey, Grey, 255));
    pRI->Render(this);
}

void treasure_chest::CheckCollision()
{
    if (IsHidden() || IsDestroyed())
        return;
    // Besides answering the query, this refreshes the point from which Open throws the items, so a
    // moved chest spawns them from its new place once a query has run.
    m_BasePoint = m_Position - vector3(0, 45, 0);
    const bbox Box = GetCollisionBox();
    g_CollisionMgr.StartApply(m_Guid);
    g_CollisionMgr.ApplyAABBox(&Box, 0);
    g_CollisionMgr.EndApply();
}

void treasure_chest::GatherTriangles()
{
    if (IsHidden() || IsDestroyed())
        return;
    // Same box, guid and conditions as CheckCollision, so that both kinds of query see the same
    // shape; change them together.
    const bbox Box = GetCollisionBox();
    g_CollisionMgr.AddGatherBox(&Box, m_Guid);
}
