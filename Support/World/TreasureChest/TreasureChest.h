// treasure_chest (type 36 "TreasureChest"): a chest the player opens with the
// use button. Closed, it shows a glow above its lid and blocks with a fixed
// box; opening plays its animation and ejects its contents as spawned pickups
// that fly on to the player. A trapped chest asks for the lock-pick game
// first. Main thread only.
#pragma once

#include <vector>

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_string.h"
#include "q_wstring.h"
constexpr u32 TREASURE_CHEST_ATTR = 0x1001;
constexpr s32 TREASURE_CHEST_OPENED_ITEM = 25;     // counts the opened chests
constexpr s32 TREASURE_CHEST_MAX_ITEMS = 512;      // a larger content count is refused

// One content item.
struct chest_item
{
    qstring Resource; // geometry path (informational)
    f32 Scale = 1.0f;
    qstring Type;     // inventory item name
    s32 Value = 1;    // the amount of the pickup it becomes
};

class treasure_chest : public rigid_instance
{
public:
    treasure_chest();
    ~treasure_chest() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectDeactivate() override;

    qbool IsOpen() const { return m_bOpen ? TRUE : FALSE; }
    qbool IsTrapped() const { return m_TrapGadgets > 0 ? TRUE : FALSE; }
    void Open();
    // The player's use: a trapped chest goes to the lock-pick page, another opens.
    void Use();

    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box, s32 Value);
    void SetChestType(s32 Type);
    void SetContentsType(const char* pName);
    void SetItemType(s32 Item, const char* pName);
    // The offset of item i of n before the chest's rotation.
    static vector3 SpreadOffset(s32 i, s32 n);
    // The default value of an item type: "Coin" 50, "Stones" 5, "Health" 15, others 1.
    static s32 DefaultValue(s32 ItemType);

    // Fields the lock-pick page and tests read.
    s32 GetTrapGadgets() const { return m_TrapGadgets; }
    s32 GetTrapDifficulty() const { return m_TrapDifficulty; }
    f32 GetTrapTime() const { return m_TrapTime; }
    s32 GetTrapDamageType() const { return m_TrapDamageType; }
    s32 GetValue() const { return m_Value; }
    qbool IsHeldOpen() const { return m_bHeldOpen ? TRUE : FALSE; }
    guid GetClosedGlow() const { return m_ClosedGlow; }
    const std::vector<chest_item>& GetContents() const { return m_Contents; }
    const qstring& GetContentsType() const { return m_ContentsType; }
    const vector3& GetBasePoint() const { return m_BasePoint; }
    const vector3& GetCameraPos() const { return m_CameraPos; }
    // The fixed collision box around the chest position.
    bbox GetCollisionBox() const;

private:
    static void DropChoiceLists(); // with the last chest
    void AddSingleContents(); // when the list is empty
    void RecomputeTrapTime();
    void DestroyClosedGlow();

    s32 m_bOpen;
    s32 m_bHeldOpen;
    s32 m_Trap;
    s32 m_TrapGadgets;
    s32 m_TrapDifficulty;
    f32 m_TrapTime;
    s32 m_TrapDamageType;
    guid m_ClosedGlow;
    s32 m_Value;
    s32 m_InitialValue;
    s32 m_ChestType;
    s32 m_ItemCount;
    qstring m_ContentsResource;
    f32 m_ContentsScale;
    qstring m_ContentsType;
    std::vector<chest_item> m_Contents;
    vector3 m_CameraPos;
    vector3 m_BasePoint;
};
