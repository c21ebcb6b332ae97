// The render manager: the collect phase, the draw phase, fog and statistics.
#include "Support/Render/GameLib/RenderMgr.h"

#include <cstring>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_file.h"
#include "q_time.h"

// Runs a frame in two steps: SetupRender solves visibility and walks the visible objects type by
// type so that they submit their render tasks, then Render draws those tasks bucket by bucket,
// followed by effects and on-screen statistics. SetupRender has to come first, since it clears the
// statistics and the remembered fog state, begins the task manager's frame and fills the visible
// lists that Render walks again. The switches in m_Switch gate most categories in both steps.
// EnableFog remembers the last requested mode, so both steps can call it freely without repeating
// device calls.
render_mgr g_RenderMgr;

namespace
{
// Render categories under type ids that no object type registers; every
// registered type is named from ObjectTypes.h.
enum
{
    RTYPE_PLATFORM = 15,
    RTYPE_PLATFORM_MGR = 16,
    RTYPE_BAT = 20,
    RTYPE_EEL = 23,
    RTYPE_STONE = 25,
    RTYPE_SFX_VOLUME = 62,
};

// Switches that start off; every other one starts on.
const render_switch s_OffByDefault[] = {
    RSW_PLATFORM_MGR, RSW_LIGHTS,       RSW_AUDIO_EMITTERS, RSW_VOLUMES,       RSW_CAMERA_MODIFIERS,
    RSW_CAMERA,       RSW_CAMERA_INFLUENCES, RSW_WALLS,     RSW_LOAD_TRIGGERS, RSW_TRIGGERS,
    RSW_EEL_HOLES_SECOND, RSW_EELS_DEBUG, RSW_SFX_VOLUMES,  RSW_ALL_OCCLUDERS, RSW_USABLE_OCCLUDERS,
};

// The light flag bit that chooses the second kind switch.
constexpr u8 RENDER_LIGHT_KIND_FLAG = OBJECT_FLAG_A_MARKER;

s32 rmgr_FrameNumberHook()
{
    return g_RenderMgr.GetFrameNumber();
}

// Device render states take 32-bit integers, so a float has to travel as its raw bits: 1.0f goes
// as 0x3F800000, not as the integer 1.
u32 rmgr_FloatBits(f32 v)
{
    u32 u;
    std::memcpy(&u, &v, 4);
    return u;
}

// Takes the first globals object in the type loop, or null when there is none, so callers must
// test the result. The loop is closed with its own Depth before returning.
object* rmgr_LockGlobals()
{
    object* pFound = nullptr;
    const s32 Depth = g_ObjMgr.StartTypeLoop(GLOBALS_TYPE);
    const s32 Slot = g_ObjMgr.GetNextInTypeLoop();
    if (Slot >= 0)
        pFound = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
    g_ObjMgr.EndTypeLoop(Depth);
    return pFound;
}

void rmgr_ResetAfterOtherDrawing()
{
    g_MaterialMgr.ResetRenderState();
}
} // namespace

// g_RenderMgr is a global, so this runs during static initialisation; Clear writes only members
// and needs no other manager to exist.
render_mgr::render_mgr()
{
    Clear();
}

render_mgr::~render_mgr() = default;

void render_mgr::Init()
{
    m_bInitialised = TRUE;
    geom_LinkLoaders();
    rigidri_InstallHooks();
    obj_SetFrameNumberHook(rmgr_FrameNumberHook);
    // Clear puts every switch and debug flag back to its default, so settings made before Init are
    // lost.
    Clear();
}

void render_mgr::Kill()
{
    m_bInitialised = FALSE;
    // Only the handle values are dropped here; the textures themselves are not unloaded. The file
    // names have to be set on the handles again before their next use.
    for (rhandle& h : m_hGlowTextures)
        h.m_Handle = RHANDLE_NONE;
    for (rhandle& h : m_hGlowSprites)
        h.m_Handle = RHANDLE_NONE;
    Clear();
}

void render_mgr::Clear()
{
    std::memset(m_Stats, 0, sizeof(m_Stats));
    // All switches go on first and the listed ones then go off. A new switch is therefore on
    // unless it is added to s_OffByDefault.
    for (qbool& b : m_Switch)
        b = TRUE;
    for (render_switch s : s_OffByDefault)
        m_Switch[s] = FALSE;
    m_SpatialDebugLevel = 0;
    m_bWireframe = m_bWorldOnly = m_bCollision = FALSE;
    m_bVisibilityCalc = TRUE;
    // No caller here requests this value, so the next EnableFog cannot be mistaken for a repeat
    // and skipped.
    m_FogState = RENDER_FOG_UNKNOWN;
    m_bFogAllowed = TRUE;
    m_bSpecialFog = FALSE;
    m_SpecialFogEnd = 3000.0f;
    m_FrameNumber = 0;
    m_GlowPhase = 0.0f;
    m_bShowObjStats = m_bShowStats = m_bShowRscStats = FALSE;
    m_bFreezeVisibleObjects = m_bShowVisibilityStats = m_bFrozenView = m_bRenderPolyCache = FALSE;
    m_bShowShapes = m_bDebugPass = FALSE;
}

void render_mgr::LoadGlowTextures()
{
    // The names and their order must match those in RenderSpecialPickupEffects, which uses the
    // same handles by index. Loading them ahead spares that method a load in the middle of a
    // frame.
    const char* Names[2] = {"blurred_sharp_star2.qbmp", "blurred_spikey_star.qbmp"};
    for (s32 i = 0; i < 2; i++)
    {
        qstring Path = g_RscMgr.MakePath(Names[i], "FX");
        g_RscMgr.SetRHandleName(&m_hGlowSprites[i], Path);
        if (const char* pName = g_RscMgr.GetRHandleName(&m_hGlowSprites[i]))
            g_RscMgr.Load(pName);
    }
}

void render_mgr::AccumulateTriangleStats(s32 Count)
{
    if (Count <= 0)
        return;
    // RSTAT_RUNNING is zeroed by the category walkers and measures one category, while RSTAT_TOTAL
    // is zeroed only with the whole table at the start of SetupRender. Each batch has to go into
    // both.
    m_Stats[RSTAT_RUNNING] += Count;
    m_Stats[RSTAT_TOTAL] += Count;
}

//------------------------------------------------------------------------------
// Walking categories.

s32 render_mgr::RenderVisibleObjectsOfType(s32 TypeId, const char* pTaskName)
{
    // World-only mode lets just rigid instances and play surfaces through, so callers need not
    // test for it.
    if (m_bWorldOnly && TypeId != RIGID_INSTANCE_TYPE && TypeId != PLAY_SURFACE_TYPE)
        return 0;
    if (TypeId < 0 || TypeId >= OBJ_TYPE_COUNT)
        return 0;
    const s32 Count = g_ObjMgr.GetVisibleCount(TypeId);
    // A refused eng_Begin also returns 0, so the caller's object count then reads as if nothing
    // were visible.
    if (Count == 0 || !eng_Begin(pTaskName))
        return 0;
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    // Destruction is deferred for exactly the length of the walk, because objects run their own
    // code while being drawn and may ask for objects in this list to be destroyed.
    g_ObjMgr.SetDeferDestruction(TRUE);
    for (object* pObj = g_ObjMgr.GetVisibleHead(TypeId); pObj; pObj = g_ObjMgr.m_pRenderCursor)
    {
        // The successor is stored before the object draws, so the walk does not depend on the
        // object's links afterwards. The cursor is shared state in g_ObjMgr: a nested call of this
        // method would leave it null and end the outer walk early.
        g_ObjMgr.m_pRenderCursor = obj_mgr::GetNextVisible(pObj);
        // Wireframe takes precedence over the debug pass, so RenderDebug is not reached while both
        // are set.
        if (m_bWireframe)
        {
            rmgr_ResetAfterOtherDrawing();
            pObj->RenderAlternate();
        }
        else if (m_bDebugPass)
            pObj->RenderDebug();
        else
            pObj->Render();
        // The collision pass comes on top of whichever draw was chosen above, with alpha testing
        // turned off and the material manager's render state reset around it.
        if (m_bCollision)
        {
            rmgr_ResetAfterOtherDrawing();
            if (pDev)
                pDev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
            rmgr_ResetAfterOtherDrawing();
            pObj->RenderExtraPass();
        }
    }
    g_ObjMgr.SetDeferDestruction(FALSE);
    g_ObjMgr.m_pRenderCursor = nullptr;
    eng_End();
    // This is the visible count read before the walk, not a tally of the objects that really drew
    // something.
    return Count;
}

s32 render_mgr::WalkCategory(s32 TypeId, const char* pTaskName, s32 TriStat, s32 ObjStat)
{
    // Objects report triangles through AccumulateTriangleStats while they are walked, so the
    // running count must start at zero here. Two objects adding 300 and 200 leave 500 in TriStat
    // and raise the frame's total by 500.
    m_Stats[RSTAT_RUNNING] = 0;
    const s32 n = RenderVisibleObjectsOfType(TypeId, pTaskName);
    m_Stats[ObjStat] = n;
    m_Stats[TriStat] = m_Stats[RSTAT_RUNNING];
    return n;
}

void render_mgr::RenderCharacters()
{
    if (m_bWorldOnly)
        return;
    // A guid that no longer resolves is forgotten, so later frames do not look it up again.
    if (m_AlwaysDrawn && !g_ObjMgr.LockObject(m_AlwaysDrawn))
        m_AlwaysDrawn = 0;
    const s32 Visible = g_ObjMgr.GetVisibleCount(NPC_TYPE_ID);
    // The extra slot is for the always-drawn character, which may not be in the visible list; it
    // also keeps the request above zero bytes. From here on, every path that got the memory must
    // reach smem_Pop.
    object** ppList = static_cast<object**>(smem_Push(s32(sizeof(object*)) * (Visible + 1)));
    if (!ppList)
        return;
    s32 n = 0;
    object* pAlways = m_AlwaysDrawn ? g_ObjMgr.LockObject(m_AlwaysDrawn) : nullptr;
    bool bAlwaysListed = false;
    // The n < Visible test keeps the last slot free even if the list were longer than its count.
    for (object* p = g_ObjMgr.GetVisibleHead(NPC_TYPE_ID); p && n < Visible; p = obj_mgr::GetNextVisible(p))
    {
        ppList[n++] = p;
        bAlwaysListed = bAlwaysListed || p == pAlways;
    }
    // Added only when the walk did not meet it, so it is never drawn twice. With three visible
    // characters and this one outside the list, n becomes 4 and the array is exactly full.
    if (pAlways && !bAlwaysListed)
        ppList[n++] = pAlways;
    m_Stats[RSTAT_RUNNING] = 0;
    if (n > 0 && eng_Begin("NPC Rendering"))
    {
        IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
        for (s32 i = 0; i < n; i++)
        {
            ppList[i]->Render();
            if (m_bCollision)
            {
                rmgr_ResetAfterOtherDrawing();
                if (pDev)
                    pDev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
                rmgr_ResetAfterOtherDrawing();
                ppList[i]->RenderExtraPass();
            }
        }
        eng_End();
    }
    // The object count includes the always-drawn character. It is added to a slot that SetupRender
    // zeroed, while the triangle slot is simply overwritten.
    m_Stats[RSTAT_NPC_OBJS] += n;
    m_Stats[RSTAT_NPC_TRIS] = m_Stats[RSTAT_RUNNING];
    smem_Pop();
}

void render_mgr::RenderSkybox()
{
    if (!eng_Begin("Skybox"))
        return;
    // Fog is left off when this method ends; SetupRender turns it on again after the solid
    // categories.
    EnableFog(RENDER_FOG_OFF);
    const f32 FarClip = eng_GetScalabilityValue("FarClip", 10000.0f, 2);
    // A far clip of 5000 or more draws the real sky. Below that the colour target is filled with
    // the device's current fog colour, so that fogged geometry fades into a matching background.
    if (FarClip >= 5000.0f)
    {
        s32 Found = 0;
        const s32 Depth = g_ObjMgr.StartTypeLoop(SKYBOX_TYPE);
        // Walks all skyboxes rather than the visible list, so a sky is drawn even when the
        // visibility solve did not pick it. A zero guid ends the loop.
        for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
        {
            object* pObj = g_ObjMgr.LockObject(g);
            if (!pObj)
                continue;
            pObj->Render();
            Found++;
        }
        g_ObjMgr.EndTypeLoop(Depth);
        if (Found)
        {
            // The sky's tasks are sorted and drawn at once, before any other category is
            // collected, so that the rest of the scene goes over them.
            g_RenderTaskMgr.Sort();
            g_RenderTaskMgr.RenderSorted();
        }
    }
    else if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
    {
        // Starts at zero so that a failed read clears to black instead of an undefined colour.
        // Only the colour target is cleared; depth stays as it is.
        u32 Fog = 0;
        pDev->GetRenderState(D3DRS_FOGCOLOR, &Fog);
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET, Fog, 1.0f, 0);
    }
    eng_End();
}

void render_mgr::RenderLights()
{
    if (!eng_Begin("RenderLights"))
        return;
    const s32 Depth = g_ObjMgr.StartTypeLoop(LIGHT_TYPE_ID);
    for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
    {
        object* pObj = g_ObjMgr.LockObject(g);
        if (!pObj)
            continue;
        // One flag bit sorts the lights into two kinds, each with its own switch; both kinds still
        // need RSW_LIGHTS, which SetupRender tests before calling here.
        const bool bKind1 = (pObj->GetFlagsA() & RENDER_LIGHT_KIND_FLAG) != 0;
        if (m_Switch[bKind1 ? RSW_LIGHT_KIND_1 : RSW_LIGHT_KIND_0])
            pObj->Render();
    }
    g_ObjMgr.EndTypeLoop(Depth);
    eng_End();
}

//------------------------------------------------------------------------------
// Fog.

void render_mgr::EnableFog(s32 Mode)
{
    // A frozen view overrides any requested mode, REAPPLY included.
    s32 Requested = m_bFrozenView ? RENDER_FOG_OFF : Mode;
    // These defaults stand when there is no globals object, or when a property is absent or of
    // another kind than expected.
    u32 Colour = 0xFF5A5AAAu;
    f32 Start = 2000.0f, End = 130000.0f;
    qbool bEnabled = TRUE;
    if (object* pGlobals = rmgr_LockGlobals())
    {
        prop_query Q;
        if (pGlobals->GetProperty(&Q, "View\\Fog Color") && Q.Kind == PROP_TYPE_COLOR)
            Colour = Q.Data.Color.Get();
        // The query is renewed before each use so that a failed lookup cannot leave the previous
        // property's kind and data behind.
        Q = prop_query();
        if (pGlobals->GetProperty(&Q, "View\\Fog Start") && Q.Kind == PROP_TYPE_FLOAT)
            Start = Q.Data.Float;
        Q = prop_query();
        if (pGlobals->GetProperty(&Q, "View\\Fog End") && Q.Kind == PROP_TYPE_FLOAT)
            End = Q.Data.Float;
        Q = prop_query();
        if (pGlobals->GetProperty(&Q, "View\\Fog Enabled") && (Q.Kind == PROP_TYPE_BOOL || Q.Kind == PROP_TYPE_INT))
            bEnabled = Q.Kind == PROP_TYPE_BOOL ? Q.Data.Bool : (Q.Data.Int != 0);
    }
    if (const view* pView = eng_GetView(0))
    {
        f32 NearZ, FarZ;
        pView->GetZLimits(&NearZ, &FarZ);
        // Fog must not end before the far plane, nor start beyond 80 percent of its end. With a
        // far plane of 10000, an end of 8000 becomes 10000 and a start of 9000 becomes 8000. The
        // negated comparisons also replace a NaN, which a plain >= would let through.
        if (!(End < FarZ))
            End = FarZ;
        if (!(Start < 0.8f * End))
            Start = 0.8f * End;
    }
    // Special fog ignores the level's "Fog Enabled" property, but m_bFogAllowed turns off both
    // kinds.
    if (!m_bFogAllowed || (!m_bSpecialFog && !bEnabled))
        Requested = RENDER_FOG_OFF;
    // A repeated mode returns without touching the device, so a new colour or range is not picked
    // up by asking for ON again; REAPPLY exists for that. REAPPLY is remembered as itself, so the
    // next ON differs from it and sets the states once more.
    if (Requested == m_FogState)
        return;
    m_FogState = Requested;
    if (Requested == RENDER_FOG_REAPPLY)
        Requested = RENDER_FOG_ON;
    if (m_bSpecialFog)
    {
        // Set after the clamping above, so special fog may end well short of the far plane. The
        // negative start means there is fog at the eye already: with an end of 3000 it is
        // 100/3100, about 3 percent. In chapter 9 the same end gives a range of 900 to 4000.
        Start = -100.0f;
        End = m_SpecialFogEnd;
        if (g_GameState.GetCurrentChapter() == 9)
        {
            Start = 900.0f;
            End = m_SpecialFogEnd + 1000.0f;
        }
    }
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    if (Requested == RENDER_FOG_ON)
    {
        pDev->SetRenderState(D3DRS_FOGENABLE, 1);
        // Linear table fog uses only the start and end distances; the density set below has no
        // effect in this mode.
        pDev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        pDev->SetRenderState(D3DRS_FOGDENSITY, rmgr_FloatBits(1.0f));
        pDev->SetRenderState(D3DRS_FOGCOLOR, Colour);
        pDev->SetRenderState(D3DRS_FOGSTART, rmgr_FloatBits(Start));
        pDev->SetRenderState(D3DRS_FOGEND, rmgr_FloatBits(End));
    }
    else
        pDev->SetRenderState(D3DRS_FOGENABLE, 0);
}

//------------------------------------------------------------------------------
// The collect phase.

void render_mgr::SetupRender()
{
    view* pActive = eng_GetActiveView(0);
    g_RigidRIPoolMgr.BeginFrame();
    g_RigidRIPoolMgr.SanityCheck();
    std::memset(m_Stats, 0, sizeof(m_Stats));
    // The device's fog state is not assumed to have survived since the last frame, so the first
    // EnableFog of this one goes through.
    m_FogState = RENDER_FOG_UNKNOWN;
    eng_End();
    if (pActive)
        g_AudioMgr.SetListener(pActive->GetW2V(), 100.0f, 2500.0f);

    // While frozen, m_VisView keeps the old camera, so the visible set stays put as the live
    // camera moves. The flag also makes EnableFog answer every request with OFF until Render
    // clears it.
    if (m_bFreezeVisibleObjects)
        m_bFrozenView = TRUE;
    else
    {
        // With the visibility calculation off the previous view is kept as well, but unlike the
        // frozen case the occluders are still set up from it.
        if (m_bVisibilityCalc && pActive)
            m_VisView = *pActive;
        g_OccluderMgr.SetView(m_VisView);
        g_OccluderMgr.SetEnabled(TRUE);
    }
    // Every GetVisibleHead and GetVisibleCount below, and those in Render, read the lists filled
    // here, so nothing may walk a category before this call.
    g_ObjMgr.SolveVisibleObjects(m_VisView);

    for (object* p = g_ObjMgr.GetVisibleHead(WEMBLE_TYPE); p; p = obj_mgr::GetNextVisible(p))
        wemble_PreRender(p);
    g_WeatherMgr.PreSceneRender();

    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
    {
        matrix4 I;
        I.Identity();
        // Sets world, view and projection for code that draws straight to the device during the
        // collect phase. Without an active view the last two keep their old values.
        pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&I));
        if (pActive)
        {
            pDev->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(&pActive->GetW2V()));
            pDev->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&pActive->GetV2C()));
        }
    }
    if (object* pGlobals = rmgr_LockGlobals())
    {
        prop_query Q;
        if (pGlobals->GetProperty(&Q, "FogColor") && Q.Kind == PROP_TYPE_COLOR)
            eng_SetBackColor(Q.Data.Color.Get());
    }
    // Both managers must begin their frame before the first category runs, because objects submit
    // tasks from inside their Render calls.
    g_MaterialMgr.BeginFrame();
    g_RenderTaskMgr.BeginFrame();

    if (m_Switch[RSW_SKYBOX] && !wemble_IsHeartbeatOn())
        RenderSkybox();
    if (m_Switch[RSW_CHARACTERS_BLOCK])
    {
        qtimer Timer;
        Timer.Start();
        if (m_Switch[RSW_PLAYER])
            RenderVisibleObjectsOfType(WEMBLE_TYPE, "Wemble Render");
        if (m_Switch[RSW_NPCS])
            RenderCharacters();
        if (m_Switch[RSW_EELS])
            RenderVisibleObjectsOfType(RTYPE_EEL, "Eel Render");
        const f32 Ms = Timer.ReadMs();
        // The statistics table holds s32 values, so the milliseconds are stored as raw float bits.
        // A reader has to copy them back into an f32; printed as an integer they mean nothing.
        std::memcpy(&m_Stats[RSTAT_CHARACTER_MS], &Ms, 4);
    }
    if (m_Switch[RSW_PLAY_SURFACES])
        WalkCategory(PLAY_SURFACE_TYPE, "PlaySurf Render", RSTAT_PLAYSURF_TRIS, RSTAT_PLAYSURF_OBJS);
    if (m_Switch[RSW_RIGID_INSTANCES])
        WalkCategory(RIGID_INSTANCE_TYPE, "RigidInst Render", RSTAT_RIGID_TRIS, RSTAT_RIGID_OBJS);
    struct row
    {
        render_switch Switch;
        s32 Type;
        const char* pTask;
    };
    static const row s_Middle[] = {
        {RSW_PUSH_BOXES, PUSH_BOX_TYPE_ID, "Pushbox Render"},
        {RSW_SAVE_PEDESTALS, SAVE_PEDESTAL_TYPE, "Save Pedestal Render"},
        {RSW_TREASURE_CHESTS, TREASURE_CHEST_TYPE, "TreasureChest Render"},
        {RSW_BOULDER_RUNS, BOULDER_RUN_TYPE, "Boulder Run Render"},
        {RSW_EEL_HOLES, EEL_HOLE_TYPE_ID, "EelHole Render"},
        {RSW_STONES, RTYPE_STONE, "Stone Render"},
        {RSW_PROJECTILES, PROJECTILE_TYPE_ID, "Projectile Render"},
        {RSW_RIGID_INSTANCES, RTYPE_BAT, "Bat Render"},
    };
    // Row order is collection order. A switch may serve more than one row: bats follow the rigid
    // instances' switch.
    for (const row& R : s_Middle)
        if (m_Switch[R.Switch])
            RenderVisibleObjectsOfType(R.Type, R.pTask);
    if (m_Switch[RSW_INTERNALS])
    {
        draw_ClearL2W();
        m_Stats[RSTAT_INTERNAL_OBJS] = RenderVisibleObjectsOfType(INTERNAL_TYPE, "Internal Render");
    }
    if (m_Switch[RSW_PLATFORM_OBJECTS])
    {
        draw_ClearL2W();
        // Platforms add to the internals' count instead of replacing it. When internals are
        // switched off the sum still starts from zero, thanks to the memset at the top.
        m_Stats[RSTAT_INTERNAL_OBJS] += RenderVisibleObjectsOfType(RTYPE_PLATFORM, "Platform Render");
    }
    if (m_Switch[RSW_PLATFORM_MGR])
    {
        draw_ClearL2W();
        m_Stats[RSTAT_INTERNAL_OBJS] += RenderVisibleObjectsOfType(RTYPE_PLATFORM_MGR, "Platform Render");
    }
    static const row s_Late[] = {
        {RSW_PROPS, PROP_TYPE, "Prop Render"},
        {RSW_PICKUPS, PICKUP_TYPE, "Pickup Render"},
        {RSW_SWITCHES, SWITCH_TYPE, "Switch Render"},
        {RSW_BREAKAWAYS, BREAKAWAY_TYPE, "Breakaway Render"},
        {RSW_SLIDERS, SLIDER_TYPE, "Slider Render"},
        {RSW_ROPES, ROPE_TYPE_ID, "Rope Render"},
    };
    for (const row& R : s_Late)
        if (m_Switch[R.Switch])
            RenderVisibleObjectsOfType(R.Type, R.pTask);
    if (m_Switch[RSW_TREE_LEAVES])
        WalkCategory(TREELEAF_CLUSTER_TYPE, "TreeLeaf Render", RSTAT_TREE_TRIS, RSTAT_TREE_OBJS);

    // The skybox turned fog off, so it is asked for again here, before lights, debug shapes and
    // water.
    EnableFog(RENDER_FOG_ON);

    if (m_Switch[RSW_LIGHTS])
        RenderLights();
    if (m_SpatialDebugLevel > 0 && eng_Begin("SpatialDBase"))
    {
        // Level 0 means the display is off, so the database's own levels start at 0 when the
        // setting is 1.
        g_SpatialDBase.Render(m_VisView, m_SpatialDebugLevel - 1, qcolor(0xFFFF0000u), 20);
        eng_End();
    }
    // Only the walks up to the reset below see this flag, which makes RenderVisibleObjectsOfType
    // call RenderDebug. Showing shapes also walks these types when their switches are off; with
    // just the switch on, they draw through the ordinary Render.
    m_bDebugPass = m_bShowShapes;
    if (m_Switch[RSW_AUDIO_EMITTERS] || m_bShowShapes)
        RenderVisibleObjectsOfType(AUDIO_EMITTER_TYPE_ID, "Audio Emitters Render");
    if (m_Switch[RSW_VOLUMES] || m_bShowShapes)
    {
        RenderVisibleObjectsOfType(VOLUME_TYPE_ID, "Volume Render");
        RenderVisibleObjectsOfType(MUSIC_TRIGGER_TYPE_ID, "MusicTrigger Render");
        RenderVisibleObjectsOfType(AMBIENT_AUDIO_TRIGGER_TYPE_ID, "AmbientAudioTrigger Render");
    }
    m_bDebugPass = FALSE;
    static const row s_Debug[] = {
        {RSW_CAMERA_MODIFIERS, CAMERA_MODIFIER_TYPE_ID, "Camera Modifier Render"},
        {RSW_CAMERA, CAMERA_TYPE_ID, "Camera Render"},
        {RSW_CAMERA_INFLUENCES, CAMERA_INFLUENCE_TYPE_ID, "Camera Influence Render"},
        {RSW_WALLS, WALL_TYPE_ID, "Wall Render"},
    };
    for (const row& R : s_Debug)
        if (m_Switch[R.Switch])
            RenderVisibleObjectsOfType(R.Type, R.pTask);
    if (m_Switch[RSW_WATER])
        WalkCategory(WATER_TYPE_ID, "Water Render", RSTAT_WATER_TRIS, RSTAT_WATER_OBJS);
    // Eel holes appear here a second time under a switch that starts off; with both switches on
    // they are collected twice in a frame.
    static const row s_End[] = {
        {RSW_FOG_VOLUMES, FOG_VOLUME_TYPE_ID, "FogVolume Render"},
        {RSW_LOAD_TRIGGERS, LOAD_TRIGGER_TYPE_ID, "Load Trigger Render"},
        {RSW_TRIGGERS, TRIGGER_TYPE_ID, "Trigger Render"},
        {RSW_EEL_HOLES_SECOND, EEL_HOLE_TYPE_ID, "EelHole Render"},
    };
    for (const row& R : s_End)
        if (m_Switch[R.Switch])
            RenderVisibleObjectsOfType(R.Type, R.pTask);
    if (m_Switch[RSW_EELS_DEBUG])
        RenderVisibleObjectsOfType(RTYPE_EEL, "Eel Render");
    if (m_Switch[RSW_WEB_WALLS])
        RenderVisibleObjectsOfType(WEB_WALL_TYPE_ID, "WebWall Render");
    if (m_Switch[RSW_FOG_PLANES])
        RenderVisibleObjectsOfType(FOG_PLANE_TYPE_ID, "FogPlane Render");
}

//------------------------------------------------------------------------------
// The draw phase.

void render_mgr::Render()
{
    // Here and in the blocks below eng_Begin stands last in the condition, so a disabled pass
    // opens no task and eng_End runs only for one that was opened.
    if (m_Switch[RSW_UNSORTED] && eng_Begin("RenderMgrUnsorted"))
    {
        EnableFog(RENDER_FOG_ON);
        g_RenderTaskMgr.RenderUnsorted();
        eng_End();
    }
    if (m_Switch[RSW_NON_MATERIAL] && eng_Begin("RenderMgrNonMaterial"))
    {
        g_RenderTaskMgr.RenderUnsortedNonMaterial();
        eng_End();
    }
    if (m_Switch[RSW_DECALS] && render_GetShadowsEnabled() && eng_Begin("DecalManager Rendering"))
    {
        EnableFog(RENDER_FOG_OFF);
        g_DecalMgr.Render();
        eng_End();
    }
    if (m_Switch[RSW_SWOOSHES])
    {
        // Brings fog back after the decals. It stands outside eng_Begin so that it takes effect
        // even when the swoosh task is refused.
        EnableFog(RENDER_FOG_ON);
        if (eng_Begin("Swooshes"))
        {
            g_SwooshMgr.Render();
            eng_End();
        }
    }
    if (m_Switch[RSW_WATER_SPLASHES])
        g_WaterSplashMgr.Render();
    if (m_Switch[RSW_SORTED] && eng_Begin("RenderMgrSorted"))
    {
        // Sort has to come right before RenderSorted, once all tasks have been submitted. These
        // are drawn after the unsorted passes, so they can blend over what is already there.
        g_RenderTaskMgr.Sort();
        g_RenderTaskMgr.RenderSorted();
        eng_End();
    }
    // The passes that follow include ones that set device states directly, such as the sword glow,
    // so no material is left marked as active across them.
    g_MaterialMgr.ClearActiveMaterial();
    if (m_Switch[RSW_WEATHER])
        g_WeatherMgr.Render();
    if (m_Switch[RSW_SFX_VOLUMES])
        RenderVisibleObjectsOfType(RTYPE_SFX_VOLUME, "Special FX Volumes Render");
    if (m_Switch[RSW_PLAYER])
        for (object* p = g_ObjMgr.GetVisibleHead(WEMBLE_TYPE); p; p = obj_mgr::GetNextVisible(p))
            wemble_PostRender(p);
    if (m_Switch[RSW_SWORD_GLOW])
        RenderGlinderGlow();
    if (m_Switch[RSW_PLACED_EFFECTS])
        RenderVisibleObjectsOfType(FX_OBJECT_TYPE, "FXObject Render");
    // Has no switch of its own; it returns by itself when no pickup is visible.
    RenderSpecialPickupEffects();
    if (m_Switch[RSW_TARGETING])
        RenderWembleTargeting();
    if (m_Switch[RSW_ALL_OCCLUDERS] && eng_Begin("OCCLUDERS"))
    {
        g_OccluderMgr.RenderAllOccluders();
        eng_End();
    }
    if (m_Switch[RSW_USABLE_OCCLUDERS] && eng_Begin("USABLE OCCLUDERS"))
    {
        g_OccluderMgr.RenderUsableOccluders();
        eng_End();
    }
    if (m_bRenderPolyCache && eng_Begin("POLYCACHE"))
    {
        g_PolyCache.Render();
        eng_End();
    }
    // Advances only after the scene is drawn, so code asking through the frame number hook gets
    // one and the same number during SetupRender and the drawing above.
    m_FrameNumber++;
    if (m_bShowObjStats)
        g_ObjMgr.DisplayStats();
    if (m_bShowRscStats)
        g_RscMgr.RenderStats();
    if (m_bShowStats)
        DisplayTriangleStats();
    g_RigidRIPoolMgr.SanityCheck();
    if (m_bShowVisibilityStats)
    {
        // Types and Labels are parallel arrays, so an entry added to one needs its partner in the
        // other. They print on rows 8 to 15, which puts the total on row 16.
        static const s32 Types[8] = {PLAY_SURFACE_TYPE, RIGID_INSTANCE_TYPE, NPC_TYPE_ID,  ROPE_TYPE_ID,
                                     TREELEAF_CLUSTER_TYPE, WATER_TYPE_ID, PICKUP_TYPE, FX_OBJECT_TYPE};
        static const char* const Labels[8] = {"Play     %d", "Rigid    %d", "NPCs     %d", "Rope     %d",
                                              "Leaves   %d", "Water    %d", "Pickup   %d", "FXObject %d"};
        s32 Total = 0;
        for (s32 i = 0; i < 8; i++)
        {
            const s32 n = g_ObjMgr.GetVisibleCount(Types[i]);
            Total += n;
            q_printfxy(0, 8 + i, Labels[i], n);
        }
        q_printfxy(0, 16, "TOTAL    %d", Total);
    }
    if (m_bFreezeVisibleObjects && eng_Begin("FreezeStuff"))
    {
        // Shows the frustum of the frozen camera within the live view. The flag cleared here is
        // set again by the next SetupRender as long as freezing stays on, so fog comes back on its
        // own once it is turned off.
        draw_Frustum(m_VisView, qcolor(0xFFFF0000u), 25000.0f);
        m_bFrozenView = FALSE;
        eng_End();
    }
}

void render_mgr::DisplayTriangleStats()
{
    const s32* S = m_Stats;
    q_printfxy(40, 2, "--- TRIANGLE STATS ---");
    q_printfxy(40, 3, "Total:        %06d", S[RSTAT_TOTAL]);
    q_printfxy(40, 4, "RigidInst:    %06d  %04d", S[RSTAT_RIGID_TRIS], S[RSTAT_RIGID_OBJS]);
    q_printfxy(40, 5, "Playsurface:  %06d  %04d", S[RSTAT_PLAYSURF_TRIS], S[RSTAT_PLAYSURF_OBJS]);
    q_printfxy(40, 6, "NPC:          %06d  %04d", S[RSTAT_NPC_TRIS], S[RSTAT_NPC_OBJS]);
    q_printfxy(40, 7, "Water:        %06d  %04d", S[RSTAT_WATER_TRIS], S[RSTAT_WATER_OBJS]);
    q_printfxy(40, 8, "TreeCluster:  %06d  %04d", S[RSTAT_TREE_TRIS], S[RSTAT_TREE_OBJS]);
    // What remains after the five counted categories, such as the player, props and pickups. With
    // a total of 1000 and categories of 600, 200, 100, 0 and 50, this prints 50.
    q_printfxy(40, 9, "Unaccounted:  %06d",
               S[RSTAT_TOTAL] - S[RSTAT_RIGID_TRIS] - S[RSTAT_PLAYSURF_TRIS] - S[RSTAT_NPC_TRIS] -
                   S[RSTAT_WATER_TRIS] - S[RSTAT_TREE_TRIS]);
    q_printfxy(40, 10, "----------------------");
}
