// The actions on dialogue, inventory, health, rewards, quests, the overlay,
// the level's end and cinemas, with NPCs of the mind scene and a recording
// fake of the services above them (cinemas, subtitles, overlay, pause, level).
#include "../mind_scene.h"
#include "action_props.h"
#include "../../../Characters/Wemble/wemble_fakes.h"
#include "../../../World/world2_scene.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/NPC/AI/Actions/AIStoryActions.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "level_ai.h"
#include "level_world2.h"
#include "q_random.h"
#include "tools/lib/tool_strings.h"
#include "tools/lib/tool_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Keeps the low byte of each wide character, so text within ASCII comes back unchanged. A null
// pointer gives an empty string, like a text of no length.
std::string aisttest_Narrow(const qwchar* p)
{
    std::string s;
    for (; p && *p; p++)
        s += static_cast<char>(*p);
    return s;
}
// Upper-case digits without prefix or padding: 0xC0 becomes "C0", the form in which the expected
// cinema lines are written.
std::string aisttest_Hex(guid g)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%llX", static_cast<unsigned long long>(g));
    return Text;
}

// Records every call in order, as one line each.
class aisttest_env : public ai_action_env
{
public:
    // The answers below come from the three public fields at the end, which a test sets before it
    // runs an action.
    guid GetActiveCinema() override { return ActiveCinema; }
    qbool IsConversationPlaying() override { return bTalk ? TRUE : FALSE; }
    void StartCinema(object* p) override { Calls.push_back("cinema " + aisttest_Hex(p->GetGuid())); }
    s32 PlaySound(const char* p) override
    {
        Calls.push_back(std::string("sound ") + p);
        // This handle marks the plain-sound path. GetLength turns 7 into 2 seconds, while a voice
        // started through the character hooks has handle 5 and lasts 3, so the number in a
        // subtitle line shows which path was taken.
        return 7;
    }
    f32 GetLength(s32 Voice) override { return Voice == 7 ? 2.0f : (Voice == 5 ? 3.0f : 0.0f); }
    void StartSubTitle(const char* p, f32 s, s32 bKeep) override
    {
        // The length is cut to whole seconds to keep the expected lines short: 3.0 is recorded as
        // "3".
        Calls.push_back(std::string("subtitle ") + p + " " + std::to_string(static_cast<int>(s)) + " keep " +
                        std::to_string(bKeep));
    }
    void PlaySubTitleKeepPopup(const char* p, f32 s) override
    {
        Calls.push_back(std::string("popup ") + p + " " + std::to_string(static_cast<int>(s)));
    }
    f32 GetHudFadeRate() override { return FadeRate; }
    // The answer is built from the key, and the alternative text has a prefix of its own, so a
    // recorded message shows which of the two went into which box.
    qwstring GetInfoText(const char* p) override { return qwstring((std::string("text of ") + p).c_str()); }
    qwstring GetInfoTextAlt(const char* p) override { return qwstring((std::string("alt of ") + p).c_str()); }
    void OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDone) override
    {
        Calls.push_back("message " + aisttest_Narrow(pTitle) + " | " + aisttest_Narrow(pText) + " | " +
                        (bDone ? "done" : "no button"));
    }
    // std::to_string writes six decimals and four characters are kept, so 2.5 is recorded as
    // "2.50".
    void SetMessageDuration(f32 s) override { Calls.push_back("duration " + std::to_string(s).substr(0, 4)); }
    void OpenTextBox(const qwchar* a, const qwchar* b) override
    {
        Calls.push_back("text box " + aisttest_Narrow(a) + " | " + aisttest_Narrow(b));
    }
    void EndLevel() override { Calls.push_back("end level"); }

    // Zero stands for no running cinema; a test puts in some other number to have the actions hold
    // back.
    guid ActiveCinema = 0;
    bool bTalk = false;
    f32 FadeRate = 0.0f;
    std::vector<std::string> Calls;
};

// The characters' voices: the speaker's line and its own subtitle request.
std::vector<std::string>& aisttest_Voices()
{
    // The hooks below capture nothing and cannot reach the fixture, so their calls go into a
    // static that outlives a test. SetUp has to clear it.
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
// The entries are matched by position: starting a line, asking its length and requesting its
// subtitle are filled in, and the rest stay null. A reordering of the struct's fields has to be
// followed here.
const character_voice_hooks s_AisttestVoices = {
    [](const char* pName, const vector3* pAt) -> s32 {
        // Whether a position was passed is recorded, not its value; that is enough to tell a
        // placed line from one without a place.
        aisttest_Voices().push_back(std::string("speak ") + pName + (pAt ? " at" : " plain"));
        return 5;
    },
    nullptr,
    nullptr,
    nullptr,
    [](s32) { return 3.0f; },
    [](const char* pKey, f32) { aisttest_Voices().push_back(std::string("speaker subtitle ") + pKey); },
    nullptr,
};

// Puts the recorder, the voice hooks and a mind scene under each story test. The members are built
// before SetUp and destroyed after TearDown, so the global pointers to Env are set and taken back
// while it is alive.
class aistory_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aiactions_SetEnv(&Env);
        aisttest_Voices().clear();
        character_SetVoiceHooks(&s_AisttestVoices);
        Rec.Install();
        g_WembleInventory.Reset();
        // A constant seed makes the random draws the same on every run.
        q_srand(2);
    }
    void TearDown() override
    {
        // Env dies with the fixture, so the actions must not keep a pointer to it beyond this
        // point.
        aiactions_SetEnv(nullptr);
        character_SetVoiceHooks(nullptr);
        // The inventory is global; quests loaded by one test would otherwise still be there in the
        // next.
        g_WembleInventory.ClearQuestData();
    }
    // The spawned pickups: item and amount of each, their worth as courage.
    std::vector<pickup*> Pickups()
    {
        std::vector<pickup*> Out;
        s32 Slot = 0;
        while (object* p = g_ObjMgr.FindNextOfType(&Slot, PICKUP_TYPE))
        {
            // The search begins at Slot itself, so it has to be moved past the pickup just found
            // or the loop would find the same one again.
            Slot++;
            Out.push_back(static_cast<pickup*>(p));
        }
        return Out;
    }

    aisttest_env Env;
    inventory_recorder Rec;
    mind_scene Scene;
};

// Runs one action through its routes by changing its flags, its speaker and the state of the
// services. The voice list and the Env list are compared separately, since a spoken line leaves
// traces in both and a plain sound in one.
TEST_F(aistory_test, DialogPlaysThroughTheSpeakerOrAsASoundAndNotDuringACinema)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    ActionStartDialog A(0);
    // Without a dialogue name there is nothing to play, so the fresh action counts as invalid.
    EXPECT_FALSE(A.ValidData());
    ASSERT_TRUE(aiprops_Set(A, "Dialog Name", aiprops_Text("GUARD_LINE", PROP_TYPE_STRING)));
    ASSERT_TRUE(aiprops_Set(A, "Speaker", aiprops_Guid(MIND_NPC_GUID, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    ASSERT_TRUE(aiprops_Set(A, "At Speaker Location", aiprops_Bool(TRUE)));
    EXPECT_EQ(aiprops_Get(A, "At Speaker Location").Data.Bool, -1) << "a flag bit answers the editor's true";
    EXPECT_EQ(aiprops_Get(A, "Speaker").Kind, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);

    // An NPC's line in free play: spoken at its place, its subtitle requested
    // (the subtitle manager refuses it outside cinemas).
    A.Execute();
    EXPECT_EQ(aisttest_Voices(), (std::vector<std::string>{"speak GUARD_LINE at", "speaker subtitle GUARD_LINE"}));
    // The 3 is the length of voice handle 5, so the subtitle lasts as long as the spoken line.
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"subtitle GUARD_LINE 3 keep 1"}));

    // The player's remark: subtitled at once.
    Env.Calls.clear();
    aisttest_Voices().clear();
    // Assigning the whole field also drops the bit that "At Speaker Location" set above, which is
    // why the voice is now recorded as "plain".
    A.m_Flags = AIDIALOG_PLAYER_LINE;
    A.Execute();
    EXPECT_EQ(aisttest_Voices()[0], "speak GUARD_LINE plain");
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"popup GUARD_LINE 3"}));

    // A deactivated speaker or one that is no character: a plain sound.
    Env.Calls.clear();
    aisttest_Voices().clear();
    // The object still exists under its GUID after this, so the action has to look at its state
    // and not just at whether it is found.
    p->OnObjectDeactivate();
    A.Execute();
    // The volume is found and active but has no voice, so the fallback must come from its type.
    A.m_Speaker = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0x47);
    A.Execute();
    EXPECT_TRUE(aisttest_Voices().empty());
    // The player-line flag is still set, hence the popups; their 2 seconds are the length of sound
    // handle 7.
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"sound GUARD_LINE", "popup GUARD_LINE 2", "sound GUARD_LINE",
                                                   "popup GUARD_LINE 2"}));

    // During a cinema, or over a conversation's lines (one line of dialogue
    // sounds at a time: it would cut the talk's line short), nothing plays.
    for (const bool bCinema : {true, false})
    {
        SCOPED_TRACE(bCinema ? "a cinema" : "a conversation");
        Env.Calls.clear();
        aisttest_Voices().clear();
        // Exactly one of the two conditions holds in each round, so neither can hide that the
        // other is ignored.
        Env.ActiveCinema = bCinema ? 0x99 : 0;
        Env.bTalk = !bCinema;
        A.Execute();
        EXPECT_TRUE(Env.Calls.empty());
        EXPECT_TRUE(aisttest_Voices().empty());
    }
}

// Follows the stored index m_Current through the list. It begins at -1, so that the first step in
// order lands on 0.
TEST_F(aistory_test, DialogFromListChoosesInOrderOrAtRandomWithinTheList)
{
    ActionStartDialogFromList A(0);
    A.Execute(); // empty: nothing, the index stays
    EXPECT_EQ(A.m_Current, -1);
    EXPECT_FALSE(A.ValidData());
    // Setting the count resizes the list and fills it with placeholder names, so the numbered
    // names below have entries to go into.
    ASSERT_TRUE(aiprops_Set(A, "Dialog Count", aiprops_Int(3)));
    EXPECT_TRUE(A.ValidData()) << "NONE names count";
    ASSERT_TRUE(aiprops_Set(A, "Dialog Name0", aiprops_Text("L0")));
    ASSERT_TRUE(aiprops_Set(A, "Dialog Name1", aiprops_Text("L1", PROP_TYPE_STRING)));
    ASSERT_TRUE(aiprops_Set(A, "Dialog Name2", aiprops_Text("L2")));
    EXPECT_FALSE(aiprops_Set(A, "Dialog Name3", aiprops_Text("L3"))) << "past the count: the base's";
    // The index is within the list, but a number is no name: the kind of the query is checked as
    // well.
    EXPECT_FALSE(aiprops_Set(A, "Dialog Name2", aiprops_Int(1)));
    ASSERT_TRUE(aiprops_Set(A, "Dialog Select Method", aiprops_Int(1, PROP_TYPE_ENUM)));
    ASSERT_TRUE(aiprops_Set(A, "Wemble Dialog", aiprops_Bool(TRUE)));
    for (s32 i = 0; i < 4; i++)
        A.Execute();
    // Four runs over three names give the indices 0, 1, 2 and 0 again. "Wemble Dialog" makes the
    // subtitles popups.
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"sound L0", "popup L0 2", "sound L1", "popup L1 2", "sound L2",
                                                   "popup L2 2", "sound L0", "popup L0 2"}));

    // During a cinema or a conversation: nothing, and the index stays.
    for (const bool bCinema : {true, false})
    {
        Env.Calls.clear();
        Env.ActiveCinema = bCinema ? 0x99 : 0;
        Env.bTalk = !bCinema;
        A.Execute();
        EXPECT_TRUE(Env.Calls.empty());
        // The fourth run above left the index at 0. Were it advanced while nothing plays, a line
        // would be skipped after the cinema.
        EXPECT_EQ(A.m_Current, 0);
    }
    Env.ActiveCinema = 0;
    Env.bTalk = false;

    // The list shrinks below the stored index: "In Order" starts again at 0,
    // never past the end.
    A.Execute();
    A.Execute();
    // Two runs moved the index from 0 to 1 and then 2, the last entry, so that the cut to one name
    // below leaves it out of range.
    ASSERT_EQ(A.m_Current, 2);
    ASSERT_TRUE(aiprops_Set(A, "Dialog Count", aiprops_Int(1)));
    Env.Calls.clear();
    A.Execute();
    EXPECT_EQ(Env.Calls[0], "sound L0");

    // Random with one name, and a method other than 0 and 1 as random: always 0.
    for (s32 Method : {0, 7, -3})
    {
        // One name leaves a random choice nothing but index 0, so the result does not depend on
        // the seed. The negative method checks that the value is not used as an index or a count.
        A.m_Method = Method;
        // Without the flags the same line is recorded as an ordinary subtitle with keep 0 instead
        // of a popup.
        A.m_Flags = 0;
        Env.Calls.clear();
        A.Execute();
        EXPECT_EQ(Env.Calls, (std::vector<std::string>{"sound L0", "subtitle L0 2 keep 0"})) << Method;
    }
    // A negative count empties the list instead of reaching the allocation.
    ASSERT_TRUE(aiprops_Set(A, "Dialog Count", aiprops_Int(-5)));
    EXPECT_EQ(A.m_Names.GetCount(), 0);
    ASSERT_TRUE(aiprops_Set(A, "Dialog Count", aiprops_Int(100000)));
    EXPECT_EQ(A.m_Names.GetCount(), AIACTION_MAX_LIST) << "bounded";
}

// Covers the branches by item: an ordinary item, a coin, courage and an unknown name, then taking
// away. The steps share the global inventory and the spawned pickups, so their order matters for
// the counts.
TEST_F(aistory_test, InventoryTossesTakesAndTalliesCoins)
{
    NPCObject* pNPC = Scene.Npc("Goblin Guard", vector3(300, 0, 0), MIND_NPC_GUID);
    Scene.Player(vector3(0, 0, 0), true);
    ASSERT_NE(pNPC, nullptr);

    // A potion from an NPC 300 east of the player: starts 20 above it, lands 150 further east.
    ActionSetInventory Potion(0);
    ASSERT_TRUE(aiprops_Set(Potion, "Item", aiprops_Text("Health Potion")));
    Potion.m_Source = MIND_NPC_GUID;
    Potion.m_Amount = 5;
    Potion.Execute();
    std::vector<pickup*> P = Pickups();
    ASSERT_EQ(P.size(), 1u);
    // The current position is the start of the toss and the initial position its landing point.
    // The direction leads from the player through the NPC, here along +x: 300 + 150 = 450.
    EXPECT_EQ(P[0]->GetPosition(), vector3(300, 20, 0));
    EXPECT_EQ(P[0]->GetInitialPosition(), vector3(450, 0, 0));
    EXPECT_EQ(P[0]->GetItemType(), g_WembleInventory.FindItem("Health Potion"));
    // The amount of 5 does not multiply the potion: one pickup with an amount of 1 is tossed.
    EXPECT_EQ(P[0]->GetAmount(), 1.0f);
    EXPECT_STREQ(Potion.m_Item.Get(), "Health Potion") << "kept as set until the next property call";
    // The amount is unchanged; the call is made for its side effect, the upper-casing of the
    // stored item name.
    aiprops_Set(Potion, "Amount", aiprops_Int(5));
    EXPECT_STREQ(Potion.m_Item.Get(), "HEALTH POTION");

    // A coin: one coin tossed, the tally (item 24) raised by the amount, not past its maximum.
    ActionSetInventory Coin(1);
    // Written in lower case and set past the property call, so the lookup itself has to ignore
    // case.
    Coin.m_Item = "coin";
    Coin.m_Amount = 10;
    Coin.m_Source = 0x999; // not found: the player stands in
    Coin.Execute();
    EXPECT_EQ(Pickups().size(), 2u);
    // Reset in SetUp left the tally at 0, so the 10 is what this one run added.
    EXPECT_EQ(g_WembleInventory.GetItemCount(24), 10.0f);
    // Far more than the tally can hold, so the sum has to stop at the item's maximum.
    Coin.m_Amount = 1000000;
    Coin.Execute();
    EXPECT_EQ(g_WembleInventory.GetItemCount(24), g_WembleInventory.GetItemMax(24));

    // Courage in any case, from a volume: pickups worth the amount.
    for (pickup* p : Pickups())
        g_ObjMgr.DestroyObject(p->GetGuid());
    // The old pickups were destroyed first, so that the sum below counts courage alone.
    g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0x47);
    ActionSetInventory Courage(2);
    Courage.m_Item = "cOURAGE";
    Courage.m_Amount = 25;
    Courage.m_Source = 0x47;
    Courage.Execute();
    // The worth is summed rather than the pickups counted, since 25 may be split into pickups of
    // different values.
    s32 Worth = 0;
    for (pickup* p : Pickups())
        Worth += pickup::CourageValue(p->GetItemType());
    EXPECT_EQ(Worth, 25);

    // An item outside the table: nothing tossed, nothing changed.
    const size_t Before = Pickups().size();
    // Run once adding and once taking away: a failed lookup must not be used as an index in either
    // branch.
    ActionSetInventory Unknown(3);
    Unknown.m_Item = "Golden Spoon";
    Unknown.Execute();
    Unknown.m_bAdd = FALSE;
    Unknown.Execute();
    EXPECT_EQ(Pickups().size(), Before);

    // Taking away stops at the minimum.
    const s32 Stones = g_WembleInventory.FindItem("Stones");
    ASSERT_GE(Stones, 0);
    // One stone less three would be -2; the count has to end at the item's minimum instead.
    g_WembleInventory.SetItemCount(Stones, 1.0f);
    ActionSetInventory Take(4);
    Take.m_Item = "Stones";
    Take.m_bAdd = FALSE;
    Take.m_Amount = 3;
    Take.Execute();
    EXPECT_EQ(g_WembleInventory.GetItemCount(Stones), g_WembleInventory.GetItemMin(Stones));
    ActionSetInventory None(5);
    EXPECT_FALSE(None.ValidData());
}

// Puts an active NPC, a deactivated one and a volume into one list, so a skipped entry must not
// stop the ones around it.
TEST_F(aistory_test, HealthReachesDeactivatedCharactersAndSkipsOthers)
{
    NPCObject* a = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    NPCObject* b = Scene.Npc("Goblin Guard", vector3(100, 0, 0));
    ASSERT_TRUE(a && b);
    b->OnObjectDeactivate();
    // Both NPCs are made from the same name, so this one value serves as the full health of
    // either.
    const f32 Full = a->GetHealth();
    g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0x47);
    ActionModifyHealth A(0);
    ASSERT_TRUE(aiprops_Set(A, "NPC Count", aiprops_Int(3)));
    // The count alone adds entries of 0, which name nobody; the action becomes valid once the list
    // holds real GUIDs.
    EXPECT_FALSE(A.ValidData()) << "three GUIDs of 0";
    ASSERT_TRUE(aiprops_Set(A, "NPC 0", aiprops_Guid(MIND_NPC_GUID, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    ASSERT_TRUE(aiprops_Set(A, "NPC 1", aiprops_Guid(b->GetGuid())));
    ASSERT_TRUE(aiprops_Set(A, "NPC 2", aiprops_Guid(0x47)));
    EXPECT_TRUE(A.ValidData());
    // The amount is signed and added to the health, so -20 takes 20 away.
    ASSERT_TRUE(aiprops_Set(A, "Health", aiprops_Int(-20)));
    A.Execute();
    EXPECT_EQ(a->GetHealth(), Full - 20.0f);
    EXPECT_EQ(b->GetHealth(), Full - 20.0f);
    EXPECT_TRUE(A.UsesObject(b->GetGuid()));
    ASSERT_TRUE(aiprops_Set(A, "TargetCharacter", aiprops_Guid(0x55)));
    // The single name appends to the list: the three entries stay and 0x55 becomes number 3,
    // readable as "NPC 3" below.
    EXPECT_EQ(A.m_Characters.GetCount(), 4);
    EXPECT_EQ(aiprops_Get(A, "NPC 3").Data.Guid, 0x55u);
    EXPECT_EQ(aiprops_Get(A, "NPC 3").Kind, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
    // One past the last entry answers nothing, and the query keeps its empty kind.
    EXPECT_EQ(aiprops_Get(A, "NPC 4").Kind, PROP_TYPE_NONE);
}

// Checks two actions in turn. The quest half writes its own string files and loads them into the
// global inventory, which TearDown clears again.
TEST_F(aistory_test, CourageAndQuests)
{
    // Courage around an object, none without it.
    g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0x47);
    ActionSpawnCouragePoints C(0);
    EXPECT_FALSE(C.ValidData());
    C.m_Amount = 10;
    C.Execute();
    // The amount is set but the object is still 0, so there is no place to spawn around.
    EXPECT_TRUE(Pickups().empty());
    C.m_Object = 0x47;
    C.Execute();
    s32 Worth = 0;
    for (pickup* p : Pickups())
        Worth += pickup::CourageValue(p->GetItemType());
    EXPECT_EQ(Worth, 10);
    // An amount from the level data spreads at most 500 points (10 pickups).
    const size_t Before = Pickups().size();
    C.m_Amount = 2000000000;
    C.Execute();
    Worth = 0;
    for (pickup* p : Pickups())
        Worth += pickup::CourageValue(p->GetItemType());
    // The 10 points of the first run still lie in the scene, so the total is 510. The bound keeps
    // a huge amount from flooding the object manager with pickups.
    EXPECT_EQ(Worth, 10 + 500);
    EXPECT_EQ(Pickups().size() - Before, 10u);

    // The class-wide type choice: 18 at the first listing, 47 for each new action.
    prop_enum List;
    // Listing the properties has a side effect here: it sets the type value that the next query
    // answers.
    C.EnumerateProperties(List);
    EXPECT_EQ(aiprops_Get(C, "WorldObject Type").Data.Int, 18);
    // Merely constructing a second action changes what the first one answers, because the value is
    // shared by the class. Moving this line above the listing would change both results.
    ActionSpawnCouragePoints D(1);
    EXPECT_EQ(aiprops_Get(C, "WorldObject Type").Data.Int, 47);

    // Quests from the level's list, ignoring case, given once.
    const std::string Dir = Scene.Scene().Dir().Path() + "/strings/eng";
    std::filesystem::create_directories(Dir);
    tool_text_section S;
    S.Name = "Strings";
    S.FieldNames = {"StringID"};
    S.FieldTypes = {"s"};
    // The order of the records gives the quests their indices: Q_FIND_HAT is 0 and Q_GUARD is 1,
    // the number expected from GetActiveQuest below.
    for (const char* pId : {"Q_FIND_HAT", "Q_GUARD"})
        S.Records.push_back({nlohmann::ordered_json::array({pId})});
    S.Count = 2;
    std::string Error;
    ASSERT_TRUE(tool_TextWrite((Dir + "/ch_01_quillstead_questnames.info").c_str(), {S}, Error)) << Error;
    ASSERT_TRUE(tool_TextWrite((Dir + "/ch_01_quillstead_questdesc.info").c_str(), {S}, Error)) << Error;
    ASSERT_TRUE(tool_StringsWrite((Dir + "/ch_01_quillstead_questnames.bin").c_str(), {{"Q_GUARD", u"Guard", u""}}, Error));
    ASSERT_TRUE(tool_StringsWrite((Dir + "/ch_01_quillstead_questdesc.bin").c_str(), {{"Q_GUARD", u"Guard", u""}}, Error));
    // The root has to point to the scene's directory before the quest data is read, or the files
    // just written would not be found.
    g_RscMgr.SetRootPath(Scene.Scene().Dir().Path().c_str(), 1);
    g_WembleInventory.InitQuestData();
    ASSERT_EQ(g_WembleInventory.GetQuestCount(), 2);
    ActionGiveQuest Q(2);
    EXPECT_FALSE(Q.ValidData());
    ASSERT_TRUE(aiprops_Set(Q, "QuestID", aiprops_Text("q_guard")));
    EXPECT_TRUE(Q.ValidData());
    Q.Execute();
    // The second run finds the quest already active; the single notice shows that the player is
    // not told twice.
    Q.Execute();
    EXPECT_EQ(g_WembleInventory.GetActiveQuestCount(), 1);
    EXPECT_EQ(g_WembleInventory.GetActiveQuest(0), 1);
    EXPECT_EQ(Rec.Notices, 1);
    // This comparison is exact, unlike the lookup when the quest is given, and the text is still
    // stored as it was typed.
    EXPECT_TRUE(Q.UsesQuest(qstring("q_guard")));
    aiprops_Set(Q, "Required", aiprops_Bool(FALSE));
    EXPECT_FALSE(Q.UsesQuest(qstring("q_guard"))) << "upper case from the next property call";
    EXPECT_TRUE(Q.UsesQuest(qstring("Q_GUARD")));
}

// The timing part goes through Trigger and OnAdvanceLogic; the later parts call Execute directly,
// which skips the execute delay.
TEST_F(aistory_test, OverlayWaitsForTheFadeAndOpensItsBox)
{
    ActionTriggerInfoOverlay A(0);
    ASSERT_TRUE(aiprops_Set(A, "Delay Time", [] {
        prop_query Q;
        Q.SetFloat(2.5f);
        return Q;
    }()));
    ASSERT_TRUE(aiprops_Set(A, "StringID", aiprops_Text("info_gate")));
    EXPECT_STREQ(aiprops_Get(A, "StringID").Data.Text, "info_gate");
    A.SetExecuteDelay(0.5f);
    Env.FadeRate = -1.0f;
    A.Trigger();
    // Thirty steps of 0.1 make 3 seconds, six times the delay of 0.5, so the wait can only come
    // from the fade.
    for (s32 i = 0; i < 30; i++)
        A.OnAdvanceLogic(0.1f);
    EXPECT_TRUE(Env.Calls.empty()) << "the delay stands still while the screen fades";
    EXPECT_EQ(A.GetTimer(), 0.0f);
    Env.FadeRate = 0.0f;
    // The timer starts from 0 here: 0.3 is below 0.5, and the next step brings it to 0.6 and runs
    // the action.
    A.OnAdvanceLogic(0.3f);
    EXPECT_TRUE(Env.Calls.empty());
    A.OnAdvanceLogic(0.3f);
    // The duration is the "Delay Time" of 2.5, not the execute delay, and is set after the message
    // is opened.
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"message Exit | text of info_gate | no button", "duration 2.50"}));

    Env.Calls.clear();
    A.m_bScroll = TRUE;
    A.Execute();
    // Scrolling swaps the message for a text box, with the alternative text first and the ordinary
    // text second.
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"text box alt of info_gate | text of info_gate", "duration 2.50"}));
    EXPECT_TRUE(A.UsesInfoOverlay(qstring("info_gate")));
    aiprops_Set(A, "Scroll", aiprops_Bool(FALSE));
    EXPECT_STREQ(aiprops_Get(A, "StringID").Data.Text, "INFO_GATE");

    // The level's end, twice requested twice.
    Env.Calls.clear();
    ActionEndLevel E(1);
    // Ending the level needs no settings, so a fresh action is already valid.
    EXPECT_TRUE(E.ValidData());
    E.Execute();
    E.Execute();
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"end level", "end level"}));
}

// Compares two actions that both pick from a list of cinemas: the first starts the cinema through
// Env, the second hands its GUID to an NPC's state controller.
TEST_F(aistory_test, CinemasInOrderAndTheTriggeredCinema)
{
    constexpr s32 CINEMA_TYPE = 17;
    // A plain object is enough as a cinema, since the action looks it up and passes it to the
    // recorder. The descriptor is static so that it outlives the test body.
    static object_desc s_CinemaDesc(CINEMA_TYPE, "AIStoryTestCinema", obj_CreateInstance<object>, 0x1,
                                    static_cast<s32>(sizeof(object)), FALSE);
    Scene.StandIn(s_CinemaDesc);
    g_ObjMgr.CreateObject(CINEMA_TYPE, 0xC0);
    g_ObjMgr.CreateObject(CINEMA_TYPE, 0xC1);
    ActionStartCinema A(0);
    EXPECT_FALSE(A.ValidData());
    ASSERT_TRUE(aiprops_Set(A, "Cinema", aiprops_Guid(0xC0)));
    ASSERT_TRUE(aiprops_Set(A, "Cinema", aiprops_Guid(0xC1)));
    EXPECT_EQ(A.m_Cinemas.GetCount(), 2) << "the single name appends";
    ASSERT_TRUE(aiprops_Set(A, "Cinema Select Method", aiprops_Int(1)));
    for (s32 i = 0; i < 3; i++)
        A.Execute();
    EXPECT_EQ(Env.Calls, (std::vector<std::string>{"cinema C0", "cinema C1", "cinema C0"}));
    // A deactivated cinema starts nothing; the index moves on all the same.
    Env.Calls.clear();
    // The three runs left the index at 0, so the next choice is 1, the cinema deactivated here.
    g_ObjMgr.LockObject(0xC1)->OnObjectDeactivate();
    A.Execute();
    EXPECT_TRUE(Env.Calls.empty());
    EXPECT_EQ(A.m_Current, 1);
    EXPECT_TRUE(A.ValidData());
    ASSERT_TRUE(aiprops_Set(A, "Cinema Count", aiprops_Int(3)));
    // Growing the list adds an entry of 0, and one such entry makes the whole action invalid.
    EXPECT_FALSE(A.ValidData());
    EXPECT_EQ(aiprops_Get(A, "Cinema 2").Data.Guid, 0u);

    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    ActionSetTriggeredCinema T(1);
    ASSERT_TRUE(aiprops_Set(T, "Cinema", aiprops_Guid(0xC0)));
    ASSERT_TRUE(aiprops_Set(T, "Cinema", aiprops_Guid(0xC1)));
    EXPECT_EQ(T.m_Cinemas.GetCount(), 1) << "the single name replaces the first";
    EXPECT_FALSE(T.ValidData()) << "no NPC";
    T.Execute();
    EXPECT_EQ(T.m_Current, 0) << "the index advances without an NPC";
    ASSERT_TRUE(aiprops_Set(T, "TargetNPC", aiprops_Guid(MIND_NPC_GUID)));
    EXPECT_TRUE(T.ValidData());
    T.Execute();
    // With a single entry the choice is index 0 again, which now holds C1, the GUID set last.
    EXPECT_EQ(p->GetStateController()->GetTriggeredCinemaGuid(), 0xC1u);
    EXPECT_TRUE(T.UsesObject(MIND_NPC_GUID));
}

// Loads four actions from level keys instead of properties and checks the limits that apply on
// that way: the number of entries, the length of texts and the treatment of missing keys.
TEST(aistory, LevelDataKeysAndTheirLimits)
{
    // The keys as the level data holds them, read through each type's settings.
    world2_scene World;
    level_ai_desc D;
    std::vector<level_fixture_field> Health = {level_AIKeyInt(0, "Action%dNPCCount", 200),
                                               level_AIKeyInt(0, "Action%dHealth", -5)};
    // Entry 3 is a GUID of 0 in the midst of valid ones, so skipping it must not end the reading.
    for (s32 k = 0; k < 200; k++)
        Health.push_back(level_AIKeyGuid(0, "Action%dNPCGuid%d", k == 3 ? 0 : 0x100 + k, k));
    D.Actions = {level_AIActionWith(0, 16, "Hurt", Health),
                 level_AIActionWith(1, 8, "Lines",
                                    {level_AIKeyInt(1, "Action%dDialogCount", 2),
                                     level_AIKeyText(1, "Action%dDialogName%d", std::string(200, 'x'), 0),
                                     level_AIKeyInt(1, "Action%dDialogSelectionMethod", 1)}),
                 level_AIActionWith(2, 20, "Films",
                                    {level_AIKeyInt(2, "Action%dcinemaCount", 2), level_AIKeyInt(2, "Action%dcinemaSelect", 1),
                                     level_AIKeyGuid(2, "Action%dcinema%dGuid", 0xC1, 1)}),
                 level_AIActionWith(3, 18, "Overlay",
                                    {level_AIKeyText(3, "Action%dStringID", "INFO_A"), level_AIKeyInt(3, "Action%dScroll", 1),
                                     level_AIKeyFloat(3, "Action%dDelayTime", 4.0)})};
    level_globals_desc G;
    G.AI = D;
    aimanager_ClearCreators();
    // The creators must be registered before the load, since they turn the type numbers of the
    // section into action objects.
    aiactions_InstallStory();
    g_AIManager.Clear();
    ASSERT_EQ(World.Load({level_Globals(0x900, G)}).size(), 1u);
    // The casts are unchecked: they rely on the type numbers 16, 8, 20 and 18 given above for
    // these indices.
    auto* pHurt = static_cast<ActionModifyHealth*>(g_AIManager.GetAction(0)->pAction);
    auto* pLines = static_cast<ActionStartDialogFromList*>(g_AIManager.GetAction(1)->pAction);
    auto* pFilms = static_cast<ActionStartCinema*>(g_AIManager.GetAction(2)->pAction);
    auto* pOverlay = static_cast<ActionTriggerInfoOverlay*>(g_AIManager.GetAction(3)->pAction);
    ASSERT_TRUE(pHurt && pLines && pFilms && pOverlay);
    EXPECT_EQ(pHurt->m_Characters.GetCount(), 127) << "128 keys read, the one of 0 skipped";
    EXPECT_EQ(pHurt->m_Health, -5);
    ASSERT_EQ(pLines->m_Names.GetCount(), 2);
    // The name of 200 characters is cut to 127.
    EXPECT_EQ(pLines->m_Names[0].GetLength(), 127);
    EXPECT_EQ(pLines->m_Names[1].GetLength(), 0) << "an absent name is appended empty";
    EXPECT_EQ(pLines->m_Method, 1);
    ASSERT_EQ(pFilms->m_Cinemas.GetCount(), 2);
    // Key 0 was left out above. A missing cinema stays in the list as 0, whereas a character of 0
    // is dropped.
    EXPECT_EQ(pFilms->m_Cinemas[0], 0u);
    EXPECT_EQ(pFilms->m_Cinemas[1], 0xC1u);
    EXPECT_STREQ(pOverlay->m_StringId.Get(), "INFO_A");
    EXPECT_TRUE(pOverlay->m_bScroll);
    EXPECT_EQ(pOverlay->m_DelayTime, 4.0f);
    // The manager and its creators are global, so they are emptied for the tests that follow.
    g_AIManager.Clear();
    aimanager_ClearCreators();
}
} // namespace
