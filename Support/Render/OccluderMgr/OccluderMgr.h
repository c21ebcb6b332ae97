// The occluder manager g_OccluderMgr: large opaque polygons of the level (its
// occluder file and the walls marked as occluders) that hide objects. Once per
// frame SetView picks the usable occluders for the view and builds their
// occlusion volumes; the visibility pass then tests object boxes cheaply (with
// a per-object hint word) and some objects ask for the exact test. Main thread only.
#pragma once

#include "q_bbox.h"
#include "q_plane.h"
#include "q_types.h"
#include "q_vector.h"

class view;
class qreader;

constexpr s32 OCCLUDER_MAX = 80;
constexpr s32 OCCLUDER_MAX_VERTS = 8;
constexpr s32 OCCLUDER_MAX_USABLE = 16;
constexpr s32 OCCLUDER_MAX_CLIP_VERTS = 86;
constexpr u32 OCCLUDER_HINT_VALID = 0x80000000u;

struct occluder
{
    plane Plane;
    s32 NVerts;
    vector3 Verts[OCCLUDER_MAX_VERTS];
    plane Volume[OCCLUDER_MAX_VERTS + 1];
    s32 NearSel[OCCLUDER_MAX_VERTS + 1][3];
    s32 FarSel[OCCLUDER_MAX_VERTS + 1][3];
    vector3 Centroid;
    bbox BBox;
    f32 ScreenArea;
    u32 StraddleMask;
    qbool bExcluded;
    s32 HitCount;
    qbool bUsable;
    qbool bValid;
    s32 Source; // 1 file, 0 wall
};

class occluder_mgr
{
public:
    occluder_mgr();
    void Clear();
    // The level's "%sOccluders.occdat" (first of the four roots that opens), then the walls.
    void Load();
    // Reads an occluder file image; false, logged with the file name, when its
    // counts do not fit the data (the occluders read before the fault stay).
    qbool LoadFromMemory(const void* pData, size_t Size, const char* pFileName);
    void RefreshWallOccluders();
    void AddOccluder(const vector3* pVerts, s32 NVerts, s32 Source);
    void SetEnabled(qbool bOn) { m_bEnabled = bOn ? TRUE : FALSE; }
    qbool IsEnabled() const { return m_bEnabled; }
    void SetView(const view& View);
    qbool IsBBoxOccluded(const bbox& Box, qbool bExact);
    // The cheap test with the caller's hint word (see OCCLUDER_HINT_VALID).
    qbool IsBBoxOccludedWithHint(const bbox& Box, s32* pHint);
    void RenderAllOccluders();
    void RenderUsableOccluders();

    s32 GetCount() const { return m_Count; }
    s32 GetUsableCount() const { return m_UsableCount; }
    const occluder& GetOccluder(s32 i) const { return m_Occluders[i]; }
    s32 GetUsableIndex(s32 i) const { return m_Usable[i]; }

private:
    qbool IsHiddenBy(const occluder& O, const f32* pBox) const;
    qbool ExactTest(const bbox& Box);
    qbool ClipRecursive(s32 Depth, const vector3* pPoly, s32 N);
    void RenderOccluder(const occluder& O, u32 Fill, u32 Edge);

    occluder m_Occluders[OCCLUDER_MAX];
    s32 m_Count;
    qbool m_bEnabled;
    vector3 m_Eye;
    plane m_Forward;
    vector3 m_Right, m_Up, m_Look;
    s32 m_UsableCount;
    s32 m_Usable[OCCLUDER_MAX_USABLE];
    s32 m_HintRotation;
    s32 m_ForwardSel[3];
    plane m_SidePlanes[4];
};
extern occluder_mgr g_OccluderMgr;
