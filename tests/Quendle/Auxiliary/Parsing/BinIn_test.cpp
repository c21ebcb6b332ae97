#include "Quendle/Auxiliary/Parsing/BinIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_math.h"
#include "q_quaternion.h"
#include "q_vector.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "test_support.h"
#include "tool_fields.h"

namespace
{
void binin_PutWord(std::vector<unsigned char>& Out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

u32 binin_WordAt(const std::vector<unsigned char>& Bytes, size_t At)
{
    return static_cast<u32>(Bytes[At]) | (static_cast<u32>(Bytes[At + 1]) << 8) |
           (static_cast<u32>(Bytes[At + 2]) << 16) | (static_cast<u32>(Bytes[At + 3]) << 24);
}

// Writes a file with bin_out and returns its path.
std::string binin_Write(const dumkin_test::temp_dir& Dir, const char* pName, const std::function<void(bin_out&)>& Fill,
                        const char* pSwappedName = nullptr)
{
    bin_out Out;
    std::string Path = Dir.File(pName);
    std::string Swapped = pSwappedName ? Dir.File(pSwappedName) : std::string();
    EXPECT_TRUE(Out.OpenFile(Path.c_str(), pSwappedName ? Swapped.c_str() : nullptr));
    Fill(Out);
    Out.Close();
    return Path;
}

// A field file written byte by byte: one header "H" over the records, each
// a list of fields (text, data bytes), the texts in a string table after the
// header's name in order of first use.
struct binin_raw_field
{
    std::string Text;
    std::vector<unsigned char> Data;
};
using binin_raw_record = std::vector<binin_raw_field>;

std::vector<unsigned char> binin_Raw(const std::vector<binin_raw_record>& Records)
{
    std::vector<std::string> Strings = {"H"};
    auto Index = [&Strings](const std::string& Text) {
        auto At = std::find(Strings.begin(), Strings.end(), Text);
        if (At == Strings.end())
            At = Strings.insert(Strings.end(), Text);
        return static_cast<u32>(At - Strings.begin());
    };
    std::vector<unsigned char> Body;
    for (const binin_raw_record& R : Records)
    {
        u32 Size = 0;
        for (const binin_raw_field& F : R)
            Size += 8 + static_cast<u32>(F.Data.size());
        binin_PutWord(Body, Size);
        binin_PutWord(Body, 0);
        for (const binin_raw_field& F : R)
        {
            binin_PutWord(Body, Index(F.Text));
            binin_PutWord(Body, static_cast<u32>(F.Data.size()));
            Body.insert(Body.end(), F.Data.begin(), F.Data.end());
        }
    }
    std::vector<unsigned char> Block;
    for (const std::string& t : Strings)
        Block.insert(Block.end(), t.c_str(), t.c_str() + t.size() + 1);
    std::vector<unsigned char> Out;
    binin_PutWord(Out, BINFIELD_MAGIC);
    binin_PutWord(Out, 0);
    binin_PutWord(Out, static_cast<u32>(Strings.size()));
    binin_PutWord(Out, static_cast<u32>(Block.size()));
    Out.insert(Out.end(), Block.begin(), Block.end());
    binin_PutWord(Out, 0); // header name: "H"
    binin_PutWord(Out, static_cast<u32>(Records.size()));
    binin_PutWord(Out, 0); // the last header
    binin_PutWord(Out, 0);
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

std::vector<unsigned char> binin_Words(std::initializer_list<u32> Words)
{
    std::vector<unsigned char> Out;
    for (u32 w : Words)
        binin_PutWord(Out, w);
    return Out;
}

void binin_TwoObjects(bin_out& Out)
{
    Out.AddHeader("Objects", 2);
    Out.AddS32("Kind", 7);
    Out.AddString("Name", "first");
    Out.AddEndLine();
    Out.AddS32("kind", 8); // same text in another case: one string table entry
    Out.AddString("Name", "second");
    Out.AddEndLine();
    Out.AddHeader("Layer", 1);
    Out.AddString("Name", "main");
    Out.AddEndLine();
}
} // namespace

TEST(BinOut, LaysOutASmallFile)
{
    dumkin_test::temp_dir Dir;
    std::string Path = binin_Write(Dir, "a.bin", [](bin_out& Out) {
        Out.AddHeader("Obj", 1);
        Out.AddS32("N", 5);
        Out.AddEndLine();
    });
    std::vector<unsigned char> Expected;
    binin_PutWord(Expected, 666);
    binin_PutWord(Expected, 0);
    binin_PutWord(Expected, 2); // strings
    binin_PutWord(Expected, 8); // "Obj" and "N:d" with their zeros
    for (char c : std::string("Obj\0N:d\0", 8))
        Expected.push_back(static_cast<unsigned char>(c));
    for (u32 w : {0u, 1u, 0u, 0u})       // header: name, value, next, reserved
        binin_PutWord(Expected, w);
    for (u32 w : {12u, 0u, 1u, 4u, 5u}) // record: size, reserved; field: text, size, data
        binin_PutWord(Expected, w);
    for (u32 w : {0u, 0u})              // the empty record that ends the block
        binin_PutWord(Expected, w);
    EXPECT_EQ(dumkin_test::ReadFileBytes(Path), Expected);
}

TEST(BinOut, StringsArePaddedToMultiplesOf32)
{
    struct row
    {
        size_t Length;
        u32 Size;
    };
    const row Rows[] = {{0, 32}, {27, 32}, {28, 64}, {59, 64}, {60, 96}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Length);
        dumkin_test::temp_dir Dir;
        std::string Text(r.Length, 'q');
        std::string Path = binin_Write(Dir, "s.bin", [&](bin_out& Out) {
            Out.AddHeader("H", 1);
            Out.AddString("S", Text.c_str());
            Out.AddEndLine();
        });
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        EXPECT_EQ(In.GetFieldSize(0), static_cast<s32>(r.Size));
        char Back[128];
        ASSERT_TRUE(In.GetString("S", Back, sizeof(Back)));
        EXPECT_EQ(std::string(Back), Text);
    }
}

TEST(BinIn, ReadsWhatTheWriterWrote)
{
    dumkin_test::temp_dir Dir;
    vector3 Pos(1.5f, -2.0f, 3.25f);
    radian3 Rot;
    Rot.Pitch = 0.5f;
    Rot.Yaw = -0.25f;
    Rot.Roll = 0.0f;
    bbox Box;
    Box.Min = vector3(-1, -2, -3);
    Box.Max = vector3(4, 5, 6);
    quaternion Q(0.0f, 0.6f, 0.0f, 0.8f);
    std::string Path = binin_Write(Dir, "t.bin", [&](bin_out& Out) {
        Out.AddHeader("Things", 1);
        Out.AddVector3("Pos", Pos);
        Out.AddRadian3("Rot", Rot);
        Out.AddBBox("Box", Box);
        Out.AddQuaternion("Q", Q);
        Out.AddColor("Col", qcolor(10, 20, 30, 40));
        Out.AddF32("F", 0.125f);
        Out.AddBool("B", 1);
        Out.AddGuid("Id", 0x0000001100000022ull);
        Out.AddField("Mixed:dsf", -4, "mid", 2.5);
        Out.AddEndLine();
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Things");
    EXPECT_EQ(In.GetHeaderValue(), 1);
    ASSERT_TRUE(In.ReadFields());
    vector3 P2;
    radian3 R2;
    bbox B2;
    quaternion Q2;
    qcolor C2(0u);
    f32 F = 0;
    qbool B = 0;
    u64 Id = 0;
    ASSERT_TRUE(In.GetVector3("Pos", P2));
    ASSERT_TRUE(In.GetRadian3("Rot", R2));
    ASSERT_TRUE(In.GetBBox("Box", B2));
    ASSERT_TRUE(In.GetQuaternion("Q", Q2));
    ASSERT_TRUE(In.GetColor("Col", C2));
    ASSERT_TRUE(In.GetF32("F", F));
    ASSERT_TRUE(In.GetBool("B", B));
    ASSERT_TRUE(In.GetGuid("Id", Id));
    EXPECT_EQ(P2.x, Pos.x);
    EXPECT_EQ(P2.z, Pos.z);
    EXPECT_NEAR(R2.Pitch, Rot.Pitch, 1e-6f);
    EXPECT_NEAR(R2.Yaw, Rot.Yaw, 1e-6f);
    EXPECT_EQ(B2.Max.z, 6.0f);
    EXPECT_EQ(B2.Min.y, -2.0f);
    EXPECT_EQ(Q2.y, 0.6f);
    EXPECT_EQ(C2.R, 10);
    EXPECT_EQ(C2.G, 20);
    EXPECT_EQ(C2.B, 30);
    EXPECT_EQ(C2.A, 40);
    EXPECT_EQ(F, 0.125f);
    EXPECT_EQ(B, 1);
    EXPECT_EQ(Id, 0x0000001100000022ull); // high word 0x11 stored first
    u32 Words[2];
    ASSERT_TRUE(In.GetField("Id:g", Words));
    EXPECT_EQ(Words[0], 0x22u);
    EXPECT_EQ(Words[1], 0x11u);
    s32 D = 0;
    char S[BININ_STRING_SIZE];
    f32 F2 = 0;
    ASSERT_TRUE(In.GetField("Mixed:dsf", &D, S, &F2));
    EXPECT_EQ(D, -4);
    EXPECT_STREQ(S, "mid");
    EXPECT_EQ(F2, 2.5f);
    // Asking for more than the field holds delivers nothing.
    D = 99;
    EXPECT_FALSE(In.GetField("F:dd", &D, &D));
    EXPECT_EQ(D, 99);
    EXPECT_FALSE(In.GetField("Pos", &F));
    EXPECT_FALSE(In.ReadHeader());
}

TEST(BinIn, FindsFieldsByNameInAnyCase)
{
    struct row
    {
        const char* pStored;
        const char* pRequest;
        bool bFound;
    };
    const row Rows[] = {
        {"Position:fff", "Position", true},  {"Position:fff", "position:fff", true},
        {"Position:fff", "POSITION:FFF", true}, {"Position:fff", "Pos", false},
        {"Position:fff", "PositionX", false}, {"Pos:f", "Position:fff", false},
        {"Position:fff", "Position:ddd", true}, {"Position:fff", "posITION", true},
        {"Position:fff", "Positio", false},     {"Position:fff", "", false},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pStored) + " / " + r.pRequest);
        dumkin_test::temp_dir Dir;
        std::string Path = binin_Write(Dir, "f.bin", [&](bin_out& Out) {
            Out.AddHeader("H", 1);
            Out.AddS32("Other", 1);
            Out.AddField(r.pStored, 1.0, 2.0, 3.0);
            Out.AddEndLine();
        });
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        EXPECT_EQ(In.FindField(r.pRequest), r.bFound);
    }
}

// A record may hold a name twice: a lookup searches on from the field after
// the current one and wraps round, and right after ReadFields the first field
// is compared last.
TEST(BinIn, ARepeatedNameIsFoundFromTheFieldAfterTheCurrentOne)
{
    dumkin_test::temp_dir Dir;
    std::string Path = binin_Write(Dir, "twice.bin", [&](bin_out& Out) {
        Out.AddHeader("H", 2);
        for (s32 r = 0; r < 2; r++)
        {
            Out.AddS32("A", 1);
            Out.AddS32("B", 2);
            Out.AddS32("A", 3);
            Out.AddS32("C", 4);
            Out.AddEndLine();
        }
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    for (s32 r = 0; r < 2; r++)
    {
        SCOPED_TRACE(r);
        ASSERT_TRUE(In.ReadFields());
        const struct
        {
            const char* pName;
            s32 Want;
        } Calls[] = {{"A", 3}, {"a", 1}, {"B", 2}, {"C", 4}, {"A", 1}, {"A", 3}};
        for (const auto& c : Calls)
        {
            s32 Got = -1;
            EXPECT_TRUE(In.GetS32(c.pName, Got));
            EXPECT_EQ(Got, c.Want) << c.pName;
        }
        EXPECT_FALSE(In.FindField("D"));
    }
}

// Lookups in any order, over records that share a layout, change it, or
// keep their size while their fields change (order, or the sizes of two
// strings), agree with the cyclic search written out plainly: from the field
// after the current one round to the current one, names compared without
// regard to case, the current field moving only on a match, the first field
// current right after ReadFields.
TEST(BinIn, LookupsInAnyOrderFollowTheCyclicSearch)
{
    struct field
    {
        std::string Name;
        bool bString;
        s32 Pad; // extra characters of a string value (its stored size)
    };
    using layout = std::vector<field>;
    const std::vector<layout> Layouts = {
        {{"Name", true, 0}, {"Position", false, 0}, {"Kind", false, 0}, {"Guid", false, 0}},
        {{"A", false, 0}, {"B", false, 0}, {"a", false, 0}, {"C", false, 0}},
        {{"B", false, 0}, {"A", false, 0}, {"a", false, 0}, {"C", false, 0}}, // the size of the one before
        {{"Kind", false, 0}},
        {{"Name", true, 0}, {"Other", true, 40}},
        {{"Name", true, 40}, {"Other", true, 0}}, // the same texts and record size, other field sizes
        {{"X", false, 0}, {"X", false, 0}, {"x", false, 0}},
    };
    // Records: runs of one layout, so that the later records of a run keep
    // the field table, then the next layout.
    std::vector<s32> Records;
    for (s32 Run = 0; Run < 3; ++Run)
        for (size_t l = 0; l < Layouts.size(); ++l)
            for (s32 k = 0; k < 1 + (Run + static_cast<s32>(l)) % 3; ++k)
                Records.push_back(static_cast<s32>(l));
    // Record r's field f holds 1000 r + f (the number, or its text).
    auto Value = [](size_t r, size_t f) { return static_cast<s32>(1000 * r + f); };
    auto Text = [](s32 v, s32 Pad) { return std::to_string(v) + std::string(static_cast<size_t>(Pad), '.'); };
    dumkin_test::temp_dir Dir;
    const std::string Path = binin_Write(Dir, "orders.bin", [&](bin_out& Out) {
        Out.AddHeader("Records", static_cast<s32>(Records.size()));
        for (size_t r = 0; r < Records.size(); ++r)
        {
            const layout& L = Layouts[static_cast<size_t>(Records[r])];
            for (size_t f = 0; f < L.size(); ++f)
            {
                if (L[f].bString)
                    Out.AddString(L[f].Name.c_str(), Text(Value(r, f), L[f].Pad).c_str());
                else
                    Out.AddS32(L[f].Name.c_str(), Value(r, f));
            }
            Out.AddEndLine();
        }
    });

    const char* Requests[] = {"Name", "Position", "Kind", "Guid", "A", "a:d", "B", "C", "b:dd", "Other",
                              "X", "x", "Missing", "NAME:s", "Pos", ""};
    const size_t nRequests = sizeof(Requests) / sizeof(Requests[0]);
    unsigned Seed = 12345;
    auto Next = [&Seed]() {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) & 0x7FFF;
    };
    auto SameName = [](const std::string& Stored, const char* pRequest) {
        std::string Request(pRequest);
        Request = Request.substr(0, Request.find(':'));
        if (Request.size() != Stored.size())
            return false;
        for (size_t i = 0; i < Stored.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(Stored[i])) != std::toupper(static_cast<unsigned char>(Request[i])))
                return false;
        return true;
    };

    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    s32 Checked = 0;
    for (size_t r = 0; r < Records.size(); ++r)
    {
        SCOPED_TRACE(r);
        const layout& L = Layouts[static_cast<size_t>(Records[r])];
        ASSERT_TRUE(In.ReadFields());
        ASSERT_EQ(In.GetFieldCount(), static_cast<s32>(L.size()));
        size_t Cur = 0;
        // In stored order first (the usual caller), then at random.
        std::vector<const char*> Asked;
        for (const field& F : L)
            Asked.push_back(F.Name.c_str());
        for (s32 i = 0; i < 12; ++i)
            Asked.push_back(Requests[Next() % nRequests]);
        for (const char* pRequest : Asked)
        {
            s32 Want = -1;
            for (size_t Step = 1; Step <= L.size(); ++Step)
            {
                const size_t f = (Cur + Step) % L.size();
                if (SameName(L[f].Name, pRequest))
                {
                    Want = static_cast<s32>(f);
                    break;
                }
            }
            if (Want >= 0)
                Cur = static_cast<size_t>(Want);
            s32 Number = -1;
            char String[128] = "";
            bool bFound;
            if (Want >= 0 && L[static_cast<size_t>(Want)].bString)
                bFound = In.GetString(pRequest, String, sizeof(String));
            else
                bFound = In.GetS32(pRequest, Number);
            EXPECT_EQ(bFound, Want >= 0) << pRequest;
            if (Want >= 0 && L[static_cast<size_t>(Want)].bString)
            {
                EXPECT_EQ(std::string(String), Text(Value(r, static_cast<size_t>(Want)), L[static_cast<size_t>(Want)].Pad))
                    << pRequest;
            }
            else if (Want >= 0)
            {
                EXPECT_EQ(Number, Value(r, static_cast<size_t>(Want))) << pRequest;
            }
            Checked++;
        }
    }
    EXPECT_GT(Checked, 500);
}

// Two records of one size and first field text whose first fields differ in
// size: the second record's bytes where the first one's next field header
// stood happen to repeat that header (text index and size), yet the second
// record is read by its own headers.
TEST(BinIn, ARecordIsReadByItsOwnFieldSizes)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = binin_Write(Dir, "sizes.bin", [](bin_out& Out) {
        Out.AddHeader("H", 2);
        // 8 + 64 (a string of 30 characters) + 8 + 4 bytes.
        Out.AddString("S1", std::string(30, 's').c_str());
        Out.AddS32("T", 7);
        Out.AddEndLine();
        // 8 + 32 + 8 + 36 bytes; at offset 72 the words 2 and 4, the text
        // index and size of T:d above.
        Out.AddString("S1", "short");
        Out.AddField("W:ddddddddd", 10, 11, 12, 13, 14, 15, 2, 4, 99);
        Out.AddEndLine();
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_STREQ(In.GetTableString(2), "T:d");
    ASSERT_TRUE(In.ReadHeader());
    s32 T = -1;
    ASSERT_TRUE(In.ReadFields());
    EXPECT_TRUE(In.GetS32("T", T));
    EXPECT_EQ(T, 7);
    ASSERT_TRUE(In.ReadFields());
    EXPECT_EQ(In.GetFieldCount(), 2);
    EXPECT_FALSE(In.GetS32("T", T));
    char S[64];
    EXPECT_TRUE(In.GetString("S1", S, sizeof(S)));
    EXPECT_STREQ(S, "short");
}

TEST(BinIn, SubHeadersInTheMiddleOfRecords)
{
    dumkin_test::temp_dir Dir;
    std::string Path = binin_Write(Dir, "sub.bin", [](bin_out& Out) {
        Out.AddHeader("Outer", 2);
        Out.AddS32("Index", 0);
        Out.AddEndLine();
        Out.AddHeader("Inner", 1);
        Out.AddS32("Inner", 100);
        Out.AddEndLine();
        Out.AddS32("Index", 1);
        Out.AddEndLine();
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Outer");
    EXPECT_FALSE(In.IsAtHeader()); // its first record is next
    s32 Value = -1;
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.GetS32("Index", Value));
    EXPECT_EQ(Value, 0);
    // The sub-list's header comes next (after the empty record closing the
    // record's block); asking moves nothing.
    EXPECT_TRUE(In.IsAtHeader());
    EXPECT_TRUE(In.IsAtHeader());
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Inner");
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.GetS32("Inner", Value));
    EXPECT_EQ(Value, 100);
    EXPECT_FALSE(In.IsAtHeader()); // the outer list's next record is
    ASSERT_TRUE(In.ReadFields()); // the record after the sub-list's records
    ASSERT_TRUE(In.GetS32("Index", Value));
    EXPECT_EQ(Value, 1);
    ASSERT_TRUE(In.ReadFields()); // the empty record closing the block
    EXPECT_FALSE(In.GetS32("Index", Value));
    EXPECT_FALSE(In.ReadHeader());
}

TEST(BinIn, SwappedCopyIsReversedWordByWordAndRefused)
{
    dumkin_test::temp_dir Dir;
    std::string Native = binin_Write(Dir, "n.bin", binin_TwoObjects, "s.bin");
    std::vector<unsigned char> N = dumkin_test::ReadFileBytes(Native);
    std::vector<unsigned char> S = dumkin_test::ReadFileBytes(Dir.File("s.bin"));
    ASSERT_EQ(N.size(), S.size());
    EXPECT_EQ(binin_WordAt(S, 0), 0x9A020000u);
    // The first header follows the string table; its next-header offset is
    // the same number byte-reversed.
    size_t First = 16 + binin_WordAt(N, 12);
    u32 Next = binin_WordAt(N, First + 8);
    EXPECT_NE(Next, 0u);
    EXPECT_EQ(binin_WordAt(S, First + 8), ((Next & 0xFF) << 24) | ((Next & 0xFF00) << 8) | ((Next >> 8) & 0xFF00) | (Next >> 24));
    bin_in In;
    EXPECT_FALSE(In.OpenFile(Dir.File("s.bin").c_str()));
    EXPECT_TRUE(In.OpenFile(Native.c_str()));

    // Both copies hold the same model.
    tool_fields_file FN, FS;
    std::string Error;
    ASSERT_TRUE(tool_FieldsParse(N.data(), N.size(), FN, Error)) << Error;
    ASSERT_TRUE(tool_FieldsParse(S.data(), S.size(), FS, Error)) << Error;
    EXPECT_TRUE(FS.bSwapped);
    FS.bSwapped = false;
    EXPECT_EQ(tool_FieldsToJson(FN), tool_FieldsToJson(FS));
    EXPECT_EQ(tool_FieldsBuild(FN, true), S);
}

TEST(BinIn, RefusesFilesThatBreakTheLayout)
{
    dumkin_test::temp_dir Dir;
    std::vector<unsigned char> Good = dumkin_test::ReadFileBytes(binin_Write(Dir, "g.bin", binin_TwoObjects));
    const size_t First = 16 + binin_WordAt(Good, 12);
    const size_t Record = First + 16;
    struct row
    {
        const char* pName;
        std::function<void(std::vector<unsigned char>&)> Break;
        bool bOpens;   // OpenFile accepts it
        int Headers;   // headers ReadHeader accepts
        int Records;   // records ReadFields accepts in the first header (a bad one is skipped by its size)
    };
    auto Set = [](std::vector<unsigned char>& b, size_t At, u32 v) {
        for (int i = 0; i < 4; ++i)
            b[At + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    const row Rows[] = {
        {"intact", [](std::vector<unsigned char>&) {}, true, 2, 3},
        {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, false, 0, 0},
        {"short", [](std::vector<unsigned char>& b) { b.resize(10); }, false, 0, 0},
        {"reserved word", [&](std::vector<unsigned char>& b) { Set(b, 4, 1); }, false, 0, 0},
        {"string count", [&](std::vector<unsigned char>& b) { Set(b, 8, 1000); }, false, 0, 0},
        {"string bytes", [&](std::vector<unsigned char>& b) { Set(b, 12, 0x7FFFFFF0); }, false, 0, 0},
        {"unterminated strings", [&](std::vector<unsigned char>& b) { Set(b, 8, binin_WordAt(b, 12)); }, false, 0, 0},
        // A header that cannot be right is an empty table; the next one is read.
        {"header name index", [&](std::vector<unsigned char>& b) { Set(b, First, 99); }, true, 2, 1},
        {"header value", [&](std::vector<unsigned char>& b) { Set(b, First + 4, 0x10000000); }, true, 2, 1},
        {"negative value", [&](std::vector<unsigned char>& b) { Set(b, First + 4, 0xFFFFFFFF); }, true, 2, 1},
        {"next backwards", [&](std::vector<unsigned char>& b) { Set(b, First + 8, static_cast<u32>(First)); }, true, 0, 0},
        {"next past end", [&](std::vector<unsigned char>& b) { Set(b, First + 8, 0x7FFFFFFF); }, true, 0, 0},
        {"truncated in records", [&](std::vector<unsigned char>& b) { b.resize(Record + 12); }, true, 0, 0},
        {"record size", [&](std::vector<unsigned char>& b) { Set(b, Record, 0x7FFFFFF0); }, true, 2, 0},
        {"field size", [&](std::vector<unsigned char>& b) { Set(b, Record + 12, 0xFFFFFFFF); }, true, 2, 2},
        {"field text index", [&](std::vector<unsigned char>& b) { Set(b, Record + 8, 77); }, true, 2, 2},
        {"stray bytes", [&](std::vector<unsigned char>& b) { Set(b, Record + 12, binin_WordAt(b, Record + 12) + 4); },
         true, 2, 2},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::vector<unsigned char> Bytes = Good;
        r.Break(Bytes);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("bad.bin"), Bytes));
        bin_in In;
        EXPECT_EQ(In.OpenFile(Dir.File("bad.bin").c_str()), r.bOpens);
        if (!r.bOpens)
            continue;
        int Headers = 0, Records = 0;
        bool bFirst = true;
        while (In.ReadHeader() && Headers < 100)
        {
            Headers++;
            for (s32 i = 0; i < In.GetHeaderValue() + 1 && bFirst; ++i)
                Records += In.ReadFields() ? 1 : 0;
            bFirst = false;
        }
        EXPECT_EQ(Headers, r.Headers);
        EXPECT_EQ(Records, r.Records);
    }
}

TEST(BinIn, StringGettersRespectTheDestination)
{
    dumkin_test::temp_dir Dir;
    std::string Long(400, 'L');
    std::string Path = binin_Write(Dir, "l.bin", [&](bin_out& Out) {
        Out.AddHeader("H", 1);
        Out.AddString("Long", Long.c_str());
        Out.AddEndLine();
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    char Small[5];
    ASSERT_TRUE(In.GetString("Long", Small, sizeof(Small)));
    EXPECT_STREQ(Small, "LLLL");
    std::vector<char> Guarded(BININ_STRING_SIZE + 16, '#');
    ASSERT_TRUE(In.GetField("Long:s", Guarded.data()));
    EXPECT_EQ(std::string(Guarded.data()), std::string(BININ_STRING_SIZE - 1, 'L'));
    EXPECT_EQ(Guarded[BININ_STRING_SIZE], '#');
    EXPECT_FALSE(In.GetString("Long", Small, 0));
}

TEST(BinIn, RecordsAcrossCacheWindowsReadBack)
{
    // About 300 KB: records straddle the 64 KB read-cache windows.
    dumkin_test::temp_dir Dir;
    const s32 Count = 4000;
    std::string Path = binin_Write(Dir, "big.bin", [&](bin_out& Out) {
        Out.AddHeader("Many", Count);
        for (s32 i = 0; i < Count; ++i)
        {
            std::string Name = "name_" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x');
            Out.AddString("Name", Name.c_str());
            Out.AddS32("Index", i);
            Out.AddEndLine();
        }
    });
    ASSERT_GT(dumkin_test::ReadFileBytes(Path).size(), 4u * BININ_CACHE_SIZE);
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_EQ(In.GetHeaderValue(), Count);
    s32 Good = 0;
    for (s32 i = 0; i < Count; ++i)
    {
        char Name[128];
        s32 Index = -1;
        if (In.ReadFields() && In.GetString("Name", Name, sizeof(Name)) && In.GetS32("Index", Index) && Index == i &&
            std::string(Name) == "name_" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x'))
            Good++;
    }
    EXPECT_EQ(Good, Count);
}

// A table whose count cannot be right (a camera path's key table claiming
// 2147483647 records) is skipped by its next-header offset: it reads as an
// empty table of its name, and the tables after it still load.
TEST(BinIn, ATableWithAnImpossibleCountIsSkippedByItsLength)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = binin_Write(Dir, "t.export", [](bin_out& Out) {
        Out.AddHeader("CameraPath", 1);
        Out.AddS32("Index", 1);
        Out.AddEndLine();
        Out.AddHeader("Keyframes", 2);
        Out.AddS32("Key", 10);
        Out.AddEndLine();
        Out.AddS32("Key", 11);
        Out.AddEndLine();
        Out.AddHeader("Floor", 1);
        Out.AddS32("Index", 3);
        Out.AddEndLine();
    });
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    // The second header: the first one's next-header offset.
    const size_t First = 16 + binin_WordAt(Bytes, 12);
    const size_t Second = binin_WordAt(Bytes, First + 8);
    ASSERT_EQ(binin_WordAt(Bytes, Second + 4), 2u);
    for (int i = 0; i < 4; ++i)
        Bytes[Second + 4 + i] = i < 3 ? 0xFF : 0x7F;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Bytes));

    debug_capture Log;
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    std::vector<std::string> Tables;
    s32 Index = -1;
    while (In.ReadHeader())
    {
        Tables.push_back(std::string(In.GetHeaderName()) + ":" + std::to_string(In.GetHeaderValue()));
        if (Tables.size() == 3)
        {
            ASSERT_TRUE(In.ReadFields());
            ASSERT_TRUE(In.GetS32("Index", Index));
        }
    }
    EXPECT_EQ(Tables, (std::vector<std::string>{"CameraPath:1", "Keyframes:0", "Floor:1"}));
    EXPECT_EQ(Index, 3);
    EXPECT_EQ(In.GetSkippedTables(), 1);
    EXPECT_TRUE(Log.Contains("(\"Keyframes\") announces 2147483647 records")) << Log.Get();
    EXPECT_TRUE(Log.Contains("; the table is skipped")) << Log.Get();
}

// A float field that is no finite number is not delivered: the caller keeps
// its default, and one line names the file, the record and the field.
TEST(BinIn, NonFiniteFloatsAreNotDelivered)
{
    dumkin_test::temp_dir Dir;
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN(), Inf = std::numeric_limits<f32>::infinity();
    const std::string Path = binin_Write(Dir, "npc.export", [&](bin_out& Out) {
        Out.AddHeader("NPC", 1);
        Out.AddVector3("Position", vector3(1.0f, NaN, 3.0f));
        Out.AddF32("Speed", Inf);
        Out.AddBBox("BBox", bbox(vector3(0, 0, 0), vector3(-Inf, 1, 1)));
        Out.AddQuaternion("Rotation", quaternion(0, 0, 0, NaN));
        Out.AddRadian3("Orient", radian3(NaN, 0, 0));
        Out.AddS32("Health", 40);
        Out.AddF32("Scale", 2.0f);
        Out.AddEndLine();
    });
    debug_capture Log;
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    vector3 Pos(7, 8, 9);
    f32 Speed = 100.0f, Scale = 0.0f, a = 5, b = 5, c = 5;
    bbox Box(vector3(1, 2, 3), vector3(4, 5, 6));
    quaternion Q(0, 0, 0, 1);
    radian3 R(0.5f, 0.5f, 0.5f);
    s32 Health = 0;
    EXPECT_FALSE(In.GetVector3("Position", Pos));
    EXPECT_FALSE(In.GetField("Position:fff", &a, &b, &c));
    EXPECT_FALSE(In.GetF32("Speed", Speed));
    EXPECT_FALSE(In.GetBBox("BBox", Box));
    EXPECT_FALSE(In.GetQuaternion("Rotation", Q));
    EXPECT_FALSE(In.GetRadian3("Orient", R));
    EXPECT_TRUE(In.GetS32("Health", Health));
    EXPECT_TRUE(In.GetF32("Scale", Scale));
    EXPECT_EQ(Pos.y, 8.0f);
    EXPECT_EQ(b, 5.0f);
    EXPECT_EQ(Speed, 100.0f);
    EXPECT_EQ(Box.Max.x, 4.0f);
    EXPECT_EQ(Q.w, 1.0f);
    EXPECT_EQ(R.Pitch, 0.5f);
    EXPECT_EQ(Health, 40);
    EXPECT_EQ(Scale, 2.0f);
    EXPECT_TRUE(Log.Contains("npc.export: record at ")) << Log.Get();
    EXPECT_TRUE(Log.Contains("field Position holds a value that is not a finite number (0x7FC00000); it is not read"))
        << Log.Get();
    EXPECT_TRUE(Log.Contains("field Speed holds a value that is not a finite number (0x7F800000)")) << Log.Get();
}

// The getters compare a literal name with the stored one in words; a name in
// a buffer that is rewritten between calls (one pointer, other names) byte by
// byte. Both find the same fields as the cyclic search, over two records of
// one layout: names that are a prefix or an extension of a stored one, other
// cases, letters after ':', and a field too short for the getter.
TEST(BinIn, LiteralAndBufferedNamesFindTheSameFields)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = binin_Write(Dir, "names.bin", [](bin_out& Out) {
        Out.AddHeader("H", 2);
        for (s32 r = 0; r < 2; ++r)
        {
            Out.AddString("Name", r == 0 ? "first" : "second");
            Out.AddVector3("Position", vector3(1.0f + static_cast<f32>(r), 2.0f, 3.0f));
            Out.AddS32("Kind", 10 + r);
            Out.AddS32("Kinds", 20 + r);
            Out.AddGuid("Guid", 0x1100000022ull + static_cast<u64>(r));
            Out.AddS32("K", 30 + r);
            Out.AddEndLine();
        }
    });
    std::vector<char> Buffer(32);
    // Each call's value, or "absent"; a literal name when Mode says so.
    auto Transcript = [&](auto Mode) {
        constexpr bool bLiteral = decltype(Mode)::value;
        auto Name = [&Buffer](const char* pText) {
            std::fill(Buffer.begin(), Buffer.end(), 'Z'); // no stale terminator
            std::strcpy(Buffer.data(), pText);
            return static_cast<const char*>(Buffer.data());
        };
        bin_in In;
        EXPECT_TRUE(In.OpenFile(Path.c_str()));
        EXPECT_TRUE(In.ReadHeader());
        std::vector<std::string> Lines;
        // The value is read after the call (an argument would be read in any order).
        auto Add = [&Lines](bool bFound, auto Value) { Lines.push_back(bFound ? std::string(Value()) : "absent"); };
        for (s32 r = 0; r < 2; ++r)
        {
            EXPECT_TRUE(In.ReadFields());
            char S[16] = "-";
            vector3 V(0, 0, 0);
            s32 I = -1;
            u64 G = 0;
            Add(In.GetString(bLiteral ? "Name" : Name("Name"), S, sizeof(S)), [&] { return S; });
            Add(In.GetVector3(bLiteral ? "Position" : Name("Position"), V), [&] { return std::to_string(V.x); });
            Add(In.GetS32(bLiteral ? "kind" : Name("kind"), I), [&] { return std::to_string(I); });
            Add(In.GetS32(bLiteral ? "Kinds:d" : Name("Kinds:d"), I), [&] { return std::to_string(I); });
            Add(In.GetS32(bLiteral ? "Kin" : Name("Kin"), I), [&] { return std::to_string(I); });
            Add(In.GetS32(bLiteral ? "KindsX" : Name("KindsX"), I), [&] { return std::to_string(I); });
            Add(In.GetGuid(bLiteral ? "Guid" : Name("Guid"), G), [&] { return std::to_string(G); });
            Add(In.GetS32(bLiteral ? "K" : Name("K"), I), [&] { return std::to_string(I); });
            Add(In.GetS32(bLiteral ? "Kind" : Name("Kind"), I), [&] { return std::to_string(I); });
            Add(In.GetS32(bLiteral ? "Kind:ddd" : Name("Kind:ddd"), I), [&] { return std::to_string(I); });
            Add(In.GetVector3(bLiteral ? "Kind" : Name("Kind"), V), [&] { return std::to_string(V.x); });
            Add(In.GetS32(bLiteral ? "Kinds" : Name("Kinds"), I), [&] { return std::to_string(I); });
            Add(In.GetString(bLiteral ? "Nam" : Name("Nam"), S, sizeof(S)), [&] { return S; });
        }
        return Lines;
    };
    const std::vector<std::string> Want = {
        "first",  "1.000000", "10", "20", "absent", "absent", std::to_string(0x1100000022ull), "30", "10", "10",
        "absent", "20",       "absent",
        "second", "2.000000", "11", "21", "absent", "absent", std::to_string(0x1100000023ull), "31", "11", "11",
        "absent", "21",       "absent"};
    EXPECT_EQ(Transcript(std::true_type()), Want);
    EXPECT_EQ(Transcript(std::false_type()), Want);
}

// Strings of every length up to past the inline copy's steps, into
// destinations that fit them, fit them but for one character, or are larger:
// the characters and one terminator land, the bytes after it are untouched.
TEST(BinIn, StringsOfEachShortLengthAreCopiedExactly)
{
    const s32 Longest = 70;
    dumkin_test::temp_dir Dir;
    auto Text = [](s32 Length) {
        std::string t;
        for (s32 i = 0; i < Length; ++i)
            t += static_cast<char>('a' + i % 26);
        return t;
    };
    // Two records a length: the second keeps the first one's field table.
    const std::string Path = binin_Write(Dir, "lengths.bin", [&](bin_out& Out) {
        Out.AddHeader("H", 2 * (Longest + 1));
        for (s32 Length = 0; Length <= Longest; ++Length)
            for (s32 k = 0; k < 2; ++k)
            {
                Out.AddString("S", Text(Length).c_str());
                Out.AddEndLine();
            }
    });
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    for (s32 Length = 0; Length <= Longest; ++Length)
        for (s32 k = 0; k < 2; ++k)
        {
            ASSERT_TRUE(In.ReadFields());
            for (s32 MaxLen : {Length, Length + 1, Length + 9, 100})
            {
                SCOPED_TRACE(std::to_string(Length) + " characters into " + std::to_string(MaxLen));
                std::vector<char> Dst(120, '#');
                if (MaxLen == 0)
                {
                    EXPECT_FALSE(In.GetString("S", Dst.data(), MaxLen));
                    EXPECT_EQ(Dst[0], '#');
                    continue;
                }
                ASSERT_TRUE(In.GetString("S", Dst.data(), MaxLen));
                const s32 Kept = Length < MaxLen ? Length : MaxLen - 1;
                EXPECT_EQ(std::string(Dst.data()), Text(Kept));
                EXPECT_EQ(std::string(Dst.begin() + Kept + 1, Dst.end()), std::string(119 - Kept, '#'));
            }
        }
}

// An empty record has no record data; the record after it, laid out as the
// one before the empty one, needs the record buffer: reading a header beyond
// the read cache (a sub-list) moves the current record there, and its fields
// are read from it.
TEST(BinIn, ARecordAfterAnEmptyOneOutlivesACacheRefill)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = binin_Write(Dir, "gap.bin", [](bin_out& Out) {
        Out.AddHeader("Outer", 3);
        Out.AddS32("Index", 0);
        Out.AddString("Name", "zero");
        Out.AddEndLine();
        Out.AddEndLine(); // the empty record
        Out.AddS32("Index", 2);
        Out.AddString("Name", "two");
        Out.AddEndLine();
        Out.AddHeader("Filler", 4000);
        for (s32 i = 0; i < 4000; ++i)
        {
            Out.AddS32("Value", i);
            Out.AddEndLine();
        }
        Out.AddHeader("Inner", 1);
        Out.AddS32("Inner", 100);
        Out.AddEndLine();
    });
    ASSERT_GT(dumkin_test::ReadFileBytes(Path).size(), static_cast<size_t>(BININ_CACHE_SIZE));
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    s32 Index = -1;
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.ReadFields());
    EXPECT_EQ(In.GetFieldCount(), 0);
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Inner");
    char Name[16] = "";
    EXPECT_TRUE(In.GetS32("Index", Index));
    EXPECT_TRUE(In.GetString("Name", Name, sizeof(Name)));
    EXPECT_EQ(Index, 2);
    EXPECT_STREQ(Name, "two");
}

// Records of one size whose field headers differ in one field only, at each
// place of layouts of 1 to 9 fields (the layout test reads the headers four
// at a time): each record is read by its own headers, and a record laid out
// as the first again by the first's.
TEST(BinIn, ARecordDifferingFromTheLayoutInOneFieldIsReadByItsOwn)
{
    dumkin_test::temp_dir Dir;
    for (int n = 1; n <= 9; ++n)
        for (int k = 0; k < n; ++k)
        {
            SCOPED_TRACE(std::to_string(n) + " fields, field " + std::to_string(k) + " differs");
            auto Record = [n](int Base) {
                binin_raw_record R;
                for (int i = 0; i < n; ++i)
                {
                    std::string Key = "F";
                    Key += std::to_string(i);
                    Key += ":d";
                    R.push_back({Key, binin_Words({static_cast<u32>(Base + i)})});
                }
                return R;
            };
            binin_raw_record Renamed = Record(100);
            Renamed[static_cast<size_t>(k)].Text = "G:d";
            // The same bytes with field k twice its size and the field after
            // it (or before it) empty.
            binin_raw_record Resized = Record(200);
            const int Other = k + 1 < n ? k + 1 : k - 1;
            if (Other >= 0)
            {
                Resized[static_cast<size_t>(k)].Data = binin_Words({static_cast<u32>(200 + k), 77});
                Resized[static_cast<size_t>(Other)].Data.clear();
            }
            const std::vector<binin_raw_record> Records = {Record(0), Renamed, Resized, Record(300)};
            const std::string Path = Dir.File("layout.bin");
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, binin_Raw(Records)));
            bin_in In;
            ASSERT_TRUE(In.OpenFile(Path.c_str()));
            ASSERT_TRUE(In.ReadHeader());
            for (const binin_raw_record& Want : Records)
            {
                ASSERT_TRUE(In.ReadFields());
                ASSERT_EQ(In.GetFieldCount(), static_cast<s32>(Want.size()));
                for (size_t i = 0; i < Want.size(); ++i)
                {
                    const s32 f = static_cast<s32>(i);
                    EXPECT_EQ(In.GetFieldText(f), Want[i].Text);
                    EXPECT_EQ(In.GetFieldSize(f), static_cast<s32>(Want[i].Data.size()));
                    const std::string Name = Want[i].Text.substr(0, Want[i].Text.find(':'));
                    const bool bWord = Want[i].Data.size() >= 4;
                    s32 Value = -1;
                    EXPECT_EQ(In.GetS32(Name.c_str(), Value), bWord) << Name;
                    if (bWord)
                    {
                        EXPECT_EQ(Value, static_cast<s32>(binin_WordAt(Want[i].Data, 0))) << Name;
                    }
                }
            }
        }
}

// Names about 8 bytes long, where the getters' word compare of a literal
// name ends: a stored name one byte longer or shorter than the request with
// the same first bytes, the empty name, and names past 8 bytes. Literal and
// buffered requests find the fields of the cyclic search, over two records
// of one layout.
TEST(BinIn, NamesAboutEightBytesLongAreFoundByTheCyclicSearch)
{
    dumkin_test::temp_dir Dir;
    const char* const Texts[] = {"Positio:d", "Position:d", "Positions:d", ":d", "Abcdefgh:d", "AbcdefghIJ:d"};
    std::vector<binin_raw_record> Records(2);
    for (u32 r = 0; r < 2; ++r)
        for (u32 i = 0; i < 6; ++i)
            Records[r].push_back({Texts[i], binin_Words({10 * r + i + 1})});
    const std::string Path = Dir.File("names8.bin");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, binin_Raw(Records)));
    std::vector<char> Buffer(32);
    auto Transcript = [&](auto Mode) {
        constexpr bool bLiteral = decltype(Mode)::value;
        auto Name = [&Buffer](const char* pText) {
            std::fill(Buffer.begin(), Buffer.end(), 'Z');
            std::strcpy(Buffer.data(), pText);
            return static_cast<const char*>(Buffer.data());
        };
        bin_in In;
        EXPECT_TRUE(In.OpenFile(Path.c_str()));
        EXPECT_TRUE(In.ReadHeader());
        std::vector<s32> Got;
        // Each request is spelled at its call, so that a literal reaches
        // the getter as one.
        s32 v = -1;
        auto Add = [&Got, &v](bool bFound) {
            Got.push_back(bFound ? v : 0);
            v = -1;
        };
        for (s32 r = 0; r < 2; ++r)
        {
            EXPECT_TRUE(In.ReadFields());
            Add(In.GetS32(bLiteral ? "Position" : Name("Position"), v));
            Add(In.GetS32(bLiteral ? "Position" : Name("Position"), v)); // the next field is "Positions"
            Add(In.GetS32(bLiteral ? "Positions" : Name("Positions"), v));
            Add(In.GetS32(bLiteral ? "Positio" : Name("Positio"), v));
            Add(In.GetS32(bLiteral ? "Positio" : Name("Positio"), v)); // the next field is "Position"
            Add(In.GetS32(bLiteral ? "Positi" : Name("Positi"), v));
            Add(In.GetS32(bLiteral ? "" : Name(""), v));
            Add(In.GetS32(bLiteral ? "Abcdefgh" : Name("Abcdefgh"), v));
            Add(In.GetS32(bLiteral ? "AbcdefghI" : Name("AbcdefghI"), v));
            Add(In.GetS32(bLiteral ? "AbcdefghIJ" : Name("AbcdefghIJ"), v));
            Add(In.GetS32(bLiteral ? "AbcdefghIJK" : Name("AbcdefghIJK"), v));
            Add(In.GetS32(bLiteral ? "position" : Name("position"), v));
            Add(In.GetS32(bLiteral ? "Position:dd" : Name("Position:dd"), v));
            Add(In.GetS32(bLiteral ? ":d" : Name(":d"), v));
        }
        return Got;
    };
    // Field values: record r's field i holds 10 r + i + 1; 0 is "absent".
    const std::vector<s32> Want = {2, 2, 3, 1, 1, 0, 4, 5, 0, 6, 0, 2, 2, 4,
                                   12, 12, 13, 11, 11, 0, 14, 15, 0, 16, 0, 12, 12, 14};
    EXPECT_EQ(Transcript(std::true_type()), Want);
    EXPECT_EQ(Transcript(std::false_type()), Want);
}

// A string field of any size, its zero at any place or nowhere: the string
// getter delivers the characters before the first zero, as the type-letter
// getter does, and refuses a field with no zero.
TEST(BinIn, StringsAreFoundInFieldsOfAnySize)
{
    dumkin_test::temp_dir Dir;
    const int Largest = 40;
    std::vector<binin_raw_record> Records;
    std::vector<std::string> Want; // "" for no zero
    for (int Size = 1; Size <= Largest; ++Size)
        for (int Zero = 0; Zero <= Size; ++Zero) // Size: no zero
        {
            std::vector<unsigned char> Data;
            for (int i = 0; i < Size; ++i)
                Data.push_back(i == Zero ? 0 : static_cast<unsigned char>(i < Zero ? 'a' + i % 26 : 0x80 + i));
            Records.push_back({{"S:s", Data}});
            Want.push_back(Zero < Size ? std::string(Data.begin(), Data.begin() + Zero) : std::string());
        }
    const std::string Path = Dir.File("strings.bin");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, binin_Raw(Records)));
    debug_capture Log;
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    size_t r = 0;
    for (int Size = 1; Size <= Largest; ++Size)
        for (int Zero = 0; Zero <= Size; ++Zero, ++r)
        {
            SCOPED_TRACE(std::to_string(Size) + " bytes, zero at " + std::to_string(Zero));
            ASSERT_TRUE(In.ReadFields());
            char S[64], T[BININ_STRING_SIZE];
            std::memset(S, '#', sizeof(S));
            Log.Clear();
            const bool bTerminated = Zero < Size;
            EXPECT_EQ(In.GetString("S", S, sizeof(S)), bTerminated);
            EXPECT_EQ(In.GetField("S:s", T), bTerminated);
            if (!bTerminated)
            {
                EXPECT_EQ(S[0], '#');
                EXPECT_TRUE(Log.Contains("field S: string not terminated inside the field")) << Log.Get();
                continue;
            }
            EXPECT_EQ(std::string(S), Want[r]);
            EXPECT_EQ(std::string(T), Want[r]);
            EXPECT_EQ(S[Zero + 1], '#');
        }
}

// Each float of a getter's field, on its own not a finite number (either
// sign of infinity, a quiet or a signalling NaN), keeps the field from being
// delivered; the largest finite values, the smallest and zeros of both signs
// are delivered exactly.
TEST(BinIn, EveryFloatOfAFieldIsChecked)
{
    dumkin_test::temp_dir Dir;
    const u32 Bad[] = {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0x7FFFFFFFu};
    const u32 Edge[] = {0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0x80000000u, 0x00000000u, 0x3F800000u};
    struct getter
    {
        const char* pText;
        int Floats;
        std::function<bool(bin_in&, std::vector<f32>&)> Get;
    };
    const getter Getters[] = {
        {"F:f", 1, [](bin_in& In, std::vector<f32>& v) { return In.GetF32("F", v[0]); }},
        {"V:fff", 3,
         [](bin_in& In, std::vector<f32>& v) {
             vector3 p(v[0], v[1], v[2]);
             const bool b = In.GetVector3("V", p);
             v = {p.x, p.y, p.z};
             return b;
         }},
        {"Q:ffff", 4,
         [](bin_in& In, std::vector<f32>& v) {
             quaternion q(v[0], v[1], v[2], v[3]);
             const bool b = In.GetQuaternion("Q", q);
             v = {q.x, q.y, q.z, q.w};
             return b;
         }},
        {"B:ffffff", 6,
         [](bin_in& In, std::vector<f32>& v) {
             bbox x(vector3(v[0], v[1], v[2]), vector3(v[3], v[4], v[5]));
             const bool b = In.GetBBox("B", x);
             v = {x.Min.x, x.Min.y, x.Min.z, x.Max.x, x.Max.y, x.Max.z};
             return b;
         }},
    };
    for (const getter& G : Getters)
    {
        // One record a bad value and place, then one of the edge values.
        std::vector<binin_raw_record> Records;
        for (u32 b : Bad)
            for (int k = 0; k < G.Floats; ++k)
            {
                std::vector<unsigned char> Data;
                for (int i = 0; i < G.Floats; ++i)
                    binin_PutWord(Data, i == k ? b : 0x40000000u); // 2.0f elsewhere
                Records.push_back({{G.pText, Data}});
            }
        std::vector<unsigned char> EdgeData;
        for (int i = 0; i < G.Floats; ++i)
            binin_PutWord(EdgeData, Edge[i % 6]);
        Records.push_back({{G.pText, EdgeData}});
        const std::string Path = Dir.File("floats.bin");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, binin_Raw(Records)));
        debug_capture Log;
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        for (u32 b : Bad)
            for (int k = 0; k < G.Floats; ++k)
            {
                SCOPED_TRACE(std::string(G.pText) + " float " + std::to_string(k) + " = " + std::to_string(b));
                ASSERT_TRUE(In.ReadFields());
                std::vector<f32> v(static_cast<size_t>(G.Floats), 7.0f);
                EXPECT_FALSE(G.Get(In, v));
                EXPECT_EQ(v, std::vector<f32>(static_cast<size_t>(G.Floats), 7.0f));
            }
        ASSERT_TRUE(In.ReadFields());
        std::vector<f32> v(static_cast<size_t>(G.Floats), 7.0f);
        EXPECT_TRUE(G.Get(In, v)) << G.pText;
        for (int i = 0; i < G.Floats; ++i)
            EXPECT_EQ(std::bit_cast<u32>(v[static_cast<size_t>(i)]), Edge[i % 6]) << G.pText << " float " << i;
    }
}
