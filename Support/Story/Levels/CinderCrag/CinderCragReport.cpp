// What an automated run reports of the mountain level's forge, rune floor and
// the doors its names open, as they change (see CinderCragReport.h).
#include "Support/Story/Levels/CinderCrag/CinderCragReport.h"

#include <cstdio>
#include <string>

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"
#include "Support/World/RigidInstance/RigidInstance.h"

namespace
{
// What the last call saw. The empty Forge text never equals a built line, so the first call after
// a reset prints the forge, while an empty rune word stays silent until it changes.
struct arc_state
{
    std::string Forge;
    std::string Word;
    std::string Dwarf;
    bool Doors[6] = {};
};
// The doors the rune floor's names open.
const char* const s_ArcDoors[6] = {"AA Zanduk Door 001",  "AA Zanduk Door 002",  "AA SD Main Hall 001",
                                   "AA SD Main Hall 002", "AA SD Main Hall 003", "AA SD Main Hall 004"};
arc_state s_Arc;

// The name of the conversation the forge's dwarf plays when spoken to; "none" without one.
std::string arc_DwarfTalk()
{
    // Follows the dwarf to his state controller, to the cinema it would trigger, to that object's
    // name; a missing link anywhere along the way ends in "none".
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated("Dwarf Morvit Forge");
    NPCObject* pNPC = p ? dynamic_cast<NPCObject*>(p) : nullptr;
    StateController* pController = pNPC ? pNPC->GetStateController() : nullptr;
    const guid Cinema = pController ? pController->GetTriggeredCinemaGuid() : 0;
    object* pCinema = Cinema ? g_ObjMgr.LockObjectEvenIfDeactivated(Cinema) : nullptr;
    return pCinema && pCinema->GetName() ? pCinema->GetName() : "none";
}
} // namespace

void report_ResetCinderCrag() { s_Arc = arc_state(); }

void report_CinderCrag(s32 Frame)
{
    LevelCinderCrag* pLevel = LevelCinderCrag::GetLive();
    // Without a live level the remembered state is kept, not cleared.
    if (!pLevel)
        return;
    const forge_quest& F = pLevel->GetForge();
    char Line[160];
    // The whole forge state is one text, so a change in any value prints all of them. snprintf
    // cuts it at 159 characters, and the comparison sees only what fits.
    snprintf(Line, sizeof(Line), "phase %d, mold kind %d stage %d, fire %d, bellows %d, cooler %d, treasury keys %.0f",
             F.GetStoredPhase(), F.GetMoldKind(), F.GetMoldStage(), F.IsFireLit() ? 1 : 0,
             F.IsBellowsRunning() ? 1 : 0, F.IsCoolerRunning() ? 1 : 0,
             g_WembleInventory.GetItemCount(FORGE_ITEM_TREASURY_KEY));
    if (s_Arc.Forge != Line)
    {
        s_Arc.Forge = Line;
        printf("dumkin: frame %d: cinder forge %s\n", Frame, Line);
    }
    const std::string Dwarf = arc_DwarfTalk();
    if (s_Arc.Dwarf != Dwarf)
    {
        s_Arc.Dwarf = Dwarf;
        printf("dumkin: frame %d: cinder dwarf talks \"%s\"\n", Frame, Dwarf.c_str());
    }
    for (s32 i = 0; i < 6; i++)
    {
        object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_ArcDoors[i]);
        rigid_instance* pDoor = p ? dynamic_cast<rigid_instance*>(p) : nullptr;
        const bool bMoving = pDoor && (pDoor->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
        // Reports the frame in which a door starts animating, not each frame it moves: still,
        // moving, moving, still, moving gives two lines. A missing door counts as still.
        if (bMoving && !s_Arc.Doors[i])
            printf("dumkin: frame %d: cinder door \"%s\" opens\n", Frame, s_ArcDoors[i]);
        s_Arc.Doors[i] = bMoving;
    }
    const tile_puzzle& T = pLevel->GetTiles();
    // Only the word triggers a line; the tile number is printed along with it, so stepping to
    // another tile under the same word is not reported.
    if (s_Arc.Word != T.GetWord())
    {
        s_Arc.Word = T.GetWord();
        printf("dumkin: frame %d: cinder rune word \"%s\" (tile %d)\n", Frame, T.GetWord(), T.GetCurrentTile());
    }
}
