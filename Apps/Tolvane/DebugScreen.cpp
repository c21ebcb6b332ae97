// What the debug screens share: the frame hook their loops call before
// reading input, and their view.
#include "Apps/Tolvane/DebugScreen.h"

#include "Quendle/Bravik/D3DEngine/view.h"

namespace
{
debugscreen_frame_fn s_pDebugScreenHook = nullptr;
void* s_pDebugScreenUser = nullptr;
} // namespace

void debugscreen_SetFrameHook(debugscreen_frame_fn Hook, void* pUser)
{
    s_pDebugScreenHook = Hook;
    s_pDebugScreenUser = pUser;
}

void debugscreen_CallFrameHook()
{
    if (s_pDebugScreenHook != nullptr)
        s_pDebugScreenHook(s_pDebugScreenUser);
}

void debugscreen_SetupView(view& View)
{
    View.SetZLimits(10.0f, 50000.0f);
    View.SetOrthoSize(100.0f, 0.0f);
    View.SetPosition(vector3(1356.0f, -1922.0f, -285.0f));
    View.LookAtPoint(vector3(0.0f, 0.0f, 0.0f), VIEW_SPACE_WORLD);
}
