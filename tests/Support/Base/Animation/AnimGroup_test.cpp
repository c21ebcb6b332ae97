/*
 * Checks how a loaded animation group answers lookups by name, builds bone matrices and refuses
 * damaged files. Apart from the hash test, each case builds a group in memory with the character
 * kit, encodes it to file bytes and reads it back through the loader, so writer and reader are
 * tested together. The corruption cases patch those bytes at fixed offsets before loading. The key
 * block cache and the request list outlive a single group, so the tests that count their entries
 * also empty them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimRequests.h"
#include "anim_test_util.h"
#include "q_array.h"
#include "q_string.h"

using namespace anim_test;

namespace
{
// Adds the clips in the order of the names, so a name's position in the list is the animation
// index the lookups must return. An empty list gives a skeleton without animations.
animw_group KitWith(const std::vector<std::string>& Names)
{
    animw_group G;
    animkit_Humanoid(G, "kit");
    for (const std::string& n : Names)
        animkit_AddAnim(G, n.c_str(), ANIMKIT_IDLE, 3, 30);
    return G;
}

// Writes the low byte first, as the file stores its numbers. The caller must keep At + 3 inside
// the vector, since the index is not checked.
void Put32(std::vector<u8>& v, size_t At, u32 x)
{
    for (s32 i = 0; i < 4; ++i)
        v[At + i] = static_cast<u8>(x >> (8 * i));
}

u32 Get32(const std::vector<u8>& v, size_t At)
{
    // The top byte is widened to u32 before its shift; as a promoted int, a value of 128 or more
    // shifted by 24 would reach the sign bit.
    return v[At] | v[At + 1] << 8 | v[At + 2] << 16 | static_cast<u32>(v[At + 3]) << 24;
}
} // namespace

TEST(anim_group, NameHashIsDjb2XorOfUpperCaseSignedBytes)
{
    // 5381 * 33 ^ 'A' and so on, by hand.
    u32 h = 5381;
    // The letters are given in upper case because the hash folds case first, which is why all
    // three spellings below must equal this one value.
    for (signed char c : {'R', 'U', 'N'})
        h = (h * 33) ^ static_cast<u32>(static_cast<s32>(c));
    EXPECT_EQ(anim_NameHash("RUN"), h);
    EXPECT_EQ(anim_NameHash("run"), h);
    EXPECT_EQ(anim_NameHash("Run"), h);
    // A byte above 127 enters sign-extended.
    const char High[] = {'\xE9', 0};
    // 0xE9 read as a signed char is -23, which becomes 0xFFFFFFE9 as a u32, so the upper 24 bits
    // of the hash change too. Hashing unsigned bytes would give a different value here.
    EXPECT_EQ(anim_NameHash(High), (5381u * 33) ^ 0xFFFFFFE9u);
}

TEST(anim_group, AnimLookupIgnoresCaseAndFindsCollidingNames)
{
    // Enough names that several share a slot of the 2N-slot table.
    std::vector<std::string> Names = {"RUN", "walk", "Idle", "JUMP", "jump_end", "a", "b", "c", "d", "e", "f"};
    loaded L(Encode(KitWith(Names)));
    ASSERT_NE(L.p, nullptr);
    for (size_t i = 0; i < Names.size(); ++i)
    {
        SCOPED_TRACE(Names[i]);
        EXPECT_EQ(L.p->GetAnimIndex(Names[i].c_str()), static_cast<s32>(i));
    }
    EXPECT_EQ(L.p->GetAnimIndex("run"), 0);
    EXPECT_EQ(L.p->GetAnimIndex("WALK"), 1);
    // The capture has to exist before the failing lookup, because a miss reports itself through
    // the debug output as well as returning -1.
    debug_capture Capture;
    EXPECT_EQ(L.p->GetAnimIndex("FLY"), -1);
    EXPECT_TRUE(Capture.Contains("anim_group: requested unknown anim 'FLY' from 'test'\n"));
}

// "X" and "x" hash alike and compare equal, so indices 0 and 2 both match; the lookup must settle
// on 0.
TEST(anim_group, TwoAnimsOfOneNameFindTheLowerIndex)
{
    loaded L(Encode(KitWith({"X", "Y", "x"})));
    ASSERT_NE(L.p, nullptr);
    EXPECT_EQ(L.p->GetAnimIndex("X"), 0);
}

TEST(anim_group, GroupWithoutAnimsAnswersMinusOne)
{
    loaded L(Encode(KitWith({})));
    ASSERT_NE(L.p, nullptr);
    EXPECT_EQ(L.p->GetAnimIndex("IDLE"), -1);
}

TEST(anim_group, BoneLookup)
{
    loaded L(Encode(KitWith({"IDLE"})));
    ASSERT_NE(L.p, nullptr);
    // An empty name finds nothing even in partial mode, although it is contained in every bone
    // name. "jaw" matches bone 8 only as a partial name, while "bonejaw" matches it whole and in
    // another case.
    struct row
    {
        const char* pName;
        bool bPartial;
        s32 Expected;
    } Rows[] = {
        {"", false, -1},          {"", true, -1},        {"bonejaw", false, 8}, {"jaw", true, 8},
        {"jaw", false, -1},       {"_COLL", false, 21},  {"HEAD", false, 5},
        {"face_brow_left_mid", false, 6}, {"nothing", true, -1},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(L.p->GetBoneIndex(R.pName, R.bPartial), R.Expected);
    }
}

// Both kinds of slash end the directory part and the extension is dropped. The 70-letter name
// shows the cut is a plain truncation, not a refusal to load.
TEST(anim_group, NameIsTheBaseNameCutTo59)
{
    const std::vector<u8> Bytes = Encode(KitWith({"IDLE"}));
    loaded Short(Bytes, "chars\\Hero.CharAnim");
    ASSERT_NE(Short.p, nullptr);
    EXPECT_STREQ(Short.p->m_Name, "Hero");
    std::string Long = "dir/" + std::string(70, 'n') + ".anim";
    loaded Cut(Bytes, Long.c_str());
    ASSERT_NE(Cut.p, nullptr);
    EXPECT_EQ(std::strlen(Cut.p->m_Name), 59u);
}

TEST(anim_group, IdentityBindPoseGivesIdentityL2W)
{
    animw_group G = KitWith({"IDLE"});
    loaded L(Encode(G));
    ASSERT_NE(L.p, nullptr);
    // Each key is the bone's own bind transform, so posing the skeleton must cancel against the
    // bind pose and leave identity matrices under an identity root.
    std::vector<anim_key> Keys(G.Bones.size());
    for (size_t i = 0; i < G.Bones.size(); ++i)
    {
        Keys[i].Scale = G.Bones[i].Scale;
        Keys[i].Rotation = G.Bones[i].Rotation;
        Keys[i].Translation = G.Bones[i].Translation;
    }
    matrix4 Root;
    Root.Identity();
    std::vector<matrix4> M(G.Bones.size());
    L.p->ComputeBonesL2W(Root, Keys.data(), M.data());
    for (size_t b = 0; b < M.size(); ++b)
    {
        matrix4 One;
        // The single-bone path is held to the same result as the array path, so the two cannot
        // drift apart.
        L.p->ComputeBoneL2W(static_cast<s32>(b), Root, Keys.data(), One);
        for (s32 i = 0; i < 16; ++i)
        {
            // Elements 0, 5, 10 and 15 form the diagonal of the 4x4 matrix.
            const f32 Want = (i % 5 == 0) ? 1.0f : 0.0f;
            EXPECT_NEAR(M[b].m[i], Want, 1e-4f) << "bone " << b << " element " << i;
            EXPECT_NEAR(One.m[i], Want, 1e-4f) << "bone " << b << " element " << i;
        }
    }
}

TEST(anim_group, AppendNamesSkipsWhatTheListHolds)
{
    animw_group G = KitWith({});
    animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 33, 30, 100.0f);
    animkit_AddAnim(G, "RUN", ANIMKIT_WALK, 21, 30, 150.0f);
    loaded L(Encode(G));
    ASSERT_NE(L.p, nullptr);
    qarray<qstring> List;
    // The list starts with one bone name already in it: 1 + 22 bones - 1 duplicate = 22. The event
    // name then makes 23, and four new prop names make 27.
    List.Append(qstring("head"));
    L.p->AppendBoneNames(List);
    EXPECT_EQ(List.GetCount(), 22);
    L.p->AppendEventNames(List);
    EXPECT_EQ(List.GetCount(), 23); // "Step" once
    L.p->AppendPropNames(List);
    EXPECT_EQ(List.GetCount(), 27);
}

// Every refusal is one line naming the file and the check; nothing crashes.
TEST(anim_group, CorruptFilesAreRefused)
{
    // Two animations are needed because one case damages the second animation record. The
    // untouched bytes must load first, or the refusals below would prove nothing about the damage.
    animw_group G = KitWith({"IDLE"});
    animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 33, 30, 100.0f);
    const std::vector<u8> Good = Encode(G);
    ASSERT_NE(loaded(Good).p, nullptr);
    // These header fields locate the tables. The offsets count from the start of the table block,
    // which follows the 136-byte header, hence the Tables + offset sums in the cases.
    const u32 TableSize = Get32(Good, 120);
    const u32 AnimOff = Get32(Good, 88), PropOff = Get32(Good, 96), BlockOff = Get32(Good, 116);
    const size_t Tables = 136;
    // Each case damages one thing and names the check that must catch it. Many sit just past a
    // limit: the skeleton has bones 0 to 21, so prop bone 22 is refused, and a block may hold 33
    // frames, so 34 is refused. An animation offset of TableSize - 10 starts inside the block but
    // leaves 10 bytes for 80-byte records.
    struct row
    {
        const char* pName;
        std::function<void(std::vector<u8>&)> Break;
        const char* pMessage;
    } Rows[] = {
        {"version", [](std::vector<u8>& v) { Put32(v, 64, 2000); }, "AnimInfo <bad.charanim> has wrong version"},
        {"truncated", [](std::vector<u8>& v) { v.resize(v.size() - 1); }, "run past the end of the file"},
        {"header only", [](std::vector<u8>& v) { v.resize(100); }, "shorter than the header"},
        {"bone count", [](std::vector<u8>& v) { Put32(v, 76, 0x10000); }, "bone table outside the table block"},
        {"negative count", [](std::vector<u8>& v) { Put32(v, 84, 0xFFFFFFFF); }, "animation table outside"},
        {"anim offset", [&](std::vector<u8>& v) { Put32(v, 88, TableSize - 10); }, "animation table outside"},
        {"event count", [](std::vector<u8>& v) { Put32(v, 100, 1000); }, "run past the end of the file"},
        {"parent after child",
         [&](std::vector<u8>& v) { v[Tables + 128 * 1 + 2] = 5; }, "bone parent does not precede its child"},
        {"prop bone", [&](std::vector<u8>& v) { Put32(v, Tables + PropOff + 32, 22); }, "prop bone outside"},
        {"one frame", [&](std::vector<u8>& v) { v[Tables + AnimOff + 36] = 1; v[Tables + AnimOff + 37] = 0; },
         "fewer than 2 frames"},
        {"block frames", [&](std::vector<u8>& v) { Put32(v, Tables + BlockOff + 20, 34); }, "frame count outside 2..33"},
        {"block offset", [&](std::vector<u8>& v) { Put32(v, Tables + BlockOff + 12, 0x7FFFFFFF); },
         "offset outside the key stream"},
        {"block size", [&](std::vector<u8>& v) { Put32(v, Tables + BlockOff + 16, 0x7FFFFFFF); },
         "decompressed size beyond its channels"},
        {"channel count", [&](std::vector<u8>& v) { v[Tables + AnimOff + 70] = 200; }, "channel count beyond"},
        {"event range", [&](std::vector<u8>& v) { v[Tables + AnimOff + 80 + 38] = 9; }, "event range outside"},
        {"block count", [&](std::vector<u8>& v) { v[Tables + AnimOff + 74] = 2; }, "key block count does not match"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::vector<u8> Bad = Good;
        R.Break(Bad);
        // Must be declared before the group is loaded, since the refusal is logged during loading.
        debug_capture Capture;
        loaded L(Bad, "bad.charanim");
        EXPECT_EQ(L.p, nullptr);
        EXPECT_TRUE(Capture.Contains(R.pMessage)) << Capture.Get();
        EXPECT_TRUE(Capture.Contains("bad.charanim")) << Capture.Get();
    }
}

TEST(anim_group, ResourceManagerReachesGroupsThroughTheHooks)
{
    rsc_root Root;
    Root.Put("hero.charanim", Encode(KitWith({"IDLE", "RUN"})));
    rsc_ref Ref;
    Root.Bind(Ref.m_Handle, "hero.charanim");
    EXPECT_EQ(Ref.GetAnimIndex("run"), 1);
    EXPECT_EQ(Ref.GetAnimIndex("fly"), -1);
    anim_group* pGroup = static_cast<anim_group*>(Ref.GetPointer());
    ASSERT_NE(pGroup, nullptr);
    anim_key Key;
    // Asking for one key decompresses its block, which gives the release call below something to
    // drop.
    anim_keys::GetRawKey(pGroup, pGroup->GetAnim(0), 0, 0, Key);
    EXPECT_GT(anim_GetCacheBlocks(), 0);
    g_RscMgr.ReleaseAnimKeyBlocks();
    EXPECT_EQ(anim_GetCacheBlocks(), 0);
    EXPECT_EQ(anim_GetCacheBytes(), 0);
}

TEST(anim_group, LookupsAreNotedOnlyWhileRecording)
{
    loaded L(Encode(KitWith({"IDLE", "RUN"})));
    ASSERT_NE(L.p, nullptr);
    // The request list is global, so entries noted earlier would upset the counts.
    animreq_Clear();
    L.p->FindAnimIndex("IDLE");
    EXPECT_EQ(animreq_GetCount(), 0);
    animreq_SetRecording(true);
    L.p->FindAnimIndex("IDLE");
    L.p->FindAnimIndex("FLY");
    L.p->FindAnimIndex("idle"); // the same request in another case is a new entry of its own text
    L.p->FindAnimIndex("IDLE");
    animreq_Note(ANIMREQ_BY_TYPE, "Goblin", "FLINCH_BACK", true);
    animreq_Note(ANIMREQ_BY_TYPE, "Goblin", "FLINCH_BACK", false); // once unanswered, missing
    animreq_SetRecording(false);
    // Entries keep the order in which they were first noted, and the repeated "IDLE" adds none, so
    // six notes leave four entries.
    const struct
    {
        animreq_kind Kind;
        const char *pWho, *pWhat;
        bool bFound;
    } Want[] = {{ANIMREQ_BY_NAME, "test", "IDLE", true},
                {ANIMREQ_BY_NAME, "test", "FLY", false},
                {ANIMREQ_BY_NAME, "test", "idle", true},
                {ANIMREQ_BY_TYPE, "Goblin", "FLINCH_BACK", false}};
    ASSERT_EQ(animreq_GetCount(), 4);
    for (s32 i = 0; i < 4; i++)
    {
        animreq_kind Kind;
        const char *pWho, *pWhat;
        bool bFound;
        ASSERT_TRUE(animreq_Get(i, &Kind, &pWho, &pWhat, &bFound));
        EXPECT_EQ(Kind, Want[i].Kind);
        EXPECT_STREQ(pWho, Want[i].pWho);
        EXPECT_STREQ(pWhat, Want[i].pWhat);
        EXPECT_EQ(bFound, Want[i].bFound) << pWhat;
    }
    // Index 4 is one past the last entry; the call must return false without writing through the
    // null pointers.
    EXPECT_FALSE(animreq_Get(4, nullptr, nullptr, nullptr, nullptr));
    animreq_Clear();
}
