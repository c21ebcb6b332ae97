// System Menu: the item tables of the full and reduced menus, the item array
// limits, cursor movement with wrap-around and key repeat, the run loop with
// its screen text, switch items, clamps, teleport items and the statistics files.
#include "Apps/Tolvane/SystemMenu.h"

#include "Apps/Tolvane/Main.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "debugscreen_test_support.h"
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

// Test object types: the level globals (48), load triggers (52) with a
// "Teleport Object" property, and characters (28) that record the pain they get.
class sysmenutest_globals : public object
{
};

// Answers "Teleport Object" from a plain field and passes other names on to object, so a test can
// choose for each trigger whether the menu should offer it as a teleport.
class sysmenutest_trigger : public object
{
public:
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        // pName is a C string, so it is wrapped in std::string to compare the characters; a bare
        // == would compare two addresses.
        if (std::string(pName) == "Teleport Object")
        {
            pOut->SetBool(m_bTeleport);
            return TRUE;
        }
        return object::GetProperty(pOut, pName);
    }
    qbool m_bTeleport = TRUE;
};

// Keeps the arguments of the latest OnPain call and counts the calls, so a test can tell a
// character that was never hit (m_Pains is 0) from one hit with zeros.
class sysmenutest_npc : public object
{
public:
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32, s32, s32) override
    {
        m_Pains++;
        m_LastSource = Source;
        m_LastRadius = Radius;
        m_LastPain5 = Pain5;
        m_LastPain6 = Pain6;
        // The position comes as a pointer and is only read when it is not null; a null one is
        // recorded as (-1, -1, -1).
        m_LastPosition = pPosition ? *pPosition : vector3(-1, -1, -1);
        return TRUE;
    }
    s32 m_Pains = 0;
    // The start value differs from the source 0 that the nuke test expects, so a pass proves that
    // the 0 arrived through OnPain. m_LastPain5 starts at -1 for the same reason.
    guid m_LastSource = 99;
    f32 m_LastRadius = 0;
    f32 m_LastPain5 = -1;
    f32 m_LastPain6 = 0;
    vector3 m_LastPosition;
};

// The numbers here must match the ones the tests pass to CreateObject, because the tests cast the
// locked object straight to the class named beside the number.
OBJECT_DESC(s_SysMenuTestGlobalsDesc, 48, "Globals", sysmenutest_globals, 0x0, FALSE);
OBJECT_DESC(s_SysMenuTestTriggerDesc, 52, "LoadTrigger", sysmenutest_trigger, 0x0, FALSE);
OBJECT_DESC(s_SysMenuTestNpcDesc, 28, "NPC", sysmenutest_npc, 0x0, FALSE);
// The real player: GetPlayer answers the one wemble.
OBJECT_DESC(s_SysMenuTestPlayerDesc, WEMBLE_TYPE, "Wemble", wemble, 0x0, FALSE);

// A fixed time that only SetUp moves on, so the time source for guids does not depend on the
// machine's clock.
static s64 s_SysMenuTestNow = 978328800 + 5000;
static s64 sysmenutest_Clock()
{
    return s_SysMenuTestNow;
}

// Only objects with flag A 0x01 keep a name of their own.
static void sysmenutest_Name(object* p, const char* pName)
{
    // The marker is or-ed in so the object's other flags stay, and it goes in before SetName
    // because the name depends on it. The cast narrows the int that the | operator yields.
    p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
    p->SetName(pName);
}

// An action without side effects: it gives AddItem the non-null pointer it requires, and its
// result can be traced to the item's argument.
static s32 sysmenutest_Return(s32 Argument)
{
    return Argument;
}

// Gives each test an empty object manager, a cleared menu and the developer switch on. Tests
// create their objects first and then call SysMenu_Build themselves, because the teleport items
// come from the triggers that exist at that moment.
class sysmenu_test : public debugscreen_test
{
protected:
    void SetUp() override
    {
        debugscreen_test::SetUp();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        guid_SetTimeSourceForTests(sysmenutest_Clock);
        // The clock moves on by one before guid_Init, so each test initialises the guids with a
        // time that the test before it did not use.
        s_SysMenuTestNow++;
        guid_Init();
        m_SavedMain = g_Main;
        m_SavedSpeed = g_App.GetGameSpeed();
        // Developer on and tester off gives the full menu; a test that wants the reduced one has
        // to change both before it builds.
        g_Main.bDeveloper = TRUE;
        g_Main.bTester = FALSE;
        SysMenu_Clear();
    }
    void TearDown() override
    {
        SysMenu_Clear();
        g_ObjMgr.Kill();
        // The whole structure is copied back, so a test may change its fields freely. The game
        // speed is saved separately because it belongs to g_App, and bInLevel is simply set to
        // FALSE.
        g_Main = m_SavedMain;
        g_App.SetGameSpeed(m_SavedSpeed);
        g_App.bInLevel = FALSE;
        debugscreen_test::TearDown();
    }
    // Must run before SysMenu_Build to have an effect on the menu. The trigger's name returns
    // there as an item with "->" in front, and the guid lets a test destroy the trigger
    // afterwards.
    guid MakeTrigger(const char* pName, qbool bTeleport)
    {
        const guid g = g_ObjMgr.CreateObject(52, 0);
        object* p = g_ObjMgr.LockObject(g);
        sysmenutest_Name(p, pName);
        static_cast<sysmenutest_trigger*>(p)->m_bTeleport = bTeleport;
        return g;
    }
    // Activates the named item through its action, as Return would.
    s32 ActivateItem(const char* pName)
    {
        const s32 Index = SysMenu_FindItem(pName);
        EXPECT_GE(Index, 0) << pName;
        SysMenu_SetCursor(static_cast<f32>(Index));
        SysMenu_Activate();
        // The result is read back from the item's Value, which is what the menu shows. -999 marks
        // an index without an item and matches no result that the tests expect.
        return SysMenu_GetItem(Index) ? SysMenu_GetItem(Index)->Value : -999;
    }

    main_state m_SavedMain;
    f32 m_SavedSpeed = 1.0f;
};

// The one teleport sits between two fixed blocks: 69 items at 0 to 68, the teleport at 69, and 10
// more at 70 to 79. The trigger that answers FALSE gets no item, so the total is 80 and not 81.
TEST_F(sysmenu_test, FullMenuHasItsItemsInOrderWithTheirValueFlags)
{
    MakeTrigger("Cave Entrance", TRUE);
    MakeTrigger("No Teleport", FALSE);
    SysMenu_Build();

    // 79 fixed items plus the one teleporting trigger.
    ASSERT_EQ(SysMenu_GetItemCount(), 80);
    EXPECT_EQ(SysMenu_GetTeleportCount(), 1);

    struct row
    {
        s32 Index;
        const char* pName;
        s32 bShowValue;
    } Rows[] = {
        {0, "Reload Layers", 0},
        {1, "* Exit Level *", 0},
        {2, "** EnableFlyMode ** ", 1},
        {3, "Save To Memcard", 0},
        {4, "Invulnerability", 1},
        {17, "Toggle Mask    NPCAudioEvents", 1},
        {25, "CHEAT - All Pickups", 0},
        {26, "Output living NPC names", 0},
        {48, "Vram viewer", 0},
        {49, "Increase screenshot size", 0},
        {54, "!!!CollisionScanWorld!!!", 0},
        {55, "SPEED: Increase", 0},
        {56, "SPEED: Decrease", 0},
        {57, "Ch00_SlumberField Combat", 0},
        {68, "Ch11_StormBreak Combat", 0},
        {69, "->Cave Entrance", 0},
        {70, "Allow HUD in Screenshots", 1},
        {75, "Enable Pause->Exit Level", 1},
        {79, "Unleash The Monkey", 1},
    };
    // The table samples both ends of the blocks, so an item added or lost in between shifts a
    // later index and fails. Building runs no action, which is why each Value is still 0.
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const sysmenu_item* pItem = SysMenu_GetItem(r.Index);
        ASSERT_NE(pItem, nullptr);
        EXPECT_STREQ(pItem->Name, r.pName);
        EXPECT_EQ(pItem->bShowValue, r.bShowValue);
        EXPECT_EQ(pItem->Value, 0);
    }
}

// The reduced menu has seven fixed items, and teleports are added to it as well, so one trigger
// makes eight. Some names differ from the full menu, such as "Exit Level" without the asterisks.
TEST_F(sysmenu_test, TesterAloneGetsTheReducedMenu)
{
    MakeTrigger("Dock", TRUE);
    g_Main.bDeveloper = FALSE;
    g_Main.bTester = TRUE;
    SysMenu_Build();
    const char* Expected[] = {"Exit Level",          "EnableFlyMode",       "Invulnerability",
                              "NukeNearbyEnemies",   "Toggle Display FPS",  "CHEAT - All Pickups",
                              "Toggle Wemble Position Info", "->Dock"};
    ASSERT_EQ(SysMenu_GetItemCount(), 8);
    for (s32 i = 0; i < 8; i++)
        EXPECT_STREQ(SysMenu_GetItem(i)->Name, Expected[i]);

    // Both switches on: the full menu.
    SysMenu_Clear();
    // Clearing has to empty the teleport list along with the items. The trigger object itself
    // stays, so the next build finds it again and reaches 79 + 1 = 80.
    EXPECT_EQ(SysMenu_GetTeleportCount(), 0);
    g_Main.bDeveloper = TRUE;
    SysMenu_Build();
    EXPECT_EQ(SysMenu_GetItemCount(), 80);
}

TEST_F(sysmenu_test, ManyTeleportTriggersOverflowTheItemsButAllEnterTheList)
{
    for (s32 i = 0; i < 55; i++)
        MakeTrigger(dumkin_test::Numbered("T", i).c_str(), TRUE);
    SysMenu_Build();
    EXPECT_EQ(SysMenu_GetItemCount(), SYSMENU_MAX_ITEMS);
    // The teleport list does not stop at the item limit here: all 55 triggers are counted although
    // the item array is full.
    EXPECT_EQ(SysMenu_GetTeleportCount(), 55);
    // FindItem answers -1 for a name that is not there; this item is the last one added, so it is
    // among those that no longer fit.
    EXPECT_EQ(SysMenu_FindItem("Unleash The Monkey"), -1);
    // 69 fixed items, 55 teleports, then only 4 of the 10 trailing items fit.
    EXPECT_EQ(std::string(SysMenu_GetItem(69)->Name).substr(0, 3), "->T");
    // The teleports fill 69 to 123, since 69 + 55 = 124. Only the prefix is compared, so the test
    // does not depend on the order in which the triggers are found.
    EXPECT_EQ(std::string(SysMenu_GetItem(123)->Name).substr(0, 3), "->T");
    EXPECT_STREQ(SysMenu_GetItem(124)->Name, "Allow HUD in Screenshots");
    EXPECT_STREQ(SysMenu_GetItem(127)->Name, "Toggle Render PSurfs");
}

TEST_F(sysmenu_test, AddItemIgnoresNullActionsCutsNamesAndStopsAt128)
{
    SysMenu_AddItem("null action", nullptr, 0, 1);
    EXPECT_EQ(SysMenu_GetItemCount(), 0);
    // The name has 40 characters and 31 of them are kept; the cut name must still end in a
    // terminator for the string comparison below.
    SysMenu_AddItem("0123456789012345678901234567890123456789", sysmenutest_Return, 7, 1);
    ASSERT_EQ(SysMenu_GetItemCount(), 1);
    EXPECT_STREQ(SysMenu_GetItem(0)->Name, "0123456789012345678901234567890");
    EXPECT_EQ(SysMenu_GetItem(0)->Argument, 7);
    for (s32 i = 0; i < 200; i++)
        SysMenu_AddItem("x", sysmenutest_Return, i, 0);
    EXPECT_EQ(SysMenu_GetItemCount(), 128);
    // Index 0 holds the long-named item, so the loop's i lands at index i + 1 and 126 is the last
    // to fit. The remaining 73 calls, 127 to 199, are dropped without disturbing the stored items.
    EXPECT_EQ(SysMenu_GetItem(127)->Argument, 126);
}

TEST_F(sysmenu_test, ArrowKeysWrapAndRepeatAfterThirtyFrames)
{
    for (s32 i = 0; i < 100; i++)
        SysMenu_AddItem("item", sysmenutest_Return, i, 1);

    // With 100 items the valid positions are 0 to 99, so the first two rows cross the ends in
    // either direction and the third is an ordinary step.
    struct row
    {
        const char* pName;
        f32 Start;
        s32 Dik;
        f32 Want;
    } Rows[] = {
        {"up on the first item selects the last", 0.0f, DIK_UP, 99.0f},
        {"down on the last item selects the first", 99.0f, DIK_DOWN, 0.0f},
        {"down moves one item", 10.0f, DIK_DOWN, 11.0f},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        SysMenu_SetCursor(r.Start);
        m_Script = {};
        m_Script.Steps = {debugscreen_Key(r.Dik, true), debugscreen_Key(r.Dik, false)};
        SysMenu_Input();
        EXPECT_FLOAT_EQ(SysMenu_GetCursor(), r.Want);
        // This second call plays the release step. Without it the key would still count as held
        // when the next row starts.
        SysMenu_Input();
    }

    // Held: one item at the press, nothing for 30 frames, then 0.05 a frame.
    SysMenu_SetCursor(0.0f);
    m_Script = {};
    m_Script.Steps = {debugscreen_Key(DIK_DOWN, true)};
    // The added steps are empty, so no release is ever played and the key stays down for all the
    // calls that follow.
    m_Script.Steps.resize(200);
    SysMenu_Input();
    EXPECT_FLOAT_EQ(SysMenu_GetCursor(), 1.0f);
    for (s32 i = 0; i < 30; i++)
        SysMenu_Input();
    EXPECT_FLOAT_EQ(SysMenu_GetCursor(), 1.0f);
    // Twenty frames at 0.05 add 1.0, which takes the cursor from 1 to 2. The steps are summed in
    // floating point, hence the tolerance.
    for (s32 i = 0; i < 20; i++)
        SysMenu_Input();
    EXPECT_NEAR(SysMenu_GetCursor(), 2.0f, 1e-4f);
    // The script never let the key go, so it is released by hand to keep it from being held in a
    // later test.
    dinputtest_PushKey(DIK_DOWN, false);
}

TEST_F(sysmenu_test, RunDrawsTheMenuActivatesWithReturnAndClosesWithBackquote)
{
    SysMenu_Build();
    g_Main.bVersion = TRUE;
    g_Main.bInvulnerable = FALSE;
    // The item is at index 4, which is why the script presses Down four times before Return.
    const s32 Invulnerable = SysMenu_FindItem("Invulnerability");
    m_Script.Steps = {
        nullptr,
        debugscreen_Key(DIK_DOWN, true), debugscreen_Key(DIK_DOWN, false),
        debugscreen_Key(DIK_DOWN, true), debugscreen_Key(DIK_DOWN, false),
        debugscreen_Key(DIK_DOWN, true), debugscreen_Key(DIK_DOWN, false),
        debugscreen_Key(DIK_DOWN, true), debugscreen_Key(DIK_DOWN, false),
        debugscreen_Key(DIK_RETURN, true), debugscreen_Key(DIK_RETURN, false),
        debugscreen_Key(DIK_GRAVE, true), debugscreen_Key(DIK_GRAVE, false),
    };
    SysMenu_Run();
    EXPECT_FALSE(SysMenu_IsRunning());
    // One empty step, eight for the four Down keys, two for Return and the backquote press make
    // 12. The final release step is not reached because the menu has closed by then.
    EXPECT_EQ(m_Script.FramesSeen, 12) << "closed by the backquote press";
    EXPECT_EQ(g_Main.bInvulnerable, TRUE);
    EXPECT_EQ(SysMenu_GetItem(Invulnerable)->Value, 1);

    // The first frame: titles, the cursor row and the items below it.
    const std::vector<debugscreen_text_run>& Runs = m_Script.FrameText.at(0);
    // The texts recorded for the first frame are put back as the current ones, because
    // debugscreen_TextAt looks them up there and later frames have replaced them.
    debugscreen_Runs() = Runs;
    // This string has 44 characters, so ending at column 59 it starts at 16. "System Menu" covers
    // columns 5 to 15, so the two touch and are read as one text.
    const std::string Build = "Dumkin PC Demo v11.60 Sep 10 2003 - 15:01:35";
    // The build string ends at column 59, so it starts right after the title.
    EXPECT_EQ(debugscreen_TextAt(5, 1), "System Menu" + Build);
    EXPECT_EQ(debugscreen_TextAt(5, 2), "Press ` again to return to game");
    // Row 14 is the cursor row. With the cursor on item 0, item i stands on row 14 + i, so
    // EnableFlyMode, item 2, is on row 16; the values are in column 40.
    EXPECT_EQ(debugscreen_TextAt(2, 14), "->");
    EXPECT_EQ(debugscreen_TextAt(5, 14), "Reload Layers");
    EXPECT_EQ(debugscreen_TextAt(5, 16), "** EnableFlyMode ** ");
    EXPECT_EQ(debugscreen_TextAt(40, 16), "0");
    EXPECT_EQ(debugscreen_TextAt(40, 14), "") << "no value for Reload Layers";
    EXPECT_EQ(debugscreen_TextAt(5, 3), "ScreenShotSize = 1");
    EXPECT_EQ(debugscreen_TextAt(40, 3), "Speed = 1.0");

    // After activation the item shows its result; the cursor starts at 0 on every run.
    m_Script = {};
    m_Script.Steps = {nullptr, debugscreen_Key(DIK_ESCAPE, true), debugscreen_Key(DIK_ESCAPE, false)};
    SysMenu_Run();
    // The first run left the cursor on item 4, so a 0 here shows that starting the run put it
    // back. Escape ends this run just as the backquote ended the first.
    EXPECT_FLOAT_EQ(SysMenu_GetCursor(), 0.0f);
}

TEST_F(sysmenu_test, ItemsShowTheirOwnLatestResultAndClampTheirValues)
{
    SysMenu_Build();
    g_Hud.m_bVisible = TRUE;
    EXPECT_EQ(ActivateItem("Show HUD"), 0);
    g_Hud.m_bVisible = TRUE; // changed elsewhere: the item still shows its own result
    EXPECT_EQ(SysMenu_GetItem(SysMenu_FindItem("Show HUD"))->Value, 0);

    g_Hud.m_Letterbox = 0.0f;
    EXPECT_EQ(ActivateItem("HUD Letterbox mode"), 1);
    EXPECT_FLOAT_EQ(g_Hud.m_Letterbox, 1.5f);
    EXPECT_EQ(ActivateItem("HUD Letterbox mode"), 0);
    EXPECT_FLOAT_EQ(g_Hud.m_Letterbox, 0.0f);

    // "Show Cinematic Debug Info" sets the opposite of the music-manager switch.
    // The non-player characters draw from the same switches.
    g_Main.bMusicMgrDebug = FALSE;
    // The music switch is FALSE, so its opposite turns the cinematic switch on. The next item
    // makes the music switch TRUE, and the same cinematic item then gives 0; it does not flip its
    // own former state.
    EXPECT_EQ(ActivateItem("Show Cinematic Debug Info"), 1);
    EXPECT_TRUE(NPCObject::s_bShowCinemaDebug);
    EXPECT_EQ(ActivateItem("Toggle MusicMgr Debug Info"), 1);
    EXPECT_EQ(ActivateItem("Show Cinematic Debug Info"), 0);
    EXPECT_FALSE(NPCObject::s_bShowCinemaDebug);
    // The start state is not assumed: the expected results are derived from it, and the two
    // activations bring the switch back to where it was.
    const qbool bCollision = g_SysMenuSwitches.bRenderNPCCollision;
    EXPECT_EQ(ActivateItem("Toggle Render NPC Collision"), bCollision ? 0 : 1);
    EXPECT_EQ(NPCObject::s_bRenderCollision, bCollision ? FALSE : TRUE);
    EXPECT_EQ(ActivateItem("Toggle Render NPC Collision"), bCollision ? 1 : 0);
    EXPECT_EQ(NPCObject::s_bRenderCollision, bCollision);

    // A switch holding 2 flips to 0.
    g_Main.bShowRscStats = 2;
    // The flip asks whether the switch is zero or not. Flipping only the lowest bit would turn 2
    // into 3 and leave the switch on.
    EXPECT_EQ(ActivateItem("Toggle RscMgr Stats"), 0);
    EXPECT_EQ(ActivateItem("Toggle RscMgr Stats"), 1);

    // Shared switches: play surfaces and rigid instances have two items each.
    EXPECT_EQ(ActivateItem("Toggle Play surfs"), 1);
    // The other item has just set the shared switch to 1, so this one turns it off. With a switch
    // of its own it would give 1.
    EXPECT_EQ(ActivateItem("Toggle Render PSurfs"), 0);
    EXPECT_EQ(ActivateItem("Toggle Rigid instances"), 1);
    EXPECT_EQ(ActivateItem("Toggle Render RigidInst"), 0);

    g_RenderMgr.m_bShowStats = FALSE;
    EXPECT_EQ(ActivateItem("Toggle RenderMgr Stats"), 1);
    EXPECT_EQ(g_RenderMgr.m_bShowStats, TRUE);

    EXPECT_EQ(ActivateItem("** EnableFlyMode ** "), 1);
    EXPECT_EQ(wemble_GetFlyMode(), TRUE);

    // The first two rows start at the limits 0.1 and 2.0 and must stay there; the others start at
    // 1.0 and move by 0.1. The speed items report 0 whichever way they go.
    struct row
    {
        const char* pItem;
        f32 Start;
        f32 Want;
    } Speeds[] = {
        {"SPEED: Decrease", 0.1f, 0.1f},
        {"SPEED: Increase", 2.0f, 2.0f},
        {"SPEED: Increase", 1.0f, 1.1f},
        {"SPEED: Decrease", 1.0f, 0.9f},
    };
    for (const row& r : Speeds)
    {
        SCOPED_TRACE(r.pItem);
        g_App.SetGameSpeed(r.Start);
        EXPECT_EQ(ActivateItem(r.pItem), 0);
        EXPECT_NEAR(g_App.GetGameSpeed(), r.Want, 1e-5f);
    }

    // The step stays within 1 to 8. The two limits are tried first, and then an increase from 1 to
    // 2 shows that the item does work inside them.
    g_Main.ScreenshotStep = 8;
    ActivateItem("Increase screenshot size");
    EXPECT_EQ(g_Main.ScreenshotStep, 8);
    g_Main.ScreenshotStep = 1;
    ActivateItem("Decrease screenshot size");
    EXPECT_EQ(g_Main.ScreenshotStep, 1);
    ActivateItem("Increase screenshot size");
    EXPECT_EQ(g_Main.ScreenshotStep, 2);
}

// Every switch item flips the flag it names, and the flag that copies it, on
// and off again; items that share a switch flip the same one.
TEST_F(sysmenu_test, EachSwitchItemFlipsItsOwnFlagAndTheFlagThatCopiesIt)
{
    // The structure can be copied by assignment, but m_Switch is a plain array and needs
    // std::copy. Both are saved whole because an item may write more flags than its row names.
    const sysmenu_switches SavedSwitches = g_SysMenuSwitches;
    qbool SavedRender[RSW_COUNT];
    std::copy(std::begin(g_RenderMgr.m_Switch), std::end(g_RenderMgr.m_Switch), SavedRender);
    SysMenu_Build();
    struct row
    {
        const char* pItem;
        qbool* pFlag;
        qbool* pCopy;
    } Rows[] = {
        {"Invulnerability", &g_Main.bInvulnerable, nullptr},
        {"Toggle Show Text", &g_SysMenuSwitches.bShowText, nullptr},
        {"Toggle Mem UsageBar", &g_Main.bShowMemUsage, nullptr},
        {"Toggle Display FPS", &g_SysMenuSwitches.bDisplayFPS, nullptr},
        {"ShowVisibilityStats", &g_RenderMgr.m_bShowVisibilityStats, nullptr},
        {"FreezeVisibleObjects", &g_RenderMgr.m_bFreezeVisibleObjects, nullptr},
        {"Toggle Render NPC Collision", &g_SysMenuSwitches.bRenderNPCCollision, &NPCObject::s_bRenderCollision},
        {"Toggle Render PolyCache", &g_RenderMgr.m_bRenderPolyCache, nullptr},
        {"Toggle Logging AllAudioEvents", &g_EventMgr.m_bLogAllAudioEvents, nullptr},
        {"Toggle Mask ContactAudioEvents", &g_EventMgr.m_bMaskContactAudioEvents, nullptr},
        {"Toggle AmbientAudio Debug Info", &g_Main.bAmbientAudioDebug, nullptr},
        {"Don't Use Pedestals", &g_WembleDontUsePedestals, nullptr},
        {"Toggle RenderMgr Stats", &g_Main.bRenderMgrStats, &g_RenderMgr.m_bShowStats},
        {"Toggle NPCMgr Stats", &g_SysMenuSwitches.bNPCMgrStats, nullptr},
        {"Toggle Wemble Position Info", &g_Main.bShowWemblePos, nullptr},
        {"Toggle Play surfs", &g_SysMenuSwitches.bPlaySurfs, &g_RenderMgr.m_Switch[RSW_PLAY_SURFACES]},
        {"Toggle Render PSurfs", &g_SysMenuSwitches.bPlaySurfs, &g_RenderMgr.m_Switch[RSW_PLAY_SURFACES]},
        {"Toggle Render Skybox", &g_SysMenuSwitches.bRenderSkybox, &g_RenderMgr.m_Switch[RSW_SKYBOX]},
        {"Toggle visibility calc", &g_RenderMgr.m_bVisibilityCalc, nullptr},
        {"Toggle Render Wemble", &g_SysMenuSwitches.bRenderWemble, &g_RenderMgr.m_Switch[RSW_PROPS]},
        {"Toggle Render Wemble", &g_SysMenuSwitches.bRenderWemble, &g_SysMenuSwitches.bRenderWembleCopy[1]},
        {"Show Load Triggers", &g_SysMenuSwitches.bShowLoadTriggers, &g_RenderMgr.m_Switch[RSW_LOAD_TRIGGERS]},
        {"Show Trigger Volumes", &g_SysMenuSwitches.bShowTriggerVolumes, &g_RenderMgr.m_Switch[RSW_TRIGGERS]},
        {"Show Loaded Layers", &g_Main.bShowLoadedLayers, nullptr},
        {"Rope Debug Render", &g_SysMenuSwitches.bRopeDebugRender, nullptr},
        {"Force Monkey To Transition", &g_Main.bMonkeyTransition, nullptr},
        {"Do Fast Monkey Exit/Transition", &g_Main.bMonkeyFastExit, nullptr},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pItem);
        // Flag and copy are saved for each row and the flag is then forced to FALSE, so the
        // results are 1 and then 0 whatever an earlier row or test left behind.
        const qbool Flag = *r.pFlag;
        const qbool Copy = r.pCopy ? *r.pCopy : FALSE;
        *r.pFlag = FALSE;
        EXPECT_EQ(ActivateItem(r.pItem), 1);
        EXPECT_EQ(*r.pFlag, TRUE);
        // A row without a copy compares the expected constant with itself, so the check passes and
        // one loop serves both kinds of row.
        EXPECT_EQ(r.pCopy ? *r.pCopy : TRUE, TRUE);
        EXPECT_EQ(ActivateItem(r.pItem), 0);
        EXPECT_EQ(*r.pFlag, FALSE);
        EXPECT_EQ(r.pCopy ? *r.pCopy : FALSE, FALSE);
        *r.pFlag = Flag;
        if (r.pCopy)
            *r.pCopy = Copy;
    }
    // A row restores its flag and at most one copy. "Toggle Render Wemble", for example, writes at
    // least two, so the full sets are put back at the end.
    g_SysMenuSwitches = SavedSwitches;
    std::copy(std::begin(SavedRender), std::end(SavedRender), g_RenderMgr.m_Switch);
}

TEST_F(sysmenu_test, ClosingItemsEndTheRun)
{
    const guid Trigger = MakeTrigger("Gate", TRUE);
    SysMenu_Build();
    struct row
    {
        const char* pItem;
        bool bLeavesLevel;
        bool bMonkey;
    } Rows[] = {
        {"* Exit Level *", true, false},
        {"->Gate", false, false},
        {"Unleash The Monkey", false, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pItem);
        // Set again for each row because the exit item clears it; a TRUE left after the run then
        // shows that the item closed the menu without leaving the level.
        g_App.bInLevel = TRUE;
        input_SetMonkeyMode(false);
        const s32 Index = SysMenu_FindItem(r.pItem);
        ASSERT_GE(Index, 0);
        m_Script = {};
        // Each run starts at item 0, so Index presses of Down reach the item. For "* Exit Level *"
        // at index 1 that is two frames, and the Return press is the third: 2 * 1 + 1.
        for (s32 i = 0; i < Index; i++)
        {
            m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, true));
            m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, false));
        }
        m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, true));
        m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, false));
        SysMenu_Run();
        EXPECT_EQ(m_Script.FramesSeen, 2 * Index + 1) << "closed by the activation itself";
        EXPECT_EQ(g_App.bInLevel, r.bLeavesLevel ? FALSE : TRUE);
        EXPECT_EQ(input_IsMonkeyMode(), r.bMonkey);
        dinputtest_PushKey(DIK_RETURN, false); // the run ended with Return still down
        input_UpdateState();
    }
    input_SetMonkeyMode(false);

    // A teleport whose trigger is gone only closes the menu.
    g_ObjMgr.DestroyObject(Trigger);
    // The item and its guid outlive the trigger. The activation has to cope with an object that no
    // longer exists, and it still reports 1.
    EXPECT_EQ(ActivateItem("->Gate"), 1);
}

// Checks that the distance is measured from the player and that the limit of 1000 is exclusive.
// The hit is read back from the fields recorded by the test characters.
TEST_F(sysmenu_test, NukeHurtsOnlyCharactersNearThePlayer)
{
    ASSERT_EQ(g_ObjMgr.CreateObject(18, PLAYER_GUID), PLAYER_GUID);
    g_ObjMgr.LockObject(PLAYER_GUID)->Move(vector3(100, 0, 0), TRUE);
    const guid Near = g_ObjMgr.CreateObject(28, 0);
    const guid Far = g_ObjMgr.CreateObject(28, 0);
    // The player is at x = 100, so this character is 999 away from it. Measured from the origin it
    // would be about 1004 away and would be missed, so the test also catches the wrong centre.
    g_ObjMgr.LockObject(Near)->Move(vector3(100, 0, 999), TRUE);
    g_ObjMgr.LockObject(Far)->Move(vector3(100, 1000, 0), TRUE);
    SysMenu_Build();
    EXPECT_EQ(ActivateItem("NukeNearbyEnemies"), 0);

    auto* pNear = static_cast<sysmenutest_npc*>(g_ObjMgr.LockObject(Near));
    auto* pFar = static_cast<sysmenutest_npc*>(g_ObjMgr.LockObject(Far));
    EXPECT_EQ(pFar->m_Pains, 0) << "exactly 1000 away is not below 1000";
    ASSERT_EQ(pNear->m_Pains, 1);
    EXPECT_EQ(pNear->m_LastSource, 0u);
    EXPECT_FLOAT_EQ(pNear->m_LastRadius, 1000.0f);
    EXPECT_FLOAT_EQ(pNear->m_LastPain5, 0.0f);
    EXPECT_FLOAT_EQ(pNear->m_LastPain6, 100000.0f);
    // The pain is placed at the character's own position: z is 999 there, while the player's z is
    // 0.
    EXPECT_FLOAT_EQ(pNear->m_LastPosition.z, 999.0f);
}

// The UI manager of the toolkit test: records the texts drawn through it.
class sysmenutest_ui : public ui_manager
{
public:
    void RenderText(s32 Font, const irect& Rect, u32, const qcolor&, const char* pText) override
    {
        // The text is copied into a std::string, so the record stays valid after the caller reuses
        // its buffer. Nothing is drawn.
        Texts.push_back({Font, Rect, pText});
    }
    struct text
    {
        s32 Font;
        irect Rect;
        std::string Text;
    };
    std::vector<text> Texts;
};

// With the developer switch and a started UI manager the menu's text goes
// through the toolkit, placed on the 640 x 480 virtual screen; without the
// switch it stays on the system font.
TEST_F(sysmenu_test, DeveloperMenuDrawsThroughTheToolkit)
{
    SysMenu_Build();
    sysmenutest_ui Ui;
    Ui.AddFont("small", "no-such-font.qbmp");
    ui_manager* pSaved = g_UiMgr;
    g_UiMgr = &Ui;
    SysMenu_Draw();
    ASSERT_FALSE(Ui.Texts.empty());
    EXPECT_EQ(Ui.Texts[0].Text, "System Menu");
    EXPECT_EQ(Ui.Texts[0].Font, 0);
    // A text cell is 9 wide and 17 high, counted from (40, 24). Column 5 gives x = 85 and row 1
    // gives y = 41, both still to be converted from virtual to real screen positions.
    EXPECT_EQ(Ui.Texts[0].Rect.l, ui_VirtualToScreenX(40 + 5 * 9));
    EXPECT_EQ(Ui.Texts[0].Rect.t, ui_VirtualToScreenY(24 + 1 * 17));
    bool bCursorRow = false;
    // The arrow is searched for among all the texts because its place in the drawing order is not
    // fixed here. Its row 14 lies at 24 + 14 * 17 = 262.
    for (const auto& t : Ui.Texts)
        bCursorRow = bCursorRow || (t.Text == "->" && t.Rect.t == ui_VirtualToScreenY(24 + 14 * 17));
    EXPECT_TRUE(bCursorRow);

    Ui.Texts.clear();
    g_Main.bDeveloper = FALSE;
    SysMenu_Draw();
    EXPECT_TRUE(Ui.Texts.empty());
    // Ui is a local object, so the global pointer must be set back before it goes out of scope.
    g_UiMgr = pSaved;
}

// The statistics files are written to the current folder, so each test here runs inside a
// temporary one. The process has a single current folder, which is why the old path is kept and
// restored.
class sysmenu_stats_test : public sysmenu_test
{
protected:
    void SetUp() override
    {
        sysmenu_test::SetUp();
        char Cwd[4096];
        ASSERT_NE(getcwd(Cwd, sizeof(Cwd)), nullptr);
        m_OldCwd = Cwd;
        ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    }
    void TearDown() override
    {
        // The old folder is restored first, while m_Dir still exists; as a member it is destroyed
        // only after TearDown.
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
        sysmenu_test::TearDown();
    }
    void MakeGlobals(const char* pName)
    {
        const guid g = g_ObjMgr.CreateObject(48, 0);
        sysmenutest_Name(g_ObjMgr.LockObject(g), pName);
    }
    bool Exists(const std::string& Name) const { return std::filesystem::exists(m_Dir.File(Name)); }

    dumkin_test::temp_dir m_Dir;
    std::string m_OldCwd;
};

TEST_F(sysmenu_stats_test, DumpItemsWriteTheThreeFilesNamedAfterTheGlobals)
{
    // The colon and both spaces each become an underscore, which gives "Ch05__Glint_fall" with two
    // underscores after the number.
    MakeGlobals("Ch05: Glint fall");
    SysMenu_Build();
    {
        // Through the running menu: down to the item, Return, then backquote.
        const s32 Index = SysMenu_FindItem("SysMenu_DumpLevelStats");
        ASSERT_GT(Index, 0);
        for (s32 i = 0; i < Index; i++)
        {
            m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, true));
            m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, false));
        }
        m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, true));
        m_Script.Steps.push_back(debugscreen_Key(DIK_RETURN, false));
        m_Script.Steps.push_back(debugscreen_Key(DIK_GRAVE, true));
        debug_capture Capture;
        SysMenu_Run();
        // Unlike the closing items, a dump leaves the menu open. The run goes on through the
        // Return release and ends at the backquote press, two frames after the activation.
        EXPECT_EQ(m_Script.FramesSeen, 2 * Index + 3);
        EXPECT_EQ(SysMenu_GetItem(Index)->Value, 1);
        EXPECT_TRUE(Capture.Contains("**** LEVEL STATS DUMP ****\n"));
    }
    EXPECT_TRUE(Exists("Ch05__Glint_fall_ObjMgrTotals.txt"));
    EXPECT_TRUE(Exists("Ch05__Glint_fall_RscMgrTotals.txt"));
    EXPECT_TRUE(Exists("Ch05__Glint_fall_RscMgrList.txt"));
    EXPECT_GT(std::filesystem::file_size(m_Dir.File("Ch05__Glint_fall_ObjMgrTotals.txt")), 0u);

    {
        // The first capture ended with its block, so this one holds only the output of the full
        // dump. The full dump puts FULL_ into the file names and so leaves the first three files
        // alone.
        debug_capture Capture;
        EXPECT_EQ(ActivateItem("SysMenu_DumpFullLevelStats"), 1);
        EXPECT_TRUE(Capture.Contains("**** FULL LEVEL STATS DUMP ****\n"));
    }
    EXPECT_TRUE(Exists("Ch05__Glint_fall_FULL_ObjMgrTotals.txt"));
    EXPECT_TRUE(Exists("Ch05__Glint_fall_FULL_RscMgrTotals.txt"));
    EXPECT_TRUE(Exists("Ch05__Glint_fall_FULL_RscMgrList.txt"));
}

TEST_F(sysmenu_stats_test, AFileThatCannotBeOpenedStopsTheRest)
{
    MakeGlobals("Lvl");
    // A folder where the first file should go cannot be opened as a file.
    std::filesystem::create_directory(m_Dir.File("Lvl_ObjMgrTotals.txt"));
    debug_capture Capture;
    EXPECT_EQ(SysMenu_WriteLevelStats(FALSE), 0);
    EXPECT_TRUE(Capture.Contains("Could not open ObjectMgrStats.\n"));
    // The object totals come first, so a failure there must leave both resource files unwritten as
    // well as return 0.
    EXPECT_FALSE(Exists("Lvl_RscMgrTotals.txt"));
    EXPECT_FALSE(Exists("Lvl_RscMgrList.txt"));
}

TEST_F(sysmenu_stats_test, GlobalsNamesThatLeaveTheFolderAreRefused)
{
    struct row
    {
        const char* pName;
        bool bOk;
        const char* pBase;
    } Rows[] = {
        {"A: B", true, "A__B"},
        {"plain", true, "plain"},
        {"../up", false, ""},
        {"sub/dir", false, ""},
        {"back\\slash", false, ""},
        {"/abs", false, ""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // The buffer starts with other text to show that a refused name leaves an empty string
        // behind and not the old contents.
        char Base[256] = "junk";
        debug_capture Capture;
        EXPECT_EQ(SysMenu_MakeStatsBaseName(r.pName, Base, sizeof(Base)), r.bOk);
        EXPECT_STREQ(Base, r.pBase);
    }
    // The same rule is checked through the writer: a refused globals name gives 0, and no file
    // appears in the folder above the temporary one.
    MakeGlobals("../escape");
    debug_capture Capture;
    EXPECT_EQ(SysMenu_WriteLevelStats(FALSE), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.Path() + "/../escape_ObjMgrTotals.txt"));
}
