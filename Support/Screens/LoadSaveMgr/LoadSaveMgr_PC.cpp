// The PC save-game store. Save files live in "CSIDL_PERSONAL\The Dumkin Demo"
// (the user's data folder); their layout is in SaveFile.cpp. Everything read
// from the folder is checked before use: listing reads only a bounded head
// of each file and skips files whose lengths do not fit, and loading reads
// the whole file first and hands the block on only when the file holds it.
// Files are written whole beside the old one and renamed over it, so a failed
// save never damages the save it replaces.
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/mcmessage.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

Q_HOOK_TABLE(loadsave_app_hooks);
LoadSaveMgr g_LoadSaveMgr;

namespace
{
constexpr const char* LSM_FOLDER = "CSIDL_PERSONAL\\The Dumkin Demo";
// Longest head a listing reads: the length word, the longest name accepted,
// its zero byte and the header.
constexpr s32 LSM_HEAD_BYTES = 4 + SAVE_MAX_STORED_NAME + 1 + SAVE_HEADER_BYTES;
constexpr s32 LSM_BOX_WIDTH = 300;
constexpr s32 LSM_BOX_HEIGHT = 200;
// The box opens as the screens open theirs (dlg_Open): visible. Opened
// without flags it took the player's answers unseen.
constexpr s32 LSM_BOX_FLAGS = 0x25;

bool lsm_FileExists(const char* pPath)
{
    std::error_code Error;
    return std::filesystem::exists(pPath, Error);
}

// Copies a UTF-16 text into a buffer of its own (string lookups share one
// conversion buffer).
void lsm_CopyText(qwchar* pDst, s32 DstChars, const qwchar* pSrc)
{
    s32 n = 0;
    if (pSrc)
    {
        while (n < DstChars - 1 && pSrc[n])
        {
            pDst[n] = pSrc[n];
            n++;
        }
    }
    pDst[n] = 0;
}

void lsm_Narrow(char* pDst, s32 DstSize, const qwchar* pSrc)
{
    s32 n = 0;
    while (pSrc && n < DstSize - 1 && pSrc[n])
    {
        pDst[n] = pSrc[n] < 0x80 ? static_cast<char>(pSrc[n]) : '?';
        n++;
    }
    pDst[n] = 0;
}

s32 lsm_PlayerPoisoned()
{
    object* pPlayer = GetPlayer();
    if (!pPlayer)
        return 0;
    prop_query Q;
    if (!pPlayer->GetProperty(&Q, "IsPoisoned"))
        return 0;
    return Q.Data.Bool ? 1 : 0;
}
} // namespace

// Removes the entry when it is a save's or thumbnail's temporary (a plain
// file); true when it was one.
static bool lsm_RemoveLeftover(const std::filesystem::directory_entry& Entry)
{
    const std::string Name = Entry.path().filename().string();
    std::error_code Error;
    if (!savefile_IsTempName(Name.c_str()) || !Entry.is_regular_file(Error))
        return false;
    std::filesystem::remove(Entry.path(), Error);
    return true;
}

// Removes the level records in pFolder whose save is not there: a new save's
// record is written before the save, so a run killed between the two left
// it naming a level for nothing. A record goes with the save whose sibling
// name it is ("<name>.level" beside "<name>.dumkin", the extension in any
// case); hidden files and other entries stay. The number removed, each with
// a line naming it (pScope the caller's).
static s32 lsm_RemoveOrphanRecords(const char* pFolder, const char* pScope)
{
    std::vector<std::string> Records, Kept;
    std::error_code Error;
    std::filesystem::directory_iterator It(pFolder, Error);
    for (; !Error && It != std::filesystem::directory_iterator(); It.increment(Error))
    {
        const std::string Name = It->path().filename().string();
        std::error_code TypeError;
        if (Name.empty() || Name[0] == '.' || !It->is_regular_file(TypeError))
            continue;
        char Side[Q_USER_PATH_SIZE];
        const size_t Ext = std::strlen(SAVE_SIDE_EXTENSION);
        if (savefile_FindExtension(Name.c_str()) >= 0 &&
            savefile_SiblingName(Side, sizeof(Side), Name.c_str(), SAVE_SIDE_EXTENSION))
            Kept.push_back(Side);
        else if (Name.size() > Ext && Name.compare(Name.size() - Ext, Ext, SAVE_SIDE_EXTENSION) == 0)
            Records.push_back(Name);
    }
    if (Error)
        return 0;
    s32 Removed = 0;
    for (const std::string& Name : Records)
    {
        if (std::find(Kept.begin(), Kept.end(), Name) != Kept.end())
            continue;
        const std::filesystem::path Path = std::filesystem::path(pFolder) / Name;
        std::error_code RemoveError;
        if (!std::filesystem::remove(Path, RemoveError))
            continue;
        q_DebugMsg("%s: removed \"%s\", the level record of a save that is not there (a run stopped between "
                   "writing the two)\n",
                   pScope, Path.string().c_str());
        Removed++;
    }
    return Removed;
}

LoadSaveMgr::LoadSaveMgr() = default;

LoadSaveMgr::~LoadSaveMgr()
{
    if (m_pThumbnail)
    {
        // The texture table may be gone at exit: only the bitmap is freed.
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
    }
}

s64 LoadSaveMgr::Now() const
{
    return m_pTimeSource ? m_pTimeSource() : static_cast<s64>(std::time(nullptr));
}

bool LoadSaveMgr::FindFolder()
{
    qstring Path = g_RscMgr.MakePath("", LSM_FOLDER);
    const char* p = Path;
    s32 Length = Path.GetLength();
    while (Length > 1 && p[Length - 1] == '/')
        Length--;
    if (Length <= 0 || Length >= static_cast<s32>(sizeof(m_Folder)))
    {
        m_Folder[0] = 0;
        q_DebugMsg("LoadSaveMgr::Refresh: no save folder\n");
        return false;
    }
    std::memcpy(m_Folder, p, Length);
    m_Folder[Length] = 0;
    return true;
}

bool LoadSaveMgr::MakeFolder()
{
    if (!FindFolder())
        return false;
    std::error_code Error;
    std::filesystem::create_directories(m_Folder, Error);
    return !Error;
}

bool LoadSaveMgr::GetSlotPath(s32 Index, char* pBuf, s32 BufSize) const
{
    if (Index < 0 || Index >= m_Slots.GetCount() || !m_Folder[0])
        return false;
    const s32 n = q_sprintf(pBuf, static_cast<size_t>(BufSize), "%s/%s", m_Folder, m_Slots[Index].FileName);
    return n > 0 && n < BufSize;
}

bool LoadSaveMgr::GetSiblingPath(s32 Index, const char* pExtension, char* pBuf, s32 BufSize) const
{
    char Name[SAVE_FILE_NAME_SIZE + 16];
    if (Index < 0 || Index >= m_Slots.GetCount() || !m_Folder[0] ||
        !savefile_SiblingName(Name, sizeof(Name), m_Slots[Index].FileName, pExtension))
        return false;
    const s32 n = q_sprintf(pBuf, static_cast<size_t>(BufSize), "%s/%s", m_Folder, Name);
    return n > 0 && n < BufSize;
}

bool LoadSaveMgr::GetThumbnailPath(s32 Index, char* pBuf, s32 BufSize) const
{
    return GetSiblingPath(Index, SAVE_PICTURE_EXTENSION, pBuf, BufSize);
}

bool LoadSaveMgr::GetSidePath(s32 Index, char* pBuf, s32 BufSize) const
{
    return GetSiblingPath(Index, SAVE_SIDE_EXTENSION, pBuf, BufSize);
}

void LoadSaveMgr::SortSlots()
{
    save_slot* pItems = m_Slots.GetItems();
    if (!pItems)
        return;
    // Newest first; equal times keep their order.
    std::stable_sort(pItems, pItems + m_Slots.GetCount(), [](const save_slot& A, const save_slot& B) {
        return A.Header.SaveTime > B.Header.SaveTime;
    });
}

void LoadSaveMgr::RemoveSlot(s32 Index)
{
    if (Index < 0 || Index >= m_Slots.GetCount())
        return;
    qarray<save_slot> Kept;
    for (s32 i = 0; i < m_Slots.GetCount(); i++)
    {
        if (i != Index)
            Kept.Append(m_Slots[i]);
    }
    m_Slots.Clear();
    for (s32 i = 0; i < Kept.GetCount(); i++)
        m_Slots.Append(Kept[i]);
}

void LoadSaveMgr::ListFolder()
{
    lsm_RemoveOrphanRecords(m_Folder, "LoadSaveMgr::Refresh");
    std::error_code Error;
    std::filesystem::directory_iterator It(m_Folder, Error);
    if (Error)
        return;
    u8* pHead = static_cast<u8*>(q_malloc(LSM_HEAD_BYTES));
    if (!pHead)
        return;
    for (const std::filesystem::directory_entry& Entry : It)
    {
        const std::string Name = Entry.path().filename().string();
        std::error_code TypeError;
        // A save's or thumbnail's temporary left by a run that was killed
        // while writing it: only one copy of the game runs and its writes are
        // done when the folder is listed, so it is removed.
        if (lsm_RemoveLeftover(Entry))
            continue;
        // Only plain files: folders, hidden entries, devices and pipes are
        // never opened.
        if (Name.empty() || Name[0] == '.' || !Entry.is_regular_file(TypeError))
            continue;
        if (savefile_FindExtension(Name.c_str()) < 0)
            continue;
        if (static_cast<s32>(Name.size()) >= SAVE_FILE_NAME_SIZE)
        {
            q_DebugMsg("LoadSaveMgr::Refresh: \"%s\" skipped, the name is longer than %d characters\n", Name.c_str(),
                       SAVE_FILE_NAME_SIZE - 1);
            continue;
        }
        char Path[Q_USER_PATH_SIZE];
        q_sprintf(Path, sizeof(Path), "%s/%s", m_Folder, Name.c_str());
        Q_FILE* pFile = q_fopen(Path, "rb");
        if (!pFile)
            continue;
        const s32 Length = q_flength(pFile);
        const s32 Want = Length < LSM_HEAD_BYTES ? Length : LSM_HEAD_BYTES;
        const s32 Have = Want > 0 ? q_fread(pHead, 1, Want, pFile) : 0;
        q_fclose(pFile);
        // A save is listed by its head alone: one whose block was cut short
        // is listed, and its load is refused (with the notice) when chosen.
        save_file_head Head;
        if (Length < 0 || Have != Want || !savefile_ParseHead(pHead, Have, Path, &Head))
            continue;
        // Modes 0, 2, 3 and 4 belong to other save stores.
        if (Head.Header.Mode >= 0 && Head.Header.Mode <= 4 && Head.Header.Mode != SAVE_MODE_PC)
            continue;
        save_slot Slot;
        std::memset(&Slot, 0, sizeof(Slot));
        q_strncpy(Slot.FileName, Name.c_str(), SAVE_FILE_NAME_SIZE);
        Slot.FileName[SAVE_FILE_NAME_SIZE - 1] = 0;
        std::memcpy(Slot.DisplayName, Head.DisplayName, SAVE_DISPLAY_NAME_SIZE);
        Slot.Header = Head.Header;
        Slot.Header.ModeFlag = 0;
        m_Slots.Append(Slot);
    }
    q_free(pHead);
    SortSlots();
}

void LoadSaveMgr::RemoveLeftovers()
{
    if (!FindFolder())
        return;
    std::error_code Error;
    std::filesystem::directory_iterator It(m_Folder, Error);
    s32 Removed = 0;
    for (; !Error && It != std::filesystem::directory_iterator(); It.increment(Error))
        Removed += lsm_RemoveLeftover(*It) ? 1 : 0;
    if (Removed > 0)
        q_DebugMsg("LoadSaveMgr::RemoveLeftovers: %d temporaries of saves a killed run was writing removed from %s\n",
                   Removed, m_Folder);
    lsm_RemoveOrphanRecords(m_Folder, "LoadSaveMgr::RemoveLeftovers");
}

void LoadSaveMgr::Refresh()
{
    qcontext Scope("LoadSaveMgr::Refresh");
    m_Slots.Clear();
    if (MakeFolder())
        ListFolder();
    m_State = LSM_STATE_IDLE;
    m_Answer = LSM_ANSWER_NONE;
    m_PendingSlot = -1;
    // A box of an earlier screen went with it: the next question must not
    // take the new screen (the top dialog) for that box and close it.
    m_pMessageBox = nullptr;
}

qbool LoadSaveMgr::GetSlotInfo(s32 Index, save_slot* pOut) const
{
    if (Index < 0 || Index >= m_Slots.GetCount() || !pOut)
        return FALSE;
    *pOut = m_Slots[Index];
    return TRUE;
}

//==============================================================================
// Requests

void LoadSaveMgr::RequestSave(s32 Slot, qbool bForce)
{
    if (m_State != LSM_STATE_IDLE)
        return;
    if (Slot < 0)
    {
        m_State = LSM_STATE_IDLE;
        return;
    }
    if (Slot >= m_Slots.GetCount() || bForce)
    {
        m_State = Save(Slot) ? LSM_STATE_SAVED : LSM_STATE_IDLE;
        return;
    }
    ShowMessageBox(g_StringMgr.GetString("ui", "IDS_FILE_OVERWRITE"));
    m_PendingSlot = Slot;
    m_State = LSM_STATE_CONFIRM_OVERWRITE;
}

void LoadSaveMgr::RequestLoad(s32 Slot)
{
    if (m_State != LSM_STATE_IDLE)
        return;
    m_State = Load(Slot) ? LSM_STATE_LOADED : LSM_STATE_IDLE;
    // A load the store refuses leaves it idle; the player is told why nothing follows.
    if (m_State == LSM_STATE_IDLE)
        ShowLoadFailure();
}

void LoadSaveMgr::ShowLoadFailure()
{
    m_LoadFailures++;
    ShowMessageBox(g_StringMgr.GetString("ui", "IDS_LOAD_FAILED_PC"), u"", g_StringMgr.GetString("ui", "IDS_DONE"));
}

void LoadSaveMgr::RequestDelete(s32 Slot)
{
    if (m_State != LSM_STATE_IDLE)
        return;
    if (Slot < 0 || Slot >= m_Slots.GetCount())
    {
        m_State = LSM_STATE_IDLE;
        return;
    }
    ShowMessageBox(g_StringMgr.GetString("ui", "IDS_FILE_DELETE"));
    m_PendingSlot = Slot;
    m_State = LSM_STATE_CONFIRM_DELETE;
}

void LoadSaveMgr::Update()
{
    switch (m_State)
    {
    case LSM_STATE_CONFIRM_OVERWRITE:
        if (m_Answer == LSM_ANSWER_YES)
            m_State = Save(m_PendingSlot) ? LSM_STATE_SAVED : LSM_STATE_IDLE;
        else if (m_Answer == LSM_ANSWER_NO)
            m_State = LSM_STATE_IDLE;
        break;
    case LSM_STATE_CONFIRM_DELETE:
        if (m_Answer == LSM_ANSWER_YES)
            m_State = Delete(m_PendingSlot) ? LSM_STATE_DELETED : LSM_STATE_IDLE;
        else if (m_Answer == LSM_ANSWER_NO)
            m_State = LSM_STATE_IDLE;
        break;
    case LSM_STATE_IDLE:
    case LSM_STATE_LOADED:
    case LSM_STATE_SAVED:
        m_pMessageBox = nullptr;
        break;
    default:
        break;
    }
}

void LoadSaveMgr::ShowMessageBox(const qwchar* pText, const qwchar* pYes, const qwchar* pNo)
{
    qwchar Text[STRING_CONVERT_SIZE * 4];
    qwchar Yes[STRING_CONVERT_SIZE];
    qwchar No[STRING_CONVERT_SIZE];
    lsm_CopyText(Text, STRING_CONVERT_SIZE * 4, pText);
    lsm_CopyText(Yes, STRING_CONVERT_SIZE, pYes ? pYes : g_StringMgr.GetString("ui", "IDS_YES"));
    lsm_CopyText(No, STRING_CONVERT_SIZE, pNo ? pNo : g_StringMgr.GetString("ui", "IDS_NO"));

    if (m_pMessageBox && m_Answer == LSM_ANSWER_NONE && g_UiMgr)
        g_UiMgr->EndDialog(0, TRUE);
    m_pMessageBox = nullptr;
    m_Answer = LSM_ANSWER_NONE;

    if (g_UiMgr)
    {
        s32 Width = 640;
        s32 Height = 480;
        eng_GetRes(&Width, &Height);
        irect Rect;
        Rect.l = (Width - LSM_BOX_WIDTH) / 2;
        Rect.t = (Height - LSM_BOX_HEIGHT) / 2;
        Rect.r = Rect.l + LSM_BOX_WIDTH;
        Rect.b = Rect.t + LSM_BOX_HEIGHT;
        ui_dialog* pDialog = g_UiMgr->OpenDialog(0, "mcmessage", Rect, nullptr, LSM_BOX_FLAGS);
        if (mcmessage* pBox = dynamic_cast<mcmessage*>(pDialog))
        {
            m_pMessageBox = pBox;
            pBox->Configure(Text, Yes, No, qcolor(200, 200, 200, 255), &m_Answer);
            return;
        }
    }
    // Without the message dialog the question still gets an answer: the
    // platform's message box (which answers yes when nobody can be asked).
    char Narrow[STRING_CONVERT_SIZE * 4];
    lsm_Narrow(Narrow, sizeof(Narrow), Text);
    const bool bNotice = pYes && !pYes[0];
    const s32 Answer = q_MessageBox("The Dumkin", Narrow, bNotice ? Q_MB_OK : Q_MB_YESNO);
    m_Answer = (Answer == Q_MB_ANSWER_YES || Answer == Q_MB_ANSWER_OK) ? LSM_ANSWER_YES : LSM_ANSWER_NO;
}

//==============================================================================
// Save, load, delete

bool LoadSaveMgr::WriteSlot(s32 Slot, const u8* pImage, s32 ImageSize, s64 Time, const char* pOutsideLevel)
{
    char Path[Q_USER_PATH_SIZE];
    char Side[Q_USER_PATH_SIZE];
    if (!GetSlotPath(Slot, Path, sizeof(Path)) || !GetSidePath(Slot, Side, sizeof(Side)))
        return false;
    const bool bHadSave = lsm_FileExists(Path);
    const bool bHadSide = lsm_FileExists(Side);
    if (pOutsideLevel && pOutsideLevel[0])
    {
        // The record first, holding the line of the save being replaced as
        // well: until the new save is in place the old one keeps its level.
        s32 OldSize = 0;
        u8* pOld = bHadSave && bHadSide ? safefile_ReadAll(Side, SAVE_SIDE_MAX_BYTES, &OldSize) : nullptr;
        char Record[SAVE_SIDE_MAX_BYTES];
        const s32 Length = savefile_BuildSideRecord(Record, sizeof(Record), Time, pOutsideLevel, pOld, OldSize,
                                                    m_Slots[Slot].Header.SaveTime);
        q_free(pOld);
        if (Length < 0)
        {
            q_DebugMsg("LoadSaveMgr::Save: the level \"%s\" cannot be recorded beside \"%s\"\n",
                       q_printable(pOutsideLevel).Get(), Path);
            return false;
        }
        if (!safefile_Write(Side, Record, Length))
            return false;
        if (!safefile_Write(Path, pImage, ImageSize))
        {
            // A record made for a save that never came is not left behind.
            if (!bHadSide)
                std::remove(Side);
            return false;
        }
        // The new save is in place: its line alone (the old one only named a
        // save that is gone; left as it is when this cannot be written).
        const s32 Alone = savefile_BuildSideRecord(Record, sizeof(Record), Time, pOutsideLevel, nullptr, 0, Time);
        if (Alone > 0 && Alone < Length)
            safefile_Write(Side, Record, Alone);
        return true;
    }
    if (!safefile_Write(Path, pImage, ImageSize))
        return false;
    // A save of a chapter's own level has no record: one left by the save it
    // replaced names nothing now (it has no line for the new save time).
    if (bHadSide)
        std::remove(Side);
    return true;
}

qbool LoadSaveMgr::Save(s32 Slot)
{
    qcontext Scope("LoadSaveMgr::Save");
    if (Slot < 0)
        return FALSE;
    if (!m_Folder[0] && !MakeFolder())
        return FALSE;
    const s32 Chapter = g_GameState.GetCurrentChapter();
    // A level the chapter table does not name gives the save its name, and
    // goes into the record beside it.
    const char* pOutsideLevel = g_GameState.IsOutsideStory() ? g_GameState.GetLevelName() : "";
    const char* pLabel = savefile_GetSaveLabel(Chapter, pOutsideLevel);
    bool bNew = false;
    if (Slot >= m_Slots.GetCount())
    {
        save_slot New;
        std::memset(&New, 0, sizeof(New));
        for (s32 Number = 1;; Number++)
        {
            char Path[Q_USER_PATH_SIZE];
            if (!savefile_MakeFileName(New.FileName, SAVE_FILE_NAME_SIZE, pLabel, Number))
            {
                q_DebugMsg("LoadSaveMgr::Save: no free save name for \"%s\"\n", pLabel);
                return FALSE;
            }
            q_sprintf(Path, sizeof(Path), "%s/%s", m_Folder, New.FileName);
            if (!lsm_FileExists(Path))
                break;
        }
        if (!m_Slots.Append(New))
            return FALSE;
        Slot = m_Slots.GetCount() - 1;
        bNew = true;
    }

    const s64 Time = Now();
    save_slot& S = m_Slots[Slot];
    char DisplayName[SAVE_DISPLAY_NAME_SIZE];
    savefile_MakeDisplayName(DisplayName, sizeof(DisplayName), pLabel, Time);

    if (m_Hooks.CaptureState)
        m_Hooks.CaptureState();
    else
        g_SaveMgr.SaveState();
    u8* pBlock = nullptr;
    s32 BlockSize = -1;
    g_SaveMgr.WriteBuffer(&pBlock, &BlockSize);

    save_header H;
    std::memset(&H, 0, sizeof(H));
    H.Chapter = Chapter;
    H.Mode = m_SaveMode;
    H.ModeFlag = m_ModeFlag;
    H.Courage = static_cast<s32>(g_WembleInventory.GetItemCount(WEMBLE_ITEM_COURAGE));
    H.SummaryCounter = g_GameState.m_SummaryCounter;
    H.LevelingCP = static_cast<s32>(g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVELING_CP));
    H.Poisoned = lsm_PlayerPoisoned();
    H.VigorHealth = static_cast<s32>(g_WembleInventory.GetItemCount(WEMBLE_ITEM_VIGOR_HEALTH));
    H.BlockSize = BlockSize;
    H.Reserved = 0;
    H.SaveTime = Time;

    char Path[Q_USER_PATH_SIZE];
    GetSlotPath(Slot, Path, sizeof(Path));
    s32 ImageSize = 0;
    u8* pImage = pBlock ? savefile_BuildImage(DisplayName, H, pBlock, BlockSize, &ImageSize) : nullptr;
    q_free(pBlock);
    const bool bWritten = pImage && WriteSlot(Slot, pImage, ImageSize, Time, pOutsideLevel);
    q_free(pImage);
    if (!bWritten)
    {
        q_DebugMsg("LoadSaveMgr::Save: \"%s\" not written\n", Path);
        // A new save that failed leaves no slot behind; an old slot keeps its
        // file (it was never touched) and its entry.
        if (bNew)
            RemoveSlot(Slot);
        return FALSE;
    }
    q_strncpy(S.DisplayName, DisplayName, SAVE_DISPLAY_NAME_SIZE);
    S.DisplayName[SAVE_DISPLAY_NAME_SIZE - 1] = 0;
    S.Header = H;

    // The thumbnail: the capture of the next frame, written as "<name>.qbmp".
    char Thumb[Q_USER_PATH_SIZE];
    if (GetThumbnailPath(Slot, Thumb, sizeof(Thumb)))
    {
        const s32 Length = q_strlen(Thumb), Ext = q_strlen(SAVE_PICTURE_EXTENSION);
        if (Length > Ext && q_stricmp(Thumb + Length - Ext, SAVE_PICTURE_EXTENSION) == 0 &&
            m_Hooks.RequestScreenCapture)
        {
            Thumb[Length - Ext] = 0;
            m_Hooks.RequestScreenCapture(Thumb);
        }
    }
    SortSlots();
    return TRUE;
}

qbool LoadSaveMgr::Load(s32 Slot)
{
    qcontext Scope("LoadSaveMgr::Load");
    char Path[Q_USER_PATH_SIZE];
    if (!GetSlotPath(Slot, Path, sizeof(Path)))
        return FALSE;
    // The whole file, bounded; the block length comes from the file's own
    // header and must match what the file holds.
    s32 Size = 0;
    u8* pData = safefile_ReadAll(Path, SAVE_MAX_FILE_BYTES, &Size);
    if (!pData)
        return FALSE;
    // The block is judged on a capture of its own first: the one in memory
    // (the running level's, which a death brings back) stays whole when the
    // save is refused.
    save_mgr Probe;
    loadsave_judgement Judged;
    qbool bOk = loadsave_JudgeSave(Path, pData, Size, m_Hooks, Probe, Judged);
    if (bOk && !g_SaveMgr.ReadBuffer(Judged.Head.pBlock, Judged.Head.Header.BlockSize, Path))
        bOk = FALSE;
    q_free(pData);
    if (!bOk)
        return FALSE;
    FrontEnd_Mgr::SetLoadingSave(TRUE);
    FrontEnd_Mgr::SetSaveChapter(Judged.Head.Header.Chapter);
    FrontEnd_Mgr::SetSaveLevel(Judged.Level);
    FrontEnd_Mgr::SetSkipLevelLoad(FALSE);
    if (m_Hooks.OnSaveLoaded)
        m_Hooks.OnSaveLoaded();
    return TRUE;
}

namespace
{
// The level a save comes back in: its record's (the record "<name>.level"
// beside pPath), else its chapter's ("" when nobody can tell). False (logged)
// when its record cannot be read or its line names no plain level name.
bool lsm_FindSaveLevel(const char* pPath, const save_header& Header, const loadsave_app_hooks& Hooks,
                       loadsave_judgement& Out)
{
    Out.Level[0] = 0;
    Out.bLevelFromRecord = false;
    char Side[Q_USER_PATH_SIZE];
    if (savefile_SiblingName(Side, sizeof(Side), pPath, SAVE_SIDE_EXTENSION) && lsm_FileExists(Side))
    {
        s32 Size = 0;
        u8* pRecord = safefile_ReadAll(Side, SAVE_SIDE_MAX_BYTES, &Size);
        if (!pRecord)
        {
            q_DebugMsg("LoadSaveMgr::Load: \"%s\": the level record beside it cannot be read\n", Side);
            return false;
        }
        const s32 Found =
            savefile_FindSideLevel(pRecord, Size, Header.SaveTime, Side, Out.Level, sizeof(Out.Level));
        q_free(pRecord);
        if (Found < 0)
            return false;
        if (Found > 0)
        {
            Out.bLevelFromRecord = true;
            return true;
        }
    }
    // No line for this save: it was made in its chapter's own level.
    const char* pChapterLevel = Hooks.ChapterLevel ? Hooks.ChapterLevel(Header.Chapter) : nullptr;
    q_strncpy(Out.Level, pChapterLevel ? pChapterLevel : "", sizeof(Out.Level));
    Out.Level[sizeof(Out.Level) - 1] = 0;
    return true;
}

// Whether the state of a save read into Probe fits the level it comes back
// in: a stream that does not hold together there, or names objects that
// level does not have (a damaged save, or one of another level), is refused.
bool lsm_FitsLevel(save_mgr& Probe, const char* pPath, const loadsave_app_hooks& Hooks, loadsave_judgement& Out)
{
    const char* pLevel = Out.Level;
    if (!Hooks.DescribeLevel || !pLevel[0])
        return true;
    loadsave_level_facts Facts;
    if (!Hooks.DescribeLevel(pLevel, &Facts))
    {
        q_DebugMsg("LoadSaveMgr::Load: \"%s\": its level \"%s\" is not in the game's data\n", pPath,
                   q_printable(pLevel).Get());
        return false;
    }
    if (Facts.Layers < 0)
        return true;
    qarray<guid> Objects;
    if (!Probe.ValidateStream(Facts.Layers, &Objects))
    {
        q_DebugMsg("LoadSaveMgr::Load: \"%s\": its saved state does not fit the level \"%s\" (%d layers)\n", pPath,
                   q_printable(pLevel).Get(), Facts.Layers);
        return false;
    }
    Out.Layers = Facts.Layers;
    if (!Facts.bObjectsKnown)
        return true;
    // Each object the restore sets is one the level's layers place, one the
    // restore makes again (the save's run-time objects) or the player.
    guid* pKnown = Facts.Objects.GetItems();
    const s32 nKnown = Facts.Objects.GetCount();
    if (pKnown)
        std::sort(pKnown, pKnown + nKnown);
    s32 Missing = 0;
    guid First = 0;
    for (s32 i = 0; i < Objects.GetCount(); i++)
    {
        const guid G = Objects[i];
        bool bFound = G == GetPlayerGuid() || (pKnown && std::binary_search(pKnown, pKnown + nKnown, G));
        for (s32 r = 0; r < Probe.GetRecreateCount() && !bFound; r++)
            bFound = guid_Make(Probe.GetRecreate(r).GuidLo, Probe.GetRecreate(r).GuidHi) == G;
        if (!bFound && Missing++ == 0)
            First = G;
    }
    if (Missing > 0)
    {
        q_DebugMsg("LoadSaveMgr::Load: \"%s\": %d of the %d objects it restores are not in the level \"%s\" (the "
                   "first %08X:%08X)\n",
                   pPath, Missing, Objects.GetCount(), q_printable(pLevel).Get(), guid_Hi(First), guid_Lo(First));
        return false;
    }
    return true;
}
} // namespace

bool loadsave_JudgeSave(const char* pPath, const u8* pData, s32 Size, const loadsave_app_hooks& Hooks,
                        save_mgr& Probe, loadsave_judgement& Out)
{
    Out = loadsave_judgement();
    // The file's layout and its chapter, then the level it comes back in.
    if (!savefile_ParseForLoad(pData, Size, pPath, &Out.Head) || !lsm_FindSaveLevel(pPath, Out.Head.Header, Hooks, Out))
        return false;
    // The restore walks the stream in the level it comes back in: a save that
    // does not fit there is refused now, while the player is still where he
    // chose it, rather than after a level was loaded for nothing.
    if (!Probe.ReadBuffer(Out.Head.pBlock, Out.Head.Header.BlockSize, pPath))
    {
        q_DebugMsg("LoadSaveMgr::Load: \"%s\": the save block was refused\n", pPath);
        return false;
    }
    return lsm_FitsLevel(Probe, pPath, Hooks, Out);
}

bool loadsave_DescribeLevel(const char* pDataRoot, const char* pLevel, loadsave_level_facts* pOut)
{
    if (!pLevel || !pLevel[0] || !q_IsSafeName(pLevel) || !pDataRoot)
        return false;
    bool bAllNamed = true;
    pOut->Layers = layer_ListObjects(qfs("%s/Levels/%s/", pDataRoot, pLevel), pOut->Objects, bAllNamed);
    pOut->bObjectsKnown = pOut->Layers >= 0 && bAllNamed;
    if (pOut->Layers >= 0)
        return true;
    // A level is a folder that holds its layer list (one the load cannot read
    // here goes unchecked), or the level's archive, named after the first
    // characters of its name as the level load mounts it.
    std::error_code Error;
    return std::filesystem::exists(std::string(qfs("%s/Levels/%s/%s", pDataRoot, pLevel, LAYER_LEVEL_LIST)), Error) ||
           std::filesystem::is_regular_file(
               std::string(qfs("%s/%.*s.DFS", pDataRoot, GAME_LEVEL_ARCHIVE_CHARS, pLevel)), Error);
}

qbool LoadSaveMgr::Delete(s32 Slot)
{
    qcontext Scope("LoadSaveMgr::Delete");
    char Path[Q_USER_PATH_SIZE];
    char Thumb[Q_USER_PATH_SIZE];
    if (!GetSlotPath(Slot, Path, sizeof(Path)))
        return FALSE;
    if (std::remove(Path) != 0 && errno != ENOENT)
    {
        q_DebugMsg("LoadSaveMgr::Delete: cannot delete \"%s\": %s\n", Path, std::strerror(errno));
        return FALSE;
    }
    if (GetThumbnailPath(Slot, Thumb, sizeof(Thumb)))
        std::remove(Thumb);
    if (GetSidePath(Slot, Thumb, sizeof(Thumb)))
        std::remove(Thumb);
    RemoveSlot(Slot);
    return TRUE;
}

//==============================================================================
// Thumbnails

// The bitmap of the picture shown goes; the kept texture stays.
void LoadSaveMgr::DropThumbnailBitmap()
{
    if (m_pThumbnail)
    {
        if (m_bOwnTexture && m_ThumbnailTexture > 0)
            vram_Unregister(m_pThumbnail);
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
    }
    m_ThumbnailTexture = 0;
    m_bOwnTexture = FALSE;
}

void LoadSaveMgr::ReleaseThumbnail()
{
    DropThumbnailBitmap();
    vram_ReleasePicture(m_Picture);
}

void LoadSaveMgr::LoadThumbnail(s32 Index)
{
    DropThumbnailBitmap();
    char Thumb[Q_USER_PATH_SIZE];
    if (!GetThumbnailPath(Index, Thumb, sizeof(Thumb)))
        return;
    qbitmap* pBitmap = new qbitmap;
    if (!pBitmap->Load(Thumb))
    {
        delete pBitmap;
        return;
    }
    m_pThumbnail = pBitmap;
    if (vram_ShowPicture(m_Picture, *pBitmap))
    {
        m_ThumbnailTexture = m_Picture.Slot;
        return;
    }
    // A compressed or palettised picture gets a texture of its own.
    m_ThumbnailTexture = vram_Register(pBitmap);
    m_bOwnTexture = m_ThumbnailTexture > 0;
}
