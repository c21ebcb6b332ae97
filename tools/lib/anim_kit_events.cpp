// The character kit's animation events (see anim_kit_events.h).
#include "anim_kit_events.h"

#include <algorithm>
#include <strings.h>

namespace
{
animw_anim* animkitev_Find(animw_group& G, const std::string& Name)
{
    for (animw_anim& A : G.Anims)
        if (A.Name == Name)
            return &A;
    return nullptr;
}

s32 animkitev_FindBone(const animw_group& G, const char* pName)
{
    for (size_t i = 0; i < G.Bones.size(); ++i)
        if (!strcasecmp(G.Bones[i].Name.c_str(), pName))
            return static_cast<s32>(i);
    return -1;
}

// The bone of an event (the root when the skeleton lacks it).
s32 animkitev_Bone(const animw_group& G, const char* pName)
{
    const s32 b = animkitev_FindBone(G, pName);
    return b < 0 ? 0 : b;
}

// The two contacts of a walking clip in place of the kit's step marker: the
// left foot comes down as the cycle starts, the right one half way.
void animkitev_Contacts(animw_group& G, animw_anim& A, const char* pStem, const char* pLeft, const char* pRight)
{
    const auto Marker = [](const animw_event& E) { return E.Type == "Sound" && E.Name == "Step"; };
    if (std::none_of(A.Events.begin(), A.Events.end(), Marker))
        return;
    A.Events.erase(std::remove_if(A.Events.begin(), A.Events.end(), Marker), A.Events.end());
    const s32 Half = A.nFrames / 2;
    A.Events.push_back({"Contact Audio", "FootL", {0, 0, animkitev_Bone(G, pLeft)}, {}, {}, {}, {pStem}});
    A.Events.push_back({"Contact Audio", "FootR", {Half, Half, animkitev_Bone(G, pRight)}, {}, {}, {}, {pStem}});
}
} // namespace

void animkit_AddPlayerFootBones(animw_group& G)
{
    for (const char* pFoot : {"l_foot", "r_foot"})
    {
        const s32 Parent = animkitev_FindBone(G, pFoot);
        if (Parent < 0)
            continue;
        animw_bone B;
        B.Name = pFoot[0] == 'l' ? "Wemble_Bone_Leg_Foot_L" : "Wemble_Bone_Leg_Foot_R";
        B.Parent = Parent;
        G.Bones.push_back(B);
    }
}

void animkit_AddPlayerEvents(animw_group& G)
{
    for (animw_anim& A : G.Anims)
        animkitev_Contacts(G, A, "WembleStep", "Wemble_Bone_Leg_Foot_L", "Wemble_Bone_Leg_Foot_R");
    for (const char* pName : {"JUMP_BEGIN_WEAPON", "JUMP_BEGIN_NO_WEAPON", "TARG_JUMP"})
        if (animw_anim* A = animkitev_Find(G, pName))
            A->Events.push_back(
                {"Audio_OneShot", "voice", {1, 1, animkitev_Bone(G, "head")}, {}, {}, {}, {"WembleJumpVox", "Center of Object"}});
    // The swings' whoosh as the weapon moves fastest; the staff's, the
    // weapon he fights with from the start (the sword's clips are the same).
    const s32 Hand = animkitev_Bone(G, "r_hand");
    for (const char* pName : {"R2L_swing_start", "L2R_swing_start", "R2L_swing", "L2R_swing", "L2R_spin"})
        if (animw_anim* A = animkitev_Find(G, pName))
            A->Events.push_back({"Audio_OneShot", "whoosh", {5, 5, Hand}, {}, {}, {}, {"StickSwingSwoosh", "Center of Object"}});
    if (animw_anim* A = animkitev_Find(G, "STONE_ATTACK"))
        A->Events.push_back({"Audio_OneShot", "whoosh", {8, 8, Hand}, {}, {}, {}, {"StoneThrowSwoosh", "Center of Object"}});
}

void animkit_AddVoice(animw_group& G, const std::string& Clip, s32 Frame, const char* pSound)
{
    if (animw_anim* A = animkitev_Find(G, Clip))
        A->Events.push_back(
            {"Audio_OneShot", "voice", {Frame, Frame, animkitev_Bone(G, "head")}, {}, {}, {}, {pSound, "Center of Object"}});
}

void animkit_AddCreatureEvents(animw_group& G, const std::string& Prefix)
{
    for (animw_anim& A : G.Anims)
        if (A.Name.rfind(Prefix, 0) == 0)
            animkitev_Contacts(G, A, "Step", "l_foot", "r_foot");
    const s32 Head = animkitev_Bone(G, "head"), Hand = animkitev_Bone(G, "r_hand");
    if (animw_anim* A = animkitev_Find(G, Prefix + "Attack"))
        A->Events.push_back({"Audio_OneShot", "snarl", {6, 6, Head}, {}, {}, {}, {"Attack", "Center of Object"}});
    if (animw_anim* A = animkitev_Find(G, Prefix + "Taunt"))
    {
        // A glow on the head while it taunts (life, rate and scale left to the effect) and its line.
        A->Events.push_back({"Attached Effect", "glow", {4, 26, Head}, {0.0f}, {vector3(0.0f, 15.0f, 10.0f)}, {},
                             {"GuardTaunt"}});
        A->Events.push_back({"Audio_Cinematic", "line", {3, 3, Head}, {}, {}, {}, {"GoblinGuardTaunt01 taunt"}});
    }
    if (animw_anim* A = animkitev_Find(G, Prefix + "Shoot"))
        A->Events.push_back({"Projectile", "arrow", {12, 12, Hand}, {}, {vector3(0.0f, 0.0f, 10.0f)}, {}, {"Arrow"}});
    if (animw_anim* A = animkitev_Find(G, Prefix + "Cast"))
        A->Events.push_back({"Generic", "cast", {14, 15, Hand, 40}, {}, {vector3(0.0f, 0.0f, 10.0f)}, {}, {}});
}
