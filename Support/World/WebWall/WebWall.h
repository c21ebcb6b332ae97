// web_wall (object type 43 "WebWall"): a spider-web sheet stretched across a
// passage. It blocks like a wall while whole, sways when brushed or hit, and
// is cut open by the hits its flags allow; a cut tears one column, releases
// the ties and the top row on a schedule, pushes the halves along the normal
// and fades the web out. The sheet is a spring mesh grid over the wall's -Z
// face. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/World/SpringMesh/SpringMesh.h"
#include "q_color.h"
constexpr u32 WEB_WALL_ATTR_BITS = 0x108029;
// Cells across and down after the density scaling are capped here: the grid,
// its constraints and its release schedule stay small whatever the data says.
constexpr s32 WEB_WALL_MAX_CELLS = 64;

enum : s32
{
    WEB_BLEND_REPLACE = 0,
    WEB_BLEND_BLEND = 1,
    WEB_BLEND_ADD = 2,
};

// Called with the name of every sound a web plays (tests listen; null: none).
typedef void (*web_sound_fn)(const char* pName);
void web_SetSoundObserver(web_sound_fn Fn);

class web_wall : public wall
{
public:
    web_wall();
    ~web_wall() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 PainType,
                 s32 Pain11) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    qbool IsBroken() const { return m_bBroken; }
    // Cuts at the grid point nearest the position; nothing when already broken.
    void Cut(const vector3& Position);
    void Break();
    void Wake() { m_SleepLeft = m_SleepTime; }
    void Disturb(const vector3& Centre);
    void Build();
    void Kill();
    // Cell counts from the level's width and height and the web density (3..64 across, 2..64 down).
    static void CellsFor(s32 InitWidth, s32 InitHeight, f32 Density, s32* pW, s32* pH);

    // Fields, for the tests, the benchmark and tools.
    s32 GetCellsWide() const { return m_W; }
    s32 GetCellsHigh() const { return m_H; }
    s32 GetCutColumn() const { return m_CutColumn; }
    u8 GetFade() const { return m_Fade; }
    f32 GetPush() const { return m_Push; }
    f32 GetSleepLeft() const { return m_SleepLeft; }
    s32 GetBlendMode() const { return m_BlendMode; }
    const s32* GetTieFlags() const { return m_pTieFlags; }
    const s32* GetTopPinFlags() const { return m_pTopPinFlags; }
    const qcolor* GetWebColors() const { return m_pColors; }
    s32 GetColorCount() const { return m_nColors; }
    spring_mesh& GetMesh() { return m_Mesh; }
    // The world normal of the sheet ((0, 0, 1) turned by the rotation).
    vector3 GetNormal() const;

    s32 m_InitWidth, m_InitHeight;
    f32 m_UTile, m_VTile, m_FreezeDist, m_SleepTime, m_CollScale;
    qbool m_bGlinderBreak, m_bStickBreak, m_bStoneBreak, m_bAnyPainBreak;
    qcolor m_MinimumColor;

protected:
    void FreeArrays();
    void SetBlendMode(s32 Mode);

    rhandle m_hTexture;
    s32 m_W, m_H;
    s32 m_BlendMode;
    spring_mesh m_Mesh;
    vector3* m_pCache;
    qbool m_bBroken;
    s32 m_CutColumn;
    s32* m_pTopPinFlags;
    s32* m_pTieFlags;
    u8 m_Fade;
    f32 m_Push;
    qbool m_bFrozen;
    f32 m_SleepLeft;
    qcolor* m_pColors;
    s32 m_nColors;
    qbool m_bCommonTexture;
    custom_ri m_WebRI;
};
