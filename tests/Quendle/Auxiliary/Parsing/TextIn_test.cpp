#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/TextOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_color.h"
#include "q_file.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_vector.h"
#include "test_support.h"

namespace
{
bool textin_Open(text_in& In, const std::string& Text)
{
    return In.OpenMemory(Text.data(), static_cast<s32>(Text.size()));
}

const char TEXTIN_LIGHTS[] = "[ Lights : 2 ]\n"
                             " { Name:s Pos:fff Radius:f }\n"
                             "// comment\n"
                             "   \"Lamp\"  1.0 2 -3.0   100\n"
                             "   \"Torch\" 10  0 5.5    50\n";
} // namespace

TEST(TextIn, ReadsSectionsRecordsAndTypedValues)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, TEXTIN_LIGHTS));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Lights");
    EXPECT_EQ(In.GetHeaderCount(), 2);
    EXPECT_EQ(In.FindField("POS"), 1);
    EXPECT_EQ(In.GetFieldTypeCount("pos"), 3);
    EXPECT_EQ(In.GetFieldTypeCount("nope"), -1);
    char Types[TEXTIN_MAX_TYPES + 1];
    ASSERT_TRUE(In.GetFieldTypeStr("Pos", Types));
    EXPECT_STREQ(Types, "fff");

    const char* Names[] = {"Lamp", "Torch"};
    const vector3 Positions[] = {vector3(1, 2, -3), vector3(10, 0, 5.5f)};
    const f32 Radii[] = {100, 50};
    for (s32 r = 0; r < 2; ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_TRUE(In.ReadFields());
        char Name[256];
        vector3 Pos;
        f32 Radius;
        ASSERT_TRUE(In.GetString("Name", Name));
        ASSERT_TRUE(In.GetVector3("Pos", Pos));
        ASSERT_TRUE(In.GetF32("Radius", Radius));
        EXPECT_STREQ(Name, Names[r]);
        EXPECT_EQ(Pos.x, Positions[r].x);
        EXPECT_EQ(Pos.y, Positions[r].y);
        EXPECT_EQ(Pos.z, Positions[r].z);
        EXPECT_EQ(Radius, Radii[r]);
    }
    EXPECT_FALSE(In.ReadHeader());
    EXPECT_EQ(In.GetErrorCount(), 0);
}

TEST(TextIn, HeadersWithoutCountAndEmptySections)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ One ] { A:d } 1 2 [ Empty : 0 ] { } [ Last ] { B:d } 3"));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_EQ(In.GetHeaderCount(), -1);
    // SkipToNextHeader reads exactly one record, so the stray 2 is skipped by
    // the next ReadHeader as it looks for '['.
    EXPECT_TRUE(In.SkipToNextHeader());
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Empty");
    EXPECT_EQ(In.GetHeaderCount(), 0);
    EXPECT_EQ(In.GetFieldCount(), 0);
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    s32 B = 0;
    EXPECT_TRUE(In.GetS32("B", B));
    EXPECT_EQ(B, 3);
    EXPECT_EQ(In.GetErrorCount(), 0);
}

// A declared count is never trusted past the data: a section without fields
// ends after its one empty record, a count larger than the values left could
// fill is reported, and GetRecordRoom bounds it (a 28-byte file once kept
// start-up busy for 2^31 reads).
TEST(TextIn, DeclaredCountsStopAtTheSectionsData)
{
    struct row
    {
        const char* pName;
        const char* pText;
        s32 Count;   // as declared
        s32 Room;    // what the data can hold
        s32 Records; // ReadFields answering true, called until false or 100
        s32 Errors;  // a read past records with fields reports what it found
    } Rows[] = {
        {"no fields, huge count", "[ Levels : 2147483647 ]\n{ }\n", 2147483647, 1, 1, 1},
        {"no fields, no count", "[ Levels ] { } [ Next ] { A:d } 1", -1, 1, 1, 0},
        {"no fields, count 0", "[ Levels : 0 ] { }", 0, 0, 1, 0},
        {"no fields, count 3", "[ Levels : 3 ] { }", 3, 1, 1, 1},
        {"fields, huge count", "[ Levels : 2147483647 ] { Name:s } \"a\" \"b\"", 2147483647, 8, 2, 2},
        {"fields, exact count", "[ Levels : 2 ] { Name:s Pos:fff } \"a\" 1 2 3 \"b\" 4 5 6", 2, 5, 2, 1},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        text_in In;
        ASSERT_TRUE(textin_Open(In, r.pText));
        ASSERT_TRUE(In.ReadHeader());
        EXPECT_EQ(In.GetHeaderCount(), r.Count);
        EXPECT_EQ(In.GetRecordRoom(), r.Room);
        s32 Records = 0;
        while (Records < 100 && In.ReadFields())
            Records++;
        EXPECT_EQ(Records, r.Records);
        EXPECT_EQ(In.GetErrorCount(), r.Errors) << In.GetLastError();
    }
}

TEST(TextIn, NumbersConvertByTheFieldsLetter)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ N : 1 ] { D1:d D2:d F:f H:d } 2.9 -2.9 7 0x10"));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    s32 D1, D2, H;
    f32 F;
    ASSERT_TRUE(In.GetField("D1:d", &D1));
    ASSERT_TRUE(In.GetField("D2:d", &D2));
    ASSERT_TRUE(In.GetField("F:f", &F));
    ASSERT_TRUE(In.GetField("H:d", &H));
    EXPECT_EQ(D1, 2);
    EXPECT_EQ(D2, -2);
    EXPECT_EQ(F, 7.0f);
    EXPECT_EQ(H, 16);
}

TEST(TextIn, GuidsColorsAnglesAndUpperCaseLetters)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ G ] { Id:G Low:g Col:DDDD Rot:fff } \"00000012:00000034\" \"0012a4c3:0e8b1c07\" "
                                "10 20 30 300 180 90 0"));
    ASSERT_TRUE(In.ReadHeader());
    char Types[TEXTIN_MAX_TYPES + 1];
    ASSERT_TRUE(In.GetFieldTypeStr(0, Types));
    EXPECT_STREQ(Types, "g");
    ASSERT_TRUE(In.ReadFields());
    u64 Id = 0, Low = 0;
    qcolor Col(0u);
    radian3 Rot;
    ASSERT_TRUE(In.GetGuid("Id", Id));
    ASSERT_TRUE(In.GetGuid("Low", Low));
    ASSERT_TRUE(In.GetColor("Col", Col));
    ASSERT_TRUE(In.GetRadian3("Rot", Rot));
    EXPECT_EQ(Id, 0x0000001200000034ull);
    EXPECT_EQ(Low, 0x0012A4C30E8B1C07ull);
    EXPECT_EQ(Col.R, 10);
    EXPECT_EQ(Col.G, 20);
    EXPECT_EQ(Col.B, 30);
    EXPECT_EQ(Col.A, 300 & 0xFF);
    EXPECT_EQ(Rot.Pitch, 180.0f * (Q_PI / 180.0f));
    EXPECT_EQ(Rot.Yaw, 90.0f * (Q_PI / 180.0f));
    EXPECT_EQ(Rot.Roll, 0.0f);
    char Text[4][256];
    In.Rewind();
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.GetFieldAsString("Col:dddd", Text[0], Text[1], Text[2], Text[3]));
    EXPECT_STREQ(Text[3], "300");
    ASSERT_TRUE(In.GetFieldAsString("Id:g", Text[0]));
    EXPECT_STREQ(Text[0], "00000012:00000034");
}

TEST(TextIn, ReaderErrorsUseTheEnginesTexts)
{
    struct row
    {
        const char* pName;
        const char* pInput;
        const char* pMessage;
    };
    const row Rows[] = {
        {"no name", "[ 12 ]", "Expecting a string found something else"},
        {"bad delimiter after name", "[ A ( ", "Expecting a ] or : But found ("},
        {"no delimiter after name", "[ A B", "Expecting a ] or : But found something else"},
        {"no count", "[ A : B ]", "After : specting an integer but found something else"},
        {"no close", "[ A : 1 B", "Expecting ] But stead found something else"},
        {"no brace", "[ A ] ( X:f }", "Puntuation missing. Expecting { found ("},
        {"fields in empty section", "[ A : 0 ] { X:f }", "Puntuation missing. Expecting } found  "},
        {"field name", "[ A ] { \"X\":f }", "Expecting to read a string for the name of the field but found something else"},
        {"no colon", "[ A ] { X f }", "Puntuation missing. Expecting : found somthing else"},
        {"wrong colon", "[ A ] { X,f }", "Puntuation missing. Expecting : found ,"},
        {"no type", "[ A ] { X: 12 }", "Expecting the type of the field but found something else"},
        {"bad letter", "[ A ] { X:fq }", "Unkown type q from X field"},
        {"17 letters", "[ A ] { X:fffffffffffffffff }", "Field X has 17 type letters; at most 16 are allowed"},
        {"5 strings", "[ A ] { X:sssss }", "Field X has 5 strings and 0 GUIDs; at most 4 and 1 are allowed"},
        {"2 guids", "[ A ] { X:gg }", "Field X has 0 strings and 2 GUIDs; at most 4 and 1 are allowed"},
        {"negative count", "[ A : -1 ] { }", "Section A has a negative record count -1"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        text_in In;
        ASSERT_TRUE(textin_Open(In, r.pInput));
        EXPECT_FALSE(In.ReadHeader());
        EXPECT_EQ(In.GetErrorCount(), 1);
        EXPECT_STREQ(In.GetLastError(), r.pMessage);
    }
}

TEST(TextIn, RecordErrorsUseTheEnginesTexts)
{
    struct row
    {
        const char* pName;
        const char* pValues;
        const char* pMessage;
    };
    const row Rows[] = {
        {"word for float", "abc 1 \"s\" \"1:2\"", "Expecting a FLOAT but found something else"},
        {"string for float", "\"1\" 1 \"s\" \"1:2\"", "Expecting a FLOAT but found something else"},
        {"word for int", "1 x \"s\" \"1:2\"", "Expecting a INTEGER but found something else"},
        {"number for string", "1 1 2 \"1:2\"", "Expecting a STRING but found something else"},
        {"number for guid", "1 1 \"s\" 12", "Expecting a GUID but found something else"},
        {"end of data", "1 1", "Expecting a STRING but found something else"},
        {"open string", "1 1 \"s", "The string of field S is not closed before the end of the data"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        text_in In;
        ASSERT_TRUE(textin_Open(In, std::string("[ A ] { F:f D:d S:s G:g } ") + r.pValues));
        ASSERT_TRUE(In.ReadHeader());
        EXPECT_FALSE(In.ReadFields());
        EXPECT_STREQ(In.GetLastError(), r.pMessage);
        f32 F;
        EXPECT_FALSE(In.GetField("F:f", &F)); // no record was read
    }
}

TEST(TextIn, FieldRequestsAreCheckedOnTheFirstRecord)
{
    struct row
    {
        const char* pName;
        const char* pRequest;
        const char* pMessage;
    };
    const row Rows[] = {
        {"no type", "Pos", "User forgot to put the type in Pos field"},
        {"absent", "Size:f", "The field Size:f was not found in the file"},
        {"fewer letters", "Pos:ff", "For field Pos:ff the types are different from the user specify one."},
        {"other letter", "Pos:ffd", "For Pos:ffd field the types don't match."},
        {"unknown letter", "Pos:fxf", "Unkown type x from Pos:fxf field"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        text_in In;
        ASSERT_TRUE(textin_Open(In, "[ A : 1 ] { Pos:fff } 1 2 3"));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        f32 v[3] = {-1, -1, -1};
        s32 d = -1;
        EXPECT_FALSE(In.GetField(r.pRequest, &v[0], &v[1], &d));
        EXPECT_STREQ(In.GetLastError(), r.pMessage);
        EXPECT_EQ(v[0], -1.0f);
        EXPECT_EQ(d, -1);
    }
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ A : 1 ] { Pos:fff } 1 2 3"));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    f32 v[3];
    EXPECT_TRUE(In.GetField("pos:FFF", &v[0], &v[1], &v[2]));
    EXPECT_FALSE(In.GetField("Pos:fff", &v[0], &v[1], &v[2]));
    EXPECT_STREQ(In.GetLastError(), "User register the same type (Pos:fff) twice");
}

TEST(TextIn, LaterRecordsRepeatTheFirstRecordsCalls)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ A : 3 ] { X:d Y:d } 1 10 2 20 3 30"));
    ASSERT_TRUE(In.ReadHeader());
    s32 SumX = 0, SumY = 0;
    for (s32 r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_TRUE(In.ReadFields());
        s32 X = 0, Y = 0, Z = 0;
        // Z is not in the file: false on every record, and the calls after it
        // keep working.
        EXPECT_FALSE(In.GetS32("Z", Z));
        EXPECT_TRUE(In.GetS32("X", X));
        EXPECT_TRUE(In.GetS32("Y", Y));
        SumX += X;
        SumY += Y;
    }
    EXPECT_EQ(SumX, 6);
    EXPECT_EQ(SumY, 60);

    // A record that asks in another order than the first one gets nothing.
    ASSERT_TRUE(textin_Open(In, "[ A : 2 ] { X:d Y:d } 1 10 2 20"));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    s32 X, Y;
    EXPECT_TRUE(In.GetS32("X", X));
    EXPECT_TRUE(In.GetS32("Y", Y));
    ASSERT_TRUE(In.ReadFields());
    Y = -1;
    EXPECT_FALSE(In.GetS32("Y", Y));
    EXPECT_EQ(Y, -1);
}

TEST(TextIn, ValuesBeyondTheLimitsAreCutAndReported)
{
    std::string LongName(300, 'n');
    std::string LongString(600, 's');
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ " + LongName + " ] { " + LongName + ":s } \"" + LongString + "\""));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_EQ(std::string(In.GetHeaderName()), std::string(255, 'n'));
    EXPECT_EQ(std::string(In.GetFieldName(0)), std::string(255, 'n'));
    EXPECT_EQ(In.GetErrorCount(), 2);
    ASSERT_TRUE(In.ReadFields());
    EXPECT_EQ(In.GetErrorCount(), 3);
    EXPECT_EQ(std::string(In.GetRecordString(0, 0)), std::string(255, 's'));
    char Small[8];
    ASSERT_TRUE(In.GetString((std::string(255, 'n')).c_str(), Small, sizeof(Small)));
    EXPECT_STREQ(Small, "sssssss");
}

TEST(TextIn, OpensNamedAndOpenFiles)
{
    dumkin_test::temp_dir Dir;
    std::string Text = std::string("junk before ") + TEXTIN_LIGHTS;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("l.info"), Text.data(), Text.size()));
    text_in In;
    EXPECT_FALSE(In.OpenFile(Dir.File("missing.info").c_str()));
    EXPECT_STREQ(In.GetLastError(), "Unable to open file");
    Q_FILE* pFile = q_fopen(Dir.File("l.info").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    q_fseek(pFile, 12, Q_SEEK_SET);
    ASSERT_TRUE(In.OpenFile(pFile));
    q_fclose(pFile);
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Lights");
    EXPECT_TRUE(In.SkipToNextHeader());
    EXPECT_FALSE(In.ReadHeader());
    EXPECT_EQ(In.GetErrorCount(), 1);
}

TEST(TextIn, ARepeatedCallWithOtherLettersDeliversNothing)
{
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ A : 2 ] { Pos:fff } 1 2 3 4 5 6"));
    ASSERT_TRUE(In.ReadHeader());
    char Text[16] = "Pos:fff";
    f32 v[3];
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.GetField(Text, &v[0], &v[1], &v[2]));
    ASSERT_TRUE(In.ReadFields());
    // The same buffer now asks for one float: three would overrun it.
    q_strcpy(Text, "Pos:f");
    f32 One[2] = {-1.0f, -1.0f};
    EXPECT_FALSE(In.GetField(Text, &One[0]));
    EXPECT_EQ(One[0], -1.0f);
    EXPECT_EQ(One[1], -1.0f);
}

TEST(TextIn, FilesLargerThanTheWindowReadThrough)
{
    // About 2.8 MB: tokens straddle the tokenizer's 1 MB window boundaries.
    dumkin_test::temp_dir Dir;
    const s32 Lines = 60000;
    {
        text_out Out;
        ASSERT_TRUE(Out.OpenFile(Dir.File("big.txt").c_str()));
        Out.AddHeader("Big", Lines);
        for (s32 i = 0; i < Lines; ++i)
        {
            Out.AddS32("Index", i);
            Out.AddString("Name", ("item " + std::to_string(i)).c_str());
            Out.AddF32("Half", static_cast<f32>(i) * 0.5f);
            Out.AddEndLine();
        }
        Out.CloseFile();
    }
    ASSERT_GT(dumkin_test::ReadFileBytes(Dir.File("big.txt")).size(), 2u * TOKENIZER_WINDOW);
    text_in In;
    ASSERT_TRUE(In.OpenFile(Dir.File("big.txt").c_str()));
    ASSERT_TRUE(In.ReadHeader());
    s32 Good = 0;
    for (s32 i = 0; i < Lines && In.ReadFields(); ++i)
    {
        s32 Index = -1;
        char Name[256];
        f32 Half = -1;
        if (In.GetS32("Index", Index) && In.GetString("Name", Name) && In.GetF32("Half", Half) && Index == i &&
            std::string(Name) == "item " + std::to_string(i) && Half == static_cast<f32>(i) * 0.5f)
            Good++;
    }
    EXPECT_EQ(Good, Lines);
    EXPECT_EQ(In.GetErrorCount(), 0);
}

// A number that is no 32-bit integer is never wrapped (a hexadecimal text
// keeps its last 32 bits, as the format defines, and is read): where an
// integer is asked (or an integer text is given for a float) the field is not
// delivered, the caller keeps its default and one line names the record,
// the field and the text; the record's other fields are read, and the
// fast and the general reading agree (each text as the record's first and
// as a later field, so both paths meet it).
TEST(TextIn, IntegersBeyondThirtyTwoBitsAreNotDelivered)
{
    struct row
    {
        const char* pText;
        const char* pLetter; // "d" or "f"
        bool bDelivered;
        f64 Value; // delivered
    } Rows[] = {
        {"2147483647", "d", true, 2147483647.0},
        {"-2147483648", "d", true, -2147483648.0},
        {"+2147483647", "d", true, 2147483647.0},
        {"0000000000002147483647", "d", true, 2147483647.0},
        {"2147483648", "d", false, 0},
        {"-2147483649", "d", false, 0},
        {"99999999999999999999", "d", false, 0}, // once 1661992959
        {"1e30", "d", false, 0},                 // once -2147483648
        {"-1e30", "d", false, 0},
        {"2147483520.5", "d", true, 2147483520.0},
        {"2147483648.0", "d", false, 0},
        {"2.9", "d", true, 2.0},
        {"0xFFFFFFFF", "d", true, -1.0},
        {"0x000000000000001F", "d", true, 31.0},
        {"0x100000000", "d", true, 0.0}, // hexadecimal wraps at 32 bits, as the format defines
        {"0x123456789", "d", true, 591751049.0},
        {"0x1FFFFFFFF", "f", true, -1.0},
        {"99999999999999999999", "f", false, 0},
        {"12345678901.5", "f", false, 0}, // its whole part wrapped
        {"-2147483648.0", "f", false, 0}, // read as +2147483648
        {"1e30", "f", true, 1e30},
        {"-2147483648", "f", true, -2147483648.0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pText) + " as " + r.pLetter);
        const std::string Text = std::string("[ N : 2 ] { A:") + r.pLetter + " B:d }\n" + r.pText + " 5\n7 " +
                                 (r.pLetter[0] == 'd' ? r.pText : "8") + "\n";
        text_in In;
        ASSERT_TRUE(textin_Open(In, Text));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        s32 D = 42, B = 42;
        f32 F = 42.0f;
        const bool bGot = r.pLetter[0] == 'd' ? In.GetS32("A", D) : In.GetF32("A", F);
        EXPECT_EQ(bGot, r.bDelivered);
        if (r.pLetter[0] == 'd')
            EXPECT_EQ(D, r.bDelivered ? static_cast<s32>(r.Value) : 42);
        else
            EXPECT_EQ(F, r.bDelivered ? static_cast<f32>(r.Value) : 42.0f);
        EXPECT_TRUE(In.GetS32("B", B));
        EXPECT_EQ(B, 5);
        EXPECT_EQ(In.GetErrorCount(), r.bDelivered ? 0 : 1);
        if (!r.bDelivered)
        {
            EXPECT_NE(std::string(In.GetLastError())
                          .find(std::string("Record 1: field A holds ") + r.pText + ", beyond the 32-bit integers"),
                      std::string::npos)
                << In.GetLastError();
        }
        if (r.pLetter[0] != 'd')
            continue;
        // The second record meets the text after another number.
        ASSERT_TRUE(In.ReadFields());
        B = 42;
        EXPECT_TRUE(In.GetS32("A", D));
        EXPECT_EQ(In.GetS32("B", B), r.bDelivered);
        EXPECT_EQ(B, r.bDelivered ? static_cast<s32>(r.Value) : 42);
    }
    // A record count beyond 32 bits is no count.
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ N : 99999999999 ] { A:d } 1\n"));
    EXPECT_FALSE(In.ReadHeader());
    EXPECT_NE(std::string(In.GetLastError()).find("record count 99999999999 beyond the 32-bit integers"),
              std::string::npos)
        << In.GetLastError();
}

// The messages name the file whole, however deep it lies, and a file handed
// over open is named as its opener says.
TEST(TextIn, MessagesNameTheWholeFile)
{
    dumkin_test::temp_dir Dir;
    std::string Folder = Dir.Path();
    for (int i = 0; i < 6; i++)
        Folder += "/a_rather_long_folder_name_" + std::to_string(i);
    std::filesystem::create_directories(Folder);
    const std::string Path = Folder + "/CreatureList.Info";
    const std::string Text = "[ N : 1 ] { A:d } \"x\"\n";
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
    ASSERT_GT(Path.size(), 200u);
    debug_capture Log;
    text_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    EXPECT_STREQ(In.GetFileName(), Path.c_str());
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_FALSE(In.ReadFields());
    EXPECT_TRUE(Log.Contains(Path + "(1): Expecting a INTEGER")) << Log.Get();
    Q_FILE* pFile = q_fopen(Path.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    ASSERT_TRUE(In.OpenFile(pFile, "AI/CreatureList.Info"));
    q_fclose(pFile);
    EXPECT_STREQ(In.GetFileName(), "AI/CreatureList.Info");
    // Past the kept length: the start, "..." and the end with the file's name.
    const std::string Deep = std::string(2000, 'd') + "/Deep.Info";
    In.CloseFile();
    EXPECT_FALSE(In.OpenFile(Deep.c_str()));
    const std::string Kept = In.GetFileName();
    EXPECT_LE(Kept.size(), static_cast<size_t>(TOKENIZER_MAX_NAME));
    EXPECT_EQ(Kept.compare(0, 10, "dddddddddd"), 0);
    EXPECT_NE(Kept.find("...d"), std::string::npos);
    EXPECT_EQ(Kept.compare(Kept.size() - 10, 10, "/Deep.Info"), 0);
}

// A number too large for a float is no finite number: its field is not
// delivered (the caller keeps its default), the other fields are, and one
// line names the file, the record and the field.
TEST(TextIn, NonFiniteNumbersAreNotDelivered)
{
    const char Text[] = "[ Goals : 2 ]\n"
                        " { Name:s PlayTime:f Pos:fff }\n"
                        "   \"wait\" 1e999 1 2 3\n"
                        "   \"walk\" 2.5 4 -1e400 6\n";
    text_in In;
    ASSERT_TRUE(textin_Open(In, Text));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    char Name[256];
    f32 PlayTime = 7.0f;
    vector3 Pos(0, 0, 0);
    EXPECT_TRUE(In.GetString("Name", Name));
    EXPECT_FALSE(In.GetF32("PlayTime", PlayTime));
    EXPECT_TRUE(In.GetVector3("Pos", Pos));
    EXPECT_EQ(PlayTime, 7.0f);
    EXPECT_EQ(Pos.z, 3.0f);
    EXPECT_NE(std::string(In.GetLastError()).find("Record 1: field PlayTime holds 1e999, not a finite number"),
              std::string::npos)
        << In.GetLastError();
    ASSERT_TRUE(In.ReadFields());
    Pos = vector3(9, 9, 9);
    EXPECT_TRUE(In.GetString("Name", Name));
    EXPECT_TRUE(In.GetF32("PlayTime", PlayTime));
    EXPECT_FALSE(In.GetVector3("Pos", Pos));
    EXPECT_EQ(PlayTime, 2.5f);
    EXPECT_EQ(Pos.x, 9.0f);
    EXPECT_NE(std::string(In.GetLastError()).find("Record 2: field Pos"), std::string::npos) << In.GetLastError();
    EXPECT_EQ(In.GetErrorCount(), 2);
}

// A GUID's text is its characters' four bits shifted in from the right, ':'
// skipped (a character up to '9' counts from '0', any other from 'A' - 10,
// modulo 16): the written form and every near miss of it read so.
TEST(TextIn, GuidTextsOfEveryShapeReadByTheRule)
{
    auto Rule = [](const std::string& Text) {
        u64 Value = 0;
        for (const char ch : Text)
        {
            const u8 c = static_cast<u8>(ch);
            if (c != ':')
                Value = (Value << 4) | static_cast<u64>((c <= '9' ? c - 48 : c - 55) & 0xF);
        }
        return Value;
    };
    const char* Texts[] = {
        "0012A4C3:00000001", "0012a4c3:0e8b1c07", "FFFFFFFF:FFFFFFFF", "ffffffff:ffffffff", "00000000:00000000",
        "GHIJKLMN:opqrstuv", "1234567:912345678", "123456789:1234567", "12345678:1234567:", ":1234567:12345678",
        "12345678::2345678", "1234:678:12345678", "12345678912345678", "\x80\xFF\x7E!@#$%:^&*_=+|~",
        "0000ABCD:00001234", "1:2", "", "ABC", "0012A4C3:000000010", "0012A4C3:0000000", "123456789ABCDEF0123",
    };
    for (const char* pText : Texts)
    {
        SCOPED_TRACE(pText);
        text_in In;
        ASSERT_TRUE(textin_Open(In, std::string("[ G : 2 ] { Id:g } \"") + pText + "\" \"" + pText + "\"\n"));
        ASSERT_TRUE(In.ReadHeader());
        for (s32 i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(In.ReadFields());
            u64 Id = 1;
            ASSERT_TRUE(In.GetGuid("Id", Id));
            EXPECT_EQ(Id, Rule(pText));
        }
    }
}

// GetString fills its buffer as q_strncpy does, whatever the buffer's size:
// the characters, zeros to its end, nothing beyond it.
TEST(TextIn, StringsFillTheirBuffersWithZerosToTheEnd)
{
    const s32 Sizes[] = {1, 2, 4, 5, 6, 255, 256, 257, 300};
    for (const s32 Size : Sizes)
    {
        SCOPED_TRACE(Size);
        text_in In;
        ASSERT_TRUE(textin_Open(In, "[ S : 2 ] { Name:s } \"abcd\" \"\""));
        ASSERT_TRUE(In.ReadHeader());
        for (const std::string& Want : {std::string("abcd"), std::string()})
        {
            ASSERT_TRUE(In.ReadFields());
            std::vector<char> Buffer(static_cast<size_t>(Size) + 8, 'x');
            ASSERT_TRUE(In.GetString("Name", Buffer.data(), Size));
            const size_t Kept = std::min(Want.size(), static_cast<size_t>(Size - 1));
            EXPECT_EQ(std::string(Buffer.data(), Kept), Want.substr(0, Kept));
            for (size_t i = Kept; i < static_cast<size_t>(Size); ++i)
                ASSERT_EQ(Buffer[i], 0) << i;
            for (size_t i = static_cast<size_t>(Size); i < Buffer.size(); ++i)
                ASSERT_EQ(Buffer[i], 'x') << i;
        }
    }
}

namespace
{
// A record's values as the tokenizer's own reading gives them, one Read() per
// letter from the token after the declaration's '}': the reference for what
// text_in stores. False at the first token of the wrong kind (the record's
// failure), after reading it.
struct textin_reference
{
    std::vector<f32> F;
    std::vector<s32> D;
    std::vector<std::string> S;
    u64 G = 0;
};

bool textin_ReferenceRecord(tokenizer& Tok, const std::string& Letters, textin_reference& Ref)
{
    Ref = textin_reference();
    for (const char Letter : Letters)
    {
        const s32 Type = Tok.Read();
        if (Letter == 'f' || Letter == 'd')
        {
            if (Type != TOKEN_NUMBER)
                return false;
            if (Letter == 'f')
                Ref.F.push_back(Tok.GetTokenFloat());
            // A number beyond the 32-bit integers is kept saturated (and not delivered).
            else if (Tok.GetTokenFlags() & TOKEN_FLAG_RANGE)
                Ref.D.push_back(Tok.GetTokenText()[0] == '-' ? std::numeric_limits<s32>::min()
                                                             : std::numeric_limits<s32>::max());
            else
                Ref.D.push_back(Tok.GetTokenInt());
            continue;
        }
        if (Type != TOKEN_STRING || (Tok.GetTokenFlags() & TOKEN_FLAG_UNTERMINATED))
            return false;
        const std::string Text = Tok.GetTokenText();
        if (Letter == 's')
            Ref.S.push_back(Text.substr(0, TEXTIN_MAX_STRING));
        else
        {
            Ref.G = 0;
            for (const char ch : Text)
            {
                const u8 c = static_cast<u8>(ch);
                if (c != ':')
                    Ref.G = (Ref.G << 4) | static_cast<u64>((c <= '9' ? c - 48 : c - 55) & 0xF);
            }
        }
    }
    return true;
}

u32 textin_Bits(f32 F)
{
    u32 u;
    std::memcpy(&u, &F, sizeof(u));
    return u;
}

// Reads the declaration and records of Text (one field A of the letters,
// Records records) through text_in and, token by token, through a tokenizer,
// and compares values, results and lines record by record; then the header
// after the records must be "After" for both.
void textin_CompareWithTokens(text_in& In, tokenizer& Tok, const std::string& Letters, s32 Records)
{
    ASSERT_TRUE(In.ReadHeader());
    while (!(Tok.Read() == TOKEN_DELIMITER && Tok.GetTokenDelimiter() == '}'))
        ASSERT_FALSE(Tok.IsEOF());
    for (s32 r = 0; r < Records; ++r)
    {
        SCOPED_TRACE(r);
        textin_reference Ref;
        const bool bRef = textin_ReferenceRecord(Tok, Letters, Ref);
        ASSERT_EQ(In.ReadFields(), bRef);
        EXPECT_EQ(In.GetLine(), Tok.GetLine());
        if (!bRef)
            break;
        s32 nF = 0, nD = 0, nS = 0;
        for (size_t l = 0; l < Letters.size(); ++l)
        {
            SCOPED_TRACE(l);
            switch (Letters[l])
            {
            case 'f': EXPECT_EQ(textin_Bits(In.GetRecordF32(0, nF)), textin_Bits(Ref.F[static_cast<size_t>(nF)])); nF++; break;
            case 'd': EXPECT_EQ(In.GetRecordS32(0, nD), Ref.D[static_cast<size_t>(nD)]); nD++; break;
            case 's': EXPECT_EQ(std::string(In.GetRecordString(0, nS)), Ref.S[static_cast<size_t>(nS)]); nS++; break;
            default: EXPECT_EQ(In.GetRecordGuid(0), Ref.G); break;
            }
        }
    }
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "After");
    while (!(Tok.Read() == TOKEN_DELIMITER && Tok.GetTokenDelimiter() == '['))
        ASSERT_FALSE(Tok.IsEOF());
    Tok.Read(4); // "After", ']', '{', '}'
    EXPECT_EQ(In.GetLine(), Tok.GetLine());
}

// Value tokens of every form, and what may come between them: the usual
// ones, which records are read in one pass over, and every near miss of
// them, which are read token by token.
struct textin_record_case
{
    const char* pLetters;
    std::string Record;
};

std::vector<textin_record_case> textin_RecordCases()
{
    return {
        {"fffdsg", "0.000000 -0.000000 100.250000 0 \"object_00000\" \"0012A4C3:00000000\""},
        {"ffff", "1 +2 -3. 12345678.12345678"},
        {"fff", "123456789.5 1.123456789 -0.000000001"},
        {"ff", "1e5 2E-3"},
        {"ff", "1.#INF -1.#QNAN"},
        {"ff", "99999999999999999999999999999999999999999.0 1.0000000000000000000000000000000000000001"},
        {"ff", "5-3 7"},
        {"ff", "1.5// comment\n2.5"},
        {"ff", "1.5/* a\nb */2.5"},
        {"f", "// one\n// two\n\n  //\n3.5"},
        {"ff", "/ 1 2"},
        {"ff", ".5 1"},
        {"fd", "1..5 2"},
        {"dd", "0x1F 12"},
        {"dddd", "4294967296 -2147483649 1.9 -1.9"},
        {"ddd", "- + --3"},
        {"d", "\r\n\t\x01\xA0\xFF 42"},
        {"s", "\"\""},
        {"s", "\"a\nb\n\""},
        {"s", "\"" + std::string(31, 'x') + "\""},
        {"s", "\"" + std::string(32, 'x') + "\""},
        {"s", "\"" + std::string(33, 'x') + "\""},
        {"s", "\"" + std::string(255, 'x') + "\""},
        {"s", "\"" + std::string(256, 'x') + "\""},
        {"s", "\"" + std::string(1100, 'x') + "\""},
        {"s", "\"// not a comment\""},
        {"ss", "\"a\"\"b\""},
        {"g", "\"0000ABCD:00001234\""},
        {"g", "\"0000abcd:0000123Z\""},
        {"g", "\"\""},
        {"g", "\"" + std::string(40, '7') + "\""},
        {"gf", "\"1:2\" 3"},
        {"f", "\"text\""},
        {"s", "12"},
        {"d", "word"},
        {"f", ","},
        {"g", "5"},
        {"fs", "1 word"},
    };
}
} // namespace

// Whichever way a record is read, its values, its result and the line after
// it are those of the tokenizer's own reading of its tokens.
TEST(TextIn, RecordsReadAsTheTokenizerReadsTheirTokens)
{
    for (const textin_record_case& Case : textin_RecordCases())
    {
        SCOPED_TRACE(Case.Record.substr(0, 60));
        const std::string Text = std::string("[ T : 2 ] { A:") + Case.pLetters + " }\n   " + Case.Record + "\n   " +
                                 Case.Record + "\n[ After ]\n{ }\n";
        text_in In;
        ASSERT_TRUE(textin_Open(In, Text));
        tokenizer Tok;
        Tok.SetDelimiters(":,[]{}()<>");
        ASSERT_TRUE(Tok.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
        textin_CompareWithTokens(In, Tok, Case.pLetters, 2);
    }
    // A record that ends the data: its last token ends with it.
    for (const char* pText : {"[ T ] { A:f } 7", "[ T ] { A:d } -12", "[ T ] { A:s } \"x\"", "[ T ] { A:f } 7 "})
    {
        SCOPED_TRACE(pText);
        text_in In;
        ASSERT_TRUE(textin_Open(In, pText));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        EXPECT_EQ(In.GetErrorCount(), 0);
    }
}

// A file read through the window: records that lie across the window's end
// at every offset near it read as the tokenizer reads their tokens there.
TEST(TextIn, RecordsAcrossTheWindowsEndReadAsTheirTokens)
{
    dumkin_test::temp_dir Dir;
    const std::string Letters = "sffdg";
    const std::string Record = "\"object_00001\" 0.500000 -1.000000 7 \"0012A4C3:00000001\"";
    const std::string Head = "[ T : 3 ] { A:" + Letters + " }\n";
    for (s32 Offset = -static_cast<s32>(Record.size()) - 2; Offset <= 2; ++Offset)
    {
        SCOPED_TRACE(Offset);
        // Blank lines before the second record put its start Offset bytes
        // before the window's end.
        std::string Text = Head + Record + "\n";
        Text += std::string(static_cast<size_t>(TOKENIZER_WINDOW + Offset) - Text.size(), '\n');
        Text += Record + "\n" + Record + "\n[ After ]\n{ }\n";
        const std::string Path = Dir.File("w.txt");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
        text_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        tokenizer Tok;
        Tok.SetDelimiters(":,[]{}()<>");
        ASSERT_TRUE(Tok.OpenFile(Path.c_str()));
        textin_CompareWithTokens(In, Tok, Letters, 3);
        EXPECT_EQ(In.GetErrorCount(), 0);
    }
}

// A later record's typed call is answered the same for a literal name and
// the same name in a buffer, and refused the same for a name that is not the
// declared one byte for byte (other cases go the checked way, which takes
// the declared name in any case).
TEST(TextIn, LaterCallsAnswerLiteralAndBufferNamesAlike)
{
    struct textin_name_case
    {
        const char* pName;
        bool bFound;
    };
    const textin_name_case Cases[] = {
        {"Kind", true}, {"KIND", true}, {"kind", true}, {"Kin", false},
        {"Kinds", false}, {"Kind:d", false}, {"", false}, {"Kind ", false},
    };
    for (const textin_name_case& Case : Cases)
    {
        SCOPED_TRACE(Case.pName);
        text_in In;
        ASSERT_TRUE(textin_Open(In, "[ T : 3 ] { Name:s Kind:d } \"a\" 1 \"b\" 2 \"c\" 3"));
        ASSERT_TRUE(In.ReadHeader());
        for (s32 r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(r);
            ASSERT_TRUE(In.ReadFields());
            char Name[256];
            ASSERT_TRUE(In.GetString("Name", Name));
            EXPECT_STREQ(Name, std::string(1, static_cast<char>('a' + r)).c_str());
            const std::string Buffer = Case.pName;
            s32 Kind = -1;
            EXPECT_EQ(In.GetS32(Buffer.c_str(), Kind), Case.bFound);
            EXPECT_EQ(Kind, Case.bFound ? r + 1 : -1);
        }
    }
    // The literal forms of the same names.
    text_in In;
    ASSERT_TRUE(textin_Open(In, "[ T : 3 ] { Name:s Kind:d } \"a\" 1 \"b\" 2 \"c\" 3"));
    ASSERT_TRUE(In.ReadHeader());
    for (s32 r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_TRUE(In.ReadFields());
        char Name[256];
        s32 Kind = -1;
        EXPECT_FALSE(In.GetS32("Kin", Kind));
        EXPECT_FALSE(In.GetS32("Kinds", Kind));
        EXPECT_EQ(Kind, -1);
        ASSERT_TRUE(In.GetString("Name", Name));
        ASSERT_TRUE(In.GetS32("Kind", Kind));
        EXPECT_EQ(Kind, r + 1);
    }
}

// GetString's masked short copy and the copy of a longer string fill the
// usual buffer alike: the characters, then zeros to its end, nothing beyond.
TEST(TextIn, StringsOfEveryShortLengthFillTheUsualBuffer)
{
    const s32 Lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 64, 254, 255, 300};
    for (const s32 Length : Lengths)
    {
        SCOPED_TRACE(Length);
        const std::string Text(static_cast<size_t>(Length), 'q');
        text_in In;
        ASSERT_TRUE(textin_Open(In, "[ S : 3 ] { Name:s } \"" + Text + "\" \"" + Text + "\" \"" + Text + "\""));
        ASSERT_TRUE(In.ReadHeader());
        for (s32 r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(r);
            ASSERT_TRUE(In.ReadFields());
            std::vector<char> Buffer(TEXTIN_MAX_STRING + 1 + 8, 'x');
            ASSERT_TRUE(In.GetString("Name", Buffer.data()));
            const size_t Kept = std::min(static_cast<size_t>(Length), static_cast<size_t>(TEXTIN_MAX_STRING));
            EXPECT_EQ(std::string(Buffer.data(), Kept), Text.substr(0, Kept));
            for (size_t i = Kept; i < TEXTIN_MAX_STRING + 1; ++i)
                ASSERT_EQ(Buffer[i], 0) << i;
            for (size_t i = TEXTIN_MAX_STRING + 1; i < Buffer.size(); ++i)
                ASSERT_EQ(Buffer[i], 'x') << i;
            EXPECT_EQ(In.WasLastStringCut(), Length > TEXTIN_MAX_STRING);
        }
    }
}

// Records put together from the pieces of the table above's kinds (tokens of
// each form, blanks, line feeds and comments between them), fixed by a seed:
// each reads as the tokenizer reads its tokens.
TEST(TextIn, MixedRecordsReadAsTheTokenizerReadsTheirTokens)
{
    const char* Numbers[] = {"0", "-0.000000", "100.250000", "7", "-12", "+3", "123456789", "1.123456789",
                             "12345678.12345678", "1e5", "0x10", "1.#INF", "-", "5-3", "99999999999", "0.5"};
    const char* Strings[] = {"\"\"", "\"object_00001\"", "\"0012A4C3:00000001\"", "\"a\nb\"", "\"1:2\"",
                             "\"// x\"", "\"0000abcd:0000123Z\""};
    const char* Between[] = {" ", "   ", "\n   ", "\t", "\r\n", "// c\n", "/* c\n */", " // a\n// b\n  "};
    u32 Seed = 12345;
    auto Next = [&Seed](u32 n) {
        Seed = Seed * 1664525u + 1013904223u;
        return (Seed >> 8) % n;
    };
    for (s32 Case = 0; Case < 400; ++Case)
    {
        SCOPED_TRACE(Case);
        std::string Letters, Record;
        const u32 nLetters = 1 + Next(8);
        s32 nStrings = 0, nGuids = 0;
        for (u32 l = 0; l < nLetters; ++l)
        {
            // Within a field's limits of strings and GUIDs.
            char Letter = "fdsg"[Next(4)];
            if ((Letter == 's' && nStrings == TEXTIN_MAX_STRINGS) || (Letter == 'g' && nGuids == TEXTIN_MAX_GUIDS))
                Letter = 'f';
            nStrings += Letter == 's';
            nGuids += Letter == 'g';
            Letters += Letter;
            Record += Between[Next(std::size(Between))];
            // Mostly a token of the letter's kind, now and then another.
            const bool bNumber = (Letter == 'f' || Letter == 'd') == (Next(16) != 0);
            Record += bNumber ? Numbers[Next(std::size(Numbers))] : Strings[Next(std::size(Strings))];
        }
        const std::string Text =
            "[ T : 2 ] { A:" + Letters + " }\n" + Record + "\n" + Record + Between[Next(std::size(Between))] + "\n[ After ]\n{ }\n";
        text_in In;
        ASSERT_TRUE(textin_Open(In, Text));
        tokenizer Tok;
        Tok.SetDelimiters(":,[]{}()<>");
        ASSERT_TRUE(Tok.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
        textin_CompareWithTokens(In, Tok, Letters, 2);
    }
}
