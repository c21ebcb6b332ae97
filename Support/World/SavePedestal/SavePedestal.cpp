// save_pedestal: save points and the restore request.
//
// Level data: the rigid instance's record alone ("SavePedestal" table).
#include "Support/World/SavePedestal/SavePedestal.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Pickup/InteractServices.h"
#include "q_context.h"
#include "q_plus.h"

// Marks one save pedestal of a level as active and shows each pedestal's state through a separate
// effect object above it. Two level-wide GUIDs, kept outside the class, drive it: the current
// pedestal, recorded by Use, and the active one, changed by SetActive. Using a pedestal changes
// only the first; ReactivateCurrent later turns it into the second. Every logic step checks that
// the effect still exists and rebuilds it from the active GUID if not.
OBJECT_DESC(s_SavePedestalDesc, SAVE_PEDESTAL_TYPE, "SavePedestal", save_pedestal, SAVE_PEDESTAL_ATTR, TRUE);

namespace
{
// Constructors count up and destructors count down; with three pedestals, only the third
// destructor reaches 0 and clears the level state.
s32 s_SavePedestalLive = 0;

// The type's entry points, for the level base class and the save page below it.
const save_pedestal_entries s_SavePedestalEntries = {save_pedestal::ActivateByGuid, save_pedestal::ReactivateCurrent};

// The constructor of the static instance hands over the table during static initialization. The
// table has static storage, so the stored pointer stays valid.
struct savepedestal_entry_installer
{
    savepedestal_entry_installer() { save_pedestal_SetEntries(&s_SavePedestalEntries); }
} s_SavePedestalEntryInstaller;
} // namespace

void save_pedestal::ActivateByGuid(guid Guid)
{
    object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    // A GUID can name an object of another type, so the type is checked before the cast.
    if (p && p->GetType() == SAVE_PEDESTAL_TYPE)
        static_cast<save_pedestal*>(p)->SetActive(TRUE);
}

void save_pedestal::ReactivateCurrent() { ActivateByGuid(save_pedestal_GetCurrentGuid()); }

void RequestRestoreState() { g_GameState.SetRestorePending(TRUE); }

save_pedestal::save_pedestal() : m_Effect(0) { s_SavePedestalLive++; }

save_pedestal::~save_pedestal()
{
    // The effect is an object of its own in the manager and would outlive the pedestal if it were
    // not destroyed here.
    DestroyEffect();
    // The last pedestal goes with its level: the level's pedestal GUIDs go too,
    // so a later level never names a pedestal of this one.
    if (--s_SavePedestalLive == 0)
        save_pedestal_ClearLevelState();
}

void save_pedestal::OnInit()
{
    qcontext Scope("save_pedestal::OnInit");
    special_surfaces::OnInit();
    SetSaveFlag();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(), qcolor(128, 128, 128, 255), FALSE, FALSE,
          FALSE, FALSE, FALSE, TRUE, FALSE);
    Move(m_Position, FALSE);
}

void save_pedestal::OnImport(bin_in& In)
{
    qcontext Scope("save_pedestal::OnImport");
    rigid_instance::OnImport(In);
}

void save_pedestal::Use(const vector3&, f32)
{
    // Recorded before the page opens, because ReactivateCurrent reads this GUID after the save.
    save_pedestal_SetCurrentGuid(m_Guid);
    interact_OpenSaveGame();
}

void save_pedestal::DestroyEffect()
{
    // The lookup includes deactivated objects, so an effect that has been deactivated is still
    // destroyed.
    if (m_Effect && g_ObjMgr.LockObjectEvenIfDeactivated(m_Effect))
        g_ObjMgr.DestroyObject(m_Effect);
    m_Effect = 0;
}

void save_pedestal::ReplaceEffect(const char* pEffect)
{
    DestroyEffect();
    guid Made = 0;
    fx_object* pFx = static_cast<fx_object*>(interact_CreateEffect(&Made));
    // Stored before the null test: if creation leaves the GUID at 0, the next OnAdvanceLogic finds
    // no effect and tries again.
    m_Effect = Made;
    if (!pFx)
        return;
    pFx->SetFXResource(pEffect);
    pFx->Move(m_Position + vector3(0, 100, 0), FALSE);
    pFx->Start();
}

void save_pedestal::SetActive(qbool bActive)
{
    const guid Active = save_pedestal_GetActiveGuid();
    if (bActive)
    {
        // The previous pedestal is switched off first. Its SetActive(FALSE) clears the active
        // GUID, so this pedestal's GUID must be written afterwards.
        if (Active && Active != m_Guid)
        {
            object* p = g_ObjMgr.LockObject(Active);
            if (p && p->GetType() == SAVE_PEDESTAL_TYPE)
                static_cast<save_pedestal*>(p)->SetActive(FALSE);
        }
        ReplaceEffect("Saveped_active");
        save_pedestal_SetActiveGuid(m_Guid);
        return;
    }
    // Only the pedestal that holds the active GUID may clear it; switching off any other leaves
    // the active one alone.
    if (Active == m_Guid)
        save_pedestal_SetActiveGuid(0);
    ReplaceEffect("Saveped_inactive");
}

void save_pedestal::OnAdvanceLogic(f32)
{
    qcontext Scope("save_pedestal::OnAdvanceLogic");
    object* p = m_Effect ? g_ObjMgr.LockObject(m_Effect) : nullptr;
    if (p && p->GetType() == FX_OBJECT_TYPE)
    {
        const char* pName = static_cast<fx_object*>(p)->GetFXName();
        if (q_strcmp(pName, "Saveped_inactive") == 0 || q_strcmp(pName, "Saveped_active") == 0)
            return;
    }
    // With the GUID forgotten, the DestroyEffect inside SetActive has nothing to destroy and a new
    // effect is made.
    m_Effect = 0;
    SetActive(save_pedestal_GetActiveGuid() == m_Guid ? TRUE : FALSE);
}

void save_pedestal::OnReset() { SetActive(save_pedestal_GetActiveGuid() == m_Guid ? TRUE : FALSE); }

void save_pedestal::OnObjectDeactivate()
{
    DestroyEffect();
    object::OnObjectDeactivate();
}

void save_pedestal::RenderDebug() { rigid_instance::RenderDebug(); }

void save_pedestal::Render()
{
    if (IsHidden() || !IsGeometryLoaded())
        return;
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    RigidRI* pRI = BuildRenderInstance(M, TRUE, TRUE);
    SetMinLightColor(qcolor(200, 200, 200, 255));
    if (!pRI)
        return;
    pRI->SetColor(qcolor(200, 200, 200, 255));
    pRI->Render(this);
}
