// The actions on quests, the player, the HUD's fade and the screen distortion.
#include "Support/NPC/AI/Actions/AIScreenActions.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cmath>
#include <cstdio>

namespace
{
// Finishes quests, resets the player, fades the screen and fades its distortion when the AI system
// executes the matching action. Constructors bind tables of setting rows to the object's fields,
// and the AIAction base lists, sets, gets and reads whatever is bound. The camera fade binds just
// its first row and handles colour and duration in its own overrides, around the calls to the
// base. Execution passes the stored values to g_WembleInventory or to the services behind
// aiactions_Env(), then reports what was done.
constexpr u32 AISCREEN_QUEST_ID_SIZE = 64; // level-data strings: 63 characters
constexpr f32 AISCREEN_FADE_AT_ONCE = 1.0e6f; // per second: a whole fade within any frame

const qarray<qstring>& aiscreen_Quests() { return g_WembleInventory.GetQuestList(); }

const ai_setting s_FinishQuestRows[] = {
    ai_ChoiceTextSetting("Action%dQuestID", "QuestID", 0, AISCREEN_QUEST_ID_SIZE, aiscreen_Quests,
                         AI_FIELD(ActionFinishQuest, m_QuestId)),
};
// "Color" sits between these two in the listing; the type lists it itself.
const ai_setting s_FadeoutRow[] = {
    ai_BoolSetting("Action%dFadeout", "Fadeout", 0, AI_FIELD(ActionCameraFade, m_bFadeout)),
};
// Kept apart from s_FadeoutRow and never passed to SetSettings, so the base knows nothing of it.
// ActionCameraFade has to bind it again in its listing, set, get and read methods; a row added
// here reaches all four, but a setting added outside a table must be handled in each.
const ai_setting s_DurationRow[] = {
    ai_FloatSetting("Action%dDuration", "Duration", 0, AI_FIELD(ActionCameraFade, m_Duration)),
};
const ai_setting s_DistortRows[] = {
    ai_FloatSetting("Action%dAmp", "Amplitude(pixels)", 0, AI_FIELD(ActionSetScreenDistortAmplitude, m_Amplitude)),
    ai_FloatSetting("Action%dTime", "# Seconds", 0, AI_FIELD(ActionSetScreenDistortAmplitude, m_Time)),
};
} // namespace

f32 aiaction_FadeRate(f32 Seconds)
{
    // Written as a negated comparison so that NaN also takes this branch; a test for Seconds <= 0
    // would let it through.
    if (!(Seconds > 0.0f))
        return AISCREEN_FADE_AT_ONCE;
    const f32 Rate = 1.0f / Seconds;
    // A tiny positive time can overflow the division: 1.0e-39 seconds would give 1.0e39, past the
    // largest float of about 3.4e38, so infinity is replaced by the at-once rate.
    return std::isfinite(Rate) ? Rate : AISCREEN_FADE_AT_ONCE;
}

//------------------------------------------------------------------------------
// Finish_Sub_Quest and Finish_Main_Quest

ActionFinishQuest::ActionFinishQuest(s32 Index, qbool bMain) : AIAction(Index), m_QuestId("Select Quest ID"), m_bMain(bMain)
{
    SetSettings(ai_Settings(s_FinishQuestRows), this);
}
ActionFinishQuest::~ActionFinishQuest() = default;

void ActionFinishQuest::Execute()
{
    qcontext Scope("ActionFinishQuest::Execute()");
    // The quest is looked up by name at each execution and no index is kept, so the action holds
    // nothing that a changed quest list could make stale. A negative result means no quest matched
    // and nothing is changed.
    const s32 Quest = aiaction_FindQuest(m_QuestId.Get());
    if (Quest < 0)
        return;
    if (m_bMain)
        g_WembleInventory.FinishQuest(Quest);
    else
        g_WembleInventory.MarkQuestDone(Quest);
    // The state is read back from the inventory after the change, so the report shows what was
    // stored rather than what was asked for.
    aiaction_Report(*this, "changed quest %s to state %d", q_printable(m_QuestId.Get()).Get(),
                    g_WembleInventory.GetQuestState(Quest));
}

qbool ActionFinishQuest::SetProperty(const char* pPath, const prop_query& Query)
{
    m_QuestId.MakeUpper();
    return AIAction::SetProperty(pPath, Query);
}

// Depends on the quest list as it stands at the call. The constructor's "Select Quest ID" is a
// placeholder and counts as valid only if a quest bears that name.
qbool ActionFinishQuest::ValidData() { return aiaction_FindQuest(m_QuestId.Get()) >= 0 ? TRUE : FALSE; }

qbool ActionFinishQuest::UsesQuest(qstring Name) { return q_strcmp(Name.Get(), m_QuestId.Get()) == 0 ? TRUE : FALSE; }

ActionFinishSubQuest::ActionFinishSubQuest(s32 Index) : ActionFinishQuest(Index, FALSE) {}
ActionFinishMainQuest::ActionFinishMainQuest(s32 Index) : ActionFinishQuest(Index, TRUE) {}

//------------------------------------------------------------------------------
// Kill_Wemble_Silently

ActionKillWembleSilently::ActionKillWembleSilently(s32 Index) : AIAction(Index) {}
ActionKillWembleSilently::~ActionKillWembleSilently() = default;

void ActionKillWembleSilently::Execute()
{
    qcontext Scope("ActionKillWembleSilently::Execute()");
    aiactions_Env().ResetPlayerToIdle();
    aiaction_Report(*this, "reset the player to idle");
}

//------------------------------------------------------------------------------
// Camera_Fade

ActionCameraFade::ActionCameraFade(s32 Index)
    : AIAction(Index), m_bFadeout(TRUE), m_Color(0, 0, 0, 255), m_Duration(1.5f)
{
    SetSettings(ai_Settings(s_FadeoutRow), this);
}
ActionCameraFade::~ActionCameraFade() = default;

void ActionCameraFade::Execute()
{
    qcontext Scope("ActionCameraFade::Execute()");
    // The service takes a rate, not a time: the default 1.5 seconds becomes about 0.667 per
    // second, and 0 seconds becomes 1.0e6.
    aiactions_Env().StartHudFade(m_bFadeout, m_Color, aiaction_FadeRate(m_Duration));
    aiaction_Report(*this, "faded the screen %s %d %d %d %d over %.2f s", m_bFadeout ? "to" : "from", m_Color.R,
                    m_Color.G, m_Color.B, m_Color.A, static_cast<double>(m_Duration));
}

void ActionCameraFade::EnumerateProperties(prop_enum& List)
{
    // The base lists its own properties and "Fadeout" first; colour and duration must follow in
    // this order to keep the listing as intended.
    AIAction::EnumerateProperties(List);
    char Path[PROP_NAME_SIZE];
    std::snprintf(Path, sizeof(Path), "%s%d\\Color", AIACTION_PATH_BASE, m_Index);
    // The colour entry carries flag 1, its four components flag 16.
    List.AddColor(Path, 0);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, ai_Settings(s_DurationRow));
}

qbool ActionCameraFade::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // Only the five letters are compared, and what follows decides: nothing means the whole
    // colour, "\R" to "\A" one channel, and anything else falls through to the duration and the
    // base.
    if (pLeaf && q_strncmp(pLeaf, "Color", 5) == 0)
    {
        const char* pRest = pLeaf + 5;
        if (*pRest == 0)
        {
            if (Query.Kind != PROP_TYPE_COLOR)
                return FALSE;
            m_Color = Query.Data.Color;
            return TRUE;
        }
        static const char* const s_Channels[4] = {"\\R", "\\G", "\\B", "\\A"};
        // Runs parallel to s_Channels: entry i of one names entry i of the other, so both must
        // keep the same order.
        u8* const pChannels[4] = {&m_Color.R, &m_Color.G, &m_Color.B, &m_Color.A};
        for (s32 i = 0; i < 4; i++)
            if (q_strcmp(pRest, s_Channels[i]) == 0)
            {
                // A channel accepts an integer only and keeps its low eight bits, so it wraps
                // instead of clamping: 300 becomes 44 and -1 becomes 255.
                if (Query.Kind != PROP_TYPE_INT)
                    return FALSE;
                *pChannels[i] = static_cast<u8>(Query.Data.Int & 0xFF);
                return TRUE;
            }
    }
    ai_bound_settings Duration;
    Duration.Bind(ai_Settings(s_DurationRow), this);
    // The result has three cases: negative means the path is not the duration and the base gets
    // its turn, 0 means it was refused, and a positive value means it was stored.
    const s32 Stored = ai_SetSetting(pPath, Query, AIACTION_PATH_BASE, m_Index, {Duration});
    if (Stored >= 0)
        return Stored > 0 ? TRUE : FALSE;
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionCameraFade::GetProperty(prop_query* pOut, const char* pPath)
{
    char Base[PROP_NAME_SIZE];
    std::snprintf(Base, sizeof(Base), "%s%d\\Color", AIACTION_PATH_BASE, m_Index);
    // AnswerColor matches against the full path of the colour, not the leaf that SetProperty works
    // on, hence the Base string built above.
    if (pOut && prop_query::AnswerColor(pPath, *pOut, Base, m_Color))
        return TRUE;
    ai_bound_settings Duration;
    Duration.Bind(ai_Settings(s_DurationRow), this);
    if (ai_GetSetting(pOut, pPath, AIACTION_PATH_BASE, m_Index, {Duration}))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

void ActionCameraFade::ReadSettings(bin_in& In)
{
    AIAction::ReadSettings(In); // the base keys, then "Fadeout"
    char Key[96];
    std::snprintf(Key, sizeof(Key), "Action%dColor", m_Index);
    // Read into a local so that a missing key leaves the constructor's opaque black in m_Color.
    qcolor C;
    if (In.GetColor(Key, C))
        m_Color = C;
    ai_bound_settings Duration;
    Duration.Bind(ai_Settings(s_DurationRow), this);
    ai_ReadSettings(In, m_Index, Duration);
}

//------------------------------------------------------------------------------
// Set_Screen_Distort_Amplitude

ActionSetScreenDistortAmplitude::ActionSetScreenDistortAmplitude(s32 Index)
    : AIAction(Index), m_Amplitude(0.0f), m_Time(0.0f)
{
    SetSettings(ai_Settings(s_DistortRows), this);
}
ActionSetScreenDistortAmplitude::~ActionSetScreenDistortAmplitude() = default;

void ActionSetScreenDistortAmplitude::Execute()
{
    qcontext Scope("ActionSetScreenDistortAmplitude::Execute()");
    // The time goes over in seconds, without the conversion to a rate that the camera fade makes.
    aiactions_Env().ScreenDistortFadeTo(m_Amplitude, m_Time);
    aiaction_Report(*this, "faded the screen distortion to %.1f over %.2f s", static_cast<double>(m_Amplitude),
                    static_cast<double>(m_Time));
}
