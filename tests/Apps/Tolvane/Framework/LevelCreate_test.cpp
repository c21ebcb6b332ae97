#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Dialogs/FrontEnd.h"
#include "Support/Levels/LevelClasses.h"
#include "Support/Objects/SavePedestal/SavePedestal.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/UI/Subtitles.h"
#include "q_plus.h"

TEST(LevelCreate, PicksTheClassByNameInAnyCase)
{
    struct row
    {
        const char* pName;
        const std::type_info& Type;
    };
    const row Rows[] = {
        {"Ch01_Quillstead", typeid(LevelQuillstead)},
        {"cH01_qUILLSTEAD", typeid(LevelQuillstead)},
        {"Ch00_SlumberField", typeid(LevelSlumberfield)},
        {"Ch4_Upcliff", typeid(LevelUpcliff)},
        {"Ch04_Upcliff", typeid(LevelDefault)},
        {"CH06: Gloamwald", typeid(LevelGloamwald)},
        {"CH06_Gloamwald", typeid(LevelDefault)},
        {"Ch10_Cinder_Crag", typeid(LevelCinderCrag)},
        {"Ch11_StormBreak", typeid(LevelStormBreak)},
        {"", typeid(LevelDefault)},
        {nullptr, typeid(LevelDefault)},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName ? r.pName : "(null)");
        std::unique_ptr<level> pLevel(LevelCreate(r.pName));
        ASSERT_NE(pLevel, nullptr);
        const level& Made = *pLevel;
        EXPECT_EQ(typeid(Made), r.Type);
    }
}

TEST(LevelCreate, SaveAndLoadCarryTheCurrentPedestal)
{
    std::unique_ptr<level> pLevel(LevelCreate("Ch02_SpitSupper"));
    save_pedestal_SetCurrentGuid(0x1234567887654321ull);
    bitstream BS;
    BS.Init(64);
    pLevel->Save(BS);
    EXPECT_EQ(BS.GetNBitsUsed(), 64);
    BS.SetCursor(0);
    EXPECT_EQ(BS.ReadU64(64), 0x1234567887654321ull);
    // Loading activates the recorded pedestal (none exists here) and leaves the current one.
    save_pedestal_SetCurrentGuid(0x42);
    BS.SetCursor(0);
    pLevel->Load(BS);
    EXPECT_EQ(save_pedestal::GetCurrentGuid(), 0x42u);
    save_pedestal_SetCurrentGuid(0);
}

TEST(LevelCreate, IsNamedIgnoresCase)
{
    struct named_level : public level
    {
        void Init() override { q_strcpy(m_Name, "Ch05_Glintfall"); }
    } Level;
    EXPECT_FALSE(Level.IsNamed("Ch05_Glintfall")); // the base leaves the name empty until Init
    Level.Init();
    EXPECT_TRUE(Level.IsNamed("ch05_glintfall"));
    EXPECT_FALSE(Level.IsNamed("Ch05_Glint"));
    EXPECT_FALSE(Level.IsNamed(nullptr));
}

TEST(LevelCreate, AudioPackagesOfOtherLanguagesComeFromTheirFolder)
{
    struct row
    {
        const char* pLanguage;
        const char* pFolder;
    };
    const row Rows[] = {{"ENG", "audio/"}, {"eng", "audio/eng/"}, {"FRA", "audio/fra/"}};
    g_RscMgr.Init();
    g_RscMgr.SetRootPath("Data/Levels", 0);
    g_RscMgr.SetRootPath("Data/Common", 1);
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pLanguage);
        q_strcpy(g_FrontEndMgr.m_Language, r.pLanguage);
        char Path[256];
        BuildAudioPackagePath(Path, sizeof(Path), "DX_Ch01.audiopkg");
        const std::string Expected = std::string("Data/Common/") + r.pFolder + "dx_ch01.audiopkg";
        EXPECT_EQ(std::string(Path), Expected);
    }
    for (const char* pBad : {"../../etc", "FRA/..", "a\\b", ""})
    {
        SCOPED_TRACE(pBad);
        q_strcpy(g_FrontEndMgr.m_Language, pBad);
        char Path[256] = "unchanged";
        BuildAudioPackagePath(Path, sizeof(Path), "DX_Ch01.audiopkg");
        EXPECT_STREQ(Path, "");
    }
    q_strcpy(g_FrontEndMgr.m_Language, "ENG");
    g_RscMgr.Kill();
}

TEST(LevelCreate, TheDefaultLevelLoadsTheSubtitlesNamedAfterItsLevel)
{
    struct row
    {
        const char* pClassKey; // what the factory is given
        const char* pLevelName;
        const char* pPackage; // the package asked for afterwards
    };
    const std::string Long(40, 'a');
    const row Rows[] = {
        {"Hamlet", "Hamlet", "Hamlet_SubTitles.bin"},
        {"Ch01_Quillstead", "Ch01_Quillstead", "before"}, // a story level's class owns its package
        {"Hamlet", "../Hamlet", "before"},
        {"Hamlet", Long.c_str(), "before"}, // the file name would not fit
        {"Hamlet", nullptr, "before"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pLevelName ? r.pLevelName : "(null)");
        g_SubtitleMgr.LoadSubTitles("before");
        std::unique_ptr<level> pLevel(LevelCreate(r.pClassKey));
        pLevel->Init();
        LevelLoadSubTitles(pLevel.get(), r.pLevelName);
        EXPECT_STREQ(g_SubtitleMgr.GetPackage(), r.pPackage);
        LevelUnloadSubTitles(pLevel.get());
        pLevel->Kill();
    }
    g_SubtitleMgr.UnloadSubTitles();
}
