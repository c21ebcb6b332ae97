// "/keys SEQUENCE": recorded device input (keys, mouse buttons and pointer,
// controller buttons, hat and stick, the window's quit message) by program
// frame, played into the input layer in place of the devices. Frames count
// page flips from the first front-end frame (frame 0). Main thread only.
//
// SEQUENCE is steps separated by "/", each "FRAME:INPUT,INPUT,..." holding
// those inputs from that frame until the next step (an empty list holds
// nothing). FRAME rises from step to step (0 to 1,000,000; at most 4096
// steps). An INPUT is an input table name without its "INPUT_" prefix:
//   KBD_RETURN, KBD_DOWN ...        a key held
//   MOUSE_BTN_L, MOUSE_BTN_R, MOUSE_BTN_C   a mouse button held
//   PC_BTN_0 ... PC_BTN_31          a controller button held
//   PC_POV_UP, PC_POV_RIGHT, PC_POV_DOWN, PC_POV_LEFT   a hat direction held
//   PC_STICK_X=V, PC_STICK_Y=V      the stick at V (-1 to 1, Y up)
//   POINTER=XxY                     the pointer moved to client pixel X, Y (kept
//                                   by later steps until moved again)
//   EXIT                            the window's quit message
// For example "0:/40:KBD_RETURN/42:/60:KBD_DOWN/62:" presses Return at frame
// 40 and Down at frame 60.
#pragma once

#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"

constexpr s32 KEYPLAY_MAX_STEPS = 4096;
constexpr s32 KEYPLAY_MAX_FRAME = 1000000;

struct keyplay_step
{
    s32 Frame = 0;
    input_playback_frame State = {};
};

// False with the reason in Error for a malformed sequence.
bool keyplay_Parse(const char* pText, std::vector<keyplay_step>& Out, std::string& Error);

// Plays the steps into the input layer from now on; Frame0 is the engine's
// page-flip count at program frame 0.
void keyplay_Start(const std::vector<keyplay_step>& Steps, u64 Frame0);
void keyplay_Stop();
bool keyplay_IsActive();
// The program frame now (flips since frame 0).
s32 keyplay_GetFrame();
// The frame of the last step, -1 without steps.
s32 keyplay_GetLastFrame();
