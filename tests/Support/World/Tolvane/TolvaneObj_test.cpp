// The "tolvane" script module: each native called through the native calling
// contract (arguments from word 0) against small fixtures, with the exact log
// lines; the fog blends; the push-box orientation test's edges.
#include "../Trigger/trigger_test_scene.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Tolvane/TolvaneObj.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/Water/Water.h"

#include <string>
#include <vector>

namespace
{
using strings = std::vector<std::string>;

// The hooks below are plain functions and can't reach the fixture, so they record their calls in
// this one list. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& tolvtest_Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Stand-ins for the switch (51), the push box (37), the cinema (17) and a
// character (attribute 0x40), which live in other libraries.
class tolvtest_named : public object
{
public:
    tolvtest_named() { m_FlagsA |= OBJECT_FLAG_A_MARKER; }
    s32 m_bOn = 0;
    radian3 m_Orient = radian3(0, 0, 0);
};
// Gives fixed answers for what CharacterObject leaves to its subclasses, so a change of health is
// a plain sum on m_Health with no limits applied.
class tolvtest_character : public CharacterObject
{
public:
    tolvtest_character() { m_FlagsA |= OBJECT_FLAG_A_MARKER; }
    void ModifyHealth(f32 Amount) override { m_Health += Amount; }
    qbool IsAlive(qbool) override { return TRUE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return nullptr; }
    f32 m_Health = 10.0f;
};
// Switch, push box and cinema share one C++ class and differ only in their registered type number.
// A native that accepts just one of them therefore has to test the type; the class would not tell
// them apart.
OBJECT_DESC(s_TolvTestSwitch, TRIGGER_TYPE_SWITCH, "Switch", tolvtest_named, 0x1202, FALSE);
OBJECT_DESC(s_TolvTestPushBox, TRIGGER_TYPE_PUSH_BOX, "PushBox", tolvtest_named, 0x401402, FALSE);
OBJECT_DESC(s_TolvTestCinema, TRIGGER_TYPE_CINEMA, "Cinema", tolvtest_named, 0, FALSE);
OBJECT_DESC(s_TolvTestCharacter, 67, "TolvTestCharacter", tolvtest_character, 0x40, FALSE);

// The cast has no check of its own, so the native must have tested the object's type before it
// calls this hook. Any non-zero m_bOn is returned as TRUE.
qbool tolvtest_IsSwitchOn(object* p) { return static_cast<tolvtest_named*>(p)->m_bOn ? TRUE : FALSE; }
// Hands over the angles in radians, while the script's query and the log lines are in degrees. It
// reports success for each object it is given.
qbool tolvtest_Orientation(object* p, radian3* pOut)
{
    *pOut = static_cast<tolvtest_named*>(p)->m_Orient;
    return TRUE;
}
void tolvtest_Cinema(object* p) { tolvtest_Calls().push_back(std::string("cinema ") + p->GetName()); }
// Each wide character is cut to a char, which is exact only for plain ASCII texts such as those
// used here. Both pointers must be non-null and end in a zero. The suffix makes bDone visible, so
// an entry without " done" also proves that the flag was false.
void tolvtest_Info(const qwchar* pTitle, const qwchar* pText, qbool bDone)
{
    std::string s = "info ";
    for (const qwchar* p = pTitle; *p; p++)
        s += static_cast<char>(*p);
    s += ":";
    for (const qwchar* p = pText; *p; p++)
        s += static_cast<char>(*p);
    tolvtest_Calls().push_back(s + (bDone ? " done" : ""));
}
// The coordinates are cast to whole numbers first, because std::to_string on a float would write
// six decimals: 1.0 becomes "1", not "1.000000".
void tolvtest_Gas(const char* a, const char* b, f32 x, f32 y, f32 z)
{
    tolvtest_Calls().push_back(std::string("gas ") + a + " " + b + " " + std::to_string(static_cast<s32>(x)) + " " +
                               std::to_string(static_cast<s32>(y)) + " " + std::to_string(static_cast<s32>(z)));
}

class tolvane_test : public trigger_scene
{
protected:
    void SetUp() override
    {
        trigger_scene::SetUp();
        tolvtest_Calls().clear();
        // The fog and weather blends are run by this manager, so it has to be ready before a
        // native starts one.
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        // Starts from the hooks the scene has already installed and replaces five of them, so the
        // others stay as they were.
        trigger_world_hooks H = trigger_GetWorldHooks();
        H.pIsSwitchOn = tolvtest_IsSwitchOn;
        H.pPushBoxOrientation = tolvtest_Orientation;
        H.pStartCinema = tolvtest_Cinema;
        H.pOpenInfoMessage = tolvtest_Info;
        H.pSetGasBurstParameters = tolvtest_Gas;
        trigger_SetWorldHooks(&H);
        // Comes last, so that lines logged during the set-up don't count towards a test's expected
        // log.
        world2scene_Log().clear();
    }
    void TearDown() override
    {
        trigger_SetWorldHooks(nullptr);
        g_ModifierMgr.Kill();
        trigger_scene::TearDown();
    }
    // The first letter of pSig is the result and the rest are the arguments in order: "vSif"
    // returns nothing and takes a text, an integer and a float. Words holds one word for each
    // argument, with texts passed through Str and floats through Flt.
    u32 Call(const char* pName, const char* pSig, std::vector<u32> Words = {})
    {
        return CallNative("tolvane", pName, pSig, Words);
    }
    // Reading also empties the log, so each check sees only the lines written since the one
    // before.
    std::string TakeLog()
    {
        std::string s = world2scene_Log();
        world2scene_Log().clear();
        return s;
    }
    // T has to fit the class registered for Type. The marker flag is added to the flags already
    // set, since a type such as water doesn't get it from the constructors above.
    template <class T> T* Named(s32 Type, const char* pName)
    {
        T* p = Scene.Make<T>(Type);
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
        p->SetName(pName);
        return p;
    }
};

TEST_F(tolvane_test, TriggerAndSwitchQueriesByName)
{
    trigger* t = MakeTrigger({0, 0, 0}, {50, 50, 50});
    t->SetName("Altar");
    t->SetUsesInven(TRUE);
    // Two of the three places get filled, so the count is 2, index 1 has a text, and index 2 lies
    // within the maximum but past the contents and gives an empty text.
    t->SetMaxItems(3);
    t->UseItem(9);
    t->UseItem(12);
    Named<tolvtest_named>(TRIGGER_TYPE_SWITCH, "Lever")->m_bOn = 1;
    MakeMover("Stone", {0, 0, 0});
    // Drops whatever making the objects logged, or the first row's empty log could fail.
    TakeLog();
    struct row
    {
        const char* pNative;
        const char* pSig;
        std::vector<u32> Words;
        s32 Int;             // integer result, when pText is null
        const char* pText;   // text result
        std::string Log;
    } Rows[] = {
        {"GetNTriggerContents", "iS", {Str("altar")}, 2, nullptr, ""},
        {"GetNTriggerContents", "iS", {Str("Nothing")}, 0, nullptr,
         "qsc_GetNTriggerContents --- Object name not found\n"},
        {"GetNTriggerContents", "iS", {Str("Stone")}, 0, nullptr,
         "qsc_GetNTriggerContents --- Object found, but is not a trigger\n"},
        {"GetTriggerItem", "SSi", {Str("Altar"), 1}, 0, "Courage10", ""},
        {"GetTriggerItem", "SSi", {Str("Altar"), 2}, 0, "", ""},
        {"GetTriggerItem", "SSi", {Str("Nothing"), 0}, 0, "", "qsc_GetTriggerItem --- Object name not found\n"},
        {"GetTriggerItem", "SSi", {Str("Stone"), 0}, 0, "",
         "qsc_GetTriggerItem --- Object found, but is not a trigger\n"},
        {"IsSwitchOn", "iS", {Str("LEVER")}, 1, nullptr, ""},
        {"IsSwitchOn", "iS", {Str("")}, 0, nullptr, "qsc_IsSwitchOn --- Object name not found\n"},
        {"IsSwitchOn", "iS", {Str("Altar")}, 0, nullptr, "qsc_IsSwitchOn --- Object found, but is not a switch\n"},
    };
    for (const row& R : Rows)
    {
        const u32 w = Call(R.pNative, R.pSig, R.Words);
        if (R.pText)
        {
            // A zero word would mean no text at all. Even a failed lookup has to return a word
            // that resolves to an empty text.
            EXPECT_NE(w, 0u) << "a text, never no text: row " << (&R - Rows);
            EXPECT_EQ(std::string(m_pVM->ResolveString(w)), R.pText) << "row " << (&R - Rows);
        }
        else
            EXPECT_EQ(static_cast<s32>(w), R.Int) << "row " << (&R - Rows);
        EXPECT_EQ(TakeLog(), R.Log) << "row " << (&R - Rows);
    }
}

TEST_F(tolvane_test, WaterCinemaCharacterOverlayAndGasBurst)
{
    water* w = Named<water>(WATER_TYPE_ID, "Lake");
    TakeLog();
    Call("SetWaterLevel", "vSif", {Str("lake"), 2, Flt(12.5f)});
    // The line quotes the name as the script passed it, "lake", not the object's own "Lake". It is
    // written before the lookup, so the unknown "Sea" below logs it too, followed by the failure.
    EXPECT_EQ(TakeLog(), "qsc_SetWaterLevel : Set Water [lake] to level 2 at 12.500 cm/sec\n");
    EXPECT_EQ(w->GetLevel(), 2) << "found in any case";
    Call("SetWaterLevel", "vSif", {Str("Sea"), 1, Flt(1.0f)});
    EXPECT_EQ(TakeLog(), "qsc_SetWaterLevel : Set Water [Sea] to level 1 at 1.000 cm/sec\n"
                         "qsc_SetWaterLevel : Object not found\n");

    Named<tolvtest_named>(TRIGGER_TYPE_CINEMA, "Intro");
    Named<tolvtest_named>(TRIGGER_TYPE_SWITCH, "NotACinema");
    Call("StartConversation", "vS", {Str("intro")});
    // This object is found but has the wrong type, and the next name is not found. Neither may
    // reach the hook or log a line, as the two checks at the end show.
    Call("StartConversation", "vS", {Str("NotACinema")});
    Call("StartConversation", "vS", {Str("Missing")});
    tolvtest_character* c = Named<tolvtest_character>(67, "Guard");
    // The negative amount travels as the bit pattern of a signed integer and must be read back as
    // one: 10 + (-4) = 6.
    Call("ModifyCharacterHealth", "vSi", {Str("Guard"), static_cast<u32>(-4)});
    EXPECT_EQ(c->m_Health, 6.0f);
    Call("InfoOverlay", "vS", {Str("Find the key")});
    Call("SetFXGasBurstParameters", "vSSfff", {Str("VentA"), Str("VentB"), Flt(1), Flt(2), Flt(3)});
    // The script passes only the message, so the title "Exit" comes from the native. The list also
    // fixes the order of the calls.
    EXPECT_EQ(tolvtest_Calls(), (strings{"cinema Intro", "info Exit:Find the key", "gas VentA VentB 1 2 3"}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(tolvane_test, SubMeshesAndAnimationOfRigidInstances)
{
    rigid_instance* r = Named<rigid_instance>(RIGID_INSTANCE_TYPE, "Door");
    MakeMover("Stone", {0, 0, 0});
    TakeLog();
    struct row
    {
        std::vector<u32> Words;
        std::string Log;
    } Rows[] = {
        {{Str("Door"), Str("Hinge"), 1}, "qsc_ShowSubMesh : object \"Door:Hinge\", by Show\n"},
        {{Str("Stone"), Str("Hinge"), 0},
         "qsc_ShowSubMesh : object \"Stone:Hinge\", by Hide\nqsc_ShowSubMesh : Object is not a Rigid Instance\n"},
        {{Str("Nobody"), Str("%n"), 0},
         "qsc_ShowSubMesh : object \"Nobody:%n\", by Hide\nqsc_ShowSubMesh : Object not found\n"},
    };
    for (const row& R : Rows)
    {
        Call("ShowSubMesh", "vSSb", R.Words);
        EXPECT_EQ(TakeLog(), R.Log);
    }
    // Neither a rigid instance that was given no model here nor an object of another type counts
    // as hidden, and neither query logs anything; the check at the end of the test covers both.
    EXPECT_EQ(Call("IsMeshHidden", "bSS", {Str("Door"), Str("Hinge")}), 0u);
    EXPECT_EQ(Call("IsMeshHidden", "bSS", {Str("Stone"), Str("Hinge")}), 0u);
    // Looping and the animating flag are set even for an animation that is not found.
    Call("SetAnimation", "vSSb", {Str("door"), Str("Swing"), 0});
    EXPECT_TRUE(r->GetInstanceFlags() & RIGID_FLAG_ANIMATING);
    Call("SetAnimation", "vSSb", {Str("Nobody"), Str("Swing"), 0});
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(tolvane_test, FogColourAndRangeBlendOnTheGlobalsObject)
{
    globals* G = Scene.Make<globals>(48);
    // The natives have no object argument and work on g_pGlobals, so the new object must have
    // registered itself there.
    ASSERT_EQ(G, g_pGlobals);
    G->m_FogColor = qcolor(10, 20, 30, 40);
    G->m_FogStart = 100.0f;
    G->m_FogEnd = 1000.0f;
    // The arguments are red, green, blue and the time in seconds. Colours are limited to 0..255
    // and cut to whole numbers: 300 gives 255, -20 gives 0 and 128.7 gives 128. Alpha has no
    // argument and goes from 40 to 255.
    Call("SetFogColor", "vffff", {Flt(300.0f), Flt(-20.0f), Flt(128.7f), Flt(2.0f)});
    Call("SetFogRange", "vfff", {Flt(50.0f), Flt(5000.0f), Flt(2.0f)});
    g_ModifierMgr.OnAdvanceLogic(1.0f);
    EXPECT_GT(G->m_FogColor.R, 10);
    EXPECT_LT(G->m_FogColor.R, 255) << "half way";
    // That makes 2.5 s of a 2 s blend, so the values must stop exactly at their targets and not
    // run past them.
    g_ModifierMgr.OnAdvanceLogic(1.5f);
    EXPECT_EQ(G->m_FogColor.R, 255);
    EXPECT_EQ(G->m_FogColor.G, 0);
    EXPECT_EQ(G->m_FogColor.B, 128);
    EXPECT_EQ(G->m_FogColor.A, 255);
    EXPECT_EQ(G->m_FogStart, 50.0f);
    EXPECT_EQ(G->m_FogEnd, 5000.0f);
    g_ObjMgr.DestroyObject(G->GetGuid());
    Call("SetFogColor", "vffff", {Flt(1), Flt(2), Flt(3), Flt(1)}); // no globals: nothing
}

TEST_F(tolvane_test, PushBoxOrientationEdges)
{
    tolvtest_named* Box = Named<tolvtest_named>(TRIGGER_TYPE_PUSH_BOX, "Block");
    const f32 Rad = 3.14159265f / 180.0f;
    // A difference of 3 degrees passes (90 against 93) and one of 5 fails (0 against 5). A yaw of
    // -10 matches a query of 350, but -3 is compared as it stands and doesn't match 357.
    struct row
    {
        f32 ActualYawDeg;
        f32 QueryYaw;
        u32 bWant;
        const char* pLog;
    } Rows[] = {
        {-3.0f, 357.0f, 0,
         "Trigger::IsPushBoxOrient degrees mismatch: Query(0.00,357.00,0.00), Actual(0.00,-3.00,0.00)\n"},
        {-10.0f, 350.0f, 1, "Trigger::IsPushBoxOrient returns TRUE\n"},
        {0.0f, 5.0f, 0, "Trigger::IsPushBoxOrient degrees mismatch: Query(0.00,5.00,0.00), Actual(0.00,0.00,0.00)\n"},
        {90.0f, 93.0f, 1, "Trigger::IsPushBoxOrient returns TRUE\n"},
    };
    for (const row& R : Rows)
    {
        Box->m_Orient = radian3(0.0f, R.ActualYawDeg * Rad, 0.0f);
        TakeLog();
        EXPECT_EQ(Call("IsPushBoxAtOrient", "bSfff", {Str("block"), Flt(0), Flt(R.QueryYaw), Flt(0)}), R.bWant)
            << R.ActualYawDeg;
        EXPECT_EQ(TakeLog(), R.pLog);
    }
    EXPECT_EQ(Call("IsPushBoxAtOrient", "bSfff", {Str("Crate"), Flt(0), Flt(0), Flt(0)}), 0u);
    EXPECT_EQ(TakeLog(), "Trigger::IsPushBoxOrient push box (Crate) not found!\n");
}

TEST_F(tolvane_test, WeatherNativesDriveTheWeatherManager)
{
    // The weather manager is global, so the test resets it before and after, to neither inherit
    // state nor leave rain or storm to later tests.
    g_WeatherMgr.ResetState();
    Call("EnableRain", "vbf", {1, Flt(0.0f)});
    EXPECT_TRUE(g_WeatherMgr.GetFlags() & WEATHER_FLAG_RAIN_ON);
    Call("EnableStorm", "vbf", {1, Flt(0.0f)});
    Call("SetStormIntensity", "vff", {Flt(0.5f), Flt(0.0f)});
    MakeMover("Cloud", {0, 1000, 0});
    MakeMover("Tree", {0, 0, 0});
    Call("TriggerLightningFlash", "vS", {Str("Cloud")});
    Call("TriggerLightningChain", "vSS", {Str("Cloud"), Str("Tree")});
    // One end of the chain doesn't exist; the call only has to return, as nothing is checked after
    // it.
    Call("TriggerLightningChain", "vSS", {Str("Cloud"), Str("Nowhere")});
    Call("EnableRain", "vbf", {0, Flt(0.0f)});
    // The intensity is read after one step of the modifiers, with a change time of 0.
    g_ModifierMgr.OnAdvanceLogic(0.1f);
    EXPECT_EQ(g_WeatherMgr.GetRainIntensity(), 0.0f);
    g_WeatherMgr.ResetState();
}
} // namespace
