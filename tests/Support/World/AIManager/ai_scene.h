// Test scene of the AI manager: a polled and event-driven test trigger whose
// answers the test sets, a test action that records its executions, the
// manager's lines caught through its observer, and an AI section written by
// the level writer and read the way the globals object hands it over.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "level_ai.h"
#include "level_world2.h"
#include "level_fixture.h"
#include "level_globals_fixture.h"
#include "q_debug.h"
#include "q_plus.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr s32 AITEST_TRIGGER_TYPE = 1;  // the test trigger stands in for this type
constexpr s32 AITEST_EVENT_TYPE = 18;   // and for this one, taking message type AITEST_MESSAGE
constexpr s32 AITEST_CINEMA_TYPE = 22;  // "Cinema Action": the test trigger takes type-19 messages
constexpr s32 AITEST_LAST_TYPE = 34;
constexpr s32 AITEST_ACTION_TYPE = 2;
constexpr s32 AITEST_MESSAGE = 77;

struct aitest_state
{
    std::vector<bool> Hold;          // per trigger index: the polled condition
    std::vector<s32> Asked;          // per trigger index: IsTriggered calls
    std::vector<std::pair<s32, s32>> Events; // (trigger index, message type) offered
    std::vector<s32> Executed;       // action indices, in order of their Execute calls
    std::vector<std::string> Lines;  // the manager's channel lines
    std::vector<s32> Fired;          // links, in firing order
    std::vector<s32> ObservedExecutions;
    s32 Step = 0;
};
inline aitest_state& aitest() { static aitest_state s_State; return s_State; }

class aitest_trigger : public AITrigger
{
public:
    explicit aitest_trigger(s32 Index) : AITrigger(Index) { SetSettings(ai_Settings(s_Rows), this); }
    qbool IsTriggered(f32 DeltaTime) override
    {
        aitest_state& S = aitest();
        if (m_Index >= 0 && m_Index < static_cast<s32>(S.Asked.size()))
            S.Asked[m_Index]++;
        if (m_Index >= 0 && m_Index < static_cast<s32>(S.Hold.size()) && S.Hold[m_Index])
            SetTriggered();
        return AITrigger::IsTriggered(DeltaTime);
    }
    qbool OnEvent(const obj_message& Msg) override
    {
        aitest().Events.push_back({m_Index, Msg.type});
        if (Msg.type != AITEST_MESSAGE && Msg.type != MSG_CINEMA_ACTION)
            return FALSE;
        SetTriggered();
        return TRUE;
    }
    guid m_Object = 0;
    s32 m_Number = 0;

private:
    static inline const ai_setting s_Rows[] = {
        ai_ObjectSetting("Object%d", "Object", 47, AI_FIELD(aitest_trigger, m_Object)),
        ai_IntSetting("Number%d", "Number", 0, AI_FIELD(aitest_trigger, m_Number)),
    };
};

class aitest_action : public AIAction
{
public:
    explicit aitest_action(s32 Index) : AIAction(Index) { SetSettings(ai_Settings(s_Rows), this); }
    void Execute() override { aitest().Executed.push_back(m_Index); }
    qstring m_Text;

private:
    static inline const ai_setting s_Rows[] = {
        ai_TextSetting("Action%dText", "Text", 0, 64, AI_FIELD(aitest_action, m_Text)),
    };
};

inline void aitest_Line(const char* pText) { aitest().Lines.push_back(pText); }
inline void aitest_Fired(s32 Link) { aitest().Fired.push_back(Link); }
inline void aitest_Executed(s32 Action) { aitest().ObservedExecutions.push_back(Action); }

// Writes the tables as a globals object's record in Dir and hands them to
// the AI manager's import the way the globals object does.
inline void aiscene_ImportTables(const std::vector<level_fixture_table>& Tables, dumkin_test::temp_dir& Dir)
{
    bin_in In;
    ASSERT_TRUE(levelglobals_Open(Tables, Dir, In));
    g_AIManager.OnImport(In);
    In.CloseFile();
}

class ai_scene
{
public:
    ai_scene()
    {
        aitest() = aitest_state();
        aimanager_ClearCreators();
        for (s32 t : {AITEST_TRIGGER_TYPE, AITEST_EVENT_TYPE, AITEST_CINEMA_TYPE, AITEST_LAST_TYPE})
            aimanager_SetTriggerCreator(t, ai_CreateTrigger<aitest_trigger>);
        aimanager_SetActionCreator(AITEST_ACTION_TYPE, ai_CreateAction<aitest_action>);
        static const ai_observer s_Observer = {aitest_Line, aitest_Fired, aitest_Executed, nullptr};
        aimanager_SetObserver(&s_Observer);
        g_AIManager.Clear();
        q_SetDebugSink(ai_scene::Sink);
        Log().clear();
    }
    ~ai_scene()
    {
        g_AIManager.Clear();
        aimanager_SetObserver(nullptr);
        aimanager_ClearCreators();
        q_SetDebugSink(nullptr);
    }

    static std::string& Log()
    {
        static std::string s_Log;
        return s_Log;
    }
    static void Sink(const char* pText) { Log() += pText; }

    // Writes the section after a globals-like record and imports it.
    void Import(const level_fixture_table& Section)
    {
        const std::vector<level_fixture_table> Tables = {Section};
        ImportTables(Tables);
    }
    void Import(const level_ai_desc& D) { Import(level_AISection(D)); }
    void ImportTables(const std::vector<level_fixture_table>& Tables)
    {
        aiscene_ImportTables(Tables, m_Dir);
        const s32 T = g_AIManager.GetTriggerCount();
        aitest().Hold.assign(static_cast<size_t>(T), false);
        aitest().Asked.assign(static_cast<size_t>(T), 0);
    }

    void Step(s32 n = 1, f32 Seconds = 1.0f / 30.0f)
    {
        for (s32 i = 0; i < n; i++)
        {
            aitest().Step++;
            g_AIManager.OnAdvanceLogic(Seconds);
        }
    }

    // A polled test trigger, an event test trigger and a test action at their index.
    static level_ai_entry Trigger(s32 Index, const std::string& Name) { return level_AITrigger(Index, AITEST_TRIGGER_TYPE, Name); }
    static level_ai_entry EventTrigger(s32 Index, const std::string& Name) { return level_AITrigger(Index, AITEST_EVENT_TYPE, Name); }
    static level_ai_entry Action(s32 Index, const std::string& Name, f64 Delay = 0.0, bool bImmediately = false)
    {
        return level_AIAction(Index, AITEST_ACTION_TYPE, Name, Delay, bImmediately);
    }
    static level_ai_link Link(std::vector<s32> Triggers, std::vector<s32> Actions, s32 Logic = 0, s32 State = 0,
                              bool bRepeats = false)
    {
        level_ai_link L;
        L.Triggers = std::move(Triggers);
        L.Actions = std::move(Actions);
        L.Logic = Logic;
        L.State = State;
        L.Repeats = bRepeats;
        return L;
    }

    s32 CountLines(const std::string& Text) const
    {
        s32 n = 0;
        for (const std::string& L : aitest().Lines)
            n += L == Text;
        return n;
    }

    dumkin_test::temp_dir m_Dir;
};
