// fog_plane (object type 57 "FogPlane"): a flat sheet of mist drawn as one
// quad with two tiled fog texture layers, each scrolled in a straight line or
// swayed in a sine wave, combined by adding or multiplying and blended into the
// frame by adding, multiplying or ordinary transparency, plus a mask texture.
// A wall underneath: the quad is the wall box's -Z face. Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Wall/Wall.h"
#include "q_color.h"
constexpr s32 FOG_PLANE_LAYERS = 2;

enum : s32
{
    FOG_PLANE_LAYER_ADD = 0,
    FOG_PLANE_LAYER_MULTIPLY = 1,
};
enum : s32
{
    FOG_PLANE_FINAL_ADD = 0,
    FOG_PLANE_FINAL_MULTIPLY = 1,
    FOG_PLANE_FINAL_TRANSPARENT = 2,
};
enum : s32
{
    FOG_PLANE_ANIM_LINEAR = 0,
    FOG_PLANE_ANIM_WAVE = 1,
};
enum : u8
{
    FOG_PLANE_DOUBLE_SIDED = 0x01,
};

struct fog_plane_uv
{
    f32 u, v;
};

class fog_plane : public wall
{
public:
    fog_plane();
    ~fog_plane() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 dt) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;

    // Corners from the wall's current -Z face, base UVs from the tiles.
    void SyncFromWall();
    // Layer UVs := base UVs + the animation offset at game time t (seconds).
    void Animate(f32 t);
    // The offset of one layer at game time t.
    fog_plane_uv LayerOffset(s32 Layer, f32 t) const;

    rhandle m_FogTexture[FOG_PLANE_LAYERS];
    rhandle m_MaskTexture;
    vector3 m_Vert[4];
    fog_plane_uv m_MaskUV[4];
    fog_plane_uv m_BaseUV[FOG_PLANE_LAYERS][4];
    fog_plane_uv m_UV[FOG_PLANE_LAYERS][4];
    qcolor m_Color = qcolor(255, 255, 255, 255);
    s32 m_LayerBlendMode = FOG_PLANE_LAYER_ADD;
    s32 m_FinalBlendMode = FOG_PLANE_FINAL_TRANSPARENT;
    f32 m_UTile[FOG_PLANE_LAYERS] = {1.0f, 1.0f}, m_VTile[FOG_PLANE_LAYERS] = {1.0f, 1.0f};
    f32 m_UScroll[FOG_PLANE_LAYERS] = {0.0f, 0.0f}, m_VScroll[FOG_PLANE_LAYERS] = {0.0f, 0.0f};
    f32 m_UAmp[FOG_PLANE_LAYERS] = {1.0f, 1.0f}, m_UFreq[FOG_PLANE_LAYERS] = {1.0f, 1.0f};
    f32 m_VAmp[FOG_PLANE_LAYERS] = {1.0f, 1.0f}, m_VFreq[FOG_PLANE_LAYERS] = {1.0f, 1.0f};
    s32 m_AnimMode[FOG_PLANE_LAYERS] = {FOG_PLANE_ANIM_WAVE, FOG_PLANE_ANIM_WAVE};
    u8 m_PlaneFlags = 0;
};

// The number of living fog planes (the editor's choice lists live while it is above 0).
s32 fog_plane_LivingCount();
