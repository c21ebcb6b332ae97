// Shared by the SDL input files of this folder (devices and test helpers).
#pragma once

#include "q_types.h"

// Key code for an SDL scancode (0 when the engine has none), and back.
s32 dinsdl_DikFromScancode(s32 Scancode);
s32 dinsdl_ScancodeFromDik(s32 Dik);
