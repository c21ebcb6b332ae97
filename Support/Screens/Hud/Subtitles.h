// The subtitles g_SubtitleMgr: one string table "subtitlepackage" per chapter,
// a subtitle started by key and cut into timed segments by "<seconds>" marks,
// advanced by the wall clock once per frame and drawn along the bottom of the
// screen or inside the info message box. Main thread only.
#pragma once

#include "q_types.h"
#include "q_wstring.h"

constexpr s32 SUBTITLE_TEXT_UNITS = 2048;
constexpr s32 SUBTITLE_EXTRA_UNITS = 32;
constexpr s32 SUBTITLE_KEY_BYTES = 48;
constexpr s32 SUBTITLE_LAST_KEY_BYTES = 32;
constexpr s32 SUBTITLE_MARK_CHARS = 11;

// What the subtitles ask of cinemas, the info box, the clock and the options;
// the defaults reach the real services or their seams, tests put their own.
class subtitle_env
{
public:
    virtual ~subtitle_env() = default;
    virtual qbool IsActiveCinematic();
    virtual qbool IsActiveSubtitleInBox();
    virtual qbool BlocksPlayerControl();
    virtual f64 GetWallTime(); // seconds
    virtual qbool SubtitlesOn();
    virtual void OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDoneButton);
    virtual void SetMessageDuration(f32 Seconds);
    virtual void SetMessageText(const qwchar* pText);
    virtual void CloseMessage();
    virtual const char* GetLanguage();
};

class subtitle_mgr
{
public:
    subtitle_mgr();

    qbool LoadSubTitles(const char* pFileName);
    void UnloadSubTitles();
    void StartSubTitle(const char* pKey, f32 MinSeconds, s32 bKeep); // cinemas, characters, events, AI
    void PlaySubTitle(const char* pKey, f32 MinSeconds, s32 bPopup);  // level scripts, game screens
    void PlaySubTitleKeepPopup(const char* pKey, f32 MinSeconds);
    void StartSUBTITLE(const char* pKey, f32 MinSeconds, s32 bPopup);
    void StopSubTitle();
    void Reset();
    qbool IsSubTitleShowing() const { return m_ActiveCount > 0 && !m_bPopup; }
    void OnAdvanceLogic(f32 Seconds); // by the wall clock; Seconds is not used
    void Render();

    void SetEnv(subtitle_env* pEnv); // NULL restores the defaults
    const qwchar* GetSegment() const { return m_Segment; }
    const qwchar* GetText() const { return m_Text; }
    const qwchar* GetExtra() const { return m_Extra; }
    const char* GetKey() const { return m_Key; }
    const char* GetLastKey() const { return m_LastKey; }
    const char* GetPackage() const { return m_Package; }

    s32 m_SegmentIndex = 0;
    f32 m_SegmentDuration = 0.0f;
    f32 m_MinDuration = 0.0f;
    f32 m_ElapsedMarks = 0.0f;
    f64 m_SegmentStart = 0.0;
    s32 m_bPopup = 0;
    s32 m_bPopupOpened = 0;
    s32 m_bSegmentBuilt = 0;
    s32 m_bCinemaBox = 0;
    s32 m_ActiveCount = 0;

private:
    void BuildSegment();

    char m_Package[SUBTITLE_KEY_BYTES] = {};
    qwchar m_Text[SUBTITLE_TEXT_UNITS] = {};
    qwchar m_Segment[SUBTITLE_TEXT_UNITS] = {};
    qwchar m_Extra[SUBTITLE_EXTRA_UNITS] = {};
    char m_Key[SUBTITLE_KEY_BYTES] = {};
    char m_LastKey[SUBTITLE_LAST_KEY_BYTES] = {};
    subtitle_env* m_pEnv;
};
extern subtitle_mgr g_SubtitleMgr;
