// The character kit's clips of the player and the goblin guard, read back
// through the game's reader and posed with its bone math: no clip holds the
// arms out in the bind pose's T, and each kind of motion moves the body the
// way its name says (arms down at rest, swinging when running, low when
// sneaking, reaching up when climbing, the weapon hand through each strike,
// the head thrown back by a hit, the body on the floor after a death).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "anim_kit_player.h"
#include "anim_kit_pose.h"
#include "anim_test_util.h"

using namespace anim_test;

namespace
{
// Model-space places of one clip's bones and of its "Weapon" prop, frame by frame.
struct kit_clip
{
    std::vector<std::vector<vector3>> Bones;
    std::vector<vector3> Weapon;
    bool bMasked = false;
};

class kit_group
{
public:
    explicit kit_group(const animw_group& G) : m_Loaded(Encode(G)) {}

    const anim_group* Group() const { return m_Loaded.p; }
    s32 Bone(const char* pName) const { return m_Loaded.p->GetBoneIndex(pName); }
    // The bind pose's place of a bone.
    vector3 Bind(const char* pName) const { return m_Loaded.p->m_pBones[Bone(pName)].BindPosition; }

    kit_clip Clip(const char* pName) const
    {
        kit_clip C;
        anim_group* g = m_Loaded.p;
        const s32 i = g ? g->FindAnimIndex(pName) : -1;
        if (i < 0)
        {
            ADD_FAILURE() << "no clip " << pName;
            return C;
        }
        const anim_info* pInfo = g->GetAnim(i);
        C.bMasked = (pInfo->Flags & ANIM_FLAG_MASKED) != 0;
        const s32 Weapon = pInfo->GetPropChannel("Weapon");
        std::vector<anim_key> Keys(static_cast<size_t>(anim_GetKeyCount(g)));
        std::vector<matrix4> L2W(static_cast<size_t>(g->m_nBones));
        matrix4 Root;
        Root.Identity();
        for (s32 f = 0; f < pInfo->nFrames; f++)
        {
            anim_keys::GetRawKeys(g, pInfo, f, Keys.data());
            g->ComputeBonesL2W(Root, Keys.data(), L2W.data());
            std::vector<vector3> At(static_cast<size_t>(g->m_nBones));
            for (s32 b = 0; b < g->m_nBones; b++)
                At[static_cast<size_t>(b)] = L2W[static_cast<size_t>(b)].Transform(g->m_pBones[b].BindPosition);
            C.Bones.push_back(At);
            if (Weapon >= 0)
            {
                anim_key K;
                anim_keys::GetRawKey(g, pInfo, f, g->m_nBones + Weapon, K);
                const s32 Hand = g->m_pProps[pInfo->iProp + Weapon].iBone;
                C.Weapon.push_back(L2W[static_cast<size_t>(Hand)].Transform(K.Translation));
            }
        }
        return C;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> Out;
        for (s32 i = 0; i < m_Loaded.p->m_nAnims; i++)
            Out.push_back(m_Loaded.p->m_pAnims[i].Name);
        return Out;
    }

    bool Static(const char* pClip, const char* pBone) const
    {
        anim_group* g = m_Loaded.p;
        return anim_keys::IsBoneStatic(g, g->GetAnim(g->FindAnimIndex(pClip)), Bone(pBone));
    }

private:
    loaded m_Loaded;
};

animw_group PlayerKit()
{
    animw_group G;
    animkit_PlayerSet(G);
    return G;
}

animw_group GuardKit()
{
    animw_group G;
    animkit_GuardSet(G);
    return G;
}

f32 Spread(const std::vector<vector3>& Points)
{
    vector3 Lo = Points.front(), Hi = Points.front();
    for (const vector3& p : Points)
    {
        Lo.Set(std::min(Lo.x, p.x), std::min(Lo.y, p.y), std::min(Lo.z, p.z));
        Hi.Set(std::max(Hi.x, p.x), std::max(Hi.y, p.y), std::max(Hi.z, p.z));
    }
    return (Hi - Lo).Length();
}

std::vector<vector3> Track(const kit_clip& C, s32 Bone)
{
    std::vector<vector3> Out;
    for (const auto& Frame : C.Bones)
        Out.push_back(Frame[static_cast<size_t>(Bone)]);
    return Out;
}

enum kit_check
{
    KIT_ARMS_DOWN, // both hands well below the shoulders in every frame
    KIT_SWING,     // hands and feet swing fore and aft, each hand against its foot
    KIT_LOW,       // the pelvis is low in the last frame
    KIT_REACH,     // a hand above the head in every frame
    KIT_STRIKE,    // the weapon hand and the weapon sweep a wide arc
    KIT_RECOIL,    // the head is thrown back
    KIT_FALL,      // the head ends near the floor
    KIT_TUCK,      // the feet are drawn up off the floor
};

struct kit_row
{
    const char* pClip;
    bool bGuard;
    kit_check Check;
};

const kit_row s_KitRows[] = {
    {"IDLE_NO_WEAPON", false, KIT_ARMS_DOWN}, {"GG_Idle", true, KIT_ARMS_DOWN},
    {"WALK_NO_WEAPON", false, KIT_SWING},     {"RUN_NO_WEAPON", false, KIT_SWING},
    {"RUN_WEAPON", false, KIT_SWING},         {"GG_Walk", true, KIT_SWING},
    {"GG_Run", true, KIT_SWING},              {"SNEAK_NO_WEAPON", false, KIT_LOW},
    {"idle_sneak", false, KIT_LOW},           {"crouch", false, KIT_LOW},
    {"CLIMB_UP_LADDER", false, KIT_REACH},    {"CLIMB_CLIFF", false, KIT_REACH},
    {"CLIMB_IDLE_CLIFF", false, KIT_REACH},   {"ROPE_IDLE", false, KIT_REACH},
    {"ROPE_CLIMB_UP", false, KIT_REACH},      {"EDGE_IDLE", false, KIT_REACH},
    {"ladder_idle", false, KIT_REACH},        {"R2L_swing_start", false, KIT_STRIKE},
    {"L2R_swing", false, KIT_STRIKE},         {"L2R_spin", false, KIT_STRIKE},
    {"STAFF_JUMP_STRIKE", false, KIT_STRIKE}, {"STAFF_TARG_RIGHT_ATTACK", false, KIT_STRIKE},
    {"STONE_ATTACK", false, KIT_STRIKE},      {"GG_Attack", true, KIT_STRIKE},
    {"damage_front", false, KIT_RECOIL},      {"GG_FlinchBack", true, KIT_RECOIL},
    {"DEATH", false, KIT_FALL},               {"GG_Death", true, KIT_FALL},
    {"JUMP_END_NO_WEAPON", false, KIT_TUCK},
};
} // namespace

TEST(character_kit, NoClipHoldsTheArmsOutInTheBindPose)
{
    for (bool bGuard : {false, true})
    {
        const kit_group K(bGuard ? GuardKit() : PlayerKit());
        ASSERT_NE(K.Group(), nullptr);
        // Lengths are the kit's: the player is shrunk to his size.
        const f32 Size = bGuard ? 1.0f : ANIMKIT_PLAYER_SCALE;
        const vector3 TL = K.Bind("l_hand"), TR = K.Bind("r_hand");
        for (const std::string& Name : K.Names())
        {
            const kit_clip C = K.Clip(Name.c_str());
            if (C.bMasked || Name == "HEAD_TRACK")
                continue;
            for (size_t f = 0; f < C.Bones.size(); f++)
            {
                const vector3 HL = C.Bones[f][static_cast<size_t>(K.Bone("l_hand"))];
                const vector3 HR = C.Bones[f][static_cast<size_t>(K.Bone("r_hand"))];
                EXPECT_FALSE((HL - TL).Length() < 15.0f * Size && (HR - TR).Length() < 15.0f * Size)
                    << Name << " frame " << f << " holds both arms out";
            }
        }
    }
}

TEST(character_kit, EachMotionMovesTheBodyAsNamed)
{
    const kit_group Player(PlayerKit()), Guard(GuardKit());
    for (const kit_row& Row : s_KitRows)
    {
        SCOPED_TRACE(Row.pClip);
        const kit_group& K = Row.bGuard ? Guard : Player;
        const kit_clip C = K.Clip(Row.pClip);
        ASSERT_FALSE(C.Bones.empty());
        const std::vector<vector3> HL = Track(C, K.Bone("l_hand")), HR = Track(C, K.Bone("r_hand"));
        const std::vector<vector3> FL = Track(C, K.Bone("l_foot")), FR = Track(C, K.Bone("r_foot"));
        const std::vector<vector3> Head = Track(C, K.Bone("head")), Pelvis = Track(C, K.Bone("pelvis"));
        const f32 Shoulder = K.Bind("r_upperarm").y;
        const size_t n = C.Bones.size();
        // Lengths are the kit's: the player is shrunk to his size.
        const f32 Size = Row.bGuard ? 1.0f : ANIMKIT_PLAYER_SCALE;
        switch (Row.Check)
        {
        case KIT_ARMS_DOWN:
            for (size_t f = 0; f < n; f++)
            {
                EXPECT_LT(HL[f].y, Shoulder - 35.0f * Size) << "frame " << f;
                EXPECT_LT(HR[f].y, Shoulder - 35.0f * Size) << "frame " << f;
            }
            break;
        case KIT_SWING:
        {
            f32 Lo = 1e9f, Hi = -1e9f, FootLo = 1e9f, FootHi = -1e9f, Against = 0.0f;
            for (size_t f = 0; f < n; f++)
            {
                const f32 Hand = HR[f].z - Pelvis[f].z, Foot = FR[f].z - Pelvis[f].z;
                Lo = std::min(Lo, Hand), Hi = std::max(Hi, Hand);
                FootLo = std::min(FootLo, Foot), FootHi = std::max(FootHi, Foot);
                Against += Hand * Foot;
            }
            EXPECT_GT(Hi - Lo, 15.0f * Size) << "the arm barely swings";
            EXPECT_GT(FootHi - FootLo, 30.0f * Size) << "the leg barely swings";
            EXPECT_LT(Against, 0.0f) << "the hand swings with its own foot";
            break;
        }
        case KIT_LOW: EXPECT_LT(Pelvis[n - 1].y, K.Bind("pelvis").y - 15.0f * Size); break;
        case KIT_REACH:
            for (size_t f = 0; f < n; f++)
                EXPECT_GT(std::max(HL[f].y, HR[f].y), Head[f].y) << "frame " << f;
            break;
        case KIT_STRIKE:
            EXPECT_GT(Spread(HR), 60.0f * Size);
            ASSERT_EQ(C.Weapon.size(), n);
            EXPECT_GT(Spread(C.Weapon), 60.0f * Size);
            break;
        case KIT_RECOIL:
        {
            f32 Back = 0.0f;
            for (size_t f = 0; f < n; f++)
                Back = std::max(Back, Head[0].z - Head[f].z);
            EXPECT_GT(Back, 8.0f * Size);
            break;
        }
        case KIT_FALL:
            EXPECT_LT(Head[n - 1].y, 40.0f * Size);
            EXPECT_LT(Pelvis[n - 1].y, 30.0f * Size);
            break;
        case KIT_TUCK:
            for (size_t f = 0; f < n; f++)
                EXPECT_GT(std::min(FL[f].y, FR[f].y), 20.0f * Size) << "frame " << f;
            break;
        }
    }
}

TEST(character_kit, LayersDriveOnlyTheirOwnBones)
{
    const kit_group K(PlayerKit());
    const struct
    {
        const char* pClip;
        std::vector<const char*> Driven;
    } Rows[] = {
        {"MOUTH_LAYER", {"BoneJaw"}},
        {"blink", {"face_brow_left_mid", "face_brow_right_mid"}},
        {"equip_weapon", {"r_upperarm", "r_forearm", "r_hand"}},
        {"HEAD_TRACK", {"head"}},
    };
    for (const auto& Row : Rows)
        for (s32 b = 0; b < K.Group()->m_nBones; b++)
        {
            const char* pBone = K.Group()->m_pBones[b].Name;
            const bool bDriven = std::any_of(Row.Driven.begin(), Row.Driven.end(),
                                             [pBone](const char* p) { return std::string(p) == pBone; });
            EXPECT_EQ(K.Static(Row.pClip, pBone), !bDriven) << Row.pClip << " " << pBone;
        }
}
