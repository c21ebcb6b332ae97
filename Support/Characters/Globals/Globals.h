// The level's globals object (type 48 "Globals", class globals): where the
// player starts and faces, the fog, the level name, the opening cinema and the
// number of quests; it carries the level data and the properties of the AI
// manager, the conversations and the camera manager's level settings, and
// hands every object message it receives to the AI manager. The most recently
// constructed instance is g_pGlobals. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_array.h"
#include "q_color.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr s32 GLOBALS_LEVEL_NAME_SIZE = 64; // the player's copy of the level name
constexpr s32 GLOBALS_OWN_LEVEL_NAME_SIZE = 32; // 31 characters and the terminator

struct globals_start
{
    vector3 Position;
    f32 Yaw = 0.0f;
    char LevelName[GLOBALS_LEVEL_NAME_SIZE] = {}; // always terminated
};

// The first active Globals object's start: its "Wemble Start Position", "Wemble
// Start Yaw" and "Level Name" (an object answering none of them gives its own
// position, yaw and name); FALSE (and *pOut untouched) when there is none.
qbool globals_GetLevelStart(globals_start* pOut);

class globals : public object
{
public:
    globals();
    ~globals() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    s32 OnMessage(obj_message* pMessage) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;

    // Name, start, fog, quests, level name and opening cinema back to their defaults.
    void SetDefaults();
    // Clears the opening cinema's logic-off flag and asks it to start at its next step.
    void RequestOpeningCinema();
    static s32 GetLiveCount() { return s_LiveCount; }

    vector3 m_StartPosition;
    f32 m_StartYaw;           // radians, stored and read without conversion
    qcolor m_FogColor;
    f32 m_FogStart;
    f32 m_FogEnd;
    qbool m_bFogEnabled;
    guid m_OpeningCinema;
    char m_LevelName[GLOBALS_OWN_LEVEL_NAME_SIZE];
    qarray<qstring> m_InitialLoadLayers;
    qarray<qstring> m_InitialResourceLayers;
    s32 m_NumQuests;
    qbool m_bOpeningCinemaRequested;

private:
    void SetLevelName(const char* pName);
    static s32 s_LiveCount;
};

// The level's globals object, cleared only by the object it points at.
extern globals* g_pGlobals;

// Once the level's objects are all made (every layer's, active or not): the
// references of the globals' record and the blocks behind it (the opening
// cinema, the AI links, the conversations) to what the level lacks, one line
// each. ObjectType answers an object's type id, -1 for a GUID no object has.
void globals_CheckReferences(guid OpeningCinema, const char* pLevelName, s32 (*ObjectType)(guid));
