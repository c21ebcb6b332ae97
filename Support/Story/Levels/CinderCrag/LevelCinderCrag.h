// LevelCinderCrag: the mountain chapter. Besides its packages it owns the
// rune floor, the forge with its effects and the two canal valve boards, and
// runs the dwarf halls' water network: four canals the boards fill (bellows,
// cooler, gear room, treasury) with what hangs on them, four exit canals that
// open secret doors, the hall doors, the gear belt and gondola cars, the
// treasury and the throne. Made by the level table; main thread only.
#pragma once

#include "Support/Characters/Level/Level.h"
#include "Support/Story/Levels/CinderCrag/Forge.h"
#include "Support/Story/Levels/CinderCrag/TilePuzzle.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"

// The flag word's bits.
enum : u32
{
    CRAG_VIEW_BELLOWS = 1u << 0,
    CRAG_VIEW_COOLER = 1u << 1,
    CRAG_HALL_ALL = 1u << 2,
    CRAG_HALL_LAST = 1u << 3,
    CRAG_HALL_DONE = 1u << 4,
    CRAG_BELLOWS = 1u << 5,
    CRAG_COOLER = 1u << 6,
    CRAG_GEAR_ROOM = 1u << 7,
    CRAG_TREASURY = 1u << 8,
    CRAG_THRONE = 1u << 9,
    CRAG_BELT = 1u << 10,
    CRAG_BELT_LAST = 1u << 11,
    CRAG_VIEW_GEARS_SOLVED = 1u << 12,
    CRAG_CHAIN = 1u << 13,
    CRAG_KEY = 1u << 14,
    CRAG_VIEW_DOOR_WATER = 1u << 15,
    CRAG_VIEW_INITIAL_GEARS = 1u << 16,
    CRAG_WATER_ROOM = 1u << 17,
    CRAG_POSE_SHIFT = 18, // two bits: the gear pose countdown
    CRAG_REWARD_B = 1u << 20,
    CRAG_REWARD_A = 1u << 21,
};

constexpr s32 CRAG_GONDOLA_CARS = 21;
constexpr s32 CRAG_COURAGE_REWARD = 150;

class LevelCinderCrag : public level
{
public:
    explicit LevelCinderCrag(const level_row* pRow);
    ~LevelCinderCrag() override;
    void Init() override;
    void Kill() override;
    void PostHudRender() override;
    void Advance(f32 Seconds) override;
    void Save(bitstream& BS) override;
    void Load(bitstream& BS) override;

    // The canals (0 empty, 1 flowing) and what hangs on them.
    void SetBellowsCanal(s32 bOn);
    void SetCoolerCanal(s32 bOn);
    void SetGearRoomCanal(s32 bOn);
    void SetTreasuryCanal(s32 bOn);
    void SetExitCanal(s32 Exit, s32 bOn);
    // Canal 0 bellows, 1 cooler, 2 gear room, 3 treasury; others are ignored.
    void SetCanal(s32 Canal, s32 bOn);
    // Reads the canal waters back after a board changed them.
    void UpdateCanals();
    void SetGondolaCarsRunning(qbool bOn);
    void UpdateTreasury();
    static void SetCanalWater(const char* pName, s32 Level);

    // The level between its Init and Kill (null otherwise): the level's
    // script natives reach its canals through it.
    static LevelCinderCrag* GetLive();

    u32 GetFlags() const { return m_Flags; }
    s32 GetPillarStage() const { return m_PillarStage; }
    s32 GetDoorStage() const { return m_DoorStage; }
    qbool IsSecretDoorOpen(s32 i) const { return (i >= 0 && i < 4) ? m_SecretDoor[i] : FALSE; }
    qbool IsExitFlowing(s32 i) const { return (i >= 0 && i < 4) ? m_ExitFlowing[i] : FALSE; }
    qbool IsChainArmDone(s32 i) const { return (i >= 0 && i < 4) ? m_ArmDone[i] : FALSE; }
    water_puzzle& GetWest() { return m_West; }
    water_puzzle& GetEast() { return m_East; }
    forge_quest& GetForge() { return m_Forge; }
    tile_puzzle& GetTiles() { return m_Tiles; }

private:
    qbool Flag(u32 Bit) const { return (m_Flags & Bit) ? TRUE : FALSE; }
    void SetFlag(u32 Bit, qbool bOn) { m_Flags = bOn ? (m_Flags | Bit) : (m_Flags & ~Bit); }
    // A view started once: only while the bit is clear; the bit is set when the cinema was found.
    void ViewOnce(guid Cinema, u32 Bit);
    void Reward(u32 Bit);
    void UpdateGearPose();
    void UpdateHallDoors();
    void UpdateGearBelt();
    void UpdateThrone();

    tile_puzzle m_Tiles;
    forge_quest m_Forge;
    forge_fx m_ForgeFX;
    water_puzzle m_East;
    water_puzzle m_West;

    guid m_Bellows, m_ViewBellows, m_ViewCooler;
    guid m_HallTriggers[4];
    guid m_ViewDoors[2];
    guid m_BeltTrigger, m_Gears, m_ViewInitialGears, m_ViewGearsSolved;
    guid m_ChainTrigger;
    guid m_ChainArms[4];
    guid m_Pillar, m_KeyHole;
    guid m_Buckets[2], m_VaultDoors[2];
    guid m_ViewPillar, m_ViewDoorWater, m_ViewDoorsOpening;
    guid m_ThroneTriggers[2], m_ThroneArms[2];
    guid m_ViewThrone;

    s32 m_HallIndex;
    s32 m_PillarStage;
    s32 m_DoorStage;
    u32 m_StoneVoice;
    qbool m_Throne[2];
    qbool m_SecretDoor[4];
    qbool m_ExitFlowing[4];
    qbool m_Reserved[4];
    qbool m_ArmDone[4];
    u32 m_Flags;
    qbool m_bLoading; // Load is applying the canals again: no view starts
};
