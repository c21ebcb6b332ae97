// nav_point: links, jump target, level data, editor properties and drawing.
#include "Support/World/NavPoint/NavPoint.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

#include <algorithm>

// Keeps one graph node's list of links to other nodes, held by guid, and rebuilds it from sphere
// overlap. CalculateLinks empties the list, writes neighbour links on both sides of an overlapping
// pair, then restores the one-way jump link through SetJumpTarget. Import and the Radius property
// go through SetPositionAndRadius, which leaves the links alone, so CalculateLinks has to run
// after a change of place or size.
nav_point::nav_point() : m_JumpToTarget(0), m_Radius(100.0f), m_NavFlags(NAV_FLAG_NONE)
{
    m_Links.SetGrowIncrement(2);
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    m_SpatialClass = NAV_POINT_SPATIAL_LIST;
    SetName("NavPoint");
}

nav_point::~nav_point() = default;

const qarray<qstring>& nav_point::GetNavFlagNames()
{
    // Filled on the first call and shared by all nav points. A name's index is the number stored
    // in m_NavFlags, so reordering the names changes what stored numbers mean.
    static qarray<qstring> s_Names;
    if (s_Names.GetCount() == 0)
        for (const char* p : {"None", "Flying", "Water", "Climbing", "On Wall", "On Ceiling"})
            s_Names.Append(qstring(p));
    return s_Names;
}

void nav_point::OnInit()
{
    object::OnInit();
    SetPositionAndRadius(vector3(0, 0, 0), 100.0f);
}

// The radius is taken as given; import and the property setter raise it to at least 1 before they
// call.
void nav_point::SetPositionAndRadius(const vector3& Position, f32 Radius)
{
    SetCollides(FALSE);
    m_Radius = Radius;
    const vector3 R(Radius, Radius, Radius);
    // Move derives the world box from the local one and refiles the point in
    // the spatial database by the old box; setting the world box here first
    // would leave the point filed where it was.
    m_LocalBBox = bbox(-R, R);
    Move(Position, FALSE);
}

const qarray<nav_link>& nav_point::GetLinks(qarray<nav_link>& Out) const
{
    Out = m_Links;
    return Out;
}

// Guid and type must both match, so a neighbour link can go while a jump link to the same node
// stays. The first match is dropped and the others keep their order; without a match nothing
// changes.
void nav_point::RemoveLink(guid Other, s32 Type)
{
    for (s32 i = 0; i < m_Links.GetCount(); i++)
        if (m_Links[i].Other == Other && m_Links[i].Type == Type)
        {
            qarray<nav_link> Kept;
            Kept.SetGrowIncrement(2);
            for (s32 j = 0; j < m_Links.GetCount(); j++)
                if (j != i)
                    Kept.Append(m_Links[j]);
            m_Links = Kept;
            return;
        }
}

// The search goes by guid alone, so a repeated call refreshes the distance instead of adding a
// second entry. A link to the node itself is refused.
void nav_point::AddOrUpdateLink(guid Other, f32 Distance)
{
    if (Other == m_Guid)
        return;
    for (s32 i = 0; i < m_Links.GetCount(); i++)
        if (m_Links[i].Other == Other)
        {
            m_Links[i].Distance = Distance;
            return;
        }
    nav_link L;
    L.Other = Other;
    L.Distance = Distance;
    L.Type = NAV_LINK_NEIGHBOUR;
    m_Links.Append(L);
}

void nav_point::SetJumpTarget(guid Target)
{
    // Setting the present target again does nothing, not even a new distance. CalculateLinks
    // zeroes the member first to get past this test.
    if (Target == m_JumpToTarget)
        return;
    if (m_JumpToTarget)
    {
        // Every jump link to the old target goes.
        qarray<nav_link> Kept;
        Kept.SetGrowIncrement(2);
        for (s32 i = 0; i < m_Links.GetCount(); i++)
            if (!(m_Links[i].Other == m_JumpToTarget && m_Links[i].Type == NAV_LINK_JUMP))
                Kept.Append(m_Links[i]);
        m_Links = Kept;
    }
    // Stored before the lookup, so a target that cannot be found yet is remembered without a link,
    // and the next CalculateLinks tries it again.
    m_JumpToTarget = Target;
    if (!Target)
        return;
    object* pTarget = g_ObjMgr.LockObjectEvenIfDeactivated(Target);
    if (!pTarget)
        return;
    nav_link L;
    L.Other = Target;
    L.Distance = (pTarget->GetPosition() - m_Position).Length();
    L.Type = NAV_LINK_JUMP;
    m_Links.Append(L);
}

void nav_point::CalculateLinks()
{
    qcontext Scope("nav_point::CalculateLinks");
    m_Links.Clear();
    const vector3 R(m_Radius, m_Radius, m_Radius);
    const s32 Set = g_ObjMgr.SelectBBox(NAV_POINT_SELECT_ATTR, bbox(m_Position - R, m_Position + R));
    if (Set >= 0)
    {
        if (selset_GetCount(Set) == 1)
            q_DebugMsg("Only original navnode found!\n");
        selset_BeginIterate(Set);
        guid G;
        while (selset_GetNext(Set, &G))
        {
            object* pObj = g_ObjMgr.LockObject(G);
            if (!pObj || pObj == this || pObj->GetType() != NAV_POINT_TYPE)
                continue;
            nav_point* pOther = static_cast<nav_point*>(pObj);
            const f32 d = (pOther->GetPosition() - m_Position).Length();
            // The overlap must be real: radii 100 and 150 link at distance 249 but not at 250. The
            // query box reaches further than the sphere at its corners, so a selected point can
            // fail here; its old neighbour link back to this one is then removed.
            if (d < pOther->m_Radius + m_Radius)
            {
                AddOrUpdateLink(G, d);
                pOther->AddOrUpdateLink(m_Guid, d);
            }
            else
                pOther->RemoveLink(m_Guid, NAV_LINK_NEIGHBOUR);
        }
        // The loop leaves early only by continue, so a selection that was made is released here.
        selset_Free(Set);
    }
    // Clearing the list also removed the jump link. With the member at zero SetJumpTarget sees a
    // change, and appends the link with the present distance.
    const guid Jump = m_JumpToTarget;
    m_JumpToTarget = 0;
    SetJumpTarget(Jump);
}

void nav_point::OnExport(bin_out& Out)
{
    Out.AddGuid("JumpToTarget", m_JumpToTarget);
    Out.AddS32("NavFlags", m_NavFlags);
    Out.AddVector3("Pos", m_Position);
    Out.AddF32("Radius", m_Radius);
    object::OnExport(Out);
    Out.AddEndLine();
}

// Record keys: "JumpToTarget" (g), "NavFlags" (d, low 8 bits), "Pos" (3 f),
// "Radius" (f, at least 1), then the object base fields. An absent key keeps
// the value the nav point had.
void nav_point::OnImport(bin_in& In)
{
    qcontext Scope("nav_point::OnImport");
    u64 Jump = m_JumpToTarget;
    // A link made here is measured from the position held before "Pos" is applied; CalculateLinks
    // measures it again.
    if (In.GetGuid("JumpToTarget", Jump))
        SetJumpTarget(Jump);
    s32 Flags = m_NavFlags;
    if (In.GetS32("NavFlags", Flags))
        m_NavFlags = u8(Flags);
    vector3 Pos = m_Position;
    f32 Radius = m_Radius;
    In.GetVector3("Pos", Pos);
    In.GetF32("Radius", Radius);
    SetPositionAndRadius(Pos, std::max(Radius, 1.0f));
    object::OnImport(In);
    // Set again after the base import, so the marker bit holds whatever that import did to the
    // flags.
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    if (q_strcmp(GetName(), g_ObjectNoName) == 0)
        SetName("NavPoint");
    // The base import moves to "InitialPos" (the origin when absent): the nav point stays where "Pos" puts it.
    SetPositionAndRadius(Pos, m_Radius);
}

void nav_point::CheckCollision() {}

void nav_point::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    // A saved-only listing ends with the base properties, so radius, jump target and flags are not
    // offered there.
    if (prop_IsSavedOnly())
        return;
    List.AddFloat("Radius", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddObjectRef("Jump To NavPoint", NAV_POINT_TYPE, 1, 0x02, 0);
    List.AddEnum("Nav Flags", GetNavFlagNames(), 0x02);
}

// Names compare without regard to case. A known name with a value of the wrong kind is refused
// here and not passed to the base class; unknown names are.
qbool nav_point::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    if (q_stricmp(pName, "Radius") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // Zero or a negative entry becomes a radius of 1, the same floor as in import.
        SetPositionAndRadius(m_Position, std::max(Query.Data.Float, 1.0f));
        return TRUE;
    }
    if (q_stricmp(pName, "Jump To NavPoint") == 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF)
            return FALSE;
        SetJumpTarget(Query.Data.Guid);
        return TRUE;
    }
    if (q_stricmp(pName, "Nav Flags") == 0)
    {
        if (Query.Kind != PROP_TYPE_ENUM && Query.Kind != PROP_TYPE_INT)
            return FALSE;
        m_NavFlags = u8(Query.Data.Int);
        return TRUE;
    }
    return object::SetProperty(pName, Query);
}

qbool nav_point::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_stricmp(pName, "Radius") == 0)
    {
        pOut->SetFloat(m_Radius);
        return TRUE;
    }
    if (q_stricmp(pName, "Nav Flags") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_NavFlags;
        return TRUE;
    }
    if (q_stricmp(pName, "Jump To NavPoint") == 0)
    {
        pOut->SetGuid(m_JumpToTarget);
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

void nav_point::RenderCustom()
{
    qcontext Scope("nav_point::RenderCustom");
    // Roughly one call in nine gets past this roll. The removal of links whose object can't be
    // locked, below, happens on those calls only.
    if (q_irand(0, 100) > 10)
        return;
    // The index advances only for a link that was drawn: after a removal the following entry has
    // moved down, and stepping on would skip it.
    for (s32 i = 0; i < m_Links.GetCount();)
    {
        object* pOther = g_ObjMgr.LockObject(m_Links[i].Other);
        if (!pOther)
        {
            RemoveLink(m_Links[i].Other, m_Links[i].Type);
            continue;
        }
        const vector3 To = pOther->GetPosition();
        // Each node draws its own half of a neighbour link, so a link held by both sides shows as
        // a whole line and a one-sided one stops midway.
        if (m_Links[i].Type == NAV_LINK_NEIGHBOUR)
            draw_Line(m_Position, (m_Position + To) * 0.5f, qcolor(255, 255, 255, 255));
        else
        {
            draw_Line(m_Position, To, qcolor(255, 255, 0, 255));
            draw_Sphere(To, 40.0f, qcolor(255, 255, 0, 255));
        }
        i++;
    }
    draw_Sphere(m_Position, m_Radius, qcolor(255, 255, 0, 255));
}
