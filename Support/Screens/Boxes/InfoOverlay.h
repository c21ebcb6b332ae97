// The chapter information overlay g_infoOverlay: the running level's
// information texts (string table "info" and the list of its ids from the
// chapter's "_Info.info" file) and the one information box shown over play
// (a "message" dialog that does not take the game's controls). Main thread
// only.
#pragma once

#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class dlg_message;

// Chapter information files: a typed text file of string ids and the string
// table beside it, in the language folder of the string tables:
//   [ strings : N ]
//   { StringID:s }
//   "INFO_FIRST_STEPS"
//   ...
// Sections with other names are skipped; the ids of every "strings" section
// (any letter case) are listed in file order.
class info_overlay
{
public:
    ~info_overlay();

    void init(); // the current chapter's texts and ids (LoadLevel)
    void Kill(); // closes the box, drops the texts and ids (UnloadLevel, shutdown)

    // Shows the box, or refills the open one: name as its label, the text,
    // a single "IDS_DONE" button when asked; 5 seconds from now.
    void OpenMessage(const qwchar* pName, const qwchar* pText, qbool bWithDone);
    void CloseMessage();
    void SetMessageText(const qwchar* pText);
    void SetMessageDuration(f32 Seconds);
    qbool IsMessageOpen() const { return m_pBox != nullptr; }
    const qarray<qstring>& GetStringIdList() const { return m_StringIds; }
    dlg_message* GetBox() const { return m_pBox; }

    // The box's destructor: the box is gone, whatever ended it.
    void OnBoxGone(const dlg_message* pBox);
    // Reads the ids of an info file into the list (appended); false when the
    // file cannot be opened. One log line per problem.
    bool ReadIdFile(const char* pPath);

private:
    dlg_message* m_pBox = nullptr;
    s32 m_Answer = 0; // the box writes it; nothing reads it
    qarray<qstring> m_StringIds;
};
extern info_overlay g_infoOverlay;

// The info file of a chapter ("CH_01_Quillstead_Info.info" for chapter 0 and
// outside 0 to 11); its string table is the same name ending in ".bin".
const char* infooverlay_GetInfoFile(s32 Chapter);
// The language folder of the string tables for a language code ("strings\ENG";
// a code that is no plain name gives "ENG").
qstring infooverlay_LanguageFolder(const char* pLanguage);
