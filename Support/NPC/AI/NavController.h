// NavController: the one navigation-graph query object every NPC shares. It
// answers which nav point is nearest a position, whether a position lies in a
// nav sphere, and which chain of nav points leads from one position to
// another (a one-step look at the start point's neighbours, or a bounded
// best-first search with a partial fallback). Results are appended to a path
// the caller owns. Main thread only; queries are not re-entrant.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_types.h"
#include "q_vector.h"

#include <vector>

class nav_point;

// One point of an NPC's path: the kind is the link type that leads to it
// (0 for the destination), the radius that of its nav point (10 for the destination).
struct nav_path_point
{
    vector3 Position;
    s32 Kind = 0;
    f32 Radius = 10.0f;
    vector3 Spare;
};

// Bounds of the search.
constexpr s32 NAV_SEARCH_EXPANSIONS = 16;
constexpr s32 NAV_SEARCH_ACTIVE_LIMIT = 32;
constexpr s32 NAV_SEARCH_ROUTE_LINKS = 16;
constexpr f32 NAV_DESTINATION_RADIUS = 10.0f;

class NavController
{
public:
    NavController();
    virtual ~NavController();
    NavController(const NavController&) = delete;
    NavController& operator=(const NavController&) = delete;

    // Nearest usable nav point (flags inside Mask); true when P lies in its sphere.
    qbool FindNearestNavPoint(const vector3& P, guid* pOut, u32 Mask);
    // Whether P lies in nav point G's sphere (r² + R²), or in any one's when G is 0.
    qbool InNavSphere(const vector3& P, guid G, f32 Radius);
    qbool GetPathFast(const vector3& Start, const vector3& End, qarray<nav_path_point>& Path, u32 PrefMask, f32 Weight,
                      u32 NavMask, u32 LinkMask, qbool bForce);
    qbool GetPath(const vector3& Start, const vector3& End, qarray<nav_path_point>& Path, u32 PrefMask, f32 Weight,
                  u32 NavMask, u32 LinkMask);
    qbool FindNavPath(guid A, const vector3& Start, guid B, qarray<nav_path_point>& Path, u32 PrefMask, f32 Weight,
                      u32 NavMask, u32 LinkMask);
    qbool GetShortestPath(qarray<nav_path_point>& Path, f32 Limit);
    // Empties the search's lists and gives their memory back (the level's end).
    void Clear();

    // Statistics of the last search.
    s32 GetExpandedCount() const { return static_cast<s32>(m_Expanded.size()); }
    s32 GetActiveCount() const { return static_cast<s32>(m_Active.size()); }
    f64 GetSearchSeconds() const { return m_SearchSeconds; }

    struct search_link
    {
        guid Target = 0;
        s32 Type = 0;
    };
    struct search_path
    {
        guid Node = 0;
        std::vector<search_link> Links;
        f32 g = 0.0f;
        f32 f = 0.0f;
    };

private:
    static nav_point* LockNavPoint(guid G);
    void AppendRoute(qarray<nav_path_point>& Path, const search_path& X);

    u32 m_Mask;
    std::vector<search_path> m_Expanded;
    std::vector<search_path> m_Active;
    f64 m_SearchSeconds;
};

extern NavController g_NavController;

// The destination point of a path.
inline nav_path_point nav_DestinationPoint(const vector3& P)
{
    nav_path_point D;
    D.Position = P;
    D.Kind = 0;
    D.Radius = NAV_DESTINATION_RADIUS;
    D.Spare = vector3(0.0f, 0.0f, 0.0f);
    return D;
}
