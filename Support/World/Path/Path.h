// path (object type 29): an invisible key-framed track placed by its own
// position and orientation. Moving geometry asks it for its placement at a
// parameter t in [0, 1]; it takes part in no collision and draws only in
// debug views.
#pragma once

#include "Support/ObjectCore/ObjectMgr/KeyTable.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_matrix.h"
constexpr s32 PATH_MAX_KEYS = 65535;

class path : public object
{
public:
    path();
    ~path() override;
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

    // Orientation and scale stored, local box = Box - Position, moved there, no keys.
    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box);
    // The placement at t: the keys' blended rotation turned by the orientation, the
    // keys' world positions blended. No keys: the path's own placement.
    void Evaluate(f32 t, matrix4& Out);
    // keyCount x t: how far along the key list t lies, in keys.
    f32 GetKeyPosition(f32 t) const { return static_cast<f32>(m_KeyCount) * t; }
    // A key position (path-local, about the local box's centre) placed in the world.
    vector3 KeyToWorld(const vector3& Key);
    vector3 GetKey(s32 i) const;
    // Replaces the keys by Count zeroed ones (0..65535; FALSE and unchanged otherwise).
    qbool AllocKeys(s32 Count);
    void ClearKeys();
    // The local box from the placed keys (a point at the origin without keys).
    void RecomputeBBox();
    // One key per frame of an editable animation file's first bone.
    qbool LoadKeysFromAnim(const char* pFileName);

    radian3 m_PathOrientation = radian3(0, 0, 0);
    vector3 m_Scale = vector3(1, 1, 1);
    s32 m_KeyCount = 0;
    track_key* m_pKeys = nullptr;
    custom_ri m_RenderInst;
};

// Whether any key line of any path so far gave the "Position"/"Orientation" form
// (kept for the whole run); tests reset it.
void path_ResetKeyFormFlag();
