// breakaway: collapsing level geometry.
//
// Level data: one record of the "Breakaway" table: "CollapseDelay" f
// (seconds; a missing key keeps its value), then the rigid instance's keys
// (and tables).
#include "Support/World/Breakaway/Breakaway.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_plus.h"

// Level geometry that, once its collapse flag is set, waits out a delay, plays its animation and
// then hides itself. StartCollapse only sets that flag; OnAdvanceLogic counts the time, raises
// RIGID_FLAG_ANIMATING, lets the base class move the animation and watches how much of it is left.
// While hidden, the object still exists, but advancing, drawing, collision and triangle gathering
// do nothing; OnInit shows it again.
OBJECT_DESC(s_BreakawayDesc, BREAKAWAY_TYPE, "Breakaway", breakaway, BREAKAWAY_ATTR, TRUE);

breakaway::breakaway() : m_CollapseDelay(0.0f), m_bCollapsing(0), m_Elapsed(0.0f) {}

breakaway::~breakaway() = default;

void breakaway::OnInit()
{
    rigid_instance::OnInit();
    SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
    // The delay goes back to 0 as well, so OnInit has to run before level data or properties
    // supply it.
    m_CollapseDelay = 0.0f;
    m_bCollapsing = 0;
    m_Elapsed = 0.0f;
    SetHidden(FALSE);
}

const char* breakaway::GetStateName() const
{
    // Hidden is tested first and so wins over the animating flag.
    if (IsHidden())
        return "HIDDEN";
    if (m_InstanceFlags & RIGID_FLAG_ANIMATING)
        return "ANIMATING";
    return "BREAKAWAY";
}

void breakaway::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("breakaway::OnAdvanceLogic");
    if (IsHidden())
        return;
    if (m_bCollapsing)
    {
        m_Elapsed += DeltaTime;
        // Elapsed time must exceed the delay: with a delay of 0.5 and steps of 0.25 the animation
        // starts on the third step. Flag and rate are then set again on each advance while
        // m_bCollapsing holds.
        if (m_Elapsed > m_CollapseDelay)
        {
            SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
            if (rigid_anim* pAnim = GetAnimRecord())
                pAnim->Rate = 1.0f;
        }
    }
    rigid_instance::OnAdvanceLogic(DeltaTime);
    if (!AnimDataAvailable())
        return;
    const anim_info* pInfo = GetCurrAnimInfo();
    const simple_anim_player* pPlayer = GetAnimPlayer();
    // An animation without a frame rate has no time left to measure: it never hides the breakaway.
    if (!pInfo || !pPlayer || pInfo->FPS == 0)
        return;
    // Seconds left up to the last frame. With 60 frames at 30 FPS, frame 29 leaves (59 - 29) / 30
    // = 1.0 and the object stays visible; any later frame hides it.
    const f32 Remaining = (static_cast<f32>(pPlayer->m_nFrames - 1) - pPlayer->m_Frame) / static_cast<f32>(pInfo->FPS);
    if (Remaining < 1.0f)
    {
        SetHidden(TRUE);
        SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
        m_bCollapsing = 0;
    }
}

void breakaway::RenderDebug()
{
    rigid_instance::RenderDebug();
    draw_Label(m_WorldBBox.GetCenter() + vector3(0, 50, 0), qcolor(255, 255, 255, 255), "%s", GetStateName());
}

void breakaway::Render()
{
    if (IsHidden())
        return;
    // Repeated on each rendered frame of the animation, before the base class draws.
    if (m_InstanceFlags & RIGID_FLAG_ANIMATING)
        InvalidateLighting(FALSE);
    rigid_instance::Render();
}

void breakaway::CheckCollision()
{
    if (!IsHidden())
        rigid_instance::CheckCollision();
}

void breakaway::GatherTriangles()
{
    if (!IsHidden())
        rigid_instance::GatherTriangles();
}

void breakaway::OnExport(bin_out& Out)
{
    Out.AddF32("CollapseDelay", m_CollapseDelay);
    rigid_instance::OnExport(Out);
}

void breakaway::OnImport(bin_in& In)
{
    qcontext Scope("breakaway::OnImport");
    In.GetF32("CollapseDelay", m_CollapseDelay);
    rigid_instance::OnImport(In);
}

void breakaway::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    if (!prop_IsSavedOnly())
        List.AddFloat("CollapseDelay", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
}

qbool breakaway::SetProperty(const char* pName, const prop_query& Query)
{
    if (q_strcmp(pName, "CollapseDelay") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_CollapseDelay = Query.Data.Float;
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Query);
}

qbool breakaway::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_strcmp(pName, "CollapseDelay") == 0)
    {
        pOut->SetFloat(m_CollapseDelay);
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}
