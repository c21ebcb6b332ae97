// The 34 trigger classes: per type a record read through the AI manager's
// import, every property's kind and value and the listing in order (one table
// of cases); then the flag rules of the base through links, and the kinds'
// conditions on real objects of the mind scene (NPCs, volumes, switches).
#include "../../../World/AIManager/ai_scene.h"
#include "../mind_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Switch/Switch.h"
#include "level_ai.h"
#include "level_world2.h"
#include "q_debug.h"
#include "q_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The number is also spelled out in the text "trigger 2:" that the list count test searches the
// log for, so changing it means changing that string and the number of filler entries placed
// before the case's trigger.
constexpr s32 AITTEST_INDEX = 2; // the case's trigger sits after two entries of type 0
// SetUp registers aittest_send_action under this action type. The level descriptions below write
// the same number, which is how an imported action becomes that class.
constexpr s32 AITTEST_SEND_ACTION = 2;

// Link numbers in the order they fired, one entry per firing. The observer callbacks are plain
// functions with no context argument, so the record sits behind a static accessor instead of in
// the fixture, and SetUp has to empty it.
std::vector<s32>& aittest_Fired()
{
    static std::vector<s32> s_Fired;
    return s_Fired;
}
std::vector<std::string>& aittest_Lines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}
void aittest_ObserveFired(s32 Link) { aittest_Fired().push_back(Link); }
void aittest_ObserveLine(const char* p) { aittest_Lines().push_back(p); }

std::string& aittest_Log()
{
    static std::string s_Log;
    return s_Log;
}
// Pieces are joined end to end, so a search of the log finds a message even if it was printed in
// several calls.
void aittest_Sink(const char* p) { aittest_Log() += p; }

// An action that raises a Switch Hit of switch 0x51 the moment it executes.
class aittest_send_action : public AIAction
{
public:
    explicit aittest_send_action(s32 Index) : AIAction(Index) {}
    // The message goes out from inside Execute, not queued by the test. When a link runs this
    // action in the middle of the manager's link pass, matching triggers are set before the
    // remaining links are evaluated, which the test of events raised inside the pass relies on.
    void Execute() override
    {
        obj_message M;
        M.type = MSG_SWITCH_HIT;
        M.guid = 0x51;
        g_AIManager.SendEvent(&M);
    }
};

// An effect object whose finished state the test sets.
class aittest_fx : public fx_object
{
public:
    qbool IsFinished() override { return m_bFinished; }
    qbool m_bFinished = FALSE;
};
object_desc& aittest_FXDesc()
{
    static object_desc s_Desc(FX_OBJECT_TYPE, "AITestFX", obj_CreateInstance<aittest_fx>, 0x1,
                              static_cast<s32>(sizeof(aittest_fx)), FALSE);
    return s_Desc;
}

// Renders an answer as "kind:value", so a comparison catches a wrong kind as well as a wrong
// value: the integer 25 becomes "1:25", an object reference to 0x28 becomes "15:28". A query
// nobody answered keeps kind 0 and takes the default branch, giving the "0:" seen in the case
// table.
std::string aittest_Value(const prop_query& Q)
{
    char Text[PROP_TEXT_SIZE + 32];
    switch (Q.Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM:
        std::snprintf(Text, sizeof(Text), "%d:%d", Q.Kind, Q.Data.Int);
        break;
    case PROP_TYPE_FLOAT:
        std::snprintf(Text, sizeof(Text), "%d:%g", Q.Kind, static_cast<double>(Q.Data.Float));
        break;
    case PROP_TYPE_BOOL:
        // A qbool is an integer type, so any nonzero value is folded to 1 before it is compared as
        // text.
        std::snprintf(Text, sizeof(Text), "%d:%d", Q.Kind, Q.Data.Bool ? 1 : 0);
        break;
    case PROP_TYPE_STRING:
    case PROP_TYPE_ENUM_BY_NAME:
        std::snprintf(Text, sizeof(Text), "%d:%s", Q.Kind, Q.Data.Text);
        break;
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        // Printed in hex without a prefix, the way the table writes its GUIDs. The cast makes the
        // argument match %llx whatever 64-bit type guid is.
        std::snprintf(Text, sizeof(Text), "%d:%llx", Q.Kind, static_cast<unsigned long long>(Q.Data.Guid));
        break;
    default:
        std::snprintf(Text, sizeof(Text), "%d:", Q.Kind);
        break;
    }
    return Text;
}

// Full property path of one trigger: the common base, the trigger's index, a backslash and the
// leaf. With an empty leaf it gives the bare prefix that the listing test strips from each name.
std::string aittest_Path(s32 Index, const std::string& Leaf)
{
    return std::string(AITRIGGER_PATH_BASE) + std::to_string(Index) + "\\" + Leaf;
}

prop_query aittest_Bool(qbool b)
{
    prop_query Q;
    Q.SetBool(b);
    return Q;
}
// The kind is assigned after SetInt so that the caller's choice stands. This is how a test passes
// an integer as PROP_TYPE_ENUM.
prop_query aittest_Int(s32 v, s32 Kind = PROP_TYPE_INT)
{
    prop_query Q;
    Q.SetInt(v);
    Q.Kind = Kind;
    return Q;
}
prop_query aittest_Text(const char* p, s32 Kind = PROP_TYPE_STRING)
{
    prop_query Q;
    Q.SetText(Kind, p);
    return Q;
}
// The kind is assigned last here too, which lets a test offer the same GUID as a plain reference
// or as a reference by attributes and check that a property takes both.
prop_query aittest_Guid(guid g, s32 Kind = PROP_TYPE_OBJECT_REF)
{
    prop_query Q;
    Q.SetGuid(g);
    Q.Kind = Kind;
    return Q;
}

// The AI manager, its creator table, the observer, the debug sink and the coin count are all
// process-wide. SetUp brings them to a known state and TearDown detaches them again, so one test's
// triggers and log text do not leak into the next. Tests that loop over rows must clear the
// manager and the logs themselves, because SetUp runs once per test, not once per row.
class aitriggers_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aittest_Fired().clear();
        aittest_Lines().clear();
        aittest_Log().clear();
        // Cleared before the install so no creator from another test remains. The send action is
        // registered after both, since the clear would remove it.
        aimanager_ClearCreators();
        aitriggers_Install();
        aimanager_SetActionCreator(AITTEST_SEND_ACTION, ai_CreateAction<aittest_send_action>);
        // The observer is passed by address and called later, while the test body steps the
        // manager, so it has to outlive SetUp.
        static const ai_observer s_Observer = {aittest_ObserveLine, aittest_ObserveFired, nullptr, nullptr};
        aimanager_SetObserver(&s_Observer);
        g_AIManager.Clear();
        Scene.StandIn(aittest_FXDesc());
        // Installed last, so text printed during the setup above does not land in the log the
        // tests search.
        q_SetDebugSink(aittest_Sink);
    }
    void TearDown() override
    {
        q_SetDebugSink(nullptr);
        // TearDown runs before the fixture's members are destroyed, so the triggers are gone while
        // Scene and the objects they refer to still exist.
        g_AIManager.Clear();
        aimanager_ClearCreators();
        aimanager_SetObserver(nullptr);
        // The gold tests leave coins in the global inventory, up to 99999 of them. Later tests
        // would otherwise start rich.
        g_WembleInventory.SetItemCount(1, 0.0f);
    }
    // The section written by the level writer and read as the globals object hands it over.
    void Import(const level_ai_desc& D) { aiscene_ImportTables({level_AISection(D)}, m_Dir); }
    // The defaults describe a plain trigger: not sticky, and firing while its condition holds. The
    // case test passes the opposite of both, so that a flag left unread from the record shows up
    // in the listing.
    static level_ai_entry Entry(s32 Index, s32 Type, const std::string& Name, std::vector<level_fixture_field> Keys,
                                bool bStays = false, bool bOnTrue = true)
    {
        return level_AITriggerWith(Index, Type, Name, Keys, bStays, bOnTrue);
    }
    // Triggers and Actions hold indexes into the level description's own lists. An empty action
    // list is valid: the observer still reports the link as fired, which is enough for tests that
    // just count. Without repeats the link fires once and then stays quiet.
    static level_ai_link Link(std::vector<s32> Triggers, std::vector<s32> Actions, bool bRepeats = true)
    {
        level_ai_link L;
        L.Triggers = std::move(Triggers);
        L.Actions = std::move(Actions);
        L.Repeats = bRepeats;
        return L;
    }
    // A running total since the log was last cleared, not a count per step. Expectations after a
    // second batch of steps therefore include the first batch.
    s32 FiredCount(s32 Link) const
    {
        s32 n = 0;
        for (s32 l : aittest_Fired())
            n += l == Link;
        return n;
    }
    // The cast is unchecked: T must be the class of the type written in the record at n, or a base
    // of it. AITrigger fits wherever just the common interface is needed.
    template <class T> T* Trigger(s32 n) { return static_cast<T*>(g_AIManager.GetTrigger(n)->pTrigger); }
    // Goes through the manager, so the message reaches triggers the way it does when an action
    // raises one. For MSG_DAMAGED the arguments are the victim as Guid, the attacker as Guid2 and
    // the pain type as Param.
    static void Send(s32 Type, guid Guid, const char* pName = nullptr, guid Guid2 = 0, s32 Param = 0)
    {
        obj_message M;
        M.type = Type;
        M.guid = Guid;
        M.guid2 = Guid2;
        M.param = Param;
        M.SetName(pName);
        g_AIManager.SendEvent(&M);
    }
    // Creates a volume around At. The volume test puts it 1000 units from the origin, far beyond
    // its dimensions of 100, so a character at the origin is clearly outside and one moved to At
    // is inside.
    volume* Volume(guid g, const vector3& At)
    {
        volume* p = static_cast<volume*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(VOLUME_TYPE_ID, g)));
        p->SetDimensions(At, 100.0f, 100.0f, 100.0f);
        p->Move(At, TRUE);
        return p;
    }

    mind_scene Scene;
    dumkin_test::temp_dir m_Dir;
};

//------------------------------------------------------------------------------ golden records

struct aittest_case
{
    s32 Type;
    std::vector<level_fixture_field> Keys; // the type's own keys (index AITTEST_INDEX)
    // Listed entries before the base's, in order: "<leaf> <kind>/<flags>[<value>,<option>] -> <answer>".
    std::vector<std::string> Listing;
    std::vector<std::string> Unlisted; // "<leaf> -> <answer>" of paths answered but not listed
};

// The short helpers fill the trigger index into the key's name: K("GoldAmount%d", 25) writes the
// key GoldAmount2 with the value 25.
level_fixture_field K(const char* pFormat, s32 v) { return level_AIKeyInt(AITTEST_INDEX, pFormat, v); }
level_fixture_field KF(const char* pFormat, f64 v) { return level_AIKeyFloat(AITTEST_INDEX, pFormat, v); }
level_fixture_field KS(const char* pFormat, const char* p) { return level_AIKeyText(AITTEST_INDEX, pFormat, p); }
level_fixture_field KG(const char* pFormat, u64 g) { return level_AIKeyGuid(AITTEST_INDEX, pFormat, g); }
// For keys with two numbers, the trigger index first and the list entry second:
// KGE("Trigger%dNPC%d", 1, 0x28b) writes Trigger2NPC1.
level_fixture_field KGE(const char* pFormat, s32 Entry, u64 g)
{
    return level_fixture_field(level_AIKeyGuid(AITTEST_INDEX, pFormat, g, Entry));
}
level_fixture_field KE(const char* pFormat, s32 Entry, s32 v) { return level_AIKeyInt(AITTEST_INDEX, pFormat, v, Entry); }

// Reading a row: "Gold Amount 1/0x0 -> 1:25" is the leaf, its listed kind and flags, then the kind
// and value of the answer. The two kinds may differ: type 3 lists its character as kind 16 but
// answers with 15, while type 15 uses 16 for both. Order within a listing matters, since the test
// compares whole vectors.
const std::vector<aittest_case>& aittest_Cases()
{
    // Some rows pin down how a raw value is read. Type 26 has Senses 6, which is 2 + 4, and
    // answers true for sight and hearing but false for smell and loud hearing. Type 5 keeps a
    // RandomPercent of 150 as written, although a property write of 150 is limited to 100. Type 20
    // turns pain type 3 into the name "Stone".
    static const std::vector<aittest_case> s_Cases = {
        {1, {K("GoldAmount%d", 25)}, {"Gold Amount 1/0x0 -> 1:25"}, {}},
        {2, {KS("ConversationName%d", "Mayor Asks")}, {"Conversation Name 13/0x0 -> 13:Mayor Asks"}, {}},
        {3,
         {KG("Volume%d", 0x47), KG("Character%d", 0x28), K("TriggersOnce%d", 1), K("AllNPCs%d", 1)},
         {"Volume 15/0x0[47,1] -> 15:47", "Character 16/0x0[80,1] -> 15:28", "Apply to all NPCs 3/0x0 -> 3:1",
          "Triggers Once Per Enterance 3/0x0 -> 3:1"},
         {}},
        {4, {KG("Chest%d", 0x36)}, {"Chest 15/0x0[36,1] -> 15:36"}, {}},
        {5,
         {KF("CheckTime%d", 2.5), K("RandomPercent%d", 150)},
         {"Secs Between Checks 2/0x0 -> 2:2.5", "Percent Chance 1/0x0 -> 1:150"},
         {}},
        {6, {KG("NPC%d", 0x28), K("AttackType%d", 1)}, {"NPC 15/0x0[28,1] -> 15:28", "Attack Type 12/0x0 -> 12:1"}, {}},
        {7,
         {K("NPCCount%d", 2), KGE("Trigger%dNPC%d", 0, 0x28a), KGE("Trigger%dNPC%d", 1, 0x28b), K("ExitState%d", 1),
          K("EnterState%d", 3)},
         {"NPC Count 1/0x0 -> 1:2", "NPC 0 15/0x0[28,1] -> 15:28a", "NPC 1 15/0x0[28,1] -> 15:28b",
          "Exit State 12/0x0 -> 12:1", "Enter State 12/0x0 -> 12:3"},
         {}},
        {8,
         {KG("NPC%d", 0x28), KS("ActionName%d", "Roar")},
         {"NPC 15/0x0[28,1] -> 15:28", "Action Name 13/0x0 -> 13:Roar"},
         {"Character -> 0:", "Animation Name -> 0:"}},
        {9,
         {KS("Item%d", "Hammer"), K("Amount%d", 2)},
         {"Item 13/0x2 -> 13:Hammer", "Amount(Equal or greater than) 1/0x2 -> 1:2"},
         {}},
        {10, {KS("ConversationName%d", "Mayor Thanks")}, {"Conversation Name 13/0x0 -> 13:Mayor Thanks"}, {}},
        {11, {K("NPCCount%d", 1), KGE("Trigger%dNPC%d", 0, 0x28)}, {"NPC Count 1/0x0 -> 1:1", "NPC 0 15/0x0[28,1] -> 15:28"}, {}},
        {12, {KG("Web%d", 0x43)}, {"Web 15/0x0[43,1] -> 15:43"}, {}},
        {13, {KG("NPC%d", 0x28), KS("GoalList%d", "Patrol")}, {}, {"NPC -> 15:28", "GoalList -> 13:Patrol"}},
        {14,
         {KG("Switch%d", 0x51), K("SwitchValue%d", 0)},
         {"Switch 15/0x0[51,1] -> 15:51", "Switch Value 3/0x0 -> 3:0"},
         {"Switch Toggle -> 0:"}},
        {15,
         {KG("Character%d", 0x28), KS("AnimationName%d", "Walk")},
         {"Character 16/0x0[80,1] -> 16:28", "Animation Name 13/0x0 -> 13:Walk"},
         {"NPC -> 0:", "Action Name -> 0:"}},
        {16,
         {K("And%d", 0), K("Count%d", 2), KGE("Trigger%dNPC%d", 0, 0x28a), KE("Trigger%dState%d", 0, 3),
          KGE("Trigger%dNPC%d", 1, 0x28b), KE("Trigger%dState%d", 1, 1)},
         {"And/Or (TRUE = And) 3/0x0 -> 3:0", "NPCState Count 1/0x0 -> 1:2", "NPCState 0 5/0x15 -> 0:",
          "NPCState 0\\NPC 15/0x0[28,1] -> 15:28a", "NPCState 0\\State 12/0x0 -> 12:3", "NPCState 1 5/0x15 -> 0:",
          "NPCState 1\\NPC 15/0x0[28,1] -> 15:28b", "NPCState 1\\State 12/0x0 -> 12:1"},
         {}},
        {17,
         {KG("NPC%d", 0x28), KS("GoalListName%d", "Hunt")},
         {"NPC 15/0x0[28,1] -> 15:28", "GoalList Name 13/0x0 -> 13:Hunt"},
         {}},
        {18,
         {KG("Trigger%d", 0x53), K("TriggerToggle%d", 0)},
         {"Trigger 15/0x0[53,1] -> 15:53", "Trigger Toggle 3/0x0 -> 3:0"},
         {}},
        {19,
         {KG("Cinema%d", 0x17), K("TriggerOnce%d", 1)},
         {"Cinema 15/0x0[17,0] -> 15:17", "TriggerOnce 3/0x0 -> 3:1"},
         {}},
        {20,
         {KG("Damager%d", 0x28a), KG("Damaged%d", 0x28b), K("PainType%d", 3)},
         {"Damager 16/0x0[80,1] -> 16:28a", "Damaged 16/0x0[80,1] -> 16:28b", "PainType 13/0x0 -> 13:Stone"},
         {}},
        {21, {KG("Cinema%d", 0x17)}, {"Cinema 15/0x0[17,0] -> 15:17"}, {}},
        {22, {}, {}, {}},
        {23, {KG("Switch%d", 0x51)}, {"Switch 15/0x0[51,1] -> 15:51"}, {}},
        {24,
         {KS("QuestName%d", "Q_01_FIND_THE_HAMMER")},
         {"Quest Name 13/0x0 -> 13:Q_01_FIND_THE_HAMMER"},
         {}},
        {25,
         {KG("Volume%d", 0x47), KG("Object%d", 0x34)},
         {"WorldObject Type 12/0x10 -> *", "WorldObject 15/0x0 -> 15:34", "Volume 15/0x0[47,1] -> 15:47"},
         {}},
        {26,
         {KG("NPCSensing%d", 0x28a), KG("CharacterSensed%d", 0x28b), K("Senses%d", 6)},
         {"NPC Sensing 15/0x0[28,1] -> 15:28a", "Character Sensed 16/0x0[80,1] -> 16:28b", "Smell 3/0x0 -> 3:0",
          "Sight 3/0x0 -> 3:1", "Hearing 3/0x0 -> 3:1", "Loud Hearing 3/0x0 -> 3:0"},
         {}},
        {27, {KG("FXObject%d", 0x45)}, {"FXObject 15/0x0[45,1] -> 15:45"}, {}},
        {28, {KG("FXObject%d", 0x45)}, {"FXObject 15/0x0[45,1] -> 15:45"}, {}},
        {29,
         {KG("RigidInstance%d", 0x5), K("Animation%d", 2)},
         {"Rigid Instance 15/0x2[5,3] -> 15:5", "Animation Index 1/0x2 -> 1:2"},
         {}},
        {30,
         {KG("RigidInstance%d", 0x5), K("Animation%d", 2)},
         {"Rigid Instance 15/0x2[5,3] -> 15:5", "Animation Index 1/0x2 -> 1:2"},
         {}},
        {31, {KG("Item%d", 0x34)}, {"Item 15/0x0[34,1] -> 15:34"}, {}},
        {32, {KG("Vine%d", 0x13)}, {"Vine 15/0x0[13,1] -> 15:13"}, {}},
        {33, {}, {}, {}},
        {34,
         {KG("RigidInstance%d", 0x5), K("Animation%d", 2)},
         {"Rigid Instance 15/0x2[5,3] -> 15:5", "Animation Index 1/0x2 -> 1:2"},
         {}},
    };
    return s_Cases;
}

// The type ids and attribute masks above are written in decimal, GUIDs in hex.
std::string aittest_Entry(const prop_enum_entry& E, const std::string& Leaf, const std::string& Answer)
{
    char Text[PROP_NAME_SIZE + 64];
    // Value and Option are printed just for the two object reference kinds, where they are the
    // picker's filter. Other kinds are written without brackets, and the rows in the table follow
    // the same form.
    if (E.Kind == PROP_TYPE_OBJECT_REF || E.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
        std::snprintf(Text, sizeof(Text), "%s %d/0x%x[%u,%u]", Leaf.c_str(), E.Kind, E.Flags, E.Value, E.Option);
    else
        std::snprintf(Text, sizeof(Text), "%s %d/0x%x", Leaf.c_str(), E.Kind, E.Flags);
    return std::string(Text) + " -> " + Answer;
}

// Each case goes through four stages: its keys are checked against the tools' key list in both
// directions, the record is imported, the listing is compared entry by entry with the answers, and
// last the unlisted paths and the saved-only listing are checked. A new trigger type needs a row
// in the table and a new count here.
TEST_F(aitriggers_test, EveryTypeReadsItsRecordAnswersEachPathAndListsInOrder)
{
    ASSERT_EQ(aittest_Cases().size(), 34u);
    for (const aittest_case& C : aittest_Cases())
    {
        SCOPED_TRACE("type " + std::to_string(C.Type) + " " + aimanager_TriggerTypeName(C.Type));
        // The tools' list of the type's keys is the record's: each key read, each plain key present.
        std::vector<std::string> Names;
        for (const level_fixture_field& F : C.Keys)
        {
            // A fixture field's text is the key name, a colon and a type letter. The last colon is
            // the separator, and the letter after it is checked along with the name, so a key of
            // the right name but the wrong type fails.
            const size_t Colon = F.Text.rfind(':');
            std::string Why;
            EXPECT_TRUE(level_AITriggerReadsKey(C.Type, AITTEST_INDEX, F.Text.substr(0, Colon), F.Text[Colon + 1], Why))
                << F.Text << ": " << Why;
            Names.push_back(F.Text.substr(0, Colon));
        }
        for (const level_ai_key& Key : level_AITriggerKeys(C.Type))
        {
            char Name[96];
            // The trailing 0 is the entry number for list keys such as Trigger%dNPC%d. Formats
            // with a single number ignore the surplus argument, so one call serves both, and a
            // list type's row must contain entry 0.
            std::snprintf(Name, sizeof(Name), Key.pFormat, AITTEST_INDEX, 0);
            // These two keys belong to the base class. Entry adds them to the record from its
            // arguments, so they never appear among a row's own keys and are exempt.
            const bool bBase = std::string(Key.pFormat).find("StaysTrue") == 0 ||
                               std::string(Key.pFormat).find("TriggeredOnTrue") == 0;
            EXPECT_TRUE(bBase || std::find(Names.begin(), Names.end(), Name) != Names.end()) << Name;
        }
        g_AIManager.Clear();
        level_ai_desc D;
        // Type 0 has no class behind it, as CreateTrigger answers NULL for it. The two fillers
        // just move the case to index 2, so a reader that ignored the index in the key names would
        // find nothing.
        D.Triggers = {level_AITrigger(0, 0, "None0"), level_AITrigger(1, 0, "None1"),
                      Entry(AITTEST_INDEX, C.Type, "Golden", C.Keys, true, false)};
        Import(D);
        AITrigger* pT = Trigger<AITrigger>(AITTEST_INDEX);
        ASSERT_NE(pT, nullptr);
        EXPECT_EQ(pT->GetIndex(), AITTEST_INDEX);

        prop_enum List;
        pT->EnumerateProperties(List);
        // A type's own entries come first and the base's three follow. The last two answers, 1 and
        // 0, are the flags passed to Entry in reverse of their defaults.
        std::vector<std::string> Expected = C.Listing;
        for (const char* p : {"IsTriggered 3/0x38 -> 3:0", "Stays True Once Triggered 3/0x2 -> 3:1",
                              "Triggers On Value 3/0x2 -> 3:0"})
            Expected.push_back(p);
        std::vector<std::string> Got;
        const std::string Prefix = aittest_Path(AITTEST_INDEX, "");
        for (s32 i = 0; i < List.GetCount(); i++)
        {
            const std::string Name = List[i].Name;
            // rfind with position 0 is a starts-with test. It is an assertion because the leaf is
            // cut off at the prefix's length just below.
            ASSERT_EQ(Name.rfind(Prefix, 0), 0u) << Name;
            prop_query Q;
            pT->GetProperty(&Q, Name.c_str());
            const size_t e = Got.size();
            // A row ending in "*" accepts any answer, yet its leaf, kind and flags are still
            // compared. The check on e keeps a listing longer than the table from reading past
            // Expected; the surplus entries still go into Got and show in the failure.
            const bool bWild = e < Expected.size() && Expected[e].size() > 1 &&
                               Expected[e].compare(Expected[e].size() - 1, 1, "*") == 0;
            std::string Entry = aittest_Entry(List[i], Name.substr(Prefix.size()), bWild ? "*" : aittest_Value(Q));
            // A row written without its picker's filter (it follows a class-wide choice) is compared without it.
            if (e < Expected.size() && Expected[e].find('[') == std::string::npos && Entry.find('[') != std::string::npos)
                Entry.erase(Entry.find('['), Entry.find(']') - Entry.find('[') + 1);
            Got.push_back(Entry);
        }
        EXPECT_EQ(Got, Expected);
        for (const std::string& U : C.Unlisted)
        {
            const std::string Leaf = U.substr(0, U.find(" -> "));
            prop_query Q;
            pT->GetProperty(&Q, aittest_Path(AITTEST_INDEX, Leaf).c_str());
            EXPECT_EQ(Leaf + " -> " + aittest_Value(Q), U);
        }

        // The save state's pass lists the triggered flag alone.
        prop_enum Saved;
        // This switch is global and affects each listing made while it is on. It is turned off
        // again before the assertion, which would leave the test on failure and hand the switch to
        // later tests.
        prop_SetSavedOnly(TRUE);
        pT->EnumerateProperties(Saved);
        prop_SetSavedOnly(FALSE);
        ASSERT_EQ(Saved.GetCount(), 1);
        EXPECT_EQ(std::string(Saved[0].Name), aittest_Path(AITTEST_INDEX, "IsTriggered"));
    }
}

TEST_F(aitriggers_test, NewTriggersStartFromTheirDefaultsAndKnowWhenTheirDataIsValid)
{
    // Each row names the one setting that takes a newly created trigger from invalid to valid
    // data. Rows without a leaf are types that need no setting and are valid as created.
    struct row
    {
        s32 Type;
        const char* pLeaf; // the setting that makes the data valid
        prop_query Query;
    };
    // Types 11 and 16 hold lists that start empty. Their plain "NPC" path is the single-entry
    // form, which gives the list its first entry, so one write is enough to make the data valid.
    const row Rows[] = {
        {1, "Gold Amount", aittest_Int(3)},
        {2, "Conversation Name", aittest_Text("Mayor Asks")},
        {3, "Volume", aittest_Guid(0x47)},
        {5, "Percent Chance", aittest_Int(40)},
        {9, "Item", aittest_Text("Hammer", PROP_TYPE_ENUM_BY_NAME)},
        {11, "NPC", aittest_Guid(0x28)},
        {16, "NPC", aittest_Guid(0x28)},
        {20, "Damaged", aittest_Guid(0x28)},
        {24, "Quest Name", aittest_Text("Q_01_FIND_THE_HAMMER")},
        {33, nullptr, prop_query()},
        {22, nullptr, prop_query()},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        // A trigger made this way is not entered in the manager's table. The caller owns it, hence
        // the delete at the end of the loop.
        AITrigger* p = g_AIManager.CreateTrigger(R.Type, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetFlags(), AITRIGGER_TRIGGERED_ON_TRUE);
        if (R.pLeaf)
        {
            EXPECT_FALSE(p->ValidData());
            EXPECT_TRUE(p->SetProperty(aittest_Path(0, R.pLeaf).c_str(), R.Query));
        }
        EXPECT_TRUE(p->ValidData());
        delete p;
    }
    // Character_Enters_Volume watches the player, Character Damages Character waits for his sword.
    TriggerCharacterEntersVolume Enters(0);
    EXPECT_EQ(Enters.m_CharacterGuid, 0xABCABCABCABCABC0ull);
    TriggerCharacterDamagesCharacter Damages(0);
    EXPECT_EQ(Damages.m_Damager, 0xABCABCABCABCABC0ull);
    prop_query Q;
    Damages.GetProperty(&Q, aittest_Path(0, "PainType").c_str());
    EXPECT_STREQ(Q.Data.Text, "Glinder");
    // Valid types run from 1 to 34. Both neighbours of that range answer NULL instead of a base
    // trigger.
    EXPECT_EQ(g_AIManager.CreateTrigger(35, 0), nullptr);
    EXPECT_EQ(g_AIManager.CreateTrigger(0, 0), nullptr);
}

TEST_F(aitriggers_test, EachTypeIsOfferedOnlyTheMessagesItCanTake)
{
    // The message each event type listens for; the polled types take none.
    const s32 Listens[35] = {0, 0, 5, 0, 0, 0, 8, 9, 10, 0, 4, 0, 0, 15, 0, 0, 0, 16, 0, 27, 8, 18, 19, 20, 21, 0, 0,
                             22, 0, 23, 24, 25, 26, 0, 0};
    // The table is indexed by type and 0 marks a polled type. Types 6 and 20 share message 8, the
    // damage message, which is why a single blow can set a trigger of each in the damage test.
    for (s32 Type = 1; Type < 35; Type++)
    {
        SCOPED_TRACE(Type);
        AITrigger* p = g_AIManager.CreateTrigger(Type, 0);
        ASSERT_NE(p, nullptr);
        for (s32 m = 0; m < 30; m++)
        {
            EXPECT_EQ(p->TakesEvent(m) != FALSE, Listens[Type] != 0 && m == Listens[Type]) << m;
            // Whatever it is not offered it would not have taken.
            obj_message M;
            M.type = m;
            // OnEvent is reached just when TakesEvent said no, and must then refuse as well. The
            // two answers have to agree, or skipping a trigger on the strength of TakesEvent would
            // lose messages.
            EXPECT_TRUE(p->TakesEvent(m) || !p->OnEvent(M)) << m;
        }
        delete p;
    }
}

TEST_F(aitriggers_test, PropertyWritesTakeOnlyTheirKindsAndAliasesAreWriteOnly)
{
    // The trigger is built with index 3, so its paths must carry a 3. The write to index 4 further
    // down is refused although its leaf and kind are right.
    TriggerSwitchIsOn Switch(3);
    EXPECT_FALSE(Switch.SetProperty(aittest_Path(3, "Stays True Once Triggered").c_str(), aittest_Int(1)));
    EXPECT_EQ(Switch.GetFlags() & AITRIGGER_STAYS_TRUE, 0u);
    EXPECT_TRUE(Switch.SetProperty(aittest_Path(3, "Stays True Once Triggered").c_str(), aittest_Bool(TRUE)));
    EXPECT_TRUE(Switch.GetFlags() & AITRIGGER_STAYS_TRUE);
    // "Switch Toggle" is a second name for the switch value that works for writing. Reading it
    // gives no answer, as the unlisted column of type 14 in the case table shows.
    EXPECT_TRUE(Switch.SetProperty(aittest_Path(3, "Switch Toggle").c_str(), aittest_Bool(FALSE)));
    EXPECT_FALSE(Switch.m_SwitchValue);
    EXPECT_FALSE(Switch.SetProperty(aittest_Path(3, "Switch").c_str(), aittest_Int(0x51)));
    EXPECT_TRUE(Switch.SetProperty(aittest_Path(3, "Switch").c_str(), aittest_Guid(0x51, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    EXPECT_EQ(Switch.m_SwitchGuid, 0x51u);
    EXPECT_FALSE(Switch.SetProperty(aittest_Path(4, "Switch").c_str(), aittest_Guid(0x52))) << "another trigger's path";

    TriggerNPCBeginsAction Action(0);
    EXPECT_TRUE(Action.SetProperty(aittest_Path(0, "Character").c_str(), aittest_Guid(0x28)));
    EXPECT_TRUE(Action.SetProperty(aittest_Path(0, "Animation Name").c_str(), aittest_Text("Roar")));
    EXPECT_EQ(Action.m_NPCGuid, 0x28u);
    EXPECT_STREQ(Action.m_ActionName.Get(), "Roar");

    // The timer's percent is clamped when written, its interval refuses an integer.
    TriggerTimedRandom Timer(0);
    // Each pair is the percentage written and the one stored: 150 becomes 100, -5 becomes 0 and 60
    // stays. The write still reports success when it limits the value.
    for (const std::pair<s32, s32>& P : {std::pair<s32, s32>{150, 100}, {-5, 0}, {60, 60}})
    {
        EXPECT_TRUE(Timer.SetProperty(aittest_Path(0, "Percent Chance").c_str(), aittest_Int(P.first)));
        EXPECT_EQ(Timer.m_RandomPercent, P.second);
    }
    EXPECT_FALSE(Timer.SetProperty(aittest_Path(0, "Secs Between Checks").c_str(), aittest_Int(2)));

    // Pain types by name: an unknown name is every type.
    TriggerCharacterDamagesCharacter Damages(0);
    EXPECT_TRUE(Damages.SetProperty(aittest_Path(0, "PainType").c_str(), aittest_Text("Stone", PROP_TYPE_ENUM_BY_NAME)));
    EXPECT_EQ(Damages.m_PainType, 3);
    // The type is 3 from the line before, so the 0 shows that an unknown name replaces the old
    // choice instead of leaving it.
    EXPECT_TRUE(Damages.SetProperty(aittest_Path(0, "PainType").c_str(), aittest_Text("Axe")));
    EXPECT_EQ(Damages.m_PainType, 0);

    // Senses: one bit per boolean.
    TriggerNPCCanSenseCharacter Sense(0);
    // Sight is switched on, then loud hearing, then sight off again. The final mask of 8 is loud
    // hearing alone, so clearing one sense leaves the other's bit in place.
    EXPECT_TRUE(Sense.SetProperty(aittest_Path(0, "Sight").c_str(), aittest_Bool(TRUE)));
    EXPECT_TRUE(Sense.SetProperty(aittest_Path(0, "Loud Hearing").c_str(), aittest_Bool(TRUE)));
    EXPECT_TRUE(Sense.SetProperty(aittest_Path(0, "Sight").c_str(), aittest_Bool(FALSE)));
    EXPECT_EQ(Sense.m_Senses, 8u);
}

TEST_F(aitriggers_test, ListCountsAreBoundedAndRepairedWithOneLineEach)
{
    struct row
    {
        const char* pName;
        s32 Type;
        std::vector<level_fixture_field> Keys;
        // Entries is the list length after the repair and Lines the number of log lines about it.
        // A count that matches its keys, or no count at all, must stay silent.
        s32 Entries;
        s32 Lines;
    };
    // The 70 keys are deliberately more than the limit of 64. The list is then cut by
    // AITRIGGER_MAX_LIST and not because the record ran out of entries.
    std::vector<level_fixture_field> Many = {K("NPCCount%d", 100000)};
    for (s32 i = 0; i < 70; i++)
        Many.push_back(KGE("Trigger%dNPC%d", i, 0x1000 + static_cast<u64>(i)));
    std::vector<level_fixture_field> ManyStates = {K("Count%d", 1000)};
    for (s32 i = 0; i < 70; i++)
        ManyStates.push_back(KGE("Trigger%dNPC%d", i, 0x1000 + static_cast<u64>(i)));
    // The row "beyond the keys" claims 5 entries but has keys for 0 and 2 only. The list ends
    // after the highest key found, giving 3 entries, and the gap at 1 keeps its place so that
    // entry 2 does not change its number.
    const row Rows[] = {
        {"negative", 11, {K("NPCCount%d", -4), KGE("Trigger%dNPC%d", 0, 0x28)}, 0, 1},
        {"beyond the keys", 7, {K("NPCCount%d", 5), KGE("Trigger%dNPC%d", 0, 0x28), KGE("Trigger%dNPC%d", 2, 0x29)}, 3, 1},
        {"beyond 64", 11, Many, AITRIGGER_MAX_LIST, 1},
        {"states beyond 64", 16, ManyStates, AITRIGGER_MAX_LIST, 1},
        {"states negative", 16, {K("Count%d", -1)}, 0, 1},
        {"missing", 16, {}, 0, 0},
        {"exact", 7, {K("NPCCount%d", 1), KGE("Trigger%dNPC%d", 0, 0x28)}, 1, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        g_AIManager.Clear();
        aittest_Log().clear();
        level_ai_desc D;
        D.Triggers = {level_AITrigger(0, 0, "N0"), level_AITrigger(1, 0, "N1"), Entry(AITTEST_INDEX, R.Type, "List", R.Keys)};
        Import(D);
        AITrigger* p = Trigger<AITrigger>(AITTEST_INDEX);
        // Types 7 and 11 share the list base class, while type 16 keeps pairs of NPC and state in
        // a class of its own. The cast has to follow the type of the row.
        const s32 n = R.Type == 16 ? static_cast<TriggerNPCInState*>(p)->m_Entries.GetCount()
                                   : static_cast<TriggerNPCList*>(p)->m_NPCs.GetCount();
        EXPECT_EQ(n, R.Entries);
        s32 Lines = 0;
        // Counts occurrences: each round finds the next match and At++ steps past its first
        // character, so the same line is not found twice. The "2" is AITTEST_INDEX.
        for (size_t At = 0; (At = aittest_Log().find("AITrigger::ReadSettings: trigger 2:", At)) != std::string::npos; At++)
            Lines++;
        EXPECT_EQ(Lines, R.Lines) << aittest_Log();
    }
    // The property writes are bounded alike.
    TriggerNPCDies Dies(0);
    EXPECT_TRUE(Dies.SetProperty(aittest_Path(0, "NPC Count").c_str(), aittest_Int(1 << 30)));
    EXPECT_EQ(Dies.m_NPCs.GetCount(), AITRIGGER_MAX_LIST);
    EXPECT_TRUE(Dies.SetProperty(aittest_Path(0, "NPC Count").c_str(), aittest_Int(3)));
    EXPECT_EQ(Dies.m_NPCs.GetCount(), 3);
    EXPECT_FALSE(Dies.ValidData()) << "three empty entries";
    EXPECT_FALSE(Dies.SetProperty(aittest_Path(0, "NPC 3").c_str(), aittest_Guid(1))) << "past the list";
    TriggerNPCInState InState(0);
    EXPECT_TRUE(InState.SetProperty(aittest_Path(0, "NPCState Count").c_str(), aittest_Int(2)));
    // A negative count empties the list, here from 2 entries to 0, and the write still reports
    // success. The single-entry write that follows thus starts from an empty list.
    EXPECT_TRUE(InState.SetProperty(aittest_Path(0, "NPCState Count").c_str(), aittest_Int(-3)));
    EXPECT_EQ(InState.m_Entries.GetCount(), 0);
    EXPECT_TRUE(InState.SetProperty(aittest_Path(0, "State").c_str(), aittest_Int(2, PROP_TYPE_ENUM)));
    ASSERT_EQ(InState.m_Entries.GetCount(), 1) << "the single-entry form makes entry 0";
    EXPECT_EQ(InState.m_Entries[0]->State, 2);
}

//------------------------------------------------------------------------------ the base through links

TEST_F(aitriggers_test, NegatedTriggersFireWhileTheConditionFailsAndStickyOnesOnlyUntilFirstSeen)
{
    // Gold 5 wanted: link 0 negated, link 1 negated and sticky.
    level_ai_desc D;
    // The last two arguments are sticky and fires-on-true. Both triggers want 5 coins and are
    // negated; they differ only in the sticky flag.
    D.Triggers = {Entry(0, 1, "NotRich", {level_AIKeyInt(0, "GoldAmount%d", 5)}, false, false),
                  Entry(1, 1, "NotRichYet", {level_AIKeyInt(1, "GoldAmount%d", 5)}, true, false)};
    D.Actions = {level_AIAction(0, AITTEST_SEND_ACTION, "A0"), level_AIAction(1, AITTEST_SEND_ACTION, "A1")};
    D.Links = {Link({0}, {0}), Link({1}, {1})};
    Import(D);
    g_WembleInventory.SetItemRange(1, 0.0f, 1000.0f);
    g_WembleInventory.SetItemCount(1, 0.0f);
    for (s32 i = 0; i < 3; i++)
        g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    // With no coins the condition fails, so each negated trigger fires its repeating link in each
    // of the three steps.
    EXPECT_EQ(FiredCount(0), 3);
    EXPECT_EQ(FiredCount(1), 3);
    // 5.9 coins satisfy the 5 wanted, so neither link fires in these steps. The sticky trigger now
    // remembers that its condition held.
    g_WembleInventory.SetItemCount(1, 5.9f);
    for (s32 i = 0; i < 3; i++)
        g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    // 4.9 is not rounded up to 5, so the condition fails again. Link 0 adds three firings to reach
    // 6, while link 1 stays at 3 because its trigger still counts as satisfied.
    g_WembleInventory.SetItemCount(1, 4.9f);
    for (s32 i = 0; i < 3; i++)
        g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(0), 6) << "fires again once the coins drop below 5";
    EXPECT_EQ(FiredCount(1), 3) << "sticky: seen once, never again";
    // Reset drops the remembered flag. The count is still 4.9, so the negated condition holds at
    // once and link 1 fires a fourth time.
    Trigger<AITrigger>(1)->Reset();
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(1), 4) << "until a reset";
}

// A gold amount from the level data is stored as written, and the editor's
// property gives it back: one past the 99999 the coin counter holds is said
// with a line and its link never fires, however many coins he gathers; a
// negative one is said too and holds as 0 does.
TEST_F(aitriggers_test, GoldAmountPastTheCoinCounterIsKeptAndNeverFires)
{
    // The least integer is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal before the minus is applied.
    const struct
    {
        const char* pName;
        s32 Written;
        s32 Stored;
        const char* pLine; // NULL: quiet
        s32 Fired;         // of three steps with the counter full
    } Rows[] = {
        {"the counter's most", 99999, 99999, nullptr, 3},
        {"one past it", 100000, 100000, "GoldAmount0 100000 is past the 99999 its counter reaches; kept as written", 0},
        {"the largest integer", 2147483647, 2147483647,
         "GoldAmount0 2147483647 is past the 99999 its counter reaches; kept as written", 0},
        {"negative", -3, -3, "GoldAmount0 -3 is below 0; kept as written, it holds as 0 does", 3},
        {"the least integer", -2147483647 - 1, -2147483647 - 1,
         "GoldAmount0 -2147483648 is below 0; kept as written, it holds as 0 does", 3},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        g_AIManager.Clear();
        aittest_Fired().clear();
        aittest_Log().clear();
        level_ai_desc D;
        D.Triggers = {Entry(0, 1, "Rich", {level_AIKeyInt(0, "GoldAmount%d", R.Written)})};
        D.Actions = {level_AIAction(0, AITTEST_SEND_ACTION, "A0")};
        D.Links = {Link({0}, {0})};
        Import(D);
        EXPECT_EQ(Trigger<TriggerGoldAmount>(0)->m_GoldAmount, R.Stored);
        prop_query Q;
        Trigger<TriggerGoldAmount>(0)->GetProperty(&Q, aittest_Path(0, "Gold Amount").c_str());
        EXPECT_EQ(aittest_Value(Q), aittest_Value(aittest_Int(R.Stored)));
        // For a quiet row this searches for an empty text, which is always found. The next check
        // does the work there: it demands that the key's name appears in the log exactly when a
        // line is expected.
        EXPECT_NE(aittest_Log().find(R.pLine ? R.pLine : ""), std::string::npos) << aittest_Log();
        EXPECT_EQ(aittest_Log().find("GoldAmount0") != std::string::npos, R.pLine != nullptr) << aittest_Log();
        // The range is opened well above 99999 so that the full counter is stored as given. An
        // amount of 99999 is then met in all three steps, and 100000 in none.
        g_WembleInventory.SetItemRange(1, 0.0f, 1.0e6f);
        g_WembleInventory.SetItemCount(1, 99999.0f);
        for (s32 i = 0; i < 3; i++)
            g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
        EXPECT_EQ(FiredCount(0), R.Fired);
    }
}

TEST_F(aitriggers_test, AnEventIsSeenByTheNextPassOnlyAndOneRaisedInsideThePassReachesLaterLinksOnly)
{
    // Link 0 and link 2 wait for switch 0x51; link 1 (always) raises it in the pass.
    level_ai_desc D;
    D.Triggers = {Entry(0, 23, "HitA", {level_AIKeyGuid(0, "Switch%d", 0x51)}),
                  Entry(1, 1, "Always", {level_AIKeyInt(1, "GoldAmount%d", 0)}),
                  Entry(2, 23, "HitB", {level_AIKeyGuid(2, "Switch%d", 0x51)}),
                  Entry(3, 23, "Sticky", {level_AIKeyGuid(3, "Switch%d", 0x52)}, true)};
    D.Actions = {level_AIAction(0, AITTEST_SEND_ACTION, "Nothing"),
                 level_AIAction(1, AITTEST_SEND_ACTION, "Raise", 0.0, true)};
    // Links are evaluated in this order, so link 1 raises the event after link 0 was looked at and
    // before link 2. It does not repeat: its trigger wants 0 coins and holds in each step, so a
    // repeating link would raise the event again and spoil the later counts.
    D.Links = {Link({0}, {}), Link({1}, {1}, false), Link({2}, {}), Link({3}, {})};
    Import(D);
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(0), 0) << "evaluated before the event";
    EXPECT_EQ(FiredCount(2), 1) << "evaluated after it";
    // The trigger pass comes after the link pass and clears flags that are not sticky. An event
    // raised in between is therefore lost to links that were already evaluated.
    EXPECT_FALSE(Trigger<AITrigger>(0)->IsSet()) << "the trigger pass cleared it";
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(0), 0) << "never seen";

    // Between steps: seen in the next step, then cleared.
    Send(MSG_SWITCH_HIT, 0x51);
    Send(MSG_SWITCH_HIT, 0x52);
    // In the first of these steps links 0, 2 and 3 see their events. In the second just link 3
    // fires again, because its trigger is sticky. Link 2 reaches 2 by adding this to its firing in
    // the very first step.
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(0), 1);
    EXPECT_EQ(FiredCount(2), 2);
    EXPECT_EQ(FiredCount(3), 2) << "StaysTrue keeps it";
    EXPECT_EQ(std::count(aittest_Lines().begin(), aittest_Lines().end(), "AITrigger: HitA triggered (Link#0)\n"), 1);
}

TEST_F(aitriggers_test, ATimedRandomInTwoLinksAdvancesTwiceAStep)
{
    level_ai_desc D;
    D.Triggers = {Entry(0, 5, "Twice", {level_AIKeyFloat(0, "CheckTime%d", 0.05), level_AIKeyInt(0, "RandomPercent%d", 100)}),
                  Entry(1, 5, "Once", {level_AIKeyFloat(1, "CheckTime%d", 0.05), level_AIKeyInt(1, "RandomPercent%d", 100)})};
    // Trigger 0 is asked by links 0 and 1, trigger 1 by link 2 alone. Each ask adds the step's
    // 0.033 seconds, so trigger 0 reaches about 0.067 within one step and passes its 0.05, while
    // trigger 1 needs two steps for the same. With 100 percent the random draw cannot fail.
    D.Links = {Link({0}, {}), Link({0}, {}), Link({1}, {})};
    Import(D);
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(1), 1) << "the second ask of the step reached the interval";
    EXPECT_EQ(FiredCount(0), 0);
    EXPECT_EQ(FiredCount(2), 0) << "one ask a step: not yet";
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(FiredCount(2), 1);
    // Never with 0 percent.
    TriggerTimedRandom Never(0);
    // A fixed seed makes the 50 draws the same in each run. The trigger is left at the percentage
    // it is created with.
    q_srand(2);
    for (s32 i = 0; i < 50; i++)
        EXPECT_FALSE(Never.IsTriggered(1.0f));
}

//------------------------------------------------------------------------------ the kinds

TEST_F(aitriggers_test, DamageMessagesMatchVictimAttackerAndPainType)
{
    level_ai_desc D;
    // The first record has no PainType key and keeps the default, so a stone does not set it. The
    // second writes 0, which matches each pain type.
    D.Triggers = {Entry(0, 20, "SwordHit", {level_AIKeyGuid(0, "Damaged%d", 0x28b), level_AIKeyGuid(0, "Damager%d", 0x28a)}),
                  Entry(1, 20, "AnyHit", {level_AIKeyGuid(1, "Damaged%d", 0x28b), level_AIKeyGuid(1, "Damager%d", 0x28a),
                                          level_AIKeyInt(1, "PainType%d", 0)}),
                  Entry(2, 6, "Ranged", {level_AIKeyGuid(2, "NPC%d", 0x28b), level_AIKeyInt(2, "AttackType%d", 0)}),
                  Entry(3, 6, "Melee", {level_AIKeyGuid(3, "NPC%d", 0x28b), level_AIKeyInt(3, "AttackType%d", 1)})};
    Import(D);
    auto Set = [this](s32 n) { return Trigger<AITrigger>(n)->IsSet() != FALSE; };
    // A stone: not the sword, but every pain type and "Ranged".
    Send(MSG_DAMAGED, 0x28b, nullptr, 0x28a, 3);
    EXPECT_FALSE(Set(0));
    EXPECT_TRUE(Set(1));
    EXPECT_TRUE(Set(2));
    EXPECT_FALSE(Set(3));
    // OnEvent tells whether the message was for this trigger's NPC, not whether it set the flag.
    // Trigger 3 takes the stone and remains unset, so the return value must not be read as
    // "triggered".
    EXPECT_TRUE(Trigger<AITrigger>(3)->OnEvent([] {
        obj_message M;
        M.type = MSG_DAMAGED;
        M.guid = 0x28b;
        M.param = 3;
        return M;
    }())) << "a melee NPC_Hit still takes its NPC's stone";
    // Stepping the manager clears the flags set above, as none of these triggers is sticky.
    // Without it the next expectations would see the stone's results.
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    // The sword: one message sets both kinds.
    Send(MSG_DAMAGED, 0x28b, nullptr, 0x28a, 1);
    EXPECT_TRUE(Set(0));
    EXPECT_TRUE(Set(3));
    g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    // Swapped GUIDs: no match.
    Send(MSG_DAMAGED, 0x28a, nullptr, 0x28b, 1);
    EXPECT_FALSE(Set(0));
    EXPECT_FALSE(Set(1));
}

TEST_F(aitriggers_test, CinemaActionsMatchTheTriggerNameExactlyAndOtherNamesMatchTheirMessages)
{
    level_ai_desc D;
    // Type 22 has no keys: the message's name is compared with the trigger's own name. Two
    // triggers may share a name and one message then sets both, while a spelling in another case
    // is left alone.
    D.Triggers = {Entry(0, 22, "OpeningDone", {}), Entry(1, 22, "OpeningDone", {}), Entry(2, 22, "openingdone", {}),
                  Entry(3, 2, "Talked", {level_AIKeyText(3, "ConversationName%d", "Mayor Asks")}),
                  Entry(4, 24, "Quest", {level_AIKeyText(4, "QuestName%d", "Q_01_FIND_THE_HAMMER")}),
                  Entry(5, 13, "Patrolled", {level_AIKeyGuid(5, "NPC%d", 0x28), level_AIKeyText(5, "GoalList%d", "Patrol")}),
                  Entry(6, 31, "Hammer", {level_AIKeyGuid(6, "Item%d", 0x34)})};
    Import(D);
    auto Set = [this](s32 n) { return Trigger<AITrigger>(n)->IsSet() != FALSE; };
    Send(MSG_CINEMA_ACTION, 0, "OpeningDone");
    Send(MSG_CONVERSATION_COMPLETED, 0, "mayor asks");
    Send(MSG_QUEST_COMPLETED, 0, "Q_01_FIND_THE_HAMMER");
    Send(MSG_WEMBLE_PICKS_UP_ITEM, 0x35);
    EXPECT_TRUE(Set(0));
    EXPECT_TRUE(Set(1));
    EXPECT_FALSE(Set(2));
    EXPECT_FALSE(Set(3)) << "names compare case-sensitively";
    EXPECT_TRUE(Set(4));
    EXPECT_FALSE(Set(6)) << "another pickup";
    EXPECT_TRUE(Trigger<AITrigger>(4)->UsesQuest(qstring("Q_01_FIND_THE_HAMMER")));
    // The goal list's NPC takes the message whatever its name; only the name sets it.
    obj_message M;
    M.type = MSG_NPC_FINISHES_GOALLIST;
    M.guid = 0x28;
    M.SetName("Hunt");
    EXPECT_TRUE(Trigger<AITrigger>(5)->OnEvent(M));
    EXPECT_FALSE(Set(5));
    M.SetName("Patrol");
    EXPECT_TRUE(Trigger<AITrigger>(5)->OnEvent(M));
    EXPECT_TRUE(Set(5));
}

TEST_F(aitriggers_test, NPCDiesIsRecomputedAtEveryPollAndNPCInStateCombinesItsEntries)
{
    NPCObject* a = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    NPCObject* b = Scene.Npc("Goblin Guard", vector3(300, 0, 0));
    ASSERT_TRUE(a && b);
    // These triggers live on the stack and are polled directly, outside the manager. No trigger
    // pass runs between polls, so a change in the answer comes from the poll itself.
    TriggerNPCDies Dies(0);
    Dies.m_NPCs.Append(a->GetGuid());
    Dies.m_NPCs.Append(b->GetGuid());
    EXPECT_TRUE(Dies.SetProperty(aittest_Path(0, "Stays True Once Triggered").c_str(), aittest_Bool(TRUE)));
    EXPECT_FALSE(Dies.IsTriggered(0.0f));
    a->SetControlFlags(a->GetControlFlags() | NPC_CF_REMOVED);
    b->SetControlFlags(b->GetControlFlags() | NPC_CF_REMOVED);
    EXPECT_TRUE(Dies.IsTriggered(0.0f));
    b->SetControlFlags(b->GetControlFlags() & ~NPC_CF_REMOVED);
    EXPECT_FALSE(Dies.IsTriggered(0.0f)) << "one revived: cleared even though it stays true";
    b->SetControlFlags(b->GetControlFlags() | NPC_CF_REMOVED);
    b->OnObjectDeactivate();
    EXPECT_FALSE(Dies.IsTriggered(0.0f)) << "a deactivated NPC is not found, so not dead";
    TriggerNPCDies Empty(1);
    // With no NPCs listed there is none left alive, so the condition holds at once. ValidData is
    // what reports such an empty list.
    EXPECT_TRUE(Empty.IsTriggered(0.0f));
    EXPECT_FALSE(Empty.ValidData());
    // The first NPC is brought back because the second half needs it alive and in its attack
    // state.
    a->SetControlFlags(a->GetControlFlags() & ~NPC_CF_REMOVED);

    // NPCInState: an empty list answers FALSE even negated.
    TriggerNPCInState InState(0);
    EXPECT_TRUE(InState.SetProperty(aittest_Path(0, "Triggers On Value").c_str(), aittest_Bool(FALSE)));
    EXPECT_FALSE(InState.IsTriggered(0.0f));
    EXPECT_TRUE(InState.SetProperty(aittest_Path(0, "Triggers On Value").c_str(), aittest_Bool(TRUE)));
    mind_scene::Enter(a, STATE_ATTACK);
    // Confirms the scene before the trigger is tested, so a failed state change is not mistaken
    // for a wrong answer from InState.
    ASSERT_EQ(a->GetStateController()->GetCurrentState()->GetStateType(), STATE_ATTACK);
    InState.SetEntryCount(2);
    InState.m_Entries[0]->NPC = 0x999; // left the level
    InState.m_Entries[0]->State = STATE_ATTACK;
    InState.m_Entries[1]->NPC = a->GetGuid();
    InState.m_Entries[1]->State = STATE_ATTACK;
    EXPECT_FALSE(InState.IsTriggered(0.0f)) << "AND: the missing NPC fails it";
    InState.m_bAnd = FALSE;
    EXPECT_TRUE(InState.IsTriggered(0.0f)) << "OR: the second holds";
    InState.m_Entries[1]->State = STATE_IDLE;
    EXPECT_FALSE(InState.IsTriggered(0.0f)) << "recomputed at each poll";
}

TEST_F(aitriggers_test, VolumesHoldOncePerEntryAndCountOnlyActiveObjectsOfTheirType)
{
    mind_player* pPlayer = Scene.Player(vector3(0, 0, 0), true);
    Volume(0x47, vector3(1000, 0, 0));
    level_ai_desc D;
    D.Triggers = {Entry(0, 3, "Once", {level_AIKeyGuid(0, "Volume%d", 0x47), level_AIKeyInt(0, "TriggersOnce%d", 1)}),
                  Entry(1, 3, "While", {level_AIKeyGuid(1, "Volume%d", 0x47)}),
                  Entry(2, 25, "Object", {level_AIKeyGuid(2, "Volume%d", 0x47)}),
                  Entry(3, 3, "NotAVolume", {level_AIKeyGuid(3, "Volume%d", MIND_NPC_GUID)})};
    D.Links = {Link({0}, {}), Link({1}, {}), Link({2}, {}), Link({3}, {})};
    Import(D);
    // Gives trigger 3's GUID a live object. Its link then stays quiet because the object is no
    // volume and not because nothing was found.
    Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    auto Steps = [](s32 n) {
        for (s32 i = 0; i < n; i++)
            g_AIManager.OnAdvanceLogic(1.0f / 30.0f);
    };
    Steps(2);
    EXPECT_EQ(FiredCount(0), 0);
    pPlayer->Move(vector3(1000, 0, 0), TRUE);
    Steps(3);
    EXPECT_EQ(FiredCount(0), 1) << "once per entry";
    EXPECT_EQ(FiredCount(1), 3) << "every step inside";
    EXPECT_EQ(FiredCount(2), 3) << "the player is Object In Volume's default";
    pPlayer->Move(vector3(0, 0, 0), TRUE);
    Steps(1);
    // The single step outside, just before this move, is needed: the once-per-entry trigger has to
    // be polled while the player is out before it can fire again. Moving out and back between two
    // polls would go unnoticed.
    pPlayer->Move(vector3(1000, 0, 0), TRUE);
    Steps(1);
    EXPECT_EQ(FiredCount(0), 2) << "seen outside, then in again";
    EXPECT_EQ(FiredCount(3), 0) << "an NPC's GUID names no volume";
    g_ObjMgr.LockObjectEvenIfDeactivated(0x47)->OnObjectDeactivate();
    Steps(1);
    // The total is three steps from the first visit plus one from the second. The step after the
    // deactivation adds nothing, although the player still stands there.
    EXPECT_EQ(FiredCount(1), 4) << "a deactivated volume holds nothing";

    // All NPCs: any active NPC inside counts, one flag for the group.
    TriggerCharacterEntersVolume Any(0);
    Any.m_VolumeGuid = 0x47;
    Any.m_CharacterGuid = 0;
    Any.m_AllNPCs = TRUE;
    g_ObjMgr.LockObjectEvenIfDeactivated(0x47)->OnObjectActivate();
    // The player is inside at this moment and the only guard is at the origin, so the FALSE also
    // shows that a player does not count as one of the NPCs.
    EXPECT_FALSE(Any.IsTriggered(0.0f));
    Scene.Npc("Goblin Guard", vector3(1000, 0, 0));
    EXPECT_TRUE(Any.IsTriggered(0.0f));
}

TEST_F(aitriggers_test, SwitchesAndEffectsAreWatchedByStateAndByEdge)
{
    Switch* pLever = static_cast<Switch*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(SWITCH_TYPE, 0x51)));
    ASSERT_NE(pLever, nullptr);
    TriggerSwitchIsOn Off(0);
    Off.m_SwitchGuid = 0x51;
    Off.m_SwitchValue = FALSE;
    // The expected answer is taken from the lever itself, so the test does not depend on the
    // position a new switch starts in.
    EXPECT_EQ(Off.IsTriggered(0.0f), pLever->IsOn() ? FALSE : TRUE) << "holds while the switch is off";

    aittest_fx* pFX = static_cast<aittest_fx*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0x45)));
    ASSERT_NE(pFX, nullptr);
    TriggerFXObjectFinishes Finishes(0);
    Finishes.m_FXObject = 0x45;
    std::string Seen;
    // Running at the first poll, finished at the fifth; restarted and finished again.
    const bool Finished[] = {false, false, false, false, true, true, false, true};
    // Each round polls first and advances afterwards, the manager's order of links before
    // triggers. The edge at the fifth poll gives 1, the sixth gives 0 because the effect was
    // already finished, and the seventh sees it running, which allows the second edge at the
    // eighth.
    for (bool b : Finished)
    {
        pFX->m_bFinished = b ? TRUE : FALSE;
        Seen += Finishes.IsTriggered(0.0f) ? '1' : '0';
        Finishes.OnAdvanceLogic(0.0f);
    }
    EXPECT_EQ(Seen, "00001001");
    TriggerFXObjectFinishes Already(1);
    Already.m_FXObject = 0x45;
    EXPECT_FALSE(Already.IsTriggered(0.0f)) << "finished at its first poll: no edge";
}
} // namespace
