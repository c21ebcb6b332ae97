// The sample level's triggers end to end: the sample's "system", "trigger" and
// "tolvane" modules and the two trigger scripts assembled from their sources,
// the objects the sample builder places, the object pass stepping them: the
// rain starts six seconds in, and the gate opens when the player walks in.
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "level_trigger.h"
#include "trigger_test_scene.h"

#include <fstream>
#include <sstream>

namespace
{
// Rel is relative to the source root. The file is read in binary, so line endings reach the
// assembler unchanged. A file that cannot be opened gives an empty string and no error here.
std::string trigsample_Read(const std::string& Rel)
{
    std::ifstream In(std::string(DUMKIN_SOURCE_ROOT) + "/" + Rel, std::ios::binary);
    std::stringstream s;
    s << In.rdbuf();
    return s.str();
}

class trigger_sample_test : public trigger_scene
{
protected:
    // The weather manager is global and outlives a test, so it is reset here and again in
    // TearDown. Rain left on by an earlier test would break the check that it has not started yet.
    void SetUp() override
    {
        trigger_scene::SetUp();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        g_WeatherMgr.ResetState();
    }
    void TearDown() override
    {
        g_WeatherMgr.ResetState();
        g_ModifierMgr.Kill();
        trigger_scene::TearDown();
    }
};

TEST_F(trigger_sample_test, TheRainStartsAndTheGateOpensWhenThePlayerWalksIn)
{
    // Pairs of the module name given to the VM and the source it is assembled from.
    const char* const Sources[][2] = {{"system.qsc", "tools/scripts/system.qsa"},
                                      {"trigger.qsc", "tools/sample-data/scripts/trigger.qsa"},
                                      {"tolvane.qsc", "tools/sample-data/scripts/tolvane.qsa"}};
    for (const auto& M : Sources)
    {
        std::vector<unsigned char> Image;
        std::string Error;
        ASSERT_TRUE(qsc_Assemble(trigsample_Read(M[1]), Image, Error)) << M[1] << ": " << Error;
        ASSERT_NE(m_pVM->LoadModuleMemory(M[0], Image.data(), static_cast<s32>(Image.size())), nullptr);
    }
    // Linking waits until all three modules are loaded, and it must succeed before any object that
    // runs their scripts is made.
    ASSERT_TRUE(m_pVM->LinkAll()) << "every native the sample modules declare is registered";

    level_trigger_sample S;
    std::string Error;
    ASSERT_TRUE(level_TriggerSample(DUMKIN_SOURCE_ROOT, Dir.Path(), 0x3353000000000000ull, "none.qbmp", S, Error))
        << Error;
    // Starts at z -300, outside the gate trigger, so the later move to z -640 counts as walking
    // in.
    trigtest_mover* Player = MakeMover("Wemble", {0, 0, -300}, PLAYER_GUID);
    std::vector<object*> Made = Scene.Load(S.Objects);
    // The gate, its trigger and the rain trigger.
    ASSERT_EQ(Made.size(), 3u);
    rigid_instance* Gate = dynamic_cast<rigid_instance*>(g_ObjMgr.LockObject(S.GateGuid));
    trigger* GateTrigger = dynamic_cast<trigger*>(g_ObjMgr.LockObject(S.GateTriggerGuid));
    ASSERT_NE(Gate, nullptr);
    ASSERT_NE(GateTrigger, nullptr);

    trigger* RainTrigger = dynamic_cast<trigger*>(g_ObjMgr.LockObject(S.RainTriggerGuid));
    ASSERT_NE(RainTrigger, nullptr);
    // Three steps are a tenth of a second: enough for the rain trigger to start its timer, far too
    // short for the rain.
    for (s32 i = 0; i < 3; i++)
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(RainTrigger->IsTimerRunning());
    EXPECT_FALSE(g_WeatherMgr.GetFlags() & WEATHER_FLAG_RAIN_ON) << "not before six seconds";
    // Another 180 steps bring the total to 183, or 6.1 seconds. The extra tenth covers the steps
    // before the timer starts and the rounding of 1/30.
    for (s32 i = 0; i < 6 * 30; i++)
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(g_WeatherMgr.GetFlags() & WEATHER_FLAG_RAIN_ON) << "the rain trigger's script started the rain";
    EXPECT_FALSE(RainTrigger->IsTimerRunning());
    EXPECT_FALSE(Gate->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    EXPECT_FALSE(GateTrigger->WasTriggered());

    // Emptied so that the message found below must come from the single step after the move.
    world2scene_Log().clear();
    Player->Move(vector3(0, 50, -640), FALSE);
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(Gate->GetInstanceFlags() & RIGID_FLAG_ANIMATING) << "the gate opens";
    EXPECT_TRUE(GateTrigger->WasTriggered());
    EXPECT_NE(world2scene_Log().find("SelsetSendMessage found target object Gate\n"), std::string::npos)
        << world2scene_Log();

    // A one-time shot: walking out and in again sends nothing more.
    Player->Move(vector3(0, 50, -300), FALSE);
    // This step with the player outside is needed: without it the trigger would never see the
    // player leave, and the return would not be a new entry.
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    Player->Move(vector3(0, 50, -640), FALSE);
    world2scene_Log().clear();
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(world2scene_Log().find("SelsetSendMessage"), std::string::npos);
}
} // namespace
