// Effect definitions as loaded, instances, the element base and controllers.
#pragma once

#include "fx_Mgr.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_matrix.h"
#include "q_vector.h"

// A loaded ".fxo": the word block as read, plus the run-time tables beside it.
class fx_definition
{
public:
    u32* pWords = nullptr;          // N words as in the file
    s32 WordCount = 0;
    u32 Flags = 0;                  // word 1
    s32 ValueCount = 0;             // word 2
    s32 ControllerCount = 0;        // word 3
    s32 ElementCount = 0;           // word 4
    s32 TextureCount = 0;           // word 5
    s32 MasterHandle = -1;          // the shared master's handle
    s32 InstanceCount = 0;
    char Name[64] = {};
    fx_record* pControllers = nullptr;  // record views
    s32* pControllerTypes = nullptr;
    fx_record* pElements = nullptr;
    s32* pElementTypes = nullptr;
    size_t* pElementSizes = nullptr;
    qbitmap** pBitmap0 = nullptr;
    qbitmap** pBitmap1 = nullptr;
    size_t InstanceBytes = 0;       // bytes of one full instance block

    bool IsShared() const { return (Flags & 1u) != 0; }
};

class fx_instance;

class fx_controller
{
public:
    virtual ~fx_controller() = default;
    // Writes the outputs for a local time 0..1.
    virtual void Evaluate(f32 LocalTime) = 0;

    void Init(const fx_record& Record, f32* pValues);
    void Advance(f32 DeltaTime);
    f32 LocalTime() const;

    fx_record m_Record;
    f32 m_Rate = 0;
    s32 m_Cycle = 0;
    f32 m_Phase = 0;
    f32* m_pValues = nullptr;
    bool m_bDegenerate = false;  // end time == start time

protected:
    // Key segment: index i and fraction u for a local time strictly inside 0..1.
    void Segment(f32 t, s32& i, f32& u) const;
};

class fx_linear_key : public fx_controller
{
public:
    void Evaluate(f32 LocalTime) override;
};

class fx_smooth_key : public fx_controller
{
public:
    void Evaluate(f32 LocalTime) override;
};

class fx_element
{
public:
    virtual ~fx_element() = default;
    virtual void Init(const fx_record& Record, f32* pValues);
    virtual void AdvanceLogic(fx_instance& Instance, f32 DeltaTime) = 0;
    virtual void Render(fx_instance& Instance) = 0;
    virtual bool IsFinished(fx_instance& Instance);
    virtual void Reset() {}
    virtual void UpdateDerived();

    const matrix4& GetL2W(fx_instance& Instance);
    void SetColor(const qcolor& Color);
    void UpdateParameters();
    f32 GetAverageScale() const { return (m_Param[0] + m_Param[1] + m_Param[2]) / 3.0f; }
    f32 StartTime() const { return m_Record.F(30); }
    f32 EndTime() const { return m_Record.F(31); }
    // Draw flags of the common words (depth test, blending).
    u32 BlendFlags() const;
    const bbox& GetBox() const { return m_Box; }

    fx_record m_Record;
    f32* m_pValues = nullptr;
    f32 m_Param[13] = {};
    qcolor m_InstanceColor = qcolor(255, 255, 255, 255);
    qcolor m_FinalColor = qcolor(255, 255, 255, 255);
    bool m_bColorDirty = true;
    matrix4 m_L2W;
    bbox m_Box;

private:
    // The last local-to-world GetL2W built and what it was built from (the
    // scale, rotation and translation parameters and the instance's
    // local-to-world, bit for bit): an element asks several times a step.
    bool m_bL2WCached = false;
    f32 m_L2WParams[9] = {};
    matrix4 m_L2WInstance;
    matrix4 m_L2WCached;
};

// Element-space transform from scale, rotation (pitch, yaw, roll) and translation.
void fx_BuildL2W(matrix4& M, const vector3& Scale, const radian3& Rot, const vector3& Pos);
// Axis-aligned box around Box carried through M.
bbox fx_TransformBox(const bbox& Box, const matrix4& M);

// A playing instance, or a proxy of a shared definition's master.
class fx_instance
{
public:
    void AdvanceLogic(f32 DeltaTime);
    void Render();
    void Restart();
    void SetSuspended(bool bOn);
    bool IsFinished() const;
    const bbox& GetBounds();

    f32 GetTime() const;
    bool IsSuspended() const;
    const matrix4& GetL2W();
    const vector3& GetTranslation() const { return m_Position; }
    f32 GetAverageScale() const { return (m_Scale.x + m_Scale.y + m_Scale.z) / 3.0f; }
    // First bitmap of a texture entry (null when none).
    qbitmap* GetTexture(s32 Index) const;

    void SetScale(const vector3& s) { m_Scale = s; m_bL2WDirty = true; m_bBoxDirty = true; }
    void SetRotation(const radian3& r) { m_Rotation = r; m_bL2WDirty = true; m_bBoxDirty = true; }
    void SetTranslation(const vector3& p) { m_Position = p; m_bL2WDirty = true; m_bBoxDirty = true; }
    void SetColor(const qcolor& c) { m_Color = c; m_bColorChanged = true; }

    fx_element* Element(s32 i) const { return m_ppElements[i]; }
    fx_controller* Controller(s32 i) const { return m_ppControllers[i]; }
    f32* Values() const { return m_pValues; }
    fx_instance* Master() const { return m_pMaster; }

    u32 m_Flags = 0;
    s32 m_HandleCount = 0;
    fx_definition* m_pDef = nullptr;
    fx_instance* m_pMaster = nullptr;  // proxies only
    f32 m_Time = 0;
    bool m_bFinished = false;
    bool m_bSuspended = false;
    bool m_bL2WDirty = true;
    bool m_bBoxDirty = true;
    bool m_bColorChanged = false;
    vector3 m_Scale = vector3(1, 1, 1);
    radian3 m_Rotation = radian3(0, 0, 0);
    vector3 m_Position = vector3(0, 0, 0);
    qcolor m_Color = qcolor(255, 255, 255, 255);
    matrix4 m_L2W;
    bbox m_Box;
    f32* m_pValues = nullptr;
    fx_controller** m_ppControllers = nullptr;
    fx_element** m_ppElements = nullptr;

    static fx_instance* Create(fx_definition& Def);
    static fx_instance* CreateProxy(fx_definition& Def, fx_instance& Master);
    void Destroy();

private:
    void AdvanceFull(f32 DeltaTime);
    void RenderAs(fx_instance& Drawer);
};

// Bytes of a controller in an instance block.
constexpr size_t FX_CONTROLLER_BYTES = 64;
