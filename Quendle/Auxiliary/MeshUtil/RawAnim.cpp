// Raw animation files (typed text property files).
//
// Sections (names compared without regard to case; other sections skipped;
// fields found by name):
//   Hierarchy   one record per bone, parents before children:
//               Index:d Name:s nChildren:d iParent:d Scale:fff Rotate:ffff
//               Pos:fff bScaleKeys:d bRotKeys:d bPosKeys:d [bIsMasked:d]
//   Animation   NBones records per frame, frame by frame, bone order within a
//               frame: Frame:d BoneName:s BoneIndex:d (not stored; the place
//               of a record decides its frame and bone) Scale:fff Rotate:ffff
//               Pos:fff. Several sections append their frames.
//   Events      Name:s Type:d Radius:f Start:d End:d ParentName:s Pos:fff
//   SuperEvents Name:s Type:d Radius:f Start:d End:d ParentName:s Pos:fff
//               [Rotation:ffff] ShowAxis:d ShowSphere:d ShowBox:d AxisSize:f
//               Width:f Length:f Height:f String1..5:s Int1..5:d
//               Float1..8:f Bool1..8:d Color1..4:dddd
//   Props       Name:s [Type:s, "Weapon"] Parent:s
//   PropFrames  NProps records per prop frame: Frame:d Index:d
//               AnimPropName:s (not stored) Scale:fff Rotate:ffff Pos:fff
//               Vis:d
// Limits kept by the reader: Hierarchy before every Animation section,
// Props before PropFrames, record counts multiples of NBones (NProps), a
// parent index of -1 or an earlier bone. Files outside them are refused:
// the per-frame arrays are sized from those counts.
#include "RawAnim.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "RawText_local.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_plus.h"

namespace
{
// Trailing blanks off, then at most 32 characters (super-event texts).
void rawanim_CopyTrimmed(char (&Dst)[33], const char* pSrc)
{
    // Blanks are removed before the length is limited, so the 32 characters count from the trimmed
    // text. A text of blanks alone becomes empty. The 33rd byte is for the terminator.
    s32 Len = q_strlen(pSrc);
    while (Len > 0 && (pSrc[Len - 1] == ' ' || pSrc[Len - 1] == '\t'))
        Len--;
    if (Len > 32)
        Len = 32;
    std::memcpy(Dst, pSrc, static_cast<size_t>(Len));
    Dst[Len] = 0;
}

// The neutral key, for bones that have no animation data to take a key from.
void rawanim_IdentityKey(raw_anim::key& Key)
{
    Key.Scale.Set(1.0f, 1.0f, 1.0f);
    Key.Rotate.Identity();
    Key.Pos.Set(0.0f, 0.0f, 0.0f);
}

matrix4 rawanim_KeyMatrix(const raw_anim::key& Key)
{
    return rawanim_BuildTransform(Key.Scale, Key.Rotate, Key.Pos);
}

matrix4 rawanim_Inverse(const matrix4& M)
{
    // InvertAffine works in place, so a copy is inverted and M stays as it is.
    matrix4 R = M;
    R.InvertAffine();
    return R;
}

// Must be called again after any change to Scale, Rotate or Pos, because both matrices are derived
// from them. The parent takes no part: a bone's bind transform is already in model space, unlike
// its animation keys, which are relative to the parent.
void rawanim_SetBind(raw_anim::bone& Bone)
{
    Bone.BindMatrix = rawanim_BuildTransform(Bone.Scale, Bone.Rotate, Bone.Pos);
    Bone.InvBindMatrix = rawanim_Inverse(Bone.BindMatrix);
}

// The search ignores case by lowering a local copy, so the bone's own name is not altered.
bool rawanim_NameContainsDummy(const char* pName)
{
    char Lower[256];
    rawtext_CopyName(Lower, pName, sizeof(Lower));
    q_strtolower(Lower);
    return std::strstr(Lower, "dummy") != nullptr;
}
} // namespace

matrix4 rawanim_BuildTransform(const vector3& Scale, const quaternion& Rotate, const vector3& Pos)
{
    matrix4 M;
    // Setup starts the matrix from the rotation, so it has to come first. The translation is set
    // last, over the finished rotation and scale, so Pos goes in exactly as given.
    M.Setup(Rotate);
    M.PreScale(Scale);
    M.SetTranslation(Pos);
    return M;
}

// The way back from rawanim_BuildTransform. A scale, a rotation and a position cannot express
// shear, so a product of matrices that contains shear does not survive the round trip exactly.
void rawanim_Decompose(const matrix4& M, vector3& Scale, quaternion& Rotate, vector3& Pos)
{
    Scale = M.GetScale();
    Rotate = M.GetQuaternion();
    Pos = M.GetTranslation();
}

raw_anim::~raw_anim()
{
    Clear();
}

// Pointers and counts are reset together, so the object is a valid empty animation afterwards and
// a second call, or the destructor, has nothing left to free.
void raw_anim::Clear()
{
    delete[] Bones;
    delete[] Keys;
    delete[] Events;
    delete[] SuperEvents;
    delete[] Props;
    delete[] PropFrames;
    Bones = nullptr;
    Keys = nullptr;
    Events = nullptr;
    SuperEvents = nullptr;
    Props = nullptr;
    PropFrames = nullptr;
    NBones = NFrames = NEvents = NSuperEvents = NProps = NPropFrames = 0;
}

//==============================================================================
// Reading
//==============================================================================

namespace
{
// Returns false in every case, so a reader can report a problem and leave in one statement.
bool rawanim_Refuse(const rawtext_reader& In, const char* pProblem)
{
    q_DebugMsg("raw_anim::Load: %s: %s\n", In.FileName(), pProblem);
    return false;
}

bool rawanim_ReadHierarchy(rawtext_reader& In, raw_anim& A, s32 Count)
{
    // Keys are laid out as NFrames rows of NBones, so changing the bone count once frames are held
    // would break their indexing.
    if (A.NFrames > 0)
        return rawanim_Refuse(In, "Hierarchy follows the Animation it describes");
    delete[] A.Bones;
    A.Bones = rawtext_NewArray<raw_anim::bone>(Count);
    // The count follows the allocation: NBones is never above 0 without an array behind it.
    A.NBones = A.Bones ? Count : 0;
    if (Count > 0 && !A.Bones)
        return rawanim_Refuse(In, "out of memory for the bones");
    for (s32 i = 0; i < A.NBones; i++)
    {
        if (!In.ReadRecord())
            return false;
        raw_anim::bone& B = A.Bones[i];
        // The field is optional, so its default is set before the lookup.
        B.bIsMasked = 0;
        In.GetS32("Index:d", B.Index);
        In.GetString("Name:s", B.Name, sizeof(B.Name));
        In.GetS32("nChildren:d", B.nChildren);
        In.GetS32("iParent:d", B.iParent);
        In.GetV3("Scale:fff", B.Scale);
        In.GetQuat("Rotate:ffff", B.Rotate);
        In.GetV3("Pos:fff", B.Pos);
        In.GetS32("bScaleKeys:d", B.bScaleKeys);
        In.GetS32("bRotKeys:d", B.bRotKeys);
        In.GetS32("bPosKeys:d", B.bPosKeys);
        In.GetS32("bIsMasked:d", B.bIsMasked);
        // Every walk over the skeleton computes parents first.
        if (B.iParent < -1 || B.iParent >= i)
        {
            q_DebugMsg("raw_anim::Load: %s: bone %d has parent %d, which is not an earlier bone\n", In.FileName(),
                       i, B.iParent);
            return false;
        }
        // The file holds only scale, rotation and position; the matrices are worked out here.
        rawanim_SetBind(B);
    }
    return true;
}

bool rawanim_ReadAnimation(rawtext_reader& In, raw_anim& A, s32 Count)
{
    // Frames are count / NBones: without a hierarchy there is nothing to
    // divide by, and a remainder would run past the keys.
    if (A.NBones <= 0)
        return rawanim_Refuse(In, "Animation section before the Hierarchy");
    if (Count % A.NBones)
    {
        q_DebugMsg("raw_anim::Load: %s: Animation count %d is not a multiple of %d bones\n", In.FileName(), Count,
                   A.NBones);
        return false;
    }
    // 60 records for 20 bones are 3 frames. An empty section is accepted and adds nothing.
    s32 Frames = Count / A.NBones;
    if (Frames == 0)
        return true;
    // Computed in 64 bits, because frames times bones can exceed s32 before the allocation gets to
    // judge the size.
    s64 Total = (static_cast<s64>(A.NFrames) + Frames) * A.NBones;
    raw_anim::key* pKeys = rawtext_NewArray<raw_anim::key>(Total);
    if (!pKeys)
        return rawanim_Refuse(In, "out of memory for the keys");
    // Frames of earlier sections keep their place at the front and the new ones follow.
    if (A.Keys)
        std::memcpy(pKeys, A.Keys, sizeof(raw_anim::key) * static_cast<size_t>(A.NFrames) * A.NBones);
    delete[] A.Keys;
    A.Keys = pKeys;
    // Has to be taken before NFrames grows: with 2 frames of 20 bones already held, the new
    // records start at key 40.
    raw_anim::key* pDst = pKeys + static_cast<size_t>(A.NFrames) * A.NBones;
    A.NFrames += Frames;
    for (s32 i = 0; i < Count; i++)
    {
        if (!In.ReadRecord())
            return false;
        In.GetV3("Scale:fff", pDst[i].Scale);
        In.GetQuat("Rotate:ffff", pDst[i].Rotate);
        In.GetV3("Pos:fff", pDst[i].Pos);
    }
    return true;
}

bool rawanim_ReadEvents(rawtext_reader& In, raw_anim& A, s32 Count)
{
    // A later Events section replaces the earlier one, whereas Animation sections add up.
    delete[] A.Events;
    A.Events = rawtext_NewArray<raw_anim::event>(Count);
    A.NEvents = A.Events ? Count : 0;
    for (s32 i = 0; i < A.NEvents; i++)
    {
        if (!In.ReadRecord())
            return false;
        raw_anim::event& E = A.Events[i];
        In.GetString("Name:s", E.Name, sizeof(E.Name));
        In.GetS32("Type:d", E.Type);
        In.GetF32("Radius:f", E.Radius);
        In.GetS32("Start:d", E.Start);
        In.GetS32("End:d", E.End);
        In.GetString("ParentName:s", E.ParentName, sizeof(E.ParentName));
        In.GetV3("Pos:fff", E.Pos);
    }
    return true;
}

// The position in each list is the index into the matching array of the super event. The part
// after the colon is the type that belongs to the field's name in the file.
const char* const s_RawAnimStringFields[5] = {"String1:s", "String2:s", "String3:s", "String4:s", "String5:s"};
const char* const s_RawAnimIntFields[5] = {"Int1:d", "Int2:d", "Int3:d", "Int4:d", "Int5:d"};
const char* const s_RawAnimFloatFields[8] = {"Float1:f", "Float2:f", "Float3:f", "Float4:f",
                                             "Float5:f", "Float6:f", "Float7:f", "Float8:f"};
const char* const s_RawAnimBoolFields[8] = {"Bool1:d", "Bool2:d", "Bool3:d", "Bool4:d",
                                            "Bool5:d", "Bool6:d", "Bool7:d", "Bool8:d"};
const char* const s_RawAnimColorFields[4] = {"Color1:dddd", "Color2:dddd", "Color3:dddd", "Color4:dddd"};

bool rawanim_ReadSuperEvents(rawtext_reader& In, raw_anim& A, s32 Count)
{
    delete[] A.SuperEvents;
    A.SuperEvents = rawtext_NewArray<raw_anim::super_event>(Count);
    A.NSuperEvents = A.SuperEvents ? Count : 0;
    // Larger than the 33-character destinations, so rawanim_CopyTrimmed sees trailing blanks
    // beyond the limit too.
    char Text[256];
    for (s32 i = 0; i < A.NSuperEvents; i++)
    {
        if (!In.ReadRecord())
            return false;
        raw_anim::super_event& E = A.SuperEvents[i];
        if (In.GetString("Name:s", Text, sizeof(Text)))
            rawanim_CopyTrimmed(E.Name, Text);
        In.GetS32("Type:d", E.Type);
        In.GetF32("Radius:f", E.Radius);
        In.GetS32("Start:d", E.Start);
        In.GetS32("End:d", E.End);
        if (In.GetString("ParentName:s", Text, sizeof(Text)))
            rawanim_CopyTrimmed(E.ParentName, Text);
        In.GetV3("Pos:fff", E.Pos);
        // Rotation is optional; a record without it keeps the identity.
        E.Rotation.Identity();
        In.GetQuat("Rotation:ffff", E.Rotation);
        In.GetS32("ShowAxis:d", E.ShowAxis);
        In.GetS32("ShowSphere:d", E.ShowSphere);
        In.GetS32("ShowBox:d", E.ShowBox);
        In.GetF32("AxisSize:f", E.AxisSize);
        In.GetF32("Width:f", E.Width);
        In.GetF32("Length:f", E.Length);
        In.GetF32("Height:f", E.Height);
        for (s32 k = 0; k < 5; k++)
            if (In.GetString(s_RawAnimStringFields[k], Text, sizeof(Text)))
                rawanim_CopyTrimmed(E.String[k], Text);
        for (s32 k = 0; k < 5; k++)
            In.GetS32(s_RawAnimIntFields[k], E.Int[k]);
        for (s32 k = 0; k < 8; k++)
            In.GetF32(s_RawAnimFloatFields[k], E.Float[k]);
        for (s32 k = 0; k < 8; k++)
            In.GetS32(s_RawAnimBoolFields[k], E.Bool[k]);
        for (s32 k = 0; k < 4; k++)
        {
            s32 C[4];
            // Components are narrowed to 8 bits without clamping, so 256 would become 0.
            if (In.GetS32x4(s_RawAnimColorFields[k], C))
                E.Color[k].Set(static_cast<u8>(C[0]), static_cast<u8>(C[1]), static_cast<u8>(C[2]),
                               static_cast<u8>(C[3]));
        }
    }
    return true;
}

bool rawanim_ReadProps(rawtext_reader& In, raw_anim& A, s32 Count)
{
    // Prop frames are laid out in rows of NProps, so the props cannot change once frames are held.
    if (A.NPropFrames > 0)
        return rawanim_Refuse(In, "Props follow the PropFrames that use them");
    delete[] A.Props;
    A.Props = rawtext_NewArray<raw_anim::prop>(Count);
    A.NProps = A.Props ? Count : 0;
    for (s32 i = 0; i < A.NProps; i++)
    {
        if (!In.ReadRecord())
            return false;
        raw_anim::prop& P = A.Props[i];
        In.GetString("Name:s", P.Name, sizeof(P.Name));
        // The default has to be in place before the optional Type is looked up.
        rawtext_CopyName(P.Type, "Weapon", sizeof(P.Type));
        In.GetString("Type:s", P.Type, sizeof(P.Type));
        In.GetString("Parent:s", P.Parent, sizeof(P.Parent));
    }
    return true;
}

bool rawanim_ReadPropFrames(rawtext_reader& In, raw_anim& A, s32 Count)
{
    if (A.NProps <= 0)
        return rawanim_Refuse(In, "PropFrames section before the Props");
    if (Count % A.NProps)
    {
        q_DebugMsg("raw_anim::Load: %s: PropFrames count %d is not a multiple of %d props\n", In.FileName(), Count,
                   A.NProps);
        return false;
    }
    // As with Events, a later section replaces the earlier one. NPropFrames counts frames, not
    // records: 12 records for 3 props make 4 frames, and the record of prop p in frame f is at f *
    // NProps + p.
    delete[] A.PropFrames;
    A.PropFrames = rawtext_NewArray<raw_anim::prop_frame>(Count);
    A.NPropFrames = A.PropFrames ? Count / A.NProps : 0;
    for (s32 i = 0; i < A.NPropFrames * A.NProps; i++)
    {
        if (!In.ReadRecord())
            return false;
        raw_anim::prop_frame& F = A.PropFrames[i];
        In.GetV3("Scale:fff", F.Scale);
        In.GetQuat("Rotate:ffff", F.Rotate);
        In.GetV3("Pos:fff", F.Pos);
        In.GetS32("Vis:d", F.Vis);
    }
    return true;
}
} // namespace

bool raw_anim::Load(const char* pFileName)
{
    rawtext_reader In;
    if (!In.Open("raw_anim::Load", pFileName))
        return false;
    return LoadFrom(In);
}

bool raw_anim::LoadMemory(const void* pData, s32 Size)
{
    rawtext_reader In;
    if (!In.OpenMemory("raw_anim::Load", pData, Size))
        return false;
    return LoadFrom(In);
}

// Common to both ways of opening. Sections are handled in file order, and the first refusal ends
// the read. After a false result the object may hold the sections read so far; the next load or
// the destructor frees them.
bool raw_anim::LoadFrom(rawtext_reader& In)
{
    const char* pFileName = In.FileName();
    // Start empty: the section order checks below look at what is held.
    Clear();

    bool bOk = true;
    while (bOk && In.NextHeader())
    {
        // The position of a name here is the case number in the switch below, so the two must be
        // changed together.
        static const char* const s_Known[] = {"Hierarchy", "Animation", "Events", "SuperEvents", "Props",
                                              "PropFrames"};
        s32 Section = -1;
        for (s32 i = 0; i < 6 && Section < 0; i++)
            if (In.IsHeader(s_Known[i]))
                Section = i;
        if (Section < 0)
            continue; // the next header search skips the records
        s32 Count = In.HeaderCount();
        // A negative count is the reader's sign for a count it rejects; it is caught here, before
        // it reaches an allocation or a division.
        if (Count < 0)
        {
            q_DebugMsg("raw_anim::Load: %s: section %s has a record count the file cannot hold\n", pFileName,
                       In.HeaderName());
            bOk = false;
            break;
        }
        switch (Section)
        {
        case 0: bOk = rawanim_ReadHierarchy(In, *this, Count); break;
        case 1: bOk = rawanim_ReadAnimation(In, *this, Count); break;
        case 2: bOk = rawanim_ReadEvents(In, *this, Count); break;
        case 3: bOk = rawanim_ReadSuperEvents(In, *this, Count); break;
        case 4: bOk = rawanim_ReadProps(In, *this, Count); break;
        default: bOk = rawanim_ReadPropFrames(In, *this, Count); break;
        }
    }
    // NextHeader also stops when it cannot go on, so leaving the loop is no proof of success. Only
    // a reader at the end of its data counts as a complete file.
    if (bOk && !In.AtEnd())
    {
        q_DebugMsg("raw_anim::Load: %s: a section could not be read to its end\n", pFileName);
        bOk = false;
    }
    // Closed before the result is tested, so success and failure both release the input.
    In.Close();
    if (!bOk)
        return false;

    // A file with bones but no frames gets two identity frames. Two is the smallest number
    // SampleFrames can blend between, as its period is NFrames - 1. These keys are identities, not
    // the bind pose.
    if (NFrames == 0 && NBones > 0)
    {
        delete[] Keys;
        Keys = rawtext_NewArray<key>(2 * static_cast<s64>(NBones));
        if (!Keys)
            return false;
        NFrames = 2;
        for (s32 i = 0; i < 2 * NBones; i++)
            rawanim_IdentityKey(Keys[i]);
    }
    else if (NFrames == 0)
        NFrames = 2; // no bones: two frames of nothing
    return true;
}

//==============================================================================
// Sampling
//==============================================================================

void raw_anim::SampleFrames(f32 Time, s32& iFrame0, s32& iFrame1, f32& Weight) const
{
    // With fewer than two frames these defaults stand, so frame 0 is used alone and there is no
    // division by a period of 0.
    iFrame0 = iFrame1 = 0;
    Weight = 0.0f;
    if (NFrames < 2)
        return;
    // Time counts in frames and wraps after NFrames - 1, so the last frame closes the loop onto
    // the first. With 10 frames, time 10.5 becomes 1.5: frames 1 and 2 at weight 0.5.
    f32 u = q_fmod(Time, static_cast<f32>(NFrames - 1));
    // A negative or non-finite time would index before the keys.
    if (!q_IsValid(u))
        u = 0.0f;
    // The remainder keeps the sign of the time, so it is moved up by one period: with 10 frames,
    // -0.5 becomes 8.5, between frames 8 and 9.
    if (u < 0.0f)
        u += static_cast<f32>(NFrames - 1);
    s32 f0 = static_cast<s32>(u);
    if (f0 < 0)
        f0 = 0;
    if (f0 > NFrames - 1)
        f0 = NFrames - 1;
    iFrame0 = f0;
    // A tiny negative time can round up to exactly NFrames - 1. The last frame is then the first
    // of the pair, and the modulo makes its partner frame 0 instead of one past the keys.
    iFrame1 = (f0 + 1) % NFrames;
    Weight = u - static_cast<f32>(f0);
}

void raw_anim::InterpolateKey(s32 iBone, f32 Time, key& Key) const
{
    // An animation without keys yields the identity for any bone. iBone itself is not checked;
    // callers pass 0 to NBones - 1.
    if (!Keys)
    {
        rawanim_IdentityKey(Key);
        return;
    }
    s32 f0, f1;
    f32 w;
    SampleFrames(Time, f0, f1, w);
    // Keys are stored frame by frame, so a bone's two keys lie a whole number of NBones rows
    // apart.
    const key& A = Keys[static_cast<size_t>(f0) * NBones + iBone];
    const key& B = Keys[static_cast<size_t>(f1) * NBones + iBone];
    q_QuatBlendLinear(Key.Rotate, A.Rotate, B.Rotate, w);
    Key.Scale = A.Scale + (B.Scale - A.Scale) * w;
    Key.Pos = A.Pos + (B.Pos - A.Pos) * w;
}

// Each output array needs room for NBones entries. The keys are as stored, relative to the parent;
// no hierarchy is applied.
void raw_anim::GetInterpolatedKeys(quaternion* pRotations, vector3* pScales, vector3* pPositions, f32 Time) const
{
    for (s32 i = 0; i < NBones; i++)
    {
        key K;
        InterpolateKey(i, Time, K);
        pRotations[i] = K.Rotate;
        pScales[i] = K.Scale;
        pPositions[i] = K.Pos;
    }
}

void raw_anim::ComputeBoneMatrices(matrix4* pMatrices, f32 Time) const
{
    // First pass: parents stand before their children, so pMatrices already holds the parent's
    // world matrix when a child multiplies by it.
    for (s32 i = 0; i < NBones; i++)
    {
        key K;
        InterpolateKey(i, Time, K);
        pMatrices[i] = rawanim_KeyMatrix(K);
        if (Bones[i].iParent >= 0)
            pMatrices[i] = pMatrices[Bones[i].iParent] * pMatrices[i];
    }
    // The inverse bind is applied in a second pass because children need their parent's plain
    // world matrix; merging the loops would carry the parent's inverse bind into every child. A
    // bone standing exactly in its bind pose ends up as the identity.
    for (s32 i = 0; i < NBones; i++)
        pMatrices[i] = pMatrices[i] * Bones[i].InvBindMatrix;
}

void raw_anim::ComputeBoneMatrix(s32 iBone, matrix4& Matrix, f32 Time) const
{
    // An index out of range leaves the identity as the result.
    Matrix.Identity();
    if (iBone < 0 || iBone >= NBones)
        return;
    // Parents come before their children, so the walk up ends.
    for (s32 b = iBone; b >= 0; b = Bones[b].iParent)
    {
        key K;
        InterpolateKey(b, Time, K);
        // Each ancestor is multiplied on the left, which builds root * ... * parent * bone, the
        // same product as in ComputeBoneMatrices but for a single chain.
        Matrix = rawanim_KeyMatrix(K) * Matrix;
    }
    Matrix = Matrix * Bones[iBone].InvBindMatrix;
}

// Like ComputeBoneMatrix but with the stored keys of one frame, so nothing is blended or wrapped.
// A bad bone, a bad frame or missing keys give the identity.
void raw_anim::ComputeBoneMatrixAtFrame(s32 iBone, matrix4& Matrix, s32 iFrame) const
{
    Matrix.Identity();
    if (iBone < 0 || iBone >= NBones || !Keys || iFrame < 0 || iFrame >= NFrames)
        return;
    for (s32 b = iBone; b >= 0; b = Bones[b].iParent)
        Matrix = rawanim_KeyMatrix(Keys[static_cast<size_t>(iFrame) * NBones + b]) * Matrix;
    Matrix = Matrix * Bones[iBone].InvBindMatrix;
}

s32 raw_anim::GetBoneIndex(const char* pName) const
{
    // A negative result means that no bone has the name; callers test for that.
    return rawtext_FindBone(Bones, NBones, pName);
}

bool raw_anim::HasMaskedBones() const
{
    for (s32 i = 0; i < NBones; i++)
        if (Bones[i].bIsMasked)
            return true;
    return false;
}

//==============================================================================
// Dump
//==============================================================================

void raw_anim::Dump(const char* pFileName, bool bBoneMajor) const
{
    Q_FILE* f = q_fopen(pFileName, "wt");
    if (!f)
        return;
    // Reads Keys without a check, so it is called only inside the test for keys below. Without
    // keys the file is still created, but stays empty.
    auto Line = [&](s32 b, s32 Frame) {
        const key& K = Keys[static_cast<size_t>(Frame) * NBones + b];
        q_fprintf(f, "%3d %32s ", b, Bones[b].Name);
        q_fprintf(f, "   |   %8.5f %8.5f %8.5f %8.5f", K.Rotate.x, K.Rotate.y, K.Rotate.z, K.Rotate.w);
        q_fprintf(f, "   |   %8.2f %8.2f %8.2f", K.Pos.x, K.Pos.y, K.Pos.z);
        q_fprintf(f, "   |   %4.2f %4.2f %4.2f\n", K.Scale.x, K.Scale.y, K.Scale.z);
    };
    if (Keys)
    {
        // Bone order lists all frames of one bone together, which shows its motion over time;
        // frame order shows whole poses under a FRAME line.
        if (bBoneMajor)
        {
            for (s32 b = 0; b < NBones; b++)
                for (s32 Frame = 0; Frame < NFrames; Frame++)
                    Line(b, Frame);
        }
        else
        {
            for (s32 Frame = 0; Frame < NFrames; Frame++)
            {
                q_fprintf(f, "FRAME: %1d\n", Frame);
                for (s32 b = 0; b < NBones; b++)
                    Line(b, Frame);
            }
        }
    }
    q_fclose(f);
}

//==============================================================================
// Skeleton operations
//==============================================================================

s32 raw_anim::ResetBindPose(bool bResetScale, bool bResetRotation, bool bResetPosition)
{
    // Nothing to do without bones. On the normal path too, the result is the bone count.
    if (NBones <= 0)
        return NBones;
    matrix4* pNewBind = new matrix4[static_cast<size_t>(NBones)];
    matrix4* pM = new matrix4[static_cast<size_t>(NBones)];
    for (s32 b = 0; b < NBones; b++)
    {
        vector3 S = bResetScale ? vector3(1.0f, 1.0f, 1.0f) : Bones[b].Scale;
        quaternion R = Bones[b].Rotate;
        if (bResetRotation)
            R.Identity();
        vector3 P = bResetPosition ? vector3(0.0f, 0.0f, 0.0f) : Bones[b].Pos;
        // The new bind matrices are kept aside, since the frame loop still needs the old inverse
        // bind of each bone.
        pNewBind[b] = rawanim_BuildTransform(S, R, P);
    }
    for (s32 Frame = 0; Keys && Frame < NFrames; Frame++)
    {
        key* pKeys = Keys + static_cast<size_t>(Frame) * NBones;
        for (s32 b = 0; b < NBones; b++)
        {
            // World matrices of the frame under the old bind pose, parents first.
            pM[b] = rawanim_KeyMatrix(pKeys[b]);
            if (Bones[b].iParent >= 0)
                pM[b] = pM[Bones[b].iParent] * pM[b];
        }
        // World times old inverse bind is the skinning matrix; times the new bind it becomes the
        // world matrix that gives the same skinning under the new pose. A skinned mesh therefore
        // moves as before.
        for (s32 b = 0; b < NBones; b++)
            pM[b] = pM[b] * Bones[b].InvBindMatrix * pNewBind[b];
        // Turns world matrices back into parent-relative ones. Going from the last bone down means
        // a parent is still in world space when its children use it. Bone 0 can have no parent, so
        // the loop stops at 1.
        for (s32 b = NBones - 1; b >= 1; b--)
            if (Bones[b].iParent >= 0)
                pM[b] = rawanim_Inverse(pM[Bones[b].iParent]) * pM[b];
        for (s32 b = 0; b < NBones; b++)
            rawanim_Decompose(pM[b], pKeys[b].Scale, pKeys[b].Rotate, pKeys[b].Pos);
    }
    // Only after all frames are done: rawanim_SetBind overwrites the inverse bind matrices they
    // were computed with.
    for (s32 b = 0; b < NBones; b++)
    {
        if (bResetScale)
            Bones[b].Scale.Set(1.0f, 1.0f, 1.0f);
        if (bResetRotation)
            Bones[b].Rotate.Identity();
        if (bResetPosition)
            Bones[b].Pos.Set(0.0f, 0.0f, 0.0f);
        rawanim_SetBind(Bones[b]);
    }
    delete[] pNewBind;
    delete[] pM;
    return NBones;
}

// Removes bone k, hands its children to its parent and drops the super events attached to it.
// Returns the number of super events left, or -1 for a bad index. Bones and Keys are reallocated,
// so references into them become invalid.
s32 raw_anim::DeleteBone(s32 k)
{
    if (k < 0 || k >= NBones)
        return -1;
    const s32 NewCount = NBones - 1;
    bone* pNewBones = rawtext_NewArray<bone>(NewCount);
    const s32 KParent = Bones[k].iParent;
    bool bHadChildren = false;
    for (s32 b = 0, n = 0; b < NBones; b++)
    {
        if (Bones[b].iParent == k)
            bHadChildren = true;
        if (b == k)
            continue;
        pNewBones[n] = Bones[b];
        // Parent indices follow the gap. Deleting bone 2, whose parent is 1, turns parent 2 into 1
        // and parent 5 into 4, while parent 0 or 1 stays. Parents still come before their
        // children.
        s32& Parent = pNewBones[n].iParent;
        if (Parent == k)
            Parent = KParent;
        else if (Parent > k)
            Parent--;
        n++;
    }

    key* pNewKeys = (Keys && NewCount > 0) ? rawtext_NewArray<key>(static_cast<s64>(NFrames) * NewCount) : nullptr;
    if (pNewKeys)
    {
        matrix4* pM = bHadChildren ? new matrix4[static_cast<size_t>(NBones)] : nullptr;
        for (s32 Frame = 0; Frame < NFrames; Frame++)
        {
            const key* pOld = Keys + static_cast<size_t>(Frame) * NBones;
            key* pNew = pNewKeys + static_cast<size_t>(Frame) * NewCount;
            // If no bone hung on k, no remaining bone gets a new parent, so the old relative keys
            // stay valid and are copied without the loss of a matrix round trip.
            if (!bHadChildren)
            {
                for (s32 b = 0, n = 0; b < NBones; b++)
                    if (b != k)
                        pNew[n++] = pOld[b];
                continue;
            }
            // World matrices of the old skeleton, taken through the skin and
            // back with each bone's own bind pose, so every remaining bone
            // keeps its world motion under its new parent.
            for (s32 b = 0; b < NBones; b++)
            {
                pM[b] = rawanim_KeyMatrix(pOld[b]);
                if (Bones[b].iParent >= 0)
                    pM[b] = pM[Bones[b].iParent] * pM[b];
            }
            for (s32 b = 0; b < NBones; b++)
                pM[b] = pM[b] * Bones[b].InvBindMatrix;
            // Closes the gap so that the matrices match the indices of pNewBones. It has to follow
            // the inverse bind step, which still uses the old numbering.
            for (s32 b = k; b < NewCount; b++)
                pM[b] = pM[b + 1];
            for (s32 b = 0; b < NewCount; b++)
                pM[b] = pM[b] * pNewBones[b].BindMatrix;
            // Back to parent-relative form against the new parents, last bone first so that each
            // parent is still a world matrix.
            for (s32 b = NewCount - 1; b >= 1; b--)
                if (pNewBones[b].iParent >= 0)
                    pM[b] = rawanim_Inverse(pM[pNewBones[b].iParent]) * pM[b];
            for (s32 b = 0; b < NewCount; b++)
                rawanim_Decompose(pM[b], pNew[b].Scale, pNew[b].Rotate, pNew[b].Pos);
        }
        delete[] pM;
    }

    // Copied out because the bone that holds the name is freed before the super events are
    // compared with it.
    char Name[256];
    rawtext_CopyName(Name, Bones[k].Name, sizeof(Name));
    delete[] Bones;
    delete[] Keys;
    Bones = pNewBones;
    Keys = pNewKeys;
    NBones = NewCount;

    s32 Kept = 0;
    // Compacts in place: Kept never passes i, so no entry is overwritten before it has been looked
    // at. Names are compared without regard to case.
    for (s32 i = 0; i < NSuperEvents; i++)
        if (q_stricmp(SuperEvents[i].ParentName, Name))
            SuperEvents[Kept++] = SuperEvents[i];
    NSuperEvents = Kept;
    return NSuperEvents;
}

s32 raw_anim::DeleteBone(const char* pName)
{
    s32 i = GetBoneIndex(pName);
    // An unknown name gives -1, the same as a bad index.
    return i < 0 ? -1 : DeleteBone(i);
}

void raw_anim::DeleteDummyBones()
{
    for (s32 i = 0; i < NBones; i++)
    {
        const bone& B = Bones[i];
        if (!rawanim_NameContainsDummy(B.Name))
            continue;
        // A dummy root goes only if it has exactly one child, which then becomes the root.
        // Removing one with three children would leave three roots.
        if (B.iParent == -1 && B.nChildren != 1)
            continue;
        DeleteBone(i);
        // DeleteBone has renumbered the bones and replaced the array B refers to. Each restart
        // follows a removal, so the search ends.
        i = -1; // start again from the first bone
    }
}

bool raw_anim::RemapBones(const raw_anim& Other)
{
    if (&Other == this)
        return true;
    // Bones unknown to Other are removed first, while the old hierarchy is still in place, so
    // DeleteBone can pass their motion on to their children.
    for (s32 i = 0; i < NBones; i++)
    {
        if (Other.GetBoneIndex(Bones[i].Name) >= 0)
            continue;
        DeleteBone(i);
        i = -1;
    }

    bool bAllFound = true;
    const s32 Count = Other.NBones;
    bone* pNewBones = rawtext_NewArray<bone>(Count);
    key* pNewKeys = rawtext_NewArray<key>(static_cast<s64>(NFrames) * Count);
    for (s32 j = 0; j < Count; j++)
    {
        // Order, parent and bind pose all come from Other; the mask flag is the one thing kept
        // from this animation's own bone.
        pNewBones[j] = Other.Bones[j];
        s32 Mine = GetBoneIndex(Other.Bones[j].Name);
        if (Mine >= 0)
            pNewBones[j].bIsMasked = Bones[Mine].bIsMasked;
        else
            bAllFound = false;
        for (s32 Frame = 0; pNewKeys && Frame < NFrames; Frame++)
        {
            key& K = pNewKeys[static_cast<size_t>(Frame) * Count + j];
            // Own keys are used where the bone exists here. For a missing bone, Other.Keys[j] is
            // its key in Other's first frame, repeated in every frame; the identity is the last
            // resort. The frame count does not change.
            if (Mine >= 0 && Keys)
                K = Keys[static_cast<size_t>(Frame) * NBones + Mine];
            else if (Other.Keys && Other.NFrames > 0)
                K = Other.Keys[j];
            else
                rawanim_IdentityKey(K);
        }
    }
    delete[] Bones;
    delete[] Keys;
    Bones = pNewBones;
    Keys = pNewKeys;
    NBones = Count;
    // False means that at least one bone had to be filled in; the remapping has been carried out
    // all the same.
    return bAllFound;
}

// Bones are compared position by position, so the same bones in another order count as different.
// Keys and mask flags are not looked at.
bool raw_anim::IsSameSkeleton(const raw_anim& Other) const
{
    if (NBones != Other.NBones)
        return false;
    for (s32 i = 0; i < NBones; i++)
    {
        const bone& A = Bones[i];
        const bone& B = Other.Bones[i];
        if (q_stricmp(A.Name, B.Name) || A.iParent != B.iParent || A.nChildren != B.nChildren)
            return false;
        f32 Sum = 0.0f;
        for (s32 e = 0; e < 16; e++)
        {
            f32 d = A.BindMatrix.m[e] - B.BindMatrix.m[e];
            Sum += d * d;
        }
        // The limit applies to the sum over all 16 elements: one element off by 0.005 adds
        // 0.000025 and passes, one off by 0.02 adds 0.0004 and fails.
        if (Sum > 0.0001f)
            return false;
    }
    return true;
}
