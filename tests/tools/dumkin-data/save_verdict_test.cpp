// Save games: the file and its block through the game's readers and through
// "dumkin-data save check/dump" give the same verdict; the dump takes the
// layer count the stream was written with and decodes every object by its
// template.
#include "verdict_test.h"

#include <cstring>
#include <limits>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "level_fixture.h"
#include "level_world2.h"
#include "q_memory.h"

#include <filesystem>

using verdict_test::row;

namespace
{
void saveverdict_Put(std::vector<unsigned char>& v, u32 x, s32 Bytes)
{
    for (s32 i = 0; i < Bytes; i++)
        v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}

// Names "Health" (offset 0) and "Name" (7); one template (float Health,
// string Name); one run-time object to recreate (type 18); a stream of
// Layers layer flags, two objects of type 3 (the object type "Light"; the
// second uses template Template; the first has the health Health), the
// weather and 64 bits of level data (the first KeepStreamBytes bytes of it
// when not -1).
std::vector<unsigned char> saveverdict_Block(s32 Layers, u32 Template = 0, u32 RecreateType = 18,
                                             f32 Health = 42.5f, s32 KeepStreamBytes = -1)
{
    const char Names[] = "Health\0Name\0";
    std::vector<unsigned char> B(Names, Names + sizeof(Names)); // ends with the extra zero
    saveverdict_Put(B, 1, 4);
    saveverdict_Put(B, 2, 2);
    saveverdict_Put(B, 0, 2);
    saveverdict_Put(B, 2, 2), saveverdict_Put(B, 0, 2);
    saveverdict_Put(B, 4, 2), saveverdict_Put(B, 7, 2);
    saveverdict_Put(B, 0x00000005, 4), saveverdict_Put(B, 0x00000006, 4), saveverdict_Put(B, RecreateType, 4);
    saveverdict_Put(B, 0, 4), saveverdict_Put(B, 0, 4), saveverdict_Put(B, 0, 4);

    bitstream BS;
    BS.Init(1024);
    BS.WriteU64(static_cast<u64>(77), 64);
    for (s32 i = 0; i < Layers; i++)
        BS.WriteFlag(i == 0), BS.WriteFlag(TRUE);
    BS.WriteU64(0x0000AAAA0000BBBBull, 64);
    BS.WriteVariableLenU32(3);
    BS.WriteVariableLenU32(0);
    BS.WriteVariableLenF32(Health);
    BS.WriteString("Gate");
    BS.WriteU64(0x0000AAAA0000CCCCull, 64);
    BS.WriteVariableLenU32(3);
    BS.WriteVariableLenU32(Template);
    BS.WriteVariableLenF32(-1.0f);
    BS.WriteString("Lamp");
    BS.WriteU64(static_cast<u64>(0), 64);
    BS.WriteFlag(FALSE), BS.WriteFlag(TRUE);
    BS.WriteF32(1.0f), BS.WriteF32(2.0f), BS.WriteF32(3.0f);
    BS.WriteU64(0x1234ull, 64);
    // A stream cut short keeps its first KeepStreamBytes bytes.
    const s32 StreamBytes = KeepStreamBytes >= 0 ? KeepStreamBytes : BS.GetNBytesUsed() + 1;
    saveverdict_Put(B, static_cast<u32>(StreamBytes), 4);
    B.insert(B.end(), BS.GetDataPtr(), BS.GetDataPtr() + StreamBytes);
    B.insert(B.end(), 11, 0);
    return B;
}

std::vector<unsigned char> saveverdict_File(const std::vector<unsigned char>& Block)
{
    save_header H;
    std::memset(&H, 0, sizeof(H));
    H.Chapter = 9;
    H.Mode = 1;
    H.Courage = 12;
    H.SaveTime = 1797174991;
    s32 Size = 0;
    u8* pImage = savefile_BuildImage("Varnox - Sun Dec 13 -  15:16:31", H, Block.data(), static_cast<s32>(Block.size()),
                                     &Size);
    std::vector<unsigned char> File(pImage, pImage + Size);
    q_free(pImage);
    return File;
}

// The file's name length, header and block: the name is 31 characters, so
// the header starts at 4 + 32 (its chapter first) and the block 48 bytes on.
constexpr size_t SAVEVERDICT_BLOCK_AT = 84;
constexpr size_t SAVEVERDICT_HEADER_AT = 36;

// A level of the data folder Root (which holds the game's "common"): one
// layer of nav points per list of GUIDs.
void saveverdict_Level(const std::string& Root, const char* pLevel, const std::vector<std::vector<u64>>& Layers)
{
    std::filesystem::create_directories(Root + "/common");
    level_fixture L;
    for (size_t i = 0; i < Layers.size(); i++)
    {
        level_fixture_layer Layer;
        Layer.Name = "Layer" + std::to_string(i);
        for (u64 G : Layers[i])
            Layer.Objects.push_back(level_NavPoint(G, {0, 0, 0}, 100.0, 0, 0));
        L.Layers.push_back(Layer);
        L.InitialObjectLayers.push_back(Layer.Name);
    }
    const std::string Folder = Root + "/Levels/" + pLevel;
    std::filesystem::create_directories(Folder);
    std::string Error;
    ASSERT_TRUE(level_FixtureWrite(L, Folder, Error)) << Error;
}
} // namespace

TEST(SaveVerdict, FileAndBlock)
{
    const std::vector<unsigned char> Good = saveverdict_File(saveverdict_Block(2));
    std::vector<unsigned char> NoEnd = Good;
    std::fill(NoEnd.begin() + SAVEVERDICT_BLOCK_AT, NoEnd.end(), 'x');
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"huge display-name length", verdict_test::Put32(Good, 0, 0x7F00001F), false, "display-name length"},
        {"block past the file", verdict_test::Cut(Good, Good.size() - 5), false, "runs past the end of the file"},
        {"name table not terminated", NoEnd, false, "name table not terminated"},
        {"template count past the block", verdict_test::Put32(Good, SAVEVERDICT_BLOCK_AT + 13, 5000), false,
         "bad template count"},
        {"template naming no property name", verdict_test::Put32(Good, SAVEVERDICT_BLOCK_AT + 13 + 4 + 4 + 2, 3), false,
         "template names no stored property name"},
        {"run-time object of no registered type", saveverdict_File(saveverdict_Block(2, 0, 69)), false,
         "object of no registered type"},
        {"a value that is no number", saveverdict_File(saveverdict_Block(2, 0, 18, std::numeric_limits<f32>::quiet_NaN())),
         true, "is not a finite number, the object keeps its own value"},
        // The chapter picks the save's level and page: the load takes only the
        // chapter table's twelve.
        {"chapter 99", verdict_test::Put32(Good, SAVEVERDICT_HEADER_AT, 99), false, "chapter 99 outside 0..11"},
        {"chapter -5", verdict_test::Put32(Good, SAVEVERDICT_HEADER_AT, static_cast<u32>(-5)), false,
         "chapter -5 outside 0..11"},
        {"chapter 11", verdict_test::Put32(Good, SAVEVERDICT_HEADER_AT, 11), true, ""},
    };
    // Save files are refused or taken as a whole: there is no build to round-trip.
    // The game's restore walks the whole stream with its level's layer count
    // (2): the tool judges it in a data folder whose chapter levels (9 and 11)
    // hold the save's two objects on two layers.
    dumkin_test::temp_dir Data;
    for (const s32 Chapter : {9, 11})
        ASSERT_NO_FATAL_FAILURE(
            saveverdict_Level(Data.Path(), frontend_GetChapterLevel(Chapter), {{0x0000AAAA0000BBBBull}, {0x0000AAAA0000CCCCull}}));
    verdict_test::Table(
        "save", ".dumkin", Rows,
        [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
            save_file_head Head;
            g_SaveMgr.SetLayerHooks({nullptr, nullptr, [] { return s32(2); }});
            return savefile_ParseForLoad(Bytes.data(), static_cast<s64>(Bytes.size()), Path.c_str(), &Head) &&
                   g_SaveMgr.ReadBuffer(Head.pBlock, Head.Header.BlockSize) && g_SaveMgr.ValidateStream();
        },
        false, "dump", "build", {"--data", Data.Path()});

    // The block reads but its stream does not: the restore walk refuses it,
    // and so do "check" and "dump", which walk the whole stream as the
    // restore does. With the level's layer count given, in the game's words;
    // without it, no count the tool tries takes the stream.
    const struct
    {
        const char* pName;
        std::vector<unsigned char> Bytes;
        const char* pLine;
    } Streams[] = {
        {"an object naming a template the block lacks", saveverdict_File(saveverdict_Block(2, 5)),
         "cannot load, template 5 of 1"},
        {"a stream cut inside its objects", saveverdict_File(saveverdict_Block(2, 0, 18, 42.5f, 20)),
         "object values run past the end of the stream"},
    };
    dumkin_test::temp_dir Dir;
    for (const auto& r : Streams)
    {
        SCOPED_TRACE(r.pName);
        const std::string Path = Dir.File("stream.dumkin");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.Bytes));
        const verdict_test::game G = verdict_test::Game([&] {
            save_file_head Head;
            g_SaveMgr.SetLayerHooks({nullptr, nullptr, [] { return s32(2); }});
            return savefile_Parse(r.Bytes.data(), static_cast<s64>(r.Bytes.size()), Path.c_str(), &Head) &&
                   g_SaveMgr.ReadBuffer(Head.pBlock, Head.Header.BlockSize) && g_SaveMgr.ValidateStream();
        });
        ASSERT_FALSE(G.bAccepted);
        ASSERT_EQ(G.Lines.size(), 1u);
        EXPECT_NE(G.Lines[0].find(r.pLine), std::string::npos) << G.Lines[0];
        for (const char* pCommand : {"check", "dump"})
        {
            const verdict_test::run Given = verdict_test::Tool({"save", pCommand, "--layers", "2", Path});
            EXPECT_EQ(Given.Status, 1) << pCommand;
            EXPECT_NE((Given.Out + Given.Err).find("the game's reader refuses it: its stream with 2 layers: " +
                                                   verdict_test::Reason(G.Lines[0])),
                      std::string::npos)
                << Given.Out << Given.Err;
            const verdict_test::run Guessed = verdict_test::Tool({"save", pCommand, Path});
            EXPECT_EQ(Guessed.Status, 1) << pCommand;
            EXPECT_NE((Guessed.Out + Guessed.Err).find("the game's reader refuses it: its stream with any layer count"),
                      std::string::npos)
                << Guessed.Out << Guessed.Err;
        }
    }
}

TEST(SaveVerdict, DumpTakesTheStreamsLayerCountAndDecodesEveryObject)
{
    dumkin_test::temp_dir Dir;
    struct
    {
        const char* pName;
        s32 Layers;
    } Rows[] = {{"no layer flags", 0}, {"two layers", 2}, {"seven layers", 7}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const std::string Path = Dir.File(std::string(r.pName) + ".dumkin");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, saveverdict_File(saveverdict_Block(r.Layers))));
        const verdict_test::run Dump = verdict_test::Tool({"save", "dump", Path});
        EXPECT_EQ(Dump.Status, 0) << Dump.Err;
        EXPECT_NE(Dump.Out.find("layers " + std::to_string(r.Layers) + " (the only count"), std::string::npos)
            << Dump.Out;
        for (const char* pPart : {"Varnox - Sun Dec 13 -  15:16:31", "\"Varnox\"", "recreate 00000006_00000005 type 18",
                                  "object 0000AAAA_0000BBBB type 3", "Health = 42.5", "Name = \"Gate\"",
                                  "object 0000AAAA_0000CCCC type 3", "Health = -1.0", "Name = \"Lamp\"",
                                  "guid sequence 77", "\"storm\":true", "level data: ", " bits 0000123400000000"})
            EXPECT_NE(Dump.Out.find(pPart), std::string::npos) << pPart << "\n" << Dump.Out;
        const verdict_test::run Json = verdict_test::Tool({"save", "dump", "--json", Path});
        EXPECT_EQ(Json.Status, 0) << Json.Err;
        EXPECT_NE(Json.Out.find("\"layers\": " + std::to_string(r.Layers)), std::string::npos) << Json.Out;
    }

    // The count given must be one the game's stream walk takes.
    const std::string Path = Dir.File("given.dumkin");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, saveverdict_File(saveverdict_Block(2))));
    verdict_test::run Dump = verdict_test::Tool({"save", "dump", "--layers", "2", Path});
    EXPECT_EQ(Dump.Status, 0) << Dump.Err;
    EXPECT_NE(Dump.Out.find("layers 2 (given)"), std::string::npos) << Dump.Out;
    Dump = verdict_test::Tool({"save", "dump", "--layers", "3", Path});
    EXPECT_EQ(Dump.Status, 1);
    EXPECT_NE(Dump.Err.find("refuses it: its stream with 3 layers"), std::string::npos) << Dump.Err;
    const verdict_test::run Check = verdict_test::Tool({"save", "check", "--layers", "3", Path});
    EXPECT_EQ(Check.Status, 1);
    EXPECT_NE(Check.Out.find("refuses it: its stream with 3 layers"), std::string::npos) << Check.Out;

    // A health that is no number: the game's walk takes the stream and warns
    // that a restore leaves the object's own health; the dump shows it.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(
        Path, saveverdict_File(saveverdict_Block(2, 0, 18, std::numeric_limits<f32>::quiet_NaN()))));
    Dump = verdict_test::Tool({"save", "dump", Path});
    EXPECT_EQ(Dump.Status, 0) << Dump.Err;
    EXPECT_NE(Dump.Err.find("the game's reader warns: value \"Health\" of object 0000AAAA:0000BBBB at bit 142 is "
                            "not a finite number, the object keeps its own value"),
              std::string::npos)
        << Dump.Err;
    EXPECT_NE(Dump.Out.find("Health = \"nan\""), std::string::npos) << Dump.Out;

    // A stream whose last object names a template the block does not hold is
    // no stream of any layer count: an error, exit 1.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, saveverdict_File(saveverdict_Block(2, 5))));
    Dump = verdict_test::Tool({"save", "dump", Path});
    EXPECT_EQ(Dump.Status, 1);
    EXPECT_NE(Dump.Err.find("refuses it: its stream with any layer count"), std::string::npos) << Dump.Err;
    EXPECT_EQ(verdict_test::Tool({"save", "dump"}).Status, 2);
}

// A save made in a level outside the chapter table names it in a record
// beside it ("<name>.level"), which the game's load reads: the dump shows the
// level, and a record whose line for the save names no plain level name is
// refused in the game's words, by "check" and "dump" alike. Without a data
// folder the level it comes back in cannot be judged: "check" says so
// (exit 3), never that the game accepts it.
TEST(SaveVerdict, TheLevelRecordBesideASaveIsReadAsTheLoadReadsIt)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("Hamlet - 1.dumkin");
    const std::string Side = Dir.File("Hamlet - 1.level");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, saveverdict_File(saveverdict_Block(2))));
    struct row
    {
        const char* pName;
        std::string Record;   // "" none
        const char* pLevel;   // the level the dump names (null: none)
        const char* pRefusal; // null: accepted
    };
    const row Rows[] = {
        {"no record", "", nullptr, nullptr},
        {"its line", "1797174991 Hamlet\n", "Hamlet", nullptr},
        {"another save's line only", "1797174990 Wilds\n", nullptr, nullptr},
        {"its line naming a path", "1797174991 ../Hamlet\n", nullptr,
         "the line of the save of 1797174991 names no plain level name"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::remove(Side.c_str());
        if (!r.Record.empty())
        {
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Side, std::vector<unsigned char>(r.Record.begin(), r.Record.end())));
        }
        const verdict_test::run Check = verdict_test::Tool({"save", "check", Path});
        const verdict_test::run Dump = verdict_test::Tool({"save", "dump", Path});
        EXPECT_EQ(Check.Status, r.pRefusal ? 1 : 3) << Check.Out << Check.Err;
        EXPECT_EQ(Dump.Status, r.pRefusal ? 1 : 0) << Dump.Out << Dump.Err;
        if (r.pRefusal)
        {
            const std::string Says = std::string("the game's reader refuses it: ") + r.pRefusal;
            EXPECT_NE(Check.Out.find(Says), std::string::npos) << Check.Out;
            EXPECT_NE(Dump.Err.find(Says), std::string::npos) << Dump.Err;
            continue;
        }
        EXPECT_NE(Check.Out.find("the game's reader cannot judge it here: its layout, block and stream (2 layers "
                                 "(the only count the stream holds together with)) are read, but the game judges a "
                                 "save in the level it comes back in and there is no data folder (--data DIR)"),
                  std::string::npos)
            << Check.Out;
        EXPECT_EQ(Check.Out.find("accepts"), std::string::npos) << Check.Out;
        EXPECT_EQ(Dump.Out.find("level: \"Hamlet\" (the record beside it)") != std::string::npos, r.pLevel != nullptr)
            << Dump.Out;
    }
}

namespace
{
// A data folder of three levels for a save of chapter 9 ("Ch09_Varnox") made
// in the hamlet (2 layers holding the save's two objects): the hamlet; the
// chapter's level, with 2 layers but other objects; the Wilds, with 3 layers;
// and a folder that is no level.
void saveverdict_Levels(const std::string& Root)
{
    saveverdict_Level(Root, "Hamlet", {{0x0000AAAA0000BBBBull}, {0x0000AAAA0000CCCCull}});
    saveverdict_Level(Root, "Ch09_Varnox", {{0x0000EEEE00000001ull}, {0x0000EEEE00000002ull}});
    saveverdict_Level(Root, "Wilds", {{0x0000AAAA0000BBBBull}, {0x0000AAAA0000CCCCull}, {0x0000AAAA0000DDDDull}});
    // The logo movies' folder beside the levels holds no layer list: no level.
    std::filesystem::create_directories(Root + "/Levels/Movies");
}

std::string s_SaveVerdictRoot;
bool saveverdict_DescribeLevel(const char* pLevel, loadsave_level_facts* pOut)
{
    return loadsave_DescribeLevel(s_SaveVerdictRoot.c_str(), pLevel, pOut);
}
} // namespace

// A hamlet save whose record is missing, empty, junk, or names a level the
// data lacks or another level comes back where the game's load puts it and
// is refused as Continue and Load refuse it; "save check" with the data
// folder says where it comes back and gives the game's verdict in its words,
// and so does "check --data DIR" of the save or of its record.
TEST(SaveVerdict, ASaveIsJudgedInTheLevelItComesBackIn)
{
    dumkin_test::temp_dir Home;
    dumkin_test::scoped_env Env("XDG_DATA_HOME", Home.Path());
    s_SaveVerdictRoot = Home.Path() + "/data";
    ASSERT_NO_FATAL_FAILURE(saveverdict_Levels(s_SaveVerdictRoot));
    const std::string Folder = Home.Path() + "/The Dumkin Demo";
    std::filesystem::create_directories(Folder);
    const std::string Path = Folder + "/Hamlet - 1.dumkin", Side = Folder + "/Hamlet - 1.level";
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, saveverdict_File(saveverdict_Block(2))));
    struct row
    {
        const char* pName;
        bool bRecord;
        std::string Record;
        const char* pLevel;   // where it comes back (null: its record is refused)
        const char* pRefusal; // the game's line (null: loaded)
    };
    const char* const NotInVarnox = "2 of the 2 objects it restores are not in the level \"Ch09_Varnox\"";
    const row Rows[] = {
        {"its line names the hamlet", true, "1797174991 Hamlet\n", "Hamlet", nullptr},
        {"no record", false, "", "Ch09_Varnox", NotInVarnox},
        {"an empty record", true, "", "Ch09_Varnox", NotInVarnox},
        {"a junk record", true, "\x01\x02junk\n17971749 Hamlet\n", "Ch09_Varnox", NotInVarnox},
        {"a level the data lacks", true, "1797174991 Nowhere\n", "Nowhere",
         "its level \"Nowhere\" is not in the game's data"},
        {"a folder that is no level", true, "1797174991 Movies\n", "Movies",
         "its level \"Movies\" is not in the game's data"},
        {"another level", true, "1797174991 Wilds\n", "Wilds",
         "its saved state does not fit the level \"Wilds\" (3 layers)"},
        {"its line naming a path", true, "1797174991 ../Hamlet\n", nullptr,
         "the line of the save of 1797174991 names no plain level name"},
    };
    g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, frontend_GetChapterLevel, saveverdict_DescribeLevel});
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::remove(Side.c_str());
        if (r.bRecord)
        {
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Side, r.Record.data(), r.Record.size()));
        }
        // The game: the store's load of the one save, as Continue and Load run it.
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        FrontEnd_Mgr::SetSaveLevel("");
        g_LoadSaveMgr.Refresh();
        ASSERT_EQ(g_LoadSaveMgr.GetSlotCount(), 1);
        const verdict_test::game G = verdict_test::Game([] { return g_LoadSaveMgr.Load(0) != FALSE; });
        std::string Log;
        for (const std::string& l : G.Lines)
            Log += l + "\n";
        ASSERT_EQ(G.bAccepted, r.pRefusal == nullptr) << Log;
        if (r.pRefusal)
        {
            EXPECT_NE(Log.find(r.pRefusal), std::string::npos) << Log;
        }
        else
        {
            EXPECT_STREQ(FrontEnd_Mgr::GetSaveLevel(), r.pLevel);
        }
        // The tool, given the data folder: the same verdict in the game's
        // words, and where the save comes back.
        const verdict_test::run Check = verdict_test::Tool({"save", "check", "--data", s_SaveVerdictRoot, Path});
        EXPECT_EQ(Check.Status, r.pRefusal ? 1 : 0) << Check.Out << Check.Err;
        if (r.pRefusal)
        {
            const size_t At = Check.Out.find("the game's reader refuses it: ");
            EXPECT_NE(At, std::string::npos) << Check.Out;
            EXPECT_NE(Check.Out.find(r.pRefusal, At), std::string::npos) << Check.Out;
        }
        else
        {
            EXPECT_NE(Check.Out.find("the game's reader accepts it (2 layers (its level's))"), std::string::npos)
                << Check.Out;
        }
        EXPECT_EQ(Check.Out.find(std::string(" back in the level \"") + (r.pLevel ? r.pLevel : "") + "\"") !=
                      std::string::npos,
                  r.pLevel != nullptr)
            << Check.Out;
        // "check --data DIR FILE", of the save or of its record, says what
        // "save check --data DIR" says of the save.
        for (const std::string& File : {Path, Side})
        {
            if (File == Side && !r.bRecord)
                continue;
            const verdict_test::run Any = verdict_test::Tool({"check", "--data", s_SaveVerdictRoot, File});
            EXPECT_EQ(Any.Status, Check.Status) << Any.Out << Any.Err;
            EXPECT_EQ(Any.Out, Check.Out) << Any.Err;
            EXPECT_NE(Any.Err.find("'" + Path + "' is checked as save (dumkin-data save check --data " +
                                   s_SaveVerdictRoot + ")"),
                      std::string::npos)
                << Any.Err;
        }
    }
    // The data folder named through a link and "..": taken as the game takes
    // its "/data" switch's, by its real path (the link's target's parent),
    // not by its name with "link/.." dropped.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Side, "1797174991 Hamlet\n", 18));
    std::filesystem::create_directory_symlink(s_SaveVerdictRoot + "/Levels", Home.Path() + "/link");
    for (const char* pGroup : {"save", ""})
    {
        std::vector<std::string> Args = {"check", "--data", Home.Path() + "/link/..", Path};
        if (pGroup[0])
            Args.insert(Args.begin(), pGroup);
        const verdict_test::run Linked = verdict_test::Tool(Args);
        EXPECT_EQ(Linked.Status, 0) << Linked.Out << Linked.Err;
        EXPECT_NE(Linked.Out.find("the game's reader accepts it (2 layers (its level's))"), std::string::npos)
            << Linked.Out;
    }
    g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
    FrontEnd_Mgr::SetLoadingSave(FALSE);
    FrontEnd_Mgr::SetSaveLevel("");
}

// A check that judges a file against the data folder, given one that holds
// no game data (a missing folder; the folder above the data, which holds no
// "common"), says what the game says of it and that it cannot judge the file
// (exit 3), whether the folder is named by --data or by DUMKIN_DATA; given
// the data folder, it judges the file. Before, a sound save was refused
// ("its level "Hamlet" is not in the game's data") and "--data" was not
// used for the performance settings at all. A data folder the game cannot
// play (twins of "common", a file "Common" beside it, a path too long to use)
// judges nothing either, and one it plays (a path of 2,100 characters, a
// "Common" that is a link to its "common") judges the file without a warning.
TEST(SaveVerdict, AFolderThatHoldsNoGameDataJudgesNothing)
{
    namespace fs = std::filesystem;
    dumkin_test::temp_dir Home;
    const char Database[] = "[ FarClip : 1 ] { Flag:s Values:fff } \"\" 2000 6000 10000\n";
    const auto MakeData = [&Database](const std::string& Folder) {
        ASSERT_NO_FATAL_FAILURE(saveverdict_Levels(Folder));
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Folder + "/ScalabilityDatabase.txt", Database, sizeof(Database) - 1));
    };
    const std::string Data = Home.Path() + "/data";
    ASSERT_NO_FATAL_FAILURE(MakeData(Data));
    // A hamlet save with its record, and the performance settings as the
    // game writes them (no user values but the far clip; the balanced preset).
    const std::string Saves = Home.Path() + "/The Dumkin Demo";
    fs::create_directories(Saves);
    const std::string Save = Saves + "/Hamlet - 1.dumkin";
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Save, saveverdict_File(saveverdict_Block(2))));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Saves + "/Hamlet - 1.level", "1797174991 Hamlet\n", 18));
    std::vector<unsigned char> Values;
    for (s32 i = 0; i < 10; i++)
        saveverdict_Put(Values, i == 7 ? 0x457A0000u /* 4000 */ : 0xBF800000u /* -1 */, 4);
    saveverdict_Put(Values, 3, 4);
    ASSERT_EQ(Values.size(), size_t(ENG_PERFORMANCE_SETTINGS_BYTES));
    const std::string Performance = Saves + "/" + ENG_PERFORMANCE_SETTINGS_FILE;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Performance, Values));

    // A copy of the data where an older build made its user folder in a
    // "Common" beside "common": the game refuses to play it.
    const std::string Twin = Home.Path() + "/twin";
    ASSERT_NO_FATAL_FAILURE(saveverdict_Levels(Twin));
    fs::create_directories(Twin + "/Common/the dumkin demo");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Twin + "/common/Common.DFS", "x", 1));
    // A file "Common" beside the data's "common": the game's files are not
    // found through it.
    const std::string FileTwin = Home.Path() + "/filetwin";
    ASSERT_NO_FATAL_FAILURE(MakeData(FileTwin));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(FileTwin + "/common/Common.DFS", "x", 1));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(FileTwin + "/Common", "x", 1));
    // "Common" a link to the data's own "common": one folder, played.
    const std::string Linked = Home.Path() + "/linked";
    ASSERT_NO_FATAL_FAILURE(MakeData(Linked));
    fs::create_directory_symlink("common", Linked + "/Common");

    const std::string Root = fs::canonical(Home.Path()).string();
    // Data folders whose real paths are N characters long.
    const auto LongFolder = [&Root](size_t Length) {
        std::string Path = Root + "/long";
        while (Path.size() < Length)
            Path += Path.size() % 200 == 0 ? '/' : 'x';
        if (Path.back() == '/')
            Path.back() = 'x';
        return Path;
    };
    const std::string Long = LongFolder(2100), TooLong = LongFolder(3732);
    ASSERT_NO_FATAL_FAILURE(MakeData(Long));
    ASSERT_NO_FATAL_FAILURE(MakeData(TooLong));
    const struct
    {
        std::string Folder;
        int Status;
        std::string Says;
    } Folders[] = {
        {Home.Path() + "/dta", 3, "no game data in " + Root + "/dta: the folder does not exist"},
        {Home.Path(), 3, "no game data in " + Root + ": it holds no \"common\" folder"},
        {Twin, 3,
         "the data folder " + Root + "/twin cannot be played: it holds 2 folders named \"common\" in different "
         "letter case: \"Common\" holds only \"the dumkin demo\", \"common\" holds the game's data"},
        {FileTwin, 3,
         "the data folder " + Root + "/filetwin cannot be played: it holds 2 entries named \"common\" in different "
         "letter case: \"Common\" is a file, \"common\" holds the game's data; removing \"Common\" mends this"},
        {TooLong, 3,
         "the data folder's path is too long to use: 3732 characters, at most 3731 (" + TooLong.substr(0, 200) +
             "...)"},
        {Data, 0, "the game's reader accepts it"},
        {Long, 0, "the game's reader accepts it"},
        {Linked, 0, "the game's reader accepts it"},
    };
    const struct
    {
        std::string File;
        const char* pGroup;
    } Files[] = {{Save, "save"}, {Performance, "settings"}};
    for (const auto& f : Files)
        for (const auto& d : Folders)
        {
            SCOPED_TRACE(f.File + " with " + d.Folder);
            const verdict_test::run Runs[] = {
                verdict_test::Tool({f.pGroup, "check", "--data", d.Folder, f.File}),
                verdict_test::Tool({"check", "--data", d.Folder, f.File}),
                verdict_test::Tool({f.pGroup, "check", f.File}, d.Folder),
                verdict_test::Tool({"check", f.File}, d.Folder),
            };
            for (const verdict_test::run& R : Runs)
            {
                EXPECT_EQ(R.Status, d.Status) << R.Out << R.Err;
                EXPECT_NE(R.Out.find(d.Says), std::string::npos) << R.Out << R.Err;
                if (d.Status == 3)
                {
                    EXPECT_NE(R.Out.find(f.File + ": the game's reader cannot judge it here: "), std::string::npos)
                        << R.Out;
                    EXPECT_EQ(R.Out.find("refuses"), std::string::npos) << R.Out;
                }
                EXPECT_EQ(R.Out.find("warns"), std::string::npos) << R.Out;
            }
            EXPECT_EQ(Runs[1].Out, Runs[0].Out);
            EXPECT_EQ(Runs[3].Out, Runs[2].Out);
        }
    // The dump of a save says the same on stderr.
    const verdict_test::run Dump = verdict_test::Tool({"save", "dump", "--data", Home.Path(), Save});
    EXPECT_EQ(Dump.Status, 3) << Dump.Out << Dump.Err;
    EXPECT_NE(Dump.Err.find("the game's reader cannot judge it here: no game data in " + Root +
                            ": it holds no \"common\" folder"),
              std::string::npos)
        << Dump.Err;

    // A command line given wrong names what is wrong before the usage.
    const struct
    {
        std::vector<std::string> Args;
        const char* pWrong;
    } Lines[] = {
        {{"check", "--bogus", Save}, "dumkin-data check: unknown option '--bogus'\n"},
        {{"check", Save, "--bogus"}, "dumkin-data check: unknown option '--bogus'\n"},
        {{"check", "--data"}, "dumkin-data check: --data names no folder\n"},
        {{"check", "--data", "", Save}, "dumkin-data check: --data names no folder\n"},
        {{"check", "--data", Data, "--data", Data, Save}, "dumkin-data check: --data is given twice\n"},
        {{"check", Save, Save}, "dumkin-data check: one FILE only"},
        {{"check"}, "dumkin-data check: no FILE named\n"},
    };
    for (const auto& l : Lines)
    {
        SCOPED_TRACE(l.pWrong);
        const verdict_test::run R = verdict_test::Tool(l.Args);
        EXPECT_EQ(R.Status, 2) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err.rfind(l.pWrong, 0), 0u) << R.Err;
        EXPECT_NE(R.Err.find("\nusage: dumkin-data check [--data DIR] FILE\n"), std::string::npos) << R.Err;
    }
}
