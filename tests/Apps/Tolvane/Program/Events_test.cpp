// The event manager in the real sample level: the pain table's rows (flags,
// kinds, force, duplicates, names, poison, missing keys, a row missing a
// field), the event windows and type hashes, the contact sounds by the ground
// under the player (every surface, the creaky board by chapter, wading,
// creatures, missing owners, the logs), one-shot placement, and the back
// gate's looped rumble and the taunt's glow with their upkeep.
#include "../../../Quendle/q_files/Implementation/q_debug_capture.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Surfaces/PlaySurface.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "level_events.h"
#include "program_sample_level.h"
#include "q_random.h"
#include "test_support.h"
#include "tool_text.h"

#include <string>
#include <vector>

namespace
{
// The sounds the event manager starts (names and places), every one playing.
struct evtest_sound
{
    std::string Name;
    bool b3D;
    // The origin when b3D is false, so check b3D before reading it.
    vector3 At;
};
std::vector<evtest_sound>& evtest_Played()
{
    static std::vector<evtest_sound> s_Played;
    return s_Played;
}
std::vector<u32>& evtest_Released()
{
    static std::vector<u32> s_Released;
    return s_Released;
}
// Logs the request and returns the new length of the list as the voice number: the first sound
// gets 1 and none gets 0. Clearing the list starts the numbers again at 1. A null place means a
// sound without a position.
u32 evtest_Play(const char* pName, const vector3* pAt)
{
    evtest_Played().push_back({pName, pAt != nullptr, pAt ? *pAt : vector3(0, 0, 0)});
    return static_cast<u32>(evtest_Played().size());
}
s32 evtest_Result() { return 0; }
bool evtest_Release(u32 Voice)
{
    evtest_Released().push_back(Voice);
    return true;
}
bool evtest_No(u32) { return false; }
bool evtest_Yes(u32) { return true; }
f32 evtest_Length(u32) { return 2.0f; }
// Filled by position, so the order must follow the members of event_audio_hooks. The answers are
// fixed, apart from play and release, which also record their calls.
const event_audio_hooks s_EvTestAudio = {evtest_Play, evtest_Result, evtest_Release, evtest_No,
                                         evtest_No,   evtest_Yes,    evtest_Length};

// Integers 0 and 1 hold the start and end of the event's range, and the strings fill slots 0, 1, 2
// in the order given. What the slots mean depends on the event type: a contact event has its stem
// in slot 0, a one-shot its sound in 0 and its placement mode in 1.
anim_event evtest_Event(const char* pType, const std::vector<const char*>& Strings, s32 Start = 0, s32 End = 0)
{
    anim_event_data D;
    D.SetType(pType);
    D.SetInt(0, Start);
    D.SetInt(1, End);
    D.SetFloat(0, 0.0f);
    for (size_t i = 0; i < Strings.size(); i++)
        D.SetString(static_cast<s32>(i), Strings[i]);
    anim_event E;
    E.SetData(D);
    return E;
}

// Writes the rows as "PainTable.Info" in a fresh folder and reads them into Events.
void evtest_ReadTable(event_mgr& Events, const std::vector<events_pain_row>& Rows)
{
    const dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("PainTable.Info");
    std::string Error;
    // On a failed write this returns to the caller with Events still unfilled; the recorded
    // failure explains the lookups that then miss.
    ASSERT_TRUE(events_WritePainTable(Path, Rows, Error)) << Error;
    text_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    EXPECT_TRUE(Events.ReadPainTable(In, Path.c_str()));
    In.CloseFile();
}

// Sets the key and the two damages; the other columns keep the defaults of events_pain_row until a
// test changes them.
events_pain_row evtest_Row(const char* pKey, int ToPlayer, int ToNpc)
{
    events_pain_row R;
    R.CreatureEvent = pKey;
    R.DamageToWemble = ToPlayer;
    R.DamageToNPC = ToNpc;
    return R;
}
} // namespace

// Writes twelve rows through the table writer, reads them back and looks each up by key, so the
// text format, the key rules and the choice of kind are checked together.
TEST(event_mgr_pain, RowsGiveTheirDamageForceKindAndNames)
{
    std::vector<events_pain_row> Rows;
    events_pain_row Two = evtest_Row("flags two", 1, 2), Three = evtest_Row("flags three", 3, 4);
    for (events_pain_row* R : {&Two, &Three})
    {
        // Every flag column of a row gets the same number. In binary 2 is 10 and 3 is 11, so only
        // the second row has the lowest bit set.
        const int v = R == &Two ? 2 : 3;
        R->Knockback = R->BreakShields = R->Webbed = R->Freeze = R->Fire = R->Glinder = R->Stick = R->DamageAllies = v;
    }
    Rows.push_back(Two);
    Rows.push_back(Three);
    struct kind_row
    {
        const char* pKey;
        // Sets just the columns that decide the kind. The lambdas capture nothing, which lets them
        // convert to this plain function pointer.
        void (*Set)(events_pain_row&);
        s32 Kind;
    };
    // Breaking shields moves a kind up by three: 1 becomes 4 and 2 becomes 5. The fire row also
    // sets Freeze, which shows that fire wins when both are set.
    const kind_row Kinds[] = {
        {"K_GLINDER", [](events_pain_row& R) { R.Glinder = 1; }, 1},
        {"K_GLINDER_SHIELDS", [](events_pain_row& R) { R.Glinder = R.BreakShields = 1; }, 4},
        {"K_STICK", [](events_pain_row& R) { R.Stick = 1; }, 2},
        {"K_STICK_SHIELDS", [](events_pain_row& R) { R.Stick = R.BreakShields = 1; }, 5},
        {"K_FIRE", [](events_pain_row& R) { R.Fire = R.Freeze = 1; }, 19},
        {"K_FREEZE", [](events_pain_row& R) { R.Freeze = 1; }, 18},
        {"K_PROJECTILE", [](events_pain_row& R) { R.Type = "projectile"; }, 0},
        {"K_NONE", [](events_pain_row&) {}, 0},
    };
    for (const kind_row& K : Kinds)
    {
        Rows.push_back(evtest_Row(K.pKey, 5, 6));
        // Applied to the copy inside Rows, since that is the one written to the table.
        K.Set(Rows.back());
    }
    Rows.push_back(evtest_Row("Dup Key", 7, 7));
    // Differs from the row before only in letter case, so both become DUP_KEY.
    Rows.push_back(evtest_Row("dup key", 8, 9));
    event_mgr Events;
    evtest_ReadTable(Events, Rows);

    // Flag columns of 2 set nothing (lowest bit); 3 sets all, Webbed's kind first.
    pain_values V = Events.LookupPain("FLAGS_TWO", 0);
    ASSERT_TRUE(V.bFound);
    EXPECT_EQ(V.Force, 100);
    EXPECT_EQ(V.Kind, 0);
    EXPECT_EQ(V.Allies, 0);
    V = Events.LookupPain("flags_THREE", 0);
    ASSERT_TRUE(V.bFound) << "the key is upper-cased with its blank as _, and looked up in upper case";
    EXPECT_EQ(V.Force, 500) << "Knockback";
    EXPECT_EQ(V.Kind, 10) << "Webbed";
    // A set flag answers -1 and not 1, so code that uses Allies should compare it with zero.
    EXPECT_EQ(V.Allies, -1);
    EXPECT_FLOAT_EQ(V.DamageToWemble, 3.0f);
    EXPECT_FLOAT_EQ(V.DamageToNPC, 4.0f);
    EXPECT_FALSE(Events.LookupPain("FLAGS THREE", 0).bFound) << "a name handed in is only upper-cased";
    for (const kind_row& K : Kinds)
    {
        SCOPED_TRACE(K.pKey);
        EXPECT_EQ(Events.LookupPain(K.pKey, 0).Kind, K.Kind);
    }
    // A projectile row is the stone's kind only when the player fired it.
    EXPECT_EQ(Events.LookupPain("K_PROJECTILE", GetPlayerGuid()).Kind, 3);
    // A duplicate answers with its later row and is listed twice after "none".
    EXPECT_FLOAT_EQ(Events.LookupPain("DUP_KEY", 0).DamageToNPC, 9.0f);
    const qarray<qstring>& Names = Events.GetPainNameList();
    // Two flag rows, eight kind rows and two duplicates make 12, and the leading "none" makes 13.
    // The list follows the order of the table, so the duplicates are its last two entries.
    ASSERT_EQ(Names.GetCount(), static_cast<s32>(Rows.size()) + 1);
    EXPECT_STREQ(Names[0].Get(), "none");
    EXPECT_STREQ(Names[1].Get(), "FLAGS_TWO");
    EXPECT_STREQ(Names[Names.GetCount() - 2].Get(), "DUP_KEY");
    EXPECT_STREQ(Names[Names.GetCount() - 1].Get(), "DUP_KEY");
    // Missing: the 5000 default, force 100, kind 0; a key of 64 characters or more names no row.
    V = Events.LookupPain("NOT_THERE", 0);
    EXPECT_FALSE(V.bFound);
    EXPECT_FLOAT_EQ(V.DamageToWemble, 5000.0f);
    EXPECT_FLOAT_EQ(V.DamageToNPC, 5000.0f);
    EXPECT_EQ(V.Force, 100);
    EXPECT_EQ(V.Kind, 0);
    event_mgr Long;
    // Tests both sides of the limit: 64 characters are refused, while substr(1) leaves 63, which
    // still works. The short key comes second in the table, so it also shows that reading goes on
    // after a refused row.
    const std::string LongKey(64, 'K');
    evtest_ReadTable(Long, {evtest_Row(LongKey.c_str(), 1, 1), evtest_Row(LongKey.substr(1).c_str(), 2, 2)});
    EXPECT_FALSE(Long.LookupPain(LongKey.c_str(), 0).bFound);
    EXPECT_TRUE(Long.LookupPain(LongKey.substr(1).c_str(), 0).bFound);
}

TEST(event_mgr_pain, ARowMissingAFieldIsSkippedWithALineNamingIt)
{
    tool_text_section S;
    S.Name = "paintable"; // any letter case
    S.Count = 2;
    S.FieldNames = {"CreatureEvent", "DamageToWemble", "DamageToNPC"};
    S.FieldTypes = {"s", "d", "d"};
    S.Records = {{{"A"}, {1}, {2}}, {{"B"}, {3}, {4}}};
    tool_text_section Other = S;
    // The same records under another section name are written first, so the reader has to find its
    // section by name and not by place.
    Other.Name = "Elsewhere";
    const dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("short.Info");
    std::string Error;
    ASSERT_TRUE(tool_TextWrite(Path.c_str(), {Other, S}, Error)) << Error;
    event_mgr Events;
    // Made before the table is read, so that it catches the line logged during reading.
    debug_capture Capture;
    text_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    Events.ReadPainTable(In, "short.Info");
    In.CloseFile();
    // Both rows lack the field, so neither adds a name. Rows are counted from 0 in the logged
    // line.
    EXPECT_EQ(Events.GetPainNameList().GetCount(), 1) << "only \"none\"";
    EXPECT_TRUE(Capture.Contains("\"short.Info\" row 0 lacks the field \"PoisonDamage\"")) << Capture.Get();
}

TEST(event_mgr_events, WindowsAndTypeHashes)
{
    struct row
    {
        // p and c are the previous and the current frame, lp and lc the loop counts that go with
        // them. Fire lists frames that must lie in the windows, Quiet frames that must not.
        const char* pName;
        f32 p, c;
        s32 lp, lc;
        std::vector<f32> Fire, Quiet;
    };
    // A window holds its start but not its end: from 3 to 7, frame 3 fires and 7 waits for the
    // next step. With one more loop, 27 to 2 of 30 frames splits in two, 27 up to 29 and 0 up to
    // 2, so frame 29 itself stays quiet. Time or a loop count that runs backwards fires nothing.
    const row Rows[] = {
        {"same loop", 3, 7, 0, 0, {3, 6.5f}, {2, 7, 8}},
        {"wrap", 27, 2, 0, 1, {27, 28.5f, 0, 1.5f}, {29, 2, 26}},
        {"time back", 7, 3, 0, 0, {}, {3, 5, 7}},
        {"loop count fell", 3, 7, 1, 0, {}, {3, 5}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const event_windows W = GetEventWindows(R.p, R.c, R.lp, R.lc, 30);
        for (f32 f : R.Fire)
            EXPECT_TRUE(W.Holds(f)) << f;
        for (f32 f : R.Quiet)
            EXPECT_FALSE(W.Holds(f)) << f;
    }
    // Pinned to a fixed number, so a change to the hash shows here. The next line expects the same
    // number for other letter case.
    EXPECT_EQ(event_TypeHash("Pain"), 0x7C89F2F3u);
    EXPECT_EQ(event_TypeHash("pAIN"), 0x7C89F2F3u);
    EXPECT_EQ(event_TypeHash("Contact Audio"), event_TypeHash("CONTACT AUDIO"));
    EXPECT_NE(event_TypeHash("Audio_Looped"), event_TypeHash("Audio_OneShot"));
}

// Runs the sample level with the recording audio hooks in place of real sound, and puts back the
// chapter, the hooks and the log switches that a test may change.
class program_events : public program_sample_level
{
protected:
    void SetUp() override
    {
        program_sample_level::SetUp();
        // The lists are static and outlive a test. They are emptied after the level has started,
        // so the first sound of a test is voice 1.
        evtest_Played().clear();
        evtest_Released().clear();
        event_SetAudioHooks(&s_EvTestAudio);
        m_Chapter = g_GameState.GetCurrentChapter();
    }
    void TearDown() override
    {
        event_SetAudioHooks(nullptr);
        g_GameState.SetCurrentChapter(m_Chapter);
        // The switches sit on the global event manager, so one left on would carry over into the
        // next test.
        g_EventMgr.m_bLogAllAudioEvents = g_EventMgr.m_bLogBadAudioEvents = FALSE;
        program_sample_level::TearDown();
    }
    // Sends one contact event and returns the name of the last sound it started, or an empty
    // string if it started none. The list is cleared first, so an earlier sound cannot be mistaken
    // for this one.
    std::string Contact(guid Owner, const char* pStem = "WembleStep")
    {
        evtest_Played().clear();
        g_EventMgr.HandleContactAudioEvent(evtest_Event("Contact Audio", {pStem}), vector3(1, 2, 3), Owner);
        return evtest_Played().empty() ? std::string() : evtest_Played().back().Name;
    }
    s32 m_Chapter = 0;
};

TEST_F(program_events, PlayerStepsSoundByTheGroundUnderHim)
{
    wemble* w = MakePlayer(vector3(0.0f, 0.0f, -300.0f));
    ASSERT_NE(w, nullptr);
    special_surfaces* Floor = Find<special_surfaces>("RoomFloor", PLAY_SURFACE_TYPE);
    special_surfaces* Ramp = Find<special_surfaces>("RoomRamp", PLAY_SURFACE_TYPE);
    ASSERT_TRUE(Floor && Ramp);
    ASSERT_EQ(w->GetGroundGuid(), Floor->GetGuid()) << "he stands on the room's floor";
    EXPECT_EQ(Contact(w->GetGuid()), "WembleStepStone");
    // The ground is set by hand and no Step runs in this test, so the player need not walk there.
    w->m_GroundGuid = Ramp->GetGuid();
    EXPECT_EQ(Contact(w->GetGuid()), "WembleStepWood");

    // The surface table, on the floor as each surface in turn.
    w->m_GroundGuid = Floor->GetGuid();
    // Kept because the loops below change the floor, and the wading checks need its first surface
    // back.
    const s32 Stone = Floor->GetSurfaceType();
    g_GameState.SetCurrentChapter(1);
    // Indexed by surface type, 0 to 10. Entry 9 is the creaky board, whose name depends on the
    // chapter, so the chapter is set to 1 beforehand.
    const char* const Names[] = {"WembleStepDirt",  "WembleStepStone", "WembleStepDirt", "WembleStepLeaves",
                                 "WembleStepGrass", "WembleStepWater", "WembleStepWood", "WembleStepCoin",
                                 "WembleStepGrass", "BoardCreak",      "WembleStepDirt"};
    for (s32 s = 0; s <= 10; s++)
    {
        SCOPED_TRACE(s);
        Floor->SetSurfaceType(s);
        // Reads the type back, because a surface that did not take the value cannot be tested with
        // it.
        if (Floor->GetSurfaceType() != s)
            continue; // not a surface the byte holds
        EXPECT_EQ(Contact(w->GetGuid()), Names[s]);
    }
    // Creaky boards by chapter; chapter 12 has none: the stem and "Dirt".
    Floor->SetSurfaceType(9);
    const std::pair<s32, const char*> Chapters[] = {
        {2, "RaftCreak"}, {4, "RopeBridgeCreak"}, {5, "RopeBridgeCreak"}, {0, "BoardCreak"}, {11, "BoardCreak"},
        {12, "WembleStepDirt"}};
    for (const auto& [Chapter, pName] : Chapters)
    {
        g_GameState.SetCurrentChapter(Chapter);
        EXPECT_EQ(Contact(w->GetGuid()), pName) << "chapter " << Chapter;
    }
    g_GameState.SetCurrentChapter(1);

    // Wading on stone while walking: the wade, a footprint and a puff; on water neither.
    Floor->SetSurfaceType(Stone);
    w->m_NavState = 2;
    w->m_bInWater = 1;
    // Starts the counters at zero, so the single footprint and footfall below come from the next
    // contact.
    g_EventMgr.ResetStats();
    EXPECT_EQ(Contact(w->GetGuid()), "WembleWadeWater");
    EXPECT_EQ(g_EventMgr.GetStats().Footprints, 1);
    EXPECT_EQ(g_EventMgr.GetStats().Footfalls, 1) << "the sample's \"Footfall\" effect";
    Floor->SetSurfaceType(5);
    EXPECT_EQ(Contact(w->GetGuid()), "WembleWadeWater");
    // The counter is a running total: still 1 means that the step on water added no footprint.
    EXPECT_EQ(g_EventMgr.GetStats().Footprints, 1);
    w->m_bInWater = 0;
    Floor->SetSurfaceType(Stone);

    // No ground: the stem and "Dirt", no footprint.
    w->m_GroundGuid = 0;
    EXPECT_EQ(Contact(w->GetGuid()), "WembleStepDirt");
    EXPECT_EQ(g_EventMgr.GetStats().Footprints, 1);
    w->m_GroundGuid = Floor->GetGuid();

    // The all-events log names every contact; a missing owner is a bad object.
    debug_capture Capture;
    g_EventMgr.m_bLogAllAudioEvents = TRUE;
    Contact(w->GetGuid());
    EXPECT_TRUE(Capture.Contains("CONTACT  [  FINE  ]: WembleStepStone")) << Capture.Get();
    // No object is expected under this GUID. The sound still plays, as the stem with "Dirt", and
    // the log line marks the owner as bad.
    EXPECT_EQ(Contact(0x1234), "WembleStepDirt");
    EXPECT_TRUE(Capture.Contains("CONTACT  [BADOBJCT]: WembleStep")) << Capture.Get();
}

TEST_F(program_events, CreatureSoundsCarryTheirCreatureAndOneShotsTheirPlace)
{
    object* Guard = g_ObjMgr.LockObjectByName("SampleGoblinGuard");
    ASSERT_NE(Guard, nullptr);
    EXPECT_STREQ(GetCreatureSoundPrefix(Guard->GetGuid()).Get(), "Goblin_Guard_");
    EXPECT_EQ(Contact(Guard->GetGuid(), "Step"), "Goblin_Guard_StepDirt") << "a creature's steps are always Dirt";

    const bbox& B = Guard->GetBBox();
    // The middle of the bounding box, where a one-shot placed on its object should sound.
    const vector3 Centre = (B.Min + B.Max) * 0.5f;
    struct row
    {
        const char* pMode;
        bool b3D;
        bool bCentre;
    };
    // An empty mode counts as the centre of the object, and letter case does not matter. An
    // unknown mode still plays the sound, but without a place.
    const row Rows[] = {{"", true, true},
                        {"CENTER OF OBJECT", true, true},
                        {"Center of Event", true, false},
                        {"Somewhere", false, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pMode);
        evtest_Played().clear();
        g_EventMgr.HandleOneShotAudioEvent(evtest_Event("Audio_OneShot", {"Attack", R.pMode}), vector3(1, 2, 3),
                                           Guard->GetGuid());
        ASSERT_EQ(evtest_Played().size(), 1u);
        EXPECT_EQ(evtest_Played()[0].Name, "Goblin_Guard_Attack");
        EXPECT_EQ(evtest_Played()[0].b3D, R.b3D);
        // Only a placed sound has a position worth comparing.
        if (R.b3D)
        {
            EXPECT_NEAR((evtest_Played()[0].At - (R.bCentre ? Centre : vector3(1, 2, 3))).Length(), 0.0f, 0.01f);
        }
    }
}

TEST_F(program_events, TheGatesRumbleLoopsWhileItsEventLastsAndEffectsAreOnePerOwner)
{
    rigid_instance* Gate = Find<rigid_instance>("Gate", RIGID_INSTANCE_TYPE);
    ASSERT_NE(Gate, nullptr);
    obj_message M;
    M.type = MSG_ACTIVATE;
    M.guid = 0;
    Gate->OnMessage(&M);
    Step(3);
    // Three steps each meet the event, yet there is one entry and one started sound, because a
    // later step renews the entry that is there.
    ASSERT_EQ(g_EventMgr.GetLoopedSounds().size(), 1u) << "one entry, renewed step by step";
    ASSERT_EQ(evtest_Played().size(), 1u);
    EXPECT_EQ(evtest_Played()[0].Name, "GateRumble");
    EXPECT_TRUE(evtest_Played()[0].b3D);
    Step(40);
    EXPECT_TRUE(g_EventMgr.GetLoopedSounds().empty()) << "its range ended: the upkeep let it go";
    // Voice 1 is the number evtest_Play gave the rumble, so the sound released is the one that was
    // started.
    EXPECT_EQ(evtest_Released(), std::vector<u32>{1});
    EXPECT_EQ(evtest_Played().size(), 1u) << "started once";

    // A looped sound marked forever plays on; a second pass of the same event renews it.
    anim_event Forever = evtest_Event("Audio_Looped", {"GateRumble", "", "forever - infinite"});
    g_EventMgr.HandleLoopedAudioEvent(Forever, vector3(0, 0, 0), Gate->GetGuid(), nullptr, 7);
    Step(3);
    ASSERT_EQ(g_EventMgr.GetLoopedSounds().size(), 1u);
    // The last argument tells events of one owner apart: a second 7 finds the running entry, while
    // 8 below starts another. The expected count goes from 2, the gate's rumble and this sound, to
    // 3.
    g_EventMgr.HandleLoopedAudioEvent(Forever, vector3(0, 0, 0), Gate->GetGuid(), nullptr, 7);
    EXPECT_EQ(evtest_Played().size(), 2u) << "the same event's entry";
    g_EventMgr.HandleLoopedAudioEvent(Forever, vector3(0, 0, 0), Gate->GetGuid(), nullptr, 8);
    EXPECT_EQ(evtest_Played().size(), 3u) << "another event of the same owner starts its own";

    // Two effect events of one owner live at once: one effect; it ends when neither renews it.
    anim_event Glow = evtest_Event("Attached Effect", {"GuardTaunt"});
    // Compared with a count taken beforehand, since the level may have effects of its own.
    const size_t Before = g_EventMgr.GetEffects().size();
    g_EventMgr.HandleEffectsEvent(Glow, Gate->GetGuid(), vector3(0, 100, 0), radian3(0, 0, 0), TRUE);
    // Same owner and same effect at a new height: the entry made by the line above is moved from
    // 100 to 120, and no second one is added.
    g_EventMgr.HandleEffectsEvent(Glow, Gate->GetGuid(), vector3(0, 120, 0), radian3(0, 0, 0), TRUE);
    ASSERT_EQ(g_EventMgr.GetEffects().size(), Before + 1);
    object* Fx = g_ObjMgr.LockObject(g_EventMgr.GetEffects().back().effect);
    ASSERT_NE(Fx, nullptr);
    EXPECT_NEAR(Fx->GetPosition().y, 120.0f, 0.01f) << "the attached effect follows the later event";
    // Nobody sends the event during these steps, so the upkeep drops the effect.
    Step(2);
    EXPECT_EQ(g_EventMgr.GetEffects().size(), Before);
}

// A hit poisons more rarely the higher the row's threshold: 0 poisons every time, 101 never, and
// 50 about half the time.
TEST_F(program_events, PoisonRollsByItsThresholdAndMissingKeysAreNamedOnce)
{
    events_pain_row Always = evtest_Row("ALWAYS", 1, 1), Never = evtest_Row("NEVER", 1, 1),
                    NoDamage = evtest_Row("NO_DAMAGE", 1, 1), Half = evtest_Row("HALF", 1, 1);
    Always.PoisonDamage = Never.PoisonDamage = Half.PoisonDamage = 2;
    Always.PoisonPct = 0;
    Never.PoisonPct = 101;
    // The threshold alone would poison each hit, but PoisonDamage keeps its default here, and the
    // row is expected never to poison.
    NoDamage.PoisonPct = 0;
    Half.PoisonPct = 50;
    event_mgr Events;
    evtest_ReadTable(Events, {Always, Never, NoDamage, Half});
    // A fixed seed makes the rolls, and with them the HALF count, the same in each run.
    q_srand(2);
    struct row
    {
        const char* pKey;
        // HALF gets a wide range around 50, so the check does not hang on one exact sequence of
        // rolls.
        s32 Min, Max; // poisons of 100 hits
    };
    const row Rows[] = {{"ALWAYS", 100, 100}, {"NEVER", 0, 0}, {"NO_DAMAGE", 0, 0}, {"HALF", 30, 70}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pKey);
        // Reset for each row, so the 100 hits and the poisons counted belong to this key alone.
        Events.ResetStats();
        for (s32 i = 0; i < 100; i++)
            Events.ApplyPainByName(R.pKey, 0, vector3(0, 0, 0), 10.0f, -1, 0);
        EXPECT_EQ(Events.GetStats().PainHits, 100);
        EXPECT_EQ(Events.GetStats().PainFromVolumes, 0);
        EXPECT_GE(Events.GetStats().Poisons, R.Min);
        EXPECT_LE(Events.GetStats().Poisons, R.Max);
    }
    // A pain volume's step deals its row and is counted apart.
    Events.ResetStats();
    Events.ApplyVolumePain("ALWAYS", 0, vector3(0, 0, 0), 10.0f, -1, 0);
    // A volume's hit is counted in both totals, so PainFromVolumes is a part of PainHits.
    EXPECT_EQ(Events.GetStats().PainHits, 1);
    EXPECT_EQ(Events.GetStats().PainFromVolumes, 1);
    debug_capture Capture;
    Events.ResetStats();
    Events.ApplyPainByName("Missing_One", 0, vector3(0, 0, 0), 10.0f, -1, 0);
    Events.ApplyPainByName("Missing_One", 0, vector3(0, 0, 0), 10.0f, -1, 0);
    // Two misses leave one entry, spelled as the caller wrote it and not in upper case.
    EXPECT_EQ(Events.GetMissingKeys(), std::vector<std::string>{"Missing_One"});
    EXPECT_EQ(Events.GetStats().Poisons, 0) << "a missing key never poisons";
    // A null projectile position deals nothing.
    Events.GeneratePain(0, 1, nullptr, 10.0f, -1, 0);
    // Still the one key from before: the call with a null position added nothing to the list.
    EXPECT_EQ(Events.GetMissingKeys().size(), 1u);
}
