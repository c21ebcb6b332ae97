// Save-file layout: names, display names, and the reader's refusals of
// damaged files.
#include "Support/Base/SaveFile/SaveFile.h"

#include "q_memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
std::vector<u8> savefile_test_Image(const char* pName, s32 BlockSize, s32 Mode = 1)
{
    save_header H;
    std::memset(&H, 0, sizeof(H));
    H.Chapter = 2;
    H.Mode = Mode;
    H.SaveTime = 1700000000;
    std::vector<u8> Block(static_cast<size_t>(BlockSize));
    for (s32 i = 0; i < BlockSize; i++)
        Block[i] = static_cast<u8>(i * 7);
    s32 Size = 0;
    u8* p = savefile_BuildImage(pName, H, Block.data(), BlockSize, &Size);
    std::vector<u8> Out(p, p + Size);
    q_free(p);
    return Out;
}

void savefile_test_PutU32(std::vector<u8>& Image, size_t At, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        Image[At + i] = static_cast<u8>(v >> (8 * i));
}
} // namespace

TEST(SaveFile, ChapterAndFileNames)
{
    EXPECT_STREQ(savefile_GetChapterName(0), "Slumberfield");
    EXPECT_STREQ(savefile_GetChapterName(7), "Casks Adrift");
    EXPECT_STREQ(savefile_GetChapterName(11), "Storm Break");
    EXPECT_STREQ(savefile_GetChapterName(-1), "");
    EXPECT_STREQ(savefile_GetChapterName(12), "");

    char Name[SAVE_FILE_NAME_SIZE];
    ASSERT_TRUE(savefile_MakeFileName(Name, sizeof(Name), savefile_GetChapterName(1), 2));
    EXPECT_STREQ(Name, "Quillstead - 2.dumkin");
    ASSERT_TRUE(savefile_MakeFileName(Name, sizeof(Name), savefile_GetChapterName(-1), 1));
    EXPECT_STREQ(Name, " - 1.dumkin");
    // Every chapter's name with a large number still fits the slot field.
    for (s32 c = 0; c < GAME_CHAPTER_COUNT; c++)
        EXPECT_TRUE(savefile_MakeFileName(Name, sizeof(Name), savefile_GetChapterName(c), 9999)) << c;
}

// A save is named after its chapter, or after the level it was made in when
// the chapter table does not name that level; a long level name is cut, never
// the number or the time. The files that go with a save take its name.
TEST(SaveFile, ASaveIsNamedAfterItsChapterOrItsOwnLevel)
{
    const char* pOld = std::getenv("TZ");
    const std::string Saved = pOld ? pOld : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string Long = "A_Level_Name_Of_Forty_Characters_Or_More";
    struct row
    {
        s32 Chapter;
        const char* pOutsideLevel;
        s32 Number;
        std::string File;
        std::string Display;
    };
    const row Rows[] = {
        {1, "", 1, "Quillstead - 1.dumkin", "Quillstead - Sun Dec 13 -  15:16:31"},
        {1, nullptr, 2, "Quillstead - 2.dumkin", "Quillstead - Sun Dec 13 -  15:16:31"},
        {1, "Hamlet", 1, "Hamlet - 1.dumkin", "Hamlet - Sun Dec 13 -  15:16:31"},
        {5, "Wilds", 12, "Wilds - 12.dumkin", "Wilds - Sun Dec 13 -  15:16:31"},
        {1, Long.c_str(), 3, Long.substr(0, 20) + " - 3.dumkin", Long.substr(0, 38) + " - Sun Dec 13 -  15:16:31"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.File);
        const char* pLabel = savefile_GetSaveLabel(r.Chapter, r.pOutsideLevel);
        char File[SAVE_FILE_NAME_SIZE];
        ASSERT_TRUE(savefile_MakeFileName(File, sizeof(File), pLabel, r.Number));
        EXPECT_EQ(std::string(File), r.File);
        char Display[SAVE_DISPLAY_NAME_SIZE];
        savefile_MakeDisplayName(Display, sizeof(Display), pLabel, 1797174991);
        EXPECT_EQ(std::string(Display), r.Display);
    }
    if (pOld)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    struct sibling
    {
        const char* pSave;
        const char* pExtension;
        const char* pName; // null: none
    };
    const sibling Siblings[] = {
        {"Hamlet - 1.dumkin", SAVE_SIDE_EXTENSION, "Hamlet - 1.level"},
        {"Hamlet - 1.dumkin", ".qbmp", "Hamlet - 1.qbmp"},
        {"a new.DUMKIN", SAVE_SIDE_EXTENSION, "a new.level"},
        {"x.dumkin.dumkin.bak", ".qbmp", "x.dumkin.qbmp.bak"},
        {"notes.txt", SAVE_SIDE_EXTENSION, nullptr},
    };
    for (const sibling& r : Siblings)
    {
        SCOPED_TRACE(r.pSave);
        char Name[SAVE_FILE_NAME_SIZE + 8];
        EXPECT_EQ(savefile_SiblingName(Name, sizeof(Name), r.pSave, r.pExtension), r.pName != nullptr);
        if (r.pName)
        {
            EXPECT_STREQ(Name, r.pName);
        }
    }
}

// The level record beside a save: the line of a save is the one with its
// save time; while a save is replaced the record also keeps the old save's
// line. A line that names no plain level name is refused, never used as a
// path; lines of other saves and stray text are no line of this save.
TEST(SaveFile, TheLevelRecordHoldsALineForEachSaveItBelongsTo)
{
    char Text[SAVE_SIDE_MAX_BYTES];
    ASSERT_EQ(savefile_BuildSideRecord(Text, sizeof(Text), 100, "Hamlet", nullptr, 0, 0), 11);
    EXPECT_STREQ(Text, "100 Hamlet\n");
    const std::string Old = Text;
    const s32 Length = savefile_BuildSideRecord(Text, sizeof(Text), 200, "Wilds", reinterpret_cast<const u8*>(Old.data()),
                                                static_cast<s32>(Old.size()), 100);
    ASSERT_GT(Length, 0);
    EXPECT_STREQ(Text, "200 Wilds\n100 Hamlet\n");
    // The old save's time has no line there: only the new one.
    savefile_BuildSideRecord(Text, sizeof(Text), 300, "Wilds", reinterpret_cast<const u8*>(Old.data()),
                             static_cast<s32>(Old.size()), 250);
    EXPECT_STREQ(Text, "300 Wilds\n");
    for (const char* pBad : {"", "../Hamlet", "Levels/Hamlet", "Ham\nlet", ".."})
        EXPECT_EQ(savefile_BuildSideRecord(Text, sizeof(Text), 100, pBad, nullptr, 0, 0), -1) << pBad;
    EXPECT_EQ(savefile_BuildSideRecord(Text, 8, 100, "Hamlet", nullptr, 0, 0), -1) << "no room";

    struct row
    {
        const char* pName;
        std::string Record;
        s64 Time;
        s32 Found;
        const char* pLevel;
    };
    const row Rows[] = {
        {"its line", "100 Hamlet\n", 100, 1, "Hamlet"},
        {"its line among others", "200 Wilds\n100 Hamlet\n", 100, 1, "Hamlet"},
        {"the first of two lines of its time", "100 Wilds\n100 Hamlet\n", 100, 1, "Wilds"},
        {"another save's line", "200 Wilds\n", 100, 0, ""},
        {"an empty record", "", 100, 0, ""},
        {"stray text and a line ending in CR LF", "notes\n100Hamlet\nx 100 Nest\n100 Nest\r\n", 100, 1, "Nest"},
        {"no final line end", "100 Hamlet", 100, 1, "Hamlet"},
        {"a time before 1970", "-5 Hamlet\n", -5, 1, "Hamlet"},
        {"a number past 64 bits", "99999999999999999999 Hamlet\n", 100, 0, ""},
        {"a path", "100 ../../etc\n", 100, -1, ""},
        {"no name", "100 \n", 100, -1, ""},
        {"a name with a zero byte", std::string("100 Ham\0let\n", 12), 100, -1, ""},
        {"a name longer than a level name", "100 " + std::string(300, 'n') + "\n", 100, -1, ""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // A copy of exactly the record's size, so the sanitizer sees any read past it.
        std::vector<u8> Exact(r.Record.begin(), r.Record.end());
        char Level[GAME_LEVEL_NAME_SIZE] = "unchanged";
        EXPECT_EQ(savefile_FindSideLevel(Exact.empty() ? nullptr : Exact.data(), static_cast<s32>(Exact.size()), r.Time,
                                         "record", Level, sizeof(Level)),
                  r.Found);
        if (r.Found > 0)
        {
            EXPECT_STREQ(Level, r.pLevel);
        }
    }
}

// The load's own rule, which the data tool's check shares: the layout, and a
// chapter of the chapter table.
TEST(SaveFile, ALoadTakesOnlyChaptersOfTheTable)
{
    for (const s32 Chapter : {0, 11, 12, 99, -1, -5})
    {
        SCOPED_TRACE(Chapter);
        std::vector<u8> Image = savefile_test_Image("x", 8);
        savefile_test_PutU32(Image, 4 + 2, static_cast<u32>(Chapter));
        save_file_head Head;
        EXPECT_TRUE(savefile_Parse(Image.data(), static_cast<s64>(Image.size()), "x", &Head));
        EXPECT_EQ(savefile_ParseForLoad(Image.data(), static_cast<s64>(Image.size()), "x", &Head),
                  Chapter >= 0 && Chapter < GAME_CHAPTER_COUNT);
    }
}

TEST(SaveFile, DisplayNameHasTwoBlanksBeforeTheTime)
{
    const char* pOld = std::getenv("TZ");
    const std::string Saved = pOld ? pOld : "";
    setenv("TZ", "UTC", 1);
    tzset();
    char Name[SAVE_DISPLAY_NAME_SIZE];
    // Sunday 13 December 2026, 15:16:31 UTC.
    savefile_MakeDisplayName(Name, sizeof(Name), savefile_GetChapterName(0), 1797174991);
    EXPECT_STREQ(Name, "Slumberfield - Sun Dec 13 -  15:16:31");
    // Single-digit days are padded as ctime pads them; no chapter, no name.
    savefile_MakeDisplayName(Name, sizeof(Name), savefile_GetChapterName(-1), 1796570191); // Sunday 6 December
    EXPECT_STREQ(Name, " - Sun Dec  6 -  15:16:31");
    if (pOld)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SaveFile, RoundTripAndRefusals)
{
    const std::vector<u8> Good = savefile_test_Image("Crag Pit - Mon", 40);
    save_file_head Head;
    ASSERT_TRUE(savefile_Parse(Good.data(), static_cast<s64>(Good.size()), "good", &Head));
    EXPECT_STREQ(Head.DisplayName, "Crag Pit - Mon");
    EXPECT_EQ(Head.Header.Chapter, 2);
    EXPECT_EQ(Head.Header.BlockSize, 40);
    EXPECT_EQ(Head.Header.SaveTime, 1700000000);
    EXPECT_EQ(Head.BlockOffset, 4 + 14 + 1 + 48);
    ASSERT_NE(Head.pBlock, nullptr);
    EXPECT_EQ(Head.pBlock[3], 21);

    const size_t NameLen = 14;
    const size_t HeaderAt = 4 + NameLen + 1;
    struct row
    {
        const char* pName;
        void (*Damage)(std::vector<u8>&);
    };
    const row Rows[] = {
        {"empty", [](std::vector<u8>& v) { v.clear(); }},
        {"three bytes", [](std::vector<u8>& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(3), v.end()); }},
        {"cut inside the name", [](std::vector<u8>& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(10), v.end()); }},
        {"cut inside the header", [](std::vector<u8>& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(4 + 15 + 20), v.end()); }},
        {"cut inside the block", [](std::vector<u8>& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(v.size() - 1), v.end()); }},
        {"name length 0xFFFFFFFF", [](std::vector<u8>& v) { savefile_test_PutU32(v, 0, 0xFFFFFFFFu); }},
        {"name length 0x7FFFFFFF", [](std::vector<u8>& v) { savefile_test_PutU32(v, 0, 0x7FFFFFFFu); }},
        {"name length past the end", [](std::vector<u8>& v) { savefile_test_PutU32(v, 0, 200); }},
        {"name not terminated", [](std::vector<u8>& v) { savefile_test_PutU32(v, 0, 13); }},
        {"block size negative", [](std::vector<u8>& v) { savefile_test_PutU32(v, HeaderAt + 32, 0xFFFFFFF0u); }},
        {"block size huge", [](std::vector<u8>& v) { savefile_test_PutU32(v, HeaderAt + 32, 0x7FFFFFFFu); }},
        {"block size one too many", [](std::vector<u8>& v) { savefile_test_PutU32(v, HeaderAt + 32, 41); }},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::vector<u8> Bad = Good;
        R.Damage(Bad);
        // A copy of exactly the damaged size, so the sanitizer sees any read past it.
        std::vector<u8> Exact(Bad.begin(), Bad.end());
        EXPECT_FALSE(savefile_Parse(Exact.empty() ? nullptr : Exact.data(), static_cast<s64>(Exact.size()), R.pName,
                                    &Head));
    }
}

TEST(SaveFile, HeadOfALargerFile)
{
    // Listing reads only the head: the block need not be there, and a save
    // whose block was cut short still shows its name (the load refuses it:
    // "cut inside the block" above). A head cut short is none.
    const std::vector<u8> Good = savefile_test_Image("x", 1000);
    save_file_head Head;
    ASSERT_TRUE(savefile_ParseHead(Good.data(), 4 + 2 + 48, "head", &Head));
    EXPECT_EQ(Head.pBlock, nullptr);
    EXPECT_EQ(Head.Header.BlockSize, 1000);
    ASSERT_TRUE(savefile_ParseHead(Good.data(), static_cast<s64>(Good.size()) - 1, "cut block", &Head));
    EXPECT_STREQ(Head.DisplayName, "x");
    EXPECT_EQ(Head.pBlock, nullptr);
    ASSERT_TRUE(savefile_ParseHead(Good.data(), static_cast<s64>(Good.size()), "whole", &Head));
    EXPECT_EQ(Head.pBlock, Good.data() + 4 + 2 + 48);
    EXPECT_FALSE(savefile_ParseHead(Good.data(), 4 + 2 + 47, "cut head", &Head));
}

TEST(SaveFile, LongStoredNamesAreCutForTheSlot)
{
    const std::string Long(200, 'n');
    const std::vector<u8> Image = savefile_test_Image(Long.c_str(), 4);
    save_file_head Head;
    ASSERT_TRUE(savefile_Parse(Image.data(), static_cast<s64>(Image.size()), "long", &Head));
    EXPECT_EQ(Head.NameLength, 200);
    EXPECT_EQ(std::strlen(Head.DisplayName), static_cast<size_t>(SAVE_DISPLAY_NAME_SIZE - 1));
}

TEST(SaveFile, WholeFileWritesKeepTheOldFileOnFailure)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("a.bin");
    ASSERT_TRUE(safefile_Write(Path.c_str(), "first", 5));
    ASSERT_TRUE(safefile_Write(Path.c_str(), "second!", 7));
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "second!");

    // A folder where the temporary file would go makes the write fail.
    char Temp[512];
    ASSERT_TRUE(safefile_TempName(Path.c_str(), Temp, sizeof(Temp)));
    EXPECT_EQ(std::string(Temp), Dir.File(".a.bin.tmp"));
    ASSERT_EQ(mkdir(Temp, 0700), 0);
    EXPECT_FALSE(safefile_Write(Path.c_str(), "third", 5));
    Bytes = dumkin_test::ReadFileBytes(Path);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "second!");
}
