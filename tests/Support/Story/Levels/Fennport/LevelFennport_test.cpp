// The harbour level on real rigid instances, switches and volumes in a fresh
// object manager, with the player, trigger contents, effects, 3D sounds and
// the gas script scripted through the level's environment.
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "fennport_test_support.h"

#include <cmath>
#include <map>
#include <memory>

namespace
{
// Runs the level in scripted surroundings: fptest_world holds what the level is told and records
// what it asks for, and the functions in s_Env read and write that one shared record. A test sets
// fields such as Inside or Ground, calls Step to move time and level on by the same dt, then
// checks the level's getters and the recorded calls. The gas and escort fixtures extend the common
// one and start their puzzle before the test body. The fennport_tables tests call static functions
// and need no level. The record must be renewed before a level is created, or calls from an
// earlier test would be counted.
struct fptest_world
{
    object* pPlayer = nullptr;
    std::map<guid, std::set<guid>> Inside; // trigger -> what it holds
    std::set<guid> Carried;
    // Guid of what the player stands on, 0 for nothing. A medium barrel named here lets it press a
    // heavy plate.
    guid Ground = 0;
    std::vector<f32> Health;
    s32 Poisoned = 0;
    qbool bAlive = TRUE;
    // Values sent to the lag meter, in order; the tests take -1 as the meter being hidden.
    std::vector<s32> Meter;
    guid Prop = 0;
    qbool bPropHidden = FALSE;
    // What runs at this moment, while the lists below keep the history: a second start of a
    // running effect shows in Started but not here.
    std::set<guid> Playing;
    std::vector<guid> Started, Suspended, Stopped;
    // Also numbers the torch guids: the first is 0x7001, the next 0x7002, so a torch made again
    // can be told from the old one.
    s32 Torches = 0;
    std::vector<std::string> Sounds3D;
    std::vector<u32> StoppedSounds;
    std::vector<std::string> Subtitles;
    s32 ScriptRuns = 0;
    // Vents the gas script will describe. The effect of a vent is its name plus " FX"; an empty
    // list makes the script describe nothing.
    std::vector<std::string> Emitters = {"Vent A", "Vent B", "Vent C"};
};
// A function-local static lets the lambdas of s_Env reach the record without capturing anything.
fptest_world& W()
{
    static fptest_world s_World;
    return s_World;
}

// The entries are matched to fennport_env by position. Several share a signature, such as the
// three that take a guid and log a start, a suspend or a stop, so swapping them would still
// compile and quietly falsify the tests.
const fennport_env s_Env = {
    []() { return W().pPlayer; },
    [](object* pTrigger, guid g) -> qbool {
        // find instead of the index operator: a trigger nobody has filled counts as empty, and
        // asking about it adds no entry to the map.
        auto it = W().Inside.find(pTrigger->GetGuid());
        return (it != W().Inside.end() && it->second.count(g)) ? TRUE : FALSE;
    },
    [](guid g) -> qbool { return W().Carried.count(g) ? TRUE : FALSE; },
    []() { return W().Ground; },
    [](f32 Amount) { W().Health.push_back(Amount); },
    [](f32, f32) { W().Poisoned++; },
    []() { return W().bAlive; },
    [](f32& Height, f32& Radius) -> qbool {
        Height = 100.0f;
        Radius = 30.0f;
        return TRUE;
    },
    [](s32 Value, s32) { W().Meter.push_back(Value); },
    [](object*) { return W().Prop; },
    [](guid) { return W().bPropHidden; },
    [](guid g) {
        W().Started.push_back(g);
        W().Playing.insert(g);
    },
    [](guid g) {
        // Suspending and stopping both remove the effect from Playing, so a check on Playing
        // cannot tell them apart; the separate lists can.
        W().Suspended.push_back(g);
        W().Playing.erase(g);
    },
    [](guid g) {
        W().Stopped.push_back(g);
        W().Playing.erase(g);
    },
    [](guid g) -> qbool { return W().Playing.count(g) ? TRUE : FALSE; },
    [](guid) -> guid { return guid(0x7000 + ++W().Torches); },
    [](const char* pCue, const vector3&) -> u32 {
        W().Sounds3D.push_back(pCue);
        // The size is read after the push, so voice ids run 101, 102 and so on: distinct within a
        // test and never 0.
        return u32(100 + W().Sounds3D.size());
    },
    [](u32 Voice) { W().StoppedSounds.push_back(Voice); },
    [](u32) { return 2.0f; },
    [](const char* pKey, f32) { W().Subtitles.push_back(pKey); },
    [](object*) {
        W().ScriptRuns++;
        for (const std::string& Name : W().Emitters)
            fennport_SetGasBurstParameters(Name.c_str(), (Name + " FX").c_str(), 1.0f, 0.5f, 2.0f);
    },
};

// The index is the plate number used throughout: 0 and 1 are light, 2 and 3 medium, 4 and 5 heavy.
// The order of all three name tables matters, since bit n of the pressed mask is plate n.
const char* const s_PlateNames[6] = {"Inst_FP_PPlateLite_001", "Inst_FP_PPlateLite_002", "Inst_FP_PPlateMed_001",
                                     "Inst_FP_PPlateMed_002",  "Inst_FP_PPlateHvy_001",  "Inst_FP_PPlateHvy_002"};
// The glowing twins, in the same order as the plates. These names have a space before the number
// where the plain plates have an underscore.
const char* const s_LitNames[6] = {"Inst_FP_PPlateLite_on 001", "Inst_FP_PPlateLite_on 002",
                                   "Inst_FP_PPlateMed_on 001",  "Inst_FP_PPlateMed_on 002",
                                   "Inst_FP_PPlateHvy_on 001",  "Inst_FP_PPlateHvy_on 002"};
// Indexed by door, not sorted by number: door 0 has Torch1_011 and door 5 has Torch1_008. Sorting
// the list would tie torches to the wrong doors.
const char* const s_TorchNames[6] = {"Torch1_011", "Torch1_012", "Torch1_009", "Torch1_010", "Torch1_007", "Torch1_008"};

class level_fennport_test : public fennport_world
{
protected:
    void SetUp() override
    {
        fennport_world::SetUp();
        // Wipes the calls and settings of the previous test, before the environment is set and the
        // level can use it.
        W() = fptest_world();
        fennport_SetEnv(&s_Env);
        PlayerObj = Rigid("Player", vector3(0, 0, 0));
        W().pPlayer = PlayerObj;
        Barrels[0] = Rigid("Inst_FP_BarrelLite_001");
        Barrels[1] = Rigid("Inst_FP_BarrelMed_001");
        Barrels[2] = Rigid("Inst_FP_BarrelHvy_001");
        for (s32 j = 0; j < 6; j++)
        {
            // A plate and its lit twin share one position, because lighting a plate means hiding
            // one and showing the other.
            Plates[j] = Rigid(s_PlateNames[j], vector3(500.0f * f32(j), 0, 3000));
            Lit[j] = Rigid(s_LitNames[j], vector3(500.0f * f32(j), 0, 3000));
            char Name[16];
            snprintf(Name, sizeof(Name), "TrigPP%d", j);
            // Just the guid is kept: what the trigger holds is answered from Inside under this
            // guid, not from where objects stand.
            Triggers[j] = Rigid(Name)->GetGuid();
            Torches[j] = Rigid(s_TorchNames[j])->GetGuid();
        }
        for (s32 i = 1; i <= 4; i++)
        {
            char Name[32];
            snprintf(Name, sizeof(Name), "Wh2 WallSwitch 00%d", i);
            WallSwitches[i - 1] = MakeSwitch(Name);
            snprintf(Name, sizeof(Name), "AI_WH2_Doors00%d__AI", i);
            Rigid(Name);
        }
        GasIn = MakeSwitch("WH3 In Door");
        GasOut = MakeSwitch("WH3 Out Door");
        GasSwitch = MakeSwitch("WH3 SwitchA Gas");
        Rigid("FennportGasPuzzle");
        for (const std::string& Name : W().Emitters)
        {
            Rigid(Name.c_str(), vector3(0, 0, 0));
            // Filled in the order of Emitters, so Effects[2] belongs to "Vent C".
            Effects.push_back(Rigid((Name + " FX").c_str())->GetGuid());
        }
        // Created after the named objects above, so that they exist when Init runs. A test that
        // adds objects the level needs at start has to build a new level, as the escort fixture
        // does.
        pLevel.reset(Create());
        pLevel->Init();
    }
    void TearDown() override
    {
        // The level goes first, while its environment and the object manager are still there.
        pLevel.reset();
        fennport_SetEnv(nullptr);
        fennport_world::TearDown();
    }
    // Builds the level through its row in the level table, so a missing row shows up here as null.
    // The caller owns the result.
    static LevelFennport* Create()
    {
        const level_row* pRow = level_FindRow("CH08_Fennport");
        return pRow ? static_cast<LevelFennport*>(pRow->Create(pRow)) : nullptr;
    }
    void Step(f32 dt = 1.0f / 30.0f)
    {
        Wait(dt);
        pLevel->Advance(dt);
    }
    // Plate j's trigger holds exactly these objects.
    void Hold(s32 j, std::set<guid> What) { W().Inside[Triggers[j]] = What; }
    s32 Started(guid g) { return s32(std::count(W().Started.begin(), W().Started.end(), g)); }
    bool TorchLit(s32 d) { return W().Playing.count(Torches[d]) != 0; }
    // Checks both halves of the swap: the lit twin shown and the plain plate hidden. A plate with
    // both visible does not count as lit.
    bool Lights(s32 j) { return !Lit[j]->IsHidden() && Plates[j]->IsHidden(); }

    std::unique_ptr<LevelFennport> pLevel;
    rigid_instance* PlayerObj = nullptr;
    rigid_instance* Barrels[3] = {};
    rigid_instance* Plates[6] = {};
    rigid_instance* Lit[6] = {};
    guid Triggers[6] = {};
    guid Torches[6] = {};
    Switch* WallSwitches[4] = {};
    Switch *GasIn = nullptr, *GasOut = nullptr, *GasSwitch = nullptr;
    std::vector<guid> Effects;
};

//------------------------------------------------------------------------------ plates and doors
TEST(fennport_tables, DoorTableRows)
{
    // Order lists plates in the order they were pressed. Doors gives the command for each door: 0
    // closed, 1 half open, 2 fully open. Mask has bit n set for plate n of a sequence that is
    // still right, so plates 0, 3 and 5 give 1 + 8 + 32 = 41.
    struct row
    {
        std::vector<s32> Order;
        bool bChange;
        std::vector<s32> Doors;
        u32 Mask;
    };
    // A wrong plate clears the mask but leaves open what the plates before it earned: {0, 3} opens
    // doors 0 and 1 halfway with mask 9, and {0, 3, 1} keeps them there with mask 0. Order counts
    // too, as {0, 1, 3} holds the same plates and opens door 0 alone. After {4, 5} is complete, a
    // third plate changes nothing.
    const row Rows[] = {
        {{}, true, {0, 0, 0, 0, 0, 0}, 0},
        {{0}, true, {1, 0, 0, 0, 0, 0}, 1},
        {{1}, true, {0, 0, 1, 0, 0, 0}, 2},
        {{4}, true, {0, 0, 0, 0, 1, 1}, 16},
        {{3}, true, {0, 0, 0, 0, 0, 0}, 0},
        {{0, 3}, true, {1, 1, 0, 0, 0, 0}, 9},
        {{0, 2}, true, {1, 0, 0, 0, 0, 0}, 0},
        {{1, 2}, true, {0, 0, 1, 1, 0, 0}, 6},
        {{1, 5}, true, {0, 0, 1, 0, 0, 0}, 0},
        {{4, 5}, true, {0, 0, 0, 0, 2, 2}, 48},
        {{4, 0}, true, {0, 0, 0, 0, 1, 1}, 0},
        {{2, 0}, false, {}, 0},
        {{0, 3, 5}, true, {2, 2, 0, 0, 0, 0}, 41},
        {{0, 3, 1}, true, {1, 1, 0, 0, 0, 0}, 0},
        {{0, 1, 3}, true, {1, 0, 0, 0, 0, 0}, 0},
        {{1, 2, 3}, true, {0, 0, 2, 2, 0, 0}, 14},
        {{1, 2, 0}, true, {0, 0, 1, 1, 0, 0}, 0},
        {{1, 0, 2}, true, {0, 0, 1, 0, 0, 0}, 0},
        {{4, 5, 0}, true, {0, 0, 0, 0, 2, 2}, 48},
        {{4, 1, 5}, true, {0, 0, 0, 0, 1, 1}, 0},
        {{5, 0, 1}, false, {}, 0},
        {{0, 3, 5, 1}, false, {}, 0},
    };
    for (const row& R : Rows)
    {
        // Prefilled with values no row expects, so an output the function fails to write is
        // noticed.
        s32 Doors[FENNPORT_DOORS] = {9, 9, 9, 9, 9, 9};
        u32 Mask = 77;
        const qbool bChange = LevelFennport::DoorTable(R.Order.data(), s32(R.Order.size()), Doors, Mask);
        ASSERT_EQ(bool(bChange), R.bChange) << R.Order.size();
        // Without a change the outputs carry no meaning, so they are not compared.
        if (!R.bChange)
            continue;
        EXPECT_EQ(std::vector<s32>(Doors, Doors + 6), R.Doors) << R.Order.size() << " first " << R.Order[0];
        EXPECT_EQ(Mask, R.Mask);
    }
}

TEST(fennport_tables, OrderFollowsThePressedPlatesWhateverChangesInOneFrame)
{
    struct row
    {
        std::vector<s32> Order;
        u32 Before, After;
        std::vector<s32> Want;
    };
    // Before and After are pressed masks with bit n for plate n: 0x28 is plates 3 and 5. Plates
    // that stay pressed keep their place, released ones drop out and new ones are appended in
    // ascending order. From 0x07 to 0x3F plates 3, 4 and 5 arrive together, but with four places
    // only 3 gets in.
    const row Rows[] = {
        {{}, 0x00, 0x01, {0}},
        {{0}, 0x01, 0x09, {0, 3}},
        {{0, 3}, 0x09, 0x01, {0}},
        {{}, 0x00, 0x28, {3, 5}},            // two in one frame: ascending
        {{3, 5}, 0x28, 0x05, {0, 2}},        // two off, two on
        {{0, 1, 2}, 0x07, 0x3F, {0, 1, 2, 3}}, // never more than four
        {{0, 1, 2, 3}, 0x0F, 0x00, {}},
        {{4, 9, -1}, 0x10, 0x10, {4}},      // entries that are no pressed plate leave
    };
    for (const row& R : Rows)
    {
        s32 Order[FENNPORT_ORDER] = {};
        s32 Count = s32(R.Order.size());
        for (s32 i = 0; i < Count; i++)
            Order[i] = R.Order[i];
        // Count goes in as the number of used entries and comes back updated, so the comparison
        // below covers just the new list.
        LevelFennport::UpdateOrder(Order, Count, R.Before, R.After);
        EXPECT_EQ(std::vector<s32>(Order, Order + Count), R.Want) << std::hex << R.Before << " -> " << R.After;
    }
}

TEST_F(level_fennport_test, PlatesZeroThreeFiveOpenTheBigDoorsAndLightTheirPlates)
{
    const guid Me = PlayerObj->GetGuid();
    Hold(0, {Barrels[0]->GetGuid()});
    Step();
    EXPECT_EQ(pLevel->GetDoorCommand(0), FENNPORT_DOOR_HALF);
    EXPECT_TRUE(Lights(0));
    EXPECT_TRUE(TorchLit(0));
    Hold(3, {Barrels[1]->GetGuid()});
    Step();
    EXPECT_EQ(pLevel->GetDoorCommand(1), FENNPORT_DOOR_HALF);
    Hold(5, {Me});
    Step();
    EXPECT_EQ(pLevel->GetOrderCount(), 3);
    EXPECT_EQ(pLevel->GetDoorCommand(0), FENNPORT_DOOR_FULL);
    EXPECT_EQ(pLevel->GetDoorCommand(1), FENNPORT_DOOR_FULL);
    EXPECT_EQ(pLevel->GetSequenceMask(), 41u);
    for (s32 j = 0; j < 6; j++)
        EXPECT_EQ(Lights(j), j == 0 || j == 3 || j == 5) << j;
    EXPECT_FALSE(TorchLit(5)) << "door 5's torch burns only for its own door opening fully";

    // Releasing the last plate of the sequence takes the list back to {0, 3}, and with it both
    // doors from full to half.
    Hold(5, {});
    Step();
    EXPECT_EQ(pLevel->GetDoorCommand(0), FENNPORT_DOOR_HALF);
    EXPECT_EQ(pLevel->GetDoorCommand(1), FENNPORT_DOOR_HALF);
    for (s32 j = 0; j < 6; j++)
        EXPECT_EQ(Lights(j), j == 0 || j == 3) << j;

    // The heavy plates: doors 4 and 5 fully, door 5's torch with them.
    for (s32 j : {0, 3})
        Hold(j, {});
    Step();
    Hold(4, {Barrels[2]->GetGuid()});
    Step();
    Hold(5, {Me});
    Step();
    EXPECT_EQ(pLevel->GetDoorCommand(4), FENNPORT_DOOR_FULL);
    EXPECT_TRUE(TorchLit(5));
    EXPECT_FALSE(TorchLit(0));
}

TEST_F(level_fennport_test, AMediumBarrelPressesAHeavyPlateOnlyWithThePlayerOnIt)
{
    const guid Medium = Barrels[1]->GetGuid();
    Hold(4, {Medium});
    Step();
    EXPECT_EQ(pLevel->GetPressedMask(), 0u);
    // The player now stands on the barrel without being in the trigger himself; barrel and player
    // together are heavy enough.
    W().Ground = Medium;
    Step();
    EXPECT_EQ(pLevel->GetPressedMask(), 1u << 4);
    // The light and medium barrels together press it as well.
    W().Ground = 0;
    Hold(4, {Medium, Barrels[0]->GetGuid()});
    Step();
    EXPECT_EQ(pLevel->GetPressedMask(), 1u << 4);
    // A barrel on a plate rides on its top, unless the player carries it.
    EXPECT_FLOAT_EQ(Barrels[1]->GetPosition().y, Plates[4]->GetBBox().Max.y + 1.0f);
    // Lifted well above the plate while still listed in its trigger, so the height can stay at 500
    // only if the level leaves a carried barrel alone.
    Barrels[0]->Move(vector3(0, 500, 0), FALSE);
    W().Carried.insert(Barrels[0]->GetGuid());
    Step();
    EXPECT_FLOAT_EQ(Barrels[0]->GetPosition().y, 500.0f);
}

TEST_F(level_fennport_test, TwoPlatesInOneFrameLeaveTheListEqualToThePressedPlates)
{
    Hold(2, {Barrels[1]->GetGuid()});
    Hold(1, {Barrels[0]->GetGuid()});
    Step();
    EXPECT_EQ(pLevel->GetOrderCount(), 2);
    // Plate 2 was filled first, but both arrive in the same step, so the list takes them in
    // ascending order as 1, 2. That is a right sequence and opens doors 2 and 3 halfway.
    EXPECT_EQ(pLevel->GetOrder(0), 1);
    EXPECT_EQ(pLevel->GetOrder(1), 2);
    EXPECT_EQ(pLevel->GetDoorCommand(2), FENNPORT_DOOR_HALF);
    EXPECT_EQ(pLevel->GetDoorCommand(3), FENNPORT_DOOR_HALF);
    // A frame without change keeps the list as it is.
    Step();
    EXPECT_EQ(pLevel->GetOrderCount(), 2);
    // Covers the unused places behind the count as well: none may hold a negative plate number.
    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        EXPECT_GE(pLevel->GetOrder(i), 0);
    Hold(2, {});
    Hold(1, {});
    Step();
    EXPECT_EQ(pLevel->GetOrderCount(), 0);
    EXPECT_EQ(pLevel->GetDoorCommand(2), FENNPORT_DOOR_CLOSE);
}

TEST_F(level_fennport_test, AMissingPlateTriggerFreezesThePlatesForTheFrame)
{
    Hold(0, {Barrels[0]->GetGuid()});
    // Plate 0 has its barrel and its own trigger is intact, yet it must not register: one missing
    // trigger stops the reading of all six plates.
    g_ObjMgr.DestroyObject(Triggers[3]);
    Step();
    EXPECT_EQ(pLevel->GetPressedMask(), 0u);
    EXPECT_EQ(pLevel->GetOrderCount(), 0);
}

//------------------------------------------------------------------------------ gas trap
class level_fennport_gas_test : public level_fennport_test
{
protected:
    void SetUp() override
    {
        level_fennport_test::SetUp();
        // The player stands on the first vent, in the gas's way.
        PlayerObj->Move(vector3(0, 0, 0), FALSE);
        // The In switch starts the puzzle on the next step. That step already counts towards the
        // burst times in the tests below.
        GasIn->SetOn(TRUE);
        Step();
        ASSERT_TRUE(pLevel->IsGasPuzzleOn());
    }
    // Counts the health changes that equal the gas damage exactly, so other amounts do not disturb
    // the tally.
    s32 Hits() { return s32(std::count(W().Health.begin(), W().Health.end(), FENNPORT_GAS_DAMAGE)); }
};

TEST_F(level_fennport_gas_test, TheScriptDescribesTheEmittersOnce)
{
    EXPECT_TRUE(pLevel->AreEmittersBuilt());
    ASSERT_EQ(pLevel->GetEmitters().GetCount(), 3);
    EXPECT_EQ(W().ScriptRuns, 1);
    EXPECT_STREQ(pLevel->GetEmitters()[1].Name, "Vent B");
    EXPECT_EQ(pLevel->GetEmitters()[2].Effect, Effects[2]);
    EXPECT_FLOAT_EQ(pLevel->GetEmitters()[0].Period, 2.0f);
    // The lists the script fills are shared between levels, so anything left in them would turn up
    // in the next table built.
    s32 Counts[5];
    fennport_GetGasListCounts(Counts);
    for (s32 n : Counts)
        EXPECT_EQ(n, 0) << "the lists are emptied once the table is built";
}

TEST_F(level_fennport_gas_test, EmittersBurstAndTheSwitchCutsThemAllTwoAndAHalfSecondsLater)
{
    // With the step from SetUp this reaches 31/30 s, past the first burst at 0.5 s and short of
    // the second, one period of 2 s later.
    for (s32 i = 0; i < 30; i++)
        Step();
    for (guid g : Effects)
        EXPECT_EQ(Started(g), 1) << "first burst after 0.5 s";
    EXPECT_EQ(std::count(W().Sounds3D.begin(), W().Sounds3D.end(), "GasTrap"), 3);

    GasSwitch->SetOn(TRUE);
    Step();
    EXPECT_FALSE(pLevel->IsGasRunning());
    EXPECT_NEAR(pLevel->GetShutOffTimer(), 2.5f, 0.001f);
    // The run-out: bursts go on (the next at 2.5 s).
    for (s32 i = 0; i < 70; i++)
        Step();
    for (guid g : Effects)
        EXPECT_EQ(Started(g), 2);
    const size_t StoppedBefore = W().StoppedSounds.size();
    // Brings the time since the switch to 76 steps, or 2.53 s, just past the 2.5 s of the timer.
    for (s32 i = 0; i < 6; i++)
        Step();
    EXPECT_EQ(pLevel->GetShutOffTimer(), 0.0f);
    for (guid g : Effects)
        EXPECT_EQ(W().Playing.count(g), 0u) << "every emitter cut";
    EXPECT_EQ(W().StoppedSounds.size(), StoppedBefore + 3);
    // Three more seconds cover 4.5 s and 6.5 s, when the next bursts would have fallen.
    for (s32 i = 0; i < 90; i++)
        Step();
    for (guid g : Effects)
        EXPECT_EQ(Started(g), 2) << "no bursts once the gas is off";

    // The switch back off turns the gas on again.
    GasSwitch->SetOn(FALSE);
    Step();
    EXPECT_TRUE(pLevel->IsGasRunning());
}

TEST_F(level_fennport_gas_test, SeveralEmittersHurtAtMostEveryQuarterSecond)
{
    // Three vents at one place burst together into the player, at 30 and at
    // 60 steps a second.
    for (const s32 Rate : {30, 60})
    {
        SCOPED_TRACE(Rate);
        // The level and its record carry on from one rate to the next, so the counts are cleared
        // here, while the gas cycle goes on from where it was.
        W().Health.clear();
        W().Poisoned = 0;
        std::vector<s32> HitFrames;
        for (s32 Frame = 0; Frame < 3 * Rate; Frame++)
        {
            const s32 Before = Hits();
            Step(1.0f / f32(Rate));
            if (Hits() > Before)
                HitFrames.push_back(Frame);
            // Three vents reach the player in the same step, so this fails if each emitter had its
            // own waiting time instead of one shared by all.
            EXPECT_LE(Hits(), Before + 1) << "one hit a step at most";
        }
        // Gas around the player for most of 3 s.
        EXPECT_GE(Hits(), 6);
        EXPECT_LE(Hits(), 12); // 3 s / 0.25 s
        EXPECT_EQ(W().Poisoned, Hits());
        // Never two hits closer than 0.25 s.
        for (size_t i = 1; i < HitFrames.size(); i++)
            EXPECT_GE(f32(HitFrames[i] - HitFrames[i - 1]) / f32(Rate), 0.25f) << "hit " << i;
    }
}

TEST_F(level_fennport_gas_test, TheOutDoorSwitchTurnsThePuzzleOff)
{
    GasOut->SetOn(TRUE);
    Step();
    EXPECT_FALSE(pLevel->IsGasPuzzleOn());
    // One second, twice the delay of the first burst, so a puzzle still running would have started
    // the effects.
    for (s32 i = 0; i < 30; i++)
        Step();
    for (guid g : Effects)
        EXPECT_EQ(Started(g), 0);
}

TEST(fennport_tables, UpAxisAndSpheres)
{
    const vector3 Up = LevelFennport::UpAxis(radian3(0, 0, 0));
    EXPECT_FLOAT_EQ(Up.y, 1.0f);
    const vector3 Pitched = LevelFennport::UpAxis(radian3(Q_PI / 2.0f, 0, 0));
    EXPECT_NEAR(Pitched.z, 1.0f, 1e-6f);
    const vector3 Rolled = LevelFennport::UpAxis(radian3(0, 0, Q_PI / 2.0f));
    EXPECT_NEAR(Rolled.x, -1.0f, 1e-6f);
    // Fixes the order of the turns. Roll first tips up to -x, and yaw then carries that to +z;
    // with yaw first the result would stay at -x.
    const vector3 RolledYawed = LevelFennport::UpAxis(radian3(0, Q_PI / 2.0f, Q_PI / 2.0f));
    EXPECT_NEAR(RolledYawed.z, 1.0f, 1e-6f);
    // With no player there is nothing to touch, so a null pointer gives false.
    EXPECT_FALSE(LevelFennport::SphereTouchesPlayer(vector3(0, 0, 0), 10.0f, nullptr));
}

//------------------------------------------------------------------------------ escort
class level_fennport_escort_test : public level_fennport_test
{
protected:
    void SetUp() override
    {
        level_fennport_test::SetUp();
        Mossik = Rigid("Mossik Q002", vector3(0, 0, 0));
        volume* pStart = Named<volume>(VOLUME_TYPE_ID, "Start Volume Q02 001");
        pStart->SetDimensions(vector3(0, 0, 0), 200.0f, 200.0f, 200.0f);
        volume* pEnd = Named<volume>(VOLUME_TYPE_ID, "End Volume Q02 001");
        pEnd->SetDimensions(vector3(5000, 0, 0), 200.0f, 200.0f, 200.0f);
        W().Prop = 0x4242;
        // The common SetUp initialised its level before Mossik and the two volumes existed, so a
        // new one is made now that they do.
        pLevel.reset(Create());
        pLevel->Init();
        // Inside the start volume and close to Mossik, which starts the escort on the next step.
        PlayerObj->Move(vector3(100, 0, 0), FALSE);
        Step();
        ASSERT_TRUE(pLevel->IsEscortOn());
    }
    rigid_instance* Mossik = nullptr;
};

TEST_F(level_fennport_escort_test, TorchFollowsThePropAndIsMadeAnewAfterLoad)
{
    const guid Torch = pLevel->GetTorch();
    EXPECT_NE(Torch, 0u);
    EXPECT_TRUE(W().Playing.count(Torch));
    // Hiding the prop must put out the same torch and showing it must light that one again; the
    // count of 2 at the end of the test proves no extra torch was made here.
    W().bPropHidden = TRUE;
    Step();
    EXPECT_FALSE(W().Playing.count(Torch));
    W().bPropHidden = FALSE;
    Step();
    EXPECT_TRUE(W().Playing.count(Torch));

    bitstream Out;
    Out.Init(256);
    pLevel->Save(Out);
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    pLevel->Load(In);
    // Load does not bring the torch back. It clears the guid, and the next step makes a new torch
    // because the escort is still on.
    EXPECT_EQ(pLevel->GetTorch(), 0u);
    EXPECT_TRUE(pLevel->IsEscortOn());
    Step();
    EXPECT_NE(pLevel->GetTorch(), 0u);
    EXPECT_NE(pLevel->GetTorch(), Torch);
    EXPECT_EQ(W().Torches, 2);
}

TEST_F(level_fennport_escort_test, ALagJumpWarnsThreeTimesThenKills)
{
    W().Meter.clear();
    // (9000000 - 250000) / 6000000 is about 1.46, beyond full lag, so all three warnings are due
    // at once. They still come one per step, and the health loss waits for the fourth.
    PlayerObj->Move(vector3(3000, 0, 0), FALSE); // lag 100 at once
    for (s32 i = 0; i < 3; i++)
    {
        Step();
        EXPECT_EQ(s32(fptest_Sounds().size()), i + 1);
        EXPECT_TRUE(W().Health.empty());
    }
    EXPECT_EQ(fptest_Sounds(), (std::vector<std::string>{"Wemble_08_33", "Wemble_08_34", "Wemble_08_35"}));
    EXPECT_EQ(W().Subtitles, fptest_Sounds());
    // The recorded health loss kills nobody, so the death has to be scripted before the step that
    // deals it. The level then ends the escort and forgets the warnings, ready for another try.
    W().bAlive = FALSE;
    Step();
    ASSERT_EQ(W().Health.size(), 1u);
    EXPECT_EQ(W().Health[0], -5000.0f);
    EXPECT_FALSE(pLevel->IsEscortOn());
    EXPECT_FALSE(pLevel->IsWarningPlayed(0));
    EXPECT_EQ(W().Meter.back(), -1);
}

TEST_F(level_fennport_escort_test, TheMeterShowsTheLagAndHidesAtTheEnd)
{
    PlayerObj->Move(vector3(1500, 0, 0), FALSE); // (2250000 - 250000) / 6000000: 33
    Step();
    EXPECT_EQ(W().Meter.back(), 33);
    EXPECT_TRUE(pLevel->IsWarningPlayed(0));
    // Mossik walks to the end and the player follows him closely.
    Mossik->Move(vector3(5000, 0, 0), FALSE);
    // Fifty units apart lies within the 500 that count as no lag (500 squared is 250000), so the
    // escort ends by arriving.
    PlayerObj->Move(vector3(4950, 0, 0), FALSE);
    Step();
    EXPECT_EQ(W().Meter.back(), -1);
    EXPECT_FALSE(pLevel->IsEscortOn());
}

//------------------------------------------------------------------------------ countdown doors
TEST_F(level_fennport_test, ACountdownRunsOutAfterThirteenSecondsAndShutsItsDoors)
{
    WallSwitches[0]->SetOn(TRUE);
    Step();
    EXPECT_EQ(pLevel->GetCountdownState(0), FENNPORT_COUNT_RUNNING);
    EXPECT_EQ(pLevel->GetCountdownState(1), FENNPORT_COUNT_IDLE);
    // 95 steps, or 3.17 s, just past the point where the clock sound starts. It must have played
    // once, not once per step.
    for (s32 i = 0; i < 30 * 3 + 5; i++)
        Step();
    EXPECT_EQ(fptest_Count("CountdownClock"), 1);
    // In total 385 steps, or 12.83 s, so the countdown must still be running; the ten steps after
    // the check take it to 13.17 s.
    for (s32 i = 0; i < 30 * 10 - 10; i++)
        Step();
    EXPECT_EQ(pLevel->GetCountdownState(0), FENNPORT_COUNT_RUNNING);
    for (s32 i = 0; i < 10; i++)
        Step();
    EXPECT_EQ(pLevel->GetCountdownState(0), FENNPORT_COUNT_IDLE);
    EXPECT_EQ(fptest_Count("QuestItemFailure"), 1);
    EXPECT_FALSE(WallSwitches[0]->IsOn());

    // Started again and finished in time: done for good.
    WallSwitches[0]->SetOn(TRUE);
    Step();
    // The third switch finishes the countdown that the first one started.
    WallSwitches[2]->SetOn(TRUE);
    Step();
    EXPECT_EQ(pLevel->GetCountdownState(0), FENNPORT_COUNT_DONE);
    EXPECT_EQ(fptest_Count("QuestItemSuccess"), 1);
    // Longer than a whole countdown, to show that a finished one neither runs out nor starts
    // again.
    for (s32 i = 0; i < 30 * 14; i++)
        Step();
    EXPECT_EQ(pLevel->GetCountdownState(0), FENNPORT_COUNT_DONE);
}

//------------------------------------------------------------------------------ saved state
TEST_F(level_fennport_test, SaveAndLoadKeepTheStateAndRefuseBadValues)
{
    Hold(0, {Barrels[0]->GetGuid()});
    Hold(3, {Barrels[1]->GetGuid()});
    Step();
    WallSwitches[1]->SetOn(TRUE);
    Step();
    bitstream Out;
    Out.Init(256);
    pLevel->Save(Out);
    // Loaded without Init, so the values checked below can come only from the stream.
    std::unique_ptr<LevelFennport> pLoaded(Create());
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    pLoaded->Load(In);
    EXPECT_EQ(pLoaded->GetOrderCount(), 2);
    EXPECT_EQ(pLoaded->GetOrder(1), 3);
    EXPECT_EQ(pLoaded->GetPressedMask(), 9u);
    EXPECT_EQ(pLoaded->GetSequenceMask(), 9u);
    EXPECT_EQ(pLoaded->GetCountdownState(1), FENNPORT_COUNT_RUNNING);
    // Exactly 13: the step that starts a countdown does not yet take its dt off.
    EXPECT_EQ(pLoaded->GetCountdownTimer(1), 13.0f); // started in the step saved

    // Edited values: each bad one takes its start value.
    struct row
    {
        s32 Entry, Count, State;
        f32 Timer, ShutOff;
        s32 WantEntry, WantCount, WantState;
        f32 WantTimer, WantShutOff;
    };
    const f32 NaN = std::nanf("");
    // The first row holds the highest values accepted: plate 5, four entries, state 2. The second
    // goes one beyond each and uses NaN for the timers; the third tries negative numbers and a
    // timer far too long. Values are judged singly, so the same plate four times passes.
    const row Rows[] = {
        {5, 4, 2, 3.0f, 1.0f, 5, 4, 2, 3.0f, 1.0f},
        {6, 5, 3, NaN, NaN, 0, 0, 0, 0.0f, 0.0f},
        {-1, -1, -1, 1e30f, -2.0f, 0, 0, 0, 0.0f, 0.0f},
    };
    for (const row& R : Rows)
    {
        bitstream Edit;
        Edit.Init(256);
        // Written by hand in the order Load reads: a 64-bit value, four list entries, their count,
        // two 32-bit words, ten flags, the shut-off timer, then timer and state for both
        // countdowns. If that layout changes, this has to follow, or the later fields are read
        // from the wrong place.
        Edit.WriteU64(0, 64);
        for (s32 i = 0; i < 4; i++)
            Edit.WriteS32(R.Entry);
        Edit.WriteS32(R.Count);
        Edit.WriteU32(0);
        Edit.WriteU32(0);
        for (s32 i = 0; i < 10; i++)
            Edit.WriteFlag(FALSE);
        Edit.WriteF32(R.ShutOff);
        for (s32 c = 0; c < 2; c++)
        {
            Edit.WriteF32(R.Timer);
            Edit.WriteS32(R.State);
        }
        std::unique_ptr<LevelFennport> p(Create());
        bitstream Back;
        Back.Init(Edit.GetDataPtr(), Edit.GetNBytesUsed());
        p->Load(Back);
        EXPECT_EQ(p->GetOrder(0), R.WantEntry) << R.Entry;
        EXPECT_EQ(p->GetOrderCount(), R.WantCount) << R.Count;
        EXPECT_EQ(p->GetCountdownState(1), R.WantState) << R.State;
        EXPECT_EQ(p->GetCountdownTimer(1), R.WantTimer);
        EXPECT_EQ(p->GetShutOffTimer(), R.WantShutOff);
    }
}
} // namespace

namespace
{
TEST_F(level_fennport_test, AnEmptyDescriptionIsTriedAgainFromEmptyListsAndLongNamesAreCut)
{
    std::unique_ptr<LevelFennport> p(Create());
    W().Emitters.clear();
    // The fixture's own level has already run the script, so the count starts afresh for this one.
    W().ScriptRuns = 0;
    p->Init();
    for (s32 i = 0; i < 3; i++)
        p->Advance(1.0f / 30.0f);
    EXPECT_FALSE(p->AreEmittersBuilt());
    // Once in Init and once in each of the three updates: an empty result is not taken as final.
    EXPECT_EQ(W().ScriptRuns, 4);

    // The script now names one vent, with a name longer than the record holds.
    const std::string Long(40, 'v');
    W().Emitters = {Long};
    p->Advance(1.0f / 30.0f);
    ASSERT_TRUE(p->AreEmittersBuilt());
    ASSERT_EQ(p->GetEmitters().GetCount(), 1) << "earlier attempts left nothing behind";
    // The record keeps 31 characters of the 40. The emitter stays in the table even though no
    // effect object is found for it.
    EXPECT_EQ(std::string(p->GetEmitters()[0].Name), Long.substr(0, 31));
    EXPECT_EQ(p->GetEmitters()[0].Effect, 0u); // its effect object does not exist
}
} // namespace
