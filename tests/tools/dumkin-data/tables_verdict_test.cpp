// String tables, control-map settings and bitmaps: corrupt fixtures through
// the game's readers and through dumkin-data give the same verdict; string
// tables and control maps the game loads dump and build back byte for byte.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "q_bitmap.h"
#include "geom_writer.h"
#include "tool_bitmap.h"
#include "tool_controls.h"
#include "tool_strings.h"

using verdict_test::row;

// Every row starts from the same well-formed table and alters only the count at byte 0, the entry
// offsets at bytes 4 and 8, or the length, so a refused row is refused for that change alone.
TEST(TablesVerdict, StringTables)
{
    std::vector<tool_string_entry> Entries = {{"IDS_DONE", u"Done", u""}, {"IDS_OPEN", u"Open", u"Ouvrir"}};
    std::vector<unsigned char> Good;
    std::string Error;
    ASSERT_TRUE(tool_StringsBuild(Entries, Good, Error)) << Error;
    // The second entry's offset also names the first (a shared text) and the
    // offsets in the other order: the game takes both, the builder would lay
    // them out otherwise.
    const unsigned First = Good[4] | Good[5] << 8, Second = Good[8] | Good[9] << 8;
    // Both offsets were read out of Good beforehand, so writing Second at byte 4 loses nothing
    // before First goes to byte 8. They were taken from the low two bytes of each field, which is
    // enough only while the table stays under 64 KB.
    std::vector<unsigned char> Swapped = verdict_test::Put32(verdict_test::Put32(Good, 4, Second), 8, First);
    // Texts are 16-bit units: Second + 1 points into the middle of one, and dropping the last 2
    // bytes removes just the closing terminator, so the last text runs into the end of the file.
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"entries in another order", Swapped, true, ""},
        {"a shared text", verdict_test::Put32(Good, 8, First), true, ""},
        {"count past the file", verdict_test::Put32(Good, 0, 100000), false, ""},
        {"offset past the text area", verdict_test::Put32(Good, 8, 5000), false, ""},
        {"odd offset", verdict_test::Put32(Good, 8, Second + 1), false, ""},
        {"last text not ended", verdict_test::Cut(Good, Good.size() - 2), false, ""},
    };
    verdict_test::Table("strings", ".bin", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        string_table Table;
        return Table.LoadMemory("verdict", Bytes.data(), static_cast<s32>(Bytes.size()), Path.c_str());
    });
}

TEST(TablesVerdict, ControlMaps)
{
    // The default inputs make a map the reader accepts, so each refusal below comes from the row's
    // own change.
    std::vector<std::int32_t> Ids(CONTROL_MAP_SLOTS);
    for (s32 i = 0; i < CONTROL_MAP_SLOTS; i++)
        Ids[i] = controlmap_DefaultInput(i);
    std::vector<unsigned char> Good, OneInput;
    tool_ControlsBuild(Ids, Good);
    // Here each id is the same and the count is right; what the reader objects to is the number of
    // slots sharing one input.
    tool_ControlsBuild(std::vector<std::int32_t>(CONTROL_MAP_SLOTS, 175), OneInput);
    // The image is a 4-byte count followed by 4-byte ids. Ten slots therefore take 4 + 4 * 10 = 44
    // bytes, and the count must be lowered to match. Byte 8 is the id of slot 1, 0xFFFFFFFF reads
    // as -1, 84 is one past the limit, and a cut at 30 bytes leaves six whole ids and half of the
    // seventh.
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"bytes after the slots", verdict_test::Append(Good, {1, 2, 3, 4, 5}), true, ""},
        {"fewer slots", verdict_test::Put32(verdict_test::Cut(Good, 4 + 4 * 10), 0, 10), true, ""},
        {"an id of no input", verdict_test::Put32(Good, 8, 50), false, ""},
        {"negative count", verdict_test::Put32(Good, 0, 0xFFFFFFFF), false, "is negative"},
        {"count above the slots", verdict_test::Put32(Good, 0, 84), false, "is above 83"},
        {"ids cut short", verdict_test::Cut(Good, 30), false, "ends after"},
        {"no count", {1, 2}, false, "holds no count"},
        {"every slot on one input", OneInput, false,
         "binds 83 slots to input 175, more than 4"},
    };
    // The map gets its defaults before the image is read, since an accepted image may hold fewer
    // ids than there are slots.
    verdict_test::Table("controls", ".bin", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        control_map Map;
        Map.SetDefaults();
        return Map.ReadImage(Bytes.data(), static_cast<s32>(Bytes.size()), Path.c_str());
    });
}

TEST(TablesVerdict, Bitmaps)
{
    tool_bmp_options O;
    O.Bits = 24;
    // Four pixels of 3 bytes make a 12-byte row, already a multiple of 4, so the rows need no
    // padding and the pixels take 24 bytes.
    const std::vector<unsigned char> Bmp = tool_WriteBMP(4, 2, O, std::vector<u8>(4 * 2 * 3, 0x80), {});
    std::vector<unsigned char> Version5 = Bmp;
    // The 84 zero bytes go in right after the 14-byte file header and the 40-byte information
    // header, growing the latter to 124. Its size field at byte 14 and the pixel offset at byte 10
    // (now 138) must follow, or the file would be inconsistent rather than just of a newer
    // version.
    Version5.insert(Version5.begin() + 14 + 40, 124 - 40, 0);
    Version5 = verdict_test::Put32(verdict_test::Put32(Version5, 14, 124), 10, 14 + 124);
    const std::vector<row> Rows = {
        {"as written", Bmp, true, ""},
        {"a version 5 header", Version5, false, "unknown information header size"},
        {"pixels cut short", verdict_test::Cut(Bmp, Bmp.size() - 10), false, ""},
    };
    // The engine's loader opens the file by its path, so the bytes go unused here. Bitmaps pass
    // false and "info" where strings and controls take the defaults.
    verdict_test::Table(
        "bitmap", ".bmp", Rows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            qbitmap Bm;
            return auxbitmap_LoadBMP(&Bm, Path.c_str()) != 0;
        },
        false, "info");
    // The engine's own bitmap file: a 32-byte header, then the pixels.
    dumkin_test::temp_dir Dir;
    const std::string QbmpPath = Dir.File("checker.qbmp");
    ASSERT_TRUE(tool_TextureWrite(QbmpPath.c_str(), 4, 4, tool_TextureChecker(4, 4, 2, 0xFFFFFFFF, 0xFF000000)));
    const std::vector<unsigned char> Qbmp = dumkin_test::ReadFileBytes(QbmpPath);
    // The format number is the last field of the 32-byte header, at byte 28; a cut at 20 bytes
    // ends before it.
    const std::vector<row> QbmpRows = {
        {"as written", Qbmp, true, ""},
        {"pixels cut short", verdict_test::Cut(Qbmp, Qbmp.size() - 8), false, ""},
        {"an unknown format number", verdict_test::Put32(Qbmp, 28, 999), false, ""},
        {"header cut short", verdict_test::Cut(Qbmp, 20), false, ""},
    };
    verdict_test::Table(
        "bitmap", ".qbmp", QbmpRows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            qbitmap Bm;
            return Bm.Load(Path.c_str()) != 0;
        },
        false, "info");
    const std::vector<unsigned char> Tga = tool_WriteTGA(2, 2, 32, false, true, std::vector<u8>(16, 0x40));
    // A TGA header is 18 bytes, so 10 bytes end inside it, while losing 5 bytes at the end leaves
    // the header whole.
    const std::vector<row> TgaRows = {
        {"as written", Tga, true, ""},
        {"pixels cut short", verdict_test::Cut(Tga, Tga.size() - 5), false, ""},
        {"header cut short", verdict_test::Cut(Tga, 10), false, ""},
    };
    verdict_test::Table(
        "bitmap", ".tga", TgaRows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            qbitmap Bm;
            return auxbitmap_LoadTGA(&Bm, Path.c_str()) != 0;
        },
        false, "info");
}

// The closing screen's links: an address longer than the text reader keeps is
// refused (its start names another page), as are addresses of other schemes.
TEST(TablesVerdict, ClosingScreenLinks)
{
    // The section header always announces two records, so each Body has to supply exactly two
    // quoted addresses.
    auto Text = [](const std::string& Body) {
        const std::string t = "[ Links : 2 ]\n{ Url:s }\n" + Body;
        return std::vector<unsigned char>(t.begin(), t.end());
    };
    // The prefix is 20 characters, so the address has 300, well past the 255 that are kept.
    const std::string Long = "https://example.org/" + std::string(280, 'x');
    // A bad address does not refuse the file: those rows are accepted and the message names the
    // link by its index from 0. Only the missing section makes the read fail.
    const std::vector<row> Rows = {
        {"as written", Text("\"https://example.org/a\"\n\"http://example.org/b\"\n"), true, ""},
        {"an address past 255 characters", Text("\"https://example.org/a\"\n\"" + Long + "\"\n"), true,
         "link 1 is longer than 255 characters and was cut; it opens nothing"},
        {"another scheme", Text("\"file:///etc/passwd\"\n\"https://example.org/b\"\n"), true,
         "link 0 is no plain http or https address"},
        {"no links section", {'[', ' ', 'X', ' ', ':', ' ', '0', ' ', ']', '\n'}, false, "has no section"},
    };
    verdict_test::Table(
        "links", ".txt", Rows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            char Addresses[OUTRO_ADDRESSES][OUTRO_ADDRESS_MAX];
            return outro_ReadLinks(Path.c_str(), Addresses);
        },
        false);
    // A path that cannot be opened must end the tool with status 1; the rows above only cover
    // files that exist.
    const verdict_test::run Dump = verdict_test::Tool({"links", "dump", "/nonexistent/OutroLinks.txt"});
    EXPECT_EQ(Dump.Status, 1);
}
