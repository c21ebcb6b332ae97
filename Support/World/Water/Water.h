// water (object type 38): a body of water in an oriented box (a volume) whose
// lower part up to the current height is water. Its surface is a grid in the
// box's frame, moved by up to four averaged sine waves and, when interactive,
// a damped height field that splashes disturb. The level moves between ten
// presets; the player in it is pushed by the current and hurt periodically.
// Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_color.h"
#include "q_matrix.h"
constexpr s32 WATER_LEVELS = 10;
constexpr s32 WATER_WAVES = 4;
constexpr s32 WATER_MAX_VERTICES = 65535; // 16-bit strip indices

enum : u8
{
    WATER_FLAG_INTERACTIVE = 0x01,
    WATER_FLAG_RENDER = 0x02,
    WATER_FLAG_COMMON_TEXTURE = 0x04,
    WATER_FLAG_COMMON_REF = 0x08,
    WATER_FLAG_COMMON_GLOSS = 0x10,
    WATER_FLAG_GRID_BUILT = 0x20,
    WATER_FLAG_FROZEN = 0x80,
};
enum : u8
{
    WATER_FLAG2_SPLASH = 0x01,
    WATER_FLAG2_DROWN = 0x02,
};

class water : public volume
{
public:
    water();
    ~water() override;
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

    // In the box up to the flat surface (waves ignored).
    qbool IsPointInWater(const vector3& Point);
    // Below the flat surface (negative above it); 0 outside the world box.
    f32 GetDepth(const vector3& Point);
    // World height of the flat surface.
    f32 GetSurfaceHeight();
    // The animated surface above or below the point, and its normal there.
    void GetSurfacePoint(const vector3& Point, vector3& Surface, vector3& Normal);
    // Moves toward preset Level (outside 0..9: 9) at Speed cm/s.
    void SetLevel(s32 Level, f32 Speed);
    s32 GetLevel() const { return m_LevelIndex; }
    // A ring at the surface above the point and, when interactive, a push on the height field.
    void MakeSplash(const vector3& Point, const vector3& Velocity, s32 Alpha, f32 StartSize, f32 EndSize, f32 Life);
    // Uniformly in the whole box.
    void GetRandomPoint(vector3& Out);

    void SetBounds(const vector3& Position, const bbox& Box);
    void Rebuild();
    void BuildGrid();
    // Frees the surface arrays (and, with bCommands, the command list).
    void FreeGrid(qbool bCommands);
    void SetupWaves();
    void BuildPositions();
    void BuildNormals();
    void ProcessHeightfield(f32 dt);
    void ApplyWaterForces(f32 dt);
    void ApplyWaterPain(f32 dt);

    // Surface state, read by the drawing and by tests.
    f32 m_QuadSize = 100.0f;
    f32 m_ImportedQuadSize = 100.0f; // before the density factor ("Init Quad Size")
    f32 m_CellX = 0.0f, m_CellZ = 0.0f;
    qcolor m_Tint = qcolor(0, 0, 0, 255);
    f32 m_WaveClock = 1.0f;
    f32 m_UVDensity = 800.0f;
    s32 m_PainType = 0;
    f32 m_PainFreq = 2.0f;
    f32 m_PoisonDur = 4.0f;
    f32 m_PainAmt = 1.0f;
    f32 m_Heights[WATER_LEVELS];
    f32 m_CurHeight = 100.0f;
    f32 m_DesiredHeight = 100.0f;
    f32 m_TransSpeed = 10.0f;
    f32 m_FreezeDist = 1000.0f;
    f32 m_InteractiveAmp = 10.0f;
    s32 m_nX = 0, m_nZ = 0;
    u8 m_MinAlpha = 60, m_MaxAlpha = 130;
    u8 m_WaterFlags = WATER_FLAG_RENDER | WATER_FLAG_COMMON_TEXTURE | WATER_FLAG_COMMON_REF | WATER_FLAG_COMMON_GLOSS;
    u8 m_WaterFlags2 = WATER_FLAG2_SPLASH | WATER_FLAG2_DROWN;
    std::vector<vector3> m_Positions, m_Normals;
    std::vector<vector2> m_UVs;
    rhandle m_BaseTexture, m_RefTexture, m_GlossTexture;
    matrix4 m_L2W, m_W2L;
    f32 m_PainTimer = 0.0f;
    std::vector<f32> m_H, m_V; // height field (interactive only)
    vector3 m_ForceDir = vector3(0, 0, 0);
    f32 m_SplashLift = 5.0f;
    f32 m_NormalEx = 1.0f;
    vector3 m_WaveVector[WATER_WAVES];
    f32 m_WaveAmp[WATER_WAVES] = {0, 0, 0, 0};
    f32 m_WaveLen[WATER_WAVES] = {400, 250, 600, 300};
    f32 m_WaveAngle[WATER_WAVES] = {0, 30, 52, 161};
    f32 m_WaveTime[WATER_WAVES] = {1, 1, 1, 1};
    s8 m_LevelIndex = 0;
    std::vector<u8> m_Commands; // byte pairs, carried through level data only
    s32 m_bRebuilt = 1;
    std::vector<qcolor> m_Colors;
    std::vector<u16> m_Indices;
    s32 m_VertexCount = 0, m_StripCount = 0, m_IndicesPerStrip = 0;
    custom_ri m_RenderInst; // depth-sorted: the surface is translucent

private:
    void BindTexture(rhandle& Handle, const char* pName, const char* pDefault, u8 CommonBit);
    void ReadHeights(s32 Level);
};

// The editor's choice lists (pain modes, levels), built on first use and freed with the last water.
void water_FreeChoiceLists();

// The 128-entry sine table of the waves: entry j = sin(2 pi j / 128).
const f32* water_GetSineTable();
