// special_surfaces: the base of every object that owns a piece of rigid level
// geometry (play surfaces, rigid instances and their derived types): the
// geometry handle, per-triangle surface flags, the ground surface type, the
// hidden flag, the 64-bit visible sub-mesh mask, the gathered lights and a
// copy of the per-vertex colours. Never registered as a type of its own.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"

class rigid_geom;
class collmesh;
template <class T> class qarray;

constexpr s32 SURFACE_TYPE_COUNT = 10;
constexpr s32 SURFACE_TYPE_DIRT = 2;
constexpr s32 SURFACE_MAX_LIGHTS = 8;
constexpr u64 SURFACE_ALL_SUBMESHES = ~u64(0);

// Attribute bits the geometry types read and keep in step.
enum : u32
{
    SURFACE_ATTR_ACCEPTS_DECALS = 0x1000000,
    SURFACE_ATTR_PLANT = 0x40000000,
    SURFACE_ATTR_PLANT2 = 0x80000000,
};

// Type ids whose hiding and moving never touch the collision triangle cache.
enum : s32
{
    SURFACE_TYPE_ID_RIGID_INSTANCE = 5,
    SURFACE_TYPE_ID_PLAY_SURFACE = 6,
    SURFACE_TYPE_ID_PROP = 30,
    SURFACE_TYPE_ID_PICKUP = 34,
    SURFACE_TYPE_ID_TREASURE_CHEST = 36,
    SURFACE_TYPE_ID_SAVE_PEDESTAL = 49,
    SURFACE_TYPE_ID_SWITCH = 51,
};

// The ten ground surface type names in index order ("NONE" .. "Creaky").
const char* surface_GetTypeName(s32 Index); // "NONE" outside 0..9
// Index of the name (any letter case), -1 when it is none of the ten.
s32 surface_FindType(const char* pName);
// True for the types (and plant attribute bits) that never touch the triangle cache.
qbool surface_SkipsPolyCache(const object* pObject);

class special_surfaces : public object
{
public:
    special_surfaces();
    ~special_surfaces() override;

    void OnInit() override;
    const qcolor* GetVertexColors() override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void CheckCollision() override; // applies the collision mesh to the query in progress
    qbool UsesLight(u16 LightId) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    u32 GetSurfaceFlags(s32 PrimitiveKey) override;
    void SetGeometryName(const char* pName) override;
    const char* GetGeometryName() override;
    rhandle* GetGeometryHandle() override;
    qbool IsGeometryLoaded() override;

    // Operations added by the geometry base.
    virtual qbool HasGeometry();
    virtual qbool IsPlant();
    virtual void ImportSurfaceFlags(bin_in& In);
    virtual void UpdateL2W();
    virtual s32 GetNumVertices();
    virtual s32 GetNumSubMeshes();

    // The handle's resource index as a signed number (-1 for none).
    s32 GetGeometryIndex() const;

    void ShowSubMesh(s32 Index, qbool bHide);
    s32 IsSubMeshHidden(s32 Index) const;
    s32 FindSubMesh(const char* pName);
    void SetSubMeshMask(u64 Mask) { m_SubMeshMask = Mask; }
    u64 GetSubMeshMask() const { return m_SubMeshMask; }
    void SetAcceptsDecals(qbool bOn);
    qbool AcceptsDecals() const { return (m_SurfaceBits & 0x01) ? TRUE : FALSE; }
    s32 GetSurfaceType() const { return m_SurfaceByte >> 3; }
    // Stores the type index; an index outside 0..9 stores Dirt.
    void SetSurfaceType(s32 Index);
    void SetSurfaceTypeByName(const char* pName);
    void SetHidden(qbool bHidden);
    qbool IsHidden() const { return (m_SurfaceByte & 0x01) ? TRUE : FALSE; }
    u8 GetSurfaceBits() const { return m_SurfaceBits; }
    void GetCollisionBBox(bbox* pOut, const matrix4& M);
    s32 GetVertex(s32 n, vector3* pPosition, vector3* pNormal, qcolor* pColor);
    void BuildVertexColors();
    void UpdateLighting(qbool bAddChannelAmbient, qbool bExtra);
    collmesh* GetCollMesh();
    void DrawCollMesh(const matrix4& M);
    void AddCollMeshToPolyCache(guid Owner, const matrix4& M);

    // The geometry, locked; every lock is paired with UnlockGeom, also when it yields nothing.
    rigid_geom* LockGeom();
    void UnlockGeom();

    // Accessors for tests and derived types.
    u32 GetFaceFlagCount() const { return m_nFaceFlags; }
    const u8* GetFaceFlags() const { return m_pFaceFlags; }
    u32 GetVertexColorCount() const { return m_nVertexColors; }
    qcolor GetLightColor() const { return m_LightColor; }
    void SetLightColor(qcolor C) { m_LightColor = C; }
    qcolor GetMinLightColor() const { return m_MinLightColor; }
    void SetMinLightColor(qcolor C) { m_MinLightColor = C; }
    s32 GetLightCount() const { return m_nLights; }
    const s16* GetLights() const { return m_Lights; }
    s8 GetRelightCountdown() const { return m_RelightCountdown; }
    void SetRelightCountdown(s8 n) { m_RelightCountdown = n; }

    // Shared state, for tests.
    static s32 GetLiveCount();
    static s32 GetFaceFlagStatistic();
    static const qarray<qstring>* GetSurfaceNameList();

protected:
    void FreeFaceFlags();
    void FreeVertexColors();
    // Per-vertex colours from a "Color" table after the current record; releases the cached primitives.
    void ImportVertexColors(bin_in& In, const char* pScope);
    // Writes the per-vertex colours ("Color" records) and face flags ("Flags" records) as tables.
    void ExportVertexColors(bin_out& Out) const;
    void ExportSurfaceFlags(bin_out& Out) const;
    // The colours the render instance may use: only when their count equals the geometry's vertex count.
    const qcolor* GetRenderVertexColors(rigid_geom* pGeom);
    static void BuildSurfaceNames();

    u8* m_pFaceFlags;
    u64 m_SubMeshMask;
    qcolor* m_pVertexColors;
    qcolor m_LightColor;
    qcolor m_MinLightColor;
    rhandle m_hGeom;
    // Counts come from level data: held in 32 bits.
    u32 m_nFaceFlags;
    u32 m_nVertexColors;
    s16 m_Lights[SURFACE_MAX_LIGHTS];
    s8 m_nLights;
    u8 m_SurfaceByte;
    u8 m_SurfaceBits;
    s8 m_RelightCountdown;
    s32 m_GeomVertexCount; // cached vertex count of the bound geometry, -1 unknown
    const rigid_geom* m_pCountedGeom;
};
