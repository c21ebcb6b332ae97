#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Apps/Tolvane/Framework/fw_test_types.h"
#include "level_fixture.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"
#include "test_support.h"

const guid SAVETEST_DOOR = guid_Make(1, 0x00DD0000);
const guid SAVETEST_LAMP = guid_Make(2, 0x00DD0000);
const guid SAVETEST_BAT = guid_Make(3, 0x00DD0000);

level_fixture_object savetest_Thing(guid Guid, const char* pName)
{
    level_fixture_object O;
    O.Type = "FwThing";
    O.Guid = Guid;
    O.Fields = {level_FieldInt("ObjectFlags", OBJECT_FLAG_A_MARKER), level_FieldString("ObjName", pName), level_FieldInt("ObjSaveFlag", 1)};
    return O;
}

class save_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwtest_ResetObjects();
        selset_Init();
        g_RscMgr.Init();
        g_LayerMgr.Init();
        g_SaveMgr.Clear();
        // The weather is part of a capture: a level of an earlier test may
        // have left it raining.
        g_WeatherMgr.ResetState();
        g_SaveMgr.SetLevel(&m_Level);
        g_RscMgr.SetRootPath((m_Dir.Path() + "/").c_str(), 0);
        level_fixture L;
        level_fixture_layer Base, Cave;
        Base.Name = "Base";
        Base.Objects = {savetest_Thing(SAVETEST_DOOR, "Door"), savetest_Thing(SAVETEST_LAMP, "Lamp")};
        Cave.Name = "Cave";
        Cave.Objects = {savetest_Thing(SAVETEST_BAT, "Bat")};
        L.Layers = {Base, Cave};
        L.InitialObjectLayers = {"Base"};
        L.InitialResourceLayers = {"Base", "Cave"};
        std::string Error;
        ASSERT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
        ASSERT_EQ(LevelLoader_Open(), 1);
        fwtest_Events().clear();
    }
    void TearDown() override
    {
        g_SaveMgr.SetLevel(nullptr);
        g_SaveMgr.Clear();
        LevelLoader_Close();
        g_ObjMgr.Kill();
        g_RscMgr.Kill();
        selset_Kill();
    }
    static fwtest_thing* Thing(guid G) { return static_cast<fwtest_thing*>(g_ObjMgr.LockObjectEvenIfDeactivated(G)); }

    LevelDefault m_Level;
    dumkin_test::temp_dir m_Dir;
};

std::vector<u8> savetest_Block()
{
    u8* pBlock = nullptr;
    s32 Size = 0;
    g_SaveMgr.WriteBuffer(&pBlock, &Size);
    std::vector<u8> Out;
    if (pBlock)
        Out.assign(pBlock, pBlock + Size);
    q_free(pBlock);
    return Out;
}

TEST_F(save_mgr_test, CaptureAndRestoreRoundTrip)
{
    fwtest_thing* pDoor = Thing(SAVETEST_DOOR);
    fwtest_thing* pBat = Thing(SAVETEST_BAT);
    ASSERT_TRUE(pDoor && pBat);
    pDoor->m_Health = 42;
    pDoor->m_Speed = 2.5f;
    pDoor->m_bOpen = TRUE;
    q_strcpy(pDoor->m_Label, "front door");
    pDoor->m_Tint = qcolor(1, 2, 3, 4);
    pDoor->m_Target = SAVETEST_LAMP;
    pBat->m_Health = 9; // inactive (Cave is not active)

    // A run-time object with the save flag is recreated; one without is not.
    const guid Runtime = g_ObjMgr.CreateObject(FWTEST_RUNTIME_TYPE, 0);
    const guid Unsaved = g_ObjMgr.CreateObject(FWTEST_RUNTIME_TYPE, 0);
    fwtest_runtime* pRuntime = static_cast<fwtest_runtime*>(g_ObjMgr.LockObject(Runtime));
    prop_query Save;
    Save.SetBool(TRUE);
    pRuntime->SetProperty("SAVE", Save);
    pRuntime->m_Extra = 77;
    save_pedestal_SetCurrentGuid(0x5555);

    g_LayerMgr.SaveState();
    EXPECT_EQ(g_SaveMgr.GetObjectsSaved(), 4);
    ASSERT_EQ(g_SaveMgr.GetRecreateCount(), 1);
    EXPECT_EQ(guid_Make(g_SaveMgr.GetRecreate(0).GuidLo, g_SaveMgr.GetRecreate(0).GuidHi), Runtime);
    // Three layer objects share one template; the run-time type adds a property: a second template.
    EXPECT_EQ(g_SaveMgr.GetTemplates().GetCount(), 2);

    // Through the save block, as a save game would carry it.
    const std::vector<u8> Block = savetest_Block();
    ASSERT_FALSE(Block.empty());
    // DUMKIN_WRITE_SEEDS=<folder>: keep the block as a fuzz seed.
    if (const char* pSeeds = std::getenv("DUMKIN_WRITE_SEEDS"))
        dumkin_test::WriteFileBytes(std::string(pSeeds) + "/roundtrip.block", Block);
    g_SaveMgr.Clear();
    ASSERT_TRUE(g_SaveMgr.ReadBuffer(Block.data(), static_cast<s32>(Block.size())));

    // Change everything, destroy a layer object, make a new run-time object.
    pDoor->m_Health = 1;
    pDoor->m_Label[0] = 0;
    pDoor->m_bOpen = FALSE;
    pDoor->m_Target = 0;
    pBat->m_Health = 0;
    g_ObjMgr.DestroyObject(SAVETEST_LAMP);
    const guid Later = g_ObjMgr.CreateObject(FWTEST_RUNTIME_TYPE, 0);
    g_LayerMgr.ActivateLayer("Cave");
    g_LayerMgr.Flush();
    save_pedestal_SetCurrentGuid(0);
    fwtest_Events().clear();

    debug_capture Capture;
    ASSERT_TRUE(g_SaveMgr.RestoreState());
    EXPECT_EQ(pDoor->m_Health, 42);
    EXPECT_FLOAT_EQ(pDoor->m_Speed, 2.5f);
    EXPECT_TRUE(pDoor->m_bOpen);
    EXPECT_STREQ(pDoor->m_Label, "front door");
    EXPECT_EQ(pDoor->m_Tint.Get(), qcolor(1, 2, 3, 4).Get());
    EXPECT_EQ(pDoor->m_Target, SAVETEST_LAMP);
    EXPECT_EQ(pBat->m_Health, 9);
    EXPECT_FALSE(pBat->IsActive()); // the Cave layer went back to inactive, and so did the Bat
    // The capture names the pedestal used last; a load only activates it (no pedestal here).
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), 0u);

    // Run-time objects: the saved one is back with its GUID, the others are gone.
    fwtest_runtime* pBack = static_cast<fwtest_runtime*>(g_ObjMgr.LockObject(Runtime));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_Extra, 77);
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Unsaved), nullptr);
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(Later), nullptr);

    // The destroyed Lamp is reported and skipped.
    EXPECT_EQ(g_SaveMgr.GetObjectsMissing(), 1);
    EXPECT_TRUE(Capture.Contains("*** COULD NOT FIND OBJECT IN RESTORE OF SAVE GAME ***"));
    EXPECT_TRUE(Capture.Contains("ObjectType: FwThing\n"));
    EXPECT_TRUE(Capture.Contains("GUID:       00DD0000:00000002\n"));
    EXPECT_TRUE(Capture.Contains("U32:          0      NAME:Health\n"));
    EXPECT_TRUE(Capture.Contains("************RESTORE**************\n"));
}

TEST_F(save_mgr_test, AnInactiveObjectIsRestoredThroughActivationAndEndsInactive)
{
    Thing(SAVETEST_BAT)->m_Health = 3;
    g_SaveMgr.SaveState();
    Thing(SAVETEST_BAT)->m_Health = 0;
    fwtest_Events().clear();
    ASSERT_TRUE(g_SaveMgr.RestoreState());
    std::vector<std::string> BatEvents;
    for (const std::string& E : fwtest_Events())
    {
        if (E.size() > 2 && E.substr(2) == "Bat")
            BatEvents.push_back(E);
    }
    EXPECT_EQ(BatEvents, (std::vector<std::string>{"A Bat", "R Bat", "D Bat"}));
    EXPECT_EQ(Thing(SAVETEST_BAT)->m_Health, 3);
    EXPECT_FALSE(Thing(SAVETEST_BAT)->IsActive());
}

TEST_F(save_mgr_test, ACaptureWithoutSavedObjects)
{
    for (guid G : {SAVETEST_DOOR, SAVETEST_LAMP, SAVETEST_BAT})
        g_ObjMgr.DestroyObject(G);
    g_SaveMgr.SaveState();
    EXPECT_EQ(g_SaveMgr.GetObjectsSaved(), 0);
    // Generator (64) + two layers (4) + end of objects (64) + weather (2 + 96) + level (64).
    EXPECT_EQ(g_SaveMgr.GetStream().GetNBitsUsed(), 64 + 4 + 64 + 98 + 64);
    const std::vector<u8> Block = savetest_Block();
    // N + stream bytes + 12 * objects + template bytes + 33, with an empty name table and no templates.
    EXPECT_EQ(static_cast<s32>(Block.size()), 0 + g_SaveMgr.GetStream().GetNBytesUsed() + 0 + 0 + 33);
}

// The level a save of this level comes back in, for the save store's check
// (the application reads the level's files as the level load does).
static std::string s_SaveTestLevelRoot;
static bool savetest_DescribeLevel(const char*, loadsave_level_facts* pOut)
{
    bool bAllNamed = false;
    pOut->Layers = layer_ListObjects(s_SaveTestLevelRoot.c_str(), pOut->Objects, bAllNamed);
    pOut->bObjectsKnown = bAllNamed;
    return pOut->Layers >= 0;
}

// A save is loaded only into a level that has the objects it restores: each
// is placed by the level's layers or made again by the restore (a run-time
// object). A level with the same layers that lacks one of them (another
// level's save, or a level changed since) refuses it when it is chosen; a
// level that cannot name all of its objects takes it unchecked.
TEST_F(save_mgr_test, ASaveComesBackOnlyInALevelWithItsObjects)
{
    dumkin_test::temp_dir Home;
    dumkin_test::scoped_env Env("XDG_DATA_HOME", Home.Path());
    const guid Runtime = g_ObjMgr.CreateObject(FWTEST_RUNTIME_TYPE, 0);
    prop_query Save;
    Save.SetBool(TRUE);
    g_ObjMgr.LockObject(Runtime)->SetProperty("SAVE", Save);
    g_GameState.SetCurrentChapter(1);
    g_LoadSaveMgr.SetAppHooks({[] { g_LayerMgr.SaveState(); }, nullptr, nullptr, [](s32) { return "Here"; },
                               savetest_DescribeLevel});
    g_LoadSaveMgr.Refresh();
    ASSERT_TRUE(g_LoadSaveMgr.Save(0));
    EXPECT_EQ(g_SaveMgr.GetObjectsSaved(), 4);

    // Levels with the same two layers: this one, one without the bat, one
    // whose bat has no GUID in its file.
    const auto Level = [](std::vector<level_fixture_object> Base, std::vector<level_fixture_object> Cave) {
        level_fixture L;
        level_fixture_layer B, C;
        B.Name = "Base";
        B.Objects = std::move(Base);
        C.Name = "Cave";
        C.Objects = std::move(Cave);
        L.Layers = {B, C};
        L.InitialObjectLayers = {"Base"};
        L.InitialResourceLayers = {"Base", "Cave"};
        return L;
    };
    level_fixture_object Unnamed = savetest_Thing(0, "Bat");
    Unnamed.Guid = 0;
    struct row
    {
        const char* pName;
        level_fixture Fixture;
        bool bLoaded;
    };
    const row Rows[] = {
        {"the level it was made in",
         Level({savetest_Thing(SAVETEST_DOOR, "Door"), savetest_Thing(SAVETEST_LAMP, "Lamp")},
               {savetest_Thing(SAVETEST_BAT, "Bat")}),
         true},
        {"a level without the bat",
         Level({savetest_Thing(SAVETEST_DOOR, "Door"), savetest_Thing(SAVETEST_LAMP, "Lamp")}, {}), false},
        {"a level whose bat has no GUID", Level({savetest_Thing(SAVETEST_DOOR, "Door"), savetest_Thing(SAVETEST_LAMP, "Lamp")},
                                                {Unnamed}),
         true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        dumkin_test::temp_dir Other;
        std::string Error;
        ASSERT_TRUE(level_FixtureWrite(r.Fixture, Other.Path(), Error)) << Error;
        s_SaveTestLevelRoot = Other.Path() + "/";
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        debug_capture Log;
        g_LoadSaveMgr.RequestLoad(0);
        EXPECT_EQ(g_LoadSaveMgr.GetState(), r.bLoaded ? LSM_STATE_LOADED : LSM_STATE_IDLE);
        EXPECT_EQ(FrontEnd_Mgr::IsLoadingSave() != 0, r.bLoaded);
        EXPECT_EQ(Log.Get().find("1 of the 4 objects it restores are not in the level \"Here\" (the first 00DD0000:00000003)") !=
                      std::string::npos,
                  !r.bLoaded)
            << Log.Get();
    }
    g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
    FrontEnd_Mgr::SetLoadingSave(FALSE);
    g_GameState.SetCurrentChapter(-1);
}

TEST_F(save_mgr_test, BadBlocksAreRefusedAndNothingIsRestored)
{
    Thing(SAVETEST_DOOR)->m_Health = 42;
    g_SaveMgr.SaveState();
    const std::vector<u8> Good = savetest_Block();
    const s32 NameBytes = g_SaveMgr.GetPropNameBytes();
    const s32 TemplatesAt = NameBytes + 1;
    // The first template starts after the count; its first entry's name offset is at +6.
    struct row
    {
        const char* pName;
        void (*Edit)(std::vector<u8>& B, s32 TemplatesAt);
    };
    const row Rows[] = {
        {"truncated in the name table", [](std::vector<u8>& B, s32) { B.resize(5); }},
        {"no zero in the name table", [](std::vector<u8>& B, s32) { B.assign(64, 'x'); }},
        {"template count too large", [](std::vector<u8>& B, s32 At) { B[At + 3] = 0x7F; }},
        {"template entry count past the block", [](std::vector<u8>& B, s32 At) { B[At + 4] = 0xFF; B[At + 5] = 0xFF; }},
        {"first entry index out of order", [](std::vector<u8>& B, s32 At) { B[At + 6] = 9; }},
        {"name offset past the table", [](std::vector<u8>& B, s32 At) { B[At + 10] = 0xFF; B[At + 11] = 0x7F; }},
        {"name offset inside a name", [](std::vector<u8>& B, s32 At) { B[At + 10] = 1; B[At + 11] = 0; }},
        // The stream size then claims more bytes than the block holds.
        {"stream cut short", [](std::vector<u8>& B, s32) { B.resize(B.size() - 20); }},
        {"cut anywhere in the middle", [](std::vector<u8>& B, s32 At) { B.resize(static_cast<size_t>(At) + 9); }},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::vector<u8> Bad = Good;
        r.Edit(Bad, TemplatesAt);
        debug_capture Capture;
        EXPECT_FALSE(g_SaveMgr.ReadBuffer(Bad.data(), static_cast<s32>(Bad.size())));
        EXPECT_TRUE(Capture.Contains("save_mgr::ReadBuffer: cannot load")) << Capture.Get();
        EXPECT_EQ(g_SaveMgr.GetTemplates().GetCount(), 0);
        EXPECT_FALSE(g_SaveMgr.RestoreState()); // nothing left to restore
    }

    // A block whose stream names a template that does not exist is refused
    // by the restore before anything changes.
    ASSERT_TRUE(g_SaveMgr.ReadBuffer(Good.data(), static_cast<s32>(Good.size())));
    Thing(SAVETEST_DOOR)->m_Health = 1;
    fwtest_Events().clear();
    bitstream& BS = g_SaveMgr.GetStream();
    // The first object's template index follows generator, layers, GUID and type id.
    BS.SetCursor(64 + 4 + 64);
    BS.ReadVariableLenU32();
    const s32 TemplateAt = BS.GetCursor();
    BS.SetCursor(TemplateAt);
    BS.WriteVariableLenU32(100);
    debug_capture Capture;
    static s32 s_Told;
    s_Told = 0;
    g_SaveMgr.SetRestoreFailedHook([] { s_Told++; });
    EXPECT_FALSE(g_SaveMgr.RestoreState());
    EXPECT_TRUE(Capture.Contains("cannot load")) << Capture.Get();
    EXPECT_EQ(Thing(SAVETEST_DOOR)->m_Health, 1);
    EXPECT_TRUE(fwtest_Events().empty());
    // The refusal is marked and the application told (it tells the player).
    EXPECT_TRUE(g_SaveMgr.LastRestoreFailed());
    EXPECT_EQ(s_Told, 1);
    // A capture that holds together restores, and clears the mark.
    ASSERT_TRUE(g_SaveMgr.ReadBuffer(Good.data(), static_cast<s32>(Good.size())));
    EXPECT_TRUE(g_SaveMgr.RestoreState());
    EXPECT_FALSE(g_SaveMgr.LastRestoreFailed());
    EXPECT_EQ(s_Told, 1);
    EXPECT_EQ(Thing(SAVETEST_DOOR)->m_Health, 42);
    g_SaveMgr.SetRestoreFailedHook(nullptr);
}

// The bit where a float's raw 32 bits start in the stream (-1: not found).
s32 savetest_FindFloat(bitstream& BS, f32 Value)
{
    u32 Bits;
    std::memcpy(&Bits, &Value, 4);
    for (s32 c = 0; c + 32 <= BS.GetNBitsUsed(); c++)
    {
        BS.SetCursor(c);
        if (BS.ReadU32(32) == Bits)
            return c;
    }
    return -1;
}

// A save game whose door stands at a position that is no number (and whose
// speed is infinite): the restore keeps the door where it is and its speed,
// restores everything else, and says which value of which object in which
// file it left alone.
TEST_F(save_mgr_test, AFloatThatIsNotFiniteIsNotAppliedAndNamed)
{
    fwtest_thing* pDoor = Thing(SAVETEST_DOOR);
    fwtest_thing* pLamp = Thing(SAVETEST_LAMP);
    ASSERT_TRUE(pDoor && pLamp);
    pDoor->Move(vector3(1234.5678f, 20.25f, -30.5f), TRUE);
    pDoor->m_Speed = 0.3125f;
    pDoor->m_Health = 42;
    pLamp->m_Speed = 7.75f;
    g_SaveMgr.SaveState();

    // Into the stream as a file would hold it: the position's x a NaN, the speed infinite.
    bitstream& BS = g_SaveMgr.GetStream();
    const s32 AtX = savetest_FindFloat(BS, 1234.5678f), AtSpeed = savetest_FindFloat(BS, 0.3125f);
    ASSERT_GT(AtX, 0);
    ASSERT_GT(AtSpeed, 0);
    BS.SetCursor(AtX);
    BS.WriteU32(0x7FC00000u);
    BS.SetCursor(AtSpeed);
    BS.WriteU32(0x7F800000u);
    const std::vector<u8> Block = savetest_Block();
    g_SaveMgr.Clear();
    ASSERT_TRUE(g_SaveMgr.ReadBuffer(Block.data(), static_cast<s32>(Block.size()), "slot1.dumkin"));

    pDoor->Move(vector3(5.0f, 6.0f, 7.0f), TRUE);
    pDoor->m_Speed = 9.0f;
    pDoor->m_Health = 1;
    pLamp->m_Speed = 0.0f;
    debug_capture Capture;
    ASSERT_TRUE(g_SaveMgr.RestoreState());
    EXPECT_EQ(pDoor->GetPosition().x, 5.0f) << "the whole position stays";
    EXPECT_EQ(pDoor->GetPosition().y, 6.0f);
    EXPECT_EQ(pDoor->GetPosition().z, 7.0f);
    EXPECT_EQ(pDoor->m_Speed, 9.0f);
    EXPECT_EQ(pDoor->m_Health, 42) << "the door's other values are restored";
    EXPECT_EQ(pLamp->m_Speed, 7.75f) << "and so are the other objects";
    // The stream's value begins one bit before the raw float (the bit that says "raw").
    for (const auto& [pName, At] : {std::pair<const char*, s32>{"Position", AtX - 1}, {"Speed", AtSpeed - 1}})
    {
        SCOPED_TRACE(pName);
        std::string Line = "save_mgr::RestoreState: slot1.dumkin: value \"";
        Line += pName;
        Line += dumkin_test::Numbered("\" of object 00DD0000:00000001 at bit ", At);
        Line += " is not a finite number, the object keeps its own value\n";
        EXPECT_TRUE(Capture.Contains(Line)) << Capture.Get();
    }
}

// The capture's bytes for a fixture stay exactly what they were before the
// capture learned to reuse per-type work: layer objects and run-time objects
// of two types interleaved in the slots, strings, colours, references, and
// a property name first seen midway. The recorded figures are the stream's length and its
// FNV-1a hash as the capture wrote them then.
s64 savetest_FixedClock() { return 1234567890; }

TEST_F(save_mgr_test, CapturedStreamBytesAreUnchanged)
{
    // The GUID generator's state and the current pedestal are part of the
    // capture: the same whatever ran before.
    guid_SetTimeSourceForTests(savetest_FixedClock);
    guid_Init();
    save_pedestal_SetCurrentGuid(0x7777);
    fwtest_thing* pDoor = Thing(SAVETEST_DOOR);
    fwtest_thing* pLamp = Thing(SAVETEST_LAMP);
    fwtest_thing* pBat = Thing(SAVETEST_BAT);
    ASSERT_TRUE(pDoor && pLamp && pBat);
    pDoor->m_Health = 42;
    pDoor->m_Speed = 2.5f;
    pDoor->m_bOpen = TRUE;
    q_strcpy(pDoor->m_Label, "front door");
    pDoor->m_Tint = qcolor(1, 2, 3, 4);
    pDoor->m_Target = SAVETEST_LAMP;
    pLamp->m_Speed = -0.125f;
    q_strcpy(pLamp->m_Label, "a lamp with a longer label");
    pBat->m_Health = 9;
    prop_query Save;
    Save.SetBool(TRUE);
    for (s32 i = 0; i < 7; i++)
    {
        // Run-time objects of the same types, saved and unsaved, in turn
        // (given GUIDs: new ones hold bits of the process id).
        const guid G = g_ObjMgr.CreateObject((i & 1) ? FWTEST_RUNTIME_TYPE : FWTEST_THING_TYPE,
                                             guid_Make(0x100 + static_cast<u32>(i), 0x00EE0000));
        fwtest_thing* p = static_cast<fwtest_thing*>(g_ObjMgr.LockObject(G));
        ASSERT_NE(p, nullptr);
        if (i != 3)
            p->SetProperty("SAVE", Save);
        p->m_Health = 100 * i;
        p->m_Speed = 0.75f * static_cast<f32>(i);
        p->m_bOpen = (i % 3) == 0 ? TRUE : FALSE;
        p->m_Tint = qcolor(static_cast<u8>(10 * i), 7, 200, 255);
        p->m_Target = (i & 2) ? SAVETEST_BAT : 0;
        p->Move(vector3(static_cast<f32>(i), 1.5f, -2.0f * static_cast<f32>(i)), TRUE);
        if (i & 1)
            static_cast<fwtest_runtime*>(p)->m_Extra = 1000 + i;
    }
    g_LayerMgr.SaveState();
    const std::vector<u8> Block = savetest_Block();
    u64 Hash = 0xCBF29CE484222325ull;
    for (u8 b : Block)
        Hash = (Hash ^ b) * 0x100000001B3ull;
    EXPECT_EQ(Block.size(), 672u);
    // The weather's part holds its rain level, 1.0 when no rain was ever set.
    EXPECT_EQ(Hash, 2980156372012931707ull);
    EXPECT_EQ(g_SaveMgr.GetObjectsSaved(), 9);
}

// An object of every property kind the capture writes, for the byte check
// below. Odd instances list one more saved property, named after their
// index modulo 3, so names first seen midway and alternating templates
// both occur.
constexpr s32 SAVETEST_KINDS_TYPE = 61;

class savetest_kinds : public object
{
public:
    void EnumerateProperties(prop_enum& List) override
    {
        object::EnumerateProperties(List);
        List.AddHeader("Group", PROP_FLAG_SAVED, 3);
        List.AddInt("Count", PROP_FLAG_SAVED, -5, 5);
        List.AddFloat("Rate", PROP_FLAG_SAVED, 0.0f, 1.0f);
        List.AddBool("Lit", PROP_FLAG_SAVED | 0x02);
        List.AddString("Note", PROP_FLAG_SAVED);
        List.AddLayerName("Layer", PROP_FLAG_SAVED, 1);
        List.AddResource("Model", PROP_RESOURCE_GEOMETRY, 1, PROP_FLAG_SAVED);
        List.AddVector3("Aim", PROP_FLAG_SAVED, vector3(0, 0, 0), vector3(1, 1, 1));
        List.AddBBox("Zone", PROP_FLAG_SAVED, bbox(), bbox());
        List.AddAngle("Heading", PROP_FLAG_SAVED, 0.0f, 6.0f);
        List.AddRotation("Turn", PROP_FLAG_SAVED, radian3(0, 0, 0), radian3(1, 1, 1));
        List.AddEnum("Mode", s_Choices, PROP_FLAG_SAVED);
        List.AddEnumByName("Style", s_Choices, PROP_FLAG_SAVED);
        List.AddFileName("Path", PROP_FLAG_SAVED);
        List.AddObjectRef("Friend", 2, 1, PROP_FLAG_SAVED, 0);
        List.AddObjectRefByAttributes("Foe", 0x50, 0, PROP_FLAG_SAVED);
        List.AddColor("Glow", PROP_FLAG_SAVED);
        List.AddInt("Unsaved", 0x02, 0, 9);
        if (m_Index & 1)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "Extra %d", m_Index % 3);
            List.AddInt(Name, PROP_FLAG_SAVED, 0, 9);
        }
    }
    qbool SetProperty(const char*, const prop_query&) override { return FALSE; }
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        const s32 i = m_Index;
        if (!q_strcmp(pName, "Count"))
            pOut->SetInt(i % 5 == 0 ? -i : i * 977);
        else if (!q_strcmp(pName, "Rate"))
        {
            // Zero, negative zero, whole numbers, fractions, and values no
            // whole 32-bit number holds.
            const f32 Rates[] = {0.0f, -0.0f, 3.0f, -70000.0f, 0.1f, 1.0e20f, -2.5e-3f, 2147483648.0f};
            pOut->SetFloat(Rates[i % 8] + (i % 8 == 2 ? static_cast<f32>(i) : 0.0f));
        }
        else if (!q_strcmp(pName, "Lit"))
            pOut->SetBool(i % 3 == 1);
        else if (!q_strcmp(pName, "Note"))
        {
            // Empty, short, and longer than the 254 characters a string field holds.
            char Text[400];
            const s32 Len = (i * 37) % 320;
            for (s32 c = 0; c < Len; c++)
                Text[c] = static_cast<char>('a' + (c + i) % 26);
            Text[Len] = 0;
            pOut->SetString(Text);
        }
        else if (!q_strcmp(pName, "Layer"))
            pOut->SetText(PROP_TYPE_LAYER_NAME, i & 1 ? "Cave" : "Base");
        else if (!q_strcmp(pName, "Model"))
            pOut->SetText(PROP_TYPE_RESOURCE, "models\\crate.geom");
        else if (prop_query::AnswerVector3(pName, *pOut, "Aim", vector3(0.5f * i, -1.0f, 1.0e-7f * i)))
        {
        }
        else if (!q_strcmp(pName, "Zone"))
            pOut->SetBBox(bbox(vector3(-1.0f * i, 0, 2), vector3(3, 4.25f, 5.0f + i)));
        else if (!q_strcmp(pName, "Heading"))
            pOut->SetAngle(0.01f * i);
        else if (prop_query::AnswerRotation(pName, *pOut, "Turn", radian3(0.0f, 1.0f * i, -0.3f)))
        {
        }
        else if (!q_strcmp(pName, "Mode"))
            pOut->SetInt(i % 3);
        else if (!q_strcmp(pName, "Style"))
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, i % 2 ? "High" : "Low");
        else if (!q_strcmp(pName, "Path"))
            pOut->SetText(PROP_TYPE_FILENAME, "");
        else if (!q_strcmp(pName, "Friend"))
            pOut->SetGuid(guid_Make(static_cast<u32>(i), 0xABCD0000u + static_cast<u32>(i)));
        else if (!q_strcmp(pName, "Foe"))
            pOut->SetGuid(i % 4 ? 0 : 0xFFFFFFFFFFFFFFFFull);
        else if (prop_query::AnswerColor(pName, *pOut, "Glow", qcolor(static_cast<u8>(i), 255, 0, static_cast<u8>(i * 3))))
        {
        }
        else if (!q_strncmp(pName, "Extra ", 6))
            pOut->SetInt(i);
        else
            return object::GetProperty(pOut, pName);
        return TRUE;
    }

    s32 m_Index = 0;
    static qarray<qstring> s_Choices;
};
qarray<qstring> savetest_kinds::s_Choices;
OBJECT_DESC(s_SaveTestKindsDesc, SAVETEST_KINDS_TYPE, "SaveTestKinds", savetest_kinds, 0x1, FALSE);

// The capture's bytes for objects of every kind, enough of them that the
// stream grows past its first buffer many times: the stream's length and
// FNV-1a hash, and the save block's, as the capture wrote them before its
// writes were batched.
TEST_F(save_mgr_test, CapturedStreamBytesOfEveryKindAreUnchanged)
{
    ASSERT_EQ(obj_GetTypeTable()[SAVETEST_KINDS_TYPE], &s_SaveTestKindsDesc);
    guid_SetTimeSourceForTests(savetest_FixedClock);
    guid_Init();
    save_pedestal_SetCurrentGuid(0x7777);
    prop_query Save;
    Save.SetBool(TRUE);
    for (s32 i = 0; i < 300; i++)
    {
        const guid G = g_ObjMgr.CreateObject(SAVETEST_KINDS_TYPE, guid_Make(0x200 + static_cast<u32>(i), 0x00EF0000));
        savetest_kinds* p = static_cast<savetest_kinds*>(g_ObjMgr.LockObject(G));
        ASSERT_NE(p, nullptr);
        p->m_Index = i;
        if (i % 17 != 5)
            p->object::SetProperty("SAVE", Save);
        p->Move(vector3(0.25f * static_cast<f32>(i), static_cast<f32>(-i), 1.0e6f), TRUE);
    }
    g_LayerMgr.SaveState();
    auto Fnv = [](const u8* p, size_t n) {
        u64 Hash = 0xCBF29CE484222325ull;
        for (size_t k = 0; k < n; k++)
            Hash = (Hash ^ p[k]) * 0x100000001B3ull;
        return Hash;
    };
    const bitstream& BS = g_SaveMgr.GetStream();
    EXPECT_EQ(BS.GetNBitsUsed(), 604930);
    EXPECT_EQ(Fnv(BS.GetDataPtr(), static_cast<size_t>(BS.GetNBytesUsed())), 1130447343932926288ull);
    const std::vector<u8> Block = savetest_Block();
    EXPECT_EQ(Block.size(), 79653u);
    EXPECT_EQ(Fnv(Block.data(), Block.size()), 1982566182418215263ull);
    EXPECT_EQ(g_SaveMgr.GetObjectsSaved(), 285);
    EXPECT_EQ(g_SaveMgr.GetTemplates().GetCount(), 5);
}
