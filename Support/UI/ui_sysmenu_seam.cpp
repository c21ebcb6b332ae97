// Stand-in until the UI toolkit and HUD land: the HUD only stores its
// visibility, the UI manager draws nothing, and the virtual 640 by 480 screen
// is centred on the real one.
#include "Support/UI/Hud.h"
#include "Support/UI/UIManager.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"

void hud::SetVisible(qbool bVisible)
{
    m_bVisible = bVisible;
}

void ui_manager::Render() {}

void ui_manager::RenderText(s32, const irect&, u32, const qcolor&, const char*) {}

s32 ui_VirtualToScreenX(s32 X)
{
    s32 W = 0;
    s32 H = 0;
    eng_GetRes(&W, &H);
    return X + W / 2 - 320;
}

s32 ui_VirtualToScreenY(s32 Y)
{
    s32 W = 0;
    s32 H = 0;
    eng_GetRes(&W, &H);
    return Y + H / 2 - 240;
}
