// marker: placement, text, level data, editor properties and its label.
#include "Support/World/Marker/Marker.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_context.h"
#include "q_plus.h"

marker::marker() : m_Orient(0, 0, 0), m_Scale(1, 1, 1)
{
    m_Text[0] = 0;
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
}

marker::~marker() = default;

void marker::OnInit()
{
    object::OnInit();
    Place(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(vector3(0, 0, 0), vector3(1, 1, 1)));
    m_Text[0] = 0;
}

void marker::Place(const vector3& Position, const radian3& Orient, const vector3& Scale, const bbox& Box)
{
    m_Orient = Orient;
    m_Scale = Scale;
    // An empty (or absent) box becomes the point itself, so the spatial database never files an inverted box.
    const bool bEmpty = !(Box.Min.x <= Box.Max.x && Box.Min.y <= Box.Max.y && Box.Min.z <= Box.Max.z);
    m_LocalBBox = bEmpty ? bbox(vector3(0, 0, 0), vector3(0, 0, 0)) : Box;
    if (!bEmpty)
        m_LocalBBox.Translate(-Position);
    Move(Position, FALSE);
}

void marker::SetText(const char* pText)
{
    // A bounded copy: the text comes from data or the editor.
    q_strncpy(m_Text, pText ? pText : "", MARKER_TEXT_SIZE - 1);
    m_Text[MARKER_TEXT_SIZE - 1] = 0;
}

void marker::OnAdvanceLogic(f32) { qcontext Scope("marker::OnAdvanceLogic"); }

void marker::OnExport(bin_out& Out)
{
    Out.AddString("Name", GetName());
    Out.AddString("Text", m_Text);
    Out.AddVector3("Pos", m_Position);
    Out.AddRadian3("Orient", m_Orient);
    Out.AddVector3("Scale", m_Scale);
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddEndLine();
}

// Record keys (no object base fields): "Name" (s), "Text" (s, at most 511
// characters kept), "Pos" (3 f), "Orient" (3 f, degrees), "Scale" (3 f),
// "BBox" (6 f, world; an empty box when absent). Absent "Pos", "Orient" and
// "Scale" keep the values the marker had.
void marker::OnImport(bin_in& In)
{
    qcontext Scope("marker::OnImport");
    char Name[MARKER_NAME_SIZE];
    if (In.GetString("Name", Name, MARKER_NAME_SIZE))
        SetName(Name);
    char Text[MARKER_TEXT_SIZE];
    if (In.GetString("Text", Text, MARKER_TEXT_SIZE))
        SetText(Text);
    vector3 Pos = m_Position, Scale = m_Scale;
    radian3 Orient = m_Orient;
    bbox Box; // empty when absent
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Orient", Orient);
    In.GetVector3("Scale", Scale);
    In.GetBBox("BBox", Box);
    Place(Pos, Orient, Scale, Box);
}

void marker::RenderDebug() { m_RenderInst.RenderDebug(this); }
void marker::Render() { m_RenderInst.Render(this); }

void marker::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    const vector3 Min(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Max(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    const s32 First = List.GetCount();
    List.AddVector3("Scale", 0x02, Min, Max);
    // "\Y" and "\Z" carry an extra editor bit.
    for (s32 i = First + 2; i < List.GetCount(); i++)
        List[i].Flags |= 0x04;
    List.AddString("Text", 0x02);
}

qbool marker::SetProperty(const char* pName, const prop_query& Query)
{
    if (pName && q_strcmp(pName, "Text") == 0)
    {
        if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_LAYER_NAME && Query.Kind != PROP_TYPE_RESOURCE &&
            Query.Kind != PROP_TYPE_ENUM_BY_NAME)
            return FALSE;
        SetText(Query.Data.Text);
        return TRUE;
    }
    return object::SetProperty(pName, Query);
}

qbool marker::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strcmp(pName, "Text") == 0)
    {
        pOut->SetString(m_Text);
        return TRUE;
    }
    if (prop_query::AnswerRotation(pName, *pOut, "Rotation", m_Orient))
        return TRUE;
    if (prop_query::AnswerVector3(pName, *pOut, "Scale", m_Scale))
        return TRUE;
    return object::GetProperty(pOut, pName);
}

void marker::RenderCustom()
{
    qcontext Scope("marker::RenderCustom");
    draw_Label(m_Position, qcolor(255, 255, 255, 255), "%s", m_Text);
}

void marker::RenderEditorShape()
{
    draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255));
    draw_Label(m_Position, qcolor(255, 255, 255, 255), "%s", m_Text);
}
