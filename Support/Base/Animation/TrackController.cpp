// Track controllers: the base animation layer with its cross-fade, and the
// two additive look layers. The key arrays of a whole skeleton hold
// anim_GetKeyCount keys; channels past an animation's own keys are identity.
#include "TrackController.h"

#include "AnimDecompress.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_memory.h"

#include <cstdio>
#include <vector>

namespace
{
// Shared scratch of the mixing layers (main thread only).
std::vector<anim_key>& track_Scratch(s32 Which)
{
    // Two slots keep the users apart: MixKeys builds its layer in slot 0, and SetAnim takes the
    // outgoing pose in slot 1.
    static std::vector<anim_key> s_Scratch[2];
    return s_Scratch[Which];
}

// The pointer holds until a larger request for the same slot, which may move the buffer. Old keys
// stay in it, so callers overwrite all n before reading.
anim_key* track_ScratchKeys(s32 Which, s32 n)
{
    std::vector<anim_key>& v = track_Scratch(Which);
    if (static_cast<s32>(v.size()) < n)
        v.resize(static_cast<size_t>(n));
    return v.data();
}

// Frames wrap by frame count - 1 (the last key equals the first of the next
// loop). A step beyond a few thousand loops is reduced in one go, so a huge
// time step cannot spin.
void track_WrapForward(f32& Frame, s32& Loops, s32 nFrames)
{
    // nFrames must be at least 2, since L is a divisor and the step of the loop below. With 31
    // frames L is 30, so frame 30.5 becomes 0.5 and one loop is added.
    const f32 L = static_cast<f32>(nFrames - 1);
    if (Frame >= L * 4096.0f)
    {
        const f32 n = q_floor(Frame / L);
        Frame -= n * L;
        Loops += n < 1.0e9f ? static_cast<s32>(n) : 1000000000;
        // Rounding in n * L can leave a large clock just outside the cycle, in which case it
        // restarts at 0.
        if (!(Frame >= 0.0f && Frame < L))
            Frame = 0.0f;
    }
    while (Frame >= L)
    {
        Frame -= L;
        Loops++;
    }
}

void track_WrapBackward(f32& Frame, s32& Loops, s32 nFrames)
{
    const f32 L = static_cast<f32>(nFrames - 1);
    if (Frame < -L * 4096.0f)
    {
        // Rounding down leaves a rest of at most one cycle below zero for the loop to finish. With
        // L = 30, frame -150010 gives n = 5000 and -10, then the loop makes it 20 and the count
        // drops by 5001 in total.
        const f32 n = q_floor(-Frame / L);
        Frame += n * L;
        Loops -= n < 1.0e9f ? static_cast<s32>(n) : 1000000000;
    }
    while (Frame < 0.0f)
    {
        Frame += L;
        Loops--;
    }
}

inline f32 track_Clamp01(f32 w)
{
    // The negated test sends NaN to 0 along with the negative weights.
    if (!(w > 0.0f))
        return 0.0f;
    return w > 1.0f ? 1.0f : w;
}

// Interpolated keys of an animation for a full key set.
void track_AnimKeys(anim_group* pGroup, const anim_info* pInfo, f32 Frame, anim_key* pKeys, s32 nKeys)
{
    anim_keys::GetInterpKeys(pGroup, pInfo, Frame, pKeys);
    for (s32 c = pInfo->Keys.nChannels; c < nKeys; ++c)
        pKeys[c].Identity();
}

f32 track_KeyFrame(f32 Frame, s32 nFrames)
{
    // The last key maps back to the first: with 31 frames, 30 reads key 0. Finished one-shots are
    // parked at 29, so they do not jump to their start here.
    return q_fmod(Frame, static_cast<f32>(nFrames - 1));
}
} // namespace

// Blends two unit quaternions by a straight line and a cheap renormalisation, without a square
// root or trigonometry. The turning speed is therefore not quite even over t.
void anim_BlendQuatFast(quaternion& Out, const quaternion& a, const quaternion& b, f32 t)
{
    const f32 d = a.Dot(b);
    // Unit quaternions have a dot product between -1 and 1, so a value this far out means unusable
    // input and a is returned unchanged.
    if (d > 2.0f || d < -2.0f)
    {
        Out = a;
        return;
    }
    // q and -q are the same rotation. Flipping a when the dot product is negative makes the blend
    // take the shorter way round.
    const quaternion s = d < 0.0f ? -a : a;
    quaternion r(s.x + t * (b.x - s.x), s.y + t * (b.y - s.y), s.z + t * (b.z - s.z), s.w + t * (b.w - s.w));
    const f32 M = r.Dot(r);
    // Two quadratics stand in for 1 / sqrt(M), split at 0.857. M = 1 gives about 1.00004, and M =
    // 0.5, the halfway point of two perpendicular quaternions, gives about 1.391 against the exact
    // 1.414.
    const f32 k = M < 0.857f ? (0.699368f * M - 1.819985f) * M + 2.126369f : (0.454012f * M - 1.403517f) * M + 1.949542f;
    Out.Set(r.x * k, r.y * k, r.z * k, r.w * k);
}

// t = 0 gives a and t = 1 gives b. Out may be the same key as a or b, which the callers rely on:
// each result is worked out from its inputs before that part of Out is written.
void BlendKeys(anim_key& Out, const anim_key& a, const anim_key& b, f32 t)
{
    quaternion q;
    anim_BlendQuatFast(q, a.Rotation, b.Rotation, t);
    Out.Scale.Set(a.Scale.x + t * (b.Scale.x - a.Scale.x), a.Scale.y + t * (b.Scale.y - a.Scale.y),
                  a.Scale.z + t * (b.Scale.z - a.Scale.z));
    Out.Translation.Set(a.Translation.x + t * (b.Translation.x - a.Translation.x),
                        a.Translation.y + t * (b.Translation.y - a.Translation.y),
                        a.Translation.z + t * (b.Translation.z - a.Translation.z));
    Out.Rotation = q;
}

anim_group* anim_GetGroup(rhandle& Handle)
{
    if (Handle.IsNone())
        return nullptr;
    return static_cast<anim_group*>(Handle.GetPointer());
}

// A null group counts as no keys, so loops over the key count do nothing and need no check of
// their own.
s32 anim_GetKeyCount(const anim_group* pGroup)
{
    return pGroup ? pGroup->m_nKeyCount : 0;
}

// Maps Value from -1..1 onto a row of Count grid points and returns the two neighbours and the
// position between them. With Count 5, 0.25 gives p = 2.5, so cells 2 and 3 with Frac 0.5. Frac
// itself is not limited, so callers should keep Value in range.
void anim_GridCell(f32 Value, s32 Count, s32& i0, s32& i1, f32& Frac)
{
    const f32 p = (Value + 1.0f) * 0.5f * static_cast<f32>(Count - 1);
    // The range test comes before the cast because a NaN or a huge float has no defined integer
    // value; both start at cell 0.
    i0 = p > 0.0f && p < 65536.0f ? static_cast<s32>(p) : 0;
    // The upper end uses the last pair of cells: Count 5 and Value 1 give p = 4, so i0 = 3, i1 = 4
    // and Frac = 1. With a single cell both indices end up at 0.
    if (i0 > Count - 2)
        i0 = Count - 2;
    if (i0 < 0)
        i0 = 0;
    i1 = i0 + 1;
    if (i1 > Count - 1)
        i1 = Count - 1;
    if (i1 < 0)
        i1 = 0;
    Frac = p - static_cast<f32>(i0);
}

// ---------------------------------------------------------------------------

track_controller::~track_controller() {}

void track_controller::SetAnimGroup(const rhandle& Handle) { m_hGroup = Handle; }

// Weights end up in 0..1. The MixKeys methods test for exactly 0 to skip their work.
void track_controller::SetWeight(f32 Weight) { m_Weight = track_Clamp01(Weight); }

// ---------------------------------------------------------------------------

anim_track_controller::anim_track_controller() {}

anim_track_controller::~anim_track_controller() { FreeCache(); }

void anim_track_controller::SetAnimGroup(const rhandle& Handle)
{
    // The same group again keeps the animation playing.
    if (Handle.GetIndex() == m_hGroup.GetIndex() && !m_hGroup.IsNone())
        return;
    // The cached fade keys belong to the old group's skeleton, so they go before the handle
    // changes.
    FreeCache();
    track_controller::SetAnimGroup(Handle);
    m_iAnim = -1;
    m_nFrames = 2;
    m_Frame = m_PrevFrame = 0.0f;
    m_nLoops = m_PrevLoops = 0;
}

// Returns to no animation with no fade. The group, weight, rate and the allocated fade buffer stay
// as they are.
void anim_track_controller::Init()
{
    m_iAnim = -1;
    m_nFrames = 2;
    m_Frame = m_PrevFrame = 0.0f;
    m_nLoops = m_PrevLoops = 0;
    m_BlendLength = m_BlendElapsed = 0.0f;
    m_bStopped = 0;
}

f32 anim_track_controller::GetKeyFrame() const { return track_KeyFrame(m_Frame, m_nFrames); }

const anim_info* anim_track_controller::GetAnimInfo()
{
    anim_group* pGroup = GetGroup();
    return pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
}

void anim_track_controller::FreeCache()
{
    q_free(m_pBlendKeys);
    m_pBlendKeys = nullptr;
    m_nBlendKeys = 0;
    // Without its source keys a running cross-fade has nothing to fade from.
    m_BlendLength = m_BlendElapsed = 0.0f;
}

// Starts an animation at frame 0, fading from the pose shown now over BlendTime seconds. A
// negative index means animation 0. An index past the end leaves the current animation in place,
// but a stopped clock has been released by then.
void anim_track_controller::SetAnim(s32 iAnim, f32 BlendTime)
{
    qcontext Scope("anim_track_controller::SetAnim");
    anim_group* pGroup = GetGroup();
    if (iAnim < 0)
        iAnim = 0;
    m_bStopped = 0;
    if (!pGroup || iAnim >= pGroup->m_nAnims)
    {
        q_DebugMsg("anim_track_controller::SetAnim  no animation %d in %s\n", iAnim, pGroup ? pGroup->m_Name : "(none)");
        return;
    }
    // Asking for the running animation again does not restart a one-shot. A looping one carries on
    // during its first pass and starts over once it has wrapped or come within its last two
    // frames.
    if (iAnim == m_iAnim)
    {
        const anim_info* pInfo = pGroup->GetAnim(m_iAnim);
        if (!pInfo->IsLooping())
            return;
        if (m_nLoops == 0 && m_Frame < static_cast<f32>(m_nFrames - 2))
            return;
    }
    const anim_info* pCurrent = pGroup->GetAnim(m_iAnim);
    if (pCurrent)
    {
        if (BlendTime > 0.0f)
        {
            const s32 nKeys = anim_GetKeyCount(pGroup);
            // A new buffer holds no earlier pose, so the running fade is dropped and the code
            // below copies the current pose instead of mixing with it.
            if (!m_pBlendKeys || m_nBlendKeys < nKeys)
            {
                q_free(m_pBlendKeys);
                m_pBlendKeys = static_cast<anim_key*>(q_malloc(nKeys * static_cast<s32>(sizeof(anim_key))));
                m_nBlendKeys = m_pBlendKeys ? nKeys : 0;
                for (s32 c = 0; c < m_nBlendKeys; ++c)
                    m_pBlendKeys[c].Identity();
                m_BlendLength = m_BlendElapsed = 0.0f;
            }
            if (m_pBlendKeys)
            {
                anim_key* pNow = track_ScratchKeys(1, nKeys);
                track_AnimKeys(pGroup, pCurrent, GetKeyFrame(), pNow, nKeys);
                if (m_BlendLength > 0.0f)
                {
                    // A fade that is still running is folded into the new starting pose, so the
                    // change begins at what is on show. After 0.1 s of a 0.4 s fade, t = 0.25 and
                    // the stored keys move a quarter of the way to the current animation.
                    const f32 t = m_BlendElapsed / m_BlendLength;
                    for (s32 c = 0; c < nKeys; ++c)
                        BlendKeys(m_pBlendKeys[c], m_pBlendKeys[c], pNow[c], t);
                }
                else
                {
                    for (s32 c = 0; c < nKeys; ++c)
                        m_pBlendKeys[c] = pNow[c];
                }
                // m_bAnimRootTurn still describes the outgoing animation here. Its root rotation
                // is taken from frame 0, so the turn it has made since then does not enter the
                // fade.
                if (m_bAnimRootTurn && nKeys > 0)
                {
                    anim_key First;
                    anim_keys::GetRawKey(pGroup, pCurrent, 0, 0, First);
                    m_pBlendKeys[0].Rotation = First.Rotation;
                }
            }
        }
        // If the buffer could not be allocated, the length is 0 and the new animation simply cuts
        // in.
        m_BlendLength = m_pBlendKeys && BlendTime > 0.0f ? BlendTime : 0.0f;
        m_BlendElapsed = 0.0f;
    }
    const anim_info* pInfo = pGroup->GetAnim(iAnim);
    m_iAnim = iAnim;
    m_nFrames = pInfo->nFrames;
    m_Frame = m_PrevFrame = 0.0f;
    m_nLoops = m_PrevLoops = 0;
    // The setting is latched per animation, so changing m_bRootTurn during play has no effect here
    // until the next SetAnim.
    m_bAnimRootTurn = m_bRootTurn;
}

void anim_track_controller::Advance(f32 Dt)
{
    qcontext Scope("anim_track_controller::Advance");
    if (m_iAnim < 0 || m_bStopped || !q_IsValid(Dt))
        return;
    const anim_info* pInfo = GetAnimInfo();
    if (!pInfo)
        return;
    m_PrevFrame = m_Frame;
    m_PrevLoops = m_nLoops;
    // The fade counts absolute seconds, untouched by m_Rate, so it also completes while the clock
    // runs backward.
    m_BlendElapsed += Dt < 0.0f ? -Dt : Dt;
    // With no fade running the length is 0, so this also keeps the elapsed time from piling up.
    if (m_BlendElapsed >= m_BlendLength)
        m_BlendLength = m_BlendElapsed = 0.0f;
    m_Frame += Dt * static_cast<f32>(pInfo->FPS) * m_Rate;
    if (!q_IsValid(m_Frame))
        m_Frame = 0.0f;
    track_WrapForward(m_Frame, m_nLoops, m_nFrames);
    // A backward clock wraps the other way (a one-shot stops at its start).
    if (m_Frame < 0.0f)
    {
        if (pInfo->IsLooping())
            track_WrapBackward(m_Frame, m_nLoops, m_nFrames);
        else
            m_Frame = 0.0f;
    }
    // For a one-shot, a loop count other than 0 means the step passed the end and wrapped. With 31
    // frames, 28.5 plus 2 wraps to 0.5 with one loop, and is then set to 29 with none.
    if (!pInfo->IsLooping() && (m_nLoops != 0 || m_Frame >= static_cast<f32>(m_nFrames - 2)))
    {
        m_nLoops = 0;
        m_Frame = static_cast<f32>(m_nFrames - 2);
    }
}

// Builds the pose of this layer alone, with its fade but without its weight. The animation index
// must be valid, so both callers check it first.
void anim_track_controller::ComputeKeys(anim_group* pGroup, anim_key* pKeys, s32 nKeys)
{
    const anim_info* pInfo = pGroup->GetAnim(m_iAnim);
    track_AnimKeys(pGroup, pInfo, GetKeyFrame(), pKeys, nKeys);
    if (m_BlendLength > 0.0f && m_pBlendKeys)
    {
        // The length is above 0 here, and Advance ends the fade once the elapsed time reaches it,
        // so t stays below 1.
        const f32 t = m_BlendElapsed / m_BlendLength;
        const s32 n = nKeys < m_nBlendKeys ? nKeys : m_nBlendKeys;
        for (s32 c = 0; c < n; ++c)
            BlendKeys(pKeys[c], m_pBlendKeys[c], pKeys[c], t);
    }
}

void anim_track_controller::GetInterpKeys(anim_key* pKeys)
{
    qcontext Scope("anim_track_controller::GetInterpKeys");
    anim_group* pGroup = GetGroup();
    const s32 nKeys = anim_GetKeyCount(pGroup);
    if (!pGroup || !pGroup->GetAnim(m_iAnim))
    {
        for (s32 c = 0; c < nKeys; ++c)
            pKeys[c].Identity();
        return;
    }
    ComputeKeys(pGroup, pKeys, nKeys);
}

void anim_track_controller::GetInterpKey(s32 Channel, anim_key& Key)
{
    qcontext Scope("anim_track_controller::GetInterpKey");
    anim_group* pGroup = GetGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo)
    {
        Key.Identity();
        return;
    }
    // One channel takes the same path as ComputeKeys does for a full pose. The cache is used just
    // for channels it holds.
    anim_keys::GetInterpKey(pGroup, pInfo, GetKeyFrame(), Channel, Key);
    if (m_BlendLength > 0.0f && m_pBlendKeys && Channel >= 0 && Channel < m_nBlendKeys)
        BlendKeys(Key, m_pBlendKeys[Channel], Key, m_BlendElapsed / m_BlendLength);
}

// Blends this layer over the pose that pKeys already holds: weight 1 replaces it and 0.5 meets it
// halfway.
void anim_track_controller::MixKeys(anim_key* pKeys)
{
    qcontext Scope("anim_track_controller::MixKeys");
    anim_group* pGroup = GetGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || m_Weight == 0.0f)
        return;
    const s32 nKeys = anim_GetKeyCount(pGroup);
    anim_key* pLayer = track_ScratchKeys(0, nKeys);
    {
        qcontext Blend("anim_track_controller::MixKeys::BlendPrevAnim");
        ComputeKeys(pGroup, pLayer, nKeys);
    }
    qcontext Into("anim_track_controller::MixKeys::BlendIntoAnim");
    // A masked animation leaves the pose below untouched on channels it lacks or holds static.
    // Without the flag those channels are blended too, and missing ones pull towards identity.
    const bool bMasked = (pInfo->Flags & ANIM_FLAG_MASKED) != 0;
    for (s32 c = 0; c < nKeys; ++c)
    {
        if (bMasked && (c >= pInfo->Keys.nChannels || anim_keys::IsBoneStatic(pGroup, pInfo, c)))
            continue;
        BlendKeys(pKeys[c], pKeys[c], pLayer[c], m_Weight);
    }
}

void anim_track_controller::MixKey(s32 Channel, anim_key& Key)
{
    qcontext Scope("anim_track_controller::MixKey");
    anim_group* pGroup = GetGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || m_Weight == 0.0f || anim_keys::IsBoneStatic(pGroup, pInfo, Channel))
        return;
    anim_key Layer;
    GetInterpKey(Channel, Layer);
    BlendKeys(Key, Key, Layer, m_Weight);
}

// ---------------------------------------------------------------------------

head_track_controller::head_track_controller() {}

void head_track_controller::Init()
{
    m_iAnim = -1;
    m_H = m_V = 0.0f;
}

// Treats the frames of one animation as a grid of look poses, picks the four around m_H and m_V,
// and adds their blend on top of the pose in pKeys.
void head_track_controller::MixKeys(anim_key* pKeys)
{
    qcontext Scope("head_track_controller::MixKeys");
    anim_group* pGroup = GetGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || m_Weight == 0.0f || m_nColumns <= 0 || m_nRows <= 0)
        return;
    s32 i0, i1, j0, j1;
    f32 fx, fy;
    anim_GridCell(m_H, m_nColumns, i0, i1, fx);
    // The sign is turned, so m_V = 1 selects row 0 and m_V = -1 the last row.
    anim_GridCell(-m_V, m_nRows, j0, j1, fy);
    const s32 nFrames = pInfo->nFrames;
    // Cells are stored row by row: with 5 columns, column 2 of row 1 is frame 7. The sum is done
    // in 64 bits, and the remainder keeps a grid larger than the animation within its frames.
    auto Frame = [&](s32 i, s32 j) { return static_cast<s32>((static_cast<s64>(i) + static_cast<s64>(m_nColumns) * j) % nFrames); };
    const s32 nKeys = pInfo->Keys.nChannels < pGroup->m_nBones ? pInfo->Keys.nChannels : pGroup->m_nBones;
    // Channel 0 is left out, so looking around does not turn the root.
    for (s32 c = 1; c < nKeys; ++c)
    {
        if (anim_keys::IsBoneStatic(pGroup, pInfo, c))
            continue;
        anim_key k00, k10, k01, k11, Row0, Row1, Look;
        anim_keys::GetRawKey(pGroup, pInfo, Frame(i0, j0), c, k00);
        anim_keys::GetRawKey(pGroup, pInfo, Frame(i1, j0), c, k10);
        anim_keys::GetRawKey(pGroup, pInfo, Frame(i0, j1), c, k01);
        anim_keys::GetRawKey(pGroup, pInfo, Frame(i1, j1), c, k11);
        // Blends along both rows first, then between the rows.
        BlendKeys(Row0, k00, k10, fx);
        BlendKeys(Row1, k01, k11, fx);
        BlendKeys(Look, Row0, Row1, fy);
        anim_key Target = pKeys[c];
        // The look rotation is multiplied onto the current one, while scale and translation stay
        // as they were. The weight then decides how far the key moves to that result.
        Target.Rotation = pKeys[c].Rotation * Look.Rotation;
        BlendKeys(pKeys[c], pKeys[c], Target, m_Weight);
    }
}

// ---------------------------------------------------------------------------

head_track_controller2::head_track_controller2() {}

void head_track_controller2::Init()
{
    m_iFirstAnim = -1;
    m_Frame = 0.0f;
    m_nLoops = 0;
}

// Finds a grid of animations named by base name, two-digit column and two-digit row. Each failure
// leaves no look animation set, so MixKeys does nothing until a later call succeeds.
bool head_track_controller2::SetLookAnims(const char* pBaseName, s32 nColumns, s32 nRows, s32 bRoot)
{
    anim_group* pGroup = GetGroup();
    // Up to 99 columns and rows keep each index within its two digits.
    if (!pGroup || !pBaseName || nColumns <= 0 || nRows <= 0 || nColumns > 99 || nRows > 99)
    {
        m_iFirstAnim = -1;
        return false;
    }
    char Name[128];
    std::snprintf(Name, sizeof(Name), "%s%02d%02d", pBaseName, 0, 0);
    const s32 First = pGroup->GetAnimIndex(Name);
    if (First < 0)
    {
        m_iFirstAnim = -1;
        return false;
    }
    for (s32 j = 0; j < nRows; ++j)
        for (s32 i = 0; i < nColumns; ++i)
        {
            std::snprintf(Name, sizeof(Name), "%s%02d%02d", pBaseName, i, j);
            // MixKeys finds cells by index alone, so the animations must lie in a row in the
            // group. With base "Look" and 3 columns, Look0000, Look0100 and Look0200 come first,
            // and Look0001 must be First + 3.
            if (pGroup->GetAnimIndex(Name) != First + i + nColumns * j)
            {
                m_iFirstAnim = -1;
                return false;
            }
        }
    m_iFirstAnim = First;
    m_nColumns = nColumns;
    m_nRows = nRows;
    m_Frame = 0.0f;
    m_nLoops = 0;
    // One clock serves the whole grid, and the first cell sets its length.
    m_nFrames = pGroup->m_pAnims[First].nFrames;
    m_bRoot = bRoot;
    return true;
}

void head_track_controller2::Advance(f32 Dt)
{
    qcontext Scope("head_track_controller2::Advance");
    anim_group* pGroup = GetGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iFirstAnim) : nullptr;
    if (!pInfo || !q_IsValid(Dt))
        return;
    m_Frame += static_cast<f32>(pInfo->FPS) * Dt;
    track_WrapForward(m_Frame, m_nLoops, m_nFrames);
    if (m_Frame < 0.0f)
        track_WrapBackward(m_Frame, m_nLoops, m_nFrames);
    if (!pInfo->IsLooping() && (m_nLoops != 0 || m_Frame >= static_cast<f32>(m_nFrames - 2)))
    {
        m_nLoops = 0;
        m_Frame = static_cast<f32>(m_nFrames - 2);
    }
}

// Here each grid cell is an animation of its own, and the result is blended in as a pose, not
// multiplied on as in head_track_controller. Channel 0 takes part too.
void head_track_controller2::MixKeys(anim_key* pKeys)
{
    qcontext Scope("head_track_controller2::MixKeys");
    anim_group* pGroup = GetGroup();
    const anim_info* pFirst = pGroup ? pGroup->GetAnim(m_iFirstAnim) : nullptr;
    if (!pFirst || m_Weight == 0.0f)
        return;
    s32 i0, i1, j0, j1;
    f32 fx, fy;
    anim_GridCell(m_H, m_nColumns, i0, i1, fx);
    anim_GridCell(-m_V, m_nRows, j0, j1, fy);
    const anim_info* pCell[4] = {pGroup->GetAnim(m_iFirstAnim + i0 + m_nColumns * j0),
                                 pGroup->GetAnim(m_iFirstAnim + i1 + m_nColumns * j0),
                                 pGroup->GetAnim(m_iFirstAnim + i0 + m_nColumns * j1),
                                 pGroup->GetAnim(m_iFirstAnim + i1 + m_nColumns * j1)};
    // One absent cell cancels the layer before any key has been changed.
    for (const anim_info* p : pCell)
        if (!p)
            return;
    const s32 nKeys = pFirst->Keys.nChannels;
    for (s32 c = 0; c < nKeys; ++c)
    {
        // The first cell decides for the whole grid which channels are static.
        if (anim_keys::IsBoneStatic(pGroup, pFirst, c))
            continue;
        anim_key k[4], Row0, Row1, Grid;
        for (s32 n = 0; n < 4; ++n)
            anim_keys::GetInterpKey(pGroup, pCell[n], track_KeyFrame(m_Frame, pCell[n]->nFrames), c, k[n]);
        // k follows the order of pCell: 0 and 1 are the left and right cells of the first row, 2
        // and 3 those of the second. Each was sampled with its own frame count, so a shorter cell
        // wraps within itself.
        BlendKeys(Row0, k[0], k[1], fx);
        BlendKeys(Row1, k[2], k[3], fx);
        BlendKeys(Grid, Row0, Row1, fy);
        BlendKeys(pKeys[c], pKeys[c], Grid, m_Weight);
    }
}
