// The cinema's editor properties: the grouped and flat lists, the set and
// get of every path, list resizing, action and skip-action types, and the
// saved-only listing that keeps "Done" in save states.
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/Cinema/cinema_fakes.h"
#include "q_plus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class cinema_properties_test : public ::testing::Test
{
protected:
    static prop_query Int(s32 v, s32 Kind = 1)
    {
        prop_query Q;
        Q.SetInt(v);
        Q.Kind = Kind;
        return Q;
    }
    static prop_query Bool(qbool b)
    {
        prop_query Q;
        Q.SetBool(b);
        return Q;
    }
    static prop_query Float(f32 f)
    {
        prop_query Q;
        Q.SetFloat(f);
        return Q;
    }
    static prop_query Text(const char* p, s32 Kind = 4)
    {
        prop_query Q;
        Q.SetText(Kind, p);
        return Q;
    }
    static prop_query Guid(guid g, s32 Kind = 16)
    {
        prop_query Q;
        Q.Kind = Kind;
        Q.Data.Guid = g;
        return Q;
    }
    static prop_query Get(cinema* p, const char* pPath)
    {
        prop_query Q;
        p->GetProperty(&Q, pPath);
        return Q;
    }
    static std::vector<std::string> Names(cinema* p)
    {
        prop_enum List;
        p->EnumerateProperties(List);
        std::vector<std::string> Out;
        for (s32 i = 0; i < List.GetCount(); i++)
            Out.push_back(std::string(List[i].Name) + " " + std::to_string(List[i].Kind));
        return Out;
    }
    cinema_scene Scene;
};

TEST_F(cinema_properties_test, GroupedAndFlatListsOfAFixtureCinema)
{
    cinema* p = Scene.Make(CINEMA_DEFAULT_FLAGS); // skippable, letterbox, not cinematic
    cinema_scene::AddShots(p, 1);
    cinema_scene::AddSync(p, 0, 0.5f, 1, 0, true);
    cinema_scene::AddAction<cinema_action>(p, CINEMA_ACTION_AI, 0, 0, 1.0f, false);
    p->m_Participants = {CINFAKE_NPC};
    p->SetNumSkipActions(1);
    prop_enum Base;
    p->object::EnumerateProperties(Base);
    const s32 nBase = Base.GetCount();

    const std::vector<std::string> L = Names(p);
    const std::vector<std::string> Grouped = {
        "IsCinematic 3", "Disable Control 3", "Subtitle In Box 3", "BypassQueue 3", "LowPriority 3",
        "Has Transition Into Cinema 3", "Has Transition After Cinema 3", "Shots 5", "Shots\\Number of Shots 1",
        "Shots\\Shot 0\\Name 4", "Shots\\Shot 0\\Max Time 2", "Shots\\Shot 0\\Time 2", "Sync Points 5",
        "Sync Points\\Number of Sync Points 1", "Sync Points\\Sync Point 0\\Offset 2",
        "Sync Points\\Sync Point 0\\Shot Index 1", "Sync Points\\Sync Point 0\\Offset From End 3", "Actions 5",
        "Actions\\Number of Actions 1", "Actions\\Action 0\\Shot 1", "Actions\\Action 0\\Offset 2",
        "Actions\\Action 0\\Duration 2", "Actions\\Action 0\\Done 3", "Letterbox 3", "Camera Pop At End 3",
        "Num Participants 1", "Participant 0 16", "Total Duration 2", "Done 3", "Repeatable Conversation 3",
        "Wemble Invisible 3", "Skippable 3", "Number of Skip Actions 1", "SkipActions 5", "Is Death Cinema 3",
        "Force No Weapon 3", "Force Use Glinder 3", "Force Use Stick 3"};
    const std::vector<std::string> Flat = {
        "IsCinematic 3", "Disable Control 3", "Subtitle In Box 3", "BypassQueue 3", "LowPriority 3",
        "Has Transition Into Cinema 3", "Has Transition After Cinema 3", "Shots\\Number of Shots 1",
        "Shot 0\\Name 4", "Shot 0\\Time 2", "Sync Points 5", "Sync Points\\Number of Sync Points 1",
        "Sync Points\\Sync Point 0\\Name 4", "Sync Points\\Sync Point 0\\Offset 2",
        "Sync Points\\Sync Point 0\\Shot Index 1", "Sync Points\\Sync Point 0\\Offset From End 3",
        "Number of Shots 1", "Number of Sync Points 1", "Number of Actions 1", "Wemble Invisible 3", "Letterbox 3",
        "Camera Pop At End 3", "Num Participants 1", "Participant 0 16", "Total Duration 2", "Done 3",
        "Repeatable Conversation 3", "Is Death Cinema 3", "Force No Weapon 3", "Force Use Glinder 3",
        "Force Use Stick 3"};
    ASSERT_EQ(L.size(), Grouped.size() + Flat.size() + 2 * static_cast<size_t>(nBase));
    EXPECT_EQ(std::vector<std::string>(L.begin(), L.begin() + static_cast<std::ptrdiff_t>(Grouped.size())), Grouped);
    const auto FlatAt = L.begin() + static_cast<std::ptrdiff_t>(Grouped.size()) + nBase;
    EXPECT_EQ(std::vector<std::string>(FlatAt, FlatAt + static_cast<std::ptrdiff_t>(Flat.size())), Flat);

    prop_enum List;
    p->EnumerateProperties(List);
    const s32 Done = List.Find("Done");
    ASSERT_GE(Done, 0);
    EXPECT_EQ(List[Done].Flags & 0x34u, 0x34u) << "kept in save states";
    EXPECT_EQ(List[List.Find("Participant 0")].Value, 80u) << "the participant's type filter";

    // A cinematic cinema lists neither "Disable Control" nor "Subtitle In Box".
    p->m_Flags |= CINEMA_CINEMATIC;
    for (const std::string& s : Names(p))
        EXPECT_TRUE(s.rfind("Disable Control", 0) != 0 && s.rfind("Subtitle In Box", 0) != 0) << s;
}

TEST_F(cinema_properties_test, SavedOnlyListsDoneOncePerListAndTheStateRoundTrips)
{
    cinema* p = Scene.Make();
    cinema_scene::AddShots(p, 1);
    cinema_scene::AddSync(p, 0, 0.0f);
    cinema_scene::AddAction<cinema_action>(p, CINEMA_ACTION_AI, 0, 0, 1.0f, false);
    prop_SetSavedOnly(TRUE);
    prop_enum List;
    p->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    s32 nDone = 0, nActionDone = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        // A saved vector's components ("Position\\X") follow it with their own flags.
        const std::string Name = List[i].Name;
        const size_t Cut = Name.rfind('\\');
        const bool bComponent = Cut != std::string::npos && List.Find(Name.substr(0, Cut).c_str()) >= 0 &&
                                List[List.Find(Name.substr(0, Cut).c_str())].Kind == PROP_TYPE_VECTOR3;
        EXPECT_TRUE((List[i].Flags & PROP_FLAG_SAVED) || bComponent) << Name;
        nDone += q_strcmp(List[i].Name, "Done") == 0;
        nActionDone += q_strcmp(List[i].Name, "Actions\\Action 0\\Done") == 0;
    }
    EXPECT_EQ(nDone, 2) << "once per list";
    EXPECT_EQ(nActionDone, 1) << "each action's own saved entry";

    p->m_Flags |= CINEMA_FINISHED;
    const prop_query Saved = Get(p, "Done");
    EXPECT_EQ(Saved.Kind, 3);
    EXPECT_TRUE(Saved.Data.Bool);
    cinema* q = Scene.Make();
    EXPECT_TRUE(q->SetProperty("Done", Saved));
    EXPECT_TRUE(q->IsFinished()) << "a restored cinema keeps its Finished state";
    EXPECT_FALSE(cinema::CanStart(q->GetGuid())) << "and does not play again";
}

TEST_F(cinema_properties_test, EveryPathReadsBackWhatItWrote)
{
    cinema* p = Scene.Make(CINEMA_DEFAULT_FLAGS);
    cinema_scene::AddShots(p, 2);
    cinema_scene::AddSync(p, 1, 0.0f, 1, 0);
    cinema_scene::AddAction<cinema_action>(p, CINEMA_ACTION_AI, 0, 0, 1.0f, false);
    p->m_Participants = {0};
    p->SetNumSkipActions(1);
    struct row
    {
        const char* pPath;
        prop_query Value;
        s32 GetKind;
    };
    const row Rows[] = {
        {"Letterbox", Bool(FALSE), 3},
        {"Disable Control", Bool(TRUE), 3},
        {"BypassQueue", Bool(TRUE), 3},
        {"Subtitle In Box", Bool(TRUE), 3},
        {"Camera Pop At End", Bool(TRUE), 3},
        {"Done", Bool(TRUE), 3},
        {"Repeatable Conversation", Bool(TRUE), 3},
        {"Is Death Cinema", Bool(TRUE), 3},
        {"IsCinematic", Bool(TRUE), 3},
        {"Has Transition Into Cinema", Bool(TRUE), 3},
        {"Has Transition After Cinema", Bool(TRUE), 3},
        {"Wemble Invisible", Bool(TRUE), 3},
        {"Shots\\Shot 1\\Name", Text("Close Up", 13), 4},
        {"Shot 0\\Name", Text("Wide", 7), 4},
        {"Shots\\Shot 1\\Next Shot", Int(0, 12), 12},
        {"Shot 1\\Skip Shot", Int(2), 12},
        {"Shots\\Shot 0\\Max Time", Float(12.5f), 2},
        {"Shot 1\\Time", Float(4.0f), 2},
        {"Sync Points\\Sync Point 0\\Name", Text("Go"), 4},
        {"Sync Points\\Sync Point 0\\Action", Int(0, 12), 12},
        {"Sync Points\\Sync Point 0\\Shot", Int(1), 12},
        {"Sync Points\\Sync Point 0\\Offset", Float(0.25f), 2},
        {"Sync Points\\Sync Point 0\\Offset From End", Bool(TRUE), 3},
        {"Sync Points\\Sync Point 0\\Shot Index", Int(1), 1},
        {"Actions\\Action 0\\Name", Text("Guard Acts", 6), 4},
        {"Actions\\Action 0\\Sync Point", Int(0, 12), 12},
        {"Actions\\Action 0\\FinishShot", Bool(TRUE), 3},
        {"Actions\\Action 0\\Duration", Float(3.0f), 2},
        {"Participant 0", Guid(CINFAKE_NPC, 15), 16},
        {"Total Duration", Float(9.0f), 2},
        {"Initial Shot", Int(1), 12},
        {"SkipActions\\Action 0\\Name", Text("Skip It"), 4},
        {"Skippable", Bool(FALSE), 3},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pPath);
        EXPECT_TRUE(p->SetProperty(r.pPath, r.Value));
        const prop_query Q = Get(p, r.pPath);
        EXPECT_EQ(Q.Kind, r.GetKind);
        switch (r.Value.Kind)
        {
        case 2: EXPECT_FLOAT_EQ(Q.Data.Float, r.Value.Data.Float); break;
        case 3: EXPECT_EQ(Q.Data.Bool, r.Value.Data.Bool); break;
        case 4: case 6: case 7: case 13: EXPECT_STREQ(Q.Data.Text, r.Value.Data.Text); break;
        case 15: case 16: EXPECT_EQ(Q.Data.Guid, r.Value.Data.Guid); break;
        default: EXPECT_EQ(Q.Data.Int, r.Value.Data.Int); break;
        }
        // A value of a kind no path takes is refused, and so is an index past the list.
        EXPECT_FALSE(p->SetProperty(r.pPath, Guid(0, 9)));
    }
    for (const char* pPath : {"Shots\\Shot 2\\Name", "Sync Points\\Sync Point 1\\Offset", "Actions\\Action 1\\Name",
                              "Participant 1", "SkipActions\\Action 1\\Name"})
    {
        SCOPED_TRACE(pPath);
        EXPECT_FALSE(p->SetProperty(pPath, Text("x")));
        EXPECT_EQ(Get(p, pPath).Kind, 0);
    }
    // Get-only and set-only paths.
    EXPECT_FALSE(p->SetProperty("Force No Weapon", Bool(TRUE)));
    EXPECT_EQ(Get(p, "Force No Weapon").Kind, 3);
    EXPECT_FALSE(p->SetProperty("Sync Points\\Sync Point 0\\Type", Int(1, 12)));
    EXPECT_EQ(Get(p, "Sync Points\\Sync Point 0\\Type").Kind, 12);
    EXPECT_FALSE(p->SetProperty("Sync Points\\Sync Point 0\\Shot Index", Int(1, 12))) << "integer kind only";
    EXPECT_EQ(Get(p, "Number of Shots").Data.Int, 2);
    EXPECT_FALSE(p->SetProperty("Number of Shots", Int(3)));
    EXPECT_TRUE(p->SetProperty("Actions\\Action 0\\Finish Shot", Int(0)));
    EXPECT_FALSE(Get(p, "Actions\\Action 0\\FinishShot").Data.Bool) << "shot 0 is not its sync point's shot 1";
    EXPECT_TRUE(p->SetProperty("Actions\\Action 0\\Finish Shot", Int(1)));
    EXPECT_TRUE(Get(p, "Actions\\Action 0\\FinishShot").Data.Bool);
    EXPECT_TRUE(p->SetProperty("Position", Guid(0, 8))) << "a cinema has no place: accepted, ignored";
    EXPECT_TRUE(p->SetProperty("WorldBBox\\Min", Guid(0, 8)));
    EXPECT_EQ(Get(p, "Add Camera Shot").Kind, 3);
    EXPECT_FALSE(p->SetProperty("Add Camera Shot", Bool(TRUE)));
    EXPECT_EQ(Get(p, "Actions\\Action 0\\Add Action In Middle").Kind, 12);
    EXPECT_EQ(Get(p, "Actions\\Action 0\\Delete Me").Kind, 3);
}

TEST_F(cinema_properties_test, ListsResizeWithDefaultsWithinTheirRange)
{
    cinema* p = Scene.Make();
    EXPECT_TRUE(p->SetProperty("Shots\\Number of Shots", Int(2)));
    ASSERT_EQ(p->m_Shots.size(), 2u);
    EXPECT_STREQ(p->m_Shots[1].Name.Get(), "<RENAME ME>");
    EXPECT_EQ(p->m_Shots[1].NextShot, 2);
    EXPECT_EQ(p->m_Shots[1].SkipShot, 2);
    EXPECT_FLOAT_EQ(p->m_Shots[1].MaxTime, 600.0f);
    EXPECT_TRUE(p->SetProperty("Sync Points\\Number of Sync Points", Int(1, 12)));
    EXPECT_STREQ(p->m_SyncPoints[0].Name.Get(), "<RENAME ME>");
    EXPECT_EQ(p->m_SyncPoints[0].Bits, CINEMA_SYNC_FROM_END);
    EXPECT_TRUE(p->SetProperty("Number of Actions", Int(128)));
    EXPECT_EQ(p->GetActionCount(), 128);
    EXPECT_STREQ(p->m_Actions[127]->Name.Get(), "Enter Action's Name");
    EXPECT_TRUE(p->SetProperty("Actions\\Number of Actions", Int(0)));
    EXPECT_EQ(p->GetActionCount(), 0);
    for (const char* pPath : {"Shots\\Number of Shots", "Sync Points\\Number of Sync Points", "Number of Actions",
                              "Number of Skip Actions", "Num Participants"})
    {
        SCOPED_TRACE(pPath);
        EXPECT_FALSE(p->SetProperty(pPath, Int(129)));
        EXPECT_FALSE(p->SetProperty(pPath, Int(-1)));
    }
    EXPECT_TRUE(p->SetProperty("Number of Skip Actions", Int(128)));
    EXPECT_EQ(p->m_SkipActions.Slots.size(), 128u);
    EXPECT_TRUE(p->SetProperty("Num Participants", Int(3)));
    EXPECT_EQ(p->m_Participants.size(), 3u);
    EXPECT_EQ(p->m_Participants[2], 0u);
}

TEST_F(cinema_properties_test, ActionTypesLowPriorityAndSkipActions)
{
    cinema* p = Scene.Make();
    p->SetNumActions(1);
    // The first action of an empty cinema brings a sync point and a shot "Shot 0".
    EXPECT_TRUE(p->SetProperty("Actions\\Action 0\\Type", Int(15, 12)));
    EXPECT_EQ(p->m_Actions[0]->Type, 12);
    ASSERT_NE(p->m_Actions[0]->pAction, nullptr);
    EXPECT_EQ(p->m_Actions[0]->pAction->GetType(), 12);
    ASSERT_EQ(p->m_SyncPoints.size(), 1u);
    ASSERT_EQ(p->m_Shots.size(), 1u);
    EXPECT_STREQ(p->m_Shots[0].Name.Get(), "Shot 0");
    EXPECT_TRUE(p->SetProperty("Actions\\Action 0\\Type", Int(-3)));
    EXPECT_EQ(p->m_Actions[0]->Type, 0);
    EXPECT_EQ(p->m_Actions[0]->pAction, nullptr) << "type 0 deletes the action";
    EXPECT_EQ(Get(p, "Actions\\Action 0\\Sync Point").Kind, 0) << "no action, no action paths";

    p->m_Flags |= CINEMA_SKIPPABLE;
    EXPECT_TRUE(p->SetProperty("LowPriority", Bool(TRUE)));
    EXPECT_FALSE(p->m_Flags & CINEMA_SKIPPABLE) << "a low-priority cinema cannot be skipped";
    EXPECT_TRUE(p->SetProperty("LowPriority", Bool(FALSE)));
    EXPECT_FALSE(p->m_Flags & CINEMA_SKIPPABLE) << "and clearing it does not restore Skippable";

    p->SetNumSkipActions(1);
    for (s32 Refused : {2, 3, 4, 5, 11})
        EXPECT_FALSE(p->SetProperty("SkipActions\\Action 0\\Type", Int(Refused, 12))) << Refused;
    EXPECT_EQ(p->m_SkipActions.Slots[0]->Type, 0);
    EXPECT_TRUE(p->SetProperty("SkipActions\\Action 0\\Type", Int(6, 12)));
    ASSERT_NE(p->m_SkipActions.Slots[0]->pAction, nullptr);
    EXPECT_EQ(p->m_SkipActions.Slots[0]->pAction->m_Shot, 0);
    EXPECT_TRUE(p->SetProperty("SkipActions\\Action 0\\Shot", Int(0)));
    EXPECT_EQ(Get(p, "SkipActions\\Action 0\\Offset").Kind, 2) << "other paths go to the skip slot's action";
    EXPECT_TRUE(p->SetProperty("SkipActions\\Action 0\\Delete Me", Bool(TRUE)));
    EXPECT_EQ(p->m_SkipActions.Slots.size(), 1u) << "accepted, no effect";
    EXPECT_FALSE(Get(p, "SkipActions\\Action 0\\Delete Me").Data.Bool);
}
} // namespace
