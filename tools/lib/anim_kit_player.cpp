// The player's character kit (see anim_kit_player.h).
#include "anim_kit_player.h"

#include "anim_kit_combat.h"
#include "anim_kit_events.h"
#include "anim_kit_pose.h"
#include "q_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Makes the player's skeleton, clips and events at the kit's size, then shrinks them, and builds a
// box body that fits the same skeleton. Clips come from a table: each is added with its travel
// along z, posed, and has that travel turned upward or sideways when its name calls for it. The
// combat set and the events follow, since they look up clips made earlier. The body builder works
// out where the bones stand in the bind pose, collects vertices and indices from simple shapes,
// and is scaled once at the end by the same factor as the skeleton.
struct animkit_player_anim
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
    // Sideways clips give a plain length here, 60 for EDGE_LEFT and EDGE_RIGHT alike;
    // animkit_PlayerShimmies supplies the side from the name. Climbs and steps back use a negative
    // value for down or back.
    f32 Amount; // root travel of walking kinds
    animkit_motion Motion;
};

// Looping idles and the fall pose; locomotion with its travel per cycle;
// one-shots for everything that plays once; masked layers for the face,
// blinking, the weapon swap and poison. Each is posed with a whole-body motion.
const animkit_player_anim s_AnimKitPlayer[] = {
    {"IDLE_WEAPON", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_READY},
    {"IDLE_NO_WEAPON", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_REST},
    {"idle_sneak", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_SNEAK_IDLE},
    {"idle_water_weapon", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_TREAD},
    {"idle_water_no_weapon", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_TREAD},
    {"combat_ready_idle", ANIMKIT_ONESHOT, 45, 0, ANIMKIT_M_READY},
    {"combat_ready_trans_idle", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_READY_TO_REST},
    {"idle_cool_down", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_READY_TO_REST},
    {"idle_cool_down_trans_idle", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_READY_TO_REST},
    {"SLIDE_FLAT", ANIMKIT_IDLE, 21, 0, ANIMKIT_M_SLIDE},
    {"fidget_scratch", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_SCRATCH},
    {"fidget_look", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_LOOK},
    {"fidget_yawn", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_YAWN},
    {"fidget_scratch_leg", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_SCRATCH_LEG},
    {"fidget_stretch", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_YAWN},
    {"fidget_glinder_throw", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_TOSS},
    {"fidget_staff_stretch", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_YAWN},
    {"fidget_dance", ANIMKIT_IDLE, 40, 0, ANIMKIT_M_DANCE},
    {"RUN_WEAPON", ANIMKIT_WALK, 21, 150.0f, ANIMKIT_M_RUN},
    {"RUN_NO_WEAPON", ANIMKIT_WALK, 21, 150.0f, ANIMKIT_M_RUN},
    {"WALK_WEAPON", ANIMKIT_WALK, 33, 100.0f, ANIMKIT_M_WALK},
    {"WALK_NO_WEAPON", ANIMKIT_WALK, 33, 100.0f, ANIMKIT_M_WALK},
    {"SNEAK_WEAPON", ANIMKIT_WALK, 33, 60.0f, ANIMKIT_M_SNEAK},
    {"SNEAK_NO_WEAPON", ANIMKIT_WALK, 33, 60.0f, ANIMKIT_M_SNEAK},
    {"sneak_weapon", ANIMKIT_WALK, 33, 60.0f, ANIMKIT_M_SNEAK},
    {"sneak_no_weapon", ANIMKIT_WALK, 33, 60.0f, ANIMKIT_M_SNEAK},
    {"sneak_backup", ANIMKIT_WALK, 33, -50.0f, ANIMKIT_M_SNEAK},
    {"sneak_strafe_left", ANIMKIT_WALK, 33, 50.0f, ANIMKIT_M_SIDESTEP},
    {"sneak_strafe_right", ANIMKIT_WALK, 33, 50.0f, ANIMKIT_M_SIDESTEP},
    {"trudge_water_weapon", ANIMKIT_WALK, 41, 70.0f, ANIMKIT_M_WADE},
    {"trudge_water_no_weapon", ANIMKIT_WALK, 41, 70.0f, ANIMKIT_M_WADE},
    {"POLE_READY", ANIMKIT_WALK, 21, 150.0f, ANIMKIT_M_POLE_RUN},
    {"glinder_targ_back", ANIMKIT_WALK, 25, -60.0f, ANIMKIT_M_READY_WALK},
    {"glinder_targ_left", ANIMKIT_WALK, 25, 60.0f, ANIMKIT_M_SIDESTEP},
    {"glinder_targ_right", ANIMKIT_WALK, 25, 60.0f, ANIMKIT_M_SIDESTEP},
    {"crouch", ANIMKIT_ONESHOT, 23, 0, ANIMKIT_M_CROUCH},
    {"crouch_slide", ANIMKIT_ONESHOT, 23, 0, ANIMKIT_M_SLIDE},
    {"STONE_ATTACK", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_THROW},
    {"JUMP_BEGIN_WEAPON", ANIMKIT_ONESHOT, 10, 0, ANIMKIT_M_JUMP_BEGIN},
    {"JUMP_BEGIN_NO_WEAPON", ANIMKIT_ONESHOT, 10, 0, ANIMKIT_M_JUMP_BEGIN},
    {"JUMP_END_WEAPON", ANIMKIT_IDLE, 20, 0, ANIMKIT_M_JUMP},
    {"JUMP_END_NO_WEAPON", ANIMKIT_IDLE, 20, 0, ANIMKIT_M_JUMP},
    {"FALL", ANIMKIT_IDLE, 21, 0, ANIMKIT_M_FALL},
    {"R2L_swing_start", ANIMKIT_ONESHOT, 26, 0, ANIMKIT_M_SWING_R2L},
    {"L2R_swing_start", ANIMKIT_ONESHOT, 26, 0, ANIMKIT_M_SWING_L2R},
    {"LAND_WEAPON", ANIMKIT_ONESHOT, 8, 0, ANIMKIT_M_LAND},
    {"LAND_NO_WEAPON", ANIMKIT_ONESHOT, 8, 0, ANIMKIT_M_LAND},
    {"LAND_HARD", ANIMKIT_ONESHOT, 24, 0, ANIMKIT_M_LAND_HARD},
    {"LAND_HARD1", ANIMKIT_ONESHOT, 24, 0, ANIMKIT_M_LAND_HARD},
    {"STAFF_JUMP_STRIKE_LAND", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_CHOP_LAND},
    {"GLINDER_JUMP_STRIKE_LAND", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_CHOP_LAND},
    {"POLE_PLANT", ANIMKIT_WALK, 20, 180.0f, ANIMKIT_M_POLE_VAULT},
    {"pole_slide", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_POLE_SLIDE},
    {"DEATH", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_DEATH},
    {"death_water", ANIMKIT_ONESHOT, 40, 0, ANIMKIT_M_DROWN},
    {"damage_front", ANIMKIT_ONESHOT, 12, 0, ANIMKIT_M_HIT},
    {"mine_cart_idle", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_MINE_CART},
    {"mine_cart_swing", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_SWING_R2L},
    {"CLIMB_CLIFF", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_CLIMB_UP},
    {"CLIMB_DOWN_CLIFF", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_CLIMB_DOWN},
    {"CLIMB_LEFT_CLIFF", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_CLIMB_SIDE},
    {"CLIMB_RIGHT_CLIFF", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_CLIMB_SIDE},
    {"CLIMB_IDLE_CLIFF", ANIMKIT_IDLE, 25, 0, ANIMKIT_M_CLIMB_HOLD},
    {"edge_pullup", ANIMKIT_ONESHOT, 30, 0, ANIMKIT_M_PULL_UP},
    {"EDGE_IDLE", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_HANG},
    {"EDGE_LEFT", ANIMKIT_WALK, 31, 60.0f, ANIMKIT_M_SHIMMY},
    {"EDGE_RIGHT", ANIMKIT_WALK, 31, 60.0f, ANIMKIT_M_SHIMMY},
    {"edge_mount_above", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_PULL_UP},
    {"edge_mount_easy", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_PULL_UP},
    {"ROPE_IDLE", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_CLIMB_HOLD},
    {"ROPE_CLIMB_UP", ANIMKIT_WALK, 31, 80.0f, ANIMKIT_M_CLIMB_UP},
    {"ROPE_CLIMB_DOWN", ANIMKIT_WALK, 31, -80.0f, ANIMKIT_M_CLIMB_DOWN},
    {"ROPE_SLIDE", ANIMKIT_IDLE, 11, 0, ANIMKIT_M_LADDER_SLIDE},
    {"ROPE_STOP_SLIDE", ANIMKIT_ONESHOT, 10, 0, ANIMKIT_M_LAND},
    {"ROPE_REACH", ANIMKIT_ONESHOT, 10, 0, ANIMKIT_M_REACH_SIDE},
    {"ROPE_REACH_IDLE", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_REACH_SIDE},
    {"CLIMB_UP_LADDER", ANIMKIT_WALK, 31, 60.0f, ANIMKIT_M_CLIMB_UP},
    {"CLIMB_DOWN_LADDER", ANIMKIT_WALK, 31, -60.0f, ANIMKIT_M_CLIMB_DOWN},
    {"SLIDE_DOWN_LADDER", ANIMKIT_IDLE, 21, 0, ANIMKIT_M_LADDER_SLIDE},
    {"ladder_idle", ANIMKIT_IDLE, 31, 0, ANIMKIT_M_CLIMB_HOLD},
    {"mount_ladder_top", ANIMKIT_ONESHOT, 20, 0, ANIMKIT_M_PULL_UP},
    {"jump_to_ladder_left", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_REACH_SIDE},
    {"jump_to_ladder_right", ANIMKIT_ONESHOT, 15, 0, ANIMKIT_M_REACH_SIDE},
    {"ladder_dismount", ANIMKIT_WALK, 30, 200.0f, ANIMKIT_M_WALK},
    {"MOUTH_LAYER", ANIMKIT_MASKED, 12, 0, ANIMKIT_M_MOUTH},
    {"conversation", ANIMKIT_MASKED, 31, 0, ANIMKIT_M_TALK},
    {"blink", ANIMKIT_MASKED, 6, 0, ANIMKIT_M_BLINK},
    {"equip_weapon", ANIMKIT_MASKED, 20, 0, ANIMKIT_M_EQUIP},
    {"damage_poison", ANIMKIT_MASKED, 30, 0, ANIMKIT_M_SHUDDER},
};
} // namespace

// Climbing animations travel up or down: their root moves along y instead of z.
static bool animkit_PlayerClimbs(const char* pName)
{
    // A result of 0 from find means the name starts with the word. CLIMB_UP_LADDER and
    // ROPE_CLIMB_UP pass; CLIMB_CLIFF does not, as it lacks LADDER, and its row has no travel to
    // turn. The test is case-sensitive.
    const std::string s(pName);
    return (s.find("CLIMB_") == 0 && s.find("LADDER") != std::string::npos) || s.find("ROPE_CLIMB_") == 0;
}
// The dismount at a ladder's top rises and moves on over the edge.
static bool animkit_PlayerDismounts(const char* pName) { return std::string(pName) == "ladder_dismount"; }
// Shimmying along an edge and the side steps travel sideways: right is the
// body's -x, left its +x.
static f32 animkit_PlayerShimmies(const char* pName)
{
    // Zero means the clip does not go sideways, and the caller tests for exactly that. A new
    // sideways clip must be named here or its travel stays along z.
    const std::string s(pName);
    if (s == "EDGE_RIGHT" || s == "glinder_targ_right" || s == "sneak_strafe_right")
        return -1.0f;
    return (s == "EDGE_LEFT" || s == "glinder_targ_left" || s == "sneak_strafe_left") ? 1.0f : 0.0f;
}

// The root's travel is kept when the player is shrunk: the states' speeds
// and the climbs' rates are in world units.
static void animkit_ScalePlayer(animw_group& G, f32 s)
{
    // Starts at 1 so that the root bone keeps its place; the other bones' offsets from their
    // parents shrink.
    for (size_t b = 1; b < G.Bones.size(); ++b)
        G.Bones[b].Translation *= s;
    for (animw_anim& A : G.Anims)
    {
        // Keys lie frame after frame, one per channel, so a key whose index divides evenly by the
        // channel count is the first channel of its frame. With 20 channels, keys 0, 20 and 40 are
        // left alone.
        const size_t nChannels = static_cast<size_t>(G.Channels(A));
        for (size_t k = 0; k < A.Keys.size(); ++k)
            if (k % nChannels != 0)
                A.Keys[k].Translation *= s;
    }
}

static void animkit_PlayerSetKitSize(animw_group& G)
{
    // The skeleton has to be complete before the first clip is added, foot bones included, so that
    // the clips have keys for them.
    animkit_Humanoid(G, "WemblePCAnims");
    animkit_AddPlayerFootBones(G);
    for (const animkit_player_anim& A : s_AnimKitPlayer)
    {
        const s32 i = animkit_AddAnim(G, A.pName, A.Kind, A.nFrames, 30, A.Amount);
        animkit_PoseAnim(G, i, A.Motion);
        const bool bDismount = animkit_PlayerDismounts(A.pName);
        const f32 Side = animkit_PlayerShimmies(A.pName);
        // Most clips are finished at this point; only climbs, the dismount and sideways clips need
        // their root keys rewritten.
        if (!animkit_PlayerClimbs(A.pName) && !bDismount && Side == 0.0f)
            continue;
        // Taken after the clip is added and dropped before the next one, which could move the
        // clips in memory.
        animw_anim& Anim = G.Anims[static_cast<size_t>(i)];
        const size_t nChannels = Anim.Keys.size() / static_cast<size_t>(Anim.nFrames);
        for (s32 f = 0; f < Anim.nFrames; f++)
        {
            // The first key of frame f, which holds the root's travel.
            vector3& T = Anim.Keys[static_cast<size_t>(f) * nChannels].Translation;
            // For EDGE_RIGHT a key at z 60 becomes x -60 with z 0 and its height kept. In the
            // other branch a ROPE_CLIMB_DOWN key at z -80 becomes y -80, and a ladder_dismount key
            // at z 200 becomes y 200 and z 60.
            if (Side != 0.0f)
                T.Set(Side * T.z, T.y, 0.0f);
            else
                T.Set(T.x, T.z, bDismount ? T.z * 0.3f : 0.0f);
        }
    }
    // Comes after the loop because it puts events on R2L_swing_start, L2R_swing_start and
    // STONE_ATTACK, which the table makes.
    animkit_PlayerCombatSet(G);
    // Comes last so that it also reaches the combat set's clips, such as TARG_JUMP and L2R_swing,
    // and the steps of its walks.
    animkit_AddPlayerEvents(G);
}

void animkit_PlayerSet(animw_group& G)
{
    animkit_PlayerSetKitSize(G);
    // Scaling waits until the whole set exists, so the combat clips shrink along with the rest.
    animkit_ScalePlayer(G, ANIMKIT_PLAYER_SCALE);
}

//------------------------------------------------------------------ the body

animkit_body::animkit_body(const animw_group& G) : m_Group(G), m_Bind(G.Bones.size())
{
    // Model-space bind places of the bones (parents come first).
    for (size_t i = 0; i < G.Bones.size(); ++i)
    {
        matrix4 Local;
        Local.Identity();
        Local.Setup(G.Bones[i].Rotation);
        Local.SetTranslation(G.Bones[i].Translation);
        // The parent's place is read from m_Bind, so a bone listed before its parent would be
        // built on an entry not yet filled. A negative parent marks a bone with none, whose local
        // place is already its model place.
        m_Bind[i] = G.Bones[i].Parent >= 0 ? m_Bind[static_cast<size_t>(G.Bones[i].Parent)] * Local : Local;
    }
}

s32 animkit_body::Bone(const char* pName) const
{
    for (size_t i = 0; i < m_Group.Bones.size(); ++i)
        if (m_Group.Bones[i].Name == pName)
            return static_cast<s32>(i);
    // An unknown name gives the root and no error, so a misspelt bone ties its shape to bone 0.
    // Unlike the lookup in anim_kit_events.cpp, this one minds case.
    return 0;
}

vector3 animkit_body::At(const char* pName) const
{
    // With no bones there is no entry 0 to fall back on, so the origin is returned instead.
    return m_Bind.empty() ? vector3(0, 0, 0) : m_Bind[static_cast<size_t>(Bone(pName))].GetTranslation();
}

void animkit_body::Vertex(const vector3& P, const vector3& N, f32 U, f32 V, s32 BoneIndex)
{
    tool_skin_vertex Vx;
    Vx.P[0] = P.x, Vx.P[1] = P.y, Vx.P[2] = P.z;
    Vx.N[0] = N.x, Vx.N[1] = N.y, Vx.N[2] = N.z;
    // A cell of 0 or more replaces the caller's U and V. Cells count along the rows of a 4 by 4
    // grid: cell 6 is column 2, row 1, giving U 0.625 and V 0.375. Cells 0 to 15 stay within the
    // texture.
    if (m_Cell >= 0)
    {
        // The middle of the cell: every corner takes its colour alone.
        U = (static_cast<f32>(m_Cell % 4) + 0.5f) * 0.25f;
        V = (static_cast<f32>(m_Cell / 4) + 0.5f) * 0.25f;
    }
    Vx.UV[0] = U, Vx.UV[1] = V;
    // Only the first bone slot is written, so a vertex is given one bone; the rest of it stays as
    // tool_skin_vertex sets it up.
    Vx.Bones[0] = BoneIndex;
    m_Vertices.push_back(Vx);
}

// Lo must be the smaller corner on each axis, in model space. The six faces share no vertices, so
// that each keeps its own flat normal: a box costs 24 vertices and 36 indices.
void animkit_body::Box(const vector3& Lo, const vector3& Hi, const char* pBone)
{
    // Corner numbers are three bits choosing Hi over Lo: 4 for x, 2 for y, 1 for z. Corner 5 is
    // therefore Hi.x, Lo.y, Hi.z. Row f here belongs with row f of the normals.
    static const s32 s_Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    static const f32 s_Normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const s32 BoneIndex = Bone(pBone);
    for (s32 f = 0; f < 6; f++)
    {
        // Must be read before the face's vertices are pushed, as its indices count from here.
        // Indices are 16 bits wide, so a body has to stay within 65536 vertices or they wrap round
        // to earlier ones.
        const uint16_t Base = static_cast<uint16_t>(m_Vertices.size());
        for (s32 k = 0; k < 4; k++)
        {
            const s32 c = s_Faces[f][k];
            const vector3 P((c & 4) ? Hi.x : Lo.x, (c & 2) ? Hi.y : Lo.y, (c & 1) ? Hi.z : Lo.z);
            Vertex(P, vector3(s_Normals[f][0], s_Normals[f][1], s_Normals[f][2]), (k == 1 || k == 2) ? 1.0f : 0.0f,
                   (k >= 2) ? 1.0f : 0.0f, BoneIndex);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            m_Indices.push_back(static_cast<uint16_t>(Base + i));
    }
}

// Makes a square bar from A to B that may taper. A radius is half the width of a side, so the
// corners stand about 1.41 times as far from the axis. The whole bar follows one bone.
void animkit_body::Limb(const vector3& A, const vector3& B, f32 RadiusA, f32 RadiusB, const char* pBone)
{
    // Two axes across the limb: any direction not along it, made square to it.
    vector3 d = B - A;
    const f32 L = d.Length();
    // When A and B coincide there is no direction to normalise, and dividing by the zero length is
    // avoided by taking straight up.
    d = L > 0.0f ? d * (1.0f / L) : vector3(0, 1, 0);
    // The reference must not run nearly along the limb, or the cross product shrinks towards zero
    // and the division below breaks down. A vertical limb has d.y of 1 and so takes the x axis.
    const vector3 Ref = std::fabs(d.y) < 0.9f ? vector3(0, 1, 0) : vector3(1, 0, 0);
    vector3 u = d.Cross(Ref);
    u = u * (1.0f / u.Length());
    const vector3 v = u.Cross(d);
    // The corners go round the limb in order, so neighbours share a side. The side loop and the
    // end caps both rely on this.
    const vector3 Corners[4] = {u + v, v - u, vector3(0, 0, 0) - u - v, u - v};
    const s32 BoneIndex = Bone(pBone);
    // The four sides, then the two ends.
    for (s32 k = 0; k < 4; k++)
    {
        const vector3 &c0 = Corners[k], &c1 = Corners[(k + 1) % 4];
        vector3 n = (c0 + c1);
        // Two neighbouring corners add up to twice u or v, up to sign, so the length is 2 and
        // never zero. The normal stays square to the axis even when the limb tapers.
        n = n * (1.0f / n.Length());
        const uint16_t Base = static_cast<uint16_t>(m_Vertices.size());
        Vertex(A + c0 * RadiusA, n, 0, 0, BoneIndex);
        Vertex(A + c1 * RadiusA, n, 1, 0, BoneIndex);
        Vertex(B + c1 * RadiusB, n, 1, 1, BoneIndex);
        Vertex(B + c0 * RadiusB, n, 0, 1, BoneIndex);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            m_Indices.push_back(static_cast<uint16_t>(Base + i));
    }
    for (s32 End = 0; End < 2; End++)
    {
        const f32 R = End ? RadiusB : RadiusA;
        // An end of radius 0 is a point and needs no cap; the four sides already meet there.
        if (R <= 0.0f)
            continue;
        const vector3 At = End ? B : A, n = End ? d : vector3(0, 0, 0) - d;
        const uint16_t Base = static_cast<uint16_t>(m_Vertices.size());
        for (s32 k = 0; k < 4; k++)
            Vertex(At + Corners[k] * R, n, (k == 1 || k == 2) ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f, BoneIndex);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            m_Indices.push_back(static_cast<uint16_t>(Base + i));
    }
}

void animkit_body::Tri(const vector3& A, const char* pBoneA, const vector3& B, const char* pBoneB,
                       const vector3& C, const char* pBoneC)
{
    // The order of A, B and C decides which way the normal faces. Corners in one line, or falling
    // together, have no normal, so up is used and the triangle is still added.
    vector3 n = (B - A).Cross(C - A);
    const f32 L = n.Length();
    n = L > 0.0f ? n * (1.0f / L) : vector3(0, 1, 0);
    const uint16_t Base = static_cast<uint16_t>(m_Vertices.size());
    // Each corner may follow its own bone, so a triangle can stretch across a joint.
    Vertex(A, n, 0, 0, Bone(pBoneA));
    Vertex(B, n, 1, 0, Bone(pBoneB));
    Vertex(C, n, 1, 1, Bone(pBoneC));
    for (uint16_t i : {0, 1, 2})
        m_Indices.push_back(static_cast<uint16_t>(Base + i));
}

void animkit_body::Quad(const vector3& A, const char* pBoneA, const vector3& B, const char* pBoneB,
                        const vector3& C, const char* pBoneC, const vector3& D, const char* pBoneD)
{
    // The split runs from A to C, and each half has its own normal, so four corners that are not
    // in one plane show a crease there.
    Tri(A, pBoneA, B, pBoneB, C, pBoneC);
    Tri(A, pBoneA, C, pBoneC, D, pBoneD);
}

// The box is square to the axes, not turned along the bone, so a slanting segment gets a thicker
// one. Places at x 10 and 30 with a pad of 5 span x 5 to 35. Taking the smaller and larger of each
// coordinate lets a child lie below or behind its parent. The box follows pFrom alone, so it
// swings with the upper joint.
void animkit_body::Segment(const char* pFrom, const char* pTo, f32 Pad)
{
    const vector3 A = At(pFrom), B = At(pTo);
    const vector3 Lo(std::min(A.x, B.x) - Pad, std::min(A.y, B.y) - Pad, std::min(A.z, B.z) - Pad);
    const vector3 Hi(std::max(A.x, B.x) + Pad, std::max(A.y, B.y) + Pad, std::max(A.z, B.z) + Pad);
    Box(Lo, Hi, pFrom);
}

void animkit_body::Scale(f32 s)
{
    // Only vertices already added are scaled, about the model's origin, so call this once after
    // the last shape. Normals keep their direction under an even scale and are left alone.
    for (tool_skin_vertex& V : m_Vertices)
        for (f32& c : V.P)
            c *= s;
}

tool_geom animkit_body::Geometry(const char* pTexture) const
{
    tool_geom Geom = tool_GeomSkinned(m_Vertices, m_Indices, false, pTexture);
    // The flag is added to whatever the material already has, and lets a triangle show whichever
    // way its corners wind.
    for (tool_material& Mat : Geom.Materials)
        Mat.Flags |= 0x01; // two-sided
    return Geom;
}

tool_geom animkit_PlayerBody()
{
    // Laid out on the kit-sized skeleton, then shrunk as the skeleton is.
    animw_group G;
    // The shapes below are measured in kit units, so this needs the unshrunk skeleton;
    // animkit_PlayerSet would shrink the bones' places once here and again in the final scale.
    animkit_PlayerSetKitSize(G);
    animkit_body B(G);
    // Trunk and head round the spine's places.
    const vector3 Pelvis = B.At("pelvis"), Chest = B.At("chest"), Head = B.At("head");
    B.Box(Pelvis + vector3(-13, -10, -8), Pelvis + vector3(13, 10, 8), "pelvis");
    // The bottom is at the pelvis plus 10, exactly where the pelvis box ends, so the trunk has no
    // gap. Its width and depth are set round the model's middle, not round the chest bone.
    B.Box(vector3(-15, Pelvis.y + 10, -9), vector3(15, Chest.y + 22, 9), "chest");
    B.Box(Head + vector3(-9, -2, -9), Head + vector3(9, 20, 9), "head");
    // Limbs: a box on each segment from a bone to its child, padded round it.
    const struct
    {
        const char *pFrom, *pTo;
        f32 Pad;
    } Segments[] = {
        {"l_upperarm", "l_forearm", 5}, {"l_forearm", "l_hand", 4}, {"r_upperarm", "r_forearm", 5},
        {"r_forearm", "r_hand", 4},     {"l_thigh", "l_calf", 7},   {"l_calf", "l_foot", 6},
        {"r_thigh", "r_calf", 7},       {"r_calf", "r_foot", 6},
    };
    for (const auto& S : Segments)
        B.Segment(S.pFrom, S.pTo, S.Pad);
    // Hands and feet.
    for (const char* p : {"l_hand", "r_hand"})
        B.Box(B.At(p) + vector3(-4, -4, -4), B.At(p) + vector3(4, 4, 4), p);
    // Only x comes from the bone: the sole is set at height 0 and the top at 8, and the box
    // reaches further ahead, to z 14, than behind, to -6.
    for (const char* p : {"l_foot", "r_foot"})
        B.Box(vector3(B.At(p).x - 5, 0, -6), vector3(B.At(p).x + 5, 8, 14), p);
    // Has to follow the last box and use the factor animkit_PlayerSet uses, or the body would not
    // fit the skeleton.
    B.Scale(ANIMKIT_PLAYER_SCALE);
    return B.Geometry(ANIMKIT_PLAYER_BODY_TEXTURE);
}

bool animkit_WritePlayerBodyTexture(const char* pPath)
{
    // The 64 pixels are one colour with the top byte full, so the texture coordinates the boxes
    // carry do not affect how the body looks. The result is whatever the texture writer reports.
    const std::vector<uint32_t> Px(8 * 8, 0xFF000000u | ANIMKIT_PLAYER_BODY_RGB);
    return tool_TextureWrite(pPath, 8, 8, Px);
}
