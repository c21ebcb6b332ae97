// Shockwave, cylinder and sphere elements: mesh construction, texture
// scrolling, two-colour vertex tints and indexed drawing.

#include "fx_Mesh.h"

#include "fx_Local.h"

#include "q_math.h"

#include <cstdint>
#include <new>

namespace
{
// Builds and draws three effect shapes, shockwave, cylinder and sphere, at unit size around the
// origin. Counts derives vertex and index totals from the record; those totals size the memory
// behind the object, and Init carves it into arrays that the build step for the kind fills once.
// Afterwards a step only refreshes the box and scrolls the texture coordinates, and UpdateDerived
// repaints the vertex colours. Positions and indices stay fixed, so the transform does the
// animating. The counts and the build loops must agree exactly, or the arrays overrun.
constexpr size_t fx_A16(size_t n) { return (n + 15) & ~size_t(15); }

// (0, y, r) turned by a about Y.
vector3 fx_Turn(f32 y, f32 r, f32 a)
{
    // Angle 0 points along +Z and a quarter turn along +X, with r as the distance from the Y axis.
    f32 s, c;
    q_sincos(a, &s, &c);
    return vector3(r * s, y, r * c);
}

// At t = 0 the result is a, at t = 1 it is b. Callers pass the same colour twice with t = 0 simply
// to pack it.
u32 fx_Blend(const f32 a[4], const f32 b[4], f32 t)
{
    // Channels in R, G, B, A order; packed as the qcolor word.
    // The keys come from the file: values beyond an integer's range are clamped, NaN gives 0.
    auto Channel = [&](s32 k) {
        return static_cast<u8>(q_TruncClamp(a[k] * (1 - t) + b[k] * t, INT32_MIN, INT32_MAX));
    };
    qcolor c;
    c.R = Channel(0);
    c.G = Channel(1);
    c.B = Channel(2);
    c.A = Channel(3);
    return c.Get();
}
}  // namespace

// Returns false for a record that is too short or out of range. The length is tested before the
// words are read, and the sums use 64 bits so that large counts cannot wrap before the limit
// check.
bool fx_mesh::Counts(fx_mesh_kind Kind, const fx_record& R, fx_mesh_counts& Out)
{
    Out = fx_mesh_counts{};
    s64 V = 0, I = 0, Cap = 0;
    if (Kind == FX_MESH_SHOCKWAVE)
    {
        if (R.Length < 45)
            return false;
        s64 S = R.S(39);
        if (S < 3 || S > 65535)
            return false;
        // The flat form is one strip of S + 1 outer and inner pairs. The ridged form has four
        // rings of S + 1 vertices and four strips of 2 * (S + 1) indices plus a restart: S = 8
        // gives 36 vertices and 76 indices.
        if (R.S(42) != 0)
            V = 2 * S + 2, I = 2 * S + 2;
        else
            V = 4 * S + 4, I = 8 * S + 12;
    }
    else if (Kind == FX_MESH_CYLINDER)
    {
        if (R.Length < 43)
            return false;
        s64 S = R.S(38);
        if (S < 3 || S > 65535)
            return false;
        bool bCone = R.F(39) == 0.0f || R.F(40) == 0.0f;
        // A zero radius at either end makes a cone, drawn as S separate triangles. With planar
        // mapping its tip is one shared vertex, giving S + 2 in all; otherwise the tip is repeated
        // so that each copy has its own texture coordinate.
        if (!bCone)
            V = 2 * S + 2, I = 2 * S + 2;
        else
            V = R.S(33) != 0 ? S + 2 : 2 * S + 2, I = 3 * S;
    }
    else
    {
        if (R.Length < 44)
            return false;
        s64 N = R.S(38), M = R.S(39);
        if (N < 3 || M < 1 || N > 65535 || M > 65535)
            return false;
        // One cap for each end that reaches a pole. A cap replaces a whole band of the strip, so
        // there must be at least as many bands as caps.
        s64 Caps = (R.F(40) == 1.0f) + (R.F(41) == 0.0f);
        if (M < Caps)
            return false;
        // M bands need M + 1 rows, and each row repeats its first vertex to close the texture
        // seam. N = 8, M = 4 with both caps gives 45 vertices, 38 strip indices and 48 cap
        // indices.
        V = (M + 1) * (N + 1);
        I = (2 * N + 3) * (M - Caps);
        Cap = 3 * N * Caps;
    }
    // At most 65535 vertices means the highest index is 65534, which leaves 0xFFFF free as the
    // strip restart mark.
    if (V > FX_MAX_MESH_VERTICES || I > 4 * FX_MAX_MESH_VERTICES || Cap > 4 * FX_MAX_MESH_VERTICES)
        return false;
    Out.Vertices = static_cast<s32>(V);
    Out.Indices = static_cast<s32>(I);
    Out.CapIndices = static_cast<s32>(Cap);
    return true;
}

// Bytes of the object plus its arrays, each rounded up to 16. Init walks the same sizes in the
// same order, so change both together. A rejected record gives 0.
size_t fx_MeshSize(fx_mesh_kind Kind, const fx_record& R)
{
    fx_mesh_counts c;
    if (!fx_mesh::Counts(Kind, R, c))
        return 0;
    size_t n = fx_A16(sizeof(fx_mesh));
    n += fx_A16(sizeof(vector3) * c.Vertices) + fx_A16(sizeof(f32) * 2 * c.Vertices) + fx_A16(sizeof(u32) * c.Vertices);
    n += fx_A16(sizeof(u16) * c.Indices) + fx_A16(sizeof(u16) * c.CapIndices);
    return n;
}

void fx_mesh::Init(const fx_record& R, f32* pValues)
{
    fx_element::Init(R, pValues);
    m_ScrollU = m_ScrollV = 0;
    Counts(m_Kind, R, m_Counts);  // checked at load
    // The arrays sit directly behind the object, so it must have been placed in memory of at least
    // fx_MeshSize bytes. m_Kind has to be set already, since it selects the counts and the shape.
    u8* p = reinterpret_cast<u8*>(this) + fx_A16(sizeof(fx_mesh));
    m_pPos = reinterpret_cast<vector3*>(p);
    p += fx_A16(sizeof(vector3) * m_Counts.Vertices);
    m_pUV = reinterpret_cast<f32*>(p);
    p += fx_A16(sizeof(f32) * 2 * m_Counts.Vertices);
    m_pColor = reinterpret_cast<u32*>(p);
    p += fx_A16(sizeof(u32) * m_Counts.Vertices);
    m_pIndex = reinterpret_cast<u16*>(p);
    p += fx_A16(sizeof(u16) * m_Counts.Indices);
    m_pCap = reinterpret_cast<u16*>(p);
    for (s32 i = 0; i < m_Counts.Vertices; i++)
        m_pColor[i] = 0xFFFFFFFFu;
    if (m_Kind == FX_MESH_SHOCKWAVE)
        BuildShockwave();
    else if (m_Kind == FX_MESH_CYLINDER)
        BuildCylinder();
    else
        BuildSphere();
    // Planar mapping seen along Y: x and z from -0.5..0.5 become 0..1 times the tiling. It
    // overwrites the coordinates made by the build step, so it has to come last.
    if (R.S(33) != 0)
        for (s32 i = 0; i < m_Counts.Vertices; i++)
        {
            m_pUV[2 * i] = R.F(34) * (m_pPos[i].x + 0.5f);
            m_pUV[2 * i + 1] = R.F(35) * (m_pPos[i].z + 0.5f);
        }
}

void fx_mesh::BuildShockwave()
{
    const fx_record& R = m_Record;
    const s32 S = R.S(39);
    // The widths are fractions of the outer radius: 0.5 in word 40 puts the inner edge at 0.25,
    // and 1 puts it at the centre.
    const f32 Tu = R.F(34), Tv = R.F(35), Inner = 0.5f - R.F(40) / 2, Ridge = 0.5f - R.F(41) / 2;
    if (R.S(42) != 0)
    {
        const s32 n = 2 * S;
        for (s32 i = 0; i < n; i++)
        {
            // Even vertices lie on the outer edge and odd ones on the inner edge half a segment
            // further round, so the vertex order is already the strip order.
            m_pPos[i] = fx_Turn(0, (i & 1) ? Inner : 0.5f, static_cast<f32>(i) * 2 * Q_PI / static_cast<f32>(n));
            m_pUV[2 * i] = -(static_cast<f32>(i) * Tu / static_cast<f32>(n));
            m_pUV[2 * i + 1] = (i & 1) ? Tv : 0.0f;
        }
        m_pPos[n] = m_pPos[0];
        m_pPos[n + 1] = m_pPos[1];
        // The closing pair repeats the first positions but continues the texture by a full Tu;
        // sharing the first pair would squeeze the whole texture backwards into the last segment.
        m_pUV[2 * n] = m_pUV[0] - Tu, m_pUV[2 * n + 1] = 0;
        m_pUV[2 * n + 2] = m_pUV[2] - Tu, m_pUV[2 * n + 3] = Tv;
        for (s32 i = 0; i < n + 2; i++)
            m_pIndex[i] = static_cast<u16>(i);
        return;
    }
    const s32 Ring = S + 1;
    const f32 Step = 2 * Q_PI / static_cast<f32>(S);
    for (s32 i = 0; i < S; i++)
    {
        // The two ridge rings are turned by half a segment against the flat rings, and their u is
        // shifted by the same half step.
        const f32 a = static_cast<f32>(i) * Step, b = (static_cast<f32>(i) + 0.5f) * Step;
        m_pPos[i] = fx_Turn(0, 0.5f, a);
        m_pPos[Ring + i] = fx_Turn(0.5f, Ridge, b);
        m_pPos[2 * Ring + i] = fx_Turn(0, Inner, a);
        m_pPos[3 * Ring + i] = fx_Turn(-0.5f, Ridge, b);
        const f32 u = -(static_cast<f32>(i) * Tu / static_cast<f32>(S));
        const f32 ub = -(static_cast<f32>(2 * i + 1) * Tu / static_cast<f32>(2 * S));
        // Word 38 places the ridge between the outer (0) and inner (1) edge of the texture;
        // UpdateDerived uses the same word to mix its colour.
        const f32 vb = R.F(38) * Tv;
        const f32 uv[4][2] = {{u, 0}, {ub, vb}, {u, Tv}, {ub, vb}};
        for (s32 k = 0; k < 4; k++)
        {
            m_pUV[2 * (k * Ring + i)] = uv[k][0];
            m_pUV[2 * (k * Ring + i) + 1] = uv[k][1];
        }
    }
    for (s32 k = 0; k < 4; k++)
    {
        m_pPos[k * Ring + S] = m_pPos[k * Ring];
        m_pUV[2 * (k * Ring + S)] = m_pUV[2 * (k * Ring)] - Tu;
        m_pUV[2 * (k * Ring + S) + 1] = m_pUV[2 * (k * Ring) + 1];
    }
    // Rings A 0, B 1, C 2, D 3; strips (C, D), (A, D), (A, B), (C, B).
    const s32 Pairs[4][2] = {{2, 3}, {0, 3}, {0, 1}, {2, 1}};
    s32 n = 0;
    for (const auto& P : Pairs)
    {
        for (s32 i = 0; i <= S; i++)
        {
            m_pIndex[n++] = static_cast<u16>(P[0] * Ring + i);
            m_pIndex[n++] = static_cast<u16>(P[1] * Ring + i);
        }
        // Restart mark: it ends this strip so that no triangles join it to the next pair of rings.
        m_pIndex[n++] = 0xFFFF;
    }
}

void fx_mesh::BuildCylinder()
{
    const fx_record& R = m_Record;
    const s32 S = R.S(38);
    const f32 Top = R.F(39) / 2, Bottom = R.F(40) / 2, Tu = R.F(34), Tv = R.F(35);
    // 1 means the tip is at the top, -1 at the bottom, 0 a wall with two open ends. If both radii
    // are zero the top wins. UpdateDerived and Render rely on this value.
    m_Shape = R.F(39) == 0.0f ? 1 : (R.F(40) == 0.0f ? -1 : 0);
    if (m_Shape != 0 && R.S(33) != 0)
    {
        const f32 PointY = m_Shape == 1 ? 0.5f : -0.5f;
        const f32 OtherY = -PointY, OtherR = m_Shape == 1 ? Bottom : Top;
        m_pPos[0] = vector3(0, PointY, 0);
        for (s32 i = 0; i < S; i++)
            m_pPos[i + 1] = fx_Turn(OtherY, OtherR, static_cast<f32>(i) * 2 * Q_PI / static_cast<f32>(S));
        m_pPos[S + 1] = m_pPos[1];
        for (s32 k = 0; k < S; k++)
        {
            m_pIndex[3 * k] = 0;
            // The rim order is swapped when the tip is at the bottom, so that both cones wind the
            // same way seen from outside.
            m_pIndex[3 * k + 1] = static_cast<u16>(m_Shape == 1 ? k + 1 : k + 2);
            m_pIndex[3 * k + 2] = static_cast<u16>(m_Shape == 1 ? k + 2 : k + 1);
        }
        for (s32 i = 0; i < m_Counts.Vertices; i++)
            m_pUV[2 * i] = m_pUV[2 * i + 1] = 0;
        return;
    }
    const s32 n = 2 * S;
    // Even vertices are on top and odd ones at the bottom, half a segment on. For a cone one of
    // the two radii is 0, which stacks that half at the tip.
    for (s32 i = 0; i < n; i++)
        m_pPos[i] = fx_Turn((i & 1) ? -0.5f : 0.5f, (i & 1) ? Bottom : Top,
                            static_cast<f32>(i) * 2 * Q_PI / static_cast<f32>(n));
    m_pPos[n] = m_pPos[0];
    m_pPos[n + 1] = m_pPos[1];
    for (s32 i = 0; i <= n + 1; i++)
    {
        m_pUV[2 * i] = static_cast<f32>(i) * Tu / static_cast<f32>(n);
        m_pUV[2 * i + 1] = (i & 1) ? Tv : 0.0f;
    }
    if (m_Shape == 0)
        for (s32 i = 0; i < n + 2; i++)
            m_pIndex[i] = static_cast<u16>(i);
    else
        for (s32 k = 0; k < S; k++)
        {
            // Each triangle takes two neighbouring rim vertices and the tip copy lying between
            // them. For a top tip and k = 0 these are 3, 2 and 1, with 2 at the tip.
            u16* t = &m_pIndex[3 * k];
            if (m_Shape == 1)
                t[0] = static_cast<u16>(2 * k + 3), t[1] = static_cast<u16>(2 * k + 2), t[2] = static_cast<u16>(2 * k + 1);
            else
                t[0] = static_cast<u16>(2 * k), t[1] = static_cast<u16>(2 * k + 1), t[2] = static_cast<u16>(2 * k + 2);
        }
}

void fx_mesh::BuildSphere()
{
    const fx_record& R = m_Record;
    const s32 N = R.S(38), M = R.S(39);
    const f32 Tu = R.F(34), Tv = R.F(35);
    // Turns the two limits into latitudes, where 1 is the top pole (-pi/2) and 0 the bottom pole
    // (pi/2). The height is -0.5 * sin(Phi), so the negative angle is the upper end.
    f32 a = (1 - R.F(40)) * Q_PI - Q_PI / 2, b = (1 - R.F(41)) * Q_PI - Q_PI / 2;
    if (a > b)
    {
        f32 t = a;
        a = b;
        b = t;
    }
    if (a < -Q_PI / 2)
        a = -Q_PI / 2;
    if (b > Q_PI / 2)
        b = Q_PI / 2;
    const f32 Span = b - a;
    m_bTopCap = R.F(40) == 1.0f;
    m_bBottomCap = R.F(41) == 0.0f;
    for (s32 r = 0; r <= M; r++)
    {
        const f32 Phi = a + static_cast<f32>(r) * Span / static_cast<f32>(M);
        f32 sPhi, cPhi;
        q_sincos(Phi, &sPhi, &cPhi);
        for (s32 c = 0; c < N; c++)
        {
            // Each row is turned back by half a column from the row above, and u shifts by the
            // matching Tu / (2 * N), so the texture does not shear.
            const f32 Turn = static_cast<f32>(c) * 2 * Q_PI / static_cast<f32>(N) - static_cast<f32>(r) * Q_PI / static_cast<f32>(N);
            vector3 P = fx_Turn(-0.5f * sPhi, 0.5f * cPhi, Turn);
            // The pole is set exactly, because the cosine at a rounded pi/2 would leave a tiny
            // ring. All its columns share the position but keep separate u values.
            if ((r == 0 && m_bTopCap))
                P = vector3(0, 0.5f, 0);
            if (r == M && m_bBottomCap)
                P = vector3(0, -0.5f, 0);
            const s32 v = r * (N + 1) + c;
            m_pPos[v] = P;
            m_pUV[2 * v] = static_cast<f32>(c) * Tu / static_cast<f32>(N) - Tu * static_cast<f32>(r) / static_cast<f32>(2 * N);
            m_pUV[2 * v + 1] = static_cast<f32>(r) * Tv / static_cast<f32>(M);
        }
        const s32 v = r * (N + 1) + N;
        m_pPos[v] = m_pPos[r * (N + 1)];
        m_pUV[2 * v] = Tu + m_pUV[2 * r * (N + 1)];
        m_pUV[2 * v + 1] = static_cast<f32>(r) * Tv / static_cast<f32>(M);
    }
    s32 n = 0;
    // Bands that touch a capped pole are left out here and come from the cap triangles below.
    for (s32 r = m_bTopCap ? 1 : 0; r <= M - 1 - (m_bBottomCap ? 1 : 0); r++)
    {
        for (s32 c = 0; c <= N; c++)
        {
            m_pIndex[n++] = static_cast<u16>((r + 1) * (N + 1) + c);
            m_pIndex[n++] = static_cast<u16>(r * (N + 1) + c);
        }
        m_pIndex[n++] = 0xFFFF;
    }
    n = 0;
    if (m_bTopCap)
        for (s32 c = 0; c < N; c++)
        {
            // Column c of the pole lies midway between columns c and c + 1 of the next row because
            // of the half column turn, so each triangle is symmetrical.
            m_pCap[n++] = static_cast<u16>(c);
            m_pCap[n++] = static_cast<u16>((N + 1) + c);
            m_pCap[n++] = static_cast<u16>((N + 1) + c + 1);
        }
    if (m_bBottomCap)
        for (s32 c = 0; c < N; c++)
        {
            m_pCap[n++] = static_cast<u16>(M * (N + 1) + c + 1);
            m_pCap[n++] = static_cast<u16>((M - 1) * (N + 1) + c + 1);
            m_pCap[n++] = static_cast<u16>((M - 1) * (N + 1) + c);
        }
}

void fx_mesh::AdvanceLogic(fx_instance& I, f32 dt)
{
    bbox Unit(vector3(-0.5f, -0.5f, -0.5f), vector3(0.5f, 0.5f, 0.5f));
    if (m_Kind == FX_MESH_SPHERE)
    {
        f32 y0 = m_Record.F(40) - 0.5f, y1 = m_Record.F(41) - 0.5f;
        Unit.Min.y = y0 < y1 ? y0 : y1;
        Unit.Max.y = y0 < y1 ? y1 : y0;
    }
    m_Box = fx_TransformBox(Unit, GetL2W(I));
    const f32 SpeedU = m_Record.F(36), SpeedV = m_Record.F(37);
    if (SpeedU == 0.0f && SpeedV == 0.0f)
        return;
    f32 du = SpeedU * dt, dv = SpeedV * dt;
    m_ScrollU += du;
    m_ScrollV += dv;
    // Whole units are taken back out, so the stored coordinates stay near their start.
    auto Wrap = [](f32& Acc, f32& d) {
        // Taking w from both the total and this step moves the coordinates back by whole texture
        // repeats. A total of 0.9 plus 0.3 gives 1.2, so w = 1, the total becomes 0.2 and the step
        // -0.7, which lands a vertex offset of 0.9 on 0.2.
        if (Acc > 1.0f || Acc < -1.0f)
        {
            f32 w = Acc > 0 ? q_floor(Acc) : -q_floor(-Acc);
            if (!(w == w) || w > 1e6f || w < -1e6f)
                w = 0, Acc = 0;
            Acc -= w;
            d -= w;
        }
    };
    Wrap(m_ScrollU, du);
    Wrap(m_ScrollV, dv);
    if (!(du == du) || !(dv == dv))
        return;
    for (s32 i = 0; i < m_Counts.Vertices; i++)
    {
        if (du != 0.0f)
            m_pUV[2 * i] += du;
        if (dv != 0.0f)
            m_pUV[2 * i + 1] += dv;
    }
}

// Runs when the colour is marked dirty, just before drawing. Each end colour from the record is
// multiplied by the instance colour and the clamped colour parameters, then spread over the
// vertices in the order the build step laid them out.
void fx_mesh::UpdateDerived()
{
    fx_element::UpdateDerived();
    auto Tint = [&](s32 Word, f32 Out[4]) {
        const qcolor c(m_Record.U(Word));
        const f32 p[4] = {m_Param[9], m_Param[10], m_Param[11], m_Param[12]};
        const u8 rc[4] = {c.R, c.G, c.B, c.A};
        const u8 ic[4] = {m_InstanceColor.R, m_InstanceColor.G, m_InstanceColor.B, m_InstanceColor.A};
        for (s32 k = 0; k < 4; k++)
        {
            f32 q = p[k] > 0.0f ? (p[k] < 1.0f ? p[k] : 1.0f) : 0.0f;
            // Two byte channels multiply to a 255 * 255 scale, so one 255 is divided out. 200 *
            // 128 * 0.5 / 255 is 50.2, stored as 50.
            Out[k] = static_cast<f32>(static_cast<s32>(rc[k] * ic[k] * q / 255.0f));
        }
    };
    f32 A[4], B[4];
    const s32 V = m_Counts.Vertices;
    if (m_Kind == FX_MESH_SHOCKWAVE)
    {
        Tint(43, A);  // inner
        Tint(44, B);  // outer
        if (m_Record.S(42) != 0)
            for (s32 i = 0; i < V; i++)
                m_pColor[i] = (i & 1) ? fx_Blend(A, A, 0) : fx_Blend(B, B, 0);
        else
        {
            const s32 Ring = m_Record.S(39) + 1;
            const f32 t = m_Record.F(38);
            for (s32 i = 0; i < Ring; i++)
            {
                m_pColor[i] = fx_Blend(B, B, 0);
                // Both ridge rings share one colour, mixed from outer towards inner by word 38.
                m_pColor[Ring + i] = m_pColor[3 * Ring + i] = fx_Blend(B, A, t);
                m_pColor[2 * Ring + i] = fx_Blend(A, A, 0);
            }
        }
    }
    else if (m_Kind == FX_MESH_CYLINDER)
    {
        Tint(41, A);  // top
        Tint(42, B);  // bottom
        // Only this cone layout has its tip at vertex 0; the other layouts alternate top and
        // bottom, so odd and even pick the colour.
        if (m_Shape != 0 && m_Record.S(33) != 0)
        {
            const f32* Point = m_Shape == 1 ? A : B;
            const f32* Other = m_Shape == 1 ? B : A;
            for (s32 i = 0; i < V; i++)
                m_pColor[i] = i == 0 ? fx_Blend(Point, Point, 0) : fx_Blend(Other, Other, 0);
        }
        else
            for (s32 i = 0; i < V; i++)
                m_pColor[i] = (i & 1) ? fx_Blend(B, B, 0) : fx_Blend(A, A, 0);
    }
    else
    {
        Tint(42, A);
        Tint(43, B);
        const s32 N = m_Record.S(38), M = m_Record.S(39);
        for (s32 r = 0; r <= M; r++)
        {
            // One colour for a whole row: word 42 at row 0, word 43 at row M, linear in between.
            const u32 c = fx_Blend(A, B, static_cast<f32>(r) / static_cast<f32>(M));
            for (s32 k = 0; k <= N; k++)
                m_pColor[r * (N + 1) + k] = c;
        }
    }
}

void fx_mesh::Render(fx_instance& I)
{
    if (I.IsSuspended())
        return;
    const matrix4 L = GetL2W(I);
    const u32 Flags = DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE | BlendFlags();
    const qbitmap* pTex = I.GetTexture(m_Record.S(32));
    // Cones were indexed as separate triangles, unlike the other shapes, so the primitive must
    // match the build step.
    const bool bList = m_Kind == FX_MESH_CYLINDER && m_Shape != 0;
    auto Batch = [&](draw_primitive Kind, const u16* pIdx, s32 Count) {
        fx_BeginDraw(Kind, Flags, pTex, false, false);
        draw_SetL2W(L);
        draw_UVs(m_pUV, m_Counts.Vertices);
        draw_Colors(m_pColor, m_Counts.Vertices);
        draw_Verts(m_pPos, m_Counts.Vertices);
        draw_Execute(pIdx, Count);
        draw_End();
    };
    Batch(bList ? DRAW_TRIANGLES : DRAW_TRIANGLE_STRIPS, m_pIndex, m_Counts.Indices);
    // Caps are plain triangles and cannot share the strip's batch; they reuse the same vertex
    // arrays with their own indices.
    if (m_Counts.CapIndices > 0)
        Batch(DRAW_TRIANGLES, m_pCap, m_Counts.CapIndices);
    draw_ClearL2W();
}

namespace
{
template <fx_mesh_kind K>
fx_element* fx_MakeMesh(void* p)
{
    fx_mesh* e = new (p) fx_mesh;
    // Set before Init runs, which picks the counts and the build step by kind.
    e->m_Kind = K;
    return e;
}

template <fx_mesh_kind K>
size_t fx_MeshSizeOf(const fx_record& R, s32)
{
    return fx_MeshSize(K, R);
}
}  // namespace

// Ties each name to a factory and a size function for the same kind; a mismatched pair would
// reserve the wrong amount of memory.
void fx_RegisterMeshes()
{
    fx_mgr::RegisterElementType("SHOCKWAVE", fx_MakeMesh<FX_MESH_SHOCKWAVE>, fx_MeshSizeOf<FX_MESH_SHOCKWAVE>);
    fx_mgr::RegisterElementType("CYLINDER", fx_MakeMesh<FX_MESH_CYLINDER>, fx_MeshSizeOf<FX_MESH_CYLINDER>);
    fx_mgr::RegisterElementType("SPHERE", fx_MakeMesh<FX_MESH_SPHERE>, fx_MeshSizeOf<FX_MESH_SPHERE>);
}
