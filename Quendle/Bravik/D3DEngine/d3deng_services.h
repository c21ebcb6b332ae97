// Input, as the engine core uses it: started on the render window at device
// creation, stopped at shutdown, told to forget pressed keys when the window's
// activation changes; its per-frame update pumps the window events. Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
