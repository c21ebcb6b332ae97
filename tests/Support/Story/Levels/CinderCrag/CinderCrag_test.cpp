// The rune floor, the forge and the mountain level's water network on real
// rigid instances, triggers, waters and volumes in a fresh object manager,
// with a stand-in cinema type whose starts are recorded and the level's
// sounds recorded through the level services.
#include "../../../World/world2_scene.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/Water/Water.h"
#include "q_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace
{
// Drives three parts of one level, the rune floor, the forge and the water network, by placing
// named objects in a scene and then moving points, triggers, water levels and a hand-held clock.
// Cinema starts and sound cues arrive through global hooks and land in two lists that the tests
// compare by name. A shared fixture sets and removes those hooks; the fixtures derived from it
// make the objects first and initialise the part under test last. This type has no behaviour,
// because a test needs no more than the name of the cinema that started.
class cragtest_cinema : public object
{
};

// Held in a function because the observer is a plain function without a context argument; hook and
// tests reach the same list through it.
std::vector<std::string>& cragtest_Views()
{
    static std::vector<std::string> s_Views;
    return s_Views;
}
void cragtest_Start(object* p) { cragtest_Views().push_back(p->GetName()); }

std::vector<std::string>& cragtest_Sounds()
{
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}
u32 cragtest_Play(const char* pCue)
{
    cragtest_Sounds().push_back(pCue);
    // The list's new length serves as the handle, so it is not 0.
    return u32(cragtest_Sounds().size());
}
// Returned by reference so that tests can move time with +=. The tests count it in milliseconds.
qtick& cragtest_Now()
{
    static qtick s_Now = 5000;
    return s_Now;
}
qtick cragtest_Clock() { return cragtest_Now(); }

// Counts whole-name matches, not prefixes.
s32 cragtest_Count(const std::vector<std::string>& List, const char* pName)
{
    return s32(std::count(List.begin(), List.end(), std::string(pName)));
}
} // namespace

OBJECT_DESC(s_CragTestCinemaDesc, CINEMA_TYPE, "Cinema", cragtest_cinema, 0x0, FALSE);

namespace
{
class cinder_crag_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both lists are static and outlive a test, so they would still hold the previous test's
        // entries.
        cragtest_Views().clear();
        cragtest_Sounds().clear();
        cinema_SetStartObserver(cragtest_Start);
        level_GetServices().Play = cragtest_Play;
        cragtest_Now() = 5000;
        q_TimeSetSourceForTests(cragtest_Clock);
        g_WembleInventory.Reset();
        // Items 140 to 149 are zeroed after Reset, so that their counts start from nothing
        // whatever Reset leaves.
        for (s32 i = 140; i < 150; i++)
            g_WembleInventory.SetItemCount(i, 0.0f);
    }
    // The hooks point at functions of these tests and sit in global state, so they are put back
    // for whatever runs next. Scene is a member and is destroyed after this.
    void TearDown() override
    {
        cinema_SetStartObserver(nullptr);
        level_ResetServices();
        q_TimeSetSourceForTests(nullptr);
    }
    // Type has to be the type number of T. The marker flag is set before the name, and the slot is
    // activated only if the scene has not done so already.
    template <class T> T* Named(s32 Type, const char* pName)
    {
        T* p = Scene.Make<T>(Type);
        p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER)); // keeps its name
        p->SetName(pName);
        if (!p->IsActive())
            g_ObjMgr.ActivateSlot(p->GetSlot()); // as the layer's loading does
        return p;
    }
    // With the flag cleared, a later Animating() that returns true shows that the code under test
    // started the instance.
    rigid_instance* Rigid(const char* pName)
    {
        rigid_instance* p = Named<rigid_instance>(RIGID_INSTANCE_TYPE, pName);
        p->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE); // still until something starts it
        return p;
    }
    trigger* Trigger(const char* pName) { return Named<trigger>(TRIGGER_TYPE_ID, pName); }
    void Cinema(const char* pName) { Named<cragtest_cinema>(CINEMA_TYPE, pName); }
    water* Water(const char* pName) { return Named<water>(WATER_TYPE_ID, pName); }
    static qbool Animating(rigid_instance* p) { return (p->GetInstanceFlags() & RIGID_FLAG_ANIMATING) ? TRUE : FALSE; }

    // GoogleTest builds a new fixture for each test, so each one gets its own scene, ready before
    // SetUp runs.
    world2_scene Scene;
};

//------------------------------------------------------------------------------ rune floor
class tile_puzzle_test : public cinder_crag_test
{
protected:
    void SetUp() override
    {
        cinder_crag_test::SetUp();
        volume* pBounds = Named<volume>(VOLUME_TYPE_ID, "ZandukPuzzleBounds");
        // Centre and full sizes: the floor covers 0 to 800 in x and z and 950 to 1050 in height,
        // which makes 8 by 8 tiles of 100 units.
        pBounds->SetDimensions(vector3(400.0f, 1000.0f, 400.0f), 800.0f, 100.0f, 800.0f);
        volume* pReset = Named<volume>(VOLUME_TYPE_ID, "Zanduk Reset Button");
        // 50 units wide around -100, so it spans -125 to -75 and lies clear of the floor.
        pReset->SetDimensions(vector3(-100.0f, 1000.0f, -100.0f), 50.0f, 100.0f, 50.0f);
        char Name[48];
        for (s32 t = 0; t < TILE_PUZZLE_TILES; t++)
        {
            if (tile_puzzle::GetTileKind(t) == TILE_KIND_LETTER)
            {
                snprintf(Name, sizeof(Name), "PS_zanduk_pzl_tile_static%02d", t);
                Covers[t] = Rigid(Name);
            }
            else if (tile_puzzle::GetTileKind(t) == TILE_KIND_SPIKE)
            {
                // Spikes are named by column and then row: tile 17 is column 1 of row 2, so "AA
                // Zanduk Spike 0102".
                snprintf(Name, sizeof(Name), "AA Zanduk Spike %02d%02d", t % 8, t / 8);
                Rigid(Name);
            }
        }
        Door1 = Rigid("AA Zanduk Door 001");
        Door2 = Rigid("AA Zanduk Door 002");
        Rigid("AA SD Main Hall 001");
        Cinema("SD Main Hall 001");
        // Comes last, so that the named objects are in place when the puzzle starts.
        Floor.Init();
    }
    // The centre of a tile: row 0 lies at the maximum-x edge, column 0 at the maximum z.
    static vector3 At(s32 Tile)
    {
        // Tile 21 is row 2, column 5: x = 800 - 200 - 50 = 550 and z = 800 - 500 - 50 = 250.
        return vector3(800.0f - 100.0f * f32(Tile / 8) - 50.0f, 1000.0f, 800.0f - 100.0f * f32(Tile % 8) - 50.0f);
    }
    // Finds the lowest tile with the letter that is not in Used, or -1. A name that repeats a
    // letter therefore needs a second tile carrying it.
    s32 LetterTile(char c, const std::vector<s32>& Used)
    {
        for (s32 t = 0; t < TILE_PUZZLE_TILES; t++)
            if (tile_puzzle::GetTileLetter(t) == c && std::find(Used.begin(), Used.end(), t) == Used.end())
                return t;
        return -1;
    }
    // Walks the letters of a word tile by tile, over a plain tile between them.
    void Spell(const char* pWord)
    {
        std::vector<s32> Used;
        for (const char* p = pWord; *p; p++)
        {
            const s32 t = LetterTile(*p, Used);
            // A failed ASSERT leaves Spell but not the test that called it.
            ASSERT_GE(t, 0) << *p;
            Used.push_back(t);
            Floor.UpdateAt(At(t));
            // Stepping off between letters keeps two letter tiles from following each other
            // directly. Used knows nothing of tiles that a test stepped on before calling Spell.
            Floor.UpdateAt(At(1)); // a plain tile
        }
    }

    tile_puzzle Floor;
    std::map<s32, rigid_instance*> Covers;
    rigid_instance* Door1 = nullptr;
    rigid_instance* Door2 = nullptr;
};

TEST_F(tile_puzzle_test, TilesUnderPointsWithEdgesResetAndEmptyBoxes)
{
    struct row
    {
        const char* pName;
        vector3 Point;
        s32 Tile;
    };
    // The low edges belong to the floor and the high edges do not: 0, 0 is row 7, column 7, so 7 *
    // 8 + 7 = 63, while 800 is already outside. 1051 is one unit above the top at 1050.
    const row Rows[] = {
        {"max corner inside", {799.0f, 1000.0f, 799.0f}, 0},
        {"min corner", {0.0f, 1000.0f, 0.0f}, 63},
        {"row 2 column 5", {550.0f, 1000.0f, 250.0f}, 21},
        {"maximum x edge", {800.0f, 1000.0f, 400.0f}, -1},
        {"maximum z edge", {400.0f, 1000.0f, 800.0f}, -1},
        {"above the box", {400.0f, 1051.0f, 400.0f}, -1},
        {"reset button", {-100.0f, 1000.0f, -100.0f}, TILE_PUZZLE_RESET},
    };
    for (const row& R : Rows)
        EXPECT_EQ(Floor.GetTileUnderPlayer(R.Point), R.Tile) << R.pName;
    // A box of no extent in x or z holds no tile (no division by zero).
    Floor.SetBounds(vector3(0, 0, 0), vector3(0, 2000, 800));
    // The point lies within the box's height and z range, so the missing extent in x is what
    // decides.
    EXPECT_EQ(Floor.GetTileUnderPlayer(vector3(0, 1000, 400)), -1);
    // A puzzle that was not initialised has no box and has to answer -1 as well.
    tile_puzzle Unset;
    EXPECT_EQ(Unset.GetTileUnderPlayer(vector3(0, 0, 0)), -1);
}

TEST_F(tile_puzzle_test, TheKindTableAndTheLetterGridSpellEveryName)
{
    s32 Kinds[5] = {};
    for (s32 t = 0; t < TILE_PUZZLE_TILES; t++)
        Kinds[tile_puzzle::GetTileKind(t)]++;
    // The three counts add up to the 64 tiles of the floor, so no tile is left without a kind.
    // Number 64, one past the last tile, stands for the reset button.
    EXPECT_EQ(Kinds[TILE_KIND_PLAIN], 23);
    EXPECT_EQ(Kinds[TILE_KIND_SPIKE], 18);
    EXPECT_EQ(Kinds[TILE_KIND_LETTER], 23);
    EXPECT_EQ(tile_puzzle::GetTileKind(64), TILE_KIND_RESET);
    EXPECT_EQ(tile_puzzle::GetTileKind(65), TILE_KIND_NONE);
    EXPECT_EQ(tile_puzzle::GetTileKind(-1), TILE_KIND_NONE);
    for (s32 n = 0; n < TILE_PUZZLE_NAMES; n++)
    {
        std::vector<s32> Used;
        for (const char* p = tile_puzzle::GetName(n); *p; p++)
        {
            // Tiles are used up within a name but start afresh for the next, because the floor
            // resets between words.
            const s32 t = LetterTile(*p, Used);
            EXPECT_GE(t, 0) << tile_puzzle::GetName(n) << " needs another " << *p;
            Used.push_back(t);
        }
    }
}

TEST_F(tile_puzzle_test, SpellingZandukOpensBothDoorsAndResetsTheFloor)
{
    Spell("ZANDUK");
    EXPECT_TRUE(Animating(Door1));
    EXPECT_TRUE(Animating(Door2));
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "StoneDoorOpen"), 1);
    // One activation for each of the six letters; the plain tiles between them are silent.
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "RuneActivate"), 6);
    EXPECT_STREQ(Floor.GetWord(), "");
    for (auto& C : Covers)
        EXPECT_FALSE(C.second->IsHidden()) << C.first;
    // A name can be spelled again; its opening runs again.
    Spell("ZANDUK");
    // The sound list is not cleared between the words, so the second opening brings the count to
    // 2.
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "StoneDoorOpen"), 2);
    Spell("HEMUR");
    // The list holds this one view, which also shows that neither spelling of ZANDUK started a
    // cinema.
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"SD Main Hall 001"});
}

TEST_F(tile_puzzle_test, UsedLettersStandingStillSpikesAndSpoiledWords)
{
    const s32 z = LetterTile('Z', {});
    Floor.UpdateAt(At(z));
    // Two rules are checked with one tile: staying on it adds nothing, and neither does coming
    // back after leaving it. The word stays "Z" with a single activation.
    Floor.UpdateAt(At(z)); // standing still
    Floor.UpdateAt(At(1));
    Floor.UpdateAt(At(z)); // back onto a used letter
    EXPECT_STREQ(Floor.GetWord(), "Z");
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "RuneActivate"), 1);
    EXPECT_TRUE(Covers[z]->IsHidden());

    // Two spike tiles in a row fire both.
    ASSERT_EQ(tile_puzzle::GetTileKind(17), TILE_KIND_SPIKE);
    ASSERT_EQ(tile_puzzle::GetTileKind(18), TILE_KIND_SPIKE);
    // No plain tile in between, so the second spike has to fire on the move from one spike tile
    // straight to the next.
    Floor.UpdateAt(At(17));
    Floor.UpdateAt(At(18));
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "SpikeEject"), 2);

    // A wrong letter spoils the word until the reset button.
    Floor.UpdateAt(At(LetterTile('B', {})));
    Spell("ANDUK");
    // Z and B came from the steps above and ANDUK from Spell. The spike tiles added no letter, and
    // having the right letters after a wrong one does not open the door.
    EXPECT_STREQ(Floor.GetWord(), "ZBANDUK");
    EXPECT_FALSE(Animating(Door1));
    Floor.UpdateAt(vector3(-100.0f, 1000.0f, -100.0f));
    EXPECT_STREQ(Floor.GetWord(), "");
    EXPECT_EQ(cragtest_Sounds().back(), "RuneDeactivate");
    EXPECT_FALSE(Covers[z]->IsHidden());
    // Works only because the reset also freed the Z tile that was used at the start.
    Spell("ZANDUK");
    EXPECT_TRUE(Animating(Door1));
}

//------------------------------------------------------------------------------ forge
class forge_test : public cinder_crag_test
{
protected:
    void SetUp() override
    {
        cinder_crag_test::SetUp();
        Place = Trigger("ForgePlacementTrigger");
        Take = Trigger("ForgeRetrieveTrigger");
        Lever = Trigger("ForgeTrigger");
        Brazier = Trigger("ForgeBrazierTrigger");
        // Both triggers work with the inventory and hold a single item, so the forge handles one
        // mold at a time.
        for (trigger* p : {Place, Take})
        {
            p->SetUsesInven(TRUE);
            p->SetMaxItems(1);
        }
        Rigid("AA Brazier");
        Rigid("AA Switch Forge 001");
        Rigid("AA Cart");
        Cinema("View Working Forge");
        Forge.Init(&FX);
    }
    // Time moves before the update, so the forge sees the new time in the same call.
    void Step(s32 Ms)
    {
        cragtest_Now() += Ms;
        Forge.Update();
    }
    // Puts an item into the placement trigger as the player does.
    void PlaceItem(s32 Item)
    {
        // The player is given exactly one, so a count of 1 later on means that the item came back.
        g_WembleInventory.SetItemCount(Item, 1.0f);
        Place->UseItem(Item);
        Place->SetTriggered(TRUE);
        Step(33);
    }
    // A whole run: the switch pulled, frames of 1/10 s until the forge is idle again.
    void Run()
    {
        Lever->SetTriggered(TRUE);
        Step(33);
        // At most 200 steps of 0.1 s, 20 s in all, which is longer than the 13 s run. A forge that
        // gets stuck ends the loop and fails the checks after it instead of hanging.
        for (s32 i = 0; i < 200 && Forge.GetStoredPhase() != FORGE_IDLE; i++)
            Step(100);
    }
    void Retrieve()
    {
        Take->SetTriggered(TRUE);
        Step(33);
    }

    forge_quest Forge;
    forge_fx FX;
    trigger *Place = nullptr, *Take = nullptr, *Lever = nullptr, *Brazier = nullptr;
};

TEST_F(forge_test, AFullRunCastsTheTreasuryKey)
{
    Brazier->SetTriggered(TRUE);
    Step(33);
    EXPECT_TRUE(Forge.IsFireLit());
    // Brazier, bellows and cooler are all ready before the pull; the next test leaves some of them
    // out to show what each contributes.
    Forge.SetBellowsRunning(TRUE);
    Forge.SetCoolerRunning(TRUE);
    EXPECT_TRUE(FX.IsFireOn());
    PlaceItem(FORGE_ITEM_TREASURY_MOLD);
    EXPECT_EQ(Forge.GetMoldKind(), FORGE_MOLD_TREASURY);
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_MOLD);
    // The placement trigger closes while a mold is inside and opens again after the key is taken.
    EXPECT_FALSE(Place->IsEnabled());
    Lever->SetTriggered(TRUE);
    Step(33);
    EXPECT_FALSE(Take->IsEnabled()) << "nothing comes out while the forge runs";
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"View Working Forge"});
    for (s32 i = 0; i < 200 && Forge.GetStoredPhase() != FORGE_IDLE; i++)
        Step(100);
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "KeyMoldWhoosh"), 1);
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "MetalSteam"), 1);
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_KEY);
    // The forge releases the lever itself when the run ends, which is what allows another pull.
    EXPECT_FALSE(Lever->WasTriggered());
    EXPECT_TRUE(Take->IsEnabled());
    Retrieve();
    EXPECT_EQ(g_WembleInventory.GetItemCount(FORGE_ITEM_TREASURY_KEY), 1.0f);
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_EMPTY);
    EXPECT_TRUE(Place->IsEnabled());
}

TEST_F(forge_test, WithoutBellowsTheMoldStaysColdAndWithoutCoolerItStaysHot)
{
    Brazier->SetTriggered(TRUE);
    Step(33);
    PlaceItem(FORGE_ITEM_THRONE_MOLD_1);
    Run();
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_MOLD);
    // The mold was not heated, so it can be taken out again unchanged.
    Retrieve();
    EXPECT_EQ(g_WembleInventory.GetItemCount(FORGE_ITEM_THRONE_MOLD_1), 1.0f);

    PlaceItem(FORGE_ITEM_THRONE_MOLD_2);
    Forge.SetBellowsRunning(TRUE);
    Run();
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_HOT);
    EXPECT_FALSE(Take->IsEnabled());
    // Set by hand although the trigger is disabled, so this checks that the forge itself refuses
    // to hand out a hot mold.
    Take->SetTriggered(TRUE);
    Step(33);
    EXPECT_EQ(g_WembleInventory.GetItemCount(FORGE_ITEM_THRONE_KEY_2), 0.0f);
    // The hot mold from the previous run is still inside; a further run with the cooler on turns
    // it into the key.
    Forge.SetCoolerRunning(TRUE);
    Run();
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_KEY);
}

TEST_F(forge_test, ANonMoldIsEjectedAndARunEndsByItself)
{
    PlaceItem(FORGE_ITEM_TREASURY_KEY); // no mold
    EXPECT_EQ(Forge.GetMoldStage(), FORGE_STAGE_EMPTY);
    EXPECT_EQ(cragtest_Sounds().back(), "QuestItemFailure");
    // The key is handed back: the count was 1 before it was placed and is 1 again.
    EXPECT_EQ(g_WembleInventory.GetItemCount(FORGE_ITEM_TREASURY_KEY), 1.0f);

    // A cart without animation runs at 1.0: 13 s.
    Lever->SetTriggered(TRUE);
    Step(33);
    ASSERT_EQ(Forge.GetTimeScale(), 1.0f);
    // Moves the clock directly, because the pull was already seen in the step before and the run
    // counts from there.
    cragtest_Now() += 12900; // 12.9 s after the pull
    Forge.Update();
    EXPECT_NE(Forge.GetStoredPhase(), FORGE_FINISHED);
    Step(100); // 13 s
    EXPECT_EQ(Forge.GetStoredPhase(), FORGE_FINISHED);
    // The finished phase lasts until the next update, which returns the forge to idle.
    Step(33);
    EXPECT_EQ(Forge.GetStoredPhase(), FORGE_IDLE) << "the run ends by itself";
}

// A recorded run gives the forge its frame clock: the windows follow it, not the engine clock.
TEST_F(forge_test, TheRunFollowsTheClockItIsGiven)
{
    // Static, because a lambda that is to become a plain function pointer cannot capture a local.
    static f64 s_Frames = 0.0;
    forge_quest::SetClock([] { return s_Frames / 30.0; });
    Brazier->SetTriggered(TRUE);
    Forge.Update();
    Forge.SetBellowsRunning(TRUE);
    Forge.SetCoolerRunning(TRUE);
    PlaceItem(FORGE_ITEM_TREASURY_MOLD);
    Lever->SetTriggered(TRUE);
    Forge.Update();
    cragtest_Now() += 60000; // a minute of the engine clock changes nothing
    Forge.Update();
    EXPECT_EQ(Forge.GetStoredPhase(), FORGE_RUNNING);
    // Frames are divided by 30: the pour opens at 75 (2.5 s) and closes at 165 (5.5 s), cooling
    // starts at 240 (8 s), and the run ends at 390 (13 s). Rows on either side of a boundary pin
    // it to one frame. The mold changes stage as a window opens. Order matters, since the rows are
    // moments of a single run.
    const struct
    {
        s32 Frame, Phase, Stage;
    } Rows[] = {{74, FORGE_RUNNING, FORGE_STAGE_MOLD}, {75, FORGE_POUR, FORGE_STAGE_HOT},
                {165, FORGE_RUNNING, FORGE_STAGE_HOT}, {240, FORGE_COOL, FORGE_STAGE_KEY},
                {389, FORGE_RUNNING, FORGE_STAGE_KEY}, {390, FORGE_FINISHED, FORGE_STAGE_KEY}};
    for (const auto& R : Rows)
    {
        s_Frames = R.Frame;
        Forge.Update();
        EXPECT_EQ(Forge.GetStoredPhase(), R.Phase) << "frame " << R.Frame;
        EXPECT_EQ(Forge.GetMoldStage(), R.Stage) << "frame " << R.Frame;
    }
    // The clock is set for the whole class, so it has to be put back or later forge tests would
    // read these frozen frames.
    forge_quest::SetClock(nullptr);
}

TEST_F(forge_test, SaveAndLoadCheckTheirValues)
{
    PlaceItem(FORGE_ITEM_THRONE_MOLD_1);
    Forge.SetBellowsRunning(TRUE);
    bitstream Out;
    Out.Init(64);
    Forge.Save(Out);
    forge_quest Loaded;
    // Reads back exactly the bytes that were written, into a forge that was not initialised.
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    Loaded.Load(In);
    EXPECT_EQ(Loaded.GetMoldKind(), FORGE_MOLD_THRONE_1);
    EXPECT_EQ(Loaded.GetMoldStage(), FORGE_STAGE_MOLD);
    EXPECT_TRUE(Loaded.IsBellowsRunning());
    EXPECT_EQ(Loaded.GetPhase(), FORGE_IDLE);

    bitstream Bad;
    Bad.Init(64);
    // The widths, 16, 2 and 2 bits, have to match what Load reads.
    Bad.WriteU32(9, 16); // phase 9
    Bad.WriteU32(2, 2);
    Bad.WriteU32(3, 2);
    bitstream BadIn;
    BadIn.Init(Bad.GetDataPtr(), Bad.GetNBytesUsed());
    Loaded.Load(BadIn);
    EXPECT_EQ(Loaded.GetStoredPhase(), FORGE_IDLE);
    // Loaded held THRONE_1 from the first load, so THRONE_2 shows that the rest of the stream is
    // still used when the phase is refused.
    EXPECT_EQ(Loaded.GetMoldKind(), FORGE_MOLD_THRONE_2);
}

//------------------------------------------------------------------------------ level
class level_crag_test : public cinder_crag_test
{
protected:
    void SetUp() override
    {
        cinder_crag_test::SetUp();
        for (const char* p : {"Canal Bellows 001", "Canal Cooler 001", "Canal Gear Room 001", "Canal Treasury 001",
                              "WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West",
                              "WaterPuzzleExitCanal5_East", "WaterPuzzleExitCanal4_East"})
            Water(p);
        Gears = Rigid("AA Gears 001");
        Belt = Trigger("GearBeltTrigger");
        for (s32 n = 0; n < CRAG_GONDOLA_CARS; n++)
        {
            char Name[32];
            snprintf(Name, sizeof(Name), "Gondola Car %03d", n);
            Cars.push_back(Rigid(Name));
        }
        for (s32 i = 1; i <= 4; i++)
        {
            char Name[48];
            // Numbered from 1, while Plates counts from 0: Plates[2] is trigger 003.
            snprintf(Name, sizeof(Name), "AA Hall Door Trigger 00%d", i);
            Plates.push_back(Trigger(Name));
        }
        for (const char* p : {"View Initial Working Gears", "View Gears Solved", "View Working Bellows",
                              "View Working Cooler", "View Doors Opening 001", "View Doors Opening 002",
                              "View Treasury Door Water"})
            Cinema(p);
        pLevel.reset(LevelCreate_ForTest());
        pLevel->Init();
        // Drops whatever Init caused, so that a test sees only its own events.
        cragtest_Views().clear();
        cragtest_Sounds().clear();
    }
    // Goes through the level table, as the row holds the function that creates the level. The cast
    // relies on that row making a LevelCinderCrag; an unknown name gives null.
    static LevelCinderCrag* LevelCreate_ForTest()
    {
        const level_row* pRow = level_FindRow("Ch10_Cinder_Crag");
        return pRow ? static_cast<LevelCinderCrag*>(pRow->Create(pRow)) : nullptr;
    }
    s32 CarsRunning() const
    {
        s32 n = 0;
        for (rigid_instance* p : Cars)
            n += Animating(p) ? 1 : 0;
        return n;
    }
    // Changes the water itself and then has the level look at its canals, without a whole Advance.
    // The canal must be one made in SetUp, because the lookup is used unchecked.
    void Fill(const char* pCanal, s32 Level)
    {
        static_cast<water*>(g_ObjMgr.LockObjectByName(pCanal))->SetLevel(Level, 50.0f);
        pLevel->UpdateCanals();
    }

    // Members of this class go before Scene in the base, so the level is deleted while the object
    // manager still exists.
    std::unique_ptr<LevelCinderCrag> pLevel;
    rigid_instance* Gears = nullptr;
    trigger* Belt = nullptr;
    std::vector<rigid_instance*> Cars;
    std::vector<trigger*> Plates;
};

TEST_F(level_crag_test, GearRoomWaterBeforeAndAfterTheBelt)
{
    Fill("Canal Gear Room 001", 1);
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"View Initial Working Gears"});
    EXPECT_TRUE(Animating(Gears));
    // Water turns the gears, but the cars need the belt as well.
    EXPECT_EQ(CarsRunning(), 0);
    Fill("Canal Gear Room 001", 0);
    Fill("Canal Gear Room 001", 1);
    EXPECT_EQ(cragtest_Count(cragtest_Views(), "View Initial Working Gears"), 1) << "once";

    Belt->SetTriggered(TRUE);
    pLevel->Advance(1.0f / 30.0f);
    EXPECT_EQ(CarsRunning(), CRAG_GONDOLA_CARS);
    EXPECT_EQ(cragtest_Count(cragtest_Views(), "View Gears Solved"), 1);
    Belt->SetTriggered(FALSE);
    pLevel->Advance(1.0f / 30.0f);
    EXPECT_EQ(CarsRunning(), 0) << "the belt removed stops the cars while the water flows";
    Belt->SetTriggered(TRUE);
    pLevel->Advance(1.0f / 30.0f);
    // The cars react to each change of the belt, while the view plays on the first success only.
    EXPECT_EQ(cragtest_Count(cragtest_Views(), "View Gears Solved"), 1);
}

// The level's script native fills a canal through the level's own setter;
// a canal number out of range, or a call outside the level, does nothing.
TEST_F(level_crag_test, TheCanalNativeFillsCanalsThroughTheSetters)
{
    script_vm VM;
    const script_native_entry* pNative = VM.FindNative("cindercrag", "SetCanal", "vii");
    ASSERT_NE(pNative, nullptr);
    auto Call = [&](s32 Canal, s32 bOn) {
        // Arguments travel as unsigned words, so -1 arrives as 0xFFFFFFFF and must be read back as
        // signed to be refused.
        u32 Words[2] = {u32(Canal), u32(bOn)};
        script_args Args = {Words, 2, &VM};
        pNative->pFunc(Args);
    };
    Call(0, 1);
    EXPECT_TRUE(pLevel->GetForge().IsBellowsRunning());
    EXPECT_EQ(static_cast<water*>(g_ObjMgr.LockObjectByName("Canal Bellows 001"))->GetLevel(), 1);
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"View Working Bellows"});
    Call(1, 1);
    EXPECT_TRUE(pLevel->GetForge().IsCoolerRunning());
    // Bellows and cooler flow together from here on, which earns the first reward.
    EXPECT_TRUE(pLevel->GetFlags() & CRAG_REWARD_A);
    const u32 Flags = pLevel->GetFlags();
    // 4 and -1 lie just outside the canal numbers 0 to 3; unchanged flags show that neither call
    // touched a canal.
    Call(4, 1);
    Call(-1, 1);
    EXPECT_EQ(pLevel->GetFlags(), Flags);
    Call(0, 0);
    EXPECT_FALSE(pLevel->GetForge().IsBellowsRunning());
    // Kill forgets the running level but leaves the object in place, so its forge can still be
    // read below.
    pLevel->Kill();
    EXPECT_EQ(LevelCinderCrag::GetLive(), nullptr);
    Call(0, 1);
    EXPECT_FALSE(pLevel->GetForge().IsBellowsRunning()) << "outside the level the call is ignored";
}

TEST_F(level_crag_test, RewardsComeOnceWhicheverCanalFlowsSecond)
{
    // The other test fills the bellows first; here the cooler leads, and the reward has to wait
    // for the second canal either way.
    Fill("Canal Cooler 001", 1);
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "QuestItemSuccess"), 0);
    Fill("Canal Bellows 001", 1);
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "QuestItemSuccess"), 1);
    EXPECT_TRUE(pLevel->GetFlags() & CRAG_REWARD_A);
    EXPECT_TRUE(pLevel->GetForge().IsBellowsRunning());
    Fill("Canal Bellows 001", 0);
    Fill("Canal Bellows 001", 1);
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "QuestItemSuccess"), 1);
    Fill("Canal Treasury 001", 1);
    Fill("Canal Gear Room 001", 1);
    // Treasury and gear room form the second pair. The total of 2 includes the first reward, which
    // the refill above did not repeat.
    EXPECT_EQ(cragtest_Count(cragtest_Sounds(), "QuestItemSuccess"), 2);
    EXPECT_TRUE(pLevel->GetFlags() & CRAG_REWARD_B);
}

TEST_F(level_crag_test, TheLastPlatePressedPicksTheHallDoorsView)
{
    struct row
    {
        std::vector<s32> Order;
        const char* pView;
    };
    // Indices into Plates. The first order ends on index 1, trigger 002, and expects view 001; the
    // second ends on index 2, trigger 003, and expects view 002.
    const row Rows[] = {{{2, 3, 0, 1}, "View Doors Opening 001"}, {{0, 1, 3, 2}, "View Doors Opening 002"}};
    for (const row& R : Rows)
    {
        for (trigger* p : Plates)
            p->SetTriggered(FALSE);
        // The new level is created before the old one is deleted, and Init runs after both. The
        // plates were released first, so it starts with none pressed.
        pLevel.reset(LevelCreate_ForTest());
        pLevel->Init();
        pLevel->Advance(1.0f / 30.0f);
        cragtest_Views().clear();
        for (s32 i : R.Order)
        {
            Plates[i]->SetTriggered(TRUE);
            // One update per plate, so that the level can tell which came last.
            pLevel->Advance(1.0f / 30.0f);
        }
        EXPECT_EQ(cragtest_Views(), std::vector<std::string>{R.pView});
        EXPECT_TRUE(pLevel->GetFlags() & CRAG_HALL_DONE);
    }
}

TEST_F(level_crag_test, SaveAndLoadReapplyCanalsWithoutReplayingViews)
{
    Fill("Canal Gear Room 001", 1);
    Fill("Canal Treasury 001", 1);
    // This exit canal is what opens secret door 1, checked at the end.
    Fill("WaterPuzzleExitCanal1_West", 1);
    bitstream Out;
    Out.Init(256);
    pLevel->Save(Out);

    // The waters are emptied, then the saved state comes back.
    for (const char* p : {"Canal Gear Room 001", "Canal Treasury 001"})
        static_cast<water*>(g_ObjMgr.LockObjectByName(p))->SetLevel(0, 50.0f);
    std::unique_ptr<LevelCinderCrag> pLoaded(LevelCreate_ForTest());
    pLoaded->Init();
    // Cleared after Init and before Load, so the empty list below speaks for Load alone.
    cragtest_Views().clear();
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    pLoaded->Load(In);
    EXPECT_TRUE(cragtest_Views().empty());
    EXPECT_EQ(static_cast<water*>(g_ObjMgr.LockObjectByName("Canal Gear Room 001"))->GetLevel(), 1);
    EXPECT_EQ(static_cast<water*>(g_ObjMgr.LockObjectByName("Canal Treasury 001"))->GetLevel(), 1);
    // The flag of the gears' view is saved as well, which is how a loaded level knows that the
    // view has been shown.
    EXPECT_EQ(pLoaded->GetFlags() & (CRAG_GEAR_ROOM | CRAG_TREASURY | CRAG_VIEW_INITIAL_GEARS),
              CRAG_GEAR_ROOM | CRAG_TREASURY | CRAG_VIEW_INITIAL_GEARS);
    EXPECT_TRUE(pLoaded->IsSecretDoorOpen(1));
    EXPECT_TRUE(pLoaded->GetFlags() & CRAG_REWARD_B);
}

// A saved level at pillar stage 4 and door stage 2 with the treasury canal
// flowing: its load applies the canal again without replaying the vault
// doors' view, which a later refill still plays.
TEST_F(level_crag_test, LoadAtDoorStageTwoKeepsTheStagesAndReplaysNoView)
{
    // SetUp does not make this cinema; without it there would be nothing to start at door stage 2.
    Cinema("View Treasury Doors Opening");
    std::unique_ptr<LevelCinderCrag> pLoaded(LevelCreate_ForTest());
    pLoaded->Init();
    cragtest_Views().clear();
    bitstream Out;
    Out.Init(256);
    // A save written by hand in the order Load reads it: 64 bits, 18 flags, 2 more flags, 16 flags
    // for the chain arms, then 3 bits of pillar stage and 2 bits of door stage. A change to that
    // layout has to be followed here and in the range test below.
    Out.WriteU64(0, 64);
    for (s32 i = 0; i < 18; i++)
        Out.WriteFlag(i == 7 || i == 12 || i == 13); // the treasury canal, the chain and the key
    // The first two flags stay clear. The rest are four groups of four with the last of each set,
    // at i = 5, 9, 13 and 17, which marks arms 0 to 3 as done.
    for (s32 i = 0; i < 2 + 16; i++)
        Out.WriteFlag(i >= 2 && (i - 2) % 4 == 3); // every chain arm done
    Out.WriteU32(4, 3);
    Out.WriteU32(2, 2);
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    pLoaded->Load(In);
    EXPECT_EQ(pLoaded->GetPillarStage(), 4);
    EXPECT_EQ(pLoaded->GetDoorStage(), 2);
    EXPECT_EQ(pLoaded->GetFlags() & (CRAG_TREASURY | CRAG_CHAIN | CRAG_KEY), CRAG_TREASURY | CRAG_CHAIN | CRAG_KEY);
    for (s32 i = 0; i < 4; i++)
        EXPECT_TRUE(pLoaded->IsChainArmDone(i)) << i;
    EXPECT_EQ(static_cast<water*>(g_ObjMgr.LockObjectByName("Canal Treasury 001"))->GetLevel(), 1);
    EXPECT_TRUE(cragtest_Views().empty());

    // The canal already flows after the load, so it has to stop before it can start again. At door
    // stage 2 the start plays the doors' view, where a new level plays "View Treasury Door Water".
    pLoaded->SetTreasuryCanal(0);
    pLoaded->SetTreasuryCanal(1);
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"View Treasury Doors Opening"});
}

// The level's scripts set a canal by its number through the running level;
// another number changes nothing.
TEST_F(level_crag_test, ScriptsSetACanalThroughTheRunningLevel)
{
    EXPECT_EQ(LevelCinderCrag::GetLive(), pLevel.get());
    pLevel->SetCanal(3, 1);
    EXPECT_TRUE(pLevel->GetFlags() & CRAG_TREASURY);
    EXPECT_EQ(static_cast<water*>(g_ObjMgr.LockObjectByName("Canal Treasury 001"))->GetLevel(), 1);
    EXPECT_EQ(cragtest_Views(), std::vector<std::string>{"View Treasury Door Water"});
    const u32 Before = pLevel->GetFlags();
    pLevel->SetCanal(4, 1);
    pLevel->SetCanal(-1, 1);
    EXPECT_EQ(pLevel->GetFlags(), Before);
    pLevel->SetCanal(3, 0);
    EXPECT_FALSE(pLevel->GetFlags() & CRAG_TREASURY);
    pLevel->Kill();
    EXPECT_EQ(LevelCinderCrag::GetLive(), nullptr);
    pLevel->Init();
    // The level is live again after Init, so this deletion goes through the destructor without
    // Kill; a pointer left behind would dangle.
    pLevel.reset();
    EXPECT_EQ(LevelCinderCrag::GetLive(), nullptr) << "a level deleted without Kill is forgotten too";
}

TEST_F(level_crag_test, LoadRefusesStagesOutOfRangeAndKeepsGoodOnes)
{
    struct row
    {
        u32 Pillar, Door;
        s32 WantPillar, WantDoor;
    };
    // 7 and 3 are the largest values that 3 and 2 bits can hold, so they survive the stream and
    // are refused by Load's own range check, which falls back to 0. The other rows come back
    // unchanged.
    const row Rows[] = {{4, 2, 4, 2}, {7, 3, 0, 0}, {3, 1, 3, 1}};
    for (const row& R : Rows)
    {
        bitstream Out;
        Out.Init(256);
        Out.WriteU64(0, 64);
        // The same 36 flags as in the layout above, all clear, so that the two stages land where
        // Load expects them.
        for (s32 i = 0; i < 18 + 2 + 16; i++)
            Out.WriteFlag(FALSE);
        Out.WriteU32(R.Pillar, 3);
        Out.WriteU32(R.Door, 2);
        std::unique_ptr<LevelCinderCrag> pLoaded(LevelCreate_ForTest());
        bitstream In;
        In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
        // Loaded without Init, so the stages come from the stream alone.
        pLoaded->Load(In);
        EXPECT_EQ(pLoaded->GetPillarStage(), R.WantPillar) << R.Pillar;
        EXPECT_EQ(pLoaded->GetDoorStage(), R.WantDoor) << R.Door;
    }
}
} // namespace
