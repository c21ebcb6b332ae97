// Debug shapes: each routine is one complete primitive of the immediate-mode
// interface (begin, colour, vertices, end), in the current local-to-world frame
// unless it sets its own.

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"

#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw_local.h"
#include "Quendle/Bravik/D3DEngine/view.h"

#include "q_bbox.h"
#include "q_math.h"
#include "q_quaternion.h"
#include "q_string.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <utility>

namespace
{
// Index pairs into the corners of drawd_BoxCorners, where a corner's number is a bit mask of its
// maxima. The first four edges run round the Max.z face (odd numbers), the next four round the
// Min.z face (even numbers), and the last four join the two faces, as 3-2 does. Renumbering the
// corners breaks both this table and s_BoxFaces.
const u16 s_BoxEdges[24] = {1, 5, 5, 7, 7, 3, 3, 1, 0, 4, 4, 6, 6, 2, 2, 0, 3, 2, 7, 6, 5, 4, 1, 0};
// Two triangles per face, in the order Max.z, Max.x, Max.y, Min.y, Min.x, Min.z. The first six
// indices, for instance, use only corners 1, 3, 5 and 7, the ones with the z bit set.
const u16 s_BoxFaces[36] = {3, 1, 5, 3, 5, 7, 7, 5, 4, 7, 4, 6, 2, 3, 7, 2, 7, 6,
                            1, 0, 4, 1, 4, 5, 2, 3, 1, 2, 1, 0, 6, 4, 0, 6, 0, 2};
// Point 0 is the eye and points 1 to 4 are the far corners in the order draw_Frustum stores them:
// four lines from the eye to the corners, then four round the far rectangle.
const u16 s_FrustumLines[16] = {0, 1, 0, 2, 0, 3, 0, 4, 1, 2, 2, 3, 3, 4, 4, 1};

// Fills eight corners. In the corner number, bit 4 picks Max.x, bit 2 Max.y and bit 1 Max.z, so
// corner 5 (4 + 1) is (Max.x, Min.y, Max.z). pC must have room for eight vectors.
void drawd_BoxCorners(const bbox& Box, vector3* pC)
{
    for (s32 k = 0; k < 8; ++k)
        pC[k] = vector3((k & 4) ? Box.Max.x : Box.Min.x, (k & 2) ? Box.Max.y : Box.Min.y,
                        (k & 1) ? Box.Max.z : Box.Min.z);
}

// The unit sphere: an icosahedron split twice, new vertices pushed out to the
// sphere, every triangle wound so (B - A) x (C - A) points outwards.
struct drawd_sphere
{
    // The counts are exact. An icosahedron has 12 vertices, 30 edges and 20 faces; the first split
    // adds one vertex per edge (42 vertices, 80 faces, 120 edges) and the second adds 120 more
    // (162 vertices, 320 faces, 960 indices). Another pass would need larger arrays here and in
    // the constructor.
    vector3 V[162];
    u16 I[960];

    drawd_sphere()
    {
        // X * X + Z * Z is 1, so the twelve starting vertices already lie on the unit sphere and
        // need no normalizing.
        const f32 X = 0.850651f, Z = 0.525731f;
        const vector3 Ico[12] = {{X, 0, Z},  {X, 0, -Z}, {-X, 0, Z}, {-X, 0, -Z}, {Z, X, 0},  {-Z, X, 0},
                                 {Z, -X, 0}, {-Z, -X, 0}, {0, Z, X},  {0, -Z, X}, {0, Z, -X}, {0, -Z, -X}};
        s32 nV = 0;
        for (const vector3& v : Ico)
            V[nV++] = v;
        // Faces: every triple of mutually adjacent vertices (edge 2Z).
        u16 Tri[320 * 3];
        s32 nT = 0;
        // Neighbouring vertices are 2Z apart, for example (X, 0, Z) and (X, 0, -Z), which makes
        // the squared edge about 1.106. The next larger squared distance is far above that, so a
        // tolerance of 0.01 absorbs rounding without accepting a wrong pair.
        const f32 Edge2 = 4 * Z * Z;
        auto Adjacent = [&](s32 a, s32 b) { return q_abs((V[a] - V[b]).LengthSquared() - Edge2) < 0.01f; };
        // With a < b < c each face is found once, giving 20 triangles.
        for (s32 a = 0; a < 12; ++a)
            for (s32 b = a + 1; b < 12; ++b)
                for (s32 c = b + 1; c < 12; ++c)
                    if (Adjacent(a, b) && Adjacent(b, c) && Adjacent(a, c))
                    {
                        const vector3 N = (V[b] - V[a]).Cross(V[c] - V[a]);
                        // The sum of the three corners points from the sphere's centre through the
                        // face. If the normal N points the other way, b and c are swapped so that
                        // the triangle winds outwards.
                        const bool bOut = N.Dot(V[a] + V[b] + V[c]) > 0;
                        Tri[nT * 3 + 0] = u16(a);
                        Tri[nT * 3 + 1] = u16(bOut ? b : c);
                        Tri[nT * 3 + 2] = u16(bOut ? c : b);
                        nT++;
                    }
        for (s32 Pass = 0; Pass < 2; ++Pass)
        {
            // Maps an edge to its midpoint vertex. Two triangles share each edge, and without the
            // lookup each would add its own copy: 12 + 60 + 240 vertices, far past the 162 in V.
            std::map<std::pair<s32, s32>, s32> Mid;
            auto Middle = [&](s32 a, s32 b) {
                // The smaller index goes first because the two triangles on an edge walk it in
                // opposite directions; (3, 7) and (7, 3) must give the same key.
                const std::pair<s32, s32> Key(a < b ? a : b, a < b ? b : a);
                auto It = Mid.find(Key);
                if (It != Mid.end())
                    return It->second;
                vector3 m = (V[a] + V[b]) * 0.5f;
                // The midpoint of a chord lies inside the sphere; normalizing moves it out to
                // radius 1.
                m.SafeNormalize();
                V[nV] = m;
                Mid[Key] = nV;
                return nV++;
            };
            // The children go to a separate array because each triangle becomes four, and writing
            // them into Tri would overwrite parents not yet read.
            u16 Out[320 * 3];
            s32 nOut = 0;
            for (s32 t = 0; t < nT; ++t)
            {
                const s32 a = Tri[t * 3], b = Tri[t * 3 + 1], c = Tri[t * 3 + 2];
                const s32 ab = Middle(a, b), bc = Middle(b, c), ca = Middle(c, a);
                // Three corner triangles and the middle one, each listed in the parent's turning
                // direction, so the outward winding set above survives both passes.
                const s32 Kids[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
                for (const auto& k : Kids)
                {
                    Out[nOut * 3 + 0] = u16(k[0]);
                    Out[nOut * 3 + 1] = u16(k[1]);
                    Out[nOut * 3 + 2] = u16(k[2]);
                    nOut++;
                }
            }
            for (s32 i = 0; i < nOut * 3; ++i)
                Tri[i] = Out[i];
            nT = nOut;
        }
        for (s32 i = 0; i < 960; ++i)
            I[i] = Tri[i];
    }
};

// The sphere is built on the first call and kept until the program ends, so pointers into it stay
// valid between calls.
const drawd_sphere& drawd_GetSphere()
{
    static const drawd_sphere s_Sphere;
    return s_Sphere;
}

// The first active view's screen position of a world point; false when
// there is no view or the point is behind the eye.
bool drawd_Project(const vector3& P, vector3* pScreen, const view** ppView)
{
    const view* pView = eng_GetActiveView(0);
    if (pView == nullptr || eng_GetActiveViewCount() <= 0)
        return false;
    // From here on *pScreen and *ppView are written even if the result is false, so callers must
    // test the return value and not the outputs. ppView may be null.
    pView->PointToScreen(pScreen, P, VIEW_SPACE_WORLD);
    if (ppView)
        *ppView = pView;
    return pScreen->z >= 0.0f;
}
} // namespace

// Returns the shared vertex array, which the caller must not free. Each output pointer may be null
// if that value is not wanted.
const vector3* draw_GetUnitSphere(s32* pVertexCount, const u16** ppIndices, s32* pIndexCount)
{
    const drawd_sphere& S = drawd_GetSphere();
    if (pVertexCount)
        *pVertexCount = 162;
    if (ppIndices)
        *ppIndices = S.I;
    if (pIndexCount)
        *pIndexCount = 960;
    return S.V;
}

void draw_Line(const vector3& A, const vector3& B, const qcolor& Color, u32 Flags)
{
    draw_Begin(DRAW_LINES, Flags);
    draw_Color(Color);
    draw_Vertex(A);
    draw_Vertex(B);
    draw_End();
}

// Expands the box to eight shared corners and draws its 12 edges by index. Box is read in the
// current local-to-world frame, so a world-space box needs that frame cleared first.
void draw_BBox(const bbox& Box, const qcolor& Color)
{
    vector3 C[8];
    drawd_BoxCorners(Box, C);
    draw_Begin(DRAW_LINES, DRAW_USE_ALPHA);
    draw_Color(Color);
    draw_Verts(C, 8, sizeof(vector3));
    draw_Execute(s_BoxEdges, 24);
    draw_End();
}

void draw_SolidBBox(const bbox& Box, const qcolor& Color)
{
    vector3 C[8];
    drawd_BoxCorners(Box, C);
    draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA);
    draw_Color(Color);
    draw_Verts(C, 8, sizeof(vector3));
    draw_Execute(s_BoxFaces, 36);
    draw_End();
}

// Scales the shared unit sphere by Radius and moves it to Centre through the local-to-world
// matrix, so no vertices are computed per call. The matrix in force before the call is not saved;
// a caller that set its own must set it again afterwards.
void draw_Sphere(const vector3& Centre, f32 Radius, const qcolor& Color, s32 bWire)
{
    matrix4 M;
    M.Identity();
    M(0, 0) = Radius;
    M(1, 1) = Radius;
    M(2, 2) = Radius;
    M.SetTranslation(Centre);
    draw_SetL2W(M);
    draw_Begin(DRAW_TRIANGLES, bWire ? DRAW_WIRE_FRAME : 0);
    draw_Color(Color);
    IDirect3DDevice8* pDevice = drawx_Device();
    // D3DCULL_NONE keeps the triangles that face away, so the far side shows through the wire
    // mesh. The mode is changed after draw_Begin and put back to D3DCULL_CW before draw_End, both
    // only while the device is ready.
    if (pDevice && drawx_IsReady())
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const drawd_sphere& S = drawd_GetSphere();
    draw_Verts(S.V, 162, 12);
    draw_Execute(S.I, 960);
    if (pDevice && drawx_IsReady())
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    draw_End();
    draw_ClearL2W();
}

// Builds two 16-sided rings round the Z axis, at z = 0 and z = Length, then turns +Z onto the
// direction from A to B and moves the result to A. If A equals B, Length is 0 and the two rings
// coincide.
void draw_Cylinder(const vector3& A, const vector3& B, f32 Radius, const qcolor& Color)
{
    vector3 d = B - A;
    const f32 Length = d.Length();
    if (!d.SafeNormalize())
        d = vector3(0, 0, 0);
    // Pitch tilts +Z up or down to the slope of d, and Yaw then swings it round Y. For d = (0, 1,
    // 0) Pitch is -90 degrees; for d = (1, 0, 0) only a Yaw of 90 degrees remains. The pitch must
    // come first, while the axis still lies in the YZ plane.
    const f32 Pitch = -q_atan2(d.y, q_sqrt(d.x * d.x + d.z * d.z));
    const f32 Yaw = q_atan2(d.x, d.z);
    vector3 Bottom[17], Top[17];
    for (s32 i = 0; i <= 16; ++i)
    {
        f32 s, c;
        // i % 16 gives point 16 the same angle as point 0, so the ring closes exactly and the
        // drawing loop can use i + 1 without wrapping.
        q_sincos(f32(i % 16) * (Q_TWO_PI / 16.0f), &s, &c);
        for (s32 End = 0; End < 2; ++End)
        {
            vector3 p(Radius * c, Radius * s, End ? Length : 0.0f);
            if (Pitch != 0.0f)
                p.RotateX(Pitch);
            if (Yaw != 0.0f)
                p.RotateY(Yaw);
            (End ? Top : Bottom)[i] = p + A;
        }
    }
    draw_Begin(DRAW_LINES, 0);
    draw_Color(Color);
    for (s32 i = 0; i < 16; ++i)
    {
        draw_Vertex(Bottom[i]);
        draw_Vertex(Bottom[i + 1]);
        draw_Vertex(Top[i]);
        draw_Vertex(Top[i + 1]);
        draw_Vertex(Bottom[i]);
        draw_Vertex(Top[i]);
    }
    draw_End();
}

// Turns a spoke perpendicular to the axis round it in Segments equal steps; each step adds one
// triangle of the base disc and one of the side. Axis may have any length, since only its
// direction counts and Height sets the size.
void draw_Cone(const vector3& Base, const vector3& Axis, f32 Height, f32 Radius, s32 Segments, const qcolor& Color)
{
    if (Segments < 1)
        return; // no segments, no rim
    vector3 n = Axis;
    const f32 Len = n.Length();
    // The negated comparison also catches a NaN length. A zero direction makes the apex fall on
    // Base and every spoke zero, so the triangles have no area.
    if (!(Len > 0.0f) || !q_IsValid(Len))
        n = vector3(0, 0, 0);
    else
        n = n / Len;
    const vector3 Apex = Base + n * Height;
    // t only has to differ in direction from n for the cross product to give a perpendicular. For
    // n = (0, 0, 1), t is (0, 0.5, 1) and First becomes (-1, 0, 0) once normalized.
    vector3 t = n;
    if (n.x != 0.0f)
        t.x += 0.5f;
    else
        t.y += 0.5f;
    vector3 First = n.Cross(t);
    if (First.LengthSquared() < 1e-12f && n.LengthSquared() > 0.0f)
    {
        // An axis along X or Y makes t parallel to it and the spoke zero (the
        // cone would vanish): lean t along Z instead.
        t = n;
        t.z += 0.5f;
        First = n.Cross(t);
    }
    if (!First.SafeNormalize())
        First = vector3(0, 0, 0);
    f32 s, c;
    // A quaternion holds half the rotation angle, hence Q_PI and not Q_TWO_PI: with 4 segments the
    // half angle is 45 degrees and each step turns the spoke by 90.
    q_sincos(Q_PI / f32(Segments), &s, &c);
    const quaternion q(n.x * s, n.y * s, n.z * s, c);
    draw_Begin(DRAW_TRIANGLES, DRAW_NO_ZBUFFER);
    draw_Color(Color);
    vector3 Spoke = First;
    for (s32 i = 0; i < Segments; ++i)
    {
        // The last step reuses First instead of rotating once more, so rounding gathered over the
        // steps cannot leave a gap in the rim.
        const vector3 Next = (i == Segments - 1) ? First : q.Rotate(Spoke);
        const vector3 r0 = Base + Spoke * Radius;
        const vector3 r1 = Base + Next * Radius;
        draw_Vertex(Base);
        draw_Vertex(r1);
        draw_Vertex(r0);
        draw_Vertex(Apex);
        draw_Vertex(r0);
        draw_Vertex(r1);
        Spoke = Next;
    }
    draw_End();
}

void draw_Torus(const vector3& Position, const radian3& Rotation, f32 R0, f32 R1, const qcolor& Color, s32 bWire)
{
    // m is the radius of the tube and T the distance from the Y axis to the tube's centre. R0 = 1
    // and R1 = 2 give m = 1 and T = 1.5, so the surface runs from 0.5 to 2.5 from the axis.
    const f32 m = R1 - R0, k = 0.707f * m, T = R0 + m * 0.5f;
    // An octagon of radius m; k is m times the cosine of 45 degrees.
    const f32 Section[8][2] = {{0, m}, {k, k}, {m, 0}, {k, -k}, {0, -m}, {-k, -k}, {-m, 0}, {-k, k}};
    vector3 V[80];
    for (s32 j = 0; j < 10; ++j)
    {
        f32 s, c;
        // 0.62831855 is a tenth of a full turn. The section is swept round Y, and section j
        // occupies V[8 * j] to V[8 * j + 7].
        q_sincos(f32(j) * 0.62831855f, &s, &c);
        for (s32 i = 0; i < 8; ++i)
        {
            const f32 x = Section[i][0] + T, y = Section[i][1], z = 0.0f;
            V[8 * j + i] = vector3(x * c + z * s, y, z * c - x * s);
        }
    }
    draw_Begin(bWire ? DRAW_LINES : DRAW_TRIANGLES, DRAW_USE_ALPHA);
    draw_Color(Color);
    matrix4 M;
    M.Setup(vector3(1, 1, 1), Rotation, Position);
    draw_SetL2W(M);
    for (s32 j = 0; j < 10; ++j)
    {
        // Both indices wrap, joining the last section to the first and the last side of the
        // octagon to its first.
        const s32 n = (j + 1) % 10;
        for (s32 i = 0; i < 8; ++i)
        {
            const s32 i2 = (i + 1) % 8;
            const vector3 &a = V[8 * j + i], &b = V[8 * n + i], &c = V[8 * n + i2], &d = V[8 * j + i2];
            if (bWire)
            {
                // Edge a-d is not drawn here because it is the b-c edge of the previous section's
                // quad.
                draw_Vertex(a), draw_Vertex(b);
                draw_Vertex(b), draw_Vertex(c);
                draw_Vertex(a), draw_Vertex(c);
                draw_Vertex(c), draw_Vertex(d);
            }
            else
            {
                draw_Vertex(c), draw_Vertex(b), draw_Vertex(a);
                draw_Vertex(d), draw_Vertex(c), draw_Vertex(a);
            }
        }
    }
    draw_End();
    draw_ClearL2W();
}

// The filled form is a fan from point 0, which covers the outline correctly only if the polygon is
// convex. Two points filled give no triangle; as an outline they give a line.
void draw_Polygon(const vector3* pPoints, s32 Count, const qcolor& Color, s32 bFilled)
{
    if (pPoints == nullptr || Count < 2)
        return;
    if (bFilled)
    {
        draw_Begin(DRAW_TRIANGLES, 0);
        draw_Color(Color);
        for (s32 i = 1; i + 1 < Count; ++i)
        {
            draw_Vertex(pPoints[0]);
            draw_Vertex(pPoints[i]);
            draw_Vertex(pPoints[i + 1]);
        }
    }
    else
    {
        draw_Begin(DRAW_LINES, 0);
        draw_Color(Color);
        // The closing edge, from the last point back to the first, is drawn here because the loop
        // below stops at the last point.
        draw_Vertex(pPoints[Count - 1]);
        draw_Vertex(pPoints[0]);
        for (s32 i = 0; i + 1 < Count; ++i)
        {
            draw_Vertex(pPoints[i]);
            draw_Vertex(pPoints[i + 1]);
        }
    }
    draw_End();
}

// A and B are the full sides of the grid, not the size of a cell. Divisions + 1 lines run each
// way, both borders included: A = (10, 0, 0) with 5 divisions puts the lines parallel to B at 0,
// 2, 4, 6, 8 and 10.
void draw_Grid(const vector3& Origin, const vector3& A, const vector3& B, const qcolor& Color, s32 Divisions)
{
    // 0 (or less) divisions would divide by zero: it draws the outline, as 1.
    if (Divisions < 1)
        Divisions = 1;
    draw_Begin(DRAW_LINES, 0);
    draw_Color(Color);
    for (s32 i = 0; i <= Divisions; ++i)
    {
        const f32 t = f32(i) / f32(Divisions);
        const vector3 pa = Origin + A * t;
        const vector3 pb = Origin + B * t;
        draw_Vertex(pa);
        draw_Vertex(pa + B);
        draw_Vertex(pb);
        draw_Vertex(pb + A);
    }
    draw_End();
}

// Draws at the origin of the current local-to-world frame, so setting an object's matrix first
// shows that object's axes. Each line fades from white at the origin to red (x), green (y) or blue
// (z) at its tip.
void draw_Axes(f32 Length)
{
    const qcolor White(255, 255, 255, 255);
    const qcolor Ends[3] = {qcolor(255, 0, 0, 255), qcolor(0, 255, 0, 255), qcolor(0, 0, 255, 255)};
    draw_Begin(DRAW_LINES, 0);
    for (s32 a = 0; a < 3; ++a)
    {
        vector3 End(0, 0, 0);
        End[a] = Length;
        draw_Color(White);
        draw_Vertex(0, 0, 0);
        draw_Color(Ends[a]);
        draw_Vertex(End);
    }
    draw_End();
}

// Casts a view-space ray through each viewport corner, cuts it at depth Distance and converts the
// result to world space. The points are already in world space, so the local-to-world matrix
// should be clear when this is called.
void draw_Frustum(const view& View, const qcolor& Color, f32 Distance)
{
    s32 l, t, r, b;
    View.GetViewport(&l, &t, &r, &b);
    const f32 Px[4] = {f32(l), f32(l), f32(r), f32(r)};
    const f32 Py[4] = {f32(t), f32(b), f32(b), f32(t)};
    vector3 P[5];
    P[0] = View.GetPosition();
    vector3 Centre(0, 0, 0);
    for (s32 i = 0; i < 4; ++i)
    {
        vector3 Dir, Origin;
        View.GetRayThroughPixel(&Dir, &Origin, Px[i], Py[i], VIEW_SPACE_VIEW);
        // Scaling by Distance / Dir.z, and not to a length of Distance, puts all four corners on
        // one plane facing the eye. With Distance 10, Dir (0.3, 0.2, 0.5) is scaled by 20 to (6,
        // 4, 10).
        if (Dir.z != 0.0f)
            Dir = Dir * (Distance / Dir.z);
        View.ConvertV2W(&P[i + 1], Dir);
        Centre += P[i + 1];
    }
    Centre = Centre * 0.25f;
    draw_Begin(DRAW_LINES, 0);
    draw_Color(Color);
    draw_Verts(P, 5, sizeof(vector3));
    draw_Execute(s_FrustumLines, 16);
    draw_End();
    // A grey line along the middle of the view, drawn as its own primitive after draw_End.
    draw_Line(P[0], Centre, qcolor(128, 128, 128, 255), 0);
}

// Draws a square 4 pixels across, centred on the projected point, so its size does not change with
// distance. Nothing is drawn if there is no view or the point is behind the eye.
void draw_Marker(const vector3& Point, const qcolor& Color)
{
    vector3 S;
    if (!drawd_Project(Point, &S, nullptr))
        return;
    draw_Begin(DRAW_QUADS, DRAW_2D);
    draw_Color(Color);
    draw_Vertex(S.x - 2, S.y - 2, 0);
    draw_Vertex(S.x - 2, S.y + 2, 0);
    draw_Vertex(S.x + 2, S.y + 2, 0);
    draw_Vertex(S.x + 2, S.y - 2, 0);
    draw_End();
}

// Prints formatted text centred on the projected point, both across and down. A point outside the
// viewport drops the whole label, even if part of the text would have reached inside.
void draw_Label(const vector3& Point, const qcolor& Color, const char* pFormat, ...)
{
    vector3 S;
    const view* pView = nullptr;
    if (pFormat == nullptr || !drawd_Project(Point, &S, &pView))
        return;
    s32 l, t, r, b;
    pView->GetViewport(&l, &t, &r, &b);
    if (S.x < f32(l) || S.x > f32(r) || S.y < f32(t) || S.y > f32(b))
        return;
    // The text is cut to the 128-byte buffer instead of running past it.
    char Text[128];
    va_list Args;
    va_start(Args, pFormat);
    vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);

    s32 CellW = 8, CellH = 8;
    text_GetGrid(nullptr, nullptr, nullptr, nullptr, &CellW, &CellH, nullptr);
    // Split into lines of at most 32 characters; a newline ends a line too.
    const char* pLine[128];
    s32 LineLen[128];
    s32 nLines = 0;
    // Each turn consumes at least one character, a newline if nothing else, so the 127 characters
    // Text can hold never give more lines than the arrays have room for. A newline straight after
    // 32 characters is taken with them and adds no empty line; a run of 40 characters becomes
    // lines of 32 and 8.
    for (const char* p = Text; *p;)
    {
        s32 n = 0;
        while (p[n] && p[n] != '\n' && n < 32)
            n++;
        pLine[nLines] = p;
        LineLen[nLines++] = n;
        p += n;
        if (*p == '\n')
            p++;
    }
    const s32 X = s32(S.x), Y = s32(S.y);
    // Half the block's height goes above the point: three lines of 8 pixels start 12 pixels above
    // Y. Each line is then centred by its own length below.
    const s32 Top = Y - (nLines * CellH) / 2;
    text_PushColor(Color);
    for (s32 i = 0; i < nLines; ++i)
    {
        // The pieces inside Text have no terminator of their own, so each is copied out; 33 leaves
        // room for 32 characters and the closing zero.
        char Piece[33];
        for (s32 k = 0; k < LineLen[i]; ++k)
            Piece[k] = pLine[i][k];
        Piece[LineLen[i]] = 0;
        text_AddLabel(Piece, X - (LineLen[i] * CellW) / 2, Top + i * CellH);
    }
    text_PopColor();
}

// Right and Bottom are exclusive: Left = 10 and Right = 20 cover columns 10 to 19. The filled quad
// takes the edges as given, while the outline runs through the last covered pixels and therefore
// uses Right - 1 and Bottom - 1.
void draw_Rect(f32 Left, f32 Top, f32 Right, f32 Bottom, const qcolor& Color, s32 bOutline)
{
    const u32 Flags = DRAW_2D | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER;
    const f32 z = 0.001f;
    if (bOutline)
    {
        // For a single pixel the four outline corners coincide and every line would have zero
        // length, so a point is drawn instead.
        if (Right - Left == 1.0f && Bottom - Top == 1.0f)
        {
            draw_Begin(DRAW_POINTS, Flags);
            draw_Color(Color);
            draw_Vertex(Left, Top, z);
            draw_End();
            return;
        }
        const f32 X[4] = {Left, Left, Right - 1, Right - 1};
        const f32 Y[4] = {Top, Bottom - 1, Bottom - 1, Top};
        draw_Begin(DRAW_LINES, Flags);
        draw_Color(Color);
        for (s32 i = 0; i < 4; ++i)
        {
            draw_Vertex(X[i], Y[i], z);
            draw_Vertex(X[(i + 1) % 4], Y[(i + 1) % 4], z);
        }
        draw_End();
        return;
    }
    draw_Begin(DRAW_QUADS, Flags);
    draw_Color(Color);
    draw_Vertex(Left, Top, z);
    draw_Vertex(Left, Bottom, z);
    draw_Vertex(Right, Bottom, z);
    draw_Vertex(Right, Top, z);
    draw_End();
}

void draw_Rect(s32 Left, s32 Top, s32 Right, s32 Bottom, const qcolor& Color, s32 bOutline)
{
    draw_Rect(f32(Left), f32(Top), f32(Right), f32(Bottom), Color, bOutline);
}

// The colours go round the corners from the top left: C0 top left, C1 bottom left, C2 bottom
// right, C3 top right. Edges are treated as in draw_Rect, and a one-pixel outline uses C0 alone.
void draw_GouraudRect(s32 Left, s32 Top, s32 Right, s32 Bottom, const qcolor& C0, const qcolor& C1, const qcolor& C2,
                      const qcolor& C3, s32 bOutline)
{
    const u32 Flags = DRAW_2D | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER;
    const f32 z = 0.001f;
    const qcolor* C[4] = {&C0, &C1, &C2, &C3};
    if (bOutline)
    {
        if (Right - Left == 1 && Bottom - Top == 1)
        {
            draw_Begin(DRAW_POINTS, Flags);
            draw_Color(C0);
            draw_Vertex(f32(Left), f32(Top), z);
            draw_End();
            return;
        }
        const f32 X[4] = {f32(Left), f32(Left), f32(Right - 1), f32(Right - 1)};
        const f32 Y[4] = {f32(Top), f32(Bottom - 1), f32(Bottom - 1), f32(Top)};
        draw_Begin(DRAW_LINES, Flags);
        for (s32 i = 0; i < 4; ++i)
        {
            // The colour is set before each end of the line, so an edge blends between its two
            // corners; j wraps to 0 on the last edge to close the outline.
            const s32 j = (i + 1) % 4;
            draw_Color(*C[i]);
            draw_Vertex(X[i], Y[i], z);
            draw_Color(*C[j]);
            draw_Vertex(X[j], Y[j], z);
        }
        draw_End();
        return;
    }
    const f32 X[4] = {f32(Left), f32(Left), f32(Right), f32(Right)};
    const f32 Y[4] = {f32(Top), f32(Bottom), f32(Bottom), f32(Top)};
    draw_Begin(DRAW_QUADS, Flags);
    for (s32 i = 0; i < 4; ++i)
    {
        draw_Color(*C[i]);
        draw_Vertex(X[i], Y[i], z);
    }
    draw_End();
}

void draw_Point(const vector3&, const qcolor&) {}

void draw_SetZBias(s32 Bias)
{
    drawx_SetZBias(Bias);
}
