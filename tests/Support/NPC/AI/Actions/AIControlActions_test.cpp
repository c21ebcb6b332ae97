// The action types 24 to 52: each kind read from its level-data record
// through the AI manager's import and listed with every property's kind,
// flags and value; the list protocol of the three list kinds; and their
// executions on real objects (NPCs, rigid instances, effects, emitters,
// ropes, materials) and on a recording fake of the HUD, the distortion and
// the player.
#include "../mind_scene.h"
#include "../../../Characters/Wemble/wemble_fakes.h"
#include "../../../World/MusicLogic/placed_fake_audio.h"
#include "../../../World/world2_scene.h"
#include "action_props.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/NPC/AI/Actions/AINPCActions.h"
#include "Support/NPC/AI/Actions/AIObjectActions.h"
#include "Support/NPC/AI/Actions/AIScreenActions.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Rope/Rope.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "level_ai.h"
#include "level_music.h"
#include "level_world2.h"
#include "test_support.h"
#include "tools/lib/tool_strings.h"
#include "tools/lib/tool_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One line per listed entry: "<leaf> <kind>/<flags>[ t<filter> o<options>] = <value>".
std::string aictl_Value(const prop_query& Q)
{
    // The longest text formatted here is a full 16-digit guid or four colour channels, so 96
    // characters suffice. Strings return before the buffer is used and are never cut.
    char Text[96];
    // Each kind must be read from the member it was stored in, so kinds sharing one are grouped:
    // an enum is read as Int, and both reference kinds as Guid.
    switch (Q.Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM: std::snprintf(Text, sizeof(Text), "%d", Q.Data.Int); break;
    // %g drops trailing zeros, so a duration of 2.5 prints as "2.5" and 0.0 as "0". The expected
    // listings are written in that form.
    case PROP_TYPE_FLOAT: std::snprintf(Text, sizeof(Text), "%g", static_cast<double>(Q.Data.Float)); break;
    case PROP_TYPE_BOOL: std::snprintf(Text, sizeof(Text), "%d", Q.Data.Bool ? 1 : 0); break;
    case PROP_TYPE_STRING:
    case PROP_TYPE_ENUM_BY_NAME: return Q.Data.Text;
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        // Hexadecimal without a prefix: guid 0x2801 becomes "2801" and an empty reference "0".
        std::snprintf(Text, sizeof(Text), "%llx", static_cast<unsigned long long>(Q.Data.Guid));
        break;
    case PROP_TYPE_COLOR:
        std::snprintf(Text, sizeof(Text), "%d,%d,%d,%d", Q.Data.Color.R, Q.Data.Color.G, Q.Data.Color.B, Q.Data.Color.A);
        break;
    // A kind not handled above still gives a readable value, so a mismatch shows its number
    // instead of an uninitialised buffer.
    default: std::snprintf(Text, sizeof(Text), "kind %d", Q.Kind); break;
    }
    return Text;
}

// Enumerates the action, then asks it for each listed name in turn. One line therefore checks both
// halves of the property protocol: what EnumerateProperties announces and what GetProperty
// answers.
std::vector<std::string> aictl_Listing(AIAction& A)
{
    prop_enum List;
    A.EnumerateProperties(List);
    // The path with an empty leaf is the prefix shared by this action's names. Cutting its length
    // off leaves the leaf alone, so expected lines do not depend on the action's index.
    const std::string Base = aiprops_Path(A.GetIndex(), "");
    std::vector<std::string> Out;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        const prop_enum_entry& E = List[i];
        std::string Line = std::string(E.Name).substr(Base.size()) + " " + std::to_string(E.Kind) + "/" +
                           std::to_string(E.Flags);
        // Filter and option are printed for the two reference kinds only. For other kinds the
        // fields are left out of the line, so their contents are not checked.
        if (E.Kind == PROP_TYPE_OBJECT_REF || E.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            Line += " t" + std::to_string(E.Value) + " o" + std::to_string(E.Option);
        prop_query Q;
        // A listed name that GetProperty refuses reads "unanswered", and an answer of another kind
        // than the listed one gains " as <kind>". Either one makes the comparison with the
        // expected line fail.
        Line += A.GetProperty(&Q, E.Name) ? " = " + aictl_Value(Q) + (Q.Kind != E.Kind ? " as " + std::to_string(Q.Kind) : "")
                                          : " unanswered";
        Out.push_back(Line);
    }
    return Out;
}

// Compares a listing with the expected lines; a "*" in a line matches any text there.
void aictl_ExpectListing(const std::vector<std::string>& Got, const std::vector<std::string>& Want, s32 Type)
{
    // A wrong count is reported without stopping, and the loop below compares the lines both lists
    // have, so the first differing line is still shown.
    EXPECT_EQ(Got.size(), Want.size()) << "type " << Type;
    for (size_t i = 0; i < Got.size() && i < Want.size(); i++)
    {
        // Only the first star is a wildcard. A second one in the same line would be compared as a
        // plain character.
        const size_t Star = Want[i].find('*');
        if (Star == std::string::npos)
            EXPECT_EQ(Got[i], Want[i]) << "type " << Type;
        else
        {
            // For "WorldObject 15/0 t* = 3601" the text must begin with "WorldObject 15/0 t" and
            // end with " = 3601". With the star last the tail is empty and any value passes.
            const std::string Tail = Want[i].substr(Star + 1);
            // The size test stands before the tail comparison for two reasons: it keeps the tail's
            // start from wrapping below zero on a short text, and it stops head and tail from
            // matching the same characters.
            EXPECT_TRUE(Got[i].compare(0, Star, Want[i], 0, Star) == 0 && Got[i].size() >= Star + Tail.size() &&
                        Got[i].compare(Got[i].size() - Tail.size(), Tail.size(), Tail) == 0)
                << "type " << Type << ": " << Got[i] << " against " << Want[i];
        }
    }
}

// A kind's record and its expected listing (the two base entries first).
struct aictl_golden
{
    s32 Type;
    std::vector<std::pair<const char*, level_fixture_field>> Keys; // (format, value) filled per index below
    std::vector<std::string> Listing;
};

// Records the screen, player and material calls.
class aictl_env : public ai_action_env
{
public:
    // Each call is kept as one line of text with all its arguments, so comparing the whole vector
    // checks values and order together.
    void StartHudFade(qbool bToward, const qcolor& C, f32 Rate) override
    {
        char Text[128];
        std::snprintf(Text, sizeof(Text), "fade %s %d,%d,%d,%d rate %g", bToward ? "to" : "from", C.R, C.G, C.B, C.A,
                      static_cast<double>(Rate));
        Calls.push_back(Text);
    }
    void ScreenDistortFadeTo(f32 Amplitude, f32 Seconds) override
    {
        char Text[96];
        std::snprintf(Text, sizeof(Text), "distort %g over %g", static_cast<double>(Amplitude), static_cast<double>(Seconds));
        Calls.push_back(Text);
    }
    // Takes no arguments, so the fixed text shows only that the call was made and where it fell
    // among the others.
    void ResetPlayerToIdle() override { Calls.push_back("player reset"); }
    void EnableUVAnimation(const char* pName, qbool bOn) override
    {
        Calls.push_back(std::string("material ") + pName + (bOn ? " on" : " off"));
    }
    // In call order, and never cleared here: a test sees all calls made since its environment was
    // constructed.
    std::vector<std::string> Calls;
};

constexpr guid AICTL_NPC_A = 0x2801, AICTL_NPC_B = 0x2802;
} // namespace

// The kinds' records as the level data holds them, read through the import.
class aicontrol_read_test : public ::testing::Test
{
protected:
    // The creator table and the manager are shared by the whole process. Each test therefore
    // starts from an empty table, adds the creators of the control kinds, and drops whatever
    // actions an earlier test imported.
    void SetUp() override
    {
        aimanager_ClearCreators();
        aiactions_InstallControls();
        g_AIManager.Clear();
    }
    // Leaves the shared manager and creator table empty, so tests of other action groups do not
    // meet these kinds.
    void TearDown() override
    {
        g_AIManager.Clear();
        aimanager_ClearCreators();
    }
    // Wraps the AI description in a globals object and loads that through the scene, the way level
    // data arrives. The ASSERT leaves only this helper, not the calling test, so a caller has to
    // check the manager's contents itself before using them.
    void Import(const level_ai_desc& D)
    {
        level_globals_desc G;
        G.AI = D;
        ASSERT_EQ(Scene.Load({level_Globals(0x900, G)}).size(), 1u);
    }
    // Null both when the manager has no record n and when the record carries no action. Callers
    // cast the result to the concrete class, which is right only if they know the type they
    // imported at n.
    AIAction* Action(s32 n) { return g_AIManager.GetAction(n) ? g_AIManager.GetAction(n)->pAction : nullptr; }
    world2_scene Scene;
};

// Builds one action of each kind in the table, checks its keys against the tools' key list in both
// directions, imports them all in one record, and compares each resulting listing.
TEST_F(aicontrol_read_test, EveryKindReadsItsKeysAndListsItsPropertiesInOrder)
{
    using K = std::vector<level_fixture_field>;
    struct kind
    {
        // The kind's number in the level data. It is not the action's index, which is the entry's
        // position in the table.
        s32 Type;
        // A function of the index, because the key names contain it: for n = 16 the NPC key is
        // "Action16NPC". The lambdas capture nothing and so convert to this plain pointer.
        K (*Keys)(s32 n);
        std::vector<std::string> Listing;
    };
    // Types 40 and 45 have no entry, so position and type drift apart: type 41 stands at position
    // 16. A listing follows the order of enumeration, not that of the keys. "NPC 15/0 t28 o1 =
    // 2801" reads as kind 15, flags 0, filter 28, option 1, guid 0x2801.
    const std::vector<kind> Kinds = {
        {24, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoSenses", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do Senses 3/2 = 0"}},
        {25, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoStateController", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do StateController 3/2 = 0"}},
        {26, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoAnimController", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do AnimController 3/2 = 0"}},
        {27, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoCollision", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do Collision 3/2 = 0"}},
        // Element 1 missing, element 3 zero: the two set ones, numbered 0 and 1.
        {28, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoRender", 0), level_AIKeyInt(n, "Action%dNPCCount", 4),
                                  level_AIKeyGuid(n, "Action%dNPCGuid%d", AICTL_NPC_A, 0),
                                  level_AIKeyGuid(n, "Action%dNPCGuid%d", AICTL_NPC_B, 2),
                                  level_AIKeyGuid(n, "Action%dNPCGuid%d", 0, 3)}; },
         {"NPC Count 1/2 = 2", "NPC 0 15/2 t28 o3 = 2801", "NPC 1 15/2 t28 o3 = 2802", "Do Render 3/2 = 0"}},
        {29, [](s32 n) { return K{level_AIKeyText(n, "Action%dQuestID", "q_hat")}; }, {"QuestID 13/0 = q_hat"}},
        {30, [](s32 n) { return K{level_AIKeyInt(n, "Action%dFadeout", 0),
                                  level_FieldInts4("Action" + std::to_string(n) + "Color", {10, 20, 30, 200}),
                                  level_AIKeyFloat(n, "Action%dDuration", 2.5)}; },
         {"Fadeout 3/0 = 0", "Color 17/1 = 10,20,30,200", "Color\\R 1/16 = 10", "Color\\G 1/16 = 20", "Color\\B 1/16 = 30",
          "Color\\A 1/16 = 200", "Duration 2/0 = 2.5"}},
        {31, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dFXObject", 0x4501)}; }, {"FXObject 15/0 t45 o1 = 4501"}},
        {32, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dFXObject", 0x4502)}; }, {"FXObject 15/0 t45 o1 = 4502"}},
        // Element 1 missing: kept as 0.
        {33, [](s32 n) { return K{level_AIKeyInt(n, "Action%dInstanceCount", 2), level_AIKeyGuid(n, "Action%dRigidInstance%d", 0x501, 0),
                                  level_AIKeyInt(n, "Action%dAnimIndex", 3), level_AIKeyInt(n, "Action%dLoops", 1)}; },
         {"Instance Count 1/2 = 2", "Rigid Instance 0 15/2 t5 o3 = 501", "Rigid Instance 1 15/2 t5 o3 = 0",
          "Anim Index 1/2 = 3", "Loop 3/2 = 1"}},
        {34, [](s32 n) { return K{level_AIKeyText(n, "Action%dQuestID", "Q_HAT")}; }, {"QuestID 13/0 = Q_HAT"}},
        {35, [](s32 n) { return K{level_AIKeyInt(n, "Action%dRopeCount", 2), level_AIKeyGuid(n, "Action%dRopeGuid%d", 0x1301, 0),
                                  level_AIKeyFloat(n, "Action%dRopeLength%d", 55.5, 0)}; },
         {"Rope Count 1/2 = 2", "Rope0 15/2 t13 o1 = 1301", "Rope Length0 2/2 = 55.5", "Rope1 15/2 t13 o1 = 0",
          "Rope Length1 2/2 = 10"}},
        {36, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dObject", 0x3601), level_AIKeyInt(n, "Action%dCollides", 1),
                                  level_AIKeyInt(n, "Action%dWembleCollides", 0), level_AIKeyInt(n, "Action%dNPCCollides", 1)}; },
         {"WorldObject Type 12/16 = *", "WorldObject 15/0 t* = 3601", "Collides 3/2 = 1", "Wemble Collides 3/2 = 0",
          "NPC Collides 3/2 = 1"}},
        {37, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dInvulnGuid", AICTL_NPC_A), level_AIKeyInt(n, "Action%dInvulnOn", 0)}; },
         {"Invuln 15/0 t28 o1 = 2801", "Invuln On 3/0 = 0"}},
        {38, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dUrskGuid", AICTL_NPC_A), level_AIKeyInt(n, "Action%dCrossNow", 0)}; },
         {"Ursk 15/0 t28 o1 = 2801", "Ursk Cross 3/0 = 0"}},
        {39, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dNPCGuid", AICTL_NPC_A), level_AIKeyInt(n, "Action%dActivate", 0)}; },
         {"NPC 15/0 t28 o1 = 2801", "Activate 3/0 = 0"}},
        {41, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoRootToPosition", 0), level_AIKeyInt(n, "Action%dResetRootPosition", 1),
                                  level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do RootToPosition 3/2 = 0", "Set Root to Current Position 3/2 = 1"}},
        {42, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDo180Flip", 1), level_AIKeyGuid(n, "Action%dNPC1", AICTL_NPC_A),
                                  level_AIKeyGuid(n, "Action%dNPC2", AICTL_NPC_B)}; },
         {"NPC1 16/0 t80 o1 = 2801", "NPC2 16/0 t80 o1 = 2802", "Do 180 Flip 3/2 = 1"}},
        {43, [](s32 n) { return K{level_AIKeyInt(n, "Action%dEnable", 0), level_AIKeyText(n, "Action%dMaterialName", "Mat_Water")}; },
         {"Material Name 4/0 = Mat_Water", "Enable 3/0 = 0"}},
        {44, [](s32) { return K{}; }, {}},
        {46, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dAudioEmitter", 0x5001)}; }, {"AudioEmitter 15/0 t50 o1 = 5001"}},
        {47, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dAudioEmitter", 0x5002)}; }, {"AudioEmitter 15/0 t50 o1 = 5002"}},
        {48, [](s32 n) { return K{level_AIKeyFloat(n, "Action%dAmp", 3.5), level_AIKeyFloat(n, "Action%dTime", 0.0)}; },
         {"Amplitude(pixels) 2/0 = 3.5", "# Seconds 2/0 = 0"}},
        {49, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dRigidInstance", 0x501), level_AIKeyInt(n, "Action%dHidden", 1)}; },
         {"RigidInstance 15/2 t5 o1 = 501", "Hidden(TRUE hides, FALSE unhides) 3/2 = 1"}},
        {50, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoRunAI", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do RunAI 3/2 = 0"}},
        {51, [](s32 n) { return K{level_AIKeyInt(n, "Action%dDoRenderProp", 0), level_AIKeyGuid(n, "Action%dNPC", AICTL_NPC_A)}; },
         {"NPC 15/0 t28 o1 = 2801", "Do RenderProp 3/2 = 0"}},
        {52, [](s32 n) { return K{level_AIKeyGuid(n, "Action%dRigidInstance", 0x501), level_AIKeyInt(n, "Action%dHoistable", 1)}; },
         {"RigidInstance 15/2 t5 o1 = 501", "Hoistable 3/2 = 1"}},
    };
    level_ai_desc D;
    // The position serves as the record's place, as its index and as the number inside its key
    // names. The three must agree, or the import would look for keys under another number. The
    // last argument, 0.5, is the ExecuteDelay expected below.
    for (size_t i = 0; i < Kinds.size(); i++)
        D.Actions.push_back(level_AIActionWith(static_cast<s32>(i), Kinds[i].Type, "A", Kinds[i].Keys(static_cast<s32>(i)), 0.5));
    // The tools' list of each kind's keys is the record's: each key read, each key the kind reads present.
    for (size_t i = 0; i < Kinds.size(); i++)
    {
        const s32 n = static_cast<s32>(i);
        std::vector<std::string> Names;
        for (const level_fixture_field& F : D.Actions[i].Keys)
        {
            // The part before the last colon is the key's name, the rest goes along as its value.
            // The names are collected so the second loop can search them.
            const size_t Colon = F.Text.rfind(':');
            std::string Why;
            // First direction: every key in the record must be one the tools' list knows for this
            // type and index. Why receives the reason for a refusal.
            EXPECT_TRUE(level_AIActionReadsKey(Kinds[i].Type, n, F.Text.substr(0, Colon), F.Text.substr(Colon + 1),
                                               D.Actions[i].Keys, Why))
                << "type " << Kinds[i].Type << ": " << F.Text << ": " << Why;
            Names.push_back(F.Text.substr(0, Colon));
        }
        // Second direction: every key the tools list for the type must occur in the record, so a
        // key added to the list without an entry above fails here.
        for (const level_ai_key& Key : level_AIActionKeys(Kinds[i].Type))
        {
            char Name[96];
            // Both the index and a 0 are passed. A format with one %d ignores the extra argument,
            // while a list format uses it as element 0. This is why the list kinds above always
            // set element 0 and leave out a later one.
            std::snprintf(Name, sizeof(Name), Key.pFormat, n, 0);
            EXPECT_NE(std::find(Names.begin(), Names.end(), Name), Names.end()) << "type " << Kinds[i].Type << ": " << Name;
        }
    }
    Import(D);
    // Stops the test if any record was lost, since the positions used below would no longer match
    // the table.
    ASSERT_EQ(g_AIManager.GetActionCount(), static_cast<s32>(Kinds.size()));
    for (size_t i = 0; i < Kinds.size(); i++)
    {
        AIAction* p = Action(static_cast<s32>(i));
        ASSERT_NE(p, nullptr) << "type " << Kinds[i].Type << " is in the factory";
        // The two entries common to all actions come first, then the kind's own. Their values are
        // those written by level_AIActionWith.
        std::vector<std::string> Want = {"ExecuteDelay 2/2 = 0.5", "ExecuteImmediately 3/2 = 0"};
        Want.insert(Want.end(), Kinds[i].Listing.begin(), Kinds[i].Listing.end());
        aictl_ExpectListing(aictl_Listing(*p), Want, Kinds[i].Type);
        // Nothing of these kinds is kept in save states.
        prop_SetSavedOnly(TRUE);
        prop_enum Saved;
        p->EnumerateProperties(Saved);
        // The saved-only switch is global. It must be off again before the next pass, whose
        // aictl_Listing has to enumerate everything.
        prop_SetSavedOnly(FALSE);
        EXPECT_EQ(Saved.GetCount(), 0) << "type " << Kinds[i].Type;
    }
}

// Covers records with keys left out and counts that cannot be taken as written: 200 is read as
// 128, 2000000000 as 1024 and -4 as 0.
TEST_F(aicontrol_read_test, MissingKeysKeepTheDefaultsAndListCountsAreBounded)
{
    level_ai_desc D;
    // Each record's number equals its place in the list, which is what Action(n) is given below.
    D.Actions = {level_AIActionWith(0, 30, "Fade", {}), level_AIActionWith(1, 33, "NoCount", {}),
                 level_AIActionWith(2, 35, "NoRopes", {}),
                 level_AIActionWith(3, 28, "Crowd", {level_AIKeyInt(3, "Action%dNPCCount", 200)}),
                 level_AIActionWith(4, 33, "Huge", {level_AIKeyInt(4, "Action%dInstanceCount", 2000000000)}),
                 level_AIActionWith(5, 35, "Negative", {level_AIKeyInt(5, "Action%dRopeCount", -4)}),
                 level_AIActionWith(6, 33, "Zeros", {level_AIKeyInt(6, "Action%dInstanceCount", 3)})};
    // Fills elements 0 to 127 with 0x100 to 0x17F. None is zero, since this kind drops zero
    // elements and the count would then come out lower than the bound under test.
    for (s32 i = 0; i < 128; i++)
        D.Actions[3].Keys.push_back(level_AIKeyGuid(3, "Action%dNPCGuid%d", 0x100 + static_cast<u64>(i), i));
    // Past the 128 read: never looked at.
    D.Actions[3].Keys.push_back(level_AIKeyGuid(3, "Action%dNPCGuid%d", 0x999, 150));
    Import(D);
    auto* pFade = static_cast<ActionCameraFade*>(Action(0));
    ASSERT_NE(pFade, nullptr);
    // With no keys at all the action keeps its constructor's values: fading out, over 1.5 seconds,
    // to an opaque colour.
    EXPECT_TRUE(pFade->m_bFadeout);
    EXPECT_EQ(pFade->m_Duration, 1.5f);
    EXPECT_EQ(pFade->m_Color.A, 255);
    // The constructor's one element goes: without its count key the list ends empty.
    EXPECT_EQ(static_cast<ActionStartRigidInstanceAnim*>(Action(1))->m_Instances.GetCount(), 0);
    // The rope list follows the same rule: its constructor also makes one record, and importing
    // without a count removes it.
    EXPECT_EQ(static_cast<ActionSetRopeLength*>(Action(2))->GetRopeCount(), 0);
    auto* pCrowd = static_cast<ActionSetNPCRender*>(Action(3));
    ASSERT_EQ(pCrowd->m_NPCs.GetCount(), 128);
    // The last element inside the bound is 0x100 + 127 = 0x17F. Element 150 lies below the written
    // count of 200 but beyond the bound, so its guid 0x999 must be unknown to the action.
    EXPECT_EQ(pCrowd->m_NPCs[127], 0x100u + 127u);
    EXPECT_FALSE(pCrowd->UsesObject(0x999));
    // The bound here is 1024, not the 128 of the NPC list. It is applied before the count sizes
    // the list, so a huge count in the data cannot ask for a huge allocation.
    EXPECT_EQ(static_cast<ActionStartRigidInstanceAnim*>(Action(4))->m_Instances.GetCount(), 1024);
    // A negative count gives an empty list and never reaches the storage as a size.
    EXPECT_EQ(static_cast<ActionSetRopeLength*>(Action(5))->GetRopeCount(), 0);
    // The count key stands without any guid keys. This kind keeps a place for each missing
    // element, unlike the NPC list, which closes the gap; the zeros then make ValidData false.
    auto* pZeros = static_cast<ActionStartRigidInstanceAnim*>(Action(6));
    EXPECT_EQ(pZeros->m_Instances.GetCount(), 3) << "zeros are kept";
    EXPECT_FALSE(pZeros->ValidData());
    pZeros->Execute(); // finds nothing, changes nothing
}

//------------------------------------------------------------------------------
// The list protocol and the property paths

TEST(aicontrol_lists, CountsGrowWithDefaultsShrinkKeepingCapacityAndRefuseOtherKinds)
{
    // A new rope action holds one record with length 10 and no rope, so the count below grows from
    // 1, not from 0.
    ActionSetRopeLength Ropes(4);
    ASSERT_EQ(Ropes.GetRopeCount(), 1);
    EXPECT_EQ(Ropes.GetRope(0).Length, 10.0f);
    ASSERT_TRUE(aiprops_Set(Ropes, "Rope Count", aiprops_Int(3)));
    // Every record gets a guid and a length that differ from the defaults. Without that, a record
    // left over from before a shrink could not be told from a fresh one.
    for (s32 i = 0; i < 3; i++)
    {
        ASSERT_TRUE(aiprops_Set(Ropes, ("Rope" + std::to_string(i)).c_str(), aiprops_Guid(0x1300 + static_cast<guid>(i))));
        // The lambda is called on the spot: SetFloat fills a query in place, so building one
        // inside an argument needs a small function around it.
        ASSERT_TRUE(aiprops_Set(Ropes, ("Rope Length" + std::to_string(i)).c_str(), [] {
            prop_query Q;
            Q.SetFloat(77.0f);
            return Q;
        }()));
    }
    // A refused set returns false and must leave the action as it was. The later checks on count
    // and record 0 would show a partial change.
    EXPECT_FALSE(aiprops_Set(Ropes, "Rope Length0", aiprops_Int(5))) << "a length is a float";
    EXPECT_FALSE(aiprops_Set(Ropes, "Rope Count", aiprops_Bool(TRUE))) << "a count is an integer";
    EXPECT_FALSE(aiprops_Set(Ropes, "Rope3", aiprops_Guid(1))) << "no element 3";
    // Lowered to 1: the first record stays; raised to 2: a default record.
    ASSERT_TRUE(aiprops_Set(Ropes, "Rope Count", aiprops_Int(1)));
    ASSERT_TRUE(aiprops_Set(Ropes, "Rope Count", aiprops_Int(1))) << "the same count: true, nothing changes";
    ASSERT_EQ(Ropes.GetRopeCount(), 1);
    EXPECT_EQ(Ropes.GetRope(0).Rope, 0x1300u);
    ASSERT_TRUE(aiprops_Set(Ropes, "Rope Count", aiprops_Int(2)));
    // Before the shrink this record held 0x1301 and 77. Finding 0 and 10 shows that growing writes
    // defaults and does not uncover the old contents.
    EXPECT_EQ(Ropes.GetRope(1).Rope, 0u);
    EXPECT_EQ(Ropes.GetRope(1).Length, 10.0f);

    // Guid lists: the storage keeps its capacity when shrinking, new places are 0.
    ActionStartRigidInstanceAnim Anim(2);
    // Grows from the constructor's one element to five, enough for both the shrink to 2 and the
    // later rise to 4 to stay within the storage already held.
    ASSERT_TRUE(aiprops_Set(Anim, "Instance Count", aiprops_Int(5)));
    for (s32 i = 0; i < 5; i++)
        ASSERT_TRUE(aiprops_Set(Anim, ("Rigid Instance " + std::to_string(i)).c_str(),
                                aiprops_Guid(0x500 + static_cast<guid>(i), PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    // Taken at the largest count, so that the comparison after the shrink detects any
    // reallocation.
    const s32 Capacity = Anim.m_Instances.GetCapacity();
    ASSERT_TRUE(aiprops_Set(Anim, "Instance Count", aiprops_Int(2)));
    EXPECT_EQ(Anim.m_Instances.GetCapacity(), Capacity);
    ASSERT_TRUE(aiprops_Set(Anim, "Instance Count", aiprops_Int(4)));
    EXPECT_EQ(Anim.m_Instances[1], 0x501u);
    // Because the storage is kept, the old 0x502 may still lie in this place. Raising the count
    // has to write 0 there, or the action would refer to an object that had been removed from it.
    EXPECT_EQ(Anim.m_Instances[2], 0u) << "not the old value";
    EXPECT_EQ(Anim.m_Instances[3], 0u);
    EXPECT_TRUE(Anim.UsesObject(0x501));
    // 0x504 was element 4 and went with the shrink to 2. UsesObject must look at the current
    // count, not at the capacity.
    EXPECT_FALSE(Anim.UsesObject(0x504));

    // Set_NPC_Render: "NPC" appends without being listed or answered.
    ActionSetNPCRender Render(3);
    // The NPC list starts empty, unlike the rope and instance lists with their one element, and an
    // empty list counts as invalid.
    EXPECT_FALSE(Render.ValidData()) << "empty";
    ASSERT_TRUE(aiprops_Set(Render, "NPC", aiprops_Guid(AICTL_NPC_A)));
    // The append accepts either reference kind. An integer, tried next, is refused and must not
    // lengthen the list, which the count of 2 confirms.
    ASSERT_TRUE(aiprops_Set(Render, "NPC", aiprops_Guid(AICTL_NPC_B, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    EXPECT_FALSE(aiprops_Set(Render, "NPC", aiprops_Int(1)));
    EXPECT_EQ(aiprops_Get(Render, "NPC Count").Data.Int, 2);
    EXPECT_EQ(aiprops_Get(Render, "NPC 1").Data.Guid, AICTL_NPC_B);
    // "NPC" can only be written. Reading it leaves the query without a kind, because the elements
    // are reached through their numbered names.
    EXPECT_EQ(aiprops_Get(Render, "NPC").Kind, PROP_TYPE_NONE);
    EXPECT_TRUE(Render.ValidData());
    ASSERT_TRUE(aiprops_Set(Render, "NPC Count", aiprops_Int(3)));
    // Raising the count to 3 adds a place holding 0. One such element makes the whole list
    // invalid, though the other two are set.
    EXPECT_FALSE(Render.ValidData()) << "a 0 element";
}

TEST(aicontrol_lists, PathsOfAnotherIndexOrLetterCaseAreNotTaken)
{
    // All three actions have index 7, and the wrong paths use near misses: 17 ends in the same
    // digit, 70 begins with it and 8 is its neighbour. A comparison of only part of the number
    // would let one of them through.
    ActionSetRopeLength Ropes(7);
    ActionSetNPCSenses Senses(7);
    ActionCameraFade Fade(7);
    const struct
    {
        AIAction* pAction;
        std::string Path;
        prop_query Q;
    } Cases[] = {
        {&Ropes, aiprops_Path(17, "Rope Count"), aiprops_Int(3)},
        {&Ropes, aiprops_Path(7, "rope count"), aiprops_Int(3)},
        {&Ropes, aiprops_Path(7, "Rope00"), aiprops_Guid(1)},
        {&Senses, aiprops_Path(8, "NPC"), aiprops_Guid(1)},
        {&Senses, aiprops_Path(7, "npc"), aiprops_Guid(1)},
        {&Fade, aiprops_Path(7, "Color\\r"), aiprops_Int(9)},
        {&Fade, aiprops_Path(70, "Duration"), [] {
             prop_query Q;
             Q.SetFloat(9.0f);
             return Q;
         }()},
    };
    // SetProperty is called directly with the full path, since aiprops_Set takes a leaf name and
    // could not express another index.
    for (const auto& C : Cases)
        EXPECT_FALSE(C.pAction->SetProperty(C.Path.c_str(), C.Q)) << C.Path;
    // Returning false is not enough: these four checks show that the refused calls did not write
    // before refusing.
    EXPECT_EQ(Ropes.GetRopeCount(), 1);
    EXPECT_EQ(Senses.m_NPC, 0u);
    EXPECT_EQ(Fade.m_Color.R, 0);
    EXPECT_EQ(Fade.m_Duration, 1.5f);
    // A colour channel takes the integer's low byte; a wrong kind is refused.
    EXPECT_TRUE(aiprops_Set(Fade, "Color\\G", aiprops_Int(0x1FF)));
    // 0x1FF is 511, and its low byte is 0xFF, so the channel holds 255. The value is cut, not
    // refused for being too large.
    EXPECT_EQ(Fade.m_Color.G, 0xFF);
    EXPECT_FALSE(aiprops_Set(Fade, "Color", aiprops_Int(1)));
    EXPECT_EQ(aiprops_Get(Fade, "Color\\G").Data.Int, 255);
}

//------------------------------------------------------------------------------
// Executions on NPCs

class aicontrol_npc_test : public ::testing::Test
{
protected:
    mind_scene Scene;
};

// Runs the simple on/off actions through their common base, then the ones that act through another
// flag, a list or a second setting.
TEST_F(aicontrol_npc_test, SwitchesReachDeactivatedNPCsAndSkipOtherObjects)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    // Deactivation comes before any action runs, so each check below also shows that the lookup by
    // guid finds inactive objects.
    p->OnObjectDeactivate(); // still switched
    const struct
    {
        // Makes an action for the given index. Each class named in the table must derive from
        // ActionNPCSwitch, as the loop casts to it without a check.
        AIAction* (*Make)(s32);
        u32 Bits;
    } Cases[] = {
        {ai_CreateAction<ActionSetNPCSenses>, NPC_CF_DO_SENSES},
        {ai_CreateAction<ActionSetNPCStateControl>, NPC_CF_DO_STATE_CONTROL},
        {ai_CreateAction<ActionSetNPCPhysControl>, NPC_CF_DO_PHYS_CONTROL},
        {ai_CreateAction<ActionSetNPCCollision>, NPC_CF_DO_COLLISION},
        {ai_CreateAction<ActionSetRunAI>, NPC_CF_RUN_AI},
        {ai_CreateAction<ActionSetRenderProps>, NPC_CF_RENDER_PROPS},
        {ai_CreateAction<ActionMakeUrskCrossBridge>, NPC_CF_CROSS_BRIDGE},
        {ai_CreateAction<ActionToggleNPCDrawHealthMeter>, NPC_CF_DRAW_HEALTH_METER},
    };
    for (const auto& C : Cases)
    {
        // The factory function hands over a new object, and the unique_ptr deletes it at the end
        // of each pass.
        std::unique_ptr<ActionNPCSwitch> A(static_cast<ActionNPCSwitch*>(C.Make(0)));
        EXPECT_FALSE(A->ValidData());
        A->Execute(); // no NPC: nothing
        A->m_NPC = MIND_NPC_GUID;
        EXPECT_TRUE(A->ValidData());
        EXPECT_TRUE(A->UsesObject(MIND_NPC_GUID));
        // Off is tried before on, and both are checked, so the result does not depend on whether
        // the NPC starts with the bit set.
        A->m_bOn = FALSE;
        A->Execute();
        // Masked to the one bit under test, since other bits of the same word are set and cleared
        // by the other cases.
        EXPECT_EQ(p->GetControlFlags() & C.Bits, 0u) << std::hex << C.Bits;
        A->m_bOn = TRUE;
        A->Execute();
        EXPECT_EQ(p->GetControlFlags() & C.Bits, C.Bits) << std::hex << C.Bits;
    }
    // Fixes the flag's numeric value at 0x1000000, so moving the constant is noticed even though
    // the actions would still agree with it.
    EXPECT_EQ(NPC_CF_CROSS_BRIDGE, 1u << 24);
    // Checked through IsInvulnerable, apart from the table of control bits. The first Execute runs
    // without setting m_bOn, so it also shows that on is the default.
    ActionSetInvulnerable Invuln(1);
    Invuln.m_NPC = MIND_NPC_GUID;
    Invuln.Execute();
    EXPECT_TRUE(p->IsInvulnerable());
    Invuln.m_bOn = FALSE;
    Invuln.Execute();
    EXPECT_FALSE(p->IsInvulnerable());

    // Drawing by list: the missing reference is skipped, the NPC switched.
    ActionSetNPCRender Render(2);
    // The unknown guid comes first on purpose: a loop that gave up at the first failed lookup
    // would leave the NPC drawn.
    Render.m_NPCs.Append(0x777);
    Render.m_NPCs.Append(MIND_NPC_GUID);
    Render.m_bDoRender = FALSE;
    Render.Execute();
    EXPECT_EQ(p->GetControlFlags() & NPC_CF_DO_RENDER, 0u);

    // Run first with its default, which sets the flag, then with the setting cleared, which must
    // remove it again.
    ActionSetNPCRootToPosition Root(3);
    Root.m_NPC = MIND_NPC_GUID;
    Root.Execute();
    EXPECT_NE(p->GetControlFlags() & NPC_CF_ROOT_TO_POSITION, 0u);
    Root.m_bDoRootToPosition = FALSE;
    Root.Execute();
    EXPECT_EQ(p->GetControlFlags() & NPC_CF_ROOT_TO_POSITION, 0u);
}

// Exchanges two characters, exchanges them back with the half turn, and finally gives the same
// character as both.
TEST_F(aicontrol_npc_test, SwapExchangesPlacesAndHeadingsAndFlipsByPi)
{
    NPCObject* a = Scene.Npc("Goblin Guard", vector3(100, 0, 0), AICTL_NPC_A);
    NPCObject* b = Scene.Npc("Goblin Guard", vector3(-300, 0, 50), AICTL_NPC_B);
    ASSERT_TRUE(a && b);
    // Different positions and different yaws let each value be traced to the character it came
    // from.
    a->SetRotation(radian3(0.0f, 0.5f, 0.0f));
    b->SetRotation(radian3(0.0f, -1.0f, 0.0f));
    ActionSwapCharacters Swap(0);
    Swap.m_NPC1 = AICTL_NPC_A;
    EXPECT_FALSE(Swap.ValidData());
    Swap.Execute(); // one missing: nobody moves
    EXPECT_EQ(a->GetPosition().x, 100.0f);
    Swap.m_NPC2 = AICTL_NPC_B;
    Swap.Execute();
    // Character a now stands where b was, at (-300, 0, 50) with yaw -1.0, and b has a's x of 100
    // and yaw 0.5. Both old places must be read before either is written, or one would be lost.
    EXPECT_EQ(a->GetPosition().x, -300.0f);
    EXPECT_EQ(a->GetPosition().z, 50.0f);
    EXPECT_EQ(b->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(a->GetRotation().Yaw, -1.0f);
    EXPECT_FLOAT_EQ(b->GetRotation().Yaw, 0.5f);
    // The second swap sends both back, and each takes the other's yaw plus pi: a ends at 0.5 + pi,
    // about 3.64, b at -1.0 + pi, about 2.14. The sums are not wrapped into a range.
    Swap.m_bDo180Flip = TRUE;
    Swap.Execute();
    EXPECT_EQ(a->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(a->GetRotation().Yaw, 0.5f + 3.1415927f);
    EXPECT_FLOAT_EQ(b->GetRotation().Yaw, -1.0f + 3.1415927f);
    // The same character twice: stays, turned by pi.
    Swap.m_NPC2 = AICTL_NPC_A;
    // Kept before the swap, because the expected turn is relative. It is one half turn, not two,
    // although both references name this character: 3.64 becomes about 6.78, again unwrapped.
    const f32 Yaw = a->GetRotation().Yaw;
    Swap.Execute();
    EXPECT_EQ(a->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(a->GetRotation().Yaw, Yaw + 3.1415927f);
}

//------------------------------------------------------------------------------
// Quests, the screen and the player on the fake services

namespace
{
class aicontrol_screen_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The actions keep using this pointer to a member of the fixture, so TearDown has to take
        // it back before the fixture is destroyed.
        aiactions_SetEnv(&Env);
        Rec.Install();
        // The inventory is global, so quest states left by an earlier test are cleared first.
        g_WembleInventory.Reset();
    }
    void TearDown() override
    {
        aiactions_SetEnv(nullptr);
        // The quest data comes from a test's temporary files and must not stay in the global
        // inventory for later tests.
        g_WembleInventory.ClearQuestData();
    }
    aictl_env Env;
    inventory_recorder Rec;
};
} // namespace

TEST_F(aicontrol_screen_test, FadeDistortionPlayerAndMaterialCalls)
{
    // Executed untouched: the default 1.5 seconds gives the rate 1 / 1.5 = 0.666667, the first
    // line expected below.
    ActionCameraFade Fade(0);
    Fade.Execute();
    ActionCameraFade Back(1);
    Back.m_bFadeout = FALSE;
    Back.m_Color = qcolor(255, 255, 255, 128);
    Back.m_Duration = 0.0f; // completes at once, no 1/0
    Back.Execute();
    // A negative duration is treated like zero and gives the same 1e+06, not a negative rate that
    // would run the fade backwards.
    Back.m_Duration = -2.0f;
    Back.Execute();
    // Only the amplitude is set, so the recorded "over 0" is the default number of seconds.
    ActionSetScreenDistortAmplitude Distort(2);
    Distort.m_Amplitude = 6.0f;
    Distort.Execute();
    ActionKillWembleSilently Kill(3);
    Kill.Execute();
    ActionToggleMaterialAnimation Mat(4);
    EXPECT_FALSE(Mat.ValidData()) << "NONE";
    // The name is listed with another kind than the one written here, yet the resource kind is
    // accepted. An integer is not, and the name stays as set.
    ASSERT_TRUE(aiprops_Set(Mat, "Material Name", aiprops_Text("Mat_Water", PROP_TYPE_RESOURCE)));
    EXPECT_FALSE(aiprops_Set(Mat, "Material Name", aiprops_Int(1)));
    EXPECT_TRUE(Mat.ValidData());
    Mat.m_bEnable = FALSE;
    Mat.Execute();
    // One line for each Execute above, in the order they ran.
    const std::vector<std::string> Want = {"fade to 0,0,0,255 rate 0.666667", "fade from 255,255,255,128 rate 1e+06",
                                           "fade from 255,255,255,128 rate 1e+06", "distort 6 over 0", "player reset",
                                           "material Mat_Water off"};
    EXPECT_EQ(Env.Calls, Want);
    // 1 / 1.0e-39 is 1e39, above the largest float of about 3.4e38, so plain division would give
    // infinity. The limit of 1e6 applies here too, though the duration is positive.
    EXPECT_EQ(aiaction_FadeRate(1.0e-39f), 1.0e6f) << "a rate past any float completes at once";
}

TEST_F(aicontrol_screen_test, QuestIdsIgnoreCaseFinishTheFirstOnlyAndTurnUpperOnTheNextWrite)
{
    // Two quests of the same name and one other, in the level's quest texts.
    dumkin_test::temp_dir Dir;
    // The texts are written below a temporary root in the folder layout the inventory searches, so
    // the test needs no game data.
    const std::string Strings = Dir.Path() + "/strings/eng";
    std::filesystem::create_directories(Strings);
    tool_text_section S;
    S.Name = "Strings";
    S.FieldNames = {"StringID"};
    S.FieldTypes = {"s"};
    // The order of the records gives the quest numbers used below: Q_GUARD is 0 and the two Q_HAT
    // are 1 and 2.
    for (const char* pId : {"Q_GUARD", "Q_HAT", "Q_HAT"})
        S.Records.push_back({nlohmann::ordered_json::array({pId})});
    // The section states its record count separately, so it has to follow the list above when an
    // id is added.
    S.Count = 3;
    std::string Error;
    // Both files get the same three ids. The string table beside them needs an entry for Q_HAT
    // only, the one quest whose name is reported.
    for (const char* pFile : {"questnames", "questdesc"})
    {
        const std::string Base = Strings + "/ch_01_quillstead_" + pFile;
        ASSERT_TRUE(tool_TextWrite((Base + ".info").c_str(), {S}, Error)) << Error;
        ASSERT_TRUE(tool_StringsWrite((Base + ".bin").c_str(), {{"Q_HAT", u"Hat", u""}}, Error)) << Error;
    }
    // The root must point at the temporary folder before InitQuestData reads from it. Dir lives to
    // the end of the test, so the files stay in place for its whole run.
    g_RscMgr.SetRootPath(Dir.Path().c_str(), 1);
    g_WembleInventory.InitQuestData();
    // Three, with the repeated id counted twice: entries are not merged by name. The checks on
    // quests 1 and 2 below depend on this.
    ASSERT_EQ(g_WembleInventory.GetQuestCount(), 3);
    ActionFinishSubQuest Sub(0);
    ActionFinishMainQuest Main(1);
    EXPECT_FALSE(Sub.ValidData()) << "Select Quest ID";
    ASSERT_TRUE(aiprops_Set(Sub, "QuestID", aiprops_Text("q_hat")));
    EXPECT_STREQ(Sub.m_QuestId.Get(), "q_hat") << "as written until the next property call";
    EXPECT_TRUE(Sub.ValidData());
    EXPECT_TRUE(Sub.UsesQuest(qstring("q_hat")));
    // Writes a property that has nothing to do with the quest. That is the point: the next
    // property call of any name turns the stored id to upper case.
    aiprops_Set(Sub, "ExecuteDelay", [] {
        prop_query Q;
        Q.SetFloat(0.0f);
        return Q;
    }());
    EXPECT_STREQ(Sub.m_QuestId.Get(), "Q_HAT");
    // UsesQuest compares exactly, so "q_hat" matched before the id was turned and no longer does.
    // ValidData and Execute find the quest in either case.
    EXPECT_FALSE(Sub.UsesQuest(qstring("q_hat")));
    // Assigned directly, without a property call, so it keeps its mixed case and Execute must find
    // Q_HAT by a comparison that ignores case.
    Main.m_QuestId = "q_Hat";
    Sub.Execute();
    EXPECT_EQ(Rec.QuestEvents, std::vector<std::string>{"Q_HAT"}) << "\"Quest Completed\" with the quest's name";
    EXPECT_EQ(Rec.Notices, 1);
    // The state goes from 0 to 1 with the sub quest action and to 2 with the main one. The second
    // Q_HAT stays at 0 throughout, because the search by name ends at the first match.
    EXPECT_EQ(g_WembleInventory.GetQuestState(1), 1);
    EXPECT_EQ(g_WembleInventory.GetQuestState(2), 0) << "the first of the name only";
    Main.Execute();
    EXPECT_EQ(g_WembleInventory.GetQuestState(1), 2) << "sub then main leaves it finished";
    EXPECT_EQ(g_WembleInventory.GetQuestState(2), 0);
    Main.m_QuestId = "Q_NONE";
    EXPECT_FALSE(Main.ValidData());
    Main.Execute(); // nothing
}

//------------------------------------------------------------------------------
// World objects

class aicontrol_world_test : public ::testing::Test
{
protected:
    world2_scene Scene;
};

// Runs the rigid instance, collision and effect actions on two real objects, each also serving as
// the object of the wrong type for the other's actions.
TEST_F(aicontrol_world_test, RigidInstancesEffectsAndCollisionFlags)
{
    rigid_instance* pCrate = Scene.Make<rigid_instance>(RIGID_INSTANCE_TYPE, 0x501);
    fx_object* pFx = Scene.Make<fx_object>(FX_OBJECT_TYPE, 0x4501);
    ASSERT_TRUE(pCrate && pFx);
    // The crate is inactive for the rest of the test, so hiding, hoisting and animating are all
    // shown to reach inactive objects.
    pCrate->OnObjectDeactivate();

    ActionRigidInstanceHidden Hide(0);
    Hide.m_Instance = 0x4501; // an effect is no rigid instance: skipped
    Hide.m_bOn = TRUE;
    Hide.Execute();
    Hide.m_Instance = 0x501;
    Hide.Execute();
    EXPECT_TRUE(pCrate->IsHidden());
    EXPECT_NE(pCrate->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE, 0) << "hidden does not collide";
    // Unhiding has to clear the collision flag that hiding set, or the crate would be visible but
    // passed through.
    Hide.m_bOn = FALSE;
    Hide.Execute();
    EXPECT_FALSE(pCrate->IsHidden());
    EXPECT_EQ(pCrate->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE, 0);

    ActionRigidInstanceHoistable Hoist(1);
    Hoist.m_Instance = 0x501;
    Hoist.m_bOn = TRUE;
    Hoist.Execute();
    EXPECT_NE(pCrate->GetInstanceFlags() & RIGID_FLAG_HOISTABLE, 0);
    // Being hoistable is kept in two places, an instance flag and an attribute bit, and the action
    // must set both so they agree.
    EXPECT_EQ(pCrate->GetAttrBits() & RIGID_ATTR_HOISTABLE, RIGID_ATTR_HOISTABLE);

    // Two instances, one missing: the other animates and is saved from now on.
    ActionStartRigidInstanceAnim Anim(2);
    // Replaces the one empty element the constructor made; appending alone would leave a 0 in
    // front. The missing guid stands first, so the crate is reached only if the loop goes on after
    // a failed lookup.
    Anim.m_Instances[0] = 0x999;
    Anim.m_Instances.Append(0x501);
    Anim.m_bLoops = TRUE;
    Anim.Execute();
    EXPECT_NE(pCrate->GetInstanceFlags() & RIGID_FLAG_ANIMATING, 0);
    EXPECT_TRUE(pCrate->IsSaved());

    // Collision flags: the three booleans follow an active object when it is chosen.
    ActionSetObjectCollisionFlags::TypeChoice().bBuilt = false; // as at the run's first listing
    // The chosen type is held once for the class, so the build mark is reset first. Otherwise the
    // value read next would depend on which tests ran earlier in the process.
    ActionSetObjectCollisionFlags Flags(3);
    EXPECT_EQ(aiprops_Get(Flags, "WorldObject Type").Data.Int, 47);
    prop_enum List;
    // Listing the properties has a side effect here: it builds the type lists on first use, which
    // moves the choice from 47 to 18.
    Flags.EnumerateProperties(List);
    EXPECT_EQ(aiprops_Get(Flags, "WorldObject Type").Data.Int, 18) << "once the lists are built";
    EXPECT_EQ(List.Find(aiprops_Path(3, "Collides").c_str()), -1) << "no booleans without an object";
    // Constructing a second action sets the shared choice back to 47, and the first action reports
    // it too. Code holding two of these must not expect separate choices.
    ActionSetObjectCollisionFlags Other(4);
    EXPECT_EQ(aiprops_Get(Flags, "WorldObject Type").Data.Int, 47) << "shared by the class";
    // A choice outside the lists names no type and reads nothing outside them.
    ASSERT_TRUE(aiprops_Set(Flags, "WorldObject Type", aiprops_Int(100000)));
    List.Clear();
    Flags.EnumerateProperties(List);
    const s32 i = List.Find(aiprops_Path(3, "WorldObject").c_str());
    // Find returns -1 for a missing name, so the index is checked before it is used.
    ASSERT_GE(i, 0);
    // A choice of 100000 is accepted as a value, but the reference is then listed with filter 0
    // instead of an entry read from beyond the lists.
    EXPECT_EQ(List[i].Value, 0u);
    // Made to differ from the other two settings before the object is chosen. The action must then
    // come out as true, false, true, which shows that it copied the object's state and not its own
    // defaults.
    pFx->SetCollidesWithPlayer(FALSE);
    ASSERT_TRUE(aiprops_Set(Flags, "WorldObject", aiprops_Guid(0x4501)));
    EXPECT_TRUE(Flags.m_bCollides);
    EXPECT_FALSE(Flags.m_bWembleCollides);
    EXPECT_TRUE(Flags.m_bNPCCollides);
    // Now the direction turns round: the changed booleans are written to the object by Execute.
    // The general flag and the NPC flag lie in different words, A and B.
    Flags.m_bCollides = FALSE;
    Flags.m_bNPCCollides = FALSE;
    Flags.Execute();
    EXPECT_NE(pFx->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE, 0);
    EXPECT_NE(pFx->GetFlagsB() & OBJECT_FLAG_B_NPC_NO_COLLIDE, 0);
    List.Clear();
    Flags.EnumerateProperties(List);
    // The same name could not be found while no object was set; with one chosen the booleans are
    // listed.
    EXPECT_GE(List.Find(aiprops_Path(3, "NPC Collides").c_str()), 0);

    // Effects: start asks for a (re)start on the next step; stop.
    ActionStartFXObject Start(5);
    Start.m_Object = 0x501; // not an effect: skipped
    Start.Execute();
    Start.m_Object = 0x4501;
    Start.Execute();
    // Execute only marks the request. The effect itself acts on it in its own step, which this
    // test does not run.
    EXPECT_NE(pFx->GetStateFlags() & FXOBJ_START_REQUESTED, 0u);
    ActionStopFXObject Stop(6);
    Stop.m_Object = 0x4501;
    Stop.Execute();
    EXPECT_EQ(pFx->GetStateFlags() & FXOBJ_PLAYING, 0u);
}

// Ropes, audio emitters and materials: the real objects the actions change.
TEST_F(aicontrol_world_test, RopeLengthsEmittersAndMaterialAnimation)
{
    // Two ropes, one deactivated; a record naming an effect and one naming nothing are passed over.
    rope* pVine = Scene.Make<rope>(ROPE_TYPE_ID, 0x1301);
    rope* pOther = Scene.Make<rope>(ROPE_TYPE_ID, 0x1302);
    fx_object* pFx = Scene.Make<fx_object>(FX_OBJECT_TYPE, 0x4501);
    ASSERT_TRUE(pVine && pOther && pFx);
    pOther->OnObjectDeactivate();
    // Kept for the check at the end of the rope part, which makes sure the new length really
    // differs from the old one.
    const f32 OtherLength = pOther->GetLength();
    ActionSetRopeLength Ropes(0);
    ASSERT_TRUE(aiprops_Set(Ropes, "Rope Count", aiprops_Int(4)));
    // Records that must be passed over stand before each valid one, so stopping early or pairing a
    // length with the wrong rope would be seen.
    const struct
    {
        guid Rope;
        f32 Length;
    } Records[] = {{0x4501, 1.0f}, {0x1301, 200.0f}, {0x999, 2.0f}, {0x1302, 35.5f}};
    for (s32 i = 0; i < 4; i++)
    {
        ASSERT_TRUE(aiprops_Set(Ropes, ("Rope" + std::to_string(i)).c_str(), aiprops_Guid(Records[i].Rope)));
        prop_query Q;
        Q.SetFloat(Records[i].Length);
        ASSERT_TRUE(aiprops_Set(Ropes, ("Rope Length" + std::to_string(i)).c_str(), Q));
    }
    Ropes.Execute();
    EXPECT_EQ(pVine->GetLength(), 200.0f);
    EXPECT_EQ(pVine->GetState(), ROPE_STATE_RETURN) << "it grows or shrinks to the new length";
    EXPECT_EQ(pOther->GetLength(), 35.5f) << "deactivated, still changed";
    // Had the rope begun at 35.5, the check above would pass even if the action did nothing.
    EXPECT_NE(OtherLength, 35.5f);

    // An emitter's 3D loop: switched off it releases its voice and stays silent; on, it plays again.
    music_test::placed_fake_audio Fake;
    // Takes the fake away again when the test ends, also when an ASSERT leaves it early. It is
    // declared after Fake and so is destroyed first, which keeps the global pointer from outliving
    // the object.
    struct audio_door
    {
        explicit audio_door(placed_audio* p) { placedaudio_SetAudio(p); }
        ~audio_door() { placedaudio_SetAudio(nullptr); }
    } Door(&Fake);
    // Far longer than the 13 steps of 0.125, or 1.625 in all, that the test runs. The sound does
    // not end on its own, so a second play comes from the switch.
    Fake.Lengths["HUM"] = 1000.0f;
    level_audio_emitter_desc D;
    D.Name = "Hum";
    D.Pos = {1000, 0, 0};
    D.TriggerRadius = 800;
    D.NearRadius = 200;
    D.FarRadius = 600;
    D.Playback = AUDIO_EMITTER_LOOP_3D;
    D.Sounds = {"HUM"};
    const std::vector<object*> Made = Scene.Load({level_AudioEmitter(0x5001, D)});
    ASSERT_EQ(Made.size(), 1u);
    audio_emitter* pHum = static_cast<audio_emitter*>(Made[0]);
    // The listener stands exactly on the emitter, well within its trigger radius of 800, so
    // distance never silences it.
    Fake.Listener = vector3(1000, 0, 0);
    // Each step advances the emitter first and then the fake by the same time, so the fake's clock
    // already includes what the emitter asked for in that step.
    auto Run = [&](s32 Steps) {
        for (s32 i = 0; i < Steps; i++)
        {
            pHum->OnAdvanceLogic(0.125f);
            Fake.Advance(0.125f);
        }
    };
    Run(4);
    // One play after four steps: the loop is started once, not again on every step.
    ASSERT_EQ(Fake.Count("play HUM"), 1);
    ActionDisableAudioEmitter Off(1);
    Off.m_Object = 0x1301; // a rope: skipped
    Off.Execute();
    EXPECT_TRUE(pHum->IsEnabled());
    Off.m_Object = 0x5001;
    Off.Execute();
    EXPECT_FALSE(pHum->IsEnabled());
    // Counted before any further step, so the voice is released by Execute itself and not by the
    // emitter's next update.
    EXPECT_EQ(Fake.Count("release HUM"), 1);
    Run(8);
    EXPECT_EQ(Fake.Count("play HUM"), 1) << "silent while off";
    ActionEnableAudioEmitter On(2);
    On.m_Object = 0x5001;
    On.Execute();
    // One step is enough: enabling lets the emitter start the sound on its next update, which
    // makes the second play.
    Run(1);
    EXPECT_TRUE(pHum->IsEnabled());
    EXPECT_EQ(Fake.Count("play HUM"), 2);

    // The material manager's texture animation, by name in any letter case;
    // a material of that name without the animation is left alone.
    g_MaterialMgr.Kill();
    material2 Water, Plain;
    std::snprintf(Water.m_Name, sizeof(Water.m_Name), "%s", "Mat_Water");
    // Only Water can animate. Plain lacks the flag, so stopping it by name must change nothing.
    Water.m_Flags |= MATERIAL_FLAG_UV_ANIM;
    std::snprintf(Plain.m_Name, sizeof(Plain.m_Name), "%s", "Mat_Stone");
    g_MaterialMgr.RegisterMaterial(Water);
    g_MaterialMgr.RegisterMaterial(Plain);
    ActionToggleMaterialAnimation Mat(3);
    Mat.m_MaterialName = "mat_water";
    Mat.m_bEnable = FALSE;
    Mat.Execute();
    // Looked up in the manager by handle, because the action changes the manager's material. The
    // action's name is in lower case while the material was registered as "Mat_Water".
    EXPECT_NE(g_MaterialMgr.GetMaterial(Water.m_Handle)->m_Flags & MATERIAL_FLAG_ANIM_STOPPED, 0u);
    Mat.m_bEnable = TRUE;
    Mat.Execute();
    EXPECT_EQ(g_MaterialMgr.GetMaterial(Water.m_Handle)->m_Flags & MATERIAL_FLAG_ANIM_STOPPED, 0u);
    Mat.m_MaterialName = "Mat_Stone";
    Mat.m_bEnable = FALSE;
    Mat.Execute();
    EXPECT_EQ(g_MaterialMgr.GetMaterial(Plain.m_Handle)->m_Flags & MATERIAL_FLAG_ANIM_STOPPED, 0u);
    Mat.m_MaterialName = "NONE";
    Mat.Execute(); // names no material: nothing
    // Empties the global manager, so the two test materials are not found by name in later tests.
    g_MaterialMgr.Kill();
}
