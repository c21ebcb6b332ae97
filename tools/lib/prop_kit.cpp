// The prop kit (see prop_kit.h).
#include "prop_kit.h"

#include <cmath>

namespace
{
// Builds each prop as a list of flat faces in a propkit_model. Box, Prism and Diamond work out
// corners and an outward normal, then pass them through Face, which stores the polygon and points
// its texture coordinates at one palette cell. Geometry turns the collected faces into a tool_geom
// that names the shared palette texture. The palette pixels and the coordinates in Face both
// depend on PROPKIT_COLOURS and on the enum's order, so they must change together.
constexpr float PROPKIT_PI = 3.14159265f;
constexpr int PROPKIT_CELL = 4; // pixels per palette cell

// Indexed by propkit_colour, so the order must follow the enum. The top byte is alpha, then red,
// green and blue.
const uint32_t s_PropKitColours[PROPKIT_COLOURS] = {
    0xFFC4CCDAu, // steel
    0xFFE0B030u, // gold
    0xFF5A3A20u, // leather
    0xFF9A6A3Au, // wood
    0xFF55371Au, // dark wood
    0xFFFFC020u, // courage
    0xFFD8DAE2u, // silver
    0xFFC81E32u, // potion
    0xFFB08050u, // cork
    0xFF8C8A86u, // stone
};

// Reversing the corners reverses the sign: (0,0,0), (1,0,0), (0,0,1) gives (0,-1,0). Prism and
// Diamond therefore test the result against an outward direction and flip it when needed.
void propkit_Normal(const float (*P)[3], int Count, float N[3])
{
    // Newell's method: the polygon's normal whatever its corner order.
    N[0] = N[1] = N[2] = 0.0f;
    for (int i = 0; i < Count; i++)
    {
        const float* a = P[i];
        const float* b = P[(i + 1) % Count];
        N[0] += (a[1] - b[1]) * (a[2] + b[2]);
        N[1] += (a[2] - b[2]) * (a[0] + b[0]);
        N[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const float L = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    // A polygon without area has no direction, so it gets straight up instead of a division by
    // zero.
    for (int a = 0; a < 3; a++)
        N[a] = L > 0.0f ? N[a] / L : (a == 1 ? 1.0f : 0.0f);
}
} // namespace

std::vector<uint32_t> propkit_Palette(int& W, int& H)
{
    W = PROPKIT_COLOURS * PROPKIT_CELL;
    H = PROPKIT_CELL;
    std::vector<uint32_t> Px(static_cast<size_t>(W * H));
    // Integer division picks the cell: x from 4 to 7 gives colour 1, gold, in all four rows.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            Px[static_cast<size_t>(y * W + x)] = s_PropKitColours[x / PROPKIT_CELL];
    return Px;
}

// Copies corners and normal as given; N must already be of unit length and point outward.
void propkit_model::Face(int Count, const float (*P)[3], const float N[3], propkit_colour C)
{
    tool_geom_face F;
    F.Count = Count;
    // Every corner samples the middle of its colour's cell.
    const float u = (static_cast<float>(C) + 0.5f) / static_cast<float>(PROPKIT_COLOURS);
    // Gold is colour 1, so u = 1.5 / 10 = 0.15: position 6 of 40 pixels, two pixels from either
    // neighbour, so filtering does not mix colours.
    for (int k = 0; k < Count; k++)
    {
        for (int a = 0; a < 3; a++)
            F.P[k][a] = P[k][a];
        F.UV[k][0] = u;
        F.UV[k][1] = 0.5f;
    }
    for (int a = 0; a < 3; a++)
        F.N[a] = N[a];
    m_Faces.push_back(F);
}

// The first corner must be the lower one on each axis, since the normals are fixed by side and the
// bounds are not sorted.
void propkit_model::Box(float x0, float y0, float z0, float x1, float y1, float z1, propkit_colour C)
{
    const float Lo[3] = {x0, y0, z0}, Hi[3] = {x1, y1, z1};
    for (int Axis = 0; Axis < 3; Axis++)
        for (int Side = 0; Side < 2; Side++)
        {
            const int u = (Axis + 1) % 3, v = (Axis + 2) % 3;
            float P[4][3];
            const int Corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++)
            {
                P[k][Axis] = Side ? Hi[Axis] : Lo[Axis];
                P[k][u] = Corner[k][0] ? Hi[u] : Lo[u];
                P[k][v] = Corner[k][1] ? Hi[v] : Lo[v];
            }
            float N[3] = {0, 0, 0};
            N[Axis] = Side ? 1.0f : -1.0f;
            Face(4, P, N, C);
        }
}

// Each side adds one wall quad and two cap triangles, so eight sides make 24 faces.
void propkit_model::Prism(int Sides, float R, float y0, float y1, propkit_colour C, bool bOnEdge, float Cy)
{
    // Points are made round y, then turned so y becomes z when the prism stands on its edge.
    auto Put = [bOnEdge, Cy](float (&Out)[3], float x, float y, float z) {
        Out[0] = x;
        Out[1] = bOnEdge ? z + Cy : y + Cy;
        Out[2] = bOnEdge ? y : z;
    };
    const float Centre[3] = {0.0f, Cy, 0.0f};
    for (int i = 0; i < Sides; i++)
    {
        const float a0 = 2.0f * PROPKIT_PI * static_cast<float>(i) / static_cast<float>(Sides);
        const float a1 = 2.0f * PROPKIT_PI * static_cast<float>(i + 1) / static_cast<float>(Sides);
        float P[4][3];
        Put(P[0], R * std::cos(a0), y0, R * std::sin(a0));
        Put(P[1], R * std::cos(a1), y0, R * std::sin(a1));
        Put(P[2], R * std::cos(a1), y1, R * std::sin(a1));
        Put(P[3], R * std::cos(a0), y1, R * std::sin(a0));
        float N[3];
        propkit_Normal(P, 4, N);
        // Outward: away from the axis.
        const float Mid[3] = {0.5f * (P[0][0] + P[2][0]) - Centre[0], 0.5f * (P[0][1] + P[2][1]) - Centre[1],
                              0.5f * (P[0][2] + P[2][2]) - Centre[2]};
        // A wall's normal is square to the axis, so the part of Mid along the axis adds nothing
        // here and only the radial direction decides. The test is needed because swapping y and z
        // in Put mirrors the corner order.
        if (N[0] * Mid[0] + N[1] * Mid[1] + N[2] * Mid[2] < 0.0f)
            for (float& n : N)
                n = -n;
        Face(4, P, N, C);
        // The two caps, fanned from their middles.
        for (int End = 0; End < 2; End++)
        {
            const float y = End ? y1 : y0;
            float T[3][3];
            Put(T[0], 0.0f, y, 0.0f);
            Put(T[1], R * std::cos(a0), y, R * std::sin(a0));
            Put(T[2], R * std::cos(a1), y, R * std::sin(a1));
            float Up[3] = {0.0f, 0.0f, 0.0f};
            Put(Up, 0.0f, End ? 1.0f : -1.0f, 0.0f);
            // Put shifts points by Cy, but a direction must not shift. For a coin with Cy = 6 the
            // far cap gives (0, 6, 1), which becomes (0, 0, 1).
            Up[1] -= Cy;
            Face(3, T, Up, C);
        }
    }
}

void propkit_model::Diamond(float W, float H, float Cy, propkit_colour C)
{
    const float Ring[4][2] = {{W, 0.0f}, {0.0f, W}, {-W, 0.0f}, {0.0f, -W}};
    for (int i = 0; i < 4; i++)
        for (int End = 0; End < 2; End++)
        {
            float T[3][3] = {{0.0f, Cy + (End ? H : -H), 0.0f},
                             {Ring[i][0], Cy, Ring[i][1]},
                             {Ring[(i + 1) % 4][0], Cy, Ring[(i + 1) % 4][1]}};
            float N[3];
            propkit_Normal(T, 3, N);
            // The triangle's middle seen from the diamond's centre; the shape is convex round that
            // centre, so this points outward.
            const float Out[3] = {(T[0][0] + T[1][0] + T[2][0]) / 3.0f, (T[0][1] + T[1][1] + T[2][1]) / 3.0f - Cy,
                                  (T[0][2] + T[1][2] + T[2][2]) / 3.0f};
            if (N[0] * Out[0] + N[1] * Out[1] + N[2] * Out[2] < 0.0f)
                for (float& n : N)
                    n = -n;
            Face(3, T, N, C);
        }
}

tool_geom propkit_model::Geometry() const
{
    tool_geom_style Style;
    Style.Texture = PROPKIT_PALETTE;
    Style.SubMesh = "prop";
    return tool_GeomFromFaces(m_Faces, Style);
}

tool_geom propkit_Sword()
{
    // The blade's flat lies across the weapon frame's x, which leaves the
    // back of the hand sideways: from behind the player a raised sword shows
    // its flat.
    propkit_model M;
    // The parts meet end to end along y, from -15 to 76, with the origin where grip and
    // cross-guard touch.
    M.Box(-1.8f, -15.0f, -1.8f, 1.8f, -12.0f, 1.8f, PROPKIT_GOLD);  // pommel
    M.Box(-1.4f, -12.0f, -1.2f, 1.4f, 0.0f, 1.2f, PROPKIT_LEATHER); // grip
    M.Box(-7.0f, 0.0f, -1.5f, 7.0f, 2.5f, 1.5f, PROPKIT_GOLD);      // cross-guard
    M.Box(-2.6f, 2.5f, -0.6f, 2.6f, 70.0f, 0.6f, PROPKIT_STEEL);    // blade
    M.Box(-1.3f, 70.0f, -0.5f, 1.3f, 76.0f, 0.5f, PROPKIT_STEEL);   // point
    return M.Geometry();
}

tool_geom propkit_Staff()
{
    propkit_model M;
    M.Box(-4.0f, -130.0f, -4.0f, 4.0f, 130.0f, 4.0f, PROPKIT_WOOD);
    // 0.6 wider than the shaft on each side, so the two surfaces do not coincide.
    M.Box(-4.6f, -42.0f, -4.6f, 4.6f, -8.0f, 4.6f, PROPKIT_DARK_WOOD); // the grip, round the hand
    M.Box(-5.0f, 130.0f, -5.0f, 5.0f, 138.0f, 5.0f, PROPKIT_GOLD);
    M.Box(-5.0f, -138.0f, -5.0f, 5.0f, -130.0f, 5.0f, PROPKIT_GOLD);
    return M.Geometry();
}

tool_geom propkit_Courage(float Size)
{
    propkit_model M;
    // The centre height equals the half-height, so the lower tip rests at y = 0 and the upper one
    // reaches 2 * Size.
    M.Diamond(0.6f * Size, Size, Size, PROPKIT_COURAGE);
    return M.Geometry();
}

tool_geom propkit_Coins(int Count, propkit_colour C)
{
    propkit_model M;
    for (int i = 0; i < Count; i++)
    {
        // Centres the row: three coins lie at -3.5, 0 and 3.5. Standing on edge turns this offset
        // into z.
        const float x = 3.5f * (static_cast<float>(i) - 0.5f * static_cast<float>(Count - 1));
        M.Prism(8, 5.0f, x - 0.7f, x + 0.7f, C, true, 6.0f);
    }
    return M.Geometry();
}

tool_geom propkit_CoinBag()
{
    propkit_model M;
    M.Box(-7.0f, 0.0f, -7.0f, 7.0f, 12.0f, 7.0f, PROPKIT_LEATHER);
    M.Box(-3.0f, 12.0f, -3.0f, 3.0f, 15.0f, 3.0f, PROPKIT_LEATHER);
    M.Prism(8, 4.0f, 15.0f, 16.5f, PROPKIT_GOLD);
    return M.Geometry();
}

tool_geom propkit_Potion()
{
    propkit_model M;
    M.Prism(8, 5.5f, 0.0f, 12.0f, PROPKIT_POTION);
    M.Prism(8, 2.0f, 12.0f, 17.0f, PROPKIT_POTION);
    M.Prism(8, 2.4f, 17.0f, 19.5f, PROPKIT_CORK);
    return M.Geometry();
}

tool_geom propkit_StonePile()
{
    propkit_model M;
    M.Box(-9.0f, 0.0f, -6.0f, -1.0f, 6.0f, 2.0f, PROPKIT_STONE);
    M.Box(0.0f, 0.0f, -5.0f, 8.0f, 5.0f, 3.0f, PROPKIT_STONE);
    M.Box(-5.0f, 0.0f, 2.0f, 3.0f, 5.0f, 9.0f, PROPKIT_STONE);
    // The top stone starts at y = 5, level with two of the lower stones and sunk 1 into the taller
    // first one.
    M.Box(-4.0f, 5.0f, -3.0f, 3.0f, 10.0f, 4.0f, PROPKIT_STONE);
    return M.Geometry();
}
