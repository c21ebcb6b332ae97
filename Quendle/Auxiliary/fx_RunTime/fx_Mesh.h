// The mesh elements: shockwave ring, cylinder or cone, sphere or band. The
// mesh is built once in a unit space and placed by the element's transform.
#pragma once

#include "fx_Instance.h"

enum fx_mesh_kind : s32
{
    FX_MESH_SHOCKWAVE = 0,
    FX_MESH_CYLINDER = 1,
    FX_MESH_SPHERE = 2
};

struct fx_mesh_counts
{
    s32 Vertices = 0;
    s32 Indices = 0;
    s32 CapIndices = 0;
};

class fx_mesh : public fx_element
{
public:
    void Init(const fx_record& Record, f32* pValues) override;
    void AdvanceLogic(fx_instance& Instance, f32 DeltaTime) override;
    void Render(fx_instance& Instance) override;
    void UpdateDerived() override;

    // Counts for a record; false when the record cannot make a mesh.
    static bool Counts(fx_mesh_kind Kind, const fx_record& Record, fx_mesh_counts& Out);

    s32 VertexCount() const { return m_Counts.Vertices; }
    s32 IndexCount() const { return m_Counts.Indices; }
    s32 CapIndexCount() const { return m_Counts.CapIndices; }
    const vector3* Positions() const { return m_pPos; }
    const f32* UVs() const { return m_pUV; }
    const u32* Colors() const { return m_pColor; }
    const u16* Indices() const { return m_pIndex; }
    const u16* CapIndices() const { return m_pCap; }
    f32 ScrollU() const { return m_ScrollU; }

    fx_mesh_kind m_Kind = FX_MESH_SHOCKWAVE;
    fx_mesh_counts m_Counts;
    s32 m_Shape = 0;  // cylinder: 1 point at the top, -1 at the bottom, 0 tube
    f32 m_ScrollU = 0, m_ScrollV = 0;
    bool m_bTopCap = false, m_bBottomCap = false;
    vector3* m_pPos = nullptr;
    f32* m_pUV = nullptr;
    u32* m_pColor = nullptr;
    u16* m_pIndex = nullptr;
    u16* m_pCap = nullptr;

private:
    void BuildShockwave();
    void BuildCylinder();
    void BuildSphere();
};

// Bytes an element of the kind needs for a record (0 refuses it).
size_t fx_MeshSize(fx_mesh_kind Kind, const fx_record& Record);
