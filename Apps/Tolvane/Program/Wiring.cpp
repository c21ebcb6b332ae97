// The program's one wiring step and the list of every hook table it fills,
// with each table's neutral instance, for the check that nothing is left
// neutral by mistake.
#include "Apps/Tolvane/Program/Wiring.h"

#include "Apps/Tolvane/AutoRun/AutoRunHost.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Apps/Tolvane/Main.h"
#include "Apps/Tolvane/SystemMenu.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/Links/WorldLinks.h"
#include "Support/NPC/Links/NPCLinks.h"
#include "Support/Render/Light/PlayerLights.h"
#include "Support/Story/Cinematics/EventLinks.h"
#include "Support/Story/Levels/Scripts/LevelLinks.h"
#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/Bosses/VarnoxRegister.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"
#include "Support/Render/GameLib/ClutterMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Level/LevelReportHooks.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Character/Character.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleCart.h"
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/WembleLight.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/UI/UIManager.h"
#include "q_hooktable.h"

#include <cstring>
#include <map>
#include <type_traits>

namespace
{
// The automated runs' wiring check ("/wiring"): the problems, and how many
// hook tables and members were looked at.
std::vector<std::string> wiring_CheckForRun(s32* pTables, s32* pMembers)
{
    // pList points into the static s_Tables array, so there is nothing to free here.
    const program_hook_table* pList = nullptr;
    // The two counts come from the same table list that the check walks, so they say how much a
    // clean result covers.
    const s32 nTables = program_GetHookTables(&pList);
    s32 nMembers = 0;
    // Adds up the named members, those the library may answer itself included. The first three
    // tables alone give 3 + 8 + 13 = 24.
    for (s32 i = 0; i < nTables; i++)
        nMembers += pList[i].MemberCount;
    // Either count may be left out by passing null. Both are filled in before the check runs,
    // whether or not it finds problems.
    if (pTables)
        *pTables = nTables;
    if (pMembers)
        *pMembers = nMembers;
    // The overload without arguments checks against s_Unbuilt, the program's own list of members
    // that may still be neutral.
    return program_CheckWiring();
}
} // namespace

// main calls this after eng_Init and before AppMain, so the hooks are in place when the
// application starts. The order of the steps matters: later steps add to tables that earlier ones
// have begun, and a member set twice keeps the answer set last.
void program_Wire()
{
    // The application's answers to the automated runs.
    main_InstallRunHost(wiring_CheckForRun);
    // The camera library's answers first: the player's tables below start from them.
    camera_InstallPlayerLinks();
    // The screens' answers to the camera and to the player's links through it:
    // the HUD's fade, crosshair and invisibility overlay, and the subtitles.
    hud_InstallCameraHooks();
    // Must stay below camera_InstallPlayerLinks: the installers called in here add to the player's
    // tables, and the camera's answers are the base they start from.
    program_WireWorld();
    // The AI link types built so far, in the AI manager's factories.
    aitriggers_InstallLinkClasses();
    // The creatures', the boss fights' and the dragon's behaviour states, beside the generic ones the application registers.
    aistate_RegisterCreatures();
    // program_Unwire takes these states out again with aistate_UnregisterBosses.
    aistate_RegisterBosses();
    aistate_RegisterDragon();
    // The application's answers to the game screens, the save store, the
    // render manager's clock and the control map's dialog gate.
    main_InstallShellLinks();
    // The rope code gets the address of the switch and not its present value, so a change made in
    // the system menu can be seen without wiring again. g_SysMenuSwitches has to live as long as
    // this pointer is installed; program_Unwire clears it.
    rope_SetDebugRenderSwitch(&g_SysMenuSwitches.bRopeDebugRender);
    // The layer manager takes the save states' layer part, the objects' layer
    // questions and the load triggers' requests.
    g_LayerMgr.Init();
}

// The part of program_Wire that links the game's own wings. It does not install the run host, the
// camera's and HUD's answers, the AI factories, the behaviour states, the shell links or the layer
// manager; those steps stand in program_Wire itself.
void program_WireWorld()
{
    // Each wing's answers, bottom to top: a wing above adds its members to
    // the tables a wing below filled, and the application's own answers come last.
    light_InstallPlayerLights();
    questitempopup_InstallPlayerHooks();
    worldlinks_InstallPlayerObjects();
    worldlinks_InstallObjects();
    worldlinks_InstallInventoryNotices();
    npclinks_Install();
    npclinks_InstallGlow();
    levellinks_Install();
    events_InstallLinks();
    // Stays last, so that where a wing above has set the same member, the application's answer is
    // the one that remains.
    main_InstallLinks();
}

// Takes the program's answers out of the hooks below. The neutral value has a different form from
// setter to setter: a null pointer, an empty struct passed by value, or a named default function.
// When a hook's neutral changes in s_Tables, the matching line here has to change with it, or the
// wiring check will take the unwired hook for an installed one.
void program_Unwire()
{
    autorun_SetHost(nullptr);
    level_SetReportHooks(nullptr);
    wembleworld_Set(nullptr);
    wembleinv_SetHooks(nullptr);
    wembleinput_SetHost(nullptr);
    character_SetVoiceHooks(nullptr);
    camera_SetScreenHooks(nullptr);
    wembleobjects_Set(nullptr);
    wemblerope_SetHooks(nullptr);
    wemblelight_SetHooks(nullptr);
    interact_SetServices(nullptr);
    picklock_SetServices(nullptr);
    trigger_SetWorldHooks(nullptr);
    projectile_SetHooks(nullptr);
    push_box_SetPlayerHooks(nullptr);
    sense_SetPlayerNoiseQuery(nullptr);
    internal_SetHooks(nullptr);
    // The neutral of this hook is a real function, the same one hooktab_RigidHostQuery returns. A
    // null stored here would differ from it, and program_CheckWiring would count the hook as
    // installed.
    fx_object_SetRigidHostQuery(rigid_FxHostQuery);
    // This setter is given an empty struct and not a null pointer; it matches the hooktab_Zero
    // instance that s_Tables names as the neutral of aistate_hooks.
    aistate_SetHooks(aistate_hooks());
    statecontroller_SetEelHooks(statecontroller_eel_hooks());
    npc_SetPropHooks(nullptr);
    npc_SetWorldHooks(nullptr);
    character_SetAnimEventHook(nullptr);
    rigid_SetAnimEventHook(nullptr);
    volume_SetPainHooks(nullptr);
    render_SetGlowEnv(nullptr);
    prop_SetSwooshServices(nullptr);
    controlmap_SetDialogGate(nullptr);
    render_SetGameClock(nullptr);
    screens_SetShellHooks(nullptr);
    // One null for each of the five members named in s_SaveStore. The two lists belong together
    // when the struct changes.
    g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
    g_SaveMgr.SetRestoreFailedHook(nullptr);
    // Drops the pointer to the system menu's switch. Null is what hooktab_NoSwitch gives as the
    // neutral.
    rope_SetDebugRenderSwitch(nullptr);
    g_Hud.SetMarkerHost(nullptr);
    load_trigger_SetLayerHooks(load_trigger_layer_hooks{});
    // Empties the AI manager's factories. Their classes come from aitriggers_InstallLinkClasses,
    // which program_Wire calls and program_WireWorld does not, so calling only program_WireWorld
    // afterwards does not make that step again.
    aimanager_ClearCreators();
    // The counterpart of aistate_RegisterBosses in program_Wire.
    aistate_UnregisterBosses();
    musiclogic_SetHooks(nullptr);
    fennport_SetEnv(nullptr);
    quillstead_SetInWaterHook(nullptr);
    upcliff_SetHooks(nullptr);
    varnox_SetHooks(nullptr);
    level_ResetServices();
    // This hook is a plain static pointer without a setter call, so it is cleared by assignment.
    // hooktab_ActiveShot reads the same pointer for the check.
    NPCObject::s_pActiveShot = nullptr;
    // This hook and the two after it are the layer manager's links to save states and objects.
    // They go back to the empty values that s_Tables compares them with; g_LayerMgr.Init, the last
    // step of program_Wire, is where the layer manager takes its links.
    g_SaveMgr.SetLayerHooks(save_layer_hooks{});
    obj_SetLayerActiveHook(nullptr);
    obj_SetSlotFreedHook(nullptr);
}

//------------------------------------------------------------------------------
// The tables. Each table's members are named in declaration order; a table
// that gains a member without a name here does not compile.

namespace
{
// Copies the present value behind a getter into a byte buffer. The getter is a template argument,
// so each one yields a plain function taking a void pointer, and tables of different types can
// share one record type. pOut must have room for the whole value, which is the Size stored in the
// same record.
template <auto Get>
void hooktab_Copy(void* pOut)
{
    // The const reference serves both kinds of getter: one that returns a reference is read in
    // place, and a value returned by copy, as from hooktab_FxBitmaps, is kept alive until the
    // function ends.
    const auto& Value = Get();
    // A bytewise copy is enough because the tables hold pointers, and the check later compares
    // them as bytes too.
    std::memcpy(pOut, &Value, sizeof(Value));
}

// The neutral instance for tables whose library keeps no default of its own: a value-initialised
// T. For a T that is itself a function pointer, such as render_clock_fn, this is null.
template <class T>
const T& hooktab_Zero()
{
    // One static object per type, made at the first call, so the returned reference stays valid
    // until the program ends.
    static const T s_Zero{};
    return s_Zero;
}

// Builds one record of s_Tables from two getters and the list of names. N is deduced from the
// array, so the member count cannot drift from the names. The record keeps copy functions and not
// pointers to the tables, so the check reads what is installed at the time it runs.
template <auto Installed, auto Neutral, size_t N>
constexpr program_hook_table hooktab_Table(const char* pName, const program_hook_member (&Members)[N])
{
    using T = std::remove_cvref_t<decltype(Installed())>;
    // Some getters return a reference and others a value, so const and reference are stripped
    // before comparing. With two different types, the byte comparison in program_CheckWiring would
    // set unrelated members against each other.
    static_assert(std::is_same_v<T, std::remove_cvref_t<decltype(Neutral())>>, "installed and neutral of one type");
    // Holds only for tables made of pointer-sized members. With eight-byte pointers the two names
    // of s_Upcliff need a struct of 16 bytes; a third member makes it 24 and the build stops. The
    // order of the names is not checked: two swapped names compile and make the check report the
    // wrong member.
    static_assert(sizeof(T) == N * sizeof(void (*)()), "every member of the table is named");
    // Members points to a static array of this file, so the record owns nothing and may be copied
    // freely.
    return {pName, Members, static_cast<s32>(N), sizeof(T), hooktab_Copy<Installed>, hooktab_Copy<Neutral>};
}

// Getters of tables kept elsewhere than behind a plain getter.
const wemble_cart_hooks& hooktab_Cart()
{
    // Static because the getter must return a reference that outlives the call. The next call
    // overwrites it, so the result has to be used at once, as hooktab_Copy does.
    static wemble_cart_hooks s_Copy;
    const wemble_cart_hooks* p = wemblecart_GetHooks();
    // The cart's getter may return null when no table is set. An empty struct then stands in for
    // it, which equals the neutral, so the check reports each of the cart's members by name and
    // does not read through null.
    s_Copy = p ? *p : wemble_cart_hooks{};
    return s_Copy;
}
// This and the similar getters below turn a member function of a global manager into a free
// function, because hooktab_Table takes a getter it can call without an object.
const loadsave_app_hooks& hooktab_SaveStore() { return g_LoadSaveMgr.GetAppHooks(); }
clutter_env* hooktab_ClutterEnv() { return g_ClutterMgr.GetEnv(); }
hud_marker_host* hooktab_MarkerHost() { return g_Hud.GetMarkerHost(); }
// Not a table of the effects library: it puts the manager's two bitmap callbacks side by side so
// that they can be checked as a table with two slots. Its order must match the names in
// s_FxBitmaps.
struct hooktab_fx_bitmaps
{
    fx_bitmap_load_fn Load;
    fx_bitmap_release_fn Release;
};
// Returned by value, since the two callbacks are fetched separately and no such struct exists to
// refer to.
hooktab_fx_bitmaps hooktab_FxBitmaps() { return {g_FxMgr.GetLoadFn(), g_FxMgr.GetReleaseFn()}; }
hooktab_fx_bitmaps hooktab_FxDefaultBitmaps() { return {fx_mgr::GetDefaultLoadFn(), fx_mgr::GetDefaultReleaseFn()}; }
// The neutral of the rope's debug switch is having no switch at all, so the type is the pointer
// itself.
const qbool* hooktab_NoSwitch() { return nullptr; }
// The effects' neutral answer is the rigid library's own query. While that function is still the
// installed one, the check reports fx_rigid_host.RigidHostQuery as neutral.
fx_rigid_host_fn hooktab_RigidHostQuery() { return rigid_FxHostQuery; }
// A function that returns a function pointer: calling it gives the present
// NPCObject::s_pActiveShot and does not call the shot query itself.
s32 (*hooktab_ActiveShot())() { return NPCObject::s_pActiveShot; }
const save_layer_hooks& hooktab_SaveLayers() { return g_SaveMgr.GetLayerHooks(); }

// Marks a member that may stay neutral without being reported. It does not forbid installing one:
// a LIB member with an answer of the program's own passes as well.
constexpr bool LIB = true; // the library's own answer is the real service

// The position in this list is what ties a name to a member: program_CheckWiring takes entry i for
// the bytes from i times the slot size. With eight-byte pointers GetHealthFraction, entry 2,
// stands for bytes 16 to 23. A member inserted in the struct needs its name inserted at the same
// place here. No entry is LIB, so each member must be installed or be on the unbuilt list.
const program_hook_member s_WembleObjects[] = {
    {"IsHidden", false},
    {"IsStateControllerEnabled", false},
    {"GetHealthFraction", false},
    {"StartAttachedEffect", false},
    {"StopEffect", false},
    {"LaunchProjectile", false},
    {"IsDestructibleIntact", false},
    {"Switch_CanToggle", false},
    {"Switch_Toggle", false},
    {"Chest_IsOpen", false},
    {"Chest_GetLockLevel", false},
    {"Chest_Open", false},
    {"OpenPickLock", false},
    {"SavePedestal_Activate", false},
    {"SaveKeyWentDown", false},
    {"Trigger_CanActivate", false},
    {"Trigger_GetFlags", false},
    {"Trigger_IsFull", false},
    {"Trigger_OnPressB", false},
    {"OpenQuestItemPopUp", false},
    {"CloseQuestItemPopUp", false},
    {"NewQuestItemPopUp", false},
    {"FreeQuestItemPopUp", false},
    {"IsQuestItemPopUpActive", false},
    {"Trigger_UseItem", false},
    {"Trigger_EjectItems", false},
    {"IsHoistable", false},
    {"Wall_BlocksHoist", false},
    {"Npc_HasTriggeredConversation", false},
    {"Npc_GetTriggeredConversation", false},
    {"Npc_GetTriggeredCinema", false},
    {"Npc_IsUnderCinemaControl", false},
    {"IsConversationParticipant", false},
    {"StartConversation", false},
    {"StartCinema", false},
    {"AddExclamationMarker", false},
    {"IsInActiveView", false},
    {"Npc_IsFighting", false},
    {"PushBox_GetState", false},
    {"PushBox_SetRequestedState", false},
    {"PushBox_GetRadius", false},
    {"PushBox_GetHalfWidth", false},
    {"PushBox_GetStackCount", false},
    {"PushBox_GetFlags", false},
    {"PushBox_HasSupport", false},
    {"PushBox_GetLastRestPosition", false},
    {"PushBox_FindDropPoint", false},
    {"PushBox_MoveTo", false},
    {"PushBox_StartFlip", false},
    {"PushBox_MoveBy", false},
    {"Breakaway_StartCollapse", false},
    {"Pickup_GetItemType", false},
    {"Pickup_GetAmount", false},
    {"Pickup_IsCollected", false},
    {"Pickup_IsLaunching", false},
    {"Pickup_IsTravelling", false},
    {"Pickup_DoesVacuum", false},
    {"Pickup_StartTravel", false},
    {"Pickup_SetCollected", false},
    {"OpenInfoMessage", false},
    {"FlashPickupLight", false},
    {"SendToGlobals", false},
    {"CheckPlayerCrossing", false},
};
// ForbidsSlip is the one member here that may stay as it is; a gap in any other is reported.
const program_hook_member s_WembleWorld[] = {
    {"GetControlYaw", false},
    {"ResetCamera", false},
    {"GetCameraMode", false},
    {"GetCameraPosition", false},
    {"ShakeCamera", false},
    {"GetHudFadeLevel", false},
    {"StartHudFade", false},
    {"SetInvisibleEffect", false},
    {"RunHudIrisWipe", false},
    {"HideHudMeters", false},
    {"RespawnAtSafePoint", false},
    {"RequestRestoreState", false},
    {"IsInvulnerable", false},
    {"GetChapter", false},
    {"IsCinemaRunning", false},
    {"IsDeathSurface", false},
    {"IsClimbable", false},
    // No level data sets a ground's no-slip flag: the player's answer (no
    // ground forbids slipping) is the answer.
    {"ForbidsSlip", LIB},
    {"IsGoldPile", false},
    {"EdgeUsable", false},
    {"FireEffect", false},
    {"CreateDecal", false},
    {"PlaceDecal", false},
    {"FreeDecal", false},
    {"DrawBody", false},
    {"DrawHalo", false},
    {"DebugText", false},
    {"ReleaseBody", false},
    {"SetCameraCorrection", false},
    {"RotateCamera", false},
    {"GetFirstPersonYaw", false},
    {"GetAimCamera", false},
    {"SetCrosshair", false},
};
// Compared with the inventory's default hooks and not with an empty table, so a LIB member such as
// PlaySound normally still holds the default function when the check passes it.
const program_hook_member s_Inventory[] = {
    {"IsPlayerInvisible", false}, {"GetPlayerPoison", false},     {"StartLevelUpEffect", false},
    {"PlaySound", LIB},           {"StartScreenEffect", false},   {"StartQuestLogNotice", false},
    {"SendQuestCompleted", false}, {"GetCurrentChapter", LIB},    {"GetLanguage", LIB},
};
// The raw device reads, the pause question and the item count may keep the input library's
// defaults; the others need the camera, the player or the application and must be replaced.
const program_hook_member s_InputHost[] = {
    {"GetFacingYaw", false},   {"GetLogicState", false},  {"IsPaused", LIB},       {"GetFrameNumber", false},
    {"GetCameraAxes", false},  {"SnapCameraBehind", false}, {"ResetCameraCut", false}, {"DebugFlyAllowed", false},
    {"RawIsPressed", LIB},     {"RawWasPressed", LIB},    {"RawGetValue", LIB},    {"GetItemCount", LIB},
};
const program_hook_member s_CameraScreen[] = {
    {"GetFadeLevel", false}, {"StartFade", false}, {"StartSubtitle", false}, {"SetCrosshair", false},
    {"SetInvisibleEffect", false}, {"RunIrisWipe", false}, {"HideMeters", false},
};
const program_hook_member s_Voice[] = {
    {"Play", false},      {"IsPlaying", false},     {"HasLipSync", false}, {"GetLipSyncLevel", false},
    {"GetLength", false}, {"StartSubtitle", false}, {"FireEffect", false},
};
const program_hook_member s_Rope[] = {
    {"GetNumPoints", false}, {"GetPoint", false},   {"AddPointImpulse", false}, {"SetHeldPoint", false},
    {"IsHoldable", false},   {"IsVertical", false}, {"GetKind", false},
};
const program_hook_member s_Lights[] = {
    {"Create", false}, {"Get", false}, {"Set", false}, {"StartFade", false}, {"GetBodyLights", false},
};
// The neutral of this table is an empty struct, so PlaySound and GetPlayer pass the check even
// when they are still as the empty struct has them.
const program_hook_member s_Interact[] = {
    {"PlaySound", LIB}, {"CollectPickup", false}, {"OpenPickLock", false}, {"OpenSaveGame", false}, {"GetPlayer", LIB},
};
const program_hook_member s_PickLock[] = {
    {"GetChest", false}, {"OpenChest", false}, {"GetPlayerPosition", LIB}, {"FireEffect", false},
    {"Poison", LIB},     {"ChangeHealth", LIB}, {"Rumble", LIB},
};
const program_hook_member s_TriggerWorld[] = {
    {"pIsSwitchOn", false},    {"pPushBoxOrientation", false},   {"pCutWeb", false},     {"pStartMineCartRide", false},
    {"pDetachPushBox", false}, {"pEndLevel", false},              {"pSetGasBurstParameters", false},
    {"pStartCinema", false},   {"pOpenInfoMessage", LIB},       {"pRumble", LIB},
};
const program_hook_member s_Projectile[] = {
    {"RockCanTrigger", false},    {"ToggleSwitch", false}, {"Rumble", false},         {"GetAreaJumpAttackLevel", false},
    {"GetJumpAttackLevel", false}, {"IsStaffAreaAttack", false}, {"IsJumpAttack", false}, {"GetAnimHeading", false},
    {"GetTargetGuid", false}, {"GeneratePain", false},
};
// A table with one member goes through the same loop as the large ones; its single slot is the
// whole table.
const program_hook_member s_PushBoxPlayer[] = {{"ReleasePlayer", false}};
// Here the neutral is the sense code's default query, not null, so the check looks for a function
// other than that default.
const program_hook_member s_NoiseQuery[] = {{"PlayerMakesNoise", false}};
const program_hook_member s_Internal[] = {
    {"PlayerRidesMineCart", false}, {"GetPlayerBox", LIB}, {"PlaySound", LIB}, {"FireEffect", LIB},
};
// Set against rigid_FxHostQuery through hooktab_RigidHostQuery, the only neutral function kept in
// this file by name.
const program_hook_member s_FxHost[] = {{"RigidHostQuery", false}};
const program_hook_member s_AIState[] = {{"DropShield", false}, {"FireAndForget", false}};
const program_hook_member s_Eel[] = {
    {"Occupy", false}, {"Vacate", false}, {"HoleCount", false}, {"HoleGuid", false}, {"NearestHole", false},
    {"IsHoleFree", false}, {"PickFreeHole", false},
};
const program_hook_member s_NpcProps[] = {
    {"Create", false},       {"SetL2W", false},       {"Show", false},             {"IsHidden", false},
    {"EnableSwoosh", false}, {"StartSwoosh", false}, {"SetLightChannels", false}, {"SetTint", false},
};
const program_hook_member s_NpcWorld[] = {
    {"SetCharacterMeter", false}, {"SpawnCouragePickups", false}, {"IsPlayerAlive", LIB},
    {"FlashPlayerPickupLight", false}, {"RumblePlayer", false},  {"GetPlayerWeaponInHand", false},
    {"HandleAllEvents", false},
};
const program_hook_member s_GlowEnv[] = {{"Env", false}};
const program_hook_member s_PropSwoosh[] = {{"AddSwoosh", false}, {"AddPoint", false}, {"RemoveSwoosh", false}};
// The gate is a lone function pointer and not a struct: its type is controlmap_gate_fn, its size
// is one slot and its neutral is null. The game clock below is built the same way.
const program_hook_member s_DialogGate[] = {{"IsDialogOnTop", false}};
const program_hook_member s_GameClock[] = {{"GameTime", false}};
// The slot holds the address of the switch. Turning the rope's debug drawing on or off does not
// change the result of the check.
const program_hook_member s_RopeSwitch[] = {{"DebugRenderSwitch", false}};
const program_hook_member s_LayerRequests[] = {
    {"pDeactivateLayer", false}, {"pUnloadResources", false}, {"pLoadResources", false},
    {"pActivateLayer", false},   {"pApplyLayerLists", false}, {"pFlush", false},
};
// CaptureState down to DescribeLevel are the five members that program_Unwire sets to null in one
// brace list.
const program_hook_member s_SaveStore[] = {{"CaptureState", false},
                                           {"RequestScreenCapture", false},
                                           {"OnSaveLoaded", false},
                                           {"ChapterLevel", false},
                                           {"DescribeLevel", false}};
const program_hook_member s_Cart[] = {
    {"Start", false},    {"OnAdvanceLogic", false}, {"Reset", false},         {"IsHalted", false},
    {"Resume", false},   {"IsReversed", false},     {"GetCartMatrix", false}, {"StartSwingTimer", false},
    {"Init", false},     {"Kill", false},           {"IsReady", false},       {"RenderDebug", false},
};
// What is compared is the pointer to the environment. The check sees that another one than the
// default was set, but does not look inside it.
const program_hook_member s_ClutterEnv[] = {{"Env", false}};
// Likewise a pointer to a host object, compared with the HUD's default host.
const program_hook_member s_MarkerHost[] = {{"Host", false}};
const program_hook_member s_RigidAnimEvents[] = {{"HandleEvents", false}};
const program_hook_member s_CharacterAnimEvents[] = {{"HandleAllEvents", false}};
const program_hook_member s_VolumePain[] = {{"ApplyPainByName", false}, {"GetPainNameList", false}};
// The names follow the order of hooktab_fx_bitmaps above, not a struct of the effects library.
const program_hook_member s_FxBitmaps[] = {{"Load", false}, {"Release", false}};
// The chapters' own questions: Fennport's poison and carrying (the rest is
// the level's own answer), Quillstead's pond water, Upcliff's rock fall, the
// dragon's mountain chapter's page turn and slide.
const program_hook_member s_Fennport[] = {
    {"GetPlayer", LIB},      {"IsInside", LIB},     {"IsCarried", false},     {"GetPlayerGround", LIB},
    {"ModifyPlayerHealth", LIB}, {"PoisonPlayer", false}, {"IsPlayerAlive", LIB}, {"GetPlayerShape", LIB},
    {"SetMeter", LIB},       {"GetHeldProp", LIB},  {"IsPropHidden", LIB},    {"StartFX", LIB},
    {"SuspendFX", LIB},      {"StopFX", LIB},       {"IsFXPlaying", LIB},     {"MakeTorch", LIB},
    {"Play3D", LIB},         {"StopSound", LIB},    {"GetSoundLength", LIB},  {"Subtitle", LIB},
    {"RunGasScript", LIB},
};
const program_hook_member s_QuillsteadWater[] = {{"InWater", false}};
const program_hook_member s_Upcliff[] = {{"LaunchRock", false}, {"IsPlayerInCinema", false}};
const program_hook_member s_Varnox[] = {{"PageTurn", false}, {"IsPlayerSliding", false}};
// A level's packages and sounds are the audio manager's; its ending is the program's.
const program_hook_member s_LevelServices[] = {
    {"LoadPackage", LIB}, {"UnloadPackage", LIB}, {"Play", LIB}, {"IsPlaying", LIB}, {"EndLevel", false},
};
// Read through hooktab_ActiveShot; the slot is empty as long as nobody has set
// NPCObject::s_pActiveShot.
const program_hook_member s_ActiveShot[] = {{"ActiveShot", false}};
// The layer manager's part of save states and of the objects' life.
const program_hook_member s_SaveLayers[] = {{"Save", false}, {"Restore", false}, {"GetLayerCount", false}};
const program_hook_member s_LayerActive[] = {{"IsLayerActive", false}};
const program_hook_member s_SlotFreed[] = {{"SlotFreed", false}};
// The two fight questions must be answered from outside the music library; the neutral is its set
// of default hooks.
const program_hook_member s_MusicLogic[] = {
    {"IsEngagedWithPlayer", false}, {"GetTargetGuid", false},
    // The player's life, health and place: the music library's own answers.
    {"IsPlayerAlive", LIB},         {"GetPlayerHealth", LIB}, {"GetPlayerPosition", LIB},
};

// The AI manager's factories: one slot per type number, named as the editor names the type.
const program_hook_member s_AITriggerCreators[] = {
    {"NONE", LIB}, {"Gold_Amount", false}, {"Conversation_Completed", false}, {"Character_Enters_Volume", false},
    {"Chest_Opened", false}, {"Timed_Random", false}, {"NPC_Hit", false}, {"NPC_Changes_State", false},
    {"NPC_Begins_Action", false}, {"Wemble_Has_Item", false}, {"Conversation_Begins", false}, {"NPC Dies", false},
    {"Web Breaks", false}, {"NPC Finishes GoalList", false}, {"Switch Is On", false},
    {"Character Playing Animation", false}, {"NPCInState", false}, {"NPC Begins Goallist", false},
    {"World Trigger Toggled", false}, {"Cinema Finished", false}, {"Character Damages Character", false},
    {"Cinema Begins", false}, {"Cinema Action", false}, {"Switch Hit", false}, {"Quest Completed", false},
    {"Object In Volume", false}, {"NPC Can Sense Character", false}, {"FXObject Starts", false},
    {"FXObject Finishes", false}, {"Rigid Anim Starts", false}, {"Rigid Anim Finishes", false},
    {"Wemble Picks Up Item", false}, {"Wemble Jumps On Vine", false}, {"Wemble Invisible", false},
    {"Rigid Anim Playing", false},
};
// The slots of type 0 and of the removed types 5 and 6 never hold a class.
const program_hook_member s_AIActionCreators[] = {
    {"NONE", LIB}, {"Trigger_Switch", false}, {"Set_Team", false}, {"Set_Next_Conversation", false},
    {"Set_Goal_List", false}, {"NONE (removed 5)", LIB}, {"NONE (removed 6)", LIB}, {"Play_Dialog", false},
    {"Play_Dialog_From_List", false}, {"Set_Inventory", false}, {"Trigger_Load_Layer", false}, {"Spawn_NPC", false},
    {"Toggle_Link", false}, {"Set_State", false}, {"Activate_Trigger", false}, {"Move_Object", false},
    {"Modify_Health", false}, {"Spawn_Courage_Points", false}, {"Trigger_Info_Overlay", false}, {"End_Level", false},
    {"Start_Cinema", false}, {"Set_Triggered_Cinema", false}, {"Give_Wemble_Quest", false},
    {"Set_NPCs_Idle_Anim", false}, {"Set_NPC_Senses", false}, {"Set_NPC_State_Control", false},
    {"Set_NPC_Phys_Control", false}, {"Set_NPC_Collision", false}, {"Set_NPC_Render", false},
    {"Finish_Sub_Quest", false}, {"Camera_Fade", false}, {"Start FXObject", false}, {"Stop FXObject", false},
    {"Start Rigid Instance Anim", false}, {"Finish_Main_Quest", false}, {"Set Rope Length", false},
    {"Set Object Collsion Flags", false}, {"Set Invulnerable", false}, {"Make Ursk Cross Bridge", false},
    {"Toggle NPC Draw Health Meter", false}, {"Activate Music Trigger", false}, {"Set_NPC_RootToPosition", false},
    {"Swap_Characters", false}, {"Toggle_Material_Animation", false}, {"Kill_Wemble_Silently", false},
    {"Activate Ambient Audio Trigger", false}, {"Enable Audio Emitter", false}, {"Disable Audio Emitter", false},
    {"Set_Screen_Distort_Amplitude", false}, {"Hide/Unhide Rigid Instance", false}, {"Set Run AI", false},
    {"Set Render Props", false}, {"Set Rigid Instance Hoistable", false},
};

// Compared with the screens' own default hooks. None is LIB, so a member that still holds its
// default is reported.
const program_hook_member s_ScreensShellMembers[] = {
    {"PauseLogic", false},        {"ResumeLogic", false},        {"IsLevelRunning", false},
    {"EndLevelRun", false},       {"RequestSystemMenu", false},  {"RequestAppQuit", false},
    {"IsDemoMode", false},        {"IsDevMode", false},          {"IsPauseExitEnabled", false},
    {"GetBlackOut", false},       {"SetBlackOut", false},        {"SetDemoMark", false},
    {"GetDemoMark", false},
};

// CheckWiring is itself a member here: program_Wire hands wiring_CheckForRun to
// main_InstallRunHost, and the check then covers the table it is reached through.
const program_hook_member s_RunHostMembers[] = {
    {"RequestQuit", false}, {"RequestEndLevel", false},    {"IsInLevel", false},          {"IsEndLevelRequested", false},
    {"GetLevel", false},    {"MarkDemoGame", false},       {"WriteBackBufferTGA", false}, {"CheckWiring", false},
};

const program_hook_member s_LevelReportMembers[] = {{"Watch", false}, {"Reset", false}, {"SetClock", false}};

// One record per hook table. The text name must be spelled exactly as the library's qhooktable
// record gives it, because the two are matched by name. The second getter is the library's default
// where it has one and hooktab_Zero where neutral means empty; naming the wrong one would make
// each untouched member look installed. Reports about single members follow the order of this
// list.
const program_hook_table s_Tables[] = {
    hooktab_Table<level_GetReportHooks, level_GetDefaultReportHooks>("level_report_hooks", s_LevelReportMembers),
    hooktab_Table<autorun_GetHost, autorun_GetDefaultHost>("autorun_host", s_RunHostMembers),
    hooktab_Table<screens_GetShellHooks, screens_GetDefaultShellHooks>("screens_shell_hooks", s_ScreensShellMembers),
    hooktab_Table<wembleobjects_Get, hooktab_Zero<wemble_objects>>("wemble_objects", s_WembleObjects),
    hooktab_Table<wembleworld_Get, hooktab_Zero<wemble_world>>("wemble_world", s_WembleWorld),
    hooktab_Table<wembleinv_GetHooks, wembleinv_GetDefaultHooks>("wemble_inventory_hooks", s_Inventory),
    hooktab_Table<wembleinput_GetHost, wembleinput_GetDefaultHost>("wemble_input_host", s_InputHost),
    hooktab_Table<character_GetVoiceHooks, hooktab_Zero<character_voice_hooks>>("character_voice_hooks", s_Voice),
    hooktab_Table<camera_GetScreenHooks, camera_GetDefaultScreenHooks>("camera_screen_hooks", s_CameraScreen),
    hooktab_Table<wemblerope_GetHooks, hooktab_Zero<wemble_rope_hooks>>("wemble_rope_hooks", s_Rope),
    hooktab_Table<wemblelight_GetHooks, hooktab_Zero<wemble_light_hooks>>("wemble_light_hooks", s_Lights),
    hooktab_Table<interact_GetServices, hooktab_Zero<interact_services>>("interact_services", s_Interact),
    hooktab_Table<picklock_GetServices, hooktab_Zero<picklock_services>>("picklock_services", s_PickLock),
    hooktab_Table<trigger_GetWorldHooks, trigger_GetDefaultWorldHooks>("trigger_world_hooks", s_TriggerWorld),
    hooktab_Table<projectile_GetHooks, hooktab_Zero<projectile_hooks>>("projectile_hooks", s_Projectile),
    hooktab_Table<push_box_GetPlayerHooks, hooktab_Zero<push_box_player_hooks>>("push_box_player_hooks",
                                                                               s_PushBoxPlayer),
    hooktab_Table<sense_GetPlayerNoiseQuery, sense_GetDefaultPlayerNoiseQuery>("sense_player_noise", s_NoiseQuery),
    hooktab_Table<internal_GetHooks, hooktab_Zero<internal_hooks>>("internal_hooks", s_Internal),
    hooktab_Table<fx_object_GetRigidHostQuery, hooktab_RigidHostQuery>("fx_rigid_host", s_FxHost),
    hooktab_Table<aistate_GetHooks, hooktab_Zero<aistate_hooks>>("aistate_hooks", s_AIState),
    hooktab_Table<statecontroller_GetEelHooks, hooktab_Zero<statecontroller_eel_hooks>>("statecontroller_eel_hooks",
                                                                                       s_Eel),
    hooktab_Table<npc_GetPropHooks, hooktab_Zero<npc_prop_hooks>>("npc_prop_hooks", s_NpcProps),
    hooktab_Table<npc_GetWorldHooks, hooktab_Zero<npc_world_hooks>>("npc_world_hooks", s_NpcWorld),
    hooktab_Table<render_GetGlowEnv, render_GetDefaultGlowEnv>("render_glow_env", s_GlowEnv),
    hooktab_Table<prop_GetSwooshServices, hooktab_Zero<prop_swoosh_services>>("prop_swoosh_services", s_PropSwoosh),
    hooktab_Table<controlmap_GetDialogGate, hooktab_Zero<controlmap_gate_fn>>("controlmap_dialog_gate", s_DialogGate),
    hooktab_Table<render_GetGameClock, hooktab_Zero<render_clock_fn>>("render_game_clock", s_GameClock),
    hooktab_Table<rope_GetDebugRenderSwitch, hooktab_NoSwitch>("rope_debug_render", s_RopeSwitch),
    hooktab_Table<load_trigger_GetLayerHooks, hooktab_Zero<load_trigger_layer_hooks>>("load_trigger_layer_hooks",
                                                                                     s_LayerRequests),
    hooktab_Table<hooktab_SaveStore, hooktab_Zero<loadsave_app_hooks>>("loadsave_app_hooks", s_SaveStore),
    hooktab_Table<hooktab_Cart, hooktab_Zero<wemble_cart_hooks>>("wemble_cart_hooks", s_Cart),
    hooktab_Table<hooktab_ClutterEnv, clutter_mgr::GetDefaultEnv>("clutter_env", s_ClutterEnv),
    hooktab_Table<hooktab_FxBitmaps, hooktab_FxDefaultBitmaps>("fx_bitmap_callbacks", s_FxBitmaps),
    hooktab_Table<hooktab_MarkerHost, hud::GetDefaultMarkerHost>("hud_marker_host", s_MarkerHost),
    hooktab_Table<rigid_GetAnimEventHook, hooktab_Zero<rigid_anim_event_fn>>("rigid_anim_events", s_RigidAnimEvents),
    hooktab_Table<aimanager_GetTriggerCreators, hooktab_Zero<ai_trigger_creators>>("ai_trigger_creators",
                                                                                  s_AITriggerCreators),
    hooktab_Table<aimanager_GetActionCreators, hooktab_Zero<ai_action_creators>>("ai_action_creators",
                                                                                s_AIActionCreators),
    hooktab_Table<musiclogic_GetHooks, musiclogic_GetDefaultHooks>("music_logic_hooks", s_MusicLogic),
    hooktab_Table<character_GetAnimEventHook, hooktab_Zero<character_anim_event_fn>>("character_anim_events",
                                                                                    s_CharacterAnimEvents),
    hooktab_Table<volume_GetPainHooks, hooktab_Zero<volume_pain_hooks>>("volume_pain_hooks", s_VolumePain),
    hooktab_Table<fennport_GetEnv, fennport_GetDefaultEnv>("fennport_env", s_Fennport),
    hooktab_Table<quillstead_GetInWaterHook, quillstead_GetDefaultInWaterHook>("quillstead_in_water",
                                                                               s_QuillsteadWater),
    hooktab_Table<upcliff_GetHooks, upcliff_GetDefaultHooks>("upcliff_hooks", s_Upcliff),
    hooktab_Table<varnox_GetHooks, varnox_GetDefaultHooks>("varnox_hooks", s_Varnox),
    hooktab_Table<level_GetServices, level_GetDefaultServices>("level_services", s_LevelServices),
    hooktab_Table<hooktab_ActiveShot, hooktab_Zero<s32 (*)()>>("npc_active_shot", s_ActiveShot),
    hooktab_Table<hooktab_SaveLayers, hooktab_Zero<save_layer_hooks>>("save_layer_hooks", s_SaveLayers),
    hooktab_Table<obj_GetLayerActiveHook, hooktab_Zero<obj_layer_active_fn>>("obj_layer_active", s_LayerActive),
    hooktab_Table<obj_GetSlotFreedHook, hooktab_Zero<obj_slot_freed_fn>>("obj_slot_freed", s_SlotFreed),
};

// Each later subsystem emptied its part of this list as it installed the
// member; all are built.
const std::vector<program_unbuilt_member> s_Unbuilt;
} // namespace

// Gives access to the static table list and returns its length. The caller must pass a valid ppOut
// and does not own the array.
s32 program_GetHookTables(const program_hook_table** ppOut)
{
    *ppOut = s_Tables;
    // Computed from the array itself, so a new record in s_Tables is counted without further
    // change.
    return static_cast<s32>(sizeof(s_Tables) / sizeof(s_Tables[0]));
}

// The list may be empty, and data() of an empty vector may be null, so callers have to go by the
// returned count and not by the pointer.
s32 program_GetUnbuiltMembers(const program_unbuilt_member** ppOut)
{
    *ppOut = s_Unbuilt.data();
    return static_cast<s32>(s_Unbuilt.size());
}

// Checks the wiring as it stands against the program's own unbuilt list. The overload below does
// the work and also accepts another list.
std::vector<std::string> program_CheckWiring()
{
    return program_CheckWiring(s_Unbuilt.data(), static_cast<s32>(s_Unbuilt.size()));
}

// Compares the wiring with its description in two passes and returns one sentence per problem; an
// empty result means none was found. The first pass matches table names between the libraries'
// records and s_Tables, the second compares each member's bytes with the neutral ones. It installs
// nothing, so it can be run again. Call it after program_Wire, since before that unfilled members
// are reported.
std::vector<std::string> program_CheckWiring(const program_unbuilt_member* pUnbuilt, s32 Count)
{
    std::vector<std::string> Problems;
    // Every table a library names is described here, once, and every
    // description names a table that is linked in.
    std::map<std::string, s32> Records, Described;
    // The libraries' records form a linked list that ends in null. Names are counted as strings,
    // so two records with equal text fall together even when their pointers differ.
    for (const qhooktable* p = q_GetHookTables(); p; p = p->GetNext())
        Records[p->GetName()]++;
    for (const program_hook_table& T : s_Tables)
        Described[T.pName]++;
    // The map walks in name order, so these messages come out the same whatever order the records
    // were linked in.
    for (const auto& [Name, n] : Records)
    {
        // Uses count and not the index operator, which would add the missing name to Described and
        // make the loop below report it a second time.
        if (!Described.count(Name))
            Problems.push_back(Name + " is a hook table without a description in the wiring's list");
        if (n > 1)
            Problems.push_back(Name + " is named by " + std::to_string(n) + " hook table records");
    }
    // The opposite direction: a description whose record is gone, for instance after a table was
    // renamed in its library. Two records of s_Tables both called upcliff_hooks would give a
    // single message with the number 2.
    for (const auto& [Name, n] : Described)
    {
        if (!Records.count(Name))
            Problems.push_back(Name + " is described, but no library names it as a hook table");
        if (n > 1)
            Problems.push_back(Name + " is described " + std::to_string(n) + " times");
    }
    // A null list or a count of zero or less means no unbuilt members. Without the test a negative
    // count would become a huge size_t.
    const size_t nUnbuilt = pUnbuilt && Count > 0 ? size_t(Count) : 0;
    // One flag per list entry, set when a member with that name is met, so entries that name
    // nothing can be found at the end.
    std::vector<bool> Matched(nUnbuilt, false);
    for (const program_hook_table& T : s_Tables)
    {
        // Both buffers are sized from the record, as the copy functions write exactly that many
        // bytes.
        std::vector<unsigned char> Installed(T.Size), Neutral(T.Size);
        T.CopyInstalled(Installed.data());
        T.CopyNeutral(Neutral.data());
        // Divides without remainder, because hooktab_Table has checked that the size is the member
        // count times the size of a pointer. The count cannot be zero, as it is the length of an
        // array. Five members in 40 bytes give slots of 8.
        const size_t Slot = T.Size / static_cast<size_t>(T.MemberCount);
        for (s32 i = 0; i < T.MemberCount; i++)
        {
            // The full name is table, dot, member, such as upcliff_hooks.LaunchRock. Entries of
            // the unbuilt list must be spelled this way to match.
            const std::string Name = std::string(T.pName) + "." + T.pMembers[i].pName;
            // Equal bytes mean the same function address. An installed function that behaves just
            // like the default still counts as installed, while setting the default function
            // explicitly counts as neutral.
            const bool bNeutral = std::memcmp(Installed.data() + i * Slot, Neutral.data() + i * Slot, Slot) == 0;
            bool bListed = false;
            // The loop does not stop at the first match, so a name listed twice has both its
            // entries marked and neither is reported as unknown below.
            for (size_t k = 0; k < nUnbuilt; k++)
                if (Name == pUnbuilt[k].pMember)
                    bListed = Matched[k] = true;
            // A neutral member is a problem unless it is excused, either by the unbuilt list or by
            // LIB in its name list.
            if (bNeutral && !bListed && !T.pMembers[i].bLibraryAnswers)
                Problems.push_back(Name + " is still neutral: nothing installs it");
            // Keeps the unbuilt list from going stale: once a member has its answer, its entry
            // must go, or a later loss of that answer would pass unnoticed. This holds for LIB
            // members too.
            if (!bNeutral && bListed)
                Problems.push_back(Name + " is installed: take it off the unbuilt list");
        }
    }
    // An entry left unmatched is misspelled, or its member or table was renamed or removed. It
    // would otherwise sit in the list and excuse nothing.
    for (size_t k = 0; k < nUnbuilt; k++)
        if (!Matched[k])
            Problems.push_back(std::string(pUnbuilt[k].pMember) + " is on the unbuilt list but names no member");
    return Problems;
}
