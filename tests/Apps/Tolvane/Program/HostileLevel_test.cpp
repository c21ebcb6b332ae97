// The sample level with one of its files broken, opened through the level
// loader: a level whose main layer or floor cannot be read is not loaded (one
// line names the file and the check); a table that cannot be read is skipped
// by its length, a count past its table costs only its record, and values
// that are no numbers are refused, with a line, so the rest of the level
// still loads.
#include "program_sample_level.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "collmesh_writer.h"
#include "geom_writer.h"
#include "level_fixture.h"
#include "tool_fields.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
namespace fs = std::filesystem;

u32 hostile_Word(const std::vector<u8>& b, size_t At)
{
    return At + 4 <= b.size() ? (u32)b[At] | ((u32)b[At + 1] << 8) | ((u32)b[At + 2] << 16) | ((u32)b[At + 3] << 24)
                              : 0;
}

// Offset of the first header of that name in a field file's chain (0: none).
size_t hostile_FindHeader(const std::vector<u8>& b, const std::string& Name)
{
    const u32 Count = hostile_Word(b, 8), Bytes = hostile_Word(b, 12);
    std::vector<std::string> Strings;
    for (size_t At = 16; Strings.size() < Count && At < 16 + (size_t)Bytes;)
    {
        const std::string S(reinterpret_cast<const char*>(b.data() + At));
        Strings.push_back(S);
        At += S.size() + 1;
    }
    for (size_t At = 16 + Bytes; At != 0 && At + 16 <= b.size(); At = hostile_Word(b, At + 8))
        if (hostile_Word(b, At) < Strings.size() && Strings[hostile_Word(b, At)] == Name)
            return At;
    return 0;
}

std::vector<u8> hostile_Read(const fs::path& Path) { return dumkin_test::ReadFileBytes(Path.string()); }
void hostile_Write(const fs::path& Path, const std::vector<u8>& Bytes)
{
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path.string(), Bytes)) << Path;
}

// The first record of the header's block: its field of that text holds Data.
void hostile_SetField(const fs::path& Path, const std::string& Header, const std::string& Field,
                      const std::vector<u8>& Data)
{
    std::vector<u8> Bytes = hostile_Read(Path);
    std::string Error;
    ASSERT_TRUE(tool_FieldsSetFirst(Bytes, Header, Field, Data, Error)) << Error;
    hostile_Write(Path, Bytes);
}

std::vector<u8> hostile_Floats(std::initializer_list<f32> Values)
{
    std::vector<u8> Out(Values.size() * 4);
    size_t At = 0;
    for (f32 v : Values)
    {
        std::memcpy(Out.data() + At, &v, 4);
        At += 4;
    }
    return Out;
}
} // namespace

class hostile_level : public program_sample_level
{
protected:
    void SetUp() override { ASSERT_FALSE(s_DataDir.empty()) << "the sample data was built"; }
};

TEST_F(hostile_level, BrokenLevelFilesFailTheLoadOrAreSkippedWithALine)
{
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
    struct row
    {
        const char* pName;
        std::function<void(const fs::path&)> Break;
        s32 Loaded;            // what LevelLoader_Open returns
        const char* pLine;     // in the log (and the failure, when not loaded)
        std::function<void()> Check; // after a load, what must hold
    };
    const row Rows[] = {
        // A camera path's key table announcing 2147483647 records: skipped by
        // its length, and every table after it (the floor, the guard) loads.
        {"count-max export",
         [](const fs::path& Dir) {
             std::vector<u8> b = hostile_Read(Dir / "Town.export");
             const size_t At = hostile_FindHeader(b, "Keyframes");
             ASSERT_NE(At, 0u);
             for (int i = 0; i < 4; i++)
                 b[At + 4 + (size_t)i] = i < 3 ? 0xFF : 0x7F;
             hostile_Write(Dir / "Town.export", b);
         },
         1, "(\"Keyframes\") announces 2147483647 records",
         [] {
             EXPECT_NE(g_ObjMgr.LockObjectByName("RoomFloor"), nullptr);
             EXPECT_NE(g_ObjMgr.LockObjectByName("SampleGoblinGuard"), nullptr);
         }},
        {"truncated export",
         [](const fs::path& Dir) {
             std::vector<u8> b = hostile_Read(Dir / "Town.export");
             b.resize(b.size() / 2);
             hostile_Write(Dir / "Town.export", b);
         },
         0, "Town.export\" is cut short: header at ", nullptr},
        {"empty export", [](const fs::path& Dir) { hostile_Write(Dir / "Town.export", {}); }, 0,
         "Town.export\" is no field file: file of 0 bytes is too short for a header", nullptr},
        {"foreign export",
         [](const fs::path& Dir) {
             const std::string Text = "[ Layers : 1 ]\n{ LayerName:s }\n\"Town\"\n";
             hostile_Write(Dir / "Town.export", std::vector<u8>(Text.begin(), Text.end()));
         },
         0, "Town.export\" is no field file: bad magic", nullptr},
        {"main layer without its export", [](const fs::path& Dir) { fs::remove(Dir / "Town.export"); }, 0,
         "layer 'Town', active from the start: \"Town.export\" not found", nullptr},
        // A layer of later use without its export stays empty, as before.
        {"later layer without its export", [](const fs::path& Dir) { fs::remove(Dir / "Caves.export"); }, 1,
         "Error loading layer 'Caves'", nullptr},
        {"truncated floor",
         [](const fs::path& Dir) {
             std::vector<u8> b = hostile_Read(Dir / "room_floor.rgeom");
             b.resize(b.size() - 40);
             hostile_Write(Dir / "room_floor.rgeom", b);
         },
         0, "the floor \"RoomFloor\": its geometry \"room_floor.rgeom\" is refused: collmesh::Load: ", nullptr},
        {"missing floor", [](const fs::path& Dir) { fs::remove(Dir / "room_floor.rgeom"); }, 0,
         "the floor \"RoomFloor\": its geometry \"room_floor.rgeom\" is refused: file not found", nullptr},
        // One collision vertex at 1e30 would stretch the quantisation box
        // until every real triangle collapsed to a point.
        {"far vertex",
         [](const fs::path& Dir) {
             const std::vector<u8> b = hostile_Read(Dir / "room_floor.rgeom");
             tool_geom G;
             std::string Error;
             ASSERT_TRUE(tool_GeomRead(b.data(), b.size(), true, G, Error)) << Error;
             collmesh_image Mesh;
             ASSERT_TRUE(collmesh_ReadRaw(G.CollMesh.data(), G.CollMesh.size(), Mesh, Error)) << Error;
             ASSERT_GE(Mesh.RawTris.size(), 9u);
             Mesh.RawTris[3] = 1e30f;
             G.CollMesh = collmesh_Write(Mesh);
             hostile_Write(Dir / "room_floor.rgeom", tool_GeomWrite(G));
         },
         0, "lies beyond the world limits", nullptr},
        {"unknown layer",
         [](const fs::path& Dir) {
             ASSERT_TRUE(level_WriteLayerList((Dir / "InitialObjectLayers.txt").string(), {"Town", "Nowhere"}));
         },
         1, "InitialObjectLayers.txt names the layer 'Nowhere', which AllUsedLayers.txt does not list",
         [] { EXPECT_NE(g_ObjMgr.LockObjectByName("RoomFloor"), nullptr); }},
        // Only a layer the level lacks is active at the start: every play
        // surface stays inactive, the player would fall through nothing.
        {"only an unknown layer at the start",
         [](const fs::path& Dir) {
             ASSERT_TRUE(level_WriteLayerList((Dir / "InitialObjectLayers.txt").string(), {"Nowhere"}));
         },
         0, "no floor: none of its ", nullptr},
        // A cinema whose participant count is past its table: its
        // participants table bounds it, so the tables after it (the guard's
        // among them) still load; once it read on to the end of the file and
        // cost the whole level.
        {"participant count of 2147483647",
         [](const fs::path& Dir) {
             hostile_SetField(Dir / "Town.export", "Cinema", "nParticipants:d", {0xFF, 0xFF, 0xFF, 0x7F});
         },
         1, "nParticipants 2147483647 read as ",
         [] { EXPECT_NE(g_ObjMgr.LockObjectByNameEvenIfDeactivated("SampleGoblinGuard"), nullptr); }},
        // An opening cinema the level lacks: the level loads, and says so once
        // its objects are all made.
        {"opening cinema the level lacks",
         [](const fs::path& Dir) {
             hostile_SetField(Dir / "Town.export", "Globals", "OpeningCinema:g", {0xEF, 0xBE, 0, 0, 0xAD, 0xDE, 0, 0});
         },
         1, "the opening cinema names object ", nullptr},
        // The guard's position is no number: not taken, with a line.
        {"NaN NPC",
         [NaN](const fs::path& Dir) { hostile_SetField(Dir / "Town.export", "NPC", "Position:fff", hostile_Floats({120.0f, NaN, 380.0f})); },
         1, "field Position holds a value that is not a finite number",
         [] {
             object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated("SampleGoblinGuard");
             ASSERT_NE(p, nullptr);
             const vector3 Pos = p->GetPosition();
             EXPECT_TRUE(std::isfinite(Pos.x) && std::isfinite(Pos.y) && std::isfinite(Pos.z));
         }},
    };
    const fs::path Source = fs::path(s_DataDir) / "Levels" / "Hamlet";
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        dumkin_test::temp_dir Temp;
        const fs::path Dir = fs::path(Temp.Path()) / "Hamlet";
        std::error_code Ec;
        fs::copy(Source, Dir, fs::copy_options::recursive, Ec);
        ASSERT_FALSE(Ec) << Ec.message();
        R.Break(Dir);
        debug_capture Log;
        const s32 Loaded = OpenLevel(Dir.string());
        EXPECT_EQ(Loaded, R.Loaded);
        EXPECT_NE(Log.Get().find(R.pLine), std::string::npos) << Log.Get();
        if (!Loaded)
        {
            // One line names the file and the check; the program reports the same text.
            EXPECT_NE(std::string(LevelLoader_GetFailure()).find(R.pLine), std::string::npos)
                << LevelLoader_GetFailure();
            EXPECT_NE(Log.Get().find(std::string("LevelLoader_Open: the level is not loaded: ") +
                                     LevelLoader_GetFailure() + "\n"),
                      std::string::npos)
                << Log.Get();
        }
        else
        {
            EXPECT_STREQ(LevelLoader_GetFailure(), "");
            if (R.Check)
                R.Check();
        }
        CloseLevel();
    }
}
