// The "trigger" script module: each native called through the native calling
// contract (the running trigger first) against small fixtures, with the exact
// log lines; the target operations; the actions by name and their type checks.
#include "trigger_test_scene.h"
#include "Support/Base/Animation/anim_test_util.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "level_trigger.h"

#include <string>
#include <vector>

namespace
{
using strings = std::vector<std::string>;

// The hooks below are plain functions with no fixture pointer, so they share this list through a
// function-local static. It is returned by reference, so the clear in SetUp empties the same list
// that the tests compare, and calls left by an earlier test cannot leak in.
std::vector<std::string>& trnat_Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// A web wall (type 43) standing in for the interactive objects' web wall.
class trnat_web : public object
{
public:
    trnat_web() { m_FlagsA |= OBJECT_FLAG_A_MARKER; }
};
OBJECT_DESC(s_TrNatWebDesc, TRIGGER_TYPE_WEB_WALL, "WebWall", trnat_web, 0x108029, FALSE);

// The position is cut down to its whole x coordinate, which is enough to tell whose position was
// passed: with the player at x 250 and the web named Web1 the entry reads "cut Web1 250".
void trnat_CutWeb(object* p, const vector3& At)
{
    trnat_Calls().push_back(std::string("cut ") + p->GetName() + " " + std::to_string(static_cast<s32>(At.x)));
}
void trnat_MineCart(s32 n) { trnat_Calls().push_back("minecart " + std::to_string(n)); }
void trnat_Detach() { trnat_Calls().push_back("detach"); }
void trnat_EndLevel() { trnat_Calls().push_back("endlevel"); }
// Answers voice 3 while the 3D hook answers 4, so a later "release 4" line proves that the voice
// released is the one the 3D hook started.
voice_id trnat_Play(const char* p)
{
    trnat_Calls().push_back(std::string("play ") + p);
    return 3;
}
// The position is not recorded. A "play3d" line shows which hook was chosen and for which sound,
// not where it was placed.
voice_id trnat_Play3D(const char* p, const vector3&)
{
    trnat_Calls().push_back(std::string("play3d ") + p);
    return 4;
}
void trnat_Release(voice_id v) { trnat_Calls().push_back("release " + std::to_string(v)); }

class trigger_natives_test : public trigger_scene
{
protected:
    // The scene must be up before MakeTrigger can be used, and the hooks go in before the trigger
    // is made, so whatever it does from then on reaches the recorders.
    void SetUp() override
    {
        trigger_scene::SetUp();
        trnat_Calls().clear();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        // Starts from the hooks in force and replaces four of them, so the remaining fields keep
        // their values instead of becoming null.
        trigger_world_hooks H = trigger_GetWorldHooks();
        H.pCutWeb = trnat_CutWeb;
        H.pStartMineCartRide = trnat_MineCart;
        H.pDetachPushBox = trnat_Detach;
        H.pEndLevel = trnat_EndLevel;
        trigger_SetWorldHooks(&H);
        // Static, so the table stays valid after SetUp returns even if no more than its address is
        // kept.
        static const trigger_sound_hooks s_Sounds = {trnat_Play, trnat_Play3D, trnat_Release};
        trigger_SetSoundHooks(&s_Sounds);
        t = MakeTrigger({0, 0, 0}, {100, 100, 100});
        t->SetName("Lever Trigger");
        // The trigger as a script word. Call puts it in front of the arguments, and a test can
        // assign another object's word here to redirect its later calls.
        Self = Obj(t);
    }
    // Undoes SetUp in reverse: the global hooks are removed first, so no recorder can be called
    // while the scene is torn down.
    void TearDown() override
    {
        trigger_SetWorldHooks(nullptr);
        trigger_SetSoundHooks(nullptr);
        g_ModifierMgr.Kill();
        trigger_scene::TearDown();
    }
    // Words is taken by value, so putting Self in front changes a copy and the caller's table row
    // stays as written. Call("AddInvenItem", "vSi", {name, 2}) hands over {Self, name, 2}. The
    // result is word 0 after the call, which means something only when the signature starts with a
    // return type other than "v".
    u32 Call(const char* pName, const char* pSig, std::vector<u32> Words = {})
    {
        Words.insert(Words.begin(), Self);
        return CallNative("trigger", pName, pSig, Words);
    }
    // The log written since the last call of this.
    std::string TakeLog()
    {
        // world2scene_Log returns the log itself, so the text has to be copied out before the
        // clear on the next line.
        std::string s = world2scene_Log();
        world2scene_Log().clear();
        return s;
    }
    // T must be the class registered under Type. The marker flag goes on before the name, as in
    // MakeTrigger, and is combined with the flags already there; the cast is needed because the OR
    // yields an int.
    template <class T> T* Named(s32 Type, const char* pName, guid Guid = 0)
    {
        T* p = Scene.Make<T>(Type, Guid);
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
        p->SetName(pName);
        return p;
    }

    trigger* t = nullptr;
    u32 Self = 0;
};

// Sets each value through one native and reads it back through another, using values that can be
// told apart from a failed call, which would answer 0 for the mask.
TEST_F(trigger_natives_test, TheTriggersOwnStateThroughItsNatives)
{
    Call("SetAttrMask", "vi", {0x42});
    EXPECT_EQ(Call("GetAttrMask", "i"), 0x42u);
    Call("SetUseInventory", "vb", {1});
    EXPECT_EQ(Call("GetUseInventory", "b"), 1u);
    Call("SetOneTimeShot", "vb", {0});
    EXPECT_EQ(Call("GetOneTimeShot", "b"), 0u);
    Call("SetTriggered", "vb", {1});
    EXPECT_EQ(Call("GetWasTriggered", "b"), 1u);
    EXPECT_EQ(Call("TimerIsRunning", "b"), 0u);
    Call("StartTimer", "v");
    EXPECT_EQ(Call("TimerIsRunning", "b"), 1u);
    // The timer moves with the logic step, so a single half-second step must leave exactly 0.5.
    // That value has an exact binary form, so the test can compare for equality.
    t->OnAdvanceLogic(0.5f);
    u32 w = Call("ReadTimer", "f");
    f32 f;
    // The word holds the bits of a float, not a number to convert. Copying the four bytes reads it
    // back unchanged, where a cast from u32 would turn the bit pattern into a huge value.
    std::memcpy(&f, &w, 4);
    EXPECT_EQ(f, 0.5f);
    Call("ResetTimer", "v");
    // ResetTimer does two things, and both are checked: it stops the timer and sets it back to 0.
    EXPECT_EQ(Call("TimerIsRunning", "b"), 0u);
    EXPECT_EQ(t->ReadTimer(), 0.0f);

    // Two slots and one item, so the trigger is holding something when EjectItems runs and the
    // inventory must gain exactly one.
    t->SetMaxItems(2);
    t->UseItem(12);
    // Gives item 12 a range of 0 to 99 so there is room for the ejected one to be counted.
    g_WembleInventory.SetItemRange(12, 0.0f, 99.0f);
    const f32 Before = g_WembleInventory.GetItemCount(12);
    Call("EjectItems", "v");
    EXPECT_EQ(t->CountItems(), 0);
    EXPECT_EQ(g_WembleInventory.GetItemCount(12), Before + 1.0f);

    // A first word that is not a trigger changes nothing and answers 0.
    trigtest_mover* m = MakeMover("Ann", {0, 0, 0});
    EXPECT_EQ(CallNative("trigger", "GetAttrMask", "i", {Obj(m)}), 0u);
    CallNative("trigger", "SetAttrMask", "vi", {Obj(m), 7});
}

// The rows differ in one capital letter. "courage" still raises Courage to 2, so the item lookup
// ignores case, but the total and levelling counters stay at 0; with "Courage" all three reach 2.
TEST_F(trigger_natives_test, AddInvenItemAddsCourageToAllThreeCountersOnlyWhenSpelledExactly)
{
    for (s32 Item : {7, 8, 9})
        g_WembleInventory.SetItemRange(Item, 0.0f, 1000.0f);
    struct row
    {
        const char* pName;
        f32 Courage, Total, Leveling;
    } Rows[] = {{"courage", 2, 0, 0}, {"Courage", 2, 2, 2}};
    for (const row& R : Rows)
    {
        // Back to zero for each row. Without this the second row would find the 2 from the first
        // and read 4.
        for (s32 Item : {7, 8, 9})
            g_WembleInventory.SetItemCount(Item, 0.0f);
        // Drops anything logged so far, so the comparison below sees the lines of this one call.
        TakeLog();
        Call("AddInvenItem", "vSi", {Str(R.pName), 2});
        EXPECT_EQ(TakeLog(), std::string("Trigger: Added Inven ") + R.pName + ", 2\n");
        EXPECT_EQ(g_WembleInventory.GetItemCount("Courage"), R.Courage) << R.pName;
        EXPECT_EQ(g_WembleInventory.GetItemCount("CPTotal(DONOTUSE)"), R.Total) << R.pName;
        EXPECT_EQ(g_WembleInventory.GetItemCount("LevelingCP(DONOTUSE)"), R.Leveling) << R.pName;
    }
}

TEST_F(trigger_natives_test, ActionsByNameLogAndCheckTheTypeBeforeActing)
{
    trnat_web* Web = Named<trnat_web>(TRIGGER_TYPE_WEB_WALL, "Web1");
    (void)Web;
    // An object that can be found by name but is no web wall. Its row logs the first SplitWeb line
    // and not the second, which shows that the type check stops the action, not the lookup.
    trigtest_mover* NotWeb = MakeMover("Web2", {0, 0, 0});
    (void)NotWeb;
    // The x of 250 is what the cut hook must report, as SplitWeb cuts at the player's position.
    MakeMover("Wemble", {250, 0, 0}, PLAYER_GUID);
    trigger* Other = MakeTrigger({500, 0, 0}, {10, 10, 10});
    Other->SetName("Gate Trigger");
    rigid_instance* Crate = Named<rigid_instance>(RIGID_INSTANCE_TYPE, "Crate");
    fx_object* Fire = Named<fx_object>(FX_OBJECT_TYPE, "Fire");
    load_trigger* Load = Named<load_trigger>(52, "Cave Loader");
    (void)Load;
    TakeLog();

    // The expected logs pin down where each native checks the type. EnableTriggerByName logs its
    // line even for Crate, which is no trigger, while HideRigidInstanceByName stays silent for a
    // trigger. The "%s%n" row requires the name to come back literally, so it must never be used
    // as a format string.
    struct row
    {
        const char* pNative;
        const char* pSig;
        std::vector<u32> Words;
        std::string Log;
    } Rows[] = {
        {"SplitWeb", "vS", {Str("web1")}, "Trigger: Split Web web1\nTrigger: Split Web called on Web1\n"},
        {"SplitWeb", "vS", {Str("Web2")}, "Trigger: Split Web Web2\n"},
        {"PoofAwayRigidInstance", "vS", {Str("CRATE")}, "Trigger: Found Crate to poof\n"},
        {"PoofAwayRigidInstance", "vS", {Str("")}, ""},
        {"EnableFireFXAtVolume", "vSb", {Str("Fire"), 1}, "Trigger: FX Fire enabled\n"},
        {"EnableFireFXAtVolume", "vSb", {Str("Smoke"), 1}, "Lock Object Smoke failed!\n"},
        {"EnableTriggerByName", "vSb", {Str("Gate Trigger"), 0}, "Trigger: Trigger Enabled Gate Trigger FALSE\n"},
        {"EnableTriggerByName", "vSb", {Str("Crate"), 0}, "Trigger: Trigger Enabled Crate FALSE\n"},
        {"EnableTriggerByName", "vSb", {Str("Nobody"), 1}, "Lock Object Nobody failed!\n"},
        {"HideRigidInstanceByName", "vSb", {Str("Crate"), 1}, "Trigger: Hide Instance Crate TRUE\n"},
        {"HideRigidInstanceByName", "vSb", {Str("Gate Trigger"), 1}, ""},
        {"HideRigidInstanceByName", "vSb", {Str("%s%n"), 1}, "Lock Object %s%n failed!\n"},
        {"ActivateLoadTrigger", "vS", {Str("cave loader")}, "Trigger: Activate Load Trigger cave loader\n"},
        {"ActivateLoadTrigger", "vS", {Str("Crate")}, ""},
        {"ActivateLoadTrigger", "vS", {Str("Nowhere")}, "Lock Object Nowhere failed!\n"},
    };
    // Rows run in order on the same objects, and the checks after the loop read the state they
    // leave together. The row number in a failure message comes from the address of R within the
    // array.
    for (const row& R : Rows)
    {
        Call(R.pNative, R.pSig, R.Words);
        EXPECT_EQ(TakeLog(), R.Log) << R.pNative << " row " << (&R - Rows);
    }
    EXPECT_EQ(trnat_Calls(), strings{"cut Web1 250"}) << "only the web wall is cut, at the player";
    EXPECT_TRUE(Fire->GetStateFlags() & 0x04) << "the effect was asked to start";
    EXPECT_FALSE(Other->IsEnabled());
    EXPECT_TRUE(Crate->IsHidden());
    // Hiding an instance also takes it out of collision and marks it as saved. All three are
    // checked, since an invisible object that still blocks the player would pass a test of
    // IsHidden alone.
    EXPECT_TRUE(Crate->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    EXPECT_TRUE(Crate->IsSaved());
    Call("EnableFireFXAtVolume", "vSb", {Str("Fire"), 0});
    EXPECT_FALSE(Fire->GetStateFlags() & 0x08) << "stopped at once";

    // A deactivated instance is still found and shown again.
    Crate->OnObjectDeactivate();
    // Showing must undo both the hidden state and the no-collide bit, and must find Crate by name
    // although it has just been deactivated.
    Call("HideRigidInstanceByName", "vSb", {Str("Crate"), 0});
    EXPECT_FALSE(Crate->IsHidden());
    EXPECT_FALSE(Crate->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
}

TEST_F(trigger_natives_test, SoundsFogAndThePlayersActions)
{
    // An object for the looping sound to sit on. Because "Bell" is found, Hum goes through the 3D
    // hook and gets voice 4.
    MakeMover("Bell", {300, 0, 0});
    Call("PlaySound", "vS", {Str("Gong")});
    Call("PlayLoopingSound", "vSSf", {Str("Hum"), Str("Bell"), Flt(2.0f)});
    // A sound name of 0 starts nothing but still stops the current loop, which is where "release
    // 4" in the expected list comes from.
    Call("PlayLoopingSound", "vSSf", {0, Str(""), Flt(0.0f)});
    Call("EndLevel", "v");
    Call("StartMineCartRide", "vi", {3});
    Call("AutoDetachPushBlock", "v");
    EXPECT_EQ(trnat_Calls(),
              (strings{"play Gong", "play3d Hum", "release 4", "endlevel", "minecart 3", "detach"}));
    Call("EnableUVAnimation", "vSb", {Str("NoSuchMaterial"), 1}); // unknown: nothing changes

    globals* G = Scene.Make<globals>(48);
    ASSERT_NE(G, nullptr);
    // Starts as TRUE so that both calls below have to change the value: first to FALSE, then back.
    G->m_bFogEnabled = TRUE;
    Call("EnableFog", "vb", {0});
    EXPECT_FALSE(G->m_bFogEnabled);
    Call("EnableFog", "vb", {1});
    EXPECT_TRUE(G->m_bFogEnabled);
}

TEST_F(trigger_natives_test, TargetOperationsActOnTheLevelDataTargets)
{
    // A two-frame animation for the target instance.
    animw_group A = anim_test::Chain(1, "open", 5, 30, false, [](s32 f) { return anim_test::KeyAt(f); });
    // Written before the instance is given the resource name. It is an assertion because every
    // animation check below depends on the file.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("gate.anim"), anim_test::Encode(A)));
    // The guids are fixed, not left to the scene, because the level data below names its targets
    // by these numbers.
    rigid_instance* Gate = Named<rigid_instance>(RIGID_INSTANCE_TYPE, "Gate", 0x5001);
    Gate->SetAnimationResource("gate.anim");
    rigid_instance* Rock = Named<rigid_instance>(RIGID_INSTANCE_TYPE, "Rock", 0x5002);
    Rock->SetDestructible(TRUE);
    trigtest_mover* Other = MakeMover("Other", {0, 0, 0}, 0x5003);
    (void)Other;

    // With no targets only the first line is logged.
    TakeLog();
    Call("SelsetSendMessage", "v");
    EXPECT_EQ(TakeLog(), "SelsetSendMessage called\n");
    EXPECT_EQ(m_pVM->ResolveString(Call("SelsetGetAnimation", "S")), std::string(""));

    level_trigger_desc D;
    D.Name = "Targets";
    // 0x5999 belongs to no object made here. The expected log has no line for it, so a target that
    // cannot be found is passed over and the others are still handled.
    D.Targets = {0x5001, 0x5002, 0x5003, 0x5999};
    std::vector<object*> Made = Scene.Load({level_Trigger(0x900, D)});
    ASSERT_EQ(Made.size(), 1u);
    // From here on Call acts for the loaded trigger, which has targets, and no longer for the one
    // made in SetUp, which has none.
    Self = Obj(Made[0]);
    TakeLog();
    Call("SelsetSendMessage", "v");
    // The lines follow the order of the target list, after the heading line that is also logged
    // when there are no targets.
    EXPECT_EQ(TakeLog(), "SelsetSendMessage called\nSelsetSendMessage found target object Gate\n"
                         "SelsetSendMessage found target object Rock\nSelsetSendMessage found target object Other\n");
    EXPECT_TRUE(Gate->GetInstanceFlags() & RIGID_FLAG_ANIMATING) << "message 14 starts the animation";
    // The list holds several targets, and the answer is the name from Gate, the one that was given
    // an animation file.
    EXPECT_EQ(m_pVM->ResolveString(Call("SelsetGetAnimation", "S")), std::string("open"));

    Call("SelsetEnableAnimation", "vb", {0});
    EXPECT_FALSE(Gate->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    EXPECT_FALSE(Rock->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    // The second argument asks for looping, so both bits must be set on Gate. Rock has no
    // animation called "open" and must stay still without upsetting the rest of the list.
    Call("SelsetSetAnimation", "vSb", {Str("open"), 1});
    EXPECT_TRUE(Gate->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    EXPECT_TRUE(Gate->GetInstanceFlags() & RIGID_FLAG_LOOPING);
    EXPECT_FALSE(Rock->GetInstanceFlags() & RIGID_FLAG_ANIMATING) << "no such animation";

    Call("SelsetTriggerDestructible", "v");
    EXPECT_TRUE(Rock->IsDestroyed());
    EXPECT_FALSE(Gate->IsDestroyed()) << "not destructible";
}
} // namespace
