// NavController: nearest nav point, nav-sphere test and the two path queries
// over the level's nav points (object type 35). Nav points are found through
// the spatial database's nav-point list of each cell. Costs are squared
// distances throughout; the search is bounded (16 expansions, 32 open routes,
// routes of 16 links) and gives the best partial route when it gives up.
#include "Support/NPC/AI/NavController.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "q_context.h"
#include "q_time.h"

// Turns two world positions into a list of path points. Both path queries first map start and end
// to nav points with FindNearestNavPoint, which runs a visitor over the spatial cells around a
// position. GetPathFast then weighs only the links of the start point, while GetPath lets
// FindNavPath search the graph. That search fills m_Active and m_Expanded, and GetShortestPath
// picks its partial route from the same two lists, so it depends on the latest search. Results are
// appended, and entries already in the path stay in front.
NavController g_NavController;

namespace
{
// Carries the query into the visitor and the best point out of it. The starting BestScore acts as
// a cut-off at a squared distance of 10000 units. The corner of the largest box searched scores at
// most 2000² + 2000² + 4000² = 24,000,000 with height doubled, well below it.
struct navc_nearest
{
    vector3 P;
    u32 Mask = 0;
    qbool bFly = FALSE;
    nav_point* pBest = nullptr;
    f32 BestScore = 100000000.0f;
};

nav_point* navc_CellPoint(object* p)
{
    return (p && p->GetType() == NAV_POINT_TYPE) ? static_cast<nav_point*>(p) : nullptr;
}

// Answers 1 whatever it finds, because a later cell can still hold a better point.
s32 navc_NearestVisitor(sdbase_cell* pCell, void* pUser)
{
    navc_nearest& S = *static_cast<navc_nearest*>(pUser);
    if (!pCell)
        return 1;
    for (u16 l = pCell->Heads[NAV_POINT_SPATIAL_LIST]; l != SPATIAL_NONE;)
    {
        sdbase_link* pLink = g_SpatialDBase.GetLink(l);
        if (!pLink)
            break;
        // The next link is taken before the filters, since each continue below relies on l having
        // moved on. Otherwise a skipped point would loop forever.
        l = pLink->Next;
        nav_point* pN = navc_CellPoint(pLink->pObject);
        if (!pN)
            continue;
        const u32 Flags = pN->GetNavFlags();
        // All of the point's flags must lie inside the mask: flags 0x5 against mask 0x4 are
        // refused, and flags 0 pass with any mask. This is stricter than navc_Open, where one
        // shared bit is enough.
        if ((Flags & S.Mask) != Flags)
            continue;
        const vector3 D = pN->GetPosition() - S.P;
        // Without the fly bit, height counts double, so a point 10 units above scores as if it
        // were 20 units away and points at the same level are favoured.
        const f32 dy = S.bFly ? D.y : 2.0f * D.y;
        const f32 d2 = D.x * D.x + D.z * D.z + dy * dy;
        const f32 R2 = pN->GetRadius() * pN->GetRadius();
        // Outside a sphere the score is 0 or more, inside it lies from -1 up to 0, so a sphere
        // that contains the position beats any that does not. With radius 10, a distance of 20
        // gives 400 - 100 = 300 and a distance of 5 gives 25 / 100 - 1 = -0.75. A radius of 0
        // takes the first branch, so there is no division by zero.
        const f32 Score = (d2 >= R2) ? d2 - R2 : d2 / R2 - 1.0f;
        if (Score < S.BestScore)
        {
            S.BestScore = Score;
            S.pBest = pN;
        }
    }
    return 1;
}

struct navc_sphere
{
    vector3 P;
    f32 r2 = 0.0f;
    qbool bFound = FALSE;
};

s32 navc_SphereVisitor(sdbase_cell* pCell, void* pUser)
{
    navc_sphere& S = *static_cast<navc_sphere*>(pUser);
    if (!pCell)
        return 1;
    for (u16 l = pCell->Heads[NAV_POINT_SPATIAL_LIST]; l != SPATIAL_NONE;)
    {
        sdbase_link* pLink = g_SpatialDBase.GetLink(l);
        if (!pLink)
            break;
        l = pLink->Next;
        nav_point* pN = navc_CellPoint(pLink->pObject);
        if (!pN)
            continue;
        const f32 R = pN->GetRadius();
        // The squares are added, not the radii: a query radius of 3 and a point radius of 4 reach
        // 5 units, not 7.
        if ((pN->GetPosition() - S.P).LengthSquared() <= S.r2 + R * R)
        {
            S.bFound = TRUE;
            return 0;
        }
    }
    return 1;
}

// Whether a point's flags admit a query's mask in the path search: no flags, or a shared bit.
inline qbool navc_Open(u32 Flags, u32 Mask) { return (Flags == 0 || (Flags & Mask) != 0) ? TRUE : FALSE; }
// Type 0 passes any mask. Other types are tested as bits here, so type 3 passes when the mask
// holds 1 or 2, whereas navc_LinkPreferenceBit treats the type as a plain number.
inline qbool navc_LinkUsable(s32 Type, u32 LinkMask)
{
    return (Type == 0 || (static_cast<u32>(Type) & LinkMask) != 0) ? TRUE : FALSE;
}

// The preference bit of a link type in the preference mask.
u32 navc_LinkPreferenceBit(s32 Type)
{
    switch (Type)
    {
    case 0:
    case 2: return 0x100;
    case 1: return 0x200;
    case 3:
    case 4: return 0x800;
    case 5: return 0x400;
    default: return 0;
    }
}

inline f32 navc_Trunc(f32 v)
{
    // Whole number toward zero, kept within the range of 32-bit integers.
    if (!(v == v))
        return 0.0f;
    // This is the largest 32-bit float below 2^31. Converting anything larger to s32 would be
    // undefined behaviour.
    if (v >= 2147483520.0f)
        return 2147483520.0f;
    if (v <= -2147483520.0f)
        return -2147483520.0f;
    return static_cast<f32>(static_cast<s32>(v));
}
} // namespace

void NavController::Clear()
{
    // Swapping with an empty vector releases the buffer, which clear() would keep. The reserves
    // below then restore the capacity the constructor sets up.
    std::vector<search_path>().swap(m_Expanded);
    std::vector<search_path>().swap(m_Active);
    m_Expanded.reserve(NAV_SEARCH_ACTIVE_LIMIT);
    m_Active.reserve(NAV_SEARCH_ACTIVE_LIMIT);
    m_SearchSeconds = 0.0;
}

NavController::NavController() : m_Mask(0), m_SearchSeconds(0.0)
{
    m_Expanded.reserve(NAV_SEARCH_ACTIVE_LIMIT);
    m_Active.reserve(NAV_SEARCH_ACTIVE_LIMIT);
}

NavController::~NavController() {}

// Gives null for guid 0 and for an object that is not a nav point, so callers need a single null
// test.
nav_point* NavController::LockNavPoint(guid G)
{
    if (!G)
        return nullptr;
    return navc_CellPoint(g_ObjMgr.LockObject(G));
}

// The guid is written even when the result is FALSE, and both path queries use only the guid. When
// no point is found, pOut is left untouched, so callers set it to 0 beforehand.
qbool NavController::FindNearestNavPoint(const vector3& P, guid* pOut, u32 Mask)
{
    qcontext Scope("NavController::FindNearestNavPoint");
    m_Mask = Mask;
    navc_nearest S;
    S.P = P;
    S.Mask = Mask;
    S.bFly = (Mask & 0x1) ? TRUE : FALSE;
    const vector3 Near(100.0f, 100.0f, 100.0f);
    g_SpatialDBase.TraverseCells(bbox(P - Near, P + Near), navc_NearestVisitor, &S);
    // The wide box is walked only when the near one gave no usable point, which keeps the common
    // case cheap.
    if (!S.pBest)
    {
        const vector3 Far(2000.0f, 2000.0f, 2000.0f);
        g_SpatialDBase.TraverseCells(bbox(P - Far, P + Far), navc_NearestVisitor, &S);
    }
    if (!S.pBest)
        return FALSE;
    if (pOut)
        *pOut = S.pBest->GetGuid();
    nav_point* pN = LockNavPoint(S.pBest->GetGuid());
    if (!pN)
        return FALSE;
    const u32 Flags = pN->GetNavFlags();
    if (Mask != 0 && (Flags & Mask) != Flags)
        return FALSE;
    const f32 R = pN->GetRadius();
    // The result uses the true distance, without the doubled height of the score. A point 6 units
    // above with radius 10 scores 144 - 100 = 44, as if outside, yet the answer here is TRUE.
    return ((pN->GetPosition() - P).LengthSquared() <= R * R) ? TRUE : FALSE;
}

qbool NavController::InNavSphere(const vector3& P, guid G, f32 Radius)
{
    qcontext Scope("NavController::InNavSphere");
    if (G)
    {
        nav_point* pN = LockNavPoint(G);
        if (!pN)
            return FALSE;
        const f32 R = pN->GetRadius();
        return ((pN->GetPosition() - P).LengthSquared() <= Radius * Radius + R * R) ? TRUE : FALSE;
    }
    navc_sphere S;
    S.P = P;
    S.r2 = Radius * Radius;
    const vector3 Half(Radius, Radius, Radius);
    g_SpatialDBase.TraverseCells(bbox(P - Half, P + Half), navc_SphereVisitor, &S);
    return S.bFound;
}

qbool NavController::GetPathFast(const vector3& Start, const vector3& End, qarray<nav_path_point>& Path, u32 PrefMask,
                                 f32 Weight, u32 NavMask, u32 LinkMask, qbool bForce)
{
    qcontext Scope("NavController::GetPathFast");
    guid A = 0, B = 0;
    FindNearestNavPoint(Start, &A, NavMask);
    FindNearestNavPoint(End, &B, NavMask);
    // This also covers both guids being 0: with no nav point at either end the path is a straight
    // line and counts as a success. The next test therefore means that exactly one end is missing.
    if (A == B)
    {
        Path.Append(nav_DestinationPoint(End));
        return TRUE;
    }
    if (!A || !B)
    {
        Path.Append(nav_DestinationPoint(End));
        return FALSE;
    }
    nav_point* pA = LockNavPoint(A);
    nav_point* pB = LockNavPoint(B);
    if (!pA || !pB)
        return FALSE;
    const vector3 h = End - pA->GetPosition();
    const f32 h2 = h.LengthSquared();
    const qarray<nav_link>& Links = pA->GetLinkList();
    nav_point* pWin = nullptr;
    s32 WinType = 0;
    f32 WinCost = 0.0f;
    for (s32 i = 0; i < Links.GetCount(); i++)
    {
        nav_point* pT = LockNavPoint(Links[i].Other);
        if (!pT || !navc_Open(pT->GetNavFlags(), NavMask) || !navc_LinkUsable(Links[i].Type, LinkMask))
            continue;
        // Only a neighbour strictly nearer to End than the start point counts as a step forward.
        if ((End - pT->GetPosition()).LengthSquared() >= h2)
            continue;
        // PrefMask is matched against the point's flags and against the link's preference bit, and
        // each hit multiplies by Weight. With a Weight of 0.5 and both hits, Z is 0.25 and the
        // cost is 0.0625 of h2.
        f32 Z = (pT->GetNavFlags() & PrefMask) ? Weight : 1.0f;
        const u32 Bit = navc_LinkPreferenceBit(Links[i].Type);
        if (Bit && (PrefMask & Bit))
            Z *= Weight;
        const f32 Cost = Z * Z * h2;
        if (!pWin || Cost < WinCost)
        {
            pWin = pT;
            WinType = Links[i].Type;
            WinCost = Cost;
        }
    }
    if (!pWin)
    {
        Path.Append(nav_DestinationPoint(End));
        return FALSE;
    }
    // Without a preference hit the cost equals h2, so the neighbour is left out unless bForce is
    // set. TRUE is returned in both cases.
    if (WinCost < h2 || bForce)
    {
        nav_path_point P;
        P.Position = pWin->GetPosition();
        P.Kind = WinType;
        P.Radius = pWin->GetRadius();
        P.Spare = vector3(0.0f, 0.0f, 0.0f);
        Path.Append(P);
    }
    Path.Append(nav_DestinationPoint(End));
    return TRUE;
}

qbool NavController::GetPath(const vector3& Start, const vector3& End, qarray<nav_path_point>& Path, u32 PrefMask,
                             f32 Weight, u32 NavMask, u32 LinkMask)
{
    qcontext Scope("NavController::GetPath");
    guid A = 0, B = 0;
    FindNearestNavPoint(Start, &A, NavMask);
    FindNearestNavPoint(End, &B, NavMask);
    if (!A)
    {
        // With no nav point at either end the straight line is accepted. With just one missing,
        // nothing is appended, unlike in GetPathFast, which still adds the destination.
        if (!B)
        {
            Path.Append(nav_DestinationPoint(End));
            return TRUE;
        }
        return FALSE;
    }
    if (!B)
        return FALSE;
    const qbool bFound = FindNavPath(A, Start, B, Path, PrefMask, Weight, NavMask, LinkMask);
    // The destination follows a partial route too, so a FALSE result does not mean an empty path.
    Path.Append(nav_DestinationPoint(End));
    // A complete route still gives FALSE when End lies in no nav sphere.
    if (bFound)
        return InNavSphere(End, 0, 1.0f);
    return FALSE;
}

// The links hold targets only, so the start node is never appended and the route begins at its
// first neighbour. A point that cannot be locked is left out and the rest still follow.
void NavController::AppendRoute(qarray<nav_path_point>& Path, const search_path& X)
{
    for (const search_link& L : X.Links)
    {
        nav_point* pT = LockNavPoint(L.Target);
        if (!pT)
            continue;
        nav_path_point P;
        P.Position = pT->GetPosition();
        P.Kind = L.Type;
        P.Radius = pT->GetRadius();
        P.Spare = vector3(0.0f, 0.0f, 0.0f);
        Path.Append(P);
    }
}

qbool NavController::FindNavPath(guid A, const vector3& Start, guid B, qarray<nav_path_point>& Path, u32 PrefMask,
                                 f32 Weight, u32 NavMask, u32 LinkMask)
{
    qcontext Scope("NavController::FindNavPath");
    (void)Start;
    (void)PrefMask;
    // The lists are emptied here and not at the end, because GetShortestPath and the counters read
    // them after the search.
    m_Expanded.clear();
    m_Active.clear();
    if (A == B)
        return TRUE;
    nav_point* pA = LockNavPoint(A);
    nav_point* pB = LockNavPoint(B);
    if (!pA || !pB)
        return FALSE;

    qtimer Timer;
    Timer.Start();
    const vector3 Goal = pB->GetPosition();
    // Half the squared distance from start to goal is the ceiling for a partial route: at 100
    // units apart it is 5000, so a route with an f of 5100 is not used.
    const f32 Limit = 0.5f * (Goal - pA->GetPosition()).LengthSquared();
    {
        search_path First;
        First.Node = A;
        First.g = 0.0f;
        First.f = Limit;
        m_Active.push_back(std::move(First));
    }

    qbool bFound = FALSE;
    qbool bAbort = FALSE;
    for (s32 Pass = 0; Pass < NAV_SEARCH_EXPANSIONS && !m_Active.empty() && !bFound && !bAbort; Pass++)
    {
        qcontext Expand("NavController::ExpandANavPath");
        size_t iBest = 0;
        for (size_t i = 1; i < m_Active.size(); i++)
            if (m_Active[i].f < m_Active[iBest].f)
                iBest = i;
        m_Expanded.push_back(std::move(m_Active[iBest]));
        m_Active.erase(m_Active.begin() + static_cast<std::ptrdiff_t>(iBest));
        // The loop below adds nothing to m_Expanded, so the reference X taken through this index
        // stays valid for all links of the node.
        const size_t iX = m_Expanded.size() - 1;
        nav_point* pN = LockNavPoint(m_Expanded[iX].Node);
        // The node stays in m_Expanded and the pass is spent, so it is not opened again.
        if (!pN)
            continue;
        const qarray<nav_link>& Links = pN->GetLinkList();
        for (s32 i = 0; i < Links.GetCount(); i++)
        {
            qcontext Check("NavController::CheckANavPath");
            const search_path& X = m_Expanded[iX];
            const guid T = Links[i].Other;
            const s32 Type = Links[i].Type;
            nav_point* pT = LockNavPoint(T);
            if (!pT || !navc_Open(pT->GetNavFlags(), NavMask) || !navc_LinkUsable(Type, LinkMask))
                continue;
            // Summing squared lengths favours short links: two of 10 units cost 200, one of 20
            // costs 400.
            const f32 g = X.g + (pT->GetPosition() - pN->GetPosition()).LengthSquared();
            const f32 f = g + Weight * (Goal - pT->GetPosition()).LengthSquared();
            qbool bSeen = FALSE;
            {
                qcontext Look("NavController::LookingForPointInExpanded");
                for (const search_path& E : m_Expanded)
                    if (E.Node == T)
                    {
                        bSeen = TRUE;
                        break;
                    }
            }
            // An expanded point is never reopened, even by a cheaper route. This also drops links
            // that lead back.
            if (bSeen)
                continue;
            search_path* pOpen = nullptr;
            {
                qcontext Look("NavController::LookingForPointInActive");
                for (search_path& O : m_Active)
                    if (O.Node == T)
                    {
                        pOpen = &O;
                        break;
                    }
            }
            if (pOpen)
            {
                // A cheaper way to an open point updates its entry in place, so a point has at
                // most one open route.
                if (g < pOpen->g)
                {
                    pOpen->g = g;
                    pOpen->f = f;
                    pOpen->Links = X.Links;
                    if (static_cast<s32>(m_Active.size()) >= NAV_SEARCH_ACTIVE_LIMIT - 1)
                    {
                        bAbort = TRUE;
                        break;
                    }
                    search_link L;
                    L.Target = T;
                    L.Type = Type;
                    pOpen->Links.push_back(L);
                }
                continue;
            }
            if (static_cast<s32>(X.Links.size()) >= NAV_SEARCH_ROUTE_LINKS ||
                static_cast<s32>(m_Active.size()) >= NAV_SEARCH_ACTIVE_LIMIT)
            {
                // Reaching either bound ends the whole search, not just this link, and the partial
                // fallback takes over.
                bAbort = TRUE;
                break;
            }
            qcontext Add("NavController::AddingNewActivePath");
            search_path New;
            New.Node = T;
            New.g = g;
            New.f = f;
            New.Links = X.Links;
            search_link L;
            L.Target = T;
            L.Type = Type;
            New.Links.push_back(L);
            m_Active.push_back(std::move(New));
            // The goal is tested when it is added, so the first route to touch it wins, even if a
            // cheaper one could still turn up.
            if (T == B)
            {
                AppendRoute(Path, m_Active.back());
                bFound = TRUE;
                break;
            }
        }
    }
    if (!bFound)
        GetShortestPath(Path, Limit);
    // The time adds up over searches until Clear resets it. Calls that return before the timer
    // starts add nothing.
    m_SearchSeconds += Timer.StopSec();
    return bFound;
}

qbool NavController::GetShortestPath(qarray<nav_path_point>& Path, f32 Limit)
{
    qcontext Scope("NavController::GetShortestPath");
    f32 Best = navc_Trunc(Limit);
    const search_path* pChosen = nullptr;
    for (const search_path& P : m_Active)
        if (P.f <= Best)
        {
            pChosen = &P;
            // The bound is cut to a whole number after each choice. After an f of 40.7 it is 40,
            // so 40.3 is refused while exactly 40 replaces the choice. On equal whole values the
            // later entry wins.
            Best = navc_Trunc(P.f);
        }
    for (const search_path& P : m_Expanded)
        if (P.f <= Best)
        {
            pChosen = &P;
            Best = navc_Trunc(P.f);
        }
    if (!pChosen)
        return FALSE;
    AppendRoute(Path, *pChosen);
    return TRUE;
}
