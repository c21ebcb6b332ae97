// Animation group writer: the encoder of ".anim"/".charanim" files (the
// inverse of the engine's reader), its JSON form, the conversion from raw
// animation text, and the procedural character kit that tests and the
// sample data build on. Tools only; one thread at a time.
#pragma once

#include "q_matrix.h"
#include "q_quaternion.h"
#include "q_types.h"
#include "q_vector.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

class raw_anim;

constexpr s32 ANIMW_AUTO = -1;

struct animw_key
{
    vector3 Scale = vector3(1, 1, 1);
    quaternion Rotation = quaternion(0, 0, 0, 1);
    vector3 Translation = vector3(0, 0, 0);
};

struct animw_bone
{
    std::string Name;
    s32 Parent = -1;
    // Bind pose relative to the parent.
    vector3 Scale = vector3(1, 1, 1);
    quaternion Rotation = quaternion(0, 0, 0, 1);
    vector3 Translation = vector3(0, 0, 0);
    // When set, the model-space bind position and inverse bind matrix are
    // written as given instead of being derived from the bind pose.
    bool bExplicitBind = false;
    vector3 Position = vector3(0, 0, 0);
    matrix4 InvBind;
};

struct animw_prop
{
    std::string Name;
    s32 Bone = 0;
};

struct animw_event
{
    std::string Type, Name;
    std::vector<s32> Ints;        // at most 5
    std::vector<f32> Floats;      // at most 8
    std::vector<vector3> Vectors; // at most 2
    std::vector<s32> Bools;       // at most 8
    std::vector<std::string> Strings; // at most 5
};

// Codec indexes of one channel (ANIMW_AUTO: the encoder chooses).
struct animw_codec
{
    s32 Scale = ANIMW_AUTO;
    s32 Rotation = ANIMW_AUTO;
    s32 Translation = ANIMW_AUTO;
};

// A block given as its compressed stream, written verbatim.
struct animw_block
{
    std::vector<u8> Stream;
    u32 Size = 0;
    s32 Frames = 0;
};

struct animw_anim
{
    std::string Name;
    s32 Fps = 30;
    bool bLoop = false;
    bool bMasked = false;
    u16 StartHeading = 0;
    u16 TurnHeading = 0;
    bool bExplicitDisplacement = false; // else last root translation - first
    vector3 Displacement = vector3(0, 0, 0);
    std::vector<animw_prop> Props;  // its prop channels, after the bones
    std::vector<animw_event> Events;
    s32 nFrames = 0;
    std::vector<animw_key> Keys;    // frame-major: frame f, channel c at f * channels + c
    std::vector<u8> Static;         // per channel: 1 when the animation does not drive it
    animw_codec Default;            // for every channel without its own
    std::vector<animw_codec> Codecs; // per channel (optional)
    std::vector<animw_block> Blocks; // optional: verbatim streams
};

struct animw_group
{
    std::string Name;
    std::vector<animw_bone> Bones;
    std::vector<animw_anim> Anims;

    s32 Channels(const animw_anim& A) const { return static_cast<s32>(Bones.size() + A.Props.size()); }
};

// Codec use of one written block, for reports.
struct animw_block_report
{
    std::string Anim;
    s32 Block = 0;
    std::vector<animw_codec> Codecs; // per channel, as written
};

// Stated precision of each codec (largest error of a decoded component).
f32 animw_ScalePrecision(s32 Codec);
f32 animw_RotationPrecision(s32 Codec);
f32 animw_TranslationPrecision(s32 Codec);

// Encodes the group; false with a message in Error when it cannot be written.
bool animw_Write(const animw_group& G, std::vector<u8>& Out, std::string& Error,
                 std::vector<animw_block_report>* pReport = nullptr);

// A group of one bone, "root", holding one animation at 30 frames a second
// whose key of each frame comes from Key (props' lids, pulses, falling pieces).
animw_group animw_OneBoneGroup(const std::string& Group, const std::string& Anim, s32 nFrames, bool bLoop,
                               const std::function<animw_key(s32 Frame)>& Key);

// A one-bone key turned by Pitch, Yaw (degrees) and moved by At (props'
// swings, turns and runs).
animw_key animw_TurnKey(f32 PitchDegrees, f32 YawDegrees, const vector3& At = vector3(0.0f, 0.0f, 0.0f));

// JSON form (see tools/README.md). FromJson: false with a message in Error.
bool animw_FromJson(const nlohmann::ordered_json& J, animw_group& G, std::string& Error);
void animw_ToJson(const animw_group& G, nlohmann::ordered_json& J);

// One animation from raw animation text (name, frames per second, looping).
bool animw_FromRawAnim(const raw_anim& Raw, const char* pAnimName, s32 Fps, bool bLoop, animw_group& G,
                       std::string& Error);

// The procedural character kit: a humanoid of 22 bones (root, pelvis, spine,
// chest, neck, head, "face_brow_left_mid", "face_brow_right_mid", "BoneJaw",
// arms, legs, "_coll") with prop channels "Weapon", "RangedWeapon", "Shield"
// and "HeldAmmo"; generated animations are added by name and kind.
enum animkit_kind
{
    ANIMKIT_IDLE,      // looping breathing sway, no root motion
    ANIMKIT_WALK,      // looping, root travels Distance along +z
    ANIMKIT_TURN,      // one-shot, root turns by Degrees about the vertical
    ANIMKIT_ONESHOT,   // one-shot arm swing (attacks, jumps, deaths)
    ANIMKIT_HEADGRID,  // C x R frames of head looks (left to right, top to bottom)
    ANIMKIT_MASKED,    // drives the right arm only (masked layer)
};

void animkit_Humanoid(animw_group& G, const char* pName);
// A small four-legged test creature with a jaw and a tail ("BoneTail1" to
// "BoneTail3") and its set: IDLE, WALK, ATTACK, DIE.
void animkit_Creature(animw_group& G, const char* pName);
// The creature with a tail of twelve bones ("BoneTail1" to "BoneTail12")
// and the eyelid nubs "EyelidULNub" and "EyelidURNub"; the same set.
void animkit_Dragon(animw_group& G, const char* pName);
// Appends a generated animation; returns its index.
s32 animkit_AddAnim(animw_group& G, const char* pName, animkit_kind Kind, s32 nFrames, s32 Fps,
                    f32 Amount = 0.0f, s32 Columns = 3, s32 Rows = 3);
// The humanoid with its standard set: IDLE, WALK, RUN, TURN_LEFT, JUMP,
// DEATH, HEAD_TRACK (3 x 3), WAVE (masked).
void animkit_HumanoidSet(animw_group& G, const char* pName);
