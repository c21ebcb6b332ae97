// special_surfaces: geometry binding, face flags, surface type, hidden flag,
// sub-mesh mask, light gathering, vertex colours, level keys and properties.
//
// Level data read after the object's own record (both tables are optional and
// announced by the derived type's "HasPrivData" / "HasSurfaceFlags" keys):
//   header "Color", N records of "Color:dddd" (R, G, B, A; each taken modulo 256)
//   header "Flags", N records of "Flags:d" (one surface-flag byte per collision triangle)
// N comes from the file: the header reader bounds it by the bytes that follow
// (8 bytes at least per record), and it is held in 32 bits.
#include "Support/World/Surfaces/SpecialSurfaces.h"

#include <cstdio>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

namespace
{
// Names in 32-byte entries, index = value.
const char s_SurfaceTypeNames[SURFACE_TYPE_COUNT][32] = {"NONE", "Stone", "Dirt",  "Leaves",    "Grass",
                                                         "Water", "Wood", "Coin", "Wet Grass", "Creaky"};

// Counts constructed objects; when it drops to zero the destructor deletes the shared name list.
s32 s_SurfLiveCount = 0;
// Bytes held in face-flag arrays over all objects: ImportSurfaceFlags adds, FreeFaceFlags
// subtracts the same count.
s32 s_SurfFaceFlagBytes = 0;
// Built on first need by BuildSurfaceNames and shared by all surfaces.
qarray<qstring>* s_pSurfNames = nullptr;

// The boolean properties kept in surface bits or attribute bits.
enum surf_bool_target
{
    SURF_BOOL_GOLD,
    SURF_BOOL_HIDDEN,
    SURF_BOOL_DECALS,
    SURF_BOOL_SQUEAKY,
    SURF_BOOL_SELF_ILLUM,
    SURF_BOOL_COPY_R,
};
// SetProperty and GetProperty both look a name up in this table and then switch on its target. A
// new entry needs a case in both switches; without one, setting it would report success and change
// nothing.
struct surf_bool_prop
{
    const char* pName;
    surf_bool_target Target;
};
// The spelling must match the names EnumerateProperties lists, or a listed property could not be
// read or set here.
const surf_bool_prop s_SurfBoolProps[] = {
    {"Is Gold Pile", SURF_BOOL_GOLD},
    {"Is Hidden", SURF_BOOL_HIDDEN},
    {"Accepts Decals", SURF_BOOL_DECALS},
    {"IsSqueakyChickenBoard", SURF_BOOL_SQUEAKY},
    {"Self Illuminated", SURF_BOOL_SELF_ILLUM},
    {"Technical\\Copy R to A in lighting", SURF_BOOL_COPY_R},
};

// "Submesh%dHidden" -> n, or -1.
s32 surf_SubMeshPropIndex(const char* pName)
{
    if (q_strncmp(pName, "Submesh", 7) != 0)
        return -1;
    const char* p = pName + 7;
    s32 n = 0, Digits = 0;
    while (*p >= '0' && *p <= '9' && Digits < 3)
    {
        // For "Submesh12Hidden" n goes 1, 12, and p stops at "Hidden", giving 12. The three-digit
        // limit keeps n at 999 or less; a fourth digit stays in front of "Hidden" and fails the
        // comparison below.
        n = n * 10 + (*p - '0');
        p++;
        Digits++;
    }
    // 63 is the highest bit of the 64-bit mask, so "Submesh64Hidden" gives -1, as does a name
    // without digits.
    if (Digits == 0 || n > 63 || q_strcmp(p, "Hidden") != 0)
        return -1;
    // "Submesh07Hidden" is not a name the list holds.
    if (Digits > 1 && pName[7] == '0')
        return -1;
    return n;
}

u8 surf_ScaleByte(u8 v)
{
    // The fraction is cut off, not rounded: 255 gives 191.25 and so 191, while 100 gives 75.
    f32 f = static_cast<f32>(v) * 0.75f;
    if (f < 0.0f)
        f = 0.0f;
    if (f > 255.0f)
        f = 255.0f;
    return static_cast<u8>(f);
}

u8 surf_AddCapped(u8 a, u8 b)
{
    // The sum is taken in 32 bits so that it can be capped: 200 + 100 gives 255, where a byte
    // would wrap to 44.
    const s32 s = a + b;
    return static_cast<u8>(s > 255 ? 255 : s);
}
} // namespace

const char* surface_GetTypeName(s32 Index)
{
    // An index out of range yields "NONE", so callers get a usable string and not null.
    return (Index >= 0 && Index < SURFACE_TYPE_COUNT) ? s_SurfaceTypeNames[Index] : s_SurfaceTypeNames[0];
}

s32 surface_FindType(const char* pName)
{
    if (!pName)
        return -1;
    // The comparison ignores case. A null or unknown name gives -1, which SetSurfaceType turns
    // into its default type.
    for (s32 i = 0; i < SURFACE_TYPE_COUNT; i++)
        if (q_stricmp(pName, s_SurfaceTypeNames[i]) == 0)
            return i;
    return -1;
}

// TRUE for the listed object types and for objects with either plant attribute bit. SetHidden uses
// it to leave the polygon cache alone for such objects.
qbool surface_SkipsPolyCache(const object* pObject)
{
    switch (pObject->GetType())
    {
    case SURFACE_TYPE_ID_PICKUP:
    case SURFACE_TYPE_ID_PROP:
    case SURFACE_TYPE_ID_TREASURE_CHEST:
    case SURFACE_TYPE_ID_SAVE_PEDESTAL:
    case SURFACE_TYPE_ID_SWITCH:
        return TRUE;
    default:
        break;
    }
    return (pObject->GetAttrBits() & (SURFACE_ATTR_PLANT | SURFACE_ATTR_PLANT2)) ? TRUE : FALSE;
}

//------------------------------------------------------------------------------

special_surfaces::special_surfaces()
    : m_pFaceFlags(nullptr), m_SubMeshMask(SURFACE_ALL_SUBMESHES), m_pVertexColors(nullptr), m_LightColor(0u),
      m_MinLightColor(0u), m_nFaceFlags(0), m_nVertexColors(0), m_nLights(0), m_SurfaceByte(0x10), m_SurfaceBits(0),
      m_RelightCountdown(static_cast<s8>(q_irand(-10, 0))), m_GeomVertexCount(-1), m_pCountedGeom(nullptr)
{
    // With m_nLights at 0 these slots are not read until UpdateLighting fills them. The initial
    // m_SurfaceByte of 0x10 means surface type 2, "Dirt", in the bits from 3 up, with the hidden
    // bit clear.
    for (s16& L : m_Lights)
        L = -1;
    s_SurfLiveCount++;
}

special_surfaces::~special_surfaces()
{
    FreeVertexColors();
    FreeFaceFlags();
    // The last surface to go deletes the name list. Nulling the pointer lets BuildSurfaceNames
    // make it again when another surface appears.
    if (--s_SurfLiveCount <= 0)
    {
        s_SurfLiveCount = 0;
        delete s_pSurfNames;
        s_pSurfNames = nullptr;
    }
    // The handle is given back only while the resource manager is up; otherwise it is just reset
    // below. The unlock comes before the release.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.UnlockRHandle(&m_hGeom);
        g_RscMgr.ReleaseRHandle(&m_hGeom);
    }
    m_hGeom.m_Handle = RHANDLE_NONE;
}

s32 special_surfaces::GetLiveCount() { return s_SurfLiveCount; }
s32 special_surfaces::GetFaceFlagStatistic() { return s_SurfFaceFlagBytes; }
const qarray<qstring>* special_surfaces::GetSurfaceNameList() { return s_pSurfNames; }

void special_surfaces::BuildSurfaceNames()
{
    // Repeated calls do nothing, so both OnInit and EnumerateProperties can call this without
    // knowing which comes first.
    if (s_pSurfNames)
        return;
    s_pSurfNames = new qarray<qstring>;
    for (s32 i = 0; i < SURFACE_TYPE_COUNT; i++)
        if (qstring* p = s_pSurfNames->Append())
            *p = s_SurfaceTypeNames[i];
}

void special_surfaces::OnInit() { BuildSurfaceNames(); }

void special_surfaces::FreeFaceFlags()
{
    if (m_pFaceFlags)
    {
        // Relies on m_nFaceFlags still being the size of this array, so the count must not be
        // changed before this call. The count itself is left alone, since an all-zero table is
        // kept as a count without an array.
        s_SurfFaceFlagBytes -= static_cast<s32>(m_nFaceFlags);
        delete[] m_pFaceFlags;
        m_pFaceFlags = nullptr;
    }
}

void special_surfaces::FreeVertexColors()
{
    // Leaves m_nVertexColors unchanged, so readers have to test the pointer as well as the count.
    delete[] m_pVertexColors;
    m_pVertexColors = nullptr;
}

// The colours reach the drawing only when their count equals the geometry's
// vertex count: colours of another count would be read past their end.
const qcolor* special_surfaces::GetVertexColors()
{
    rigid_geom* pGeom = LockGeom();
    const qcolor* p = GetRenderVertexColors(pGeom);
    // The returned pointer is into this object's own array, not the geometry, so it outlasts the
    // unlock. It ends when the colours are freed or rebuilt.
    UnlockGeom();
    return p;
}

//------------------------------------------------------------------------------
// Geometry.

rigid_geom* special_surfaces::LockGeom()
{
    // Returns null when the manager is down or no geometry is bound. Callers test the result and
    // call UnlockGeom either way.
    if (!g_RscMgr.IsInitialised() || m_hGeom.IsNone())
        return nullptr;
    return static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&m_hGeom));
}

void special_surfaces::UnlockGeom()
{
    if (g_RscMgr.IsInitialised())
        g_RscMgr.UnlockRHandle(&m_hGeom);
}

qbool special_surfaces::HasGeometry()
{
    const bool b = LockGeom() != nullptr;
    UnlockGeom();
    return b ? TRUE : FALSE;
}

qbool special_surfaces::IsPlant() { return FALSE; }
void special_surfaces::UpdateL2W() {}

s32 special_surfaces::GetNumVertices()
{
    rigid_geom* pGeom = LockGeom();
    s32 n = 0;
    if (pGeom)
    {
        // Vertex groups are the streams that carry positions; a 4-byte stream
        // after one holds its colours and is not a group of its own.
        geom_element E;
        // The sum has to follow the same rule as GetVertex and GetRenderVertexColors, because
        // colours are indexed by vertex number across all groups. Position streams of 100 and 50
        // vertices, with a colour stream after the first, give 150.
        for (s32 s = 0; s < static_cast<s32>(pGeom->m_Streams.size()); s++)
            if (pGeom->GetElement(GEOM_ELEM_POSITION, s, E))
                n += pGeom->m_Streams[static_cast<size_t>(s)].GetVertexCount();
    }
    UnlockGeom();
    return n;
}

s32 special_surfaces::GetNumSubMeshes()
{
    rigid_geom* pGeom = LockGeom();
    const s32 n = pGeom ? static_cast<s32>(pGeom->m_SubMeshes.size()) : 0;
    UnlockGeom();
    return n;
}

s32 special_surfaces::GetGeometryIndex() const
{
    // Drops the top bit of the handle and copies bit 30 into its place, sign-extending a 31-bit
    // number: 0x80000005 gives 5 and 0x7FFFFFFF gives -1.
    const u32 Low = m_hGeom.m_Handle & 0x7FFFFFFFu;
    const u32 Word = Low | ((Low & 0x40000000u) << 1);
    return static_cast<s32>(Word);
}

void special_surfaces::SetGeometryName(const char* pName)
{
    if (!g_RscMgr.IsInitialised())
        return;
    g_RscMgr.SetRHandleName(&m_hGeom, pName);
    // The cached vertex count is keyed by the geometry's address, which a later geometry could
    // reuse, so a new name discards both count and key.
    m_GeomVertexCount = -1;
    m_pCountedGeom = nullptr;
}

const char* special_surfaces::GetGeometryName()
{
    // A missing name becomes an empty string, so the result can go straight to the exporter or a
    // property query.
    const char* p = (g_RscMgr.IsInitialised() && !m_hGeom.IsNone()) ? g_RscMgr.GetRHandleName(&m_hGeom) : nullptr;
    return p ? p : "";
}

rhandle* special_surfaces::GetGeometryHandle() { return &m_hGeom; }

qbool special_surfaces::IsGeometryLoaded()
{
    return (g_RscMgr.IsInitialised() && !m_hGeom.IsNone() && g_RscMgr.IsLoaded(&m_hGeom)) ? TRUE : FALSE;
}

s32 special_surfaces::FindSubMesh(const char* pName)
{
    rigid_geom* pGeom = LockGeom();
    const s32 n = pGeom ? pGeom->FindSubMesh(pName) : 0;
    UnlockGeom();
    return n;
}

collmesh* special_surfaces::GetCollMesh()
{
    rigid_geom* pGeom = LockGeom();
    UnlockGeom();
    return pGeom ? &pGeom->m_CollMesh : nullptr;
}

void special_surfaces::GetCollisionBBox(bbox* pOut, const matrix4& M)
{
    rigid_geom* pGeom = LockGeom();
    if (pGeom)
    {
        *pOut = pGeom->GetBBox();
        pOut->Transform(M);
        UnlockGeom();
        return;
    }
    UnlockGeom();
    // A 100 cm cube around the local origin, carried by the matrix.
    const f32 Lo = -50.0f, Hi = 50.0f;
    for (s32 Row = 0; Row < 3; Row++)
    {
        // Each row starts at its translation, then every axis adds the smaller product to Min and
        // the larger to Max, so negative matrix entries work too. With an identity rotation and a
        // translation of 200, the row gives 150 to 250; a 45-degree turn widens it to about 70.7
        // either side.
        f32 Min = M(Row, 3), Max = M(Row, 3);
        for (s32 Col = 0; Col < 3; Col++)
        {
            const f32 a = M(Row, Col) * Lo, b = M(Row, Col) * Hi;
            Min += a < b ? a : b;
            Max += a < b ? b : a;
        }
        (&pOut->Min.x)[Row] = Min;
        (&pOut->Max.x)[Row] = Max;
    }
}

s32 special_surfaces::GetVertex(s32 n, vector3* pPosition, vector3* pNormal, qcolor* pColor)
{
    rigid_geom* pGeom = LockGeom();
    if (pGeom && n >= 0)
    {
        // n counts through all position streams in order. With groups of 100 and 50 vertices, n =
        // 120 passes the first group and becomes vertex 20 of the second.
        s32 Rest = n;
        for (s32 s = 0; s < static_cast<s32>(pGeom->m_Streams.size()); s++)
        {
            geom_element Pos;
            if (!pGeom->GetElement(GEOM_ELEM_POSITION, s, Pos))
                continue;
            const geom_stream& S = pGeom->m_Streams[static_cast<size_t>(s)];
            const s32 Count = S.GetVertexCount();
            if (Rest >= Count)
            {
                Rest -= Count;
                continue;
            }
            UpdateL2W();
            matrix4 L2W;
            GetL2W(&L2W);
            // Byte offset of the vertex from the first element; with a stride of 32, vertex 2 is
            // at 64.
            const size_t At = static_cast<size_t>(Rest) * static_cast<size_t>(S.Stride);
            // These defaults are returned when the element is absent, is not at least three
            // floats, or would be read past the end of the stream. The bounds check subtracts the
            // element's own offset within the data, since At is counted from pFirst.
            vector3 P(0, 0, 0), N(0, 1, 0);
            if (Pos.pFirst && Pos.bFloat && Pos.Components >= 3 && At + 12 <= S.Data.size() - (Pos.pFirst - S.Data.data()))
                std::memcpy(&P.x, Pos.pFirst + At, 12);
            geom_element Nrm;
            if (pGeom->GetElement(GEOM_ELEM_NORMAL, s, Nrm) && Nrm.pFirst && Nrm.bFloat && Nrm.Components >= 3 &&
                At + 12 <= S.Data.size() - (Nrm.pFirst - S.Data.data()))
                std::memcpy(&N.x, Nrm.pFirst + At, 12);
            // White stands unless the next stream is the colour stream of this group.
            qcolor C(255, 255, 255, 255);
            if (s + 1 < static_cast<s32>(pGeom->m_Streams.size()))
            {
                const geom_stream& Next = pGeom->m_Streams[static_cast<size_t>(s + 1)];
                // A colour stream is recognised by its 4-byte stride and a vertex count equal to
                // that of the position stream just before it. Its bytes are stored blue first.
                if (Next.Stride == 4 && Next.GetVertexCount() == Count)
                {
                    const u8* p = Next.Data.data() + 4 * static_cast<size_t>(Rest);
                    C.B = p[0];
                    C.G = p[1];
                    C.R = p[2];
                    C.A = p[3];
                }
            }
            // Each output may be null; BuildVertexColors, for one, asks for the colour alone.
            if (pPosition)
                *pPosition = L2W.Transform(P);
            if (pNormal)
                *pNormal = L2W.RotateVector(N);
            if (pColor)
                *pColor = C;
            UnlockGeom();
            return 1;
        }
    }
    UnlockGeom();
    q_DebugMsg(3, "Could not find vertex #%d in %s's geometry\n", n, GetName());
    return 0;
}

void special_surfaces::BuildVertexColors()
{
    FreeVertexColors();
    if (m_nVertexColors == 0)
        return;
    m_pVertexColors = new qcolor[m_nVertexColors];
    // White is written first so that vertices the loop below doesn't reach, if it stops early,
    // still have a defined colour.
    for (u32 i = 0; i < m_nVertexColors; i++)
        m_pVertexColors[i] = qcolor(255, 255, 255, 255);
    // Each GetVertex call locks the geometry and walks the streams from the start, so the cost
    // grows with vertices times streams. It is paid when the colours are built, not when they are
    // drawn.
    for (u32 i = 0; i < m_nVertexColors; i++)
    {
        if (!GetVertex(static_cast<s32>(i), nullptr, nullptr, &m_pVertexColors[i]))
        {
            q_DebugMsg(3, "Could not get vertex position!\n");
            break;
        }
    }
}

const qcolor* special_surfaces::GetRenderVertexColors(rigid_geom* pGeom)
{
    if (m_nVertexColors == 0 || !m_pVertexColors || !pGeom)
        return nullptr;
    // The streams are counted again only for another geometry or after SetGeometryName has reset
    // the count; otherwise the cached number is compared. The caller passes a geometry it has
    // already locked.
    if (m_pCountedGeom != pGeom || m_GeomVertexCount < 0)
    {
        s32 n = 0;
        geom_element E;
        for (s32 s = 0; s < static_cast<s32>(pGeom->m_Streams.size()); s++)
            if (pGeom->GetElement(GEOM_ELEM_POSITION, s, E))
                n += pGeom->m_Streams[static_cast<size_t>(s)].GetVertexCount();
        m_GeomVertexCount = n;
        m_pCountedGeom = pGeom;
    }
    // Colours of another vertex count would be read past their end.
    return static_cast<s32>(m_nVertexColors) == m_GeomVertexCount ? m_pVertexColors : nullptr;
}

//------------------------------------------------------------------------------
// Sub-meshes, decals, surface type, hiding.

void special_surfaces::ShowSubMesh(s32 Index, qbool bHide)
{
    if (Index < 0 || Index > 63)
        return;
    const u64 Bit = u64(1) << Index;
    // Despite the method's name, TRUE hides. Hiding sub-mesh 2 of an untouched surface clears bits
    // 2 and 63, giving 0x7FFFFFFFFFFFFFFB.
    m_SubMeshMask = bHide ? (m_SubMeshMask & ~Bit) : (m_SubMeshMask | Bit);
    // A mask still all ones means "never changed": bit 63 goes with any change.
    m_SubMeshMask &= ~(u64(1) << 63);
}

s32 special_surfaces::IsSubMeshHidden(s32 Index) const
{
    if (Index < 0 || Index > 63)
        return 0;
    return (m_SubMeshMask & (u64(1) << Index)) ? 0 : 1;
}

void special_surfaces::SetAcceptsDecals(qbool bOn)
{
    // The setting is held both as a surface bit and as an object attribute. Changing it through
    // this method keeps the two in step.
    m_SurfaceBits = bOn ? static_cast<u8>(m_SurfaceBits | 0x01) : static_cast<u8>(m_SurfaceBits & ~0x01);
    m_AttrBits = bOn ? (m_AttrBits | SURFACE_ATTR_ACCEPTS_DECALS) : (m_AttrBits & ~SURFACE_ATTR_ACCEPTS_DECALS);
}

void special_surfaces::SetSurfaceType(s32 Index)
{
    // Any index outside the table, including the -1 for an unknown name, falls back to dirt.
    if (Index < 0 || Index >= SURFACE_TYPE_COUNT)
        Index = SURFACE_TYPE_DIRT;
    // The type sits above the three low bits, which are kept: index 5 contributes 0x28, and the
    // highest, 9, contributes 0x48.
    m_SurfaceByte = static_cast<u8>((m_SurfaceByte & 0x07) | (Index << 3));
}

void special_surfaces::SetSurfaceTypeByName(const char* pName) { SetSurfaceType(surface_FindType(pName)); }

void special_surfaces::SetHidden(qbool bHidden)
{
    const u8 Old = m_SurfaceByte;
    m_SurfaceByte = bHidden ? static_cast<u8>(m_SurfaceByte | 0x01) : static_cast<u8>(m_SurfaceByte & ~0x01);
    // An unchanged state returns before the cache is touched, so setting the same value again
    // costs nothing there.
    if (Old == m_SurfaceByte)
        return;
    if (GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE)
        return;
    if (surface_SkipsPolyCache(this))
        return;
    // The surface bit is already changed here, so cells refilled after this call see the new
    // state.
    g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
}

//------------------------------------------------------------------------------
// Lighting.

qbool special_surfaces::UsesLight(u16 LightId)
{
    for (s32 i = 0; i < m_nLights; i++)
        if (static_cast<u16>(m_Lights[i]) == LightId)
            return TRUE;
    return FALSE;
}

void special_surfaces::UpdateLighting(qbool bAddChannelAmbient, qbool bExtra)
{
    const u8 B = GetFlagsB();
    const bool bDirty = (B & OBJECT_FLAG_B_FULL_RELIGHT) != 0;
    const bool bPending = (B & OBJECT_FLAG_B_LIGHTING_DIRTY) != 0;
    // A full relight goes ahead at once. Plain dirty lighting waits until the countdown that
    // BuildRenderInstance runs has reached zero, which limits how often a surface is relit.
    if (!bDirty && !(bPending && m_RelightCountdown <= 0))
        return;
    qcolor Colour(0u);
    const s32 n = g_LightingMgr.GetEffectiveLights(m_WorldBBox, &Colour, m_Lights, SURFACE_MAX_LIGHTS,
                                                   bAddChannelAmbient ? FALSE : TRUE, m_AttrBits, bExtra,
                                                   m_LightChannels);
    // The count is kept between 0 and the array size, because UsesLight and the render instance
    // rely on it for reading m_Lights.
    m_nLights = static_cast<s8>(n < 0 ? 0 : (n > SURFACE_MAX_LIGHTS ? SURFACE_MAX_LIGHTS : n));
    // The next wait is at least 10 and must fit a signed byte: -3 becomes 7 and is raised to 10, 5
    // becomes 15 under a full relight, and 120 would become 130 and is held at 127.
    const s32 Next = m_RelightCountdown + 10;
    m_RelightCountdown = static_cast<s8>(Next < 10 ? 10 : (Next > 127 ? 127 : Next));
    // Scaling comes before the ambient is added, so the ambient counts in full: a light of 200
    // becomes 150, and with an ambient of 120 it is capped at 255.
    Colour.R = surf_ScaleByte(Colour.R);
    Colour.G = surf_ScaleByte(Colour.G);
    Colour.B = surf_ScaleByte(Colour.B);
    Colour.A = surf_ScaleByte(Colour.A);
    if (bAddChannelAmbient)
    {
        const qcolor& Amb = g_LightingMgr.GetChannelAmbient(0);
        Colour.R = surf_AddCapped(Colour.R, Amb.R);
        Colour.G = surf_AddCapped(Colour.G, Amb.G);
        Colour.B = surf_AddCapped(Colour.B, Amb.B);
        Colour.A = surf_AddCapped(Colour.A, Amb.A);
    }
    // The minimum applies to each colour channel separately and is applied last, after scaling and
    // ambient. Alpha has no minimum.
    if (Colour.R < m_MinLightColor.R)
        Colour.R = m_MinLightColor.R;
    if (Colour.G < m_MinLightColor.G)
        Colour.G = m_MinLightColor.G;
    if (Colour.B < m_MinLightColor.B)
        Colour.B = m_MinLightColor.B;
    m_LightColor = Colour;
    ClearLightingDirty();
}

//------------------------------------------------------------------------------
// Collision.

u32 special_surfaces::GetSurfaceFlags(s32 PrimitiveKey)
{
    // No array means all flags are zero, even when the count is not. The negative test comes
    // before the unsigned cast, which would turn -1 into a huge index.
    if (!m_pFaceFlags || PrimitiveKey < 0 || static_cast<u32>(PrimitiveKey) >= m_nFaceFlags)
        return 0;
    return m_pFaceFlags[PrimitiveKey];
}

void special_surfaces::CheckCollision()
{
    rigid_geom* pGeom = LockGeom();
    if (pGeom)
        g_CollisionMgr.ApplyCollMesh(&pGeom->m_CollMesh);
    UnlockGeom();
}

void special_surfaces::DrawCollMesh(const matrix4& M)
{
    rigid_geom* pGeom = LockGeom();
    if (pGeom)
        pGeom->m_CollMesh.Render(M, TRUE, TRUE, nullptr);
    UnlockGeom();
    // With no geometry the object's debug view is drawn in place of the mesh. After the unlock
    // pGeom serves just as a null test.
    if (!pGeom)
        RenderDebug();
}

void special_surfaces::AddCollMeshToPolyCache(guid Owner, const matrix4& M)
{
    rigid_geom* pGeom = LockGeom();
    if (pGeom)
        pGeom->m_CollMesh.GatherTriangles(M, Owner);
    UnlockGeom();
}

//------------------------------------------------------------------------------
// Level data.

void special_surfaces::OnImport(bin_in& In)
{
    qcontext Scope("special_surfaces::OnImport");
    object::OnImport(In);
    // The present state is the starting value and the setter runs only when the key exists, so a
    // record without it changes nothing. The hidden and squeaky keys work the same way.
    qbool bGold = IsGoldPile();
    if (In.GetBool("IsGoldPile", bGold))
        SetGoldPile(bGold);
    qbool bHidden = IsHidden();
    if (In.GetBool("IsHidden", bHidden))
        SetHidden(bHidden);
    // Decals differ from the other keys: the default depends on the object type and the setter
    // runs even without the key, so a value set in OnInit does not carry over by itself.
    qbool bDecals = GetType() == SURFACE_TYPE_ID_PLAY_SURFACE ? TRUE : FALSE;
    In.GetBool("Decals", bDecals);
    SetAcceptsDecals(bDecals);
    qbool bSqueaky = (m_SurfaceBits & 0x08) ? TRUE : FALSE;
    if (In.GetBool("IsSqueakyChickenBoard", bSqueaky))
        m_SurfaceBits = bSqueaky ? static_cast<u8>(m_SurfaceBits | 0x08) : static_cast<u8>(m_SurfaceBits & ~0x08);
    char Type[BININ_STRING_SIZE];
    // An unknown name selects dirt; a missing key leaves the type as it is.
    if (In.GetString("Surface Type", Type, sizeof(Type)))
        SetSurfaceTypeByName(Type);
}

void special_surfaces::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    Out.AddBool("IsGoldPile", IsGoldPile());
    Out.AddBool("IsHidden", IsHidden());
    Out.AddBool("Decals", AcceptsDecals());
    Out.AddBool("IsSqueakyChickenBoard", (m_SurfaceBits & 0x08) ? TRUE : FALSE);
    // The type is stored by name, which is what OnImport looks up, not by its index.
    Out.AddString("Surface Type", surface_GetTypeName(GetSurfaceType()));
}

void special_surfaces::ImportSurfaceFlags(bin_in& In)
{
    // Without a header the flags already held are kept.
    if (!In.ReadHeader())
    {
        q_DebugMsg(3, "special_surfaces::ImportSurfaceFlags: '%s' has no face-flag table\n", GetName());
        return;
    }
    const s32 Count = In.GetHeaderValue();
    // Must precede the new count: the byte statistic is reduced by the old m_nFaceFlags.
    FreeFaceFlags();
    m_nFaceFlags = Count > 0 ? static_cast<u32>(Count) : 0;
    if (m_nFaceFlags == 0)
        return;
    m_pFaceFlags = new u8[m_nFaceFlags];
    // A table that ends early leaves its remaining triangles without flags.
    std::memset(m_pFaceFlags, 0, m_nFaceFlags);
    s_SurfFaceFlagBytes += static_cast<s32>(m_nFaceFlags);
    bool bAny = false;
    for (u32 i = 0; i < m_nFaceFlags; i++)
    {
        if (!In.ReadFields())
        {
            q_DebugMsg(3, "special_surfaces::ImportSurfaceFlags: '%s' face-flag table ends at record %u of %u\n",
                       GetName(), i, m_nFaceFlags);
            break;
        }
        s32 Flags = 0;
        In.GetS32("Flags", Flags);
        // Just the low eight bits are kept, so 257 is stored as 1 and 256 as 0.
        m_pFaceFlags[i] = static_cast<u8>(Flags);
        bAny = bAny || m_pFaceFlags[i] != 0;
    }
    // All zero: no array, but the count keeps the record count.
    if (!bAny)
        FreeFaceFlags();
}

void special_surfaces::ImportVertexColors(bin_in& In, const char* pScope)
{
    if (!In.ReadHeader())
    {
        q_DebugMsg(3, "%s: '%s' has no vertex-colour table\n", pScope, GetName());
        return;
    }
    const s32 Count = In.GetHeaderValue();
    // The table replaces the colours and the count that binding the geometry produced. If the new
    // count differs from the geometry's vertices, the colours are held but GetRenderVertexColors
    // won't hand them out.
    FreeVertexColors();
    m_nVertexColors = Count > 0 ? static_cast<u32>(Count) : 0;
    if (m_nVertexColors > 0)
    {
        m_pVertexColors = new qcolor[m_nVertexColors];
        // Records missing from a table that ends early stay white.
        for (u32 i = 0; i < m_nVertexColors; i++)
            m_pVertexColors[i] = qcolor(255, 255, 255, 255);
        for (u32 i = 0; i < m_nVertexColors; i++)
        {
            if (!In.ReadFields())
            {
                q_DebugMsg(3, "%s: '%s' vertex-colour table ends at record %u of %u\n", pScope, GetName(), i,
                           m_nVertexColors);
                break;
            }
            In.GetColor("Color", m_pVertexColors[i]);
        }
        // This flag is what lets play_surface::OnExport write the colours back out.
        SetHasVertexColors(TRUE);
    }
    // Also reached for an empty table, because the old colours have been freed by then.
    ClearRenderPrimitives();
}

void special_surfaces::ExportVertexColors(bin_out& Out) const
{
    // The header count must equal the number of records that follow, since the importer reads that
    // many; without an array it is 0.
    Out.AddHeader("Color", static_cast<s32>(m_pVertexColors ? m_nVertexColors : 0));
    if (!m_pVertexColors)
        return;
    for (u32 i = 0; i < m_nVertexColors; i++)
    {
        Out.AddColor("Color", m_pVertexColors[i]);
        Out.AddEndLine();
    }
}

void special_surfaces::ExportSurfaceFlags(bin_out& Out) const
{
    Out.AddHeader("Flags", static_cast<s32>(m_nFaceFlags));
    for (u32 i = 0; i < m_nFaceFlags; i++)
    {
        // When import dropped an all-zero array, zeros are written in its place, so a table of 500
        // records comes back as 500 records.
        Out.AddS32("Flags", m_pFaceFlags ? m_pFaceFlags[i] : 0);
        Out.AddEndLine();
    }
}

//------------------------------------------------------------------------------
// Editor properties.

void special_surfaces::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    List.AddBool("Is Gold Pile", 0x02);
    List.AddBool("Is Hidden", 0x22);
    // The per-sub-mesh entries are listed once the mask has been changed. Showing every sub-mesh
    // again does not remove them, since bit 63 stays clear.
    if (m_SubMeshMask != SURFACE_ALL_SUBMESHES)
    {
        for (s32 i = 0; i < 64; i++)
        {
            char Name[32];
            // The format must agree with surf_SubMeshPropIndex, which parses these names. The
            // longest, "Submesh63Hidden", takes 15 characters and a terminator.
            std::snprintf(Name, sizeof(Name), "Submesh%dHidden", i);
            List.AddBool(Name, 0x38);
        }
    }
    // The list is dereferenced below, and this call guarantees it has been allocated even if
    // OnInit has not run.
    BuildSurfaceNames();
    if (!prop_IsSavedOnly())
    {
        List.AddEnumByName("Surface Type", *s_pSurfNames, 0x02);
        List.AddBool("Accepts Decals", 0x02);
        List.AddBool("IsSqueakyChickenBoard", 0x02);
        List.AddBool("Self Illuminated", 0x02);
        List.AddHeader("Technical", 0x02, 0);
        List.AddBool("Technical\\Copy R to A in lighting", 0x02);
    }
}

qbool special_surfaces::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    for (const surf_bool_prop& P : s_SurfBoolProps)
    {
        if (q_strcmp(pName, P.pName) != 0)
            continue;
        // A known name with another kind of value fails here and is not passed on to the base
        // class.
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        const qbool b = Query.Data.Bool ? TRUE : FALSE;
        switch (P.Target)
        {
        case SURF_BOOL_GOLD: SetGoldPile(b); break;
        case SURF_BOOL_HIDDEN: SetHidden(b); break;
        // Decals, like the hidden flag above, go through a setter because more than one bit
        // depends on them; the cases below change m_SurfaceBits alone.
        case SURF_BOOL_DECALS: SetAcceptsDecals(b); break;
        case SURF_BOOL_SQUEAKY: m_SurfaceBits = b ? (m_SurfaceBits | 0x08) : (m_SurfaceBits & ~0x08); break;
        case SURF_BOOL_SELF_ILLUM: m_SurfaceBits = b ? (m_SurfaceBits | 0x02) : (m_SurfaceBits & ~0x02); break;
        case SURF_BOOL_COPY_R: m_SurfaceBits = b ? (m_SurfaceBits | 0x04) : (m_SurfaceBits & ~0x04); break;
        }
        return TRUE;
    }
    const s32 Sub = surf_SubMeshPropIndex(pName);
    if (Sub >= 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // TRUE means hidden in both the property and the method, so the value is passed on as it
        // is.
        ShowSubMesh(Sub, Query.Data.Bool);
        return TRUE;
    }
    if (q_strcmp(pName, "Surface Type") == 0 &&
        (Query.Kind == PROP_TYPE_STRING || Query.Kind == PROP_TYPE_ENUM_BY_NAME))
        SetSurfaceTypeByName(Query.Data.Text);
    return object::SetProperty(pName, Query);
}

qbool special_surfaces::GetProperty(prop_query* pOut, const char* pName)
{
    qcontext Scope("special_surfaces::GetProperty");
    if (!pOut || !pName)
        return FALSE;
    for (const surf_bool_prop& P : s_SurfBoolProps)
    {
        if (q_strcmp(pName, P.pName) != 0)
            continue;
        qbool b = FALSE;
        switch (P.Target)
        {
        case SURF_BOOL_GOLD: b = IsGoldPile(); break;
        case SURF_BOOL_HIDDEN: b = IsHidden(); break;
        case SURF_BOOL_DECALS: b = AcceptsDecals(); break;
        case SURF_BOOL_SQUEAKY: b = (m_SurfaceBits & 0x08) ? TRUE : FALSE; break;
        case SURF_BOOL_SELF_ILLUM: b = (m_SurfaceBits & 0x02) ? TRUE : FALSE; break;
        case SURF_BOOL_COPY_R: b = (m_SurfaceBits & 0x04) ? TRUE : FALSE; break;
        }
        pOut->SetBool(b);
        return TRUE;
    }
    if (q_strcmp(pName, "Surface Type") == 0)
    {
        // The text comes from the static name table, so it does not depend on this object's
        // lifetime.
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, surface_GetTypeName(GetSurfaceType()));
        return TRUE;
    }
    // Tried after the fixed names. A sub-mesh name is answered even while EnumerateProperties does
    // not list it; on an untouched mask the answer is FALSE.
    const s32 Sub = surf_SubMeshPropIndex(pName);
    if (Sub >= 0)
    {
        pOut->SetBool(IsSubMeshHidden(Sub) ? TRUE : FALSE);
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}
