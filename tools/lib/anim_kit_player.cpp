// The player's character kit (see anim_kit_player.h).
#include "anim_kit_player.h"

#include "anim_kit_combat.h"

#include <string>

namespace
{
struct animkit_player_anim
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
    f32 Amount; // root travel of walking kinds
};

// Looping idles and the fall pose; locomotion with its travel per cycle;
// one-shots for everything that plays once; masked layers for the face,
// blinking, the weapon swap and poison.
const animkit_player_anim s_AnimKitPlayer[] = {
    {"IDLE_WEAPON", ANIMKIT_IDLE, 31, 0},
    {"IDLE_NO_WEAPON", ANIMKIT_IDLE, 31, 0},
    {"idle_sneak", ANIMKIT_IDLE, 31, 0},
    {"idle_water_weapon", ANIMKIT_IDLE, 31, 0},
    {"idle_water_no_weapon", ANIMKIT_IDLE, 31, 0},
    {"combat_ready_idle", ANIMKIT_ONESHOT, 45, 0},
    {"combat_ready_trans_idle", ANIMKIT_ONESHOT, 15, 0},
    {"idle_cool_down", ANIMKIT_ONESHOT, 30, 0},
    {"idle_cool_down_trans_idle", ANIMKIT_ONESHOT, 15, 0},
    {"SLIDE_FLAT", ANIMKIT_IDLE, 21, 0},
    {"fidget_scratch", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_look", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_yawn", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_scratch_leg", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_stretch", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_glinder_throw", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_staff_stretch", ANIMKIT_ONESHOT, 40, 0},
    {"fidget_dance", ANIMKIT_IDLE, 40, 0},
    {"RUN_WEAPON", ANIMKIT_WALK, 21, 150.0f},
    {"RUN_NO_WEAPON", ANIMKIT_WALK, 21, 150.0f},
    {"WALK_WEAPON", ANIMKIT_WALK, 33, 100.0f},
    {"WALK_NO_WEAPON", ANIMKIT_WALK, 33, 100.0f},
    {"SNEAK_WEAPON", ANIMKIT_WALK, 33, 60.0f},
    {"SNEAK_NO_WEAPON", ANIMKIT_WALK, 33, 60.0f},
    {"sneak_weapon", ANIMKIT_WALK, 33, 60.0f},
    {"sneak_no_weapon", ANIMKIT_WALK, 33, 60.0f},
    {"sneak_backup", ANIMKIT_WALK, 33, -50.0f},
    {"sneak_strafe_left", ANIMKIT_IDLE, 33, 0},
    {"sneak_strafe_right", ANIMKIT_IDLE, 33, 0},
    {"trudge_water_weapon", ANIMKIT_WALK, 41, 70.0f},
    {"trudge_water_no_weapon", ANIMKIT_WALK, 41, 70.0f},
    {"POLE_READY", ANIMKIT_WALK, 21, 150.0f},
    {"glinder_targ_back", ANIMKIT_WALK, 25, -60.0f},
    {"glinder_targ_left", ANIMKIT_IDLE, 25, 0},
    {"glinder_targ_right", ANIMKIT_IDLE, 25, 0},
    {"crouch", ANIMKIT_ONESHOT, 23, 0},
    {"crouch_slide", ANIMKIT_ONESHOT, 23, 0},
    {"STONE_ATTACK", ANIMKIT_ONESHOT, 20, 0},
    {"JUMP_BEGIN_WEAPON", ANIMKIT_ONESHOT, 10, 0},
    {"JUMP_BEGIN_NO_WEAPON", ANIMKIT_ONESHOT, 10, 0},
    {"JUMP_END_WEAPON", ANIMKIT_IDLE, 20, 0},
    {"JUMP_END_NO_WEAPON", ANIMKIT_IDLE, 20, 0},
    {"FALL", ANIMKIT_IDLE, 21, 0},
    {"R2L_swing_start", ANIMKIT_ONESHOT, 26, 0},
    {"L2R_swing_start", ANIMKIT_ONESHOT, 26, 0},
    {"LAND_WEAPON", ANIMKIT_ONESHOT, 8, 0},
    {"LAND_NO_WEAPON", ANIMKIT_ONESHOT, 8, 0},
    {"LAND_HARD", ANIMKIT_ONESHOT, 24, 0},
    {"LAND_HARD1", ANIMKIT_ONESHOT, 24, 0},
    {"STAFF_JUMP_STRIKE_LAND", ANIMKIT_ONESHOT, 15, 0},
    {"GLINDER_JUMP_STRIKE_LAND", ANIMKIT_ONESHOT, 15, 0},
    {"POLE_PLANT", ANIMKIT_WALK, 20, 180.0f},
    {"pole_slide", ANIMKIT_ONESHOT, 20, 0},
    {"DEATH", ANIMKIT_ONESHOT, 40, 0},
    {"death_water", ANIMKIT_ONESHOT, 40, 0},
    {"damage_front", ANIMKIT_ONESHOT, 12, 0},
    {"mine_cart_idle", ANIMKIT_IDLE, 31, 0},
    {"mine_cart_swing", ANIMKIT_ONESHOT, 15, 0},
    {"CLIMB_CLIFF", ANIMKIT_IDLE, 25, 0},
    {"CLIMB_DOWN_CLIFF", ANIMKIT_IDLE, 25, 0},
    {"CLIMB_LEFT_CLIFF", ANIMKIT_IDLE, 25, 0},
    {"CLIMB_RIGHT_CLIFF", ANIMKIT_IDLE, 25, 0},
    {"CLIMB_IDLE_CLIFF", ANIMKIT_IDLE, 25, 0},
    {"edge_pullup", ANIMKIT_ONESHOT, 30, 0},
    {"CLIMB_UP_LADDER", ANIMKIT_WALK, 31, 60.0f},
    {"CLIMB_DOWN_LADDER", ANIMKIT_WALK, 31, -60.0f},
    {"SLIDE_DOWN_LADDER", ANIMKIT_IDLE, 21, 0},
    {"ladder_idle", ANIMKIT_IDLE, 31, 0},
    {"mount_ladder_top", ANIMKIT_ONESHOT, 20, 0},
    {"jump_to_ladder_left", ANIMKIT_ONESHOT, 15, 0},
    {"jump_to_ladder_right", ANIMKIT_ONESHOT, 15, 0},
    {"ladder_dismount", ANIMKIT_WALK, 30, 200.0f},
    {"MOUTH_LAYER", ANIMKIT_MASKED, 12, 0},
    {"conversation", ANIMKIT_MASKED, 31, 0},
    {"blink", ANIMKIT_MASKED, 6, 0},
    {"equip_weapon", ANIMKIT_MASKED, 20, 0},
    {"damage_poison", ANIMKIT_MASKED, 30, 0},
};
} // namespace

// Climbing animations travel up or down: their root moves along y instead of z.
static bool animkit_PlayerClimbs(const char* pName)
{
    return std::string(pName).find("CLIMB_") == 0 && std::string(pName).find("LADDER") != std::string::npos;
}
// The dismount at a ladder's top rises and moves on over the edge.
static bool animkit_PlayerDismounts(const char* pName) { return std::string(pName) == "ladder_dismount"; }

void animkit_PlayerSet(animw_group& G)
{
    animkit_Humanoid(G, "WemblePCAnims");
    for (const animkit_player_anim& A : s_AnimKitPlayer)
    {
        const s32 i = animkit_AddAnim(G, A.pName, A.Kind, A.nFrames, 30, A.Amount);
        const bool bDismount = animkit_PlayerDismounts(A.pName);
        if (!animkit_PlayerClimbs(A.pName) && !bDismount)
            continue;
        animw_anim& Anim = G.Anims[static_cast<size_t>(i)];
        const size_t nChannels = Anim.Keys.size() / static_cast<size_t>(Anim.nFrames);
        for (s32 f = 0; f < Anim.nFrames; f++)
        {
            vector3& T = Anim.Keys[static_cast<size_t>(f) * nChannels].Translation;
            T.Set(T.x, T.z, bDismount ? T.z * 0.3f : 0.0f);
        }
    }
    animkit_PlayerCombatSet(G);
}
