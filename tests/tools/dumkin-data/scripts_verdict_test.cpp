// Compiled scripts, quest id files and archives: corrupt fixtures through the
// game's readers and through dumkin-data give the same verdict.
#include "verdict_test.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "qsc_asm.h"

using verdict_test::row;

TEST(ScriptsVerdict, CompiledScripts)
{
    const std::vector<unsigned char> Source =
        dumkin_test::ReadFileBytes(dumkin_test::SourceDir() + "/tools/scripts/hello.qsa");
    std::vector<unsigned char> Good;
    std::string Error;
    ASSERT_TRUE(qsc_Assemble(std::string(Source.begin(), Source.end()), Good, Error)) << Error;
    std::vector<unsigned char> Tag = Good;
    Tag[0] ^= 0xFF;
    const std::vector<row> Rows = {
        {"as assembled", Good, true, ""},
        {"bad tag", Tag, false, ""},
        {"cut short", verdict_test::Cut(Good, Good.size() / 2), false, ""},
        {"header only", verdict_test::Cut(Good, 8), false, ""},
    };
    // A script machine lists its natives as it starts: each row gets one made
    // beforehand, so only the module loader's lines are the verdict's.
    std::vector<std::unique_ptr<script_vm>> Machines;
    for (size_t i = 0; i < Rows.size(); i++)
        Machines.push_back(std::make_unique<script_vm>());
    size_t Next = 0;
    verdict_test::Table(
        "qsc", ".qsc", Rows,
        [&](const std::string& Path, const std::vector<unsigned char>&) {
            return Machines[Next++]->LoadModule(Path.c_str()) != nullptr;
        },
        false, "disasm");
}

// "text check" on a quest id file gives the quest log reader's verdict as well
// as the typed text reader's: what the game logs reading it, "text check"
// prints, and it passes a file only when the game logs nothing.
TEST(ScriptsVerdict, QuestIdFiles)
{
    struct
    {
        const char* pName;
        const char* pText;
        bool bClean; // no error and no warning from the game
    } Rows[] = {
        {"counted records", "[ Strings : 2 ]\n{ StringID:s }\n\"Q_ONE\"\n\"Q_TWO\"\n", true},
        {"records past the count", "[ Strings : 1 ]\n{ StringID:s }\n\"Q_ONE\"\n\"Q_TWO\"\n", true},
        // The quest reader reads a section without a count until a record
        // fails, and logs that failure.
        {"records without a count", "[ Strings ]\n{ StringID:s }\n\"Q_ONE\"\n\"Q_TWO\"\n\"Q_THREE\"\n", false},
        {"a bad record without a count", "[ Strings ]\n{ StringID:s }\n\"Q_ONE\"\n\"Q_TWO\"\n42\n", false},
        {"no StringID field", "[ Strings : 1 ]\n{ Name:s }\n\"Q_ONE\"\n", false},
        {"a bad counted record", "[ Strings : 2 ]\n{ StringID:s }\n\"Q_ONE\"\n7\n", false},
    };
    dumkin_test::temp_dir Dir;
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const std::string Path = Dir.File("CH_01_Quillstead_QuestNames.info");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.pText, std::strlen(r.pText)));
        const verdict_test::game G = verdict_test::Game([&] {
            qarray<qstring> Ids;
            return wembleInventory::ReadQuestIds(r.pText, static_cast<s32>(std::strlen(r.pText)), Path.c_str(), Ids);
        });
        ASSERT_EQ(G.bAccepted && G.Lines.empty(), r.bClean);
        const verdict_test::run Check = verdict_test::Tool({"text", "check", Path});
        EXPECT_EQ(Check.Status, r.bClean ? 0 : 1) << Check.Out << Check.Err;
        for (const std::string& l : G.Lines)
            EXPECT_NE(Check.Out.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Check.Out;
    }
}

// An archive: its index and every part through the game's I/O manager; a
// missing or short part is named by "dfs check", "list" and "extract".
TEST(ScriptsVerdict, Archives)
{
    dumkin_test::temp_dir Dir;
    const std::string Folder = Dir.File("in");
    std::filesystem::create_directories(Folder);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Folder + "/a.txt", "first file", 10));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Folder + "/b.txt", "second file", 11));
    const std::string Name = Dir.File("Pack");
    ASSERT_EQ(verdict_test::Tool({"dfs", "pack", Name, Folder, "--part-size", "100"}).Status, 0);
    const std::vector<unsigned char> Part1 = dumkin_test::ReadFileBytes(Name + ".001");
    ASSERT_FALSE(Part1.empty());
    auto Game = [&] {
        return verdict_test::Game([&] {
            g_IoMgr.Init();
            g_IoMgr.SetDeviceRoot(Dir.Path().c_str());
            const bool bOk = g_IoFs.MountFileSystem("Pack", 1) != 0;
            g_IoMgr.Kill();
            return bOk;
        });
    };
    struct
    {
        const char* pName;
        std::function<void()> Damage;
        const char* pReason;
    } Rows[] = {
        {"whole", [] {}, nullptr},
        {"a part missing", [&] { std::filesystem::remove(Name + ".001"); }, "part 'PACK.001' cannot be opened"},
        {"a part cut short",
         [&] { dumkin_test::WriteFileBytes(Name + ".001", Part1.data(), 3); }, "part 'PACK.001' holds 3 bytes"},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        r.Damage();
        const verdict_test::game G = Game();
        ASSERT_EQ(G.bAccepted, r.pReason == nullptr);
        for (const char* pCommand : {"check", "list", "extract"})
        {
            std::vector<std::string> Args = {"dfs", pCommand, Name};
            if (!std::strcmp(pCommand, "extract"))
                Args.push_back(Dir.File(std::string("out-") + r.pName));
            const verdict_test::run Run = verdict_test::Tool(Args);
            EXPECT_EQ(Run.Status, G.bAccepted ? 0 : 1) << pCommand << "\n" << Run.Out << Run.Err;
            if (r.pReason)
            {
                EXPECT_NE((Run.Out + Run.Err).find(r.pReason), std::string::npos) << pCommand << "\n"
                                                                                   << Run.Out << Run.Err;
            }
        }
    }
    const verdict_test::run Missing = verdict_test::Tool({"dfs", "list", Dir.File("Nothing")});
    EXPECT_EQ(Missing.Status, 1);
    EXPECT_NE(Missing.Err.find("'" + Dir.File("Nothing") + ".DFS' is missing"), std::string::npos) << Missing.Err;
}

// "mesh clean" of a raw mesh cut anywhere: the reader refuses it (nothing is
// written) or the cleaned mesh passes "mesh check"; never a written mesh that
// the checks refuse.
TEST(ScriptsVerdict, RawMeshCleanWritesOnlyWhatMeshCheckTakes)
{
    const std::vector<unsigned char> Mesh =
        dumkin_test::ReadFileBytes(dumkin_test::SourceDir() + "/tests/corpus/RawMesh/mesh_full.txt");
    ASSERT_GT(Mesh.size(), 1000u);
    dumkin_test::temp_dir Dir;
    std::vector<size_t> Cuts = {980}; // just after the "[ Materials : 1 ]" header
    for (size_t n = 97; n < Mesh.size(); n += 97)
        Cuts.push_back(n);
    Cuts.push_back(Mesh.size());
    for (size_t n : Cuts)
    {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const std::string In = Dir.File("cut" + std::to_string(n) + ".txt"), Out = In + ".clean";
        ASSERT_TRUE(dumkin_test::WriteFileBytes(In, Mesh.data(), n));
        const verdict_test::run Clean = verdict_test::Tool({"mesh", "clean", In, Out});
        const bool bWritten = std::filesystem::exists(Out);
        EXPECT_EQ(Clean.Status == 0, bWritten) << Clean.Err;
        if (bWritten)
        {
            EXPECT_EQ(verdict_test::Tool({"mesh", "check", Out}).Status, 0);
        }
        else
        {
            EXPECT_NE(Clean.Err.find("dumkin-data mesh: "), std::string::npos) << Clean.Err;
        }
    }
}
