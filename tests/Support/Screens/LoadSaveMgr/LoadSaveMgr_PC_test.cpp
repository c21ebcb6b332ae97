// The save store against a real save folder ($XDG_DATA_HOME in a scratch
// folder): numbering, listing, confirmation, load, delete, and damaged or
// failing files.
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/mcmessage.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// The message dialog of the tests: records the answer word so the test can
// answer as the player would.
class lsm_test_box : public mcmessage
{
public:
    void Configure(const qwchar*, const qwchar*, const qwchar*, qcolor, s32* pAnswer) override
    {
        m_pAnswer = pAnswer;
        m_Opened++;
    }
    s32* m_pAnswer = nullptr;
    s32 m_Opened = 0;
};

class lsm_test_ui : public ui_manager
{
public:
    ui_dialog* OpenDialog(s32, const char* pClass, const irect& Rect, ui_dialog*, s32) override
    {
        m_LastClass = pClass;
        m_LastRect = Rect;
        return &m_Box;
    }
    void EndDialog(s32, qbool) override { m_Ended++; }
    lsm_test_box m_Box;
    std::string m_LastClass;
    irect m_LastRect = {};
    s32 m_Ended = 0;
};

static s64 s_LsmTestClock = 1000000;
static s64 lsm_test_Now()
{
    return s_LsmTestClock;
}

static std::string s_LsmTestCapture;
static s32 s_LsmTestLoadedCalls = 0;

class LoadSaveMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* pOld = std::getenv("XDG_DATA_HOME");
        m_bHadOld = pOld != nullptr;
        m_Old = pOld ? pOld : "";
        setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
        m_Folder = m_Home.Path() + "/The Dumkin Demo";
        g_UiMgr = &m_Ui;
        g_GameState.SetCurrentChapter(1);
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        FrontEnd_Mgr::SetSaveChapter(-1);
        FrontEnd_Mgr::SetSkipLevelLoad(TRUE);
        FrontEnd_Mgr::SetSaveLevel("");
        g_GameState.SetLevelName("");
        g_GameState.m_bOutsideStory = FALSE;
        s_LsmTestCapture.clear();
        s_LsmTestLoadedCalls = 0;
        loadsave_app_hooks Hooks = {nullptr, [](const char* p) { s_LsmTestCapture = p; },
                                    [] { s_LsmTestLoadedCalls++; }, nullptr, nullptr};
        g_LoadSaveMgr.SetAppHooks(Hooks);
        g_LoadSaveMgr.SetTimeSourceForTests(lsm_test_Now);
        g_LoadSaveMgr.Refresh();
    }
    void TearDown() override
    {
        g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
        g_LoadSaveMgr.SetTimeSourceForTests(nullptr);
        g_LoadSaveMgr.ReleaseThumbnail();
        g_UiMgr = nullptr;
        g_GameState.SetCurrentChapter(-1);
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        FrontEnd_Mgr::SetSaveLevel("");
        g_GameState.SetLevelName("");
        g_GameState.m_bOutsideStory = FALSE;
        if (m_bHadOld)
            setenv("XDG_DATA_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    std::string Path(const std::string& Name) const { return m_Folder + "/" + Name; }
    bool Exists(const std::string& Name) const { return std::filesystem::exists(Path(Name)); }

    // Saves a new slot at the given clock and returns its file name.
    std::string SaveNew(s64 Time)
    {
        s_LsmTestClock = Time;
        EXPECT_TRUE(g_LoadSaveMgr.Save(g_LoadSaveMgr.GetSlotCount()));
        // The newest slot is first.
        save_slot Slot;
        EXPECT_TRUE(g_LoadSaveMgr.GetSlotInfo(0, &Slot));
        return Slot.FileName;
    }

    // A save file image written straight into the folder.
    void WriteRaw(const std::string& Name, s32 Mode, s64 Time, s32 BlockSize = 8)
    {
        save_header H;
        std::memset(&H, 0, sizeof(H));
        H.Chapter = 3;
        H.Mode = Mode;
        H.SaveTime = Time;
        std::vector<u8> Block(static_cast<size_t>(BlockSize), 0);
        s32 Size = 0;
        u8* p = savefile_BuildImage(Name.c_str(), H, Block.data(), BlockSize, &Size);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path(Name), p, static_cast<size_t>(Size)));
        q_free(p);
    }

    std::vector<std::string> SlotNames() const
    {
        std::vector<std::string> Names;
        save_slot Slot;
        for (s32 i = 0; g_LoadSaveMgr.GetSlotInfo(i, &Slot); i++)
            Names.push_back(Slot.FileName);
        return Names;
    }

    dumkin_test::temp_dir m_Home;
    std::string m_Folder;
    lsm_test_ui m_Ui;
    bool m_bHadOld = false;
    std::string m_Old;
};

TEST_F(LoadSaveMgrTest, NewSavesTakeTheFirstFreeNumber)
{
    EXPECT_EQ(SaveNew(100), "Quillstead - 1.dumkin");
    EXPECT_EQ(SaveNew(200), "Quillstead - 2.dumkin");
    g_GameState.SetCurrentChapter(0);
    EXPECT_EQ(SaveNew(300), "Slumberfield - 1.dumkin");

    // With 1 and 3 of a chapter present, the next save takes 2.
    g_GameState.SetCurrentChapter(4);
    WriteRaw("Upcliff - 1.dumkin", 1, 10);
    WriteRaw("Upcliff - 3.dumkin", 1, 20);
    g_LoadSaveMgr.Refresh();
    EXPECT_EQ(SaveNew(400), "Upcliff - 2.dumkin");

    // The thumbnail of the next frame is asked for under the name without
    // ".dumkin" (the capture adds ".qbmp").
    EXPECT_EQ(s_LsmTestCapture, Path("Upcliff - 2"));

    save_slot Slot;
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotInfo(0, &Slot));
    EXPECT_EQ(Slot.Header.Chapter, 4);
    EXPECT_EQ(Slot.Header.Mode, 1);
    EXPECT_EQ(Slot.Header.ModeFlag, 0);
    EXPECT_EQ(Slot.Header.SaveTime, 400);
    EXPECT_GT(Slot.Header.BlockSize, 0);
    EXPECT_EQ(std::string(Slot.DisplayName).rfind("Upcliff - ", 0), 0u);
}

TEST_F(LoadSaveMgrTest, ListingSkipsForeignAndDamagedFilesAndSortsNewestFirst)
{
    WriteRaw("b old.dumkin", 1, 100);
    WriteRaw("a new.DUMKIN", 1, 300);
    WriteRaw("c mid.dumkin", 7, 200);   // unknown modes are listed
    WriteRaw("d other.dumkin", 3, 400); // another store's save
    WriteRaw("e other.dumkin", 0, 400);
    WriteRaw("notes.txt", 1, 500);
    WriteRaw(".hidden.dumkin", 1, 500);
    std::filesystem::create_directory(Path("folder.dumkin"));
    WriteRaw("a name much longer than the slot.dumkin", 1, 500);

    // Damaged files: none may crash the listing or appear in it.
    struct row
    {
        const char* pName;
        std::vector<u8> Bytes;
    };
    const std::vector<row> Rows = {
        {"empty.dumkin", {}},
        {"short.dumkin", {5, 0}},
        {"huge name.dumkin", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"long name.dumkin", {0x00, 0x00, 0x00, 0x40, 'a', 'b', 0}},
        {"no header.dumkin", {1, 0, 0, 0, 'a', 0, 1, 0, 0, 0}},
    };
    for (const row& R : Rows)
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path(R.pName), R.Bytes));
    // A save whose block was cut short (a copy that did not finish): its
    // head reads, so it is listed, and choosing it is refused with the notice.
    WriteRaw("cut block.dumkin", 1, 50, 64);
    std::filesystem::resize_file(Path("cut block.dumkin"), std::filesystem::file_size(Path("cut block.dumkin")) - 1);

    g_LoadSaveMgr.Refresh();
    EXPECT_EQ(SlotNames(),
              (std::vector<std::string>{"a new.DUMKIN", "c mid.dumkin", "b old.dumkin", "cut block.dumkin"}));
    save_slot Slot;
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotInfo(1, &Slot));
    EXPECT_EQ(Slot.Header.ModeFlag, 0);
    EXPECT_STREQ(Slot.DisplayName, "c mid.dumkin");
    EXPECT_FALSE(g_LoadSaveMgr.GetSlotInfo(4, &Slot));
    EXPECT_FALSE(g_LoadSaveMgr.GetSlotInfo(-1, &Slot));

    debug_capture Log;
    const s32 Notices = m_Ui.m_Box.m_Opened;
    g_LoadSaveMgr.RequestLoad(3);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_FALSE(FrontEnd_Mgr::IsLoadingSave());
    EXPECT_EQ(m_Ui.m_Box.m_Opened, Notices + 1) << "the player is told";
    EXPECT_NE(Log.Get().find("cut block.dumkin: block of 64 bytes runs past the end of the file"), std::string::npos)
        << Log.Get();
}

// Temporaries of a run killed while writing a save or its thumbnail go when
// the game starts (RemoveLeftovers) and at every listing, and so does the
// level record of a new save whose save never came (a kill between the two
// writes), each with a line; other hidden files, folders, the saves and the
// records of saves that are there (the extension in any case) stay.
TEST_F(LoadSaveMgrTest, TemporariesOfAKilledRunGoAtStartAndAtListing)
{
    for (const bool bAtStart : {true, false})
    {
        SCOPED_TRACE(bAtStart ? "at start" : "at listing");
        WriteRaw("Upcliff - 1.dumkin", 1, 10);
        WriteRaw("Crag - 3.DUMKIN", 1, 20);
        const char* const Stale[] = {".Upcliff - 2.dumkin.tmp", ".Upcliff - 1.qbmp.tmp", "Upcliff - 1.qbmp.tmp",
                                     ".Upcliff - 1.level.tmp", "Hamlet - 2.level"};
        for (const char* pName : Stale)
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Path(pName), "half", 4));
        const char* const Kept[] = {".notes.tmp", "Upcliff - 1.level", "Crag - 3.level", "notes.LEVEL"};
        for (const char* pName : Kept)
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Path(pName), "keep", 4));
        std::filesystem::create_directory(Path(".folder.dumkin.tmp"));
        std::filesystem::create_directory(Path("Folder - 1.level"));

        debug_capture Log;
        if (bAtStart)
            g_LoadSaveMgr.RemoveLeftovers();
        else
        {
            g_LoadSaveMgr.Refresh();
            EXPECT_EQ(SlotNames(), (std::vector<std::string>{"Crag - 3.DUMKIN", "Upcliff - 1.dumkin"}));
        }
        for (const char* pName : Stale)
            EXPECT_FALSE(Exists(pName)) << pName;
        for (const char* pName : Kept)
            EXPECT_TRUE(Exists(pName)) << pName;
        EXPECT_TRUE(Exists(".folder.dumkin.tmp"));
        EXPECT_TRUE(Exists("Folder - 1.level"));
        EXPECT_TRUE(Exists("Upcliff - 1.dumkin"));
        EXPECT_NE(Log.Get().find("removed \"" + Path("Hamlet - 2.level") +
                                 "\", the level record of a save that is not there (a run stopped between writing "
                                 "the two)"),
                  std::string::npos)
            << Log.Get();
        std::filesystem::remove(Path("Crag - 3.DUMKIN"));
        std::filesystem::remove(Path("Crag - 3.level"));
    }
}

TEST_F(LoadSaveMgrTest, OverwriteAsksAndNoLeavesTheFileUnchanged)
{
    const std::string Name = SaveNew(100);
    const std::vector<unsigned char> Before = dumkin_test::ReadFileBytes(Path(Name));

    s_LsmTestClock = 200;
    g_LoadSaveMgr.RequestSave(0, FALSE);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_CONFIRM_OVERWRITE);
    EXPECT_EQ(m_Ui.m_LastClass, "mcmessage");
    EXPECT_EQ(m_Ui.m_LastRect.r - m_Ui.m_LastRect.l, 300);
    EXPECT_EQ(m_Ui.m_LastRect.b - m_Ui.m_LastRect.t, 200);
    ASSERT_NE(m_Ui.m_Box.m_pAnswer, nullptr);

    // No answer yet: nothing changes; further requests are refused.
    g_LoadSaveMgr.Update();
    g_LoadSaveMgr.RequestDelete(0);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_CONFIRM_OVERWRITE);

    *m_Ui.m_Box.m_pAnswer = LSM_ANSWER_NO;
    g_LoadSaveMgr.Update();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(dumkin_test::ReadFileBytes(Path(Name)), Before);

    g_LoadSaveMgr.RequestSave(0, FALSE);
    *m_Ui.m_Box.m_pAnswer = LSM_ANSWER_YES;
    g_LoadSaveMgr.Update();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_SAVED);
    EXPECT_NE(dumkin_test::ReadFileBytes(Path(Name)), Before);
    save_slot Slot;
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotInfo(0, &Slot));
    EXPECT_EQ(Slot.Header.SaveTime, 200);
    EXPECT_EQ(g_LoadSaveMgr.GetSlotCount(), 1);
    // No temporary file is left in the folder.
    s32 Entries = 0;
    for (const auto& E : std::filesystem::directory_iterator(m_Folder))
    {
        (void)E;
        Entries++;
    }
    EXPECT_EQ(Entries, 1);
}

TEST_F(LoadSaveMgrTest, FailedSavesLoseNothing)
{
    const std::string Name = SaveNew(100);
    const std::vector<unsigned char> Before = dumkin_test::ReadFileBytes(Path(Name));

    // The temporary file of an overwrite cannot be made: the old file and
    // slot stay as they were.
    ASSERT_EQ(mkdir(Path("." + Name + ".tmp").c_str(), 0700), 0);
    s_LsmTestClock = 200;
    g_LoadSaveMgr.RequestSave(0, TRUE);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(dumkin_test::ReadFileBytes(Path(Name)), Before);
    save_slot Slot;
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotInfo(0, &Slot));
    EXPECT_EQ(Slot.Header.SaveTime, 100);

    // A new save that fails leaves no slot behind.
    ASSERT_EQ(mkdir(Path(".Quillstead - 2.dumkin.tmp").c_str(), 0700), 0);
    g_LoadSaveMgr.RequestSave(5, FALSE);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(g_LoadSaveMgr.GetSlotCount(), 1);
    EXPECT_FALSE(Exists("Quillstead - 2.dumkin"));
}

TEST_F(LoadSaveMgrTest, LoadHandsTheBlockOnAndRefusesDamagedFiles)
{
    const std::string Name = SaveNew(100);
    g_LoadSaveMgr.RequestLoad(0);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_LOADED);
    EXPECT_TRUE(FrontEnd_Mgr::IsLoadingSave());
    EXPECT_EQ(FrontEnd_Mgr::GetSaveChapter(), 1);
    EXPECT_FALSE(FrontEnd_Mgr::GetSkipLevelLoad());
    EXPECT_EQ(s_LsmTestLoadedCalls, 1);

    // The file changes under the listing: every damage is refused.
    const std::vector<unsigned char> Good = dumkin_test::ReadFileBytes(Path(Name));
    const size_t HeaderAt = 4 + (Good[0] | Good[1] << 8) + 1;
    struct row
    {
        const char* pName;
        void (*Damage)(std::vector<unsigned char>&, size_t);
    };
    const row Rows[] = {
        {"truncated", [](std::vector<unsigned char>& v, size_t) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end()); }},
        {"block size huge",
         [](std::vector<unsigned char>& v, size_t At) { v[At + 32] = 0xFF, v[At + 33] = 0xFF, v[At + 35] = 0x7F; }},
        {"block size negative", [](std::vector<unsigned char>& v, size_t At) { v[At + 35] = 0x80; }},
        {"name length huge", [](std::vector<unsigned char>& v, size_t) { v[3] = 0x7F; }},
        {"block garbage", [](std::vector<unsigned char>& v, size_t At) { std::memset(&v[At + 48], 0xAB, v.size() - At - 48); }},
        {"empty", [](std::vector<unsigned char>& v, size_t) { v.clear(); }},
        {"chapter outside the table", [](std::vector<unsigned char>& v, size_t At) { v[At] = 12; }},
        {"chapter negative", [](std::vector<unsigned char>& v, size_t At) { v[At + 3] = 0xFF; }},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::vector<unsigned char> Bad = Good;
        R.Damage(Bad, HeaderAt);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path(Name), Bad));
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        const s32 Notices = m_Ui.m_Box.m_Opened;
        g_LoadSaveMgr.RequestLoad(0);
        EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
        EXPECT_FALSE(FrontEnd_Mgr::IsLoadingSave());
        EXPECT_EQ(m_Ui.m_Box.m_Opened, Notices + 1) << "the player is told";
    }
    g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
    g_LoadSaveMgr.RequestLoad(7);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
}

// The application's answers about levels: the chapter table's level, and
// what a level holds (the levels asked about are remembered).
static std::vector<std::string> s_LsmTestAsked;
static bool s_LsmTestLevelFound = true;
static s32 s_LsmTestLevelLayers = -1;
static const char* lsm_test_ChapterLevel(s32 Chapter)
{
    return Chapter == 1 ? "Ch01_Quillstead" : "Ch_Other";
}
static bool lsm_test_DescribeLevel(const char* pLevel, loadsave_level_facts* pOut)
{
    s_LsmTestAsked.push_back(pLevel);
    pOut->Layers = s_LsmTestLevelLayers;
    return s_LsmTestLevelFound;
}
static void lsm_test_LevelHooks()
{
    s_LsmTestAsked.clear();
    s_LsmTestLevelFound = true;
    s_LsmTestLevelLayers = -1;
    g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, [] { s_LsmTestLoadedCalls++; }, lsm_test_ChapterLevel,
                               lsm_test_DescribeLevel});
}

// A save whose stream does not hold together with the layers of the level it
// would come back in (a damaged one, or one of another level), or whose
// level the game no longer has, is refused when it is loaded: the store
// stays idle, the player gets the notice, and the capture in memory (the
// running level's) stays whole. A level the application cannot describe
// takes the save unchecked.
TEST_F(LoadSaveMgrTest, ASaveThatDoesNotFitItsLevelIsRefusedAtLoad)
{
    const std::string Name = SaveNew(100);
    g_SaveMgr.SaveState();
    const std::vector<u8> Before(g_SaveMgr.GetStream().GetDataPtr(),
                                 g_SaveMgr.GetStream().GetDataPtr() + g_SaveMgr.GetStream().GetNBytesUsed());
    lsm_test_LevelHooks();
    struct row
    {
        const char* pName;
        bool bFound;
        s32 Layers;
        bool bLoaded;
    };
    const row Rows[] = {
        // 100000 layers: the layer flags alone run past the stream.
        {"the layer flags run past the stream", true, 100000, false},
        {"the level is not in the game's data", false, -1, false},
        {"the level the save was made in", true, 0, true},
        {"a level the application cannot tell", true, -1, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        s_LsmTestAsked.clear();
        s_LsmTestLevelFound = r.bFound;
        s_LsmTestLevelLayers = r.Layers;
        s_LsmTestLoadedCalls = 0;
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        const s32 Failures = g_LoadSaveMgr.GetLoadFailures();
        const s32 Notices = m_Ui.m_Box.m_Opened;
        g_LoadSaveMgr.RequestLoad(0);
        // A save without a record of its level comes back in its chapter's.
        EXPECT_EQ(s_LsmTestAsked, std::vector<std::string>{"Ch01_Quillstead"});
        EXPECT_EQ(g_LoadSaveMgr.GetState(), r.bLoaded ? LSM_STATE_LOADED : LSM_STATE_IDLE);
        EXPECT_EQ(FrontEnd_Mgr::IsLoadingSave() != 0, r.bLoaded);
        EXPECT_EQ(s_LsmTestLoadedCalls, r.bLoaded ? 1 : 0);
        EXPECT_EQ(m_Ui.m_Box.m_Opened, Notices + (r.bLoaded ? 0 : 1));
        EXPECT_EQ(g_LoadSaveMgr.GetLoadFailures(), Failures + (r.bLoaded ? 0 : 1));
        if (r.bLoaded)
        {
            EXPECT_STREQ(FrontEnd_Mgr::GetSaveLevel(), "Ch01_Quillstead");
            continue;
        }
        EXPECT_EQ(m_Ui.m_LastClass, "mcmessage");
        ASSERT_NE(g_SaveMgr.GetStream().GetDataPtr(), nullptr);
        EXPECT_EQ(std::vector<u8>(g_SaveMgr.GetStream().GetDataPtr(), g_SaveMgr.GetStream().GetDataPtr() + Before.size()),
                  Before)
            << "the capture in memory is kept";
    }
    EXPECT_TRUE(Exists(Name));
}

// A save made in a level the chapter table does not name is named after that
// level and keeps it in a record beside it: it comes back there, whatever
// its chapter. A save over it made in a chapter's own level drops the
// record; one made in another such level rewrites it. A save without its
// line in the record (an older save) comes back in its chapter's level; a
// line naming no plain level name, or a record that cannot be read, is
// refused with the notice. Deleting a save takes its record with it.
TEST_F(LoadSaveMgrTest, ASaveComesBackInTheLevelItWasMadeIn)
{
    lsm_test_LevelHooks();
    g_GameState.m_bOutsideStory = TRUE;
    g_GameState.SetLevelName("Hamlet");
    const std::string Name = SaveNew(100);
    EXPECT_EQ(Name, "Hamlet - 1.dumkin");
    save_slot Slot;
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotInfo(0, &Slot));
    EXPECT_EQ(std::string(Slot.DisplayName).rfind("Hamlet - ", 0), 0u) << Slot.DisplayName;
    EXPECT_EQ(Slot.Header.Chapter, 1);
    const auto Record = [&] {
        const std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path("Hamlet - 1.level"));
        return std::string(Bytes.begin(), Bytes.end());
    };
    EXPECT_EQ(Record(), "100 Hamlet\n");

    struct row
    {
        const char* pName;
        bool bOutside;      // the level saved in lies outside the chapter table
        const char* pLevel; // the level saved in (null: no save, the record is written as given)
        const char* pRecord; // the record after the save, or as written (null: none)
        const char* pBackIn; // the level the save comes back in (null: refused)
    };
    const std::string Long(SAVE_SIDE_MAX_BYTES + 1, '1');
    const row Rows[] = {
        {"made outside the chapter table", true, nullptr, "100 Hamlet\n", "Hamlet"},
        {"overwritten in its chapter's level", false, "Ch01_Quillstead", nullptr, "Ch01_Quillstead"},
        {"overwritten in another level", true, "Wilds", "300 Wilds\n", "Wilds"},
        {"a record without its line", true, nullptr, "100 Hamlet\n", "Ch01_Quillstead"},
        {"a line naming a path", true, nullptr, "300 ../Hamlet\n", nullptr},
        {"a record too long to be one", true, nullptr, Long.c_str(), nullptr},
    };
    s64 Clock = 100;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        if (r.pLevel)
        {
            g_GameState.m_bOutsideStory = r.bOutside ? TRUE : FALSE;
            g_GameState.SetLevelName(r.pLevel);
            s_LsmTestClock = Clock += 100;
            g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
            g_LoadSaveMgr.RequestSave(0, TRUE);
            ASSERT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_SAVED);
            EXPECT_EQ(SlotNames(), std::vector<std::string>{"Hamlet - 1.dumkin"});
        }
        else if (r.pRecord)
        {
            ASSERT_TRUE(dumkin_test::WriteFileBytes(Path("Hamlet - 1.level"), r.pRecord, std::strlen(r.pRecord)));
        }
        EXPECT_EQ(Exists("Hamlet - 1.level"), r.pRecord != nullptr);
        if (r.pRecord)
        {
            EXPECT_EQ(Record(), r.pRecord);
        }

        s_LsmTestAsked.clear();
        FrontEnd_Mgr::SetLoadingSave(FALSE);
        FrontEnd_Mgr::SetSaveLevel("");
        g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
        const s32 Notices = m_Ui.m_Box.m_Opened;
        g_LoadSaveMgr.RequestLoad(0);
        if (r.pBackIn)
        {
            EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_LOADED);
            EXPECT_EQ(s_LsmTestAsked, std::vector<std::string>{r.pBackIn});
            EXPECT_STREQ(FrontEnd_Mgr::GetSaveLevel(), r.pBackIn);
            EXPECT_EQ(FrontEnd_Mgr::GetSaveChapter(), 1);
        }
        else
        {
            EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
            EXPECT_TRUE(s_LsmTestAsked.empty());
            EXPECT_FALSE(FrontEnd_Mgr::IsLoadingSave());
            EXPECT_EQ(m_Ui.m_Box.m_Opened, Notices + 1) << "the player is told";
        }
    }

    g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
    g_LoadSaveMgr.RequestDelete(0);
    *m_Ui.m_Box.m_pAnswer = LSM_ANSWER_YES;
    g_LoadSaveMgr.Update();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_DELETED);
    EXPECT_FALSE(Exists("Hamlet - 1.dumkin"));
    EXPECT_FALSE(Exists("Hamlet - 1.level"));
}

// A save over one made in another level that fails to be written leaves the
// old save whole and its record still naming its level for it; a new save
// that fails leaves no record behind.
TEST_F(LoadSaveMgrTest, AFailedSaveLeavesTheOldSaveInItsLevel)
{
    lsm_test_LevelHooks();
    g_GameState.m_bOutsideStory = TRUE;
    g_GameState.SetLevelName("Hamlet");
    const std::string Name = SaveNew(100);
    const std::vector<unsigned char> Before = dumkin_test::ReadFileBytes(Path(Name));

    g_GameState.SetLevelName("Wilds");
    ASSERT_EQ(mkdir(Path("." + Name + ".tmp").c_str(), 0700), 0);
    s_LsmTestClock = 200;
    g_LoadSaveMgr.RequestSave(0, TRUE);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(dumkin_test::ReadFileBytes(Path(Name)), Before);
    const std::vector<unsigned char> Record = dumkin_test::ReadFileBytes(Path("Hamlet - 1.level"));
    EXPECT_EQ(std::string(Record.begin(), Record.end()), "200 Wilds\n100 Hamlet\n");
    g_LoadSaveMgr.Refresh();
    g_LoadSaveMgr.RequestLoad(0);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_LOADED);
    EXPECT_EQ(s_LsmTestAsked, std::vector<std::string>{"Hamlet"});

    ASSERT_EQ(mkdir(Path(".Wilds - 1.dumkin.tmp").c_str(), 0700), 0);
    g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
    g_LoadSaveMgr.RequestSave(1, FALSE);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(g_LoadSaveMgr.GetSlotCount(), 1);
    EXPECT_FALSE(Exists("Wilds - 1.dumkin"));
    EXPECT_FALSE(Exists("Wilds - 1.level"));
}

TEST_F(LoadSaveMgrTest, DeleteRemovesTheSaveAndItsThumbnail)
{
    const std::string First = SaveNew(100);
    const std::string Second = SaveNew(200);
    const std::string Third = SaveNew(300);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path("Quillstead - 2.qbmp"), "x", 1));

    g_LoadSaveMgr.RequestDelete(1); // the middle one: "- 2"
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_CONFIRM_DELETE);
    *m_Ui.m_Box.m_pAnswer = LSM_ANSWER_YES;
    g_LoadSaveMgr.Update();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_DELETED);
    EXPECT_FALSE(Exists(Second));
    EXPECT_FALSE(Exists("Quillstead - 2.qbmp"));
    EXPECT_EQ(SlotNames(), (std::vector<std::string>{Third, First}));

    g_LoadSaveMgr.SetState(LSM_STATE_IDLE);
    g_LoadSaveMgr.RequestDelete(2);
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
}
