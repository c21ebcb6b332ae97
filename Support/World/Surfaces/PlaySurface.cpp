// play_surface: level data, collision with per-triangle flags, rendering.
//
// Level data: one record of the "PlaySurface" table with "Resource" s, "BBox"
// ffffff, "Name" s, "HasPrivData" d, "HasSurfaceFlags" d, "DoesNotCollide" d,
// the object's and the surface keys; then a "Color" table when "HasPrivData"
// (one "Color:dddd" record per vertex) and a "Flags" table when
// "HasSurfaceFlags" (one "Flags:d" record per collision triangle).
#include "Support/World/Surfaces/PlaySurface.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
// Geometry is already in world coordinates, so one matrix serves all instances. Render instances
// hold its address, not a copy, so its value must stay identity while they are drawn.
matrix4 s_PlaySurfIdentity;

object* playsurf_Create()
{
    // The shared matrix is written here, before the object exists, because the constructor does
    // not set it. Repeating it for each new object rewrites the same value.
    play_surface::ResetSharedIdentity();
    return new play_surface;
}
} // namespace

static object_desc s_PlaySurfaceDesc(PLAY_SURFACE_TYPE, "PlaySurface", playsurf_Create, PLAY_SURFACE_ATTR,
                                     static_cast<s32>(sizeof(play_surface)), FALSE);

const matrix4& play_surface::GetSharedIdentity() { return s_PlaySurfIdentity; }
void play_surface::ResetSharedIdentity() { s_PlaySurfIdentity.Identity(); }

play_surface::play_surface() : m_pRI(nullptr)
{
    FreeVertexColors();
    m_nVertexColors = 0;
    m_Alpha = 255;
    SetCameraCollision(TRUE);
    SetCameraFade(FALSE);
}

play_surface::~play_surface()
{
    // The base destructor frees both arrays again. That does nothing the second time, because each
    // Free method leaves its pointer null.
    FreeVertexColors();
    FreeFaceFlags();
    ClearRenderPrimitives();
}

void play_surface::OnInit()
{
    special_surfaces::OnInit();
    // A placeholder box of 1000 units a side around the origin; OnImport replaces it with the box
    // read from the level record.
    m_LocalBBox.Set(vector3(-500, -500, -500), vector3(500, 500, 500));
    object::Move(vector3(0, 0, 0), FALSE);
    SetAcceptsDecals(TRUE);
}

// The count m_nVertexColors stays as it was; GetRenderVertexColors also tests the pointer, so it
// returns null from here on. Face flags are kept until the destructor.
void play_surface::OnKill() { FreeVertexColors(); }

void play_surface::OnAdvanceLogic(f32) { qcontext Scope("play_surface::OnAdvanceLogic"); }

void play_surface::SetGeometryName(const char* pName)
{
    // The name must be bound first: the vertex count and the colours below are both read by
    // locking the newly named geometry. If it can't be locked, the count is 0 and no array is
    // made.
    special_surfaces::SetGeometryName(pName);
    m_nVertexColors = static_cast<u32>(GetNumVertices());
    BuildVertexColors();
}

void play_surface::OnImport(bin_in& In)
{
    qcontext Scope("play_surface::OnImport");
    char Text[BININ_STRING_SIZE];
    // Binding the geometry rebuilds the vertex colours from its streams, so it has to come before
    // the "Color" table is read, or the baked colours would be lost.
    if (In.GetString("Resource", Text, sizeof(Text)))
        SetGeometryName(Text);
    bbox Box(vector3(0, 0, 0), vector3(0, 0, 0));
    In.GetBBox("BBox", Box);
    if (In.GetString("Name", Text, sizeof(Text)))
        SetName(Text);
    qbool bPriv = FALSE, bFlags = FALSE, bNoCollide = FALSE;
    In.GetBool("HasPrivData", bPriv);
    In.GetBool("HasSurfaceFlags", bFlags);
    // The result is kept to tell a missing key from a FALSE one; without the key, the flag stays
    // as the base import left it.
    const bool bNoCollideKey = In.GetBool("DoesNotCollide", bNoCollide);
    special_surfaces::OnImport(In);
    // The base import sets the whole object-flag word: "DoesNotCollide" is
    // applied after it, or it would never take effect.
    if (bNoCollideKey)
        SetDoesNotCollide(bNoCollide, -1);
    m_LocalBBox = Box;
    object::Move(vector3(0, 0, 0), FALSE);
    InvalidateLighting(TRUE);
    // Both tables are read from the same stream in file order, colours before flags, and after the
    // object's own keys. Swapping the two would read one table's header as the other's.
    if (bPriv)
        ImportVertexColors(In, "play_surface::OnImport");
    if (bFlags)
        ImportSurfaceFlags(In);
}

void play_surface::OnExport(bin_out& Out)
{
    // The bounds are recomputed from the geometry first.
    rigid_geom* pGeom = LockGeom();
    // Without geometry the previous m_LocalBBox is kept and exported.
    if (pGeom)
    {
        bbox Box = pGeom->GetBBox();
        Box.Union(pGeom->m_BBox);
        m_LocalBBox = Box;
    }
    UnlockGeom();
    // Comes after the new local box is stored and before m_WorldBBox is written as "BBox" below.
    object::Move(vector3(0, 0, 0), FALSE);
    Out.AddString("Name", GetName());
    Out.AddString("Resource", GetGeometryName());
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddBool("DoesNotCollide", (GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE) ? TRUE : FALSE);
    // The importer reads both tables, so both are written.
    const bool bPriv = m_pVertexColors && m_nVertexColors > 0 && HasVertexColors();
    // Colours that BuildVertexColors copied from the geometry do not set the HasVertexColors flag
    // by themselves, so an array and a count alone are not enough to write a table.
    Out.AddBool("HasPrivData", bPriv ? TRUE : FALSE);
    // Tests the count, not the array: a table of zeros has its array dropped on import but keeps
    // its count, and is still written out at full length.
    Out.AddBool("HasSurfaceFlags", m_nFaceFlags > 0 ? TRUE : FALSE);
    special_surfaces::OnExport(Out);
    Out.AddEndLine();
    if (bPriv)
        ExportVertexColors(Out);
    if (m_nFaceFlags > 0)
        ExportSurfaceFlags(Out);
}

//------------------------------------------------------------------------------
// Collision.

void play_surface::CheckCollision()
{
    if (IsHidden())
        return;
    // The base method applies the collision mesh between these two calls, so that the mesh is
    // tested under this object's guid.
    g_CollisionMgr.StartApply(m_Guid);
    special_surfaces::CheckCollision();
    g_CollisionMgr.EndApply();
}

// The owner guid is the same one SetHidden passes when it invalidates cached cells.
void play_surface::GatherTriangles() { AddCollMeshToPolyCache(m_Guid, s_PlaySurfIdentity); }

void play_surface::RenderExtraPass() { DrawCollMesh(s_PlaySurfIdentity); }

qbool play_surface::HasCollisionGeometry(qbool bFlaggedOnly)
{
    // The unflagged question is answered without looking at the geometry. The flagged one needs at
    // least one non-zero byte, and a missing array means all flags are zero, whatever m_nFaceFlags
    // says.
    if (!bFlaggedOnly)
        return TRUE;
    if (!m_pFaceFlags)
        return FALSE;
    for (u32 i = 0; i < m_nFaceFlags; i++)
        if (m_pFaceFlags[i])
            return TRUE;
    return FALSE;
}

qbool play_surface::HasSurfaceMaterials() { return TRUE; }
s32 play_surface::GetSurfaceMaterial(s32) { return 2; }

//------------------------------------------------------------------------------
// Properties.

void play_surface::EnumerateProperties(prop_enum& List)
{
    special_surfaces::EnumerateProperties(List);
    if (!prop_IsSavedOnly())
        List.AddResource("Resource Name", PROP_RESOURCE_GEOMETRY, 0, 0x02);
}

qbool play_surface::SetProperty(const char* pName, const prop_query& Query)
{
    if (pName && q_strcmp(pName, "Resource Name") == 0)
    {
        // A matching name with the wrong kind is refused here and not offered to the base class.
        if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_RESOURCE)
            return FALSE;
        // Also rebuilds the vertex colours from the new geometry, replacing any that were
        // imported.
        SetGeometryName(Query.Data.Text);
        return TRUE;
    }
    return special_surfaces::SetProperty(pName, Query);
}

qbool play_surface::GetProperty(prop_query* pOut, const char* pName)
{
    if (pOut && pName && q_strcmp(pName, "Resource Name") == 0)
    {
        pOut->SetText(PROP_TYPE_RESOURCE, GetGeometryName());
        return TRUE;
    }
    return special_surfaces::GetProperty(pOut, pName);
}

//------------------------------------------------------------------------------
// Rendering.

void play_surface::RenderDebug() { draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255)); }

// The matrix argument is ignored; the instance gets the shared identity. m_pRI remembers the
// latest instance for GetRenderInstance.
RigidRI* play_surface::BuildRenderInstance(const matrix4&, qbool bOwnTransform)
{
    RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
    m_pRI = pRI;
    const u8 B = GetFlagsB();
    if (B & (OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY))
    {
        // Counts one step per build while lighting is dirty, and stops at -128 so the signed byte
        // can't wrap to a positive value. After a relight leaves it at 10, the tenth dirty build
        // brings it to 0 and relights; a full relight does not wait.
        if (m_RelightCountdown > -128)
            m_RelightCountdown--;
        if (m_RelightCountdown <= 0 || (B & OBJECT_FLAG_B_FULL_RELIGHT))
            UpdateLighting(FALSE, FALSE);
    }
    rigid_geom* pGeom = LockGeom();
    pRI->m_pOwner = this;
    pRI->m_Colour = g_LightingMgr.GetChannelAmbient(0);
    // Cleared explicitly, since the instance comes from a pool and is not assumed to arrive with
    // these bits off.
    pRI->m_FlagWord = static_cast<u16>(pRI->m_FlagWord & ~(RIGID_RI_BIT0 | RIGID_RI_BIT1 | RIGID_RI_FADED));
    // The box, lights and sub-mesh mask are passed as pointers into this object, so it must
    // outlive the use of the instance.
    pRI->m_pBBox = &m_WorldBBox;
    pRI->m_pLights = reinterpret_cast<const u16*>(m_Lights);
    pRI->m_nLights = m_nLights;
    pRI->m_pSubMeshMask = &m_SubMeshMask;
    pRI->m_pGeom = pGeom;
    (void)GetRenderVertexColors(pGeom);
    if (bOwnTransform)
        pRI->m_Flags |= RI_FLAG_OWN_TRANSFORM;
    else
        pRI->m_Flags &= static_cast<u8>(~RI_FLAG_OWN_TRANSFORM);
    pRI->m_pMatrices = &s_PlaySurfIdentity;
    pRI->m_nMatrices = 1;
    UnlockGeom();
    return pRI;
}

void play_surface::Render()
{
    if (IsHidden())
        return;
    // Built before the occlusion test, so an occluded surface still counts down to its relight. A
    // hidden one does not, as it returns earlier.
    RigidRI* pRI = BuildRenderInstance(s_PlaySurfIdentity, FALSE);
    if (obj_IsBBoxOccluded(m_WorldBBox, &m_OcclusionCache))
        return;
    pRI->Render(this);
}

void play_surface::RenderAlternate()
{
    // Unlike Render, this path tests neither the hidden flag nor occlusion.
    RigidRI* pRI = BuildRenderInstance(s_PlaySurfIdentity, FALSE);
    pRI->SetFlag1(TRUE);
    pRI->Render(this);
}
