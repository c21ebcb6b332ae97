// load_trigger (object type 52 "LoadTrigger"): a volume that streams the level
// as the player crosses its middle: it asks the layer manager to deactivate,
// unload, load and activate named layers. Scripts, AI actions and the debug
// menu's teleport use it too. The layer manager sits above this library and
// installs its request hooks at start-up. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class object;
constexpr s32 LOAD_TRIGGER_LAYER_NAME_SIZE = 512; // 511 characters and the terminator

// The layer manager's requests, installed by the layer manager (each may be NULL: nothing happens).
struct load_trigger_layer_hooks
{
    void (*pDeactivateLayer)(const char* pName);
    void (*pUnloadResources)(const char* pName);
    void (*pLoadResources)(const char* pName);
    void (*pActivateLayer)(const char* pName);
    void (*pApplyLayerLists)(const qarray<qstring>& Activate, const qarray<qstring>& Deactivate,
                             const qarray<qstring>& Load, const qarray<qstring>& Unload);
    void (*pFlush)();
};
void load_trigger_SetLayerHooks(const load_trigger_layer_hooks& Hooks);
const load_trigger_layer_hooks& load_trigger_GetLayerHooks();

class load_trigger : public volume
{
public:
    load_trigger();
    ~load_trigger() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Queues the four lists with the layer manager: deactivations, unloads, loads, activations.
    void ApplyLayers();
    // Whether the move From-To crosses a middle plane inside the box; when it does the lists are applied.
    qbool CheckCrossing(const vector3& From, const vector3& To);
    // Debug jump: the lists become the whole layer set, flushed at once, and the player moves to the centre.
    void Teleport();

    qbool IsTeleport() const { return m_Teleport; }
    qarray<qstring> m_LoadObjects;     // layers to activate
    qarray<qstring> m_UnloadObjects;   // layers to deactivate
    qbool m_Teleport;
    qbool m_ApplyToResources;
    qbool m_ApplyToObjects;
    qbool m_Updated;
    qarray<qstring> m_LoadResources;
    qarray<qstring> m_UnloadResources;
};

// The debug menu's teleport (nothing for an object that is not a load trigger).
void load_trigger_Teleport(object* pTrigger);
// Applies the lists of the load trigger of that name, active or not (logged); FALSE when there is none.
qbool ActivateLoadTriggerByName(const char* pName);
