// The simple animation player's clock, keys and bone matrices.
#include "SimpleAnimPlayer.h"

#include "AnimEvent.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_math.h"

#include <vector>

namespace
{
// Upper limit on the bones the pose methods below accept. Above it ComputeBonesL2W writes nothing,
// ComputeBoneL2W gives identity and SampleRootDistance returns 0.
constexpr s32 SIMPLE_ANIM_MAX_BONES = 255;

// One buffer shared by the simple players. It grows but does not shrink, and a larger request may
// move it, so a pointer from here must be used up before the next call.
anim_key* simpleanim_Keys(s32 n)
{
    static std::vector<anim_key> s_Keys;
    if (static_cast<s32>(s_Keys.size()) < n)
        s_Keys.resize(static_cast<size_t>(n));
    return s_Keys.data();
}

// Kept apart from the key buffer because SampleRootDistance hands these matrices to
// ComputeBonesL2W, which fills the key buffer during the same call.
matrix4* simpleanim_Matrices(s32 n)
{
    static std::vector<matrix4> s_M;
    if (static_cast<s32>(s_M.size()) < n)
        s_M.resize(static_cast<size_t>(n));
    return s_M.data();
}
} // namespace

simple_anim_player::simple_anim_player()
{
    m_Root.Identity();
    m_RootPosition.Set(0.0f, 0.0f, 0.0f);
}

simple_anim_player::~simple_anim_player() { ReleaseAnimGroup(); }

void simple_anim_player::ReleaseAnimGroup()
{
    g_RscMgr.UnlockRHandle(&m_hGroup);
    g_RscMgr.ReleaseRHandle(&m_hGroup);
    m_hGroup.m_Handle = RHANDLE_NONE;
}

void simple_anim_player::SetAnimGroup(const rhandle& Handle)
{
    m_hGroup = Handle;
    if (GetAnimGroup())
    {
        // -1 means no animation is chosen, so SetAnim has to follow before the clock moves.
        m_iAnim = -1;
        m_nFrames = 2;
        m_Frame = 0.0f;
        m_nLoops = 0;
        m_bEnd = 0;
    }
}

// An index the group does not have selects no animation instead of keeping the old one. The hold
// time is cleared too, so an owner that wants one sets it after this call.
void simple_anim_player::SetAnim(s32 iAnim, s32 bLooping)
{
    m_bLooping = bLooping;
    m_HoldTime = 0.0f;
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(iAnim) : nullptr;
    m_iAnim = pInfo ? iAnim : -1;
    m_nFrames = pInfo ? pInfo->nFrames : 2;
    m_Frame = 0.0f;
    m_nLoops = 0;
    m_bEnd = 0;
}

// Moves the clock by Dt seconds in either direction. Hold time lengthens the cycle past the last
// key: 31 frames at 30 FPS with 0.5 s of hold give L = 46 and Span = 45, and while the clock runs
// from 30 to 45 GetKeys shows key 30.
void simple_anim_player::Advance(f32 Dt)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || !q_IsValid(Dt))
        return;
    m_PrevFrame = m_Frame;
    m_PrevLoops = m_nLoops;
    m_bEnd = 0;
    const f32 Fps = static_cast<f32>(pInfo->FPS);
    const f32 Step = Fps * Dt;
    // A negative or absurd hold time must not leave a span below one frame.
    f32 L = static_cast<f32>(m_nFrames) + Fps * m_HoldTime;
    // Written as a negation so that a NaN length also falls back to the frame count.
    if (!(L >= static_cast<f32>(m_nFrames)) || !q_IsValid(L))
        L = static_cast<f32>(m_nFrames);
    const f32 Span = L - 1.0f;
    // Clamping takes precedence over looping and stops at L - 2, which is frame 29 of 31 without
    // hold. m_bEnd was cleared above, so it tells whether this very step ran into an end.
    if (m_bClamp)
    {
        if (m_Frame + Step > L - 2.0f)
        {
            m_Frame = L - 2.0f;
            m_bEnd = 1;
            return;
        }
        if (m_Frame + Step < 0.0f)
        {
            m_Frame = 0.0f;
            m_bEnd = 1;
            return;
        }
    }
    m_Frame += Step;
    if (m_bLooping && (m_Frame > Span * 4096.0f || m_Frame < -Span * 4096.0f))
    {
        // Reduce a huge step in one go instead of spinning.
        const f32 n = q_floor(m_Frame / Span);
        // With Span 30, a clock at 150000 gives n = 5000 and frame 0. For a negative clock n is
        // negative, so the same subtraction brings it up into the cycle.
        m_Frame -= n * Span;
        // The count is limited before the cast, because converting a float beyond the s32 range is
        // undefined.
        m_nLoops += n > 1.0e9f ? 1000000000 : n < -1.0e9f ? -1000000000 : static_cast<s32>(n);
    }
    // A frame equal to Span is left alone, which is what ends this loop once a one-shot has been
    // set to Span.
    while (m_Frame > Span)
    {
        if (m_bLooping)
        {
            m_Frame -= Span;
            m_nLoops++;
        }
        else
        {
            m_nLoops = 0;
            m_Frame = Span;
        }
    }
    while (m_Frame < 0.0f)
    {
        if (m_bLooping)
        {
            // With Span 30, frame -0.5 becomes 29.5 and one loop is taken off.
            m_Frame += Span;
            m_nLoops--;
        }
        else
        {
            m_nLoops = 0;
            m_Frame = 0.0f;
        }
    }
}

// pKeys must have room for anim_GetKeyCount keys, not just for the channels the animation stores.
void simple_anim_player::GetKeys(anim_key* pKeys)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    const s32 nKeys = anim_GetKeyCount(pGroup);
    if (!pInfo)
    {
        for (s32 c = 0; c < nKeys; ++c)
            pKeys[c].Identity();
        return;
    }
    // The last real key, without the hold time, so a clock inside the hold is pinned to it.
    const f32 Last = static_cast<f32>(m_nFrames - 1);
    f32 Frame = m_Frame < 0.0f ? 0.0f : m_Frame > Last ? Last : m_Frame;
    if (!q_IsValid(Frame))
        Frame = 0.0f;
    if (m_bInterpolate)
    {
        // The last frame is shown as itself: taking it modulo the span would
        // show the first frame while a one-shot holds its end.
        if (Frame < Last)
            Frame = q_fmod(Frame, Last);
        anim_keys::GetInterpKeys(pGroup, pInfo, Frame, pKeys);
    }
    else
        anim_keys::GetRawKeys(pGroup, pInfo, static_cast<s32>(Frame) % m_nFrames, pKeys);
    for (s32 c = pInfo->Keys.nChannels; c < nKeys; ++c)
        pKeys[c].Identity();
}

void simple_anim_player::ComputeBonesL2W(matrix4* pOut)
{
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || pGroup->m_nBones > SIMPLE_ANIM_MAX_BONES || pGroup->m_nBones <= 0)
        return;
    anim_key* pKeys = simpleanim_Keys(anim_GetKeyCount(pGroup));
    GetKeys(pKeys);
    pGroup->ComputeBonesL2W(m_Root, pKeys, pOut);
    // Bone 0 is taken as the root. SampleRootDistance reads this position back after each pose.
    m_RootPosition = pOut[0].GetTranslation();
}

void simple_anim_player::ComputeBoneL2W(s32 iBone, matrix4& Out)
{
    qcontext Scope("simple_anim_player::ComputeBoneL2W");
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || pGroup->m_nBones > SIMPLE_ANIM_MAX_BONES)
    {
        Out.Identity();
        return;
    }
    anim_key* pKeys = simpleanim_Keys(anim_GetKeyCount(pGroup));
    GetKeys(pKeys);
    pGroup->ComputeBoneL2W(iBone, m_Root, pKeys, Out);
}

// Measures the straight line between the root positions at two frames. It moves the real clock to
// pose the skeleton, so m_RootPosition is left at FrameB.
f32 simple_anim_player::SampleRootDistance(s32 FrameA, s32 FrameB)
{
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || pGroup->m_nBones <= 0 || pGroup->m_nBones > SIMPLE_ANIM_MAX_BONES)
        return 0.0f;
    const f32 Saved = m_Frame;
    matrix4* pM = simpleanim_Matrices(pGroup->m_nBones);
    m_Frame = static_cast<f32>(FrameA);
    ComputeBonesL2W(pM);
    const vector3 a = m_RootPosition;
    m_Frame = static_cast<f32>(FrameB);
    ComputeBonesL2W(pM);
    const vector3 b = m_RootPosition;
    // The clock comes back as a whole frame, 12.7 as 12, with the loop count and end flag cleared.
    m_Frame = static_cast<f32>(static_cast<s32>(Saved));
    m_nLoops = 0;
    m_bEnd = 0;
    return (b - a).Length();
}

f32 simple_anim_player::ComputeRootSpeed(f32 Seconds)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || pInfo->FPS == 0 || !q_IsValid(Seconds))
        return 0.0f;
    const f32 Fps = static_cast<f32>(pInfo->FPS);
    const f32 Max = static_cast<f32>(m_nFrames / pInfo->FPS);
    f32 s = Seconds < 0.0f ? 0.0f : Seconds > Max ? Max : Seconds;
    s32 n = static_cast<s32>(Fps * s);
    // A time shorter than one frame is measured over one full frame, which also keeps the division
    // below away from zero. At 30 FPS, s becomes 1/30.
    if (n == 0)
    {
        n = 1;
        s = 1.0f / Fps;
    }
    return SampleRootDistance(0, n) / s;
}

f32 simple_anim_player::ComputeEndRootSpeed(f32 Seconds)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || pInfo->FPS == 0 || !q_IsValid(Seconds))
        return 0.0f;
    const f32 Fps = static_cast<f32>(pInfo->FPS);
    const f32 Max = static_cast<f32>(m_nFrames / pInfo->FPS);
    f32 s = Seconds < 0.0f ? 0.0f : Seconds > Max ? Max : Seconds;
    s32 n = static_cast<s32>(Fps * s);
    if (n == 0)
    {
        n = 1;
        s = 1.0f / Fps;
    }
    // Measures back from m_nFrames - 2, where a clamped clock without hold stops. With 31 frames
    // at 30 FPS, 0.5 s compares frames 14 and 29.
    return SampleRootDistance(m_nFrames - 2 - n, m_nFrames - 2) / s;
}

// Returns an index counted from the animation's own first event, as the event methods below expect
// it. The first match wins when a name occurs twice.
s32 simple_anim_player::FindEvent(const char* pName)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || !pName)
        return -1;
    for (s32 i = 0; i < pInfo->nEvents; ++i)
        if (!q_strcmp(pGroup->m_pEvents[pInfo->iEvent + i].GetName(), pName))
            return i;
    return -1;
}

const anim_event* simple_anim_player::CurrentEvent(s32 iEvent, s32& iBone)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_iAnim) : nullptr;
    if (!pInfo || iEvent < 0 || iEvent >= pInfo->nEvents)
        return nullptr;
    const anim_event* pEvent = &pGroup->m_pEvents[pInfo->iEvent + iEvent];
    // Integer 2 of the event is the bone it hangs on. A bone outside the skeleton makes the whole
    // event count as missing, so callers may use iBone when the result is not null.
    iBone = pEvent->GetInt(2);
    if (iBone < 0 || iBone >= pGroup->m_nBones)
        return nullptr;
    return pEvent;
}

vector3 simple_anim_player::GetEventPosition(s32 iEvent)
{
    s32 iBone;
    const anim_event* pEvent = CurrentEvent(iEvent, iBone);
    if (!pEvent)
        return m_Root.GetTranslation();
    matrix4 L2W;
    ComputeBoneL2W(iBone, L2W);
    // Vector 0 is an offset in the bone's space, placed by the bone's matrix at the current frame.
    return L2W.Transform(pEvent->GetVector(0));
}

radian3 simple_anim_player::GetEventDirection(s32 iEvent)
{
    s32 iBone;
    const anim_event* pEvent = CurrentEvent(iEvent, iBone);
    if (!pEvent)
        return m_Root.GetRotation();
    matrix4 L2W;
    ComputeBoneL2W(iBone, L2W);
    // Vector 1 holds three angles relative to the bone, so they are turned into a matrix and
    // combined with the bone's before the rotation is read out.
    const vector3 v = pEvent->GetVector(1);
    matrix4 R;
    R.Setup(radian3(v.x, v.y, v.z));
    return (L2W * R).GetRotation();
}
