// plant: registration and the wire-box drawing.
#include "Support/World/Plant/Plant.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_plus.h"

// Registers the plant type and draws its world box as green lines. Render and RenderDebug hand
// over to the render instance the plant owns, and RenderCustom draws the box through
// RenderEditorShape.
OBJECT_DESC(s_PlantDesc, PLANT_TYPE, "Plant", plant, PLANT_ATTR, TRUE);

// The two corners of a pair differ in one bit: 1 and 5 differ in bit 2, so that edge runs along X.
const u16 plant::s_EdgeCorners[24] = {1, 5, 5, 7, 7, 3, 3, 1, 0, 4, 4, 6, 6, 2, 2, 0, 3, 2, 7, 6, 5, 4, 1, 0};

plant::plant() : m_pRI(new custom_ri) {}

plant::~plant()
{
    delete m_pRI;
    m_pRI = nullptr;
}

void plant::RenderDebug() { m_pRI->RenderDebug(this); }

void plant::Render()
{
    qcontext Scope("plant::Render");
    m_pRI->Render(this);
}

void plant::RenderCustom()
{
    qcontext Scope("plant::RenderCustom");
    RenderEditorShape();
}

void plant::RenderEditorShape()
{
    vector3 Corner[8];
    // Corner 5 (binary 101) gets maximum X, minimum Y and maximum Z. This numbering must agree
    // with s_EdgeCorners.
    for (s32 n = 0; n < 8; n++)
        Corner[n] = vector3((n & 4) ? m_WorldBBox.Max.x : m_WorldBBox.Min.x, (n & 2) ? m_WorldBBox.Max.y : m_WorldBBox.Min.y,
                            (n & 1) ? m_WorldBBox.Max.z : m_WorldBBox.Min.z);
    draw_Begin(DRAW_LINES, 0);
    draw_Color(qcolor(0, 255, 0, 255));
    draw_Verts(Corner, 8);
    draw_Execute(s_EdgeCorners, 24);
    draw_End();
}
