// The player object: global access, set-up defaults, equipment by level
// name, world limits, input switch-off, and the logic state machine
// (hand-over within a step, re-entry, the later request winning, the loop
// breaker with its history dump, state names).
#include "../Character/character_scene.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "q_debug.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Keeps the kinds of the messages it is sent.
class wembletest_globals : public object
{
public:
    // Keeps one entry per message, repeats included, so a test can check how many arrived as well
    // as which kinds.
    s32 OnMessage(obj_message* pMessage) override
    {
        Heard.push_back(pMessage->type);
        return 1;
    }
    std::vector<s32> Heard;
};
} // namespace

OBJECT_DESC(s_WembleTestPlayerDesc, WEMBLE_TYPE, "Wemble", wemble, WEMBLE_ATTR, TRUE);
// Puts the recording class behind GLOBALS_TYPE. The static_cast of a locked globals object in
// AHitIsToldToTheGlobalsAndToItsSource is valid only because of this line.
OBJECT_DESC(s_WembleTestGlobalsDesc, GLOBALS_TYPE, "Globals", wembletest_globals, 0x0, FALSE);

namespace
{
std::string& wembletest_Log()
{
    // Built on first use and kept for the whole run, so text from one test is still there in the
    // next. A test that reads the log clears it first.
    static std::string s_Log;
    return s_Log;
}
// Appends rather than replaces, so a line that arrives in several pieces still reads as one when
// it is searched.
void wembletest_Sink(const char* pText) { wembletest_Log() += pText; }

class wemble_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Scene and inventory are global and outlive a test, so both are put back before each one.
        cmscene_Reset();
        g_WembleInventory.Reset();
    }
    void TearDown() override
    {
        // The sink goes first, so nothing printed while the scene is torn down reaches the log.
        // This also covers a test that left early with its sink still set.
        q_SetDebugSink(nullptr);
        cmscene_Kill();
    }

    // A globals object naming the level, with the start at Start.
    void AddGlobals(const char* pLevel, const vector3& Start, f32 Yaw)
    {
        // Has to run before MakePlayer: the player takes its start, yaw and equipment from the
        // globals object while it is being created, and the tests check them with no call in
        // between.
        guid g = g_ObjMgr.CreateObject(GLOBALS_TYPE, 0);
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | 1)); // keeps its name
        p->SetName(pLevel);
        p->Move(Start, TRUE);
        p->SetRotation(radian3(0.0f, Yaw, 0.0f));
    }

    wemble* MakePlayer()
    {
        // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. A
        // failed creation is reported here but the pointer is still returned, so tests that cannot
        // go on without a player check it themselves.
        EXPECT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
        return g_pWemble;
    }

    f32 Count(const char* pItem) { return g_WembleInventory.GetItemCount(g_WembleInventory.FindItem(pItem)); }
};

TEST_F(wemble_test, GlobalAccessAndSetupDefaults)
{
    EXPECT_EQ(GetPlayerGuid(), 0xABCABCABCABCABC0ull) << "known before any player exists";
    EXPECT_FALSE(PlayerExists());
    wemble* p = MakePlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPlayer(), p);
    EXPECT_TRUE(PlayerExists());

    // No globals: the set-up's own start, no equipment.
    EXPECT_EQ(p->GetPosition(), vector3(0, 25, 0));
    EXPECT_FLOAT_EQ(p->GetFacingYaw(), 0.0f);
    EXPECT_EQ(Count("Staff"), 0.0f);
    // Creation only asks for a state. FALL becomes current with the first State_Update, which is
    // why the state machine tests below run one update before they look at anything else.
    EXPECT_EQ(p->m_CurrentState, STATE_NULL);
    EXPECT_EQ(p->m_NextState, STATE_FALL);
    EXPECT_FLOAT_EQ(p->m_fHitMeter, 10.0f);
    EXPECT_EQ(p->GetTeam(), 1);
    EXPECT_STREQ(p->GetName(), "Wemble");
    EXPECT_FLOAT_EQ(p->GetCollisionRadius(), 25.0f);
    // The Y of a unit normal tilted by 45 degrees (its cosine), so steeper slopes lie below this
    // limit.
    EXPECT_FLOAT_EQ(p->m_MinGroundNormalY, 0.7071068f);
    EXPECT_FLOAT_EQ(p->m_pTuning->m_fEdgePullUpStick, 0.667f);
    EXPECT_FLOAT_EQ(p->m_pTuning->m_fCarrySpeedMax, 125.0f);
    EXPECT_EQ(p->GetWeaponPainType(), 2);
    EXPECT_EQ(p->GetBBox().Max.y - p->GetBBox().Min.y, 100.0f);

    // Destroying the object has to clear the global access too, or PlayerExists would go on
    // answering for a player that is gone.
    g_ObjMgr.DestroyObject(PLAYER_GUID);
    EXPECT_FALSE(PlayerExists());
}

TEST_F(wemble_test, EquipmentByLevelName)
{
    // Ch03_Anywhere gets the full set, while the other three names each hold something back. The
    // glintfall name is written with a small first letter, unlike the rest, and must still lose
    // only the ring.
    struct row
    {
        const char* pLevel;
        bool bStaff, bSword, bRing;
    } Rows[] = {
        {"Ch01_Quillstead", false, false, false},
        {"ch05_glintfall", true, true, false},
        {"Ch02a_Cragpit", true, false, false},
        {"Ch03_Anywhere", true, true, true},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pLevel);
        // SetUp prepares the first row only. The player's GUID is fixed, so the last row's player
        // has to be gone before the next is made, along with its globals object and its equipment.
        cmscene_Reset();
        g_WembleInventory.Reset();
        AddGlobals(R.pLevel, vector3(100, 50, 200), 1.5f);
        wemble* p = MakePlayer();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPosition(), vector3(100, 50, 200));
        EXPECT_FLOAT_EQ(p->GetFacingYaw(), 1.5f);
        EXPECT_EQ(Count("Staff"), R.bStaff ? 1.0f : 0.0f);
        EXPECT_EQ(Count("Sword Glinder"), R.bSword ? 1.0f : 0.0f);
        EXPECT_EQ(Count("The Ring"), R.bRing ? 1.0f : 0.0f);
        // The set-up clears the level rules after placing the player; the level
        // loader's own call sets them again.
        wemble_InitForLevel();
        // The flags are the reverse of the equipment: Ch02a_Cragpit gives the staff alone, so both
        // read 1, while Ch03_Anywhere gives everything and both read 0.
        EXPECT_EQ(p->m_bLevelWithholdsGlinder, R.bSword ? 0 : 1);
        EXPECT_EQ(p->m_bLevelWithholdsRing, R.bRing ? 0 : 1);
    }
}

TEST_F(wemble_test, MovesOutsideTheWorldAreRefused)
{
    wemble* p = MakePlayer();
    p->m_bNeutralStates = 1; // the machine alone: no ground here for the states to stand on
    p->Move(vector3(10, 20, 30), FALSE);
    // The safe point is the same spot the player is put back to in each row, so the position check
    // holds whether a refused move leaves the player alone or returns it to the safe point.
    p->m_vSafePoint = vector3(10, 20, 30);
    p->State_Update(); // settles the set-up's request
    // The limits are 100000 on X and Z and 20000 on Y. The first four rows are one unit too far on
    // a single axis; the last lies exactly on all three limits and must still be stored.
    struct row
    {
        vector3 To;
        bool bStored;
    } Rows[] = {
        {vector3(0, 20001, 0), false},       {vector3(0, -20001, 0), false},     {vector3(100001, 0, 0), false},
        {vector3(0, 0, -100001), false},     {vector3(100000, 20000, -100000), true},
    };
    for (const row& R : Rows)
    {
        // A refused move asks for IDLE, so each row starts again from a valid place with RUN
        // entered. m_NextState keeps the entered state after the update, so it still reads RUN
        // when the move is accepted.
        p->Move(vector3(10, 20, 30), FALSE);
        WEMBLE_CHANGE_STATE(p, STATE_RUN);
        p->State_Update();
        p->Move(R.To, FALSE);
        EXPECT_EQ(p->GetPosition(), R.bStored ? R.To : vector3(10, 20, 30));
        EXPECT_EQ(p->m_NextState, R.bStored ? STATE_RUN : STATE_IDLE);
    }
}

TEST_F(wemble_test, InputSwitchOffClearsTheRecord)
{
    wemble* p = MakePlayer();
    // Both fields get values a cleared record does not have, so the zeros below can only come from
    // the switch-off.
    p->m_Input.AttackPressed = 1;
    p->m_Input.MoveX = 1.0f;
    p->SetInputEnabled(FALSE);
    EXPECT_EQ(p->m_bInputEnabled, 0);
    EXPECT_EQ(p->m_Input.AttackPressed, 0);
    EXPECT_EQ(p->m_Input.MoveX, 0.0f);
    EXPECT_EQ(p->m_Input.AttackHeld, 1) << "a cleared record counts the buttons as held until released";
}

TEST_F(wemble_test, SameStepHandOverAndReentry)
{
    wemble* p = MakePlayer();
    p->m_bNeutralStates = 1;
    p->m_fDeltaTime = 0.1f;
    // Enters FALL, as the set-up asked, and advances it once, so the state time is one step of
    // 0.1. The state just left goes to the front of the history, here NULL.
    p->State_Update();
    EXPECT_EQ(p->m_CurrentState, STATE_FALL);
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.1f);
    EXPECT_EQ(p->m_OldStates[0], STATE_NULL);

    // A request made during the advance is entered and advanced at once.
    p->m_pAdvanceHook = [](wemble* w) {
        // Asks only while FALL is current, so the step makes exactly one hand-over and then stays
        // in LAND.
        if (w->m_CurrentState == STATE_FALL)
            WEMBLE_CHANGE_STATE(w, STATE_LAND);
    };
    p->State_Update();
    EXPECT_EQ(p->m_CurrentState, STATE_LAND);
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.1f) << "one step in the new state, not 0";
    EXPECT_EQ(p->m_OldStates[0], STATE_FALL);
    EXPECT_EQ(p->m_OldStates[1], STATE_NULL);
    EXPECT_LT(p->m_OldStateLines[1], 0) << "an entry from an earlier step is marked";
    p->m_pAdvanceHook = nullptr;

    // Requesting the current state changes nothing...
    p->m_fTurnSpeed = 5.0f;
    WEMBLE_CHANGE_STATE(p, STATE_LAND);
    p->State_Update();
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.2f);
    EXPECT_FLOAT_EQ(p->m_fTurnSpeed, 5.0f);
    // ...unless re-entry is asked for.
    WEMBLE_CHANGE_STATE(p, STATE_LAND);
    // The request alone is the same one that did nothing above; this flag makes the difference.
    // LAND is then left and entered like any other state, so it also appears in the history as its
    // own predecessor.
    p->m_bReenterState = 1;
    p->State_Update();
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.1f);
    EXPECT_FLOAT_EQ(p->m_fTurnSpeed, 100000.0f);
    EXPECT_EQ(p->m_OldStates[0], STATE_LAND);

    // Two requests in one pass: the later one and its line are kept.
    p->State_ChangeTo(STATE_RUN, "first.cpp", 10);
    p->State_ChangeTo(STATE_SNEAK, "second.cpp", 20);
    p->State_Update();
    // A state reaches the history only when it is left, so a third request is needed to see SNEAK
    // there. Its entry carries the place that asked for SNEAK (second.cpp, 20), not the place that
    // ended it.
    p->State_ChangeTo(STATE_IDLE, "third.cpp", 30);
    p->State_Update();
    EXPECT_EQ(p->m_OldStates[0], STATE_SNEAK);
    EXPECT_STREQ(p->m_OldStateFiles[0], "second.cpp");
    EXPECT_EQ(p->m_OldStateLines[0], 20);
}

TEST_F(wemble_test, LoopBreakerDumpsHistoryAndResets)
{
    wemble* p = MakePlayer();
    p->m_bNeutralStates = 1;
    p->m_fDeltaTime = 0.05f;
    p->State_Update();
    // The safe point and the pressed jump are set up to be seen changing: the breaker must move
    // the player to the one and clear the other.
    p->m_vSafePoint = vector3(7, 8, 9);
    p->m_Input.JumpPressed = 1;
    // Two states that keep asking for each other, until the breaker has fired once.
    p->m_pAdvanceHook = [](wemble* w) {
        // Stops asking once the breaker has fired. Otherwise the hook would pull the machine out
        // of IDLE again and the checks below would not see where the breaker left it.
        if (w->m_LoopBreaks > 0)
            return;
        WEMBLE_CHANGE_STATE(w, w->m_CurrentState == STATE_JUMP ? STATE_FALL : STATE_JUMP);
    };
    wembletest_Log().clear();
    // The sink is set for this one update only, so the line count below covers the breaker's dump
    // and nothing else.
    q_SetDebugSink(wembletest_Sink);
    p->State_Update();
    q_SetDebugSink(nullptr);

    EXPECT_EQ(p->m_LoopBreaks, 1);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
    EXPECT_EQ(p->GetPosition(), vector3(7, 8, 9));
    EXPECT_EQ(p->m_Input.JumpPressed, 0);
    const std::string& Log = wembletest_Log();
    // Names are right-aligned to 16 characters: STATE_JUMP has ten, so six spaces come before it.
    EXPECT_NE(Log.find("[      STATE_JUMP]"), std::string::npos) << Log;
    EXPECT_NE(Log.find("<NOT AVAILABLE>"), std::string::npos);
    EXPECT_NE(Log.find("* [      STATE_NULL]"), std::string::npos) << "the entry from an earlier step is starred";
    size_t Lines = 0;
    for (char c : Log)
        Lines += c == '\n';
    EXPECT_EQ(Lines, 17u) << "one heading and sixteen entries";
}

TEST_F(wemble_test, CinematicAnimationRestartsTheCinematicState)
{
    wemble* p = MakePlayer();
    p->m_fDeltaTime = 0.1f;
    override_anim_request R;
    R.pAnimName = "WAVE";
    R.MinDuration = 2.0f;
    // Replaces the FALL request still waiting from the set-up, so the very first update goes
    // straight to CINEMATIC.
    p->SetOverrideAnimGroup(R);
    p->State_Update();
    EXPECT_EQ(p->m_CurrentState, STATE_CINEMATIC);
    EXPECT_EQ(p->m_CinemaAnimName, "WAVE");
    EXPECT_FLOAT_EQ(p->m_CinemaAnimArg, 2.0f);
    p->State_Update();
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.2f);
    // The same request again while CINEMATIC is already current. A plain request for the current
    // state would let the time run on to 0.3; here it must start over at 0.1.
    p->SetOverrideAnimGroup(R);
    p->State_Update();
    EXPECT_FLOAT_EQ(p->m_fStateTime, 0.1f) << "entered again";
}

TEST(wemble_states, Names)
{
    EXPECT_STREQ(wemble::GetStateName(1), "STATE_IDLE");
    // 43 is the last number with a name and 44 the first past the end, so a state added at the end
    // means changing both rows.
    EXPECT_STREQ(wemble::GetStateName(43), "STATE_DEATH_WATER");
    EXPECT_STREQ(wemble::GetStateName(44), "!!!UNKNOWN!!!");
    EXPECT_STREQ(wemble::GetStateName(-1), "!!!UNKNOWN!!!");
    // The names do not share a buffer.
    const char* pA = wemble::GetStateName(2);
    const char* pB = wemble::GetStateName(3);
    EXPECT_STREQ(pA, "STATE_FLY");
    EXPECT_STREQ(pB, "STATE_RUN");
    // Shared handlers: DEATH_WATER leaves like DEATH_FALL, the two targeted states enter alike.
    EXPECT_TRUE(wemble::GetStateHandlers(STATE_DEATH_WATER).Exit == wemble::GetStateHandlers(STATE_DEATH_FALL).Exit);
    EXPECT_TRUE(wemble::GetStateHandlers(STATE_TARG_IDLE).Enter == wemble::GetStateHandlers(STATE_TARG_RUN).Enter);
    // Some states have no handler for a phase, so whoever calls through this table must check for
    // null first.
    EXPECT_TRUE(wemble::GetStateHandlers(STATE_NULL).Enter == nullptr);
    EXPECT_TRUE(wemble::GetStateHandlers(STATE_CONVERSATION_LISTEN).Advance == nullptr);
}
// The pain call's places as every pain source fills them (radius, the
// player's damage, the damage per poison tick, the force, the type), each row
// the values a real source passes.
TEST_F(wemble_test, PainArgumentsKeepTheirPlaces)
{
    struct row
    {
        const char* pWhat;
        f32 Radius, Damage, Tick;
        s32 Force, Type;
        bool bStun, bPoison;
        f32 HealthLost, PoisonTime;
    };
    // In the two poison rows the force is also the poison's time: 6 gives 6.0 and 4 gives 4.0. The
    // bite's force of 80 gives none, because its type does not poison, although it carries a tick
    // damage too.
    const row Rows[] = {
        {"an NPC's counter-stun", 1.0f, 0.0f, 0.0f, 1, 12, true, false, 0.0f, 0.0f},
        {"an NPC's bite", 80.0f, 2.0f, 1.0f, 80, 0, false, false, 2.0f, 0.0f},
        {"the pain table's poison", 50.0f, 3.0f, 3.0f, 6, 15, false, true, 3.0f, 6.0f},
        {"painful water", 1.0f, 3.0f, 3.0f, 0, 16, false, false, 3.0f, 0.0f},
        {"a poison pool", 1.0f, 3.0f, 3.0f, 4, 17, false, true, 3.0f, 4.0f},
    };
    wemble* p = MakePlayer();
    ASSERT_NE(p, nullptr);
    p->Move(vector3(0, 0, 0), TRUE);
    // Well over a hundred units from the player's position, yet the rows with a radius of 1 must
    // land as well: OnPain does not use the radius as a reach.
    const vector3 From(0, 50, 100);
    for (const row& R : Rows)
    {
        // Emptied so that the health lost can be measured against the 50 of plain Health alone.
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Vigor Health"), 0.0f);
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), 50.0f);
        // Clears what the row before may have left behind (poison, a requested state, the delay
        // after a hit, pending pain), so each row is judged on its own.
        p->ResetPoison();
        p->m_NextState = STATE_NULL;
        p->m_fHitDelay = 0.0f;
        p->m_bPainPending = 0;
        EXPECT_TRUE(p->OnPain(0, &From, R.Radius, R.Damage, R.Tick, R.Force, R.Type, 0)) << R.pWhat;
        EXPECT_EQ(p->m_NextState == STATE_BLOCKED, R.bStun) << R.pWhat;
        EXPECT_EQ(p->m_bIsPoisoned != 0, R.bPoison) << R.pWhat;
        // Only the damage is taken at once. The tick damage is not added, so the poison row loses
        // 3 and not 6.
        EXPECT_FLOAT_EQ(50.0f - p->GetHealth(), R.HealthLost) << R.pWhat;
        EXPECT_FLOAT_EQ(p->m_fPoisonTime, R.PoisonTime) << R.pWhat;
        if (R.bPoison)
        {
            EXPECT_FLOAT_EQ(p->m_fPoisonDamage, R.Tick) << R.pWhat;
        }
        if (!R.bStun)
        {
            EXPECT_TRUE(p->m_bPainPending) << R.pWhat;
            EXPECT_FLOAT_EQ(p->m_fLastPainDamage, R.Damage) << R.pWhat;
            EXPECT_FLOAT_EQ(p->m_fLastPainForce, static_cast<f32>(R.Force)) << R.pWhat;
            // The radius ends up in a whole-number field, hence the cast.
            EXPECT_EQ(p->m_LastPainValue, static_cast<s32>(R.Radius)) << R.pWhat;
        }
    }
}
// A hit is told to the level's globals (who, by whom, type, damage); a
// source whose hit did damage hears of it, one whose hit did none does not.
std::vector<obj_message>& wembletest_ToGlobals()
{
    static std::vector<obj_message> s_Sent;
    return s_Sent;
}
// Stores a copy, because the sender's message need not live longer than this call.
void wembletest_SendToGlobals(obj_message* pMessage) { wembletest_ToGlobals().push_back(*pMessage); }

TEST_F(wemble_test, AHitIsToldToTheGlobalsAndToItsSource)
{
    wemble_objects O = {};
    O.SendToGlobals = wembletest_SendToGlobals;
    wembleobjects_Set(&O);
    wembletest_ToGlobals().clear();
    wemble* p = MakePlayer();
    ASSERT_NE(p, nullptr);
    // A globals object serves as the source only because its class records what it hears. It is
    // made after the player, so the player's set-up ran without it.
    const guid g = g_ObjMgr.CreateObject(GLOBALS_TYPE, 0);
    auto* pSource = static_cast<wembletest_globals*>(g_ObjMgr.LockObject(g));
    ASSERT_NE(pSource, nullptr);
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), 50.0f);
    const vector3 From(0, 50, 100);
    p->OnPain(g, &From, 1.0f, 4.0f, 0.0f, 10, 7, 0);
    ASSERT_EQ(wembletest_ToGlobals().size(), 1u);
    const obj_message& M = wembletest_ToGlobals()[0];
    EXPECT_EQ(M.type, 8);
    EXPECT_EQ(M.guid, PLAYER_GUID);
    EXPECT_EQ(M.guid2, g);
    EXPECT_EQ(M.param, 7);
    EXPECT_FLOAT_EQ(M.amount, 4.0f);
    // This 7 is the kind of message sent to the source. It equals the pain type passed above only
    // by its number; the globals get that type in param.
    EXPECT_EQ(pSource->Heard, std::vector<s32>{7});
    // A harmless hit: the globals hear of it, the source does not.
    p->m_fHitDelay = 0.0f;
    p->OnPain(g, &From, 1.0f, 0.0f, 0.0f, 10, 7, 0);
    EXPECT_EQ(wembletest_ToGlobals().size(), 2u);
    EXPECT_EQ(pSource->Heard.size(), 1u);
    wembleobjects_Set(nullptr);
}
} // namespace
