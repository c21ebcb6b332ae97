// Input: every keyboard, mouse and game controller polled once a frame, with a
// down-now and a down-last-frame bit per digital input and a value per analog one,
// queried by input_id; plus force-feedback pulses. Created by the engine start-up
// on the render window. Main thread only.
#pragma once

#include "q_types.h"

struct gldisplay_window;

// The input table: (name, id). Keyboard ids are 157 plus the key code, the number
// settings files store. INPUT_KBD__DIGITAL and INPUT_KBD_ESCAPE share id 158.
#define INPUT_ID_LIST(X) \
    X(INPUT_UNDEFINED, 0) \
    X(INPUT_MSG__BEGIN, 1) \
    X(INPUT_MSG_EXIT, 2) \
    X(INPUT_MSG__END, 3) \
    X(INPUT_QRY__BEGIN, 4) \
    X(INPUT_QRY__END, 5) \
    X(INPUT_PS2__BEGIN, 6) \
    X(INPUT_PS2_QRY_PAD_PRESENT, 7) \
    X(INPUT_PS2_QRY_MEM_CARD_PRESENT, 8) \
    X(INPUT_PS2_QRY_ANALOG_MODE, 9) \
    X(INPUT_PS2_QRY_MOUSE_PRESENT, 10) \
    X(INPUT_PS2_QRY_KBD_PRESENT, 11) \
    X(INPUT_PS2_BTN_L2, 12) \
    X(INPUT_PS2_BTN_R2, 13) \
    X(INPUT_PS2_BTN_L1, 14) \
    X(INPUT_PS2_BTN_R1, 15) \
    X(INPUT_PS2_BTN_TRIANGLE, 16) \
    X(INPUT_PS2_BTN_CIRCLE, 17) \
    X(INPUT_PS2_BTN_CROSS, 18) \
    X(INPUT_PS2_BTN_SQUARE, 19) \
    X(INPUT_PS2_BTN_SELECT, 20) \
    X(INPUT_PS2_BTN_L_STICK, 21) \
    X(INPUT_PS2_BTN_R_STICK, 22) \
    X(INPUT_PS2_BTN_START, 23) \
    X(INPUT_PS2_BTN_L_UP, 24) \
    X(INPUT_PS2_BTN_L_RIGHT, 25) \
    X(INPUT_PS2_BTN_L_DOWN, 26) \
    X(INPUT_PS2_BTN_L_LEFT, 27) \
    X(INPUT_PS2_STICK_LEFT_X, 28) \
    X(INPUT_PS2_STICK_LEFT_Y, 29) \
    X(INPUT_PS2_STICK_RIGHT_X, 30) \
    X(INPUT_PS2_STICK_RIGHT_Y, 31) \
    X(INPUT_PS2__END, 32) \
    X(INPUT_XBOX__BEGIN, 33) \
    X(INPUT_XBOX_QRY_PAD_PRESENT, 34) \
    X(INPUT_XBOX__DIGITAL_BUTTONS_BEGIN, 35) \
    X(INPUT_XBOX_BTN_START, 36) \
    X(INPUT_XBOX_BTN_BACK, 37) \
    X(INPUT_XBOX_BTN_LEFT, 38) \
    X(INPUT_XBOX_BTN_RIGHT, 39) \
    X(INPUT_XBOX_BTN_UP, 40) \
    X(INPUT_XBOX_BTN_DOWN, 41) \
    X(INPUT_XBOX_BTN_L_STICK, 42) \
    X(INPUT_XBOX_BTN_R_STICK, 43) \
    X(INPUT_XBOX__DIGITAL_BUTTONS_END, 44) \
    X(INPUT_XBOX__ANALOG_BUTTONS_BEGIN, 45) \
    X(INPUT_XBOX_BTN_WHITE, 46) \
    X(INPUT_XBOX_BTN_BLACK, 47) \
    X(INPUT_XBOX_BTN_A, 48) \
    X(INPUT_XBOX_BTN_B, 49) \
    X(INPUT_XBOX_BTN_X, 50) \
    X(INPUT_XBOX_BTN_Y, 51) \
    X(INPUT_XBOX_L_TRIGGER, 52) \
    X(INPUT_XBOX_R_TRIGGER, 53) \
    X(INPUT_XBOX__ANALOG_BUTTONS_END, 54) \
    X(INPUT_XBOX__STICKS_BEGIN, 55) \
    X(INPUT_XBOX_STICK_LEFT_X, 56) \
    X(INPUT_XBOX_STICK_LEFT_Y, 57) \
    X(INPUT_XBOX_STICK_RIGHT_X, 58) \
    X(INPUT_XBOX_STICK_RIGHT_Y, 59) \
    X(INPUT_XBOX__STICKS_END, 60) \
    X(INPUT_XBOX__END, 61) \
    X(INPUT_GCN__BEGIN, 62) \
    X(INPUT_GCN_QRY_PAD_PRESENT, 63) \
    X(INPUT_GCN__BUTTONS_BEGIN, 64) \
    X(INPUT_GCN_BTN_LEFT, 65) \
    X(INPUT_GCN_BTN_RIGHT, 66) \
    X(INPUT_GCN_BTN_DOWN, 67) \
    X(INPUT_GCN_BTN_UP, 68) \
    X(INPUT_GCN_BTN_Z, 69) \
    X(INPUT_GCN_BTN_R, 70) \
    X(INPUT_GCN_BTN_L, 71) \
    X(INPUT_GCN_BTN_A, 72) \
    X(INPUT_GCN_BTN_B, 73) \
    X(INPUT_GCN_BTN_X, 74) \
    X(INPUT_GCN_BTN_Y, 75) \
    X(INPUT_GCN_BTN_START, 76) \
    X(INPUT_GCN__BUTTONS_END, 77) \
    X(INPUT_GCN__STICKS_BEGIN, 78) \
    X(INPUT_GCN_STICK_LEFT_X, 79) \
    X(INPUT_GCN_STICK_LEFT_Y, 80) \
    X(INPUT_GCN_STICK_RIGHT_X, 81) \
    X(INPUT_GCN_STICK_RIGHT_Y, 82) \
    X(INPUT_GCN__STICKS_END, 83) \
    X(INPUT_GCN__ANALOGTRIGS_BEGIN, 84) \
    X(INPUT_GCN_TRIG_R, 85) \
    X(INPUT_GCN_TRIG_L, 86) \
    X(INPUT_GCN__ANALOGTRIGS_END, 87) \
    X(INPUT_GCN__END, 88) \
    X(INPUT_PC__BEGIN, 89) \
    X(INPUT_PC__DIGITAL, 90) \
    X(INPUT_PC_BTN_0, 91) \
    X(INPUT_PC_BTN_1, 92) \
    X(INPUT_PC_BTN_2, 93) \
    X(INPUT_PC_BTN_3, 94) \
    X(INPUT_PC_BTN_4, 95) \
    X(INPUT_PC_BTN_5, 96) \
    X(INPUT_PC_BTN_6, 97) \
    X(INPUT_PC_BTN_7, 98) \
    X(INPUT_PC_BTN_8, 99) \
    X(INPUT_PC_BTN_9, 100) \
    X(INPUT_PC_BTN_10, 101) \
    X(INPUT_PC_BTN_11, 102) \
    X(INPUT_PC_BTN_12, 103) \
    X(INPUT_PC_BTN_13, 104) \
    X(INPUT_PC_BTN_14, 105) \
    X(INPUT_PC_BTN_15, 106) \
    X(INPUT_PC_BTN_16, 107) \
    X(INPUT_PC_BTN_17, 108) \
    X(INPUT_PC_BTN_18, 109) \
    X(INPUT_PC_BTN_19, 110) \
    X(INPUT_PC_BTN_20, 111) \
    X(INPUT_PC_BTN_21, 112) \
    X(INPUT_PC_BTN_22, 113) \
    X(INPUT_PC_BTN_23, 114) \
    X(INPUT_PC_BTN_24, 115) \
    X(INPUT_PC_BTN_25, 116) \
    X(INPUT_PC_BTN_26, 117) \
    X(INPUT_PC_BTN_27, 118) \
    X(INPUT_PC_BTN_28, 119) \
    X(INPUT_PC_BTN_29, 120) \
    X(INPUT_PC_BTN_30, 121) \
    X(INPUT_PC_BTN_31, 122) \
    X(INPUT_PC_POV_UP, 123) \
    X(INPUT_PC_POV_RIGHT, 124) \
    X(INPUT_PC_POV_DOWN, 125) \
    X(INPUT_PC_POV_LEFT, 126) \
    X(INPUT_PC__ANALOG, 127) \
    X(INPUT_PC_STICK_X, 128) \
    X(INPUT_PC_STICK_Y, 129) \
    X(INPUT_PC_STICK_Z, 130) \
    X(INPUT_PC_STICK_RX, 131) \
    X(INPUT_PC_STICK_RY, 132) \
    X(INPUT_PC_STICK_RZ, 133) \
    X(INPUT_PC_STICK_U, 134) \
    X(INPUT_PC_STICK_V, 135) \
    X(INPUT_PC__END, 136) \
    X(INPUT_MOUSE__BEGIN, 137) \
    X(INPUT_MOUSE__DIGITAL, 138) \
    X(INPUT_MOUSE_BTN_L, 139) \
    X(INPUT_MOUSE_BTN_C, 140) \
    X(INPUT_MOUSE_BTN_R, 141) \
    X(INPUT_MOUSE_BTN_0, 142) \
    X(INPUT_MOUSE_BTN_1, 143) \
    X(INPUT_MOUSE_BTN_2, 144) \
    X(INPUT_MOUSE_BTN_3, 145) \
    X(INPUT_MOUSE_BTN_4, 146) \
    X(INPUT_MOUSE__ANALOG, 147) \
    X(INPUT_MOUSE_X_REL, 148) \
    X(INPUT_MOUSE_Y_REL, 149) \
    X(INPUT_MOUSE_WHEEL_REL, 150) \
    X(INPUT_MOUSE_X_ABS, 151) \
    X(INPUT_MOUSE_Y_ABS, 152) \
    X(INPUT_MOUSE_WHEEL_ABS, 153) \
    X(INPUT_MOUSE_X_DISP, 154) \
    X(INPUT_MOUSE_Y_DISP, 155) \
    X(INPUT_MOUSE__END, 156) \
    X(INPUT_KBD__BEGIN, 157) \
    X(INPUT_KBD__DIGITAL, 158) \
    X(INPUT_KBD_ESCAPE, 158) \
    X(INPUT_KBD_1, 159) \
    X(INPUT_KBD_2, 160) \
    X(INPUT_KBD_3, 161) \
    X(INPUT_KBD_4, 162) \
    X(INPUT_KBD_5, 163) \
    X(INPUT_KBD_6, 164) \
    X(INPUT_KBD_7, 165) \
    X(INPUT_KBD_8, 166) \
    X(INPUT_KBD_9, 167) \
    X(INPUT_KBD_0, 168) \
    X(INPUT_KBD_MINUS, 169) \
    X(INPUT_KBD_EQUALS, 170) \
    X(INPUT_KBD_BACK, 171) \
    X(INPUT_KBD_TAB, 172) \
    X(INPUT_KBD_Q, 173) \
    X(INPUT_KBD_W, 174) \
    X(INPUT_KBD_E, 175) \
    X(INPUT_KBD_R, 176) \
    X(INPUT_KBD_T, 177) \
    X(INPUT_KBD_Y, 178) \
    X(INPUT_KBD_U, 179) \
    X(INPUT_KBD_I, 180) \
    X(INPUT_KBD_O, 181) \
    X(INPUT_KBD_P, 182) \
    X(INPUT_KBD_LBRACKET, 183) \
    X(INPUT_KBD_RBRACKET, 184) \
    X(INPUT_KBD_RETURN, 185) \
    X(INPUT_KBD_LCONTROL, 186) \
    X(INPUT_KBD_A, 187) \
    X(INPUT_KBD_S, 188) \
    X(INPUT_KBD_D, 189) \
    X(INPUT_KBD_F, 190) \
    X(INPUT_KBD_G, 191) \
    X(INPUT_KBD_H, 192) \
    X(INPUT_KBD_J, 193) \
    X(INPUT_KBD_K, 194) \
    X(INPUT_KBD_L, 195) \
    X(INPUT_KBD_SEMICOLON, 196) \
    X(INPUT_KBD_APOSTROPHE, 197) \
    X(INPUT_KBD_GRAVE, 198) \
    X(INPUT_KBD_LSHIFT, 199) \
    X(INPUT_KBD_BACKSLASH, 200) \
    X(INPUT_KBD_Z, 201) \
    X(INPUT_KBD_X, 202) \
    X(INPUT_KBD_C, 203) \
    X(INPUT_KBD_V, 204) \
    X(INPUT_KBD_B, 205) \
    X(INPUT_KBD_N, 206) \
    X(INPUT_KBD_M, 207) \
    X(INPUT_KBD_COMMA, 208) \
    X(INPUT_KBD_PERIOD, 209) \
    X(INPUT_KBD_SLASH, 210) \
    X(INPUT_KBD_RSHIFT, 211) \
    X(INPUT_KBD_MULTIPLY, 212) \
    X(INPUT_KBD_LMENU, 213) \
    X(INPUT_KBD_SPACE, 214) \
    X(INPUT_KBD_CAPITAL, 215) \
    X(INPUT_KBD_F1, 216) \
    X(INPUT_KBD_F2, 217) \
    X(INPUT_KBD_F3, 218) \
    X(INPUT_KBD_F4, 219) \
    X(INPUT_KBD_F5, 220) \
    X(INPUT_KBD_F6, 221) \
    X(INPUT_KBD_F7, 222) \
    X(INPUT_KBD_F8, 223) \
    X(INPUT_KBD_F9, 224) \
    X(INPUT_KBD_F10, 225) \
    X(INPUT_KBD_NUMLOCK, 226) \
    X(INPUT_KBD_SCROLL, 227) \
    X(INPUT_KBD_NUMPAD7, 228) \
    X(INPUT_KBD_NUMPAD8, 229) \
    X(INPUT_KBD_NUMPAD9, 230) \
    X(INPUT_KBD_SUBTRACT, 231) \
    X(INPUT_KBD_NUMPAD4, 232) \
    X(INPUT_KBD_NUMPAD5, 233) \
    X(INPUT_KBD_NUMPAD6, 234) \
    X(INPUT_KBD_ADD, 235) \
    X(INPUT_KBD_NUMPAD1, 236) \
    X(INPUT_KBD_NUMPAD2, 237) \
    X(INPUT_KBD_NUMPAD3, 238) \
    X(INPUT_KBD_NUMPAD0, 239) \
    X(INPUT_KBD_DECIMAL, 240) \
    X(INPUT_KBD_OEM_102, 243) \
    X(INPUT_KBD_F11, 244) \
    X(INPUT_KBD_F12, 245) \
    X(INPUT_KBD_F13, 257) \
    X(INPUT_KBD_F14, 258) \
    X(INPUT_KBD_F15, 259) \
    X(INPUT_KBD_KANA, 269) \
    X(INPUT_KBD_ABNT_C1, 272) \
    X(INPUT_KBD_CONVERT, 278) \
    X(INPUT_KBD_NOCONVERT, 280) \
    X(INPUT_KBD_YEN, 282) \
    X(INPUT_KBD_ABNT_C2, 283) \
    X(INPUT_KBD_NUMPADEQUALS, 298) \
    X(INPUT_KBD_PREVTRACK, 301) \
    X(INPUT_KBD_AT, 302) \
    X(INPUT_KBD_COLON, 303) \
    X(INPUT_KBD_UNDERLINE, 304) \
    X(INPUT_KBD_KANJI, 305) \
    X(INPUT_KBD_STOP, 306) \
    X(INPUT_KBD_AX, 307) \
    X(INPUT_KBD_UNLABELED, 308) \
    X(INPUT_KBD_NEXTTRACK, 310) \
    X(INPUT_KBD_NUMPADENTER, 313) \
    X(INPUT_KBD_RCONTROL, 314) \
    X(INPUT_KBD_MUTE, 317) \
    X(INPUT_KBD_CALCULATOR, 318) \
    X(INPUT_KBD_PLAYPAUSE, 319) \
    X(INPUT_KBD_MEDIASTOP, 321) \
    X(INPUT_KBD_VOLUMEDOWN, 331) \
    X(INPUT_KBD_VOLUMEUP, 333) \
    X(INPUT_KBD_WEBHOME, 335) \
    X(INPUT_KBD_NUMPADCOMMA, 336) \
    X(INPUT_KBD_DIVIDE, 338) \
    X(INPUT_KBD_SYSRQ, 340) \
    X(INPUT_KBD_RMENU, 341) \
    X(INPUT_KBD_PAUSE, 354) \
    X(INPUT_KBD_HOME, 356) \
    X(INPUT_KBD_UP, 357) \
    X(INPUT_KBD_PRIOR, 358) \
    X(INPUT_KBD_LEFT, 360) \
    X(INPUT_KBD_RIGHT, 362) \
    X(INPUT_KBD_END, 364) \
    X(INPUT_KBD_DOWN, 365) \
    X(INPUT_KBD_NEXT, 366) \
    X(INPUT_KBD_INSERT, 367) \
    X(INPUT_KBD_DELETE, 368) \
    X(INPUT_KBD_LWIN, 376) \
    X(INPUT_KBD_RWIN, 377) \
    X(INPUT_KBD_APPS, 378) \
    X(INPUT_KBD_POWER, 379) \
    X(INPUT_KBD_SLEEP, 380) \
    X(INPUT_KBD_WAKE, 384) \
    X(INPUT_KBD_WEBSEARCH, 386) \
    X(INPUT_KBD_WEBFAVORITES, 387) \
    X(INPUT_KBD_WEBREFRESH, 388) \
    X(INPUT_KBD_WEBSTOP, 389) \
    X(INPUT_KBD_WEBFORWARD, 390) \
    X(INPUT_KBD_WEBBACK, 391) \
    X(INPUT_KBD_MYCOMPUTER, 392) \
    X(INPUT_KBD_MAIL, 393) \
    X(INPUT_KBD_MEDIASELECT, 394) \
    X(INPUT_KBD__END, 395)

#define INPUT_ID_ENUM_ENTRY(Name, Id) Name = Id,
enum input_id_value : s32
{
    INPUT_ID_LIST(INPUT_ID_ENUM_ENTRY)
};
#undef INPUT_ID_ENUM_ENTRY

typedef s32 input_id;

enum : s32
{
    INPUT_ID_TABLE_SIZE = 304,
    INPUT_MAX_DEVICES = 8,     // per class: keyboards, mice, controllers
    INPUT_KBD_KEYS = 238,      // key codes 0 to 237
    INPUT_MOUSE_STATES = 9,
    INPUT_PAD_STATES = 36,     // buttons 0 to 31, then up, right, down, left
    INPUT_VALUES = 9,
};

// Controller kinds, chosen by the controller's vendor and product ids.
enum : s32
{
    INPUT_PAD_KIND_HAT = 0,         // directions from the first hat
    INPUT_PAD_KIND_BUTTONS = 1,     // directions from buttons 12, 21, 30, 39
    INPUT_PAD_KIND_HAT_SWAPZ = 2,   // Z and RZ swapped
    INPUT_PAD_KIND_HAT_3 = 3,
    INPUT_PAD_KIND_BUTTONS_SWAPZ = 4,
};

struct input_id_entry
{
    input_id Id;
    const char* pName;
};

typedef void (*input_pause_fn)();

// 1 when the devices are set up, else 0 (all input released).
s32 input_Init(gldisplay_window* hWnd);
void input_Kill();
// Once a frame: pumps the window's events (eng_PumpMessages), rolls and polls every
// device. Returns 1 when anything changed, 0 when nothing did or the quit event arrived.
s32 input_UpdateState();
// Releases every key and mouse button (the window lost or gained activation).
void input_ClearState();

// Queries; controller index -1 means 0, mouse queries always read mouse 0.
bool input_IsPressed(input_id Id, s32 Index = 0);
bool input_WasPressed(input_id Id, s32 Index = 0);
bool input_WasReleased(input_id Id, s32 Index = 0);
f32 input_GetValue(input_id Id, s32 Index = 0);

// Plays the controller's constant force for Duration seconds at Intensity 0 to 1.
void input_Feedback(f32 Duration, f32 Intensity, s32 Index = 0);
void input_EnableFeedback(s32 Index, bool bEnable);
void input_SetPauseHandlers(input_pause_fn Pause, input_pause_fn Resume);

// Id of an input table name (case-sensitive), 0 when unknown.
input_id input_GetIdFromName(const char* pName);
const input_id_entry* input_GetIdTable(s32* pCount);

// Recorded device input: while a source is installed, input_UpdateState takes
// one keyboard, mouse and controller from it instead of the window system
// (window events are still pumped). The source fills what is held this frame.
struct input_playback_frame
{
    u8 Keys[INPUT_KBD_KEYS];   // key codes held (1)
    u8 MouseButtons[3];        // left, right, middle held
    u8 PadButtons[32];         // controller buttons 0 to 31 held
    u8 Pov[4];                 // up, right, down, left held
    f32 StickX, StickY;        // -1 to 1, Y up
    qbool bPointer;            // the pointer is at PointerX, PointerY (client pixels)
    s32 PointerX, PointerY;
    qbool bExit;               // the window's quit message
};
typedef void (*input_playback_fn)(input_playback_frame* pFrame);
void input_SetPlayback(input_playback_fn Source); // NULL: the devices again
bool input_IsPlayback();

void input_SetMonkeyMode(bool bOn);
bool input_IsMonkeyMode();

// The dead zone of controller axes: |v| within 0.25 reads 0, full deflection +-1.
f32 input_ApplyDeadZone(f32 Value);
// The kind of a controller by its USB vendor and product ids.
s32 input_GetControllerKind(u16 VendorId, u16 ProductId);
// Number of devices of a class opened by input_Init (0 keyboards, 1 mice, 2 controllers).
s32 input_GetDeviceCount(s32 Class);
