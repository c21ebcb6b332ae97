// The actions on switches, links, triggers, layers and audio triggers, and
// the volume and switch trigger types, with the real switch, volume and load
// trigger objects in a fresh object manager.
#include "../../../World/world2_scene.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/Actions/AIWorldActions.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"
#include "level_ai.h"
#include "level_world2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The type under which the descriptor below registers the walker; the player and the other
// character of the volume test are both made from it.
constexpr s32 AIWTEST_WALKER_TYPE = 61;

// Stands in for the player (and any character): a point that is put where the test says.
class aiwtest_walker : public object
{
};

// The blocks the audio triggers ran, as the placed audio reports them.
std::vector<std::string>& aiwtest_RedToGreen()
{
    // The observers are plain functions without access to the fixture, so what they collect sits
    // in statics that SetUp clears before each test.
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
void aiwtest_ObserveRedToGreen(const char* pLine) { aiwtest_RedToGreen().push_back(pLine); }

std::vector<std::string>& aiwtest_Layers()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
// Records the sizes of the four lists in the order activate, deactivate, load, unload; their names
// are left out.
void aiwtest_ApplyLists(const qarray<qstring>& Activate, const qarray<qstring>& Deactivate, const qarray<qstring>& Load,
                        const qarray<qstring>& Unload)
{
    aiwtest_Layers().push_back(std::to_string(Activate.GetCount()) + " " + std::to_string(Deactivate.GetCount()) + " " +
                               std::to_string(Load.GetCount()) + " " + std::to_string(Unload.GetCount()));
}
void aiwtest_Activate(const char* pName) { aiwtest_Layers().push_back(std::string("activate ") + pName); }

std::vector<std::string>& aiwtest_Lines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}
void aiwtest_Line(const char* pText) { aiwtest_Lines().push_back(pText); }
} // namespace

// Ties each type number to its class, so that the tests can have the object manager create these
// objects by number.
OBJECT_DESC(s_AIWTestWalkerDesc, AIWTEST_WALKER_TYPE, "AIWTestWalker", aiwtest_walker, 0x40, FALSE);
OBJECT_DESC(s_AIWTestMusicDesc, MUSIC_TRIGGER_TYPE_ID, "MusicTrigger", music_trigger, 0x8, FALSE);
OBJECT_DESC(s_AIWTestAmbientDesc, AMBIENT_AUDIO_TRIGGER_TYPE_ID, "AmbientAudioTrigger", ambient_audio_trigger, 0x8,
            FALSE);

namespace
{
// A query with a kind and otherwise default data, for checking that a property refuses a kind it
// does not take.
prop_query aiwtest_Query(s32 Kind)
{
    prop_query Q;
    Q.Kind = Kind;
    return Q;
}

// Sets up the global AI manager with the world actions and the trigger types, and puts the
// observers in place. A test describes a level section, passes it to Import and then works on the
// objects the manager built from it.
class aiworld_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aiwtest_RedToGreen().clear();
        aiwtest_Layers().clear();
        aiwtest_Lines().clear();
        // The creators have to be in place before a test imports its section. They are cleared
        // first so that none left by another test takes part.
        aimanager_ClearCreators();
        aiactions_InstallWorld();
        aitriggers_Install();
        // The manager is given the address of this table, so it is static and stays valid after
        // SetUp returns.
        static const ai_observer s_Observer = {aiwtest_Line, nullptr, nullptr, nullptr};
        aimanager_SetObserver(&s_Observer);
        placedaudio_SetReporter(aiwtest_ObserveRedToGreen);
        g_AIManager.Clear();
    }
    void TearDown() override
    {
        g_AIManager.Clear();
        aimanager_ClearCreators();
        aimanager_SetObserver(nullptr);
        placedaudio_SetReporter(nullptr);
        // An empty set of hooks takes out the ones a test may have installed.
        load_trigger_SetLayerHooks(load_trigger_layer_hooks{});
    }
    // The section imported as the globals object hands it over.
    void Import(const level_ai_desc& D)
    {
        level_globals_desc G;
        G.AI = D;
        // A failed ASSERT leaves just this function, not the test that called it, so the callers
        // still check the pointers they go on to use.
        ASSERT_EQ(Scene.Load({level_Globals(0x900, G)}).size(), 1u);
    }
    // The cast is unchecked and the entry is dereferenced at once: n must be an imported action,
    // and T must fit the type number it was given.
    template <class T> T* Action(s32 n) { return static_cast<T*>(g_AIManager.GetAction(n)->pAction); }

    world2_scene Scene;
};

// Uses the lever's toggle count to tell a change of state from a run that did nothing. The count
// carries over from part to part, so the parts depend on their order.
TEST_F(aiworld_test, TriggerSwitchSetsTheWantedStateAndAlternatesOnlyWhenItActed)
{
    Switch* pLever = Scene.Make<Switch>(SWITCH_TYPE, 0x51);
    volume* pVolume = Scene.Make<volume>(VOLUME_TYPE_ID, 0x47);
    ASSERT_TRUE(pLever && pVolume);
    level_ai_desc D;
    // The last two arguments are the wanted state and whether it alternates: "Alternate" begins
    // with on and flips, "On" stays with on.
    D.Actions = {level_AITriggerSwitch(0, "Alternate", 0x51, true, true),
                 level_AITriggerSwitch(1, "On", 0x51, true, false),
                 level_AITriggerSwitch(2, "Nothing", 0x999, true, true),
                 level_AITriggerSwitch(3, "NotASwitch", 0x47, true, true)};
    Import(D);
    ActionTriggerSwitch* pAlternate = Action<ActionTriggerSwitch>(0);
    ASSERT_NE(pAlternate, nullptr);
    EXPECT_EQ(pAlternate->m_Switch, 0x51u);

    // Triggered thrice while pending: three executions in one step, on, off, on.
    std::vector<bool> States;
    pAlternate->Trigger();
    pAlternate->Trigger();
    pAlternate->Trigger();
    // The three requests are kept until this step, which works them off together instead of
    // merging them into one.
    pAlternate->OnAdvanceLogic(0.1f);
    EXPECT_TRUE(pLever->IsOn());
    // The lever starts off, so on, off, on makes three changes and leaves it on. The action's own
    // state went from true to false, true and false again.
    EXPECT_EQ(pLever->GetToggleCount(), 3);
    EXPECT_FALSE(pAlternate->m_bSwitchOn) << "the next execution sets off";

    // Without toggle the same state every time: a switch already on stays untouched.
    ActionTriggerSwitch* pOn = Action<ActionTriggerSwitch>(1);
    for (s32 i = 0; i < 3; i++)
        pOn->Execute();
    // The lever was already on, so the three runs changed nothing and the count is still 3.
    EXPECT_EQ(pLever->GetToggleCount(), 3);
    EXPECT_TRUE(pOn->m_bSwitchOn);

    // A GUID that names nothing, or an object of another type: nothing, and no alternation.
    for (s32 n : {2, 3})
    {
        ActionTriggerSwitch* p = Action<ActionTriggerSwitch>(n);
        p->Execute();
        // Both actions were set to alternate; had a run without a switch counted as done, this
        // would now be false.
        EXPECT_TRUE(p->m_bSwitchOn) << n;
    }
    EXPECT_EQ(pLever->GetToggleCount(), 3);

    // A deactivated switch is acted on all the same.
    pLever->OnObjectDeactivate();
    // The first part left the wanted state at off, so this run switches the lever off although it
    // is deactivated.
    pAlternate->Execute();
    EXPECT_FALSE(pLever->IsOn());
}

// The link has no name of its own in the section; the actions refer to it by a text made from its
// trigger and action names. The double space and the trailing blank belong to that text.
TEST_F(aiworld_test, ToggleLinkSetsLinksByNameAndSaysWhenNoneHasIt)
{
    level_ai_desc D;
    D.Triggers = {level_AITrigger(0, 0, "Door")};
    D.Actions = {level_AIToggleLink(0, "Wake", "TRIGGERS: Door/  ACTIONS: Wake/ ", 1),
                 level_AIToggleLink(1, "Nobody", "NONE", 0),
                 level_AIToggleLink(2, "Unlock", "triggers: door/  actions: wake/ ", 0)};
    D.Links = {{false, 3, 0, {0}, {0}}};
    Import(D);
    ActionToggleLink* pWake = Action<ActionToggleLink>(0);
    ActionToggleLink* pNobody = Action<ActionToggleLink>(1);
    ASSERT_TRUE(pWake && pNobody);
    EXPECT_STREQ(pNobody->m_Link.Get(), "NONE");
    EXPECT_TRUE(pWake->ValidData());
    // "NONE" stands for no link chosen, so the action is invalid; it can still be run, as below.
    EXPECT_FALSE(pNobody->ValidData());

    Action<ActionToggleLink>(2)->Execute();
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_PERMANENTLY_DISABLED) << "never enabled again";
    // A lookup that fails writes a line. None was written, so the lower-case text did find the
    // link, and its state withstood the change.
    EXPECT_TRUE(aiwtest_Lines().empty());
    pNobody->Execute();
    ASSERT_EQ(aiwtest_Lines().size(), 1u);
    EXPECT_EQ(aiwtest_Lines()[0], "Failed to find the link to toggle, link 'NONE'\n");

    // The link's properties: the name by text, the state by index.
    prop_query Q;
    ASSERT_TRUE(g_AIManager.GetProperty(&Q, "AIManager\\Actions\\Action 0\\Link"));
    EXPECT_EQ(Q.Kind, PROP_TYPE_ENUM_BY_NAME);
    EXPECT_STREQ(Q.Data.Text, "TRIGGERS: Door/  ACTIONS: Wake/ ");
    ASSERT_TRUE(g_AIManager.GetProperty(&Q, "AIManager\\Actions\\Action 0\\LinkState"));
    EXPECT_EQ(Q.Kind, PROP_TYPE_ENUM);
    EXPECT_EQ(Q.Data.Int, 1);
    prop_query Text;
    // The state is set by its index; its name as text is refused and the stored 1 stays.
    Text.SetString("Enabled");
    EXPECT_FALSE(g_AIManager.SetProperty("AIManager\\Actions\\Action 0\\LinkState", Text));
    EXPECT_EQ(pWake->m_LinkState, 1);
    prop_query Long;
    Long.SetString(std::string(400, 'L').c_str());
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Actions\\Action 0\\Link", Long));
    // The text of 400 characters is cut to 255.
    EXPECT_EQ(pWake->m_Link.GetLength(), 255);
}

// Pairs each action type with a fitting object, then with the wrong one or none. All six run in
// one loop, and the recorded lines show that just the first three reached an object.
TEST_F(aiworld_test, TheObjectActionsCallTheirObjectAndOnlyAnObjectOfTheirType)
{
    load_trigger* pLoad = Scene.Make<load_trigger>(LOAD_TRIGGER_TYPE_ID, 0x52);
    music_trigger* pMusic = Scene.Make<music_trigger>(MUSIC_TRIGGER_TYPE_ID, 0x64);
    ambient_audio_trigger* pAmbient = Scene.Make<ambient_audio_trigger>(AMBIENT_AUDIO_TRIGGER_TYPE_ID, 0x66);
    ASSERT_TRUE(pLoad && pMusic && pAmbient);
    // The reported lines quote the object's name, so the names tell which trigger ran.
    pMusic->SetName("Music");
    pAmbient->SetName("Ambient");
    pLoad->m_LoadObjects.Append(qstring("Caves"));
    load_trigger_layer_hooks Hooks{};
    // Both hooks record into the same list, so a call to the one for whole lists would show up
    // next to the activation.
    Hooks.pActivateLayer = aiwtest_Activate;
    Hooks.pApplyLayerLists = aiwtest_ApplyLists;
    load_trigger_SetLayerHooks(Hooks);

    level_ai_desc D;
    D.Actions = {level_AIObjectAction(0, 10, "Layers", 0x52), level_AIObjectAction(1, 40, "Music", 0x64),
                 level_AIObjectAction(2, 45, "Ambient", 0x66), level_AIObjectAction(3, 40, "MusicOnAmbient", 0x66),
                 level_AIObjectAction(4, 10, "LayersOnNothing", 0), level_AIObjectAction(5, 14, "NoTrigger", 0x64)};
    Import(D);
    for (s32 n = 0; n < 6; n++)
        g_AIManager.GetAction(n)->pAction->Execute();
    // One entry means that the layer was activated by name and the hook for whole lists was not
    // called.
    EXPECT_EQ(aiwtest_Layers(), std::vector<std::string>{"activate Caves"});
    EXPECT_EQ(aiwtest_RedToGreen(), (std::vector<std::string>{"music trigger 'Music' runs RedToGreen",
                                                               "ambient trigger 'Ambient' runs RedToGreen"}));
    // A GUID of 0 names nothing and makes the action invalid, yet running it above did no harm.
    EXPECT_FALSE(g_AIManager.GetAction(4)->pAction->ValidData());
    EXPECT_TRUE(g_AIManager.GetAction(0)->pAction->ValidData());
    EXPECT_TRUE(g_AIManager.GetAction(1)->pAction->UsesObject(0x64));
    EXPECT_FALSE(g_AIManager.GetAction(1)->pAction->UsesObject(0x66));
}

// Walks a table of expected properties through the manager's paths, so the listing, the reading
// and the refusal of a wrong kind are checked alike for every row.
TEST_F(aiworld_test, EachTypeListsReadsAndAnswersItsOwnProperties)
{
    level_ai_desc D;
    D.Actions = {level_AITriggerSwitch(0, "S", 0x51, false, true, 0.5), level_AIObjectAction(1, 10, "L", 0x52),
                 level_AIToggleLink(2, "T", "NONE", 3), level_AIObjectAction(3, 14, "A", 0x53),
                 level_AIObjectAction(4, 40, "M", 0x64), level_AIObjectAction(5, 45, "B", 0x66)};
    Import(D);
    // Kind is what the listing shows and AnswerKind what a query brings back. They differ for
    // "Trigger", which is listed as a plain reference but answers as one by attributes.
    struct row
    {
        s32 Action;
        const char* pLeaf;
        s32 Kind;
        u32 Flags;
        u32 Value;     // object type of a reference, choices of an enumeration
        s32 AnswerKind;
    };
    // The section defines no links, and "Link" then offers a single choice; "LinkState" has four.
    const row Rows[] = {
        {0, "Switch", PROP_TYPE_OBJECT_REF, 0, SWITCH_TYPE, PROP_TYPE_OBJECT_REF},
        {0, "Switch On", PROP_TYPE_BOOL, 0, 0, PROP_TYPE_BOOL},
        {0, "Toggle Switch If Multiply Triggered", PROP_TYPE_BOOL, 0, 0, PROP_TYPE_BOOL},
        {1, "LoadLayer", PROP_TYPE_OBJECT_REF, 0, LOAD_TRIGGER_TYPE_ID, PROP_TYPE_OBJECT_REF},
        {2, "Link", PROP_TYPE_ENUM_BY_NAME, 0x02, 1, PROP_TYPE_ENUM_BY_NAME},
        {2, "LinkState", PROP_TYPE_ENUM, 0, 4, PROP_TYPE_ENUM},
        {3, "Trigger", PROP_TYPE_OBJECT_REF, 0, TRIGGER_TYPE_ID, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES},
        {4, "MusicTrigger", PROP_TYPE_OBJECT_REF, 0, MUSIC_TRIGGER_TYPE_ID, PROP_TYPE_OBJECT_REF},
        {5, "AmbientAudioTrigger", PROP_TYPE_OBJECT_REF, 0, AMBIENT_AUDIO_TRIGGER_TYPE_ID, PROP_TYPE_OBJECT_REF},
    };
    prop_enum List;
    g_AIManager.EnumerateProperties(List);
    for (const row& R : Rows)
    {
        const std::string Path = "AIManager\\Actions\\Action " + std::to_string(R.Action) + "\\" + R.pLeaf;
        SCOPED_TRACE(Path);
        // The listing is searched by the full path, the same text that reads and sets the property
        // below. A negative index means that it is not listed.
        const s32 i = List.Find(Path.c_str());
        ASSERT_GE(i, 0);
        EXPECT_EQ(List[i].Kind, R.Kind);
        EXPECT_EQ(List[i].Flags, R.Flags);
        if (R.Kind == PROP_TYPE_OBJECT_REF)
        {
            EXPECT_EQ(List[i].Value, R.Value);
            EXPECT_EQ(List[i].Option, 1u);
        }
        else if (R.Kind != PROP_TYPE_BOOL) {
            // For the two enumerations the number of choices is kept in the entry's maximum, not
            // in Value.
            EXPECT_EQ(static_cast<u32>(List[i].IntMax), R.Value);
        }
        prop_query Q;
        ASSERT_TRUE(g_AIManager.GetProperty(&Q, Path.c_str()));
        EXPECT_EQ(Q.Kind, R.AnswerKind);
        // A query of a kind the property does not take changes nothing.
        EXPECT_FALSE(g_AIManager.SetProperty(Path.c_str(), aiwtest_Query(PROP_TYPE_FLOAT)));
        prop_query After;
        g_AIManager.GetProperty(&After, Path.c_str());
        // Names live in the text and references in the GUID, so both are compared with the answer
        // from before the refused call.
        EXPECT_EQ(std::string(After.Data.Text), std::string(Q.Data.Text));
        EXPECT_EQ(After.Data.Guid, Q.Data.Guid);
    }
    // The base entries come first, the type's after them.
    EXPECT_LT(List.Find("AIManager\\Actions\\Action 0\\ExecuteImmediately"), List.Find("AIManager\\Actions\\Action 0\\Switch"));
    ActionTriggerSwitch* pS = Action<ActionTriggerSwitch>(0);
    EXPECT_EQ(pS->GetExecuteDelay(), 0.5f);
    EXPECT_FALSE(pS->m_bSwitchOn);
    EXPECT_TRUE(pS->m_bToggle);
    EXPECT_EQ(Action<ActionToggleLink>(2)->m_LinkState, 3);
    // References take kind 15 or 16.
    prop_query Ref;
    // SetGuid gives the query a kind of its own, so the other kind has to be written after it.
    Ref.SetGuid(0x1234);
    Ref.Kind = PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
    EXPECT_TRUE(g_AIManager.SetProperty("AIManager\\Actions\\Action 3\\Trigger", Ref));
    EXPECT_EQ(Action<ActionActivateTrigger>(3)->m_Trigger, 0x1234u);
    // No property of these types is kept in save states.
    prop_enum Saved;
    // The switch is global: it has to be turned off right after the listing, or later enumerations
    // would leave out the properties that are not saved.
    prop_SetSavedOnly(TRUE);
    g_AIManager.EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    EXPECT_EQ(Saved.GetCount(), 0);
}

// Contrasts two ways a trigger holds: the volume triggers look at positions whenever they are
// asked, while the switch trigger is set by a message and remembers it.
TEST_F(aiworld_test, TheVolumeAndSwitchTriggersHoldOnTheirVolumeAndTheirSwitch)
{
    volume* pVolume = Scene.Make<volume>(VOLUME_TYPE_ID, 0x47);
    ASSERT_NE(pVolume, nullptr);
    // The box reaches no further than 200 from the origin along x, so the player at 500 is outside
    // and at 50 inside.
    pVolume->SetDimensions(vector3(0, 0, 0), 200.0f, 200.0f, 200.0f);
    object* pPlayer = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(AIWTEST_WALKER_TYPE, PLAYER_GUID));
    object* pOther = Scene.Make<object>(AIWTEST_WALKER_TYPE, 0x77);
    ASSERT_TRUE(pPlayer && pOther);
    pPlayer->Move(vector3(500, 0, 0), FALSE);
    pOther->Move(vector3(0, 0, 0), FALSE);

    level_ai_desc D;
    // The first trigger names no character and therefore watches the player; the second watches
    // the object 0x77, which already stands at the origin.
    D.Triggers = {level_AIEntersVolume(0, "PlayerIn", 0x47), level_AIEntersVolume(1, "OtherIn", 0x47, 0x77),
                  level_AISwitchHit(2, "Hit", 0x51)};
    D.Links = {{true, 0, 0, {0}, {}}, {true, 0, 0, {1}, {}}, {true, 0, 0, {2}, {}}};
    Import(D);
    AITrigger* pPlayerIn = g_AIManager.GetTrigger(0)->pTrigger;
    AITrigger* pOtherIn = g_AIManager.GetTrigger(1)->pTrigger;
    AITrigger* pHit = g_AIManager.GetTrigger(2)->pTrigger;
    ASSERT_TRUE(pPlayerIn && pOtherIn && pHit);
    EXPECT_FALSE(pPlayerIn->IsTriggered(0.0f)) << "the player is outside";
    // The other character alone is inside at this point, so the two results show that each trigger
    // looks at its own character.
    EXPECT_TRUE(pOtherIn->IsTriggered(0.0f));
    pPlayer->Move(vector3(50, 0, 0), FALSE);
    EXPECT_TRUE(pPlayerIn->IsTriggered(0.0f));
    pPlayerIn->OnAdvanceLogic(0.0f);
    // The player still stands inside, so the change in the answer below comes from the volume's
    // state alone.
    pVolume->OnObjectDeactivate();
    EXPECT_FALSE(pPlayerIn->IsTriggered(0.0f)) << "a deactivated volume never holds";

    obj_message Hit;
    Hit.type = MSG_SWITCH_HIT;
    Hit.guid = 0x52;
    // The result says whether a trigger took the message; 0x52 is not the switch the trigger was
    // given.
    EXPECT_FALSE(g_AIManager.SendEvent(&Hit)) << "another switch";
    EXPECT_FALSE(pHit->IsSet());
    Hit.guid = 0x51;
    EXPECT_TRUE(g_AIManager.SendEvent(&Hit));
    EXPECT_TRUE(pHit->IsSet());
    EXPECT_TRUE(pHit->UsesObject(0x51));
    prop_query Q;
    ASSERT_TRUE(g_AIManager.GetProperty(&Q, "AIManager\\Triggers\\Trigger 1\\Character"));
    EXPECT_EQ(Q.Kind, PROP_TYPE_OBJECT_REF);
    // The named character comes back as a reference through the trigger's property path, as it was
    // given in the section.
    EXPECT_EQ(Q.Data.Guid, 0x77u);
}
} // namespace
