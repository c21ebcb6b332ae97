// The AI manager's evaluation: And and Or links, link states and the test
// bit, the rising-edge lines, events, links by name and Reset.
#include "ai_scene.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a new fixture, so the scene's constructor empties g_AIManager and aitest() and
// installs the test creators and observer before the body runs, and its destructor takes them down
// again. The manager and the recorded state are globals, so tests rely on this to stay
// independent.
class aimanager_test : public ::testing::Test
{
protected:
    ai_scene Scene;
};

TEST_F(aimanager_test, AndWaitsForEveryTriggerAndOrForAnyOne)
{
    struct row
    {
        const char* pName;
        s32 Logic;
        bool bFires;
        // Read right after the first step: a link that fired and doesn't repeat has gone to
        // disabled, one that didn't fire is still enabled.
        s32 StateAfter;
    };
    const row Rows[] = {
        {"And with one trigger false", AI_LOGIC_AND, false, AI_LINK_ENABLED},
        {"Or with one trigger true", AI_LOGIC_OR, true, AI_LINK_DISABLED},
        {"a logic type of neither kind", 5, false, AI_LINK_ENABLED},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // A scene per row, so the recorded links, executions and lines start empty. Its destructor
        // also removes the creators and observer the fixture's Scene installed, so Scene can't be
        // used for imports after this loop.
        ai_scene S;
        level_ai_desc D;
        D.Triggers = {ai_scene::Trigger(0, "Lever"), ai_scene::Trigger(1, "Door")};
        D.Actions = {ai_scene::Action(0, "Open")};
        D.Links = {ai_scene::Link({0, 1}, {0}, R.Logic)};
        S.Import(D);
        // Hold has to be set after Import, which resizes it to the trigger count and fills it with
        // false. Here Lever holds and Door does not: Or has its one true trigger, And still lacks
        // Door.
        aitest().Hold = {true, false};
        S.Step();
        // The true trigger is marked as holding in the step.
        EXPECT_TRUE(g_AIManager.GetTrigger(0)->Flags & AI_ENTRY_LAST_STEP);
        EXPECT_FALSE(g_AIManager.GetTrigger(1)->Flags & AI_ENTRY_LAST_STEP);
        EXPECT_EQ(g_AIManager.GetLink(0)->State, R.StateAfter) << "in the step it fired";
        // Two more steps with the same answers: the Or link, disabled by firing, must not fire
        // again, and Lever holding on must not add a second line.
        S.Step(2);
        EXPECT_EQ(aitest().Fired.size(), R.bFires ? 1u : 0u);
        EXPECT_EQ(aitest().Executed.size(), R.bFires ? 1u : 0u);
        // It is logged once, at its rising edge.
        EXPECT_EQ(S.CountLines("AITrigger: Lever triggered (Link#0)\n"), 1);
        EXPECT_EQ(S.CountLines("AITrigger: Door triggered (Link#0)\n"), 0);
    }
}

TEST_F(aimanager_test, APermanentlyEnabledLinkFiresEveryStepAndLogsOnlyTheFirst)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "Always")};
    D.Actions = {ai_scene::Action(0, "Ring")};
    D.Links = {ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_PERMANENTLY_ENABLED)};
    Scene.Import(D);
    aitest().Hold = {true};
    Scene.Step(4);
    // One entry per step, each naming link 0: firing doesn't disable a link in this state.
    EXPECT_EQ(aitest().Fired, (std::vector<s32>{0, 0, 0, 0}));
    EXPECT_EQ(aitest().Executed.size(), 4u) << "triggered (and, with no delay, executed) in every step";
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_PERMANENTLY_ENABLED);
    EXPECT_EQ(Scene.CountLines("AIAction: Ring triggered (Link#0)\n"), 1);
    EXPECT_EQ(Scene.CountLines("AITrigger: Always triggered (Link#0)\n"), 1);
    // A gap of one step makes the next holding step a new rising edge.
    aitest().Hold = {false};
    // The false step is needed because a line is logged only when the condition goes from not
    // holding to holding. Both the trigger's and the action's count therefore rise from 1 to 2.
    Scene.Step();
    aitest().Hold = {true};
    Scene.Step();
    EXPECT_EQ(Scene.CountLines("AITrigger: Always triggered (Link#0)\n"), 2);
    EXPECT_EQ(Scene.CountLines("AIAction: Ring triggered (Link#0)\n"), 2);
}

TEST_F(aimanager_test, TheTestBitFiresADisabledLinkOnceAndLeavesItDisabled)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "Never")};
    D.Actions = {ai_scene::Action(0, "Ring")};
    D.Links = {ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_DISABLED)};
    Scene.Import(D);
    Scene.Step();
    EXPECT_TRUE(aitest().Fired.empty());
    // Asked counts calls of the test trigger's IsTriggered, so 0 shows the link was passed over
    // before its condition was looked at.
    EXPECT_EQ(aitest().Asked[0], 0) << "a disabled link's triggers are not asked";
    prop_query Q;
    Q.SetBool(TRUE);
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\Test this link", Q));
    // Hold is still false, so only the test bit can make the link fire. Three steps but one entry
    // in Fired show that the bit is used up by the first.
    Scene.Step(3);
    EXPECT_EQ(aitest().Fired, std::vector<s32>{0});
    EXPECT_EQ(aitest().Executed, std::vector<s32>{0});
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_FALSE(g_AIManager.GetLink(0)->Flags & AI_LINK_TEST);
}

TEST_F(aimanager_test, AnEmptyAndLinkFiresOnceAndAnEmptyOrLinkNever)
{
    level_ai_desc D;
    D.Actions = {ai_scene::Action(0, "AtStart"), ai_scene::Action(1, "Never")};
    // With no triggers, And has nothing that is false and so passes, while Or has nothing that is
    // true and so never does.
    D.Links = {ai_scene::Link({}, {0}, AI_LOGIC_AND), ai_scene::Link({}, {1}, AI_LOGIC_OR),
               // Numbers outside the lists are skipped: this And link is empty too.
               ai_scene::Link({-1, 9}, {1, 7}, AI_LOGIC_AND)};
    Scene.Import(D);
    Scene.Step(3);
    EXPECT_EQ(aitest().Fired, (std::vector<s32>{0, 2}));
    // Action 1 runs through link 2, not through the Or link that also lists it. Link 2's action 7
    // is outside the two-entry list and is dropped, while its valid entry 1 still executes.
    EXPECT_EQ(aitest().Executed, (std::vector<s32>{0, 1}));
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_EQ(g_AIManager.GetLink(1)->State, AI_LINK_ENABLED);
}

TEST_F(aimanager_test, ATriggerListedTwiceIsAskedOncePerEvaluatedLink)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "Shared")};
    D.Actions = {ai_scene::Action(0, "Ring")};
    // The last argument marks the links as repeating. Links 0 and 1 are enabled and each ask the
    // shared trigger, link 2 is disabled and doesn't, which gives the 2 asked below.
    D.Links = {ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_ENABLED, true),
               ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_ENABLED, true),
               ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_DISABLED, true)};
    Scene.Import(D);
    aitest().Hold = {true};
    Scene.Step();
    EXPECT_EQ(aitest().Asked[0], 2);
    // Logged once for each enabled link that lists it in the step; the action,
    // listed by two links that fire in one step, executes twice.
    EXPECT_EQ(Scene.CountLines("AITrigger: Shared triggered (Link#0)\n"), 1);
    EXPECT_EQ(Scene.CountLines("AITrigger: Shared triggered (Link#1)\n"), 1);
    EXPECT_EQ(Scene.CountLines("AIAction: Ring triggered (Link#0)\n"), 1);
    EXPECT_EQ(Scene.CountLines("AIAction: Ring triggered (Link#1)\n"), 1);
    EXPECT_EQ(aitest().Executed, (std::vector<s32>{0, 0}));
    Scene.Step();
    // The 4 are the first step's two trigger lines and two action lines, one of each per enabled
    // link.
    EXPECT_EQ(aitest().Lines.size(), 4u) << "holding on, nothing is logged again";
}

TEST_F(aimanager_test, EventsReachEveryTriggerButCinemaActionsOnlyTheirOwn)
{
    level_ai_desc D;
    // Type 0 has no creator in the scene, so trigger 3 is an entry without an object and can't be
    // offered events. Triggers 1 and 2 differ only in the letter case of their name.
    D.Triggers = {ai_scene::EventTrigger(0, "Hit"), level_AITrigger(1, AITEST_CINEMA_TYPE, "Roar"),
                  level_AITrigger(2, AITEST_CINEMA_TYPE, "roar"), level_AITrigger(3, 0, "NoObject")};
    Scene.Import(D);

    obj_message Cinema;
    Cinema.type = MSG_CINEMA_ACTION;
    q_strncpy(Cinema.name, "Nobody", MESSAGE_NAME_SIZE - 1);
    EXPECT_FALSE(g_AIManager.SendEvent(&Cinema));
    EXPECT_TRUE(aitest().Events.empty()) << "no trigger sees a cinema action of another name";

    q_strncpy(Cinema.name, "Roar", MESSAGE_NAME_SIZE - 1);
    EXPECT_TRUE(g_AIManager.SendEvent(&Cinema));
    EXPECT_EQ(aitest().Events, (std::vector<std::pair<s32, s32>>{{1, MSG_CINEMA_ACTION}}))
        << "names compare with letter case";

    // Emptied so that the count below holds the next message alone.
    aitest().Events.clear();
    obj_message Other;
    Other.type = AITEST_MESSAGE;
    EXPECT_TRUE(g_AIManager.SendEvent(&Other));
    // The test trigger records an event before deciding whether to take it, so this counts offers:
    // triggers 0, 1 and 2.
    EXPECT_EQ(aitest().Events.size(), 3u) << "every trigger with an object is offered it";
    Other.type = AITEST_MESSAGE + 1;
    // All three test triggers turn this type down, and SendEvent returns true only if some trigger
    // took the event.
    EXPECT_FALSE(g_AIManager.SendEvent(&Other));
    EXPECT_FALSE(g_AIManager.SendEvent(nullptr));
}

TEST_F(aimanager_test, SetLinkStateChangesEveryLinkOfTheNameButNeverUndoesAPermanentState)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "Door")};
    D.Actions = {ai_scene::Action(0, "Open"), ai_scene::Action(1, "Shut")};
    // Links 0 and 1 list the same trigger and action and so share one name; link 2 differs by its
    // action.
    D.Links = {ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_DISABLED),
               ai_scene::Link({0}, {0}, AI_LOGIC_AND, AI_LINK_ENABLED),
               ai_scene::Link({0}, {1}, AI_LOGIC_AND, AI_LINK_PERMANENTLY_DISABLED),
               ai_scene::Link({}, {1}, AI_LOGIC_OR, AI_LINK_PERMANENTLY_ENABLED)};
    Scene.Import(D);
    // Names are matched in full, spaces included: two stand before ACTIONS and one at the end. The
    // lookup with a single space there fails.
    const char* pOpen = "TRIGGERS: Door/  ACTIONS: Open/ ";
    const char* pShut = "TRIGGERS: Door/  ACTIONS: Shut/ ";
    EXPECT_TRUE(g_AIManager.FindLinkByName("triggers: door/  actions: open/ ")) << "ignoring case";
    EXPECT_FALSE(g_AIManager.FindLinkByName("TRIGGERS: Door/ ACTIONS: Open/ "));

    // A permanent state can be set from either ordinary state: link 0 was disabled, link 1
    // enabled.
    g_AIManager.SetLinkState(pOpen, AI_LINK_PERMANENTLY_ENABLED);
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_PERMANENTLY_ENABLED);
    EXPECT_EQ(g_AIManager.GetLink(1)->State, AI_LINK_PERMANENTLY_ENABLED);
    g_AIManager.SetLinkState(pOpen, AI_LINK_DISABLED);
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_PERMANENTLY_ENABLED);

    g_AIManager.SetLinkState(pShut, AI_LINK_ENABLED);
    EXPECT_EQ(g_AIManager.GetLink(2)->State, AI_LINK_PERMANENTLY_DISABLED);
    // 7 is not a link state. The name is known, so the request is dropped without a line, unlike
    // the unknown name further down.
    g_AIManager.SetLinkState(pShut, 7);
    EXPECT_EQ(g_AIManager.GetLink(2)->State, AI_LINK_PERMANENTLY_DISABLED);
    EXPECT_TRUE(aitest().Lines.empty()) << "refused or meaningless requests on a known name say nothing";

    g_AIManager.SetLinkState("NONE", AI_LINK_ENABLED);
    ASSERT_EQ(aitest().Lines.size(), 1u);
    EXPECT_EQ(aitest().Lines[0], "Failed to find the link to toggle, link 'NONE'\n");

    // Reset restores the level data's states, whatever was set since.
    g_AIManager.Reset();
    // Reset goes past the rule that SetLinkState keeps: links 0 and 1 leave their permanent state
    // here.
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_EQ(g_AIManager.GetLink(1)->State, AI_LINK_ENABLED);
    EXPECT_EQ(g_AIManager.GetLink(2)->State, AI_LINK_PERMANENTLY_DISABLED);
}

TEST_F(aimanager_test, ResetClearsTriggersAndPendingActionsAndClearEmptiesEverything)
{
    level_ai_desc D;
    // The last argument is StaysTrue, which keeps the trigger set after its condition ends, so
    // that Reset has something to clear.
    D.Triggers = {level_AITrigger(0, AITEST_TRIGGER_TYPE, "Sticky", true)};
    D.Actions = {ai_scene::Action(0, "Later", 5.0)};
    D.Links = {ai_scene::Link({0}, {0})};
    Scene.Import(D);
    aitest().Hold = {true};
    Scene.Step();
    // The condition must be off before Reset. Otherwise the re-enabled link would fire again in
    // the later steps and the 5 s action would execute after all.
    aitest().Hold = {false};
    // The pointer is used again after Reset, which clears the trigger object in place.
    AITrigger* pTrigger = g_AIManager.GetTrigger(0)->pTrigger;
    EXPECT_TRUE(pTrigger->IsSet()) << "StaysTrue keeps it past the step";
    EXPECT_TRUE(g_AIManager.GetAction(0)->pAction->IsPending());
    g_AIManager.Reset();
    EXPECT_FALSE(pTrigger->IsSet());
    EXPECT_FALSE(g_AIManager.GetAction(0)->pAction->IsPending());
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_ENABLED);
    // 200 steps of 1/30 s are about 6.7 s, past the action's 5 s delay, so an action still pending
    // would have executed by now.
    Scene.Step(200);
    EXPECT_TRUE(aitest().Executed.empty());

    g_AIManager.Clear();
    // Counts are not negative, so a sum of 0 means each list is empty.
    EXPECT_EQ(g_AIManager.GetTriggerCount() + g_AIManager.GetActionCount() + g_AIManager.GetLinkCount(), 0);
    EXPECT_FALSE(g_AIManager.FindLinkByName("TRIGGERS:  ACTIONS: "));
}
} // namespace
