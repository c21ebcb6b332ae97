// The senses: sight by range, view cone, walls and an unseen player; hearing
// of a noisy player and loud hearing; the best guess and noises by team.
#include "phys_scene.h"

#include "Support/NPC/AI/SenseController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

namespace
{
// A stand-in player: a character of the player's type with a noise level and an unseen switch.
class sensetest_player : public CharacterObject
{
public:
    // Alive whatever the argument, so no result below can hinge on the target being dead.
    qbool IsAlive(qbool) override { return TRUE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return m_Noise; }
    qbool IsUnseen() override { return m_bUnseen; }
    // Hands out the object's own member, so the pointer is good only as long as the player object
    // exists.
    char_anim_player* GetAnimPlayer() override { return &m_Player; }
    f32 m_Noise = 0.0f;
    qbool m_bUnseen = FALSE;
    char_anim_player m_Player;
};
// Ties WEMBLE_TYPE to sensetest_player; the static_cast in sensetest_Player relies on CreateObject
// building this class for that type.
OBJECT_DESC(s_SenseTestPlayerDesc, WEMBLE_TYPE, "SenseTestPlayer", sensetest_player, 0x1, FALSE);

constexpr guid SENSETEST_GUID = 0x0000100700000001ull;

// Team 1 is what the tests count as an enemy of the guard; a test that changes the team has to set
// it back before its next enemy check.
sensetest_player* sensetest_Player(const vector3& At)
{
    const guid g = g_ObjMgr.CreateObject(WEMBLE_TYPE, 0);
    sensetest_player* p = static_cast<sensetest_player*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
    p->SetTeam(1);
    p->Move(At, TRUE);
    return p;
}
} // namespace

TEST(SenseController, SightByRangeConeWallsAndTheRing)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(100, 1, 100), SENSETEST_GUID);
    // Yaw 0 looks along +z and a quarter of pi turns it towards +x, so the guard at (100, 100)
    // looks straight at (900, 900).
    p->SetYaw(0.78539816f); // facing the room's far corner
    SenseController* s = p->GetSenseController();
    sensetest_player* Pl = sensetest_Player(vector3(900, 1, 900));
    // The rows bracket the limits: a target exactly at the range still counts, and the cone
    // reaches at least 45 degrees to either side but less than 70. The first distance is the root
    // of 800² + 800², about 1131, hence seen with a range of 2000 and not with 1000.
    struct row
    {
        const char* pWhat;
        vector3 At;
        f32 Range;
        bool bSeen;
    } Rows[] = {
        {"ahead, 1131 away", vector3(900, 1, 900), 2000.0f, true},
        {"out of a 1000 range", vector3(900, 1, 900), 1000.0f, false},
        {"exactly at the range", vector3(100, 1, 900), 800.0f, true},
        {"45 degrees aside", vector3(900, 1, 100), 2000.0f, true},
        {"behind", vector3(50, 1, 60), 2000.0f, false},
        {"70 degrees aside", vector3(100.0f + 600.0f * std::sin(0.78539816f + 1.2217305f), 1.0f,
                                     100.0f + 600.0f * std::cos(0.78539816f + 1.2217305f)),
         2000.0f, false},
    };
    for (const row& R : Rows)
    {
        Pl->Move(R.At, FALSE);
        s->SetSightRange(R.Range);
        // The second argument limits sight to enemies, the third asks for the line-of-sight test.
        EXPECT_EQ(s->CanSee(Pl->GetGuid(), TRUE, TRUE) != 0, R.bSeen) << R.pWhat;
    }
    // Back to the first row's visible setup, as the last row left the player outside the cone;
    // each refusal below then has a single cause.
    s->SetSightRange(2000.0f);
    Pl->Move(vector3(900, 1, 900), FALSE);
    // The ring: an unseen player is not seen.
    Pl->m_bUnseen = TRUE;
    EXPECT_FALSE(s->CanSee(Pl->GetGuid(), TRUE, TRUE));
    Pl->m_bUnseen = FALSE;
    // Blind, or a friend when only enemies count.
    s->SetBlind(TRUE);
    EXPECT_FALSE(s->CanSee(Pl->GetGuid(), TRUE, TRUE));
    s->SetBlind(FALSE);
    Pl->SetTeam(p->GetTeam());
    EXPECT_FALSE(s->CanSee(Pl->GetGuid(), TRUE, TRUE));
    EXPECT_TRUE(s->CanSee(Pl->GetGuid(), FALSE, TRUE));
    // An enemy again, so that only the wall can hide him.
    Pl->SetTeam(1);
    // A wall between them.
    std::vector<float> Wall;
    // The wall stands on x + z = 1000, so the sight line from (100, 100) to (900, 900) meets it at
    // (500, 500). The second quad is the far side, 20 further along both axes and facing the
    // player.
    chartest_Quad(Wall, {300, 0, 700}, {300, 300, 700}, {700, 300, 300}, {700, 0, 300}, {-1, 0, -1});
    chartest_Quad(Wall, {320, 0, 720}, {320, 300, 720}, {720, 300, 320}, {720, 0, 320}, {1, 0, 1});
    S.Add(Wall, vector3(0, 0, 0));
    EXPECT_FALSE(s->CanSee(Pl->GetGuid(), TRUE, TRUE)) << "not through a wall";
    EXPECT_TRUE(s->CanSee(Pl->GetGuid(), TRUE, FALSE)) << "without the line-of-sight test";
}

TEST(SenseController, HearingAndLoudHearing)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(100, 1, 100), SENSETEST_GUID);
    SenseController* s = p->GetSenseController();
    sensetest_player* Pl = sensetest_Player(vector3(100, 1, 100));
    // Noise must exceed a level between 0.4 and 0.6 for both kinds of hearing. Plain hearing ends
    // between 2900 and 3100, loud hearing between 4900 and 5100, so 0.6 at 3100 is heard only as
    // loud.
    struct row
    {
        f32 Distance, Noise;
        bool bHear, bHearLoud;
    } Rows[] = {
        {2900.0f, 0.6f, true, true}, {2900.0f, 0.4f, false, false}, {3100.0f, 0.6f, false, true},
        {4900.0f, 0.9f, false, true}, {5100.0f, 0.9f, false, false},
    };
    for (const row& R : Rows)
    {
        Pl->Move(vector3(100, 1, 100 + R.Distance), FALSE);
        Pl->m_Noise = R.Noise;
        EXPECT_EQ(s->CanHear(Pl->GetGuid(), TRUE) != 0, R.bHear) << R.Distance << " " << R.Noise;
        EXPECT_EQ(s->CanHearLoud(Pl->GetGuid(), TRUE) != 0, R.bHearLoud) << R.Distance << " " << R.Noise;
    }
    // Senses switched off: nothing.
    Pl->Move(vector3(100, 1, 600), FALSE);
    // 500 away at noise 1 is nearer and louder than the first row, which was heard, so the silence
    // comes from the switch.
    Pl->m_Noise = 1.0f;
    p->EnableSenses(FALSE);
    EXPECT_FALSE(s->CanHear(Pl->GetGuid(), TRUE));
    EXPECT_FALSE(s->CanSee(Pl->GetGuid(), TRUE, TRUE));
}

TEST(SenseController, NoisesMoveTheBestGuessOnlyFromOtherTeams)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(100, 1, 100), SENSETEST_GUID);
    SenseController* s = p->GetSenseController();
    sensetest_player* Pl = sensetest_Player(vector3(400, 1, 400));
    struct row
    {
        s32 Team;
        bool bMoves;
    } Rows[] = {{1, true}, {0, false}};
    for (const row& R : Rows)
    {
        // Clearing puts the time since sensing back to a non-zero value; without it the 0 left by
        // the first row would make the second look heard.
        s->SetProperty("Senses Tweaks\\ClearSenses", prop_query());
        Pl->SetTeam(R.Team);
        s->OnNoise(Pl->GetGuid(), vector3(400, 1, 400), 1.0f);
        EXPECT_EQ(s->GetTimeSinceSensed() == 0.0f, R.bMoves) << "team " << R.Team;
    }
    // Checked after the second row, so the position from the first row's noise has to outlast the
    // clearing in between.
    EXPECT_EQ(s->GetBestGuessPosition(), vector3(400, 1, 400));
    // A noise beyond hearing is not heard.
    s->SetProperty("Senses Tweaks\\ClearSenses", prop_query());
    Pl->SetTeam(1);
    // The player still stands at (400, 1, 400), well within hearing; it is the noise's own
    // position, 3500 away, that puts it out of reach.
    s->OnNoise(Pl->GetGuid(), vector3(100, 1, 100 + 3500), 1.0f);
    // 100 is the value the clearing leaves; a noise that was heard would have set it to 0.
    EXPECT_EQ(s->GetTimeSinceSensed(), 100.0f);
}
