// line_seg: an object defined by two world end points, Head and Tail, with its
// position at their midpoint and its boxes around the segment; light_beam
// (object type 42 "LightBeam") is a line segment the level editor places.
// Light beams have no logic, collision or lighting; they load, save, edit and
// draw a debug line. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr u32 LIGHT_BEAM_ATTR_BITS = 0x8;

// Which end follows a change of "Position".
enum : s32
{
    LINESEG_MOVE_BOTH = 0,
    LINESEG_MOVE_HEAD = 1,
    LINESEG_MOVE_TAIL = 2,
};

class line_seg : public object
{
public:
    line_seg();
    ~line_seg() override;

    void OnInit() override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    void SetEnds(const vector3& Head, const vector3& Tail);
    // Centre, boxes and position from the ends and the rotation.
    void UpdateShape();
    const vector3& GetHead() const { return m_Head; }
    const vector3& GetTail() const { return m_Tail; }
    s32 GetMoveableEnd() const { return m_MoveableEnd; }

protected:
    void ImportEnds(bin_in& In);

    vector3 m_Head;
    vector3 m_Tail;
    s32 m_MoveableEnd;
    vector3 m_Centre;
};

class light_beam : public line_seg
{
public:
    void OnImport(bin_in& In) override;
};
