// The program's one wiring step on the real sample level: every member of
// every hook table is installed (or is the library's own answer, or waits for
// a subsystem on the named list), and the answers it installs reach the
// running game: load triggers, the save pedestal's key, the markers, the
// level-up and quest notices, the death rule, the debug switches.
#include "program_sample_level.h"

#include "Apps/Tolvane/SystemMenu.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AIAction.h"
#include "q_file.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "q_hooktable.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/Rope/Rope.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/WemblePlayback.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/UIFXMgr.h"
#include "q_plus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
bool wiringtest_Has(const std::vector<std::string>& Lines, const std::string& Start)
{
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Start, 0) == 0; });
}

void wiringtest_FakeOpenInfoMessage(const qwchar*, const qwchar*, qbool) {}

std::vector<std::string>& wiringtest_Quests()
{
    static std::vector<std::string> s_Quests;
    return s_Quests;
}
void wiringtest_OnQuestEvent(const obj_message& M)
{
    if (M.type == MSG_QUEST_COMPLETED)
        wiringtest_Quests().push_back(M.name);
}
std::vector<s32>& wiringtest_Fired()
{
    static std::vector<s32> s_Fired;
    return s_Fired;
}
void wiringtest_OnFired(s32 Link) { wiringtest_Fired().push_back(Link); }
const ai_observer s_WiringQuestObserver = {nullptr, wiringtest_OnFired, nullptr, wiringtest_OnQuestEvent};

void wiringtest_SetAI(const std::string& Path, s32 Kind, s32 Value, const char* pText = nullptr)
{
    prop_query Q;
    if (pText)
        Q.SetText(Kind, pText);
    else
    {
        Q.SetInt(Value);
        Q.Kind = Kind;
    }
    EXPECT_TRUE(g_AIManager.SetProperty(Path.c_str(), Q)) << Path;
}
} // namespace



// Nothing is left neutral by the wiring step but the members of the subsystems
// still to build; and the check itself sees a table that was not installed,
// a listed member that was installed after all, and nothing else.
TEST_F(program_sample_level, EveryHookTableMemberIsInstalledOrWaitsOnTheNamedList)
{
    const std::vector<std::string> Problems = program_CheckWiring();
    for (const std::string& P : Problems)
        ADD_FAILURE() << P;

    const program_unbuilt_member* pUnbuilt = nullptr;
    EXPECT_EQ(program_GetUnbuiltMembers(&pUnbuilt), 0) << "every subsystem is built";

    // A table the wiring forgot: each of its members is reported, the listed ones are not.
    const wemble_objects Installed = wembleobjects_Get();
    wembleobjects_Set(nullptr);
    std::vector<std::string> Forgotten = program_CheckWiring();
    EXPECT_TRUE(wiringtest_Has(Forgotten, "wemble_objects.CheckPlayerCrossing is still neutral"));
    EXPECT_TRUE(wiringtest_Has(Forgotten, "wemble_objects.SaveKeyWentDown is still neutral"));
    EXPECT_TRUE(wiringtest_Has(Forgotten, "wemble_objects.OpenQuestItemPopUp is still neutral")) << "built";
    EXPECT_FALSE(wiringtest_Has(Forgotten, "wemble_world.")) << "the other tables stay installed";

    // An unbuilt list: a listed member left at its default passes, one
    // someone installed must leave the list, and an entry naming no member
    // is reported.
    wemble_objects Rewired = Installed;
    wembleobjects_Set(&Rewired);
    const program_unbuilt_member List[] = {{"trigger_world_hooks.pOpenInfoMessage", "a later screen"},
                                           {"trigger_world_hooks.pNoSuchMember", "a typing error"}};
    Forgotten = program_CheckWiring(List, 2);
    ASSERT_EQ(Forgotten.size(), 1u);
    EXPECT_EQ(Forgotten[0], "trigger_world_hooks.pNoSuchMember is on the unbuilt list but names no member");
    const trigger_world_hooks World = trigger_GetWorldHooks(); // a copy: the setter copies too
    trigger_world_hooks WithInfo = World;
    WithInfo.pOpenInfoMessage = wiringtest_FakeOpenInfoMessage;
    trigger_SetWorldHooks(&WithInfo);
    Forgotten = program_CheckWiring(List, 1);
    trigger_SetWorldHooks(&World);
    ASSERT_EQ(Forgotten.size(), 1u);
    EXPECT_EQ(Forgotten[0], "trigger_world_hooks.pOpenInfoMessage is installed: take it off the unbuilt list");

    // A table whose neutral instance is a table of defaults (the inventory's).
    wembleinv_SetHooks(nullptr);
    Forgotten = program_CheckWiring();
    EXPECT_TRUE(wiringtest_Has(Forgotten, "wemble_inventory_hooks.StartLevelUpEffect is still neutral"));
    EXPECT_FALSE(wiringtest_Has(Forgotten, "wemble_inventory_hooks.PlaySound")) << "the library's own answer";
}

// Every table a library names is described, and a lost install of a table
// whose defaults do nothing is seen: a chapter's, the level's ending, the
// layer manager's part of the objects.
TEST_F(program_sample_level, ATableWithoutADescriptionAndTheChaptersLostInstallsAreReported)
{
    {
        qhooktable Undescribed("wiringtest_undescribed_hooks");
        EXPECT_EQ(program_CheckWiring(),
                  std::vector<std::string>{
                      "wiringtest_undescribed_hooks is a hook table without a description in the wiring's list"});
        qhooktable Twice("varnox_hooks");
        EXPECT_TRUE(wiringtest_Has(program_CheckWiring(), "varnox_hooks is named by 2 hook table records"));
    }
    EXPECT_TRUE(program_CheckWiring().empty()) << "the records left with their scope";

    const varnox_hooks* pVarnox = &varnox_GetHooks();
    const level_services Services = level_GetServices();
    const obj_slot_freed_fn SlotFreed = obj_GetSlotFreedHook();
    varnox_SetHooks(nullptr);
    level_ResetServices();
    obj_SetSlotFreedHook(nullptr);
    const std::vector<std::string> Lost = program_CheckWiring();
    varnox_SetHooks(pVarnox);
    level_GetServices() = Services;
    obj_SetSlotFreedHook(SlotFreed);
    EXPECT_EQ(Lost, (std::vector<std::string>{"varnox_hooks.PageTurn is still neutral: nothing installs it",
                                              "varnox_hooks.IsPlayerSliding is still neutral: nothing installs it",
                                              "level_services.EndLevel is still neutral: nothing installs it",
                                              "obj_slot_freed.SlotFreed is still neutral: nothing installs it"}));
    EXPECT_TRUE(program_CheckWiring().empty());
}

// The player walking through the cave mouth's middle plane loads the caves;
// standing still in front of it loads nothing.
TEST_F(program_sample_level, WalkingThroughTheCaveMouthActivatesTheCaves)
{
    load_trigger* Door = Find<load_trigger>("CaveMouth", LOAD_TRIGGER_TYPE_ID);
    ASSERT_NE(Door, nullptr);
    const s32 Caves = g_LayerMgr.FindLayer("Caves");
    ASSERT_GE(Caves, 0);
    ASSERT_FALSE(g_LayerMgr.IsLayerActive(Caves));
    const vector3 Middle = Door->GetPosition();
    wemble* w = MakePlayer(vector3(Middle.x, 0.0f, Middle.z - 80.0f));
    ASSERT_NE(w, nullptr);
    Step(3);
    EXPECT_FALSE(g_LayerMgr.IsLayerActive(Caves)) << "standing still crosses nothing";
    w->Move(vector3(Middle.x, 0.0f, Middle.z + 60.0f), FALSE);
    Step();
    EXPECT_TRUE(g_LayerMgr.IsLayerActive(Caves)) << "the crossing asked for the caves";
}

// The use key at the pedestal (control-map slot 3, pressed through the control
// map's devices as a recorded run presses it) makes it the current pedestal;
// the pedestal's exclamation marker stands in the HUD's pool meanwhile.
TEST_F(program_sample_level, TheUseKeyAtThePedestalMakesItTheCurrentOne)
{
    object* pPedestal = g_ObjMgr.LockObjectByName("SavePedestal");
    ASSERT_TRUE(pPedestal && pPedestal->GetType() == SAVE_PEDESTAL_TYPE);
    g_ControlMap.SetDefaults();
    g_Hud.InitHudRIPool();
    // Facing +z (yaw 0), 80 in front of it.
    wemble* w = MakePlayer(pPedestal->GetPosition() - vector3(0.0f, 0.0f, 80.0f));
    ASSERT_NE(w, nullptr);
    wemble_SetInputEnabled(TRUE);
    Step(2);
    EXPECT_EQ(w->m_SavePedestalGuid, pPedestal->GetGuid()) << "the pedestal is the candidate";
    w->ShowInteractMarkers();
    bool bMarked = false;
    for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
        bMarked = bMarked || g_Hud.GetMarker(i).Marked == pPedestal->GetGuid();
    EXPECT_TRUE(bMarked) << "a marker over the pedestal";
    EXPECT_NE(save_pedestal_GetCurrentGuid(), pPedestal->GetGuid());

    wemble_playback_step Idle, Use;
    Use.Frame = 2;
    Use.Slots[0] = 1ull << 3;
    wembleplayback_Start({Idle, Use});
    for (s32 i = 0; i < 5; i++)
    {
        wembleplayback_Advance();
        Step();
    }
    wembleplayback_Stop();
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), pPedestal->GetGuid()) << "the use key reached the pedestal";
    g_Hud.KillHudRIPool();
}

// A death reloads the last saved state unless the level asks for the safe
// point; with the flag the player is back at its safe point with full health.
TEST_F(program_sample_level, ADeathReloadsTheSavedStateUnlessTheLevelRespawnsAtTheSafePoint)
{
    const s32 Chapter = g_GameState.GetCurrentChapter();
    g_GameState.SetCurrentChapter(1); // chapter 0 never loses health
    struct outcome
    {
        const char* pName;
        s32 bFlag;
    };
    bool bOpeningDone = false; // the first run skips the opening; the restored state keeps it done
    for (const outcome& O : {outcome{"a new level (flag 0)", 0}, outcome{"a level with the flag", 1}})
    {
        SCOPED_TRACE(O.pName);
        level Level;
        EXPECT_EQ(Level.GetRespawnAtSafePoint(), 0) << "a new level respawns by reloading";
        Level.SetRespawnAtSafePoint(O.bFlag);
        g_Main.pLevel = &Level;
        const vector3 Start(0.0f, 0.0f, -300.0f);
        wemble* w = MakePlayer(Start, !bOpeningDone);
        bOpeningDone = true;
        ASSERT_NE(w, nullptr);
        Step(5);
        g_LayerMgr.SaveState(); // the state the level cycle captures at the level's start
        const vector3 Saved = w->GetPosition();
        const vector3 SafePoint = w->m_vSafePoint;

        w->Move(vector3(-200.0f, 0.0f, 100.0f), FALSE);
        w->ModifyHealthBy(-10000);
        Step();
        ASSERT_EQ(w->m_CurrentState, STATE_DEATH);
        g_Hud.m_FadeLevel = 1.0f; // the death's fade to black has ended
        bool bRestoreAsked = false;
        for (s32 i = 0; i < 10 && w->m_CurrentState == STATE_DEATH; i++)
        {
            Step();
            bRestoreAsked = bRestoreAsked || g_GameState.IsRestorePending();
        }
        Step(2);
        w = wemble_Player();
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->m_CurrentState, STATE_DEATH);
        EXPECT_FALSE(g_GameState.IsRestorePending());
        EXPECT_FLOAT_EQ(w->GetHealth(), g_WembleInventory.GetMaxHealth());
        if (O.bFlag)
        {
            EXPECT_FALSE(bRestoreAsked) << "no reload";
            EXPECT_NEAR((w->GetPosition() - SafePoint).Length(), 0.0f, 20.0f) << "back at the safe point";
        }
        else
        {
            EXPECT_TRUE(bRestoreAsked) << "the last saved state was asked for";
            EXPECT_NEAR((w->GetPosition() - Saved).Length(), 0.0f, 20.0f) << "back where the state was saved";
        }
        g_Main.pLevel = nullptr;
        g_ObjMgr.DestroyObject(w->GetGuid());
        Step();
    }
    g_GameState.SetCurrentChapter(Chapter);
}

// The System Menu's switches reach what they switch: invulnerability keeps the
// player's health, "Rope Debug Render" is the switch the ropes read.
TEST_F(program_sample_level, TheSystemMenuSwitchesReachThePlayerAndTheRopes)
{
    const s32 Chapter = g_GameState.GetCurrentChapter();
    g_GameState.SetCurrentChapter(1);
    wemble* w = MakePlayer(vector3(0.0f, 0.0f, -300.0f));
    ASSERT_NE(w, nullptr);
    const f32 Health = w->GetHealth();
    g_Main.bDeveloper = TRUE;
    SysMenu_Build();
    for (const char* pItem : {"Invulnerability", "Rope Debug Render"})
    {
        const s32 Item = SysMenu_FindItem(pItem);
        ASSERT_GE(Item, 0) << pItem;
        SysMenu_SetCursor(static_cast<f32>(Item));
        SysMenu_Activate();
    }
    w->ModifyHealthBy(-5);
    EXPECT_EQ(w->GetHealth(), Health) << "invulnerable";
    EXPECT_TRUE(rope_IsDebugRender());
    for (const char* pItem : {"Invulnerability", "Rope Debug Render"})
    {
        SysMenu_SetCursor(static_cast<f32>(SysMenu_FindItem(pItem)));
        SysMenu_Activate();
    }
    w->ModifyHealthBy(-5);
    EXPECT_EQ(w->GetHealth(), Health - 5.0f);
    EXPECT_FALSE(rope_IsDebugRender());
    SysMenu_Clear();
    g_Main.bDeveloper = FALSE;
    g_GameState.SetCurrentChapter(Chapter);
}

// A quest given starts the HUD's quest notice; a quest finished sends message
// 21 with its id to the globals object, which offers it to the AI links.
TEST_F(program_sample_level_states, AQuestGivenAndFinishedReachesTheHudAndTheGlobals)
{
    g_WembleInventory.InitQuestData();
    ASSERT_GT(g_WembleInventory.GetQuestCount(), 0) << "the sample has quests";
    g_Hud.ClearQuestLogNotice();
    programtest_RecordAIMessages();
    g_WembleInventory.GiveQuest(0, TRUE);
    EXPECT_TRUE(g_Hud.m_bQuestActive);
    g_Hud.ClearQuestLogNotice();
    g_WembleInventory.FinishQuest(0);
    EXPECT_TRUE(g_Hud.m_bQuestActive);
    ASSERT_EQ(programtest_AIMessages().size(), 1u);
    EXPECT_EQ(programtest_AIMessages()[0].type, MSG_QUEST_COMPLETED);
    EXPECT_EQ(programtest_AIMessages()[0].guid, 0u);
    EXPECT_STREQ(programtest_AIMessages()[0].name, g_WembleInventory.GetQuestList()[0].Get());
    g_WembleInventory.ClearQuestData();
}

// Finish_Main_Quest through the wiring: a quest ID in other letter case
// finishes the sample's hammer quest, starts the HUD's quest notice and sends
// "Quest Completed" with the quest's name to the globals object, where a
// Quest Completed trigger of that name fires its link, once.
TEST_F(program_sample_level_states, FinishMainQuestCompletesTheQuestAndFiresItsQuestCompletedLink)
{
    g_WembleInventory.InitQuestData();
    s32 Hammer = -1;
    for (s32 i = 0; i < g_WembleInventory.GetQuestCount() && Hammer < 0; i++)
        if (g_WembleInventory.IsQuestNamed(i, "Q_01_FIND_THE_HAMMER"))
            Hammer = i;
    ASSERT_GE(Hammer, 0) << "the sample has the hammer quest";
    g_WembleInventory.GiveQuest(Hammer, TRUE);
    g_Hud.ClearQuestLogNotice();

    // A Quest Completed trigger of the quest's name, a link of it alone, and
    // the action, added through the editor's paths.
    const s32 t = g_AIManager.GetTriggerCount(), a = g_AIManager.GetActionCount(), l = g_AIManager.GetLinkCount();
    const std::string Trigger = "AIManager\\Triggers\\Trigger " + std::to_string(t) + "\\";
    const std::string Action = "AIManager\\Actions\\Action " + std::to_string(a) + "\\";
    const std::string Link = "AIManager\\Links\\Link " + std::to_string(l) + "\\";
    wiringtest_SetAI("AIManager\\Triggers\\TriggerCount", PROP_TYPE_INT, t + 1);
    wiringtest_SetAI(Trigger + "Type", PROP_TYPE_INT, 24);
    wiringtest_SetAI(Trigger + "Quest Name", PROP_TYPE_ENUM_BY_NAME, 0, "Q_01_FIND_THE_HAMMER");
    wiringtest_SetAI("AIManager\\Actions\\ActionCount", PROP_TYPE_INT, a + 1);
    wiringtest_SetAI(Action + "Type", PROP_TYPE_INT, 34);
    wiringtest_SetAI(Action + "QuestID", PROP_TYPE_STRING, 0, "q_01_Find_The_Hammer");
    wiringtest_SetAI("AIManager\\Links\\LinkCount", PROP_TYPE_INT, l + 1);
    wiringtest_SetAI(Link + "TriggerCount", PROP_TYPE_INT, 1);
    wiringtest_SetAI(Link + "Trigger Index0", PROP_TYPE_INT, t);
    ASSERT_NE(g_AIManager.GetAction(a)->pAction, nullptr);
    EXPECT_TRUE(g_AIManager.GetAction(a)->pAction->ValidData());

    wiringtest_Fired().clear();
    wiringtest_Quests().clear();
    struct observer_scope
    {
        observer_scope() { aimanager_SetObserver(&s_WiringQuestObserver); }
        ~observer_scope()
        {
            aimanager_SetObserver(nullptr);
            g_WembleInventory.ClearQuestData();
        }
    } Observing;
    g_AIManager.GetAction(a)->pAction->Execute();
    EXPECT_EQ(g_WembleInventory.GetQuestState(Hammer), 2);
    EXPECT_TRUE(g_Hud.m_bQuestActive) << "the quest notice";
    EXPECT_EQ(wiringtest_Quests(), std::vector<std::string>{"Q_01_FIND_THE_HAMMER"});
    Step(3);
    EXPECT_EQ(std::count(wiringtest_Fired().begin(), wiringtest_Fired().end(), l), 1);
}

// The player's input frame is the engine's: logic steps within one frame share it.
TEST_F(program_sample_level, TheInputFrameNumberCountsDrawnFrames)
{
    const wemble_input_host& H = wembleinput_GetHost();
    const s32 Frame = H.GetFrameNumber();
    Step(3);
    EXPECT_EQ(H.GetFrameNumber(), Frame);
    eng_PageFlip();
    EXPECT_EQ(H.GetFrameNumber(), Frame + 1);
}

// A prop's swoosh is a ribbon of the swoosh manager.
TEST_F(program_sample_level, APropSwooshIsARibbonOfTheSwooshManager)
{
    g_SwooshMgr.Init();
    const npc_prop_hooks& P = npc_GetPropHooks();
    const guid G = P.Create("staff");
    object* p = G ? g_ObjMgr.LockObjectEvenIfDeactivated(G) : nullptr;
    ASSERT_TRUE(p && p->GetType() == PROP_TYPE);
    prop* Staff = static_cast<prop*>(p);
    P.StartSwoosh(G, 16, 0.5f, 0xFFFFFFFFu, nullptr);
    EXPECT_NE(Staff->GetSwoosh(), -1);
    g_ObjMgr.DestroyObject(G);
    Step();
    g_SwooshMgr.Kill();
}

// The nearest enemy is a fighting NPC (a member of a group-combat manager)
// among the objects near the player: the guard counts once it fights, and
// only while it is within the player's selection.
TEST_F(program_sample_level_states, TheNearestEnemyIsAFightingNpcNearThePlayer)
{
    NPCObject* Guard = Find<NPCObject>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_NE(Guard, nullptr);
    // In front of the guard (it faces -x), within its sight.
    wemble* w = MakePlayer(Guard->GetPosition() + vector3(-150.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(Guard->GetStateController(), nullptr);
    EXPECT_FALSE(Guard->GetStateController()->IsInGroupCombat());
    EXPECT_EQ(w->m_NearestEnemyGuid, 0u) << "an enemy that does not fight yet";
    for (s32 i = 0; i < 90 && !Guard->GetStateController()->IsInGroupCombat(); i++)
        Step();
    ASSERT_TRUE(Guard->GetStateController()->IsInGroupCombat()) << "the guard attacks";
    Step();
    EXPECT_EQ(w->m_NearestEnemyGuid, Guard->GetGuid());
    EXPECT_TRUE(w->IsNearestEnemyWithin(500.0f));

    w->Move(Guard->GetPosition() + vector3(-400.0f, 0.0f, 0.0f), FALSE);
    Step();
    ASSERT_TRUE(Guard->GetStateController()->IsInGroupCombat());
    ASSERT_GT(std::fabs(Guard->GetPosition().x - w->GetPosition().x), 260.0f);
    EXPECT_EQ(w->m_NearestEnemyGuid, 0u) << "fighting, but beyond the selection";
}

// The player's web strands draw with their own texture, which the sample has.
TEST_F(program_sample_level, TheWebStrandTextureIsNamedAndLoads)
{
    wemble* w = MakePlayer(vector3(0.0f, 0.0f, -300.0f));
    ASSERT_NE(w, nullptr);
    const char* pName = g_RscMgr.GetRHandleName(&w->m_hWebStrandTexture);
    ASSERT_NE(pName, nullptr);
    EXPECT_NE(std::string(pName).find("webstrand2.qbmp"), std::string::npos) << pName;
    EXPECT_NE(w->m_hWebStrandTexture.GetPointer(), nullptr) << "the sample's picture loads";
}

// A level gained (outside the demo, whose level stays at 30) starts the
// burst on the player, carried on its root bone, and the burst over the HUD.
TEST_F(program_sample_level_states, ALevelGainedStartsBothLevelUpEffects)
{
    const qbool bDemo = g_DemoMode;
    g_DemoMode = FALSE;
    g_WembleInventory.Reset();
    // The two bursts, as the level's effect list preloads them.
    ASSERT_TRUE(g_RscMgr.Load("Effects\\wemble_levelup.fxo"));
    ASSERT_TRUE(g_RscMgr.Load("Effects\\hud_levelup.fxo"));
    wemble* w = MakePlayer(vector3(0.0f, 0.0f, -300.0f));
    ASSERT_NE(w, nullptr);
    const f32 Level = g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVEL);
    EXPECT_EQ(g_UIFXMgr.CountInUse(), 0);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVELING_CP, WEMBLE_LEVEL_CP);
    Step();
    EXPECT_EQ(g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVEL), Level + 1.0f);
    EXPECT_EQ(g_UIFXMgr.CountInUse(), 1) << "HUD_LevelUp over the HUD";
    bool bOnPlayer = false;
    const s32 Depth = g_ObjMgr.StartTypeLoop(FX_OBJECT_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        const fx_object* f = (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
        bOnPlayer = bOnPlayer || (f && f->GetHost() == w->GetGuid() && q_stricmp(f->GetFXName(), "Wemble_LevelUp") == 0);
    }
    g_ObjMgr.EndTypeLoop(Depth);
    EXPECT_TRUE(bOnPlayer) << "Wemble_LevelUp on the player";
    g_UIFXMgr.Kill();
    g_DemoMode = bDemo;
    g_WembleInventory.Reset();
}

// The wiring puts the boss fights' and the dragon's states in the state factory: each of
// their keys makes a state of its own name and type.
TEST_F(program_sample_level, TheWiringRegistersTheBossStates)
{
    // State types: 1 idle, 2 alert, 3 attack, 4 ranged attack.
    const struct
    {
        const char* pKey;
        s32 Type;
    } Rows[] = {{"BossSpiderWickedAttack", 3}, {"BossSpiderWildAttack", 3}, {"BossSpiderWrathAttack", 3},
                {"BossSpiderIdle", 1},         {"BridgeTrollAttack", 3},    {"CaveGuardianAttack", 3},
                {"CaveGuardianMinionAttack", 3}, {"CaveGuardianRangedAttack", 4}, {"WightBossAttack", 3},
                {"RuzgulAttack", 3},           {"RuzgulShamanIdle", 1},     {"UrskAlert", 2},
                {"UrskAttack", 3},             {"VarnoxAttack", 3},         {"VarnoxAlert", 2},
                {"VarnoxIdle", 1}};
    for (const auto& R : Rows)
    {
        // The player's state names clash with the AI's: the state is reached through its controller only.
        StateController SC(0);
        AIState* p = SC.CreateState(R.pKey);
        ASSERT_NE(p, nullptr) << R.pKey;
        SC.AddState(p);
        EXPECT_EQ(SC.FindStateByName(R.pKey), p);
        EXPECT_EQ(SC.FindStateByType(R.Type), p) << R.pKey;
    }
}
