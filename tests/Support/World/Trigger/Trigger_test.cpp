// Triggers: inside tracking and its events, the handler cache, the player-only
// switch, item slots and activators, the B button's front test, the timer, the
// Triggered pulse, the looping sound, pain, level data and save properties.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/World/Trigger/Trigger.h"
#include "level_trigger.h"
#include "trigger_test_scene.h"

#include <string>
#include <vector>

namespace
{
using strings = std::vector<std::string>;

std::vector<std::string>& trigtest_Sounds()
{
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}
// Voice 7 here and 8 from the 3D hook, so a release line tells which kind of sound was stopped.
voice_id trigtest_Play(const char* pName)
{
    trigtest_Sounds().push_back(std::string("play ") + pName);
    return 7;
}
voice_id trigtest_Play3D(const char* pName, const vector3&)
{
    trigtest_Sounds().push_back(std::string("play3d ") + pName);
    return 8;
}
void trigtest_Release(voice_id v) { trigtest_Sounds().push_back("release " + std::to_string(v)); }

class trigger_test : public trigger_scene
{
protected:
    void SetUp() override
    {
        trigger_scene::SetUp();
        trigtest_Sounds().clear();
        static const trigger_sound_hooks s_Hooks = {trigtest_Play, trigtest_Play3D, trigtest_Release};
        trigger_SetSoundHooks(&s_Hooks);
    }
    void TearDown() override
    {
        trigger_SetSoundHooks(nullptr);
        trigger_scene::TearDown();
    }
    // Steps this one trigger directly and leaves the object manager out, so nothing else moves or
    // reacts between steps. Thirty steps make one second.
    void Step(trigger* t, s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
            t->OnAdvanceLogic(1.0f / 30.0f);
    }
};

// The events that concern what is inside, plus OnInit. OnUpdate is left out because it would add
// lines to the exact lists compared below.
const strings s_TrackingEvents = {"OnInit", "OnEnter", "OnExit", "OnEmpty", "OnNotEmpty", "OnPivotEnter"};

// An object already inside at the start must not look like an arrival, yet must be remembered so
// that its leaving is reported. The pivot is judged separately, which is why OnPivotEnter does
// come, one step later.
TEST_F(trigger_test, PresentAtStartRaisesNoEnterButExitsWhenItLeaves)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", s_TrackingEvents));
    ASSERT_NE(t, nullptr);
    trigtest_mover* a = MakeMover("Ann", {0, 0, 0});
    Step(t);
    EXPECT_EQ(trigtest_Events(), strings{"OnInit"}) << "the first step only records what is inside";
    EXPECT_TRUE(t->IsInside(a->GetGuid()));
    // Cache value 1 means that the trigger tracks what is inside; the table in
    // OnlyTrackingHandlersMakeATriggerTrack shows 2 for one that does not.
    EXPECT_EQ(t->GetHandlerCache(), 1);
    Step(t);
    EXPECT_EQ(trigtest_Events(), (strings{"OnInit", "OnPivotEnter Ann"}));
    trigtest_Events().clear();
    // With a half size of 100 the box ends at x 100, so 500 is well outside.
    a->Move(vector3(500, 0, 0), FALSE);
    Step(t);
    // The object's own exit comes before the event saying that the trigger is now empty.
    EXPECT_EQ(trigtest_Events(), (strings{"OnExit Ann", "OnEmpty"}));
    EXPECT_FALSE(t->IsInside(a->GetGuid()));
}

TEST_F(trigger_test, TwoEntrantsGiveTwoEntersInSetOrderAndOneNotEmpty)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnEnter", "OnNotEmpty", "OnUpdate"}));
    trigtest_mover* a = MakeMover("Ann", {500, 0, 0});
    trigtest_mover* b = MakeMover("Bob", {600, 0, 0});
    // The first step records what is inside and the second compares against it. Both pass with
    // nobody in the box, so the entries below are real changes.
    Step(t, 2);
    EXPECT_TRUE(trigtest_Events().empty());
    t->SetFlag(TRIGGER_FLAG_CALL_UPDATE_INSIDE, TRUE);
    a->Move(vector3(0, 0, 0), FALSE);
    b->Move(vector3(20, 0, 0), FALSE);
    Step(t);
    ASSERT_EQ(trigtest_Events().size(), 4u) << ::testing::PrintToString(trigtest_Events());
    // The two entries may come in either order, so only the eight characters of "OnEnter " are
    // compared, and the next check makes sure that the names differ. OnNotEmpty must follow once,
    // after both.
    EXPECT_EQ(trigtest_Events()[0].substr(0, 8), "OnEnter ");
    EXPECT_EQ(trigtest_Events()[1].substr(0, 8), "OnEnter ");
    EXPECT_NE(trigtest_Events()[0], trigtest_Events()[1]);
    EXPECT_EQ(trigtest_Events()[2], "OnNotEmpty");
    EXPECT_EQ(trigtest_Events()[3], "OnUpdate") << "CallUpdateInside in a step with an entrant";
    EXPECT_TRUE(t->HasNewEntrant());
    trigtest_Events().clear();
    Step(t);
    // Both movers are still inside, but nobody is new, so even OnUpdate stays silent and the
    // new-entrant mark is gone.
    EXPECT_TRUE(trigtest_Events().empty());
    EXPECT_FALSE(t->HasNewEntrant());
}

// A square of half size 100 turned 45 degrees reaches 141 along x and z, so its world box contains
// (125, 125). Along that diagonal the point is 177 from the centre, while the face there lies at
// 100, so it is outside. Middle, at 42 on the same diagonal, is inside.
TEST_F(trigger_test, TheFacePlanesOfATurnedBoxDecideWhatIsInside)
{
    // Turned 45 degrees about Y: its world box reaches corners the turned box does not.
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnEnter"}),
                             radian3(0, 0.78539816f, 0));
    trigtest_mover* Corner = MakeMover("Corner", {125, 0, 125});
    trigtest_mover* Middle = MakeMover("Middle", {30, 0, 30});
    Step(t, 2);
    EXPECT_TRUE(t->IsInside(Middle->GetGuid()));
    EXPECT_FALSE(t->IsInside(Corner->GetGuid())) << "inside the world box, outside a face plane";
}

// Tracking depends on which handlers the script has: OnActivate alone does not need it, OnEmpty
// alone does, and SetTracksInside switches it on regardless. Cache is 1 for a trigger that tracks
// and 2 for one that does not.
TEST_F(trigger_test, OnlyTrackingHandlersMakeATriggerTrack)
{
    struct row
    {
        const char* pName;
        strings Events;
        bool bForce;
        s32 Cache;
    } Rows[] = {
        {"only OnActivate", {"OnActivate"}, false, 2},
        {"only OnActivate, tracking forced", {"OnActivate"}, true, 1},
        {"OnEmpty alone tracks", {"OnEmpty"}, false, 1},
        {"no script", {}, false, 2},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // A file name of its own for each row, from the row number, so that no row can be given
        // the module loaded for another.
        const std::string File = std::string("s") + std::to_string(&R - Rows) + ".qsc";
        trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, R.Events.empty() ? "" : WriteScript(File, R.Events));
        if (R.bForce)
            t->SetTracksInside(TRUE);
        trigtest_mover* a = MakeMover("Ann", {0, 0, 0});
        Step(t, 2);
        EXPECT_EQ(t->GetHandlerCache(), R.Cache);
        EXPECT_EQ(t->IsInside(a->GetGuid()), R.Cache == 1 ? TRUE : FALSE);
        // Removes this row's mover, so the next row's trigger finds no more than the one made for
        // it.
        g_ObjMgr.DestroyObject(a->GetGuid());
    }
}

// Being disabled stops the tracking but not the first-step delivery of OnInit. Activating the
// object afterwards must not deliver it a second time.
TEST_F(trigger_test, ADisabledTriggerStillDeliversOnInitOnItsFirstStep)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnInit", "OnEnter"}));
    t->SetEnabled(FALSE);
    trigtest_mover* a = MakeMover("Ann", {500, 0, 0});
    Step(t);
    EXPECT_EQ(trigtest_Events(), strings{"OnInit"});
    a->Move(vector3(0, 0, 0), FALSE);
    Step(t);
    EXPECT_EQ(trigtest_Events(), strings{"OnInit"}) << "disabled: no tracking";
    t->OnObjectActivate();
    EXPECT_EQ(trigtest_Events(), strings{"OnInit"}) << "once per full reset";
}

TEST_F(trigger_test, PlayerOnlyReportsOnlyThePlayer)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnEnter"}));
    t->SetFlag(TRIGGER_FLAG_PLAYER_ONLY, TRUE);
    t->SetAttrMask(0xFFFFFFFF);
    MakeMover("Ann", {0, 0, 0});
    trigtest_mover* p = MakeMover("Wemble", {500, 0, 0}, PLAYER_GUID);
    Step(t);
    // The first step was taken with the player outside, so this move is an entry and the next step
    // reports it.
    p->Move(vector3(10, 0, 0), FALSE);
    Step(t);
    EXPECT_EQ(trigtest_Events(), strings{"OnEnter Wemble"});
}

// Items are put in one at a time, and the event after the last one tells whether they match the
// activators. With two slots wanting 3 then 4, putting in 4 then 3 fails unless order is
// irrelevant. With a single slot and several activators, any one of them is enough.
TEST_F(trigger_test, ItemSlotsMatchTheirActivators)
{
    const s32 A = 3, B = 4, C = 5;
    struct row
    {
        const char* pName;
        s32 MaxItems;
        bool bOrderIrrelevant, bMult;
        std::vector<s32> Activators, Put;
        const char* pWant; // last event
    } Rows[] = {
        {"B then A, in order", 2, false, false, {A, B}, {B, A}, "OnFailedActivate"},
        {"B then A, order irrelevant", 2, true, false, {A, B}, {B, A}, "OnActivate"},
        {"A then B, in order", 2, false, false, {A, B}, {A, B}, "OnActivate"},
        {"one slot, any of three", 1, false, true, {A, B, C}, {C}, "OnActivate"},
        {"one slot, not among three", 1, false, true, {A, B}, {C}, "OnFailedActivate"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        trigtest_Events().clear();
        const std::string File = std::string("i") + std::to_string(&R - Rows) + ".qsc";
        trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100},
                                 WriteScript(File, {"OnUse", "OnActivate", "OnFailedActivate"}));
        t->SetUsesInven(TRUE);
        // Must come before the activators are set: in the rows without multiple activators it is
        // the slot count that makes room for them.
        t->SetMaxItems(R.MaxItems);
        prop_query Q;
        if (R.bMult)
        {
            Q.SetBool(TRUE);
            ASSERT_TRUE(t->SetProperty("Multiple Items Can Activate", Q));
            // One slot would otherwise go with one activator, so these rows switch on multiple
            // activators and then set how many there are, before the loop below fills them.
            Q.SetInt(static_cast<s32>(R.Activators.size()));
            ASSERT_TRUE(t->SetProperty("Number of Possible Activator Items", Q));
        }
        Q.SetBool(R.bOrderIrrelevant);
        t->SetProperty("Order Does Not Matter", Q);
        for (size_t i = 0; i < R.Activators.size(); i++)
        {
            Q.SetInt(R.Activators[i]);
            ASSERT_TRUE(t->SetProperty(("Item To Activate " + std::to_string(i)).c_str(), Q));
        }
        for (s32 Item : R.Put)
            t->UseItem(Item);
        ASSERT_FALSE(trigtest_Events().empty());
        // The last event is the outcome and the first is the use of the first item. What comes
        // between is not compared.
        EXPECT_EQ(trigtest_Events().back(), R.pWant);
        EXPECT_EQ(trigtest_Events().front(),
                  std::string("OnUse ") + wembleInventory::GetItemName(R.Put[0]));
        // The items are still held after a failed activation as well as after a successful one.
        EXPECT_EQ(t->CountItems(), static_cast<s32>(R.Put.size())) << "items stay in their slots";
    }
}

// Slots 0 and 1 accept item 9 and slot 2 accepts item 10, so 11 fits nowhere, 10 has to skip two
// empty slots, and 9 has a choice of two.
TEST_F(trigger_test, SlotsRefuseItemsOutsideTheirChoicesAndNameHeldItems)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnEject"}));
    t->SetUsesInven(TRUE);
    t->SetMaxItems(3);
    prop_query Q;
    Q.SetInt(1);
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 0\\number of choices", Q)) << "compared in any case";
    Q.SetInt(9);
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 0\\Choice 0", Q));
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 1\\Choice 0", Q));
    Q.SetInt(10);
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 2\\Choice 0", Q));
    t->UseItem(11);
    // A refused item is answered with a sound through the plain play hook, and nothing is stored.
    EXPECT_EQ(trigtest_Sounds(), strings{"play QuestItemFailure"});
    EXPECT_EQ(t->CountItems(), 0);
    t->UseItem(10); // fits only slot 2
    t->UseItem(9);  // slot 0
    EXPECT_EQ(t->GetSlotItem(0), 9);
    // Item 9 went into the first slot that accepts it, so slot 1 stays empty, which is shown as
    // -1.
    EXPECT_EQ(t->GetSlotItem(1), -1);
    EXPECT_EQ(t->GetSlotItem(2), 10);
    // The index counts held items, not slots. Items 9 and 10 sit in slots 0 and 2, so index 1
    // names item 10 and index 2 is past the end and gives an empty string.
    EXPECT_STREQ(t->GetItemName(1), wembleInventory::GetItemName(10)) << "counting held slots only";
    EXPECT_STREQ(t->GetItemName(2), "");
    // A slot number beyond the three slots gives the same -1 as an empty slot.
    EXPECT_EQ(t->GetSlotItem(7), -1);
    g_WembleInventory.SetItemRange(10, 0.0f, 99.0f);
    const f32 Before = g_WembleInventory.GetItemCount(10);
    t->EjectItems();
    EXPECT_EQ(g_WembleInventory.GetItemCount(10), Before + 1.0f);
    EXPECT_EQ(t->CountItems(), 0);
    // One OnEject for the whole call, although two items were given back.
    EXPECT_EQ(trigtest_Events(), strings{"OnEject"});
}

TEST_F(trigger_test, CanActivateByButtonFrontOrItems)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100});
    EXPECT_FALSE(t->CanActivate(vector3(0, 0, 50))) << "neither B button nor items";
    t->SetFlag(TRIGGER_FLAG_USES_B_BUTTON, TRUE);
    // Without the one-directional flag the side does not matter: this is a position the same
    // trigger refuses below.
    EXPECT_TRUE(t->CanActivate(vector3(0, 0, -50)));
    t->SetFlag(TRIGGER_FLAG_ONE_DIRECTIONAL, TRUE);
    // The position must lie strictly in front. Unturned, the front is +z, so z 50 passes, z -50
    // fails, and (80, 0, 0) has a dot product of 0 and fails too. A quarter turn of yaw brings the
    // front round to +x, and the same (80, 0, 0) then passes.
    struct row
    {
        vector3 Pos;
        radian3 Rot;
        qbool bWant;
    } Rows[] = {
        {{0, 0, 50}, {0, 0, 0}, TRUE},
        {{0, 0, -50}, {0, 0, 0}, FALSE},
        {{80, 0, 0}, {0, 0, 0}, FALSE}, // level with the plane: dot product 0
        {{80, 0, 0}, {0, 1.5707964f, 0}, TRUE},
        {{-80, 0, 0}, {0, 1.5707964f, 0}, FALSE},
    };
    for (const row& R : Rows)
    {
        t->SetPlacement(vector3(0, 0, 0), vector3(100, 100, 100), R.Rot);
        EXPECT_EQ(t->CanActivate(R.Pos), R.bWant) << R.Pos.x << " " << R.Pos.z << " yaw " << R.Rot.Yaw;
    }
    t->SetTriggered(TRUE);
    EXPECT_FALSE(t->CanActivate(vector3(0, 0, 50))) << "a spent one-time shot";
    // With the B button off, the item slots are the one way left to activate. The one-directional
    // flag is still set, yet the trigger's own centre is accepted below, so the front test does
    // not apply to items.
    t->SetFlag(TRIGGER_FLAG_USES_B_BUTTON, FALSE);
    t->SetTriggered(FALSE);
    t->SetUsesInven(TRUE);
    t->SetMaxItems(1);
    EXPECT_TRUE(t->CanActivate(vector3(0, 0, 0)));
    prop_query Q;
    // Fills the single slot through the saved-item property, without going through UseItem and its
    // events.
    Q.SetInt(5);
    t->SetProperty("Saved Item 0", Q);
    EXPECT_FALSE(t->CanActivate(vector3(0, 0, 0))) << "full, DisableOnFull";
    t->SetFlag(TRIGGER_FLAG_DISABLE_ON_FULL, FALSE);
    EXPECT_TRUE(t->CanActivate(vector3(0, 0, 0)));
}

// A repeatable trigger's Triggered state lasts long enough for others to read it: set between two
// steps, it is still TRUE after the next one and FALSE after the one following. A one-time shot
// keeps it as the record that it is spent, and a disabled trigger does not clear it.
TEST_F(trigger_test, ARepeatableTriggeredPulseClearsAfterOneMoreStep)
{
    struct row
    {
        const char* pName;
        bool bOneShot, bEnabled;
        qbool bAfterNext, bAfterTwo;
    } Rows[] = {
        {"repeatable", false, true, TRUE, FALSE},
        {"one-time shot keeps it", true, true, TRUE, TRUE},
        {"disabled keeps it", false, false, TRUE, TRUE},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100});
        t->SetOneTimeShot(R.bOneShot);
        t->SetEnabled(R.bEnabled);
        // Gets the special first step out of the way, so that the steps counted below are ordinary
        // ones.
        Step(t); // the first step
        t->SetTriggered(TRUE);
        Step(t); // step k+1: still readable at its end
        EXPECT_EQ(t->WasTriggered(), R.bAfterNext);
        Step(t);
        EXPECT_EQ(t->WasTriggered(), R.bAfterTwo);
    }
}

TEST_F(trigger_test, TimerAndLoopingSound)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnUpdate"}));
    t->StartTimer();
    Step(t, 3);
    // Three steps of 1/30 add up to 0.1 only within float rounding, hence the tolerance.
    EXPECT_NEAR(t->ReadTimer(), 0.1f, 1e-5f);
    // OnUpdate comes once a step here because the timer is running. In the test with two entrants
    // the same handler stays silent while no timer runs and nobody enters.
    EXPECT_EQ(trigtest_Events().size(), 3u);
    t->ResetTimer();
    EXPECT_FALSE(t->IsTimerRunning());
    EXPECT_EQ(t->ReadTimer(), 0.0f);

    // 0 seconds: played for one logic step, released in the next.
    MakeMover("Bell", {300, 0, 0});
    // "bell" finds the mover named "Bell", so the object is looked up without regard to case and
    // the sound is played at a position.
    t->PlayLoopingSound("Chime", "bell", 0.0f);
    EXPECT_EQ(trigtest_Sounds(), strings{"play3d Chime"});
    Step(t);
    EXPECT_EQ(trigtest_Sounds(), (strings{"play3d Chime", "release 8"}));
    // Voice 0 stands for no sound playing.
    EXPECT_EQ(t->GetLoopingVoice(), 0u);
    trigtest_Sounds().clear();
    // No object is called Nobody, so the sound falls back to the plain hook and gets voice 7. No
    // step is taken before the next call, so it is that call, not the elapsed time, that releases
    // it.
    t->PlayLoopingSound("Drone", "Nobody", 0.05f);
    t->PlayLoopingSound(nullptr, "", 0.0f);
    EXPECT_EQ(trigtest_Sounds(), (strings{"play Drone", "release 7"})) << "a null name only stops";
}

// OnPain answers TRUE both times. The attribute mask decides only whether the script hears of it:
// Ann passes the default mask and fails 0x8.
TEST_F(trigger_test, PainReachesTheScriptFromMaskedSources)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript("t.qsc", {"OnPain"}));
    trigtest_mover* a = MakeMover("Ann", {0, 0, 0});
    EXPECT_TRUE(t->OnPain(a->GetGuid(), nullptr, 0, 0, 0, 12, 0, 0));
    EXPECT_EQ(trigtest_Events(), strings{"OnPain Ann"});
    t->SetAttrMask(0x8);
    EXPECT_TRUE(t->OnPain(a->GetGuid(), nullptr, 0, 0, 0, 12, 0, 0));
    EXPECT_EQ(trigtest_Events().size(), 1u) << "not in the attribute mask";
}

// Goes through the level data twice: first from a description to a trigger, then from that
// trigger's own export to a second one, which must agree with the first.
TEST_F(trigger_test, LevelDataRoundTripKeepsFlagsItemsAndTargets)
{
    level_trigger_desc D;
    D.Name = "Door";
    D.Pos = {10, 20, 30};
    D.Half = {50, 60, 70};
    D.UsesInven = true;
    D.OrderIrrelevant = true;
    D.OneTimeShot = false;
    D.MaxItems = 2;
    D.Activators = {3, 4};
    // The second slot has an empty list, which must come back as empty and not pick up the choices
    // of the slot before it.
    D.ValidItems = {{3, 4}, {}};
    D.Targets = {0x1111, 0x2222};
    std::vector<object*> Made = Scene.Load({level_Trigger(0x900, D)});
    ASSERT_EQ(Made.size(), 1u);
    trigger* t = static_cast<trigger*>(Made[0]);
    EXPECT_STREQ(t->GetName(), "Door");
    EXPECT_TRUE(t->UsesInven());
    EXPECT_FALSE(t->IsOneTimeShot());
    EXPECT_TRUE(t->HasFlag(TRIGGER_FLAG_ORDER_IRRELEVANT));
    EXPECT_EQ(t->GetMaxItems(), 2);
    EXPECT_EQ(t->GetActivators(), (std::vector<s32>{3, 4}));
    EXPECT_EQ(t->GetValidChoices(0), (std::vector<s32>{3, 4}));
    EXPECT_TRUE(t->GetValidChoices(1).empty());
    ASSERT_EQ(t->GetTargetCount(), 2);
    EXPECT_EQ(t->GetTarget(1), 0x2222u);
    EXPECT_EQ(t->GetHalfDimensions().y, 60.0f);

    // Exported and read again: the targets come back too.
    const std::string Path = Dir.File("again.bin");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("Trigger", 1);
        // The test writes the guid field itself, ahead of the fields from OnExport. It is 0x901
        // because the first trigger still exists under 0x900.
        Out.AddField("GUID:s", level_GuidText(0x901).c_str());
        t->OnExport(Out);
        // Closed before the same file is opened for reading, so that everything written is in it.
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    // OnImport expects the reader to stand on the trigger's record, so the header and the fields
    // must be read first. The item, valid-item and target blocks that follow are read by OnImport
    // itself.
    ASSERT_TRUE(In.ReadFields());
    trigger* u = Scene.Make<trigger>(TRIGGER_TYPE_ID, 0x901);
    u->OnImport(In);
    EXPECT_EQ(u->GetActivators(), t->GetActivators());
    EXPECT_EQ(u->GetValidChoices(0), t->GetValidChoices(0));
    ASSERT_EQ(u->GetTargetCount(), 2);
    EXPECT_EQ(u->GetTarget(0), 0x1111u);
    // The save-inside bit is masked out on both sides, so it may differ; every other flag must
    // survive the round trip.
    EXPECT_EQ(u->GetFlags() & ~TRIGGER_FLAG_SAVE_INSIDE, t->GetFlags() & ~TRIGGER_FLAG_SAVE_INSIDE);
}

// Counts read from a file can be anything. 100000 slots are cut down to TRIGGER_MAX_ITEMS, and a
// count of -5 gives an empty list of choices; the trigger is still made, and the problem is named
// in the log.
TEST_F(trigger_test, BadCountsInLevelDataAreBounded)
{
    level_trigger_desc D;
    D.UsesInven = true;
    D.MaxItems = 100000;
    D.Activators = {1};
    D.ValidItems = {{1}};
    level_fixture_object O = level_Trigger(0x900, D);
    // The description cannot express a negative count, so the finished table is changed by hand.
    O.Tables[1].Records[0][0].Int = -5; // "Number"
    std::vector<object*> Made = Scene.Load({O});
    ASSERT_EQ(Made.size(), 1u);
    trigger* t = static_cast<trigger*>(Made[0]);
    EXPECT_EQ(t->GetMaxItems(), TRIGGER_MAX_ITEMS);
    EXPECT_TRUE(t->GetValidChoices(0).empty());
    EXPECT_NE(world2scene_Log().find("trigger::OnImport"), std::string::npos);
}

TEST_F(trigger_test, SavePropertiesRebuildTheInsideList)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100});
    t->SetSavesInsideList(TRUE);
    prop_query Q;
    // The count comes first because it makes room for the numbered entries set in the loop.
    Q.SetInt(3);
    ASSERT_TRUE(t->SetProperty("NumLastInside", Q));
    for (s32 i = 0; i < 3; i++)
    {
        prop_query G;
        // No objects exist under these guids. The list keeps them as given, in index order.
        G.SetGuid(0x100 + i);
        ASSERT_TRUE(t->SetProperty(("LastInside" + std::to_string(i)).c_str(), G));
    }
    EXPECT_EQ(t->GetInsideList(), (std::vector<guid>{0x100, 0x101, 0x102}));
    prop_enum List;
    // A global switch, so it is turned off again straight after the enumeration; left on, it would
    // also shorten the lists of later tests.
    prop_SetSavedOnly(TRUE);
    t->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    // Find gives an index, or a negative number when the name is not in the list.
    EXPECT_GE(List.Find("LastInside2"), 0);
    EXPECT_GE(List.Find("Activated"), 0);
    EXPECT_LT(List.Find("Player Only"), 0) << "not kept in save states";
    prop_query Wrong;
    // An integer offered to a boolean property is refused, not converted.
    Wrong.SetInt(1);
    EXPECT_FALSE(t->SetProperty("Enabled", Wrong)) << "a boolean of the wrong kind";
    // Setting the count to 0 is how a saved empty list clears the one in memory.
    Q.SetInt(0);
    t->SetProperty("NumLastInside", Q);
    EXPECT_TRUE(t->GetInsideList().empty());
}
qbool trigtest_LayerActive(s32) { return TRUE; }
qbool trigtest_LayerInactive(s32) { return FALSE; }

// With an active layer OnReset delivers OnInit itself; with an inactive one it holds it back for
// the first step. Either way the later step and the second OnReset must not repeat it.
TEST_F(trigger_test, ResetClearsThePulseRemakesTheSlotsAndDeliversOnInitOncePerFullReset)
{
    struct row
    {
        const char* pName;
        obj_layer_active_fn Layer;
        strings Events;
    } Rows[] = {
        {"layer active", trigtest_LayerActive, {"OnInit"}},
        {"layer inactive: OnInit waits for the first step", trigtest_LayerInactive, {}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        trigtest_Events().clear();
        // The hook is global, so it is set before the trigger is made and removed after the loop.
        obj_SetLayerActiveHook(R.Layer);
        const std::string File = std::string("r") + std::to_string(&R - Rows) + ".qsc";
        trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100}, WriteScript(File, {"OnInit"}));
        t->SetUsesInven(TRUE);
        t->SetMaxItems(2);
        // This line and the next two put the trigger into a state that differs from a fresh one in
        // each respect that OnReset has to undo: a filled slot, Triggered set, and disabled.
        t->UseItem(4);
        t->SetTriggered(TRUE);
        t->SetEnabled(FALSE);
        t->OnReset();
        EXPECT_EQ(trigtest_Events(), R.Events);
        EXPECT_FALSE(t->WasTriggered());
        EXPECT_TRUE(t->IsEnabled());
        EXPECT_EQ(t->CountItems(), 0);
        // The slots are emptied, but their number is kept.
        EXPECT_EQ(t->GetMaxItems(), 2);
        EXPECT_TRUE(t->HasFlag(TRIGGER_FLAG_FIRST_STEP));
        Step(t);
        t->OnReset();
        EXPECT_EQ(trigtest_Events(), strings{"OnInit"}) << "delivered once, by whichever came first";
    }
    obj_SetLayerActiveHook(nullptr);
}

TEST_F(trigger_test, EditorPropertiesOfSlotsAndActivators)
{
    trigger* t = MakeTrigger({0, 0, 0}, {100, 100, 100});
    t->SetUsesInven(TRUE);
    prop_query Q;
    Q.SetInt(500);
    ASSERT_TRUE(t->SetProperty("Number of Items", Q));
    EXPECT_EQ(t->GetMaxItems(), TRIGGER_MAX_ITEMS) << "capped at the item count";
    // The slot count is held to the range from 1 to TRIGGER_MAX_ITEMS, and a value outside it is
    // moved to the nearer end, not refused: 500 becomes the maximum and -3 becomes 1.
    Q.SetInt(-3);
    ASSERT_TRUE(t->SetProperty("Number of Items", Q));
    EXPECT_EQ(t->GetMaxItems(), 1);
    Q.SetInt(3);
    t->SetProperty("Number of Items", Q);
    Q.SetInt(2);
    t->SetProperty("Valid Choices\\Slot 0\\Number of Choices", Q);
    prop_query Name;
    // A choice can be set by item name as well as by number. "Courage" is item 9, and choice 0,
    // never set, stays at 0, which gives {0, 9}.
    Name.SetText(PROP_TYPE_ENUM_BY_NAME, "Courage");
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 0\\Choice 1", Name));
    EXPECT_EQ(t->GetValidChoices(0), (std::vector<s32>{0, 9}));
    Q.SetBool(TRUE);
    // Setting this property to TRUE works as a command: it copies slot 0's choices into slot 2.
    // Nothing is stored, so reading it below gives FALSE.
    ASSERT_TRUE(t->SetProperty("Valid Choices\\Slot 2\\Copy Slot 0", Q));
    EXPECT_EQ(t->GetValidChoices(2), (std::vector<s32>{0, 9}));
    prop_query Out;
    ASSERT_TRUE(t->GetProperty(&Out, "Valid Choices\\Slot 2\\Choice 1"));
    // Choices are read back by name, even one that arrived in the slot through a copy.
    EXPECT_EQ(Out.Kind, PROP_TYPE_ENUM_BY_NAME);
    EXPECT_STREQ(Out.Data.Text, "Courage");
    ASSERT_TRUE(t->GetProperty(&Out, "Valid Choices\\Slot 2\\Copy Slot 0"));
    EXPECT_FALSE(Out.Data.Bool);
    prop_enum List;
    t->EnumerateProperties(List);
    EXPECT_GE(List.Find("Valid Choices\\Slot 2\\Choice 1"), 0);
    EXPECT_GE(List.Find("Order Does Not Matter"), 0);
    // The trigger has three slots here, and the property is offered for a single slot, as in the
    // one-slot rows of ItemSlotsMatchTheirActivators.
    EXPECT_LT(List.Find("Multiple Items Can Activate"), 0) << "only with one slot";
    ASSERT_NE(trigger::GetItemNameList(), nullptr);
    EXPECT_EQ(trigger::GetItemNameList()->GetCount(), TRIGGER_MAX_ITEMS);
}
} // namespace
