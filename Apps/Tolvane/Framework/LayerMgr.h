// layer_mgr g_LayerMgr and the level loader: the table of a level's layers,
// the creation of every layer object at level load, and the requests to
// activate, deactivate, load and unload layers, carried out together by
// Flush at the end of a logic step. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class bitstream;
class LoadScreen;

constexpr s32 LAYER_NAME_SIZE = 64; // 63 characters and the terminator

enum : u8
{
    LAYER_STATE_ACTIVE = 0x01,
    LAYER_STATE_ACTIVATE_REQ = 0x02,
    LAYER_STATE_DEACTIVATE_REQ = 0x04,
    LAYER_STATE_LOADED = 0x08,
    LAYER_STATE_UNLOADING = 0x10,
    LAYER_STATE_LOADING = 0x20,
    LAYER_STATE_LOAD_REQ = 0x40,
    LAYER_STATE_UNLOAD_REQ = 0x80,
    LAYER_STATE_REQUESTS = 0x02 | 0x04 | 0x40 | 0x80,
};

enum : u8
{
    LAYER_POLICY_KEEP_LOADED = 0x04,  // "InitialResourceLayers.txt"
    LAYER_POLICY_KEEP_ACTIVE = 0x08,  // "InitialObjectLayers.txt"
    LAYER_POLICY_WAS_ACTIVE = 0x10,   // remembered during a suspension
    LAYER_POLICY_WAS_LOADED = 0x20,
};

struct layer_record
{
    char Name[LAYER_NAME_SIZE];
    s16 FirstObject; // object slot, -1 none; the list runs through the slot records
    u8 State;
    u8 Policy;
};


class layer_mgr
{
public:
    layer_mgr() = default;

    void Init();
    void Kill();
    qbool LoadLevel();
    void LoadObjects();
    s32 FindLayer(const char* pName) const;
    void ActivateLayer(const char* pName);
    void DeactivateLayer(const char* pName);
    void LoadResources(const char* pName);
    void UnloadResources(const char* pName);
    void ApplyLayerLists(const qarray<qstring>& Activate, const qarray<qstring>& Deactivate,
                         const qarray<qstring>& Load, const qarray<qstring>& Unload);
    void Flush();
    void Suspend(qbool bOn);
    void ReloadAll();
    qbool IsLayerActive(s32 Index) const;
    void SaveLayerSate(bitstream& BS);
    void RestoreState(bitstream& BS);
    void SaveState();
    void LoadResourcesFromFile(const char* pPath);
    void UnloadResourcesFromFile(const char* pPath);
    void CalcNavConnections();
    void NotifySystems();
    // The object of a slot is being destroyed: takes the slot out of its
    // layer's object list, so the objects after it stay reachable.
    void OnObjectSlotFreed(s32 Slot);

    // The loading screen LoadLevel keeps on its stack (NULL: none drawn).
    void SetLoadScreen(LoadScreen* pScreen) { m_pLoadScreen = pScreen; }
    s32 GetLayerCount() const { return m_Layers.GetCount(); }
    const layer_record& GetLayer(s32 i) const { return m_Layers[i]; }
    qbool IsDirty() const { return m_bDirty; }
    // The text of the last Flush's channel-7 report (for the debug menu and tests).
    const qstring& GetLastFlushReport() const { return m_LastFlushReport; }
    // Why the last LoadLevel failed (the file and the check), "" when it did not.
    const char* GetLoadFailure() const { return m_LoadFailure.Get(); }

private:
    void RenderLoadScreen();
    void Request(const char* pName, u8 Bit);
    bool ReadLayerList(const char* pFile, const char* pMissingHeaderMessage, qarray<qstring>& Names);
    void SetLoadFailure(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    bool CheckFloor();

    qarray<layer_record> m_Layers;
    qbool m_bDirty = FALSE;
    LoadScreen* m_pLoadScreen = nullptr;
    qstring m_LastFlushReport;
    qstring m_LoadFailure;
    const qarray<qstring>* m_pInitialLayers = nullptr; // during LoadObjects
};

extern layer_mgr g_LayerMgr;

// The names of the resources the level loader loaded by hand.
extern qarray<qstring> g_ManualLevelResources;

// 1 when the level opened. 0 when its layer lists, a layer file or the floor
// (the play surfaces' geometry of the layers active at the start) cannot be
// read; one line names the file and the check, and LevelLoader_GetFailure
// gives the same text.
s32 LevelLoader_Open();
const char* LevelLoader_GetFailure();
void LevelLoader_LoadManualResources();
void LevelLoader_UnloadManualResources();
void LevelLoader_LoadOccluders();
void LevelLoader_Close();

// The path of a level file through the resource roots in order (root 0, the
// level folder, first; pLevelRoot in its place when given, "…/Levels/NAME/");
// false when no root has it or the name is unsafe.
bool LevelLoader_FindFile(const char* pName, qstring& Path, const char* pLevelRoot = nullptr);
