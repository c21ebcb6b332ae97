// The per-creature animation sets: random variants, mode rules, transitions,
// the animation-list reader and the registry.
#include "npc_scene.h"

#include "q_random.h"

#include <cstring>

namespace
{
// Checks how animation records are stored, looked up, linked by transitions, read from text and
// found by creature type. Most tests build a set by hand through a helper that fills a heap
// record, adds it and returns the pointer, so that results can be compared by identity; the reader
// test fills its set from generated text tables instead. The order of adding matters throughout,
// since it fixes the record indices and which of several matches wins. The registry is shared by
// the whole process, so its test clears it at both ends.
NPCAnimInfo* animtest_Add(NPCAnimSet& Set, const char* pName, s32 Type, s32 Mode = 0, s32 Flags = 0)
{
    NPCAnimInfo* p = new NPCAnimInfo;
    p->SetName(pName);
    p->m_AnimType = Type;
    p->m_AnimMode = Mode;
    p->m_Flags = Flags;
    Set.AddAnim(p);
    return p;
}

// Turns a null result into "(none)", so that a missing record can stand in the string tables like
// any other answer.
const char* animtest_Name(const NPCAnimInfo* p) { return p ? p->m_Name : "(none)"; }
} // namespace

TEST(NPCAnimSet, ThreeIdleVariantsArePickedInTheOnePassShares)
{
    NPCAnimSet Set;
    NPCAnimInfo* pA = animtest_Add(Set, "IdleA", NPCANIM_IDLE);
    NPCAnimInfo* pB = animtest_Add(Set, "IdleB", NPCANIM_IDLE);
    NPCAnimInfo* pC = animtest_Add(Set, "IdleC", NPCANIM_IDLE);
    animtest_Add(Set, "Walk", NPCANIM_WALK);
    q_srand(1234);
    // With 200000 draws the standard deviation of a share is about 0.1 percentage points, so the
    // 0.6 allowed below is wide for chance but still tells 33.5 from a clearly wrong share.
    const s32 Draws = 200000;
    s32 Count[3] = {};
    for (s32 i = 0; i < Draws; i++)
    {
        const NPCAnimInfo* p = Set.PickRandomAnim(NPCANIM_IDLE, 0);
        // A pick that is none of the three adds 0 to slot 0, so the sum checked at the end would
        // fall short of Draws.
        Count[p == pA ? 0 : p == pB ? 1 : p == pC ? 2 : 0] += (p == pA || p == pB || p == pC) ? 1 : 0;
    }
    // First kept with 1/2 * 67/100, second 1/2 * 67/100, third 33/100.
    EXPECT_NEAR(Count[0] * 100.0 / Draws, 33.5, 0.6);
    // The third variant replaces the kept one in 33 of 100 draws; the other 67 are split evenly
    // between the first two, 33.5 each.
    EXPECT_NEAR(Count[1] * 100.0 / Draws, 33.5, 0.6);
    EXPECT_NEAR(Count[2] * 100.0 / Draws, 33.0, 0.6);
    EXPECT_EQ(Count[0] + Count[1] + Count[2], Draws);
}

TEST(NPCAnimSet, ModeRules)
{
    NPCAnimSet Set;
    animtest_Add(Set, "Walk0", NPCANIM_WALK, 0);
    animtest_Add(Set, "Walk2", NPCANIM_WALK, 2);
    animtest_Add(Set, "Run2", NPCANIM_RUN, 2);
    animtest_Add(Set, "RunAny2", NPCANIM_RUN, 2, NPCANIM_FLAG_ANY_MODE);
    animtest_Add(Set, "Jump1", NPCANIM_JUMP, 1);
    animtest_Add(Set, "Jump2Any", NPCANIM_JUMP, 2, NPCANIM_FLAG_ANY_MODE);
    struct row
    {
        const char* pName;
        s32 Type, Mode;
        const char* pFirst;  // FindAnimByType
        const char* pRandom; // PickRandomAnim (single candidates only)
    };
    // The two lookups differ only for RUN in mode 0: FindAnimByType finds nothing although RunAny2
    // carries the any-mode flag, while PickRandomAnim accepts it. For mode 1 both accept it.
    const row Rows[] = {
        {"exact mode 2", NPCANIM_WALK, 2, "Walk2", "Walk2"},
        {"mode 3 falls back to mode 0", NPCANIM_WALK, 3, "Walk0", "Walk0"},
        {"mode 0 ignores a mode-2 record without the flag", NPCANIM_RUN, 0, "(none)", "RunAny2"},
        {"mode 1 takes the any-mode record", NPCANIM_RUN, 1, "RunAny2", "RunAny2"},
        {"exact match beats the any-mode record", NPCANIM_JUMP, 1, "Jump1", "Jump1"},
        {"no record of the type", NPCANIM_SWING, 0, "(none)", "(none)"},
    };
    q_srand(7);
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_STREQ(animtest_Name(Set.FindAnimByType(R.Type, R.Mode)), R.pFirst);
        EXPECT_STREQ(animtest_Name(Set.PickRandomAnim(R.Type, R.Mode)), R.pRandom);
    }
    // Any mode: every record of the type is a candidate.
    bool bSeen[2] = {};
    for (s32 i = 0; i < 200; i++)
    {
        const NPCAnimInfo* p = Set.PickRandomAnim(NPCANIM_WALK, NPCANIM_MODE_ANY);
        // The comparison is the index: slot 1 for Walk2, slot 0 for the other walk.
        bSeen[std::strcmp(p->m_Name, "Walk2") == 0] = true;
    }
    EXPECT_TRUE(bSeen[0] && bSeen[1]);
    // The next record of a type, walked from a position.
    s32 Pos = 0;
    EXPECT_STREQ(animtest_Name(Set.FindNextAnim(NPCANIM_RUN, 0, &Pos)), "RunAny2");
    // RunAny2 was added fourth, so its index is 3. Run2 at index 2 is passed over, being of mode 2
    // without the flag.
    EXPECT_EQ(Pos, 3);
    // Only the two jump records lie from index 4 on, so the walk runs out and reports it through
    // Pos.
    Pos = 4;
    EXPECT_EQ(Set.FindNextAnim(NPCANIM_RUN, 0, &Pos), nullptr);
    EXPECT_EQ(Pos, -1);
}

TEST(NPCAnimSet, TransitionRowsMatchInTableOrder)
{
    NPCAnimSet Set;
    NPCAnimInfo* pIdle = animtest_Add(Set, "Idle", NPCANIM_IDLE);
    NPCAnimInfo* pAtk = animtest_Add(Set, "ATTACK_1", NPCANIM_ATTACK);
    NPCAnimInfo* pT1 = animtest_Add(Set, "Draw", NPCANIM_TRANSITION);
    NPCAnimInfo* pT2 = animtest_Add(Set, "Ready", NPCANIM_TRANSITION);
    NPCAnimInfo* pOther = animtest_Add(Set, "Walk", NPCANIM_WALK);
    Set.AddTransition(nullptr, nullptr, nullptr, nullptr, 9); // all none: not stored
    EXPECT_EQ(Set.GetTransitionCount(), 0);
    Set.AddTransition(nullptr, pT1, nullptr, pAtk, 1);   // anything -> ATTACK_1
    // The row above leaves its current animation open and names the same next one, so it already
    // matches every pair this row could.
    Set.AddTransition(pIdle, pT1, pT2, pAtk, 2);         // never reached
    Set.AddTransition(pOther, pT2, nullptr, nullptr, 4); // from Walk to anything
    // Both outputs start as a real pointer, so that a null written by a match can be told from an
    // output left alone.
    NPCAnimInfo* pOut1 = pOther;
    NPCAnimInfo* pOut2 = pOther;
    EXPECT_EQ(Set.FindTransition(pIdle, pAtk, &pOut1, &pOut2), 1);
    EXPECT_EQ(pOut1, pT1);
    EXPECT_EQ(pOut2, nullptr);
    // The first two rows need ATTACK_1 as the next animation; with Idle next, the search falls
    // through to the third row.
    EXPECT_EQ(Set.FindTransition(pOther, pIdle, &pOut1, &pOut2), 4);
    EXPECT_EQ(pOut1, pT2);
    // No row matches: outputs untouched, flags 0.
    pOut1 = pOther;
    EXPECT_EQ(Set.FindTransition(pIdle, pOther, &pOut1, &pOut2), 0);
    EXPECT_EQ(pOut1, pOther);

    // A row with neither end set matches only when one side is none.
    NPCAnimSet Loose;
    NPCAnimInfo* pA = animtest_Add(Loose, "A", NPCANIM_IDLE);
    NPCAnimInfo* pB = animtest_Add(Loose, "B", NPCANIM_WALK);
    Loose.AddTransition(nullptr, pA, nullptr, nullptr, 3);
    // Both sides are given here, so the open row does not act as a wildcard for every pair.
    EXPECT_EQ(Loose.FindTransition(pA, pB, nullptr, nullptr), 0);
    EXPECT_EQ(Loose.FindTransition(pA, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(Loose.FindTransition(nullptr, pB, nullptr, nullptr), 3);
}

TEST(NPCAnimSet, ReaderBuildsRecordsFileNameAndTransitions)
{
    const std::string Long70(70, 'x');
    std::vector<npcdata_table> T = npcdata_AnimTables(
        "Goblin", {{"Idle", "IDLE"}, {"Atk", "ATTACK", 2, 0x200}, {"Odd", "attack"}, {Long70, "WALK"}},
        {{"NONE", "Idle", "", "Atk", "1"}, {"Missing", "", "", "", "0"}});
    // Table names in any case; a second AnimList appends.
    T[1].Name = "animlist";
    T.push_back({"ANIMLIST", {"AnimName:s", "AnimType:s"}, {{"Late", "RUN"}}});
    T.push_back({"Other", {"X:d"}, {{"1"}}});
    text_in In;
    ASSERT_TRUE(npcscene_Open(In, npcdata_TextFile(T)));
    NPCAnimSet Set;
    // Four records from the first list and "Late" from the second; the table named "Other" adds
    // nothing.
    EXPECT_EQ(npcanim_ReadList(In, Set, "test"), 5);
    EXPECT_STREQ(Set.GetFileName().Get(), "Goblin");
    ASSERT_EQ(Set.GetAnimCount(), 5);
    EXPECT_EQ(Set.GetAnimByIndex(1)->m_AnimType, NPCANIM_ATTACK);
    EXPECT_EQ(Set.GetAnimByIndex(1)->m_AnimMode, 2);
    EXPECT_EQ(Set.GetAnimByIndex(1)->m_Flags, 0x200);
    EXPECT_EQ(Set.GetAnimByIndex(2)->m_AnimType, NPCANIM_NONE); // type names are case-sensitive
    EXPECT_EQ(std::strlen(Set.GetAnimByIndex(3)->m_Name), 63u);  // cut to 63 characters
    // The search uses all 70 characters and the stored name has 63, so the cut record cannot be
    // found by its original name.
    EXPECT_EQ(Set.FindAnimByName(Long70.c_str()), nullptr);
    EXPECT_EQ(Set.GetAnimByIndex(4)->m_AnimType, NPCANIM_RUN);
    EXPECT_EQ(Set.GetAnimByIndex(4)->m_Flags, 0); // columns the table lacks keep the defaults
    EXPECT_EQ(Set.GetAnimByIndex(5), nullptr);
    EXPECT_EQ(Set.GetAnimByIndex(-1), nullptr);
    // The first row: "NONE" and "" mean none; the second names nothing and is dropped.
    ASSERT_EQ(Set.GetTransitionCount(), 1);
    const npc_anim_transition* t = Set.GetTransition(0);
    EXPECT_EQ(t->pCurrent, nullptr);
    EXPECT_EQ(t->pTransition1, Set.GetAnimByIndex(0));
    EXPECT_EQ(t->pNext, Set.GetAnimByIndex(1));
    EXPECT_EQ(t->Flags, 1);
}

TEST(NPCAnimSet, RegistryFindsTheFirstSetOfAType)
{
    // Sets left by an earlier test in the same process would upset the counts below.
    NPCAnimRegistry::Clear();
    NPCAnimSet* pFirst = new NPCAnimSet;
    pFirst->SetCreatureType(27);
    animtest_Add(*pFirst, "One", NPCANIM_IDLE);
    NPCAnimSet* pSecond = new NPCAnimSet;
    pSecond->SetCreatureType(27);
    animtest_Add(*pSecond, "Two", NPCANIM_IDLE);
    NPCAnimRegistry::AddSet(pFirst);
    NPCAnimRegistry::AddSet(pSecond);
    NPCAnimRegistry::AddSet(nullptr);
    // The second set of type 27 is stored although the first hides it; the null one is not
    // counted.
    EXPECT_EQ(NPCAnimRegistry::GetSetCount(), 2);
    EXPECT_EQ(NPCAnimRegistry::FindSet(27), pFirst);
    // The name is looked up in the first set of the type only, so "Two" in the hidden set is not
    // found.
    EXPECT_STREQ(animtest_Name(NPCAnimRegistry::FindAnimByName(27, "Two")), "(none)");
    // A type without a set gives a count of 0 and an empty file name.
    EXPECT_EQ(NPCAnimRegistry::GetAnimCount(5), 0);
    EXPECT_STREQ(NPCAnimRegistry::GetFileName(5).Get(), "");
    NPCAnimRegistry::Clear();
    EXPECT_EQ(NPCAnimRegistry::GetSetCount(), 0);
}
