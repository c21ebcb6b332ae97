// The player's links to the application: the level's death rule, the debug
// switches, the inventory's level-up and quest notices, and the input
// record's frame number. The camera library answers the camera, HUD-fade and
// drawing questions (camera_InstallPlayerLinks); these tables start from its
// answers and add the program's.
#include "Apps/Tolvane/Program/PlayerWiring.h"
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Apps/Tolvane/Main.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleInput.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/UIFXMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/SavePedestal/SavePedestal.h"

namespace
{
//------------------------------------------------------------------------------
// The level and the game.

// The level object's respawn-at-safe-point flag; with no level object a death
// reloads the last saved state.
qbool plwire_RespawnAtSafePoint()
{
    return (g_Main.pLevel && g_Main.pLevel->GetRespawnAtSafePoint()) ? TRUE : FALSE;
}
// The System Menu's "Invulnerability".
qbool plwire_IsInvulnerable() { return g_Main.bInvulnerable ? TRUE : FALSE; }
qbool plwire_IsCinemaRunning() { return cinema::IsCinemaRunning(); }

wemble_world s_PlayerWireWorld;

//------------------------------------------------------------------------------
// The inventory's notices.

// "Wemble_LevelUp" fired at the player's position and then carried on its root bone.
void plwire_LevelUpEffect()
{
    wemble* w = program_Player();
    if (!w)
        return;
    const vector3 At = w->GetPosition();
    const radian3 Zero(0.0f, 0.0f, 0.0f);
    const vector3 One(1.0f, 1.0f, 1.0f);
    const guid g = fx_object::FireAndForget("Wemble_LevelUp", &At, &Zero, &One);
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!p || p->GetType() != FX_OBJECT_TYPE)
        return;
    fx_object* f = static_cast<fx_object*>(p);
    f->SetHost(w->GetGuid());
    f->SetHostPart("Wemble_Dummy_Root");
}

// A screen effect over the HUD at a point of the 640x480 virtual screen.
void plwire_ScreenEffect(const char* pName, s32 X, s32 Y)
{
    const vector2 At(static_cast<f32>(ui_VirtualToScreenX(X)), static_cast<f32>(ui_VirtualToScreenY(Y)));
    g_UIFXMgr.AddEffect(pName, At, 1);
}

void plwire_QuestLogNotice() { g_Hud.StartQuestLogNotice(); }

// Message 21 ("Quest Completed") to the level's globals object, which hands it
// to the AI links; the quest id travels as the message's name.
void plwire_QuestCompleted(const char* pQuestId)
{
    if (!g_pGlobals)
        return;
    obj_message Msg;
    Msg.type = MSG_QUEST_COMPLETED;
    Msg.guid = 0;
    Msg.SetName(pQuestId);
    g_ObjMgr.SendMessage(g_pGlobals->GetGuid(), &Msg);
}

wemble_inventory_hooks s_PlayerWireInventory;

//------------------------------------------------------------------------------
// The input record.

// The engine's frame number: a change of weapon by the mouse wheel happens at
// most once a drawn frame, however many logic steps the frame runs.
s32 plwire_FrameNumber() { return static_cast<s32>(eng_GetFrameNumber() & 0x7FFFFFFFu); }
// The debug flight keys work while a development switch is on.
qbool plwire_DebugFlyAllowed() { return (g_Main.bDeveloper || g_Main.bTester) ? TRUE : FALSE; }

wemble_input_host s_PlayerWireInput;
} // namespace

void program_WirePlayer()
{
    s_PlayerWireWorld = wembleworld_Get();
    s_PlayerWireWorld.RespawnAtSafePoint = plwire_RespawnAtSafePoint;
    s_PlayerWireWorld.RequestRestoreState = RequestRestoreState;
    s_PlayerWireWorld.IsInvulnerable = plwire_IsInvulnerable;
    s_PlayerWireWorld.IsCinemaRunning = plwire_IsCinemaRunning;
    // ForbidsSlip keeps the player's own answer: nothing in the level data
    // sets a ground's no-slip flag, so no ground forbids slipping.
    wembleworld_Set(&s_PlayerWireWorld);

    s_PlayerWireInventory = wembleinv_GetHooks();
    s_PlayerWireInventory.StartLevelUpEffect = plwire_LevelUpEffect;
    s_PlayerWireInventory.StartScreenEffect = plwire_ScreenEffect;
    s_PlayerWireInventory.StartQuestLogNotice = plwire_QuestLogNotice;
    s_PlayerWireInventory.SendQuestCompleted = plwire_QuestCompleted;
    wembleinv_SetHooks(&s_PlayerWireInventory);

    s_PlayerWireInput = wembleinput_GetHost();
    s_PlayerWireInput.GetFrameNumber = plwire_FrameNumber;
    s_PlayerWireInput.DebugFlyAllowed = plwire_DebugFlyAllowed;
    wembleinput_SetHost(&s_PlayerWireInput);
}
