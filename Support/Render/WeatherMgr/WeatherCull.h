// The frustums of the active views, for leaving out of the immediate-mode
// batches what no view can show: the device would clip it whole, so the
// picture stays the same for fewer vertices. Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_plane.h"
#include "q_vector.h"

struct weather_view_planes
{
    static constexpr s32 MAX_VIEWS = 8;

    const plane* pPlanes[MAX_VIEWS] = {};
    s32 nViews = 0;
    bool bCull = false; // false: more views than kept, every test answers "seen"

    // Takes the world-space planes of every active view.
    void Collect()
    {
        const s32 n = eng_GetActiveViewCount();
        bCull = n <= MAX_VIEWS;
        nViews = 0;
        for (s32 v = 0; bCull && v < n; v++)
            if (const view* pView = eng_GetActiveView(v))
                pPlanes[nViews++] = pView->GetViewPlanes(VIEW_SPACE_WORLD);
    }

    // Whether some active view may show part of the sphere.
    bool SphereSeen(const vector3& Centre, f32 Radius) const
    {
        if (!bCull)
            return true;
        for (s32 v = 0; v < nViews; v++)
        {
            bool bInside = true;
            for (s32 i = 0; i < VIEW_PLANE_COUNT && bInside; i++)
                bInside = pPlanes[v][i].Distance(Centre) >= -Radius;
            if (bInside)
                return true;
        }
        return false;
    }

    // A sphere round the points, a little larger than their box's half
    // diagonal, so the device's own rounding never shows what was left out.
    static f32 Bound(const vector3* pPoints, s32 n, vector3& Centre)
    {
        vector3 Min = pPoints[0], Max = pPoints[0];
        for (s32 k = 1; k < n; k++)
        {
            const vector3& P = pPoints[k];
            Min.x = P.x < Min.x ? P.x : Min.x, Max.x = P.x > Max.x ? P.x : Max.x;
            Min.y = P.y < Min.y ? P.y : Min.y, Max.y = P.y > Max.y ? P.y : Max.y;
            Min.z = P.z < Min.z ? P.z : Min.z, Max.z = P.z > Max.z ? P.z : Max.z;
        }
        Centre = (Min + Max) * 0.5f;
        return (Max - Min).Length() * 0.5f * 1.001f + 1.0f;
    }
};
