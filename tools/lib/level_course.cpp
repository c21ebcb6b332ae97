// The sample level's climbing course: a tower (660 high, so walking off its
// top is a drop that hurts) against the room's +x wall, with a ladder on its
// -z face, a climbable wall on its +z face and a steep slide (58 degrees, every
// face slide ground) against its -x face; a pool to wade (50 deep) in front of
// the ladder, and a platform riding a path back and forth in the -z corner.
#include "level_course.h"

#include <array>
#include <cstdio>

#include "geom_writer.h"
#include "level_internal.h"
#include "level_world1.h"
#include "level_world2.h"
#include "level_world3.h"

namespace
{
namespace fs = std::filesystem;

// The tower's place and size (its footprint's centre on the floor).
constexpr float COURSE_TOWER_X0 = 626.0f, COURSE_TOWER_X1 = 766.0f;
constexpr float COURSE_TOWER_Z0 = 180.0f, COURSE_TOWER_Z1 = 380.0f;
constexpr float COURSE_TOWER_TOP = 660.0f;
// The slide's width along the tower's -x face: its foot keeps more than a
// player's width from the ledge block to its south-west (pressed between the
// two, a player stood wedged on the slide's edge, off the floor).
constexpr float COURSE_SLIDE_Z0 = 250.0f, COURSE_SLIDE_Z1 = 360.0f;
constexpr u32 COURSE_SLIDE_FLAG = 0x04; // the surface flag of slide ground

bool course_WriteGeom(const fs::path& Path, const tool_geom& G, std::string& Error)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
    {
        Error = "cannot write " + Path.string();
        return false;
    }
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    if (std::fclose(f) == 0 && bOk)
        return true;
    Error = "cannot write " + Path.string();
    return false;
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

bool course_Add(std::vector<level_fixture_object>& Objects, const level_world1_object& O, std::string& Error)
{
    level_fixture_object Built;
    if (!level_World1Build(O, Built, Error))
        return false;
    Objects.push_back(Built);
    return true;
}


} // namespace

bool level_Course(const std::filesystem::path& Dir, u64 GuidBase, std::vector<level_fixture_object>& Objects,
                  std::vector<std::string>& Resources, level_course_guids& Guids, std::string& Error)
{
    Guids = level_course_guids();
    Guids.Tower = GuidBase + 1;
    Guids.Ladder = GuidBase + 2;
    Guids.ClimbWall = GuidBase + 3;
    Guids.Slide = GuidBase + 4;
    Guids.Pool = GuidBase + 5;
    Guids.PlatformPath = GuidBase + 6;
    Guids.Platform = GuidBase + 7;

    if (!tool_TextureWrite((Dir / "course_stone.qbmp").string().c_str(), 32, 32,
                           tool_TextureNoise(32, 32, 0xFF8D7B68u, 24, 27u)) ||
        !tool_TextureWrite((Dir / "course_wood.qbmp").string().c_str(), 16, 16,
                           tool_TextureChecker(16, 16, 2, 0xFF8B5A2Bu, 0xFF5D3A1Au)) ||
        !tool_TextureWrite((Dir / "course_slide.qbmp").string().c_str(), 16, 16,
                           tool_TextureGradient(16, 16, 0xFFB0C4DEu, 0xFF6A7F99u)))
        {
        Error = "cannot write the course textures in " + Dir.string();
        return false;
    }

    // The tower: local box round its footprint's centre.
    const float Cx = (COURSE_TOWER_X0 + COURSE_TOWER_X1) * 0.5f, Cz = (COURSE_TOWER_Z0 + COURSE_TOWER_Z1) * 0.5f;
    const float TowerLo[3] = {COURSE_TOWER_X0 - Cx, 0, COURSE_TOWER_Z0 - Cz};
    const float TowerHi[3] = {COURSE_TOWER_X1 - Cx, COURSE_TOWER_TOP, COURSE_TOWER_Z1 - Cz};
    tool_geom_style Stone;
    Stone.Texture = "course_stone.qbmp";
    Stone.TileSize = 80;
    Stone.SubMesh = "tower";
    if (!course_WriteGeom(Dir / "course_tower.rgeom", tool_GeomSlab(TowerLo, TowerHi, Stone), Error))
        return false;
    level_world1_object Tower =
        level_RigidInstance(Guids.Tower, "CourseTower", "course_tower.rgeom", {Cx, 0, Cz}, {0, 0, 0}, {1, 1, 1});
    Tower.Values.push_back(level_W1Text("Surface Type", "Stone"));
    if (!course_Add(Objects, Tower, Error))
        return false;

    // The ladder: 60 wide, 10 deep, against the tower's -z face near the +x wall, up to its top.
    const float LadderLo[3] = {-30, 0, -5}, LadderHi[3] = {30, COURSE_TOWER_TOP, 5};
    if (!course_WriteGeom(Dir / "course_ladder.rgeom", course_Ladder(LadderLo, LadderHi, "course_wood.qbmp"), Error))
        return false;
    level_world1_object Ladder = level_RigidInstance(Guids.Ladder, "CourseLadder", "course_ladder.rgeom",
                                                     {730, 0, COURSE_TOWER_Z0 - 5}, {0, 0, 0}, {1, 1, 1});
    Ladder.Values.push_back(level_W1("IsLadder", {1}));
    Ladder.Values.push_back(level_W1Text("Surface Type", "Wood"));
    if (!course_Add(Objects, Ladder, Error))
        return false;

    // The climbable wall: a thin wall object just off the tower's +z face,
    // met before the stone behind it, up to the top (the pull-up ledge).
    Objects.push_back(level_Wall(Guids.ClimbWall, "CourseClimbWall", {50, COURSE_TOWER_TOP * 0.5, 3},
                                 {696, COURSE_TOWER_TOP * 0.5, COURSE_TOWER_Z1 + 3}, {0, 0, 0},
                                 LEVEL_WALL_WEMBLE | LEVEL_WALL_CLIMB));

    // The slide: a wedge rising 240 over 150 along +x to the tower's -x face, every face slide ground.
    const float SlideHalfZ = (COURSE_SLIDE_Z1 - COURSE_SLIDE_Z0) * 0.5f;
    const float SlideLo[3] = {-75, 0, -SlideHalfZ}, SlideHi[3] = {75, 240, SlideHalfZ};
    tool_geom_style Slide;
    Slide.Texture = "course_slide.qbmp";
    Slide.TileSize = 60;
    Slide.SubMesh = "slide";
    const tool_geom SlideGeom = tool_GeomRamp(SlideLo, SlideHi, Slide);
    if (!course_WriteGeom(Dir / "course_slide.rgeom", SlideGeom, Error))
        return false;
    level_world1_object Slope = level_RigidInstance(Guids.Slide, "CourseSlide", "course_slide.rgeom",
                                                    {COURSE_TOWER_X0 - 75, 0, COURSE_SLIDE_Z0 + SlideHalfZ}, {0, 0, 0},
                                                    {1, 1, 1});
    Slope.Values.push_back(level_W1Text("Surface Type", "Stone"));
    s32 Triangles = 0;
    for (const tool_geom_mesh& M : SlideGeom.Meshes)
        Triangles += M.TriCount;
    Slope.Flags.assign(static_cast<size_t>(Triangles), static_cast<s32>(COURSE_SLIDE_FLAG));
    if (!course_Add(Objects, Slope, Error))
        return false;

    // A pool to wade in front of the ladder: its surface 50 above the floor.
    level_water_desc W;
    W.Guid = Guids.Pool;
    W.Name = "CourseWadingPool";
    W.Pos = {545, 0, 100};
    W.Half = {65, 50, 60};
    W.QuadSize = 20;
    W.WaveAmp = {1.5, 1, 0, 0};
    W.bSplash = false;
    Objects.push_back(level_Water(W));

    // A platform riding back and forth along z in the room's -z corner, a trip every few seconds.
    const float PlatLo[3] = {-50, -8, -50}, PlatHi[3] = {50, 8, 50};
    if (!course_WriteGeom(Dir / "course_platform.rgeom", tool_GeomBox(PlatLo, PlatHi, "course_wood.qbmp"), Error))
        return false;
    const u64 PlatformPath = Guids.PlatformPath;
    Objects.push_back(level_Path(PlatformPath, "CoursePlatformPath", {560, 0, -620},
                                 {{0, 20, -80}, {0, 20, 80}, {0, 20, -80}}));
    level_internal_desc P;
    P.Guid = Guids.Platform;
    P.Name = "CoursePlatform";
    P.Geometry = "course_platform.rgeom";
    P.Pos = {560, 20, -700};
    P.Box = {510, 12, -750, 610, 28, -650};
    P.Path = PlatformPath;
    P.Rate = 2.0;
    P.bStartsAtTop = true;
    Objects.push_back(level_Internal(P));

    for (const char* p : {"course_tower.rgeom", "course_ladder.rgeom", "course_slide.rgeom", "course_platform.rgeom"})
        Resources.push_back(p);
    return true;
}
