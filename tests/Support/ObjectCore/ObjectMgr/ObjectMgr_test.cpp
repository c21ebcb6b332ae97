// Object manager: slots, GUID hash, type loops, deferred destruction, the
// object pass, pain, noise, selection and visibility.
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Quendle/q_files/Implementation/q_memfile.h"
#include "q_file.h"
#include "test_support.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "obj_test_types.h"
#include "q_plus.h"
#include "q_string.h"

#include <gtest/gtest.h>

// Later tests depend on these ids and attribute bits. The object pass runs the ids 18, 28, 53 in
// that order, and the pain, noise and box selection masks are chosen against the bits: 0x50 meets
// the player (0x40) and the NPC (0x10) but not the trigger (0x28).
OBJECT_DESC(s_ObjTestTriggerDesc, 53, "Trigger", objtest_trigger, 0x28, TRUE);
OBJECT_DESC(s_ObjTestPlayerDesc, 18, "Wemble", objtest_player, 0x4000262, TRUE);
OBJECT_DESC(s_ObjTestNpcDesc, 28, "NPC", objtest_npc, 0x4004232, TRUE);
OBJECT_DESC(s_ObjTestMarkerDesc, 24, "Marker", objtest_marker, 0x0, FALSE);
OBJECT_DESC(s_ObjTestCamInfDesc, 60, "CameraInfluence", objtest_camera_influence, 0x8, FALSE);

// One log shared by the test objects, in the order their callbacks ran. Tests compare it as a
// whole, so an extra, lost or misplaced call shows up. objtest_Reset empties it.
std::vector<std::string>& objtest_Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// The GUID in decimal. Tests create objects with small fixed GUIDs so that the entries read as
// "logic 3" or "kill 1".
static std::string objtest_Tag(object* p) { return std::to_string(static_cast<unsigned long long>(p->GetGuid())); }

void objtest_base::OnAdvanceLogic(f32 DeltaTime)
{
    // The call is recorded before anything is destroyed, so an object that destroys itself logs
    // its "logic" entry ahead of its "kill" entry.
    m_LastDelta = DeltaTime;
    m_LogicCalls++;
    objtest_Events().push_back("logic " + objtest_Tag(this));
    // The object may destroy itself: what runs after that is taken first.
    const std::function<void(objtest_base&)> Action = m_LogicAction;
    // Worked out before the destroy call, because afterwards this object may be gone and its
    // members must not be read.
    const bool bDestroysItself = m_DestroyInLogic == GetGuid();
    if (m_DestroyInLogic)
        g_ObjMgr.DestroyObject(m_DestroyInLogic);
    // Skipped after self-destruction, since the action would receive a reference to a dead object.
    // An action may still destroy the object itself; nothing here touches a member after it
    // returns.
    if (Action && !bDestroysItself)
        Action(*this);
}
void objtest_base::OnKill() { objtest_Events().push_back("kill " + objtest_Tag(this)); }
qbool objtest_base::OnPain(guid, const vector3*, f32, f32, f32, s32, s32, s32)
{
    objtest_Events().push_back("pain " + objtest_Tag(this));
    return TRUE;
}
void objtest_base::OnNoise(guid, const vector3*, f32 Radius, s32, f32)
{
    m_LastNoiseRadius = Radius;
    objtest_Events().push_back("noise " + objtest_Tag(this));
}
// Counts the message and gives back an answer the test sets beforehand, which lets a test tell
// "was asked" from "answered".
s32 objtest_base::OnMessage(obj_message*)
{
    m_Messages++;
    return m_MessageAnswer;
}
void objtest_base::OnRotate(const radian3*) { m_RotateCalls++; }

// Stands in for the real clock. It moves on by one at each reset, so guid_Init does not see the
// same time twice in a run.
static s64 s_ObjTestNow = 978328800 + 1000;
static s64 objtest_Clock() { return s_ObjTestNow; }

// Can also be called in the middle of a test, with objects alive. Kill comes first and logs a
// "kill" entry for each object it ends, so the log is cleared last. The clock has to be in place
// and moved on before guid_Init.
void objtest_Reset()
{
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    guid_SetTimeSourceForTests(objtest_Clock);
    s_ObjTestNow++;
    guid_Init();
    objtest_Events().clear();
}

class obj_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override { objtest_Reset(); }
    void TearDown() override
    {
        // The manager is global, and a failed ASSERT can leave a test while deferral is still on.
        // Switching it off here keeps that from reaching the next test.
        g_ObjMgr.SetDeferDestruction(FALSE);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        guid_SetTimeSourceForTests(nullptr);
    }
    // Finds deactivated objects too, and gives null for an unknown GUID. The cast holds only for
    // types derived from objtest_base; the water type further down derives from object directly
    // and is reached through LockObject instead.
    objtest_base* Obj(guid g) { return static_cast<objtest_base*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)); }
    // A GUID of 0 lets the manager pick one.
    guid Make(s32 Type, guid g = 0) { return g_ObjMgr.CreateObject(Type, g); }
    // Collects the active objects of a type in list order. Deactivated ones are not in that list,
    // and a GUID of 0 marks the end of the walk.
    std::vector<guid> LoopAll(s32 Type)
    {
        std::vector<guid> Seen;
        s32 Depth = g_ObjMgr.StartTypeLoop(Type);
        for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
            Seen.push_back(g);
        g_ObjMgr.EndTypeLoop(Depth);
        return Seen;
    }
};

TEST_F(obj_mgr_test, FirstSlotIs3071AndTheTableGrowsBy512)
{
    debug_capture Capture;
    guid First = Make(53, 1);
    EXPECT_EQ(3071, g_ObjMgr.GetSlotFromGuid(First));
    EXPECT_EQ(3072, g_ObjMgr.GetSlotCapacity());
    EXPECT_TRUE(Capture.Contains("Resizing Num Objects To: 3072\n"));
    // Slots 3070 down to 1 follow; slot 0 is never handed out.
    for (u64 i = 2; i <= 3071; i++)
        ASSERT_EQ(static_cast<s32>(3072 - i), g_ObjMgr.GetSlotFromGuid(Make(24, i)));
    // The 3071 objects now fill slots 3071 down to 1. With slot 0 kept back the table is full, yet
    // it has not grown.
    EXPECT_EQ(3072, g_ObjMgr.GetSlotCapacity());
    EXPECT_EQ(nullptr, g_ObjMgr.GetObjectBySlot(0, FALSE));
    // The first object that does not fit makes the table grow to 3072 + 512 = 3584, and handing
    // out starts again from the new top, 3583.
    guid Grown = Make(24, 5000);
    EXPECT_EQ(3584, g_ObjMgr.GetSlotCapacity());
    EXPECT_EQ(3583, g_ObjMgr.GetSlotFromGuid(Grown));
    EXPECT_EQ(3072, g_ObjMgr.GetNumObjects());
    // A freed slot is the next one handed out.
    g_ObjMgr.DestroyObject(First);
    // Slots 3582 and below are still unused here, but the freed 3071 goes first.
    EXPECT_EQ(3071, g_ObjMgr.GetSlotFromGuid(Make(24, 6000)));
}

TEST_F(obj_mgr_test, CreationStopsAtTheSixteenBitSlotLimit)
{
    // One object fewer than OBJ_MAX_SLOTS, because slot 0 is never handed out.
    for (u64 i = 1; i <= static_cast<u64>(OBJ_MAX_SLOTS - 1); i++)
        ASSERT_NE(0u, Make(24, i)) << i;
    EXPECT_EQ(OBJ_MAX_SLOTS, g_ObjMgr.GetSlotCapacity());
    debug_capture Capture;
    // A refused creation answers GUID 0 and leaves the object count as it was.
    EXPECT_EQ(0u, Make(24, 99999));
    EXPECT_TRUE(Capture.Contains("obj_mgr::AllocateSlot"));
    EXPECT_EQ(OBJ_MAX_SLOTS - 1, g_ObjMgr.GetNumObjects());
    // Every slot stays addressable: the highest one is found, freed and used again.
    object* pTop = g_ObjMgr.GetObjectBySlot(OBJ_MAX_SLOTS - 1, TRUE);
    ASSERT_NE(nullptr, pTop);
    ASSERT_NE(nullptr, g_ObjMgr.GetObjectBySlot(1, TRUE));
    EXPECT_EQ(OBJ_MAX_SLOTS - 1, g_ObjMgr.GetSlotFromGuid(pTop->GetGuid()));
    g_ObjMgr.DestroyObject(pTop->GetGuid());
    EXPECT_EQ(OBJ_MAX_SLOTS - 1, g_ObjMgr.GetSlotFromGuid(Make(24, 99999)));
}

TEST_F(obj_mgr_test, GuidCollisionsTakeAFreshGuidExceptForTheActivePlayer)
{
    const guid Fixed = 0xABCABCABCABCABC0ull;
    guid A = Make(53, 0x1234);
    debug_capture Capture;
    // The GUID is taken, so the second object is still created but under another GUID. Callers
    // must use the returned value, not the one they asked for.
    guid B = Make(53, 0x1234);
    EXPECT_NE(0u, B);
    EXPECT_NE(A, B);
    EXPECT_TRUE(Capture.Contains("GUID Collision::SkippingGuid\n"));
    EXPECT_EQ(53, Obj(B)->GetType());

    // With an active player holding the GUID, a second object of another type gets the very same
    // value and no collision is reported.
    guid P = Make(18, Fixed);
    EXPECT_EQ(Fixed, P);
    Capture.Clear();
    EXPECT_EQ(Fixed, Make(53, Fixed));
    EXPECT_FALSE(Capture.Contains("GUID Collision"));

    // A deactivated player no longer shares its GUID.
    objtest_Reset();
    guid P2 = Make(18, Fixed);
    Obj(P2)->OnObjectDeactivate();
    EXPECT_NE(Fixed, Make(53, Fixed));
}

TEST_F(obj_mgr_test, CreationSetsTheRecordAndLookupsRespectActivation)
{
    // The third argument marks the object as coming from the level; without it, as for ByName
    // below, that flag stays clear.
    guid g = g_ObjMgr.CreateObject(53, 77, TRUE);
    object* p = g_ObjMgr.LockObject(g);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(53, p->GetType());
    EXPECT_EQ(0x28u, p->GetAttrBits());
    EXPECT_EQ(OBJECT_FLAG_C_ACTIVE | OBJECT_FLAG_C_FROM_LEVEL, p->GetFlagsC());
    EXPECT_STREQ("Trigger", p->GetTypeName());

    EXPECT_EQ(0u, g_ObjMgr.CreateObject("trigger", 0)); // by name: case-sensitive
    EXPECT_EQ(0u, g_ObjMgr.CreateObject("NoSuchType", 0));
    guid ByName = g_ObjMgr.CreateObject("Trigger", 0);
    EXPECT_EQ(0, g_ObjMgr.LockObject(ByName)->GetFlagsC() & OBJECT_FLAG_C_FROM_LEVEL);
    // Unlike creation by name, the id lookup ignores case. It answers 0 for an unknown name.
    EXPECT_EQ(53, g_ObjMgr.GetTypeIdByName("tRIGGER"));
    EXPECT_EQ(0, g_ObjMgr.GetTypeIdByName("nothing"));

    // Deactivation hides the object from LockObject and the type loop but does not free it: p
    // stays valid, and the type's total remains 2 while its active count drops to 1.
    p->OnObjectDeactivate();
    EXPECT_EQ(nullptr, g_ObjMgr.LockObject(g));
    EXPECT_EQ(p, g_ObjMgr.LockObjectEvenIfDeactivated(g));
    EXPECT_EQ(1, g_ObjMgr.GetTypeInfo(53).ActiveCount);
    EXPECT_EQ(2, g_ObjMgr.GetTypeInfo(53).TotalCount);
    EXPECT_EQ(std::vector<guid>{ByName}, LoopAll(53));
    // Reactivation puts the object at the head of the active list. It now comes before ByName,
    // although it was created first.
    p->OnObjectActivate();
    EXPECT_EQ(p, g_ObjMgr.LockObject(g));
    EXPECT_EQ((std::vector<guid>{g, ByName}), LoopAll(53));

    EXPECT_EQ(nullptr, g_ObjMgr.LockObject(0xDEAD));
    g_ObjMgr.DestroyObject(0xDEAD); // nothing happens
    EXPECT_EQ(2, g_ObjMgr.GetNumObjects());
}

TEST_F(obj_mgr_test, NameLookupStopsAtTheFirstNamesake)
{
    guid First = Make(53, 10);
    guid Second = Make(53, 11);
    Obj(First)->SetName("Door");
    Obj(Second)->SetName("Door");
    // Slots are handed out from the top: the second object sits in the lower slot.
    EXPECT_EQ(Second, g_ObjMgr.GetGuidByName("door"));
    // The search runs upward through the slots and stops at the first matching name, whether
    // active or not. The second object hides the first one, so the lookup fails even though an
    // active "Door" exists.
    Obj(Second)->OnObjectDeactivate();
    EXPECT_EQ(0u, g_ObjMgr.GetGuidByName("DOOR"));
    EXPECT_EQ(Second, g_ObjMgr.GetGuidByNameEvenIfDeactivated("Door"));
    EXPECT_EQ(nullptr, g_ObjMgr.LockObjectByName("Door"));
    EXPECT_EQ(0u, g_ObjMgr.GetGuidByName(""));
    // FindNextOfType searches upward from Slot and leaves the found slot in it, so the caller
    // steps past it by hand before asking again. Deactivated objects are found too, as the second
    // one is here.
    s32 Slot = 0;
    EXPECT_EQ(Obj(Second), g_ObjMgr.FindNextOfType(&Slot, 53));
    Slot++;
    EXPECT_EQ(Obj(First), g_ObjMgr.FindNextOfType(&Slot, 53));
    Slot++;
    EXPECT_EQ(nullptr, g_ObjMgr.FindNextOfType(&Slot, 53));
}

TEST_F(obj_mgr_test, TypeLoopsSurviveDestructionAndDeactivation)
{
    std::vector<guid> All;
    for (u64 i = 1; i <= 5; i++)
        All.push_back(Make(53, i));
    // Active lists are newest first: 5 4 3 2 1.
    struct row
    {
        const char* pName;
        s32 Offset; // object removed relative to the one just returned: 0 itself, 1 the next
        bool bDestroy;
        std::vector<u64> Expected;
    } Rows[] = {
        {"destroy the returned object", 0, true, {5, 4, 3, 2, 1}},
        {"destroy the next object", 1, true, {5, 3, 1}},
        {"deactivate the next object", 1, false, {5, 3, 1}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        objtest_Reset();
        for (u64 i = 1; i <= 5; i++)
            Make(53, i);
        std::vector<guid> Seen;
        s32 Depth = g_ObjMgr.StartTypeLoop(53);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            guid g = g_ObjMgr.GetObjectBySlot(Slot, TRUE)->GetGuid();
            Seen.push_back(g);
            // GUIDs were given in creation order and the list runs from 5 to 1, so the next object
            // is g - 1. Removing the next one each time gives 5 (4 goes), 3 (2 goes), 1. For
            // object 1 that leaves 0, meaning no victim.
            guid Victim = g - R.Offset;
            if (Victim == 0 || !g_ObjMgr.LockObject(Victim))
                continue;
            // Either way the object leaves the active list while a loop stands in it, so the
            // manager has to keep the loop's cursor off the removed entry.
            if (R.bDestroy)
                g_ObjMgr.DestroyObject(Victim);
            else
                g_ObjMgr.LockObject(Victim)->OnObjectDeactivate();
        }
        g_ObjMgr.EndTypeLoop(Depth);
        EXPECT_EQ(std::vector<guid>(R.Expected.begin(), R.Expected.end()), Seen);
        // -1 means no loop is open. A loop left unended would shift the depth of later ones.
        EXPECT_EQ(-1, g_ObjMgr.GetTypeLoopDepth());
    }
}

TEST_F(obj_mgr_test, NestedLoopsAndTypeListsKeepTheirCursors)
{
    Make(53, 1);
    Make(53, 2);
    Make(28, 3);
    qarray<s32> Types;
    Types.Append(28);
    Types.Append(24); // no objects
    Types.Append(53);
    std::vector<guid> Outer;
    s32 Count = 0;
    // The types are walked in the order of the list, not by id: the single object of type 28 comes
    // first, type 24 adds nothing, then type 53 follows newest first.
    s32 D0 = g_ObjMgr.StartTypeLoop(Types);
    for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
    {
        Outer.push_back(g);
        // The inner loop destroys the object the outer cursor stands on (1 after 2).
        s32 D1 = g_ObjMgr.StartTypeLoop(53);
        // GetNextGuidInTypeLoop takes no depth and serves the innermost open loop, so the inner
        // loop must be ended before the outer one can go on.
        EXPECT_EQ(1, D1);
        for (guid h = g_ObjMgr.GetNextGuidInTypeLoop(); h; h = g_ObjMgr.GetNextGuidInTypeLoop())
        {
            Count++;
            // The inner loop sees 2 and 1 for each of the two outer objects, since 1 is destroyed
            // only after it was returned; hence a count of 4. The outer loop then finds nothing
            // after 2.
            if (g == 2 && h == 1)
                g_ObjMgr.DestroyObject(1);
        }
        g_ObjMgr.EndTypeLoop(D1);
    }
    g_ObjMgr.EndTypeLoop(D0);
    EXPECT_EQ((std::vector<guid>{3, 2}), Outer);
    EXPECT_EQ(4, Count);
}

TEST_F(obj_mgr_test, SeventeenthNestedLoopIsRefusedWithoutDisturbingTheOthers)
{
    Make(53, 1);
    Make(53, 2);
    s32 Depths[OBJ_MAX_LOOP_DEPTH];
    for (s32 i = 0; i < OBJ_MAX_LOOP_DEPTH; i++)
        Depths[i] = g_ObjMgr.StartTypeLoop(53);
    // Depths count from 0, so sixteen open loops end at 15.
    EXPECT_EQ(15, Depths[15]);
    EXPECT_EQ(2u, g_ObjMgr.GetNextGuidInTypeLoop()); // innermost loop: first object
    debug_capture Capture;
    s32 Refused = g_ObjMgr.StartTypeLoop(53);
    EXPECT_EQ(-1, Refused);
    EXPECT_TRUE(Capture.Contains("nested type loops"));
    EXPECT_EQ(-1, g_ObjMgr.GetNextInTypeLoop()); // the refused loop yields nothing
    // A refused loop needs its EndTypeLoop as well. Until then the next-calls answer for the
    // refused loop, and the sixteenth cannot go on.
    g_ObjMgr.EndTypeLoop(Refused);
    EXPECT_EQ(1u, g_ObjMgr.GetNextGuidInTypeLoop()); // the 16th loop goes on where it was
    EXPECT_EQ(0u, g_ObjMgr.GetNextGuidInTypeLoop());
    // Loops are closed from the innermost outwards, as nested code would do it.
    for (s32 i = OBJ_MAX_LOOP_DEPTH - 1; i >= 0; i--)
        g_ObjMgr.EndTypeLoop(Depths[i]);
    EXPECT_EQ(-1, g_ObjMgr.GetTypeLoopDepth());
}

TEST_F(obj_mgr_test, DestructionWhileRenderingWaitsForTheObjectsLogicCall)
{
    guid Trigger = Make(53, 1);
    guid Marker = Make(24, 2); // a type without logic
    // While deferral is on, DestroyObject only marks the object: lookups still find it and OnKill
    // has not run.
    g_ObjMgr.SetDeferDestruction(TRUE);
    g_ObjMgr.DestroyObject(Trigger);
    g_ObjMgr.DestroyObject(Marker);
    ASSERT_NE(nullptr, g_ObjMgr.LockObject(Trigger));
    EXPECT_TRUE(Obj(Trigger)->IsMarkedForDestroy());
    EXPECT_TRUE(objtest_Events().empty());
    g_ObjMgr.SetDeferDestruction(FALSE);

    // A marked object gets one more logic call before it is destroyed, which is why "logic 1"
    // precedes "kill 1".
    g_ObjMgr.AdvanceLogic(0.033f);
    EXPECT_EQ(nullptr, g_ObjMgr.LockObjectEvenIfDeactivated(Trigger));
    EXPECT_EQ((std::vector<std::string>{"logic 1", "kill 1"}), objtest_Events());
    // Without logic the marker stays marked until destroyed outside rendering.
    ASSERT_NE(nullptr, g_ObjMgr.LockObject(Marker));
    EXPECT_TRUE(Obj(Marker)->IsMarkedForDestroy());
    // With deferral off, destroying works at once, also for an object that already carries the
    // mark.
    g_ObjMgr.DestroyObject(Marker);
    EXPECT_EQ(nullptr, g_ObjMgr.LockObjectEvenIfDeactivated(Marker));
}

TEST_F(obj_mgr_test, ObjectPassRunsTypesInOrderWithTheirTimeScale)
{
    // Created out of type order on purpose: the pass goes by type id, so the player (18) runs
    // before the trigger (53) that was made first.
    guid T = Make(53, 1);
    guid N = Make(28, 2);
    guid P = Make(18, 3);
    guid Off = Make(53, 4);
    Obj(Off)->SetLogicOff(TRUE);
    g_ObjMgr.SetLogicTimeScale(53, 0.5f);
    g_ObjMgr.SetLogicTimeScale(60, 0.25f);        // camera type: needs the third argument
    EXPECT_EQ(1.0f, g_ObjMgr.GetLogicTimeScale(60));
    g_ObjMgr.SetLogicTimeScale(60, 0.25f, TRUE);
    EXPECT_EQ(0.25f, g_ObjMgr.GetLogicTimeScale(60));
    // An object that destroys another during its logic call.
    Obj(P)->m_DestroyInLogic = N;

    g_ObjMgr.AdvanceLogic(0.1f);
    // The player's call destroys the NPC before type 28 has its turn, so no "logic 2" appears.
    // Object 4 is missing because its logic is off.
    EXPECT_EQ((std::vector<std::string>{"logic 3", "kill 2", "logic 1"}), objtest_Events());
    // The trigger's scale of 0.5 turns 0.1 into 0.05. The player's type has no scale set and gets
    // the full step, and the manager reports the unscaled duration.
    EXPECT_FLOAT_EQ(0.05f, Obj(T)->m_LastDelta);
    EXPECT_FLOAT_EQ(0.1f, Obj(P)->m_LastDelta);
    EXPECT_EQ(0, Obj(Off)->m_LogicCalls);
    EXPECT_FLOAT_EQ(0.1f, g_ObjMgr.GetStepDuration());
}

// A step that destroys an object of its own type, after a pass that saw the
// list whole: the pass skips what is gone and steps the rest once each, in
// list order (newest first), and so does the pass after.
TEST_F(obj_mgr_test, ObjectPassFollowsItsTypesListChangedByAStep)
{
    struct pass_case
    {
        // Pass is the log of the step in which the destroyer acts, Next that of the step after it.
        guid Destroyer, Victim;
        std::vector<std::string> Pass, Next;
    };
    const pass_case Cases[] = {
        {3, 1, {"logic 3", "kill 1", "logic 2"}, {"logic 3", "logic 2"}},              // a later object
        {2, 3, {"logic 3", "logic 2", "kill 3", "logic 1"}, {"logic 2", "logic 1"}},   // an earlier one
        {2, 2, {"logic 3", "logic 2", "kill 2", "logic 1"}, {"logic 3", "logic 1"}},   // itself
        {1, 2, {"logic 3", "logic 2", "logic 1", "kill 2"}, {"logic 3", "logic 1"}},   // from the last step
    };
    for (const pass_case& C : Cases)
    {
        SCOPED_TRACE("object " + std::to_string(C.Destroyer) + " destroys " + std::to_string(C.Victim));
        for (guid g = 1; g <= 3; g++)
            Make(53, g);
        // An undisturbed pass comes first, so the destruction hits a list the pass has already
        // walked once.
        g_ObjMgr.AdvanceLogic(0.033f);
        EXPECT_EQ((std::vector<std::string>{"logic 3", "logic 2", "logic 1"}), objtest_Events());
        objtest_Events().clear();
        Obj(C.Destroyer)->m_DestroyInLogic = C.Victim;
        g_ObjMgr.AdvanceLogic(0.033f);
        EXPECT_EQ(C.Pass, objtest_Events());
        objtest_Events().clear();
        // The destroyer may be the victim, as in the third case. Then there is nothing left to
        // reset, and Obj would return null.
        if (g_ObjMgr.LockObject(C.Destroyer))
            Obj(C.Destroyer)->m_DestroyInLogic = 0;
        g_ObjMgr.AdvanceLogic(0.033f);
        EXPECT_EQ(C.Next, objtest_Events());
        // Frees the GUIDs 1 to 3 and empties the log for the next case; the first case relies on
        // SetUp for this.
        objtest_Reset();
    }
}

// The object pass against a plain walk of the type loop that applies the
// pass's rules one object at a time (skip logic-off objects, call, destroy
// the object when its call left it marked): steps that change the list, mark
// objects, switch logic off, nest loops or defer destruction give the same
// calls, kills and surviving objects in the same order, over two passes.
namespace
{
// Serves as the yardstick for AdvanceLogic. It handles a single type and applies no time scale,
// which is enough because the comparison uses type 53 alone, with no scale set.
void objtest_ReferencePass(s32 Type, f32 DeltaTime)
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (p->IsLogicOff())
            continue;
        // Taken before the call, because the step may destroy the object and p must not be read
        // after that.
        const guid G = p->GetGuid();
        p->OnAdvanceLogic(DeltaTime);
        // The lookup comes first and guards the read through p: for a destroyed object it no
        // longer yields p, so the mark is not examined. A live object that was marked, by itself
        // or by an earlier step, is destroyed here, after its call.
        if (g_ObjMgr.LockObjectEvenIfDeactivated(G) == p && p->IsMarkedForDestroy())
            g_ObjMgr.DestroyObject(G);
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

// Does the work of the fixture's Obj for the actions below, which are lambdas without captures and
// cannot call a member of the test.
objtest_base* objtest_Find(guid G)
{
    return static_cast<objtest_base*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
}

// Actions of object 1 to 6 (type 53, made in that order: the list runs 6 to 1).
struct pass_change_case
{
    const char* pName;
    // Runs in the logic call of each of the six objects, with Self telling which one it is. Made
    // counts the objects created in the run, so that each gets its own GUID: 100, then 101.
    std::function<void(guid Self, objtest_base& Obj, s32& Made)> Action;
};
} // namespace

TEST_F(obj_mgr_test, ObjectPassMatchesAPlainLoopWalkWhateverTheStepsDo)
{
    const pass_change_case Cases[] = {
        {"nothing", [](guid, objtest_base&, s32&) {}},
        {"4 makes an object of its type",
         [](guid Self, objtest_base&, s32& Made) {
             // Object 4 acts in both passes, so two objects are added. They have no action of
             // their own and only log their calls.
             if (Self == 4)
                 g_ObjMgr.CreateObject(53, static_cast<guid>(100 + Made++));
         }},
        {"3 destroys itself and makes another in its slot",
         [](guid Self, objtest_base&, s32& Made) {
             if (Self == 3)
             {
                 // The freed slot is the next one handed out, so the new object lands where 3
                 // stood. Obj is dead from here on; only Self and Made may be used.
                 g_ObjMgr.DestroyObject(Self);
                 g_ObjMgr.CreateObject(53, static_cast<guid>(100 + Made++));
             }
         }},
        {"3 marks itself, 5 marks 2 and 2 marks 6",
         [](guid Self, objtest_base& Obj, s32&) {
             // 3 goes right after its own call. 2 is marked ahead of its turn, still gets its call
             // and then goes. 6 has already been stepped when 2 marks it, so it lives until its
             // call in the second pass.
             if (Self == 3)
                 Obj.MarkForDestroy();
             if (Self == 5 && objtest_Find(2))
                 objtest_Find(2)->MarkForDestroy();
             if (Self == 2 && objtest_Find(6))
                 objtest_Find(6)->MarkForDestroy();
         }},
        {"4 switches itself off, 5 deactivates 3",
         [](guid Self, objtest_base& Obj, s32&) {
             // 4 leaves the active list during its own call, while 3 leaves before its turn and is
             // not stepped at all.
             if (Self == 4)
                 Obj.OnObjectDeactivate();
             if (Self == 5 && objtest_Find(3))
                 objtest_Find(3)->OnObjectDeactivate();
         }},
        {"5 sets 4's logic off, 2 sets it on again",
         [](guid Self, objtest_base&, s32&) {
             // 5 comes before 4 and 2 after it, so 4 is off whenever its turn comes and gets no
             // call in either pass.
             if (Self == 5)
                 objtest_Find(4)->SetLogicOff(TRUE);
             if (Self == 2)
                 objtest_Find(4)->SetLogicOff(FALSE);
         }},
        {"4 walks its type in a loop of its own and destroys 3 and 2 from it",
         [](guid Self, objtest_base&, s32&) {
             if (Self != 4)
                 return;
             // A loop opened inside the pass. It removes the two objects right behind 4, and the
             // pass must still find its way to 1.
             const s32 Depth = g_ObjMgr.StartTypeLoop(53);
             for (guid G = g_ObjMgr.GetNextGuidInTypeLoop(); G; G = g_ObjMgr.GetNextGuidInTypeLoop())
                 if (G == 3 || G == 2)
                     g_ObjMgr.DestroyObject(G);
             g_ObjMgr.EndTypeLoop(Depth);
         }},
        {"5 destroys 2 while destruction waits, 2 destroys 1 the same way",
         [](guid Self, objtest_base&, s32&) {
             if (Self == 5 || Self == 2)
             {
                 // Deferral is on only around this call, so 2 is marked, not destroyed. It still
                 // takes its step, marks 1 in the same way and is then destroyed; 1 follows
                 // likewise.
                 g_ObjMgr.SetDeferDestruction(TRUE);
                 g_ObjMgr.DestroyObject(Self == 5 ? 2 : 1);
                 g_ObjMgr.SetDeferDestruction(FALSE);
             }
         }},
        {"6 destroys every other object, the last one made first",
         [](guid Self, objtest_base&, s32&) {
             // 6 is at the head of the list, so everything behind the pass's present position
             // disappears during its first step.
             if (Self == 6)
                 for (guid G = 1; G <= 5; G++)
                     g_ObjMgr.DestroyObject(G);
         }},
    };
    for (const pass_change_case& C : Cases)
    {
        SCOPED_TRACE(C.pName);
        std::vector<std::string> Runs[2];
        for (s32 Way = 0; Way < 2; Way++)
        {
            // Both ways start from the same six objects and an empty log, so any difference comes
            // from the pass itself.
            objtest_Reset();
            s32 Made = 0;
            for (guid G = 1; G <= 6; G++)
            {
                Make(53, G);
                // Made and C are captured by reference. That holds because the action runs only in
                // logic calls, and none takes place after the two passes below.
                Obj(G)->m_LogicAction = [&C, G, &Made](objtest_base& O) { C.Action(G, O, Made); };
            }
            for (s32 Pass = 0; Pass < 2; Pass++)
            {
                if (Way == 0)
                    g_ObjMgr.AdvanceLogic(0.033f);
                else
                    objtest_ReferencePass(53, 0.033f);
                // Separates the passes, so that a call slipping from one into the other makes the
                // logs differ.
                objtest_Events().push_back("--");
            }
            Runs[Way] = objtest_Events();
            // The survivors are added in list order, which also compares the list the passes left
            // behind. Deactivated objects are not listed.
            for (guid G : LoopAll(53))
                Runs[Way].push_back("alive " + std::to_string(static_cast<unsigned long long>(G)));
        }
        EXPECT_EQ(Runs[1], Runs[0]);
        // The two separators are there in any case; more than two entries proves that something
        // ran and that equal logs are not just empty ones.
        EXPECT_GT(Runs[0].size(), 2u);
    }
}

TEST_F(obj_mgr_test, PainAndNoiseReachObjectsByBoxAndMask)
{
    guid Source = Make(28, 1);
    guid Near = Make(28, 2);
    guid Far = Make(28, 3);
    guid Trigger = Make(53, 4); // attributes 0x28
    guid Player = Make(18, 5);
    Obj(Near)->Move(vector3(1000, 0, 0), TRUE);
    Obj(Far)->Move(vector3(2000, 0, 0), TRUE);
    Obj(Player)->Move(vector3(10, 0, 0), TRUE);
    // Pain and noise find their objects through the spatial database, so the new positions must be
    // entered there first.
    for (guid g : {Source, Near, Far, Trigger, Player})
        Obj(g)->UpdateSpatialDBase();
    vector3 At(0, 0, 0);

    // Radius 1500: the cube reaches Near (1000 - 1 .. 1000 + 1) but not Far.
    objtest_Events().clear();
    // Mask 0x50 meets the NPC's 0x10 and the player's 0x40, while the trigger's 0x28 shares no
    // bit. The source stands at the centre and matches too, but is left out.
    EXPECT_TRUE(g_ObjMgr.ApplyPain(Source, &At, 1500, 1, 2, 3, 0x50, 4, 0, 5));
    std::vector<std::string> E = objtest_Events();
    // Sorted because the order in which objects are reached is not part of what is checked.
    std::sort(E.begin(), E.end());
    EXPECT_EQ((std::vector<std::string>{"pain 2", "pain 5"}), E);

    objtest_Events().clear();
    EXPECT_TRUE(g_ObjMgr.ApplyPain(Source, &At, 1500, 1, 2, 3, 0x50, 4, 18, 5)); // players excluded
    EXPECT_EQ((std::vector<std::string>{"pain 2"}), objtest_Events());
    objtest_Events().clear();
    // The answer is false when nobody was reached.
    EXPECT_FALSE(g_ObjMgr.ApplyPain(Source, &At, 1500, 1, 2, 3, 0x1, 4, 0, 5)); // no attribute in common
    EXPECT_TRUE(objtest_Events().empty());

    // Noise: 5000 is treated as 1500, and 0x4000 joins the mask (the trigger has neither).
    objtest_Events().clear();
    // Far stands at 2000, inside the requested 5000 but outside the 1500 actually used. The given
    // mask is 0, so only the added 0x4000 counts; the NPC type has that bit, the player does not.
    EXPECT_TRUE(g_ObjMgr.ApplyNoise(Source, &At, 5000, 1, 0x0, 2));
    E = objtest_Events();
    std::sort(E.begin(), E.end());
    EXPECT_EQ((std::vector<std::string>{"noise 2"}), E);
    EXPECT_FLOAT_EQ(1500.0f, Obj(Near)->m_LastNoiseRadius);
    // A deactivated object has left the spatial database.
    Obj(Near)->OnObjectDeactivate();
    EXPECT_FALSE(g_ObjMgr.ApplyNoise(Source, &At, 5000, 1, 0x0, 2));
}

TEST_F(obj_mgr_test, BoxSelectionReturnsASetOrMinusOne)
{
    // Selection sets need their own start and end; the fixture does not provide them.
    selset_Init();
    guid A = Make(28, 1);
    guid B = Make(53, 2);
    Obj(B)->Move(vector3(50000, 0, 0), TRUE);
    Obj(A)->UpdateSpatialDBase();
    Obj(B)->UpdateSpatialDBase();
    bbox Small(vector3(-10, -10, -10), vector3(10, 10, 10));
    bbox Large(vector3(-100000, -100000, -100000), vector3(100000, 100000, 100000));
    struct row
    {
        const char* pName;
        u32 Mask;
        bbox Box;
        s32 Count; // 0: -1 expected
    } Rows[] = {
        {"small box through the cells", 0x10, Small, 1},
        {"small box, no attribute in common", 0x100, Small, 0},
        {"large box scans the slots", 0x28 | 0x10, Large, 2},
        {"nothing inside", 0x10, bbox(vector3(500, 500, 500), vector3(600, 600, 600)), 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        s32 Before = selset_GetHeadersInUse();
        // A non-negative result is a set that the caller owns and has to free, as done at the end
        // of the loop.
        s32 Set = g_ObjMgr.SelectBBox(R.Mask, R.Box);
        if (R.Count == 0)
        {
            EXPECT_EQ(-1, Set);
            // An empty selection must not leave a set header behind, since the caller gets no
            // handle to free it with.
            EXPECT_EQ(Before, selset_GetHeadersInUse());
            continue;
        }
        ASSERT_GE(Set, 0);
        EXPECT_EQ(R.Count, selset_GetCount(Set));
        EXPECT_TRUE(selset_Contains(Set, A));
        selset_Free(Set);
    }
    selset_Kill();
}

TEST_F(obj_mgr_test, MessagesGoToActiveObjectsOnly)
{
    guid A = Make(53, 1);
    guid B = Make(28, 2);
    guid C = Make(53, 3);
    // Only A answers with something other than 0, so the results below show whose answer was
    // passed on.
    Obj(A)->m_MessageAnswer = 1;
    EXPECT_EQ(1, g_ObjMgr.SendMessage(A, nullptr));
    EXPECT_EQ(0, g_ObjMgr.SendMessage(0x999, nullptr));
    qarray<s32> Types;
    Types.Append(28);
    Types.Append(53);
    EXPECT_TRUE(g_ObjMgr.SendMessageToTypes(Types, nullptr));
    EXPECT_EQ(1, Obj(B)->m_Messages);
    EXPECT_EQ(1, Obj(C)->m_Messages); // asked even though A answered
    // B and C are still asked in the second round, but with A inactive nobody gives an answer, so
    // the result turns false.
    Obj(A)->OnObjectDeactivate();
    EXPECT_EQ(0, g_ObjMgr.SendMessage(A, nullptr));
    EXPECT_FALSE(g_ObjMgr.SendMessageToTypes(Types, nullptr));
}

TEST_F(obj_mgr_test, VisibilityListsEachOrdinaryObjectOncePerSolve)
{
    guid A = Make(53, 1);
    guid B = Make(53, 2);
    guid C = Make(28, 3);
    for (guid g : {A, B, C})
        Obj(g)->UpdateSpatialDBase();
    view View;
    g_ObjMgr.SolveVisibleObjects(View);
    EXPECT_EQ(3, g_ObjMgr.GetNumVisible());
    EXPECT_EQ(2, g_ObjMgr.GetVisibleCount(53));
    std::vector<guid> Listed;
    // The visible objects of a type form a chain running from one object to the next, walked here
    // to check it against the count.
    for (object* p = g_ObjMgr.GetVisibleHead(53); p; p = obj_mgr::GetNextVisible(p))
        Listed.push_back(p->GetGuid());
    EXPECT_EQ(2u, Listed.size());

    // The sequence wraps to 0: every stamp is reset and objects are listed again.
    g_ObjMgr.SetVisSequence(0xFFFF);
    debug_capture Capture;
    g_ObjMgr.SolveVisibleObjects(View);
    EXPECT_TRUE(Capture.Contains("Cleared m_VisSequence"));
    EXPECT_EQ(3, g_ObjMgr.GetNumVisible());

    // The next solve leaves a deactivated object out.
    Obj(C)->OnObjectDeactivate();
    g_ObjMgr.SolveVisibleObjects(View);
    EXPECT_EQ(0, g_ObjMgr.GetVisibleCount(28));
}

TEST_F(obj_mgr_test, KillDestroysEveryObjectThroughOnKill)
{
    Make(53, 1);
    Make(28, 2);
    // TearDown calls Kill once more on the emptied manager, so Kill has to bear a second call.
    g_ObjMgr.Kill();
    std::vector<std::string> E = objtest_Events();
    std::sort(E.begin(), E.end());
    EXPECT_EQ((std::vector<std::string>{"kill 1", "kill 2"}), E);
    EXPECT_EQ(0, g_ObjMgr.GetNumObjects());
    // The slot table is released too, not just emptied.
    EXPECT_EQ(0, g_ObjMgr.GetSlotCapacity());
}

TEST_F(obj_mgr_test, TypeListsAndMemoryStats)
{
    qarray<qstring> Names;
    qarray<s32> Ids;
    g_ObjMgr.GetTypeChoiceList(Names, Ids);
    // The choice list has one entry per type id, so an id serves as its index; entry 0 stands for
    // no type.
    ASSERT_EQ(OBJ_TYPE_COUNT, Names.GetCount());
    EXPECT_STREQ("Invalid Type", Names[0].Get());
    EXPECT_STREQ("Wemble", Names[18].Get());
    qarray<qstring> Registered;
    qarray<s32> RegisteredIds;
    g_ObjMgr.GetTypeNameList(Registered, RegisteredIds);
    // This list holds registered types only. The count is a lower bound because further types in
    // the program add to it.
    ASSERT_GE(RegisteredIds.GetCount(), 5);
    EXPECT_EQ(18, RegisteredIds[0]);

    Make(53, 1);
    Make(53, 2);
    debug_capture Capture;
    g_ObjMgr.DumpMemoryStats();
    // Columns here are name, class size, count, their product and load memory.
    std::string Expect = qfs("%15s %15i %15i %15i %15i\n", "Trigger", static_cast<s32>(sizeof(objtest_trigger)), 2,
                             2 * static_cast<s32>(sizeof(objtest_trigger)), 0).operator const char*();
    EXPECT_TRUE(Capture.Contains(Expect)) << Capture.Get();
    EXPECT_TRUE(Capture.Contains("\nMemoryStats\n" + std::string(71, '=') + "\n"));
}

// Needs no fixture, because types are registered when their descriptors are constructed, not by
// the manager's Init.
TEST(object_desc_registry, DuplicateIdsAreRefused)
{
    debug_capture Capture;
    // The earlier registration stays in force: id 53 keeps its name.
    object_desc Dup(53, "OtherTrigger", nullptr, 0, 0, FALSE);
    EXPECT_TRUE(Capture.Contains("already registered"));
    EXPECT_STREQ("Trigger", g_ObjMgr.GetTypeName(53));
    object_desc Outside(70, "Outside", nullptr, 0, 0, FALSE);
    EXPECT_EQ(nullptr, g_ObjMgr.GetTypeName(70));
    Capture.Clear();
    // A name may not be used twice either, even under a free id. The message tells which id holds
    // it.
    object_desc SameName(2, "Trigger", nullptr, 0, 0, FALSE);
    EXPECT_TRUE(Capture.Contains("already registered with id 53"));
    EXPECT_EQ(nullptr, g_ObjMgr.GetTypeName(2));
}

// A still water body (type 38) whose surface is the top of its box, reached
// through the water hooks as the real water type installs them.
class objtest_water : public object
{
};
OBJECT_DESC(s_ObjTestWaterDesc, 38, "Water", objtest_water, 0x40008, TRUE);
static qbool objtest_InWater(object* p, const vector3& P) { return p->GetBBox().Contains(P); }
// Depth is measured from the top of the box down to the point: with the surface at 0, a point at
// -50 is 50 deep. Outside the box it is 0.
static f32 objtest_Depth(object* p, const vector3& P) { return p->GetBBox().Contains(P) ? p->GetBBox().Max.y - P.y : 0.0f; }
static void objtest_Splash(object*, const vector3&, const vector3&, s32, f32, f32, f32) {}
static const obj_water_hooks s_ObjTestWaterHooks = {objtest_InWater, objtest_Depth, objtest_Splash, nullptr};

TEST_F(obj_mgr_test, MoversFindTheWaterTheyAreIn)
{
    obj_SetWaterHooks(&s_ObjTestWaterHooks);
    guid W = Make(38, 100);
    // The box is set through the object's property, giving a surface at height 0 and sides at 100
    // in x and z.
    prop_query Q;
    Q.SetBBox(bbox(vector3(-100, -100, -100), vector3(100, 0, 100)));
    ASSERT_TRUE(g_ObjMgr.LockObject(W)->SetProperty("LocalBBox", Q));

    guid Npc = Make(28, 1);     // splashes (attribute 0x4000000), box height 2
    guid Trigger = Make(53, 2); // never splashes
    struct row
    {
        const char* pName;
        vector3 To;
        u8 NpcFlags; // C 0x08 in water, 0x40 submerged
    } Rows[] = {
        {"above the surface", vector3(0, 50, 0), 0},
        {"wading: depth 1 within the box height", vector3(0, -1, 0), OBJECT_FLAG_C_IN_WATER},
        // Deeper than the box height and not above the box's top coordinate (-49).
        {"submerged", vector3(0, -50, 0), OBJECT_FLAG_C_IN_WATER | OBJECT_FLAG_C_SUBMERGED},
        {"outside the water sideways: the flag is cleared", vector3(500, -50, 0), 0},
    };
    // The order of the rows matters: the last one moves the NPC out of the water straight after it
    // was submerged, so both flags have to be cleared.
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Obj(Npc)->Move(R.To, FALSE);
        Obj(Trigger)->Move(R.To, FALSE);
        // The flags are read right after Move, with no call to FindWater, so Move must bring them
        // up to date. At -1 the depth of 1 is below the box height of 2; at -50 it is well above
        // it.
        EXPECT_EQ(R.NpcFlags, Obj(Npc)->GetFlagsC() & (OBJECT_FLAG_C_IN_WATER | OBJECT_FLAG_C_SUBMERGED));
        EXPECT_EQ(0, Obj(Trigger)->GetFlagsC() & (OBJECT_FLAG_C_IN_WATER | OBJECT_FLAG_C_SUBMERGED));
    }
    // FindWater itself answers the body the object is in (0 outside, clearing the flag).
    Obj(Npc)->Move(vector3(0, -1, 0), FALSE);
    EXPECT_EQ(W, Obj(Npc)->FindWater());
    Obj(Npc)->Move(vector3(500, 0, 0), FALSE);
    EXPECT_EQ(0u, Obj(Npc)->FindWater());
    EXPECT_EQ(0, Obj(Npc)->GetFlagsC() & OBJECT_FLAG_C_IN_WATER);
    // The hooks are global; they are taken out so that later tests run without water.
    obj_SetWaterHooks(nullptr);
}

TEST_F(obj_mgr_test, StatisticsLines)
{
    Make(53, 1);
    Make(53, 2);
    // Tells the two counts apart: the total below still says 2, while the Trigger line says 1.
    Obj(2)->OnObjectDeactivate();
    {
        print_capture Print;
        debug_capture Capture; // frame 0 is a multiple of 60: the lines go to the debug output too
        g_ObjMgr.DisplayStats();
        EXPECT_NE(std::string::npos, Print.XY.find("0,20:* OBJECT MANAGER *|0,21:Total Num Objects 2|"));
        EXPECT_NE(std::string::npos, Print.XY.find("  1  0.0 (  0,  0,  0) Trigger|"));
        EXPECT_TRUE(Capture.Contains("  1  0.0 (  0,  0,  0) Trigger\n"));
    }
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("stats.txt");
    Q_FILE* f = q_fopen(Path.c_str(), "wt");
    ASSERT_NE(nullptr, f);
    g_ObjMgr.WriteMemoryStats(f);
    // Closed before reading back, so that buffered output has reached the file.
    q_fclose(f);
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    std::string Text(Bytes.begin(), Bytes.end());
    EXPECT_NE(std::string::npos, Text.find(qfs("%15s %15s %15s %15s %15s\n", "Type Name", "Count", "Class Size",
                                               "Class Memory", "Load Memory").operator const char*()));
    s32 Size = static_cast<s32>(sizeof(objtest_trigger));
    // The file lists the count before the class size, the other way round from DumpMemoryStats.
    // The count of 2 includes the deactivated trigger, as it still takes up memory.
    EXPECT_NE(std::string::npos,
              Text.find(qfs("%15s %15i %15i %15i %15i\n", "Trigger", 2, Size, 2 * Size, 0).operator const char*()));
    EXPECT_NE(std::string::npos, Text.find("\nTotal Object Load  Memory: "));
}
