// play_surface (type 6 "PlaySurface"): static level geometry in world
// coordinates, one geometry resource per object with its per-triangle surface
// flags and optional baked vertex colours; drawn with one shared identity
// matrix and never stepped. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"

class RigidRI;
constexpr u32 PLAY_SURFACE_ATTR = 0x901;

class play_surface : public special_surfaces
{
public:
    play_surface();
    ~play_surface() override;

    void OnInit() override;
    void OnKill() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void RenderAlternate() override;
    void RenderExtraPass() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    qbool HasCollisionGeometry(qbool bFlaggedOnly) override;
    qbool HasSurfaceMaterials() override;
    s32 GetSurfaceMaterial(s32 PrimitiveKey) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void SetGeometryName(const char* pName) override;

    virtual RigidRI* BuildRenderInstance(const matrix4& M, qbool bOwnTransform);
    RigidRI* GetRenderInstance() const { return m_pRI; }

    // The identity matrix every play-surface render instance is handed.
    static const matrix4& GetSharedIdentity();
    static void ResetSharedIdentity();

private:
    RigidRI* m_pRI;
};
