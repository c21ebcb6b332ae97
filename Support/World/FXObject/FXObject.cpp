// The placed effect object: state flags, the logic step (host, start, the
// undrawn freeze, changed values, advance, bounds, finish), drawing,
// activation, level data and editor properties.

#include "Support/World/FXObject/FXObject.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/Characters/Character/Character.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_matrix.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Raised in the constructor and lowered in the destructor, so it counts existing objects whether
// or not they play anything.
s32 s_FxObjLiveCount = 0;
// While this is null, rigid instance hosts yield no animation player and UpdateHost skips its
// hidden test.
fx_rigid_host_fn s_FxObjRigidQuery = nullptr;
// Called by SetFXResource with the cut name and the result of the lookup or load. Empty and
// overlong names return before that point and are not reported.
fx_resource_observer s_FxObjResourceObserver = nullptr;
// Called with the object's guid each time OnAdvanceLogic carries out a start request, for a
// restarted instance as well as a new one.
fx_started_fn s_FxObjStarted = nullptr;

OBJECT_DESC(s_FxObjectDesc, FX_OBJECT_TYPE, "FXObject", fx_object, FX_OBJECT_ATTR, TRUE);

// The object library fires temporary effects (water splashes) through this hook.
struct fxobj_hook_record
{
    // Runs during static initialisation through the object below, so the hook is registered
    // without any explicit call.
    fxobj_hook_record() { obj_SetFireEffectHook(fx_object::FireAndForget); }
};
fxobj_hook_record s_FxObjHookRecord;

// Box edges past this come from a runaway effect: the object takes a box round its position instead.
constexpr f32 FXOBJ_MAX_BOX_EDGE = 50000.0f;
// Half an edge: the fallback box reaches 150 units each way from the position, 300 units per edge.
constexpr f32 FXOBJ_FALLBACK_HALF = 150.0f;
// Squared half-diagonal (800 units) past which the local box is replaced, not grown.
constexpr f32 FXOBJ_MAX_HALF_DIAGONAL_SQ = 640000.0f;

// The effect name up to its first "." (the definition and file name).
void fxobj_CutName(const char* pName, char* pOut, s32 OutSize)
{
    // "Fire.01.fxo" gives "Fire". The output is always terminated and a longer name is cut to
    // OutSize - 1 characters, so OutSize must be at least 1 and pName must not be null.
    s32 n = 0;
    while (pName[n] && pName[n] != '.' && n < OutSize - 1)
    {
        pOut[n] = pName[n];
        n++;
    }
    pOut[n] = 0;
}

// The animation a host follows with: a character's player or a rigid instance's.
struct fxobj_host_anim
{
    // The pointers are borrowed from the host and fetched anew for each use. fxobj_HostAnim sets
    // at most one of the two players; with neither set the host has no animation to follow.
    CharacterObject* pCharacter = nullptr;
    char_anim_player* pCharPlayer = nullptr;
    simple_anim_player* pSimple = nullptr;

    anim_group* Group()
    {
        if (pCharPlayer)
            return pCharPlayer->GetAnimGroup();
        return pSimple ? pSimple->GetAnimGroup() : nullptr;
    }
};

// Character hosts are the player (18) and the NPCs (28); rigid instances (5) answer through the query.
fxobj_host_anim fxobj_HostAnim(object* pHost)
{
    // The type and IsCharacter tests must both hold before the cast to CharacterObject. A host of
    // another type, or a rigid instance the query does not answer for, comes back with every
    // pointer null.
    fxobj_host_anim A;
    const s32 Type = pHost->GetType();
    if ((Type == WEMBLE_TYPE || Type == NPC_TYPE_ID) && pHost->IsCharacter())
    {
        A.pCharacter = static_cast<CharacterObject*>(pHost);
        A.pCharPlayer = A.pCharacter->GetAnimPlayer();
    }
    else if (Type == RIGID_INSTANCE_TYPE && s_FxObjRigidQuery)
    {
        fx_rigid_host R;
        if (s_FxObjRigidQuery(pHost, R))
            A.pSimple = R.pAnimPlayer;
    }
    return A;
}
} // namespace

void fx_object_SetRigidHostQuery(fx_rigid_host_fn Fn) { s_FxObjRigidQuery = Fn; }
Q_HOOK_TABLE(fx_rigid_host);
fx_rigid_host_fn fx_object_GetRigidHostQuery() { return s_FxObjRigidQuery; }
void fx_object_SetStartedHook(fx_started_fn Fn) { s_FxObjStarted = Fn; }
void fx_object_SetResourceObserver(fx_resource_observer Fn) { s_FxObjResourceObserver = Fn; }
s32 fx_object::GetLiveCount() { return s_FxObjLiveCount; }

// Start-on-init is the default, so the first SetFXResource also requests a start unless the flag
// is cleared beforehand.
fx_object::fx_object()
    : m_Scale(1, 1, 1), m_Color(255, 255, 255, 255), m_PlaybackRate(1.0f), m_StateFlags(FXOBJ_START_ON_INIT),
      m_Host(0), m_TimeSinceDrawn(0.0f), m_Changed(0), m_LifeLeft(0.0f)
{
    m_FXName[0] = 0;
    m_RI.m_Flags |= RI_FLAG_SORTED;
    // A starting box of 200 units per edge. The bounds step replaces an axis only when the effect
    // is wider than this, so a small effect keeps it.
    m_LocalBBox.Set(vector3(-100, -100, -100), vector3(100, 100, 100));
    m_WorldBBox = m_LocalBBox;
    m_Position.Set(0, 0, 0);
    m_Orientation = radian3(0, 0, 0);
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    SetName("");
    s_FxObjLiveCount++;
}

fx_object::~fx_object()
{
    // The instance goes first, so this object no longer uses the definition when it asks for the
    // unload.
    ReleaseInstance();
    char Cut[FX_OBJECT_NAME_SIZE];
    // The name has to be cut just as SetFXResource cuts it, since that is the key the definition
    // was loaded under.
    fxobj_CutName(m_FXName, Cut, sizeof(Cut));
    // The run time keeps a definition while an instance still uses it.
    if (Cut[0])
        g_FxMgr.UnloadEffect(Cut);
    s_FxObjLiveCount--;
}

// Kills the instance but leaves the state flags alone. FXOBJ_INSTANCE has to be cleared
// separately, as Stop does, for the next start to create an instance instead of restarting one.
void fx_object::ReleaseInstance() { m_hEffect.KillInstance(); }

void fx_object::OnInit() {}

//------------------------------------------------------------------------------
// Setters.

void fx_object::SetFXName(const char* pName)
{
    // Keeps the file name without its folder and last extension: "Effects/Fire.01.fxo" is stored
    // as "Fire.01". Null is treated as empty and a name too long for the member is truncated.
    if (!pName)
        pName = "";
    const char* pFile = pName;
    for (const char* p = pName; *p; p++)
        if (*p == '/' || *p == '\\')
            pFile = p + 1;
    // Searching from the file part keeps a dot in a folder name from being taken for the
    // extension.
    const char* pDot = std::strrchr(pFile, '.');
    size_t n = pDot ? static_cast<size_t>(pDot - pFile) : std::strlen(pFile);
    if (n > sizeof(m_FXName) - 1)
        n = sizeof(m_FXName) - 1;
    // Built in a local buffer first because pName may point into m_FXName itself, and memcpy must
    // not work on overlapping memory.
    char Copy[FX_OBJECT_NAME_SIZE];
    std::memcpy(Copy, pFile, n);
    Copy[n] = 0;
    std::memcpy(m_FXName, Copy, n + 1);
}

// Only the guid is kept. UpdateHost looks the object up again at each step, which is how a host
// that has gone is noticed.
void fx_object::SetHost(guid Host) { m_Host = Host; }
// Null or an empty name means no part: the effect then follows the host's own position.
void fx_object::SetHostPart(const char* pName) { m_HostPart = pName ? pName : ""; }

// Stores the value and marks it; OnAdvanceLogic passes it on later. The setter can therefore be
// called before any instance exists.
void fx_object::SetScale(const vector3& Scale)
{
    m_Scale = Scale;
    m_Changed |= FXOBJ_CHANGED_SCALE;
}

// Needs no change bit, since the rate is multiplied into the time step at each advance.
void fx_object::SetPlaybackRate(f32 Rate) { m_PlaybackRate = Rate; }

void fx_object::SetColor(const qcolor& Color)
{
    m_Color = Color;
    m_Changed |= FXOBJ_CHANGED_COLOR;
}

qbool fx_object::IsFinished() { return m_hEffect.IsFinished() ? TRUE : FALSE; }
qbool fx_object::IsPlaying() { return (m_StateFlags & FXOBJ_PLAYING) ? TRUE : FALSE; }

// Only files a request; the next OnAdvanceLogic that gets past the host step creates or restarts
// the instance. Clearing the undrawn time keeps an object that was frozen from staying so before
// it can be drawn.
void fx_object::Start()
{
    m_StateFlags |= FXOBJ_START_REQUESTED;
    m_TimeSinceDrawn = 0.0f;
}

void fx_object::StopEmitting()
{
    // A playing effect is suspended and becomes one-shot, so the finish step can remove the object
    // once the effect reads finished. One that is not playing has nothing to wait for and is
    // destroyed at once.
    if (m_StateFlags & FXOBJ_PLAYING)
    {
        m_StateFlags |= FXOBJ_ONE_SHOT;
        m_hEffect.SetSuspended(true);
        return;
    }
    m_StateFlags &= static_cast<u8>(~FXOBJ_START_REQUESTED);
    ReleaseInstance();
    MarkForDestroy();
}

// Takes effect only together with FXOBJ_ONE_SHOT, because the finish step looks at one-shot
// effects alone.
void fx_object::SetRepeat() { m_StateFlags |= FXOBJ_REPEAT; }

// While this is on, OnAdvanceLogic neither measures the effect nor refiles the object, and the
// local box stays as it is.
void fx_object::SetFixedBounds(qbool bOn)
{
    if (bOn)
        m_StateFlags |= FXOBJ_FIXED_BOUNDS;
    else
        m_StateFlags &= static_cast<u8>(~FXOBJ_FIXED_BOUNDS);
}

void fx_object::Stop()
{
    // The object itself stays alive. With FXOBJ_INSTANCE cleared, a later start creates a fresh
    // instance instead of restarting the killed one.
    m_StateFlags &= static_cast<u8>(~FXOBJ_PLAYING);
    ReleaseInstance();
    m_StateFlags &= static_cast<u8>(~FXOBJ_INSTANCE);
}

void fx_object::Suspend()
{
    // Unlike Stop, this keeps the instance and its flag, so a later Start restarts the same one.
    m_hEffect.SetSuspended(true);
    m_StateFlags &= static_cast<u8>(~(FXOBJ_START_REQUESTED | FXOBJ_PLAYING));
}

qbool fx_object::SetLifeTime(f32 Seconds)
{
    // Written as a negated test so that NaN is refused along with zero and negative times. A
    // refused call leaves an earlier countdown running.
    if (!(Seconds > 0.0f))
        return FALSE;
    m_StateFlags |= FXOBJ_LIFE_ARMED;
    m_LifeLeft = Seconds;
    return TRUE;
}

// Switches the object to another effect and returns TRUE only when its definition is available.
// The name, flags and change bits are already updated when a later check fails, but a null or
// empty pName changes nothing.
qbool fx_object::SetFXResource(const char* pName)
{
    qcontext Scope("fx_object::SetFXResource");
    if (!pName || !pName[0])
        return FALSE;
    SetFXName(pName);
    Move(GetPosition(), FALSE);
    if (m_StateFlags & FXOBJ_START_ON_INIT)
        m_StateFlags |= FXOBJ_START_REQUESTED;
    // Makes the next start call InitInstance with the new name; with the flag left set it would
    // restart the instance of the old effect.
    m_StateFlags &= static_cast<u8>(~FXOBJ_INSTANCE);
    m_TimeSinceDrawn = 0.0f;
    m_Changed = FXOBJ_CHANGED_ALL;

    char Cut[FX_OBJECT_NAME_SIZE];
    fxobj_CutName(m_FXName, Cut, sizeof(Cut));
    if (!Cut[0])
        return FALSE;
    // The run time names definitions in 31 characters: a longer name would
    // share one with another effect.
    if (std::strlen(Cut) > static_cast<size_t>(FX_OBJECT_EFFECT_NAME_MAX))
    {
        q_DebugMsg("fx_object::SetFXResource: effect name '%s' longer than %d characters\n", Cut,
                   FX_OBJECT_EFFECT_NAME_MAX);
        return FALSE;
    }
    bool bFound = g_FxMgr.FindDefinition(Cut) != nullptr; // already loaded: shared
    if (!bFound)
    {
        // The name "Fire" is looked for as "Fire.fxo" under "Effects". An empty path counts as not
        // found and no load is tried.
        const qstring Path = g_RscMgr.MakePath(qfs("%s.fxo", Cut), "Effects");
        bFound = !Path.IsEmpty() && g_FxMgr.LoadEffect(Cut, Path.Get()) != 0;
    }
    if (s_FxObjResourceObserver)
        s_FxObjResourceObserver(Cut, bFound);
    return bFound ? TRUE : FALSE;
}

//------------------------------------------------------------------------------
// Placement.

void fx_object::Move(const vector3& Position, qbool bSetInitial)
{
    // The bit makes the next unfrozen step pass the position to the effect; the base call moves
    // only the object.
    m_Changed |= FXOBJ_CHANGED_TRANSLATION;
    object::Move(Position, bSetInitial);
}

void fx_object::SetRotation(const radian3& Rotation)
{
    m_Orientation = Rotation;
    m_Changed |= FXOBJ_CHANGED_ROTATION;
}

void fx_object::OnRotate(const radian3* pRotation)
{
    if (pRotation)
        m_Orientation = *pRotation;
}

const char* fx_object::GetGeometryName() { return m_FXName; }

//------------------------------------------------------------------------------
// The logic step.

qbool fx_object::UpdateHost()
{
    // Returns FALSE when the step must not go on, because the host is gone, inactive or hidden.
    // Otherwise it places the object and may request a start or stop the effect. A named part is
    // tried as an animation event, then as a prop, then as a bone.
    object* pHost = g_ObjMgr.LockObject(m_Host);
    if (!pHost || !pHost->IsActive())
    {
        ReleaseInstance();
        MarkForDestroy();
        StopEmitting();
        return FALSE;
    }
    if ((pHost->GetAttrBits() & FX_OBJECT_HIDEABLE_ATTR) && s_FxObjRigidQuery)
    {
        fx_rigid_host R;
        if (s_FxObjRigidQuery(pHost, R) && R.bHidden)
            return FALSE; // the effect stays but does not advance
    }

    bool bPlaced = false;
    const char* pPart = m_HostPart.Get();
    if (!pPart || !pPart[0])
    {
        Move(pHost->GetPosition(), FALSE);
        bPlaced = true;
    }
    // Other host types have no parts to search. With a part name set, the object then stays where
    // it is and the step still goes on.
    const s32 Type = pHost->GetType();
    if (Type != RIGID_INSTANCE_TYPE && Type != WEMBLE_TYPE && Type != NPC_TYPE_ID)
        return TRUE;

    fxobj_host_anim A = fxobj_HostAnim(pHost);
    anim_group* pGroup = A.Group();
    if (!bPlaced && pGroup)
    {
        // Animation events of the current animation, with the frame window of the last step.
        const anim_info* pInfo = nullptr;
        // Frames before and after the host's last animation step. The tests below ask whether an
        // event's start or end was crossed between them.
        f32 Prev = 0.0f, Cur = 0.0f;
        if (A.pCharPlayer)
        {
            pInfo = pGroup->GetAnim(A.pCharPlayer->m_BaseLayer.m_iAnim);
            Prev = A.pCharPlayer->m_BaseLayer.m_PrevFrame;
            Cur = A.pCharPlayer->m_BaseLayer.m_Frame;
        }
        else if (A.pSimple)
        {
            pInfo = pGroup->GetAnim(A.pSimple->m_iAnim);
            Prev = A.pSimple->m_PrevFrame;
            Cur = A.pSimple->m_Frame;
        }
        const s32 nEvents = pInfo ? pInfo->nEvents : 0;
        for (s32 i = 0; i < nEvents && !bPlaced; i++)
        {
            // The event table was checked at load: the animation's range lies inside it.
            const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + i);
            if (!pEvent || q_strcmp(pEvent->GetName(), pPart) != 0)
                continue;
            // The event's first two integers are the first and last frame of its window.
            const f32 StartFrame = static_cast<f32>(pEvent->GetInt(0));
            const f32 EndFrame = static_cast<f32>(pEvent->GetInt(1));
            auto EventPos = [&]() {
                return A.pCharPlayer ? A.pCharPlayer->GetEventPosition(i) : A.pSimple->GetEventPosition(i);
            };
            // For an event at frames 10 to 20, a step from 9.5 to 10.5 starts the effect. The
            // range is half open: a step ending exactly on 10 does not trigger, and the next one,
            // beginning on 10, does, so a crossing counts once.
            if (StartFrame >= Prev && StartFrame < Cur)
            {
                m_StateFlags |= FXOBJ_START_REQUESTED;
                Move(EventPos(), FALSE);
                bPlaced = true;
            }
            else if (Cur >= StartFrame && Cur <= EndFrame)
            {
                // Inside the window the effect follows the event. Frame 0 needs its own start
                // request, since no start frame can lie below a current frame of 0 and the
                // crossing test above cannot fire there.
                Move(EventPos(), FALSE);
                if (Cur == 0.0f && !(m_StateFlags & FXOBJ_PLAYING))
                    m_StateFlags |= FXOBJ_START_REQUESTED;
                bPlaced = true;
            }
            else if (EndFrame >= Prev && EndFrame < Cur)
            {
                // The window's end was crossed in this step, for example frame 20 between 19.8 and
                // 20.4. bPlaced stays false, so the prop and bone lookup below still runs.
                Stop();
                break;
            }
        }
    }
    if (!bPlaced)
    {
        // Reached when no event placed the object. A name that is neither a prop nor a bone ends
        // in Stop, which also keeps an event's effect silent between its windows.
        matrix4 M;
        if (A.pCharPlayer && A.pCharPlayer->GetPropL2W(pPart, M))
        {
            if (!(m_StateFlags & FXOBJ_PLAYING))
                m_StateFlags |= FXOBJ_START_REQUESTED;
            // Only the matrix's translation is used, here and for bones: the effect keeps its own
            // orientation and does not turn with the part.
            Move(M.GetTranslation(), FALSE);
        }
        else if (A.pCharPlayer && pGroup && pGroup->GetBoneIndex(pPart) >= 0)
            Move(A.pCharPlayer->GetBonePos(pGroup->GetBoneIndex(pPart)), FALSE);
        else if (A.pSimple && pGroup && pGroup->GetBoneIndex(pPart) >= 0)
        {
            A.pSimple->ComputeBoneL2W(pGroup->GetBoneIndex(pPart), M);
            Move(M.GetTranslation(), FALSE);
        }
        else
            Stop();
    }
    return TRUE;
}

void fx_object::OnAdvanceLogic(f32 DeltaTime)
{
    // The order matters. The host step may request a start, so it precedes the start; a start
    // marks every value as changed, so it precedes the passing of values. Both early returns leave
    // m_Changed untouched, and the pending changes go out on a later step.
    qcontext Scope("fx_object::OnAdvanceLogic");
    // 1. The life countdown stays armed: once run out it asks every step.
    if (m_StateFlags & FXOBJ_LIFE_ARMED)
    {
        // Counted before the host test and the freeze, so time also runs for an effect that is
        // hidden or not being drawn.
        m_LifeLeft -= DeltaTime;
        if (m_LifeLeft <= 0.0f)
            StopEmitting();
    }
    // 2. Host.
    if (m_Host != 0 && !UpdateHost())
    {
        if (m_StateFlags & FXOBJ_ONE_SHOT)
        {
            ReleaseInstance();
            MarkForDestroy();
            q_DebugMsg("WARNING: Killing FXObject because its host cant be found.\n");
        }
        return;
    }
    // 3. Start.
    if (m_StateFlags & FXOBJ_START_REQUESTED)
    {
        if (m_StateFlags & FXOBJ_INSTANCE)
            m_hEffect.Restart();
        else
        {
            char Cut[FX_OBJECT_NAME_SIZE];
            fxobj_CutName(m_FXName, Cut, sizeof(Cut));
            // A definition that failed to load leaves the handle empty: it
            // ignores every call and reads finished.
            m_hEffect.InitInstance(Cut);
            // A new instance knows none of this object's placement, scale or colour, so every
            // value has to be passed to it again.
            m_Changed = FXOBJ_CHANGED_ALL;
            m_StateFlags |= FXOBJ_INSTANCE;
        }
        m_StateFlags &= static_cast<u8>(~FXOBJ_START_REQUESTED);
        m_StateFlags |= FXOBJ_PLAYING;
        if (s_FxObjStarted)
            s_FxObjStarted(GetGuid());
    }
    // 4. An effect nobody has seen for a while is frozen until drawn again.
    m_TimeSinceDrawn += DeltaTime;
    // Render and Start set the time back to zero, which ends the freeze. Returning here also skips
    // the finish step, so a frozen effect is not removed by it.
    if (m_TimeSinceDrawn > FX_OBJECT_UNDRAWN_FREEZE)
        return;
    // 5. Changed values.
    if (m_Changed & FXOBJ_CHANGED_ROTATION)
        m_hEffect.SetRotation(m_Orientation);
    if (m_Changed & FXOBJ_CHANGED_SCALE)
        m_hEffect.SetScale(m_Scale);
    if (m_Changed & FXOBJ_CHANGED_TRANSLATION)
        m_hEffect.SetTranslation(m_Position);
    if (m_Changed & FXOBJ_CHANGED_COLOR)
        m_hEffect.SetColor(m_Color);
    // 6. Advance, at the particle density of the render settings.
    if (DeltaTime > 0.001f)
    {
        // The density belongs to the shared effect manager, so it is set again before each
        // advance. Steps of a millisecond or less do not get here.
        g_FxMgr.SetParticleDensity(render_GetParticleDensity());
        // A step of 0.02 s at a rate of 0.5 advances the effect by 0.01 s.
        m_hEffect.AdvanceLogic(DeltaTime * m_PlaybackRate);
    }
    // 7. Bounds: grow by the axes that need it.
    if (!(m_StateFlags & FXOBJ_FIXED_BOUNDS))
    {
        bbox B = m_hEffect.GetBounds();
        const vector3 Edge = B.Max - B.Min;
        const f32 Largest = Edge.x > Edge.y ? (Edge.x > Edge.z ? Edge.x : Edge.z) : (Edge.y > Edge.z ? Edge.y : Edge.z);
        // An inverted x range marks a box without extent. The negated comparison also sends a NaN
        // in Largest to the fallback box.
        if (B.Min.x > B.Max.x || !(Largest <= FXOBJ_MAX_BOX_EDGE))
        {
            const vector3 H(FXOBJ_FALLBACK_HALF, FXOBJ_FALLBACK_HALF, FXOBJ_FALLBACK_HALF);
            B.Set(m_Position - H, m_Position + H);
        }
        // The effect reports its bounds in world space; the local box is kept relative to the
        // position.
        B.Min -= m_Position;
        B.Max -= m_Position;
        static f32 vector3::*const s_Axes[3] = {&vector3::x, &vector3::y, &vector3::z};
        for (f32 vector3::*Axis : s_Axes)
        {
            // Widths are compared, not end points. Against a local axis of -100 to 100, an effect
            // spanning -80 to 170 is wider (250 over 200) and replaces both ends, while -60 to 60
            // changes nothing. The box therefore does not shrink and refile as the effect pulses.
            if (B.Max.*Axis - B.Min.*Axis > m_LocalBBox.Max.*Axis - m_LocalBBox.Min.*Axis)
            {
                m_LocalBBox.Min.*Axis = B.Min.*Axis;
                m_LocalBBox.Max.*Axis = B.Max.*Axis;
                m_Changed |= FXOBJ_CHANGED_BBOX;
            }
        }
        // Edges of 1000 give halves of 500 and a sum of 750000, past the limit; edges of 900 give
        // 607500 and are kept. The replacement is the effect's present box, so this is where the
        // local box can shrink. An effect that stays this large is refiled at each step.
        const vector3 Half = (m_LocalBBox.Max - m_LocalBBox.Min) * 0.5f;
        if (Half.x * Half.x + Half.y * Half.y + Half.z * Half.z > FXOBJ_MAX_HALF_DIAGONAL_SQ)
        {
            m_LocalBBox = B;
            m_Changed |= FXOBJ_CHANGED_BBOX;
        }
    }
    // 8. Refile when the place or the box changed.
    if (!(m_StateFlags & FXOBJ_FIXED_BOUNDS) && (m_Changed & (FXOBJ_CHANGED_TRANSLATION | FXOBJ_CHANGED_BBOX)))
        Move(GetPosition(), FALSE);
    // 9. Finish.
    if ((m_StateFlags & FXOBJ_PLAYING) && (m_StateFlags & FXOBJ_ONE_SHOT) && m_hEffect.IsFinished())
    {
        // Start only files the request, so the replay begins on the next step by restarting the
        // instance that is still there. The one-shot flag stays set, which brings it back here
        // after each run.
        if (m_StateFlags & FXOBJ_REPEAT)
            Start();
        else
        {
            ReleaseInstance();
            MarkForDestroy();
        }
    }
    // 10.
    m_Changed = 0;
}

//------------------------------------------------------------------------------
// Drawing and activation.

void fx_object::Render()
{
    // Being drawn is what keeps the effect advancing. RenderCustom called directly does not reset
    // this time.
    m_TimeSinceDrawn = 0.0f;
    RenderCustom();
}

void fx_object::RenderCustom()
{
    g_RenderMgr.EnableFog(RENDER_FOG_OFF);
    m_hEffect.Render();
}

void fx_object::RenderDebug() { m_RI.RenderDebug(this); }

void fx_object::OnObjectActivate()
{
    object::OnObjectActivate();
    if ((m_StateFlags & FXOBJ_PLAYING) && (m_StateFlags & FXOBJ_INSTANCE))
    {
        // SetFXResource rewrites m_FXName, so it is given a copy of the name.
        char Name[FX_OBJECT_NAME_SIZE];
        std::memcpy(Name, m_FXName, sizeof(Name));
        SetFXResource(Name);
        m_TimeSinceDrawn = 0.0f;
    }
}

void fx_object::OnObjectDeactivate()
{
    // The two flags stay set after the release: they tell OnObjectActivate that there was an
    // instance to bring back.
    if ((m_StateFlags & FXOBJ_PLAYING) && (m_StateFlags & FXOBJ_INSTANCE))
        ReleaseInstance();
    object::OnObjectDeactivate();
}

//------------------------------------------------------------------------------
// Level data.

void fx_object::OnExport(bin_out& Out)
{
    // The keys must match those read in OnImport. Run-time state such as the one-shot flag, the
    // life countdown and the change bits is not written.
    object::OnExport(Out);
    Out.AddString("Name", GetName());
    Out.AddVector3("Pos", m_Position);
    Out.AddRadian3("Orient", m_Orientation);
    Out.AddVector3("Scale", m_Scale);
    Out.AddF32("PlaybackRate", m_PlaybackRate);
    Out.AddString("FXResource", m_FXName);
    Out.AddBool("StartOnInit", (m_StateFlags & FXOBJ_START_ON_INIT) ? TRUE : FALSE);
    Out.AddColor("Color", m_Color);
    Out.AddGuid("HostObject", m_Host);
    Out.AddString("HostPartName", m_HostPart.Get());
}

void fx_object::OnImport(bin_in& In)
{
    qcontext Scope("fx_object::OnImport");
    object::OnImport(In);
    char Name[FX_OBJECT_NAME_SIZE] = {};
    char Resource[FX_OBJECT_NAME_SIZE] = {};
    char Part[FX_OBJECT_NAME_SIZE] = {};
    vector3 Pos = m_Position;
    f32 Rate = m_PlaybackRate;
    qbool bStartOnInit = (m_StateFlags & FXOBJ_START_ON_INIT) ? TRUE : FALSE;
    u64 Host = m_Host;
    // Without "Name" the base's "ObjName" stands.
    const bool bName = In.GetString("Name", Name, sizeof(Name));
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Orient", m_Orientation);
    In.GetVector3("Scale", m_Scale);
    In.GetF32("PlaybackRate", Rate);
    // Without a resource the SetFXResource call at the end returns at once and the object keeps
    // the effect name it had.
    if (!In.GetString("FXResource", Resource, sizeof(Resource)))
        Resource[0] = 0;
    In.GetBool("StartOnInit", bStartOnInit);
    In.GetColor("Color", m_Color);
    In.GetGuid("HostObject", Host);
    if (In.GetString("HostPartName", Part, sizeof(Part)))
        m_HostPart = Part;
    m_Host = Host;
    // Has to be settled before SetFXResource below, which turns this flag into a start request.
    if (bStartOnInit)
        m_StateFlags |= FXOBJ_START_ON_INIT;
    else
        m_StateFlags &= static_cast<u8>(~FXOBJ_START_ON_INIT);
    if (bName)
        SetName(Name);
    SetPlaybackRate(Rate);
    // Passes TRUE to record this as the initial position; the moves made while following a host
    // pass FALSE.
    Move(Pos, TRUE);
    SetFXResource(Resource);
}

//------------------------------------------------------------------------------
// Editor properties.

qarray<qstring>& fx_object_GetEffectNameList()
{
    // One list shared by all effect objects and created on first use. It is returned by reference,
    // so callers can fill it for the editor.
    static qarray<qstring> s_Names;
    return s_Names;
}

// Rebuilds the editor's list from the host's animation group, offering the same three kinds of
// part that UpdateHost can resolve. It stays empty when the host is missing, inactive or has no
// animation group.
void fx_object::FillHostPartChoices()
{
    m_HostPartChoices.Clear();
    object* pHost = g_ObjMgr.LockObject(m_Host);
    if (!pHost || !pHost->IsActive())
        return;
    const s32 Type = pHost->GetType();
    if (Type != RIGID_INSTANCE_TYPE && Type != WEMBLE_TYPE && Type != NPC_TYPE_ID)
    {
        // A host type without parts is refused here: the reference itself is reset, not just the
        // list.
        m_Host = 0;
        return;
    }
    fxobj_host_anim A = fxobj_HostAnim(pHost);
    anim_group* pGroup = A.Group();
    if (!pGroup)
        return;
    // Headings start with "---", which SetProperty recognises and stores as no part. New headings
    // must keep that prefix.
    m_HostPartChoices.Append(qstring("---Bones---"));
    pGroup->AppendBoneNames(m_HostPartChoices);
    m_HostPartChoices.Append(qstring("---Events---"));
    pGroup->AppendEventNames(m_HostPartChoices);
    m_HostPartChoices.Append(qstring("---Props---"));
    pGroup->AppendPropNames(m_HostPartChoices);
}

void fx_object::EnumerateProperties(prop_enum& List)
{
    const vector3 Lo(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Hi(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    List.AddEnumByName("FX Resource", fx_object_GetEffectNameList(), 0x02);
    List.AddVector3("FX Scale", 0x02, Lo, Hi);
    List.AddFloat("FX Playback Rate", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("FX Start On Init", 0x02);
    List.AddColor("FX Color", 0x02);
    List.AddObjectRef("Host Object", -1, 0, 0x02, 0);
    List.AddEnumByName("Host Part Name", m_HostPartChoices, 0x02);
    object::EnumerateProperties(List);
}

qbool fx_object::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    const s32 Kind = Query.Kind;
    // Several property kinds carry their value as text, and the name properties accept any of
    // them.
    const bool bText = Kind == PROP_TYPE_STRING || Kind == PROP_TYPE_RESOURCE || Kind == PROP_TYPE_ENUM_BY_NAME ||
                       Kind == PROP_TYPE_FILENAME;
    if (q_strcmp(pName, "FX Resource") == 0)
    {
        if (!bText)
            return FALSE;
        // The result is ignored: TRUE here means the property was taken, not that the effect was
        // found.
        SetFXResource(Query.Data.Text);
        return TRUE;
    }
    if (q_strcmp(pName, "FX Playback Rate") == 0)
    {
        if (Kind != PROP_TYPE_FLOAT)
            return FALSE;
        SetPlaybackRate(Query.Data.Float);
        return TRUE;
    }
    if (q_strcmp(pName, "FX Start On Init") == 0)
    {
        if (Kind != PROP_TYPE_BOOL)
            return FALSE;
        // Changes only what the next SetFXResource does; an effect already playing is neither
        // started nor stopped.
        if (Query.Data.Bool)
            m_StateFlags |= FXOBJ_START_ON_INIT;
        else
            m_StateFlags &= static_cast<u8>(~FXOBJ_START_ON_INIT);
        return TRUE;
    }
    if (q_strcmp(pName, "Host Object") == 0)
    {
        if (Kind != PROP_TYPE_OBJECT_REF && Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        m_Host = Query.Data.Guid;
        // The choices depend on the host, so they are rebuilt with each new reference. This may
        // also reset m_Host to 0.
        FillHostPartChoices();
        return TRUE;
    }
    if (q_strcmp(pName, "Host Part Name") == 0)
    {
        if (!bText)
            return FALSE;
        // A heading of the choice list names no part.
        m_HostPart = q_strncmp(Query.Data.Text, "---", 3) == 0 ? "" : Query.Data.Text;
        return TRUE;
    }
    if (q_strncmp(pName, "FX Scale", 8) == 0)
    {
        // The prefix test above lets longer names through as well, and ApplyVector3 decides
        // whether it takes them. The change bit is set only after it accepts.
        if (!prop_query::ApplyVector3(pName, Query, "FX Scale", &m_Scale))
            return FALSE;
        m_Changed |= FXOBJ_CHANGED_SCALE;
        return TRUE;
    }
    if (q_strncmp(pName, "FX Color", 8) == 0)
    {
        if (!prop_query::ApplyColor(pName, Query, "FX Color", &m_Color))
            return FALSE;
        m_Changed |= FXOBJ_CHANGED_COLOR;
        return TRUE;
    }
    const qbool bTaken = object::SetProperty(pName, Query);
    // The base stores the rotation but the effect must be told too, so the bit is set here once
    // the value has been taken.
    if (bTaken && q_strncmp(pName, "Rotation", 8) == 0)
        m_Changed |= FXOBJ_CHANGED_ROTATION;
    return bTaken;
}

qbool fx_object::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return object::GetProperty(pOut, pName);
    // Answers are built in a local query and copied out only on success, so pOut stays unchanged
    // when FALSE is returned here.
    prop_query Q;
    if (q_strcmp(pName, "FX Resource") == 0)
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, m_FXName);
    else if (q_strcmp(pName, "FX Playback Rate") == 0)
        Q.SetFloat(m_PlaybackRate);
    else if (q_strcmp(pName, "FX Start On Init") == 0)
        Q.SetBool((m_StateFlags & FXOBJ_START_ON_INIT) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Host Object") == 0)
        Q.SetGuid(m_Host);
    else if (q_strcmp(pName, "Host Part Name") == 0)
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, m_HostPart.Get());
    else if (q_strncmp(pName, "FX Scale", 8) == 0)
        prop_query::AnswerVector3(pName, Q, "FX Scale", m_Scale);
    else if (q_strncmp(pName, "FX Color", 8) == 0)
        prop_query::AnswerColor(pName, Q, "FX Color", m_Color);
    else
        return object::GetProperty(pOut, pName);
    // Still without a kind when a name matched the scale or colour prefix but the answering helper
    // did not recognise it.
    if (Q.Kind == PROP_TYPE_NONE)
        return FALSE;
    pOut->CopyFrom(Q);
    return TRUE;
}

//------------------------------------------------------------------------------
// Temporary effects.

namespace
{
fx_object* fxobj_Create()
{
    const guid G = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
    object* p = G ? g_ObjMgr.LockObject(G) : nullptr;
    // The type is checked before the cast. Callers turn a null result into guid 0.
    if (!p || p->GetType() != FX_OBJECT_TYPE)
        return nullptr;
    return static_cast<fx_object*>(p);
}
} // namespace

guid fx_object::FireAndForget(const char* pEffectName, const vector3* pPosition, const radian3* pOrientation,
                              const vector3* pScale)
{
    // Creates an unhosted one-shot effect that removes itself when finished. An effect that fails
    // to load still yields a guid: its empty handle reads finished, so the first full step
    // destroys the object.
    fx_object* p = fxobj_Create();
    if (!p)
        return 0;
    p->SetFXResource(pEffectName);
    if (pPosition)
        p->Move(*pPosition, FALSE);
    if (pOrientation)
        p->SetRotation(*pOrientation);
    if (pScale)
        p->SetScale(*pScale);
    p->m_StateFlags |= FXOBJ_ONE_SHOT;
    p->Start();
    // A second way to end: an effect that does not finish by itself is told to stop when this time
    // runs out.
    p->SetLifeTime(FX_OBJECT_FIRE_AND_FORGET_LIFE);
    return p->GetGuid();
}

guid fx_object::FireAndForgetAttached(const char* pEffectName, guid Host, const char* pPartName,
                                      const radian3* pOrientation, const vector3* pScale, qbool bOneShot)
{
    fx_object* p = fxobj_Create();
    if (!p)
        return 0;
    // No position is passed in: UpdateHost places the object from the host at its first logic
    // step. No life time is set either, so an effect that is not one-shot lasts until its host
    // goes or something stops it.
    p->SetHost(Host);
    p->SetHostPart(pPartName);
    p->SetFXResource(pEffectName);
    if (pOrientation)
        p->SetRotation(*pOrientation);
    if (pScale)
        p->SetScale(*pScale);
    if (bOneShot)
        p->m_StateFlags |= FXOBJ_ONE_SHOT;
    else
        p->m_StateFlags &= static_cast<u8>(~FXOBJ_ONE_SHOT);
    // With a part the host logic starts it (an event's window, a prop): the
    // request that start-on-init made is withdrawn, or an event effect would
    // play outside its window.
    if (!pPartName || !pPartName[0])
        p->Start();
    else
        p->m_StateFlags &= static_cast<u8>(~FXOBJ_START_REQUESTED);
    return p->GetGuid();
}
