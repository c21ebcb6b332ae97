// "dumkin-data save dump" on a save whose block is built here field by field:
// the object's values come out by name, the layer count is found, and a
// damaged file is refused with a message.
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/LoadSaveMgr/SaveFile/SaveFile.h"
#include "q_memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifdef DUMKIN_DATA_TOOL

// Builds a small save in memory, writes it to a temporary file and runs the real command-line tool
// on it, judging the tool by its exit status and printed text. The block is put together byte by
// byte, wrapped by savefile_BuildImage, dumped as text and as JSON, then damaged in one byte and
// dumped again. Put writes the low byte first, so the byte order doesn't depend on the machine.
static void savedump_test_Put(std::vector<u8>& v, u32 x, s32 Bytes)
{
    for (s32 i = 0; i < Bytes; i++)
        v.push_back(static_cast<u8>(x >> (8 * i)));
}

// Names "Health" (offset 0) and "Name" (7); one template (float Health,
// string Name); one run-time object to recreate; a stream of two layers,
// one object, the weather and the level's 64 bits.
static std::vector<u8> savedump_test_Block()
{
    std::vector<u8> B;
    const char Names[] = "Health\0Name\0";
    // sizeof counts the literal's own closing zero, so 13 bytes go in: 7 for Health, 5 for Name
    // and the extra one.
    B.insert(B.end(), Names, Names + sizeof(Names)); // ends with the extra zero
    savedump_test_Put(B, 1, 4);
    savedump_test_Put(B, 2, 2);
    savedump_test_Put(B, 0, 2);
    // Each property's second number is the offset of its name in the table above, 0 and then 7;
    // changing a name there moves these.
    savedump_test_Put(B, 2, 2), savedump_test_Put(B, 0, 2);
    savedump_test_Put(B, 4, 2), savedump_test_Put(B, 7, 2);
    // A 64-bit id is stored low half first: 5 then 6 is printed as 00000006_00000005.
    savedump_test_Put(B, 0x00000005, 4), savedump_test_Put(B, 0x00000006, 4), savedump_test_Put(B, 18, 4);
    savedump_test_Put(B, 0, 4), savedump_test_Put(B, 0, 4), savedump_test_Put(B, 0, 4);

    bitstream BS;
    BS.Init(1024);
    // The values carry no property names, so their order and widths here are the format; the float
    // and the string follow the template's order.
    BS.WriteU64(static_cast<u64>(77), 64);
    BS.WriteFlag(TRUE), BS.WriteFlag(FALSE), BS.WriteFlag(FALSE), BS.WriteFlag(TRUE);
    BS.WriteU64(0x0000AAAA0000BBBBull, 64);
    BS.WriteVariableLenU32(3);
    BS.WriteVariableLenU32(0);
    BS.WriteVariableLenF32(42.5f);
    BS.WriteString("Gate");
    BS.WriteU64(static_cast<u64>(0), 64);
    BS.WriteFlag(FALSE), BS.WriteFlag(TRUE);
    BS.WriteF32(1.0f), BS.WriteF32(2.0f), BS.WriteF32(3.0f);
    BS.WriteU64(0x1234ull, 64);
    const s32 StreamBytes = BS.GetNBytesUsed() + 1;
    // The length goes in front of the stream and must equal the bytes copied after it, so both use
    // StreamBytes.
    savedump_test_Put(B, static_cast<u32>(StreamBytes), 4);
    B.insert(B.end(), BS.GetDataPtr(), BS.GetDataPtr() + StreamBytes);
    B.insert(B.end(), 11, 0);
    return B;
}

// Returns everything the tool prints, with error messages merged in by 2>&1. The status is -1 if
// the tool can't be started or doesn't exit normally. Callers quote file names themselves, since
// these contain spaces.
static std::string savedump_test_Run(const std::string& Args, int* pStatus)
{
    const std::string Command = std::string("\"") + DUMKIN_DATA_TOOL + "\" save dump " + Args + " 2>&1";
    FILE* p = popen(Command.c_str(), "r");
    std::string Out;
    char Buf[4096];
    size_t n;
    // Reads to the end before pclose, so the tool can't stall on a full pipe.
    while (p && (n = fread(Buf, 1, sizeof(Buf), p)) > 0)
        Out.append(Buf, n);
    const int Status = p ? pclose(p) : -1;
    *pStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Out;
}

TEST(SaveDumpTool, DecodesTheBlockAndRefusesDamage)
{
    dumkin_test::temp_dir Dir;
    const std::vector<u8> Block = savedump_test_Block();
    save_header H;
    // Fields not set below are then zero rather than stack leftovers.
    std::memset(&H, 0, sizeof(H));
    H.Chapter = 9;
    H.Mode = 1;
    H.Courage = 12;
    H.SaveTime = 1797174991;
    s32 Size = 0;
    u8* pImage = savefile_BuildImage("Varnox - Sun Dec 13 -  15:16:31", H, Block.data(), static_cast<s32>(Block.size()),
                                     &Size);
    const std::string File = Dir.File("Varnox - 1.dumkin");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(File, pImage, static_cast<size_t>(Size)));

    int Status = 0;
    std::string Out = savedump_test_Run("--layers 2 \"" + File + "\"", &Status);
    EXPECT_EQ(Status, 0) << Out;
    for (const char* pPart : {"Varnox - Sun Dec 13 -  15:16:31", "\"Varnox\"", "courage", "12",
                              "0000AAAA_0000BBBB", "Health = 42.5", "Name = \"Gate\"", "00000006_00000005",
                              "0000000000001234", "guid sequence 77"})
        EXPECT_NE(Out.find(pPart), std::string::npos) << pPart << "\n" << Out;

    // No layer count is passed this time, so the tool has to work it out and say that it guessed.
    Out = savedump_test_Run("--json \"" + File + "\"", &Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_NE(Out.find("\"layers\": 2"), std::string::npos) << Out;
    EXPECT_NE(Out.find("\"layers_guessed\": true"), std::string::npos) << Out;
    EXPECT_NE(Out.find("\"value\": \"Gate\""), std::string::npos) << Out;

    // A huge display-name length: refused with the reader's reason.
    pImage[3] = 0x7F;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(File, pImage, static_cast<size_t>(Size)));
    // The image belongs to the test, and is freed only after its second write.
    q_free(pImage);
    Out = savedump_test_Run("\"" + File + "\"", &Status);
    EXPECT_EQ(Status, 1);
    EXPECT_NE(Out.find("display-name length"), std::string::npos) << Out;
    // Status 1 is a refused file; 2 is a call without one.
    savedump_test_Run("", &Status);
    EXPECT_EQ(Status, 2);
}

#endif
