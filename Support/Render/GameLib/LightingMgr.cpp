// The lighting manager: light channel colours, gathering lights through the
// spatial database, activation of the strongest as device lights, the
// lighting render states and re-light requests.
#include "Support/Render/GameLib/LightingMgr.h"

#include <algorithm>
#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Light/Light.h"
#include "q_context.h"
#include "q_debug.h"

// Finds the lights that reach a box and turns them into device lights. GetEffectiveLights walks
// the cells of the spatial database, where lighting_CollectFunc lists lights by slot and can sum
// the colour of static ones instead. ActivateLights ranks such a list by influence, fills the
// device's light slots and folds the remainder into the ambient colour. SetupRenderLights chooses
// how those lights combine with vertex colours, and the TouchObjects calls ask objects to renew
// their lighting. Gathers share one stamp counter, so one must finish before the next begins.
lighting_mgr g_LightingMgr;

namespace
{
// Raised for each gather and copied into the lights it handles, so a light met again in another
// cell is neither listed nor summed twice.
s32 s_GatherStamp = -1;
const qcolor s_DefaultColour(0, 0, 0, 255);

// Each axis adds only the part by which P lies outside the box, so a point inside gives 0. For a
// box from 0 to 10 on each axis, the point (13, 5, -4) gives 9 + 0 + 16 = 25. Leaving it squared
// saves a root in the range test.
f32 lighting_BoxDistanceSquared(const vector3& P, const bbox& Box)
{
    f32 d2 = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        const f32 v = P[i], lo = Box.Min[i], hi = Box.Max[i];
        const f32 o = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        d2 += o * o;
    }
    return d2;
}

bool lighting_ValidChannel(s32 Channel)
{
    return Channel >= 0 && Channel < LIGHT_CHANNEL_COUNT;
}

f32 lighting_Clamp(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// One gather's request and results, handed through the traversal's user pointer. Found must stay
// within Max, the room in pList; Sums holds red, green, blue and alpha before clamping.
struct lighting_collect
{
    s16* pList;
    s32 Max;
    s32 Found;
    bbox Box;
    qbool bDynamicOnly;
    u32 TargetMask;
    f32 Sums[4];
    s32 Contributors;
    vector3 Centre;
    qbool bWantColour;
    qbool bGatherAll;
    u8 Channels;
};

struct lighting_touch
{
    bbox OldBox, NewBox;
    u16 LightSlot;
    u32 TargetMask;
};

// Visits the lit objects of one cell after a light went from OldBox to NewBox, and renews only
// those whose relation to the light has changed.
s32 lighting_TouchFunc(sdbase_cell* pCell, void* pUser)
{
    const lighting_touch& T = *static_cast<lighting_touch*>(pUser);
    for (u16 l = pCell->Heads[0]; l != SPATIAL_NONE;)
    {
        sdbase_link* pLink = g_SpatialDBase.GetLink(l);
        if (!pLink)
            break;
        // The next link is read before the object is touched, so the walk does not depend on what
        // happens to this link.
        l = pLink->Next;
        object* pObj = pLink->pObject;
        if (!pObj || !(pObj->GetAttrBits() & LIGHT_LIT_ATTRIBUTES) || !(pObj->GetAttrBits() & T.TargetMask))
            continue;
        const bool bOld = pObj->GetBBox().Intersect(T.OldBox);
        const bool bNew = pObj->GetBBox().Intersect(T.NewBox);
        if (bNew && !bOld)
            pObj->InvalidateLighting(TRUE);
        else
        {
            // Beyond objects newly reached, this catches one that uses the light but is now
            // outside its box, and one inside that does not use it yet. An object in both boxes
            // that already uses the light is left alone.
            const bool bUses = pObj->UsesLight(T.LightSlot) != FALSE;
            if ((bUses && !bNew) || (!bUses && bNew))
                pObj->InvalidateLighting(TRUE);
        }
    }
    return 1;
}
} // namespace

// Runs once for each visited cell and walks its second list, while lighting_TouchFunc walks the
// first. It returns 0 once the caller's list is full and 1 otherwise, so static lights met after
// that point add no colour.
s32 lighting_CollectFunc(sdbase_cell* pCell, void* pUser)
{
    lighting_collect& C = *static_cast<lighting_collect*>(pUser);
    g_LightingMgr.m_CollectCalls++;
    for (u16 l = pCell->Heads[1]; l != SPATIAL_NONE;)
    {
        sdbase_link* pLink = g_SpatialDBase.GetLink(l);
        if (!pLink)
            break;
        l = pLink->Next;
        if (C.Found >= C.Max)
            return 0;
        object* pObj = pLink->pObject;
        if (!pObj || (pObj->GetType() != LIGHT_TYPE_ID && pObj->GetType() != ONESHOT_LIGHT_TYPE_ID))
            continue;
        light_object& L = *static_cast<light_object*>(pObj);
        // A light must share a channel and a target bit with the request, be on, and not carry
        // this gather's stamp yet. Static lights also drop out when only dynamic ones are wanted.
        if (!(L.m_Channels & C.Channels) || !(L.m_TargetMask & C.TargetMask) || !L.m_bOn ||
            L.m_GatherStamp == s_GatherStamp || (!L.m_bDynamic && C.bDynamicOnly))
            continue;
        // The range is measured to the nearest point of the box, so a large object is lit even
        // when its centre is out of reach.
        if (lighting_BoxDistanceSquared(L.GetPosition(), C.Box) > L.m_AttenEnd * L.m_AttenEnd)
            continue;
        // Dynamic lights are listed in either mode. A static one is listed only under bGatherAll;
        // otherwise it gives its colour at the box centre, if a colour was asked for.
        if (C.bGatherAll || L.m_bDynamic)
            C.pList[C.Found++] = s16(L.GetSlot());
        else if (C.bWantColour)
        {
            f32 RGBA[4];
            L.GetColourAt(C.Centre, RGBA);
            for (s32 i = 0; i < 4; i++)
                C.Sums[i] += RGBA[i];
            C.Contributors++;
        }
        L.m_GatherStamp = s_GatherStamp;
    }
    return C.Found >= C.Max ? 0 : 1;
}

lighting_mgr::lighting_mgr()
{
    for (s32 i = 0; i < LIGHT_CHANNEL_COUNT; i++)
    {
        m_Ambient[i] = s_DefaultColour;
        m_ShadowAmbient[i] = s_DefaultColour;
        m_ShadowAlpha[i] = 1.0f;
    }
    m_Ambient[0] = qcolor(20, 20, 32, 255);
    m_ShadowAmbient[0] = qcolor(20, 0, 64, 255);
    ResetFlash();
}

void lighting_mgr::ResetFlash()
{
    m_FlashAmount = 0;
    m_FlashColour = qcolor(255, 255, 255, 255);
    m_FlashDirection.Zero();
}

void lighting_mgr::Init()
{
    m_bEnabled = TRUE;
    // These counts last until an enabled ActivateLights call, which sets both from
    // render_GetDynamicLights.
    if (!m_bKeepCounts)
    {
        m_FullLights = 3;
        m_HardwareLights = 8;
    }
    ResetFlash();
}

void lighting_mgr::Kill()
{
    // While disabled, ActivateLights returns before touching the device; gathering does not test
    // this flag.
    m_bEnabled = FALSE;
    ResetFlash();
}

void lighting_mgr::ClearStats()
{
    m_DetectMs = m_CollectMs = 0.0f;
    m_Gets = m_CollectCalls = 0;
    m_DetectTimer.Reset();
    m_CollectTimer.Reset();
}

void lighting_mgr::DumpStats()
{
    q_DebugMsg("LIT_MGR:  -------------------------------------------------\n");
    q_DebugMsg("LIT_MGR:  DetectMS [%5.3f]  CollectMS [%5.3f]\n", double(m_DetectMs), double(m_CollectMs));
    q_DebugMsg("LIT_MGR:  Gets [%ld] ColelctCalls [%ld]\n", long(m_Gets), long(m_CollectCalls));
    q_DebugMsg("LIT_MGR:  -------------------------------------------------\n");
}

void lighting_mgr::SetChannelAmbient(const qcolor& Colour, s32 Channel)
{
    if (lighting_ValidChannel(Channel))
        m_Ambient[Channel] = Colour;
}

// An invalid channel yields a shared default colour, so the returned reference is valid for any
// index; the setters ignore such channels.
const qcolor& lighting_mgr::GetChannelAmbient(s32 Channel) const
{
    return lighting_ValidChannel(Channel) ? m_Ambient[Channel] : s_DefaultColour;
}

void lighting_mgr::SetChannelShadowAmbient(const qcolor& Colour, s32 Channel)
{
    if (lighting_ValidChannel(Channel))
        m_ShadowAmbient[Channel] = Colour;
}

const qcolor& lighting_mgr::GetChannelShadowAmbient(s32 Channel) const
{
    return lighting_ValidChannel(Channel) ? m_ShadowAmbient[Channel] : s_DefaultColour;
}

void lighting_mgr::SetChannelShadowAlpha(f32 Alpha, s32 Channel)
{
    if (lighting_ValidChannel(Channel))
        m_ShadowAlpha[Channel] = Alpha;
}

f32 lighting_mgr::GetChannelShadowAlpha(s32 Channel) const
{
    return lighting_ValidChannel(Channel) ? m_ShadowAlpha[Channel] : 1.0f;
}

// Returns the number of slots written to pList, in the order the lights were met and not by
// strength; ActivateLights does the ranking.
s32 lighting_mgr::GetEffectiveLights(const bbox& Box, qcolor* pColour, s16* pList, s32 Max, qbool bDynamicOnly,
                                     u32 TargetMask, qbool bGatherAll, u8 LightChannels)
{
    m_Gets++;
    m_DetectTimer.Start();
    s_GatherStamp++;
    lighting_collect C;
    C.pList = pList;
    // Without a list the limit is 0 and the traversal is skipped, so a requested colour comes back
    // as zero in all four channels.
    C.Max = pList ? Max : 0;
    C.Found = 0;
    C.Box = Box;
    C.bDynamicOnly = bDynamicOnly;
    C.TargetMask = TargetMask;
    C.Sums[0] = C.Sums[1] = C.Sums[2] = C.Sums[3] = 0.0f;
    C.Contributors = 0;
    C.Centre = Box.GetCenter();
    C.bWantColour = pColour ? TRUE : FALSE;
    C.bGatherAll = bGatherAll;
    C.Channels = LightChannels;
    if (C.Max > 0 && g_SpatialDBase.IsInitialised())
        g_SpatialDBase.TraverseCells(Box, lighting_CollectFunc, &C);
    if (pColour)
    {
        // The sums may exceed a byte, so they are clamped first: two lights giving 200 and 100 end
        // at 255, not at a wrapped 44.
        auto Ch = [](f32 v) { return u8(lighting_Clamp(v, 0.0f, 255.0f)); };
        *pColour = qcolor(Ch(C.Sums[0]), Ch(C.Sums[1]), Ch(C.Sums[2]), Ch(C.Sums[3]));
    }
    m_DetectTimer.Stop();
    m_DetectMs = m_DetectTimer.ReadMs();
    return C.Found;
}

void lighting_mgr::GetAttenuation(f32 Intensity, f32 End, f32* pConstant, f32* pLinear, f32* pQuadratic) const
{
    // Intensity above 1 becomes a negative linear term. The cap of 1.99 keeps 1 + linear * d +
    // quadratic * d * d above zero at any distance, since its discriminant is negative for k below
    // 2.
    const f32 k = lighting_Clamp(lighting_Clamp(Intensity + m_IntensityOffset, 0.0f, 3.0f) - 1.0f, 0.0f, 1.99f);
    // The radius is End / 3.3. For an End of 330 it is about 100, so the quadratic factor is
    // 0.0001; with k at 0 the light falls to 1 / 11.89, about 0.084, at its end. An End of 0 gives
    // a quadratic factor of 0 instead of a division by zero.
    const f32 r = End * 0.3030303f;
    const f32 q = r != 0.0f ? 1.0f / (r * r) : 0.0f;
    *pConstant = 1.0f;
    *pQuadratic = q;
    *pLinear = -k * std::sqrt(q * 0.99f);
}

void lighting_mgr::SetPointLight(s32 Index, const light_object& L)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // The doubled intensity drives both the colour and the attenuation. At m_Intensity 0.5 it is
    // 1, so a channel of 255 gives a diffuse value of 1.0; brighter lights may exceed that.
    const f32 I = 2.0f * L.m_Intensity;
    D3DLIGHT8 D = {};
    D.Type = D3DLIGHT_POINT;
    D.Diffuse.r = L.m_Colour.R * I / 255.0f;
    D.Diffuse.g = L.m_Colour.G * I / 255.0f;
    D.Diffuse.b = L.m_Colour.B * I / 255.0f;
    D.Diffuse.a = L.m_Colour.A * I / 255.0f;
    // A flickering light lights from its flickered position.
    const vector3 P = const_cast<light_object&>(L).GetLightPos();
    D.Position.x = P.x;
    D.Position.y = P.y;
    D.Position.z = P.z;
    D.Range = L.m_AttenEnd;
    f32 c, l, q;
    GetAttenuation(I, L.m_AttenEnd, &c, &l, &q);
    D.Attenuation0 = c;
    // GetAttenuation returns a linear term of zero or less, and Direct3D expects factors that are
    // not negative, so the device receives 0 here.
    D.Attenuation1 = l > 0.0f ? l : 0.0f;
    D.Attenuation2 = q;
    pDev->SetLight(u32(Index), &D);
    pDev->LightEnable(u32(Index), 1);
}

void lighting_mgr::ActivateLights(const s16* pList, s32 Count, const bbox& Box)
{
    if (!m_bEnabled)
        return;
    // Half of the allowed lights, rounded down, may always be point lights: 8 gives 4 of 8, and 5
    // gives 2 of 5. Dynamic lights beyond the total only reach the ambient colour.
    const s32 Dyn = render_GetDynamicLights();
    m_FullLights = Dyn / 2;
    m_HardwareLights = Dyn;
    m_LargestList = std::max(m_LargestList, Count);

    struct kept
    {
        light_object* pLight;
        f32 Influence;
    };
    // At most 64 lights are ranked; entries after the 64th usable one are dropped in list order,
    // before strength is compared.
    kept Kept[64];
    s32 nKept = 0;
    for (s32 i = 0; i < Count && nKept < 64; i++)
    {
        if (pList[i] == -1)
            continue;
        // The list holds bare slots, which may have been emptied or given to another object since
        // the gather, so activity and type are tested before the cast.
        object* pObj = g_ObjMgr.GetObjectBySlot(pList[i], TRUE);
        if (!pObj || !pObj->IsActive())
            continue;
        if (pObj->GetType() != LIGHT_TYPE_ID && pObj->GetType() != ONESHOT_LIGHT_TYPE_ID)
        {
            q_DebugMsg("Trying to activate a non-light\n");
            continue;
        }
        light_object* pL = static_cast<light_object*>(pObj);
        if (pL->m_bOn)
            Kept[nKept++] = {pL, pL->GetInfluence(Box)};
    }
    // Position in this order decides how a light is drawn. The stable sort keeps equally strong
    // lights in list order, so they do not swap places when the list is unchanged.
    std::stable_sort(Kept, Kept + nKept, [](const kept& a, const kept& b) { return a.Influence > b.Influence; });

    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    u32 Amb[3] = {0, 0, 0};
    for (s32 i = 0; i < nKept; i++)
    {
        light_object& L = *Kept[i].pLight;
        const f32 Inf = Kept[i].Influence;
        if (i < m_FullLights)
            SetPointLight(i, L);
        else if (i < m_HardwareLights)
        {
            // Lights of the middle group are made directional only when they are outside the box
            // grown by 17.5 percent of its size on each side; a box from 0 to 100 becomes -17.5 to
            // 117.5. Nearer lights stay point lights, as their direction varies too much across
            // the object.
            bbox Grown = Box;
            const vector3 Size = Box.Max - Box.Min;
            Grown.Min -= Size * 0.175f;
            Grown.Max += Size * 0.175f;
            const vector3 P = L.GetPosition();
            if (Grown.Contains(P))
                SetPointLight(i, L);
            else if (pDev)
            {
                D3DLIGHT8 D = {};
                D.Type = D3DLIGHT_DIRECTIONAL;
                vector3 Dir = Box.GetCenter() - P;
                D.Direction.x = Dir.x;
                D.Direction.y = Dir.y;
                D.Direction.z = Dir.z;
                // A directional light has no attenuation on the device, so the influence on this
                // box is multiplied into its colour.
                D.Diffuse.r = L.m_Colour.R * Inf / 255.0f;
                D.Diffuse.g = L.m_Colour.G * Inf / 255.0f;
                D.Diffuse.b = L.m_Colour.B * Inf / 255.0f;
                D.Diffuse.a = L.m_Colour.A * Inf / 255.0f;
                pDev->SetLight(u32(i), &D);
                pDev->LightEnable(u32(i), 1);
            }
        }
        else
        {
            if (pDev && i < 8)
                pDev->LightEnable(u32(i), 0);
            const u8 C[3] = {L.m_Colour.R, L.m_Colour.G, L.m_Colour.B};
            // Lights without a device slot add three quarters of their influence to the ambient:
            // red 200 at influence 0.4 adds 60. Each channel stops at 255, so it cannot spill into
            // its neighbour when packed below.
            for (s32 c = 0; c < 3; c++)
                Amb[c] = std::min<u32>(255u, Amb[c] + u32(lighting_Clamp(C[c] * (Inf * 0.75f), 0.0f, 255.0f)));
        }
    }
    if (!pDev)
        return;
    // Device lights stay enabled between draws, so slots filled for an earlier object are switched
    // off when this one has fewer lights.
    for (s32 i = nKept; i < m_HardwareLights; i++)
        pDev->LightEnable(u32(i), 0);
    // The ambient is replaced on each call, even by black, so nothing carries over from the last
    // object. Sums of 60, 30 and 0 pack to 0xFF3C1E00.
    pDev->SetRenderState(D3DRS_AMBIENT, 0xFF000000u | (Amb[0] << 16) | (Amb[1] << 8) | Amb[2]);
}

void lighting_mgr::SetupRenderLights(qbool bLit, qbool bDynamic)
{
    // The debug view can only take lighting away: 4 removes the dynamic lights, 5 the vertex
    // colours and 6 both.
    const s32 View = g_MaterialMgr.GetDebugView();
    if (View == 6)
        bLit = bDynamic = FALSE;
    else if (View == 4)
        bDynamic = FALSE;
    else if (View == 5)
        bLit = FALSE;
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    if (bDynamic)
    {
        pDev->SetRenderState(D3DRS_LIGHTING, 1);
        eng_SetVertexProcessingMode(3);
        pDev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2);
        pDev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        // The emissive source lets the first vertex colour be added on top of the device lights;
        // when bLit is false the material's emissive colour takes its place.
        pDev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, bLit ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    }
    else if (bLit)
    {
        // With device lighting off, Direct3D uses the vertex colours as they are, so no light set
        // by ActivateLights has an effect here.
        pDev->SetRenderState(D3DRS_LIGHTING, 0);
        eng_SetVertexProcessingMode(1);
        pDev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        pDev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        pDev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
    else
    {
        pDev->SetRenderState(D3DRS_LIGHTING, 0);
        eng_SetVertexProcessingMode(3);
        pDev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        pDev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
        pDev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
}

// Renews the lighting of each selected object, whatever lights it uses. The selection set belongs
// to this call and has to be freed after the walk.
void lighting_mgr::TouchObjects(const bbox& Box)
{
    const s32 Set = g_ObjMgr.SelectBBox(LIGHT_LIT_ATTRIBUTES, Box);
    if (Set < 0)
        return;
    selset_BeginIterate(Set);
    guid G;
    while (selset_GetNext(Set, &G))
        if (object* pObj = g_ObjMgr.LockObject(G))
            pObj->InvalidateLighting(TRUE);
    selset_Free(Set);
}

void lighting_mgr::TouchObjects(const bbox& OldBox, const bbox& NewBox, u16 LightSlot, u32 TargetMask)
{
    qcontext Scope("lighting_mgr::TouchObjects ver2");
    if (!g_SpatialDBase.IsInitialised())
        return;
    lighting_touch T{OldBox, NewBox, LightSlot, TargetMask};
    // One traversal over the union reaches both the objects the light left and those it came to;
    // lighting_TouchFunc then tests the two boxes separately, since the union also covers space in
    // neither.
    bbox Both = OldBox;
    Both.Union(NewBox);
    g_SpatialDBase.TraverseCells(Both, lighting_TouchFunc, &T);
}
