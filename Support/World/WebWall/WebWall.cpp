// Web walls: the sheet's grid on a spring mesh, disturbance, the cut with
// its release schedule, blocking until cut, level data, properties and the
// quad drawing in three blend modes.
#include "Support/World/WebWall/WebWall.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Counts live webs; the destructor that brings it to zero frees the shared blend name list.
s32 s_WebLive = 0;
qarray<qstring>* s_pBlendNames = nullptr;
web_sound_fn s_WebSoundObserver = nullptr;
const char* const s_BlendText[3] = {"Replace", "Blend", "Add"};

// Built on first use. The order of the names must follow the WEB_BLEND values, because the
// property exchanges the mode as a number.
const qarray<qstring>& web_BlendNames()
{
    if (!s_pBlendNames)
    {
        s_pBlendNames = new qarray<qstring>;
        for (const char* p : s_BlendText)
            s_pBlendNames->Append(qstring(p));
    }
    return *s_pBlendNames;
}

// Returns a pointer into the given string, just past its last slash of either kind:
// "FX/WebWall1.qbmp" gives "WebWall1.qbmp". Null gives an empty string.
const char* web_FileOf(const char* pName)
{
    if (!pName)
        return "";
    const char* p = pName;
    for (const char* q = pName; *q; q++)
        if (*q == '/' || *q == '\\')
            p = q + 1;
    return p;
}

s32 web_Cap(s32 v, s32 Lo) { return v < Lo ? Lo : (v > WEB_WALL_MAX_CELLS ? WEB_WALL_MAX_CELLS : v); }
} // namespace

void web_SetSoundObserver(web_sound_fn Fn) { s_WebSoundObserver = Fn; }

// The fraction is dropped before the lower limits apply: 10 by 7 at density 0.5 gives 5 by 3, and
// 4 by 4 at 0.5 gives 3 by 2. Three across leaves an inner column for a cut, and two down keeps
// the row spacing from dividing by zero.
void web_wall::CellsFor(s32 InitWidth, s32 InitHeight, f32 Density, s32* pW, s32* pH)
{
    // Products beyond the cap (or not finite) are cut before they become integers.
    f32 w = Density * static_cast<f32>(InitWidth), h = Density * static_cast<f32>(InitHeight);
    w = (w > WEB_WALL_MAX_CELLS || !std::isfinite(w)) ? WEB_WALL_MAX_CELLS : w;
    h = (h > WEB_WALL_MAX_CELLS || !std::isfinite(h)) ? WEB_WALL_MAX_CELLS : h;
    *pW = web_Cap(static_cast<s32>(w), 3);
    *pH = web_Cap(static_cast<s32>(h), 2);
}

web_wall::web_wall()
    : m_InitWidth(4), m_InitHeight(4), m_UTile(1.0f), m_VTile(1.0f), m_FreezeDist(1000.0f), m_SleepTime(8.0f),
      m_CollScale(1.0f), m_bGlinderBreak(TRUE), m_bStickBreak(FALSE), m_bStoneBreak(FALSE), m_bAnyPainBreak(FALSE),
      m_MinimumColor(0, 0, 0, 255), m_W(4), m_H(4), m_BlendMode(WEB_BLEND_BLEND), m_pCache(nullptr),
      m_bBroken(FALSE), m_CutColumn(1), m_pTopPinFlags(nullptr), m_pTieFlags(nullptr), m_Fade(255), m_Push(0.0f),
      m_bFrozen(FALSE), m_SleepLeft(5.0f), m_pColors(nullptr), m_nColors(0), m_bCommonTexture(TRUE)
{
    s_WebLive++;
    m_SpatialClass = 0;
    // OnImport clears this flag once more after the base class has read its data.
    m_Flags &= static_cast<u16>(~WALL_OCCLUDER);
    m_Mesh.SetGravity(vector3(0, 0, 0));
    m_WebRI.m_Flags |= 0x01;
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hTexture, g_RscMgr.MakePath("WebWall1.qbmp", "FX").Get());
}

web_wall::~web_wall()
{
    Kill();
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hTexture, nullptr);
    // The last web to go takes the name list with it; the null lets web_BlendNames build it anew
    // if another web appears.
    if (--s_WebLive == 0)
    {
        delete s_pBlendNames;
        s_pBlendNames = nullptr;
    }
}

// Keeps the mode within 0..2, which RenderCustom relies on when it indexes its three draw flag
// sets.
void web_wall::SetBlendMode(s32 Mode)
{
    // A mode below 0 can come only from data; it draws as "Blend".
    m_BlendMode = Mode < 0 ? WEB_BLEND_BLEND : (Mode > 2 ? 2 : Mode);
}

vector3 web_wall::GetNormal() const
{
    matrix4 R;
    R.Setup(m_Orientation);
    return R.RotateVector(vector3(0, 0, 1));
}

void web_wall::FreeArrays()
{
    // The release schedule writes into these arrays: drop its entries first.
    for (s32 i = 0; m_pTopPinFlags && i <= m_W; i++)
        g_ModifierMgr.RemoveModifiersOf(&m_pTopPinFlags[i]);
    for (s32 i = 0; m_pTieFlags && i < m_H; i++)
        g_ModifierMgr.RemoveModifiersOf(&m_pTieFlags[i]);
    // The fade and push are members and outlive the arrays, so their entries need dropping too;
    // otherwise an old cut would go on fading a freshly built sheet.
    g_ModifierMgr.RemoveModifiersOf(&m_Fade);
    g_ModifierMgr.RemoveModifiersOf(&m_Push);
    delete[] m_pCache;
    delete[] m_pTopPinFlags;
    delete[] m_pTieFlags;
    delete[] m_pColors;
    // A null cache marks the web as not built: Cut, Disturb and RenderCustom test it before
    // touching the mesh or arrays.
    m_pCache = nullptr;
    m_pTopPinFlags = nullptr;
    m_pTieFlags = nullptr;
    m_pColors = nullptr;
    m_nColors = 0;
}

void web_wall::Kill()
{
    m_Mesh.Kill();
    FreeArrays();
}

// Lays the grid out afresh from m_Corners at full opacity, discarding sway, tears and vertex
// colours. It leaves m_bBroken as it is, so callers deal with that flag themselves.
void web_wall::Build()
{
    Kill();
    Wake();
    m_Fade = 255;
    const s32 W = m_W, H = m_H;
    const vector3 TL = m_Corners[2], BL = m_Corners[0], TR = m_Corners[6], BR = m_Corners[4];
    // One column more than the sheet shows. Points 0 to W*H-1 are the grid, row by row from the
    // top; the last H are spares that Cut fills with a copy of the torn column. A 4 by 4 web has
    // 20 points, 16 to 19 being spare.
    const s32 nPoints = (W + 1) * H;
    m_pCache = new vector3[nPoints];
    for (s32 i = 0; i < nPoints; i++)
        m_pCache[i] = vector3(0, 0, 0);
    m_pTopPinFlags = new s32[W + 1]();
    m_pTieFlags = new s32[H]();
    m_pColors = new qcolor[nPoints];
    m_nColors = nPoints;
    for (s32 i = 0; i < nPoints; i++)
        m_pColors[i] = qcolor(128, 128, 128, 255);
    // The constraint slots lie in four runs: H*(W-1) links across, (H-1)*W links down, H-1 links
    // down the spare column, and H ties across the tear. For 4 by 4 that is 12 + 12 + 3 + 4 = 31.
    // Cut and OnAdvanceLogic compute slots from this layout, so a change here must be made there
    // too.
    m_Mesh.Init(nPoints, (H - 1) * W - 1 + (W + 1) * H);
    for (s32 r = 0; r < H; r++)
    {
        const f32 t = static_cast<f32>(r) / static_cast<f32>(H - 1);
        const vector3 L = TL + (BL - TL) * t, R = TR + (BR - TR) * t;
        // The top and bottom rows hold the sheet in place; everything between them hangs on the
        // links.
        const u32 Flags = (r == 0 || r == H - 1) ? u32(SPRING_POINT_PINNED) : 0u;
        for (s32 c = 0; c < W; c++)
        {
            vector3 P = L + (R - L) * (static_cast<f32>(c) / static_cast<f32>(W - 1));
            // The random offset comes before the rest lengths are measured below, so the links
            // start at rest on the uneven sheet instead of pulling it flat.
            P.z += q_frand(-5.0f, 5.0f);
            m_Mesh.SetPoint(r * W + c, P, Flags);
        }
    }
    vector3 A, B;
    for (s32 r = 0; r < H; r++)
        for (s32 c = 0; c < W - 1; c++)
        {
            const f32 Rest = (m_Mesh.GetPointPosition(A, r * W + c) - m_Mesh.GetPointPosition(B, r * W + c + 1)).Length();
            m_Mesh.SetConstraint(r * (W - 1) + c, r * W + c, r * W + c + 1, Rest, Rest + 10.0f, 1);
        }
    for (s32 r = 0; r < H - 1; r++)
        for (s32 c = 0; c < W; c++)
        {
            const f32 Rest =
                (m_Mesh.GetPointPosition(A, r * W + c) - m_Mesh.GetPointPosition(B, (r + 1) * W + c)).Length();
            // Links down start after all the links across: in a 4 by 4 web the one from point 5 to
            // point 9 has r = 1 and c = 1, hence slot 12 + 4 + 1 = 17.
            m_Mesh.SetConstraint(H * (W - 1) + r * W + c, r * W + c, (r + 1) * W + c, Rest, Rest + 10.0f, 1);
        }
}

void web_wall::OnInit()
{
    object::OnInit();
    Setup(vector3(100, 100, 1), vector3(0, 0, 0), radian3(0, 0, 0), FALSE, TRUE, FALSE, FALSE, FALSE, FALSE);
    Build();
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

void web_wall::OnObjectActivate()
{
    object::OnObjectActivate();
    Build();
    // Build has just set the fade to 255, so a web that was already broken must be hidden again
    // afterwards.
    if (m_bBroken)
        m_Fade = 0;
}

void web_wall::OnObjectDeactivate()
{
    object::OnObjectDeactivate();
    // The mesh exists only while the object is active. A cut in progress is not resumed: on the
    // next activation the web is simply gone.
    Kill();
}

//------------------------------------------------------------------------------
// Step, disturbance, cuts.

void web_wall::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("web_wall::OnAdvanceLogic");
    // A fully faded web, or one without a mesh, needs no simulation.
    if (m_Fade == 0 || m_Mesh.GetPointCount() == 0)
        return;
    // The timer runs down even while the web is frozen by distance, so a web approached late may
    // already be asleep until something wakes it.
    if (m_SleepLeft > 0.0f)
        m_SleepLeft -= dt;
    view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    // Only the first active view counts; with no view the web is never frozen.
    m_bFrozen = (pView && (pView->GetPosition() - m_Position).Length() > m_FreezeDist) ? TRUE : FALSE;
    // A whole web moves only when near and awake. A broken one ignores both conditions, so its
    // halves keep falling until the fade reaches zero.
    if ((!m_bFrozen && m_SleepLeft > 0.0f) || m_bBroken)
    {
        const vector3 Gravity(0, -98.1f, 0);
        if (!m_bBroken)
            m_Mesh.SetGravity(Gravity);
        else
        {
            // m_Push starts at -500 on a cut and its modifier brings it back to 0, so the shove
            // against the normal wears off and gravity remains.
            m_Mesh.SetGravity(GetNormal() * m_Push + Gravity);
            // The modifiers write into the flag arrays, not into the mesh, so the flags are copied
            // over before each step. A flag that has become 0 unpins its point.
            for (s32 c = 0; c < m_W; c++)
                m_Mesh.SetPointFlags(c, static_cast<u32>(m_pTopPinFlags[c]));
            // The top point of the spare column is not next to the top row in the mesh, so it uses
            // the extra last entry of the flag array.
            m_Mesh.SetPointFlags(m_W * m_H, static_cast<u32>(m_pTopPinFlags[m_W]));
            // These are the last H constraint slots, one tie per row between the torn column and
            // its copy.
            for (s32 r = 0; r < m_H; r++)
                m_Mesh.SetConstraintActive((2 * m_H - 1) * m_W - 1 + r, m_pTieFlags[r]);
        }
        m_Mesh.Advance(dt, 1);
    }
}

// Wakes the web and pushes nearby grid points away from the given position. The cache serves as
// scratch space for the current positions, and spare points are left alone.
void web_wall::Disturb(const vector3& Centre)
{
    Wake();
    if (!m_pCache)
        return;
    matrix4 R;
    R.Setup(m_Orientation);
    const vector3 Back = R.RotateVector(vector3(0, 0, -1));
    // Side is 1 when the centre lies on the sheet's local -Z side, which makes D point toward +Z,
    // away from whatever touched it.
    const f32 Side = (Centre - m_Position).Dot(Back) >= 0.0f ? 1.0f : -1.0f;
    const vector3 D = R.RotateVector(vector3(0, 0, Side));
    const f32 s = g_ObjMgr.GetStepDuration();
    for (s32 i = 0; i < m_W * m_H; i++)
    {
        m_Mesh.GetPointPosition(m_pCache[i], i);
        const f32 d = (Centre - m_pCache[i]).Length();
        // The step duration makes the shift a speed rather than a jump per call. At 40 units, with
        // a 0.05 second step and a scale of 1, a point moves 40 * 0.01 * 50 * 0.05 = 1 unit.
        if (d < 100.0f)
            m_Mesh.MovePoint(i, m_pCache[i] + D * (d * 0.01f * 50.0f * s * m_CollScale), FALSE);
    }
}

// Returns TRUE only when the hit is of a cutting kind; a hit that merely sways the web returns
// FALSE, as does one without a position or out of reach.
qbool web_wall::OnPain(guid, const vector3* pPosition, f32 Radius, f32, f32, s32, s32 PainType, s32)
{
    if (!pPosition)
        return FALSE;
    // The absolute plane equation gives the distance of the hit from the wall's plane, to be
    // compared with the hit's radius.
    if (std::fabs(m_PlaneNormal.Dot(*pPosition) + m_PlaneD) > Radius)
        return FALSE;
    // Each break flag covers a pair of pain types, while m_bAnyPainBreak accepts every type,
    // including those outside 1 to 6.
    const bool bCut = ((PainType == 1 || PainType == 4) && m_bGlinderBreak) ||
                      ((PainType == 2 || PainType == 5) && m_bStickBreak) ||
                      ((PainType == 3 || PainType == 6) && m_bStoneBreak) || m_bAnyPainBreak;
    if (bCut)
    {
        Cut(*pPosition);
        return TRUE;
    }
    Disturb(*pPosition);
    return FALSE;
}

void web_wall::CheckCollision()
{
    if (m_bBroken)
        return;
    // A cylinder query made on behalf of an object sways the web around that object. This happens
    // before the base class tests for blocking, so passing close by is enough.
    if (g_CollisionMgr.m_Kind == COLLISION_KIND_CYLINDER && g_CollisionMgr.m_QueryGuid)
    {
        object* pQuerier = g_ObjMgr.LockObject(g_CollisionMgr.m_QueryGuid);
        if (pQuerier)
            Disturb(pQuerier->GetPosition());
    }
    wall::CheckCollision();
}

void web_wall::GatherTriangles()
{
    if (!m_bBroken)
        wall::GatherTriangles();
}

// Removes the web at once, with no sound, message, tear or fade, unlike Cut.
void web_wall::Break()
{
    m_bBroken = TRUE;
    m_Fade = 0;
    // The broken flag must be set first: from then on GatherTriangles supplies nothing, so cells
    // gathered again after this call no longer hold the web.
    g_PolyCache.InvalidateCells(m_WorldBBox, GetGuid());
}

// Splits the sheet along one column by giving the right half its own copy of that column, ties the
// two together, then schedules the release of ties and pins. A broken or unbuilt web is left
// untouched, so the spare slots are filled once per build.
void web_wall::Cut(const vector3& Position)
{
    if (m_bBroken || !m_pCache || m_Mesh.GetPointCount() == 0)
        return;
    const s32 W = m_W, H = m_H;
    if (s_WebSoundObserver)
        s_WebSoundObserver("GlinderCutWeb");
    g_AudioMgr.Play("GlinderCutWeb");
    if (g_pGlobals)
    {
        obj_message M;
        M.type = MSG_WEB_CUT;
        M.guid = GetGuid();
        // The message carries this web's guid, so the globals object can tell which web was cut.
        g_ObjMgr.SendMessage(g_pGlobals->GetGuid(), &M);
    }
    Wake();
    s32 Nearest = 0;
    f32 Best = 0.0f;
    for (s32 i = 0; i < W * H; i++)
    {
        m_Mesh.GetPointPosition(m_pCache[i], i);
        const f32 d = (m_pCache[i] - Position).LengthSquared();
        // The first point seeds the search, and the strict comparison keeps the lowest index among
        // equals. Squared lengths suffice for comparing.
        if (i == 0 || d < Best)
        {
            Best = d;
            Nearest = i;
        }
    }
    // Points are numbered row by row: with W = 4, point 14 is row 3, column 2.
    const s32 r0 = Nearest / W, c0 = Nearest % W;
    // The tear needs a link on either side, so an edge column is moved inward: with W = 4, column
    // 0 becomes 1 and column 3 becomes 2.
    const s32 k = c0 < 1 ? 1 : (c0 > W - 2 ? W - 2 : c0);
    m_CutColumn = k;
    m_bBroken = TRUE;
    g_PolyCache.InvalidateCells(m_WorldBBox, GetGuid());
    for (s32 r = 0; r < H; r++)
    {
        // The left half keeps the original column and the right half receives the copy; colours
        // are copied as well, since drawing looks them up by point index.
        m_Mesh.CopyPoint(r * W + k, W * H + r);
        m_pColors[W * H + r] = m_pColors[r * W + k];
    }
    f32 Rest, Sec;
    for (s32 r = 0; r < H; r++)
    {
        const s32 Right = r * (W - 1) + k, Left = r * (W - 1) + k - 1;
        // Moves the left end of the link that ran from column k to k + 1 onto the copy. Without
        // this the right half would stay attached to the left one.
        m_Mesh.SetConstraintPoints(Right, W * H + r, r * W + k + 1);
        for (s32 Link : {Right, Left})
        {
            m_Mesh.GetConstraintLength(Link, &Rest, &Sec);
            // Shorter links beside the tear draw both edges back and open the gap. A link with
            // lengths 30 and 40 becomes 6 and 30.
            m_Mesh.SetConstraintLength(Link, Rest * 0.2f, Sec * 0.75f);
        }
    }
    for (s32 r = 0; r < H - 1; r++)
    {
        m_Mesh.GetConstraintLength(H * (W - 1) + r * W + k, &Rest, &Sec);
        // The copied column gets its own vertical links, with the lengths of the originals. They
        // go into the slots after the grid's links: 24 to 26 for a 4 by 4 web.
        m_Mesh.SetConstraint(2 * H * W - H - W + r, W * H + r, W * H + r + 1, Rest, Sec, 1);
    }
    for (s32 r = 0; r < H; r++)
        m_Mesh.SetConstraint((2 * H - 1) * W - 1 + r, r * W + k, W * H + r, 0.0f, 0.0f, 1);
    for (s32 i = 0; i < W; i++)
    {
        m_Mesh.GetConstraintLength(i, &Rest, &Sec);
        m_Mesh.SetConstraintLength(i, Rest * 0.5f, Sec * 0.5f);
    }
    // Everything starts pinned and tied. These values must be in place before the modifiers below
    // take them to 0.
    for (s32 i = 0; i <= W; i++)
        m_pTopPinFlags[i] = SPRING_POINT_PINNED;
    for (s32 r = 0; r < H; r++)
        m_pTieFlags[r] = 1;

    const u32 Lo = static_cast<u32>(GetGuid()), Hi = static_cast<u32>(GetGuid() >> 32);
    // The tear needs 0.1 seconds per row to climb from the hit to the top, so no top pin is due
    // before this time.
    const f32 Base = 0.1f * static_cast<f32>(r0);
    for (s32 r = 0; r < H; r++)
        g_ModifierMgr.AddModifierS32(&m_pTieFlags[r], 0, 0.1f * static_cast<f32>(std::abs(r0 - r)), 0, Lo, Hi);
    // The inner top pins follow from the cut column outward, 0.1 seconds per column. The two
    // corners are left out here because they get later, random times.
    for (s32 c = 1; c <= W - 2; c++)
        g_ModifierMgr.AddModifierS32(&m_pTopPinFlags[c], 0, Base + 0.1f * static_cast<f32>(std::abs(k - c)), 0, Lo,
                                     Hi);
    // The copy's top point is released together with the original at column k, which has distance
    // 0 and so the same time.
    g_ModifierMgr.AddModifierS32(&m_pTopPinFlags[W], 0, Base, 0, Lo, Hi);
    const f32 m = 0.1f * static_cast<f32>(k) + Base;
    // The corners hold on longer, so each half swings from its corner before dropping. With W = 8,
    // k = 3 and a hit in row 2, Base is 0.2 and m is 0.5, which puts the left corner between 1.0
    // and 2.0 seconds; for the right one n is 0.8, giving 1.3 to 2.3.
    g_ModifierMgr.AddModifierS32(&m_pTopPinFlags[0], 0, q_frand(m + 0.5f, m + 1.5f), 0, Lo, Hi);
    const f32 n = 0.1f * static_cast<f32>(W + 1 - k) + Base;
    g_ModifierMgr.AddModifierS32(&m_pTopPinFlags[W - 1], 0, q_frand(n + 0.5f, n + 1.5f), 0, Lo, Hi);
    // Once this reaches 0, both OnAdvanceLogic and RenderCustom return early, which ends the cut.
    g_ModifierMgr.AddModifierU8(&m_Fade, 0, Base + 3.0f, 1, Lo, Hi);
    m_Push = -500.0f;
    // Uses the same time as the fade, so the push is spent just as the web disappears.
    g_ModifierMgr.AddModifierF32(&m_Push, 0.0f, Base + 3.0f, 1, Lo, Hi);
}

//------------------------------------------------------------------------------
// Level data and properties.

void web_wall::OnImport(bin_in& In)
{
    qcontext Scope("web_wall::OnImport");
    s32 v = 0;
    // Must be read before the texture, because it decides whether the name below is looked up in
    // the FX folder or taken as it stands.
    if (In.GetS32("CommonTexture", v))
        m_bCommonTexture = v ? TRUE : FALSE;
    char Name[128];
    if (In.GetString("Texture", Name, sizeof(Name)) && g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hTexture, m_bCommonTexture ? g_RscMgr.MakePath(Name, "FX").Get() : Name);
    if (In.GetS32("BlendMode", v))
        SetBlendMode(v);
    In.GetS32("Width", m_InitWidth);
    In.GetS32("Height", m_InitHeight);
    // The level's own width and height stay in the Init fields; the grid uses the counts scaled by
    // the current web density.
    CellsFor(m_InitWidth, m_InitHeight, render_GetWebDensity(), &m_W, &m_H);
    In.GetF32("UTile", m_UTile);
    In.GetF32("VTile", m_VTile);
    In.GetF32("FreezeDist", m_FreezeDist);
    In.GetF32("SleepTime", m_SleepTime);
    In.GetF32("CollScale", m_CollScale);
    const struct
    {
        const char* pKey;
        qbool* pField;
    } Bools[] = {{"GlinderBreak", &m_bGlinderBreak},
                 {"StickBreak", &m_bStickBreak},
                 {"StoneBreak", &m_bStoneBreak},
                 {"AnyPainBreak", &m_bAnyPainBreak}};
    // A key that is absent leaves its flag at the present value.
    for (const auto& B : Bools)
        if (In.GetS32(B.pKey, v))
            *B.pField = v ? TRUE : FALSE;
    wall::OnImport(In);
    // Done after the base import so that whatever it did to this flag does not last.
    m_Flags &= static_cast<u16>(~WALL_OCCLUDER);
    // Must come before the colour table: it allocates m_pColors for the grid and fills it with
    // grey, which stays wherever the data has no colour.
    Build();
    if (In.ReadHeader())
    {
        const s32 Count = In.GetHeaderValue();
        for (s32 k = 0; k < Count; k++)
        {
            if (!In.ReadFields())
            {
                q_DebugMsg("web_wall::OnImport: '%s' colour table ends at record %d of %d\n", GetName(), k, Count);
                break;
            }
            qcolor C;
            // Every record is read, but only those for visible grid points are stored. A table may
            // be longer than the grid, as the density can change its size and exports include the
            // spare column.
            if (k < m_W * m_H && In.GetColor("Color", C))
                m_pColors[k] = C;
        }
    }
    UpdateGeometry();
}

void web_wall::OnExport(bin_out& Out)
{
    const char* pTex = g_RscMgr.IsInitialised() ? g_RscMgr.GetRHandleName(&m_hTexture) : nullptr;
    Out.AddBool("CommonTexture", m_bCommonTexture);
    // Only the file name is written; for a common texture OnImport puts the FX folder back.
    Out.AddString("Texture", web_FileOf(pTex));
    Out.AddS32("BlendMode", m_BlendMode);
    Out.AddS32("Width", m_W);
    Out.AddS32("Height", m_H);
    Out.AddF32("UTile", m_UTile);
    Out.AddF32("VTile", m_VTile);
    Out.AddF32("FreezeDist", m_FreezeDist);
    Out.AddF32("SleepTime", m_SleepTime);
    Out.AddF32("CollScale", m_CollScale);
    Out.AddBool("GlinderBreak", m_bGlinderBreak);
    Out.AddBool("StickBreak", m_bStickBreak);
    Out.AddBool("StoneBreak", m_bStoneBreak);
    Out.AddBool("AnyPainBreak", m_bAnyPainBreak);
    wall::OnExport(Out);
    Out.AddEndLine();
    // The count covers the spare column too: a 4 by 4 web writes 20 colours, of which an import at
    // the same size keeps 16.
    Out.AddHeader("VertColors", m_nColors);
    for (s32 i = 0; i < m_nColors; i++)
    {
        Out.AddColor("Color", m_pColors[i]);
        Out.AddEndLine();
    }
}

void web_wall::EnumerateProperties(prop_enum& List)
{
    qcontext Scope("web_wall::EnumerateProperties");
    wall::EnumerateProperties(List);
    List.AddResource("Texture Resource", PROP_RESOURCE_TEXTURE, 1, 0x02);
    List.AddEnum("Blend Mode", web_BlendNames(), 0x02);
    List.AddColor("Minimum Color", 0x02);
    // These names are matched as text in SetProperty and GetProperty, so renaming one means
    // changing it in all three places.
    for (const char* p : {"Breakable by Glinder", "Breakable by Stick", "Breakable by Stone", "Breakable by any pain"})
        List.AddBool(p, 0x02);
    List.AddInt("# Cells Wide", 0x02, 0, -1);
    List.AddInt("# Cells High", 0x02, 0, -1);
    List.AddInt("Init Width", 0x04, 0, -1);
    List.AddInt("Init Height", 0x04, 0, -1);
    for (const char* p : {"Texture U Tile Amt", "Texture V Tile Amt", "Freeze Distance (cm)", "Sleep Time (sec)",
                          "Collision Response Scale"})
        List.AddFloat(p, 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Broken", 0x38);
}

qbool web_wall::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    // Compares just the 13 letters of the prefix, so longer names that start with it also reach
    // ApplyColor, which receives the full name.
    if (q_strncmp(pName, "Minimum Color", 13) == 0)
        return prop_query::ApplyColor(pName, Q, "Minimum Color", &m_MinimumColor);
    const struct
    {
        const char* pName;
        qbool* pField;
    } Bools[] = {{"Breakable by Glinder", &m_bGlinderBreak},
                 {"Breakable by Stick", &m_bStickBreak},
                 {"Breakable by Stone", &m_bStoneBreak},
                 {"Breakable by any pain", &m_bAnyPainBreak}};
    for (const auto& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_BOOL)
                return FALSE;
            *B.pField = Q.Data.Bool;
            return TRUE;
        }
    if (q_strcmp(pName, "Texture Resource") == 0)
    {
        if (Q.Kind != PROP_TYPE_STRING && Q.Kind != PROP_TYPE_RESOURCE)
            return FALSE;
        if (!g_RscMgr.IsInitialised())
            return TRUE;
        // Empty text returns the web to its default texture and marks it as common; other text is
        // used as a full name.
        if (Q.Data.Text[0])
        {
            g_RscMgr.SetRHandleName(&m_hTexture, Q.Data.Text);
            m_bCommonTexture = FALSE;
        }
        else
        {
            g_RscMgr.SetRHandleName(&m_hTexture, g_RscMgr.MakePath("WebWall1.qbmp", "FX").Get());
            m_bCommonTexture = TRUE;
        }
        return TRUE;
    }
    if (q_strcmp(pName, "Blend Mode") == 0)
    {
        if (Q.Kind != PROP_TYPE_ENUM && Q.Kind != PROP_TYPE_INT)
            return FALSE;
        SetBlendMode(Q.Data.Int);
        return TRUE;
    }
    bool bRebuild = false;
    if (q_strcmp(pName, "Scale\\X") == 0 || q_strcmp(pName, "Scale\\Y") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        (pName[6] == 'X' ? m_Size.x : m_Size.y) = Q.Data.Float;
        // The geometry is brought up to date first because Build places the grid between
        // m_Corners.
        UpdateGeometry();
        Build();
        return TRUE;
    }
    // Accepted without effect, so the sheet's thickness stays as it is.
    if (q_strcmp(pName, "Scale\\Z") == 0)
        return TRUE;
    if (q_strcmp(pName, "# Cells Wide") == 0 || q_strcmp(pName, "# Cells High") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        const bool bWide = pName[8] == 'W';
        // Limited before the comparison, so asking for 100 on a web already at 64 does not count
        // as a change.
        const s32 New = web_Cap(Q.Data.Int, bWide ? 3 : 2);
        s32& Field = bWide ? m_W : m_H;
        if (New != Field)
        {
            Field = New;
            bRebuild = true;
        }
    }
    struct web_float_prop
    {
        const char* pName;
        f32* pField;
        f32 Min;
        bool bRebuild;
    };
    // Values below the minimum are raised to it: a sleep time of 0 becomes 0.1. Tiling may be
    // negative. The collision scale needs no rebuild because Disturb reads it at each call.
    const web_float_prop Floats[] = {{"Texture U Tile Amt", &m_UTile, -PROP_FLOAT_MAX, true},
                                     {"Texture V Tile Amt", &m_VTile, -PROP_FLOAT_MAX, true},
                                     {"Sleep Time (sec)", &m_SleepTime, 0.1f, true},
                                     {"Freeze Distance (cm)", &m_FreezeDist, 1.0f, true},
                                     {"Collision Response Scale", &m_CollScale, 0.0f, false}};
    for (const web_float_prop& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            *F.pField = Q.Data.Float < F.Min ? F.Min : Q.Data.Float;
            bRebuild |= F.bRebuild;
        }
    if (q_strcmp(pName, "Broken") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        if (Q.Data.Bool)
        {
            Break();
            return TRUE;
        }
        // Mending clears the flag and lets Build below restore the pins, links and opacity that
        // the cut changed.
        m_bBroken = FALSE;
        m_Fade = 255;
        bRebuild = true;
    }
    // The grid is kept in world positions, so moving or turning the wall calls for a new one.
    for (const char* p : {"Rotation\\X", "Rotation\\Z", "Rotation\\Y", "Rotation", "WorldBBox", "Position\\X",
                          "Position\\Y", "Position\\Z", "Position"})
        if (q_stricmp(pName, p) == 0)
            bRebuild = true;
    // The base class must store the new value before the rebuild below, or the grid would be laid
    // out from the old placement.
    const qbool bWall = wall::SetProperty(pName, Q);
    if (bRebuild)
    {
        UpdateGeometry();
        Build();
        return TRUE;
    }
    return bWall;
}

qbool web_wall::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strncmp(pName, "Minimum Color", 13) == 0)
        return prop_query::AnswerColor(pName, *pOut, "Minimum Color", m_MinimumColor);
    const struct
    {
        const char* pName;
        qbool Value;
    } Bools[] = {{"Breakable by Glinder", m_bGlinderBreak},
                 {"Breakable by Stick", m_bStickBreak},
                 {"Breakable by Stone", m_bStoneBreak},
                 {"Breakable by any pain", m_bAnyPainBreak},
                 {"Broken", m_bBroken}};
    for (const auto& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            pOut->SetBool(B.Value);
            return TRUE;
        }
    if (q_stricmp(pName, "Texture Resource") == 0)
    {
        // A common texture is reported as empty text, which SetProperty in turn takes as a request
        // for the default.
        const char* p = (!m_bCommonTexture && g_RscMgr.IsInitialised()) ? g_RscMgr.GetRHandleName(&m_hTexture) : nullptr;
        pOut->SetText(PROP_TYPE_RESOURCE, p ? p : "");
        return TRUE;
    }
    if (q_strcmp(pName, "Blend Mode") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_BlendMode;
        return TRUE;
    }
    const struct
    {
        const char* pName;
        s32 Value;
    } Ints[] = {{"# Cells Wide", m_W}, {"# Cells High", m_H}, {"Init Width", m_InitWidth}, {"Init Height", m_InitHeight}};
    for (const auto& I : Ints)
        if (q_strcmp(pName, I.pName) == 0)
        {
            pOut->SetInt(I.Value);
            return TRUE;
        }
    const struct
    {
        const char* pName;
        f32 Value;
    } Floats[] = {{"Texture U Tile Amt", m_UTile},
                  {"Texture V Tile Amt", m_VTile},
                  {"Freeze Distance (cm)", m_FreezeDist},
                  {"Sleep Time (sec)", m_SleepTime},
                  {"Collision Response Scale", m_CollScale}};
    for (const auto& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            pOut->SetFloat(F.Value);
            return TRUE;
        }
    // Names not answered above are left to the base class.
    return wall::GetProperty(pOut, pName);
}

//------------------------------------------------------------------------------
// Drawing.

void web_wall::Render() { m_WebRI.Render(this); }

void web_wall::RenderDebug()
{
    m_WebRI.RenderDebug(this);
    wall::RenderDebug();
}

void web_wall::RenderEditorShape() { wall::RenderDebug(); }

void web_wall::RenderCustom()
{
    qcontext Scope("web_wall::RenderCustom");
    if (m_Fade == 0 || !m_pCache || !g_RscMgr.IsInitialised())
        return;
    g_RenderMgr.EnableFog(0);
    qbitmap* pTex = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hTexture));
    // Without a texture the drawing is skipped, but the unlock and the return of fog below still
    // run.
    if (pTex)
    {
        const s32 W = m_W, H = m_H;
        // Takes in the spare column as well, which the quads right of a tear use.
        for (s32 i = 0; i < (W + 1) * H; i++)
            m_Mesh.GetPointPosition(m_pCache[i], i);
        // The tile amounts span the whole sheet: with m_UTile = 2 and W = 5, each cell covers 0.5
        // of U. The minimum cell counts keep both divisors above zero.
        const f32 du = m_UTile / static_cast<f32>(W - 1), dv = m_VTile / static_cast<f32>(H - 1);
        static const u32 s_Flags[3] = {0x20000022u, 0x20000026u, 0x200000A6u};
        draw_Begin(DRAW_QUADS, s_Flags[m_BlendMode]);
        draw_SetTexture(*pTex, 0);
        draw_ClearL2W();
        for (s32 r = 0; r < H - 1; r++)
            for (s32 c = 0; c < W - 1; c++)
            {
                s32 Idx[4] = {r * W + c, r * W + c + 1, (r + 1) * W + c + 1, (r + 1) * W + c};
                // Quads just right of the tear take their left edge from the copied column;
                // otherwise they would bridge the gap. For W = H = 4, cut column 2 and row 1, the
                // corners 6, 7, 11, 10 become 17, 7, 11, 18.
                if (m_bBroken && c == m_CutColumn)
                {
                    Idx[0] = W * H + r;
                    Idx[3] = W * H + r + 1;
                }
                const f32 U[4] = {c * du, (c + 1) * du, (c + 1) * du, c * du};
                const f32 V[4] = {r * dv, r * dv, (r + 1) * dv, (r + 1) * dv};
                for (s32 k = 0; k < 4; k++)
                {
                    const qcolor& C = m_pColors[Idx[k]];
                    // Alpha comes from the fade alone, so the whole web vanishes evenly and the
                    // alpha stored per point is not used.
                    draw_Color(qcolor(C.R, C.G, C.B, m_Fade));
                    draw_UV(U[k], V[k]);
                    draw_Vertex(m_pCache[Idx[k]]);
                }
            }
        draw_End();
    }
    g_RscMgr.UnlockRHandle(&m_hTexture);
    g_RenderMgr.EnableFog(1);
}
