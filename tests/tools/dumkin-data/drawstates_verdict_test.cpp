// The draw-state list of the cache folder ("DrawStates.bin"): lists as the
// game writes them, full ones, records the device will not draw and damaged
// lists through the game's reader (gldev_ReadDrawStates) and through
// "dumkin-data drawstates check" and "dump": the same verdict and lines, and
// an accepted list dumps to JSON that builds the same bytes. A group-less
// "check FILE" finds the group from the list's file name in any letter case,
// or from its first bytes under another name.
#include "verdict_test.h"

#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "q_fnv.h"

#include <sys/stat.h>

namespace
{
// A record the device draws: a lit, textured triangle list.
gldev_draw_state drawstatesverdict_Record(u32 ZFunc)
{
    gldev_draw_state R = {};
    R.FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    R.Stride = 32;
    R.Type = D3DPT_TRIANGLELIST;
    R.Index = 1;
    R.Lights = 2;
    R.Spots = 2;
    R.TexFormat[0] = D3DFMT_A8R8G8B8;
    R.TexKind[0] = 3 | (4u << 8);
    R.RS[D3DRS_ZENABLE] = 1;
    R.RS[D3DRS_ZFUNC] = ZFunc;
    R.TSS[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    return R;
}

std::vector<unsigned char> drawstatesverdict_List(const std::vector<gldev_draw_state>& Records)
{
    const std::vector<u8> Bytes = gldev_WriteDrawStates(Records);
    return std::vector<unsigned char>(Bytes.begin(), Bytes.end());
}

// The bytes with their checksum made again: a damage the checksum does not
// show. Start: where the sum starts (the earlier version started it from
// 1469598103934665603, FNV-1a's offset basis without its last digit).
std::vector<unsigned char> drawstatesverdict_Summed(std::vector<unsigned char> v, u64 Start = Q_FNV1A64_START)
{
    if (v.size() < 8)
        return v;
    const u64 Sum = q_Fnv1a64(v.data(), v.size() - 8, Start);
    for (int i = 0; i < 8; i++)
        v[v.size() - 8 + i] = static_cast<unsigned char>(Sum >> (8 * i));
    return v;
}
} // namespace

TEST(DrawStatesVerdict, ListsAsWrittenAndDamaged)
{
    const gldev_draw_state A = drawstatesverdict_Record(D3DCMP_LESSEQUAL);
    const gldev_draw_state B = drawstatesverdict_Record(D3DCMP_GREATER);
    const std::vector<unsigned char> Two = drawstatesverdict_List({A, B});
    // The checksum is FNV-1a 64 from its own offset basis, as the file's
    // description says: a list summed from that description is the game's.
    EXPECT_EQ(drawstatesverdict_Summed(Two), Two);
    std::vector<gldev_draw_state> Full(GLDEV_DRAW_STATES_MAX, A);
    for (u32 i = 0; i < Full.size(); i++)
        Full[i].RS[D3DRS_STENCILREF] = i;
    const std::vector<unsigned char> FullList = drawstatesverdict_List(Full);
    // One record more than a list holds, its count and checksum as the bytes say.
    std::vector<unsigned char> Over = verdict_test::Put32(FullList, 16, GLDEV_DRAW_STATES_MAX + 1);
    Over.insert(Over.end() - 8, Two.begin() + GLDEV_DRAW_STATES_HEADER,
                Two.begin() + GLDEV_DRAW_STATES_HEADER + sizeof(gldev_draw_state));
    gldev_draw_state NoType = A, FarType = A, Thin = A, NoFormat = A, FarFormat = A, NoPosition = A;
    NoType.Type = 0;
    FarType.Type = 0x80000045;
    Thin.Stride = 8;
    NoFormat.TexFormat[1] = 0x12345;
    FarFormat.TexFormat[0] = 0xC0000000;
    NoPosition.FVF = D3DFVF_NORMAL;
    std::vector<gldev_draw_state> Undrawable(10, NoType);
    Undrawable.push_back(A);

    const std::vector<verdict_test::row> Rows = {
        {"two records as written", Two, true, ""},
        {"a full list", FullList, true, ""},
        {"a record of no primitive type", drawstatesverdict_List({A, NoType}), true,
         "record 1 will not be drawn, its primitive type is none the device draws"},
        {"a primitive type far past the device's", drawstatesverdict_List({FarType}), true,
         "record 0 will not be drawn, its primitive type is none the device draws"},
        {"a stride that does not hold the vertex", drawstatesverdict_List({Thin, B}), true,
         "record 0 will not be drawn, its stride does not hold its vertex"},
        {"a texture format of none", drawstatesverdict_List({A, NoFormat}), true,
         "record 1 will not be drawn, a texture format is none the device makes"},
        {"a texture format far past the device's", drawstatesverdict_List({FarFormat}), true,
         "record 0 will not be drawn, a texture format is none the device makes"},
        {"a vertex without a position", drawstatesverdict_List({NoPosition}), true,
         "record 0 will not be drawn, its vertex layout has no position"},
        {"ten records not drawn: eight lines and a count", drawstatesverdict_List(Undrawable), true,
         "2 more records will not be drawn"},
        {"empty", {}, false, "not a draw-state list (0 bytes)"},
        {"another magic", verdict_test::Put32(Two, 0, 0x4E474F52), false, "not a draw-state list"},
        {"another version", drawstatesverdict_Summed(verdict_test::Put32(Two, 8, 3)), false,
         "a list of another version (3, records of 2136 bytes)"},
        {"a list as the earlier version wrote it",
         drawstatesverdict_Summed(verdict_test::Put32(Two, 8, 1), 1469598103934665603ull), false,
         "a list of another version (1, records of 2136 bytes)"},
        {"records of another size", drawstatesverdict_Summed(verdict_test::Put32(Two, 12, 2140)), false,
         "a list of another version (2, records of 2140 bytes)"},
        {"more records than a list holds", drawstatesverdict_Summed(Over), false,
         "damaged, 2189428 bytes for 1025 records (at most 1024)"},
        {"more records named than held", drawstatesverdict_Summed(verdict_test::Put32(Two, 16, 3)), false,
         "damaged, 4300 bytes for 3 records"},
        {"cut short", verdict_test::Cut(Two, Two.size() - 1), false, "damaged, 4299 bytes for 2 records"},
        {"a record's byte changed", verdict_test::Put32(Two, 40, 7), false,
         "damaged, its checksum does not match its 2 records"},
        {"a header only", verdict_test::Cut(Two, GLDEV_DRAW_STATES_HEADER), false, "not a draw-state list (20 bytes)"},
    };
    verdict_test::Table("drawstates", ".bin", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        std::vector<gldev_draw_state> Records;
        return gldev_ReadDrawStates(Bytes.data(), Bytes.size(), Path.c_str(), Records);
    });

    // "check FILE" takes the list by its name, in any letter case, or by its
    // first bytes under another name, to the same verdict.
    dumkin_test::temp_dir Dir;
    const struct
    {
        const char* pName;
        const std::vector<unsigned char>* pBytes;
        int Status;
    } Named[] = {{"DrawStates.bin", &Two, 0}, {"drawstates.BIN", &FullList, 0}, {"DRAWSTATES.bin", &Over, 1},
                  {"kept from another machine.bin", &Two, 0}};
    int n = 0;
    for (const auto& f : Named)
    {
        SCOPED_TRACE(f.pName);
        const std::string Folder = Dir.File("named" + std::to_string(n++));
        ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
        const std::string Path = Folder + "/" + f.pName;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, *f.pBytes));
        const verdict_test::run Check = verdict_test::Tool({"check", Path});
        EXPECT_EQ(Check.Status, f.Status) << Check.Out << Check.Err;
        EXPECT_NE(Check.Err.find("is checked as drawstates"), std::string::npos) << Check.Err;
        EXPECT_NE(Check.Out.find(f.Status == 0 ? "the game's reader accepts it" : "the game's reader refuses it: "),
                  std::string::npos)
            << Check.Out;
    }
    // JSON the game's writer cannot write is refused by the build.
    const std::string Json = Dir.File("none.json");
    const std::string NoRecords = "{\"records\": []}";
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Json, NoRecords.data(), NoRecords.size()));
    EXPECT_EQ(verdict_test::Tool({"drawstates", "build", Json, Dir.File("none.bin")}).Status, 1);
}
