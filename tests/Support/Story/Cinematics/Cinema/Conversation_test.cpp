// Conversations: start rules, the first step, line timing, animation cues,
// pops, the end; the level data and the editor's property paths.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Music/RegionMusic.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "level_conversation.h"
#include "level_fixture.h"
#include "level_globals_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// G() prints this as abcabcabcabcabc0, the text the expected call lines use for the player.
constexpr guid CONVT_PLAYER = 0xABCABCABCABCABC0ull;
// These ids are short so that they read easily in the call lines: 0x100 becomes 100 and 0x101
// becomes 101. CONVT_BYSTANDER exists in the world but speaks no line, so tests can check that
// presence alone makes no participant.
constexpr guid CONVT_MAYOR = 0x100, CONVT_SMITH = 0x101, CONVT_BYSTANDER = 0x102, CONVT_MARK = 0x200,
               CONVT_WELL = 0x201;

// Every call is a line in Calls; a voice plays for the length set for its sound.
class conversation_fake_env : public conversation_env
{
public:
    // One list holds calls of all kinds in the order they came, so a test can compare positions in
    // it to prove that one effect came before another.
    std::vector<std::string> Calls;
    // Exists() answers from this set alone. An id outside it, such as CONVT_BYSTANDER + 50, stands
    // for a character missing from the level.
    std::set<guid> Objects = {CONVT_PLAYER, CONVT_MAYOR, CONVT_SMITH, CONVT_BYSTANDER, CONVT_MARK, CONVT_WELL};
    std::map<guid, vector3> Positions;
    std::map<guid, radian3> Rotations;
    // Seconds by dialog name. A name left out is a missing sound: Play() still logs it but returns
    // voice 0.
    std::map<std::string, f32> SoundLengths;
    // Seconds left for each voice handed out. Entries stay after they run out and go on falling
    // below zero, so a stopped voice is one at or below zero.
    std::map<s32, f32> VoiceLeft;
    // Raised before use, so the first voice is 1 and 0 stays free to mean no sound.
    s32 NextVoice = 0;
    std::string LevelName;
    std::vector<std::string> PackageIdentifiers;
    s32 PackageLoads = 0;

    // Lowercase hex without prefix or padding. A 64-bit id needs at most 16 digits and the
    // terminator, which fits the 32 bytes.
    static std::string G(guid g)
    {
        char Text[32];
        std::snprintf(Text, sizeof(Text), "%llx", static_cast<unsigned long long>(g));
        return Text;
    }
    void Tick(f32 dt)
    {
        for (auto& V : VoiceLeft)
            V.second -= dt;
    }
    // rfind with position 0 can match only at the start of a line, so this counts by prefix.
    // "anim" counts the cues of all characters, while "anim 100 NOD" narrows it to one cue of the
    // mayor. A short prefix also takes in longer names: "play A" would count "play ASK" too.
    s32 Count(const std::string& Prefix) const
    {
        s32 n = 0;
        for (const std::string& c : Calls)
            n += c.rfind(Prefix, 0) == 0;
        return n;
    }

    qbool Exists(guid g) override { return Objects.count(g) ? TRUE : FALSE; }
    vector3 GetPosition(guid g) override { return Positions.count(g) ? Positions[g] : vector3(0, 0, 0); }
    // The fallback has a pitch of 0.1 and a roll of 0.2 rather than zeros, so a test can tell
    // whether a turn that should change only the yaw has kept the other two.
    radian3 GetRotation(guid g) override { return Rotations.count(g) ? Rotations[g] : radian3(0.1f, 0, 0.2f); }
    void SetRotation(guid g, const radian3& R) override { Rotations[g] = R; Calls.push_back("rotate " + G(g)); }
    guid GetPlayerGuid() override { return CONVT_PLAYER; }
    // Writes the message, its conversation name and the receiving types in the order given, for
    // example "completed Chat to 48 18". A type other than MSG_CONVERSATION_BEGINS is written as
    // completed.
    void SendToTypes(obj_message& M, const s32* pTypes, s32 Count) override
    {
        std::string s = std::string(M.type == MSG_CONVERSATION_BEGINS ? "begins " : "completed ") + M.name + " to";
        for (s32 i = 0; i < Count; i++)
        {
            s += ' ';
            s += std::to_string(pTypes[i]);
        }
        Calls.push_back(s);
    }
    void CinemaControlBegin(guid g, s32 Mode) override { Calls.push_back("control " + G(g) + " " + std::to_string(Mode)); }
    void CinemaControlEnd(guid g) override { Calls.push_back("release " + G(g)); }
    void StartSpeaking(guid g, s32 Voice) override { Calls.push_back("speak " + G(g) + " " + std::to_string(Voice)); }
    void StopSpeaking(guid g) override { Calls.push_back("quiet " + G(g)); }
    // The new position is stored as well as logged, so a later GetPosition() in the same step sees
    // the character at his new place. The facing of a pop is worked out from there.
    void MoveTo(guid g, const vector3& P) override
    {
        Positions[g] = P;
        Calls.push_back("move " + G(g));
    }
    // Only the length goes through the fixed buffer, with one decimal. The animation name is
    // joined as a string, so its length doesn't matter: WAVE for 2 seconds gives "anim 100 WAVE
    // 2.0".
    void PlayAnim(guid g, const char* pAnim, f32 Length) override
    {
        char Text[64];
        std::snprintf(Text, sizeof(Text), " %.1f", static_cast<double>(Length));
        Calls.push_back("anim " + G(g) + " " + pAnim + Text);
    }
    // A repeated dialog gets a new voice with its full length again, so two lines that use the
    // same sound don't share a clock.
    s32 Play(const char* pDialog) override
    {
        Calls.push_back(std::string("play ") + pDialog);
        if (!SoundLengths.count(pDialog))
            return 0;
        VoiceLeft[++NextVoice] = SoundLengths[pDialog];
        return NextVoice;
    }
    // Voice 0 counts as not playing. The count check comes before the index because operator[] on
    // a map would add an entry for an unknown voice.
    qbool IsPlaying(s32 Voice) override { return Voice && VoiceLeft.count(Voice) && VoiceLeft[Voice] > 0.0f; }
    void CutCamera() override { Calls.push_back("cut"); }
    void DuckMusic() override { Calls.push_back("duck"); }
    void RestoreMusic() override { Calls.push_back("restore"); }
    const char* GetLevelName() override { return LevelName.c_str(); }
    // Appends the identifiers the test has set, whatever package is named. The name goes to Calls
    // and the number of loads to PackageLoads, so a test can check both which package was asked
    // for and that it was not loaded again.
    qbool LoadDialoguePackage(const char* pPackage, qarray<qstring>& Ids) override
    {
        Calls.push_back(std::string("package ") + pPackage);
        PackageLoads++;
        for (const std::string& s : PackageIdentifiers)
            Ids.Append(qstring(s.c_str()));
        return TRUE;
    }
};

// Runs the global conversation manager against the fake environment. A test adds conversations
// straight to the manager's list, starts one by name, moves time on with Step() and then reads
// Env.Calls. StartConversation() alone logs nothing when no conversation is running; the first
// calls come with the first step.
class conversation_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is global and outlives each test, so conversations or a running talk from an
        // earlier test would otherwise carry over.
        g_ConversationMgr.Clear();
        conversation_SetEnv(&Env);
    }
    void TearDown() override
    {
        g_ConversationMgr.Clear();
        // Env is a member of the fixture and dies with it, so the global pointer to it has to be
        // dropped here.
        conversation_SetEnv(nullptr);
    }
    // Returns a reference into the manager's vector, for adding pops or cues before the start.
    // Another Add() may move the elements, so finish with the reference before calling it again.
    conversation& Add(const char* pName, s32 Type, std::vector<conversation_line> Lines)
    {
        conversation C;
        C.Name = pName;
        C.Type = Type;
        C.Lines = std::move(Lines);
        g_ConversationMgr.m_Conversations.push_back(C);
        return g_ConversationMgr.m_Conversations.back();
    }
    static conversation_line Line(const char* pDialog, guid Speaker, f32 Delay)
    {
        conversation_line L;
        L.DialogName = pDialog;
        L.Speaker = Speaker;
        L.Delay = Delay;
        return L;
    }
    // One logic step of dt, the voices' clock first.
    void Step(f32 dt)
    {
        // The clock runs before the logic, so a sound started in this step keeps its full length
        // until the next one. A 0.25 s sound started in step 1 has 0.05 s left in step 3 and is
        // found stopped in step 4.
        Env.Tick(dt);
        g_ConversationMgr.OnAdvanceLogic(dt);
    }
    // Matches the whole line, not a prefix, and gives the first place it occurs, or -1 if it is
    // not there.
    s32 IndexOf(const std::string& Call) const
    {
        for (size_t i = 0; i < Env.Calls.size(); i++)
            if (Env.Calls[i] == Call)
                return static_cast<s32>(i);
        return -1;
    }
    conversation_fake_env Env;
};

TEST_F(conversation_test, ATypeOneConversationPlaysItsLinesAndEndsWithItsMessagesCutAndMusic)
{
    // The three lengths decide the number of steps: at 0.1 s a step, ASK lasts ten ticks, and the
    // two shorter sounds about five each.
    Env.SoundLengths = {{"ASK", 1.0f}, {"ANSWER", 0.5f}, {"THANKS", 0.5f}};
    conversation& C = Add("Mayor Asks", 1,
                          {Line("ASK", CONVT_MAYOR, 0.2f), Line("ANSWER", CONVT_PLAYER, 0.0f), Line("THANKS", CONVT_MAYOR, 0.0f)});
    // The pop moves the player to CONVT_MARK and turns him towards the mayor, so it needs
    // positions for both. The player's own position is left unset and reads as the origin.
    conversation_pop P;
    P.Character = CONVT_PLAYER;
    P.Volume = CONVT_MARK;
    P.Facing = CONVT_MAYOR;
    C.Pops = {P};
    Env.Positions[CONVT_MARK] = vector3(100, 0, 100);
    Env.Positions[CONVT_MAYOR] = vector3(200, 0, 0);

    g_ConversationMgr.StartConversation("Mayor Asks");
    EXPECT_TRUE(g_ConversationMgr.IsParticipant(CONVT_MAYOR));
    EXPECT_TRUE(g_ConversationMgr.IsParticipant(CONVT_PLAYER)) << "the player joins a staged conversation";
    ASSERT_EQ(g_ConversationMgr.m_Participants.size(), 2u) << "each speaker once";

    Step(0.1f);
    // The order matters as much as the content: the message goes out first, then control is taken
    // from each participant, then the first line starts, and only then do the pop and the music
    // follow. The 1 after "speak 100" is the first voice handed out.
    const std::vector<std::string> First = {"begins Mayor Asks to 48", "control 100 1", "control abcabcabcabcabc0 1",
                                            "play ASK",                "speak 100 1",   "move abcabcabcabcabc0",
                                            "rotate abcabcabcabcabc0", "duck"};
    EXPECT_EQ(Env.Calls, First);
    const radian3 R = Env.Rotations[CONVT_PLAYER];
    // From the mark at (100, 0, 100) to the mayor at (200, 0, 0), dx is 100 and dz is -100, a yaw
    // of about 2.36. Measured from the player's old place at the origin it would be atan2(200, 0),
    // about 1.57, so this shows the move comes before the turn.
    EXPECT_NEAR(R.Yaw, std::atan2(100.0f, -100.0f), 1e-5f) << "atan2(dx, dz) from the volume";
    EXPECT_FLOAT_EQ(R.Pitch, 0.1f) << "pitch and roll kept";
    EXPECT_FLOAT_EQ(R.Roll, 0.2f);

    // The first line's sound plays a second, then its 0.2 s pause.
    for (s32 i = 0; i < 9; i++)
        Step(0.1f);
    EXPECT_EQ(Env.Count("quiet 100"), 0);
    // This is the tenth tick since ASK began, which uses up its second. The pause then counts 0.1
    // s in this step and reaches 0.2 s in the next, where ANSWER starts.
    Step(0.1f);
    EXPECT_EQ(Env.Count("quiet 100"), 1) << "the speaker stops when his sound has stopped";
    EXPECT_EQ(Env.Count("play ANSWER"), 0);
    Step(0.1f);
    EXPECT_EQ(Env.Count("play ANSWER"), 1) << "the next line once the pause (counted from that step) has passed";
    // ANSWER and THANKS have no pause and need about ten steps together. The limit of 20 makes a
    // conversation that never ends fail the check below instead of hanging the test.
    for (s32 i = 0; i < 20 && g_ConversationMgr.GetCurrent(); i++)
        Step(0.1f);
    ASSERT_EQ(g_ConversationMgr.GetCurrent(), nullptr);
    const s32 Completed = IndexOf("completed Mayor Asks to 48 18");
    ASSERT_GE(Completed, 0) << "the end reaches the globals and the player";
    EXPECT_LT(IndexOf("release 100"), Completed) << "control goes back first";
    EXPECT_LT(IndexOf("release abcabcabcabcabc0"), Completed);
    // The cut and the music come right after the message, with no other call between them.
    EXPECT_EQ(IndexOf("cut"), Completed + 1);
    EXPECT_EQ(IndexOf("restore"), Completed + 2);
    EXPECT_FALSE(g_ConversationMgr.IsParticipant(CONVT_MAYOR)) << "no participant once it ended";
}

TEST_F(conversation_test, StartRulesWhileAnotherRuns)
{
    // Ten seconds keeps the first talk running through the whole test, so it can end only by being
    // replaced.
    Env.SoundLengths = {{"LONG", 10.0f}};
    Add("Chat", 0, {Line("LONG", CONVT_SMITH, 0.0f)});
    Add("Other Chat", 0, {Line("LONG", CONVT_MAYOR, 0.0f)});
    Add("Staged", 1, {Line("LONG", CONVT_MAYOR, 0.0f)});
    g_ConversationMgr.StartConversation("Chat");
    Step(0.1f);
    g_ConversationMgr.StartConversation("Other Chat");
    EXPECT_STREQ(g_ConversationMgr.GetCurrent()->Name.Get(), "Chat") << "a type-0 start waits for nobody: refused";
    EXPECT_FALSE(g_ConversationMgr.IsParticipant(CONVT_MAYOR));

    // No step is taken between this start and the checks, so the running talk is ended, with its
    // release and its message, inside the call itself.
    g_ConversationMgr.StartConversation("Staged");
    EXPECT_STREQ(g_ConversationMgr.GetCurrent()->Name.Get(), "Staged");
    EXPECT_GE(IndexOf("completed Chat to 48 18"), 0) << "the running one ended first";
    EXPECT_GE(IndexOf("release 101"), 0);

    // Unknown names and case: nothing starts.
    g_ConversationMgr.Clear();
    // Clear() has emptied the list, so the conversation must be added again. The name then differs
    // from the one asked for only in its capital, which shows that names are matched by case.
    Add("Chat", 0, {Line("LONG", CONVT_SMITH, 0.0f)});
    g_ConversationMgr.StartConversation("chat");
    EXPECT_EQ(g_ConversationMgr.GetCurrent(), nullptr);
}

TEST_F(conversation_test, LineTimingAndParticipants)
{
    // A delay-0 line is followed in the very step its sound is found stopped;
    // a missing sound passes after its delay.
    Env.SoundLengths = {{"A", 0.25f}};
    // Step 1 starts the first A. Steps 2 and 3 take 0.2 s of its 0.25 s, and step 4 finds it
    // stopped and goes straight on to MISSING, because the first line has no pause.
    Add("Talk", 0, {Line("A", CONVT_SMITH, 0.0f), Line("MISSING", CONVT_MAYOR, 0.25f), Line("A", CONVT_SMITH, 0.0f)});
    g_ConversationMgr.StartConversation("Talk");
    EXPECT_FALSE(g_ConversationMgr.IsParticipant(CONVT_BYSTANDER)) << "no line, no participant";
    EXPECT_FALSE(g_ConversationMgr.IsParticipant(CONVT_PLAYER)) << "type 0 does not take the player";
    for (s32 i = 0; i < 3; i++)
        Step(0.1f); // the sound has 0.05 s left
    EXPECT_EQ(Env.Count("play MISSING"), 0);
    Step(0.1f);
    EXPECT_EQ(Env.Count("quiet 101"), 1);
    EXPECT_EQ(Env.Count("play MISSING"), 1) << "the step that finds the sound stopped starts the next line";
    EXPECT_EQ(Env.Count("speak 100 0"), 1) << "a missing sound is voice 0";
    // MISSING started in step 4, and its pause begins to count in the step after. Steps 5 and 6
    // bring it to 0.2 s, still short of 0.25 s; step 7 reaches 0.3 s and starts the last line.
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(Env.Count("play A"), 1);
    Step(0.1f);
    EXPECT_EQ(Env.Count("play A"), 2) << "voice 0 counts as stopped; its delay later the next line";
    EXPECT_EQ(Env.Count("control 102"), 0);
    EXPECT_EQ(Env.Count("duck"), 0) << "type 0 does not duck";
}

TEST_F(conversation_test, AConversationWithoutLinesBeginsAndEndsInItsFirstStep)
{
    // Type 1 brings in the player even with no lines, so he is the one participant who is taken
    // under control and released. The pop is there to show that it isn't applied when there is no
    // first line.
    conversation& C = Add("Empty", 1, {});
    conversation_pop P;
    P.Character = CONVT_PLAYER;
    P.Volume = CONVT_MARK;
    C.Pops = {P};
    g_ConversationMgr.StartConversation("Empty");
    Step(0.1f);
    const std::vector<std::string> Expected = {"begins Empty to 48", "control abcabcabcabcabc0 1",
                                               "release abcabcabcabcabc0", "completed Empty to 48 18", "cut", "restore"};
    EXPECT_EQ(Env.Calls, Expected) << "no pop, no duck";
    EXPECT_EQ(g_ConversationMgr.GetCurrent(), nullptr);
}

TEST_F(conversation_test, AnimationCuesFireOneAStep)
{
    Env.SoundLengths = {{"A", 1.0f}, {"B", 1.0f}};
    conversation& C = Add("Cues", 1, {Line("A", CONVT_MAYOR, 0.0f), Line("B", CONVT_MAYOR, 0.0f)});
    // Builds a cue that is due Start seconds into line Ref. All cues get a length of 2 s, which is
    // the 2.0 in the logged call.
    auto Cue = [](guid Who, const char* pAnim, s32 Ref, f32 Start) {
        conversation_anim A;
        A.Character = Who;
        A.AnimationName = pAnim;
        A.TimeRefId = Ref;
        A.StartTime = Start;
        A.Length = 2.0f;
        return A;
    };
    // Cue 0 due at 0.15 s into line 0; cues 1 and 2 are both due on line 0 at
    // 0.15 s; cue 3 names line 0 with a start far beyond it.
    C.Anims = {Cue(CONVT_MAYOR, "WAVE", 0, 0.15f), Cue(CONVT_MAYOR, "NOD", 0, 0.1f), Cue(CONVT_BYSTANDER + 50, "LOST", 0, 0.0f),
               Cue(CONVT_MAYOR, "LATE", 0, 50.0f)};
    // The manager keeps a single index into the cue list, so cues fire in list order and not by
    // start time. NOD is due at 0.1 s but waits behind WAVE, due at 0.15 s: WAVE fires in step 2
    // at 0.2 s, and NOD in step 3.
    g_ConversationMgr.StartConversation("Cues");
    Step(0.1f); // line 0 starts: lineTime 0.1
    EXPECT_EQ(Env.Count("anim"), 0);
    Step(0.1f);
    EXPECT_EQ(Env.Count("anim 100 WAVE 2.0"), 1);
    Step(0.1f);
    EXPECT_EQ(Env.Count("anim 100 NOD"), 1) << "the second due cue fires in the next step";
    Step(0.1f);
    EXPECT_EQ(Env.Count("anim"), 2) << "a cue of a missing character is passed over";
    // The index moves past LOST although nothing was played, so a cue for a missing character
    // doesn't hold up those after it.
    EXPECT_EQ(g_ConversationMgr.m_AnimCue, 3);
    for (s32 i = 0; i < 8; i++)
        Step(0.1f);
    ASSERT_EQ(g_ConversationMgr.m_LineIndex, 1);
    Step(0.1f);
    EXPECT_EQ(Env.Count("anim 100 LATE"), 1) << "a cue of an earlier line fires on the next step";
}

TEST_F(conversation_test, APopWithAFacingAndNoVolumeTurnsInPlace)
{
    // A has no length in this test, so it is voice 0 and counts as stopped. The pause of 5 s keeps
    // the line current.
    conversation& C = Add("Turn", 1, {Line("A", CONVT_MAYOR, 5.0f)});
    conversation_pop P;
    P.Character = CONVT_MAYOR;
    P.Facing = CONVT_WELL;
    C.Pops = {P};
    Env.Positions[CONVT_MAYOR] = vector3(10, 0, 10);
    Env.Positions[CONVT_WELL] = vector3(10, 0, -40);
    g_ConversationMgr.StartConversation("Turn");
    Step(0.1f);
    EXPECT_EQ(Env.Count("move"), 0);
    // The well is straight behind along z: dx is 0 and dz is -50, which gives a yaw of pi. The
    // mayor's own position is the starting point, since no volume moves him.
    EXPECT_NEAR(Env.Rotations[CONVT_MAYOR].Yaw, std::atan2(0.0f, -50.0f), 1e-5f);
}

TEST_F(conversation_test, NameListPutsNoneLastAndClearForgetsEverything)
{
    Add("B", 0, {});
    Add("A", 0, {});
    // The names come in the order the conversations were added, not sorted, so each index before
    // NONE is also the index of its conversation.
    const qarray<qstring>& L = g_ConversationMgr.GetConversationNameList();
    ASSERT_EQ(L.GetCount(), 3);
    EXPECT_STREQ(L[0].Get(), "B");
    EXPECT_STREQ(L[1].Get(), "A");
    EXPECT_STREQ(L[2].Get(), "NONE");
    g_ConversationMgr.StartConversation("A");
    g_ConversationMgr.Clear();
    EXPECT_EQ(g_ConversationMgr.GetCurrent(), nullptr);
    EXPECT_TRUE(g_ConversationMgr.m_Conversations.empty());
    // The talk was started but had not yet had a step. With no begin message here and no completed
    // message from Clear(), both the start and the end have left no trace.
    Step(0.1f);
    EXPECT_TRUE(Env.Calls.empty()) << "a cleared conversation is forgotten, not ended";
}

// The calls work on one shared music state, so their order counts: each check builds on what the
// calls before it left, and InitRegionMusic() has to come first.
TEST(region_music_test, DuckRestoreRegionAndStop)
{
    InitRegionMusic();
    EXPECT_TRUE(GetRegionMusic().bActive);
    DuckRegionMusic();
    EXPECT_FLOAT_EQ(GetRegionMusic().VolumeStep, -0.6f);
    EXPECT_FLOAT_EQ(GetRegionMusic().TargetVolume, 0.4f);
    RestoreRegionMusic();
    EXPECT_FLOAT_EQ(GetRegionMusic().VolumeStep, 0.0f);
    EXPECT_FLOAT_EQ(GetRegionMusic().TargetVolume, 1.0f);
    EXPECT_EQ(GetRegionMusic().pCueTable, nullptr);
    SetMusicRegion(3);
    // Kept for the checks below: an unknown region must leave this very pointer selected.
    const region_cue_table* p3 = GetRegionMusic().pCueTable;
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->Region, 3);
    SetMusicRegion(7);
    EXPECT_EQ(GetRegionMusic().pCueTable, p3) << "an unknown region keeps the selection";
    SetMusicRegion(9);
    // Compares the text of the first combat cue rather than the tables, so region 9 may have a
    // table of its own.
    EXPECT_STREQ(GetRegionMusic().pCueTable->CombatLoop[0], p3->CombatLoop[0]) << "region 9 fights to region 3's cues";
    StopRegionMusic();
    EXPECT_FALSE(GetRegionMusic().bActive);
    EXPECT_EQ(GetRegionMusic().Voice, 0);
}

//---------------------------------------------------------------------------- level data

class conversation_data_test : public conversation_test
{
protected:
    // Writes the table to a file in the test's temporary directory and lets the manager import
    // from the opened reader. It returns void because ASSERT_TRUE can be used only in such a
    // function.
    void Import(const level_fixture_table& T)
    {
        bin_in In;
        ASSERT_TRUE(levelglobals_Open({T}, Dir, In));
        g_ConversationMgr.OnImport(In);
        In.CloseFile();
    }
    // One staged conversation with three lines, a camera, a pop and an animation, one plain
    // conversation without cues, and one list of each kind. Tests change this description or the
    // table made from it before importing.
    static level_conversation_desc Fixture()
    {
        level_conversation_desc D;
        level_conversation Ask;
        Ask.Name = "Mayor Asks";
        Ask.Type = 1;
        Ask.Lines = {{"ASK", CONVT_MAYOR, 0.5}, {"ANSWER", CONVT_PLAYER, 0.0}, {"THANKS", CONVT_MAYOR, 0.25}};
        Ask.Cameras = {{0x300, 1.5, 1, 1}};
        Ask.Pops = {{CONVT_PLAYER, CONVT_MARK, CONVT_MAYOR}};
        Ask.Anims = {{CONVT_MAYOR, "WAVE", 2.0, 0.5, 1}};
        level_conversation Plain;
        Plain.Name = "Smalltalk";
        Plain.Lines = {{"HELLO", CONVT_SMITH, 0.0}};
        D.Conversations = {Ask, Plain};
        D.ConversationLists = {{"Hamlet talks", 0, {"Mayor Asks", "Smalltalk"}}};
        D.DialogLists = {{"Smith lines", CONVT_SMITH, {"HELLO", "BYE", "AGAIN"}}};
        return D;
    }
    static prop_query Int(s32 v)
    {
        prop_query Q;
        Q.SetInt(v);
        return Q;
    }
    // The kind is a parameter because text travels under several kinds (4, 6, 7 and 13 in these
    // tests), and a path may accept one and answer with another.
    static prop_query Text(s32 Kind, const char* p)
    {
        prop_query Q;
        Q.SetText(Kind, p);
        return Q;
    }
    // The manager's result is dropped on purpose: a path it doesn't answer leaves the query at
    // kind 0, and that is what the tests check.
    prop_query Get(const std::string& Path)
    {
        prop_query Q;
        g_ConversationMgr.GetProperty(&Q, ("ConversationMgr\\" + Path).c_str());
        return Q;
    }
    qbool Set(const std::string& Path, const prop_query& Q)
    {
        return g_ConversationMgr.SetProperty(("ConversationMgr\\" + Path).c_str(), Q);
    }
    dumkin_test::temp_dir Dir;
};

TEST_F(conversation_data_test, ImportReadsEveryRecordAndTypeZeroReadsNoCueKeys)
{
    level_conversation_desc D = Fixture();
    // Cue keys in a type-0 record are not read.
    D.Conversations[1].Cameras = {{0x300, 1.0, 0, 0}};
    level_fixture_table T = level_ConversationSection(D);
    // Adds the camera count by hand so that the record itself claims a camera. The empty list
    // checked below then comes from the type and not from a missing count.
    T.Records[2].push_back(level_FieldInt("Conversation1\\CameraInfos", 1));
    Import(T);
    const auto& M = g_ConversationMgr;
    ASSERT_EQ(M.m_Conversations.size(), 2u);
    const conversation& Ask = M.m_Conversations[0];
    EXPECT_STREQ(Ask.Name.Get(), "Mayor Asks");
    EXPECT_EQ(Ask.Type, 1);
    ASSERT_EQ(Ask.Lines.size(), 3u);
    EXPECT_STREQ(Ask.Lines[2].DialogName.Get(), "THANKS");
    EXPECT_EQ(Ask.Lines[1].Speaker, CONVT_PLAYER);
    EXPECT_FLOAT_EQ(Ask.Lines[0].Delay, 0.5f);
    ASSERT_EQ(Ask.Cameras.size(), 1u);
    EXPECT_EQ(Ask.Cameras[0].Path, 0x300u);
    EXPECT_FLOAT_EQ(Ask.Cameras[0].StartTime, 1.5f);
    EXPECT_EQ(Ask.Cameras[0].TimeRefId, 1);
    EXPECT_TRUE(Ask.Cameras[0].bLooping);
    ASSERT_EQ(Ask.Pops.size(), 1u);
    EXPECT_EQ(Ask.Pops[0].Volume, CONVT_MARK);
    EXPECT_EQ(Ask.Pops[0].Facing, CONVT_MAYOR);
    ASSERT_EQ(Ask.Anims.size(), 1u);
    EXPECT_STREQ(Ask.Anims[0].AnimationName.Get(), "WAVE");
    EXPECT_FLOAT_EQ(Ask.Anims[0].Length, 2.0f);
    EXPECT_FLOAT_EQ(Ask.Anims[0].StartTime, 0.5f);
    EXPECT_EQ(Ask.Anims[0].TimeRefId, 1);
    // Import leaves the index at -1 and takes only the name; an index arrives later through the
    // editor's Animation path.
    EXPECT_EQ(Ask.Anims[0].Animation, -1);
    EXPECT_TRUE(M.m_Conversations[1].Cameras.empty()) << "type 0 reads no camera keys";
    ASSERT_EQ(M.m_ConversationLists.size(), 1u);
    EXPECT_STREQ(M.m_ConversationLists[0].Name.Get(), "Hamlet talks");
    ASSERT_EQ(M.m_ConversationLists[0].Names.size(), 2u);
    EXPECT_STREQ(M.m_ConversationLists[0].Names[1].Get(), "Smalltalk");
    ASSERT_EQ(M.m_DialogLists.size(), 1u);
    EXPECT_EQ(M.m_DialogLists[0].Speaker, CONVT_SMITH);
    ASSERT_EQ(M.m_DialogLists[0].Names.size(), 3u);
    EXPECT_STREQ(M.m_DialogLists[0].Names[2].Get(), "AGAIN");
}

TEST_F(conversation_data_test, HostileCountsAreCutToWhatIsPresent)
{
    level_conversation_desc D = Fixture();
    level_fixture_table T = level_ConversationSection(D);
    struct row
    {
        size_t Record;
        const char* pKey;
        s32 Value;
    };
    // Record 0 holds the counts, records 1 and 2 the two conversations, record 3 the conversation
    // list and record 4 the dialog list. The rows put counts that are too large or negative at
    // each of these levels except the last.
    const row Rows[] = {{0, "ConversationListCount", 50},  {0, "DialogListCount", -4},
                        {1, "Conversation0\\DialogCount", 900}, {1, "Conversation0\\AnimInfos", -1},
                        {3, "ConversationList0\\ConversationCount", 1 << 30}};
    // Integer fields carry ":d" after their key, so the comparison adds it. Only the value is
    // changed; the records and entries behind the count stay as they were.
    for (const row& r : Rows)
        for (level_fixture_field& F : T.Records[r.Record])
            if (F.Text == std::string(r.pKey) + ":d")
                F.Int = r.Value;
    Import(T);
    const auto& M = g_ConversationMgr;
    EXPECT_EQ(M.m_Conversations.size(), 2u);
    EXPECT_EQ(M.m_Conversations[0].Lines.size(), 3u) << "900 lines cut to the 3 present";
    EXPECT_TRUE(M.m_Conversations[0].Anims.empty()) << "negative reads 0";
    ASSERT_EQ(M.m_ConversationLists.size(), 2u) << "50 lists cut to the 2 records left";
    EXPECT_EQ(M.m_ConversationLists[0].Names.size(), 2u) << "a huge entry count cut to the entries present";
    // With 50 lists claimed, import goes on into record 4, which is really the dialog list. It has
    // none of the keys of a second conversation list, so the entry keeps its default name.
    EXPECT_STREQ(M.m_ConversationLists[1].Name.Get(), "Enter List's Name");
    EXPECT_TRUE(M.m_DialogLists.empty()) << "negative reads 0";
}

TEST_F(conversation_data_test, EveryPropertyPathReadsBackWhatItWrote)
{
    Import(level_ConversationSection(Fixture()));
    // GetKind is the kind the path answers with, which may differ from the one written: a Name
    // written as kind 7 reads back as 4, and a Type written as an integer reads back as 12.
    struct row
    {
        const char* pPath;
        prop_query Value;
        s32 GetKind;
    };
    // Sets the kind directly, because both 15 and 16 carry a guid. It also makes the kind 5 query
    // used below as one that no path in the table takes.
    auto Guid = [](s32 Kind, guid g) {
        prop_query Q;
        Q.Kind = Kind;
        Q.Data.Guid = g;
        return Q;
    };
    auto Float = [](f32 f) {
        prop_query Q;
        Q.SetFloat(f);
        return Q;
    };
    auto Bool = [](qbool b) {
        prop_query Q;
        Q.SetBool(b);
        return Q;
    };
    const row Rows[] = {
        {"Conversations\\Conversation 0\\Name", Text(7, "Renamed"), 4},
        {"Conversations\\Conversation 1\\Type", Int(1), 12},
        {"Conversations\\Conversation 0\\Dialog 2\\Dialog Name", Text(4, "BYE"), 13},
        {"Conversations\\Conversation 0\\Dialog 1\\Speaker", Guid(15, CONVT_SMITH), 16},
        {"Conversations\\Conversation 0\\Dialog 0\\Delay", Float(1.25f), 2},
        {"Conversations\\Conversation 0\\Camera 0\\Camera Path", Guid(16, 0x301), 15},
        {"Conversations\\Conversation 0\\Camera 0\\Start Time", Float(3.0f), 2},
        {"Conversations\\Conversation 0\\Camera 0\\Time Ref ID", Int(2), 1},
        {"Conversations\\Conversation 0\\Camera 0\\Looping", Bool(FALSE), 3},
        {"Conversations\\Conversation 0\\Pop Position 0\\Character", Guid(16, CONVT_SMITH), 16},
        {"Conversations\\Conversation 0\\Pop Position 0\\Volume", Guid(15, CONVT_WELL), 15},
        {"Conversations\\Conversation 0\\Pop Position 0\\Facing", Guid(15, CONVT_PLAYER), 15},
        {"Conversations\\Conversation 0\\Anim 0\\Character", Guid(15, CONVT_SMITH), 16},
        {"Conversations\\Conversation 0\\Anim 0\\Animation Name", Text(13, "NOD"), 13},
        {"Conversations\\Conversation 0\\Anim 0\\Length", Float(4.0f), 2},
        {"Conversations\\Conversation 0\\Anim 0\\Start Time", Float(0.75f), 2},
        {"Conversations\\Conversation 0\\Anim 0\\Time Ref ID", Int(2), 1},
        {"ConversationLists\\ConversationList 0\\Name", Text(13, "Lists"), 4},
        {"ConversationLists\\ConversationList 0\\Conversation Name1", Text(4, "Other"), 13},
        {"DialogLists\\DialogList 0\\Name", Text(6, "Lines"), 4},
        {"DialogLists\\DialogList 0\\Speaker", Guid(16, CONVT_MAYOR), 15},
        {"DialogLists\\DialogList 0\\Dialog Name2", Text(13, "LAST"), 13},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pPath);
        EXPECT_TRUE(Set(r.pPath, r.Value));
        const prop_query Q = Get(r.pPath);
        EXPECT_EQ(Q.Kind, r.GetKind);
        // Picks the member of the query that belongs to the kind written. Comparing by the written
        // kind works because the answer uses the same member even where its kind differs.
        if (r.Value.Kind == 4 || r.Value.Kind == 6 || r.Value.Kind == 7 || r.Value.Kind == 13)
            EXPECT_STREQ(Q.Data.Text, r.Value.Data.Text);
        else if (r.Value.Kind == 15 || r.Value.Kind == 16)
            EXPECT_EQ(Q.Data.Guid, r.Value.Data.Guid);
        else if (r.Value.Kind == 2)
            EXPECT_FLOAT_EQ(Q.Data.Float, r.Value.Data.Float);
        else if (r.Value.Kind == 3)
            EXPECT_EQ(Q.Data.Bool, r.Value.Data.Bool);
        else
            EXPECT_EQ(Q.Data.Int, r.Value.Data.Int);
        // A kind the path does not accept is refused.
        EXPECT_FALSE(Set(r.pPath, Guid(5, 0)));
    }
    // Write-only choices: a conversation list's entry by conversation index, an animation index.
    EXPECT_TRUE(Set("ConversationLists\\ConversationList 0\\Conversation 0", Int(1)));
    // Index 1 stands for the second conversation, and its name is copied into the entry. The table
    // above renamed only conversation 0, so this is still Smalltalk.
    EXPECT_STREQ(Get("ConversationLists\\ConversationList 0\\Conversation Name0").Data.Text, "Smalltalk");
    // In the name list for these two conversations, index 2 is NONE, but this path takes only the
    // index of a real conversation.
    EXPECT_FALSE(Set("ConversationLists\\ConversationList 0\\Conversation 0", Int(2))) << "no conversation 2";
    EXPECT_FALSE(Set("ConversationLists\\ConversationList 0\\Conversation 5", Int(0))) << "no entry 5";
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\Anim 0\\Animation", Int(4)));
    EXPECT_EQ(g_ConversationMgr.m_Conversations[0].Anims[0].Animation, 4);
    EXPECT_EQ(Get("Conversations\\Conversation 0\\Anim 0\\Animation").Kind, 0);
}

TEST_F(conversation_data_test, CountsResizeAndOutOfRangePathsApplyNothing)
{
    Import(level_ConversationSection(Fixture()));
    // Shrinking cuts from the end: of ASK, ANSWER and THANKS only the first stays. The paths tried
    // at the end of the test rely on this, as Dialog 1 is now out of range.
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\DialogCount", Int(1)));
    ASSERT_EQ(g_ConversationMgr.m_Conversations[0].Lines.size(), 1u);
    EXPECT_STREQ(g_ConversationMgr.m_Conversations[0].Lines[0].DialogName.Get(), "ASK") << "the first line kept";
    EXPECT_TRUE(Set("Conversations\\ConversationCount", Int(3)));
    // An entry added by a larger count starts with default values: a placeholder name here,
    // animation index -1 and the entry name NONE below.
    EXPECT_STREQ(g_ConversationMgr.m_Conversations[2].Name.Get(), "Enter Conversation's Name");
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\AnimInfos", Int(2)));
    EXPECT_EQ(g_ConversationMgr.m_Conversations[0].Anims[1].Animation, -1);
    EXPECT_TRUE(Set("DialogLists\\DialogListCount", Int(2)));
    EXPECT_STREQ(g_ConversationMgr.m_DialogLists[1].Name.Get(), "Enter List's Name");
    EXPECT_TRUE(Set("DialogLists\\DialogList 1\\DialogCount", Int(1)));
    EXPECT_STREQ(Get("DialogLists\\DialogList 1\\Dialog Name0").Data.Text, "NONE");
    EXPECT_FALSE(Set("Conversations\\ConversationCount", Int(-1)));
    EXPECT_FALSE(Set("Conversations\\ConversationCount", Int(CONVERSATION_MAX_COUNT + 1)));
    // Both refused counts, one below zero and one above the maximum, leave the three conversations
    // in place.
    EXPECT_EQ(g_ConversationMgr.m_Conversations.size(), 3u);

    // These are judged against the sizes set above. They cover an index past the end, a negative
    // one, one too large for 32 bits, camera paths on a type-0 conversation, an unknown key, and a
    // known path that doesn't start at the root.
    const char* const Outside[] = {"Conversations\\Conversation 7\\Name", "Conversations\\Conversation 0\\Dialog 1\\Delay",
                                   "Conversations\\Conversation 0\\Dialog 99999999999\\Delay",
                                   "Conversations\\Conversation 1\\Camera 0\\Camera Path",
                                   "Conversations\\Conversation 1\\CameraInfos", "Conversations\\Conversation -1\\Name",
                                   "ConversationLists\\ConversationList 3\\Name", "Conversations\\Conversation 0\\Nope",
                                   "Elsewhere\\Conversations\\ConversationCount"};
    for (const char* p : Outside)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(Get(p).Kind, 0);
        EXPECT_FALSE(Set(p, Int(1)));
    }
    EXPECT_EQ(Get("Conversations\\Conversation 1\\Camera 0\\Camera Path").Kind, 0) << "type 0 has no camera paths";
}

TEST_F(conversation_data_test, ALinesSoundIsChosenFromTheLevelsDialoguePackage)
{
    Import(level_ConversationSection(Fixture()));
    Env.LevelName = "Elsewhere";
    // With no package for this level the choice has a single entry, NONE at index 0. It replaces
    // ASK, index 1 is refused, and no package is loaded.
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\Dialog 0\\Dialog", Int(0)));
    EXPECT_STREQ(g_ConversationMgr.m_Conversations[0].Lines[0].DialogName.Get(), "NONE") << "an unknown level offers NONE";
    EXPECT_FALSE(Set("Conversations\\Conversation 0\\Dialog 0\\Dialog", Int(1)));
    EXPECT_EQ(Env.PackageLoads, 0);

    // The package name is built from the chapter at the start of the level name: Ch04 gives
    // DX_CH04_PC.audiopkg.
    Env.LevelName = "Ch04: Upcliff";
    Env.PackageIdentifiers = {"UP_HELLO", "UP_BYE"};
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\Dialog 1\\Dialog", Int(1)));
    EXPECT_STREQ(g_ConversationMgr.m_Conversations[0].Lines[1].DialogName.Get(), "UP_BYE");
    EXPECT_EQ(Env.Calls.back(), "package DX_CH04_PC.audiopkg");
    // The package's identifiers come first and NONE follows them: 0 is UP_HELLO, 1 is UP_BYE and 2
    // is NONE.
    EXPECT_TRUE(Set("Conversations\\Conversation 0\\Dialog 1\\Dialog", Int(2)));
    EXPECT_STREQ(g_ConversationMgr.m_Conversations[0].Lines[1].DialogName.Get(), "NONE");
    EXPECT_EQ(Env.PackageLoads, 1) << "loaded once for the run";
    EXPECT_FALSE(Set("Conversations\\Conversation 0\\Dialog 1\\Dialog", Int(-1)));
    // The sound is chosen by index only, so even the name of an identifier that exists is refused
    // as text. Dialog Name is the path that takes text.
    EXPECT_FALSE(Set("Conversations\\Conversation 0\\Dialog 1\\Dialog", Text(4, "UP_BYE")));
    EXPECT_EQ(Get("Conversations\\Conversation 0\\Dialog 1\\Dialog").Kind, 0);
}
} // namespace
