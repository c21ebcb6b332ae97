// The Wilds' creature animations as the game loads them, group by group (the
// four-legged creatures', the bats', the spiders', the birds', the eels' and
// the wisp's): every clip the creatures' states play by name is found under
// that name and is that clip, each striking clip carries the pain event that
// hurts the player (its damage the pain table's row of the creature's bite),
// and the turns on the spot end at their headings.
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "level_wilds.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <vector>

namespace
{
// Whether the animation at Index has a "Pain" event of the attack "Bite"
// among its events (the event manager deals it by the creature's row).
bool wildstest_Strikes(const anim_group& G, s32 Index)
{
    const anim_info* pInfo = G.GetAnim(Index);
    for (s32 i = 0; pInfo && i < pInfo->nEvents; i++)
    {
        const anim_event* pEvent = G.GetEvent(pInfo->iEvent + i);
        if (pEvent && strcasecmp(pEvent->GetType(), "Pain") == 0 && pEvent->GetStringCount() > 0 &&
            strcasecmp(pEvent->GetString(0), "Bite") == 0)
            return true;
    }
    return false;
}
} // namespace

TEST(WildsData, EachClipPlaysUnderItsOwnNameAndTheStrikesHurt)
{
    level_wilds_sample S;
    std::string Error;
    ASSERT_TRUE(level_WildsSample(S, Error)) << Error;
    // Each creature group: the clips that strike (a bite), some
    // that hurt nobody (moves and recoveries), and whether it turns on the spot.
    const struct
    {
        const char* pGroup;
        std::vector<const char*> Strikes, Harmless;
        bool bTurns;
    } Rows[] = {
        {"WildCreature", {"attack", "claw", "bite", "jumpattack", "leapattack", "stand_attack"},
         {"run_med", "back_med", "stand_up"}, true},
        {"WildBat", {"attack"}, {"Fly", "miss_recover", "attack_recover"}, true},
        {"WildSpider", {"attack", "claw"}, {"HangingIdle", "CutWeb", "taunt"}, true},
        {"WildBird", {}, {"flyoff", "hop", "Squawk1"}, true},
        {"WildEel", {"whip", "strike"}, {"burst", "retract"}, false},
        {"WildWisp", {}, {"hover", "Fly"}, false},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pGroup);
        const std::string Name = std::string("Characters/") + R.pGroup + "Anims.charanim";
        const level_wilds_sample::file* pFile = nullptr;
        for (const level_wilds_sample::file& F : S.Files)
            if (F.Name == Name)
                pFile = &F;
        ASSERT_NE(pFile, nullptr);
        anim_group* pG = anim_LoadGroup(pFile->Bytes.data(), pFile->Bytes.size(), Name.c_str());
        ASSERT_NE(pG, nullptr);
        // Names are matched ignoring case, so two clips whose names differ only
        // in case leave the second one unplayable.
        for (s32 i = 0; pG->GetAnim(i); i++)
            for (s32 j = 0; j < i; j++)
            {
                EXPECT_NE(strcasecmp(pG->GetAnim(i)->Name, pG->GetAnim(j)->Name), 0)
                    << "\"" << pG->GetAnim(i)->Name << "\" is hidden by \"" << pG->GetAnim(j)->Name << "\"";
            }
        for (const char* pName : R.Strikes)
        {
            const s32 i = pG->FindAnimIndex(pName);
            ASSERT_GE(i, 0) << pName;
            EXPECT_STREQ(pG->GetAnim(i)->Name, pName);
            EXPECT_TRUE(wildstest_Strikes(*pG, i)) << pName << " has no bite";
        }
        for (const char* pName : R.Harmless)
        {
            const s32 i = pG->FindAnimIndex(pName);
            ASSERT_GE(i, 0) << pName;
            EXPECT_FALSE(wildstest_Strikes(*pG, i)) << pName;
        }
        // A turn names the heading it ends at (a right turn at 2 pi less its
        // angle), so facing picks the one nearest the way to turn.
        const struct
        {
            const char* pName;
            f32 Degrees;
        } Turns[] = {{"turn_left", 90}, {"turn_right", 270}, {"turn_left_180", 180}};
        for (const auto& T : Turns)
        {
            const s32 i = pG->FindAnimIndex(T.pName);
            ASSERT_EQ(i >= 0, R.bTurns) << T.pName;
            if (i >= 0)
            {
                EXPECT_NEAR(pG->GetAnim(i)->TurnHeading * 0.000095875264f * 57.29578f, T.Degrees, 0.1f) << T.pName;
            }
        }
        anim_FreeGroup(pG);
    }
}
