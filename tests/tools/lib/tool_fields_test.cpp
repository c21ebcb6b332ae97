/*
 * Checks that a binary field file survives being parsed into a model, dumped as JSON and built
 * again, byte for byte and in both byte orders. The sample images come from the engine's own
 * writer, bin_out, so the model is held to that layout and not merely to itself. Some tests then
 * alter the model, the JSON or single words of an image to reach odd and broken input. Parsing is
 * more lenient than tool_FieldsCheck: a file whose header chain loops can be parsed and rebuilt,
 * yet the check refuses it.
 */
#include "tool_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "q_vector.h"
#include "test_support.h"

namespace
{
// Builds the sample image that most tests start from. Its values are chosen to be easy to lose in
// text: a negative zero, floats such as 0.1f with no exact decimal form, a guid with leading zeros
// and an empty string. Other tests rely on the order here, with the vector as the first field of
// the first record and a second header after it.
std::vector<u8> fieldstest_Image(bool bSwapped)
{
    bin_out Out;
    Out.AddHeader("Objects", 2);
    Out.AddVector3("Pos", vector3(1.5f, -0.0f, 1e-7f));
    Out.AddString("Name", "crate");
    Out.AddGuid("Id", 0x0012A4C30E8B1C07ull);
    Out.AddS32("Kind", -3);
    Out.AddEndLine();
    Out.AddHeader("Sub", 1);
    Out.AddField("Empty:s", "");
    Out.AddEndLine();
    Out.AddVector3("Pos", vector3(0.1f, 2.0f, 3.0f));
    Out.AddEndLine();
    std::vector<u8> Image;
    // The writer hands over its output in pieces through a callback. The lambda captures nothing,
    // so the vector reaches it through the user pointer and each piece is appended in the order it
    // arrives.
    Out.BuildImage(
        bSwapped, [](void* pUser, const void* pData, s32 Size) {
            auto& v = *static_cast<std::vector<u8>*>(pUser);
            v.insert(v.end(), static_cast<const u8*>(pData), static_cast<const u8*>(pData) + Size);
        },
        &Image);
    return Image;
}

// Dump to JSON text and build the image back from that text.
std::vector<u8> fieldstest_RoundTrip(const std::vector<u8>& Image, std::string& JsonText)
{
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value. The byte order for the rebuild comes from Back, so it has to survive the trip through
    // the text as well.
    tool_fields_file File;
    std::string Error;
    EXPECT_TRUE(tool_FieldsParse(Image.data(), Image.size(), File, Error)) << Error;
    JsonText = tool_FieldsToJson(File).dump(2);
    tool_fields_file Back;
    EXPECT_TRUE(tool_FieldsFromJson(nlohmann::ordered_json::parse(JsonText), Back, Error)) << Error;
    return tool_FieldsBuild(Back, Back.bSwapped);
}

// Appends a word low byte first, whatever the host's byte order: 666 is 0x29A and becomes 9A 02 00
// 00.
void fieldstest_PutWord(std::vector<u8>& Out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<u8>(v >> (8 * i)));
}
} // namespace

TEST(ToolFields, DumpThenBuildGivesTheSameBytes)
{
    for (bool bSwapped : {false, true})
    {
        SCOPED_TRACE(bSwapped);
        std::vector<u8> Image = fieldstest_Image(bSwapped);
        std::string Json;
        // Equal bytes alone would also be reached if everything travelled as hex, so the searches
        // below make sure that the text holds readable values.
        EXPECT_EQ(fieldstest_RoundTrip(Image, Json), Image);
        EXPECT_NE(Json.find("\"value\": [\n"), std::string::npos);
        EXPECT_NE(Json.find("\"0012A4C3:0E8B1C07\""), std::string::npos);
        EXPECT_NE(Json.find("\"crate\""), std::string::npos);
        EXPECT_NE(Json.find("-0.0"), std::string::npos);
    }
}

TEST(ToolFields, OddPiecesTravelAsHex)
{
    std::vector<u8> Image = fieldstest_Image(false);
    tool_fields_file File;
    std::string Error;
    ASSERT_TRUE(tool_FieldsParse(Image.data(), Image.size(), File, Error));
    // A NaN, a letter with no value form, a non-ASCII string, a record whose
    // fields do not tile it, and stray bytes at the end of a block.
    tool_fields_record& Rec = File.Headers[0].Records[0];
    u32 NaN = 0x7FC00000;
    // Overwrites the x of "Pos" only. In an unswapped image the NaN is stored as 00 00 C0 7F, and
    // JSON has no number for it, so the whole field turns to hex. The search below leaves the
    // closing quote off because the y and z bytes follow.
    std::memcpy(Rec.Fields[0].Data.data(), &NaN, 4);
    tool_fields_field Odd;
    Odd.Text = File.Intern("Blob:x");
    Odd.Data = {1, 2, 3};
    Rec.Fields.push_back(Odd);
    tool_fields_field High;
    High.Text = File.Intern("Text:s");
    High.Data.assign(32, 0);
    High.Data[0] = 0xE9;
    Rec.Fields.push_back(High);
    tool_fields_record Raw;
    Raw.bRaw = true;
    Raw.Raw = {9, 9, 9};
    // Rec refers to an element of this list, and adding to the list may move its elements, so Rec
    // must not be used after this line.
    File.Headers[0].Records.push_back(Raw);
    File.Headers[1].Tail = {0xAA, 0xBB};
    for (tool_fields_header& H : File.Headers)
        H.bHasNext = false; // recompute the offsets for the grown blocks
    std::vector<u8> Odd2 = tool_FieldsBuild(File, false);

    std::string Json;
    EXPECT_EQ(fieldstest_RoundTrip(Odd2, Json), Odd2);
    EXPECT_NE(Json.find("\"hex\": \"0000c07f"), std::string::npos);
    EXPECT_NE(Json.find("\"hex\": \"010203\""), std::string::npos);
    EXPECT_NE(Json.find("\"hex\": \"090909\""), std::string::npos);
    EXPECT_NE(Json.find("\"tail\": \"aabb\""), std::string::npos);
}

// Builds from JSON that leaves out the byte order, the next offset and the field size, and lists
// no strings, so all of these have to be filled in. The empty second record is needed for a match:
// the writer's image has one after the record that AddEndLine closes.
TEST(ToolFields, HandWrittenJsonBuildsTheWritersLayout)
{
    const char* pJson = R"({
      "strings": [],
      "headers": [
        {"name": "Obj", "value": 1, "records": [
          {"fields": [{"text": "N:d", "value": [5]}]},
          {"fields": []}
        ]}
      ]
    })";
    tool_fields_file File;
    std::string Error;
    ASSERT_TRUE(tool_FieldsFromJson(nlohmann::ordered_json::parse(pJson), File, Error)) << Error;
    std::vector<u8> Built = tool_FieldsBuild(File, false);

    bin_out Out;
    Out.AddHeader("Obj", 1);
    Out.AddS32("N", 5);
    Out.AddEndLine();
    std::vector<u8> Image;
    Out.BuildImage(
        false, [](void* pUser, const void* pData, s32 Size) {
            auto& v = *static_cast<std::vector<u8>*>(pUser);
            v.insert(v.end(), static_cast<const u8*>(pData), static_cast<const u8*>(pData) + Size);
        },
        &Image);
    EXPECT_EQ(Built, Image);
}

TEST(ToolFields, BadInputIsRefusedWithAReason)
{
    struct row
    {
        const char* pName;
        const char* pJson;
    };
    // Each text is valid JSON, so the refusal has to come from tool_FieldsFromJson and not from
    // the JSON parser. "A:dd" asks for two numbers and gets one; "A:d" holds a single 4-byte
    // number, which contradicts the stated size of 8.
    const row Rows[] = {
        {"not an object", "[1]"},
        {"value count", R"({"strings":[],"headers":[{"name":"H","records":[{"fields":[{"text":"A:dd","value":[1]}]}]}]})"},
        {"value type", R"({"strings":[],"headers":[{"name":"H","records":[{"fields":[{"text":"A:d","value":["x"]}]}]}]})"},
        {"size mismatch", R"({"strings":[],"headers":[{"name":"H","records":[{"fields":[{"text":"A:d","size":8,"value":[1]}]}]}]})"},
        {"bad hex", R"({"strings":[],"headers":[{"name":"H","records":[{"hex":"xyz"}]}]})"},
        {"byte order", R"({"byte_order":"big","strings":[],"headers":[]})"},
        {"negative next", R"({"strings":[],"headers":[{"name":"H","next":-1}]})"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        tool_fields_file File;
        std::string Error;
        EXPECT_FALSE(tool_FieldsFromJson(nlohmann::ordered_json::parse(r.pJson), File, Error));
        EXPECT_FALSE(Error.empty());
    }
    std::vector<u8> Junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    tool_fields_file File;
    std::string Error;
    EXPECT_FALSE(tool_FieldsParse(Junk.data(), Junk.size(), File, Error));
    std::vector<u8> Loop;
    // The last of these words is the size of the string table, here the two bytes of "H" and its
    // terminator. The first header therefore starts at 16 + 2 = 18, the very offset that its own
    // third word gives as the next header.
    for (u32 w : {666u, 0u, 1u, 2u})
        fieldstest_PutWord(Loop, w);
    Loop.push_back('H');
    Loop.push_back(0);
    for (u32 w : {0u, 0u, 18u, 0u})
        fieldstest_PutWord(Loop, w); // next header points at itself
    // The walk stops there (the game's reader refuses such a file): the block
    // runs to the end, the offset is kept as stored and the file builds back.
    ASSERT_TRUE(tool_FieldsParse(Loop.data(), Loop.size(), File, Error)) << Error;
    ASSERT_EQ(File.Headers.size(), 1u);
    EXPECT_EQ(tool_FieldsBuild(File, false), Loop);
    std::string Reason;
    EXPECT_FALSE(tool_FieldsCheck(Loop, Reason));
    // A string table cut short: the whole strings, the stored counts and the
    // rest of the bytes; nothing is lost.
    std::vector<u8> Cut = fieldstest_Image(false);
    // Leaves the 16 bytes before the string table and only 5 bytes of the table itself. File still
    // holds the looping file at this point, so the parse must replace what was there for the
    // rebuilt bytes to match.
    Cut.resize(21);
    ASSERT_TRUE(tool_FieldsParse(Cut.data(), Cut.size(), File, Error)) << Error;
    EXPECT_EQ(tool_FieldsBuild(File, false), Cut);
    nlohmann::ordered_json Json = tool_FieldsToJson(File);
    tool_fields_file Again;
    ASSERT_TRUE(tool_FieldsFromJson(Json, Again, Error)) << Error;
    EXPECT_EQ(tool_FieldsBuild(Again, false), Cut);
}

// The game's verdict: the engine's reader walks every header and record.
TEST(ToolFields, CheckGivesTheGameReadersVerdict)
{
    const std::vector<u8> Good = fieldstest_Image(false);
    // Finds the first header, record and field from the size of the string table. Only the two low
    // bytes are read, which is enough for a table below 65536 bytes in an unswapped image.
    const u32 Strings = Good[12] | Good[13] << 8;
    const size_t Header = 16 + Strings, Record = Header + 16, Field = Record + 8;
    // Takes the image by value and returns the changed copy, so Good stays intact and each row
    // differs from it in one word only.
    auto Put = [](std::vector<u8> v, size_t At, u32 Value) {
        for (int i = 0; i < 4; ++i)
            v[At + static_cast<size_t>(i)] = static_cast<u8>(Value >> (8 * i));
        return v;
    };
    const u32 RecordSize = Good[Record] | Good[Record + 1] << 8;
    struct row
    {
        const char* pName;
        std::vector<u8> Image;
        const char* pReason; // nullptr: accepted
    } Rows[] = {
        {"as written", Good, nullptr},
        {"byte-swapped copy", fieldstest_Image(true), nullptr},
        {"truncated", std::vector<u8>(Good.begin(), Good.end() - 10), "runs past the file"},
        {"record size past its header", Put(Good, Record, RecordSize + 40), "runs past its header's block"},
        {"field size past its record", Put(Good, Field + 4, RecordSize), "runs past the record"},
        {"string index past the table", Put(Good, Field, 999), "names string 999"},
        {"header value past the records", Put(Good, Header + 4, 9), "announces 9 records"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::string Reason;
        EXPECT_EQ(tool_FieldsCheck(r.Image, Reason), r.pReason == nullptr) << Reason;
        if (r.pReason)
        {
            EXPECT_NE(Reason.find(r.pReason), std::string::npos) << Reason;
        }
    }
}
