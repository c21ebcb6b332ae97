// "pick lock": the lock-pick page of the pause manager, and the services it
// uses on the player and the current chest.
#include "Support/Screens/Dialogs/dlg_PickLock.h"

#include <cmath>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_wstring.h"

namespace
{
const ui_control_template s_PickLockControls[] = {
    {0, "IDS_NULL", "button", 50, 110, 220, 30, 0, 0, 1, 1, 0x0},
};
const ui_dialog_template s_PickLockTemplate = {"IDS_PICKLOCK_SCREEN", 1, 9, 1, s_PickLockControls};

// Trap kinds 1 to 6 of "TrapDamageType"; any other does nothing.
const picklock_trap s_Traps[7] = {
    {nullptr, 0.0f, 0.0f, 0.0f, 0},
    {"PoisonSpitImpact", 0.3f, 10.0f, 2.0f, 0},
    {"PoisonSpitImpact", 0.6f, 20.0f, 4.0f, 0},
    {"PoisonSpitImpact", 1.0f, 30.0f, 4.0f, 0},
    {"ExplosionSmall", 0.2f, 0.0f, 0.0f, -4},
    {"ExplosionSmall", 0.4f, 0.0f, 0.0f, -10},
    {"ExplosionSmall", 0.6f, 0.0f, 0.0f, -20},
};

picklock_services s_Services;

wemble* picklock_Player()
{
    object* p = GetPlayer();
    return p && p->GetType() == WEMBLE_TYPE ? static_cast<wemble*>(p) : nullptr;
}

// Without the chest services installed there is no current chest: the page
// resumes at once.
bool picklock_GetChest(picklock_chest* pOut)
{
    return s_Services.GetChest ? s_Services.GetChest(pOut) : false;
}

void picklock_OpenChest()
{
    if (s_Services.OpenChest)
        s_Services.OpenChest();
}

bool picklock_PlayerPosition(vector3* pOut)
{
    if (s_Services.GetPlayerPosition)
        return s_Services.GetPlayerPosition(pOut);
    object* p = GetPlayer();
    if (!p)
        return false;
    *pOut = p->GetPosition();
    return true;
}

void picklock_FireEffect(const char* pName, const vector3& Position, const radian3& Orientation, f32 Scale)
{
    if (s_Services.FireEffect)
        s_Services.FireEffect(pName, Position, Orientation, Scale);
}

void picklock_Poison(f32 Time, f32 Strength)
{
    if (s_Services.Poison)
    {
        s_Services.Poison(Time, Strength);
        return;
    }
    if (wemble* w = picklock_Player())
    {
        w->m_bIsPoisoned = 1;
        w->m_fPoisonTime = Time;
        w->m_fPoisonDamage = Strength;
    }
}

void picklock_ChangeHealth(s32 Delta)
{
    if (s_Services.ChangeHealth)
    {
        s_Services.ChangeHealth(Delta);
        return;
    }
    if (wemble* w = picklock_Player())
        w->ModifyHealthBy(Delta);
}

void picklock_Rumble(s32 Pulse, f32 Strength)
{
    if (s_Services.Rumble)
    {
        s_Services.Rumble(Pulse, Strength);
        return;
    }
    if (wemble* w = picklock_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}

void picklock_SetUserInput(qbool bOn)
{
    if (g_UiMgr)
        g_UiMgr->MouseEnabled = bOn;
}
} // namespace

void picklock_SetServices(const picklock_services* pServices)
{
    s_Services = pServices ? *pServices : picklock_services();
}

Q_HOOK_TABLE(picklock_services);
const picklock_services& picklock_GetServices()
{
    return s_Services;
}

guid picklock_GetCurrentChest()
{
    const wemble* w = picklock_Player();
    return w ? w->m_LockPickChestGuid : 0;
}

const picklock_trap& picklock_GetTrap(s32 DamageType)
{
    return DamageType >= 1 && DamageType <= 6 ? s_Traps[DamageType] : s_Traps[0];
}

void picklock_TrapPlacement(const vector3& Chest, const vector3& Player, vector3* pPosition, radian3* pOrientation)
{
    vector3 d = Player - Chest;
    const f32 Length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A player standing in the chest gives no direction.
    if (Length > 1.0e-6f && std::isfinite(Length))
        d = vector3(d.x / Length, d.y / Length, d.z / Length);
    else
        d = vector3(0.0f, 0.0f, 0.0f);
    *pPosition = Chest + vector3(30.0f * d.x, 30.0f * d.y + 85.0f, 30.0f * d.z);
    *pOrientation = radian3(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
}

void picklock_Open(guid Chest)
{
    if (wemble* w = picklock_Player())
        w->m_LockPickChestGuid = Chest;
    g_PauseMgr.OpenPickLock();
}

// ---- the dialog ------------------------------------------------------------------------------------

qbool dlg_pickLock::s_bSkip = TRUE;

const ui_dialog_template* dlg_pickLock::GetTemplate()
{
    return &s_PickLockTemplate;
}

s32 dlg_pickLock::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                         ui_win* pParent, u32 Flags, s32 Value)
{
    qcontext Scope("dlg_pickLock::Create");
    // The player's control-map actions reach the screen while it is open.
    picklock_SetUserInput(FALSE);
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    picklock_chest Chest;
    m_bHasChest = picklock_GetChest(&Chest) ? TRUE : FALSE;
    if (m_bHasChest)
        m_Lock.Init(Chest.Gadgets, Chest.Time);
    else
        q_DebugMsg("dlg_pickLock::Create: the player works no chest; the game resumes\n");
    g_AudioMgr.BeginDuck();
    m_bDucked = TRUE;
    s_bSkip = TRUE;
    return Result;
}

dlg_pickLock::~dlg_pickLock()
{
    // A dialog deleted without its Destroy still gives back the ducking and the input.
    if (m_bDucked)
    {
        picklock_SetUserInput(TRUE);
        g_AudioMgr.EndDuck();
        m_bDucked = FALSE;
    }
}

void dlg_pickLock::Destroy()
{
    picklock_SetUserInput(TRUE);
    ui_dialog::Destroy();
    m_Lock.Kill();
    if (m_bDucked)
    {
        g_AudioMgr.EndDuck();
        m_bDucked = FALSE;
    }
    s_bSkip = FALSE;
}

void dlg_pickLock::Render(s32 x, s32 y)
{
    ui_dialog::Render(x, y);
    if (!m_bHasChest)
        return;
    m_Lock.Render();
    // The page's words, each over a dark band so it reads on any lock art:
    // its title with the seconds left, and what the player does.
    if (!g_UiMgr)
        return;
    const qcolor Band(0, 0, 0, 170), White(255, 255, 255, 255);
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(0, 66, 640, 104), Band, Band, Band, Band, 0);
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(0, 419, 640, 447), Band, Band, Band, Band, 0);
    // The shadowed texts take their boxes on the virtual screen, as the bands do.
    dlg_ShadowText({0, 70, 640, 100}, 18, White, g_StringMgr.GetString("ui", "IDS_PICKLOCK_SCREEN"));
    const f32 Left = m_Lock.GetTimeLeft();
    dlg_ShadowText({480, 70, 620, 100}, 20, White,
                   qwstring(qfs("%d s", s32(std::ceil(Left > 0.0f ? Left : 0.0f)))).Get());
    qwstring Help = g_ControlMap.GetInputName(PICKLOCK_USE_SLOT);
    Help += qwstring(": ");
    Help += g_StringMgr.GetString("ui", "IDS_PICKLOCK_HELP");
    dlg_ShadowText({0, 418, 640, 448}, 18, White, Help.Get());
}

void dlg_pickLock::OnUpdate(ui_win*, f32)
{
    qcontext Scope("dlg_pickLock::OnUpdate");
    // Resumed already: the pause manager closes the screen.
    if (m_bFinished)
        return;
    // Opened with no chest to pick: nothing to play, back to the game.
    if (!m_bHasChest)
    {
        m_bFinished = TRUE;
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        return;
    }
    if (s_bSkip)
    {
        s_bSkip = FALSE;
        return;
    }
    if (g_ControlMap.WasPressed(7) || g_ControlMap.WasPressed(PICKLOCK_USE_SLOT) || g_ControlMap.WasPressed(9))
        m_Lock.Press();
    qbool bKey = FALSE;
    if (g_ControlMap.WasPressed(PICKLOCK_KEY_SLOT))
    {
        if (g_WembleInventory.GetItemCount(PICKLOCK_KEY_ITEM) >= 1.0f)
        {
            g_WembleInventory.RemoveItem(PICKLOCK_KEY_ITEM);
            dlg_PlaySound("OptionSelect");
            bKey = TRUE;
        }
        else
            dlg_PlaySound("OptionCancel");
    }
    s32 Answer = m_Lock.Update();
    // The key opens the lock whatever the minigame did this frame.
    if (bKey)
        Answer = 1;
    if (Answer != 0)
        Finish(Answer);
}

void dlg_pickLock::Finish(s32 Answer)
{
    if (Answer == 1)
        picklock_OpenChest();
    else
    {
        SpringTrap();
        picklock_Rumble(PICKLOCK_RUMBLE_PULSE, 1.0f);
    }
    m_bFinished = TRUE;
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
}

void dlg_pickLock::SpringTrap()
{
    picklock_chest Chest;
    // The chest may have gone while the lock was played: no trap to spring.
    if (!picklock_GetChest(&Chest))
        return;
    const picklock_trap& Trap = picklock_GetTrap(Chest.DamageType);
    if (!Trap.pEffect)
        return;
    vector3 Player = Chest.Position;
    const bool bPlayer = picklock_PlayerPosition(&Player);
    vector3 Position;
    radian3 Orientation(0.0f, 0.0f, 0.0f);
    picklock_TrapPlacement(Chest.Position, bPlayer ? Player : Chest.Position, &Position, &Orientation);
    picklock_FireEffect(Trap.pEffect, Position, Orientation, Trap.Scale);
    if (Trap.PoisonTime > 0.0f)
        picklock_Poison(Trap.PoisonTime, Trap.PoisonStrength);
    else
        picklock_ChangeHealth(Trap.HealthDelta);
}
