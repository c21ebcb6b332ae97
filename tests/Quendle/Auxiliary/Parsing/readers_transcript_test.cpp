// The field and text readers against recorded results: every fixture (the
// seed corpora and files built here, broken copies among them) is walked
// with the calls a loader makes, and the transcript of every answer, value
// and logged line must equal the one recorded before the readers were made
// faster. The record keeps one line per fixture: its name, the transcript's
// line count and a 64-bit FNV-1a digest of it (a differing fixture's
// transcript is written out for a look). DUMKIN_UPDATE_EXPECTED=1 rewrites
// the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_quaternion.h"
#include "q_vector.h"
#include "test_support.h"

namespace
{
// Shared by the sink, which is a plain function without captures and so cannot hold a pointer to a
// transcript. Logged text gathers here until transcript_Add moves it into the transcript at hand.
std::string& transcript_Log()
{
    static std::string s_Log;
    return s_Log;
}

// Collects debug output for as long as it lives. The destructor sets the sink to null and does not
// bring back an earlier one, so two of these must not overlap.
struct transcript_capture
{
    transcript_capture() { q_SetDebugSink([](const char* p) { transcript_Log() += std::string("  log: ") + p; }); }
    ~transcript_capture() { q_SetDebugSink(nullptr); }
};

// Declared on its own to carry the format check: the format is parameter 2 and its values start at
// parameter 3.
void transcript_Add(std::string& Out, const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
void transcript_Add(std::string& Out, const char* pFormat, ...)
{
    // A line over 1199 characters is cut there and loses its newline. The size is thus part of the
    // recorded result and cannot change without a new record.
    char Buffer[1200];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Buffer, sizeof(Buffer), pFormat, Args);
    va_end(Args);
    // Logged lines first, in the order they came.
    Out += transcript_Log();
    // Emptied at once, so a logged line appears once, just ahead of the answer of the call that
    // caused it.
    transcript_Log().clear();
    Out += Buffer;
}

// Floats are recorded by their bits, 1.0f as 3F800000, so that the last digit, the sign of zero
// and the kind of NaN count too. The memcpy avoids reading a float through an integer pointer.
u32 transcript_Bits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Every file is read from a scratch folder that is the current folder, by
// a short relative name, so logged lines that name it match the record
// wherever the checkout lies.
std::string transcript_TempPath(const std::string& Leaf)
{
    return Leaf;
}

// Bounds the records read under one header, since a damaged file can announce a count far beyond
// what it holds.
const s32 TRANSCRIPT_MAX_RECORDS = 400;

// ---- Binary field files.

std::string transcript_NameOf(const char* pText)
{
    // "Mixed:dfsg" gives "Mixed"; a text without a colon is returned whole.
    const char* pColon = std::strchr(pText, ':');
    return pColon ? std::string(pText, static_cast<size_t>(pColon - pText)) : std::string(pText);
}

// Changes ASCII letters only, so the result does not depend on the locale of the machine.
std::string transcript_Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Letters choose the getters, and a field whose letters match none of the cases adds nothing.
// Outputs start from fixed values, so a getter that answers false still prints something
// repeatable. The getters run before transcript_Add is called, because the order in which
// arguments are evaluated is not fixed and an output could be read too early.
void transcript_BinGetters(bin_in& In, const std::string& Name, const std::string& Letters, std::string& Out)
{
    const char* n = Name.c_str();
    if (Letters == "fff")
    {
        vector3 V(0, 0, 0);
        radian3 R(0, 0, 0);
        const bool a = In.GetVector3(n, V), b = In.GetRadian3(n, R);
        transcript_Add(Out, "    vector3 %d %08X %08X %08X radian3 %d %08X %08X %08X\n", a, transcript_Bits(V.x),
                       transcript_Bits(V.y), transcript_Bits(V.z), b, transcript_Bits(R.Pitch), transcript_Bits(R.Yaw),
                       transcript_Bits(R.Roll));
    }
    if (Letters == "ffff")
    {
        quaternion Q(0, 0, 0, 1);
        const bool a = In.GetQuaternion(n, Q);
        transcript_Add(Out, "    quaternion %d %08X %08X %08X %08X\n", a, transcript_Bits(Q.x), transcript_Bits(Q.y),
                       transcript_Bits(Q.z), transcript_Bits(Q.w));
    }
    if (Letters == "ffffff")
    {
        bbox B;
        B.Min = B.Max = vector3(0, 0, 0);
        const bool a = In.GetBBox(n, B);
        transcript_Add(Out, "    bbox %d %08X %08X\n", a, transcript_Bits(B.Min.x), transcript_Bits(B.Max.z));
    }
    if (Letters == "dddd")
    {
        qcolor C(0, 0, 0, 0);
        const bool a = In.GetColor(n, C);
        transcript_Add(Out, "    color %d %d %d %d %d\n", a, C.R, C.G, C.B, C.A);
    }
    if (Letters == "f")
    {
        f32 F = 0;
        const bool a = In.GetF32(n, F);
        transcript_Add(Out, "    f32 %d %08X\n", a, transcript_Bits(F));
    }
    if (Letters == "d")
    {
        s32 I = 0;
        qbool B = 0;
        const bool a = In.GetS32(n, I), b = In.GetBool(n, B);
        transcript_Add(Out, "    s32 %d %d bool %d %d\n", a, I, b, B);
    }
    if (Letters == "s")
    {
        // The second buffer holds five characters and a terminator, to record what the reader does
        // with a longer string.
        char S[300] = {}, Small[6] = {};
        const bool a = In.GetString(n, S, sizeof(S)), b = In.GetString(n, Small, sizeof(Small));
        transcript_Add(Out, "    string %d \"%s\" small %d \"%s\"\n", a, S, b, Small);
    }
    if (Letters == "g")
    {
        u64 G = 0;
        const bool a = In.GetGuid(n, G);
        transcript_Add(Out, "    guid %d %016llX\n", a, static_cast<unsigned long long>(G));
    }
}

// Records one set of fields in three passes: the stored contents, lookups by name, and typed
// reads. What FindField answers for odd spellings is not judged here, only written down, so a
// change in either direction shows.
void transcript_BinRecord(bin_in& In, std::string& Out)
{
    const s32 Count = In.GetFieldCount();
    transcript_Add(Out, "   record: %d fields\n", Count);
    std::vector<std::string> Texts;
    for (s32 f = 0; f < Count; ++f)
    {
        Texts.push_back(In.GetFieldText(f));
        const s32 Size = In.GetFieldSize(f);
        const u8* p = In.GetFieldData(f);
        // A running sum in which the order of bytes matters: 1, 2 gives 33 and 2, 1 gives 63. A
        // field without data keeps the sum 0.
        u32 Sum = 0;
        for (s32 i = 0; p && i < Size; ++i)
            Sum = Sum * 31u + p[i];
        transcript_Add(Out, "    field %d \"%s\" size %d sum %08X\n", f, Texts.back().c_str(), Size, Sum);
    }
    // Lookups in stored order, in reverse, by other spellings, and absent.
    auto Lookup = [&](const std::string& Query) {
        const bool a = In.FindField(Query.c_str());
        transcript_Add(Out, "    find \"%s\" %d\n", Query.c_str(), a);
    };
    for (const std::string& t : Texts)
        Lookup(transcript_NameOf(t.c_str()));
    // Unlike the first loop, this one passes the whole text with the colon and the letters, in
    // upper case.
    for (auto it = Texts.rbegin(); it != Texts.rend(); ++it)
        Lookup(transcript_Upper(*it));
    Lookup("NoSuchField");
    Lookup("");
    if (!Texts.empty())
    {
        // Near misses of a real name: for "Position" these are "Posi" and "PositionX", which a
        // lookup that compares too few characters would take for a match.
        const std::string n = transcript_NameOf(Texts[0].c_str());
        Lookup(n.substr(0, n.size() / 2));
        Lookup(n + "X");
    }
    for (const std::string& t : Texts)
    {
        const std::string Name = transcript_NameOf(t.c_str());
        const char* pColon = std::strchr(t.c_str(), ':');
        const std::string Letters = pColon ? pColon + 1 : "";
        transcript_BinGetters(In, Name, Letters, Out);
        transcript_BinGetters(In, transcript_Upper(Name), Letters, Out);
        // GetField by the stored letters when they are few and plain.
        if (!Letters.empty() && Letters.size() <= 8 &&
            Letters.find_first_not_of("dfgsDFGS") == std::string::npos)
        {
            // Two words per slot, as a guid needs 64 bits while d and f need 32. Both words are
            // printed later, so a write past the first one of a 32-bit value would show.
            u32 Words[8][2] = {};
            char Strings[8][BININ_STRING_SIZE] = {};
            void* p[8];
            for (size_t i = 0; i < 8; ++i)
            {
                // GetField is always handed eight pointers. Slots beyond the field's letters are
                // treated as 'd', which gives them valid storage too.
                const char c = i < Letters.size() ? Letters[i] : 'd';
                p[i] = (c == 's' || c == 'S') ? static_cast<void*>(Strings[i]) : static_cast<void*>(Words[i]);
            }
            const bool a = In.GetField(t.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
            std::string Values;
            for (size_t i = 0; i < Letters.size(); ++i)
            {
                const char c = Letters[i];
                if (c == 's' || c == 'S')
                {
                    // The whole string, however long the field lets it be.
                    Values += " \"";
                    Values += Strings[i];
                    Values += '"';
                    continue;
                }
                char Item[32];
                std::snprintf(Item, sizeof(Item), " %08X:%08X", Words[i][0], Words[i][1]);
                Values += Item;
            }
            transcript_Add(Out, "    getfield %d%s\n", a, Values.c_str());
        }
    }
    // A name that the built files never use, read through a typed getter; the value is printed as
    // well, to show whether a failed read changes it.
    s32 I = 0;
    const bool a = In.GetS32("Missing", I);
    transcript_Add(Out, "    missing %d %d\n", a, I);
}

// The transcript of one binary file. A file that does not open still gives the open line and the
// end line, so the refusal itself is on record. The final transcript_Add also picks up what the
// last reads logged.
std::string transcript_Bin(const std::string& Path)
{
    std::string Out;
    // Set up before the reader, so that lines logged while the file is being opened are caught.
    transcript_capture Capture;
    bin_in In;
    const bool bOpen = In.OpenFile(Path.c_str());
    transcript_Add(Out, " open %d strings %d length %d\n", bOpen, In.GetStringCount(), In.GetFileLength());
    for (s32 h = 0; bOpen && h < 64 && In.ReadHeader(); ++h)
    {
        transcript_Add(Out, "  header \"%s\" %d\n", In.GetHeaderName(), In.GetHeaderValue());
        // One read more than the header announces, to record how the reader answers past the last
        // record: a value of 2 gives up to three reads, a value of 500 is held to 400. The loop
        // stops at the first refusal.
        const s32 n = std::min(In.GetHeaderValue() + 1, TRANSCRIPT_MAX_RECORDS);
        for (s32 r = 0; r < n; ++r)
        {
            const bool b = In.ReadFields();
            transcript_Add(Out, "  readfields %d\n", b);
            if (!b)
                break;
            transcript_BinRecord(In, Out);
        }
    }
    transcript_Add(Out, " end\n");
    return Out;
}

// ---- Typed text files.

void transcript_TextGetters(text_in& In, const std::string& Name, const std::string& Types, std::string& Out)
{
    // Follows the binary version, with the same fixed starting values, but its branches exclude
    // each other.
    const char* n = Name.c_str();
    if (Types == "fff")
    {
        vector3 V(0, 0, 0);
        radian3 R(0, 0, 0);
        const bool a = In.GetVector3(n, V), b = In.GetRadian3(n, R);
        transcript_Add(Out, "    vector3 %d %08X %08X %08X radian3 %d %08X\n", a, transcript_Bits(V.x),
                       transcript_Bits(V.y), transcript_Bits(V.z), b, transcript_Bits(R.Yaw));
    }
    else if (Types == "ffff")
    {
        quaternion Q(0, 0, 0, 1);
        const bool a = In.GetQuaternion(n, Q);
        transcript_Add(Out, "    quaternion %d %08X %08X\n", a, transcript_Bits(Q.x), transcript_Bits(Q.w));
    }
    else if (Types == "ffffff")
    {
        bbox B;
        B.Min = B.Max = vector3(0, 0, 0);
        const bool a = In.GetBBox(n, B);
        transcript_Add(Out, "    bbox %d %08X %08X\n", a, transcript_Bits(B.Min.x), transcript_Bits(B.Max.z));
    }
    else if (Types == "dddd")
    {
        qcolor C(0, 0, 0, 0);
        const bool a = In.GetColor(n, C);
        transcript_Add(Out, "    color %d %d %d %d %d\n", a, C.R, C.G, C.B, C.A);
    }
    else if (Types == "f")
    {
        f32 F = 0;
        const bool a = In.GetF32(n, F);
        transcript_Add(Out, "    f32 %d %08X\n", a, transcript_Bits(F));
    }
    else if (Types == "d")
    {
        s32 I = 0;
        const bool a = In.GetS32(n, I);
        transcript_Add(Out, "    s32 %d %d\n", a, I);
    }
    else if (Types == "s")
    {
        // The first GetString call passes no size, so the buffer has room for the longest string
        // of the text format and its terminator. The second call passes the small size.
        char S[TEXTIN_MAX_STRING + 1] = {}, Small[6] = {};
        const bool a = In.GetString(n, S), b = In.GetString(n, Small, sizeof(Small));
        transcript_Add(Out, "    string %d \"%s\" small %d \"%s\"\n", a, S, b, Small);
    }
    else if (Types == "g")
    {
        u64 G = 0;
        const bool a = In.GetGuid(n, G);
        transcript_Add(Out, "    guid %d %016llX\n", a, static_cast<unsigned long long>(G));
    }
}

// The transcript of one text file, through one of two routes: with bTyped the getters for each
// kind of value, without it the fields as strings and the raw record values. The header and field
// lines are the same in both.
std::string transcript_Text(const std::string& Path, bool bTyped)
{
    std::string Out;
    transcript_capture Capture;
    text_in In;
    const bool bOpen = In.OpenFile(Path.c_str());
    transcript_Add(Out, " open %d\n", bOpen);
    // Static, which keeps this large block off the stack. Its contents outlive a call, so the
    // first byte of each buffer is cleared before use.
    alignas(8) static char Buffers[TEXTIN_MAX_TYPES][TEXTIN_MAX_STRING + 1];
    for (s32 h = 0; bOpen && h < 64 && In.ReadHeader(); ++h)
    {
        transcript_Add(Out, "  header \"%s\" %d fields %d line %d\n", In.GetHeaderName(), In.GetHeaderCount(),
                       In.GetFieldCount(), In.GetLine());
        std::vector<std::string> Names, Types, Texts;
        for (s32 f = 0; f < In.GetFieldCount() && f < 64; ++f)
        {
            // One letter per type and the terminator. The letters are joined to the name as
            // "Position:fff", the form that GetFieldAsString takes below.
            char T[TEXTIN_MAX_TYPES + 1];
            In.GetFieldTypeStr(f, T);
            Names.push_back(In.GetFieldName(f));
            Types.push_back(T);
            Texts.push_back(Names.back() + ":" + T);
            transcript_Add(Out, "   field \"%s\" find %d count %d\n", Texts.back().c_str(),
                           In.FindField(transcript_Upper(Names.back()).c_str()),
                           In.GetFieldTypeCount(Names.back().c_str()));
        }
        // A negative count stands for a single record, so -1 gives one read, 0 gives none and 1000
        // is held to 400. There is no extra read here as there is for binary files.
        const s32 Records = std::min(In.GetHeaderCount() < 0 ? 1 : In.GetHeaderCount(), TRANSCRIPT_MAX_RECORDS);
        for (s32 r = 0; r < Records; ++r)
        {
            const bool b = In.ReadFields();
            transcript_Add(Out, "  readfields %d line %d\n", b, In.GetLine());
            if (!b)
                break;
            for (size_t f = 0; f < Texts.size(); ++f)
            {
                if (bTyped)
                {
                    transcript_TextGetters(In, Names[f], Types[f], Out);
                    continue;
                }
                char* p[TEXTIN_MAX_TYPES];
                // An output the reader leaves alone prints as an empty string and not as text from
                // the field before. The call passes p[0] to p[15], so TEXTIN_MAX_TYPES must be at
                // least 16.
                for (s32 i = 0; i < TEXTIN_MAX_TYPES; ++i)
                {
                    p[i] = Buffers[i];
                    Buffers[i][0] = 0;
                }
                const bool a = In.GetFieldAsString(Texts[f].c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                                   p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
                std::string Values;
                for (size_t i = 0; i < Types[f].size(); ++i)
                    Values += std::string(" [") + Buffers[i] + "]";
                transcript_Add(Out, "    %s %d%s\n", Texts[f].c_str(), a, Values.c_str());
                // All four raw getters are asked whatever the type of the field is, so the answers
                // for a type that does not match are recorded too.
                transcript_Add(Out, "    raw %08X %d \"%s\" %016llX\n", transcript_Bits(In.GetRecordF32(static_cast<s32>(f), 0)),
                               In.GetRecordS32(static_cast<s32>(f), 0), In.GetRecordString(static_cast<s32>(f), 0),
                               static_cast<unsigned long long>(In.GetRecordGuid(static_cast<s32>(f))));
            }
            if (bTyped)
            {
                s32 I = 0;
                const bool a = In.GetS32("NoSuchField", I);
                transcript_Add(Out, "    missing %d\n", a);
            }
        }
    }
    transcript_Add(Out, " end errors %d last \"%s\"\n", In.GetErrorCount(), In.GetLastError());
    return Out;
}

// ---- Fixtures built here.

void transcript_WriteBytes(const std::string& Path, const std::vector<u8>& Bytes)
{
    dumkin_test::WriteFileBytes(Path, Bytes.data(), Bytes.size());
}

// Builds a binary image in memory whose records differ in their fields: Tint is in the odd ones,
// Bounds, Rot and Scale in each fourth, so what was learnt from one record does not fit the next.
// Any change to a name, value or order here changes the digests of the built file and of its
// broken copies.
std::vector<u8> transcript_BuiltBin()
{
    bin_out Out;
    Out.AddHeader("Objects", 120);
    for (s32 i = 0; i < 120; ++i)
    {
        char Name[64];
        // The long ending is 35 characters, the most the format lets through; with "object_000_"
        // before it the name has 46 and fits. Each seventh record gets it, the others a short "x".
        std::snprintf(Name, sizeof(Name), "object_%03d_%.35s", i, i % 7 == 0 ? "a-long-name-to-cut-in-small-buffers" : "x");
        Out.AddString("Name", Name);
        // Two spellings of one name, the lower-case one in each third record, to exercise how
        // lookups treat case.
        Out.AddVector3(i % 3 ? "Position" : "position", vector3(static_cast<f32>(i) * 0.25f, -1.5f, 1e-3f));
        Out.AddS32("Kind", i % 70 - 35);
        Out.AddGuid("Guid", 0x0012A4C300000000ull + static_cast<u64>(i) * 0x10001ull);
        if (i % 2)
            Out.AddColor("Tint", qcolor(static_cast<u8>(i), 20, 30, 255));
        if (i % 5 == 0)
            Out.AddS32("Kind", 1000 + i); // a second field of the same name
        if (i % 4 == 0)
        {
            bbox B;
            B.Min = vector3(-1, -2, -3);
            B.Max = vector3(1, 2, static_cast<f32>(i));
            Out.AddBBox("Bounds", B);
            Out.AddQuaternion("Rot", quaternion(0, 0, 0.5f, 0.75f));
            Out.AddF32("Scale", 1.0f / static_cast<f32>(i + 1));
        }
        // Record 17 opens another header while its own fields still wait for AddEndLine, which
        // puts a change of header in the middle of a record into the file.
        if (i == 17)
        {
            Out.AddHeader("Sub", 2);
            Out.AddS32("Item", 1);
            Out.AddEndLine();
            Out.AddS32("Item", 2);
            Out.AddEndLine();
        }
        Out.AddEndLine();
    }
    Out.AddHeader("Layer", 1);
    // Four letters but five values: the guid at the end is passed as two 32-bit halves.
    Out.AddField("Mixed:dfsg", 7, 2.5, "text", 0x11u, 0x22u);
    Out.AddEndLine();
    std::vector<u8> Image;
    // The image arrives in pieces through a callback. The lambda has no captures, so the vector
    // travels through the user pointer.
    Out.BuildImage(
        false,
        [](void* pUser, const void* pData, s32 Size) {
            auto& v = *static_cast<std::vector<u8>*>(pUser);
            v.insert(v.end(), static_cast<const u8*>(pData), static_cast<const u8*>(pData) + Size);
        },
        &Image);
    return Image;
}

// The text counterpart, written through a file and not in memory. The path comes back as the
// result, so the caller can pass it straight to the reader.
std::string transcript_BuiltText(const std::string& Path)
{
    text_out Out;
    if (!Out.OpenFile(Path.c_str()))
        return Path;
    Out.AddHeader("Objects", 150);
    for (s32 i = 0; i < 150; ++i)
    {
        char Name[40];
        std::snprintf(Name, sizeof(Name), "object_%03d", i);
        Out.AddString("Name", Name);
        Out.AddVector3("Position", vector3(static_cast<f32>(i) * 0.5f, -static_cast<f32>(i % 9), 100.25f));
        Out.AddS32("Kind", i % 70 - 20);
        Out.AddGuid("Guid", 0x0012A4C300000000ull + static_cast<u64>(i));
        Out.AddColor("Tint", qcolor(static_cast<u8>(i), 2, 3, 4));
        Out.AddF32("Scale", 0.1f * static_cast<f32>(i));
        Out.AddEndLine();
    }
    // The last two headers cover the special counts: -1, which transcript_Text reads as one
    // record, and 0 at the very end of the file, with nothing after it.
    Out.AddHeader("Single", -1);
    Out.AddField("Mixed:dfsg", -7, 1e10, "quoted text", 0xABCDu, 0x1234u);
    Out.AddEndLine();
    Out.AddHeader("Empty", 0);
    Out.CloseFile();
    return Path;
}

// Broken copies: bytes overwritten at places spread over the file by a fixed
// sequence, and the file cut short.
std::vector<std::vector<u8>> transcript_Broken(const std::vector<u8>& Good)
{
    // Six copies with one to six bytes overwritten, and one cut to two thirds, so 900 bytes become
    // 600. The generator starts from a fixed number and the copies are made in order, which keeps
    // the damage the same on each run; a changed step would alter the records of all later copies.
    std::vector<std::vector<u8>> Copies;
    u32 x = 2024;
    for (s32 k = 0; k < 6 && !Good.empty(); ++k)
    {
        std::vector<u8> v = Good;
        for (s32 i = 0; i < 1 + k; ++i)
        {
            x = x * 1664525u + 1013904223u;
            // The place and the new value come from two separate steps of the generator, both from
            // its upper bits. Good is known not to be empty here, so the remainder is defined.
            const size_t At = (x >> 8) % v.size();
            x = x * 1664525u + 1013904223u;
            v[At] = static_cast<u8>(x >> 24);
        }
        Copies.push_back(v);
    }
    Copies.push_back(std::vector<u8>(Good.begin(), Good.begin() + static_cast<long>(Good.size() * 2 / 3)));
    return Copies;
}

// Lists the plain files of one corpus folder, without going into folders below it. A folder that
// cannot be opened gives an empty list through the error code instead of an exception.
std::vector<std::string> transcript_Corpus(const char* pFolder)
{
    std::vector<std::string> Files;
    std::error_code Error;
    const std::filesystem::path Dir = std::filesystem::path(dumkin_test::SourceDir()) / "tests" / "corpus" / pFolder;
    for (const auto& e : std::filesystem::directory_iterator(Dir, Error))
        if (e.is_regular_file())
            Files.push_back(e.path().string());
    // Directory order differs between file systems, while the record is compared in order.
    std::sort(Files.begin(), Files.end());
    return Files;
}

// A fixture copied into the current folder under a name of its own.
std::string transcript_Copy(const char* pFolder, const std::string& Path)
{
    // The folder name in front keeps files of the same name apart, since all copies share one
    // folder.
    const std::string Name = std::string(pFolder) + "_" + std::filesystem::path(Path).filename().string();
    transcript_WriteBytes(Name, dumkin_test::ReadFileBytes(Path));
    return Name;
}

// Runs the fixtures in a fixed order: the binary corpora, the built binary file and its broken
// copies, then the same for text, each text file by both routes. The Settings folder goes through
// both readers. The order and the opening lines end up in the record, so new fixtures mean a new
// record.
std::string transcript_All()
{
    std::string Out;
    // Each fixture's transcript starts with a line "bin NAME" or "text NAME".
    for (const char* pFolder : {"BinIn", "Object", "Settings"})
        for (const std::string& f : transcript_Corpus(pFolder))
        {
            const std::string Name = transcript_Copy(pFolder, f);
            Out += "bin " + Name + "\n" + transcript_Bin(Name);
        }
    const std::vector<u8> Bin = transcript_BuiltBin();
    const std::string BinPath = transcript_TempPath("built.bin");
    transcript_WriteBytes(BinPath, Bin);
    Out += "bin built\n" + transcript_Bin(BinPath);
    s32 k = 0;
    for (const std::vector<u8>& v : transcript_Broken(Bin))
    {
        // The broken copies reuse one file name, so logged lines that name the file do not change
        // from copy to copy.
        transcript_WriteBytes(BinPath, v);
        Out += "bin built broken " + std::to_string(k++) + "\n" + transcript_Bin(BinPath);
    }

    for (const char* pFolder : {"TextIn", "tokenizer", "RawMesh", "RawAnim", "Settings", "d3deng_settings"})
        for (const std::string& f : transcript_Corpus(pFolder))
        {
            const std::string Name = transcript_Copy(pFolder, f);
            for (bool bTyped : {false, true})
                Out += "text " + Name + (bTyped ? " typed\n" : "\n") + transcript_Text(Name, bTyped);
        }
    const std::string TextPath = transcript_BuiltText(transcript_TempPath("built.txt"));
    // Read back before the loop below overwrites the file with its broken copies.
    const std::vector<u8> Text = dumkin_test::ReadFileBytes(TextPath);
    for (bool bTyped : {false, true})
        Out += std::string("text built") + (bTyped ? " typed\n" : "\n") + transcript_Text(TextPath, bTyped);
    k = 0;
    for (const std::vector<u8>& v : transcript_Broken(Text))
    {
        transcript_WriteBytes(TextPath, v);
        for (bool bTyped : {false, true})
            Out += "text built broken " + std::to_string(k) + (bTyped ? " typed\n" : "\n") +
                   transcript_Text(TextPath, bTyped);
        k++;
    }
    return Out;
}

u64 transcript_Digest(const std::string& Text)
{
    // FNV-1a takes the exclusive or first and then multiplies, wrapping at 64 bits. The loop
    // variable is unsigned, as a byte of 0x80 or more would otherwise be extended with ones and
    // disturb the upper half.
    u64 h = 14695981039346656037ull;
    for (unsigned char c : Text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// One record line per fixture: "NAME\tLINES\tDIGEST".
std::vector<std::pair<std::string, std::string>> transcript_Split(const std::string& All)
{
    // Cuts the whole text where a line begins with "bin " or "text ". The transcript formats above
    // begin with a space, so their lines do not look like an opening line.
    std::vector<std::pair<std::string, std::string>> Parts;
    size_t At = 0;
    while (At < All.size())
    {
        size_t Next = At;
        // The search starts behind the opening line of the current part, so that line does not end
        // its own part. When no newline is left, find returns npos and adding 1 wraps to 0, which
        // the test below turns into the end of the text.
        do
            Next = All.find('\n', Next) + 1;
        while (Next != 0 && Next < All.size() && All.compare(Next, 4, "bin ") != 0 && All.compare(Next, 5, "text ") != 0);
        if (Next == 0)
            Next = All.size();
        const std::string Part = All.substr(At, Next - At);
        Parts.push_back({Part.substr(0, Part.find('\n')), Part});
        At = Next;
    }
    return Parts;
}
} // namespace

TEST(ReadersTranscript, MatchesTheRecordedResults)
{
    dumkin_test::temp_dir Dir;
    // The fixtures use short relative names, so the current folder is moved for the run only and
    // set back before the record, whose comparison does not depend on it, is opened.
    const std::filesystem::path Old = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    const std::string All = transcript_All();
    std::filesystem::current_path(Old);
    std::string Got;
    std::vector<std::pair<std::string, std::string>> Parts = transcript_Split(All);
    for (const auto& p : Parts)
    {
        char Line[400];
        std::snprintf(Line, sizeof(Line), "%s\t%zu\t%016llX\n", p.first.c_str(),
                      static_cast<size_t>(std::count(p.second.begin(), p.second.end(), '\n')),
                      static_cast<unsigned long long>(transcript_Digest(p.second)));
        Got += Line;
    }
    const std::string Path =
        dumkin_test::SourceDir() + "/tests/Quendle/Auxiliary/Parsing/recorded/readers_transcript.txt";
    const char* pUpdate = std::getenv("DUMKIN_UPDATE_EXPECTED");
    // In this mode the new record replaces the old one and nothing is compared, so the test passes
    // if the file can be written.
    if (pUpdate && std::strcmp(pUpdate, "1") == 0)
    {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Got.data(), Got.size()));
        return;
    }
    const std::vector<unsigned char> Want = dumkin_test::ReadFileBytes(Path);
    ASSERT_FALSE(Want.empty()) << "no record at " << Path;
    const std::string WantText(Want.begin(), Want.end());
    if (Got != WantText)
    {
        // The record lines that differ, one per fixture.
        std::string Differ;
        size_t a = 0, b = 0;
        // Lines are paired by position, not by name. A fixture added in the middle therefore makes
        // the lines after it differ as well, and the shorter text supplies empty lines at its end.
        while (a < Got.size() || b < WantText.size())
        {
            const size_t ae = Got.find('\n', a), be = WantText.find('\n', b);
            const std::string la = a < Got.size() ? Got.substr(a, ae - a) : "", lb = b < WantText.size() ? WantText.substr(b, be - b) : "";
            if (la != lb)
                Differ += " got:  " + la + "\n want: " + lb + "\n";
            a = ae == std::string::npos ? Got.size() : ae + 1;
            b = be == std::string::npos ? WantText.size() : be + 1;
        }
        ADD_FAILURE() << "fixtures whose transcripts differ:\n" << Differ;
        // Kept for a look after the run, under a name of its own.
        std::string Dump = (std::filesystem::temp_directory_path() / "readers_transcript_got-XXXXXX.txt").string();
        // The 4 is the length of ".txt", which stays while the six X characters are replaced. The
        // call creates the file and opens it, so the descriptor is closed before the file is
        // written by name. The mismatch has been reported by then, and a failed dump only loses
        // the second message.
        const int Fd = mkstemps(Dump.data(), 4);
        if (Fd >= 0 && close(Fd) == 0 && dumkin_test::WriteFileBytes(Dump, All.data(), All.size()))
            ADD_FAILURE() << "the whole transcript is in " << Dump;
    }
}
