// LoadSaveMgr g_LoadSaveMgr: the PC save-game store behind the save, load and
// delete screens: the slot list of the save folder, writing, loading and
// deleting ".dumkin" files, their thumbnails and the confirmation boxes.
// Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_types.h"
#include "q_userfolder.h"

class qbitmap;
class save_mgr;
class ui_dialog;

enum
{
    LSM_STATE_IDLE = 0,
    LSM_STATE_CONFIRM_OVERWRITE = 1,
    LSM_STATE_CONFIRM_DELETE = 2,
    LSM_STATE_LOADED = 3,
    LSM_STATE_SAVED = 4,
    LSM_STATE_DELETED = 5,
};

enum
{
    LSM_ANSWER_NONE = 0,
    LSM_ANSWER_YES = 1,
    LSM_ANSWER_NO = 2,
};

// What the application tells the save store of a level a save comes back in.
struct loadsave_level_facts
{
    // Its layer count (a save holds two flags per layer); -1 when it cannot
    // tell, and the save then goes unchecked.
    s32 Layers = -1;
    // Every object its layers place, when it can tell (a layer record without
    // a GUID gets a new one at load, and then it cannot).
    bool bObjectsKnown = false;
    qarray<guid> Objects;
};

// What the save store needs of the application above it; NULL members use
// the neutral behaviour.
struct loadsave_app_hooks
{
    void (*CaptureState)();                          // NULL: g_SaveMgr.SaveState()
    void (*RequestScreenCapture)(const char* pName); // file-kind 0; NULL: no thumbnail
    void (*OnSaveLoaded)();                          // the demo-chapter-finished flag
    // The level of a chapter in the chapter table ("" when none): where a
    // save comes back when no record beside it names its level. NULL: the
    // front end chooses (the chapter's level).
    const char* (*ChapterLevel)(s32 Chapter);
    // What the level of that name holds; false when the game has no such
    // level. NULL: a save is not checked against its level.
    bool (*DescribeLevel)(const char* pLevel, loadsave_level_facts* pOut);
};

// What the level pLevel of the data root pDataRoot holds, read from its
// folder as the level load reads it; false when the data has no such level
// (a folder without a layer list, such as the logo movies', is none). A
// level whose layer list cannot be read here, or that comes from its
// archive, goes unchecked (Layers -1).
bool loadsave_DescribeLevel(const char* pDataRoot, const char* pLevel, loadsave_level_facts* pOut);

// What the store's load makes of a save file.
struct loadsave_judgement
{
    save_file_head Head = {};
    char Level[GAME_LEVEL_NAME_SIZE] = ""; // the level it comes back in ("" when nobody can tell)
    bool bLevelFromRecord = false;         // the record beside it names that level
    s32 Layers = -1; // the layer count its stream was walked with in that level; -1: not checked
};

// The game's verdict on the save file pPath (its bytes pData): its layout and
// chapter, the level it comes back in (the record beside it, else its
// chapter's by Hooks.ChapterLevel), its block (read into Probe) and its state
// against that level (Hooks.DescribeLevel). False (logged, naming pPath) when
// the load refuses it. The store's load and the data tool's check judge a
// save with it.
bool loadsave_JudgeSave(const char* pPath, const u8* pData, s32 Size, const loadsave_app_hooks& Hooks,
                        save_mgr& Probe, loadsave_judgement& Out);

class LoadSaveMgr
{
public:
    LoadSaveMgr();
    ~LoadSaveMgr();
    LoadSaveMgr(const LoadSaveMgr&) = delete;
    LoadSaveMgr& operator=(const LoadSaveMgr&) = delete;

    // Lists the save folder (removing what RemoveLeftovers removes).
    void Refresh();
    // Removes the save and thumbnail temporaries that a run killed while
    // writing them left in the save folder, and the level records of saves
    // that are not there (a kill between writing a new save's record and the
    // save); only one copy of the game runs, so at its start none is being
    // written. The folder is not created.
    void RemoveLeftovers();
    void RequestSave(s32 Slot, qbool bForce);
    void RequestLoad(s32 Slot);
    void RequestDelete(s32 Slot);
    void Update();
    s32 GetState() const { return m_State; }
    void SetState(s32 State) { m_State = State; }

    qbool GetSlotInfo(s32 Index, save_slot* pOut) const;
    s32 GetSlotCount() const { return m_Slots.GetCount(); }
    s32 GetPendingSlot() const { return m_PendingSlot; }

    // The picture of a save replaces the one shown before; stepping through
    // the saves keeps one texture for them (ReleaseThumbnail lets it go).
    void LoadThumbnail(s32 Index);
    void ReleaseThumbnail();
    const qbitmap* GetThumbnail() const { return m_pThumbnail; }
    s32 GetThumbnailTexture() const { return m_ThumbnailTexture; }
    // The picture's far corner in its texture's coordinates (the near one is 0, 0).
    f32 GetThumbnailU() const { return m_bOwnTexture ? 1.0f : m_Picture.U1; }
    f32 GetThumbnailV() const { return m_bOwnTexture ? 1.0f : m_Picture.V1; }

    // Opens the message dialog; NULL button texts take "IDS_YES" / "IDS_NO",
    // an empty first text leaves one button (a notice).
    void ShowMessageBox(const qwchar* pText, const qwchar* pYes = nullptr, const qwchar* pNo = nullptr);
    // The notice of a save that cannot be loaded ("IDS_LOAD_FAILED_PC", one
    // "IDS_DONE" button); counted for the automated runs.
    void ShowLoadFailure();
    s32 GetLoadFailures() const { return m_LoadFailures; }
    s32 GetAnswer() const { return m_Answer; }

    qbool Save(s32 Slot);
    qbool Load(s32 Slot);
    qbool Delete(s32 Slot);

    void SetAppHooks(const loadsave_app_hooks& Hooks) { m_Hooks = Hooks; }
    const loadsave_app_hooks& GetAppHooks() const { return m_Hooks; }
    const char* GetFolder() const { return m_Folder; }
    // Full paths of a slot's save file, thumbnail and level record; false for
    // a bad index.
    bool GetSlotPath(s32 Index, char* pBuf, s32 BufSize) const;
    bool GetThumbnailPath(s32 Index, char* pBuf, s32 BufSize) const;
    bool GetSidePath(s32 Index, char* pBuf, s32 BufSize) const;

    // Tests: the clock of the save time (NULL restores the C library's).
    void SetTimeSourceForTests(s64 (*Fn)()) { m_pTimeSource = Fn; }

private:
    bool FindFolder();
    bool MakeFolder();
    void ListFolder();
    void SortSlots();
    bool GetSiblingPath(s32 Index, const char* pExtension, char* pBuf, s32 BufSize) const;
    // Writes slot Slot's file (and its level record when pOutsideLevel names
    // a level outside the chapter table) so that a failure or a kill at any
    // point leaves the old save whole and pointing at its own level.
    bool WriteSlot(s32 Slot, const u8* pImage, s32 ImageSize, s64 Time, const char* pOutsideLevel);
    void RemoveSlot(s32 Index);
    s64 Now() const;
    void DropThumbnailBitmap();

    qarray<save_slot> m_Slots;
    s32 m_PendingSlot = -1;
    s32 m_State = LSM_STATE_IDLE;
    ui_dialog* m_pMessageBox = nullptr;
    s32 m_Answer = LSM_ANSWER_NONE;
    s32 m_SaveMode = SAVE_MODE_PC;
    s32 m_ModeFlag = 0;
    qbitmap* m_pThumbnail = nullptr;
    s32 m_ThumbnailTexture = 0;
    vram_picture m_Picture;     // the texture the pictures are shown in
    qbool m_bOwnTexture = FALSE; // the picture has a texture of its own (one the kept one cannot take)
    char m_Folder[Q_USER_PATH_SIZE] = {};
    loadsave_app_hooks m_Hooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
    s32 m_LoadFailures = 0;
    s64 (*m_pTimeSource)() = nullptr;
};

extern LoadSaveMgr g_LoadSaveMgr;
