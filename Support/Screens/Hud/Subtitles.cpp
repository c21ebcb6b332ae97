// The subtitles: package loading, the cinema rules of a start, the timed
// segments cut by "<seconds>" marks and their drawing along the bottom of the
// screen or in the info message box.
//
// Text markup of a package entry: segments, each ended by a mark "<" decimal
// seconds ">" giving the time (from the start) at which it ends; a line feed
// right after ">" belongs to the mark; text after the last mark is never
// shown; a text without marks is one segment shown for the minimum duration.
// Marks hold at most 11 characters; texts are kept to 2047 UTF-16 units.
#include "Support/Screens/Hud/Subtitles.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_time.h"

#include <cstring>

subtitle_mgr g_SubtitleMgr;

namespace
{
constexpr s32 SUBTITLE_CHANNEL = 6;
const char* const s_SubtitleTable = "subtitlepackage";
subtitle_env s_SubtitleDefaultEnv;

// Copies at most Size - 1 bytes and always terminates.
void subtitle_CopyKey(char* pDst, s32 Size, const char* pSrc)
{
    s32 i = 0;
    for (; pSrc && pSrc[i] && i < Size - 1; i++)
        pDst[i] = pSrc[i];
    pDst[i] = 0;
}

// Copies at most Units - 1 UTF-16 units and always terminates; the length copied.
s32 subtitle_CopyText(qwchar* pDst, s32 Units, const qwchar* pSrc)
{
    s32 i = 0;
    for (; pSrc && pSrc[i] && i < Units - 1; i++)
        pDst[i] = pSrc[i];
    pDst[i] = 0;
    return i;
}
} // namespace

//------------------------------------------------------------------ neighbours' defaults

qbool subtitle_env::IsActiveCinematic() { return cinema::IsActiveCinematic(); }
qbool subtitle_env::IsActiveSubtitleInBox() { return cinema::IsActiveSubtitleInBox(); }
qbool subtitle_env::BlocksPlayerControl() { return cinema::BlocksPlayerControl(); }
f64 subtitle_env::GetWallTime() { return f64(q_GetTime()) / f64(q_GetTicksPerSecond()); }
qbool subtitle_env::SubtitlesOn() { return g_GameState.m_bSubtitles ? TRUE : FALSE; }
void subtitle_env::OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDone)
{
    g_infoOverlay.OpenMessage(pTitle, pText, bDone);
}
void subtitle_env::SetMessageDuration(f32 Seconds) { g_infoOverlay.SetMessageDuration(Seconds); }
void subtitle_env::SetMessageText(const qwchar* pText) { g_infoOverlay.SetMessageText(pText); }
void subtitle_env::CloseMessage() { g_infoOverlay.CloseMessage(); }
const char* subtitle_env::GetLanguage() { return g_GameState.GetLanguage(); }

//------------------------------------------------------------------ packages

subtitle_mgr::subtitle_mgr() : m_pEnv(&s_SubtitleDefaultEnv) {}

void subtitle_mgr::SetEnv(subtitle_env* pEnv) { m_pEnv = pEnv ? pEnv : &s_SubtitleDefaultEnv; }

qbool subtitle_mgr::LoadSubTitles(const char* pFileName)
{
    subtitle_CopyKey(m_Package, sizeof(m_Package), pFileName);
    g_StringMgr.UnloadTable(s_SubtitleTable);
    char Folder[160];
    std::snprintf(Folder, sizeof(Folder), "SubTitles\\%s", m_pEnv->GetLanguage());
    const qstring Path = g_RscMgr.MakePath(m_Package, Folder);
    if (Path.IsEmpty())
    {
        q_DebugMsg("subtitle_mgr::LoadSubTitles: refused package name \"%s\" in \"%s\"\n", m_Package, Folder);
        return FALSE;
    }
    return g_StringMgr.LoadTable(s_SubtitleTable, Path) ? TRUE : FALSE;
}

void subtitle_mgr::UnloadSubTitles() { g_StringMgr.UnloadTable(s_SubtitleTable); }

//------------------------------------------------------------------ starting and stopping

void subtitle_mgr::StartSubTitle(const char* pKey, f32 MinSeconds, s32 bKeep)
{
    qcontext Scope("subtitle_mgr::StartSubTitle");
    if (!pKey)
        return;
    if (!m_pEnv->IsActiveCinematic())
    {
        if (m_pEnv->IsActiveSubtitleInBox())
        {
            q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle (%s). In Popup Box Called\n", pKey);
            m_bCinemaBox = 1;
            StartSUBTITLE(pKey, MinSeconds, 0);
            return;
        }
        if (!m_pEnv->BlocksPlayerControl())
        {
            q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle (%s). <Stopped> Due to Cinematic and Control\n", pKey);
            return;
        }
    }
    if (bKeep && m_ActiveCount > 0)
    {
        q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle (%s). <Stopped> From Killing (%s)\n", pKey, m_LastKey);
        m_bPopup = 0;
        return;
    }
    StartSUBTITLE(pKey, MinSeconds, bKeep);
}

void subtitle_mgr::PlaySubTitle(const char* pKey, f32 MinSeconds, s32 bPopup)
{
    StartSUBTITLE(pKey, MinSeconds, bPopup);
}

void subtitle_mgr::PlaySubTitleKeepPopup(const char* pKey, f32 MinSeconds) { StartSUBTITLE(pKey, MinSeconds, 1); }

void subtitle_mgr::StartSUBTITLE(const char* pKey, f32 MinSeconds, s32 bPopup)
{
    qcontext Scope("subtitle_mgr::StartSUBTITLE");
    if (!pKey)
        return;
    m_SegmentIndex = 0;
    m_SegmentDuration = 0.0f;
    m_MinDuration = MinSeconds > 3.0f ? MinSeconds : 3.0f;
    m_Text[0] = 0;
    m_bSegmentBuilt = 0;
    m_bPopup = bPopup;
    m_bPopupOpened = 0;
    m_ElapsedMarks = 0.0f;
    subtitle_CopyKey(m_LastKey, sizeof(m_LastKey), pKey);
    q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle %s Started\n", m_LastKey);
    subtitle_CopyKey(m_Key, sizeof(m_Key), pKey);

    const qwchar* pText = g_StringMgr.GetString(s_SubtitleTable, m_Key);
    q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle (%s) <Found!>\n", m_Key);
    m_ActiveCount++;
    m_SegmentStart = m_pEnv->GetWallTime();
    const s32 Length = subtitle_CopyText(m_Text, SUBTITLE_TEXT_UNITS, pText);
    q_DebugMsg(SUBTITLE_CHANNEL, "********* SubTitle Size (%i)\n", Length);
    subtitle_CopyText(m_Extra, SUBTITLE_EXTRA_UNITS, g_StringMgr.GetStringAlt(s_SubtitleTable, m_Key));
    m_Segment[0] = 0;
    if (bPopup == 0)
        m_pEnv->CloseMessage();
}

void subtitle_mgr::StopSubTitle()
{
    m_ActiveCount = m_ActiveCount > 0 ? m_ActiveCount - 1 : 0;
    if (m_bPopup)
        m_ActiveCount = 0;
    m_bPopup = 0;
    m_bCinemaBox = 0;
    // The text shown is the last one started. A stop that leaves another
    // start standing is an earlier subtitle's (a grunt's that ended under a
    // line said over it): the shown one keeps its segment's time. Ending
    // the segment there skipped the rest of the text and ended it at once.
    if (m_ActiveCount == 0)
        m_SegmentDuration = 0.0f;
}

void subtitle_mgr::Reset()
{
    m_ActiveCount = 0;
    m_bPopup = 0;
    m_SegmentDuration = 0.0f;
}

//------------------------------------------------------------------ segments

void subtitle_mgr::OnAdvanceLogic(f32)
{
    if (m_ActiveCount == 0)
        return;
    const f64 Now = m_pEnv->GetWallTime();
    if (!(f64(m_SegmentDuration) < Now - m_SegmentStart))
        return;
    m_SegmentStart = Now;
    if (m_bSegmentBuilt && m_bPopup)
        StopSubTitle();
    BuildSegment();
}

void subtitle_mgr::BuildSegment()
{
    s32 m = 0, Out = 0;
    for (s32 i = 0; i < SUBTITLE_TEXT_UNITS && m_Text[i]; i++)
    {
        const qwchar c = m_Text[i];
        if (c != u'<')
        {
            if (m == m_SegmentIndex && Out < SUBTITLE_TEXT_UNITS - 1)
                m_Segment[Out++] = c;
            continue;
        }
        m_bSegmentBuilt = 1;
        if (m == m_SegmentIndex)
        {
            // The mark ends this segment: its number is the end time from the start.
            char Mark[SUBTITLE_MARK_CHARS + 1];
            s32 n = 0;
            for (s32 j = i + 1; j < SUBTITLE_TEXT_UNITS && m_Text[j] && m_Text[j] != u'>' && n < SUBTITLE_MARK_CHARS;
                 j++)
                Mark[n++] = m_Text[j] < 128 ? char(m_Text[j]) : '?';
            Mark[n] = 0;
            m_ElapsedMarks += m_SegmentDuration;
            m_SegmentDuration = q_atof(Mark) - m_ElapsedMarks;
            m_Segment[Out] = 0;
            m_SegmentIndex++;
            return;
        }
        while (i < SUBTITLE_TEXT_UNITS - 1 && m_Text[i] && m_Text[i] != u'>')
            i++;
        if (m_Text[i] == u'>' && m_Text[i + 1] == u'\n')
            i++;
        m++;
        if (!m_Text[i])
            break;
    }
    m_Segment[Out] = 0;
    if (m_SegmentIndex > 0)
    {
        // Past its last mark the text is over: a start still standing ends
        // at the next advance.
        StopSubTitle();
        m_SegmentDuration = 0.0f;
    }
    else
    {
        m_bSegmentBuilt = 1;
        m_SegmentDuration = m_MinDuration;
    }
}

//------------------------------------------------------------------ drawing

void subtitle_mgr::Render()
{
    if (m_ActiveCount == 0 || !m_pEnv->SubtitlesOn())
        return;
    if (!eng_Begin("SubTitleRender"))
        return;
    if (m_bPopup || m_bCinemaBox)
    {
        if (!m_bPopupOpened && m_Segment[0])
        {
            m_pEnv->OpenMessage(u" ", m_Segment, FALSE);
            m_pEnv->SetMessageDuration(m_MinDuration);
            m_bPopupOpened = 1;
        }
        if (m_bPopupOpened)
            m_pEnv->SetMessageText(m_Segment);
    }
    else if (g_UiMgr)
    {
        s32 W = 0, H = 0;
        eng_GetRes(&W, &H);
        const s32 Font = g_UiMgr->FindFont("large");
        if (Font >= 0)
        {
            const qcolor White(255, 255, 255, 255);
            g_UiMgr->RenderText_Wrap(Font, irect{25, H - 90, W - 25, H - 10}, 18, White, m_Segment);
            g_UiMgr->RenderText_Wrap(Font, irect{0, 0, W, 110}, 18, White, m_Extra);
        }
    }
    eng_End();
}
