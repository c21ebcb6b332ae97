// "pick lock": the pause page on which the player picks the lock of the
// trapped chest he is working. It runs the lock-pick minigame on the use
// action, takes a skeleton key instead, opens the chest or springs its trap,
// and resumes the game. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Render/UI/ui_dialog.h"
#include "Support/Screens/Dialogs/LockPick.h"
#include "q_vector.h"

constexpr s32 PICKLOCK_KEY_ITEM = 23;   // inventory item "Skeleton Key"
constexpr s32 PICKLOCK_KEY_SLOT = 73;   // control-map slot of the skeleton-key action
constexpr s32 PICKLOCK_USE_SLOT = 8;    // the use action's keyboard slot, named in the page's help
constexpr s32 PICKLOCK_RUMBLE_PULSE = 10;

// The lock values and place of the player's current chest.
struct picklock_chest
{
    s32 Gadgets = 0;        // "TrapNumGadgets"
    f32 Time = 0.0f;        // "TrapTime", seconds
    s32 DamageType = 0;     // "TrapDamageType"
    vector3 Position = vector3(0.0f, 0.0f, 0.0f);
};

// What the screen does to the world. Each is a replaceable hook. The
// chest and the effect sit above the screens: the program's wiring installs
// them (none installed: no current chest, no effect). A null player member
// uses the player character itself. Tests install recorders.
struct picklock_services
{
    // The player's current chest; false when there is none (or it is gone).
    bool (*GetChest)(picklock_chest* pOut) = nullptr;
    // Opens the current chest (its sound and contents), when there is one.
    void (*OpenChest)() = nullptr;
    // The player's position; false when there is no player.
    bool (*GetPlayerPosition)(vector3* pOut) = nullptr;
    // A one-off effect at a place, turned and uniformly scaled.
    void (*FireEffect)(const char* pName, const vector3& Position, const radian3& Orientation, f32 Scale) = nullptr;
    // The player is poisoned for a time with a strength.
    void (*Poison)(f32 Time, f32 Strength) = nullptr;
    // The player's health changes by an amount.
    void (*ChangeHealth)(s32 Delta) = nullptr;
    // The player's controller rumbles.
    void (*Rumble)(s32 Pulse, f32 Strength) = nullptr;
};
void picklock_SetServices(const picklock_services* pServices); // null: all defaults
const picklock_services& picklock_GetServices();
// The GUID of the chest the player is working (0: none, or no player).
guid picklock_GetCurrentChest();

// A trap kind of "TrapDamageType"; null effect for a kind that does nothing.
struct picklock_trap
{
    const char* pEffect;
    f32 Scale;
    f32 PoisonTime;   // 0: no poison
    f32 PoisonStrength;
    s32 HealthDelta;  // 0: no health change
};
const picklock_trap& picklock_GetTrap(s32 DamageType);
// Where the trap's effect starts (30 cm from the chest towards the player,
// 85 cm up) and how it is turned (towards the player).
void picklock_TrapPlacement(const vector3& Chest, const vector3& Player, vector3* pPosition, radian3* pOrientation);

// A trapped chest becomes the player's current chest and the pause manager
// opens the lock-pick page for it.
void picklock_Open(guid Chest);

class dlg_pickLock : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    ~dlg_pickLock() override;
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win*) override {}
    void OnPage(ui_win*, s32) override {}

    const lock_pick_controller& GetController() const { return m_Lock; }
    lock_pick_controller& GetController() { return m_Lock; }
    static qbool IsSkipping() { return s_bSkip; }

private:
    void Finish(s32 Answer);
    void SpringTrap();

    lock_pick_controller m_Lock;
    qbool m_bHasChest = FALSE;
    qbool m_bDucked = FALSE;
    qbool m_bFinished = FALSE;
    static qbool s_bSkip;
};
