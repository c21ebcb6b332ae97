// The render manager's glow as the NPC links answer it, with the real player
// and light objects: the star glows of the courage pickups, the sword matrix,
// the target table and the kind and box top of a target, and neutral answers
// without a player.
#include "player_lights_fixture.h"

namespace
{
// The star glows sit on the courage pickups (types 9 to 14) only.
TEST_F(PlayerGlowTest, StarGlowsMarkTheCouragePickups)
{
    render_glow_env* pEnv = render_GetGlowEnv();
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(PICKUP_TYPE, 0));
    ASSERT_TRUE(p && p->GetType() == PICKUP_TYPE);
    pickup* k = static_cast<pickup*>(p);
    const struct
    {
        s32 Type;
        bool bGlow;
    } Rows[] = {{2, false}, {4, false}, {9, true}, {14, true}, {15, false}};
    for (const auto& R : Rows)
    {
        k->SetType(R.Type);
        EXPECT_EQ(pEnv->HasSpecialGlow(k) != FALSE, R.bGlow) << "type " << R.Type;
    }
    EXPECT_FALSE(pEnv->HasSpecialGlow(m_pPlayer)) << "not a pickup";
    EXPECT_FALSE(pEnv->HasSpecialGlow(nullptr));
}

TEST_F(PlayerGlowTest, GlowReadsSwordTargetsAndTargetKinds)
{
    wemble& W = *m_pPlayer;
    render_glow_env* pEnv = render_GetGlowEnv();
    DrawSword(vector3(5.0f, 60.0f, -7.0f));
    matrix4 M;
    qbool bVisible = FALSE;
    EXPECT_TRUE(pEnv->GetSword(M, bVisible));
    EXPECT_TRUE(bVisible);
    EXPECT_EQ(M.GetTranslation(), vector3(5.0f, 60.0f, -7.0f));
    W.m_bGlinderGlow = 0;
    pEnv->GetSword(M, bVisible);
    EXPECT_FALSE(bVisible);

    // Two targets, the second current: a light (no kind, its box top) and the player itself.
    W.m_NumTargets = 2;
    W.m_TargetGuids[0] = W.m_GlinderStaticLightGuid;
    W.m_TargetPositions[0] = vector3(1.0f, 2.0f, 3.0f);
    W.m_TargetHealth[0] = 0.25f;
    W.m_TargetGuids[1] = PLAYER_GUID;
    W.m_TargetPositions[1] = vector3(4.0f, 5.0f, 6.0f);
    W.m_TargetHealth[1] = 1.0f;
    W.m_TargetIndex = 1;
    render_target T[RENDER_MAX_TARGETS];
    s32 Current = -5;
    ASSERT_EQ(pEnv->GetTargets(T, RENDER_MAX_TARGETS, Current), 2);
    EXPECT_EQ(Current, 1);
    EXPECT_EQ(T[0].Guid, W.m_GlinderStaticLightGuid);
    EXPECT_EQ(T[0].Health, 0.25f);
    EXPECT_EQ(T[1].Position, vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(pEnv->GetTargets(T, 1, Current), 1);
    EXPECT_EQ(Current, -1) << "the current target is beyond the room given";

    s32 Type = 0, Kind = 0;
    f32 Top = 0.0f;
    pEnv->GetObjectKind(W.m_GlinderStaticLightGuid, Type, Kind, Top);
    EXPECT_EQ(Type, LIGHT_TYPE_ID);
    EXPECT_EQ(Kind, -1);
    EXPECT_EQ(Top, Light(W.m_GlinderStaticLightGuid)->GetLocalBBox().Max.y);
    W.SetCreatureType(19);
    pEnv->GetObjectKind(PLAYER_GUID, Type, Kind, Top);
    EXPECT_EQ(Type, WEMBLE_TYPE);
    EXPECT_EQ(Kind, 19);
}

TEST(PlayerGlowNoPlayer, GlowAnswersNeutrallyWithoutAPlayer)
{
    light_InstallPlayerLights();
    npclinks_InstallGlow();
    render_glow_env* pEnv = render_GetGlowEnv();
    matrix4 M;
    qbool bVisible = TRUE;
    EXPECT_FALSE(pEnv->GetSword(M, bVisible));
    EXPECT_FALSE(bVisible);
    render_target T[4];
    s32 Current = 3;
    EXPECT_EQ(pEnv->GetTargets(T, 4, Current), 0);
    EXPECT_EQ(Current, -1);
    EXPECT_FALSE(pEnv->IsCollected(nullptr));
    EXPECT_EQ(pEnv->GetBobHeight(nullptr), 0.0f);
    const wemble_light_hooks& H = wemblelight_GetHooks();
    wemble_light L;
    EXPECT_FALSE(H.Get(0, &L));
    H.Set(0, L); // nothing to change
    render_SetGlowEnv(nullptr);
    wemblelight_SetHooks(nullptr);
}
} // namespace
