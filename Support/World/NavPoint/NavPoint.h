// nav_point (object type 35 "NavPoint"): a node of the AI navigation graph: a
// sphere with navigation flags, linked both ways to every nav point whose
// sphere it touches and optionally to one jump target. Links are computed at
// level load and when a layer loads. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_array.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr u32 NAV_POINT_ATTR_BITS = 0x10000008;
constexpr u32 NAV_POINT_SELECT_ATTR = 0x10000000; // marks nav points for the spatial queries
constexpr s8 NAV_POINT_SPATIAL_LIST = 2;

// NavFlags: the editor stores the index of the chosen name and the navigation
// tests it bitwise against a character's allowed mask (so Climbing = Flying | Water).
enum : u8
{
    NAV_FLAG_NONE = 0,
    NAV_FLAG_FLYING = 1,
    NAV_FLAG_WATER = 2,
    NAV_FLAG_CLIMBING = 3,
    NAV_FLAG_ON_WALL = 4,
    NAV_FLAG_ON_CEILING = 5,
};

enum : s32
{
    NAV_LINK_NEIGHBOUR = 0,
    NAV_LINK_JUMP = 1,
};

struct nav_link
{
    guid Other = 0;
    f32 Distance = 0.0f; // between the two positions, cm
    s32 Type = NAV_LINK_NEIGHBOUR;
};

class nav_point : public object
{
public:
    nav_point();
    ~nav_point() override;

    void OnInit() override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;

    // Rebuilds the links: both ways with every active nav point whose sphere touches this one.
    void CalculateLinks();
    const qarray<nav_link>& GetLinks(qarray<nav_link>& Out) const;
    // The links themselves (no copy), for the path search.
    const qarray<nav_link>& GetLinkList() const { return m_Links; }
    u8 GetNavFlags() const { return m_NavFlags; }
    f32 GetRadius() const { return m_Radius; }
    guid GetJumpTarget() const { return m_JumpToTarget; }
    void SetJumpTarget(guid Target);
    // Position and radius: the boxes become the cube of half-size Radius.
    void SetPositionAndRadius(const vector3& Position, f32 Radius);

    // The editor's choice names of NavFlags.
    static const qarray<qstring>& GetNavFlagNames();

protected:
    void AddOrUpdateLink(guid Other, f32 Distance);
    void RemoveLink(guid Other, s32 Type);

    qarray<nav_link> m_Links;
    guid m_JumpToTarget;
    f32 m_Radius;
    u8 m_NavFlags;
};
