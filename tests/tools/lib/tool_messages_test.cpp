// The data tools' readers say what they refuse in plain words: BMP files the
// engine's reader does not take, WAV formats it cannot use, and WAV files
// written to a pipe (no data size) read to their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "q_bitmap.h"
#include "test_support.h"
#include "tool_bitmap.h"
#include "tool_log.h"
#include "tool_wav.h"

namespace
{
// Overwrites four bytes in place, low byte first. The vector does not grow, so At + 3 must already
// lie inside it. A negative value goes in through a cast: (u32)-2 is stored as FE FF FF FF.
void msgtest_Put32(std::vector<u8>& v, size_t At, u32 x)
{
    for (int i = 0; i < 4; i++)
        v[At + i] = u8(x >> (8 * i));
}
void msgtest_Put16(std::vector<u8>& v, size_t At, u32 x)
{
    v[At] = u8(x);
    v[At + 1] = u8(x >> 8);
}

// A 4 x 2, 24-bit BMP with a 40-byte header.
std::vector<u8> msgtest_Bmp()
{
    tool_bmp_options O;
    O.Bits = 24;
    // A row of 4 pixels takes 12 bytes, already a multiple of four, so the picture needs no row
    // padding. The file is 14 + 40 + 24 = 78 bytes long.
    return tool_WriteBMP(4, 2, O, std::vector<u8>(4 * 2 * 3, 0x80), {});
}

// The same picture behind a longer (version 4 or 5) information header.
std::vector<u8> msgtest_BmpWithHeader(u32 InfoSize)
{
    // Pads the 40-byte information header with zeros up to InfoSize, then corrects the header size
    // at 14, the pixel offset at 10 and the file size at 2. For 108, 68 zeros go in at byte 54,
    // the pixels move to 122 and the file grows to 146 bytes. InfoSize must not be below 40, or
    // the unsigned subtraction wraps to a huge count.
    std::vector<u8> v = msgtest_Bmp();
    v.insert(v.begin() + 14 + 40, InfoSize - 40, 0);
    msgtest_Put32(v, 14, InfoSize);
    msgtest_Put32(v, 10, 14 + InfoSize);
    msgtest_Put32(v, 2, (u32)v.size());
    return v;
}

// Builds a WAV file at 22050 Hz. DataSize is what the data chunk claims and DataBytes is what
// really follows, so the two can disagree as they do in a piped file. SubTag is used only with the
// extensible tag 0xFFFE. The RIFF size stays zero, and the rows that are read show that the parser
// accepts this.
std::vector<uint8_t> msgtest_Wav(uint16_t Tag, uint16_t Channels, uint16_t Bits, uint32_t DataSize,
                                 size_t DataBytes, uint16_t SubTag = 0)
{
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const uint32_t FmtSize = Tag == 0xFFFE ? 40 : 16;
    auto Put32 = [&v](uint32_t x) { for (int i = 0; i < 4; i++) v.push_back((uint8_t)(x >> (8 * i))); };
    auto Put16 = [&v](uint32_t x) { v.push_back((uint8_t)x); v.push_back((uint8_t)(x >> 8)); };
    Put32(FmtSize);
    Put16(Tag);
    Put16(Channels);
    Put32(22050);
    Put32(22050u * Channels * Bits / 8);
    Put16(Channels * Bits / 8);
    Put16(Bits);
    if (Tag == 0xFFFE)
    {
        // The extension is 2 + 2 + 4 + 2 + 14 = 24 bytes, which brings the format chunk to the 40
        // announced above. The real format code is the first two bytes of the 16-byte sub-format,
        // and the rest stays zero.
        Put16(22);
        Put16(Bits);
        Put32(0);
        Put16(SubTag);
        for (int i = 0; i < 14; i++)
            v.push_back(0);
    }
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(DataSize);
    for (size_t i = 0; i < DataBytes; i++)
        v.push_back((uint8_t)(i * 7));
    return v;
}
} // namespace

TEST(tool_messages, RefusedBmpFilesAreDescribed)
{
    struct row
    {
        const char* pName;
        std::vector<u8> Bytes;
        std::vector<const char*> Words; // all must appear; none: no description
    };
    std::vector<u8> Bits16 = msgtest_Bmp();
    // Byte 28 of a BMP file holds the bits per pixel and byte 22 the height, where a negative
    // height means that the rows run from top to bottom. Only the header changes, as the refusal
    // is expected from the header alone.
    msgtest_Put16(Bits16, 28, 16);
    std::vector<u8> Bits1 = msgtest_Bmp();
    msgtest_Put16(Bits1, 28, 1);
    std::vector<u8> TopDown = msgtest_Bmp();
    msgtest_Put32(TopDown, 22, (u32)-2);
    std::vector<u8> V5TopDown = msgtest_BmpWithHeader(124);
    msgtest_Put32(V5TopDown, 22, (u32)-2);
    const std::vector<row> Rows = {
        {"version 4 header", msgtest_BmpWithHeader(108), {"BMP version 4 header (108 bytes)", "save it as a BMP version 3"}},
        {"version 5 header", msgtest_BmpWithHeader(124), {"BMP version 5 header (124 bytes)", "save it as a BMP version 3"}},
        {"16 bits a pixel", Bits16, {"16 bits a pixel", "24 or 32 bits"}},
        {"1 bit a pixel", Bits1, {"1 bit a pixel"}},
        {"top-down rows", TopDown, {"top-down"}},
        {"version 5, top-down", V5TopDown, {"version 5", "top-down", "save it as a BMP version 3"}},
        {"a readable file", msgtest_Bmp(), {}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const std::string What = tool_DescribeBmpRefusal(R.Bytes.data(), R.Bytes.size());
        // The engine's reader agrees: what is described is refused.
        qbitmap Bm;
        tool_log_capture Quiet;
        const s32 bRead = auxbitmap_LoadBMPMemory(&Bm, R.Bytes.data(), R.Bytes.size(), R.pName);
        // Ties the description to the loader in both directions: a row with words must fail to
        // load, and the row without any must load and get an empty description. If the loader
        // learns a new format, this line fails until the description follows.
        EXPECT_EQ(bRead != 0, R.Words.empty()) << What;
        if (R.Words.empty())
        {
            EXPECT_EQ(What, "");
        }
        for (const char* pWord : R.Words)
            EXPECT_NE(What.find(pWord), std::string::npos) << What;
    }
    EXPECT_EQ(tool_DescribeBmpRefusal(nullptr, 0), "");
}

TEST(tool_messages, RefusedWavFormatsAreNamedAndPipedFilesReadToTheirEnd)
{
    struct row
    {
        const char* pName;
        std::vector<uint8_t> Bytes;
        const char* pError; // nullptr: read
        size_t Samples;
    };
    // Samples counts the values of all channels together, so 40 bytes of 16-bit stereo give 20.
    // With 41 bytes of mono the odd last byte is dropped, which gives 20 again. The two huge sizes
    // are read to the end of the file, but an ordinary size such as 1000 over 40 bytes is an
    // error.
    const std::vector<row> Rows = {
        {"24-bit", msgtest_Wav(1, 2, 24, 12, 12), "the WAV is 24-bit PCM, 2 channels, 22050 Hz", 0},
        {"float", msgtest_Wav(3, 1, 32, 8, 8), "32-bit float, 1 channel", 0},
        {"6 channels", msgtest_Wav(1, 6, 16, 24, 24), "16-bit PCM, 6 channels", 0},
        {"extensible float", msgtest_Wav(0xFFFE, 2, 32, 16, 16, 3), "32-bit float, 2 channels", 0},
        {"extensible 16-bit PCM", msgtest_Wav(0xFFFE, 2, 16, 16, 16, 1), nullptr, 8},
        {"piped, 0x7FFFF000", msgtest_Wav(1, 2, 16, 0x7FFFF000u, 40), nullptr, 20},
        {"piped, 0xFFFFFFFF", msgtest_Wav(1, 1, 16, 0xFFFFFFFFu, 41), nullptr, 20},
        {"a data size past the end", msgtest_Wav(1, 1, 16, 1000, 40), "chunk runs past the end of the file", 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        tool_wav Wav;
        std::string Error;
        const bool bOk = tool_WavParse(R.Bytes, Wav, Error);
        EXPECT_EQ(bOk, R.pError == nullptr) << Error;
        if (R.pError)
        {
            EXPECT_NE(Error.find(R.pError), std::string::npos) << Error;
        }
        else
        {
            EXPECT_EQ(Wav.Samples.size(), R.Samples);
        }
    }

    tool_wav Wav;
    std::string Error;
    EXPECT_FALSE(tool_WavRead("/nonexistent-folder/a.wav", Wav, Error));
    EXPECT_NE(Error.find("is missing"), std::string::npos) << Error;
}

// Covers the short reasons that go into messages. In the two-line log the last line that is not
// blank supplies the reason, and both its scope, "string_table::Load", and its file name are
// removed. tool_InputFileProblem returns true when there is a problem, with Why worded to follow a
// file's name.
TEST(tool_messages, ReasonsLeaveScopeAndFileOut)
{
    EXPECT_EQ(tool_LogReason("auxbitmap_LoadBMP - 'a.bmp': short palette\n"), "short palette");
    EXPECT_EQ(tool_LogReason("first: one\nstring_table::Load: x.bin: file of 3 bytes has no entry count\n\n"),
              "file of 3 bytes has no entry count");
    EXPECT_EQ(tool_LogReason(""), "");
    std::string Why;
    dumkin_test::temp_dir Dir;
    EXPECT_TRUE(tool_InputFileProblem(Dir.File("none").c_str(), Why));
    EXPECT_EQ(Why, "is missing");
    EXPECT_TRUE(tool_InputFileProblem(Dir.Path().c_str(), Why));
    EXPECT_EQ(Why, "is a folder, not a file");
    // The file has to exist before the last check, or that check would fail for a missing file and
    // say nothing about a readable one.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("a"), "x", 1));
    EXPECT_FALSE(tool_InputFileProblem(Dir.File("a").c_str(), Why));
}
