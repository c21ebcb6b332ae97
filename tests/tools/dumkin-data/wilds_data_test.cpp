// The Wilds' creature animations as the game loads them: every clip the
// creatures' states play by name is found under that name and is that clip,
// and each striking clip carries the pain event that hurts the player (its
// damage the pain table's row of the creature's bite).
#include "Support/Animation/AnimEvent.h"
#include "Support/Animation/AnimGroup.h"
#include "level_wilds.h"

#include <gtest/gtest.h>
#include <strings.h>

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
    const level_wilds_sample::file* pFile = nullptr;
    for (const level_wilds_sample::file& F : S.Files)
        if (F.Name == "Characters/WildCreatureAnims.charanim")
            pFile = &F;
    ASSERT_NE(pFile, nullptr);
    anim_group* pG = anim_LoadGroup(pFile->Bytes.data(), pFile->Bytes.size(), "WildCreatureAnims.charanim");
    ASSERT_NE(pG, nullptr);

    // Names are matched ignoring case, so two clips whose names differ only
    // in case leave the second one unplayable.
    for (s32 i = 0; pG->GetAnim(i); i++)
        for (s32 j = 0; j < i; j++)
        {
            EXPECT_NE(strcasecmp(pG->GetAnim(i)->Name, pG->GetAnim(j)->Name), 0)
                << "\"" << pG->GetAnim(i)->Name << "\" is hidden by \"" << pG->GetAnim(j)->Name << "\"";
        }
    // The bat's, spider's and leaper's "attack", the badger's claw, bite and
    // jump attack, the leaper's leap attack and the eel's whip and strike.
    for (const char* pName : {"attack", "claw", "bite", "jumpattack", "leapattack", "whip", "strike"})
    {
        const s32 i = pG->FindAnimIndex(pName);
        ASSERT_GE(i, 0) << pName;
        EXPECT_STREQ(pG->GetAnim(i)->Name, pName);
        EXPECT_TRUE(wildstest_Strikes(*pG, i)) << pName << " has no bite";
    }
    // A move or a recovery hurts nobody.
    for (const char* pName : {"Fly", "run_med", "back_med", "miss_recover", "attack_recover", "burst"})
    {
        const s32 i = pG->FindAnimIndex(pName);
        ASSERT_GE(i, 0) << pName;
        EXPECT_FALSE(wildstest_Strikes(*pG, i)) << pName;
    }
    anim_FreeGroup(pG);
}
