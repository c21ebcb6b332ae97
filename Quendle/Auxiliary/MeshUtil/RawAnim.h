// Raw animation files: the editable, exported form of a skeletal animation
// (bone hierarchy with bind pose, one key per bone and frame, events, super
// events, props and prop frames), read into flat arrays, plus the skeleton
// operations the tools use. A raw_anim belongs to one thread at a time.
#pragma once

#include "q_types.h"
#include "q_vector.h"
#include "q_quaternion.h"
#include "q_matrix.h"
#include "q_color.h"

class rawtext_reader;

class raw_anim
{
public:
    struct bone
    {
        s32 Index;
        s32 iParent; // -1 for a root; a parent always comes before its children
        s32 nChildren;
        char Name[256];
        vector3 Pos;
        quaternion Rotate;
        vector3 Scale;
        matrix4 BindMatrix;    // built from Scale, Rotate and Pos
        matrix4 InvBindMatrix; // its inverse
        s32 bScaleKeys;
        s32 bRotKeys;
        s32 bPosKeys;
        s32 bIsMasked;
    };

    // A bone's transform relative to its parent in one frame.
    struct key
    {
        vector3 Scale;
        quaternion Rotate;
        vector3 Pos;
    };

    struct event
    {
        char Name[64];
        char ParentName[64];
        s32 Type;
        f32 Radius;
        s32 Start;
        s32 End;
        vector3 Pos;
    };

    struct super_event
    {
        char Name[33];
        char ParentName[33]; // the bone it is attached to
        s32 Type;
        s32 Start;
        s32 End;
        vector3 Pos;
        quaternion Rotation;
        f32 Radius;
        qbool ShowAxis;
        qbool ShowSphere;
        qbool ShowBox;
        f32 AxisSize;
        f32 Width;
        f32 Length;
        f32 Height;
        char String[5][33];
        s32 Int[5];
        f32 Float[8];
        qbool Bool[8];
        qcolor Color[4];
    };

    struct prop
    {
        char Name[64];
        char Parent[64];
        char Type[33];
    };

    struct prop_frame
    {
        vector3 Scale;
        quaternion Rotate;
        vector3 Pos;
        s32 Vis;
    };

    // Owned arrays; Keys is frame-major (bone b of frame f is f * NBones + b).
    bone* Bones = nullptr;
    s32 NBones = 0;
    key* Keys = nullptr;
    s32 NFrames = 0;
    event* Events = nullptr;
    s32 NEvents = 0;
    super_event* SuperEvents = nullptr;
    s32 NSuperEvents = 0;
    prop* Props = nullptr;
    s32 NProps = 0;
    prop_frame* PropFrames = nullptr;
    s32 NPropFrames = 0; // prop frames per prop

    raw_anim() = default;
    ~raw_anim();
    raw_anim(const raw_anim&) = delete;
    raw_anim& operator=(const raw_anim&) = delete;

    // Frees everything and sets every count to 0.
    void Clear();

    // True when the whole file was read; a refused or damaged file keeps what
    // was read so far.
    bool Load(const char* pFileName);
    // The same over a block of text.
    bool LoadMemory(const void* pData, s32 Size);

    // Skinning matrix of every bone at a time in frames (one matrix4 per bone).
    void ComputeBoneMatrices(matrix4* pMatrices, f32 Time) const;
    void ComputeBoneMatrix(s32 iBone, matrix4& Matrix, f32 Time) const;
    void ComputeBoneMatrixAtFrame(s32 iBone, matrix4& Matrix, s32 iFrame) const;
    // One interpolated local key per bone, split into three arrays.
    void GetInterpolatedKeys(quaternion* pRotations, vector3* pScales, vector3* pPositions, f32 Time) const;

    // First bone whose name equals Name without regard to case, or -1.
    s32 GetBoneIndex(const char* pName) const;

    // Writes the keys as text, bone by bone when bBoneMajor is set.
    void Dump(const char* pFileName, bool bBoneMajor) const;

    // Moves the bind pose to scale 1 / no rotation / the origin (per flag)
    // while keeping the skinned motion; returns NBones.
    s32 ResetBindPose(bool bResetScale, bool bResetRotation, bool bResetPosition);

    // Removes a bone keeping the world motion of the others; returns the
    // number of super events left (-1 for an unknown bone).
    s32 DeleteBone(s32 iBone);
    s32 DeleteBone(const char* pName);

    // Removes auxiliary bones whose names hold "dummy".
    void DeleteDummyBones();

    // Moves the animation onto another skeleton; false when a bone of the
    // other skeleton had no counterpart here.
    bool RemapBones(const raw_anim& Other);

    bool IsSameSkeleton(const raw_anim& Other) const;
    bool HasMaskedBones() const;

private:
    bool LoadFrom(rawtext_reader& In);
    void InterpolateKey(s32 iBone, f32 Time, key& Key) const;
    void SampleFrames(f32 Time, s32& iFrame0, s32& iFrame1, f32& Weight) const;
};

// The matrix of a scale, a rotation and a position (columns 0 to 2 the
// rotation's axes times the scale components, column 3 the position).
matrix4 rawanim_BuildTransform(const vector3& Scale, const quaternion& Rotate, const vector3& Pos);
// Splits an affine matrix back into scale, rotation and position.
void rawanim_Decompose(const matrix4& M, vector3& Scale, quaternion& Rotate, vector3& Pos);
