// The camera manager: life cycle, the mode priorities and the flag word, the
// step order, mode selection from the player's state and the camera volumes,
// the hand-over to the camera object with field-of-view and clip blends and
// the shake, the main view and the queries the player uses.
#include "Support/Render/CameraMgr/CameraMgr.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "q_context.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_random.h"

// The manager turns player state, volumes and cinema shots into an eye goal and a look-at point,
// m_Desired and m_LookAt, which the camera object then follows. OnAdvanceLogic drives it:
// UpdateMode settles the mode, one Advance method writes the goal, manual control and corrections
// adjust it, and UpdateCameraObject passes it on. ApplyView later reads the object, not the goal.
// The steps share m_Mode, m_Flags and the target guids; SetMode clears those guids on a change, so
// a caller names its target after calling it. Player, chapter and far clip are reached through
// m_pEnv.
camera_mgr g_CameraMgr;

//------------------------------------------------------------------ neighbours through their seams

object* camera_env::GetPlayer() { return ::GetPlayer(); }

// Out is reset before the first test, so a FALSE return still leaves defaults in it. A player
// object without g_pWemble gives only bAlive; State stays 0 and TargetIndex stays -1.
qbool camera_env::GetPlayerInfo(camera_player_info& Out)
{
    Out = camera_player_info();
    if (!GetPlayer())
        return FALSE;
    Out.bAlive = wemble_IsAlive();
    if (wemble* p = g_pWemble)
    {
        // The real player: its state, steering, locked target and the platform it rides.
        f32 Yaw = 0.0f;
        p->GetCameraInfo(&Out.State, &Out.bPCSteering, &Out.bLockedOn, &Out.TargetIndex, &Out.PlatformMove, &Yaw);
        // Only yaw is reported here, so pitch and roll stay 0 and the platform code in UpdateMode
        // turns the eye about Y alone, unless another environment fills them.
        Out.PlatformTurn = radian3(0.0f, Yaw, 0.0f);
        // The list the locked target's index points into: without it the
        // target mode finds no enemy and the camera stands still.
        static_assert(CAMERA_PLAYER_TARGETS <= WEMBLE_MAX_TARGETS, "the camera reads the player's whole target list");
        for (s32 i = 0; i < CAMERA_PLAYER_TARGETS; i++)
            Out.Targets[i] = p->m_TargetGuids[i];
        // The keys that steer the camera by hand: Left Alt (mouse look), and
        // the camera up and down keys, which would do nothing otherwise.
        Out.bSteeringKey = (p->m_Input.MouseLookHeld || g_ControlMap.IsPressed(CAMERA_SLOT_UP) ||
                            g_ControlMap.IsPressed(CAMERA_SLOT_DOWN))
                               ? TRUE
                               : FALSE;
    }
    return TRUE;
}

// Tries three sources in turn: the bone, the top of the box, and the world origin when there is no
// player. A missing animation group or a negative bone index falls through to the box.
vector3 camera_env::GetPlayerHead()
{
    object* p = GetPlayer();
    if (!p)
        return vector3(0, 0, 0);
    // The first-person eye hangs off the brow bone of the player's skeleton.
    if (wemble* pW = g_pWemble; pW && pW == p)
        if (anim_group* pGroup = pW->m_AnimPlayer.GetAnimGroup())
        {
            const s32 Bone = pGroup->GetBoneIndex(CAMERA_PLAYER_HEAD_BONE);
            if (Bone >= 0)
                return pW->m_AnimPlayer.GetBonePos(Bone);
        }
    // No skeleton: the top of the player's box.
    const bbox& B = p->GetBBox();
    // Max.y is used directly as a world height, while x and z come from the object's position, so
    // the point stays over the player even if his box is not centred on him.
    return vector3(p->GetPosition().x, B.Max.y, p->GetPosition().z);
}

s32 camera_env::GetChapter() { return g_GameState.GetCurrentChapter(); }
f32 camera_env::GetHudFadeLevel() { return camera_GetScreenHooks().GetFadeLevel(); }
void camera_env::StartHudFade(const qcolor& Color, f32 Rate) { camera_GetScreenHooks().StartFade(TRUE, Color, Rate); }
f32 camera_env::GetFarClip() { return render_GetFarClip(); }

static camera_env s_CameraSeamEnv;

// Each entry is filled, so callers can call through the table without testing for null. The
// initialisers are matched by position and must keep the field order of camera_screen_hooks.
static const camera_screen_hooks s_CameraNeutralScreen = {
    []() { return 0.0f; },
    [](qbool, const qcolor&, f32) {},
    [](const char*, f32) {},
    [](s32) {},
    [](f32) {},
    [](qbool, f32, const qcolor&) {},
    []() {},
};
static const camera_screen_hooks* s_pCameraScreen = &s_CameraNeutralScreen;
void camera_SetScreenHooks(const camera_screen_hooks* pHooks)
{
    // The pointer is kept and the table is not copied, so an installed table must outlive its use.
    s_pCameraScreen = pHooks ? pHooks : &s_CameraNeutralScreen;
}
Q_HOOK_TABLE(camera_screen_hooks);
const camera_screen_hooks& camera_GetScreenHooks() { return *s_pCameraScreen; }
const camera_screen_hooks& camera_GetDefaultScreenHooks() { return s_CameraNeutralScreen; }

//------------------------------------------------------------------ helpers

f32 camera_WrapPi(f32 a)
{
    // Shifting by pi turns the wanted range into [0, 2 pi), and the last line shifts it back. For
    // 3.5: 6.6416 is past 6.2832, leaving 0.3584, and the result is -2.7832. Exactly pi comes out
    // as -pi.
    a += Q_PI;
    // Large angles are cut down in one go, so the loops below run only a few times. The remainder
    // keeps its sign, which is why the loop for negative values is still needed.
    if (q_abs(a) > Q_EIGHT_PI)
        a = q_fmod(a, Q_TWO_PI);
    while (a >= Q_TWO_PI)
        a -= Q_TWO_PI;
    while (a < 0.0f)
        a += Q_TWO_PI;
    return a - Q_PI;
}

// Yaw 0 looks along +Z and yaw pi/2 along +X; a positive pitch looks down, since y is -sin(Pitch).
// The cosine of the pitch scales x and z, which keeps the length at 1.
vector3 camera_Dir(f32 Pitch, f32 Yaw)
{
    const f32 cp = q_cos(Pitch);
    return vector3(q_sin(Yaw) * cp, -q_sin(Pitch), q_cos(Yaw) * cp);
}

//------------------------------------------------------------------ life cycle

camera_mgr::camera_mgr()
    : m_Mode(0), m_Flags(0), m_TimeInMode(0.0f), m_CameraGuid(0), m_Desired(0, 0, 0), m_LookAt(0, 0, 0), m_Roll(0.0f),
      m_PrevDesired(0, 0, 0), m_PrevLookAt(0, 0, 0), m_LOSPoint(0, 0, 0), m_ShakeTime(-1.0f), m_ShakeAmplitude(0.0f),
      m_ShakePosition(0, 0, 0), m_ShakeDuration(0.0f), m_bShakeRoll(FALSE), m_TrailIndex(0), m_ViewBlend(0.0f),
      m_ManualYaw(0.0f), m_ManualPitch(0.0f), m_ManualDistance(250.0f), m_TargetGuid(PLAYER_GUID), m_SecondGuid(0),
      m_PCMinDistance(0.0f), m_InfluenceGuid(0), m_ModifierGuid(0), m_ShotDuration(0.0f), m_bShotBlend(FALSE),
      m_ShotPath(0), m_ShotProgress(0.0f), m_ShotStartPos(0, 0, 0), m_ShotEndPos(0, 0, 0), m_ShotLook(0, 0, 0),
      m_ShotStartFOV(0.0f), m_ShotEndFOV(0.0f), m_ShotFOV(0.0f), m_ShotStartRot(0, 0, 0), m_ShotEndRot(0, 0, 0),
      m_bShotRelative(FALSE), m_bShotLoop(FALSE), m_pTuning(&s_DefaultTuning), m_CurrentPitch(0.0f),
      m_OverridePos(0, 0, 0), m_OverrideRot(0, 0, 0), m_bHasPlayer(FALSE), m_pEnv(&s_CameraSeamEnv)
{
    // The block has to be filled before the three members below copy their starting values from
    // it.
    SetDefaultTuning(s_DefaultTuning);
    for (vector3& P : m_Trail)
        P.Set(0, 0, 0);
    m_PCMinDistance = s_DefaultTuning.AutoMinDist_PC;
    m_ShotFOV = s_DefaultTuning.ViewXFOV;
    m_CurrentPitch = s_DefaultTuning.AutoBestPitch;
    m_View.SetOrthoSize(100.0f, 0.0f);
    m_View.LookAtPointFrom(vector3(360, 200, 0), vector3(0, 0, 0), 1);
    // 72 degrees in radians.
    m_View.SetXFOV(1.2566371f);
}

// The environment is borrowed: it must outlive its use here, or be taken out again with a null
// call.
void camera_mgr::SetEnv(camera_env* pEnv) { m_pEnv = pEnv ? pEnv : &s_CameraSeamEnv; }

// Guids are only forgotten here, not destroyed; destroying the camera object is left to Kill. The
// tuning is restored before CreateCamera because the SetMode call inside it reads its speeds
// through m_pTuning.
void camera_mgr::Init()
{
    m_CameraGuid = 0;
    m_InfluenceGuid = 0;
    m_ModifierGuid = 0;
    m_TargetGuid = 0;
    m_SecondGuid = 0;
    m_ShotPath = 0;
    m_ShakeTime = -1.0f;
    RestoreDefaultTuning();
    CreateCamera();
}

void camera_mgr::Kill()
{
    if (m_CameraGuid)
        g_ObjMgr.DestroyObject(m_CameraGuid);
    m_CameraGuid = 0;
    // The block in use may lie inside a camera_modifier object, so the pointer must not stay
    // behind when the level's objects go.
    m_pTuning = &s_DefaultTuning; // the manager never reads a null block
}

// The object is created before ResetCamera so that SetMode finds it and gives it its move
// parameters. The pop flag then makes UpdateCameraObject put it at the goal at once instead of
// letting it travel there.
void camera_mgr::CreateCamera()
{
    m_Flags |= CAMERA_FLAG_POP;
    RefreshFarClip();
    m_CameraGuid = g_ObjMgr.CreateObject(CAMERA_TYPE_ID, 0);
    ResetCamera(TRUE);
    UpdateCameraObject();
}

// Replaces an object that has gone or whose guid names another type. The new one pops into place,
// and the forced SetMode gives it the speeds of the current mode; mode 0 is raised to chase.
// Because of this a plain query such as GetPosition can create an object and change m_Flags.
camera* camera_mgr::GetCamera()
{
    object* p = g_ObjMgr.LockObject(m_CameraGuid);
    if (!p || p->GetType() != CAMERA_TYPE_ID)
    {
        m_Flags |= CAMERA_FLAG_POP;
        m_CameraGuid = g_ObjMgr.CreateObject(CAMERA_TYPE_ID, 0);
        p = g_ObjMgr.LockObject(m_CameraGuid);
        SetMode(m_Mode < CAMERA_MODE_CHASE ? CAMERA_MODE_CHASE : m_Mode, TRUE);
    }
    return static_cast<camera*>(p);
}

void camera_mgr::OnLevelReset()
{
    // Done first, since ResetCamera hands the speeds of the current tuning block to the camera
    // object.
    RestoreDefaultTuning();
    ResetCamera(TRUE);
}

// Writes to the default block only; the block of a camera_modifier in use keeps its own ViewZFar.
void camera_mgr::RefreshFarClip() { s_DefaultTuning.ViewZFar = m_pEnv->GetFarClip(); }

object* camera_mgr::Lock(guid Guid) { return Guid ? g_ObjMgr.LockObject(Guid) : nullptr; }

//------------------------------------------------------------------ modes

qbool camera_mgr::SetMode(s32 Mode, qbool bForce)
{
    RefreshFarClip();
    // An equal or higher mode number passes, a lower one needs bForce. While an influence (4)
    // holds the camera, a request for the target mode (2) returns FALSE and changes neither mode
    // nor targets. The one exception lets a path shot (7) follow an explicit shot (8).
    if (!bForce && Mode < m_Mode && !(Mode == CAMERA_MODE_PATH_SHOT && m_Mode == CAMERA_MODE_EXPLICIT_SHOT))
        return FALSE;
    // Only a real change clears the targets, the manual angles and the mode time, so calling again
    // with the current mode, as UpdateInfluence does on each step, disturbs none of them.
    if (Mode != m_Mode)
    {
        m_SecondGuid = 0;
        m_TargetGuid = 0;
        m_TimeInMode = 0.0f;
        m_ManualPitch = 0.0f;
        m_ManualYaw = 0.0f;
        m_bEyeRising = FALSE;
        // A pending pop survives the change, or a reset made just before would lose its jump. The
        // other flags, such as the cut of a path shot, are dropped.
        m_Flags = (m_Flags & CAMERA_FLAG_POP) | CAMERA_FLAG_MODE_CHANGED;
    }
    m_Mode = Mode;

    const camera_tuning& T = *m_pTuning;
    f32 Speed = T.AutoSpeed, Accel = T.AutoAccel;
    u32 Flags = 0;
    switch (Mode)
    {
    case CAMERA_MODE_CHASE:
    {
        Flags = CAMERA_FLAG_FADE_BLOCKERS | CAMERA_FLAG_CORRECTION | CAMERA_FLAG_MANUAL_ALLOWED;
        object* pMod = Lock(m_ModifierGuid);
        // A camera_modifier that does not collide also frees the camera: with this flag
        // OnAdvanceLogic skips the test that keeps the eye out of characters.
        if (pMod && (pMod->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE))
            Flags |= CAMERA_FLAG_FREE_MOVE;
        break;
    }
    case CAMERA_MODE_TARGET:
        Speed = T.TargetSpeed;
        Accel = T.TargetAccel;
        Flags = CAMERA_FLAG_FADE_BLOCKERS | CAMERA_FLAG_CORRECTION;
        break;
    case CAMERA_MODE_TRAIL:
    case CAMERA_MODE_FIRST_PERSON:
        Speed *= 4.0f;
        Accel *= 4.0f;
        Flags = CAMERA_FLAG_FREE_MOVE;
        break;
    case CAMERA_MODE_INFLUENCE: Flags = CAMERA_FLAG_FADE_BLOCKERS; break;
    case CAMERA_MODE_DEATH:
        Speed *= 0.25f;
        Accel *= 0.25f;
        Flags = CAMERA_FLAG_FADE_BLOCKERS | CAMERA_FLAG_CORRECTION | CAMERA_FLAG_MANUAL_ALLOWED;
        break;
    // UpdateCameraObject clears the pop flag after use but not this one, so the object is snapped
    // again on each step until the flag is dropped, as a mode change does.
    case CAMERA_MODE_PATH_SHOT: Flags = CAMERA_FLAG_CUT; break;
    default: break;
    }
    // Flags are added, not replaced: a repeated call for the same mode can set its flags again but
    // removes none.
    m_Flags |= Flags;
    // Looks the object up directly instead of through GetCamera, which itself calls SetMode.
    // Without an object the parameters are skipped; GetCamera calls back here once it has made
    // one.
    object* p = g_ObjMgr.LockObject(m_CameraGuid);
    if (p && p->GetType() == CAMERA_TYPE_ID)
        static_cast<camera*>(p)->SetMoveParams(T.CameraSize, Speed, Accel, T.SettleDistance, 10000.0f, T.FOVSpeed);
    return TRUE;
}

// Forced, so it also leaves modes of higher priority. Without bPop the object travels to the new
// goal from where it stands.
void camera_mgr::ResetCamera(qbool bPop)
{
    SetMode(CAMERA_MODE_CHASE, TRUE);
    // Must follow SetMode, which zeroes the target when the mode changes.
    m_TargetGuid = GetPlayerGuid();
    if (bPop)
        m_Flags |= CAMERA_FLAG_POP;
    // Called for its side effect: it makes the camera object if there is none.
    GetCamera();
    q_DebugMsg("CAMERAMGR: Camera reset, pop=%s\n", bPop ? "true" : "false");
}

// Works in chase mode only, so a caller leaving another mode resets the camera first. The eye goes
// 250 units back against the target's view direction: at yaw 0 and pitch 0 that is the target
// point minus (0, 0, 250), and a positive pitch also raises it.
qbool camera_mgr::PlaceBehindTarget()
{
    if (m_Mode != CAMERA_MODE_CHASE)
        return FALSE;
    vector3 T;
    f32 Yaw;
    GetTargetPosition(m_TargetGuid, m_Player.bPCSteering, T, Yaw);
    m_CurrentPitch = m_pTuning->AutoBestPitch;
    m_LookAt = T;
    return MoveDesiredPosition(T - camera_Dir(m_CurrentPitch, Yaw) * 250.0f);
}

//------------------------------------------------------------------ the step

void camera_mgr::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("camera_mgr::OnAdvanceLogic");
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0.0f))
        return;
    // Set before UpdateMode, because UpdateInfluence takes its time step from here and not from an
    // argument.
    m_StepSeconds = dt;
    UpdateMode();
    // Taken after UpdateMode, so it catches only a change made later in this step, by a mode's own
    // rule for instance.
    const s32 ModeBefore = m_Mode;
    switch (m_Mode)
    {
    case CAMERA_MODE_CHASE: AdvanceChase(dt); break;
    case CAMERA_MODE_TARGET: AdvanceTarget(dt); break;
    case CAMERA_MODE_TRAIL: AdvanceTrail(dt); break;
    case CAMERA_MODE_INFLUENCE: AdvanceInfluence(dt); break;
    case CAMERA_MODE_FIRST_PERSON: AdvanceFirstPerson(dt); break;
    case CAMERA_MODE_DEATH: AdvanceDeath(dt); break;
    case CAMERA_MODE_PATH_SHOT: AdvancePathShot(dt); break;
    case CAMERA_MODE_EXPLICIT_SHOT: AdvanceExplicitShot(dt); break;
    // Returns before the hand-over; the pop flag stays set and takes effect on the next step.
    default: ResetCamera(TRUE); return;
    }
    // Whether the player steers the camera by hand this step (under keyboard
    // steering only its keys do; otherwise any manual input waiting).
    const qbool bSteered =
        m_Player.bSteeringKey || (!(m_Player.bPCSteering && m_pTuning->AllowManualOverride) &&
                                  (m_ManualPitch != 0.0f || m_ManualYaw != 0.0f))
            ? TRUE
            : FALSE;
    // Runs after bSteered is worked out, so whatever it does to the waiting manual angles cannot
    // hide this step's steering from RaiseGroundedEye.
    AdvanceManualControl(dt);
    RaiseGroundedEye(dt, bSteered);
    // The correction is skipped while the manual override is on. The line-of-sight point is then
    // set here, at half the focus height: for a box 180 high and a FocusHeight of 0.8, 72 above
    // the target's position.
    if ((m_Flags & CAMERA_FLAG_CORRECTION) && !(m_Flags & CAMERA_FLAG_MANUAL_OVERRIDE))
        CorrectCameraPosition(dt);
    else if (object* pTarget = Lock(m_TargetGuid))
        m_LOSPoint = pTarget->GetPosition() + GetFocusOffset(pTarget, FALSE) * 0.5f;
    // The camera's sweeps pass through characters: an eye the rules put in a
    // body (a dragon behind him as he runs from its jaws) would show nothing
    // but its inside. It stops at the body as at a wall, lifted over him
    // when that leaves it too near him.
    if ((m_Mode == CAMERA_MODE_CHASE || m_Mode == CAMERA_MODE_TARGET || m_Mode == CAMERA_MODE_DEATH) &&
        !(m_Flags & CAMERA_FLAG_FREE_MOVE))
    {
        const vector3 Out = KeepOutOfCharacters(m_Desired);
        if (Out != m_Desired)
            m_Desired = IsClearOfPlayer(Out, GetPlayerLead()) ? Out : LiftOverPlayer(m_Desired, Out);
    }
    // If the mode changed during this step, the flag is kept so that the new mode's first step
    // still sees it.
    if (m_Mode == ModeBefore)
        m_Flags &= ~CAMERA_FLAG_MODE_CHANGED;
    m_TimeInMode += dt;
    if (m_ShakeTime >= 0.0f)
        m_ShakeTime += dt;
    UpdateCameraObject();
}

// Each block either tests for leaving its mode or for entering it, so one block cannot do both in
// a step. A later block can still act on what an earlier one did: a player who leaves first-person
// look and dies in the same step goes through chase into the death mode at once.
void camera_mgr::UpdateMode()
{
    RefreshFarClip();
    m_PrevDesired = m_Desired;
    m_PrevLookAt = m_LookAt;
    m_Roll = 0.0f;
    m_bHasPlayer = m_pEnv->GetPlayerInfo(m_Player);
    // Clears anything the environment may have filled in before reporting no player.
    if (!m_bHasPlayer)
        m_Player = camera_player_info();
    // Comes before UpdateInfluence so that a mode set there takes its speeds from the block now in
    // force.
    UpdateModifier();
    UpdateInfluence();
    if (!m_bHasPlayer)
    {
        // No player: no player-state transitions, platforms or pop tests; the
        // camera rides the level's first camera path so the scene is seen.
        StartIdlePathShot();
        return;
    }
    if (m_bIdlePathShot)
    {
        m_bIdlePathShot = FALSE;
        // The camera is reset only if it is still on a path shot; an explicit shot begun in the
        // meantime goes on.
        if (m_Mode == CAMERA_MODE_PATH_SHOT)
            ResetCamera(TRUE);
    }

    const guid Player = GetPlayerGuid();
    const s32 State = m_Player.State;
    // First-person look.
    if (m_Mode == CAMERA_MODE_FIRST_PERSON)
    {
        if (State != CAMERA_PLAYER_FIRST_PERSON_LOOK)
        {
            ResetCamera(FALSE);
            // Needs the chase mode that ResetCamera has just set; in another mode it would do
            // nothing.
            PlaceBehindTarget();
            // The look-at point has just jumped. Without this, GetPlayerLead, which measures its
            // movement, would take the jump for a step of the player.
            m_PrevLookAt = m_LookAt;
        }
    }
    else if (State == CAMERA_PLAYER_FIRST_PERSON_LOOK)
    {
        SetMode(CAMERA_MODE_FIRST_PERSON);
        m_TargetGuid = Player;
    }
    // Death.
    const qbool bDying = !m_Player.bAlive || State == CAMERA_PLAYER_DEATH_FALL;
    if (m_Mode == CAMERA_MODE_DEATH)
    {
        if (!bDying)
            ResetCamera(TRUE);
    }
    else if (bDying)
    {
        SetMode(CAMERA_MODE_DEATH);
        m_TargetGuid = Player;
    }
    // Target.
    if (m_Mode == CAMERA_MODE_TARGET)
    {
        if (!m_Player.bLockedOn)
            ResetCamera(FALSE);
    }
    else if (m_Player.bLockedOn)
    {
        const s32 i = m_Player.TargetIndex;
        // An index outside 0 to 63 gives guid 0, so the target mode can start without an enemy.
        const guid Enemy = (i >= 0 && i < CAMERA_PLAYER_TARGETS) ? m_Player.Targets[i] : 0;
        if (SetMode(CAMERA_MODE_TARGET))
        {
            m_TargetGuid = Enemy;
            m_SecondGuid = Player;
        }
    }
    // Trail.
    const qbool bTrail = State == CAMERA_PLAYER_SLIDING || State == CAMERA_PLAYER_MINE_CART_RIDE ||
                         State == CAMERA_PLAYER_MINE_CART_SWING;
    if (m_Mode == CAMERA_MODE_TRAIL)
    {
        if (!bTrail)
            ResetCamera(FALSE);
    }
    else if (bTrail)
    {
        SetMode(CAMERA_MODE_TRAIL);
        m_TargetGuid = Player;
    }
    // Moving platforms.
    if ((m_Mode == CAMERA_MODE_CHASE || m_Mode == CAMERA_MODE_FIRST_PERSON) &&
        (m_Player.PlatformMove != vector3(0, 0, 0) || m_Player.PlatformTurn.Pitch != 0.0f ||
         m_Player.PlatformTurn.Yaw != 0.0f || m_Player.PlatformTurn.Roll != 0.0f))
    {
        // The eye and the look-at point are both carried along by the platform's move, then the
        // eye's offset is turned about the moved look-at point, so the view keeps its place
        // relative to the platform. In chapter 6 the eye is only carried, not turned.
        const vector3 Move = m_Player.PlatformMove;
        const vector3 LookAt = m_LookAt + Move;
        vector3 Desired = m_Desired + Move;
        if (m_pEnv->GetChapter() != 6)
        {
            vector3 Off = Desired - LookAt;
            Off.RotateZ(m_Player.PlatformTurn.Roll);
            Off.RotateX(m_Player.PlatformTurn.Pitch);
            Off.RotateY(m_Player.PlatformTurn.Yaw);
            Desired = LookAt + Off;
        }
        MoveDesiredPosition(Desired);
        m_LookAt = LookAt;
        // The previous points ride along too, so that comparing them with the current ones shows
        // the player's own movement and not the platform's.
        m_PrevLookAt += Move;
        m_PrevDesired += Move;
    }
    // Climbing.
    if (m_Mode == CAMERA_MODE_CHASE)
    {
        const qbool bClimb = State == CAMERA_PLAYER_EDGE_GRAB || State == CAMERA_PLAYER_CLIMB_WALL ||
                             State == CAMERA_PLAYER_CLIMB_LADDER || State == CAMERA_PLAYER_ROPE_CLIMB ||
                             State == CAMERA_PLAYER_PUSH_BLOCK;
        // Set or cleared afresh on each step in chase mode, so the flag ends with the climbing
        // state.
        m_Flags = bClimb ? (m_Flags | CAMERA_FLAG_CLIMBING) : (m_Flags & ~CAMERA_FLAG_CLIMBING);
    }
    // Pop tests.
    camera* pCam = GetCamera();
    // Tested in each mode, while the distance test below covers only modes 1 to 3: influences,
    // first person, death and shots may place the eye far from the target.
    if (pCam->m_bStuck && pCam->m_bObstructed)
    {
        m_Flags |= CAMERA_FLAG_POP;
        q_DebugMsg("CAMERAMGR: Popping camera into place (stuck & obstructed)\n");
    }
    else if (m_Mode < CAMERA_MODE_INFLUENCE)
    {
        object* pTarget = Lock(m_TargetGuid);
        const f32 Pop = m_pTuning->PopDistance;
        if (pTarget && (pCam->GetPosition() - pTarget->GetPosition()).LengthSquared() > Pop * Pop)
        {
            m_Flags |= CAMERA_FLAG_POP;
            q_DebugMsg("CAMERAMGR: Popping camera into place (distance)\n");
        }
    }
}

void camera_mgr::StartIdlePathShot()
{
    if (m_bIdlePathShot || m_Mode >= CAMERA_MODE_PATH_SHOT)
        return;
    s32 Slot = 0;
    object* pPath = g_ObjMgr.FindNextOfType(&Slot, CAMERA_PATH_TYPE);
    while (pPath && !pPath->IsActive())
    {
        // Moves past the inactive path's slot; otherwise the search would return the same path
        // again.
        Slot++;
        pPath = g_ObjMgr.FindNextOfType(&Slot, CAMERA_PATH_TYPE);
    }
    // Only the first active path is considered. If it has no keys, m_bIdlePathShot stays FALSE and
    // the search is made again on the next step.
    if (!pPath || static_cast<camera_path*>(pPath)->m_KeyCount <= 0)
        return;
    camera_shot Shot;
    Shot.Kind = 0;
    Shot.Object = pPath->GetGuid();
    Shot.bLoop = TRUE;
    Shot.bBlend = TRUE;
    Shot.StartFOV = Shot.EndFOV = m_pTuning->ViewXFOV;
    // Marked as idle only if the shot was accepted, since UpdateMode uses the mark to end the ride
    // when a player appears.
    if (SetCinemaCamera(Shot))
        m_bIdlePathShot = TRUE;
}

// The volume in use is checked before a new one is looked for, so where volumes overlap the
// current one holds until the player leaves it. The second test of m_ModifierGuid lets another
// volume take over in the same step if restoring the defaults cleared the guid.
void camera_mgr::UpdateModifier()
{
    object* pPlayer = m_pEnv->GetPlayer();
    if (m_ModifierGuid)
    {
        object* p = Lock(m_ModifierGuid);
        if (!p || p->GetType() != CAMERA_MODIFIER_TYPE_ID || !pPlayer ||
            !static_cast<volume*>(p)->IsPointInside(pPlayer->GetPosition()))
            RestoreDefaultTuning();
    }
    if (m_ModifierGuid || !pPlayer)
        return;
    const vector3 At = pPlayer->GetPosition();
    const s32 Depth = g_ObjMgr.StartTypeLoop(CAMERA_MODIFIER_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        camera_modifier* p = static_cast<camera_modifier*>(g_ObjMgr.GetObjectBySlot(Slot, TRUE));
        if (p && p->IsPointInside(At))
        {
            m_ModifierGuid = p->GetGuid();
            // Points straight into the modifier object. The check at the top of this method, made
            // early in each step, is what stops using the block once the object is gone.
            SetTuning(&p->m_Tuning);
            break;
        }
    }
    // The loop must be ended on each way out, which is why a match breaks instead of returning.
    g_ObjMgr.EndTypeLoop(Depth);
}

void camera_mgr::UpdateInfluence()
{
    const guid Player = GetPlayerGuid();
    const f32 dt = m_StepSeconds;
    if (m_InfluenceGuid)
    {
        object* p = Lock(m_InfluenceGuid);
        if (!p || p->GetType() != CAMERA_INFLUENCE_TYPE_ID || !static_cast<camera_influence*>(p)->Test(Player, dt))
        {
            m_InfluenceGuid = 0;
            // Resets only when the influence really holds the camera; in a higher mode the guid is
            // just dropped. There is no pop, so the eye travels back to the chase goal.
            if (m_Mode == CAMERA_MODE_INFLUENCE)
                ResetCamera(FALSE);
        }
    }
    if (!m_InfluenceGuid)
    {
        const s32 Depth = g_ObjMgr.StartTypeLoop(CAMERA_INFLUENCE_TYPE_ID);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            camera_influence* p = static_cast<camera_influence*>(g_ObjMgr.GetObjectBySlot(Slot, TRUE));
            if (p && p->Test(Player, dt))
            {
                m_InfluenceGuid = p->GetGuid();
                break;
            }
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
    camera_influence* pInf = static_cast<camera_influence*>(Lock(m_InfluenceGuid));
    // Asked again on each step, so an influence refused during a higher mode takes the camera
    // back: once first-person look has reset to chase, the next step's request succeeds.
    if (pInf && SetMode(CAMERA_MODE_INFLUENCE))
    {
        m_TargetGuid = pInf->m_LookAt ? pInf->m_LookAt : Player;
        if (pInf->m_LookAt && !Lock(pInf->m_LookAt))
        {
            m_TargetGuid = 0;
            q_DebugMsg("Camera influencer lookat override target not found.");
        }
        // This runs on each step the influence holds the camera, so a snapping influence keeps its
        // object at the goal and never lets it glide.
        if (pInf->m_bSnap)
            m_Flags |= CAMERA_FLAG_POP;
    }
}

void camera_mgr::UpdateCameraObject()
{
    RefreshFarClip();
    const camera_tuning& T = *m_pTuning;
    // m_ViewBlend 0 gives the normal angle and 1 the blend angle: from 1.2 to 0.6 at 0.5 the
    // result is 0.9. Shots use their own angle instead, but the far plane below is blended in each
    // mode.
    f32 FOV = T.ViewXFOV + (T.ViewBlendXFOV - T.ViewXFOV) * m_ViewBlend;
    if (m_Mode == CAMERA_MODE_PATH_SHOT || m_Mode == CAMERA_MODE_EXPLICIT_SHOT)
        FOV = m_ShotFOV;
    const f32 ZNear = m_Mode == CAMERA_MODE_FIRST_PERSON ? 1.0f : T.ViewZNear;
    const f32 ZFar = T.ViewZFar + (T.ViewBlendZFar - T.ViewZFar) * m_ViewBlend;
    // The shake works on these copies, so its offsets neither add up from step to step nor reach
    // the goal that IsFarFromDesired measures against.
    vector3 Pos = m_Desired;
    const vector3 LookAt = m_LookAt;
    f32 Roll = m_Roll;
    if (m_ShakeTime >= 0.0f)
    {
        f32 t = m_ShakeTime;
        // The time is held at the end, where the fade below gives zero, so a shake finishes on an
        // undisturbed view. A duration of 0 skips the fade and its division, and shakes for one
        // step at full strength.
        if (t >= m_ShakeDuration)
        {
            t = m_ShakeDuration;
            m_ShakeTime = -1.0f;
        }
        f32 A = m_ShakeAmplitude;
        // Full strength for the first half, then falling evenly to nothing: with a duration of 2,
        // the factor at 1.5 is 0.5 / 1 = 0.5.
        if (t > m_ShakeDuration * 0.5f)
            A *= (m_ShakeDuration - t) / (m_ShakeDuration * 0.5f);
        if (m_bShakeRoll)
            Roll += q_frand(-A, A);
        else
        {
            vector3 d = LookAt - Pos;
            const f32 r1 = q_frand(-A, A);
            const f32 r2 = q_frand(-A, A);
            // The eye is turned about the look-at point by random angles, in radians, so its
            // distance is kept and the point looked at stays still in the picture.
            d.RotateX(r2);
            d.RotateY(r1);
            Pos = LookAt - d;
        }
    }
    camera* pCam = GetCamera();
    if (m_Flags & (CAMERA_FLAG_POP | CAMERA_FLAG_CUT))
    {
        pCam->Snap(Pos, LookAt, Roll, FOV, ZNear, ZFar);
        m_Flags &= ~CAMERA_FLAG_POP;
    }
    else
        pCam->SetDesired(Pos, LookAt, Roll, FOV, ZNear, ZFar);
}

void camera_mgr::ApplyView()
{
    // Filled from the object's present place and not from the goal, so a camera still on its way
    // is shown where it is.
    GetCamera()->GetView(m_View);
    eng_MaximizeViewport(m_View);
    eng_SetView(m_View, 0);
    eng_ActivateView(0);
}

void camera_mgr::MoveOverrideView(f32 dx, f32 dy, f32 dz, f32 dPitch, f32 dYaw, f32 dRoll)
{
    m_OverridePos += vector3(dx, dy, dz);
    m_OverrideRot.Pitch += dPitch;
    m_OverrideRot.Yaw += dYaw;
    m_OverrideRot.Roll += dRoll;
}

//------------------------------------------------------------------ input and queries

void camera_mgr::AddManualRotation(const vector2& Stick, f32 dt)
{
    // Asks the environment afresh because m_Player holds only what the last step read.
    camera_player_info Info;
    const qbool bPC = m_pEnv->GetPlayerInfo(Info) && Info.bPCSteering;
    const camera_tuning& T = *m_pTuning;
    const qbool bFirst = m_Mode == CAMERA_MODE_FIRST_PERSON || bPC;
    const f32 YawSpeed = bFirst ? T.FirstPersonYawSpeed : T.ManualYawSpeed;
    const f32 PitchSpeed = bFirst ? T.FirstPersonPitchSpeed : T.ManualPitchSpeed;
    // Adds to the angle waiting for the next step, so several calls add up. A stick of 0.5 over
    // 0.02 seconds at a speed of 2 takes 0.02 off the yaw; values up to 0.0001 are ignored.
    if (q_abs(Stick.x) > 0.0001f)
        m_ManualYaw -= dt * YawSpeed * Stick.x;
    // Without ManualInvertPitch a positive stick lowers the pitch, which turns the view upward.
    if (q_abs(Stick.y) > 0.0001f)
        m_ManualPitch += Stick.y * dt * PitchSpeed * (T.ManualInvertPitch ? 1.0f : -1.0f);
}

f32 camera_mgr::GetControlYaw(f32 Angle)
{
    camera_player_info Info;
    if (m_pEnv->GetPlayerInfo(Info) && Info.bPCSteering)
        return Angle;
    // An angle of pi/2 means straight ahead and gives the camera's own yaw. The sum is not wrapped
    // to [-pi, pi).
    return GetYaw() + Angle - Q_HALF_PI;
}

vector3 camera_mgr::GetPosition() { return GetCamera()->GetPosition(); }
radian3 camera_mgr::GetRotation() { return GetCamera()->GetRotation(); }

vector3 camera_mgr::GetDirection()
{
    const radian3 R = GetRotation();
    return camera_Dir(R.Pitch, R.Yaw);
}

// A purely vertical offset, to be added to the object's position: a share of its box height, 144
// for a box 180 high and a share of 0.8. A null object gives zero.
vector3 camera_mgr::GetFocusOffset(object* pObject, qbool bPCSteering)
{
    if (!pObject)
        return vector3(0, 0, 0);
    const bbox& B = pObject->GetBBox();
    const f32 f = bPCSteering ? m_pTuning->PCFocusHeight : m_pTuning->FocusHeight;
    return vector3(0, (B.Max.y - B.Min.y) * f, 0);
}

qbool camera_mgr::IsFarFromDesired()
{
    const f32 s = m_pTuning->SettleDistance;
    camera* pCam = GetCamera();
    const vector3 Eye = pCam->GetPosition();
    // Compares squares to spare the root, and answers the common case before the costlier question
    // of what the eye can reach.
    if ((Eye - m_Desired).LengthSquared() <= s * s)
        return FALSE;
    // A goal the eye cannot reach (beyond a wall beside the player, or where
    // the way round him is walled off) would never count as reached, and the
    // level scripts waiting for the camera would wait for ever: the eye has
    // settled once it is as near as it can get, within the settle distance of
    // the goal cut at the wall as its own move is, or stopped short.
    if (pCam->HasStoppedShort())
        return FALSE;
    return (Eye - pCam->ReachableGoal(m_Desired)).LengthSquared() > s * s ? TRUE : FALSE;
}

// Setting the time to 0 starts the shake, and a call during a running one replaces it from the
// beginning. The amplitude is an angle in radians, applied to the roll alone when bRollShake is
// set.
void camera_mgr::StartShake(f32 Duration, f32 Amplitude, const vector3& Position, qbool bRollShake)
{
    m_ShakeTime = 0.0f;
    m_ShakeDuration = Duration;
    m_ShakeAmplitude = Amplitude;
    m_ShakePosition = Position;
    m_bShakeRoll = bRollShake;
}
