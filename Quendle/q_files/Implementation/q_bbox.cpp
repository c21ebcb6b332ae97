// bbox tests and transforms, and polygon-against-box clipping.

#include "q_bbox.h"

#include "q_matrix.h"
#include "q_plane.h"

#include <cfloat>
#include <vector>

void bbox::Clear()
{
    Min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    Max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void bbox::Set(const vector3& a, const vector3& b)
{
    for (s32 i = 0; i < 3; i++)
    {
        Min[i] = a[i] < b[i] ? a[i] : b[i];
        Max[i] = a[i] > b[i] ? a[i] : b[i];
    }
}


void bbox::AddPoints(const vector3* pPoints, s32 count)
{
    for (s32 i = 0; i < count; i++)
        AddPoint(pPoints[i]);
}

void bbox::Union(const bbox& other)
{
    for (s32 i = 0; i < 3; i++)
    {
        if (other.Min[i] < Min[i])
            Min[i] = other.Min[i];
        if (other.Max[i] > Max[i])
            Max[i] = other.Max[i];
    }
}


bool bbox::Intersect(const bbox& other) const
{
    for (s32 i = 0; i < 3; i++)
        if (Max[i] < other.Min[i] || Min[i] > other.Max[i])
            return false;
    return true;
}

bool bbox::IntersectsSphere(const vector3& centre, f32 radius) const
{
    f32 d2 = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        f32 d = 0.0f;
        if (centre[i] < Min[i])
            d = Min[i] - centre[i];
        else if (centre[i] > Max[i])
            d = centre[i] - Max[i];
        d2 += d * d;
    }
    return d2 <= radius * radius;
}

void bbox::Translate(const vector3& v)
{
    Min += v;
    Max += v;
}

void bbox::Transform(const matrix4& M)
{
    vector3 nMin = M.GetTranslation();
    vector3 nMax = nMin;
    for (s32 i = 0; i < 3; i++)
        for (s32 j = 0; j < 3; j++)
        {
            f32 e = M(i, j);
            f32 a = e * Min[j];
            f32 b = e * Max[j];
            if (a < b)
            {
                nMin[i] += a;
                nMax[i] += b;
            }
            else
            {
                nMin[i] += b;
                nMax[i] += a;
            }
        }
    Min = nMin;
    Max = nMax;
}

f32 bbox::Difference(const bbox& other) const
{
    f32 sum = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        f32 a = Min[i] - other.Min[i];
        f32 b = Max[i] - other.Max[i];
        sum += a * a + b * b;
    }
    return sum;
}

namespace {

// Points a clipping stage can keep on the stack; larger polygons use the heap.
const s32 BBOX_CLIP_INLINE_POINTS = 64;

} // namespace

bool bbox::IntersectsPolygon(const vector3* pPoints, s32 count) const
{
    if (count <= 0)
        return false;
    bbox bounds;
    bounds.AddPoints(pPoints, count);
    if (!Intersect(bounds))
        return false;

    // Six planes facing into the box, in the order +X, +Y, +Z through Min, then -X, -Y, -Z
    // through Max.
    plane planes[6];
    planes[0].Setup(Min, vector3(1.0f, 0.0f, 0.0f));
    planes[1].Setup(Min, vector3(0.0f, 1.0f, 0.0f));
    planes[2].Setup(Min, vector3(0.0f, 0.0f, 1.0f));
    planes[3].Setup(Max, vector3(-1.0f, 0.0f, 0.0f));
    planes[4].Setup(Max, vector3(0.0f, -1.0f, 0.0f));
    planes[5].Setup(Max, vector3(0.0f, 0.0f, -1.0f));

    // A stage can at most double its input (one intersection per edge), so each output
    // buffer is sized from the current count; the fixed 64-point buffers overran for
    // large or folded polygons.
    vector3 inlineBuf[2][BBOX_CLIP_INLINE_POINTS];
    std::vector<vector3> heapBuf[2];
    const vector3* pIn = pPoints;
    s32 n = count;
    for (s32 i = 0; i < 6 && n > 0; i++)
    {
        s32 which = i & 1;
        vector3* pOut = inlineBuf[which];
        if (2 * (s64)n > BBOX_CLIP_INLINE_POINTS)
        {
            heapBuf[which].resize(2 * (size_t)n);
            pOut = heapBuf[which].data();
        }
        s32 outCount = 0;
        planes[i].ClipPolygon(pOut, outCount, pIn, n);
        pIn = pOut;
        n = outCount;
    }
    return n > 0;
}
