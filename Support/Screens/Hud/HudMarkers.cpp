// The HUD's 3-D markers: a pool of 77 placed-geometry objects per level used
// as pulsing exclamation marks over usable objects and as target cones whose
// segments show a value; markers not asked for again expire at frame end.
#include "Support/Screens/Hud/hud_local.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "q_context.h"

namespace
{
// Sub-mesh lit by each segment of the two cone geometries.
const s8 s_RedConeSubMeshes[HUD_CONE_SEGMENTS] = {2, 3, 4, 1, 19, 18, 17, 16, 15, 14,
                                                  13, 12, 11, 0, 9, 8, 7, 6, 5, 10};
// Each table holds every sub-mesh number from 0 to 19 once, because the two cone geometries order
// their pieces differently. Segment 3, for example, is sub-mesh 1 on the red cone and 16 on the
// yellow one.
const s8 s_YellowConeSubMeshes[HUD_CONE_SEGMENTS] = {0, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                                     9, 8, 7, 6, 5, 4, 3, 2, 1, 19};

// These index m_hGeoms, so they must stay below HUD_MARKER_GEOMS.
constexpr s32 HUD_GEOM_RED_CONE = 0;
constexpr s32 HUD_GEOM_YELLOW_CONE = 1;
constexpr s32 HUD_GEOM_EXCLAMATION = 3;
const char* const s_HudExclamAnim = "exclam_pulse.anim"; // in "Props", beside the mark's geometry

// Forwards to the global g_Hud, whichever hud object's InitHudRIPool installed the hook.
void hud_MarkerTargetHook(const vector3& Position, f32 Value, s32 bRed, guid Object)
{
    g_Hud.RenderTarget(Position, Value, bRed, Object);
}
} // namespace

s32 hud_GetConeSubMesh(qbool bRed, s32 Segment)
{
    // An out-of-range segment gives -1, which is no sub-mesh, so the tables are never read past
    // their ends.
    if (Segment < 0 || Segment >= HUD_CONE_SEGMENTS)
        return -1;
    return bRed ? s_RedConeSubMeshes[Segment] : s_YellowConeSubMeshes[Segment];
}

//------------------------------------------------------------------ the pool objects' default host

// The placed-geometry object type is reached through this host; until the
// application installs one over it, no pool object exists and the markers
// only keep their bookkeeping.
guid hud_marker_host::CreatePoolObject() { return 0; }
// Both request functions claim a slot only if its pool object exists, so with this answer no slot
// is ever marked.
qbool hud_marker_host::Exists(guid) { return FALSE; }
void hud_marker_host::Destroy(guid) {}
void hud_marker_host::SetHidden(guid, qbool) {}
void hud_marker_host::ShowAllSubMeshes(guid) {}
void hud_marker_host::ShowSubMesh(guid, s32, qbool) {}
void hud_marker_host::ReleaseAnimPlayer(guid) {}
void hud_marker_host::SetGeometry(guid, const rhandle&) {}
void hud_marker_host::PlayAnim(guid, const char*, qbool, f32) {}
// The pulse animation's end: without an animation player every pulse is done at once.
qbool hud_marker_host::IsAnimDone(guid) { return TRUE; }
void hud_marker_host::SetScale(guid, f32) {}
void hud_marker_host::Move(guid, const vector3&) {}
void hud_marker_host::SetRotation(guid, const radian3&) {}
void hud_marker_host::SetAmbient(guid, const qcolor&) {}
void hud_marker_host::SetDoesNotCollide(guid) {}

//------------------------------------------------------------------ pool life cycle

void hud::InitHudRIPool()
{
    qcontext Scope("hud::InitHudRIPool");
    // PoolObject is overwritten without destroying what it held, so KillHudRIPool has to run
    // before the pool is set up again.
    for (hud_marker& M : m_Markers)
    {
        M.Marked = 0;
        M.State = HUDMARK_FREE;
        M.RefreshTime = 0.0f;
        M.PoolObject = m_pMarkerHost->CreatePoolObject();
    }
    static const struct
    {
        s32 Slot;
        const char* pName;
    } s_Geoms[] = {{HUD_GEOM_RED_CONE, "ConeOfPower_red.rgeom"},
                   {HUD_GEOM_YELLOW_CONE, "ConeOfPower_yellow.rgeom"},
                   {HUD_GEOM_EXCLAMATION, "exclam_pulse.rgeom"}};
    for (const auto& G : s_Geoms)
    {
        const qstring Path = g_RscMgr.MakePath(G.pName, "Props");
        // When no path is found the handle is left as it was, and the other geometries are still
        // set.
        if (!Path.IsEmpty())
            g_RscMgr.SetRHandleName(&m_hGeoms[G.Slot], Path);
    }
    render_SetTargetMarkerFn(hud_MarkerTargetHook);
}

void hud::KillHudRIPool()
{
    for (hud_marker& M : m_Markers)
    {
        // The level may already have removed the object, so only one that still exists is
        // destroyed. The slot is reset either way, leaving no stale guid behind.
        if (M.PoolObject && m_pMarkerHost->Exists(M.PoolObject))
            m_pMarkerHost->Destroy(M.PoolObject);
        M = hud_marker();
    }
    for (rhandle& h : m_hGeoms)
        g_RscMgr.ReleaseRHandle(&h);
}

// A linear search by marked object. Free slots hold 0, so searching for 0 would return a free
// slot; both callers turn away a zero guid first.
s32 hud::FindMarker(guid Object) const
{
    for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
        if (m_Markers[i].Marked == Object)
            return i;
    return -1;
}

//------------------------------------------------------------------ requests

s32 hud::AddExclamationMarker(const vector3& Position, guid Object)
{
    // Leaving here also skips the refresh, so marks already looping run out and hide themselves
    // once a cinema or letterbox begins. RenderTarget has no such test, and cones can still be
    // asked for then.
    if (m_bRenderingThumbnail || m_Letterbox > 0.0f || m_pEnv->IsCinemaRunning() || Object == 0)
        return 0;
    const f32 Now = m_pEnv->GetGameTime();
    const s32 Found = FindMarker(Object);
    if (Found >= 0)
    {
        // A repeated request only keeps the mark alive; its position and animation stay as they
        // were first set.
        m_Markers[Found].RefreshTime = Now;
        return 0;
    }
    for (hud_marker& M : m_Markers)
    {
        if (M.Marked != 0 || !m_pMarkerHost->Exists(M.PoolObject))
            continue;
        M.Marked = Object;
        M.RefreshTime = Now;
        M.State = HUDMARK_PLACED;
        hud_marker_host& H = *m_pMarkerHost;
        // The slot may last have served as a cone, which leaves some sub-meshes hidden.
        H.ShowAllSubMeshes(M.PoolObject);
        H.ReleaseAnimPlayer(M.PoolObject);
        H.SetGeometry(M.PoolObject, m_hGeoms[HUD_GEOM_EXCLAMATION]);
        // The first pulse plays once without looping, so that IsAnimDone can report its end and
        // UpdateMarkerStates can move on to the loop.
        H.PlayAnim(M.PoolObject, g_RscMgr.MakePath(s_HudExclamAnim, "Props").Get(), FALSE, 1.0f);
        H.SetScale(M.PoolObject, 1.0f);
        H.Move(M.PoolObject, Position);
        H.SetDoesNotCollide(M.PoolObject);
        H.SetRotation(M.PoolObject, radian3(0, 0, 0));
        H.SetHidden(M.PoolObject, FALSE);
        H.SetAmbient(M.PoolObject, qcolor(228, 228, 228, 255));
        return 0;
    }
    // With no usable slot the request is dropped, and the caller gets the same 0 as on success.
    return 0;
}

void hud::SetupCone(s32 Slot, const vector3& Position, f32 Value, s32 bRed)
{
    const guid Obj = m_Markers[Slot].PoolObject;
    hud_marker_host& H = *m_pMarkerHost;
    // The cast drops the fraction and the loop below includes Shown itself, so a value of 0 still
    // lights segment 0. A value of 0.5 gives 10 and lights segments 0 to 10, eleven in all; 1.0
    // gives 20 and lights all twenty.
    const s32 Shown = s32(Value * f32(HUD_CONE_SEGMENTS));
    H.SetGeometry(Obj, m_hGeoms[bRed ? HUD_GEOM_RED_CONE : HUD_GEOM_YELLOW_CONE]);
    for (s32 j = 0; j < HUD_CONE_SEGMENTS; j++)
        H.ShowSubMesh(Obj, hud_GetConeSubMesh(bRed ? TRUE : FALSE, j), j <= Shown ? TRUE : FALSE);
    H.SetScale(Obj, 1.0f);
    H.Move(Obj, Position);
    H.SetRotation(Obj, radian3(0, 0, 0));
    H.SetHidden(Obj, FALSE);
}

// Must be called again each frame the cone is wanted. Unlike a repeated exclamation request, each
// call rebuilds the cone, so its value, colour and position follow the caller.
void hud::RenderTarget(const vector3& Position, f32 Value, s32 bRed, guid Object)
{
    qcontext Scope("hud::RenderTarget");
    if (m_bRenderingThumbnail || Object == 0)
        return;
    const f32 Now = m_pEnv->GetGameTime();
    const s32 Found = FindMarker(Object);
    if (Found >= 0)
    {
        hud_marker& M = m_Markers[Found];
        M.RefreshTime = Now;
        if (!m_pMarkerHost->Exists(M.PoolObject))
            return;
        m_pMarkerHost->ReleaseAnimPlayer(M.PoolObject);
        SetupCone(Found, Position, Value, bRed);
        return;
    }
    for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
    {
        hud_marker& M = m_Markers[i];
        if (M.Marked != 0 || !m_pMarkerHost->Exists(M.PoolObject))
            continue;
        M.Marked = Object;
        M.RefreshTime = Now;
        M.State = HUDMARK_CONE;
        M.Position = Position;
        SetupCone(i, Position, Value, bRed);
        m_pMarkerHost->SetDoesNotCollide(M.PoolObject);
        return;
    }
}

//------------------------------------------------------------------ per step and frame end

void hud::UpdateMarkers()
{
    const f32 Now = m_pEnv->GetGameTime();
    for (hud_marker& M : m_Markers)
    {
        // A mark refreshed at 10.00 is kept at 10.03 and has expired at 10.07. The limit is longer
        // than one HUD_FRAME_STEP, so a request made every frame does not flicker.
        if (M.Marked == 0 || Now - M.RefreshTime <= HUD_MARKER_EXPIRY)
            continue;
        // Only looping marks and cones react to expiry. A mark still appearing finishes its pulse
        // and reaches the loop first, and one already hiding is not restarted.
        if (M.State == HUDMARK_LOOPING)
            M.State = HUDMARK_START_HIDE;
        else if (M.State == HUDMARK_CONE)
            M.State = HUDMARK_FREE;
    }
}

// Moves each claimed slot on by at most one state per call. An exclamation mark goes from placed
// through appearing, start of loop and looping, then, once UpdateMarkers has expired it, through
// hiding to free.
void hud::UpdateMarkerStates()
{
    // Without an active view the yaw stays 0 and the marks face a fixed direction.
    f32 Yaw = 0.0f;
    if (view* pView = eng_GetActiveView(0))
    {
        f32 Pitch = 0.0f;
        pView->GetPitchYaw(&Pitch, &Yaw);
    }
    hud_marker_host& H = *m_pMarkerHost;
    for (hud_marker& M : m_Markers)
    {
        if (M.Marked == 0 || !H.Exists(M.PoolObject))
            continue;
        const guid Obj = M.PoolObject;
        switch (M.State)
        {
        case HUDMARK_PLACED:
            M.State = HUDMARK_APPEARING;
            break;
        case HUDMARK_APPEARING:
            // Only the yaw is taken from the view, so the mark turns with the camera but stays
            // upright.
            H.SetRotation(Obj, radian3(0, Yaw, 0));
            if (H.IsAnimDone(Obj))
                M.State = HUDMARK_START_LOOP;
            break;
        case HUDMARK_START_LOOP:
            H.PlayAnim(Obj, g_RscMgr.MakePath(s_HudExclamAnim, "Props").Get(), TRUE, 1.0f);
            H.SetScale(Obj, 1.0f);
            M.State = HUDMARK_LOOPING;
            break;
        case HUDMARK_LOOPING:
            H.SetRotation(Obj, radian3(0, Yaw, 0));
            break;
        case HUDMARK_START_HIDE:
            // The pulse is restarted without looping, since hiding waits for the animation to
            // finish.
            H.PlayAnim(Obj, g_RscMgr.MakePath(s_HudExclamAnim, "Props").Get(), FALSE, 1.0f);
            H.SetScale(Obj, 1.0f);
            H.SetAmbient(Obj, qcolor(224, 224, 224, 255));
            M.State = HUDMARK_HIDING;
            break;
        case HUDMARK_HIDING:
            H.SetRotation(Obj, radian3(0, Yaw, 0));
            if (H.IsAnimDone(Obj))
                M.State = HUDMARK_FREE;
            break;
        // Reached only while Marked is still set, that is, one call after the mark or cone ended.
        // Clearing Marked is what returns the slot to the pool, so the object is hidden first.
        case HUDMARK_FREE:
            H.SetHidden(Obj, TRUE);
            M.RefreshTime = 0.0f;
            M.Marked = 0;
            break;
        // Cones rest here: RenderTarget sets them up, and they need no work until they expire.
        default:
            break;
        }
    }
}
