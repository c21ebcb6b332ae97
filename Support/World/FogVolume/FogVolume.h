// fog_volume (object type 40): low ground fog in an oriented box that turns
// about its vertical axis only. The box floor is a grid of square cells, each
// holding a force (a base flow by movement mode plus the stirring of movers);
// particles take the bilinear blend of the four cells round them, fade out
// when they leave the grid or crowd a cell, and respawn at random inside.
// Drawn as additive sprites whose alpha grows as the view looks down on the
// fog. It can hurt the characters inside at a fixed period, and does nothing
// beyond a sleep distance from the camera. Main thread only.
#pragma once

#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_color.h"
#include "q_matrix.h"
constexpr s32 FOG_MAX_SIDE_CELLS = 255;     // columns and rows are kept in bytes
constexpr s32 FOG_MAX_CELLS = 32767;        // cell indices are 16-bit
constexpr s32 FOG_MAX_PARTICLES = 16384;
constexpr s32 FOG_MAX_PULSES_PER_STEP = 8;  // a long frame never loops on the pain

enum fog_move_mode : s32
{
    FOG_MOVE_NONE = 0,
    FOG_MOVE_CLOCKWISE = 1,
    FOG_MOVE_COUNTER_CLOCKWISE = 2,
    FOG_MOVE_OUT = 3,
    FOG_MOVE_IN = 4,
    FOG_MOVE_VECTOR = 5,
};

struct fog_cell
{
    vector3 Force;
    vector3 Centre; // local
    s32 Count;
    s32 PrevCount;
    u8 Column, Row;
    vector3 BaseFlow;
};

struct fog_particle
{
    vector3 Position; // local
    vector3 Velocity;
    f32 Fade;
    f32 FadeRate;
    f32 SpeedFactor;
    f32 WX, WZ;
    s16 Cells[4];
};

class fog_volume : public volume
{
public:
    fog_volume();
    ~fog_volume() override;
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
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void RenderCustom() override;
    void RenderEditorShape() override;
    void OnRotate(const radian3* pRotation) override;

    // Pushes and pulls the cell forces round a mover at a world point with a velocity in cm/s.
    void Disturb(const vector3& Point, const vector3& Velocity);
    void SetBounds(const vector3& Position, const bbox& Box);
    // Sanitises the grid, snaps the box to it, rebuilds the cells and the particles.
    void BuildCells();
    void InitParticles();
    void RenderParticles();
    void FreeCells();
    // The cell's index, or -1 outside the grid.
    s32 CellIndex(s32 Column, s32 Row) const;
    // The sprite alpha for the current view (before each particle's fade).
    s32 ViewAlpha() const;

    f32 m_CellSize = 100.0f;
    s32 m_nXCells = 16, m_nZCells = 16;
    s32 m_nParticles = 20;
    s32 m_InitParticles = 20;
    f32 m_ParticleSize = 64.0f;
    u8 m_MinAlpha = 16, m_MaxAlpha = 64;
    f32 m_PushScale = 1.5f;
    f32 m_PullScale = 0.5f;
    f32 m_ForceScalar = 0.1f;
    f32 m_Viscosity = 0.95f;
    f32 m_SleepDist = 4000.0f;
    s32 m_MoveMode = FOG_MOVE_NONE;
    s32 m_BoundMode = 1; // 0 Clamp, 1 Death; every volume behaves as Death
    vector3 m_MoveVec = vector3(0, 0, 0);
    f32 m_MoveScale = 1.0f;
    f32 m_VDamp = 0.5f;
    s32 m_Threshold = 7;
    qcolor m_Tint = qcolor(255, 255, 255, 255);
    s32 m_PainType = 0;
    f32 m_PainFreq = 2.0f;
    f32 m_PoisonDur = 4.0f;
    f32 m_PainAmt = 1.0f;
    std::vector<fog_cell> m_Cells;
    std::vector<fog_particle> m_Particles;
    f32 m_HalfCell = 50.0f;
    f32 m_GridWidth = 0.0f, m_GridDepth = 0.0f;
    matrix4 m_L2W, m_W2L, m_W2LRot;
    f32 m_PainTimer = 0.0f;
    rhandle m_Sprite1, m_Sprite2;
    custom_ri m_RenderInst;
};

// The editor's choice lists, built on first use and freed with the last fog volume.
void fog_FreeChoiceLists();
