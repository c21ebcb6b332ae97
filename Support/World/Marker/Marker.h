// marker (object type 24 "Marker"): a named point with an orientation, a
// scale, a box and a line of text that the level editor places for notes and
// reference positions; it draws its text label. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
constexpr s32 MARKER_TEXT_SIZE = 512; // 511 characters and the terminator
constexpr s32 MARKER_NAME_SIZE = 256;

class marker : public object
{
public:
    marker();
    ~marker() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Orientation, scale and the box (world) around position p.
    void Place(const vector3& Position, const radian3& Orient, const vector3& Scale, const bbox& Box);
    // Keeps at most 511 characters.
    void SetText(const char* pText);
    const char* GetText() const { return m_Text; }
    const radian3& GetOrient() const { return m_Orient; }
    const vector3& GetScale() const { return m_Scale; }

protected:
    radian3 m_Orient;
    vector3 m_Scale;
    char m_Text[MARKER_TEXT_SIZE];
    custom_ri m_RenderInst;
};
