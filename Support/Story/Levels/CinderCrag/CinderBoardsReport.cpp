/*
 * Prints a line whenever part of the level's water network differs from what the last call saw.
 * Each call walks the two boards through arcb_Board, then builds the waters, doors and gears as
 * text, compares each text with the copy in s_Arcb, and stores and prints it only on a difference.
 * The rewards are compared as flag bits instead. Since s_Arcb outlives the level,
 * report_ResetCinderBoards has to run before a new run for its first state to be reported afresh.
 */
#include "Support/Story/Levels/CinderCrag/CinderBoardsReport.h"

#include <cstdio>
#include <string>

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Water/Water.h"

namespace
{
struct arcb_board
{
    // The starting values decide what the first call prints: a board in state 0 stays silent,
    // while a first active cursor at 0 0 differs from -1 -1 and is reported.
    s32 State = 0, Column = -1, Row = -1;
    s32 Orientation[WATER_PUZZLE_TILES] = {};
    // Stands for six dry exits, so a board first seen dry prints no exits line; the length has to
    // agree with WATER_PUZZLE_EXITS for that to hold.
    std::string Exits = "000000";
    bool bSeen = false;
};
struct arcb_state
{
    arcb_board Boards[2];
    std::string Waters, Doors, Gears;
    u32 Flags = 0;
};
arcb_state s_Arcb;

// The canal waters in the level's order (bellows, cooler, gear room,
// treasury), then the exit canals 0 to 3.
const char* const s_Waters[8] = {"Canal Bellows 001",          "Canal Cooler 001",
                                 "Canal Gear Room 001",        "Canal Treasury 001",
                                 "WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West",
                                 "WaterPuzzleExitCanal5_East", "WaterPuzzleExitCanal4_East"};

void arcb_Board(s32 Frame, water_puzzle& B, arcb_board& Seen)
{
    const char* pName = B.GetName();
    if (B.GetState() != Seen.State)
    {
        Seen.State = B.GetState();
        printf("dumkin: frame %d: cinder board %s state %d\n", Frame, pName, Seen.State);
    }
    // The cursor is compared only while the board is active; a move made in another state shows up
    // once the board is active again.
    if (B.GetState() == WATER_PUZZLE_ACTIVE && (B.GetCursorColumn() != Seen.Column || B.GetCursorRow() != Seen.Row))
    {
        Seen.Column = B.GetCursorColumn();
        Seen.Row = B.GetCursorRow();
        printf("dumkin: frame %d: cinder board %s cursor %d %d\n", Frame, pName, Seen.Column, Seen.Row);
    }
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        const s32 o = B.GetTile(k).Orientation;
        // On the first pass the stored orientations are mere zeros, so they are filled in without
        // reporting any tile as turned.
        if (Seen.bSeen && o != Seen.Orientation[k])
            printf("dumkin: frame %d: cinder board %s tile %d turned to %d\n", Frame, pName, k, o);
        Seen.Orientation[k] = o;
    }
    Seen.bSeen = true;
    std::string Exits;
    for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
        Exits += B.IsExitWet(e) ? '1' : '0';
    if (Exits != Seen.Exits)
    {
        Seen.Exits = Exits;
        printf("dumkin: frame %d: cinder board %s exits wet %s\n", Frame, pName, Exits.c_str());
    }
}
} // namespace

void report_ResetCinderBoards() { s_Arcb = arcb_state(); }

void report_CinderBoards(s32 Frame, level* pLevel)
{
    // The name check is what justifies the static_cast below. Leaving the level keeps s_Arcb as it
    // was.
    if (!pLevel || !pLevel->IsNamed("CH10_CinderCrag"))
        return;
    LevelCinderCrag* p = static_cast<LevelCinderCrag*>(pLevel);
    arcb_Board(Frame, p->GetWest(), s_Arcb.Boards[0]);
    arcb_Board(Frame, p->GetEast(), s_Arcb.Boards[1]);

    // The preset each water is at ("-" for a water not found), with the
    // level's four canal bits and four exit flags and the heights the waters
    // move to.
    std::string Waters, Heights;
    for (const char* pName : s_Waters)
    {
        object* o = g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName);
        const water* w = (o && o->GetType() == WATER_TYPE_ID) ? static_cast<water*>(o) : nullptr;
        // One character per water, so the text stays readable only for presets 0 to 9: preset 2
        // gives '2'.
        Waters += w ? char('0' + w->GetLevel()) : '-';
        Heights += ' ';
        Heights += w ? std::to_string(s32(w->m_DesiredHeight)) : "-";
    }
    const u32 Flags = p->GetFlags();
    Waters += " flowing ";
    for (u32 Bit : {CRAG_BELLOWS, CRAG_COOLER, CRAG_GEAR_ROOM, CRAG_TREASURY})
        Waters += (Flags & Bit) ? '1' : '0';
    for (s32 i = 0; i < 4; i++)
        Waters += p->IsExitFlowing(i) ? '1' : '0';
    // The heights are left out of the comparison: a height that changes under the same presets and
    // flags prints nothing by itself.
    if (Waters != s_Arcb.Waters)
    {
        s_Arcb.Waters = Waters;
        printf("dumkin: frame %d: cinder waters %s, heights to%s\n", Frame, Waters.c_str(), Heights.c_str());
    }
    std::string Doors;
    for (s32 i = 0; i < 4; i++)
        Doors += p->IsSecretDoorOpen(i) ? '1' : '0';
    Doors += (Flags & CRAG_WATER_ROOM) ? " water rooms open" : " water rooms shut";
    if (Doors != s_Arcb.Doors)
    {
        s_Arcb.Doors = Doors;
        printf("dumkin: frame %d: cinder secret doors %s\n", Frame, Doors.c_str());
    }

    // The gears' animation and whether it runs, and the running cars.
    std::string Gears = (Flags & CRAG_BELT) ? "belt placed" : "no belt";
    rigid_instance* pGears = levelkit_AsRigid(g_ObjMgr.LockObjectByNameEvenIfDeactivated("AA Gears 001"));
    if (pGears && pGears->GetAnimRecord())
        Gears += ", gears animation " + std::to_string(pGears->GetAnimRecord()->Player.m_iAnim) +
                 (levelkit_IsAnimating(pGears) ? " running" : " still");
    else
        Gears += ", no gears";
    s32 nCars = 0;
    for (s32 n = 0; n < CRAG_GONDOLA_CARS; n++)
    {
        char Name[32];
        // Cars are numbered from zero with three digits, so n = 7 looks up "Gondola Car 007".
        snprintf(Name, sizeof(Name), "Gondola Car %03d", n);
        nCars += levelkit_IsAnimating(levelkit_AsRigid(g_ObjMgr.LockObjectByNameEvenIfDeactivated(Name))) ? 1 : 0;
    }
    Gears += ", cars running " + std::to_string(nCars);
    // The ropes' scrolling textures.
    for (const char* pRope : {"Lvl_riv_rope", "Lvl_riv_rope02"})
    {
        const material2* pMaterial = g_MaterialMgr.GetMaterial(g_MaterialMgr.FindUVAnimMaterial(pRope));
        Gears += std::string(", ") + pRope +
                 (!pMaterial ? " none" : (pMaterial->m_Flags & MATERIAL_FLAG_ANIM_STOPPED) ? " still" : " running");
    }
    if (Gears != s_Arcb.Gears)
    {
        s_Arcb.Gears = Gears;
        printf("dumkin: frame %d: cinder %s\n", Frame, Gears.c_str());
    }
    // A reward is reported when its bit is set now but was clear at the last call, so it prints
    // once while the bit stays set.
    for (u32 Bit : {CRAG_REWARD_A, CRAG_REWARD_B})
        if ((Flags & Bit) && !(s_Arcb.Flags & Bit))
            printf("dumkin: frame %d: cinder reward %c given\n", Frame, Bit == CRAG_REWARD_A ? 'A' : 'B');
    // Has to come after the loop above, which still needs the previous flags.
    s_Arcb.Flags = Flags;
}
