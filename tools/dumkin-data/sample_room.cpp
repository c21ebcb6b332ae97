// Sample part "room": the sample level's room as play surfaces (floor, four
// walls, a ramp and a pillar: the shared collision test room, centred on the
// origin and scaled by 1.5 so the camera path runs inside it), three crates
// as rigid instances and a sky box, all textured rigid geometry with their
// collision meshes, and generated textures (checkers, gradients, noise).
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "collmesh_writer.h"
#include "geom_writer.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

// The room: floor at y = 0, walls at +-ROOM_HALF, ROOM_HEIGHT high.
constexpr float ROOM_HALF = 766.5f;
constexpr float ROOM_HEIGHT = 765.0f;

struct room_quad
{
    float P[4][3]; // strip order: triangles (0, 1, 2) and (2, 1, 3)
    float N[3];
    float Tile;    // texture repeats across the quad
    bool bTriangle; // only corners 0..2
};

// A world-space geometry of quads (one strip part each) and its collision mesh.
tool_geom room_Geom(const std::vector<room_quad>& Quads, const std::string& Name, const std::string& Texture)
{
    tool_geom G;
    tool_geom_stream S;
    S.Format = tool_GeomRigidFormat(1);
    S.Stride = 32;
    std::vector<float> Tris;
    float Lo[3] = {1e30f, 1e30f, 1e30f}, Hi[3] = {-1e30f, -1e30f, -1e30f};
    for (room_quad Q : Quads)
    {
        // The front face is (P1 - P0) x (P2 - P0): turn the quad to face along its normal.
        float e1[3], e2[3];
        for (int a = 0; a < 3; a++)
            e1[a] = Q.P[1][a] - Q.P[0][a], e2[a] = Q.P[2][a] - Q.P[0][a];
        const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        if (c[0] * Q.N[0] + c[1] * Q.N[1] + c[2] * Q.N[2] < 0)
            for (int a = 0; a < 3; a++)
                std::swap(Q.P[1][a], Q.P[2][a]);
        const int n = Q.bTriangle ? 3 : 4;
        const float Uv[4][2] = {{0, 0}, {Q.Tile, 0}, {0, Q.Tile}, {Q.Tile, Q.Tile}};
        const uint16_t Base = static_cast<uint16_t>(S.Data.size() / 32);
        tool_geom_part Part;
        Part.Primitive = 4;
        for (int k = 0; k < n; k++)
        {
            tool_GeomPushVertex(S.Data, Q.P[k], Q.N, Uv[k][0], Uv[k][1]);
            Part.Indices.push_back(static_cast<uint16_t>(Base + k));
            for (int a = 0; a < 3; a++)
                Lo[a] = std::min(Lo[a], Q.P[k][a]), Hi[a] = std::max(Hi[a], Q.P[k][a]);
        }
        Part.IndexCount = n;
        G.Parts.push_back(Part);
        const int T[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (int t = 0; t < (Q.bTriangle ? 1 : 2); t++)
            for (int v : T[t])
                Tris.insert(Tris.end(), Q.P[v], Q.P[v] + 3);
    }
    for (tool_geom_part& P : G.Parts)
        P.VertexCount = static_cast<int32_t>(S.Data.size() / 32);
    for (int a = 0; a < 3; a++)
        G.BBox[a] = Lo[a], G.BBox[3 + a] = Hi[a];
    G.Streams.push_back(S);
    tool_geom_mesh M;
    M.TriCount = static_cast<int32_t>(Tris.size() / 9);
    M.PartCount = static_cast<int32_t>(G.Parts.size());
    M.BoneIds = {0};
    G.Meshes.push_back(M);
    tool_geom_submesh Sub;
    Sub.Name = Name;
    Sub.MeshCount = 1;
    G.SubMeshes.push_back(Sub);
    G.Materials.push_back(tool_GeomMaterial(Name, Texture));
    G.CollMesh = collmesh_Write(collmesh_RawImage(Tris));
    return G;
}

room_quad room_Quad(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<float, 3> d,
                    std::array<float, 3> n, float Tile)
{
    room_quad Q{};
    const std::array<float, 3>* P[4] = {&a, &b, &c, &d};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            Q.P[k][i] = (*P[k])[i];
    for (int i = 0; i < 3; i++)
        Q.N[i] = n[i];
    Q.Tile = Tile;
    return Q;
}

// The six faces of a box, facing out (or in, for the sky).
std::vector<room_quad> room_Box(const float Lo[3], const float Hi[3], bool bInward, float Tile)
{
    std::vector<room_quad> Out;
    for (int Axis = 0; Axis < 3; Axis++)
        for (int Side = 0; Side < 2; Side++)
        {
            const int A1 = (Axis + 1) % 3, A2 = (Axis + 2) % 3;
            room_quad Q{};
            Q.N[Axis] = (Side ? 1.0f : -1.0f) * (bInward ? -1.0f : 1.0f);
            for (int k = 0; k < 4; k++)
            {
                Q.P[k][Axis] = Side ? Hi[Axis] : Lo[Axis];
                Q.P[k][A1] = (k & 1) ? Hi[A1] : Lo[A1];
                Q.P[k][A2] = (k & 2) ? Hi[A2] : Lo[A2];
            }
            Q.Tile = Tile;
            Out.push_back(Q);
        }
    return Out;
}

// Texture makers: ARGB words, top row first.
typedef uint32_t (*room_texel_fn)(int x, int y, int Size);

uint32_t room_Checker(int x, int y, int)
{
    return ((x / 8 + y / 8) & 1) ? 0xFF8C8C96u : 0xFF505A64u;
}

uint32_t room_WallGradient(int, int y, int Size)
{
    // Green-grey, darker towards the floor: green leads, so a probe tells walls from crates and floor.
    const int t = 255 * y / (Size - 1);
    const int r = 90 - t / 8, g = 150 - t / 6, b = 110 - t / 8;
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

uint32_t room_SkyGradient(int, int y, int Size)
{
    const int t = 255 * y / (Size - 1);
    return 0xFF000000u | (uint32_t(60 + t / 4) << 16) | (uint32_t(110 + t / 3) << 8) | uint32_t(230 - t / 8);
}

// Value noise from a fixed hash: the same texture on every build.
uint32_t room_Noise(int x, int y, int)
{
    auto Hash = [](int a, int b) {
        uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return (h ^ (h >> 16)) & 255u;
    };
    const uint32_t v = (Hash(x / 4, y / 4) * 3 + Hash(x, y)) / 4;
    const uint32_t r = 90 + v / 3, g = 80 + v / 3, b = 70 + v / 4;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t room_Crate(int x, int y, int Size)
{
    const bool bEdge = x < 4 || y < 4 || x >= Size - 4 || y >= Size - 4 || x == y || x == Size - 1 - y;
    return bEdge ? 0xFF5A3C1Eu : 0xFFB4823Cu;
}

bool room_Texture(const fs::path& Path, room_texel_fn Fn, int Size)
{
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size);
    for (int y = 0; y < Size; y++)
        for (int x = 0; x < Size; x++)
            Pixels[static_cast<size_t>(y) * Size + x] = Fn(x, y, Size);
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, Size, Size, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

bool room_WriteGeom(const fs::path& Path, const tool_geom& G)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    std::string Text(Bytes.begin(), Bytes.end());
    return sample_PartWriteText(Path, Text);
}

bool room_Place(level_fixture_layer& Layer, const level_world1_object& O)
{
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(O, Built, Error))
        return sample_PartFail("room: " + Error);
    Layer.Objects.push_back(Built);
    return true;
}

bool room_Build(sample_context& C)
{
    const fs::path& Dir = C.LevelDir;
    const float H = ROOM_HALF, Y = ROOM_HEIGHT;
    struct tex
    {
        const char* pName;
        room_texel_fn Fn;
    };
    const tex Textures[] = {{"room_checker.qbmp", room_Checker},
                            {"room_wall.qbmp", room_WallGradient},
                            {"room_noise.qbmp", room_Noise},
                            {"room_crate.qbmp", room_Crate},
                            {"room_sky.qbmp", room_SkyGradient}};
    for (const tex& T : Textures)
        if (!room_Texture(Dir / T.pName, T.Fn, 64))
            return false;

    // Floor and walls, facing into the room.
    const std::vector<room_quad> Floor = {room_Quad({-H, 0, -H}, {-H, 0, H}, {H, 0, -H}, {H, 0, H}, {0, 1, 0}, 8)};
    const std::vector<room_quad> Walls = {
        room_Quad({-H, 0, -H}, {-H, Y, -H}, {-H, 0, H}, {-H, Y, H}, {1, 0, 0}, 2),
        room_Quad({H, 0, -H}, {H, Y, -H}, {H, 0, H}, {H, Y, H}, {-1, 0, 0}, 2),
        room_Quad({-H, 0, -H}, {-H, Y, -H}, {H, 0, -H}, {H, Y, -H}, {0, 0, 1}, 2),
        room_Quad({-H, 0, H}, {-H, Y, H}, {H, 0, H}, {H, Y, H}, {0, 0, -1}, 2)};
    // The ramp rises along +x; its top, its high end and its two sides.
    const float R0 = -616.5f, R1 = -166.5f, Z0 = -16.5f, Z1 = 283.5f, Top = 225.0f;
    const float Slope = 1.0f / std::sqrt(1.0f + (Top / (R1 - R0)) * (Top / (R1 - R0)));
    std::vector<room_quad> Ramp = {
        room_Quad({R0, 0, Z0}, {R0, 0, Z1}, {R1, Top, Z0}, {R1, Top, Z1}, {-Top / (R1 - R0) * Slope, Slope, 0}, 2),
        room_Quad({R1, 0, Z0}, {R1, Top, Z0}, {R1, 0, Z1}, {R1, Top, Z1}, {1, 0, 0}, 1)};
    room_quad Side0 = room_Quad({R0, 0, Z0}, {R1, 0, Z0}, {R1, Top, Z0}, {0, 0, 0}, {0, 0, -1}, 1);
    room_quad Side1 = room_Quad({R0, 0, Z1}, {R1, 0, Z1}, {R1, Top, Z1}, {0, 0, 0}, {0, 0, 1}, 1);
    Side0.bTriangle = Side1.bTriangle = true;
    Ramp.push_back(Side0);
    Ramp.push_back(Side1);
    const float PLo[3] = {88.5f, 0, -511.5f}, PHi[3] = {178.5f, 450.0f, -421.5f};
    const float CLo[3] = {-30, -30, -30}, CHi[3] = {30, 30, 30};
    const float SLo[3] = {-5000, -5000, -5000}, SHi[3] = {5000, 5000, 5000};

    struct geom_file
    {
        const char* pFile;
        std::vector<room_quad> Quads;
        const char* pTexture;
    };
    const geom_file Geoms[] = {{"room_floor.rgeom", Floor, "room_checker.qbmp"},
                               {"room_walls.rgeom", Walls, "room_wall.qbmp"},
                               {"room_ramp.rgeom", Ramp, "room_noise.qbmp"},
                               {"room_pillar.rgeom", room_Box(PLo, PHi, false, 1), "room_noise.qbmp"},
                               {"room_crate.rgeom", room_Box(CLo, CHi, false, 1), "room_crate.qbmp"},
                               {"room_sky.rgeom", room_Box(SLo, SHi, true, 1), "room_sky.qbmp"}};
    for (const geom_file& F : Geoms)
    {
        const std::string Name = fs::path(F.pFile).stem().string();
        if (!room_WriteGeom(Dir / F.pFile, room_Geom(F.Quads, Name, F.pTexture)))
            return false;
    }

    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("room: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    const u64 GuidBase = 0x0000100700000000ull; // apart from the skeleton part's 0x00001002...
    struct surface
    {
        const char* pName;
        const char* pFile;
        std::array<f64, 6> Box;
        const char* pSurface;
    };
    const surface Surfaces[] = {
        {"RoomFloor", "room_floor.rgeom", {-H, 0, -H, H, 0, H}, "Stone"},
        {"RoomWalls", "room_walls.rgeom", {-H, 0, -H, H, Y, H}, "Stone"},
        {"RoomRamp", "room_ramp.rgeom", {R0, 0, Z0, R1, Top, Z1}, "Wood"},
        {"RoomPillar", "room_pillar.rgeom", {PLo[0], PLo[1], PLo[2], PHi[0], PHi[1], PHi[2]}, "Stone"},
    };
    u64 n = 1;
    for (const surface& S : Surfaces)
    {
        level_world1_object O = level_PlaySurface(GuidBase + n++, S.pName, S.pFile, S.Box);
        O.Values.push_back(level_W1Text("Surface Type", S.pSurface));
        if (!room_Place(Layer, O))
            return false;
        Layer.Resources.push_back(S.pFile);
    }
    struct crate
    {
        const char* pName;
        std::array<f64, 3> Pos;
        f64 Yaw;
    };
    const crate Crates[] = {{"CrateA", {300, 30, 300}, 20}, {"CrateB", {-300, 30, 450}, -35}, {"CrateC", {420, 30, -250}, 60}};
    for (const crate& K : Crates)
    {
        level_world1_object O = level_RigidInstance(GuidBase + n++, K.pName, "room_crate.rgeom", K.Pos, {0, K.Yaw, 0},
                                                    {1, 1, 1});
        O.Values.push_back(level_W1Text("Surface Type", "Wood"));
        O.Values.push_back(level_W1("Ambient", {60, 60, 60, 255}));
        if (!room_Place(Layer, O))
            return false;
    }
    level_world1_object Sky =
        level_RigidInstance(GuidBase + n++, "Sky", "room_sky.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Skybox");
    Sky.Values.push_back(level_W1("OffsetScale", {0, 0, 0}));
    Sky.Values.push_back(level_W1("DoesNotCollide", {1}));
    if (!room_Place(Layer, Sky))
        return false;
    for (const char* p : {"room_crate.rgeom", "room_sky.rgeom"})
        Layer.Resources.push_back(p);
    // A scorch mark on the floor round the hot coals (not by the start, where
    // it would read as a second shadow of the player): the marker's name picks
    // the picture ("Decals\\Scorch.qbmp", from the world effects' part), its box the patch.
    Layer.Objects.push_back(level_Marker(GuidBase + n++, "Decal_Scorch", "", {-300, 20, 300}, {0, 0, 0}, {1, 1, 1},
                                         {-370, 0, 230, -230, 40, 370}));
    return true;
}

sample_part s_RoomPart("room", room_Build);
} // namespace
