// The procedural character kit: skeletons and simple, distinct generated
// animations for tests, fixtures and the sample data. Angles of the
// generated poses are in degrees; units are centimetres.
#include "anim_writer.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
constexpr f32 ANIMKIT_DEG = 3.14159265f / 180.0f;

struct animkit_bonedef
{
    const char* pName;
    s32 Parent;
    f32 x, y, z;
    f32 RollDeg; // bind rotation about z
};

const animkit_bonedef s_Humanoid[] = {
    {"root", -1, 0, 0, 0, 0},
    {"pelvis", 0, 0, 95, 0, 0},
    {"spine", 1, 0, 10, 0, 0},
    {"chest", 2, 0, 20, 0, 0},
    {"neck", 3, 0, 20, 0, 0},
    {"head", 4, 0, 10, 0, 0},
    {"face_brow_left_mid", 5, 3, 12, 8, 0},
    {"face_brow_right_mid", 5, -3, 12, 8, 0},
    {"BoneJaw", 5, 0, 2, 5, 0},
    {"l_upperarm", 3, 18, 15, 0, -10},
    {"l_forearm", 9, 28, 0, 0, 0},
    {"l_hand", 10, 25, 0, 0, 0},
    {"r_upperarm", 3, -18, 15, 0, 10},
    {"r_forearm", 12, -28, 0, 0, 0},
    {"r_hand", 13, -25, 0, 0, 0},
    {"l_thigh", 1, 10, -5, 0, 0},
    {"l_calf", 15, 0, -45, 0, 0},
    {"l_foot", 16, 0, -45, 0, 0},
    {"r_thigh", 1, -10, -5, 0, 0},
    {"r_calf", 18, 0, -45, 0, 0},
    {"r_foot", 19, 0, -45, 0, 0},
    {"_coll", 0, 0, 90, 0, 0},
};

const animkit_bonedef s_Creature[] = {
    {"root", -1, 0, 0, 0, 0},
    {"body", 0, 0, 40, 0, 0},
    {"neck", 1, 0, 5, 25, 0},
    {"head", 2, 0, 5, 10, 0},
    {"BoneJaw", 3, 0, -3, 8, 0},
    {"BoneTail1", 1, 0, 0, -25, 0},
    {"BoneTail2", 5, 0, 0, -15, 0},
    {"BoneTail3", 6, 0, 0, -15, 0},
    {"fl_leg", 1, 10, -5, 18, 0},
    {"fr_leg", 1, -10, -5, 18, 0},
    {"bl_leg", 1, 10, -5, -18, 0},
    {"br_leg", 1, -10, -5, -18, 0},
    {"_coll", 0, 0, 35, 0, 0},
};

// The creature with a long tail ("BoneTail1" to "BoneTail12", each a little
// shorter than the last), two eyelid nubs on its head and two folded wings.
const animkit_bonedef s_Dragon[] = {
    {"root", -1, 0, 0, 0, 0},         {"body", 0, 0, 40, 0, 0},          {"neck", 1, 0, 5, 25, 0},
    {"head", 2, 0, 5, 10, 0},         {"BoneJaw", 3, 0, -3, 8, 0},       {"BoneTail1", 1, 0, 0, -20, 0},
    {"BoneTail2", 5, 0, 0, -10, 0},   {"BoneTail3", 6, 0, 0, -10, 0},    {"BoneTail4", 7, 0, -1, -9, 0},
    {"BoneTail5", 8, 0, -1, -9, 0},   {"BoneTail6", 9, 0, -1, -8, 0},    {"BoneTail7", 10, 0, -1, -8, 0},
    {"BoneTail8", 11, 0, -1, -7, 0},  {"BoneTail9", 12, 0, -1, -7, 0},   {"BoneTail10", 13, 0, -1, -6, 0},
    {"BoneTail11", 14, 0, -1, -6, 0}, {"BoneTail12", 15, 0, -1, -5, 0},  {"EyelidULNub", 3, 3, 4, 6, 0},
    {"EyelidURNub", 3, -3, 4, 6, 0},  {"fl_leg", 1, 10, -5, 18, 0},      {"fr_leg", 1, -10, -5, 18, 0},
    {"bl_leg", 1, 10, -5, -18, 0},    {"br_leg", 1, -10, -5, -18, 0},    {"_coll", 0, 0, 35, 0, 0},
    // Wings folded over its back: the shoulder on the body, the elbow up and
    // back from it, the tip (no bone) down and back along the flank.
    {"l_wing1", 1, 11, 8, 8, 0},      {"l_wing2", 24, 6, 12, -10, 0},    {"r_wing1", 1, -11, 8, 8, 0},
    {"r_wing2", 26, -6, 12, -10, 0},
};

quaternion animkit_Axis(f32 x, f32 y, f32 z, f32 Degrees)
{
    const f32 h = 0.5f * Degrees * ANIMKIT_DEG;
    const f32 s = std::sin(h);
    return quaternion(x * s, y * s, z * s, std::cos(h));
}

void animkit_Build(animw_group& G, const char* pName, const animkit_bonedef* pDefs, size_t n)
{
    G = animw_group();
    G.Name = pName;
    for (size_t i = 0; i < n; ++i)
    {
        animw_bone B;
        B.Name = pDefs[i].pName;
        B.Parent = pDefs[i].Parent;
        B.Translation.Set(pDefs[i].x, pDefs[i].y, pDefs[i].z);
        B.Rotation = animkit_Axis(0, 0, 1, pDefs[i].RollDeg);
        G.Bones.push_back(B);
    }
}

s32 animkit_Bone(const animw_group& G, const char* pName)
{
    for (size_t i = 0; i < G.Bones.size(); ++i)
        if (!strcasecmp(G.Bones[i].Name.c_str(), pName))
            return static_cast<s32>(i);
    return -1;
}

bool animkit_Contains(const std::string& s, const char* pPart) { return s.find(pPart) != std::string::npos; }

// The model-space bind matrix of a bone: its chain of bind poses from the root.
matrix4 animkit_BindMatrix(const animw_group& G, s32 Bone)
{
    matrix4 M;
    M.Identity();
    for (s32 b = Bone; b >= 0 && b < static_cast<s32>(G.Bones.size()); b = G.Bones[static_cast<size_t>(b)].Parent)
    {
        const animw_bone& B = G.Bones[static_cast<size_t>(b)];
        matrix4 L;
        L.Setup(B.Rotation);
        L.PreScale(B.Scale);
        L.SetTranslation(B.Translation);
        M = L * M;
    }
    return M;
}

// Turns a bone's key by an extra rotation after its bind rotation.
void animkit_Turn(animw_key& K, const quaternion& q) { K.Rotation = K.Rotation * q; }
} // namespace

void animkit_Humanoid(animw_group& G, const char* pName)
{
    animkit_Build(G, pName, s_Humanoid, sizeof(s_Humanoid) / sizeof(s_Humanoid[0]));
}

// A four-legged skeleton and the creatures' set: IDLE, WALK, ATTACK, DIE.
static void animkit_FourLegged(animw_group& G, const char* pName, const animkit_bonedef* pDefs, size_t n)
{
    animkit_Build(G, pName, pDefs, n);
    animkit_AddAnim(G, "IDLE", ANIMKIT_IDLE, 31, 30);
    animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 33, 30, 60.0f);
    animkit_AddAnim(G, "ATTACK", ANIMKIT_ONESHOT, 20, 30);
    animkit_AddAnim(G, "DIE", ANIMKIT_ONESHOT, 40, 30);
}

void animkit_Creature(animw_group& G, const char* pName)
{
    animkit_FourLegged(G, pName, s_Creature, sizeof(s_Creature) / sizeof(s_Creature[0]));
}

void animkit_Dragon(animw_group& G, const char* pName)
{
    animkit_FourLegged(G, pName, s_Dragon, sizeof(s_Dragon) / sizeof(s_Dragon[0]));
}

s32 animkit_AddAnim(animw_group& G, const char* pName, animkit_kind Kind, s32 nFrames, s32 Fps, f32 Amount,
                    s32 Columns, s32 Rows)
{
    animw_anim A;
    A.Name = pName;
    A.Fps = Fps;
    if (Kind == ANIMKIT_HEADGRID)
        nFrames = Columns * Rows < 2 ? 2 : Columns * Rows;
    A.nFrames = nFrames;
    A.bLoop = Kind == ANIMKIT_IDLE || Kind == ANIMKIT_WALK;
    A.bMasked = Kind == ANIMKIT_MASKED;
    // Humanoids carry the four held-prop channels.
    const s32 RHand = animkit_Bone(G, "r_hand"), LHand = animkit_Bone(G, "l_hand");
    if (RHand >= 0 && LHand >= 0)
        A.Props = {{"Weapon", RHand}, {"RangedWeapon", RHand}, {"Shield", LHand}, {"HeldAmmo", LHand}};
    const s32 nBones = static_cast<s32>(G.Bones.size());
    const s32 N = nBones + static_cast<s32>(A.Props.size());
    A.Static.assign(static_cast<size_t>(N), 0);
    if (Kind == ANIMKIT_TURN)
    {
        // The heading the turn ends at, once round: a right turn (a negative
        // Amount) ends at 2 pi less its angle.
        f32 Radians = Amount * ANIMKIT_DEG;
        if (Radians < 0.0f)
            Radians += 2.0f * 3.14159265f;
        const f32 Units = Radians / 0.000095875264f;
        A.TurnHeading = static_cast<u16>(Units > 65535.0f ? 65535.0f : Units);
    }
    const s32 Head = animkit_Bone(G, "head"), Jaw = animkit_Bone(G, "BoneJaw");
    s32 Chest = animkit_Bone(G, "chest");
    if (Chest < 0)
        Chest = animkit_Bone(G, "body");
    s32 Arm = animkit_Bone(G, "r_upperarm");
    if (Arm < 0)
        Arm = Head;
    // A prop key is in the bind pose's model space (the players multiply it
    // by its bone's skinning matrix): the bone's bind frame, a little along
    // the bone's own z.
    std::vector<animw_key> PropKeys(A.Props.size());
    for (size_t i = 0; i < A.Props.size(); ++i)
    {
        const matrix4 Bind = animkit_BindMatrix(G, A.Props[i].Bone);
        PropKeys[i].Rotation = Bind.GetQuaternion();
        PropKeys[i].Translation = Bind.Transform(vector3(0.0f, 0.0f, 5.0f + 2.0f * static_cast<f32>(i)));
        // The weapons' frame: y runs on from the forearm through the fist
        // (a staff held in it extends the arm), z leaves the fist forward (a
        // sword's blade, after the player's quarter turn about x), and the
        // frame is scaled by 1 / 2.3, so the sword that the player scales by
        // 2.3 is modelled in centimetres.
        if (A.Props[i].Name == "Weapon" || A.Props[i].Name == "RangedWeapon")
        {
            const f32 Fingers = G.Bones[static_cast<size_t>(A.Props[i].Bone)].Translation.x < 0.0f ? 90.0f : -90.0f;
            PropKeys[i].Rotation = PropKeys[i].Rotation * animkit_Axis(0, 0, 1, Fingers);
            PropKeys[i].Scale = vector3(1.0f, 1.0f, 1.0f) * (1.0f / 2.3f);
        }
    }
    for (s32 f = 0; f < nFrames; ++f)
    {
        const f32 p = static_cast<f32>(f) / static_cast<f32>(nFrames - 1);
        const f32 Cycle = std::sin(2.0f * 3.14159265f * p);
        std::vector<animw_key> Frame(static_cast<size_t>(N));
        for (s32 b = 0; b < nBones; ++b)
        {
            Frame[b].Scale = G.Bones[b].Scale;
            Frame[b].Rotation = G.Bones[b].Rotation;
            Frame[b].Translation = G.Bones[b].Translation;
        }
        for (size_t i = 0; i < A.Props.size(); ++i)
            Frame[nBones + i] = PropKeys[i];
        switch (Kind)
        {
        case ANIMKIT_IDLE:
            if (Chest >= 0)
                animkit_Turn(Frame[Chest], animkit_Axis(1, 0, 0, 3.0f * Cycle));
            for (s32 b = 0; b < nBones; ++b)
                if (animkit_Contains(G.Bones[b].Name, "Tail"))
                    animkit_Turn(Frame[b], animkit_Axis(0, 1, 0, 10.0f * Cycle));
            break;
        case ANIMKIT_WALK:
        {
            Frame[0].Translation.Set(0.0f, 0.0f, Amount * p);
            s32 Side = 1;
            for (s32 b = 0; b < nBones; ++b)
                if (animkit_Contains(G.Bones[b].Name, "thigh") || animkit_Contains(G.Bones[b].Name, "_leg") ||
                    animkit_Contains(G.Bones[b].Name, "upperarm"))
                {
                    const bool bArm = animkit_Contains(G.Bones[b].Name, "upperarm");
                    animkit_Turn(Frame[b], animkit_Axis(1, 0, 0, (bArm ? -20.0f : 25.0f) * Side * Cycle));
                    Side = -Side;
                }
            if (Chest >= 0)
                Frame[Chest].Translation.y += 1.5f * std::sin(4.0f * 3.14159265f * p);
            break;
        }
        case ANIMKIT_TURN:
            Frame[0].Rotation = animkit_Axis(0, 1, 0, Amount * p);
            break;
        case ANIMKIT_ONESHOT:
            if (Arm >= 0)
                animkit_Turn(Frame[Arm], animkit_Axis(1, 0, 0, -90.0f * std::sin(3.14159265f * p)));
            if (Jaw >= 0)
                animkit_Turn(Frame[Jaw], animkit_Axis(1, 0, 0, 25.0f * std::sin(3.14159265f * p)));
            if (Chest >= 0)
                animkit_Turn(Frame[Chest], animkit_Axis(1, 0, 0, 10.0f * p));
            break;
        case ANIMKIT_HEADGRID:
            // The look layer multiplies each driven key onto the pose below:
            // only the head is driven, or the bind rolls of the arms would be
            // applied twice.
            for (s32 b = 0; b < N; ++b)
                A.Static[b] = b == Head ? 0 : 1;
            if (Head >= 0)
            {
                const s32 i = f % Columns, j = f / Columns;
                const f32 Yaw = Columns > 1 ? (2.0f * i / (Columns - 1) - 1.0f) * 60.0f : 0.0f;
                const f32 Pitch = Rows > 1 ? (2.0f * j / (Rows - 1) - 1.0f) * 30.0f : 0.0f;
                Frame[Head].Rotation = animkit_Axis(0, 1, 0, Yaw) * animkit_Axis(1, 0, 0, Pitch);
            }
            break;
        case ANIMKIT_MASKED:
            for (s32 b = 0; b < N; ++b)
                A.Static[b] = 1;
            for (const char* pBone : {"r_upperarm", "r_forearm", "r_hand"})
            {
                const s32 b = animkit_Bone(G, pBone);
                if (b >= 0)
                {
                    A.Static[b] = 0;
                    animkit_Turn(Frame[b], animkit_Axis(0, 0, 1, 40.0f * Cycle));
                }
            }
            break;
        }
        // Wings ("l_wing1" ...): folded, breathing while it idles, spread out
        // and up through a one-shot, beating gently as it walks.
        for (s32 b = 0; b < nBones; ++b)
        {
            const std::string& Name = G.Bones[b].Name;
            if (!animkit_Contains(Name, "wing"))
                continue;
            const f32 Side = Name[0] == 'r' ? -1.0f : 1.0f, Outer = animkit_Contains(Name, "wing2") ? 0.5f : 1.0f;
            f32 Roll = 0.0f;
            if (Kind == ANIMKIT_IDLE)
                Roll = 2.0f * Cycle;
            else if (Kind == ANIMKIT_ONESHOT)
                Roll = -60.0f * Outer * std::sin(3.14159265f * p);
            else if (Kind == ANIMKIT_WALK)
                Roll = -10.0f * Outer * (1.0f + Cycle);
            animkit_Turn(Frame[b], animkit_Axis(0, 0, 1, Side * Roll));
        }
        A.Keys.insert(A.Keys.end(), Frame.begin(), Frame.end());
    }
    if (Kind == ANIMKIT_WALK || Kind == ANIMKIT_ONESHOT)
    {
        // A footstep (or strike) event on the right hand or the root.
        animw_event E;
        E.Type = Kind == ANIMKIT_WALK ? "Sound" : "Generic";
        E.Name = Kind == ANIMKIT_WALK ? "Step" : "Hit";
        E.Ints = {nFrames / 2, nFrames / 2 + 1, RHand >= 0 ? RHand : 0};
        E.Vectors = {vector3(0.0f, 0.0f, 10.0f), vector3(0.0f, 0.0f, 0.0f)};
        A.Events.push_back(E);
    }
    G.Anims.push_back(A);
    return static_cast<s32>(G.Anims.size()) - 1;
}

void animkit_HumanoidSet(animw_group& G, const char* pName)
{
    animkit_Humanoid(G, pName);
    animkit_AddAnim(G, "IDLE", ANIMKIT_IDLE, 31, 30);
    animkit_AddAnim(G, "WALK", ANIMKIT_WALK, 33, 30, 100.0f);
    animkit_AddAnim(G, "RUN", ANIMKIT_WALK, 21, 30, 150.0f);
    animkit_AddAnim(G, "TURN_LEFT", ANIMKIT_TURN, 21, 30, 90.0f);
    animkit_AddAnim(G, "JUMP", ANIMKIT_ONESHOT, 25, 30);
    animkit_AddAnim(G, "DEATH", ANIMKIT_ONESHOT, 40, 30);
    animkit_AddAnim(G, "HEAD_TRACK", ANIMKIT_HEADGRID, 9, 30, 0.0f, 3, 3);
    animkit_AddAnim(G, "WAVE", ANIMKIT_MASKED, 31, 30);
}
