// Held props through the prop hooks (a stand-in prop type records what it is
// told), the weapon mode, the lightning bolt's end, and the firefly swarm.
#include "Support/NPC/AI/phys_scene.h"
#include "Support/NPC/NPCObject/NPCFireFlies.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_random.h"

#include <cmath>
#include <map>

namespace
{
// Exercises the NPC side of held props without real prop objects: a table of hooks writes each
// call into a map keyed by prop guid, and the tests read that map after driving an NPCObject. The
// fixture clears the map and installs the table before a test, and takes both away afterwards.
// Props are made by SetProp, placed and shown by UpdateProps, then counted by DrawProps, so the
// tests call them in that order. The lightning test reads its result from the bolts in
// g_WeatherMgr, and the firefly test steps a bare swarm with no NPC at all.
constexpr guid PROPTEST_GUID = 0x0000100900000001ull;
constexpr s32 PROPTEST_TYPE = 69;

// What a prop was told last.
struct proptest_state
{
    std::string Geometry;
    bool bShown = false;
    bool bSwoosh = false;
    s32 SwooshPoints = 0;
    f32 SwooshSeconds = 0.0f;
    u32 SwooshColour = 0;
    std::string SwooshTexture;
    u8 Channels = 0;
    matrix4 L2W;
    s32 Renders = 0;
    bool bTinted = false;
};
// Looking up a guid that was never told anything adds a default record, so an unknown prop reads
// as hidden, untrailed and never rendered. References to records stay valid while others are
// added, which the tests rely on.
std::map<guid, proptest_state>& proptest_States()
{
    static std::map<guid, proptest_state> s_States;
    return s_States;
}

class proptest_prop : public object
{
public:
    void Render() override { proptest_States()[GetGuid()].Renders++; }
};

guid proptest_Create(const char* pName)
{
    // The key is the guid CreateObject returns, so a replacement prop gets its own record and the
    // old one's stays readable.
    const guid g = g_ObjMgr.CreateObject(PROPTEST_TYPE, 0);
    proptest_States()[g].Geometry = pName;
    return g;
}
// The entries are matched to the hook members by position, so their order matters. The lambdas
// capture nothing and share state only through the map. The fourth answers whether the prop is
// hidden, the reverse of bShown.
const npc_prop_hooks s_PropTestHooks = {
    proptest_Create,
    [](guid g, const matrix4& M) { proptest_States()[g].L2W = M; },
    [](guid g, qbool b) { proptest_States()[g].bShown = b != 0; },
    [](guid g) -> qbool { return proptest_States()[g].bShown ? FALSE : TRUE; },
    [](guid g, qbool b) { proptest_States()[g].bSwoosh = b != 0; },
    [](guid g, s32 n, f32 s, u32 c, const char* t) {
        proptest_state& S = proptest_States()[g];
        // The texture name is copied into a string, so the record does not depend on how long the
        // caller's pointer lives; it must not be null.
        S.SwooshPoints = n, S.SwooshSeconds = s, S.SwooshColour = c, S.SwooshTexture = t;
    },
    [](guid g, u8 c) { proptest_States()[g].Channels = c; },
    [](guid g, const qcolor&) { proptest_States()[g].bTinted = true; },
};

} // namespace

class npc_props_test : public testing::Test
{
protected:
    void SetUp() override
    {
        proptest_States().clear();
        npc_SetPropHooks(&s_PropTestHooks);
    }
    void TearDown() override
    {
        npc_SetPropHooks(nullptr);
        proptest_States().clear();
    }
    // Being a member, the scene is destroyed only after TearDown has run, when the hooks are
    // already gone.
    phys_scene S;
};

OBJECT_DESC(s_PropTestDesc, PROPTEST_TYPE, "PropTestStandIn", proptest_prop, 0x0, FALSE);

TEST_F(npc_props_test, SetPropMakesReplacesAndKeeps)
{
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PROPTEST_GUID);
    ASSERT_NE(p, nullptr);
    // The team is set before the prop because the swoosh colour is checked straight after SetProp.
    p->SetTeam(2);
    p->SetProp(NPC_PROP_WEAPON, "Club");
    const guid First = p->GetWeaponGuid();
    ASSERT_NE(First, 0u);
    const proptest_state& W = proptest_States()[First];
    EXPECT_EQ(W.Geometry, "Club");
    EXPECT_FALSE(W.bSwoosh) << "the weapon's swoosh starts switched off";
    EXPECT_EQ(W.SwooshPoints, 4);
    EXPECT_EQ(W.SwooshSeconds, 2.0f);
    EXPECT_EQ(W.SwooshColour, 0xFFFF4080u) << "the trail of a team other than 1";
    EXPECT_EQ(W.SwooshTexture, "FX/swooshmap.qbmp");
    EXPECT_EQ(W.Channels, 255);
    EXPECT_TRUE(p->HasWeapon());

    p->SetProp(NPC_PROP_WEAPON, "NONE");
    EXPECT_EQ(p->GetWeaponGuid(), First) << "NONE leaves the weapon in place";
    p->SetProp(NPC_PROP_WEAPON, "Axe");
    EXPECT_NE(p->GetWeaponGuid(), First);
    EXPECT_EQ(g_ObjMgr.LockObject(First), nullptr) << "the first weapon was destroyed";
    EXPECT_EQ(proptest_States()[p->GetWeaponGuid()].Geometry, "Axe");

    // OnKill takes the props with it.
    p->SetProp(NPC_PROP_SHIELD, "Buckler");
    // Both guids are copied before OnKill, since the test needs them afterwards to look for the
    // destroyed objects.
    const guid Shield = p->GetHeldProps()->ShieldGuid;
    ASSERT_NE(Shield, 0u);
    const guid Weapon = p->GetWeaponGuid();
    p->OnKill();
    EXPECT_EQ(g_ObjMgr.LockObject(Weapon), nullptr);
    EXPECT_EQ(g_ObjMgr.LockObject(Shield), nullptr);
}

TEST_F(npc_props_test, WeaponModeRecord)
{
    struct row
    {
        const char* pName;
        s32 ThrownOrMode; // a thrown prop name (1) or a mode set first
        s32 Mode;
        bool bRecord;
    } Rows[] = {{"mode 0 without props", 0, 0, false},
                {"thrown prop only", -1, 1, true},
                {"ranged", 2, 2, true}};
    guid g = PROPTEST_GUID + 10;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        NPCObject* p = S.Scene.MakeNPC(g++);
        ASSERT_NE(p, nullptr);
        // A negative value takes the thrown prop path, which must itself leave mode 1; any other
        // value goes to SetWeaponMode. So -1 expects mode 1 and a record, 2 expects mode 2 and a
        // record without any prop, and 0 expects no record.
        if (R.ThrownOrMode < 0)
            p->SetProp(NPC_PROP_THROWN, "Rock");
        else
            p->SetWeaponMode(R.ThrownOrMode);
        EXPECT_EQ(p->GetWeaponMode(), R.Mode);
        EXPECT_EQ(p->GetHeldProps() != nullptr, R.bRecord);
        EXPECT_EQ(p->GetWeaponGuid(), 0u);
    }
}

TEST_F(npc_props_test, PropsFollowTheirChannelsAndHide)
{
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PROPTEST_GUID);
    ASSERT_NE(p, nullptr);
    p->SetProp(NPC_PROP_WEAPON, "Club");
    p->SetProp(NPC_PROP_SHIELD, "Buckler");
    p->SetProp(NPC_PROP_AMMO, "Stone");
    const npc_held_props& H = *p->GetHeldProps();
    auto& St = proptest_States();
    char_anim_player* pPlayer = p->GetPhysController()->GetAnimPlayer();

    p->Wake(); // NPCs start asleep
    p->SetSwooshBit(TRUE);
    p->UpdateProps(FALSE);
    matrix4 Hand;
    // Nothing advances the animation between UpdateProps and this query, so both should see the
    // same hand position.
    ASSERT_TRUE(pPlayer->GetPropL2W("Weapon", Hand));
    EXPECT_TRUE(St[H.WeaponGuid].bShown);
    EXPECT_TRUE(St[H.WeaponGuid].bSwoosh) << "the weapon trails while the swoosh bit is on";
    EXPECT_LT((St[H.WeaponGuid].L2W.GetTranslation() - Hand.GetTranslation()).Length(), 0.001f);
    EXPECT_TRUE(St[H.ShieldGuid].bShown);
    EXPECT_TRUE(St[H.AmmoGuid].bShown);
    EXPECT_FALSE(St[H.AmmoGuid].bSwoosh);
    p->DrawProps();
    EXPECT_EQ(St[H.WeaponGuid].Renders, 1);
    EXPECT_EQ(St[H.ShieldGuid].Renders, 1);
    EXPECT_EQ(St[H.AmmoGuid].Renders, 1);
    EXPECT_TRUE(St[H.AmmoGuid].bTinted);

    // Asleep, or props switched off: hidden and not drawn, the trail off.
    for (int Case = 0; Case < 2; Case++)
    {
        SCOPED_TRACE(Case);
        if (Case == 0)
            p->FallAsleep();
        else
        {
            p->Wake();
            p->EnableRenderProp(FALSE);
        }
        p->UpdateProps(FALSE);
        for (guid G : {H.WeaponGuid, H.ShieldGuid, H.AmmoGuid})
            EXPECT_FALSE(St[G].bShown);
        EXPECT_FALSE(St[H.WeaponGuid].bSwoosh);
        p->DrawProps();
        EXPECT_EQ(St[H.WeaponGuid].Renders, 1);
    }

    // A dropped shield is hidden and forgotten.
    const guid Shield = H.ShieldGuid;
    // The loop left the props hidden, so they are switched on and updated again first; otherwise
    // the hidden check after DropShield would prove nothing.
    p->EnableRenderProp(TRUE);
    p->UpdateProps(FALSE);
    p->DropShield();
    EXPECT_EQ(p->GetHeldProps()->ShieldGuid, 0u);
    EXPECT_FALSE(St[Shield].bShown);
    EXPECT_FALSE(p->HasAbility(13));
}

TEST_F(npc_props_test, LightningEndsAtTheTargetOrAboveWhatIsInTheWay)
{
    NPCObject* p = S.Make("Goblin Guard", vector3(200, 1, 300), PROPTEST_GUID);
    NPCObject* Target = S.Make("Goblin Guard", vector3(800, 1, 300), PROPTEST_GUID + 1);
    ASSERT_TRUE(p && Target);
    const vector3 From(200, 120, 300);
    // Without a target nothing happens.
    const s32 Before = g_WeatherMgr.GetMainBoltCount();
    p->CastLightning(nullptr, From);
    EXPECT_EQ(g_WeatherMgr.GetMainBoltCount(), Before);

    // Searches the bolts that still have frames left for a point within 0.01 of the wanted place.
    // Vertices come in threes per step, and the second of each is compared: with 4 segments,
    // indices 1, 4, 7, 10 and 13. A match anywhere along the bolt counts, not just at its last
    // point.
    auto EndsAt = [](const vector3& Want) {
        for (s32 b = 0; b < g_WeatherMgr.GetMainBoltCount(); b++)
        {
            const lightning_bolt* pB = g_WeatherMgr.GetBolt(b);
            if (!pB || pB->FramesLeft <= 0)
                continue;
            for (s32 i = 0; i <= pB->nSegments; i++)
                if ((pB->pVerts[i * 3 + 1] - Want).Length() < 0.01f)
                    return true;
        }
        return false;
    };
    p->GetStateController()->SetTargetGuid(Target->GetGuid());
    p->CastLightning(nullptr, From);
    EXPECT_TRUE(EndsAt(Target->GetPosition()));

    // A pillar object placed at (500, 0, 300) stands in the way.
    S.Add(chartest_Box(vector3(-40, 0, -40), vector3(40, 300, 40)), vector3(500, 0, 300));
    // The box covers x 460 to 540 and is 300 high, so it blocks the line from x 200 to 800. The
    // expected end is the pillar's position raised by 100, not the point where the line meets its
    // surface. An earlier bolt may still be alive, but it ends elsewhere.
    p->CastLightning(nullptr, From);
    EXPECT_TRUE(EndsAt(vector3(500, 100, 300)));
}

TEST(NPCFireFlies, EachFlyKeepsToItsQuadrantAndGlowsByTurns)
{
    q_srand(7);
    npc_fireflies F;
    const vector3 Centre(1000, 50, -400);
    for (npc_firefly& f : F.Flies)
    {
        f.Position = Centre + vector3(q_frand(-300, 300), q_frand(0, 30), q_frand(-300, 300));
        // With its target at its own position a fly has already arrived, so the first step has to
        // choose a new target inside the quadrant for the checks below to hold.
        f.Target = f.Position;
        f.Colour = qcolor(255, 255, 0, 255);
        f.bGlowing = TRUE;
    }
    // Quadrant of fly i: x and z signs by i % 4.
    const f32 Sx[4] = {1, 1, -1, -1}, Sz[4] = {1, -1, -1, 1};
    s32 LitUp = 0, WentDark = 0;
    bool WasGlowing[NPC_FIREFLY_COUNT];
    for (s32 i = 0; i < NPC_FIREFLY_COUNT; i++)
        WasGlowing[i] = true;
    for (s32 Step = 0; Step < 30 * 30; Step++)
    {
        F.OnAdvanceLogic(Centre, 1.0f / 30.0f);
        for (s32 i = 0; i < NPC_FIREFLY_COUNT; i++)
        {
            const npc_firefly& f = F.Flies[i];
            const vector3 t = f.Target - Centre;
            // Multiplying by the quadrant's sign folds every quadrant onto 0 to 300: for fly 2 an
            // x offset of -120 becomes 120.
            ASSERT_GE(t.x * Sx[i % 4], 0.0f) << "fly " << i;
            ASSERT_LE(t.x * Sx[i % 4], 300.0f) << "fly " << i;
            ASSERT_GE(t.z * Sz[i % 4], 0.0f) << "fly " << i;
            ASSERT_LE(t.z * Sz[i % 4], 300.0f) << "fly " << i;
            ASSERT_GE(t.y, 0.0f);
            ASSERT_LE(t.y, 200.0f);
            // Counts changes rather than states, starting from all flies glowing as set above. A
            // total above the number of flies means more than one change per fly on average.
            LitUp += (!WasGlowing[i] && f.bGlowing) ? 1 : 0;
            WentDark += (WasGlowing[i] && !f.bGlowing) ? 1 : 0;
            WasGlowing[i] = f.bGlowing != 0;
        }
    }
    // After 30 s every fly has flown into its own quadrant.
    const npc_firefly& Five = F.Flies[5];
    const vector3 d = Five.Position - Centre;
    EXPECT_GE(d.x, -1.0f);
    EXPECT_LE(d.x, 301.0f);
    EXPECT_GE(d.z, -301.0f);
    EXPECT_LE(d.z, 1.0f);
    EXPECT_GT(LitUp, NPC_FIREFLY_COUNT) << "flies light up again and again";
    EXPECT_GT(WentDark, NPC_FIREFLY_COUNT);
}
