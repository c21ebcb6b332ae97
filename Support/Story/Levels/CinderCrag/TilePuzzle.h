// tile_puzzle: the mountain level's rune floor of 8 x 8 tiles. Walking onto a
// letter tile adds its letter to the word (once per attempt), a spike tile
// fires its spike, the reset button clears the attempt; a word equal to one
// of five names opens that name's door and resets the floor. Driven by the
// player's position once per level frame; nothing is saved. Owned by the
// level; main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 TILE_PUZZLE_COLUMNS = 8;
constexpr s32 TILE_PUZZLE_ROWS = 8;
constexpr s32 TILE_PUZZLE_TILES = TILE_PUZZLE_COLUMNS * TILE_PUZZLE_ROWS;
constexpr s32 TILE_PUZZLE_RESET = TILE_PUZZLE_TILES; // the reset button's number
constexpr s32 TILE_PUZZLE_MAX_WORD = 23;              // one letter per letter tile
constexpr s32 TILE_PUZZLE_NAMES = 5;

enum : s32
{
    TILE_KIND_NONE = 0,
    TILE_KIND_PLAIN = 1,
    TILE_KIND_SPIKE = 2,
    TILE_KIND_LETTER = 3,
    TILE_KIND_RESET = 4,
};

// The floor's kinds: 1 plain, 2 spike, 3 letter; row 0 first (the sample's
// builder lays the floor from the same table).
inline constexpr u8 g_TilePuzzleKinds[TILE_PUZZLE_TILES] = {
    3, 1, 2, 1, 3, 1, 3, 2, //
    2, 3, 3, 1, 3, 1, 3, 2, //
    3, 2, 2, 1, 2, 3, 1, 3, //
    1, 3, 1, 1, 3, 1, 2, 1, //
    2, 1, 3, 3, 1, 1, 3, 2, //
    3, 1, 1, 3, 1, 2, 3, 2, //
    2, 3, 2, 3, 1, 1, 1, 3, //
    2, 2, 2, 1, 2, 3, 3, 1, //
};

class tile_puzzle
{
public:
    tile_puzzle();

    // Takes the bounds box and the reset button when they are found.
    void Init();
    // The player's position, once per level frame.
    void Update();
    // The floor's step for a position (Update without the player lookup).
    void UpdateAt(const vector3& Position);

    // The tile under a point: 64 on the reset button, -1 off the floor.
    s32 GetTileUnderPlayer(const vector3& Position);
    static s32 GetTileKind(s32 Tile)
    {
        if (Tile == TILE_PUZZLE_RESET)
            return TILE_KIND_RESET;
        return (Tile >= 0 && Tile < TILE_PUZZLE_TILES) ? s32(g_TilePuzzleKinds[Tile]) : s32(TILE_KIND_NONE);
    }
    // The letter a letter tile carries (0 for other tiles).
    static char GetTileLetter(s32 Tile);
    // The names in the order they are compared.
    static const char* GetName(s32 i);

    const char* GetWord() const { return m_Word; }
    s32 GetCurrentTile() const { return m_CurrentTile; }
    const vector3& GetBoundsMin() const { return m_Min; }
    const vector3& GetBoundsMax() const { return m_Max; }
    // Sets the floor's box directly (tests).
    void SetBounds(const vector3& Min, const vector3& Max)
    {
        m_Min = Min;
        m_Max = Max;
    }

private:
    void FireSpike(s32 Tile);
    void ActivateLetter(s32 Tile);
    void PressReset();
    void ResetTiles();
    void OpenDoor(s32 Name);

    s16 m_CurrentTile;
    char m_Word[TILE_PUZZLE_MAX_WORD + 1];
    vector3 m_Min, m_Max;
    s16 m_Columns, m_Rows;
    f32 m_SpikeDamage;
    guid m_ResetButton;
};
