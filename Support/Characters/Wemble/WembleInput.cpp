// The player's per-step input record.
#include "Support/Characters/Wemble/WembleInput.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Base/GameState/GameState.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"

#include <cmath>

// Frame of the last wheel step, so that several input steps within one frame move the weapon only
// once. The default frame counter starts at 1, so -1 does not match its first step.
f32 g_LastWeaponCycleFrame = -1.0f;

namespace {

constexpr f32 WINPUT_PI = 3.14159265358979f;
constexpr f32 WINPUT_TWO_PI = 6.28318530717959f;
constexpr f32 WINPUT_KEY_TURN = 0.1745329f; // 10 degrees

// This and the next defaults are neutral values (yaw 0, state 0, world axes), so input can be read
// before a player installs a host.
f32 winput_Yaw()
{
    return 0.0f;
}
s32 winput_State()
{
    return 0;
}
qbool winput_Paused()
{
    return g_GameState.IsPaused();
}
// Until the player hands in the engine's frame number, every step counts as a frame.
s32 winput_Frame()
{
    static s32 s_Steps = 0;
    return ++s_Steps;
}
void winput_Axes(vector3* pForward, vector3* pSide)
{
    pForward->Set(0.0f, 0.0f, 1.0f);
    pSide->Set(1.0f, 0.0f, 0.0f);
}
// The camera snap and cut reach the camera through the host the player installs.
void winput_NoCamera() {}
qbool winput_NoFly()
{
    return FALSE;
}
bool winput_RawPressed(s32 Id)
{
    return input_IsPressed(Id);
}
bool winput_RawWasPressed(s32 Id)
{
    return input_WasPressed(Id);
}
f32 winput_RawValue(s32 Id)
{
    return input_GetValue(Id);
}
f32 winput_Item(const char* pName)
{
    return g_WembleInventory.GetItemCount(pName);
}

// Filled by position, so the order must follow the fields of wemble_input_host; two swapped
// entries of the same signature would still compile.
const wemble_input_host s_DefaultHost = {winput_Yaw,      winput_State,      winput_Paused,       winput_Frame,
                                         winput_Axes,     winput_NoCamera,   winput_NoCamera,    winput_NoFly,
                                         winput_RawPressed, winput_RawWasPressed, winput_RawValue, winput_Item};
// Never null, as wembleinput_SetHost puts the default back for null. Only the pointer is kept, so
// an installed host has to outlive its use.
const wemble_input_host* s_pHost = &s_DefaultHost;

// Brings a finite angle into the range 0 to two pi, both ends allowed: minus half pi becomes one
// and a half pi.
f32 winput_Wrap(f32 a)
{
    while (a < 0.0f)
        a += WINPUT_TWO_PI;
    while (a > WINPUT_TWO_PI)
        a -= WINPUT_TWO_PI;
    return a;
}

// At most one output is non-zero: the larger axis wins and a tie goes to X, so (0.3, -0.8) gives
// (0, -1) and (0.6, -0.6) gives (1, 0). Threshold must be above 0, or a centred stick passes the
// test and yields -1 on X.
void winput_Digital(f32 X, f32 Y, f32 Magnitude, f32 Threshold, f32* pDX, f32* pDY)
{
    *pDX = *pDY = 0.0f;
    if (Magnitude < Threshold)
        return;
    if (std::fabs(X) >= std::fabs(Y))
        *pDX = X > 0.0f ? 1.0f : -1.0f;
    else
        *pDY = Y > 0.0f ? 1.0f : -1.0f;
}

} // namespace

void wembleinput_SetHost(const wemble_input_host* pHost)
{
    s_pHost = pHost ? pHost : &s_DefaultHost;
}

Q_HOOK_TABLE(wemble_input_host);
const wemble_input_host& wembleinput_GetHost()
{
    return *s_pHost;
}

const wemble_input_host& wembleinput_GetDefaultHost()
{
    return s_DefaultHost;
}

s32 wembleinput_Clear(wemble_input& In)
{
    In = wemble_input();
    // With these marked as held, a button still down after the clear gives no press until it has
    // been let go and pressed again.
    In.JumpHeld = In.UseHeld = In.AttackHeld = 1;
    In.KeyboardMove = 1;
    return 1;
}

// Shortens diagonals: the divisor is 1 along an axis and 1.22 at 45 degrees, so (1, 0) is
// unchanged and (1, 1) becomes about (0.82, 0.82), length 1.16. The zero vector has no angle and
// leaves early.
void ApplyStickDiagonalScale(f32* pVec2)
{
    const f32 a = pVec2[0], b = pVec2[1];
    if (a == 0.0f && b == 0.0f)
        return;
    const f32 s = 1.0f / (1.0f + 0.22f * std::fabs(std::sin(2.0f * q_atan2(b, a))));
    pVec2[0] = a * s;
    pVec2[1] = b * s;
}

void wembleinput_ReadKeyboardMove(wemble_input& In)
{
    const wemble_input_host& H = *s_pHost;
    const control_map& M = g_ControlMap;
    const s32 State = H.GetLogicState();

    In.MouseLookHeld = H.RawIsPressed(INPUT_KBD_LMENU) ? 1 : 0;

    f32 cx = 0.0f, cy = 0.0f;
    if (State == WEMBLE_INPUT_STATE_FIRST_PERSON_LOOK || In.MouseLookHeld)
    {
        cx = H.RawGetValue(INPUT_MOUSE_X_DISP);
        cy = -H.RawGetValue(INPUT_MOUSE_Y_DISP);
        if (cy < 0.0f)
            cy += 0.5f;
        else if (cy > 0.0f)
            cy -= 0.5f;
        cx *= 0.1f;
        cy *= 0.1f;
        // Keys fill in only an axis the mouse left at 0, so mouse movement goes before them.
        if (cx == 0.0f)
            cx = M.IsPressed(49) ? -1.0f : (M.IsPressed(50) ? 1.0f : 0.0f);
        if (cy == 0.0f)
        {
            if (In.MouseLookHeld)
                cy = M.IsPressed(41) ? 1.0f : (M.IsPressed(42) ? -1.0f : 0.0f);
            else
                cy = M.IsPressed(47) ? 1.0f : (M.IsPressed(48) ? -1.0f : 0.0f);
        }
    }

    const f32 f = M.IsPressed(47) ? 1.0f : (M.IsPressed(48) ? -1.0f : 0.0f);
    In.ForwardKeyHeld = f == 1.0f ? 1 : 0;
    In.BackKeyHeld = f < 0.0f ? 1 : 0;
    In.KeyboardHeading = winput_Wrap(H.GetFacingYaw() + (f < 0.0f ? WINPUT_PI : 0.0f));

    In.StrafeLeftKeyHeld = In.StrafeRightKeyHeld = 0;
    // t is the turn, positive to the right: mouse movement if there is some, else 10 or -10 from
    // the keys. The strafe keys below fill a t of 0 but do not set bTurning, so they go sideways
    // without changing MoveAngle.
    f32 t = H.RawGetValue(INPUT_MOUSE_X_DISP);
    bool bTurning = t != 0.0f;
    if (t == 0.0f)
    {
        t = M.IsPressed(46) ? 10.0f : (M.IsPressed(45) ? -10.0f : 0.0f);
        bTurning = t != 0.0f;
    }
    if (State == WEMBLE_INPUT_STATE_CLIMB_WALL || State == WEMBLE_INPUT_STATE_EDGE_GRAB)
        t = 0.0f;
    if (M.IsPressed(50))
    {
        In.StrafeRightKeyHeld = 1;
        if (t == 0.0f)
            t = 10.0f;
    }
    else if (M.IsPressed(49))
    {
        In.StrafeLeftKeyHeld = 1;
        if (t == 0.0f)
            t = -10.0f;
    }

    // A key's 10 turns by 10 degrees a step, a mouse displacement of 4 by 4 degrees.
    const f32 Step = std::fabs(t * 0.1f) * WINPUT_KEY_TURN;
    f32 sx = 0.0f;
    if (t > 0.0f)
    {
        // The first step of a turn in a new direction only records it.
        if (In.LastTurnRight != 1)
            In.LastTurnRight = 1;
        else if (bTurning)
            In.MoveAngle -= Step;
        sx = 1.0f;
    }
    else if (t < 0.0f)
    {
        if (In.LastTurnRight != 0)
            In.LastTurnRight = 0;
        else if (bTurning)
            In.MoveAngle += Step;
        sx = -1.0f;
    }

    // Turning sets sx just as strafing does, so a turn alone gives MoveX 1 or -1 and sends
    // wembleinput_Update into its keyboard branch. Forward together with a side gives 0.707 on
    // both axes.
    const f32 Len = std::sqrt(sx * sx + f * f);
    In.MoveX = Len > 0.0f ? sx / Len : 0.0f;
    In.MoveY = Len > 0.0f ? f / Len : 0.0f;
    In.CameraX = cx;
    In.CameraY = cy;
}

void wembleinput_Update(wemble_input& In, s32& WeaponCursor, f32 InputThreshold, f32 ButtonHoldTime)
{
    const wemble_input_host& H = *s_pHost;
    const control_map& M = g_ControlMap;
    // The record stays as it was, so the first step after a pause is compared with the held flags
    // from before it.
    if (H.IsPaused())
        return;
    const f32 Now = static_cast<f32>(H.GetFrameNumber());
    const s32 State = H.GetLogicState();

    // Set before the keyboard is read, because wembleinput_ReadKeyboardMove adds its turn to this
    // angle.
    In.MoveAngle = H.GetFacingYaw();
    In.CameraX = In.CameraY = 0.0f;
    wembleinput_ReadKeyboardMove(In);

    if (In.MoveX == 0.0f && In.MoveY == 0.0f)
    {
        // The stick counts only when the keyboard gave no movement. If it rests too, MoveDir and
        // the two device flags keep their last values.
        In.MoveX = M.GetValue(37);
        In.MoveY = M.GetValue(38);
        if (In.MoveX != 0.0f || In.MoveY != 0.0f)
        {
            vector3 Z, X;
            H.GetCameraAxes(&Z, &X);
            // Turns the stick into a ground direction relative to the camera. The side axis is
            // subtracted: with the default axes a stick at (1, 0) gives (-1, 0, 0).
            vector3 D(In.MoveY * Z.x - In.MoveX * X.x, 0.0f, In.MoveY * Z.z - In.MoveX * X.z);
            if (!D.SafeNormalize())
                D.Zero();
            In.MoveDir = D;
            In.MoveAngle = q_atan2(In.MoveY, In.MoveX);
            In.KeyboardMove = 0;
            In.StickMove = 1;
        }
    }
    else
    {
        // Back goes before left, and left before right. Yaw 0 with the left key becomes half pi
        // and gives the direction (1, 0, 0).
        f32 Yaw = H.GetFacingYaw();
        if (In.BackKeyHeld)
            Yaw += WINPUT_PI;
        else if (In.StrafeLeftKeyHeld)
            Yaw += WINPUT_PI * 0.5f;
        else if (In.StrafeRightKeyHeld)
            Yaw -= WINPUT_PI * 0.5f;
        f32 s, c;
        q_sincos(Yaw, &s, &c);
        vector3 D(s, 0.0f, c);
        if (!D.SafeNormalize())
            D.Zero();
        In.MoveDir = D;
        In.KeyboardMove = 1;
        In.StickMove = 0;
    }

    if (In.ForwardKeyHeld && M.IsPressed(57))
        In.MoveY *= 0.5f;

    f32 Move[2] = {In.MoveX, In.MoveY};
    // Has to come before the magnitude, so that the dead zone and the digital values work on
    // scaled axes. Keyboard forward with a side drops from 0.707 to about 0.58 on each axis,
    // length 0.82.
    ApplyStickDiagonalScale(Move);
    In.MoveX = Move[0];
    In.MoveY = Move[1];
    In.MoveAngle = winput_Wrap(In.MoveAngle);

    In.MoveMagnitude = std::sqrt(In.MoveX * In.MoveX + In.MoveY * In.MoveY);
    if (In.KeyboardMove)
    {
        // While flying, the magnitude is signed: it is MoveY held within 0.75 either way, so
        // backwards is negative.
        if (In.Fly)
            In.MoveMagnitude = In.MoveY < -0.75f ? -0.75f : (In.MoveY > 0.75f ? 0.75f : In.MoveY);
    }
    else if (In.MoveMagnitude < InputThreshold)
        In.MoveX = In.MoveY = In.MoveMagnitude = 0.0f;
    winput_Digital(In.MoveX, In.MoveY, In.MoveMagnitude, InputThreshold, &In.MoveDigitalX, &In.MoveDigitalY);

    // Camera.
    if (In.CameraX == 0.0f && In.CameraY == 0.0f)
    {
        In.CameraX = M.GetValue(39);
        In.CameraY = M.GetValue(40);
        if (In.CameraY == 0.0f)
            In.CameraY = M.IsPressed(41) ? 1.0f : (M.IsPressed(42) ? -1.0f : 0.0f);
    }
    f32 Cam[2] = {In.CameraX, In.CameraY};
    ApplyStickDiagonalScale(Cam);
    In.CameraX = Cam[0];
    In.CameraY = Cam[1];
    In.CameraMagnitude = std::sqrt(In.CameraX * In.CameraX + In.CameraY * In.CameraY);
    In.CameraAngle = q_atan2(In.CameraY, In.CameraX);
    if (In.CameraAngle < 0.0f)
        In.CameraAngle += WINPUT_TWO_PI;
    // This dead zone is skipped while KeyboardMove is set, so small mouse motion still turns the
    // camera.
    if (!In.KeyboardMove && In.CameraMagnitude < InputThreshold)
        In.CameraX = In.CameraY = In.CameraMagnitude = In.CameraAngle = 0.0f;
    winput_Digital(In.CameraX, In.CameraY, In.CameraMagnitude, InputThreshold, &In.CameraDigitalX,
                   &In.CameraDigitalY);

    // Edges against the previous step's held flags.
    In.UsePressed = M.IsPressed(3) && !In.UseHeld;
    In.AttackPressed = M.IsPressed(4) && !In.AttackHeld;
    In.JumpPressed = M.IsPressed(0) && !In.JumpHeld;
    In.RingPressed = M.IsPressed(19) && !In.RingHeld;
    In.NextWeaponPressed = M.IsPressed(59) && !In.NextWeaponHeld;
    In.PrevWeaponPressed = M.IsPressed(61) && !In.PrevWeaponHeld;

    // The view button: a tap snaps the camera, a hold asks for first-person look.
    if (M.WasPressed(22))
    {
        if (State == WEMBLE_INPUT_STATE_FIRST_PERSON_LOOK)
            In.FirstPersonRequest = 1;
        else
        {
            // The hold timer starts only here, on a press outside first-person look.
            H.SnapCameraBehind();
            In.ToggleViewTimer.SetSource(q_GetPressClock());
            In.ToggleViewTimer.Start();
        }
    }
    if (M.IsPressed(22) && State != WEMBLE_INPUT_STATE_FIRST_PERSON_LOOK && In.ToggleViewTimer.IsRunning() &&
        In.ToggleViewTimer.ReadSec() >= ButtonHoldTime)
    {
        In.FirstPersonRequest = 1;
        // Stopping the timer makes one hold give one request; the next needs a new press.
        In.ToggleViewTimer.Stop();
        In.ToggleViewTimer.Reset();
    }
    if (M.WasReleased(22))
    {
        In.ToggleViewTimer.Stop();
        In.ToggleViewTimer.Reset();
        In.FirstPersonRequest = 0;
    }

    In.SneakPressed = (M.IsPressed(13) || M.GetValue(13) > 0.0f) && !In.SneakHeld;
    In.TargetPressed = (M.GetValue(16) > 0.0f || M.WasPressed(16)) && !In.TargetHeld;

    // Weapon choice.
    for (s32& r : In.WeaponRequest)
        r = 0;
    // Indexed by WeaponCursor. The last two counts are cut to whole numbers, so a count of 0.5 is
    // none.
    const bool Have[3] = {
        H.GetItemCount("Staff") > 0.0f || H.GetItemCount("Walking_Stick") > 0.0f,
        static_cast<s32>(H.GetItemCount("Stones")) != 0,
        static_cast<s32>(H.GetItemCount("Sword Glinder")) != 0,
    };
    if (Have[0] || Have[1] || Have[2])
    {
        bool bChosen = true;
        if (M.WasPressed(25))
            WeaponCursor = 0;
        else if (M.WasPressed(28))
            WeaponCursor = 1;
        else if (M.WasPressed(31))
            WeaponCursor = 2;
        else
        {
            const s32 w = static_cast<s32>(M.GetValue(59));
            if (w < 0 && Now != g_LastWeaponCycleFrame)
            {
                // The wheel skips weapons the player lacks. An unset cursor tries 0 first, and
                // three tries cover all slots, coming back to the current one if nothing else is
                // owned: from 0 with 0 and 2 owned it tries 1, then stops at 2.
                s32 c = WeaponCursor < 0 ? -1 : WeaponCursor;
                for (s32 i = 0; i < 3; i++)
                {
                    c = c < 0 ? 0 : (c + 1) % 3;
                    if (Have[c])
                        break;
                }
                WeaponCursor = c;
                g_LastWeaponCycleFrame = Now;
            }
            else if (w > 0 && Now != g_LastWeaponCycleFrame)
            {
                // The same walk backwards; the start value 3 makes an unset cursor try 2 first.
                s32 c = WeaponCursor < 0 ? 3 : WeaponCursor;
                for (s32 i = 0; i < 3; i++)
                {
                    c = c <= 0 ? 2 : c - 1;
                    if (Have[c])
                        break;
                }
                WeaponCursor = c;
                g_LastWeaponCycleFrame = Now;
            }
            else if (w == 0 && In.NextWeaponPressed && Now != g_LastWeaponCycleFrame)
                WeaponCursor = WeaponCursor + 1 >= 3 ? 0 : WeaponCursor + 1;
            else if (w == 0 && In.PrevWeaponPressed && Now != g_LastWeaponCycleFrame)
                WeaponCursor = WeaponCursor - 1 < 0 ? 2 : WeaponCursor - 1;
            else
                bChosen = false;
        }
        // The requests were cleared above, so one lasts a single step. Cursor and request slots
        // differ: 0 sets slot 3, 1 sets slot 1 and 2 sets slot 0.
        if (bChosen)
        {
            if (WeaponCursor == 0)
                In.WeaponRequest[3] = 1;
            else if (WeaponCursor == 1)
                In.WeaponRequest[1] = 1;
            else if (WeaponCursor == 2)
                In.WeaponRequest[0] = 1;
        }
    }

    // Held flags for the next step.
    In.JumpHeld = M.IsPressed(0);
    // The held flags must be written after the edge tests above; written earlier, a new press
    // would look already held and be lost.
    In.UseHeld = M.IsPressed(3);
    In.AttackHeld = M.IsPressed(4);
    In.RingHeld = M.IsPressed(19);
    In.ToggleViewHeld = M.IsPressed(22);
    In.SneakHeld = M.GetValue(13) > 0.0f || M.IsPressed(14);
    In.TargetHeld = M.GetValue(16) > 0.0f || M.IsPressed(16);
    In.PrevWeaponHeld = M.IsPressed(61);
    In.NextWeaponHeld = M.IsPressed(59);

    // Comes last because flying clears press flags worked out above, and the toggle needs this
    // step's AttackPressed. A change of Fly reaches MoveMagnitude in the next step.
    if (H.DebugFlyAllowed())
        wembleinput_UpdateDebugFly(In);
}

void wembleinput_UpdateDebugFly(wemble_input& In)
{
    const wemble_input_host& H = *s_pHost;
    const control_map& M = g_ControlMap;
    const bool bCombo = H.RawIsPressed(INPUT_KBD_LCONTROL) && H.RawWasPressed(INPUT_KBD_F);
    // Compared with the last step's combination, so keeping it down toggles once.
    In.FlyComboPressed = bCombo && !In.FlyComboHeld;
    In.FlyComboHeld = bCombo;
    if ((M.IsPressed(31) && In.AttackPressed) || In.FlyComboPressed)
    {
        if (In.Fly)
            In.Fly = 0;
        else
        {
            H.ResetCameraCut();
            In.Fly = 1;
        }
        q_DebugMsg("m_Input.Fly = TRUE)\n");
    }
    if (In.Fly)
    {
        In.FlyUp = M.IsPressed(76);
        In.FlyDown = M.IsPressed(78);
        In.FlyNoCollide = M.IsPressed(80);
        In.WeaponRequest[2] = 0;
        // The held flags are already stored, so a button kept down while flying ends does not
        // count as a new press afterwards.
        In.SneakPressed = In.TargetPressed = In.AttackPressed = In.UsePressed = In.RingPressed = 0;
        In.FirstPersonRequest = 0;
    }
}
