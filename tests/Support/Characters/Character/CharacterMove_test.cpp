// Character movement in the collision test room: tiny moves, steps, inside
// corners, steep ramps, the ground search, personal space; and the character
// tables (creature types, categories, teams, pain types, lip-sync frames).
#include "Support/Characters/Character/PainInfo.h"
#include "character_scene.h"
#include "test_support.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cmath>

#include <gtest/gtest.h>

// Level geometry answers the ground and move masks (bit 0) and is gathered by the cache.
OBJECT_DESC(s_CharTestGeomDesc, CMSCENE_TYPE, "CharTestGeom", cmscene_geom, CMSCENE_ATTR | 0x1, FALSE);
OBJECT_DESC(s_CharTestNpcDesc, NPC_TYPE_ID, "NPC", chartest_npc, 0x1, FALSE);

namespace
{
// Gives each test a freshly started scene. Tests that loop over rows call Stop and Start
// themselves, so that geometry and characters of one row do not stand in the way of the next.
class character_move_test : public ::testing::Test
{
protected:
    void SetUp() override { m_Scene.Start(); }
    void TearDown() override { m_Scene.Stop(); }

    // Moves the character by D in Steps equal parts, as frames would.
    vector3 Walk(chartest_npc* p, const vector3& D, s32 Steps, f32 SlopeLimit = -1.0f, qbool bStepOver = TRUE)
    {
        vector3 Pos = p->GetPosition();
        for (s32 i = 0; i < Steps; i++)
        {
            // HandleMove changes Pos in place to where the character may go, and Move then hands
            // that position to the character before the next part. A walk of (200, 0, 0) in 20
            // steps is thus 20 moves of 10 units, each starting where the last one ended.
            p->HandleMove(Pos, D * (1.0f / static_cast<f32>(Steps)), 0.0f, SlopeLimit, 0, FALSE, bStepOver);
            p->Move(Pos, FALSE);
        }
        return Pos;
    }

    chartest_scene m_Scene;
};

TEST_F(character_move_test, TinyDisplacementMovesNothing)
{
    chartest_npc* p = m_Scene.AddCharacter(vector3(500, 1, 500));
    vector3 Pos = p->GetPosition();
    // A displacement of 0.005 is small enough to be dropped entirely. The comparison below is
    // exact, and no hit object may be recorded either.
    p->HandleMove(Pos, vector3(0.005f, 0, 0), 0.0f, -1.0f, 0, FALSE, TRUE);
    EXPECT_EQ(Pos, vector3(500, 1, 500));
    EXPECT_EQ(p->GetLastHitGuid(), 0u);

    // In the open a move goes all the way.
    p->HandleMove(Pos, vector3(50, 0, 0), 0.0f, -1.0f, 0, FALSE, TRUE);
    EXPECT_NEAR(Pos.x, 550.0f, 1e-3f);
}

TEST_F(character_move_test, LowStepIsClimbedHighStepStops)
{
    struct row
    {
        f32 Height;
        // The highest step that can be climbed lies between 20 and 30 units.
        bool bClimbed;
    } Rows[] = {{20.0f, true}, {30.0f, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Height);
        // SetUp has already started a scene, so it is stopped first; this also clears away the
        // previous row's box.
        m_Scene.Stop();
        m_Scene.Start();
        m_Scene.Add(chartest_Box(vector3(300, 0, 750), vector3(500, R.Height, 1000)), vector3(0, 0, 0));
        chartest_npc* p = m_Scene.AddCharacter(vector3(200, 1, 875));
        vector3 Pos = Walk(p, vector3(200, 0, 0), 20);
        if (R.bClimbed)
        {
            // The box begins at x = 300 and an unhindered walk would end at 400, so passing 330
            // shows that the character got onto the step and did not just touch its edge.
            EXPECT_GT(Pos.x, 330.0f);
            // The walk starts at y = 1 over a floor at 0, and the same one unit of clearance is
            // expected on top: y = 21 for the step of 20.
            EXPECT_NEAR(Pos.y, R.Height + 1.0f, 0.5f) << "ends standing on the step";
        }
        else
        {
            // The character's position is its centre line, which stays 25 units away from a face,
            // hence 275.
            EXPECT_NEAR(Pos.x, 300.0f - 25.0f, 1.5f) << "stops at the face";
            EXPECT_NEAR(Pos.y, 1.0f, 1e-3f);
        }
    }
}

TEST_F(character_move_test, InsideCornerStopsHorizontally)
{
    chartest_npc* p = m_Scene.AddCharacter(vector3(120, 1, 100));
    // Without walls the walk would end at (-180, 1, -100). It has to stop 25 units from both
    // walls, and the height check catches a corner that squeezes the character up or down.
    vector3 Pos = Walk(p, vector3(-300, 0, -200), 30, -1.0f, FALSE);
    EXPECT_NEAR(Pos.x, 25.0f, 1.5f);
    EXPECT_NEAR(Pos.z, 25.0f, 1.5f);
    EXPECT_NEAR(Pos.y, 1.0f, 1e-3f);

    // Pushing on into the corner changes nothing.
    vector3 Again = Pos;
    p->HandleMove(Again, vector3(-50, 0, -50), 0.0f, -1.0f, 0, FALSE, FALSE);
    EXPECT_NEAR(Again.x, Pos.x, 0.25f);
    EXPECT_NEAR(Again.z, Pos.z, 0.25f);
}

// The character's geometry filter: geometry that does not collide with NPCs is
// walked through by an NPC (filter 1), and only while the ground filter is on.
TEST_F(character_move_test, GeometryOutsideTheCharactersClassIsWalkedThrough)
{
    struct row
    {
        const char* pName;
        bool bCollidesWithNpcs;
        bool bFilterOn;
        bool bPasses;
    } Rows[] = {{"a wall for everyone", true, true, false},
                {"a wall for the player only", false, true, true},
                {"the filter switched off", false, false, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        m_Scene.Stop();
        m_Scene.Start();
        m_Scene.m_Meshes.push_back(cmscene_Mesh(chartest_Box(vector3(0, 0, 0), vector3(40, 200, 400))));
        // Placement hands over a raw pointer to the mesh, while m_Meshes keeps the owning one. The
        // wall spans x 300 to 340 and z 700 to 1100, so a character walking at z = 900 meets it
        // well away from its ends.
        const guid Wall = cmscene_Place(m_Scene.m_Meshes.back().get(), vector3(300, 0, 700));
        g_ObjMgr.LockObjectEvenIfDeactivated(Wall)->SetCollidesWithNPCs(R.bCollidesWithNpcs ? TRUE : FALSE);
        g_CharacterGroundFilter = R.bFilterOn ? TRUE : FALSE;
        chartest_npc* p = m_Scene.AddCharacter(vector3(200, 1, 900));
        const vector3 Pos = Walk(p, vector3(200, 0, 0), 20, -1.0f, FALSE);
        // The filter is a global that outlives the scene, so it is switched back on before the
        // results are checked and before another row or test runs.
        g_CharacterGroundFilter = TRUE;
        if (R.bPasses)
            EXPECT_NEAR(Pos.x, 400.0f, 1.0f);
        else
            EXPECT_NEAR(Pos.x, 300.0f - 25.0f, 1.5f) << "stops at the face";
    }
}

TEST_F(character_move_test, SteepRampIsNeverClimbedButSlidDown)
{
    // 60 degrees: rise 300 over a run of 173.2; normal y = 0.5.
    const f32 Run = 300.0f / std::sqrt(3.0f);
    m_Scene.Add(chartest_Slope(600, Run, 300, 750, 1000), vector3(0, 0, 0));
    chartest_npc* p = m_Scene.AddCharacter(vector3(520, 1, 875));
    // The slope limit is compared with the normal's y: 0.7071 is the cosine of 45 degrees, and the
    // ramp's 0.5 lies below it, which makes the ramp too steep to walk on. The z part of 60 gives
    // the motion a share along the ramp's foot.
    vector3 Pos = Walk(p, vector3(200, 0, 60), 20, 0.7071068f, FALSE);
    EXPECT_LT(Pos.y, 1.5f) << "never climbs";
    EXPECT_LT(Pos.x, 600.0f);
    // Unhindered, z would go from 875 to 935. Getting past 915 means that at least 40 of the 60
    // units survive the contact.
    EXPECT_GT(Pos.z, 915.0f) << "keeps a part of the motion along the slope";
    // The flags describe the latest HandleMove, so this has to be read before the next move.
    EXPECT_EQ(p->GetMoveFlags() & CHARACTER_MOVE_BLOCKED, 0u) << "still sliding along";

    // Straight into it: nothing is left, the move is blocked.
    vector3 Into = p->GetPosition();
    p->HandleMove(Into, vector3(10, 0, 0), 0.0f, 0.7071068f, 0, FALSE, FALSE);
    EXPECT_NE(p->GetMoveFlags() & CHARACTER_MOVE_BLOCKED, 0u);
    EXPECT_NEAR(Into.x, Pos.x, 0.05f);

    // Falling onto the slope slides down it.
    const f32 xOn = 700.0f, yOn = (xOn - 600.0f) * std::sqrt(3.0f);
    chartest_npc* q = m_Scene.AddCharacter(vector3(xOn, yOn + 1.0f, 875));
    vector3 Down = q->GetPosition();
    q->HandleMove(Down, vector3(0, -100, 0), 0.0f, 0.7071068f, 0, FALSE, FALSE);
    // A straight fall has no x motion of its own, so a shift towards smaller x can come only from
    // being deflected by the slope.
    EXPECT_LT(Down.x, xOn - 5.0f) << "slid towards the foot";
    EXPECT_LT(Down.y, yOn - 10.0f);

    // Damping 1 stops at the first contact.
    vector3 Stop = q->GetPosition();
    q->HandleMove(Stop, vector3(0, -100, 0), 1.0f, 0.7071068f, 0, FALSE, FALSE);
    EXPECT_NEAR(Stop.x, xOn, 1e-3f);
}

TEST_F(character_move_test, FindGroundOverFloorAndHole)
{
    chartest_npc* p = m_Scene.AddCharacter(vector3(500, 30, 500));
    vector3 Q;
    plane Plane;
    ASSERT_TRUE(p->FindGround(vector3(500, 30, 500), FALSE, &Q, &Plane));
    EXPECT_NEAR(Q.y, 0.1f, 0.02f) << "a tenth of a unit above the floor";
    EXPECT_NEAR(Plane.Normal.y, 1.0f, 1e-4f);
    EXPECT_NE(p->GetGroundGuid(), 0u);

    // Outside the room there is nothing below.
    EXPECT_FALSE(p->FindGround(vector3(3000, 100, 3000), FALSE, &Q, &Plane));
    EXPECT_EQ(Q, vector3(3000, 50, 3000));
    EXPECT_EQ(Plane.Normal, vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(Plane.D, -50.0f);
    EXPECT_EQ(p->GetGroundGuid(), 0u);
    EXPECT_EQ(p->m_GroundSurface, CHARACTER_NO_SURFACE);
}

TEST_F(character_move_test, PersonalSpacesPushApart)
{
    struct row
    {
        f32 Apart, Expected;
    } Rows[] = {{50.0f, 70.0f}, {80.0f, 80.0f}};
    // The two spaces are 30 and 40 units wide, so 70 is the least distance allowed. At 50 apart
    // the first character is moved back by 20, from x = 500 to 480; at 80 nothing happens and no
    // neighbour is recorded.
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Apart);
        m_Scene.Stop();
        m_Scene.Start();
        chartest_npc* a = m_Scene.AddCharacter(vector3(500, 1, 500), 30.0f);
        chartest_npc* b = m_Scene.AddCharacter(vector3(500 + R.Apart, 1, 500), 40.0f);
        vector3 Pos = a->GetPosition();
        a->SolvePersonalSpace(Pos);
        // The push is applied to Pos alone, so the distance is measured from Pos and not from the
        // position stored in the character.
        EXPECT_NEAR(b->GetPosition().x - Pos.x, R.Expected, 0.01f);
        EXPECT_EQ(a->GetPersonalSpaceGuid(), R.Apart < 70.0f ? b->GetGuid() : 0u);
    }

    // A dead neighbour pushes nobody.
    m_Scene.Stop();
    m_Scene.Start();
    chartest_npc* a = m_Scene.AddCharacter(vector3(500, 1, 500), 30.0f);
    chartest_npc* b = m_Scene.AddCharacter(vector3(550, 1, 500), 40.0f);
    // The distance is again 50, which pushed in the first row, so the cleared flag is what makes
    // the difference here.
    b->m_bAlive = FALSE;
    vector3 Pos = a->GetPosition();
    a->SolvePersonalSpace(Pos);
    EXPECT_EQ(Pos.x, 500.0f);
}

// The movement routines and the logic step open the profiling scopes the
// profiler's reports know them by: a climb over a low step beside a neighbour
// (the move, its step-over and the push apart), a ground search, a step.
TEST_F(character_move_test, RoutinesOpenTheirProfilingScopes)
{
    m_Scene.Add(chartest_Box(vector3(300, 0, 750), vector3(500, 20.0f, 1000)), vector3(0, 0, 0));
    chartest_npc* p = m_Scene.AddCharacter(vector3(200, 1, 875));
    m_Scene.AddCharacter(vector3(200, 1, 930), 40.0f);
    // Has to exist before the routines run in order to record the scopes they open.
    dumkin_test::profiler_recording Profiler;
    vector3 Pos = p->GetPosition();
    for (s32 i = 0; i < 20; i++)
    {
        p->HandleMove(Pos, vector3(10, 0, 0), 0.0f, -1.0f, 0, TRUE, TRUE);
        p->Move(Pos, FALSE);
    }
    // If the step had not been climbed, a missing step-over scope below would say nothing about
    // the profiling, so the test ends here in that case.
    ASSERT_GT(Pos.x, 330.0f) << "the step was climbed";
    vector3 Q;
    plane Plane;
    p->FindGround(Pos, FALSE, &Q, &Plane);
    // The qualified name switches off virtual dispatch, so the base class step runs even if the
    // test character overrides it.
    p->CharacterObject::OnAdvanceLogic(1.0f / 30.0f);
    for (const char* pName : {"Character::HandleMove", "Character::HandleMoveStepOver",
                              "CharacterObject::SolvePersonalSpace", "Character::FindGround",
                              "CharacterObject::OnAdvanceLogic"})
        EXPECT_TRUE(Profiler.Saw(pName)) << pName;
}

TEST(character_tables, CreatureTypesCategoriesAndTeams)
{
    chartest_npc c;
    ASSERT_TRUE(c.SetCreatureType(19));
    EXPECT_EQ(c.GetCreatureCategory(), 19);
    // Besides -1 and 103, which lie outside the table, some numbers inside it are refused as well.
    // A refused call returns false and leaves both the previous type and its category in place.
    for (s32 Marker : {16, 52, 66, 79, 92, 101, -1, 103})
    {
        EXPECT_FALSE(c.SetCreatureType(Marker)) << Marker;
        EXPECT_EQ(c.GetCreatureType(), 19);
        EXPECT_EQ(c.GetCreatureCategory(), 19);
    }
    ASSERT_TRUE(c.SetCreatureType(39));
    // Category 0 is a valid result for an accepted type, so it must not be read as a sign of
    // failure.
    EXPECT_EQ(c.GetCreatureCategory(), 0);
    struct row
    {
        s32 Type, Category;
    } Rows[] = {{22, 1}, {35, 2}, {61, 4}, {70, 16}, {58, 18}, {71, 20}, {74, 21}, {68, 22}, {100, 7}};
    for (const row& R : Rows)
        EXPECT_EQ(GetCreatureCategoryOf(R.Type), R.Category) << R.Type;

    EXPECT_EQ(GetCreatureTypeIndex("PoisonousSpider"), 42);
    // Two names share one index, so turning a name into an index and back need not return the same
    // name.
    EXPECT_EQ(GetCreatureTypeIndex("GreenSpider"), 42);
    EXPECT_EQ(GetCreatureTypeIndex("Bridge"), 102);
    // An unknown or empty name gives 0 and not -1, so a caller cannot tell a misspelt name from
    // type 0 by the index alone.
    EXPECT_EQ(GetCreatureTypeIndex(""), 0);
    EXPECT_EQ(GetCreatureTypeIndex("bridge"), 0) << "exact comparison";
    EXPECT_STREQ(GetCreatureTypeName(1), "Wemble");

    chartest_npc a, b, d;
    a.SetTeam(3);
    b.SetTeam(3);
    EXPECT_FALSE(a.IsEnemy(&b));
    // No team has been set on d yet, and that makes it nobody's enemy. Only after it gets a team
    // different from a's does the same question return true.
    EXPECT_FALSE(a.IsEnemy(&d));
    EXPECT_FALSE(a.IsEnemy(nullptr));
    d.SetTeam(4);
    EXPECT_TRUE(a.IsEnemy(&d));
}

TEST(character_tables, PainTypesAndRecord)
{
    EXPECT_EQ(GetPainTypeIndex("Freeze"), 18);
    // Names are compared with regard to case here too, and a miss gives index 0.
    EXPECT_EQ(GetPainTypeIndex("freeze"), 0);
    EXPECT_STREQ(GetPainTypeName(1), "Glinder");
    EXPECT_STREQ(GetPainTypeName(2), "Stick");
    EXPECT_STREQ(GetPainTypeName(4), "GlinderCharged");
    // An index just past "Freeze" at 18, or a negative one, gives a printable name instead of
    // null.
    EXPECT_STREQ(GetPainTypeName(19), "Unknown");
    EXPECT_STREQ(GetPainTypeName(-1), "Unknown");
    PainInfo P;
    EXPECT_FLOAT_EQ(P.m_DamageFactor, 1.0f);
    EXPECT_FLOAT_EQ(P.m_BlockFactor, 1.0f);
    PainInfo Q(7, 1, 2, 3, 50, 10, 5, 3);
    // The second to fourth constructor arguments form the position.
    EXPECT_EQ(Q.m_Position, vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(Q.GetFinalDamage(), 10.0f);
    EXPECT_EQ(Q.m_BlockResult, 0);
}

TEST(character_tables, LipSyncFrame)
{
    // The modulus is one less than the frame count given as second argument: 12 frames give 11,
    // and 18 - 11 = 7. A count of 1 would make the modulus zero, which is why the last case has to
    // return 0 without dividing.
    EXPECT_FLOAT_EQ(CharacterObject::LipSyncFrame(1.5f, 12), 7.0f); // 18 modulo 11
    EXPECT_FLOAT_EQ(CharacterObject::LipSyncFrame(0.0f, 12), 0.0f);
    EXPECT_FLOAT_EQ(CharacterObject::LipSyncFrame(1.0f, 1), 0.0f) << "no frames to step through";
}

TEST(character_tables, SharedListsLiveWithTheCharacters)
{
    {
        // The inner block ends this character's life before the final check. The exact counts hold
        // only if earlier tests in the same process have left no character alive.
        chartest_npc c;
        const std::vector<s32>& Types = CharacterObject::GetCharacterTypeList();
        ASSERT_EQ(Types.size(), 2u);
        EXPECT_EQ(Types[0], 28);
        EXPECT_EQ(Types[1], 18);
        EXPECT_EQ(CharacterObject::GetLiveCount(), 1);
        EXPECT_TRUE(c.GetAnimNameList().empty());
        // A countdown of 1 is used up by the first call, which reports true; the second finds
        // nothing left to invalidate.
        c.SetPolyCacheCountdown(1);
        EXPECT_TRUE(c.InvalidatePolyCache());
        EXPECT_FALSE(c.InvalidatePolyCache());
    }
    EXPECT_EQ(CharacterObject::GetLiveCount(), 0);
}
} // namespace
