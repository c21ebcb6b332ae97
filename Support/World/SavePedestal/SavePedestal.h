// save_pedestal (type 49 "SavePedestal"): the save point a level places. The
// player uses it to open the save-game page; after a save the used pedestal
// becomes the active one and shows "Saveped_active" while every other one
// shows "Saveped_inactive". A level's saved state records the pedestal used
// last and loading it activates that pedestal again. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/World/RigidInstance/RigidInstance.h"

constexpr s32 SAVE_PEDESTAL_TYPE = 49;
constexpr u32 SAVE_PEDESTAL_ATTR = 0x1001;

class save_pedestal : public rigid_instance
{
public:
    save_pedestal();
    ~save_pedestal() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void OnObjectDeactivate() override;

    // The player's use: this pedestal becomes the current one and the save page opens.
    void Use(const vector3& PlayerPosition, f32 PlayerValue);
    void SetActive(qbool bActive);
    guid GetEffect() const { return m_Effect; }

    // Level-wide state (also linked without the pedestal type).
    static guid GetCurrentGuid();            // the pedestal used last, 0 when none
    static guid GetActiveGuid();             // the pedestal showing the active effect, 0 when none
    static void ActivateByGuid(guid Guid);   // SetActive(1) on an active pedestal of that GUID
    static void ReactivateCurrent();         // after a save: activates the current pedestal
    static void ClearLevelState();           // both GUIDs cleared (the level is unloaded)

private:
    void ReplaceEffect(const char* pEffect);
    void DestroyEffect();

    guid m_Effect;
};

// The player asks for the last saved state to be restored at the next logic
// step (once, however often it is asked before that step).
void RequestRestoreState();

// The level-wide state's link to the pedestal type (installed by the type at
// start-up): makes an object that is a pedestal active. For the unit only.
typedef void (*save_pedestal_activate_fn)(object* pPedestal);
void save_pedestal_SetActivateHook(save_pedestal_activate_fn Fn);
void save_pedestal_SetCurrentGuid(guid Guid);
void save_pedestal_SetActiveGuid(guid Guid);
