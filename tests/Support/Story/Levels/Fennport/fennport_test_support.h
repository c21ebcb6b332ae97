// Shared set-up of the harbour level's tests: a fresh object manager with
// named objects of the real types, a scripted pad and camera for the puzzles,
// a settable clock and the level's 2D sounds recorded.
#pragma once

#include "../../../World/world2_scene.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Switch/Switch.h"
#include "q_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// Lets a test script what the level reads from the engine by plain assignments. The pad and camera
// state, the played cues and the clock live in function-local statics, because the installed
// callbacks are lambdas without captures and reach only such shared state. SetUp resets all three
// and installs the callbacks; a test then places named objects, changes the input or the clock and
// updates its level. A derived fixture runs the base SetUp before its own set-up and the base
// TearDown after its own clean-up.
struct fptest_input
{
    std::set<s32> Inputs;  // held this update
    std::set<s32> Actions; // control-map slots held
    f32 StickX = 0.0f, StickY = 0.0f;
    s32 CameraMode = 4;
    qbool bPlayerInput = TRUE;
    s32 CameraResets = 0;
};
inline fptest_input& fptest_Input()
{
    static fptest_input s_Input;
    return s_Input;
}
inline std::vector<std::string>& fptest_Sounds()
{
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}
inline qtick& fptest_Now()
{
    static qtick s_Now = 1000;
    return s_Now;
}
inline s32 fptest_Count(const char* pCue)
{
    return s32(std::count(fptest_Sounds().begin(), fptest_Sounds().end(), std::string(pCue)));
}

class fennport_world : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entries look up fptest_Input() at each call, so a change made by a test shows at the
        // next query.
        static const water_puzzle_env s_Env = {
            [](s32 Id) { return fptest_Input().Inputs.count(Id) != 0; },
            [](s32 Slot) { return fptest_Input().Actions.count(Slot) != 0; },
            [](s32 Id) { return Id == 128 ? fptest_Input().StickX : (Id == 129 ? fptest_Input().StickY : 0.0f); },
            []() { return fptest_Input().CameraMode; },
            []() -> qbool { return FALSE; },
            [](qbool) { fptest_Input().CameraResets++; },
            [](qbool bOn) { fptest_Input().bPlayerInput = bOn; },
        };
        water_puzzle_SetEnv(&s_Env);
        fptest_Input() = fptest_input();
        fptest_Sounds().clear();
        // The handle is the list's size after the push: 1, then 2, so no cue gets 0, which
        // IsPlaying reads as silence.
        level_GetServices().Play = [](const char* pCue) -> u32 {
            fptest_Sounds().push_back(pCue);
            return u32(fptest_Sounds().size());
        };
        level_GetServices().IsPlaying = [](u32 Voice) -> qbool { return Voice != 0; };
        fptest_Now() = 1000;
        q_TimeSetSourceForTests([]() -> qtick { return fptest_Now(); });
    }
    void TearDown() override
    {
        water_puzzle_SetEnv(nullptr);
        level_ResetServices();
        q_TimeSetSourceForTests(nullptr);
    }
    template <class T> T* Named(s32 Type, const char* pName, const vector3& At = vector3(0, 0, 0))
    {
        T* p = Scene.Make<T>(Type);
        p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER)); // keeps its name
        p->SetName(pName);
        p->Move(At, TRUE);
        if (!p->IsActive())
            g_ObjMgr.ActivateSlot(p->GetSlot());
        return p;
    }
    rigid_instance* Rigid(const char* pName, const vector3& At = vector3(0, 0, 0))
    {
        rigid_instance* p = Named<rigid_instance>(RIGID_INSTANCE_TYPE, pName, At);
        p->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
        return p;
    }
    Switch* MakeSwitch(const char* pName) { return Named<Switch>(SWITCH_TYPE, pName); }
    camera_influence* Influence(const char* pName)
    {
        return Named<camera_influence>(CAMERA_INFLUENCE_TYPE_ID, pName);
    }
    // Moves only the clock and updates no level; the added half rounds to the nearest millisecond,
    // so 33.7 ms counts as 34.
    static void Wait(f32 Seconds) { fptest_Now() += qtick(Seconds * 1000.0f + 0.5f); }

    // Built anew with each test's fixture, and destroyed only after TearDown has removed the
    // callbacks.
    world2_scene Scene;
};
