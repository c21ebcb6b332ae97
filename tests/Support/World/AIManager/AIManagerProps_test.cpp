// The AI manager's property tree (a golden listing), the saved-only pass,
// the filters, and values set and read back by path.
#include "ai_scene.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
prop_query aiprop_Int(s32 v)
{
    prop_query Q;
    Q.SetInt(v);
    return Q;
}
prop_query aiprop_Bool(qbool v)
{
    prop_query Q;
    Q.SetBool(v);
    return Q;
}
// The kind is passed along because a string and an enum chosen by name both carry text.
prop_query aiprop_Text(s32 Kind, const char* p)
{
    prop_query Q;
    Q.SetText(Kind, p);
    return Q;
}
// The result of GetProperty is not looked at: a path that nothing answers shows as kind
// PROP_TYPE_NONE.
prop_query aiprop_Get(const char* pPath)
{
    prop_query Q;
    g_AIManager.GetProperty(&Q, pPath);
    return Q;
}

// Scene sets the stage, ImportFixture fills the manager, and the tests then work through
// g_AIManager by path.
class aiprops_test : public ::testing::Test
{
protected:
    // Two triggers, two actions (one of an unbuilt type) and two links.
    void ImportFixture()
    {
        level_ai_desc D;
        level_ai_entry T1 = ai_scene::Trigger(1, "Key");
        // Only trigger 1 gets an object reference. In the listing its header shows its name, while
        // that of trigger 0 reads "ERROR: Invalid Data".
        T1.Keys.push_back(level_FieldGuid("Object1", 0x77));
        D.Triggers = {ai_scene::Trigger(0, "Door"), T1};
        // Type 13 has no class, so action 1 has no object; it lists only its name and type under
        // an error header.
        D.Actions = {ai_scene::Action(0, "Open"), level_AIAction(1, 13, "Unbuilt")};
        // Link 0 has two triggers and lists "Triggers Logic Type"; link 1 has one and does not,
        // although OR is stored for it.
        D.Links = {ai_scene::Link({0, 1}, {0}), ai_scene::Link({1}, {0, 1}, AI_LOGIC_OR, AI_LINK_DISABLED, true)};
        Scene.Import(D);
    }
    // One line per entry: name, kind and flags in hex, then the extras that belong to the kind.
    // Any change to the format has to be made in the expected texts of two tests.
    static std::string Listing(const prop_enum& List)
    {
        std::ostringstream Out;
        for (s32 i = 0; i < List.GetCount(); i++)
        {
            const prop_enum_entry& E = List[i];
            // std::hex stays in force on a stream, so std::dec is needed before the choice counts
            // and reference values that follow.
            Out << E.Name << " | " << E.Kind << " | 0x" << std::hex << E.Flags << std::dec;
            // A header may come without a text, and streaming a null char pointer is undefined.
            if (E.Kind == PROP_TYPE_HEADER && E.pText)
                Out << " | " << E.pText;
            if (E.Kind == PROP_TYPE_ENUM || E.Kind == PROP_TYPE_ENUM_BY_NAME)
                Out << " | " << E.IntMax << " choices";
            if (E.Kind == PROP_TYPE_OBJECT_REF || E.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
                Out << " | " << E.Value << " " << E.Option;
            Out << "\n";
        }
        return Out.str();
    }
    ai_scene Scene;
};

TEST_F(aiprops_test, TheTreeOfASmallLevel)
{
    ImportFixture();
    prop_enum List;
    g_AIManager.EnumerateProperties(List);
    // The order of the lines is part of the check. An index entry offers one choice more than its
    // list has entries: two triggers and "NONE" make 3. "Filter Type" has 74 choices, numbered 0
    // to 73.
    const char* pGolden =
        "AIManager | 5 | 0x17\n"
        "AIManager\\Sort All | 3 | 0x10\n"
        "AIManager\\Filter Type | 12 | 0x10 | 74 choices\n"
        "AIManager\\Filter Object | 15 | 0x10 | 18 1\n"
        "AIManager\\Triggers | 5 | 0x17\n"
        "AIManager\\Triggers\\TriggerCount | 1 | 0x2\n"
        "AIManager\\Triggers\\Trigger 0 | 5 | 0x15 | ERROR: Invalid Data\n"
        "AIManager\\Triggers\\Trigger 0\\Name | 4 | 0x0\n"
        "AIManager\\Triggers\\Trigger 0\\Type | 12 | 0x0 | 35 choices\n"
        "AIManager\\Triggers\\Trigger 0\\Object | 15 | 0x0 | 47 1\n"
        "AIManager\\Triggers\\Trigger 0\\Number | 1 | 0x0\n"
        "AIManager\\Triggers\\Trigger 0\\IsTriggered | 3 | 0x38\n"
        "AIManager\\Triggers\\Trigger 0\\Stays True Once Triggered | 3 | 0x2\n"
        "AIManager\\Triggers\\Trigger 0\\Triggers On Value | 3 | 0x2\n"
        "AIManager\\Triggers\\Trigger 1 | 5 | 0x15 | Key\n"
        "AIManager\\Triggers\\Trigger 1\\Name | 4 | 0x0\n"
        "AIManager\\Triggers\\Trigger 1\\Type | 12 | 0x0 | 35 choices\n"
        "AIManager\\Triggers\\Trigger 1\\Object | 15 | 0x0 | 47 1\n"
        "AIManager\\Triggers\\Trigger 1\\Number | 1 | 0x0\n"
        "AIManager\\Triggers\\Trigger 1\\IsTriggered | 3 | 0x38\n"
        "AIManager\\Triggers\\Trigger 1\\Stays True Once Triggered | 3 | 0x2\n"
        "AIManager\\Triggers\\Trigger 1\\Triggers On Value | 3 | 0x2\n"
        "AIManager\\Actions | 5 | 0x17\n"
        "AIManager\\Actions\\ActionCount | 1 | 0x2\n"
        "AIManager\\Actions\\Action 0 | 5 | 0x15 | Open\n"
        "AIManager\\Actions\\Action 0\\Name | 4 | 0x0\n"
        "AIManager\\Actions\\Action 0\\Type | 12 | 0x0 | 53 choices\n"
        "AIManager\\Actions\\Action 0\\ExecuteDelay | 2 | 0x2\n"
        "AIManager\\Actions\\Action 0\\ExecuteImmediately | 3 | 0x2\n"
        "AIManager\\Actions\\Action 0\\Text | 4 | 0x0\n"
        "AIManager\\Actions\\Action 1 | 5 | 0x15 | ERROR: Invalid Data\n"
        "AIManager\\Actions\\Action 1\\Name | 4 | 0x0\n"
        "AIManager\\Actions\\Action 1\\Type | 12 | 0x0 | 53 choices\n"
        "AIManager\\Links | 5 | 0x17\n"
        "AIManager\\Links\\LinkCount | 1 | 0x2\n"
        "AIManager\\Links\\Link 0 | 5 | 0x15 | TRIGGERS: Door/ Key/  ACTIONS: Open/ \n"
        "AIManager\\Links\\Link 0\\Test this link | 3 | 0x10\n"
        "AIManager\\Links\\Link 0\\Repeats | 3 | 0x0\n"
        "AIManager\\Links\\Link 0\\ActiveStatus | 12 | 0x20 | 4 choices\n"
        "AIManager\\Links\\Link 0\\Triggers Logic Type | 12 | 0x0 | 2 choices\n"
        "AIManager\\Links\\Link 0\\TriggerCount | 1 | 0x0\n"
        "AIManager\\Links\\Link 0\\ActionCount | 1 | 0x0\n"
        "AIManager\\Links\\Link 0\\Trigger Index0 | 12 | 0x0 | 3 choices\n"
        "AIManager\\Links\\Link 0\\Trigger Index1 | 12 | 0x0 | 3 choices\n"
        "AIManager\\Links\\Link 0\\Action Index0 | 12 | 0x0 | 3 choices\n"
        "AIManager\\Links\\Link 1 | 5 | 0x15 | TRIGGERS: Key/  ACTIONS: Open/ Unbuilt/ \n"
        "AIManager\\Links\\Link 1\\Test this link | 3 | 0x10\n"
        "AIManager\\Links\\Link 1\\Repeats | 3 | 0x0\n"
        "AIManager\\Links\\Link 1\\ActiveStatus | 12 | 0x20 | 4 choices\n"
        "AIManager\\Links\\Link 1\\TriggerCount | 1 | 0x0\n"
        "AIManager\\Links\\Link 1\\ActionCount | 1 | 0x0\n"
        "AIManager\\Links\\Link 1\\Trigger Index0 | 12 | 0x0 | 3 choices\n"
        "AIManager\\Links\\Link 1\\Action Index0 | 12 | 0x0 | 3 choices\n"
        "AIManager\\Links\\Link 1\\Action Index1 | 12 | 0x0 | 3 choices\n";
    EXPECT_EQ(Listing(List), pGolden);
    // A level without AI data: the headers, the filter entries and the three counts.
    g_AIManager.Clear();
    prop_enum Empty;
    g_AIManager.EnumerateProperties(Empty);
    // The ten are the root, "Sort All", "Filter Type", "Filter Object", and a header with a count
    // for each of the three lists.
    EXPECT_EQ(Empty.GetCount(), 10);
}

TEST_F(aiprops_test, TheSavedOnlyPassKeepsLinkStatesAndTriggerFlagsWhichComeBackAfterReset)
{
    level_ai_desc D;
    D.Triggers = {ai_scene::Trigger(0, "A")};
    D.Actions = {ai_scene::Action(0, "Go")};
    // Links 0 and 1 hang on the same trigger and start enabled. Link 2 is disabled by the level
    // data and has nothing to fire on, so its state must come through unchanged.
    D.Links = {ai_scene::Link({0}, {0}), ai_scene::Link({0}, {0}), ai_scene::Link({}, {}, 0, AI_LINK_DISABLED)};
    Scene.Import(D);
    prop_enum Saved;
    prop_SetSavedOnly(TRUE);
    g_AIManager.EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    // The entries kept are those with flag 0x20: IsTriggered with 0x38 and ActiveStatus with 0x20.
    // No other entry of the full listing above carries that bit.
    EXPECT_EQ(Listing(Saved), "AIManager\\Triggers\\Trigger 0\\IsTriggered | 3 | 0x38\n"
                              "AIManager\\Links\\Link 0\\ActiveStatus | 12 | 0x20 | 4 choices\n"
                              "AIManager\\Links\\Link 1\\ActiveStatus | 12 | 0x20 | 4 choices\n"
                              "AIManager\\Links\\Link 2\\ActiveStatus | 12 | 0x20 | 4 choices\n");

    // A save after the first link fired, restored the way the save system does it.
    aitest().Hold = {true};
    Scene.Step();
    // The link does not repeat, so firing once disables it. That gives the save a state different
    // from the imported one.
    ASSERT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    std::vector<std::pair<std::string, prop_query>> Values;
    // The values are read before the Reset, using the names of the saved-only pass as paths.
    for (s32 i = 0; i < Saved.GetCount(); i++)
        Values.push_back({Saved[i].Name, aiprop_Get(Saved[i].Name)});
    g_AIManager.Reset();
    // Without this check the restored state below could simply be one that Reset had never undone.
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_ENABLED);
    // What GetProperty answered must be accepted by SetProperty as it is, since a save is restored
    // in just this way.
    for (const auto& V : Values)
        EXPECT_TRUE(g_AIManager.SetProperty(V.first.c_str(), V.second)) << V.first;
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_EQ(g_AIManager.GetLink(0)->InitialState, AI_LINK_ENABLED) << "the level data's state stays the initial one";
    EXPECT_EQ(g_AIManager.GetLink(2)->State, AI_LINK_DISABLED);
}

TEST_F(aiprops_test, ReadingALinksOtherPropertiesMakesItsStateTheInitialOne)
{
    ImportFixture();
    // Value 3 is AI_LINK_PERMANENTLY_DISABLED, as the last check of this test shows.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\ActiveStatus", aiprop_Int(3)));
    EXPECT_EQ(aiprop_Get("AIManager\\Links\\Link 0\\ActiveStatus").Data.Int, 3);
    g_AIManager.Reset();
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_ENABLED) << "ActiveStatus alone leaves the initial state";
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\ActiveStatus", aiprop_Int(3)));
    // This read has a side effect: asking for a property other than ActiveStatus copies the link's
    // current state into its initial one. Code that reads such a property before a Reset changes
    // what the Reset restores.
    const prop_query Q = aiprop_Get("AIManager\\Links\\Link 0\\ActionCount");
    EXPECT_EQ(Q.Kind, PROP_TYPE_INT);
    EXPECT_EQ(Q.Data.Int, 1);
    g_AIManager.Reset();
    // Same value set and same Reset as before; only the read of ActionCount in between makes the
    // difference.
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_PERMANENTLY_DISABLED);
}

TEST_F(aiprops_test, CountsTypesAndNumbersByPath)
{
    // Three new triggers on an empty manager.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\TriggerCount", aiprop_Int(3)));
    ASSERT_EQ(g_AIManager.GetTriggerCount(), 3);
    // An entry grown through the count has a placeholder name and no object until a type is set.
    EXPECT_STREQ(g_AIManager.GetTrigger(2)->Name.Get(), "Enter Trigger's Name");
    EXPECT_EQ(g_AIManager.GetTrigger(2)->pTrigger, nullptr);

    // A type is clamped to the table; the same type again keeps the object.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\Trigger 1\\Type", aiprop_Int(40)));
    EXPECT_EQ(g_AIManager.GetTrigger(1)->Type, 34);
    // Kept so that the pointer can be compared after the type is set again. A new object would
    // lose the settings made on the old one.
    AITrigger* pMade = g_AIManager.GetTrigger(1)->pTrigger;
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(pMade->GetIndex(), 1);
    // The last part of the path is matched without regard to case; the next check shows that the
    // part naming the list is not.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\Trigger 1\\TYPE", aiprop_Int(34)));
    EXPECT_FALSE(g_AIManager.SetProperty("aimanager\\triggers\\trigger 1\\type", aiprop_Int(34)))
        << "the list's part of the path is compared with letter case";
    EXPECT_EQ(g_AIManager.GetTrigger(1)->pTrigger, pMade);
    // A value of the wrong kind is refused outright, not converted.
    EXPECT_FALSE(g_AIManager.SetProperty("AIManager\\Triggers\\Trigger 1\\Type", aiprop_Bool(TRUE)));
    // The trigger's own paths go to it.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\Trigger 1\\Number", aiprop_Int(9)));
    EXPECT_EQ(aiprop_Get("AIManager\\Triggers\\Trigger 1\\Number").Data.Int, 9);

    // A link wired to triggers 0 and 2 and to "NONE" as its action.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Actions\\ActionCount", aiprop_Int(1)));
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\LinkCount", aiprop_Int(1)));
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\TriggerCount", aiprop_Int(1)));
    // Growing from 1 to 3 shows what new positions hold; the count then goes back to 2 for the
    // steps below.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\TriggerCount", aiprop_Int(3)));
    EXPECT_EQ(g_AIManager.GetLink(0)->Triggers[1], 0) << "grown numbers are 0";
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\TriggerCount", aiprop_Int(2)));
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\Trigger Index1", aiprop_Int(2)));
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\ActionCount", aiprop_Int(1)));
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\Action Name0", aiprop_Text(PROP_TYPE_STRING, "NONE")));
    // There is one action, so "NONE" is stored as number 1, the first that names no entry.
    EXPECT_EQ(g_AIManager.GetLink(0)->Actions[0], 1);
    // By name: a name no trigger has changes nothing, and says so with true.
    EXPECT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\Trigger Name0", aiprop_Text(PROP_TYPE_STRING, "Nobody")));
    EXPECT_EQ(g_AIManager.GetLink(0)->Triggers[0], 0);
    EXPECT_FALSE(g_AIManager.SetProperty("AIManager\\Links\\Link 0\\Trigger Index5", aiprop_Int(1))) << "no position 5";

    // Shortening the trigger list: numbers that no longer point into it become
    // "NONE" (the new count), never trigger 0.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\TriggerCount", aiprop_Int(1)));
    EXPECT_EQ(g_AIManager.GetLink(0)->Triggers[0], 0);
    EXPECT_EQ(g_AIManager.GetLink(0)->Triggers[1], 1);
    EXPECT_EQ(g_AIManager.GetLink(0)->Actions[0], 1);

    // Counts are set in any letter case but answered only as written.
    ASSERT_TRUE(g_AIManager.SetProperty("AIMANAGER\\TRIGGERS\\TRIGGERCOUNT", aiprop_Int(2)));
    EXPECT_EQ(g_AIManager.GetTriggerCount(), 2);
    // The path that has just set the count gets no answer when read, so a caller has to use the
    // exact spelling for reading.
    EXPECT_EQ(aiprop_Get("AIMANAGER\\TRIGGERS\\TRIGGERCOUNT").Kind, PROP_TYPE_NONE);
    EXPECT_EQ(aiprop_Get("AIManager\\Triggers\\TriggerCount").Data.Int, 2);
    EXPECT_FALSE(g_AIManager.SetProperty("AIManager\\Triggers\\TriggerCount", aiprop_Bool(TRUE)));
    // Hostile values: a huge count is bounded, a negative one is 0.
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\LinkCount", aiprop_Int(2000000000)));
    // The value is accepted and cut to the limit, so SetProperty still returns true.
    EXPECT_EQ(g_AIManager.GetLinkCount(), AI_MAX_ENTRIES);
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Links\\LinkCount", aiprop_Int(-4)));
    EXPECT_EQ(g_AIManager.GetLinkCount(), 0);
}

// The fixture has triggers 0 and 1 and links 0 and 1, so index 2 is the first one past the end of
// either list.
TEST_F(aiprops_test, PathIndicesAreCheckedAndNeverWrapped)
{
    ImportFixture();
    struct row
    {
        const char* pPath;
        bool bTaken;
    };
    // The twenty-digit number does not fit 64 bits either, so the digits themselves must be
    // checked for overflow and not only the parsed result.
    const row Rows[] = {
        {"AIManager\\Triggers\\Trigger 1\\Name", true},
        {"AIManager\\Triggers\\Trigger 2\\Name", false},
        {"AIManager\\Triggers\\Trigger 4294967297\\Name", false}, // 2^32 + 1 would wrap to 1
        {"AIManager\\Triggers\\Trigger 99999999999999999999\\Name", false},
        {"AIManager\\Triggers\\Trigger -1\\Name", false}, // trigger 1's, but not its name's path
        {"AIManager\\Links\\Link 2\\Repeats", false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pPath);
        // The value has to be of the kind that the property takes. With a wrong kind the refusal
        // would say nothing about the index.
        const bool bBool = q_strstr(R.pPath, "Repeats") != nullptr;
        EXPECT_EQ(g_AIManager.SetProperty(R.pPath, bBool ? aiprop_Bool(TRUE) : aiprop_Text(PROP_TYPE_STRING, "X")) != FALSE,
                  R.bTaken);
    }
}

// The links' bits and the action base's answer the editor's true, -1, and
// false, 0; what they answer sets them back as it was.
TEST_F(aiprops_test, LinkAndActionBaseBooleansAnswerMinusOneForTrue)
{
    ImportFixture();
    const char* const Paths[] = {
        "AIManager\\Links\\Link 1\\Test this link",
        "AIManager\\Links\\Link 1\\Repeats",
        "AIManager\\Actions\\Action 0\\ExecuteImmediately",
        "AIManager\\Actions\\Action 0\\Tryin To Execute",
    };
    for (const char* pPath : Paths)
    {
        SCOPED_TRACE(pPath);
        // Ending on TRUE leaves the bits set for the flag checks after the loop, and the FALSE
        // between shows that they can be cleared.
        for (const qbool bOn : {TRUE, FALSE, TRUE})
        {
            ASSERT_TRUE(g_AIManager.SetProperty(pPath, aiprop_Bool(bOn)));
            const prop_query Q = aiprop_Get(pPath);
            EXPECT_EQ(Q.Kind, PROP_TYPE_BOOL);
            // The value set is TRUE but the answer is -1, so callers must test for non-zero and
            // not compare with TRUE.
            EXPECT_EQ(Q.Data.Bool, bOn ? -1 : 0);
            // Code that accepted only TRUE itself would take the -1 for false here and lose the
            // flag.
            ASSERT_TRUE(g_AIManager.SetProperty(pPath, Q)) << "the answer written back";
            EXPECT_EQ(aiprop_Get(pPath).Data.Bool, Q.Data.Bool);
        }
    }
    EXPECT_TRUE(g_AIManager.GetLink(1)->Flags & AI_LINK_REPEATS);
    // Both action flags are checked together, so setting one must not have cleared the other. No
    // step has run since, and the action is therefore still pending.
    EXPECT_EQ(g_AIManager.GetAction(0)->pAction->GetFlags() & (AIACTION_EXECUTE_IMMEDIATELY | AIACTION_PENDING),
              AIACTION_EXECUTE_IMMEDIATELY | AIACTION_PENDING);
}

TEST_F(aiprops_test, FiltersAreStoredAndChooseTheFilterEntry)
{
    ImportFixture();
    prop_query Ref;
    Ref.SetGuid(0x1234);
    EXPECT_TRUE(g_AIManager.SetProperty("AIManager\\Filter Object", Ref));
    prop_query Q = aiprop_Get("AIManager\\Filter Object");
    EXPECT_EQ(Q.Kind, PROP_TYPE_OBJECT_REF);
    EXPECT_EQ(Q.Data.Guid, 0x1234u);
    EXPECT_FALSE(g_AIManager.SetProperty("AIManager\\Filter Object", aiprop_Int(3)));

    EXPECT_TRUE(g_AIManager.SetProperty("AIManager\\Filter Type", aiprop_Int(5)));
    // Changing the filter type drops the chosen object: 0x1234 was stored under the previous type.
    EXPECT_EQ(g_AIManager.GetFilterObject(), 0u);
    // FilterType is the value set, and pEntry is the entry expected at position 3 of the listing.
    struct row
    {
        s32 FilterType;
        const char* pEntry; // the entry after "AIManager\Filter Type", NULL: none
        s32 Kind;
    };
    // Numbers 70 to 73 have an entry of their own that is chosen by name. 74 and -3 lie outside
    // the 74 choices and bring no filter entry.
    const row Rows[] = {
        {5, "AIManager\\Filter Object", PROP_TYPE_OBJECT_REF},
        {70, "AIManager\\Filter Trigger", PROP_TYPE_ENUM_BY_NAME},
        {71, "AIManager\\Filter Action", PROP_TYPE_ENUM_BY_NAME},
        {72, "AIManager\\Filter QuestLog", PROP_TYPE_ENUM_BY_NAME},
        {73, "AIManager\\Filter InfoOverlay", PROP_TYPE_ENUM_BY_NAME},
        {74, nullptr, 0},
        {-3, nullptr, 0},
    };
    // Taken while type 5 is set, so this listing includes a filter entry and is the full length
    // that the rows are measured against.
    prop_enum Before;
    g_AIManager.EnumerateProperties(Before);
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.FilterType);
        ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Filter Type", aiprop_Int(R.FilterType)));
        prop_enum List;
        g_AIManager.EnumerateProperties(List);
        // The root, "Sort All" and "Filter Type" take positions 0 to 2. Without a filter entry the
        // triggers header moves up to position 3.
        EXPECT_STREQ(List[3].Name, R.pEntry ? R.pEntry : "AIManager\\Triggers");
        if (R.pEntry) {
            EXPECT_EQ(List[3].Kind, R.Kind);
        }
        if (R.FilterType == 5) {
            // The object entry carries the filter type in its Value field, so the listing follows
            // the type that was just set.
            EXPECT_EQ(List[3].Value, 5u);
        }
        // A row without a filter entry is one shorter, and subtracting -1 adds that missing entry
        // back before the comparison.
        EXPECT_EQ(List.GetCount() - (R.pEntry ? 0 : -1), Before.GetCount()) << "the rest of the tree is unchanged";
    }
    // These entries are set and read by path although the last row left the type at -3, with which
    // neither is listed.
    for (const char* pName : {"AIManager\\Filter Trigger", "AIManager\\Filter QuestLog"})
    {
        EXPECT_TRUE(g_AIManager.SetProperty(pName, aiprop_Text(PROP_TYPE_ENUM_BY_NAME, "Door")));
        EXPECT_STREQ(aiprop_Get(pName).Data.Text, "Door");
        EXPECT_FALSE(g_AIManager.SetProperty(pName, aiprop_Int(1)));
    }
    // After a level change the next listing starts on the player's type again.
    g_AIManager.Clear();
    prop_enum Fresh;
    // The filter type is read only after a listing, because it is the listing that brings the
    // default back.
    g_AIManager.EnumerateProperties(Fresh);
    // 18 is also the type that the golden listing shows for "Filter Object" right after an import.
    EXPECT_EQ(g_AIManager.GetFilterType(), 18);
}
} // namespace
