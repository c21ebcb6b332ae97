// treeleaf_cluster (object type 58): a tree's foliage drawn as camera-facing
// leaf quads from ".tree" resources, three levels of detail chosen by the
// eye's distance and cross-faded through the alpha-test reference, a few
// shared sway phases fading out between two freeze distances. The camera
// stops at its box; characters pass through.
#pragma once

#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_color.h"

struct treeleaf;

// One draw of a cross-fade: which level (0 High, 1 Med, 2 Low) and its alpha reference.
struct treeleaf_draw
{
    s32 LOD;
    s32 AlphaRef;
};

class treeleaf_cluster : public object
{
public:
    treeleaf_cluster();
    ~treeleaf_cluster() override;
    void OnInit() override;
    void OnAdvanceLogic(f32 dt) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Loads the levels on demand, sets the boxes from the leaves and moves there.
    void UpdateBounds(const vector3& Position);
    bbox ComputeBounds(const matrix4& L2W);
    // The level a request stands for when some levels name no resource (2 -> 1 -> 0).
    s32 EffectiveLOD(s32 LOD) const;
    // What RenderCustom draws this frame, at most two entries (none without the current level).
    s32 PlanDraws(treeleaf_draw* pOut);
    void RenderCluster(treeleaf* pLeaves, s32 AlphaRef);

    rhandle m_LOD[3];
    f32 m_MaxPitch = 60.0f, m_MaxRoll = 5.0f, m_BaseRoll = 0.0f;
    s32 m_NumPhases = 1;
    f32 m_SwayClock = 0.0f;
    f32 m_TimeScale = 1.0f;
    custom_ri m_RenderInst;
    f32 m_FreezeEndDist = 2500.0f, m_FreezeStartDist = 1500.0f;
    qcolor m_Tint = qcolor(255, 255, 255, 255);
    f32 m_HighMedDist = 2000.0f, m_MedLowDist = 3000.0f;
    f32 m_LodTransTime = 5.0f;
    f32 m_LastDistance = 0.0f;
    f32 m_OccluderOnDist = 0.0f, m_OccluderWidth = 0.0f, m_OccluderPosY = 0.0f, m_OccluderNegY = 0.0f;
    s32 m_bTransition = 0;
    s32 m_CurrentLOD = 0;
    s32 m_TargetLOD = 1;
    f32 m_TransTimeLeft = 0.0f;

private:
    std::vector<vector3> m_PhaseCorners; // per frame: phases x 5
    std::vector<vector3> m_Verts;        // per frame: leaves x 5
};
