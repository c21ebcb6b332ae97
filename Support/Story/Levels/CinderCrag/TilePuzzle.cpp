/*
 * Turns the player's position into steps on a floor of letter, spike and plain tiles, acting only
 * when the tile underfoot changes. Update passes the position to UpdateAt, which finds the tile,
 * runs the action for its kind and then compares the collected word with the name table. The word
 * and the hidden covers together form the state of one attempt: ActivateLetter changes both, and
 * ResetTiles clears both after a match or a step on the reset button. Nothing reacts until Init
 * has found that button.
 */
#include "Support/Story/Levels/CinderCrag/TilePuzzle.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Story/Levels/CinderCrag/CinderCrag_local.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_plus.h"

#include <cfloat>

namespace
{

// The letters of the 23 letter tiles in tile order ('.' on the others): the
// fifteen that spell the five names on distinct tiles (O twice, for VOSKO),
// then eight letters no name uses. ZANDUK lies along the floor's edge (row 0,
// then column 7, then row 7), so it can be walked without crossing another
// letter.
const char s_Letters[TILE_PUZZLE_TILES + 1] = "Z...A.N."
                                              ".EL.M.O."
                                              "R....S.D"
                                              ".H..V..."
                                              "..OB..C."
                                              "F..G..I."
                                              ".J.P...U"
                                              ".....TK.";

struct tilepuzzle_name
{
    const char* pName;
    const char* pDoor;   // null: the two Zanduk doors
    const char* pCinema; // null: none
    const char* pLog;
};
// Compared from the top by UpdateAt. A name must be spelled from distinct tiles, since each letter
// tile counts once per attempt: VOSKO needs both O tiles, 14 and 34.
const tilepuzzle_name s_Names[TILE_PUZZLE_NAMES] = {
    {"ZANDUK", nullptr, nullptr, "TILEPUZZLE: 'Zanduk' activated.\n"},
    {"KELMOR", "AA SD Main Hall 003", "SD Main Hall 003", "TILEPUZZLE: 'Kelmor' activated.\n"},
    {"DASHUR", "AA SD Main Hall 004", "SD Main Hall 004", "TILEPUZZLE: 'Dashur' activated.\n"},
    {"HEMUR", "AA SD Main Hall 001", "SD Main Hall 001", "TILEPUZZLE: 'Hemur' activated.\n"},
    {"VOSKO", "AA SD Main Hall 002", "SD Main Hall 002", "TILEPUZZLE: 'Vosko' activated.\n"},
};

// Bounds included on all six faces; a box whose minimum passes its maximum holds nothing.
qbool tilepuzzle_Inside(const vector3& Min, const vector3& Max, const vector3& p)
{
    return (p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y && p.z >= Min.z && p.z <= Max.z) ? TRUE
                                                                                                        : FALSE;
}
} // namespace

// The inverted box makes tilepuzzle_Inside fail for every point, so no tile is found before Init
// or SetBounds supplies a real floor.
tile_puzzle::tile_puzzle()
    : m_CurrentTile(-1), m_Min(FLT_MAX, FLT_MAX, FLT_MAX), m_Max(-FLT_MAX, -FLT_MAX, -FLT_MAX),
      m_Columns(TILE_PUZZLE_COLUMNS), m_Rows(TILE_PUZZLE_ROWS), m_SpikeDamage(4.0f), m_ResetButton(0)
{
    m_Word[0] = 0;
}

char tile_puzzle::GetTileLetter(s32 Tile) { return GetTileKind(Tile) == TILE_KIND_LETTER ? s_Letters[Tile] : 0; }

const char* tile_puzzle::GetName(s32 i) { return (i >= 0 && i < TILE_PUZZLE_NAMES) ? s_Names[i].pName : ""; }

void tile_puzzle::Init()
{
    if (object* pBounds = g_ObjMgr.LockObjectByName("ZandukPuzzleBounds"))
    {
        m_Min = pBounds->GetBBox().Min;
        m_Max = pBounds->GetBBox().Max;
    }
    if (object* pReset = g_ObjMgr.LockObjectByName("Zanduk Reset Button"))
        m_ResetButton = pReset->GetGuid();
}

s32 tile_puzzle::GetTileUnderPlayer(const vector3& p)
{
    // Tested before the floor, so the button wins where the two boxes overlap and also works
    // outside the floor's box.
    if (object* pReset = m_ResetButton ? g_ObjMgr.LockObject(m_ResetButton) : nullptr)
        if (tilepuzzle_Inside(pReset->GetBBox().Min, pReset->GetBBox().Max, p))
            return TILE_PUZZLE_RESET;
    if (!tilepuzzle_Inside(m_Min, m_Max, p))
        return -1;
    const f32 dx = m_Max.x - m_Min.x;
    const f32 dz = m_Max.z - m_Min.z;
    // A floor box of no extent holds no tile (and must not divide by zero).
    if (!(dx > 0.0f) || !(dz > 0.0f))
        return -1;
    // Row 0 lies at the maximum x and column 0 at the maximum z, so both count backwards. With x
    // from 0 to 1600, x = 1500 gives 8 * 1500 / 1600 = 7.5, cut to 7, hence row 0. At exactly 1600
    // the quotient is 8 and the row -1, which counts as off the floor.
    const s32 Row = m_Rows - 1 - s32(f32(m_Rows) * (p.x - m_Min.x) / dx);
    if (Row < 0)
        return -1;
    const s32 Column = m_Columns - 1 - s32(f32(m_Columns) * (p.z - m_Min.z) / dz);
    return (Row < m_Rows && Column >= 0) ? Row * m_Columns + Column : -1;
}

void tile_puzzle::Update()
{
    // Repeats the lookup each frame until the button exists; the frame that finds it takes no step
    // yet.
    if (m_ResetButton == 0)
    {
        Init();
        return;
    }
    if (object* pPlayer = GetPlayer())
        UpdateAt(pPlayer->GetPosition());
}

void tile_puzzle::UpdateAt(const vector3& Position)
{
    if (m_ResetButton == 0)
        return;
    const s32 Tile = GetTileUnderPlayer(Position);
    // A spike therefore fires once per visit; leaving the floor gives -1, so coming back counts as
    // a new visit.
    if (Tile == m_CurrentTile)
        return;
    switch (GetTileKind(Tile))
    {
    case TILE_KIND_SPIKE: FireSpike(Tile); break;
    case TILE_KIND_LETTER: ActivateLetter(Tile); break;
    case TILE_KIND_RESET: PressReset(); break;
    default: break;
    }
    // The whole word must match, so one wrong letter blocks all five names until a reset.
    for (s32 i = 0; i < TILE_PUZZLE_NAMES; i++)
        if (q_strcmp(m_Word, s_Names[i].pName) == 0)
        {
            OpenDoor(i);
            break;
        }
    // Keeps the letter just stepped on from counting again next frame, although a match has
    // already shown its cover again.
    m_CurrentTile = s16(Tile);
}

void tile_puzzle::FireSpike(s32 Tile)
{
    char Name[48];
    // Column before row: tile 8 is column 0 in row 1 and gives "0001".
    q_sprintf(Name, sizeof(Name), "AA Zanduk Spike %02d%02d", Tile % m_Columns, Tile / m_Columns);
    rigid_instance* pSpike = levelkit_AsRigid(g_ObjMgr.LockObjectByName(Name));
    if (!pSpike)
        return;
    cinder_StartAnim(pSpike, 0, 1.0f);
    const bbox& Box = pSpike->GetBBox();
    const vector3 Position = pSpike->GetPosition();
    // The pain is centred one box height above the spike's position and reaches half the box's
    // diagonal: a box of 100 by 200 by 100 gives a radius of about 122.
    const vector3 Centre(Position.x, Position.y + (Box.Max.y - Box.Min.y), Position.z);
    const f32 Radius = 0.5f * (Box.Max - Box.Min).Length();
    g_ObjMgr.ApplyPain(pSpike->GetGuid(), &Centre, Radius, m_SpikeDamage, 4.0f, 1, 32, 0, 0, 0);
    levelkit_Play("SpikeEject");
}

void tile_puzzle::ActivateLetter(s32 Tile)
{
    char Name[48];
    q_sprintf(Name, sizeof(Name), "PS_zanduk_pzl_tile_static%02d", Tile);
    special_surfaces* pCover = levelkit_AsSurface(g_ObjMgr.LockObjectByName(Name));
    // A hidden cover: the letter was used in this attempt.
    if (!pCover || pCover->IsHidden())
        return;
    pCover->SetHidden(TRUE);
    const s32 n = s32(q_strlen(m_Word));
    if (n < TILE_PUZZLE_MAX_WORD)
    {
        m_Word[n] = s_Letters[Tile];
        m_Word[n + 1] = 0;
    }
    levelkit_Play("RuneActivate");
    const s32 Row = Tile / m_Columns;
    const s32 Column = Tile % m_Columns;
    // The tile's centre, undoing the mapping of GetTileUnderPlayer: row 0 lies at 7.5 / 8 of the x
    // range. The height is fixed and does not follow the bounds.
    const vector3 At(m_Min.x + (m_Max.x - m_Min.x) * (f32(m_Rows - 1 - Row) + 0.5f) / f32(m_Rows), 1020.0f,
                     m_Min.z + (m_Max.z - m_Min.z) * (f32(m_Columns - 1 - Column) + 0.5f) / f32(m_Columns));
    const radian3 Rotation(0.0f, 0.0f, 0.0f);
    const vector3 Scale(1.0f, 1.0f, 1.0f);
    fx_object::FireAndForget("Letter", &At, &Rotation, &Scale);
}

void tile_puzzle::PressReset()
{
    cinder_StartAnim(levelkit_AsRigid(g_ObjMgr.LockObject(m_ResetButton)), 0, 0.5f);
    levelkit_Play("RuneDeactivate");
    ResetTiles();
}

// Word and covers must be cleared together: a cover left hidden would make ActivateLetter ignore
// its letter in the next attempt.
void tile_puzzle::ResetTiles()
{
    m_Word[0] = 0;
    for (s32 t = 0; t < TILE_PUZZLE_TILES; t++)
    {
        if (GetTileKind(t) != TILE_KIND_LETTER)
            continue;
        char Name[48];
        q_sprintf(Name, sizeof(Name), "PS_zanduk_pzl_tile_static%02d", t);
        if (special_surfaces* pCover = levelkit_AsSurface(g_ObjMgr.LockObjectByName(Name)))
            pCover->SetHidden(FALSE);
    }
}

// The sound, the cinema and the reset do not depend on the door being found, so a match ends the
// attempt in any case.
void tile_puzzle::OpenDoor(s32 i)
{
    const tilepuzzle_name& N = s_Names[i];
    if (!N.pDoor)
    {
        for (s32 d = 1; d <= 2; d++)
        {
            char Name[32];
            q_sprintf(Name, sizeof(Name), "AA Zanduk Door 00%d", d);
            cinder_StartAnim(levelkit_AsRigid(g_ObjMgr.LockObjectByName(Name)), 0, 1.0f);
        }
    }
    else if (rigid_instance* pDoor = levelkit_AsRigid(g_ObjMgr.LockObjectByName(N.pDoor)))
    {
        // Its cinema animates it.
        pDoor->SetCurrAnim(0);
        pDoor->SetAnimSpeed(1.0f);
        pDoor->SetLooping(FALSE);
    }
    levelkit_Play("StoneDoorOpen");
    if (N.pCinema)
        levelkit_StartViewByName(N.pCinema, TRUE);
    ResetTiles();
    q_DebugMsg("%s", N.pLog);
}
