// What the first level run of an automated run reaches besides the fight,
// printed as it happens: layers a load trigger brought in or took away, a
// save pedestal used, the first exclamation marker over each object, a level
// gained with its effects, the quest notice, each subtitle started with the
// text it shows, the cinemas' messages that reach the globals object, and the
// AI links that fired and the actions they executed (of a later run, these AI
// lines only), the animation events' sounds as
// they first play (and, at the end, by kind and surface) with the pain the
// table dealt. A few lines only.
#include "Apps/Tolvane/AutoRun/AutoRunEvents.h"

#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/LoadScreen.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Screens/Hud/UIFXMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/SavePedestal/SavePedestal.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr s32 AUTORUN_EVENT_LINES = 24;
constexpr s32 AUTORUN_AI_LINES = 64; // a walk through the hamlet's story (a fight, the shrine, a talk) stays within it
constexpr s32 AUTORUN_CINEMA_LINES = 16;
constexpr size_t AUTORUN_AI_PENDING = 64; // what one frame may report
constexpr s32 AUTORUN_SOUND_LINES = 24;
constexpr size_t AUTORUN_SOUND_PENDING = 16;

struct autorun_events
{
    bool bStarted = false;
    std::vector<bool> LayerActive;
    guid Pedestal = 0;
    guid ActivePedestal = 0; // the one showing the active effect (none at the start)
    std::vector<guid> Marked; // objects a marker stood over
    f32 Level = 0.0f;
    bool bQuestNotice = false;
    std::string SubtitleKey; // the last subtitle reported
    s32 Lines = 0;
    // The AI manager's report since the last frame: links fired (>= 0) and
    // actions executed (-1 - number), in order.
    std::vector<s32> AIReport;
    s32 AILines = 0;
    // The manager's "AITrigger: ..." lines since the last frame.
    std::vector<std::string> TriggerLines;
    s32 TriggerLinesShown = 0;
    // What the actions changed ("AIAction: action 17 changed AudioEmitter GateHum").
    std::vector<std::string> ActionLines;
    s32 ActionLinesShown = 0;
    // The cinemas' messages to the globals object since the last frame.
    std::vector<std::string> CinemaMessages;
    s32 CinemaLines = 0;
    // Event sounds since the last frame (kind, name, result) and the names
    // reported so far.
    struct sound
    {
        s32 Kind;
        std::string Name;
        s32 Result;
    };
    std::vector<sound> Sounds;
    std::vector<std::string> SoundsSeen;
    s32 SoundLines = 0;
};
autorun_events s_Events;

void autorunev_LinkFired(s32 Link)
{
    if (s_Events.AIReport.size() < AUTORUN_AI_PENDING)
        s_Events.AIReport.push_back(Link);
}
void autorunev_ActionExecuted(s32 Action)
{
    if (s_Events.AIReport.size() < AUTORUN_AI_PENDING)
        s_Events.AIReport.push_back(-1 - Action);
}
void autorunev_AILine(const char* pText)
{
    if (!pText)
        return;
    const bool bTrigger = q_strncmp(pText, "AITrigger: ", 11) == 0;
    std::vector<std::string>& Lines = bTrigger ? s_Events.TriggerLines : s_Events.ActionLines;
    if ((bTrigger || q_strncmp(pText, "AIAction: ", 10) == 0) && Lines.size() < AUTORUN_AI_PENDING)
    {
        std::string Line = pText;
        while (!Line.empty() && Line.back() == '\n')
            Line.pop_back();
        Lines.push_back(Line);
    }
}
// A cinema's begin and finish (with its name), its actions' AI messages and
// a conversation's begin and end (with the conversation's name).
void autorunev_Message(const obj_message& M)
{
    if (s_Events.CinemaMessages.size() >= AUTORUN_AI_PENDING)
        return;
    object* pFrom = M.guid ? g_ObjMgr.LockObjectEvenIfDeactivated(M.guid) : nullptr;
    const std::string From = pFrom ? q_printable(pFrom->GetName()).Get() : "";
    if (M.type == MSG_CINEMA_BEGINS)
        s_Events.CinemaMessages.push_back("\"Cinema Begins\" from \"" + From + "\"");
    else if (M.type == MSG_CINEMA_FINISHED)
        s_Events.CinemaMessages.push_back("\"Cinema Finished\" from \"" + From + "\"");
    else if (M.type == MSG_CINEMA_ACTION)
        s_Events.CinemaMessages.push_back("\"Cinema Action\" \"" + std::string(q_printable(M.name).Get()) + "\"");
    else if (M.type == MSG_CONVERSATION_BEGINS || M.type == MSG_CONVERSATION_COMPLETED)
        s_Events.CinemaMessages.push_back(std::string(M.type == MSG_CONVERSATION_BEGINS ? "\"Conversation Begins\" \""
                                                                                        : "\"Conversation Completed\" \"") +
                                          q_printable(M.name).Get() + "\"");
}
const ai_observer s_AIObserver = {autorunev_AILine, autorunev_LinkFired, autorunev_ActionExecuted, autorunev_Message};

void autorunev_Sound(s32 Kind, const char* pName, u32, s32 Result)
{
    if (s_Events.Sounds.size() < AUTORUN_SOUND_PENDING)
        s_Events.Sounds.push_back({Kind, pName ? pName : "", Result});
}

// An event sound the first time its name plays.
void autorunev_PrintSounds(s32 Frame)
{
    static const char* const s_Kinds[3] = {"one-shot", "looped", "contact"};
    static const char* const s_Results[4] = {"fine", "too quiet", "not found", "no voice"};
    autorun_events& E = s_Events;
    for (const autorun_events::sound& S : E.Sounds)
    {
        bool bSeen = false;
        for (const std::string& Name : E.SoundsSeen)
            bSeen = bSeen || Name == S.Name;
        if (bSeen)
            continue;
        E.SoundsSeen.push_back(S.Name);
        if (E.SoundLines > AUTORUN_SOUND_LINES)
            break;
        if (E.SoundLines++ == AUTORUN_SOUND_LINES)
        {
            printf("dumkin: (further event sound lines left out)\n");
            break;
        }
        printf("dumkin: frame %d: %s sound \"%s\" (%s)\n", Frame, s_Kinds[S.Kind], q_printable(S.Name.c_str()).Get(),
               S.Result >= 0 && S.Result < 4 ? s_Results[S.Result] : "?");
    }
    E.Sounds.clear();
}

// An object's name for a line: printable ASCII only, at most 48 characters.
void autorunev_Name(guid g, char* pOut, s32 Size)
{
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    const char* pName = p ? p->GetName() : nullptr;
    s32 n = 0;
    for (; pName && pName[n] && n < 48 && n + 1 < Size; n++)
        pOut[n] = (pName[n] >= 0x20 && pName[n] < 0x7F && pName[n] != '"') ? pName[n] : '?';
    pOut[n] = 0;
}

// A subtitle's text for a line: printable ASCII, other characters as '?',
// line breaks as " / ", cut at 100 characters.
std::string autorunev_Text(const qwchar* pText)
{
    std::string Out;
    for (s32 i = 0; pText && pText[i] && Out.size() < 100; i++)
    {
        const qwchar c = pText[i];
        if (c == u'\n')
            Out += " / ";
        else
            Out += (c >= 0x20 && c < 0x7F && c != u'"') ? static_cast<char>(c) : '?';
    }
    return Out;
}

bool autorunev_Line()
{
    if (s_Events.Lines > AUTORUN_EVENT_LINES)
        return false;
    if (s_Events.Lines++ == AUTORUN_EVENT_LINES)
    {
        printf("dumkin: (further event lines left out)\n");
        return false;
    }
    return true;
}

// A pedestal that became the used or the active one, when it names one: its line.
void autorunev_PedestalLine(s32 Frame, guid Was, guid Now, const char* pWhat)
{
    if (Now == Was || !Now)
        return;
    char Name[64];
    autorunev_Name(Now, Name, sizeof(Name));
    if (autorunev_Line())
        printf("dumkin: frame %d: save pedestal \"%s\" %s\n", Frame, Name, pWhat);
}
} // namespace

void autorun_BeginLevelEvents()
{
    s_Events.CinemaMessages.clear();
    aimanager_SetObserver(autorun_IsActive() ? &s_AIObserver : nullptr);
}

void autorun_ResetEvents()
{
    // The level's opening cinema begins in the load's own logic step.
    std::vector<std::string> Sent = std::move(s_Events.CinemaMessages);
    s_Events = autorun_events();
    s_Events.CinemaMessages = std::move(Sent);
    aimanager_SetObserver(autorun_IsActive() ? &s_AIObserver : nullptr);
    event_SetSoundObserver(autorun_IsActive() ? autorunev_Sound : nullptr);
    g_EventMgr.ResetStats();
}

void autorun_PrintEventsEnd()
{
    static const char* const s_Surfaces[10] = {"Unknown", "Stone", "Dirt",     "Leaves",   "Grass",
                                               "Water",   "Wood",  "Coin",     "WetGrass", "Creaky"};
    const event_stats& S = g_EventMgr.GetStats();
    printf("dumkin: event sounds: one-shot %d (%d not played), looped %d (%d), contact %d (%d)\n", S.Sounds[0],
           S.SoundsFailed[0], S.Sounds[1], S.SoundsFailed[1], S.Sounds[2], S.SoundsFailed[2]);
    printf("dumkin: contacts by surface:");
    for (s32 i = 0; i < 10; i++)
        if (S.ContactsBySurface[i])
            printf(" %s %d", s_Surfaces[i], S.ContactsBySurface[i]);
    printf("; wading %d, on a rope %d, no ground %d; footprints %d, footfalls %d\n", S.ContactsWading,
           S.ContactsOnRope, S.ContactsNoGround, S.Footprints, S.Footfalls);
    printf("dumkin: events: effects %d, projectiles %d, dialogue lines %d\n", S.Effects, S.Projectiles,
           S.DialogueLines);
    // A pain volume deals its row every logic step whether or not anything
    // stands in it (the steps are counted apart).
    printf("dumkin: pain: %d rows dealt, %d pain-volume steps, missing keys %d\n", S.PainHits, S.PainFromVolumes,
           static_cast<s32>(g_EventMgr.GetMissingKeys().size()));
    for (const std::string& Key : g_EventMgr.GetMissingKeys())
        printf("dumkin: missing pain key \"%s\"\n", q_printable(Key.c_str()).Get());
}

void autorun_WatchEvents(s32 Frame)
{
    autorun_events& E = s_Events;
    const s32 nLayers = g_LayerMgr.GetLayerCount();
    if (!E.bStarted)
    {
        // The level as loaded: only what changes from here on is reported.
        E.bStarted = true;
        for (s32 i = 0; i < nLayers; i++)
            E.LayerActive.push_back(g_LayerMgr.IsLayerActive(i) != FALSE);
        E.Pedestal = save_pedestal::GetCurrentGuid();
        E.Level = g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVEL);
        E.bQuestNotice = g_Hud.m_bQuestActive != FALSE;
        return;
    }
    for (s32 i = 0; i < nLayers && i < static_cast<s32>(E.LayerActive.size()); i++)
    {
        const bool bActive = g_LayerMgr.IsLayerActive(i) != FALSE;
        if (bActive != E.LayerActive[i] && autorunev_Line())
            printf("dumkin: frame %d: layer \"%s\" %s\n", Frame, g_LayerMgr.GetLayer(i).Name,
                   bActive ? "activated" : "deactivated");
        E.LayerActive[i] = bActive;
    }
    const guid Pedestal = save_pedestal::GetCurrentGuid();
    autorunev_PedestalLine(Frame, E.Pedestal, Pedestal, "used");
    E.Pedestal = Pedestal;
    // The pedestal showing the active effect: the one saved at (the save page
    // reactivates it) or, once a save is restored, the one it names (the
    // level's Load activates it, in the level's first steps, so the start
    // does not count as seen).
    const guid Active = save_pedestal_GetActiveGuid();
    autorunev_PedestalLine(Frame, E.ActivePedestal, Active, "active");
    E.ActivePedestal = Active;
    for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
    {
        const hud_marker& M = g_Hud.GetMarker(i);
        // Exclamation marks only: not the target cones, nor a slot freed this frame.
        if (!M.Marked || M.State == HUDMARK_CONE || M.State == HUDMARK_FREE)
            continue;
        bool bSeen = false;
        for (guid g : E.Marked)
            bSeen = bSeen || g == M.Marked;
        if (bSeen)
            continue;
        E.Marked.push_back(M.Marked);
        char Name[64];
        autorunev_Name(M.Marked, Name, sizeof(Name));
        if (autorunev_Line())
            printf("dumkin: frame %d: exclamation marker over \"%s\"\n", Frame, Name);
    }
    const f32 Level = g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVEL);
    if (Level > E.Level && autorunev_Line())
        printf("dumkin: frame %d: level up to %.0f, screen effects playing %d\n", Frame, Level,
               g_UIFXMgr.CountInUse());
    E.Level = Level;
    const bool bNotice = g_Hud.m_bQuestActive != FALSE;
    if (bNotice && !E.bQuestNotice && autorunev_Line())
        printf("dumkin: frame %d: quest notice on the HUD\n", Frame);
    E.bQuestNotice = bNotice;
    // A new subtitle: its key and the text it resolved to (the key itself
    // when the level's subtitle package lacks it).
    const char* pSubKey = g_SubtitleMgr.GetLastKey();
    if (g_SubtitleMgr.m_ActiveCount > 0 && pSubKey[0] && E.SubtitleKey != pSubKey)
    {
        E.SubtitleKey = pSubKey;
        if (autorunev_Line())
            printf("dumkin: frame %d: subtitle \"%s\" shows \"%s\"\n", Frame, q_printable(pSubKey).Get(),
                   autorunev_Text(g_SubtitleMgr.GetText()).c_str());
    }
    autorun_WatchAI(Frame);
    autorunev_PrintSounds(Frame);
}

namespace
{
// The AI manager's lines of one kind since the last frame, at most
// AUTORUN_AI_LINES in the whole run; then emptied.
void autorunev_PrintLines(s32 Frame, std::vector<std::string>& Lines, s32& Shown, const char* pWhat)
{
    for (const std::string& Line : Lines)
    {
        if (Shown > AUTORUN_AI_LINES)
            break;
        if (Shown++ == AUTORUN_AI_LINES)
        {
            printf("dumkin: (further %s lines left out)\n", pWhat);
            break;
        }
        printf("dumkin: frame %d: %s\n", Frame, q_printable(Line.c_str()).Get());
    }
    Lines.clear();
}
} // namespace

void autorun_PrintLoadCard()
{
    printf("dumkin: loading card: \"%s\", first hint \"%s\"\n", autorunev_Text(LoadScreen::GetName()).c_str(),
           autorunev_Text(LoadScreen::GetFirstLine()).c_str());
}

void autorun_WatchAI(s32 Frame)
{
    autorun_events& E = s_Events;
    autorunev_PrintLines(Frame, E.TriggerLines, E.TriggerLinesShown, "AITrigger");
    autorunev_PrintLines(Frame, E.ActionLines, E.ActionLinesShown, "AIAction");
    for (const std::string& M : E.CinemaMessages)
        if (E.CinemaLines++ < AUTORUN_CINEMA_LINES)
            printf("dumkin: frame %d: the globals got %s\n", Frame, M.c_str());
    E.CinemaMessages.clear();
    for (s32 Item : E.AIReport)
    {
        if (E.AILines > AUTORUN_AI_LINES)
            break;
        if (E.AILines++ == AUTORUN_AI_LINES)
        {
            printf("dumkin: (further AI link lines left out)\n");
            break;
        }
        if (Item >= 0)
        {
            ai_link* pLink = g_AIManager.GetLink(Item);
            if (pLink)
                g_AIManager.MakeLinkName(*pLink);
            printf("dumkin: frame %d: AI link %d fired: \"%s\"\n", Frame, Item,
                   pLink ? q_printable(pLink->DisplayName.Get()).Get() : "");
            continue;
        }
        const ai_action_entry* pAction = g_AIManager.GetAction(-1 - Item);
        const char* pType = pAction ? aimanager_ActionTypeName(pAction->Type) : nullptr;
        printf("dumkin: frame %d: AI action %d \"%s\" (%s) executed\n", Frame, -1 - Item,
               pAction ? q_printable(pAction->Name.Get()).Get() : "", pType ? pType : "?");
    }
    E.AIReport.clear();
}
