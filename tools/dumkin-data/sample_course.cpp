// Sample part "course": the climbing course of the player in the room's +x
// half, next to the ledge block. A tower against the +x wall, 660 high, with
// a ladder on its -z face, a climbable wall on its +z face and a steep slide
// slope (58 degrees) against its -x face; walking off its top is a drop that
// hurts. In front of the ladder a pool to wade (50 deep), and in the -z
// corner a platform riding a path back and forth.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "level_internal.h"
#include "level_world1.h"
#include "level_world2.h"
#include "level_world3.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

// The tower's place and size (its footprint's centre on the floor).
constexpr float COURSE_TOWER_X0 = 626.0f, COURSE_TOWER_X1 = 766.0f;
constexpr float COURSE_TOWER_Z0 = 180.0f, COURSE_TOWER_Z1 = 380.0f;
constexpr float COURSE_TOWER_TOP = 660.0f;
constexpr u32 COURSE_SLIDE_FLAG = 0x04; // the surface flag of slide ground

bool course_WriteGeom(const fs::path& Path, const tool_geom& G)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
        return sample_PartFail("course: cannot write " + Path.string());
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    return (std::fclose(f) == 0 && bOk) || sample_PartFail("course: cannot write " + Path.string());
}

// A vertical face whose first side runs along its bottom: the ladder reads
// its rungs from the sides that follow the diagonals of its triangles.
tool_geom_face course_Upright(const std::array<float, 3>& E0, const std::array<float, 3>& E1, float Height,
                              const std::array<float, 3>& N)
{
    tool_geom_face F;
    const std::array<float, 3> Corner[4] = {E0, E1, {E1[0], E1[1] + Height, E1[2]}, {E0[0], E0[1] + Height, E0[2]}};
    // (P1 - P0) x (P2 - P0) must face along N; else run the bottom the other way.
    const float a[3] = {E1[0] - E0[0], 0, E1[2] - E0[2]};
    const float b[3] = {E1[0] - E0[0], Height, E1[2] - E0[2]};
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const bool bFlip = c[0] * N[0] + c[1] * N[1] + c[2] * N[2] < 0;
    const int Order[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            F.P[k][i] = Corner[Order[bFlip][k]][i];
    F.N[0] = N[0], F.N[1] = N[1], F.N[2] = N[2];
    return F;
}

// The ladder: a slab Lo..Hi (thin along z) of upright faces with a top, standing on a foot plate.
tool_geom course_Ladder(const float Lo[3], const float Hi[3], const std::string& Texture)
{
    const float x0 = Lo[0], y0 = Lo[1], z0 = Lo[2], x1 = Hi[0], y1 = Hi[1], z1 = Hi[2], h = y1 - y0;
    std::vector<tool_geom_face> Faces = {
        course_Upright({x0, y0, z0}, {x1, y0, z0}, h, {0, 0, -1}),
        course_Upright({x0, y0, z1}, {x1, y0, z1}, h, {0, 0, 1}),
        course_Upright({x0, y0, z0}, {x0, y0, z1}, h, {-1, 0, 0}),
        course_Upright({x1, y0, z0}, {x1, y0, z1}, h, {1, 0, 0}),
    };
    tool_geom_face Top;
    const float T[4][3] = {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            Top.P[k][i] = T[k][i];
    Faces.push_back(Top);
    // A foot plate 2 below the floor, 15 out in front: the box of the
    // collision reaches past the face, so a player standing against the
    // ladder touches its box.
    tool_geom_face Foot;
    const float Fp[4][3] = {{x0, y0 - 2, z0 - 15}, {x0, y0 - 2, z1}, {x1, y0 - 2, z1}, {x1, y0 - 2, z0 - 15}};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            Foot.P[k][i] = Fp[k][i];
    Faces.push_back(Foot);
    tool_geom_style Style;
    Style.Texture = Texture;
    Style.TileSize = 60;
    Style.SubMesh = "ladder";
    return tool_GeomFromFaces(Faces, Style);
}

bool course_Add(level_fixture_layer& Layer, const level_world1_object& O)
{
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(O, Built, Error))
        return sample_PartFail("course: " + Error);
    Layer.Objects.push_back(Built);
    return true;
}

bool course_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("course: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    const u64 GuidBase = 0x0000102700000000ull;

    if (!tool_TextureWrite((C.LevelDir / "course_stone.qbmp").string().c_str(), 32, 32,
                           tool_TextureNoise(32, 32, 0xFF8D7B68u, 24, 27u)) ||
        !tool_TextureWrite((C.LevelDir / "course_wood.qbmp").string().c_str(), 16, 16,
                           tool_TextureChecker(16, 16, 2, 0xFF8B5A2Bu, 0xFF5D3A1Au)) ||
        !tool_TextureWrite((C.LevelDir / "course_slide.qbmp").string().c_str(), 16, 16,
                           tool_TextureGradient(16, 16, 0xFFB0C4DEu, 0xFF6A7F99u)))
        return sample_PartFail("course: cannot write the course textures");

    // The tower: local box round its footprint's centre.
    const float Cx = (COURSE_TOWER_X0 + COURSE_TOWER_X1) * 0.5f, Cz = (COURSE_TOWER_Z0 + COURSE_TOWER_Z1) * 0.5f;
    const float TowerLo[3] = {COURSE_TOWER_X0 - Cx, 0, COURSE_TOWER_Z0 - Cz};
    const float TowerHi[3] = {COURSE_TOWER_X1 - Cx, COURSE_TOWER_TOP, COURSE_TOWER_Z1 - Cz};
    tool_geom_style Stone;
    Stone.Texture = "course_stone.qbmp";
    Stone.TileSize = 80;
    Stone.SubMesh = "tower";
    if (!course_WriteGeom(C.LevelDir / "course_tower.rgeom", tool_GeomSlab(TowerLo, TowerHi, Stone)))
        return false;
    level_world1_object Tower =
        level_RigidInstance(GuidBase + 1, "CourseTower", "course_tower.rgeom", {Cx, 0, Cz}, {0, 0, 0}, {1, 1, 1});
    Tower.Values.push_back(level_W1Text("Surface Type", "Stone"));
    if (!course_Add(Layer, Tower))
        return false;

    // The ladder: 60 wide, 10 deep, against the tower's -z face near the +x wall, up to its top.
    const float LadderLo[3] = {-30, 0, -5}, LadderHi[3] = {30, COURSE_TOWER_TOP, 5};
    if (!course_WriteGeom(C.LevelDir / "course_ladder.rgeom", course_Ladder(LadderLo, LadderHi, "course_wood.qbmp")))
        return false;
    level_world1_object Ladder = level_RigidInstance(GuidBase + 2, "CourseLadder", "course_ladder.rgeom",
                                                     {730, 0, COURSE_TOWER_Z0 - 5}, {0, 0, 0}, {1, 1, 1});
    Ladder.Values.push_back(level_W1("IsLadder", {1}));
    Ladder.Values.push_back(level_W1Text("Surface Type", "Wood"));
    if (!course_Add(Layer, Ladder))
        return false;

    // The climbable wall: a thin wall object just off the tower's +z face,
    // met before the stone behind it, up to the top (the pull-up ledge).
    Layer.Objects.push_back(level_Wall(GuidBase + 3, "CourseClimbWall", {50, COURSE_TOWER_TOP * 0.5, 3},
                                       {696, COURSE_TOWER_TOP * 0.5, COURSE_TOWER_Z1 + 3}, {0, 0, 0},
                                       LEVEL_WALL_WEMBLE | LEVEL_WALL_CLIMB));

    // The slide: a wedge rising 240 over 150 along +x to the tower's -x face, every face slide ground.
    const float SlideLo[3] = {-75, 0, -80}, SlideHi[3] = {75, 240, 80};
    tool_geom_style Slide;
    Slide.Texture = "course_slide.qbmp";
    Slide.TileSize = 60;
    Slide.SubMesh = "slide";
    const tool_geom SlideGeom = tool_GeomRamp(SlideLo, SlideHi, Slide);
    if (!course_WriteGeom(C.LevelDir / "course_slide.rgeom", SlideGeom))
        return false;
    level_world1_object Slope = level_RigidInstance(GuidBase + 4, "CourseSlide", "course_slide.rgeom",
                                                    {COURSE_TOWER_X0 - 75, 0, Cz}, {0, 0, 0}, {1, 1, 1});
    Slope.Values.push_back(level_W1Text("Surface Type", "Stone"));
    s32 Triangles = 0;
    for (const tool_geom_mesh& M : SlideGeom.Meshes)
        Triangles += M.TriCount;
    Slope.Flags.assign(static_cast<size_t>(Triangles), static_cast<s32>(COURSE_SLIDE_FLAG));
    if (!course_Add(Layer, Slope))
        return false;

    // A pool to wade in front of the ladder: its surface 50 above the floor.
    level_water_desc W;
    W.Guid = GuidBase + 5;
    W.Name = "CourseWadingPool";
    W.Pos = {545, 0, 100};
    W.Half = {65, 50, 60};
    W.QuadSize = 20;
    W.WaveAmp = {1.5, 1, 0, 0};
    W.bSplash = false;
    Layer.Objects.push_back(level_Water(W));

    // A platform riding back and forth along z in the room's -z corner, a trip every few seconds.
    const float PlatLo[3] = {-50, -8, -50}, PlatHi[3] = {50, 8, 50};
    if (!course_WriteGeom(C.LevelDir / "course_platform.rgeom", tool_GeomBox(PlatLo, PlatHi, "course_wood.qbmp")))
        return false;
    const u64 PlatformPath = GuidBase + 6;
    Layer.Objects.push_back(level_Path(PlatformPath, "CoursePlatformPath", {560, 0, -620},
                                       {{0, 20, -80}, {0, 20, 80}, {0, 20, -80}}));
    level_internal_desc P;
    P.Guid = GuidBase + 7;
    P.Name = "CoursePlatform";
    P.Geometry = "course_platform.rgeom";
    P.Pos = {560, 20, -700};
    P.Box = {510, 12, -750, 610, 28, -650};
    P.Path = PlatformPath;
    P.Rate = 2.0;
    P.bStartsAtTop = true;
    Layer.Objects.push_back(level_Internal(P));

    for (const char* p : {"course_tower.rgeom", "course_ladder.rgeom", "course_slide.rgeom", "course_platform.rgeom"})
        Layer.Resources.push_back(p);
    return true;
}

sample_part s_CoursePart("course", course_Build);
} // namespace
