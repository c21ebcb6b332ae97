// Collision meshes: the compact and raw layouts, the build from raw triangles
// (weld, grid, quantisation), the reader's refusals and the walk.
#include "Support/ObjectCore/CollMesh/CollMesh.h"

#include <cstdio>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "collmesh_writer.h"
#include "q_reader.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace
{
// The reader works on the bytes of the vector, which the caller keeps alive during the load. The
// name "test" reaches the statistics file, where a later test looks for it.
bool cmtest_Load(const std::vector<uint8_t>& Bytes, collmesh& Mesh)
{
    qreader In(Bytes.data(), Bytes.size());
    return Mesh.Load(In, "test");
}

// A fan of triangles over NVerts distinct vertices spread along x.
std::vector<float> cmtest_Strip(int NVerts)
{
    // Neighbouring triangles repeat two corners exactly, and z alternates between 0 and 10. So 255
    // vertices come from 253 triangles, whose 759 corners must weld back to 255.
    std::vector<float> T;
    for (int i = 0; i + 2 < NVerts; i++)
    {
        float x0 = 10.0f * i, x1 = x0 + 10, x2 = x0 + 20;
        float z0 = (i & 1) ? 10.0f : 0.0f, z1 = (i & 1) ? 0.0f : 10.0f;
        T.insert(T.end(), {x0, 0, z0, x1, 0, z1, x2, 0, z0});
    }
    return T;
}

// Counts line ends, not pieces of text: "a\nb" gives 1, and a last line without its newline is not
// counted.
int cmtest_Lines(const std::string& Text)
{
    int n = 0;
    for (char c : Text)
        n += c == '\n';
    return n;
}

std::string cmtest_ReadText(const std::string& Path)
{
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    return std::string(Bytes.begin(), Bytes.end());
}

// Builds by way of the raw file layout, so the reader's own conversion runs. A failed ASSERT_TRUE
// leaves just this helper; the calling test goes on with whatever the mesh then holds.
void cmtest_Build(const std::vector<float>& Tris, collmesh& Mesh)
{
    std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(Tris));
    ASSERT_TRUE(cmtest_Load(Raw, Mesh));
}
} // namespace

// A record holds three vertex indices, of one byte each up to 255 vertices and of two bytes from
// 256. The switch goes by the vertex count: at 256 the highest index, 255, would still fit a byte,
// yet the record is already 6 bytes.
TEST(collmesh_test, TriangleRecordsAreThreeBytesBelow256VerticesAndSixFrom256)
{
    struct row { int NVerts; int RecordBytes; };
    for (row R : {row{255, 3}, row{256, 6}})
    {
        SCOPED_TRACE(R.NVerts);
        collmesh Mesh;
        cmtest_Build(cmtest_Strip(R.NVerts), Mesh);
        EXPECT_EQ(R.NVerts, Mesh.GetVertCount());
        EXPECT_EQ(R.RecordBytes, Mesh.GetTriRecordBytes());
        EXPECT_EQ(2002, Mesh.GetVersion());
        // The image written back loads again with the same record size.
        collmesh_image Image = collmesh_ImageFromMesh(Mesh, false);
        collmesh Again;
        ASSERT_TRUE(cmtest_Load(collmesh_Write(Image), Again));
        EXPECT_EQ(R.RecordBytes, Again.GetTriRecordBytes());
        // Comparing the written bytes also catches differences in the grid, the indices or the
        // header that the record size would not show.
        EXPECT_EQ(collmesh_Write(Image), collmesh_Write(collmesh_ImageFromMesh(Again, true)));
    }
}

TEST(collmesh_test, VerticesWeldBelowAQuarterUnit)
{
    struct row { float Gap; int Verts; };
    for (row R : {row{0.2f, 3}, row{0.3f, 4}})
    {
        SCOPED_TRACE(R.Gap);
        collmesh Mesh;
        // Two triangles share two corners exactly, and their third corners lie Gap apart in y. A
        // gap of 0.2 welds them into 3 vertices; 0.3 keeps them apart and leaves 4.
        cmtest_Build({0, 0, 0, 0, 0, 100, 100, 0, 0, 0, R.Gap, 0, 100, 0, 0, 0, 0, 100}, Mesh);
        EXPECT_EQ(R.Verts, Mesh.GetVertCount());
    }
}

// A single triangle spans a box of X by Y by Z, so the cell counts follow from the box size alone.
// Each axis is counted by itself: the long thin box reaches the caps of 12 and 5 on x and y while
// its 30 units of z still get one cell.
TEST(collmesh_test, GridIsAtMost12By5By12Cells)
{
    struct row { const char* Name; float X, Y, Z; int nx, ny, nz; };
    for (row R : {row{"long thin", 100000, 20000, 30, 12, 5, 1}, row{"small", 50, 50, 50, 1, 1, 1},
                  row{"room", 797, 598, 398, 3, 2, 2}, row{"world-sized", 100000, 20000, 100000, 12, 5, 12}})
    {
        SCOPED_TRACE(R.Name);
        collmesh Mesh;
        cmtest_Build({0, 0, 0, R.X, R.Y, 0, 0, 0, R.Z}, Mesh);
        EXPECT_EQ(R.nx, Mesh.GetCellCount(0));
        EXPECT_EQ(R.ny, Mesh.GetCellCount(1));
        EXPECT_EQ(R.nz, Mesh.GetCellCount(2));
    }
}

TEST(collmesh_test, EveryVersionRoundTripsAndDequantisesTheRoom)
{
    std::vector<float> Room = collmesh_TestRoom();
    collmesh Built;
    cmtest_Build(Room, Built);
    // Nine floats make a triangle. The build must drop none, because the loop below compares
    // triangle t of the loaded mesh with corners 3t to 3t+2 of the source.
    ASSERT_EQ((int)Room.size() / 9, Built.GetTriCount());
    for (int Version : {2000, 2001, 2002})
    {
        SCOPED_TRACE(Version);
        collmesh Mesh;
        std::vector<vector3> V;
        for (size_t i = 0; i < Room.size(); i += 3)
            V.push_back(vector3(Room[i], Room[i + 1], Room[i + 2]));
        std::vector<uint8_t> Surfaces(V.size() / 3, 4);
        ASSERT_TRUE(Mesh.Build(V.data(), (s32)V.size() / 3, Surfaces.data(), "room"));
        // Relayout gets the surfaces again along with the version to produce; the written image
        // then carries that version through the reader.
        ASSERT_TRUE(Mesh.Relayout(Version, Surfaces.data()));
        std::vector<uint8_t> Bytes = collmesh_Write(collmesh_ImageFromMesh(Mesh, false));
        collmesh Loaded;
        ASSERT_TRUE(cmtest_Load(Bytes, Loaded));
        EXPECT_EQ(Version, Loaded.GetVersion());
        EXPECT_EQ(Bytes, collmesh_Write(collmesh_ImageFromMesh(Loaded, true)));
        // The surface value 4 given to the build comes back from versions 2000 and 2001, while
        // 2002 answers 0.
        EXPECT_EQ(Version == 2002 ? 0 : 4, Loaded.GetTriSurface(0));
        // Every triangle comes back within the quantisation step, and a walk
        // over the whole box meets each one exactly once.
        for (int t = 0; t < Loaded.GetTriCount(); t++)
        {
            vector3 Q[3];
            Loaded.GetTriVertsAndBBox(t, Q, nullptr);
            for (int k = 0; k < 3; k++)
                EXPECT_LT((Q[k] - V[3 * t + k]).Length(), 0.05f) << t;
        }
        std::vector<u16> Marks(COLLMESH_MAX_TRIANGLES, 0xFFFF);
        std::vector<int> Seen(Loaded.GetTriCount(), 0);
        // Stamp 7 differs from the 0xFFFF in the table, so no triangle starts out marked. Counting
        // per triangle tells a miss (0) from a repeat (2), which a plain total could hide if both
        // happened.
        Loaded.Walk(Loaded.GetBBox(), 7, Marks.data(), [&](s32 Tri, const vector3*, const bbox&) { Seen[Tri]++; });
        for (int t = 0; t < Loaded.GetTriCount(); t++)
            EXPECT_EQ(1, Seen[t]) << t;
    }
}

TEST(collmesh_test, WalkReachesTrianglesFourUnitsAwayAndSkipsMarkedOnes)
{
    collmesh Mesh;
    cmtest_Build(collmesh_TestRoom(), Mesh);
    std::vector<u16> Marks(COLLMESH_MAX_TRIANGLES, 0xFFFF);
    // A box 3.9 above the floor's top (the quantised floor sits just below 0)
    // still reaches floor triangles; 4.1 above the room's box does not.
    int n = 0;
    bbox Near(vector3(50, 3.9f, 50), vector3(60, 10, 60));
    // Two corners below 1 are enough to count a triangle as reached from above; the bound leaves
    // room for the small shift that quantisation gives the floor.
    Mesh.Walk(Near, 1, Marks.data(), [&](s32, const vector3* V, const bbox&) { n += V[0].y < 1 && V[1].y < 1; });
    EXPECT_GE(n, 1);
    int Again = 0;
    // Same box and same stamp as the walk before, so whatever that one met now carries mark 1 and
    // is passed over.
    Mesh.Walk(Near, 1, Marks.data(), [&](s32, const vector3*, const bbox&) { Again++; });
    EXPECT_EQ(0, Again) << "triangles marked with the stamp are not met twice";
    int Far = 0;
    const bbox& B = Mesh.GetBBox();
    bbox Above(vector3(B.Min.x, B.Max.y + 4.1f, B.Min.z), vector3(B.Max.x, B.Max.y + 10, B.Max.z));
    // A new stamp is needed here: with stamp 1 again, triangles could be missing because of their
    // marks, and a count of 0 would say nothing about distance.
    Mesh.Walk(Above, 2, Marks.data(), [&](s32, const vector3*, const bbox&) { Far++; });
    EXPECT_EQ(0, Far);
    // Stamp 0 after a wrap clears the whole table first.
    Marks[0] = 0;
    int Wrapped = 0;
    // Triangle 0 was just given mark 0, equal to this stamp. Were the table not cleared first, it
    // would be skipped and the count would fall one short.
    Mesh.Walk(B, 0, Marks.data(), [&](s32, const vector3*, const bbox&) { Wrapped++; });
    EXPECT_EQ(Mesh.GetTriCount(), Wrapped);
}

TEST(collmesh_test, BadMeshesAreRefusedWithOneLine)
{
    collmesh Built;
    cmtest_Build(collmesh_TestRoom(), Built);
    // The starting image comes from a mesh that loaded, and each row spoils a copy of it in one
    // place, so a refusal can be laid to that change.
    const collmesh_image Good = collmesh_ImageFromMesh(Built, false);
    struct row
    {
        const char* Name;
        void (*Break)(collmesh_image&);
    };
    // The index rows use the first value out of range: with N vertices the valid indices end at N
    // - 1, so N is written. The cell list row sets first + count to one more than the length of
    // the index list.
    const row Rows[] = {
        {"vertex index past the vertices", [](collmesh_image& I) { I.Tris[4] = (uint16_t)(I.Verts.size() / 3); }},
        {"cell index past the triangles", [](collmesh_image& I) { I.Indices[0] = (uint16_t)(I.Tris.size() / 3); }},
        {"cell list past the index list",
         [](collmesh_image& I) { I.CellFirst.back() = (uint16_t)(I.Indices.size() - I.CellCounts.back() + 1); }},
        {"cell total not the product", [](collmesh_image& I) { I.CellTotal++; }},
        {"zero cell count", [](collmesh_image& I) { I.Cells[0] = 0; }},
        {"zero cell size", [](collmesh_image& I) { I.CellSize[1] = 0; }},
        {"data size off", [](collmesh_image& I) { I.DataSize += 7; }},
        {"unknown version", [](collmesh_image& I) { I.Version = 2003; }},
        {"not finite", [](collmesh_image& I) { I.Origin[2] = 1.0f / 0.0f; }},
        // Quantised vertices that dequantise beyond the player's world.
        {"scale past the world", [](collmesh_image& I) { I.Scale[1] = 1e6f; }},
        {"origin past the world", [](collmesh_image& I) { I.Origin[0] = -2e5f; }},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        collmesh_image I = Good;
        R.Break(I);
        debug_capture Log;
        collmesh Mesh;
        EXPECT_FALSE(cmtest_Load(collmesh_Write(I), Mesh));
        // A refusal must log exactly one line and leave the mesh without triangles.
        EXPECT_EQ(1, cmtest_Lines(Log.Get())) << Log.Get();
        EXPECT_EQ(0, Mesh.GetTriCount());
    }
    // Raw triangles: one vertex far out (it would stretch the quantisation
    // box until every real triangle collapsed to a point) or not a number.
    struct raw_row
    {
        const char* Name;
        float x, y, z;
        const char* pLine;
    };
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
    const raw_row RawRows[] = {
        {"the far vertex", 1e30f, 0, 0, "vertex 1 of triangle 5 at (1e+30, 0, 0) lies beyond the world limits"},
        {"just past the height", 0, 20000.5f, 0, "lies beyond the world limits"},
        {"NaN", 0, NaN, 0, "raw triangle vertex at byte "},
        {"infinity", -std::numeric_limits<f32>::infinity(), 0, 0, "is not a finite number"},
    };
    for (const raw_row& R : RawRows)
    {
        SCOPED_TRACE(R.Name);
        std::vector<float> Room = collmesh_TestRoom();
        // Triangle 5 starts at float 45, and 3 more floats lead to its second corner, which the
        // expected message calls vertex 1 of triangle 5.
        Room[5 * 9 + 3] = R.x, Room[5 * 9 + 4] = R.y, Room[5 * 9 + 5] = R.z;
        debug_capture Log;
        collmesh Mesh;
        EXPECT_FALSE(cmtest_Load(collmesh_Write(collmesh_RawImage(Room)), Mesh));
        EXPECT_EQ(1, cmtest_Lines(Log.Get())) << Log.Get();
        EXPECT_NE(std::string::npos, Log.Get().find(R.pLine)) << Log.Get();
        EXPECT_EQ(0, Mesh.GetTriCount());
    }
    // Cut anywhere, the file is refused.
    std::vector<uint8_t> Bytes = collmesh_Write(Good);
    // The cuts run from two bytes to one byte short of the whole file, so even the loss of the
    // last byte must be noticed.
    for (size_t Cut : {size_t(2), size_t(40), Bytes.size() / 2, Bytes.size() - 1})
    {
        collmesh Mesh;
        debug_capture Log;
        EXPECT_FALSE(cmtest_Load(std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + Cut), Mesh)) << Cut;
    }
}

TEST(collmesh_test, MoreThan27000TrianglesAreRefusedAtLoad)
{
    std::vector<float> Tris;
    // The same triangle repeated is enough, as the limit is on the number of triangles and not on
    // distinct ones. The loop makes one more than the maximum.
    for (int i = 0; i < COLLMESH_MAX_TRIANGLES + 1; i++)
        Tris.insert(Tris.end(), {0, 0, 0, 1, 0, 0, 0, 0, 1});
    collmesh Mesh;
    debug_capture Log;
    EXPECT_FALSE(cmtest_Load(collmesh_Write(collmesh_RawImage(Tris)), Mesh));
    EXPECT_NE(std::string::npos, Log.Get().find("27000")) << Log.Get();
    // A compact header claiming as many is refused before its data is read.
    collmesh_image I;
    I.Version = 2001;
    // One cell on each axis and a total of 1 agree with each other, so the header does not fail
    // the check of the cell product.
    I.Cells[0] = I.Cells[1] = I.Cells[2] = 1;
    I.CellTotal = 1;
    std::vector<uint8_t> Bytes = collmesh_Write(I);
    Bytes[76] = 0xFF; // triangle count low byte ...
    Bytes[77] = 0xFF; // ... 65535
    EXPECT_FALSE(cmtest_Load(Bytes, Mesh));
}

// A geometry without a collision mesh (present flag 0) loads empty and
// quietly; one that names a mesh of no triangles loads empty with a line.
TEST(collmesh_test, RawMeshWithoutTrianglesLoadsEmpty)
{
    {
        // The inner scope ends this capture before the next one starts, so the second case can
        // expect an empty log.
        debug_capture Log;
        collmesh Mesh;
        ASSERT_TRUE(cmtest_Load(collmesh_Write(collmesh_RawImage({})), Mesh));
        EXPECT_EQ(0, Mesh.GetTriCount());
        EXPECT_NE(std::string::npos, Log.Get().find("the collision mesh holds no triangles")) << Log.Get();
        EXPECT_EQ(1, cmtest_Lines(Log.Get()));
    }
    collmesh_image I = collmesh_RawImage({});
    I.Present = 0;
    collmesh Mesh;
    debug_capture Log;
    ASSERT_TRUE(cmtest_Load(collmesh_Write(I), Mesh));
    EXPECT_EQ("", Log.Get());
    EXPECT_EQ(0, Mesh.GetTriCount());
    std::vector<u16> Marks(COLLMESH_MAX_TRIANGLES, 0xFFFF);
    int n = 0;
    // The box is far larger than the world limits, so finding nothing comes from the mesh being
    // empty and not from where the box lies.
    Mesh.Walk(bbox(vector3(-1e6f, -1e6f, -1e6f), vector3(1e6f, 1e6f, 1e6f)), 3, Marks.data(),
              [&](s32, const vector3*, const bbox&) { n++; });
    EXPECT_EQ(0, n);
}

TEST(collmesh_test, StatisticsGoOnlyToTheFolderTheProgramGives)
{
    dumkin_test::temp_dir Temp;
    std::string Dir = Temp.Path();
    std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(collmesh_TestRoom()));
    collmesh Mesh;
    // The folder setting lies outside the mesh and outlasts it, so the test begins by clearing it
    // and clears it again at the end; later loads would otherwise still write to the temporary
    // folder.
    collmesh_SetStatsFolder(nullptr);
    ASSERT_TRUE(cmtest_Load(Raw, Mesh));
    std::string Path = Dir + "/collmesh.txt";
    EXPECT_NE(0, access(Path.c_str(), F_OK));

    collmesh_SetStatsFolder(Dir.c_str());
    ASSERT_TRUE(cmtest_Load(Raw, Mesh));
    std::string Text = cmtest_ReadText(Path);
    // Position 0 means that the heading opens the file, with nothing before it.
    EXPECT_EQ(0u, Text.find(" Total nVerts nTris nTrisIndices COMPACTED Tris Verts Cells Indices\n")) << Text;
    EXPECT_NE(std::string::npos, Text.find("            test\n")) << Text;

    // A link planted at the name is removed, never followed.
    std::string Target = Dir + "/target.txt";
    dumkin_test::WriteFileBytes(Target, "keep", 4);
    std::remove(Path.c_str());
    ASSERT_EQ(0, symlink(Target.c_str(), Path.c_str()));
    ASSERT_TRUE(cmtest_Load(Raw, Mesh));
    EXPECT_EQ("keep", cmtest_ReadText(Target));
    struct stat St;
    // lstat looks at the name itself. With stat, a link still in place would be followed to
    // target.txt and pass as a regular file.
    ASSERT_EQ(0, lstat(Path.c_str(), &St));
    EXPECT_TRUE(S_ISREG(St.st_mode));
    collmesh_SetStatsFolder(nullptr);
}
