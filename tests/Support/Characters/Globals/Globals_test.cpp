// The level globals: defaults of an empty record, a full record with the
// managers' blocks after it, the property table, the AI event route, the
// opening-cinema requests, g_pGlobals, and the player's start.
#include "../../World/world2_scene.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "level_world2.h"

#include <gtest/gtest.h>

namespace
{
class globtest_cinema : public object
{
};

std::vector<obj_message>& globtest_Events()
{
    static std::vector<obj_message> s_Events;
    return s_Events;
}
// A trigger of the AI section that records what it is offered and takes switch hits.
class globtest_trigger : public AITrigger
{
public:
    explicit globtest_trigger(s32 Index) : AITrigger(Index) {}
    qbool OnEvent(const obj_message& Msg) override
    {
        globtest_Events().push_back(Msg);
        return Msg.type == MSG_SWITCH_HIT ? TRUE : FALSE;
    }
};
constexpr s32 GLOBTEST_TRIGGER_TYPE = 23;
std::vector<guid>& globtest_Starts()
{
    static std::vector<guid> s_Starts;
    return s_Starts;
}
void globtest_Start(object* pCinema) { globtest_Starts().push_back(pCinema->GetGuid()); }
} // namespace

OBJECT_DESC(s_GlobTestCinemaDesc, CINEMA_TYPE, "Cinema", globtest_cinema, 0x0, TRUE);

namespace
{
class globals_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globtest_Events().clear();
        globtest_Starts().clear();
        aimanager_SetTriggerCreator(GLOBTEST_TRIGGER_TYPE, ai_CreateTrigger<globtest_trigger>);
        g_AIManager.Clear();
        cinema_SetStartObserver(globtest_Start);
        g_LightingMgr.SetIntensityOffset(0.0f);
    }
    void TearDown() override
    {
        g_AIManager.Clear();
        aimanager_SetTriggerCreator(GLOBTEST_TRIGGER_TYPE, nullptr);
        cinema_SetStartObserver(nullptr);
    }
    static prop_query Get(object* p, const char* pName)
    {
        prop_query Q;
        p->GetProperty(&Q, pName);
        return Q;
    }
    world2_scene Scene;
};

TEST_F(globals_test, EmptyRecordGivesTheDefaultsAndAFullOneReadsTheManagersBlocks)
{
    level_fixture_object Empty;
    Empty.Type = "Globals";
    Empty.Guid = 0x500;
    std::vector<object*> Made = Scene.Load({Empty});
    ASSERT_EQ(Made.size(), 1u);
    globals* p = static_cast<globals*>(Made[0]);
    EXPECT_EQ(g_pGlobals, p);
    EXPECT_STREQ(p->GetName(), "GlobalsObject");
    EXPECT_EQ(p->m_FogStart, 2000.0f);
    EXPECT_EQ(p->m_FogEnd, 130000.0f);
    EXPECT_EQ(p->m_FogColor.Get(), qcolor(90, 90, 170, 255).Get());
    EXPECT_TRUE(p->m_bFogEnabled);
    EXPECT_EQ(p->m_OpeningCinema, guid(0));
    EXPECT_STREQ(Get(p, "Level Name").Data.Text, "unnamed level");
    g_ObjMgr.DestroyObject(p->GetGuid());

    level_globals_desc D;
    D.StartPos = {10, 20, 30};
    D.StartYaw = 1.25;
    D.FogColor = {1, 2, 3, 4};
    D.FogStart = 100.0;
    D.FogEnd = 900.0;
    D.FogEnabled = 0;
    D.LevelName = "A_Level_Name_Much_Longer_Than_Thirty_One";
    D.NumQuests = 3;
    D.Ambients = {{2, 10, 20, 30, 255}};
    D.ChaseOffset = {7, 8, 9};
    D.AI.Triggers = {level_AISwitchHit(0, "Hit", 0x77)};
    D.AI.Links = {{false, 1, 0, {0}, {}}};
    level_light_desc After; // a table after the globals' blocks still loads
    After.Name = "AfterGlobals";
    Made = Scene.Load({level_Globals(0x501, D), level_Light(0x502, After)});
    ASSERT_EQ(Made.size(), 2u);
    p = static_cast<globals*>(Made[0]);
    EXPECT_EQ(p->m_StartPosition.y, 20.0f);
    EXPECT_EQ(p->m_StartYaw, 1.25f) << "radians, stored as they are";
    EXPECT_EQ(p->m_FogColor.B, 3);
    EXPECT_FALSE(p->m_bFogEnabled);
    EXPECT_EQ(p->m_NumQuests, 3);
    EXPECT_STREQ(Get(p, "Level Name").Data.Text, "A_Level_Name_Much_Longer_Than_T") << "31 characters";
    EXPECT_EQ(g_LightingMgr.GetChannelAmbient(2).Get(), qcolor(10, 20, 30, 255).Get());
    EXPECT_EQ(g_CameraMgr.GetTuning().ChaseOffset.z, 9.0f) << "the camera's block after the AI and conversations";
    ASSERT_EQ(g_AIManager.GetTriggerCount(), 1) << "the AI section reached the manager";
    EXPECT_STREQ(g_AIManager.GetTrigger(0)->Name.Get(), "Hit");
    // A reset of the globals object resets the manager: the link's state is the level data's again.
    g_AIManager.GetLink(0)->State = AI_LINK_ENABLED;
    p->OnReset();
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_STREQ(Made[1]->GetName(), "AfterGlobals");
}

TEST_F(globals_test, PropertyTable)
{
    globals* p = Scene.Make<globals>(GLOBALS_TYPE);
    struct row
    {
        const char* pName;
        f32 Set;
        f32 Reads;
    } Offsets[] = {{"5.0 is cut to 3", 5.0f, 3.0f}, {"-7.5 is cut to -3", -7.5f, -3.0f}, {"1.5 stays", 1.5f, 1.5f}};
    for (const row& R : Offsets)
    {
        prop_query Q;
        Q.SetFloat(R.Set);
        ASSERT_TRUE(p->SetProperty("Lights\\Intensity Offset", Q)) << R.pName;
        EXPECT_EQ(Get(p, "Lights\\Intensity Offset").Data.Float, R.Reads) << R.pName;
    }
    g_LightingMgr.SetIntensityOffset(0.0f);

    prop_query Blue;
    Blue.SetInt(200);
    ASSERT_TRUE(p->SetProperty("View\\Fog Color\\B", Blue));
    EXPECT_EQ(p->m_FogColor.Get(), qcolor(90, 90, 200, 255).Get());
    EXPECT_EQ(Get(p, "View\\Fog Color\\B").Data.Int, 200);

    prop_query Colour;
    Colour.SetColor(qcolor(5, 6, 7, 8));
    EXPECT_TRUE(p->SetProperty("Lights\\Channel 7\\Ambient Light", Colour));
    EXPECT_EQ(g_LightingMgr.GetChannelAmbient(7).Get(), qcolor(5, 6, 7, 8).Get());
    EXPECT_FALSE(p->SetProperty("Lights\\Channel 8\\Ambient Light", Colour)) << "channels 0 to 7 only";
    EXPECT_EQ(Get(p, "Lights\\Channel 8\\Ambient Light").Kind, PROP_TYPE_NONE);
    EXPECT_FALSE(p->SetProperty("Lights\\Ambient Light", Colour)) << "read-only under this name";
    g_LightingMgr.SetChannelAmbient(qcolor(1, 1, 1, 1), 0);
    EXPECT_EQ(Get(p, "Lights\\Ambient Light").Data.Color.Get(), qcolor(1, 1, 1, 1).Get());

    prop_query Where;
    Where.SetVector3(vector3(1, 2, 3));
    EXPECT_FALSE(p->SetProperty("Wemble Start Position", Where));
    EXPECT_EQ(Get(p, "Wemble Start Position").Kind, PROP_TYPE_VECTOR3);
    EXPECT_EQ(Get(p, "Get Data From Current Wemble--->").Kind, PROP_TYPE_ENUM);
    prop_query Wrong;
    Wrong.SetInt(1);
    EXPECT_FALSE(p->SetProperty("View\\Fog Start", Wrong)) << "a recognised name of the wrong kind";
    EXPECT_EQ(p->m_FogStart, 2000.0f);

    prop_query Count;
    Count.SetInt(2);
    ASSERT_TRUE(p->SetProperty("Initial Load Layers\\Layer List Count", Count));
    prop_query Layer;
    Layer.SetText(PROP_TYPE_LAYER_NAME, "Town");
    EXPECT_TRUE(p->SetProperty("Initial Load Layers\\Layer 1", Layer));
    EXPECT_FALSE(p->SetProperty("Initial Load Layers\\Layer 2", Layer)) << "past the count";
    EXPECT_STREQ(Get(p, "Initial Load Layers\\Layer 1").Data.Text, "Town");
    EXPECT_EQ(Get(p, "No Such Property").Kind, PROP_TYPE_NONE);
}

TEST_F(globals_test, MessagesGoToTheAIManager)
{
    level_globals_desc D;
    D.AI.Triggers = {level_AISwitchHit(0, "Hit", 0x77)};
    std::vector<object*> Made = Scene.Load({level_Globals(0x501, D)});
    ASSERT_EQ(Made.size(), 1u);
    globals* p = static_cast<globals*>(Made[0]);
    obj_message Hit;
    Hit.type = MSG_SWITCH_HIT;
    Hit.guid = 0x77;
    EXPECT_EQ(g_ObjMgr.SendMessage(p->GetGuid(), &Hit), 1);
    obj_message Other;
    Other.type = MSG_WEB_CUT;
    EXPECT_EQ(g_ObjMgr.SendMessage(p->GetGuid(), &Other), 0) << "nothing consumed it";
    ASSERT_EQ(globtest_Events().size(), 2u);
    EXPECT_EQ(globtest_Events()[0].guid, guid(0x77));
}

TEST_F(globals_test, OpeningCinemaOnFirstActivationAndOnEveryReset)
{
    globtest_cinema* pCinema = Scene.Make<globtest_cinema>(CINEMA_TYPE);
    pCinema->SetLogicOff(TRUE);
    globals* p = Scene.Make<globals>(GLOBALS_TYPE);
    prop_query Ref;
    Ref.SetGuid(pCinema->GetGuid());
    ASSERT_TRUE(p->SetProperty("Opening Cinema", Ref));
    p->OnObjectDeactivate(); // as the layer loader leaves it
    pCinema->OnObjectDeactivate();
    p->OnObjectActivate();
    ASSERT_EQ(globtest_Starts().size(), 1u) << "found even while deactivated";
    EXPECT_FALSE(pCinema->IsLogicOff());
    pCinema->SetLogicOff(TRUE);
    p->OnObjectDeactivate();
    p->OnObjectActivate();
    EXPECT_EQ(globtest_Starts().size(), 1u) << "only the first activation asks";
    p->OnReset();
    EXPECT_EQ(globtest_Starts().size(), 2u);
    EXPECT_FALSE(pCinema->IsLogicOff());

    globals* q = Scene.Make<globals>(GLOBALS_TYPE);
    q->OnObjectActivate();
    q->OnReset();
    EXPECT_EQ(globtest_Starts().size(), 2u) << "no opening cinema: nothing to ask";
}

TEST_F(globals_test, OnlyThePublishedObjectWithdrawsItselfAndThePlayerStartsAtTheStart)
{
    globals* a = Scene.Make<globals>(GLOBALS_TYPE);
    globals* b = Scene.Make<globals>(GLOBALS_TYPE);
    EXPECT_EQ(g_pGlobals, b);
    g_ObjMgr.DestroyObject(a->GetGuid());
    EXPECT_EQ(g_pGlobals, b) << "an older instance going leaves the newer one published";
    b->m_StartPosition = vector3(120, 5, -300);
    b->m_StartYaw = 0.75f;
    object* pPlayer = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID));
    ASSERT_NE(pPlayer, nullptr);
    wemble_InitForLevel();
    EXPECT_EQ(pPlayer->GetPosition().x, 120.0f);
    EXPECT_EQ(pPlayer->GetPosition().z, -300.0f);
    EXPECT_EQ(pPlayer->GetRotation().Yaw, 0.75f);
    g_ObjMgr.DestroyObject(b->GetGuid());
    EXPECT_EQ(g_pGlobals, nullptr);
}
} // namespace
