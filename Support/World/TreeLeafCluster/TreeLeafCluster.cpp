// treeleaf_cluster (type 58): level switching, the alpha-test cross-fade,
// swaying camera-facing leaves, level data and editor properties.
#include "Support/World/TreeLeafCluster/TreeLeafCluster.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_string.h"

// Draws a cluster of leaf quads that turn to the camera, sway and change detail with distance.
// OnAdvanceLogic runs the sway clock and starts or ends a fade between levels; PlanDraws turns
// that state into one or two draws with alpha limits, and RenderCustom hands each to
// RenderCluster. The three m_LOD handles name the levels, and a resource is locked only while it
// is used. Bounds are measured from the High level, so they are computed again when a level is
// renamed or the object is moved or turned by property. Level data and editor properties read and
// write the same fields.
OBJECT_DESC(s_TreeLeafClusterDesc, TREELEAF_CLUSTER_TYPE, "TreeLeafCluster", treeleaf_cluster, 0x20000200, TRUE);

// Multiplied with degrees to get radians; the pitch and roll fields are kept in degrees.
static constexpr f32 TLC_DEG = Q_PI / 180.0f;
// The index is the level number, so the order must match m_LOD. EnumerateProperties and
// GetProperty both use it.
static const char* const s_TlcLodNames[3] = {"High LOD", "Med LOD", "Low LOD"};

// Phases are 1 to 16 (a count from data or the editor outside that is brought in).
static s32 tlc_ClampPhases(s32 n) { return n == 0 ? 1 : ((n < 0 || n > 16) ? 16 : n); }

static f32 tlc_EyeDistance(const vector3& Position)
{
    // Without a view the distance is 0, which OnAdvanceLogic takes as the eye being at the
    // cluster.
    const view* pView = eng_GetView(0);
    return pView ? (pView->GetPosition() - Position).Length() : 0.0f;
}

treeleaf_cluster::treeleaf_cluster()
{
    SetCameraCollision(TRUE);
    SetCameraFade(FALSE);
}

treeleaf_cluster::~treeleaf_cluster() = default; // the handles release their resources

void treeleaf_cluster::OnInit() { UpdateBounds(vector3(0, 0, 0)); }

// Gives a box relative to the object's position, around the leaf quads of the High level placed by
// L2W. If that level can't be locked, a box of 100 units to each side stands in for it.
bbox treeleaf_cluster::ComputeBounds(const matrix4& L2W)
{
    treeleaf* pLeaves = static_cast<treeleaf*>(g_RscMgr.LockRHandle(&m_LOD[0]));
    if (!pLeaves)
        return bbox(vector3(-100, -100, -100), vector3(100, 100, 100));
    // The quad's box at any yaw: x and z out to the farthest corner.
    bbox Quad(pLeaves->Corners[0], pLeaves->Corners[0]);
    Quad.AddPoints(pLeaves->Corners, 5);
    // Leaves turn about the vertical axis with the view, so x and z get the same reach on both
    // sides. A quad with x from -3 to 2 and z from -1 to 4 gives c = 4, so both run from -4 to 4;
    // y stays as it is.
    const f32 c = std::max(std::max(q_abs(Quad.Min.x), q_abs(Quad.Max.x)), std::max(q_abs(Quad.Min.z), q_abs(Quad.Max.z)));
    Quad.Min.x = Quad.Min.z = -c;
    Quad.Max.x = Quad.Max.z = c;
    bbox Box;
    for (s32 k = 0; k < pLeaves->LeafCount; k++)
    {
        const vector3 W = L2W.Transform(pLeaves->Positions[k]);
        const bbox B(Quad.Min + W, Quad.Max + W);
        // The first leaf sets the box and later ones widen it, so the box's starting content plays
        // no part.
        if (k == 0)
            Box = B;
        else
        {
            Box.AddPoints(&B.Min, 1);
            Box.AddPoints(&B.Max, 1);
        }
    }
    if (pLeaves->LeafCount <= 0)
        Box = Quad;
    g_RscMgr.UnlockRHandle(&m_LOD[0]);
    // Leaf positions were transformed by L2W; taking the object's position off makes the box
    // relative, as UpdateBounds needs when it adds the new position.
    Box.Min -= GetPosition();
    Box.Max -= GetPosition();
    return Box;
}

void treeleaf_cluster::UpdateBounds(const vector3& Position)
{
    // Each successful lock is undone at once; no pointer is kept.
    for (rhandle& H : m_LOD)
        if (g_RscMgr.LockRHandle(&H))
            g_RscMgr.UnlockRHandle(&H);
    matrix4 L2W;
    GetL2W(&L2W);
    // L2W and the position inside ComputeBounds are both taken before Move, so they belong
    // together, and the box can then be set down at the new Position.
    m_LocalBBox = ComputeBounds(L2W);
    m_WorldBBox = bbox(m_LocalBBox.Min + Position, m_LocalBBox.Max + Position);
    Move(Position, FALSE);
}

//------------------------------------------------------------------ logic

void treeleaf_cluster::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("treeleaf_cluster::OnAdvanceLogic");
    // Runs on during a fade too, so the sway doesn't stop while levels change.
    m_SwayClock += dt;
    if (m_bTransition)
    {
        m_TransTimeLeft -= dt;
        if (m_TransTimeLeft <= 0.0f)
        {
            m_bTransition = 0;
            m_CurrentLOD = m_TargetLOD;
        }
        // m_LastDistance is not updated during a fade, so a limit passed meanwhile is noticed
        // afterwards. With limits 10 and 20, a step from 9 to 11 starts a fade to level 1; if the
        // eye is at 25 when it is over, 11 is compared with 25 and a fade to level 2 begins.
        return;
    }
    const f32 d = tlc_EyeDistance(GetPosition());
    const f32 p = m_LastDistance;
    bool bStart = false;
    // Called four times in a row, so if one step passes both limits the later call's target
    // stands: from 5 to 25 with limits 10 and 20, level 1 is set and then replaced by 2.
    auto Cross = [&](bool bHit, s32 Target) {
        if (bHit)
        {
            m_TargetLOD = Target;
            bStart = true;
        }
    };
    // Compares this step's distance with the last one, so a fade starts on passing a limit, not on
    // being beyond it. Standing still starts none.
    Cross(d <= m_HighMedDist && p > m_HighMedDist, 0);
    Cross(d >= m_HighMedDist && p < m_HighMedDist, 1);
    Cross(d <= m_MedLowDist && p > m_MedLowDist, 1);
    Cross(d >= m_MedLowDist && p < m_MedLowDist, 2);
    if (bStart)
    {
        m_bTransition = 1;
        m_TransTimeLeft = m_LodTransTime;
    }
    m_LastDistance = d;
}

//------------------------------------------------------------------ drawing

s32 treeleaf_cluster::EffectiveLOD(s32 LOD) const
{
    auto Named = [this](s32 i) {
        const char* p = g_RscMgr.GetRHandleName(&m_LOD[i]);
        return p && p[0];
    };
    if (LOD >= 2 && Named(2))
        return 2;
    if (LOD >= 1 && Named(1))
        return 1;
    return 0;
}

// Fills pOut, which must have room for two entries, and returns how many to draw. The result is 0
// if the current level can't be locked.
s32 treeleaf_cluster::PlanDraws(treeleaf_draw* pOut)
{
    const s32 Cur = EffectiveLOD(m_CurrentLOD);
    void* pCur = g_RscMgr.LockRHandle(&m_LOD[Cur]);
    if (!pCur)
        return 0;
    // The pointer is not dereferenced after this; it only serves for the comparison with the
    // target below.
    g_RscMgr.UnlockRHandle(&m_LOD[Cur]);
    if (!m_bTransition)
    {
        pOut[0] = {Cur, 5};
        return 1;
    }
    const s32 Tgt = EffectiveLOD(m_TargetLOD);
    void* pTgt = g_RscMgr.LockRHandle(&m_LOD[Tgt]);
    if (pTgt)
        g_RscMgr.UnlockRHandle(&m_LOD[Tgt]);
    // A target that can't be locked, or that resolves to the same resource, leaves nothing to
    // blend, so the current level is drawn alone.
    if (!pTgt || pTgt == pCur)
    {
        pOut[0] = {Cur, 5};
        return 1;
    }
    // The outgoing level stays whole for the first half of the fade, the incoming one for the second.
    f32 u = m_LodTransTime > 0.0f ? m_TransTimeLeft / m_LodTransTime : 0.005f;
    // u is the share of the fade still left. The limits keep both alpha references between 5 and
    // 253, so a fading level doesn't reach the 255 that RenderCluster treats apart.
    u = u < 0.005f ? 0.005f : (u > 0.9666667f ? 0.9666667f : u);
    // A thousandth added before truncating keeps summed step times (4.0000005 s
    // left after 1 s of 1/30 s steps) from dropping a whole step of the reference.
    const s32 a = q_TruncClamp(510.0f * u + 0.001f, 0, 250);
    // At u = 0.25, a is 127 and b is cut from 382 to 250, giving references of 128 for the old
    // level and 5 for the new one. At u = 0.5 both are cut to 250, so both levels are drawn at 5.
    const s32 b = q_TruncClamp(510.0f * (1.0f - u) + 0.001f, 0, 250);
    pOut[0] = {Cur, 255 - a};
    pOut[1] = {Tgt, 255 - b};
    return 2;
}

void treeleaf_cluster::Render()
{
    // The flag is set or cleared at each call, as it must not outlast the fade.
    if (m_bTransition)
        m_RenderInst.m_Flags |= RI_FLAG_SORTED;
    else
        m_RenderInst.m_Flags &= static_cast<u8>(~RI_FLAG_SORTED);
    m_RenderInst.Render(this);
    if (treeleaf* p = static_cast<treeleaf*>(g_RscMgr.LockRHandle(&m_LOD[0])))
    {
        // Each leaf is 4 triangles, matching the 12 indices per leaf in RenderCluster.
        g_RenderMgr.AccumulateTriangleStats(4 * p->LeafCount);
        g_RscMgr.UnlockRHandle(&m_LOD[0]);
    }
}

void treeleaf_cluster::RenderDebug() { m_RenderInst.RenderDebug(this); }

void treeleaf_cluster::RenderCustom()
{
    qcontext Scope("treeleaf_cluster::RenderCustom");
    treeleaf_draw Draws[2];
    const s32 n = PlanDraws(Draws);
    // The lock is held for the whole of RenderCluster, which reads the leaf data through the
    // pointer, and is released right after.
    for (s32 i = 0; i < n; i++)
        if (treeleaf* p = static_cast<treeleaf*>(g_RscMgr.LockRHandle(&m_LOD[Draws[i].LOD])))
        {
            RenderCluster(p, Draws[i].AlphaRef);
            g_RscMgr.UnlockRHandle(&m_LOD[Draws[i].LOD]);
        }
}

// Builds the vertices on the CPU in two steps: one turned quad per sway phase, then a copy of one
// of them at each leaf's position. This way the rotation is worked out at most 16 times, however
// many leaves there are.
void treeleaf_cluster::RenderCluster(treeleaf* pLeaves, s32 AlphaRef)
{
    qcontext Scope("treeleaf_cluster::RenderCluster");
    if (pLeaves->LeafCount <= 0)
        return;
    const view* pView = eng_GetView(0);
    if (!pView)
        return;
    // Sway fades out between the freeze distances; beyond them one still quad.
    const f32 d = (pView->GetPosition() - GetPosition()).Length();
    f32 Fade = 1.0f;
    s32 Phases = tlc_ClampPhases(m_NumPhases);
    if (d > m_FreezeEndDist)
    {
        // One phase is enough here: without the swing, all phases would have the same roll.
        Fade = 0.0f;
        Phases = 1;
    }
    else if (d > m_FreezeStartDist)
    {
        // With freeze distances 50 and 100, a distance of 75 gives 0.5. The two tests above let
        // this line run only when the end lies beyond the start, so the divisor is above zero.
        Fade = 1.0f - (d - m_FreezeStartDist) / (m_FreezeEndDist - m_FreezeStartDist);
        Fade = Fade < 0.0f ? 0.0f : (Fade > 1.0f ? 1.0f : Fade);
    }
    const vector3 F = pView->GetViewZ();
    // The pitch comes from the slope of the view direction, then is held within the maximum so
    // that leaves don't tip flat when seen from above or below.
    f32 Pitch = -q_atan2(F.y, q_sqrt(F.x * F.x + F.z * F.z));
    const f32 MaxPitch = m_MaxPitch * TLC_DEG;
    Pitch = Pitch < -MaxPitch ? -MaxPitch : (Pitch > MaxPitch ? MaxPitch : Pitch);
    const f32 Yaw = q_atan2(F.x, F.z);
    const f32 t0 = m_TimeScale * m_SwayClock;

    // Phase i has its five corners at i * 5. The array is a member, so its storage can be used
    // again at the next draw.
    m_PhaseCorners.resize(static_cast<size_t>(Phases) * 5);
    for (s32 i = 0; i < Phases; i++)
    {
        // Phases are spread evenly over one sine wave: with 4 of them, each is a quarter turn
        // ahead of the one before. Fade scales only the swing, so the base roll remains on distant
        // leaves.
        const f32 Roll = (q_sin(2.0f * Q_PI * static_cast<f32>(i) / static_cast<f32>(Phases) + t0) * m_MaxRoll * Fade +
                          m_BaseRoll) * TLC_DEG;
        matrix4 R;
        R.Setup(radian3(Pitch, Yaw, Roll));
        for (s32 c = 0; c < 5; c++)
            m_PhaseCorners[static_cast<size_t>(i) * 5 + c] = R.RotateVector(pLeaves->Corners[c]);
    }
    matrix4 L2W;
    GetL2W(&L2W);
    m_Verts.resize(static_cast<size_t>(pLeaves->LeafCount) * 5);
    for (s32 k = 0; k < pLeaves->LeafCount; k++)
    {
        const vector3 W = L2W.Transform(pLeaves->Positions[k]);
        // Leaves take the phases in turn, so neighbours in the list move differently. With 4
        // phases, leaf 6 uses phase 2, corners 10 to 14.
        const vector3* pQuad = &m_PhaseCorners[static_cast<size_t>(k % Phases) * 5];
        for (s32 c = 0; c < 5; c++)
            m_Verts[static_cast<size_t>(k) * 5 + c] = W + pQuad[c];
    }

    // The vertices are already in world space; a matrix left in place would move them a second
    // time.
    draw_ClearL2W();
    draw_Begin(DRAW_TRIANGLES, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZWRITE);
    draw_Color(qcolor(m_Tint.R, m_Tint.G, m_Tint.B, 255));
    g_MaterialMgr.ResetRenderState();
    if (pLeaves->Material >= 0)
        g_MaterialMgr.ActivateMaterialPass(pLeaves->Material, 0, 0.0f, 0.0f);
    // These device states are set after the material pass so that the pass can't replace them.
    // Without a device they are skipped.
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
    {
        // The quads are drawn from both sides.
        pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        for (u32 Stage = 0; Stage < 2; Stage++)
        {
            pDev->SetTextureStageState(Stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            pDev->SetTextureStageState(Stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        }
        if (AlphaRef != 255)
        {
            // The fade uses the alpha test in place of blending: a pixel is drawn at full strength
            // or dropped. At 5 nearly the whole leaf passes; at 253 almost only its fully opaque
            // pixels do.
            pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            pDev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
            pDev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            pDev->SetRenderState(D3DRS_ALPHAREF, static_cast<u32>(AlphaRef));
            pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        }
    }
    // The counts go together: 5 vertices, 5 texture coordinates and 12 indices per leaf, in the
    // same leaf order.
    draw_Verts(m_Verts.data(), pLeaves->LeafCount * 5);
    draw_UVs(reinterpret_cast<const f32*>(pLeaves->Buffer.data()), pLeaves->LeafCount * 5);
    draw_Execute(pLeaves->GetIndices(), pLeaves->LeafCount * 12);
    draw_End();
    // Called again because the states above were set directly on the device and should not carry
    // over to the next draw.
    g_MaterialMgr.ResetRenderState();
}

void treeleaf_cluster::RenderEditorShape()
{
    draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255));
    if (treeleaf* p = static_cast<treeleaf*>(g_RscMgr.LockRHandle(&m_LOD[0])))
    {
        matrix4 L2W;
        GetL2W(&L2W);
        for (s32 k = 0; k < p->LeafCount; k++)
            draw_Marker(L2W.Transform(p->Positions[k]), qcolor(50, 100, 200, 255));
        g_RscMgr.UnlockRHandle(&m_LOD[0]);
    }
}

void treeleaf_cluster::CheckCollision()
{
    // Only the camera stops at the foliage.
    if (g_CollisionMgr.m_Kind != COLLISION_KIND_CAMERA_SPHERE || !DoesCameraCollision())
        return;
    g_CollisionMgr.StartApply(GetGuid());
    // The camera is tested against the cluster's whole world box, not against single leaves.
    g_CollisionMgr.ApplyAABBox(&m_WorldBBox, 0);
    g_CollisionMgr.EndApply();
}

//------------------------------------------------------------------ level data

void treeleaf_cluster::OnExport(bin_out& Out)
{
    Out.AddString("Name", GetName());
    const char* const Keys[3] = {"HighLOD", "MedLOD", "LowLOD"};
    for (s32 i = 0; i < 3; i++)
    {
        const char* p = g_RscMgr.GetRHandleName(&m_LOD[i]);
        // A level without a name is written as empty text, which OnImport turns back into no
        // resource.
        Out.AddString(Keys[i], p ? p : "");
    }
    Out.AddF32("MaxPitch", m_MaxPitch);
    Out.AddF32("MaxRoll", m_MaxRoll);
    Out.AddF32("BaseRoll", m_BaseRoll);
    Out.AddS32("NumPhases", m_NumPhases);
    Out.AddF32("TimeScale", m_TimeScale);
    Out.AddF32("FreezeStartDist", m_FreezeStartDist);
    Out.AddF32("FreezeEndDist", m_FreezeEndDist);
    Out.AddColor("Tint", m_Tint);
    Out.AddF32("HighMedDist", m_HighMedDist);
    Out.AddF32("MedLowDist", m_MedLowDist);
    Out.AddF32("LodTransTime", m_LodTransTime);
    Out.AddF32("OccluderOnDist", m_OccluderOnDist);
    Out.AddF32("OccluderWidth", m_OccluderWidth);
    Out.AddF32("OccluderPosY", m_OccluderPosY);
    Out.AddF32("OccluderNegY", m_OccluderNegY);
    object::OnExport(Out);
    Out.AddEndLine();
}

void treeleaf_cluster::OnImport(bin_in& In)
{
    qcontext Scope("treeleaf_cluster::OnImport");
    char Name[OBJECT_NAME_SIZE] = {};
    const bool bName = In.GetString("Name", Name, sizeof(Name));
    // Cleared first, so a missing level key reads as empty and clears that level below. The number
    // fields differ: they keep their present value.
    char Lod[3][128] = {};
    In.GetString("GeometryResource", Lod[0], sizeof(Lod[0])); // older records: the High level
    // Read into the same buffer as the line above, so "HighLOD" wins when a record has both.
    In.GetString("HighLOD", Lod[0], sizeof(Lod[0]));
    In.GetString("MedLOD", Lod[1], sizeof(Lod[1]));
    In.GetString("LowLOD", Lod[2], sizeof(Lod[2]));
    In.GetF32("MaxPitch", m_MaxPitch);
    In.GetF32("MaxRoll", m_MaxRoll);
    In.GetF32("BaseRoll", m_BaseRoll);
    In.GetS32("NumPhases", m_NumPhases);
    // The count divides and indexes in RenderCluster, so it must be at least 1. From data, 0
    // becomes 1, while 20 and -3 become 16.
    m_NumPhases = tlc_ClampPhases(m_NumPhases);
    In.GetF32("TimeScale", m_TimeScale);
    In.GetF32("FreezeStartDist", m_FreezeStartDist);
    In.GetF32("FreezeEndDist", m_FreezeEndDist);
    In.GetColor("Tint", m_Tint);
    In.GetF32("HighMedDist", m_HighMedDist);
    In.GetF32("MedLowDist", m_MedLowDist);
    In.GetF32("LodTransTime", m_LodTransTime);
    In.GetF32("OccluderOnDist", m_OccluderOnDist);
    In.GetF32("OccluderWidth", m_OccluderWidth);
    In.GetF32("OccluderPosY", m_OccluderPosY);
    In.GetF32("OccluderNegY", m_OccluderNegY);
    if (bName)
        SetName(Name);
    for (s32 i = 0; i < 3; i++)
        g_RscMgr.SetRHandleName(&m_LOD[i], Lod[i][0] ? Lod[i] : nullptr);
    object::OnImport(In);
    // Comes last, since the box is measured from the High level, whose handle is named above.
    UpdateBounds(m_InitialPosition);
}

//------------------------------------------------------------------ editor properties

void treeleaf_cluster::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    for (const char* pName : s_TlcLodNames)
        List.AddResource(pName, 6, 0, 2);
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    for (const char* pName : {"High/Med Distance", "Med/Low Distance", "Transition Time (sec)", "OccluderOnDist",
                              "OccluderWidth", "OccluderPosY", "OccluderNegY"})
        List.AddFloat(pName, 2, Lo, Hi);
    List.AddBool("ShowOccluder", 2);
    for (const char* pName : {"Max Pitch", "Max Roll", "Base Roll"})
        List.AddFloat(pName, 2, Lo, Hi);
    List.AddInt("# Phases (1-16)", 2, 0, -1);
    List.AddFloat("Time Scale", 2, Lo, Hi);
    List.AddColor("Tint", 2);
    List.AddFloat("Freeze End Distance", 2, Lo, Hi);
    List.AddFloat("Freeze Start Distance", 2, Lo, Hi);
    List.AddBool("Show Freeze Distance", 2);
}

namespace
{
// Pairs a property name with a pointer to the field, so that SetProperty and GetProperty share one
// table.
struct tlc_float_prop
{
    const char* pName;
    f32 treeleaf_cluster::*pField;
};
const tlc_float_prop s_TlcFloats[] = {
    {"High/Med Distance", &treeleaf_cluster::m_HighMedDist}, {"Med/Low Distance", &treeleaf_cluster::m_MedLowDist},
    {"Transition Time (sec)", &treeleaf_cluster::m_LodTransTime}, {"Max Pitch", &treeleaf_cluster::m_MaxPitch},
    {"Max Roll", &treeleaf_cluster::m_MaxRoll}, {"Base Roll", &treeleaf_cluster::m_BaseRoll},
    {"Time Scale", &treeleaf_cluster::m_TimeScale}};
// Kept apart from s_TlcFloats because SetProperty, after storing one of these, goes on to the
// object and doesn't return at once.
const tlc_float_prop s_TlcPassedFloats[] = {
    {"OccluderOnDist", &treeleaf_cluster::m_OccluderOnDist}, {"OccluderWidth", &treeleaf_cluster::m_OccluderWidth},
    {"OccluderPosY", &treeleaf_cluster::m_OccluderPosY}, {"OccluderNegY", &treeleaf_cluster::m_OccluderNegY}};
} // namespace

qbool treeleaf_cluster::SetProperty(const char* pName, const prop_query& Q)
{
    const bool bText = Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_RESOURCE;
    // "Geometry Resource" is a second name for the High level. The -1 lets other names go on to
    // the tests below.
    const s32 Lod = (q_strcmp(pName, "Geometry Resource") == 0 || q_strcmp(pName, "High LOD") == 0) ? 0
                    : q_strcmp(pName, "Med LOD") == 0                                                ? 1
                    : q_strcmp(pName, "Low LOD") == 0                                                ? 2
                                                                                                     : -1;
    if (Lod >= 0)
    {
        if (!bText)
            return FALSE;
        g_RscMgr.SetRHandleName(&m_LOD[Lod], Q.Data.Text[0] ? Q.Data.Text : nullptr);
        // A new High level can change the size of the box, so it is measured again at the present
        // position.
        UpdateBounds(GetPosition());
        return TRUE;
    }
    for (const tlc_float_prop& P : s_TlcFloats)
        if (q_strcmp(pName, P.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            this->*P.pField = Q.Data.Float;
            return TRUE;
        }
    if (q_strcmp(pName, "# Phases (1-16)") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        m_NumPhases = tlc_ClampPhases(Q.Data.Int);
        return TRUE;
    }

    // These apply their value and then pass the name on to the object.
    if (q_strncmp(pName, "Tint", 4) == 0)
    {
        if (!prop_query::ApplyColor(pName, Q, "Tint", &m_Tint))
            return FALSE;
    }
    else if (q_strcmp(pName, "Randomness (0-100)") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        const s32 v = (Q.Data.Int < 0 || Q.Data.Int > 100) ? 100 : Q.Data.Int;
        // Maps 0..100 to a phase count: 10 gives 3.2, cut to 3; 0 gives 0, raised to 1; 100 gives
        // 32, lowered to 16. There is no field of its own, only m_NumPhases changes.
        const s32 n = static_cast<s32>(static_cast<f32>(v) * 0.02f * 16.0f);
        m_NumPhases = n < 1 ? 1 : (n > 16 ? 16 : n);
    }
    else if (q_strcmp(pName, "Freeze Start Distance") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // Keeps the start at least 1 below the end. To go from 50 and 100 up to 200 and 300, set
        // the end first; otherwise the start is held at 99.
        m_FreezeStartDist = std::min(Q.Data.Float, m_FreezeEndDist - 1.0f);
    }
    else if (q_strcmp(pName, "Freeze End Distance") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // The other half of the same rule: with the start at 50, a request for 30 gives 51.
        m_FreezeEndDist = std::max(Q.Data.Float, m_FreezeStartDist + 1.0f);
    }
    else
    {
        for (const tlc_float_prop& P : s_TlcPassedFloats)
            if (q_strcmp(pName, P.pName) == 0)
            {
                if (Q.Kind != PROP_TYPE_FLOAT)
                    return FALSE;
                this->*P.pField = Q.Data.Float;
            }
    }
    // The result is the object's answer, also for names whose value was stored above.
    const qbool bResult = object::SetProperty(pName, Q);
    // Done after the object has had the name, so that L2W already reflects a new position or
    // rotation. Turning the object moves the leaves around it, which changes the local box.
    for (const char* p : {"Position", "Rotation", "OccluderOnDist", "OccluderWidth", "OccluderPosY", "OccluderNegY"})
        if (q_stricmp(pName, p) == 0)
        {
            matrix4 L2W;
            GetL2W(&L2W);
            m_LocalBBox = ComputeBounds(L2W);
            Move(GetPosition(), FALSE);
            break;
        }
    return bResult;
}

qbool treeleaf_cluster::GetProperty(prop_query* pOut, const char* pName)
{
    for (s32 i = 0; i < 3; i++)
        if (q_strcmp(pName, s_TlcLodNames[i]) == 0)
        {
            const char* p = g_RscMgr.GetRHandleName(&m_LOD[i]);
            // A missing name is answered as empty text, the form SetProperty reads as no resource.
            pOut->SetText(PROP_TYPE_RESOURCE, p ? p : "");
            return TRUE;
        }
    for (const tlc_float_prop& P : s_TlcFloats)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetFloat(this->*P.pField);
            return TRUE;
        }
    for (const tlc_float_prop& P : s_TlcPassedFloats)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetFloat(this->*P.pField);
            return TRUE;
        }
    // The branches that fill pOut share the return at the end; the colour helper and the object
    // give their own result.
    if (q_strcmp(pName, "Freeze End Distance") == 0)
        pOut->SetFloat(m_FreezeEndDist);
    else if (q_strcmp(pName, "Freeze Start Distance") == 0)
        pOut->SetFloat(m_FreezeStartDist);
    else if (q_strcmp(pName, "# Phases (1-16)") == 0)
        pOut->SetInt(m_NumPhases);
    else if (prop_query::AnswerColor(pName, *pOut, "Tint", m_Tint))
        return TRUE;
    else
        return object::GetProperty(pOut, pName);
    return TRUE;
}
