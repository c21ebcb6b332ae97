#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "fw_test_types.h"
#include "level_fixture.h"
#include "q_debug.h"
#include "test_support.h"

// Debug lines that matter for order go into the same event list as the
// objects' calls.

void layertest_Sink(const char* pText)
{
    std::string Line(pText);
    while (!Line.empty() && Line.back() == '\n')
        Line.pop_back();
    const bool bKeep = Line.rfind("Error loading layer", 0) == 0 || Line.rfind("Failed to load resource", 0) == 0 ||
                       Line.rfind("[", 0) == 0 || Line.find("refused") != std::string::npos ||
                       Line.find("does not contain") != std::string::npos;
    if (bKeep)
        fwtest_Events().push_back("LOG " + Line);
}

level_fixture_object layertest_Thing(u32 Lo, const char* pName, s32 Health)
{
    level_fixture_object O;
    O.Type = "FwThing";
    O.Guid = guid_Make(Lo, 0x00ABC000);
    O.Fields = {level_FieldInt("ObjectFlags", OBJECT_FLAG_A_MARKER), level_FieldString("ObjName", pName), level_FieldInt("Health", Health), level_FieldInt("ObjSaveFlag", 1)};
    return O;
}

// Layers "Cave", "Base", "attic" (listed unsorted). Base starts active with its
// resources; Cave has objects and a resource list; attic has no export file.
level_fixture layertest_Fixture()
{
    level_fixture L;
    level_fixture_layer Cave;
    Cave.Name = "Cave";
    Cave.Objects = {layertest_Thing(3, "Bat", 1)};
    Cave.Resources = {"cave_rock.nosuch"};
    level_fixture_layer Base;
    Base.Name = "Base";
    level_fixture_object Stray;
    Stray.Type = "NoSuchType"; // a table of no registered type is skipped
    Stray.Guid = guid_Make(9, 9);
    level_fixture_object Res;
    Res.Type = "Resources";
    Res.Guid = guid_Make(8, 8);
    Base.Objects = {layertest_Thing(1, "Door", 5), Stray, layertest_Thing(2, "Lamp", 7), Res};
    Base.Resources = {"base_wall.nosuch"};
    level_fixture_layer Attic;
    Attic.Name = "attic";
    Attic.bWriteExport = false;
    L.Layers = {Cave, Base, Attic};
    L.InitialObjectLayers = {"base"};
    L.InitialResourceLayers = {"Base"};
    L.ManualResources = {"sky.qbmp", "notes.txt"};
    level_fixture_selset Set;
    Set.Guid = guid_Make(0x10, 0x20);
    Set.Name = "Lights";
    Set.Members = {guid_Make(1, 0x00ABC000)};
    L.SelectionSets = {Set};
    return L;
}

class layer_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwtest_ResetObjects();
        selset_Init();
        g_RscMgr.Init();
        g_LayerMgr.Init();
        g_RscMgr.SetRootPath((m_Dir.Path() + "/").c_str(), 0);
    }
    void TearDown() override
    {
        q_SetDebugSink(nullptr);
        LevelLoader_Close();
        g_ObjMgr.Kill();
        g_RscMgr.Kill();
        selset_Kill();
    }
    void Write(const level_fixture& L)
    {
        std::string Error;
        ASSERT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
    }
    // Events since the last call, without the channel lines.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out = fwtest_Events();
        fwtest_Events().clear();
        return Out;
    }
    u8 State(const char* pName) { return g_LayerMgr.GetLayer(g_LayerMgr.FindLayer(pName)).State; }
    static qarray<qstring> List(std::initializer_list<const char*> Names)
    {
        qarray<qstring> Out;
        for (const char* p : Names)
            Out.Append(qstring(p));
        return Out;
    }
    dumkin_test::temp_dir m_Dir;
};

TEST_F(layer_mgr_test, LoadsALevelInTheEnginesOrder)
{
    Write(layertest_Fixture());
    q_SetDebugSink(layertest_Sink);
    ASSERT_EQ(LevelLoader_Open(), 1);
    q_SetDebugSink(nullptr);

    // Sorted without regard to case.
    ASSERT_EQ(g_LayerMgr.GetLayerCount(), 3);
    EXPECT_STREQ(g_LayerMgr.GetLayer(0).Name, "attic");
    EXPECT_STREQ(g_LayerMgr.GetLayer(1).Name, "Base");
    EXPECT_STREQ(g_LayerMgr.GetLayer(2).Name, "Cave");

    // Objects are created layer by layer (table order), imported, then left
    // inactive; the initial layer is then activated, newest object first.
    const std::vector<std::string> Expected = {
        "LOG Error loading layer 'attic'",
        "I Door", "D Door", "I Lamp", "D Lamp", "I Bat", "D Bat",
        "A Lamp", "A Door",
        "LOG Failed to load resource: sky.qbmp",
    };
    EXPECT_EQ(Take(), Expected);
    EXPECT_NE(g_LayerMgr.GetLastFlushReport().Find("nDeact:0  nUnload:0  nLoad:0  nActivate:1\n"), -1)
        << g_LayerMgr.GetLastFlushReport().Get();

    EXPECT_EQ(State("base"), LAYER_STATE_ACTIVE | LAYER_STATE_LOADED);
    EXPECT_EQ(g_LayerMgr.GetLayer(1).Policy, LAYER_POLICY_KEEP_ACTIVE | LAYER_POLICY_KEEP_LOADED);
    EXPECT_EQ(State("Cave"), 0);
    EXPECT_EQ(g_ManualLevelResources.GetCount(), 0); // the one manual resource failed, notes.txt is not manual

    object* pDoor = g_ObjMgr.LockObject(guid_Make(1, 0x00ABC000));
    ASSERT_NE(pDoor, nullptr);
    EXPECT_EQ(static_cast<fwtest_thing*>(pDoor)->m_Health, 5);
    EXPECT_TRUE(pDoor->IsLayerActive());
    EXPECT_EQ(g_ObjMgr.LockObject(guid_Make(3, 0x00ABC000)), nullptr); // Bat exists but is inactive
    EXPECT_EQ(g_ObjMgr.GetNumObjects(), 3);

    ASSERT_EQ(g_SelSetMgr.GetCount(), 1);
    EXPECT_STREQ(g_SelSetMgr.Get(0)->Name.Get(), "Lights");

    // The flush report's lines, as the engine writes them.
    const std::string Report = g_LayerMgr.GetLastFlushReport().Get();
    const std::string Stars(60, '*');
    EXPECT_EQ(Report.substr(0, 61 * 3 + 42),
              Stars + "\n***               +++ LAYERMGR-FLUSH +++                 ***\n" + Stars + "\n" +
                  "nDeact:0  nUnload:0  nLoad:0  nActivate:1\n");
    EXPECT_NE(Report.find("Timer 7: "), std::string::npos);
}

TEST_F(layer_mgr_test, TriggerListsLoadBeforeActivatingAndDeactivateBeforeUnloading)
{
    Write(layertest_Fixture());
    ASSERT_EQ(LevelLoader_Open(), 1);
    Take();

    q_SetDebugSink(layertest_Sink);
    // A load trigger naming only Cave: Base stays (it is an initial layer).
    g_LayerMgr.ApplyLayerLists(List({"CAVE"}), List({}), List({}), List({}));
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"LOG Failed to load resource: cave_rock.nosuch", "A Bat"}));
    EXPECT_EQ(State("Cave"), LAYER_STATE_ACTIVE | LAYER_STATE_LOADED);
    EXPECT_EQ(State("Base"), LAYER_STATE_ACTIVE | LAYER_STATE_LOADED);

    // A trigger that names nothing: Cave (not an initial layer) goes.
    g_LayerMgr.ApplyLayerLists(List({}), List({}), List({}), List({}));
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"D Bat"}));
    EXPECT_EQ(State("Cave"), 0);
    EXPECT_NE(g_LayerMgr.GetLastFlushReport().Find("nDeact:1  nUnload:1  nLoad:0  nActivate:0"), -1);

    // Unloading an active layer deactivates its objects first.
    g_LayerMgr.ApplyLayerLists(List({}), List({}), List({}), List({"Base"}));
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"D Lamp", "D Door"}));
    EXPECT_EQ(State("Base"), 0);

    // Activating a layer whose resources are not loaded loads them first.
    g_LayerMgr.ActivateLayer("base");
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"LOG Failed to load resource: base_wall.nosuch", "A Lamp", "A Door"}));
    q_SetDebugSink(nullptr);
}

TEST_F(layer_mgr_test, BothRequestsOnAnActiveLayerDeactivateIt)
{
    Write(layertest_Fixture());
    ASSERT_EQ(LevelLoader_Open(), 1);
    Take();
    g_LayerMgr.ActivateLayer("Base");
    g_LayerMgr.DeactivateLayer("Base");
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"D Lamp", "D Door"}));
    EXPECT_EQ(State("Base"), LAYER_STATE_LOADED); // requests cleared, stays inactive

    // Again, with another layer's activation counted: Base comes back.
    g_LayerMgr.ActivateLayer("Base");
    g_LayerMgr.Flush();
    Take();
    g_LayerMgr.ActivateLayer("Base");
    g_LayerMgr.DeactivateLayer("Base");
    g_LayerMgr.ActivateLayer("Cave");
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"D Lamp", "D Door", "A Lamp", "A Door", "A Bat"}));
    EXPECT_TRUE(g_LayerMgr.IsLayerActive(g_LayerMgr.FindLayer("Base")));

    // Unknown names do nothing.
    g_LayerMgr.ActivateLayer("Nowhere");
    EXPECT_FALSE(g_LayerMgr.IsDirty());
}

TEST_F(layer_mgr_test, SuspendAndSavedLayerStates)
{
    Write(layertest_Fixture());
    ASSERT_EQ(LevelLoader_Open(), 1);
    g_LayerMgr.Suspend(TRUE);
    EXPECT_EQ(State("Base"), 0);
    EXPECT_EQ(g_LayerMgr.GetLayer(1).Policy & (LAYER_POLICY_WAS_ACTIVE | LAYER_POLICY_WAS_LOADED),
              LAYER_POLICY_WAS_ACTIVE | LAYER_POLICY_WAS_LOADED);
    g_LayerMgr.Suspend(FALSE);
    EXPECT_EQ(State("Base"), LAYER_STATE_ACTIVE | LAYER_STATE_LOADED);
    EXPECT_EQ(g_LayerMgr.GetLayer(1).Policy, LAYER_POLICY_KEEP_ACTIVE | LAYER_POLICY_KEEP_LOADED);

    // Two flags per layer in table order; restoring requests the differences.
    bitstream BS;
    BS.Init(16);
    g_LayerMgr.SaveLayerSate(BS);
    EXPECT_EQ(BS.GetNBitsUsed(), 6);
    g_LayerMgr.ActivateLayer("Cave");
    g_LayerMgr.DeactivateLayer("Base");
    g_LayerMgr.Flush();
    BS.SetCursor(0);
    g_LayerMgr.RestoreState(BS);
    EXPECT_TRUE(g_LayerMgr.IsDirty());
    g_LayerMgr.Flush();
    EXPECT_EQ(State("Base"), LAYER_STATE_ACTIVE | LAYER_STATE_LOADED);
    EXPECT_EQ(State("Cave"), 0);
}

TEST_F(layer_mgr_test, BadLayerListsFailTheLoad)
{
    struct row
    {
        const char* pName;
        const char* pFile;
        const char* pText; // NULL: the file is removed
        const char* pMessage;
    };
    const row Rows[] = {
        {"no layer list", "AllUsedLayers.txt", nullptr, "AllUsedLayers.txt] not found"},
        {"wrong first table", "AllUsedLayers.txt", "[ Stuff : 1 ]\n{ LayerName:s }\n\"Base\"\n",
         "AllUsedLayers.txt does not contain an 'Layers' header"},
        {"no resource list", "InitialResourceLayers.txt", nullptr, "InitialResourceLayers.txt] not found"},
        {"object list without header", "InitialObjectLayers.txt", "[ Other : 0 ]\n",
         "InitialObjectsLayers.txt does not contain an 'Layers' header"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        fwtest_ResetObjects();
        Write(layertest_Fixture());
        const std::string Path = m_Dir.File(r.pFile);
        if (r.pText)
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.pText, std::string(r.pText).size()));
        else
            std::remove(Path.c_str());
        q_SetDebugSink(layertest_Sink);
        EXPECT_EQ(LevelLoader_Open(), 0);
        q_SetDebugSink(nullptr);
        bool bFound = false;
        for (const std::string& E : Take())
            bFound = bFound || E.find(r.pMessage) != std::string::npos;
        EXPECT_TRUE(bFound);
        LevelLoader_Close();
    }
}

// A level's objects listed from its files without loading it (what a save is
// checked against): the layers and tables the load reads, by GUID; exactly
// the objects the load then creates. A record without a GUID gets a new one
// at load, so a list with one cannot name every object; a level without a
// layer list has none.
TEST_F(layer_mgr_test, ALevelsObjectsAreListedAsTheLoadCreatesThem)
{
    Write(layertest_Fixture());
    const std::string Root = m_Dir.Path() + "/";
    qarray<guid> Guids;
    bool bAllNamed = false;
    ASSERT_EQ(layer_ListObjects(Root.c_str(), Guids, bAllNamed), 3);
    EXPECT_TRUE(bAllNamed);
    std::vector<guid> Listed;
    for (s32 i = 0; i < Guids.GetCount(); i++)
        Listed.push_back(Guids[i]);
    // Cave's Bat, then Base's Door and Lamp (its unregistered type and its
    // "Resources" table are no objects); attic has no export.
    EXPECT_EQ(Listed, (std::vector<guid>{guid_Make(3, 0x00ABC000), guid_Make(1, 0x00ABC000), guid_Make(2, 0x00ABC000)}));
    ASSERT_EQ(LevelLoader_Open(), 1);
    EXPECT_EQ(g_ObjMgr.GetNumObjects(), static_cast<s32>(Listed.size()));
    for (guid G : Listed)
        EXPECT_NE(g_ObjMgr.LockObjectEvenIfDeactivated(G), nullptr);

    // An object's record followed by tables of its own (which its import
    // reads, as a camera path's keys): the objects after it are still listed.
    level_fixture Keyed = layertest_Fixture();
    level_fixture_object& Door = Keyed.Layers[1].Objects[0];
    Door.Tables = {{"Keyframes", {{level_FieldInt("Key", 1)}, {level_FieldInt("Key", 2)}}},
                   {"Notes", {{level_FieldString("Text", "x")}}}};
    Write(Keyed);
    ASSERT_EQ(layer_ListObjects(Root.c_str(), Guids, bAllNamed), 3);
    EXPECT_TRUE(bAllNamed);
    Listed.clear();
    for (s32 i = 0; i < Guids.GetCount(); i++)
        Listed.push_back(Guids[i]);
    EXPECT_EQ(Listed, (std::vector<guid>{guid_Make(3, 0x00ABC000), guid_Make(1, 0x00ABC000), guid_Make(2, 0x00ABC000)}));

    level_fixture L = layertest_Fixture();
    L.Layers[0].Objects.push_back(layertest_Thing(0, "Unnamed", 1));
    L.Layers[0].Objects.back().Guid = 0;
    Write(L);
    ASSERT_EQ(layer_ListObjects(Root.c_str(), Guids, bAllNamed), 3);
    EXPECT_FALSE(bAllNamed);
    EXPECT_EQ(Guids.GetCount(), 3);

    std::remove(m_Dir.File("AllUsedLayers.txt").c_str());
    EXPECT_EQ(layer_ListObjects(Root.c_str(), Guids, bAllNamed), -1);
    EXPECT_EQ(Guids.GetCount(), 0);
}

TEST_F(layer_mgr_test, LayerNamesThatWouldLeaveTheFolderAreRefused)
{
    level_fixture L = layertest_Fixture();
    Write(L);
    ASSERT_TRUE(level_WriteLayerList(m_Dir.File("AllUsedLayers.txt"),
                                     {"Base", "../outside", "sub/dir", "c:evil", "..", "Cave"}));
    // The initial lists' names that are no layer: each gets its own line.
    ASSERT_TRUE(level_WriteLayerList(m_Dir.File("InitialResourceLayers.txt"), {"Base", "../../../../etc/passwd"}));
    ASSERT_TRUE(level_WriteLayerList(m_Dir.File("InitialObjectLayers.txt"), {"Base", "../attic"}));
    q_SetDebugSink(layertest_Sink);
    ASSERT_EQ(LevelLoader_Open(), 1);
    q_SetDebugSink(nullptr);
    ASSERT_EQ(g_LayerMgr.GetLayerCount(), 2);
    s32 Refusals = 0;
    bool bResourceLine = false, bObjectLine = false;
    for (const std::string& E : Take())
    {
        Refusals += E.find("refused") != std::string::npos;
        bResourceLine = bResourceLine ||
                        E.find("InitialResourceLayers.txt: layer name '../../../../etc/passwd' refused") != std::string::npos;
        bObjectLine = bObjectLine || E.find("InitialObjectLayers.txt: layer name '../attic' refused") != std::string::npos;
    }
    EXPECT_EQ(Refusals, 6);
    EXPECT_TRUE(bResourceLine);
    EXPECT_TRUE(bObjectLine);
    qstring Path;
    EXPECT_FALSE(LevelLoader_FindFile("../AllUsedLayers.txt", Path));
    EXPECT_FALSE(LevelLoader_FindFile("/etc/passwd", Path));
    EXPECT_TRUE(LevelLoader_FindFile("AllUsedLayers.txt", Path));
}

TEST_F(layer_mgr_test, DestroyingALayerObjectKeepsTheRestOfItsLayer)
{
    Write(layertest_Fixture());
    ASSERT_EQ(LevelLoader_Open(), 1);
    // Base lists Lamp, then Door: destroy the head and the one behind it stays reachable.
    const guid Lamp = guid_Make(2, 0x00ABC000);
    const s32 LampSlot = g_ObjMgr.GetSlotFromGuid(Lamp);
    ASSERT_GE(LampSlot, 0);
    g_ObjMgr.DestroyObject(Lamp);
    Take();
    g_LayerMgr.DeactivateLayer("Base");
    g_LayerMgr.Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"D Door"}));
}

TEST_F(layer_mgr_test, RequestsOfALogicStepTakeEffectAtItsEnd)
{
    Write(layertest_Fixture());
    ASSERT_EQ(LevelLoader_Open(), 1);
    fwtest_thing* pDoor = static_cast<fwtest_thing*>(g_ObjMgr.LockObject(guid_Make(1, 0x00ABC000)));
    ASSERT_NE(pDoor, nullptr);
    pDoor->m_pOnLogic = [](fwtest_thing*) {
        g_LayerMgr.ActivateLayer("Cave");
        // Still only queued while the object pass runs.
        EXPECT_FALSE(g_LayerMgr.IsLayerActive(g_LayerMgr.FindLayer("Cave")));
    };
    Take();
    g_LogicMgr.SingleStep(0.05f);
    EXPECT_TRUE(g_LayerMgr.IsLayerActive(g_LayerMgr.FindLayer("Cave")));
    EXPECT_EQ(Take(), (std::vector<std::string>{"A Bat"}));
}
