/*
 * Runs a mountain level in which water led into canals drives machines and opens the way to a
 * treasury. Advance takes the canal states from the water heights, and the forge, gears and vault
 * doors then work from them. The canal setters act only when their bit in m_Flags changes, and
 * switch water, load triggers, animations, views and rewards together. Progress is kept in
 * m_Flags, the pillar and door stages and a few arrays. Init must run before Advance, as it finds
 * the placed objects; Load puts the world back by applying the canals again.
 */
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Story/Levels/CinderCrag/CinderCrag_local.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/Water/Water.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

namespace
{
// Set by Init and cleared by Kill or the destructor; GetLive gives null outside that time.
LevelCinderCrag* s_pLive = nullptr;
const char* const s_RopeMaterials[2] = {"Lvl_riv_rope02", "Lvl_riv_rope"};
// Indexed by exit number like s_ExitCanals: water in exit 2 starts "SD Gear 001".
const char* const s_SecretDoorViews[4] = {"SD Treasury 001", "SD Treasury 002", "SD Gear 001", "SD Forge 001"};
// The exit waters the level reads back, in exit-canal order 0 to 3.
const char* const s_ExitCanals[4] = {"WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West",
                                     "WaterPuzzleExitCanal5_East", "WaterPuzzleExitCanal4_East"};
const char* const s_WestExits[WATER_PUZZLE_EXITS] = {"WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West",
                                                     "Canal Gear Room 001", "Canal Treasury 001", "", ""};
const char* const s_EastExits[WATER_PUZZLE_EXITS] = {"", "", "Canal Cooler 001", "Canal Bellows 001",
                                                     "WaterPuzzleExitCanal4_East", "WaterPuzzleExitCanal5_East"};
// The bits Save writes, in their order.
const u32 s_SavedBits[] = {CRAG_VIEW_BELLOWS,      CRAG_VIEW_COOLER,   CRAG_HALL_ALL,        CRAG_HALL_DONE,
                           CRAG_BELLOWS,           CRAG_COOLER,        CRAG_GEAR_ROOM,       CRAG_TREASURY,
                           CRAG_THRONE,            CRAG_BELT,          CRAG_VIEW_GEARS_SOLVED, CRAG_VIEW_INITIAL_GEARS,
                           CRAG_CHAIN,             CRAG_KEY,           CRAG_VIEW_DOOR_WATER, CRAG_WATER_ROOM,
                           CRAG_REWARD_B,          CRAG_REWARD_A};

void crag_Ropes(qbool bOn)
{
    for (const char* pName : s_RopeMaterials)
        g_MaterialMgr.EnableUVAnimation(pName, bOn);
}

// The preset height index of a canal water (active or not); -1 when there is no such water.
s32 crag_CanalLevel(const char* pName)
{
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName);
    return (p && p->GetType() == WATER_TYPE_ID) ? static_cast<water*>(p)->GetLevel() : -1;
}

rigid_instance* crag_Rigid(guid Guid, qbool bEvenIfDeactivated = FALSE)
{
    if (Guid == 0)
        return nullptr;
    return levelkit_AsRigid(bEvenIfDeactivated ? g_ObjMgr.LockObjectEvenIfDeactivated(Guid)
                                               : g_ObjMgr.LockObject(Guid));
}

trigger* crag_Trigger(guid Guid) { return levelkit_AsTrigger(Guid ? g_ObjMgr.LockObject(Guid) : nullptr); }

// A view by its stored GUID (active objects); true when the cinema was found.
qbool crag_View(guid Cinema) { return levelkit_StartView(Cinema ? g_ObjMgr.LockObject(Cinema) : nullptr); }

// Puts the number into the name, so "AA Bucket 00%d" with 1 finds "AA Bucket 001". Deactivated
// objects are found as well, which lets a guid be kept for something that only becomes active
// later.
guid crag_Find(const char* pFormat, s32 n)
{
    char Name[64];
    q_sprintf(Name, sizeof(Name), pFormat, n);
    return g_ObjMgr.GetGuidByNameEvenIfDeactivated(Name);
}

// Looks at slot 0 only and ignores upper and lower case.
qbool crag_HoldsItem(trigger* p, const char* pItem) { return q_stricmp(p->GetItemName(0), pItem) == 0 ? TRUE : FALSE; }
} // namespace

LevelCinderCrag::LevelCinderCrag(const level_row* pRow)
    : level(pRow), m_Bellows(0), m_ViewBellows(0), m_ViewCooler(0), m_BeltTrigger(0), m_Gears(0),
      m_ViewInitialGears(0), m_ViewGearsSolved(0), m_ChainTrigger(0), m_Pillar(0), m_KeyHole(0), m_ViewPillar(0),
      m_ViewDoorWater(0), m_ViewDoorsOpening(0), m_ViewThrone(0), m_HallIndex(0), m_PillarStage(0), m_DoorStage(0),
      m_StoneVoice(0), m_Flags(3u << CRAG_POSE_SHIFT), m_bLoading(FALSE)
{
    for (s32 i = 0; i < 4; i++)
    {
        m_HallTriggers[i] = m_ChainArms[i] = 0;
        m_SecretDoor[i] = m_ExitFlowing[i] = m_Reserved[i] = m_ArmDone[i] = FALSE;
    }
    for (s32 i = 0; i < 2; i++)
    {
        m_ViewDoors[i] = m_Buckets[i] = m_VaultDoors[i] = m_ThroneTriggers[i] = m_ThroneArms[i] = 0;
        m_Throne[i] = FALSE;
    }
}

LevelCinderCrag::~LevelCinderCrag()
{
    // The test keeps a level that is destroyed late from clearing the pointer of another one that
    // has been initialised since.
    if (s_pLive == this)
        s_pLive = nullptr;
}

LevelCinderCrag* LevelCinderCrag::GetLive() { return s_pLive; }

// Names are turned into guids once here, and each frame locks the guids afresh, so an object that
// goes away later is met as null. The canal setters run near the end because they already use
// m_Bellows, m_Gears and the forge.
void LevelCinderCrag::Init()
{
    s_pLive = this;
    InitFromRow();
    m_Tiles.Init();
    m_Forge.Init(&m_ForgeFX);

    m_Bellows = g_ObjMgr.GetGuidByNameEvenIfDeactivated("AA Bellows");
    m_ViewBellows = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Working Bellows");
    m_ViewCooler = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Working Cooler");
    for (s32 i = 0; i < 4; i++)
    {
        m_HallTriggers[i] = crag_Find("AA Hall Door Trigger 00%d", i + 1);
        m_ChainArms[i] = crag_Find("AA Chain Arm 00%d", i + 1);
    }
    for (s32 i = 0; i < 2; i++)
    {
        m_ViewDoors[i] = crag_Find("View Doors Opening 00%d", i + 1);
        m_Buckets[i] = crag_Find("AA Bucket 00%d", i + 1);
        m_VaultDoors[i] = crag_Find("AA Vesperine Door 00%d", i + 1);
        m_ThroneTriggers[i] = crag_Find("ThroneTrigger0%d", i + 1);
        m_ThroneArms[i] = crag_Find("AA Throne Arm 00%d", i + 1);
    }
    m_BeltTrigger = g_ObjMgr.GetGuidByNameEvenIfDeactivated("GearBeltTrigger");
    m_Gears = g_ObjMgr.GetGuidByNameEvenIfDeactivated("AA Gears 001");
    m_ViewInitialGears = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Initial Working Gears");
    m_ViewGearsSolved = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Gears Solved");
    m_ChainTrigger = g_ObjMgr.GetGuidByNameEvenIfDeactivated("TreasuryChainInvenTrigger");
    m_Pillar = g_ObjMgr.GetGuidByNameEvenIfDeactivated("AA Treasury Pillar");
    m_KeyHole = g_ObjMgr.GetGuidByNameEvenIfDeactivated("Treasury Pillar Key Hole");
    m_ViewPillar = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Treasury Pillar Lowering");
    m_ViewDoorWater = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Treasury Door Water");
    m_ViewDoorsOpening = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Treasury Doors Opening");
    m_ViewThrone = g_ObjMgr.GetGuidByNameEvenIfDeactivated("View Throne Lowering");

    const u32 Cleared = 0x1Fu | (0x1FFu << 9) | CRAG_REWARD_B | CRAG_REWARD_A | (3u << CRAG_POSE_SHIFT);
    // Drops the bits in Cleared and puts the pose field back to 3, where the countdown in
    // UpdateGearPose begins. Bits outside the mask keep their values.
    m_Flags = (m_Flags & ~Cleared) | (3u << CRAG_POSE_SHIFT);
    m_HallIndex = 0;
    for (s32 i = 0; i < 4; i++)
        m_ArmDone[i] = m_SecretDoor[i] = m_ExitFlowing[i] = m_Reserved[i] = FALSE;
    m_PillarStage = m_DoorStage = 0;
    m_StoneVoice = 0;
    m_Throne[0] = m_Throne[1] = FALSE;

    m_West.Init("West", s_WestExits, vector3(2125.0f, 778.3f, -4175.0f));
    m_East.Init("East", s_EastExits, vector3(2125.0f, 778.3f, -6825.0f));

    // The key hole stays shut until the fourth chain arm has landed; UpdateTreasury opens it then.
    if (trigger* pKeyHole = crag_Trigger(m_KeyHole))
        pKeyHole->SetEnabled(FALSE);
    m_ForgeFX.Init();

    // Every canal starts empty with its Off load trigger applied.
    m_Flags |= CRAG_BELLOWS | CRAG_COOLER | CRAG_GEAR_ROOM | CRAG_TREASURY;
    SetBellowsCanal(0);
    SetCoolerCanal(0);
    SetGearRoomCanal(0);
    SetTreasuryCanal(0);
    PreloadFromRow();
}

void LevelCinderCrag::Kill()
{
    if (s_pLive == this)
        s_pLive = nullptr;
    KillFromRow();
    m_ForgeFX.Kill();
}

void LevelCinderCrag::PostHudRender()
{
    m_West.RenderControlText();
    m_East.RenderControlText();
}

// The puzzles are updated before UpdateCanals reads the water, and the forge, gear belt and
// treasury come after it, so they see a canal change in the same frame. While neither puzzle is
// active the heights are not read and the canal bits keep their last values.
void LevelCinderCrag::Advance(f32 Seconds)
{
    UpdateGearPose();
    m_Tiles.Update();
    m_West.Update(Seconds);
    m_East.Update(Seconds);
    if (m_West.IsActive() || m_East.IsActive())
        UpdateCanals();
    m_Forge.Update();
    m_ForgeFX.Update(Seconds);
    UpdateHallDoors();
    UpdateGearBelt();
    UpdateTreasury();
    UpdateThrone();
}

// A countdown from 3 to 0 held in two bits of m_Flags. With resting gears the first frame starts
// gears and ropes and leaves 2, the second stops them and leaves 1, the third leaves 0 and the
// work is over. While the gears cannot be found the count waits.
void LevelCinderCrag::UpdateGearPose()
{
    s32 Count = s32((m_Flags >> CRAG_POSE_SHIFT) & 3u);
    rigid_instance* pGears = crag_Rigid(m_Gears);
    if (Count == 0 || !pGears)
        return;
    if (Count == 3)
    {
        // Gears that already run are left running: the count goes from 1 to 0 below and never
        // passes 2, where they would be stopped.
        if (levelkit_IsAnimating(pGears))
            Count = 1; // ends below
        else
        {
            levelkit_SetAnimating(pGears, TRUE);
            crag_Ropes(TRUE);
        }
    }
    else if (Count == 2)
    {
        levelkit_SetAnimating(pGears, FALSE);
        crag_Ropes(FALSE);
    }
    Count--;
    m_Flags = (m_Flags & ~(3u << CRAG_POSE_SHIFT)) | (u32(Count) << CRAG_POSE_SHIFT);
}

// Starts the doors' view on the frame in which all four plates come to be triggered together.
// CRAG_HALL_DONE then ends the checks.
void LevelCinderCrag::UpdateHallDoors()
{
    if (Flag(CRAG_HALL_DONE))
        return;
    // Taken as true first; any plate not triggered clears it in the loop.
    SetFlag(CRAG_HALL_ALL, TRUE);
    for (s32 i = 0; i < 4; i++)
    {
        trigger* p = crag_Trigger(m_HallTriggers[i]);
        if (!p)
        {
            // A plate that is gone freezes the doors for this frame, without an edge.
            SetFlag(CRAG_HALL_ALL, Flag(CRAG_HALL_LAST));
            break;
        }
        if (!p->WasTriggered())
        {
            SetFlag(CRAG_HALL_ALL, FALSE);
            // Keeps its value once all plates are down, and so names the plate that was still up
            // in the last frame before, the highest one if there were several. Index 2 then picks
            // the second view, index 1 the first.
            m_HallIndex = i;
        }
    }
    if (Flag(CRAG_HALL_ALL) == Flag(CRAG_HALL_LAST))
        return;
    // Stored before the view is tried. If the view is not found, the next try comes only after a
    // plate has come up and all four are down again.
    SetFlag(CRAG_HALL_LAST, Flag(CRAG_HALL_ALL));
    if (Flag(CRAG_HALL_ALL) && crag_View(m_ViewDoors[m_HallIndex >= 2 ? 1 : 0]))
        SetFlag(CRAG_HALL_DONE, TRUE);
}

// The belt chooses the gears' animation, 1 with it and 0 without, and the gear room water decides
// whether it runs. A belt fitted while the canal is dry selects animation 1 but leaves it stopped;
// SetGearRoomCanal starts it when the water comes. Only a change of the belt is acted on, and a
// missing trigger keeps the last state.
void LevelCinderCrag::UpdateGearBelt()
{
    if (trigger* pBelt = crag_Trigger(m_BeltTrigger))
        SetFlag(CRAG_BELT, pBelt->WasTriggered());
    if (Flag(CRAG_BELT) == Flag(CRAG_BELT_LAST))
        return;
    SetFlag(CRAG_BELT_LAST, Flag(CRAG_BELT));
    // Deactivated gears are included, because the change is seen only once and their animation has
    // to be chosen now.
    rigid_instance* pGears = crag_Rigid(m_Gears, TRUE);
    if (Flag(CRAG_BELT))
    {
        if (pGears)
        {
            pGears->SetCurrAnim(1);
            pGears->SetLooping(TRUE);
        }
        if (Flag(CRAG_GEAR_ROOM))
        {
            levelkit_SetAnimating(pGears, TRUE);
            SetGondolaCarsRunning(TRUE);
            ViewOnce(m_ViewGearsSolved, CRAG_VIEW_GEARS_SOLVED);
        }
        else
            levelkit_SetAnimating(pGears, FALSE);
        return;
    }
    if (pGears)
    {
        pGears->SetCurrAnim(0);
        pGears->SetLooping(TRUE);
        levelkit_SetAnimating(pGears, Flag(CRAG_GEAR_ROOM));
    }
    // The gondola cars need belt and water both, so they stop here even when the water still turns
    // the gears.
    SetGondolaCarsRunning(FALSE);
}

// Each trigger is remembered in m_Throne once it has been triggered, so the two need not be held
// at the same time. When both are in, the arms start together, and CRAG_THRONE keeps that from
// happening again.
void LevelCinderCrag::UpdateThrone()
{
    if (Flag(CRAG_THRONE))
        return;
    for (s32 k = 0; k < 2; k++)
        if (!m_Throne[k])
        {
            trigger* p = crag_Trigger(m_ThroneTriggers[k]);
            m_Throne[k] = (p && p->WasTriggered()) ? TRUE : FALSE;
        }
    if (!m_Throne[0] || !m_Throne[1])
        return;
    for (guid Arm : m_ThroneArms)
        cinder_StartAnim(crag_Rigid(Arm), 0);
    crag_View(m_ViewThrone);
    SetFlag(CRAG_THRONE, TRUE);
}

// The bit is set only when the cinema was found, so a view that could not start gets another
// chance at the next call.
void LevelCinderCrag::ViewOnce(guid Cinema, u32 Bit)
{
    if (!Flag(Bit) && crag_View(Cinema))
        SetFlag(Bit, TRUE);
}

// Gives the courage for a pair of canals, once per bit: CRAG_REWARD_A for bellows and cooler,
// CRAG_REWARD_B for gear room and treasury.
void LevelCinderCrag::Reward(u32 Bit)
{
    if (Flag(Bit))
        return;
    if (object* pPlayer = GetPlayer())
        pickup::SpawnCouragePickups(CRAG_COURAGE_REWARD, pPlayer->GetPosition(), pPlayer->GetGuid(), TRUE);
    levelkit_Play("QuestItemSuccess");
    SetFlag(Bit, TRUE);
}

// Deactivated water is set too; a name that leads to no water changes nothing.
void LevelCinderCrag::SetCanalWater(const char* pName, s32 Level)
{
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName);
    if (p && p->GetType() == WATER_TYPE_ID)
        static_cast<water*>(p)->SetLevel(Level, 1000.0f);
}

// UpdateCanals calls this every frame with the state it reads, so a call without a change must
// return before it plays sounds or restarts anything. The forge is told of both directions, since
// its pour window needs the bellows.
void LevelCinderCrag::SetBellowsCanal(s32 bOn)
{
    if ((bOn ? TRUE : FALSE) == Flag(CRAG_BELLOWS))
        return;
    SetFlag(CRAG_BELLOWS, bOn ? TRUE : FALSE);
    m_Forge.SetBellowsRunning(bOn ? TRUE : FALSE);
    rigid_instance* pBellows = crag_Rigid(m_Bellows);
    if (!bOn)
    {
        ActivateLoadTriggerByName("LoadTrigger Water Bellows Off");
        SetCanalWater("canal bellows 001", 0);
        levelkit_SetAnimating(pBellows, FALSE);
        return;
    }
    ActivateLoadTriggerByName("LoadTrigger Water Bellows");
    levelkit_Play("GoldAppearFromChest");
    SetCanalWater("canal bellows 001", 1);
    levelkit_SetAnimating(pBellows, TRUE);
    ViewOnce(m_ViewBellows, CRAG_VIEW_BELLOWS);
    // Each canal of the pair tests the other, so the reward comes with whichever flows second.
    if (Flag(CRAG_COOLER))
        Reward(CRAG_REWARD_A);
}

// Built like SetBellowsCanal, but the sound also plays when the water stops, and no instance is
// animated here.
void LevelCinderCrag::SetCoolerCanal(s32 bOn)
{
    if ((bOn ? TRUE : FALSE) == Flag(CRAG_COOLER))
        return;
    SetFlag(CRAG_COOLER, bOn ? TRUE : FALSE);
    m_Forge.SetCoolerRunning(bOn ? TRUE : FALSE);
    levelkit_Play("GoldAppearFromChest");
    if (!bOn)
    {
        ActivateLoadTriggerByName("LoadTrigger Water Cooler Off");
        SetCanalWater("canal cooler 001", 0);
        return;
    }
    ActivateLoadTriggerByName("LoadTrigger Water Cooler");
    SetCanalWater("canal cooler 001", 1);
    ViewOnce(m_ViewCooler, CRAG_VIEW_COOLER);
    if (Flag(CRAG_BELLOWS))
        Reward(CRAG_REWARD_A);
}

// Water turns the gears and ropes with or without the belt; the gondola cars run only when the
// belt is on as well. The belt also decides which of the two views is shown, each of them once.
void LevelCinderCrag::SetGearRoomCanal(s32 bOn)
{
    if ((bOn ? TRUE : FALSE) == Flag(CRAG_GEAR_ROOM))
        return;
    SetFlag(CRAG_GEAR_ROOM, bOn ? TRUE : FALSE);
    levelkit_Play("GoldAppearFromChest");
    rigid_instance* pGears = crag_Rigid(m_Gears);
    if (!bOn)
    {
        ActivateLoadTriggerByName("LoadTrigger Water GearRoom Off");
        crag_Ropes(FALSE);
        SetCanalWater("canal gear room 001", 0);
        SetGondolaCarsRunning(FALSE);
        levelkit_SetAnimating(pGears, FALSE);
        return;
    }
    ActivateLoadTriggerByName("LoadTrigger Water GearRoom");
    SetCanalWater("canal gear room 001", 1);
    crag_Ropes(TRUE);
    if (Flag(CRAG_BELT))
    {
        SetGondolaCarsRunning(TRUE);
        ViewOnce(m_ViewGearsSolved, CRAG_VIEW_GEARS_SOLVED);
    }
    else
        ViewOnce(m_ViewInitialGears, CRAG_VIEW_INITIAL_GEARS);
    levelkit_SetAnimating(pGears, TRUE);
    if (Flag(CRAG_TREASURY))
        Reward(CRAG_REWARD_B);
}

// At door stage 2 the vault doors have already been set moving, and water that comes back shows
// their view each time. Before that stage the door water view is shown, and only once.
void LevelCinderCrag::SetTreasuryCanal(s32 bOn)
{
    if ((bOn ? TRUE : FALSE) == Flag(CRAG_TREASURY))
        return;
    SetFlag(CRAG_TREASURY, bOn ? TRUE : FALSE);
    levelkit_Play("GoldAppearFromChest");
    if (!bOn)
    {
        ActivateLoadTriggerByName("LoadTrigger Water Treasury Off");
        SetCanalWater("canal treasury 001", 0);
        return;
    }
    ActivateLoadTriggerByName("LoadTrigger Water Treasury");
    SetCanalWater("canal treasury 001", 1);
    // The vault doors' view is no view of the once kind: a load that applies
    // the flowing canal again at door stage 2 must not replay it.
    if (m_DoorStage == 2)
    {
        if (!m_bLoading)
            crag_View(m_ViewDoorsOpening);
    }
    else
        ViewOnce(m_ViewDoorWater, CRAG_VIEW_DOOR_WATER);
    if (Flag(CRAG_GEAR_ROOM))
        Reward(CRAG_REWARD_B);
}

// m_ExitFlowing follows the water both ways, because UpdateCanals wants all four exits flowing at
// the same time. m_SecretDoor is only set here, so a door opened once is not opened again when its
// water stops and returns.
void LevelCinderCrag::SetExitCanal(s32 Exit, s32 bOn)
{
    if (Exit < 0 || Exit >= 4)
        return;
    m_ExitFlowing[Exit] = bOn ? TRUE : FALSE;
    if (!bOn || m_SecretDoor[Exit])
        return;
    q_DebugMsg("Opening secret door %d\n", Exit);
    m_SecretDoor[Exit] = TRUE;
    levelkit_Play("GoldAppearFromChest");
    levelkit_StartViewByName(s_SecretDoorViews[Exit], FALSE);
}

// The order of the setters has to match Canals in UpdateCanals: 0 bellows, 1 cooler, 2 gear room,
// 3 treasury. Other numbers are ignored.
void LevelCinderCrag::SetCanal(s32 Canal, s32 bOn)
{
    void (LevelCinderCrag::*const Setters[4])(s32) = {&LevelCinderCrag::SetBellowsCanal,
                                                      &LevelCinderCrag::SetCoolerCanal,
                                                      &LevelCinderCrag::SetGearRoomCanal,
                                                      &LevelCinderCrag::SetTreasuryCanal};
    if (Canal >= 0 && Canal < 4)
        (this->*Setters[Canal])(bOn);
}

// Turns water heights into canal states: preset 0 is dry and any higher one counts as flowing.
void LevelCinderCrag::UpdateCanals()
{
    const char* const Canals[4] = {"Canal Bellows 001", "Canal Cooler 001", "Canal Gear Room 001",
                                   "Canal Treasury 001"};
    // A canal whose water is missing keeps its state.
    for (s32 i = 0; i < 4; i++)
    {
        const s32 Level = crag_CanalLevel(Canals[i]);
        if (Level >= 0)
            SetCanal(i, Level != 0 ? 1 : 0);
    }
    // The same index is used for s_ExitCanals, m_ExitFlowing and s_SecretDoorViews, so the tables
    // must be reordered together. Index 2 is canal 5 and index 3 is canal 4.
    for (s32 i = 0; i < 4; i++)
    {
        const s32 Level = crag_CanalLevel(s_ExitCanals[i]);
        if (Level >= 0)
            SetExitCanal(i, Level != 0 ? 1 : 0);
    }
    // The water room opens when the four canals and the four exits all flow in one pass; seven of
    // the eight are not enough. CRAG_WATER_ROOM keeps its two views from starting again.
    if (Flag(CRAG_WATER_ROOM) || !Flag(CRAG_BELLOWS) || !Flag(CRAG_COOLER) || !Flag(CRAG_GEAR_ROOM) ||
        !Flag(CRAG_TREASURY))
        return;
    for (qbool bFlowing : m_ExitFlowing)
        if (!bFlowing)
            return;
    levelkit_Play("GoldAppearFromChest");
    for (s32 i = 0; i < 2; i++)
    {
        q_DebugMsg("Opening secret water door %d\n", i);
        levelkit_StartViewByName(i == 0 ? "SD Water Room 001" : "SD Water Room 002", FALSE);
    }
    SetFlag(CRAG_WATER_ROOM, TRUE);
}

void LevelCinderCrag::SetGondolaCarsRunning(qbool bOn)
{
    for (s32 n = 0; n < CRAG_GONDOLA_CARS; n++)
    {
        char Name[32];
        // Cars are counted from 0 and padded to three digits, "Gondola Car 000" being the first.
        q_sprintf(Name, sizeof(Name), "Gondola Car %03d", n);
        levelkit_SetAnimating(levelkit_AsRigid(g_ObjMgr.LockObjectByNameEvenIfDeactivated(Name)), bOn);
    }
}

// Takes the treasury through chain, chain arms, key and vault doors. Each step reads what the ones
// above it stored, so a key accepted here can start the buckets in the same call.
void LevelCinderCrag::UpdateTreasury()
{
    // The pillar's stone-moving loop ends with its animation.
    rigid_instance* pPillar = crag_Rigid(m_Pillar);
    // m_StoneVoice is the handle of the playing loop, 0 for none. The test stands before the arms
    // below, so a loop started in this call is first checked against the pillar's animation in the
    // next one.
    if (m_StoneVoice && g_AudioMgr.IsInitialised())
    {
        if (pPillar && !levelkit_IsAnimating(pPillar))
        {
            g_AudioMgr.Release(m_StoneVoice, 0.5f);
            m_StoneVoice = 0;
        }
        else if (!pPillar)
        {
            // There is no animation left to wait for, so a voice still playing is released with 0
            // and the handle is dropped either way.
            if (level_GetServices().IsPlaying(m_StoneVoice))
                g_AudioMgr.Release(m_StoneVoice, 0.0f);
            m_StoneVoice = 0;
        }
    }
    else if (!pPillar)
        m_StoneVoice = 0;

    if (!Flag(CRAG_CHAIN))
    {
        trigger* pChain = crag_Trigger(m_ChainTrigger);
        if (pChain && pChain->IsFull())
        {
            // A full slot may hold any item. The wrong one is thrown out with the failure sound,
            // and only the chain is taken from the inventory and sets CRAG_CHAIN.
            if (!crag_HoldsItem(pChain, "Chain"))
            {
                pChain->EjectItems();
                levelkit_Play("QuestItemFailure");
            }
            else
            {
                g_WembleInventory.AddItemCount("Chain", -1.0f);
                pChain->SetTriggered(TRUE);
                levelkit_Play("QuestItemSuccess");
                ActivateLoadTriggerByName("LoadTrigger TreasuryCableLoad");
                SetFlag(CRAG_CHAIN, TRUE);
            }
        }
    }

    if (m_PillarStage < 4)
    {
        // The arms may land in any order: m_PillarStage counts the landings, while m_ArmDone keeps
        // an arm from being counted twice. If the third arm lands first, the pillar still plays
        // its animation 0 and goes to stage 1.
        for (s32 i = 0; i < 4 && m_PillarStage < 4; i++)
        {
            if (m_ArmDone[i])
                continue;
            f32 Frame = 0.0f;
            s32 nFrames = 0;
            rigid_instance* pArm = crag_Rigid(m_ChainArms[i]);
            // An arm counts as landed just before its animation ends: with 30 frames, Frame has to
            // be above 27. Arms that are missing or give no frame are passed over and asked again
            // next time.
            if (!levelkit_GetAnimFrame(pArm, Frame, nFrames) || nFrames <= 0 || Frame <= f32(nFrames - 3))
                continue;
            // Uses the stage before it is raised, so the four landings play the pillar's
            // animations 0 to 3.
            cinder_StartAnim(pPillar, m_PillarStage);
            m_PillarStage++;
            m_ArmDone[i] = TRUE;
            crag_View(m_ViewPillar);
            // One stone loop at a time: an arm landing while the pillar still
            // moves keeps the loop already playing (a second one would be
            // left running when its voice is no longer kept).
            if (!(m_StoneVoice && level_GetServices().IsPlaying(m_StoneVoice)))
                m_StoneVoice = levelkit_Play("StonePillarMove_Loop");
        }
        // The fourth landing enables the key hole that Init disabled.
        if (m_PillarStage == 4)
            if (trigger* pKeyHole = crag_Trigger(m_KeyHole))
                pKeyHole->SetEnabled(TRUE);
    }

    if (!Flag(CRAG_KEY))
    {
        trigger* pKeyHole = crag_Trigger(m_KeyHole);
        // The enabled test keeps the key from being taken before the pillar has made its four
        // moves.
        if (pKeyHole && pKeyHole->IsEnabled() && pKeyHole->IsFull())
        {
            if (!crag_HoldsItem(pKeyHole, "Treasury Key"))
            {
                pKeyHole->EjectItems();
                levelkit_Play("QuestItemFailure");
            }
            else
            {
                g_WembleInventory.AddItemCount("Treasury Key", -1.0f);
                pKeyHole->SetTriggered(TRUE);
                levelkit_Play("QuestItemSuccess");
                SetFlag(CRAG_KEY, TRUE);
                HideRigidInstanceByName("Treasruy Key Placed", FALSE);
                // With the treasury water already flowing the doors can follow as soon as the
                // buckets are done, so their view is shown; otherwise the pillar's view is.
                crag_View(Flag(CRAG_TREASURY) ? m_ViewDoorsOpening : m_ViewPillar);
            }
        }
    }

    rigid_instance* pBuckets[2] = {crag_Rigid(m_Buckets[0]), crag_Rigid(m_Buckets[1])};
    // The door stages wait while either bucket is missing. This leaves the whole method, so a step
    // that does not depend on the buckets belongs above it.
    if (!pBuckets[0] || !pBuckets[1])
        return;
    // Stage 0 waits for the key; stage 1 waits until both buckets have finished animation 0 and
    // the treasury canal flows; stage 2 is the last. The else keeps the two steps in separate
    // frames, so the buckets are not asked whether they are done in the frame that starts them.
    if (m_DoorStage == 0 && Flag(CRAG_KEY))
    {
        cinder_StartAnim(pBuckets[0], 0);
        cinder_StartAnim(pBuckets[1], 0);
        m_DoorStage = 1;
    }
    else if (m_DoorStage == 1 && pBuckets[0]->IsAnimDone() && pBuckets[1]->IsAnimDone() && Flag(CRAG_TREASURY))
    {
        for (s32 j = 0; j < 2; j++)
        {
            cinder_StartAnim(pBuckets[j], 1);
            cinder_StartAnim(crag_Rigid(m_VaultDoors[j]), 0);
        }
        m_DoorStage = 2;
    }
}

// Order and widths are the save format, including the order of s_SavedBits and East before West,
// and Load has to mirror them. The gear pose countdown and the two _LAST bits are not written.
void LevelCinderCrag::Save(bitstream& BS)
{
    level::Save(BS);
    for (u32 Bit : s_SavedBits)
        BS.WriteFlag(Flag(Bit));
    BS.WriteFlag(m_Throne[0]);
    BS.WriteFlag(m_Throne[1]);
    for (s32 i = 0; i < 4; i++)
    {
        BS.WriteFlag(m_SecretDoor[i]);
        BS.WriteFlag(m_ExitFlowing[i]);
        BS.WriteFlag(m_Reserved[i]);
        BS.WriteFlag(m_ArmDone[i]);
    }
    // Three bits are needed for pillar stages 0 to 4, two are enough for door stages 0 to 2.
    BS.WriteU32(u32(m_PillarStage), 3);
    BS.WriteU32(u32(m_DoorStage), 2);
    m_East.Save(BS);
    m_West.Save(BS);
    m_Forge.Save(BS);
}

// The flags are gathered in Loaded and reach m_Flags only after everything has been read. The
// stages have to be in place before the canals are applied, since SetTreasuryCanal looks at
// m_DoorStage.
void LevelCinderCrag::Load(bitstream& BS)
{
    level::Load(BS);
    u32 Loaded = 0;
    for (u32 Bit : s_SavedBits)
        if (BS.ReadFlag())
            Loaded |= Bit;
    m_Throne[0] = BS.ReadFlag() ? TRUE : FALSE;
    m_Throne[1] = BS.ReadFlag() ? TRUE : FALSE;
    for (s32 i = 0; i < 4; i++)
    {
        m_SecretDoor[i] = BS.ReadFlag() ? TRUE : FALSE;
        m_ExitFlowing[i] = BS.ReadFlag() ? TRUE : FALSE;
        m_Reserved[i] = BS.ReadFlag() ? TRUE : FALSE;
        m_ArmDone[i] = BS.ReadFlag() ? TRUE : FALSE;
    }
    // A stage outside its range falls back to 0.
    m_PillarStage = ReadChecked(BS, 3, 0, 4, 0, "pillar stage");
    m_DoorStage = ReadChecked(BS, 2, 0, 2, 0, "door stage");
    m_East.Load(BS);
    m_West.Load(BS);
    m_Forge.Load(BS);

    // The saved bits replace the word's (the gear pose countdown stays); no
    // edge after loading: the last values take the loaded ones.
    u32 SavedMask = 0;
    for (u32 Bit : s_SavedBits)
        SavedMask |= Bit;
    m_Flags = (m_Flags & ~SavedMask) | Loaded;
    SetFlag(CRAG_HALL_LAST, Flag(CRAG_HALL_ALL));
    SetFlag(CRAG_BELT_LAST, Flag(CRAG_BELT));
    // Every canal is applied again; views and rewards given stay given.
    const u32 Canals = CRAG_BELLOWS | CRAG_COOLER | CRAG_GEAR_ROOM | CRAG_TREASURY;
    // Flips each canal bit to the opposite of its loaded value, so that no setter below returns
    // early. A loaded bellows bit of 1 becomes 0 here, and SetBellowsCanal(1) then runs in full
    // and sets it to 1 again.
    m_Flags ^= Canals;
    m_bLoading = TRUE;
    // The wanted states come from Loaded, because m_Flags holds the flipped bits until each setter
    // has run.
    SetBellowsCanal((Loaded & CRAG_BELLOWS) ? 1 : 0);
    SetCoolerCanal((Loaded & CRAG_COOLER) ? 1 : 0);
    SetGearRoomCanal((Loaded & CRAG_GEAR_ROOM) ? 1 : 0);
    SetTreasuryCanal((Loaded & CRAG_TREASURY) ? 1 : 0);
    m_bLoading = FALSE;
}
