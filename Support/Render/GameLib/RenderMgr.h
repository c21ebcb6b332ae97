// The render manager g_RenderMgr: one frame of the world into draw calls. The
// collect phase (SetupRender) solves visibility and lets every visible object,
// category by category, queue render tasks; the draw phase (Render) draws the
// tasks by material, without material and by depth, with the effects between
// them. It also owns fog, the triangle statistics and the debug switches.
// Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"

// Category and draw-step switches (defaults in RenderMgr.cpp).
enum render_switch
{
    RSW_SKYBOX,
    RSW_CHARACTERS_BLOCK,
    RSW_PLAYER,
    RSW_NPCS,
    RSW_EELS,
    RSW_PLAY_SURFACES,
    RSW_RIGID_INSTANCES,
    RSW_PUSH_BOXES,
    RSW_SAVE_PEDESTALS,
    RSW_TREASURE_CHESTS,
    RSW_BOULDER_RUNS,
    RSW_EEL_HOLES,
    RSW_STONES,
    RSW_PROJECTILES,
    RSW_INTERNALS,
    RSW_PLATFORM_OBJECTS,
    RSW_PLATFORM_MGR,
    RSW_PROPS,
    RSW_PICKUPS,
    RSW_SWITCHES,
    RSW_BREAKAWAYS,
    RSW_SLIDERS,
    RSW_ROPES,
    RSW_TREE_LEAVES,
    RSW_LIGHTS,
    RSW_LIGHT_KIND_0,
    RSW_LIGHT_KIND_1,
    RSW_AUDIO_EMITTERS,
    RSW_VOLUMES,
    RSW_CAMERA_MODIFIERS,
    RSW_CAMERA,
    RSW_CAMERA_INFLUENCES,
    RSW_WALLS,
    RSW_WATER,
    RSW_FOG_VOLUMES,
    RSW_LOAD_TRIGGERS,
    RSW_TRIGGERS,
    RSW_EEL_HOLES_SECOND,
    RSW_EELS_DEBUG,
    RSW_WEB_WALLS,
    RSW_FOG_PLANES,
    RSW_UNSORTED,
    RSW_NON_MATERIAL,
    RSW_DECALS,
    RSW_SWOOSHES,
    RSW_WATER_SPLASHES,
    RSW_SORTED,
    RSW_WEATHER,
    RSW_SFX_VOLUMES,
    RSW_SWORD_GLOW,
    RSW_PLACED_EFFECTS,
    RSW_TARGETING,
    RSW_ALL_OCCLUDERS,
    RSW_USABLE_OCCLUDERS,
    RSW_COUNT
};

// Slots of the triangle statistics block (25 words).
enum render_stat
{
    RSTAT_RUNNING,
    RSTAT_TOTAL,
    RSTAT_RIGID_TRIS,
    RSTAT_PLAYSURF_TRIS,
    RSTAT_NPC_TRIS,
    RSTAT_WATER_TRIS,
    RSTAT_TREE_TRIS,
    RSTAT_RIGID_OBJS,
    RSTAT_PLAYSURF_OBJS,
    RSTAT_NPC_OBJS,
    RSTAT_WATER_OBJS,
    RSTAT_TREE_OBJS,
    RSTAT_INTERNAL_OBJS,
    RSTAT_CHARACTER_MS, // f32 bit pattern
    RSTAT_COUNT = 25
};

// Fog modes of EnableFog and the applied state.
enum
{
    RENDER_FOG_OFF = 0,
    RENDER_FOG_ON = 1,
    RENDER_FOG_REAPPLY = 2,
    RENDER_FOG_UNKNOWN = 3,
};

class render_mgr
{
public:
    render_mgr();
    ~render_mgr();
    render_mgr(const render_mgr&) = delete;
    render_mgr& operator=(const render_mgr&) = delete;

    void Init();
    void Kill();
    void Clear();
    void LoadGlowTextures();
    void SetupRender();
    void Render();
    s32 RenderVisibleObjectsOfType(s32 TypeId, const char* pTaskName);
    void EnableFog(s32 Mode);
    void SetSpecialFog(qbool bOn) { m_bSpecialFog = bOn ? TRUE : FALSE; }
    s32 GetFrameNumber() const { return m_FrameNumber; }
    void AccumulateTriangleStats(s32 Count);
    void DisplayTriangleStats();
    // The character drawn every frame whether visible or not (0 none); set by the characters.
    void SetAlwaysDrawnCharacter(guid Guid) { m_AlwaysDrawn = Guid; }
    guid GetAlwaysDrawnCharacter() const { return m_AlwaysDrawn; }

    void RenderCharacters();
    void RenderSkybox();
    void RenderLights();
    // Glow sprites and special draws.
    void RenderGlinderGlow();
    void RenderSpecialPickupEffects();
    void RenderWembleTargeting();

    s32 m_Stats[RSTAT_COUNT];
    qbool m_Switch[RSW_COUNT];
    s32 m_SpatialDebugLevel = 0;   // 0 off; n draws level n - 1
    qbool m_bWireframe = FALSE;
    qbool m_bWorldOnly = FALSE;
    qbool m_bCollision = FALSE;
    qbool m_bVisibilityCalc = TRUE;
    s32 m_FogState = RENDER_FOG_UNKNOWN;
    qbool m_bFogAllowed = TRUE;
    qbool m_bSpecialFog = FALSE;
    f32 m_SpecialFogEnd = 3000.0f;
    qbool m_bInitialised = FALSE;
    rhandle m_hGlowTextures[2];
    s32 m_FrameNumber = 0;
    view m_VisView;
    rhandle m_hGlowSprites[2];
    f32 m_GlowPhase = 0.0f;
    qbool m_bShowObjStats = FALSE;
    qbool m_bShowStats = FALSE;    // triangle statistics
    qbool m_bShowRscStats = FALSE;
    qbool m_bFreezeVisibleObjects = FALSE;
    qbool m_bShowVisibilityStats = FALSE;
    qbool m_bFrozenView = FALSE;
    qbool m_bRenderPolyCache = FALSE;
    // The developer's shape view: the audio emitters, volumes and music and
    // ambient-audio triggers are drawn through their debug pass (their
    // editor shapes, such as the triggers' translucent blue boxes), whatever
    // their category switches.
    qbool m_bShowShapes = FALSE;

private:
    s32 WalkCategory(s32 TypeId, const char* pTaskName, s32 TriStat, s32 ObjStat);
    guid m_AlwaysDrawn = 0;
    qbool m_bDebugPass = FALSE; // the walk in progress calls RenderDebug instead of Render
};
extern render_mgr g_RenderMgr;

