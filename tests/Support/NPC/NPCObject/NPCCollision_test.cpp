// The shapes an NPC offers to other objects' collision queries (spheres on
// its bones, its box), who never sees them, and the bone matrices
// it draws with (scaled about bone 0 for smooth geometry).
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/phys_scene.h"

namespace
{
constexpr guid COLLTEST_GUID = 0x0000100800000001ull;
constexpr guid COLLTEST_OTHER = 0x0000100800000099ull;
} // namespace

TEST(NPCCollision, QueriesSeeTheNpcOnlyWhileAliveDrawnAndNotAskedByThePlayer)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), COLLTEST_GUID);
    ASSERT_NE(p, nullptr);
    const f32 Chest = 1.0f + 0.6f * p->GetCollisionHeight();
    const vector3 From(300, Chest, 500), To(700, Chest, 500);
    // Runs one query of a kind from a mover against the NPC alone; returns the hits.
    auto Query = [&](s32 Kind, guid Mover) {
        switch (Kind)
        {
        case COLLISION_KIND_CYLINDER:
        {
            const vector3 a(300, 1, 500), b(700, 1, 500);
            g_CollisionMgr.CylinderSetup(Mover, &a, &b, 50.0f, 10.0f, 0xFFFFFFFFu);
            break;
        }
        case COLLISION_KIND_SPHERE: g_CollisionMgr.SphereSetup(Mover, &From, &To, 5.0f, 0xFFFFFFFFu); break;
        case COLLISION_KIND_RAY: g_CollisionMgr.RaySetup(Mover, &From, &To, 0xFFFFFFFFu); break;
        default: g_CollisionMgr.LOSSetup(Mover, &From, &To, 0xFFFFFFFFu); break;
        }
        g_CollisionMgr.SetMaxCollisions(8);
        g_CollisionMgr.CheckCollisions(p->GetGuid());
        return g_CollisionMgr.GetNumCollisions();
    };
    // The cylinder comes as a row of spheres, which a cylinder query does not record.
    EXPECT_EQ(Query(COLLISION_KIND_CYLINDER, COLLTEST_OTHER), 0);
    for (s32 Kind : {COLLISION_KIND_SPHERE, COLLISION_KIND_RAY, COLLISION_KIND_LOS})
    {
        SCOPED_TRACE(Kind);
        ASSERT_GT(Query(Kind, COLLTEST_OTHER), 0);
        EXPECT_EQ(g_CollisionMgr.GetRecord(0).Guid, p->GetGuid());
        // The first hit lies on the near side of the NPC's shape.
        EXPECT_LT(g_CollisionMgr.GetRecord(0).Point.x, 500.0f);
        EXPECT_GT(g_CollisionMgr.GetRecord(0).Point.x, 500.0f - 60.0f);
        EXPECT_EQ(Query(Kind, PLAYER_GUID), 0) << "the player's own queries never meet NPC shapes";
    }
    // Not drawn, or dead: no shapes at all.
    p->EnableRender(FALSE);
    EXPECT_EQ(Query(COLLISION_KIND_RAY, COLLTEST_OTHER), 0);
    p->EnableRender(TRUE);
    p->ModifyHealth(-p->GetHealth());
    ASSERT_LE(p->GetHealth(), 0.0f);
    EXPECT_EQ(Query(COLLISION_KIND_RAY, COLLTEST_OTHER), 0);
}

TEST(NPCCollision, BoneMatricesAreScaledAboutBoneZeroOnlyWhenTheScaleIsNotAboutOne)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), COLLTEST_GUID);
    ASSERT_NE(p, nullptr);
    PhysController* c = p->GetPhysController();
    char_anim_player* pPlayer = c->GetAnimPlayer();
    struct row
    {
        f32 Scale;
        qbool bFlag;
        bool bScaled;
    } Rows[] = {{1.0005f, TRUE, false}, {1.2f, TRUE, true}, {1.2f, FALSE, false}, {0.5f, TRUE, true}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(testing::Message() << R.Scale << " flag " << R.bFlag);
        pPlayer->m_Scale = R.Scale;
        pPlayer->SetDirty();
        const matrix4* pM = nullptr;
        s32 n = 0;
        c->BuildMatrices(&pM, &n, R.bFlag);
        ASSERT_NE(pM, nullptr);
        ASSERT_EQ(n, pPlayer->GetAnimGroup()->m_nBones);
        ASSERT_GT(n, 2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pM) % 16, 0u);
        const matrix4* pL2W = pPlayer->GetL2W();
        const vector3 Pivot = pPlayer->GetBonePos(0);
        const f32 k = R.bScaled ? R.Scale : 1.0f;
        for (s32 i = 0; i < n; i++)
        {
            const vector3 Want = Pivot + (pL2W[i].GetTranslation() - Pivot) * k;
            EXPECT_LT((pM[i].GetTranslation() - Want).Length(), 0.01f) << "bone " << i;
            EXPECT_NEAR(pM[i].GetScale().x, pL2W[i].GetScale().x * k, 0.001f) << "bone " << i;
        }
    }
    // Without a loaded group nothing is given.
    NPCObject* q = S.Scene.MakeNPC(COLLTEST_GUID + 1);
    ASSERT_NE(q, nullptr);
    const matrix4* pM = reinterpret_cast<const matrix4*>(1);
    s32 n = 7;
    q->GetPhysController()->BuildMatrices(&pM, &n, TRUE);
    EXPECT_EQ(pM, nullptr);
    EXPECT_EQ(n, 0);
}
