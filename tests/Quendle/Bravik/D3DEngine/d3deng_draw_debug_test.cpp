// Debug shapes: images on the GL device checked at the view's projection of
// the shapes' own points, and call-level behaviour on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "draw_test_support.h"
#include "q_bbox.h"

// Draws debug shapes and judges them by what reaches the device. Tests on drawdbg_gl draw into an
// open scene, read the frame back and look for the shape's colour, with Near and Project turning a
// world point into the pixels to search. Tests on drawdbg_rec bracket the draw calls with Start
// and Stop and search the returned text for the primitive type and count. The local frame, the
// depth buffer and the text hooks outlive a single draw, so the tests clear or restore them
// between steps. One further test walks the unit sphere's mesh without a device.
class drawdbg_gl : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_GL();
        if (m_pDev == nullptr)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
        drawtest_BeginGLFrame(m_pDev, 0xFF000000u);
        drawtest_Start(m_pDev);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped the test, and then there is no scene to end and
        // nothing was started.
        if (m_pDev)
        {
            m_pDev->EndScene();
            drawtest_Stop();
        }
    }
    void Clear() { m_pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }

    // The pixel a world point projects to through the active view.
    static void Project(const vector3& P, s32* pX, s32* pY)
    {
        vector3 S;
        // The conversion to s32 drops the fraction, so the pixel found can be one off from the one
        // the rasterizer chose; Near allows for that.
        eng_GetActiveView(0)->PointToScreen(&S, P, VIEW_SPACE_WORLD);
        *pX = s32(S.x);
        *pY = s32(S.y);
    }

    // True when the colour shows within one pixel of the point's projection
    // (lines of one pixel may land on either side of a projected point).
    static bool Near(const std::vector<u32>& Px, const vector3& P, u32 Color, s32 Tolerance = 3)
    {
        s32 x, y;
        Project(P, &x, &y);
        for (s32 dy = -1; dy <= 1; ++dy)
            for (s32 dx = -1; dx <= 1; ++dx)
                if (drawtest_Diff(drawtest_At(Px, x + dx, y + dy), Color) <= Tolerance)
                    return true;
        return false;
    }

    IDirect3DDevice8* m_pDev = nullptr;
};

// Fixture for tests that need no image: the device records its calls, so these tests do not depend
// on a GL context.
class drawdbg_rec : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_Recorder();
        drawtest_Start(m_pDev);
    }
    void TearDown() override { drawtest_Stop(); }
    void Start() { d3dtest_StartRecording(m_pDev); }
    std::string Stop()
    {
        d3dtest_StopRecording(m_pDev);
        return d3dtest_GetRecording(m_pDev);
    }
    IDirect3DDevice8* m_pDev = nullptr;
};

TEST_F(drawdbg_gl, ScreenRectangles)
{
    const u32 C = 0xFFC0FF40u;
    draw_Rect(10, 5, 30, 15, qcolor(C), 0);
    draw_Rect(40.0f, 20.0f, 60.0f, 40.0f, qcolor(C), 1);
    // The colours go round from the top left: down to the bottom left, across to the bottom right,
    // then up to the top right, as the four probes below show.
    draw_GouraudRect(66, 10, 94, 60, qcolor(255, 0, 0, 255), qcolor(0, 255, 0, 255), qcolor(0, 0, 255, 255),
                     qcolor(255, 255, 255, 255), 0);
    const std::vector<u32> Px = drawtest_Read(m_pDev);
    // Filled: x 10 .. 29, y 5 .. 14.
    DRAWTEST_EXPECT_PIXEL(Px, 10, 5, C, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 29, 14, C, 2);
    // The right and bottom edges are exclusive: 10 to 30 fills 20 columns, so column 30 and row 15
    // stay black just as column 9 does.
    DRAWTEST_EXPECT_PIXEL(Px, 9, 10, 0xFF000000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 30, 10, 0xFF000000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 20, 15, 0xFF000000u, 2);
    // Outline: the loop (40, 20), (40, 39), (59, 39), (59, 20); the inside untouched.
    DRAWTEST_EXPECT_PIXEL(Px, 50, 20, C, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 40, 30, C, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 50, 39, C, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 59, 30, C, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 50, 30, 0xFF000000u, 2);
    // Gouraud: each corner shows its own colour.
    DRAWTEST_EXPECT_PIXEL(Px, 66, 10, 0xFFFF0000u, 24);
    DRAWTEST_EXPECT_PIXEL(Px, 66, 59, 0xFF00FF00u, 24);
    DRAWTEST_EXPECT_PIXEL(Px, 93, 59, 0xFF0000FFu, 24);
    // The wide tolerance covers the interpolation: over 28 x 50 pixels a channel moves about 9 per
    // column and 5 per row, and column 93 is already one step short of the corner at 94.
    DRAWTEST_EXPECT_PIXEL(Px, 93, 10, 0xFFFFFFFFu, 24);
}

TEST_F(drawdbg_gl, SolidShapesCoverTheirCentres)
{
    struct row
    {
        const char* pName;
        // A plain function pointer, so the lambdas can capture nothing; shapes that need an array
        // declare it inside their own lambda.
        void (*Draw)();
        // A world point inside the shape's outline as seen from the eye. Only its projected pixel
        // matters, so it may lie within the solid and not on its surface.
        vector3 Probe;
    } Rows[] = {
        {"solid box", [] { draw_SolidBBox(bbox(vector3(-2, -2, 8), vector3(2, 2, 12)), qcolor(255, 0, 0, 255)); },
         vector3(0, 0, 8)},
        {"solid sphere", [] { draw_Sphere(vector3(0, 0, 10), 2.0f, qcolor(255, 0, 0, 255), 0); }, vector3(0, 0, 8)},
        {"cone along Y", [] { draw_Cone(vector3(0, -1, 10), vector3(0, 1, 0), 3.0f, 1.5f, 12, qcolor(255, 0, 0, 255)); },
         vector3(0, -0.5f, 10)},
        {"cone along X", [] { draw_Cone(vector3(-1, 0, 10), vector3(1, 0, 0), 3.0f, 1.5f, 12, qcolor(255, 0, 0, 255)); },
         vector3(-0.5f, 0, 10)},
        {"cone along Z", [] { draw_Cone(vector3(0, 0, 10), vector3(0, 0, -1), 3.0f, 1.5f, 12, qcolor(255, 0, 0, 255)); },
         vector3(0.3f, 0.3f, 10)},
        {"filled polygon",
         [] {
             const vector3 P[4] = {vector3(-2, 2, 10), vector3(2, 2, 10), vector3(2, -2, 10), vector3(-2, -2, 10)};
             draw_Polygon(P, 4, qcolor(255, 0, 0, 255), 1);
         },
         vector3(0.5f, 0.5f, 10)},
        {"solid torus",
         [] { draw_Torus(vector3(0, 0, 10), radian3(-1.2f, 0, 0), 1.0f, 2.0f, qcolor(255, 0, 0, 255), 0); },
         vector3(0, 1.5f, 10)},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Also resets depth; otherwise a nearer shape from an earlier row could hide this one, or
        // its leftover red could pass the check.
        Clear();
        r.Draw();
        const std::vector<u32> Px = drawtest_Read(m_pDev);
        EXPECT_TRUE(Near(Px, r.Probe, 0xFFFF0000u));
    }
}

TEST_F(drawdbg_gl, WireShapesPassThroughTheirPoints)
{
    // Used for the comparisons only; the capture-free lambdas below have to spell the same green
    // out again.
    const qcolor G(0, 255, 0, 255);
    struct row
    {
        const char* pName;
        void (*Draw)();
        // Points on the drawn lines. The plain line climbs 1 over 6 units of x, so from x = -3 it
        // has reached 1/6 at x = -2 and 0.5 at x = 0.
        std::vector<vector3> On;
        // Points that must show no line. The grid spans 6 units in 2 divisions, giving lines at
        // -3, 0 and 3, so (1.5, 1.5) is the middle of a cell.
        std::vector<vector3> Off;
    } Rows[] = {
        {"line", [] { draw_Line(vector3(-3, 0, 10), vector3(3, 1, 10), qcolor(0, 255, 0, 255)); },
         {vector3(0, 0.5f, 10), vector3(-2, 1.0f / 6.0f, 10)},
         {vector3(0, 2, 10)}},
        {"box edges", [] { draw_BBox(bbox(vector3(-2, -2, 8), vector3(2, 2, 12)), qcolor(0, 255, 0, 255)); },
         {vector3(0, -2, 8), vector3(-2, 0, 8), vector3(2, 2, 12)},
         {vector3(0, 0, 8)}},
        {"grid",
         [] { draw_Grid(vector3(-3, -3, 10), vector3(6, 0, 0), vector3(0, 6, 0), qcolor(0, 255, 0, 255), 2); },
         {vector3(0, -1, 10), vector3(-1, 0, 10), vector3(3, 2, 10)},
         {vector3(1.5f, 1.5f, 10)}},
        {"cylinder", [] { draw_Cylinder(vector3(0, -2, 10), vector3(0, 2, 10), 1.5f, qcolor(0, 255, 0, 255)); },
         {vector3(1.5f, 0, 10), vector3(-1.5f, 0, 10), vector3(1.5f, 2, 10)},
         {vector3(3, 0, 10)}},
        {"wire torus", [] { draw_Torus(vector3(0, 0, 10), radian3(0, 0, 0), 1.0f, 2.0f, qcolor(0, 255, 0, 255), 1); },
         {vector3(1.5f, 1, 10), vector3(-1.5f, -1, 10)},
         {vector3(0, 3, 10)}},
        {"outline polygon",
         [] {
             // The edge from (2, 2) to (0, -2) crosses y = 0 at x = 1, which is the second probe.
             const vector3 P[3] = {vector3(-2, 2, 10), vector3(2, 2, 10), vector3(0, -2, 10)};
             draw_Polygon(P, 3, qcolor(0, 255, 0, 255), 0);
         },
         {vector3(0, 2, 10), vector3(1, 0, 10)},
         {vector3(0, 0.5f, 10)}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Clear();
        r.Draw();
        const std::vector<u32> Px = drawtest_Read(m_pDev);
        for (const vector3& p : r.On)
            EXPECT_TRUE(Near(Px, p, G.Get())) << p.x << ", " << p.y << ", " << p.z;
        // Near searches 3 x 3 pixels here too, so an Off point has to project more than a pixel
        // away from every line.
        for (const vector3& p : r.Off)
            EXPECT_FALSE(Near(Px, p, G.Get())) << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST_F(drawdbg_gl, AxesFrustumAndMarker)
{
    matrix4 M;
    M.Identity();
    M.SetTranslation(vector3(0, 0, 10));
    // The axes take only a length, so the local frame is what puts their origin at (0, 0, 10).
    draw_SetL2W(M);
    draw_Axes(2.0f);
    // Reset before the marker and the frustum, which are given in world space and must not inherit
    // the shift.
    draw_ClearL2W();
    draw_Marker(vector3(-3, -2, 10), qcolor(255, 0, 255, 255));
    view Far = drawtest_View();
    Far.SetPosition(vector3(0, 0, 2));
    draw_Frustum(Far, qcolor(255, 255, 0, 255), 6.0f);
    const std::vector<u32> Px = drawtest_Read(m_pDev);
    // White at the origin, the axis colour at the end (Gouraud in between).
    EXPECT_TRUE(Near(Px, vector3(1.95f, 0, 10), 0xFFFF0000u, 24));
    // At 1.95 of 2.0 the blend from white is 97.5 percent done, leaving about 6 of 255 in the
    // other channels, well inside the tolerance of 24.
    EXPECT_TRUE(Near(Px, vector3(0, 1.95f, 10), 0xFF00FF00u, 24));
    s32 x, y;
    Project(vector3(-3, -2, 10), &x, &y);
    DRAWTEST_EXPECT_PIXEL(Px, x, y, 0xFFFF00FFu, 2);
    DRAWTEST_EXPECT_PIXEL(Px, x - 1, y + 1, 0xFFFF00FFu, 2);
    // The frustum's far rectangle at depth 6 in front of its eye.
    s32 l, t, r, b;
    Far.GetViewport(&l, &t, &r, &b);
    vector3 Dir, Origin, C1;
    Far.GetRayThroughPixel(&Dir, &Origin, f32(l), f32(t), VIEW_SPACE_VIEW);
    // Dividing by Dir.z stretches the ray until its view-space depth is exactly 6, whatever its
    // length was. With the eye at z = 2 the corner lands at world z = 8.
    Far.ConvertV2W(&C1, Dir * (6.0f / Dir.z));
    EXPECT_NEAR(C1.z, 8.0f, 1e-3f);
    vector3 C3;
    Far.GetRayThroughPixel(&Dir, &Origin, f32(r), f32(b), VIEW_SPACE_VIEW);
    Far.ConvertV2W(&C3, Dir * (6.0f / Dir.z));
    // C1 and C3 are opposite corners, so C3.x with C1.y gives the other end of the top edge, and
    // half the sum is its midpoint.
    EXPECT_TRUE(Near(Px, (C1 + vector3(C3.x, C1.y, C1.z)) * 0.5f, 0xFFFFFF00u)); // top edge
}

// ---- call level ----------------------------------------------------------------------

TEST_F(drawdbg_rec, PointDrawsNothingAndTinyOutlineIsOnePoint)
{
    Start();
    draw_Point(vector3(1, 2, 3), qcolor(255, 255, 255, 255));
    EXPECT_EQ(Stop(), "");
    Start();
    // Right and bottom are exclusive, so the outline's corners run from 5 to 5 and the whole loop
    // falls on one pixel; primitive type 1 is a point list.
    draw_Rect(5, 5, 6, 6, qcolor(255, 255, 255, 255), 1);
    const std::string Rec = Stop();
    EXPECT_NE(Rec.find("DrawPrimitive(1, 0, 1)"), std::string::npos) << Rec;
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DrawPrimitive"), 1);
}

TEST_F(drawdbg_rec, GridLinesPerDivision)
{
    struct row
    {
        s32 Divisions;
        // Type 2 is a line list. N divisions need N + 1 lines each way: 4 gives 2 * 5 = 10 and 1
        // gives 4. Zero and negative counts draw the same 4 lines as one division.
        const char* pWant;
    } Rows[] = {{4, "DrawPrimitive(2, 0, 10)"}, {1, "DrawPrimitive(2, 0, 4)"}, {0, "DrawPrimitive(2, 0, 4)"},
                {-3, "DrawPrimitive(2, 0, 4)"}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Divisions);
        Start();
        draw_Grid(vector3(0, 0, 10), vector3(1, 0, 0), vector3(0, 1, 0), qcolor(255, 255, 255, 255), r.Divisions);
        const std::string Rec = Stop();
        EXPECT_NE(Rec.find(r.pWant), std::string::npos) << Rec;
    }
}

TEST_F(drawdbg_rec, SphereAndTorusLeaveTheFrameAndCullingBehind)
{
    Start();
    draw_Sphere(vector3(1, 2, 3), 4.0f, qcolor(255, 255, 255, 255), 1);
    const std::string Rec = Stop();
    // Type 4 is a triangle list: even with the last argument 1 the sphere goes out as its 320
    // triangles, while the torus below goes out as lines.
    EXPECT_NE(Rec.find("DrawPrimitive(4, 0, 320)"), std::string::npos) << Rec;
    matrix4 L2W;
    draw_GetL2W(L2W);
    matrix4 I;
    I.Identity();
    // A byte comparison, so the frame must be exactly the identity; even a negative zero would
    // fail.
    EXPECT_EQ(memcmp(L2W.m, I.m, sizeof(I.m)), 0);
    u32 Cull = 0;
    m_pDev->GetRenderState(D3DRS_CULLMODE, &Cull);
    EXPECT_EQ(Cull, u32(D3DCULL_CW));

    Start();
    draw_Torus(vector3(1, 2, 3), radian3(0.3f, 0.2f, 0.1f), 1.0f, 2.0f, qcolor(255, 255, 255, 255), 1);
    const std::string Rec2 = Stop();
    EXPECT_NE(Rec2.find("DrawPrimitive(2, 0, 320)"), std::string::npos) << Rec2;
    draw_GetL2W(L2W);
    EXPECT_EQ(memcmp(L2W.m, I.m, sizeof(I.m)), 0);
}

TEST(drawdbg_sphere, UnitSphereIsClosedAndWoundOutwards)
{
    s32 nV = 0, nI = 0;
    const u16* pI = nullptr;
    const vector3* pV = draw_GetUnitSphere(&nV, &pI, &nI);
    // Fatal checks, because the loops below index the arrays by these sizes: 320 triangles * 3 =
    // 960 indices.
    ASSERT_EQ(nV, 162);
    ASSERT_EQ(nI, 960);
    EXPECT_NEAR(pV[0].x, 0.850651f, 1e-6f);
    EXPECT_NEAR(pV[0].z, 0.525731f, 1e-6f);
    EXPECT_NEAR(pV[11].y, -0.525731f, 1e-6f);
    EXPECT_NEAR(pV[11].z, -0.850651f, 1e-6f);
    for (s32 i = 0; i < nV; ++i)
        EXPECT_NEAR(pV[i].Length(), 1.0f, 1e-5f) << i;
    std::map<std::pair<s32, s32>, s32> Edges;
    for (s32 t = 0; t < 320; ++t)
    {
        const vector3 &A = pV[pI[3 * t]], &B = pV[pI[3 * t + 1]], &C = pV[pI[3 * t + 2]];
        // The cross product is the face normal and A + B + C points from the origin towards the
        // face's centre, so a positive dot product means the winding faces outwards.
        EXPECT_GT((B - A).Cross(C - A).Dot(A + B + C), 0.0f) << t;
        // Edges are stored with their direction; the modulo closes the triangle, pairing corner 2
        // with corner 0.
        for (s32 e = 0; e < 3; ++e)
            Edges[{pI[3 * t + e], pI[3 * t + (e + 1) % 3]}]++;
    }
    // Closed and consistently wound: every directed edge once, its reverse once.
    for (const auto& E : Edges)
    {
        // Two neighbours wound against each other would run along their shared edge in the same
        // direction and raise this count to 2.
        EXPECT_EQ(E.second, 1);
        // A missing reverse means an edge with a triangle on one side only, that is, a hole.
        EXPECT_EQ(Edges.count({E.first.second, E.first.first}), 1u);
    }
}

namespace
{
// Global because the hook's signature has no context argument through which a test could pass its
// own list.
std::vector<std::string> s_DrawdbgLabels;
void drawdbg_CaptureText(const char* pText, s32 Len, s32, s32, u32)
{
    s_DrawdbgLabels.emplace_back(pText, size_t(Len));
}
} // namespace

TEST_F(drawdbg_rec, MarkersAndLabelsOfHiddenPoints)
{
    smem_Init(64 * 1024);
    text_Init();
    text_SetGrid(DRAWTEST_W, DRAWTEST_H, 0, 0, 7, 12, 0);
    text_BeginFrame();
    text_SetRenderHooks(nullptr, drawdbg_CaptureText);

    // Behind the eye: neither draws.
    Start();
    draw_Marker(vector3(0, 0, -10), qcolor(255, 255, 255, 255));
    draw_Label(vector3(0, 0, -10), qcolor(255, 255, 255, 255), "behind");
    // The bare word matches indexed and plain draw calls alike. It says nothing about the label,
    // whose text goes out through the hook; the count of captured runs below settles that.
    EXPECT_EQ(Stop().find("Draw"), std::string::npos);
    // Outside the viewport: the marker still draws (clipped by the device), the label does not.
    Start();
    draw_Marker(vector3(500, 0, 10), qcolor(255, 255, 255, 255));
    draw_Label(vector3(500, 0, 10), qcolor(255, 255, 255, 255), "outside");
    EXPECT_NE(Stop().find("DrawIndexedPrimitive"), std::string::npos);

    // 40 characters: lines of 32 and 8; a text longer than the buffer is cut to 127.
    draw_Label(vector3(0, 0, 10), qcolor(255, 0, 0, 255), "%s", "0123456789012345678901234567890123456789");
    std::string Long(300, 'x');
    draw_Label(vector3(0, 0, 10), qcolor(255, 0, 0, 255), "%s", Long.c_str());
    // The list outlives the test, so a repeated run in the same process would otherwise start with
    // old entries.
    s_DrawdbgLabels.clear();
    text_Render();
    // Hooks and both systems are taken down before the checks, since a failing ASSERT returns at
    // once and would leave them set for later tests.
    text_SetRenderHooks(nullptr, nullptr);
    text_Kill();
    smem_Kill();
    // Two runs from the 40 characters and four from the 127 (32 + 32 + 32 + 31) make six, so the
    // labels behind the eye and outside the viewport added none.
    ASSERT_EQ(s_DrawdbgLabels.size(), 6u); // newest first
    // The newest run is the tail of the cut text: 127 - 3 * 32 = 31.
    EXPECT_EQ(s_DrawdbgLabels[0].size(), 31u);
    EXPECT_EQ(s_DrawdbgLabels[3].size(), 32u);
    EXPECT_EQ(s_DrawdbgLabels[4], "23456789");
    EXPECT_EQ(s_DrawdbgLabels[5], "01234567890123456789012345678901");
}
