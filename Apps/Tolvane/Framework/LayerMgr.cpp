// Layer manager and level loader.
//
// A level's files, found through the resource roots in order (the level
// folder first):
//   "AllUsedLayers.txt", "InitialResourceLayers.txt", "InitialObjectLayers.txt":
//       typed text, first table "Layers", string field "LayerName" per record;
//   "<layer>.export": binary field file, one table per object type name, one
//       record per object ("GUID:s" and the fields the type's OnImport reads);
//       a table named "Resources" is skipped;
//   "<layer>.exportres", "exportres.txt": typed text, tables "Resources" with
//       "Name:s" per record;
//   "SelectionSets.hss": the level's selection sets.
// Layer names come from data and become file names: a name with a separator,
// a drive colon or ".." is refused when the list is read.
//
// A level is not loaded (LevelLoader_Open returns 0 with one line naming the
// file and the check) when a layer list cannot be read, when a layer's
// ".export" exists but cannot be read as a field file or is cut short, when
// a layer active from the start has no ".export", or when the geometry of a
// play surface active from the start (the floor) is refused. A table that
// cannot be read is skipped by its next-header offset, so the tables after
// it load; a layer of later use without an ".export" stays empty.
#include "Apps/Tolvane/Framework/LayerMgr.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "Support/World/Surfaces/PlaySurface.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_time.h"

#include <cstdarg>
#include <cstdio>

// Layer changes go through this one object in two steps. Requests by name, save data and Suspend
// only set bits in the layer records, and Flush later carries out what is pending for all layers
// at once. LoadLevel builds the records, has the objects of every layer made inactive, and then
// uses the same request and flush path to switch on the initial layers. Objects belong to a layer
// through a chain of slot indices that starts in the record's FirstObject and runs through
// LayerNext in the slot records.
layer_mgr g_LayerMgr;
// Holds the names LevelLoader_LoadManualResources loaded successfully, so
// LevelLoader_UnloadManualResources unloads exactly those and no others.
qarray<qstring> g_ManualLevelResources;

namespace
{
const char s_LayerStars38[] = "**************************************\n";
const char s_LayerStars60[] = "************************************************************\n";

void layer_SaveHook(bitstream& BS) { g_LayerMgr.SaveLayerSate(BS); }
void layer_RestoreHook(bitstream& BS)
{
    // RestoreState only raises request bits; the Flush right after it makes the layers match the
    // saved flags before the hook returns.
    g_LayerMgr.RestoreState(BS);
    g_LayerMgr.Flush();
}
s32 layer_CountHook() { return g_LayerMgr.GetLayerCount(); }
qbool layer_ActiveHook(s32 Layer) { return g_LayerMgr.IsLayerActive(Layer); }

// Records of the current table: as many as its header counts (a table
// without a count runs to the next header).
bool layer_MoreRecords(text_in& In, s32 Record)
{
    // The count is tested before anything is read, so with a count of 3 the call for Record 3
    // returns false without touching the stream and the next table's header is still there for
    // ReadHeader. A negative count means the header gave none, and then only a failing ReadFields
    // ends the table.
    if (In.GetHeaderCount() >= 0 && Record >= In.GetHeaderCount())
        return false;
    return In.ReadFields();
}

// The type id of an object of the level, active or not; -1 when none has that GUID.
s32 layer_ObjectType(guid Guid)
{
    // The lookup has to accept deactivated objects, because LoadLevel runs this check while the
    // objects LoadObjects made are still inactive.
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(Guid);
    return p ? p->GetType() : -1;
}

bool layer_NameIn(const qarray<qstring>& List, const char* pName)
{
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        // The comparison ignores case, as in FindLayer, so a name spelled with other capitals
        // means the same layer in lists and in requests.
        if (q_stricmp(List[i].Get(), pName) == 0)
            return true;
    }
    return false;
}

// Objects of a layer, through the slot records' layer links.
template <class Fn> void layer_ForEachObject(const layer_record& L, Fn&& Visit)
{
    s32 Slot = L.FirstObject;
    // The guard allows at most as many steps as there are slots, so a chain that loops back on
    // itself ends instead of hanging the game.
    s32 Guard = g_ObjMgr.GetSlotCapacity();
    while (Slot >= 0 && Guard-- > 0)
    {
        obj_slot* pRecord = g_ObjMgr.GetSlotRecord(Slot);
        if (!pRecord)
            break;
        // The next index is read before the visit because visiting may free the object's slot, and
        // OnObjectSlotFreed then sets its LayerNext to -1. Read afterwards, that -1 would end the
        // walk and skip the rest of the layer.
        const s32 Next = pRecord->LayerNext;
        if (pRecord->pObject)
            Visit(pRecord->pObject);
        Slot = Next;
    }
}
} // namespace


bool LevelLoader_FindFile(const char* pName, qstring& Path, const char* pLevelRoot)
{
    return layer_FindFile(pName, Path, pLevelRoot);
}

//==============================================================================
// Layer table and requests

static void layer_SlotFreedHook(s32 Slot)
{
    g_LayerMgr.OnObjectSlotFreed(Slot);
}

// The load triggers' requests (the triggers sit below this library).
void layer_DeactivateHook(const char* pName) { g_LayerMgr.DeactivateLayer(pName); }
void layer_UnloadResourcesHook(const char* pName) { g_LayerMgr.UnloadResources(pName); }
void layer_LoadResourcesHook(const char* pName) { g_LayerMgr.LoadResources(pName); }
void layer_ActivateHook(const char* pName) { g_LayerMgr.ActivateLayer(pName); }
void layer_ApplyListsHook(const qarray<qstring>& Activate, const qarray<qstring>& Deactivate,
                          const qarray<qstring>& Load, const qarray<qstring>& Unload)
{
    g_LayerMgr.ApplyLayerLists(Activate, Deactivate, Load, Unload);
}
void layer_FlushHook() { g_LayerMgr.Flush(); }

void layer_mgr::Init()
{
    m_Layers.Clear();
    m_bDirty = FALSE;
    // The initialisers are positional: save, restore, count here, and deactivate, unload, load,
    // activate, apply lists, flush in the trigger hooks below. Several hooks share one signature,
    // so swapping two of them would still compile and would send requests to the wrong operation.
    save_layer_hooks Hooks = {layer_SaveHook, layer_RestoreHook, layer_CountHook};
    g_SaveMgr.SetLayerHooks(Hooks);
    obj_SetLayerActiveHook(layer_ActiveHook);
    obj_SetSlotFreedHook(layer_SlotFreedHook);
    load_trigger_layer_hooks Requests = {layer_DeactivateHook, layer_UnloadResourcesHook, layer_LoadResourcesHook,
                                         layer_ActivateHook, layer_ApplyListsHook, layer_FlushHook};
    load_trigger_SetLayerHooks(Requests);
}

void layer_mgr::Kill()
{
    // Only the table and the dirty flag are reset, and no Flush runs. The hooks set in Init stay
    // registered; on the empty table they find a count of 0, no active layer and no layer of any
    // name.
    m_Layers.Clear();
    m_bDirty = FALSE;
}

void layer_mgr::RenderLoadScreen()
{
    if (m_pLoadScreen)
    {
        qcontext Scope("ls.Render()");
        m_pLoadScreen->Render();
    }
}

// Returns an index into the sorted table, or -1 for a null or unknown name. LoadLevel sorts the
// records once, before anything keeps an index, so an index stays valid until the table is
// cleared.
s32 layer_mgr::FindLayer(const char* pName) const
{
    if (!pName)
        return -1;
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        if (q_stricmp(m_Layers[i].Name, pName) == 0)
            return i;
    }
    return -1;
}

// A request for an unknown name is dropped and does not set the dirty flag. Bits add up and a
// later request does not cancel an earlier one: after a load request and an activate request on
// the same layer both bits are set, and Flush decides the order of the work.
void layer_mgr::Request(const char* pName, u8 Bit)
{
    const s32 i = FindLayer(pName);
    if (i < 0)
        return;
    m_Layers[i].State |= Bit;
    m_bDirty = TRUE;
}

// These four only record what is wanted. No resource or object is touched until Flush runs, so a
// caller can queue several changes and pay for one pass.
void layer_mgr::ActivateLayer(const char* pName) { Request(pName, LAYER_STATE_ACTIVATE_REQ); }
void layer_mgr::DeactivateLayer(const char* pName) { Request(pName, LAYER_STATE_DEACTIVATE_REQ); }
void layer_mgr::LoadResources(const char* pName) { Request(pName, LAYER_STATE_LOAD_REQ); }
void layer_mgr::UnloadResources(const char* pName) { Request(pName, LAYER_STATE_UNLOAD_REQ); }

qbool layer_mgr::IsLayerActive(s32 Index) const
{
    // The range check also serves objects that belong to no layer: their slot record holds -1, and
    // CalcNavConnections passes that value straight in, which counts as inactive.
    if (Index < 0 || Index >= m_Layers.GetCount())
        return FALSE;
    return (m_Layers[Index].State & LAYER_STATE_ACTIVE) ? TRUE : FALSE;
}

// Turns four name lists into the full wanted state of every layer, then requests only the
// differences. A layer that no list names is not left alone: without a keep policy its wanted
// state is inactive and unloaded, so if it is active and loaded now it gets both a deactivate and
// an unload request.
void layer_mgr::ApplyLayerLists(const qarray<qstring>& Activate, const qarray<qstring>& Deactivate,
                                const qarray<qstring>& Load, const qarray<qstring>& Unload)
{
    m_bDirty = TRUE;
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        layer_record& L = m_Layers[i];
        bool bActive;
        // A layer active from the start keeps running unless a list names it for deactivation or
        // unloading. Other layers run only while the Activate list names them.
        if (L.Policy & LAYER_POLICY_KEEP_ACTIVE)
            bActive = !(layer_NameIn(Deactivate, L.Name) || layer_NameIn(Unload, L.Name));
        else
            bActive = layer_NameIn(Activate, L.Name);
        const bool bIsActive = (L.State & LAYER_STATE_ACTIVE) != 0;
        if (bActive && !bIsActive)
            L.State |= LAYER_STATE_ACTIVATE_REQ;
        else if (!bActive && bIsActive)
            L.State |= LAYER_STATE_DEACTIVATE_REQ;

        bool bLoaded;
        // A kept layer stays loaded until the Unload list names it. For other layers a place in
        // the Activate list is enough, since active objects need their resources; a layer named
        // only there, inactive and unloaded, gets both an activate and a load request.
        if (L.Policy & LAYER_POLICY_KEEP_LOADED)
            bLoaded = !layer_NameIn(Unload, L.Name);
        else
            bLoaded = layer_NameIn(Load, L.Name) || layer_NameIn(Activate, L.Name);
        const bool bIsLoaded = (L.State & LAYER_STATE_LOADED) != 0;
        if (bLoaded && !bIsLoaded)
            L.State |= LAYER_STATE_LOAD_REQ;
        else if (!bLoaded && bIsLoaded)
            L.State |= LAYER_STATE_UNLOAD_REQ;
    }
}

//==============================================================================
// Flush

void layer_mgr::Flush()
{
    // Carries out the pending requests in a fixed order: deactivate, unload, load, activate.
    // Objects stop before their resources go, and resources arrive before the objects that use
    // them start. Unloading ahead of loading also means the old layers' resources are released
    // before the new ones are brought in. Without the dirty flag the call returns at once and
    // leaves the last report as it was.
    qcontext Scope("layer_mgr::Flush");
    if (!m_bDirty)
        return;
    m_bDirty = FALSE;

    // Timer 0 covers the preparation, 1 stopping the audio, 2 deactivation, 3 unloading, 4
    // loading, 5 activation, 6 resuming the audio and 7 clearing the request bits. Each is started
    // and stopped even when its step has nothing to do, so the report can read all eight.
    qtimer Timers[8];
    Timers[0].Start();
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        layer_record& L = m_Layers[i];
        // Activation implies loading. A layer with only an activate request, neither loaded nor
        // asked to load, gets the load request here, before the counts are taken, so nLoad
        // includes it and the audio is paused for it.
        if ((L.State & LAYER_STATE_ACTIVATE_REQ) && !(L.State & (LAYER_STATE_LOADED | LAYER_STATE_LOAD_REQ)))
            L.State |= LAYER_STATE_LOAD_REQ;
    }
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        layer_record& L = m_Layers[i];
        // Unloading implies deactivation. An active layer asked only to unload is deactivated as
        // well, so its objects are not left running without their resources.
        if ((L.State & LAYER_STATE_UNLOAD_REQ) && (L.State & LAYER_STATE_ACTIVE) &&
            !(L.State & LAYER_STATE_DEACTIVATE_REQ))
            L.State |= LAYER_STATE_DEACTIVATE_REQ;
    }
    s32 nDeact = 0, nUnload = 0, nLoad = 0, nActivate = 0;
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        const u8 S = m_Layers[i].State;
        // Each expression is 0 or 1, so the sums count layers whose request would change
        // something. A load request on a layer already loaded adds 0, and a step whose count is 0
        // is skipped as a whole.
        nDeact += (S & LAYER_STATE_DEACTIVATE_REQ) && (S & LAYER_STATE_ACTIVE);
        nUnload += (S & LAYER_STATE_UNLOAD_REQ) && (S & LAYER_STATE_LOADED);
        nLoad += (S & LAYER_STATE_LOAD_REQ) && !(S & LAYER_STATE_LOADED);
        nActivate += (S & LAYER_STATE_ACTIVATE_REQ) && !(S & LAYER_STATE_ACTIVE);
    }
    Timers[0].Stop();

    Timers[1].Start();
    // Audio is interrupted only when something will be loaded. The resume step further down tests
    // the same nLoad, which does not change in between, so every stop here has its matching
    // resume.
    if (nLoad > 0)
    {
        g_MusicMgr.Stop();
        g_AudioMgr.PauseAll();
        if (AmbientAudioMgr* pAmbient = AmbientAudioMgr::GetInstance())
            pAmbient->StopMusic();
    }
    Timers[1].Stop();

    Timers[2].Start();
    if (nDeact > 0)
    {
        for (s32 i = 0; i < m_Layers.GetCount(); i++)
        {
            layer_record& L = m_Layers[i];
            if (!(L.State & LAYER_STATE_DEACTIVATE_REQ) || !(L.State & LAYER_STATE_ACTIVE))
                continue;
            layer_ForEachObject(L, [](object* pObject) {
                // Objects can be inactive inside an active layer, so each is asked first and gets
                // no second deactivation call.
                if (pObject->IsActive())
                    pObject->OnObjectDeactivate();
            });
            // The bit is cleared after the visits, so a callback that asks IsLayerActive during
            // deactivation still sees the layer as active.
            L.State &= static_cast<u8>(~LAYER_STATE_ACTIVE);
        }
    }
    Timers[2].Stop();

    Timers[3].Start();
    if (nUnload > 0)
    {
        for (s32 i = 0; i < m_Layers.GetCount(); i++)
        {
            layer_record& L = m_Layers[i];
            if (!(L.State & LAYER_STATE_UNLOAD_REQ) || !(L.State & LAYER_STATE_LOADED))
                continue;
            L.State |= LAYER_STATE_UNLOADING;
            UnloadResourcesFromFile(qstring(qfs("%s.exportres", L.Name)).Get());
            // The layer counts as unloaded whether or not its list was found, because
            // UnloadResourcesFromFile reports nothing back.
            L.State &= static_cast<u8>(~(LAYER_STATE_LOADED | LAYER_STATE_UNLOADING));
        }
    }
    Timers[3].Stop();

    Timers[4].Start();
    if (nLoad > 0)
    {
        for (s32 i = 0; i < m_Layers.GetCount(); i++)
        {
            layer_record& L = m_Layers[i];
            if (!(L.State & LAYER_STATE_LOAD_REQ) || (L.State & LAYER_STATE_LOADED))
                continue;
            RenderLoadScreen();
            L.State |= LAYER_STATE_LOADING;
            LoadResourcesFromFile(qstring(qfs("%s.exportres", L.Name)).Get());
            // The layer is marked loaded even if it has no resource list or some of its resources
            // failed. Those failures are only logged, and later load requests do not try again
            // until the layer has been unloaded.
            L.State |= LAYER_STATE_LOADED;
            L.State &= static_cast<u8>(~LAYER_STATE_LOADING);
        }
    }
    Timers[4].Stop();

    Timers[5].Start();
    if (nActivate > 0)
    {
        for (s32 i = 0; i < m_Layers.GetCount(); i++)
        {
            layer_record& L = m_Layers[i];
            if (!(L.State & LAYER_STATE_ACTIVATE_REQ) || (L.State & LAYER_STATE_ACTIVE))
                continue;
            // The bit is set before the objects are visited, so an object that asks for its
            // layer's state while activating already gets the answer active.
            L.State |= LAYER_STATE_ACTIVE;
            layer_ForEachObject(L, [](object* pObject) {
                if (!pObject->IsActive())
                    pObject->OnObjectActivate();
            });
        }
    }
    Timers[5].Stop();

    Timers[6].Start();
    if (nLoad > 0)
    {
        g_MusicMgr.Resume();
        g_AudioMgr.ResumeAll();
        if (AmbientAudioMgr* pAmbient = AmbientAudioMgr::GetInstance())
            pAmbient->RestartMusic();
    }
    Timers[6].Stop();

    Timers[7].Start();
    // All request bits go, including those that led to no work, such as an activate request on a
    // layer that was already active. A leftover bit would otherwise fire in some later flush, once
    // the layer's state had changed.
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
        m_Layers[i].State &= static_cast<u8>(~LAYER_STATE_REQUESTS);
    Timers[7].Stop();

    // Deactivating or unloading alone does not trigger the notification, while the collision cache
    // below is invalidated by every flush that had the dirty flag set.
    if (nLoad > 0 || nActivate > 0)
        NotifySystems();
    g_PolyCache.InvalidateAllCells();

    qstring& R = m_LastFlushReport;
    R = s_LayerStars60;
    R.AddFormat("***               +++ LAYERMGR-FLUSH +++                 ***\n");
    R.AddFormat("%s", s_LayerStars60);
    R.AddFormat("nDeact:%1d  nUnload:%1d  nLoad:%1d  nActivate:%1d\n", nDeact, nUnload, nLoad, nActivate);
    for (s32 t = 0; t < 8; t++)
        R.AddFormat("Timer %d: %10.5f\n", t, static_cast<f64>(Timers[t].ReadMs()));
    R.AddFormat("%s", s_LayerStars60);
    q_DebugMsg(7, "%s", R.Get());
}

// Takes a freed slot out of its layer's chain. It needs the slot record's Layer and LayerNext
// still intact, and slots outside any layer are ignored. With the chain 7, 6, 5, freeing 7 moves
// FirstObject to 6, while freeing 6 walks to 7 and points its LayerNext at 5.
void layer_mgr::OnObjectSlotFreed(s32 Slot)
{
    obj_slot* pFreed = g_ObjMgr.GetSlotRecord(Slot);
    if (!pFreed || pFreed->Layer < 0 || pFreed->Layer >= m_Layers.GetCount())
        return;
    layer_record& L = m_Layers[pFreed->Layer];
    if (L.FirstObject == Slot)
    {
        L.FirstObject = pFreed->LayerNext;
    }
    else
    {
        s32 Guard = g_ObjMgr.GetSlotCapacity();
        for (s32 s = L.FirstObject; s >= 0 && Guard-- > 0;)
        {
            obj_slot* pRecord = g_ObjMgr.GetSlotRecord(s);
            if (!pRecord)
                break;
            if (pRecord->LayerNext == Slot)
            {
                pRecord->LayerNext = pFreed->LayerNext;
                break;
            }
            s = pRecord->LayerNext;
        }
    }
    // Both links are reset so that the slot, when used again for an object outside the layers, is
    // not taken for a member of its former layer.
    pFreed->LayerNext = -1;
    pFreed->Layer = -1;
}

void layer_mgr::NotifySystems()
{
    qcontext Scope("layer_mgr::NotifySystems");
    g_WeatherMgr.CollectStormVolumes();
}

// Switches every layer off and later brings back just what was on. The former state is kept in the
// WAS_ACTIVE and WAS_LOADED policy bits, which Flush leaves alone, unlike the request bits. A
// layer that was loaded but inactive therefore comes back loaded and inactive. A second suspend in
// a row finds nothing active or loaded and leaves the remembered bits as they are.
void layer_mgr::Suspend(qbool bOn)
{
    s32 nReActive = 0, nReLoaded = 0;
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        layer_record& L = m_Layers[i];
        if (bOn)
        {
            if (L.State & LAYER_STATE_ACTIVE)
            {
                L.Policy |= LAYER_POLICY_WAS_ACTIVE;
                L.State |= LAYER_STATE_DEACTIVATE_REQ;
                nReActive++;
            }
            if (L.State & LAYER_STATE_LOADED)
            {
                L.Policy |= LAYER_POLICY_WAS_LOADED;
                L.State |= LAYER_STATE_UNLOAD_REQ;
                nReLoaded++;
            }
        }
        else
        {
            if (L.Policy & LAYER_POLICY_WAS_ACTIVE)
            {
                // The remembered bit is used up here, so resuming twice does not request the layer
                // a second time.
                L.Policy &= static_cast<u8>(~LAYER_POLICY_WAS_ACTIVE);
                L.State |= LAYER_STATE_ACTIVATE_REQ;
                nReActive++;
            }
            if (L.Policy & LAYER_POLICY_WAS_LOADED)
            {
                L.Policy &= static_cast<u8>(~LAYER_POLICY_WAS_LOADED);
                L.State |= LAYER_STATE_LOAD_REQ;
                nReLoaded++;
            }
        }
    }
    m_bDirty = TRUE;
    Flush();
    q_DebugMsg(4, "%s", s_LayerStars38);
    q_DebugMsg(4, bOn ? "************* Suspend ****************\n" : "************* UN Suspend *************\n");
    q_DebugMsg(4, "%s", s_LayerStars38);
    q_DebugMsg(4, "ReActive %i ReLoaded %i\n", nReActive, nReLoaded);
    q_DebugMsg(4, "%s", s_LayerStars38);
}

void layer_mgr::ReloadAll()
{
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
        m_Layers[i].State |= LAYER_STATE_LOAD_REQ;
    m_bDirty = TRUE;
    Flush();
}

//==============================================================================
// Saved state

void layer_mgr::SaveLayerSate(bitstream& BS)
{
    // Writes two flags per layer, active then loaded, with no names and no count. Position alone
    // ties a flag to its layer, so RestoreState must run on a table with the same layers in the
    // same order; the sort in LoadLevel makes that order independent of the order in the list
    // file.
    qmem_scope Memory("layer_mgr::SaveLayerSate");
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        BS.WriteFlag((m_Layers[i].State & LAYER_STATE_ACTIVE) ? TRUE : FALSE);
        BS.WriteFlag((m_Layers[i].State & LAYER_STATE_LOADED) ? TRUE : FALSE);
    }
}

void layer_mgr::RestoreState(bitstream& BS)
{
    bool bAny = false;
    for (s32 i = 0; i < m_Layers.GetCount(); i++)
    {
        layer_record& L = m_Layers[i];
        const bool bActive = BS.ReadFlag() != 0;
        // The stream must be read on the left of the or. With bActive first, the read would be
        // skipped for active layers and every later flag would be taken from the wrong bit. An
        // active layer counts as loaded even if its saved loaded flag is 0.
        const bool bLoaded = (BS.ReadFlag() != 0) || bActive;
        // Only differences become requests. If the saved flags match the present state for every
        // layer, the dirty flag is not set and the following Flush does nothing.
        if (bActive != ((L.State & LAYER_STATE_ACTIVE) != 0))
        {
            L.State |= bActive ? LAYER_STATE_ACTIVATE_REQ : LAYER_STATE_DEACTIVATE_REQ;
            bAny = true;
        }
        if (bLoaded != ((L.State & LAYER_STATE_LOADED) != 0))
        {
            L.State |= bLoaded ? LAYER_STATE_LOAD_REQ : LAYER_STATE_UNLOAD_REQ;
            bAny = true;
        }
    }
    if (bAny)
        m_bDirty = TRUE;
}

void layer_mgr::SaveState()
{
    g_SaveMgr.SaveState();
}

//==============================================================================
// Resource lists

// Calls Fn with every "Name" of the "Resources" tables of a resource list;
// false when the list is missing or cannot be opened.
template <class FN>
static bool layer_ForEachListedResource(const char* pPath, FN Fn)
{
    qstring Path;
    if (!LevelLoader_FindFile(pPath, Path))
        return false;
    text_in In;
    if (!In.OpenFile(Path.Get()))
        return false;
    while (In.ReadHeader())
    {
        // Tables of other names are passed over by asking for the next header straight away.
        if (q_strcmp(In.GetHeaderName(), "Resources") != 0)
            continue;
        for (s32 Record = 0; layer_MoreRecords(In, Record); Record++)
        {
            char Name[TEXTIN_MAX_STRING + 1];
            // A record without a name still reaches Fn, as a null pointer, so both callers test
            // for null before they use it.
            Fn(In.GetString("Name", Name, sizeof(Name)) ? Name : nullptr);
        }
    }
    In.CloseFile();
    return true;
}

void layer_mgr::LoadResourcesFromFile(const char* pPath)
{
    qcontext Scope("layer_mgr::LoadResourcesFromFile");
    // The result is ignored on purpose of the callers' rules: a layer without a resource list
    // simply loads nothing. The load screen is drawn again after every record, even a failed one,
    // so it keeps moving during a long list.
    layer_ForEachListedResource(pPath, [this](const char* pName) {
        if (pName && !g_RscMgr.Load(pName))
            q_DebugMsg("Failed to load resource: %s\n", pName);
        RenderLoadScreen();
    });
}

void layer_mgr::UnloadResourcesFromFile(const char* pPath)
{
    qcontext Scope("layer_mgr::UnloadResourcesFromFile");
    layer_ForEachListedResource(pPath, [](const char* pName) {
        if (pName)
            g_RscMgr.Unload(pName);
    });
}

//==============================================================================
// Level load


namespace
{
// A name of an initial layer list that names no layer of the level: one that
// could leave the level folder is refused as such, any other is not listed
// in "AllUsedLayers.txt". Either way nothing is pWhat for it.
void layer_ReportUnlisted(const char* pList, const char* pName, const char* pWhat)
{
    if (!q_IsSafeName(pName))
        q_DebugMsg("layer_mgr::LoadLevel: %s: layer name '%s' refused (not a plain file name); nothing is %s for "
                   "it\n",
                   pList, q_printable(pName).Get(), pWhat);
    else
        q_DebugMsg("layer_mgr::LoadLevel: %s names the layer '%s', which AllUsedLayers.txt does not list; nothing "
                   "is %s for it\n",
                   pList, q_printable(pName).Get(), pWhat);
}
} // namespace

bool layer_mgr::ReadLayerList(const char* pFile, const char* pMissingHeaderMessage, qarray<qstring>& Names)
{
    qstring Path;
    // When the search finds nothing the path may be empty, so the messages fall back to the plain
    // file name. Both failures are logged and also kept as the reason LevelLoader_Open prints.
    switch (layer_ReadList(pFile, nullptr, Names, Path))
    {
    case LAYER_LIST_NOT_FOUND:
        q_DebugMsg("[%s] not found\n", Path.GetLength() ? Path.Get() : pFile);
        SetLoadFailure("\"%s\" not found", Path.GetLength() ? Path.Get() : pFile);
        return false;
    case LAYER_LIST_NO_HEADER:
        q_DebugMsg("%s\n", pMissingHeaderMessage);
        SetLoadFailure("\"%s\": %s", Path.Get(), pMissingHeaderMessage);
        return false;
    default: return true;
    }
}

void layer_mgr::SetLoadFailure(const char* pFormat, ...)
{
    // A non-empty text doubles as the failure flag: LoadLevel empties it at the start and tests
    // its length after LoadObjects.
    if (m_LoadFailure.GetLength() > 0)
        return; // the first reason is the one reported
    // A longer message is cut to 511 characters plus the terminator, since vsnprintf never writes
    // past the given size.
    char Text[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    m_LoadFailure = Text;
}

qbool layer_mgr::LoadLevel()
{
    qcontext Scope("layer_mgr::LoadLevel");
    qmem_scope Memory("layer_mgr::LoadLevel");
    {
        qcontext Init("Initialize");
        m_Layers.Clear();
        m_bDirty = FALSE;
        m_LoadFailure = "";
    }

    qarray<qstring> Names;
    {
        qcontext Read("Read AllUsedLayers.txt");
        if (!ReadLayerList(LAYER_LEVEL_LIST, LAYER_LEVEL_LIST " does not contain an 'Layers' header", Names))
            return FALSE;
        for (s32 i = 0; i < Names.GetCount(); i++)
        {
            if (!q_IsSafeName(Names[i].Get()))
            {
                q_DebugMsg("layer_mgr::LoadLevel: AllUsedLayers.txt: layer name '%s' refused (not a plain file name)\n",
                           Names[i].Get());
                // A refused name costs only that layer; the remaining names are still read and the
                // level can load.
                continue;
            }
            layer_record* pL = m_Layers.Append();
            if (!pL)
                return FALSE;
            // The buffer is zeroed and at most LAYER_NAME_SIZE - 1 characters are copied, so the
            // last byte stays 0 and the name is terminated even when it fills the field.
            q_memset(pL->Name, 0, sizeof(pL->Name));
            q_strncpy(pL->Name, Names[i].Get(), LAYER_NAME_SIZE - 1);
            // An index of -1 marks an empty chain; 0 would not do, because layer_ForEachObject
            // takes every index from 0 up as a slot.
            pL->FirstObject = -1;
            pL->State = 0;
            pL->Policy = 0;
        }
    }
    {
        qcontext Sort("Sort Layers");
        // A selection sort by name, ignoring case: "Cave", "attic", "Bridge" becomes "attic",
        // "Bridge", "Cave". It has to come before the steps below, because LoadObjects stores each
        // layer's index in its objects' slot records and moving a record afterwards would attach
        // those objects to another layer.
        for (s32 i = 0; i < m_Layers.GetCount(); i++)
        {
            s32 Min = i;
            for (s32 j = i + 1; j < m_Layers.GetCount(); j++)
            {
                if (q_stricmp(m_Layers[j].Name, m_Layers[Min].Name) < 0)
                    Min = j;
            }
            if (Min != i)
            {
                const layer_record T = m_Layers[i];
                m_Layers[i] = m_Layers[Min];
                m_Layers[Min] = T;
            }
        }
    }
    {
        qcontext Load("Load Resources");
        Names.Clear();
        if (!ReadLayerList("InitialResourceLayers.txt",
                           "InitialResourceLayers.txt does not contain an 'Layers' header", Names))
            return FALSE;
        for (s32 i = 0; i < Names.GetCount(); i++)
        {
            const s32 L = FindLayer(Names[i].Get());
            if (L < 0)
            {
                layer_ReportUnlisted("InitialResourceLayers.txt", Names[i].Get(), "kept loaded");
                continue;
            }
            // Marked loaded without loading: resources come on demand.
            m_Layers[L].Policy |= LAYER_POLICY_KEEP_LOADED;
            // As the loaded bit is already set, the Flush at the end of LoadLevel does not read
            // these layers' ".exportres" lists, even for those it activates.
            m_Layers[L].State |= LAYER_STATE_LOADED;
        }
    }

    // The layers active from the start (read before the objects, so that a
    // missing export of one of them is known as the level's main objects).
    qarray<qstring> Initial;
    {
        qcontext Read("Read InitialObjectLayers.txt");
        // The engine's message spells this file's name with an extra "s"; the
        // line's path names the file as it is.
        if (!ReadLayerList("InitialObjectLayers.txt", "InitialObjectsLayers.txt does not contain an 'Layers' header",
                           Initial))
            return FALSE;
    }
    // Lends the local list to LoadObjects, which uses it to tell a missing export that stops the
    // level from one that only leaves a layer empty. The pointer is cleared right after the call
    // because the list ends with this function.
    m_pInitialLayers = &Initial;
    LoadObjects();
    m_pInitialLayers = nullptr;
    if (m_LoadFailure.GetLength() > 0)
        return FALSE;
    // Every layer's objects exist now (inactive or not): what the level's
    // links, conversations and opening cinema name that it lacks is said once.
    if (g_pGlobals)
        globals_CheckReferences(g_pGlobals->m_OpeningCinema, g_pGlobals->m_LevelName, layer_ObjectType);

    // FindNextOfType moves Slot to the object it found, and the loop's increment then steps past
    // it. Each trigger runs its activation once and is put back to inactive, which is the state
    // Flush expects before it activates the initial layers.
    for (s32 Slot = 0;; Slot++)
    {
        object* pTrigger = g_ObjMgr.FindNextOfType(&Slot, TRIGGER_TYPE_ID);
        if (!pTrigger)
            break;
        pTrigger->OnObjectActivate();
        pTrigger->OnObjectDeactivate();
    }

    {
        qcontext Activate("Activate Layers");
        for (s32 i = 0; i < Initial.GetCount(); i++)
        {
            ActivateLayer(Initial[i].Get());
            const s32 L = FindLayer(Initial[i].Get());
            // The keep policy is what lets these layers survive ApplyLayerLists calls that do not
            // mention them. An unknown name was already ignored by ActivateLayer and is only
            // reported here.
            if (L >= 0)
                m_Layers[L].Policy |= LAYER_POLICY_KEEP_ACTIVE;
            else
                layer_ReportUnlisted("InitialObjectLayers.txt", Initial[i].Get(), "activated");
        }
    }
    // The order of these last steps matters: CalcNavConnections asks which layers are active, and
    // CheckFloor looks only at active play surfaces, so both need the flush done first.
    Flush();
    CalcNavConnections();
    return CheckFloor() ? TRUE : FALSE;
}

// The floor: every play surface of the layers active now draws and collides
// through its geometry, so one whose geometry (or the collision mesh in it)
// is refused leaves the player nothing to stand on.
// A level whose play surfaces all lie in layers the start leaves inactive
// (its initial layer list names only layers it does not have) would drop the
// player through nothing: refused the same way. (A level with no play
// surface at all stands on other geometry.)
bool layer_mgr::CheckFloor()
{
    qcontext Scope("layer_mgr::CheckFloor");
    s32 Surfaces = 0, Active = 0;
    for (s32 Slot = 0;; Slot++)
    {
        object* pSurface = g_ObjMgr.FindNextOfType(&Slot, PLAY_SURFACE_TYPE);
        if (!pSurface)
            break;
        Surfaces++;
        // Surfaces of inactive layers are counted but not checked, so their geometry can be
        // refused without stopping the level.
        if (!pSurface->IsActive())
            continue;
        Active++;
        rhandle* pGeom = pSurface->GetGeometryHandle();
        if (!pGeom || pGeom->IsNone())
            continue;
        // Loads it now when resources come on demand.
        const bool bLocked = g_RscMgr.LockRHandle(pGeom) != nullptr;
        // The lock is needed only to force the load and learn the result, so it is given back at
        // once. A failed lock stops the level only if the resource manager can also name a reason
        // for it.
        g_RscMgr.UnlockRHandle(pGeom);
        const char* pWhy = bLocked ? nullptr : g_RscMgr.GetFailure(pGeom);
        if (pWhy)
        {
            SetLoadFailure("the floor \"%s\": its geometry \"%s\" is refused: %s",
                           q_printable(pSurface->GetName()).Get(), q_printable(pSurface->GetGeometryName()).Get(),
                           pWhy);
            return false;
        }
    }
    // With 3 surfaces of which none is active the level is refused; with 0 surfaces the test does
    // not apply and the level passes.
    if (Surfaces > 0 && Active == 0)
    {
        q_DebugMsg("layer_mgr::LoadLevel: no play surface is active at the start\n");
        SetLoadFailure("no floor: none of its %d play surfaces lies in a layer InitialObjectLayers.txt activates",
                       Surfaces);
        return false;
    }
    return true;
}

void layer_mgr::LoadObjects()
{
    qcontext Scope("layer_mgr::LoadObjects");
    qmem_scope Memory("layer_mgr::LoadObjects");
    q_DebugMsg(4, "%s", s_LayerStars38);
    q_DebugMsg(4, "********** LOADING OBJECTS ***********\n");
    q_DebugMsg(4, "%s", s_LayerStars38);

    for (s32 Index = 0; Index < m_Layers.GetCount(); Index++)
    {
        RenderLoadScreen();
        layer_record& L = m_Layers[Index];
        const qstring FileName(qfs("%s.export", L.Name));
        qstring Path;
        bin_in In;
        if (!LevelLoader_FindFile(FileName.Get(), Path))
        {
            q_DebugMsg("Error loading layer '%s'\n", L.Name);
            // Only a layer from the initial list makes a missing export fatal. In every case the
            // loop goes on with the next layer, and LoadLevel looks at the recorded failure after
            // all of them.
            if (m_pInitialLayers && layer_NameIn(*m_pInitialLayers, L.Name))
                SetLoadFailure("layer '%s', active from the start: \"%s\" not found", L.Name, FileName.Get());
            continue;
        }
        if (!In.OpenFile(Path.Get()))
        {
            // An empty, cut or foreign file: the layer's objects are lost.
            SetLoadFailure("layer '%s': \"%s\" is no field file: %s", L.Name, Path.Get(), In.GetLastError());
            continue;
        }
        // Each object made is linked into its layer and left deactivated.
        struct layer_made
        {
            layer_mgr* pMgr;
            layer_record* pLayer;
            s32 Index;
        } Made = {this, &L, Index};
        layer_import_hooks Hooks;
        Hooks.pUser = &Made;
        Hooks.pTable = [](const char*, void* pUser) { static_cast<layer_made*>(pUser)->pMgr->RenderLoadScreen(); };
        Hooks.pMade = [](object* pObject, void* pUser) {
            layer_made& M = *static_cast<layer_made*>(pUser);
            obj_slot* pSlot = g_ObjMgr.GetSlotRecord(pObject->GetSlot());
            if (pSlot)
            {
                pSlot->Layer = static_cast<s16>(M.Index);
                // New objects go to the front of the chain, so it ends up in reverse order of
                // creation: slots 5, 6, 7 give FirstObject 7, then 6, then 5, then -1.
                pSlot->LayerNext = M.pLayer->FirstObject;
                M.pLayer->FirstObject = static_cast<s16>(pObject->GetSlot());
            }
            qcontext DeactScope("pObject->OnObjectDeactivate");
            pObject->OnObjectDeactivate();
        };
        layer_ImportObjects(In, Hooks);
        // Objects read before the cut are already made and linked, but the recorded failure still
        // makes LoadLevel return FALSE. The test comes before CloseFile, while the reader still
        // holds its error text.
        if (In.IsCutShort())
            SetLoadFailure("layer '%s': \"%s\" is cut short: %s", L.Name, Path.Get(), In.GetLastError());
        In.CloseFile();
    }
}

void layer_mgr::CalcNavConnections()
{
    // Works in three passes: activate every navigation point, compute the links, then switch off
    // those whose layer is inactive. The links are thus computed with all points active, including
    // those of layers that start later. Joining the first two passes would compute the first
    // points' links while others were still inactive.
    qcontext Scope("layer_mgr::CalcNavConnections");
    for (s32 Slot = 0;; Slot++)
    {
        object* pNav = g_ObjMgr.FindNextOfType(&Slot, NAV_POINT_TYPE);
        if (!pNav)
            break;
        if (!pNav->IsActive())
            pNav->OnObjectActivate();
    }
    for (s32 Slot = 0;; Slot++)
    {
        object* pNav = g_ObjMgr.FindNextOfType(&Slot, NAV_POINT_TYPE);
        if (!pNav)
            break;
        static_cast<nav_point*>(pNav)->CalculateLinks();
    }
    for (s32 Slot = 0;; Slot++)
    {
        object* pNav = g_ObjMgr.FindNextOfType(&Slot, NAV_POINT_TYPE);
        if (!pNav)
            break;
        obj_slot* pRecord = g_ObjMgr.GetSlotRecord(Slot);
        // Points in active layers stay on. A point that belongs to no layer has the layer index
        // -1, counts as inactive and is switched off too.
        if (pRecord && !IsLayerActive(pRecord->Layer) && pNav->IsActive())
            pNav->OnObjectDeactivate();
    }
}

//==============================================================================
// Level loader

const char* LevelLoader_GetFailure()
{
    return g_LayerMgr.GetLoadFailure();
}

s32 LevelLoader_Open()
{
    qcontext Scope("LevelLoader_Open");
    qmem_scope Memory("LevelLoader_Open");
    qstring Path;
    // The selection sets are optional, and a missing file is passed over silently. They are read
    // before LoadLevel, so they are in place while the level's objects are being made.
    if (LevelLoader_FindFile("SelectionSets.hss", Path))
        g_SelSetMgr.ReadAll(Path.Get());
    if (!g_LayerMgr.LoadLevel())
    {
        q_DebugMsg("LevelLoader_Open: the level is not loaded: %s\n", g_LayerMgr.GetLoadFailure());
        return 0;
    }
    // Manual resources and occluders come only after a successful LoadLevel; on failure the
    // function has already returned 0 without loading either.
    LevelLoader_LoadManualResources();
    // (The on-screen text's ten empty lines belong here once on-screen text lands.)
    LevelLoader_LoadOccluders();
    g_LayerMgr.NotifySystems();
    return 1;
}

void LevelLoader_LoadOccluders()
{
    qcontext Scope("LevelLoader_LoadOccluders");
    g_OccluderMgr.Load();
}

void LevelLoader_LoadManualResources()
{
    qcontext Scope("LevelLoader_LoadManualResources");
    qstring Path;
    text_in In;
    if (!LevelLoader_FindFile("exportres.txt", Path) || !In.OpenFile(Path.Get()))
        return;
    static const char* const s_ManualExtensions[] = {".qbmp", ".rgeom", ".anim", ".npcgeom", ".charanim"};
    while (In.ReadHeader())
    {
        if (q_strcmp(In.GetHeaderName(), "Resources") != 0)
            continue;
        for (s32 Record = 0; layer_MoreRecords(In, Record); Record++)
        {
            char Name[TEXTIN_MAX_STRING + 1];
            if (!In.GetString("Name", Name, sizeof(Name)))
                continue;
            // The last dot decides, so "wall.old.qbmp" counts as ".qbmp". A name without a dot is
            // never manual, and the comparison with the list ignores case.
            const char* pDot = q_strrchr(Name, '.');
            bool bManual = false;
            for (const char* pExt : s_ManualExtensions)
                bManual = bManual || (pDot && q_stricmp(pDot, pExt) == 0);
            if (!bManual)
                continue;
            // A failed load is logged and not recorded, so the later unload is not asked to
            // release something that was never loaded.
            if (!g_RscMgr.Load(Name))
            {
                q_DebugMsg("Failed to load resource: %s\n", Name);
                continue;
            }
            qcontext AppendScope("g_ManualLevelResources.Append(temp);");
            g_ManualLevelResources.Append(qstring(Name));
        }
    }
    In.CloseFile();
}

void LevelLoader_UnloadManualResources()
{
    qcontext Scope("LevelLoader_UnloadManualResources");
    for (s32 i = 0; i < g_ManualLevelResources.GetCount(); i++)
        g_RscMgr.Unload(g_ManualLevelResources[i].Get());
    // Emptying the list makes a second call harmless and keeps the next level from unloading this
    // level's names again.
    g_ManualLevelResources.Clear();
}

void LevelLoader_Close()
{
    g_LayerMgr.Kill();
    g_SelSetMgr.Clear();
    LevelLoader_UnloadManualResources();
}
