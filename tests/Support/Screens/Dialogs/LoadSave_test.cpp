// The save and load screens over a real save folder ($XDG_DATA_HOME in a
// scratch folder) with saves the store itself writes, each with its
// picture: empty lists, quick save, new save and declined overwrite (the
// buttons back), the questions that open on No, delete and the rebuilt
// list, a refused load, the way Back leaves, and a finished load (another
// level, or the level in memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_LoadSave.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "geom_writer.h"

namespace
{
s64 s_SaveTestClock = 1000;
qbool s_SaveTestLevelRuns = FALSE;
s32 s_SaveTestLevelEnds = 0;

screens_shell_hooks savetest_Shell()
{
    screens_shell_hooks H = screens_GetDefaultShellHooks();
    H.IsLevelRunning = []() -> qbool { return s_SaveTestLevelRuns; };
    H.EndLevelRun = []() { s_SaveTestLevelEnds++; };
    return H;
}

class save_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"front load game pc", dlg_front_load_game_pc::GetTemplate(), dlg_Creator<dlg_front_load_game_pc>},
            {"save game pc", dlg_save_game_pc::GetTemplate(), dlg_Creator<dlg_save_game_pc>},
            {"pause options", dlg_pause_options::GetTemplate(), dlg_Creator<dlg_pause_options>},
            {"mcmessage", dlg_mcmessage::GetTemplate(), dlg_Creator<dlg_mcmessage>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 4, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        static const screens_shell_hooks s_Shell = savetest_Shell();
        screens_SetShellHooks(&s_Shell);
        s_SaveTestLevelRuns = FALSE;
        s_SaveTestLevelEnds = 0;
        g_LoadSaveMgr.SetTimeSourceForTests([]() { return s_SaveTestClock; });
        // A save comes back in the level it names, or its chapter's (the
        // chapter table's); the levels are not checked.
        g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, frontend_GetChapterLevel, nullptr});
        // A level another test started by name leaves the story: leaving it
        // puts the front end back on the chapters.
        g_FrontEndMgr.SetLoadingSave(FALSE);
        g_FrontEndMgr.OnLevelExit();
        ASSERT_FALSE(g_GameState.IsOutsideStory());
        g_GameState.SetCurrentChapter(1);
        g_FrontEndMgr.SetState(FE_STATE_LOAD_GAME_WAIT);
        g_FrontEndMgr.SetFinished(FALSE);
        g_GameState.SetRestorePending(FALSE);
        g_LoadSaveMgr.Refresh();
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EndAllDialogs(m_pUser);
        g_LoadSaveMgr.ReleaseThumbnail();
        g_LoadSaveMgr.SetTimeSourceForTests(nullptr);
        g_LoadSaveMgr.SetAppHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
        audio_SetPlayObserver(nullptr);
        screens_SetShellHooks(nullptr);
        g_FrontEndMgr.SetState(0);
        g_FrontEndMgr.SetFinished(FALSE);
        g_GameState.SetCurrentChapter(-1);
        g_FrontEndMgr.SetLoadingSave(FALSE);
        g_FrontEndMgr.SetSaveChapter(-1);
        g_FrontEndMgr.SetSaveLevel("");
        g_GameState.SetLevelName("");
        g_GameState.m_bOutsideStory = FALSE;
        g_GameState.SetRestorePending(FALSE);
        uitest_fixture::TearDown();
    }

    // A save the store writes at the given clock, with its picture.
    void WriteSave(s64 Time, uint32_t Colour = 0xFF336699u)
    {
        s_SaveTestClock = Time;
        ASSERT_TRUE(g_LoadSaveMgr.Save(g_LoadSaveMgr.GetSlotCount()));
        char Thumb[1200];
        ASSERT_TRUE(g_LoadSaveMgr.GetThumbnailPath(0, Thumb, sizeof(Thumb)));
        ASSERT_TRUE(tool_TextureWrite(Thumb, 200, 150, std::vector<uint32_t>(200 * 150, Colour)));
        g_LoadSaveMgr.Refresh();
    }
    std::vector<s64> SaveTimes() const
    {
        std::vector<s64> Times;
        save_slot Slot;
        for (s32 i = 0; g_LoadSaveMgr.GetSlotInfo(i, &Slot); i++)
            Times.push_back(Slot.Header.SaveTime);
        return Times;
    }
    template <class T>
    T* Open(const char* pName, qbool bPaused)
    {
        if (bPaused)
            g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        T* p = dynamic_cast<T*>(dlg_OpenScreen(pName, 5));
        uitest_Sounds().clear();
        return p;
    }
    void Step() { m_pMgr->Update(0.0333444f); }
    dlg_mcmessage* Box() const { return dynamic_cast<dlg_mcmessage*>(m_pMgr->GetTopDialog(m_pUser)); }
    bool Selectable(const ui_win* p) const { return p && !p->GetFlag(WF_STATIC); }

    dumkin_test::temp_dir m_Home;
    dumkin_test::scoped_env m_Env{"XDG_DATA_HOME", m_Home.Path()};
};
} // namespace

// With no saves: the load list is empty and Load and Delete cannot be
// chosen; the save list holds only the new-save entry, which shows no picture.
TEST_F(save_screens, NoSavesGiveEmptyListsAndLockedButtons)
{
    dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
    ASSERT_NE(pLoad, nullptr);
    EXPECT_EQ(pLoad->GetList()->GetCount(), 0);
    EXPECT_FALSE(Selectable(pLoad->GetLoadButton()));
    EXPECT_FALSE(Selectable(pLoad->GetDeleteButton()));
    EXPECT_TRUE(Selectable(pLoad->GetCancelButton()));
    EXPECT_TRUE(pLoad->GetFrame()->GetFlag(WF_VISIBLE)); // the front-end look
    dlg_CloseTop();

    dlg_save_game_pc* pSave = Open<dlg_save_game_pc>("save game pc", TRUE);
    ASSERT_NE(pSave, nullptr);
    ASSERT_EQ(pSave->GetList()->GetCount(), 1);
    EXPECT_EQ(pSave->GetList()->GetSelection(), 0);
    EXPECT_EQ(qwstring(pSave->GetList()->GetSelectedText()),
              qwstring(g_StringMgr.GetString("ui", "IDS_NEW_GAME")));
    Step();
    EXPECT_FALSE(pSave->HasPreview());
}

// Quick save writes into slot 0 without a box: with no saves it makes the
// first, with saves it overwrites the newest; the screen closes on success.
TEST_F(save_screens, QuickSaveMakesTheFirstOrOverwritesTheNewest)
{
    struct row
    {
        const char* pName;
        std::vector<s64> Before;
        std::vector<s64> After;
    };
    const row Rows[] = {
        {"no saves", {}, {5000}},
        {"two saves", {100, 300}, {5000, 100}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        for (s64 t : r.Before)
            WriteSave(t);
        dlg_save_game_pc* pSave = Open<dlg_save_game_pc>("save game pc", TRUE);
        ASSERT_NE(pSave, nullptr);
        s_SaveTestClock = 5000;
        pSave->OnAccept(pSave->GetQuickSaveButton());
        EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pSave); // no confirmation
        EXPECT_FALSE(Selectable(pSave->GetQuickSaveButton()));
        Step();
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
        EXPECT_FALSE(g_GameState.IsPaused());
        g_LoadSaveMgr.Refresh();
        EXPECT_EQ(SaveTimes(), r.After);
        for (s32 i = g_LoadSaveMgr.GetSlotCount(); i-- > 0;)
            g_LoadSaveMgr.Delete(i);
    }
}

// Entry 0 makes a new save at once; a listed save asks first, and a declined
// overwrite keeps the file and gives the buttons back: the page answers the
// pointer again, and its Cancel leaves as Back does.
TEST_F(save_screens, NewSaveAtOnceOverwriteAsksAndDeclinedGivesTheButtonsBack)
{
    WriteSave(100);
    dlg_save_game_pc* pSave = Open<dlg_save_game_pc>("save game pc", TRUE);
    ASSERT_NE(pSave, nullptr);
    ASSERT_EQ(pSave->GetList()->GetCount(), 2);
    pSave->GetList()->SetSelection(1);
    Step();
    EXPECT_TRUE(pSave->HasPreview());
    pSave->OnAccept(pSave->GetSaveButton());
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_CONFIRM_OVERWRITE);
    dlg_mcmessage* pBox = Box();
    ASSERT_NE(pBox, nullptr);
    EXPECT_FALSE(Selectable(pSave->GetCancelButton())) << "locked while the question is open";
    pBox->OnAccept(pBox->GetButton(1)); // No
    Step();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pSave);
    EXPECT_TRUE(Selectable(pSave->GetSaveButton()));
    EXPECT_TRUE(Selectable(pSave->GetQuickSaveButton()));
    EXPECT_TRUE(Selectable(pSave->GetCancelButton()));
    EXPECT_EQ(SaveTimes(), std::vector<s64>{100});
    // The pointer on Cancel finds it (a locked button would yield the page),
    // and accepting it leaves.
    const irect C = pSave->GetCancelButton()->GetPosition();
    m_pMgr->SetCursorPos(m_pUser, pSave->GetPosition().l + (C.l + C.r) / 2, pSave->GetPosition().t + (C.t + C.b) / 2);
    EXPECT_EQ(m_pUser->pFocus, pSave->GetCancelButton());
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    uitest_input::Get().Held.clear();
    Pass();
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
    EXPECT_FALSE(g_GameState.IsPaused());

    pSave = Open<dlg_save_game_pc>("save game pc", TRUE);
    ASSERT_NE(pSave, nullptr);
    s_SaveTestClock = 900;
    pSave->OnAccept(pSave->GetSaveButton()); // entry 0: a new save
    Step();
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
    g_LoadSaveMgr.Refresh();
    EXPECT_EQ(SaveTimes(), (std::vector<s64>{900, 100}));
}

// The store's questions destroy a save on yes, so they open on No: a Return
// that follows the one that asked answers No and the save stays.
TEST_F(save_screens, QuestionsThatDestroyASaveOpenOnNo)
{
    struct row
    {
        const char* pName;
        bool bDelete; // the load screen's Delete, else the save screen's Save over a listed save
        s32 State;    // the store's state while it asks
    };
    const row Rows[] = {
        {"overwrite", false, LSM_STATE_CONFIRM_OVERWRITE},
        {"delete", true, LSM_STATE_CONFIRM_DELETE},
    };
    WriteSave(100);
    s_SaveTestClock = 900; // an overwrite would show as a later save
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        if (R.bDelete)
        {
            dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
            ASSERT_NE(pLoad, nullptr);
            pLoad->OnAccept(pLoad->GetDeleteButton());
        }
        else
        {
            dlg_save_game_pc* pSave = Open<dlg_save_game_pc>("save game pc", TRUE);
            ASSERT_NE(pSave, nullptr);
            pSave->GetList()->SetSelection(1);
            pSave->OnAccept(pSave->GetSaveButton());
        }
        ASSERT_EQ(g_LoadSaveMgr.GetState(), R.State);
        dlg_mcmessage* pBox = Box();
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(m_pUser->pFocus, pBox->GetButton(1)) << "No is lit";
        uitest_input::Get().Press(INPUT_KBD_RETURN);
        Pass();
        uitest_input::Get().Held.clear();
        Pass();
        Step();
        EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
        EXPECT_EQ(SaveTimes(), std::vector<s64>{100}) << "the save is kept";
        m_pMgr->EndAllDialogs(m_pUser);
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EnableUser(m_pUser, TRUE); // resuming the game leaves the UI's user off
    }
}

// A load the store refuses (the file went since the list was made) shows
// its notice; once it is answered the load screen's buttons come back.
TEST_F(save_screens, ARefusedLoadGivesTheButtonsBack)
{
    WriteSave(100);
    dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
    ASSERT_NE(pLoad, nullptr);
    char Path[1200];
    ASSERT_TRUE(g_LoadSaveMgr.GetSlotPath(0, Path, sizeof(Path)));
    ASSERT_EQ(std::remove(Path), 0);
    pLoad->OnAccept(pLoad->GetLoadButton());
    dlg_mcmessage* pBox = Box();
    ASSERT_NE(pBox, nullptr) << "the notice";
    Step();
    EXPECT_FALSE(Selectable(pLoad->GetCancelButton())) << "locked while the notice is open";
    pBox->OnAccept(pBox->GetButton(1));
    Step();
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), pLoad);
    EXPECT_TRUE(Selectable(pLoad->GetLoadButton()));
    EXPECT_TRUE(Selectable(pLoad->GetDeleteButton()));
    EXPECT_TRUE(Selectable(pLoad->GetCancelButton()));
}

// A confirmed delete removes the save and the list is rebuilt from the
// store's new list; the picture follows the selection.
TEST_F(save_screens, ConfirmedDeleteRebuildsTheList)
{
    WriteSave(100);
    WriteSave(200);
    dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
    ASSERT_NE(pLoad, nullptr);
    EXPECT_EQ(pLoad->GetShownCount(), 2);
    Step();
    EXPECT_EQ(pLoad->GetPreviewSelection(), 0);
    ASSERT_NE(g_LoadSaveMgr.GetThumbnail(), nullptr);
    EXPECT_EQ(g_LoadSaveMgr.GetThumbnail()->GetWidth(), 200);

    pLoad->OnAccept(pLoad->GetDeleteButton());
    dlg_mcmessage* pBox = Box();
    ASSERT_NE(pBox, nullptr);
    pBox->OnAccept(pBox->GetButton(0)); // Yes
    Step();
    EXPECT_EQ(g_LoadSaveMgr.GetState(), LSM_STATE_IDLE);
    EXPECT_EQ(pLoad->GetShownCount(), 1);
    ASSERT_EQ(pLoad->GetList()->GetCount(), 1);
    EXPECT_EQ(SaveTimes(), std::vector<s64>{100});
    EXPECT_TRUE(Selectable(pLoad->GetLoadButton()));
    Step();
    EXPECT_EQ(pLoad->GetPreviewSelection(), 0);

    // Deleting the last one locks Load and Delete.
    pLoad->OnAccept(pLoad->GetDeleteButton());
    pBox = Box();
    ASSERT_NE(pBox, nullptr);
    pBox->OnAccept(pBox->GetButton(0));
    Step();
    EXPECT_EQ(pLoad->GetList()->GetCount(), 0);
    EXPECT_FALSE(Selectable(pLoad->GetLoadButton()));
    EXPECT_FALSE(Selectable(pLoad->GetDeleteButton()));
}

// Stepping through the saves shows each one's picture, uncompressed, in one
// texture kept from step to step; leaving the screen lets it go.
TEST_F(save_screens, SteppingShowsEachPictureInOneTexture)
{
    IDirect3DDevice8* pDev = d3dtest_CreateRecorder(nullptr);
    g_EngState.pd3dDevice = pDev;
    vram_Init();
    WriteSave(100, 0xFF112233u);
    WriteSave(200, 0xFF445566u);
    dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
    ASSERT_NE(pLoad, nullptr);
    auto Texel = [](s32 Slot) {
        u32 c = 0;
        if (IDirect3DTexture8* pTex = vram_GetTexture(Slot))
            std::memcpy(&c, pTex->GetLevelData(0), 4);
        return c;
    };
    Step();
    const s32 Slot = g_LoadSaveMgr.GetThumbnailTexture();
    ASSERT_GT(Slot, 0);
    IDirect3DTexture8* pTex = vram_GetTexture(Slot);
    EXPECT_EQ(Texel(Slot), 0xFF445566u); // newest first
    EXPECT_FLOAT_EQ(g_LoadSaveMgr.GetThumbnailU(), 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(g_LoadSaveMgr.GetThumbnailV(), 150.0f / 256.0f);
    const s32 Textures = vram_GetTextureCount();
    for (s32 Selection : {1, 0, 1})
    {
        SCOPED_TRACE(Selection);
        pLoad->GetList()->SetSelection(Selection);
        Step();
        EXPECT_EQ(g_LoadSaveMgr.GetThumbnailTexture(), Slot);
        EXPECT_EQ(vram_GetTexture(Slot), pTex);
        EXPECT_EQ(vram_GetTextureCount(), Textures);
        EXPECT_EQ(Texel(Slot), Selection == 0 ? 0xFF445566u : 0xFF112233u);
    }
    pLoad->OnBack(pLoad);
    EXPECT_EQ(vram_GetTexture(Slot), nullptr);
    EXPECT_EQ(vram_GetTextureCount(), Textures - 1);
    vram_Kill();
    g_EngState.pd3dDevice = nullptr;
    pDev->Release();
}

// Back (and Cancel) on the load screen: the pause options when paused, the
// main menu otherwise.
TEST_F(save_screens, LoadScreenBackReturnsWhereItCameFrom)
{
    for (const qbool bPaused : {TRUE, FALSE})
    {
        SCOPED_TRACE(bPaused ? "paused" : "front end");
        g_FrontEndMgr.SetState(FE_STATE_LOAD_GAME_WAIT);
        dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", bPaused);
        ASSERT_NE(pLoad, nullptr);
        EXPECT_EQ(pLoad->GetFrame()->GetFlag(WF_VISIBLE) != 0, !bPaused);
        pLoad->OnBack(pLoad);
        EXPECT_NE(std::find(uitest_Sounds().begin(), uitest_Sounds().end(), "OptionSelect"), uitest_Sounds().end());
        if (bPaused)
        {
            EXPECT_NE(dynamic_cast<dlg_pause_options*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
            EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_LOAD_GAME_WAIT);
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        }
        else
        {
            EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
            EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_MAIN_MENU);
        }
        m_pMgr->EndAllDialogs(m_pUser);
    }
}

// A finished load: a save of another level ends the running level and the
// front end leaves for the save's level; a save of the level in memory comes
// back in place at the next logic step, without leaving the level. The level
// is the one the save was made in: a chapter's own level, or one outside the
// chapter table (which runs as chapter 1), told apart by name.
TEST_F(save_screens, FinishedLoadLeavesOrRestoresInPlace)
{
    struct row
    {
        const char* pName;
        const char* pSavedIn;  // the level the save was made in
        s32 SaveChapter;
        const char* pRunning;  // the level running when it is loaded
        s32 CurrentChapter;
        bool bInPlace;
    };
    const row Rows[] = {
        {"another chapter's level", "Ch02a_Cragpit", 3, "Ch01_Quillstead", 1, false},
        {"the chapter's level in memory", "Ch02a_Cragpit", 3, "Ch02a_Cragpit", 3, true},
        {"a level outside the table in memory", "Hamlet", 1, "Hamlet", 1, true},
        {"another level outside the table", "Hamlet", 1, "Wilds", 1, false},
        {"a chapter's level while one outside the table runs", "Ch01_Quillstead", 1, "Hamlet", 1, false},
        {"a level outside the table while its chapter's level runs", "Hamlet", 1, "Ch01_Quillstead", 1, false},
    };
    s64 Clock = 100;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // The save, made where the row says: the newest, so the list's first.
        g_GameState.SetCurrentChapter(r.SaveChapter);
        g_GameState.m_bOutsideStory = frontend_FindChapterOfLevel(r.pSavedIn) < 0 ? TRUE : FALSE;
        g_GameState.SetLevelName(r.pSavedIn);
        WriteSave(Clock += 100);

        g_GameState.SetCurrentChapter(r.CurrentChapter);
        g_GameState.m_bOutsideStory = frontend_FindChapterOfLevel(r.pRunning) < 0 ? TRUE : FALSE;
        g_GameState.SetLevelName(r.pRunning);
        s_SaveTestLevelRuns = TRUE;
        s_SaveTestLevelEnds = 0;
        g_GameState.SetRestorePending(FALSE);
        g_FrontEndMgr.SetState(FE_STATE_LOAD_GAME_WAIT);
        dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", TRUE);
        ASSERT_NE(pLoad, nullptr);
        pLoad->OnAccept(pLoad->GetLoadButton());
        EXPECT_FALSE(Selectable(pLoad->GetCancelButton()));
        Step();
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
        EXPECT_FALSE(g_GameState.IsPaused());
        EXPECT_EQ(g_FrontEndMgr.GetState(), r.bInPlace ? FE_STATE_LOAD_GAME_WAIT : FE_STATE_LEAVE);
        EXPECT_EQ(g_GameState.IsRestorePending() != 0, r.bInPlace);
        EXPECT_EQ(s_SaveTestLevelEnds, r.bInPlace ? 0 : 1);
        EXPECT_EQ(g_FrontEndMgr.IsLoadingSave() != 0, !r.bInPlace);
        EXPECT_EQ(g_FrontEndMgr.GetSaveChapter(), r.bInPlace ? -1 : r.SaveChapter);
        if (r.bInPlace) // the hand-over is over: nothing names a level to load
        {
            EXPECT_STREQ(g_FrontEndMgr.GetSaveLevel(), "");
            EXPECT_FALSE(g_FrontEndMgr.GetSkipLevelLoad());
        }
        g_FrontEndMgr.SetLoadingSave(FALSE);
    }
}

// A click on the load list beside its saves (below the last one) leaves the
// chosen save chosen, whether the pointer came there straight or over the
// other save, and Load then loads that save (the newest, chosen as the
// screen opens; its chapter is the one the front end goes on to).
TEST_F(save_screens, AClickBesideTheSavesKeepsTheChosenOne)
{
    g_GameState.SetCurrentChapter(2);
    WriteSave(100);
    g_GameState.SetCurrentChapter(3);
    WriteSave(200);
    g_GameState.SetCurrentChapter(1);
    for (const bool bOverTheOther : {false, true})
    {
        SCOPED_TRACE(bOverTheOther ? "over the other save first" : "straight beside the saves");
        g_FrontEndMgr.SetState(FE_STATE_LOAD_GAME_WAIT);
        g_FrontEndMgr.SetFinished(FALSE);
        g_FrontEndMgr.SetLoadingSave(FALSE);
        g_FrontEndMgr.SetSaveChapter(-1);
        // The last load's resume let go of the UI's user, as the game does.
        m_pMgr->EnableUser(m_pUser, TRUE);
        dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
        ASSERT_NE(pLoad, nullptr);
        ui_listbox* pList = pLoad->GetList();
        ASSERT_EQ(pList->GetCount(), 2);
        Step();
        // The list's rows are 16 pixels high from 4 pixels below its top.
        if (bOverTheOther)
            PointAt(pList, 40, 4 + 16 + 8);
        PointAt(pList, 40, pList->GetHeight() - 20);
        Tap(INPUT_MOUSE_BTN_L);
        ASSERT_EQ(m_pUser->pFocus, pList);
        EXPECT_EQ(pList->GetSelection(), 0);
        Step();
        PointAt(pLoad->GetLoadButton());
        Tap(INPUT_MOUSE_BTN_L);
        Step();
        EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0) << "the load is done";
        EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_LEAVE);
        EXPECT_EQ(g_FrontEndMgr.GetSaveChapter(), 3);
        m_pMgr->EndAllDialogs(m_pUser);
        g_GameState.SetRestorePending(FALSE);
    }
}

// From the main menu (no level runs) the load hands over to the front end,
// which loads the save's level and restores the state.
TEST_F(save_screens, LoadFromTheFrontEndEndsItsRun)
{
    WriteSave(100);
    dlg_front_load_game_pc* pLoad = Open<dlg_front_load_game_pc>("front load game pc", FALSE);
    ASSERT_NE(pLoad, nullptr);
    pLoad->OnAccept(pLoad->GetLoadButton());
    Step();
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 0);
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_LEAVE);
    EXPECT_TRUE(g_FrontEndMgr.IsFinished());
    EXPECT_TRUE(g_GameState.IsRestorePending());
    EXPECT_TRUE(g_FrontEndMgr.IsLoadingSave());
}
