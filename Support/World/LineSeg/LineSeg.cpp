// line_seg and light_beam: ends, shape, level data, properties, debug line.
#include "Support/World/LineSeg/LineSeg.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_context.h"
#include "q_matrix.h"
#include "q_plus.h"

#include <algorithm>

namespace
{
// Fills the list on the first call and returns the same static list afterwards. The order matches
// LINESEG_MOVE_BOTH, HEAD and TAIL (0, 1, 2), so reordering one means reordering the other.
const qarray<qstring>& lineseg_EndChoices()
{
    static qarray<qstring> s_Choices;
    if (s_Choices.GetCount() == 0)
        for (const char* p : {"Both", "Head (Green)", "Tail (White)"})
            s_Choices.Append(qstring(p));
    return s_Choices;
}
} // namespace

line_seg::line_seg() : m_Head(0, 100, 0), m_Tail(0, -100, 0), m_MoveableEnd(LINESEG_MOVE_BOTH), m_Centre(0, 0, 0) {}

line_seg::~line_seg() = default;

// The constructor sets the same ends but never computes the shape; SetEnds does that here, once
// the base has initialised.
void line_seg::OnInit()
{
    object::OnInit();
    SetEnds(vector3(0, 100, 0), vector3(0, -100, 0));
}

void line_seg::SetEnds(const vector3& Head, const vector3& Tail)
{
    m_Head = Head;
    m_Tail = Tail;
    m_MoveableEnd = LINESEG_MOVE_BOTH;
    m_Centre = vector3(0, 0, 0);
    UpdateShape();
}

// Must run after a change to an end or to the rotation. For Head (0, 300, 0) and Tail (0, 100, 0)
// the midpoint is (0, 200, 0); unrotated, the local box spans y -100 to 100 and the world box y
// 100 to 300.
void line_seg::UpdateShape()
{
    matrix4 M;
    M.Setup(m_Orientation);
    const vector3 c = (m_Head + m_Tail) * 0.5f;
    bbox Box;
    Box.AddPoint(m_Head);
    Box.AddPoint(m_Tail);
    // Centred on the origin first, so that the rotation turns the box about the midpoint and not
    // about the world origin.
    Box.Translate(-c);
    Box.Transform(M);
    m_LocalBBox = Box;
    m_WorldBBox = Box;
    m_WorldBBox.Translate(c);
    m_Position = c;
    m_Centre = c;
    Move(c, FALSE);
}

// The keys must stay the ones ImportEnds reads.
void line_seg::OnExport(bin_out& Out)
{
    Out.AddVector3("Head", m_Head);
    Out.AddVector3("Tail", m_Tail);
    Out.AddEndLine();
}

// Record keys (no object base fields): "Head" and "Tail" (3 f each, world).
// An absent end keeps the value it had; the import resets Moveable End.
void line_seg::ImportEnds(bin_in& In)
{
    vector3 Head = m_Head, Tail = m_Tail;
    In.GetVector3("Head", Head);
    In.GetVector3("Tail", Tail);
    SetEnds(Head, Tail);
}

void line_seg::OnImport(bin_in& In)
{
    qcontext Scope("line_seg::OnImport");
    ImportEnds(In);
}

void light_beam::OnImport(bin_in& In)
{
    qcontext Scope("light_beam::OnImport");
    ImportEnds(In);
}

void line_seg::RenderDebug()
{
    const vector3 Ends[2] = {m_Head, m_Tail};
    draw_Begin(DRAW_LINES, 0);
    draw_Color(qcolor(255, 255, 255, 255));
    draw_Verts(Ends, 2);
    draw_End();
    // The colours match the "Moveable End" choices: green head, white tail.
    draw_Point(m_Head, qcolor(0, 255, 0, 255));
    draw_Point(m_Tail, qcolor(255, 255, 255, 255));
}

void line_seg::Render() { RenderDebug(); }
void line_seg::CheckCollision() {}

void line_seg::EnumerateProperties(prop_enum& List)
{
    const vector3 Min(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Max(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    // A saved-only listing leaves these out; OnExport writes the ends itself.
    if (!prop_IsSavedOnly())
    {
        List.AddVector3("Head", 0x02, Min, Max);
        List.AddVector3("Tail", 0x02, Min, Max);
        List.AddEnum("Moveable End", lineseg_EndChoices(), 0x00);
    }
    object::EnumerateProperties(List);
}

qbool line_seg::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    // Unlike SetEnds, editing an end this way keeps the "Moveable End" choice.
    if (prop_query::ApplyVector3(pName, Query, "Head", &m_Head) ||
        prop_query::ApplyVector3(pName, Query, "Tail", &m_Tail))
    {
        UpdateShape();
        return TRUE;
    }
    if (q_strcmp(pName, "Moveable End") == 0)
    {
        if (Query.Kind != PROP_TYPE_ENUM && Query.Kind != PROP_TYPE_INT)
            return FALSE;
        m_MoveableEnd = Query.Data.Int;
        return TRUE;
    }
    vector3 P = m_Position;
    if (prop_query::ApplyVector3(pName, Query, "Position", &P))
    {
        // The limit applies to the requested midpoint, so an end may still lie beyond it.
        for (s32 i = 0; i < 3; i++)
            P[i] = std::clamp(P[i], -OBJECT_PROPERTY_POSITION_LIMIT, OBJECT_PROPERTY_POSITION_LIMIT);
        // With ends at y 100 and -100, a request for y 50 gives an offset of 50. Moving both ends
        // yields 150 and -50, centre 50; moving only the head yields 150 and -100, so the position
        // settles at 25.
        const vector3 Offset = P - m_Centre;
        if (m_MoveableEnd == LINESEG_MOVE_BOTH || m_MoveableEnd == LINESEG_MOVE_HEAD)
            m_Head += Offset;
        if (m_MoveableEnd == LINESEG_MOVE_BOTH || m_MoveableEnd == LINESEG_MOVE_TAIL)
            m_Tail += Offset;
        UpdateShape();
        return TRUE;
    }
    const qbool bHandled = object::SetProperty(pName, Query);
    // The prefix test also accepts longer names that start this way. UpdateShape then puts the
    // position back on the midpoint and rebuilds the boxes with the current rotation.
    if (q_strncmp(pName, "Position", 8) == 0 || q_strncmp(pName, "Rotation", 8) == 0)
        UpdateShape();
    return bHandled;
}

qbool line_seg::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    // Answered before the base class is asked, so a segment reports unit scale whatever the object
    // holds.
    if (prop_query::AnswerVector3(pName, *pOut, "Scale", vector3(1, 1, 1)))
        return TRUE;
    if (q_strcmp(pName, "Moveable End") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_MoveableEnd;
        return TRUE;
    }
    if (prop_query::AnswerVector3(pName, *pOut, "Head", m_Head) ||
        prop_query::AnswerVector3(pName, *pOut, "Tail", m_Tail))
        return TRUE;
    return object::GetProperty(pOut, pName);
}
