// The character animation player: layers, the animation-to-world matrix,
// root motion across loop points and the lazily rebuilt bone caches.
#include "CharAnimPlayer.h"

#include "AnimEvent.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_color.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_memory.h"

#include <vector>

namespace
{
// Plays a base animation with optional layers on top and turns the result into world matrices and
// positions per bone. SetAnim picks the clip, Advance steps the layers and returns the root motion
// for the caller to apply, and the getters rebuild the bone caches when they are marked dirty. The
// apply flags split the root motion: a component handed out by Advance is left out of the pose by
// PrepareRootKey, and the reverse. The key scratch buffer is shared by all players, so its
// contents last only until the next use.
anim_key* charanim_Scratch(s32 n)
{
    static std::vector<anim_key> s_Keys;
    if (static_cast<s32>(s_Keys.size()) < n)
        s_Keys.resize(static_cast<size_t>(n));
    return s_Keys.data();
}

f32 charanim_KeyYaw(const anim_key& Key)
{
    matrix4 M;
    M.Setup(Key.Rotation);
    return M.GetRotation().Yaw;
}

// The shortest signed angle.
f32 charanim_Wrap(f32 a) { return q_ModAngle(a + Q_PI) - Q_PI; }
} // namespace

// Layer 0 is the player's own base controller, so its slot is never null; SetTrack refuses to
// replace it.
char_anim_player::char_anim_player()
{
    m_Position.Set(0.0f, 0.0f, 0.0f);
    m_RootOffset.Set(0.0f, 0.0f, 0.0f);
    m_ExtraVelocity.Set(0.0f, 0.0f, 0.0f);
    m_FrameMatrix.Identity();
    m_SecondMatrix.Identity();
    m_pLayers[0] = &m_BaseLayer;
    m_BaseLayer.Init();
}

// Frees only the bone caches. Controllers set through SetTrack are not owned and must be detached
// before they are destroyed, since the player keeps calling them.
char_anim_player::~char_anim_player()
{
    q_free(m_pL2W);
    q_free(m_pBonePos);
}

// The flags ask for a rebuild on the next query; the counters let changes be compared with the
// recompute counts.
void char_anim_player::SetDirty()
{
    m_bL2WDirty = 1;
    m_bPosDirty = 1;
    m_L2WChanges++;
    m_PosChanges++;
}

void char_anim_player::SetAnimGroup(const rhandle& Handle)
{
    m_hGroup = Handle;
    FreeBoneCache();
    for (track_controller* p : m_pLayers)
        if (p)
            p->SetAnimGroup(m_hGroup);
}

// A null controller empties the layer. One attached before a group is set receives it later
// through SetAnimGroup.
void char_anim_player::SetTrack(s32 Layer, track_controller* pController)
{
    if (Layer <= 0 || Layer >= CHAR_ANIM_LAYERS)
    {
        q_DebugMsg("char_anim_player::SetTrack  layer %d is not 1 to %d\n", Layer, CHAR_ANIM_LAYERS - 1);
        return;
    }
    m_pLayers[Layer] = pController;
    if (pController)
    {
        pController->Init();
        if (!m_hGroup.IsNone())
            pController->SetAnimGroup(m_hGroup);
    }
    SetDirty();
}

void char_anim_player::SetAnim(s32 iAnim, s32 bApplyVertical, s32 bApplyHorizontal, f32 BlendTime)
{
    m_BaseLayer.SetAnim(iAnim, BlendTime);
    const anim_info* pInfo = m_BaseLayer.GetAnimInfo();
    // Read after the base layer has switched, so the heading belongs to the new clip. A stored
    // 16384 gives about 1.571 radians, a quarter turn.
    m_AnimHeading = pInfo ? static_cast<f32>(pInfo->StartHeading) * ANIM_HEADING_UNIT : 0.0f;
    m_bApplyVertical = bApplyVertical;
    m_bApplyHorizontal = bApplyHorizontal;
    m_RootOffset.Set(0.0f, 0.0f, 0.0f);
    m_ExtraVelocity.Set(0.0f, 0.0f, 0.0f);
    m_ExtraYawRate = 0.0f;
    SetDirty();
}

// Builds the rotation from clip space to the world, without position or scale. The clip's start
// heading is subtracted, so a clip authored facing another way still faces m_Yaw.
void char_anim_player::ComputeAnimToWorldM(matrix4& M)
{
    qcontext Scope("char_anim_player::ComputeAnimToWorldM");
    f32 Yaw = m_Yaw - m_AnimHeading;
    if (m_bRootTurn)
    {
        anim_group* pGroup = GetAnimGroup();
        const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_BaseLayer.m_iAnim) : nullptr;
        if (pInfo)
        {
            anim_key Root;
            anim_keys::GetInterpKey(pGroup, pInfo, m_BaseLayer.GetKeyFrame(), 0, Root);
            // With root turning on, the clip's current yaw is taken out here because Advance
            // reports it as YawDelta; leaving it in would turn the character twice.
            Yaw -= charanim_KeyYaw(Root);
        }
    }
    f32 sp, cp, sy, cy, sr, cr;
    q_sincos(m_Pitch, &sp, &cp);
    q_sincos(Yaw, &sy, &cy);
    q_sincos(m_Roll, &sr, &cr);
    matrix4 R;
    R.Identity();
    // Elements are (row, column). The product applies roll about z first, then pitch about x, then
    // yaw about y; the frame matrix comes last. With no pitch or roll, a yaw of a quarter turn
    // takes the z axis to the x axis.
    R(0, 0) = sr * sp * sy + cr * cy;
    R(1, 0) = sr * cp;
    R(2, 0) = sr * sp * cy - cr * sy;
    R(0, 1) = cr * sp * sy - sr * cy;
    R(1, 1) = cr * cp;
    R(2, 1) = cr * sp * cy + sr * sy;
    R(0, 2) = sy * cp;
    R(1, 2) = -sp;
    R(2, 2) = cy * cp;
    M = m_FrameMatrix * R;
}

// Splits V into its projections on the three columns of the frame matrix. They add up to V only
// while those columns are perpendicular unit vectors.
void char_anim_player::CalcBasisVectors(const vector3& V, vector3& First, vector3& Vertical, vector3& Third) const
{
    qcontext Scope("char_anim_player::CalcBasisVectors");
    const vector3 a(m_FrameMatrix(0, 0), m_FrameMatrix(1, 0), m_FrameMatrix(2, 0));
    const vector3 b(m_FrameMatrix(0, 1), m_FrameMatrix(1, 1), m_FrameMatrix(2, 1));
    const vector3 c(m_FrameMatrix(0, 2), m_FrameMatrix(1, 2), m_FrameMatrix(2, 2));
    First = a * a.Dot(V);
    Vertical = b * b.Dot(V);
    Third = c * c.Dot(V);
}

// Converts the root key from clip space to world space in place, so running it twice on the same
// key would apply the transform twice.
void char_anim_player::PrepareRootKey(anim_key* pKeys)
{
    qcontext Scope("char_anim_player::PrepareRootKey");
    matrix4 M;
    ComputeAnimToWorldM(M);
    anim_key& Root = pKeys[0];
    const vector3 w = M.RotateVector(Root.Translation * m_Scale);
    matrix4 R;
    q_MatrixQuatRotation(R, M, Root.Rotation);
    Root.Rotation = R.GetQuaternion();
    vector3 First, Vertical, Third;
    CalcBasisVectors(w, First, Vertical, Third);
    vector3 t = m_Position + M.RotateVector(m_RootOffset);
    // Only the components not handed out as motion stay in the pose. With horizontal applied and
    // vertical not, the root bobs up and down in place while Advance carries it forward.
    if (!m_bApplyHorizontal)
        t += First + Third;
    if (!m_bApplyVertical)
        t += Vertical;
    Root.Translation = t;
    Root.Scale.Set(m_Scale, m_Scale, m_Scale);
}

void char_anim_player::GetInterpKeys(anim_key* pKeys)
{
    qcontext Scope("char_anim_player::GetInterpKeys");
    m_BaseLayer.GetInterpKeys(pKeys);
    // Without keys there is no pKeys[0] to prepare.
    if (anim_GetKeyCount(GetAnimGroup()) <= 0)
        return;
    PrepareRootKey(pKeys);
    for (s32 i = 1; i < CHAR_ANIM_LAYERS; ++i)
    {
        if (!m_pLayers[i])
            continue;
        m_pLayers[i]->MixKeys(pKeys);
        if (m_pLayers[i]->AffectsRoot())
            PrepareRootKey(pKeys);
    }
}

// Returns the root's movement and turn for this step and leaves m_Position and m_Yaw alone. A zero
// or invalid Dt returns before SetDirty, so the caches stay usable.
void char_anim_player::Advance(f32 Dt, vector3& D, f32& YawDelta)
{
    qcontext Scope("char_anim_player::Advance");
    D.Set(0.0f, 0.0f, 0.0f);
    YawDelta = 0.0f;
    if (Dt == 0.0f || !q_IsValid(Dt))
        return;
    SetDirty();
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_BaseLayer.m_iAnim) : nullptr;
    anim_key A, Z, C, N;
    A.Identity();
    Z.Identity();
    C.Identity();
    N.Identity();
    if (pInfo)
    {
        anim_keys::GetRawKey(pGroup, pInfo, 0, 0, A);
        anim_keys::GetRawKey(pGroup, pInfo, (pInfo->nFrames - 1) % pInfo->nFrames, 0, Z);
        // C must be sampled before the layers advance, because it is the pose that the motion
        // starts from.
        anim_keys::GetInterpKey(pGroup, pInfo, m_BaseLayer.GetKeyFrame(), 0, C);
    }
    for (track_controller* p : m_pLayers)
        if (p)
            p->Advance(Dt);
    f32 Yaw = 0.0f;
    if (pInfo)
    {
        // Each completed loop carries the motion to the end, then restarts
        // from the first key; further loops in the same step add whole runs.
        const s32 Loops = m_BaseLayer.m_nLoops - m_BaseLayer.m_PrevLoops;
        if (Loops > 0)
        {
            // Say the root's x runs from 0 to 10, the step starts at 8 and ends at 3, and two
            // loops completed. This adds 10 - 8 = 2, then one whole run of 10, and after C = A the
            // final difference adds 3, giving 15. Plain subtraction of the poses would give -5.
            D += Z.Translation - C.Translation;
            Yaw += charanim_Wrap(charanim_KeyYaw(Z) - charanim_KeyYaw(C));
            const f32 More = static_cast<f32>(Loops - 1);
            D += (Z.Translation - A.Translation) * More;
            Yaw += charanim_Wrap(charanim_KeyYaw(Z) - charanim_KeyYaw(A)) * More;
            C = A;
        }
        anim_keys::GetInterpKey(pGroup, pInfo, m_BaseLayer.GetKeyFrame(), 0, N);
        D += N.Translation - C.Translation;
        // Wrapping keeps a step across the half-turn boundary small: from 3.1 to -3.1 radians
        // counts as about +0.08, not -6.2.
        Yaw += charanim_Wrap(charanim_KeyYaw(N) - charanim_KeyYaw(C));
    }
    D *= m_Scale;
    matrix4 M;
    ComputeAnimToWorldM(M);
    // The extra velocity is added after scaling and rotation, so it is in world units and axes.
    // The apply flags below filter it along with the clip's motion.
    D = M.RotateVector(D) + m_ExtraVelocity * Dt;
    vector3 First, Vertical, Third;
    CalcBasisVectors(D, First, Vertical, Third);
    vector3 Out(0.0f, 0.0f, 0.0f);
    if (m_bApplyVertical)
        Out += Vertical;
    if (m_bApplyHorizontal)
        Out += First + Third;
    D = Out;
    if (m_bRootTurn && pInfo && pInfo->nFrames > 0)
        Yaw += Dt * m_ExtraYawRate;
    YawDelta = Yaw;
}

void char_anim_player::UpdateCachedL2W()
{
    qcontext Scope("char_anim_player::UpdateCachedL2W");
    if (!m_bL2WDirty)
        return;
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || pGroup->m_nBones <= 0)
        return;
    // The buffer is only replaced when too small for the group. If the allocation fails, the dirty
    // flag stays set and the next query tries again.
    if (!m_pL2W || m_nL2W < pGroup->m_nBones)
    {
        q_free(m_pL2W);
        m_pL2W = static_cast<matrix4*>(q_malloc(pGroup->m_nBones * static_cast<s32>(sizeof(matrix4))));
        m_nL2W = m_pL2W ? pGroup->m_nBones : 0;
        if (!m_pL2W)
            return;
    }
    m_bL2WDirty = 0;
    m_L2WRecomputes++;
    // Sized by the key count rather than the bone count, since an animation can carry prop
    // channels after its bones.
    anim_key* pKeys = charanim_Scratch(anim_GetKeyCount(pGroup));
    GetInterpKeys(pKeys);
    // The root key already holds the world transform from PrepareRootKey, so the root matrix has
    // to be identity.
    matrix4 Identity;
    Identity.Identity();
    pGroup->ComputeBonesL2W(Identity, pKeys, m_pL2W);
}

// Null when there is no group or no buffer large enough for its bones. The pointer lasts until the
// cache is freed or regrown.
const matrix4* char_anim_player::GetL2W()
{
    UpdateCachedL2W();
    anim_group* pGroup = GetAnimGroup();
    return pGroup && m_pL2W && m_nL2W >= pGroup->m_nBones ? m_pL2W : nullptr;
}

void char_anim_player::UpdateCachedBonePos()
{
    qcontext Scope("char_anim_player::UpdateCachedBonePos");
    if (!m_bPosDirty)
        return;
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || pGroup->m_nBones <= 0)
        return;
    if (!m_pBonePos || m_nBonePos < pGroup->m_nBones)
    {
        q_free(m_pBonePos);
        m_pBonePos = static_cast<vector3*>(q_malloc(pGroup->m_nBones * static_cast<s32>(sizeof(vector3))));
        m_nBonePos = m_pBonePos ? pGroup->m_nBones : 0;
        if (!m_pBonePos)
            return;
    }
    const matrix4* pL2W = GetL2W();
    if (!pL2W)
        return;
    // Cleared only once the matrices are available, so a failed attempt leaves the positions
    // marked stale.
    m_bPosDirty = 0;
    m_PosRecomputes++;
    // The matrices take points from the bind pose's model space, hence BindPosition and not the
    // translation relative to the parent.
    for (s32 i = 0; i < pGroup->m_nBones; ++i)
        m_pBonePos[i] = pL2W[i].Transform(pGroup->m_pBones[i].BindPosition);
}

// Falls back to the player's position for a bad index or when the cache could not be rebuilt.
vector3 char_anim_player::GetBonePos(s32 iBone)
{
    UpdateCachedBonePos();
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup || iBone < 0 || iBone >= pGroup->m_nBones || !m_pBonePos || m_bPosDirty)
        return m_Position;
    return m_pBonePos[iBone];
}

// Also resets the sizes and dirty flags, so the next query allocates for whatever group is set by
// then.
void char_anim_player::FreeBoneCache()
{
    q_free(m_pL2W);
    q_free(m_pBonePos);
    m_pL2W = nullptr;
    m_pBonePos = nullptr;
    m_nL2W = m_nBonePos = 0;
    m_bL2WDirty = m_bPosDirty = 1;
    for (track_controller* p : m_pLayers)
        if (p)
            p->FreeCache();
}

bool char_anim_player::GetPropL2W(const char* pPropName, matrix4& Out)
{
    qcontext Scope("char_anim_player::GetPropL2W");
    Out.Identity();
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_BaseLayer.m_iAnim) : nullptr;
    const s32 Channel = pInfo ? pInfo->GetPropChannel(pPropName) : -1;
    if (Channel < 0)
        return false;
    const matrix4* pL2W = GetL2W();
    if (!pL2W)
        return false;
    anim_key Key;
    // Prop channels follow the bone channels: with 40 bones, prop channel 1 is key channel 41. Its
    // record in the group, at iProp + 1, names the bone it hangs from.
    anim_keys::GetInterpKey(pGroup, pInfo, m_BaseLayer.GetKeyFrame(), pGroup->m_nBones + Channel, Key);
    matrix4 Local;
    anim_KeyMatrix(Key, Local);
    Out = pL2W[pGroup->m_pProps[pInfo->iProp + Channel].iBone] * Local;
    return true;
}

// The index returned is relative to the current animation, as the event getters expect, and goes
// stale when the animation changes.
s32 char_anim_player::FindEvent(const char* pName)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_BaseLayer.m_iAnim) : nullptr;
    if (!pInfo || !pName)
        return -1;
    for (s32 i = 0; i < pInfo->nEvents; ++i)
        if (!q_strcmp(pGroup->m_pEvents[pInfo->iEvent + i].GetName(), pName))
            return i;
    return -1;
}

// Looks up an event of the current animation and the bone in its integer 2. iBone is meaningful
// only when the result is not null.
const anim_event* char_anim_player::CurrentEvent(s32 iEvent, s32& iBone)
{
    anim_group* pGroup = GetAnimGroup();
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_BaseLayer.m_iAnim) : nullptr;
    if (!pInfo || iEvent < 0 || iEvent >= pInfo->nEvents)
        return nullptr;
    const anim_event* pEvent = &pGroup->m_pEvents[pInfo->iEvent + iEvent];
    iBone = pEvent->GetInt(2);
    // The bone index comes from the file.
    if (iBone < 0 || iBone >= pGroup->m_nBones)
        return nullptr;
    return pEvent;
}

// The event's vector 0 is carried by the bone's matrix, so the point follows the current pose;
// without a usable event or matrix the player's position is returned.
vector3 char_anim_player::GetEventPosition(s32 iEvent)
{
    s32 iBone;
    const anim_event* pEvent = CurrentEvent(iEvent, iBone);
    const matrix4* pL2W = pEvent ? GetL2W() : nullptr;
    if (!pL2W)
        return m_Position;
    return pL2W[iBone].Transform(pEvent->GetVector(0));
}

radian3 char_anim_player::GetEventDirection(s32 iEvent)
{
    s32 iBone;
    const anim_event* pEvent = CurrentEvent(iEvent, iBone);
    const matrix4* pL2W = pEvent ? GetL2W() : nullptr;
    if (!pL2W)
        return radian3(m_Pitch, m_Yaw, m_Roll);
    const vector3 v = pEvent->GetVector(1);
    matrix4 R;
    // The event's vector 1 holds angles, not a direction: x, y and z are passed as pitch, yaw and
    // roll, then turned by the bone.
    R.Setup(radian3(v.x, v.y, v.z));
    return (pL2W[iBone] * R).GetRotation();
}

// Gives the displacement stored for the whole clip at the present heading and scale, whatever the
// apply flags say.
vector3 char_anim_player::GetRootDisplacement()
{
    const anim_info* pInfo = m_BaseLayer.GetAnimInfo();
    if (!pInfo)
        return vector3(0.0f, 0.0f, 0.0f);
    matrix4 M;
    ComputeAnimToWorldM(M);
    return M.RotateVector(pInfo->TotalDisplacement * m_Scale);
}

// Draws one line from each bone to its parent, so roots get none. Returns the bone count, or 0
// when no current positions exist.
s32 char_anim_player::RenderSkeleton(bool bNames)
{
    anim_group* pGroup = GetAnimGroup();
    if (!pGroup)
        return 0;
    UpdateCachedBonePos();
    if (!m_pBonePos || m_bPosDirty)
        return 0;
    for (s32 i = 0; i < pGroup->m_nBones; ++i)
    {
        const s32 p = pGroup->m_pBones[i].iParent;
        if (p >= 0)
            draw_Line(m_pBonePos[i], m_pBonePos[p], qcolor(0, 255, 0, 255));
        if (bNames)
            draw_Label(m_pBonePos[i], qcolor(255, 255, 255, 255), "%s", pGroup->m_pBones[i].Name);
    }
    return pGroup->m_nBones;
}
