// The chapter information overlay: the chapter's info texts and ids, and the
// one information box over play.
#include "Support/Screens/Boxes/InfoOverlay.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameLimits.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

// The destructor of dlg_message calls OnBoxGone on this object, so it has to outlive every such
// box.
info_overlay g_infoOverlay;

namespace
{
// Indexed by the chapter number. Chapters 0 and 1 share a file, so chapter 2 is the third entry. A
// chapter added to GAME_CHAPTER_COUNT needs an entry here, or its slot is null and init passes
// that to q_strlen.
const char* const s_InfoFiles[GAME_CHAPTER_COUNT] = {
    "CH_01_Quillstead_Info.info", "CH_01_Quillstead_Info.info", "CH_02_SpitSupper_Info.info",
    "CH_02a_Cragpit_Info.info",   "CH_04_Upcliff_Info.info",    "CH_05_Glintfall_Info.info",
    "CH_06_Gloamwald_Info.info",  "CH_07_CasksAdrift_Info.info", "CH_08_Fennport_Info.info",
    "CH_09_Varnox_Info.info",     "CH_10_Cinder_Crag_Info.info", "CH_11_StormBreak_Info.info",
};
constexpr f32 INFO_BOX_SECONDS = 5.0f;
const char* const s_Stars = "******************************************************\n";
} // namespace

const char* infooverlay_GetInfoFile(s32 Chapter)
{
    // The fallback, entry 1, names the same file as entry 0.
    return Chapter >= 0 && Chapter < GAME_CHAPTER_COUNT ? s_InfoFiles[Chapter] : s_InfoFiles[1];
}

qstring infooverlay_LanguageFolder(const char* pLanguage)
{
    // The code names a folder: a plain name only.
    if (!pLanguage || !pLanguage[0] || !q_IsSafeName(pLanguage))
    {
        // The refused code is logged before it is replaced, so the message shows what was asked
        // for.
        q_DebugMsg("info_overlay: language code \"%s\" is no plain folder name; \"ENG\" is used\n",
                   pLanguage ? pLanguage : "(NULL)");
        pLanguage = "ENG";
    }
    qstring Folder;
    Folder.Format("strings\\%s", pLanguage);
    return Folder;
}

info_overlay::~info_overlay()
{
    m_StringIds.Clear();
}

// Appends to the list without clearing it or looking for duplicates. A file that opens but has no
// "strings" section still returns true.
bool info_overlay::ReadIdFile(const char* pPath)
{
    // A missing file is reported by the caller only.
    if (!dlg_FileExists(pPath))
        return false;
    text_in In;
    if (!In.OpenFile(pPath))
        return false;
    while (In.ReadHeader())
    {
        if (q_stricmp(In.GetHeaderName(), "strings") != 0)
            continue;
        const s32 Count = In.GetHeaderCount();
        // The count is tested before ReadFields, so no row is read beyond the section's last one.
        // If the file ends early, the ids read so far stay in the list.
        for (s32 i = 0; i < Count && In.ReadFields(); i++)
        {
            // The buffer is fresh for each row and has one byte more than the longest string for
            // the terminator. A row without a StringID adds nothing.
            char Id[TEXTIN_MAX_STRING + 1] = {};
            if (In.GetString("StringID", Id, sizeof(Id)))
                m_StringIds.Append(qstring(Id));
        }
    }
    In.CloseFile();
    return true;
}

// Kill has to run between two calls: the ids are appended, and init itself does not empty the
// list.
void info_overlay::init()
{
    qcontext Scope("info_overlay::init");
    // Kill has closed any box: only the reference is dropped here.
    m_pBox = nullptr;
    // The name "info" is used for every chapter's table, so the old one goes before the new one is
    // loaded.
    g_StringMgr.UnloadTable("info");
    const s32 Chapter = g_GameState.GetCurrentChapter();
    // A chapter out of range is only logged; loading goes on with the default file.
    if (Chapter < 0 || Chapter >= GAME_CHAPTER_COUNT)
    {
        q_DebugMsg("%s", s_Stars);
        q_DebugMsg("********** INFO file Not found ***********************\n");
        q_DebugMsg("********** Default Loaded ****************************\n");
        q_DebugMsg("%s", s_Stars);
    }
    const char* pInfo = infooverlay_GetInfoFile(Chapter);
    qstring Table;
    // The 5 is the length of ".info". "CH_05_Glintfall_Info.info" has 25 characters, so the first
    // 20 are kept and the table is "CH_05_Glintfall_Info.bin". Each name in s_InfoFiles has to end
    // in ".info" for this.
    Table.Format("%.*s.bin", static_cast<int>(q_strlen(pInfo) - 5), pInfo); // ".info" replaced
    const qstring Folder = infooverlay_LanguageFolder(g_GameState.GetLanguage());
    // Without the texts the ids are not read either. The other way round, a missing id file below
    // leaves the texts loaded.
    if (!g_StringMgr.LoadTable("info", g_RscMgr.MakePath(Table, Folder)))
    {
        q_DebugMsg("%s", s_Stars);
        q_DebugMsg("********** ERROR : Loading Info Overlay Data *********\n");
        q_DebugMsg("%s", s_Stars);
        return;
    }
    if (!ReadIdFile(g_RscMgr.MakePath(pInfo, Folder)))
    {
        q_DebugMsg("%s", s_Stars);
        q_DebugMsg("********** Failed to Open INFO file ******************\n");
        q_DebugMsg("%s", s_Stars);
    }
}

void info_overlay::Kill()
{
    CloseMessage();
    m_StringIds.Clear();
    g_StringMgr.UnloadTable("info");
}

void info_overlay::OpenMessage(const qwchar* pName, const qwchar* pText, qbool bWithDone)
{
    qcontext Scope("info_overlay::OpenMessage");
    if (!g_UiMgr || !g_UiUser)
        return;
    // The game runs on under the box: the player keeps his controls.
    g_UiMgr->MouseEnabled = FALSE;
    const qwchar* pDone = bWithDone ? g_StringMgr.GetString("ui", "IDS_DONE") : nullptr;
    // The box disables the user when it has finished closing (dlg_message::OnUpdate), so he is
    // enabled again before the next one opens.
    g_UiMgr->EnableUser(g_UiUser, TRUE);
    if (!m_pBox)
    {
        s32 W = 0, H = 0;
        eng_GetRes(&W, &H);
        // The rectangle is the whole screen because the box places its own band inside it. The
        // cast gives null when nothing opened, and the overlay then stays without a box.
        m_pBox = dynamic_cast<dlg_message*>(dlg_Open("message", {0, 0, W, H}, 0x25));
    }
    if (m_pBox)
    {
        // "Done" goes to the second button, which Setup centres when it is alone. m_Answer belongs
        // to the global overlay, so the pointer stays valid for as long as the box does.
        m_pBox->Setup(pName, nullptr, pDone, pText, qcolor(255, 255, 255, 255), &m_Answer, TRUE, FALSE);
        // Has to follow Setup, which sets the time-out to -1; the box would otherwise start to
        // close on its next update.
        m_pBox->SetTimeOut(INFO_BOX_SECONDS);
    }
    g_UiMgr->SetUserBackground(g_UiUser, -1);
}

void info_overlay::CloseMessage()
{
    // Comes before the test for a box, so the mouse is given back even when none is open.
    if (g_UiMgr)
        g_UiMgr->MouseEnabled = TRUE;
    if (!m_pBox)
        return;
    // Dropped before the dialogs end, so OnBoxGone finds no match when the box's destructor calls
    // it. EndAllDialogs closes all of the user's dialogs, not just this box.
    m_pBox = nullptr;
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EndAllDialogs(g_UiUser);
}

void info_overlay::SetMessageText(const qwchar* pText)
{
    if (m_pBox)
        m_pBox->SetText(pText);
}

void info_overlay::SetMessageDuration(f32 Seconds)
{
    if (m_pBox)
        m_pBox->SetTimeOut(Seconds);
}

void info_overlay::OnBoxGone(const dlg_message* pBox)
{
    // Only the box still referred to counts; the end of an earlier one leaves a newer reference
    // alone.
    if (m_pBox == pBox)
    {
        m_pBox = nullptr;
        // The box took UI input away while it was open.
        if (g_UiMgr)
            g_UiMgr->MouseEnabled = TRUE;
    }
}
