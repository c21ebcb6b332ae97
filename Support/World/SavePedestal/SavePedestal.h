// save_pedestal (type 49 "SavePedestal"): the save point a level places. The
// player uses it to open the save-game page; after a save the used pedestal
// becomes the active one and shows "Saveped_active" while every other one
// shows "Saveped_inactive". A level's saved state records the pedestal used
// last and loading it activates that pedestal again. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "Support/World/RigidInstance/RigidInstance.h"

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

    // The pedestal used last (the level-wide state, SavePedestalState.h).
    static guid GetCurrentGuid() { return save_pedestal_GetCurrentGuid(); }
    // An active pedestal of that GUID becomes the active one; any other GUID
    // changes nothing. The level base class's Load calls it (through
    // save_pedestal_GetEntries, below the type) with the pedestal a save names.
    static void ActivateByGuid(guid Guid);
    // After a save: the pedestal used last becomes the active one again. The
    // save page calls it (through save_pedestal_GetEntries).
    static void ReactivateCurrent();

private:
    void ReplaceEffect(const char* pEffect);
    void DestroyEffect();

    guid m_Effect;
};

// The player asks for the last saved state to be restored at the next logic
// step (once, however often it is asked before that step).
void RequestRestoreState();
