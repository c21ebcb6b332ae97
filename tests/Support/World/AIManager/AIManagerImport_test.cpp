// The AI section of the level data: counts, entries made by type, links,
// the display names, and what a hostile section is cut to.
#include "ai_scene.h"

#include <gtest/gtest.h>

namespace
{
// Tests that need damaged data build a good section with level_AISection, edit its records with
// the two helpers and import the result.
class aiimport_test : public ::testing::Test
{
protected:
    // The section's record i (0 is the counts record) with one field replaced or added.
    static void SetField(level_fixture_table& T, size_t Record, const level_fixture_field& F)
    {
        // Fields are matched by their whole text. A match is replaced where it stands, so the
        // order of the record's fields is kept; a field not found goes to the end.
        for (level_fixture_field& Old : T.Records[Record])
            if (Old.Text == F.Text)
            {
                Old = F;
                return;
            }
        T.Records[Record].push_back(F);
    }
    // Text needs the type suffix, as in "TriggerCount:d". A text that no field has leaves the
    // record untouched.
    static void DropField(level_fixture_table& T, size_t Record, const std::string& Text)
    {
        std::vector<level_fixture_field>& R = T.Records[Record];
        for (size_t i = 0; i < R.size(); i++)
            if (R[i].Text == Text)
            {
                // Only the first match goes. Returning at once also keeps the loop from using an
                // index that the erase has shifted.
                R.erase(R.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    ai_scene Scene;
};

TEST_F(aiimport_test, AnEmptySectionReadsOnlyItsCounts)
{
    Scene.Import(level_ai_desc());
    EXPECT_EQ(g_AIManager.GetTriggerCount(), 0);
    EXPECT_EQ(g_AIManager.GetActionCount(), 0);
    EXPECT_EQ(g_AIManager.GetLinkCount(), 0);
    EXPECT_EQ(g_AIManager.GetImportProblems(), 0);
    EXPECT_EQ(g_AIManager.GetImportWarnings(), 0);
}

TEST_F(aiimport_test, EntriesAreMadeByTypeWithTheirSettingsAndLinksAsStored)
{
    level_ai_desc D;
    level_ai_entry T0 = ai_scene::Trigger(0, "Door");
    // Where the entry's number stands in a key differs by list: it ends "Number0" here but sits in
    // the middle of "Action0Text" below.
    T0.Keys.push_back(level_FieldInt("Number0", 42));
    // Type 7 lies in the type table but has no class to make an object from, while 99 lies outside
    // the table. Both entries stay in the list without an object, so later numbers do not shift.
    D.Triggers = {T0, level_AITrigger(1, 7, "Unbuilt"), level_AITrigger(2, 99, "Outside")};
    level_ai_entry A0 = ai_scene::Action(0, "Open", 1.5, true);
    A0.Keys.push_back(level_FieldString("Action0Text", "hello"));
    D.Actions = {A0, level_AIAction(1, 5, "Removed")};
    // Trigger number 7 points past the three triggers on purpose, and the state is neither the
    // default nor one that a step could have produced, since no step runs here.
    D.Links = {ai_scene::Link({0, 7}, {0, 1}, AI_LOGIC_AND, AI_LINK_PERMANENTLY_DISABLED, true)};
    Scene.Import(D);

    ASSERT_EQ(g_AIManager.GetTriggerCount(), 3);
    const ai_trigger_entry* pT = g_AIManager.GetTrigger(0);
    EXPECT_EQ(pT->Type, AITEST_TRIGGER_TYPE);
    EXPECT_STREQ(pT->Name.Get(), "Door");
    // The assertion stops the test before a null object is used. The cast below it relies on the
    // type checked above.
    ASSERT_NE(pT->pTrigger, nullptr);
    EXPECT_EQ(static_cast<aitest_trigger*>(pT->pTrigger)->m_Number, 42);
    EXPECT_EQ(pT->pTrigger->GetIndex(), 0);
    EXPECT_EQ(g_AIManager.GetTrigger(1)->pTrigger, nullptr) << "a type without an installed class";
    EXPECT_EQ(g_AIManager.GetTrigger(2)->pTrigger, nullptr);
    EXPECT_EQ(g_AIManager.GetTrigger(2)->Type, 99) << "the type stays as read";

    ASSERT_EQ(g_AIManager.GetActionCount(), 2);
    const ai_action_entry* pA = g_AIManager.GetAction(0);
    ASSERT_NE(pA->pAction, nullptr);
    EXPECT_EQ(pA->pAction->GetExecuteDelay(), 1.5f);
    EXPECT_TRUE(pA->pAction->GetFlags() & AIACTION_EXECUTE_IMMEDIATELY);
    EXPECT_STREQ(static_cast<aitest_action*>(pA->pAction)->m_Text.Get(), "hello");
    EXPECT_EQ(g_AIManager.GetAction(1)->Type, 5);
    EXPECT_EQ(g_AIManager.GetAction(1)->pAction, nullptr);
    EXPECT_STREQ(g_AIManager.GetAction(1)->Name.Get(), "Removed");

    const ai_link* pL = g_AIManager.GetLink(0);
    EXPECT_EQ(pL->State, AI_LINK_PERMANENTLY_DISABLED);
    // Import has to fill both the running state and the initial one that Reset goes back to.
    EXPECT_EQ(pL->InitialState, AI_LINK_PERMANENTLY_DISABLED);
    EXPECT_TRUE(pL->Flags & AI_LINK_REPEATS);
    ASSERT_EQ(pL->Triggers.GetCount(), 2);
    EXPECT_EQ(pL->Triggers[1], 7) << "stored as read";

    // The verdict: the type outside the table, the removed action type and the
    // link's number 7 are problems; the unbuilt type is a warning.
    EXPECT_EQ(g_AIManager.GetImportProblems(), 3);
    EXPECT_EQ(g_AIManager.GetImportWarnings(), 1);
    EXPECT_NE(ai_scene::Log().find("trigger 2 ('Outside') has type 99"), std::string::npos);
    // Type 7 is reported by its name in the type table, whereas type 99 can only be reported by
    // number.
    EXPECT_NE(ai_scene::Log().find("\"NPC_Changes_State\" has no trigger object"), std::string::npos);

    // The editor shows the removed type as invalid data.
    prop_enum List;
    g_AIManager.EnumerateProperties(List);
    const s32 Header = List.Find("AIManager\\Actions\\Action 1");
    // A negative result means that the path was not listed, and it must not be used as an index.
    ASSERT_GE(Header, 0);
    EXPECT_STREQ(List[Header].pText, "ERROR: Invalid Data");
}

TEST_F(aiimport_test, ALinkNumberOutsideTheListsStandsForNoEntry)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "A"), ai_scene::Trigger(1, "B"), ai_scene::Trigger(2, "C")};
    D.Actions = {ai_scene::Action(0, "Go")};
    // With three triggers, number 7 names none of them. The link uses AND, so the test tells
    // whether such a number blocks the link, counts as true or is left out.
    D.Links = {ai_scene::Link({0, 7}, {0}, AI_LOGIC_AND, AI_LINK_ENABLED, true)};
    Scene.Import(D);
    Scene.Step();
    // No condition holds yet. If the link fired now, the unknown number alone would have been
    // enough.
    EXPECT_TRUE(aitest().Fired.empty());
    aitest().Hold = {true, false, false};
    Scene.Step();
    EXPECT_EQ(aitest().Fired, std::vector<s32>{0}) << "it fires whenever trigger 0 holds";
    // Importing does not build the display name. The search below still finds the link by its
    // names, in which number 7 leaves no trace.
    EXPECT_STREQ(g_AIManager.GetLink(0)->DisplayName.Get(), "");
    EXPECT_TRUE(g_AIManager.FindLinkByName("TRIGGERS: A/  ACTIONS: Go/ "));
}

TEST_F(aiimport_test, LinksAreNamedAfterTheirTriggersAndActions)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "Door"), ai_scene::Trigger(1, "Key"), ai_scene::Trigger(2, std::string(300, 'x'))};
    D.Actions = {ai_scene::Action(0, "Open")};
    D.Links = {ai_scene::Link({0, 1}, {0}), ai_scene::Link({}, {}), ai_scene::Link({0}, {0})};
    Scene.Import(D);
    // A level name is cut to 63 characters: make the long one through the editor.
    prop_query Long;
    Long.SetString(std::string(300, 'x').c_str());
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\Trigger 2\\Name", Long));
    prop_query Two;
    Two.SetInt(2);
    // Link 2 was imported with trigger 0; pointing it at trigger 2 puts the 300-character name
    // into its display name.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 2\\Trigger Index0", Two));
    const qarray<qstring>& Names = g_AIManager.GetLinkNameList();
    // Three links and the closing "NONE" make four names.
    ASSERT_EQ(Names.GetCount(), 4);
    EXPECT_STREQ(Names[0].Get(), "TRIGGERS: Door/ Key/  ACTIONS: Open/ ");
    EXPECT_STREQ(Names[1].Get(), "TRIGGERS:  ACTIONS: ");
    EXPECT_EQ(Names[2].GetLength(), 255);
    // The limit is on the whole text: "TRIGGERS: " takes 10 of the 255 characters, which leaves
    // 245 for the name and no room for the actions part.
    EXPECT_EQ(std::string(Names[2].Get()), "TRIGGERS: " + std::string(245, 'x'));
    EXPECT_STREQ(Names[3].Get(), "NONE");
    EXPECT_STREQ(g_AIManager.GetTrigger(2)->Name.Get(), std::string(300, 'x').c_str()) << "the entry keeps it whole";
}

TEST_F(aiimport_test, AHostileSectionIsCutOrTakenFromItsRecordsNeverTrusted)
{
    // Problems is a lower bound, except that 0 means exactly none. A null pLine means that no
    // particular log line is looked for.
    struct row
    {
        const char* pName;
        // The edits are lambdas without captures, which convert to a plain function pointer.
        void (*Edit)(level_fixture_table&);
        s32 Triggers, Actions, Links;
        s32 Problems;
        const char* pLine;
        bool bLinkFires = false; // the link fires once both triggers hold
    };
    // The base section has five records: the counts at 0, triggers at 1 and 2, the action at 3 and
    // the link at 4. Records are read in that order by count alone. An ActionCount of 3 thus takes
    // records 3 and 4 as two actions and leaves no link. With no TriggerCount, record 1 is read as
    // the action and record 2 as the link.
    const row Rows[] = {
        {"negative counts read as 0",
         [](level_fixture_table& T) {
             SetField(T, 0, level_FieldInt("TriggerCount", -5));
             SetField(T, 0, level_FieldInt("ActionCount", -1));
             // The smallest 32-bit value is written as a subtraction because 2147483648 does not
             // fit an int literal.
             SetField(T, 0, level_FieldInt("LinkCount", -2147483647 - 1));
         },
         0, 0, 0, 3, "TriggerCount read as 0"},
        // One count no list holds, the other two fitting the header's records:
        // the records left are its list's, read as what they are (no action or
        // link record read as a trigger), and the link fires.
        {"a TriggerCount of 2147483647 is taken from the records",
         [](level_fixture_table& T) { SetField(T, 0, level_FieldInt("TriggerCount", 2147483647)); }, 2, 1, 1, 0,
         "TriggerCount 2147483647 is outside 0 to 4096: read as 2, the records the section holds for it", true},
        {"a negative ActionCount is taken from the records",
         [](level_fixture_table& T) { SetField(T, 0, level_FieldInt("ActionCount", -7)); }, 2, 1, 1, 0,
         "ActionCount -7 is outside 0 to 4096: read as 1", true},
        {"a huge LinkCount is taken from the records",
         [](level_fixture_table& T) { SetField(T, 0, level_FieldInt("LinkCount", 2000000000)); }, 2, 1, 1, 0,
         "LinkCount 2000000000 is outside 0 to 4096: read as 1", true},
        // Two counts no list holds: nothing tells them apart; each is cut and
        // the reading stops where the records end.
        {"two huge counts are cut and stop where the records end",
         [](level_fixture_table& T) {
             // The two triggers are read first, then the action and the link records both go to
             // the action list, so no record is left for a link: 2, 2 and 0.
             SetField(T, 0, level_FieldInt("ActionCount", 2000000000));
             SetField(T, 0, level_FieldInt("LinkCount", 2000000000));
         },
         2, 2, 0, 3, "LinkCount read as 4096"},
        {"a count beyond the records stops where they end (the link's record read as an action)",
         [](level_fixture_table& T) { SetField(T, 0, level_FieldInt("ActionCount", 3)); }, 2, 2, 0, 1,
         "the counts promise 6 records, 4 follow"},
        {"a link's count beyond 256 is cut",
         [](level_fixture_table& T) { SetField(T, 4, level_FieldInt("LinkTriggerCount0", 100000)); }, 2, 1, 1, 1,
         "link 0's Trigger count read as 256"},
        {"a missing count reads as 0 (the records after it are read as what the counts say)",
         [](level_fixture_table& T) { DropField(T, 0, "TriggerCount:d"); }, 0, 1, 1, 0, nullptr},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // A scene per row keeps the held conditions and the fired list of one row out of the next.
        ai_scene S;
        level_ai_desc D;
        D.Triggers = {ai_scene::Trigger(0, "A"), ai_scene::Trigger(1, "B")};
        D.Actions = {ai_scene::Action(0, "Go")};
        D.Links = {ai_scene::Link({0, 1}, {0})};
        level_fixture_table T = level_AISection(D);
        R.Edit(T);
        S.Import(T);
        EXPECT_EQ(g_AIManager.GetTriggerCount(), R.Triggers);
        EXPECT_EQ(g_AIManager.GetActionCount(), R.Actions);
        EXPECT_EQ(g_AIManager.GetLinkCount(), R.Links);
        if (R.pLine) {
            EXPECT_NE(ai_scene::Log().find(R.pLine), std::string::npos) << ai_scene::Log();
        }
        // A cut count can bring further problems with it, for instance when the records run out
        // afterwards, so the number is not compared exactly.
        EXPECT_GE(g_AIManager.GetImportProblems(), R.Problems) << ai_scene::Log();
        if (R.Problems == 0) {
            EXPECT_EQ(g_AIManager.GetImportProblems(), 0) << ai_scene::Log();
        }
        // Some rows end with no link, and link 0 may only be looked at when there is one.
        if (g_AIManager.GetLinkCount()) {
            EXPECT_LE(g_AIManager.GetLink(0)->Triggers.GetCount(), AI_MAX_LINK_NUMBERS);
        }
        // Rows whose records were read as the wrong kind are stepped too, so the entries made from
        // them have to survive the logic.
        S.Step(2);
        if (R.bLinkFires)
        {
            // The name shows that the second record really was read as trigger 1, which the count
            // alone would not prove.
            EXPECT_STREQ(g_AIManager.GetTrigger(1)->Name.Get(), "B");
            EXPECT_TRUE(aitest().Fired.empty());
            aitest().Hold = {true, true};
            S.Step();
            EXPECT_EQ(aitest().Fired, std::vector<s32>{0}) << "the link of triggers 0 and 1 fires";
        }
    }
}

TEST_F(aiimport_test, AMissingIndexKeyReadsAsNone)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "A"), ai_scene::Trigger(1, "B")};
    D.Actions = {ai_scene::Action(0, "Go")};
    D.Links = {ai_scene::Link({1, 0}, {0})};
    level_fixture_table T = level_AISection(D);
    // Record 4 is the link's. Its second trigger number was stored as 0, so the expected value
    // cannot be a leftover of the data.
    DropField(T, 4, "LinkTriggerIndex0-1:d");
    DropField(T, 4, "LinkActionIndex0-0:d");
    Scene.Import(T);
    const ai_link* pL = g_AIManager.GetLink(0);
    ASSERT_EQ(pL->Triggers.GetCount(), 2);
    EXPECT_EQ(pL->Triggers[0], 1);
    EXPECT_EQ(pL->Triggers[1], 2) << "NONE: the trigger count, no entry (never entry 0)";
    // For actions NONE is the action count, here 1.
    EXPECT_EQ(pL->Actions[0], 1);
    EXPECT_EQ(g_AIManager.GetImportWarnings(), 2);
}

TEST_F(aiimport_test, TheSectionMustBeTheAIManagersAndAnotherImportStartsAfresh)
{
    level_fixture_table Other;
    Other.Name = "ConversationMgr";
    Other.Records = {{level_FieldInt("ConversationCount", 0)}};
    // A section of another name is one problem, and the manager must still import properly
    // afterwards.
    Scene.Import(Other);
    EXPECT_EQ(g_AIManager.GetImportProblems(), 1);
    EXPECT_NE(ai_scene::Log().find("\"ConversationMgr\", not the AI section"), std::string::npos);

    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "A")};
    Scene.Import(D);
    // The same data goes in twice without a Clear between, so entries that piled up would give two
    // triggers.
    Scene.Import(D);
    EXPECT_EQ(g_AIManager.GetTriggerCount(), 1) << "numbers count from 0 again";
    // The warnings too belong to the last import and do not add up over the two.
    EXPECT_EQ(g_AIManager.GetImportWarnings(), 1);
}
} // namespace
