// The AI actions on the player's quests, the player and the screen: finish a
// quest as done (29) or finished (34), reset the player to the saved state
// silently (44), fade the screen to or from a colour (30) and fade the
// screen distortion's amplitude (48). They reach the HUD, the distortion and
// the player through the actions' services (AIActionEnv.h). Main thread only.
#pragma once

#include "Support/World/AIManager/AIAction.h"
#include "q_color.h"
#include "q_string.h"

// The quest-finishing pair: one quest ID from the level's quest list.
class ActionFinishQuest : public AIAction
{
public:
    ~ActionFinishQuest() override;
    // The first quest named like the ID (case ignored) is marked: done (29) or finished (34).
    void Execute() override;
    // Every call turns the stored ID to upper case first, whatever it names.
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool ValidData() override;              // a quest of the level is named like the ID
    qbool UsesQuest(qstring Name) override;  // the ID, exactly

    qstring m_QuestId;

protected:
    ActionFinishQuest(s32 Index, qbool bMain);

private:
    qbool m_bMain;
};

class ActionFinishSubQuest : public ActionFinishQuest
{
public:
    explicit ActionFinishSubQuest(s32 Index);
};
class ActionFinishMainQuest : public ActionFinishQuest
{
public:
    explicit ActionFinishMainQuest(s32 Index);
};

class ActionKillWembleSilently : public AIAction
{
public:
    explicit ActionKillWembleSilently(s32 Index);
    ~ActionKillWembleSilently() override;
    void Execute() override; // the player to idle, the saved state restored at the next step
};

class ActionCameraFade : public AIAction
{
public:
    explicit ActionCameraFade(s32 Index);
    ~ActionCameraFade() override;
    // Toward the colour (Fadeout) or back from it, at 1 / Duration per
    // second; a Duration of 0 or less completes the fade at once.
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override; // also "Color" and its "\R".."\A"
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override;

    qbool m_bFadeout;
    qcolor m_Color;
    f32 m_Duration;
};

class ActionSetScreenDistortAmplitude : public AIAction
{
public:
    explicit ActionSetScreenDistortAmplitude(s32 Index);
    ~ActionSetScreenDistortAmplitude() override;
    void Execute() override; // the amplitude over Time seconds (at once at 0 or less)
    f32 m_Amplitude;
    f32 m_Time;
};

// The rate a fade of that many seconds runs at: 1 / Seconds, and for 0 or
// less (or a rate past any float) one that completes it within a frame.
f32 aiaction_FadeRate(f32 Seconds);
