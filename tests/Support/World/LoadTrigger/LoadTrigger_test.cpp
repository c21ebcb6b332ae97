// Load triggers: crossings of the middle planes (walks scripted step by step),
// the order of the layer requests, the debug teleport, the older property
// names, and the level data with its four layer blocks.
#include "../world2_scene.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "level_world2.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
// These tests check what a load trigger asks of the layer system by swapping the real requests for
// recorders. Each recorder appends one text line to a single shared list, and the fixture installs
// them as hooks before a test and removes them after it. The tests then move positions past a
// trigger, teleport through it, write its properties or load it from level data, and compare the
// recorded lines or the trigger's lists. Because the list is static it outlives each test, so it
// has to be cleared before any phase whose lines are counted.
std::vector<std::string>& lttest_Requests()
{
    static std::vector<std::string> s_Requests;
    return s_Requests;
}
void lttest_Deactivate(const char* p) { lttest_Requests().push_back(std::string("deactivate ") + p); }
void lttest_Unload(const char* p) { lttest_Requests().push_back(std::string("unload ") + p); }
void lttest_Load(const char* p) { lttest_Requests().push_back(std::string("load ") + p); }
void lttest_Activate(const char* p) { lttest_Requests().push_back(std::string("activate ") + p); }
// Records only the four list sizes, in parameter order and with no separator, so a line reads
// unambiguously only while each count stays below ten.
void lttest_Lists(const qarray<qstring>& A, const qarray<qstring>& D, const qarray<qstring>& L, const qarray<qstring>& U)
{
    lttest_Requests().push_back("lists " + std::to_string(A.GetCount()) + std::to_string(D.GetCount()) +
                                std::to_string(L.GetCount()) + std::to_string(U.GetCount()));
}
void lttest_Flush() { lttest_Requests().push_back("flush"); }

class load_trigger_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lttest_Requests().clear();
        // The initializer is positional: the recorders must stay in the member order of the hooks
        // struct, or requests would be logged under the wrong word.
        load_trigger_layer_hooks H = {lttest_Deactivate, lttest_Unload, lttest_Load,
                                      lttest_Activate,   lttest_Lists,  lttest_Flush};
        load_trigger_SetLayerHooks(H);
    }
    // Empty hooks replace the recorders so that later tests in the same process do not write into
    // this list.
    void TearDown() override { load_trigger_SetLayerHooks(load_trigger_layer_hooks{}); }

    // Builds a box centred on the origin with half sizes 100, 100 and 20, so its middle planes are
    // x = 0, y = 0 and z = 0. It carries five names in total, two of them objects to load, which
    // is why one firing gives five request lines.
    load_trigger* MakeTrigger()
    {
        load_trigger* p = Scene.Make<load_trigger>(LOAD_TRIGGER_TYPE_ID);
        p->SetPlacement(vector3(0, 0, 0), vector3(100, 100, 20), radian3(0, 0, 0));
        p->m_LoadObjects.Append(qstring("Caves"));
        p->m_LoadObjects.Append(qstring("Mine"));
        p->m_UnloadObjects.Append(qstring("Town"));
        p->m_LoadResources.Append(qstring("CavesRes"));
        p->m_UnloadResources.Append(qstring("TownRes"));
        return p;
    }
    world2_scene Scene;
};

TEST_F(load_trigger_test, ScriptedWalksFireOnEveryMiddleCrossingInRequestOrder)
{
    load_trigger* p = MakeTrigger();
    // A step counts when it reaches, leaves or passes a middle plane within the box. In the first
    // walk only -30 to 10 changes side of z = 0, so it fires once. In the second, arriving at z =
    // 0 and leaving it both count, giving 2. In the third, x goes from -50 to 50 and then z from
    // -10 to 10, again 2. Those walks stay at y = 0 throughout, which does not count as a
    // crossing.
    struct row
    {
        const char* pName;
        std::vector<vector3> Walk; // positions at successive steps
        s32 Fires;
    } Rows[] = {
        {"straight through, outside to outside", {{0, 0, -60}, {0, 0, -30}, {0, 0, 10}, {0, 0, 60}}, 1},
        {"onto the middle plane and back", {{0, 0, -10}, {0, 0, 0}, {0, 0, -10}}, 2},
        {"through two middle planes in two steps", {{-150, 0, -10}, {-50, 0, -10}, {50, 0, -10}, {50, 0, 10}}, 2},
        {"inside, never reaching a middle plane", {{10, 10, 5}, {50, 50, 15}, {90, 10, 5}}, 0},
        {"beside the box", {{300, 0, -60}, {300, 0, 60}}, 0},
        {"standing still on the plane", {{0, 0, 0}, {0, 0, 0}}, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // All rows share one trigger, so this also relies on a trigger being able to fire again
        // after it has fired.
        lttest_Requests().clear();
        s32 Fired = 0;
        // A crossing needs the previous position too, so a walk of n positions gives n - 1 steps.
        for (size_t i = 1; i < R.Walk.size(); i++)
            Fired += p->CheckCrossing(R.Walk[i - 1], R.Walk[i]) ? 1 : 0;
        EXPECT_EQ(Fired, R.Fires);
        EXPECT_EQ(lttest_Requests().size(), size_t(5 * R.Fires));
    }
    lttest_Requests().clear();
    // One step can jump the whole box: both ends lie beyond the half depth of 20, yet the segment
    // between them crosses z = 0.
    ASSERT_TRUE(p->CheckCrossing(vector3(0, 0, -60), vector3(0, 0, 60)));
    // Old objects are deactivated before their resources are unloaded, and new resources are
    // loaded before the objects are activated. Names within one list keep the order in which they
    // were appended.
    const std::vector<std::string> Want = {"deactivate Town", "unload TownRes", "load CavesRes", "activate Caves",
                                           "activate Mine"};
    EXPECT_EQ(lttest_Requests(), Want);

    // A turned trigger crosses along its own axes.
    load_trigger* q = MakeTrigger();
    // The quarter turn about y lays the half size of 20 along world x and the 100 along world z.
    // The first step therefore passes right through the box, while z = 150 to 160 lies beyond its
    // 100.
    q->SetPlacement(vector3(1000, 0, 0), vector3(100, 100, 20), radian3(0, 1.5707964f, 0));
    lttest_Requests().clear();
    EXPECT_TRUE(q->CheckCrossing(vector3(950, 0, 0), vector3(1050, 0, 0)));
    EXPECT_FALSE(q->CheckCrossing(vector3(1000, 0, 150), vector3(1000, 0, 160)));
}

TEST_F(load_trigger_test, TeleportTriggersNeverFireButApplyWhenAskedAndJumpThePlayer)
{
    load_trigger* p = MakeTrigger();
    p->SetName("Gate");
    p->m_Teleport = TRUE;
    // The same step fires an ordinary trigger in the walk test; here the teleport flag alone stops
    // it.
    EXPECT_FALSE(p->CheckCrossing(vector3(0, 0, -60), vector3(0, 0, 60)));
    EXPECT_TRUE(lttest_Requests().empty());
    // Activation by name ignores the teleport flag and sends the same five single requests as a
    // crossing.
    EXPECT_TRUE(ActivateLoadTriggerByName("gate")) << "found by name in any case";
    EXPECT_EQ(lttest_Requests().size(), 5u);
    EXPECT_FALSE(ActivateLoadTriggerByName("Nowhere"));

    // The teleport call is given only the trigger, so the player has to exist in the object
    // manager under the player's guid beforehand.
    object* pPlayer = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID));
    ASSERT_NE(pPlayer, nullptr);
    // Moving the trigger off the origin makes its centre recognisable in the player's position
    // afterwards.
    p->SetPlacement(vector3(400, 50, 0), vector3(100, 100, 20), radian3(0, 0, 0));
    lttest_Requests().clear();
    load_trigger_Teleport(p);
    // A teleport hands over all lists in one call and then flushes, instead of sending a request
    // per name. The digits are two layers to activate (Caves, Mine) and one each to deactivate,
    // load and unload.
    const std::vector<std::string> Want = {"lists 2111", "flush"};
    EXPECT_EQ(lttest_Requests(), Want);
    EXPECT_EQ(pPlayer->GetPosition().x, 400.0f);
    EXPECT_EQ(pPlayer->GetPosition().y, 50.0f);
    lttest_Requests().clear();
    p->m_Teleport = FALSE;
    load_trigger_Teleport(p);
    EXPECT_TRUE(lttest_Requests().empty()) << "only teleport triggers jump";
    load_trigger_Teleport(pPlayer); // not a load trigger: nothing
    EXPECT_TRUE(lttest_Requests().empty());
}

TEST_F(load_trigger_test, OlderLayerNamesConvertWhileUpdatedIsSet)
{
    struct row
    {
        bool bTeleport, bObjects, bResources;
        const char* pLoadGoesTo;   // list of a "Load\Layer n" name
        const char* pUnloadGoesTo; // list of an "Unload\Layer n" name
    } Rows[] = {
        {true, false, false, "LoadObjects", "UnloadObjects"},  {false, false, false, nullptr, nullptr},
        {false, false, true, "LoadResources", "UnloadResources"}, {false, true, false, "LoadObjects", "UnloadObjects"},
        {false, true, true, "LoadObjects", "UnloadResources"},
    };
    // The flags choose where an old name goes. Teleport alone sends it to the object lists, no
    // flag drops it, and one apply flag picks that kind. With both apply flags, loads go to
    // objects but unloads go to resources.
    for (const row& R : Rows)
    {
        load_trigger* p = Scene.Make<load_trigger>(LOAD_TRIGGER_TYPE_ID);
        p->m_Teleport = R.bTeleport;
        p->m_ApplyToObjects = R.bObjects;
        p->m_ApplyToResources = R.bResources;
        prop_query Name;
        Name.SetText(PROP_TYPE_LAYER_NAME, "Deep");
        p->SetProperty("Load\\Layer 0", Name);
        // Index 3 on an empty list still gives a count of 1, so the old index does not pad the
        // list.
        p->SetProperty("Unload\\Layer 3", Name);
        // This name also starts with "Load\Layer ", but it must not be taken for a layer;
        // otherwise the load list would count 2.
        p->SetProperty("Load\\Layer List Count", Name);
        for (const char* pList : {"LoadObjects", "UnloadObjects", "LoadResources", "UnloadResources"})
        {
            prop_query Q;
            p->GetProperty(&Q, qfs("%s\\Layer List Count", pList).Get());
            // The null checks come first because a std::string must not be compared with a null
            // pointer. In the row with two nulls all four lists are expected to be empty.
            const bool bWant = (R.pLoadGoesTo && std::string(pList) == R.pLoadGoesTo) ||
                               (R.pUnloadGoesTo && std::string(pList) == R.pUnloadGoesTo);
            EXPECT_EQ(Q.Data.Int, bWant ? 1 : 0) << pList << " row " << (&R - Rows);
        }
    }
    load_trigger* p = Scene.Make<load_trigger>(LOAD_TRIGGER_TYPE_ID);
    prop_query Any;
    // The query holds no value: writing the property at all is what turns conversion off, and it
    // reads back false below.
    EXPECT_TRUE(p->SetProperty("Updated", Any));
    prop_query Name;
    Name.SetText(PROP_TYPE_LAYER_NAME, "Deep");
    p->SetProperty("Load\\Layer 0", Name);
    EXPECT_EQ(p->m_LoadObjects.GetCount(), 0) << "no conversion once Updated was written";
    prop_query Q;
    ASSERT_TRUE(p->GetProperty(&Q, "Updated"));
    EXPECT_FALSE(Q.Data.Bool);
}

TEST_F(load_trigger_test, LevelDataReadsTheFourBlocks)
{
    level_load_trigger_desc D;
    D.Name = "CaveMouth";
    D.Pos = {0, 100, 450};
    D.Half = {150, 100, 20};
    D.LoadObjects = {"Caves"};
    D.UnloadObjects = {"Town", "Fields"};
    D.LoadResources = {"Caves"};
    level_load_trigger_desc E = D;
    E.Name = "Back";
    E.bTeleport = true;
    level_fixture_object Odd = level_LoadTrigger(0x601, E);
    // Table 1 is the block of objects to unload: that list ends up empty, while the objects to
    // load from the neighbouring block still arrive.
    Odd.Tables[1].Name = "SomethingElse"; // a block under another name leaves its list empty
    std::vector<object*> Made = Scene.Load({level_LoadTrigger(0x600, D), Odd});
    ASSERT_EQ(Made.size(), 2u);
    load_trigger* p = static_cast<load_trigger*>(Made[0]);
    EXPECT_STREQ(p->GetName(), "CaveMouth");
    EXPECT_FALSE(p->IsTeleport());
    ASSERT_EQ(p->m_UnloadObjects.GetCount(), 2);
    EXPECT_STREQ(p->m_UnloadObjects[1].Get(), "Fields");
    EXPECT_EQ(p->m_LoadResources.GetCount(), 1);
    // The description never filled this list, and it reads back as empty.
    EXPECT_EQ(p->m_UnloadResources.GetCount(), 0);
    EXPECT_EQ(p->GetHalfDimensions().x, 150.0f);
    load_trigger* q = static_cast<load_trigger*>(Made[1]);
    EXPECT_STREQ(q->GetName(), "Back");
    EXPECT_TRUE(q->IsTeleport());
    EXPECT_EQ(q->m_UnloadObjects.GetCount(), 0);
    EXPECT_EQ(q->m_LoadObjects.GetCount(), 1);
    prop_query Layer;
    // Layer indices in property names start at 0, so Layer 1 is the second name, Fields.
    ASSERT_TRUE(p->GetProperty(&Layer, "UnloadObjects\\Layer 1"));
    EXPECT_EQ(Layer.Kind, PROP_TYPE_LAYER_NAME);
    EXPECT_STREQ(Layer.Data.Text, "Fields");
}
} // namespace
