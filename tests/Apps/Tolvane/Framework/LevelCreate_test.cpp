/*
 * Runs the level scripts against fake package, cue and end-of-level services and checks what the
 * levels ask of them. The fixture installs the fakes in the structure level_GetServices returns.
 * They write through s_pRec into the fixture's m_Rec, which a test reads after taking a level
 * through LevelCreate, Init and Kill. Further tests cover the cue queue, the saved record,
 * range-checked reads, lookups by name and the global state that one chapter changes. The managers
 * are globals shared between tests, so SetUp prepares them before a level is made and TearDown
 * clears them afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Apps/Tolvane/Framework/fw_test_types.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "q_plus.h"
#include "test_support.h"

namespace
{
// Records the level's package calls ("+path" loaded, "-path" unloaded) and
// plays cues from a script of which exist and how long they play.
struct level_recorder
{
    // Loads and unloads share one log, so a test can tell where Init's entries end and Kill's
    // begin.
    std::vector<std::string> Log;
    // Holds missing cues too, since rec_Play appends before it looks in Missing.
    std::vector<std::string> Played;
    std::vector<std::string> Missing; // cues that do not exist
    std::vector<u32> Stopped;         // voices that no longer play
    s32 nEnds = 0;
};
// The fakes take no context argument, so they reach the running test's recorder through this
// pointer. It is set only between SetUp and TearDown, and the fakes do not check it for null.
level_recorder* s_pRec = nullptr;

s32 rec_Load(const char* p)
{
    s_pRec->Log.push_back(std::string("+") + p);
    return 1;
}
s32 rec_Unload(const char* p)
{
    s_pRec->Log.push_back(std::string("-") + p);
    return 1;
}
u32 rec_Play(const char* p)
{
    s_pRec->Played.push_back(p);
    if (std::find(s_pRec->Missing.begin(), s_pRec->Missing.end(), p) != s_pRec->Missing.end())
        return 0;
    // The voice is the 1-based position in Played, which keeps 0 free for a cue that did not
    // start. A missing cue still takes a position: after "Victory" and "NoSuchCue", "Outro" gets
    // voice 3.
    return u32(s_pRec->Played.size());
}
qbool rec_IsPlaying(u32 Voice)
{
    // A voice plays until a test lists its number in Stopped. Voice 0 also reads as playing here,
    // so a queue that moves on after a missing cue has to test for 0 itself.
    return std::find(s_pRec->Stopped.begin(), s_pRec->Stopped.end(), Voice) == s_pRec->Stopped.end() ? TRUE : FALSE;
}
void rec_End() { s_pRec->nEnds++; }

// gtest builds a new fixture object for each test, so m_Rec starts empty without being cleared in
// SetUp.
class level_scripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the fakes are installed, because they dereference the pointer.
        s_pRec = &m_Rec;
        level_services& S = level_GetServices();
        S.LoadPackage = rec_Load;
        S.UnloadPackage = rec_Unload;
        S.Play = rec_Play;
        S.IsPlaying = rec_IsPlaying;
        S.EndLevel = rec_End;
        g_RscMgr.Init();
        g_RscMgr.SetRootPath("Data/Levels", 0);
        // The audio packages resolve against root 1, which is why the expected paths below begin
        // with "Data/Common/audio/".
        g_RscMgr.SetRootPath("Data/Common", 1);
        q_strcpy(g_GameState.m_Language, "ENG");
    }
    void TearDown() override
    {
        // Takes the fakes out while s_pRec is still set, so the steps below cannot reach them with
        // a null recorder.
        level_ResetServices();
        g_SubtitleMgr.UnloadSubTitles();
        // Some levels' Init turns the rain on; the tests after these start dry.
        g_WeatherMgr.ResetState();
        q_strcpy(g_GameState.m_Language, "ENG");
        g_RscMgr.Kill();
        s_pRec = nullptr;
    }
    // The packages loaded by Init, in order.
    std::vector<std::string> Loaded() const
    {
        // The sign is cut off so that the result compares directly with plain paths and with the
        // names Kill unloads.
        std::vector<std::string> Out;
        for (const std::string& s : m_Rec.Log)
            if (s[0] == '+')
                Out.push_back(s.substr(1));
        return Out;
    }
    level_recorder m_Rec;
};
} // namespace

TEST_F(level_scripts, TheFactoryPicksTheClassByKeyInAnyCase)
{
    struct row
    {
        const char* pName;
        // A reference, because std::type_info cannot be copied.
        const std::type_info& Type;
        const char* pStored; // the name IsNamed answers to after Init
    };
    // The key is compared without regard to case but as a whole: "CH05_GLINTFALL" is found, while
    // "Ch05_Glintfalls", one letter longer, gives LevelDefault. The chapter number must match as
    // written too, so "Ch4_Upcliff" is found and "Ch04_Upcliff" is not. Empty and null keys also
    // give the default level.
    const row Rows[] = {
        {"Ch05_Glintfall", typeid(LevelGlintfall), "Ch05_Glintfall"},
        {"CH05_GLINTFALL", typeid(LevelGlintfall), "Ch05_Glintfall"},
        {"Ch05_Glintfalls", typeid(LevelDefault), "Default"},
        {"Ch00_SlumberField", typeid(LevelSlumberfield), "Ch00_SlumberField"},
        {"Ch01_Quillstead", typeid(LevelQuillstead), "Ch01_Quillstead"},
        {"Ch02_SpitSupper", typeid(LevelSpitSupper), "CH02_SpitSupper"},
        {"Ch02a_Cragpit", typeid(LevelCragpit), "CH02a_Cragpit"},
        {"Ch4_Upcliff", typeid(LevelUpcliff), "Upcliff"},
        {"Ch04_Upcliff", typeid(LevelDefault), "Default"},
        {"CH06: Gloamwald", typeid(LevelGloamwald), "CH06: Gloamwald"},
        {"CH06a_SpiderBoss", typeid(LevelSpiderBoss), "CH06a_SpiderBoss"},
        {"Ch07_CasksAdrift", typeid(LevelCasksAdrift), "CH07_CasksAdrift"},
        {"CH08_Fennport", typeid(LevelFennport), "CH08_Fennport"},
        {"Ch09_Varnox", typeid(LevelVarnox), "CH09_Varnox"},
        {"Ch10_Cinder_Crag", typeid(LevelCinderCrag), "CH10_CinderCrag"},
        {"Ch11_StormBreak", typeid(LevelStormBreak), "Ch11_StormBreak"},
        {"", typeid(LevelDefault), "Default"},
        {nullptr, typeid(LevelDefault), "Default"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName ? r.pName : "(null)");
        std::unique_ptr<level> pLevel(LevelCreate(r.pName));
        ASSERT_NE(pLevel, nullptr);
        // typeid on a reference to a polymorphic class gives the class really built; on the
        // pointer it would give only the declared pointer type.
        const level& Made = *pLevel;
        EXPECT_EQ(typeid(Made), r.Type);
        EXPECT_FALSE(pLevel->IsNamed(r.pStored)); // the name comes with Init
        pLevel->Init();
        EXPECT_TRUE(pLevel->IsNamed(r.pStored));
        pLevel->Kill();
    }
    // Other subsystems test the stored names, not the keys.
    std::unique_ptr<level> pUpcliff(LevelCreate("Ch4_Upcliff"));
    pUpcliff->Init();
    // IsNamed ignores case as well, but the key stops matching wherever the stored name is spelt
    // differently.
    EXPECT_TRUE(pUpcliff->IsNamed("upcliff"));
    EXPECT_FALSE(pUpcliff->IsNamed("Ch4_Upcliff"));
    pUpcliff->Kill();
    std::unique_ptr<level> pCrag(LevelCreate("Ch10_Cinder_Crag"));
    pCrag->Init();
    EXPECT_TRUE(pCrag->IsNamed("CH10_CinderCrag"));
    EXPECT_FALSE(pCrag->IsNamed("Ch10_Cinder_Crag"));
    EXPECT_FALSE(pCrag->IsNamed(nullptr));
    pCrag->Kill();
}

// Walks the whole table plus one level outside it, and compares the unloads Kill logs with the
// loads Init logged.
TEST_F(level_scripts, KillUnloadsExactlyWhatInitLoaded)
{
    s32 nRows = 0;
    const level_row* pTable = level_GetTable(nRows);
    // Adding or removing a table row fails here until the count is changed to match.
    ASSERT_EQ(nRows, 13);
    std::vector<const char*> Keys;
    for (s32 i = 0; i < nRows; i++)
        Keys.push_back(pTable[i].pKey);
    Keys.push_back("Hamlet"); // the Default level, with its own packages
    for (const char* pKey : Keys)
    {
        SCOPED_TRACE(pKey);
        // One recorder serves the whole loop, so the previous level's entries must go first.
        m_Rec.Log.clear();
        std::unique_ptr<level> pLevel(LevelCreate(pKey));
        pLevel->Init();
        // Copied before Kill, so the check at the end does not depend on what Kill does to the
        // subtitles.
        const std::string Subtitles = g_SubtitleMgr.GetPackage();
        const std::vector<std::string> In = Loaded();
        // Entries from this index on were logged by Kill, and each of them must be an unload.
        const size_t nLoads = m_Rec.Log.size();
        pLevel->Kill();
        std::vector<std::string> Out;
        for (size_t i = nLoads; i < m_Rec.Log.size(); i++)
        {
            ASSERT_EQ(m_Rec.Log[i][0], '-') << m_Rec.Log[i];
            Out.push_back(m_Rec.Log[i].substr(1));
        }
        // Vectors compare by position, so the unloads must come in loading order, not in reverse.
        EXPECT_EQ(Out, In);
        // Without this, a level that loads nothing would pass, as two empty lists are equal.
        EXPECT_FALSE(In.empty());
        const level_row* pRow = level_FindRow(pKey);
        // Outside the table the file name is built from the key: "Hamlet" gives
        // "Hamlet_SubTitles.bin".
        EXPECT_EQ(Subtitles, pRow ? pRow->pSubtitles : "Hamlet_SubTitles.bin");
    }
}

TEST_F(level_scripts, PackagesComeInTheRowsOrderFromTheirFolders)
{
    struct row
    {
        const char* pKey;
        const char* pLanguage;
        // A list of more than three entries is the complete load list; a shorter one only names
        // packages that must appear in this order among others.
        std::vector<std::string> Expected;
    };
    const std::string A = "Data/Common/audio/";
    // The longest code the game state holds still forms a whole path.
    const std::string Long(GAME_LANGUAGE_SIZE - 1, 'X');
    // The language folder is expected in lower case, as "FRA" gives "fra/"; "ENG" dialogue lies in
    // the audio folder itself.
    std::string LongLower(Long);
    std::transform(LongLower.begin(), LongLower.end(), LongLower.begin(), ::tolower);
    const row Rows[] = {
        {"Ch05_Glintfall",
         "FRA",
         {A + "sfx_bats.audiopkg", A + "sfx_spiders.audiopkg", A + "sfx_chapter05.audiopkg",
          A + "sfx_amb_chapter05.audiopkg", A + "sfx_eels.audiopkg", A + "sfx_goblins.audiopkg", A + "sfx_gui.audiopkg",
          A + "sfx_player.audiopkg", A + "sfx_weapons.audiopkg", A + "sfx_ring.audiopkg", A + "fra/dx_ch05_pc.audiopkg"}},
        {"Ch05_Glintfall", "ENG", {A + "dx_ch05_pc.audiopkg"}},
        {"Ch05_Glintfall", Long.c_str(), {A + LongLower + "/dx_ch05_pc.audiopkg"}},
        // A code that is no plain folder name: the dialogue is skipped, the sets still load.
        {"Ch05_Glintfall", "../x", {A + "sfx_ring.audiopkg"}},
        // The spider boss's dialogue comes from "Audio" itself, between Chapter06 and Ring.
        {"CH06a_SpiderBoss",
         "FRA",
         {A + "sfx_gui.audiopkg", A + "sfx_player.audiopkg", A + "sfx_weapons.audiopkg", A + "sfx_spiders.audiopkg",
          A + "sfx_amb_chapter06.audiopkg", A + "sfx_chapter06.audiopkg", A + "dx_ch06a_pc.audiopkg",
          A + "sfx_ring.audiopkg"}},
        {"CH06: Gloamwald", "ENG", {A + "sfx_ring.audiopkg", A + "dx_ch06_pc.audiopkg", A + "dx_ch06a_pc.audiopkg"}},
        {"Ch02a_Cragpit", "ENG", {A + "sfx_spider.audiopkg"}},
        // A level outside the table whose data holds no dialogue package asks for none.
        {"Nowhere", "ENG",
         {A + "sfx_gui.audiopkg", A + "sfx_player.audiopkg", A + "sfx_weapons.audiopkg", A + "sfx_amb_weather.audiopkg",
          A + "sfx_ring.audiopkg"}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pKey) + " " + std::string(r.pLanguage).substr(0, 8));
        // Set before Init, which forms the dialogue path from the current language.
        q_strcpy(g_GameState.m_Language, r.pLanguage);
        m_Rec.Log.clear();
        std::unique_ptr<level> pLevel(LevelCreate(r.pKey));
        pLevel->Init();
        const std::vector<std::string> In = Loaded();
        if (r.Expected.size() > 3)
            EXPECT_EQ(In, r.Expected);
        else // these, in this order, among the others
        {
            // Each search resumes at the previous hit, so a package that comes too early is not
            // found. For Gloamwald, dx_ch06_pc is looked for only from sfx_ring onwards. After a
            // miss the iterator stays at the end, and the remaining entries fail too.
            auto It = In.begin();
            for (const std::string& e : r.Expected)
            {
                It = std::find(It, In.end(), e);
                EXPECT_NE(It, In.end()) << e;
            }
            // Finding sfx_ring showed that the sets load; this shows that no dialogue was asked
            // for under any path.
            if (std::string(r.pLanguage) == "../x")
            {
                for (const std::string& p : In)
                    EXPECT_EQ(p.find("dx_"), std::string::npos) << p;
            }
        }
        pLevel->Kill();
    }
}

// A level outside the table loads the dialogue package named after it when
// its data holds one, after the sets, and unloads it with them; one without
// lines asks for none (a missing package would be logged as an error).
TEST_F(level_scripts, ALevelOutsideTheTableLoadsItsOwnDialogueWhenItHasOne)
{
    const dumkin_test::temp_dir Scratch;
    const std::filesystem::path Dir = Scratch.Path();
    std::filesystem::create_directories(Dir / "audio");
    // Only the file's presence matters, as rec_Load does not open it. The temporary stream closes
    // at the end of the statement, so the file exists before a level looks for it. The names are
    // in lower case like the recorded paths, which counts on a case-sensitive file system.
    std::ofstream(Dir / "audio" / "dx_present.audiopkg") << "lines";
    // Replaces the root from SetUp, which sets it again for the next test.
    g_RscMgr.SetRootPath(Dir.string().c_str(), 1);
    const std::string Package = g_RscMgr.MakePath("DX_Present.audiopkg", "Audio").Get();
    for (const bool bPresent : {true, false})
    {
        SCOPED_TRACE(bPresent ? "Present" : "Absent");
        m_Rec.Log.clear();
        std::unique_ptr<level> pLevel(LevelCreate(bPresent ? "Present" : "Absent"));
        pLevel->Init();
        const std::vector<std::string> In = Loaded();
        // Has to stop the test on a wrong count, because In[4] and In[5] are indexed next.
        ASSERT_EQ(In.size(), bPresent ? 6u : 5u); // the five sets first
        EXPECT_NE(In[4].find("sfx_ring.audiopkg"), std::string::npos) << In[4];
        if (bPresent)
        {
            EXPECT_EQ(In[5], Package);
        }
        pLevel->Kill();
        ASSERT_EQ(m_Rec.Log.size(), 2 * In.size()); // each unloaded once
        EXPECT_EQ(m_Rec.Log.back(), "-" + In.back());
    }
}

// Each AdvanceCues call stands for one frame. "Victory" starts as voice 1 and holds the queue
// until that voice stops, "NoSuchCue" gives voice 0 and is passed over, and "Outro" starts as
// voice 3. The level ends once voice 3 has stopped.
TEST_F(level_scripts, TheCueQueuePlaysEachCueAfterTheLastAndThenEndsTheLevel)
{
    std::unique_ptr<level> pLevel(LevelCreate("Ch02_SpitSupper"));
    pLevel->Init();
    const char* const Cues[] = {"Victory", "NoSuchCue", "Outro"};
    m_Rec.Missing = {"NoSuchCue"};
    pLevel->AdvanceCues(); // nothing queued and the mode off: nothing
    EXPECT_TRUE(m_Rec.Played.empty());
    pLevel->StartCueSequence(Cues, 3);
    pLevel->AdvanceCues();
    EXPECT_EQ(m_Rec.Played, std::vector<std::string>({"Victory"}));
    pLevel->AdvanceCues(); // still playing
    EXPECT_EQ(m_Rec.Played.size(), 1u);
    m_Rec.Stopped.push_back(1);
    pLevel->AdvanceCues(); // the missing cue gives no voice ...
    pLevel->AdvanceCues(); // ... so the next frame moves on
    EXPECT_EQ(m_Rec.Played, std::vector<std::string>({"Victory", "NoSuchCue", "Outro"}));
    // The count covers cues still waiting, so it is already 0 while "Outro" plays and does not
    // mean the sequence is over.
    EXPECT_EQ(pLevel->GetQueuedCueCount(), 0);
    pLevel->AdvanceCues();
    EXPECT_EQ(m_Rec.nEnds, 0); // the last cue still plays
    // "Outro" has voice 3, not 2, because the missing cue took the second position.
    m_Rec.Stopped.push_back(3);
    pLevel->AdvanceCues();
    EXPECT_EQ(m_Rec.nEnds, 1);
    // Starting again empties the queue.
    pLevel->StartCueSequence(Cues + 2, 1);
    // Cues + 2 with a count of 1 passes "Outro" alone, so a larger number would mean leftovers.
    EXPECT_EQ(pLevel->GetQueuedCueCount(), 1);
    pLevel->Kill();
}

TEST_F(level_scripts, SaveAndLoadCarryTheCurrentPedestal)
{
    // A level outside the table: the base's record alone.
    std::unique_ptr<level> pLevel(LevelCreate("Hamlet"));
    // The two halves differ, so a swapped or truncated guid would show when read back.
    save_pedestal_SetCurrentGuid(0x1234567887654321ull);
    bitstream BS;
    BS.Init(64);
    pLevel->Save(BS);
    // The base record is one 64-bit guid and nothing else; extra fields would change this count.
    EXPECT_EQ(BS.GetNBitsUsed(), 64);
    BS.SetCursor(0);
    EXPECT_EQ(BS.ReadU64(64), 0x1234567887654321ull);
    // Loading activates the recorded pedestal (none exists here) and leaves the current one.
    save_pedestal_SetCurrentGuid(0x42);
    BS.SetCursor(0);
    pLevel->Load(BS);
    EXPECT_EQ(save_pedestal_GetCurrentGuid(), 0x42u);
    // The current guid is global and TearDown does not reset it.
    save_pedestal_SetCurrentGuid(0);
}

TEST_F(level_scripts, CheckedReadsFallBackToTheStartValue)
{
    struct row
    {
        const char* pName;
        s32 Written; // -1: nothing written
        s32 Expected;
    };
    // The reads below take 4 bits, allow 0 to 7 and fall back to 3. A 9 fits in 4 bits but exceeds
    // 7, so it gives 3, while 7 itself is accepted.
    const row Rows[] = {{"in range", 5, 5}, {"above", 9, 3}, {"at the top", 7, 7}, {"missing", -1, 3}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        bitstream BS;
        BS.Init(8);
        if (r.Written >= 0)
            BS.WriteU32(u32(r.Written), 4);
        bitstream In;
        // One byte holds the 4 written bits; a size of 0 makes the stream empty whatever the
        // pointer.
        In.Init(BS.GetDataPtr(), r.Written >= 0 ? 1 : 0);
        EXPECT_EQ(level::ReadChecked(In, 4, 0, 7, 3, "counter"), r.Expected);
    }
    bitstream Out;
    Out.Init(8);
    Out.WriteF32(2.5f);
    Out.WriteF32(-1.0f);
    bitstream F;
    F.Init(Out.GetDataPtr(), 8);
    // The limits are 0 to 10 with 1 as the fallback: 2.5 passes and -1 is replaced. The rejected
    // value is still consumed, so the third read finds the eight bytes used up.
    EXPECT_EQ(level::ReadCheckedF32(F, 0.0f, 10.0f, 1.0f, "timer"), 2.5f);
    EXPECT_EQ(level::ReadCheckedF32(F, 0.0f, 10.0f, 1.0f, "timer"), 1.0f);
    EXPECT_EQ(level::ReadCheckedF32(F, 0.0f, 10.0f, 1.0f, "timer"), 1.0f); // past the end
}

TEST_F(level_scripts, LookupsSearchByNameAgainOnceTheObjectIsLost)
{
    fwtest_ResetObjects();
    const guid G = g_ObjMgr.CreateObject(FWTEST_THING_TYPE, 0);
    object* pThing = g_ObjMgr.LockObject(G);
    ASSERT_NE(pThing, nullptr);
    pThing->SetName("Lever_A");
    std::unique_ptr<level> pLevel(LevelCreate("Ch01_Quillstead"));
    guid Found = 0;
    // Found starts at 0, so this call searches by name, ignoring case, and leaves the guid in
    // Found for later calls.
    EXPECT_EQ(pLevel->LockByName(Found, "lever_a"), pThing);
    EXPECT_EQ(Found, G);
    EXPECT_EQ(level::FindInTypeLoop(FWTEST_THING_TYPE, "LEVER_A"), G);
    EXPECT_EQ(level::FindInTypeLoop(FWTEST_THING_TYPE, "Lever_B"), 0u);
    guid Unknown = 0;
    EXPECT_EQ(pLevel->LockByName(Unknown, "Lever_B"), nullptr);
    EXPECT_EQ(Unknown, 0u);
    g_ObjMgr.DestroyObject(G);
    g_ObjMgr.AdvanceLogic(0.0f); // destruction may be deferred to the object pass
    // Found still holds the destroyed object's guid; the failed lookup must clear it, or a later
    // object of that name would be missed.
    EXPECT_EQ(pLevel->LockByName(Found, "Lever_A"), nullptr);
    EXPECT_EQ(Found, 0u); // searched by name again next time
    // A switch's flip is a change of its toggle count.
    s32 Seen = 0;
    EXPECT_FALSE(level::CountChanged(0, Seen));
    // A jump of two counts as one change, and Seen takes the new count so that the same value is
    // not reported again.
    EXPECT_TRUE(level::CountChanged(2, Seen));
    EXPECT_EQ(Seen, 2);
    EXPECT_FALSE(level::CountChanged(2, Seen));
    // Done here because the fixture's TearDown does not shut down the object manager.
    g_ObjMgr.Kill();
}

TEST_F(level_scripts, SlumberfieldGrantsTheSkillsOnceAndLowersTheLightLimitForTheRun)
{
    // The limit is a static that outlives the levels, so the test keeps the old value to put back
    // at the end.
    const s32 OldLimit = npc_ri::s_GatherLimit;
    g_WembleInventory.Reset();
    // The second pass shows that another Init does not grant again: the counts stay at 1 instead
    // of reaching 2.
    for (s32 Pass = 0; Pass < 2; Pass++)
    {
        std::unique_ptr<level> pLevel(LevelCreate("Ch00_SlumberField"));
        pLevel->Init();
        for (s32 i = 29; i <= 46; i++)
            EXPECT_EQ(g_WembleInventory.GetItemCount(i), 1.0f) << "item " << i;
        // The granted items run from 29 to 46, so 47 is the first that must stay at zero.
        EXPECT_EQ(g_WembleInventory.GetItemCount(47), 0.0f);
        // Init leaves the limit alone and Kill lowers it to 2, so only the second pass already
        // sees 2 here.
        EXPECT_EQ(npc_ri::s_GatherLimit, Pass == 0 ? OldLimit : 2);
        pLevel->Kill();
        EXPECT_EQ(npc_ri::s_GatherLimit, 2);
        // Another chapter keeps the limit.
        std::unique_ptr<level> pNext(LevelCreate("Ch01_Quillstead"));
        pNext->Init();
        pNext->Kill();
        EXPECT_EQ(npc_ri::s_GatherLimit, 2);
    }
    npc_ri::s_GatherLimit = OldLimit;
}
